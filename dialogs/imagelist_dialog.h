#pragma once
// The layout of an image list (one strip of equal-sized images) and the dialog that edits it:
// "New Image List" for a new list, "Image List Properties" for an existing one.
#include "widgets/windowutils.h"
#include "dialogs/model/imagelist_dialog_model.h"

#include <QChar>
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace glint {

class TRadioGroup;
struct TCanvasParts;
struct TImageSettings;
class TCommonDialogs;

class TImageListDialog : public QDialog {
    Q_OBJECT
public:
    // images: the program's image settings, whose palette a new list starts from; canvas: where
    // the palette open dialog comes from (none: without it).
    TImageListDialog(QWidget* parent, const TImageSettings& images, const TCanvasParts* canvas = nullptr);
    ~TImageListDialog() override;

    TRadioGroup* rgSize;
    QSpinBox* edWidth;
    QSpinBox* edHeight;
    QCheckBox* cbSquare;
    TRadioGroup* rgColors;
    QPushButton* btPal;
    TRadioGroup* rgArrange;
    QPushButton* btSetDef;
    QPushButton* btOk;
    QPushButton* btCancel;

    TImageListInfo Info;
    // Tests answer the palette open dialog here: true with a chosen path.
    std::function<bool(QString& path)> PaletteChooser;

    void RecordToControls();
    void ControlsToRecord();
    void btPalClick();
    void btSetDefClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SizeRule();
    void ColorRule();
    QString designHint_;
    QString palFile_;
    bool copying_ = false;
    const TImageSettings& images_;
    const TCanvasParts* canvas_;
};

// The properties of an existing list; "Set as default" is disabled. True on OK with info updated.
// The palette button opens the module's palette dialog (no module: it opens none).
bool EditImageListProperties(TImageListInfo& info, const TImageSettings& images, const TDialogRunner& runner = {},
                             const TCommonDialogs* module = nullptr);

} // namespace glint
