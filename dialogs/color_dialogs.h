#pragma once
// The colour choosers: "Select Color" (16 basic colours, the system colours, the colour dialog,
// a hexadecimal box, the caller's default and a pick from the screen), kept between uses so that
// the custom and the last picked colours survive; and the small "Colors" window of the 16 basic
// colours alone.
#include "widgets/windowutils.h"
#include "platform/colors.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <memory>

class QTimer;

namespace Ui {
class fmSelectColor16Ex;
class fmSelectColor16;
} // namespace Ui

namespace glint {

class TImageButton;

struct TBasicColorButton {
    const char* Name;
    TColor Color;
};
// The 4 x 4 grid of both windows, row by row.
extern const std::array<TBasicColorButton, 16> BasicColorButtons;

struct TSystemColorEntry {
    const char* Text;
    TColor Code;
};
// The system colours the list offers, in its order.
extern const std::array<TSystemColorEntry, 25> SystemColorEntries;

// What the hex box makes of a text: empty is black; a colour name after "cl" (the 16 basic
// names, the 25 system names, "None"); else up to eight hexadecimal digits after an optional "#"
// read as red, green, blue. False for anything else.
bool HexBoxColor(const QString& text, TColor& color);

// The colour of the first image button of the window, in component order, that is down;
// ColorNone when none is.
TColor SelectedButtonColor(const QWidget* window);

class TSelectColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSelectColorDialog(QWidget* parent = nullptr);
    ~TSelectColorDialog() override;
    std::unique_ptr<Ui::fmSelectColor16Ex> ui;

    // Answers the "Other..." colour dialog; empty runs it.
    TDialogRunner ColorDialogRunner;
    // Where a pick reads the screen; by default the pointer and GetScreenPixel.
    std::function<QPoint()> MousePos;
    std::function<TColor(QPoint)> ScreenPixel;
    // False where the display lets no program read the screen or see presses outside a window.
    bool CanPick = false;

    TColor DefaultColor = clNone;
    TColor SelectedColor() const { return SelectedButtonColor(this); }
    void SelectValue(TColor value);
    void RefreshHex();
    // One tick of the tracking timer; leftSeen is the left button's state since the last tick.
    void TrackTick(bool leftSeen);
    void PickAtMouse();
    void ChooseOther();
    QTimer* Timer() const { return timer_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void HexEdited(const QString& text);
    void TakeCustom(TColor color);
    bool updating_ = false;
    bool leftPressed_ = false;
    bool grabbing_ = false;
    QTimer* timer_ = nullptr;
};

class TSixteenColorsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSixteenColorsDialog(QWidget* parent = nullptr);
    ~TSixteenColorsDialog() override;
    std::unique_ptr<Ui::fmSelectColor16> ui;
};

// The kept "Select Color" window, made on first use.
TSelectColorDialog& SelectColorWindow();
// True on OK: color becomes the chosen colour with system colours resolved. A default of
// ColorNone hides the default button.
bool AskColor(TColor& color, TColor defaultColor, const TDialogRunner& runner = {});
// True on OK: color becomes the chosen basic colour (ColorNone when none is down).
bool AskColor16(TColor& color, const TDialogRunner& runner = {});

} // namespace glint
