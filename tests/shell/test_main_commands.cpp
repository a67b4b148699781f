// The main window's selectors, small services and menu commands through its logic with the
// fake view: speed and time-out selectors, the sensor list's refusals, ResetCurDir, the
// parameter, diagnostics and tank-view commands, the File and Help commands, the title's
// double-click and FileOpen.

#include "ShellFixture.h"
#include "QuietDiagnosticsWindow.h"

#include "core/CoreState.h"
#include "core/Neighbours.h"
#include "shell/LaterServices.h"
#include "shell/ProgramLog.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::test;

namespace {

// The windows the commands open, recording each call.
struct CommandNeighbours final : QuickStartScreens, SwitchSetupWindow, test::QuietDiagnosticsWindow, OptionsAndTankView,
                          SavedSettingsAndReports, AboutWindow, FormServices, SetupFormWindows {
    // Calls are appended in the order they arrive, and the tests compare the whole list, so an
    // extra, missing or misplaced call fails them. Tests that run several commands clear it in
    // between.
    QStringList events;
    // Set to false, the window call is still recorded but its gFormOpen slot stays as it was,
    // which is how a window that failed to open looks to the command.
    bool diagnosticsOpens = true;
    bool tankViewOpens = true;

    void showQuickStart() override { events << "showQuickStart"; }
    void showOutputAdjust() override {}
    void showAdvSonar() override {}
    void unloadQuickStart() override {}
    void reReadRow(int) override {}
    void setRowText(int, const QString&) override {}
    void loadFlowParameters(int16_t) override {}

    void showCorvSetup() override { events << "showCorvSetup"; }
    void unloadCorvSetup() override {}
    void readAParameter(int16_t) override {}
    QString rowText(int) const override { return {}; }
    void setRowListIndex(int, int) override {}

    // Slot 5 of gFormOpen is what tells the command that the window is open; the command's closing
    // log line then shows gFormOpen(5)=5.
    void mnuDiagnostic_Click() override
    {
        events << "showDiagnostics";
        if (diagnosticsOpens)
            shell().gFormOpen[5] = 5;
    }
    // This value and the interval below reappear in the command's closing log line as
    // TimerEnable=True and TimerInterval=1000.
    bool diagTimerEnabled() const override { return true; }
    int diagTimerInterval() const override { return 1000; }

    void showOptions() override { events << "showOptions"; }
    // ActiveFrmNo is written into the event at the moment of the call, so a test can prove that it
    // was changed before the window opened and not after.
    void ShowTankView() override
    {
        events << QStringLiteral("ShowTankView active=%1").arg(shell().ActiveFrmNo);
        if (tankViewOpens)
            shell().gFormOpen[11] = 11;
    }

    // The tag is the one thing that tells Save from Application here, so it is captured while the
    // call runs.
    void showExport() override { events << "showExport " + shell().mainTag; }
    void previewStoredSetup() override {}

    void showAbout() override { events << "showAbout"; }

    // Clearing the slot matters as much as the record: a later command must find the window closed
    // and not unload it a second time.
    void unloadForm(int n) override
    {
        events << QStringLiteral("unloadForm %1").arg(n);
        shell().gFormOpen[size_t(n)] = 0;
    }

    // The caller gets a null screen, so ShowParameters must get through without one; the test sees
    // just the recorded call.
    ParameterScreen* openSetupForm(FormId) override
    {
        events << "openSetupForm";
        return nullptr;
    }
    void unloadSetupForm(FormId id) override { events << QStringLiteral("unloadSetupForm %1").arg(int(id)); }
    void loadInfoParameters(int32_t) override {}
    void blockReadInfo(bool) override {}
    void ImageShow_Click() override {}
};

class MainCommands : public ShellFixture {
protected:
    // Each setInstance hands back the instance it replaces, which is kept in prev for TearDown.
    // The fakes are installed before the shell is built, so nothing it does can reach another
    // instance. The fixed log clock lets the log test compare complete lines, time included.
    void SetUp() override
    {
        ShellFixture::SetUp();
        prev.quick = QuickStartScreens::setInstance(&n);
        prev.corv = SwitchSetupWindow::setInstance(&n);
        prev.diag = DiagnosticsWindow::setInstance(&n);
        prev.tank = OptionsAndTankView::setInstance(&n);
        prev.saved = SavedSettingsAndReports::setInstance(&n);
        prev.about = AboutWindow::setInstance(&n);
        prev.forms = FormServices::setInstance(&n);
        prev.setup = SetupFormWindows::setInstance(&n);
        shell_ = std::make_unique<MainShell>(view, settings, folders);
        shell_->setLogClock([] { return fixedTime(); });
    }
    void TearDown() override
    {
        // The shell goes first, while the view and the fake windows are still in place. The former
        // instances must then be put back, because the global pointers would otherwise outlive n
        // and dangle in the next test.
        shell_.reset();
        QuickStartScreens::setInstance(prev.quick);
        SwitchSetupWindow::setInstance(prev.corv);
        DiagnosticsWindow::setInstance(prev.diag);
        OptionsAndTankView::setInstance(prev.tank);
        SavedSettingsAndReports::setInstance(prev.saved);
        AboutWindow::setInstance(prev.about);
        FormServices::setInstance(prev.forms);
        SetupFormWindows::setInstance(prev.setup);
        ShellFixture::TearDown();
    }
    MainShell& main() { return *shell_; }

    FakeMainView view;
    CommandNeighbours n;
    // Waits are measured as differences of this clock's nowMs(), so the expected milliseconds can
    // be exact.
    ScopedVirtualClock clock;
    ScopedStatus status;
    // The empty braces make all the pointers null until SetUp fills them.
    struct {
        QuickStartScreens* quick;
        SwitchSetupWindow* corv;
        DiagnosticsWindow* diag;
        OptionsAndTankView* tank;
        SavedSettingsAndReports* saved;
        AboutWindow* about;
        FormServices* forms;
        SetupFormWindows* setup;
    } prev{};
    std::unique_ptr<MainShell> shell_;
};

TEST_F(MainCommands, SpeedSelectorSetsTheSerialSettingsByConnectionType)
{
    struct Case {
        uint8_t commType;
        QString settings;
    };
    // Type 4 gives odd parity, types 0 and 2 none. The speed is the same in all three cases, so
    // the parity letter can come from the connection type alone. The comparison is made in lower
    // case, so the letter's case does not count.
    for (const Case& c : {Case{4, "9600,o,8,1"}, Case{0, "9600,n,8,1"}, Case{2, "9600,n,8,1"}}) {
        shell().gbyCommType = c.commType;
        main().cboSpeed_Change(QStringLiteral("9600"));
        EXPECT_EQ(main().MSComm1().settings().toLower(), c.settings);
    }
    // The caption is rebuilt (no model read: no model name).
    EXPECT_TRUE(view.events.last().startsWith("setCaption "));
}

TEST_F(MainCommands, TimeOutSelectorSetsTheReplyTimeOutAndIgnoresATextWithoutEntry)
{
    // An entry stands for 100 ms times its index, as 5 gives 500 and 40 gives 4000, except that
    // index 0 gives 20 ms and not zero.
    for (const auto& [index, ms] : {std::pair{0, 20}, std::pair{5, 500}, std::pair{40, 4000}}) {
        main().cboTimeOut_Change(index);
        EXPECT_EQ(core().gbyResponseTime, index);
        EXPECT_EQ(core().glReplyTimeout, ms);
    }
    // Index -1 means that the text matches no entry. The values of the loop's last pass, 40 and
    // 4000, must survive it.
    main().cboTimeOut_Change(-1);
    EXPECT_EQ(core().gbyResponseTime, 40);
    EXPECT_EQ(core().glReplyTimeout, 4000);
}

TEST_F(MainCommands, SensorListWithNoEntryIsRefusedWithoutRegisterAccess)
{
    view.sensor.index = -1;
    main().cboSensorNo_LostFocus();
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Current sensor number is invalid."));
    // The unit's number, already confirmed (light green): nothing happens, nothing is read.
    shell().identity.SensorNo = 2;
    // The list counts from 0 and sensors from 1, so index 1 is sensor 2, the number the unit
    // already has.
    view.sensor.index = 1;
    view.sensor.colours = {kRowOk};
    // The text put here must be gone afterwards: even when there is nothing to do, the command
    // empties the status panel.
    status.setPanelText(kPanelStatus, QStringLiteral("before"));
    main().cboSensorNo_LostFocus();
    EXPECT_EQ(status.panelText(kPanelStatus), QString());
    EXPECT_EQ(view.sensor.colours, (QList<uint32_t>{kRowOk}));
}

TEST_F(MainCommands, SensorListReadsBackTheUnitsNumberOrChangesIt)
{
    // No unit answers here: which routine ran shows in its failure text; the list turns red.
    struct Case {
        int32_t unitSensor;
        int index;
        uint32_t colour;
        QString text;
    };
    // Both rows select sensor 2 (index 1). If the unit already has 2 but the list is not light
    // green, the number is read back; if the unit has 1, it is changed, and the light green colour
    // does not prevent that.
    const Case cases[] = {
        {2, 1, 0x80000005, QStringLiteral("Read SensorNo failed.")},  // the unit's number, not confirmed
        {1, 1, kRowOk, QStringLiteral("Change SensorNo failed.")},    // 1 to 2
    };
    for (const Case& c : cases) {
        shell().identity.SensorNo = c.unitSensor;
        view.sensor.index = c.index;
        view.sensor.colours = {c.colour};
        main().cboSensorNo_LostFocus();
        EXPECT_EQ(status.panelText(kPanelStatus), c.text);
        EXPECT_EQ(view.sensor.BackColor(), kRowFailed);
    }
}

// After a programming or a file choice the user's files still go to the user's folder, never to
// the start folder the program reads its own files from.
TEST_F(MainCommands, ResetCurDirKeepsTheUsersFolderCurrent)
{
    // The expected path is canonical because the system may report the current folder with its
    // links resolved, and a temporary folder can lie behind a link.
    QDir::setCurrent(workDir);
    main().ResetCurDir();
    EXPECT_EQ(QDir::currentPath(), QDir(workDir).canonicalPath());
    // The folder the program started in becomes current again.
    shell().gsUserDir = workDir;
    // Starting from the program's folder shows that ResetCurDir moves to gsUserDir and does not
    // merely leave the current folder alone.
    QDir::setCurrent(folders.start);
    main().ResetCurDir();
    EXPECT_EQ(QDir::currentPath(), QDir(workDir).canonicalPath());
}

TEST_F(MainCommands, ShowParametersOpensTheModelsWindowAfterTheSettleWait)
{
    struct Case {
        bool connected;
        int32_t model;
        QStringList events;
    };
    // No connection or model -1 opens nothing. Models 0 and 11 lead to the quick start window, 20
    // and 26 to the Corv setup, and 5 to a setup form.
    const Case cases[] = {
        {false, 0, {}},
        {true, -1, {}},
        {true, 0, {"showQuickStart"}},
        {true, 11, {"showQuickStart"}},
        {true, 20, {"showCorvSetup"}},
        {true, 26, {"showCorvSetup"}},
        {true, 5, {"openSetupForm"}},
    };
    // With time-out index 0 the settle wait is 200 ms. The refused cases must not wait at all.
    core().gbyResponseTime = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        n.events.clear();
        shell().connected = c.connected;
        shell().identity.ModelCode = c.model;
        // The clock runs on through the cases, so its start value is taken anew for each one.
        const qint64 before = clock.nowMs();
        main().ShowParameters();
        EXPECT_EQ(n.events, c.events);
        EXPECT_EQ(clock.nowMs() - before, c.events.isEmpty() ? 0 : 200);
    }
}

TEST_F(MainCommands, DiagnosticsCommandWaitsLogsAndDisablesItsButton)
{
    main().programLog().open(workDir, workDir, 1);
    core().gbyResponseTime = 40;
    // The button is enabled beforehand, so finding it disabled later proves that the command did
    // it.
    view.fakeControls.setButtonEnabled(QStringLiteral("Diagnostic"), true);
    const qint64 before = clock.nowMs();
    main().mnuDiagnostic_Click();
    // The wait grows with the time-out index: 40 entries of 100 ms and the fixed 200 ms make 4200.
    EXPECT_EQ(clock.nowMs() - before, 4200);
    EXPECT_TRUE(shell().blDiagActivated);
    EXPECT_EQ(n.events, QStringList{"showDiagnostics"});
    EXPECT_FALSE(view.fakeControls.buttonEnabled(QStringLiteral("Diagnostic")));
    EXPECT_EQ(view.toolTips.value("Diagnostic"), QStringLiteral("Live Diagnostic"));
    // The log is closed before it is read back, so the file holds everything written to it.
    main().programLog().close();
    const QString log = QString::fromLatin1(readFile(logPath()));
    const QString when = ProgramLog::generalDate(fixedTime());
    // The start line must show the state before the window opens: slot 5 is still 0 and
    // blDiagActivated still False. The end line below shows both changed.
    EXPECT_TRUE(log.contains("\r\n\r\n" + when
                             + " -> FormMain : mnuDiagnostic_Click started -> ActiveForm=0 : gFormOpen(5)=0 : "
                               "gbTimeOut=True : blDiagActivated=False\r\n"))
        << log.toStdString();
    EXPECT_TRUE(log.contains(when
                             + " -> FormMain : mnuDiagnostic_Click end -> ActiveForm=0 : gFormOpen(5)=5 : "
                               "gbTimeOut=True : blDiagActivated=True : TimerEnable=True : TimerInterval=1000\r\n\r\n\r\n"))
        << log.toStdString();
}

TEST_F(MainCommands, DiagnosticsWithTheLogClosedWritesNothingAndAWindowThatDidNotOpenKeepsTheButton)
{
    // The log is not opened in this test, so the command must not create the file by itself.
    n.diagnosticsOpens = false;
    view.fakeControls.setButtonEnabled(QStringLiteral("Diagnostic"), true);
    main().mnuDiagnostic_Click();
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_TRUE(view.fakeControls.buttonEnabled(QStringLiteral("Diagnostic")));
}

TEST_F(MainCommands, TankViewStopsTheActiveWindowsPollingAndDisablesItsButtonWhileOpen)
{
    shell().ActiveFrmNo = 5;
    view.fakeControls.setButtonEnabled(QStringLiteral("TankView"), true);
    main().ShowTankView();
    // The active number was 5 before the command and is already 10 when the window is asked to
    // open.
    EXPECT_EQ(n.events, QStringList{"ShowTankView active=10"});
    EXPECT_FALSE(view.fakeControls.buttonEnabled(QStringLiteral("TankView")));
    // The fake set this slot to 11 in the first run. Without the reset the window would still
    // count as open and the button would stay disabled. The second run must enable the button
    // again, since the first one left it disabled.
    shell().gFormOpen[11] = 0;
    n.tankViewOpens = false;
    main().ShowTankView();
    EXPECT_TRUE(view.fakeControls.buttonEnabled(QStringLiteral("TankView")));
}

TEST_F(MainCommands, SaveAndApplicationCloseAnOpenSavedSettingsWindowFirst)
{
    shell().gFormOpen[40] = 1;
    const qint64 before = clock.nowMs();
    main().mnuFileSave_Click();
    EXPECT_EQ(n.events, (QStringList{"unloadForm 40", "showExport Save"}));
    // The 50 ms pass only in the Save command here, which had a window to unload.
    EXPECT_EQ(clock.nowMs() - before, 50);
    n.events.clear();
    // The unload emptied slot 40, so this command finds nothing to close and goes straight to the
    // export window.
    main().mnuFileApplication_Click();
    EXPECT_EQ(n.events, (QStringList{"showExport Application"}));
}

TEST_F(MainCommands, LoadWithoutSavedSettingsOnlyReportsIt)
{
    shell().gsInfoDir = folders.info;
    shell().gFormOpen[0] = 1;
    main().mnuFileLoad_Click();
    EXPECT_TRUE(n.events.isEmpty());
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("No Settings has been saved"));
    // The tag stays empty, so a refused load leaves no trace for a later command to pick up.
    EXPECT_EQ(shell().mainTag, QString());
}

TEST_F(MainCommands, HelpContentsShowsTheEditionsMessageOrOpensTheHelpFile)
{
    struct Case {
        uint8_t edition;
        QString text;
    };
    const Case cases[] = {
        {9, "For Help please contact your local Pirtan representative."},
        {10, "For Help please contact your local ZRX representative."},
        {4, "Unable to display Help Contents. There is no Help associated with this project."},
    };
    view.caption = QStringLiteral("Kelta Vox - 1");
    for (const Case& c : cases) {
        shell().gbyEditionCode = c.edition;
        // An empty helpFile selects the message, whose text then depends on the edition code; the
        // box takes its title from the window's caption.
        main().helpFile.clear();
        prompts.expectMessage(Prompts::OK, c.text, view.caption);
        main().mnuHelpContents_Click();
        // This has to stop the test, because back() on an empty container is undefined.
        ASSERT_FALSE(prompts.shown().empty());
        EXPECT_EQ(prompts.shown().back().text, c.text);
        EXPECT_EQ(prompts.shown().back().icon, Prompts::Information);
    }
    // The edition code is still 4 from the last case, which had no help to show, so a set helpFile
    // takes precedence over the edition.
    main().helpFile = QStringLiteral("/prog/VOZEDADUZ.HLP");
    main().mnuHelpContents_Click();
    EXPECT_EQ(view.helpFilesShown, QStringList{"/prog/VOZEDADUZ.HLP"});
    // When the view cannot open the file, the user gets a message with the reason.
    view.helpOpens = false;
    prompts.expectMessage(Prompts::OK, QStringLiteral("no help engine"));
    main().mnuHelpContents_Click();
}

TEST_F(MainCommands, TitleDoubleClickActsOnlyDisconnectedOnADirectSerialLink)
{
    // Connected, or another connection type: nothing is opened and "Flash" stays as it was.
    shell().gbyAccessPriority = 3;
    // Each pair breaks one condition and meets the other: connected on type 0, then disconnected
    // on type 2.
    for (const auto& [connected, type] : {std::pair{true, 0}, std::pair{false, 2}}) {
        shell().connected = connected;
        shell().gbyCommType = uint8_t(type);
        main().labTitle_DblClick();
        EXPECT_FALSE(view.fakeControls.buttonEnabled(QStringLiteral("Flash")));
    }
    // A port that cannot be opened ends the command without a message.
    shell().connected = false;
    shell().gbyCommType = 0;
    // Both conditions are met from here on, so the command gets as far as opening the port, and
    // the path names nothing that exists.
    main().programmingPortName = [this] { return dir.filePath("no-such-port"); };
    main().labTitle_DblClick();
    EXPECT_FALSE(main().MSComm1().isOpen());
    EXPECT_FALSE(view.fakeControls.buttonEnabled(QStringLiteral("Flash")));
}

TEST_F(MainCommands, FileOpenComparesTheExtensionWithTheFiltersLastThreeCharacters)
{
    struct Case {
        QString path;
        QString filter;
        bool accepted;
    };
    // The comparison respects case, so "PGA" does not match "pga". "*.*" works as three literal
    // characters and accepts no program file, a name without a dot fails, and in "a.b.pga" the
    // part after the last dot counts.
    const Case cases[] = {
        {"/fw/X.pga", " Program Files (*.PGA)|*.pga", true},
        {"/fw/X.PGA", " Program Files (*.PGA)|*.pga", false},
        {"/fw/X.pga", "All Files (*.*)|*.*", false},
        {"/fw/README", " Program Files (*.PGA)|*.pga", false},
        {"/fw/a.b.pga", " Program Files (*.PGA)|*.pga", true},
        {"", " Program Files (*.PGA)|*.pga", false},  // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The view's beep count is never reset, so each case looks at the difference.
        const int beeps = view.beeps;
        // Cleared for each case, or the "File Error" of an earlier one would still be there when
        // the next is checked.
        status.setPanelText(kPanelStatus, QString());
        prompts.expectOpenFile(c.path, QStringLiteral("Open"));
        EXPECT_EQ(main().FileOpen(c.filter, QStringLiteral("*.pga")), c.accepted ? c.path : QString());
        // An empty path means that the user cancelled, which returns an empty string but is no
        // error: no beep and no text.
        const bool fileError = !c.accepted && !c.path.isEmpty();
        EXPECT_EQ(view.beeps - beeps, fileError ? 1 : 0);
        EXPECT_EQ(status.panelText(kPanelStatus), fileError ? QStringLiteral("File Error") : QString());
    }
    // The filter reaches the file prompt unchanged, its leading blank included.
    EXPECT_EQ(prompts.shown().back().defaultText, QStringLiteral(" Program Files (*.PGA)|*.pga"));
}

TEST_F(MainCommands, AboutOpensTheAboutWindow)
{
    main().mnuHelpAbout_Click();
    EXPECT_EQ(n.events, QStringList{"showAbout"});
}

} // namespace
