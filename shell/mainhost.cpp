// The main window as the host of its documents and of the windows below it.
#include "appbase/mainhost.h"

#include "shell/mainwindow.h"
#include "shell/mainwindow_glyphs.h"
#include "appbase/model/commandstate.h"

#include <QMenuBar>

namespace glint {

namespace {

// Adapts the main window to the TMainHost interface, so its users need not know the window's
// class. It keeps no state of its own: each answer is read from the window at the time of the
// call.
class TMainWindowHost final : public TMainHost {
public:
    explicit TMainWindowHost(TMainWindow& main) : main_(main) {}

    void RequestStatusRefresh() override { main_.RequestStatusRefresh(); }
    void UpdateImageActionCaptions() override { main_.UpdateImageActionCaptions(); }
    QAction* Action(const QString& name) override { return main_.Action(name); }
    // Searches the window's texts in order and returns a copy of the first record whose name
    // matches. An unknown name gives nullopt, which callers must test before using the result.
    std::optional<TActionDef> CommandText(const QString& name) override
    {
        for (const TActionDef& def : main_.CommandTexts())
            if (name == QLatin1String(def.Name))
                return def;
        return std::nullopt;
    }
    TDialogRunner DialogRunner() override { return main_.DialogRunner; }
    TGlyphList& ToolbarGlyphs() override { return main_.il; }
    TGlyphList& MenuGlyphs() override { return main_.ilmenu; }
    QLabel* StatusPanel(int index) override { return main_.StatusPanel(index); }
    void PaintStatusIcons(bool sizeChanged) override { main_.Glyphs().PaintStatusIcons(sizeChanged); }
    bool SaveWinSizeOn() override { return main_.SaveWinSizeOn(); }
    void SetSaveWinSize(bool on) override { main_.SetSaveWinSize(on); }
    void SaveSettings() override { main_.SaveSettings(); }
    QWidget* Window() override { return &main_; }
    QList<QAction*> MenuBarActions() override { return main_.menuBar()->actions(); }
    QList<QAction*> HotkeyItems() override { return main_.HotkeyItems(); }
    QList<QAction*> DesignedMenuItems(const QMenu* menu) override { return main_.DesignedMenuItems(menu); }
    // Compares identity, not content: only the very view that ActiveBox points to counts.
    bool IsActiveCanvas(const TCanvasView* view) override { return main_.ActiveBox == view; }
    // The order matters: a command that CommandNotHere reports is refused before its text is
    // looked up. After that the first matching record decides by its afHidden bit: flags 9
    // (afHidden plus afCheckable) give false, flags 3 give true. A name without a record takes its
    // key.
    bool CommandTakesKey(const QString& name) override
    {
        if (CommandNotHere(name))
            return false;
        for (const TActionDef& def : main_.CommandTexts())
            if (name == QLatin1String(def.Name))
                return !(def.Flags & afHidden);
        return true;
    }
    void AddDocumentTab(TDocumentWindow* document) override { main_.AddDocumentTab(document); }
    void RemoveDocumentTab(TDocumentWindow* document) override { main_.RemoveDocumentTab(document); }
    void UpdateTabCaption(TDocumentWindow* document) override { main_.UpdateTabCaption(document); }
    // Builds a new list in index order on each call. Documents opened or closed later do not
    // change a list already handed out, so it should not be kept for long; the pointers carry no
    // ownership.
    QList<TDocumentWindow*> Documents() override
    {
        QList<TDocumentWindow*> documents;
        for (int i = 0; i < main_.GetDocumentCount(); ++i)
            documents << main_.GetDocument(i);
        return documents;
    }
    TDocumentWindow* ActiveDocument() override { return main_.ActiveChild; }
    void SetActiveDocument(TDocumentWindow* document) override { main_.SetActiveChild(document); }
    TCommonDialogs* DataModule() override { return main_.DataModule(); }
    TAppWindows& KeptWindows() override { return main_.KeptWindows(); }

private:
    // A reference, not ownership: the window must outlive the host, since nearly every call goes
    // through it.
    TMainWindow& main_;
};

} // namespace

// The caller owns the host and sees only the interface, as the class itself is local to this file.
// Release the host before the window it was made for.
std::unique_ptr<TMainHost> MakeMainHost(TMainWindow& main)
{
    return std::make_unique<TMainWindowHost>(main);
}

} // namespace glint
