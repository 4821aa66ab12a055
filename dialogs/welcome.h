#pragma once
// The welcome window of a start without files: seven starting actions and the switch that hides
// the window from later starts. It only chooses; the main window carries the code out.
#include "widgets/avcl.h"
#include "appbase/aimagebutton.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmWelcome;
}

namespace glint {

class TfmWelcome : public QDialog {
    Q_OBJECT
public:
    explicit TfmWelcome(QWidget* parent = nullptr);
    ~TfmWelcome() override;

    std::unique_ptr<Ui::fmWelcome> ui;
    // "NI", "CI", "O", "F", "C", "D", "H"; empty until a row is clicked.
    QString ActionCode;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNextTimePicture();
    void PressRow(TImageButton* row);

    TGlyphList il, ilactive;
};

// Runs the window; the code of the chosen row, empty for Esc or the close box. The setting
// Welcome keeps what the last row left.
QString ShowWelcome(const TDialogRunner& runner = {});

} // namespace glint
