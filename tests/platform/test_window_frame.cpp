// The placement step on a real X display whose window manager frames the program's windows (the
// desktop harness runs this under Xvfb and openbox): a window whose frame the window manager
// changes after the window was placed keeps its frame on the screen and clear of the main window.
// The user takes a window's decorations away through openbox and later gives them back, with the
// program having sized the window in between to the room below the main window: the title bar
// and border come back around the client area, which would put the frame past the screen's
// bottom edge and over the main window. Frames are read from the X server (the window's place and
// its _NET_FRAME_EXTENTS), not from Qt.

#include "platform/windows/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

using namespace vz;

namespace {

xcb_connection_t* connection()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// The frame the X server has for top-level `w`: its client area where the window manager put it,
// with the margins of the window's _NET_FRAME_EXTENTS around it; none before the window is framed.
std::optional<QRect> xFrame(const QWidget& w)
{
    xcb_connection_t* c = connection();
    const xcb_window_t id = xcb_window_t(w.internalWinId());
    if (!c || !id)
        return std::nullopt;
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QRect> frame;
    if (p && p->format == 32 && xcb_get_property_value_length(p) == 16) {
        const auto* m = static_cast<const uint32_t*>(xcb_get_property_value(p));  // left right top bottom
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
        if (g && t)
            frame = QRect(t->dst_x - int(m[0]), t->dst_y - int(m[2]), g->width + int(m[0] + m[1]),
                          g->height + int(m[2] + m[3]));
        free(g);
        free(t);
    }
    free(p);
    return frame;
}

// Asks the window manager to take the decorations of `w` away or give them back, as its window
// menu's "Un/Decorate" does (openbox's own window state).
void undecorate(const QWidget& w, bool away)
{
    xcb_connection_t* c = connection();
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(w.internalWinId());
    e.type = atom("_NET_WM_STATE");
    e.data.data32[0] = away ? 1 : 0;
    e.data.data32[1] = atom("_OB_WM_STATE_UNDECORATED");
    e.data.data32[3] = 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// The window manager moves the client area of `w` to `to` (screen pixels), as when it applies a
// request of the program late and reads the place it asks for as the client area's.
void windowManagerPutsClientAt(const QWidget& w, QPoint to)
{
    xcb_connection_t* c = connection();
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(w.internalWinId());
    e.type = atom("_NET_MOVERESIZE_WINDOW");
    e.data.data32[0] = 10U | (1U << 8) | (1U << 9) | (2U << 12);  // static gravity, x and y, a pager
    e.data.data32[1] = uint32_t(to.x());
    e.data.data32[2] = uint32_t(to.y());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// Runs the event loop until `done` holds or `ms` pass; whether it held.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for `ms`: the window manager's answers and the placement step's later
// fittings settle.
void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

// The main window of `size` at the screen's top left, panel 1 in its status bar, registered
// with the placement step and shown.
void showMainWindow(QMainWindow& main, QSize size)
{
    auto* panel = new QLabel(QStringLiteral("Status"));
    main.statusBar()->addWidget(panel, 1);
    main.setCentralWidget(new QLabel(QStringLiteral("controls")));
    main.resize(size);
    main.move(0, 0);
    WindowPlacement::registerMainWindow(&main, panel);
    main.show();
}

TEST(WindowFrameOnTheDesktop, AFrameTheWindowManagerGrowsStaysOnTheScreenAndClearOfTheMainWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        GTEST_SKIP() << "needs an X display with a window manager (the desktop harness runs it)";

    QMainWindow main;
    showMainWindow(main, {1200, 300});
    ASSERT_TRUE(waitFor([&] { return xFrame(main).has_value(); }, 5000)) << "the main window was never framed";
    settle(500);

    // A window that the room below the main window holds, placed there.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Undecorated a while"));
    window.resize(900, 300);
    window.show();
    ASSERT_TRUE(waitFor([&] { return xFrame(window).has_value(); }, 5000)) << "the window was never framed";
    settle(800);
    const QRect screen = main.screen()->availableGeometry();
    const QRect first = *xFrame(window);
    ASSERT_TRUE(screen.contains(first)) << "placed off the screen at first";

    // The user takes its decorations away through the window manager, the program then gives it
    // the height of the room below the main window, and the user puts the decorations back.
    undecorate(window, true);
    ASSERT_TRUE(waitFor([&] { return xFrame(window) && xFrame(window)->height() - window.height() < 10; }, 5000))
        << "the window manager kept its title bar";
    settle(300);
    window.resize(window.width(), screen.bottom() + 1 - first.y());
    settle(800);
    undecorate(window, false);
    ASSERT_TRUE(waitFor([&] { return xFrame(window) && xFrame(window)->height() - window.height() >= 10; }, 5000))
        << "the window manager gave no title bar back";
    // The placement step fits the grown frame once the window manager has framed it again: waited
    // for (on a loaded machine that takes longer than a second), then judged after a quiet while.
    waitFor([&] {
        const std::optional<QRect> frame = xFrame(window);
        const std::optional<QRect> mainFrame = xFrame(main);
        return frame && mainFrame && screen.contains(*frame) && !frame->intersects(*mainFrame);
    }, 10000);
    settle(500);
    const std::optional<QRect> after = xFrame(window);
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(screen.contains(*after)) << "frame " << after->x() << ' ' << after->y() << ' ' << after->width()
                                          << 'x' << after->height() << " reaches past the screen "
                                          << screen.width() << 'x' << screen.height();
    EXPECT_FALSE(after->intersects(*xFrame(main))) << "frame " << after->x() << ' ' << after->y() << ' '
                                                   << after->width() << 'x' << after->height()
                                                   << " over the main window's";
    WindowPlacement::unregisterMainWindow(&main);
}

// A window the program placed, reported by the window manager with its client area where its
// frame belongs (the title bar a frame's width above and left of the place): a late answer to one
// of the program's requests, on a loaded machine. The window is set right, also when such an
// answer comes again after it was set right once in the same showing.
TEST(WindowFrameOnTheDesktop, AWindowWhoseClientAreaStandsWhereItsFrameBelongsIsSetRight)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        GTEST_SKIP() << "needs an X display with a window manager (the desktop harness runs it)";

    QMainWindow main;
    showMainWindow(main, {900, 200});
    ASSERT_TRUE(waitFor([&] { return xFrame(main).has_value(); }, 5000)) << "the main window was never framed";
    settle(500);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Answered late"));
    window.resize(500, 300);
    window.move(60, 100);
    window.show();
    ASSERT_TRUE(waitFor([&] { return xFrame(window).has_value(); }, 5000)) << "the window was never framed";
    settle(1000);
    const QPoint placed = xFrame(window)->topLeft();
    for (int answer = 1; answer <= 2; ++answer) {
        SCOPED_TRACE(answer);
        windowManagerPutsClientAt(window, placed);
        ASSERT_TRUE(waitFor([&] { return xFrame(window) && xFrame(window)->topLeft() != placed; }, 3000))
            << "the window manager did not move the window";
        settle(1500);
        const QPoint at = xFrame(window)->topLeft();
        EXPECT_EQ(at, placed) << "frame at " << at.x() << ',' << at.y() << ", placed at " << placed.x() << ','
                              << placed.y();
    }
    WindowPlacement::unregisterMainWindow(&main);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
