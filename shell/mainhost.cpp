#include "appbase/mainhost.h"

#include "shell/Main.h"
#include "shell/Main_glyphs.h"
#include "appbase/model/commandstate.h"

#include <QMenuBar>

namespace glint {

namespace {

class TMainWindowHost final : public TMainHost {
public:
    void RequestStatusRefresh() override { fmMain->RequestStatusRefresh(); }
    void UpdateImageActionCaptions() override { fmMain->UpdateImageActionCaptions(); }
    QAction* Action(const QString& name) override { return fmMain->Action(name); }
    TDialogRunner DialogRunner() override { return fmMain->DialogRunner; }
    TGlyphList& ToolbarGlyphs() override { return fmMain->il; }
    TGlyphList& MenuGlyphs() override { return fmMain->ilmenu; }
    QLabel* StatusPanel(int index) override { return fmMain->StatusPanel(index); }
    void PaintStatusIcons(bool sizeChanged) override { fmMain->Glyphs().PaintStatusIcons(sizeChanged); }
    bool SaveWinSizeOn() override { return fmMain->SaveWinSizeOn(); }
    void SetSaveWinSize(bool on) override { fmMain->SetSaveWinSize(on); }
    void SaveSettings() override { fmMain->SaveSettings(); }
    QWidget* Window() override { return fmMain; }
    QList<QAction*> MenuBarActions() override { return fmMain->menuBar()->actions(); }
    QList<QAction*> HotkeyItems() override { return fmMain->HotkeyItems(); }
    bool IsActiveCanvas(const TCanvasView* view) override { return fmMain->ActiveBox == view; }
    bool CommandTakesKey(const QString& name) override
    {
        if (CommandNotHere(name))
            return false;
        for (const TActionDef& def : CommandTexts())
            if (name == QLatin1String(def.Name))
                return !(def.Flags & afHidden);
        return true;
    }
};

} // namespace

TMainHost* MainHost()
{
    static TMainWindowHost host;
    return fmMain ? &host : nullptr;
}

} // namespace glint
