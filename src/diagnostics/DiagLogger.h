#pragma once

// The diagnostics window's log while it runs: "Log" pressed (the file asked for, its header
// written) and released, the record the tick builds (its start, the rows and output, the echo
// items) and writes at its end, the mapped echoes' line, and the file closed and opened again
// every minute so that what was written is on disk. A line that cannot be written stops the log
// with its reason on panel 1; the window and its poll go on.
//
// The tick calls beginRecord, addRowsAndOutput, addEchoItem and writeRecord in its order; what
// the log needs of the window goes through DiagLogHost.

#include "diagnostics/DiagControls.h"
#include "diagnostics/DiagLog.h"
#include "platform/system/Waiter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace vz::diag {

// What the log asks of the window.
class DiagLogHost {
public:
    virtual ~DiagLogHost();
    // The window's rows 0 to 13, whose labels and values the log records.
    virtual ParameterScreen& logScreen() = 0;
    // The controls' description changed.
    virtual void logControlsChanged() = 0;
    // Holds the poll (true) while the file dialog is up, and lets it go (false).
    virtual void holdPoll(bool hold) = 0;
};

class DiagLogger final : public QObject {
public:
    DiagLogger(DiagControls& controls, DiagLogHost& host);

    // togLog pressed (asks for the file and starts logging) or released (stops it).
    void togLog_Click(bool pressed);
    void tmrFileSaved_Timer();
    ClockTimer& tmrFileSaved() { return tmrFileSaved_; }
    // Stops logging: the file closed, the toggle up.
    void stop();
    // The window is unloaded: a log under way stops.
    void unload();

    // Records are written while the window polls (blLogRecords).
    void setRecording(bool on) { blLogRecords = on; }
    bool recording() const { return blLogRecords; }
    // A file is open and records are written.
    bool logging() const;

    // ---- The tick's record
    // The record's start: date, time, unit and serial number; no echo items yet.
    void beginRecord();
    // The rows shown and the output of this tick.
    void addRowsAndOutput(double outputValue, bool relayOn, int32_t switchSpan);
    // An echo of this tick for the record: kept as read, written out only when the record is
    // (the texts of 20 echoes cost more than the rest of the tick's logic).
    void addEchoItem(bool secondSet, int n, const EchoRecord& echo, double distScale, double sizeDivisor,
                     double gainDivisor)
    {
        echoItems_.push_back({secondSet, n, echo, distScale, sizeDivisor, gainDivisor});
    }
    // The record with its echo items, written when logging.
    void writeRecord();
    // The mapped echoes' line (",M1;..."), written when logging; a new record starts.
    void writeMapLine(const QString& mapText);

    bool isOpen() const { return logFile_.isOpen(); }
    QString path() const { return logFile_.path(); }
    int reopenMinutes() const { return logFile_.minutes(); }
    QString record() const { return recordText(); }

private:
    bool writeLogLine(const QString& line);
    std::vector<LogRow> logRows();
    // The record as written: its start, the rows and output fields, the echo items written.
    QString recordText() const;
    // A new record from now: its start, nothing after it.
    void startRecord();
    void changed() { host_.logControlsChanged(); }

    DiagControls& controls_;
    DiagLogHost& host_;
    DiagLogFile logFile_;
    ClockTimer tmrFileSaved_;
    bool blLogRecords = false;
    struct EchoItem {
        bool secondSet;
        int n;
        EchoRecord echo;
        double distScale;
        double sizeDivisor;
        double gainDivisor;
    };
    std::vector<EchoItem> echoItems_;  // the echo items of this tick's record
    // The record (gsLogRecord) kept as what it is made of, and written out as text only when a
    // line is written: most ticks write none.
    struct RowFields {
        std::vector<LogRow> rows;
        int32_t model;
        double distFactor;
        double outputValue;
        bool relayOn;
        int32_t switchSpan;
    };
    struct Record {
        QDateTime when;
        int32_t deviceId = 0;
        QString serialNo;
        std::vector<RowFields> fields;
        std::vector<EchoItem> echoes;
    };
    Record record_;
};

}  // namespace vz::diag
