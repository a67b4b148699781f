#pragma once

// The main window's service buttons without widgets: the reading-time test ("Test"), "Show
// Timer Dialog", and the GSM modem initialisation on the main serial port. The window offers
// them with the service switch at access level 8; "ProfiBus" and "Vessel" only open windows.

#include <QString>

#include <array>
#include <cstdint>

namespace vz::service {

// The output box txtData2 of the main window, which the reading-time test writes.
class ServiceOutputView {
public:
    virtual ~ServiceOutputView();
    virtual QString outputText() const = 0;
    virtual void setOutputText(const QString& text) = 0;
    // False once the main window has gone; a running test then ends.
    virtual bool alive() const { return true; }
};

inline constexpr int kReadingTestRounds = 100;
inline constexpr int kReadingTestStepMs = 2000;

// The wait before round i (1 to 100): 2000 x i ms.
constexpr int ReadingTestWaitMs(int round)
{
    return kReadingTestStepMs * round;
}

// cmdTestTime_Click: after ever longer idle periods, identifies the device and block-reads the
// Info screen; each round writes "After <ms>s" and "Reading passed." or "Reading failed." with
// the protocol in use. A second click while the test runs does nothing.
void ReadingTimeTest(ServiceOutputView& view);
// True while a reading-time test runs.
bool ReadingTimeTestRunning();

// cmdFrmTimerDialog_Click: on a dial-up (1) or link-server (5) connection type, a new session
// end of the type's period from now, then the Connection Timer dialog, modal. Other types:
// nothing.
void ShowTimerDialog();

// One step of the GSM initialisation.
struct GsmStep {
    const char* command;
    int limitTicks;     // progress-window ticks (10 ms each) the step waits at most
    bool okReply;       // passes on "OK" in characters 3 and 4; otherwise on any reply
};
inline constexpr std::array<GsmStep, 5> kGsmSteps{{
    {"ATE0", 5000, true},
    {"AT+CFUN=1", 1000, true},
    {"AT+COPS=0", 1000, true},
    {"AT+CBST=7,0,1", 1000, true},
    {"ATS0=3", 1000, false},
}};

// Whether a step's reply passes.
bool GsmReplyPasses(const GsmStep& step, const QByteArray& reply);

// Command1_Click: the five steps on the main serial port, counted in the progress window's
// ticks; the first step that does not pass ends the sequence with a text (status panel 1 and
// the progress window, which stays open). True when every step passed (the progress window is
// unloaded then). A port that is not open gets a text and nothing is sent.
bool GsmInitialisation();

}  // namespace vz::service
