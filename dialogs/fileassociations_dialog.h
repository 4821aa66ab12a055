#pragma once
// "Set file associations (shell integration)": one box per file type, ticked while the type is
// bound to the program; OK binds and unbinds as ticked.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

class QCheckBox;

namespace Ui {
class fmFileAss;
}

namespace glint {

class TFileAssociationsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFileAssociationsDialog(QWidget* parent = nullptr);
    ~TFileAssociationsDialog() override;
    std::unique_ptr<Ui::fmFileAss> ui;

    // The box of the association table's entry.
    QCheckBox* Box(int index) const;
    // Every box from the bound test.
    void ReadBoxes();
    // The boxes applied in the table's order.
    void Apply();

protected:
    bool event(QEvent* event) override;
};

// True on OK; the associations are applied before it returns.
bool ShowFileAssociations(const TDialogRunner& runner = {});

} // namespace glint
