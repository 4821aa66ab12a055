// The editor's view of its canvas: zoom and grids, as the main window's View commands, the local
// toolbar and Ctrl + mouse wheel reach them.
#include "editors/uIcon.h"

#include "canvas/icobox_widget.h"
#include "canvas/icotools.h"
#include "canvas/palview.h"
#include "platform/TBitmap.h"
#include "shell/Main_state.h"

#include <QBoxLayout>
#include <QEvent>

namespace glint {

namespace {

constexpr int kPaletteColumnWidth = 114;

// Runs its routine after every resize of the widget it watches.
class TResizeWatch : public QObject {
public:
    TResizeWatch(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};

} // namespace

void TfmIconOrAni::ConnectCanvasView()
{
    TibDrawBox& box = canvas_->Box();
    // Shared by every canvas; without them (no main window) the grid is drawn solid.
    box.Viewport().GridPatternV = DotLineVertical.get();
    box.Viewport().GridPatternH = DotLineHorizontal.get();
    canvas_->Tools().CircleShapeFile = CircleShapesPath;
    // The wheel keeps to the main window's zoom limits.
    canvas_->OnCtrlWheel = [&box](int notch) {
        const int factor = box.Viewport().Scale;
        if (notch > 0 && factor < 64)
            box.Viewport().ZoomIn();
        else if (notch < 0 && factor > 1)
            box.Viewport().ZoomOut();
    };
}

void TfmIconOrAni::BuildPaletteColumn(QBoxLayout* row)
{
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("pnPalette"));
    column->setFixedWidth(kPaletteColumnWidth);
    // Placed by hand: the panel's height is its own (its cells), not the layout's.
    PalPanel = new TPalPanel(column);
    PalPanel->setObjectName(QStringLiteral("PalPanel"));
    PalPanel->setGeometry(0, 0, kPaletteColumnWidth - 1, PalPanel->height());
    column->installEventFilter(new TResizeWatch(column, [this] { pnPaletteResize(); }));
    row->addWidget(column);
}

void TfmIconOrAni::pnPaletteResize()
{
    const TBitmap* image = canvas_->Box().CurrentImage();
    if (!image || image->BitsPerPixel() == 1)
        return;
    PalPanel->FitHeight(PalPanel->y());
}

} // namespace glint
