#pragma once
// "Animated Cursor Properties": title and artist, and what the file holds.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmPropsAni;
}

namespace glint {

class TAnimatedCursor;

class TAnimationPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TAnimationPropertiesDialog(TAnimatedCursor& cursor, QWidget* parent = nullptr);
    ~TAnimationPropertiesDialog() override;
    std::unique_ptr<Ui::fmPropsAni> ui;
    void ShowProperties();
    void StoreProperties();

private:
    TAnimatedCursor& cursor_;
};

// True on OK, with the cursor's title and artist taken from the boxes; Cancel copies nothing.
bool EditAniProperties(TAnimatedCursor& cursor, const TDialogRunner& runner = {});

} // namespace glint
