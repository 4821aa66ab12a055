#pragma once
// The "Select Background Style" dialog: a pattern of one or two colours behind images, with a
// preview, the caller's defaults and a one-click default solid background.
#include "widgets/windowutils.h"
#include "platform/colors.h"

#include <QDialog>

#include <memory>

class QPainter;
class QRect;

namespace Ui {
class fmSelectPatternBG;
}

namespace glint {

class TBackgroundStyleDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBackgroundStyleDialog(QWidget* parent = nullptr);
    ~TBackgroundStyleDialog() override;
    std::unique_ptr<Ui::fmSelectPatternBG> ui;

    int DefaultPattern = -1;
    TColor DefaultSolid = clNone;
    TColor Default1 = clNone;
    TColor Default2 = clNone;
    // Answers the colour chooser the colour buttons open; empty runs it.
    TDialogRunner ColorRunner;

    int Pattern() const;
    void UpdateControls();
    void DefaultClick();
    void SolidClick();

private:
    void AskButtonColor(bool second);
};

// The pattern with its two colours (the first is the solid colour) over the box's client
// rectangle, in a sunken one-pixel frame.
void DrawPatternPreview(QPainter& canvas, const QRect& client, int pattern, TColor color1, TColor color2);

// True on OK. For Solid the second colour is left as it was. A default pattern below 0 and a
// default colour of ColorNone mean no default.
bool AskBackgroundStyle(int& pattern, TColor& color1, TColor& color2, int defaultPattern, TColor defaultSolid,
                        TColor default1, TColor default2, const TDialogRunner& runner = {});

} // namespace glint
