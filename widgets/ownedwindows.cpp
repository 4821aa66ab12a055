#include "widgets/ownedwindows.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace glint {

namespace {

// Set on a window whose owner this unit chose, so that it is chosen again at each showing.
const char* const OwnerChosenProperty = "glintOwnerChosen";
// Set on a window that stands in front of its owner while the program works (a scan's progress).
const char* const InFrontProperty = "glintInFront";
// The client area a window was placed at, until it has shown there (on its window system window).
const char* const PlaceProperty = "glintPlace";
// The point a centred window's client area was centred on, until it has shown there: once its
// real frame is known, the room left for an unknown one is given back.
const char* const CentreProperty = "glintCentre";
// The window the program asked a window to be centred over at its next showing (none: the screen).
const char* const CentreOnProperty = "glintCentreOn";

bool IsOwnedKind(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

bool IsPlacedKind(const QWidget& w)
{
    return w.windowType() == Qt::Window || IsOwnedKind(w);
}

QMargins FrameMargins(const QWidget& w)
{
    const QRect frame = w.frameGeometry();
    const QRect client = w.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// True when window is owner or stands above it in the chain of owners: owning it would make a loop.
bool OwnsOrIs(const QWindow* window, const QWindow* owner)
{
    for (const QWindow* w = owner; w; w = w->transientParent())
        if (w == window)
            return true;
    return false;
}

class TOwnedWindows : public QObject {
public:
    explicit TOwnedWindows(QWidget& main) : QObject(&main), main_(&main) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && watched->isWindowType())
            CheckPlace(*static_cast<QWindow*>(watched));
        // The frame may be learnt after the window is exposed (on a busy machine): the widget
        // knows it once the move into the frame reaches it.
        if (e->type() == QEvent::Move && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            if (QWindow* window = static_cast<QWidget*>(watched)->windowHandle())
                CheckPlace(*window);
        if (e->type() == QEvent::Move && !awaiting_.empty() && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            OwnerMoved(*static_cast<QWidget*>(watched));
        if (e->type() != QEvent::Show)
            return false;
        // The owner is chosen as the widget shows, before its modality takes effect; the place
        // once the window system window shows, just before it is mapped: the widget's own show
        // handling may size it first (a message box fits its text then, a window lays itself out).
        if (watched->isWindowType()) {
            if (QWidget* w = WidgetOf(*static_cast<QWindow*>(watched)); w && IsPlacedKind(*w))
                Place(*w);
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && IsOwnedKind(*w) && w->windowHandle())
            ChooseOwner(*w);
        return false;
    }

private:
    QPointer<QWidget> main_;

    static QWidget* Usable(QWidget* candidate, const QWidget& w)
    {
        return candidate && candidate != &w && candidate->isVisible() && candidate->windowHandle() ? candidate
                                                                                                 : nullptr;
    }

    QWidget* Owner(const QWidget& w) const
    {
        if (QWidget* modal = Usable(QApplication::activeModalWidget(), w))
            return modal;
        if (QWidget* active = Usable(QApplication::activeWindow(), w))
            return active;
        return Usable(main_.data(), w);
    }

    // A visible window other than w that stands in front of its owner.
    static QWidget* InFront(const QWidget& w)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w && top->property(InFrontProperty).toBool() && top->isVisible() && top->windowHandle())
                return top;
        return nullptr;
    }

    void ChooseOwner(QWidget& w) const
    {
        QWindow* handle = w.windowHandle();
        // A question asked while a window stands in front of its owner comes above that window:
        // owned by its owner like it, the window manager may leave it beneath, where nobody sees
        // the window that holds the program.
        if (w.windowModality() != Qt::NonModal)
            if (QWidget* front = InFront(w); front && !OwnsOrIs(handle, front->windowHandle())) {
                handle->setTransientParent(front->windowHandle());
                w.setProperty(OwnerChosenProperty, true);
                return;
            }
        // A window made with a parent has it as owner (again, after a showing above such a window).
        if (w.parentWidget()) {
            if (w.property(OwnerChosenProperty).toBool()) {
                handle->setTransientParent(w.parentWidget()->window()->windowHandle());
                w.setProperty(OwnerChosenProperty, false);
            }
            return;
        }
        if (handle->transientParent() && !w.property(OwnerChosenProperty).toBool())
            return;
        QWidget* owner = Owner(w);
        QWindow* ownerHandle = owner ? owner->windowHandle() : nullptr;
        if (!ownerHandle || OwnsOrIs(handle, ownerHandle))
            return;
        handle->setTransientParent(ownerHandle);
        w.setProperty(OwnerChosenProperty, true);
    }

    // The frame the window manager puts around a window as far as it has been seen: the window's
    // own, else the main window's; none when no frame has been seen.
    QMargins SeenFrame(const QWidget& w) const
    {
        const QMargins own = FrameMargins(w);
        if (!own.isNull())
            return own;
        if (main_ && main_ != &w && main_->isVisible())
            return FrameMargins(*main_);
        return {};
    }

    // The room to leave for the frame: the frame seen, else, on a window system whose window
    // manager may frame windows, a title bar and borders of a generous size.
    QMargins FrameAllowance(const QWidget& w) const
    {
        const QMargins seen = SeenFrame(w);
        if (!seen.isNull() || QGuiApplication::platformName() != QLatin1String("xcb"))
            return seen;
        return {10, 40, 10, 10};
    }

    static QWidget* WidgetOf(const QWindow& window)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == &window)
                return w;
        return nullptr;
    }

    // Contents that need more than the room give way: the layout squeezes its largest parts
    // instead of pushing the buttons below the screen's edge.
    static void GiveWay(QWidget& w, QRect& client, const QSize& room)
    {
        if (w.minimumWidth() > room.width() || w.minimumHeight() > room.height())
            w.setMinimumSize(w.minimumSize().boundedTo(room));
        client.setSize(client.size().boundedTo(room));
    }

    // Moved inside inner as far as it goes (a window larger than inner keeps its top left there).
    static void KeepInside(QRect& client, const QRect& inner)
    {
        client.moveLeft(std::max(inner.left(), std::min(client.left(), inner.right() + 1 - client.width())));
        client.moveTop(std::max(inner.top(), std::min(client.top(), inner.bottom() + 1 - client.height())));
    }

    // Once the window manager has framed the window, a window that came elsewhere than placed
    // is put where it was meant to be, by its client area.
    static void CheckPlace(QWindow& window)
    {
        const QVariant place = window.property(PlaceProperty);
        if (!place.isValid() || !window.isExposed())
            return;
        QWidget* w = WidgetOf(window);
        if (!w || FrameMargins(*w).isNull())
            return;
        window.setProperty(PlaceProperty, QVariant());
        // At the size it has now: its contents may have changed it since.
        QRect client(place.toRect().topLeft(), w->size());
        const QVariant centre = window.property(CentreProperty);
        window.setProperty(CentreProperty, QVariant());
        // Maximized since it was placed (a main window whose settings say so): the window
        // manager gives the place.
        if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        if (w->screen()) {
            const QRect inner = w->screen()->availableGeometry().marginsRemoved(FrameMargins(*w));
            // The room was left for a frame seen on another window, or guessed: a window that
            // does not fit inside the frame it got gives way as a window too large does.
            if (client.width() > inner.width() || client.height() > inner.height())
                GiveWay(*w, client, inner.size());
            // A centred window was kept clear of a frame of a generous size while none had been
            // seen (a title bar twice the height of openbox's at a scale of 2 pushed it below the
            // centre): it is centred again inside the frame it got, where that fits.
            if (centre.isValid())
                client.moveCenter(centre.toPoint());
            KeepInside(client, inner);
        }
        if (w->size() != client.size()) {
            const bool moved = w->testAttribute(Qt::WA_Moved);
            w->setGeometry(client);
            w->setAttribute(Qt::WA_Moved, moved);
        } else if (w->geometry().topLeft() != client.topLeft()) {
            const bool moved = w->testAttribute(Qt::WA_Moved);
            w->move(client.topLeft() + w->pos() - w->geometry().topLeft());
            w->setAttribute(Qt::WA_Moved, moved);
        }
    }

    // The window a dialog is centred over: its parent's window, else the window it belongs to.
    static QWidget* CentreOwner(const QWidget& w)
    {
        if (w.parentWidget())
            return w.parentWidget()->window();
        const QWindow* owner = w.windowHandle() ? w.windowHandle()->transientParent() : nullptr;
        return owner ? WidgetOf(*owner) : nullptr;
    }

    // Runs the layout requests still pending in the window, innermost first: a window whose show
    // handler changes its contents (a size read from the file put into a label) grows only
    // afterwards otherwise, away from the centre it was given at its old size.
    static void RunPendingLayouts(QWidget& w)
    {
        const QList<QWidget*> inner = w.findChildren<QWidget*>();
        for (auto it = inner.rbegin(); it != inner.rend(); ++it)
            if ((*it)->window() == &w)
                QCoreApplication::sendPostedEvents(*it, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(&w, QEvent::LayoutRequest);
    }

    // The centre the program asked for at this showing: true with the window to centre over
    // (none: the screen), which must still be there; the request is used up.
    static bool TakeCentreRequest(QWidget& w, QWidget*& over)
    {
        const QVariant asked = w.property(CentreOnProperty);
        if (!asked.isValid())
            return false;
        w.setProperty(CentreOnProperty, QVariant());
        const QObject* wanted = asked.value<QObject*>();
        over = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (wanted && top == wanted)
                over = top;
        return true;
    }

    void Place(QWidget& w)
    {
        QWidget* askedOver = nullptr;
        const bool asked = TakeCentreRequest(w, askedOver);
        if (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        RunPendingLayouts(w);
        const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const QMargins frame = FrameAllowance(w);
        const QSize room = area.size().shrunkBy(frame);
        QRect client = w.geometry();
        // A dialog the toolkit has just centred (it leaves no explicit place behind) is centred
        // by its client area over its owner's, the same at every showing: the toolkit's own
        // centring came a title bar higher at a first showing, before it had seen the frame.
        // A window the program centred before it showed is centred so too.
        const bool toolkitCentred = qobject_cast<QDialog*>(&w) && !w.testAttribute(Qt::WA_Moved);
        const bool centred = asked || toolkitCentred;
        // The offscreen platform's screen is a fixed stand-in nobody looks at: windows there keep
        // the size they are given.
        const bool onScreen = QGuiApplication::platformName() != QLatin1String("offscreen");
        const bool tooLarge = onScreen && (client.width() > room.width() || client.height() > room.height());
        if (!centred && !tooLarge)
            return;
        if (tooLarge)
            GiveWay(w, client, room);
        QWidget* over = asked ? askedOver : toolkitCentred ? CentreOwner(w) : nullptr;
        if (over && !over->isVisible())
            over = nullptr;
        if (centred)
            client.moveCenter((over ? over->geometry() : area).center());
        SetPlace(w, client, area, frame, toolkitCentred);
        w.windowHandle()->setProperty(CentreProperty, centred ? QVariant(client.center()) : QVariant());
        // An owner shown so lately that the window manager has not placed it yet (no frame seen)
        // is still to move: the dialog follows it there (the first start's Welcome window comes
        // before the main window has its place).
        if (over && FrameMargins(*over).isNull() && QGuiApplication::platformName() == QLatin1String("xcb"))
            awaiting_.push_back({&w, over, toolkitCentred});
    }

    // Client area client, frame and all inside the area as far as it goes; centred: the toolkit's
    // centring, done again at the next showing.
    static void SetPlace(QWidget& w, QRect client, const QRect& area, const QMargins& frame, bool centred)
    {
        KeepInside(client, area.marginsRemoved(frame));
        const bool resized = w.testAttribute(Qt::WA_Resized);
        const bool sameSize = client.size() == w.size();
        w.setGeometry(client);
        // A window system window made anew for this showing may have its spot taken for the
        // frame's, by the frame the window manager gave it last or by none: the place is checked
        // again once the window shows.
        w.windowHandle()->setProperty(PlaceProperty, client);
        // The place is not the user's nor the program's: the next showing centres again, and a
        // window nobody sized is still laid out to its contents then.
        if (centred)
            w.setAttribute(Qt::WA_Moved, false);
        if (sameSize)
            w.setAttribute(Qt::WA_Resized, resized);
    }

    // The owner got its place: the dialogs centred over it before are centred again, until the
    // window manager has framed it.
    void OwnerMoved(QWidget& owner)
    {
        // Moving a dialog sends its own move event here.
        if (following_)
            return;
        following_ = true;
        for (auto it = awaiting_.begin(); it != awaiting_.end();) {
            QWidget* w = it->Window.data();
            if (!w || !w->isVisible() || !w->windowHandle()) {
                it = awaiting_.erase(it);
                continue;
            }
            if (it->Over == &owner) {
                const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
                QRect client = w->geometry();
                client.moveCenter(owner.geometry().center());
                if (screen) {
                    SetPlace(*w, client, screen->availableGeometry(), FrameAllowance(*w), it->ToolkitCentred);
                    w->windowHandle()->setProperty(CentreProperty, client.center());
                }
                if (!FrameMargins(owner).isNull()) {
                    it = awaiting_.erase(it);
                    continue;
                }
            }
            ++it;
        }
        following_ = false;
    }

    // Dialogs centred over an owner the window manager had not placed yet.
    struct TAwaiting {
        QPointer<QWidget> Window, Over;
        bool ToolkitCentred;
    };
    std::vector<TAwaiting> awaiting_;
    bool following_ = false;
};

} // namespace

void KeepWindowsWithOwner(QWidget& main)
{
    QCoreApplication::instance()->installEventFilter(new TOwnedWindows(main));
}

void CentreAtNextShowing(QWidget& window, const QWidget* over)
{
    window.setProperty(CentreOnProperty, QVariant::fromValue(static_cast<QObject*>(over ? over->window() : nullptr)));
}

void StandInFrontOfOwner(QWidget& window)
{
    window.setProperty(InFrontProperty, true);
}

} // namespace glint
