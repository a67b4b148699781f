// The placement rules as pure geometry: where a window goes given the screen, the main window, the
// windows already open and the window's own sizes. The scenes are those of the program's windows
// on the desktop (frames in the program's pixels, title bars included): the main window at access
// level 3 (its controls) and at level 7 (its register test panel below them), on a 1280x720 and a
// 1366x768 screen and on a 1920x1080 screen at scale 2 (960x540 to the program).

#include "platform/windows/PlacementRules.h"

#include <gtest/gtest.h>

#include <QMargins>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vz::placement;

namespace {

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

struct Open {
    const char* title;
    QRect frame;
};

struct RuleCase {
    const char* name;
    QRect area;
    // The main window's frame; its client area lies inside a 1-px border and an 18-px title bar,
    // panel 1 of its status bar along its bottom, its controls band from `controlsTop` down to
    // that panel.
    QRect mainFrame;
    int controlsTop;
    std::vector<Open> open;
    // The window opened: the place its code gives it, the frame that shows it whole, its least.
    QPoint at;
    QSize wanted;
    QSize least;
    // The window of `open` it is opened from, if any: its rows fill its client area.
    const char* opener = nullptr;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kPanelHeight = 20;
constexpr int kTitleBar = 19;
constexpr int kScrollBar = 16;

QRect clientOf(const QRect& frame)
{
    return frame.adjusted(1, kTitleBar, -1, -1);
}

QRect panelOf(const QRect& mainFrame)
{
    const QRect client = clientOf(mainFrame);
    return {client.left(), client.bottom() + 1 - kPanelHeight, client.width() / 2, kPanelHeight};
}

Scene sceneOf(const RuleCase& c)
{
    Scene s;
    s.area = c.area;
    s.mainFrame = c.mainFrame;
    s.mainClient = clientOf(c.mainFrame);
    s.controls = QRect(QPoint(c.area.left(), c.controlsTop), QPoint(c.area.right(), panelOf(c.mainFrame).top() - 1));
    for (const Open& o : c.open) {
        s.others.push_back(o.frame);
        if (c.opener && std::string(c.opener) == o.title) {
            s.opener = o.frame;
            s.openerControls = {clientOf(o.frame)};
        }
    }
    s.titleBar = kTitleBar;
    return s;
}

class PlacementRules : public ::testing::TestWithParam<RuleCase> {};

// Every scene leaves the screen room for the window at a usable size (a third of the screen each
// way at least) beside the main window and clear of the windows already open: the window goes
// there, over none of them and not over the main window's controls, whole on the screen and at
// least that usable size, or whole where the room holds it whole.
const RuleCase kApart[] = {
    // 1366x768, level 7: the main window holds the register test panel; Info right of it.
    // Output Adjustment, wider than the room right of the main window, went over the register
    // test fields.
    {"OutputAdjustmentBesideInfo_1366x768_Level7", {0, 0, 1366, 768}, {0, 0, 769, 560}, 96,
     {{"Info", {769, 0, 597, 330}}},
     {27, 27}, {620, 430}, {620, 300}},
    // The same with the Network View, wide and low.
    {"NetworkViewBesideInfo_1366x768_Level7", {0, 0, 1366, 768}, {0, 0, 769, 560}, 96,
     {{"Info", {769, 0, 597, 330}}},
     {40, 40}, {700, 400}, {640, 260}},
    // 1280x720, level 7: Info right of the main window, Quick Start below it; Tracking goes into
    // the room left below Info, not over Info and Quick Start's buttons.
    {"TrackingBesideInfoAndQuickStart_1280x720_Level7", {0, 0, 1280, 720}, {0, 0, 769, 470}, 96,
     {{"Info", {769, 0, 511, 300}}, {"Quick Start", {0, 470, 560, 250}}},
     {54, 96}, {522, 470}, {522, 300}},
    // 1920x1080 at scale 2, level 7: the room right of the main window (193 px) is narrower than
    // a third of the screen; a window whose least width fits there goes there, clear of the
    // windows below the main window, before it covers any of them.
    {"NarrowWindowRightOfTheMainWindow_1920x1080_2_Level7", {0, 0, 960, 540}, {0, 0, 767, 270}, 120,
     {{"Quick Start", {26, 270, 439, 270}}, {"Info", {478, 270, 482, 270}}},
     {0, 600}, {400, 450}, {180, 250}},
    // 1920x1080 at scale 2, level 3: Quick Start below the main window, Tracking right of it;
    // Diagnostics, which no room holds whole, covered both while a usable part stood free.
    {"DiagnosticsAfterQuickStartAndTracking_1920x1080_2_Level3", {0, 0, 960, 540}, {0, 0, 640, 152}, 96,
     {{"Quick Start", {0, 152, 430, 260}}, {"Tracking", {640, 0, 320, 300}}},
     {27, 27}, {731, 480}, {400, 300}},
};

TEST_P(PlacementRules, FreeRoomIsUsedBeforeAWindowIsCovered)
{
    const RuleCase& c = GetParam();
    const Scene scene = sceneOf(c);
    const QRect frame = frameFor(scene, {c.at, c.wanted, c.least, false, false, {}, {}, {}});
    const std::string at = text(frame);
    EXPECT_TRUE(c.area.contains(frame)) << at << " is not inside the screen " << text(c.area);
    EXPECT_FALSE(frame.intersects(scene.mainClient)) << at << " covers the main window " << text(c.mainFrame);
    for (const Open& o : c.open)
        EXPECT_FALSE(frame.intersects(o.frame)) << at << " covers " << o.title << " at " << text(o.frame);
    const QSize usable = leastUsableFrame(c.area).boundedTo(c.wanted);
    EXPECT_GE(frame.height(), usable.height()) << at << " is a strip";
    EXPECT_GE(frame.width(), std::min(usable.width(), c.least.width())) << at << " is a slit";
}

// A dialog keeps its buttons in sight: where no free part holds it whole it goes whole over the
// others rather than scroll beside them (About beside Info at scale 2, level 3).
TEST(PlacementRulesDialog, CoversWholeRatherThanScrollBesideAWindow)
{
    Scene scene;
    scene.area = {0, 0, 960, 540};
    scene.mainFrame = {0, 0, 767, 133};
    scene.mainClient = clientOf(scene.mainFrame);
    scene.controls = QRect(QPoint(0, 70), QPoint(959, panelOf(scene.mainFrame).top() - 1));
    scene.others = {{0, 133, 482, 405}};
    const QSize about(583, 218);
    const QRect frame = frameFor(scene, {{-1, -1}, about, about, false, true, {}, {}, {}});
    EXPECT_EQ(frame.size(), about) << text(frame);
    EXPECT_TRUE(scene.area.contains(frame)) << text(frame);
    EXPECT_FALSE(frame.intersects(scene.mainClient)) << text(frame);
}

// Where no part of the screen clear of the windows already open holds the window whole, it goes at
// a usable size over no one's title bar, so that each can still be raised and moved, and over none
// of the rows of the window it is opened from, which the user works in: where its whole size
// cannot have that, it scrolls.
class PlacementRulesCovering : public ::testing::TestWithParam<RuleCase> {};

const RuleCase kCovering[] = {
    // 1920x1080 at scale 2, level 7: Brevan Flow below the main window, Info right of it, a
    // 264-px gap between them; the Flow Table (fixed size) went exactly over Brevan Flow, and
    // later, at its whole width below Brevan Flow's title bar, over its rows.
    {"FlowTableOverBrevanFlow_1920x1080_2_Level7", {0, 0, 960, 540}, {0, 0, 767, 270}, 96,
     {{"Info", {767, 9, 193, 531}}, {"Brevan Flow", {0, 270, 503, 220}}},
     {27, 27}, {746, 513}, {746, 513}, "Brevan Flow"},
    // The same screen with Info below the main window and Brevan Flow opened over Info's right
    // part below its title bar: at its whole width below Brevan Flow's title bar the Flow Table
    // kept every title bar in reach but covered Brevan Flow's rows.
    {"FlowTableBesideBrevanFlowOverInfo_1920x1080_2_Level7", {0, 0, 960, 540}, {0, 0, 766, 270}, 96,
     {{"Info", {0, 270, 495, 270}}, {"Brevan Flow", {458, 280, 502, 218}}},
     {27, 27}, {746, 513}, {746, 513}, "Brevan Flow"},
    // 1366x768, level 3: Info below the main window, Brevan Flow right of it. No place at the Flow
    // Table's whole size keeps clear of Brevan Flow's commands: at that size it stood over Brevan
    // Flow's lower part; it scrolls below Brevan Flow instead.
    {"FlowTableBelowBrevanFlow_1366x768_Level3", {0, 0, 1366, 768}, {0, 0, 767, 133}, 70,
     {{"Info", {0, 133, 482, 585}}, {"Brevan Flow", {482, 133, 503, 228}}},
     {27, 27}, {760, 560}, {760, 560}, "Brevan Flow"},
};

TEST_P(PlacementRulesCovering, CoversNoTitleBarAtAUsableSize)
{
    const RuleCase& c = GetParam();
    const Scene scene = sceneOf(c);
    const QRect frame = frameFor(scene, {c.at, c.wanted, c.least, false, false, {}, {}, {}});
    const std::string at = text(frame);
    EXPECT_TRUE(c.area.contains(frame)) << at << " is not inside the screen " << text(c.area);
    EXPECT_FALSE(frame.intersects(scene.mainClient)) << at << " covers the main window " << text(c.mainFrame);
    for (const Open& o : c.open) {
        const QRect title(o.frame.topLeft(), QSize(o.frame.width(), kTitleBar));
        EXPECT_FALSE(frame.intersects(title)) << at << " covers the title bar of " << o.title << " at " << text(o.frame);
    }
    for (const QRect& rows : scene.openerControls)
        EXPECT_FALSE(frame.intersects(rows)) << at << " covers the rows of " << c.opener << " at " << text(rows);
    const QSize usable = leastUsableFrame(c.area).boundedTo(c.wanted);
    EXPECT_GE(frame.height(), usable.height()) << at << " is a strip";
    EXPECT_GE(frame.width(), usable.width()) << at << " is a slit";
}

// A window opened from the main window keeps its width where it must cover others: Diagnostics
// after Quick Start at scale 2, level 7, which at a usable width beside Quick Start would show its
// echo plot a slice at a time.
TEST(PlacementRulesCoveringWidth, KeepsItsWidthWhereNoOpenerIsCovered)
{
    const RuleCase c{"", {0, 0, 960, 540}, {0, 0, 767, 270}, 96,
                     {{"Info", {767, 9, 193, 531}}, {"Quick Start", {27, 270, 430, 260}}}, {27, 27}, {731, 480},
                     {400, 300}};
    const Scene scene = sceneOf(c);
    const QRect frame = frameFor(scene, {c.at, c.wanted, c.least, false, false, {}, {}, {}});
    EXPECT_EQ(frame.width(), c.wanted.width()) << text(frame) << " is narrowed";
    EXPECT_TRUE(c.area.contains(frame)) << text(frame);
    EXPECT_FALSE(frame.intersects(scene.mainClient)) << text(frame);
}

// A window shown whole where it would cover the rows of the window it is opened from, or Read and
// Write, gives that size up for a place clear of them only where that place shows at least half
// of it across and down (or its least size); else it stays whole over them. In a slit beside its
// opener Diagnostics' switch view showed its percent boxes and "Log" past its foot and right edge.
struct SparedCase {
    RuleCase scene;
    // Read and Write in the band over the main window's controls, if shown.
    std::vector<QRect> readAndWrite;
    // Whether it stays whole over them; else it stands clear of them at half its size at least.
    bool whole;
    // The least size at which each of its controls scrolls into view whole.
    QSize controlsWhole{};
};

void PrintTo(const SparedCase& c, std::ostream* os)
{
    *os << c.scene.name;
}

class PlacementRulesSpared : public ::testing::TestWithParam<SparedCase> {};

const SparedCase kSpared[] = {
    // The offscreen screen of the Diagnostics tests (800x800), level 3: Info below the main window
    // taken for the opener. Right of Info 316 px stand free: 40 % of the switch view, 44 % of the
    // echo view.
    {{"SwitchViewOverInfo_800x800_Level3", {0, 0, 800, 800}, {0, 0, 769, 133}, 78, {{"Info", {0, 133, 484, 564}}},
      {0, 136}, {797, 448}, {797, 448}, "Info"},
     {}, true},
    {{"EchoViewOverInfo_800x800_Level3", {0, 0, 800, 800}, {0, 0, 769, 133}, 78, {{"Info", {0, 133, 484, 564}}},
      {0, 136}, {720, 479}, {720, 479}, "Info"},
     {}, true},
    // A narrower Info leaves 400 px, more than half the echo view: it scrolls there.
    {{"EchoViewBesideNarrowInfo_800x800_Level3", {0, 0, 800, 800}, {0, 0, 769, 133}, 78,
      {{"Info", {0, 133, 400, 564}}}, {0, 136}, {720, 479}, {720, 479}, "Info"},
     {}, false},
    // 800x600, level 7, the main window over most of the screen: Read and Write in the middle of the
    // band leave parts of it under half the window's width beside them and under half its height
    // above and below them.
    {{"WideWindowOverReadAndWrite_800x600_Level7", {0, 0, 800, 600}, {0, 0, 769, 560}, 96, {}, {27, 27},
      {790, 440}, {790, 440}},
     {{348, 280, 104, 22}, {348, 308, 104, 22}}, true},
    // Lower, the part below them shows more than half of it.
    {{"LowWindowBelowReadAndWrite_800x600_Level7", {0, 0, 800, 600}, {0, 0, 769, 560}, 96, {}, {27, 27},
      {790, 380}, {790, 380}},
     {{348, 280, 104, 22}, {348, 308, 104, 22}}, false},
    // The offscreen screen of the window tests, level 3: Pump Control opened from Info with Quick
    // Start open. Left of Quick Start a third of the screen's width stands clear of Info's rows,
    // more than half of it, but narrower than its widest control ("Read All Parameters" scrolled
    // sideways, cut by the scroll bar): it stays whole across over them.
    {{"PumpControlOverInfo_800x800_Level3", {0, 0, 800, 800}, {0, 0, 769, 137}, 78,
      {{"Info", {0, 126, 484, 432}}, {"Quick Start", {359, 206, 441, 352}}}, {0, 931}, {474, 604}, {274, 300},
      "Info"},
     {}, false, {466, 40}},
};

TEST_P(PlacementRulesSpared, GivesUpItsWholeSizeOnlyForAPlaceShowingHalfOfIt)
{
    const SparedCase& c = GetParam();
    const RuleCase& rc = c.scene;
    Scene scene = sceneOf(rc);
    scene.commands = c.readAndWrite;
    scene.scrollBar = kScrollBar;
    const QRect frame = frameFor(scene, {rc.at, rc.wanted, rc.least, false, false, {}, {}, c.controlsWhole});
    const std::string at = text(frame);
    EXPECT_TRUE(rc.area.contains(frame)) << at << " is not inside the screen";
    EXPECT_GE(frame.width(), c.controlsWhole.width()) << at << " cuts its widest control";
    EXPECT_GE(frame.height(), c.controlsWhole.height()) << at << " cuts its tallest control";
    if (!c.controlsWhole.isEmpty())
        return;
    const QRect overMain = frame & scene.mainClient;
    EXPECT_TRUE(overMain.isEmpty() || scene.controls.contains(overMain)) << at << " covers the main window above the band";
    EXPECT_FALSE(frame.intersects(panelOf(rc.mainFrame))) << at << " covers panel 1";
    if (c.whole) {
        EXPECT_EQ(frame.size(), rc.wanted) << at << " gave up its whole size";
        return;
    }
    std::vector<QRect> spared = c.readAndWrite;
    spared.insert(spared.end(), scene.openerControls.begin(), scene.openerControls.end());
    if (!scene.opener.isEmpty())
        spared.emplace_back(scene.opener.topLeft(), QSize(scene.opener.width(), kTitleBar));
    for (const QRect& r : spared)
        EXPECT_FALSE(frame.intersects(r)) << at << " covers " << text(r);
    EXPECT_GE(2 * frame.width(), rc.wanted.width()) << at << " shows less than half its width";
    EXPECT_GE(2 * frame.height(), rc.wanted.height()) << at << " shows less than half its height";
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlacementRulesSpared, ::testing::ValuesIn(kSpared),
                         [](const ::testing::TestParamInfo<SparedCase>& p) { return std::string(p.param.scene.name); });

// 1366x768, level 7: the register test panel's Read and Write (right of its output box) lie in the
// band over the main window's controls. A window no free room holds goes over the band clear of
// them at a usable size, scrolling there where no place clear of them holds it whole (the Flow
// Table, Diagnostics and the probe logger covered them to keep their commands whole). Of the
// places clear of them, one that shows whole each of its own commands the band showed from its
// top goes first, where there is one.
struct CommandsCase {
    const char* name;
    QSize wanted;
    QSize least;
    // Its commands, from its frame's top-left.
    std::vector<QRect> commands;
    // Whether a place clear of Read and Write shows each of them whole.
    bool commandsWhole;
};

void PrintTo(const CommandsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlacementRulesCommands : public ::testing::TestWithParam<CommandsCase> {};

const CommandsCase kCommandsCases[] = {
    // Volume's shape buttons at its top show whole clear of Read and Write; "Show Graph" and
    // "Write Volume" at its foot lie past the band's height.
    {"Volume", {720, 520}, {720, 520}, {{42, 50, 32, 40}, {426, 50, 32, 40}, {10, 415, 204, 22}, {273, 415, 204, 22}},
     true},
    // The Flow Table: below Read and Write "Hide Graph" lies past its foot; left of them, at the
    // band's height, it shows whole.
    {"FlowTable", {760, 560}, {760, 560}, {{6, 30, 32, 26}, {270, 366, 102, 22}, {270, 398, 102, 22}}, true},
    // Diagnostics' commands reach 696 px across: no part of the band beside Read and Write is that
    // wide, and the part below them is lower than the band. It scrolls to them.
    {"Diagnostics", {718, 500}, {718, 500}, {{620, 360, 76, 22}, {620, 470, 76, 22}}, false},
    // The probe logger, placed by position: beside Read and Write the scroll bar along its foot
    // covers its command row, below them its foot is cut off. It scrolls to it.
    {"ProbeLogger", {839, 429}, {839, 429}, {{160, 397, 146, 26}, {360, 397, 146, 26}}, false},
    // A window whose layout squeezes to 500x300 fits beside Read and Write at that size.
    {"SqueezingWindow", {720, 520}, {500, 300}, {}, true},
};

TEST_P(PlacementRulesCommands, ReadAndWriteStayClearAtAUsableSize)
{
    const CommandsCase& c = GetParam();
    const RuleCase rc{c.name, {0, 0, 1366, 768}, {0, 0, 767, 600}, 144, {{"Info", {767, 133, 482, 585}}},
                      {0, 600}, c.wanted, c.least};
    Scene scene = sceneOf(rc);
    const std::vector<QRect> readAndWrite{{592, 150, 104, 22}, {592, 178, 104, 22}};
    scene.commands = readAndWrite;
    scene.scrollBar = kScrollBar;
    const QRect frame = frameFor(scene, {rc.at, c.wanted, c.least, false, false, {}, c.commands, {}});
    const std::string at = std::string(c.name) + " at " + text(frame);
    EXPECT_TRUE(rc.area.contains(frame)) << at << " is not inside the screen";
    EXPECT_FALSE(frame.intersects(panelOf(rc.mainFrame))) << at << " covers panel 1";
    const QRect overMain = frame & scene.mainClient;
    EXPECT_TRUE(overMain.isEmpty() || scene.controls.contains(overMain)) << at << " covers the main window above the band";
    for (const QRect& command : readAndWrite)
        EXPECT_FALSE(frame.intersects(command)) << at << " covers Read or Write at " << text(command);
    const QSize usable = leastUsableFrame(rc.area).boundedTo(c.wanted);
    EXPECT_GE(frame.height(), usable.height()) << at << " is a strip";
    EXPECT_GE(frame.width(), std::min(usable.width(), c.least.width())) << at << " is a slit";
    // Each of its commands inside its frame over the band from its top shown whole where it stands
    // (clear of a scroll bar along each edge cut), where a place clear of Read and Write does that.
    const QSize overBand = c.wanted.boundedTo(scene.controls.size());
    const QRect view(0, 0, frame.width() - (frame.height() < c.wanted.height() ? kScrollBar : 0),
                     frame.height() - (frame.width() < c.wanted.width() ? kScrollBar : 0));
    if (c.commandsWhole) {
        for (const QRect& command : c.commands) {
            if (QRect(QPoint(0, 0), overBand).contains(command)) {
                EXPECT_TRUE(view.contains(command)) << at << " cuts its command at " << text(command);
            }
        }
    }
    // Its least size where a part of the band clear of Read and Write gives it that.
    bool leastClear = false;
    for (const QRect& part : {QRect(QPoint(0, 144), QPoint(591, 579)), QRect(QPoint(697, 144), QPoint(1365, 579)),
                              QRect(QPoint(0, 201), QPoint(1365, 579))})
        leastClear = leastClear || (part.width() >= c.least.width() && part.height() >= c.least.height());
    if (leastClear) {
        EXPECT_TRUE(frame.width() >= c.least.width() && frame.height() >= c.least.height()) << at << " under its least";
    }
}

INSTANTIATE_TEST_SUITE_P(Level7_1366x768, PlacementRulesCommands, ::testing::ValuesIn(kCommandsCases),
                         [](const ::testing::TestParamInfo<CommandsCase>& p) { return std::string(p.param.name); });

// Set-up windows opened one after another at 1366x768, level 7, beside the Info screen, where
// the screen cannot hold them apart: each covers others clear of every title bar before it, so
// that a click on each title bar still raises that window, and at a usable size.
TEST(PlacementRulesPile, EachWindowOpenedKeepsTheTitleBarsBeforeItInSight)
{
    const QRect area(0, 0, 1366, 768);
    const QRect mainFrame(0, 0, 767, 600);
    RuleCase c{"", area, mainFrame, 96, {{"Info", {767, 133, 482, 585}}}, {}, {}, {}};
    struct Next {
        const char* title;
        QPoint at;
        QSize wanted;
        QSize least;
    };
    const Next opened[] = {{"Advanced Setup", {53, 187}, {515, 444}, {156, 165}},
                           {"Tracking", {80, 213}, {484, 765}, {156, 165}}};
    for (const Next& n : opened) {
        const Scene scene = sceneOf(c);
        const QRect frame = frameFor(scene, {n.at, n.wanted, n.least, false, false, {}, {}, {}});
        const std::string at = std::string(n.title) + " at " + text(frame);
        EXPECT_TRUE(area.contains(frame)) << at;
        EXPECT_FALSE(frame.intersects(scene.mainClient)) << at << " covers the main window";
        for (const Open& o : c.open) {
            const QRect title(o.frame.topLeft(), QSize(o.frame.width(), kTitleBar));
            EXPECT_FALSE(frame.intersects(title)) << at << " covers the title bar of " << o.title << " at " << text(o.frame);
        }
        const QSize usable = leastUsableFrame(area).boundedTo(n.wanted);
        EXPECT_GE(frame.height(), usable.height()) << at << " is a strip";
        EXPECT_GE(frame.width(), usable.width()) << at << " is a slit";
        c.open.push_back({n.title, frame});
    }
}

// Six windows opened one after another beside the main window at level 7 (its register test
// panel shown), where the screen cannot hold them apart: Info, Quick Start, Tracking, Advanced
// Setup, Diagnostics and Volume, each placed among those opened before it. Each keeps a piece of
// its title bar in sight of the windows opened after it, where a click raises it. Then each is
// closed and opened again at the place its code gives it, among all the others: it comes back to
// the frame it had, title bar and height as they were, and no other window is moved by it.
struct PileWindow {
    const char* title;
    QPoint at;
    QSize wanted;
    QSize least;
};

struct PileCase {
    const char* name;
    QRect area;
    QRect mainFrame;
    int controlsTop;
};

void PrintTo(const PileCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<PileWindow> kSixWindows = {
    {"Info", {767, 133}, {482, 585}, {300, 300}},
    {"Quick Start", {26, 160}, {439, 620}, {300, 250}},
    {"Tracking", {80, 213}, {482, 616}, {300, 250}},
    {"Advanced Setup", {53, 187}, {515, 444}, {300, 250}},
    {"Diagnostics", {0, 600}, {793, 520}, {400, 300}},
    {"Volume", {0, 600}, {706, 473}, {706, 473}},
};

const PileCase kPiles[] = {
    {"Level7_1366x768", {0, 0, 1366, 768}, {0, 0, 767, 600}, 200},
    {"Level7_1280x720", {0, 0, 1280, 720}, {0, 0, 767, 470}, 200},
    {"Level7_1920x1080_2", {0, 0, 960, 540}, {0, 0, 767, 270}, 120},
};

class PlacementRulesPiles : public ::testing::TestWithParam<PileCase> {};

// A point of the title bar of `frames[i]` that none of the frames after it (opened later, so
// above it) covers, as a user clicks it: half way down the bar, left of its buttons (the last
// 70 px), tried every 4 px from its left.
std::optional<QPoint> titleBarPointInSight(const std::vector<QRect>& frames, size_t i)
{
    const QRect& f = frames[i];
    const int y = f.top() + kTitleBar / 2;
    for (int x = f.left() + 8; x < f.right() - 70; x += 4) {
        bool hidden = false;
        for (size_t j = i + 1; j < frames.size() && !hidden; ++j)
            hidden = frames[j].contains(x, y);
        if (!hidden)
            return QPoint(x, y);
    }
    return std::nullopt;
}

// The scene of window `i` of `frames` (the others open) for pile `c`.
Scene pileSceneOf(const PileCase& c, const std::vector<QRect>& frames, size_t i)
{
    const RuleCase rc{c.name, c.area, c.mainFrame, c.controlsTop, {}, {}, {}, {}};
    Scene s = sceneOf(rc);
    for (size_t j = 0; j < frames.size(); ++j) {
        if (j != i)
            s.others.push_back(frames[j]);
    }
    return s;
}

TEST_P(PlacementRulesPiles, AWindowOpenedAgainComesBackWhereItStoodAndMovesNoOther)
{
    const PileCase& c = GetParam();
    std::vector<QRect> frames;
    for (const PileWindow& w : kSixWindows)
        frames.push_back(frameFor(pileSceneOf(c, frames, frames.size()), {w.at, w.wanted, w.least, false, false, {}, {}, {}}));
    const QRect client = clientOf(c.mainFrame);
    const QRect panel = panelOf(c.mainFrame);
    const QRect band(QPoint(c.area.left(), c.controlsTop), QPoint(c.area.right(), panel.top() - 1));
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string at = std::string(kSixWindows[i].title) + " at " + text(frames[i]);
        EXPECT_TRUE(c.area.contains(frames[i])) << at << " is not inside the screen";
        EXPECT_FALSE(frames[i].intersects(panel)) << at << " covers panel 1 " << text(panel);
        const QRect overMain = frames[i] & client;
        EXPECT_TRUE(overMain.isEmpty() || band.contains(overMain)) << at << " covers the main window above the band";
        EXPECT_TRUE(titleBarPointInSight(frames, i)) << at << ": the windows opened after it cover its title bar";
    }
    // Closed and opened again, each in turn, among all the others: the frames stand as they stood.
    for (size_t i = 0; i < frames.size(); ++i) {
        const PileWindow& w = kSixWindows[i];
        const QRect again = frameFor(pileSceneOf(c, frames, i),
                                     {frames[i].topLeft(), w.wanted, w.least, false, false, Kept{frames[i], c.mainFrame}, {}, {}});
        EXPECT_EQ(text(again), text(frames[i])) << w.title << " opened again elsewhere";
        // Fitted again where its code put it at its designed place (as a report read of the open
        // windows does): where it stood too.
        const QRect refitted = frameFor(pileSceneOf(c, frames, i),
                                        {w.at, w.wanted, w.least, false, false, Kept{frames[i], c.mainFrame}, {}, {}});
        EXPECT_EQ(text(refitted), text(frames[i])) << w.title << " fitted again elsewhere";
    }
}

// The kept frame holds only beside the main window it was given beside, and never over panel 1
// grown into the band over the main window's controls.
TEST(PlacementRulesKept, GivenUpWhenTheMainWindowOrItsPanelChanged)
{
    const PileCase& c = kPiles[0];
    const Scene scene = pileSceneOf(c, {}, 0);
    const QRect overBand(100, 300, 500, 250);
    ASSERT_TRUE(scene.controls.contains(overBand & scene.mainClient));
    const Request kept{overBand.topLeft(), overBand.size(), {300, 250}, false, false, Kept{overBand, c.mainFrame}, {}, {}};
    EXPECT_EQ(text(frameFor(scene, kept)), text(overBand));
    // Panel 1 grown into the band up to the frame's foot.
    Scene grown = scene;
    grown.controls.setBottom(overBand.bottom() - 10);
    const QRect moved = frameFor(grown, kept);
    EXPECT_NE(text(moved), text(overBand)) << "kept over panel 1 grown";
    // The main window grown taller: the frame stands over its controls above the band.
    Scene taller = scene;
    taller.mainFrame.setBottom(scene.mainFrame.bottom() + 40);
    EXPECT_TRUE(keptFrame(taller, kept) == std::nullopt) << "kept beside a main window of another size";
}

// A fractional scale: the screen in its own pixels, the scale, and the frames openbox draws, in
// the screen's pixels (its border and title bar, the grip below a window the user can resize).
struct FractionalCase {
    const char* name;
    QSize screen;
    qreal ratio;
};

void PrintTo(const FractionalCase& c, std::ostream* os)
{
    *os << c.name;
}

const QMargins kOpenboxFrames[] = {{1, 19, 1, 1}, {1, 20, 1, 1}, {1, 20, 1, 5}, {2, 21, 2, 2}};

// The available geometry Qt gives the program for a whole screen at `ratio`: its size rounded.
QRect programArea(const FractionalCase& c)
{
    return {0, 0, qRound(c.screen.width() / c.ratio), qRound(c.screen.height() / c.ratio)};
}

// Where the window system puts frame `frame` (the program's pixels, drawn with margins `device` of
// the screen's) at `ratio`, in the screen's pixels. Qt rounds each margin to the program's pixels;
// it puts the window by its client area's place, or (`byFrame`) by its frame's place with the
// client area inside the margins, each place and the client area's size rounded to the screen's.
QRect onScreen(const QRect& frame, const QMargins& device, qreal ratio, bool byFrame)
{
    const auto program = [ratio](int v) { return qRound(v / ratio); };
    const auto screen = [ratio](int v) { return qRound(v * ratio); };
    const QMargins m(program(device.left()), program(device.top()), program(device.right()), program(device.bottom()));
    const QRect client = frame.marginsRemoved(m);
    const QPoint at = byFrame ? QPoint(screen(frame.x()) + device.left(), screen(frame.y()) + device.top())
                              : QPoint(screen(client.x()), screen(client.y()));
    return QRect(at, QSize(screen(client.width()), screen(client.height()))).marginsAdded(device);
}

class PlacementRulesFractional : public ::testing::TestWithParam<FractionalCase> {};

// Every frame inside the placeable area lies whole on the screen, whichever way the window system
// rounds it: frames of every width and height against each edge of the area; and the area loses at
// most two of the program's pixels at an edge.
TEST_P(PlacementRulesFractional, EveryFrameInThePlaceableAreaLiesOnTheScreen)
{
    const FractionalCase& c = GetParam();
    const QRect area = programArea(c);
    const QRect placeable = placeableArea(area, {0, 0}, c.ratio);
    const QRect screen(QPoint(0, 0), c.screen);
    EXPECT_LE(placeable.left() - area.left(), 2) << text(placeable);
    EXPECT_LE(placeable.top() - area.top(), 2) << text(placeable);
    EXPECT_LE(area.right() - placeable.right(), 2) << text(placeable);
    EXPECT_LE(area.bottom() - placeable.bottom(), 2) << text(placeable);
    int off = 0;
    for (const QMargins& device : kOpenboxFrames) {
        for (const bool byFrame : {false, true}) {
            for (int w = 40; w <= placeable.width(); ++w) {
                for (const int x : {placeable.left(), placeable.right() - w + 1}) {
                    const QRect frame(x, placeable.top() + 7, w, 100);
                    const QRect shown = onScreen(frame, device, c.ratio, byFrame);
                    if (!screen.contains(shown) && off++ < 3)
                        ADD_FAILURE() << text(frame) << " shows at " << text(shown) << " off the screen";
                }
            }
            for (int h = 40; h <= placeable.height(); ++h) {
                for (const int y : {placeable.top(), placeable.bottom() - h + 1}) {
                    const QRect frame(placeable.left() + 7, y, 300, h);
                    const QRect shown = onScreen(frame, device, c.ratio, byFrame);
                    if (!screen.contains(shown) && off++ < 3)
                        ADD_FAILURE() << text(frame) << " shows at " << text(shown) << " off the screen";
                }
            }
        }
    }
    EXPECT_EQ(off, 0) << "frames off the screen";
}

// The two windows seen past the screen's edge at scale 1.5: Tracking below the main window on a
// 1920x1080 screen, taller than the room, its frame one screen pixel past the screen's foot; Volume
// beside the Info screen on a 1366x768 screen, scrolling in the room right of it, one past its
// right edge. Placed in the placeable area, each lies on the screen.
TEST(PlacementRulesFractionalScenes, TheWindowsSeenPastTheEdgeLieOnTheScreen)
{
    struct Seen {
        const char* title;
        FractionalCase screen;
        std::vector<QRect> others;
        QPoint at;
        QSize wanted;
        QSize least;
    };
    const Seen seen[] = {
        {"Tracking", {"1920x1080_1_5", {1920, 1080}, 1.5}, {}, {80, 133}, {482, 760}, {300, 300}},
        {"Volume", {"1366x768_1_5", {1366, 768}, 1.5}, {{0, 133, 496, 379}}, {0, 133}, {706, 466}, {706, 466}},
    };
    for (const Seen& s : seen) {
        Scene scene;
        scene.area = placeableArea(programArea(s.screen), {0, 0}, s.screen.ratio);
        scene.mainFrame = {0, 0, 767, 133};
        scene.mainClient = scene.mainFrame.adjusted(1, 13, -1, -1);
        scene.others = s.others;
        scene.titleBar = 13;
        const QRect frame = frameFor(scene, {s.at, s.wanted, s.least, false, false, {}, {}, {}});
        for (const QMargins& device : kOpenboxFrames) {
            for (const bool byFrame : {false, true}) {
                const QRect shown = onScreen(frame, device, s.screen.ratio, byFrame);
                EXPECT_TRUE(QRect(QPoint(0, 0), s.screen.screen).contains(shown))
                    << s.title << " at " << text(frame) << " shows at " << text(shown) << " on the "
                    << s.screen.name << " screen";
            }
        }
    }
}

// At a whole scale the window system puts a frame where the program says: the area is the screen's.
TEST(PlacementRulesFractionalScenes, AWholeScaleKeepsTheArea)
{
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        const QRect area(0, 0, 960, 540);
        EXPECT_EQ(text(placeableArea(area, {0, 0}, ratio)), text(area)) << ratio;
    }
}

const FractionalCase kFractional[] = {
    {"Screen1366x768_1_25", {1366, 768}, 1.25}, {"Screen1366x768_1_5", {1366, 768}, 1.5},
    {"Screen1366x768_1_75", {1366, 768}, 1.75}, {"Screen1920x1080_1_25", {1920, 1080}, 1.25},
    {"Screen1920x1080_1_5", {1920, 1080}, 1.5}, {"Screen1920x1080_1_75", {1920, 1080}, 1.75},
    {"Screen1280x720_1_5", {1280, 720}, 1.5},
};

INSTANTIATE_TEST_SUITE_P(Screens, PlacementRulesFractional, ::testing::ValuesIn(kFractional),
                         [](const ::testing::TestParamInfo<FractionalCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(Piles, PlacementRulesPiles, ::testing::ValuesIn(kPiles),
                         [](const ::testing::TestParamInfo<PileCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(Scenes, PlacementRulesCovering, ::testing::ValuesIn(kCovering),
                         [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(Scenes, PlacementRules, ::testing::ValuesIn(kApart),
                         [](const ::testing::TestParamInfo<RuleCase>& p) { return std::string(p.param.name); });

}  // namespace
