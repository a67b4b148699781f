#include "platform/windows/WindowPlacement.h"

#include "platform/windows/PlacedWindow.h"
#include "platform/windows/PlacementRules.h"
#include "platform/windows/WindowFrames.h"

#include <QAbstractNativeEventFilter>
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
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
#include <QScrollBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QString>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#ifdef VZ_HAVE_XCB
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vz {

using placed::Minimised;
using placed::PlacedBy;
using placed::PlacedWindow;
using placed::Showing;
using placed::answersProgramResize;
using placed::atEarlierRequest;
using placed::atPlacedPosition;
using placed::awaitsFrame;
using placed::frameMargins;
using placed::frameOf;
using placed::framePosition;
using placed::makeFrameWatch;
using placed::placedWindow;
using placed::settleFrameLater;
using placed::stateOf;
using placed::strutBroken;
using placed::watchFrame;

namespace {

// Where a window of the program stood when it was last closed (its frame's top-left), and the
// place its code had given it, by the window's kind: a window closed and opened again (also as a
// new window of the same kind) goes back where it stood, unless that now covers something it
// need not (the placement step's fitting judges that as for any place a window stands at).
struct Stood {
    QPoint codePlace;
    QPoint frame;
    // The frame the placement step had given it, when it stood where the step put it.
    std::optional<placed::KeptPlace> kept;
};

std::unordered_map<QString, Stood>& stoodPlaces()
{
    static auto* places = new std::unordered_map<QString, Stood>;
    return *places;
}

QString kindOf(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u'/' + w->objectName();
}

// On a screen at least this high the main window shows its controls whole (the register test
// panel and the service controls); on a smaller one it takes at most half the height, leaving
// room below it, and its controls scroll beyond that.
constexpr int kWholeMainScreenHeight = 768;

// How long after the main window came back from minimised the window manager's restoring of the
// program's other windows counts as going with it.
constexpr qint64 kRestoreWithMainMs = 1500;

// How many places asked before the last one a late answer of the window manager is told by.
constexpr std::size_t kEarlierPlacesKept = 4;

class PlacementFilter final : public QObject {
public:
    QPointer<QWidget> main;
    QPointer<QWidget> panel;
    // Controls of the main window that windows placed over its controls leave in sight.
    std::vector<QPointer<QWidget>> inSight;
    // Commands of the main window that windows placed over its controls keep clear of where they can.
    std::vector<QPointer<QWidget>> clearOf;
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
    void resizedByWindowManager(QWidget* w);
    void controlChanged(QWidget* c);
    static void contentChanged(QWidget* w);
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
        stateOf(w).fixedSize.emplace();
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

// The least width at which the scroll areas of a window's own design show their rows whole across,
// scrolling only up and down (a vertical scroll bar taken into account): narrower, each row is cut
// and read a piece at a time. 0 for a window without such areas.
int rowsWholeWidth(const QWidget* w)
{
    int width = 0;
    const QScrollArea* ours = scrollAreaOf(w);
    for (const QScrollArea* a : w->findChildren<QScrollArea*>()) {
        if (a == ours || !a->isVisibleTo(w) || !a->widget() || a->window() != w
            || a->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        const QWidget* c = a->widget();
        const int need = a->widgetResizable() ? c->minimumSizeHint().expandedTo(c->minimumSize()).width() : c->width();
        const int bar = a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                            ? 0
                            : a->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, a);
        width = std::max(width, w->width() - a->width() + need + 2 * a->frameWidth() + bar);
    }
    return width;
}

Needs needsOf(QWidget* w)
{
    // The main window: menu, toolbars and status bar around its central widget, which shows its
    // controls whole where the screen has room. (Another window of that make wants the size its
    // code gave it, also once its central widget scrolls.)
    if (qobject_cast<const QMainWindow*>(w)) {
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        const QSize designed = stateOf(w).designedSize.value_or(w->size());
        if (const QScrollArea* area = scrollAreaOf(w); area && area->widget()) {
            const QWidget* content = area->widget();
            const QSize whole = w->size() - area->size() + content->minimumSizeHint().expandedTo(content->minimumSize());
            return {designed.expandedTo(whole), least};
        }
        return {designed.expandedTo(least), least};
    }
    if (const QScrollArea* area = scrollAreaOf(w)) {
        // The fixed size the placement step gave it is not one its code fixed.
        if (const std::optional<placed::FixedSize>& fixed = stateOf(w).fixedSize;
            fixed && fixed->held && w->minimumSize() == *fixed->held && w->maximumSize() == *fixed->held) {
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
        // A window with a layout wants the size its code gave it, as before its content went into
        // the scroll area.
        if (const std::optional<QSize>& designed = stateOf(w).designedSize; content && content->layout() && designed)
            c = c.expandedTo(*designed);
        return {c, QSize(0, 0)};
    }
    if (w->layout()) {
        // The size its code gave it, or the size it has grown by what its own scroll areas need
        // to show their content whole, whichever is larger: the first holds once the placement
        // step squeezed it, the second once it grew it for those areas.
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        if (!w->isVisible())
            w->layout()->activate(); // the share of the window's width its scroll areas get
        const QSize grown = w->size().expandedTo(least) + innerShortfall(w);
        return {grown.expandedTo(stateOf(w).designedSize.value_or(w->size())),
                QSize(std::max(least.width(), rowsWholeWidth(w)), least.height())};
    }
    // Without a layout the content ends where the last control ends, also beyond the size the
    // window's code gave it.
    const QSize whole = contentExtent(w, w, w->size());
    return {whole, whole.expandedTo(w->minimumSize())};
}

// The commands of `w`, each from its frame's top-left (margins `m`): its shown push buttons, those
// in scroll areas of its own design left out (they scroll with their rows). None for a window with
// a layout and no scroll area of the placement's: it keeps its commands in sight down to its
// least size.
std::vector<QRect> commandsOf(const QWidget* w, const QMargins& m)
{
    const QScrollArea* area = scrollAreaOf(w);
    if (w->layout() && !area)
        return {};
    const QWidget* content = area && area->widget() ? area->widget() : w;
    std::vector<QRect> commands;
    for (const QPushButton* b : content->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(content) || b->window() != w)
            continue;
        bool scrollsWithRows = false;
        for (const QWidget* p = b->parentWidget(); p && p != content && !scrollsWithRows; p = p->parentWidget())
            scrollsWithRows = qobject_cast<const QAbstractScrollArea*>(p) != nullptr;
        if (!scrollsWithRows)
            commands.emplace_back(b->mapTo(content, QPoint(m.left(), m.top())), b->size());
    }
    return commands;
}

// The least frame size (margins `m`) at which each control of `w` that takes the focus can be
// scrolled into view whole in a scroll area the placement gives it, a scroll bar along the other
// edge. Controls in scroll areas of its own design scroll with their rows.
QSize controlsWholeOf(const QWidget* w, const QMargins& m)
{
    const QScrollArea* area = scrollAreaOf(w);
    const QWidget* content = area && area->widget() ? area->widget() : w;
    QSize widest(0, 0);
    for (const QWidget* c : content->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(content) || c->window() != w || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy()
            || qobject_cast<const QScrollArea*>(c))
            continue;
        bool scrollsWithRows = false;
        for (const QWidget* p = c->parentWidget(); p && p != content && !scrollsWithRows; p = p->parentWidget())
            scrollsWithRows = qobject_cast<const QAbstractScrollArea*>(p) != nullptr;
        if (!scrollsWithRows)
            widest = widest.expandedTo(c->size());
    }
    if (widest.isEmpty())
        return {};
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area ? area : w);
    const int frame = area ? 2 * area->frameWidth() : 0;
    return (widest + QSize(bar + frame, bar + frame)).grownBy(m);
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

// The frames of the shown commands the main window keeps clear (see `keepClear`) inside `controls`.
std::vector<QRect> commandsKeptClear(const PlacementFilter& f, const QRect& controls)
{
    std::vector<QRect> commands;
    for (const QPointer<QWidget>& c : f.clearOf) {
        if (c && c->isVisible() && c->window() == f.main) {
            const QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
            if (controls.intersects(r))
                commands.push_back(r & controls);
        }
    }
    return commands;
}

// The frames of the program's other shown windows on `area` that `w` keeps clear of: every window
// the placement step places, not the main window, not minimised, and not one still waiting to be
// fitted again after the main window changed size. A window shown before is fitted again clear of
// the windows shown before it and of those the user placed, not of those the program opened after
// it: a window opened later (a report's preview) never moves the windows already open. A window
// the program placed counts where the placement step put its frame, whatever the window system
// has reported of it yet, so that how fast the window manager answers cannot change where the
// next window goes.
std::vector<QRect> otherWindows(const PlacementFilter& f, const QWidget* w, const QRect& area)
{
    const qulonglong order = stateOf(w).shownOrder;
    std::vector<std::pair<qulonglong, QRect>> shown;
    for (const QWidget* o : QApplication::topLevelWidgets()) {
        if (o == w || o == f.main || !o->isVisible() || o->isMinimized() || !placedWindow(o)
            || std::find(f.refitPending.begin(), f.refitPending.end(), o) != f.refitPending.end())
            continue;
        const PlacedWindow& state = stateOf(o);
        const bool byProgram = state.placedBy == PlacedBy::Program;
        if (byProgram && state.shownOrder > order)
            continue;
        const QRect frame = byProgram ? state.placedFrame().value_or(frameOf(o)) : frameOf(o);
        if (frame.intersects(area))
            shown.emplace_back(state.shownOrder, frame);
    }
    // In the order they were shown: a window shown later stands above those before it.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QRect> frames;
    for (const auto& s : shown)
        frames.push_back(s.second);
    return frames;
}

// The frame of the window `w` is opened from: the active window, where it is one of `others`
// (the window whose button opened `w` is active as `w` is shown).
QRect openerFrame(const PlacementFilter& f, const QWidget* w, const std::vector<QRect>& others)
{
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == w || active == f.main || !placedWindow(active))
        return {};
    const PlacedWindow& state = stateOf(active);
    const QRect frame =
        state.placedBy == PlacedBy::Program ? state.placedFrame().value_or(frameOf(active)) : frameOf(active);
    return std::find(others.begin(), others.end(), frame) != others.end() ? frame : QRect();
}

// The controls of the window a window is opened from, framed `opener` (see `openerFrame`; none
// for an empty frame): its shown widgets that hold no shown widget (buttons, boxes, labels, rows,
// plots), each cut to what the widgets around it show, placed in that frame.
std::vector<QRect> openerControls(const QRect& opener)
{
    const QWidget* active = QApplication::activeWindow();
    if (opener.isEmpty() || !active)
        return {};
    const QMargins m = frameMargins(active);
    const QPoint client = opener.topLeft() + QPoint(m.left(), m.top());
    std::vector<QRect> controls;
    for (const QWidget* c : active->findChildren<QWidget*>()) {
        if (c->window() != active || !c->isVisibleTo(active))
            continue;
        const QList<QWidget*> inner = c->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::any_of(inner.begin(), inner.end(), [&](const QWidget* i) { return i->isVisibleTo(active); }))
            continue;
        QRect r(c->mapTo(active, QPoint(0, 0)), c->size());
        for (const QWidget* p = c->parentWidget(); p && p != active && !r.isEmpty(); p = p->parentWidget())
            r &= QRect(p->mapTo(active, QPoint(0, 0)), p->size());
        r &= active->rect();
        if (!r.isEmpty())
            controls.push_back(r.translated(client));
    }
    return controls;
}

// The frame a window of frame margins `m` keeps (see `placed::KeptPlace`) while its code asks for
// the size `designed`: the one the placement step gave it in this showing, else the one it had
// when last closed.
std::optional<placement::Kept> keptFor(const PlacedWindow& state, const QSize& designed, const QMargins& m)
{
    for (const std::optional<placed::KeptPlace>* k : {&state.kept, &state.stood}) {
        if (*k && (*k)->designed == designed)
            return placement::Kept{QRect((*k)->at, (*k)->client.grownBy(m)), (*k)->mainFrame};
    }
    return std::nullopt;
}

// `w` sized to what it `needs` as far as a client size of `most` allows: where it does not fit, its
// content goes into a scroll area (controls beyond a size its code fixed too) with room for the
// scroll bars it will need.
void sizeInto(QWidget* w, bool isMain, Needs needs, const QSize& most)
{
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
    if (PlacedWindow& state = stateOf(w); scrollAreaOf(w) && state.fixedSize) {
        w->setFixedSize(w->size());
        state.fixedSize->held = w->size();
    }
}

// `w`'s frame (of margins `m`) moved to `at`, by the frame the window has; how, for the trace.
const char* moveFrameTo(QWidget* w, const QPoint& at, const QMargins& m)
{
    if (awaitsFrame(w, m)) {
        // Its client area goes where the frame's top-left border leaves it (a resize also took
        // the place it had for its client area's). A window framed in an earlier showing can have
        // that place taken for its frame's, by the frame Qt knew of it (under openbox Tracking
        // opened again stood a title bar lower, until set right once the window manager framed
        // it): moved again by that frame, its client area stands there before the window is mapped.
        if (const QPoint client = at + QPoint(m.left(), m.top()); client != w->pos()) {
            w->move(client);
            if (const QPoint off = w->geometry().topLeft() - client; !off.isNull()) {
                w->move(client - off);
                return "awaits frame, moved by its earlier frame";
            }
        }
        return "awaits frame";
    }
    if (const QPoint strut = w->geometry().topLeft() - w->pos();
        strutBroken(w) && w->windowHandle() && w->windowHandle()->isExposed()) {
        // Qt holds another frame than the shown window has: a move of the widget would place the
        // frame by that one, so the client area is moved inside the frame the window has. (A window
        // shown again, not mapped yet, is moved by its frame: the window manager frames it there.)
        if (const QPoint client = at + QPoint(m.left(), m.top()); client != w->geometry().topLeft())
            w->move(client - strut);
        return "strut broken";
    }
    if (at != w->pos()) {
        w->move(at);
        return "moved";
    }
    return "stays";
}

// The native window of `w` asked for the widget's client area where the window system holds
// another place or size for it. On a loaded machine the window manager can answer a request for
// an earlier place or size after the placement step asked for a new one: the window system then
// holds the earlier one while the widget keeps the new one (Qt tells the widget only of a
// geometry other than the one it last reported to it), and Qt moves a widget by asking for the
// new place at the native window's size, and resizes it by asking for the new size at the native
// window's place: either overrides what the placement step asked for (Tracking at scale 2 stayed
// 191 px wide, past the screen's foot, its widget 480 px wide). Whether it was asked.
bool askNativeGeometry(QWidget* w)
{
    QWindow* h = w->windowHandle();
    if (!h || !h->handle() || !w->isVisible() || h->geometry() == w->geometry())
        return false;
    h->setGeometry(w->geometry());
    return true;
}

// For the trace: whether the fitting kept the frame the window had, and why not where it had one.
QString keptNote(const PlacedWindow& state, const QSize& designed, const placement::Scene& scene,
                 const placement::Request& request)
{
    const auto rect = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const auto size = [](const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
    if (!request.kept) {
        const std::optional<placed::KeptPlace>& k = state.kept ? state.kept : state.stood;
        return k ? QStringLiteral(", none kept: its code asks for %1, kept for %2").arg(size(designed), size(k->designed))
                 : QString();
    }
    if (placement::keptFrame(scene, request))
        return QStringLiteral(", kept");
    return QStringLiteral(", not kept: frame %1 beside the main window at %2, now at %3; band %4,%5")
        .arg(rect(request.kept->frame), rect(request.kept->mainFrame), rect(scene.mainFrame))
        .arg(scene.controls.top())
        .arg(scene.controls.bottom());
}

void fitWindow(PlacementFilter& f, QWidget* w)
{
    const QScreen* screen = screenOf(w, f);
    if (!screen)
        return;
    // The screen's available geometry, less what a fractional scale's rounding can put a frame
    // past its edge by.
    const QRect area = placement::placeableArea(screen->availableGeometry(), screen->geometry().topLeft(),
                                                screen->devicePixelRatio());
    if (area.isEmpty())
        return;
    const bool isMain = w == f.main;
    const QMargins m = frameMargins(w);
    PlacedWindow& state = stateOf(w);
    const std::optional<QPoint> placedAt = state.placedAt();
    const std::optional<QPoint> from = std::exchange(state.fitFrom, std::nullopt);
    const QPoint here = from ? *from : framePosition(w, m, placedAt);
    Needs needs = needsOf(w);

    // A window the user placed stays where the user put it, on its screen; any other keeps clear
    // of the main window and of the program's other shown windows where the screen has room for it.
    const bool userPlaced = state.placedBy == PlacedBy::User;
    const QRect mainFrame = isMain || userPlaced ? QRect() : WindowPlacement::mainFrame();
    const QRect mainClient = mainFrame.isEmpty() ? QRect() : f.main->geometry();
    const std::vector<QRect> others = isMain || userPlaced ? std::vector<QRect>() : otherWindows(f, w, area);
    const QRect controls = mainFrame.isEmpty() ? QRect() : overControls(f, area);
    const QRect opener = openerFrame(f, w, others);
    const placement::Scene scene{area,
                                 mainFrame,
                                 mainClient,
                                 controls,
                                 others,
                                 m.top(),
                                 opener,
                                 openerControls(opener),
                                 commandsKeptClear(f, controls),
                                 w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w)};
    const QSize designed = state.designedSize.value_or(QSize());
    const bool keeps = !isMain && !userPlaced;
    const placement::Request request{here,
                                     needs.wanted.grownBy(m),
                                     (scrollAreaOf(w) ? needs.wanted : needs.least).grownBy(m),
                                     w->isModal(),
                                     w->isModal() || qobject_cast<const QDialog*>(w) != nullptr,
                                     keeps ? keptFor(state, designed, m) : std::nullopt,
                                     commandsOf(w, m),
                                     controlsWholeOf(w, m)};
    const placement::Spot spot = placement::roomFor(scene, request);
    const QRect& room = spot.room;
    QSize most = room.size().shrunkBy(m);
    if (isMain && screen->geometry().height() < kWholeMainScreenHeight)
        most.setHeight(std::min(most.height(), area.height() / 2 - m.top() - m.bottom()));
    sizeInto(w, isMain, needs, most);
    const QPoint at = placement::clampedInto(spot.at.value_or(here), room, w->size().grownBy(m));
    const char* how = moveFrameTo(w, at, m);
    const bool nativeAsked = askNativeGeometry(w);
    if (placed::tracing())
        placed::trace(w, "fit", QStringLiteral("from %1,%2 to %3,%4 margins %5,%6 %7%8%9")
                                    .arg(here.x()).arg(here.y()).arg(at.x()).arg(at.y())
                                    .arg(m.left()).arg(m.top())
                                    .arg(QString::fromLatin1(how),
                                         nativeAsked ? QStringLiteral(", native window asked again") : QString(),
                                         keptNote(state, designed, scene, request)));
    if (placedAt && *placedAt != at && w->isVisible()) {
        state.earlierPlaces.push_back(*placedAt);
        if (state.earlierPlaces.size() > kEarlierPlacesKept)
            state.earlierPlaces.erase(state.earlierPlaces.begin());
    }
    state.placed = placed::PlacedFrame{at, m, w->size()};
    if (keeps)
        state.kept = placed::KeptPlace{at, w->size(), mainFrame, designed};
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

// The events the placement step follows, each to the function of its rule.
bool PlacementFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded)
        childAdded(watched, static_cast<QChildEvent*>(event)->child());
    else if (type == QEvent::Expose)
        placed::exposed(watched);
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
        else if (type == QEvent::Resize && w->isVisible())
            resizedByWindowManager(w);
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

// Whether the window manager moved `w` only to bring the size its code last asked for onto the
// screen (openbox moves a window that a request makes taller than the room below it up until its
// frame ends at the screen's foot, then applies the placement's own smaller size there): the frame
// at the asked size would reach past the screen from where the window was placed, and from where
// the window now stands it ends at the screen's edge, within a grip's height.
bool pushedOnScreenForAskedSize(const QWidget* w)
{
    constexpr int kGripSlack = 8;
    const PlacedWindow& state = stateOf(w);
    if (!state.askedSize || !state.placed || state.askedSize == state.placed->client)
        return false;
    const QRect area = WindowPlacement::availableArea(w);
    const QSize asked = state.askedSize->grownBy(state.placed->margins);
    const QRect atPlaced(state.placed->at, asked);
    const QRect now(frameOf(w).topLeft(), asked);
    const bool pastFoot = atPlaced.bottom() > area.bottom() && std::abs(now.bottom() - area.bottom()) <= kGripSlack;
    const bool pastRight = atPlaced.right() > area.right() && std::abs(now.right() - area.right()) <= kGripSlack;
    return (pastFoot && now.left() == atPlaced.left()) || (pastRight && now.top() == atPlaced.top());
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
    if (placed::tracing())
        placed::trace(w, "moved by the window manager",
                      QStringLiteral("frame at %1,%2").arg(frameOf(w).x()).arg(frameOf(w).y()));
    if (atPlacedPosition(w)) {
        stateOf(w).earlierPlaces.clear();
        settleFrameLater(w);
    } else if (atEarlierRequest(w)) {
        // The window manager answered a place asked before the last: the one the window's code
        // gave it, or one the placement step gave it before (on a loaded machine a request can be
        // applied after later ones): not the user's move. Fitted again from where it was placed.
        stateOf(w).fitFrom = stateOf(w).placedAt();
        refitLater(w);
    } else if (answersProgramResize(w) || pushedOnScreenForAskedSize(w)) {
        // Fitted again from where it was placed.
        if (const std::optional<QPoint> at = stateOf(w).placedAt())
            stateOf(w).fitFrom = at;
        refitLater(w);
    } else if (h && h->isExposed()) {
        stateOf(w).placedBy = PlacedBy::User;
        placed::trace(w, "taken for the user's");
    }
}

// The window manager resized a shown window the program placed to the size its code asked for,
// which the placement step had changed: its answer to the code's request, applied after the
// placement's own resize (on a loaded machine, while the window is being mapped), not the user's
// resize. Fitted again where it was placed, else it would stay at a size the screen does not hold.
void PlacementFilter::resizedByWindowManager(QWidget* w)
{
    PlacedWindow& state = stateOf(w);
    if (state.placedBy != PlacedBy::Program || !answersProgramResize(w))
        return;
    if (state.placedAt())
        state.fitFrom = state.placedAt();
    refitLater(w);
}

// The program hid the window. Shown again, it is placed as a window the program opens.
void PlacementFilter::hidden(QWidget* w)
{
    PlacedWindow& state = stateOf(w);
    if (state.codePlace && state.placedAt()) {
        const bool byUser = state.placedBy == PlacedBy::User;
        stoodPlaces()[kindOf(w)] = {*state.codePlace, byUser ? frameOf(w).topLeft() : *state.placedAt(),
                                    byUser ? std::nullopt : state.kept};
    }
    placed::trace(w, "hidden", state.kept ? QStringLiteral("frame kept") : QStringLiteral("no frame kept"));
    state.kept.reset();
    state.stood.reset();
    state.placedBy = PlacedBy::Program;
    state.earlierPlaces.clear();
    state.showing = Showing::Hidden;
    state.settling = {};
    state.askedSize.reset();
    state.minimised = Minimised::No;
    state.frameRefitted = false;
}

// Whether window `w` has the client size `placed` the placement step gave it: that size, or at a
// fractional scale the one the window system made of it, rounded to the screen's pixels and back
// (a program pixel either way: Tracking placed 480x226 at 1.5 stood 480x225, and opened again was
// taken for a window its code had made smaller, and lost its frame).
bool hasPlacedSize(const QWidget* w, const QSize& placed)
{
    const QSize size = w->size();
    if (size == placed)
        return true;
    const qreal ratio = w->devicePixelRatio();
    return ratio != std::floor(ratio) && std::abs(size.width() - placed.width()) <= 1
        && std::abs(size.height() - placed.height()) <= 1;
}

// The program shows the window: fitted at once, and fitted again after the windows it showed
// before when the main window changes size.
void PlacementFilter::shown(QWidget* w)
{
    PlacedWindow& state = stateOf(w);
    placed::trace(w, "shown");
    state.shownOrder = ++shownCount;
    state.showing = Showing::Shown;
    state.settling = {};
    // The size it is shown at is its code's, unless it is the one the placement step last gave it.
    if (w != main && (!state.placedSize() || !hasPlacedSize(w, *state.placedSize())))
        state.designedSize = w->size();
    if (w != main) {
        // Where it stood when last closed, where its code gives it the place it gave it then.
        const QPoint code = framePosition(w, frameMargins(w), state.placedAt());
        const auto stood = stoodPlaces().find(kindOf(w));
        if (stood != stoodPlaces().end() && stood->second.codePlace == code) {
            state.fitFrom = stood->second.frame;
            state.stood = stood->second.kept;
        }
        if (placed::tracing() && stood != stoodPlaces().end())
            placed::trace(w, "stood before", QStringLiteral("at %1,%2 from the code's %3,%4, now the code's %5,%6%7")
                                                 .arg(stood->second.frame.x()).arg(stood->second.frame.y())
                                                 .arg(stood->second.codePlace.x()).arg(stood->second.codePlace.y())
                                                 .arg(code.x()).arg(code.y())
                                                 .arg(state.stood ? QStringLiteral(", frame kept") : QString()));
        state.codePlace = code;
    }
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
    placed::trace(w, "moved by its code");
    state.frameRefitted = false;
    state.placedBy = PlacedBy::Program;
    state.fitFrom.reset();
    // A move to the place its code gave it when shown (its code putting it at its designed place
    // again, as the set-up report does) keeps the frame the placement step gave it; another is a
    // new place, fitted afresh from there.
    if (!state.codePlace || framePosition(w, frameMargins(w), state.placedAt()) != *state.codePlace) {
        state.kept.reset();
        state.stood.reset();
    }
    refitLater(w);
}

// The window's own code resized it to `size`: it stays where it stands.
void PlacementFilter::resizedByProgram(QWidget* w, const QSize& size)
{
    PlacedWindow& state = stateOf(w);
    placed::trace(w, "resized by its code", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    state.frameRefitted = false;
    state.askedSize = size;
    if (w != main)
        state.designedSize = size;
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
    // Rows of the window's own scroll area grown wider than it (a row read and shown after the
    // window opened): fitted again at a width that shows them whole across where that can be.
    if (const auto* bar = qobject_cast<const QScrollBar*>(c); bar && bar->orientation() == Qt::Horizontal) {
        const auto* inner = qobject_cast<const QScrollArea*>(bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr);
        if (inner && inner != area && inner->window() == w && stateOf(w).placedBy == PlacedBy::Program
            && w->width() < rowsWholeWidth(w))
            contentChanged(w);
        return;
    }
    const QWidget* content = area ? area->widget() : w;
    if (!content || c->parentWidget() != content || content->layout())
        return;
    const QSize shown = area ? content->minimumSize() : w->size();
    if (!QRect(QPoint(0, 0), shown).contains(c->geometry()))
        contentChanged(w);
}

// The content of `w` changed its size: fitted again afresh, not kept at the frame it had.
void PlacementFilter::contentChanged(QWidget* w)
{
    stateOf(w).kept.reset();
    stateOf(w).stood.reset();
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
            state.minimised = Minimised::WithMain;
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
        } else if (!minimised && state.minimised == Minimised::WithMain) {
            state.minimised = Minimised::No;
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        } else if (!minimised && state.minimised == Minimised::Alone && !w->isMinimized()) {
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
        if (event->spontaneous() && !main->isMinimized() && state.minimised != Minimised::WithMain)
            state.minimised = Minimised::Alone;
        return;
    }
    if (state.minimised != Minimised::Alone)
        return;
    const bool withMain =
        main->isMinimized() || (mainRestored.isValid() && mainRestored.elapsed() < kRestoreWithMainMs);
    if (!event->spontaneous() || !withMain) {
        state.minimised = Minimised::No;
        return;
    }
    const QPointer<QWidget> window(w);
    QTimer::singleShot(0, w, [window] {
        if (window && window->isVisible() && stateOf(window).minimised == Minimised::Alone)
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
        if (w != main && w->isVisible() && !w->isMinimized() && placedWindow(w)
            && stateOf(w).placedBy != PlacedBy::User)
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

QWidget* placed::mainWindow()
{
    const PlacementFilter* f = filter();
    return f ? f->main.data() : nullptr;
}

// The program's own windows; the standard dialogs place themselves.
bool placed::placedWindow(const QWidget* w)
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

void WindowPlacement::registerMainWindow(QWidget* main, QWidget* statusPanel)
{
    if (!filter()) {
        filter() = new PlacementFilter;
        // One of the application-wide rules (docs/application-wide-rules.md).
        qApp->installEventFilter(filter());
        filter()->frameWatch = makeFrameWatch();
        if (filter()->frameWatch)
            qApp->installNativeEventFilter(filter()->frameWatch.get());
    }
    filter()->main = main;
    filter()->panel = statusPanel;
    // Places where windows stood go with the main window they stood beside.
    stoodPlaces().clear();
}

void WindowPlacement::keepInSight(const std::vector<QWidget*>& controls)
{
    PlacementFilter* f = filter();
    if (!f)
        return;
    f->inSight.assign(controls.begin(), controls.end());
}

void WindowPlacement::keepClear(const std::vector<QWidget*>& commands)
{
    PlacementFilter* f = filter();
    if (!f)
        return;
    f->clearOf.assign(commands.begin(), commands.end());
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
    stoodPlaces().clear();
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
    return placement::leastUsableFrame(area);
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
