#include "platform/WindowPlacement.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QColorDialog>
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

#include <algorithm>

namespace vz {

namespace {

// The property that holds a window's scroll area once its content has been put into one.
constexpr const char* kScrollArea = "vzPlacementScrollArea";
constexpr const char* kFitPending = "vzPlacementFitPending";

// Room below the main window smaller than this share of the screen is no room: a window then
// uses the whole height of the screen.
constexpr int kLeastRoomDivisor = 4;

class PlacementFilter final : public QObject {
public:
    QPointer<QWidget> main;
    QPointer<QWidget> panel;
    bool adjusting = false;

    bool eventFilter(QObject* watched, QEvent* event) override;
    static void refitLater(QWidget* w);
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
    return qobject_cast<QScrollArea*>(w->property(kScrollArea).value<QObject*>());
}

// The frame around a window's client area; before the desktop has framed the window, the main
// window's frame stands for it.
QMargins frameMargins(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QWindow* h = w->windowHandle(); h && (w->isVisible() && !h->frameMargins().isNull()))
        return h->frameMargins();
    const PlacementFilter* f = filter();
    if (f && f->main && f->main != w && f->main->windowHandle())
        return f->main->windowHandle()->frameMargins();
    return {};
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
        w->setProperty(kScrollArea, QVariant::fromValue<QObject*>(area));
        return area;
    }
    const QSize designed = w->size();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("placementContent"));
    if (QLayout* layout = w->layout())
        content->setLayout(layout); // takes it from the window, with the controls it manages
    else
        content->setMinimumSize(designed);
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
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->setProperty(kScrollArea, QVariant::fromValue<QObject*>(area));
    return area;
}

// The client size a window wants, and the least it can do with, without a scroll area.
struct Needs {
    QSize wanted;
    QSize least;
};

Needs needsOf(QWidget* w)
{
    // The main window: menu, toolbars and status bar around its central widget.
    if (qobject_cast<const QMainWindow*>(w))
        return {w->size(), w->minimumSizeHint().expandedTo(w->minimumSize())};
    if (const QScrollArea* area = scrollAreaOf(w)) {
        // A size the window's code fixed since is the size of its content.
        if (QWidget* content = area->widget(); content && !content->layout()
            && (w->minimumSize() != QSize(0, 0) || w->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))) {
            if (!w->minimumSize().isEmpty())
                content->setMinimumSize(w->minimumSize());
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        const QWidget* content = area->widget();
        const QSize c = content ? content->minimumSizeHint().expandedTo(content->minimumSize()) : QSize();
        return {c, QSize(0, 0)};
    }
    if (w->layout()) {
        const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        return {w->size().expandedTo(least), least};
    }
    return {w->size(), w->size().expandedTo(w->minimumSize())};
}

void fitWindow(PlacementFilter& f, QWidget* w)
{
    const QRect area = WindowPlacement::availableArea();
    if (area.isEmpty())
        return;
    const bool isMain = w == f.main;
    const QMargins m = frameMargins(w);
    Needs needs = needsOf(w);

    // Below the main window when it would cover the status panel; never up over it.
    const QRect panel = isMain ? QRect() : WindowPlacement::statusPanel();
    const QRect mainFrame = isMain ? QRect() : WindowPlacement::mainFrame();
    QRect frame(w->pos(), needs.wanted.grownBy(m));
    int topLimit = area.top();
    if (!panel.isEmpty()) {
        const bool besidePanel = frame.right() < panel.left() || frame.left() > panel.right();
        const bool abovePanel = frame.bottom() < panel.top();
        const int roomBelow = area.bottom() - mainFrame.bottom();
        if (!besidePanel && !abovePanel && roomBelow >= area.height() / kLeastRoomDivisor) {
            topLimit = mainFrame.bottom() + 1;
            frame.moveTop(std::max(frame.top(), topLimit));
        }
    }
    QSize most = QSize(area.width(), area.bottom() - topLimit + 1).shrunkBy(m);
    // The main window takes at most half the screen's height, leaving room for the windows
    // below it; beyond that its controls scroll.
    if (isMain)
        most.setHeight(std::min(most.height(), area.height() / 2 - m.top() - m.bottom()));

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
    frame.setSize(w->size().grownBy(m));
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1));
    const int y = std::clamp(frame.top(), topLimit, std::max(topLimit, area.bottom() - frame.height() + 1));
    if (QPoint(x, y) != w->pos())
        w->move(x, y);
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

bool PlacementFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded) {
        if (watched->isWidgetType() && !qobject_cast<QMainWindow*>(watched)) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && scrollAreaOf(w))
                adoptLater(w, static_cast<QChildEvent*>(event)->child());
        }
        return false;
    }
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
        return false;
    // Moves and resizes, the program's own and the desktop's, are fitted again afterwards, so a
    // window never ends up off the screen or over the status panel.
    if (adjusting || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!placedWindow(w))
        return false;
    // The main window moved or changed its height: the other windows keep clear of its status
    // panel.
    if (w == main && type != QEvent::Show && w->isVisible()) {
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != w && other->isVisible() && placedWindow(other))
                refitLater(other);
        }
    }
    if (type == QEvent::Show) {
        WindowPlacement::fit(w);
        return false;
    }
    // The window's own code moved or resized it while shown: fitted again once it is done.
    if (!w->isVisible() || w->property(kFitPending).toBool())
        return false;
    if (type == QEvent::Resize && !event->spontaneous()) {
        // A window in a scroll area that sizes itself sizes its content.
        if (QScrollArea* area = scrollAreaOf(w); area && area->widget() && !area->widget()->layout())
            area->widget()->setMinimumSize(static_cast<QResizeEvent*>(event)->size());
    }
    refitLater(w);
    return false;
}

void PlacementFilter::refitLater(QWidget* w)
{
    if (w->property(kFitPending).toBool())
        return;
    w->setProperty(kFitPending, true);
    QTimer::singleShot(0, w, [w] {
        w->setProperty(kFitPending, false);
        WindowPlacement::fit(w);
    });
}

}  // namespace

void WindowPlacement::registerMainWindow(QWidget* main, QWidget* statusPanel)
{
    if (!filter()) {
        filter() = new PlacementFilter;
        qApp->installEventFilter(filter());
    }
    filter()->main = main;
    filter()->panel = statusPanel;
}

void WindowPlacement::unregisterMainWindow(QWidget* main)
{
    PlacementFilter* f = filter();
    if (!f || f->main != main)
        return;
    qApp->removeEventFilter(f);
    delete f;
    filter() = nullptr;
}

QRect WindowPlacement::availableArea()
{
    const PlacementFilter* f = filter();
    const QScreen* s = f && f->main ? f->main->screen() : nullptr;
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QRect WindowPlacement::mainFrame()
{
    const PlacementFilter* f = filter();
    if (!f || !f->main || !f->main->isVisible())
        return {};
    return f->main->frameGeometry();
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
    return QPoint(left, main.isEmpty() ? WindowPlacement::availableArea().top() : main.bottom() + 1);
}

void PlaceBelowMainWindow(QWidget* window, int left)
{
    window->move(BelowMainWindow(left));
    if (window->isVisible())
        WindowPlacement::fit(window);
}

}  // namespace vz
