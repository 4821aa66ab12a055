// The editor's image list: its rows, right-click selection, reordering by dragging inside the
// list, dragging an image out onto another document's tab, the two popup menus, and the sort and
// reverse commands.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/model/iconeditor_layers_model.h"
#include "editors/model/iconeditor_layout.h"
#include "editors/model/iconeditor_sort.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/model/glyphlist.h"
#include "appbase/mainhost.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/backgroundstyle_dialog.h"

#include <QAction>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace glint {

namespace {

// The hidden and visible marks of layer rows: the main window's menu glyphs when it has them,
// else our own (an eye, and an empty box for a hidden layer).
constexpr int kHiddenGlyph = 114, kVisibleGlyph = 115;
// Both marks are taken from one list: a host that holds just one of the two glyphs is passed over.
// The fallback is static, so it is drawn at the first call that needs it and then reused, and the
// returned pointer stays valid.
const TGlyphList* LayerGlyphs()
{
    TMainHost* main = MainHost();
    if (main && main->MenuGlyphs().Holds(kHiddenGlyph) && main->MenuGlyphs().Holds(kVisibleGlyph))
        return &main->MenuGlyphs();
    static TGlyphList own;
    if (own.Cells.isEmpty()) {
        own.Width = 16;
        own.Height = 13;
        QImage blank(16, 13, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        // QImage shares its pixels until written to, so painting the eye detaches it and blank
        // stays transparent.
        QImage eye = blank;
        QPainter p(&eye);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
        p.drawEllipse(QRectF(2.5, 3.5, 11, 6));
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawEllipse(QRectF(6, 4.5, 4, 4));
        p.end();
        // The cells are reached by glyph number, so the fallback is padded to match: the loop adds
        // 115 blank cells, 0 to 114, and the eye lands at 115, which is kVisibleGlyph. Cell 114,
        // the hidden mark, is therefore blank.
        for (int i = 0; i <= kHiddenGlyph; ++i)
            own.Cells << blank;
        own.Cells << eye;
    }
    return &own;
}

// Wraps a copy of the image in a temporary icon and saves that, so the image itself stays with its
// document. The cursor flag picks the format, and whoever reads the bytes back must be told the
// same flag.
QByteArray OneImageIcoBytes(const TIconImage& image, bool cursor)
{
    TIcon icon;
    icon.Images().Add(image.CreateCopy());
    TMemoryStream stream;
    if (cursor)
        icon.SaveCursorToStream(stream);
    else
        icon.SaveToStream(stream);
    return stream.TakeBytes();
}

// A row as the program's list routine draws it: the thumbnail in its column over the list
// colours, the size and depth texts (or the frame's text) beside it.
class TImageRowDelegate : public QStyledItemDelegate {
public:
    // The delegate keeps references, not copies: the list, document, canvas and colours must
    // outlive it. In return, changed colours or column widths show at the next repaint.
    TImageRowDelegate(QListWidget* parent, TEditorImageList& list, TIconDocument& document, TPixelCanvas& box,
                      TDocumentKind kind, const TColorSettings& colors)
        : QStyledItemDelegate(parent), list_(list), document_(document), box_(box), kind_(kind), colors_(colors)
    {
    }

    // The row is drawn into an off-screen bitmap whose origin is 0,0 and is then copied to the
    // row's place in the viewport, so the drawing routines never see the list's scroll position.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        if (r.width() <= 0 || r.height() <= 0)
            return;
        TBitmap row(r.width(), r.height(), pf24bit);
        TCanvas canvas(row);
        canvas.Font.Color = kind_ == TDocumentKind::Icon ? TColor(0xCCCCCC) : TColor(0xFFFFFF);
        const bool selected = option.state & QStyle::State_Selected;
        // The UserRole text is set by FillImageList for animation frames alone; for other rows
        // this string is empty.
        TListRow listRow{canvas, selected ? FromQColor(option.palette.highlight().color()) : TColor(0x232323),
                         index.data(Qt::UserRole).toString(), selected};
        // Collected anew for each row painted, because the canvas may have moved to another image
        // or layer since the last paint.
        const TLiveImage live{box_.IconImage(), box_.Image(), box_.Mask(), box_.Layers()};
        if (document_.LayerView()) {
            DrawLayerListItem(index.row(), listRow, TRect{0, 0, r.width(), r.height()}, live, list_.ThumbColumnWidth,
                              list_.ListTextHeight, colors_.List, colors_.List2,
                              colors_.ListBGStyle, LayerGlyphs(), kVisibleGlyph, kHiddenGlyph);
            painter->drawImage(r.topLeft(), BitmapToQImage(row));
            return;
        }
        DrawImageListItem(document_.Project(), index.row(), listRow, TRect{0, 0, r.width(), r.height()}, &live,
                          list_.ThumbColumnWidth, list_.ListTextHeight, colors_.List,
                          colors_.List2, colors_.ListBGStyle, false);
        painter->drawImage(r.topLeft(), BitmapToQImage(row));
    }

    // The stored hint has a width of 0 and only its height counts; the width is the viewport's at
    // the time of asking.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Rows span the list; their heights come from the images.
        return QSize(list_.Widget().viewport()->width(), index.data(Qt::SizeHintRole).toSize().height());
    }

private:
    TEditorImageList& list_;
    TIconDocument& document_;
    TPixelCanvas& box_;
    TDocumentKind kind_;
    // The rows' background look.
    const TColorSettings& colors_;
};

// The widget half of the image list: it turns Qt's mouse and drag events into calls on
// TEditorImageList, which decides what they mean for the document.
class TImageListBox : public QListWidget {
public:
    TImageListBox(QWidget* parent, TEditorImageList& list, TIconDocument& document, TPixelCanvas& box, TDocumentKind kind,
                  const TColorSettings& colors)
        : QListWidget(parent), list_(list), document_(document)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setItemDelegate(new TImageRowDelegate(this, list, document, box, kind, colors));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The visibility box is tried first. A press it takes never reaches QListWidget, so
        // toggling a layer does not also select its row.
        if (list_.ListMouseDown(event->button(), event->position().toPoint())) {
            event->accept();
            return;
        }
        if (event->button() == Qt::RightButton) {
            // The popup that opens acts on the row under the mouse; in layer view the canvas
            // keeps its current layer.
            const int row = indexAt(event->position().toPoint()).row();
            if (row >= 0 && row != currentRow()) {
                // A blocker on nullptr blocks nothing, so in image view the row change is
                // signalled as usual. In layer view it is silent, which leaves the current row and
                // the canvas's layer different until something brings them together again.
                QSignalBlocker block(document_.LayerView() ? this : nullptr);
                setCurrentRow(row);
            }
            // The base class is not called, so a right press starts no selection or drag of Qt's
            // own. The menu comes separately, through customContextMenuRequested.
            event->accept();
            return;
        }
        QListWidget::mousePressEvent(event);
    }

    // Qt delivers the second press of a double click here and not to mousePressEvent, so the
    // visibility box has to be tested again. Only a left double click outside the box goes on to
    // ListDblClick.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!document_.LayerView()) {
            QListWidget::mouseDoubleClickEvent(event);
            return;
        }
        // The second press of a double click toggles a visibility box again.
        if (!list_.ListMouseDown(event->button(), event->position().toPoint()) &&
            event->button() == Qt::LeftButton)
            list_.ListDblClick();
        event->accept();
    }

    void startDrag(Qt::DropActions) override
    {
        // Receivers read the image back from the drag's bytes.
        QMimeData* data = list_.MakeImageDragData();
        if (!data)
            return;
        // QDrag takes ownership of the data, and exec returns only when the drag has ended. A drop
        // inside this list is handled by dropEvent, which does the move itself, so the result of
        // exec is not needed.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Only this list's own drags are taken. For a drag from another program source() is null,
        // so it is refused as well.
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // Qt asks again at each move, so the answer must be the same as on entering.
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dropEvent(QDropEvent* event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        // The drop is reported as a copy and the base class is not called, so Qt moves no items
        // itself; the order changes only through MoveImageRow.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        const int from = currentRow();
        // Past this check the list has at least one row, so the range given to clamp below is
        // valid.
        if (from < 0)
            return;
        // With 4 rows, a drop in the empty space gives -1, which becomes 4 and is clamped to 3,
        // the last row. A drop on the dragged row itself changes nothing.
        int to = indexAt(event->position().toPoint()).row();
        if (to < 0)
            to = count(); // below the last row
        to = std::clamp(to, 0, count() - 1);
        if (to != from)
            list_.MoveImageRow(from, to);
    }

private:
    TEditorImageList& list_;
    TIconDocument& document_;
};

TImageSize SizeOf(const TIconImage& image)
{
    return {image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(), image.Packed};
}

} // namespace

// Returns null when there is no image to drag; otherwise the caller owns the result. Animation
// frames travel in cursor format, as cursors do.
QMimeData* TEditorImageList::MakeImageDragData()
{
    TIconImage* image = document_.Completed().Image;
    if (!image)
        return nullptr;
    const bool cursor = info_.Kind != TDocumentKind::Icon;
    auto* data = new TDocumentDrag(TDragSource::EditorImageList, &window_);
    data->SetImageBytes(OneImageIcoBytes(*image, cursor), cursor);
    return data;
}

// The window is the list's parent and so deletes it. Both connections use the list as their
// context and end with it.
QListWidget* TEditorImageList::MakeImageList()
{
    auto* list = new TImageListBox(&window_, *this, document_, box_, info_.Kind, settings_.Colors);
    widget_ = list;
    // The row of the edited image follows each edit step.
    QObject::connect(&document_, &TIconDocument::Changed, list, [list] { list->viewport()->update(); });
    // The rows follow every image added, removed, moved or replaced. (After a layer step the
    // command picks the layer row to show and fills the list with it.)
    QObject::connect(&document_, &TIconDocument::ImagesChanged, list, [this] { FillImageList(); });
    return list;
}

int TIconEditorWindow::ImageListCount() const
{
    // Rows are layers in layer view and images otherwise, so this is not always the number of
    // images.
    return ImageList().count();
}

bool TIconEditorWindow::CanNext() const
{
    return ImageList().count() > 1;
}

bool TIconEditorWindow::CanPrev() const
{
    return info_.Kind == TDocumentKind::Icon ? ImageList().count() > 1 : document_->Project().Icon().Images().Count() > 1;
}

TIconImage* TIconEditorWindow::CurrentImage()
{
    return canvas_->Box().IconImage();
}

// Rows are layers or images depending on the view, and each branch checks both indices against its
// own list. Indices out of range, or equal, leave the document untouched and record no step.
void TEditorImageList::MoveImageRow(int from, int to)
{
    if (document_.LayerView()) {
        TIconLayersList* layers = box_.Layers();
        if (!layers || from < 0 || from >= layers->Count() || to < 0 || to >= layers->Count() || from == to)
            return;
        // What floats lands in its own layer before the layers move under it.
        box_.Selection().CommitSelection();
        // A step of its own: the steps before it name layers by where they were then.
        document_.Edit(QStringLiteral("Move layer"), [&] {
            layers->MoveLayer(from, to);
            // The moved layer now sits at its new index, so the canvas is pointed there within the
            // same step.
            document_.ShowLayer(to);
        }, false);
        // Fills the rows again with the moved layer current. The image branch below needs no such
        // call, since ImagesChanged leads to FillImageList.
        view_.SelectImageAndUpdateView(to);
        return;
    }
    const int n = document_.Icon().Images().Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    document_.MoveImage(from, to);
}

// ---- Rows ----

void TEditorImageList::FillImageList()
{
    // ImagesChanged can also arrive in layer view, where filling the list with images would be
    // wrong; the layer rows are asked for instead, on the canvas's layer.
    if (document_.LayerView()) {
        OnLayerRows(box_.CurrentLayer());
        return;
    }
    // Clearing, adding and setting the current row would each signal a row change, and listeners
    // would take these passing states for a choice by the user.
    QSignalBlocker block(&Widget());
    Widget().clear();
    std::vector<TImageSize> sizes;
    for (const auto& image : document_.Icon().Images())
        sizes.push_back(SizeOf(*image));
    const TImageListMetrics metrics = MeasureImageList(sizes);
    ThumbColumnWidth = metrics.ThumbColumnWidth;
    // The texts are measured with the font the rows are drawn with.
    TBitmap scratch(1, 1, pf24bit);
    TCanvas measure(scratch);
    // Null for documents that are not animations; it decides below which texts are measured and
    // stored.
    TAniProject* ani = document_.AniProject();
    const int frames = document_.Icon().Images().Count();
    int textWidth = 40;
    ListTextHeight = 0;
    auto measureText = [&](const QString& text) {
        const TSize extent = measure.TextExtent(text);
        textWidth = std::max(textWidth, extent.cx);
        ListTextHeight = std::max(ListTextHeight, extent.cy);
    };
    if (ani) {
        // The last frame has the longest number: with 12 frames, "Frame 12" is measured. The rate
        // is measured as three digits, whatever the real rates are.
        measureText(QStringLiteral("Frame %1").arg(frames));
        measureText(QStringLiteral("999 jifs"));
    } else {
        for (const TImageSize& size : sizes) {
            const QString text = ImageRowText(size);
            // The row text has its parts on separate lines. Each is measured alone, so the width
            // is that of the wider part and the height that of a single line.
            measureText(text.section(QLatin1Char('\n'), 0, 0));
            measureText(text.section(QLatin1Char('\n'), 1));
        }
    }
    const int scrollBar = Widget().verticalScrollBar()->sizeHint().width();
    // Once any image is 128 pixels or more in width or height, the palette panel's width is taken
    // off the result; at 127 nothing is. FillLayerList sizes the list by the same rule, so a
    // change here belongs there too.
    Widget().setFixedWidth(
        RightPanelWidth(metrics, 0, textWidth, scrollBar, info_.Kind == TDocumentKind::Icon) -
        (std::max(metrics.Widest, metrics.Tallest) < 128 ? 0 : palette_.PalPanel->width()));
    for (int i = 0; i < frames; ++i) {
        const TIconImage& image = *document_.Icon().Images().Get(i);
        auto* item = new QListWidgetItem(ImageRowText(SizeOf(image)));
        // The delegate reads this text back when it paints. A frame beyond the stored rates shows
        // the default: with 3 rates and 5 frames, frames 4 and 5 do.
        if (ani)
            item->setData(Qt::UserRole, QStringLiteral("Frame %1=%2 jifs")
                                            .arg(i + 1)
                                            .arg(i < ani->Rates.Count() ? ani->Rates.GetItem(i) : ani->DefaultRate));
        item->setSizeHint(QSize(0, ImageRowHeight(image.GetHeight(), metrics.ThumbColumnWidth)));
        Widget().addItem(item);
    }
    // The row follows the document, not the reverse, so CurrentIndex must be set before the list
    // is filled. If it is out of range, no row is made current here.
    if (document_.CurrentIndex() >= 0 && document_.CurrentIndex() < Widget().count())
        Widget().setCurrentRow(document_.CurrentIndex());
}

// Goes by the list's current row, not the canvas's layer; after a right click the two may differ,
// and the menu commands must act on the row. Null outside layer view or without a valid row, which
// callers have to check.
TIconLayer* TEditorImageList::SelectedLayer() const
{
    TIconLayersList* layers = box_.Layers();
    const int row = Widget().currentRow();
    if (!document_.LayerView() || !layers || row < 0 || row >= layers->Count())
        return nullptr;
    return layers->GetLayer(row);
}

// ---- Mouse ----

bool TEditorImageList::ListMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    // Cleared on each press, so that ListDblClick judges by the latest one alone.
    LayerGlyphClicked = false;
    if (!document_.LayerView() || button != Qt::LeftButton)
        return false;
    QListWidgetItem* item = Widget().itemAt(pos);
    if (!item)
        return false;
    const QRect r = Widget().visualItemRect(item);
    // QRect's right() and bottom() are the last pixels inside, while TRect's are one past them: a
    // row 120 wide from 0 has right() 119 and is passed as 120. ThumbColumnWidth is the value the
    // row was painted with, so the box is hit where it is seen.
    if (!InLayerGlyph(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, ThumbColumnWidth, pos.x(), pos.y()))
        return false;
    // The handler may refill the list, which deletes the item, so its row is read first and the
    // item is not touched afterwards.
    OnLayerBoxPressed(Widget().row(item));
    LayerGlyphClicked = true;
    return true;
}

// Two quick clicks on a visibility box count as two toggles, not as a double click on the row.
void TEditorImageList::ListDblClick()
{
    if (document_.LayerView() && !LayerGlyphClicked)
        OnLayerRowDoubleClicked();
}

// ---- Popup menus ----

void TEditorImageList::AskListColor()
{
    // The dialog works on copies, so cancelling leaves the settings as they were. The delegate
    // refers to these same settings, which is why a repaint is enough and the rows need not be
    // refilled.
    int pattern = settings_.Colors.ListBGStyle;
    TColor c1 = settings_.Colors.List, c2 = settings_.Colors.List2;
    if (!AskBackgroundStyle(pattern, c1, c2, 0, 0, 0x8000000F, 0xFFFFFF, environment_.DialogRunner()))
        return;
    settings_.Colors.ListBGStyle = pattern;
    settings_.Colors.List = c1;
    settings_.Colors.List2 = c2;
    Widget().viewport()->update();
}

// Builds both menus once. Their entries call the Popup handlers at the moment they are chosen, so
// the handlers may be set after the menus are built.
void TEditorImageList::BuildListPopups()
{
    const bool ani = info_.Kind == TDocumentKind::Animation;
    const bool iconWindow = info_.Kind == TDocumentKind::Icon;
    // Adds one entry under a fixed object name, by which it can be found. The window is the
    // connection's context, so no command runs once the window is gone.
    auto item = [this](QMenu* menu, const QString& text, const char* name, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, &window_, Guard(std::move(run)));
        return action;
    };
    pmList = new QMenu(&window_);
    pmList->setObjectName(QStringLiteral("pmList"));
    item(pmList, ani ? QStringLiteral("&Insert New Frame...") : QStringLiteral("&New Image..."), "pmListNew",
         [this] { Popup.NewImage(); });
    QAction* listDelete = item(pmList, ani ? QStringLiteral("&Delete Frame") : QStringLiteral("&Delete Image"),
                               "pmListDelete", [this] { Popup.DeleteImage(); });
    item(pmList, ani ? QStringLiteral("D&uplicate Frame") : QStringLiteral("D&uplicate Image"), "pmListDup",
         [this] { Popup.DuplicateImage(); });
    item(pmList, ani ? QStringLiteral("Convert All Frames...") : QStringLiteral("Convert Image..."),
         "pmListConvert", [this] { Popup.ConvertImage(); });
    if (!ani)
        item(pmList, QStringLiteral("Save Image..."), "pmListSave", [this] { Popup.ExportImage(); });
    // The frame times: the main window's commands themselves.
    TMainHost* main = environment_.Main();
    if (ani && main) {
        pmList->addSeparator();
        // These actions are shared with the main window, so their enabled state is the same in
        // both places. The menu does not own them, and a name the main window lacks is skipped.
        for (const char* name : {"aAniTime", "aAniTimeInc", "aAniTimeDec"})
            if (QAction* a = main->Action(QLatin1String(name)))
                pmList->addAction(a);
    }
    pmList->addSeparator();
    item(pmList, QStringLiteral("List Color..."), "pmListColor", [this] { AskListColor(); });
    // Checked each time the menu opens, as the count changes in between; the last image cannot be
    // deleted from here.
    QObject::connect(pmList, &QMenu::aboutToShow, &window_,
                     [this, listDelete] { listDelete->setEnabled(document_.Icon().Images().Count() > 1); });

    pmLayer = new QMenu(&window_);
    pmLayer->setObjectName(QStringLiteral("pmLayer"));
    // The cursor editors word these as the main window's actions do.
    item(pmLayer, iconWindow ? QStringLiteral("&New Layer...") : QStringLiteral("&Insert New Layer..."), "pmLayerNew",
         [this] { Popup.NewImage(); });
    // The Popup handlers for new, duplicate and delete are the same ones pmList uses, so they have
    // to tell images from layers themselves.
    item(pmLayer, iconWindow ? QStringLiteral("Du&plicate Layer") : QStringLiteral("D&uplicate Layer"), "pmLayerDup",
         [this] { Popup.DuplicateImage(); });
    QAction* layerDelete =
        item(pmLayer, QStringLiteral("&Delete Layer"), "pmLayerDel", [this] { Popup.DeleteImage(); });
    pmLayer->addSeparator();
    QAction* visible = item(pmLayer, QStringLiteral("&Visible Layer"), "pmLayerShow",
                            [this] { Popup.ToggleLayer(); });
    visible->setCheckable(true);
    item(pmLayer, QStringLiteral("&Layer Properties..."), "pmLayerProps",
         [this] { Popup.LayerProperties(); });
    if (iconWindow)
        item(pmLayer, QStringLiteral("Save Layer..."), "pmLayerSave", [this] { Popup.ExportLayer(); });
    pmLayer->addSeparator();
    item(pmLayer, QStringLiteral("List Color..."), "pmLayerColor", [this] { AskListColor(); });
    // Choosing a checkable entry flips its mark by itself, so the mark is set from the layer
    // before each showing. Without a selected layer it is unchecked.
    QObject::connect(pmLayer, &QMenu::aboutToShow, &window_, [this, layerDelete, visible] {
        const TIconLayersList* layers = box_.Layers();
        layerDelete->setEnabled(layers && layers->Count() > 1);
        const TIconLayer* layer = SelectedLayer();
        visible->setChecked(layer && !layer->Hidden);
    });
    Widget().setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is picked when it is asked for, so it fits the view shown at that moment. The
    // position is in viewport coordinates, hence the mapping through the viewport.
    QObject::connect(&Widget(), &QWidget::customContextMenuRequested, &window_, [this](const QPoint& at) {
        (document_.LayerView() ? pmLayer : pmList)->popup(Widget().viewport()->mapToGlobal(at));
    });
}

} // namespace glint
