#pragma once

// The GSM modem programmer's logic: AT command lines over the main window's serial port to a
// GSM data modem cabled to the PC. Program finds the speed the modem answers at (19200, then
// 9600), sends the fixed reset list, and programs automatic answer, a reset every 2 hours and
// the serial speed, each stored with "&w"; Verify reads the three settings back. Every step
// waits one step time (2222 ms when the speed box reads "9600", 1222 ms otherwise) and tests the
// reply for a fixed text. The window is a thin view over this.
//
// The speed box's text is the only typed input that reaches a command. It must be a plain
// number (digits only, at most 7), so that nothing typed can end the command or add another;
// any other text is refused before the port is touched.

#include "platform/ports/CommPort.h"

#include <QPointer>
#include <QString>

#include <cstdint>

namespace vz {

// Lamp fill colours, 0x00BBGGRR.
inline constexpr uint32_t kLampIdle = 0x00000000;
inline constexpr uint32_t kLampRunning = 0x0000FFFF;
inline constexpr uint32_t kLampPassed = 0x0000FF00;
inline constexpr uint32_t kLampFailed = 0x000000FF;

// What the programmer shows.
class GsmProgrammerView {
public:
    virtual ~GsmProgrammerView();
    virtual QString speedText() const = 0;                       // spdCombo's text
    virtual void setControlsEnabled(bool enabled) = 0;           // progGSMBtn, verifyGSMBtn, spdCombo
    virtual void setStepLamp(int step, uint32_t colour) = 0;     // statLED1 to statLED3 (step 1 to 3)
    virtual void setStatusLamp(uint32_t colour) = 0;             // statusLED
    virtual void setStatusText(const QString& text) = 0;         // statusLbl
    virtual QString transcript() const = 0;                      // respTxtbox
    virtual void setTranscript(const QString& text) = 0;
};

class GsmProgrammer {
public:
    static constexpr int kFastStepMs = 1222;
    static constexpr int kSlowStepMs = 2222;
    static constexpr int kPreResetWaitMs = 500;

    explicit GsmProgrammer(GsmProgrammerView& view);

    // progGSMBtn_Click and verifyGSMBtn_Click. Nothing while a run is going on.
    void Program();
    void Verify();
    // cmdPre_Click: the pre-reset list (Program runs it between auto-baud and auto answer).
    void cmdPre_Click();

    bool running() const { return running_; }
    // The step time of the current speed box text.
    int stepMs() const;
    // The speed box text as a plain number, or "" when it is not one.
    static QString checkedSpeed(const QString& text);

private:
    // Writes the command line, waits one step and returns everything the port received.
    QString exchange(const QString& command);
    void append(const QString& text);
    bool begin();
    // The start of Program and Verify: the speed checked, the port free; the speed to use, or
    // an empty text when the run does not start (then already ended).
    QString beginRun();
    void end();
    bool openAt(const QString& speed);
    void refuseSpeed();
    void portInUse();

    GsmProgrammerView& view_;
    QPointer<CommPort> port_;
    bool openedHere_ = false;
    bool running_ = false;
    int stepMs_ = kFastStepMs;
};

}  // namespace vz
