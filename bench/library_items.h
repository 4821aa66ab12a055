#pragma once
// The children of the Icons to Folder benchmarks: icon files read as library items and written
// headless by the export's own writer, and the check that two exports wrote the same files.
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_export.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

namespace glint::bench {

// Every icon file read as the library's Add File(s) adds it (PNG images stay packed until drawn),
// named after its file and selected, then all written as PNG files "ITEM-WxH.png", with the depth
// appended ("ITEM-WxHxDb.png") when depthNames. The export's own seconds; -1 when a file does not
// read or the export reports an error.
inline double ExportAsLibraryItems(const QString& folder, const QStringList& files, bool depthNames)
{
    TIconList items;
    const TIconImage::TDeferUnpacking lazy;
    for (const QString& file : files) {
        auto icon = std::make_unique<TIcon>();
        if (!icon->LoadFromFile(file))
            return -1;
        icon->Selected = true;
        items.AddIcon(QFileInfo(file).completeBaseName(), std::move(icon));
    }
    TExportSettings s;
    s.Format = QStringLiteral("png");
    s.Folder = folder + u'/';
    s.UseResolution = true;
    s.AppendDepth = depthNames;
    QElapsedTimer clock;
    clock.start();
    const TExportRun run = ExportLibraryItems(items, false, s, 0, {});
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return run.Errors.isEmpty() ? seconds : -1;
}

// Empty when both folders hold the same image files with the same bytes; else what differs.
inline QString SameFolderFiles(const QString& a, const QString& b, int images)
{
    const QStringList names = QDir(a).entryList(QDir::Files, QDir::Name);
    if (names.size() != images || names != QDir(b).entryList(QDir::Files, QDir::Name))
        return QStringLiteral("%1 images, %2 files against %3")
            .arg(images)
            .arg(names.size())
            .arg(QDir(b).entryList(QDir::Files).size());
    for (const QString& name : names) {
        QFile x(a + u'/' + name), y(b + u'/' + name);
        if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.readAll() != y.readAll())
            return name + QStringLiteral(" differs");
    }
    return {};
}

} // namespace glint::bench
