#pragma once
// The "Add text" question of the text tool: the text, its font and the two transparency switches.
// Made at its first use and kept, so the last text and font are offered again.
#include "widgets/windowutils.h"
#include "platform/paintcanvas.h"

#include <QDialog>
#include <QFont>

#include <memory>

namespace Ui {
class fmAddText;
}

class QFontDialog;

namespace glint {

class TAddTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAddTextDialog(QWidget* parent = nullptr);
    ~TAddTextDialog() override;
    std::unique_ptr<Ui::fmAddText> ui;

    // The font dialog's font and colour (ColorNone until a colour is chosen).
    QFont FontDialogFont;
    TColor FontDialogColor = clNone;
    // Answers the font and the colour questions; empty runs them.
    TDialogRunner FontDialogRunner;
    TDialogRunner ColorRunner;

    // The preview takes the font dialog's font; black text unless colours may be chosen; a grey
    // background behind a light colour.
    void ApplyFont();
    void FontClick();
    void ColorClick();
    // The preview label's text colour.
    TColor PreviewColor() const;
    TColor PreviewBackground() const;
};

TAddTextDialog& fmAddText();

// True on OK: text, the font (when given; its colour ColorNone unless colours may be chosen)
// and the two switches. "Use semi-transparency" is offered only when semiAllowed.
bool ExecuteAddText(QString& text, TFont* font, bool& transparent, bool& semiTrans, bool semiAllowed,
                    const TDialogRunner& runner = {});

} // namespace glint
