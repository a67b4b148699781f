/*
 * Runs the single progress window as stored values plus a timer, with an optional view that is
 * told of changes. frmStatus() creates and loads the instance on demand, reading the shared view
 * factory and main geometry, so both have to be installed before that. tick() advances the bar and
 * ends a hidden window through unload(), after which frmStatus() makes a new one.
 */
#include "shell/ProgressWindow.h"

#include <QPointer>

namespace vz {

ProgressWindowView::~ProgressWindowView() = default;

namespace {
QPointer<ProgressWindow> loadedWindow;
ProgressWindow::ViewFactory viewFactory;
std::function<QRect()> mainGeometry;
} // namespace

ProgressWindow::ProgressWindow()
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &ClockTimer::timeout, this, &ProgressWindow::tick);
}

ProgressWindow& ProgressWindow::frmStatus()
{
    if (!loadedWindow) {
        auto* w = new ProgressWindow;
        // Set before load(), so a frmStatus() call from within the view factory finds this window
        // instead of creating another.
        loadedWindow = w;
        w->load();
    }
    return *loadedWindow;
}

bool ProgressWindow::isLoaded()
{
    return !loadedWindow.isNull();
}

void ProgressWindow::setViewFactory(ViewFactory factory)
{
    viewFactory = std::move(factory);
}

void ProgressWindow::setMainGeometry(std::function<QRect()> geometryTwips)
{
    mainGeometry = std::move(geometryTwips);
}

void ProgressWindow::load()
{
    // Over the middle of the main window, as it stands now.
    const QRect m = mainGeometry ? mainGeometry() : QRect();
    // A main window at 0, 0 of 15000 by 10000 twips gives the position 4250, 4300.
    position_ = QPoint(int(m.left() + m.width() / 2.0f - 3250.0f), int(m.top() + m.height() / 2.0f - 700.0f));
    if (viewFactory)
        view_ = viewFactory(*this);
    if (view_) {
        view_->placeAt(position_.x(), position_.y());
        view_->setMessage(message_);
        view_->setBar(value_, max_);
    }
    timer_.start();
}

void ProgressWindow::setMessage(const QString& text)
{
    message_ = text;
    if (view_)
        view_->setMessage(text);
}

void ProgressWindow::setMax(double max)
{
    max_ = max;
    if (view_)
        view_->setBar(value_, max_);
}

void ProgressWindow::setValue(double value)
{
    value_ = value;
    if (view_)
        view_->setBar(value_, max_);
}

void ProgressWindow::setVisible(bool visible)
{
    // Hiding does not unload here; the next tick finds visible_ false and does it.
    visible_ = visible;
    if (visible)
        timer_.start();
    if (view_)
        view_->setShown(visible);
}

void ProgressWindow::setTimerEnabled(bool enabled)
{
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void ProgressWindow::unload()
{
    timer_.stop();
    visible_ = false;
    // release() gives up ownership first, because dispose() by default deletes the view itself.
    if (view_)
        view_.release()->dispose();
    // Cleared now, since deleteLater() leaves the object alive for a while and frmStatus() must
    // not hand it out again.
    if (loadedWindow == this)
        loadedWindow = nullptr;
    // unload() can run inside tick(), called by this object's own timer, so the deletion waits for
    // the event loop.
    deleteLater();
}

void ProgressWindow::tick()
{
    // A bar value beyond its maximum is refused like a failed tick: the window goes.
    if (value_ + 1 > max_) {
        unload();
        return;
    }
    // Raising both keeps their distance: 0 of 100 becomes 30 of 130 after 30 ticks.
    value_ += 1;
    max_ += 1;
    if (view_)
        view_->setBar(value_, max_);
    if (visible_)
        return;
    timer_.stop();
    WaitMs(0);
    unload();
}

} // namespace vz
