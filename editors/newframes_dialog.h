#pragma once
// "Insert New Frames": how many frames, before or after the current one, copies of it or blank.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmNewFrame;
}

namespace glint {

class TNewFramesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNewFramesDialog(QWidget* parent = nullptr);
    ~TNewFramesDialog() override;
    std::unique_ptr<Ui::fmNewFrame> ui;
};

// True on OK with the three answers copied back; Enter in the count confirms.
bool AskNewFrames(int& count, bool& before, bool& useCurrent, const TDialogRunner& runner = {});

} // namespace glint
