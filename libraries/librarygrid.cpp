/*
 * Shows an icon list as a scrolling grid of cells and turns mouse and key input into selection,
 * rubber-band and reorder operations on that list. Relayout measures the cells into Geometry, and
 * painting, hit testing and scrolling all read their positions from there, so a setting that
 * changes cell size has to pass through it, while other settings need just a repaint. Press, move
 * and drop positions are kept in content coordinates and converted with the scroll bar's value
 * when drawn. paintEvent fills the background around the image boxes, then paints each visible
 * cell from two caches, one of drawn boxes and one of laid-out captions.
 */
#include "libraries/librarygrid.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "libraries/model/library_model.h"
#include "libraries/librarygrid_caption.h"
#include "platform/exception.h"
#include "platform/mappedbytes.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "platform/bitmap_qt.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/model/iconapputils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>

#include <functional>
#include <vector>

namespace glint {

// Indexed by the grid's kind. While an entry is true, Relayout returns at once for that kind, so
// geometry and scroll range stay as they were; after clearing it, a layout has to be triggered to
// catch up.
bool GridLayoutFrozen[2] = {false, false};

namespace {

// Drawn image boxes kept for repainting; beyond this the least recently drawn go.
constexpr qint64 kCacheLimitBytes = 64 * 1024 * 1024;
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
// Captions kept for repainting (a few thousand cells; a page shows about a hundred).
constexpr qsizetype kCaptionLimit = 4096;

// Right and Bottom of a TRect are exclusive, so the differences are the size: {2, 3, 10, 9}
// becomes an 8 by 6 QRect whose right() is 9, not 10.
QRect ToQ(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Whether any character of the text runs right to left or starts such a run.
bool HasRightToLeft(const QString& text)
{
    // A surrogate pair is joined and its second half skipped, because the halves taken alone do
    // not carry the character's direction and a right-to-left letter beyond U+FFFF would be
    // missed.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The checkerboard of the selection mark and the focus frame.
QBrush DotBrush(TColor color) { return QBrush(ToQColor(color), Qt::Dense4Pattern); }

} // namespace

// Copies the saved view settings into View. Nothing is laid out yet: Relayout does nothing until
// there are items.
TLibraryGrid::TLibraryGrid(QWidget* parent, int kindIndex, TGeneralSettings& settings)
    : QAbstractScrollArea(parent), kind_(kindIndex), settings_(settings)
{
    setObjectName(QStringLiteral("Grid"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // With tracking on, move events arrive without a pressed button, which is what keeps the tool
    // tip in step with the item under the pointer.
    viewport()->setMouseTracking(true);
    // Every paint fills what it repaints with the grid colour first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // The layout code measures text through this callback, so cells are sized with the widget's
    // font at the time of the call. It captures this and must not outlive the grid.
    measure_ = [this](const QString& text, int wrap) { return MeasureText(text, wrap); };
    clock_.start();
    View.ViewSize = settings_.IconGrid.grIconSize;
    View.CustomWidth = settings_.IconGrid.grIconSizeW;
    View.CustomHeight = settings_.IconGrid.grIconSizeH;
    View.ViewBitDepth = settings_.IconGrid.grIconBPP;
    View.ShowCaptions = settings_.IconGrid.grCaption;
    View.ShowFormats = settings_.IconGrid.grFormats;
    View.ExactFormats = settings_.IconGrid.grExactView;
    View.StoreProportions = settings_.IconGrid.grPropView;
    View.EnlargeSmall = settings_.IconGrid.grEnlarge;
}

TLibraryGrid::~TLibraryGrid() = default;

// A wrapWidth of 0 or less measures a single line, at least one font height tall even for empty
// text. Otherwise the text wraps at spaces, and the width is capped because a single long word can
// be wider than wrapWidth.
TSize TLibraryGrid::MeasureText(const QString& text, int wrapWidth) const
{
    const QFontMetrics fm(font());
    if (wrapWidth <= 0) {
        const QRect r = fm.boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::TextSingleLine, text);
        return TSize{r.width(), std::max(r.height(), fm.height())};
    }
    const QRect r = fm.boundingRect(QRect(0, 0, wrapWidth, 0), Qt::AlignLeft | Qt::TextWordWrap, text);
    return TSize{std::min(r.width(), wrapWidth), r.height()};
}

// Bundles list, view and geometry for hit testing. It dereferences items_, so callers check that
// first.
TGridItems TLibraryGrid::GridItems() const
{
    return TGridItems{*items_, View, Geometry, measure_};
}

// ---- view settings ----

void TLibraryGrid::SetViewSize(int size)
{
    // Size -2 is the view with a large and a small image side by side in each cell. Entering or
    // leaving it asks for a repaint even if Relayout returned early.
    const bool windows = size == -2 || View.ViewSize == -2;
    View.ViewSize = size;
    settings_.IconGrid.grIconSize = size;
    Relayout();
    if (windows)
        InvalidateGrid();
}

void TLibraryGrid::SetCustomSize(int width, int height)
{
    View.ViewSize = -1;
    View.CustomWidth = settings_.IconGrid.grIconSizeW = width;
    View.CustomHeight = settings_.IconGrid.grIconSizeH = height;
    Relayout();
}

// The depth decides which image of an icon is drawn, not how large the cell is, so a repaint is
// enough. Nothing has to be dropped from the image cache either, since the depth is part of its
// key; the same holds for the three setters that follow.
void TLibraryGrid::SetViewBitDepth(int depth)
{
    View.ViewBitDepth = settings_.IconGrid.grIconBPP = depth;
    InvalidateGrid();
}

void TLibraryGrid::SetExactFormats(bool on)
{
    View.ExactFormats = settings_.IconGrid.grExactView = on;
    InvalidateGrid();
}

void TLibraryGrid::SetStoreProportions(bool on)
{
    View.StoreProportions = settings_.IconGrid.grPropView = on;
    InvalidateGrid();
}

void TLibraryGrid::SetEnlargeSmall(bool on)
{
    View.EnlargeSmall = settings_.IconGrid.grEnlarge = on;
    InvalidateGrid();
}

// Captions and format lines take part in the cell's measurements, so switching them needs a new
// layout and not just a repaint.
void TLibraryGrid::SetShowCaptions(bool on)
{
    View.ShowCaptions = settings_.IconGrid.grCaption = on;
    Relayout();
}

void TLibraryGrid::SetShowFormats(bool on)
{
    View.ShowFormats = settings_.IconGrid.grFormats = on;
    Relayout();
}

void TLibraryGrid::SetPreviewStyle(int style)
{
    // Styles 0 and 1 bring their own grid colour; another value leaves GridColor as it is. The
    // colour is part of the image cache key, so boxes drawn on the old background are not reused.
    View.PreviewStyle = style;
    if (style == 0)
        GridColor = 0x333333;
    else if (style == 1)
        GridColor = 0x272727;
    Relayout();
}

// Gives the width alone: a custom size of 48 by 32 returns 48.
int TLibraryGrid::GetCellImageSize() const
{
    return View.ViewSize == -1 ? View.CustomWidth : View.ViewSize == -2 ? ShellIconWidth : View.ViewSize;
}

// ---- current cell and selection ----

int TLibraryGrid::GetCurrentIndex() const
{
    // current_ is not corrected when the list shrinks, so it is checked against the count here.
    // Code that needs a valid index should ask this method rather than read the field.
    return items_ && current_ >= 0 && current_ < items_->Count() ? current_ : -1;
}

void TLibraryGrid::SetCurrentIndex(int index)
{
    // Asking for the index already current returns before the scrolling below. A caller that wants
    // the cell scrolled into view regardless must first set current_ to -1, as EndDragInside does.
    if (index < 0 || index == current_)
        return;
    InvalidateItem(current_);
    current_ = index;
    InvalidateItem(current_);
    const QRect r = ItemViewportRect(index);
    // Scrolls just far enough to show the cell. In a viewport 400 high, a cell whose bottom() is
    // 449 moves the bar by 449 - 400 + 1 = 50, which puts its last pixel row at 399.
    if (r.top() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top());
    else if (r.bottom() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - viewport()->height() + 1);
}

TIcon* TLibraryGrid::GetCurrentSelectedItem() const
{
    const int i = GetCurrentIndex();
    TIcon* item = i >= 0 ? items_->GetIcon(i) : nullptr;
    return item && item->Selected ? item : nullptr;
}

int TLibraryGrid::GetSelectedCount()
{
    // -1 marks the count as unknown. Code that changes an item's Selected flag has to reset the
    // cache to -1, or this keeps returning the old number.
    if (SelectedCountCache >= 0)
        return SelectedCountCache;
    int n = 0;
    for (int i = 0; items_ && i < items_->Count(); ++i)
        n += items_->GetIcon(i)->Selected ? 1 : 0;
    SelectedCountCache = n;
    return n;
}

// The selection functions have already changed the items when this runs; it forgets the cached
// count and repaints what they report, either the whole grid or the listed cells.
void TLibraryGrid::Apply(const TSelectionChange& change)
{
    SelectedCountCache = -1;
    if (change.WholeGrid()) {
        viewport()->update();
        return;
    }
    for (int i : change.Changed)
        InvalidateItem(i);
}

// An index outside the list sends an empty text, which clears the status. Otherwise the source
// name, if there is one, goes in front of the item name with " - " between them.
void TLibraryGrid::ShowItemStatus(int index)
{
    if (!OnStatusText)
        return;
    QString text;
    if (items_ && index >= 0 && index < items_->Count()) {
        text = sources_ ? sources_->SourceName(index) : QString();
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += items_->Name(index);
    }
    OnStatusText(text);
}

// The glint:: prefix picks the free function that changes the items; without it the name would
// find this method. items_ must be set.
void TLibraryGrid::SelectOnly(int index)
{
    TSelectionChange change;
    glint::SelectOnly(*items_, index, change);
    Apply(change);
    SetCurrentIndex(index);
    ShowItemStatus(index);
}

void TLibraryGrid::SelectRange(int a, int b)
{
    if (!items_ || items_->Count() == 0)
        return;
    // A range of one item goes through SelectOnly, which also updates the status text. For longer
    // ranges b becomes the current cell, so the end that moves stays in view.
    if (a == b) {
        SelectOnly(a);
        return;
    }
    TSelectionChange change;
    glint::SelectRange(*items_, a, b, change);
    Apply(change);
    SetCurrentIndex(b);
}

void TLibraryGrid::SelectAll()
{
    // Leaves the current cell and the scroll position alone. The flags are set directly, so
    // InvalidateGrid is needed to forget the cached count as well as to repaint.
    for (int i = 0; i < items_->Count(); ++i)
        items_->GetIcon(i)->Selected = true;
    InvalidateGrid();
}

void TLibraryGrid::InvertSelection()
{
    for (int i = 0; i < items_->Count(); ++i)
        items_->GetIcon(i)->Selected = !items_->GetIcon(i)->Selected;
    InvalidateGrid();
}

// ---- layout and invalidation ----

void TLibraryGrid::InvalidateGrid()
{
    SelectedCountCache = -1;
    viewport()->update();
}

// The result is in viewport coordinates and may lie wholly outside the visible part. The index is
// not checked here.
QRect TLibraryGrid::ItemViewportRect(int index) const
{
    const TPoint o = Geometry.CellOrigin(index);
    return QRect(FromContent(QPoint(o.X, o.Y)), QSize(Geometry.ColWidth, Geometry.RowHeight));
}

void TLibraryGrid::InvalidateItem(int index)
{
    if (items_ && index >= 0 && index < items_->Count())
        viewport()->update(ItemViewportRect(index));
}

// Takes its bounds in either order, and InvalidateItem skips indexes outside the list. If
// ShowAddedItems finds nothing new with 5 items, it passes 5 and 4: cell 4 is repainted and 5 is
// ignored.
void TLibraryGrid::InvalidateItems(int a, int b)
{
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        InvalidateItem(i);
}

// Content coordinates count from the top of the first row and differ from the viewport's by the
// vertical scroll alone, as the horizontal bar is off. Points stored this way stay on their cells
// while the grid scrolls.
QPoint TLibraryGrid::ToContent(const QPoint& p) const { return p + QPoint(0, verticalScrollBar()->value()); }
QPoint TLibraryGrid::FromContent(const QPoint& p) const { return p - QPoint(0, verticalScrollBar()->value()); }

void TLibraryGrid::Relayout()
{
    if (GridLayoutFrozen[kind_] || !items_)
        return;
    TGridMetrics m;
    // The widget's own size is used, not the viewport's, because the viewport narrows when the
    // scroll bar appears and the layout would then depend on its own result. The bar's width is
    // passed separately.
    m.ClientWidth = width();
    m.ClientHeight = height();
    m.ScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m.ShellIconSize = ShellIconWidth;
    m.SmallIconWidth = SmallIconWidth;
    m.SmallIconHeight = SmallIconHeight;
    Geometry.Layout(View, measure_, m, items_->Count());
    setToolTip(QString());
    // Cells may have moved under the pointer, so a press from before the layout must not pair with
    // a later one into a double click.
    lastPress_ = -1;
    UpdateScrollBars();
    InvalidateGrid();
}

void TLibraryGrid::UpdateScrollBars()
{
    // The range is the part of the content that does not fit: 10 rows of 100 in a viewport 400
    // high give 0 to 600, and content that fits gives 0 to 0. Reads Geometry, so it has to run
    // after the layout.
    const int content = Geometry.RowCount * Geometry.RowHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(std::max(1, Geometry.RowHeight));
}

// For a list that grows while it is shown: it adds rows to the geometry instead of measuring
// everything again. lastCount is the count at the previous call and is brought up to date here.
// Returns whether the geometry changed.
bool TLibraryGrid::ShowAddedItems(int& lastCount, bool follow)
{
    const bool changed = Geometry.GrowRows(items_->Count(), height());
    if (changed)
        UpdateScrollBars();
    // The scroll range must already include the new rows, because the bar clamps its value and
    // SetCurrentIndex could not otherwise reach them. Stepping through each new item ends with the
    // last one current.
    for (int i = lastCount; follow && i < items_->Count(); ++i)
        SetCurrentIndex(i);
    InvalidateItems(lastCount, items_->Count() - 1);
    lastCount = items_->Count();
    return changed;
}

void TLibraryGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

// Cells are placed from the scroll bar's value at paint time, so a repaint is all that scrolling
// needs.
void TLibraryGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

// ---- painting ----

void TLibraryGrid::DropImageCache()
{
    // Image cache keys hold an item's address, not its contents, so this has to be called when an
    // item's images change or when its address may be reused. The index stores iterators into the
    // list, so both are emptied together.
    cache_.clear();
    cacheIndex_.clear();
    cacheBytes_ = 0;
    captions_.clear();
}

// False for an image whose data cannot be decoded.
bool Drawable(const TIconImage& image)
{
    image.Data(); // a deferred image is decoded now: one that fails keeps its PNG data
    if (!image.IsPNG())
        return true;
    // Render raises Exception for data it cannot decode, so a trial into a throwaway bitmap gives
    // the answer before anything is drawn into the cell.
    try {
        TBitmap probe;
        image.Render(nullptr, &probe, 0, nullptr);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Short cut for a 32-bit image that already has the box's exact size: its pixels are blended over
// the background without scaling. On false, out is untouched and the caller draws the usual way.
bool DrawBoxDirect(const TIconImage& image, int w, int h, TColor background, QImage& out)
{
    if (image.IsPNG() || image.GetBitsPerPixel() != 32 || image.GetWidth() != w || image.GetHeight() != h)
        return false;
    TBitmap raw;
    image.Render(nullptr, &raw, 0, nullptr);
    // The rows are read below as w 32-bit pixels, so the rendered bitmap has to have exactly that
    // format and size.
    if (raw.PixelFormat() != pf32bit || raw.Width() != w || raw.Height() != h)
        return false;
    out = QImage(w, h, QImage::Format_RGB32);
    // The background as a pixel (blue in the low byte), under every pixel of a row.
    const TColor color = ColorToRGB(background);
    // TColor keeps red in the low byte, QImage blue: 0x332211 becomes the pixel 0x112233. One row
    // is enough, as the background is the same on each line.
    const std::vector<uint32_t> under(size_t(w), (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF));
    for (int y = 0; y < h; ++y)
        BlendRowRGBOver(reinterpret_cast<const uint32_t*>(raw.ScanLine(y)), under.data(),
                        reinterpret_cast<uint32_t*>(out.scanLine(y)), w);
    return true;
}

// Draws one cell's image box, opaque on the grid colour. The image is chosen first, then the way
// to draw it: direct copy, missing, broken, preview, fitted or stretched. Box size and view come
// from Geometry and View, so whatever influences the result here must also be in the key that
// CellImage builds.
QImage TLibraryGrid::DrawImageBox(TIcon& item)
{
    const int w = Geometry.ImageWidth, h = Geometry.ImageHeight;
    const bool resample = settings_.View.ResampleFilter != 0;
    auto choose = [&](int tw, int th) {
        return View.ExactFormats ? item.FindImage(tw, th, View.ViewBitDepth)
                                 : item.GetBestImage(tw, th, View.ViewBitDepth);
    };
    // The two-image view has no single image for the box; it chooses one for each of its two sizes
    // further down.
    TIconImage* image = View.ViewSize != -2 ? choose(w, h) : nullptr;
    // With resampling on, an image larger than the box in either direction counts as shrunk and
    // takes the fitted path even when proportions are not asked for.
    const bool shrunk = image && resample && (image->GetWidth() > w || image->GetHeight() > h);
    const bool fitted = shrunk || View.StoreProportions;
    // Since shrunk is ruled out, fitted can hold here just through StoreProportions. The preview
    // therefore needs style 1, a grid of kind 0, proportions on and an image that is not being
    // reduced.
    const bool preview = fitted && View.PreviewStyle == 1 && kind_ == 0 && !shrunk;
    // An image of the box's size, fitted or not, is drawn as it is.
    if (QImage direct; image && !preview && Drawable(*image) && DrawBoxDirect(*image, w, h, GridColor, direct))
        return direct;
    // 24 bits: canvas fills leave alpha 0 in 32-bit bitmaps, and the box is opaque anyway.
    TBitmap box(w, h, pf24bit);
    box.Canvas().Brush.Color = GridColor;
    box.Canvas().FillRect(TRect{0, 0, w, h});
    // The brush is put back to the grid colour afterwards, so later fills do not pick up the
    // colour for missing images.
    auto missing = [&](int x, int y, int tw, int th) {
        box.Canvas().Brush.Color = settings_.Colors.IcoNo;
        box.Canvas().FillRect(TRect{x, y, x + tw, y + th});
        box.Canvas().Brush.Color = GridColor;
    };
    // A damaged image (PNG data that cannot be decoded) is shown as missing and crossed out.
    auto broken = [&](int x, int y, int tw, int th) {
        missing(x, y, tw, th);
        TCanvas& c = box.Canvas();
        c.Pen.Color = TColor(0x0000FF);
        // The cross is red, the low byte of a TColor, and its width follows the box: 48 by 48
        // gives 48 / 16 = 3 pixels, while anything under 16 would give 0 and is raised to 1.
        c.Pen.Width = std::max(1, std::min(tw, th) / 16);
        c.MoveTo(x + 1, y + 1);
        c.LineTo(x + tw - 1, y + th - 1);
        c.MoveTo(x + tw - 2, y + 1);
        c.LineTo(x, y + th - 1);
    };
    if (View.ViewSize != -2) {
        if (!image)
            missing(0, 0, w, h);
        else if (!Drawable(*image))
            broken(0, 0, w, h);
        else if (preview)
            DrawIconImagePreview(box, 0, 0, w, h, *image, GridColor, View.StoreProportions, View.EnlargeSmall);
        else if (fitted)
            DrawIconImageFitted(box, 0, 0, w, h, *image, GridColor, View.StoreProportions, View.EnlargeSmall);
        else
            // Stretched to the box as an icon is drawn, alpha over the grid colour.
            DrawIconImageOnColor(box, 0, 0, w, h, *image, GridColor);
    } else {
        const int large = ShellIconWidth, sw = SmallIconWidth, sh = SmallIconHeight;
        auto draw = [&](int x, int y, int tw, int th) {
            TIconImage* part = choose(tw, th);
            if (!part)
                missing(x, y, tw, th);
            else if (!Drawable(*part))
                broken(x, y, tw, th);
            else if (resample && part->GetWidth() > tw && part->GetHeight() > th)
                DrawIconImageOnColor(box, x, y, tw, th, *part, GridColor);
            else
                StretchDrawIconImageMasked(box, x, y, tw, th, *part);
        };
        // The large image stands at the left edge and the small one to its right after the margin,
        // each centred vertically. With a box 32 high, a small image 16 high starts at (32 - 16) /
        // 2 = 8.
        draw(large + TGridGeometry::HorzMargin, (h - sh) / 2, sw, sh);
        draw(0, (h - large) / 2, large, large);
    }
    return BitmapToQImage(box).convertToFormat(QImage::Format_RGB32);
}

// Each value is mixed into the shifted seed, so order counts and 24 by 32 does not simply cancel
// against 32 by 24. Collisions do no harm, as the map still compares whole keys.
size_t TLibraryGrid::KeyHash::operator()(const Key& key) const noexcept
{
    const auto& [item, w, h, flags, depth, color] = key;
    size_t seed = std::hash<const void*>()(item);
    for (int v : {w, h, flags, depth, color})
        seed ^= std::hash<int>()(v) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed;
}

// One image whose bytes are gone is enough for true; the search stops there.
bool ImagesLost(const TIcon& item, TLookedAtBytes* looked, TMappedFileLooks* looks)
{
    // Where the bytes lie: images waiting unchecked are not read for it.
    for (int k = 0; k < item.ImagesAsRead().Count(); ++k)
        if (!item.ImagesAsRead()[k]->FileBytesIntact(looked, looks))
            return true;
    return false;
}

const QImage& TLibraryGrid::LostCell()
{
    // CellImage returns a reference, so the empty picture has to outlive the call. The handler
    // below is reached from within painting, and PaintCell goes on using the item and the list
    // afterwards, so it must leave both in place.
    static const QImage none;
    if (OnBytesLost)
        OnBytesLost();
    return none;
}

// Returns the cell's box from the cache, or draws and stores it. The reference points into the
// cache and is good until a later call evicts the entry or the cache is dropped.
const QImage& TLibraryGrid::CellImage(int index)
{
    TIcon* item = items_->GetIcon(index);
    // The size is shifted clear of the option bits: size 32 with exact formats and enlarging gives
    // 2048 + 1 + 4 = 2053. The negative sizes stay distinct too, -2 occupying -128 to -113.
    const int flags = View.ViewSize * 64 + (View.ExactFormats ? 1 : 0) + (View.StoreProportions ? 2 : 0) +
                      (View.EnlargeSmall ? 4 : 0) + (View.PreviewStyle ? 8 : 0);
    const Key key{item, Geometry.ImageWidth, Geometry.ImageHeight, flags, View.ViewBitDepth, int(GridColor)};
    if (auto it = cacheIndex_.find(key); it != cacheIndex_.end()) {
        // A hit moves to the end of the list, so the front is the least recently drawn. Splicing
        // keeps the iterators stored in the index valid.
        cache_.splice(cache_.end(), cache_, it->second);
        return it->second->second;
    }
    // Images waiting as read are made to be drawn, then wait as read again: the cells keep the
    // pictures, the images what the file holds.
    std::vector<TIconImage*> waiting;
    for (const auto& part : item->Images())
        if (part->UnpackDeferred())
            waiting.push_back(part.get());
    QImage image = DrawImageBox(*item);
    for (TIconImage* part : waiting)
        part->HoldAsRead();
    // Drawing touched the bytes: a cut found there leaves the cell empty rather than drawn from
    // zeros, and nothing of it is cached.
    if (ImagesLost(*item))
        return LostCell();
    cacheBytes_ += image.sizeInBytes();
    cache_.emplace_back(key, std::move(image));
    cacheIndex_[key] = std::prev(cache_.end());
    // Evicts from the front until the limit holds; a 256 by 256 box takes 262144 bytes, so 256 of
    // them fill it. The last entry is kept whatever its size, because it is returned below. The
    // key is read from the front entry before that entry is removed.
    while (cacheBytes_ > kCacheLimitBytes && cache_.size() > 1) {
        cacheBytes_ -= cache_.front().second.sizeInBytes();
        cacheIndex_.erase(cache_.front().first);
        cache_.pop_front();
    }
    return cache_.back().second;
}

void TLibraryGrid::CheckCaptionLayout(const QPainter& painter)
{
    // Captions are cached by name alone, so everything else their layout depends on is compared
    // here, and a difference empties the cache. Both fonts count: the grid's for measuring and the
    // painter's for drawing. Must run before the first CaptionOf of a paint.
    const std::tuple<int, int, int> layout{Geometry.ColWidth, Geometry.CaptionHeight, Geometry.ImageHeight};
    if (layout != captionLayout_ || font() != captionFont_ || painter.font() != captionPainterFont_ ||
        painter.layoutDirection() != captionDirection_) {
        captions_.clear();
        captionLayout_ = layout;
        captionFont_ = font();
        captionPainterFont_ = painter.font();
        captionDirection_ = painter.layoutDirection();
    }
}

// Items with the same name share one caption, as the result depends on the text and not on the
// item. Use the reference before the next call, which may clear the cache.
TLibraryGrid::TCaption& TLibraryGrid::CaptionOf(int index, const QPainter& painter)
{
    const QString& name = items_->Name(index);
    if (auto it = captions_.find(name); it != captions_.end())
        return *it;
    // Each caption keeps its laid-out text: a long scroll through a large library starts over
    // rather than keeping them all.
    if (captions_.size() >= kCaptionLimit)
        captions_.clear();
    TCaption caption;
    caption.Box = Geometry.CaptionRect(name, measure_);
    // Wrapped at spaces, a word wider than the cell at any character; the last line that fits
    // ends with an ellipsis.
    const QFontMetrics fm(font());
    // The 2 pixels are the one on each side that PaintCell takes off the caption rectangle before
    // drawing. Both places must agree, or the text wraps differently from how it was measured.
    const int width = caption.Box.Right - caption.Box.Left - 2, height = caption.Box.Bottom - caption.Box.Top;
    // Counts whole lines only: a box 40 high with lines of 13 holds 3. At least one line is kept
    // even if the box is lower than that.
    const int lines = std::max(1, height / std::max(1, fm.height()));
    caption.Shown = name;
    // When the painter draws in the grid's font, the lines laid out for drawing also give the
    // height measured here. Measuring skips the bidirectional analysis that drawing does, so
    // right-to-left text is measured apart.
    int whole = 0;
    if (painter.font() == font() && painter.layoutDirection() == Qt::LeftToRight && TCaptionText::Handles(name) &&
        !HasRightToLeft(name)) {
        qreal wholeHeight = 0;
        caption.Text = std::make_shared<const TCaptionText>(name, painter.font(), QSizeF(width, height),
                                                            Qt::LeftToRight, &wholeHeight);
        whole = qCeil(wholeHeight);
    } else {
        whole = qCeil(TCaptionText::WrappedHeight(name, font(), width));
    }
    // Text that is too tall is replaced by a shortened one, so the layout made for the full name
    // is thrown away and DrawCaption makes a new one at first use. With 3 lines of 13 the limit is
    // 39, and a name needing 52 is cut.
    if (whole > lines * fm.height()) {
        caption.Text.reset();
        caption.Shown = TCaptionText::Fit(name, font(), width, lines * fm.height());
    }
    return *captions_.insert(name, std::move(caption));
}

void TLibraryGrid::DrawCaption(QPainter& painter, TCaption& caption, const QRect& rect)
{
    // Text that TCaptionText does not handle is drawn by the painter each time and nothing is kept
    // for it.
    if (!TCaptionText::Handles(caption.Shown)) {
        painter.drawText(QRectF(rect), caption.Shown, TCaptionText::Option(painter.layoutDirection()));
        return;
    }
    // Laid out at the first drawing and stored in the cached caption, which is why the caption is
    // passed as changeable.
    if (!caption.Text)
        caption.Text = std::make_shared<const TCaptionText>(caption.Shown, painter.font(), QSizeF(rect.size()),
                                                            painter.layoutDirection());
    caption.Text->Draw(painter, rect.topLeft());
}

// The cell is given in viewport coordinates, while the rectangles from Geometry are relative to a
// cell and get moved by its top left corner. The order matters: the image covers its whole box, so
// the selection dots and the focus frame have to follow it.
void TLibraryGrid::PaintCell(QPainter& painter, int index, const QRect& cell)
{
    TIcon* item = items_->GetIcon(index);
    const QPoint box = cell.topLeft() + QPoint(Geometry.ImageRect.Left, Geometry.ImageRect.Top);
    const QRect boxRect(box, QSize(Geometry.ImageWidth, Geometry.ImageHeight));
    painter.drawImage(box, CellImage(index));
    const bool current = index == current_;
    if (item->Selected)
        painter.fillRect(boxRect, DotBrush(clHighlight));
    auto focusFrame = [&](const QRect& r) {
        painter.save();
        painter.setPen(Qt::NoPen);
        // Four strips one pixel thick, lying inside the rectangle, are filled with the highlight
        // colour and then dotted with yellow, so the frame shows on light and dark images alike.
        for (const QRect& edge : {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
                                  QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())}) {
            painter.fillRect(edge, ToQColor(clHighlight));
            painter.fillRect(edge, DotBrush(0x00FFFF));
        }
        painter.restore();
    };
    if (current)
        focusFrame(boxRect);
    if (!View.ShowCaptions && !View.ShowFormats)
        return;
    // Needed even when just the formats are shown, because the format line's rectangle is worked
    // out from the caption's box.
    TCaption& caption = CaptionOf(index, painter);
    QRect capR = ToQ(caption.Box).translated(cell.topLeft());
    QRect fmtR = View.ShowFormats ? ToQ(Geometry.FormatRect(ItemFormatText(*item), caption.Box, View.ShowCaptions, measure_))
                                        .translated(cell.topLeft())
                                  : QRect();
    // With both lines on, one rectangle spans caption and formats, so the selection fill and the
    // focus frame treat them as a single block.
    QRect textR = View.ShowCaptions ? (fmtR.isNull() ? capR : capR.united(fmtR)) : fmtR;
    QColor textColor;
    if (item->Selected) {
        painter.fillRect(textR, ToQColor(clHighlight));
        textColor = ToQColor(clHighlightText);
    } else {
        textColor = ToQColor(GridColor == clWindow ? clMenuText : GetContrastColor(GridColor));
    }
    painter.setPen(textColor);
    if (View.ShowCaptions)
        DrawCaption(painter, caption, capR.adjusted(1, 0, -1, 0));
    if (View.ShowFormats)
        painter.drawText(fmtR, kTextFlags | Qt::TextDontClip,
                         QFontMetrics(font()).elidedText(ItemFormatText(*item), Qt::ElideRight, fmtR.width()));
    if (current)
        focusFrame(textR.adjusted(0, -1, 0, 0));
}

// Gives an empty rectangle for a slot after the last item and for a cell that does not touch the
// area. FillAroundImageBoxes and paintEvent share this test, so an image box is left out of the
// fill exactly when its cell is about to be painted.
QRect TLibraryGrid::PaintedCell(int row, int col, int top, const QRect& area) const
{
    const int i = row * Geometry.ColCount + col;
    const QRect cell(col * Geometry.ColWidth, row * Geometry.RowHeight - top, Geometry.ColWidth, Geometry.RowHeight);
    return i < items_->Count() && cell.intersects(area) ? cell : QRect();
}

void TLibraryGrid::FillAroundImageBoxes(QPainter& painter, const QRect& area, int top, int firstRow, int lastRow)
{
    // Every cell painted draws its opaque image box; only the rest of the area needs the fill.
    const QColor background = ToQColor(GridColor);
    auto fill = [&](int left, int upper, int right, int lower) {
        if (right <= left || lower <= upper)
            return;
        const QRect r = QRect(left, upper, right - left, lower - upper) & area;
        if (!r.isEmpty())
            painter.fillRect(r, background);
    };
    // right() is the last pixel inside the area, while the fill works with exclusive ends.
    const int end = area.right() + 1;
    // y is the upper edge of what is still unfilled, and x is the same for the left edge within a
    // row. For an area 200 wide with columns of 100 and boxes from 10 to 90, a row gets the strips
    // 0 to 10, 90 to 110 and 190 to 200.
    int y = area.top();
    for (int r = firstRow; r <= lastRow && Geometry.ImageWidth > 0 && Geometry.ImageHeight > 0; ++r) {
        const int boxTop = r * Geometry.RowHeight - top + Geometry.ImageRect.Top;
        const int boxBottom = boxTop + Geometry.ImageHeight;
        bool any = false;
        int x = area.left();
        for (int c = 0; c < Geometry.ColCount; ++c) {
            if (PaintedCell(r, c, top, area).isNull())
                continue;
            // The first painted cell of a row closes the full-width band between the previous
            // boxes and this one. max keeps y from moving up when the box starts above the area.
            if (!any) {
                fill(area.left(), y, end, boxTop);
                y = std::max(y, boxTop);
                any = true;
            }
            const int boxLeft = c * Geometry.ColWidth + Geometry.ImageRect.Left;
            fill(x, y, boxLeft, boxBottom);
            x = std::max(x, boxLeft + Geometry.ImageWidth);
        }
        if (any) {
            fill(x, y, end, boxBottom);
            y = std::max(y, boxBottom);
        }
    }
    // Covers what lies below the last painted boxes. Rows without a painted cell have not moved y,
    // so they are included, and with no image size at all this fills the whole area.
    fill(area.left(), y, end, area.bottom() + 1);
}

void TLibraryGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Before the first layout the row height may be 0, which the divisions below could not take.
    if (!items_ || Geometry.RowHeight <= 0) {
        painter.fillRect(area, ToQColor(GridColor));
        return;
    }
    CheckCaptionLayout(painter);
    const int top = verticalScrollBar()->value();
    const int firstRow = top / Geometry.RowHeight;
    // Scrolled to 250 with rows of 100 in a viewport 400 high, rows 2 to 6 are visited. The last
    // may lie beyond the items; PaintedCell sorts that out.
    const int lastRow = (top + viewport()->height()) / Geometry.RowHeight;
    // Has to come before the cells, since captions and format lines are drawn on top of this fill.
    FillAroundImageBoxes(painter, area, top, firstRow, lastRow);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = 0; c < Geometry.ColCount; ++c)
            if (const QRect cell = PaintedCell(r, c, top, area); !cell.isNull())
                PaintCell(painter, r * Geometry.ColCount + c, cell);
    // The rubber band: solid grey, then dotted light grey over it.
    auto frame = [&](const QRect& r) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ToQColor(0x808080), 1, Qt::SolidLine));
        painter.drawRect(r);
        painter.setPen(QPen(ToQColor(0xC0C0C0), 1, Qt::DotLine));
        painter.drawRect(r);
    };
    // Normalized because the band can be pulled up or to the left of where it began.
    if (rubberBand_)
        frame(QRect(FromContent(pressPoint_), FromContent(movePoint_)).normalized());
    // The marker is in content coordinates, hence the shift by the scroll position. drawRect
    // outlines one pixel beyond the given width and height, so one is taken off to stay within the
    // cell.
    if (dragging_ && !dropMarker_.isNull())
        frame(dropMarker_.translated(0, -top).adjusted(0, 0, -1, -1));
}

// ---- mouse and keys ----

void TLibraryGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks are recognised from the presses themselves.
    mousePressEvent(event);
}

void TLibraryGrid::mousePressEvent(QMouseEvent* event)
{
    if (!items_)
        return;
    const QPoint p = ToContent(event->position().toPoint());
    const TGridItems grid = GridItems();
    const int item = grid.ItemAtPoint(p.x(), p.y());
    if (event->button() == Qt::RightButton) {
        // A right press on a selected item leaves a multiple selection as it is; on an unselected
        // item, that item alone becomes selected.
        if (item >= 0 && !items_->GetIcon(item)->Selected)
            SelectOnly(item);
        setFocus();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    SelectedCountCache = -1;
    const qint64 now = clock_.elapsed();
    // A second press on the same index within the system's interval is a double click; with an
    // interval of 500 ms, presses at 1000 and 1300 pair up. It returns before the selection code,
    // and lastPress_ is cleared so that a third press begins anew.
    if (item == Pointer.DownIndex && lastPress_ >= 0 && now - lastPress_ <= QApplication::doubleClickInterval()) {
        lastPress_ = -1;
        if (OnDblClick)
            OnDblClick();
        return;
    }
    lastPress_ = now;
    pressPoint_ = movePoint_ = p;
    Pointer.DownIndex = item;
    if (item >= 0) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        TSelectionChange change;
        const bool moves = LeftPressOnItem(*items_, item, ctrl, shift, Pointer, change);
        Apply(change);
        if (moves) {
            SetCurrentIndex(item);
            ShowItemStatus(item);
        }
    } else {
        // A press on empty space starts the band. The selection does not change until the button
        // is released.
        rubberBand_ = true;
    }
    setFocus();
}

void TLibraryGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (!items_)
        return;
    const QPoint p = ToContent(event->position().toPoint());
    if (rubberBand_) {
        movePoint_ = p;
        viewport()->update();
    } else if (dragging_) {
        movePoint_ = p;
        // Leaving the viewport ends the drag inside the grid. The state is cleared before the
        // handler is called, so it finds no drag under way, and a DownIndex of -1 stops later
        // moves from starting another.
        if (!viewport()->rect().contains(event->position().toPoint())) {
            dragging_ = false;
            dropMarker_ = QRect();
            viewport()->update();
            Pointer.DownIndex = -1;
            if (OnDragOut)
                OnDragOut();
            return;
        }
        const TRect r = GridItems().ItemCellRectAt(p.x(), p.y());
        const QRect marker = r.Right > r.Left ? ToQ(r) : QRect();
        if (marker != dropMarker_) {
            dropMarker_ = marker;
            viewport()->update();
        }
    } else {
        movePoint_ = p;
        // A drag needs the left button alone, no modifier keys, a press that began on an item and
        // enough distance. Distance is the sum of both axes: (6, 5) counts as 11 and passes a
        // threshold of 10.
        if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && Pointer.DownIndex >= 0 &&
            (p - pressPoint_).manhattanLength() > QApplication::startDragDistance()) {
            dragging_ = true;
            const TRect r = GridItems().ItemCellRectAt(p.x(), p.y());
            dropMarker_ = r.Right > r.Left ? ToQ(r) : QRect();
            viewport()->update();
        }
    }
    const int item = GridItems().ItemAtPoint(p.x(), p.y());
    const QString hint = item >= 0 ? items_->Name(item) : QString();
    // Compared first so that the tool tip is set when the pointer changes items and not on each
    // move.
    if (toolTip() != hint)
        setToolTip(hint);
}

void TLibraryGrid::EndDragInside(const QPoint& content)
{
    dragging_ = false;
    dropMarker_ = QRect();
    const int target = GridItems().ItemAtPoint(content.x(), content.y());
    // The items and their source records are moved in one call, because entry i of each source
    // list belongs to item i.
    const int last = MoveSelectedItems(*items_, *sources_, target);
    if (last >= 0) {
        SelectedCountCache = -1;
        if (OnReorder)
            OnReorder();
        // The moved item can land on the old current index, and SetCurrentIndex would then return
        // without scrolling to it.
        current_ = -1;
        SetCurrentIndex(last);
    }
    InvalidateGrid();
}

void TLibraryGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (!items_)
        return;
    const QPoint p = ToContent(event->position().toPoint());
    // A drag is finished before the band and the plain click are looked at, so dropping items does
    // not also count as a click that reduces the selection.
    if (dragging_) {
        EndDragInside(p);
        Pointer.DownIndex = -1;
        return;
    }
    if (rubberBand_) {
        SelectedCountCache = -1;
        rubberBand_ = false;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const int top = verticalScrollBar()->value();
        TSelectionChange change;
        // The band runs from the press to the release in content coordinates. A negative result
        // means that the current cell stays where it is.
        const int current = glint::SelectInRect(GridItems(), *items_, TRect{pressPoint_.x(), pressPoint_.y(), p.x(), p.y()},
                                                shift, ctrl, top / std::max(1, Geometry.RowHeight), 0,
                                                viewport()->height(), change);
        Apply(change);
        viewport()->update();
        if (current >= 0)
            SetCurrentIndex(current);
        return;
    }
    // A plain press on an item that was already selected keeps the whole selection, so that it can
    // be dragged. If the button comes up without a drag, the choice is made here and that item
    // alone stays selected.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
        Pointer.ClickedSelected) {
        Pointer.ClickedSelected = false;
        const int item = GridItems().ItemAtPoint(p.x(), p.y());
        if (item >= 0)
            SelectOnly(item);
    }
}

void TLibraryGrid::keyPressEvent(QKeyEvent* event)
{
    if (!items_)
        return;
    SelectedCountCache = -1;
    const int c = current_;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    TGridKey key = TGridKey::Other;
    switch (event->key()) {
    case Qt::Key_Tab: key = TGridKey::Tab; break;
    case Qt::Key_Backtab: key = TGridKey::BackTab; break;
    case Qt::Key_Right: key = TGridKey::Right; break;
    case Qt::Key_Left: key = TGridKey::Left; break;
    case Qt::Key_Down: key = TGridKey::Down; break;
    case Qt::Key_Up: key = TGridKey::Up; break;
    case Qt::Key_Home: key = TGridKey::Home; break;
    case Qt::Key_End: key = TGridKey::End; break;
    case Qt::Key_PageUp: key = TGridKey::PageUp; break;
    case Qt::Key_PageDown: key = TGridKey::PageDown; break;
    default: break;
    }
    // Counts the rows that fit whole: 450 pixels with rows of 100 make a page of 4. Before a
    // layout exists a page is one row.
    const int page = Geometry.RowHeight > 0 ? viewport()->height() / Geometry.RowHeight : 1;
    const int t = KeyTarget(key, c, Geometry.ColCount, items_->Count(), page);
    // Pressing Shift pins the current cell as the fixed end of the range. Pinned at 5, keys that
    // lead to 6 and then 7 select 5 to 6 and 5 to 7, since SelectRange moves the current cell but
    // not the anchor. The next key without Shift drops it.
    if (event->key() == Qt::Key_Shift)
        Pointer.KeyAnchor = c;
    if (!shift && event->key() != Qt::Key_Shift)
        Pointer.KeyAnchor = -1;
    // A key that leads nowhere, such as one that does not move the cell or points outside the
    // list, leaves the selection alone.
    if (t != c && t >= 0 && t < items_->Count()) {
        if (shift && Pointer.KeyAnchor != -1)
            SelectRange(Pointer.KeyAnchor, t);
        else
            SelectOnly(t);
    }
    // Called for each key, moving or not, and after the selection has changed, so the handler sees
    // the new current cell.
    if (OnKeyDown)
        OnKeyDown(event->key());
    // Letters and every other key end here: the grid has no incremental search.
    event->accept();
}

} // namespace glint
