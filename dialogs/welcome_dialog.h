#pragma once
// The welcome window of a start without files: seven starting actions and the switch that hides
// the window from later starts. It only chooses; the main window carries the code out.
#include "widgets/windowutils.h"
#include "appbase/imagebutton.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmWelcome;
}

namespace glint {

struct TProgramSettings;

class TWelcomeDialog : public QDialog {
    Q_OBJECT
public:
    // program: the program's settings, whose Welcome the "next time" switch turns.
    explicit TWelcomeDialog(TProgramSettings& program, QWidget* parent = nullptr);
    ~TWelcomeDialog() override;

    std::unique_ptr<Ui::fmWelcome> ui;
    // "NI", "CI", "O", "F", "C", "D", "H"; empty until a row is clicked.
    QString ActionCode;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNextTimePicture();
    void PressRow(TImageButton* row);

    TProgramSettings& program_;
    TGlyphList il, ilactive;
};

// Runs the window; the code of the chosen row, empty for Esc or the close box. The setting
// Welcome keeps what the last row left.
QString ShowWelcome(TProgramSettings& program, const TDialogRunner& runner = {});

} // namespace glint
