// The network tank view's logic end to end: the main window's logic connected over Modbus TCP
// to the simulator with several units, the view's pages and frames from the site's devices,
// its poll tick with the fail count, the tank table, the read-back mode and the log.

#include "LinkFixture.h"
#include "InterruptedWrite.h"

#include "core/CoreState.h"
#include "core/Names.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "tankview/TankViewLogic.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

using namespace vz;
using namespace vz::test;
using namespace vz::tank;

namespace {

struct PlainWindow : TankViewWindow {
    void controlsChanged() override { ++changes; }
    int changes = 0;
};

QStringList tagList(int count)
{
    QStringList tags;
    for (int n = 1; n <= count; ++n)
        tags << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return tags;
}

class TankView : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        clock.setRealGraceMs(kGraceMs);
    }
    void TearDown() override
    {
        view_.reset();
        LinkFixture::TearDown();
    }
    // Units 1 to n of model 0 on the simulator, tags "01" to n for site 1, connected.
    void connectUnits(int n)
    {
        seedTags(tagList(n));
        for (int a = 1; a <= n; ++a)
            sim.bus().addUnit(quint8(a), modelImage(0));
        useTcp();
        load();
        clickConnect();
        prompts.checkAllUsed();
        sim.log().clear();
    }
    // The view as the toolbar opens and activates it.
    TankViewLogic& openView()
    {
        view_ = std::make_unique<TankViewLogic>(window);
        shell().gbViewActivated = true;
        view_->Form_Load();
        view_->Form_Activate();
        return *view_;
    }
    const TankFrame& frame(int i) const { return view_->form().frames[size_t(i)]; }

    PlainWindow window;
    std::unique_ptr<TankViewLogic> view_;
};

} // namespace

TEST_F(TankView, PagesAndFramesComeFromTheSitesDevices)
{
    // Twenty tags, the link modem's row listed for every site among them in the main window.
    connectUnits(20);
    TankViewLogic& v = openView();
    QStringList captions;
    for (const PageButton& b : v.form().pages) {
        if (b.visible)
            captions << b.caption;
    }
    EXPECT_EQ(captions, (QStringList{"01 - 09", "10 - 18", "19 - 20"}));
    EXPECT_EQ(v.lastFrame(), 8);
    EXPECT_EQ(frame(0).texts[0], " 01");
    EXPECT_EQ(frame(0).caption, "Device 01");
    EXPECT_TRUE(v.form().pages[0].chosen);

    v.cmdViewFunction_Click(2);
    EXPECT_EQ(v.lastFrame(), 1);
    EXPECT_TRUE(frame(1).visible);
    EXPECT_FALSE(frame(2).visible);
    EXPECT_EQ(frame(0).texts[0], " 19");
    EXPECT_EQ(frame(1).texts[0], " 20");
    EXPECT_TRUE(v.form().pages[2].chosen);
    EXPECT_FALSE(v.form().pages[0].chosen);

    // One tick polls the two units of the page: identity, display mode and live block each.
    v.tmrUpdate_Timer();
    QStringList firsts;
    for (const QString& f : wire())
        firsts << f.mid(18, 5); // unit and function after the 6-byte TCP header
    EXPECT_EQ(firsts, (QStringList{"13 03", "13 03", "13 03", "14 03", "14 03", "14 03"}));
    EXPECT_EQ(frame(0).caption, "Device 19 : " + ModelNameFromCode(0));
}

// Another copy of the program polling the same site is killed inside a commit of the Info
// database: this copy's view, opened next, rolls the cut-off write back as its read of the
// site's devices meets the journal, and shows its frames, with no failure said.
TEST_F(TankView, OpensOnTheSitesDevicesAfterAnotherCopyWasKilledInsideACommit)
{
    connectUnits(3);
    const QString killed = killWriteInsideCommit(infoPath());
    ASSERT_TRUE(killed.isEmpty()) << killed.toStdString();
    TankViewLogic& v = openView();
    EXPECT_EQ(v.lastFrame(), 2);
    EXPECT_EQ(frame(2).texts[0], " 03");
    EXPECT_FALSE(QFile::exists(infoPath() + "-journal"));
    for (const QString& said : status.history(0))
        EXPECT_FALSE(said.contains("database")) << said.toStdString();
}

TEST_F(TankView, ASilencedUnitTurnsItsFrameRedAfterFourTicksAndBlueOnceLifted)
{
    connectUnits(3);
    TankViewLogic& v = openView();
    const int failsBefore = shell().glFailCount;
    sim.faults().add(sim::Fault::silence().onUnit(2));
    for (int tick = 1; tick <= 4; ++tick) {
        v.tmrUpdate_Timer();
        // The other units go on being polled.
        EXPECT_EQ(frame(0).bar, TankFrame::Bar::Level) << tick;
        EXPECT_EQ(frame(0).texts[3], " 60.0%") << tick;
        EXPECT_EQ(frame(2).failCount, 0) << tick;
        EXPECT_EQ(frame(1).failCount, tick);
        EXPECT_EQ(frame(1).bar == TankFrame::Bar::Failed, tick == 4) << tick;
    }
    EXPECT_EQ(shell().glFailCount - failsBefore, 4);
    EXPECT_EQ(frame(1).texts[1], "");
    EXPECT_EQ(frame(1).texts[3], "");
    // The failure keeps its text on panel 1 after the tick.
    EXPECT_EQ(status.history(1).last(), "Communicating with Slave ID 2 failed.");
    // While the silent unit is asked, panel 1 says so in each of the four ticks, not what the
    // read of the frame before said.
    const QStringList said = status.history(1);
    int asked = 0;
    for (qsizetype k = 1; k < said.size(); ++k) {
        if (said[k] != "Communicating with Slave ID 2 failed.")
            continue;
        EXPECT_NE(said[k - 1], "Reading from Slave ID 1 was Sucessful.") << k;
        asked += said[k - 1] == "Communicating with Slave ID 2..." ? 1 : 0;
    }
    EXPECT_EQ(asked, 4) << said.join(" | ").toStdString();

    sim.faults().clear();
    v.tmrUpdate_Timer();
    EXPECT_EQ(frame(1).bar, TankFrame::Bar::Level);
    EXPECT_EQ(frame(1).failCount, 0);
    EXPECT_EQ(frame(1).texts[1], " 2.700m");
    EXPECT_EQ(status.history(1).last(), "");
}

// A tick polls every unit of the page and then redraws the window once, with all of them.
TEST_F(TankView, ATickRedrawsTheWindowOnceWithEveryUnitsReading)
{
    connectUnits(8);
    TankViewLogic& v = openView();
    window.changes = 0;
    v.tmrUpdate_Timer();
    EXPECT_EQ(window.changes, 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frame(i).bar, TankFrame::Bar::Level) << i;
        EXPECT_EQ(frame(i).texts[3], " 60.0%") << i;
    }
}

TEST_F(TankView, EachTickShowsEveryKindOfUnitAndWritesTheTankTable)
{
    seedTags({"01", "02", "03", "04", "05", "300"});
    sim.bus().addUnit(1, modelImage(0));
    sim::RegisterImage longRange = modelImage(0);
    longRange.setValue(2, 0x0002);
    sim.bus().addUnit(2, longRange);
    sim::RegisterImage volume = modelImage(0);
    volume.setValue(19, 1);
    volume.setValue(64, 0);
    volume.setValue(4158, 0);
    volume.setValue(4159, 10000);
    sim.bus().addUnit(3, volume);
    sim.bus().addUnit(4, modelImage(21));
    sim::RegisterImage beyondLow = modelImage(0);
    beyondLow.setValue(125, 7000);  // a distance beyond the low level
    sim.bus().addUnit(5, beyondLow);
    useTcp();
    load();
    clickConnect();
    prompts.checkAllUsed();
    const int16_t programsUnit = GetVolumeUnitIndex();

    TankViewLogic& v = openView();
    v.tmrUpdate_Timer();
    struct Expected {
        const char* labels[4];
        const char* texts[4];
        int32_t low, hi;
    };
    const Expected expected[] = {
        {{"DeviceID:", "Space:", "Material:", "Percent:"}, {" 01", " 2.700m", " 3.300m", " 60.0%"}, 6000, 500},
        // Long range: every distance and level x 4.
        {{"DeviceID:", "Space:", "Material:", "Percent:"}, {" 02", " 10.800m", " 13.200m", " 60.0%"}, 24000, 2000},
        // Volume mode, unit 0: "Cube mtr:" is longer than 8 characters, so its abbreviation.
        {{"DeviceID:", "Space:", "Cm:", "Percent:"}, {" 03", " 2.700m", "  465.000", " 46.50%"}, 6000, 500},
        {{"DeviceID:", "RawData:", "FreqMHz:", "Switch%:"}, {" 04", " 1142", " 64238.48", " 42.3%"}, 3000, 500},
        // Beyond the low level there is no material, never a negative amount.
        {{"DeviceID:", "Space:", "Material:", "Percent:"}, {" 05", " 7.000m", " 0.000m", " 0.0%"}, 6000, 500},
    };
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(frame(i).labels[size_t(k)], expected[i].labels[k]) << i << " " << k;
            EXPECT_EQ(frame(i).texts[size_t(k)], expected[i].texts[k]) << i << " " << k;
        }
        EXPECT_EQ(frame(i).lowLevel, expected[i].low) << i;
        EXPECT_EQ(frame(i).hiLevel, expected[i].hi) << i;
        EXPECT_EQ(frame(i).bar, TankFrame::Bar::Level) << i;
    }
    // A frame's volume unit is its own: the program's stays.
    EXPECT_EQ(GetVolumeUnitIndex(), programsUnit);
    // An address above 255 is a failed poll with a text; the view goes on.
    EXPECT_EQ(frame(5).failCount, 1);
    EXPECT_FALSE(v.isUnloaded());
    EXPECT_TRUE(status.history(1).contains("Slave ID 300 is no device address: addresses go from 1 to 255."));

    // The tank table of the Info database holds this tick's readings.
    Database info;
    ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
    const auto rows = info.query("SELECT * FROM TankInfo_tbl WHERE DeviceID BETWEEN 1 AND 5 ORDER BY DeviceID");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rows.size(), 5);
    const double readings[5][3] = {{2700, 0.6, 3300}, {10800, 0.6, 13200}, {2700, 0.6, 3300}, {1142, 0.423, 0}, {7000, 0, 0}};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rows->rows[r].value(4 + c).toDouble(), readings[r][c], 1e-3) << r << " " << c;
    }
}

TEST_F(TankView, WithTankDbPathConnectOpensNoLinkAndFramesShowThatFilesRows)
{
    seedTags({"01", "02", "03", "04"});
    sim.bus().addUnit(1, modelImage(0));
    // Another program's tank table: its own column names, a gap at address 3.
    const QString path = dir.filePath("central.mdb");
    {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite, true));
        ASSERT_TRUE(db.exec("CREATE TABLE TankInfo_tbl (Id INTEGER, DeviceID INTEGER, A INTEGER, B INTEGER, "
                            "Dist REAL, Frac REAL, Mat REAL)"));
        const QList<QVariantList> rows = {{1, 1, 0, 0, 1500.0, 0.5, 2500.0},
                                          {2, 2, 0, 0, 100.0, 1.25, 4000.0},
                                          {3, 4, 0, 0, 4000.0, -0.1, 0.0}};
        for (const QVariantList& r : rows)
            ASSERT_TRUE(db.exec("INSERT INTO TankInfo_tbl VALUES (?, ?, ?, ?, ?, ?, ?)", r));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    saveProperty("TankDBPath", path);
    useTcp();
    load();
    manager->mnuConnect_Click(true, false);
    EXPECT_TRUE(shell().connected);
    EXPECT_TRUE(wire().isEmpty());

    TankViewLogic& v = openView();
    EXPECT_TRUE(v.readBackMode());
    v.tmrUpdate_Timer();
    v.tmrUpdate_Timer();
    EXPECT_TRUE(wire().isEmpty());
    EXPECT_EQ(frame(0).texts[1], " 1.500m");
    EXPECT_EQ(frame(0).texts[2], " 2.500m");
    EXPECT_EQ(frame(0).texts[3], " 50.0%");
    EXPECT_DOUBLE_EQ(frame(0).fraction, 0.5);
    // Above 1: its percentage and a full bar; negative: its percentage and no bar.
    EXPECT_EQ(frame(1).texts[3], " 125.0%");
    EXPECT_DOUBLE_EQ(frame(1).fraction, 1.0);
    EXPECT_EQ(frame(3).texts[3], " -10.0%");
    EXPECT_LT(frame(3).fraction, 0.0);
    // Address 3 has no row: a text, and the view stays.
    EXPECT_EQ(frame(2).texts[1], "");
    EXPECT_TRUE(status.history(1).contains("Slave ID 3 has no row in TankInfo_tbl."));
    EXPECT_FALSE(v.isUnloaded());
    // Read-back mode has no levels.
    EXPECT_EQ(frame(0).lowLevel, -1);
}

TEST_F(TankView, InReadBackAUnitWhoseRowLeavesTheTableIsEmptiedAndNamedAfterTheTick)
{
    seedTags({"01", "02"});
    const QString path = dir.filePath("central.mdb");
    {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite, true));
        ASSERT_TRUE(db.exec("CREATE TABLE TankInfo_tbl (Id INTEGER, DeviceID INTEGER, A INTEGER, B INTEGER, "
                            "Dist REAL, Frac REAL, Mat REAL)"));
        const QList<QVariantList> rows = {{1, 1, 0, 0, 1500.0, 0.5, 2500.0}, {2, 2, 0, 0, 1000.0, 0.75, 3000.0}};
        for (const QVariantList& r : rows)
            ASSERT_TRUE(db.exec("INSERT INTO TankInfo_tbl VALUES (?, ?, ?, ?, ?, ?, ?)", r));
    }
    saveProperty("TankDBPath", path);
    useTcp();
    load();
    manager->mnuConnect_Click(true, false);

    TankViewLogic& v = openView();
    ASSERT_TRUE(v.readBackMode());
    v.tmrUpdate_Timer();
    EXPECT_EQ(frame(1).texts[3], " 75.0%");
    EXPECT_EQ(frame(1).bar, TankFrame::Bar::Level);
    EXPECT_EQ(status.panelText(1), "");

    // Unit 2's row leaves the table: its frame empties at once, and the text stays after the tick.
    {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite, false));
        ASSERT_TRUE(db.exec("DELETE FROM TankInfo_tbl WHERE DeviceID = 2"));
    }
    const int failsBefore = shell().glFailCount;
    v.tmrUpdate_Timer();
    EXPECT_EQ(frame(1).bar, TankFrame::Bar::Failed);
    EXPECT_EQ(frame(1).texts[1], "");
    EXPECT_EQ(frame(1).texts[2], "");
    EXPECT_EQ(frame(1).texts[3], "");
    EXPECT_EQ(frame(1).texts[0], " 02") << "the address stays";
    EXPECT_EQ(status.panelText(1), "Slave ID 2 has no row in TankInfo_tbl.");
    EXPECT_EQ(shell().glFailCount, failsBefore + 1);
    // Unit 1 is shown as before.
    EXPECT_EQ(frame(0).texts[3], " 50.0%");
    EXPECT_EQ(frame(0).bar, TankFrame::Bar::Level);
}

TEST_F(TankView, TheLogHoldsAHeaderBlockOneRecordPerTickAndANewHeaderAfterAPageChange)
{
    connectUnits(10);
    TankViewLogic& v = openView();
    const QString chosen = dir.filePath("tank.log");
    prompts.expectOpenFile(chosen, "Open Log File");
    v.togLog_Click(true);
    prompts.checkAllUsed();
    EXPECT_TRUE(v.logOpen());
    EXPECT_EQ(v.form().logCaption, "Exit Log");
    EXPECT_EQ(v.logPath(), dir.filePath("tank.txt"));
    // The name written, not the one picked, is said.
    EXPECT_EQ(status.notices(1),
              QStringList{"The log is written to \"tank.txt\", not \"tank.log\": a log file is a text file (\".txt\")."});
    v.tmrUpdate_Timer();
    v.tmrUpdate_Timer();
    v.cmdViewFunction_Click(1);
    v.tmrUpdate_Timer();
    // The hourly reopen keeps appending to the same file.
    for (int minute = 0; minute < 61; ++minute)
        v.tmrFileSaved_Timer();
    EXPECT_TRUE(v.logOpen());
    v.tmrUpdate_Timer();
    v.togLog_Click(false);
    EXPECT_EQ(v.form().logCaption, "LOG");
    EXPECT_FALSE(shell().gbDataLogOpen);

    QFile file(dir.filePath("tank.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.endsWith("\r\n"));
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 9) << text.toStdString();
    const QString frameHeader = ";DeviceID;Space;Material;Percent;Low Level;Hi Level";
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Date;Time" + frameHeader.repeated(9));
    for (int r : {2, 3}) {
        const QStringList fields = lines[r].split(';');
        ASSERT_EQ(fields.size(), 2 + 6 * 9) << r;
        EXPECT_EQ(fields.mid(2, 6), (QStringList{" 01", " 2.700m", " 3.300m", " 60.0%", "6000", "500"}));
        // A time that spreadsheets read: hh:mm:ss, without a zone.
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(fields[1]).hasMatch()) << fields[1].toStdString();
        EXPECT_EQ(fields[2 + 6 * 8], " 09");
    }
    // After the page change: an empty line, the header of the page's one frame, its records.
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Date;Time" + frameHeader);
    EXPECT_EQ(lines[6].split(';').mid(2), (QStringList{" 10", " 2.700m", " 3.300m", " 60.0%", "6000", "500"}));
    EXPECT_EQ(lines[7].split(';').size(), 8);
    EXPECT_EQ(lines[8], "");
}

TEST_F(TankView, ALogThatCannotBeOpenedLeavesTheToggleUpWithTheReason)
{
    connectUnits(1);
    TankViewLogic& v = openView();
    // The dialog cancelled.
    prompts.expectOpenFile("", "Open Log File");
    v.togLog_Click(true);
    EXPECT_FALSE(v.form().logDown);
    EXPECT_EQ(status.history(1).last(), "You haven't specified a log file.");
    // A folder that does not exist.
    const QString chosen = dir.filePath("missing/tank.log");
    prompts.expectOpenFile(chosen, "Open Log File");
    prompts.expectMessage(Prompts::OK, "could not be opened");
    v.togLog_Click(true);
    prompts.checkAllUsed();
    EXPECT_FALSE(v.form().logDown);
    EXPECT_EQ(v.form().logCaption, "LOG");
    EXPECT_FALSE(v.logOpen());
    EXPECT_FALSE(shell().gbDataLogOpen);
    EXPECT_TRUE(status.history(1).last().startsWith("The log file " + dir.filePath("missing/tank.txt")
                                                    + " could not be opened: "));
    // The ticks go on without a log.
    v.tmrUpdate_Timer();
    EXPECT_EQ(frame(0).texts[3], " 60.0%");
}

TEST_F(TankView, ATickFindingTheLastStillRunningIsSkipped)
{
    connectUnits(2);
    TankViewLogic& v = openView();
    // While the first tick waits for a unit, the timer comes again.
    QTimer::singleShot(0, [&] { v.tmrUpdate_Timer(); });
    v.tmrUpdate_Timer();
    EXPECT_EQ(v.skippedTicks(), 1);
    EXPECT_EQ(wire().size(), 6);
    EXPECT_FALSE(v.ticking());
}

// A unit whose surface stands above its high level reads 100 % at any low level: a new low
// level changes the material alone, never the space or the fraction. Its row is written all the
// same, so the table holds the material the view shows.
TEST_F(TankView, ARowWhoseMaterialAloneChangedIsWritten)
{
    connectUnits(1);
    sim.bus().unit(1)->image().setValue(125, 400);  // the surface 0.4 m from the unit, above 0.5 m
    TankViewLogic& v = openView();
    v.tmrUpdate_Timer();
    ASSERT_EQ(frame(0).texts[2], " 5.600m");
    ASSERT_EQ(frame(0).texts[3], " 100.0%");
    sim.bus().unit(1)->image().setValue(123, 6500);  // the low level set 0.5 m lower
    v.tmrUpdate_Timer();
    ASSERT_EQ(frame(0).texts[1], " 0.400m");
    ASSERT_EQ(frame(0).texts[2], " 6.100m");
    ASSERT_EQ(frame(0).texts[3], " 100.0%");
    // Written by this tick or, when it came within half a second of the last write, as the view
    // stops polling.
    v.Form_Deactivate();
    Database info;
    ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
    const auto row = info.query("SELECT Distance, LevelFraction, Material FROM TankInfo_tbl WHERE DeviceID = 1");
    ASSERT_TRUE(row && !row->rows.isEmpty());
    EXPECT_EQ(row->rows.first().value(0).toDouble(), 400.0);
    EXPECT_EQ(row->rows.first().value(1).toDouble(), 1.0);
    EXPECT_EQ(row->rows.first().value(2).toDouble(), 6100.0) << "the material of the first tick stays";
}

// At "0.1 Sec" the view ticks ten times a second, and every write of the tank table syncs the
// disk several times: the ticks write it at most twice a second, one transaction each, and the
// readings that wait are written when the view stops polling, so the table ends with what the
// view showed last.
TEST_F(TankView, TheTankTableIsWrittenAtMostTwiceASecondAndEndsWithTheLastReadings)
{
    connectUnits(2);
    core().gbyCycleTime = 0;
    UpdatePollInterval();
    // The file change counter in the header counts the file's transactions.
    auto commits = [&] {
        QFile file(infoPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.seek(24));
        const QByteArray b = file.read(4);
        return b.size() == 4 ? quint32(uchar(b[0])) << 24 | quint32(uchar(b[1])) << 16 | quint32(uchar(b[2])) << 8 | uchar(b[3])
                             : 0u;
    };
    auto distanceInTable = [&] {
        Database info;
        EXPECT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
        const auto r = info.query("SELECT Distance FROM TankInfo_tbl WHERE DeviceID = 1");
        return r && !r->rows.isEmpty() ? r->rows.first().value(0).toDouble() : -1.0;
    };
    TankViewLogic& v = openView();
    // Unit 1's distance moves by 10 mm after every tick.
    int ticks = 0;
    QObject::connect(&v, &TankViewLogic::tickEnded, [&] {
        ++ticks;
        sim.bus().unit(1)->image().setValue(125, quint16(2000 + 10 * ticks));
    });
    const quint32 start = commits();
    WaitMs(2000);
    EXPECT_GE(ticks, 15);
    EXPECT_LE(commits() - start, 4u) << ticks << " ticks";
    EXPECT_GE(commits() - start, 3u) << ticks << " ticks";
    const QString shown = frame(0).texts[1];
    v.Form_Unload();
    EXPECT_EQ(shown, QStringLiteral(" %1m").arg((2000 + 10 * (ticks - 1)) / 1000.0, 0, 'f', 3));
    EXPECT_EQ(distanceInTable(), 2000 + 10 * (ticks - 1));
}

// Panel 1 through the ticks of one unit: the display mode is asked, and said, on the first tick
// only; later ticks say the reading alone, and a tick ends with the panel cleared.
TEST_F(TankView, PanelOneSaysWhatEachTickAsksTheUnit)
{
    connectUnits(1);
    TankViewLogic& v = openView();
    struct TickCase {
        const char* what;
        QStringList said;
    };
    const TickCase ticks[] = {
        {"the first tick", {"Communicating with Slave ID 1...", "Communicating with Slave ID 1 was successful.",
                            "Slave ID 1: Checking of Display Mode...", "Reading from Slave ID 1...",
                            "Reading from Slave ID 1 was Sucessful.", ""}},
        {"the next tick", {"Reading from Slave ID 1...", "Reading from Slave ID 1 was Sucessful.", ""}},
        {"and the next", {"Reading from Slave ID 1...", "Reading from Slave ID 1 was Sucessful.", ""}},
    };
    for (const TickCase& t : ticks) {
        SCOPED_TRACE(t.what);
        status.clear();
        v.tmrUpdate_Timer();
        EXPECT_EQ(status.history(kPanelStatus), t.said);
    }
}
