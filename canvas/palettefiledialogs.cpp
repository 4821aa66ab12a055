/*
 * Offers Qt's file dialog with a preview pane for opening and saving palette files. A change of
 * selection goes through SchedulePreview and a zero-interval timer to UpdatePreview, which finds
 * the kind of the file and fills picture_ with either palette swatches or the picture itself;
 * LayoutImage then scales that into the pane. ShowFullPreview reads some kinds again from the file
 * and otherwise shows picture_. Pane, label and button all follow picture_, file_ and kind_, which
 * ClearPreview resets together. The save dialog is the open dialog with another mode, filter and
 * default suffix, and the registration function hands makers of both to the canvas.
 */
#include "canvas/palettefiledialogs.h"
#include "iconformats/fileformats.h"

#include "foundation/filesystem.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/palettesources.h"
#include "iconformats/imagebridge.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "platform/graphic.h"
#include "appbase/appexception.h"
#include "appbase/filedialog.h"
#include "appbase/services.h"
#include "appbase/model/settings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace glint {

// Paletted depths are named by their number of colours, since the text ends a size: a 4-bit
// picture of 48 by 16 reads "48x16x16".
QString PalDepthName(TPixelFormat format)
{
    switch (format) {
    case pfDevice: return QStringLiteral("Device");
    case pf1bit: return QStringLiteral("2");
    case pf4bit: return QStringLiteral("16");
    case pf8bit: return QStringLiteral("256");
    case pf15bit: return QStringLiteral("15bpp");
    case pf16bit: return QStringLiteral("16k");
    case pf24bit: return QStringLiteral("16M");
    case pf32bit: return QStringLiteral("32bpp");
    default: return QStringLiteral("Custom");
    }
}

// Whole names are tested first, then the first letter of the class name is dropped and the rest
// compared by its beginning, so "TJPEGImage" becomes "JPEGIMAGE" and gives "JPEG". PreviewPicture
// compares the results with "WMF" and "XPM", so those two texts must change in both places.
QString PalPictureKindText(const QString& className)
{
    if (className == QLatin1String("TBitmapFix32"))
        return QStringLiteral("BMP");
    if (className.contains(QLatin1String("Metafile"), Qt::CaseInsensitive))
        return QStringLiteral("WMF");
    if (className == QLatin1String("TIconProject"))
        return QStringLiteral("ICPR");
    const QString rest = className.toUpper().mid(1);
    static const char* const kinds[][2] = {{"GIF", "GIF"}, {"JPEG", "JPEG"}, {"ANI", "ANI"}, {"WAP", "WBMP"},
                                           {"PSD", "PSD"}, {"PNG", "PNG"},   {"XBM", "XBM"}, {"XPM", "XPM"}};
    for (const auto& k : kinds)
        if (rest.startsWith(QLatin1String(k[0])))
            return QLatin1String(k[1]);
    return QStringLiteral("Picture");
}

// The description names fewer patterns than the masks after it: the first entry also takes
// resource scripts, icons, cursors and projects. A new readable type needs its mask in the
// combined entries as well as in its own.
const QString PaletteOpenFilter = QStringLiteral(
    "Palettes and images (*.pal;*.act;*.bmp;*.gif)|*.act;*.pal;*.rc;*.bmp;*.ico;*.gif;*.png;*.icpr;*.cur;*.ani|"
    "Palettes (*.pal;*.act;*.rc)|*.act;*.pal;*.rc|"
    "Images (*.bmp;*.gif;*.png;*.ico)|*.bmp;*.ico;*.gif;*.png;*.icpr;*.cur;*.ani|"
    "Microsoft\u00AE palette (*.pal)|*.pal|"
    "Color tables (*.act)|*.act|"
    "Color table resource (*.rc)|*.rc|"
    "All files (*.*)|*.*");
// The extension of the chosen entry becomes the dialog's default suffix, and
// TPalPanel::SavePaletteFile picks its writer by such a suffix. An entry added here needs a branch
// there, or the file is written as a RIFF palette under the new extension.
const QString PaletteSaveFilter = QStringLiteral("MS\u00AE Palette (*.pal)|*.pal|"
                                                 "Color Table (*.act)|*.act|"
                                                 "Color Table Resource (*.rc)|*.rc|"
                                                 "GIF Image (*.gif)|*.gif|"
                                                 "PNG Image (*.png)|*.png|"
                                                 "Pascal TRGB Const (*.pas)|*.pas");

namespace {

// Kinds whose palette the pane shows as swatches.
bool IsPaletteKind(TFileKind kind, const QString& ext)
{
    // The format table may have no row for the kind, so the pointer is tested before its swatch
    // flag is read.
    const TFileFormat* format = FileFormatOfKind(kind);
    if (format && format->PaletteSwatches)
        return true;
    // These three are accepted by extension alone, whatever kind was detected. The comparison is
    // case-sensitive, so ext must come in lower case.
    return ext == QLatin1String("pal") || ext == QLatin1String("act") || ext == QLatin1String("rc");
}

} // namespace

// Builds the pane, puts it beside Qt's own widgets and connects the signals that lead to a
// preview. The settings are kept by reference and must outlive the dialog.
TOpenPalDialog::TOpenPalDialog(const TViewSettings& settings, QWidget* owner) : QFileDialog(owner), settings_(settings)
{
    // The pane joins Qt's own dialog; the desktop's native one takes no extra controls.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);

    PicturePanel = new QFrame(this);
    PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    PicturePanel->setFrameShape(QFrame::NoFrame);
    auto* pane = new QVBoxLayout(PicturePanel);
    pane->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    PictureLabel = new QLabel(QStringLiteral("Picture"), PicturePanel);
    PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    PictureLabel->setFixedHeight(22);
    PreviewButton = new QToolButton(PicturePanel);
    PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    PreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    PreviewButton->setToolTip(QStringLiteral("Preview"));
    PreviewButton->setAutoRaise(true);
    PreviewButton->setEnabled(false);
    top->addWidget(PictureLabel, 1);
    top->addWidget(PreviewButton);
    pane->addLayout(top);
    PaintPanel = new QFrame(PicturePanel);
    PaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    PaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PaintPanel->setLineWidth(2);
    PaintPanel->setMinimumSize(160, 200);
    PaintPanel->setAutoFillBackground(true);
    pane->addWidget(PaintPanel, 1);
    PaintBox = new QLabel(PaintPanel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    // Two filters with different jobs: the box reports double clicks, the panel around it reports
    // resizes. Both arrive in eventFilter.
    PaintBox->installEventFilter(this);
    PaintPanel->installEventFilter(this);
    PicturePanel->setFixedWidth(190);

    // The pane takes a new last column over all rows of Qt's grid: with three columns, numbered 0
    // to 2, it goes into column 3. This relies on the non-native dialog, which is the one that has
    // a widget layout.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(PicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);

    SetDialogFilter(*this, PaletteOpenFilter, 1);
    connect(PreviewButton, &QToolButton::clicked, this, Guard([this] { ShowFullPreview(); }));
    // The preview is made once the events that came before it are handled: a large picture takes
    // a while to read, and read at once it kept the dialog off the screen meanwhile (the file the
    // program selects is selected before the dialog shows), so that keys typed then were lost.
    previewTimer_ = new QTimer(this);
    // Single shot with interval 0 fires once after the waiting events; a new selection meanwhile
    // restarts it, so only the last file is read.
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(0);
    connect(previewTimer_, &QTimer::timeout, this, [this] {
        // The path is copied first because CancelPreview empties pendingPreview_.
        const QString path = pendingPreview_;
        CancelPreview();
        UpdatePreview(path);
    });
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { SchedulePreview(path); });
    // A file selected without moving the current item (by name, by program) counts too.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        // A view without a model has no selection to listen to, and connecting to a null sender
        // would only bring a warning.
        if (!view->selectionModel())
            continue;
        // The comparison with file_ keeps the file already shown from being read again when the
        // selection changes. It also covers files that gave no picture, because UpdatePreview
        // keeps their name. Folders are left out by the isFile test.
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && files.first() != file_ && QFileInfo(files.first()).isFile())
                SchedulePreview(files.first());
        });
    }
    // What the user types wins: the preview of the file the program selected before the dialog
    // showed is not made any more once the user edits the name box.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textEdited, this, [this] {
            // textEdited comes only from the user's typing, not from text set by program, so the
            // name Qt writes for a selected file does not cancel that file's preview. Previews the
            // user asked for by selecting go on.
            if (programPreview_)
                CancelPreview();
        });
}

// Both the current-item and the selection signals end here, so one click may call this twice for
// the same file.
void TOpenPalDialog::SchedulePreview(const QString& fileName)
{
    // The second report of a waiting file changes nothing; in particular programPreview_ keeps the
    // value from the first report.
    if (previewTimer_->isActive() && fileName == pendingPreview_)
        return;
    pendingPreview_ = fileName;
    // A selection made while the dialog is still hidden can only come from the program.
    programPreview_ = !isVisible();
    previewTimer_->start();
}

// Drops the waiting preview but leaves the one already shown. With nothing waiting it has no
// effect.
void TOpenPalDialog::CancelPreview()
{
    previewTimer_->stop();
    pendingPreview_.clear();
    programPreview_ = false;
}

bool TOpenPalDialog::PreviewPending() const
{
    return previewTimer_->isActive();
}

TOpenPalDialog::~TOpenPalDialog() = default;

// Read from the palette at each call, so a changed colour scheme counts from the next preview on.
// A picture already flattened into picture_ keeps the colour it was made with.
TColor TOpenPalDialog::PanelColor() const
{
    const QColor c = PaintPanel->palette().color(QPalette::Window);
    return FromQColor(c);
}

void TOpenPalDialog::accept()
{
    if (TellTakesOneFile(*this))
        return;
    QFileDialog::accept();
}

// InitialDir serves one run only; the next run starts without it unless the caller sets it again.
bool TOpenPalDialog::Execute(const TDialogRunner& runner)
{
    if (!InitialDir.isEmpty())
        setDirectory(InitialDir);
    const bool chosen = ExecDialog(*this, runner) == QDialog::Accepted;
    // The timer is stopped before the pane is cleared. Otherwise a preview still waiting when the
    // dialog closes would be read afterwards and fill the pane again.
    CancelPreview();
    ClearPreview();
    InitialDir.clear();
    return chosen;
}

// Forgets the shown file along with its picture. A caller that still needs file_ or kind_ must
// copy them first, as UpdatePreview does.
void TOpenPalDialog::ClearPreview()
{
    picture_.Clear();
    file_.clear();
    kind_ = fkUnknown;
    colorCount_ = 0;
    metafile_ = false;
    PaintBox->clear();
    PictureLabel->setText(QStringLiteral("Picture"));
    PreviewButton->setEnabled(false);
}

// Loads the file with the reader its suffix calls for and sets label and picture_. False means no
// reader or an empty image; errors raised while loading pass on to UpdatePreview, which catches
// them.
bool TOpenPalDialog::PreviewPicture(const QString& fileName)
{
    std::unique_ptr<TGraphic> graphic = CreateStillGraphic(QFileInfo(fileName).suffix());
    if (!graphic)
        return false;
    graphic->LoadFromFile(fileName);
    TBitmap image;
    if (!GraphicToBitmap(*graphic, image) || image.Empty())
        return false;
    const QString cls = graphic->ClassName();
    const QString kind = PalPictureKindText(cls);
    // Remembered for LayoutImage, which does not resample metafiles. They also get no depth in the
    // label, while an XPM is labelled 16M whatever the bitmap's format.
    metafile_ = kind == QLatin1String("WMF");
    QString suffix;
    if (kind == QLatin1String("XPM"))
        suffix = QStringLiteral("x16M");
    else if (!metafile_)
        suffix = QStringLiteral("x") + PalDepthName(image.PixelFormat());
    // The label is made before the flattening below, so a picture with alpha is still described as
    // 32bpp though picture_ then holds 24 bits.
    PictureLabel->setText(QStringLiteral("%1 %2x%3%4").arg(kind).arg(image.Width()).arg(image.Height()).arg(suffix));
    if (image.PixelFormat() == pf32bit) {
        TBitmap flat(image.Width(), image.Height(), pf24bit);
        DrawBitmap32OnColor(image, flat, PanelColor());
        // Swapping hands the pixels over without copying them; the local bitmap takes the old
        // picture and drops it on return.
        picture_.Swap(flat);
    } else {
        picture_.Swap(image);
    }
    return true;
}

// Starts from an empty pane, so nothing of the former file stays when this one cannot be shown.
void TOpenPalDialog::UpdatePreview(const QString& fileName)
{
    ClearPreview();
    const QFileInfo info(fileName);
    // Folders, missing files and files of four bytes or fewer leave the pane empty and file_
    // blank.
    if (!info.isFile() || info.size() <= 4)
        return;
    bool shown = false;
    try {
        DetectFileKind(fileName, kind_, subKind_);
        const QString ext = GetLowerExt(fileName);
        file_ = fileName;
        // Modules get no preview, but their name and kind are still kept below.
        if (kind_ == fkModule) {
            shown = false;
        } else if (IsPaletteKind(kind_, ext)) {
            // A bitmap without colour table is shown as itself.
            bool asPicture = false;
            if (kind_ == fkBmp) {
                TBitmapFix32 bmp;
                bmp.LoadFromFile(fileName);
                // Decided by the colour table: an 8-bit bitmap shows its swatches, a 24-bit one
                // without a table shows its pixels.
                asPicture = bmp.Bitmap().PaletteSize() == 0;
            }
            if (asPicture) {
                shown = PreviewPicture(fileName);
            } else {
                // Fills picture_ with the swatches and colorCount_ with the number for the label;
                // an empty picture counts as failure.
                PreviewPaletteFile(fileName, kind_, picture_, colorCount_);
                shown = !picture_.Empty();
                if (shown)
                    PictureLabel->setText(QStringLiteral("%1 colors").arg(colorCount_));
            }
        } else {
            shown = PreviewPicture(fileName);
        }
    } catch (...) {
        // A reader's failure only means there is no preview.
        shown = false;
    }
    if (!shown) {
        // ClearPreview wipes name and kind, so they are put back afterwards. The kept name stops
        // the selection handler from reading the same failing file again and again.
        const QString keep = file_;
        const TFileKind kind = kind_;
        ClearPreview();
        file_ = keep;
        kind_ = kind;
        return;
    }
    PreviewButton->setEnabled(true);
    LayoutImage();
}

// Runs after each new preview and each resize of the panel. It works on a copy, so that repeated
// resizes scale the original picture and not an already reduced one.
void TOpenPalDialog::LayoutImage()
{
    PaintPanel->show();
    FitImageInControl(PaintBox, PaintPanel, picture_.Width(), picture_.Height(), 2);
    const QSize box = PaintBox->size();
    // One side is enough: a 400 by 100 picture in a box of 150 by 100 counts as larger.
    const bool larger = picture_.Width() > box.width() || picture_.Height() > box.height();
    TBitmap shown;
    shown.Assign(picture_);
    if (shown.PixelFormat() == pf4bit)
        shown.SetPixelFormat(pf24bit);
    // Filtering is done only for pictures reduced to fit, with a filter chosen and a box that has
    // an area. Animated cursors, GIFs and metafiles are shown without it.
    if (settings_.ResampleFilter != 0 && larger && kind_ != fkAnimatedCursor && kind_ != fkGif && !metafile_ &&
        box.width() > 0 && box.height() > 0) {
        // Both bitmaps given to the filter are 24-bit, so the picture is first drawn onto a sheet
        // of the panel's colour, whatever its own format.
        TBitmap source(shown.Width(), shown.Height(), pf24bit);
        FillBitmap(source, PanelColor());
        source.Canvas().Draw(0, 0, shown);
        TBitmap target(box.width(), box.height(), pf24bit);
        StretchBitmap24Filtered(source, target, settings_.ResampleFilter);
        shown.Swap(target);
    }
    PaintBox->setPixmap(QPixmap::fromImage(BitmapToQImage(shown)));
    PaintBox->show();
}

// The kinds listed first are read again from the file, because picture_ may hold only palette
// swatches for them. Other kinds show picture_ as it is.
void TOpenPalDialog::ShowFullPreview(const TDialogRunner& runner)
{
    TBitmap image;
    const bool own = kind_ == fkIcon || kind_ == fkAnimatedCursor || kind_ == fkBmp || kind_ == fkGif ||
                     kind_ == fkPng;
    if (own) {
        try {
            if (kind_ == fkIcon || kind_ == fkAnimatedCursor) {
                TIcon icon;
                if (kind_ == fkIcon)
                    icon.LoadFromFile(file_);
                else
                    icon.LoadFromAniFile(file_, 0);
                // An animated cursor is represented by its frame 0. If there is no best image, the
                // bitmap stays empty and the pane's picture is used below.
                if (const TIconImage* best = icon.GetBestImage(0, 0, 32))
                    best->RenderFlat(image, PanelColor());
            } else {
                TBitmapFix32 loaded;
                LoadImageFileToBitmap(file_, loaded);
                if (loaded.Bitmap().PixelFormat() == pf32bit) {
                    {
                        // Gives image the size and 24-bit format to draw on, by swapping with a
                        // fresh bitmap.
                        TBitmap flat(loaded.Width(), loaded.Height(), pf24bit);
                        image.Swap(flat);
                    }
                    DrawBitmap32OnColor(loaded.Bitmap(), image, PanelColor());
                } else {
                    image.Assign(loaded.Bitmap());
                }
            }
        } catch (...) {
            // Drops a half-made image, so that the empty test below falls back to the pane's
            // picture.
            image.Clear();
        }
    }
    if (image.Empty())
        image.Assign(picture_);

    // The form lives on the stack and runs modally; its widgets are children and go with it.
    QDialog form(this, Qt::Tool);
    form.setObjectName(QStringLiteral("PreviewForm"));
    form.setWindowTitle(QStringLiteral("Preview"));
    form.setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(&form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(&form);
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    // The same colour that pictures with alpha were flattened on, so their transparent parts merge
    // with the surroundings.
    pal.setColor(QPalette::Window, PaintPanel->palette().color(QPalette::Window));
    panel->setPalette(pal);
    outer->addWidget(panel);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(5, 5, 5, 5);
    auto* label = new QLabel(panel);
    label->setObjectName(QStringLiteral("Image"));
    // The picture stretches with the window when the user drags the size grip.
    label->setScaledContents(true);
    label->setPixmap(QPixmap::fromImage(BitmapToQImage(image)));
    inner->addWidget(label);
    // A picture of 32 by 16 opens in a window of 54 by 38; without a width the layout chooses the
    // size.
    if (image.Width() > 0)
        form.resize(image.Width() + 10 + 2 * (5 + 1), image.Height() + 10 + 2 * (5 + 1));
    CentreWindowOn(&form, nullptr);
    ExecDialog(form, runner);
}

bool TOpenPalDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is consumed here; without a picture it goes on to Qt like other events.
    if (watched == PaintBox && event->type() == QEvent::MouseButtonDblClick && !picture_.Empty()) {
        Guard([this] { ShowFullPreview(); })();
        return true;
    }
    // The pane gets its size when the dialog is laid out: the image follows.
    if (watched == PaintPanel && event->type() == QEvent::Resize && !picture_.Empty())
        LayoutImage();
    // The resize is passed on as well, so the panel still handles it. LayoutImage sets the size of
    // the box and not of the panel, so it does not call itself through this filter.
    return QFileDialog::eventFilter(watched, event);
}

// Inherits the pane, the timer and the one-file check, so an existing file selected as the target
// is previewed too. The type list set here replaces the one the base constructor put in.
TSavePalDialog::TSavePalDialog(const TViewSettings& settings, QWidget* owner) : TOpenPalDialog(settings, owner)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    SetDialogFilter(*this, PaletteSaveFilter, 1);
    // A name typed without extension takes the chosen type's.
    setDefaultSuffix(GetFilterExt(*this));
    // Follows the type however it changes (the user's pick, or a program's selectNameFilter).
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::currentIndexChanged, this, [this] { setDefaultSuffix(GetFilterExt(*this)); });
}

void RegisterPaletteDialogs(TCanvasParts& canvas, const TViewSettings& settings)
{
    // Both makers capture the settings by reference, so these must outlive the canvas parts and
    // every dialog made. The owner deletes the dialog as its parent; with a null owner that falls
    // to the caller.
    canvas.OpenPaletteDialog = [&settings](QWidget* owner) -> QFileDialog* { return new TOpenPalDialog(settings, owner); };
    canvas.SavePaletteDialog = [&settings](QWidget* owner) -> QFileDialog* { return new TSavePalDialog(settings, owner); };
}

} // namespace glint
