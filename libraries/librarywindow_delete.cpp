// Deleting from a library window: the selected items (their editors go with them) and the
// duplicates; inverting the selection; the busy cursor of short commands.
#include "libraries/librarywindow_commands.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_delete_model.h"
#include "libraries/librarygrid.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"

#include <QApplication>
#include <QLabel>

namespace glint {

// Clears the stop flag before pending events run, so a stop left from an earlier command is
// forgotten while one arriving during processEvents still counts. Qt stacks override cursors, so
// each call needs exactly one EndBusy, or the wait cursor stays.
void TLibraryOperations::BeginBusy()
{
    window_.StopRequested = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
}

void TLibraryOperations::EndBusy()
{
    grid_.Relayout();
    window_.UpdateStatus();
    QApplication::restoreOverrideCursor();
}

bool TLibraryWindow::CanErase()
{
    return grid_->GetSelectedCount() > 0;
}

void TLibraryWindow::InvertSelection()
{
    grid_->InvertSelection();
}

// Asks only while the confirmation setting is on. A refusal returns before the setting is written
// back, so a changed askAgain is kept only together with a confirmed deletion.
void TLibraryWindow::Erase()
{
    operations_->CheckNotBusy();
    if (settings_.Confirm.ConfirmDIFL) {
        bool askAgain = settings_.Confirm.ConfirmDIFL;
        if (!AskConfirmation(QStringLiteral("Delete icon(s) from the library?\r\n\r\nWarning: You can't undo this operation"),
                             askAgain, DialogRunner))
            return;
        settings_.Confirm.ConfirmDIFL = askAgain;
    }
    DeleteSelected();
}

void TLibraryWindow::DeleteSelected()
{
    // Collected once, before anything is deleted; the callback shrinks this list as it closes
    // editors. The static_cast below relies on the list holding icon editors only.
    QList<TDocumentWindow*> editors = LinkedEditors();
    const int lowest = DeleteSelectedItems(Items(), Sources, [&](int index) {
        TIcon* item = Items().GetIcon(index);
        for (auto it = editors.begin(); it != editors.end();) {
            auto* editor = static_cast<TIconEditorWindow*>(*it);
            if (editor->Document().LibraryItem != item) {
                ++it;
                continue;
            }
            // Its item is gone: nothing to save back and no question to ask.
            editor->SetModified(false);
            // The pointer leaves the list before the editor is destroyed, so later items never
            // compare against a dead window. erase returns the next position, which is why only
            // the other branch increments.
            it = editors.erase(it);
            delete editor;
        }
        grid_->InvalidateItem(index);
    });
    // A negative result means nothing was deleted: selection, cache and modified state stay as
    // they were.
    if (lowest < 0)
        return;
    grid_->DropImageCache();
    grid_->Relayout();
    if (Items().Count() > 0) {
        // The selection lands on what moved into the lowest freed place, or on the last item if
        // the end was cut off. With lowest 7 and 7 items left, min(7, 6) gives 6. Items from there
        // on have shifted and are repainted.
        const int index = std::min(lowest, Items().Count() - 1);
        grid_->SelectOnly(index);
        grid_->InvalidateItems(index, Items().Count() - 1);
    }
    SetModified(true);
    UpdateStatus();
}

void TLibraryItemCommands::DeleteDuplicates()
{
    operations_.CheckNotBusy();
    int found = 0;
    // After the long operation ended, also after Esc or an error: the first item and the count.
    struct Report {
        TLibraryWindow& window;
        TLibraryGrid& grid;
        const TIconList& items;
        const int& found;
        ~Report()
        {
            if (items.Count() > 0)
                grid.SelectOnly(0);
            ShowMessage(QStringLiteral("%1 duplicate items found and deleted").arg(found));
            if (found > 0)
                window.SetModified(true);
        }
    };
    // Must be declared before operation: locals are destroyed in reverse order, so the long
    // operation ends first and the message follows. It refers to found and items_, so it reads
    // their final state, not the values at this point.
    const Report report{window_, grid_, items_, found};
    TLibraryWindow::TLongOperation operation(window_, true);
    // Runs the events on each progress text so that a stop can arrive, then returns false once the
    // flag is set.
    DeleteDuplicateItems(items_, window_.Sources, [this](const QString& text) {
        window_.ShowStatus(1, text);
        QCoreApplication::processEvents();
        return !window_.StopRequested;
    }, found);
    grid_.DropImageCache();
}

} // namespace glint
