#include "platform/windows/WindowFrames.h"

#include "platform/windows/PlacedWindow.h"
#include "platform/windows/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef VZ_HAVE_XCB
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vz::placed {

namespace {

// How often a showing's frame is set where it was placed, at most.
constexpr int kMostFrameSettles = 3;
// How long the window system sends no configure notification for a window before where it has
// the window's frame is checked, and how often a showing's frame is set right so.
constexpr int kQuietMs = 300;
constexpr int kMostQuietSettles = 3;

#ifdef VZ_HAVE_XCB
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Asks the window manager to put the frame of shown window `h` at `at` (the program's pixels) with
// a _NET_MOVERESIZE_WINDOW message that names its own gravity: static, the client area's place
// inside the frame the window has now (its _NET_FRAME_EXTENTS). A configure request from Qt is
// read by the window manager with the gravity of the window's size hints when it handles it,
// which Qt changes between a move of the frame and one of the client area: on a loaded machine a
// frame's place was taken for the client area's, or a request for the place the client area
// already had changed nothing. False where the window system has no such window manager.
bool askFramePosition(QWindow* h, const QPoint& at)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !h->handle())
        return false;
    static const xcb_atom_t moveResize = internAtom(c, "_NET_MOVERESIZE_WINDOW");
    static const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
    if (moveResize == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return false;
    const auto window = xcb_window_t(h->winId());
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    const bool framed = p && p->format == 32 && xcb_get_property_value_length(p) == 16;
    std::uint32_t left = 0, top = 0;
    if (framed) {
        const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
        left = e[0];
        top = e[2];
    }
    std::free(p);
    if (!framed)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = moveResize;
    // Static gravity (10), x and y given (bits 8 and 9), asked by an application (1 in bits 12-15).
    event.data.data32[0] = 10U | (1U << 8) | (1U << 9) | (1U << 12);
    // The program's pixels are the screen's divided by the scale factor Qt applies; the frame's
    // extents are the screen's.
    const qreal ratio = h->devicePixelRatio();
    event.data.data32[1] = std::uint32_t(qRound(at.x() * ratio) + int(left));
    event.data.data32[2] = std::uint32_t(qRound(at.y() * ratio) + int(top));
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}
#endif

// Puts the frame of shown window `h` at `at`: through the window manager with a gravity of its
// own where it can (see `askFramePosition`), else as Qt places a frame.
void putFrameAt(QWindow* h, const QPoint& at)
{
#ifdef VZ_HAVE_XCB
    if (askFramePosition(h, at))
        return;
#endif
    h->setFramePosition(at);
}

// The frame the window manager last reported whole for any of the program's windows.
std::optional<QMargins>& lastFrameOfAny()
{
    static std::optional<QMargins> last;
    return last;
}

}  // namespace

// The frame around a window's client area, as the window manager reports it. While the window
// manager is still framing a window at a size its code has just given it, Qt can measure its frame
// against the old one and find a negative border; a window shown again has no frame until the
// window manager frames it anew; one never framed has none yet. Such a frame is the one known of
// the same window manager: the frame this window last had whole, else the main window's, else the
// last any window of the program had (never none on a desktop that frames windows: a frame taken
// as none would place the window by its client area, a title bar off, and size it past the room).
QMargins frameMargins(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QWindow* h = w->windowHandle(); h && w->isVisible() && framedWhole(h)) {
        const QMargins m = h->frameMargins();
        stateOf(w).lastFrame = m;
        lastFrameOfAny() = m;
        return m;
    }
    if (const std::optional<QMargins>& last = stateOf(w).lastFrame)
        return *last;
    if (const QWidget* main = mainWindow(); main && main != w && main->windowHandle() && framedWhole(main->windowHandle()))
        return main->windowHandle()->frameMargins();
    return lastFrameOfAny().value_or(QMargins());
}

// A window the program shows on a desktop that frames its windows (the main window has a frame,
// `m` stands for this one's) before the window manager has ever framed it. Qt then takes a move or
// a resize of the window for the place of its client area (the window manager keeps that place
// and puts the title bar above it), not for the place of its frame. A window framed before (hidden
// and shown again) keeps the frame Qt learnt for it: its position and a move are its frame's, as
// for a framed window, though the window system has no frame for it until it is shown again.
bool awaitsFrame(const QWidget* w, const QMargins& m)
{
    const QWindow* h = w->windowHandle();
    return !m.isNull() && w->testAttribute(Qt::WA_WState_Created) && h && h->frameMargins().isNull()
        && w->pos() == w->geometry().topLeft();
}

// Whether the window system has measured the frame of window `h` whole (not before the window
// manager made it).
bool framedWhole(const QWindow* h)
{
    const QMargins m = h->frameMargins();
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0;
}

// Qt keeps the frame a shown window had when the window system last reported it; at the first
// mapping under openbox it can have measured that frame before the window manager had made it (a
// border of minus the window's size, or none at the top-left), and keeps it until the window is
// reported again, though its native window knows the frame by then. The frame such a window has
// is its client area with its frame's margins around it.
bool strutBroken(const QWidget* w)
{
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    if (!frame.contains(client))
        return true;
    const QWindow* h = w->windowHandle();
    return h && w->isVisible() && framedWhole(h)
        && QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom())
               != h->frameMargins();
}

// The top-left of a window's frame. A window that awaits its frame stands where the placement
// step put its frame when its client area is still where that put it; any other place such a
// window has is the one its code gave it, taken for its frame's.
QPoint framePosition(const QWidget* w, const QMargins& m, const std::optional<QPoint>& placedAt)
{
    // (Its place and its client area's are the same then; Qt may still hold a frame for it that
    // does not even hold its client area, from a showing whose frame it never learnt: that frame
    // says nothing of where the code put the window.)
    if (awaitsFrame(w, m))
        return placedAt && w->pos() == *placedAt + QPoint(m.left(), m.top()) ? *placedAt : w->pos();
    if (!strutBroken(w))
        return w->pos();
    return w->geometry().topLeft() - QPoint(m.left(), m.top());
}

// The frame of a shown window, with its frame measured again where Qt holds a broken one.
QRect frameOf(const QWidget* w)
{
    return strutBroken(w) ? w->geometry().marginsAdded(frameMargins(w)) : w->frameGeometry();
}

namespace {

// Whether a frame's top-left at `frame`, of margins `m`, stands about at `at`: within the frame's
// width.
bool withinFrameWidth(const QPoint& frame, const QPoint& at, const QMargins& m)
{
    return (frame - at).manhattanLength() <= std::max(2, m.left() + m.top());
}

}  // namespace

// The window system reports a window where the placement step put it, within its frame's width:
// the window manager framing or mapping the window, not the user moving it.
bool atPlacedPosition(const QWidget* w)
{
    const std::optional<QPoint> at = stateOf(w).placedAt();
    if (!at)
        return false;
    const QMargins m = frameMargins(w);
    return withinFrameWidth(frameOf(w).topLeft(), *at, m);
}

// A placed window stands, within its frame's width, at a place asked for it before its last one:
// the place its code gave it when it was shown, which the placement step then changed, or one the
// placement step gave it before (see `PlacedWindow::earlierPlaces`).
bool atEarlierRequest(const QWidget* w)
{
    const PlacedWindow& state = stateOf(w);
    if (state.placedBy != PlacedBy::Program || !state.placedAt())
        return false;
    const QPoint frame = frameOf(w).topLeft();
    const QMargins m = frameMargins(w);
    const auto near = [&](const QPoint& p) { return p != *state.placedAt() && withinFrameWidth(frame, p, m); };
    return (state.codePlace && near(*state.codePlace))
        || std::any_of(state.earlierPlaces.begin(), state.earlierPlaces.end(), near);
}

// The window system reports a window at the size its code asked for, which the placement step then
// changed: the window manager's answer to the program's own request (openbox moves a window that a
// request made larger until its frame is on the screen), not the user moving it. The user's drag
// keeps the size the window has; a user's resize gives it another size than the code's.
bool answersProgramResize(const QWidget* w)
{
    const PlacedWindow& state = stateOf(w);
    return state.askedSize && w->size() == *state.askedSize && state.askedSize != state.placedSize();
}

// The window manager framed a shown window a little off the place the placement step put its
// frame (within its frame's width: under openbox a window shown again, whose native window keeps
// the frame it had, comes one border right and lower or a title bar lower): once its frame is
// known, the window is moved there (not while the window system holds a frame measured before the
// window manager made it: the move would put the client area there). On a loaded machine the
// window manager answers the program's earlier requests after that, each at its own place (one
// taken for the client area's puts the title bar where the client area belonged): once the window
// was reported where it was placed, a report off the place again is set right again. Reports of
// the place it was set right from, which come before the answer to that, ask nothing more; at most
// `kMostFrameSettles` times a showing, so that a window manager that keeps the window elsewhere is
// not fought.
void settleFrameLater(QWidget* w)
{
    if (stateOf(w).settling.settles >= kMostFrameSettles)
        return;
    QTimer::singleShot(0, w, [w] {
        PlacedWindow& state = stateOf(w);
        const std::optional<QPoint> at = state.placedAt();
        const QWindow* h = w->windowHandle();
        if (!w->isVisible() || state.settling.settles >= kMostFrameSettles || state.placedBy == PlacedBy::User || !at || !h
            || !framedWhole(h))
            return;
        const QPoint frame = frameOf(w).topLeft();
        if (frame == *at) {
            state.settling.from.reset();
            return;
        }
        if (state.settling.from == frame)
            return;
        state.showing = Showing::FrameSettled;
        ++state.settling.settles;
        state.settling.from = frame;
        trace(w, "frame set where placed");
        // The frame's place, for the window system to put the client area inside the frame it
        // now knows (a move of the widget can be taken for the client area's or the frame's,
        // depending on what the native window last held).
        putFrameAt(w->windowHandle(), *at);
    });
}

namespace {

// A placed window whose frame's top-left is at `frame`, of margins `m`, a little off where the
// placement step put it: its native window `h` puts the frame there, once for each showing.
void settleFrameNear(PlacedWindow& state, QWindow* h, const QPoint& frame, const QMargins& m)
{
    const QPoint at = *state.placedAt();
    if (frame != at && withinFrameWidth(frame, at, m)) {
        state.showing = Showing::FrameSettled;
        ++state.settling.settles;
        state.settling.from = frame;
        if (tracing()) {
            if (QWidget* w = watchedWidget(h))
                trace(w, "frame set near", QStringLiteral("frame at %1,%2").arg(frame.x()).arg(frame.y()));
        }
        putFrameAt(h, at);
    }
}

}  // namespace

// The window system can report a window shown again at the corner of its new frame without a move
// event reaching the widget (openbox, a window closed and opened again whose frame Qt learns only
// later): its native window's place is watched too, and a place about where the placement step put
// the frame is set right as above.
void watchFrame(QWidget* w)
{
    QWindow* h = w->windowHandle();
    QPointer<QWindow>& watched = stateOf(w).watchedNative;
    if (!h || watched == h)
        return;
    watched = h;
    const auto check = [w] {
        PlacedWindow& state = stateOf(w);
        trace(w, "native moved");
        if (!w->isVisible() || state.placedBy == PlacedBy::User)
            return;
        if (atPlacedPosition(w)) {
            settleFrameLater(w);
            return;
        }
        // Qt may hold no frame yet for a window shown again: its frame is the one it last had.
        const std::optional<QMargins> last = state.lastFrame;
        QWindow* native = w->windowHandle();
        if (!state.placedAt() || !last || !native || framedWhole(native) || state.showing == Showing::FrameSettled)
            return;
        const QMargins m = *last;
        settleFrameNear(state, native, w->geometry().topLeft() - QPoint(m.left(), m.top()), m);
    };
    QObject::connect(h, &QWindow::xChanged, w, check);
    QObject::connect(h, &QWindow::yChanged, w, check);
}

namespace {

// Once the window manager has framed and mapped a shown window (its first exposure), its frame is
// checked against where the placement step put it: under openbox a window shown again can come
// one frame's width off without the window system reporting a move to the widget (Qt placed it
// by a frame it measured before, so the title bar went where the client area was meant to be).
// Such a window is moved there, once for each showing, as above.
void settleExposedLater(QWidget* w)
{
    QTimer::singleShot(0, w, [w = QPointer<QWidget>(w)] {
        if (!w)
            return;
        PlacedWindow& state = stateOf(w);
        if (!w->isVisible() || state.placedBy == PlacedBy::User || state.showing == Showing::FrameSettled)
            return;
        QWindow* h = w->windowHandle();
        trace(w, "exposed");
        if (!h || !h->isExposed() || !state.placedAt() || !framedWhole(h))
            return;
        const QMargins m = h->frameMargins();
        settleFrameNear(state, h, h->geometry().topLeft() - QPoint(m.left(), m.top()), m);
    });
}

// The window manager changed the frame of a shown window after it was placed (openbox gives a
// window it takes for resizable a grip below, four pixels more frame; decorations given back): a
// frame whose margins differ from those the window was placed by and that now reaches past the
// screen's available area is fitted again with the margins it has, once until the window's code
// moves or resizes it (a fitting that changes the frame again cannot loop). Only a mapped window
// whose frame the window system has measured whole is judged, by its client area and those
// margins: while the window manager is still framing a window shown again, Qt's frame of it can
// be one measured before (see `settleExposedLater`), which is no change of the frame.
void frameChangedLater(QWidget* window)
{
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
        if (!mainWindow() || !w || !w->isVisible() || w->isMinimized() || !placedWindow(w))
            return;
        PlacedWindow& state = stateOf(w);
        const QWindow* h = w->windowHandle();
        if (state.placedBy == PlacedBy::User || state.frameRefitted || !state.placedAt() || !h || !h->isExposed() || !framedWhole(h))
            return;
        const QMargins now = h->frameMargins();
        if (state.placed->margins == now)
            return;
        const QRect area = WindowPlacement::availableArea(w);
        if (area.isEmpty() || area.contains(h->geometry().marginsAdded(now)))
            return;
        state.frameRefitted = true;
        WindowPlacement::fit(w);
    });
}

#ifdef VZ_HAVE_XCB
// Where the X server has the frame of shown window `h` now, in the screen's pixels: its client
// area's place on the root window less its _NET_FRAME_EXTENTS; none before the window manager
// framed it.
std::optional<QPoint> xFrameTopLeft(QWindow* h)
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !h->handle())
        return std::nullopt;
    static const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (extents == XCB_ATOM_NONE || !screen)
        return std::nullopt;
    const auto window = xcb_window_t(h->winId());
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QPoint> frame;
    if (p && p->format == 32 && xcb_get_property_value_length(p) == 16) {
        const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
        if (t)
            frame = QPoint(t->dst_x - int(e[0]), t->dst_y - int(e[2]));
        std::free(t);
    }
    std::free(p);
    return frame;
}

// Once the window system has sent no configure notification for a shown window for
// `kQuietMs`, where the X server has its frame is compared with where the placement step put it.
// On a loaded machine the window manager answers the program's requests late and in an order of
// its own, and Qt, which reports a window's new place to the widget only when it differs from
// the one it reported before, can leave the widget holding the place it asked for while the
// window stands at an answer to an earlier request (at scale 2, one program pixel right and lower
// or a title bar lower). A frame off the place by more than a screen pixel of rounding, within
// its frame's width, is set where it was placed, at most `kMostQuietSettles` times a showing.
void checkWhereTheWindowSystemHasIt(QWidget* w)
{
    PlacedWindow& state = stateOf(w);
    QWindow* h = w->windowHandle();
    if (!w->isVisible() || w->isMinimized() || state.placedBy == PlacedBy::User || !state.placedAt()
        || state.settling.quietSettles >= kMostQuietSettles || !h || !h->isExposed() || !framedWhole(h))
        return;
    const std::optional<QPoint> frame = xFrameTopLeft(h);
    if (!frame)
        return;
    const qreal ratio = h->devicePixelRatio();
    const QPoint wanted(qRound(state.placedAt()->x() * ratio), qRound(state.placedAt()->y() * ratio));
    const QPoint off = *frame - wanted;
    // A frame border of one screen pixel is half a program pixel at scale 2: Qt's own moves place
    // the frame a screen pixel either way.
    const int rounding = int(std::ceil(ratio)) - 1;
    if (std::abs(off.x()) <= rounding && std::abs(off.y()) <= rounding)
        return;
    const QMargins m = h->frameMargins();
    if (off.manhattanLength() > std::max(2, qRound((m.left() + m.top()) * ratio)))
        return;
    ++state.settling.quietSettles;
    trace(w, "frame held elsewhere", QStringLiteral("frame at %1,%2 screen pixels").arg(frame->x()).arg(frame->y()));
    putFrameAt(h, *state.placedAt());
}

// A configure notification for shown window `w`: its place is checked once the window system has
// been quiet for it (see `checkWhereTheWindowSystemHasIt`).
void reportedLater(QWidget* window)
{
    if (!placedWindow(window))
        return;
    const unsigned report = ++stateOf(window).configureReports;
    QTimer::singleShot(kQuietMs, window, [w = QPointer<QWidget>(window), report] {
        if (w && placedWindow(w) && stateOf(w).configureReports == report)
            checkWhereTheWindowSystemHasIt(w);
    });
}

// The window system reports a frame the window manager changed through the window's
// _NET_FRAME_EXTENTS property; Qt learns the new margins from it but tells the widget nothing. Its
// configure notifications are looked at too (see `reportedLater`).
class FrameExtentsWatch final : public QAbstractNativeEventFilter {
public:
    explicit FrameExtentsWatch(xcb_atom_t extents) : extents_(extents) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
            if (QWidget* w = topLevelOf(configure->window))
                reportedLater(w);
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->atom != extents_)
            return false;
        if (QWidget* w = topLevelOf(property->window))
            frameChangedLater(w);
        return false;
    }

private:
    static QWidget* topLevelOf(xcb_window_t window)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->internalWinId() == window)
                return w;
        }
        return nullptr;
    }

    xcb_atom_t extents_;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> makeFrameWatch()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    static constexpr char kName[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!reply)
        return nullptr;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return std::make_unique<FrameExtentsWatch>(atom);
}
#else
}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> makeFrameWatch()
{
    return nullptr;
}
#endif

// A native window exposed: the frame of the window whose place the placement step watches is
// checked once the window manager has framed and mapped it.
void exposed(QObject* watched)
{
    if (auto* h = qobject_cast<QWindow*>(watched); h && h->isExposed()) {
        if (QWidget* w = watchedWidget(h))
            settleExposedLater(w);
    }
}

}  // namespace vz::placed
