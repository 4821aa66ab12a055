/*
 * Fills a table that maps routine names to callables, each opening one window with made-up input.
 * Pictures are drawn on the spot and saved to a temporary folder, and whatever the windows hand
 * back is dropped.
 */
#include "tools/shot/makeicon_dialogs.h"

#include "iconformats/icon.h"
#include "appbase/mainhost.h"
#include "dialogs/iconadjusting.h"
#include "dialogs/iconadjusting_filters.h"
#include "dialogs/uniteimages_dialog.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace glint::shot {

namespace {

// A picture of side pixels: a sunset-coloured disc with a dark ring on transparency.
QString SamplePicture(const QTemporaryDir& dir, const QString& name, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so the corners outside the disc need this clearing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(side * 0.4, side * 0.35, side * 0.6);
    g.setColorAt(0, QColor(255, 214, 90));
    g.setColorAt(1, QColor(214, 72, 40));
    p.setBrush(g);
    // Integer division gives 0 for side 16, raised to 1; 256 gives 10. Half of that, 5, fits the
    // 15.36 margin below, so the ring isn't cut off.
    p.setPen(QPen(QColor(60, 30, 20), std::max(1, side / 24)));
    p.drawEllipse(QRectF(side * 0.06, side * 0.06, side * 0.88, side * 0.88));
    p.end();
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

} // namespace

// An entry already under one of these names is replaced.
void AddMakeIconDialogs(std::map<QString, std::function<void(QWidget*)>>& table)
{
    table[QStringLiteral("ExecuteUniteFilesToIcon")] = [](QWidget*) {
        // Deletes the pictures when the lambda returns, so they last through the call below.
        QTemporaryDir dir;
        const QStringList files = {SamplePicture(dir, QStringLiteral("sun16.png"), 16),
                                   SamplePicture(dir, QStringLiteral("sun32.png"), 32),
                                   SamplePicture(dir, QStringLiteral("sun256.png"), 256)};
        TIcon icon;
        QString name;
        ExecuteUniteFilesToIcon(files, icon, name);
    };
    table[QStringLiteral("ExecuteIconAdjusting")] = [](QWidget*) {
        QTemporaryDir dir;
        TIcon icon;
        ExecuteIconAdjusting(MainHost()->KeptWindows(), SamplePicture(dir, QStringLiteral("sun.png"), 300), icon, {},
                             MainHost()->DataModule());
    };
    table[QStringLiteral("SelectResampleFilter")] = [](QWidget*) { SelectResampleFilter(AutoFilterIndex, {}); };
}

} // namespace glint::shot
