#pragma once
// The progress window of the library scans: one shared, non-modal window in front of its owner
// (the main window) that shows where a scan is and holds the flags the scans read (stop, skip,
// double skip, pause).
// It exists while at least one scan of any library window runs.
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace Ui {
class fmProgress;
}

namespace glint {

class TAppWindows;

class TScanProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit TScanProgressWindow(QWidget* parent = nullptr);
    ~TScanProgressWindow() override;

    QLabel* lbPathValue;
    QLabel* lbFileValue;
    QLabel* lbCountValue;
    QPushButton* btStop;
    QPushButton* btHide;
    QPushButton* btSkip;
    QCheckBox* cbPause;
    QTimer* tm;

    bool StopFlag = false;
    bool SkipFlag = false;
    bool DoubleSkip = false;
    uint32_t LastSkipTime = 0;
    // Milliseconds of a monotonic clock; tests replace it.
    std::function<uint32_t()> TickCount;

    void FormCreate();
    void FormActivate();
    void btStopClick();
    void btHideClick();
    void btSkipClick();
    void tmTimer();
    void ShowSkip();
    // The design-time state a scan begins with: flags cleared, values emptied, Pause shown.
    void Reset();
    // The values stand right of the widest caption (a download's "Received (bytes):" is wider
    // than the design's column); done whenever a caption's text changes.
    void FitCaptions();

protected:
    bool event(QEvent* event) override;
    // Esc presses Stop; the window stays.
    void reject() override;

private:
    std::unique_ptr<Ui::fmProgress> ui;
};

// The shared window (the Progress slot of the owner of the windows made once) is there while a
// scan runs, else null; test it before touching it. Creates the window in the owner when there is
// none, centred over the window given when that shows.
TScanProgressWindow& CreateProgressWindow(TAppWindows& windows, const QWidget* over = nullptr);
void FreeProgressWindow(TAppWindows& windows);
// Scans of all library windows hold the window: the last one to end frees it. The toolbar (the
// main window's own) is disabled while any holds it.
void HoldProgressWindow(QWidget* toolbar);
void ReleaseProgressWindow(TAppWindows& windows, QWidget* toolbar);
int ProgressWindowHolders();

} // namespace glint
