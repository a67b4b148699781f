#pragma once

// What the shell's tests share: a start folder with a small Data database, a
// local Info folder with the Info database, a settings file, a current
// folder of their own (the program log lands there), clean state objects,
// and a main-window view without widgets that records what the logic does.

#include "DataDbFixture.h"
#include "FakeMainControls.h"
#include "Installed.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/UnitTables.h"
#include "db/DatabaseFiles.h"
#include "db/ReferenceData.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "platform/system/SettingsStore.h"
#include "shell/AccessPasswords.h"
#include "shell/ControlRules.h"
#include "shell/MainShell.h"
#include "shell/ProgressWindow.h"
#include "core/ShellState.h"
#include "params/ParameterScreen.h"

#include <QMap>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace vz::test {

inline void resetShellStates()
{
    ShellState::reset();
    CoreState::reset();
    ParamState::reset();
    DbState::reset();
    DisplayUnitState::reset();
    FormRegistry::reset();
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The main window without widgets: keeps what the logic sets and records each
// call as a short text.
class FakeMainView final : public MainView {
public:
    QStringList events;
    PlainDeviceIdEntries list;
    int index = -1;
    QString tag;
    bool listEnabled = true;
    bool listShown = false;
    QString caption;
    QStringList timeOuts;
    int timeOutIndex = -1;
    QString speedText;
    bool settingsFrameVisible = false;
    bool applicationMenuVisible = true;
    bool flashEnabled = false;
    QString diagnosticCaption;
    int endCalls = 0;
    QString brandingProblem;
    FakeMainControls fakeControls; // the toolbar and menus as the rules leave them
    int storedHeightTw = 2000;     // "MainHeight"

    void initSensorSelector(const QStringList& items) override { events << "initSensorSelector " + items.join(','); }
    void setSensorSelection(int32_t sensorNo, uint32_t backColour) override
    {
        events << QStringLiteral("setSensorSelection %1 %2").arg(sensorNo).arg(backColour, 8, 16, QLatin1Char('0'));
    }
    void setComponentVisibleStatus() override
    {
        events << "setComponentVisibleStatus";
        SetComponentVisibleStatus(fakeControls, storedHeightTw);
    }
    void setWindowPosition(int l, int t, int h) override { events << QStringLiteral("setWindowPosition %1 %2 %3").arg(l).arg(t).arg(h); }
    void placeProgressBar() override { events << "placeProgressBar"; }
    void placeDeviceIdList() override { events << "placeDeviceIdList"; }
    void layoutTitleArea() override { events << "layoutTitleArea"; }
    QString applyBranding(const EditionSpec& e, const QString&) override
    {
        events << QStringLiteral("applyBranding %1").arg(e.code);
        return brandingProblem;
    }
    void showServerBoxes(int32_t port, int32_t timeout) override
    {
        events << QStringLiteral("showServerBoxes %1 %2").arg(port).arg(timeout);
    }
    void fillTimeOutList(const QStringList& items, int i) override
    {
        timeOuts = items;
        timeOutIndex = i;
        events << QStringLiteral("fillTimeOutList %1").arg(i);
    }
    void showTimeOutIndex(int i) override { timeOutIndex = i; }
    void fillSpeedList(const QStringList&, const QString& text) override
    {
        speedText = text;
        events << "fillSpeedList " + text;
    }
    void setApplicationMenuVisible(bool v) override
    {
        applicationMenuVisible = v;
        events << QStringLiteral("setApplicationMenuVisible %1").arg(v);
    }
    void hideSdCardButton() override { events << "hideSdCardButton"; }
    void showSdCardButton() override { events << "showSdCardButton"; }
    DeviceIdEntries& deviceIdList() override { return list; }
    int deviceIdIndex() const override { return index; }
    void setDeviceIdIndex(int i) override
    {
        index = i;
        events << QStringLiteral("setDeviceIdIndex %1").arg(i);
    }
    QString deviceIdText() const override { return list.itemText(index); }
    QString deviceIdTag() const override { return tag; }
    void setDeviceIdTag(const QString& t) override
    {
        tag = t;
        events << "setDeviceIdTag " + t;
    }
    void setDeviceIdEnabled(bool e) override
    {
        listEnabled = e;
        events << QStringLiteral("setDeviceIdEnabled %1").arg(e);
    }
    void showDeviceIdList() override
    {
        listShown = true;
        events << "showDeviceIdList";
    }
    void setCaption(const QString& c) override
    {
        caption = c;
        events << "setCaption " + c;
    }
    void afterSetAccessPriority() override
    {
        events << "afterSetAccessPriority";
        AfterSetAccessPriority(fakeControls);
    }
    MainControls& controls() override { return fakeControls; }
    bool isFlashButtonEnabled() const override { return flashEnabled; }
    void setSettingsFrameVisible(bool v) override { settingsFrameVisible = v; }
    void setDiagnosticCaption(const QString& c) override { diagnosticCaption = c; }
    QRect geometryTwips() const override { return QRect(1500, 3000, 11475, 2000); }
    void endProgram() override { ++endCalls; }

    // The sensor-number list: "1" and "2", its selection and its colours.
    struct SensorList final : ParamComboBox {
        QStringList list{QStringLiteral("1"), QStringLiteral("2")};
        int index = -1;
        QList<uint32_t> colours;
        QString Text() const override { return list.value(index); }
        void setText(const QString& t) override { index = int(list.indexOf(t)); }
        int ListIndex() const override { return index; }
        bool setListIndex(int i) override
        {
            if (i < -1 || i >= list.size())
                return false;
            index = i;
            return true;
        }
        int ListCount() const override { return int(list.size()); }
        void Clear() override { list.clear(), index = -1; }
        void AddItem(const QString& e) override { list.append(e); }
        int ShowDropButtonWhen() const override { return kDropButtonFocus; }
        void setShowDropButtonWhen(int) override {}
        uint32_t BackColor() const override { return colours.isEmpty() ? 0x80000005 : colours.back(); }
        void setBackColor(uint32_t c) override { colours.append(c); }
        QString Tag() const override { return {}; }
        void setTag(const QString&) override {}
        bool Enabled() const override { return true; }
        void setEnabled(bool) override {}
        bool Visible() const override { return true; }
        void setVisible(bool) override {}
    } sensor;
    ParamComboBox& sensorList() override { return sensor; }

    // The progress bar: its value, maximum and whether it shows.
    int progressValue = 0;
    int progressMax = 0;
    bool progressShown = false;
    QList<int> progressValues;
    void showProgressBar(int value, int max) override
    {
        progressValue = value;
        progressMax = max;
        progressShown = true;
        events << QStringLiteral("showProgressBar %1 %2").arg(value).arg(max);
    }
    void setProgressValue(int value) override
    {
        progressValue = value;
        progressValues << value;
    }
    void hideProgressBar() override
    {
        progressShown = false;
        events << "hideProgressBar";
    }
    QMap<QString, QString> toolTips;
    void setButtonToolTip(const QString& key, const QString& tip) override { toolTips[key] = tip; }
    QString currentCaption() const override { return caption.isEmpty() ? QStringLiteral("Pelorin") : caption; }
    int beeps = 0;
    void beep() override { ++beeps; }
    bool helpOpens = true;
    QStringList helpFilesShown;
    bool showHelpContents(const QString& file, QString* error) override
    {
        helpFilesShown << file;
        if (!helpOpens && error)
            *error = QStringLiteral("no help engine");
        return helpOpens;
    }
};

// Gives the test an access level as ShellFixture::saveAccessLevel does, or skips the test when
// it cannot: a level beyond the edition's built-in passwords comes only from a system-wide
// table that root owns, so only a test run as root can give one.
#define VZ_GIVE_ACCESS_LEVEL(level)                                                                                    \
    do {                                                                                                               \
        if (!::vz::test::runsAsRoot())                                                                                 \
            GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";                    \
        ASSERT_NO_FATAL_FAILURE(saveAccessLevel(level));                                                               \
    } while (false)

inline bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// Folders, databases and settings of one test; the current folder is the
// test's own while it runs, and the system-wide configuration folders are the
// test's own folder "xdg".
class ShellFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppFolders folders{dir.filePath("data"), dir.filePath("info")};
    QString settingsPath = dir.filePath("settings.ini");
    SettingsStore settings = SettingsStore::atFile(settingsPath);
    ScopedPrompts prompts;
    QString previousCurrent = QDir::currentPath();
    QString workDir = dir.filePath("work");
    QString systemConfig = dir.filePath("xdg");
    QByteArray previousConfigDirs = qgetenv("XDG_CONFIG_DIRS");
    bool hadConfigDirs = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
    AccessEntries accessEntries; // what saveAccessLevel wrote to the system-wide table

    QString dataPath() const { return folders.start + "/KeltavoxData.mdb"; }
    QString infoPath() const { return folders.info + "/KeltavoxInfo.mdb"; }
    QString logPath() const { return workDir + "/VozedadUZ.log"; }

    void SetUp() override
    {
        resetShellStates();
        ASSERT_TRUE(QDir().mkpath(folders.start));
        ASSERT_TRUE(QDir().mkpath(workDir));
        ASSERT_TRUE(QDir::setCurrent(workDir));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(systemConfig));
        QString why;
        ASSERT_TRUE(createDataDatabase(dataPath(), &why)) << why.toStdString();
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(infoPath(), &why)) << why.toStdString();
        Database db;
        ASSERT_TRUE(db.openFile(dataPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(insertMemMapRows(db, fifteenMaps(8)));
        ASSERT_TRUE(db.exec("INSERT INTO FirmVer_tbl (MNumber, Model, Version) VALUES (1160, 'Quorl', 390)"));
        ASSERT_TRUE(db.exec("INSERT INTO AppType_tbl (AppType, AppTypeNo) VALUES ('Sump', 1), ('Silo', 2)"));
        shell().gsBaseDir = folders.start;
    }
    void TearDown() override
    {
        QDir::setCurrent(previousCurrent);
        if (hadConfigDirs)
            qputenv("XDG_CONFIG_DIRS", previousConfigDirs);
        else
            qunsetenv("XDG_CONFIG_DIRS");
        resetShellStates();
    }

    void saveProperty(const char* key, const QString& value) { ASSERT_TRUE(settings.save("Properties", key, value)); }

    // The system-wide access table of the test.
    QString accessTablePath() const
    {
        return systemConfig + "/" + kAccessTableFolder + "/" + kAccessTableFileName;
    }
    // Writes the system-wide access table with these entries and this mode.
    void writeAccessTable(const AccessEntries& entries,
                          QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                              | QFile::ReadOther)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(accessTablePath()).path()));
        QFile f(accessTablePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[") + kAccessPasswordsSection + "]\n");
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            f.write((it.key() + "=" + it.value() + "\n").toUtf8());
        f.close();
        ASSERT_TRUE(f.setPermissions(mode));
    }

    // Gives this edition a password for the level in the system-wide access table and stores
    // it as given in the options dialog: the level and the password's credential. The table is
    // used only when root owns it: use VZ_GIVE_ACCESS_LEVEL.
    void saveAccessLevel(int level)
    {
        const QString password = QStringLiteral("test-level-%1").arg(level);
        accessEntries.insert(AccessPasswords::entryKey(shell().gbyEditionCode, level),
                             AccessPasswords::makeEntry(password, 1000));
        ASSERT_NO_FATAL_FAILURE(writeAccessTable(accessEntries));
        QString credential;
        ASSERT_EQ(AccessPasswords(shell().gbyEditionCode, accessEntries).levelOfPassword(password, &credential), level);
        ASSERT_TRUE(SaveAccess(settings, uint8_t(level), credential));
    }

    // Gives site 1 exactly these device tags (the seeded "01" goes).
    void seedTags(const QStringList& tags, int siteId = 1)
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(info.exec("UPDATE TagInfo_tbl SET Deleted = 1 WHERE SiteID = ?", {siteId}));
        Transaction t(info);
        for (const QString& tag : tags)
            ASSERT_TRUE(info.exec("INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) VALUES (?, ?, ?, 0)",
                                  {tag, "Device " + tag, siteId}));
        ASSERT_TRUE(t.commit());
    }

    // The keys of a section of the settings file, sorted.
    QStringList keysOf(const QString& section) const
    {
        QSettings ini(settingsPath, QSettings::IniFormat);
        ini.beginGroup(section);
        QStringList keys = ini.childKeys();
        keys.sort();
        return keys;
    }
    QString valueOf(const QString& section, const QString& key) const
    {
        QSettings ini(settingsPath, QSettings::IniFormat);
        return ini.value(section + "/" + key).toString();
    }
};

// A fixed date and time for the program log's lines.
inline QDateTime fixedTime(int second = 0)
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, second));
}

} // namespace vz::test
