/*
 * Edits the layout of an image list: item size, colour depth, arrangement and palette file. Info
 * is the record and the controls are its view: RecordToControls fills them from it,
 * ControlsToRecord reads them back, and done() does the latter only on OK. The constructor first
 * loads the stored defaults, so fields that Info leaves at zero keep those. The palette path lives
 * apart in palFile_, which showEvent sets from Info or the image settings, so Info has to be
 * filled before the window is shown. EditImageListProperties runs the whole sequence for an
 * existing list.
 */
#include "dialogs/imagelist_dialog.h"

#include "iconformats/palettesources.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/dialogparts.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>

namespace glint {

namespace {

const QString kNewIL = QStringLiteral("NewIL");
// The position in each table is the item index of its radio group, so items and entries must stay
// in the same order: Sides[2] is 24, the third size item. Item 5 of the size group, Custom, has no
// entry here and takes its size from the boxes.
const int Sides[] = {16, 20, 24, 32, 48};
const int Depths[] = {1, 4, 8, 24, 32};
const char Arrangements[] = {'H', 'V', 'R'};

} // namespace

TImageListDialog::TImageListDialog(QWidget* parent, const TImageSettings& images, const TCanvasParts* canvas)
    : QDialog(parent), images_(images), canvas_(canvas)
{
    setObjectName(QStringLiteral("fmNewIL"));
    setWindowTitle(QStringLiteral("New Image List"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    rgSize = NamedGroup(this, "rgSize", QStringLiteral("Item size"),
                        {"&16 x 16", "&20 x 20", "&24 x 24", "&32 x 32", "&48 x 48", "&Custom"});
    edWidth = NamedNumberBox(this, "edWidth", 1, 3000);
    edHeight = NamedNumberBox(this, "edHeight", 1, 3000);
    cbSquare = NamedCheck(this, "cbSquare", QStringLiteral("&Square"));
    rgColors = NamedGroup(this, "rgColors", QStringLiteral("Colors"),
                          {"&Monochrome (1 bit)", "16 c&olors (4 bits)", "2&56 colors (8 bits)", "&True Color (24 bits)",
                           "True Color + &Alpha (32 bits)"});
    btPal = NamedButton(this, "btPal", QStringLiteral("..."));
    btPal->setToolTip(QStringLiteral("Open a palette (Default)"));
    btPal->setMaximumWidth(28);
    rgArrange = NamedGroup(this, "rgArrange", QStringLiteral("Item arrangement"),
                           {"Horizontal line", "Vertical line", "Rectangle"});
    btSetDef = NamedButton(this, "btSetDef", QStringLiteral("Set as default"));
    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(rgSize, 0, 0, 1, 2);
    auto* w = new QLabel(QStringLiteral("&Width"), this);
    w->setBuddy(edWidth);
    auto* h = new QLabel(QStringLiteral("&Height"), this);
    h->setBuddy(edHeight);
    grid->addWidget(w, 1, 0);
    grid->addWidget(edWidth, 1, 1);
    grid->addWidget(h, 2, 0);
    grid->addWidget(edHeight, 2, 1);
    grid->addWidget(cbSquare, 3, 0, 1, 2);
    auto* colors = new QHBoxLayout;
    colors->addWidget(rgColors);
    colors->addWidget(btPal, 0, Qt::AlignBottom);
    grid->addLayout(colors, 0, 2, 2, 1);
    grid->addWidget(rgArrange, 2, 2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btSetDef);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);

    WatchEnterAndEsc(this, {edWidth, edHeight});
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSetDef, &QPushButton::clicked, this, Guard([this] { btSetDefClick(); }));
    connect(btPal, &QPushButton::clicked, this, Guard([this] { btPalClick(); }));
    // Each button of the group reports its toggling, so one change of choice runs the rule twice,
    // for the button going off and the one going on. The rules only set states from the current
    // index, so repeating them does no harm.
    for (QRadioButton* b : rgSize->Buttons())
        connect(b, &QRadioButton::toggled, this, [this] { SizeRule(); });
    for (QRadioButton* b : rgColors->Buttons())
        connect(b, &QRadioButton::toggled, this, [this] { ColorRule(); });
    // While Square is checked, either box carries its value to the other. Both handlers hand over
    // the same copying_ flag, because setting the second box fires its own valueChanged, which
    // would otherwise start a copy back.
    connect(edWidth, &QSpinBox::valueChanged, this, [this] {
        if (cbSquare->isChecked())
            CopySquare(edWidth, edHeight, copying_);
    });
    connect(edHeight, &QSpinBox::valueChanged, this, [this] {
        if (cbSquare->isChecked())
            CopySquare(edHeight, edWidth, copying_);
    });
    connect(cbSquare, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CopySquare(edWidth, edHeight, copying_);
    });

    // The palette hint is read after this call, so that ColorRule builds its tips on the text as
    // the call leaves it.
    ApplyLanguageToForm(this);
    designHint_ = btPal->toolTip(); // before the stored defaults run the colour rule
    const TIniFile ini(GetConfigFileName());
    // The handlers are already connected, so these values run the size and colour rules as they
    // arrive. Size, BPP and Arrange hold item indexes, not sizes or bits: the default 3 for BPP
    // selects 24 bits.
    rgSize->SetItemIndex(ini.ReadInteger(kNewIL, QStringLiteral("Size"), 0));
    cbSquare->setChecked(ini.ReadBool(kNewIL, QStringLiteral("Square"), true));
    edWidth->setValue(ini.ReadInteger(kNewIL, QStringLiteral("Width"), 16));
    edHeight->setValue(ini.ReadInteger(kNewIL, QStringLiteral("Height"), 16));
    rgColors->SetItemIndex(ini.ReadInteger(kNewIL, QStringLiteral("BPP"), 3));
    rgArrange->SetItemIndex(ini.ReadInteger(kNewIL, QStringLiteral("Arrange"), 0));
}

TImageListDialog::~TImageListDialog() = default;

// Fields at zero are skipped and their controls keep what they had. A side that matches no preset
// selects Custom: 24 x 24 gives item 2, 40 x 40 gives Custom with Square checked, and 32 x 16
// gives Custom with Square off.
void TImageListDialog::RecordToControls()
{
    if (Info.Width > 0 && Info.Height > 0) {
        // Set while both boxes are filled from the record, since each setValue runs a handler that
        // may copy one side to the other.
        copying_ = true;
        if (Info.Width == Info.Height) {
            int index = 5;
            for (int i = 0; i < 5; ++i)
                if (Sides[i] == Info.Width)
                    index = i;
            rgSize->SetItemIndex(index);
            cbSquare->setChecked(true);
        } else {
            rgSize->SetItemIndex(5);
            cbSquare->setChecked(false);
        }
        edWidth->setValue(Info.Width);
        edHeight->setValue(Info.Height);
        copying_ = false;
    }
    if (Info.BPP > 0) {
        // A depth that is not in the table falls back to item 3, 24 bits.
        int index = 3;
        for (int i = 0; i < 5; ++i)
            if (Depths[i] == Info.BPP)
                index = i;
        rgColors->SetItemIndex(index);
    }
    for (int i = 0; i < 3; ++i)
        if (Info.Arrange == QLatin1Char(Arrangements[i]))
            rgArrange->SetItemIndex(i);
}

// A preset size wins over the boxes, whatever they show: item 3 gives 32 x 32. Without a usable
// index the depth becomes 24 and the arrangement 'H'. palFile_ has its value only once the window
// has been shown, so a call before that stores an empty path.
void TImageListDialog::ControlsToRecord()
{
    const int size = rgSize->ItemIndex();
    if (size >= 0 && size < 5) {
        Info.Width = Info.Height = Sides[size];
    } else {
        Info.Width = edWidth->value();
        Info.Height = edHeight->value();
    }
    const int depth = rgColors->ItemIndex();
    Info.BPP = uint8_t(depth >= 0 && depth < 5 ? Depths[depth] : 24);
    const int arrange = rgArrange->ItemIndex();
    Info.Arrange = QLatin1Char(arrange >= 0 && arrange < 3 ? Arrangements[arrange] : 'H');
    Info.PalFile = palFile_;
    NormalizeImageListInfo(Info);
}

void TImageListDialog::SizeRule()
{
    const bool custom = rgSize->ItemIndex() == 5;
    edWidth->setEnabled(custom);
    edHeight->setEnabled(custom);
    cbSquare->setEnabled(custom);
}

void TImageListDialog::ColorRule()
{
    // Item 2 is 8 bits, the one depth that offers the palette button. The tip is rebuilt here too,
    // which is why btPalClick calls this rule after a new choice.
    const bool pal = rgColors->ItemIndex() == 2;
    btPal->setVisible(pal);
    btPal->setEnabled(pal);
    btPal->setToolTip(PaletteHint(designHint_, palFile_));
}

void TImageListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A list of its own palette keeps it; only a new list starts from the program's palette.
    palFile_ = Info.PalFile.isEmpty() ? images_.NewIconPal : Info.PalFile;
    // The boxes start at 1, so a stored zero arrives as 1; such a side is shown as 16 instead.
    for (QSpinBox* box : {edWidth, edHeight})
        if (box->value() <= 1)
            box->setValue(16);
    SizeRule();
    ColorRule();
    btOk->setFocus();
}

// Leaves palFile_ alone on Cancel, when there is no dialog to open, and when the file is refused.
void TImageListDialog::btPalClick()
{
    QString path;
    if (PaletteChooser) {
        if (!PaletteChooser(path))
            return;
    } else {
        if (!canvas_ || !canvas_->OpenPaletteDialog)
            return;
        // The dialog has this window as its parent but is owned here, so it is deleted at the end
        // of the click rather than kept until the window goes.
        std::unique_ptr<QFileDialog> dialog(canvas_->OpenPaletteDialog(this));
        if (QFileInfo(palFile_).isFile())
            dialog->selectFile(palFile_);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        path = dialog->selectedFiles().first();
    }
    // Checked before palFile_ is assigned, so a file with fewer than two colours leaves the
    // previous palette in force.
    if (GetPaletteFileColorCount(path) < 2)
        throw Exception(QStringLiteral("Unknown file format"));
    palFile_ = path;
    ColorRule();
}

void TImageListDialog::btSetDefClick()
{
    ControlsToRecord();
    TIniFile ini(GetConfigFileName());
    // Writes the item indexes and box values under the keys the constructor reads, so the next
    // window opens with the same choices.
    ini.WriteInteger(kNewIL, QStringLiteral("Size"), rgSize->ItemIndex());
    ini.WriteBool(kNewIL, QStringLiteral("Square"), cbSquare->isChecked());
    ini.WriteInteger(kNewIL, QStringLiteral("Width"), edWidth->value());
    ini.WriteInteger(kNewIL, QStringLiteral("Height"), edHeight->value());
    ini.WriteInteger(kNewIL, QStringLiteral("BPP"), rgColors->ItemIndex());
    ini.WriteInteger(kNewIL, QStringLiteral("Arrange"), rgArrange->ItemIndex());
    ini.WriteString(kNewIL, QStringLiteral("PalFile"), palFile_);
}

// Both accept() and reject() end here, so closing with Cancel does not copy the controls to Info.
void TImageListDialog::done(int result)
{
    if (result == QDialog::Accepted)
        ControlsToRecord();
    QDialog::done(result);
}

bool EditImageListProperties(TImageListInfo& info, const TImageSettings& images, const TDialogRunner& runner,
                             const TCommonDialogs* module)
{
    TImageListDialog form(QApplication::activeWindow(), images, module ? &module->Canvas() : nullptr);
    form.setWindowTitle(QStringLiteral("Image List Properties"));
    // The order matters: RecordToControls reads Info, and showEvent, which runs inside ExecDialog,
    // takes the palette from it.
    form.Info = info;
    form.RecordToControls();
    form.btSetDef->setEnabled(false);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // The caller's record is written only here, after OK; until then the window works on its own
    // copy.
    info = form.Info;
    return true;
}

} // namespace glint
