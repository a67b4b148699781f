#include "link/DialUpModem.h"

#include "core/CoreState.h"
#include "core/Status.h"
#include "link/ConnectionManager.h"
#include "platform/ports/CommPort.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"
#include "shell/ProgressWindow.h"
#include "core/ShellState.h"

namespace vz {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kHangUp = QByteArrayLiteral("ATH");
const QString kDialUpModemCrLf = QStringLiteral("\r\n");
constexpr int kDialUpModemProgressCheckMs = 100;
constexpr int kModemIniCount = 16;


bool progressShown()
{
    return ProgressWindow::isLoaded() && frmStatus().isVisible();
}

double progressValue()
{
    return ProgressWindow::isLoaded() ? frmStatus().value() : 0;
}

bool hasResultText(const QByteArray& reply)
{
    for (const char* text : {kModemConnect, kModemBusy, kModemNoCarrier, kModemNoAnswer}) {
        if (reply.contains(text))
            return true;
    }
    return false;
}

void beep()
{
    if (MainShell* main = MainShell::current())
        main->view().beep();
}

// The failure texts in the order they are looked for: result text, redial text, give-up text.
struct FailureText {
    const char* result;
    const char* redial;
    const char* giveUp;
};
constexpr FailureText kFailures[] = {
    {kModemBusy, "Phone Number is Busy, system re-dials the number", "Phone Number is Busy, Try again later"},
    {kModemNoCarrier, "No Carrier, system re-dials the number", "No Carrier, Try again later"},
    {kModemNoAnswer, "No Answer, system re-dials the number", "No Answer, Try again later"},
};

} // namespace

QByteArray DialCommand(const QString& number)
{
    return QByteArrayLiteral("ATDT") + number.toLatin1() + kLineEnd;
}

bool IsDialString(const QString& number)
{
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u';' || u > 0xFF)
            return false;
    }
    return true;
}

// Step 2: the port's initialisation string; its answer does not stop the dialling. The string
// may hold a PIN, so it is never shown.
void DialUpModemService::initialiseModem(CommPort& port)
{
    const ShellState& sh = shell();
    if (!(sh.gbIniB4Connect && sh.giCommPort >= 1 && sh.giCommPort <= kModemIniCount))
        return;
    SetStatusPanel(QStringLiteral("Initialising Modem, Please Wait..."));
    port.output(sh.gsModemIni[size_t(sh.giCommPort - 1)].toLatin1() + kLineEnd);
    QByteArray answer;
    waitUntil(kInitReplyMs,
              [&] {
                  answer += port.input();
                  return answer.contains(kModemOk) || answer.contains("ERROR");
              },
              {WakeOn(&port, &CommPort::dataArrived)});
    SetStatusPanel(QStringLiteral("Response to initialisation: ")
                   + (answer.contains(kModemOk) ? QStringLiteral("OK") : QStringLiteral("ERROR")));
}

// Step 3: the number asked for; false when there is none, or it holds what no modem dials.
bool DialUpModemService::askNumber()
{
    number_ = Prompts::instance().input(QStringLiteral("Enter Phone Number:"), QStringLiteral("Dial Number"),
                                        shell().gsPhoneNo.trimmed());
    if (number_.isEmpty())
        return false;
    if (!IsDialString(number_)) {
        SetStatusPanel(QStringLiteral("Invalid phone number: only digits and dial characters are allowed."));
        return false;
    }
    return true;
}

namespace {

// Step 6.4: every failure text found in the reply is reported in turn (the redial text while a
// redial is left); an attempt that brought no result text within its limit counts as not
// answered. True when one was found: the attempt counts once.
bool reportFailures(const QByteArray& reply, bool redialLeft, bool timedOut)
{
    bool found = false;
    for (const FailureText& f : kFailures) {
        if (reply.contains(f.result) || (timedOut && f.result == kModemNoAnswer)) {
            SetStatusPanel(QLatin1String(redialLeft ? f.redial : f.giveUp));
            found = true;
        }
    }
    return found;
}

} // namespace

// Step 6.5: the attempt counted and, after a pause, the number dialled again while a redial is
// left; false when none is left.
bool DialUpModemService::redial(CommPort& port, int& n, int redials, QByteArray& reply, const QString& shownNumber)
{
    ++n;
    WaitMs(kRedialPauseMs);
    if (n > redials)
        return false;
    reply.clear();
    port.input();
    port.output(DialCommand(number_));
    SetStatusPanel(QString());
    if (progressShown())
        frmStatus().setMessage(QStringLiteral("Dialing Modem Number: ") + shownNumber + kDialUpModemCrLf
                               + QStringLiteral("Number of times dialed: ") + QString::number(n));
    return true;
}

// Step 6.6: no redial left: the modem hung up (DTR pulsed) and the port closed.
void DialUpModemService::hangUp(CommPort& port)
{
    beep();
    port.output(kHangUp);
    port.output(kHangUp);
    port.setDTREnable(true);
    port.setDTREnable(false);
    port.setDTREnable(dtrKept_);
    if (port.isOpen())
        port.close();
}

bool DialUpModemService::DialModem()
{
    ShellState& sh = shell();
    CommPort* port = core().MSComm1.data();
    if (!port) {
        ShowStatus(0, QStringLiteral("The serial port is not available."));
        return false;
    }

    // 1. The caller has closed the port just before.
    bool result = false;
    port->setPortName(SerialPortName(sh.giCommPort, sh.gsCommPortName));
    if (!port->open()) {
        ShowStatus(port->lastError(), port->lastErrorText());
        return false;
    }

    initialiseModem(*port);
    // 3. Nothing dialled without a number; the port stays open for the caller to close.
    if (!askNumber())
        return false;

    // 4.
    const QString shownNumber = number_.trimmed();
    port->output(DialCommand(number_));
    frmStatus().show();
    frmStatus().setMax(kProgressMax);
    frmStatus().setMessage(QStringLiteral("Dialing Modem Number: ") + shownNumber);

    // 5.
    bool taken = false;
    int n = 1;
    QByteArray reply;
    const int redials = sh.giNoOfReDial;

    // The progress window has no signal of its own when the user closes it: a check every 100 ms.
    ClockTimer check;
    check.setInterval(kDialUpModemProgressCheckMs);
    check.start();

    // 6.
    while ((n <= redials || progressValue() < kProgressMax) && progressShown() && !taken) {
        // 6.1 The modem's answer, up to the attempt's limit.
        const bool bounded = n <= redials;
        const bool answered = waitUntil(
            kAttemptLimitMs,
            [&] {
                reply += port->input();
                return hasResultText(reply) || !progressShown() || (!bounded && progressValue() >= kProgressMax);
            },
            {WakeOn(port, &CommPort::dataArrived), WakeOn(&check, &ClockTimer::timeout)});
        if (!progressShown())
            break;

        // 6.2
        if (reply.contains(kModemConnect)) {
            result = true;
            frmStatus().setMessage(QStringLiteral("Modem is on line"));
            taken = true;
            continue;
        }

        // 6.4 to 6.6: a failure redials while a redial is left, else hangs up and ends.
        if (reportFailures(reply, n < redials, bounded && !answered)) {
            taken = !redial(*port, n, redials, reply, shownNumber);
            if (taken)
                hangUp(*port);
        }
    }
    check.stop();

    // 7.
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
    return result;
}

} // namespace vz
