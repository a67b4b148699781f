// Every greying through one rule: the real main window at level 7 (its "Speed:", "Time out:" and
// "NoOfRegs:" in sight) connected over Modbus TCP to the simulator, a window opened from it (the
// toolbar greys "Diag" while Diagnostics is open, "Setup" while a unit is identified, the menus
// their items), closed with the window system's close button and opened again, then the main
// window activated as a click on its title bar does. Whatever holds the main window's focus then,
// a Down key and a wheel notch change none of the controls that act at once on the connection,
// and the unit gets no write. ctest runs this on the three small screens.

#include "ShownWindowsFixture.h"
#include "WindowInput.h"

#include "diagnostics/DiagnosticsService.h"
#include "options/OptionsDialogService.h"
#include "platform/windows/WidgetPrompts.h"
#include "platform/input/UserFocus.h"
#include "rows/RowWidgets.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "tables/VesselService.h"
#include "tankview/TankViewService.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// What the user opens, closes and opens again.
struct Reopened {
    const char* name;
    const char* title;  // the window opened
    std::function<void(ShownWindowsFixture&, frmMain&)> open;
    // A box that runs its own event loop (a message box, Options): `open` shows it and closes it
    // as the user does, with Escape, before it returns.
    bool modal = false;
};

void PrintTo(const Reopened& c, std::ostream* os)
{
    *os << c.name;
}

QString FocusName(const QWidget* w)
{
    if (!w)
        return QStringLiteral("none");
    const QWidget* named = w;
    while (named && named->objectName().isEmpty() && !named->isWindow())
        named = named->parentWidget();
    return QStringLiteral("%1 (%2)").arg(named ? named->objectName() : QString(),
                                         QString::fromLatin1(w->metaObject()->className()));
}

// The main window's controls whose change acts at once on the connection, and what they show.
struct ConnectionControls {
    QComboBox* speed = nullptr;
    QComboBox* timeOut = nullptr;
    QLineEdit* noOfRegs = nullptr;
    QComboBox* deviceId = nullptr;

    explicit ConnectionControls(const frmMain& w)
        : speed(w.findChild<QComboBox*>(QStringLiteral("cboSpeed")))
        , timeOut(w.findChild<QComboBox*>(QStringLiteral("cboTimeOut")))
        , noOfRegs(w.findChild<QLineEdit*>(QStringLiteral("txtNoOfRegs")))
        , deviceId(w.findChild<QComboBox*>(QStringLiteral("cboDeviceID")))
    {
    }
    bool found() const { return speed && timeOut && noOfRegs && deviceId; }
    bool holds(const QWidget* w) const
    {
        for (const QWidget* c : std::initializer_list<const QWidget*>{speed, timeOut, noOfRegs, deviceId}) {
            if (w && (w == c || c->isAncestorOf(w)))
                return true;
        }
        return false;
    }
    // "Speed | Time out | NoOfRegs | device", as shown.
    std::string shown() const
    {
        return QStringList{speed->currentText(), timeOut->currentText(), noOfRegs->text(), deviceId->currentText()}
            .join(QStringLiteral(" | "))
            .toStdString();
    }
};

class GreyingTable : public ShownWindowsFixture, public ::testing::WithParamInterface<Reopened> {
protected:
    GreyingTable() : ShownWindowsFixture({}) {}
    void SetUp() override
    {
        ShownWindowsFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!runsAsRoot())
            GTEST_SKIP() << "Level 7 comes only from a root-owned access table: run as root.";
        setupScreens = std::make_unique<SetupScreensService>();
        quickStart = std::make_unique<QuickStartScreensService>();
        diagnostics = std::make_unique<diag::DiagnosticsService>();
        vessel = std::make_unique<tables::VesselService>();
        options = std::make_unique<OptionsDialogService>();
        // Over the options dialog's service, which it passes "Options..." on to.
        tankView = std::make_unique<tank::TankViewService>();
    }
    void TearDown() override
    {
        hideOtherWindows();
        tankView.reset();
        options.reset();
        vessel.reset();
        diagnostics.reset();
        quickStart.reset();
        ShownWindowsFixture::TearDown();
    }

    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<diag::DiagnosticsService> diagnostics;
    std::unique_ptr<tables::VesselService> vessel;
    std::unique_ptr<OptionsDialogService> options;
    std::unique_ptr<tank::TankViewService> tankView;
};

}  // namespace

TEST_P(GreyingTable, AfterAWindowIsReopenedNoKeyOrNotchChangesTheConnection)
{
    const Reopened& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectAs(0, 7, false));
    ConnectionControls controls(*window);
    ASSERT_TRUE(controls.found());
    ASSERT_TRUE(controls.speed->isVisible() && controls.timeOut->isVisible() && controls.noOfRegs->isVisible());
    const std::string before = controls.shown();
    const QString title = window->windowTitle();
    const qsizetype requests = sim.log().entries().size();
    QWidget* opened = nullptr;
    // After a box closed with Escape, another window is active while the toolbar is greyed.
    QWidget standIn;
    standIn.setWindowTitle(QStringLiteral("Another program"));
    standIn.resize(200, 100);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "opened" : "opened again");
        c.open(*this, *window);
        settleWindows();
        if (c.modal) {
            ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << c.title << " is still shown";
            standIn.show();
            opened = &standIn;
            continue;
        }
        opened = shownWindow(c.title);
        ASSERT_NE(opened, nullptr) << c.title;
        opened->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
        settleWindows();
        if (round == 0) {
            // Closed with the window system's close button (Alt+F4).
            opened->windowHandle()->close();
            settleWindows();
        }
    }

    // What the main window's activation finds, and what Down and a notch then change.
    const auto judge = [&](const std::string& after) {
        SCOPED_TRACE(after);
        // A click on the main window's title bar.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settleWindows();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_FALSE(controls.holds(focus)) << "the focus is on " << FocusName(focus).toStdString()
                                            << ", a control the user did not give it";
        pressKey(Qt::Key_Down);
        settleWindows();
        EXPECT_EQ(controls.shown(), before) << "Down, the focus on " << FocusName(focus).toStdString();
        // A notch where the focus is, and over each control that acts on the connection.
        if (focus)
            (void)turnWheel(focus, -1);
        for (QWidget* w : std::initializer_list<QWidget*>{controls.speed, controls.timeOut, controls.noOfRegs})
            (void)turnWheel(w, -1);
        EXPECT_EQ(controls.shown(), before) << "a notch, the focus on " << FocusName(focus).toStdString();
        EXPECT_EQ(window->windowTitle(), title);
    };
    judge("the window opened again");

    // Each control of the toolbar the program greys, holding the main window's focus (as Qt left
    // it there), greyed with the ones after it while the window opened again is active, the
    // device list greyed first (as while a unit is identified); then the main window is activated.
    const std::vector<const char*> greyed{"Connect", "Parameters", "Diagnostic", "TankView", "Report"};
    for (size_t k = 0; k < greyed.size(); ++k) {
        QToolButton* holder = k == 0 ? window->toolbarButton(1) : window->toolbarButton(QString::fromLatin1(greyed[k]));
        ASSERT_NE(holder, nullptr) << greyed[k];
        ASSERT_TRUE(holder->isEnabled()) << greyed[k];
        holder->setFocus(Qt::TabFocusReason);
        opened->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
        settleWindows();
        window->setDeviceIdEnabled(false);
        for (size_t g = k; g < greyed.size(); ++g) {
            if (g == 0)
                window->controls().setFirstButtonEnabled(false);
            else
                window->controls().setButtonEnabled(QString::fromLatin1(greyed[g]), false);
        }
        settleWindows();
        judge(std::string("the focus on ") + greyed[k] + ", greyed");
        window->setDeviceIdEnabled(true);
        window->controls().setFirstButtonEnabled(true);
        for (size_t g = 1; g < greyed.size(); ++g)
            window->controls().setButtonEnabled(QString::fromLatin1(greyed[g]), true);
        settleWindows();
    }

    // Nothing written to the unit.
    const QList<sim::LogEntry>& entries = sim.log().entries();
    for (qsizetype i = requests; i < entries.size(); ++i) {
        const sim::LogEntry& e = entries[i];
        EXPECT_FALSE(e.kind == sim::LogEntry::Kind::Request && !e.pdu.isEmpty()
                     && (uchar(e.pdu[0]) == 6 || uchar(e.pdu[0]) == 16))
            << "written: " << e.toString().toStdString();
    }
}

// The user's own click on a control acting on the connection lasts while its window stays active.
// Each of "Speed:", "Time out:" and "NoOfRegs:" clicked (the user's aim, it takes Down there and
// then), or given the focus by the program (no aim of the user's), then the main window left and
// the program's work done meanwhile: a window opened and closed (what it greys in the main
// window), a box that runs its own event loop opened and closed with Escape (a message box,
// Options), Hangup and Connect (the speed frame hidden and shown, the toolbar and the device list
// greyed and refilled), another program's window made active. The main window activated again
// gives the focus back where the user left it, but not as the user's: Down, "5" and a notch change
// none of the four, nothing is written.
TEST_P(GreyingTable, AControlClickedBeforeTakesNoKeyOrNotchOnceItsWindowWasLeft)
{
    const Reopened& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectAs(0, 7, false));
    ConnectionControls controls(*window);
    ASSERT_TRUE(controls.found());
    const std::string before = controls.shown();
    const QString title = window->windowTitle();
    const qsizetype requests = sim.log().entries().size();
    struct Given {
        QWidget* control;
        bool byTheUser;  // clicked; otherwise the program's setFocus
    };
    std::vector<Given> givens;
    for (bool byTheUser : {true, false}) {
        for (QWidget* w : std::initializer_list<QWidget*>{controls.speed, controls.timeOut, controls.noOfRegs})
            givens.push_back({w, byTheUser});
    }
    for (const Given& given : givens) {
        QWidget* clicked = given.control;
        SCOPED_TRACE(FocusName(clicked).toStdString() + (given.byTheUser ? " clicked" : " focused by the program"));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settleWindows();
        ASSERT_TRUE(clicked->isVisible()) << "shown at level 7";
        if (given.byTheUser) {
            clickInto(clicked);
            ASSERT_TRUE(UserFocus::aimed(clicked)) << "the click is the user's aim";
        } else {
            clicked->setFocus(Qt::OtherFocusReason);
            settleWindows();
            ASSERT_FALSE(UserFocus::has(clicked));
        }
        // What the program does meanwhile, the main window not active.
        c.open(*this, *window);
        settleWindows();
        if (QWidget* opened = c.modal ? nullptr : shownWindow(c.title)) {
            opened->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
            settleWindows();
            opened->windowHandle()->close();
            settleWindows();
        }
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another program"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        settleWindows();
        // A click on the main window's title bar.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settleWindows();
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* w : std::initializer_list<QWidget*>{controls.speed, controls.timeOut, controls.noOfRegs})
            EXPECT_FALSE(UserFocus::has(w)) << FocusName(w).toStdString() << " holds the user's focus";
        pressKey(Qt::Key_Down);
        settleWindows();
        typeKeys(QStringLiteral("5"));
        settleWindows();
        EXPECT_EQ(controls.shown(), before) << "Down and 5, the focus on " << FocusName(focus).toStdString();
        if (focus)
            (void)turnWheel(focus, -1);
        for (QWidget* w : std::initializer_list<QWidget*>{controls.speed, controls.timeOut, controls.deviceId})
            (void)turnWheel(w, -1);
        EXPECT_EQ(controls.shown(), before) << "a notch, the focus on " << FocusName(focus).toStdString();
        EXPECT_EQ(window->windowTitle(), title);
        hideOtherWindows();
        settleWindows();
    }
    const QList<sim::LogEntry>& entries = sim.log().entries();
    for (qsizetype i = requests; i < entries.size(); ++i) {
        const sim::LogEntry& e = entries[i];
        EXPECT_FALSE(e.kind == sim::LogEntry::Kind::Request && !e.pdu.isEmpty()
                     && (uchar(e.pdu[0]) == 6 || uchar(e.pdu[0]) == 16))
            << "written: " << e.toString().toStdString();
    }
}

namespace {

void Toolbar(ShownWindowsFixture&, frmMain& w, const char* key)
{
    QToolButton* b = w.toolbarButton(QString::fromLatin1(key));
    ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << key;
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 4, b->height() / 2));
    settleWindows();
}

// A menu item that shows a box running its own event loop, titled `title`; the user closes it
// with Escape.
void ModalLeftWithEscape(ShownWindowsFixture& f, const char* item, const char* title)
{
    bool shown = false;
    const std::shared_ptr<bool> looking = ShownWindowsFixture::whenModal(title, [&shown](QWidget& box) {
        shown = true;
        box.activateWindow();
        (void)QTest::qWaitForWindowActive(&box);
        settleWindows();
        pressKey(Qt::Key_Escape);
        settleWindows();
    });
    f.menuItem(item);
    *looking = false;
    EXPECT_TRUE(shown) << "no box titled " << title << " came up";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Windows, GreyingTable,
    ::testing::Values(
        // The toolbar's "Diag" greyed while Diagnostics is open, enabled when it closes.
        Reopened{"Diagnostics", "Diagnostic",
                 [](ShownWindowsFixture& f, frmMain& w) { Toolbar(f, w, "Diagnostic"); }},
        // "Setup" and the set-up windows' own work (Read All greys their buttons).
        Reopened{"QuickStart", "Quick Start",
                 [](ShownWindowsFixture& f, frmMain&) { f.buttonItem("Parameters", "QuickStart"); }},
        Reopened{"Tracking", "Tracking",
                 [](ShownWindowsFixture& f, frmMain&) { f.buttonItem("Parameters", "Tracking"); }},
        Reopened{"AdvancedSetup", "Advanced Setup",
                 [](ShownWindowsFixture& f, frmMain&) { f.buttonItem("Parameters", "TxSetup"); }},
        // The Info screen read again identifies the unit: "Setup" greyed meanwhile.
        Reopened{"InfoScreen", "Info",
                 [](ShownWindowsFixture& f, frmMain&) { f.buttonItem("Parameters", "InfoScreen"); }},
        Reopened{"Volume", "Volume", [](ShownWindowsFixture& f, frmMain&) { f.buttonItem("Parameters", "Volume"); }},
        // Help > About, a window of its own.
        Reopened{"About", "About", [](ShownWindowsFixture& f, frmMain&) { f.menuItem("mnuHelpAbout"); }},
        // Boxes that run their own event loop over the main window, left with Escape.
        // Help > Contents: its message box (the help text, or why the help file did not open), the
        // program's own box rather than the tests' scripted answer.
        Reopened{"HelpMessage", "",
                 [](ShownWindowsFixture& f, frmMain& w) {
                     WidgetPrompts boxes(&w);
                     Prompts* scripted = Prompts::setInstance(&boxes);
                     ModalLeftWithEscape(f, "mnuHelpContents", "");
                     Prompts::setInstance(scripted);
                 },
                 true},
        Reopened{"Options", "Options",
                 [](ShownWindowsFixture& f, frmMain&) { ModalLeftWithEscape(f, "mnuViewOptions", "Options"); }, true},
        // Hangup and Connect: the speed frame hidden and shown again, the unit identified again
        // (the Info screen opened).
        Reopened{"HangupAndConnect", "Info",
                 [](ShownWindowsFixture&, frmMain& w) {
                     for (int k = 0; k < 2; ++k) {
                         w.toolbarButton(1)->click();
                         settleWindows();
                     }
                 }}),
    [](const ::testing::TestParamInfo<Reopened>& param) { return std::string(param.param.name); });

namespace {

// A row of a window, as the parameter screens, the switch window and the diagnostics slots build
// theirs.
class GreyedRow final : public ComboRow {
public:
    using ComboRow::ComboRow;
    void setShowDropButtonWhen(int when) override { dropWhen_ = when; }

protected:
    void applyColour() override {}
};

}  // namespace

// A row its window's rules grey or hide (a model's rows, a slot read again, a follow-up row) while
// the user has it focused: the window holds the focus meanwhile, so no next control gets it (a
// button that Space or Enter would press, a list that Down would turn), in the active window and
// in one that is not; once the row is enabled or shown again it has the focus back as the user's.
TEST(GreyingRule, ARowGreyedOrHiddenByItsWindowsRulesKeepsTheFocusWithItsWindow)
{
    enum class Act { Greyed, Hidden };
    enum class Next { Button, List };
    const struct {
        const char* what;
        Act act;
        Next next;
        bool active;
    } cases[] = {
        {"greyed, a button next", Act::Greyed, Next::Button, true},
        {"greyed, a list next", Act::Greyed, Next::List, true},
        {"hidden, a button next", Act::Hidden, Next::Button, true},
        {"hidden, a list next", Act::Hidden, Next::List, true},
        {"greyed in a window not active, a button next", Act::Greyed, Next::Button, false},
        {"hidden in a window not active, a list next", Act::Hidden, Next::List, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserFocus::watch();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new QComboBox;
        auto* box = new QComboBox;
        for (QComboBox* b : {first, box}) {
            b->addItems({QStringLiteral("Off"), QStringLiteral("On")});
            layout->addWidget(b);
        }
        GreyedRow row(box, 0, QString());
        auto* button = new QPushButton(QStringLiteral("Write All"));
        auto* list = new QComboBox;
        list->addItems({QStringLiteral("9600"), QStringLiteral("19200")});
        QWidget* next = c.next == Next::Button ? static_cast<QWidget*>(button) : list;
        layout->addWidget(next);
        if (next != button)
            delete button;
        else
            delete list;
        int pressed = 0;
        if (c.next == Next::Button)
            QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window"));
        other.resize(200, 100);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settleWindows();
        ASSERT_TRUE(tabInto(box));
        ASSERT_TRUE(UserFocus::has(box));
        if (!c.active) {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            settleWindows();
        }
        if (c.act == Act::Greyed)
            row.setEnabled(false);
        else
            row.setVisible(false);
        settleWindows();
        if (!c.active) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            settleWindows();
        }
        EXPECT_EQ(window.focusWidget(), &window) << "the focus went on from the row";
        pressKey(Qt::Key_Space);
        pressKey(Qt::Key_Down);
        settleWindows();
        EXPECT_EQ(pressed, 0) << "Space pressed the next button";
        if (c.next == Next::List) {
            EXPECT_EQ(list->currentIndex(), 0) << "Down turned the next list";
        }
        if (c.act == Act::Greyed)
            row.setEnabled(true);
        else
            row.setVisible(true);
        settleWindows();
        EXPECT_EQ(QApplication::focusWidget(), box) << "the row has the focus back";
        EXPECT_TRUE(UserFocus::has(box)) << "as the user's";
    }
}
