// Access levels: the password table (built in, replaced only by a root-owned system-wide
// file), the credential stored instead of the password, the level at start from checking it,
// and the main window's level-bound controls.

#include "ShellFixture.h"
#include "Installed.h"

#include "shell/AccessPasswords.h"
#include "shell/ControlRules.h"
#include "shell/LaterServices.h"
#include "shell/MainSettings.h"

#include <QFile>

#include <optional>

#include <unistd.h>

using namespace vz;
using namespace vz::test;

namespace {

// Follows a password from the typed text to what the main window shows. AccessPasswords turns the
// text into a level and a credential, SaveAccess stores both, and ReadAccessPriority works the
// level out again from the stored credential at start. AfterSetAccessPriority and
// SetComponentVisibleStatus then set menus, buttons and controls from the level, edition and model
// held in the global shell state. Tests on that state without the fixture reset it themselves,
// before they set their values and again at the end, so nothing leaks into the next test.
struct Access : ShellFixture {};

TEST_F(Access, PasswordsGiveTheLevelsOfTheirEdition)
{
    struct Case {
        uint8_t edition;
        const char* typed;
        int level;
    };
    // In an edition with passwords, text that matches none gives -1, while nothing but blanks
    // gives 0, the "Basic" level. Editions 2 and 11 have no table to match against, so even
    // "kir643", good for level 1 in edition 10, gives 0 there and not -1.
    const Case cases[] = {
        {10, "kir643", 1},
        {10, " wosbinterk639  ", 2}, // blanks around it count for nothing
        {10, "ribsnake908", 3},
        {10, "KIR643", -1},         // letter case counts
        {10, "gorb80416", -1},      // edition 0's level 4 is no password here
        {10, "", 0},
        {10, "   ", 0},
        {0, "gorb80416", 4},
        {0, "morntide5098", 8},
        {0, "kir643", -1},
        {4, "vez2408", 3},
        {2, "anything", 0},         // editions without passwords: always "Basic"
        {11, "kir643", 0},
    };
    for (const Case& c : cases) {
        const AccessPasswords table(c.edition);
        EXPECT_EQ(table.levelOfPassword(c.typed), c.level) << int(c.edition) << " '" << c.typed << "'";
    }
}

TEST_F(Access, TheStoredCredentialIsNoPasswordAndGivesTheLevelAtStart)
{
    const AccessPasswords table(10);
    QString credential;
    // The optional second argument receives the credential of the password that matched.
    // SaveAccess is handed this and not the typed text, which is why the raw bytes of the settings
    // file can be searched for the password below.
    ASSERT_EQ(table.levelOfPassword("wosbinterk639", &credential), 2);
    ASSERT_TRUE(SaveAccess(settings, 2, credential));
    const QByteArray file = readFile(settingsPath);
    EXPECT_FALSE(file.contains("wosbinterk639"));
    EXPECT_TRUE(AccessPasswords::isCredential(valueOf("Properties", "Password")));

    QStringList errors;
    // Both reads below report into the same list, so the single message expected after the second
    // one also proves that the first stayed silent.
    const auto sink = [&](int, const QString& d) { errors << d; };
    StartAccess start = ReadAccessPriority(settings, 10, sink);
    EXPECT_EQ(start.level, 2);
    EXPECT_EQ(start.credential, credential);
    EXPECT_TRUE(errors.isEmpty());

    // The level alone edited in the settings gives nothing, and says so.
    ASSERT_TRUE(settings.save("Properties", "AccessPriority", "8"));
    // The credential for level 2 is still stored and decides: the edited 8 is reported and 2 is
    // used, so raising the number by hand gains nothing.
    start = ReadAccessPriority(settings, 10, sink);
    EXPECT_EQ(start.level, 2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("\"AccessPriority\" = 8")) << errors[0].toStdString();

    // A credential that was altered, or a table entry copied in its place, proves nothing.
    struct Case {
        const char* what;
        QString stored;
    };
    QString altered = credential;
    // Swaps one character for a letter it surely differs from: 'A' becomes 'B', and anything else
    // becomes 'A'. The length stays the same, so the credential is refused for its content and not
    // for its size.
    altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
    const Case cases[] = {
        {"altered", altered},
        {"the table's entry", AccessPasswords::defaultEntry(10, 2)},
        {"another edition's", [] {
             // Called on the spot, so the case holds a credential made by edition 0's table. Read
             // back for edition 10 it must give 0, which ties a credential to the edition that
             // issued it.
             QString c;
             AccessPasswords(0).levelOfPassword("lemo2481", &c);
             return c;
         }()},
    };
    for (const Case& c : cases) {
        // The password is saved anew for each case because a read may itself rewrite the stored
        // value, as the next test shows for passwords kept in clear.
        ASSERT_TRUE(settings.save("Properties", "Password", c.stored));
        EXPECT_EQ(ReadAccessPriority(settings, 10, sink).level, 0) << c.what;
    }
}

TEST_F(Access, APasswordKeptInClearIsCheckedOnceAndReplacedByItsCredential)
{
    saveProperty("Password", "ribsnake908");
    saveProperty("AccessPriority", "3");
    // This read also writes: it checks the clear text against the table, then saves the credential
    // in its place. The returned credential and the stored one must therefore be equal, and the
    // clear text must be gone from the whole file. No error sink is passed here.
    const StartAccess start = ReadAccessPriority(settings, 10, {});
    EXPECT_EQ(start.level, 3);
    EXPECT_TRUE(AccessPasswords::isCredential(start.credential));
    EXPECT_EQ(valueOf("Properties", "Password"), start.credential);
    EXPECT_FALSE(readFile(settingsPath).contains("ribsnake908"));

    // A wrong one goes too, and gives "Basic".
    saveProperty("Password", "guess");
    EXPECT_EQ(ReadAccessPriority(settings, 10, {}).level, 0);
    EXPECT_EQ(valueOf("Properties", "Password"), "");
}

TEST(AccessTable, EntriesGivenReplaceTheBuiltInOnesLevelByLevel)
{
    // The key is made of edition and level, so an entry touches one level of one edition. For
    // edition 10, level 1 gets a new password and "kir643" drops to -1, level 2 is not named and
    // keeps "wosbinterk639", and level 7 is answered by the entry given here. The entry for
    // edition 2 must have no effect, since that edition takes no passwords.
    const AccessEntries entries{
        {AccessPasswords::entryKey(10, 1), AccessPasswords::makeEntry("harbour-light", 1000)},
        {AccessPasswords::entryKey(10, 3), ""}, // level 3 without a password
        {AccessPasswords::entryKey(10, 7), AccessPasswords::makeEntry("engineering-7", 1000)},
        {AccessPasswords::entryKey(2, 1), AccessPasswords::makeEntry("no-such-level", 1000)},
    };
    const AccessPasswords table(10, entries);
    EXPECT_EQ(table.levelOfPassword("kir643"), -1);
    EXPECT_EQ(table.levelOfPassword("harbour-light"), 1);
    EXPECT_EQ(table.levelOfPassword("wosbinterk639"), 2); // a level not named keeps its built-in entry
    EXPECT_EQ(table.levelOfPassword("ribsnake908"), -1);
    QString credential;
    EXPECT_EQ(table.levelOfPassword("engineering-7", &credential), 7);
    // The credential goes back through the same table that issued it and must lead to the same
    // level, 7. This is the check that a later start relies on.
    EXPECT_EQ(table.levelOfCredential(credential), 7);
    // Editions without passwords stay without.
    EXPECT_EQ(AccessPasswords(2, entries).levelOfPassword("no-such-level"), 0);
}

// The user's own settings file holds no table: an "AccessPasswords" section there, with a
// matching credential, gives nothing.
TEST_F(Access, TheUsersOwnSettingsCannotGiveALevel)
{
    const QString entry = AccessPasswords::makeEntry("my-own-level", 1000);
    const AccessEntries mine{{AccessPasswords::entryKey(10, 8), entry}};
    QString credential;
    // First shows that the entry and its credential really do give level 8 when the table is
    // passed in directly. The 0 expected at start can then come only from the section in the
    // user's settings being left out, not from a faulty credential.
    ASSERT_EQ(AccessPasswords(10, mine).levelOfPassword("my-own-level", &credential), 8);
    ASSERT_TRUE(settings.save(kAccessPasswordsSection, AccessPasswords::entryKey(10, 8), entry));
    ASSERT_TRUE(SaveAccess(settings, 8, credential));

    QStringList errors;
    const StartAccess start = ReadAccessPriority(settings, 10, [&](int, const QString& d) { errors << d; });
    EXPECT_EQ(start.level, 0);
    EXPECT_EQ(errors, QStringList{"Invalid procedure call: \"AccessPriority\" = 8 is not the level the stored "
                                  "password gives (0); 0 is used"});
}

// The system-wide table counts only when root owns it and no one else may write it; otherwise
// it is ignored and the reason logged. The user's own configuration folder is never a system one.
TEST_F(Access, ASystemTableCountsOnlyWhenRootOwnsItAndNoOneElseMayWriteIt)
{
    {
        const QByteArray home = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // whether it was set is kept apart. Without this the restore below could leave behind an
        // empty variable that was not there before.
        const bool hadHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("home-config")));
        // Names the user's own folder as a system folder too, ahead of the real one.
        // SystemConfigFolders must drop it and return just systemConfig; otherwise a user could
        // supply a table by pointing both variables at the same place.
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("home-config") + ":" + systemConfig));
        EXPECT_EQ(SystemConfigFolders(), QStringList{systemConfig});
        hadHome ? qputenv("XDG_CONFIG_HOME", home) : qunsetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(systemConfig));
    }

    const QString entry = AccessPasswords::makeEntry("service-seven", 1000);
    QString credential;
    ASSERT_EQ(AccessPasswords(10, {{AccessPasswords::entryKey(10, 7), entry}}).levelOfPassword("service-seven",
                                                                                                   &credential),
              7);
    // Level and credential for 7 are stored once and stay the same for the cases below, so the
    // level read back depends on whether the table file is accepted.
    ASSERT_TRUE(SaveAccess(settings, 7, credential));

    constexpr uid_t kSomeUser = 65534;
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions r = QFile::ReadGroup | QFile::ReadOther;
    struct Case {
        const char* what;
        bool rootOwned;
        QFile::Permissions mode;
        const char* modeText;
        bool used;
    };
    const Case cases[] = {
        {"root's, 0644", true, rw | r, "0644", true},
        {"root's, 0600", true, rw, "0600", true},
        {"root's, writable by all", true, rw | r | QFile::WriteGroup | QFile::WriteOther, "0666", false},
        {"root's, writable by its group", true, rw | r | QFile::WriteGroup, "0664", false},
        {"a user's", false, rw | r, "0644", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the table file again with this case's mode. The wrapper is needed because a fatal
        // assertion inside a helper returns from the helper alone, and the test would go on with a
        // file that was not written.
        ASSERT_NO_FATAL_FAILURE(writeAccessTable({{AccessPasswords::entryKey(10, 7), entry}}, c.mode));
        uid_t owner = ::geteuid();
        // The file belongs to whoever runs the test. Run as an ordinary user, the four "root's"
        // cases are skipped and "a user's" is checked as it stands. Run as root, those four are
        // checked directly, and for the last one the file is first given to kSomeUser. If chown
        // fails, the case is skipped.
        if (c.rootOwned != (owner == 0)) {
            // Only root can give a file to another user, or have one of its own.
            if (!runsAsRoot() || ::chown(QFile::encodeName(accessTablePath()).constData(), kSomeUser, kSomeUser) != 0)
                continue;
            // Keeps the owner in step with the file, because the expected message below names the
            // owner's number.
            owner = kSomeUser;
        }
        QStringList errors;
        const StartAccess start = ReadAccessPriority(settings, 10, [&](int, const QString& d) { errors << d; });
        EXPECT_EQ(start.level, c.used ? 7 : 0);
        if (c.used) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
            continue;
        }
        ASSERT_FALSE(errors.isEmpty());
        // Compares just the first message, since more may follow: with the table ignored the
        // stored level 7 no longer fits the credential, and such a mismatch is reported as well.
        EXPECT_EQ(errors.first(), QStringLiteral("Path/File access error: the access table %1 is not used (owner %2, "
                                                 "mode %3: it must belong to root and be writable by no one else); "
                                                 "the built-in passwords are used")
                                      .arg(accessTablePath())
                                      .arg(owner)
                                      .arg(c.modeText));
    }
}

TEST_F(Access, TheMainWindowStartsAtTheLevelThePasswordGives)
{
    // Only the level stored: no program log, "Basic".
    saveProperty("AccessPriority", "7");
    {
        // The view is declared before the logic that refers to it, so it is destroyed after it.
        // The inner block ends this first window before the shell state is reset for the second
        // start.
        FakeMainView view;
        MainShell logic(view, settings, folders);
        ASSERT_EQ(logic.Form_Load(), MainShell::LoadResult::Loaded);
        EXPECT_EQ(shell().gbyAccessPriority, 0);
        logic.Form_Unload();
    }
    EXPECT_FALSE(QFile::exists(logPath()));

    // With the password given for level 7: the log opens.
    resetShellStates();
    // Set after the reset, so that the reset cannot undo it, and before the second window loads.
    shell().gsBaseDir = folders.start;
    VZ_GIVE_ACCESS_LEVEL(7);
    {
        FakeMainView view;
        MainShell logic(view, settings, folders);
        ASSERT_EQ(logic.Form_Load(), MainShell::LoadResult::Loaded);
        EXPECT_EQ(shell().gbyAccessPriority, 7);
        EXPECT_TRUE(AccessPasswords::isCredential(shell().gsPassword));
        logic.Form_Unload();
    }
    EXPECT_TRUE(QFile::exists(logPath()));
}

// ---- The level-bound controls (afterSetAccessPriority)

TEST(AccessRules, ShowTheControlsOfTheLevelAndEdition)
{
    struct Case {
        const char* what;
        uint8_t level;
        uint8_t edition;
        int32_t model;
        bool testPanel;
        bool vellLink;
        bool engineering; // CBFile, IBFile, Error Detected, server port and time-out
        bool fieldbus;    // ProfiBus, GSM Edit, DeviceNet
        bool advFunctions;
        bool sdFrame;
    };
    // Levels do not simply add up. Level 8 shows the VellLink menu but not the engineering
    // controls, which level 7 has without that menu. The fieldbus items follow the edition: level
    // 7 shows them in edition 0 and not in edition 10. At level 3 "AdvFunctions" depends on the
    // model, hidden for -1 (no unit) and shown for 0 and 100.
    const Case cases[] = {
        {"level 8, edition 10", 8, 10, 0, true, true, false, false, true, false},
        {"level 7, edition 10", 7, 10, 0, true, false, true, false, true, false},
        {"level 7, edition 0", 7, 0, 0, true, false, true, true, true, true},
        {"level 4, edition 0", 4, 0, 0, true, false, false, true, true, false},
        {"level 3, no unit", 3, 10, -1, false, false, false, false, false, false},
        {"level 3, model 0", 3, 10, 0, false, false, false, false, true, false},
        {"level 3, model 100", 3, 10, 100, false, false, false, false, true, false},
        {"level 2, model 0", 2, 10, 0, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellState::reset();
        shell().gbyAccessPriority = c.level;
        shell().gbyEditionCode = c.edition;
        shell().identity.ModelCode = c.model;
        FakeMainControls controls;
        AfterSetAccessPriority(controls);
        for (const char* name : kRegisterTestPanel)
            EXPECT_EQ(controls.controlVisible(name), c.testPanel) << name;
        EXPECT_EQ(controls.menuVisible("mnuFileVellLink"), c.vellLink);
        EXPECT_EQ(controls.itemVisible("Flash", "CBFile"), c.engineering);
        EXPECT_EQ(controls.itemVisible("Flash", "IBFile"), c.engineering);
        EXPECT_EQ(controls.menuVisible("mnuFileErrDetected"), c.engineering);
        for (const char* name : {"lblPortNo", "txtPortNo", "lblServerTimeout", "txtTCPTimeOut"})
            EXPECT_EQ(controls.controlVisible(name), c.engineering) << name;
        for (const char* name : {"mnuFileProfiBus", "mnuFileGSMPrgmr", "mnuFileDeviceNet"})
            EXPECT_EQ(controls.menuVisible(name), c.fieldbus) << name;
        EXPECT_EQ(controls.itemVisible("Parameters", "AdvFunctions"), c.advFunctions);
        EXPECT_EQ(controls.controlVisible("frameSDCard"), c.sdFrame);
        // Has no column of its own: the level decides, so the rows for 7 and 8 show it and level 4
        // does not, although level 4 does show the test panel.
        EXPECT_EQ(controls.controlVisible("cmdVessel"), c.level >= 7);  // the point editor, for engineers
        EXPECT_TRUE(controls.unknownNames.isEmpty()) << controls.unknownNames.join(", ").toStdString();
    }
    ShellState::reset();

    // A switch or the link modem at level 3 keeps what the model rules gave "AdvFunctions".
    for (const int32_t model : {5, 22}) {
        shell().gbyAccessPriority = 3;
        shell().identity.ModelCode = model;
        FakeMainControls controls;
        // Tried from both starting states, hidden and then shown. A rule that wrote either value
        // would fail one of the two checks, so passing both means that the item is left alone.
        controls.items["Parameters/AdvFunctions"].visible = false;
        AfterSetAccessPriority(controls);
        EXPECT_FALSE(controls.itemVisible("Parameters", "AdvFunctions")) << model;
        controls.items["Parameters/AdvFunctions"].visible = true;
        AfterSetAccessPriority(controls);
        EXPECT_TRUE(controls.itemVisible("Parameters", "AdvFunctions")) << model;
    }
    ShellState::reset();
}

TEST(ModelRules, SpecialModelsAndTheSensorSelector)
{
    ShellState::reset();
    // One set of controls serves the whole test, so each step starts from what the one before
    // left. "Report" is still enabled after model 100 and "mnuFileLoad" still has its design
    // state, which is why the link modem's step can show both being switched off.
    FakeMainControls c;
    // Model 100: the Info screen and Quick Start only; File items stay disabled, the
    // diagnostics buttons keep their states.
    shell().identity.ModelCode = 100;
    SetComponentVisibleStatus(c, 2000);
    EXPECT_TRUE(c.itemEnabled("Parameters", "InfoScreen"));
    EXPECT_TRUE(c.itemVisible("Parameters", "QuickStart"));
    EXPECT_FALSE(c.itemVisible("Parameters", "OutputAdjust"));
    EXPECT_FALSE(c.menuEnabled("mnuFileSave"));
    EXPECT_TRUE(c.menuEnabled("mnuFileLoad")); // unchanged from the design
    EXPECT_FALSE(c.buttonEnabled("Diagnostic"));
    EXPECT_TRUE(c.buttonEnabled("Report"));

    // The link modem: no report, no diagnostics.
    shell().identity.ModelCode = 5;
    SetComponentVisibleStatus(c, 2000);
    EXPECT_FALSE(c.buttonEnabled("Report"));
    EXPECT_TRUE(c.itemVisible("Parameters", "OutputAdjust"));
    EXPECT_FALSE(c.itemVisible("Parameters", "TxSetup"));
    for (const char* key : {"Diagnostic", "TankView", "Diagnostic2"})
        EXPECT_FALSE(c.buttonEnabled(key)) << key;
    EXPECT_FALSE(c.menuEnabled("mnuFileLoad"));

    // Model 0 from firmware 5.78 reads "Advanced Setup", below "Tx Setup".
    shell().identity.ModelCode = 0;
    shell().identity.SoftVersion = 578;
    SetComponentVisibleStatus(c, 2000);
    EXPECT_EQ(c.itemText("Parameters", "TxSetup"), "Advanced Setup");
    // Going down from 578 to 577 on the same controls shows that the caption is written back, not
    // merely left at its design text.
    shell().identity.SoftVersion = 577;
    SetComponentVisibleStatus(c, 2000);
    EXPECT_EQ(c.itemText("Parameters", "TxSetup"), "Tx Setup");
    EXPECT_TRUE(c.itemVisible("Parameters", "Volume"));

    // The sensor selector with its height for models 19 and 26, the stored height otherwise.
    for (const int32_t model : {19, 26, 0}) {
        // Model 0 comes last on purpose: the selector is showing and the height is 2655 from model
        // 26, so the rules must hide it again and return to the 2100 passed in.
        shell().identity.ModelCode = model;
        SetComponentVisibleStatus(c, 2100);
        const bool selector = model != 0;
        EXPECT_EQ(c.controlVisible("labSensorNo"), selector) << model;
        EXPECT_EQ(c.controlVisible("cboSensorNo"), selector) << model;
        EXPECT_EQ(c.heightTw, selector ? 2655 : 2100) << model;
    }
    // Model 26 shows "TxSetup" among the switches.
    shell().identity.ModelCode = 26;
    SetComponentVisibleStatus(c, 2000);
    EXPECT_TRUE(c.itemVisible("Parameters", "TxSetup"));
    EXPECT_TRUE(c.unknownNames.isEmpty()) << c.unknownNames.join(", ").toStdString();
    ShellState::reset();
}

// The Volume (50) and Flow (49) windows closed when the unit is identified again (the Info
// screen read again): panel 1 says so; a window holding entries the unit has not got asks first,
// and No keeps it open.
TEST(ModelRules, TheTableWindowsClosedByAnIdentificationSaySoAndAskForEntriesNotWritten)
{
    // One object stands in for both services: it answers whether entries are unwritten and records
    // which windows are unloaded.
    struct Tables final : VolumeAndFlowTables, FormServices {
        bool notWritten = false;
        QList<int> unloaded;
        void showVessel() override {}
        void showFlow() override {}
        void showLinearization() override {}
        void markClicked(int) override {}
        bool holdsEntriesNotWritten(int) const override { return notWritten; }
        void unloadForm(int n) override
        {
            unloaded << n;
            // A slot holds the window's own number while it is open and 0 once closed, so
            // unloading must clear it.
            shell().gFormOpen[size_t(n)] = 0;
        }
    };
    const QString question = "The Volume window holds entries not written to the unit.\r\n"
                             "It closes now that the unit has been identified again, and they are lost.\r\n\r\n"
                             "Close it?";
    const struct {
        bool notWritten;
        std::optional<Prompts::Result> answer;
        bool closed;
        const char* said;
    } cases[] = {
        {false, std::nullopt, true, "Volume was closed: the unit has been identified again. Open it again from Setup."},
        {true, Prompts::Yes, true, "Volume was closed: the unit has been identified again. Open it again from Setup."},
        {true, Prompts::No, false, "Volume was left open with the entries not written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        ShellState::reset();
        ScopedPrompts prompts;
        ScopedStatus status;
        Tables tables;
        tables.notWritten = c.notWritten;
        // The previous services are kept and put back at the end of the pass, because `tables`
        // lives for one pass only and the global pointers would otherwise refer to a destroyed
        // object.
        VolumeAndFlowTables* previousTables = VolumeAndFlowTables::setInstance(&tables);
        FormServices* previousForms = FormServices::setInstance(&tables);
        FakeMainControls controls;
        shell().identity.ModelCode = 0;
        // Marks Volume alone as open; Flow's slot 49 is not set after the reset, so the list of
        // unloaded windows is either 50 by itself or empty.
        shell().gFormOpen[50] = 50;
        if (c.answer)
            prompts.expectMessage(*c.answer, question);
        SetComponentVisibleStatus(controls, 2000);
        // An expected question that was not asked would still be pending here. With `notWritten`
        // false none is registered, and the window closes without asking.
        EXPECT_EQ(prompts.pending(), 0);
        EXPECT_EQ(tables.unloaded, c.closed ? QList<int>{50} : QList<int>{});
        EXPECT_EQ(status.notices(kPanelStatus), QStringList{c.said});
        VolumeAndFlowTables::setInstance(previousTables);
        FormServices::setInstance(previousForms);
    }
    ShellState::reset();
}

} // namespace
