/*
 * Turns a picture's size into a proposed item size and lets the user correct it in a window.
 * ExecuteImportImageList puts the size and format on the form before running it, because showEvent
 * reads them to fill the boxes. After that a change in either box or in the Square check recounts
 * the items through UpdateAmount. On OK, done keeps the box values in ItemWidth and ItemHeight,
 * from which the caller's variables are set.
 */
#include "dialogs/importimagelist_dialog.h"

#include "graphics/bitmapops.h"
#include "dialogs/dialogparts.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace glint {

namespace {

// The largest divisor of n between 4 and n - 1, else 4.
int LargestDivisor(int n)
{
    // n itself is left out, so 100 gives 50. The 4 below also answers for a prime such as 37 and
    // for n up to 4, so the result need not divide n.
    for (int d = n - 1; d >= 4; --d)
        if (n % d == 0)
            return d;
    return 4;
}

} // namespace

void ProposeImageListItemSize(int w, int h, int& itemWidth, int& itemHeight)
{
    int side = 0;
    // A long strip takes its height as the item size. This must come before the divisor search,
    // which would cut a 320 x 32 strip into 16 x 16 items.
    if (h == 32 && w > 64)
        side = 32;
    else if (h == 24 && w > 48)
        side = 24;
    else if (h == 48 && w > 96)
        side = 48;
    else
        for (const int s : {16, 24, 32, 48})
            if (w % s == 0 && h % s == 0) {
                // Sizes are tried in rising order and the first that divides both sides wins: 96 x
                // 96 gives 16, 72 x 72 gives 24.
                side = s;
                break;
            }
    if (side) {
        itemWidth = itemHeight = side;
        return;
    }
    // Each side is split on its own, so the item may not be square: 100 x 50 gives 50 x 25.
    itemWidth = LargestDivisor(w);
    itemHeight = LargestDivisor(h);
}

TImportImageListDialog::TImportImageListDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmImportIl"));
    setWindowTitle(QStringLiteral("Import Image List"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lbSourceImageSize = new QLabel(QStringLiteral("Source image format:"), this);
    lbSourceImageSize->setObjectName(QStringLiteral("lbSourceImageSize"));
    lbSS = new QLabel(this);
    lbSS->setObjectName(QStringLiteral("lbSS"));
    lbItemAmount = new QLabel(QStringLiteral("Item amount:"), this);
    lbItemAmount->setObjectName(QStringLiteral("lbItemAmount"));
    lbAmount = new QLabel(this);
    lbAmount->setObjectName(QStringLiteral("lbAmount"));
    auto* gbSize = new QGroupBox(QStringLiteral("Item size"), this);
    gbSize->setObjectName(QStringLiteral("gbSize"));
    cbSquare = NamedCheck(gbSize, "cbSquare", QStringLiteral("&Square"));
    cbSquare->setChecked(true);
    edWidth = NamedNumberBox(gbSize, "edWidth", 4, 2048);
    edHeight = NamedNumberBox(gbSize, "edHeight", 4, 2048);
    auto* lbWidth = new QLabel(QStringLiteral("&Width"), gbSize);
    lbWidth->setBuddy(edWidth);
    auto* lbHeight = new QLabel(QStringLiteral("&Height"), gbSize);
    lbHeight->setBuddy(edHeight);
    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));

    auto* size = new QGridLayout(gbSize);
    size->addWidget(cbSquare, 0, 0, 1, 2);
    size->addWidget(lbWidth, 1, 0);
    size->addWidget(edWidth, 1, 1);
    size->addWidget(lbHeight, 2, 0);
    size->addWidget(edHeight, 2, 1);
    auto* grid = new QGridLayout(this);
    auto* source = new QHBoxLayout;
    source->setSpacing(7);
    source->addWidget(lbSourceImageSize);
    source->addWidget(lbSS);
    source->addStretch();
    grid->addLayout(source, 0, 0, 1, 2);
    grid->addWidget(lbItemAmount, 1, 0);
    grid->addWidget(lbAmount, 1, 1);
    grid->addWidget(gbSize, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    WatchEnterAndEsc(this, {edWidth, edHeight});
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // While Square is on, the box that changed is the source of the copy. The copy can fire the
    // other box's handler in turn; both pass the same copying_ flag.
    connect(edWidth, &QSpinBox::valueChanged, this, [this] {
        if (cbSquare->isChecked())
            CopySquare(edWidth, edHeight, copying_);
        UpdateAmount();
    });
    connect(edHeight, &QSpinBox::valueChanged, this, [this] {
        if (cbSquare->isChecked())
            CopySquare(edHeight, edWidth, copying_);
        UpdateAmount();
    });
    // Turning Square on makes the width win, and the height box is disabled because it then
    // follows.
    connect(cbSquare, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CopySquare(edWidth, edHeight, copying_);
        edHeight->setEnabled(!on);
        UpdateAmount();
    });
    ApplyLanguageToForm(this);
}

TImportImageListDialog::~TImportImageListDialog() = default;

void TImportImageListDialog::UpdateAmount()
{
    const int w = edWidth->value(), h = edHeight->value();
    // Both divisions drop the remainder, so just whole items count: 100 x 32 with 32 x 32 items
    // gives 1 * 3 = 3. The product is taken in 64 bits.
    lbAmount->setText(w > 0 && h > 0 ? QString::number(qint64(H / h) * (W / w)) : QStringLiteral("?"));
}

void TImportImageListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    lbSS->setText(QStringLiteral("%1x%2x%3").arg(W).arg(H).arg(PixelFormatShortName(Format)));
    int w = 4, h = 4;
    if (W > 0 && H > 0)
        ProposeImageListItemSize(W, H, w, h);
    copying_ = true;
    cbSquare->setChecked(w == h);
    edWidth->setValue(w);
    edHeight->setValue(h);
    copying_ = false;
    // Set here as well, because toggled fires on a change alone: the check starts on, so a square
    // proposal at the first showing emits nothing.
    edHeight->setEnabled(!cbSquare->isChecked());
    UpdateAmount();
    btOk->setFocus();
}

void TImportImageListDialog::done(int result)
{
    // accept and reject both end here, so the values are taken for OK alone, before the base class
    // closes the window.
    if (result == QDialog::Accepted) {
        ItemWidth = edWidth->value();
        ItemHeight = edHeight->value();
    }
    QDialog::done(result);
}

bool ExecuteImportImageList(const QString& caption, int width, int height, TPixelFormat format, int& itemWidth,
                            int& itemHeight, const TDialogRunner& runner)
{
    if (width == 0 || height == 0)
        return false;
    TImportImageListDialog form(QApplication::activeWindow());
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    form.W = width;
    form.H = height;
    form.Format = format;
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // Reached on OK alone; after Cancel the caller's sizes are as they were.
    itemWidth = form.ItemWidth;
    itemHeight = form.ItemHeight;
    return true;
}

} // namespace glint
