// The editor's local toolbar along its top (buttons bound to the main window's commands, the hot
// spot of cursors, the frame times of animations), the canvas's popup menu and the window's own
// part of its activation.
#include "editors/iconeditor_toolbar.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_glyphs.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_effects.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/imageops.h"
#include "canvas/palettepanel.h"
#include "platform/bitmap.h"
#include "appbase/mainhost.h"
#include "appbase/actiontext.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

namespace glint {

namespace {

// Runs once, when the widget is first shown: laid out at its size by then.
class TOnFirstShow : public QObject {
public:
    // The object name under which Activated() looks for a waiting filter on the canvas. The class
    // has no Q_OBJECT macro, so findChild cannot tell it apart by type and the name does that job.
    static constexpr const char* kName = "glintOnFirstShow";
    // The widget becomes the parent, so a filter that is still waiting goes when the widget goes.
    // Whatever the callback captures must live at least as long as the widget.
    TOnFirstShow(QWidget* widget, std::function<void()> run) : QObject(widget), run_(std::move(run))
    {
        setObjectName(QLatin1String(kName));
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An empty run_ marks the work as done, so a further Show event arriving before the
        // deferred deletion finds nothing to run.
        if (event->type() == QEvent::Show && run_) {
            watched->removeEventFilter(this);
            // The callback is moved to a local before it is called, so that a Show event raised
            // from inside it cannot start it a second time. A moved-from std::function has an
            // unspecified value, hence the explicit reset on the next line.
            const std::function<void()> run = std::move(run_);
            run_ = nullptr;
            // Deferred, since this object is still inside its own event filter call; a plain
            // delete here would pull it away under the running code.
            deleteLater();
            run();
        }
        // False lets the Show event go on to the widget, which still has to handle it.
        return false;
    }

private:
    std::function<void()> run_;
};

} // namespace

namespace {

// The layout in BuildLocalToolbar takes 2 pixels above and below, which leaves 32 of the 36 for
// buttons 26 pixels high.
constexpr int kBarHeight = 36;
const QColor kBarColor(0x23, 0x23, 0x23);

// The glyphs of the bar: light strokes for the dark bar, one 24 x 24 cell each.
enum TBarGlyph {
    // Each value is an index into the Cells list that MakeBarGlyphs fills, so the order here and
    // the order of its cell() calls must stay the same. bgRotateR, for example, is 11 and belongs
    // to the twelfth cell drawn. A glyph added in one place has to be added at the same position
    // in the other.
    bgUndo, bgRedo, bgTrOff, bgTrOn, bgTrBlend, bgSmooth, bgGrid, bgGridP, bgZoomIn, bgZoomOut, bgZoomAuto,
    bgRotateR, bgRotateL, bgFlipH, bgFlipV, bgRollR, bgRollL, bgRollU, bgRollD, bgNew, bgDelete, bgLayers,
    bgHotSpot, bgPlay, bgTime, bgTimeDec, bgTimeInc,
};

// Draws the cells one after the other with QPainter on plain QImages. No QPixmap or widget is
// involved, which is what lets MakeEditorGlyphsAhead run it away from the GUI thread.
TGlyphList MakeBarGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 24;
    const QColor ink(0xD8, 0xD8, 0xD8), accent(0x70, 0xA0, 0xE0);
    // Appends one cell per call. The drawing function starts with the antialiased 1.5 wide ink pen
    // and may change pen and brush freely, as the next cell gets a new painter.
    auto cell = [&](const std::function<void(QPainter&)>& draw) {
        // Painting is done in the premultiplied format, which suits QPainter's blending; the
        // finished cell is stored as straight ARGB32.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.5));
        draw(p);
        // The painter has to let go of the image before the image is converted and stored.
        p.end();
        list.Cells << image.convertToFormat(QImage::Format_ARGB32);
    };
    // Two strokes from the tip to the points a and b; the caller chooses those points, and with
    // them the direction of the arrow.
    auto arrowHead = [](QPainter& p, QPointF tip, QPointF a, QPointF b) {
        p.drawLine(tip, a);
        p.drawLine(tip, b);
    };
    // Sixteen squares of 4 pixels fill the area from 4 to 20, with every second one grey. For the
    // blend glyph a half-transparent blue square is laid over it from 8 to 20, so that the checks
    // show through.
    auto checker = [&](QPainter& p, bool blend) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if ((x + y) % 2 == 0)
                    p.fillRect(QRectF(4 + 4 * x, 4 + 4 * y, 4, 4), QColor(0x90, 0x90, 0x90));
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(4, 4, 16, 16));
        if (blend)
            p.fillRect(QRectF(8, 8, 12, 12), QColor(0x70, 0xA0, 0xE0, 0x90));
    };
    cell([&](QPainter& p) { // undo
        QPainterPath path(QPointF(18, 17));
        path.cubicTo(18, 7, 9, 6, 6, 11);
        p.drawPath(path);
        arrowHead(p, {6, 11}, {6, 6}, {11, 11});
    });
    cell([&](QPainter& p) { // redo
        QPainterPath path(QPointF(6, 17));
        path.cubicTo(6, 7, 15, 6, 18, 11);
        p.drawPath(path);
        arrowHead(p, {18, 11}, {18, 6}, {13, 11});
    });
    cell([&](QPainter& p) { // transparency off: a plain square
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(4, 4, 16, 16));
    });
    cell([&](QPainter& p) { checker(p, false); }); // transparency on
    cell([&](QPainter& p) { checker(p, true); });  // blend
    cell([&](QPainter& p) { // smooth resampling
        QPainterPath path(QPointF(3, 18));
        path.cubicTo(9, 2, 15, 22, 21, 6);
        p.drawPath(path);
    });
    cell([&](QPainter& p) { // grid
        p.setPen(QPen(ink, 1));
        for (int i = 0; i <= 4; ++i) {
            p.drawLine(QPointF(4 + 4 * i, 4), QPointF(4 + 4 * i, 20));
            p.drawLine(QPointF(4, 4 + 4 * i), QPointF(20, 4 + 4 * i));
        }
    });
    cell([&](QPainter& p) { // perspective grid
        p.setPen(QPen(ink, 1));
        for (int i = 0; i <= 4; ++i) {
            // Five rays run from the vanishing point (12, 4) to x = 2, 7, 12, 17 and 22 on the
            // base line. The cross lines widen by the same measure: for i = 4 the half width is
            // 10, so the line runs from 2 to 22 and meets the outer rays.
            p.drawLine(QPointF(12, 4), QPointF(2 + 5 * i, 20));
            p.drawLine(QPointF(12 - 2.5 * i, 4 + 4 * i), QPointF(12 + 2.5 * i, 4 + 4 * i));
        }
    });
    // Draws the glass and its thick handle, then puts the thin pen back, because the plus or minus
    // sign is drawn with the same painter afterwards.
    auto lens = [&](QPainter& p) {
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.setPen(QPen(ink, 2.5));
        p.drawLine(QPointF(14, 14), QPointF(20, 20));
        p.setPen(QPen(ink, 1.5));
    };
    cell([&](QPainter& p) { lens(p); p.drawLine(QPointF(6, 9.5), QPointF(13, 9.5)); p.drawLine(QPointF(9.5, 6), QPointF(9.5, 13)); });
    cell([&](QPainter& p) { lens(p); p.drawLine(QPointF(6, 9.5), QPointF(13, 9.5)); });
    cell([&](QPainter& p) { // automatic zoom: a frame with corner arrows
        p.drawRect(QRectF(6, 6, 12, 12));
        arrowHead(p, {3, 3}, {3, 8}, {8, 3});
        arrowHead(p, {21, 21}, {21, 16}, {16, 21});
    });
    cell([&](QPainter& p) { // rotate right
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // This one starts at nine o'clock and runs 270 degrees clockwise to six o'clock, the point
        // (12, 19) where the arrow head sits. The left rotation mirrors it, from three o'clock
        // counterclockwise to the same point.
        p.drawArc(QRectF(5, 5, 14, 14), 180 * 16, -270 * 16);
        arrowHead(p, {12, 19}, {16, 16}, {16, 22});
    });
    cell([&](QPainter& p) { // rotate left
        p.drawArc(QRectF(5, 5, 14, 14), 0, 270 * 16);
        arrowHead(p, {12, 19}, {8, 16}, {8, 22});
    });
    cell([&](QPainter& p) { // flip horizontally
        p.setPen(QPen(accent, 1));
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.setPen(QPen(ink, 1.5));
        p.drawPolygon(QPolygonF({{10, 6}, {10, 18}, {3, 18}}));
        p.drawPolygon(QPolygonF({{14, 6}, {14, 18}, {21, 18}}));
    });
    cell([&](QPainter& p) { // flip vertically
        p.setPen(QPen(accent, 1));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.setPen(QPen(ink, 1.5));
        p.drawPolygon(QPolygonF({{6, 10}, {18, 10}, {18, 3}}));
        p.drawPolygon(QPolygonF({{6, 14}, {18, 14}, {18, 21}}));
    });
    // The order repeats bgRollR, bgRollL, bgRollU, bgRollD of the enumeration. Y grows downwards,
    // so up is (0, -1).
    const QPointF dirs[] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}}; // roll right, left, up, down
    for (const QPointF d : dirs)
        cell([&](QPainter& p) {
            p.setPen(QPen(ink, 1));
            p.drawRect(QRectF(4, 4, 16, 16));
            p.setPen(QPen(accent, 2));
            // The side vector swaps the direction's coordinates to stand across the arrow. For
            // right, d = (1, 0), the tip is (18, 12), side is (0, 4) and the head's strokes end at
            // (14, 16) and (14, 8). For up the tip is (12, 6) and they end at (8, 10) and (16,
            // 10).
            const QPointF c(12, 12), tip = c + d * 6, tail = c - d * 6, side(d.y() * 4, d.x() * 4);
            p.drawLine(tail, tip);
            arrowHead(p, tip, tip - d * 4 + side, tip - d * 4 - side);
        });
    cell([&](QPainter& p) { // new image
        p.drawRect(QRectF(5, 3, 12, 16));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(17, 15), QPointF(17, 23));
        p.drawLine(QPointF(13, 19), QPointF(21, 19));
    });
    cell([&](QPainter& p) { // delete image
        p.drawRect(QRectF(5, 3, 12, 16));
        p.setPen(QPen(QColor(0xE0, 0x60, 0x60), 2));
        p.drawLine(QPointF(13, 15), QPointF(21, 23));
        p.drawLine(QPointF(21, 15), QPointF(13, 23));
    });
    cell([&](QPainter& p) { // layers
        // Drawn from the lowest sheet to the top one, each 5 pixels above the last. The fill in
        // the bar's colour hides the part of the sheet beneath, so the loop has to run downwards
        // for the accent sheet to end on top.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(i == 0 ? accent : kBarColor);
            p.drawPolygon(QPolygonF({{12, 4.0 + 5 * i}, {21, 8.0 + 5 * i}, {12, 12.0 + 5 * i}, {3, 8.0 + 5 * i}}));
        }
    });
    cell([&](QPainter& p) { // hot spot: a cross hair
        p.drawEllipse(QRectF(6, 6, 12, 12));
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
    });
    cell([&](QPainter& p) { // play
        p.setBrush(accent);
        p.drawPolygon(QPolygonF({{7, 4}, {19, 12}, {7, 20}}));
    });
    // The three time glyphs share this clock and leave the lower right corner free for the minus
    // or plus sign.
    auto clock = [&](QPainter& p) {
        p.drawEllipse(QRectF(3, 3, 15, 15));
        p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 5.5));
        p.drawLine(QPointF(10.5, 10.5), QPointF(14, 10.5));
    };
    cell([&](QPainter& p) { clock(p); });
    cell([&](QPainter& p) { clock(p); p.setPen(QPen(accent, 2)); p.drawLine(QPointF(14, 20), QPointF(22, 20)); });
    cell([&](QPainter& p) {
        clock(p);
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(14, 20), QPointF(22, 20));
        p.drawLine(QPointF(18, 16), QPointF(18, 24));
    });
    return list;
}

} // namespace

// The list is built on the first call and kept for the life of the program. Buttons receive its
// address through SetImages, so it must remain one object that does not move. Initialisation of a
// local static is thread-safe: a caller that arrives while another thread is drawing waits for the
// finished list.
TGlyphList& BarGlyphs()
{
    static TGlyphList list = MakeBarGlyphs();
    return list;
}

// Warms up the three glyph lists on a worker thread. The returned future comes from std::async, so
// its destructor waits for the work: a caller that drops it at once gains nothing and should keep
// it while it goes on. The future may also be empty, so valid() has to be checked before waiting
// on it.
std::future<void> MakeEditorGlyphsAhead()
{
    static std::atomic<bool> started{false};
    // The exchange lets one caller through, even when two arrive together; later calls get an
    // empty future.
    if (started.exchange(true))
        return {};
    try {
        // In the order the editor's build asks for them.
        return std::async(std::launch::async, [] {
            DrawnToolGlyphs();
            OptionGlyphs();
            BarGlyphs();
        });
    } catch (const std::system_error&) {
        // No thread could be started. Nothing is lost, as each list is still drawn when it is
        // first asked for. The flag stays set, so there is no second attempt.
        return {};
    }
}

// Creates the bar and its buttons from left to right, the layout order being the order of the
// calls. The tool options must be built first, because their large-grid button is taken over here.
// UpdateLocalToolbar takes a set pnBar as the sign of a finished bar and then uses the switches
// unchecked, so it may run only once they all exist, at the end.
void TEditorLocalToolbar::BuildLocalToolbar(QBoxLayout* column)
{
    pnBar = new QWidget(&window_);
    pnBar->setObjectName(QStringLiteral("pnBar"));
    pnBar->setFixedHeight(kBarHeight);
    pnBar->setAutoFillBackground(true);
    QPalette palette = pnBar->palette();
    palette.setColor(QPalette::Window, kBarColor);
    pnBar->setPalette(palette);
    auto* row = new QHBoxLayout(pnBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    // Animations get no rotate and flip buttons, but gain the play switch and the frame time
    // buttons further on.
    const bool ani = info_.Kind == TDocumentKind::Animation;
    // Each button runs the main window's command of the same job, and is enabled as it is.
    auto button = [&](const char* name, const char* action, int glyph, bool repeat = false) {
        auto* b = new TImageButton(pnBar);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(26, 26);
        b->SetImages(&BarGlyphs());
        b->SetImageIndex(glyph);
        b->SetAutoRepeat(repeat);
        // Without a main window, or without an action of that name, the button is still created
        // and placed, but has no command bound to it.
        if (QAction* a = MainAction(action))
            b->SetAction(a);
        row->addWidget(b);
        return b;
    };
    auto gap = [&] { row->addSpacing(8); };
    // A switch stays down while the canvas's state is on (each in a group of its own, the three
    // transparency switches in one).
    int groups = 10;
    // Without a group argument the button gets the next free number, starting at 11, so that it
    // excludes no other button. The transparency switches pass 10 and so share one group.
    // AllowAllUp lets a switch stand up with no other one in its group down.
    auto switchButton = [&](TImageButton* b, int group = 0) {
        b->SetGroupIndex(group ? group : ++groups);
        b->SetAllowAllUp(true);
        return b;
    };
    button("btUndo", "aEditUndo", bgUndo);
    button("btRedo", "aEditRedo", bgRedo);
    gap();
    btDrawTrOff = switchButton(button("btDrawTrOff", "aDrawTrOff", bgTrOff), 10);
    btDrawTrOn = switchButton(button("btDrawTrOn", "aDrawTrOn", bgTrOn), 10);
    btDrawTrBlend = switchButton(button("btDrawTrBlend", "aDrawTrBlend", bgTrBlend), 10);
    btDrawSmooth = switchButton(button("btDrawSmooth", "aDrawSmooth", bgSmooth));
    gap();
    btGrid = switchButton(button("btGrid", "aDisplayGrid", bgGrid));
    // The large-grid button of the tool panel moves here, with its spacing question.
    if (TImageButton* btLargeGrid = toolOptions_.btLargeGrid) {
        // setParent hides a widget, hence the show() below. The click handler and event filter set
        // by TEditorToolOptions::Build stay with the button, so it goes on working from its new
        // place.
        btLargeGrid->setParent(pnBar);
        btLargeGrid->setFixedSize(26, 26);
        btLargeGrid->show();
        row->addWidget(btLargeGrid);
    }
    // For other kinds btGridP stays null, which UpdateLocalToolbar checks for.
    if (info_.Kind == TDocumentKind::Icon)
        btGridP = switchButton(button("btGridP", "aDisplayGridP", bgGridP));
    gap();
    button("btZoomIn", "aDisplayZoomIn", bgZoomIn, true);
    button("btZoomOut", "aDisplayZoomOut", bgZoomOut, true);
    btZoomAuto = switchButton(button("btZoomAuto", "aDisplayAutoZoom", bgZoomAuto));
    gap();
    if (!ani) {
        button("btRotateR", "aRotate90", bgRotateR);
        button("btRotateL", "aRotate270", bgRotateL);
        button("btFlipH", "aFlipH", bgFlipH);
        button("btFlipV", "aFlipV", bgFlipV);
        gap();
    }
    button("btRollL", "aRollL", bgRollL);
    button("btRollU", "aRollU", bgRollU);
    button("btRollD", "aRollD", bgRollD);
    button("btRollR", "aRollR", bgRollR);
    if (info_.HasHotSpot) {
        gap();
        // The hot spot of the current image: a click on the button or the label asks for it.
        auto* hotSpot = new QToolButton(pnBar);
        hotSpot->setObjectName(QStringLiteral("btHotSpot2"));
        hotSpot->setFixedSize(26, 26);
        hotSpot->setAutoRaise(true);
        hotSpot->setIcon(QIcon(QPixmap::fromImage(BarGlyphs().Cells[bgHotSpot])));
        hotSpot->setToolTip(QStringLiteral("Set hot spot"));
        hotSpot->setStatusTip(QStringLiteral("Sets the cursor hot spot"));
        // panes_ is the context object of the connection, so Qt drops the connection when it is
        // destroyed and the dialog is not asked of a dead object.
        QObject::connect(hotSpot, &QToolButton::clicked, &panes_,
                         Guard([this] { panes_.HotSpotDialog(); }));
        row->addWidget(hotSpot);
        panes_.btHotSpot2 = hotSpot;
        panes_.lbHotSpot = new QLabel(QStringLiteral("00, 00"), pnBar);
        panes_.lbHotSpot->setObjectName(QStringLiteral("lbHotSpot"));
        panes_.lbHotSpot->setToolTip(QStringLiteral("Hot spot"));
        panes_.lbHotSpot->setStyleSheet(QStringLiteral("color: white;"));
        // A QLabel has no clicked signal, so its mouse events go to panes_ through an event
        // filter.
        panes_.lbHotSpot->installEventFilter(&panes_);
        row->addWidget(panes_.lbHotSpot);
        // Called after both widgets have been handed to panes_; the zeros in the label are a
        // placeholder until a hot spot is shown.
        panes_.ShowHotSpot();
    }
    if (ani) {
        gap();
        btPlay = switchButton(button("btPlay", "aDisplayPlay", bgPlay));
        button("btTime", "aAniTime", bgTime);
        button("btTimeDec", "aAniTimeDec", bgTimeDec, true);
        button("btTimeInc", "aAniTimeInc", bgTimeInc, true);
    }
    // The image commands stand over the list on the right.
    row->addStretch(1);
    button("btNewImage", "aDrawNew", bgNew);
    btDelete = button("btDelete", "aDrawDelete", bgDelete);
    btLayers = switchButton(button("btLayers", "aViewLayers", bgLayers));
    column->insertWidget(0, pnBar);
    // The checked state of the main window's item decides whether the bar shows; the stored
    // setting stands in when there is no such item.
    QAction* local = MainAction("mnDisplayLocalToolBar");
    pnBar->setVisible(local ? local->isChecked() : settings_.View.LocalToolBar);
    UpdateLocalToolbar();
}

void TIconEditorWindow::SetLocalToolbarVisible(bool visible)
{
    // The bar may not have been built yet. Nothing is remembered in that case, as
    // BuildLocalToolbar reads the state for itself.
    if (LocalToolbar().pnBar)
        LocalToolbar().pnBar->setVisible(visible);
}

// Copies the canvas's state into the switches. It does nothing before the bar is built, so it can
// be called at any time outside BuildLocalToolbar. btGridP and btPlay exist for some document
// kinds only and are tested one by one.
void TEditorLocalToolbar::UpdateLocalToolbar()
{
    if (!pnBar)
        return;
    // The switches show the canvas's state, whatever the main window's items show.
    btDrawTrBlend->SetDown(box_.Selection().BlendImages);
    // Blending takes precedence over transparency, so that exactly one of the three switches is
    // down. With both flags set, Blend is down and On is up; with neither set, Off is down.
    btDrawTrOn->SetDown(box_.Selection().ImageTransparency && !box_.Selection().BlendImages);
    btDrawTrOff->SetDown(!box_.Selection().ImageTransparency && !box_.Selection().BlendImages);
    btDrawSmooth->SetDown(box_.Selection().SelectionFilter != 0);
    btGrid->SetDown(box_.Viewport().ShowGrid);
    if (btGridP)
        btGridP->SetDown(box_.Viewport().PerspectiveGrid);
    btZoomAuto->SetDown(box_.Viewport().AutoScale());
    if (btPlay)
        btPlay->SetDown(AnimateFrames);
    if (info_.Kind != TDocumentKind::Animation)
        btLayers->SetDown(document_.LayerView());
    // Each button repaints itself when its state changes: no repaint here, or every idle pass
    // would bring the next one.
    btDelete->setEnabled(list_.Widget().count() > 1);
}

// Builds the menu once, for the life of the window; what changes between showings is left to
// pmBoxPopup. Cut and Copy have to be added first, because pmBoxPopup finds them by position.
void TEditorLocalToolbar::BuildCanvasPopup()
{
    pmBox = new QMenu(&window_);
    pmBox->setObjectName(QStringLiteral("pmBox"));
    auto main = [this](const char* name) { return MainAction(name); };
    // An item of the window's own with the caption and key of the main window's record; without
    // the record's hint, so that pointing at it leaves the status bar's panels as they are.
    auto own = [this](const char* record, const char* name, std::function<void()> work) {
        QAction* item = pmBox->addAction(QString());
        item->setObjectName(QLatin1String(name));
        TMainHost* host = environment_.Main();
        if (std::optional<TActionDef> text = host ? host->CommandText(QLatin1String(record)) : std::nullopt) {
            text->Hint = u"";
            ApplyActionText(*item, *text);
        }
        // The item shows the same key as the main window's command. With the default context both
        // would answer it and Qt would report the shortcut as ambiguous, running neither; the
        // widget context confines this one to the popup.
        item->setShortcutContext(Qt::WidgetShortcut);
        QObject::connect(item, &QAction::triggered, &window_, Guard(std::move(work)));
        return item;
    };
    if (info_.Kind == TDocumentKind::Animation) {
        // The animation editor's own items, on the window itself.
        own("aEditCut", "pmBoxCut", [this] { window_.Cut(); });
        own("aEditCopy", "pmBoxCopy", [this] { window_.Copy(); });
        own("aEditPaste", "pmBoxPaste", [this] { window_.Paste(); });
        if (QAction* clear = main("aEditErase"))
            pmBox->addAction(clear);
        own("aEditSelectAll", "pmBoxSelectAll", [this] { window_.SelectAll(); });
    } else {
        for (const char* name : {"aEditCut", "aEditCopy", "aEditPaste", "aEditErase", "aEditSelectAll"})
            if (QAction* a = main(name))
                pmBox->addAction(a);
    }
    pmBox->addSeparator();
    QMenu* rotate = pmBox->addMenu(QStringLiteral("&Rotate"));
    rotate->setObjectName(QStringLiteral("pmBoxRotate"));
    const bool ani = info_.Kind == TDocumentKind::Animation;
    // Animations list the turns as 90, 180, 270; the other kinds as 90, 270, 180.
    for (const char* name : {"aRotate90", ani ? "aRotate180" : "aRotate270", ani ? "aRotate270" : "aRotate180"})
        if (QAction* a = main(name))
            rotate->addAction(a);
    QMenu* flip = pmBox->addMenu(QStringLiteral("&Flip"));
    flip->setObjectName(QStringLiteral("pmBoxFlip"));
    for (const char* name : {"aFlipH", "aFlipV"})
        if (QAction* a = main(name))
            flip->addAction(a);
    QObject::connect(pmBox, &QMenu::aboutToShow, &window_, Guard([this] { pmBoxPopup(); }));
    // The scroll area answers its viewport's context menu events, in viewport pixels.
    QObject::connect(&canvas_, &QWidget::customContextMenuRequested, &window_,
                     [this](const QPoint& at) { pmBox->popup(canvas_.viewport()->mapToGlobal(at)); });
    // The popup belongs to the selector: the other tools paint with the right button.
    QObject::connect(&canvas_, &TPixelCanvasWidget::ModeChanged, &window_, [this] { AttachCanvasPopup(); });
    // The signal tells of later mode changes, so the mode the canvas is in now has to be applied
    // by hand.
    AttachCanvasPopup();
}

QAction* TEditorLocalToolbar::MainAction(const char* name) const
{
    TMainHost* main = environment_.Main();
    return main ? main->Action(QLatin1String(name)) : nullptr;
}

void TEditorLocalToolbar::AttachCanvasPopup()
{
    // PreventContextMenu, unlike NoContextMenu, does not pass the request on to the parent widget:
    // the right button reaches the canvas as ordinary mouse events.
    canvas_.setContextMenuPolicy(box_.Mode() == tmSelector ? Qt::CustomContextMenu
                                                                     : Qt::PreventContextMenu);
}

// Runs just before the popup shows and sets its items by the current state. Without a current
// image the whole menu is disabled, the Rotate and Flip submenus included. Outside animations most
// entries are the main window's own actions, so what is set here shows wherever else those actions
// appear.
void TEditorLocalToolbar::pmBoxPopup()
{
    const bool editing = box_.CurrentImage() != nullptr;
    for (QAction* item : pmBox->actions())
        if (!item->isSeparator())
            item->setEnabled(editing);
    const QList<QAction*> items = pmBox->actions();
    // Cut and Copy, the first two, need a selection.
    for (int i = 0; i < 2 && i < items.size(); ++i)
        items[i]->setEnabled(editing && box_.Selection().FrameActive);
}

void TEditorLocalToolbar::FlipHorizontal()
{
    // The qualified name is needed: a plain FlipHorizontal would find this method and call it with
    // the wrong arguments. The same holds for FlipVertical and Roll below.
    glint::FlipHorizontal(box_);
    effects_.AfterEffect();
}

void TEditorLocalToolbar::FlipVertical()
{
    glint::FlipVertical(box_);
    effects_.AfterEffect();
}

void TEditorLocalToolbar::Roll(int dx, int dy)
{
    glint::Roll(box_, dx, dy);
    effects_.AfterEffect();
}

void TEditorLocalToolbar::SetImageTransparency(bool on)
{
    // The canvas is changed first and the controls are refreshed afterwards, since the switches
    // read their state back from it. The two setters below follow the same order.
    box_.Selection().SetImageTransparency(on);
    view_.UpdateControls();
}

void TEditorLocalToolbar::SetBlendImages(bool on)
{
    box_.Selection().SetBlendImages(on);
    view_.UpdateControls();
}

void TEditorLocalToolbar::SetResampleFilter(int filter)
{
    // UpdateLocalToolbar shows any filter other than 0 as the smooth switch being down.
    box_.Selection().SetResampleFilter(filter);
    view_.UpdateControls();
}

void TIconEditorWindow::Activated()
{
    // The palette panel and the colour buttons show the colours handed over; the list and the
    // preview are drawn again.
    Palette().RefreshPalette();
    ToolPanel().ColorChanged(true);
    ToolPanel().ColorChanged(false);
    List().FillImageList();
    Panes().RefreshPreview();
    // At actual size the zoom is set again, which ends automatic zoom. Only a canvas laid out
    // on screen knows: before that every image reads as actual size.
    TPixelCanvas& box = canvas_->Box();
    const auto actualSize = [&box] {
        if (box.Viewport().Scale == 1)
            box.Viewport().SetScale(1);
    };
    if (canvas_->isVisible()) {
        // Delivers the layout requests still in the queue, so that the canvas has its final size
        // before its scale is read on the next line.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        actualSize();
    } else if (!canvas_->findChild<QObject*>(TOnFirstShow::kName, Qt::FindDirectChildrenOnly)) {
        // Window activation can come several times before the canvas is first shown. The search by
        // name above keeps this to one waiting filter. The lambda holds a reference to the
        // canvas's box, which is sound because the filter is a child of the canvas.
        new TOnFirstShow(canvas_, actualSize);
    }
}

} // namespace glint
