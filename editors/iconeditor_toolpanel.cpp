// The editor's tool panel: one button per canvas tool, the shape pickers of the brush, eraser,
// colour replacer and airbrush (a 400 ms hold or a right-button release), and the colour buttons
// A and B with their popup.
#include "editors/iconeditor_toolpanel.h"
#include "appbase/appstate.h"
#include "appbase/appwindows.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_glyphs.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/model/iconeditor_pens.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/canvastools.h"
#include "canvas/palettepanel.h"
#include "graphics/bitmapops.h"
#include "platform/bitmap.h"
#include "appbase/mainhost.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "appbase/commondialogs.h"
#include "appbase/fitscrollarea.h"
#include "appbase/grid_menu.h"
#include "appbase/model/iconapputils.h"
#include "iconformats/iconimage.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <vector>

namespace glint {

namespace {

constexpr int kHoldMs = 400;
// The first pair indexes the main window's toolbar glyphs, the second pair the list built by
// MakeDrawnToolGlyphs. The two lists are numbered separately, so a button must be given the list
// that its index belongs to.
constexpr int kGlyphTransparent = 109, kGlyphInverted = 111;
constexpr int kDrawnWhiteTransparent = 7, kDrawnExchange = 8;

// A shape drawn black on white (white counts as transparent) into a cell of side size at offset.
QImage ShapeCell(const TListPoint& offsets, int size, int offset)
{
    // White is never painted here: the cell starts transparent and only the shape's points are set
    // to opaque black.
    QImage cell(size, size, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    for (int i = 0; i < offsets.Count(); ++i) {
        const TPoint p = offsets.GetItem(i);
        // Adding 3 turns an offset of -3 into pixel 0. The zero offset therefore lands on pixel 3
        // of a 7-pixel cell (offset 0), pixel 5 of an 11-pixel cell (offset 2) and pixel 9 of a
        // 20-pixel cell (offset 6).
        const int x = p.X + 3 + offset, y = p.Y + 3 + offset;
        // Points that fall outside the cell are dropped, so a shape too large for it is cut at the
        // edges.
        if (x >= 0 && y >= 0 && x < size && y < size)
            cell.setPixel(x, y, qRgb(0, 0, 0));
    }
    return cell;
}

// The brushes of the brush file, each drawn by its coverage on the button face.
QImage FileBrushCell(const QByteArray& coverage, int size)
{
    QImage cell(size, size, QImage::Format_ARGB32);
    cell.fill(qRgb(0xF0, 0xF0, 0xF0));
    // The brush carries no dimensions, so its side is the largest whole number whose square fits
    // the byte count: 25 bytes give 5, and 30 bytes also give 5 with the last five unread. Empty
    // coverage gives 0 and leaves the plain grey cell.
    int side = 0;
    while ((side + 1) * (side + 1) <= coverage.size())
        ++side;
    // This goes negative for a brush larger than the cell: side 15 in an 11-pixel cell gives -2.
    // The bounds test below then keeps the middle 11 columns and rows.
    const int origin = (size - side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Coverage 0 keeps the face grey 240, 128 gives 240 - 120 = 120, and 255 gives black.
            // The cast matters because char may be signed: bytes from 128 up would otherwise count
            // as negative and brighten the pixel.
            const int c = 0xF0 - uint8_t(coverage[y * side + x]) * 0xF0 / 255;
            if (origin + x >= 0 && origin + y >= 0 && origin + x < size && origin + y < size)
                cell.setPixel(origin + x, origin + y, qRgb(c, c, c));
        }
    return cell;
}

// The airbrush sizes: dots scattered over a circle that grows with the index.
QImage SprayCell(int index)
{
    QImage cell(16, 16, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    // Index 0 gives radius 2 with 24 tries, index 1 radius 4 with 32. The tries are only
    // candidates, since repeated places and those outside the circle add no dot.
    const int r = 2 + 2 * index;
    for (int k = 0; k < 24 + 8 * index; ++k) {
        // A fixed scatter: the same picture every time.
        const int x = (k * 7 + index * 3) % (2 * r + 1) - r, y = (k * 11 + index) % (2 * r + 1) - r;
        // The remainders spread the tries over a square, and this test keeps those within the
        // circle. For index 0, try 0 gives (-2, -2) and is skipped, as 8 > 4; try 1 gives (0, -1)
        // and is drawn at (8, 7).
        if (x * x + y * y <= r * r)
            cell.setPixel(8 + x, 8 + y, qRgb(0, 0, 0));
    }
    return cell;
}

// Glyphs of our own for the tools the main window's strip has no cell for (their rows' drawn
// glyphs), drawn as the tool's shape in a dark grey on a transparent 24 x 24 cell.
TGlyphList MakeDrawnToolGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 24;
    const QColor ink(0x40, 0x40, 0x40), fill(0x70, 0xA0, 0xE0);
    // Each call appends one cell, so the order of the calls below is the glyph numbering used by
    // the tool rows' DrawnGlyph and by the kDrawn constants. A new glyph belongs at the end. Every
    // cell gets a fresh painter, so a brush set for one glyph does not carry over to the next.
    auto cell = [&](const std::function<void(QPainter&)>& draw) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink, 1.5));
        draw(p);
        // The painter has to finish with the image before the converted copy is taken.
        p.end();
        list.Cells << image.convertToFormat(QImage::Format_ARGB32);
    };
    cell([&](QPainter& p) { p.setBrush(fill); p.drawRect(4, 9, 10, 10); p.drawLine(14, 9, 20, 3); }); // 0 replacer
    cell([&](QPainter& p) { QPainterPath path(QPointF(3, 19)); path.cubicTo(8, 0, 14, 24, 21, 5); p.drawPath(path); }); // 1 curve
    cell([&](QPainter& p) { p.setBrush(fill); p.drawRect(4, 6, 16, 12); }); // 2 filled rectangle
    cell([&](QPainter& p) { p.setBrush(fill); p.drawEllipse(3, 6, 18, 12); }); // 3 filled ellipse
    cell([&](QPainter& p) { p.drawRoundedRect(4, 6, 16, 12, 4, 4); }); // 4 rounded rectangle
    cell([&](QPainter& p) { p.setBrush(fill); p.drawRoundedRect(4, 6, 16, 12, 4, 4); }); // 5 filled rounded
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
    // the upper half of the circle.
    cell([&](QPainter& p) { p.drawArc(4, 4, 16, 16, 0, 180 * 16); }); // 6 arc
    cell([&](QPainter& p) { p.setBrush(Qt::white); p.drawRect(3, 3, 10, 10); p.setBrush(QBrush(ink, Qt::Dense5Pattern)); p.drawRect(10, 10, 10, 10); }); // 7 white and transparent
    cell([&](QPainter& p) { p.drawLine(5, 8, 19, 8); p.drawLine(15, 4, 19, 8); p.drawLine(5, 16, 19, 16); p.drawLine(5, 16, 9, 20); }); // 8 exchange
    return list;
}

} // namespace

// The list is built on the first call and then lives until the program ends, so buttons can hold a
// pointer to it.
TGlyphList& DrawnToolGlyphs()
{
    static TGlyphList list = MakeDrawnToolGlyphs();
    return list;
}

// The canvas must not keep a pointer to a destroyed observer. The member is null when Build never
// ran; otherwise the canvas must still exist at this point.
TEditorToolPanel::~TEditorToolPanel()
{
    if (observed_)
        observed_->RemoveObserver(this);
}

// Lays out the column from top to bottom, then starts watching the canvas. OnToolsPlaced must be
// set beforehand, and OnColorChanged before the first colour change, because both are called
// without a test for an empty function. Each call makes a new panel and registers again, so it is
// meant to run once.
void TEditorToolPanel::Build(QBoxLayout& row)
{
    panel_ = new QWidget(&window_);
    panel_->setObjectName(QStringLiteral("pnTool"));
    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    column->addLayout(grid);
    TMainHost* main = environment_.Main();
    TGlyphList* glyphs = main ? &main->ToolbarGlyphs() : nullptr;
    int place = 0;
    // One button per tool that has a command, in the order of the modes.
    std::vector<const TToolRow*> byMode;
    for (const TToolRow& tool : Tools())
        byMode.push_back(&tool);
    // Only pointers are sorted, which leaves the tool table in its own order.
    std::ranges::sort(byMode, {}, &TToolRow::Mode);
    for (const TToolRow* row : byMode) {
        const TToolRow& tool = *row;
        // A row with an empty action gets no button, and a cursor tool gets one only where the
        // document has a hot spot.
        if (!*tool.Action || (tool.CursorsOnly && !info_.HasHotSpot))
            continue;
        auto* button = new TImageButton(panel_);
        // The object name is "bt" plus the action name without its first five characters.
        button->setObjectName(QStringLiteral("bt") + QLatin1String(tool.Action).mid(5));
        button->setToolTip(QString::fromLatin1(tool.ButtonHint));
        // All tool buttons share one group. ShowModeButton only presses the current button and
        // releases no other itself.
        button->SetGroupIndex(1);
        // A drawn glyph takes precedence over the toolbar's. Without a main window, a tool that
        // has no drawn glyph keeps a button without an image.
        if (tool.DrawnGlyph >= 0) {
            button->SetImages(&DrawnToolGlyphs());
            button->SetImageIndex(tool.DrawnGlyph);
        } else if (glyphs) {
            button->SetImages(glyphs);
            button->SetImageIndex(tool.Glyph);
        }
        const TToolMode mode = tool.Mode;
        // The text button runs the text command, as the main window's Text does.
        if (tool.AsksText)
            button->OnClick = [this] {
                drawing_.AddText();
                // Cancelled, the button of the mode kept shows again.
                box_.Notify(&TCanvasObserver::CanvasModeChanged);
            };
        else
            button->OnClick = [this, mode] { drawing_.SelectTool(mode); };
        // Holding and double-clicking reach the picker through the button itself. The right-button
        // release comes through the window's event filter, which passes it on to Event.
        if (tool.Options != TToolOptions::None) {
            button->Model.HasOnDropDown = true;
            button->SetDropDownDelay(kHoldMs);
            button->OnDropDown = [this, button] { ShapePickerDropDown(button); };
            button->OnDblClick = [this, button] { ShapePickerDropDown(button); };
            button->installEventFilter(&window_);
        }
        ToolButtons[int(mode)] = button;
        // Two buttons to a row: place 5 goes to row 2, column 1. Only buttons really made are
        // counted, so skipped tools leave no gaps.
        grid->addWidget(button, place / 2, place % 2);
        ++place;
    }
    // Called between the grid and the colour buttons, so whatever the callback adds to the column
    // lands between them.
    OnToolsPlaced(column);
    // The two drawing colours, white/transparent and the exchange.
    auto colorButton = [this](const char* name, const char* hint) {
        auto* button = new TImageButton(panel_);
        button->setObjectName(QString::fromLatin1(name));
        // Only the part before the bar becomes the tooltip, here "Color F"; a hint without a bar
        // is used whole.
        button->setToolTip(QString::fromLatin1(hint).section(QLatin1Char('|'), 0, 0));
        button->setFixedSize(40, 22);
        return button;
    };
    btColorF_ = colorButton("btColorF", "Color F|Foreground color");
    btColorB_ = colorButton("btColorB", "Color B|Background color");
    auto* bw = colorButton("btColorBW", "Select white and transparent colors");
    auto* flip = colorButton("btFlipColors", "Exchange colors");
    bw->setFixedSize(24, 22);
    flip->setFixedSize(24, 22);
    bw->SetImages(&DrawnToolGlyphs());
    bw->SetImageIndex(kDrawnWhiteTransparent);
    flip->SetImages(&DrawnToolGlyphs());
    flip->SetImageIndex(kDrawnExchange);
    pmColor_ = new QMenu(&window_);
    pmColor_->setObjectName(QStringLiteral("pmColor"));
    QAction* select = pmColor_->addAction(QStringLiteral("Select Color..."));
    QAction* opacity = pmColor_->addAction(QStringLiteral("Select Opacity..."));
    QAction* copy = pmColor_->addAction(QStringLiteral("Copy Color Value to the Clipboard"));
    QAction* paste = pmColor_->addAction(QStringLiteral("Paste Color Value from the Clipboard"));
    // One menu serves both colour buttons. The actions read colorPopupForA_ when triggered, not
    // when connected, so it must be set before the menu pops up.
    QObject::connect(select, &QAction::triggered, &window_, [this] { drawing_.AskColorFromDialog(colorPopupForA_); });
    QObject::connect(opacity, &QAction::triggered, &window_, [this] { drawing_.AskOpacity(colorPopupForA_); });
    QObject::connect(copy, &QAction::triggered, &window_, [this] { drawing_.CopyColorValue(colorPopupForA_); });
    QObject::connect(paste, &QAction::triggered, &window_, [this] { drawing_.PasteColorValue(colorPopupForA_); });
    // Only the icon editor limits the popup's items to what can be done.
    if (info_.Kind == TDocumentKind::Icon)
        QObject::connect(pmColor_, &QMenu::aboutToShow, &window_, [this, paste, opacity] {
            // Checked at each opening, since the clipboard and the current image can change
            // between two openings.
            paste->setEnabled(ClipboardHasColor());
            opacity->setEnabled(view_.CurrentImageIs32Bit());
        });
    for (TImageButton* button : {btColorF_, btColorB_}) {
        const bool forA = button == btColorF_;
        button->OnClick = [this, forA] { drawing_.AskColorFromDialog(forA); };
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(button, &QWidget::customContextMenuRequested, &window_, [this, button, forA](const QPoint& at) {
            // Records which colour the shared menu acts on, and has to come before popup.
            colorPopupForA_ = forA;
            pmColor_->popup(button->mapToGlobal(at));
        });
    }
    bw->OnClick = [this] { drawing_.SelectWhiteAndTransparent(); };
    flip->OnClick = [this] { drawing_.FlipColors(); };
    auto* colours = new QGridLayout;
    colours->setSpacing(1);
    colours->addWidget(btColorF_, 0, 0);
    colours->addWidget(bw, 0, 1);
    colours->addWidget(btColorB_, 1, 0);
    colours->addWidget(flip, 1, 1);
    column->addLayout(colours);
    column->addStretch(1);
    // The column scrolls where the window is lower than its buttons (a small screen, a large scale).
    auto* scroll = new TFitScrollArea(Qt::Vertical, &window_);
    scroll->setObjectName(QStringLiteral("sbTool"));
    scroll->setWidget(panel_);
    row.insertWidget(0, scroll);

    observed_ = &box_;
    observed_->AddObserver(this);
    // The mode's button follows the canvas, and the status bar the mouse over it.
    TPixelCanvasWidget& canvas = canvas_;
    QObject::connect(&canvas, &TPixelCanvasWidget::ModeChanged, &window_, [this] { ShowModeButton(); });
    // The signal reports only later changes, so the mode already in force is shown by hand.
    ShowModeButton();
    QObject::connect(&canvas, &TPixelCanvasWidget::MouseMoved, &window_,
                     [this](TShiftState shift, int x, int y) { CanvasMouseMoved(shift, x, y); });
    // A press clears the colour text; the next mouse move fills it again through CanvasMouseMoved.
    QObject::connect(&canvas, &TPixelCanvasWidget::MouseDown, &window_,
                     [this] { environment_.ShowStatusColor(QString()); });
}

void TEditorToolPanel::ShowModeButton()
{
    // Looked up with find because a mode may have no button; indexing the map would insert a null
    // entry that other code would then meet.
    if (const auto button = ToolButtons.find(int(box_.Mode())); button != ToolButtons.end())
        button->second->SetDown(true);
}

void TEditorToolPanel::CanvasMouseMoved(unsigned shift, int x, int y)
{
    const bool is32 = view_.CurrentImageIs32Bit();
    QString text;
    // While a button is held the text is the colour being drawn with, not the pixel below. With
    // both held, the left one decides and colour A is shown.
    if (shift & (ssLeft | ssRight)) {
        const bool left = shift & ssLeft;
        const TColor c = left ? box_.ColorA() : box_.ColorB();
        text = is32 ? ColorAlphaToText(c, left ? box_.AlphaA() : box_.AlphaB()) : ColorToText(c);
    } else {
        // If PixelAt finds no pixel, the text stays empty and the status field is cleared.
        uint32_t pixel = 0;
        bool inverted = false;
        if (box_.PixelAt(x, y, shift, pixel, inverted))
            ColorToDisplayText(pixel, inverted, settings_.Images.ColorFormatType, text);
    }
    environment_.ShowStatusColor(text);
    // After the spacer, so that the status glyph at the panel's left leaves the text whole.
    const bool moved = environment_.ShowStatusText(2, StatusGlyphSpacer + canvas_.Tools().GetPositionText());
    // Both results are stored before they are tested; joining the two calls with || would skip the
    // size text whenever the position text returned true.
    const bool resized = environment_.ShowStatusText(3, StatusGlyphSpacer + canvas_.Tools().GetSizeText());
    if (moved || resized)
        environment_.PaintStatusIcons(resized);
}

// The values are read from the canvas at the time of the call, so the button shows its present
// state. The callback runs after the button is updated, and also when there is no button yet.
void TEditorToolPanel::ColorChanged(bool forA)
{
    ShowColorOnButton(forA ? btColorF_ : btColorB_, forA ? box_.ColorA() : box_.ColorB(),
                      forA ? box_.AlphaA() : box_.AlphaB());
    OnColorChanged(forA);
}

void TEditorToolPanel::ShowColorOnButton(TImageButton* button, TColor color, uint8_t alpha)
{
    if (!button)
        return;
    // Alpha counts only in a 32-bit image. There, alpha 0 shows the transparent glyph whatever the
    // colour; in other images the alpha is ignored and the colour is shown as opaque.
    const bool is32 = view_.CurrentImageIs32Bit();
    if (is32 && alpha == 0)
        color = ColorTransparent;
    TMainHost* main = environment_.Main();
    TGlyphList* glyphs = main ? &main->ToolbarGlyphs() : nullptr;
    if (color == ColorTransparent || color == ColorInverted) {
        button->SetImages(glyphs);
        button->SetImageIndex(color == ColorTransparent ? kGlyphTransparent : kGlyphInverted);
        // Removes the tint that an earlier partly opaque colour may have left on the button.
        button->SetGlyphColor(0);
        button->SetDrawStyle(ibdsPalEntry);
    } else if (!is32 || alpha == 255) {
        // An opaque colour needs no glyph: the image is taken away and the button is filled with
        // the colour itself.
        button->SetImages(nullptr);
        button->SetImageIndex(-1);
        button->Color = color;
        button->SetDrawStyle(ibdsColored | ibdsPalEntry);
    } else {
        button->SetImages(glyphs);
        button->SetImageIndex(kGlyphTransparent);
        // TColor keeps red in its lowest byte while the glyph colour wants alpha, red, green, blue
        // from the top, so red and blue change places: alpha 0x80 with colour 0x332211 gives
        // 0x80112233. Alpha is widened first so that the shift does not run into the sign bit of
        // an int.
        button->SetGlyphColor(uint32_t(alpha) << 24 | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF));
        button->SetDrawStyle(ibdsPalEntry);
    }
    button->update();
}

void TEditorToolPanel::ShapePickerDropDown(TImageButton* sender)
{
    // Finds the tool by searching the map backwards from the button. An unknown sender, or a tool
    // without options, ends the call with nothing selected.
    const TToolRow* tool = nullptr;
    for (const auto& [mode, button] : ToolButtons)
        if (button == sender)
            tool = FindTool(TToolMode(mode));
    if (tool && tool->Options == TToolOptions::None)
        tool = nullptr;
    if (!tool)
        return;
    TAppWindows* windows = environment_.KeptWindows();
    // A picker still open is closed before the tool changes and another one is shown.
    if (windows && windows->GridMenu && windows->GridMenu->isVisible())
        windows->GridMenu->close();
    // Opening a picker also selects its tool, even if nothing is then chosen from it.
    drawing_.SelectTool(tool->Mode);
    // The picker is the main window's: an editor outside one selects the tool alone.
    if (!windows)
        return;
    TGlyphList images;
    if (tool->Options == TToolOptions::BrushShapes) {
        // The animation editor shows the shapes at their own size, without the brush file.
        const bool small = info_.Kind == TDocumentKind::Animation;
        // The position of a cell in the list is the index handed to SetBrushShape, so the built-in
        // shapes must come first and in their own order.
        images.Width = images.Height = small ? 7 : 11;
        for (int i = 0; i < kBuiltInPenShapeCount; ++i)
            images.Cells << ShapeCell(PenShapeOffsets(i), images.Width, small ? 0 : 2);
        const TCommonDialogs* module = environment_.DataModule();
        // Brushes from the file follow the built-in shapes, so their indices start at
        // kBuiltInPenShapeCount. They are offered only for a 32-bit image outside the animation
        // editor.
        if (!small && view_.CurrentImageIs32Bit() && module)
            for (const QByteArray& brush : module->Brushes)
                images.Cells << FileBrushCell(brush, images.Width);
        ShowGridMenu(*windows, sender, drawing_.BrushShapeIndex, &images, 4, [this](TGridMenu* picker) {
            drawing_.SetBrushShape(picker->ItemIndex);
        }, environment_.DialogRunner());
    } else if (tool->Options == TToolOptions::SpraySizes) {
        images.Width = images.Height = 16;
        // The cell number is the spray size itself, 0 to 3, as SetSpraySize receives it.
        for (int i = 0; i < 4; ++i)
            images.Cells << SprayCell(i);
        ShowGridMenu(*windows, sender, box_.ToolSettings().SpraySize, &images, 0, [this](TGridMenu* picker) {
            drawing_.SetSpraySize(picker->ItemIndex);
        }, environment_.DialogRunner());
    } else {
        images.Width = images.Height = 20;
        // Every remaining option kind gets the eraser's shapes. Indices 0 to 8 are pen shapes and
        // 9 to 11 plain squares, appended without a gap so that the chosen item is also the eraser
        // shape index.
        for (int i = 0; i <= 8; ++i)
            images.Cells << ShapeCell(PenShapeOffsets(i), 20, 6);
        for (int i = 9; i <= 11; ++i) {
            const int s = EraserSquareSide(i);
            QImage cell(20, 20, QImage::Format_ARGB32);
            cell.fill(Qt::transparent);
            // Centres the square for odd and even sides alike: side 7 covers pixels 6 to 12, and
            // side 8 covers 6 to 13.
            for (int y = (20 - s) / 2; y < (20 + s) / 2; ++y)
                for (int x = (20 - s) / 2; x < (20 + s) / 2; ++x)
                    cell.setPixel(x, y, qRgb(0, 0, 0));
            images.Cells << cell;
        }
        ShowGridMenu(*windows, sender, drawing_.EraserShapeIndex, &images, 4, [this](TGridMenu* picker) {
            drawing_.SetEraserShape(picker->ItemIndex);
        }, environment_.DialogRunner());
    }
}

// Receives the events of the buttons that Build gave this filter. The drawing options are asked
// first and the tool panel only if they decline; true keeps the event from the button, and
// anything not taken goes to the base class.
bool TIconEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (ToolOptions().Event(watched, event) || ToolPanel().Event(watched, event))
        return true;
    return TDocumentWindow::eventFilter(watched, event);
}

bool TEditorToolPanel::Event(QObject* watched, QEvent* event)
{
    // A right-button release on a shape tool's button opens its picker.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        for (const auto& [mode, button] : ToolButtons)
            if (watched == button && FindTool(TToolMode(mode))->Options != TToolOptions::None) {
                // Returning straight away ends the walk over ToolButtons and reports the release
                // as taken, so the button does not handle it as well.
                ShapePickerDropDown(button);
                return true;
            }
    return false;
}

} // namespace glint
