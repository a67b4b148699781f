// The placement step on a desktop of five screens side by side, a laptop's (1366x768), a second
// one (1280x1024), a small one (1024x600), a 1280x720 one and a 1920x1080 one at scale 2: a
// window the program shows or moves is fitted into the screen it is on, clear of the main window
// and of the program's other shown windows; a window the user drags through the window manager
// stays where the user put it, also over the main window or on the second screen, until the
// program moves or hides it; moving the main window moves no other window, and growing it by the
// program fits the windows the program placed again; the main window takes at most half the
// height of a screen under 768 px. The program sets up its own desktop: the offscreen platform
// with the five screens, however it is run.

#include "platform/windows/WindowPlacement.h"

#include "SettleWindows.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
#include <ostream>

using namespace vz;
using vz::test::settleWindows;

namespace {

class WindowPlacementTest;

QString rectText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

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

// The desktop with the main window (controls 600x150, panel 1 in its status bar) at the top left
// of the laptop's screen, and a window of the program not shown yet.
class PlacementDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 5) << "runs on the offscreen platform with five screens";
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
    // The main window as at access level 7 on the 1280x720 screen (its controls 765x575, so half
    // the screen high), at the screen's top left: the screen's area.
    QRect mainAtLevel7On1280x720()
    {
        const QRect area = screenArea(3);
        main->centralWidget()->setFixedSize(765, 575);
        main->move(area.topLeft());
        settleWindows();
        return area;
    }
    // Another window of the program shown by its code at `at`, `size` large.
    static void codeShows(QWidget& w, const QString& title, QSize size, QPoint at)
    {
        w.setWindowTitle(title);
        w.resize(size);
        w.move(at);
        w.show();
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

class WindowPlacementTest : public PlacementDesktop, public ::testing::WithParamInterface<PlacementCase> {};

const PlacementCase kCases[] = {
    // Shown over the main window: just below its frame, at the left its code gave it.
    {"ShownOverTheMainWindowGoesBelowIt", [](WindowPlacementTest& t) { t.programShows({100, 60}); },
     [](const WindowPlacementTest& t) { return QPoint(100, t.mainFrame().bottom() + 1); }, 0, true},
    // The window manager applies the place the window's code gave it after the placement step
    // moved it (its first request, late on a loaded machine): not the user's drag, so the window
    // goes back below the main window, where a later fitting keeps it.
    {"WindowManagerApplyingTheCodesPlaceLateIsNotTheUsers",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         WindowPlacementTest::userDrags(*t.tool, {100, 60});
         t.programResizes(t.tool->size() + QSize(0, 20));
     },
     [](const WindowPlacementTest& t) { return QPoint(100, t.mainFrame().bottom() + 1); }, 0, true},
    // The placement step moves the window twice (the main window grew after it opened) and the
    // window manager answers the first move after the second: not the user's drag either, so a
    // later fitting keeps it below the main window, not over it.
    {"WindowManagerApplyingAnEarlierPlacementLateIsNotTheUsers",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         const QPoint first = t.tool->frameGeometry().topLeft();
         t.main->centralWidget()->setFixedSize(600, 250);
         settleWindows();
         WindowPlacementTest::userDrags(*t.tool, first);
         t.programResizes(t.tool->size() + QSize(0, 20));
     },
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
    // The program sizes the window right after it opens (as Volume does) and the user drags it
    // at once: the move comes at the size the code asked, which the placement kept, so it is the
    // user's and not the window manager's answer to the resize. Kept.
    {"UserDragRightAfterTheProgramsResizeIsKept",
     [](WindowPlacementTest& t) {
         t.programShows({100, 60});
         t.programResizes({420, 320});
         WindowPlacementTest::userDrags(*t.tool, {120, 250});
     },
     [](const WindowPlacementTest&) { return QPoint(120, 250); }, 0, false},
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
    // The same window over the controls, then panel 1 takes a second line while the main window
    // keeps its size (the screen holds it no taller): the window goes up with panel 1's top.
    {"Panel1GrownUnderAWindowOverTheControlsFitsItAgain",
     [](WindowPlacementTest& t) {
         t.main->centralWidget()->setFixedSize(1300, 600);
         settleWindows();
         t.programShows({100, 500});
         t.main->setFixedSize(t.main->size());
         t.main->centralWidget()->setMinimumSize(1300, 400);
         t.main->centralWidget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
         settleWindows();
         t.panel->setMinimumHeight(t.panel->height() * 3);
         settleWindows();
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
TEST_F(PlacementDesktop, TheMainWindowTakesAtMostHalfOfAScreenUnder768Px)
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

// A window whose layout can be squeezed low (a report preview, a text) beside a main window that
// leaves a room below it lower than a third of the laptop's screen: it opens at least a third of
// the screen high, in the room right of the main window, not as a strip below it.
TEST_F(PlacementDesktop, AWindowIsNotSqueezedIntoAStrip)
{
    main->centralWidget()->setFixedSize(880, 540);
    settleWindows();
    auto* layout = new QVBoxLayout(tool.get());
    layout->addWidget(new QTextEdit);
    tool->resize(800, 600);
    programShows({0, 0});
    const QRect frame = tool->frameGeometry();
    const QRect area = screenArea(0);
    EXPECT_LT(area.bottom() - mainFrame().bottom(), area.height() / 3) << "the room below is a strip";
    EXPECT_GE(frame.height(), WindowPlacement::leastUsableFrame(area).height())
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_FALSE(frame.intersects(mainFrame()));
    EXPECT_TRUE(area.contains(frame));
}

// A window that no free room holds goes over the main window's controls, below the controls the
// main window keeps in sight (a selector at the top of its controls), above panel 1.
TEST_F(PlacementDesktop, AWindowOverTheControlsLeavesTheKeptControlsInSight)
{
    auto* selector = new QLabel(QStringLiteral("Sensor No. Selected:"), main->centralWidget());
    selector->setGeometry(0, 0, 200, 30);
    WindowPlacement::keepInSight({selector});
    main->centralWidget()->setFixedSize(1300, 600);
    settleWindows();
    programShows({100, 100});
    const QRect frame = tool->frameGeometry();
    const QRect kept(selector->mapToGlobal(QPoint(0, 0)), selector->size());
    const QRect panelRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    EXPECT_TRUE(frame.intersects(mainFrame())) << "no free room: over the controls";
    EXPECT_FALSE(frame.intersects(kept)) << "frame at " << frame.y() << ", the selector ends at " << kept.bottom();
    EXPECT_FALSE(frame.intersects(panelRect));
}

// A window closed and opened again comes back where it first opened (1280x720, the main window
// as at access level 7, half the screen high): the Info screen right of the main window, then
// Tracking, whose layout shows its rows whole at the size its code gives it (730 px high) and at
// least 470 px. No room holds it whole: it first opens scrolling in the room below the main window.
// Opened again it wants the size it wanted then, not its scrolled content's least size (which the
// room right of the main window would hold but for Info: it went over Info).
TEST_F(PlacementDesktop, AWindowThatScrollsComesBackWhereItFirstOpened)
{
    const QRect area = mainAtLevel7On1280x720();
    QWidget info;
    codeShows(info, QStringLiteral("Info"), {480, 560}, area.topLeft() + QPoint(0, 133));
    QWidget tracking;
    tracking.setWindowTitle(QStringLiteral("Tracking"));
    auto* rows = new QLabel(QStringLiteral("rows"));
    rows->setMinimumSize(400, 450);
    (new QVBoxLayout(&tracking))->addWidget(rows);
    tracking.resize(480, 730);
    const QPoint codePlace = area.topLeft() + QPoint(80, 213);
    const auto open = [&] {
        tracking.move(codePlace);
        tracking.show();
        settleWindows();
        return tracking.frameGeometry();
    };
    const QRect first = open();
    ASSERT_FALSE(first.intersects(info.frameGeometry())) << rectText(first).toStdString();
    ASSERT_GT(first.top(), main->frameGeometry().bottom()) << "below the main window: " << rectText(first).toStdString();
    for (int round = 1; round <= 3; ++round) {
        tracking.hide();
        settleWindows();
        const QRect again = open();
        EXPECT_EQ(again, first) << "round " << round << ": " << rectText(again).toStdString() << ", first "
                                << rectText(first).toStdString() << ", Info at "
                                << rectText(info.frameGeometry()).toStdString();
    }
}

// On a loaded desktop the window manager applies the program's requests late, one after another,
// and reports the window at each: a window opened again is first framed a little off where it
// was placed (and set right), then reported at the place of an earlier request taken for its
// client area's (the title bar a frame's width above where it was placed). Each such late report
// within a frame's width of the place, after the window was set right, is set right as well: the
// window ends where it was placed, not where the last late answer left it.
TEST_F(PlacementDesktop, LateAnswersOfTheWindowManagerAfterTheFrameWasSetRightAreSetRightToo)
{
    programShows({100, 60});
    const QPoint placed = tool->frameGeometry().topLeft();
    const QMargins m = tool->windowHandle()->frameMargins();
    const QPoint clientWhereFrameBelongs(-m.left(), -m.top());
    const struct {
        const char* name;
        std::vector<QPoint> reports;  // where the window manager reports the frame, from `placed`
    } cases[] = {
        {"one border right, then the client area where the frame belonged", {{1, 0}, clientWhereFrameBelongs}},
        {"a title bar lower, then one border right", {{0, std::max(1, m.top())}, {1, 0}}},
        {"one border right twice, set right in between", {{1, 0}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        programHidesAndShows();
        ASSERT_EQ(tool->frameGeometry().topLeft(), placed);
        for (const QPoint& off : c.reports)
            userDrags(*tool, placed + off);
        const QPoint at = tool->frameGeometry().topLeft();
        EXPECT_EQ(at, placed) << "frame at " << at.x() << "," << at.y() << ", placed at " << placed.x() << ","
                              << placed.y() << " (margins " << m.left() << "," << m.top() << ")";
    }
}

// On a loaded desktop the window manager answers requests late: a window first fitted narrow
// beside the main window and then at another size below it (Tracking at scale 2) was reported
// again at its earlier size after the second fitting, and Qt's next move of it asked for the
// place at that size: the window system held a size the placement step had not given last. A
// fitting that runs then (for a late report's place) asks for the place and size it gave: the
// window ends at its placed frame, whichever size the late report carries.
TEST_F(PlacementDesktop, AnEarlierSizeTheWindowManagerReportsLateIsSetRight)
{
    programShows({100, 400});
    const QSize first = tool->size();
    programResizes(first + QSize(20, 20));
    const QRect placed = tool->geometry();
    ASSERT_EQ(placed.size(), first + QSize(20, 20));
    const struct {
        const char* name;
        QSize reported;
    } cases[] = {
        {"narrower and shorter", {191, 257}},
        {"taller", placed.size() + QSize(0, 40)},
        {"the size first placed", first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The late report, not delivered yet as the fitting runs.
        tool->windowHandle()->setGeometry(QRect(placed.topLeft(), c.reported));
        WindowPlacement::fit(tool.get());
        settleWindows();
        EXPECT_EQ(rectText(tool->windowHandle()->geometry()).toStdString(), rectText(placed).toStdString());
        EXPECT_EQ(rectText(tool->geometry()).toStdString(), rectText(placed).toStdString());
    }
}

// A window whose own scroll area needs more room than the size its code gives it (a parameter
// screen's rows) opens grown by that, and comes back at that size when opened again (it came back
// at its code's size once the need was measured at the grown size, where it is none).
TEST_F(PlacementDesktop, AWindowGrownForItsOwnScrollAreaComesBackAtThatSize)
{
    auto* rows = new QScrollArea;
    rows->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setMinimumSize(500, 150);
    rows->setWidget(content);
    (new QVBoxLayout(tool.get()))->addWidget(rows);
    tool->resize(300, 200);
    programShows({100, 400});
    const QRect first = tool->frameGeometry();
    ASSERT_GE(rows->viewport()->width(), 500) << "grown for its rows: " << rectText(first).toStdString();
    for (int round = 1; round <= 2; ++round) {
        tool->hide();
        settleWindows();
        programShows({100, 400});
        EXPECT_EQ(tool->frameGeometry(), first)
            << "round " << round << ": " << rectText(tool->frameGeometry()).toStdString() << ", first "
            << rectText(first).toStdString();
    }
}

// A parameter screen opened beside a window below the main window, where the only free part is
// narrower than its rows (1280x720, the main window half the screen high, Info right of it): its
// rows show whole across, scrolling only up and down, whether they were shown before the window
// opened or read and shown after (it was left 199 px wide, each row cut).
TEST_F(PlacementDesktop, AWindowsRowsShowWholeAcrossWhereItOpens)
{
    const QRect area = mainAtLevel7On1280x720();
    QWidget info;
    codeShows(info, QStringLiteral("Info"), {480, 560}, area.topLeft() + QPoint(767, 133));
    QWidget setup;
    codeShows(setup, QStringLiteral("Advanced Setup"), {513, 720}, area.topLeft() + QPoint(53, 213));
    const int freeWidth = main->frameGeometry().right() - setup.frameGeometry().right();
    ASSERT_TRUE(freeWidth > 100 && freeWidth < 250) << "a free part narrower than the rows below the main window: "
                                                   << rectText(setup.frameGeometry()).toStdString();
    for (const bool rowsAfterShow : {false, true}) {
        SCOPED_TRACE(rowsAfterShow ? "rows shown after the window" : "rows shown with the window");
        QWidget tracking;
        tracking.setWindowTitle(QStringLiteral("Tracking"));
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* rows = new QWidget;
        auto* grid = new QGridLayout(rows);
        std::vector<QWidget*> shownLater;
        for (int r = 0; r < 14; ++r) {
            auto* label = new QLabel(QStringLiteral("Search 1st(%):"));
            auto* box = new QLineEdit(QStringLiteral("50.0"));
            box->setMinimumWidth(140);
            grid->addWidget(label, r, 0);
            grid->addWidget(box, r, 1);
            if (rowsAfterShow) {
                label->hide();
                box->hide();
                shownLater.insert(shownLater.end(), {label, box});
            }
        }
        scroll->setWidget(rows);
        (new QVBoxLayout(&tracking))->addWidget(scroll);
        tracking.resize(480, 720);
        tracking.move(area.topLeft() + QPoint(80, 213));
        tracking.show();
        settleWindows();
        for (QWidget* w : shownLater)
            w->show();
        settleWindows();
        const QRect frame = tracking.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << rectText(frame).toStdString();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
            << "rows cut at " << rectText(frame).toStdString() << ": viewport " << scroll->viewport()->width()
            << " for rows " << rows->minimumSizeHint().width();
        EXPECT_FALSE(frame.intersects(main->geometry())) << rectText(frame).toStdString();
    }
}

// A window of fixed size, its controls placed by position, that its code makes taller than the
// screen while it opens (as Volume does at access level 7): its content goes into a scroll area
// the screen holds. The window manager then applies the size the code asked for (late, on a
// loaded machine, after the placement's own resize): not the user's resize, so the window is
// fitted again, not left over the screen's edge and panel 1.
TEST_F(PlacementDesktop, TheWindowManagersLateAnswerToTheCodesSizeIsFittedAgain)
{
    auto* last = new QLineEdit(tool.get());
    tool->setFixedSize(704, 452);
    last->setGeometry(10, 420, 200, 24);
    programShows({0, 0});
    tool->setFixedSize(704, 900);
    last->setGeometry(10, 870, 200, 24);
    settleWindows();
    const QSize placed = tool->size();
    ASSERT_LT(placed.height(), 900) << "the screen holds no window 900 px high";
    tool->windowHandle()->resize(QSize(704, 900));
    settleWindows();
    ASSERT_EQ(tool->windowHandle()->height(), tool->height());
    const QRect frame = tool->frameGeometry();
    EXPECT_TRUE(screenArea(0).contains(frame)) << rectText(frame).toStdString();
    EXPECT_EQ(tool->size(), placed);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowPlacementTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.name); });

// ---- Windows shown one after another

struct ShownOneAfterAnother {
    const char* name;
    int screen; // 3: 1280x720; 4: 1920x1080 at scale 2 (960x540 to the windows)
    // The windows' sizes, shown in this order at the places their code gives them, 27 px apart
    // (400 twips), over the main window.
    std::vector<QSize> sizes;
    // The screen has room for all of them clear of the main window and of each other.
    bool room;
    // The program then grows the main window's controls to this height.
    int mainGrowsTo;
};

void PrintTo(const ShownOneAfterAnother& c, std::ostream* os)
{
    *os << c.name;
}

class WindowsShownOneAfterAnother : public PlacementDesktop,
                                    public ::testing::WithParamInterface<ShownOneAfterAnother> {};

const ShownOneAfterAnother kShownOneAfterAnother[] = {
    {"ThreeWindowsAt1280x720", 3, {{500, 300}, {450, 280}, {400, 250}}, true, 0},
    {"ThreeWindowsAt1920x1080Scale2", 4, {{380, 220}, {380, 220}, {300, 160}}, true, 0},
    // The main window grown by the program: the three are fitted again, still apart.
    {"ThreeWindowsAt1280x720MainWindowGrown", 3, {{500, 300}, {450, 280}, {400, 250}}, true, 300},
    // No room left for the third beside the main window and the other two: it covers as little
    // of them as it can, and never the main window's panel 1.
    {"NoRoomForTheThirdAt1920x1080Scale2", 4, {{420, 300}, {420, 300}, {400, 250}}, false, 0},
};

TEST_P(WindowsShownOneAfterAnother, NoneCoversAnotherOrTheMainWindow)
{
    const ShownOneAfterAnother& c = GetParam();
    const QRect area = screenArea(c.screen);
    main->move(area.topLeft());
    settleWindows();
    ASSERT_TRUE(area.contains(main->frameGeometry()));
    std::vector<std::unique_ptr<QWidget>> windows;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(QStringLiteral("Window %1").arg(i + 1));
        w->resize(c.sizes[i]);
        w->move(area.topLeft() + QPoint(100, 60) + int(i) * QPoint(27, 27));
        w->show();
        settleWindows();
        windows.push_back(std::move(w));
    }
    if (c.mainGrowsTo) {
        main->centralWidget()->setFixedSize(600, c.mainGrowsTo);
        settleWindows();
    }
    const QRect mainFrame = main->frameGeometry();
    const QRect panelRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    SCOPED_TRACE(("screen " + rectText(area) + ", main window " + rectText(mainFrame)).toStdString());
    for (size_t i = 0; i < windows.size(); ++i) {
        const QRect frame = windows[i]->frameGeometry();
        const std::string at = windows[i]->windowTitle().toStdString() + " at " + rectText(frame).toStdString();
        EXPECT_TRUE(area.contains(frame)) << at << " is not inside the screen";
        EXPECT_FALSE(frame.intersects(panelRect)) << at << " covers panel 1";
        EXPECT_EQ(windows[i]->size(), c.sizes[i]) << at << " is not at its content's size";
        if (c.room || i + 1 < windows.size()) {
            EXPECT_FALSE(frame.intersects(mainFrame)) << at << " covers the main window";
            for (size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(frame.intersects(windows[j]->frameGeometry()))
                    << at << " covers " << windows[j]->windowTitle().toStdString() << " at "
                    << rectText(windows[j]->frameGeometry()).toStdString();
            }
        } else {
            // Beside the main window, covering less of the others than where its code put it,
            // just below the main window, does.
            EXPECT_FALSE(frame.intersects(mainFrame)) << at << " covers the main window";
            const QRect below(QPoint(area.left() + 100 + int(i) * 27, mainFrame.bottom() + 1), frame.size());
            qint64 covers = 0;
            qint64 coversBelow = 0;
            for (size_t j = 0; j < i; ++j) {
                const QRect other = windows[j]->frameGeometry();
                covers += qint64((frame & other).width()) * (frame & other).height();
                coversBelow += qint64((below & other).width()) * (below & other).height();
            }
            EXPECT_LT(covers, coversBelow) << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowsShownOneAfterAnother, ::testing::ValuesIn(kShownOneAfterAnother),
                         [](const ::testing::TestParamInfo<ShownOneAfterAnother>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace

// The five screens side by side on the offscreen platform, whatever the environment asks for.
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
{"name":"small","x":2646,"y":0,"width":1024,"height":600,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
{"name":"wide","x":3670,"y":0,"width":1280,"height":720,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},
{"name":"wider","x":4950,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qunsetenv("QT_SCALE_FACTOR");
    // The last screen at scale 2, the others at 1. (The platform lists the screens in the order
    // of their names.)
    qputenv("QT_SCREEN_SCALE_FACTORS", "laptop=1;second=1;small=1;wide=1;wider=2");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
