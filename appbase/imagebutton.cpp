/*
 * Passes Qt's widget events to the button's Model and paints the state the Model reports. The
 * constructor hooks the Model's callbacks to the widget, so a press goes from a mouse handler into
 * the Model and can come back as a click, a drop-down, a message to the group or a request for a
 * timer. A bound action reports its changes through actionEvent. Painting first brings Model.State
 * up to date, since both the frame and the choice of glyph list depend on it. The buttons share
 * the disabled and hot lists and the record of the last hot button.
 */
#include "appbase/imagebutton.h"

#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <qdrawutil.h>

namespace glint {

TGlyphList* DisabledImageList = nullptr;
// While this is null, a flat button shows a press by a sunken edge, and a latched button can have
// a dotted fill as well. With a list set, neither is drawn for the press alone, whether or not the
// list holds the glyph.
TGlyphList* HotImageList = nullptr;

namespace {

// At most one image button of the program shows the hot state.
QPointer<TImageButton> gLastHot;


class TQtTimer : public TibTimer {
public:
    // Borrows the QTimer; the button's timer_ owns it.
    explicit TQtTimer(QTimer* timer) : timer_(timer) {}
    void Start(int ms) override { timer_->start(ms); }
    void SetInterval(int ms) override { timer_->setInterval(ms); }
    void Stop() override { timer_->stop(); }

private:
    QTimer* timer_;
};

} // namespace

TImageButton::TImageButton(QWidget* parent) : QAbstractButton(parent)
{
    resize(23, 22);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A widget not yet shown gets its resizeEvent later, so the Model's copy of the size is set by
    // hand here.
    Model.Width = width();
    Model.Height = height();
    Model.Repaint = [this] { update(); };
    // Order of a click: the OnClick handler, the action, then Qt's clicked signal with the latched
    // state. action_ is read after the handler has run, so a handler that binds another action
    // decides what is triggered.
    Model.OnClick = [this] {
        if (OnClick)
            OnClick();
        if (action_)
            action_->trigger();
        Q_EMIT clicked(Model.Down);
    };
    Model.OpenDropDown = [this] { OpenDropDown(); };
    Model.InformGroup = [this](int group, TImageButtonModel& sender) { InformGroup(group, sender); };
    // The left button held down anywhere in the application counts as capture, so there is nothing
    // to release below.
    Model.Widget.HasCapture = [] { return bool(QApplication::mouseButtons() & Qt::LeftButton); };
    Model.Widget.ReleaseCapture = [] {};
    // Cools the former hot button by hand, without waiting for its own leave event, then takes its
    // place.
    Model.Widget.BecomeLastHot = [this](TImageButtonModel*) {
        if (gLastHot && gLastHot != this) {
            gLastHot->Model.Hot = false;
            gLastHot->update();
        }
        gLastHot = this;
    };
    // The button owns both the timer and its adapter; the Model gets a plain pointer to the
    // adapter.
    Model.Widget.MakeTimer = [this] {
        timer_ = std::make_unique<QTimer>();
        connect(timer_.get(), &QTimer::timeout, this, Guard([this] { Model.TimerStep(); }));
        timerAdapter_ = std::make_unique<TQtTimer>(timer_.get());
        return timerAdapter_.get();
    };
    Model.Widget.FreeTimer = [this] {
        // The timer may be the one firing now: free it from the event loop.
        if (timer_)
            timer_.release()->deleteLater();
    };
}

TImageButton::~TImageButton()
{
    if (gLastHot == this)
        gLastHot = nullptr;
}

void TImageButton::SetImages(TGlyphList* images)
{
    // The list is kept as a plain pointer and read at each paint, so it must outlive its use here.
    if (Images != images) {
        Images = images;
        update();
    }
}

void TImageButton::SetImageIndex(int index)
{
    if (ImageIndex != index) {
        ImageIndex = index;
        update();
    }
}

void TImageButton::SetDrawStyle(unsigned style)
{
    if (DrawStyle != style) {
        DrawStyle = style;
        update();
    }
}

void TImageButton::SetGlyphColor(uint32_t color)
{
    glyphColor_ = color;
    if (Images)
        update();
}

void TImageButton::SetDropDownMenu(QMenu* menu)
{
    menu_ = menu;
    Model.SetDropDownMenu(menu != nullptr);
}

void TImageButton::SetGroupIndex(int group)
{
    Model.GroupIndex = group;
    // A button that is already down when it joins a group tells its siblings at once. Group 0
    // tells nobody.
    if (Model.Down && group != 0)
        InformGroup(group, Model);
}

void TImageButton::SetAllowAllUp(bool allow)
{
    Model.AllowAllUp = allow;
    if (Model.GroupIndex != 0)
        InformGroup(Model.GroupIndex, Model);
}

void TImageButton::SetAction(QAction* action)
{
    if (action_ && action_ != action)
        removeAction(action_);
    // Must be set before addAction: the ActionAdded event reaches actionEvent, which compares with
    // action_ and copies the enabled state and tool tip. The status tip is copied just once,
    // below, and does not follow later changes.
    action_ = action;
    if (!action)
        return;
    setStatusTip(action->statusTip());
    // Carried as one of the button's actions, its changes come as action events; a hidden
    // document lets go of its buttons' actions, and its buttons then hear nothing of them.
    addAction(action);
}

void TImageButton::actionEvent(QActionEvent* e)
{
    QAbstractButton::actionEvent(e);
    // Added again, the action may have changed meanwhile.
    if (action_ && e->action() == action_ && (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionChanged)) {
        setEnabled(action_->isEnabled());
        setToolTip(action_->toolTip());
    }
}

// A group reaches as far as the direct children of one parent, so equal group numbers under
// different parents do not meet. The loop also visits the sending button itself, which is why the
// sender is passed along.
void TImageButton::InformGroup(int group, TImageButtonModel& sender)
{
    if (!parentWidget())
        return;
    for (TImageButton* other : parentWidget()->findChildren<TImageButton*>(QString(), Qt::FindDirectChildrenOnly))
        other->Model.GroupPressed(group, sender);
}

void TImageButton::OpenDropDown()
{
    // The handler runs first and can still fill or replace the menu that pops up next, directly
    // below the button.
    if (OnDropDown)
        OnDropDown();
    if (menu_)
        menu_->popup(mapToGlobal(QPoint(-1, height())));
}

// QAbstractButton's own handler is not called here, nor in the move and release handlers. Its
// press logic would otherwise run beside the Model's and could emit clicked a second time.
void TImageButton::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    Model.MouseDown(e->button() == Qt::LeftButton, p.x(), p.y());
    e->accept();
}

void TImageButton::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    Model.MouseMove(p.x(), p.y());
}

void TImageButton::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    Model.MouseUp(e->button() == Qt::LeftButton, p.x(), p.y());
    e->accept();
}

void TImageButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click counts only on a latched button; otherwise it is a second press.
    if (!Model.Down) {
        mousePressEvent(e);
        return;
    }
    if (OnDblClick)
        OnDblClick();
}

void TImageButton::enterEvent(QEnterEvent* e)
{
    QAbstractButton::enterEvent(e);
    Model.MouseEnter();
}

void TImageButton::leaveEvent(QEvent* e)
{
    QAbstractButton::leaveEvent(e);
    Model.MouseLeave();
}

void TImageButton::changeEvent(QEvent* e)
{
    QAbstractButton::changeEvent(e);
    // Enabling may change through the action, a caller or a parent widget; all of these arrive as
    // this event.
    if (e->type() == QEvent::EnabledChange)
        Model.SetEnabled(isEnabled());
}

void TImageButton::resizeEvent(QResizeEvent* e)
{
    QAbstractButton::resizeEvent(e);
    Model.Width = width();
    Model.Height = height();
}

void TImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintTo(p);
}

QImage TImageButton::Render()
{
    QImage image(size(), QImage::Format_ARGB32);
    // A flat transparent button paints no background of its own, so the image starts out in the
    // button colour.
    image.fill(palette().color(QPalette::Button));
    QPainter p(&image);
    PaintTo(p);
    return image;
}

// Images must not be null, as both the width test and the fallback read it. A shared list is used
// just when it holds the same index at the same width; heights are not compared.
const TGlyphList& TImageButton::GlyphsFor(TibState state) const
{
    const auto holds = [this](const TGlyphList* list) {
        return list && list->Holds(ImageIndex) && list->Width == Images->Width;
    };
    if (state == TibState::Disabled && holds(DisabledImageList))
        return *DisabledImageList;
    if ((state == TibState::Down || state == TibState::Exclusive) && holds(HotImageList))
        return *HotImageList;
    return *Images;
}

void TImageButton::MakeShownGlyph()
{
    if (!Images || !Images->Holds(ImageIndex))
        return;
    // Syncs the state as PaintTo does, so that the cell made is from the list the next paint would
    // choose.
    Model.Enabled = isEnabled();
    Model.SyncState();
    GlyphsFor(Model.State).Cell(ImageIndex);
}

// Paints in layers, later ones covering earlier ones: frame, dotted fill, colour swatch, glyph,
// palette well, drop-down triangle.
void TImageButton::PaintTo(QPainter& p)
{
    const int w = width(), h = height();
    Model.Enabled = isEnabled();
    Model.SyncState();
    const TibState state = Model.State;
    const bool pressed = state == TibState::Down || state == TibState::Exclusive;
    QRect r(0, 0, w, h);
    const QPalette& pal = palette();

    // Frame.
    bool edge = false;
    if (Flat) {
        edge = (pressed && !HotImageList) || (Model.Hot && state != TibState::Disabled);
        if (edge) {
            qDrawShadePanel(&p, r, pal, pressed, 1, Transparent ? nullptr : &pal.brush(QPalette::Button));
        } else if (!Transparent) {
            p.fillRect(r, ToQColor(Color));
        }
        r.adjust(1, 1, -1, -1);
    } else {
        qDrawWinButton(&p, r, pal, pressed, &pal.brush(QPalette::Button));
        r.adjust(2, 2, -2, -2);
    }

    // Pressed look.
    int offset = 0;
    if (pressed) {
        if (state == TibState::Exclusive && (!Model.Hot || !Flat) && !HotImageList) {
            // A two by two checkerboard tile, repeated by the brush over the inside of the frame.
            // A flat button goes without it while hot.
            QImage dots(2, 2, QImage::Format_RGB32);
            dots.setPixel(0, 0, pal.color(QPalette::Button).rgb());
            dots.setPixel(1, 1, pal.color(QPalette::Button).rgb());
            dots.setPixel(1, 0, pal.color(QPalette::Light).rgb());
            dots.setPixel(0, 1, pal.color(QPalette::Light).rgb());
            p.fillRect(r, QBrush(dots));
        }
        offset = 1;
    }

    if (DrawStyle & ibdsColored)
        p.fillRect(QRect(2, 2, w - 4, h - 4), ToQColor(Color));

    // Glyph.
    if (Images && Images->Holds(ImageIndex)) {
        // Centred, then moved by the press: a glyph 16 wide on a button 23 wide starts at (23 -
        // 16) / 2 = 3, or at 4 when pressed.
        const int x = (w - Images->Width) / 2 + offset;
        const int y = (h - Images->Height) / 2 + offset;
        const bool enabled = state != TibState::Disabled;
        // The same address means no shared list took over. Glyphs from a shared list are drawn as
        // they are, without the tint.
        if (const TGlyphList& glyphs = GlyphsFor(state); &glyphs != Images) {
            p.drawImage(x, y, glyphs.Cell(ImageIndex));
        } else if (glyphColor_ == 0 || !enabled) {
            const QImage& cell = Images->Cell(ImageIndex);
            p.drawImage(x, y, enabled ? cell : TGlyphList::DisabledLook(cell));
        } else {
            // The glyph on black, the tint laid over it by its alpha, drawn opaque.
            QImage tinted(Images->Width, Images->Height, QImage::Format_RGB32);
            tinted.fill(Qt::black);
            QPainter t(&tinted);
            t.drawImage(0, 0, Images->Cell(ImageIndex));
            // The tint covers the whole cell, also where the glyph is transparent. With
            // 0x80FF0000, half-opaque red, a white pixel turns light red and the black ground dark
            // red.
            t.fillRect(tinted.rect(), QColor((glyphColor_ >> 16) & 0xFF, (glyphColor_ >> 8) & 0xFF,
                                             glyphColor_ & 0xFF, glyphColor_ >> 24));
            t.end();
            p.drawImage(x, y, tinted);
        }
        // A glyph as wide or as high as the button has painted over the edge, so the edge is drawn
        // again, without a fill.
        if (edge && (Images->Width >= w || Images->Height >= h))
            qDrawShadePanel(&p, QRect(0, 0, w, h), pal, pressed, 1, nullptr);
    }

    if ((DrawStyle & ibdsPalEntry) && !Model.Hot) {
        // A sunken well: shadow above and left, highlight below and right (these take the two
        // far corners), and inside that a dark-shadow line above and left.
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(0, 0, w - 2, 0);
        p.drawLine(0, 0, 0, h - 2);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
        p.setPen(pal.color(QPalette::Shadow));
        p.drawLine(1, 1, w - 2, 1);
        p.drawLine(1, 1, 1, h - 2);
    }

    // The drop-down triangle; lines end before their end point.
    if (state != TibState::Disabled &&
        ((DrawStyle & ibdsAlwaysDropDown) || ((DrawStyle & ibdsDropDown) && menu_))) {
        p.setPen(Qt::white);
        p.drawLine(w - 8, h - 2, w - 3, h - 2);
        p.drawLine(w - 2, h - 2, w - 2, h - 7);
        p.drawLine(w - 2, h - 8, w - 7, h - 3);
        p.setPen(Qt::black);
        // Four rows from the bottom up, each starting one pixel further right and all ending at w
        // - 3. At 23 by 22 the lowest runs from x 17 to 20 at y 19, and the top one is the single
        // pixel 20, 16.
        for (int i = 0; i <= 3; ++i)
            p.drawLine(w - 6 + i, h - 3 - i, w - 3, h - 3 - i);
    }
}

} // namespace glint
