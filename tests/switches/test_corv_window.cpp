// The switch set-up window offscreen, through its service as the main window reaches it:
// opened and read, its widgets placed at their twips, the layouts, a user's list choice, and a
// window closed while its read waits.

#include "SwitchTestSupport.h"
#include "SlowClick.h"
#include "WindowInput.h"
#include "platform/input/EntryKeys.h"

#include "behaviour.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "screens/setup/SetupLogic.h"
#include "shell/Twips.h"
#include "switches/SwitchSetupService.h"
#include "switches/frmCorvSetup.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// Runs `action` when the unit is asked for the amplifier block.
class OnBlockRead : public sim::Behaviour {
public:
    QString name() const override { return QStringLiteral("on-block-read"); }
    sim::Verdict onRead(sim::SimUnit&, quint16 first, QVector<quint16>&) override
    {
        if (first == 12 && action)
            action();
        return sim::Verdict::proceed();
    }
    std::function<void()> action;
};

// Runs `action` when a write of `address` reaches the unit, before the unit answers it: the
// program waits for the answer meanwhile.
class OnWrite : public sim::Behaviour {
public:
    explicit OnWrite(quint16 address) : address_(address) {}
    QString name() const override { return QStringLiteral("on-write"); }
    sim::Verdict onWrite(sim::SimUnit&, quint16 address, quint16&) override
    {
        if (address == address_ && action)
            action();
        return sim::Verdict::proceed();
    }
    std::function<void()> action;

private:
    quint16 address_;
};

class CorvWindowTest : public SwitchFixture {
protected:
    CorvWindowTest() { SetupState::reset(); }
    ~CorvWindowTest() override { SetupState::reset(); }
    frmCorvSetup* window() { return service.window(); }
    SwitchSetupService service;
};

}  // namespace

TEST_F(CorvWindowTest, ParametersOpensTheWindowAndReadsIt)
{
    openSwitch(kSmart24);
    line.sim.log().clear();
    SwitchSetupWindow::instance().showCorvSetup();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->windowTitle(), "Quick Start");
    EXPECT_EQ(shell().gFormOpen[0], 2);
    EXPECT_EQ(FormRegistry::instance().form(FormId::CorvSetup), window());
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 0C 00 39 45 DB"}));
    EXPECT_EQ(window()->valueBox(3)->currentText(), "10.0");
    EXPECT_EQ(window()->valueBox(11)->currentText(), "48.00");
    EXPECT_EQ(window()->valueBox(0)->currentText(), "FailSafe Low");
    EXPECT_EQ(window()->labelWidget(3)->text(), "Sw On(%):");
    EXPECT_TRUE(window()->lampPanel()->isVisibleTo(window()));
    EXPECT_EQ(SwitchSetupWindow::instance().rowText(22), "98.31");

    // Places in twips: the read button at 60, 3225; the window 11205 wide, 4215 high.
    const QPushButton* read = window()->commandButton(QStringLiteral("cmdFunction0"));
    EXPECT_EQ(read->text(), "Read All Parameters");
    EXPECT_EQ(read->geometry(), QRect(TwipsToPx(60), TwipsToPx(3225), TwipsToPx(3195), TwipsToPx(450)));
    EXPECT_EQ(window()->width(), TwipsToPx(11205));
    EXPECT_EQ(window()->height(), TwipsToPx(4215));
    EXPECT_FALSE(window()->commandButton(QStringLiteral("cmdFunction1"))->isVisibleTo(window()));
    EXPECT_EQ(window()->imageShowButton()->toolTip(), "Click to show more parameters.");

    // The expanded layout through the opener's call.
    SetupFormWindows::instance().ImageShow_Click();
    EXPECT_EQ(window()->height(), TwipsToPx(6550));
    EXPECT_TRUE(window()->frame(sw::Frame::Log)->isVisibleTo(window()));
    EXPECT_TRUE(window()->commandButton(QStringLiteral("cmdResetLog"))->isVisibleTo(window()));
    EXPECT_EQ(window()->valueBox(18)->parentWidget(), window()->frame(sw::Frame::Log));
}

TEST_F(CorvWindowTest, ChoosingAnEntryMarksTheRowAndProgramTextDoesNot)
{
    openSwitch(kRemote24);
    setupState().SensorSoftVersion = 130;  // as the Info screen's read leaves it
    ParameterScreen* screen = SetupFormWindows::instance().openSetupForm(FormId::CorvSetup);
    ASSERT_EQ(screen, window());
    EXPECT_TRUE(line.wire().contains("01 03 01 D3 00 01 74 0F"));  // the activation's gain read
    screen->cmdFunction_Click(0);
    QComboBox* relay2 = window()->valueBox(23);
    EXPECT_EQ(relay2->currentText(), "Relay2");
    EXPECT_TRUE(window()->cboParameter(23)->Tag().isEmpty());
    relay2->setCurrentIndex(1);
    emit relay2->activated(1);
    EXPECT_EQ(window()->cboParameter(23)->Tag(), sw::kTagChanged);
    // Rows 8 and 9 take typed cleaning values once the unit cleans.
    EXPECT_TRUE(window()->valueBox(8)->isEditable());
}

// Every list row of the window looks like a list before it has the focus (no text field, its
// drop button drawn), and a single click on it opens its list: on an integral and a remote unit.
TEST_F(CorvWindowTest, EveryListRowLooksLikeAListAndOpensOnTheFirstClick)
{
    for (const SwitchUnit& kind : {kSmart24, SwitchUnit{24, true, 740, 120}}) {
        SCOPED_TRACE(kind.remote ? "remote" : "integral");
        openSwitch(kind);
        setupState().SensorSoftVersion = float(kind.sensor);
        SwitchSetupWindow::instance().showCorvSetup();
        ASSERT_NE(window(), nullptr);
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        settleWindows();
        std::vector<int> lists;
        for (int n = 0; n < sw::kRows; ++n) {
            QComboBox* box = window()->valueBox(n);
            const bool typedList = box->isEditable() && box->count() > 0;  // rows 8 and 9 once the unit cleans
            if (box->isVisible() && box->isEnabled() && !typedList
                && window()->cboParameter(n)->ShowDropButtonWhen() != kDropButtonNever)
                lists.push_back(n);
        }
        // The row that has the focus when the window opens comes last, once another has it.
        if (!lists.empty() && QApplication::focusWidget() == window()->valueBox(lists.front()))
            std::rotate(lists.begin(), lists.begin() + 1, lists.end());
        for (int n : lists) {
            QComboBox* box = window()->valueBox(n);
            SCOPED_TRACE(window()->labelWidget(n)->text().toStdString());
            EXPECT_NE(QApplication::focusWidget(), box);
            EXPECT_TRUE(showsAsList(box));
            EXPECT_TRUE(firstClickOpensList(box));
        }
        EXPECT_GE(lists.size(), 3u);
        window()->close();
        settleWindows();
    }
}

TEST_F(CorvWindowTest, WindowClosedDuringItsReadIsNotTouchedAfterwards)
{
    openSwitch(kSmart24);
    auto& hook = line.unit->addBehaviour<OnBlockRead>();
    SetupFormWindows::instance().openSetupForm(FormId::CorvSetup);
    QPointer<frmCorvSetup> w = window();
    ASSERT_TRUE(w);
    hook.action = [w] {
        if (w)
            w->close();
    };
    const QString before = StatusPanel();
    w->cmdFunction_Click(0);
    EXPECT_EQ(shell().gFormOpen[0], 0);
    EXPECT_EQ(FormRegistry::instance().form(FormId::CorvSetup), nullptr);
    EXPECT_NE(StatusPanel(), "Reading of data was successful.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(CorvWindowTest, TypingIntoARowAndLeavingItWritesTheRow)
{
    openSwitch(kRemote24);
    setupState().SensorSoftVersion = 130;
    SwitchSetupWindow::instance().showCorvSetup();
    QComboBox* point = window()->valueBox(2);
    ASSERT_TRUE(point->isEditable());
    ASSERT_EQ(point->currentText(), "70.0");
    point->lineEdit()->selectAll();
    line.sim.log().clear();
    // The keys arrive at the combo box, which has the focus; a letter is swallowed.
    QTest::keyClicks(point, QStringLiteral("4x0"));
    EXPECT_EQ(point->currentText(), "40");
    EXPECT_EQ(window()->cboParameter(2)->Tag(), sw::kTagChanged);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(point, &leave);
    // (100 - 40) x 2500 / 100 = 1500 in the switch point register.
    EXPECT_TRUE(QTest::qWaitFor([&] { return line.wire().contains("01 06 01 A8 05 DC 0B 1F"); }, 10000));
    EXPECT_EQ(image().value(424), 1500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->logic().busy(); }, 10000));
    EXPECT_EQ(point->currentText(), "40.0");

    // "Density" brings the HiSpan row, a typed row showing the span in percent.
    QComboBox* appType = window()->valueBox(27);
    appType->setCurrentIndex(4);
    emit appType->activated(4);
    QFocusEvent leaveList(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(appType, &leaveList);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window()->labelWidget(29)->text() == "HiSpan(%):"; }, 10000));
    EXPECT_TRUE(window()->valueBox(29)->isEditable());
    EXPECT_EQ(window()->valueBox(29)->currentText(), "83.33");
}

// A list row changed with the mouse and left by Tab, Enter or a click on "Read All Parameters":
// the choice reaches the unit before anything else happens, and a read shows it. "Off DIV" on
// an integral unit and on a remote amplifier whose delay rows are open; "VibratePower" of kind 22,
// a byte the block read takes from another register (the low byte of 57, or of sensor register
// 457 on a remote unit), so the unit must keep the two as one.
struct ListChoice {
    SwitchUnit unit;
    const char* label;
    quint16 address;  // what the row writes
};

class CorvListChoice : public CorvWindowTest, public testing::WithParamInterface<ListChoice> {};

namespace vz::test {
// The unit as the case names show it.
void PrintTo(const SwitchUnit& unit, std::ostream* out)
{
    *out << "kind " << unit.kind << (unit.remote ? " remote" : " integral") << ", amplifier " << unit.amp;
}
}  // namespace vz::test

void PrintTo(const ListChoice& c, std::ostream* out)
{
    vz::test::PrintTo(c.unit, out);
    *out << ", " << c.label;
}

TEST_P(CorvListChoice, AListChoiceMadeWithTheMouseIsWrittenWhenTheRowIsLeft)
{
    openSwitch(GetParam().unit);
    setupState().SensorSoftVersion = float(GetParam().unit.sensor);
    SwitchSetupWindow::instance().showCorvSetup();
    ASSERT_NE(window(), nullptr);
    settleWindows();
    const QString label = QString::fromLatin1(GetParam().label);
    int row = -1;
    for (int n = 0; n < sw::kRows && row < 0; ++n) {
        if (window()->labelWidget(n)->text().startsWith(label) && window()->valueBox(n)->isVisible())
            row = n;
    }
    ASSERT_GE(row, 0) << "no " << GetParam().label << " row";
    QComboBox* box = window()->valueBox(row);
    ASSERT_FALSE(box->isEditable());
    QPushButton* read = window()->commandButton(QStringLiteral("cmdFunction0"));
    const quint16 address = GetParam().address;
    const QString write = QStringLiteral("01 06 %1 %2").arg(address >> 8, 2, 16, QLatin1Char('0')).arg(address & 0xFF, 2, 16, QLatin1Char('0')).toUpper();

    for (LeaveBy leave : {LeaveBy::Tab, LeaveBy::Enter, LeaveBy::Click}) {
        SCOPED_TRACE(int(leave));
        const QString choice = box->itemText(box->currentIndex() == 3 ? 2 : 3);
        line.sim.log().clear();
        ASSERT_TRUE(chooseWithMouse(box, choice));
        ASSERT_EQ(QApplication::focusWidget(), box);
        leaveRow(leave, read);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->logic().busy() && !line.wire().isEmpty(); }, 10000));
        settleWindows();
        const QStringList wire = line.wire();
        ASSERT_FALSE(wire.isEmpty());
        EXPECT_TRUE(wire.first().startsWith(write)) << label.toStdString() << " written first: " << wire.join(" | ").toStdString();
        EXPECT_EQ(image().value(address), box->findText(choice));
        if (leave == LeaveBy::Click) {
            EXPECT_GT(wire.size(), 1) << "Read All ran after the write";
        }
        EXPECT_EQ(box->currentText(), choice);
    }
}
INSTANTIATE_TEST_SUITE_P(Units, CorvListChoice,
                         testing::Values(ListChoice{kSmart24, "Off DIV", 74},
                                         ListChoice{{24, true, 740, 120}, "Off DIV", 74},
                                         ListChoice{{22, false, 130, -1}, "VibratePower", 63},
                                         ListChoice{{22, true, 730, 120}, "VibratePower", 463}),
                         [](const testing::TestParamInfo<ListChoice>& c) {
                             return std::string(c.param.unit.remote ? "Remote" : "Integral")
                                    + (c.param.address == 74 ? "" : "VibratePower");
                         });

// An integral unit's row 23 is its filter: typing a value, leaving the row with Tab, and a
// double-click on it write and read the filter only. The delay and its multipliers stay shown
// with what the unit holds, and the filter's status text stays.
// Row 23 is the filter on the integral map and the relay-2 function on the remote map: the
// user's entry runs the rule of the loaded map's row. The filter leaves the delay and its
// multipliers (rows 5, 8 and 9) as they are; the relay-2 function shows the cleaning rows its
// function uses (the cleaning time alone for "TimeOpt Clng").
TEST_F(CorvWindowTest, RowTwentyThreeTakesTheRuleOfItsMap)
{
    struct Case {
        const char* what;
        SwitchUnit unit;
        const char* label;   // row 23's caption
        const char* before;  // row 23 as read
        const char* entry;   // typed, or the list entry chosen
        const char* write;   // the write sent
        const char* status;  // panel 1 afterwards
        const char* rows;    // rows 5, 8 and 9 as read, and shown afterwards
        const char* shown;   // which of rows 5, 8 and 9 show afterwards
    };
    const Case cases[] = {
        {"smart 24, the filter", kSmart24, "Filter:", "8", "12", "01 06 00 1A 00 0C A8 08",
         "Changing of Filter was successful.", "5.0 2 4", "5 8 9"},
        {"smart 22, the filter", {22, false, 130, -1}, "Filter:", "8", "12", "01 06 00 1A 00 0C A8 08",
         "Changing of Filter was successful.", "5.0 2 4", "5 8 9"},
        {"remote 24, relay 2 cleans by gain", kRemote24, "Relay2 Func:", "Relay2", "GainOpt Clng",
         "01 06 01 C2 00 03 69 CB", "", "80.0 60.0 30.0", "5 8 9"},
        {"remote 24, relay 2 cleans by time", kRemote24, "Relay2 Func:", "Relay2", "TimeOpt Clng",
         "01 06 01 C2 00 04 28 09", "", "80.0 60.0 30.0", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (window())
            window()->close();
        settleWindows();
        openSwitch(c.unit);
        setupState().SensorSoftVersion = c.unit.sensor;  // as the Info screen's read leaves it
        SwitchSetupWindow::instance().showCorvSetup();
        frmCorvSetup* w = window();
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QComboBox* row23 = w->valueBox(23);
        ASSERT_EQ(w->labelWidget(23)->text(), c.label);
        ASSERT_EQ(row23->currentText(), c.before);
        auto rows589 = [w] {
            return QStringList({w->valueBox(5)->currentText(), w->valueBox(8)->currentText(),
                                w->valueBox(9)->currentText()})
                .join(' ');
        };
        auto shown589 = [w] {
            QStringList shown;
            for (int n : {5, 8, 9})
                if (w->labelWidget(n)->isVisibleTo(w) && w->valueBox(n)->isVisibleTo(w))
                    shown << QString::number(n);
            return shown.join(' ');
        };
        EXPECT_EQ(rows589(), c.rows);

        // Click into the filter, replace its value, Tab away; or pick the function with the mouse
        // and Tab away.
        line.sim.log().clear();
        if (row23->isEditable()) {
            QTest::mouseClick(row23->lineEdit(), Qt::LeftButton);
            settleWindows();
            ASSERT_TRUE(row23->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.entry));
        } else {
            ASSERT_TRUE(chooseWithMouse(row23, QString::fromLatin1(c.entry)));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return line.wire().contains(c.write) && !w->logic().busy(); }, 10000));
        EXPECT_EQ(StatusPanel(), c.status);
        EXPECT_EQ(shown589(), c.shown);
        EXPECT_EQ(rows589(), c.rows);
        if (!row23->isEditable())
            continue;
        EXPECT_EQ(image().value(26), 12);
        EXPECT_EQ(params().gvParamTable.at(0, 5, ParamColumn::WorkingValue).toNumber(), 50);

        // A double-click reads the filter again and nothing else changes.
        image().setValue(26, 7);
        line.sim.log().clear();
        QTest::mouseDClick(row23->lineEdit(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row23->currentText() == "7" && !w->logic().busy(); }, 10000));
        EXPECT_EQ(line.wire(), QStringList({"01 03 00 1A 00 01 A5 CD"}));
        EXPECT_EQ(StatusPanel(), "Read from Filter- was Successful");
        EXPECT_EQ(shown589(), c.shown);
        EXPECT_EQ(rows589(), c.rows);
    }
}

// Row 11 shows ProbeCal in percent of the span; a double-click on it reads span and ProbeCal
// again and shows and keeps the percentage, as the block read does, not the raw count.
TEST_F(CorvWindowTest, DoubleClickOnProbeCalShowsAndKeepsItsPercentage)
{
    openSwitch(kSmart24);
    SwitchSetupWindow::instance().showCorvSetup();
    frmCorvSetup* w = window();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* probeCal = w->valueBox(11);
    ASSERT_EQ(probeCal->currentText(), "48.00");  // 1200 of a span of 2500

    image().setValue(28, 1250);
    line.sim.log().clear();
    QTest::mouseDClick(probeCal->lineEdit() ? static_cast<QWidget*>(probeCal->lineEdit()) : probeCal,
                       Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !line.wire().isEmpty() && !w->logic().busy(); }, 10000));
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 0C 00 02 04 08", "01 03 00 1C 00 05 44 0F"}));
    EXPECT_EQ(probeCal->currentText(), "50.00");
    EXPECT_EQ(params().gvParamTable.at(0, 11, ParamColumn::WorkingValue).toNumber(), 50);
    EXPECT_EQ(params().gvParamTable.at(0, 11, ParamColumn::ConfirmedValue).toNumber(), 50);
    EXPECT_EQ(StatusPanel(), "Reading of Cal Level was successful.");
}

// A typed row emptied with the keys (select all, Delete) and left with Tab, after an entry that is
// out of its limits or not one number was refused: nothing reaches the
// unit, the row shows the unit's value again and panel 1 says which values the row takes and
// that nothing was written, in place of the refusal shown before. The switch point of a remote
// amplifier and the filter of an integral unit.
struct EmptiedRow {
    const char* name;
    SwitchUnit unit;
    int row;
    const char* label;
    const char* shown;
    const char* refused;  // an entry out of the row's limits, refused first
    const char* refusal;  // its status text
    const char* emptied;  // the status text of the emptied row
};
class CorvEmptiedRow : public CorvWindowTest, public testing::WithParamInterface<EmptiedRow> {};
void PrintTo(const EmptiedRow& c, std::ostream* out)
{
    *out << c.name;
}

TEST_P(CorvEmptiedRow, LeftWithTabItWritesNothingAndShowsTheUnitsValueAgain)
{
    const EmptiedRow& c = GetParam();
    openSwitch(c.unit);
    if (c.unit.sensor > 0)
        setupState().SensorSoftVersion = float(c.unit.sensor);
    SwitchSetupWindow::instance().showCorvSetup();
    frmCorvSetup* w = window();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* box = w->valueBox(c.row);
    ASSERT_EQ(w->labelWidget(c.row)->text(), c.label);
    ASSERT_EQ(box->currentText(), c.shown);

    // An entry out of the limits first: refused, the row shows the unit's value again.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    settleWindows();
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.refused));
    line.sim.log().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy() && StatusPanel() == c.refusal; }, 10000))
        << StatusPanel().toStdString();
    EXPECT_EQ(box->currentText(), c.shown);
    for (const QString& frame : line.wire())
        EXPECT_FALSE(frame.startsWith("01 06") || frame.startsWith("01 10")) << frame.toStdString();

    // The row emptied and left.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    settleWindows();
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_EQ(box->currentText(), "");
    line.sim.log().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy() && StatusPanel() == c.emptied; }, 10000))
        << StatusPanel().toStdString();
    EXPECT_EQ(box->currentText(), c.shown);
    for (const QString& frame : line.wire())
        EXPECT_FALSE(frame.startsWith("01 06") || frame.startsWith("01 10")) << frame.toStdString();
}
INSTANTIATE_TEST_SUITE_P(
    Rows, CorvEmptiedRow,
    testing::Values(EmptiedRow{"SwitchPointRemote", kRemote24, 2, "SwPoint(%):", "70.0", "150",
                               "SwPoint must be >= 0 and <= 100.", "SwPoint must be >= 0 and <= 100. Nothing was written."},
                    EmptiedRow{"FilterIntegral", kSmart24, 23, "Filter:", "8", "999",
                               "Filter must be >= 0 and <= 255.", "Filter must be >= 0 and <= 255. Nothing was written."},
                    // Not one number as a whole: refused, never cut to the 40.0 it begins with.
                    EmptiedRow{"SwitchPointNotANumber", kRemote24, 2, "SwPoint(%):", "70.0", "40.0.1",
                               "SwPoint must be >= 0 and <= 100.", "SwPoint must be >= 0 and <= 100. Nothing was written."}),
    [](const testing::TestParamInfo<EmptiedRow>& row) { return std::string(row.param.name); });

// Every typed row of the switch window, keys on the focused widget: Ctrl+A selects the row's
// text, a typed letter, "-" or "," stays out, so that the row's own value typed with them comes
// back whole, and Enter moves on. A paste passes the same rule and marks the row.
TEST_F(CorvWindowTest, EveryTypedRowTakesKeysFromTheFocusedWidget)
{
    openSwitch(kRemote24);
    setupState().SensorSoftVersion = 130;
    SwitchSetupWindow::instance().showCorvSetup();
    frmCorvSetup* w = window();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    int typedRows = 0;
    for (int n = 0; n < sw::kRows; ++n) {
        QComboBox* box = w->valueBox(n);
        if (!box->isVisible() || !box->isEnabled() || !box->isEditable() || box->lineEdit()->isReadOnly())
            continue;
        const QString value = box->currentText();
        if (value.isEmpty() || value.contains(QRegularExpression(QStringLiteral("[^0-9.]"))))
            continue;
        SCOPED_TRACE(w->labelWidget(n)->text().toStdString());
        ++typedRows;
        clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->lineEdit()->selectedText(), value);
        // Keys the row refuses are dropped ("," is none: it goes in as the decimal mark).
        typeKeys(QStringLiteral("x-") + value.left(1) + QStringLiteral("a") + value.mid(1));
        EXPECT_EQ(box->currentText(), value);
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy(); }, 10000));
        settleWindows();
        EXPECT_NE(QApplication::focusWidget(), box) << "Enter moves on";
    }
    EXPECT_GE(typedRows, 3);

    QComboBox* point = w->valueBox(2);
    ASSERT_EQ(point->currentText(), "70.0");
    clickInto(point);
    // A paste is one entry: refused whole when a character of it is not the row's ...
    pasteOverFocused(QStringLiteral("-4x0"));
    EXPECT_EQ(point->currentText(), "70.0");
    EXPECT_NE(w->cboParameter(2)->Tag(), sw::kTagChanged);
    // ... taken whole when it is a number.
    pasteOverFocused(QStringLiteral("40\n"));
    EXPECT_EQ(point->currentText(), "40");
    EXPECT_EQ(w->cboParameter(2)->Tag(), sw::kTagChanged);
    line.sim.log().clear();
    pressKey(Qt::Key_Return);
    // (100 - 40) x 2500 / 100 = 1500 in the switch point register.
    EXPECT_TRUE(QTest::qWaitFor([&] { return line.wire().contains("01 06 01 A8 05 DC 0B 1F"); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy(); }, 10000));
    EXPECT_EQ(point->currentText(), "40.0");
}

// A paste that the row's key rule refuses whole leaves the row as it was: nothing is marked,
// leaving the row writes nothing, and panel 1 says that the paste was refused.
TEST_F(CorvWindowTest, APasteRefusedWholeChangesNothing)
{
    openSwitch(kRemote24);
    setupState().SensorSoftVersion = 130;
    SwitchSetupWindow::instance().showCorvSetup();
    frmCorvSetup* w = window();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* point = w->valueBox(2);
    ASSERT_EQ(point->currentText(), "70.0");
    clickInto(point);
    ASSERT_EQ(QApplication::focusWidget(), point);
    line.sim.log().clear();
    QApplication::clipboard()->setText(QStringLiteral("x-,a"));
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(point->currentText(), "70.0");
    EXPECT_NE(w->cboParameter(2)->Tag(), sw::kTagChanged);
    pressKey(Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy(); }, 10000));
    settleWindows();
    EXPECT_NE(QApplication::focusWidget(), point);
    EXPECT_EQ(line.wire(), QStringList());
    EXPECT_EQ(StatusPanel(), EntryCharacters::RefusedText(QStringLiteral("70.0x-,a")));
    EXPECT_EQ(point->currentText(), "70.0");
}

// The temperature rows of the expanded window take, show and limit degrees Celsius; the unit
// holds tenths of a kelvin (degrees x 10 + 2732). Each case reads the row with a double-click,
// types over it on the focused box and leaves it with Tab; a refused entry names the limits in
// degrees, writes nothing and shows the value read again.
TEST_F(CorvWindowTest, TemperatureRowsTakeShowAndLimitDegreesCelsius)
{
    struct Case {
        const char* entry;
        int row;        // 20 "Temp Max(C):", 21 "Temp Min(C):"
        int held;       // the register before
        const char* before;
        int after;      // the register afterwards
        const char* shown;
        const char* status;
    };
    const Case cases[] = {
        {"35", 20, 3032, "30.0", 3082, "35.0", "Changing of Temp Max(C) was successful."},
        {"-5", 21, 2782, "5.0", 2682, "-5.0", "Changing of Temp Min(C) was successful."},
        {"80", 20, 3032, "30.0", 3532, "80.0", "Changing of Temp Max(C) was successful."},
        {"-40", 21, 2782, "5.0", 2332, "-40.0", "Changing of Temp Min(C) was successful."},
        {"12.5", 20, 2732, "0.0", 2857, "12.5", "Changing of Temp Max(C) was successful."},
        {"81", 20, 3032, "30.0", 3032, "30.0", "Temp Max(C) must be >= -40 and <= 80."},
        {"-41", 21, 2782, "5.0", 2782, "5.0", "Temp Min(C) must be >= -40 and <= 80."},
        {"303.2", 20, 3032, "30.0", 3032, "30.0", "Temp Max(C) must be >= -40 and <= 80."},
        {"5-", 21, 2782, "5.0", 2782, "5.0", "Temp Min(C) must be >= -40 and <= 80."},
    };
    openSwitch(kRemote24);
    setupState().SensorSoftVersion = 130;
    SwitchSetupWindow::instance().showCorvSetup();
    frmCorvSetup* w = window();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->imageShowButton(), Qt::LeftButton);  // the expanded layout
    settleWindows();
    ASSERT_TRUE(w->valueBox(20)->isVisible());
    ASSERT_EQ(w->labelWidget(20)->text(), "Temp Max(C):");
    ASSERT_EQ(w->labelWidget(21)->text(), "Temp Min(C):");
    EXPECT_EQ(w->valueBox(20)->currentText(), "30.0");
    EXPECT_EQ(w->valueBox(21)->currentText(), "5.0");

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " in row " + std::to_string(c.row));
        const int reg = c.row == 20 ? 447 : 448;
        QComboBox* box = w->valueBox(c.row);
        image().setValue(reg, quint16(c.held));
        QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->currentText() == c.before && !w->logic().busy(); }, 10000))
            << box->currentText().toStdString();
        clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        line.sim.log().clear();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.entry));
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy() && StatusPanel() == c.status; }, 10000))
            << StatusPanel().toStdString();
        settleWindows();
        EXPECT_EQ(image().value(reg), c.after);
        EXPECT_EQ(box->currentText(), c.shown);
        if (c.after == c.held) {
            for (const QString& frame : line.wire())
                EXPECT_FALSE(frame.startsWith("01 06") || frame.startsWith("01 10")) << frame.toStdString();
        }
    }
}

// A typed switch point left by Tab is written; the window greys its command buttons meanwhile.
// Clicks on "Read All Parameters" while it is grey do nothing, then or later: the unit sees the
// same requests as in the same round without them. The clicks come while the unit holds the
// write and has not answered it, so the button is grey unless the window failed to grey it.
TEST_F(CorvWindowTest, ClicksOnAButtonGreyedWhileARowIsWrittenDoNotActLater)
{
    openSwitch(kRemote24);
    setupState().SensorSoftVersion = 130;
    SwitchSetupWindow::instance().showCorvSetup();
    ASSERT_NE(window(), nullptr);
    settleWindows();
    QComboBox* point = window()->valueBox(2);
    QPushButton* read = window()->commandButton(QStringLiteral("cmdFunction0"));
    auto& user = line.unit->addBehaviour<OnWrite>(quint16(424));
    QList<QStringList> wires;
    // The first round brings the unit to the state the next two start from.
    for (const int clicksWhileGrey : {0, 0, 2}) {
        SCOPED_TRACE(clicksWhileGrey);
        point->setFocus(Qt::MouseFocusReason);
        settleWindows();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("40"));
        int clicks = 0;
        int clicksOnEnabled = 0;
        user.action = [&] {
            for (; clicks < clicksWhileGrey; ++clicks) {
                clicksOnEnabled += read->isEnabled() ? 1 : 0;
                QTest::mouseClick(read, Qt::LeftButton);
            }
        };
        line.sim.log().clear();
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return line.wire().contains("01 06 01 A8 05 DC 0B 1F"); }, 10000))
            << line.wire().join(" | ").toStdString();
        // A click held while the row is checked acts as the check ends, before the window is idle.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->logic().busy() && read->isEnabled(); }, 10000));
        settleWindows();
        user.action = nullptr;
        EXPECT_EQ(clicks, clicksWhileGrey);
        EXPECT_EQ(clicksOnEnabled, 0) << "the button was enabled while the unit had the write";
        EXPECT_EQ(image().value(424), 1500);
        wires << line.wire();
    }
    EXPECT_EQ(wires[2], wires[1]);
}

// The row the window puts the focus in itself when it opens ("Mode:") takes no wheel turn, as it
// is and after "Read All Parameters" (whose button keeps the focus while the read greys it): with
// the pointer resting on it, a notch chooses nothing, and the next click on "Read All Parameters"
// writes nothing. The same row clicked by the user and then turned chooses, and that click on
// "Read All Parameters" writes it.
struct FocusedByWindow {
    const char* name;
    SwitchUnit unit;
    bool afterReadAll;
};

void PrintTo(const FocusedByWindow& c, std::ostream* out)
{
    *out << c.name;
}

class CorvRowFocusedByWindow : public CorvWindowTest, public testing::WithParamInterface<FocusedByWindow> {
protected:
    QPushButton* read() { return window()->commandButton(QStringLiteral("cmdFunction0")); }
    // A click on "Read All Parameters", and its read (and a row's write before it) run to the end.
    void clickReadAll()
    {
        QTest::mouseClick(read(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window()->logic().busy() && read()->isEnabled(); }, 10000));
        settleWindows();
    }
    // The row that has the focus, or -1.
    int focusedRow()
    {
        QWidget* focus = QApplication::focusWidget();
        for (int n = 0; n < sw::kRows && focus; ++n) {
            QComboBox* box = window()->valueBox(n);
            if (box == focus || box->isAncestorOf(focus))
                return n;
        }
        return -1;
    }
};

TEST_P(CorvRowFocusedByWindow, TakesNoWheelTurnUnlessTheUserClickedIt)
{
    const FocusedByWindow& c = GetParam();
    openSwitch(c.unit);
    setupState().SensorSoftVersion = float(c.unit.sensor);
    SwitchSetupWindow::instance().showCorvSetup();
    ASSERT_NE(window(), nullptr);
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    settleWindows();
    int n = focusedRow();
    if (n < 0) {
        // The opening read greyed "Read All Parameters" while it had the focus: the window holds the
        // focus meanwhile, no row gets it (GreyedFocus). The first row the user could turn, not
        // clicked by the user, stands for it.
        for (int k = 0; k < sw::kRows && n < 0; ++k) {
            QComboBox* box = window()->valueBox(k);
            if (box->isVisible() && box->isEnabled() && box->count() > 1)
                n = k;
        }
        EXPECT_EQ(focusedRow(), -1);
    }
    ASSERT_GE(n, 0) << "a row to turn";
    if (c.afterReadAll) {
        ASSERT_NO_FATAL_FAILURE(clickReadAll());
        EXPECT_EQ(QApplication::focusWidget(), read()) << "the focus stays on the button clicked";
        // A row the read has left without entries (the integral switch's "Delay On(s):"): the
        // first row the user could turn instead, not clicked by the user either.
        for (int k = 0; k < sw::kRows && window()->valueBox(n)->count() <= 1; ++k) {
            QComboBox* box = window()->valueBox(k);
            if (box->isVisible() && box->isEnabled() && box->count() > 1)
                n = k;
        }
    }
    QComboBox* row = window()->valueBox(n);
    SCOPED_TRACE(window()->labelWidget(n)->text().toStdString());
    ASSERT_GT(row->count(), 1) << "a row with entries to choose";
    const QString shown = row->currentText();
    const quint16 mode = image().value(55);  // the switch's mode register

    line.sim.log().clear();
    ASSERT_TRUE(turnWheelToAnotherEntry(row));
    EXPECT_EQ(row->currentText(), shown);
    ASSERT_NO_FATAL_FAILURE(clickReadAll());
    EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(image().value(55), mode) << "the switch keeps its mode";
    EXPECT_EQ(row->currentText(), shown);

    // Clicked by the user (its list opened and closed again), the row takes the turn.
    ASSERT_TRUE(clickListBox(row));
    ASSERT_TRUE(turnWheelToAnotherEntry(row));
    EXPECT_NE(row->currentText(), shown);
    line.sim.log().clear();
    ASSERT_NO_FATAL_FAILURE(clickReadAll());
    EXPECT_FALSE(line.writes().isEmpty()) << "the row's choice is written";
}

INSTANTIATE_TEST_SUITE_P(Units, CorvRowFocusedByWindow,
                         testing::Values(FocusedByWindow{"Integral26AfterReadAll", {26, false, 460, -1}, true},
                                         FocusedByWindow{"Remote26Opened", kRemote26, false},
                                         FocusedByWindow{"Remote26AfterReadAll", kRemote26, true},
                                         FocusedByWindow{"Smart22Opened", {22, false, 130, -1}, false},
                                         FocusedByWindow{"Smart22AfterReadAll", {22, false, 130, -1}, true}),
                         [](const testing::TestParamInfo<FocusedByWindow>& c) { return std::string(c.param.name); });
// A row changed and then "Read All Parameters" clicked a little slowly: the press leaves the
// row, whose write greys the button, and the release comes while the button is grey. The click
// was made on the enabled button: the row is written, and Read All runs once the window has
// enabled the button again. A list row chosen with the mouse ("Off DIV") and a typed switch point.
struct SlowClickCase {
    SwitchUnit unit;
    const char* label;  // the row's label, or
    int row;            // its number
    const char* typed;  // typed into the row, else the list's other entry chosen with the mouse
    quint16 address;    // what the row writes
    int value;          // what a typed row writes
};

class CorvSlowClick : public CorvWindowTest, public testing::WithParamInterface<SlowClickCase> {};

TEST_P(CorvSlowClick, AClickReleasedWhileTheRowsWriteGreysTheButtonActsAfterIt)
{
    const SlowClickCase& c = GetParam();
    openSwitch(c.unit);
    setupState().SensorSoftVersion = float(c.unit.sensor);
    // Read All reads the amplifier block whole; a row's write reads at most its first registers.
    class ReadAllCount : public sim::Behaviour {
    public:
        QString name() const override { return QStringLiteral("read-all-count"); }
        sim::Verdict onRead(sim::SimUnit&, quint16 first, QVector<quint16>& values) override
        {
            if (first == 12 && values.size() > 2)
                ++count;
            return sim::Verdict::proceed();
        }
        int count = 0;
    };
    int& readAlls = line.unit->addBehaviour<ReadAllCount>().count;
    SwitchSetupWindow::instance().showCorvSetup();
    ASSERT_NE(window(), nullptr);
    settleWindows();
    int row = c.row;
    for (int n = 0; n < sw::kRows && row < 0; ++n) {
        if (window()->labelWidget(n)->text().startsWith(QLatin1String(c.label)) && window()->valueBox(n)->isVisible())
            row = n;
    }
    ASSERT_GE(row, 0) << "no " << c.label << " row";
    QComboBox* box = window()->valueBox(row);
    QPushButton* read = window()->commandButton(QStringLiteral("cmdFunction0"));
    int value = c.value;
    if (c.typed) {
        box->setFocus(Qt::MouseFocusReason);
        settleWindows();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
    } else {
        const QString choice = box->itemText(box->currentIndex() == 3 ? 2 : 3);
        ASSERT_TRUE(chooseWithMouse(box, choice));
        value = box->findText(choice);
    }
    ASSERT_EQ(QApplication::focusWidget(), box);
    line.sim.log().clear();
    readAlls = 0;
    EXPECT_TRUE(clickReleasedWhileGrey(read)) << "the release came while the row was written";
    EXPECT_TRUE(QTest::qWaitFor([&] { return readAlls > 0 && !window()->logic().busy() && read->isEnabled(); }, 10000))
        << "Read All ran";
    settleWindows();
    const QString write = QStringLiteral("01 06 %1 %2")
                              .arg(c.address >> 8, 2, 16, QLatin1Char('0'))
                              .arg(c.address & 0xFF, 2, 16, QLatin1Char('0'))
                              .toUpper();
    const QStringList wire = line.wire();
    const auto written = std::find_if(wire.begin(), wire.end(), [&](const QString& f) { return f.startsWith(write); });
    const auto readAll = std::find_if(wire.begin(), wire.end(), [](const QString& f) { return f.startsWith("01 03 00 0C 00 39"); });
    EXPECT_NE(readAll, wire.end()) << "Read All ran: " << wire.join(" | ").toStdString();
    EXPECT_LT(written, readAll) << "written before Read All: " << wire.join(" | ").toStdString();
    EXPECT_EQ(image().value(c.address), value);
    EXPECT_EQ(readAlls, 1) << wire.join(" | ").toStdString();
    EXPECT_FALSE(read->isDown());
}
INSTANTIATE_TEST_SUITE_P(Rows, CorvSlowClick,
                         testing::Values(SlowClickCase{kSmart24, "Off DIV", -1, nullptr, 74, 0},
                                         SlowClickCase{kRemote24, "", 2, "40", 424, 1500}),
                         [](const testing::TestParamInfo<SlowClickCase>& c) {
                             return std::string(c.param.typed ? "TypedSwitchPoint" : "OffDivChosen");
                         });

// A row whose picture shows no decimals takes whole numbers only, as every parameter row does:
// model 22's filter (register 26, holding 8) typed "3,5" (the "," goes in as ".") or "2.0" and
// left with Tab writes nothing and says so; a paste of "2,0" is refused at the paste. Escape in
// the changed row puts back what it held, and Tab then writes nothing either.
TEST_F(CorvWindowTest, AWholeNumberRowRefusesAFractionAndEscapePutsTheRowBack)
{
    enum class Input { Typed, Pasted, TypedThenEscape };
    struct Case {
        const char* entry;
        Input input;
        const char* said;  // panel 1 once the row is left; nullptr: not looked at
    };
    const Case cases[] = {
        {"3,5", Input::Typed, "Error writing Filter:3.5,  Data must be a whole number. Nothing was sent."},
        {"2.0", Input::Typed, "Error writing Filter:2.0,  Data must be a whole number. Nothing was sent."},
        {"2,0", Input::Pasted, nullptr},
        {"12", Input::TypedThenEscape, nullptr},
    };
    openSwitch({22, false, 130, -1});
    SwitchSetupWindow::instance().showCorvSetup();
    frmCorvSetup* w = window();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* filter = w->valueBox(23);
    ASSERT_EQ(w->labelWidget(23)->text(), "Filter:");
    ASSERT_EQ(filter->currentText(), "8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        clickInto(filter->lineEdit());
        ASSERT_TRUE(filter->hasFocus());
        line.sim.log().clear();
        if (c.input == Input::Pasted) {
            pasteOverFocused(QString::fromLatin1(c.entry));
            EXPECT_EQ(filter->currentText(), "8") << "refused at the paste";
        } else {
            pressKey(Qt::Key_A, Qt::ControlModifier);
            typeKeys(QString::fromLatin1(c.entry));
            EXPECT_EQ(filter->currentText(), QString::fromLatin1(c.entry).replace(',', '.'));
        }
        if (c.input == Input::TypedThenEscape) {
            pressKey(Qt::Key_Escape);
            EXPECT_EQ(filter->currentText(), "8") << "Escape puts back what the row held";
        }
        pressKey(Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->logic().busy(); }, 10000));
        settleWindows();
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{})) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(image().value(26), 8);
        EXPECT_EQ(filter->currentText(), "8");
        if (c.said) {
            EXPECT_EQ(StatusPanel(), c.said);
        }
    }
}
