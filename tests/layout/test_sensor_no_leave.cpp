// Model 26's main window: "Sensor No. Selected:" is written by the leave rules only, as every row
// is (LeaveCheck): a notch never clicked changes nothing, the focus lost to another application
// writes nothing, and leaving the box within the program writes the sensor the user chose.

#include "MainWindowE2E.h"
#include "core/Status.h"
#include "WindowInput.h"

#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace vz;
using namespace vz::test;

namespace {

class SensorNoBox : public MainWindowE2E {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        setupScreens = std::make_unique<SetupScreensService>();
    }

    QComboBox* box() const { return window->findChild<QComboBox*>(QStringLiteral("cboSensorNo")); }
    int sensorRegister() const { return sim.bus().unit(1)->image().value(103); }
    // The writes of register 103 the unit saw.
    int sensorWrites() const
    {
        int writes = 0;
        for (const sim::LogEntry& e : sim.log().requests()) {
            if (e.pdu.size() >= 3 && uint8_t(e.pdu[0]) == 6 && uint8_t(e.pdu[1]) * 256 + uint8_t(e.pdu[2]) == 103)
                ++writes;
        }
        return writes;
    }
};

// Another program's window taking the focus, as the window system gives it.
struct AnotherApplication {
    QWindow window;
    bool takeFocus()
    {
        window.show();
        window.requestActivate();
        const bool away = QTest::qWaitFor([] { return !QApplication::activeWindow(); }, 2000);
        settleWindows();
        return away;
    }
};

}  // namespace

TEST_F(SensorNoBox, IsWrittenOnlyWhenTheUserLeavesItWithinTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(26)));
    QComboBox* sensor = box();
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(sensor->isVisible());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QString shown = sensor->currentText();
    const int before = sensorRegister();
    const int writes = sensorWrites();

    // A notch never clicked, then the focus to another control of the window.
    ASSERT_TRUE(turnWheelToAnotherEntry(sensor));
    EXPECT_EQ(sensor->currentText(), shown) << "a notch never clicked chose a sensor";
    EXPECT_NE(QApplication::focusWidget(), sensor) << "a notch gave the box the focus";
    window->deviceIdCombo()->setFocus(Qt::MouseFocusReason);
    settleWindows();
    EXPECT_EQ(sensorWrites(), writes);

    // The user chooses the other sensor; another program takes the focus: nothing is written.
    const QString other = shown == QStringLiteral("1") ? QStringLiteral("2") : QStringLiteral("1");
    ASSERT_TRUE(chooseWithMouse(sensor, other));
    EXPECT_EQ(sensorWrites(), writes) << "choosing wrote the sensor";
    AnotherApplication elsewhere;
    ASSERT_TRUE(elsewhere.takeFocus());
    EXPECT_EQ(sensorWrites(), writes) << "the focus lost to another application wrote the sensor";
    EXPECT_EQ(sensorRegister(), before);

    // Back, and Tab out of the box: the sensor the user chose is written.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(QApplication::focusWidget(), sensor);
    pressKey(Qt::Key_Tab);
    settleWindows();
    for (int i = 0; i < 200 && sensorWrites() == writes; ++i)
        QTest::qWait(10);
    EXPECT_EQ(sensorWrites(), writes + 1);
    EXPECT_NE(sensorRegister(), before);
}

// The box left as the program set it has nothing to check: Tab onto it and Tab out, or a click on
// it and a click on another control, with no sensor chosen, asks nothing of register 103 and
// leaves panel 1 as it was.
TEST_F(SensorNoBox, LeftWithoutAChoiceChecksNothing)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(26)));
    QComboBox* sensor = box();
    ASSERT_NE(sensor, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The activation's own events handled (the main window's focus set by it) before the
    // program puts the focus on the control before the box.
    settleWindows();
    const QString shown = sensor->currentText();
    const auto requestsOf103 = [this] {
        int n = 0;
        for (const sim::LogEntry& e : sim.log().requests()) {
            if (e.pdu.size() >= 3 && uint8_t(e.pdu[1]) * 256 + uint8_t(e.pdu[2]) == 103)
                ++n;
        }
        return n;
    };
    struct Leave {
        const char* what;
        std::function<bool()> enter;
        std::function<void()> leave;
    };
    const Leave leaves[] = {
        {"Tab onto it, Tab out", [sensor] { return tabInto(sensor); }, [] { pressKey(Qt::Key_Tab); }},
        {"a click on it (its list opened and closed with Escape), a click on the Device ID list",
         [sensor] { return clickListBox(sensor); },
         [this] { QTest::mouseClick(window->deviceIdCombo(), Qt::LeftButton); }},
    };
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.what);
        const int before = requestsOf103();
        const QString marker = QStringLiteral("before the leave");
        SetStatusPanel(marker);
        ASSERT_TRUE(l.enter());
        ASSERT_EQ(QApplication::focusWidget(), sensor);
        l.leave();
        settleWindows();
        if (QApplication::activePopupWidget())
            pressKey(Qt::Key_Escape);
        QTest::qWait(100);
        settleWindows();
        EXPECT_NE(QApplication::focusWidget(), sensor);
        EXPECT_EQ(requestsOf103(), before) << "leaving the box unchanged asked the unit about the sensor";
        EXPECT_EQ(StatusPanel(), marker) << "leaving the box unchanged ran its check";
        EXPECT_EQ(sensor->currentText(), shown);
    }
}
