#pragma once
// What the editor's parts (commands, panes, lists, tool panel) need of the window they sit in,
// apart from its document and its canvas: status texts, messages, questions, the dialogs the
// window answers (the export file dialog, gradients, colour replacement), its dialog runner, and
// the main window's services, data module and kept windows when there is a main window.
#include "editors/model/iconeditor_import.h"
#include "platform/colors.h"
#include "widgets/windowutils.h"

#include <QString>

namespace glint {

class TAppWindows;
class TGradient;
class TMainHost;
class TCommonDialogs;
class TIconEditorWindow;

class TEditorEnvironment {
public:
    virtual ~TEditorEnvironment() = default;
    // Panels 1 to 3 of the main window's status bar; true when the panel's text changed.
    virtual bool ShowStatusText(int panel, const QString& text) = 0;
    // The status bar's glyphs drawn again after panel 2 or 3 changed (resized: panel 3).
    virtual void PaintStatusIcons(bool resized) = 0;
    // The colour under the mouse or of the button held (panel 1).
    void ShowStatusColor(const QString& text) { ShowStatusText(1, text); }
    // An information box; name is its object name, which tests answer by.
    virtual void ShowMessage(const QString& text, const char* name) = 0;
    // The questions a file's import asks (a size for large pictures, a transparency repair).
    virtual TImportQuestions Questions() = 0;
    // The export file dialog, in the folder of the last export; false on Cancel.
    virtual bool RunExportDialog(QString& fileName, QString& ext) = 0;
    // The main window's services; null while the editor has no main window.
    virtual TMainHost* Main() = 0;
    // What answers the window's questions and dialogs (tests answer them without a modal loop).
    virtual const TDialogRunner& DialogRunner() = 0;
    // The main window's data module and windows made once; none without a main window.
    virtual TCommonDialogs* DataModule() = 0;
    virtual TAppWindows* KeptWindows() = 0;
    // The gradient dialog (stops with alphas when asked); false on Cancel.
    virtual bool AskGradient(TGradient& gradient, bool withAlpha) = 0;
    // The colour-replacement dialog: the old and new colours, the exchange switch; false on Cancel.
    virtual bool AskReplaceColor(TColor& from, TColor& to, bool& exchange) = 0;
};

// The environment of an editor window, whose dialogs, hooks and main window it answers with.
class TEditorWindowEnvironment final : public TEditorEnvironment {
public:
    explicit TEditorWindowEnvironment(TIconEditorWindow& editor) : editor_(editor) {}
    bool ShowStatusText(int panel, const QString& text) override;
    void PaintStatusIcons(bool resized) override;
    void ShowMessage(const QString& text, const char* name) override;
    TImportQuestions Questions() override;
    bool RunExportDialog(QString& fileName, QString& ext) override;
    TMainHost* Main() override;
    const TDialogRunner& DialogRunner() override;
    TCommonDialogs* DataModule() override;
    TAppWindows* KeptWindows() override;
    bool AskGradient(TGradient& gradient, bool withAlpha) override;
    bool AskReplaceColor(TColor& from, TColor& to, bool& exchange) override;

private:
    TIconEditorWindow& editor_;
};

} // namespace glint
