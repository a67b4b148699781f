#pragma once

// The two factory test loggers started from the register test panel: "VEZ LOG" (LogVezData) and
// "ADC Test" (LogAdcTest). Each sends one write that sets the device going, then reads what the
// device sends straight from the main serial port, decodes it into numbered lines, writes them
// to log files in the current folder and shows them in the panel's output box. A run listens
// for at most 600 cycles of one second.
//
// While a run listens it holds the register exchange busy: timer-driven reads (diagnostics,
// tank view, keep-alive) skip their turn instead of taking the device's bytes or having their
// replies mixed into the stream.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace vz::service {

// The panel controls a logger uses: the output box txtData2 and the "Stop Logging" check box.
class TestLoggerView {
public:
    virtual ~TestLoggerView();
    virtual QString outputText() const = 0;
    virtual void setOutputText(const QString& text) = 0;
    // chkStopLog: ticked during a run, it ends the listening after the current cycle.
    virtual bool stopLogChecked() const = 0;
    virtual void setStopLogChecked(bool checked) = 0;
};

inline constexpr int kTestLogCycles = 600;     // listening cycles of one second
inline constexpr int kAdcPrefixBytes = 9;      // the ADC reply's prefix
inline constexpr int kAdcBytesPerWrite = 200;  // ADC data bytes gathered before a log write

// The seven bytes of one VEZ frame, in arrival order.
using VezFrame = std::array<uint8_t, 7>;

// "DAC" (d1 d2) and "Freq" (d4 d5 d6), high byte first.
uint16_t VezDac(const VezFrame& f);
uint32_t VezFreq(const VezFrame& f);
// The frame's line in the VEZ log and in the VEZ table.
QString VezLogLine(int number, const VezFrame& f);
QString VezTableLine(int number, const VezFrame& f);

// VEZ frames from the bytes of successive reads. A frame that a read leaves unfinished is carried
// into the next read with its bytes, so it decodes the same however the stream was cut.
class VezDecoder {
public:
    struct Blocks {
        QString log;     // one log line a completed frame, each ended by CR LF
        QString table;   // one table line a completed frame, each ended by CR LF
        bool ended = false;  // a frame with Freq 65535 was completed
    };
    // Decodes read from position `from` on; an end frame counts only when endAllowed.
    Blocks decode(const QByteArray& read, int from, bool endAllowed);
    int frames() const { return number_; }  // the frame counter "#"

private:
    VezFrame bytes_{};
    int count_ = 0;
    int number_ = 0;
};

// ADC words from the bytes of successive reads: a byte at an even position above 0 of its read
// closes a word (it is the high byte, the byte before it the low byte). The text of the lines
// not yet written, the line counter and the byte counter carry over from read to read.
class AdcDecoder {
public:
    // Decodes read from position `from` on; returns the blocks due for the log (one after every
    // 200 bytes), each trimmed of blanks at its ends.
    QStringList decode(const QByteArray& read, int from);
    QString text() const { return text_; }
    int line() const { return line_; }

private:
    QString text_ = QStringLiteral("1, ");
    int line_ = 1;
    int bytes_ = 0;
};

// The decimal bytes of a frame, each followed by ", " (the request frames shown) or "," (the
// ADC prefix line).
QString DecimalList(const QByteArray& bytes, const QString& separator);

// The file name stamp: date "yymmdd" + "_" + time "hhmmss".
QString TestLogStamp();

// The panel 1 text of listening cycle t: "<what> : " + count + " Time lapsed : " + t + "s..."
// up to 60, then the minutes in the form "0.00" + "min...".
QString TestLogProgress(const QString& what, int count, int t);

// The loggers. address and value are the panel's entries (a value that fits a register).
// True when the run ended normally (also when "Stop Logging" ended it).
bool LogVezData(TestLoggerView& view, int32_t address, int32_t value);
bool LogAdcTest(TestLoggerView& view, int32_t address, int32_t value);

}  // namespace vz::service
