#pragma once
// The small editor of a list of file masks ("*.ico;*.cur"), such as the file types searched for
// icons.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmEditFileTypes;
}

namespace glint {

class TFileTypesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFileTypesDialog(QWidget* parent = nullptr);
    ~TFileTypesDialog() override;
    std::unique_ptr<Ui::fmEditFileTypes> ui;
    QChar Separator = u';';
    QString DefaultList;

    // The list from the text in lower case, empty fields skipped, the first item selected.
    void Fill(const QString& text);
    // The edit's mask: an existing one (any case) is selected, a new one goes on top.
    void AddMask();
    void DeleteMask();
    // The items trimmed, empty ones skipped, joined with the separator.
    QString ListText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSelected();
};

// True on OK, with the list text edited; ';' is the callers' separator.
bool EditFileMasks(QString& text, QChar separator, const QString& defaultText, const TDialogRunner& runner = {});

} // namespace glint
