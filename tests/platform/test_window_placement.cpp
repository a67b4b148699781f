// The placement step on a desktop of three screens, a laptop's (1366x768), a second one
// (1280x1024) to its right and a small one (1024x600) right of that: a window the program shows
// or moves is fitted into the screen it is on and clear of the main window; a window the user
// drags through the window manager stays where the user put it, also over the main window or on
// the second screen, until the program moves or hides it; moving the main window moves no other
// window, and growing it by the program fits the windows the program placed again; the main
// window takes at most half the height of a screen under 768 px. The program
// sets up its own desktop: the offscreen platform with the three screens, however it is run.

#include "platform/WindowPlacement.h"

#include "SettleWindows.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace vz;
using vz::test::settleWindows;

namespace {

class WindowPlacementTest;

struct PlacementCase {
    const char* name;
    // What the program and the user do with the window (shown and fitted before).
    std::function<void(WindowPlacementTest&)> act;
    // Where its frame's top-left must stand afterwards (within the frame's own width, which the
    // window system adds once a window is first shown), and on which screen.
    std::function<QPoint(const WindowPlacementTest&)> expected;
    int screen;
    // Panel 1 of the main window's status bar stays in sight (not where the user covered it).
    bool panelInSight;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 3) << "runs on the offscreen platform with three screens";
        main = std::make_unique<QMainWindow>();
        main->setWindowTitle(QStringLiteral("Main"));
        auto* central = new QWidget;
        central->setFixedSize(600, 150);
        main->setCentralWidget(central);
        panel = new QLabel(QStringLiteral("Ready"));
        main->statusBar()->addWidget(panel, 1);
        WindowPlacement::registerMainWindow(main.get(), panel);
        main->move(0, 0);
        main->show();
        settleWindows();
        tool = std::make_unique<QWidget>();
        tool->setWindowTitle(QStringLiteral("Diagnostics"));
        tool->resize(400, 300);
    }
    void TearDown() override
    {
        tool.reset();
        WindowPlacement::unregisterMainWindow(main.get());
        main.reset();
    }

public:
    static QRect screenArea(int index) { return QGuiApplication::screens().at(index)->availableGeometry(); }
    QRect mainFrame() const { return main->frameGeometry(); }
    // The program shows the window at the place its code gave it.
    void programShows(QPoint at)
    {
        tool->move(at);
        tool->show();
        settleWindows();
    }
    void programMoves(QPoint to)
    {
        tool->move(to);
        settleWindows();
    }
    void programResizes(QSize size)
    {
        tool->resize(size);
        settleWindows();
    }
    // The program hides the window (its code, not the user) and shows it again.
    void programHidesAndShows()
    {
        tool->hide();
        settleWindows();
        tool->show();
        settleWindows();
    }
    // The user drags a window's frame: the window manager moves it, and the window system tells
    // the program where it now stands.
    static void userDrags(QWidget& w, QPoint to)
    {
        w.windowHandle()->setFramePosition(to);
        settleWindows();
    }

    std::unique_ptr<QMainWindow> main;
    QLabel* panel = nullptr;
    std::unique_ptr<QWidget> tool;
};

const PlacementCase kCases[] = {
    // Shown over the main window: just below its frame, at the left its code gave it.
    {"ShownOverTheMainWindowGoesBelowIt", [](WindowPlacementTest& t) { t.programShows({100, 60}); },
     [](const WindowPlacementTest& t) { return QPoint(100, t.mainFrame().bottom() + 1); }, 0, true},
    // Shown partly off the laptop's screen: moved in.
    {"ShownPartlyOffTheScreenIsMovedOn", [](WindowPlacementTest& t) { t.programShows({1000, 700}); },
     [](const WindowPlacementTest& t) {
         const QRect a = WindowPlacementTest::screenArea(0);
         return QPoint(a.right() + 1 - t.tool->frameGeometry().width(), a.bottom() + 1 - t.tool->frameGeometry().height());
     },
     0, true},
    // Dragged over the main window's top-left corner: it stays there, also when the user then
    // drags the main window and when the program resizes it.
    {"UserDragOverTheMainWindowIsKept",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {10, 10});
         WindowPlacementTest::userDrags(*t.main, {300, 200});
         t.programResizes({420, 320});
     },
     [](const WindowPlacementTest&) { return QPoint(10, 10); }, 0, false},
    // Dragged to the second screen: it stays there when the program resizes it, and when the
    // user drags the main window.
    {"UserDragToTheSecondScreenIsKept",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {1366 + 200, 300});
         t.programResizes({500, 400});
         WindowPlacementTest::userDrags(*t.main, {40, 30});
     },
     [](const WindowPlacementTest&) { return QPoint(1366 + 200, 300); }, 1, false},
    // The program moves a window the user had dragged: fitted again, below the main window.
    {"ProgramMoveAfterAUserDragIsFitted",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {10, 10});
         t.programMoves({20, 20});
     },
     [](const WindowPlacementTest& t) { return QPoint(20, t.mainFrame().bottom() + 1); }, 0, true},
    // The program hides a window the user had dragged over the main window and shows it again:
    // it opens as a window the program opens, below the main window at the left it stood at.
    {"ProgramHideEndsTheUserPlacement",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {10, 10});
         t.programHidesAndShows();
     },
     [](const WindowPlacementTest& t) { return QPoint(10, t.mainFrame().bottom() + 1); }, 0, true},
    // Where the user put it is clear of the main window (the second screen): hidden and shown
    // again by the program, it opens there.
    {"ProgramHideKeepsAPlaceClearOfTheMainWindow",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {1366 + 200, 300});
         t.programHidesAndShows();
     },
     [](const WindowPlacementTest&) { return QPoint(1366 + 200, 300); }, 1, false},
    // The program moves a window partly off the second screen: fitted into that screen, not
    // pulled back to the main window's.
    {"ProgramMoveOnTheSecondScreenIsFittedThere",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         t.programMoves({1366 + 1100, 900});
     },
     [](const WindowPlacementTest& t) {
         const QRect a = WindowPlacementTest::screenArea(1);
         return QPoint(a.right() + 1 - t.tool->frameGeometry().width(), a.bottom() + 1 - t.tool->frameGeometry().height());
     },
     1, false},
    // The program grows the main window (a panel of controls shown) over a window it placed
    // below it: that window is fitted again, below the main window's new frame.
    {"MainWindowGrownByTheProgramRefitsTheWindowsItPlaced",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         t.main->centralWidget()->setFixedSize(600, 300);
         settleWindows();
     },
     [](const WindowPlacementTest& t) { return QPoint(100, t.mainFrame().bottom() + 1); }, 0, true},
    // The window system reports the window a pixel from where the program put it (the window
    // manager framing it): not the user's place, so it is fitted again too.
    {"WindowManagersMoveToThePlacedPositionIsNotTheUsers",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, t.tool->frameGeometry().topLeft() + QPoint(1, 0));
         t.main->centralWidget()->setFixedSize(600, 300);
         settleWindows();
     },
     [](const WindowPlacementTest& t) { return QPoint(101, t.mainFrame().bottom() + 1); }, 0, true},
    // A window the user dragged stays where the user put it when the program grows the main
    // window over it.
    {"MainWindowGrownByTheProgramKeepsTheUsersPlace",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {120, 250});
         t.main->centralWidget()->setFixedSize(600, 300);
         settleWindows();
     },
     [](const WindowPlacementTest&) { return QPoint(120, 250); }, 0, false},
    // The main window leaves no room below or beside it that takes the window, which its code
    // shows over panel 1: it goes up over the main window's controls, just above panel 1.
    {"NoFreeRoomGoesOverTheControlsAbovePanel1",
     [](WindowPlacementTest& t) {
         t.main->centralWidget()->setFixedSize(1300, 600);
         settleWindows();
         t.programShows({100, 500});
     },
     [](const WindowPlacementTest& t) {
         return QPoint(100, t.panel->mapToGlobal(QPoint(0, 0)).y() - t.tool->frameGeometry().height());
     },
     0, true},
};

TEST_P(WindowPlacementTest, ShownAndProgramMovesFittedUserMovesKept)
{
    const PlacementCase& c = GetParam();
    c.act(*this);
    const QRect frame = tool->frameGeometry();
    const QPoint expected = c.expected(*this);
    const int border = frame.width() - tool->width();
    EXPECT_LE((frame.topLeft() - expected).manhattanLength(), border)
        << "frame at " << frame.x() << "," << frame.y() << " (" << frame.width() << "x" << frame.height()
        << "), expected at " << expected.x() << "," << expected.y();
    EXPECT_TRUE(screenArea(c.screen).contains(frame)) << "not inside screen " << c.screen;
    if (c.panelInSight) {
        const QRect panelRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
        EXPECT_FALSE(frame.intersects(panelRect)) << "covers panel 1";
    }
}

// The main window with controls 420 px high: whole on the laptop's screen (768 px high), on the
// small screen (600 px) at most half its height, its controls scrolling.
TEST_F(WindowPlacementTest, TheMainWindowTakesAtMostHalfOfAScreenUnder768Px)
{
    main->centralWidget()->setFixedSize(900, 420);
    settleWindows();
    const struct {
        int screen;
        bool whole;
    } cases[] = {{0, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect area = screenArea(c.screen);
        main->move(area.topLeft());
        settleWindows();
        const QRect frame = main->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        if (c.whole) {
            EXPECT_GE(main->centralWidget()->height(), 420) << "controls whole";
        } else {
            EXPECT_LE(frame.height(), area.height() / 2);
            auto* scroll = main->findChild<QScrollArea*>(QStringLiteral("placementScrollArea"));
            ASSERT_NE(scroll, nullptr) << "the controls scroll";
            EXPECT_LT(scroll->viewport()->height(), 420);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.name); });

}  // namespace

// Two screens side by side on the offscreen platform, whatever the environment asks for.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("two-screens.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens":[
{"name":"laptop","x":0,"y":0,"width":1366,"height":768,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
{"name":"second","x":1366,"y":0,"width":1280,"height":1024,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
{"name":"small","x":2646,"y":0,"width":1024,"height":600,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qunsetenv("QT_SCALE_FACTOR");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
