#include "platform/input/WheelRule.h"

#include "platform/input/UserFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace vz {

namespace {

// A widget whose value a wheel turn changes.
bool WheelHoldsValue(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

// No focus by the wheel: a click or Tab gives it, as the rule needs.
void NoWheelFocus(QWidget* widget)
{
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

class Filter final : public QObject {
public:
    static QPointer<Filter>& instance()
    {
        static QPointer<Filter> filter;
        return filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Polish:
            NoWheelFocus(widget);
            return false;
        case QEvent::Wheel:
            if (WheelRule::takesTurn(widget))
                return false;
            // Ignored and used up: Qt hands a user's turn on to the widgets behind, and the
            // widget's own handling never sees it.
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

}  // namespace

void WheelRule::install()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || installed())
        return;
    UserFocus::watch();
    auto* filter = new Filter;
    filter->setParent(app);  // gone with the application
    Filter::instance() = filter;
    // One of the application-wide rules (docs/application-wide-rules.md).
    app->installEventFilter(filter);
    for (QWidget* widget : QApplication::allWidgets())
        NoWheelFocus(widget);
}

bool WheelRule::installed()
{
    return !Filter::instance().isNull();
}

bool WheelRule::takesTurn(const QWidget* widget)
{
    if (!widget || !WheelHoldsValue(widget))
        return true;
    // A list (no line to type into) that Tab passed onto is not aimed at: the user tabs on through
    // it, and a choice there may act at once.
    const auto* box = qobject_cast<const QComboBox*>(widget);
    if (box && !box->isEditable())
        return UserFocus::aimed(widget);
    return UserFocus::has(widget);
}

}  // namespace vz
