/*
 * Shows which file types are bound to the program and changes the bindings on OK. FileAssociations
 * drives it all: an index into that table is also the index into BoxNames, through which Box finds
 * the control. ReadBoxes carries the system's state to the boxes, Apply carries the boxes back.
 */
#include "dialogs/fileassociations_dialog.h"

#include "appbase/appexception.h"
#include "appbase/model/desktopbinding.h"

#include "ui_fmFileAss.h"

#include <QApplication>

namespace glint {

namespace {

// The box of each table entry, by the table's extension.
const char* const BoxNames[] = {"cbICL", "cbICC", "cbCUR", "cbAni", "cbICO", "cbICPR", "cbicns", "cbrsrc"};
// Guards the count alone; the order of the names must be kept in step with the table by hand.
static_assert(std::size(BoxNames) == std::tuple_size_v<decltype(FileAssociations)>);

} // namespace

TFileAssociationsDialog::TFileAssociationsDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmFileAss>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btCheckAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < int(FileAssociations.size()); ++i)
            Box(i)->setChecked(true);
    });
    connect(ui->btRemoveAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < int(FileAssociations.size()); ++i)
            Box(i)->setChecked(false);
    });
    // If Apply throws, accept is not reached and the dialog stays open.
    connect(ui->btOk, &QPushButton::clicked, this, Guard([this] {
        Apply();
        accept();
    }));
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header just
// declares it.
TFileAssociationsDialog::~TFileAssociationsDialog() = default;

// Looks up by object name, so a control renamed in the form must be renamed in BoxNames too;
// otherwise the result is null.
QCheckBox* TFileAssociationsDialog::Box(int index) const { return findChild<QCheckBox*>(QLatin1String(BoxNames[index])); }

void TFileAssociationsDialog::ReadBoxes()
{
    for (int i = 0; i < int(FileAssociations.size()); ++i)
        Box(i)->setChecked(IsFileAssociated(QLatin1String(FileAssociations[size_t(i)].Ext), QLatin1String(GlintDesktopId)));
}

void TFileAssociationsDialog::Apply()
{
    // Unticked entries are passed as well, since the false flag is what unbinds them.
    for (int i = 0; i < int(FileAssociations.size()); ++i) {
        const TFileAssociation& a = FileAssociations[size_t(i)];
        SetFileAssociation(Box(i)->isChecked(), true, true, QLatin1String(a.Ext), QLatin1String(GlintDesktopId),
                           QLatin1String(a.Mime), QLatin1String(a.Description), -1);
    }
}

bool TFileAssociationsDialog::event(QEvent* event)
{
    // Another program may have changed the bindings while we were in the background.
    if (event->type() == QEvent::WindowActivate)
        ReadBoxes();
    return QDialog::event(event);
}

bool ShowFileAssociations(const TDialogRunner& runner)
{
    TFileAssociationsDialog form(QApplication::activeWindow());
    form.ReadBoxes();
    return ExecDialog(form, runner) == QDialog::Accepted;
}

} // namespace glint
