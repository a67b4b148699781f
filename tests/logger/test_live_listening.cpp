// Live listening end to end: the logger window's "Direct Connection" connects the main window's
// serial port (a pty of the simulator) through the connection manager, the simulator's probes
// send their live frames on it, the listen timer runs on the virtual clock, and the test looks at
// the data file, the labels, the alarm, the bars, the trend and what "Stop" leaves.

#include "TestPaths.h"
#include "LinkFixture.h"

#include "logger/frmRdDataFromSDCard.h"
#include "platform/windows/Colours.h"
#include "platform/ports/CommPort.h"
#include "probeemitter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

const QString kSteadySegment = QStringLiteral("0.854701,826.000000,780.004707,782.430829,0.00,0.00,0.00,");
const QString kSettings = QStringLiteral("25,0.02,2,5,4,10,,");

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList l = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

class LiveListening : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        clock.setRealGraceMs(10000); // the pty's bytes arrive before virtual time moves on
        usePty(line);
        load();
        QString error;
        ASSERT_TRUE(probes.parse(QStringLiteral("1 1000 1200 1000 900 600 2150 7373 4095 # steady\n"
                                                "2 1000 1200 1000 900 600 2150 7373 4095 # steady\n"
                                                "3 1000 1100 1000 900 600 2140 7500 4095 # probe 3\n"),
                                 &error))
            << error.toStdString();
        window = std::make_unique<frmRdDataFromSDCard>(settings, QRect(0, 0, 12000, 3000));
        ProbeLogger& l = logic();
        // The reference points of the conversions' own test, for every probe.
        for (RefTable& t : l.tables.refUsProbe)
            t = {{1, 0, 0}, {2, 0.5, 400}, {3, 1, 1000}};
        l.tables.refFlowPts = {{1, 0.4, 2}, {2, 0.6, 4}};
        l.dataFiles.folder = out.path();
    }
    void TearDown() override
    {
        window.reset();
        LinkFixture::TearDown();
    }

    ProbeLogger& logic() { return window->logic(); }

    // Frames of the probes, one after the other, as they go on the line.
    QByteArray frames(std::initializer_list<int> ids)
    {
        QByteArray b;
        for (const int id : ids)
            b += probes.next(id);
        return b;
    }
    // Puts bytes on the line, waits until the port holds them and lets one listen tick run.
    void tick(const QByteArray& bytes)
    {
        CommPort* port = core().MSComm1.data();
        ASSERT_TRUE(port && port->isOpen());
        const int expected = port->inBufferCount() + int(bytes.size());
        line.send(bytes);
        ASSERT_TRUE(waitUntil(20000, [&] { return port->inBufferCount() >= expected; },
                              {WakeOn(port, &CommPort::dataArrived)}));
        WaitMs(700);
    }
    void directConnection()
    {
        window->findChild<QPushButton*>("cmdListen2")->click();
        ASSERT_TRUE(logic().listening());
    }
    QString dataFile() const
    {
        const QStringList files = QDir(out.path()).entryList({"RedurLog_*.csv"});
        return files.size() == 1 ? QDir(out.path()).filePath(files.first()) : QString();
    }

    sim::PtyFrontEnd line{sim};
    sim::ProbeEmitter probes;
    QTemporaryDir out;
    std::unique_ptr<frmRdDataFromSDCard> window;
};

} // namespace

TEST_F(LiveListening, ProbesOneAndTwoFillTheFileLabelsAndTrendsAndStopWritesTheQueuedRow)
{
    ProbeLogger& l = logic();
    EXPECT_FALSE(shell().connected);
    directConnection();
    EXPECT_TRUE(shell().connected);
    EXPECT_TRUE(status.history(kPanelStatus).contains("Connected"));
    EXPECT_FALSE(window->findChild<QPushButton*>("cmdListen2")->isEnabled());
    EXPECT_TRUE(window->findChild<QPushButton*>("cmdStop2")->isEnabled());
    const QString path = dataFile();
    ASSERT_FALSE(path.isEmpty());

    // The first three valid frames only reveal the probe rows.
    for (int i = 0; i < 3; ++i)
        tick(frames({1}));
    EXPECT_TRUE(l.view.probeRowVisible[0]);
    EXPECT_FALSE(l.view.probeRowVisible[1]);
    EXPECT_EQ(l.view.shapeStatus, kLampGreen);
    EXPECT_EQ(l.view.txtMsgTitle, "#, Time,  ID,  Temp,   InputV,      Vol,       Date");
    EXPECT_EQ(fileLines(path).size(), 2); // start line and header
    EXPECT_EQ(l.plotPoints[0], 0);

    // From the fourth on: converted, shown and logged.
    tick(frames({1, 2}));
    tick(frames({1, 2}));
    const QStringList rows = fileLines(path);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].endsWith(" : Start logging data in #1 file.PNII Version is 1.0.1"));
    EXPECT_TRUE(rows[1].startsWith("#,Date,Time,H#1,C1(V),"));
    // Probe 1 alone first (probe 2 was not counted yet), then both.
    EXPECT_TRUE(rows[2].contains(kSteadySegment + QString(45, ',') + kSettings)) << rows[2].toStdString();
    EXPECT_EQ(rows[3].count(kSteadySegment), 2) << rows[3].toStdString();
    EXPECT_TRUE(rows[3].contains(", 01,1.46520146520147,1.22100122100122,1.0989010989011,0.732600732600733,"));
    EXPECT_TRUE(rows[3].contains(kSteadySegment + "02,"));
    EXPECT_TRUE(rows[3].contains(kSettings + "1,1200,1000,900,600,2150,7373,4095,"));
    EXPECT_TRUE(rows[3].contains(",1,93,14,4,176,3,232,3,132,2,88,8,102,28,205,15,255,180,149,2,1200,"))
        << rows[3].toStdString();
    EXPECT_TRUE(rows[3].endsWith(QString(68, ',')));
    for (int p = 0; p < 2; ++p) {
        const ProbeValueLabels& v = l.view.probeLabels[size_t(p)];
        EXPECT_EQ(v.labUSC, "780uS @ 25.0C");
        EXPECT_EQ(v.labUSC2, "782uS @ 25.0C New");
        EXPECT_EQ(v.labTemp, "Current Temp: 27.8C");
        const QLabel* labUSC = window->findChild<QLabel*>(QStringLiteral("labUSC%1").arg(p));
        EXPECT_EQ(labUSC->text(), "780uS @ 25.0C");
        EXPECT_EQ(labUSC->palette().color(QPalette::WindowText), ColourFromVb(l.drawing.probeColours[size_t(p)][0]));
        EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("labTemp%1").arg(p))->isVisibleTo(window.get()));
    }
    EXPECT_EQ(l.view.lblUS2, "780uS");

    EXPECT_EQ(l.plotPoints[0], 2);
    EXPECT_EQ(l.plotPoints[1], 2);
    EXPECT_FALSE(l.drawing.picUSeimens.lines.empty());
    // The alarm lines stay in view after the capture's start cleared the trend.
    int alarmLines = 0;
    for (const DrawnLine& d : l.drawing.picUSeimens.lines)
        alarmLines += d.line.dx() >= 6000 && d.colour != kBlack;
    EXPECT_EQ(alarmLines, 2);
    EXPECT_EQ(l.drawing.picCurrentUs.size(), 4u); // uSC and uSCNew of two probes

    // Probe 1 meets probe 2's record of the last tick; its next record waits for probe 2, and
    // "Stop" writes it before the file closes.
    tick(frames({1}));
    EXPECT_EQ(fileLines(path).size(), 5);
    tick(frames({1}));
    EXPECT_EQ(fileLines(path).size(), 5);
    window->findChild<QPushButton*>("cmdStop2")->click();
    EXPECT_FALSE(l.listening());
    EXPECT_FALSE(shell().connected);
    EXPECT_FALSE(l.dataFiles.primaryOpen());
    const QStringList after = fileLines(path);
    ASSERT_EQ(after.size(), 6);
    EXPECT_TRUE(after[5].startsWith("4,,, 01,")) << after[5].toStdString();
    EXPECT_TRUE(after[5].contains(kSteadySegment + QString(45, ',') + kSettings));
    EXPECT_TRUE(window->findChild<QPushButton*>("cmdListen2")->isEnabled());
}

TEST_F(LiveListening, AValueAtTheWarningLevelTurnsTheCaptionLabelAndBarsYellow)
{
    ProbeLogger& l = logic();
    l.cboUSMax_Click(int(UsMaxEntries().indexOf("1000")));
    l.setBoxText("txtAlarm1", "780");
    l.leaveBox("txtAlarm1");
    l.setBoxText("txtAlarm2", "800");
    l.leaveBox("txtAlarm2");
    ASSERT_EQ(l.settings.values.warningLevel, 780.0f);
    ASSERT_EQ(l.settings.values.highAlarmLevel, 800.0f);
    directConnection();
    for (int i = 0; i < 5; ++i)
        tick(frames({1}));
    ASSERT_EQ(l.plotPoints[0], 2);
    EXPECT_EQ(l.view.labAlarm, "Warning");
    EXPECT_EQ(l.view.labAlarmColour, kYellow);
    EXPECT_EQ(l.view.labAlarmFontSize, 20);
    EXPECT_EQ(l.view.lblUS2Colour, kYellow);
    ASSERT_EQ(l.drawing.picCurrentUs.size(), 2u);
    for (const FilledBox& b : l.drawing.picCurrentUs)
        EXPECT_EQ(b.colour, kYellow);
    // The bars stand on the bottom of a picture as high as the scale maximum.
    EXPECT_EQ(l.drawing.currentUsScaleHeight, 1000);
    EXPECT_DOUBLE_EQ(l.drawing.picCurrentUs[0].box.bottom(), 1000);
    EXPECT_NEAR(l.drawing.picCurrentUs[0].box.height(), 780.0047, 1e-3);
    EXPECT_EQ(window->findChild<QLabel*>("labAlarm")->text(), "Warning");

    // Above the high alarm: red and larger; below both: the tick empties the caption.
    l.settings.values.highAlarmLevel = 780;
    tick(frames({1}));
    EXPECT_EQ(l.view.labAlarm, "High Alarm");
    EXPECT_EQ(l.view.labAlarmColour, kRed);
    EXPECT_EQ(l.view.labAlarmFontSize, 30);
    l.settings.values.highAlarmLevel = 900;
    l.settings.values.warningLevel = 850;
    tick(frames({1}));
    EXPECT_EQ(l.view.labAlarm, "");
    EXPECT_EQ(l.drawing.picCurrentUs[0].colour, l.drawing.probeColours[0][0]);
    EXPECT_EQ(l.drawing.picCurrentUs[1].colour, l.drawing.probeColours[0][1]);
}

// Probe 3 is counted with its first frame and then falls silent: the rows of probes 1 and 2
// wait until a queue is full, then every queued row is written with the empty segment of
// probe 3; "Stop" writes the rest, and no record of probes 1 and 2 is lost.
TEST_F(LiveListening, ASilentThirdProbeLetsTheQueuesFillThenFlushAndStopWritesTheRest)
{
    ProbeLogger& l = logic();
    directConnection();
    for (int i = 0; i < 3; ++i)
        tick(frames({1}));
    tick(frames({1, 2}));
    tick(frames({3}));
    EXPECT_EQ(l.dataFiles.probeCount, 3);
    const QString path = dataFile();
    const int before = int(fileLines(path).size());
    int ticks = 0;
    while (int(fileLines(path).size()) < before + 40 && ticks < 80) {
        tick(frames({1, 2}));
        ++ticks;
    }
    ASSERT_LT(ticks, 80);
    EXPECT_GE(ticks, 49);
    const QStringList flushed = fileLines(path).mid(before + 1);
    EXPECT_GE(flushed.size(), 49);
    for (const QString& row : flushed)
        EXPECT_TRUE(row.contains(QString(30, ',') + kSettings)) << row.toStdString(); // probes 3 and 4 empty
    EXPECT_LE(l.dataFiles.queueCount[0] + l.dataFiles.queueCount[1], 1); // at most the frame behind the flush

    tick(frames({1, 2}));
    tick(frames({1}));
    window->findChild<QPushButton*>("cmdStop2")->click();
    const QStringList all = fileLines(path);
    // Every processed frame of probes 1 and 2 is in the file once.
    const int processed1 = 1 + ticks + 2;
    const int processed2 = 1 + ticks + 1;
    EXPECT_EQ(all.join('\n').count(", 01,"), processed1);
    EXPECT_EQ(all.join('\n').count(",1,1200,1000,900,600,2150,7373,4095,"), processed1);
    EXPECT_EQ(all.join('\n').count(",2,1200,1000,900,600,2150,7373,4095,"), processed2);
}

// The 152nd point of a probe shifts its trend back: old points 75 to 149 become 0 to 74 and
// the next frame is stored at 75.
TEST_F(LiveListening, TheHundredAndFiftySecondPointShiftsTheTrendBack)
{
    ProbeLogger& l = logic();
    directConnection();
    const auto frameOf = [](int i) {
        sim::ProbeFrameLine f;
        f.id = 1;
        f.raw = {quint16(1100 + i), 1000, 900, 600, quint16(2100 + i % 50), quint16(7000 + i), 4095};
        return sim::ProbeEmitter::frame(f);
    };
    for (int i = 0; i < 3 + 151; ++i)
        tick(frameOf(i));
    ASSERT_EQ(l.plotPoints[0], 151);
    std::vector<std::array<double, 4>> old;
    for (int i = 0; i < 150; ++i)
        old.push_back({l.plotData(i, 0, 0), l.plotData(i, 1, 0), l.plotData(i, 2, 0), l.plotData(i, 5, 0)});
    EXPECT_NE(old[75][0], old[76][0]);
    tick(frameOf(200));
    ASSERT_EQ(l.plotPoints[0], 75);
    for (int i = 0; i < 75; ++i) {
        EXPECT_EQ(l.plotData(i, 0, 0), old[size_t(i + 75)][0]) << i;
        EXPECT_EQ(l.plotData(i, 2, 0), old[size_t(i + 75)][2]) << i;
        EXPECT_EQ(l.plotData(i, 5, 0), old[size_t(i + 75)][3]) << i;
        EXPECT_EQ(l.plotData(i, 1, 0), old[size_t(i)][1]) << i; // the temperature column stays
    }
    // The trend was redrawn from the shifted points: its last segment ends at x = 30 x 74.
    double right = 0;
    for (const DrawnLine& d : l.drawing.picTempFlow.lines)
        right = std::max(right, d.line.x2());
    EXPECT_EQ(right, 30 * 74);
    tick(frameOf(201));
    EXPECT_EQ(l.plotPoints[0], 76);
    EXPECT_NE(l.plotData(75, 0, 0), old[75][0]);
}

// Every whole frame of a read is taken; a frame that fails its checks is counted and passed
// over; the start of a frame that a read cuts off waits for its rest, unless a bad frame came
// before it in the read (the line may be out of step), when it is counted and dropped.
TEST_F(LiveListening, EveryGoodFrameOfAReadIsTakenAndBadOnesAreCountedAndShown)
{
    ProbeLogger& l = logic();
    window->show();
    directConnection();
    const QByteArray good = probes.next(1);
    const auto changed = [&](int index, int value) {
        QByteArray f = good;
        f[index] = char(value);
        return f;
    };
    QByteArray swapped = good;
    std::swap(swapped[17], swapped[18]);
    // Cumulative: valid frames skipped at the start, frames taken, bytes not used, bytes waiting.
    const struct {
        const char* what;
        QByteArray bytes;
        double skipped;
        int taken;
        int unusable;
        int pending;
    } cases[] = {
        {"ID 0", changed(0, 0), 0, 0, 19, 0},
        {"ID 5", changed(0, 5), 0, 0, 38, 0},
        {"type 92", changed(1, 92), 0, 0, 57, 0},
        {"length 13", changed(2, 13), 0, 0, 76, 0},
        {"CRC bytes swapped", swapped, 0, 0, 95, 0},
        {"bad frame before a good one", changed(0, 5) + good, 1, 0, 114, 0},
        {"three frames", good + good + good, 3, 1, 114, 0},
        {"one frame and 18 bytes more", good + good.left(18), 3, 2, 114, 18},
        {"the last byte of that frame", good.right(1), 3, 3, 114, 0},
        {"good frame then a bad one", good + changed(1, 1), 3, 4, 133, 0},
        {"a cut-off frame behind a bad one", changed(1, 1) + good.left(10), 3, 4, 162, 0},
        {"a good frame after it", good, 3, 5, 162, 0},
    };
    CommPort* port = core().MSComm1.data();
    const QLabel* shown = window->findChild<QLabel*>("lblUnusable");
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    for (const auto& c : cases) {
        tick(c.bytes);
        EXPECT_EQ(l.skipCount, c.skipped) << c.what;
        EXPECT_EQ(l.plotPoints[0], c.taken) << c.what;
        EXPECT_EQ(l.unusableBytes, c.unusable) << c.what;
        EXPECT_EQ(l.pendingFrameBytes.size(), c.pending) << c.what;
        EXPECT_EQ(l.view.shapeStatus, kLampGreen) << c.what;
        EXPECT_EQ(port->inBufferCount(), 0) << c.what;
        EXPECT_TRUE(shown->isVisible()) << c.what;
        EXPECT_EQ(shown->text().toStdString(), QStringLiteral("Bytes not used: %1").arg(c.unusable).toStdString())
            << c.what;
    }
    EXPECT_FALSE(l.view.probeRowVisible[1]);

    // 18 bytes wait for the next tick, and the lamp stays grey.
    tick(good.left(18));
    EXPECT_EQ(l.view.shapeStatus, kLampButtonFace);
    EXPECT_EQ(core().MSComm1->inBufferCount(), 18);

    // Listening again starts the count afresh.
    window->findChild<QPushButton*>("cmdStop2")->click();
    directConnection();
    EXPECT_EQ(l.unusableBytes, 0);
    EXPECT_FALSE(shown->isVisible());
}

// Three probes of devsim sending at the same moment: every tick's read holds a frame of each
// (reads cut a frame off in the middle too), and every frame reaches the trend and the file.
TEST_F(LiveListening, ThreeProbesSendingAtTheSameMomentAreAllTaken)
{
    ProbeLogger& l = logic();
    sim::ProbeEmitter together;
    QString error;
    ASSERT_TRUE(together.load(vzTestPath(VZ_SIM_PROBES_DIR "/three-probes.txt"), &error)) << error.toStdString();
    const auto all = [&] { return together.next(1) + together.next(2) + together.next(3); };
    directConnection();
    // The first read shows all three rows and holds the three skipped frames.
    tick(all());
    EXPECT_EQ(l.dataFiles.probeCount, 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(l.view.probeRowVisible[size_t(p)]) << p;
    EXPECT_EQ(l.skipCount, 3);
    const QString path = dataFile();
    const int before = int(fileLines(path).size());
    const int rounds = 5;
    for (int i = 0; i < rounds; ++i)
        tick(all());
    // A read that ends inside probe 2's frame, and the next that brings its rest.
    const QByteArray cut = all();
    tick(cut.left(30));
    tick(cut.mid(30));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(l.plotPoints[size_t(p)], rounds + 1) << p;
    EXPECT_EQ(l.unusableBytes, 0);
    EXPECT_FALSE(window->findChild<QLabel*>("lblUnusable")->isVisibleTo(window.get()));
    const QStringList rows = fileLines(path).mid(before);
    EXPECT_EQ(rows.size(), rounds + 1);
    for (const QString& row : rows) {
        EXPECT_EQ(row.count(kSteadySegment), 2) << row.toStdString();
        EXPECT_TRUE(row.contains(kSteadySegment + "03,")) << row.toStdString();
    }
}

TEST_F(LiveListening, ADataFileThatCannotBeOpenedOrAPortThatIsGoneStopsWithATextNamingIt)
{
    ProbeLogger& l = logic();
    l.dataFiles.folder = out.filePath("missing");
    window->findChild<QPushButton*>("cmdListen2")->click();
    EXPECT_FALSE(l.listening());
    EXPECT_FALSE(shell().connected);
    EXPECT_TRUE(status.panelText(kPanelStatus).startsWith("Cannot open data file ")) << status.panelText(kPanelStatus).toStdString();
    EXPECT_TRUE(status.panelText(kPanelStatus).endsWith(": listening not started."));
    EXPECT_TRUE(window->findChild<QPushButton*>("cmdListen2")->isEnabled());

    l.dataFiles.folder = out.path();
    directConnection();
    for (int i = 0; i < 4; ++i)
        tick(frames({1}));
    tick(frames({1, 2})); // probe 2 counted
    tick(frames({1}));    // meets probe 2's record
    tick(frames({1}));    // waits in the queue for probe 2
    const QString path = dataFile();
    const int rows = int(fileLines(path).size());
    CommPort* port = core().MSComm1.data();
    const QString name = port->portName();
    port->close();
    WaitMs(700);
    EXPECT_FALSE(l.listening());
    EXPECT_EQ(status.panelText(kPanelStatus), "The serial port " + name + " is not open: listening stopped.");
    EXPECT_EQ(int(fileLines(path).size()), rows + 1); // the queued row was written
    EXPECT_FALSE(l.dataFiles.primaryOpen());
}

// Tab leaves an entry box (its leave check runs) instead of being dropped by the box's key filter.
TEST_F(LiveListening, TabLeavesAnAlarmBoxAndItsCheckRuns)
{
    ProbeLogger& l = logic();
    window->show();
    window->activateWindow();
    QLineEdit* box = window->box("txtAlarm2");
    box->setFocus();
    ASSERT_TRUE(waitUntil(2000, [&] { return box->hasFocus(); }));
    l.setBoxText("txtAlarm2", "120");
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(box, &tab);
    EXPECT_TRUE(waitUntil(2000, [&] { return !box->hasFocus(); }));
    EXPECT_EQ(l.settings.values.highAlarmLevel, 120.0f);
}
