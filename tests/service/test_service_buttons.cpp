// The main window's service buttons and identity functions: the reading-time test on the
// virtual clock, the GSM initialisation against the simulator's GSM modem on a pty, and the
// identity writes, the serial-number write and the liquid-model change through the real serial
// transport against the simulator.

#include "TestPaths.h"
#include "FakeScreen.h"
#include "ParameterLineFixture.h"

#include "core/FormRegistry.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "flash/ProgFile.h"
#include "gsmmodem.h"
#include "link/ConnectionTimer.h"
#include "link/LinkState.h"
#include "programmingmode.h"
#include "service/IdentityFunctions.h"
#include "service/ServiceButtons.h"
#include "servicebehaviours.h"
#include "shell/LaterServices.h"
#include "shell/ProgressWindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

// Runs the service handlers with fakes at their edges: views that record calls, a scripted Info
// window, and a simulated modem and unit at the far end of the line. The handlers take their input
// from global state in shell(), core() and linkState() as well as from the view, so each test sets
// that state first. Pointers to fixture members placed there are cleared again in TearDown.
// Results are read back from the recorded calls, the simulator's logs and the status panel.
// Expected message boxes must be queued before the click, since a handler asks while it runs.
const QString kIdentityPassword = QStringLiteral("tirv204386");
const QString kFixErrorPassword = QStringLiteral("pemu583");

// ---- Reading-time test

struct FakeOutput final : ServiceOutputView {
    QString outputText() const override { return text; }
    void setOutputText(const QString& t) override
    {
        text = t;
        // Called from inside the running handler, after the text is stored. This lets a test step
        // in between two rounds of ReadingTimeTest, which does not return until it is done.
        if (onSet)
            onSet();
    }
    bool alive() const override { return living; }
    QString text = QStringLiteral("old text");
    bool living = true;
    std::function<void()> onSet;
};

// Notes the device id of each model read and answers 0, so a test can tell how often and for which
// unit the model was asked for.
class CountingIdentification : public UnitIdentification {
public:
    int16_t readAmpModel(int32_t id) override
    {
        ids << id;
        return 0;
    }
    QList<int32_t> ids;
};

// The Info screen: loaded on first use, its block read colours row 0 by a script (true: read).
class ScriptedInfoWindows : public SetupFormWindows {
public:
    ScriptedInfoWindows() { screen.row(0).colours.append(kRowOk); }  // a read before the test
    // The registry holds a pointer to the screen, so the entry has to go before the screen is
    // destroyed.
    ~ScriptedInfoWindows() override { FormRegistry::instance().unregisterForm(FormId::Info, &screen); }
    ParameterScreen* openSetupForm(FormId id) override
    {
        ++opened;
        // Once registered, the screen can be found without another load. That is why opened stays
        // at 1 over a hundred rounds.
        FormRegistry::instance().registerForm(id, &screen);
        return &screen;
    }
    void unloadSetupForm(FormId) override {}
    void loadInfoParameters(int32_t) override {}
    void blockReadInfo(bool amp) override
    {
        EXPECT_TRUE(amp);
        // A read beyond the end of the script counts as failed, so an empty script makes every
        // read fail.
        const bool ok = reads < script.size() && script[reads];
        ++reads;
        screen.row(0).setBackColor(ok ? kRowOk : kRowFailed);
    }
    void ImageShow_Click() override {}
    FakeScreen screen{3, QStringLiteral("Info")};
    QList<bool> script;
    int reads = 0;
    int opened = 0;
};

class ReadingTest : public CoreFixture {
protected:
    // The registry is shared by all tests. A form left in it by another test would hide the first
    // load that opened counts.
    ReadingTest() { FormRegistry::reset(); }
    ~ReadingTest() override { FormRegistry::reset(); }
    ScopedVirtualClock clock;
    Installed<UnitIdentification, CountingIdentification> identification;
    Installed<SetupFormWindows, ScriptedInfoWindows> windows;
};

}  // namespace

TEST_F(ReadingTest, HundredRoundsOfLongerWaitsReportEachReading)
{
    shell().glDeviceID = 7;
    shell().giProtocolID = 1;
    windows.script = QList<bool>(kReadingTestRounds, true);
    // Index 1 is the second round, the one reported after 4000.
    windows.script[1] = false;
    FakeOutput out;
    const qint64 start = clock.nowMs();
    ReadingTimeTest(out);

    // 2000 ms x (1 + 2 + ... + 100): 10,100 s, about 2.8 hours, on the virtual clock.
    EXPECT_EQ(clock.nowMs() - start, 10'100'000);
    // The model is read anew in every round, each time for the device set in glDeviceID.
    EXPECT_EQ(identification.ids, QList<int32_t>(kReadingTestRounds, 7));
    EXPECT_EQ(windows.reads, kReadingTestRounds);
    EXPECT_EQ(windows.opened, 1) << "the Info window is loaded once, then reused";
    // The number is the wait of that round, not the total: the second round shows 4000, though
    // 6000 have passed by then. The earlier text of the box is gone, and only a failed round adds
    // the protocol line.
    EXPECT_TRUE(out.text.startsWith("After 2000s\r\nReading passed.\r\n\r\n"
                                    "After 4000s\r\nReading failed.\r\nProtocol used = 1\r\n\r\n"
                                    "After 6000s\r\nReading passed.\r\n\r\n"));
    EXPECT_TRUE(out.text.endsWith("After 200000s\r\nReading passed.\r\n\r\n"));
    EXPECT_EQ(out.text.count("After "), kReadingTestRounds);
    EXPECT_FALSE(ReadingTimeTestRunning());
}

TEST_F(ReadingTest, EndsWhenTheWindowGoesAndIgnoresASecondStart)
{
    windows.script = QList<bool>(kReadingTestRounds, true);
    FakeOutput out;
    int rounds = 0;
    out.onSet = [&] {
        // The count goes up only when the text ends in a passed round, since && skips the
        // increment for other updates. At the third one the view reports itself gone, and no
        // fourth read may follow.
        if (out.text.endsWith("passed.\r\n\r\n") && ++rounds == 3) {
            FakeOutput second;
            ReadingTimeTest(second);  // a second click while the test runs
            // The second call returns at once and leaves its view untouched, because the first
            // test is still running further up the call stack.
            EXPECT_EQ(second.text, "old text");
            out.living = false;
        }
    };
    ReadingTimeTest(out);
    EXPECT_EQ(windows.reads, 3);
    EXPECT_FALSE(ReadingTimeTestRunning());
}

// ---- Show Timer Dialog

namespace {

// The timer test reads the session end from ConnectionTimeLimitService, so whatever the dialog
// displays can be dropped.
struct SilentTimerView final : ConnTimerView {
    void setMessage(const QString&) override {}
    void setCounterText(const QString&) override {}
    void setExtensionText(const QString&) override {}
    void setShown(bool) override {}
};

}  // namespace

TEST_F(ReadingTest, TimerDialogSetsANewSessionEndOnDialUpAndLinkServerOnly)
{
    // With the time fixed at 23:00 the session ends can be worked out: two hours lead to 01:00 the
    // next day, half an hour to 23:30 the same day.
    linkState().now = [] { return QDateTime(QDate(2026, 3, 1), QTime(23, 0, 0)); };
    shell().gdGPRSConPeriod = 2;  // ends at 01:00 the next day
    shell().gdModemConPeriod = 0.5;
    struct Seen {
        QString endTime;
        QDate endDate;
        double secondsLeft = 0;
    };
    QList<Seen> dialogs;
    // The factory runs when a dialog asks for its view, so each entry holds the session end as it
    // stood when that dialog opened. No entry means no dialog.
    frmConTimer::setViewFactory([&dialogs](frmConTimer&) {
        dialogs.append({ConnectionTimeLimitService::getEndTime(), ConnectionTimeLimitService::getEndDate(),
                        ConnectionTimeLimitService::getSecondsRemained()});
        return std::make_unique<SilentTimerView>();
    });
    for (uint8_t type : {0, 2, 3, 4}) {
        shell().gbyCommType = type;
        ShowTimerDialog();
    }
    EXPECT_TRUE(dialogs.isEmpty());
    // Type 5 takes its length from gdGPRSConPeriod and type 1 from gdModemConPeriod, so the order
    // of these calls fixes which entry is which.
    shell().gbyCommType = 5;
    ShowTimerDialog();  // the dialog counts down and closes itself on the virtual clock
    shell().gbyCommType = 1;
    ShowTimerDialog();
    // The factory refers to the local list dialogs and must not outlive this test.
    frmConTimer::setViewFactory(nullptr);
    ASSERT_EQ(dialogs.size(), 2);
    // End times are seconds since midnight: 01:00 is 3600 and 23:30 is 84600. The two-hour session
    // has 7200 seconds left.
    EXPECT_EQ(dialogs[0].endTime, "3600");
    EXPECT_EQ(dialogs[0].endDate, QDate(2026, 3, 2));
    EXPECT_EQ(dialogs[0].secondsLeft, 7200);
    EXPECT_EQ(dialogs[1].endTime, "84600");
    EXPECT_EQ(dialogs[1].endDate, QDate(2026, 3, 1));
    EXPECT_EQ(frmConTimer::current(), nullptr);
    LinkState::reset();
}

// ---- GSM initialisation

namespace {

class GsmLine : public CoreFixture {
protected:
    void SetUp() override
    {
        clock.setRealGraceMs(500);
        QString error;
        // The modem has to be open before its slave path can be given to the port. A failed
        // assertion in SetUp also keeps the test body from running.
        ASSERT_TRUE(modem.open(&error)) << error.toStdString();
        port.setPortName(modem.slavePath());
        ASSERT_TRUE(port.setSettings(QStringLiteral("19200,N,8,1")));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
    }
    void TearDown() override
    {
        // MSComm1 is a plain pointer to the fixture's port, so it is cleared before the port is
        // closed and destroyed.
        core().MSComm1 = nullptr;
        port.close();
        // A failed initialisation leaves the status window loaded, and it would still be there in
        // the next test.
        if (ProgressWindow::isLoaded())
            frmStatus().unload();
    }
    QStringList commands() const
    {
        QStringList out;
        for (const QString& line : modem.received())
            out << line.section(QLatin1Char(' '), 0, 0);
        return out;
    }

    ScopedVirtualClock clock;
    sim::GsmModemFrontEnd modem{19200};
    CommPort port;
};

}  // namespace

TEST(GsmRules, RepliesPassOnOkInCharactersThreeAndFour)
{
    // Two kinds of step are compared: the one at index 1 needs OK, while the one at index 4 takes
    // any reply that is not empty.
    const GsmStep ok = kGsmSteps[1];
    const GsmStep any = kGsmSteps[4];
    EXPECT_TRUE(GsmReplyPasses(ok, "\r\nOK\r\n"));
    EXPECT_TRUE(GsmReplyPasses(ok, "\r\nOK"));
    EXPECT_FALSE(GsmReplyPasses(ok, "\r\nERROR\r\n"));
    // The position counts, not just the word: without the leading CR LF, characters three and four
    // are the line break after OK.
    EXPECT_FALSE(GsmReplyPasses(ok, "OK\r\n"));
    EXPECT_FALSE(GsmReplyPasses(ok, ""));
    EXPECT_TRUE(GsmReplyPasses(any, "\r\nERROR\r\n"));
    EXPECT_FALSE(GsmReplyPasses(any, ""));
}

TEST_F(GsmLine, FiveStepsSetUpTheModemForDataCalls)
{
    EXPECT_TRUE(GsmInitialisation());
    EXPECT_EQ(commands(), (QStringList{"ATE0", "AT+CFUN=1", "AT+COPS=0", "AT+CBST=7,0,1", "ATS0=3"}));
    EXPECT_FALSE(ProgressWindow::isLoaded()) << "the status window goes when step 5 passes";
    EXPECT_EQ(StatusPanel(), "The GSM modem is initialised.");
}

TEST_F(GsmLine, AnErrorOrSilenceEndsTheSequenceWithAText)
{
    modem.rejectCommand(QStringLiteral("+COPS"));
    EXPECT_FALSE(GsmInitialisation());
    // The refused command is the last one sent, so the two steps after it never reach the modem.
    EXPECT_EQ(commands(), (QStringList{"ATE0", "AT+CFUN=1", "AT+COPS=0"}));
    EXPECT_EQ(StatusPanel(), "GSM initialisation failed: AT+COPS=0 was answered \"ERROR\".");
    ASSERT_TRUE(ProgressWindow::isLoaded()) << "the status window stays open";
    EXPECT_EQ(frmStatus().message(), StatusPanel());

    // A modem at another speed hears garbage and stays silent: step 1 waits its 5000 ticks.
    frmStatus().unload();
    modem.reset();
    ASSERT_TRUE(port.setSettings(QStringLiteral("9600,N,8,1")));
    const qint64 start = clock.nowMs();
    EXPECT_FALSE(GsmInitialisation());
    EXPECT_EQ(StatusPanel(), "GSM initialisation failed: no reply to ATE0.");
    // 50 s over 5000 ticks is 10 ms a tick. A second wait of that length would bring the total to
    // 100 s, so the upper bound shows that step 1 is waited for only once.
    EXPECT_GE(clock.nowMs() - start, 50'000);
    EXPECT_LE(clock.nowMs() - start, 100'000);
}

TEST_F(GsmLine, AClosedPortGetsATextAndNothingIsSent)
{
    port.close();
    EXPECT_FALSE(GsmInitialisation());
    EXPECT_EQ(StatusPanel(), "The main serial port is not open: connect over a serial port (or open the port) with "
                             "the GSM modem on it first.");
    EXPECT_FALSE(ProgressWindow::isLoaded());
    // A missing port must be handled like a closed one. The check on the modem below covers both
    // calls.
    core().MSComm1 = nullptr;
    EXPECT_FALSE(GsmInitialisation());
    EXPECT_TRUE(modem.received().isEmpty());
}

// ---- Identity functions

namespace {

// Both lists keep every call in order, so a test can tell controls switched off and on again from
// controls never touched.
struct FakeIdentityView final : IdentityView {
    QString passwordText() const override { return password; }
    QString serialNoText() const override { return serial; }
    QString modelNoText() const override { return modelNo; }
    void setIdentityControlsVisible(bool v) override { visible << v; }
    void setChangeButtonsEnabled(bool e) override { enabled << e; }
    QString password;
    QString serial;
    QString modelNo;
    QList<bool> visible;
    QList<bool> enabled;
};

// Reports itself open so that log lines are written and kept. The checks that a wrong password is
// never logged depend on this.
struct RecordingLog final : ProgramLogSink {
    bool isOpen() const override { return true; }
    void printLine(const QString& text) override { lines << text; }
    QStringList lines;
};

class IdentityLine : public ParameterLineFixture {
protected:
    void SetUp() override
    {
        clock.setRealGraceMs(300);
        openUnit();
        line.unit->addBehaviour<sim::SerialNumberWriteBehaviour>();
        core().gbyResponseTime = 1;
        // Has to follow the change of gbyResponseTime, so that the time-out in use matches the
        // index.
        UpdateReplyTimeout();
        shell().programLog = &log;
        settings.liquidModelFolder = files.path();
        settings.allowedSerialNo1 = QStringLiteral("111");
        settings.allowedSerialNo2 = QStringLiteral("222");
        // The serial number is set in the parameter table and in the identity, both times as
        // 10231. Entries in the tests match or miss this value.
        params().gvParamTable.set(10, 0, ParamColumn::WorkingValue, ParamCell(10231));
        shell().identity.SerialNo = QStringLiteral("10231");
    }
    void TearDown() override { shell().programLog = nullptr; }

    // Builds a new object for each call, so nothing held in the object passes from one click to
    // the next. What lasts is in the view, the settings and the global state.
    IdentityFunctions functions() { return IdentityFunctions(view, settings); }
    void putModelFile()
    {
        // QFile::copy does not overwrite, so a model file already there would make the copy fail.
        QFile::remove(settings.liquidModelPath());
        ASSERT_TRUE(QFile::copy(vzTestPath(VZ_FIRMWARE_DATA "/ZAV_PRTv0581.pga"), settings.liquidModelPath()));
    }
    // Everything the user and the log were shown.
    QString everythingShown() const
    {
        return status.history(kPanelStatus).join('|') + log.lines.join('|');
    }

    FakeIdentityView view;
    IdentitySettings settings;
    QTemporaryDir files;
    RecordingLog log;
    ScopedPrompts prompts;
};

}  // namespace

TEST(IdentityRules, ServicePasswordsAreHashesThatTheSystemTableMayReplace)
{
    // With an empty table the built-in entries apply. They must have the form of a credential and
    // contain neither password in plain text.
    for (ServicePassword which : {ServicePassword::FixError, ServicePassword::Identity}) {
        const QString entry = ServicePasswordEntry(which, {});
        EXPECT_TRUE(AccessPasswords::isCredential(entry));
        EXPECT_FALSE(entry.contains(kIdentityPassword) || entry.contains(kFixErrorPassword));
    }
    EXPECT_TRUE(AccessPasswords::matchesEntry(kFixErrorPassword, ServicePasswordEntry(ServicePassword::FixError, {})));
    EXPECT_TRUE(AccessPasswords::matchesEntry(" " + kIdentityPassword + " ",
                                              ServicePasswordEntry(ServicePassword::Identity, {})));
    // Each password opens its own function only. Blanks around an entry are ignored, but upper and
    // lower case are told apart.
    EXPECT_FALSE(AccessPasswords::matchesEntry(kIdentityPassword, ServicePasswordEntry(ServicePassword::FixError, {})));
    EXPECT_FALSE(AccessPasswords::matchesEntry("TIRV204386", ServicePasswordEntry(ServicePassword::Identity, {})));
    EXPECT_FALSE(AccessPasswords::matchesEntry("", ServicePasswordEntry(ServicePassword::Identity, {})));

    // The table replaces the Identity entry alone: the built-in password stops working there,
    // while Fix Error keeps its own.
    const AccessEntries table{{"ServiceIdentity", AccessPasswords::makeEntry("new-one", 1000)}};
    EXPECT_TRUE(AccessPasswords::matchesEntry("new-one", ServicePasswordEntry(ServicePassword::Identity, table)));
    EXPECT_FALSE(AccessPasswords::matchesEntry(kIdentityPassword, ServicePasswordEntry(ServicePassword::Identity, table)));
    EXPECT_TRUE(AccessPasswords::matchesEntry(kFixErrorPassword, ServicePasswordEntry(ServicePassword::FixError, table)));
}

TEST_F(IdentityLine, ThePasswordRevealsTheSerialControlsAndAWrongOneIsNeverShown)
{
    view.password = QStringLiteral("tirv204387");
    functions().txtPassword_Validate();
    // A wrong password actively hides the controls, so they do not stay visible from an earlier
    // correct entry.
    EXPECT_EQ(view.visible, QList<bool>{false});
    EXPECT_EQ(StatusPanel(), "Password entered is invalid.");
    view.password = kIdentityPassword;
    functions().txtPassword_Validate();
    EXPECT_EQ(view.visible, (QList<bool>{false, true}));
    EXPECT_EQ(StatusPanel(), "");

    // Fix Error with a wrong password does nothing and shows nothing.
    status.clear();
    view.password = QStringLiteral("pemu584");
    functions().cmdFixError_Click();
    EXPECT_TRUE(line.wire().isEmpty());
    // The history was cleared just before the click, so an empty list means that not even a
    // refusal was shown.
    EXPECT_TRUE(status.history(kPanelStatus).isEmpty());
    EXPECT_FALSE(everythingShown().contains("tirv204387") || everythingShown().contains("pemu584"));

    view.password = kFixErrorPassword;
    functions().cmdFixError_Click();
    // The repair is a single write of 8 to register 5, the register that also takes the model
    // code.
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{5, 8}}));
    EXPECT_EQ(StatusPanel(), "Error is fixed, please check your unit display.");
}

TEST_F(IdentityLine, InitialiseWritesTheModelCodeOnlyWhenConfirmed)
{
    shell().glDeviceID = 1;
    prompts.expectMessage(Prompts::No, "Write model code 1 (Sonar) to register 5 of unit 001?", "Initialise Sonar");
    functions().mnuFileInitialiseSonar_Click();
    EXPECT_TRUE(line.wire().isEmpty());

    const struct {
        // Pointers to the two menu handlers let both go through the same checks.
        void (IdentityFunctions::*handler)();
        const char* question;
        int model;
        const char* text;
    } cases[] = {
        {&IdentityFunctions::mnuFileInitialiseSonar_Click, "Write model code 1 (Sonar)", 1,
         "Write Sonar Model No. Successful"},
        {&IdentityFunctions::mnuFileInitialiseGantorel_Click, "Write model code 7 (Gantorel)", 7,
         "Write Gantorel Model No. Successful"},
    };
    for (const auto& c : cases) {
        prompts.expectMessage(Prompts::Yes, c.question);
        IdentityFunctions f = functions();
        (f.*c.handler)();
        // Writes pile up on the line from case to case, so only the last one belongs to this
        // handler.
        EXPECT_EQ(line.writes().last(), (QPair<int, int>{5, c.model}));
        EXPECT_EQ(line.unit->image().value(5), c.model);
        EXPECT_EQ(StatusPanel(), c.text);
    }
    prompts.checkAllUsed();
}

TEST_F(IdentityLine, SerialNumberWriteGoesToUnitOneWithFunction200)
{
    shell().glDeviceID = 9;  // another device is selected: the write still goes to unit 1
    // The blanks are trimmed before the number is shown in the question and sent.
    view.modelNo = QStringLiteral(" 12345 ");
    prompts.expectMessage(Prompts::Yes, "Write serial number 12345 to unit 001?", "Ini Serial No.");
    functions().cmdWrModelNo_Click();
    prompts.checkAllUsed();
    ASSERT_EQ(line.wire().size(), 1);
    // Unit 1, function C8 (200), register 00 02, then 30 39, which is 48 x 256 + 57 = 12345.
    EXPECT_TRUE(line.wire()[0].startsWith("01 C8 00 02 30 39 "));
    EXPECT_EQ(line.unit->image().value(2), 12345);
    EXPECT_EQ(StatusPanel(), "Successful in writing to serial No. Value is 12345");

    const struct {
        const char* entry;
        const char* text;
    } refused[] = {
        {"", "Please enter serial No."},
        {"  ", "Please enter serial No."},
        {"70000", "Please enter a serial number between 0 and 65535."},
        {"-1", "Please enter a serial number between 0 and 65535."},
        // Taken whole: never cut to the number it begins with, never rounded.
        {"12345.4 units", "Please enter a serial number between 0 and 65535."},
        {"12,5", "Please enter a serial number between 0 and 65535."},
    };
    for (const auto& r : refused) {
        view.modelNo = QString::fromLatin1(r.entry);
        // No message box is queued here: an entry is checked before the user is asked to confirm.
        functions().cmdWrModelNo_Click();
        EXPECT_EQ(StatusPanel(), r.text) << r.entry;
    }
    EXPECT_EQ(line.wire().size(), 1) << "refused entries send nothing";

    // No unit answers: the failure text.
    line.sim.bus().removeUnit(1);
    view.modelNo = QStringLiteral("5");
    // The question still comes, since the silent unit is noticed only once the write has been
    // sent.
    prompts.expectMessage(Prompts::Yes, "Write serial number 5");
    functions().cmdWrModelNo_Click();
    EXPECT_EQ(StatusPanel(), "Failed in writing to serial No.");
}

TEST_F(IdentityLine, ChangeTypeNamesTheAllowedSerialNumbersAndWritesNothing)
{
    view.password = kIdentityPassword;
    // The connection is checked before the entry. Every entry here ends with a message, even the
    // listed 111, and 9999999999 lies beyond the 32-bit integer range.
    const struct {
        bool connected;
        const char* entry;
        const char* text;
    } cases[] = {
        {false, "10231", "Please connect the unit first."},
        {true, "12a", "Serial number entered must be numeric."},
        {true, "10231", "Serial number entered must be = 111 or = 222."},
        {true, "111", "Serial number entered must be = 111 or = 222."},
        {true, "9999999999", "The number entered is too big"},
    };
    for (const auto& c : cases) {
        shell().connected = c.connected;
        view.serial = QString::fromLatin1(c.entry);
        // Cleared for each case, so the pair checked below shows that this very click enabled the
        // buttons again.
        view.enabled.clear();
        functions().cmdChangeType_Click();
        EXPECT_EQ(StatusPanel(), c.text) << c.entry;
        EXPECT_EQ(view.enabled, (QList<bool>{false, true})) << c.entry;
    }
    EXPECT_TRUE(line.wire().isEmpty());
}

TEST_F(IdentityLine, ChangeLiquidModelWithAMatchingSerialSendsTheFilesRecords)
{
    shell().glDeviceID = 1;
    auto mode = sim::ProgrammingMode::addTo(line.sim);
    putModelFile();
    QFile file(settings.liquidModelPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected count comes from the file itself, so another model file needs no change here.
    // Integer division counts whole records only.
    const int records = int(file.size() / flash::kProgRecordBytes);

    view.password = kIdentityPassword;
    // Matches the detected 10231 once the blanks are trimmed. A match is needed for any record to
    // be sent.
    view.serial = QStringLiteral(" 10231 ");
    prompts.expectMessage(Prompts::OK, "Please put unit in Cal mode, select OK when ready.", "Unit must be at Cal Mode");
    functions().cmdFlashLiquid_Click();
    prompts.checkAllUsed();

    EXPECT_EQ(mode->records().size(), records);
    EXPECT_EQ(mode->completed(), 1);
    EXPECT_EQ(StatusPanel(), "Liquid model had been changed successfully.");
    EXPECT_EQ(view.enabled, (QList<bool>{false, true}));
    EXPECT_EQ(core().gbyResponseTime, 1) << "the reply time-out index is put back";
}

TEST_F(IdentityLine, ChangeLiquidModelRefusesWithoutSendingAnything)
{
    shell().glDeviceID = 1;
    auto mode = sim::ProgrammingMode::addTo(line.sim);
    view.serial = QStringLiteral("10231");

    // A wrong password: nothing is asked, sent, shown or logged.
    view.password = QStringLiteral("tirv204387");
    functions().cmdFlashLiquid_Click();
    EXPECT_TRUE(line.wire().isEmpty());
    // The wrong password is turned down before the buttons are disabled, so there is no off and on
    // pair as in the refusals of Change Type.
    EXPECT_TRUE(view.enabled.isEmpty());
    EXPECT_FALSE(everythingShown().contains("tirv204387"));

    view.password = kIdentityPassword;
    // The file missing: its box, and no question about Cal mode.
    prompts.expectMessage(Prompts::OK, "File " + settings.liquidModelPath() + " is not existed.\r\n\r\n",
                          "File Not Found");
    functions().cmdFlashLiquid_Click();
    prompts.checkAllUsed();

    // With the file in place the handler gets past the file check and reaches the refusals below.
    putModelFile();
    const struct {
        bool connected;
        const char* entry;
        const char* text;
        const char* title;
    } cases[] = {
        {false, "10231", "Please connect the unit first.", "Unit Disconnected"},
        {true, "abc", "Serial number entered must be numeric.", "Invalid Serial Number"},
        {true, "10232", "Serial number entered doesn't match serial detected.", "Invalid Serial Number"},
    };
    for (const auto& c : cases) {
        shell().connected = c.connected;
        view.serial = QString::fromLatin1(c.entry);
        // The boxes are expected in this order: the Cal mode request comes first, and the
        // connection and serial number are judged only after it is answered.
        prompts.expectMessage(Prompts::OK, "Please put unit in Cal mode");
        prompts.expectMessage(Prompts::OK, c.text, c.title);
        functions().cmdFlashLiquid_Click();
        prompts.checkAllUsed();
    }
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_TRUE(mode->records().isEmpty());
    // None of the refusals may leave a changed time-out index behind. It still has the value from
    // SetUp.
    EXPECT_EQ(core().gbyResponseTime, 1);
}
