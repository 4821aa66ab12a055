// The editor's image list: its rows, right-click selection, reordering by dragging inside the
// list, dragging an image out onto another document's tab, the two popup menus, and the sort and
// reverse commands.
#include "editors/uIcon.h"
#include "editors/uIcon_imagecmds.h"
#include "editors/model/uIcon_layers_model.h"
#include "editors/model/uIcon_layout.h"
#include "editors/model/uIcon_sort.h"

#include "canvas/icobox_widget.h"
#include "canvas/palview.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"
#include "platform/Streams.h"
#include "platform/TBitmapQt.h"
#include "platform/TCanvas.h"
#include "appbase/model/glyphlist.h"
#include "appbase/mainhost.h"
#include "appbase/AppException.h"
#include "appbase/model/Settings.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/uPatternBG.h"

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
// Builds, draws and handles the list beside the canvas, which shows images, frames or layers
// depending on the view. FillImageList makes the rows and measures the column width and text
// height; the row delegate later reads these to paint, together with the canvas's live content.
// The list box turns presses, double clicks and drops into calls on TEditorImageList, which passes
// them to the document or the layer code. Document signals refill or repaint the rows, so edits
// made elsewhere show up too.
const TGlyphList* LayerGlyphs()
{
    TMainHost* main = MainHost();
    // Both marks must be there, so that the two states are not drawn from different sets.
    if (main && main->MenuGlyphs().Holds(kHiddenGlyph) && main->MenuGlyphs().Holds(kVisibleGlyph))
        return &main->MenuGlyphs();
    static TGlyphList own;
    // Filled at the first call and kept for the rest of the run, so the returned pointer stays
    // valid.
    if (own.Cells.isEmpty()) {
        own.Width = 16;
        own.Height = 13;
        QImage blank(16, 13, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QImage eye = blank;
        QPainter p(&eye);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
        p.drawEllipse(QRectF(2.5, 3.5, 11, 6));
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawEllipse(QRectF(6, 4.5, 4, 4));
        // Painting must be over before the image is copied into the list.
        p.end();
        // The glyph numbers are used as indexes into Cells. Blanks fill 0 to 114, so the hidden
        // mark is an empty cell and the eye added next lands on 115, the visible mark.
        for (int i = 0; i <= kHiddenGlyph; ++i)
            own.Cells << blank;
        own.Cells << eye;
    }
    return &own;
}

QByteArray OneImageIcoBytes(const TSubIcon& image, bool cursor)
{
    TAdvancedIcon icon;
    // The temporary icon owns what is added to it, so it gets a copy and the document keeps its
    // image.
    icon.Images().Add(image.CreateCopy());
    TMemoryStream stream;
    // The cursor format also carries the hot spot, which an icon file has no place for.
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
    explicit TImageRowDelegate(TfmIconOrAni* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    // Draws the row into a bitmap of its own with the origin at 0, 0, then copies that to the
    // row's place. The drawing routines work on a TCanvas, not on Qt's painter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        // A row without area would ask for an empty bitmap.
        if (r.width() <= 0 || r.height() <= 0)
            return;
        TBitmap row(r.width(), r.height(), pf24bit);
        TCanvas canvas(row);
        canvas.Font.Color = owner_->Kind() == TDocumentKind::Icon ? TColor(0xCCCCCC) : TColor(0xFFFFFF);
        const bool selected = option.state & QStyle::State_Selected;
        // The user-role text is set by FillImageList for animation frames only; for images and
        // layers it is empty here.
        TListRow listRow{canvas, selected ? FromQColor(option.palette.highlight().color()) : TColor(0x232323),
                         index.data(Qt::UserRole).toString(), selected};
        TibDrawBox& box = owner_->Canvas().Box();
        // The canvas's current bitmaps go along, so that the row of the image being edited can
        // show its present state.
        const TLiveImage live{box.SubIcon(), box.Image(), box.Mask(), box.Layers()};
        if (owner_->LayerView()) {
            DrawLayerListItem(index.row(), listRow, TRect{0, 0, r.width(), r.height()}, live, owner_->List().ThumbColumnWidth,
                              owner_->List().ListTextHeight, Settings.Colors.List, Settings.Colors.List2,
                              Settings.Colors.ListBGStyle, LayerGlyphs(), kVisibleGlyph, kHiddenGlyph);
            painter->drawImage(r.topLeft(), BitmapToQImage(row));
            return;
        }
        DrawImageListItem(owner_->Project(), index.row(), listRow, TRect{0, 0, r.width(), r.height()}, &live,
                          owner_->List().ThumbColumnWidth, owner_->List().ListTextHeight, Settings.Colors.List,
                          Settings.Colors.List2, Settings.Colors.ListBGStyle, false);
        painter->drawImage(r.topLeft(), BitmapToQImage(row));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Rows span the list; their heights come from the images.
        return QSize(owner_->ImageList().viewport()->width(), index.data(Qt::SizeHintRole).toSize().height());
    }

private:
    TfmIconOrAni* owner_;
};

class TImageListBox : public QListWidget {
public:
    // Keeps a pointer to the editor window, which is also its parent and so outlives it.
    explicit TImageListBox(TfmIconOrAni* owner) : QListWidget(owner), owner_(owner)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        // Rows can also be dragged out to another document's tab, so the mode is wider than an
        // internal move; dropEvent does the reordering.
        setDragDropMode(QAbstractItemView::DragDrop);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setItemDelegate(new TImageRowDelegate(owner));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // A press on a visibility box is used up here, so it toggles the layer without selecting
        // its row.
        if (owner_->List().ListMouseDown(event->button(), event->position().toPoint())) {
            event->accept();
            return;
        }
        if (event->button() == Qt::RightButton) {
            // The popup that opens acts on the row under the mouse; in layer view the canvas
            // keeps its current layer.
            const int row = indexAt(event->position().toPoint()).row();
            if (row >= 0 && row != currentRow()) {
                // QSignalBlocker accepts a null pointer and then blocks nothing. So in image view
                // the new row is announced as usual, while in layer view the change stays inside
                // the list.
                QSignalBlocker block(owner_->LayerView() ? this : nullptr);
                setCurrentRow(row);
            }
            event->accept();
            return;
        }
        QListWidget::mousePressEvent(event);
    }

    // Qt sends the second press of a double click as this event and not through mousePressEvent,
    // so the test for the visibility box has to be made here as well.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!owner_->LayerView()) {
            QListWidget::mouseDoubleClickEvent(event);
            return;
        }
        // The second press of a double click toggles a visibility box again.
        if (!owner_->List().ListMouseDown(event->button(), event->position().toPoint()) &&
            event->button() == Qt::LeftButton)
            owner_->List().ListDblClick();
        event->accept();
    }

    void startDrag(Qt::DropActions) override
    {
        // Receivers read the image back from the drag's bytes.
        QMimeData* data = owner_->List().MakeImageDragData();
        if (!data)
            return;
        // The drag takes over the mime data, and Qt deletes the drag object when it has finished.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Returns only after the drop. The result is not used and no row is removed, so even a
        // drop accepted as a move leaves the image here.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Only drags begun in this very list are taken. The source is null for a drag from another
        // program, so that one is refused too.
        if (event->source() == this)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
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
        // Reported as a copy, because MoveImageRow carries out the whole move itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The dragged row is the current one, as the press that began the drag selected it.
        const int from = currentRow();
        if (from < 0)
            return;
        int to = indexAt(event->position().toPoint()).row();
        if (to < 0)
            to = count(); // below the last row
        // With five rows a drop below the last gives 5, which becomes 4, the last place.
        to = std::clamp(to, 0, count() - 1);
        if (to != from)
            owner_->List().MoveImageRow(from, to);
    }

private:
    TfmIconOrAni* owner_;
};

// Used for measuring the list and for the row texts alike, so the width is worked out from the
// same values that are shown.
TImageSize SizeOf(const TSubIcon& image)
{
    return {image.GetWidth(), image.GetHeight(), image.GetBitsPerPixel(), image.Packed};
}

} // namespace

QString TEditorImageList::ImageDragMimeType()
{
    return DocumentImageMimeType();
}

// Wraps the image being edited as the bytes of a one-image file. The caller owns the result, and
// startDrag hands it on to the drag; null means there is no image to drag.
QMimeData* TEditorImageList::MakeImageDragData()
{
    TSubIcon* image = editor_.CurrentImage();
    if (!image)
        return nullptr;
    // Settled before the bytes are made, so the dragged image includes pending canvas work.
    editor_.SettleCanvas();
    // Animation frames count as cursors here, like the images of a cursor window.
    const bool cursor = editor_.Info().Kind != TDocumentKind::Icon;
    auto* data = new TDocumentDrag(TDragSource::EditorImageList, &editor_);
    data->SetImageBytes(OneImageIcoBytes(*image, cursor), cursor);
    return data;
}

QListWidget* TEditorImageList::MakeImageList()
{
    // The window becomes the list's parent and owns it. The connections below use the list as
    // their context, so they end when it goes.
    auto* list = new TImageListBox(&editor_);
    // The row of the edited image follows each edit step.
    QObject::connect(&editor_.Document(), &TIconDocument::Changed, list, [list] { list->viewport()->update(); });
    // The rows follow every image added, removed, moved or replaced. (After a layer step the
    // command picks the layer row to show and fills the list with it.)
    QObject::connect(&editor_.Document(), &TIconDocument::ImagesChanged, list, [this] { FillImageList(); });
    return list;
}

int TfmIconOrAni::ImageListCount() const
{
    return lbIcon_->count();
}

bool TfmIconOrAni::CanNext() const
{
    return lbIcon_->count() > 1;
}

bool TfmIconOrAni::CanPrev() const
{
    return info_.Kind == TDocumentKind::Icon ? lbIcon_->count() > 1 : document_->Project().Icon().Images().Count() > 1;
}

TSubIcon* TfmIconOrAni::CurrentImage()
{
    // This is the image on the canvas, not the one at the current row; in layer view the rows are
    // layers, and the image is still this one.
    return canvas_->Box().SubIcon();
}

// Moves a row so that it ends up at index "to". Indexes out of range and moves onto the same place
// are dropped without a step.
void TEditorImageList::MoveImageRow(int from, int to)
{
    if (editor_.LayerView()) {
        TIconLayersList* layers = editor_.Canvas().Box().Layers();
        if (!layers || from < 0 || from >= layers->Count() || to < 0 || to >= layers->Count() || from == to)
            return;
        // A step of its own: the steps before it name layers by where they were then.
        TibDrawBox& box = editor_.Canvas().Box();
        // The canvas's current layer is set inside the step as well, so it stands on the moved
        // layer at its new place when the step ends.
        editor_.Document().Edit(QStringLiteral("Move layer"), [&] {
            layers->MoveLayer(from, to);
            box.SetCurrentLayer(to);
        }, false);
        // The layer rows are refilled here by the command itself, with the moved layer selected.
        editor_.SelectImageAndUpdateView(to);
        return;
    }
    const int n = editor_.Icon().Images().Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    editor_.SettleCanvas();
    editor_.Document().MoveImage(from, to);
}

// ---- Rows ----

void TEditorImageList::FillImageList()
{
    // Layer view has its own rows, so a document signal that arrives there refills the layers and
    // not the images.
    if (editor_.LayerView()) {
        editor_.Layers().FillLayerList(editor_.Canvas().Box().CurrentLayer());
        return;
    }
    // Clearing and filling change the current row. Without the blocker those passing changes would
    // reach the editor as if the user had picked a row.
    QSignalBlocker block(&editor_.ImageList());
    editor_.ImageList().clear();
    std::vector<TImageSize> sizes;
    for (const auto& image : editor_.Icon().Images())
        sizes.push_back(SizeOf(*image));
    const TImageListMetrics metrics = MeasureImageList(sizes);
    ThumbColumnWidth = metrics.ThumbColumnWidth;
    // The texts are measured with the font the rows are drawn with.
    TBitmap scratch(1, 1, pf24bit);
    TCanvas measure(scratch);
    TAniProject* ani = editor_.AniProject();
    const int frames = editor_.Icon().Images().Count();
    // The column is at least 40 wide and grows with the widest text measured below.
    int textWidth = 40;
    ListTextHeight = 0;
    auto measureText = [&](const QString& text) {
        const TSize extent = measure.TextExtent(text);
        textWidth = std::max(textWidth, extent.cx);
        ListTextHeight = std::max(ListTextHeight, extent.cy);
    };
    // Frame rows are measured by samples: with 12 frames "Frame 12", the highest number, and a
    // three-digit time stand for all rows.
    if (ani) {
        measureText(QStringLiteral("Frame %1").arg(frames));
        measureText(QStringLiteral("999 jifs"));
    } else {
        for (const TImageSize& size : sizes) {
            const QString text = ImageRowText(size);
            // The row text has two lines; each is measured alone, because the column needs the
            // wider line and not the sum of both.
            measureText(text.section(QLatin1Char('\n'), 0, 0));
            measureText(text.section(QLatin1Char('\n'), 1));
        }
    }
    const int scrollBar = editor_.ImageList().verticalScrollBar()->sizeHint().width();
    // When the largest side reaches 128 the width of the palette panel is taken off: images up to
    // 48 pixels subtract nothing, an image of 256 pixels subtracts the panel.
    editor_.ImageList().setFixedWidth(
        RightPanelWidth(metrics, 0, textWidth, scrollBar, editor_.Info().Kind == TDocumentKind::Icon) -
        (std::max(metrics.Widest, metrics.Tallest) < 128 ? 0 : editor_.Palette().PalPanel->width()));
    for (int i = 0; i < frames; ++i) {
        const TSubIcon& image = *editor_.Icon().Images().Get(i);
        auto* item = new QListWidgetItem(ImageRowText(SizeOf(image)));
        // Frames are numbered from 1, and a frame beyond the end of the rate list shows the
        // default rate. The first frame at 10 reads "Frame 1=10 jifs".
        if (ani)
            item->setData(Qt::UserRole, QStringLiteral("Frame %1=%2 jifs")
                                            .arg(i + 1)
                                            .arg(i < ani->Rates.Count() ? ani->Rates.GetItem(i) : ani->DefaultRate));
        // Only the height counts: the delegate replaces the width with that of the viewport.
        item->setSizeHint(QSize(0, ImageRowHeight(image.GetHeight(), metrics.ThumbColumnWidth)));
        editor_.ImageList().addItem(item);
    }
    // A current index of -1 or one past the rows selects nothing.
    if (editor_.CurrentIndex() >= 0 && editor_.CurrentIndex() < editor_.ImageList().count())
        editor_.ImageList().setCurrentRow(editor_.CurrentIndex());
}

// ---- Mouse ----

bool TEditorImageList::ListMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    // Reset at each press, so the flag always tells about the latest one; ListDblClick reads it.
    editor_.Layers().LayerGlyphClicked = false;
    if (!editor_.LayerView() || button != Qt::LeftButton)
        return false;
    QListWidgetItem* item = editor_.ImageList().itemAt(pos);
    if (!item)
        return false;
    const QRect r = editor_.ImageList().visualItemRect(item);
    // QRect's right and bottom are the last pixels inside, while the TRect ends one beyond: a row
    // from 0 with width 100 has right() 99 and is passed as 100.
    if (!InLayerGlyph(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, ThumbColumnWidth, pos.x(), pos.y()))
        return false;
    editor_.Layers().ToggleLayerVisible(editor_.ImageList().row(item), true);
    editor_.Layers().LayerGlyphClicked = true;
    // True tells the list box that the press is used up and must not select the row.
    return true;
}

void TEditorImageList::ListDblClick()
{
    // A double click on a visibility box has toggled the layer and must not open the properties
    // dialog as well.
    if (editor_.LayerView() && !editor_.Layers().LayerGlyphClicked)
        editor_.Layers().LayerProperties();
}

// ---- Popup menus ----

void TEditorImageList::AskListColor()
{
    // The dialog works on copies, so cancelling leaves the settings as they were.
    int pattern = Settings.Colors.ListBGStyle;
    TColor c1 = Settings.Colors.List, c2 = Settings.Colors.List2;
    if (!AskBackgroundStyle(pattern, c1, c2, 0, 0, 0x8000000F, 0xFFFFFF, editor_.DialogRunner))
        return;
    Settings.Colors.ListBGStyle = pattern;
    Settings.Colors.List = c1;
    Settings.Colors.List2 = c2;
    // Colours do not change the measured sizes, so a repaint is enough and the rows need no
    // refill.
    editor_.ImageList().viewport()->update();
}

// Builds both menus once; which one opens is decided at each right click. Items whose state
// depends on the document are brought up to date just before their menu shows.
void TEditorImageList::BuildListPopups()
{
    const bool ani = editor_.Info().Kind == TDocumentKind::Animation;
    const bool iconWindow = editor_.Info().Kind == TDocumentKind::Icon;
    // The menu owns the action. The window is the connection's context, so a command cannot run
    // after the window is gone.
    auto item = [this](QMenu* menu, const QString& text, const char* name, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, &editor_, Guard(std::move(run)));
        return action;
    };
    pmList = new QMenu(&editor_);
    pmList->setObjectName(QStringLiteral("pmList"));
    item(pmList, ani ? QStringLiteral("&Insert New Frame...") : QStringLiteral("&New Image..."), "pmListNew",
         [this] { editor_.ImageCommands().NewImage(0); });
    QAction* listDelete = item(pmList, ani ? QStringLiteral("&Delete Frame") : QStringLiteral("&Delete Image"),
                               "pmListDelete", [this] { editor_.ImageCommands().DeleteImage(); });
    item(pmList, ani ? QStringLiteral("D&uplicate Frame") : QStringLiteral("D&uplicate Image"), "pmListDup",
         [this] { editor_.ImageCommands().DuplicateImage(); });
    item(pmList, ani ? QStringLiteral("Convert All Frames...") : QStringLiteral("Convert Image..."),
         "pmListConvert", [this] { editor_.ImageCommands().ConvertImageFormat(); });
    if (!ani)
        item(pmList, QStringLiteral("Save Image..."), "pmListSave", [this] { editor_.ImageCommands().ExportImage(); });
    // The frame times: the main window's commands themselves.
    TMainHost* main = editor_.Environment().Main();
    // These are the main window's own action objects, so their text and enabled state are shared
    // with it. Adding them does not make this menu their owner, and a name that is not found is
    // left out.
    if (ani && main) {
        pmList->addSeparator();
        for (const char* name : {"aAniTime", "aAniTimeInc", "aAniTimeDec"})
            if (QAction* a = main->Action(QLatin1String(name)))
                pmList->addAction(a);
    }
    pmList->addSeparator();
    item(pmList, QStringLiteral("List Color..."), "pmListColor", [this] { AskListColor(); });
    // Checked at each opening, since the count changes between them: the last image or frame
    // cannot be deleted from here.
    QObject::connect(pmList, &QMenu::aboutToShow, &editor_,
                     [this, listDelete] { listDelete->setEnabled(editor_.Icon().Images().Count() > 1); });

    pmLayer = new QMenu(&editor_);
    pmLayer->setObjectName(QStringLiteral("pmLayer"));
    // The cursor editors word these as the main window's actions do.
    item(pmLayer, iconWindow ? QStringLiteral("&New Layer...") : QStringLiteral("&Insert New Layer..."), "pmLayerNew",
         [this] { editor_.ImageCommands().NewImage(0); });
    item(pmLayer, iconWindow ? QStringLiteral("Du&plicate Layer") : QStringLiteral("D&uplicate Layer"), "pmLayerDup",
         [this] { editor_.ImageCommands().DuplicateImage(); });
    QAction* layerDelete =
        item(pmLayer, QStringLiteral("&Delete Layer"), "pmLayerDel", [this] { editor_.ImageCommands().DeleteImage(); });
    pmLayer->addSeparator();
    QAction* visible = item(pmLayer, QStringLiteral("&Visible Layer"), "pmLayerShow",
                            [this] { editor_.Layers().ToggleLayerVisible(editor_.ImageList().currentRow(), false); });
    // Qt flips the tick by itself on a click, so the handler below sets it again from the layer's
    // real state before each opening.
    visible->setCheckable(true);
    item(pmLayer, QStringLiteral("&Layer Properties..."), "pmLayerProps",
         [this] { editor_.Layers().LayerProperties(); });
    if (iconWindow)
        item(pmLayer, QStringLiteral("Save Layer..."), "pmLayerSave", [this] { editor_.Layers().ExportLayer(); });
    pmLayer->addSeparator();
    item(pmLayer, QStringLiteral("List Color..."), "pmLayerColor", [this] { AskListColor(); });
    QObject::connect(pmLayer, &QMenu::aboutToShow, &editor_, [this, layerDelete, visible] {
        const TIconLayersList* layers = editor_.Canvas().Box().Layers();
        layerDelete->setEnabled(layers && layers->Count() > 1);
        // The right press has already made the row under the mouse current, so this is the layer
        // that was clicked.
        const TIconLayer* layer = editor_.Layers().SelectedLayer();
        visible->setChecked(layer && !layer->Hidden);
    });
    // With this policy the list opens no menu itself but emits the request handled below.
    editor_.ImageList().setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the point in its viewport's coordinates, so the viewport does the
    // mapping to the screen. The view is tested at each request, as it can change while the window
    // is open.
    QObject::connect(&editor_.ImageList(), &QWidget::customContextMenuRequested, &editor_, [this](const QPoint& at) {
        (editor_.LayerView() ? pmLayer : pmList)->popup(editor_.ImageList().viewport()->mapToGlobal(at));
    });
}

} // namespace glint
