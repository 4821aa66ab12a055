#pragma once
// "Image Print Options": which parts the printed picture gets, with a live preview. Its owner keeps
// it from its first use on, so that its boxes keep the last choices.
#include "widgets/windowutils.h"
#include "platform/bitmap.h"
#include "dialogs/model/printoptions_dialog_model.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QFrame;

namespace glint {

class TPrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPrintOptionsDialog(QWidget* parent = nullptr);
    ~TPrintOptionsDialog() override;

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

// The options in and out; true on OK. form: the owner's window, made here on first use.
// gridAllowed: the image is small enough for a pixel grid.
bool AskPrintOptions(std::unique_ptr<TPrintOptionsDialog>& form, TPrintOptions& options, const TBitmap& image, const TPrintTexts& texts, bool gridAllowed,
                     const TDialogRunner& runner = {});

} // namespace glint
