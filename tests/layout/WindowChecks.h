#pragma once

// The checks run over every shown window by the every-window tests: placement on the screen,
// whole texts and controls apart (less a test's list of overlaps drawn on purpose).

#include "LayoutChecks.h"

#include "mainwindow/frmMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <functional>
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

// The window's frame lies inside the screen's available geometry, and it leaves panel 1 of the
// main window's status bar in sight.
inline QStringList checkPlacement(const Shown& s)
{
    QStringList faults;
    const QRect frame = s.window.frameGeometry();
    if (!s.available.contains(frame))
        faults << QStringLiteral("frame %1 is not inside the available geometry %2")
                      .arg(rectText(frame), rectText(s.available));
    if (&s.window != &s.main) {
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

// Every visible label, button, group-box title, header section, combo box and line edit shows
// its whole text in the room its control gives it.
inline QStringList checkWholeTexts(const Shown& s)
{
    return CutTexts(const_cast<QWidget*>(&s.window));
}

// The checks by name: placement, whole texts, and controls apart less the allowed overlaps.
inline std::vector<std::pair<const char*, WindowCheck>> WindowChecks(std::vector<AllowedOverlap> allowed)
{
    return {
        {"placement", checkPlacement},
        {"whole texts", checkWholeTexts},
        {"controls apart",
         [allowed = std::move(allowed)](const Shown& s) {
             return OverlappingSiblings(const_cast<QWidget*>(&s.window), allowed);
         }},
    };
}

} // namespace vz::test
