// Advance Functions opened from the real main window's Setup button, connected over Modbus TCP
// to the simulator: what the window says about one unit is gone once the user has hung up and
// connected to another with the toolbar's first button.

#include "MainWindowE2E.h"

#include "Installed.h"

#include "core/Neighbours.h"
#include "core/ShellState.h"
#include "params/RegisterMap.h"
#include "screens/setup/SetupScreensService.h"
#include "service/ServiceToolsService.h"
#include "service/frmAdvFunctions.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

class AdvFunctionsWindow : public MainWindowE2E {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        service = std::make_unique<ServiceToolsService>();
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        service.reset();
        MainWindowE2E::TearDown();
    }

    void openFromSetup()
    {
        QAction* item = window->buttonMenuItem(QStringLiteral("Parameters"), QStringLiteral("AdvFunctions"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled());
        item->trigger();
        settleWindows();
    }

    std::unique_ptr<ServiceToolsService> service;
};

}  // namespace

TEST_F(AdvFunctionsWindow, MessageOfThePreviousUnitIsGoneAfterHangupAndConnect)
{
    VZ_GIVE_ACCESS_LEVEL(3);
    sim::RegisterImage first = modelImage(0);
    first.setValue(RegTemperature, 2932);  // 20.0 degrees C measured
    ASSERT_NO_FATAL_FAILURE(connectMain(first));
    ASSERT_EQ(shell().identity.ModelCode, 0);
    ASSERT_NO_FATAL_FAILURE(openFromSetup());
    frmAdvFunctions* w = service->advFunctions();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());

    prompts.expectInput("20", "Please enter Temperature in Centigrade", "Temp Trim");
    QTest::mouseClick(w->button(kBtnTempTrim), Qt::LeftButton);
    settleWindows();
    ASSERT_FALSE(w->labMsg()->text().isEmpty());
    const QString firstUnitsMessage = w->labMsg()->text();

    // Hangup, another unit on the line, Connect.
    window->toolbarButton(1)->click();
    settleWindows();
    sim.bus().removeUnit(1);
    sim.bus().addUnit(1, modelImage(0));
    window->toolbarButton(1)->click();
    settleWindows();
    ASSERT_EQ(shell().identity.ModelCode, 0);

    if (frmAdvFunctions* again = service->advFunctions()) {
        EXPECT_NE(again->labMsg()->text(), firstUnitsMessage);
        EXPECT_TRUE(again->labMsg()->text().isEmpty()) << again->labMsg()->text().toStdString();
    }
    // Opened again from the Setup button, it says nothing of the first unit either.
    ASSERT_NO_FATAL_FAILURE(openFromSetup());
    frmAdvFunctions* shown = service->advFunctions();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->labMsg()->text().isEmpty()) << shown->labMsg()->text().toStdString();
}

// "4mA Trim" clicked and its input box cancelled: the window says so, and it still says so when
// it is active again after the box (a window manager activates it once the box has closed; here
// the main window plays the box's part).
TEST_F(AdvFunctionsWindow, ACancelledTrimStillSaysSoWhenTheWindowIsActiveAgain)
{
    VZ_GIVE_ACCESS_LEVEL(3);
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    ASSERT_NO_FATAL_FAILURE(openFromSetup());
    frmAdvFunctions* w = service->advFunctions();
    ASSERT_TRUE(w && w->isVisible());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    settleWindows();
    ASSERT_EQ(w->button(kBtnTrim)->text(), "4mA Trim");

    prompts.expectInput("", "Please enter your device mA", "4mA Trim");
    QTest::mouseClick(w->button(kBtnTrim), Qt::LeftButton);
    settleWindows();
    ASSERT_EQ(w->labMsg()->text(), "4mA Trim is cancelled");

    // The user goes to the main window and back.
    const auto leaveAndComeBack = [&] {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settleWindows();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        settleWindows();
    };
    ASSERT_NO_FATAL_FAILURE(leaveAndComeBack());
    EXPECT_EQ(w->labMsg()->text(), "4mA Trim is cancelled");

    // A later activation of the user's own clears it, as every activation does.
    ASSERT_NO_FATAL_FAILURE(leaveAndComeBack());
    EXPECT_EQ(w->labMsg()->text(), "");
}

namespace {

// The pointer the program sets, as it stands now.
class PointerNow : public UiHooks {
public:
    void setMousePointer(MousePointer pointer) override
    {
        now = pointer;
        set.append(pointer);
    }
    MousePointer now = Default;
    QList<MousePointer> set;
};

// The prompts the test expects, each noting the pointer it came up under.
class PointerAtPrompts : public Prompts {
public:
    PointerAtPrompts(Prompts& expected, const PointerNow& pointer)
        : expected_(expected)
        , pointer_(pointer)
    {
    }
    QList<UiHooks::MousePointer> atPrompt;

protected:
    Result showMessage(const MessageBox& box) override
    {
        atPrompt.append(pointer_.now);
        return expected_.message(box.text, box.buttons, box.icon, box.title, box.defaultButton);
    }
    QString showInput(const InputBox& box) override
    {
        atPrompt.append(pointer_.now);
        return expected_.input(box.prompt, box.title, box.defaultText);
    }
    QString showFileDialog(const FileDialog& dialog) override
    {
        atPrompt.append(pointer_.now);
        return dialog.mode == FileMode::Save ? expected_.saveFile(dialog.title, dialog.filter, dialog.initialPath)
                                             : expected_.openFile(dialog.title, dialog.filter, dialog.initialPath);
    }
    bool showPrinterDialog(const QString& title) override
    {
        atPrompt.append(pointer_.now);
        return expected_.printerDialog(title);
    }

private:
    Prompts& expected_;
    const PointerNow& pointer_;
};

}  // namespace

// A button whose operation asks the user first ("Amp Reset": "..., are you sure?"; "Temp Trim":
// the temperature), clicked with the mouse: the question comes up under the default pointer, the
// hourglass shows while the unit is written to, and the default pointer is back at the end.
TEST_F(AdvFunctionsWindow, NoBusyPointerWhileAQuestionWaitsForTheUser)
{
    VZ_GIVE_ACCESS_LEVEL(3);
    sim::RegisterImage image = modelImage(0);
    image.setValue(RegTemperature, 2932);  // 20.0 degrees C measured
    ASSERT_NO_FATAL_FAILURE(connectMain(image));
    ASSERT_NO_FATAL_FAILURE(openFromSetup());
    frmAdvFunctions* w = service->advFunctions();
    ASSERT_TRUE(w && w->isVisible());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    settleWindows();

    const struct {
        int button;
        const char* caption;
        std::function<void()> expect;  // the prompt and its answer
        int reg;                       // a register the operation writes
    } cases[] = {
        {kBtnResetAmp, "Amp Reset",
         [this] { prompts.expectMessage(Prompts::Yes, "You've selected to reset Amplifier", "Amplifier Reset"); },
         RegCommand},
        {kBtnTempTrim, "Temp Trim",
         [this] { prompts.expectInput("20", "Please enter Temperature in Centigrade", "Temp Trim"); },
         RegTxTempTrim.on(shell().identity.oldAmpSoftVer)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QPushButton* button = w->button(c.button);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        ASSERT_EQ(button->text(), c.caption);
        test::Installed<UiHooks, PointerNow> pointer;
        test::Installed<Prompts, PointerAtPrompts> asked(prompts, pointer);
        c.expect();
        sim.log().clear();
        QTest::mouseClick(button, Qt::LeftButton);
        settleWindows();
        prompts.checkAllUsed();
        ASSERT_EQ(asked.atPrompt.size(), 1);
        EXPECT_EQ(asked.atPrompt.front(), UiHooks::Default) << "the question under the default pointer";
        EXPECT_TRUE(pointer.set.contains(UiHooks::Hourglass)) << "the hourglass while the unit is written to";
        EXPECT_EQ(pointer.now, UiHooks::Default);
        // A write (function 6) of the register, after the Modbus TCP header.
        bool written = false;
        for (const sim::LogEntry& entry : sim.log().requests()) {
            const QByteArray& f = entry.frame;
            if (f.size() >= 12 && uint8_t(f[7]) == 6 && uint8_t(f[8]) * 256 + uint8_t(f[9]) == c.reg)
                written = true;
        }
        EXPECT_TRUE(written) << "register " << c.reg << " written";
    }
}
