/*
 * Answers the requests of the editor's parts on behalf of the window they sit in. Status texts,
 * gradients and colour replacement go to hooks set on the editor; for status texts the main
 * window's labels are the fallback when no hook is set. The message boxes built here run through
 * the editor's DialogRunner. Main window and data module can both be null, so the methods that use
 * them check first.
 */
#include "editors/iconeditor_environment.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/mainhost.h"
#include "dialogs/newimage_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

namespace glint {

// A hook on the editor takes the text and the answer is true even if the text is the same as
// before. Without a hook the label is compared first: a missing label or an equal text gives false
// and sets nothing.
bool TEditorWindowEnvironment::ShowStatusText(int panel, const QString& text)
{
    if (editor_.OnStatusText) {
        editor_.OnStatusText(panel, text);
        return true;
    }
    TMainHost* main = Main();
    QLabel* label = main ? main->StatusPanel(panel) : nullptr;
    if (!label || label->text() == text)
        return false;
    label->setText(text);
    return true;
}

void TEditorWindowEnvironment::PaintStatusIcons(bool resized)
{
    // Texts a test takes over never reach the main window's panels.
    TMainHost* main = Main();
    if (main && !editor_.OnStatusText)
        main->PaintStatusIcons(resized);
}

void TEditorWindowEnvironment::ShowMessage(const QString& text, const char* name)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, &editor_);
    box.setObjectName(QString::fromLatin1(name));
    ExecDialog(box, editor_.DialogRunner);
}

TImportQuestions TEditorWindowEnvironment::Questions()
{
    TImportQuestions q;
    // These functions hold this, so the questions must not be used after the environment is gone.
    q.AskSize = [this](const QString& caption, int& width, int& height, bool& keepAspect, int& filter) {
        return AskNewImageSize(caption, width, height, keepAspect, KeepNewImageSizeAnswer, filter,
                               editor_.DialogRunner);
    };
    q.AskRepair = [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                        QStringLiteral("Icon contains wrong transparency data. Fix it?"),
                        QMessageBox::Yes | QMessageBox::No, &editor_);
        box.setObjectName(QStringLiteral("RepairQuestion"));
        // Only an explicit Yes repairs; any other way out of the box leaves the data as read.
        return ExecDialog(box, editor_.DialogRunner) == QMessageBox::Yes;
    };
    return q;
}

bool TEditorWindowEnvironment::RunExportDialog(QString& fileName, QString& ext)
{
    TCommonDialogs* module = editor_.DataModule();
    if (!module)
        return false;
    TSaveIcoDialog& dialog = *module->SaveIconDialog;
    // The folder of the last export with this document's name.
    const QString folder = QFileInfo(dialog.FileName).path();
    // The last export's folder is joined with this document's name: after D:/art/old.png, a
    // document C:/icons/Home.ico proposes D:/art/Home. If the folder is gone or the document has
    // no name, the dialog keeps the name it had.
    if (!dialog.FileName.isEmpty() && QFileInfo(folder).isDir() && !editor_.FileName.isEmpty())
        dialog.FileName = QDir(folder).filePath(QFileInfo(editor_.FileName).completeBaseName());
    // The export starts on its own last entry, not on the one a save between left in the shared
    // dialog; the save's remembered entries stay as they are.
    if (editor_.GeneralSettings().Images.StoreSaveFileExt && module->ExportFilterIndex > 0)
        dialog.FilterIndex = module->ExportFilterIndex;
    if (!dialog.Execute())
        return false;
    // Stored only after the dialog was confirmed, so a Cancel leaves the remembered entry alone.
    module->ExportFilterIndex = dialog.FilterIndex;
    fileName = dialog.FileName;
    ext = dialog.SelectedExt();
    return !fileName.isEmpty() && !ext.isEmpty();
}

TMainHost* TEditorWindowEnvironment::Main()
{
    return MainHost();
}

const TDialogRunner& TEditorWindowEnvironment::DialogRunner()
{
    return editor_.DialogRunner;
}

TCommonDialogs* TEditorWindowEnvironment::DataModule()
{
    return editor_.DataModule();
}

TAppWindows* TEditorWindowEnvironment::KeptWindows()
{
    return editor_.KeptWindows();
}

bool TEditorWindowEnvironment::AskGradient(TGradient& gradient, bool withAlpha)
{
    // A hook that is not set counts as Cancel, and testing it first keeps it from being called.
    // The colour replacement below does the same.
    return editor_.AskGradient && editor_.AskGradient(gradient, withAlpha);
}

bool TEditorWindowEnvironment::AskReplaceColor(TColor& from, TColor& to, bool& exchange)
{
    return editor_.AskReplaceColor && editor_.AskReplaceColor(from, to, exchange);
}

} // namespace glint
