// Finding items of a library window by name or by source file through the main window's find
// dialog.
#include "libraries/librarywindow_commands.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "iconformats/iconlibrary.h"
#include "libraries/model/library_delete_model.h"
#include "libraries/librarygrid.h"
#include "appbase/appexception.h"

namespace glint {

void TLibraryItemCommands::LocateByName()
{
    operations_.CheckNotBusy();
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->ShowFindDialog(0);
}

// Differs from LocateByName only in the number passed: 1 is also the tag by which FindNext
// searches source names, any other tag meaning item names.
void TLibraryItemCommands::LocateBySource()
{
    operations_.CheckNotBusy();
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->ShowFindDialog(1);
}

// Builds one text per item in item order, so the index found is directly the grid's index. The
// search is given the current index as its position, and a miss leaves the selection alone.
void TLibraryWindow::FindNext(const QString& text, int tag, bool matchCase, bool wholeWord)
{
    QStringList fields;
    for (int i = 0; i < Items().Count(); ++i)
        fields << (tag == 1 ? Sources.SourceName(i) : Items().Name(i));
    const TFindResult found = FindNextItem(fields, text, matchCase, wholeWord, grid_->GetCurrentIndex());
    if (found.Index < 0) {
        ShowMessage(QStringLiteral("Not found"));
        return;
    }
    grid_->SelectOnly(found.Index);
    UpdateStatus();
    // Comes after the selection: a hit can also carry the finished mark, and then the item is
    // selected and the message shown as well.
    if (found.Finished)
        ShowMessage(QStringLiteral("Search is finished"));
}

} // namespace glint
