// The reading test window offscreen, opened through the service tools (File > "Test"): what it
// shows as it opens, and a close while its reset loop runs.

#include "Installed.h"
#include "SettleWindows.h"
#include "WindowInput.h"

#include "core/CoreState.h"
#include "core/ShellState.h"
#include "service/ServiceToolsService.h"
#include "service/frmTest.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

TEST(ReadingTestWindow, OpensWithTheMeterAreaAndGoesWhenItsLoopHasEnded)
{
    ShellState::reset();
    CoreState::reset();
    ScopedVirtualClock clock;
    ScopedStatus status;
    ServiceToolsService service;
    ServiceTools::instance().showTest();
    QPointer<frmTest> w = service.readingTest();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Reading Test");
    EXPECT_EQ(w->size(), QSize(TwipsToPx(3210 - 120), TwipsToPx(2910 - 570)));
    EXPECT_EQ(w->txtCommPort()->text(), "1");
    EXPECT_EQ(w->txtTimeOut()->text(), "1000");
    EXPECT_EQ(w->togLog()->text(), "Log Data");
    EXPECT_EQ(w->togTest()->text(), "Reading Test");
    EXPECT_EQ(w->togResetTx()->text(), "Reset Tx");
    // The meter's controls are in the area it opens with; the read test lies below it.
    EXPECT_LE(w->togLog()->geometry().bottom(), w->height());
    EXPECT_GE(w->togTest()->geometry().top(), w->height());
    // Opening again brings up the same window.
    ServiceTools::instance().showTest();
    EXPECT_EQ(service.readingTest(), w.data());

    // Closed by its close box while the reset loop or the read test runs (every reading fails
    // at once: no connection): the loop ends at the close, not at its own end (the read test
    // alone would stop after 100 failed readings, 10 s on), then the window goes.
    const struct {
        const char* name;
        QPushButton* (frmTest::*toggle)() const;
    } loops[] = {{"Reset Tx", &frmTest::togResetTx}, {"Reading Test", &frmTest::togTest}};
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        if (!w) {
            ServiceTools::instance().showTest();
            w = service.readingTest();
            ASSERT_TRUE(w);
        }
        ClockTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &ClockTimer::timeout, [w] { w->close(); });
        const qint64 start = clock.nowMs();
        closer.start(500);
        (w->*loop.toggle)()->click();
        EXPECT_LE(clock.nowMs() - start, 600) << "the loop ended at the close";
        EXPECT_TRUE(w.isNull() || !w->isVisible());
        settleWindows();
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(service.readingTest(), nullptr);
    }
}

// The logging interval is a whole number of milliseconds typed into its box: an entry with
// letters after the number, a fractional part or no number is refused when "Log Data" is
// pressed, before a log file is asked for; the toggle goes up again and nothing is logged.
TEST(ReadingTestWindow, LogDataRefusesAnIntervalThatIsNoWholeNumber)
{
    ShellState::reset();
    CoreState::reset();
    ScopedVirtualClock clock;
    ScopedStatus status;
    ScopedPrompts prompts;  // no file dialog is expected
    ServiceToolsService service;
    ServiceTools::instance().showTest();
    QPointer<frmTest> w = service.readingTest();
    ASSERT_TRUE(w);
    settleWindows();
    for (const char* entry : {"4abc", "1,5", "2.5", "abc", ""}) {
        SCOPED_TRACE(entry);
        status.clear();
        clickInto(w->txtTimeOut());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Delete);
        typeKeys(QString::fromLatin1(entry));
        QTest::mouseClick(w->togLog(), Qt::LeftButton);
        settleWindows();
        EXPECT_EQ(status.panelText(kPanelStatus), "Time Interval must be a whole number of milliseconds.");
        EXPECT_FALSE(w->togLog()->isChecked());
        EXPECT_EQ(w->togLog()->text(), "Log Data");
        EXPECT_EQ(w->txtTimeOut()->text(), QString::fromLatin1(entry));
        EXPECT_FALSE(shell().gbDataLogOpen);
    }
    EXPECT_TRUE(prompts.shown().empty());
    w->close();
    settleWindows();
}
