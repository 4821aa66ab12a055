#pragma once
// The "Test Icon Image" window: one image on four backgrounds, the middle one chosen in a colour
// wheel, with the picture saved or copied.
#include "widgets/windowutils.h"
#include "platform/bitmap.h"

#include <QCursor>
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class fmTestIcon;
}

namespace glint {

class TIcon;
class TIconImage;
struct TCanvasParts;
class TCommonDialogs;

// The colour wheel of the window: the canvas's palette panel in its wheel mode, made by the
// canvas's parts (TCanvasParts::ColorWheel) the data module hands on. Colours carry their alpha
// in the top byte.
class TColorWheel {
public:
    virtual ~TColorWheel() = default;
    virtual QWidget* Widget() = 0;
    // Set between the two presses of a double click.
    virtual bool DoubleClickPending() const = 0;
    virtual void SetCurrentColor(uint32_t color) = 0;
    // The colour under the point of the panel, if any; start is true for a press.
    virtual bool PickColorAt(const QPoint& at, bool start, Qt::KeyboardModifiers shift, uint32_t& color) = 0;
    // The colour-picker cursor.
    virtual QCursor PickCursor() const = 0;
};

class TTestIconDialog : public QDialog {
    Q_OBJECT
public:
    // canvas: where the colour wheel comes from (none: without it).
    explicit TTestIconDialog(QWidget* parent = nullptr, const TCanvasParts* canvas = nullptr);
    ~TTestIconDialog() override;

    // Shows image (not owned) on the four backgrounds.
    void SetImage(TIconImage* image);
    // Recomposes the picture with the chosen colour.
    void Compose();
    const TBitmap& Picture() const { return picture_; }
    uint32_t Chosen() const { return chosen_; }
    TColorWheel* Wheel() const { return wheel_.get(); }

    // "Save as...": the dialog is run by runner (tests answer it); "Copy".
    void SaveAs(const TDialogRunner& runner = {});
    void Copy();

    std::unique_ptr<Ui::fmTestIcon> ui;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TIconImage* image_ = nullptr;
    uint32_t chosen_ = 0;
    bool redraw_ = false;
    TBitmap picture_;
    TBitmap wheelImage_;
    std::unique_ptr<TColorWheel> wheel_;
};

// The window for one image; its window icon is the image alone as an icon. Its colour wheel
// comes from the module's canvas parts (no module: without a wheel).
void ShowTestImage(TIconImage& image, const TDialogRunner& runner = {}, const TCommonDialogs* module = nullptr);
// The window for an icon's best image for 256 x 256 at 32 bits; its window icon the whole icon.
void ShowTestIcon(TIcon& icon, const TDialogRunner& runner = {}, const TCommonDialogs* module = nullptr);

} // namespace glint
