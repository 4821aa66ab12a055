/*
 * Lets the user pick a folder in Qt's own file dialog and returns it without a trailing slash.
 * BrowseForFolder fills a TBrowseFolderDlg, runs Execute and copies FolderName back on success
 * alone, so a cancelled dialog leaves the caller's string unchanged. NearestExistingFolder stands
 * apart: it climbs a path until it meets a folder that is there.
 */
#include "dialogs/folderbrowser.h"

#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "appbase/appexception.h"
#include "appbase/mainhost.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace glint {

namespace {

bool IsExistingFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

void PositionDialog(QWidget* window, TDialogPosition position, const QWidget* mainForm)
{
    if (position != dpDefault)
        CentreWindowOn(window, position == dpMainFormCenter ? mainForm : nullptr);
}

bool TBrowseFolderDlg::Execute()
{
    QFileDialog dialog(QApplication::activeWindow());
    // The native dialog has no Qt child widgets, so the button box searched for below exists only
    // with this option set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowTitle(DialogText.isEmpty() ? QStringLiteral("Browse for Folder") : DialogText);
    if (IsExistingFolder(FolderName))
        dialog.setDirectory(FolderName);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (HelpContext != 0 && buttons) {
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setText(QStringLiteral("Help"));
        QObject::connect(help, &QPushButton::clicked, &dialog,
                         Guard([] { ShowHelpFile(); }));
    }
    // OK only on a folder that exists; Qt's own accept refuses missing folders too.
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [this, ok](const QString& path) {
        // SelectedName is set before OnSelChanged runs, so the callback can read the new
        // selection, which is empty for a folder that does not exist.
        SelectedName = IsExistingFolder(path) ? RemoveBackslash(path) : QString();
        if (ok)
            ok->setEnabled(!SelectedName.isEmpty());
        if (OnSelChanged)
            OnSelChanged();
    });
    dialog.adjustSize();
    TMainHost* host = MainHost();
    PositionDialog(&dialog, Position, host ? host->Window() : nullptr);
    if (OnInitialized)
        OnInitialized();
    if (ExecDialog(dialog, Runner) != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    // Tested again because the returned folder need not be the one last highlighted, and it may
    // have gone meanwhile.
    if (chosen.isEmpty() || !IsExistingFolder(chosen.first()))
        return false;
    FolderName = RemoveBackslash(chosen.first());
    SelectedName = FolderName;
    return true;
}

bool BrowseForFolder(QString& folder, const QString& dialogText, int helpContext, const TDialogRunner& runner)
{
    TBrowseFolderDlg dlg;
    dlg.DialogText = dialogText;
    dlg.FolderName = folder;
    dlg.HelpContext = helpContext;
    dlg.Runner = runner;
    if (!dlg.Execute())
        return false;
    folder = dlg.FolderName;
    return true;
}

QString NearestExistingFolder(const QString& path)
{
    QString p = RemoveBackslash(path);
    // With only "/a" existing, "/a/b/c" loses two parts and gives "/a". A path that still ends in
    // '/' is a root with nothing above it, so the climb stops there.
    for (int removals = 0; !p.isEmpty() && !IsExistingFolder(p); ++removals) {
        if (p.endsWith(u'/') || removals == 19)
            return {};
        p = ExtractFileDir(p);
    }
    return p;
}

} // namespace glint
