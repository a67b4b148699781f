// The VEZ and ADC test loggers: their decoders and texts, and whole runs against the simulator
// on a pty, whose unit plays a test stream after echoing the write that starts it. The test
// sends each later burst when a listening cycle begins, so every burst makes one read.

#include "TestPaths.h"
#include "ServiceTestSupport.h"
#include "ParameterLineFixture.h"

#include "core/Exchange.h"
#include "core/Status.h"
#include "service/DeviceTestLoggers.h"
#include "service/RegisterTestPanel.h"
#include "streamplayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct FakeLoggerView final : TestLoggerView {
    QString outputText() const override { return output; }
    void setOutputText(const QString& text) override { output = text; }
    bool stopLogChecked() const override { return stop; }
    void setStopLogChecked(bool checked) override { stop = checked; }
    QString output;
    bool stop = true;  // left ticked from an earlier run
};

}  // namespace

// ---- Decoding and texts

TEST(DeviceTestLoggerRules, VezFramesAfterTheInitialCharacter)
{
    // 1 + 14 bytes: the initial character and two frames.
    const QByteArray first = bytes({42, 3, 232, 5, 0, 117, 48, 10, 4, 176, 0, 1, 0, 0, 11});
    VezDecoder decoder;
    const VezDecoder::Blocks b = decoder.decode(first, 1, false);
    EXPECT_EQ(b.log, "1,1000,30000,,,,,,,,,,3,232,5,0,117,48,10,\r\n"
                     "2,1200,65536,,,,,,,,,,4,176,0,1,0,0,11,\r\n");
    EXPECT_EQ(b.table, "1,1000,30000\r\n2,1200,65536\r\n");
    EXPECT_EQ(decoder.frames(), 2);
    EXPECT_FALSE(b.ended);
}

TEST(DeviceTestLoggerRules, VezFrameSplitOverReadsDecodesFromItsCarriedBytes)
{
    const QByteArray stream = bytes({3, 232, 0, 0, 117, 48, 10, 4, 176, 0, 0, 122, 143, 10, 0, 0, 0, 0, 255, 255, 10});
    const QString whole = "1,1000,30000\r\n2,1200,31375\r\n3,0,65535\r\n";
    for (int cut : {1, 3, 7, 9, 13, 20}) {
        VezDecoder decoder;
        const VezDecoder::Blocks a = decoder.decode(stream.left(cut), 0, true);
        const VezDecoder::Blocks b = decoder.decode(stream.mid(cut), 0, true);
        EXPECT_EQ(a.table + b.table, whole) << "cut at " << cut;
        EXPECT_TRUE(b.ended) << "cut at " << cut;
    }
    // In the first read a Freq of 65535 is data, not the end.
    VezDecoder first;
    EXPECT_FALSE(first.decode(stream, 0, false).ended);
}

TEST(DeviceTestLoggerRules, AdcWordsCloseAtEvenPositions)
{
    AdcDecoder decoder;
    // Prefix 0..8, then words from positions 9/10 and 11/12 (low byte first).
    const QByteArray first = bytes({1, 6, 1, 44, 0, 1, 72, 63, 65, 0, 8, 59, 8});
    EXPECT_TRUE(decoder.decode(first, kAdcPrefixBytes).isEmpty());
    EXPECT_EQ(decoder.text(), "1, 0,8,2048\r\n2, 59,8,2107\r\n3, ");
    // A later read: its byte 0 closes no word.
    decoder.decode(bytes({66, 1, 2}), 0);
    EXPECT_EQ(decoder.text().section(kCrLf, 2), "3, 66,1,2,513\r\n4, ");
    EXPECT_EQ(decoder.line(), 4);
}

TEST(DeviceTestLoggerRules, AdcTextGoesToTheLogAfterEvery200Bytes)
{
    AdcDecoder decoder;
    QByteArray read(kAdcPrefixBytes + 202, char(1));
    const QStringList due = decoder.decode(read, kAdcPrefixBytes);
    ASSERT_EQ(due.size(), 1);
    EXPECT_TRUE(due[0].startsWith("1, 1,1,257\r\n2, 1,1,257\r\n"));
    EXPECT_TRUE(due[0].endsWith("\r\n100, 1,1,257"));
    EXPECT_EQ(decoder.text(), "101, 1,1,257\r\n102, ");
}

TEST(DeviceTestLoggerRules, ProgressTextsAndFrameLists)
{
    const struct {
        int t;
        const char* text;
    } cases[] = {
        {0, "Data : 7 Time lapsed : 0s..."},
        {60, "Data : 7 Time lapsed : 60s..."},
        {61, "Data : 7 Time lapsed : 1.02min..."},
        {599, "Data : 7 Time lapsed : 9.98min..."},
    };
    QLocale::setDefault(QLocale::c());
    for (const auto& c : cases)
        EXPECT_EQ(TestLogProgress("Data", 7, c.t), c.text);
    EXPECT_EQ(DecimalList(bytes({1, 6, 255}), ", "), "1, 6, 255, ");
    EXPECT_EQ(TestLogStamp().size(), 13);
}

// ---- Runs against the simulator

class LoggerLine : public ParameterLineFixture {
protected:
    static constexpr quint16 kVezRegister = 300;
    static constexpr quint16 kAdcRegister = 301;

    LoggerLine()
    {
        clock.setRealGraceMs(600);
        previousSink_ = StatusSink::setInstance(&hooked);
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(folder.path());
        QLocale::setDefault(QLocale::c());
    }
    ~LoggerLine() override
    {
        QDir::setCurrent(previousDir_);
        StatusSink::setInstance(previousSink_);
    }

    // The unit plays `file` of sim/streams after echoing a write to reg; its later bursts go at
    // the start of each listening cycle. A VEZ stream's first burst keeps a gap behind the echo,
    // so that the write's exchange takes the echo alone.
    sim::StreamPlayer& play(const char* file, quint16 reg, int gapMs)
    {
        QString error;
        std::optional<sim::ByteStream> stream =
            sim::ByteStream::load(vzTestPath(VZ_SIM_STREAM_DIR "/") + QString::fromLatin1(file), &error);
        EXPECT_TRUE(stream) << error.toStdString();
        stream->gapMs = gapMs;
        stream->intervalMs = 0;
        player = std::make_unique<sim::StreamPlayer>(line.sim, reg, *stream,
                                                     [this](const QByteArray& b) { line.pty.send(b); });
        hooked.onText = [this](const QString& text) {
            if (text.contains(" Time lapsed : ")) {
                busyWhileListening = busyWhileListening && IsExchangeBusy();
                player->sendNextBurst();
            }
        };
        return *player;
    }

    // The run's files: their names and their lines.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    QStringList lines(const QString& name) const
    {
        QFile f(QDir(folder.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromLatin1(f.readAll()).split(kCrLf);
    }

    QTemporaryDir folder;
    PanelOneHookedStatus hooked;
    std::unique_ptr<sim::StreamPlayer> player;
    FakeLoggerView view;
    bool busyWhileListening = true;

private:
    StatusSink* previousSink_ = nullptr;
    QString previousDir_;
};

TEST_F(LoggerLine, VezRunWritesTheLogAndTheTableUntilTheEndFrame)
{
    openUnit();
    play("vez-sample.txt", kVezRegister, 150);

    EXPECT_TRUE(LogVezData(view, kVezRegister, 1));

    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{kVezRegister, 1}}));
    const QStringList names = files();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].startsWith("VEZ_LOG") && names[0].endsWith(".csv"));
    EXPECT_EQ(names[1], names[0].chopped(4) + ".log");
    EXPECT_EQ(names[0].size(), QString("VEZ_LOG").size() + 13 + 4);

    // Each read's block ends with an empty line; the frame split over reads decodes whole.
    const QStringList table = lines(names[0]);
    EXPECT_EQ(table.mid(0, 7), (QStringList{"#,DAC,Freq", "1,1000,30000", "2,1200,31375", "3,1400,32750",
                                            "4,1600,34125", "", "5,1800,35500"}));
    EXPECT_EQ(table.filter(QRegularExpression("^\\d+,")).size(), 19);
    EXPECT_EQ(table.mid(table.size() - 4), (QStringList{"18,4400,53375", "19,0,65535", "", ""}));
    const QStringList log = lines(names[1]);
    EXPECT_EQ(log[0], "#,DAC,Freq,,,,,,,,,,Data1,Data2,Data3,Data4,Data5,Data6,Data7");
    EXPECT_EQ(log[1], "The ini char is 42");
    EXPECT_EQ(log[2], "1,1000,30000,,,,,,,,,,3,232,0,0,117,48,10,");
    EXPECT_TRUE(log.contains("19,0,65535,,,,,,,,,,0,0,0,0,255,255,10,"));

    // The box: the end text over the last read's table lines.
    // The end names the files, in the folder current when the run began, and the last count.
    const QString saved = "Saved in " + QDir(folder.path()).absoluteFilePath(names[1]) + " and "
        + QDir(folder.path()).absoluteFilePath(names[0]) + ".";
    EXPECT_TRUE(view.output.startsWith("No more data received.\r\n" + saved + "\r\n")) << view.output.toStdString();
    EXPECT_TRUE(view.output.endsWith("19,0,65535\r\n"));
    EXPECT_EQ(StatusPanel(), "No more data received. Data : 19 - " + saved);
    EXPECT_FALSE(view.stop);  // cleared at the start
    EXPECT_TRUE(busyWhileListening);
    EXPECT_FALSE(IsExchangeBusy());
}

TEST_F(LoggerLine, AdcRunLogsThePrefixAndTheWordsUntilTheLineGoesQuiet)
{
    openUnit();
    play("adc-sample.txt", kAdcRegister, 0);

    EXPECT_TRUE(LogAdcTest(view, kAdcRegister, 2));

    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{kAdcRegister, 2}}));
    const QStringList names = files();
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names[0].startsWith("ADC_Test") && names[0].endsWith(".log"));
    const QStringList log = lines(names[0]);
    // The prefix: the unit's echo and the first byte of the stream.
    EXPECT_EQ(log.mid(0, 3), (QStringList{"#, B1, B2, W", "1,6,1,45,0,2,153,254,65,", "1, 0,8,2048"}));
    EXPECT_EQ(log[21], "20, 73,7,1865");
    // A later read's first byte (the marker 66) closes no word.
    EXPECT_EQ(log[22], "21, 66,29,7,1821");
    EXPECT_EQ(log.filter(QRegularExpression("^\\d+, .*,\\d+$")).size(), 60);
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"61, ", ""}));

    // The end names the log file, on panel 1 and at the top of the box, as the VEZ run's end does.
    const QString saved = "Saved in " + QDir(folder.path()).absoluteFilePath(names[0]) + ".";
    EXPECT_TRUE(StatusPanel().endsWith(" - No more data received after 2s - " + saved)) << StatusPanel().toStdString();
    EXPECT_TRUE(StatusPanel().startsWith("Block : 61 Time lapsed : "));
    // The box: the file, then the text still to be written over the earlier messages.
    EXPECT_TRUE(view.output.startsWith(saved + "\r\n1, 0,8,2048\r\n")) << view.output.toStdString();
    EXPECT_TRUE(view.output.endsWith("61, \r\nData Response : 1,6,1,45,0,2,153,254,65,\r\n"
                                     "Data sent : 1, 6, 1, 45, 0, 2, 153, 254, \r\n"))
        << view.output.toStdString();
    EXPECT_TRUE(busyWhileListening);
    EXPECT_FALSE(IsExchangeBusy());
}

TEST_F(LoggerLine, StopLoggingEndsARun)
{
    openUnit();
    play("vez-sample.txt", kVezRegister, 150);
    hooked.onText = [this](const QString& text) {
        if (text.contains(" Time lapsed : 1s"))
            view.stop = true;
        else if (text.contains(" Time lapsed : "))
            player->sendNextBurst();
    };
    EXPECT_TRUE(LogVezData(view, kVezRegister, 1));
    EXPECT_TRUE(view.output.startsWith("Logging stopped.\r\n"));
    EXPECT_TRUE(QRegularExpression("^Logging stopped\\. Data : \\d+ - Saved in .+\\.log and .+\\.csv\\.$").match(StatusPanel()).hasMatch())
        << StatusPanel().toStdString();
    EXPECT_FALSE(IsExchangeBusy());
}

TEST_F(LoggerLine, RunsThatGetNoData)
{
    openUnit();
    // No stream: the VEZ run finds nothing after the echo, the ADC run only the echo.
    EXPECT_FALSE(LogVezData(view, kVezRegister, 1));
    EXPECT_EQ(view.output, "Nothing received after 20ms...\r\n");
    view.output.clear();
    EXPECT_FALSE(LogAdcTest(view, kAdcRegister, 2));
    EXPECT_TRUE(view.output.startsWith("Only prefix is received...\r\nData Response : 1,6,1,45,0,2,"));
    const QStringList adc = lines(files().filter("ADC_Test").value(0));
    EXPECT_EQ(adc.size(), 3);  // the header and the prefix line
    EXPECT_FALSE(IsExchangeBusy());

    // A write the unit refuses: the request is shown, no file is made for it.
    view.output.clear();
    const qsizetype before = files().size();
    EXPECT_FALSE(LogVezData(view, 9000, 1));
    EXPECT_EQ(view.output, "Failed to write data. Data sent : 1, 6, 35, 40, 0, 1, " + QString::number(uint8_t(core().gbyTxBuf[6]))
                               + ", " + QString::number(uint8_t(core().gbyTxBuf[7])) + ", \r\n");
    EXPECT_EQ(files().size(), before);
}

TEST_F(LoggerLine, NonSerialConnectionGetsATextAndSendsNothing)
{
    openUnit();
    shell().gbyCommType = 2;
    EXPECT_FALSE(LogVezData(view, kVezRegister, 1));
    EXPECT_FALSE(LogAdcTest(view, kAdcRegister, 1));
    EXPECT_EQ(StatusPanel(), "The test loggers need a serial connection (direct or dial-up modem).");
    EXPECT_TRUE(line.sim.log().requests().isEmpty());
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(LoggerLine, PanelButtonStartsTheLoggerWithTheEnteredAddressAndValue)
{
    struct Panel final : RegisterTestView {
        QString addrText() const override { return QStringLiteral("301"); }
        QString countText() const override { return QStringLiteral("1"); }
        QString dataText() const override { return QStringLiteral("7"); }
        void setDataText(const QString&) override {}
        QString outputText() const override { return output; }
        void setOutputText(const QString& text) override { output = text; }
        void setButtonsEnabled(bool e) override { enabled << e; }
        bool stopLogChecked() const override { return false; }
        QString output;
        QList<bool> enabled;
    } panel;
    openUnit();
    play("adc-sample.txt", kAdcRegister, 0);
    RegisterTestClick(panel, kTestAdcTest);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{kAdcRegister, 7}}));
    EXPECT_EQ(files().filter("ADC_Test").size(), 1);
    EXPECT_TRUE(StatusPanel().contains(" - No more data received after 2s - Saved in "));
    // The buttons stay disabled for the whole run.
    EXPECT_EQ(panel.enabled, (QList<bool>{false, true}));
}
