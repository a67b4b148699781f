#pragma once

// The progress window frmStatus: one message line and one bar that long
// waits show. One instance for the program: frmStatus() loads it (hidden)
// when it is not loaded, which places it over the main window and starts its
// 10 ms tick. Each tick raises the bar's Value and Max by one together, so a
// caller can use Value as a tick count for its time-out; a tick that finds
// the window hidden unloads it. Showing the window starts the tick again (a
// caller that wants it stopped, like the device-ID change, switches it off
// after showing).
//
// The window's look is a view that the widget library installs; without one
// the window exists without pixels (tests, logic).
//
// Keep no reference across a wait: the user may close the window, which
// unloads it, and the next frmStatus() loads a fresh one.

#include "platform/system/Waiter.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

namespace vz {

class ProgressWindow;

// The window's pixels.
class ProgressWindowView {
public:
    virtual ~ProgressWindowView();
    virtual void setMessage(const QString& text) = 0;
    virtual void setBar(double value, double max) = 0;
    virtual void setShown(bool shown) = 0;
    virtual void placeAt(int leftTw, int topTw) = 0; // twips
    // The window unloads: the view goes (a widget may be inside its own event handler).
    virtual void dispose() { delete this; }
};

class ProgressWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 10;
    static constexpr int kWidthTw = 6375;
    static constexpr int kHeightTw = 1005;

    using ViewFactory = std::function<std::unique_ptr<ProgressWindowView>(ProgressWindow&)>;

    // The one instance, loaded hidden when it is not loaded.
    static ProgressWindow& frmStatus();
    static bool isLoaded();
    // Installs the factory of the window's pixels (the widget library does).
    static void setViewFactory(ViewFactory factory);
    // The main window's left, top, width and height in twips, read at each load.
    static void setMainGeometry(std::function<QRect()> geometryTwips);

    // txtStatus.Caption
    QString message() const { return message_; }
    void setMessage(const QString& text);
    // ProgStatus.Max and .Value
    double max() const { return max_; }
    double value() const { return value_; }
    void setMax(double max);
    void setValue(double value);

    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    // tmrStatus.Enabled
    bool isTimerEnabled() const { return timer_.isActive(); }
    void setTimerEnabled(bool enabled);

    // Where the load placed the window (twips).
    QPoint positionTwips() const { return position_; }

    // Unloads at once; the next frmStatus() loads a fresh window.
    void unload();
    // The user closed the window with its close box.
    void userClosed() { unload(); }

private:
    ProgressWindow();
    void load();
    void tick();

    QString message_;
    double max_ = 100;
    double value_ = 0;
    bool visible_ = false;
    QPoint position_;
    ClockTimer timer_;
    std::unique_ptr<ProgressWindowView> view_;
};

// The program's progress window (frmStatus).
inline ProgressWindow& frmStatus()
{
    return ProgressWindow::frmStatus();
}

} // namespace vz
