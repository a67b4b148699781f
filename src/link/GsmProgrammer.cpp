/*
 * Drives an AT-command modem through one blocking run at a time, either storing settings or
 * reading them back, and reports progress to the view. A run starts in beginRun, which claims the
 * port and checks the speed, continues with openAt and a series of exchange calls, and closes with
 * end. The port pointer, the step time and the opened-here flag belong to the run and are set up
 * by begin. Once begin has succeeded, every way out has to pass through end, or the controls stay
 * disabled and later runs are refused.
 */
#include "link/GsmProgrammer.h"

#include "core/CoreState.h"
#include "platform/ports/CommPort.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"

#include <QScopedValueRollback>

namespace vz {

namespace {

const QString kGsmProgrammerCrLf = QStringLiteral("\r\n");
const QString kCommsError = QStringLiteral("Communications & OR Modem Error!");
const QString kUnableToCommunicate =
    QStringLiteral("Unable to communicate with modem.. please check your connections, comm ports & settings");

struct PreResetCommand {
    const char* command;
    const char* text;
};

// The order matters: six settings are switched off and stored with at&w, then at&f recalls the
// factory profile and the second at&w stores that. The texts carry their own ordinals, so moving a
// row means renumbering them.
constexpr PreResetCommand kPreReset[] = {
    {"at+wopen=0", "1st Command Sent"}, {"at+wind=0", "2nd Command Sent"},  {"at+cmee=0", "3th Command Sent"},
    {"at+creg=0", "4th Command Sent"},  {"at+cgreg=0", "5th Command Sent"}, {"at+cgerep=0", "6th Command Sent"},
    {"at&w", "7th Command Sent"},       {"at&f", "8th Command Sent"},       {"at&w", "9th Command Sent"},
};

}  // namespace

GsmProgrammerView::~GsmProgrammerView() = default;

// The view is held by reference and must outlive this object.
GsmProgrammer::GsmProgrammer(GsmProgrammerView& view) : view_(view) {}

// Surrounding blanks are dropped and the rest must be ASCII digits: " 9600 " gives "9600", while
// "9600;" or "+9600" gives an empty text.
QString GsmProgrammer::checkedSpeed(const QString& text)
{
    const QString speed = text.trimmed();
    if (speed.isEmpty() || speed.size() > 7)
        return {};
    for (const QChar c : speed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    }
    // At most seven digits reach this point, so the conversion cannot overflow; it turns away "0"
    // and "000".
    return speed.toLongLong() > 0 ? speed : QString();
}

int GsmProgrammer::stepMs() const
{
    return view_.speedText() == QStringLiteral("9600") ? kSlowStepMs : kFastStepMs;
}

void GsmProgrammer::append(const QString& text)
{
    view_.setTranscript(view_.transcript() + text);
}

// Returns whatever arrived during one step time, possibly an empty or partial reply; callers judge
// it by searching for a fixed text. An empty text also results when the port is missing or closed.
QString GsmProgrammer::exchange(const QString& command)
{
    if (!port_ || !port_->isOpen())
        return {};
    // Discards bytes still waiting, such as the answers to the pre-reset list, which cmdPre_Click
    // never reads; a leftover "OK" would otherwise pass for this command's reply.
    port_->input();  // the reply is what arrives after this command
    port_->output((command + kGsmProgrammerCrLf).toLatin1());
    // One step time; the modem's answer arrives meanwhile over the line.
    waitUntil(stepMs_, [] { return false; });
    // The port object may be destroyed during the wait; the QPointer is then null.
    if (!port_)
        return {};
    return QString::fromLatin1(port_->input());
}

QString GsmProgrammer::beginRun()
{
    // No end here: a refused begin means another run is active, and ending would close that run's
    // port and clear its state.
    if (!begin())
        return {};
    const QString speed = checkedSpeed(view_.speedText());
    if (speed.isEmpty()) {
        refuseSpeed();
        end();
        return {};
    }
    // openedHere_ is still false at this point, so the end below leaves the already open port as
    // it is.
    if (port_ && port_->isOpen()) {
        portInUse();
        end();
        return {};
    }
    return speed;
}

bool GsmProgrammer::begin()
{
    if (running_)
        return false;
    running_ = true;
    port_ = core().MSComm1;
    openedHere_ = false;
    view_.setControlsEnabled(false);
    // Fixed for the whole run, so each exchange waits equally long whatever the speed box says
    // later.
    stepMs_ = stepMs();
    for (int step = 1; step <= 3; ++step)
        view_.setStepLamp(step, kLampIdle);
    return true;
}

void GsmProgrammer::end()
{
    // Only a port this run opened is closed: a port the main window holds open carries a
    // connection that this window must not cut.
    if (port_ && openedHere_ && port_->isOpen())
        port_->close();
    openedHere_ = false;
    port_ = nullptr;
    view_.setControlsEnabled(true);
    running_ = false;
}

// After a false return the caller still has to call end, which closes the port if it was opened
// before the failure.
bool GsmProgrammer::openAt(const QString& speed)
{
    if (!port_) {
        append(QStringLiteral("No comms port is set up.") + kGsmProgrammerCrLf);
        return false;
    }
    if (!port_->open()) {
        append(QStringLiteral("Unable to open comms port %1: %2").arg(port_->portName(), port_->lastErrorText()) + kGsmProgrammerCrLf);
        return false;
    }
    // Set before the settings are tried, so that a port refusing the speed is still closed by end.
    openedHere_ = true;
    if (!port_->setSettings(speed + QStringLiteral(",N,8,1"))) {
        append(QStringLiteral("Comms port %1 refused the speed %2.").arg(port_->portName(), speed) + kGsmProgrammerCrLf);
        return false;
    }
    return true;
}

void GsmProgrammer::refuseSpeed()
{
    view_.setStatusLamp(kLampFailed);
    view_.setStatusText(QStringLiteral("Invalid Speed"));
    view_.setTranscript(QStringLiteral("The speed must be a number such as 9600 or 19200 (digits only); nothing was sent."));
}

void GsmProgrammer::portInUse()
{
    Prompts::instance().message(QStringLiteral("Comms port ") + (port_ ? port_->portName() : QString())
                                + QStringLiteral(" is already in use"));
    view_.setStatusText(kCommsError);
    view_.setTranscript(kUnableToCommunicate);
}

// Sends the list without looking at any answer: nine rows at 500 ms each take about 4.5 seconds.
void GsmProgrammer::cmdPre_Click()
{
    append(QStringLiteral("Turnning TCP/IP Off ...") + kGsmProgrammerCrLf);
    for (const PreResetCommand& row : kPreReset) {
        if (port_ && port_->isOpen())
            port_->output((QString::fromLatin1(row.command) + kGsmProgrammerCrLf).toLatin1());
        append(QString::fromLatin1(row.text) + kGsmProgrammerCrLf);
        WaitMs(kPreResetWaitMs);
    }
    append(QStringLiteral("Program successful"));
}

// The typed speed is not used to reach the modem, only as the value programmed in the third step.
// With "9600" in the box and a modem answering at 9600, the run makes five exchanges of 2222 ms
// plus the 4.5 second list, about 15.6 seconds.
void GsmProgrammer::Program()
{
    const QString speed = beginRun();
    if (speed.isEmpty())
        return;
    int successes = 0;
    view_.setStatusText(QStringLiteral("Verifying Communications....."));
    view_.setStatusLamp(kLampRunning);
    if (!openAt(QStringLiteral("19200"))) {
        end();
        return;
    }
    int speedFound = 19200;
    view_.setStatusText(QStringLiteral("Establishing Auto-Baud Settings..."));
    view_.setTranscript(QStringLiteral("establishing auto-baud rate...") + kGsmProgrammerCrLf);
    QString reply = exchange(QStringLiteral("AT"));
    bool autoBaudFailed = false;
    if (!reply.contains(QStringLiteral("OK"))) {
        // The port stays open and only its speed changes for the second attempt.
        if (!port_->setSettings(QStringLiteral("9600,N,8,1"))) {
            end();
            return;
        }
        speedFound = 9600;
        reply = exchange(QStringLiteral("AT"));
        autoBaudFailed = !reply.contains(QStringLiteral("OK"));
    }
    append(reply);
    if (!autoBaudFailed && reply.contains(QStringLiteral("OK"))) {
        view_.setStatusLamp(kLampPassed);
        view_.setStatusText(QStringLiteral("Communications OK..."));
        ++successes;
        append(QStringLiteral("Auto-Baud successful @ %1...").arg(speedFound) + kGsmProgrammerCrLf + kGsmProgrammerCrLf);
        cmdPre_Click();

        struct Step {
            int lamp;
            QString label, intro, command, passed, failed;
        };
        // The baud rate row has to stay last: the port keeps the speed found above, so once the
        // modem has switched to another one, further commands would not be understood.
        const Step steps[] = {
            {1, QStringLiteral("Programming Auto Answer..."), QStringLiteral("Programming automatic answer..."),
             QStringLiteral("ATS0=2;&w"), QStringLiteral("Automatic Answer Is SET"),
             QStringLiteral("Automatic Answer NOT SET!")},
            {2, QStringLiteral("Programming Reset Interval..."),
             QStringLiteral("Programming modem reset interval of 2 hours..."),
             QStringLiteral("AT+WRST=1,\"002:00\";&w"), QStringLiteral("Modem Reset Interval of 2 hours SET"),
             QStringLiteral("Modem Reset Interval is NOT SET!")},
            {3, QStringLiteral("Programming Baud Rate ..."), QStringLiteral("Programming baud rate of: ") + speed,
             QStringLiteral("AT+IPR=") + speed + QStringLiteral(";&w"), QStringLiteral("Modem Baud Rate Of ") + speed,
             QStringLiteral("Modem Baud Rate NOT SET!")},
        };
        // A failed step does not stop the ones after it.
        for (const Step& s : steps) {
            if (s.lamp == 1)
                view_.setStatusLamp(kLampRunning);
            view_.setStatusText(s.label);
            view_.setStepLamp(s.lamp, kLampRunning);
            append(s.intro + kGsmProgrammerCrLf);
            const QString answer = exchange(s.command);
            const bool ok = answer.contains(QStringLiteral("OK"));
            view_.setStepLamp(s.lamp, ok ? kLampPassed : kLampFailed);
            if (ok)
                ++successes;
            append(answer + (ok ? s.passed : s.failed) + kGsmProgrammerCrLf + kGsmProgrammerCrLf);
        }
        // Four means the auto-baud reply plus all three steps. If only automatic answer fails, the
        // count is 3 and the run shows FAIL, although the other two settings were accepted.
        const bool pass = successes == 4;
        view_.setStatusLamp(pass ? kLampPassed : kLampFailed);
        view_.setStatusText(pass ? QStringLiteral("Modem Programming PASS") : QStringLiteral("Modem Programming FAIL"));
    } else {
        view_.setStatusLamp(kLampFailed);
        view_.setStatusText(kCommsError);
        view_.setTranscript(reply + kUnableToCommunicate);
    }
    end();
}

// Unlike Program, this opens the port at the typed speed and tries no other, so the first AT
// already tests that speed.
void GsmProgrammer::Verify()
{
    const QString speed = beginRun();
    if (speed.isEmpty())
        return;
    int successes = 0;
    view_.setStatusText(QStringLiteral("Verifying Settings....."));
    view_.setStatusLamp(kLampRunning);
    if (!openAt(speed)) {
        end();
        return;
    }
    view_.setStatusText(QStringLiteral("Verifying Communications..."));
    view_.setTranscript(QStringLiteral("Attempting modem read...") + kGsmProgrammerCrLf);
    const QString reply = exchange(QStringLiteral("AT"));
    append(reply);
    if (!reply.contains(QStringLiteral("OK"))) {
        view_.setStatusLamp(kLampFailed);
        view_.setStatusText(QStringLiteral("Communications Error"));
        view_.setTranscript(
            QStringLiteral("Unable to communicate with modem, please check your communication settings & baud rate"));
        // Lamp 3 is the baud rate lamp; no answer at the typed speed counts against that setting,
        // and the remaining checks are skipped.
        view_.setStepLamp(3, kLampFailed);
        end();
        return;
    }
    view_.setStatusLamp(kLampPassed);
    view_.setStatusText(QStringLiteral("Communications OK.."));
    ++successes;
    append(QStringLiteral("Modem read successfull...") + kGsmProgrammerCrLf + kGsmProgrammerCrLf);

    struct Check {
        int lamp;
        QString label, intro, command;
        QStringList expected;
        QString passed, failed;
    };
    // The answer to ATS0? is a three-digit number, so a ring count of 2 reads "002". The interval
    // stored as "002:00" is recognised by its "2:00" part together with the "+WRST:" prefix.
    const Check checks[] = {
        {1, QStringLiteral("Verifying Auto Answer..."), QStringLiteral("Testing automatic answer..."),
         QStringLiteral("ATS0?"), {QStringLiteral("002")}, QStringLiteral("Automatic Answer Enabled!"),
         QStringLiteral("Automatic Answer Disabled!")},
        {2, QStringLiteral("Verifying Reset Interval..."), QStringLiteral("Verifying modem reset interval..."),
         QStringLiteral("AT+WRST?"), {QStringLiteral("+WRST:"), QStringLiteral("2:00")},
         QStringLiteral("Modem reset interval OK!"), QStringLiteral("Modem reset interval FAIL!")},
        {3, QStringLiteral("Verifying Baud Rate..."), QStringLiteral("Verifying modem baud rate..."),
         QStringLiteral("AT+IPR?"), {view_.speedText()}, QStringLiteral("Modem baud rate OK"),
         QStringLiteral("Modem baud rate FAIL!")},
    };
    for (const Check& c : checks) {
        view_.setStatusLamp(kLampRunning);
        view_.setStatusText(c.label);
        view_.setStepLamp(c.lamp, kLampRunning);
        append(c.intro + kGsmProgrammerCrLf);
        const QString answer = exchange(c.command);
        // Every expected text must occur somewhere in the answer, in any order; an empty answer
        // therefore fails.
        bool ok = true;
        for (const QString& e : c.expected)
            ok = ok && answer.contains(e);
        view_.setStepLamp(c.lamp, ok ? kLampPassed : kLampFailed);
        if (ok)
            ++successes;
        append(answer + (ok ? c.passed : c.failed) + kGsmProgrammerCrLf + kGsmProgrammerCrLf);
    }
    // One for the AT reply and one for each of the three checks.
    const bool pass = successes == 4;
    view_.setStatusLamp(pass ? kLampPassed : kLampFailed);
    view_.setStatusText(pass ? QStringLiteral("Modem Verification Test PASS") : QStringLiteral("Modem Verification Test FAIL"));
    end();
}

}  // namespace vz
