#pragma once
// Pictures compared with pinned images under tests/data (checked once by eye). A missing image is
// written and the test fails, so a new golden is never taken silently.
#include "platform/TBitmap.h"
#include "platform/TBitmapQt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace glint::test {

inline void ExpectGolden(const QImage& picture, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
    const QString golden = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!QFile::exists(golden)) {
        shot.save(golden);
        ADD_FAILURE() << "wrote the missing golden image " << golden.toStdString();
        return;
    }
    EXPECT_EQ(shot, QImage(golden).convertToFormat(QImage::Format_RGB32)) << name.toStdString();
}

inline void ExpectGolden(const TBitmap& picture, const QString& folder, const QString& name)
{
    ExpectGolden(BitmapToQImage(picture), folder, name);
}

} // namespace glint::test
