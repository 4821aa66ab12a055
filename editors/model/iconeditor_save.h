#pragma once
// Which save-dialog entry and file name a save proposes, and the extension rule, free of widgets.
#include <QString>
#include <QStringList>

namespace glint {

struct TSaveSituation {
    bool SaveAs = false;
    bool LibraryItem = false;
    bool Imported = false;
    bool NameProposed = false; // FileName was proposed, never chosen or saved under
    QString FileName;      // empty: untitled
    QStringList Entries;   // the dialog's extensions, in list order (entry 1 first)
    QString NativeExt;     // "ico", "cur" or "ani"
    bool Animation = false;
    int Remembered = 0;    // icon and cursor editors: the remembered entry (1-based)
    int DialogEntry = 0;   // the entry the dialog holds now
    bool StoreSaveFileExt = true;
    int ImageCount = 1;
};

struct TSaveProposal {
    int Entry = 0; // 1-based
    QString FileName;
    bool ShowDialog = true;
};

// The entry whose extension is ext (lower case compared); 0 when none.
int EntryOfExt(const QStringList& entries, const QString& ext);
TSaveProposal ProposeSave(const TSaveSituation& s);

} // namespace glint
