// The probe logger's commands end to end: the program's serial port on a pty against the
// simulator's probe logger (SD card blocks by function 0x33, the last block in registers 26/27
// read with 0xA3, probe frames logged by the sink). Waits run on the virtual clock; prompts are
// scripted.

#include "CoreTestSupport.h"
#include "ExchangeTestSupport.h"
#include "LoggerLineFixture.h"
#include "SimulatorLine.h"

#include "core/Frames.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "logger/LogReplay.h"
#include "logger/LoggerCommands.h"
#include "logger/SdRecords.h"
#include "platform/system/SettingsStore.h"
#include "sdcard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace vz;
using namespace vz::logger;

namespace {

// Waits real time, with events running, until done() holds (bytes crossing the pty).
bool settle(const std::function<bool()>& done, int timeoutMs = 10000)
{
    // The program's own waits run on a virtual clock, but bytes crossing the pty take real time,
    // so this wait uses a real timer. done() is tested before the time limit, so a condition that
    // already holds returns at once. Running the event loop lets Qt deliver the arrived bytes, and
    // the short sleep keeps the loop from spinning.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Gives the file's lines without their CR LF. A file that cannot be opened gives an empty list, so
// the size checks of the callers fail rather than an index. Because the text must end in CR LF,
// the split leaves one empty piece at the end, which removeLast() drops; a last line without its
// CR LF fails the expectation above it.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// A card of `blocks` blocks, each record stamped with its block.
sim::SdCard cardOf(int blocks)
{
    // The minute is the block, the second is the record and the first value is 1000 plus the
    // block, so a row can be traced to its place on the card. Record 3 of block 2 reads "7/3/16
    // 9:2:3, 2, 3, 1002 2 3 4 5 6 7". The probe number alternates between 1 and 2 with the record.
    QString text;
    for (int b = 1; b <= blocks; ++b) {
        text += QStringLiteral("block\n");
        for (int r = 0; r < 23; ++r)
            text += QStringLiteral("7/3/16 9:%1:%2, %3, %4, %5 2 3 4 5 6 7\n")
                        .arg(b)
                        .arg(r)
                        .arg(1 + r % 2)
                        .arg(r)
                        .arg(1000 + b);
    }
    QString error;
    auto card = sim::SdCard::parse(text, &error);
    EXPECT_TRUE(card) << error.toStdString();
    // A text that does not parse has already failed the expectation; the empty card only avoids
    // dereferencing an empty optional.
    return card ? *card : sim::SdCard();
}

// Drives the commands with a fixed clock, so that file names are known beforehand, and with
// recorders in place of the replay and the flash programmer. A test that needs the real replay
// sets commands.rdPlotData itself. The optional commands.changed hook lets a test act or look in
// the middle of a running command.
class LoggerCommandsTest : public test::LoggerLineFixture {
protected:
    LoggerCommandsTest()
    {
        commands.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
        commands.rdPlotData = [this](const QString& path) {
            replayed << path;
            return true;
        };
        // The recorder reports success, so a non-empty flashed list means that programming was
        // started with that path.
        commands.flash = [this](const QString& path) -> std::optional<bool> {
            flashed << path;
            return true;
        };
    }

    // The logger on the line with a card; the program connected, the window active.
    void open(sim::SdCard card)
    {
        QString error;
        // The line must be open before the unit is given its card. A failed ASSERT leaves this
        // function only, not the calling test. Some tests call open() again in a loop, and sd then
        // points to the behaviour added last.
        ASSERT_TRUE(line.open(sim::RegisterImage(), &error)) << error.toStdString();
        sd = &line.unit->addBehaviour<sim::SdCardBehaviour>(std::move(card));
        sim::ProbeFrameShape::addTo(line.sim);
        core().gbRdSDCard = true;
        addressTheLogger();
        // The default first block is 1; tests of other first blocks set this box after open().
        logic.setBoxText(QStringLiteral("txtStartBlockNo"), QStringLiteral("1"));
    }

    QList<sim::LogEntry> probeFrames() const
    {
        QList<sim::LogEntry> out;
        for (const sim::LogEntry& e : line.sim.log().requests())
            if (e.note == QLatin1String("probe frame"))
                out << e;
        return out;
    }
    QList<quint32> blockRequests() const
    {
        // Rebuilds the block numbers from the requests in the order they were sent. The four bytes
        // after the function code hold the number, high byte first: 00 00 01 02 is block 258. The
        // casts to uint8_t keep bytes of 0x80 and above from becoming negative where char is
        // signed. Repeated attempts show up as repeated numbers.
        QList<quint32> out;
        for (const sim::LogEntry& e : line.sim.log().requests())
            if (e.frame.size() == 8 && uint8_t(e.frame[1]) == 0x33)
                out << (quint32(uint8_t(e.frame[2])) << 24 | quint32(uint8_t(e.frame[3])) << 16
                        | quint32(uint8_t(e.frame[4])) << 8 | uint8_t(e.frame[5]));
        return out;
    }
    // The message list has its newest line first, so first() is the latest message. When the text
    // ends in CR LF, the last element is an empty string.
    QStringList msgLines() const { return logic.settings.txtMsg.split(QStringLiteral("\r\n")); }
    // The date and time come from the fixed clock of the constructor, and the last part is the
    // modem number of the link.
    QString rawLog() const { return files.filePath(QStringLiteral("Rillmoor_160307_090507_MN0042.log")); }

    // The behaviour is owned by the simulated unit; this pointer is null until open() has run.
    sim::SdCardBehaviour* sd = nullptr;
    QStringList replayed;
    QStringList flashed;
};

} // namespace

// ---- Formats

TEST(LoggerFormats, RawLogHeadersAndLines)
{
    const QStringList h1 = RawLogHeader1().split(QLatin1Char(','));
    // Four leading columns, the 512 byte columns and two for the CRC. Byte column 512 therefore
    // sits at index 4 + 511 = 515, where the next check starts.
    ASSERT_EQ(h1.size(), 4 + 512 + 2);
    EXPECT_EQ(h1.mid(0, 5).join(QLatin1Char(',')), "Addr,ID,CMD,No,1");
    EXPECT_EQ(h1.mid(515).join(QLatin1Char(',')), "512,CRC1,CRC2");
    const QString h2 = RawLogHeader2();
    EXPECT_TRUE(h2.startsWith(QLatin1String("Addr,ID,CMD,No,D1,D2,")));
    EXPECT_TRUE(h2.endsWith(QLatin1String("D21,D22,,")));
    // Each of the 23 records has its own run D1 to D22, so "D1," occurs 23 times; "D11," and
    // "D21," do not match it. That makes 23 * 22 = 506 columns, each with its comma, after the 4
    // leading ones, and one more comma closes the line.
    EXPECT_EQ(h2.count(QLatin1String("D1,")), 23);
    EXPECT_EQ(h2.count(QLatin1Char(',')), 4 + 23 * 22 + 1);
    // The block number comes first, then each byte of the reply in decimal with a comma after it:
    // 0x33 becomes 51 and 0xFF becomes 255. The closing comma is why splitting such a line gives
    // an empty last field.
    EXPECT_EQ(RawLogBlockLine(7, QByteArray::fromHex("013300FF")), "7,1,51,0,255,");
    EXPECT_EQ(RawLogFailureLine(12), "Reading data from block 12 failed.");
    EXPECT_EQ(RawLogName(QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)), "12"), "Rillmoor_160307_090507_MN12.log");
}

TEST(LoggerFormats, LastBlockJoinAndFirstBlockRules)
{
    // The high word counts for 65535, not 65536: 1 and 0 give 65535. The results match high *
    // 65535 + low, so 32768 and 32767 give 2147450880 + 32767 = 2147483647, the largest int32_t.
    // One more no longer fits and gives -1000 instead of wrapping round.
    EXPECT_EQ(JoinLastBlock(1, 0), 65535);
    EXPECT_EQ(JoinLastBlock(0, 10), 10);
    EXPECT_EQ(JoinLastBlock(32768, 32767), 2147483647);
    EXPECT_EQ(JoinLastBlock(32768, 32768), -1000);
    // The first block is a whole number of 2 or more, else 1; a fraction is never rounded.
    const QList<QPair<QString, int>> firsts = {{"1.5", 1}, {"2.5", 1}, {"3.5", 1}, {"", 1},
                                               {"abc", 1}, {"17x", 1},  {" 17 ", 17}, {"4,0", 4}};
    // Blanks around the number are ignored, and "4,0" gives 4, not 40. Text with anything else
    // after the digits, such as "17x", falls back to 1 as a whole; its leading 17 is not used.
    for (const auto& [text, first] : firsts)
        EXPECT_EQ(FirstBlockOf(text), first) << text.toStdString();
}

TEST(LoggerFormats, TestFramesAndTheirLog)
{
    // The frame is the address, 0x5D, the byte count 0x0E = 14, seven words and two CRC bytes: 3 +
    // 14 + 2 = 19. Each word has the second argument as its high byte and its position 1 to 7 as
    // its low byte, so the value 10 gives 0A 01 up to 0A 07.
    const QByteArray f = TestFrame(3, 10);
    ASSERT_EQ(f.size(), 19);
    EXPECT_EQ(test::hex(f.left(17)), "03 5D 0E 0A 01 0A 02 0A 03 0A 04 0A 05 0A 06 0A 07");
    // This call leaves the CRC bytes in gbyHiLo, so it has to come before the two comparisons
    // below. The frame carries element 1 first and element 0 after it.
    EXPECT_TRUE(CRC16OfBytes(f, 16));
    EXPECT_EQ(uint8_t(f[17]), core().gbyHiLo[1]);
    EXPECT_EQ(uint8_t(f[18]), core().gbyHiLo[0]);
    // The longer the interval, the fewer pairs make up one test. The frame generator test below
    // uses 65534 for that reason: it needs just 6 pairs.
    EXPECT_EQ(TestPairsPerTest(1000), 301);
    EXPECT_EQ(TestPairsPerTest(65534), 6);
    EXPECT_EQ(LogDataHeader(), "DateTime,SecID,HID,CMD,Res,H1,L1,H2,L2,H3,L3,H4,L4,H5,L5,H6,L6,H7,L7,C1,C2"
                               ",HID,CMD,Res,H1,L1,H2,L2,H3,L3,H4,L4,H5,L5,H6,L6,H7,L7,C1,C2");
    // The running number 4 is appended to the given text as "S4". The line has the time, that text
    // and twice 19 frame bytes in decimal, which is 40 fields and so 39 commas.
    const QString line = LogDataLine(QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)), "C1T2", 4, TestFrame(1, 11), f);
    EXPECT_TRUE(line.contains(QLatin1String(",C1T2S4,1,93,14,11,1,11,2,")));
    EXPECT_TRUE(line.contains(QLatin1String(",3,93,14,10,1,10,2,")));
    EXPECT_EQ(line.count(QLatin1Char(',')), 1 + 38);
}

// ---- The SD card

TEST(SdRecords, BothLayoutsStampTextsRangeChecksAndRecordTime)
{
    QString error;
    // The card text mixes the two layouts: seven values, or an F followed by six. The parser takes
    // stamps that are out of range, so such records can be put on a card. Records that the text
    // does not give read back as bytes of 255, which the check of index 4 relies on.
    const auto card = sim::SdCard::parse(QStringLiteral("7/3/16 9:5:0, 1, 0, 1000 1100 1200 1300 2084 3706 4095\n"
                                                        "7/3/16 9:5:20, 2, 1, F 2002 2502 3002 3502 2088 3726\n"
                                                        "31/2/16 23:59:59, 3, 2, 1 2 3 4 5 6 7\n"
                                                        "7/13/16 24:60:60, 4, 3, 1 2 3 4 5 6 7\n"
                                                        "block\nerased\n"),
                                         &error);
    ASSERT_TRUE(card) << error.toStdString();
    // SdRecordOf takes a whole reply, so the 512 block bytes are set between the three leading
    // reply bytes and two bytes in the place of the CRC.
    const QByteArray reply = QByteArray::fromHex("013300") + card->block(1) + QByteArray::fromHex("0000");

    const auto seven = SdRecordOf(reply, 0);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->dateText(), "7/3/16");
    EXPECT_EQ(seven->timeText(), "9:5:0");
    // The stamp is not stored in the order it is written: the bytes are month, year, hour, day,
    // second, minute, then probe and record number. The values follow with the high byte first, so
    // 3,232 is 3 * 256 + 232 = 1000. Together 8 + 14 = 22 bytes make a record.
    EXPECT_EQ(seven->byteText(), "3,16,9,7,0,5,1,0,3,232,4,76,4,176,5,20,8,36,14,122,15,255,");
    // The index counts from 0, so probe 1 on the card is index 0; an erased record gives -1 below.
    EXPECT_EQ(seven->probeIndex(), 0);
    EXPECT_FALSE(seven->frameRecord);
    EXPECT_EQ(seven->raw, (std::array<uint16_t, 6>{1000, 1100, 1200, 1300, 2084, 3706}));
    EXPECT_EQ(seven->last, 4095);
    EXPECT_DOUBLE_EQ(seven->InputV, 5.0);
    EXPECT_TRUE(seven->stampInRange());
    EXPECT_EQ(seven->recordTime(), QDateTime(QDate(2016, 3, 7), QTime(9, 5, 0)));

    const auto frame = SdRecordOf(reply, 1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->frameRecord);
    EXPECT_EQ(frame->raw, (std::array<uint16_t, 6>{2002, 2502, 3002, 3502, 2088, 3726}));
    // A frame record has no seventh value, so last takes the sixth one, 3726, and the input
    // voltage is 3.3 whatever the record holds here. The raw input 2702.7 equals 3.3 * 819, the
    // scale at which 4095 stands for 5.0 V in the other layout.
    EXPECT_EQ(frame->last, 3726);
    EXPECT_DOUBLE_EQ(frame->InputV, 3.3);
    EXPECT_DOUBLE_EQ(frame->rawInput, 2702.7);
    EXPECT_EQ(frame->recNo, 1);

    // 31 February passes the range checks but names no date.
    const auto noDate = SdRecordOf(reply, 2);
    EXPECT_TRUE(noDate->stampInRange());
    EXPECT_FALSE(noDate->recordTime());
    // Month 13, hour 24, minute 60 and second 60 each lie just beyond their range, so this record
    // fails the range check itself, unlike the one before.
    const auto outOfRange = SdRecordOf(reply, 3);
    EXPECT_FALSE(outOfRange->stampInRange());
    EXPECT_FALSE(outOfRange->recordTime());

    // Erased records: out of range, no probe.
    const auto erased = SdRecordOf(reply, 4);
    EXPECT_FALSE(erased->stampInRange());
    EXPECT_EQ(erased->probeIndex(), -1);
    EXPECT_EQ(erased->dateText(), "255/255/255");
    // A block holds 23 records, so 22 is the last index. That record starts at byte 3 + 22 * 22 =
    // 487 and ends at byte 508, which needs a reply of 509 bytes; cut to 508 bytes it gives no
    // record rather than one with a missing byte.
    EXPECT_TRUE(SdRecordOf(reply, 22));
    EXPECT_FALSE(SdRecordOf(reply, 23));
    EXPECT_FALSE(SdRecordOf(reply.left(508), 22));
}

TEST_F(LoggerCommandsTest, ReadFromSdCardLogsEveryBlockThenDisconnectsAndReplaysTheLog)
{
    open(cardOf(3));
    commands.cmdRdFromSDCard_Click();

    // The last block by 0xA3 from unit 1 (registers 26 and 27), then blocks 1 to 3 by 0x33.
    const QStringList wire = line.wire();
    ASSERT_FALSE(wire.isEmpty());
    // 00 1A is register 26 and 00 02 asks for two registers.
    EXPECT_TRUE(wire.first().startsWith(QLatin1String("01 A3 00 1A 00 02"))) << wire.first().toStdString();
    EXPECT_EQ(blockRequests(), (QList<quint32>{1, 2, 3}));

    const QStringList lines = readLines(rawLog());
    ASSERT_EQ(lines.size(), 2 + 3);
    EXPECT_EQ(lines[0], RawLogHeader1());
    EXPECT_EQ(lines[1], RawLogHeader2());
    for (int b = 1; b <= 3; ++b) {
        const QStringList fields = lines[1 + b].split(QLatin1Char(','));
        // The block number, then the 517 bytes of the reply (3 leading, 512 of the block, 2 of
        // CRC), then the empty field after the last comma. The block's own bytes therefore start
        // at field 4.
        ASSERT_EQ(fields.size(), 1 + 517 + 1) << b;
        EXPECT_EQ(fields.mid(0, 4).join(QLatin1Char(',')), QStringLiteral("%1,1,51,0").arg(b));
        const QByteArray block = sd->card().block(b);
        // A step of 97 is no multiple of the 22-byte record, so the six bytes compared lie at
        // different places within their records.
        for (int i = 0; i < 512; i += 97)
            EXPECT_EQ(fields[4 + i].toInt(), uint8_t(block[i])) << b << ":" << i;
        EXPECT_TRUE(fields.last().isEmpty());
    }
    EXPECT_EQ(msgLines().first(), "Reading from block 3 was successful.");
    EXPECT_EQ(logic.boxText(QStringLiteral("txtNoOfBlock")), "3");
    EXPECT_EQ(logic.boxText(QStringLiteral("txtBlockNo")), "3");
    EXPECT_EQ(connection.disconnects, 1);
    // The log just written, by its path in the logger's folder.
    EXPECT_EQ(replayed, QStringList{files.filePath(QStringLiteral("Rillmoor_160307_090507_MN0042.log"))});
    EXPECT_EQ(logic.view.shapeStatus, kLampWhite);
    EXPECT_TRUE(logic.view.buttons.cmdRdFromSDCard);
    EXPECT_FALSE(logic.view.cmdStop2Enabled);
    EXPECT_TRUE(core().gbRdSDCard);
}

// "Log Data to File" ticked: the read opens the SD data file pair (named with the link's modem
// number) before the first block and closes both at the end; a pair that cannot be created
// stops the command before anything is read.
TEST_F(LoggerCommandsTest, ReadFromSdCardOpensTheSdDataFilesAndClosesThemAtTheEnd)
{
    open(cardOf(2));
    logic.view.chkLogData2File = true;
    // The data files have a clock of their own besides commands.now; both are set to the same time
    // so that all names of one read carry the same stamp.
    logic.dataFiles.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
    bool openWhileReading = false;
    // The block number box shows 1 while the first block is in hand, so the files found open here
    // were opened before it was read.
    commands.changed = [&] {
        if (logic.boxText(QStringLiteral("txtBlockNo")) == QLatin1String("1"))
            openWhileReading = logic.dataFiles.primaryOpen() && !logic.dataFiles.companionPath().isEmpty();
    };
    commands.cmdRdFromSDCard_Click();
    EXPECT_TRUE(openWhileReading);
    EXPECT_EQ(blockRequests(), (QList<quint32>{1, 2}));
    EXPECT_FALSE(logic.dataFiles.primaryOpen());
    EXPECT_TRUE(logic.dataFiles.companionPath().isEmpty());
    EXPECT_FALSE(logic.dataFiles.blDataFilesOpen);
    EXPECT_FALSE(logic.dataFiles.blReadViaLink);
    EXPECT_EQ(logic.dataFiles.dataFileCount, 0);
    const QStringList primary = readLines(files.filePath(QStringLiteral("SDCardData_160307_090507_MN0042.csv")));
    // Just the start line and the header: the replay is a recorder here, and a plain read does not
    // process its blocks, so no data rows arrive.
    ASSERT_EQ(primary.size(), 2);
    EXPECT_EQ(primary[1], SdHeaderLine());
    EXPECT_EQ(readLines(files.filePath(QStringLiteral("RedurData_160307_090507_MN0042.csv"))).size(), 1);

    // The second run needs a clean start: the hook would overwrite openWhileReading, the request
    // log still holds blocks 1 and 2, and the first run ended with a disconnect.
    commands.changed = nullptr;
    line.sim.log().clear();
    shell().connected = true;
    // The folder does not exist, so the first data file cannot be created. The command must still
    // enable its buttons and disconnect as after a full read.
    logic.dataFiles.folder = files.filePath(QStringLiteral("missing"));
    commands.cmdRdFromSDCard_Click();
    EXPECT_TRUE(blockRequests().isEmpty());
    EXPECT_TRUE(logic.settings.txtMsg.startsWith(QLatin1String("startDataCapture : Cannot open data file ")))
        << logic.settings.txtMsg.toStdString();
    EXPECT_FALSE(logic.dataFiles.primaryOpen());
    EXPECT_FALSE(logic.dataFiles.blDataFilesOpen);
    EXPECT_TRUE(logic.view.buttons.cmdRdFromSDCard);
    EXPECT_FALSE(shell().connected);
}

TEST_F(LoggerCommandsTest, ABlockThatFailsThreeTimesGivesAFailureLineAndReadingGoesOn)
{
    const QList<sim::Fault> faults = {sim::Fault::badCrc(), sim::Fault::shortReply(5), sim::Fault::silence()};
    for (const sim::Fault& fault : faults) {
        SCOPED_TRACE(fault.toString().toStdString());
        open(cardOf(3));
        // The fixed clock gives every round the same log name, so the log of the round before is
        // removed to keep its lines out of this one.
        QFile::remove(rawLog());
        line.sim.log().clear();
        sim::Fault f = fault;
        // Bound to function 0x33, the fault leaves the 0xA3 request for the last block alone, so
        // the read gets started. The fault has to hit every attempt at block 2 and spare block 3.
        line.sim.faults().add(f.at(2).onFunction(0x33));
        commands.cmdRdFromSDCard_Click();

        // Three attempts at block 2 (an attempt may send its request twice), then block 3.
        const QList<quint32> requests = blockRequests();
        EXPECT_EQ(requests.first(), 1u);
        EXPECT_EQ(requests.last(), 3u);
        EXPECT_GE(requests.count(2), 3);
        const QStringList lines = readLines(rawLog());
        ASSERT_EQ(lines.size(), 5);
        EXPECT_TRUE(lines[2].startsWith(QLatin1String("1,1,51,0,")));
        // The failure line stands where the block's line would be, so the log still has one line
        // per block after the two headers.
        EXPECT_EQ(lines[3], "Reading data from block 2 failed.");
        EXPECT_TRUE(lines[4].startsWith(QLatin1String("3,1,51,0,")));
        EXPECT_EQ(msgLines().mid(0, 3), (QStringList{"Reading from block 3 was successful.",
                                                     "Reading data from block 2 failed.",
                                                     "Reading from block 1 was successful."}));
        // The next round needs a line without the old fault and a connection, because the command
        // ended with a disconnect.
        line.sim.faults().clear();
        shell().connected = true;
    }
}

TEST_F(LoggerCommandsTest, StopEndsTheReadAfterTheCurrentBlockAndTheCommandsWaitForIt)
{
    open(cardOf(5));
    bool disabledAfterStop = false;
    bool stopped = false;
    commands.changed = [&] {
        // The stop is pressed from inside the running read. The flag is set before the click,
        // because the click may itself report a change and would otherwise press again while the
        // box still shows 2.
        if (!stopped && logic.boxText(QStringLiteral("txtBlockNo")) == QLatin1String("2")) {
            stopped = true;
            commands.cmdStop2_Click();
            // Stop is a request, not the end: until the read returns, its command stays disabled
            // and the stop button enabled, so that no second read can start on the same port.
            disabledAfterStop = !logic.view.buttons.cmdRdFromSDCard && logic.view.cmdStop2Enabled;
        }
    };
    commands.cmdRdFromSDCard_Click();
    EXPECT_TRUE(disabledAfterStop);
    // Block 2 was already in hand when the stop came, so it is still requested and logged; blocks
    // 3 to 5 are not.
    EXPECT_EQ(blockRequests(), (QList<quint32>{1, 2}));
    EXPECT_EQ(readLines(rawLog()).size(), 2 + 2);
    EXPECT_TRUE(logic.view.buttons.cmdRdFromSDCard);
    EXPECT_EQ(logic.view.shapeStatus, kLampWhite);
}

TEST_F(LoggerCommandsTest, AConnectionLostDuringTheReadEndsItAndTheLogKeepsWhatWasRead)
{
    open(cardOf(5));
    commands.changed = [&] {
        // The connection goes while block 3 is in hand. That block is still read and logged, the
        // loop ends before block 4, and the log is replayed as after a full read.
        if (logic.boxText(QStringLiteral("txtBlockNo")) == QLatin1String("3"))
            shell().connected = false;
    };
    commands.cmdRdFromSDCard_Click();
    EXPECT_EQ(blockRequests(), (QList<quint32>{1, 2, 3}));
    EXPECT_EQ(readLines(rawLog()).size(), 2 + 3);
    EXPECT_EQ(replayed.size(), 1);
}

TEST_F(LoggerCommandsTest, LastBlockNumberJoinsRegisters26And27)
{
    struct Case {
        quint16 high, low;
        int32_t last;
        QString message;
    };
    // An empty message marks a usable last block, for which just the joining is checked. The other
    // two values, 0 and the overflow result -1000, must also stop a read, with the value in the
    // message and no block requested.
    const QList<Case> cases = {
        {1, 0, 65535, {}},
        {0, 10, 10, {}},
        {65535, 65535, -1000, "Last block number is = -1000\r\n"},
        {0, 0, 0, "Last block number is = 0\r\n"},
    };
    open(cardOf(1));
    for (const Case& c : cases) {
        sd->setLastBlockWords(c.high, c.low);
        // Cleared first, so that the check after the call shows that getLastBlockNo() sets the
        // flag itself; the last check shows it does so even when no reply comes.
        core().gbRdSDCard = false;
        EXPECT_EQ(commands.getLastBlockNo(), c.last) << c.high << "," << c.low;
        EXPECT_TRUE(core().gbRdSDCard);
        if (!c.message.isEmpty()) {
            logic.settings.txtMsg.clear();
            commands.rdDataFromSDCard();
            EXPECT_EQ(logic.settings.txtMsg, c.message);
            EXPECT_TRUE(blockRequests().isEmpty());
        }
    }
    // First block beyond the last: nothing is read.
    sd->setLastBlockWords(0, 20);
    logic.setBoxText(QStringLiteral("txtStartBlockNo"), QStringLiteral("30"));
    commands.rdDataFromSDCard();
    EXPECT_EQ(logic.settings.txtMsg, "Start Block is = 30, Last block number is = 20\r\n");
    EXPECT_TRUE(blockRequests().isEmpty());

    // Silence: -1 with its status text.
    line.sim.faults().add(sim::Fault::silence().onFunction(0xA3));
    // No reply gives -1, which differs from the -1000 of a number too large to hold.
    EXPECT_EQ(commands.getLastBlockNo(), -1);
    EXPECT_EQ(StatusPanel(), "Retrieving of last record number failed.");
    EXPECT_TRUE(core().gbRdSDCard);
}

TEST_F(LoggerCommandsTest, GetLastBlockNoShowsItAndSetsTheBlockCount)
{
    open(cardOf(20));
    prompts.expectMessage(Prompts::OK, "Last block number is : 20", "Last Rec");
    commands.cmdGetLastRd_Click();
    // The box gets one less than the last block number here, whereas a read that reaches the last
    // block leaves that number itself.
    EXPECT_EQ(logic.boxText(QStringLiteral("txtNoOfBlock")), "19");
    EXPECT_TRUE(logic.view.buttons.cmdGetLastRd);
}

// ---- "Plot Data", "Arrange File", "Get Data", "Show Data", "Listen" and "Test"

// Nothing chosen in the open dialog (a blank name is nothing): the text alone.
TEST_F(LoggerCommandsTest, PlotDataAndArrangeFileWithoutALogSaySo)
{
    QStringList asked;
    commands.fileOpen = [&](const QString& filter, const QString& initial) {
        asked << filter + QLatin1Char('|') + initial;
        return QStringLiteral("  ");
    };
    // These values are markers: a replay that started would be expected to replace the points and
    // the title, so finding them unchanged shows that the command returned first.
    logic.plotPoints[1] = 4;
    logic.view.txtMsgTitle = QStringLiteral("title");
    logic.enableButtons(true, false);
    commands.cmdPlotData_Click();
    EXPECT_EQ(logic.settings.txtMsg, "You haven't selected a log file.");
    EXPECT_EQ(logic.plotPoints[1], 4);
    EXPECT_EQ(logic.view.txtMsgTitle, "title");
    EXPECT_TRUE(replayed.isEmpty());

    logic.settings.txtMsg.clear();
    commands.cmdArrangeFile_Click();
    EXPECT_EQ(logic.settings.txtMsg, "You haven't selected a log file.");
    EXPECT_TRUE(logic.view.buttons.cmdArrangeFile);
    EXPECT_TRUE(logic.view.buttons.cmdPlotData);
    // The dialog opens in the folder of the logger's files.
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("Rillmoor Log File .log|") + files.filePath(QStringLiteral("Rillmoor*.log"))));
    EXPECT_TRUE(QDir(files.path()).entryList({QStringLiteral("LogData2_*")}).isEmpty());

    commands.cmdClear_Click();
    EXPECT_TRUE(logic.settings.txtMsg.isEmpty());
}

// "Read from SD Card" with its replay writes the SD data rows; "Plot Data" on its log writes
// the same rows and the report, closes the files and enables the commands; "Arrange File" on it
// gives 23 lines per block.
TEST_F(LoggerCommandsTest, PlotDataOnALogWrittenByAReadReproducesItsRows)
{
    open(cardOf(3));
    // This test needs the real replay, so it replaces the recorder of the fixture and the read
    // writes actual rows.
    commands.rdPlotData = [this](const QString& path) { return vz::logger::rdPlotData(logic, path, {}); };
    logic.view.chkLogData2File = true;
    logic.dataFiles.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
    commands.cmdRdFromSDCard_Click();
    const QStringList read = readLines(files.filePath(QStringLiteral("SDCardData_160307_090507_MN0042.csv")));
    ASSERT_GE(read.size(), 2 + 69 / 2); // 69 records of two probes, merged by time step

    // The replay of the read may already have written this report under the same time stamp;
    // removing it makes the later check prove that "Plot Data" writes one.
    QFile::remove(files.filePath(QStringLiteral("Report_160307_090507.csv")));
    commands.fileOpen = [this](const QString&, const QString&) { return rawLog(); };
    logic.view.buttons.cmdShowData = false;
    commands.cmdPlotData_Click();
    // The name has no modem number, unlike the file of the read, so the two files stand side by
    // side despite the equal time stamps and can be compared.
    const QStringList plotted = readLines(files.filePath(QStringLiteral("SDCardData_160307_090507.csv")));
    // The start line names the file number and time; the header and every row are the same.
    ASSERT_EQ(plotted.size(), read.size());
    EXPECT_EQ(plotted.mid(1), read.mid(1));
    EXPECT_TRUE(QFile::exists(files.filePath(QStringLiteral("Report_160307_090507.csv"))));
    EXPECT_FALSE(logic.dataFiles.primaryOpen());
    EXPECT_FALSE(logic.dataFiles.blDataFilesOpen);
    EXPECT_EQ(logic.dataFiles.dataFileCount, 0);
    EXPECT_EQ(logic.dataFiles.dataLineCount, 0);
    EXPECT_EQ(logic.boxText(QStringLiteral("txtBlockNo")), "3");
    EXPECT_TRUE(logic.view.buttons.cmdPlotData);
    EXPECT_TRUE(logic.view.buttons.cmdShowData); // the replay stored trend points
    EXPECT_FALSE(logic.view.cmdStop2Enabled);

    commands.cmdArrangeFile_Click();
    const QStringList arranged = readLines(files.filePath(QStringLiteral("LogData2_160307_090507.log")));
    // One header and 3 * 23 = 69 record lines. Index 69 is thus record 22 of block 3, stamped
    // 9:3:22 by cardOf().
    ASSERT_EQ(arranged.size(), 1 + 3 * 23);
    EXPECT_EQ(arranged[0], LogData2Header());
    EXPECT_TRUE(arranged[1].startsWith(QLatin1String("1,7/3/16,9:1:0,")));
    EXPECT_TRUE(arranged[69].startsWith(QLatin1String("3,7/3/16,9:3:22,")));
    EXPECT_TRUE(logic.view.buttons.cmdArrangeFile);
}

TEST_F(LoggerCommandsTest, GetDataWithoutAConnectionChangesNothing)
{
    open(cardOf(2));
    shell().connected = false;
    // This puts the buttons in a state that a command run to its end would change, as it enables
    // the commands again. Finding them untouched shows that the click returned before doing
    // anything.
    logic.enableButtons(false, false);
    logic.settings.txtMsg = QStringLiteral("kept");
    commands.cmdRdDataFromSDCard_Click();
    EXPECT_FALSE(logic.view.buttons.cmdRdDataFromSDCard);
    EXPECT_FALSE(logic.view.buttons.cmdStop);
    EXPECT_TRUE(logic.view.cmdStop2Enabled);
    EXPECT_EQ(logic.settings.txtMsg, "kept");
    EXPECT_TRUE(line.sim.log().requests().isEmpty());
    EXPECT_TRUE(QDir(files.path()).entryList({QStringLiteral("Rillmoor_*")}).isEmpty());
    EXPECT_EQ(connection.disconnects, 0);
}

// "Get Data" reads in the block reader's processing mode: every good block goes to the record
// processing as it arrives, into a raw block log without header lines; no replay follows and
// the connection stays open.
TEST_F(LoggerCommandsTest, GetDataReadsAndProcessesTheBlocksIntoAHeaderlessLog)
{
    open(cardOf(3));
    logic.view.chkLogData2File = true;
    logic.dataFiles.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
    bool stopEnabledWhileReading = false;
    QString firstTitle;
    commands.changed = [&] {
        // The hook also fires before and after the read, when the buttons are in another state, so
        // it looks only while blocks are being read.
        if (!commands.reading())
            return;
        stopEnabledWhileReading = logic.view.buttons.cmdStop && logic.view.cmdStop2Enabled
            && !logic.view.buttons.cmdRdDataFromSDCard;
        if (firstTitle.isEmpty())
            firstTitle = logic.view.txtMsgTitle;
    };
    commands.cmdRdDataFromSDCard_Click();
    EXPECT_TRUE(stopEnabledWhileReading);
    EXPECT_EQ(blockRequests(), (QList<quint32>{1, 2, 3}));
    const QStringList lines = readLines(files.filePath(QStringLiteral("Rillmoor_160307_090507.log")));
    ASSERT_EQ(lines.size(), 3);
    for (int b = 1; b <= 3; ++b)
        EXPECT_TRUE(lines[b - 1].startsWith(QStringLiteral("%1,1,51,0,").arg(b))) << b;
    // The command's title line, until the record processing puts the SD title of its probes.
    EXPECT_EQ(firstTitle, "B#, Time, Rec#, ID, C1,  C2,  C3,  C4, Temp, Freq, InputV, Vol, uS, uSC, uSCNew");
    EXPECT_TRUE(logic.view.txtMsgTitle.startsWith(QLatin1String("H#, B#, Rec#,")));
    EXPECT_GT(logic.plotPoints[0], 0);
    EXPECT_GT(logic.plotPoints[1], 0);
    EXPECT_TRUE(replayed.isEmpty());
    EXPECT_EQ(connection.disconnects, 0);
    // The processing mode must not outlast the command, or a later plain read would process its
    // blocks too.
    EXPECT_FALSE(commands.blProcessBlocks);

    // The processed rows reached the SD data file, which is closed.
    const QStringList rows = readLines(files.filePath(QStringLiteral("SDCardData_160307_090507.csv")));
    EXPECT_GT(rows.size(), 2 + 3);
    EXPECT_FALSE(logic.dataFiles.primaryOpen());
    EXPECT_FALSE(logic.dataFiles.blDataFilesOpen);
    EXPECT_EQ(logic.dataFiles.dataFileCount, 0);
    EXPECT_TRUE(logic.view.buttons.cmdRdDataFromSDCard);
    EXPECT_FALSE(logic.view.buttons.cmdStop);
    EXPECT_TRUE(logic.view.buttons.cmdShowData);
    // Panel 1 ends saying where the read's files are, not with the last block's processing.
    EXPECT_EQ(status.panelText(kPanelStatus),
              "The data read from the SD card are saved in " + QDir::toNativeSeparators(files.path()) + ".");

    // A log that cannot be created says so; nothing is read.
    line.sim.log().clear();
    QFile::remove(files.filePath(QStringLiteral("Rillmoor_160307_090507.log")));
    // A folder with the log's name makes creating the file fail. The name is the same as before
    // because the clock is fixed, which is why the log of the first run is removed first.
    ASSERT_TRUE(QDir(files.path()).mkdir(QStringLiteral("Rillmoor_160307_090507.log")));
    commands.cmdRdDataFromSDCard_Click();
    EXPECT_TRUE(blockRequests().isEmpty());
    EXPECT_TRUE(logic.settings.txtMsg.startsWith(
        QLatin1String("cmdRdDataFromSDCard : The log file Rillmoor_160307_090507.log cannot be created: ")))
        << logic.settings.txtMsg.toStdString();
    EXPECT_FALSE(logic.dataFiles.primaryOpen());
    EXPECT_TRUE(logic.view.buttons.cmdRdDataFromSDCard);
}

TEST_F(LoggerCommandsTest, ShowDataIsOfferedOnlyWithStoredPointsAndShowsThemAgain)
{
    for (const bool enabled : {true, false}) {
        logic.enableButtons(enabled, !enabled);
        EXPECT_FALSE(logic.view.buttons.cmdShowData);
        EXPECT_EQ(logic.view.buttons.cmdStop, !enabled);
        EXPECT_EQ(logic.view.buttons.cmdListen, enabled);
        EXPECT_EQ(logic.view.buttons.cmdRdDataFromSDCard, enabled);
    }
    // Three points for the probe of index 2, with 40, 41 and 42 in column 3. That column feeds the
    // block number box, which ends on the value of the last point, 42, and three points are joined
    // by two lines in the picture.
    logic.plotPoints[2] = 3;
    for (int i = 0; i < 3; ++i)
        logic.plotData(i, 3, 2) = 40 + i;
    logic.enableButtons(true, false);
    EXPECT_TRUE(logic.view.buttons.cmdShowData);
    bool disabledWhileShowing = false;
    // The button is enabled again by the end, so the hook keeps in mind whether it was ever
    // disabled. It is set on both objects because each reports its own changes.
    commands.changed = [&] { disabledWhileShowing = disabledWhileShowing || !logic.view.buttons.cmdShowData; };
    logic.changed = commands.changed;
    commands.cmdShowData_Click();
    EXPECT_TRUE(disabledWhileShowing);
    EXPECT_EQ(logic.boxText(QStringLiteral("txtBlockNo")), "42");
    EXPECT_EQ(logic.drawing.picTempFlow.lines.size(), 2u);
    EXPECT_TRUE(logic.view.buttons.cmdShowData);
}

// "Listen" reads the port in its current state: it opens the live data file and starts the
// timer; the message frame's "Stop" ends it. Neither touches the connection or the buttons.
TEST_F(LoggerCommandsTest, ListenAndItsStopLeaveTheConnectionAlone)
{
    open(cardOf(1));
    logic.dataFiles.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
    logic.enableButtons(true, false);
    commands.cmdListen_Click();
    EXPECT_TRUE(logic.listening());
    EXPECT_TRUE(logic.dataFiles.primaryOpen());
    EXPECT_FALSE(logic.dataFiles.blDataFilesOpen);
    EXPECT_FALSE(logic.blListenDirect);
    EXPECT_EQ(logic.view.txtMsgTitle,
              "#,  Date, Time, ID, C1,  C2,  C3,  C4, Temp, Freq, InputV, Vol, uS, uSC, uSCNew");
    EXPECT_TRUE(logic.view.buttons.cmdListen);
    EXPECT_TRUE(QFile::exists(files.filePath(QStringLiteral("RedurLog_160307_090507.csv"))));

    commands.cmdStop_Click();
    EXPECT_FALSE(logic.listening());
    EXPECT_FALSE(logic.dataFiles.primaryOpen());
    // The same Stop also sets the flag that ends a block read; the port stays connected either
    // way.
    EXPECT_TRUE(commands.blStopRead);
    EXPECT_TRUE(shell().connected);
    EXPECT_EQ(connection.disconnects, 0);
    EXPECT_TRUE(logic.view.buttons.cmdRdFromSDCard);
}

TEST_F(LoggerCommandsTest, TestReadoutsRunFrom0To195)
{
    struct Case {
        void (LoggerCommands::*run)();
        RefTable* table;
        QString title, at0, at015, at1, last;
    };
    // The table has 10 at 0.5 and 30 at 1.5. Between them the value is interpolated: at 1 it is 10
    // + 0.5 * 20 = 20. Outside them the nearest end holds, so 0 and 0.15 give 10 and 1.95 gives
    // 30.
    const QList<Case> cases = {
        {&LoggerCommands::cmdTest_Click, &logic.tables.refFlowPts, "Freq,  Flow", "0\t10.0000", "0.15\t10.0000", "1\t20.0000",
         "1.95\t30.0000"},
        {&LoggerCommands::showVolUsTable, &logic.tables.refUsPts, "Vol,  uS", "0,  10.0000", "0.15,  10.0000", "1,  20.0000",
         "1.95,  30.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        *c.table = {{1, 0.5, 10}, {2, 1.5, 30}};
        (commands.*c.run)();
        QStringList lines = msgLines();
        ASSERT_EQ(lines.takeLast(), "");
        ASSERT_EQ(lines.size(), 1 + 40);
        EXPECT_EQ(lines[0], c.title);
        EXPECT_EQ(lines[1], c.at0);
        EXPECT_EQ(lines[4], c.at015);
        EXPECT_EQ(lines[21], c.at1);
        EXPECT_EQ(lines[40], c.last);

        // A table never loaded: the readout ends with the reason.
        c.table->clear();
        (commands.*c.run)();
        // The title, the line with the reason, and the empty piece after the last CR LF: the
        // readout ends at its first reading.
        EXPECT_EQ(msgLines().size(), 3);
        EXPECT_TRUE(msgLines()[1].endsWith(QLatin1String(" : Subscript out of range"))) << msgLines()[1].toStdString();
    }
}

// ---- The test frame generator

TEST_F(LoggerCommandsTest, LogDataSendsValidFramePairsForProbes1And3AndLogsOneLinePerPair)
{
    open(cardOf(1));
    logic.settings.values.logInterval = 65534; // 6 pairs a test
    // Stop once the first test's pairs are sent: the wait that follows sees it.
    commands.changed = [&] {
        // The same button starts and stops the logging, so this click from inside the first one is
        // the stop. Each pair adds one line to the message list, so six line ends mean that six
        // pairs were sent.
        if (commands.logging() && logic.settings.txtMsg.count(QLatin1String("\r\n")) == 6)
            commands.cmdLogData_Click();
    };
    commands.cmdLogData_Click();
    EXPECT_EQ(logic.view.buttons.cmdLogDataCaption, "Log Data");
    EXPECT_EQ(logic.view.buttons.cmdLogDataTag, "LoggingStopped");

    // The command has returned, but its bytes may still be crossing the pty, so the sink's log is
    // awaited in real time.
    ASSERT_TRUE(settle([&] { return probeFrames().size() >= 12; })) << probeFrames().size();
    const QList<sim::LogEntry> frames = probeFrames();
    ASSERT_EQ(frames.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(frames[i].unit, i % 2 == 0 ? 1 : 3) << i;
        // Probe 1 is sent before probe 3 in each pair, and both carry the same high byte, which
        // starts at 10 and rises by one per pair: frames 10 and 11 belong to pair 6 and carry 15.
        EXPECT_EQ(test::hex(frames[i].frame), test::hex(TestFrame(i % 2 == 0 ? 1 : 3, 10 + i / 2))) << i;
    }
    // Nothing the sink could not take (a bad CRC would be discarded).
    EXPECT_TRUE(line.sim.log().ofKind(sim::LogEntry::Kind::Discarded).isEmpty());

    const QStringList lines = readLines(files.filePath(QStringLiteral("LogData_160307_090507.log")));
    ASSERT_EQ(lines.size(), 1 + 6);
    EXPECT_EQ(lines[0], LogDataHeader());
    for (int pair = 1; pair <= 6; ++pair) {
        const QStringList fields = lines[pair].split(QLatin1Char(','));
        // Time and pair number, then 19 bytes per frame. The second frame therefore starts at
        // field 2 + 19 = 21, and field 5 is the first high byte, 10 for pair 1.
        ASSERT_EQ(fields.size(), 2 + 38);
        EXPECT_EQ(fields[1], QStringLiteral("S%1").arg(pair));
        EXPECT_EQ(fields[2], "1");
        EXPECT_EQ(fields[21], "3");
        EXPECT_EQ(fields[5], QString::number(9 + pair));
    }
    EXPECT_EQ(msgLines().first(), lines[6]);
}

TEST_F(LoggerCommandsTest, ConnectOpensThePortAt19200AndDisconnectPutsTheUsersSettingsBack)
{
    open(cardOf(1));
    // The fixture left the port open; it is closed and given other settings so that the test can
    // see "Connect" apply its own and "Disconnect" bring these back.
    line.port.close();
    line.port.setSettings(QStringLiteral("9600,N,8,1"));
    shell().gsCommPortName = line.pty.linkPath();

    commands.cmdConnect_Click();
    EXPECT_TRUE(line.port.isOpen());
    EXPECT_EQ(line.port.settings(), "19200,n,8,1");
    EXPECT_EQ(logic.view.buttons.cmdConnectCaption, "Disconnect");

    commands.cmdConnect_Click();
    EXPECT_FALSE(line.port.isOpen());
    EXPECT_EQ(line.port.settings(), "9600,N,8,1");
    EXPECT_EQ(logic.view.buttons.cmdConnectCaption, "Connect");
    EXPECT_EQ(logic.view.buttons.cmdLogDataTag, "LoggingStopped");

    // A port that will not open says so and stays "Connect"; "Log Data" then starts nothing.
    shell().gsCommPortName = files.filePath(QStringLiteral("no-such-tty"));
    // "Log Data" without a connection tries to connect first, which is why the message comes from
    // "Connect". When that fails, no log file may be created.
    commands.cmdLogData_Click();
    EXPECT_TRUE(StatusPanel().startsWith(QLatin1String("Connect : The serial port "))) << StatusPanel().toStdString();
    EXPECT_EQ(logic.view.buttons.cmdConnectCaption, "Connect");
    EXPECT_EQ(logic.view.buttons.cmdLogDataTag, "LoggingStopped");
    EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("LogData_160307_090507.log"))));
}

// ---- Probe programming

TEST_F(LoggerCommandsTest, FlashWithASilentProbeAsksAndNoSendsNothing)
{
    open(cardOf(1));
    logic.setBoxText(QStringLiteral("txtFlashFile"), QStringLiteral("/tmp/probe.pga"));
    prompts.expectMessage(Prompts::No, "PNII cannot talk to the Redur, do you want to continue flashing of the unit?",
                          "Flash");
    commands.cmdFlash_Click();
    prompts.checkAllUsed();
    EXPECT_TRUE(flashed.isEmpty());
    EXPECT_TRUE(line.sim.log().requests().isEmpty());
    const QStringList lines = msgLines();
    // The probe is listened for 250 times before the question is asked. The newest line comes
    // first, so attempt 250 is at index 0 and attempt 1 at index 249.
    EXPECT_EQ(lines.first(), "250 : Data got is ");
    EXPECT_EQ(lines.at(249), "1 : Data got is ");
    EXPECT_TRUE(logic.view.buttons.cmdFlash);

    // Yes programs: the 251st line says so.
    logic.settings.txtMsg.clear();
    prompts.expectMessage(Prompts::Yes, "PNII cannot talk to the Redur", "Flash");
    commands.cmdFlash_Click();
    EXPECT_EQ(msgLines().first(), "251 : Flasing......");
    EXPECT_EQ(flashed, QStringList{"/tmp/probe.pga"});
}

TEST_F(LoggerCommandsTest, FlashProgramsAtOnceWhenTheProbeIsHeardAndIsRefusedWhileListening)
{
    open(cardOf(1));
    logic.setBoxText(QStringLiteral("txtFlashFile"), QStringLiteral("/tmp/probe.pga"));
    line.pty.send(sim::ProbeFrameShape::frame(1, {1, 2, 3, 4, 5, 6, 7}));
    // The whole 19-byte frame has to be in the input buffer before the click: the command's waits
    // pass in virtual time and would not give the pty time to deliver it. The first attempt then
    // hears the probe, and no question is asked.
    ASSERT_TRUE(settle([&] { return line.port.inBufferCount() >= 19; }));
    commands.cmdFlash_Click();
    EXPECT_EQ(logic.settings.txtMsg, "1 : Flasing......\r\n");
    EXPECT_EQ(flashed, QStringList{"/tmp/probe.pga"});

    logic.settings.txtMsg.clear();
    commands.isListening = [] { return true; };
    commands.cmdFlash_Click();
    EXPECT_EQ(logic.settings.txtMsg, "Listening to the probes is running: press Stop before flashing a probe.");
    EXPECT_EQ(flashed.size(), 1);

    // Listening still counts as running here, yet the message asks for a file, so the check for a
    // file comes before the check for listening.
    logic.setBoxText(QStringLiteral("txtFlashFile"), QStringLiteral("  "));
    commands.cmdFlash_Click();
    EXPECT_EQ(logic.settings.txtMsg, "Please select flash file");
}

// A file of the read that cannot be created (a folder stands in its name): the read says so and
// leaves no files behind, neither empty data files nor a primary file without its companion.
TEST_F(LoggerCommandsTest, AReadThatCannotCreateAFileLeavesNoFilesBehind)
{
    open(cardOf(1));
    logic.view.chkLogData2File = true;
    logic.dataFiles.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
    struct Case {
        const char* blocked;
        bool getData; // "Get Data", else "Read from SD Card"
    };
    const std::vector<Case> cases = {
        {"Rillmoor_160307_090507_MN0042.log", false},
        {"RedurData_160307_090507_MN0042.csv", false},
        {"Rillmoor_160307_090507.log", true},
        {"RedurData_160307_090507.csv", true},
    };
    const QDir folder(files.path());
    for (const Case& c : cases) {
        // Only files are listed, so the folder made to block a name does not count as something
        // the read left behind.
        const QStringList before = folder.entryList(QDir::Files);
        ASSERT_TRUE(folder.mkdir(QString::fromLatin1(c.blocked)));
        line.sim.log().clear();
        shell().connected = true;
        if (c.getData)
            commands.cmdRdDataFromSDCard_Click();
        else
            commands.cmdRdFromSDCard_Click();
        EXPECT_TRUE(blockRequests().isEmpty()) << c.blocked;
        EXPECT_TRUE(logic.settings.txtMsg.contains(QLatin1String(" : "))) << c.blocked;
        EXPECT_EQ(folder.entryList(QDir::Files), before) << c.blocked;
        EXPECT_FALSE(logic.dataFiles.primaryOpen()) << c.blocked;
        // rmdir() removes only an empty folder, so this also shows that nothing was written into
        // it. The name must be free again because every case uses the same time stamp.
        ASSERT_TRUE(folder.rmdir(QString::fromLatin1(c.blocked)));
    }
}

// A read that gets no block (a first block beyond the card's last, a unit that is no logger)
// leaves no new file in the working folder: neither the raw block log nor the SD data files;
// the message list says why, and a file that was there before stays.
TEST_F(LoggerCommandsTest, AReadThatGetsNoBlockLeavesNoNewFile)
{
    struct Case {
        const char* what;
        bool logger;      // unit 1 holds a card of five blocks; else it is no logger
        const char* first;
        bool getData;     // "Get Data", else "Read from SD Card"
        const char* said; // the start of the message list
    };
    const Case cases[] = {
        {"first block beyond the last", true, "30", false, "Start Block is = 30, Last block number is = 5\r\n"},
        {"no logger", false, "1", false, "Last block number is = "},
        {"Get Data, first block beyond the last", true, "30", true, "Start Block is = 30, Last block number is = 5\r\n"},
    };
    const QDir folder(files.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.logger) {
            open(cardOf(5));
        } else {
            QString error;
            // The unit is opened without a card behaviour, so it has plain registers and does not
            // act as a logger. The number in the message then depends on what it answers, so just
            // the start of the text is compared.
            ASSERT_TRUE(line.open(sim::RegisterImage(), &error)) << error.toStdString();
            core().gbRdSDCard = true;
            addressTheLogger();
        }
        logic.view.chkLogData2File = true;
        logic.dataFiles.now = [] { return QDateTime(QDate(2016, 3, 7), QTime(9, 5, 7)); };
        logic.setBoxText(QStringLiteral("txtStartBlockNo"), QString::fromLatin1(c.first));
        // An older log in the folder shows that clearing up after the failed read takes only the
        // read's own files.
        QFile before(folder.filePath(QStringLiteral("Rillmoor_older.log")));
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.close();
        const QStringList files0 = folder.entryList(QDir::Files);
        line.sim.log().clear();
        shell().connected = true;
        replayed.clear();
        if (c.getData)
            commands.cmdRdDataFromSDCard_Click();
        else
            commands.cmdRdFromSDCard_Click();
        EXPECT_TRUE(blockRequests().isEmpty());
        EXPECT_TRUE(replayed.isEmpty());
        EXPECT_TRUE(logic.settings.txtMsg.startsWith(QLatin1String(c.said))) << logic.settings.txtMsg.toStdString();
        EXPECT_EQ(folder.entryList(QDir::Files), files0);
        EXPECT_FALSE(logic.dataFiles.primaryOpen());
        EXPECT_TRUE(logic.view.buttons.cmdRdFromSDCard);
    }
}

// The modem number is cleaned in the raw block log's name as in the data files' names: a number
// with "/" or ".." cannot lead a file out of the current folder.
TEST_F(LoggerCommandsTest, TheModemNumberReachesNoPathOutOfTheFolder)
{
    const QDateTime t(QDate(2016, 3, 7), QTime(9, 5, 7));
    // The dots and slashes are dropped and the digits joined, so "../../00/42" and "0042" give the
    // same name.
    EXPECT_EQ(RawLogName(t, QStringLiteral("../../00/42")), "Rillmoor_160307_090507_MN0042.log");
    EXPECT_EQ(RawLogName(t, QStringLiteral("0042")), "Rillmoor_160307_090507_MN0042.log");

    open(cardOf(1));
    logic.view.chkLogData2File = true;
    logic.dataFiles.now = [&t] { return t; };
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("a/b")));
    // The working folder lies two levels down, so a name that climbed by "../../" would still end
    // inside the temporary folder, where it does no harm and the last check looks for it.
    logic.dataFiles.folder = files.filePath(QStringLiteral("a/b"));
    shell().gsModemNo = QStringLiteral("../../0042");
    shell().connected = true;
    commands.cmdRdFromSDCard_Click();
    const QDir inner(files.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(inner.entryList(QDir::Files), (QStringList{"RedurData_160307_090507_MN0042.csv", "Rillmoor_160307_090507_MN0042.log",
                                                         "SDCardData_160307_090507_MN0042.csv"}));
    EXPECT_TRUE(QDir(files.path()).entryList({QStringLiteral("Rillmoor_*")}, QDir::Files).isEmpty());
}
