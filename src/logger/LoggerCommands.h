#pragma once

// The probe logger window's commands without widgets: the capture's start, "Connect" and
// "Disconnect" of the serial port, "Log Data" with its test frame generator, "Read from SD
// Card", "Get Data" and "Get LastBlockNo." with the SD-card block reader and its raw block log,
// "Plot Data" and "Arrange File" on a chosen block log, "Show Data", "Direct Connection" and
// "Listen" with their "Stop" buttons, "Clear", the "Test" readouts, and the probe programming of
// the "Flash" frame. The buttons' states are ProbeLogger::view's (ProbeLogger::enableButtons).
//
// The report tables, data files and live listening are reached through the hooks below, which
// the constructor joins to ProbeLogger; a hook left empty is skipped, except the replay, which
// then says plainly that it is not available.

#include "logger/ProbeLogger.h"
#include "platform/ports/KeptPortSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vz::logger {

// ---- The raw block log "Rillmoor_".

// "Rillmoor_" + "yymmdd" + "_" + "hhmmss" + "_MN" + modem number + ".log".
QString RawLogName(const QDateTime& now, const QString& modemNo);
// "Rillmoor_" + "yymmdd" + "_" + "hhmmss" + ".log": the log of "Get Data".
QString RawLogName(const QDateTime& now);
// "Addr,ID,CMD,No,1,2,...,512,CRC1,CRC2".
QString RawLogHeader1();
// "Addr,ID,CMD,No," and 23 times "D1," to "D22,", ending with ",".
QString RawLogHeader2();
// The block number, then every reply byte in decimal, each followed by ",".
QString RawLogBlockLine(int32_t blockNo, const QByteArray& reply);
QString RawLogFailureLine(int32_t blockNo);
// Register 26 x 65535 + register 27; -1000 when the sum passes 2147483647.
int32_t JoinLastBlock(uint16_t high, uint16_t low);
// The first block of a read from the "First Block" text: 1, or its leading number rounded
// (halves to even) when that is 2 or more.
int32_t FirstBlockOf(const QString& text);

// ---- The test frame generator's frames and its log "LogData_".

inline constexpr int kTestFrameBytes = 19;
inline constexpr int kTestsPerCycle = 7;
inline constexpr int kTestWaitSeconds = 300;
// Probe ID, 93, 14, seven values with frameValue as high byte and 1 to 7 as low byte, CRC.
QByteArray TestFrame(uint8_t probe, int32_t frameValue);
// Pairs of one test: 300000 / logInterval rounded (halves to even), plus 1.
int32_t TestPairsPerTest(int32_t logInterval);
QString LogDataName(const QDateTime& now);
QString LogDataHeader();
// Date and time, "," + label + "S" + pair, then the bytes of both frames, each after ",".
QString LogDataLine(const QDateTime& now, const QString& label, int32_t pair, const QByteArray& probe1,
                    const QByteArray& probe3);

class LoggerCommands {
public:
    explicit LoggerCommands(ProbeLogger& logic);
    // Ends a running generator, read or wait at its next check.
    ~LoggerCommands();
    LoggerCommands(const LoggerCommands&) = delete;
    LoggerCommands& operator=(const LoggerCommands&) = delete;

    // ---- Hooks to the work that processes and stores the data.
    // The record processing of one block (the reader's processing mode): ProbeLogger::manuABlockData.
    std::function<void(const QByteArray& reply, int32_t blockNo)> manuABlockData;
    // The replay of a raw block log; true when the whole log was replayed: rdPlotData (LogReplay.h).
    std::function<bool(const QString& path)> rdPlotData;
    // The report tables, damping state and row queues made new for a capture.
    std::function<void()> resetCaptureTables;
    // openDataFiles(True, blLive); true when the files are open.
    std::function<bool(bool blLive)> openDataFiles;
    // Writes the queued rows and closes the data files.
    std::function<void()> closeDataFiles;
    // Live listening: whether it runs, starting it (startDataCapture with blListen: the reason
    // when it cannot start, else empty) and ending it ("Stop" while blListenDirect is set).
    std::function<bool()> isListening;
    std::function<QString()> startListening;
    std::function<void()> stopListening;
    // The programming routine; vz::flash::flash unless replaced.
    std::function<std::optional<bool>(const QString& path)> flash;
    // The main window's open dialog (filter text, initial name); MainShell::FileOpen unless replaced.
    std::function<QString(const QString& filter, const QString& initial)> fileOpen;
    // The present date and time for file names and log lines.
    std::function<QDateTime()> now;
    // Called after every change the window must show.
    std::function<void()> changed;

    // ---- State.
    int32_t firstBlockNo = 0;
    int32_t lastBlockNo = 0;
    int32_t curBlockNo = 0;
    bool blStopRead = false;
    // The block reader hands each good block to manuABlockData ("Get Data").
    bool blProcessBlocks = false;
    // The blocks the last read got from the card; none: the read leaves no file behind.
    int32_t blocksRead = 0;
    QString rawLogPath;
    // A block read or a replay runs: the window's "Stop" leaves the commands to its end.
    bool reading() const { return reading_; }
    bool logging() const { return logic_.view.buttons.cmdLogDataTag == QLatin1String("Logging"); }

    // ---- Operations.
    // False when the data files, the raw block log or listening could not start (the text says
    // why; listening that did not start has run "Stop").
    bool startDataCapture(bool blListen, bool blOpenRawLog);
    int32_t getLastBlockNo();
    void rdDataFromSDCard();
    void loggingData();

    // ---- Click handlers.
    void cmdConnect_Click();
    void cmdLogData_Click();
    void cmdRdFromSDCard_Click();
    void cmdGetLastRd_Click();
    void cmdRdDataFromSDCard_Click(); // "Get Data"
    void cmdPlotData_Click();
    void cmdArrangeFile_Click();
    void cmdClear_Click();
    void cmdShowData_Click();
    void cmdListen_Click();
    void cmdStop_Click();    // "Stop" of the message frame
    void cmdListen2_Click(); // "Direct Connection"
    void cmdStop2_Click();   // the window's "Stop"
    void cmdTest_Click();
    // The test readouts: flow over frequency (refFlowPts) and conductivity over volume (refUsPts)
    // for 0 to 1.95 in steps of 0.05.
    void showFreqFlowTable();
    void showVolUsTable();
    void txtFlashFile_DblClick();
    void cmdFlash_Click();
    // The window closes: a running generator or block read ends at its next check.
    void stopAll();

private:
    void notify();
    void setMsg(const QString& text);
    // Panel 1 after a read that kept blocks: the folder its files are in.
    void sayWhereTheFilesWent();
    void prependMsg(const QString& line);
    bool openRawLog(const QString& path, bool withHeaders);
    void writeRawLine(const QString& line);
    void closeRawLog();
    QDateTime present() const;
    // The open dialog for a block log, trimmed; empty when nothing was chosen.
    QString chooseLog();
    // The data files of a capture closed when open (queued rows written first).
    void endDataFiles();
    // A read that cannot start: its data files closed, and those its start created removed.
    void discardDataFiles();
    // A read that got no block: its raw block log and data files closed, and those it created
    // removed.
    void discardReadFiles();

    ProbeLogger& logic_;
    QFile rawLog_;
    bool rawLogCreated_ = false;  // the raw block log was new when opened
    KeptPortSettings keptPortSettings_;  // the user's, while "Connect" has the port at its own speed
    bool reading_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vz::logger
