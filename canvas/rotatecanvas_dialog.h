#pragma once
// The rotation question: an angle in degrees with its dial and the smoothing switch, previewed on
// the source as the editor will rotate it. Its choices are kept in the settings ("Effect").
#include "widgets/windowutils.h"
#include "platform/bitmap.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmRotate;
}

namespace glint {

class TRotateCanvasDialog : public QDialog {
    Q_OBJECT
public:
    explicit TRotateCanvasDialog(QWidget* parent = nullptr);
    ~TRotateCanvasDialog() override;
    std::unique_ptr<Ui::fmRotate> ui;

    const TBitmap* Source = nullptr;
    const TBitmap* Mask = nullptr;
    uint32_t FillColor = 0;

    // The paint box's picture: the rotated source flattened on the box's colour, centred.
    void RenderPreview(TBitmap& out) const;
    void UpdatePreview();
    // The choices into the settings, on OK.
    void StoreSettings() const;

private:
    void AngleChanged();
};

// True on OK: angle is the box's whole degrees, smooth the box (false for sources below 24 bits).
bool ExecuteRotate(const TBitmap* source, const TBitmap* mask, uint32_t fill, double& angle, bool& smooth,
                   const TDialogRunner& runner = {});

} // namespace glint
