#pragma once
// "Set Frame Time": one frame's display time in jiffies, or the same time for every frame.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmAskFrameTime;
}

namespace glint {

class TFrameTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFrameTimeDialog(QWidget* parent = nullptr);
    ~TFrameTimeDialog() override;
    std::unique_ptr<Ui::fmAskFrameTime> ui;
};

// True on OK: time takes the box's value, all whether "Apply for all frames" was ticked (it
// opens unticked every time).
bool AskFrameTime(int& time, bool& all, const TDialogRunner& runner = {});

} // namespace glint
