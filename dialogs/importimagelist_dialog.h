#pragma once
// "Import Image List": the size of one item of a strip or sheet of equal-sized images, with a
// proposal from the picture's size and the item count it gives.
#include "widgets/windowutils.h"
#include "platform/bitmap.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace glint {

// The proposed item size of a picture of w x h (both above 0).
void ProposeImageListItemSize(int w, int h, int& itemWidth, int& itemHeight);

class TImportImageListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TImportImageListDialog(QWidget* parent = nullptr);
    ~TImportImageListDialog() override;

    QLabel* lbSourceImageSize;
    QLabel* lbSS;
    QLabel* lbItemAmount;
    QLabel* lbAmount;
    QCheckBox* cbSquare;
    QSpinBox* edWidth;
    QSpinBox* edHeight;
    QPushButton* btOk;
    QPushButton* btCancel;

    int W = 0, H = 0;
    TPixelFormat Format = pf24bit;
    int ItemWidth = 0, ItemHeight = 0;

    void UpdateAmount();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool copying_ = false;
};

// False without a window when a side is 0.
bool ExecuteImportImageList(const QString& caption, int width, int height, TPixelFormat format, int& itemWidth,
                            int& itemHeight, const TDialogRunner& runner = {});

} // namespace glint
