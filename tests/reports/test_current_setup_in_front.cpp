// Report > "Preview Current Setup" on a 1366x768 X display, as the user sees it: the real main
// window with the program's set-up window services, its real prompts and its report preview,
// connected over Modbus TCP to a model-0 unit of the simulator. The capture opens the six set-up
// windows to read them; those the user had not open (all but the Info screen the connection
// opened) close again when it ends, the Info screen stays behind the main window, and the report
// preview and then the question whether to save come up on top of everything, each answered
// with the keyboard or the mouse as the user answers it. The stacking order is the X server's own.

#include "TestPaths.h"
#include "ButtonMenu.h"
#include "MainWindowE2E.h"
#include "XStacking.h"

#include "platform/reports/ReportEnginePreview.h"
#include "platform/windows/WidgetPrompts.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/frmFactory.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "switches/SwitchSetupService.h"

#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

using namespace vz;
using namespace vz::test;

namespace {

class CurrentSetupInFront : public MainWindowE2E {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (ctest runs this under Xvfb)";
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"setUpData.vrd", "ZRX_Logo_rpt.png"})
            ASSERT_TRUE(QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file)) << file;
        // As the program installs them: real boxes and the report preview.
        previousPrompts = Prompts::setInstance(&widgetPrompts);
        preview.install();
        quickStart = std::make_unique<QuickStartScreensService>();
        switchSetup = std::make_unique<SwitchSetupService>();
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        if (!previousPrompts && !quickStart)
            return;
        setupScreens.reset();
        switchSetup.reset();
        quickStart.reset();
        Prompts::setInstance(previousPrompts);
        MainWindowE2E::TearDown();
    }

    // The set-up windows the capture opened itself, by their titles.
    std::vector<std::pair<const char*, QWidget*>> capturedWindows() const
    {
        return {{"Quick Start", quickStart->window()},
                {"Output Adjustment", quickStart->outputAdjustWindow()},
                {"Advanced Setup", setupScreens->txSetup()},
                {"Tracking", setupScreens->track()},
                {"Factory", setupScreens->factory()}};
    }

    // What the user sees while `modal` waits for an answer: it is the window that takes the
    // input, shown on top of every window on the screen; the Info screen, open before the
    // capture, is still open behind the main window, and the windows the capture opened itself
    // are closed.
    void checkInFront(QWidget* modal, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
        const QRect screen = modal->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(modal->frameGeometry()))
            << "lies beyond the screen: " << modal->frameGeometry().x() << "," << modal->frameGeometry().y() << " "
            << modal->frameGeometry().width() << "x" << modal->frameGeometry().height();
        const std::vector<quintptr> order = ShownWindowsBottomToTop();
        const auto at = [&order](const QWidget* w) {
            const auto it = std::find(order.cbegin(), order.cend(), quintptr(w->winId()));
            return it == order.cend() ? -1 : int(it - order.cbegin());
        };
        EXPECT_EQ(at(modal), int(order.size()) - 1) << "is not the top window of the screen";
        const int mainAt = at(window.get());
        ASSERT_GE(mainAt, 0) << "the main window is not shown";
        QWidget* info = setupScreens->info();
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->isVisible()) << "the Info screen was closed";
        EXPECT_LT(at(info), mainAt) << "the Info screen stacks over the main window";
        for (const auto& [title, w] : capturedWindows())
            EXPECT_FALSE(w && w->isVisible()) << title << " is still open";
    }

    WidgetPrompts widgetPrompts;
    Prompts* previousPrompts = nullptr;
    ReportPreviewOutput preview{[] { return nullptr; }};
    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SwitchSetupService> switchSetup;
};

TEST_F(CurrentSetupInFront, PreviewAndSaveQuestionComeUpOverTheCapturedWindows)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    // The user works in the main window (the Info screen the connection opened is over it): a
    // window manager activates and raises it at the click on its toolbar; the bare X server
    // here needs to be told.
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Whatever waits for an answer while the command runs, as it comes up.
    bool previewSeen = false;
    bool questionSeen = false;
    bool commandDone = false;
    QObject lookingOn;  // the looks still due end with the test
    std::function<void()> look;
    look = [&] {
        if (commandDone)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* shown = qobject_cast<QPrintPreviewDialog*>(modal); shown && shown->isVisible() && !previewSeen) {
            previewSeen = true;
            settleWindows();
            checkInFront(shown, "the report preview");
            // Closed with Escape, as the user leaves it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown, Qt::Key_Escape);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible() && !questionSeen
                   && box->text().startsWith(QLatin1String("Do you want to save current settings?"))) {
            questionSeen = true;
            settleWindows();
            checkInFront(box, "the question whether to save");
            QAbstractButton* no = box->button(QMessageBox::No);
            if (!no) {
                ADD_FAILURE() << "the question has no No button";
                box->close();
            } else {
                QTest::mouseClick(no, Qt::LeftButton, {}, no->rect().center());
            }
        }
        QTimer::singleShot(10, &lookingOn, look);
    };
    QTimer::singleShot(0, &lookingOn, look);
    pickFromButtonMenu(window->toolbarButton(QStringLiteral("Report")), QStringLiteral("Preview Current Setup"));
    settleWindows();
    commandDone = true;

    EXPECT_TRUE(previewSeen) << "no report preview came up";
    EXPECT_TRUE(questionSeen) << "the question whether to save did not come up";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box is still waiting";
    EXPECT_TRUE(window->toolbarButton(QStringLiteral("Report"))->isEnabled());
}

}  // namespace
