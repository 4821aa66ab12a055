/*
 * Edits one working gradient, Work, through preset, colour, opacity, curve, centre and angle
 * controls, and paints it into Result for the preview. The handlers change Work and then call
 * Redraw, which prepares and paints it. Colours and opacities are held twice, on the buttons and
 * as stops in Work, and the two have to agree because a preset click rebuilds the stops from the
 * buttons. AskGradient fills the form from the caller's gradient, runs it and copies Work back on
 * OK.
 */
#include "dialogs/gradient_dialog.h"

#include "foundation/strings.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "platform/arith.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/imagebutton.h"
#include "appbase/commondialogs.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmSelGradient.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glint {

namespace {

constexpr TColor kThumbColor1 = 0xEDFEAB, kThumbColor2 = 0xFF0000;
constexpr int msgOpacity = 17, msgForegroundOpacity = 104, msgBackgroundOpacity = 105;
const char* const kTag = "Tag";

// Glyphs of the dialog's own buttons, 16 x 16, in the order of the Glyph values.
enum Glyph { gLeftEdge, gLeft, gRight, gRightEdge, gTopEdge, gUp, gDown, gBottomEdge, gMiddle, gTurnLeft,
             gTurnRight, gExchange, gSquare, gLinear, gSquareRoot, gFourthRoot, gOpacity, gCount };

TGlyphList MakeGlyphs()
{
    TGlyphList list;
    list.Width = list.Height = 16;
    // Cells are appended in enum order, so a Glyph value is also its image index. A value without
    // a case below gets a blank cell.
    for (int g = 0; g < gCount; ++g) {
        QImage cell(16, 16, QImage::Format_ARGB32);
        cell.fill(Qt::transparent);
        QPainter p(&cell);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        const auto arrow = [&](QPointF from, QPointF to) {
            p.drawLine(from, to);
            // d is the unit vector along the shaft and n its normal; the head's two strokes end 4
            // pixels back and 3 to each side. The end points must differ, or the length divided by
            // is zero.
            const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
            const QPointF n(-d.y(), d.x());
            p.drawLine(to, to - 4 * d + 3 * n);
            p.drawLine(to, to - 4 * d - 3 * n);
        };
        const auto curve = [&](double (*f)(double)) {
            QPainterPath path;
            for (int i = 0; i <= 12; ++i) {
                const double x = i / 12.0;
                // The plot area is 12 pixels with y turned upwards: for the square curve x = 0.5
                // gives f = 0.25 and the point (8, 11).
                const QPointF pt(2 + 12 * x, 14 - 12 * f(x));
                i ? path.lineTo(pt) : path.moveTo(pt);
            }
            p.drawPath(path);
        };
        switch (g) {
        case gLeftEdge: arrow({14, 8}, {4, 8}); p.drawLine(2, 2, 2, 14); break;
        case gLeft: arrow({14, 8}, {2, 8}); break;
        case gRight: arrow({2, 8}, {14, 8}); break;
        case gRightEdge: arrow({2, 8}, {12, 8}); p.drawLine(14, 2, 14, 14); break;
        case gTopEdge: arrow({8, 14}, {8, 4}); p.drawLine(2, 2, 14, 2); break;
        case gUp: arrow({8, 14}, {8, 2}); break;
        case gDown: arrow({8, 2}, {8, 14}); break;
        case gBottomEdge: arrow({8, 2}, {8, 12}); p.drawLine(2, 14, 14, 14); break;
        case gMiddle: p.setBrush(Qt::black); p.drawEllipse(QPointF(8, 8), 3, 3); break;
        // Qt counts arc angles in sixteenths of a degree, hence the factors of 16.
        case gTurnLeft: p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 270 * 16); arrow({8, 3}, {4, 4}); break;
        case gTurnRight: p.drawArc(QRectF(3, 3, 10, 10), 240 * 16, 270 * 16); arrow({8, 3}, {12, 4}); break;
        case gExchange: arrow({2, 5}, {14, 5}); arrow({14, 11}, {2, 11}); break;
        case gSquare: curve([](double x) { return x * x; }); break;
        case gLinear: curve([](double x) { return x; }); break;
        case gSquareRoot: curve([](double x) { return std::sqrt(x); }); break;
        case gFourthRoot: curve([](double x) { return std::sqrt(std::sqrt(x)); }); break;
        case gOpacity:
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    p.fillRect(2 + 3 * x, 2 + 3 * y, 3, 3, (x + y) % 2 ? Qt::white : Qt::gray);
            break;
        default: break;
        }
        p.end();
        list.Cells.push_back(cell);
    }
    return list;
}

// A stop the gradient does not have reads as 0, so an empty gradient can be shown without a check
// by the caller.
uint32_t StopColor(const TGradient& g, int stop)
{
    return g.Colors.Count() > stop ? uint32_t(g.Colors.GetItem(stop)) : 0;
}

void SetStop(TGradient& g, int stop, uint32_t value)
{
    // SetItem needs an existing entry, so missing ones are added as 0 first: stop 1 of an empty
    // gradient adds two.
    while (g.Colors.Count() <= stop)
        g.Colors.Add(0);
    g.Colors.SetItem(stop, int32_t(value));
}

} // namespace

std::vector<TGradientPreset> GradientPresets()
{
    using G = TGradient;
    // The angle is in degrees and the centre in thousandths of the size from the middle, so -500
    // is the left or top edge. A null name stands for the translated "none" text. Rows marked
    // three yield three presets, which is why the numbers in the names skip.
    struct Row {
        const char* name;
        int kind, angle, cx, cy, curve;
        bool three;
    };
    const Row rows[] = {
        {nullptr, 0, 0, 0, 0, 0, false},
        {"Horizontal 1", G::gkLinear, 0, -500, 0, 0, true},
        {"Horizontal 4", G::gkLinear, 0, 0, 0, 0, false},
        {"Vertical 1", G::gkLinear, 90, 0, -500, 0, true},
        {"Vertical 4", G::gkLinear, 90, 0, 0, 0, false},
        {"Diagonal 1", G::gkLinear, 45, -500, -500, 0, true},
        {"Diagonal 4", G::gkLinear, 135, 500, -500, 0, true},
        {"Diagonal 6", G::gkLinear, 45, 0, 0, 0, false},
        {"Diagonal 7", G::gkLinear, 135, 0, 0, 0, false},
        {"Radial 1", G::gkRadial, 0, 0, 0, 0, true},
        {"Radial 4", G::gkRadial, 0, -250, -250, 0, true},
        {"Square 1", G::gkSquare, 0, 0, 0, 0, false},
        {"Square 2", G::gkSquare, 0, -250, -250, 0, true},
        {"Conical 1", G::gkConical, -135, 0, 0, 0, false},
        {"Conical 2", G::gkConical, 45, -500, -500, G::gcFourthRoot, false},
    };
    std::vector<TGradientPreset> out;
    for (const Row& r : rows) {
        QString name = r.name ? QString::fromLatin1(r.name) : MsgText(msgNone);
        out.push_back({name, r.kind, r.angle, r.cx, r.cy, r.curve});
        if (!r.three)
            continue;
        // Then the name counted up with the square root curve, and again with the square one.
        for (int curve : {int(G::gcSquareRoot), int(G::gcSquare)}) {
            name = IncrementName(name);
            out.push_back({name, r.kind, r.angle, r.cx, r.cy, curve});
        }
    }
    return out;
}

TGradientDialog::TGradientDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmSelGradient>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    glyphs_ = MakeGlyphs();
    const std::pair<TImageButton*, int> glyphs[] = {
        {ui->btmovell, gLeftEdge}, {ui->btmovel, gLeft}, {ui->btmover, gRight}, {ui->btmoverr, gRightEdge},
        {ui->btmoveuu, gTopEdge}, {ui->btmoveu, gUp}, {ui->btmoved, gDown}, {ui->btmovedd, gBottomEdge},
        {ui->btCenter, gMiddle}, {ui->btrotl, gTurnLeft}, {ui->btrotr, gTurnRight}, {ui->btFlipColors, gExchange},
        {ui->btFlowSqr, gSquare}, {ui->btFlowLinear, gLinear}, {ui->btFlowSqrt, gSquareRoot},
        {ui->btFlowSqrt2, gFourthRoot}, {ui->btAlpha1, gOpacity}, {ui->btAlpha2, gOpacity}};
    for (auto [button, glyph] : glyphs) {
        button->SetImages(&glyphs_);
        button->SetImageIndex(glyph);
    }
    for (TImageButton* b : {ui->btColor1, ui->btColor2})
        b->SetDrawStyle(ibdsColored);
    // The four curve buttons share a group. The code here just presses one down and leaves
    // releasing the others to the group.
    for (TImageButton* b : {ui->btFlowSqr, ui->btFlowLinear, ui->btFlowSqrt, ui->btFlowSqrt2})
        b->SetGroupIndex(1);
    ui->btFlowLinear->SetDown(true);
    // The opacity lives as a property on its button, read through Opacity and written through
    // SetOpacity; 255 is fully opaque and holds until AskGradient sets another value.
    for (TImageButton* b : {ui->btAlpha1, ui->btAlpha2})
        b->setProperty(kTag, 255);

    // The presets, painted with the fixed colours.
    ui->lv->setIconSize(QSize(32, 32));
    for (const TGradientPreset& p : GradientPresets()) {
        auto g = std::make_unique<TGradient>();
        SetStop(*g, 0, kThumbColor1);
        SetStop(*g, 1, kThumbColor2);
        g->GradientKind = p.Kind;
        // Gradients hold their angle in hundredths of a degree, so a preset of 45 becomes 4500.
        g->Angle = p.Angle * 100;
        g->CenterOffset = {p.CenterX, p.CenterY};
        // Right and bottom are the last pixels, not the size: 31 for a thumbnail 32 wide.
        g->Rect = {0, 0, 31, 31};
        g->CurveKind = p.Curve;
        g->Name = p.Name;
        g->Prepare();
        TBitmap thumb(32, 32, pf24bit);
        g->PaintBitmap(thumb);
        ui->lv->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(BitmapToQImage(thumb))), p.Name));
        // Added in step with the list items, because PresetClick uses the list row as the index
        // into Presets. Sorting or filtering the list would break that.
        Presets.push_back(std::move(g));
    }
    const QSize box = ui->pbResult->minimumSize();
    Result.SetPixelFormat(pf24bit);
    // The picture is drawn at (3, 3), leaving a border of 3 pixels on each side. The minimum of 1
    // also keeps PreviewUp from dividing by zero.
    Result.SetSize(std::max(1, box.width() - 6), std::max(1, box.height() - 6));
    ui->pbResult->OnPaint = [this](QPainter& p) {
        p.drawImage(3, 3, BitmapToQImage(Result));
        if (dragging_ && last_ != start_) {
            // The drag's line, inverting what lies below.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            // White under the exclusive-or mode flips every colour bit, so the line shows on light
            // and dark areas: 0x123456 turns into 0xEDCBA9.
            p.setPen(Qt::white);
            p.drawLine(start_, last_);
        }
    };
    ui->pbResult->installEventFilter(this);
    // Without tracking, Qt sends move events just while a button is held, which is all that a drag
    // needs.
    ui->pbResult->setMouseTracking(false);

    connect(ui->lv, &QListWidget::itemClicked, this, Guard([this] { PresetClick(); }));
    const auto on = [](TImageButton* b, auto f) { b->OnClick = Guard([f] { f(); }); };
    on(ui->btFlowSqr, [this] { SetCurve(TGradient::gcSquare); });
    on(ui->btFlowLinear, [this] { SetCurve(0); });
    on(ui->btFlowSqrt, [this] { SetCurve(TGradient::gcSquareRoot); });
    on(ui->btFlowSqrt2, [this] { SetCurve(TGradient::gcFourthRoot); });
    on(ui->btColor1, [this] { PickColor(0); });
    on(ui->btColor2, [this] { PickColor(1); });
    on(ui->btAlpha1, [this] { PickOpacity(0); });
    on(ui->btAlpha2, [this] { PickOpacity(1); });
    on(ui->btFlipColors, [this] { FlipColors(); });
    const auto move = [this](int dx, int dy) {
        // Steps are in thousandths of the size: 250 moves the centre by a quarter of it.
        Work.MoveCenterBy(dx, dy);
        Redraw();
    };
    on(ui->btmovel, [move] { move(-250, 0); });
    on(ui->btmover, [move] { move(250, 0); });
    on(ui->btmoveu, [move] { move(0, -250); });
    on(ui->btmoved, [move] { move(0, 250); });
    // INT32_MIN means "leave this axis alone", so the edge buttons move the centre along one axis
    // and keep the other.
    const auto place = [this](int x, int y) {
        if (x != INT32_MIN)
            Work.CenterOffset.X = x;
        if (y != INT32_MIN)
            Work.CenterOffset.Y = y;
        Redraw();
    };
    on(ui->btmovell, [place] { place(-500, INT32_MIN); });
    on(ui->btmoverr, [place] { place(500, INT32_MIN); });
    on(ui->btmoveuu, [place] { place(INT32_MIN, -500); });
    on(ui->btmovedd, [place] { place(INT32_MIN, 500); });
    on(ui->btCenter, [place] { place(0, 0); });
    on(ui->btrotl, [this] {
        Work.RotateBy(-45);
        Redraw();
    });
    on(ui->btrotr, [this] {
        Work.RotateBy(45);
        Redraw();
    });
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TGradientDialog::~TGradientDialog() = default;

TColor TGradientDialog::ButtonColor(int stop) const
{
    return (stop == 0 ? ui->btColor1 : ui->btColor2)->Color;
}

int TGradientDialog::Opacity(int stop) const
{
    return (stop == 0 ? ui->btAlpha1 : ui->btAlpha2)->property(kTag).toInt();
}

// The clamp keeps the value inside one byte; it is later shifted into the top eight bits of a
// stop.
void TGradientDialog::SetOpacity(int stop, int value)
{
    (stop == 0 ? ui->btAlpha1 : ui->btAlpha2)->setProperty(kTag, std::clamp(value, 0, 255));
}

void TGradientDialog::RefreshOpacityHints()
{
    ui->btAlpha1->setToolTip(MsgText(msgForegroundOpacity) + QStringLiteral(": ") + QString::number(Opacity(0)));
    ui->btAlpha2->setToolTip(MsgText(msgBackgroundOpacity) + QStringLiteral(": ") + QString::number(Opacity(1)));
}

void TGradientDialog::TakeStopsFromButtons()
{
    for (int stop : {0, 1}) {
        const uint32_t colour = ButtonColor(stop);
        // A stop carries its opacity above the colour: colour 0xFF0000 with opacity 128 becomes
        // 0x80FF0000. Without opacities the button's colour goes in whole.
        SetStop(Work, stop, WithOpacity ? (colour & 0xFFFFFF) | uint32_t(Opacity(stop)) << 24 : colour);
    }
}

// Also serves as the form's refresh: with no item selected the shape in Work stays, while the
// curve button, the rectangle, the stops and the preview are still brought up to date.
void TGradientDialog::PresetClick()
{
    const int row = ui->lv->currentRow();
    QListWidgetItem* item = ui->lv->currentItem();
    if (item && item->isSelected() && row >= 0 && row < int(Presets.size())) {
        // Just the shape is taken over. The preset's own stops hold the thumbnail colours, and the
        // user's colours must survive the click.
        const TGradient& p = *Presets[size_t(row)];
        Work.GradientKind = p.GradientKind;
        Work.Angle = p.Angle;
        Work.CenterOffset = p.CenterOffset;
        Work.CurveKind = p.CurveKind;
    }
    TImageButton* curve = Work.CurveKind == TGradient::gcSquare       ? ui->btFlowSqr
                          : Work.CurveKind == TGradient::gcSquareRoot ? ui->btFlowSqrt
                          : Work.CurveKind == TGradient::gcFourthRoot ? ui->btFlowSqrt2
                                                                      : ui->btFlowLinear;
    curve->SetDown(true);
    Work.Rect = {0, 0, Result.Width() - 1, Result.Height() - 1};
    TakeStopsFromButtons();
    Redraw();
}

// Has to follow each change to Work, since Prepare works from the current fields before anything
// is painted.
void TGradientDialog::Redraw()
{
    Work.Prepare();
    if (WithOpacity) {
        // The gradient is painted with its alpha into a 32-bit bitmap and then laid over the
        // window colour, so that see-through parts of the 24-bit preview look like the background.
        TBitmap deep(Result.Width(), Result.Height(), pf32bit);
        Work.PaintBitmap32(deep);
        DrawBitmap32OnColor(deep, Result, FromQColor(ui->pbResult->palette().color(QPalette::Window)));
    } else {
        Work.PaintBitmap(Result);
    }
    ui->pbResult->repaint();
}

void TGradientDialog::SetCurve(int curve)
{
    Work.CurveKind = curve;
    Redraw();
}

// The colour source is the first one present: ColorChooser, then Module, then Qt's dialog. A
// refusal returns before anything is changed.
void TGradientDialog::PickColor(int stop)
{
    TImageButton* button = stop == 0 ? ui->btColor1 : ui->btColor2;
    TColor colour = button->Color & 0xFFFFFF;
    bool ok;
    if (ColorChooser) {
        ok = ColorChooser(colour);
    } else if (Module) {
        ok = Module->PickColor(colour);
    } else {
        const QColor chosen = QColorDialog::getColor(ToQColor(colour), this);
        ok = chosen.isValid();
        if (ok)
            colour = FromQColor(chosen);
    }
    if (!ok)
        return;
    button->Color = colour;
    button->update();
    // The opacity byte stays and the colour is replaced: stop 0x80112233 with the choice 0x445566
    // becomes 0x80445566.
    SetStop(Work, stop, (StopColor(Work, stop) & 0xFF000000u) | (colour & 0xFFFFFF));
    Redraw();
}

void TGradientDialog::PickOpacity(int stop)
{
    int value = Opacity(stop);
    if (!AskTrackValue(MsgText(msgOpacity), MsgText(msgOpacity), 0, 255, value, OpacityRunner))
        return;
    SetOpacity(stop, value);
    // The reverse of PickColor: the low 24 bits stay and the top byte is replaced.
    SetStop(Work, stop, (StopColor(Work, stop) & 0xFFFFFF) | uint32_t(Opacity(stop)) << 24);
    RefreshOpacityHints();
    Redraw();
}

// Swaps the button colours, the stops in Work and the stored opacities together. If one were left
// out, the next preset click would rebuild the stops from buttons that no longer match the
// preview.
void TGradientDialog::FlipColors()
{
    std::swap(ui->btColor1->Color, ui->btColor2->Color);
    ui->btColor1->update();
    ui->btColor2->update();
    Work.Reverse();
    const int a = Opacity(0);
    SetOpacity(0, Opacity(1));
    SetOpacity(1, a);
    RefreshOpacityHints();
    Redraw();
}

// Just notes the press; the gradient changes on the first move or on the release.
void TGradientDialog::PreviewDown(QPoint p)
{
    start_ = last_ = p;
    dragging_ = true;
}

// Borrows PreviewUp to apply the drag so far. That call clears dragging_ and paints without the
// line, so the flag is set again and a second repaint draws the line.
void TGradientDialog::PreviewMove(QPoint p)
{
    if (!dragging_)
        return;
    last_ = p;
    PreviewUp(p);
    dragging_ = true;
    ui->pbResult->repaint();
}

void TGradientDialog::PreviewUp(QPoint p)
{
    if (!dragging_)
        return;
    const int w = Result.Width(), h = Result.Height();
    // A click without movement has no direction, so the angle stays. Otherwise radians become
    // hundredths of a degree: pi gives 18000.
    if (p != start_)
        Work.Angle = Round(AngleOfVector(p.x() - start_.x(), p.y() - start_.y()) * 18000 / std::numbers::pi);
    // The centre goes where the press was.
    Work.CenterOffset.X = std::clamp(Round((start_.x() - 3 - w / 2.0) * 1000 / w), -500, 500);
    // The 3 takes off the preview's border. In a preview 200 high, a press at y = 53 gives (53 - 3
    // - 100) * 1000 / 200 = -250, a quarter above the middle; presses on the border are clamped to
    // the edge.
    Work.CenterOffset.Y = std::clamp(Round((start_.y() - 3 - h / 2.0) * 1000 / h), -500, 500);
    // Cleared before Redraw, so that the finished preview is painted without the drag's line.
    dragging_ = false;
    Redraw();
}

// Left-button events on the preview go to the three Preview methods, and mouse events of these
// types stop here whichever button caused them. The rest take the normal way.
bool TGradientDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == ui->pbResult && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                                    type == QEvent::MouseButtonRelease)) {
        auto* e = static_cast<QMouseEvent*>(event);
        switch (type) {
        case QEvent::MouseButtonPress:
            if (e->button() == Qt::LeftButton)
                Guard([this, e] { PreviewDown(e->position().toPoint()); })();
            return true;
        case QEvent::MouseMove:
            // A move event has no button of its own, so the held buttons are tested here, where
            // press and release test the one that changed.
            if (e->buttons() & Qt::LeftButton)
                Guard([this, e] { PreviewMove(e->position().toPoint()); })();
            return true;
        case QEvent::MouseButtonRelease:
            if (e->button() == Qt::LeftButton)
                Guard([this, e] { PreviewUp(e->position().toPoint()); })();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The order matters: WithOpacity and Work are set first, the buttons are then filled from the
// stops of Work, and PresetClick comes after both because it writes the stops back from the
// buttons.
bool AskGradient(TGradient* gradient, bool withOpacity, const TDialogRunner& runner, TCommonDialogs* module)
{
    TGradientDialog form(QApplication::activeWindow());
    form.Module = module;
    form.WithOpacity = withOpacity;
    if (gradient)
        form.Work.AssignGradient(*gradient);
    form.ui->btAlpha1->setVisible(withOpacity);
    form.ui->btAlpha2->setVisible(withOpacity);
    for (int stop : {0, 1}) {
        const uint32_t value = StopColor(form.Work, stop);
        TImageButton* button = stop == 0 ? form.ui->btColor1 : form.ui->btColor2;
        // With opacities the stop is split: 0x80FF0000 gives the button 0xFF0000 and the opacity
        // 128.
        button->Color = withOpacity ? value & 0xFFFFFF : value;
        if (withOpacity)
            form.SetOpacity(stop, int(value >> 24));
    }
    if (withOpacity)
        form.RefreshOpacityHints();
    // No preset chosen: the given gradient stays, with the preview's rectangle.
    form.ui->lv->clearSelection();
    form.ui->lv->setCurrentRow(-1);
    form.PresetClick();
    // Centred at the size its contents give it.
    if (QWidget* main = QApplication::activeWindow())
        CentreWindowOn(&form, main);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // Written on OK alone, so a cancelled dialog leaves the caller's gradient as it was. A null
    // gradient lets the dialog run without taking a result.
    if (gradient)
        gradient->AssignGradient(form.Work);
    return true;
}

} // namespace glint
