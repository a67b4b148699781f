#pragma once

// The reading test window's rules ("Reading Test", frmTest), without widgets:
//
// - The bench multimeter on a serial port of its own (msCommMMeter: "9600,N,8,1", text, DTR
//   off): its set-up (mAMeterProp) and the IQ log, one reading ("VAL1?") per tick of tmrLog
//   written as "dd/mm/yyyy;hh:mm:ss;value" under the header "Date;Time;IQ".
// - The read test: registers 124 to 129 of the current device read back to back until the
//   toggle is released or 100 readings in a row failed, every failure kept with its time.
// - The reset loop: registers 517 to 520 read back to back while its toggle is down, every
//   failure counted and logged.
//
// The loops run inside the toggle's click and let events through while they read, so that a
// second click (the release) ends them; a reading that fails at once is followed by a short
// pause with events running, so a release always gets through and the loop never spins.
//
// The meter's port: the "Comm Port" box holds a port number (1 is "ttyS0") or a system name or
// path ("ttyUSB0", "/dev/pts/3").

#include "platform/ports/CommPort.h"
#include "platform/system/Waiter.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vz::service {

inline constexpr int kFailListSize = 100;
inline constexpr int kReadTestFirst = 124;
inline constexpr int kReadTestCount = 6;
inline constexpr int kResetTxFirst = 517;
inline constexpr int kResetTxCount = 4;
// Ticks in a row without a reading after which logging ends.
inline constexpr int kSilentTicksToEnd = 3;

// What the logic sets on the window and reads from it.
class ReadingTestView {
public:
    virtual ~ReadingTestView();

    virtual QString commPortText() const = 0;  // txtCommPort
    virtual QString timeOutText() const = 0;   // txtTimeOut

    // The toggles: whether each is down, setting it without a click, and its caption.
    virtual bool logDown() const = 0;
    virtual void setLogDown(bool down) = 0;
    virtual void setLogCaption(const QString& text) = 0;
    virtual bool testDown() const = 0;
    virtual void setTestDown(bool down) = 0;
    virtual void setTestCaption(const QString& text) = 0;
    virtual bool resetDown() const = 0;
    virtual void setResetDown(bool down) = 0;
    virtual void setResetCaption(const QString& text) = 0;

    virtual void setNoOfTest(int index, const QString& text) = 0;  // labNoOfTest(0), (1)
    virtual void setTestTime(int index, const QString& text) = 0;  // labTestTime(0), (1)
    virtual void setMessage(const QString& text) = 0;              // labMsg

    // txtErrLog(0): replaced, extended at its end, shown.
    virtual void setErrLog(const QString& text) = 0;
    virtual void appendErrLog(const QString& text) = 0;
    virtual void showErrLog() = 0;
};

// One entry of the failure list: its number from 0 (empty: free) and the time of the failure.
struct FailEntry {
    QString sIndex;
    QString sWhen;
};

// The value text of a meter reply: the text after its first "?" (the whole reply without one),
// cut before its first "=" less two more characters (the line end before the meter's prompt).
// Nothing when the reply has no "=" or nothing stands before it.
std::optional<QString> IqValueText(const QString& reply);

// The IQ log's file for the name chosen in the file dialog: the chosen name cut after its last
// "." with "txt" added ("iq.csv" gives "iq.txt"), in the chosen file's folder; a name without
// "." gives the file "txt" there.
QString IqLogPathFor(const QString& chosen);

// One log line: "dd/mm/yyyy;hh:mm:ss;" + the value in the general number form.
QString IqLogLine(const QDateTime& at, double value);

// The meter port's system name from the "Comm Port" box; empty when the box names none.
QString MeterPortName(const QString& text);

class ReadingTest : public QObject {
    Q_OBJECT
public:
    explicit ReadingTest(ReadingTestView& view, QObject* parent = nullptr);
    ~ReadingTest() override;

    // Sets the meter up at the rate and range and checks them; true when the meter confirmed both.
    bool mAMeterProp(const QString& rate, uint8_t range);
    // "Initialise Fluke": mAMeterProp("M", 1); a failure is told on panel 1.
    void cmdIniMeter_Click();
    // The toggles' clicks: they read the toggle's state from the view.
    void togLog_Click();
    void togTest_Click();
    void togResetTx_Click();
    void cmdShowErrLog_Click();
    // One tick of tmrLog.
    void tmrLog_Timer();

    // The window closes: every loop is asked to stop, the log closed, the port closed.
    void Form_Unload();
    // An operation runs (a loop, a tick, the set-up): the window must wait before it goes.
    bool busy() const { return busy_ > 0; }

    // State, for the window and for tests.
    const std::array<FailEntry, kFailListSize>& FailList() const { return failList_; }
    double dNoOfTests() const { return dNoOfTests_; }
    double dTotalFailed() const { return dTotalFailed_; }
    bool logOpen() const { return log_.isOpen(); }
    QString logPath() const { return log_.fileName(); }
    CommPort& msCommMMeter() { return meter_; }
    bool timerActive() const { return tmrLog_.isActive(); }
    int timerInterval() const { return tmrLog_.interval(); }

signals:
    // Every operation has ended (the window may go now).
    void idle();

private:
    class Busy;

    int32_t RunReadTest();
    bool openMeterPort(QString* error);
    bool meterAttempt(const QString& rate, uint8_t range, int& polls);
    void send(const QString& command);
    QString received();
    bool OpenTestLogFile();
    void closeLog();
    void releaseLog();
    void endLogging(const QString& text);
    void pace(qint64 startedMs);

    ReadingTestView& view_;
    CommPort meter_;
    ClockTimer tmrLog_;
    QFile log_;
    std::array<FailEntry, kFailListSize> failList_{};
    double dNoOfTests_ = 0;
    double dTotalFailed_ = 0;
    bool blStopTest_ = false;
    bool testRunning_ = false;
    bool resetRunning_ = false;
    bool unloaded_ = false;
    int silentTicks_ = 0;
    int busy_ = 0;
};

}  // namespace vz::service
