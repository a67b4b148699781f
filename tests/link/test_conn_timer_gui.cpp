// The Connection Timer dialog's window on the offscreen platform: its look, the countdown, the
// box validated when the user leaves it for OK, and Cancel.

#include "Installed.h"

#include "link/ConnectionTimer.h"
#include "link/LinkState.h"
#include "link/frmConnTimer.h"
#include "core/ShellState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vz;
using namespace vz::test;

namespace {

struct ConnTimerWindow : ::testing::Test {
    void SetUp() override
    {
        LinkState::reset();
        ShellState::reset();
        frmConnTimerView::install();
        linkState().msEndTime = "36000";
        linkState().mdtEndDate = QDate(2026, 3, 2);
        linkState().mdSecondsRemained = 595;
    }
    void TearDown() override
    {
        frmConTimer::setViewFactory({});
        LinkState::reset();
    }

    // Runs action on the dialog's window once it is shown; returns when the dialog has closed.
    void whileShown(const std::function<void(frmConnTimerView&)>& action)
    {
        ClockTimer look;
        look.setInterval(100);
        bool done = false;
        QObject::connect(&look, &ClockTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* view = qobject_cast<frmConnTimerView*>(w);
                if (!done && view && view->isVisible()) {
                    done = true;
                    action(*view);
                }
            }
        });
        look.start();
        frmConTimer::showModal();
        look.stop();
        EXPECT_TRUE(done);
    }

    ScopedVirtualClock clock;
    ScopedStatus status;
    ScopedPrompts prompts;
};

TEST_F(ConnTimerWindow, ShowsTheTimeLeftAndTheCountdownAndAppliesTheTypedExtension)
{
    whileShown([](frmConnTimerView& view) {
        EXPECT_EQ(view.windowTitle(), "Connection Timer");
        EXPECT_FALSE(view.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(view.lblMsg()->text().startsWith("Connection time left is : 9.9 mins"));
        EXPECT_TRUE(view.lblTmrCounter()->text().startsWith("This Screen will be closed automatically in "));
        EXPECT_EQ(view.txtTimeExt()->text(), "0.2");
        view.txtTimeExt()->setText("1,5");
        view.cmdOK()->click();
    });
    EXPECT_EQ(linkState().msEndTime, "41400");
    // 595 s at load: about 10 minutes, so the 10-minute warning may come again.
    EXPECT_FALSE(linkState().mbl10MinFlag);
}

TEST_F(ConnTimerWindow, CancelKeepsTheEnd)
{
    linkState().mbl10MinFlag = true;
    whileShown([](frmConnTimerView& view) { view.cmdCancel()->click(); });
    EXPECT_EQ(linkState().msEndTime, "36000");
    EXPECT_TRUE(linkState().mbl10MinFlag);
}

TEST_F(ConnTimerWindow, NobodyAnswersTheCountdownExtendsByTheDefault)
{
    linkState().msEndTime = "86000";
    frmConTimer::showModal();
    // 0.2 hours past 86000 s: 320 s into the next day.
    EXPECT_EQ(linkState().msEndTime, "320");
    EXPECT_EQ(linkState().mdtEndDate, QDate(2026, 3, 3));
}

} // namespace
