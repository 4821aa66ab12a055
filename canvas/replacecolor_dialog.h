#pragma once
// The replace-colour question: the old and the new colour of a replacement, each a custom colour
// or a special colour code. The window is made at its first use and kept, so the last choices
// are offered again.
#include "widgets/windowutils.h"
#include "graphics/bitmapops.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmReplaceColor;
}

class QPushButton;

namespace glint {

class TRadioGroup;

// Radio items of a colour group: "Custom", "Transparent", "Inverted".
enum TColorChoice { ccCustom = 0, ccTransparent = 1, ccInverted = 2 };

// A colour code as a group's item (the colour button takes an ordinary colour). ColorNone
// changes nothing; Inverted counts only where the group offers it.
void SelectColorChoice(TRadioGroup* group, QPushButton* button, TColor& buttonColor, TColor color);
// The group's result: the button's colour, ColorTransparent or ColorInverted.
TColor ColorChoiceResult(const TRadioGroup* group, TColor buttonColor);

class TReplaceColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceColorDialog(QWidget* parent = nullptr);
    ~TReplaceColorDialog() override;
    std::unique_ptr<Ui::fmReplaceColor> ui;

    // The caller's drawing colours of the present run.
    TColor ColorA = ColorNone;
    TColor ColorB = ColorNone;
    // The colours of the two buttons (fuchsia and white at first).
    TColor OldColor = 0xFF00FF;
    TColor NewColor = 0xFFFFFF;

    // Each button is usable and shown exactly while its group says "Custom".
    void RadioClick();
    void OldColorClick();
    void NewColorClick();
    void EditorColorsClick();
    TColor OldResult() const;
    TColor NewResult() const;
};

// The kept window, made on first use.
TReplaceColorDialog& fmReplaceColor();

bool ExecuteReplaceColor(TColor colorA, TColor colorB, TColor& oldColor, TColor& newColor, bool& exchange,
                         const TDialogRunner& runner = {});

} // namespace glint
