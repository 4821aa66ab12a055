/*
 * Shows seven check boxes beside a preview that is drawn again on each click. AskPrintOptions
 * loads the boxes, texts and thumbnail, then sets Showing and draws the first preview before it
 * runs the window. The preview renders from the boxes' present state, and the caller's options
 * change only on OK.
 */
#include "dialogs/printoptions_dialog.h"

#include "foundation/rectangles.h"
#include "graphics/resampling.h"
#include "platform/bitmap_qt.h"
#include "dialogs/dialogparts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace glint {

TPrintOptionsDialog::TPrintOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmImagePrintOptions"));
    setWindowTitle(QStringLiteral("Image Print Options"));
    NoHelpButton(this);
    cbGrid = NamedCheck(this, "cbGrid", QStringLiteral("Grid"));
    cbGridL = NamedCheck(this, "cbGridL", QStringLiteral("Large grid"));
    cbGridP = NamedCheck(this, "cbGridP", QStringLiteral("Perspective Grid"));
    cbFrame = NamedCheck(this, "cbFrame", QStringLiteral("Frame"));
    cbFileName = NamedCheck(this, "cbFileName", QStringLiteral("File name"));
    cbSize = NamedCheck(this, "cbSize", QStringLiteral("Image size"));
    cbBPP = NamedCheck(this, "cbBPP", QStringLiteral("Color resolution"));
    pnPreView = new QFrame(this);
    pnPreView->setObjectName(QStringLiteral("pnPreView"));
    pnPreView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnPreView->setFixedSize(200, 200);
    impreview = new QLabel(pnPreView);
    impreview->setObjectName(QStringLiteral("impreview"));
    impreview->setGeometry(2, 2, 196, 197);
    impreview->setAlignment(Qt::AlignCenter);
    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));
    auto* boxes = new QVBoxLayout;
    for (QCheckBox* b : {cbGrid, cbGridL, cbGridP, cbFrame, cbFileName, cbSize, cbBPP}) {
        boxes->addWidget(b);
        // clicked comes from the user, not from setChecked, so SetOptions can set seven boxes
        // without seven renderings.
        connect(b, &QCheckBox::clicked, this, [this] { cbGridClick(); });
    }
    boxes->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addLayout(boxes, 0, 0);
    grid->addWidget(pnPreView, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint());
}

TPrintOptionsDialog::~TPrintOptionsDialog() = default;

TPrintOptions TPrintOptionsDialog::Options() const
{
    // Filled by position: the perspective grid comes before the large grid, unlike the order of
    // the boxes on screen. A swap here would compile and exchange the two.
    return {cbGrid->isChecked(),     cbGridP->isChecked(), cbGridL->isChecked(), cbFrame->isChecked(),
            cbFileName->isChecked(), cbSize->isChecked(),  cbBPP->isChecked()};
}

void TPrintOptionsDialog::SetOptions(const TPrintOptions& o)
{
    cbGrid->setChecked(o.Grid);
    cbGridP->setChecked(o.GridP);
    cbGridL->setChecked(o.GridL);
    cbFrame->setChecked(o.Frame);
    cbFileName->setChecked(o.FileName);
    cbSize->setChecked(o.Size);
    cbBPP->setChecked(o.BPP);
}

void TPrintOptionsDialog::cbGridClick()
{
    // Outside AskPrintOptions the texts and thumbnail may be unset or belong to an earlier
    // picture, so nothing is drawn.
    if (!Showing)
        return;
    TBitmap page;
    RenderPrintImage(Options(), false, Texts, Thumbnail, page, 512, 4);
    const TRect r = FitAspectRect({0, 0, impreview->width(), impreview->height()}, page.Width(), page.Height());
    TBitmap shown;
    shown.SetPixelFormat(pf24bit);
    // A very narrow or flat page could round to a side of 0; at least one pixel keeps the bitmap
    // valid for the stretch.
    shown.SetSize(std::max(1, r.Right - r.Left), std::max(1, r.Bottom - r.Top));
    StretchBitmap24Filtered(page, shown, 5);
    impreview->setPixmap(QPixmap::fromImage(BitmapToQImage(shown)));
}

bool AskPrintOptions(std::unique_ptr<TPrintOptionsDialog>& window, TPrintOptions& options, const TBitmap& image,
                     const TPrintTexts& texts, bool gridAllowed, const TDialogRunner& runner)
{
    // Made without a parent, so the caller's pointer is the sole owner. The window outlives the
    // call and is used again next time.
    if (!window)
        window = std::make_unique<TPrintOptionsDialog>();
    TPrintOptionsDialog& form = *window;
    form.SetOptions(options);
    form.Texts = texts;
    // Made once per call, so each click renders from the small copy and not from the full image.
    MakePrintThumbnail(image, form.Thumbnail);
    form.cbGrid->setEnabled(gridAllowed);
    // Disabling alone would leave a tick from the options in place, and Options() would still
    // report the grid. It must follow SetOptions, which could set it again; on OK the caller gets
    // Grid as false.
    if (!gridAllowed)
        form.cbGrid->setChecked(false);
    form.Showing = true;
    // Setting the boxes emitted no click, so the first preview has to be asked for.
    form.cbGridClick();
    const bool ok = ExecDialog(form, runner) == QDialog::Accepted;
    if (ok)
        options = form.Options();
    form.Showing = false;
    return ok;
}

} // namespace glint
