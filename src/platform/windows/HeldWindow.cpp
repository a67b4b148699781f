/*
 * Marks a closing window with a dynamic property on the widget itself, which the checks for
 * showing it again or letting it go then read.
 */
#include "platform/windows/HeldWindow.h"

#include <QVariant>
#include <QWidget>

namespace vz {

namespace {

constexpr const char* kClosing = "vzCloseUnderWay";

}  // namespace

void SetClosing(QWidget* window, bool closing)
{
    // An invalid QVariant removes the property, which then reads as false.
    if (window)
        window->setProperty(kClosing, closing ? QVariant(true) : QVariant());
}

bool Closing(const QWidget* window)
{
    return window && window->property(kClosing).toBool();
}

bool ShowAgain(const QWidget* window)
{
    return window && !Closing(window) && (window->isVisible() || !window->testAttribute(Qt::WA_DeleteOnClose));
}

void LetGo(QWidget* old)
{
    if (old && Closing(old))
        old->setAttribute(Qt::WA_DeleteOnClose);
}

void Present(QWidget* window)
{
    if (!window)
        return;
    // A maximised window also comes back at its normal size; full screen is kept.
    window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace vz
