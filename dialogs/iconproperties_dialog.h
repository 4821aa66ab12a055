#pragma once
// The "Icon Properties" window: the facts of an icon or cursor and of its source file, a
// preview of each image, and the selected image copied or saved.
#include "widgets/windowutils.h"
#include "platform/bitmap.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class fmIconProps;
}

namespace glint {

class TIcon;
class TIconImage;
struct TColorSettings;
class TCommonDialogs;

// What the window needs of the data module's image save dialog and its save-by-format routine;
// its opener hands it in. Without it the Save button is disabled.
struct TImageSaveDialog {
    std::function<QString()> FileName;
    std::function<void(const QString&)> SetFileName;
    // Runs the dialog; false on Cancel.
    std::function<bool()> Execute;
    // Writes the image in the format chosen in the dialog (hot-spot question on); returns the
    // name written.
    std::function<QString(TIconImage& image, const QString& resourceName, const QString& fileName)> Save;
};
// The module's icon save dialog, saving by the chosen type; empty without a module.
TImageSaveDialog ModuleImageSaveDialog(TCommonDialogs* module);

class TIconPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // backgrounds: what a copied image without transparency is drawn on, by its depth.
    TIconPropertiesDialog(QWidget* parent, const TColorSettings& backgrounds, TImageSaveDialog saveDialog = {});
    ~TIconPropertiesDialog() override;

    void SetIcon(TIcon* icon);
    // Shows image i (below 0: none).
    void ShowImage(int i);
    const TBitmap& Preview() const { return preview_; }
    void CopyImage();
    void SaveImage();

    std::unique_ptr<Ui::fmIconProps> ui;

private:
    TIconImage* Selected() const;
    TIcon* icon_ = nullptr;
    TBitmap preview_;
    const TColorSettings& backgrounds_;
    TImageSaveDialog saveDialog_;
};

// True on OK, name then taking the name box's text; Cancel leaves name as it was. Save goes
// through the module's icon save dialog; without a module it is disabled.
bool ShowIconProperties(TIcon& icon, const QString& source, int index, bool isCursor, bool nameEditable,
                        QString& name, const TDialogRunner& runner = {}, TCommonDialogs* module = nullptr);

} // namespace glint
