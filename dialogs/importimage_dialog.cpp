/*
 * Lets the user take a rectangle out of a picture from a file, the clipboard or the screen, with
 * its transparency. LoadSource reads the source into Picture and Mask, or into Icon when it has
 * frames, and ShowFrame then renders the chosen frame into Picture and Mask and draws the preview.
 * Area holds the selected rectangle in picture pixels; the mouse, the number boxes and the movable
 * frame all change it and are brought back into line by UpdateSpot and UpdateBoxes. The updating_
 * flag keeps boxes set by code from being taken for user input. AskImportImage sets the background
 * and default size, loads, runs the dialog and collects the result.
 */
#include "dialogs/importimage_dialog.h"

#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_small.h"
#include "graphics/svgpicture.h"
#include "iconformats/icon.h"
#include "iconformats/gifframes.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pictureimport.h"
#include "iconformats/filekinds.h"
#include "iconformats/fileformats.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/iconimage.h"
#include "iconformats/tgaimageen.h"
#include "platform/colormatch.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "platform/graphic.h"
#include "appbase/appexception.h"
#include "appbase/services.h"
#include "appbase/commondialogs.h"
#include "appbase/model/iconapputils.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"

#include "ui_fmImportImage.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace glint {

namespace {

constexpr int kMsgFrameOf = 72, kMsgFile = 88, kMsgClipboard = 89, kMsgScreen = 90;
// Shared by MakeMaskFromAlpha and the formats' ReadPicture, so that masks are made with one
// threshold whichever way the picture came in.
constexpr int kThreshold = 80;


// The clipboard's vector picture drawn at its own size onto white.
void LoadClipboardVector(TBitmap& picture)
{
    picture.SetPixelFormat(pf24bit);
    // Emptied first, so that every early return leaves an empty picture rather than the previous
    // one.
    picture.SetSize(0, 0);
    const QByteArray svg = RusClipboard().GetFormat(QStringLiteral("image/svg+xml"));
    if (svg.isEmpty())
        return;
    QSvgRenderer renderer(SvgForRenderer(svg));
    const QSize size = renderer.defaultSize();
    // The limit on each side bounds the memory: 8000 x 8000 pixels at 4 bytes are already 256
    // million bytes.
    if (!renderer.isValid() || size.isEmpty() || size.width() > 8000 || size.height() > 8000)
        return;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    // The painter has to let go of the image before its pixels are converted.
    painter.end();
    QImageToBitmap(image.convertToFormat(QImage::Format_RGB888), picture);
}

// Any picture through the registry; 32-bit bitmaps kept, others drawn onto 24 bits.
void LoadPlatformPicture(const QString& path, TBitmap& picture)
{
    TBitmap image;
    // The picture class is picked by the file's suffix. If there is none, or its picture cannot be
    // turned into a bitmap, the file is decoded by LoadImageFileToBitmap instead; an exception
    // from LoadFromFile goes straight to the caller.
    std::unique_ptr<TGraphic> graphic = CreateStillGraphic(QFileInfo(path).suffix());
    if (graphic) {
        graphic->LoadFromFile(path);
        if (!GraphicToBitmap(*graphic, image))
            graphic.reset();
    }
    if (!graphic) {
        TBitmapFix32 fix;
        LoadImageFileToBitmap(path, fix);
        image.Assign(fix.Bitmap());
    }
    // Kept as it is, because LoadSource makes the mask from the alpha channel, which a drawing
    // onto 24 bits would lose.
    if (image.PixelFormat() == pf32bit) {
        picture.Assign(image);
        return;
    }
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(image.Width(), image.Height());
    picture.Canvas().Draw(0, 0, image);
}

} // namespace

namespace {

// Without the canvas (tests of the shell alone): the rectangle drawn, without grips.
class TPlainSpot : public QWidget, public TImportSpot {
public:
    explicit TPlainSpot(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through to the image below, so a press on the rectangle reaches the
        // dialog's event filter and starts a new selection.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(32, 32);
    }
    QWidget* Widget() override { return this; }
    QRect Bounds() const override { return geometry(); }
    void SetBounds(const QRect& bounds) override { setGeometry(bounds); }
    bool Active() const override { return false; }
    void SetActive(bool) override {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // Qt draws a one-pixel outline one pixel beyond the rectangle's width and height. Taking
        // one off each keeps it inside: a 32 x 32 widget gets lines at 0 and 31.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

TImportImageDialog::TImportImageDialog(QWidget* parent, const TCanvasParts* canvas)
    : QDialog(parent), ui(std::make_unique<Ui::fmImportImage>())
{
    ui->setupUi(this);
    // A dialog, so that the window system keeps it with its owner; sizeable with a maximise box.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    ApplyLanguageToForm(this);
    // The label's own text is the lead that MouseMove puts before the coordinates, so it is saved
    // before the first move overwrites it.
    prefix_ = ui->lbPosition->text();
    if (canvas && canvas->ImportSpot)
        Spot = canvas->ImportSpot(ui->Image);
    if (!Spot)
        Spot = std::make_unique<TPlainSpot>(ui->Image);
    // Fires when the frame itself reports new bounds; SpotMoved then fits them to the picture and
    // updates the boxes.
    Spot->OnBoundsChange = Guard([this] { SpotMoved(); });
    for (QSpinBox* box : {ui->edLeft, ui->edTop, ui->edWidth, ui->edHeight})
        connect(box, &QSpinBox::valueChanged, this, Guard([this] { BoxesChanged(); }));
    for (QSpinBox* box : {ui->edR, ui->edG, ui->edB})
        connect(box, &QSpinBox::valueChanged, this, Guard([this] { ColorBoxesChanged(); }));
    connect(ui->cbFrame, &QComboBox::currentIndexChanged, this,
            Guard([this] { ShowFrame(ui->cbFrame->currentIndex()); }));
    connect(ui->btSelection, &QToolButton::clicked, this, Guard([this] { SetTransparencyMode(false); }));
    connect(ui->btTrans, &QToolButton::clicked, this, Guard([this] { SetTransparencyMode(true); }));
    connect(ui->btSelectAll, &QPushButton::clicked, this, Guard([this] { SelectAll(); }));
    connect(ui->btColor, &QPushButton::clicked, this, Guard([this] { ChooseTransparentColor(); }));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->Image->installEventFilter(this);
    ui->sb->viewport()->installEventFilter(this);
    ui->shColor->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is held, and the position label would
    // not follow the pointer.
    ui->Image->setMouseTracking(true);
    ui->sb->viewport()->setMouseTracking(true);
    // Uses Spot, so it has to come after the frame has been created.
    SetTransparencyMode(false);
}

TImportImageDialog::~TImportImageDialog()
{
    // The frame goes while the controls it reports to are still there.
    ui->Image->removeEventFilter(this);
    ui->shColor->removeEventFilter(this);
    Spot.reset();
}

// An empty source means the screen, the two "**clp" names mean the clipboard, and anything else is
// a file path. Returns false only when that file does not exist; reading errors not caught below
// are thrown to the caller.
bool TImportImageDialog::LoadSource(const QString& source)
{
    const bool isFile = !source.isEmpty() && source != QLatin1String("**clp") && source != QLatin1String("**clpWMF");
    if (isFile && !QFileInfo(source).isFile())
        return false;
    BeginWait();
    // A local object ends the wait state on every way out, exceptions included.
    struct EndOnExit {
        ~EndOnExit() { EndWait(); }
    } endWait;
    Icon.reset();
    Mask.SetSize(0, 0);
    hasMask_ = false;
    Kind = kindBitmap;
    QString name = source;
    // Kind changes only after the load has returned, so a reader that throws does not leave the
    // dialog marked as showing an icon.
    auto toIcon = [&](const std::function<void(TIcon&)>& load) {
        Icon = std::make_unique<TIcon>();
        load(*Icon);
        Kind = kindIcon;
    };
    if (source.isEmpty()) {
        CaptureScreen(Picture);
        name = MsgText(kMsgScreen);
    } else if (source == QLatin1String("**clpWMF")) {
        LoadClipboardVector(Picture);
        name = MsgText(kMsgClipboard);
    } else if (source == QLatin1String("**clp")) {
        RusClipboard().AssignTo(Picture);
        name = MsgText(kMsgClipboard);
    } else {
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(source, kind, sub);
        const TFileFormat* format = FileFormatOfKind(kind);
        int w = 0, h = 0;
        // The GIF reader's errors are not shown: a damaged GIF gives nothing to take.
        auto animatedGif = [&] {
            try {
                return IsAnimatedGif(source);
            } catch (const std::exception&) {
                return false;
            }
        };
        // A damaged GIF counts as not animated and goes on to the one-frame branch. If that reader
        // throws too, Picture is emptied and ShowFrame disables OK.
        if (kind == fkGif && animatedGif()) {
            toIcon([&](TIcon& i) { AddAnimatedGifFrames(source, i); });
        } else if (kind == fkGif) {
            // Its one frame with the GIF's own transparency as the mask.
            Kind = kindGif1;
            try {
                LoadGifToBitmap(source, Picture, &Mask);
            } catch (const std::exception&) {
                Picture.SetSize(0, 0);
            }
            hasMask_ = !Picture.Empty();
        } else if (kind == fkPsd) {
            toIcon([&](TIcon& i) { AddPsdImage(i, source, false, w, h); });
            // With no image added, the icon is dropped and Kind set back; otherwise ShowFrame
            // would find no frame and disable OK. The file then gets a second chance as a plain
            // picture.
            if (Icon->Images().Count() == 0) {
                Icon.reset();
                Kind = kindBitmap;
                LoadPlatformPicture(source, Picture);
            }
        } else if (!format || kind == fkJpeg || kind == fkBmp || kind == fkProject || format->IconList) {
            // The picture classes keep a JPEG's or bitmap's own colours, so that one of them can
            // be made transparent; projects and resource files show as those classes draw them.
            LoadPlatformPicture(source, Picture);
        } else if (format->ReadIcon) {
            toIcon([&](TIcon& i) { format->ReadIcon(source, i, 0x7FFFFFFF); });
        } else if (format->ReadPicture) {
            hasMask_ = format->ReadPicture(source, kThreshold, true, Picture, Mask);
        } else {
            LoadPlatformPicture(source, Picture);
        }
    }
    // A 32-bit picture's transparency goes along as a mask too, as an icon image's does: an
    // output without alpha keeps it so.
    if (Kind == kindBitmap && !hasMask_ && Picture.PixelFormat() == pf32bit && !Picture.Empty()) {
        // Only plain pictures come here: icon frames get their mask in ShowFrame, and a mask
        // delivered by a reader is not replaced.
        MakeMaskFromAlpha(Picture, Mask, kThreshold);
        hasMask_ = true;
    }
    ui->lbFile->setText(MsgText(kMsgFile) + QStringLiteral(": ") + name);
    // Lets the first frame of the new source choose a transparent colour from its own pixels.
    autoColor_ = false;
    {
        // Clearing and filling the list changes its current index, and each change would run
        // ShowFrame on a half-filled list. Signals are held back here, and ShowFrame is called
        // once afterwards.
        const QSignalBlocker block(ui->cbFrame);
        ui->cbFrame->clear();
        if (Icon)
            for (const auto& image : Icon->Images())
                ui->cbFrame->addItem(image->GetDescription());
        if (Kind == kindGif1 && !Picture.Empty())
            ui->cbFrame->addItem(QStringLiteral("%1x%2").arg(Picture.Width()).arg(Picture.Height()));
        // A one-frame GIF names its frame; there is no other to choose.
        ui->cbFrame->setEnabled(ui->cbFrame->count() > 0 && Kind != kindGif1);
        if (ui->cbFrame->count() > 0)
            ui->cbFrame->setCurrentIndex(0);
    }
    // A plain picture has no frames and passes -1, which is fine because the index selects an
    // image only for icons. An icon without images also gets -1 and ends with OK disabled.
    ShowFrame(ui->cbFrame->count() > 0 ? 0 : -1);
    return true;
}

// Brings everything that depends on the picture up to date: its bitmaps, the preview, which
// controls are enabled, the limits of the boxes, the area and the transparent colour. Only icons
// load pixels here; for the other kinds Picture and Mask stay as LoadSource left them.
void TImportImageDialog::ShowFrame(int i)
{
    // Held until the boxes have their new limits. Lowering a maximum cuts the box's value and
    // fires valueChanged, and BoxesChanged would then take the cut values for a new area.
    updating_ = true;
    TBitmap shown;
    ui->btOk->setEnabled(true);
    const TColor back = ColorToRGB(Background);
    if (Kind == kindIcon) {
        if (!Icon || i < 0 || i >= Icon->Images().Count()) {
            ui->btOk->setEnabled(false);
            Picture.SetSize(0, 0);
            Mask.SetSize(0, 0);
            hasMask_ = false;
        } else {
            // The frame replaces Picture and Mask, which Collect reads later, so what is shown is
            // also what gets imported.
            Icon->Images().Get(i)->Render(nullptr, &Picture, ColorNone, &Mask);
            // A 32-bit image's transparency goes along as a mask too: an output without alpha
            // (the canvas's selection often has none) keeps it so.
            if (Picture.PixelFormat() == pf32bit)
                MakeMaskFromAlpha(Picture, Mask, kThreshold);
            hasMask_ = !Mask.Empty();
        }
    } else if (Kind == kindGif1) {
        ui->btOk->setEnabled(!Picture.Empty());
    }
    ui->cbTransparent->setChecked(false);
    if (Kind == kindBitmap) {
        // A transparent colour can be chosen only for a picture that brings neither alpha nor a
        // mask.
        ui->cbTransparent->setEnabled(Picture.PixelFormat() != pf32bit && !hasMask_);
    } else {
        // Icons and GIFs bring their own transparency.
        ui->cbTransparent->setEnabled(false);
        TransparentColor = back;
    }
    // The preview is a separate bitmap, composed over the background colour. Picture itself stays
    // unblended, so a colour picked with the mouse is the picture's own and not the mixed one on
    // screen.
    shown.SetPixelFormat(pf24bit);
    shown.SetSize(Picture.Width(), Picture.Height());
    FillBitmap(shown, back);
    if (!Picture.Empty()) {
        if (Picture.PixelFormat() == pf32bit)
            DrawMaskedBitmap(shown, Picture, nullptr, 0, 0, back);
        else
            DrawMaskedBitmap(shown, Picture, hasMask_ ? &Mask : nullptr, 0, 0, back);
    }
    const bool colourControls = ui->cbTransparent->isEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btColor, ui->shColor, ui->edR, ui->edG, ui->edB})
        w->setEnabled(colourControls);
    // Transparency mode picks the transparent colour: without one to use it has nothing to do.
    ui->btTrans->setEnabled(colourControls);
    // The mode may still be on from an earlier frame or source; its button has just been disabled,
    // so it is switched back to selection here.
    if (!colourControls && ui->btTrans->isChecked())
        SetTransparencyMode(false);
    ui->Image->setPixmap(QPixmap::fromImage(BitmapToQImage(shown)));
    // The widget has exactly the size of the picture, which lets the mouse handlers use its
    // coordinates as picture pixels.
    ui->Image->resize(shown.Width(), shown.Height());
    ui->sbContents->resize(std::max(shown.Width(), 1), std::max(shown.Height(), 1));
    // The new size has to be known before FitToPicture, and the maxima have to be set before
    // UpdateBoxes, or the boxes would cut the area's values to the old picture.
    Area.SetPicture(Picture.Width(), Picture.Height());
    for (QSpinBox* box : {ui->edLeft, ui->edWidth})
        box->setMaximum(Picture.Width());
    for (QSpinBox* box : {ui->edTop, ui->edHeight})
        box->setMaximum(Picture.Height());
    Area.FitToPicture();
    if (!autoColor_ && colourControls && !Picture.Empty()) {
        autoColor_ = true;
        // Takes the pixel at the bottom left of the area. For an area from 0,0 to 32,32 that is
        // 0,31, since Bottom lies one past the last row. The clamps keep the point inside the
        // picture when the area reaches beyond it.
        const int x = std::clamp(Area.Area.Left, 0, Picture.Width() - 1);
        const int y = std::clamp(Area.Area.Bottom - 1, 0, Picture.Height() - 1);
        SetTransparentColor(ReadColor(Picture, x, y) & 0xFFFFFF);
    } else {
        SetTransparentColor(TransparentColor);
    }
    if (i >= 0 && ui->cbFrame->count() > 0)
        ui->lbFrame->setText(FormatText(MsgText(kMsgFrameOf), {i + 1, int(ui->cbFrame->count())}));
    updating_ = false;
    UpdateSpot();
    UpdateBoxes();
}

// Stores the colour without its top byte and shows it in the swatch and the three boxes. Red is
// the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
void TImportImageDialog::SetTransparentColor(TColor color)
{
    TransparentColor = ColorToRGB(color) & 0xFFFFFF;
    QPalette p = ui->shColor->palette();
    p.setColor(QPalette::Window, ToQColor(TransparentColor));
    ui->shColor->setPalette(p);
    // The old value is put back rather than false, because ShowFrame calls this with the flag
    // already set and still needs it. Without the flag, setting the red box would store the new
    // red with the old green and blue.
    const bool was = updating_;
    updating_ = true;
    ui->edR->setValue(int(TransparentColor & 0xFF));
    ui->edG->setValue(int(TransparentColor >> 8 & 0xFF));
    ui->edB->setValue(int(TransparentColor >> 16 & 0xFF));
    updating_ = was;
}

// Works on a copy, so Cancel keeps the colour. PickColor, when set, replaces the built-in dialog,
// which runs through ColorRunner.
void TImportImageDialog::ChooseTransparentColor()
{
    TColor c = TransparentColor;
    bool ok = false;
    if (PickColor) {
        ok = PickColor(c);
    } else {
        QColorDialog dialog(ToQColor(c), this);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        ok = ExecDialog(dialog, ColorRunner) == QDialog::Accepted;
        c = FromQColor(dialog.currentColor());
    }
    if (ok)
        SetTransparentColor(c);
}

void TImportImageDialog::ColorBoxesChanged()
{
    if (updating_)
        return;
    // The reverse of the split in SetTransparentColor: 255, 128 and 0 give 255 + 256 * 128 =
    // 33023, which is 0x80FF.
    SetTransparentColor(TColor(ui->edR->value() + 256 * ui->edG->value() + 65536 * ui->edB->value()));
}

// Keeps the two buttons opposite to each other, so that just one mode is on. The frame is hidden
// while a colour is being picked.
void TImportImageDialog::SetTransparencyMode(bool on)
{
    ui->btTrans->setChecked(on);
    ui->btSelection->setChecked(!on);
    Spot->SetActive(false);
    Spot->Widget()->setVisible(!on);
    ui->Image->setCursor(on ? Qt::PointingHandCursor : Qt::CrossCursor);
}

void TImportImageDialog::UpdateSpot()
{
    const TRect& a = Area.Area;
    // Right and Bottom lie one past the area, so the differences are its size. An empty area, as
    // at the start of a drag, still gets a frame of one pixel.
    Spot->SetBounds(QRect(a.Left, a.Top, std::max(a.Right - a.Left, 1), std::max(a.Bottom - a.Top, 1)));
}

void TImportImageDialog::SpotMoved()
{
    // The frame stays on the picture: a move stops at its edges, a resize is cut by them, so
    // that the area boxes (bounded by the picture) show the area taken.
    const QRect b = Spot->Bounds();
    const TRect& old = Area.Area;
    const int pw = Area.PictureWidth(), ph = Area.PictureHeight();
    TRect r{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
    // An unchanged size that fits the picture means a move, which is shifted back whole. With a
    // picture 100 wide and a frame 32 wide dropped at 90, dx is 68 - 90 = -22 and the area becomes
    // 68 to 100.
    if (b.width() == old.Right - old.Left && b.height() == old.Bottom - old.Top && b.width() <= pw &&
        b.height() <= ph) {
        const int dx = std::clamp(r.Left, 0, pw - b.width()) - r.Left;
        const int dy = std::clamp(r.Top, 0, ph - b.height()) - r.Top;
        r = TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    } else {
        const TRect clipped = ClampImportArea(r, pw, ph);
        if (clipped.Right > clipped.Left && clipped.Bottom > clipped.Top)
            r = clipped;
    }
    Area.Area = r;
    // QRect's right() and bottom() are the last pixel inside, hence the + 1. The frame is set
    // again only if it was corrected; should that report back here, the second pass finds nothing
    // to correct and stops.
    if (r.Left != b.left() || r.Top != b.top() || r.Right != b.right() + 1 || r.Bottom != b.bottom() + 1)
        UpdateSpot();
    UpdateBoxes();
}

void TImportImageDialog::UpdateBoxes()
{
    const bool was = updating_;
    // Four boxes change one after another; without the flag the first would make BoxesChanged read
    // a mix of new and old values.
    updating_ = true;
    const TRect& a = Area.Area;
    ui->edLeft->setValue(a.Left);
    ui->edTop->setValue(a.Top);
    ui->edWidth->setValue(a.Right - a.Left);
    ui->edHeight->setValue(a.Bottom - a.Top);
    updating_ = was;
}

// The area follows the typed values and the frame follows the area. The boxes are not written
// back, so the one being edited is left alone.
void TImportImageDialog::BoxesChanged()
{
    if (updating_)
        return;
    Area.SetBoxes(ui->edLeft->value(), ui->edTop->value(), ui->edWidth->value(), ui->edHeight->value());
    UpdateSpot();
}

void TImportImageDialog::SelectAll()
{
    Area.SelectAll();
    UpdateSpot();
    UpdateBoxes();
}

void TImportImageDialog::MouseDown(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers)
{
    // In transparency mode any button picks the colour, and a press outside the picture does
    // nothing. The mode is not available for icons and masked pictures, whose own transparency
    // counts.
    if (ui->btTrans->isChecked()) {
        if (at.x() >= 0 && at.y() >= 0 && at.x() < Picture.Width() && at.y() < Picture.Height())
            SetTransparentColor(ReadColor(Picture, at.x(), at.y()) & 0xFFFFFF);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    Spot->SetActive(false);
    Spot->Widget()->show();
    // Starts the drag that MouseMove continues and MouseUp ends; both check Dragging(), so moves
    // and releases without such a press leave the area unchanged.
    Area.BeginDrag(TPoint{at.x(), at.y()});
    UpdateSpot();
}

void TImportImageDialog::MouseMove(const QPoint& at, Qt::KeyboardModifiers modifiers)
{
    ui->lbPosition->setText(prefix_ + QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
    if (Area.Dragging()) {
        Area.DragTo(TPoint{at.x(), at.y()}, modifiers & Qt::ShiftModifier);
        UpdateSpot();
    }
}

void TImportImageDialog::MouseUp(const QPoint& at, Qt::KeyboardModifiers modifiers)
{
    if (Area.Dragging()) {
        Area.EndDrag(TPoint{at.x(), at.y()}, modifiers & Qt::ShiftModifier);
        Spot->SetActive(false);
        UpdateSpot();
    }
    // The mouse handlers write the boxes here, at release, and not on each move.
    UpdateBoxes();
}

bool TImportImageDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Qt does not support exceptions passing through its event dispatch, so they are handled here
    // and the event goes on to the base class.
    try {
        const QEvent::Type type = event->type();
        if (watched == ui->Image && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                     type == QEvent::MouseButtonRelease)) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            if (type == QEvent::MouseButtonPress)
                MouseDown(at, e->button(), e->modifiers());
            else if (type == QEvent::MouseMove)
                MouseMove(at, e->modifiers());
            else
                MouseUp(at, e->modifiers());
            return true; // the scroll box must not take it for a move outside the picture
        } else if (watched == ui->sb->viewport() && event->type() == QEvent::MouseMove) {
            // The pointer has left the image for the empty part of the scroll box, so the
            // coordinates are taken off the label.
            ui->lbPosition->setText(prefix_);
        } else if (watched == ui->shColor && type == QEvent::MouseButtonPress && ui->shColor->isEnabled()) {
            // The swatch is a second way to the colour dialog.
            ChooseTransparentColor();
            return true;
        }
    } catch (...) {
        HandleCurrentException();
    }
    return QDialog::eventFilter(watched, event);
}

// Passes the mask on only if hasMask_ says that it belongs to the present picture. The result
// tells the caller whether the output has a mask.
bool TImportImageDialog::Collect(TBitmap& colour, TBitmap& mask) const
{
    return CollectImportOutput(Picture, hasMask_ ? &Mask : nullptr, Area.Area, colour, mask);
}

void CaptureScreen(TBitmap& picture)
{
    const QString platform = QGuiApplication::platformName();
    QScreen* screen = QGuiApplication::primaryScreen();
    // Tested before any window is touched, as these Qt platforms have no real screen behind them.
    if (!screen || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        throw EScreenNotAvailable(QStringLiteral("The screen cannot be read on this display"));
    QList<QWidget*> minimised;
    // Clears the program's own windows out of the picture. Only visible ones that are not yet
    // minimised are noted, so that those the user had minimised stay so.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized()) {
            w->showMinimized();
            minimised << w;
        }
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    // Half a second for the window system to take the windows away and repaint what was behind
    // them; events are processed meanwhile, so that the program's part of this gets done.
    while (timer.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QRect g = screen->virtualGeometry();
    const QPixmap grab = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height());
    // Restored before the result is checked, so that the windows come back even when the grab
    // failed.
    for (QWidget* w : minimised)
        w->showNormal();
    if (grab.isNull())
        throw EScreenNotAvailable(QStringLiteral("The screen cannot be read on this display"));
    QImageToBitmap(grab.toImage().convertToFormat(QImage::Format_RGB888), picture);
}

// True on OK. On false none of the output arguments has been written, since they are filled only
// after the dialog was accepted.
bool AskImportImage(const QString& source, TBitmap& colour, TBitmap& mask, int defaultWidth, int defaultHeight,
                    TColor& transparent, TColor background, bool& stretch, bool& hasMask,
                    const TDialogRunner& runner, TCommonDialogs* module)
{
    TImportImageDialog form(QApplication::activeWindow(), module ? &module->Canvas() : nullptr);
    if (module)
        form.PickColor = [module, runner](TColor& color) { return module->PickColor(color, runner); };
    form.ColorRunner = runner;
    // Background, like the default size below, has to be set before LoadSource, whose call of
    // ShowFrame already draws on the one and fits the area with the other.
    if (background != ColorNone) {
        form.Background = background;
        QPalette p = form.ui->sb->palette();
        p.setColor(QPalette::Window, ToQColor(background));
        form.ui->sb->setPalette(p);
    }
    form.Area.SetDefaultSize(defaultWidth, defaultHeight);
    try {
        // Loading comes before the dialog is shown, so a screen capture does not find this window
        // among the visible ones. An unreadable screen is reported here and counts as Cancel;
        // other errors go to the caller.
        if (!form.LoadSource(source))
            return false;
    } catch (const EScreenNotAvailable&) {
        HandleCurrentException();
        return false;
    }
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    hasMask = form.Collect(colour, mask);
    stretch = form.ui->cbStretch->isChecked();
    // ColorNone tells the caller that no colour was chosen as transparent. Icons, GIFs and
    // pictures with a mask give it too, because ShowFrame unchecks and disables the box for them.
    transparent = form.ui->cbTransparent->isChecked() ? form.TransparentColor : ColorNone;
    return true;
}

} // namespace glint
