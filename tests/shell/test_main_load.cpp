// The main window's Load and Unload without widgets: the order of the steps,
// what they read and set, the nine keys, and starts from damaged settings.

#include "TestPaths.h"
#include "ShellFixture.h"

#include "core/ConnectionString.h"
#include "params/MemoryMaps.h"
#include "shell/Editions.h"
#include "shell/LaterServices.h"
#include "shell/SiteLists.h"

#include <QSettings>
#include <QStandardPaths>
#include <functional>

using namespace vz;
using namespace vz::test;
using C = ParamColumn;

namespace {

struct MainLoad : ShellFixture {
    FakeMainView view;
    std::unique_ptr<MainShell> shellLogic;

    MainShell& logic()
    {
        if (!shellLogic)
            shellLogic = std::make_unique<MainShell>(view, settings, folders);
        return *shellLogic;
    }
    void TearDown() override
    {
        shellLogic.reset();
        ShellFixture::TearDown();
    }
};

// The row of a unit kind in the fixture's maps: row i has unit kind i % 10.
constexpr int kDistanceRow = 2;
constexpr int kFlowRow = 7;

} // namespace

TEST_F(MainLoad, RunsItsStepsInOrderAndTheWindowSeesThemThere)
{
    seedTags({"07", "12"});
    VZ_GIVE_ACCESS_LEVEL(6);
    QStringList order;
    QByteArray logAtStep3;
    bool tagsBeforeMaps = false;
    logic().loadTrace = [&](int step) {
        order << QString::number(step);
        view.events << QStringLiteral("step %1").arg(step);
        if (step == 3)
            logAtStep3 = readFile(logPath());
        if (step == 24)
            tagsBeforeMaps = shell().gvTagTable.size() == 3;
    };
    logic().setLogClock([] { return fixedTime(); });

    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);

    QStringList all;
    for (int i = 1; i <= 29; ++i)
        all << QString::number(i);
    EXPECT_EQ(order, all);
    // The log is open and carries its start line before anything else is loaded.
    EXPECT_TRUE(logAtStep3.contains(" : VozedadUZ started, Version is 1\r\n\r\n"));
    // The device rows stand before the memory maps load (they read the first row).
    EXPECT_TRUE(tagsBeforeMaps);

    const QStringList expected{
        "step 1", "step 2", "step 3", "step 4", "step 5", "initSensorSelector 1,2", "step 6",
        "setComponentVisibleStatus", "step 7", "step 8", "step 9", "step 10", "setWindowPosition 0 0 2000", "step 11",
        "placeProgressBar", "step 12", "placeDeviceIdList", "step 13", "step 14", "applyBranding 10", "step 15",
        "step 16", "step 17", "step 18", "showServerBoxes 1000 60", "step 19", "step 20", "step 21", "step 22",
        "step 23",
        // The list is filled, its entry selected; its Click takes the ID and builds the caption.
        "setDeviceIdIndex 0", "setDeviceIdEnabled 0", "setCaption Kelta Vox - ID: 007 - Comm Speed: 19200",
        "setDeviceIdEnabled 1", "setDeviceIdTag 0", "showDeviceIdList", "step 24", "step 25", "step 26",
        "fillTimeOutList 0", "fillSpeedList 19200", "step 27", "setApplicationMenuVisible 0", "step 28",
        "hideSdCardButton", "step 29"};
    EXPECT_EQ(view.events, expected);

    const ShellState& sh = shell();
    EXPECT_EQ(view.list.items, QStringList({"07", "12", "YQ ID"}));
    EXPECT_EQ(sh.glDeviceID, 7);
    EXPECT_EQ(sh.giProtocolID, 0);
    EXPECT_EQ(logic().miLastDeviceID, 1); // the stored (default) ID, before the list's Click
    EXPECT_EQ(sh.gbyLastTagIndex, 2);
    ASSERT_EQ(sh.glDeviceIdTable.size(), 3);
    EXPECT_EQ(sh.glDeviceIdTable[0], (std::array<int32_t, 2>{7, 0}));
    EXPECT_EQ(sh.glDeviceIdTable[1], (std::array<int32_t, 2>{12, 0}));
    EXPECT_EQ(sh.glDeviceIdTable[2], (std::array<int32_t, 2>{0, 0})); // "YQ ID" is not a number
    EXPECT_EQ(logic().mbyServerEndLine, QByteArray("-1\r\n"));
    EXPECT_EQ(sh.gsSensorPortSettings, "57600,n,8,1");
    EXPECT_EQ(sh.gsHostName, "0" + QString(15, ' '));
    EXPECT_EQ(sh.gsPhoneNo.size(), 36);
    EXPECT_EQ(sh.gsInfoDir, folders.info);
    EXPECT_EQ(core().glReplyTimeout, 20);
    EXPECT_EQ(core().glPollInterval, 500); // "CycleTime" 1
    EXPECT_EQ(core().gbyTcpHeader[5], 6);
    EXPECT_TRUE(logic().helpFile.isEmpty());
    EXPECT_EQ(logic().MSComm1().settings(), "19200,N,8,1");
    EXPECT_EQ(view.timeOuts.size(), 41);
}

// How long the Load takes is measured by bench/startup_bench.
TEST_F(MainLoad, LoadsUnitsAndTheFifteenMaps)
{
    saveProperty("Units", "1");
    saveProperty("TimeUnitIndex", "1");
    saveProperty("VolUnitIndex", "2");
    saveProperty("TotalUnitIndex", "3");
    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);

    EXPECT_EQ(params().gdDistFactor, 3.28084);
    EXPECT_EQ(GetTimeUnitAbbr(), "M");
    EXPECT_EQ(GetVolumeUnitAbbr(), "L");
    EXPECT_EQ(GetTotalUnitAbbr(), "ML");
    ASSERT_EQ(params().storedTables.size(), kStoredMemMaps.size());
    for (const int32_t map : kStoredMemMaps) {
        const ParamTable* t = params().storedTable(map);
        ASSERT_NE(t, nullptr) << map;
        EXPECT_EQ(t->at(0, kDistanceRow, C::LabelSuffix).toText(), "(ft):") << map;
        EXPECT_EQ(t->at(0, kFlowRow, C::LabelSuffix).toText(), "(LM):") << map;
    }
    EXPECT_EQ(dbState().gvFirmVerTable[1][0], "Quorl");
    EXPECT_EQ(dbState().gvAppTypeTable.size(), 2);
    EXPECT_EQ(dbState().gvSiteInfo[1], "Default Site");
}

TEST_F(MainLoad, TheFirstDeviceOfTheSiteShapesTheMapsItsListIsReadBefore)
{
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec("UPDATE TagInfo_tbl SET ModelNo = '3' WHERE TagNo = '01'"));
    }
    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
    // A laser first: distance rows carry no unit.
    EXPECT_EQ(params().storedTable(11)->at(0, kDistanceRow, C::LabelSuffix).toText(), ":");
}

TEST_F(MainLoad, AMapWithoutRowsEndsTheProgramThroughTheUnload)
{
    {
        Database db;
        ASSERT_TRUE(db.openFile(dataPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("DELETE FROM MemMapData_tbl WHERE MemMapID = ?", {11}));
    }
    VZ_GIVE_ACCESS_LEVEL(7);
    logic().setLogClock([] { return fixedTime(); });
    prompts.expectMessage(Prompts::OK, "Error number: 11\r\nNo data stored", "VozedadUZ");
    QStringList order;
    logic().loadTrace = [&](int step) { order << QString::number(step); };

    EXPECT_EQ(logic().Form_Load(), MainShell::LoadResult::EndProgram);
    EXPECT_EQ(order.last(), "24");
    EXPECT_TRUE(logic().isUnloaded());
    EXPECT_EQ(keysOf("Properties").size(), 9 + 2); // the nine, the stored "AccessPriority" and "Password"
    EXPECT_TRUE(readFile(logPath()).endsWith(" : VozedadUZ End\r\n\r\n\r\n"));
}

TEST_F(MainLoad, TheSharedInfoFolderIsUsedWhenItsDatabaseIsThere)
{
    const QString shared = dir.filePath("PN DB");
    saveProperty("InfoFilePath", "1");
    saveProperty("SharedInfoDir", shared);
    prompts.expectMessage(Prompts::OK, "was not found");
    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
    EXPECT_EQ(shell().gsInfoDir, folders.info);
    EXPECT_EQ(shell().giInfoFilePath, 0); // saved as 0 at the end
    logic().Form_Unload();
    EXPECT_EQ(valueOf("Properties", "InfoFilePath"), "0");

    resetShellStates();
    shell().gsBaseDir = folders.start;
    saveProperty("InfoFilePath", "1");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(shared + "/KeltavoxInfo.mdb", nullptr));
    FakeMainView secondView;
    MainShell second(secondView, settings, folders);
    ASSERT_EQ(second.Form_Load(), MainShell::LoadResult::Loaded);
    EXPECT_EQ(shell().gsInfoDir, shared);
    EXPECT_EQ(shell().giInfoFilePath, 1);
    EXPECT_TRUE(GetConnectionString("Info").contains(shared + "/KeltavoxInfo.mdb"));
}

TEST_F(MainLoad, UnloadSavesExactlyTheNineKeysAndNothingInSettings)
{
    seedTags({"07", "12"});
    ASSERT_TRUE(settings.save("Settings", "MainLeft", "1500"));
    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
    EXPECT_EQ(view.events.filter("setWindowPosition").value(0), "setWindowPosition 1500 0 2000");

    logic().Form_Unload();
    EXPECT_EQ(view.endCalls, 1);
    EXPECT_EQ(keysOf("Properties"), QStringList({"CheckIsPaused", "CommType", "DeviceID", "InfoFilePath", "ProtocolID",
                                                 "ResponseTime", "Settings", "TCPServerPortNo", "TCPServerTimeout"}));
    EXPECT_EQ(valueOf("Properties", "DeviceID"), "7");
    EXPECT_EQ(valueOf("Properties", "Settings"), "19200,N,8,1");
    EXPECT_EQ(valueOf("Properties", "CommType"), "0");
    EXPECT_EQ(valueOf("Properties", "ResponseTime"), "0");
    EXPECT_EQ(valueOf("Properties", "TCPServerPortNo"), "1000");
    EXPECT_EQ(valueOf("Properties", "TCPServerTimeout"), "60");
    EXPECT_EQ(valueOf("Properties", "ProtocolID"), "0");
    EXPECT_EQ(valueOf("Properties", "InfoFilePath"), "0");
    EXPECT_EQ(valueOf("Properties", "CheckIsPaused"), "0");
    // Section "Settings" is only read: it holds what was there before.
    EXPECT_EQ(keysOf("Settings"), QStringList({"MainLeft"}));
    // The disconnect ran; a second Unload (close after Exit) does nothing more.
    EXPECT_EQ(StatusSink::instance().panelText(kPanelConnection), "DisConnected");
    logic().Form_Unload();
    EXPECT_EQ(view.endCalls, 1);
}

TEST_F(MainLoad, StartsFromDamagedSettingsWithDefaultsAndLogsEachBadValue)
{
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {"Properties", "CommType", "9"},            // no such connection type
        {"Properties", "ResponseTime", "75"},       // beyond the time-out list
        {"Properties", "ClientID", "first"},        // not a number
        {"Properties", "DeviceID", "-4"},           // no unit has it
        {"Properties", "TCPServerPortNo", "1e40"},  // beyond 32 bits
        {"Properties", "CycleTime", "2.5 seconds"}, // the number at its start counts
        {"Properties", "Units", "metres"},
        {"Properties", "iniB4Connect", "perhaps"},
        {"Properties", "Settings", "fast,Q,9,3"},   // the port keeps its own settings
        {"Properties", "TimeUnitIndex", "99"},      // the unit's default row
        {"Settings", "MainHeight", "tall"},
        {"Settings", "MainLeft", "-1e12"},
    };
    VZ_GIVE_ACCESS_LEVEL(6); // the log is open for the entries
    for (const Case& c : cases)
        ASSERT_TRUE(settings.save(c.section, c.key, c.stored));
    logic().setLogClock([] { return fixedTime(); });

    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);

    const ShellState& sh = shell();
    EXPECT_EQ(sh.gbyAccessPriority, 6);
    EXPECT_EQ(sh.gbyCommType, 0);
    EXPECT_EQ(logic().Winsock1().protocol(), NetSocket::Udp);
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().glReplyTimeout, 20);
    EXPECT_EQ(view.timeOutIndex, 0);
    EXPECT_EQ(sh.glClientID, 1);
    EXPECT_EQ(sh.glDeviceID, 1); // the list's first entry "01"
    EXPECT_EQ(view.list.items, QStringList({"01", "YQ ID"}));
    EXPECT_EQ(sh.glTCPServerPortNo, 1000);
    EXPECT_EQ(core().gbyCycleTime, 2);
    EXPECT_EQ(params().gdDistFactor, 1.0);
    EXPECT_FALSE(sh.gbIniB4Connect);
    EXPECT_EQ(logic().MSComm1().settings(), "9600,N,8,1");
    EXPECT_EQ(sh.gsCommSettings, "fast,Q,9,3");
    EXPECT_EQ(view.speedText, "9600");
    EXPECT_EQ(GetTimeUnitAbbr(), "S");
    EXPECT_EQ(view.events.filter("setWindowPosition").value(0), "setWindowPosition 0 0 2000");

    const QString log = QString::fromLocal8Bit(readFile(logPath()));
    for (const char* key : {"CommType", "ResponseTime", "ClientID", "TCPServerPortNo", "Units",
                            "iniB4Connect", "Settings", "MainHeight", "MainLeft"})
        EXPECT_TRUE(log.contains(QStringLiteral("\"%1\"").arg(key))) << key;
    EXPECT_TRUE(log.contains("Err in Main FormLoad in line 18\r\nError Number : 13\r\nType mismatch: \"ClientID\" = \"first\"\r\n"));
    EXPECT_TRUE(log.contains("Err in Main FormLoad in line 10\r\nError Number : 13"));
    EXPECT_TRUE(log.contains("Err in Main FormLoad in line 22\r\nError Number : 380"));

    // What the Unload writes back is sound again.
    logic().Form_Unload();
    EXPECT_EQ(valueOf("Properties", "CommType"), "0");
    EXPECT_EQ(valueOf("Properties", "ResponseTime"), "0");
    EXPECT_EQ(valueOf("Properties", "Settings"), "9600,N,8,1");
}

// The user's settings file cannot be read (a folder stands in its place, which no one can read,
// root included): the start says so once, in a box with what to do, and what the program saves
// afterwards (the Unload's nine keys) does not go over it.
TEST_F(MainLoad, AnUnreadableSettingsFileIsSaidOnceAtStartAndNothingIsSavedOverIt)
{
    const QString config = dir.filePath("home-config");
    const QByteArray previousHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    const QString ini = config + "/VozedadUZ/VozedadUZ.ini";
    ASSERT_TRUE(QDir().mkpath(ini + "/inner"));
    {
        SettingsStore userSettings;
        ASSERT_EQ(userSettings.fileName(), ini);
        MainShell main(view, userSettings, folders);
        prompts.expectMessage(Prompts::OK, ini + " cannot be read", "VozedadUZ");
        ASSERT_EQ(main.Form_Load(), MainShell::LoadResult::Loaded);
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].icon, Prompts::Exclamation);
        EXPECT_TRUE(prompts.shown()[0].text.contains("start the program again")) << prompts.shown()[0].text.toStdString();
        EXPECT_EQ(shell().gsCommSettings, "19200,N,8,1");
        main.Form_Unload();
        EXPECT_EQ(prompts.shown().size(), 1u) << "said once";
    }
    EXPECT_TRUE(QFileInfo(ini).isDir());
    EXPECT_EQ(QDir(ini).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"inner"});

    if (hadHome)
        qputenv("XDG_CONFIG_HOME", previousHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST_F(MainLoad, AnInfoDatabaseThatCannotBeMadeIsReportedAndTheStartGoesOn)
{
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    folders.info = dir.filePath("blocker/info"); // below a file: no folder can be made there
    prompts.expectMessage(Prompts::OK, "records are not available", "VozedadUZ");

    // One box: the device list is not read from a database that could not be made.
    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(view.list.items.isEmpty());
    EXPECT_TRUE(view.listShown);
    EXPECT_TRUE(shell().glDeviceIdTable.isEmpty());
    EXPECT_EQ(shell().gbyLastTagIndex, 0);
    // The maps still loaded: the program works without records.
    EXPECT_EQ(params().storedTables.size(), kStoredMemMaps.size());
}

TEST_F(MainLoad, ActivationFollowsTheAccessLevelAndTheConnection)
{
    VZ_GIVE_ACCESS_LEVEL(7);
    saveProperty("CommType", "5");
    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
    shell().blDiagActivated = true;
    shell().gbViewActivated = true;

    logic().Form_Activate();
    EXPECT_TRUE(view.settingsFrameVisible);
    EXPECT_FALSE(logic().tmrChkConnStatus().isActive()); // not connected
    EXPECT_FALSE(shell().blDiagActivated);
    EXPECT_FALSE(shell().gbViewActivated);

    shell().connected = true;
    logic().Form_Activate();
    EXPECT_TRUE(logic().tmrChkConnStatus().isActive()); // a link-server connection is checked
    EXPECT_EQ(logic().tmrChkConnStatus().interval(), 10000);

    shell().gbyCommType = 2;
    shell().gbyAccessPriority = 6;
    logic().Form_Activate();
    EXPECT_FALSE(logic().tmrChkConnStatus().isActive());
    EXPECT_FALSE(view.settingsFrameVisible);
    shell().connected = false;
}

TEST_F(MainLoad, ClosingIsRefusedOnlyWhileTheAdvancedFunctionsWindowIsBusy)
{
    struct BusyTools final : ServiceTools {
        bool idle = false;
        QString status;
        int offers = 0;
        bool advFunctionsIdle() const override { return idle; }
        void PauseStatusB4CloseForm() override { ++offers; }
        void appendPauseStatus(const QString& text) override { status += text; }
        void showAdvFunctions() override {}
        void showIDSearch() override {}
        void showProfiBus() override {}
        void showDeviceNet() override {}
        void showErrFromUnit() override {}
        void vellLinkLogDownload() override {}
        void cmdTest_Click(int) override {}
    } tools;
    ServiceTools* previous = ServiceTools::setInstance(&tools);
    ScopedStatus status;

    EXPECT_FALSE(logic().Form_QueryUnload()); // the window is not open
    shell().gFormOpen[29] = 29;
    EXPECT_TRUE(logic().Form_QueryUnload());
    EXPECT_EQ(status.panelText(1), "Please close form Advance Functions first");
    EXPECT_EQ(tools.status, ". You cannot close the form now.");
    tools.idle = true;
    EXPECT_FALSE(logic().Form_QueryUnload());
    EXPECT_EQ(tools.offers, 1);
    ServiceTools::setInstance(previous);
}

TEST_F(MainLoad, TheServiceSwitchAtLevelEightShowsTheSdCardButton)
{
    struct Case {
        const char* what;
        const char* stored; // "ServiceTools"; nullptr: missing
        bool startOption;
        int level;
        bool shown;
    };
    const Case cases[] = {
        // The missing key first: the cases that follow store it.
        {"no switch, level 8", nullptr, false, 8, false},
        {"start option, level 8", nullptr, true, 8, true},
        {"setting 0, level 8", "0", false, 8, false},
        {"setting 1, level 8", "1", false, 8, true},
        {"setting 1, level 7", "1", false, 7, false},
        {"start option, setting 0, level 8", "0", true, 8, true},
        {"setting not a number, level 8", "on", false, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shellLogic.reset();
        view.events.clear();
        shell().gbServiceTools = c.startOption;
        if (c.stored)
            saveProperty("ServiceTools", QString::fromLatin1(c.stored));
        VZ_GIVE_ACCESS_LEVEL(c.level);
        ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
        EXPECT_EQ(view.events.contains("showSdCardButton"), c.shown);
        EXPECT_EQ(view.events.contains("hideSdCardButton"), !c.shown);
        // Every later refresh of the access level keeps the button's place.
        logic().Form_Activate();
        EXPECT_EQ(view.fakeControls.controlVisible("cmdSDCard"), c.shown);
        shell().gbyAccessPriority = 4;
        logic().Form_Activate();
        EXPECT_FALSE(view.fakeControls.controlVisible("cmdSDCard"));
    }
}

// How long this Load takes is measured by bench/startup_bench.
TEST(GeneratedDataDatabase, TheMainWindowLoadsTheFifteenMaps)
{
    const QString start = vzTestPath(VZ_TEST_DATA_DIR);
    resetShellStates();
    QTemporaryDir dir;
    const AppFolders folders{start, dir.filePath("info")};
    SettingsStore settings = SettingsStore::atFile(dir.filePath("settings.ini"));
    ScopedPrompts prompts; // a stop box fails the test and names the map
    FakeMainView view;
    shell().gsBaseDir = start;
    MainShell logic(view, settings, folders);

    ASSERT_EQ(logic.Form_Load(), MainShell::LoadResult::Loaded);
    EXPECT_EQ(params().storedTables.size(), kStoredMemMaps.size());
    resetShellStates();
}

// An Info database whose device table lacks a column: the start names the file, the table and
// the column with what the user can do, in one box; the program goes on without records. A
// later read of a list (as the Options dialog makes) names the file too instead of the bare
// database text.
TEST_F(MainLoad, AnInfoDatabaseWithAMissingColumnIsReportedByNameWithWhatToDo)
{
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec("ALTER TABLE TagInfo_tbl RENAME COLUMN TagID TO OtherTagID"));
    }
    const QString damaged = "The Info database " + infoPath() + " is damaged";
    prompts.expectMessage(Prompts::OK, damaged + ": its table TagInfo_tbl has no column TagID. "
                                           + DatabaseFiles::damagedInfoAdvice()
                                           + "\r\n\r\nCustomer, site and device records are not available.",
                          "VozedadUZ");

    ASSERT_EQ(logic().Form_Load(), MainShell::LoadResult::Loaded);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_TRUE(view.list.items.isEmpty());

    // The list asked for later: said once already, so no second box; panel 1 says it in words.
    ScopedStatus status;
    logic().dbcboSiteInfoRefresh(DeviceList, 4, 1);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(status.panelText(kPanelStatus), "Customer, site and device records are not available.");
    EXPECT_TRUE(view.list.items.isEmpty());
}

namespace {

// The bytes of a file, or what stands at a path that is no file: a folder, a link and its target.
QString describePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return "link to " + info.symLinkTarget() + ": " + describePath(info.symLinkTarget());
    if (info.isDir())
        return "folder of " + QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).join(',');
    if (!info.exists())
        return "nothing";
    return "file of " + QString::fromLatin1(readFile(path).toHex());
}

} // namespace

// A damaged Info database at start, in every form a user has met: one box names the file and
// says what to do, nothing else about it is shown (the device list is not read from it, and the
// lists the Options dialog asks for later say on panel 1 that records are not available), the
// title names the edition, the file, folder or link stays exactly as it was, nothing is added
// beside it, and the program starts without records.
TEST_F(MainLoad, ADamagedInfoDatabaseGivesOneBoxNamingTheFileAndIsKeptAsItWas)
{
    seedTags({"07", "12"});
    const QByteArray good = readFile(infoPath());
    ASSERT_GT(good.size(), 8 * 1024);
    const QString textFile = dir.filePath("notes.txt");
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Site visit on Tuesday.\n");
    }
    QByteArray noise;
    for (quint32 x = 88172645u; noise.size() < 4096;) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise += char(x & 0xff);
    }
    QByteArray scrambled;
    for (qsizetype at = good.size() - 1024; at >= 0; at -= 1024)
        scrambled += good.mid(at, 1024);

    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const auto bytes = [](const QByteArray& content) {
        return [content](const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        };
    };
    const Case cases[] = {
        {"empty", bytes({})},
        {"random bytes", bytes(noise)},
        {"half a file", bytes(good.left(good.size() / 2))},
        {"scrambled", bytes(scrambled)},
        {"a page of junk in its middle",
         bytes(QByteArray(good).replace(good.size() / 2 / 4096 * 4096, 4096, QByteArray(4096, '\x55')))},
        {"a missing table",
         [&](const QString& path) {
             bytes(good)(path);
             Database db;
             ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
             ASSERT_TRUE(db.exec("DROP TABLE TagInfo_tbl"));
         }},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a link to a text file", [&](const QString& path) { ASSERT_TRUE(QFile::link(textFile, path)); }},
        {"a dangling link", [&](const QString& path) { ASSERT_TRUE(QFile::link(dir.filePath("gone.mdb"), path)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetShellStates();
        shell().gsBaseDir = folders.start;
        ASSERT_TRUE(QFile::remove(infoPath()) || QDir(infoPath()).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(c.make(infoPath()));
        const QString before = describePath(infoPath());
        const QStringList folderBefore = QDir(folders.info).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);

        ScopedPrompts casePrompts;
        casePrompts.expectMessage(Prompts::OK, "The Info database " + infoPath(), "VozedadUZ");
        FakeMainView caseView;
        ScopedStatus caseStatus;
        {
            MainShell main(caseView, settings, folders);
            ASSERT_EQ(main.Form_Load(), MainShell::LoadResult::Loaded);
            // The title names the edition, as with records.
            EXPECT_TRUE(caseView.caption.startsWith(currentEdition().captionBase + " - ")) << caseView.caption.toStdString();
            // The Options dialog's lists asked for: no second box, panel 1 says it in words.
            EXPECT_EQ(main.dbcboSiteInfoRefresh(ClientList, 3, shell().glClientID), 0);
            EXPECT_EQ(main.dbcboSiteInfoRefresh(SiteList, 6, 1), 0);
            EXPECT_EQ(main.dbcboSiteInfoRefresh(DeviceList, 3, 1), 0);
            EXPECT_EQ(caseStatus.panelText(kPanelStatus), "Customer, site and device records are not available.");
            main.Form_Unload();
        }
        ASSERT_EQ(casePrompts.shown().size(), 1u);
        const QString said = casePrompts.shown()[0].text;
        EXPECT_EQ(casePrompts.shown()[0].icon, Prompts::Exclamation);
        EXPECT_TRUE(said.contains(DatabaseFiles::damagedInfoAdvice())) << said.toStdString();
        EXPECT_TRUE(said.endsWith("Customer, site and device records are not available.")) << said.toStdString();
        EXPECT_FALSE(said.contains("Err in")) << said.toStdString();

        EXPECT_EQ(describePath(infoPath()), before);
        EXPECT_EQ(QDir(folders.info).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System), folderBefore);
        // The program started without records: an empty device list, every map loaded.
        EXPECT_TRUE(caseView.list.items.isEmpty());
        EXPECT_TRUE(caseView.listShown);
        EXPECT_EQ(params().storedTables.size(), kStoredMemMaps.size());
    }
}

// The user's settings file holds no setting at all (NUL bytes, random bytes): the start says
// once that it is damaged, with what to do, and the program's end does not write over it. An
// empty file, one of comments only and a sound one are used and saved as always.
TEST_F(MainLoad, ASettingsFileOfNoSettingIsSaidOnceAtStartAndNotWrittenOverAtExit)
{
    QByteArray noise;
    for (quint32 x = 123456789u; noise.size() < 4096;) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        noise += char(x & 0xff);
    }
    struct Case {
        const char* what;
        QByteArray content;
        bool damaged;
    };
    const Case cases[] = {
        {"NUL bytes", QByteArray(4096, '\0'), true},
        {"random bytes", noise, true},
        {"empty", "", false},
        {"comments only", "; VozedadUZ settings\n\n# kept by hand\n", false},
        {"valid", "[Properties]\nCommType=2\nResponseTime=4\n", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetShellStates();
        shell().gsBaseDir = folders.start;
        const QString path = dir.filePath(QStringLiteral("user%1.ini").arg(++n));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ScopedPrompts casePrompts;
        if (c.damaged)
            casePrompts.expectMessage(Prompts::OK, path + " is damaged", "VozedadUZ");
        FakeMainView caseView;
        {
            SettingsStore store = SettingsStore::atFile(path);
            MainShell main(caseView, store, folders);
            ASSERT_EQ(main.Form_Load(), MainShell::LoadResult::Loaded);
            main.Form_Unload();
        }
        ASSERT_EQ(casePrompts.shown().size(), c.damaged ? 1u : 0u) << "said once, at start";
        const QByteArray after = readFile(path);
        if (c.damaged) {
            EXPECT_EQ(casePrompts.shown()[0].icon, Prompts::Exclamation);
            EXPECT_TRUE(casePrompts.shown()[0].text.contains("start the program again"));
            EXPECT_EQ(after, c.content) << "written over";
        } else {
            // The Unload's nine keys are saved; the sound file's values came through the run.
            QSettings ini(path, QSettings::IniFormat);
            EXPECT_EQ(ini.value("Properties/TCPServerPortNo").toString(), "1000");
            EXPECT_EQ(ini.value("Properties/CommType").toString(), c.content.contains("CommType=2") ? "2" : "0");
            EXPECT_EQ(ini.value("Properties/ResponseTime").toString(), c.content.contains("ResponseTime=4") ? "4" : "0");
        }
    }
}
