/*
 * Decides which dialog entry and file name a save offers, and whether the dialog is needed at all.
 * ProposeSave looks up the native and the current extension in the entry list, then takes the
 * first matching case, with separate chains for a plain save and for Save As. It touches no file;
 * the caller acts on the proposal.
 */
#include "editors/model/iconeditor_save.h"

#include "iconformats/fileformats.h"

#include <QFileInfo>

namespace glint {

namespace {

QString ExtOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

QString WithoutExt(const QString& path)
{
    // Just the last suffix goes, together with its dot: "a.b.ICO" becomes "a.b".
    const QString ext = QFileInfo(path).suffix();
    return ext.isEmpty() ? path : path.left(path.size() - ext.size() - 1);
}

} // namespace

int EntryOfExt(const QStringList& entries, const QString& ext)
{
    const QString wanted = ext.toLower();
    // The result is 1-based, which leaves 0 free to mean not found.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toLower() == wanted)
            return i + 1;
    return 0;
}

TSaveProposal ProposeSave(const TSaveSituation& s)
{
    TSaveProposal p;
    const int native = EntryOfExt(s.Entries, s.NativeExt);
    // The animation editor keeps no remembered entry: its dialog's own entry stands in.
    const int remembered = s.Animation ? s.DialogEntry : s.Remembered;
    const int fileEntry = s.FileName.isEmpty() ? 0 : EntryOfExt(s.Entries, ExtOf(s.FileName));
    if (!s.SaveAs) {
        // Tested before the file's own entry, so an imported "photo.png" is offered as "photo.ico"
        // even if the list contains png.
        if (s.Imported) {
            p.Entry = native;
            p.FileName = WithoutExt(s.FileName) + QLatin1Char('.') + s.NativeExt;
        } else if (s.NameProposed) {
            // No file of the document's is there yet: the name is offered, never written unasked.
            p.Entry = fileEntry != 0 ? fileEntry : s.StoreSaveFileExt ? remembered : native;
            p.FileName = WithoutExt(s.FileName);
        } else if (fileEntry != 0 && !s.Animation && s.ImageCount > 1 && HoldsOneImage(ExtOf(s.FileName))) {
            // Writing such a file without asking would drop every other image unnoticed.
            p.Entry = native;
            p.FileName = WithoutExt(s.FileName);
        } else if (fileEntry != 0) {
            // The one case that skips the dialog: a known extension on a name that is neither
            // imported nor merely proposed.
            p.Entry = fileEntry;
            p.FileName = s.FileName;
            p.ShowDialog = false;
        } else {
            p.Entry = s.StoreSaveFileExt ? remembered : native;
            p.FileName = WithoutExt(s.FileName);
        }
        return p;
    }
    // Differs from remembered above: in Save As an animation falls back to its native entry, not
    // to the dialog's.
    const int r = s.Animation ? native : s.Remembered;
    if (s.LibraryItem) {
        if (!s.FileName.isEmpty())
            p.Entry = fileEntry != 0 && s.StoreSaveFileExt ? fileEntry : r;
        else
            p.Entry = s.StoreSaveFileExt ? s.DialogEntry : r;
        p.FileName = WithoutExt(s.FileName);
    } else if (s.Imported) {
        p.Entry = r;
        p.FileName = WithoutExt(s.FileName) + QLatin1Char('.') + s.NativeExt;
    } else if (!s.FileName.isEmpty()) {
        // The file's own type is kept only while StoreSaveFileExt is on.
        p.Entry = fileEntry != 0 && s.StoreSaveFileExt ? fileEntry : r;
        p.FileName = WithoutExt(s.FileName);
    } else {
        // An untitled document gets an entry but no name, so FileName stays empty.
        p.Entry = s.Animation && s.StoreSaveFileExt ? s.DialogEntry : r;
    }
    return p;
}

} // namespace glint
