// The palette panel as the palette window and the test window see it, put into the shell's maker
// table.
#include "canvas/framecontrol.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "graphics/palettenames.h"
#include "appbase/services.h"
#include "dialogs/palette_dialog.h"
#include "dialogs/testicon_dialog.h"

#include <QGuiApplication>

namespace glint {

namespace {

// Adapts the panel to the palette window's interface by forwarding calls. The panel is a child of
// the given parent widget, and the view keeps just a pointer to it without deleting it.
class TPalPanelView : public TPaletteViewIntf {
public:
    TPalPanelView(QWidget* parent, TImageSettings& settings) : panel_(new TPalPanel(settings, parent))
    {
        panel_->setObjectName(QStringLiteral("PalPanel"));
        panel_->ForceBlackWhite = false;
        panel_->FitToFormat = false;
        panel_->ShowSpecialCells = true;
        panel_->CellSize = 16;
        panel_->SetImage(nullptr, nullptr);
        // The handler is looked up at each press, so it may be set after construction or left
        // empty. The panel is the connection's context, but the lambda uses the view, which must
        // therefore live as long as the panel can send signals.
        QObject::connect(panel_, &TPalPanel::MouseDown, panel_, [this](Qt::MouseButton button, unsigned, int x, int y) {
            if (OnMouseDown)
                OnMouseDown(button, x, y);
        });
        QObject::connect(panel_, &TPalPanel::DoubleClicked, panel_, [this] {
            if (OnDoubleClick)
                OnDoubleClick();
        });
    }
    QWidget* Widget() override { return panel_; }
    // Hands out the panel's own list, not a copy, so edits by the caller land directly in the
    // panel.
    TListLongint& Colors() override { return panel_->Colors; }
    int SelectedIndex() const override { return panel_->SelectedIndex; }
    void SetSelectedIndex(int index) override { panel_->SetSelectedIndex(index); }
    int HitTest(int x, int y) override { return panel_->HitTest(x, y); }
    void SetNamedPalette(const QString& name) override
    {
        // When no system colours could be loaded, the built-in Windows table takes their place.
        if (name == QLatin1String("System")) {
            if (panel_->LoadSystemPalette() <= 0)
                panel_->SetPaletteFromTable(PalRGB_WINDOWS.data(), 255);
            return;
        }
        if (name == QLatin1String("Windows XP")) {
            panel_->SetPaletteFromTable(PalRGB_WINXP.data(), 46);
            return;
        }
        // The result is dropped, so an unknown name passes without an error.
        panel_->SetStandardPalette(name);
    }
    void Changed() override { panel_->Changed(); }
    void SavePaletteFile(const QString& path) override { panel_->SavePaletteFile(path, QString()); }

private:
    TPalPanel* panel_;
};

// The panel in its colour-wheel mode over a 24-bit image, without the channel bars.
class TWheelView : public TColorWheel {
public:
    TWheelView(QWidget* parent, TBitmap& image, TImageSettings& settings) : panel_(new TPalPanel(settings, parent))
    {
        panel_->setObjectName(QStringLiteral("PalPanel"));
        panel_->TrueColorView = true;
        // Makes PaintChannelBars return before it draws anything.
        panel_->ShowRGBBars = false;
        panel_->SetImage(&image, nullptr);
    }
    QWidget* Widget() override { return panel_; }
    bool DoubleClickPending() const override { return panel_->DoubleClickPending; }
    void SetCurrentColor(uint32_t color) override { panel_->SetCurrentColor(color); }
    bool PickColorAt(const QPoint& at, bool start, Qt::KeyboardModifiers shift, uint32_t& color) override
    {
        // The modifiers carry no mouse buttons, so the ones held now are added; PickArea needs the
        // right button's state to decide whether to grab the mouse.
        return panel_->PickColorAt(at.x(), at.y(), color, start,
                                   ShiftStateOf(shift, QGuiApplication::mouseButtons()));
    }
    QCursor PickCursor() const override { return ToolCursor(tmPicker); }

private:
    TPalPanel* panel_;
};

} // namespace

// Stores two makers and builds no panel yet. Both keep a reference to settings, which must outlive
// every later call of them and the panels they make. The caller owns each returned view.
void RegisterPalettePanel(TCanvasParts& canvas, TImageSettings& settings)
{
    canvas.ColorWheel = [&settings](QWidget* parent, TBitmap& image) -> std::unique_ptr<TColorWheel> {
        return std::make_unique<TWheelView>(parent, image, settings);
    };
    canvas.PalettePanel = [&settings](QWidget* parent) -> std::unique_ptr<TPaletteViewIntf> {
        return std::make_unique<TPalPanelView>(parent, settings);
    };
}

} // namespace glint
