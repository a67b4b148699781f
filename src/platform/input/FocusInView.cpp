#include "platform/input/FocusInView.h"

#include "platform/input/GreyedFocus.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace vz {

namespace {

bool& installedFlag()
{
    static bool installed = false;
    return installed;
}

// The control the focus stands for: a box whose field takes its focus is the box.
QWidget* focusOwner(QWidget* w)
{
    while (!w->isWindow() && w->parentWidget() && w->parentWidget()->focusProxy() == w)
        w = w->parentWidget();
    return w;
}

// Scrolls every scroll area that holds `w` in its window so that `w` shows whole (or its middle,
// where it is larger than the view), the innermost first: an outer area then brings the inner
// one's view, now showing `w`, into its own. The whole control, not the text cursor that Qt's own
// ensureWidgetVisible keeps in sight of a box, and no margin beyond it: the view moves no
// further than it must.
void scrollIntoView(QWidget* focused)
{
    QWidget* w = focusOwner(focused);
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const QRect r(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
        area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
    }
}

}  // namespace

void FocusInView::install()
{
    if (installedFlag())
        return;
    installedFlag() = true;
    // One of the application-wide rules (docs/application-wide-rules.md).
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        // While the window's own work greys the control the user left the focus in, its view stays
        // where the user left it (see GreyedFocus), wherever the focus goes meanwhile.
        if (!now || now->isWindow() || GreyedFocus::heldFor(now->window()))
            return;
        scrollIntoView(now);
        // A window that lays out its content anew as it is shown or grows places the control
        // again: once that is done, it is brought into view where it then stands.
        QTimer::singleShot(0, now, [w = QPointer<QWidget>(now)] {
            if (w && w->hasFocus() && !GreyedFocus::heldFor(w->window()))
                scrollIntoView(w);
        });
    });
}

bool FocusInView::installed()
{
    return installedFlag();
}

}  // namespace vz
