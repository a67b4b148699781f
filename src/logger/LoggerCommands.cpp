/*
 * Runs the commands that fetch recorded blocks from the logger's SD card, listen to probes, send
 * test frames and start flashing, and builds the names and lines of the log files they write. A
 * card read takes one of two paths: blocks go to a raw log that is replayed after the link is
 * closed, or each block is processed as it arrives. The commands share the raw log, the data files
 * and the flags blStopRead, reading_ and blProcessBlocks. Long operations wait between steps, so
 * after a wait they check a shared alive flag before touching a member. A stop request sets a flag
 * or a button tag, which the running loop tests at its own points.
 */
#include "logger/LoggerCommands.h"
#include "logger/LogReplay.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "flash/RecordSender.h"
#include "link/ConnectionManager.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/ProgramLog.h"

#include <QDir>

#include <cmath>
#include <limits>

namespace vz::logger {

namespace {

// The logs are opened without QIODevice::Text, so no line end is translated on writing and each
// line has to carry its own.
const QString kCrLf = QStringLiteral("\r\n");
// Baud rate, parity, data bits and stop bits: 19200 baud, no parity, 8 data bits, 1 stop bit.
const QString kSerialSettings = QStringLiteral("19200,n,8,1");
// Together with the 20 ms pause after each empty read, 250 reads give a unit about 5 seconds to be
// heard before flashing asks the user.
constexpr int kProbeWaitReads = 250;
constexpr int kProbeWaitMs = 20;

// The stamp resolves to whole seconds, so two logs of the same kind started within one second get
// the same name; openRawLog appends, and the first one is not overwritten.
QString stamp(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyMMdd")) + QLatin1Char('_') + now.toString(QStringLiteral("HHmmss"));
}

} // namespace

// ---- Formats

QString RawLogName(const QDateTime& now, const QString& modemNo)
{
    // The modem number is cleaned as in the data files' names, so that it cannot lead the path
    // out of the folder.
    return QStringLiteral("Rillmoor_") + stamp(now) + QStringLiteral("_MN") + FileNameSafe(modemNo)
        + QStringLiteral(".log");
}

// Used by the read that processes blocks as they arrive. The prefix has to stay in step with the
// pattern in chooseLog, or the dialog would no longer offer these logs.
QString RawLogName(const QDateTime& now)
{
    return QStringLiteral("Rillmoor_") + stamp(now) + QStringLiteral(".log");
}

// 4 leading names, 512 numbered columns and 2 CRC names make 518 columns, as many as a block line
// has when its reply came with a CRC. The opening "Addr,ID,CMD,No," is what isHeaderLine looks
// for: with another opening, the replay would take this line for a damaged block and stop.
QString RawLogHeader1()
{
    QString line = QStringLiteral("Addr,ID,CMD,No,");
    for (int i = 1; i <= 512; ++i)
        line += QString::number(i) + QLatin1Char(',');
    return line + QStringLiteral("CRC1,CRC2");
}

// The second header shares the four opening names, so the replay passes over it too. Behind them
// the names D1 to D22 repeat 23 times, 506 columns in all.
QString RawLogHeader2()
{
    QString line = QStringLiteral("Addr,ID,CMD,No,");
    for (int r = 0; r < 23; ++r) {
        for (int k = 1; k <= 22; ++k)
            line += QLatin1Char('D') + QString::number(k) + QLatin1Char(',');
    }
    return line + QLatin1Char(',');
}

// Every value, the last one included, is followed by a comma. blockOf relies on that: a line
// without the closing comma counts as cut short. A 517-byte reply gives 518 commas, a 515-byte
// reply without CRC gives 516, and other lengths are refused on replay.
QString RawLogBlockLine(int32_t blockNo, const QByteArray& reply)
{
    QString line = QString::number(blockNo) + QLatin1Char(',');
    // A byte takes at most three digits and its comma, hence four characters for each.
    line.reserve(line.size() + reply.size() * 4);
    for (const char b : reply)
        line += QString::number(uint8_t(b)) + QLatin1Char(',');
    return line;
}

// The replay recognises a failed block by the letters "read" in the line, in either case. A new
// wording has to keep them, or the replay would stop here as at a line that is not a block.
QString RawLogFailureLine(int32_t blockNo)
{
    return QStringLiteral("Reading data from block ") + QString::number(blockNo) + QStringLiteral(" failed.");
}

// The product is formed in 64 bits because two large register values exceed int32_t. Such a result
// becomes -1000, the same code getLastBlockNo gives for a short reply, and rdDataFromSDCard reads
// nothing for a number of 0 or less.
int32_t JoinLastBlock(uint16_t high, uint16_t low)
{
    const int64_t joined = int64_t(high) * 65535 + low;
    return joined > std::numeric_limits<int32_t>::max() ? -1000 : int32_t(joined);
}

int32_t FirstBlockOf(const QString& text)
{
    // The box holds what the user typed: a whole number or nothing, never a rounded one.
    const auto n = NumericText(text, NumberRule::Whole);
    // Written as a negated comparison so that a value that compares false, such as NaN, also falls
    // to block 1. Empty text, "0" and "-5" all give 1; "7" gives 7.
    if (!n || !(*n >= 2))
        return 1;
    // The limit is applied before the cast, since converting a double beyond the int32_t range is
    // undefined.
    return *n > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(*n);
}

// Builds a frame of three leading bytes, seven byte pairs and a CRC. The 14 in the third byte is
// the size of the pairs. With frameValue 10 they read 10,1, 10,2 and so on to 10,7, so the first
// byte of a pair tells which round sent it and the second gives its position.
QByteArray TestFrame(uint8_t probe, int32_t frameValue)
{
    QByteArray f(kTestFrameBytes, 0);
    f[0] = char(probe);
    f[1] = char(93);
    f[2] = char(14);
    for (int k = 0; k < 7; ++k) {
        f[3 + 2 * k] = char(uint8_t(frameValue));
        f[4 + 2 * k] = char(k + 1);
    }
    const uint16_t crc = Crc16Modbus(f, 16);
    // The low CRC byte goes first, as Modbus RTU orders it.
    f[17] = char(crc & 0xFF);
    f[18] = char(crc >> 8);
    return f;
}

// At an interval of 1000 this gives 300 + 1 = 301 pairs. loggingData waits the interval after each
// of the two frames of a pair, so such a test sends for about 602 seconds. An interval below 1
// counts as 1, which also keeps the division from meeting zero.
int32_t TestPairsPerTest(int32_t logInterval)
{
    if (logInterval < 1)
        logInterval = 1;
    return int32_t(RoundHalfEven(300000.0 / logInterval)) + 1;
}

// The prefix differs from that of the raw block logs, so these files do not match the pattern
// chooseLog offers for a replay.
QString LogDataName(const QDateTime& now)
{
    return QStringLiteral("LogData_") + stamp(now) + QStringLiteral(".log");
}

// Two columns for time and label, then the same 19 names for each of the two frames, matching
// bytes 0 to 18 that TestFrame fills. A change of the frame layout has to be made here as well.
QString LogDataHeader()
{
    const QString frame = QStringLiteral(",HID,CMD,Res,H1,L1,H2,L2,H3,L3,H4,L4,H5,L5,H6,L6,H7,L7,C1,C2");
    return QStringLiteral("DateTime,SecID") + frame + frame;
}

// The pair number follows the label after an "S": label "C1T1" and pair 5 give "C1T1S5". The frame
// of probe 1 comes before that of probe 3, in the order of the header.
QString LogDataLine(const QDateTime& now, const QString& label, int32_t pair, const QByteArray& probe1,
                    const QByteArray& probe3)
{
    QString line = ProgramLog::generalDate(now);
    line += QLatin1Char(',') + label + QLatin1Char('S') + QString::number(pair);
    for (const QByteArray* f : {&probe1, &probe3}) {
        for (const char b : *f)
            line += QLatin1Char(',') + QString::number(uint8_t(b));
    }
    return line;
}

// ---- Commands

LoggerCommands::LoggerCommands(ProbeLogger& logic) : logic_(logic)
{
    // The hooks hold a reference to logic, so the ProbeLogger has to outlive this object and any
    // copy of a hook.
    manuABlockData = [&logic](const QByteArray& reply, int32_t blockNo) { logic.manuABlockData(reply, blockNo); };
    // The stop flag is cleared first, so a Stop that ended the card read does not also end the
    // replay of the blocks it saved. The replay asks the flag between lines, and a Stop pressed
    // then ends it. The namespace is spelled out because the member has the same name as the
    // function it calls.
    rdPlotData = [this, &logic](const QString& path) {
        blStopRead = false;
        return vz::logger::rdPlotData(logic, path, [this] { return blStopRead; });
    };
    resetCaptureTables = [&logic] { logic.resetCaptureTables(); };
    openDataFiles = [&logic](bool blLive) { return logic.dataFiles.openDataFiles(true, blLive); };
    closeDataFiles = [&logic] { logic.closeDataFiles(); };
    isListening = [&logic] { return logic.listening(); };
    startListening = [&logic] { return logic.startListening(); };
    stopListening = [&logic] { logic.stopListening(); };
    flash = [](const QString& path) { return vz::flash::flash(path); };
    fileOpen = [](const QString& filter, const QString& initial) {
        MainShell* main = MainShell::current();
        return main ? main->FileOpen(filter, initial)
                    : Prompts::instance().openFile(QStringLiteral("Open"), filter, initial);
    };
}

// A command that is still waiting holds its own copy of alive_. The shared bool outlives this
// object, so that command can see false after its wait and return without touching a member.
LoggerCommands::~LoggerCommands()
{
    *alive_ = false;
    closeRawLog();
}

// Both listeners are told, since the commands change state that belongs to the ProbeLogger as well
// as their own. A listener that is not set is passed over.
void LoggerCommands::notify()
{
    if (changed)
        changed();
    if (logic_.changed)
        logic_.changed();
}

// File names and line times are taken from here, so setting the now hook replaces the clock for
// both.
QDateTime LoggerCommands::present() const
{
    return now ? now() : QDateTime::currentDateTime();
}

void LoggerCommands::setMsg(const QString& text)
{
    logic_.settings.txtMsg = text;
    notify();
}

// The newest line goes on top, with the earlier text kept below it.
void LoggerCommands::prependMsg(const QString& line)
{
    logic_.settings.txtMsg = line + kCrLf + logic_.settings.txtMsg;
    notify();
}

// Closes the log of an earlier run, makes the folder and opens the file for appending. False
// leaves the reason in rawLog_.errorString() for the caller to show.
bool LoggerCommands::openRawLog(const QString& path, bool withHeaders)
{
    closeRawLog();
    MakeLoggerFilesFolder(logic_.dataFiles.folder);
    rawLog_.setFileName(QDir(logic_.dataFiles.folder).filePath(path));
    // This has to be asked before open(), which creates a missing file. discardReadFiles deletes
    // the log only when this run created it, so a log that was there before is kept.
    rawLogCreated_ = !rawLog_.exists();
    if (!rawLog_.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (withHeaders) {
        writeRawLine(RawLogHeader1());
        writeRawLine(RawLogHeader2());
    }
    return true;
}

// Without an open log the line is dropped quietly, so callers need no test of their own. The flush
// after each line hands it to the system at once, so a read that breaks off leaves its earlier
// lines in the file.
void LoggerCommands::writeRawLine(const QString& line)
{
    if (!rawLog_.isOpen())
        return;
    rawLog_.write((line + kCrLf).toLatin1());
    rawLog_.flush();
}

// QFile keeps its file name after close(), and both the replay and discardReadFiles depend on
// that.
void LoggerCommands::closeRawLog()
{
    if (rawLog_.isOpen())
        rawLog_.close();
}

// Clears the state of the last capture, then either starts listening or opens the files for a
// read. With blListen it returns before the data files and the raw log, so blOpenRawLog has no
// effect there. Called with both arguments false, it prepares the replay of an existing log. After
// a false from the file part, the commands are still disabled and the caller has to enable them.
bool LoggerCommands::startDataCapture(bool blListen, bool blOpenRawLog)
{
    if (resetCaptureTables)
        resetCaptureTables();
    logic_.enableButtons(false, false);
    for (int p = 0; p < kProbeCount; ++p)
        logic_.setProbeVisible(p, false);
    logic_.arrangeProbeLabels();
    logic_.settings.txtMsg.clear();
    logic_.view.txtMsgTitle.clear();
    logic_.captureReset(true);
    notify();
    if (blListen) {
        const QString why = startListening ? startListening() : QString();
        if (!why.isEmpty()) {
            // cmdStop2_Click undoes the half-made start and enables the commands again. The reason
            // is written after it, so that it is the last text set on the panel.
            cmdStop2_Click();
            SetStatusPanel(why + QStringLiteral(": listening not started."));
            return false;
        }
        return true;
    }
    ProbeDataFiles& files = logic_.dataFiles;
    if (logic_.view.chkLogData2File && openDataFiles) {
        files.blDataFilesOpen = openDataFiles(false);
        if (!files.blDataFilesOpen) {
            // A companion that failed leaves the primary file open: both are closed, and what
            // the start created is removed.
            if (closeDataFiles)
                closeDataFiles();
            files.discardCreatedFiles();
            const QString why = QStringLiteral("startDataCapture : ") + files.lastError();
            ShowStatus(0, why);
            setMsg(why + kCrLf);
            return false;
        }
    }
    if (blOpenRawLog) {
        rawLogPath = RawLogName(present(), shell().gsModemNo);
        if (!openRawLog(rawLogPath, true)) {
            const QString why = QStringLiteral("startDataCapture : The log file ") + rawLogPath
                                + QStringLiteral(" cannot be created: ") + rawLog_.errorString();
            // The data files were opened before the raw log, so a failure here has to close and
            // remove them too.
            discardDataFiles();
            ShowStatus(0, why);
            setMsg(why + kCrLf);
            return false;
        }
    }
    return true;
}

// Reads two registers and joins them into the last block number: reply bytes 3 to 6 holding 0, 0,
// 4 and 176 give 4 * 256 + 176 = 1200. A request that got no answer gives -1; a reply under 7
// bytes or a number too large gives -1000.
int32_t LoggerCommands::getLastBlockNo()
{
    CoreState& c = core();
    c.gbRdSDCard = false;
    SetStatusPanel(QStringLiteral("Retrieving last record number..."));
    int32_t result = -1;
    if (ReadRegistersRetry(1, 26, 2, 3, GetRetryWait())) {
        const QByteArray& rx = c.gbyRxBuf;
        const auto byte = [&rx](int i) { return i < rx.size() ? uint8_t(rx[i]) : uint8_t(0); };
        if (rx.size() < 7)
            result = -1000;
        else
            result = JoinLastBlock(uint16_t(byte(3) << 8 | byte(4)), uint16_t(byte(5) << 8 | byte(6)));
    } else {
        SetStatusPanel(QStringLiteral("Retrieving of last record number failed."));
    }
    // gbRdSDCard is off just for this request and comes on again whether it succeeded or not.
    c.gbRdSDCard = true;
    return result;
}

// Asks for the last block number, then fetches the blocks one by one into the raw log. The caller
// clears blStopRead and opens the raw log beforehand, and closes the files afterwards. blocksRead
// counts good replies only, and the callers use a count of 0 to discard the files of the run.
void LoggerCommands::rdDataFromSDCard()
{
    const std::shared_ptr<bool> alive = alive_;
    reading_ = true;
    blocksRead = 0;
    firstBlockNo = FirstBlockOf(logic_.boxText(QStringLiteral("txtStartBlockNo")));
    lastBlockNo = getLastBlockNo();
    if (!*alive)
        return;
    // Covers the codes -1 and -1000 as well as a card whose last block is 0. Here blocksRead is
    // still 0.
    if (lastBlockNo <= 0) {
        setMsg(QStringLiteral("Last block number is = ") + QString::number(lastBlockNo) + kCrLf);
        reading_ = false;
        return;
    }
    if (lastBlockNo < firstBlockNo) {
        setMsg(QStringLiteral("Start Block is = ") + QString::number(firstBlockNo)
               + QStringLiteral(", Last block number is = ") + QString::number(lastBlockNo) + kCrLf);
        reading_ = false;
        return;
    }
    // Both ends count: blocks 5 to 14 are 10 blocks. The sum is done in 64 bits so that the + 1
    // cannot overflow.
    logic_.setBoxText(QStringLiteral("txtNoOfBlock"), QString::number(int64_t(lastBlockNo) - firstBlockNo + 1));
    setMsg(QStringLiteral("Reading data from ") + QString::number(firstBlockNo) + QStringLiteral("..."));

    const int32_t last = lastBlockNo;
    // The counter is 64 bits wide: with an int32_t and the largest possible last block, n <= last
    // would hold for every value and the increment would overflow. The stop flag is tested between
    // blocks, so a request under way is finished first.
    for (int64_t n = firstBlockNo; n <= last && !blStopRead; ++n) {
        // A connection lost during the read ends it; the log keeps the blocks read so far.
        if (!shell().connected)
            break;
        curBlockNo = int32_t(n);
        logic_.setBoxText(QStringLiteral("txtBlockNo"), QString::number(n));
        // 256 registers are 512 bytes, the data size the replay expects in a block line.
        const bool ok = ReadRegistersRetry(shell().glDeviceID, int32_t(n), 256, 3, GetRetryWait());
        if (!*alive)
            return;
        // A failed block does not end the read. Its failure line takes the block's place in the
        // log and the loop goes on to the next one.
        if (!ok) {
            logic_.view.shapeStatus = kLampRed;
            const QString line = RawLogFailureLine(int32_t(n));
            prependMsg(line);
            writeRawLine(line);
            // Without blProcessBlocks the line is left to the replay, which passes failure lines
            // on to the data files itself. Writing it here too would put it there twice.
            if (blProcessBlocks && logic_.dataFiles.blDataFilesOpen)
                logic_.dataFiles.writeDataLine(line, false);
        } else {
            // The reply is held in a copy because core().gbyRxBuf is the shared receive buffer,
            // and a later request fills it anew.
            const QByteArray reply = core().gbyRxBuf;
            ++blocksRead;
            prependMsg(QStringLiteral("Reading from block ") + QString::number(n) + QStringLiteral(" was successful."));
            writeRawLine(RawLogBlockLine(int32_t(n), reply));
            logic_.view.shapeStatus = kLampGreen;
            // Blocks are processed here only in the read that has no replay. In the other one the
            // replay takes them from the raw log.
            if (blProcessBlocks && manuABlockData)
                manuABlockData(reply, int32_t(n));
        }
        notify();
        WaitMs(GetRetryWait() + 100);
        if (!*alive)
            return;
    }
    // The last rows are still queued and have to be written before the caller closes the data
    // files.
    if (blProcessBlocks) {
        SetStatusPanel(QStringLiteral("Writing the rest of data to file..."));
        logic_.dataFiles.writeProbeRow(false, true);
        // The companion rows of the last test, which no next test writes.
        logic_.dataFiles.wrDemoData();
    }
    SetStatusPanel(QString());
    logic_.view.shapeStatus = kLampWhite;
    reading_ = false;
    notify();
}

// Sends numbered test frames as probes 1 and 3 in turn and logs what it sent, cycle after cycle.
// It returns when logging is stopped, the log cannot be opened, a frame cannot be sent or the
// object is gone. The caller resets the button afterwards.
void LoggerCommands::loggingData()
{
    const std::shared_ptr<bool> alive = alive_;
    // The alive flag is tested first: once the object is gone, logic_ may no longer be read.
    const auto stopped = [this, &alive] { return !*alive || logic_.view.buttons.cmdLogDataTag == QLatin1String("LoggingStopped"); };
    const auto fail = [this](const QString& description) {
        ShowStatus(0, QStringLiteral("loggingDataErr : ") + description);
        closeRawLog();
    };

    rawLogPath = LogDataName(present());
    if (!openRawLog(rawLogPath, false)) {
        fail(QStringLiteral("The log file ") + rawLogPath + QStringLiteral(" cannot be created: ")
             + rawLog_.errorString());
        return;
    }
    writeRawLine(LogDataHeader());
    int32_t frameValue = 10;
    double cycle = 1;
    const int32_t interval = logic_.settings.values.logInterval;
    const int32_t pairs = TestPairsPerTest(interval);
    QString label;

    // The port is looked up for each frame, because it may be closed or replaced during the waits.
    // frameValue is captured by reference, so both frames of a pair carry the same current value.
    const auto send = [&](uint8_t probe) -> std::optional<QByteArray> {
        const QByteArray frame = TestFrame(probe, frameValue);
        CommPort* port = core().MSComm1;
        if (!port || !port->isOpen() || !port->output(frame))
            return std::nullopt;
        return frame;
    };

    while (!stopped()) {
        for (int test = 1; test <= kTestsPerCycle; ++test) {
            if (stopped())
                break;
            SetStatusPanel(QStringLiteral("Logging..."));
            for (int pair = 1; pair <= pairs; ++pair) {
                const auto f1 = send(1);
                if (f1)
                    WaitMs(interval);
                if (!*alive)
                    return;
                const auto f3 = f1 ? send(3) : std::nullopt;
                if (!f1 || !f3) {
                    // "Disconnect" stops logging and closes the port: that ends it quietly.
                    if (stopped())
                        closeRawLog();
                    else
                        fail(QStringLiteral("The serial port is not open."));
                    return;
                }
                WaitMs(interval);
                if (!*alive)
                    return;
                const QString line = LogDataLine(present(), label, pair, *f1, *f3);
                writeRawLine(line);
                prependMsg(line);
                // The value runs from 10 to 255 and then starts again at 10, so it repeats after
                // 246 pairs and fits in one byte.
                frameValue += 1;
                if (frameValue > 255)
                    frameValue = 10;
            }
            label = QLatin1Char('C') + QString::number(cycle) + QLatin1Char('T') + QString::number(test);
            // The pause is cut into steps of one second, so a stop is noticed within about a
            // second and the panel can count down.
            for (int remain = kTestWaitSeconds; remain >= 1; --remain) {
                if (stopped())
                    break;
                SetStatusPanel(label + QStringLiteral(" : ") + QStringLiteral("Waiting for next test, time remains: ")
                               + QString::number(remain) + QStringLiteral("s."));
                WaitMs(1000);
            }
            if (stopped())
                break;
        }
        cycle += 1;
    }
    if (*alive)
        closeRawLog();
}

// One button for both directions, with its tag deciding which. Connecting closes an open port
// first, sets its name and opens it again; disconnecting ends a running log, closes the port and
// puts the replaced settings back.
void LoggerCommands::cmdConnect_Click()
{
    const std::shared_ptr<bool> alive = alive_;
    CommPort* port = core().MSComm1;
    if (logic_.view.buttons.cmdConnectTag == QLatin1String("Disconnected")) {
        if (!port) {
            ShowStatus(0, QStringLiteral("Connect : There is no serial port."));
            return;
        }
        if (port->isOpen()) {
            port->close();
            WaitMs(0);
            if (!*alive)
                return;
        }
        const ShellState& sh = shell();
        port->setPortName(SerialPortName(sh.giCommPort, sh.gsCommPortName));
        if (!port->open()) {
            const QString why = QStringLiteral("Connect : The serial port ") + port->portName()
                                + QStringLiteral(" cannot be opened: ") + port->lastErrorText();
            ShowStatus(0, why);
            prependMsg(why);
            return;
        }
        // The settings are replaced only after the port has opened, so a failed attempt has
        // nothing to restore.
        keptPortSettings_.replace(port, kSerialSettings);
        logic_.view.buttons.cmdConnectCaption = QStringLiteral("Disconnect");
        logic_.view.buttons.cmdConnectTag = QStringLiteral("Connected");
        notify();
        return;
    }
    // The tag is changed before the port is closed. loggingData then finds itself stopped when its
    // next frame cannot be sent, and ends quietly without reporting a closed port.
    if (logging()) {
        logic_.view.buttons.cmdLogDataTag = QStringLiteral("LoggingStopped");
        logic_.view.buttons.cmdLogDataCaption = QStringLiteral("Log Data");
    }
    if (port && port->isOpen()) {
        port->close();
        WaitMs(0);
        if (!*alive)
            return;
    }
    // The settings "Connect" replaced are put back, so that the main window keeps the user's own.
    keptPortSettings_.restore();
    logic_.view.buttons.cmdConnectCaption = QStringLiteral("Connect");
    logic_.view.buttons.cmdConnectTag = QStringLiteral("Disconnected");
    notify();
}

// A second press while logging only changes the tag and returns. The first call is still inside
// loggingData, which ends at its next test of the tag.
void LoggerCommands::cmdLogData_Click()
{
    if (logging()) {
        logic_.view.buttons.cmdLogDataTag = QStringLiteral("LoggingStopped");
        logic_.view.buttons.cmdLogDataCaption = QStringLiteral("Log Data");
        notify();
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    CommPort* port = core().MSComm1;
    if (!port || !port->isOpen()) {
        cmdConnect_Click();
        if (!*alive)
            return;
        // The port is fetched again because connecting may wait, and the pointer taken before may
        // be out of date.
        port = core().MSComm1;
        if (!port || !port->isOpen())
            return; // "Connect" has said why
    }
    logic_.view.buttons.cmdLogDataTag = QStringLiteral("Logging");
    logic_.view.buttons.cmdLogDataCaption = QStringLiteral("Stop Logging Data");
    notify();
    loggingData();
    if (!*alive)
        return;
    // However the generator ended, the button offers a new run.
    logic_.view.buttons.cmdLogDataTag = QStringLiteral("LoggingStopped");
    logic_.view.buttons.cmdLogDataCaption = QStringLiteral("Log Data");
    notify();
}

// Connects if needed, reads the blocks into the raw log, closes the link, then replays the log
// into the data files and the report. Unless the object goes away on the way, each outcome reaches
// the last lines, which clear the link mark and reading_ and enable the commands.
void LoggerCommands::cmdRdFromSDCard_Click()
{
    const std::shared_ptr<bool> alive = alive_;
    ProbeDataFiles& files = logic_.dataFiles;
    logic_.enableButtons(false, false);
    // The SD data files carry the modem number of the link the blocks come through.
    files.blReadViaLink = true;
    files.gsModemNo = shell().gsModemNo;
    if (!shell().connected) {
        ConnectionCommands::instance().mnuConnect_Click(false, false);
        WaitMs(2000);
        if (!*alive)
            return;
    }
    if (!shell().connected) {
        ConnectionServices::instance().mnuDisConnect_Click();
        SetStatusPanel(QStringLiteral("Failed to talk to VellLink."));
    } else if (!startDataCapture(false, true)) {
        // The data files or the raw block log cannot be created: nothing is read.
        ConnectionServices::instance().mnuDisConnect_Click();
        endDataFiles();
    } else {
        blStopRead = false;
        rdDataFromSDCard();
        if (!*alive)
            return;
        ConnectionServices::instance().mnuDisConnect_Click();
        // The replay opens the same file by its path, so writing has to be finished first.
        closeRawLog();
        if (blocksRead == 0) {
            // No block came (a first block beyond the card's last, a unit that is no logger):
            // nothing to replay, and the message list says why. No file of the read is kept.
            discardReadFiles();
        } else {
            // rdDataFromSDCard cleared the flag at its end. It is set again so that a Stop during
            // the replay only raises blStopRead and does not end the listening.
            reading_ = true;
            bool replayed = false;
            if (rdPlotData)
                replayed = rdPlotData(rawLog_.fileName());  // the log's full path in the logger's folder
            else
                NotAvailableYet(QStringLiteral("Replaying the blocks read from the SD card"));
            if (!*alive)
                return;
            endDataFiles();
            // A replay that failed leaves its own text on panel 1.
            if (replayed)
                sayWhereTheFilesWent();
        }
    }
    files.blReadViaLink = false;
    reading_ = false;
    logic_.enableButtons(true, false);
}

// Shows the number as getLastBlockNo returns it, so -1 or -1000 in the box means that no usable
// number came back.
void LoggerCommands::cmdGetLastRd_Click()
{
    const std::shared_ptr<bool> alive = alive_;
    if (!shell().connected)
        ConnectionCommands::instance().mnuConnect_Click(false, false);
    if (!*alive)
        return;
    logic_.enableButtons(false, false);
    const int32_t last = getLastBlockNo();
    if (!*alive)
        return;
    Prompts::instance().message(QStringLiteral("Last block number is : ") + QString::number(last), Prompts::OKOnly,
                                Prompts::NoIcon, QStringLiteral("Last Rec"));
    if (!*alive)
        return;
    const double first = NumericText(logic_.boxText(QStringLiteral("txtStartBlockNo")), NumberRule::Whole).value_or(0);
    if (last > first)
        logic_.setBoxText(QStringLiteral("txtNoOfBlock"), QString::number(int64_t(last - first)));
    logic_.enableButtons(true, false);
}

// May be called repeatedly: once the flag is cleared, a second call closes nothing. Several paths
// end here after the files have already been discarded.
void LoggerCommands::endDataFiles()
{
    ProbeDataFiles& files = logic_.dataFiles;
    if (files.blDataFilesOpen && closeDataFiles)
        closeDataFiles();
    files.blDataFilesOpen = false;
}

// The files are closed before they are removed, since Windows as a rule refuses to delete an open
// file.
void LoggerCommands::discardDataFiles()
{
    // Nothing is read: the data files just created are not left behind empty.
    endDataFiles();
    logic_.dataFiles.discardCreatedFiles();
}

void LoggerCommands::discardReadFiles()
{
    closeRawLog();
    // A log that already existed was only appended to and stays. Clearing the mark afterwards
    // keeps a second call from deleting a later file of the same name.
    if (rawLogCreated_ && !rawLog_.fileName().isEmpty())
        QFile::remove(rawLog_.fileName());
    rawLogCreated_ = false;
    discardDataFiles();
}

// An empty result stands for no choice, and callers answer it with a message. It also results when
// no dialog hook is set.
QString LoggerCommands::chooseLog()
{
    // The dialog opens in the folder the logs are written to.
    const QString initial = QDir(logic_.dataFiles.folder).filePath(QStringLiteral("Rillmoor*.log"));
    return fileOpen ? fileOpen(QStringLiteral("Rillmoor Log File .log"), initial).trimmed()
                    : QString();
}

// Reads over a link that is already open and does nothing without one. Each block is processed as
// it arrives, so no replay follows, though the raw log is still written and can be replayed later.
void LoggerCommands::cmdRdDataFromSDCard_Click()
{
    if (!shell().connected)
        return;
    const std::shared_ptr<bool> alive = alive_;
    ProbeDataFiles& files = logic_.dataFiles;
    logic_.enableButtons(false, true);
    blStopRead = false;
    reading_ = true;
    const auto finish = [this] {
        endDataFiles();
        closeRawLog();
        reading_ = false;
        logic_.enableButtons(true, false);
    };
    // The reason is shown before finish() closes the files and enables the commands. The caller
    // still has to return after it.
    const auto fail = [this, &finish](const QString& why) {
        const QString text = QStringLiteral("cmdRdDataFromSDCard : ") + why;
        ShowStatus(0, text);
        setMsg(text + kCrLf);
        finish();
    };
    // Each good block goes to the record processing as it is read, from the state a replay
    // starts from.
    if (resetCaptureTables)
        resetCaptureTables();
    logic_.resetSampleTyping();
    if (logic_.view.chkLogData2File && openDataFiles) {
        files.blDataFilesOpen = openDataFiles(false);
        if (!files.blDataFilesOpen) {
            // A companion that failed leaves the primary file open and on disk.
            files.discardCreatedFiles();
            fail(files.lastError());
            return;
        }
    }
    rawLogPath = RawLogName(present());
    // This log gets no header lines. LogReader recognises headers by their text and not by a
    // count, so it can replay both kinds.
    if (!openRawLog(rawLogPath, false)) {
        discardDataFiles();
        fail(QStringLiteral("The log file ") + rawLogPath + QStringLiteral(" cannot be created: ")
             + rawLog_.errorString());
        return;
    }
    logic_.settings.txtMsg.clear();
    logic_.view.txtMsgTitle =
        QStringLiteral("B#, Time, Rec#, ID, C1,  C2,  C3,  C4, Temp, Freq, InputV, Vol, uS, uSC, uSCNew");
    logic_.captureReset(false);
    notify();
    blocksRead = 0;
    if (shell().connected) {
        // Set around this one read only. Left on, the next "Read from SD Card" would process each
        // block while reading and once more in its replay.
        blProcessBlocks = true;
        rdDataFromSDCard();
        if (!*alive)
            return;
        blProcessBlocks = false;
    }
    // A read that got no block keeps no file.
    if (blocksRead == 0)
        discardReadFiles();
    // Also runs after discardReadFiles, where the closing calls find nothing open and do nothing.
    finish();
    if (blocksRead > 0)
        sayWhereTheFilesWent();
}

void LoggerCommands::sayWhereTheFilesWent()
{
    // The last step of a read ("Manupulating data block #...") is not left on panel 1: it says
    // where the read's files are.
    SetStatusPanel(QStringLiteral("The data read from the SD card are saved in ")
                   + QDir::toNativeSeparators(logic_.dataFiles.folder) + QStringLiteral("."));
}

// Replays a log chosen by the user through the steps that follow a card read. The raw log is not
// opened, and data files are written only if chkLogData2File is set. A replay ended by Stop still
// writes its report from the blocks processed so far.
void LoggerCommands::cmdPlotData_Click()
{
    const std::shared_ptr<bool> alive = alive_;
    const QString path = chooseLog();
    if (!*alive)
        return;
    if (path.isEmpty()) {
        setMsg(QStringLiteral("You haven't selected a log file."));
        return;
    }
    if (startDataCapture(false, false)) {
        reading_ = true;
        if (rdPlotData)
            rdPlotData(path);
        if (!*alive)
            return;
        // Rows still queued after the replay have to be written before endDataFiles closes the
        // files.
        logic_.dataFiles.writeProbeRow(false, true);
        endDataFiles();
        reading_ = false;
    }
    logic_.enableButtons(true, false);
}

// The converted copy goes to the logger's folder under a name made from the present time, even if
// the chosen log lies elsewhere. The log itself is only read.
void LoggerCommands::cmdArrangeFile_Click()
{
    const std::shared_ptr<bool> alive = alive_;
    logic_.enableButtons(false, false);
    const QString path = chooseLog();
    if (!*alive)
        return;
    if (path.isEmpty())
        setMsg(QStringLiteral("You haven't selected a log file."));
    else {
        MakeLoggerFilesFolder(logic_.dataFiles.folder);
        reArrangeFile(logic_, path, logic_.dataFiles.folder, present());
    }
    logic_.enableButtons(true, false);
}

void LoggerCommands::cmdClear_Click()
{
    setMsg(QString());
}

void LoggerCommands::cmdShowData_Click()
{
    logic_.enableButtons(false, false);
    if (logic_.showPlotData())
        logic_.enableButtons(true, false);
}

// The message list is cleared before listening begins, so a reason for not starting is not wiped
// out.
void LoggerCommands::cmdListen_Click()
{
    logic_.view.txtMsgTitle =
        QStringLiteral("#,  Date, Time, ID, C1,  C2,  C3,  C4, Temp, Freq, InputV, Vol, uS, uSC, uSCNew");
    logic_.captureReset(false);
    logic_.settings.txtMsg.clear();
    notify();
    const QString why = logic_.beginListening();
    if (!why.isEmpty()) {
        const QString text = why + QStringLiteral(": listening not started.");
        SetStatusPanel(text);
        setMsg(text + kCrLf);
    }
}

// While blocks are read or replayed it just raises the flag, which the read tests before its next
// block and the replay before its next line.
void LoggerCommands::cmdStop_Click()
{
    blStopRead = true;
    // A block read ("Get Data") writes its rows and closes its files at its end.
    if (!reading_)
        logic_.endListening();
    notify();
}

void LoggerCommands::cmdTest_Click()
{
    showFreqFlowTable();
}

namespace {

// The readout of a table lookup for 0 to 1.95 in steps of 0.05 (the step added each time, 40
// rows); a lookup that fails ends it with its reason.
QString lookupTable(const QString& title, const QString& separator, const RefTable& table, const char* name)
{
    QString text = title + kCrLf;
    for (double x = 0; x < 2; x += 0.05) {
        const Converted y = interpolate(table, x);
        if (!y.ok()) {
            const QString why = QString::fromLatin1(name) + QStringLiteral(" : ") + y.error->description;
            ShowStatus(y.error->errNo, why);
            // The rows worked out before the failing step are kept, so the text shows how far the
            // table reaches.
            return text + why + kCrLf;
        }
        text += FormatGeneral(x) + separator + FormatPicture(y.value, QStringLiteral("0.0000")) + kCrLf;
    }
    return text;
}

} // namespace

void LoggerCommands::showFreqFlowTable()
{
    setMsg(lookupTable(QStringLiteral("Freq,  Flow"), QStringLiteral("\t"), logic_.tables.refFlowPts,
                       "showFreqFlowTable"));
}

void LoggerCommands::showVolUsTable()
{
    setMsg(lookupTable(QStringLiteral("Vol,  uS"), QStringLiteral(",  "), logic_.tables.refUsPts, "showVolUsTable"));
}

// Opens the link itself if necessary, then goes through startDataCapture. Its result is not needed
// here, because a failed start has already shown its reason and enabled the commands.
void LoggerCommands::cmdListen2_Click()
{
    const std::shared_ptr<bool> alive = alive_;
    if (!shell().connected) {
        ConnectionCommands::instance().mnuConnect_Click(false, false);
        WaitMs(100);
        if (!*alive)
            return;
    }
    if (!shell().connected) {
        SetStatusPanel(QStringLiteral("Problem occured during connecting"));
        return;
    }
    SetStatusPanel(QStringLiteral("Connected"));
    startDataCapture(true, true);
}

// Also called by startDataCapture when listening cannot start, so it has to cope with listening
// that never began.
void LoggerCommands::cmdStop2_Click()
{
    blStopRead = true;
    // Listening ends here: its queued rows are written, its file closed and the link closed.
    if (stopListening)
        stopListening();
    // A block read in progress ends its block first; the read enables the commands at its end.
    if (!reading_)
        logic_.enableButtons(true, false);
    notify();
}

// Only raises the flags and returns at once. Running loops end at their own next test and close
// their files there.
void LoggerCommands::stopAll()
{
    blStopRead = true;
    logic_.view.buttons.cmdLogDataTag = QStringLiteral("LoggingStopped");
    logic_.view.buttons.cmdLogDataCaption = QStringLiteral("Log Data");
}

// An empty choice is written to the box as well, replacing the earlier path. The setting is then
// read back from the box, so the two agree.
void LoggerCommands::txtFlashFile_DblClick()
{
    const QString chosen = fileOpen ? fileOpen(QStringLiteral("Redur Programming file .pga"), QStringLiteral("*.pga"))
                                    : QString();
    logic_.setBoxText(QStringLiteral("txtFlashFile"), chosen);
    logic_.settings.values.gsFlashFile = logic_.boxText(QStringLiteral("txtFlashFile"));
    if (MainShell* main = MainShell::current())
        main->ResetCurDir();
    notify();
}

// Makes sure the port is open, waits for the unit to be heard, asks the user if it stays silent,
// then hands the file to flash. The button is off for the whole run, and each exit with the object
// still alive calls finish() to turn it on again.
void LoggerCommands::cmdFlash_Click()
{
    const QString file = logic_.boxText(QStringLiteral("txtFlashFile"));
    if (file.trimmed().isEmpty()) {
        setMsg(QStringLiteral("Please select flash file"));
        return;
    }
    // Live listening reads the same port: programming is refused while it runs.
    if (isListening && isListening()) {
        setMsg(QStringLiteral("Listening to the probes is running: press Stop before flashing a probe."));
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    logic_.view.buttons.cmdFlash = false;
    notify();
    const auto finish = [this] {
        logic_.view.buttons.cmdFlash = true;
        notify();
    };
    CommPort* port = core().MSComm1;
    if (!port || !port->isOpen()) {
        // The button reads "Disconnect" but the port was closed elsewhere: reset it, then connect.
        if (logic_.view.buttons.cmdConnectTag != QLatin1String("Disconnected"))
            cmdConnect_Click();
        cmdConnect_Click();
        if (!*alive)
            return;
        port = core().MSComm1;
        if (!port || !port->isOpen()) {
            prependMsg(QStringLiteral("Flash : The serial port is not open; nothing was sent."));
            finish();
            return;
        }
    }
    int reads = 0;
    bool heard = false;
    while (reads < kProbeWaitReads) {
        ++reads;
        const QByteArray got = port->input();
        // The two bytes have to come in a single read; bytes from separate reads are not added up.
        if (got.size() >= 2) {
            heard = true;
            break;
        }
        prependMsg(QString::number(reads) + QStringLiteral(" : ") + QStringLiteral("Data got is ")
                   + QString::fromLatin1(got));
        WaitMs(kProbeWaitMs);
        if (!*alive)
            return;
        // The port is fetched again after each wait because it may have gone in the meantime.
        // Without one there is nothing to flash through.
        port = core().MSComm1;
        if (!port) {
            finish();
            return;
        }
    }
    // Silence does not rule out flashing; the user decides. Going on after 250 empty reads numbers
    // the next message 251.
    if (!heard) {
        ++reads;
        if (Prompts::instance().message(
                QStringLiteral("PNII cannot talk to the Redur, do you want to continue flashing of the unit?"),
                Prompts::YesNo, Prompts::NoIcon, QStringLiteral("Flash"))
            != Prompts::Yes) {
            if (*alive)
                finish();
            return;
        }
        if (!*alive)
            return;
    }
    prependMsg(QString::number(reads) + QStringLiteral(" : ") + QStringLiteral("Flasing......"));
    if (flash)
        flash(file);
    if (!*alive)
        return;
    if (MainShell* main = MainShell::current())
        main->view().hideProgressBar();
    finish();
}

} // namespace vz::logger
