#pragma once
// The modal "Errors" window listing the messages a batch operation collected.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class fmErrList;
}

namespace glint {

class TErrorListDialog : public QDialog {
    Q_OBJECT
public:
    explicit TErrorListDialog(QWidget* parent = nullptr);
    ~TErrorListDialog() override;

    void SetLines(const QStringList& lines);
    QStringList Lines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::fmErrList> ui;
};

// Shows the lines in a TErrorListDialog over the active window; the runner (tests) replaces exec().
void ShowErrorList(const QStringList& lines, const TDialogRunner& runner = {});

} // namespace glint
