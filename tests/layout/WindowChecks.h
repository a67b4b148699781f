#pragma once

// The checks run over every shown window by the every-window tests: placement on the screen,
// whole texts and controls apart (less a test's list of overlaps drawn on purpose).

#include "LayoutChecks.h"

#include "mainwindow/frmMain.h"
#include "platform/windows/WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vz::test {

// ---- The checks, each over one shown window

// What a check sees: the window, the main window, and the screen's available geometry.
struct Shown {
    const QWidget& window;
    const frmMain& main;
    QRect available;
};

// One finding per fault, empty when the window passes.
using WindowCheck = std::function<QStringList(const Shown&)>;

inline QString rectText(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() < 0 ? "" : "+")
        .arg(r.x())
        .arg(r.y() < 0 ? "" : "+")
        .arg(r.y());
}

// A dialog answered before anything else: it may stand over the main window.
inline bool isDialog(const QWidget& w)
{
    return w.isModal() || qobject_cast<const QDialog*>(&w) != nullptr;
}

// The window's frame lies inside the screen's available geometry, and it leaves panel 1 of the
// main window's status bar in sight; a modal dialog too when the room below or beside the main
// window holds it.
inline QStringList checkPlacement(const Shown& s)
{
    QStringList faults;
    const QRect frame = s.window.frameGeometry();
    if (!s.available.contains(frame))
        faults << QStringLiteral("frame %1 is not inside the available geometry %2")
                      .arg(rectText(frame), rectText(s.available));
    const auto freeRoomHolds = [&] {
        const QRect main = s.main.frameGeometry();
        const QRect a = s.available;
        for (const QRect& room : {QRect(QPoint(a.left(), main.bottom() + 1), a.bottomRight()),
                                  QRect(QPoint(main.right() + 1, a.top()), a.bottomRight())}) {
            if (room.width() >= frame.width() && room.height() >= frame.height())
                return true;
        }
        return false;
    };
    if (&s.window != &s.main && (!s.window.isModal() || freeRoomHolds())) {
        const auto* panel = s.main.statusBar()->findChild<QLabel*>(QStringLiteral("Status"));
        const QRect panelRect = panel ? QRect(panel->mapToGlobal(QPoint(0, 0)), panel->size()) : QRect();
        if (!panel || !panel->isVisible())
            faults << QStringLiteral("panel 1 of the status bar is not shown");
        else if (frame.intersects(panelRect))
            faults << QStringLiteral("frame %1 covers status panel 1 at %2").arg(rectText(frame), rectText(panelRect));
        // A window the user works beside the main window leaves its menu and toolbar free; a
        // modal dialog, answered before anything else, may stand over them.
        if (!s.window.isModal()) {
            const QWidget* bar = s.main.findChild<QToolBar*>();
            const QRect barRect = bar && bar->isVisible() ? QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()) : QRect();
            if (frame.intersects(barRect))
                faults << QStringLiteral("frame %1 covers the main toolbar at %2").arg(rectText(frame), rectText(barRect));
        }
    }
    // Its controls are still there to be seen (not hidden with a content moved for scrolling):
    // one of its buttons, or in a window without buttons one of its boxes.
    const auto shown = [](const auto& controls) {
        return std::any_of(controls.cbegin(), controls.cend(), [](const QWidget* c) { return c->isVisible(); });
    };
    const auto buttons = s.window.findChildren<QAbstractButton*>();
    if (!buttons.isEmpty() && !shown(buttons))
        faults << QStringLiteral("no button of the window is shown");
    if (buttons.isEmpty() && !shown(s.window.findChildren<QComboBox*>()) && !shown(s.window.findChildren<QLineEdit*>()))
        faults << QStringLiteral("no control of the window is shown");
    return faults;
}

// The part of `w` that its parents up to its window show, scrolled viewports included, in global
// coordinates.
inline QRect seenOnScreen(const QWidget* w)
{
    QRect seen(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        seen &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return seen;
}

// A dialog's buttons lie whole on the screen, without scrolling: a first-time user sees its OK.
inline QStringList checkDialogButtons(const Shown& s)
{
    QStringList faults;
    if (!isDialog(s.window))
        return faults;
    for (const QAbstractButton* b : s.window.findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->window() != &s.window || layout_detail::IsInnerPart(b))
            continue;
        const QRect whole(b->mapToGlobal(QPoint(0, 0)), b->size());
        const QRect seen = seenOnScreen(b) & s.available;
        if (seen != whole)
            faults << QStringLiteral("button %1 at %2 shows only %3 without scrolling")
                          .arg(layout_detail::Describe(b), rectText(whole), rectText(seen));
    }
    return faults;
}

// The controls the user works with: buttons, check boxes, lists, fields, sliders, text boxes.
inline bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
           || w->inherits("vz::logger::PictureButton"); // a picture the user clicks (the probe logger's "Show")
}

// Every shown control of the window can be reached: it lies whole inside each of its parents, up
// to the window, and inside the screen, or scrolling brings it there (a scrolled viewport shows
// any part of its content; a control larger than the viewport, a part of it at a time). A window
// that keeps controls beyond its size on purpose (its own handlers make it larger) is only held
// to the controls inside that size, and those that size cuts.
inline QStringList checkControlsReachable(const Shown& s)
{
    QStringList faults;
    const bool beyondOnPurpose = WindowPlacement::keepsControlsBeyondSize(&s.window);
    for (const QWidget* c : s.window.findChildren<QWidget*>()) {
        if (!c->isVisible() || c->window() != &s.window || !isControl(c) || layout_detail::IsInnerPart(c))
            continue;
        // Its rectangle in its parent's coordinates, walked up to the window.
        QRect r = c->geometry();
        QString cutBy;
        bool skipped = false;
        for (const QWidget* p = c->parentWidget(); p; p = p->parentWidget()) {
            const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p) {
                // Scrolled into view, at the viewport's corner.
                r = QRect(QPoint(0, 0), r.size().boundedTo(p->size()));
            } else if (!p->rect().contains(r)) {
                const bool windowEdge = p == &s.window || p->objectName() == QLatin1String("placementContent");
                if (beyondOnPurpose && windowEdge && !p->rect().intersects(r)) {
                    skipped = true;
                } else {
                    cutBy = p == &s.window ? QStringLiteral("the window") : layout_detail::Describe(p);
                    if (cutBy.isEmpty())
                        cutBy = QStringLiteral("%1 %2").arg(QString::fromLatin1(p->metaObject()->className()),
                                                            p->objectName());
                }
                break;
            }
            if (p == &s.window)
                break;
            r.translate(p->pos());
        }
        if (skipped)
            continue;
        const auto name = [c] {
            const QString d = layout_detail::Describe(c);
            return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), d);
        };
        if (!cutBy.isEmpty()) {
            faults << QStringLiteral("%1 at %2 is cut off by %3").arg(name(), rectText(c->geometry()), cutBy);
            continue;
        }
        const QRect global(s.window.mapToGlobal(r.topLeft()), r.size());
        if (!s.available.contains(global))
            faults << QStringLiteral("%1 lies at %2, beyond the screen %3 even when scrolled")
                          .arg(name(), rectText(global), rectText(s.available));
    }
    return faults;
}

// A place for a frame of `size` inside `room` that meets none of `taken`, if there is one: such a
// place, slid left and up until it meets one, lies at the room's left or a taken frame's right,
// and at the room's top or a taken frame's bottom.
inline std::optional<QRect> clearPlace(const QRect& room, const QSize& size, const std::vector<QRect>& taken)
{
    std::vector<int> xs{room.left()};
    std::vector<int> ys{room.top()};
    for (const QRect& t : taken) {
        xs.push_back(t.right() + 1);
        ys.push_back(t.bottom() + 1);
    }
    for (const int x : xs) {
        for (const int y : ys) {
            const QRect r(QPoint(x, y), size);
            if (room.contains(r) && std::none_of(taken.cbegin(), taken.cend(), [&](const QRect& t) { return t.intersects(r); }))
                return r;
        }
    }
    return std::nullopt;
}

// The frames of the program's windows shown besides `window` and the main window (not the standard
// message boxes).
inline std::vector<QRect> otherShownFrames(const QWidget& window, const QWidget& main)
{
    std::vector<QRect> frames;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w != &window && w != &main && w->isVisible() && !w->isMinimized()
            && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) && !qobject_cast<const QMessageBox*>(w))
            frames.push_back(w->frameGeometry());
    }
    return frames;
}

// The scroll areas of `w`'s window that hold `w`, the innermost first.
inline std::vector<QScrollArea*> scrollAreasHolding(const QWidget* w)
{
    std::vector<QScrollArea*> areas;
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(w))
            areas.push_back(area);
    }
    return areas;
}

// The size of `c` the user can see at once: its own, less what exceeds the views of the scroll
// areas that hold it (a grid taller than its view is seen a part at a time).
inline QSize wholeInViews(const QWidget* c, const std::vector<QScrollArea*>& areas)
{
    QSize size = c->size();
    for (const QScrollArea* a : areas)
        size = size.boundedTo(a->viewport()->size());
    return size;
}

// What the user sees of `c` where the views stand now against what it takes to see it whole; an
// empty text when it is seen whole.
inline QString notInView(const QWidget* c, const std::vector<QScrollArea*>& areas, const QRect& available)
{
    const QRect seen = seenOnScreen(c) & available;
    const QSize whole = wholeInViews(c, areas);
    if (seen.width() >= whole.width() && seen.height() >= whole.height())
        return {};
    return QStringLiteral("%1 %2 \"%3\" at %4 shows %5 of it")
        .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), layout_detail::Describe(c),
             rectText(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())), rectText(seen));
}

// Scrolls each of `areas`, the innermost first, as the user drags its bars to see `c` whole (its
// start, where it is larger than the view). Not ensureWidgetVisible: for a box with a text field
// that brings in only the text cursor's few pixels, and a box cut at its edge would pass for one
// the bars cannot bring in whole.
inline void scrollToWhole(const std::vector<QScrollArea*>& areas, const QWidget* c)
{
    for (QScrollArea* a : areas) {
        const QRect r(c->mapTo(a->widget(), QPoint(0, 0)), c->size());
        const QSize view = a->viewport()->size();
        const auto bring = [](QScrollBar* bar, int start, int length, int seen) {
            if (start < bar->value())
                bar->setValue(start);
            else if (start + length > bar->value() + seen)
                bar->setValue(std::min(start, start + length - seen));
        };
        bring(a->horizontalScrollBar(), r.x(), r.width(), view.width());
        bring(a->verticalScrollBar(), r.y(), r.height(), view.height());
    }
}

// Scrolls each of `areas` to `at` (-1: its start, 1: its end).
inline void scrollAllTo(const std::vector<QScrollArea*>& areas, int at)
{
    for (QScrollArea* a : areas) {
        for (QScrollBar* bar : {a->horizontalScrollBar(), a->verticalScrollBar()})
            bar->setValue(at < 0 ? bar->minimum() : bar->maximum());
    }
}

// The control the focus stands for: a box whose field takes its focus is the box.
inline QWidget* focusOwner(QWidget* w)
{
    while (w->parentWidget() && !w->isWindow() && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    return w;
}

// Every shown control the user can act on lies whole in the window's visible area: inside the
// window, its frames, the screen, and the view of every scroll area that holds it, never under a
// scroll bar or beyond the end a view scrolls to. Where the window scrolls, the user brings a
// control there by scrolling (the views are scrolled to it, as the user drags the bars) or by
// giving it the focus: a control that takes the focus, given it with the views scrolled away
// from it, is scrolled into view whole (checked in the active window, where the focus goes).
inline QStringList checkControlsInView(const Shown& s)
{
    QStringList faults;
    auto& window = const_cast<QWidget&>(s.window);
    const bool active = QApplication::activeWindow() == &window;
    QWidget* hadFocus = active ? QApplication::focusWidget() : nullptr;
    // A window that keeps parts beyond its size on purpose (the probe logger's lower frames and
    // message frame, which its "Show" picture and its own handlers bring in by making it larger)
    // is held to the controls of the frames it shows: a frame lying wholly past its edge is a
    // section the user has not opened. A control standing loose past its edge is still a fault.
    const bool beyondOnPurpose = WindowPlacement::keepsControlsBeyondSize(&window);
    const auto inClosedSection = [&](const QWidget* c) {
        for (const QWidget* p = c->parentWidget(); p && p != &window; p = p->parentWidget()) {
            const QWidget* edge = p->parentWidget(); // the window, or the content the placement scrolls
            if (qobject_cast<const QGroupBox*>(p)
                && (edge == &window || edge->objectName() == QLatin1String("placementContent"))
                && !edge->rect().intersects(p->geometry()))
                return true;
        }
        return false;
    };
    for (QWidget* c : window.findChildren<QWidget*>()) {
        if (!c->isVisible() || c->window() != &window || !isControl(c) || layout_detail::IsInnerPart(c))
            continue;
        if (beyondOnPurpose && inClosedSection(c))
            continue;
        const std::vector<QScrollArea*> areas = scrollAreasHolding(c);
        scrollToWhole(areas, c);
        if (const QString cut = notInView(c, areas, s.available); !cut.isEmpty()) {
            faults << QStringLiteral("%1 even scrolled to it").arg(cut);
            continue;
        }
        if (!active || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus) || areas.empty())
            continue;
        // The views scrolled away from it, to their start or, where it shows there, their end.
        scrollAllTo(areas, -1);
        if (notInView(c, areas, s.available).isEmpty())
            scrollAllTo(areas, 1);
        if (notInView(c, areas, s.available).isEmpty())
            continue;
        c->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focusOwner(focused) != c)
            continue; // it hands the focus on (a label's buddy, a greyed part)
        if (const QString cut = notInView(c, areas, s.available); !cut.isEmpty())
            faults << QStringLiteral("%1 once given the focus").arg(cut);
    }
    if (hadFocus)
        hadFocus->setFocus(Qt::OtherFocusReason);
    return faults;
}

// A window whose content the screen's free room holds shows it whole, without scroll bars: a
// modal dialog may use the whole screen, another window the room below or beside the main
// window (a place there over another of the program's shown windows is not free room: the window
// may scroll beside them rather than cover one); the main window itself on a screen of 768 px or
// more (its register test panel and service controls whole). The content is what the window's scroll areas hold: the one the
// placement puts around a window that does not fit, and those of its own design (a parameter
// screen's rows).
inline QStringList checkContentWhole(const Shown& s)
{
    QStringList faults;
    std::vector<QRect> rooms;
    std::vector<QRect> taken;
    if (&s.window == &s.main) {
        const QScreen* screen = s.main.screen();
        if (screen && screen->geometry().height() >= 768)
            rooms.push_back(s.available);
    } else if (s.window.isModal()) {
        rooms.push_back(s.available);
    } else {
        const QRect main = s.main.frameGeometry();
        const QRect a = s.available;
        rooms.push_back(QRect(QPoint(a.left(), main.bottom() + 1), a.bottomRight()));
        rooms.push_back(QRect(QPoint(main.right() + 1, a.top()), a.bottomRight()));
        taken = otherShownFrames(s.window, s.main);
    }
    for (const QScrollArea* area : s.window.findChildren<QScrollArea*>()) {
        if (area->window() != &s.window || !area->isVisible() || !area->widget())
            continue;
        const QWidget* content = area->widget();
        const QSize need = area->widgetResizable() ? content->minimumSizeHint().expandedTo(content->minimumSize())
                                                   : content->size();
        const QSize view = area->viewport()->size();
        if (need.width() <= view.width() && need.height() <= view.height())
            continue;
        // The frame the window needs to show this content whole.
        const QSize wholeFrame = s.window.frameGeometry().size() + (need - view).expandedTo(QSize(0, 0));
        for (const QRect& room : rooms) {
            if (clearPlace(room, wholeFrame, taken)) {
                faults << QStringLiteral("%1: content %2x%3 scrolls in a view of %4x%5, although the free room %6 "
                                         "holds the whole window (%7x%8)")
                              .arg(layout_detail::Describe(area))
                              .arg(need.width())
                              .arg(need.height())
                              .arg(view.width())
                              .arg(view.height())
                              .arg(rectText(room))
                              .arg(wholeFrame.width())
                              .arg(wholeFrame.height());
                break;
            }
        }
    }
    return faults;
}

// One scroll area per view: a scroll area of the window's design (a parameter screen's rows) that
// lies inside another (the one the placement puts around a window the screen cannot hold) shows
// its content whole, and the outer one scrolls it; a view of a few rows scrolling inside a view
// that scrolls too is two bars for one list, and the rows it cuts are hunted for.
inline QStringList checkNoNestedScrolling(const Shown& s)
{
    QStringList faults;
    for (const QScrollArea* area : s.window.findChildren<QScrollArea*>()) {
        if (area->window() != &s.window || !area->isVisible() || !area->widget() || scrollAreasHolding(area).empty())
            continue;
        const QWidget* content = area->widget();
        const QSize need = area->widgetResizable() ? content->minimumSizeHint().expandedTo(content->minimumSize())
                                                   : content->size();
        const QSize view = area->viewport()->size();
        if (need.width() > view.width() || need.height() > view.height())
            faults << QStringLiteral("%1: content %2x%3 scrolls in a view of %4x%5 inside another scroll area")
                          .arg(layout_detail::Describe(area))
                          .arg(need.width())
                          .arg(need.height())
                          .arg(view.width())
                          .arg(view.height());
    }
    return faults;
}

// Every visible label, button, group-box title, header section, combo box and line edit shows
// its whole text in the room its control gives it.
inline QStringList checkWholeTexts(const Shown& s)
{
    return CutTexts(const_cast<QWidget*>(&s.window));
}

// The window the user just opened (`opened`) covers none of the program's other shown windows
// where the screen has room for it beside them and the main window: room, clear of the main
// window's frame and of the others, for its frame at its size, or, where its content scrolls
// because the screen is too small for it, for the least usable size the placement gives such a
// window (`WindowPlacement::leastUsableFrame`).
inline QStringList checkClearOfOtherWindows(const QWidget& opened, const std::vector<const QWidget*>& shown,
                                            const frmMain& main, const QRect& available)
{
    QStringList faults;
    const QRect frame = opened.frameGeometry();
    const auto* area = opened.findChild<QScrollArea*>(QStringLiteral("placementScrollArea"));
    const bool scrolls = area && area->isVisible() && area->widget()
                         && (area->widget()->width() > area->viewport()->width()
                             || area->widget()->height() > area->viewport()->height());
    const QSize needed = scrolls
                             ? frame.size().boundedTo(WindowPlacement::leastUsableFrame(available))
                             : frame.size();
    std::vector<const QWidget*> others;
    std::vector<QRect> taken{main.frameGeometry()};
    for (const QWidget* w : shown) {
        if (w != &opened && w != &main) {
            others.push_back(w);
            taken.push_back(w->frameGeometry());
        }
    }
    const std::optional<QRect> place = clearPlace(available, needed, taken);
    if (!place)
        return faults;
    const QRect room = *place;
    for (const QWidget* w : others) {
        if (frame.intersects(w->frameGeometry()))
            faults << QStringLiteral("frame %1 covers %2 at %3, although %4 is free")
                          .arg(rectText(frame), w->windowTitle(), rectText(w->frameGeometry()), rectText(room));
    }
    return faults;
}

// The checks by name: placement, whole texts, and controls apart less the allowed overlaps.
inline std::vector<std::pair<const char*, WindowCheck>> WindowChecks(std::vector<AllowedOverlap> allowed)
{
    return {
        {"placement", checkPlacement},
        {"dialog buttons in sight", checkDialogButtons},
        {"every control reachable", checkControlsReachable},
        {"every control in view", checkControlsInView},
        {"content whole", checkContentWhole},
        {"no scroll area scrolling inside another", checkNoNestedScrolling},
        {"whole texts", checkWholeTexts},
        {"controls apart",
         [allowed = std::move(allowed)](const Shown& s) {
             return OverlappingSiblings(const_cast<QWidget*>(&s.window), allowed);
         }},
    };
}

} // namespace vz::test
