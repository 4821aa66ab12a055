#pragma once
// "Image Print Options": which parts the printed picture gets, with a live preview. Kept from
// its first use to the end of the run so that its boxes keep the last choices.
#include "widgets/avcl.h"
#include "platform/TBitmap.h"
#include "dialogs/model/uprintoptions_model.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QFrame;

namespace glint {

class TfmImagePrintOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfmImagePrintOptions(QWidget* parent = nullptr);
    ~TfmImagePrintOptions() override;

    QCheckBox *cbGrid, *cbGridL, *cbGridP, *cbFrame, *cbFileName, *cbSize, *cbBPP;
    QFrame* pnPreView;
    QLabel* impreview;
    QPushButton* btOk;
    QPushButton* btCancel;
    TPrintTexts Texts;
    TBitmap Thumbnail;
    bool Showing = false;

    TPrintOptions Options() const;
    void SetOptions(const TPrintOptions& options);
    void cbGridClick();
};
extern TfmImagePrintOptions* fmImagePrintOptions;

// The options in and out; true on OK. gridAllowed: the image is small enough for a pixel grid.
bool AskPrintOptions(TPrintOptions& options, const TBitmap& image, const TPrintTexts& texts, bool gridAllowed,
                     const TDialogRunner& runner = {});

} // namespace glint
