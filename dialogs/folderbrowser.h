#pragma once
// Choosing a folder: a folder-only file dialog that starts at a given folder, is centred on the
// main window, accepts only existing folders and can offer a Help button. Folders only: there
// is no browsing of network computers here.
#include "widgets/windowutils.h"

#include <QString>

#include <functional>

class QWidget;

namespace glint {

enum TDialogPosition { dpDefault, dpScreenCenter, dpMainFormCenter };

class TBrowseFolderDlg {
public:
    QString DialogText;
    // The start folder in, the chosen folder out (no trailing '/', the root "/" kept).
    QString FolderName;
    int HelpContext = 0;
    TDialogPosition Position = dpMainFormCenter;
    std::function<void()> OnInitialized;
    std::function<void()> OnSelChanged;
    // The current selection while the dialog is open.
    QString SelectedName;
    // Answers the dialog in tests; empty runs it.
    TDialogRunner Runner;

    bool Execute();
};

// Centres the window on the screen or on the main window (CentreWindowOn), kept inside the
// screen as it shows; only its position changes.
void PositionDialog(QWidget* window, TDialogPosition position, const QWidget* mainForm);

// True when a folder was chosen; folder is the start and the result.
bool BrowseForFolder(QString& folder, const QString& dialogText, int helpContext, const TDialogRunner& runner = {});

// The deepest existing folder of the path (no trailing '/'); empty for an empty path or when
// twenty parts would have to go.
QString NearestExistingFolder(const QString& path);

} // namespace glint
