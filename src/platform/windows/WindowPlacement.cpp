#include "platform/windows/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QResizeEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#ifdef VZ_HAVE_XCB
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vz {

namespace {

// What the placement step keeps of a window between the events it follows, from the first time it
// is asked for until the window is destroyed. It does not go with the main window's registration:
// a window's code can say that it keeps controls beyond its size before any main window is
// registered, and a window can outlive the main window it was placed beside.
struct PlacedWindow {
    // The window's scroll area once its content has been put into one.
    QPointer<QScrollArea> scrollArea;
    bool fitPending = false;
    // Set while the window stands where the user put it through the window manager.
    bool userPlaced = false;
    // Set on a window whose code keeps controls beyond its size on purpose (its own handlers widen it).
    bool contentIsItsSize = false;
    // Where the placement step last put the window's frame, and the frame margins it placed it by.
    std::optional<QPoint> placedAt;
    std::optional<QMargins> placedMargins;
    // Set once the shown window's frame has been put back where the placement step put it.
    bool frameSettled = false;
    // The client size the placement step last gave the window, and the size the window's code last
    // asked for while it was shown (the placement step may have changed that).
    std::optional<QSize> placedSize;
    std::optional<QSize> askedSize;
    // Set while the window stands where the window manager moved it in answer to such a size: its
    // place is still the one the placement step gave it.
    bool movedByManager = false;
    // Set on a window of fixed size whose content went into a scroll area: it keeps a fixed size, the
    // one the placement step gives it (`heldSize`), so that the window manager frames it as before
    // (openbox adds a grip below a window the user can resize, which would put its frame's bottom
    // past where it was placed).
    bool keepsFixedSize = false;
    std::optional<QSize> heldSize;
    // The frame margins the window last had whole.
    std::optional<QMargins> lastFrame;
    // The order in which the program showed its windows: the earlier shown is fitted again first.
    qulonglong shownOrder = 0;
    // The native window whose place the placement step watches for this window.
    QPointer<QWindow> watchedNative;
    // Set on a window that the placement step minimised with the main window, to restore with it.
    bool minimisedWithMain = false;
    // Set on a window the user minimised alone: it stays minimised when the main window comes
    // back, until the user or the program's opener restores it.
    bool minimisedAlone = false;
    // Set once the shown window has been fitted again for a frame the window manager changed;
    // cleared when the window's code moves or resizes it and when it is hidden.
    bool frameRefitted = false;
};

using PlacedWindows = std::unordered_map<const QWidget*, PlacedWindow>;

PlacedWindows& placedWindows()
{
    // Never destroyed: a window that outlives the program's statics still takes its entry away.
    static auto* windows = new PlacedWindows;
    return *windows;
}

// The state of window `w`: made when first asked for, taken away when `w` is destroyed.
PlacedWindow& stateOf(const QWidget* w)
{
    const auto [entry, made] = placedWindows().try_emplace(w);
    if (made)
        QObject::connect(w, &QObject::destroyed, [w] { placedWindows().erase(w); });
    return entry->second;
}

// The widget whose native window `h` the placement step watches, if any.
QWidget* watchedWidget(const QWindow* h)
{
    for (const auto& [w, state] : placedWindows()) {
        if (state.watchedNative == h)
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

// On a screen at least this high the main window shows its controls whole (the register test
// panel and the service controls); on a smaller one it takes at most half the height, leaving
// room below it, and its controls scroll beyond that.
constexpr int kWholeMainScreenHeight = 768;

// A window the screen cannot show whole gets at least this share of the screen's width and height
// in each direction it is cut in (`WindowPlacement::leastUsableFrame`): less is a strip, a few rows
// high, or a slit that shows a plot or a table a piece at a time.
constexpr int kUsableShareDivisor = 3;

// How long after the main window came back from minimised the window manager's restoring of the
// program's other windows counts as going with it.
constexpr qint64 kRestoreWithMainMs = 1500;

class PlacementFilter final : public QObject {
public:
    QPointer<QWidget> main;
    QPointer<QWidget> panel;
    // Controls of the main window that windows placed over its controls leave in sight.
    std::vector<QPointer<QWidget>> inSight;
    bool adjusting = false;
    // The program changed the main window's size since it was last fitted.
    bool mainResized = false;
    // The windows still to be fitted again after the main window changed size: until then they
    // take no room from the others.
    std::vector<const QWidget*> refitPending;
    qulonglong shownCount = 0;
    // The window the program's windows are transient for (the X display's root window).
    QWindow* groupOwner = nullptr;
    // Watches the window manager changing the frames of the program's windows (X11 only).
    std::unique_ptr<QAbstractNativeEventFilter> frameWatch;
    // When the main window came back from minimised: the window manager restores the program's
    // windows with it in the moment after.
    QElapsedTimer mainRestored;
    // The questions, dialogs and progress windows shown, in the order they were shown.
    std::vector<QPointer<QWidget>> above;
    bool raiseAbovePending = false;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void windowEvent(QWidget* w, QEvent* event);
    bool panelChanged(const QWidget* w, QEvent::Type type);
    void movedByWindowManager(QWidget* w);
    static void hidden(QWidget* w);
    void shown(QWidget* w);
    void movedByProgram(QWidget* w);
    void resizedByProgram(QWidget* w, const QSize& size);
    void controlChanged(QWidget* c);
    static void refitLater(QWidget* w);
    void followMainWindowState();
    void windowStateChanged(QWidget* w, const QEvent* event);
    void refitPlacedWindows();
    void aboveShown(QWidget* w);
    void otherActivated(const QWidget* w);
};

PlacementFilter*& filter()
{
    static PlacementFilter* f = nullptr;
    return f;
}

// The program's own windows; the standard dialogs place themselves.
bool placedWindow(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !(qobject_cast<const QMessageBox*>(w) || qobject_cast<const QFileDialog*>(w)
             || qobject_cast<const QInputDialog*>(w) || qobject_cast<const QProgressDialog*>(w)
             || qobject_cast<const QColorDialog*>(w) || qobject_cast<const QFontDialog*>(w)
             || qobject_cast<const QAbstractPrintDialog*>(w) || qobject_cast<const QPageSetupDialog*>(w));
}

QScrollArea* scrollAreaOf(const QWidget* w)
{
    return stateOf(w).scrollArea;
}

// The size `content` (a window without a layout, or the content moved into its scroll area) needs
// to show its controls: at least `size`, and to where its last shown control ends. A window that
// keeps controls beyond its size on purpose shows whole those its size cuts, not those beyond it.
QSize contentExtent(const QWidget* window, const QWidget* content, QSize size)
{
    const bool onlyCut = stateOf(window).contentIsItsSize;
    QRect controls;
    for (const QObject* child : content->children()) {
        const auto* c = qobject_cast<const QWidget*>(child);
        if (c && !c->isWindow() && !c->isHidden() && c != scrollAreaOf(window)
            && (!onlyCut || c->geometry().intersects(QRect(QPoint(0, 0), size))))
            controls |= c->geometry();
    }
    return size.expandedTo(QSize(controls.right() + 1, controls.bottom() + 1));
}

// The frame around a window's client area; before the desktop has framed the window, the main
// window's frame stands for it. While the window manager is still framing a window at a size its
// code has just given it, Qt can measure its frame against the old one and find a negative
// border: the frame last seen whole stands for it then.
QMargins frameMargins(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QWindow* h = w->windowHandle(); h && (w->isVisible() && !h->frameMargins().isNull())) {
        const QMargins m = h->frameMargins();
        if (m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0) {
            stateOf(w).lastFrame = m;
            return m;
        }
        if (const std::optional<QMargins>& last = stateOf(w).lastFrame)
            return *last;
    }
    const PlacementFilter* f = filter();
    if (f && f->main && f->main != w && f->main->windowHandle())
        return f->main->windowHandle()->frameMargins();
    return {};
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
    if (placedAt && awaitsFrame(w, m) && w->pos() == *placedAt + QPoint(m.left(), m.top()))
        return *placedAt;
    if (!strutBroken(w))
        return w->pos();
    return w->geometry().topLeft() - QPoint(m.left(), m.top());
}

// The frame of a shown window, with its frame measured again where Qt holds a broken one.
QRect frameOf(const QWidget* w)
{
    return strutBroken(w) ? w->geometry().marginsAdded(frameMargins(w)) : w->frameGeometry();
}

// The content of `w` moved into a scroll area that fills the window. The layout, if any, goes
// with the content; controls placed by position keep their positions.
QScrollArea* wrapInScrollArea(QWidget* w)
{
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("placementScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    if (auto* mainWindow = qobject_cast<QMainWindow*>(w)) {
        // Menu, toolbars and status bar stay; the central widget scrolls.
        QWidget* central = mainWindow->takeCentralWidget();
        area->setWidget(central);
        central->show();
        mainWindow->setCentralWidget(area);
        area->show();
        stateOf(w).scrollArea = area;
        return area;
    }
    const QSize designed = w->size();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("placementContent"));
    if (QLayout* layout = w->layout())
        content->setLayout(layout); // takes it from the window, with the controls it manages
    else
        content->setMinimumSize(contentExtent(w, w, designed));
    // A copy: moving a control to the content takes it out of the window's list of children.
    const QObjectList children = w->children();
    for (QObject* child : children) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow() || c == content)
            continue;
        const QRect g = c->geometry();
        const bool hidden = c->isHidden();
        c->setParent(content);
        c->setGeometry(g);
        c->setVisible(!hidden);
    }
    area->setWidget(content);
    content->show();
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    // The layout leaves the window's least size alone: one it set would be taken at the next
    // fitting for a size the window's code fixed, and would shrink the content to it.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->addWidget(area);
    area->show();
    if (w->minimumSize() == w->maximumSize())
        stateOf(w).keepsFixedSize = true;
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    stateOf(w).scrollArea = area;
    return area;
}

// The client size a window wants, and the least it can do with, without a scroll area.
struct Needs {
    QSize wanted;
    QSize least;
};

// How much larger a window must be for the scroll areas of its own design to show their content
// whole (a parameter screen's rows): a window opens at its content's size where the screen has
// room for it.
QSize innerShortfall(const QWidget* w)
{
    QSize more(0, 0);
    const QScrollArea* ours = scrollAreaOf(w);
    for (const QScrollArea* a : w->findChildren<QScrollArea*>()) {
        if (a == ours || !a->isVisible() || !a->widget() || a->window() != w)
            continue;
        const QWidget* c = a->widget();
        const QSize need = a->widgetResizable() ? c->minimumSizeHint().expandedTo(c->minimumSize()) : c->size();
        more = more.expandedTo(need - a->viewport()->size());
    }
    return more;
}

Needs needsOf(QWidget* w)
{
    // The main window: menu, toolbars and status bar around its central widget, which shows its
    // controls whole where the screen has room.
    if (qobject_cast<const QMainWindow*>(w)) {
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (const QScrollArea* area = scrollAreaOf(w); area && area->widget()) {
            const QWidget* content = area->widget();
            const QSize whole = w->size() - area->size() + content->minimumSizeHint().expandedTo(content->minimumSize());
            return {w->size().expandedTo(whole), least};
        }
        return {w->size().expandedTo(least), least};
    }
    if (const QScrollArea* area = scrollAreaOf(w)) {
        // The fixed size the placement step gave it is not one its code fixed.
        if (const std::optional<QSize>& held = stateOf(w).heldSize;
            held && w->minimumSize() == *held && w->maximumSize() == *held) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        // A size the window's code fixed since is the size of its content.
        if (QWidget* content = area->widget(); content && !content->layout()
            && (w->minimumSize() != QSize(0, 0) || w->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))) {
            if (!w->minimumSize().isEmpty())
                content->setMinimumSize(w->minimumSize());
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        QWidget* content = area->widget();
        QSize c = content ? content->minimumSizeHint().expandedTo(content->minimumSize()) : QSize();
        if (content && !content->layout() && (c = contentExtent(w, content, c)) != content->minimumSize())
            content->setMinimumSize(c); // scrolling reaches the last control
        return {c, QSize(0, 0)};
    }
    if (w->layout()) {
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        return {w->size().expandedTo(least) + innerShortfall(w), least};
    }
    // Without a layout the content ends where the last control ends, also beyond the size the
    // window's code gave it.
    const QSize whole = contentExtent(w, w, w->size());
    return {whole, whole.expandedTo(w->minimumSize())};
}

// The screen a window is on: the one that holds most of its frame. A window its code has not
// placed yet opens on the main window's screen.
const QScreen* screenOf(const QWidget* w, const PlacementFilter& f)
{
    if (!w->testAttribute(Qt::WA_Moved) && f.main && f.main != w && f.main->screen())
        return f.main->screen();
    const QRect frame = w->frameGeometry();
    const QScreen* best = nullptr;
    qint64 most = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry() & frame;
        const qint64 area = qint64(common.width()) * common.height();
        if (area > most) {
            best = s;
            most = area;
        }
    }
    if (!best)
        best = w->screen();
    return best ? best : QGuiApplication::primaryScreen();
}

// The rooms of `area` that the main window's frame leaves free: below it, right of it, left of
// it and above it, in that order of preference.
std::vector<QRect> freeRooms(const QRect& area, const QRect& main)
{
    std::vector<QRect> rooms{QRect(QPoint(area.left(), main.bottom() + 1), area.bottomRight()),
                             QRect(QPoint(main.right() + 1, area.top()), area.bottomRight()),
                             QRect(area.topLeft(), QPoint(main.left() - 1, area.bottom())),
                             QRect(area.topLeft(), QPoint(area.right(), main.top() - 1))};
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(), [&](const QRect& r) { return (r & area).isEmpty(); }),
                rooms.end());
    for (QRect& r : rooms)
        r &= area;
    return rooms;
}

bool holds(const QRect& room, const QSize& frame)
{
    return room.width() >= frame.width() && room.height() >= frame.height();
}

// The part of the main window a window may cover when no free room can take it: its controls,
// between its menu and toolbar (and below the shown controls it keeps in sight) and panel 1 of its
// status bar, the full width of the screen. Empty without a shown status panel.
QRect overControls(const PlacementFilter& f, const QRect& area)
{
    const QRect panel = WindowPlacement::statusPanel();
    if (panel.isEmpty() || !f.main)
        return {};
    const auto* mainWindow = qobject_cast<const QMainWindow*>(f.main.data());
    const QWidget* controls = mainWindow && mainWindow->centralWidget() ? mainWindow->centralWidget() : f.main.data();
    int top = std::max(area.top(), controls->mapToGlobal(QPoint(0, 0)).y());
    for (const QPointer<QWidget>& c : f.inSight) {
        if (c && c->isVisible() && c->window() == f.main)
            top = std::max(top, c->mapToGlobal(QPoint(0, c->height())).y());
    }
    return QRect(QPoint(area.left(), top), QPoint(area.right(), std::min(area.bottom(), panel.top() - 1)));
}

// The frames of the program's other shown windows on `area` that `w` keeps clear of: every window
// the placement step places, not the main window, not minimised, and not one still waiting to be
// fitted again after the main window changed size.
std::vector<QRect> otherWindows(const PlacementFilter& f, const QWidget* w, const QRect& area)
{
    std::vector<QRect> frames;
    for (const QWidget* o : QApplication::topLevelWidgets()) {
        if (o == w || o == f.main || !o->isVisible() || o->isMinimized() || !placedWindow(o)
            || std::find(f.refitPending.begin(), f.refitPending.end(), o) != f.refitPending.end())
            continue;
        const QRect frame = frameOf(o);
        if (frame.intersects(area))
            frames.push_back(frame);
    }
    return frames;
}

// How much of `r` the rectangles `taken` cover (counted once per rectangle).
qint64 covered(const QRect& r, const std::vector<QRect>& taken)
{
    qint64 sum = 0;
    for (const QRect& t : taken) {
        const QRect common = r & t;
        sum += qint64(common.width()) * common.height();
    }
    return sum;
}

// The largest rectangles of `room` that none of `taken` overlaps: each taken rectangle splits the
// free ones it meets into the parts left, right, above and below it; a part inside another goes.
std::vector<QRect> freeParts(const QRect& room, const std::vector<QRect>& taken)
{
    std::vector<QRect> parts{room};
    for (const QRect& t : taken) {
        std::vector<QRect> next;
        for (const QRect& r : parts) {
            if (!r.intersects(t)) {
                next.push_back(r);
                continue;
            }
            if (t.left() > r.left())
                next.emplace_back(r.topLeft(), QPoint(t.left() - 1, r.bottom()));
            if (t.right() < r.right())
                next.emplace_back(QPoint(t.right() + 1, r.top()), r.bottomRight());
            if (t.top() > r.top())
                next.emplace_back(r.topLeft(), QPoint(r.right(), t.top() - 1));
            if (t.bottom() < r.bottom())
                next.emplace_back(QPoint(r.left(), t.bottom() + 1), r.bottomRight());
        }
        parts.clear();
        for (size_t i = 0; i < next.size(); ++i) {
            bool inside = false;
            for (size_t j = 0; j < next.size() && !inside; ++j)
                inside = j != i && next[j].contains(next[i]) && (next[j] != next[i] || j < i);
            if (!inside)
                parts.push_back(next[i]);
        }
    }
    return parts;
}

// `at` moved the least into `room` for a frame of `frame` size.
QPoint clampedInto(const QPoint& at, const QRect& room, const QSize& frame)
{
    return {std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)),
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1))};
}

// Where a window goes: the room it is sized into, and the top-left of its frame there when that is
// not where it stands moved the least into the room.
struct Spot {
    QRect room;
    std::optional<QPoint> at;
};

// The part of `room` free of `taken` that holds `frame` nearest to `at`, if any.
std::optional<QRect> nearestFreePart(const QRect& room, const std::vector<QRect>& taken, const QSize& frame,
                                     const QPoint& at)
{
    std::optional<QRect> best;
    int distance = 0;
    for (const QRect& part : freeParts(room, taken)) {
        if (!holds(part, frame))
            continue;
        const int d = (clampedInto(at, part, frame) - at).manhattanLength();
        if (!best || d < distance) {
            best = part;
            distance = d;
        }
    }
    return best;
}

// The place in one of `regions` (those holding `least`) where the window, at its `wanted` size as
// far as the region allows, covers least of `taken`; of places that cover as much, the one in
// the earlier region, then the one nearest to `at`.
std::optional<Spot> leastCovering(const std::vector<QRect>& regions, const std::vector<QRect>& taken,
                                  const QSize& wanted, const QSize& least, const QPoint& at)
{
    std::optional<Spot> best;
    qint64 bestCover = 0;
    int bestDistance = 0;
    for (const QRect& region : regions) {
        if (!holds(region, least))
            continue;
        const QSize frame = wanted.boundedTo(region.size());
        std::vector<int> xs{at.x(), region.left(), region.right() - frame.width() + 1};
        std::vector<int> ys{at.y(), region.top(), region.bottom() - frame.height() + 1};
        for (const QRect& t : taken) {
            xs.insert(xs.end(), {t.right() + 1, t.left() - frame.width()});
            ys.insert(ys.end(), {t.bottom() + 1, t.top() - frame.height()});
        }
        for (const int x : xs) {
            for (const int y : ys) {
                const QPoint p = clampedInto(QPoint(x, y), region, frame);
                const qint64 cover = covered(QRect(p, frame), taken);
                const int distance = (p - at).manhattanLength();
                if (!best || cover < bestCover || (cover == bestCover && best->room == region && distance < bestDistance)) {
                    best = Spot{region, p};
                    bestCover = cover;
                    bestDistance = distance;
                }
            }
        }
    }
    return best;
}

// Whether `region` gives a window of `wanted` frame size a usable size on `area`: its whole
// height, or at least the least usable share of the screen's (not a strip); its whole width, its
// `least` width (its layout's least, its content whole), or at least the least usable share.
bool usableIn(const QRect& region, const QSize& wanted, const QSize& least, const QRect& area)
{
    const QSize usable = WindowPlacement::leastUsableFrame(area).boundedTo(wanted);
    return region.height() >= usable.height()
        && (region.width() >= usable.width() || region.width() >= least.width());
}

// The part of `regions` free of `taken` that gives a window of `wanted` frame size (`least` at
// least) a usable size and shows most of it, if any.
std::optional<QRect> mostShown(const std::vector<QRect>& regions, const std::vector<QRect>& taken, const QSize& wanted,
                               const QSize& least, const QRect& area)
{
    std::optional<QRect> best;
    qint64 shown = 0;
    for (const QRect& region : regions) {
        for (const QRect& part : freeParts(region, taken)) {
            const qint64 s = qint64(std::min(part.width(), wanted.width())) * std::min(part.height(), wanted.height());
            if (usableIn(part, wanted, least, area) && s > shown) {
                best = part;
                shown = s;
            }
        }
    }
    return best;
}

// Where a window goes on `area`, beside the main window's frame `main` and clear of the program's
// other shown windows `others`: where it stands (its frame's top-left at `at`) when that is clear
// of the main window's client area `mainClient` (a window just below it may touch its border) and
// of the others. Else it takes the size the free rooms (below, right of, left of, above the main
// window) give it, its `wanted` frame size where one holds that, else as much of it as the first
// room that holds its `least` frame size and gives it a usable size allows (not a strip: see
// `WindowPlacement::leastUsableFrame`); at that size it goes to the first room with a part free of
// the others that holds it, the part nearest to where it stands; else where it covers least of the
// others in a room that holds it (at its size rather than scrolling beside them). A modal dialog
// that no free room gives a usable size stands over the main window, whole on the screen. Another
// window then goes over the main window's controls (`controls`), keeping its menu, toolbar, the
// controls the main window keeps in sight and panel 1 in sight, where that band holds it at a
// usable size, covering least of the others; else it scrolls in the part of the rooms or the band
// that shows most of it at a usable size: one free of the others where there is such a part, else
// any.
Spot roomFor(const QWidget* w, const QPoint& at, const QRect& area, const QRect& main, const QRect& mainClient,
             const QRect& controls, const std::vector<QRect>& others, const QSize& wanted, const QSize& least)
{
    const QRect here(at, wanted);
    const bool clearHere = area.contains(here) && !here.intersects(mainClient) && covered(here, others) == 0;
    if (main.isEmpty() || !main.intersects(area)) {
        if (clearHere || others.empty())
            return {area, {}};
        for (const QSize& frame : {wanted, least}) {
            if (const auto part = nearestFreePart(area, others, frame, at))
                return {*part, {}};
        }
        if (const auto spot = leastCovering({area}, others, wanted, least, at))
            return *spot;
        return {area, {}};
    }
    if (clearHere)
        return {area, {}};
    // The size the free rooms give it: its content's size where one holds that, else as large as
    // the first that holds its content whole allows.
    const std::vector<QRect> rooms = freeRooms(area, main);
    const QRect* sizing = nullptr;
    for (const QRect& room : rooms) {
        if (!sizing && holds(room, wanted))
            sizing = &room;
    }
    for (const QRect& room : rooms) {
        if (!sizing && holds(room, least) && usableIn(room, wanted, least, area))
            sizing = &room;
    }
    if (sizing) {
        const QSize frame = wanted.boundedTo(sizing->size());
        for (const QRect& room : rooms) {
            if (const auto part = nearestFreePart(room, others, frame, at))
                return {*part, {}};
        }
        if (const auto spot = leastCovering(rooms, others, frame, frame, at))
            return *spot;
    }
    if (w->isModal() || controls.isEmpty())
        return {area, {}};
    if (usableIn(controls, wanted, least, area)) {
        if (const auto spot = leastCovering({controls}, others, wanted, least, at))
            return *spot;
    }
    std::vector<QRect> regions = rooms;
    regions.push_back(controls);
    if (const auto part = mostShown(regions, others, wanted, least, area))
        return {*part, {}};
    if (const auto room = mostShown(regions, {}, wanted, least, area))
        return {*room, {}};
    return {controls, {}};
}

void fitWindow(PlacementFilter& f, QWidget* w)
{
    const QScreen* screen = screenOf(w, f);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const bool isMain = w == f.main;
    const QMargins m = frameMargins(w);
    PlacedWindow& state = stateOf(w);
    const std::optional<QPoint> placedAt = state.placedAt;
    const QPoint here = state.movedByManager && placedAt ? *placedAt : framePosition(w, m, placedAt);
    state.movedByManager = false;
    Needs needs = needsOf(w);

    // A window the user placed stays where the user put it, on its screen; any other keeps clear
    // of the main window and of the program's other shown windows where the screen has room for it.
    const bool userPlaced = state.userPlaced;
    const QRect mainFrame = isMain || userPlaced ? QRect() : WindowPlacement::mainFrame();
    const QRect mainClient = mainFrame.isEmpty() ? QRect() : f.main->geometry();
    const std::vector<QRect> others = isMain || userPlaced ? std::vector<QRect>() : otherWindows(f, w, area);
    const Spot spot = roomFor(w, here, area, mainFrame, mainClient, mainFrame.isEmpty() ? QRect() : overControls(f, area),
                              others, needs.wanted.grownBy(m), (scrollAreaOf(w) ? needs.wanted : needs.least).grownBy(m));
    const QRect& room = spot.room;
    QSize most = room.size().shrunkBy(m);
    if (isMain && screen->geometry().height() < kWholeMainScreenHeight)
        most.setHeight(std::min(most.height(), area.height() / 2 - m.top() - m.bottom()));

    // Controls beyond a size the window's code fixed are reached by scrolling its content.
    if (!scrollAreaOf(w) && !isMain
        && (needs.wanted.width() > w->maximumWidth() || needs.wanted.height() > w->maximumHeight())) {
        wrapInScrollArea(w);
        needs = needsOf(w);
    }
    QSize size = needs.wanted;
    if (size.width() > most.width() || size.height() > most.height()) {
        if (!scrollAreaOf(w) && (needs.least.width() > most.width() || needs.least.height() > most.height())) {
            wrapInScrollArea(w);
            needs = needsOf(w);
        }
        if (scrollAreaOf(w)) {
            // Room for the scroll bars the content will need, at every fitting (a later one
            // without it would cut the content and add the other bar).
            const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
            const bool tall = needs.wanted.height() > most.height();
            const bool wide = needs.wanted.width() + (tall ? bar : 0) > most.width();
            size = needs.wanted + QSize(tall ? bar : 0, wide ? bar : 0);
        }
        size = size.boundedTo(most);
    }
    if (size != w->size())
        w->resize(size);
    if (scrollAreaOf(w) && state.keepsFixedSize) {
        w->setFixedSize(w->size());
        state.heldSize = w->size();
    }
    const QPoint at = clampedInto(spot.at.value_or(here), room, w->size().grownBy(m));
    if (awaitsFrame(w, m)) {
        // Its client area goes where the frame's top-left border leaves it (the resize above
        // also took the place it had for its client area's).
        if (const QPoint client = at + QPoint(m.left(), m.top()); client != w->pos())
            w->move(client);
    } else if (const QPoint strut = w->geometry().topLeft() - w->pos();
               strutBroken(w) && w->windowHandle() && w->windowHandle()->isExposed()) {
        // Qt holds another frame than the shown window has: a move of the widget would place the
        // frame by that one, so the client area is moved inside the frame the window has. (A window
        // shown again, not mapped yet, is moved by its frame: the window manager frames it there.)
        if (const QPoint client = at + QPoint(m.left(), m.top()); client != w->geometry().topLeft())
            w->move(client - strut);
    } else if (at != w->pos()) {
        w->move(at);
    }
    state.placedAt = at;
    state.placedMargins = m;
    state.placedSize = w->size();
}

#ifdef VZ_HAVE_XCB
// The root window of the X display, as a window the program's windows can be transient for; null
// on another window system (offscreen, Wayland). Made once, kept by the placement step.
QWindow* groupOwner(PlacementFilter& f)
{
    if (!f.groupOwner) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return nullptr;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data;
        if (!screen)
            return nullptr;
        f.groupOwner = QWindow::fromWinId(screen->root);
        static_cast<QObject*>(f.groupOwner)->setParent(&f);
    }
    return f.groupOwner;
}
#else
QWindow* groupOwner(PlacementFilter&)
{
    return nullptr;
}
#endif

// A window the program shows belongs to the main window's group, as a desktop program's tool
// windows do: the window system keeps it above the main window, so a click on the main window never
// hides it, and minimising the main window takes it along; minimising the window hides it alone.
// Only its native window changes: its type becomes a dialog's (Qt's xcb platform gives
// WM_TRANSIENT_FOR to dialogs, tools and the like, not to plain windows), transient for the root
// window, which X11 window managers take for "transient for the program's group": kept above every
// window of the group (the main window among them). Transient for the main window itself, it could
// not be minimised alone: a window manager minimises a transient window's parent with it (openbox
// minimises the whole chain from its top parent). A window that Qt made transient for another of
// the program's windows (its parent widget's) keeps that. Its buttons stay as its flags give them;
// its parent object, its lifetime, its modality and what closing it does are those of its code.
void ownByMainWindow(PlacementFilter& f, QWidget* w)
{
    QWindow* h = w->windowHandle();
    QWindow* main = f.main ? f.main->windowHandle() : nullptr;
    if (!h || !main || h == main)
        return;
    if (!h->transientParent() || h->transientParent() == main) {
        QWindow* owner = groupOwner(f);
        h->setTransientParent(owner ? owner : main);
    }
    if (h->type() == Qt::Window)
        h->setFlags((h->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
}

// A question, dialog or progress window: a modal window, a standard dialog (message, input, file,
// printer, progress) or a tool window (the Status window). It stands above every window of the
// program, whichever window it was asked from.
bool standsAbove(const QWidget* w)
{
    if (!w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return false;
    return w->isModal() || type == Qt::Tool || !placedWindow(w);
}

// Whether a frame's top-left at `frame`, of margins `m`, stands about at `at`: within the frame's
// width.
bool withinFrameWidth(const QPoint& frame, const QPoint& at, const QMargins& m)
{
    return (frame - at).manhattanLength() <= std::max(2, m.left() + m.top());
}

// The window system reports a window where the placement step put it, within its frame's width:
// the window manager framing or mapping the window, not the user moving it.
bool atPlacedPosition(const QWidget* w)
{
    const std::optional<QPoint> at = stateOf(w).placedAt;
    if (!at)
        return false;
    const QMargins m = frameMargins(w);
    return withinFrameWidth(frameOf(w).topLeft(), *at, m);
}

// The window system reports a window at the size its code asked for, which the placement step then
// changed: the window manager's answer to the program's own request (openbox moves a window that a
// request made larger until its frame is on the screen), not the user moving it. The user's drag
// keeps the size the window has; a user's resize gives it another size than the code's.
bool answersProgramResize(const QWidget* w)
{
    const PlacedWindow& state = stateOf(w);
    return state.askedSize && w->size() == *state.askedSize && state.askedSize != state.placedSize;
}

// The window manager framed a shown window a little off the place the placement step put its
// frame (within its frame's width: under openbox a window shown again, whose native window keeps
// the frame it had, comes one border right and lower or a title bar lower): once its frame is
// known, the window is moved there, once for each showing (not while the window system holds a
// frame measured before the window manager made it: the move would put the client area there).
void settleFrameLater(QWidget* w)
{
    if (stateOf(w).frameSettled)
        return;
    QTimer::singleShot(0, w, [w] {
        PlacedWindow& state = stateOf(w);
        const std::optional<QPoint> at = state.placedAt;
        const QWindow* h = w->windowHandle();
        if (!w->isVisible() || state.frameSettled || state.userPlaced || !at || !h || !framedWhole(h)
            || frameOf(w).topLeft() == *at)
            return;
        state.frameSettled = true;
        // The frame's place, for the window system to put the client area inside the frame it
        // now knows (a move of the widget can be taken for the client area's or the frame's,
        // depending on what the native window last held).
        w->windowHandle()->setFramePosition(*at);
    });
}

// A placed window whose frame's top-left is at `frame`, of margins `m`, a little off where the
// placement step put it: its native window `h` puts the frame there, once for each showing.
void settleFrameNear(PlacedWindow& state, QWindow* h, const QPoint& frame, const QMargins& m)
{
    const QPoint at = *state.placedAt;
    if (frame != at && withinFrameWidth(frame, at, m)) {
        state.frameSettled = true;
        h->setFramePosition(at);
    }
}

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
        if (!w->isVisible() || state.userPlaced)
            return;
        if (atPlacedPosition(w)) {
            settleFrameLater(w);
            return;
        }
        // Qt may hold no frame yet for a window shown again: its frame is the one it last had.
        const std::optional<QMargins> last = state.lastFrame;
        QWindow* native = w->windowHandle();
        if (!state.placedAt || !last || !native || framedWhole(native) || state.frameSettled)
            return;
        const QMargins m = *last;
        settleFrameNear(state, native, w->geometry().topLeft() - QPoint(m.left(), m.top()), m);
    };
    QObject::connect(h, &QWindow::xChanged, w, check);
    QObject::connect(h, &QWindow::yChanged, w, check);
}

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
        if (!w->isVisible() || state.userPlaced || state.frameSettled)
            return;
        QWindow* h = w->windowHandle();
        if (!h || !h->isExposed() || !state.placedAt || !framedWhole(h))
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
        PlacementFilter* f = filter();
        if (!f || !w || !w->isVisible() || w->isMinimized() || !placedWindow(w))
            return;
        PlacedWindow& state = stateOf(w);
        const QWindow* h = w->windowHandle();
        if (state.userPlaced || state.frameRefitted || !state.placedAt || !h || !h->isExposed() || !framedWhole(h))
            return;
        const QMargins now = h->frameMargins();
        if (state.placedMargins == now)
            return;
        const QScreen* screen = screenOf(w, *f);
        if (!screen || screen->availableGeometry().contains(h->geometry().marginsAdded(now)))
            return;
        state.frameRefitted = true;
        WindowPlacement::fit(w);
    });
}

#ifdef VZ_HAVE_XCB
// The window system reports a frame the window manager changed through the window's
// _NET_FRAME_EXTENTS property; Qt learns the new margins from it but tells the widget nothing.
class FrameExtentsWatch final : public QAbstractNativeEventFilter {
public:
    explicit FrameExtentsWatch(xcb_atom_t extents) : extents_(extents) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->atom != extents_)
            return false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->internalWinId() == property->window) {
                frameChangedLater(w);
                break;
            }
        }
        return false;
    }

private:
    xcb_atom_t extents_;
};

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
std::unique_ptr<QAbstractNativeEventFilter> makeFrameWatch()
{
    return nullptr;
}
#endif

// A control that a window's code adds after its content went into a scroll area joins that
// content, once it is fully made, at the place the code gave it: otherwise it would lie on the
// window beside the scroll area, over or under the scrolled controls, and not scroll with them.
void adoptLater(QWidget* window, QObject* child)
{
    QTimer::singleShot(0, window, [window, c = QPointer<QObject>(child)] {
        auto* control = qobject_cast<QWidget*>(c.data());
        QScrollArea* area = scrollAreaOf(window);
        if (!control || !area || !area->widget() || control->parentWidget() != window || control == area
            || control->isWindow())
            return;
        const QRect g = control->geometry();
        const bool hidden = control->isHidden();
        control->setParent(area->widget());
        control->setGeometry(g);
        control->setVisible(!hidden);
    });
}

// A control added to a window (not the main window) whose content went into a scroll area.
void childAdded(QObject* watched, QObject* child)
{
    if (watched->isWidgetType() && !qobject_cast<QMainWindow*>(watched)) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && scrollAreaOf(w))
            adoptLater(w, child);
    }
}

// A native window exposed: the frame of the window whose place the placement step watches is
// checked once the window manager has framed and mapped it.
void exposed(QObject* watched)
{
    if (auto* h = qobject_cast<QWindow*>(watched); h && h->isExposed()) {
        if (QWidget* w = watchedWidget(h))
            settleExposedLater(w);
    }
}

// The events the placement step follows, each to the function of its rule.
bool PlacementFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded)
        childAdded(watched, static_cast<QChildEvent*>(event)->child());
    else if (type == QEvent::Expose)
        exposed(watched);
    else if (type == QEvent::WindowStateChange && watched == main)
        followMainWindowState();
    else if (type == QEvent::WindowStateChange && watched->isWidgetType())
        windowStateChanged(static_cast<QWidget*>(watched), event);
    else if (type == QEvent::WindowActivate && watched->isWidgetType())
        otherActivated(static_cast<QWidget*>(watched));
    else if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize)
             && !adjusting && watched->isWidgetType())
        windowEvent(static_cast<QWidget*>(watched), event);
    return false;
}

// A widget shown, hidden, moved or resized, outside the placement step's own fitting. Qt sends
// the event of the program's own show, hide, move and resize from inside the call that made it
// (show, hide, move, resize, setGeometry); those of the window manager (the user dragging or
// sizing the frame, a window restored) come through the window system as spontaneous events.
void PlacementFilter::windowEvent(QWidget* w, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && !event->spontaneous() && w != main && standsAbove(w))
        aboveShown(w);
    if (panelChanged(w, type))
        return;
    if (!w->isWindow() && type != QEvent::Hide && !event->spontaneous()) {
        controlChanged(w);
        return;
    }
    if (!placedWindow(w))
        return;
    if (event->spontaneous()) {
        if (type == QEvent::Move && w->isVisible())
            movedByWindowManager(w);
    } else if (type == QEvent::Hide) {
        hidden(w);
    } else if (type == QEvent::Show) {
        shown(w);
    } else if (w->isVisible()) {
        // The window's own code moved or resized it while shown: fitted again once it is done. A
        // move puts the window where the program wants it; a resize leaves it where it stands.
        if (type == QEvent::Move)
            movedByProgram(w);
        else
            resizedByProgram(w, static_cast<QResizeEvent*>(event)->size());
    }
}

// Panel 1 grown or shrunk (a text of more lines) with the main window's size unchanged (a main
// window that keeps to half a small screen, or one the screen holds no taller): the band over
// the main window's controls changed, the windows the program placed are fitted again. Panel 1
// grows upward with its status bar, which moves while the panel keeps its place in it. Whether
// the move or resize of `w` was such a change.
bool PlacementFilter::panelChanged(const QWidget* w, QEvent::Type type)
{
    const bool changed = panel && (w == panel || w == panel->parentWidget())
        && (type == QEvent::Resize || type == QEvent::Move) && main && main->isVisible();
    if (changed) {
        mainResized = true;
        refitLater(main);
    }
    return changed;
}

// The window manager moved a shown window. A move away from where the placement step put the
// window is the user's: left where the user put it, also over the status panel or on another
// screen; later fittings keep it there. Only an exposed window can have been dragged: one not
// exposed yet is being framed and mapped by the window manager (under openbox a window shown
// again is first reported at the corner of its new frame). A move to about where it was put is
// the window manager's framing, set right once the frame is known; a move that comes with the
// size the window's code asked for is the window manager's answer to that request, and the
// window is fitted again where it was placed.
void PlacementFilter::movedByWindowManager(QWidget* w)
{
    const QWindow* h = w->windowHandle();
    if (atPlacedPosition(w)) {
        settleFrameLater(w);
    } else if (answersProgramResize(w)) {
        stateOf(w).movedByManager = true;
        refitLater(w);
    } else if (h && h->isExposed()) {
        stateOf(w).userPlaced = true;
    }
}

// The program hid the window. Shown again, it is placed as a window the program opens.
void PlacementFilter::hidden(QWidget* w)
{
    PlacedWindow& state = stateOf(w);
    state.userPlaced = false;
    state.frameSettled = false;
    state.askedSize.reset();
    state.minimisedWithMain = false;
    state.minimisedAlone = false;
    state.frameRefitted = false;
}

// The program shows the window: fitted at once, and fitted again after the windows it showed
// before when the main window changes size.
void PlacementFilter::shown(QWidget* w)
{
    stateOf(w).shownOrder = ++shownCount;
    // Before the window system maps it: its owner and type go with the mapping.
    if (w != main) {
        ownByMainWindow(*this, w);
        watchFrame(w);
    }
    WindowPlacement::fit(w);
}

// The window's own code moved it: it goes where the program wants it, no longer where the user or
// the window manager put it.
void PlacementFilter::movedByProgram(QWidget* w)
{
    PlacedWindow& state = stateOf(w);
    state.frameRefitted = false;
    state.userPlaced = false;
    state.movedByManager = false;
    refitLater(w);
}

// The window's own code resized it to `size`: it stays where it stands.
void PlacementFilter::resizedByProgram(QWidget* w, const QSize& size)
{
    PlacedWindow& state = stateOf(w);
    state.frameRefitted = false;
    state.askedSize = size;
    // A window in a scroll area that sizes itself sizes its content.
    if (QScrollArea* area = scrollAreaOf(w); area && area->widget() && !area->widget()->layout())
        area->widget()->setMinimumSize(size);
    // The main window grown or shrunk by the program (the register test panel shown at a
    // new access level): the windows the program placed are fitted again after it.
    if (w == main)
        mainResized = true;
    refitLater(w);
}

// A window's code showed, moved or resized one of its controls (one placed by position, not by a
// layout) while the window is shown, and the control now lies where the window does not show it:
// past the window's edge, or past the end its scroll area scrolls to. The window is fitted again:
// it grows to show the control where the screen has room, else its content scrolls to it. (A
// window whose code keeps controls beyond its size on purpose is left to its code.)
void PlacementFilter::controlChanged(QWidget* c)
{
    QWidget* w = c->window();
    if (w == main || !w->isVisible() || c->isHidden() || !placedWindow(w) || stateOf(w).contentIsItsSize)
        return;
    const QScrollArea* area = scrollAreaOf(w);
    const QWidget* content = area ? area->widget() : w;
    if (!content || c->parentWidget() != content || content->layout())
        return;
    const QSize shown = area ? content->minimumSize() : w->size();
    if (!QRect(QPoint(0, 0), shown).contains(c->geometry()))
        refitLater(w);
}

// The program's windows belong to the main window: minimised with it (the window manager minimises
// a window alone, its own transients with it, not the windows of its group) and restored with it,
// those the user had minimised alone staying minimised.
void PlacementFilter::followMainWindowState()
{
    const bool minimised = main->isMinimized();
    if (!minimised)
        mainRestored.start();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || !w->isVisible() || !placedWindow(w))
            continue;
        PlacedWindow& state = stateOf(w);
        if (minimised && !w->isMinimized()) {
            state.minimisedWithMain = true;
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        } else if (!minimised && state.minimisedWithMain) {
            state.minimisedWithMain = false;
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        } else if (!minimised && state.minimisedAlone && !w->isMinimized()) {
            // The window manager restored it with the main window (openbox restores a group's
            // windows with it): minimised again, as the user left it.
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        }
    }
}

// A window of the program minimised or restored. By the user (through the window manager) while
// the main window stays: minimised alone, or restored by the user. By the window manager as it
// restores the main window: a window the user had minimised alone is minimised again. By the
// program (its opener restores the window): no longer minimised alone.
void PlacementFilter::windowStateChanged(QWidget* w, const QEvent* event)
{
    if (w == main || !main || !w->isWindow() || !w->isVisible() || !placedWindow(w))
        return;
    PlacedWindow& state = stateOf(w);
    if (w->isMinimized()) {
        if (event->spontaneous() && !main->isMinimized() && !state.minimisedWithMain)
            state.minimisedAlone = true;
        return;
    }
    if (!state.minimisedAlone)
        return;
    const bool withMain =
        main->isMinimized() || (mainRestored.isValid() && mainRestored.elapsed() < kRestoreWithMainMs);
    if (!event->spontaneous() || !withMain) {
        state.minimisedAlone = false;
        return;
    }
    const QPointer<QWidget> window(w);
    QTimer::singleShot(0, w, [window] {
        if (window && window->isVisible() && stateOf(window).minimisedAlone)
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
    });
}

// A question, dialog or progress window shown. The program's other windows are transient for its
// group (see ownByMainWindow), which the window manager keeps above the main window and its own
// transients: a question transient for the main window (the window it was asked from) went under
// them, the program seeming frozen behind a window that takes no input. Transient for the group
// too, and mapped after them, it stands above them; a click on a window its modality blocks gives
// it the focus back (Qt hands the focus to the modal window), which raises it again.
void PlacementFilter::aboveShown(QWidget* w)
{
    std::erase_if(above, [w](const QPointer<QWidget>& a) { return !a || a == w; });
    above.emplace_back(w);
    QWindow* h = w->windowHandle();
    QWindow* owner = vz::groupOwner(*this);
    if (!h || !owner)
        return;
    h->setTransientParent(owner);
}

// Another window of the program became active (a click on it, the program activating it): the
// questions, dialogs and progress windows still shown are raised over it again, in the order they
// were shown, a progress window that blocks nothing included.
void PlacementFilter::otherActivated(const QWidget* w)
{
    if (!w->isWindow() || standsAbove(w) || raiseAbovePending)
        return;
    std::erase_if(above, [](const QPointer<QWidget>& a) { return !a || !a->isVisible(); });
    if (above.empty())
        return;
    raiseAbovePending = true;
    QTimer::singleShot(0, this, [this] {
        raiseAbovePending = false;
        for (const QPointer<QWidget>& a : std::vector<QPointer<QWidget>>(above)) {
            if (a && a->isVisible() && !a->isMinimized())
                a->raise();
        }
    });
}

void PlacementFilter::refitLater(QWidget* w)
{
    if (stateOf(w).fitPending)
        return;
    stateOf(w).fitPending = true;
    QTimer::singleShot(0, w, [w] {
        stateOf(w).fitPending = false;
        WindowPlacement::fit(w);
        if (PlacementFilter* f = filter(); f && w == f->main && std::exchange(f->mainResized, false))
            f->refitPlacedWindows();
    });
}

// Every shown window the program placed, fitted again around the main window's new frame in the
// order the program showed them, each clear of those fitted before it and of the windows that
// stay; a window the user placed stays where the user put it.
void PlacementFilter::refitPlacedWindows()
{
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != main && w->isVisible() && !w->isMinimized() && placedWindow(w) && !stateOf(w).userPlaced)
            windows.emplace_back(w);
    }
    std::stable_sort(windows.begin(), windows.end(), [](const QPointer<QWidget>& a, const QPointer<QWidget>& b) {
        return stateOf(a).shownOrder < stateOf(b).shownOrder;
    });
    refitPending.assign(windows.begin(), windows.end());
    for (const QPointer<QWidget>& w : windows) {
        std::erase(refitPending, w.data());
        if (w)
            WindowPlacement::fit(w);
    }
    refitPending.clear();
}

}  // namespace

void WindowPlacement::registerMainWindow(QWidget* main, QWidget* statusPanel)
{
    if (!filter()) {
        filter() = new PlacementFilter;
        qApp->installEventFilter(filter());
        filter()->frameWatch = makeFrameWatch();
        if (filter()->frameWatch)
            qApp->installNativeEventFilter(filter()->frameWatch.get());
    }
    filter()->main = main;
    filter()->panel = statusPanel;
}

void WindowPlacement::keepInSight(const std::vector<QWidget*>& controls)
{
    PlacementFilter* f = filter();
    if (!f)
        return;
    f->inSight.assign(controls.begin(), controls.end());
}

void WindowPlacement::unregisterMainWindow(QWidget* main)
{
    PlacementFilter* f = filter();
    if (!f || f->main != main)
        return;
    qApp->removeEventFilter(f);
    if (f->frameWatch)
        qApp->removeNativeEventFilter(f->frameWatch.get());
    delete f;
    filter() = nullptr;
}

void WindowPlacement::keepControlsBeyondSize(QWidget* window)
{
    stateOf(window).contentIsItsSize = true;
}

bool WindowPlacement::keepsControlsBeyondSize(const QWidget* window)
{
    return stateOf(window).contentIsItsSize;
}

QRect WindowPlacement::availableArea(const QWidget* window)
{
    const PlacementFilter* f = filter();
    const QWidget* on = window ? window : (f ? f->main.data() : nullptr);
    const QScreen* s = nullptr;
    if (on && f)
        s = screenOf(on, *f);
    else if (on)
        s = on->screen();
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QSize WindowPlacement::leastUsableFrame(const QRect& area)
{
    return {area.width() / kUsableShareDivisor, area.height() / kUsableShareDivisor};
}

QRect WindowPlacement::mainFrame()
{
    const PlacementFilter* f = filter();
    if (!f || !f->main || !f->main->isVisible())
        return {};
    return frameOf(f->main);
}

QRect WindowPlacement::statusPanel()
{
    const PlacementFilter* f = filter();
    if (!f || !f->main || !f->panel || !f->main->isVisible() || !f->panel->isVisible())
        return {};
    return QRect(f->panel->mapToGlobal(QPoint(0, 0)), f->panel->size());
}

void WindowPlacement::fit(QWidget* window)
{
    PlacementFilter* f = filter();
    if (!window || !f || f->adjusting)
        return;
    f->adjusting = true;
    fitWindow(*f, window);
    f->adjusting = false;
}

QPoint BelowMainWindow(int left)
{
    const QRect main = WindowPlacement::mainFrame();
    return QPoint(left, main.isEmpty() ? WindowPlacement::availableArea(nullptr).top() : main.bottom() + 1);
}

void PlaceBelowMainWindow(QWidget* window, int left)
{
    window->move(BelowMainWindow(left));
    if (window->isVisible())
        WindowPlacement::fit(window);
}

}  // namespace vz
