#pragma once
// The item grid of the library windows: paints only the visible cells of the items, keeps the
// selection in the items' flags, and reorders items by an internal drag. The arithmetic lives in
// librarygrid_model; this widget feeds it events and paints what it decides.
#include "libraries/model/librarygrid_model.h"
#include "platform/colors.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>

#include <functional>
#include <list>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace glint {

class TIcon;
class TIconList;
struct TItemSources;

// Program-wide, one per window kind: while set, grids of that kind do not re-lay out.
extern bool GridLayoutFrozen[2];

class TIconImage;
class TCaptionText;
class TLookedAtBytes;
class TMappedFileLooks;
struct TGeneralSettings;

// A 32-bit image of exactly w x h blended over the background into out, as DrawIconImageOnColor
// draws it into a box of that size; false (nothing drawn) for every other image.
bool DrawBoxDirect(const TIconImage& image, int w, int h, TColor background, QImage& out);

// Whether any image of the item shares bytes of a mapped file that is cut short under them now
// (images waiting unchecked as they are held: none is checked for it). A pass over many items
// hands looked the bytes it looked at and asks each file once through looks.
bool ImagesLost(const TIcon& item, TLookedAtBytes* looked = nullptr, TMappedFileLooks* looks = nullptr);

class TLibraryGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    // kindIndex: 0 icon libraries, 1 cursor libraries (its own GridLayoutFrozen). The grid's
    // look starts from the settings and is stored back there when a command changes it.
    TLibraryGrid(QWidget* parent, int kindIndex, TGeneralSettings& settings);
    ~TLibraryGrid() override;

    void SetLibrary(TIconList* items, TItemSources* sources) { items_ = items; sources_ = sources; }
    TIconList& Items() const { return *items_; }

    TGridViewSettings View;
    TGridGeometry Geometry;
    TGridPointerState Pointer;
    int SelectedCountCache = -1;
    TColor GridColor = 0x333333;

    // Raised after a drag inside the grid moved items.
    std::function<void()> OnReorder;
    std::function<void()> OnDblClick;
    std::function<void(int key)> OnKeyDown;
    // Status bar panel 0 (the source and name of an item chosen alone).
    std::function<void(const QString&)> OnStatusText;
    // A drag left the grid: the window starts the drag onto the document tabs.
    std::function<void()> OnDragOut;
    // An item to be drawn was read from a file that another program has cut short since: its
    // bytes are zeros now, so it is not drawn, and the window reads what is left.
    std::function<void()> OnBytesLost;

    // Setters store their values in the program-wide settings.
    void SetViewSize(int size);
    void SetCustomSize(int width, int height);
    void SetViewBitDepth(int depth);
    void SetExactFormats(bool on);
    void SetStoreProportions(bool on);
    void SetEnlargeSmall(bool on);
    void SetPreviewStyle(int style);
    void SetShowCaptions(bool on);
    void SetShowFormats(bool on);
    int GetCellImageSize() const;

    int GetCurrentIndex() const;
    void SetCurrentIndex(int index);
    // The item's source and name through OnStatusText; nothing (-1) empties it.
    void ShowItemStatus(int index);
    TIcon* GetCurrentSelectedItem() const;
    int GetSelectedCount();
    void InvalidateGrid();
    void InvalidateItem(int index);
    void InvalidateItems(int a, int b);
    void Relayout();
    // After a batch appended items: grow the rows and show them; lastCount is updated. With
    // follow the current item moves along to the last one (and the view with it).
    bool ShowAddedItems(int& lastCount, bool follow = true);
    void SelectOnly(int index);
    void SelectRange(int a, int b);
    void SelectAll();
    void InvertSelection();
    // The geometry view over the current items.
    TGridItems GridItems() const;
    // Content coordinates of a viewport point and back.
    QPoint ToContent(const QPoint& p) const;
    QPoint FromContent(const QPoint& p) const;
    QRect ItemViewportRect(int index) const;
    // The drawing cache: its size in bytes (dropped when the window hides).
    void DropImageCache();
    qint64 ImageCacheBytes() const { return cacheBytes_; }
    // State shown while the mouse is held: rubber band, drop marker.
    bool RubberBandActive() const { return rubberBand_; }
    bool Dragging() const { return dragging_; }
    QRect DropMarker() const { return dropMarker_; }
    // The measure used for texts (the grid's font).
    TSize MeasureText(const QString& text, int wrapWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    void Apply(const TSelectionChange& change);
    void UpdateScrollBars();
    void PaintCell(QPainter& painter, int index, const QRect& cell);
    // The viewport rectangle of the cell at row and col when it shows an item and meets area;
    // null otherwise. top is the scroll position.
    QRect PaintedCell(int row, int col, int top, const QRect& area) const;
    // The grid colour over area, except where the cells painted draw their image boxes.
    void FillAroundImageBoxes(QPainter& painter, const QRect& area, int top, int firstRow, int lastRow);
    const QImage& CellImage(int index);
    // An item's caption: its rectangle in the cell and the text shown there (wrapped, cut with an
    // ellipsis, laid out at its first paint), kept by name while the cell layout and the fonts stay.
    struct TCaption {
        TRect Box;
        QString Shown;
        std::shared_ptr<const TCaptionText> Text;
    };
    TCaption& CaptionOf(int index, const QPainter& painter);
    // Drops the captions when the cell layout, the font or the painter's text settings changed.
    void CheckCaptionLayout(const QPainter& painter);
    void DrawCaption(QPainter& painter, TCaption& caption, const QRect& rect);
    QImage DrawImageBox(TIcon& item);
    void EndDragInside(const QPoint& content);

    TIconList* items_ = nullptr;
    TItemSources* sources_ = nullptr;
    int kind_;
    TGeneralSettings& settings_;
    int current_ = 0;
    TTextMeasure measure_;
    QElapsedTimer clock_;
    qint64 lastPress_ = -1;
    QPoint pressPoint_, movePoint_;
    bool rubberBand_ = false;
    bool dragging_ = false;
    QRect dropMarker_;

    // Drawn image boxes by item object, box and view settings, least recently used first.
    using Key = std::tuple<const void*, int, int, int, int, int>;
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept;
    };
    std::unordered_map<Key, std::list<std::pair<Key, QImage>>::iterator, KeyHash> cacheIndex_;
    std::list<std::pair<Key, QImage>> cache_;
    // An empty cell for an item whose bytes were lost; tells the window.
    const QImage& LostCell();
    qint64 cacheBytes_ = 0;
    QHash<QString, TCaption> captions_;
    // The cell layout, fonts and text direction the captions were laid out for.
    std::tuple<int, int, int> captionLayout_;
    QFont captionFont_, captionPainterFont_;
    Qt::LayoutDirection captionDirection_ = Qt::LeftToRight;
};

} // namespace glint
