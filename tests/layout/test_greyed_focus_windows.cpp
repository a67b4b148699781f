// The windows whose own writes grey their controls, on a small screen at level 7 where the Flow
// Table's content scrolls: the real main window connected over Modbus TCP to the simulator, the
// window opened as the user opens it, a level typed and left (Tab, Enter) or a write button
// clicked, by real input on the focused widget. While the write greys the boxes and buttons the
// focus stays where the user left it (GreyedFocus): afterwards it is on the box Tab went to, the
// box after the one Enter was pressed in, or the button clicked; the value typed and the control
// are in sight, and the unit holds what was written. The same holds for the windows that grey
// their buttons while a read, a mapping or a register test of their own runs: the button clicked
// keeps the focus. ctest runs this on a 1366x768 and a 1280x720 screen.

#include "ShownWindowsFixture.h"
#include "WindowInput.h"

#include "flowmeter/StrevixMService.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "service/ServiceToolsService.h"
#include "procedurebehaviours.h"
#include "tables/VesselService.h"
#include "tablebehaviour.h"
#include "unlockguard.h"

#include <QApplication>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// The widget's name, a button's caption, or its parent's name for a part without a name of its
// own (a list's text field).
QString NameOf(const QWidget* w)
{
    if (!w)
        return QStringLiteral("none");
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const QString name = !w->objectName().isEmpty() ? w->objectName()
                         : button                   ? QStringLiteral("\"%1\"").arg(button->text())
                         : w->parentWidget() && !w->parentWidget()->objectName().isEmpty()
                             ? w->parentWidget()->objectName() + QStringLiteral("'s field")
                                                    : QString();
    return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(w->metaObject()->className()));
}

enum class Act { TypeThenTab, TypeThenEnter, Click };

// What the unit has got from the work: `reg` holds `value`; `reg` was written `value` (a command
// the unit takes and moves on from); the table stored, its read-back area holding what was
// written; nothing written (a read).
enum class Unit { Holds, Wrote, Stored, Unwritten };

// A box the user fills before acting, and its text.
struct Fill {
    const char* box = nullptr;
    const char* text = nullptr;
};

// A question the work asks, and the user's answer.
struct Ask {
    const char* text = nullptr;
    Prompts::Result answer = Prompts::Yes;
};

// Every write the unit receives, in order, and the widget that had the focus at each read and
// write: where the focus is while the work runs.
class WriteLog final : public sim::Behaviour {
public:
    QString name() const override { return QStringLiteral("write log"); }
    sim::Verdict onRead(sim::SimUnit&, quint16, QVector<quint16>&) override
    {
        focusDuring.emplace_back(QApplication::focusWidget());
        return sim::Verdict::proceed();
    }
    sim::Verdict onWrite(sim::SimUnit&, quint16 address, quint16& value) override
    {
        focusDuring.emplace_back(QApplication::focusWidget());
        writes.emplace_back(int(address), int(value));
        return sim::Verdict::proceed();
    }
    void clear()
    {
        writes.clear();
        focusDuring.clear();
    }
    std::vector<std::pair<int, int>> writes;
    std::vector<QPointer<QWidget>> focusDuring;
};

// Where every scrolled view of `window` stands.
std::vector<std::pair<int, int>> ScrollPlaces(const QWidget* window)
{
    std::vector<std::pair<int, int>> places;
    for (const auto* area : window->findChildren<QAbstractScrollArea*>())
        places.emplace_back(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    return places;
}

// A window's control by its name, or a button by its caption.
QWidget* ControlOf(const QWidget* window, const char* name)
{
    if (auto* w = window->findChild<QWidget*>(QString::fromLatin1(name)))
        return w;
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (b->text() == QString::fromLatin1(name))
            return b;
    }
    return nullptr;
}

struct GreyCase {
    const char* name;
    int model;
    const char* opener;  // the Parameters menu's item; none: the main window itself
    const char* title;   // the window it opens (the Flow Table from the flow transmitter's window)
    Act act;
    const char* control;  // the control the user acts on
    const char* typed;
    const char* focusAfter;  // the control that has the focus when the write has ended
    Unit unit;
    int reg;
    int value;
    Fill fill[2] = {};       // filled, in order, before the act
    Ask asks[2] = {};        // the questions the work asks, in order
};

void PrintTo(const GreyCase& c, std::ostream* os)
{
    *os << c.name;
}

class GreyedWindows : public ShownWindowsFixture, public ::testing::WithParamInterface<GreyCase> {
protected:
    GreyedWindows() : ShownWindowsFixture({}) {}
    void SetUp() override
    {
        ShownWindowsFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!runsAsRoot())
            GTEST_SKIP() << "Level 7 comes only from a root-owned access table: run as root.";
        setupScreens = std::make_unique<SetupScreensService>();
        vessel = std::make_unique<tables::VesselService>();
        strevixM = std::make_unique<StrevixMService>();
        serviceTools = std::make_unique<service::ServiceToolsService>();
        quickStart = std::make_unique<QuickStartScreensService>();
    }
    void TearDown() override
    {
        hideOtherWindows();
        quickStart.reset();
        serviceTools.reset();
        strevixM.reset();
        vessel.reset();
        ShownWindowsFixture::TearDown();
    }

    QWidget* open(const GreyCase& c)
    {
        if (!c.opener) {
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window.get());
            settleWindows();
            return window.get();
        }
        buttonItem("Parameters", c.opener);
        if (c.model == 8) {
            QWidget* flow = shownWindow("Brevan Flow");
            EXPECT_NE(flow, nullptr);
            if (!flow)
                return nullptr;
            auto* b = flow->findChild<QPushButton*>(QStringLiteral("cmdFlowMax"));
            EXPECT_TRUE(b && b->isVisible() && b->isEnabled());
            if (!b)
                return nullptr;
            QTest::mouseClick(b, Qt::LeftButton);
            settleWindows();
        }
        QWidget* w = shownWindow(c.title);
        if (w) {
            w->activateWindow();
            (void)QTest::qWaitForWindowActive(w);
            settleWindows();
        }
        return w;
    }

    std::unique_ptr<tables::VesselService> vessel;
    std::unique_ptr<StrevixMService> strevixM;
    std::unique_ptr<service::ServiceToolsService> serviceTools;
    std::unique_ptr<QuickStartScreensService> quickStart;
};

}  // namespace

TEST_P(GreyedWindows, TheFocusStaysWhereTheUserLeftItWhileTheWriteGreysTheControls)
{
    const GreyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectAs(c.model, 7, false));
    sim::SimUnit* unit = sim.bus().unit(1);
    ASSERT_NE(unit, nullptr);
    auto& writes = unit->addBehaviour<WriteLog>();
    auto& table = unit->addBehaviour<sim::TableBehaviour>();
    if (c.model == 8)
        unit->addBehaviour<sim::UnlockBehaviour>();
    if (c.model == 11)
        unit->addBehaviour<sim::MapCommandBehaviour>();
    QWidget* w = open(c);
    ASSERT_NE(w, nullptr) << c.title;
    for (const Fill& f : c.fill) {
        if (!f.box)
            continue;
        auto* box = w->findChild<QLineEdit*>(QString::fromLatin1(f.box));
        ASSERT_TRUE(box && box->isVisible() && box->isEnabled()) << f.box;
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(f.text));
    }
    writes.clear();
    for (const Ask& a : c.asks) {
        if (a.text)
            prompts.expectMessage(a.answer, QString::fromLatin1(a.text));
    }
    QWidget* control = ControlOf(w, c.control);
    QWidget* after = ControlOf(w, c.focusAfter);
    ASSERT_TRUE(control && after) << c.control << " " << c.focusAfter;
    ASSERT_TRUE(control->isVisible() && control->isEnabled()) << c.control;
    // Where the window scrolls, the user brings the control into view first.
    for (QWidget* p = control->parentWidget(); p && !InSight(control); p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p))
            area->ensureWidgetVisible(control);
    }
    ASSERT_TRUE(InSight(control)) << c.control << " before the input";

    const std::vector<std::pair<int, int>> placesBefore = ScrollPlaces(w);
    if (c.act == Act::Click) {
        QTest::mouseClick(control, Qt::LeftButton);
    } else {
        QTest::mouseClick(control, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), c.act == Act::TypeThenTab ? Qt::Key_Tab : Qt::Key_Return);
    }
    settleWindows();

    EXPECT_EQ(NameOf(QApplication::focusWidget()), NameOf(after));
    EXPECT_TRUE(InSight(control)) << c.control << " went out of sight; the focus is in "
                                  << NameOf(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(InSight(after)) << c.focusAfter;
    // While the work ran no other control had the focus: the window held it, or the control
    // the user acted on or went to.
    for (const QPointer<QWidget>& f : writes.focusDuring) {
        EXPECT_TRUE(f == w || f == control || f == after) << "the focus was in " << NameOf(f).toStdString()
                                                          << " while the work ran";
    }
    // A button clicked: nothing in the window has scrolled.
    if (c.act == Act::Click) {
        EXPECT_EQ(ScrollPlaces(w), placesBefore);
    }
    // After Tab the next box's text is selected, as after any Tab: what the user types replaces it.
    if (auto* next = qobject_cast<QLineEdit*>(after); next && c.act == Act::TypeThenTab) {
        EXPECT_EQ(next->selectedText(), next->text());
    }
    EXPECT_TRUE(control->isEnabled());
    if (c.typed) {
        auto* box = qobject_cast<QLineEdit*>(control);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
    }
    switch (c.unit) {
    case Unit::Holds:
        EXPECT_EQ(unit->image().value(quint16(c.reg)), c.value) << "register " << c.reg;
        break;
    case Unit::Wrote:
        EXPECT_NE(std::find(writes.writes.cbegin(), writes.writes.cend(), std::pair(c.reg, c.value)),
                  writes.writes.cend())
            << "register " << c.reg << " not written " << c.value << "; " << writes.writes.size() << " writes";
        break;
    case Unit::Stored:
        EXPECT_EQ(table.stores(), 1);
        EXPECT_EQ(unit->image().values(sim::TableBehaviour::kReadBackFirst, 64),
                  unit->image().values(sim::TableBehaviour::kWriteFirst, 64));
        break;
    case Unit::Unwritten:
        EXPECT_TRUE(writes.writes.empty()) << "register " << writes.writes.front().first << " written";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, GreyedWindows,
    ::testing::Values(
        // The Flow Table's level written when it is left: the focus in the box after it.
        GreyCase{"FlowTableLowLevelTab", 8, "Flow", "Flow Table", Act::TypeThenTab, "txtParameter0", "2.500",
                 "txtParameter1", Unit::Holds, 12, 2500},
        GreyCase{"FlowTableLowLevelEnter", 8, "Flow", "Flow Table", Act::TypeThenEnter, "txtParameter0", "2.500",
                 "txtParameter1", Unit::Holds, 12, 2500},
        GreyCase{"FlowTableHiLevelTab", 8, "Flow", "Flow Table", Act::TypeThenTab, "txtParameter1", "0.500",
                 "cboMeasure0", Unit::Holds, 13, 500},
        // The table written by its button: the focus on the button again.
        GreyCase{"FlowTableWriteFlow", 8, "Flow", "Flow Table", Act::Click, "cmdFunction0", nullptr, "cmdFunction0",
                 Unit::Stored, 0, 0},
        GreyCase{"VolumeWriteVolume", 0, "Volume", "Volume", Act::Click, "cmdFunction_2", nullptr, "cmdFunction_2",
                 Unit::Stored, 0, 0},
        GreyCase{"FlowWriteFlow", 0, "Flow", "Flow", Act::Click, "cmdFunction_2", nullptr, "cmdFunction_2",
                 Unit::Stored, 0, 0},
        // The buttons greyed while a window's read, mapping or register test runs: the focus on
        // the button clicked again.
        GreyCase{"TxSetupReadAll", 0, "TxSetup", "Advanced Setup", Act::Click, "Read All Parameters", nullptr,
                 "Read All Parameters", Unit::Unwritten, 0, 0},
        GreyCase{"TrackingReadAll", 0, "Tracking", "Tracking", Act::Click, "Read All Parameters", nullptr,
                 "Read All Parameters", Unit::Unwritten, 0, 0},
        GreyCase{"TxSetupStartMapping", 11, "TxSetup", "Advanced Setup", Act::Click, "Start Mapping", nullptr, "Start Mapping",
                 Unit::Wrote, 517, 8},
        GreyCase{"TrackingMapEcho", 11, "Tracking", "TDR Setup", Act::Click, "Map Echo", nullptr, "Map Echo",
                 Unit::Wrote, 517, 8},
        GreyCase{"QuickStartAmpReset", 0, "QuickStart", "Quick Start Menu", Act::Click, "Amp Reset", nullptr, "Amp Reset",
                 Unit::Wrote, 100, 2048, {},
                 {{"reset Amplifier, are you sure?", Prompts::Yes}, {"re-read all parameters", Prompts::No}}},
        GreyCase{"OutputAdjustmentReadAll", 0, "OutputAdjust", "Output Adjustment", Act::Click,
                 "Read All Parameters", nullptr, "Read All Parameters", Unit::Unwritten, 0, 0},
        GreyCase{"RegisterTestWrite", 0, nullptr, nullptr, Act::Click, "cmdTest1", nullptr, "cmdTest1",
                 Unit::Holds, 40, 1234, {{"txtAddr", "40"}, {"txtData", "1234"}}}),
    [](const ::testing::TestParamInfo<GreyCase>& param) { return std::string(param.param.name); });
