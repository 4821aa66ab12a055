/*
 * Shows an animated cursor's title and artist for editing, next to facts about its frames that are
 * only displayed. The constructor fills the widgets from the cursor, and the cursor itself is
 * written only after the dialog has been accepted.
 */
#include "editors/animationproperties_dialog.h"

#include "editors/model/iconeditor_preview.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/iconimage.h"
#include "appbase/texts_ui.h"

#include "ui_fmPropsAni.h"

#include <QApplication>

#include <vector>

namespace glint {

// Keeps a reference to the cursor, not a copy, so the cursor must outlive the dialog.
TAnimationPropertiesDialog::TAnimationPropertiesDialog(TAnimatedCursor& cursor, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmPropsAni>()), cursor_(cursor)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
    ShowProperties();
}

// Defined here because unique_ptr needs the complete Ui::fmPropsAni to delete it, and the header
// only forward-declares that type.
TAnimationPropertiesDialog::~TAnimationPropertiesDialog() = default;

void TAnimationPropertiesDialog::ShowProperties()
{
    ui->edTitle->setText(cursor_.Title);
    ui->edArtist->setText(cursor_.Artist);
    const TIconImage* first = cursor_.GetFrameImage(0);
    // Without a first frame image the format label is left empty.
    ui->lbFormat->setText(first ? first->GetDescription() : QString());
    ui->lbSteps->setText(QString::number(int(cursor_.Header.nSteps)));
    ui->lbImages->setText(QString::number(cursor_.GetFrameCount()));
    // A cursor with no stored rates passes an empty list on.
    std::vector<int> rates;
    for (int i = 0; i < cursor_.Rates.Count(); ++i)
        rates.push_back(cursor_.Rates.GetItem(i));
    ui->lbTime->setText(TotalTimeText(rates));
}

void TAnimationPropertiesDialog::StoreProperties()
{
    cursor_.Title = ui->edTitle->text();
    cursor_.Artist = ui->edArtist->text();
}

bool EditAniProperties(TAnimatedCursor& cursor, const TDialogRunner& runner)
{
    TAnimationPropertiesDialog form(cursor, QApplication::activeWindow());
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    form.StoreProperties();
    return true;
}

} // namespace glint
