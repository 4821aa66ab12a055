#pragma once
// Pictures compared with pinned images under tests/data (each checked once by eye). A missing
// image fails the test: goldens are written only on request, by running the tests with
// GLINT_UPDATE_GOLDEN=1 (scripts/update-goldens.sh), and looked at before they are committed.
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace glint::test {

inline bool UpdatingGoldens() { return qEnvironmentVariableIntValue("GLINT_UPDATE_GOLDEN") == 1; }

// Compares picture, converted to format, with the PNG at path; when goldens are being updated,
// writes it there instead. A differing picture is left in the temporary folder to be looked at.
inline void ExpectGoldenFile(const QImage& picture, const QString& path, QImage::Format format = QImage::Format_RGB32)
{
    const QImage shot = picture.convertToFormat(format);
    if (UpdatingGoldens()) {
        QDir().mkpath(QFileInfo(path).path());
        if (!shot.save(path, "PNG"))
            ADD_FAILURE() << "cannot write the golden image " << path.toStdString();
        return;
    }
    const QImage golden(path);
    if (golden.isNull()) {
        ADD_FAILURE() << "missing golden image " << path.toStdString()
                      << " (write it with GLINT_UPDATE_GOLDEN=1, see scripts/update-goldens.sh)";
        return;
    }
    if (shot != golden.convertToFormat(format)) {
        const QString failed = QDir::temp().filePath(QStringLiteral("failed-") + QFileInfo(path).fileName());
        shot.save(failed, "PNG");
        ADD_FAILURE() << QFileInfo(path).fileName().toStdString() << " differs from its golden image; ours is in "
                      << failed.toStdString();
    }
}

inline void ExpectGolden(const QImage& picture, const QString& folder, const QString& name)
{
    ExpectGoldenFile(picture, folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline void ExpectGolden(const TBitmap& picture, const QString& folder, const QString& name)
{
    ExpectGolden(BitmapToQImage(picture), folder, name);
}

} // namespace glint::test
