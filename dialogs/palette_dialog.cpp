/*
 * Runs a window whose result is one string: a name from the list or the path of a palette file.
 * ExecutePalette fills the public fields before the window opens, and the first show event turns
 * PaletteName into a list entry plus a file text. cbPalChange then fills the panel from those two.
 * Colour edits change the panel's list in place, write it to the custom palette file and move the
 * list to "Custom" without reading it back. OK passes through done and CheckClose, which derive
 * the new PaletteName from the list and the file text.
 */
#include "dialogs/palette_dialog.h"

#include "platform/bitmap_qt.h"
#include "appbase/commondialogs.h"

#include "foundation/systeminfo.h"
#include "iconformats/palettesources.h"
#include "platform/exception.h"
#include "appbase/appexception.h"
#include "appbase/services.h"
#include "appbase/model/settings.h"
#include "dialogs/dialogparts.h"
#include "appbase/texts_ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace glint {

namespace {

// "Adaptive" has to stay first, because Activate removes item 0 for a new image. The texts double
// as keys: cbPalChange and CheckClose compare against them, and SetNamedPalette receives them as
// they are.
const QStringList PaletteListNames{"Adaptive", "Custom", "Default", "System", "Windows", "Windows XP", "Mac OS",
                                   "Web", "Black Body", "Spectrum", "Grayscale", "Default (16 colors)",
                                   "Mac OS (16 colors)"};

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

bool IsAdaptive(const QString& name) { return name == QLatin1String("Adaptive"); }

} // namespace

QString ColorInfoText(TColor c)
{
    static const std::pair<TColor, const char*> names[] = {
        {clBlack, "Black"}, {clMaroon, "Maroon"}, {clGreen, "Green"}, {clOlive, "Olive"},
        {clNavy, "Navy"},   {clPurple, "Purple"}, {clTeal, "Teal"},   {clGray, "Gray"},
        {clSilver, "Silver"}, {clRed, "Red"},     {clLime, "Lime"},   {clYellow, "Yellow"},
        {clBlue, "Blue"},   {clFuchsia, "Fuchsia"}, {clAqua, "Aqua"}, {clWhite, "White"},
    };
    QString name;
    for (const auto& [color, text] : names)
        if (color == c)
            name = QString::fromLatin1(text) + QStringLiteral(", ");
    // Red sits in the lowest byte, so the hex text needs the bytes swapped. 0x00804020 gives r =
    // 0x20, g = 0x40, b = 0x80 and prints "#204080, R:32 G:64 B:128".
    const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), b = int(c >> 16 & 0xFF);
    return name + QString::asprintf("#%.6X, R:%d G:%d B:%d", unsigned(r << 16 | g << 8 | b), r, g, b);
}

QString CustomPaletteFileName() { return GetSettingsFolder() + QStringLiteral("Glintmark_Custom.pal"); }

TPaletteDialog::TPaletteDialog(QWidget* parent, const TCanvasParts* canvas) : QDialog(parent), canvas_(canvas)
{
    setObjectName(QStringLiteral("fmPalette"));
    setWindowTitle(QStringLiteral("Palette"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lbPal = Label(this, "lbPal", QStringLiteral("Color table"));
    cbPal = new QComboBox(this);
    cbPal->setObjectName(QStringLiteral("cbPal"));
    lbColors = Label(this, "lbColors", QStringLiteral("2 colors"));
    lbFile = Label(this, "lbFile", QStringLiteral("File"));
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    btLoad = NamedButton(this, "btLoad", QStringLiteral("Load..."));
    btSave = NamedButton(this, "btSave", QStringLiteral("Save..."));
    lbColorInfo = Label(this, "lbColorInfo", QStringLiteral("Color info"));
    edColorInfo = new QLineEdit(this);
    edColorInfo->setObjectName(QStringLiteral("edColorInfo"));
    edColorInfo->setReadOnly(true);
    btOk = NamedButton(this, "btOk", QStringLiteral("OK"));
    btOk->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));
    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    QAction* add = pm->addAction(QStringLiteral("Add Color..."));
    add->setObjectName(QStringLiteral("pmAddColor"));
    QAction* modify = pm->addAction(QStringLiteral("Modify Color..."));
    modify->setObjectName(QStringLiteral("pmModifyColor"));
    QAction* del = pm->addAction(QStringLiteral("Delete Color"));
    del->setObjectName(QStringLiteral("pmDelColor"));

    // Without a canvas that can make a panel, Panel stays null: the edit and save handlers return
    // at once and CheckClose accepts nothing but "Adaptive".
    if (canvas_ && canvas_->PalettePanel)
        Panel = canvas_->PalettePanel(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(lbPal, 0, 0);
    grid->addWidget(lbColors, 0, 1, Qt::AlignRight);
    grid->addWidget(cbPal, 1, 0, 1, 2);
    grid->addWidget(lbFile, 2, 0, 1, 2);
    grid->addWidget(edFile, 3, 0, 1, 2);
    if (Panel) {
        Panel->Widget()->setFixedSize(258, 194);
        grid->addWidget(Panel->Widget(), 4, 0, 1, 2);
        Panel->OnMouseDown = [this](Qt::MouseButton button, int x, int y) {
            const int i = Panel->HitTest(x, y);
            if (i != -1) {
                // Select before opening the menu, since its Modify and Delete commands act on the
                // selected colour. A click that hits no colour (-1) keeps the old selection and
                // opens no menu.
                Panel->SetSelectedIndex(i);
                if (button == Qt::RightButton) {
                    if (PopupRunner)
                        PopupRunner(*pm);
                    else
                        pm->popup(QCursor::pos());
                }
            }
            UpdateColorInfo();
        };
        Panel->OnDoubleClick = Guard([this] { pmModifyColorClick(); });
    }
    auto* files = new QHBoxLayout;
    files->addWidget(btLoad);
    files->addWidget(btSave);
    grid->addLayout(files, 5, 0, 1, 2);
    grid->addWidget(lbColorInfo, 6, 0, 1, 2);
    grid->addWidget(edColorInfo, 7, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    grid->addLayout(buttons, 8, 0, 1, 2);

    cbPal->addItems(PaletteListNames);
    // activated fires when the user picks an entry, not on setCurrentIndex, so code that selects
    // an entry itself must call cbPalChange if it wants the palette loaded.
    connect(cbPal, &QComboBox::activated, this, Guard([this] { cbPalChange(); }));
    connect(btLoad, &QPushButton::clicked, this, Guard([this] { btLoadClick(); }));
    connect(btSave, &QPushButton::clicked, this, Guard([this] { btSaveClick(); }));
    connect(add, &QAction::triggered, this, Guard([this] { pmAddColorClick(); }));
    connect(modify, &QAction::triggered, this, Guard([this] { pmModifyColorClick(); }));
    connect(del, &QAction::triggered, this, Guard([this] { pmDelColorClick(); }));
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TPaletteDialog::~TPaletteDialog() = default;

// Setup waits for the first show because NewImage, CallerCaption and PaletteName are set after
// construction.
void TPaletteDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (activated_)
        return; // a colour or file dialog closing must not start the window over
    // Set before the call, as Activate can open a message box and a nested show event must not run
    // it again.
    activated_ = true;
    // Reading a palette file may fail here, and an exception must not travel out through Qt's
    // event delivery.
    try {
        Activate();
    } catch (...) {
        HandleCurrentException();
    }
}

// Matches the whole text without regard to case, so "mac os" finds "Mac OS" but not "Mac OS (16
// colors)". An unknown name gives -1, which clears the selection; Activate relies on that to
// recognise a file name.
void TPaletteDialog::SelectEntry(const QString& name)
{
    cbPal->setCurrentIndex(cbPal->findText(name, Qt::MatchFixedString));
}

void TPaletteDialog::Activate()
{
    // A new image has no colours yet to adapt to, so the entry goes. This may run only once, or
    // the next entry would be lost too.
    if (NewImage)
        cbPal->removeItem(0);
    if (!CallerCaption.isEmpty())
        setWindowTitle(CallerCaption + QStringLiteral(" - ") + windowTitle());
    PaletteName = PaletteName.trimmed();
    const QString fallback = NewImage ? QStringLiteral("Default") : QStringLiteral("Adaptive");
    if (PaletteName.isEmpty())
        PaletteName = fallback;
    SelectEntry(PaletteName);
    QString file;
    // A name that isn't in the list is taken as a file. One without a leading slash is put behind
    // GetAppDir(): "my.pal" becomes GetAppDir() + "my.pal". If no such file exists, the user is
    // told and the fallback entry is selected.
    if (cbPal->currentIndex() < 0) {
        file = PaletteName;
        if (!file.startsWith(QLatin1Char('/')))
            file = GetAppDir() + file;
        if (QFileInfo(file).isFile()) {
            PaletteName = QStringLiteral("Custom");
        } else {
            ShowMessage(QStringLiteral("File not found") + QStringLiteral(": ") + file);
            PaletteName = fallback;
            file.clear();
        }
        SelectEntry(PaletteName);
    }
    // Must come before cbPalChange, which reads the path from this field. The plain name "Custom"
    // arrives here with an empty path, so the panel starts empty and OK is refused until colours
    // are loaded or added.
    edFile->setText(file);
    cbPalChange();
}

void TPaletteDialog::cbPalChange()
{
    if (cbPal->currentIndex() < 0)
        return;
    const QString name = cbPal->currentText();
    edFile->setEnabled(false);
    if (Panel) {
        // Hiding the panel for "Adaptive" also blanks the colour info, because UpdateColorInfo
        // tests its visibility.
        Panel->Widget()->setVisible(!IsAdaptive(name));
        if (name == QLatin1String("Custom")) {
            edFile->setEnabled(true);
            // Cleared before the path is checked, so an empty or missing file leaves no colours
            // rather than those of the previous palette.
            Panel->Colors().Clear();
            const QString path = edFile->text().trimmed();
            if (!path.isEmpty() && QFileInfo(path).isFile()) {
                LoadPalette(path, Panel->Colors());
                Panel->Changed();
            }
            Panel->Widget()->update();
        } else if (!IsAdaptive(name)) {
            Panel->SetNamedPalette(name);
        }
    }
    lbFile->setEnabled(edFile->isEnabled());
    lbColors->setText(QString::asprintf("%d colors", Panel ? Panel->Colors().Count() : 0));
    UpdateColorInfo();
}

void TPaletteDialog::UpdateColorInfo()
{
    // isVisibleTo asks whether the panel is hidden inside the dialog, whether or not the dialog
    // itself is on screen. The index is checked against the count because the list can shrink
    // while a selection remains.
    const bool on = Panel && Panel->Widget()->isVisibleTo(this) && Panel->Colors().Count() > 0 &&
                    Panel->SelectedIndex() >= 0 && Panel->SelectedIndex() < Panel->Colors().Count();
    lbColorInfo->setEnabled(on);
    edColorInfo->setEnabled(on);
    edColorInfo->setText(on ? ColorInfoText(TColor(Panel->Colors().GetItem(Panel->SelectedIndex()))) : QString());
}

// color goes in as the starting value and comes out as the choice; false means that nothing was
// chosen. ColorChooser comes first, then the module's dialog, then Qt's, which reports Cancel as
// an invalid colour.
bool TPaletteDialog::AskColor(TColor& color)
{
    if (ColorChooser)
        return ColorChooser(color);
    if (Module)
        return Module->PickColor(color);
    const QColor chosen = QColorDialog::getColor(ToQColor(color), this);
    if (!chosen.isValid())
        return false;
    color = FromQColor(chosen);
    return true;
}

// Callers must have checked Panel. Each edit overwrites this one file, so editing a palette loaded
// from elsewhere leaves its own file as it was.
void TPaletteDialog::WriteCustomPalette()
{
    const QString path = CustomPaletteFileName();
    edFile->setText(path);
    Panel->SavePaletteFile(path);
    // The panel already holds the colours just written, so the switch to "Custom" must not trigger
    // a reload. As cbPalChange is skipped, the field states and the count are set by hand below.
    const QSignalBlocker quiet(cbPal);
    SelectEntry(QStringLiteral("Custom"));
    edFile->setEnabled(true);
    lbFile->setEnabled(true);
    lbColors->setText(QString::asprintf("%d colors", Panel->Colors().Count()));
}

void TPaletteDialog::pmModifyColorClick()
{
    if (!Panel)
        return;
    const int i = Panel->SelectedIndex();
    if (i < 0 || i >= Panel->Colors().Count())
        return;
    TColor c = TColor(Panel->Colors().GetItem(i));
    const TColor old = c;
    // Choosing the same colour again changes nothing, so a named palette such as "Web" keeps its
    // name instead of becoming "Custom".
    if (!AskColor(c) || c == old)
        return;
    Panel->Colors().SetItem(i, int32_t(c));
    Panel->Changed();
    Panel->Widget()->update();
    UpdateColorInfo();
    WriteCustomPalette();
}

void TPaletteDialog::pmAddColorClick()
{
    if (!Panel)
        return;
    // An 8-bit pixel can address 256 entries. The test comes before the colour dialog, so the user
    // isn't asked for a colour that has no room: 255 entries still take one more, 256 raise.
    if (Panel->Colors().Count() >= 256)
        throw Exception(QStringLiteral("Palette contains 256 colors. You can remove any color to add a new color"));
    // Starts from the colour added last in this window, black at first.
    TColor c = lastColor_;
    if (!AskColor(c))
        return;
    lastColor_ = c;
    Panel->Colors().Add(int32_t(c));
    Panel->Changed();
    Panel->Widget()->update();
    WriteCustomPalette();
}

void TPaletteDialog::pmDelColorClick()
{
    if (!Panel)
        return;
    const int i = Panel->SelectedIndex();
    if (i < 0 || i >= Panel->Colors().Count())
        return;
    Panel->Colors().Delete(i);
    Panel->Changed();
    Panel->Widget()->update();
    // The selection may now name the next colour or lie past the end. With 5 colours, deleting
    // index 4 leaves 4, and a selection still at 4 blanks the info.
    UpdateColorInfo();
    WriteCustomPalette();
}

void TPaletteDialog::btLoadClick()
{
    if (!canvas_ || !canvas_->OpenPaletteDialog)
        return;
    // Held by the pointer so that the dialog is deleted on return and doesn't stay for the
    // window's lifetime.
    std::unique_ptr<QFileDialog> dialog(canvas_->OpenPaletteDialog(this));
    const QString path = edFile->text().trimmed();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        dialog->selectFile(path);
    if (ExecDialog(*dialog, FileRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    // The path goes in first, then the entry, then the explicit reload that uses both.
    edFile->setText(dialog->selectedFiles().first());
    SelectEntry(QStringLiteral("Custom"));
    cbPalChange();
}

void TPaletteDialog::btSaveClick()
{
    if (!canvas_ || !canvas_->SavePaletteDialog || !Panel)
        return;
    std::unique_ptr<QFileDialog> dialog(canvas_->SavePaletteDialog(this));
    if (ExecDialog(*dialog, FileRunner) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    // Writes a copy only: the list and the file field stay, so OK still returns the earlier
    // choice. The extension added here decides the format.
    Panel->SavePaletteFile(EnsureFilterExt(*dialog));
}

void TPaletteDialog::CheckClose()
{
    const QString name = cbPal->currentText();
    // "Adaptive" is exempt because it has no table to show.
    if ((!Panel || Panel->Colors().Count() == 0) && !IsAdaptive(name))
        throw Exception(QStringLiteral("Please select a palette from list or load it from file"));
    // After a colour edit this is the custom file's path; for "Web" it is just "Web".
    PaletteName = name == QLatin1String("Custom") ? edFile->text() : name;
}

void TPaletteDialog::done(int result)
{
    // Both buttons end here, but only OK is checked. On failure the base done isn't called, so the
    // window stays open for another choice.
    if (result == QDialog::Accepted) {
        try {
            CheckClose();
        } catch (...) {
            HandleCurrentException();
            return;
        }
    }
    QDialog::done(result);
}

// Cancel leaves paletteName untouched, though edits already written to the custom palette file
// remain there. A null module means no canvas, hence no panel and no palette file dialogs.
bool ExecutePalette(bool newImage, const QString& callerCaption, QString& paletteName, const TDialogRunner& runner,
                    TCommonDialogs* module)
{
    TPaletteDialog form(QApplication::activeWindow(), module ? &module->Canvas() : nullptr);
    form.Module = module;
    form.NewImage = newImage;
    form.CallerCaption = callerCaption;
    form.PaletteName = paletteName;
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    paletteName = form.PaletteName;
    return true;
}

} // namespace glint
