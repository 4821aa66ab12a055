/*
 * Runs ImageMagick and icotool to turn each source picture into two .ico files, one of ten sizes
 * and one of mixed depths, and hands out their bytes and paths. The work happens inside a
 * function-local static on the first call, and later calls get the same object. A failing tool or
 * unreadable file ends the work early with the error text set, so callers have to look at that
 * before using the lists.
 */
#pragma once
// Multi-image icons made by outside tools (ImageMagick resizes, icotool packs) from the 256-pixel
// pictures in tests/data/icons256, made once per run: ten 32-bit images of 16 to 256 pixels with
// the 256 one stored as PNG, and icons that mix 1-, 4-, 8-, 24- and 32-bit images.
#include "bench/smoke.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace glint::bench {

struct TToolIcons {
    // Owns the folder that the listed paths point into. It lives as long as the static result, so
    // the paths stay valid until the program ends.
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    // Both lists grow in source order, so without an error the same index in each stands for the
    // same picture.
    std::vector<QByteArray> tenImage, mixed;  // file contents
    QStringList tenImageFiles, mixedFiles;
    QString error;  // why the icons could not be made
};

namespace detail {
inline bool RunTool(const QString& program, const QStringList& args, QString& error)
{
    QProcess p;
    p.start(program, args);
    // Success needs all three: an end within 120 seconds, no crash, and exit code 0.
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    error = program + " failed (" + p.errorString() + "): " + QString::fromLocal8Bit(p.readAllStandardError());
    return false;
}
} // namespace detail

inline const TToolIcons& ToolIcons()
{
    static const TToolIcons icons = [] {
        TToolIcons t;
        const QString d = t.dir->path() + u'/';
        QStringList sources = QDir(QStringLiteral(GLINT_SOURCE_DIR "/tests/data/icons256")).entryList({"*.png"});
        // One source is enough for a smoke run, as each one costs many tool runs.
        if (Smoke()) sources = sources.mid(0, 1);
        const char* im = "convert-im6.q16";
        for (int k = 0; k < sources.size(); ++k) {
            const QString src = QStringLiteral(GLINT_SOURCE_DIR "/tests/data/icons256/") + sources[k];
            const QString stem = d + QString::number(k);
            // Gives the path of the resized PNG, or an empty string when the tool failed. The tag
            // keeps variants of one size apart: for source 0 at side 32 the files are 0-32.png,
            // 0-32m.png, 0-32p.png and 0-32q.png.
            auto sized = [&](int side, const QString& tag, const QStringList& more) {
                const QString out = QStringLiteral("%1-%2%3.png").arg(stem).arg(side).arg(tag);
                return detail::RunTool(im, QStringList{src, "-resize", QStringLiteral("%1x%1").arg(side)} + more +
                                               QStringList{"PNG32:" + out},
                                       t.error)
                           ? out
                           : QString();
            };
            QStringList ten{"-c", "-o", stem + "-ten.ico"};
            for (int side : {16, 20, 24, 32, 40, 48, 64, 96, 128}) ten << sized(side, "", {});
            ten << "-r" << sized(256, "", {});
            // Palette images need few colours and on/off transparency.
            const QStringList hard{"-channel", "A", "-threshold", "50%", "+channel"};
            QStringList mixed{"-c", "-o", stem + "-mixed.ico"};
            mixed << "-b" << "1" << sized(32, "m", hard + QStringList{"-colors", "2"});
            // The colour counts stay within what each depth can index: 2 for 1 bit, 14 of 16 for 4
            // bits, 200 of 256 for 8 bits.
            for (int side : {16, 32}) mixed << "-b" << "4" << sized(side, "p", hard + QStringList{"-colors", "14"});
            for (int side : {16, 32, 48}) mixed << "-b" << "8" << sized(side, "q", hard + QStringList{"-colors", "200"});
            // The untagged files from here on were written by the ten-image steps above, so those
            // must run first.
            mixed << "-b" << "24" << stem + "-48.png";
            for (int side : {16, 32, 48, 64}) mixed << "-b" << "32" << stem + QStringLiteral("-%1.png").arg(side);
            mixed << "-r" << stem + "-256.png";
            // An empty name marks a failed resize, so icotool is not started with a gap in its
            // arguments.
            if (ten.contains(QString()) || mixed.contains(QString())) return t;
            if (!detail::RunTool("icotool", ten, t.error) || !detail::RunTool("icotool", mixed, t.error)) return t;
            for (const char* kind : {"-ten.ico", "-mixed.ico"}) {
                QFile f(stem + kind);
                if (!f.open(QIODevice::ReadOnly)) {
                    t.error = "cannot read " + f.fileName();
                    return t;
                }
                (QByteArray(kind) == "-ten.ico" ? t.tenImage : t.mixed).push_back(f.readAll());
                (QByteArray(kind) == "-ten.ico" ? t.tenImageFiles : t.mixedFiles) << f.fileName();
            }
        }
        if (t.tenImage.empty()) t.error = "no pictures in tests/data/icons256";
        return t;
    }();
    return icons;
}

} // namespace glint::bench
