#pragma once

// The probe logger's data files: the live primary file "RedurLog_", the SD primary file
// "SDCardData_" with its companion "RedurData_", the line writer with its roll-over, the row
// writer that merges the records of up to four probes into one line per time step (and keeps the
// message list), and the companion summary rows. The clock and the output folder are given, so
// that tests fix both.

#include "logger/LoggerSettings.h"
#include "logger/SampleReports.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace vz::logger {

inline constexpr int kQueueSlots = 50;
inline constexpr double kRollOverLines = 65534;

// The headers of the three files.
QString LiveHeaderLine();
QString SdHeaderLine();
QString CompanionHeaderLine(bool testPhase);
// The folder of the logger's files (raw block logs, data, report and log files): the user's data
// folder, where the program keeps its other data files.
QString LoggerFilesFolder();
// Makes the folder when it is LoggerFilesFolder() and not there yet (on first use); any other
// folder is the caller's, used as it is.
void MakeLoggerFilesFolder(const QString& folder);

// The modem number as it may stand in a file name: only A-Z, a-z, 0-9, "_" and "-" kept.
QString FileNameSafe(const QString& text);

class ProbeDataFiles {
public:
    ProbeDataFiles(const LoggerValues& settings, SampleReports& reports, QString& txtMsg);
    ~ProbeDataFiles();
    ProbeDataFiles(const ProbeDataFiles&) = delete;
    ProbeDataFiles& operator=(const ProbeDataFiles&) = delete;

    // The present time and the folder the files go to (the user's data folder by default).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    QString folder = LoggerFilesFolder();
    // Lets pending window events run (the row writer's last step); nothing by default.
    std::function<void()> processEvents;

    // Opens the primary file of the kind (and in SD captures the companion file) and writes the
    // start line and headers. blNewSession: a capture start (False: a roll-over). False with
    // lastError() naming the file when it cannot be opened or written.
    bool openDataFiles(bool blNewSession, bool blLive);
    // One line to the primary file, and the roll-over at every multiple of 65534 counted lines.
    bool writeDataLine(const QString& text, bool blLive);
    // Queues, merges and writes the rows (see the class comment); blFlush writes every queued row.
    void writeProbeRow(bool blLive, bool blFlush);
    // The companion rows of the test that has just ended.
    void wrDemoData();

    void closePrimaryDataFile();
    void closeCompanionDataFile();
    // A capture that cannot start: the files its start created are closed and removed (a file
    // that was there before and was only appended to stays).
    void discardCreatedFiles();
    bool primaryOpen() const { return primary_ != nullptr; }
    QString primaryPath() const { return primary_ ? primary_->fileName() : QString(); }
    QString companionPath() const { return companion_ ? companion_->fileName() : QString(); }

    // The capture reset: queues empty (parts 0 to 2, and part 3 too when asked), counts 0.
    void resetQueues(bool withMessages);

    // The first failure to open or write a file since the last clearError; empty when none.
    QString lastError() const { return lastError_; }
    void clearError() { lastError_.clear(); }

    int32_t dataFileCount = 0;
    double dataLineCount = 0;
    bool blDataFilesOpen = false;
    bool blReadViaLink = false;
    QString gsModemNo;
    QDateTime testStartTime;
    // rowQueue(probe, slot, part)
    std::array<std::array<std::array<QString, 4>, kQueueSlots>, 4> rowQueue;
    std::array<int16_t, 4> queueCount{};
    int16_t probeCount = 0;

    struct RowLayout {
        int secondPart = 2;
        QString emptyData = QString(15, QLatin1Char(','));
        QString emptySecond = QString(34, QLatin1Char(','));
        bool live = true;
    };
    RowLayout rowLayout;

private:
    bool openFile(std::unique_ptr<QFile>& file, const QString& name);
    bool writeLine(QFile* file, const QString& text);
    QString buildRow(int slot, const QString& prefix, int& present, QString& message) const;
    void insertMessage(const QString& message);
    void advanceQueues();
    void flushQueues(const QString& rowPrefix, const QString& messagePrefix);
    void fail(const QString& text);

    const LoggerValues& settings_;
    SampleReports& reports_;
    QString& txtMsg_;
    std::unique_ptr<QFile> primary_;
    std::unique_ptr<QFile> companion_;
    bool primaryLive_ = true;
    QString lastPrimaryName_;
    QString lastError_;
    // The files created since the capture's start.
    QStringList createdFiles_;
};

} // namespace vz::logger
