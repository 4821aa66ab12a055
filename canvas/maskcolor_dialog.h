#pragma once
// The mask-colour question of the library windows: a custom colour or transparent, with the
// editor's two colours as shortcuts. Made at its first use and kept, like the replace-colour one.
#include "widgets/windowutils.h"
#include "graphics/bitmapops.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmMaskColor;
}

namespace glint {

class TMaskColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMaskColorDialog(QWidget* parent = nullptr);
    ~TMaskColorDialog() override;
    std::unique_ptr<Ui::fmMaskColor> ui;

    // The caller's colours of the present run.
    TColor Foreground = ColorNone;
    TColor Background = ColorNone;
    // The colour button's colour (fuchsia at first).
    TColor MaskColor = 0xFF00FF;

    // The colour button is usable exactly while "Custom" is chosen; it stays shown.
    void RadioClick();
    void MaskColorClick();
    void EditorFGClick();
    void EditorBGClick();
    // -1 when no item is chosen.
    int ItemIndex() const;
    TColor Result() const;
};

TMaskColorDialog& fmMaskColor();

// maskColor is left as it was when no item is chosen.
bool ExecuteMaskColor(TColor foreground, TColor background, TColor& maskColor, const TDialogRunner& runner = {});

} // namespace glint
