/*
 * Turns a picture into an icon in stages and shows the outcome while the user adjusts it.
 * LoadSource or Paste puts a 32-bit picture into the view, RebuildBaseIcon makes BaseIcon from it
 * or from its selection, and UpdateResult applies the effects and fills the rich, plain and
 * thumbnail icons. Slow steps can be flagged in RebuildPending and ThumbnailsPending for
 * IdleUpdate to run, and updating_ mutes effect controls during changes made by code. ResultCode
 * carries the user's decision through closeEvent to ExecuteIconAdjusting, which copies PlainIcon
 * out.
 */
#include "dialogs/iconadjusting.h"

#include "foundation/systeminfo.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_rotate.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/filekinds.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconproject.h"
#include "iconformats/imagebridge.h"
#include "iconformats/psdimage.h"
#include "iconformats/xpmimage.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/appwindows.h"
#include "appbase/model/documentwindow_rules.h"
#include "appbase/mainhost.h"
#include "appbase/actiontext.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/iconadjusting_filters.h"
#include "dialogs/model/iconadjusting_engine.h"
#include "dialogs/iconadjusting_view.h"
#include "dialogs/testicon_dialog.h"
#include "ui_fmupfMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace glint {

QString SUnknownFileFormat = QStringLiteral("Unknown file format");

namespace {

constexpr int StyleRowHeight = 54;
constexpr int ThumbSlot = 48;

// The window's own commands, records of the main window's kind: its zoom keys are the keypad's.
const TActionDef Actions[] = {
    {"aFileSave", u"Apply and Exit", "Ctrl+S"},
    {"aFileExit", u"Exit, don't Save"},
    {"aEditCopy", u"&Copy", "Ctrl+C"},
    {"aEditPaste", u"&Paste", "Ctrl+V"},
    {"aEditSelectAll", u"Select &All", "Ctrl+A"},
    {"aDisplayZoomIn", u"Zoom &In", "", u"", 0, -1, "Num++"},
    {"aDisplayZoomOut", u"Zoom &Out", "", u"", 0, -1, "Num+-"},
    {"aDisplayAutoZoom", u"&Automatic Zoom", "", u"", afCheckable | afChecked, -1, "Num+*"},
    {"aHelpContents", u"&Contents", "F1"},
    {"aRotate90", u"&Right"},
    {"aRotate270", u"&Left"},
    {"aFlipH", u"&Horizontally"},
    {"aFlipV", u"&Vertically"},
    {"aPickTransparentColor", u"Pick Transparent Color", "", u"", afCheckable},
    {"aDrawSelection", u"Selection", "", u"", afCheckable | afChecked},
    {"aDrawSelectTrColor", u"Select Transparent Color..."},
    {"aDefault", u"Default Settings"},
    {"aTest", u"Test Icon", "Ctrl+T"},
    {"aResamplingFilter", u"Resampling Filter..."},
    {"aZoom100", u"&Actual size", "", u"", afCheckable, -1, "Num+/"},
    {"aZoom200", u"&200 %", "", u"", afCheckable},
    {"aZoom400", u"&400 %", "", u"", afCheckable},
    {"aZoom800", u"&800 %", "", u"", afCheckable},
    {"aZoom1000", u"1&000 %", "", u"", afCheckable},
    {"aZoom1600", u"1&600 %", "", u"", afCheckable},
};

// More keys of those commands, through items no menu shows, as the main window has them: each
// item runs the command named beside it.
const std::pair<TActionDef, const char*> KeyItems[] = {
    {{"mnHiddenPaste", u"Paste", "Shift+Ins"}, "aEditPaste"},
    {{"mnHiddenDisplayZoomIn", u"Zoom In", "", u"", 0, -1, "Ctrl+Num++"}, "aDisplayZoomIn"},
    {{"mnHiddenDisplayZoomOut", u"Zoom Out", "", u"", 0, -1, "Ctrl+Num+-"}, "aDisplayZoomOut"},
};

const int PreviewSizes[4] = {16, 24, 32, 48};

// Index 0 to 5 stands for 16, 24, 32, 48, 128 and 256. The same order is used for the per-size
// boxes, the sizes given to the engine and the arrays in TAdjustEffects, so it must change in all
// of them together.
QCheckBox* SizeBox(Ui::fmupfMain& ui, int i)
{
    QCheckBox* boxes[6] = {ui.cb16, ui.cb24, ui.cb32, ui.cb48, ui.cb128, ui.cb256};
    return boxes[i];
}

// Row 0 is style, row 1 effects and any other row shadow; Effects and DefaultSettings rely on
// these numbers.
QCheckBox* PerSizeBox(Ui::fmupfMain& ui, int row, int i)
{
    QCheckBox* style[6] = {ui.cbStyle16, ui.cbStyle24, ui.cbStyle32, ui.cbStyle48, ui.cbStyle128, ui.cbStyle256};
    QCheckBox* effects[6] = {ui.cbEffects16, ui.cbEffects24,  ui.cbEffects32,
                             ui.cbEffects48, ui.cbEffects128, ui.cbEffects256};
    QCheckBox* shadow[6] = {ui.cbShadow16, ui.cbShadow24, ui.cbShadow32, ui.cbShadow48, ui.cbShadow128, ui.cbShadow256};
    return row == 0 ? style[i] : row == 1 ? effects[i] : shadow[i];
}

void SetSwatch(TImageButton* button, TColor color)
{
    // ColorNone means no colour was chosen: the button then loses its coloured style and takes the
    // face colour.
    button->SetDrawStyle(color == ColorNone ? 0u : unsigned(ibdsColored));
    button->Color = color == ColorNone ? clBtnFace : color;
    button->update();
}

// The best 48 x 48 32-bit image of an icon as a 32-bit picture.
std::unique_ptr<TBitmap> BestImageOf(const TIcon& icon)
{
    // An icon without a usable image gives an empty bitmap, not null; LoadSource tests for both
    // and reports an error.
    auto picture = std::make_unique<TBitmap>();
    if (const TIconImage* image = icon.GetBestImage(48, 48, 32)) {
        TBitmap colour, mask;
        image->Render(nullptr, &colour, ColorNone, &mask);
        // A 32-bit image brings its own alpha, so the mask is passed just for the lower depths.
        ImageMaskToBitmap32(colour, colour.PixelFormat() == pf32bit ? nullptr : &mask, *picture);
    }
    return picture;
}

} // namespace

// The order of the steps counts: actions must exist before the menu and Bind look them up by name,
// and the list's first row is selected before Bind connects its signal, so no result is computed
// while the window is being built.
TIconAdjustingWindow::TIconAdjustingWindow(const TViewSettings& view, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmupfMain>()), BaseIcon(std::make_unique<TIcon>()),
      RichIcon(std::make_unique<TIcon>()), PlainIcon(std::make_unique<TIcon>()),
      ThumbIcon(std::make_unique<TIcon>()), Styles(std::make_unique<TIconLibrary>()),
      Strip(std::make_unique<TBitmap>()), view_(view)
{
    ui->setupUi(this);
    setWindowTitle(kProductName + QStringLiteral(" - Adjusting"));
    if (!IsGlobalStateReady())
        InitGlobalState();
    ui->lbSource->clear();
    ui->lbError->hide();
    // 52 leaves 2 pixels on each side of the largest preview, 48; PaintPreview centres the smaller
    // ones in it.
    for (QLabel* preview : {ui->pb16, ui->pb24, ui->pb32, ui->pb48})
        preview->setFixedSize(52, 52);
    tmErr_ = new QTimer(this);
    tmErr_->setObjectName(QStringLiteral("tmErr"));
    tmErr_->setInterval(5000);
    tmErr_->setSingleShot(true);
    connect(tmErr_, &QTimer::timeout, this, Guard([this] { ClearError(); }));
    BuildActions();
    BuildMenu();
    LoadStylesLibrary(StylesFileName(), *Styles);
    // The extra first row shifts the library by one: style k stands in row k + 1, and row 0 means
    // no style.
    ui->lbStyles->addItem(QStringLiteral("(none)"));
    for (int k = 0; k < Styles->GetCount(); ++k)
        ui->lbStyles->addItem(Styles->Icons.Name(k));
    for (int k = 0; k < ui->lbStyles->count(); ++k)
        ui->lbStyles->item(k)->setSizeHint(QSize(0, StyleRowHeight));
    ui->lbStyles->setIconSize(QSize(ThumbSlot, ThumbSlot));
    // Wide enough for the longest style name beside its picture, with the scroll bar.
    int names = 0;
    for (int k = 0; k < ui->lbStyles->count(); ++k)
        names = std::max(names, ui->lbStyles->fontMetrics().horizontalAdvance(ui->lbStyles->item(k)->text()));
    // The width counts the longest name, the 48-pixel picture, 24 pixels of spacing and the scroll
    // bar, and is never less than the form's own minimum.
    ui->lbStyles->setMinimumWidth(std::max(ui->lbStyles->minimumWidth(),
                                           names + ThumbSlot + 24 + ui->lbStyles->verticalScrollBar()->sizeHint().width()));
    // The per-size boxes stand centred under their size, the rows together at the top.
    ui->lyPerSize->setRowStretch(ui->lyPerSize->rowCount(), 1);
    for (int i = 0; i < ui->lyPerSize->count(); ++i)
        if (QWidget* w = ui->lyPerSize->itemAt(i)->widget(); w && w->objectName().startsWith(QLatin1String("cb")))
            ui->lyPerSize->setAlignment(w, Qt::AlignHCenter);
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->objectName().startsWith(QLatin1String("lbSize")))
            label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ui->lbStyles->setCurrentRow(0);
    SetSwatch(ui->btIcontrColor24, TransparentColor);
    PaintColorButtons();
    Bind();
    ui->img->installEventFilter(this);
    ui->pnSrc->installEventFilter(this);
    // The view's selection cursor; picking swaps it for the colour picker's.
    ui->img->setCursor(Qt::CrossCursor);
    UpdateActions();
}

TIconAdjustingWindow::~TIconAdjustingWindow() = default;

// Finds an action by its object name and gives null for an unknown one. Callers use the result
// unchecked, so a name used in this window has to match its entry in the table exactly.
QAction* TIconAdjustingWindow::Action(const char* name) const { return findChild<QAction*>(QLatin1String(name)); }

void TIconAdjustingWindow::BuildActions()
{
    auto make = [this](const TActionDef& def) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(def.Name));
        ApplyActionText(*action, def);
        ApplyKeypadKey(*action, def);
        // Adding the action to the window makes its shortcut work even when no menu contains it,
        // which the hidden key items depend on.
        addAction(action);
        return action;
    };
    // The commands are made before the key items, because each key item looks up the command it
    // triggers.
    for (const TActionDef& def : Actions)
        make(def);
    // A key item is enabled with its command, so that the key of a disabled command reaches the
    // focused widget as before.
    for (const auto& [def, command] : KeyItems) {
        QAction* item = make(def);
        QAction* runs = Action(command);
        connect(item, &QAction::triggered, runs, &QAction::trigger);
        connect(runs, &QAction::enabledChanged, item, &QAction::setEnabled);
    }
}

void TIconAdjustingWindow::ApplyMenuImages()
{
    // The main window's images of the commands of the same name.
    TMainHost* host = MainHost();
    for (const TActionDef& a : Actions) {
        QAction* own = Action(a.Name);
        // Without a main window, or without a command of that name in it, the action gets an empty
        // icon.
        QAction* main = host ? host->Action(QLatin1String(a.Name)) : nullptr;
        own->setIcon(main ? main->icon() : QIcon());
        own->setIconVisibleInMenu(view_.ShowMMI);
    }
}

void TIconAdjustingWindow::BuildMenu()
{
    menu_ = new QMenuBar(this);
    ui->lyMain->setMenuBar(menu_);
    QMenu* file = menu_->addMenu(QStringLiteral("&File"));
    file->addAction(Action("aFileSave"));
    file->addAction(Action("aFileExit"));
    QMenu* edit = menu_->addMenu(QStringLiteral("&Edit"));
    edit->addAction(Action("aEditCopy"));
    edit->addAction(Action("aEditPaste"));
    edit->addAction(Action("aEditSelectAll"));
    edit->addSeparator();
    QMenu* rotate = edit->addMenu(QStringLiteral("Rotate Image"));
    rotate->addAction(Action("aRotate90"));
    rotate->addAction(Action("aRotate270"));
    QMenu* flip = edit->addMenu(QStringLiteral("Flip Image"));
    flip->addAction(Action("aFlipH"));
    flip->addAction(Action("aFlipV"));
    QMenu* tools = menu_->addMenu(QStringLiteral("&Tools"));
    tools->addAction(Action("aPickTransparentColor"));
    tools->addAction(Action("aDrawSelectTrColor"));
    tools->addAction(Action("aResamplingFilter"));
    tools->addAction(Action("aTest"));
    QMenu* view = menu_->addMenu(QStringLiteral("&View"));
    view->addAction(Action("aDisplayZoomIn"));
    view->addAction(Action("aDisplayZoomOut"));
    QMenu* factor = view->addMenu(QStringLiteral("Zoom Factor"));
    for (const char* n : {"aZoom100", "aZoom200", "aZoom400", "aZoom800", "aZoom1000", "aZoom1600"})
        factor->addAction(Action(n));
    view->addAction(Action("aDisplayAutoZoom"));
    view->addSeparator();
    view->addAction(Action("aDefault"));
    QMenu* help = menu_->addMenu(QStringLiteral("&Help"));
    help->addAction(Action("aHelpContents"));
    // The zoom can change outside the commands here, so the check marks are refreshed just before
    // the View menu opens.
    connect(view, &QMenu::aboutToShow, this, Guard([this] { UpdateActions(); }));
}

void TIconAdjustingWindow::Bind()
{
    // Connects a command by name and wraps the handler in Guard, so the handlers below need no
    // error handling of their own.
    const auto on = [this](const char* name, auto f) { connect(Action(name), &QAction::triggered, this, Guard(f)); };
    on("aFileSave", [this] {
        // The code has to be set before close, since closeEvent reads it to choose between
        // accepted and rejected.
        ResultCode = 's';
        close();
    });
    on("aFileExit", [this] {
        ResultCode = 'c';
        close();
    });
    on("aEditCopy", [this] { Copy(); });
    on("aEditPaste", [this] { Paste(); });
    on("aEditSelectAll", [this] {
        // An empty selection stands for the whole picture, so selecting everything means clearing
        // it.
        ui->img->SetSelection(QRect());
        RebuildPending = true;
    });
    on("aDisplayZoomIn", [this] {
        ui->img->ZoomIn();
        UpdateActions();
    });
    on("aDisplayZoomOut", [this] {
        ui->img->ZoomOut();
        UpdateActions();
    });
    on("aDisplayAutoZoom", [this] {
        ui->img->SetAutoZoom(true);
        UpdateActions();
    });
    on("aZoom100", [this] {
        ui->img->SetZoom(1);
        UpdateActions();
    });
    // The other factors carry no command of their own; choosing one sets it.
    const std::pair<const char*, double> factors[] = {
        {"aZoom200", 2}, {"aZoom400", 4}, {"aZoom800", 8}, {"aZoom1000", 10}, {"aZoom1600", 16}};
    // The factor is copied into the handler, because the loop's variables are gone by the time the
    // command runs.
    for (const auto& [name, factor] : factors)
        on(name, [this, f = factor] {
            ui->img->SetZoom(f);
            UpdateActions();
        });
    on("aHelpContents", [] { ShowHelpFile(); });
    on("aRotate90", [this] { RotateOrFlip(QStringLiteral("R")); });
    on("aRotate270", [this] { RotateOrFlip(QStringLiteral("L")); });
    on("aFlipH", [this] { RotateOrFlip(QStringLiteral("H")); });
    on("aFlipV", [this] { RotateOrFlip(QStringLiteral("V")); });
    on("aPickTransparentColor", [this] { StartPicking(); });
    on("aDrawSelection", [this] {
        if (!picking_)
            ui->img->setCursor(Qt::CrossCursor);
        UpdateActions();
    });
    on("aDrawSelectTrColor", [this] { ChooseColor(TransparentColor, true); });
    on("aDefault", [this] { DefaultSettings(); });
    on("aTest", [this] { ShowTestIcon(*PlainIcon, {}, Module); });
    on("aResamplingFilter", [this] { SelectFilter(FilterRunner); });

    // OK applies even without sizes: the caller gets an icon without images.
    connect(ui->btOK, &QPushButton::clicked, this, [this] {
        ResultCode = 's';
        close();
    });
    connect(ui->btCancel, &QPushButton::clicked, Action("aFileExit"), &QAction::trigger);
    connect(ui->btDefault, &QPushButton::clicked, Action("aDefault"), &QAction::trigger);
    connect(ui->btSelrf, &QPushButton::clicked, Action("aResamplingFilter"), &QAction::trigger);
    ui->btPickColor->OnClick = [this] { Guard([this] { StartPicking(); })(); };
    ui->btIcontrColor24->OnClick = [this] { Guard([this] { ChooseColor(TransparentColor, true); })(); };
    ui->btColorColorize->OnClick = [this] {
        Guard([this] {
            ChooseColor(ColorizeColor, false);
        })();
    };
    ui->btColorMergeBG->OnClick = [this] { Guard([this] { ChooseColor(MergeBGColor, false); })(); };

    // At once: sizes and transparency modes. At idle: the resampling boxes.
    for (int i = 0; i < 6; ++i)
        connect(SizeBox(*ui, i), &QCheckBox::clicked, this, Guard([this] { RebuildBaseIcon(); }));
    // The clicked signal is used since it comes from the user alone: StartPicking and
    // DefaultSettings check these buttons in code without starting a rebuild.
    for (QRadioButton* b : {ui->rbIcontrNone, ui->rbIcontrColor, ui->rbIcontrLeftBottom})
        connect(b, &QRadioButton::clicked, this, Guard([this] { RebuildBaseIcon(); }));
    // These react to toggles made by code as well, but just set the flag, so several changes in a
    // row cost one rebuild.
    for (QCheckBox* b : {ui->cbIconszShrink, ui->cbIconszZoom, ui->cbIconszStoreProportions, ui->cbIconszSmooth})
        connect(b, &QCheckBox::toggled, this, [this] { RebuildPending = true; });
    // Shared by the effect controls. While updating_ is set, their signals are ignored, and the
    // code that set it is responsible for the refresh afterwards.
    const auto result = Guard([this] {
        if (!updating_)
            UpdateResult();
    });
    for (QSlider* s : {ui->trHue, ui->trSaturation, ui->trLightness, ui->trOpacity, ui->trSharpness})
        connect(s, &QSlider::valueChanged, this, result);
    for (QCheckBox* b : {ui->cbColorize, ui->cbMergeBG})
        connect(b, &QCheckBox::toggled, this, result);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 6; ++i)
            connect(PerSizeBox(*ui, row, i), &QCheckBox::toggled, this, result);
    connect(ui->lbStyles, &QListWidget::currentRowChanged, this, result);
    // Dragging a selection can report many changes; each sets the flag, and one rebuild at idle
    // covers them.
    ui->img->OnSelectionChange = [this] { RebuildPending = true; };
    ui->img->OnPickMove = [this](const QPoint& p) { Guard([this, p] { PickMove(p); })(); };
    ui->img->OnPickEnd = [this](const QPoint& p) { Guard([this, p] { EndPicking(p); })(); };
}

void TIconAdjustingWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done once, so a size the user gives the window is kept when it is shown again.
    if (firstShow_) {
        firstShow_ = false;
        ApplyMenuImages();
        // Its design size, or more where the contents ask for more (larger fonts); a screen with
        // less room makes it smaller when it is placed, and its work area scrolls.
        resize(size().expandedTo(sizeHint()));
        ui->img->SetAutoZoom(ui->img->AutoZoom());
    }
}

void TIconAdjustingWindow::closeEvent(QCloseEvent* event)
{
    // A colour pick still under way is ended with a point outside the picture. That yields no
    // colour but restores the cursor and the selection, so the reused window does not open again
    // in picking mode.
    if (picking_)
        EndPicking(QPoint(-1, -1));
    QDialog::closeEvent(event);
    // Closing by the title bar leaves ResultCode at 0, which counts as rejected.
    if (event->isAccepted())
        done(ResultCode == 's' ? QDialog::Accepted : QDialog::Rejected);
}

void TIconAdjustingWindow::keyPressEvent(QKeyEvent* event)
{
    ClearError();
    QDialog::keyPressEvent(event);
}

bool TIconAdjustingWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only clears the message; the event is passed on, so the click still selects or picks.
    if (event->type() == QEvent::MouseButtonPress && (watched == ui->img || watched == ui->pnSrc))
        ClearError();
    return QDialog::eventFilter(watched, event);
}

// Tries the ways of reading a file in turn: the best image of an icon, a reader for one picture, a
// reader for bitmap and mask, and last the general loader. Whatever the way, the view receives a
// 32-bit picture and a flag saying whether its alpha means anything.
bool TIconAdjustingWindow::LoadSource(const QString& path)
{
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    const QString ext = QFileInfo(path).suffix().toLower();
    std::unique_ptr<TBitmap> picture;
    bool alpha = true;
    const TFileFormat* format = FileFormatOfKind(kind);
    // Icon formats are reduced to one image, the best match for 48 x 48 at 32 bits.
    if (format && format->BestOfIcon && format->ReadIcon) {
        TIcon icon;
        format->ReadIcon(path, icon, 0);
        picture = BestImageOf(icon);
    } else if (const TFileFormat* one = format && format->ReadOnePicture ? format : FileFormatByExtension(ext);
               one && one->ReadOnePicture) {
        picture = std::make_unique<TBitmap>();
        one->ReadOnePicture(path, *picture);
        alpha = picture->PixelFormat() == pf32bit;
    } else if (format && format->ReadPicture && !format->LoaderReads) {
        TBitmap bitmap, mask;
        picture = std::make_unique<TBitmap>();
        // True means the mask is to be merged into the alpha channel. Otherwise the bitmap is
        // taken alone, and its depth decides whether it has alpha.
        if (format->ReadPicture(path, 80, true, bitmap, mask)) {
            ImageMaskToBitmap32(bitmap, &mask, *picture);
            ZeroTransparentPixels32(*picture);
        } else {
            picture->Assign(bitmap);
            alpha = picture->PixelFormat() == pf32bit;
        }
    } else {
        // An Exception of this loader becomes the "unknown format" message below; those thrown by
        // the readers above pass to the caller.
        try {
            TBitmapFix32 loaded;
            LoadImageFileToBitmap(path, loaded);
            picture = std::make_unique<TBitmap>();
            picture->Assign(loaded.Bitmap());
        } catch (const Exception&) {
            picture.reset();
        }
        alpha = picture && picture->PixelFormat() == pf32bit;
    }
    // On failure the view keeps its earlier picture and LastSourcePath stays, so asking for the
    // same path again makes another attempt.
    if (!picture || picture->Empty()) {
        ShowError(SUnknownFileFormat + QStringLiteral(": ") + path);
        return false;
    }
    if (!alpha) {
        // Opaque pictures are kept as 32 bits with every alpha 255.
        picture->SetPixelFormat(pf32bit);
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                SetPixel32(*picture, x, y, GetPixel32(*picture, x, y) | 0xFF000000u);
    }
    sourceKind_ = int(kind);
    sourceExt_ = ext;
    // These formats start with a sharpness of 6 when both sides are at least 49 pixels: a JPEG of
    // 100 x 100 gets 6, one of 100 x 48 gets 0. DefaultSettings returns to the same value.
    const bool sharpKind = kind == fkJpeg || kind == fkTiff || QStringList{"jp2", "jpe", "j2k", "j2c"}.contains(ext);
    DefaultSharpness = sharpKind && picture->Width() >= 49 && picture->Height() >= 49 ? 6 : 0;
    // Moving the slider would otherwise run UpdateResult on the BaseIcon of the previous picture.
    updating_ = true;
    ui->trSharpness->setValue(DefaultSharpness);
    updating_ = false;
    // Taken now because the picture is moved into the view on the next line and the pointer is
    // null after that.
    const int width = picture->Width();
    ui->img->SetPicture(std::move(picture), alpha);
    ClearError();
    ui->lbSource->setText(path);
    LastSourcePath = path;
    SetSizeBoxes(width);
    RebuildBaseIcon();
    return true;
}

// Switches off sizes far above the picture's width: at 200 the 256 box is cleared and the 128 box
// stays as it is. Nothing is switched back on for a wider picture later, except 24 for a width of
// exactly 24. Setting the boxes in code starts no rebuild, so the caller has to do it.
void TIconAdjustingWindow::SetSizeBoxes(int width)
{
    if (width < 240)
        ui->cb256->setChecked(false);
    if (width < 120)
        ui->cb128->setChecked(false);
    if (width == 24)
        ui->cb24->setChecked(true);
}

// The colour is clNone unless the mode is trColor. "By colour" with no colour picked yet counts as
// no transparency.
int TIconAdjustingWindow::TransparencyMode(TColor& color) const
{
    color = clNone;
    if (ui->rbIcontrColor->isChecked()) {
        if (TransparentColor == ColorNone)
            return trNone;
        color = TransparentColor;
        return trColor;
    }
    return ui->rbIcontrLeftBottom->isChecked() ? trBottomLeft : trNone;
}

// 0 means no smoothing and wins over the chosen filter. The automatic choice goes by the size of
// the whole picture, even when just a selection is converted.
int TIconAdjustingWindow::EngineFilter() const
{
    if (!ui->cbIconszSmooth->isChecked())
        return 0;
    if (FilterIndex != AutoFilterIndex)
        return FilterIndex;
    const TBitmap* p = ui->img->Picture();
    return p && (p->Width() > 48 || p->Height() >= 48) ? 5 : 4;
}

void TIconAdjustingWindow::RebuildBaseIcon()
{
    // While a colour is being picked the selection is cleared for the time being, so a rebuild
    // would use the wrong area. RebuildPending is left as it is, and EndPicking sets it.
    if (picking_)
        return;
    RebuildPending = false;
    const TBitmap* picture = ui->img->Picture();
    if (!picture || picture->Empty())
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The destructor puts the cursor back on every way out, including an exception from the
    // engine.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The picture, or its selection, as 24 or 32 bits.
    const QRect sel = ui->img->Selection();
    const QRect area = sel.isEmpty() ? QRect(0, 0, picture->Width(), picture->Height()) : sel;
    TBitmap source(area.width(), area.height(), pf32bit);
    // Rows are copied as raw bytes, 4 to a pixel, so the picture must be 32-bit and the selection
    // must lie inside it. A selection starting at x = 10 begins at byte 40 of its row.
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(picture->ScanLine(area.top() + y) + 4 * area.left(), 4 * area.width(), source.ScanLine(y));
    // An opaque picture goes to the engine as 24 bits, so the filled-in alpha of 255 is not taken
    // for real transparency data.
    if (!ui->img->HasAlpha())
        source.SetPixelFormat(pf24bit);
    TColor color = clNone;
    const int mode = TransparencyMode(color);
    bool sizes[6];
    for (int i = 0; i < 6; ++i)
        sizes[i] = SizeBox(*ui, i)->isChecked();
    MakeIconFromBitmap(source, *BaseIcon, ui->cbIconszZoom->isChecked(), ui->cbIconszShrink->isChecked(),
                       ui->cbIconszStoreProportions->isChecked(), EngineFilter(), mode, color, sizes);
    UpdateResult();
}

TAdjustEffects TIconAdjustingWindow::Effects() const
{
    TAdjustEffects e;
    e.Hue = ui->trHue->value();
    e.Saturation = ui->trSaturation->value();
    e.Lightness = ui->trLightness->value();
    e.Opacity = ui->trOpacity->value();
    e.Sharpness = ui->trSharpness->value();
    e.Colorize = ui->cbColorize->isChecked();
    e.ColorizeColor = ColorizeColor;
    e.MergeBG = ui->cbMergeBG->isChecked();
    e.MergeBGColor = MergeBGColor;
    for (int i = 0; i < 6; ++i) {
        e.Style[i] = PerSizeBox(*ui, 0, i)->isChecked();
        e.Effects[i] = PerSizeBox(*ui, 1, i)->isChecked();
        e.Shadow[i] = PerSizeBox(*ui, 2, i)->isChecked();
    }
    // A list without a current row reports -1, which is turned into 0, the "(none)" row.
    e.StyleIndex = std::max(0, ui->lbStyles->currentRow());
    return e;
}

void TIconAdjustingWindow::UpdateResult()
{
    // The qualifier is needed because the method hides the free function of the same name. The
    // effects are worked out from BaseIcon each time, so moving a slider back and forth does not
    // add them up.
    glint::UpdateResult(*BaseIcon, Effects(), Styles.get(), TAdjustIcons{RichIcon.get(), PlainIcon.get(), ThumbIcon.get()});
    // The previews are painted at once, while the style thumbnails wait for the next idle pass so
    // that dragging a slider stays quick.
    ThumbnailsPending = true;
    for (int s : PreviewSizes)
        PaintPreview(s);
    UpdateActions();
}

void TIconAdjustingWindow::PaintPreview(int size)
{
    QLabel* labels[4] = {ui->pb16, ui->pb24, ui->pb32, ui->pb48};
    QLabel* label = labels[size == 16 ? 0 : size == 24 ? 1 : size == 32 ? 2 : 3];
    const int w = std::max(label->width(), size), h = std::max(label->height(), size);
    const QColor face = ui->gbResult->palette().color(QPalette::Window);
    // TColor keeps red in the lowest byte and blue in the third, the reverse of Qt's order.
    const TColor bg = TColor(face.red() | face.green() << 8 | face.blue() << 16);
    TBitmap back(w, h, pf24bit);
    FillBitmap(back, bg);
    QImage shown;
    // Previews show 32-bit images alone. If the icon has none in this size, the label shows the
    // plain background in a sunken frame.
    if (const TIconImage* image = RichIcon->FindImage(size, size, 32); image && image->GetBitsPerPixel() == 32) {
        TBitmap bitmap;
        image->Render(nullptr, &bitmap, ColorNone, nullptr);
        // In a 52-pixel label size 16 starts at 18 and size 48 at 2. A margin under 2 pixels is
        // dropped, and the image then starts at the edge.
        int x = (w - size) / 2, y = (h - size) / 2;
        if (x < 2)
            x = 0;
        if (y < 2)
            y = 0;
        DrawBitmap32ToDC(bitmap, back, x, y, size, size, bg);
        shown = BitmapToQImage(back);
        label->setFrameStyle(QFrame::NoFrame);
    } else {
        shown = BitmapToQImage(back);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    label->setPixmap(QPixmap::fromImage(shown));
}

void TIconAdjustingWindow::RebuildThumbnails()
{
    ThumbnailsPending = false;
    const QColor base = ui->lbStyles->palette().color(QPalette::Base);
    MakeStyleThumbnails(*ThumbIcon, Styles.get(), TColor(base.red() | base.green() << 8 | base.blue() << 16), *Strip);
    const QImage strip = BitmapToQImage(*Strip);
    // The strip holds one 48-pixel slot per list row, "(none)" included, so row 3 is cut out at y
    // = 144.
    for (int k = 0; k < ui->lbStyles->count(); ++k)
        ui->lbStyles->item(k)->setIcon(QIcon(QPixmap::fromImage(strip.copy(0, k * ThumbSlot, ThumbSlot, ThumbSlot))));
}

// Runs the postponed work. The base icon comes first because its rebuild flags the thumbnails,
// which are then made in the same pass. A hidden window does nothing and keeps its flags for when
// it is shown.
void TIconAdjustingWindow::IdleUpdate()
{
    if (!isVisible())
        return;
    if (RebuildPending)
        RebuildBaseIcon();
    if (ThumbnailsPending)
        RebuildThumbnails();
}

void TIconAdjustingWindow::UpdateActions()
{
    // PlainIcon is what the caller receives, so saving and testing by command need at least one
    // image in it.
    const bool images = PlainIcon->Images().Count() > 0;
    Action("aFileSave")->setEnabled(images);
    Action("aTest")->setEnabled(images);
    const int percent = int(std::lround(ui->img->Zoom() * 100));
    Action("aZoom100")->setChecked(percent == 100);
    Action("aZoom200")->setChecked(percent == 200);
    Action("aZoom400")->setChecked(percent == 400);
    Action("aZoom800")->setChecked(false);
    Action("aZoom1000")->setChecked(false);
    Action("aZoom1600")->setChecked(false);
    Action("aDisplayAutoZoom")->setChecked(ui->img->AutoZoom());
    // Qt flips the mark of a checkable action before its handler runs, so the marks are set from
    // the real state here: picking and selecting exclude each other.
    Action("aPickTransparentColor")->setChecked(picking_);
    Action("aDrawSelection")->setChecked(!picking_);
    // The clipboard may offer no data object at all, hence the null test below.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    Action("aEditPaste")->setEnabled(data && data->hasImage());
}

// Resets styles, effects, the transparency mode and the resampling boxes as one change: updating_
// holds back a result for each control, and a single rebuild follows at idle. The size boxes, the
// chosen colours and FilterIndex keep their values.
void TIconAdjustingWindow::DefaultSettings()
{
    updating_ = true;
    ui->lbStyles->setCurrentRow(0);
    ui->rbIcontrNone->setChecked(true);
    for (QSlider* s : {ui->trHue, ui->trSaturation, ui->trLightness, ui->trOpacity})
        s->setValue(0);
    // Goes back to the value LoadSource found fitting for this picture, which need not be 0.
    ui->trSharpness->setValue(DefaultSharpness);
    ui->cbColorize->setChecked(false);
    ui->cbMergeBG->setChecked(false);
    ui->cbIconszShrink->setChecked(true);
    ui->cbIconszZoom->setChecked(false);
    ui->cbIconszStoreProportions->setChecked(true);
    ui->cbIconszSmooth->setChecked(true);
    for (int i = 0; i < 6; ++i) {
        PerSizeBox(*ui, 0, i)->setChecked(true);
        PerSizeBox(*ui, 1, i)->setChecked(true);
        PerSizeBox(*ui, 2, i)->setChecked(false);
    }
    updating_ = false;
    RebuildPending = true;
}

void TIconAdjustingWindow::ShowError(const QString& text)
{
    ui->lbSourceC->hide();
    ui->lbSource->hide();
    ui->lbError->setText(text);
    ui->lbError->show();
    // Starting a running timer begins it anew, so a second message gets its full five seconds too.
    tmErr_->start();
}

void TIconAdjustingWindow::ClearError()
{
    // isHidden is asked, not isVisible: an error can be set before the window is shown, and then
    // the label is not visible yet although it has not been hidden.
    if (ui->lbError->isHidden())
        return;
    tmErr_->stop();
    ui->lbError->clear();
    ui->lbError->hide();
    ui->lbSourceC->show();
    ui->lbSource->show();
}

// Enters picking mode, keeping the cursor and the selection for EndPicking to restore. A second
// call is ignored, as it would save the picking cursor and the cleared selection over the real
// ones.
void TIconAdjustingWindow::StartPicking()
{
    if (picking_)
        return;
    picking_ = true;
    savedCursor_ = ui->img->cursor();
    const QPixmap image(QStringLiteral(":/cursors/colorpick.png"));
    ui->img->setCursor(image.isNull() ? QCursor(Qt::CrossCursor) : QCursor(image, 7, 7));
    ui->rbIcontrColor->setChecked(true);
    savedSelection_ = ui->img->Selection();
    // The handler is taken off while the selection is cleared, so that this temporary change is
    // not treated as one made by the user.
    const auto keep = ui->img->OnSelectionChange;
    ui->img->OnSelectionChange = nullptr;
    ui->img->SetSelection(QRect());
    ui->img->OnSelectionChange = keep;
    ui->img->Picking = true;
    UpdateActions();
}

void TIconAdjustingWindow::PickMove(const QPoint& p)
{
    const TBitmap* picture = ui->img->Picture();
    // Starts from no colour, so a point outside the picture or on a transparent pixel takes back
    // the colour shown before.
    TransparentColor = ColorNone;
    if (picture && p.x() >= 0 && p.y() >= 0 && p.x() < picture->Width() && p.y() < picture->Height()) {
        const uint32_t pixel = GetPixel32(*picture, p.x(), p.y());
        // Where the picture is transparent there is no colour to take.
        if (!ui->img->HasAlpha() || pixel >> 24 != 0)
            TransparentColor = TColor((pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16);
    }
    SetSwatch(ui->btIcontrColor24, TransparentColor);
}

void TIconAdjustingWindow::EndPicking(const QPoint& p)
{
    if (!picking_)
        return;
    // The last point is taken like any other move, so the colour under the release is the one that
    // counts.
    PickMove(p);
    picking_ = false;
    ui->img->Picking = false;
    ui->img->setCursor(savedCursor_);
    const auto keep = ui->img->OnSelectionChange;
    ui->img->OnSelectionChange = nullptr;
    ui->img->SetSelection(savedSelection_);
    ui->img->OnSelectionChange = keep;
    // The selection came back without its handler, so the rebuild for the new colour has to be
    // asked for here.
    RebuildPending = true;
    UpdateActions();
}

// The dialog reports each filter tried through the callback, which stores it at once so that the
// idle pass can show its effect.
void TIconAdjustingWindow::SelectFilter(const TDialogRunner& runner)
{
    // Kept because the callback overwrites FilterIndex while the dialog is still open.
    const int remembered = FilterIndex;
    const int chosen = SelectResampleFilter(
        FilterIndex,
        [this](int index) {
            FilterIndex = index;
            RebuildPending = true;
        },
        runner);
    if (chosen < 0) {
        FilterIndex = remembered;
    } else {
        FilterIndex = chosen;
        // Filter 0 and a cleared smoothing box mean the same to EngineFilter, so the box follows
        // the choice.
        ui->cbIconszSmooth->setChecked(chosen != 0);
    }
    // Needed after a cancel as well, since the icon may have been built with a filter that was
    // just tried.
    RebuildPending = true;
}

// The colour is passed by reference to one of the window's own fields. Its address later decides
// which check box belongs to it, so a copy must not be passed.
void TIconAdjustingWindow::ChooseColor(TColor& color, bool transparent)
{
    TColor chosen = color == ColorNone ? clWhite : color;
    if (!AskColor(chosen, ColorNone))
        return;
    color = ColorToRGB(chosen) & 0xFFFFFF;
    // The transparent colour goes into making the base icon and needs a rebuild; the two effect
    // colours need just UpdateResult.
    if (transparent) {
        SetSwatch(ui->btIcontrColor24, color);
        ui->rbIcontrColor->setChecked(true);
        RebuildPending = true;
        return;
    }
    PaintColorButtons();
    QCheckBox* box = &color == &ColorizeColor ? ui->cbColorize : ui->cbMergeBG;
    // A box already checked sends no signal and an unchecked one would, so the signal is muted and
    // the result is updated once in either case.
    updating_ = true;
    box->setChecked(true);
    updating_ = false;
    UpdateResult();
}

void TIconAdjustingWindow::PaintColorButtons()
{
    SetSwatch(ui->btColorColorize, ColorizeColor);
    SetSwatch(ui->btColorMergeBG, MergeBGColor);
}

void TIconAdjustingWindow::RotateOrFlip(const QString& how)
{
    TBitmap* picture = ui->img->Picture();
    if (!picture)
        return;
    // The angle runs counter-clockwise: a turn to the right is 270 and one to the left 90.
    if (how == QLatin1String("R"))
        RotateBitmapRightAngle(*picture, 270);
    else if (how == QLatin1String("L"))
        RotateBitmapRightAngle(*picture, 90);
    else if (how == QLatin1String("H"))
        FlipBitmapHorizontal(*picture);
    else
        FlipBitmapVertical(*picture);
    // The bitmap was changed in place behind the view's back, so the view has to be told before
    // the icon is rebuilt from it.
    ui->img->PictureChanged();
    RebuildBaseIcon();
}

// Puts the source picture or its selected part on the clipboard, not the adjusted icon.
void TIconAdjustingWindow::Copy()
{
    const TBitmap* picture = ui->img->Picture();
    if (!picture)
        return;
    QImage image = BitmapToQImage(*picture);
    const QRect sel = ui->img->Selection();
    if (!sel.isEmpty())
        image = image.copy(sel);
    QApplication::clipboard()->setImage(image);
}

void TIconAdjustingWindow::Paste()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return;
    auto picture = std::make_unique<TBitmap>();
    // Converted first so that the bitmap has 32 bits, as the row copy in RebuildBaseIcon expects.
    // Whether its alpha counts is taken from the clipboard image before the conversion.
    QImageToBitmap(image.convertToFormat(QImage::Format_ARGB32), *picture);
    picture->SetPixelFormat(pf32bit);
    ui->img->SetPicture(std::move(picture), image.hasAlphaChannel());
    RebuildBaseIcon();
}

bool ExecuteIconAdjusting(TAppWindows& windows, const QString& path, TIcon& icon,
                          const TDialogRunner& runner, const TCommonDialogs* module)
{
    // The window is made on first use and kept by windows, so later calls find the picture and
    // settings of the last one.
    if (!windows.IconAdjusting)
        windows.IconAdjusting = windows.Keep(new TIconAdjustingWindow(windows.GeneralSettings().View, QApplication::activeWindow()));
    TIconAdjustingWindow& window = *windows.IconAdjusting;
    // The same path is not read again. If loading fails the window still opens and shows the error
    // in it.
    if (path != window.LastSourcePath)
        window.LoadSource(path);
    // Cleared for each run; an 's' left from an earlier one would make a window closed by its
    // title bar count as applied.
    window.ResultCode = 0;
    window.Module = module;
    ExecDialog(window, runner);
    // The decision comes from ResultCode and not from the dialog's return value, so whatever
    // answers in place of the user must set it too.
    if (window.ResultCode != 's')
        return false;
    icon.Assign(window.PlainIcon.get());
    return true;
}

} // namespace glint
