/*
 * Runs two dialogs that settle the format of an icon image: one for an image made new or converted
 * from another, one for the size of a picture being added. The caller sets the source and mode
 * before showing a dialog, because the show event reloads the controls from the settings file and
 * then fits them to that source. Rule methods enable and disable controls as choices change, and
 * done() turns the controls into the Chosen fields that callers read afterwards. The first dialog
 * is kept and reused, and stores its choices only through SetDefault. The second is built for each
 * question, stores its choices on every accept, and can leave an answer that later calls reuse
 * without a window.
 */
#include "dialogs/newimage_dialogs.h"
#include "appbase/appwindows.h"

#include "foundation/strings.h"
#include "widgets/windowutils.h"
#include "iconformats/icon.h"
#include "iconformats/palettesources.h"
#include "iconformats/iconimage.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/dialogparts.h"
#include "appbase/texts_ui.h"
#include "dialogs/palette_dialog.h"
#include "dialogs/value_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace glint {

// Set from the packed box by SetDefault, next to the defaults that go into settings_. It starts
// false in each run; the box itself is restored from the "Pack" entry instead.
bool NewIconPacked = false;

namespace {

// Sections of the settings file. The first two hold raw control positions, one section per dialog,
// so the dialogs do not disturb each other's choices; "Cfg" takes the resolved defaults for new
// icons.
const QString kNewImage = QStringLiteral("NewImage");
const QString kNewImageResize = QStringLiteral("NewImageResize");
const QString kCfg = QStringLiteral("Cfg");

// The order matters: the list position is passed on as the filter number and is also what the
// settings file stores. "Auto" must stay last, since ResampleFilterFor and SetFilterIndex find it
// by position, not by name.
const QStringList FilterNames{"None", "Triangle", "Hermite", "Bell", "BSpline",
                              "Lanczos3", "Mitchell", "Nearest", "Linear", "Auto"};

QComboBox* FilterBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbResample"));
    box->addItems(FilterNames);
    return box;
}

// Selects a stored filter. An index outside the list, such as -1 or 10 with the ten names above,
// falls back to the last entry, "Auto".
void SetFilterIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : box->count() - 1);
}

// Sides of the preset radio buttons. New Image uses its item index directly, so item 3 is 48; Add
// Image has "As source" in front and subtracts one, so its item 3 is 32.
const int PresetSides[] = {16, 24, 32, 48, 64, 128, 256};

} // namespace

// Turns a list position into a filter. Anything but the last position is returned unchanged, even
// -1 for no selection.
int ResampleFilterFor(int index, int count, int curWidth, int curHeight, int newWidth, int newHeight)
{
    if (index != count - 1)
        return index;
    // "Auto" goes by the direction of the change: 48x48 to 32x32 gives Lanczos3, 32x32 to 48x48
    // gives Mitchell. The height test includes equality, so an unchanged height gives Lanczos3
    // even when the width grows.
    return curWidth > newWidth || curHeight >= newHeight ? rfLanczos3 : rfMitchell;
}

// ---------------------------------------------------------------------------------------------
// New Image

TNewImageDialog::TNewImageDialog(TGeneralSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("fmNewImage"));
    setWindowTitle(QStringLiteral("New Image"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    tsWin = new QWidget;
    tsWin->setObjectName(QStringLiteral("tsWin"));
    tsiOS = new QWidget;
    tsiOS->setObjectName(QStringLiteral("tsiOS"));
    pc->addTab(tsWin, QStringLiteral("Windows and Web"));
    pc->addTab(tsiOS, QStringLiteral("iOS: iPhone, iPad, iPod"));

    rgSize = NamedGroup(tsWin, "rgSize", QStringLiteral("Size"),
                   {"&16 x 16", "&24 x 24", "&32 x 32", "&48 x 48", "&64 x 64", "12&8 x 128", "2&56 x 256", "&Custom"});
    cbSquare = NamedCheck(tsWin, "cbSquare", QStringLiteral("&Square"));
    cbSquare->setChecked(true);
    edWidth = NamedNumberBox(tsWin, "edWidth", 1, 3000);
    edHeight = NamedNumberBox(tsWin, "edHeight", 1, 3000);
    rgColors = NamedGroup(tsWin, "rgColors", QStringLiteral("Colors"),
                     {"Monochrome (1 bit)", "16 colors (4 bits)", "256 colors (8 bits)", "True Color (24 bits)",
                      "True Color + Alpha (32 bits)"});
    btPal = NamedButton(tsWin, "btPal", QStringLiteral("..."));
    btPal->setToolTip(QStringLiteral("Open a palette (Default)"));
    btPal->setMaximumWidth(28);
    cbPack = NamedCheck(tsWin, "cbPack", QStringLiteral("Packed (for Windows Vista)"));
    cbFuture = NamedCheck(tsWin, "cbFuture", QStringLiteral("&Do not prompt in the future"));
    cbFuture->setVisible(false);
    lbResample = new QLabel(QStringLiteral("&Resample filter"), tsWin);
    lbResample->setObjectName(QStringLiteral("lbResample"));
    cbResample = FilterBox(tsWin);
    lbResample->setBuddy(cbResample);
    cbUseCurrent = NamedCheck(tsWin, "cbUseCurrent", QStringLiteral("&Use current image"));
    cbUseCurrent->setChecked(true);
    rgConvMode = NamedGroup(tsWin, "rgConvMode", QStringLiteral("Conversion mode"), {"Cut", "Dither"});
    rgConvMode->setToolTip(QStringLiteral("Mode of converting True color image to 256-indexed"));
    cbStoreBest = NamedCheck(tsWin, "cbStoreBest", QStringLiteral("Store the most suitable format"));
    // Disabled as well as hidden, because ColorRule reads the enabled state of this box to decide
    // whether the conversion mode and filter are available without a source image.
    cbStoreBest->setEnabled(false);
    cbStoreBest->setVisible(false);
    cbGrayScale = NamedCheck(tsWin, "cbGrayScale", QStringLiteral("Gray Scale"));

    auto* sizeBox = new QGridLayout;
    sizeBox->addWidget(rgSize, 0, 0, 1, 2);
    sizeBox->addWidget(cbSquare, 1, 0, 1, 2);
    sizeBox->addWidget(edWidth, 2, 0);
    sizeBox->addWidget(edHeight, 2, 1);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(rgColors);
    colorRow->addWidget(btPal, 0, Qt::AlignBottom);
    auto* right = new QVBoxLayout;
    right->addLayout(colorRow);
    right->addWidget(rgConvMode);
    right->addWidget(cbGrayScale);
    right->addWidget(cbPack);
    right->addWidget(cbFuture);
    right->addWidget(cbStoreBest);
    right->addWidget(cbUseCurrent);
    right->addWidget(lbResample);
    right->addWidget(cbResample);
    right->addStretch();
    auto* win = new QHBoxLayout(tsWin);
    win->addLayout(sizeBox);
    win->addLayout(right);

    auto* ios = new QGridLayout(tsiOS);
    auto* heading = new QLabel(QStringLiteral("Icon sizes"), tsiOS);
    ios->addWidget(heading, 0, 0, 1, 2);
    // Each row holds the address of a member pointer, so the loop below can both create the button
    // and store it in its field.
    const struct {
        QRadioButton** button;
        const char* name;
        const char* text;
        const char* label;
    } iosRows[] = {
        {&rg20ios, "rg20ios", "20x20 ", "Toolbar and navigation bar icons for iPhone, iPad and iPod touch"},
        {&rg30ios, "rg30ios", "30x30 ", "Tab bar icons for iPhone, iPad and iPod touch"},
        {&rg40ios, "rg40ios", "40x40 ", "Toolbar and navigation bar icons for iPhone and iPod touch  (high resolution) "},
        {&rg60ios, "rg60ios", "60x60", "Tab bar icons for iPhone and iPod touch (high resolution) "},
        {&rg57ios, "rg57ios", "57x57", "iPhone application icons"},
    };
    int row = 1;
    for (const auto& r : iosRows) {
        *r.button = new QRadioButton(QString::fromLatin1(r.text), tsiOS);
        (*r.button)->setObjectName(QString::fromLatin1(r.name));
        ios->addWidget(*r.button, row, 0);
        ios->addWidget(new QLabel(QString::fromLatin1(r.label), tsiOS), row, 1);
        ++row;
    }
    // Matches the side of 30 that ChosenSize falls back to when no button on this page is checked.
    rg30ios->setChecked(true);
    ios->setRowStretch(row, 1);

    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));
    btSetDef = NamedButton(this, "btSetDef", QStringLiteral("Set as default"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btSetDef);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pc);
    main->addLayout(buttons);

    WatchEnterAndEsc(this, {edWidth, edHeight});

    // The signals are connected after the initial setChecked calls above, so building the window
    // does not run the rules on half-made controls.
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSetDef, &QPushButton::clicked, this, Guard([this] { SetDefault(); }));
    connect(btPal, &QPushButton::clicked, this, Guard([this] { ChoosePalette(); }));
    for (QRadioButton* b : rgSize->Buttons())
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Changing the selection toggles two buttons, the old one off and the new one on.
            // Reacting to "on" alone runs the rule once per change.
            if (on)
                SizeRule();
        });
    for (QRadioButton* b : rgColors->Buttons())
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) {
                // ColorRule must come first. Both rules set the enabled state of the filter list,
                // and SizeRule has the finer test that turns it off when the size stays the same.
                ColorRule();
                SizeRule();
            }
        });
    for (QCheckBox* b : {cbUseCurrent, cbFuture, cbStoreBest})
        connect(b, &QCheckBox::toggled, this, [this] {
            ColorRule();
            SizeRule();
        });
    // With the square box ticked, an edit on one side is copied to the other. Both handlers share
    // copying_, so that the copy does not set off a copy back.
    connect(edWidth, &QSpinBox::valueChanged, this, [this] {
        if (cbSquare->isChecked())
            CopySquare(edWidth, edHeight, copying_);
        SizeRule();
    });
    connect(edHeight, &QSpinBox::valueChanged, this, [this] {
        if (cbSquare->isChecked())
            CopySquare(edHeight, edWidth, copying_);
        SizeRule();
    });
    connect(cbSquare, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CopySquare(edWidth, edHeight, copying_);
        SizeRule();
    });

    ApplyLanguageToForm(this);
    // Taken after the language pass, so it holds the tool tip as that pass leaves it.
    // UpdatePaletteHint builds on this text each time instead of on the last hint, which would
    // make the hint grow.
    designHint_ = btPal->toolTip();
}

TNewImageDialog::~TNewImageDialog() = default;

// Centres on the first other top-level window that is a QMainWindow or derives from it. With none
// found, the position and centred_ stay as they are.
void TNewImageDialog::CenterOnMainForm()
{
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->inherits("QMainWindow")) {
            main = w;
            break;
        }
    if (!main)
        return;
    // Remembered so that showEvent can centre again once Activate has changed which controls are
    // visible.
    centred_ = true;
    CentreWindowOn(this, main);
}

// The sizes come from the caller, not from the controls, so "Auto" is decided for the image really
// being resized.
int TNewImageDialog::GetResampleFilter(int curWidth, int curHeight, int newWidth, int newHeight) const
{
    return ResampleFilterFor(cbResample->currentIndex(), cbResample->count(), curWidth, curHeight, newWidth,
                             newHeight);
}

// New images and conversions keep separate palette choices; IsNewImage decides which one is in
// force.
QString TNewImageDialog::GetPaletteName() const
{
    return IsNewImage() ? NewImagePalette : ConvertPalette;
}

// Gives the palette for an 8-bit result, or null where no fixed palette applies: another depth, or
// a conversion whose palette name is empty or "Adaptive" in any letter case. The pointer refers to
// colors_, so the next call that loads a palette overwrites what an earlier caller still holds.
const TListLongint* TNewImageDialog::GetPaletteColors()
{
    if (ChosenBpp() != 8)
        return nullptr;
    const QString name = GetPaletteName();
    if (!IsNewImage() && (name.isEmpty() || name.compare(QStringLiteral("Adaptive"), Qt::CaseInsensitive) == 0))
        return nullptr;
    colors_.Clear();
    LoadPalette(name, colors_);
    return &colors_;
}

// Without a source the image is new. With one, converting never counts as new, and otherwise an
// unticked "Use current image" makes it new.
bool TNewImageDialog::IsNewImage() const { return !SourceImage || (!ConvertMode && !cbUseCurrent->isChecked()); }

// The size on the visible page. On the Windows page items 0 to 6 are presets, so item 4 gives
// 64x64; item 7, or no selection, takes the two number boxes.
void TNewImageDialog::ChosenSize(int& width, int& height) const
{
    if (pc->currentWidget() == tsiOS) {
        const std::pair<QRadioButton*, int> sides[] = {{rg20ios, 20}, {rg30ios, 30}, {rg40ios, 40}, {rg60ios, 60}, {rg57ios, 57}};
        width = height = 30;
        for (const auto& [b, side] : sides)
            if (b->isChecked())
                width = height = side;
        return;
    }
    const int i = rgSize->ItemIndex();
    if (i >= 0 && i < 7) {
        width = height = PresetSides[i];
        return;
    }
    width = edWidth->value();
    height = edHeight->value();
}

// The iOS page has no colour choice and means 32 bits. On the other page item 2 gives 8, and an
// index outside 0 to 4 also gives 32.
int TNewImageDialog::ChosenBpp() const
{
    if (pc->currentWidget() == tsiOS)
        return 32;
    static const int depths[] = {1, 4, 8, 24, 32};
    const int i = rgColors->ItemIndex();
    return i >= 0 && i < 5 ? depths[i] : 32;
}

bool TNewImageDialog::SourceUsed() const { return SourceImage && cbUseCurrent->isChecked(); }

// Brings the size boxes, the filter list and the packed box in line with the chosen size. It reads
// the state of cbUseCurrent, so it has to run again whenever that box is shown, hidden, enabled or
// disabled.
void TNewImageDialog::SizeRule()
{
    const bool custom = rgSize->ItemIndex() == 7;
    edWidth->setEnabled(custom);
    cbSquare->setEnabled(custom);
    edHeight->setEnabled(custom && !cbSquare->isChecked());
    // isVisibleTo asks about the box relative to this dialog, so the answer is already right
    // before the dialog itself is on the screen.
    bool resample = (SourceImage || ConvertMode) &&
                    (ConvertMode || (cbUseCurrent->isVisibleTo(this) && cbUseCurrent->isEnabled()));
    int w = 0, h = 0;
    ChosenSize(w, h);
    // Nothing is resampled when the size stays as it is: a 48x48 source with 48x48 chosen turns
    // the filter off, even in a conversion.
    if (resample && SourceImage && w == SourceImage->GetWidth() && h == SourceImage->GetHeight())
        resample = false;
    cbResample->setEnabled(resample);
    lbResample->setEnabled(resample);
    // Choosing a width below 256 that differs from the source clears the packed tick. A packed 48
    // wide source kept at 48 keeps its tick, and without a source the tick is left alone.
    if (w < 256 && SourceImage && w != SourceImage->GetWidth())
        cbPack->setChecked(false);
}

// Offers the colour controls that suit the chosen depth. Its filter setting looks only at whether
// a source is used, not at the size, so callers run SizeRule after it.
void TNewImageDialog::ColorRule()
{
    const int depth = ChosenBpp();
    if (SourceUsed()) {
        const int source = SourceImage->GetBitsPerPixel();
        // Cut or dither matters when depth is lost, as from 24 to 8 bits. 8 to 8 is included
        // because the image may move to another palette; 8 to 24 needs neither.
        rgConvMode->setEnabled(depth < source || (depth == 8 && source == 8));
        cbGrayScale->setEnabled(depth > 1);
    } else {
        rgConvMode->setEnabled(cbStoreBest->isEnabled());
    }
    const bool resample = SourceUsed() || cbStoreBest->isEnabled();
    cbResample->setEnabled(resample);
    lbResample->setEnabled(resample);
    const bool pal = depth == 8;
    btPal->setVisible(pal);
    btPal->setEnabled(pal);
}

void TNewImageDialog::UpdatePaletteHint() { btPal->setToolTip(PaletteHint(designHint_, GetPaletteName())); }

// Lets the user pick a palette for the current kind of image. PaletteChooser, when set, takes the
// place of the palette window. A cancelled choice changes nothing, and an accepted one lasts until
// the next show unless SetDefault stores it.
void TNewImageDialog::ChoosePalette()
{
    const bool isNew = IsNewImage();
    QString name = GetPaletteName();
    bool ok = false;
    if (PaletteChooser)
        ok = PaletteChooser(isNew, windowTitle(), name);
    else
        ok = ExecutePalette(isNew, windowTitle(), name, {}, Module);
    if (!ok)
        return;
    (isNew ? NewImagePalette : ConvertPalette) = name;
    UpdatePaletteHint();
}

void TNewImageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reloads the controls on each show, so SourceImage and ConvertMode must be set before the
    // dialog is shown.
    Activate();
    if (centred_) {
        // Activate may have hidden or shown controls. The layout is brought up to date first, so
        // that centring works with the new size.
        if (QLayout* l = layout())
            l->activate();
        CenterOnMainForm();
    }
}

void TNewImageDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A request to centre lasts for one showing; the next one has to ask again.
    centred_ = false;
}

// Fills the controls in three steps: stored choices, then in convert mode the format of the source
// over them, then the rules. Setting values here fires the connected handlers, so the rules also
// run on the way and the last calls decide the final state.
void TNewImageDialog::Activate()
{
    const TIniFile ini(GetConfigFileName());
    rgSize->SetItemIndex(ini.ReadInteger(kNewImage, QStringLiteral("Size"), 3));
    cbSquare->setChecked(ini.ReadBool(kNewImage, QStringLiteral("Square"), true));
    edWidth->setValue(ini.ReadInteger(kNewImage, QStringLiteral("Width"), 26));
    edHeight->setValue(ini.ReadInteger(kNewImage, QStringLiteral("Height"), 26));
    rgColors->SetItemIndex(ini.ReadInteger(kNewImage, QStringLiteral("BPP"), 5));
    rgConvMode->SetItemIndex(ini.ReadInteger(kNewImage, QStringLiteral("Conv"), 0));
    SetFilterIndex(cbResample, ini.ReadInteger(kNewImage, QStringLiteral("Smooth"), cbResample->count() - 1));
    cbPack->setChecked(ini.ReadBool(kNewImage, QStringLiteral("Pack"), false));
    cbGrayScale->setChecked(false);
    // Palettes are taken from the settings in memory, which drops a palette picked in an earlier
    // showing and not made the default.
    NewImagePalette = settings_.Images.NewIconPal;
    ConvertPalette = settings_.Images.ConvIconPal;

    if (ConvertMode && SourceImage) {
        const int w = SourceImage->GetWidth(), h = SourceImage->GetHeight();
        if (pc->currentWidget() == tsiOS) {
            const std::pair<QRadioButton*, int> sides[] = {{rg20ios, 20}, {rg30ios, 30}, {rg40ios, 40}, {rg60ios, 60}, {rg57ios, 57}};
            for (const auto& [b, side] : sides)
                if (side == SourceImage->Entry().bWidth)
                    b->setChecked(true);
        } else {
            const int bw = SourceImage->Entry().bWidth, bh = SourceImage->Entry().bHeight;
            // Starts as "Custom" and is replaced when a preset fits. The loop stops at 128,
            // because an icon directory entry stores a side of 256 as 0; that size is tested below
            // with the real width and height.
            int index = 7;
            for (int i = 0; i < 6; ++i)
                if (bw == PresetSides[i] && bh == PresetSides[i])
                    index = i;
            if (w == 256 && h == 256)
                index = 6;
            rgSize->SetItemIndex(index);
            copying_ = true; // the square box must not overwrite the other side while both are set
            cbSquare->setChecked(w == h);
            edWidth->setValue(w);
            edHeight->setValue(h);
            copying_ = false;
            const int bpp = SourceImage->GetBitsPerPixel();
            // Maps the depth to its list position: 1, 4, 8 and 32 bits to 0, 1, 2 and 4. Any other
            // depth, 24 among them, is shown as True Color at 3.
            rgColors->SetItemIndex(bpp == 1 ? 0 : bpp == 4 ? 1 : bpp == 8 ? 2 : bpp == 32 ? 4 : 3);
            cbPack->setChecked(SourceImage->Packed);
        }
    }
    // The boxes start at 1, so a stored 0 or 1 ends up as 1 here and is replaced by 32.
    for (QSpinBox* box : {edWidth, edHeight})
        if (box->value() <= 1)
            box->setValue(32);
    SizeRule();
    // Reusing the current image is a choice only when there is one and it is not being converted;
    // a conversion uses its source anyway.
    const bool useCurrent = SourceImage && !ConvertMode;
    cbUseCurrent->setEnabled(useCurrent);
    cbUseCurrent->setVisible(useCurrent);
    UpdatePaletteHint();
    // The visibility of cbUseCurrent has just changed and feeds SizeRule, so both rules run again,
    // with SizeRule last to have the final say on the filter.
    ColorRule();
    SizeRule();
    btOk->setFocus();
}

// Stores the present choices twice: as control positions that Activate reads back, and as resolved
// width, height, depth and palettes in settings_ and the "Cfg" section. The dialog stays open.
void TNewImageDialog::SetDefault()
{
    // ChosenSize and ChosenBpp read the visible page, while the stored positions belong to the
    // Windows page. Switching first keeps the two sets in agreement.
    pc->setCurrentWidget(tsWin);
    int w = 0, h = 0;
    ChosenSize(w, h);
    settings_.Images.NewIconW = w;
    settings_.Images.NewIconH = h;
    settings_.Images.NewIconBPP = ChosenBpp();
    NewIconPacked = cbPack->isChecked();
    settings_.Images.NewIconPal = NewImagePalette;
    settings_.Images.ConvIconPal = ConvertPalette;
    TIniFile ini(GetConfigFileName());
    ini.WriteInteger(kNewImage, QStringLiteral("Size"), rgSize->ItemIndex());
    ini.WriteBool(kNewImage, QStringLiteral("Square"), cbSquare->isChecked());
    ini.WriteInteger(kNewImage, QStringLiteral("Width"), edWidth->value());
    ini.WriteInteger(kNewImage, QStringLiteral("Height"), edHeight->value());
    ini.WriteInteger(kNewImage, QStringLiteral("BPP"), rgColors->ItemIndex());
    ini.WriteInteger(kNewImage, QStringLiteral("Conv"), rgConvMode->ItemIndex());
    ini.WriteInteger(kNewImage, QStringLiteral("Smooth"), cbResample->currentIndex());
    ini.WriteBool(kNewImage, QStringLiteral("Pack"), cbPack->isChecked());
    ini.WriteInteger(kCfg, QStringLiteral("NewIconW"), settings_.Images.NewIconW);
    ini.WriteInteger(kCfg, QStringLiteral("NewIconH"), settings_.Images.NewIconH);
    ini.WriteInteger(kCfg, QStringLiteral("NewIconBPP"), settings_.Images.NewIconBPP);
    ini.WriteString(kCfg, QStringLiteral("NewIconPal"), settings_.Images.NewIconPal);
    ini.WriteString(kCfg, QStringLiteral("ConvIconPal"), settings_.Images.ConvIconPal);
}

// Fills the Chosen fields and asks about doubtful choices; false keeps the dialog open. The fields
// are written before the questions, so after a "No" they hold the refused choice until the next
// attempt.
bool TNewImageDialog::CanClose()
{
    ChosenSize(ChosenWidth, ChosenHeight);
    ChosenDepth = ChosenBpp();
    IOSPage = pc->currentWidget() == tsiOS;
    // One small side is enough to ask: 256x128 asks, 256x256 does not.
    if ((ChosenWidth <= 128 || ChosenHeight <= 128) && cbPack->isChecked() && settings_.Confirm.ConfirmPackedIcons) {
        bool again = settings_.Confirm.ConfirmPackedIcons;
        const bool yes = AskConfirmation(
            QStringLiteral("Packed icons are compatible with Windows Vista only. Windows XP will NOT show packed images."),
            again, ConfirmRunner);
        // Stored before the answer is looked at, so a changed "ask again" choice counts after a
        // "No" too.
        settings_.Confirm.ConfirmPackedIcons = again;
        if (!yes)
            return false;
    }
    // 0 is gray scale, 1 cut, 2 dither. Gray scale wins over the mode, but a tick in a disabled
    // box is ignored.
    ConversionMethod = cbGrayScale->isChecked() && cbGrayScale->isEnabled() ? 0 : rgConvMode->ItemIndex() == 1 ? 2 : 1;
    if (SourceIcon) {
        const TIconImageList& images = SourceIcon->Images();
        for (int i = 0; i < images.Count(); ++i) {
            const TIconImage* image = images[i];
            // The image being converted is compared by pointer and skipped, otherwise keeping its
            // own format would be reported as a duplicate of itself.
            if (ConvertMode && image == SourceImage)
                continue;
            if (image->GetWidth() != ChosenWidth || image->GetHeight() != ChosenHeight ||
                image->GetBitsPerPixel() != ChosenDepth)
                continue;
            const QString question = QStringLiteral("This format already exists. Continue?");
            const bool yes = AskYes ? AskYes(question)
                                    : QMessageBox::warning(this, QStringLiteral("Warning"), question,
                                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
            if (!yes)
                return false;
            // One "Yes" covers further images of the same format.
            break;
        }
    }
    return true;
}

// Accepting goes through CanClose first. A refusal or an exception returns without calling the
// base class, which leaves the dialog open with its choices intact.
void TNewImageDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        bool ok = false;
        try {
            ok = CanClose();
        } catch (...) {
            HandleCurrentException();
        }
        if (!ok)
            return;
    }
    // Reset on every close, after CanClose has used it. The dialog is reused, so a caller that
    // converts must set it again before each showing.
    ConvertMode = false;
    QDialog::done(result);
}

// Creates the dialog on first use and hands out the same one afterwards. Its parent is the window
// active at that first call.
TNewImageDialog& NewImageForm(TAppWindows& windows)
{
    if (!windows.NewImage)
        windows.NewImage = windows.Keep(new TNewImageDialog(windows.GeneralSettings(), QApplication::activeWindow()));
    return *windows.NewImage;
}

void FreeNewImageForm(TAppWindows& windows)
{
    // Deleting a null pointer does nothing, so this may be called when the dialog was never
    // created.
    delete windows.NewImage.data();
}

// ---------------------------------------------------------------------------------------------
// Add Image

namespace {

// The answer given with "All". The default values mean source size, kept proportions and Mitchell,
// which is what a call with "all" set gets if nothing was stored before.
struct TSizeAnswer {
    int Width = 0; // 0: the source size
    int Height = 0;
    bool Proportions = true;
    int Filter = rfMitchell;
};
TSizeAnswer SizeAnswer;

} // namespace

// Forgets the stored answer, so that the choice from one batch of pictures does not carry over to
// the next.
void ResetNewImageSizeAnswer()
{
    SizeAnswer = {};
    KeepNewImageSizeAnswer = false;
}

TNewImageSizeDialog::TNewImageSizeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmNewImageSize"));
    setWindowTitle(QStringLiteral("Add Image"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Label1 = new QLabel(QStringLiteral("Source image size:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lbsourcesize = new QLabel(this);
    lbsourcesize->setObjectName(QStringLiteral("lbsourcesize"));
    rgSize = NamedGroup(this, "rgSize", QStringLiteral("New image size"),
                   {"&As source", "&16 x 16", "&24 x 24", "&32 x 32", "&48 x 48", "&64 x 64", "12&8 x 128",
                    "2&56 x 256", "&Custom"});
    cbSquare = NamedCheck(this, "cbSquare", QStringLiteral("&Square"));
    edWidth = NamedNumberBox(this, "edWidth", 1, 5000);
    edHeight = NamedNumberBox(this, "edHeight", 1, 5000);
    cbProportions = NamedCheck(this, "cbProportions", QStringLiteral("Constrain &proportions"));
    lbResample = new QLabel(QStringLiteral("&Resample filter"), this);
    lbResample->setObjectName(QStringLiteral("lbResample"));
    cbResample = FilterBox(this);
    lbResample->setBuddy(cbResample);
    btAll = NamedButton(this, "btAll", QStringLiteral("All"));
    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    auto* source = new QHBoxLayout;
    source->setSpacing(7);
    source->addWidget(Label1);
    source->addWidget(lbsourcesize);
    source->addStretch();
    grid->addLayout(source, 0, 0, 1, 2);
    grid->addWidget(rgSize, 1, 0, 7, 1);
    grid->addWidget(cbSquare, 1, 1);
    grid->addWidget(edWidth, 2, 1);
    grid->addWidget(edHeight, 3, 1);
    grid->addWidget(cbProportions, 4, 1);
    grid->addWidget(lbResample, 5, 1);
    grid->addWidget(cbResample, 6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btAll);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->setRowStretch(7, 1);
    grid->addLayout(buttons, 8, 0, 1, 2);

    WatchEnterAndEsc(this, {edWidth, edHeight});
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btAll, &QPushButton::clicked, this, [this] {
        // Set before accept(), since the caller reads it as soon as the dialog has closed.
        AllPressed = true;
        accept();
    });
    for (QRadioButton* b : rgSize->Buttons())
        connect(b, &QRadioButton::clicked, this, [this] { SizeRule(); });
    // Copies only while the square box is enabled, that is for "Custom". The handlers below
    // capture this lambda by value, because it is a local that ends with the constructor.
    const auto square = [this](QSpinBox* from, QSpinBox* to) {
        if (cbSquare->isChecked() && cbSquare->isEnabled())
            CopySquare(from, to, copying_);
    };
    connect(edWidth, &QSpinBox::valueChanged, this, [=, this] { square(edWidth, edHeight); });
    connect(edHeight, &QSpinBox::valueChanged, this, [=, this] { square(edHeight, edWidth); });
    connect(cbSquare, &QCheckBox::toggled, this, [=, this](bool on) {
        if (on)
            square(edWidth, edHeight);
        edHeight->setEnabled(rgSize->ItemIndex() == 8 && !on);
    });
    ApplyLanguageToForm(this);
}

TNewImageSizeDialog::~TNewImageSizeDialog() = default;

// Adjusts the controls to the selected size. "Custom" and "As source" load the source size into
// the boxes; a preset leaves the boxes alone, since done() takes its side from PresetSides.
void TNewImageSizeDialog::SizeRule()
{
    const int i = rgSize->ItemIndex();
    const bool custom = i == 8, asSource = i == 0;
    edWidth->setEnabled(custom);
    cbSquare->setEnabled(custom);
    // "Custom" starts from the source size, which need not be square: a 100x60 source has to show
    // as 100 and 60.
    if (custom)
        cbSquare->setChecked(false);
    edHeight->setEnabled(custom && !cbSquare->isChecked());
    cbProportions->setEnabled(!asSource);
    cbResample->setEnabled(!asSource);
    lbResample->setEnabled(!asSource);
    if (custom || asSource) {
        // Stops the change handlers from copying one side over the other while the two are set in
        // turn.
        copying_ = true;
        edWidth->setValue(SourceWidth);
        edHeight->setValue(SourceHeight);
        copying_ = false;
    }
}

// Restores the last accepted choices, with 24x24 as the first default. SourceWidth and
// SourceHeight must be set before showing, as the label and the size boxes use them.
void TNewImageSizeDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const TIniFile ini(GetConfigFileName());
    rgSize->SetItemIndex(ini.ReadInteger(kNewImageResize, QStringLiteral("Size"), 2));
    const int i = rgSize->ItemIndex();
    copying_ = true;
    if (i >= 1 && i <= 7) {
        edWidth->setValue(PresetSides[i - 1]);
        edHeight->setValue(PresetSides[i - 1]);
        cbSquare->setChecked(true);
    } else {
        const int w = ini.ReadInteger(kNewImageResize, QStringLiteral("Width"), 32);
        const int h = ini.ReadInteger(kNewImageResize, QStringLiteral("Height"), 32);
        edWidth->setValue(w);
        edHeight->setValue(h);
        // A stored square tick is honoured only when the two sides really are equal.
        cbSquare->setChecked(ini.ReadBool(kNewImageResize, QStringLiteral("Square"), true) && w == h);
    }
    copying_ = false;
    SetFilterIndex(cbResample, ini.ReadInteger(kNewImageResize, QStringLiteral("ResampleFilter"), cbResample->count() - 1));
    lbsourcesize->setText(QString::asprintf("%dx%d", SourceWidth, SourceHeight));
    cbProportions->setEnabled(true);
    cbProportions->setChecked(ini.ReadBool(kNewImageResize, QStringLiteral("Proportions"), true));
    if (i == 8) {
        cbSquare->setChecked(false);
        copying_ = true;
        edWidth->setValue(SourceWidth);
        edHeight->setValue(SourceHeight);
        copying_ = false;
    } else if (i == 0) {
        cbSquare->setChecked(false);
        cbSquare->setEnabled(false);
        edWidth->setEnabled(false);
        edHeight->setEnabled(false);
        cbProportions->setEnabled(false);
    }
    for (QSpinBox* box : {edWidth, edHeight})
        if (box->value() <= 1)
            box->setValue(32);
    // Runs last, because it sets the final enabled states and puts the source size back into the
    // boxes for "As source" and "Custom".
    SizeRule();
    btOk->setFocus();
}

void TNewImageSizeDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        const int i = rgSize->ItemIndex();
        if (i == 0) {
            // Each side is limited by itself to the box maximum of 5000, so a 6000x400 source
            // gives 5000x400. A cancelled dialog skips this block and stores nothing.
            ChosenWidth = std::min(SourceWidth, edWidth->maximum());
            ChosenHeight = std::min(SourceHeight, edHeight->maximum());
        } else if (i >= 1 && i <= 7) {
            ChosenWidth = ChosenHeight = PresetSides[i - 1];
        } else {
            ChosenWidth = edWidth->value();
            ChosenHeight = edHeight->value();
        }
        Proportions = cbProportions->isChecked();
        TIniFile ini(GetConfigFileName());
        ini.WriteInteger(kNewImageResize, QStringLiteral("Size"), i);
        ini.WriteInteger(kNewImageResize, QStringLiteral("Width"), edWidth->value());
        ini.WriteInteger(kNewImageResize, QStringLiteral("Height"), edHeight->value());
        ini.WriteBool(kNewImageResize, QStringLiteral("Square"), cbSquare->isChecked());
        ini.WriteBool(kNewImageResize, QStringLiteral("Proportions"), Proportions);
        ini.WriteInteger(kNewImageResize, QStringLiteral("ResampleFilter"), cbResample->currentIndex());
    }
    QDialog::done(result);
}

// Takes the source size in width and height and returns the chosen size in them. With "all" set it
// answers from SizeAnswer without a window; after a cancel it returns false and leaves the
// arguments as they were.
bool AskNewImageSize(const QString& caption, int& width, int& height, bool& proportions, bool& all, int& filter,
                     const TDialogRunner& runner)
{
    if (all) {
        // A stored width of 0 means "As source", so each picture keeps its own size: after that
        // choice for a 100x60 picture, a 200x50 one stays 200x50.
        if (SizeAnswer.Width == 0) {
            width = std::min(width, 5000);
            height = std::min(height, 5000);
        } else {
            width = SizeAnswer.Width;
            height = SizeAnswer.Height;
        }
        proportions = SizeAnswer.Proportions;
        filter = SizeAnswer.Filter;
        return true;
    }
    TNewImageSizeDialog form(QApplication::activeWindow());
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    form.SourceWidth = width;
    form.SourceHeight = height;
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // Has to come before width and height are overwritten, because "Auto" compares the source size
    // they still hold with the chosen one.
    filter = ResampleFilterFor(form.cbResample->currentIndex(), form.cbResample->count(), width, height,
                               form.ChosenWidth, form.ChosenHeight);
    width = form.ChosenWidth;
    height = form.ChosenHeight;
    all = form.AllPressed;
    proportions = form.Proportions;
    if (all) {
        // The source size is stored as 0 instead of this picture's numbers, which would force them
        // on the pictures that follow. The filter is stored already resolved, so "Auto" is not
        // decided again for later pictures.
        const bool asSource = form.rgSize->ItemIndex() == 0;
        SizeAnswer = {asSource ? 0 : width, asSource ? 0 : height, proportions, filter};
    }
    return true;
}

} // namespace glint
