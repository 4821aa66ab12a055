// The editor's preview pane, hot-spot strip, frame-time commands and cursor test.
#include "editors/iconeditor_panes.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/effect_dialogs_base.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/testcursor_dialog.h"
#include "editors/frametime_dialog.h"
#include "editors/animationproperties_dialog.h"
#include "iconformats/icon.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/mainhost.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/choice_dialogs.h"
#include "dialogs/backgroundstyle_dialog.h"
#include "widgets/windowutils.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace glint {

namespace {

// The pane's height unless an icon editor has a stored one that may be used.
constexpr int kDesignPreviewHeight = 228;
// Also the default colour offered by the background dialog, not only the one set by
// SetPreviewMode.
constexpr TColor kUsualViewColor = 0x333333;
constexpr TColor kTabBarViewColor = 0x272727;

// Hides of the window stop the player; when the window shows again (its tab is active once
// more) the pane is refreshed, which starts the player again.
class THideWatch : public QObject {
public:
    // The watcher is a child of the panes it refers to, so it cannot outlive them.
    THideWatch(TEditorPanes& panes) : QObject(&panes), panes_(panes) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide) {
            // The mark is only ever added to here, so a second hide, when the player is already
            // stopped, does not lose it. A window that was not playing is not refreshed when it
            // shows again.
            stopped_ = stopped_ || panes_.Playing();
            panes_.StopPlayer();
        } else if (event->type() == QEvent::Show && stopped_) {
            stopped_ = false;
            Guard([this] { panes_.RefreshPreview(); })();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TEditorPanes& panes_;
    bool stopped_ = false;
};

} // namespace

TEditorPanes::TEditorPanes(const TEditorPartBase& base, QWidget& window, TEditorImageList& list,
                           TEditorPalette& palette)
    : TEditorPartBase(base), window_(window), list_(list), palette_(palette), previewBitmap_(std::make_unique<TBitmap>())
{
    // Single shot because each frame has its own time: ShowPlayerFrame starts the timer anew for
    // every frame.
    player_ = new QTimer(this);
    player_->setSingleShot(true);
    connect(player_, &QTimer::timeout, this, Guard([this] {
        // After the last frame the index wraps, so with 3 frames 2 is followed by 0. The test for
        // empty also keeps the remainder from dividing by zero.
        if (!frames_.empty())
            ShowPlayerFrame((shown_ + 1) % int(frames_.size()));
    }));
    window_.installEventFilter(new THideWatch(*this));
    // The pane follows the canvas while a tool draws and after each edit.
    connect(&document_, &TIconDocument::Changed, this, [this] { RenderPreview(); });
    // An undo may bring back a floating selection; KeepFloating stops the refresh from writing it
    // into the image.
    connect(&document_, &TIconDocument::StepRestored, this, [this] { RefreshPreview(TPending::KeepFloating); });
    connect(&canvas_, &TPixelCanvasWidget::Repainted, this, [this] { RenderPreview(); });
    connect(&document_, &TIconDocument::HotSpotChanged, this, [this] { HotSpotChanged(); });
    // The frames' rows and the played animation follow their times.
    connect(&document_, &TIconDocument::FrameTimesChanged, this, [this] { AfterFrameTimes(); });
    // The label follows every palette refresh, as each new current image brings one.
    palette_.OnPaletteRefreshed = [this] { ShowHotSpot(); };
}

// The canvas holds a bare pointer to the preview bitmap and the palette a callback to this object,
// so both are cut before the members go. The palette must therefore outlive the panes.
TEditorPanes::~TEditorPanes()
{
    UnlinkLivePreview();
    palette_.OnPaletteRefreshed = nullptr;
}

// Builds the splitter with the image list above and the preview pane below. Until it has run the
// pane's pointers are null, which is why the preview methods test them.
QWidget* TEditorPanes::BuildRightColumn(QListWidget* list)
{
    auto* column = new QWidget(&window_);
    column->setObjectName(QStringLiteral("pnRight"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    spPreview = new QSplitter(Qt::Vertical, column);
    spPreview->setObjectName(QStringLiteral("spPreview"));
    spPreview->setChildrenCollapsible(false);
    spPreview->addWidget(list);
    pnPreView = new QWidget(spPreview);
    pnPreView->setObjectName(QStringLiteral("pnPreView"));
    pnPreView->setMinimumHeight(PreviewPanelMinimum);
    pnPreView->setAutoFillBackground(true);
    // The picture is placed by hand: centred, or fitted by aspect when larger than the pane.
    impreview = new QLabel(pnPreView);
    impreview->setObjectName(QStringLiteral("impreview"));
    pnPreView->installEventFilter(this);
    spPreview->addWidget(pnPreView);
    // The pane keeps its height when the window grows or shrinks; the list takes the rest.
    spPreview->setStretchFactor(0, 1);
    spPreview->setStretchFactor(1, 0);
    layout->addWidget(spPreview, 1);
    TMainHost* main = environment_.Main();
    const bool saveWinSize = main && main->SaveWinSizeOn();
    // A stored height counts only for icons, with window sizes being saved, and above 10: 300 is
    // used as it is, while 0 or 10 gives the design height of 228.
    paneHeight_ = info_.Kind == TDocumentKind::Icon && saveWinSize && settings_.View.PreviewAreaHeight > 10
                      ? settings_.View.PreviewAreaHeight
                      : kDesignPreviewHeight;
    spPreview->setSizes({10000, paneHeight_});

    pmPreviewArea = new QMenu(pnPreView);
    pmPreviewArea->setObjectName(QStringLiteral("pmPreviewArea"));
    connect(pmPreviewArea->addAction(QStringLiteral("Preview Pane Color...")), &QAction::triggered, this,
            Guard([this] { AskPreviewColor(); }));
    connect(pmPreviewArea->addAction(QStringLiteral("Fit to Icon Size")), &QAction::triggered, this,
            Guard([this] { pmPreviewAreaFitClick(); }));
    connect(pmPreviewArea->addAction(QStringLiteral("Hide Preview Pane")), &QAction::triggered, this,
            Guard([this] { pmPreviewAreaHideClick(); }));
    pnPreView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pnPreView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPreviewArea->popup(pnPreView->mapToGlobal(at)); });
    connect(spPreview, &QSplitter::splitterMoved, this, Guard([this] {
        const int wanted = PreviewHeight();
        if (wanted == paneHeight_)
            return;
        const int old = paneHeight_;
        // paneHeight_ holds the last accepted height. A drag that is refused puts it and the
        // splitter back, so neither the setting nor the picture sees the refused size.
        paneHeight_ = wanted;
        if (!PreviewHeightAccepted(RightHeight(), old, wanted)) {
            paneHeight_ = old;
            const int total = spPreview->height();
            spPreview->setSizes({total - old, old});
            return;
        }
        settings_.View.PreviewAreaHeight = wanted;
        RefreshPreview();
    }));
    return column;
}

int TEditorPanes::PreviewHeight() const { return pnPreView ? pnPreView->height() : 0; }

// Measures the whole column, list and pane together, which the height checks take as the room
// available. It is 0 before the column is built.
int TEditorPanes::RightHeight() const
{
    return pnPreView && pnPreView->parentWidget() ? spPreview->parentWidget()->height() : 0;
}

// Sets the height from code, under the same acceptance check as a drag of the splitter. On refusal
// it returns false before anything has changed.
bool TEditorPanes::ResizePreview(int height)
{
    const int h = PreviewPanelHeight(height);
    if (!PreviewHeightAccepted(RightHeight(), paneHeight_, h))
        return false;
    paneHeight_ = h;
    const int total = spPreview->height();
    spPreview->setSizes({std::max(0, total - h), h});
    settings_.View.PreviewAreaHeight = h;
    RefreshPreview();
    return true;
}

TColor TEditorPanes::PanelColor() const { return ColorToRGB(settings_.Colors.Preview); }

// Every picture of the pane goes through here. The pane's colour is set anew each time, so a
// changed setting shows without a separate step.
void TEditorPanes::PlacePreview(const QImage& picture)
{
    if (!impreview)
        return;
    QPalette palette = pnPreView->palette();
    palette.setColor(QPalette::Window, ToQColor(ColorToRGB(settings_.Colors.Preview)));
    pnPreView->setPalette(palette);
    impreview->setPixmap(QPixmap::fromImage(picture));
    FitImageInControl(impreview, pnPreView, picture.width(), picture.height(), 2);
    pnPreView->update();
}

// The full refresh: it applies the pane's visibility and, for an animation, rebuilds the frames
// and restarts the player. RenderPreview is the lighter step for single changes of the canvas. The
// pending argument matters for animations only.
void TEditorPanes::RefreshPreview(TPending pending)
{
    if (!pnPreView)
        return;
    pnPreView->setVisible(PreviewAreaShown);
    // A hidden pane neither plays nor lets the canvas draw into its picture.
    if (!PreviewAreaShown) {
        StopPlayer();
        UnlinkLivePreview();
        return;
    }
    if (info_.Kind == TDocumentKind::Animation)
        AnimatePreview(pending);
    else
        RenderPreview();
}

// Redraws the picture for the current image. While frames are loaded only the edited frame is
// replaced; otherwise the image, or its composed layers, is drawn on the pane's background and the
// canvas is linked to the result so that it can update it while a tool draws.
void TEditorPanes::RenderPreview()
{
    if (!pnPreView || !PreviewAreaShown)
        return;
    const TBitmap* image = box_.CurrentImage();
    // Without an image the last picture stays in the pane, but the canvas may no longer draw into
    // it.
    if (!image || image->Empty()) {
        UnlinkLivePreview();
        return;
    }
    // Loaded frames mean that the player owns the pane; drawing a still image here would break
    // into the animation.
    if (!frames_.empty()) {
        UnlinkLivePreview();
        ReplacePlayingFrame();
        return;
    }
    TPreviewSource source;
    source.Image = image;
    source.Mask = box_.Mask();
    source.TabBar = info_.Kind == TDocumentKind::Icon &&
                    IsTabBarImage(PreviewMode, image->Width(), image->Height(), image->BitsPerPixel());
    // Declared outside the block because the source keeps a pointer to it until the picture is
    // rendered.
    TBitmap layers;
    if (document_.LayerView() && box_.HasLayers()) {
        layers.SetPixelFormat(pf32bit);
        layers.SetSize(image->Width(), image->Height());
        box_.ComposeLayers(layers, ColorNone);
        source.Layers = &layers;
        // Only a cursor's layers get a plain fill behind them; other kinds leave the fill as the
        // source sets it.
        if (info_.Kind == TDocumentKind::Cursor)
            source.LayerFill = settings_.Colors.Preview;
    }
    const TColorSettings& colors = settings_.Colors;
    const TPreviewBackground background{colors.PreviewBGStyle, colors.Preview, colors.Preview2};
    // Before the pane is laid out its size means nothing: nothing is cut then.
    const bool laidOut = pnPreView->isVisible();
    // The namespace is needed: the member of the same name hides the free function.
    glint::RenderPreview(*previewBitmap_, source, background, laidOut ? pnPreView->width() : INT_MAX / 2,
                         laidOut ? pnPreView->height() : INT_MAX / 2);
    // The tile look is no picture of the pixels that the canvas could draw into.
    if (source.TabBar) {
        UnlinkLivePreview();
    } else {
        // The live preview has to repaint over the same ground as the picture. With a layer fill
        // that is one flat colour, not the pane's pattern.
        TPreviewBackground under = background;
        if (source.Layers && source.LayerFill != ColorNone)
            under = TPreviewBackground{0, source.LayerFill, source.LayerFill};
        LinkLivePreview(under);
    }
    PlacePreview(BitmapToQImage(*previewBitmap_));
}

// Gives the canvas three things: the picture to draw into, the background alone, and a copy of the
// finished picture as its base. The picture must already be rendered, since its size and pixels
// are taken here.
void TEditorPanes::LinkLivePreview(const TPreviewBackground& background)
{
    const int w = previewBitmap_->Width(), h = previewBitmap_->Height();
    if (w <= 0 || h <= 0) {
        UnlinkLivePreview();
        return;
    }
    box_.LivePreview().SetTarget(previewBitmap_.get());
    TBitmap& under = *box_.LivePreview().Background();
    under.SetPixelFormat(pf24bit);
    under.SetSize(w, h);
    FillPatternRect(under, TRect{0, 0, w, h}, background.Pattern, background.Color1, background.Color2, 0, 0);
    box_.LivePreview().Base()->Assign(*previewBitmap_);
    // The connection is made once and stays after an unlink. The handler therefore checks that the
    // canvas still draws into this bitmap; repeated connections would convert the picture several
    // times per change.
    if (!previewLinked_) {
        previewLinked_ = true;
        // The canvas redrew the picture (a moved selection, a dragged shape, or back to the image).
        connect(&canvas_, &TPixelCanvasWidget::PreviewChanged, this, [this] {
            if (impreview && box_.LivePreview().Target() == previewBitmap_.get())
                impreview->setPixmap(QPixmap::fromImage(BitmapToQImage(*previewBitmap_)));
        });
    }
    canvas_.SetPreviewScreenRect(impreview);
}

// Does nothing when no target is set, so every path that takes the picture over can call it
// without asking first.
void TEditorPanes::UnlinkLivePreview()
{
    if (!box_.LivePreview().Target())
        return;
    box_.LivePreview().SetTarget(nullptr);
    canvas_.SetPreviewScreenRect(nullptr);
}

// Lends the preview picture to an effect dialog. With the pane hidden or an animation playing the
// result has no picture set. Otherwise the bitmap stays owned by the panes, so the result must not
// be used after they are gone.
TPreviewImage TEditorPanes::EffectPreview()
{
    TPreviewImage preview;
    if (!pnPreView || !PreviewAreaShown || !frames_.empty()) {
        UnlinkLivePreview();
        return preview;
    }
    // Rendering links the canvas to the picture again, so the unlink has to come after it;
    // otherwise the canvas and the effect would both draw into the same bitmap.
    RenderPreview();
    UnlinkLivePreview();
    if (previewBitmap_->Empty())
        return preview;
    preview.Picture = previewBitmap_.get();
    preview.Repaint = [this] { PlacePreview(BitmapToQImage(*previewBitmap_)); };
    preview.Colors = &settings_.Colors;
    return preview;
}

// Loads all frames and starts the player, or shows the current image still when animation is off
// or there is only one frame. It reads the project without a null test, so it is for animation
// documents.
void TEditorPanes::AnimatePreview(TPending pending)
{
    // The frames are read whole; only after an undo does the selection it put back stay afloat.
    TAniProject* ani = nullptr;
    if (pending == TPending::WriteIn) {
        ani = document_.CompletedAniProject();
    } else {
        // Without completing the document, the layers still have to be composed into the frame
        // before it is read.
        document_.ComposeLayerView();
        ani = document_.AniProject();
    }
    const bool play = AnimateFrames && document_.Icon().Images().Count() > 1;
    if (!play) {
        // Stopping comes first because it empties the frames; with frames left, RenderPreview
        // would only replace one of them.
        StopPlayer();
        RenderPreview();
        return;
    }
    UnlinkLivePreview();
    frames_ = BuildPreviewFrames(*ani, PanelColor());
    if (frames_.empty())
        return;
    // Playing goes on where it was. If frame 7 was shown and only 5 frames are left, it continues
    // at 4, the last one.
    ShowPlayerFrame(std::clamp(shown_, 0, int(frames_.size()) - 1));
}

// The index must be valid for the loaded frames; the callers wrap or clamp it.
void TEditorPanes::ShowPlayerFrame(int index)
{
    shown_ = index;
    const TPreviewFrame& frame = frames_[size_t(index)];
    PlacePreview(frame.Picture);
    // Starting the timer again replaces a running wait. A frame with a time of 0 still waits 10
    // ms, so the player cannot keep the event loop busy.
    if (frames_.size() > 1)
        player_->start(std::max(frame.DelayMs, 10));
}

// Brings an edit into the loaded frames without building them all again. RenderPreview calls it
// after it has checked that there is a current image.
void TEditorPanes::ReplacePlayingFrame()
{
    const int index = AnimateFrames ? document_.CurrentIndex() : 0;
    if (index < 0 || index >= int(frames_.size()))
        return;
    QImage picture = PreviewFramePicture(*box_.CurrentImage(), box_.Mask(), PanelColor());
    QImage& target = frames_[size_t(index)].Picture;
    // A picture of another size is drawn at the top left of the cleared frame, which keeps its own
    // size; what reaches beyond it is cut off.
    if (picture.size() == target.size()) {
        target = picture;
    } else {
        target.fill(ToQColor(PanelColor()));
        QPainter p(&target);
        p.drawImage(0, 0, picture);
    }
    // Another frame may be showing at the moment; the edited one then appears when its turn comes.
    if (index == shown_)
        PlacePreview(target);
}

// Empty frames are the sign that nothing plays, so the two steps belong together. The shown index
// is kept, which lets a later start resume there.
void TEditorPanes::StopPlayer()
{
    player_->stop();
    frames_.clear();
}

void TEditorPanes::SetPreviewMode(int mode)
{
    PreviewMode = mode;
    // The choice replaces the stored pane colour.
    settings_.Colors.Preview = mode == 1 ? kTabBarViewColor : kUsualViewColor;
    RefreshPreview();
}

void TEditorPanes::AskPreviewColor()
{
    // The dialog works on copies, so cancelling leaves the settings as they were.
    int pattern = settings_.Colors.PreviewBGStyle;
    TColor c1 = settings_.Colors.Preview, c2 = settings_.Colors.Preview2;
    if (!AskBackgroundStyle(pattern, c1, c2, 0, kUsualViewColor, 0x8000000F, 0xFFFFFF, environment_.DialogRunner()))
        return;
    settings_.Colors.PreviewBGStyle = pattern;
    settings_.Colors.Preview = c1;
    settings_.Colors.Preview2 = c2;
    // The loaded frames were drawn on the old colour, so they are dropped and the refresh builds
    // new ones.
    if (info_.Kind == TDocumentKind::Animation)
        StopPlayer();
    RefreshPreview();
}

void TEditorPanes::pmPreviewAreaFitClick()
{
    const TIconImage* best = document_.Icon().GetBestImage(256, 256, 32);
    // The longer side counts: a best image of 48 by 32 gives 48, and an icon without a match gives
    // 0.
    const int side = best ? std::max(best->GetWidth(), best->GetHeight()) : 0;
    if (!ResizePreview(FitPreviewHeight(side, RightHeight())))
        ShowMessage(QStringLiteral("Can not set preview area height. Try to enlarge window."));
}

void TEditorPanes::pmPreviewAreaHideClick()
{
    // The main window's "&Preview Area" item hides the pane of every editor and unchecks itself.
    TMainHost* main = environment_.Main();
    if (QAction* item = main ? main->Action(QStringLiteral("mnViewPreviewArea")) : nullptr) {
        // Triggering an item that is already unchecked would show the panes again, so it is left
        // alone.
        if (item->isChecked())
            item->trigger();
        return;
    }
    // Without the main window's item only this editor's pane is hidden.
    PreviewAreaShown = false;
    RefreshPreview();
}

// ---- Hot spot ----

bool TEditorPanes::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the label asks for the hot spot as the button does.
    if (watched == lbHotSpot && event->type() == QEvent::MouseButtonRelease)
        Guard([this] { HotSpotDialog(); })();
    // A new pane size cuts the picture anew (it was made for the old one).
    if (watched == pnPreView && event->type() == QEvent::Resize && PreviewAreaShown)
        Guard([this] {
            // Loaded frames do not depend on the pane's size, so the shown one is only placed
            // again and the player's timer runs on.
            if (frames_.empty())
                RenderPreview();
            else
                PlacePreview(frames_[size_t(shown_)].Picture);
        })();
    return QObject::eventFilter(watched, event);
}

void TEditorPanes::HotSpotDialog()
{
    TIconImage* image = CurrentImage();
    if (!image)
        return;
    // The dialog takes both coordinates packed in one number, which is split again after it is
    // accepted. The new spot goes in through the document, whose signal then marks the change and
    // updates the label.
    uint32_t hotSpot = MakeHotSpot(image->HotSpotX, image->HotSpotY);
    if (!AskCursorHotSpot(hotSpot, environment_.DialogRunner()))
        return;
    document_.SetHotSpot(*image, HotSpotX(hotSpot), HotSpotY(hotSpot));
}

void TEditorPanes::HotSpotChanged()
{
    // The hot spot is no undo step, but it is a new change: what was undone before stays undone.
    document_.DropRedo();
    document_.MarkModified();
    ShowHotSpot();
}

void TEditorPanes::ShowHotSpot()
{
    const TIconImage* image = box_.IconImage();
    // Either may be absent: the label, or a current image.
    if (!lbHotSpot || !image)
        return;
    lbHotSpot->setText(QString::asprintf("%d, %d", int(image->HotSpotX), int(image->HotSpotY)));
}

// ---- Frames ----

int TEditorPanes::FrameRow() const
{
    // The editor's current index is a frame index also when its list shows layers.
    const int row = document_.CurrentIndex();
    // An index outside the frames gives -1, which the frame-time commands take as nothing to do.
    return row >= 0 && row < document_.Icon().Images().Count() ? row : -1;
}

void TEditorPanes::SetFrameTime()
{
    TAniProject* ani = document_.AniProject();
    const int row = FrameRow();
    if (!ani || row < 0)
        return;
    // The rates have to be there before one is read by its row. ChangeFrameTime needs the same
    // step.
    ani->EnsureRates();
    int time = ani->Rates.GetItem(row);
    bool all = false;
    if (!AskFrameTime(time, all, environment_.DialogRunner()))
        return;
    // Limited here, so the same valid time reaches the selected frame and, if asked for, all
    // others.
    time = std::clamp(time, MinFrameTime, MaxFrameTime);
    // The batch lasts until the method ends and so encloses every write below, however many frames
    // there are.
    TIconDocument::TBatch batch(document_);
    document_.SetFrameTime(row, time);
    if (all)
        for (int i = 0; i < ani->Rates.Count(); ++i)
            document_.SetFrameTime(i, time);
}

// The step is +1 or -1 from the menu commands. It touches the selected frame only.
void TEditorPanes::ChangeFrameTime(int step)
{
    TAniProject* ani = document_.AniProject();
    const int row = FrameRow();
    if (!ani || row < 0)
        return;
    ani->EnsureRates();
    document_.SetFrameTime(row, SteppedFrameTime(ani->Rates.GetItem(row), step));
}

void TEditorPanes::AfterFrameTimes()
{
    // The list shows the times in its rows and the loaded frames carry their own delays, so both
    // are built again.
    list_.FillImageList();
    RefreshPreview();
}

void TEditorPanes::EditProperties()
{
    TAniProject* ani = document_.AniProject();
    if (!ani)
        return;
    // The dialog edits a temporary cursor filled from the completed project. Only title and artist
    // are copied back, so whatever else the dialog changes in it is dropped, and cancelling
    // changes nothing.
    TAnimatedCursor cursor;
    document_.CompletedAniProject()->AssignTo(cursor);
    cursor.UpdateHeader();
    if (!EditAniProperties(cursor, environment_.DialogRunner()))
        return;
    ani->Title = cursor.Title;
    ani->Artist = cursor.Artist;
    document_.MarkModified();
}

void TEditorPanes::TestCursor()
{
    // The project is completed before either test, so the animation read below already includes
    // pending work.
    TIconProject& project = document_.CompletedProject();
    if (TAniProject* ani = document_.AniProject())
        glint::TestCursor(*ani, environment_.DialogRunner());
    else if (info_.Kind == TDocumentKind::Cursor)
        glint::TestCursor(project.Icon(), environment_.DialogRunner());
}

// ---- The editor's operations handed on ----

TIconImage* TEditorPanes::CurrentImage() { return box_.IconImage(); }

void TIconEditorWindow::RefreshPreview() { Panes().RefreshPreview(); }

} // namespace glint
