// The drawing options under the editor's tool buttons (TEditorToolOptions): pixel style, line
// width, paint over, smooth lines, gradient fill and the large grid; kept in step with the canvas
// by the idle pass.
#include "editors/iconeditor_toolopts.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_glyphs.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "foundation/strings.h"
#include "graphics/bitmapops_small.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/mainhost.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "appbase/linewidth_menu.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <functional>

namespace glint {

namespace {

// Glyphs of our own: the six pixel patterns, then paint over, replace, smooth lines, gradient
// and the large grid.
constexpr int kGlyphPaintOver = 6, kGlyphReplace = 7, kGlyphSmooth = 8, kGlyphGradient = 9, kGlyphLargeGrid = 10;

// Draws the option glyphs in the order of the indices used with them: cells 0 to 5 are the pixel
// patterns under their own numbers, and the rest follow the kGlyph constants. Build and
// SetPixelPattern use a pattern number directly as a cell index, so the patterns must stay in
// front.
TGlyphList MakeOptionGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 24;
    const QColor ink(0x40, 0x40, 0x40);
    auto cell = [&](const std::function<void(QPainter&, QImage&)>& draw) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is stored; copying it while it is
            // still being painted on would force a deep copy.
            QPainter p(&image);
            p.setPen(QPen(ink, 1));
            draw(p, image);
        }
        list.Cells << image;
    };
    // The patterns as the canvas paints them over a 12 x 12 square.
    for (int pattern = 0; pattern <= 5; ++pattern)
        cell([&](QPainter& p, QImage& image) {
            // A one pixel pen draws this frame on the pixels 5 to 18, which leaves 6 to 17 inside
            // it, exactly the 12 x 12 pixels the loops fill.
            p.drawRect(5, 5, 13, 13);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x)
                    if (PixelPatternAllows(pattern, x, y, x, y, 0))
                        image.setPixel(6 + x, 6 + y, ink.rgb());
        });
    cell([&](QPainter& p, QImage&) {
        p.setBrush(QColor(0xE0, 0x60, 0x60));
        p.drawRect(3, 3, 12, 12);
        // The second square's alpha lets the first show through where they overlap, as painting
        // over does. The Replace glyph below has the same squares with an opaque second one.
        p.setBrush(QColor(0x60, 0x60, 0xE0, 0x90));
        p.drawRect(9, 9, 12, 12);
    });
    cell([&](QPainter& p, QImage&) {
        p.setBrush(QColor(0xE0, 0x60, 0x60));
        p.drawRect(3, 3, 12, 12);
        p.setBrush(QColor(0x60, 0x60, 0xE0));
        p.drawRect(9, 9, 12, 12);
    });
    cell([&](QPainter& p, QImage&) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(4, 19), QPointF(20, 5));
    });
    cell([&](QPainter& p, QImage&) {
        QLinearGradient g(4, 0, 20, 0);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        p.setBrush(g);
        p.drawRect(4, 6, 16, 12);
    });
    cell([&](QPainter& p, QImage&) {
        for (int i = 4; i <= 20; i += 8) {
            p.drawLine(i, 4, i, 20);
            p.drawLine(4, i, 20, i);
        }
    });
    return list;
}

// One pixel style: the object name of its menu item, and its captions for ordinary documents and
// for animations.
struct TPixelStyle {
    const char* Name;
    const char* Caption;
    const char* AniCaption;
};
// The position in the table is the pattern number: Build gives entry i the glyph i and the command
// SetPixelPattern(i). Reordering the entries would put captions on the wrong patterns.
const TPixelStyle kPixelStyles[] = {
    {"pmPixelStyleAll", "Paint All Pixels", "Paint All Pixels"},
    {"pmPixelStyleOther", "Paint Every Other Pixel", "Every other pixel"},
    {"pmPixelStyleEven", "Paint Even Pixels", "Even pixels"},
    {"pmPixelStyleOdd", "Paint Odd Pixels", "Odd pixels"},
    {"pmPixelStyleOtherHor", "Paint Every Other Horizontal", "Every other horizontal"},
    {"pmPixelStyleOtherVert", "Paint Every Other Vertical", "Every other vertical"},
};

// The line-width sample: a paint box that hands its presses and paints to the editor.
class TLineWidthBox : public QWidget {
public:
    // Both callbacks are kept for the life of the widget and capture the tool options, which
    // therefore have to outlive it.
    TLineWidthBox(QWidget* parent, std::function<void()> pressed, std::function<QImage(QSize)> picture)
        : QWidget(parent), pressed_(std::move(pressed)), picture_(std::move(picture))
    {
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        Guard(pressed_)();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The picture is made anew for each paint at the current size, so a plain update() is
        // enough to show a changed width or smoothing.
        p.drawImage(0, 0, picture_(size()));
    }

private:
    std::function<void()> pressed_;
    std::function<QImage(QSize)> picture_;
};

} // namespace

// Built on first use and shared by all editors; the buttons keep working from this one list, so it
// is handed out by reference. When the worker of MakeEditorGlyphsAhead is still drawing it, the
// caller waits.
TGlyphList& OptionGlyphs()
{
    static TGlyphList list = MakeOptionGlyphs();
    return list;
}

// Renders the sample in three steps: the line with QPainter, the corner mark with the platform
// canvas on a TBitmap copy, and the sunken edge with QPainter again on the image converted back.
QImage TEditorToolOptions::LineWidthPicture(QSize size) const
{
    // A QImage with a zero side is a null image and cannot be painted on, so the size is at least
    // 1 x 1.
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    QImage work(w, h, QImage::Format_RGB32);
    const QWidget* panel = toolPanel_.Panel();
    work.fill(panel ? panel->palette().color(QPalette::Window) : QColor(0xF0, 0xF0, 0xF0));
    {
        QPainter p(&work);
        // Smoothing is shown only where it would take effect: the option has to be on and the
        // current image has to be 32-bit.
        p.setRenderHint(QPainter::Antialiasing, box_.ToolSettings().AntiAlias && view_.CurrentImageIs32Bit());
        const QColor ink = info_.Kind == TDocumentKind::Animation ? Qt::black : Qt::white;
        p.setPen(QPen(ink, box_.ToolSettings().LineWidth, Qt::SolidLine, Qt::RoundCap));
        // In the 48 x 22 box h / 2 is 11. A width of 4 gives a horizontal line from x = 7 to 41 at
        // y = 11. From 11 upwards the line would nearly fill the height, so it is drawn upright at
        // x = 24, where the box is wide enough to show its thickness.
        if (h / 2 > box_.ToolSettings().LineWidth)
            p.drawLine(QPointF(7, h / 2), QPointF(w - 7, h / 2));
        else
            p.drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    }
    TBitmap bitmap;
    QImageToBitmap(work, bitmap);
    TCanvas canvas(bitmap);
    DrawCornerMark(canvas, w - 1, h - 1);
    QImage picture = BitmapToQImage(bitmap);
    // A sunken edge: dark above and left, light below and right.
    QPainter p(&picture);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, h - 1, 0, 0);
    p.drawLine(0, 0, w - 1, 0);
    p.setPen(Qt::white);
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, w - 1, 1);
    return picture;
}

// Creates the option buttons, their popups and the width sample. btPixelAll is assigned first and
// is what Update tests, while Update uses the other buttons unchecked. For that reason nothing may
// call for an update until all of them exist, and the refresh stands at the very end.
void TEditorToolOptions::Build(QBoxLayout* column)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    column->addLayout(grid);
    auto button = [this](const char* name, int glyph, const QString& hint) {
        auto* b = new TImageButton(toolPanel_.Panel());
        b->setObjectName(QLatin1String(name));
        b->SetImages(&OptionGlyphs());
        b->SetImageIndex(glyph);
        // A hint may hold two texts parted by a bar: "Gradient|Select gradient" gives the tool tip
        // "Gradient" and the status text "Select gradient". Without a bar the whole hint serves as
        // both.
        const int bar = hint.indexOf(QLatin1Char('|'));
        b->setToolTip(bar < 0 ? hint : hint.left(bar));
        b->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
        return b;
    };

    // Pixel style: every pixel, or the style the second button shows (its popup picks another).
    btPixelAll = button("btPixelAll", 0, QStringLiteral("Paint All Pixels"));
    btPixelAll->SetGroupIndex(2);
    btPixelStyle = button("btPixelStyle", 1, QString());
    btPixelStyle->SetGroupIndex(2);
    pmPixelStyle = new QMenu(&window_);
    pmPixelStyle->setObjectName(QStringLiteral("pmPixelStyle"));
    const bool ani = info_.Kind == TDocumentKind::Animation;
    for (int i = 0; i <= 5; ++i) {
        const TPixelStyle& style = kPixelStyles[i];
        QAction* item = pmPixelStyle->addAction(QIcon(QPixmap::fromImage(OptionGlyphs().Cells[i])),
                                                QLatin1String(ani ? style.AniCaption : style.Caption));
        item->setObjectName(QLatin1String(style.Name));
        QObject::connect(item, &QAction::triggered, &window_, Guard([this, i] { SetPixelPattern(i); }));
    }
    btPixelAll->OnClick = [this] { SetPixelPattern(0); };
    // The button's glyph index is also its pattern number, so a click applies the style it shows:
    // glyph 3 sets pattern 3. The lower limit of 1 keeps it from choosing pattern 0, which belongs
    // to btPixelAll.
    btPixelStyle->OnClick = [this] { SetPixelPattern(std::max(1, btPixelStyle->ImageIndex)); };
    btPixelStyle->Model.HasOnDropDown = true;
    btPixelStyle->SetDropDownDelay(400);
    // One handler serves both the drop-down and the double click.
    auto popStyles = [this] { pmPixelStyle->popup(QCursor::pos()); };
    btPixelStyle->OnDropDown = popStyles;
    btPixelStyle->OnDblClick = popStyles;
    grid->addWidget(btPixelAll, 0, 0);
    grid->addWidget(btPixelStyle, 0, 1);

    // Paint over or replace, and smooth lines.
    btPaintOverOn = button("btPaintOverOn", kGlyphPaintOver, QStringLiteral("Paint over|Blend with original pixels during painting"));
    btPaintOverOff = button("btPaintOverOff", kGlyphReplace, QStringLiteral("Replace pixels|Replace original pixels during painting"));
    btPaintOverOn->SetGroupIndex(3);
    btPaintOverOff->SetGroupIndex(3);
    btPaintOverOn->OnClick = [this] { SetPaintOver(true); };
    // This one toggles instead of setting false: a click on Replace while it is already down goes
    // back to painting over.
    btPaintOverOff->OnClick = [this] { SetPaintOver(!box_.ToolSettings().PaintOver); };
    btPaintAntiAlias = button("btPaintAntiAlias", kGlyphSmooth, QStringLiteral("Smooth lines|Anti-aliased lines and shapes"));
    btPaintAntiAlias->SetGroupIndex(4);
    btPaintAntiAlias->SetAllowAllUp(true);
    btPaintAntiAlias->OnClick = [this] { SetAntiAlias(!box_.ToolSettings().AntiAlias); };
    grid->addWidget(btPaintOverOn, 1, 0);
    grid->addWidget(btPaintOverOff, 1, 1);
    grid->addWidget(btPaintAntiAlias, 2, 0);

    // Gradient fill with its popup.
    btGrad = button("btGrad", kGlyphGradient, QStringLiteral("Gradient|Select gradient"));
    btGrad->SetGroupIndex(5);
    btGrad->SetAllowAllUp(true);
    pmGrad = new QMenu(&window_);
    pmGrad->setObjectName(QStringLiteral("pmGrad"));
    QAction* select = pmGrad->addAction(QStringLiteral("Select Gradient..."));
    select->setObjectName(QStringLiteral("pmGradSelect"));
    QAction* off = pmGrad->addAction(QStringLiteral("Turn Gradient Off"));
    off->setObjectName(QStringLiteral("pmGradOff"));
    QObject::connect(select, &QAction::triggered, &window_, Guard([this] { drawing_.ChooseGradient(); }));
    // Clears both the switch and the kind, as Update shows the button down only when both are set.
    QObject::connect(off, &QAction::triggered, &window_, Guard([this] {
        TPixelCanvas& b = box_;
        b.ToolSettings().UseGradient = false;
        b.ToolSettings().Gradient.GradientKind = 0;
        view_.UpdateControls();
    }));
    // A click opens the gradient choice and does not itself switch the gradient; whether the
    // button stays down is settled by Update from the tool settings.
    btGrad->OnClick = [this] { drawing_.ChooseGradient(); };
    btGrad->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(btGrad, &QWidget::customContextMenuRequested, &window_,
                     [this](const QPoint& at) { pmGrad->popup(btGrad->mapToGlobal(at)); });
    grid->addWidget(btGrad, 2, 1);

    // The large grid: the left click switches it as the main window's item does, a right-button
    // release asks its spacing.
    btLargeGrid = button("btLargeGrid", kGlyphLargeGrid, QStringLiteral("Large grid|Shows the large grid"));
    btLargeGrid->SetGroupIndex(6);
    btLargeGrid->SetAllowAllUp(true);
    btLargeGrid->OnClick = [this] {
        TMainHost* main = environment_.Main();
        QAction* action = main ? main->Action(QStringLiteral("aDisplayLargeGrid")) : nullptr;
        // The main window's command acts on its active canvas, so it is used only while that is
        // this editor's. Otherwise the grid is switched here directly, and the setting is taken
        // from the canvas's own state, not from its previous stored value.
        if (action && main->IsActiveCanvas(&canvasView_)) {
            action->trigger();
        } else {
            settings_.View.GridL = !box_.Viewport().LargeGrid;
            SetLargeGrid(settings_.View.GridL);
        }
    };
    // The filter is the editor window, while the handling of the right button is in Event() below.
    // It stays in force when BuildLocalToolbar moves the button to the bar.
    btLargeGrid->installEventFilter(&window_);
    grid->addWidget(btLargeGrid, 3, 0);

    // The line width sample; any press opens the width picker.
    pbWidth = new TLineWidthBox(
        toolPanel_.Panel(),
        [this] {
            // Uses the same test as the large grid: the main window's command when this canvas is
            // the active one, otherwise the picker is opened here and its result goes to
            // SetLineWidth.
            TMainHost* main = environment_.Main();
            if (QAction* action = main ? main->Action(QStringLiteral("aLineWidth")) : nullptr;
                action && main->IsActiveCanvas(&canvasView_)) {
                action->trigger();
                return;
            }
            // The picker is the main window's: an editor outside one has none.
            TAppWindows* windows = environment_.KeptWindows();
            if (!windows)
                return;
            // A picker that is still open is closed first, so that the new one starts from this
            // canvas's width.
            CloseLineWidthMenu(*windows);
            ShowLineWidthMenu(*windows, pbWidth, box_.ToolSettings().LineWidth,
                              [this](TLineWidthMenu* menu) { SetLineWidth(menu->LineWidth); },
                              environment_.DialogRunner());
        },
        [this](QSize size) { return LineWidthPicture(size); });
    pbWidth->setObjectName(QStringLiteral("pbWidth"));
    pbWidth->setFixedSize(48, 22);
    pbWidth->setToolTip(QStringLiteral("Line width"));
    column->addWidget(pbWidth);
    view_.UpdateControls();
}

// Handles the right-button release on the large-grid button and reports whether the event is used
// up. Left-button releases and all other events give false and go on to the button, whose click
// depends on them.
bool TEditorToolOptions::Event(QObject* watched, QEvent* event)
{
    if (watched == btLargeGrid && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        Guard([this] { drawing_.SetCustomGridSize(); })();
        return true;
    }
    return false;
}

void TIconEditorWindow::UpdateControls()
{
    // btPixelAll stands for the whole set of options having been built. The local toolbar makes
    // its own test, as it may be built later than these buttons.
    if (!ToolOptions().btPixelAll)
        return;
    ToolOptions().Update();
    // Each button repaints itself when its state changes: this runs on every idle pass, and a
    // repaint here would wake the loop for the next pass, and so on.
    LocalToolbar().UpdateLocalToolbar();
}

// Sets the buttons from the canvas's tool settings and viewport; nothing is written back, so it
// may run as often as wanted.
void TEditorToolOptions::Update()
{
    if (!btPixelAll)
        return;
    btPaintOverOn->SetDown(box_.ToolSettings().PaintOver);
    btPaintOverOff->SetDown(!box_.ToolSettings().PaintOver);
    // Replacing can be chosen only for a 32-bit image. The setting itself is left as it is, so the
    // button may be down and disabled together.
    btPaintOverOff->setEnabled(view_.CurrentImageIs32Bit());
    btPaintAntiAlias->SetDown(box_.ToolSettings().AntiAlias);
    btPixelAll->SetDown(box_.ToolSettings().PixelPattern == 0);
    // Any pattern other than 0 holds this button down; which one it is shows in its glyph, set by
    // SetPixelPattern.
    btPixelStyle->SetDown(box_.ToolSettings().PixelPattern != 0);
    btGrad->SetDown(box_.ToolSettings().UseGradient && box_.ToolSettings().Gradient.GradientKind != 0);
    btLargeGrid->SetDown(box_.Viewport().LargeGrid);
    pbWidth->setEnabled(true);
}

// ---- The switches, from these buttons and the main window's items ----

void TEditorToolOptions::SetPixelPattern(int pattern)
{
    // Numbers outside the six styles are ignored, which also protects the glyph and menu lookups
    // below.
    if (pattern < 0 || pattern > 5)
        return;
    box_.ToolSettings().PixelPattern = uint8_t(pattern);
    // Before Build has run the pattern is just stored, as there is no button or menu to show it.
    if (!btPixelStyle)
        return;
    // The style button shows the chosen style, or every other pixel while all pixels are painted.
    const int shown = pattern == 0 ? 1 : pattern;
    btPixelStyle->SetImageIndex(shown);
    // The menu items were added in pattern order, so the number finds the caption. Pattern 4 shows
    // glyph 4 and the fifth item's text; pattern 0 shows glyph 1 and the second item's. The
    // ampersands that mark menu keys are taken out for the tool tip.
    const QString caption = pmPixelStyle->actions().at(shown)->text();
    btPixelStyle->setToolTip(CapitalizeWord(QString(caption).remove(QLatin1Char('&'))));
    view_.UpdateControls();
}

void TEditorToolOptions::SetPaintOver(bool on)
{
    box_.ToolSettings().PaintOver = on;
    view_.UpdateControls();
}

void TEditorToolOptions::SetAntiAlias(bool on)
{
    box_.ToolSettings().AntiAlias = on;
    view_.UpdateControls();
    // The sample is drawn with the same smoothing, and Update does not repaint it, so it has to be
    // asked for here.
    if (pbWidth)
        pbWidth->update();
}

void TEditorToolOptions::SetLineWidth(double width)
{
    // None of the buttons shows the width, so the sample is all that needs repainting. Before
    // Build there is no sample and the width is only stored.
    box_.ToolSettings().LineWidth = width;
    if (pbWidth)
        pbWidth->update();
}

void TEditorToolOptions::SetLargeGrid(bool on)
{
    // Changes the canvas alone. The stored setting is written by the button's click handler before
    // it calls this.
    box_.Viewport().SetLargeGrid(on);
    view_.UpdateControls();
}

} // namespace glint
