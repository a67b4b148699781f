// The diagnostics window's three parameter slots and its log, end to end: the tick on a pty
// against the simulator's still images, scripted prompts, virtual time, real files. And the
// rules beneath them: mirrors, the radar's sensitivity, the log's lines.

#include "DiagTestSupport.h"
#include "ScriptedPrompts.h"

#include "core/FormRegistry.h"
#include "diagnostics/DiagLog.h"
#include "diagnostics/DiagSlots.h"
#include "params/RegisterMap.h"
#include "shell/Identification.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vz;
using namespace vz::test;
using namespace vz::diag;
using vz::sim::Fault;

namespace {

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class SlotsAndLog : public DiagFixture {
protected:
    ~SlotsAndLog() override
    {
        FormRegistry::reset();
        shell().gFormOpen = {};
        shell().gbDataLogOpen = false;
        shell().identity.DualSensorMode = false;
        params().gdDistFactor = 1.0;
    }

    FakeCombo& box(int row) { return view.rows.row(row); }
    const SelectorState& selector(int k) { return logic->controls().selectors[size_t(k)]; }
    // The function-6 frames of the wire.
    QStringList writes() const
    {
        QStringList out;
        for (const QString& f : line.wire())
            if (f.mid(3, 2) == QLatin1String("06"))
                out << f;
        return out;
    }
    void type(int row, const QString& text)
    {
        box(row).setText(text);
        logic->cboParameter_Validate(row);
    }
    int visibleRows()
    {
        int n = 0;
        for (int r = 0; r < kLiveRows; ++r)
            n += box(r).Visible() ? 1 : 0;
        return n;
    }
    // Starts the log on a file picked as `name` in the temporary folder.
    void startLog(const QString& name)
    {
        prompts.expectOpenFile(dir.filePath(name), QStringLiteral("Open Log File"));
        logic->togLog_Click(true);
        EXPECT_EQ(prompts.pending(), 0);
    }

    ScopedPrompts prompts;
    QTemporaryDir dir;
};

}  // namespace

// ---- The rules

TEST(DiagSlotRules, MirrorsFollowTheTableAndNoneOnTheRadar)
{
    struct Case {
        int slot, choice;
        int32_t model;
        std::optional<SlotMirror> mirror;
    };
    const Case cases[] = {
        {0, 0, 0, SlotMirror{2, 0}}, {0, 2, 0, SlotMirror{2, 3}}, {0, 3, 0, SlotMirror{2, 4}},
        {0, 4, 0, std::nullopt},     {1, 1, 0, SlotMirror{3, 1}}, {1, 3, 0, SlotMirror{2, 2}},
        {1, 4, 0, SlotMirror{3, 3}}, {1, 5, 0, std::nullopt},     {2, 0, 0, SlotMirror{4, 0}},
        {2, 3, 0, SlotMirror{4, 5}}, {1, 1, 11, std::nullopt},    {0, 0, 19, SlotMirror{2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlotMirrorFor(c.slot, c.choice, c.model), c.mirror) << c.slot << "/" << c.choice << "/" << c.model;
}

TEST(DiagSlotRules, SensitivityIsAPercentOf1250CheckedBeforeItIsSent)
{
    EXPECT_DOUBLE_EQ(SensitivityPercent(1000), 20.0);
    EXPECT_DOUBLE_EQ(SensitivityPercent(250), 80.0);
    const std::pair<double, std::optional<int32_t>> writes[] = {
        {50, 625}, {40, 750}, {0, 1250}, {100, 0}, {0.04, 1250}, {0.12, 1248}, {120, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [percent, raw] : writes)
        EXPECT_EQ(SensitivityRaw(percent), raw) << percent;
    EXPECT_TRUE(IsSensitivitySlot(0, 11, "Sensitivity :"));
    EXPECT_FALSE(IsSensitivitySlot(1, 11, "Sensitivity :"));
    EXPECT_FALSE(IsSensitivitySlot(0, 0, "Sensitivity :"));
    // The whole text is the number, "," or "." as decimal mark; no number, no threshold.
    const std::pair<const char*, std::optional<int32_t>> thresholds[] = {
        {"0.45", 450}, {"0,45", 450}, {" 1.2 ", 1200}, {"0.45.1", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& [text, threshold] : thresholds)
        EXPECT_EQ(ThresholdFromValue(text), threshold) << text;
    EXPECT_EQ(SlotReadText("Threshold(V) :"), "Requesting threshold(v) :...");
    EXPECT_EQ(SlotWriteText("RecoverMax :"), "Changing recovermax :...");
}

TEST(DiagLogRules, HeaderAndRecordFieldsByKindOfUnit)
{
    QLocale::setDefault(QLocale::c());
    std::vector<LogRow> rows(14);
    rows[0] = {true, true, "Distance", "Dist(m):", "9.843"};
    rows[1] = {true, false, "Gain", "Gain:", "45.00"};
    rows[2] = {false, false, "Echoes", "Echoes:", "3"};
    const QString header = DiagLogHeader("Acoustic Wave", rows, 0, 10);
    EXPECT_TRUE(header.startsWith("Acoustic Wave:Date;Time;Device ID;SerialNo;Distance(m);Gain;mA;EchoNo1;Start Dist1(m);"
                                  "Peak Dist1(m);Size1(V);Gain1(%);EndDist1(m);EchoNo2;"))
        << header.toStdString();
    EXPECT_TRUE(header.endsWith(";Echo2No11;Start Dist11(m);Peak Dist11(m);Size11(V);Gain11(%);EndDist11(m);"));
    EXPECT_EQ(header.split(';').size(), 4 + 2 + 1 + 6 * 10 + 6 * 11 + 1);
    EXPECT_EQ(DiagLogHeader("Acoustic Wave", rows, 0, 20).split(';').size(), 4 + 2 + 1 + 6 * 20 + 6 * 11 + 1);

    // Feet: the distance row in metres; a switch leaves out a row 0 that is no distance.
    EXPECT_EQ(DiagLogRowFields(rows, 0, 3.28084), ";3.000;45.00");
    rows[0].distance = false;
    EXPECT_EQ(DiagLogHeader("Vibration", rows, 22, 10), "Vibration:Date;Time;Device ID;SerialNo;Gain;Sw%;RelayOn;Span");
    EXPECT_EQ(DiagLogRowFields(rows, 22, 1.0), ";45.00");
    EXPECT_EQ(DiagLogOutputFields(57.5, 22, true, 120), ";57.5;True;120");
    EXPECT_EQ(DiagLogOutputFields(13.6, 0, true, 120), ";13.6");
    // The current as the readout shows it, not the arithmetic's last digits.
    EXPECT_EQ(DiagLogOutputFields(11.4399999256, 0, false, 0), ";11.44");
    EXPECT_EQ(DiagLogOutputFields(4 + 16 * 2.3 / 5.01, 0, false, 0), ";11.345");

    // A long-range unit in feet stores register 2650 as 34777 (x 13.12336) and logs 2.650; the
    // size leaves its mark out (180 / 102.4).
    const EchoRecord echo{34777, 35433, 0x4000 + 180, 75, 36089};
    EXPECT_EQ(DiagLogEchoItem(false, 1, echo, 13.12336, 102.4, 7.5), ";E1;2.650;2.700;1.76;10.00;2.750");
    EXPECT_EQ(DiagLogEchoItem(true, 11, EchoRecord{1000, 1100, 204, 15, 1200}, 1.0, 102.0, 7.5),
              ";E2-11;1.000;1.100;2.00;2.00;1.200");
    QLocale::setDefault(QLocale::system());
}

TEST(DiagLogRules, TheFileIsReopenedEvery61stMinuteAndTheCountIsKept)
{
    DiagLogFile file;
    for (int minute = 1; minute <= 60; ++minute)
        EXPECT_FALSE(file.minutePassed()) << minute;
    EXPECT_TRUE(file.minutePassed());
    EXPECT_EQ(file.minutes(), 0);
    EXPECT_FALSE(file.minutePassed());
}

// ---- The slots against the unit

// The activation picks the first choices and the ticks read them; a threshold of 0.60 puts the
// echo picture's threshold line at y 2200.
TEST_F(SlotsAndLog, ActivationReadsTheSlotsAndTheThresholdMovesTheLine)
{
    openModel(0, [](sim::RegisterImage& image) { image.setValue(450, 60); });
    EXPECT_EQ(selector(0).tag, "read");
    EXPECT_FALSE(box(14).Enabled());
    line.sim.log().clear();
    tick();
    tick();
    EXPECT_TRUE(line.wire().contains("01 03 01 C2 00 01 24 0A")) << line.wire().join('\n').toStdString();
    EXPECT_EQ(QStringList({box(14).Text(), box(15).Text()}), QStringList({"0.60", "1.50"}));
    EXPECT_EQ(box(14).BackColor(), kRowOk);
    EXPECT_TRUE(box(14).Enabled());
    EXPECT_TRUE(selector(0).tag.isEmpty());
    EXPECT_TRUE(status.history(kPanelStatus).contains("Requesting threshold(v) :..."));
    EXPECT_EQ(logic->echoThreshold(), 600);
    bool lineAt2200 = false;
    for (const PlotPrimitive& p : logic->echoScene().primitives())
        lineAt2200 |= p.kind == PlotPrimitive::Kind::Line && p.p1.y() == 2200 && p.p2.y() == 2200 && p.outline == kYellow;
    EXPECT_TRUE(lineAt2200);

    // Read once: the next tick leaves the slots alone.
    line.sim.log().clear();
    tick();
    EXPECT_FALSE(line.readAddresses().contains(450));
}

// "RecoverMax" typed 2.5 at access level 1: the next tick writes 250 to register 433, the box
// turns light green and the open Tracking screen's row 1 shows it.
TEST_F(SlotsAndLog, RecoverMaxTypedIsWrittenAndMirroredIntoTheOpenTrackingScreen)
{
    shell().gbyAccessPriority = 1;
    openModel(0);
    FakeScreen track(16, QStringLiteral("Tracking"));
    FormRegistry::instance().registerForm(FormId::Track, &track);
    shell().gFormOpen[3] = 3;
    tick();
    tick();
    ASSERT_EQ(box(15).Text(), "1.50");
    type(15, "2.5");
    EXPECT_EQ(selector(1).valueTag, "write");
    EXPECT_EQ(box(15).BackColor(), kRowNotRead);
    EXPECT_TRUE(writes().isEmpty()) << "the box only records the request";
    line.sim.log().clear();
    tick();
    EXPECT_EQ(writes(), QStringList({"01 06 01 B1 00 FA 58 52"}));
    EXPECT_EQ(line.unit->image().value(433), 250);
    EXPECT_EQ(box(15).BackColor(), kRowOk);
    EXPECT_EQ(box(15).Text(), "2.50");
    EXPECT_EQ(track.row(1).Text(), "2.50");
    EXPECT_EQ(params().gvParamTable.at(3, 1, ParamColumn::WorkingValue).toNumber(), 250);
    EXPECT_TRUE(selector(1).valueTag.isEmpty());
    EXPECT_TRUE(status.history(kPanelStatus).contains("Changing recovermax :..."));
}

// Bad entries: empty (red, nothing asked), not a number and beyond the limits (the unit's value
// is read back), and a write the unit does not answer (red, the slot free again). A double-click
// reads the value again and holds the list until a write.
TEST_F(SlotsAndLog, BadEntriesAndAFailedWrite)
{
    openModel(0);
    tick();
    tick();
    type(15, "");
    EXPECT_EQ(box(15).BackColor(), kRowFailed);
    EXPECT_TRUE(selector(1).valueTag.isEmpty());
    EXPECT_TRUE(selector(1).tag.isEmpty());

    struct Case {
        const char* typed;
        const char* said;
    };
    for (const Case& c : {Case{"abc", "Convert abc to decimal value failed."}, Case{"11", nullptr}}) {
        type(15, c.typed);
        EXPECT_TRUE(selector(1).valueTag.isEmpty()) << c.typed;
        EXPECT_EQ(selector(1).tag, "read") << c.typed;
        if (c.said) {
            EXPECT_TRUE(status.history(kPanelStatus).contains(c.said)) << c.typed;
        }
        line.sim.log().clear();
        tick();
        EXPECT_TRUE(writes().isEmpty()) << c.typed;
        EXPECT_TRUE(line.readAddresses().contains(433)) << c.typed;
        EXPECT_EQ(box(15).Text(), "1.50") << c.typed;
    }

    logic->cboParameter_DblClick(15);
    EXPECT_EQ(box(15).BackColor(), kRowBusy);
    EXPECT_TRUE(selector(1).locked);
    line.sim.log().clear();
    tick();
    EXPECT_TRUE(line.readAddresses().contains(433));
    EXPECT_TRUE(selector(1).locked) << "held until a write";

    line.sim.faults().add(Fault::silence().at(433));
    type(15, "3");
    tick();
    EXPECT_EQ(box(15).BackColor(), kRowFailed);
    EXPECT_TRUE(selector(1).valueTag.isEmpty());
    EXPECT_FALSE(selector(1).locked);
    EXPECT_EQ(line.unit->image().value(433), 150);
}

// The radar's sensitivity in slot 0 as a percentage: 250 shows 80.0, 40 sends 750, 120 sends
// nothing; no mirror on this model.
TEST_F(SlotsAndLog, RadarSensitivityIsShownAndWrittenAsAPercentage)
{
    openModel(11, [](sim::RegisterImage& image) { image.setValue(419, 250); });
    FakeScreen txSetup(16, QStringLiteral("Transducer Set-up"));
    FormRegistry::instance().registerForm(FormId::TxSetup, &txSetup);
    shell().gFormOpen[2] = 2;
    tick();
    tick();
    ASSERT_EQ(logic->extraValueChooserText(0), "Sensitivity :");
    EXPECT_EQ(box(14).Text(), "80.0");
    EXPECT_EQ(box(14).BackColor(), kRowOk);

    type(14, "40");
    line.sim.log().clear();
    tick();
    EXPECT_EQ(writes(), QStringList({"01 06 01 A3 02 EE F9 38"}));
    EXPECT_EQ(box(14).Text(), "40.0");
    EXPECT_EQ(box(14).BackColor(), kRowOk);
    EXPECT_TRUE(txSetup.row(2).Text().isEmpty()) << "no mirror on a radar";

    type(14, "120");
    line.sim.log().clear();
    tick();
    tick();
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(line.unit->image().value(419), 750);
    EXPECT_EQ(box(14).Text(), "40.0");
}

// The sensor row of a dual-sensor unit: choosing the other sensor writes it with the tick held,
// and the three slots are read again for it.
TEST_F(SlotsAndLog, SensorRowChangesTheSensorAndTheSlotsAreReadAgain)
{
    shell().identity.DualSensorMode = true;
    openModel(0, [](sim::RegisterImage& image) { image.setValue(RegSensorNo, 1); });
    firstTicks();
    ASSERT_EQ(box(12).ListCount(), 2);
    ASSERT_TRUE(selector(1).tag.isEmpty());
    box(12).setListIndex(1);
    logic->cboParameter_Validate(12);
    EXPECT_EQ(line.unit->image().value(RegSensorNo), 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(selector(k).tag, "read") << k;
        EXPECT_FALSE(box(14 + k).Enabled()) << k;
    }
    EXPECT_FALSE(logic->diagTimerWait());
    line.sim.log().clear();
    tick();
    EXPECT_TRUE(line.readAddresses().contains(433));
}

// ---- The log

// "LOG" to diag.log writes diag.txt beside it: the header, then one record per tick of
// 4 + R + 1 + 6 x 10 fields; "End Log" stops the lines.
TEST_F(SlotsAndLog, LogWritesTheHeaderAndARecordPerTickUntilItEnds)
{
    openModel(0);
    tick();
    startLog("diag.log");
    EXPECT_TRUE(logic->controls().logPressed);
    EXPECT_EQ(logic->controls().logCaption, "End Log");
    EXPECT_EQ(logic->controls().logTag, "log");
    EXPECT_TRUE(shell().gbDataLogOpen);
    EXPECT_TRUE(logic->tmrFileSaved().isActive());
    EXPECT_EQ(logic->tmrFileSaved().interval(), 60000);
    EXPECT_FALSE(QFile::exists(dir.filePath("diag.log")));
    tick();
    tick();
    const QString path = dir.filePath("diag.txt");
    QStringList lines = fileLines(path);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const int rows = visibleRows();
    EXPECT_TRUE(lines[0].startsWith("Acoustic Wave:Date;Time;Device ID;SerialNo;Distance(m);")) << lines[0].toStdString();
    EXPECT_EQ(lines[0].split(';').size(), 4 + rows + 1 + 60 + 66 + 1);
    const QDate today = QDate::currentDate();
    for (int i = 1; i <= 2; ++i) {
        const QStringList fields = lines[i].split(';');
        EXPECT_EQ(fields.size(), 4 + rows + 1 + 6 * 10) << lines[i].toStdString();
        EXPECT_TRUE(fields[0] == QLocale::c().toString(today, QLocale::ShortFormat)
                    || fields[0] == QLocale::c().toString(today.addDays(-1), QLocale::ShortFormat))
            << fields[0].toStdString();
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(fields[1]).hasMatch()) << fields[1].toStdString();
        EXPECT_EQ(fields[2], "1");
        EXPECT_EQ(fields[4 + rows + 1], "E1");
    }

    // Deactivated while logging: the poll and the log go on.
    logic->Form_Deactivate();
    EXPECT_TRUE(logic->DiagTimer().isActive());
    EXPECT_TRUE(logic->logRecords());
    tick();
    EXPECT_EQ(fileLines(path).size(), 4);
    logic->Form_Activate();

    logic->togLog_Click(false);
    EXPECT_EQ(logic->controls().logCaption, "LOG");
    EXPECT_FALSE(shell().gbDataLogOpen);
    EXPECT_FALSE(logic->tmrFileSaved().isActive());
    tick();
    EXPECT_EQ(fileLines(path).size(), 4);
}

// A two-channel unit adds the eleven groups of its second echo set.
TEST_F(SlotsAndLog, TwoChannelRecordCarriesTheSecondSet)
{
    openModel(19);
    tick();
    startLog("dual");
    tick();
    const QStringList lines = fileLines(dir.filePath("dual.txt"));
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = lines[1].split(';');
    EXPECT_EQ(fields.size(), 4 + visibleRows() + 1 + 6 * 10 + 6 * 11) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(";E2-1;"));
    EXPECT_TRUE(lines[1].contains(";E2-11;"));
}

// A long-range unit shown in feet logs its echo registers in metres: 2650 as 2.650.
TEST_F(SlotsAndLog, LongRangeUnitInFeetLogsEchoRegistersInMetres)
{
    openModel(0, [](sim::RegisterImage& image) {
        image.setValue(155, 2650);  // echo 1: start, peak, size, gain, end
        image.setValue(156, 2700);
        image.setValue(159, 2750);
    });
    setLongRange(true);
    params().gdDistFactor = 3.28084;
    tick();
    startLog("feet.log");
    tick();
    const QStringList lines = fileLines(dir.filePath("feet.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(";E1;2.650;2.700;")) << lines[1].toStdString();
    EXPECT_EQ(logic->liveEchoes()[0].start, 34777);
}

// The two top bits of an echo's size word mark its state; the log keeps them out of the size,
// as the picture and the grid do, so a marked echo is not logged at 160 V or more.
TEST_F(SlotsAndLog, MarkedEchoesAreLoggedAtTheirSizeWithoutTheMarks)
{
    openModel(0);
    tick();
    startLog("marks");
    const struct {
        const char* what;
        quint16 word;
    } cases[] = {
        {"no mark", 180},
        {"bit 14", 0x4000 + 180},
        {"bit 15", 0x8000 + 180},
        {"both bits", 0xC000 + 180},
    };
    for (const auto& c : cases) {
        line.unit->image().setValue(157, c.word);  // echo 1's size word
        tick();
        const QStringList lines = fileLines(dir.filePath("marks.txt"));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().contains(";E1;2.650;2.700;1.76;")) << c.what << ": " << lines.last().toStdString();
    }
}

// Where the log goes and the replace question: a dotless name in a dotted folder stays in that
// folder; an existing pick is named in the question, Yes deletes it and the log is appended to.
TEST_F(SlotsAndLog, LogPathAndTheReplaceQuestion)
{
    openModel(0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("data.old"));
    startLog("data.old/run");
    EXPECT_TRUE(QFile::exists(dir.filePath("data.old/run.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("data.txt")));
    logic->togLog_Click(false);

    {
        QFile old(dir.filePath("run.log"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        QFile kept(dir.filePath("run.txt"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("kept\r\n");
    }
    // Cancel shows the dialog again; Yes deletes the pick.
    prompts.expectOpenFile(dir.filePath("run.log"), "Open Log File");
    prompts.expectMessage(Prompts::Cancel, "Replace existing file - " + dir.filePath("run.log") + "?");
    prompts.expectOpenFile(dir.filePath("run.log"), "Open Log File");
    prompts.expectMessage(Prompts::Yes, "Replace existing file - " + dir.filePath("run.log") + "?");
    logic->togLog_Click(true);
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("run.log")));
    const QStringList lines = fileLines(dir.filePath("run.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "kept");
    EXPECT_TRUE(lines[1].startsWith("Acoustic Wave:Date;"));
}

// A log picked under a name whose extension the program changes says the name it is written to
// on panel 1, as a notice the poll does not write over; one picked as ".txt" says nothing.
TEST_F(SlotsAndLog, ALogNameWhoseExtensionIsChangedIsSaid)
{
    openModel(0);
    const struct {
        const char* chosen;
        const char* written;
        const char* said;
    } cases[] = {
        {"diaglog.csv", "diaglog.txt",
         "The log is written to \"diaglog.txt\", not \"diaglog.csv\": a log file is a text file (\".txt\")."},
        {"run", "run.txt", "The log is written to \"run.txt\", not \"run\": a log file is a text file (\".txt\")."},
        {"kept.txt", "kept.txt", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        status.clear();
        startLog(QString::fromLatin1(c.chosen));
        ASSERT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.written))));
        EXPECT_EQ(status.notices(kPanelStatus), c.said ? QStringList{QString::fromLatin1(c.said)} : QStringList{});
        logic->togLog_Click(false);
    }
}

// A log that cannot be opened or written lets the toggle go with the reason on panel 1; the
// window and its poll go on. A cancelled dialog writes nothing.
TEST_F(SlotsAndLog, FailingLogsLetTheToggleGoAndTheWindowStays)
{
    openModel(0);
    tick();
    prompts.expectOpenFile(QString(), "Open Log File");
    logic->togLog_Click(true);
    EXPECT_FALSE(logic->controls().logPressed);
    EXPECT_FALSE(logic->diagTimerWait());

    startLog("gone/diag.log");
    EXPECT_FALSE(logic->controls().logPressed);
    EXPECT_EQ(logic->controls().logCaption, "LOG");
    EXPECT_TRUE(status.panelText(kPanelStatus).startsWith("The log file " + dir.filePath("gone/diag.txt") + " could not be opened"))
        << status.panelText(kPanelStatus).toStdString();
    EXPECT_FALSE(logic->diagTimerWait());

    // A full disk: the header cannot be written.
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("full.txt")));
    prompts.expectOpenFile(dir.filePath("full.txt"), "Open Log File");
    prompts.expectMessage(Prompts::No, "Replace existing file - ");
    logic->togLog_Click(true);
    EXPECT_FALSE(logic->controls().logPressed);
    EXPECT_FALSE(shell().gbDataLogOpen);
    EXPECT_TRUE(status.panelText(kPanelStatus).contains("could not be written")) << status.panelText(kPanelStatus).toStdString();
    EXPECT_EQ(view.closes, 0);
    line.sim.log().clear();
    tick();
    EXPECT_FALSE(line.wire().isEmpty()) << "the poll goes on";
}

// tmrFileSaved closes and reopens the file at its 61st minute, whatever the log's stops and
// starts in between; the lines go on into the file at the same path.
TEST_F(SlotsAndLog, TheLogIsReopenedEvery61stMinute)
{
    openModel(0);
    tick();
    startLog("long.log");
    for (int minute = 1; minute <= 30; ++minute)
        logic->tmrFileSaved_Timer();
    logic->togLog_Click(false);
    startLog("long.log");
    for (int minute = 31; minute <= 60; ++minute)
        logic->tmrFileSaved_Timer();
    EXPECT_EQ(logic->reopenMinutes(), 60);
    const QString path = dir.filePath("long.txt");
    ASSERT_TRUE(QFile::remove(path));  // the open file lives on until it is reopened
    logic->tmrFileSaved_Timer();
    EXPECT_EQ(logic->reopenMinutes(), 0);
    EXPECT_EQ(logic->controls().logCaption, "End Log");
    EXPECT_TRUE(shell().gbDataLogOpen);
    tick();
    EXPECT_EQ(fileLines(path).size(), 1) << "the record goes to a new file at the same path";
}
