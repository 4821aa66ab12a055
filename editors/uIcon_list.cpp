// The editor's image list: right-click selection, reordering by dragging inside the list,
// dragging an image out onto another document's tab, and the sort and reverse commands.
#include "editors/uIcon.h"
#include "editors/uIcon_layout.h"
#include "editors/uIcon_sort.h"

#include "canvas/icobox_widget.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"
#include "platform/Streams.h"
#include "platform/TBitmapQt.h"
#include "platform/TCanvas.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/iconapputils.h"

#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace glint {

namespace {

// The image taken from the drag's own bytes while a drag out of a list runs: receivers never
// get a pointer into the project of the document it came from.
std::unique_ptr<TSubIcon> DraggedCopy;

// The hidden and visible marks of layer rows: the main window's menu glyphs when it has them,
// else our own (an eye, and an empty box for a hidden layer).
constexpr int kHiddenGlyph = 114, kVisibleGlyph = 115;
const TGlyphList* LayerGlyphs()
{
    if (fmMain && fmMain->ilmenu.Holds(kHiddenGlyph) && fmMain->ilmenu.Holds(kVisibleGlyph))
        return &fmMain->ilmenu;
    static TGlyphList own;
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
        p.end();
        for (int i = 0; i <= kHiddenGlyph; ++i)
            own.Cells << blank;
        own.Cells << eye;
    }
    return &own;
}

QByteArray OneImageIcoBytes(const TSubIcon& image, bool cursor)
{
    TAdvancedIcon icon;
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
    explicit TImageRowDelegate(TfmIconOrAni* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        if (r.width() <= 0 || r.height() <= 0)
            return;
        TBitmap row(r.width(), r.height(), pf24bit);
        TCanvas canvas(row);
        canvas.Font.Color = owner_->Kind() == TDocumentKind::Icon ? TColor(0xCCCCCC) : TColor(0xFFFFFF);
        const bool selected = option.state & QStyle::State_Selected;
        TListRow listRow{canvas, selected ? FromQColor(option.palette.highlight().color()) : TColor(0x232323),
                         index.data(Qt::UserRole).toString(), selected};
        TibDrawBox& box = owner_->Canvas().Box();
        const TLiveImage live{box.SubIcon(), box.Image(), box.Mask(), box.Layers()};
        if (owner_->InLayerView) {
            DrawLayerListItem(index.row(), listRow, TRect{0, 0, r.width(), r.height()}, live, owner_->ThumbColumnWidth,
                              owner_->ListTextHeight, Settings.List, Settings.List2, Settings.ListBGStyle,
                              LayerGlyphs(), kVisibleGlyph, kHiddenGlyph);
            painter->drawImage(r.topLeft(), BitmapToQImage(row));
            return;
        }
        DrawImageListItem(owner_->Project(), index.row(), listRow, TRect{0, 0, r.width(), r.height()}, &live,
                          owner_->ThumbColumnWidth, owner_->ListTextHeight, Settings.List, Settings.List2,
                          Settings.ListBGStyle, false);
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
    explicit TImageListBox(TfmIconOrAni* owner) : QListWidget(owner), owner_(owner)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setItemDelegate(new TImageRowDelegate(owner));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (owner_->ListMouseDown(event->button(), event->position().toPoint())) {
            event->accept();
            return;
        }
        if (event->button() == Qt::RightButton) {
            // The popup that opens acts on the row under the mouse; in layer view the canvas
            // keeps its current layer.
            const int row = indexAt(event->position().toPoint()).row();
            if (row >= 0 && row != currentRow()) {
                QSignalBlocker block(owner_->InLayerView ? this : nullptr);
                setCurrentRow(row);
            }
            event->accept();
            return;
        }
        QListWidget::mousePressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (!owner_->InLayerView) {
            QListWidget::mouseDoubleClickEvent(event);
            return;
        }
        // The second press of a double click toggles a visibility box again.
        if (!owner_->ListMouseDown(event->button(), event->position().toPoint()) &&
            event->button() == Qt::LeftButton)
            owner_->ListDblClick();
        event->accept();
    }

    void startDrag(Qt::DropActions) override
    {
        QMimeData* data = owner_->MakeImageDragData();
        if (!data)
            return;
        // Receivers take the image read back from the drag's bytes by the checked reader.
        const QByteArray bytes = data->data(TfmIconOrAni::ImageDragMimeType());
        TAdvancedIcon back;
        TSpanStream stream(bytes);
        const bool cursor = owner_->Kind() != TDocumentKind::Icon;
        if (cursor ? back.LoadCursorFromStream(stream) : back.LoadFromStream(stream))
            if (back.Images().Count() == 1)
                DraggedCopy = back.Images().DeleteAt(0, false);
        DraggedSubIcon = DraggedCopy.get();
        if (fmMain)
            fmMain->DragSourceWindow = owner_;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        // Whoever took the image cleared the pointer; an unfinished drag leaves nothing behind.
        DraggedSubIcon = nullptr;
        DraggedCopy.reset();
        if (fmMain)
            fmMain->DragSourceWindow = nullptr;
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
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
        event->setDropAction(Qt::CopyAction);
        event->accept();
        const int from = currentRow();
        if (from < 0)
            return;
        int to = indexAt(event->position().toPoint()).row();
        if (to < 0)
            to = count(); // below the last row
        to = std::clamp(to, 0, count() - 1);
        if (to != from)
            owner_->MoveImageRow(from, to);
    }

private:
    TfmIconOrAni* owner_;
};

} // namespace

QString TfmIconOrAni::ImageDragMimeType()
{
    return QStringLiteral("application/x-glintmark-icon-image");
}

QMimeData* TfmIconOrAni::MakeImageDragData()
{
    TSubIcon* image = CurrentImage();
    if (!image)
        return nullptr;
    CommitEdits();
    auto* data = new QMimeData;
    data->setData(ImageDragMimeType(), OneImageIcoBytes(*image, info_.Kind != TDocumentKind::Icon));
    data->setData(DocumentDragMimeType(), DocumentDragData(TDragSource::EditorImageList));
    return data;
}

QListWidget* TfmIconOrAni::MakeImageList()
{
    return new TImageListBox(this);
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
    return info_.Kind == TDocumentKind::Icon ? lbIcon_->count() > 1 : project_->Icon().Images().Count() > 1;
}

TSubIcon* TfmIconOrAni::CurrentImage()
{
    return canvas_->Box().SubIcon();
}

void TfmIconOrAni::MoveImageRow(int from, int to)
{
    if (InLayerView) {
        TIconLayersList* layers = canvas_->Box().Layers();
        if (!layers || from < 0 || from >= layers->Count() || to < 0 || to >= layers->Count() || from == to)
            return;
        layers->MoveLayer(from, to);
        Modified = true;
        SelectImageAndUpdateView(to);
        return;
    }
    const int n = Icon().Images().Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    CommitEdits();
    TSubIcon* shown = CurrentImage();
    project_->MoveImage(from, to); // an animation's frame time moves along
    Modified = true;
    for (int i = 0; i < n; ++i)
        if (Icon().Images().Get(i) == shown)
            current_ = i;
    FillImageList();
}

} // namespace glint
