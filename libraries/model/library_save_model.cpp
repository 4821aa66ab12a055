/*
 * Decides what a library save writes and which name and type its dialog proposes. The dialog
 * helpers read a type list of the form caption|mask|caption|mask, numbered from 1, so each mask
 * directly follows its caption. ProposeSaveName combines them: it looks up the entry, then strips
 * the old extension.
 */
#include "libraries/model/library_save_model.h"

#include "iconformats/fileformats.h"

#include <QFileInfo>

namespace glint {

TLibrarySaveTarget LibrarySaveTarget(const QString& ext, bool cursors, bool onSave, bool oldFileExists,
                                     bool sixteenBit)
{
    TLibrarySaveTarget target;
    target.Format = FileFormatSavingLibrary(ext, cursors);
    if (!target.Format)
        return target;
    // Needs a Save over an existing file, under an extension the format does not list among its
    // own library extensions.
    target.WriteBack = !cursors && onSave && oldFileExists && target.Format->UpdateLibrary &&
                       !target.Format->LibraryExts.contains(ext.toLower());
    target.SixteenBit = sixteenBit;
    return target;
}

QString FilterEntryCaption(const QString& filter, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    const int at = (index - 1) * 2;
    return index >= 1 && at < parts.size() ? parts[at] : QString();
}

int FilterEntryOfExt(const QString& filter, const QString& ext)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QString mask = QStringLiteral("*.") + ext.toLower();
    // Masks sit at odd parts and are compared whole, so an entry "*.a;*.b" matches neither
    // extension. A match at part 3 gives 3 / 2 + 1 = entry 2.
    for (int i = 1; i < parts.size(); i += 2)
        if (parts[i].toLower() == mask)
            return i / 2 + 1;
    return 0;
}

QString WithoutExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    // Only the last suffix goes, with its dot: "a.tar.gz" becomes "a.tar".
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

QString ProposeSaveName(const QString& fileName, const QString& filter, const QStringList& known, bool storeExt,
                        const QString& defaultExt, int& filterIndex)
{
    if (fileName.isEmpty())
        return fileName;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (known.contains(ext)) {
        const int entry = FilterEntryOfExt(filter, ext);
        // filterIndex keeps the caller's value here.
        if (entry == 0)
            return fileName;
        filterIndex = entry;
        return WithoutExtension(fileName);
    }
    if (storeExt)
        return WithoutExtension(fileName);
    // Becomes 0 when the list has no entry for defaultExt.
    filterIndex = FilterEntryOfExt(filter, defaultExt);
    return WithoutExtension(fileName) + QLatin1Char('.') + defaultExt;
}

QString LibraryAddFilesFilter() { return OpenFilterText(olLibraryAdd); }

QString CursorLibraryAddFilesFilter() { return OpenFilterText(olCursorLibraryAdd); }

} // namespace glint
