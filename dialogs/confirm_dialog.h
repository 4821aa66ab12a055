#pragma once
// The yes-or-no question of the program, with an optional "Do not prompt in the future" box
// whose flag the caller keeps.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmConfirm;
}

namespace glint {

class TConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmDialog(QWidget* parent = nullptr);
    ~TConfirmDialog() override;

    std::unique_ptr<Ui::fmConfirm> ui;
};

// OK returns true and sets askAgain to whether the box stayed unticked; Cancel leaves it as it
// was. The box shows only while askAgain is set.
bool AskConfirmation(const QString& message, bool& askAgain, const TDialogRunner& runner = {});
// The same with the caption "Information".
bool AskInformation(const QString& message, bool& askAgain, const TDialogRunner& runner = {});

} // namespace glint
