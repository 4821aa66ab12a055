#pragma once
// GIF fixtures made by independent tools (gifsicle, ImageMagick, giflib's gifbuild) and the
// composed frames ImageMagick shows, for the GIF tests.
#include "iconformats/gifimage.h"
#include "support/Oracle.h"
#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace glint::test {

inline bool Gifsicle(const QStringList& args, QByteArray* out = nullptr) {
    return RunOracle(QStringLiteral("gifsicle"), args, "gifsicle", out);
}

inline bool ImageMagick(const QStringList& args, QByteArray* out = nullptr) {
    return RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick", out);
}

// A GIF from gifbuild's text description.
inline bool Gifbuild(const QString& text, const QString& gifPath) {
    QByteArray gif;
    if (!RunOracle(QStringLiteral("gifbuild"), {}, "giflib-tools", &gif, text.toUtf8())) return false;
    WriteWholeFile(gifPath, gif);
    return true;
}

// What `gifsicle --info --cinfo` says about a file.
inline QString GifsicleInfo(const QString& path) {
    QByteArray out;
    Gifsicle({QStringLiteral("--info"), QStringLiteral("--cinfo"), path}, &out);
    return QString::fromUtf8(out);
}

// ImageMagick's coalesced frames, each width x height RGBA bytes.
inline std::vector<QByteArray> CoalescedFrames(const QString& path, int width, int height) {
    QByteArray raw;
    if (!ImageMagick({path, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                      QStringLiteral("rgba:-")},
                     &raw))
        return {};
    const qsizetype frame = qsizetype(width) * height * 4;
    std::vector<QByteArray> frames;
    for (qsizetype at = 0; frame > 0 && at + frame <= raw.size(); at += frame) frames.push_back(raw.mid(at, frame));
    EXPECT_EQ(raw.size() % (frame ? frame : 1), 0) << "ImageMagick's frames are not of the screen's size";
    return frames;
}

} // namespace glint::test
