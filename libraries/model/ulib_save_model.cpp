/*
 * Decides how a library is saved and what its file dialogs offer, working on strings and the
 * format table without showing anything. LibrarySaveTarget looks up the format for an extension
 * and whether the old file is updated in place. The other functions share one filter layout,
 * caption and mask list in turn separated by bars, with entries counted from 1. ProposeSaveName
 * builds on the mask search and the extension stripping.
 */
#include "libraries/model/ulib_save_model.h"

#include "iconformats/fileformats.h"

#include <QFileInfo>

namespace glint {

TLibrarySaveTarget LibrarySaveTarget(const QString& ext, bool cursors, bool onSave, bool oldFileExists,
                                     bool sixteenBit)
{
    TLibrarySaveTarget target;
    // An extension without a saving format returns early with Format null, so callers must test it
    // before use.
    target.Format = FileFormatSavingLibrary(ext, cursors);
    if (!target.Format)
        return target;
    // Writing back needs all of these: an icon library, the Save command, an existing file, and a
    // format that can update but does not count the extension among its library ones.
    target.WriteBack = !cursors && onSave && oldFileExists && target.Format->UpdateLibrary &&
                       !target.Format->LibraryExts.contains(ext.toLower());
    target.SixteenBit = sixteenBit;
    return target;
}

QString FilterEntryCaption(const QString& filter, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Captions sit at even positions: in "Icons|*.ico|All|*.*" entry 2 gives position 2, "All".
    // Entry 0 would give -2, hence the lower bound.
    const int at = (index - 1) * 2;
    return index >= 1 && at < parts.size() ? parts[at] : QString();
}

int FilterEntryOfExt(const QString& filter, const QString& ext)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    const QString mask = QStringLiteral("*.") + ext.toLower();
    // Masks sit at odd positions, so position 3 is entry 2. The whole mask must match:
    // "*.ico;*.icpr" is not found for "ico".
    for (int i = 1; i < parts.size(); i += 2)
        if (parts[i].toLower() == mask)
            return i / 2 + 1;
    return 0;
}

QString WithoutExtension(const QString& path)
{
    // Only the last suffix goes, with its dot: "a.tar.gz" becomes "a.tar".
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

QString ProposeSaveName(const QString& fileName, const QString& filter, const QStringList& known, bool storeExt,
                        const QString& defaultExt, int& filterIndex)
{
    // An empty name stays empty, otherwise it would come out as a bare default extension.
    if (fileName.isEmpty())
        return fileName;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (known.contains(ext)) {
        const int entry = FilterEntryOfExt(filter, ext);
        if (entry == 0)
            return fileName;
        filterIndex = entry;
        return WithoutExtension(fileName);
    }
    if (storeExt)
        return WithoutExtension(fileName);
    // With default "icl", "set.txt" becomes "set.icl"; filterIndex turns 0 if the filter has no
    // entry with exactly that mask.
    filterIndex = FilterEntryOfExt(filter, defaultExt);
    return WithoutExtension(fileName) + QLatin1Char('.') + defaultExt;
}

QString LibraryAddFilesFilter()
{
    // The dialog filters by the second half of each pair; captions may name fewer types, as the
    // first one does.
    return QStringLiteral(
        "Icon files (*.png;*.ico;*.dll;*.exe;*.icl;*.nil;*.cur;*.ani...)|*.png;*.exe;*.dll;*.ico;*.cpl;*.icl;*.nil;"
        "*.ocx;*.vbx;*.il;*.cur;*.ani;*.icc;*.icpr;*.icns;*rsrc;*.res;*.dcr|"
        "Libraries (*.icl;*.nil;*.dll;*.exe;*.cpl;*.ocx;*.vbx)|*.icl;*.nil;*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.il;*.icc;"
        "*.res;*.dcr|"
        "Icons (*.ico;*.icpr;*.icns)|*.ico;*.icpr;*.icns|"
        "Mac icons (*.icns;*.rsrc)|*.icns;*.rsrc;icon*.*|"
        "Images (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.xpm;*.wbmp)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.emf;*.psd;"
        "*.pdd;*.wbmp;*.xpm;*.xbm;*.tga;*.tif;*.tiff|"
        "Cursors (*.cur;*.ani)|*.cur;*.ani|"
        "Component resources (*.dcr;*.res)|*.dcr;*.res|"
        "Zip and Rar archives (*.zip;*.rar)|*.zip;*.rar|"
        "All files (*.*)|*.*");
}

QString CursorLibraryAddFilesFilter()
{
    return QStringLiteral(
        "Cursor files (*.cur;*.dll;*.exe;*.cl)|*.exe;*.dll;*.cpl;*.ocx;*.vbx;*.cur;*.cl;*.res|"
        "Cursors (*.cur)|*.cur|"
        "Icons (*.ico)|*.ico;*.icpr|"
        "Cursors and icons (*.cur;*.ico)|*.cur;*.ico;*.icpr|"
        "Libraries (*.cl;*.dll;*.exe;*.cpl;*.ocx;*.vbx)|*.dll;*.exe;*.cpl;*.ocx;*.vbx;*.cl|"
        "Images (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.wbmp;*.xpm)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.wmf;*.emf;*.psd;"
        "*.pdd;*.wbmp;*.xpm;*.xbm|"
        "Animated cursors (*.ani)|*.ani|"
        "Component resources (*.dcr;*.res)|*.dcr;*.res|"
        "All files (*.*)|*.*");
}

} // namespace glint
