#pragma once
// The "Import Image" window: an area of a picture file, of the clipboard or of a screen capture,
// optionally one frame of a multi-image source and a transparent colour, for an editor to paste.
#include "widgets/windowutils.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "dialogs/model/importimage_dialog_model.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class fmImportImage;
}

namespace glint {

class TIcon;
class TCommonDialogs;
struct TCanvasParts;

// The selection rectangle over the picture, in picture pixels (a child of the picture): the
// canvas's frame control with its grips, made through TCanvasParts::ImportSpot. Hovering makes it
// active; then its inside moves it and its grips and border lines resize it.
class TImportSpot {
public:
    virtual ~TImportSpot() = default;
    virtual QWidget* Widget() = 0;
    virtual QRect Bounds() const = 0;
    // Places the frame; OnBoundsChange is not fired for it.
    virtual void SetBounds(const QRect& bounds) = 0;
    virtual bool Active() const = 0;
    virtual void SetActive(bool value) = 0;
    // The user moved or resized the frame.
    std::function<void()> OnBoundsChange;
};

class TImportImageDialog : public QDialog {
    Q_OBJECT
public:
    // canvas: where the selection rectangle comes from (none: a plain frame).
    explicit TImportImageDialog(QWidget* parent = nullptr, const TCanvasParts* canvas = nullptr);
    ~TImportImageDialog() override;

    enum TKind { kindBitmap, kindIcon, kindGif1 };
    // False for a file that does not exist; loader errors pass on.
    bool LoadSource(const QString& source);
    void ShowFrame(int i);
    void SetTransparentColor(TColor color);
    // The colour dialog on the swatch's colour (the Color button, a press on the swatch).
    void ChooseTransparentColor();
    void SetTransparencyMode(bool on);
    // Picture pixels from a position over the image control.
    void MouseDown(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void MouseMove(const QPoint& at, Qt::KeyboardModifiers modifiers);
    void MouseUp(const QPoint& at, Qt::KeyboardModifiers modifiers);
    void SelectAll();
    // The outputs of OK.
    bool Collect(TBitmap& colour, TBitmap& mask) const;

    TImportArea Area;
    TBitmap Picture, Mask;
    std::unique_ptr<TIcon> Icon;
    TKind Kind = kindBitmap;
    TColor TransparentColor = clWhite;
    TColor Background = clBtnFace;
    std::unique_ptr<TImportSpot> Spot;
    std::unique_ptr<Ui::fmImportImage> ui;
    // The colour dialog of the opener's data module; without it the platform's colour dialog runs,
    // through ColorRunner when set.
    std::function<bool(TColor& color)> PickColor;
    TDialogRunner ColorRunner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateSpot();
    void UpdateBoxes();
    void BoxesChanged();
    void SpotMoved();
    void ColorBoxesChanged();
    bool hasMask_ = false;
    bool autoColor_ = false;
    bool updating_ = false;
    QString prefix_;
};

// Source: "" the screen, "**clp" the clipboard's picture, "**clpWMF" its vector picture, else a
// file. True on OK with the outputs set; false for Cancel, a missing file or a screen that cannot
// be read (the last said through the error handler). The transparent colour is picked in the
// module's colour dialog, without one in the platform's.
bool AskImportImage(const QString& source, TBitmap& colour, TBitmap& mask, int defaultWidth, int defaultHeight,
                    TColor& transparent, TColor background, bool& stretch, bool& hasMask,
                    const TDialogRunner& runner = {}, TCommonDialogs* module = nullptr);

// The whole screen half a second after the program's windows were minimised; EScreenNotAvailable
// where no screen can be read.
void CaptureScreen(TBitmap& picture);

} // namespace glint
