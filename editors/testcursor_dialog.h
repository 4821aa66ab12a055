#pragma once
// "Test Cursor": the cursor being edited shown over a panel of ordinary controls and a picture
// the user can draw on.
#include "editors/model/testcursor_dialog_model.h"
#include "widgets/windowutils.h"

#include <QCursor>
#include <QDialog>

#include <memory>

class QTimer;

namespace Ui {
class fmTestCursor;
}

namespace glint {

class TTestCursorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTestCursorDialog(QWidget* parent = nullptr);
    ~TTestCursorDialog() override;
    std::unique_ptr<Ui::fmTestCursor> ui;

    void FormCreate();
    void DrawTestPicture();
    // The frames play on pnTest and the controls on it; none: the ordinary cursor.
    void SetFrames(std::vector<TTestCursorFrame> frames);
    const std::vector<TTestCursorFrame>& Frames() const { return frames_; }
    int CurrentFrame() const { return current_; }
    QImage Picture;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFrame(int index);
    std::vector<TTestCursorFrame> frames_;
    int current_ = 0;
    QTimer* timer_ = nullptr;
    QPoint pen_;
};

// Gives pnTest and every control placed on it, with all its parts, the cursor.
void SetTestPanelCursor(TTestCursorDialog& form, const QCursor& cursor);

// The cursor's side on this platform.
inline constexpr int TestCursorSide = 32;
// Writes the document into memory, reads it back as a cursor and shows the window modally. A
// writer error passes on before any window opens.
void TestCursor(const TIcon& icon, const TDialogRunner& runner = {});
void TestCursor(const TAniProject& project, const TDialogRunner& runner = {});

} // namespace glint
