/*
 * Runs three jobs for the main window: a repeated idle-then-read test, the start of a timed
 * session, and a fixed sequence of modem commands. The test and the modem sequence wait in the
 * middle of their work, and the window, view or port may go during such a wait. So pointers and
 * windows are looked up or tested again after each wait. The modem sequence sends a command,
 * collects the reply in gsmReply, judges it with GsmReplyPasses and stops at the first failure.
 * Its time limits are read from the progress window's bar, so that window must be open while it
 * runs.
 */
#include "service/ServiceButtons.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "link/ConnectionTimer.h"
#include "link/LinkState.h"
#include "params/ParameterScreen.h"
#include "platform/ports/CommPort.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/ProgressWindow.h"

#include <QPointer>

#include <algorithm>

namespace vz::service {

namespace {

const QString kServiceButtonsCrLf = QStringLiteral("\r\n");

// Handed out by reference so that ReadingTimeTest can set the same flag that
// ReadingTimeTestRunning reports.
bool& readingTestRunning()
{
    static bool running = false;
    return running;
}

// The Info screen's first value box shows a successful read after its block read.
bool infoReadPassed()
{
    // An Info screen that is already open keeps its loaded parameters; a newly opened one needs
    // them loaded for the current model before the block read has rows to fill.
    SetupFormWindows& windows = SetupFormWindows::instance();
    auto* info = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Info));
    if (!info) {
        info = windows.openSetupForm(FormId::Info);
        if (info)
            windows.loadInfoParameters(shell().identity.ModelCode);
    }
    windows.blockReadInfo(true);
    // The window may have gone while it was read.
    info = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Info));
    // The result is taken from the colour of the first box, so a missing window or box counts as a
    // failed read.
    ParamComboBox* first = info ? info->cboParameter(0) : nullptr;
    return first && first->BackColor() == kRowOk;
}

// The reply of one GSM step: waits until more than 4 bytes are in or the progress window's bar
// reaches the step's limit, then takes everything received. The bar is counted in ticks that
// may lag behind the clock on a busy machine, so the wait also ends at twice the limit's time.
QByteArray gsmReply(const QPointer<CommPort>& port, QByteArray carried, int limitTicks, bool* windowClosed)
{
    // For ATE0 the limit is 5000 ticks of 10 ms, so the bound lies 100 s ahead; the 2LL keeps the
    // product in 64 bits.
    const qint64 bound = Clock::instance().nowMs() + 2LL * limitTicks * ProgressWindow::kTickMs;
    for (;;) {
        if (!port || !port->isOpen())
            return {};
        // Bytes the caller has already taken count too. The "OK" test looks at bytes 3 and 4, so
        // five bytes are enough to judge a reply that starts with CR LF.
        if (carried.size() + port->inBufferCount() > 4)
            break;
        if (!ProgressWindow::isLoaded()) {
            *windowClosed = true;
            // The flag tells a closed window apart from a step without an answer, since both
            // return nothing.
            return {};
        }
        const double ticks = frmStatus().value();
        const qint64 now = Clock::instance().nowMs();
        if (ticks >= limitTicks || now >= bound)
            break;
        // With the bar at 400 of 1000 ticks, 600 are left and the wait is 6000 ms, or less if the
        // clock bound comes first. The loop then looks at the bar again, as it may have lagged.
        const qint64 ms = std::min<qint64>(qint64((limitTicks - ticks) * ProgressWindow::kTickMs), bound - now);
        // At least one tick is waited, so a remainder near zero cannot turn the loop into a busy
        // spin.
        waitUntil(int(std::max<qint64>(ms, ProgressWindow::kTickMs)),
                  [&port, &carried] {
                      return !port || carried.size() + port->inBufferCount() > 4 || !ProgressWindow::isLoaded();
                  },
                  {WakeOn(port.data(), &CommPort::dataArrived)});
    }
    return port ? carried + port->input() : carried;
}

// A reply as the user may read it: line ends and other control characters as blanks.
QString printable(const QByteArray& reply)
{
    QString text = QString::fromLatin1(reply);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    // Runs of blanks shrink to one and the ends are trimmed: CR LF "ERROR" CR LF is shown as
    // "ERROR".
    return text.simplified();
}

void gsmFailed(const QString& text)
{
    ShowStatus(0, text);
    if (ProgressWindow::isLoaded())
        frmStatus().setMessage(text);
}

}  // namespace

ServiceOutputView::~ServiceOutputView() = default;

bool ReadingTimeTestRunning()
{
    return readingTestRunning();
}

void ReadingTimeTest(ServiceOutputView& view)
{
    bool& running = readingTestRunning();
    // The waits below can let another click in, so the flag turns away a nested run.
    if (running)
        return;
    running = true;
    // 1.
    view.setOutputText(QString());
    // 2.
    for (int i = 1; i <= kReadingTestRounds; ++i) {
        // The waits grow from 2 s to 200 s; over 100 rounds they add up to 10,100 s, about 2 hours
        // 48 minutes without the reads.
        WaitMs(ReadingTestWaitMs(i));
        // Tested after the wait and again after the read, as the window can go during either.
        // Leaving by break rather than return makes sure the running flag is cleared below.
        if (ProgramEnding() || !view.alive())
            break;
        view.setOutputText(view.outputText() + QStringLiteral("After ") + QString::number(ReadingTestWaitMs(i))
                           + QStringLiteral("s") + kServiceButtonsCrLf);
        UnitIdentification::instance().readAmpModel(shell().glDeviceID);
        // This read alone decides between passed and failed; what readAmpModel achieved is not
        // looked at here.
        const bool passed = infoReadPassed();
        if (ProgramEnding() || !view.alive())
            break;
        if (passed)
            view.setOutputText(view.outputText() + QStringLiteral("Reading passed.") + kServiceButtonsCrLf + kServiceButtonsCrLf);
        else
            view.setOutputText(view.outputText() + QStringLiteral("Reading failed.") + kServiceButtonsCrLf
                               + QStringLiteral("Protocol used = ") + QString::number(shell().giProtocolID) + kServiceButtonsCrLf
                               + kServiceButtonsCrLf);
    }
    running = false;
}

void ShowTimerDialog()
{
    const ShellState& sh = shell();
    // 1.
    if (sh.gbyCommType != 1 && sh.gbyCommType != 5)
        return;
    // 2.
    const double hours = sh.gbyCommType == 5 ? sh.gdGPRSConPeriod : sh.gdModemConPeriod;
    // 3.
    LinkState& ls = linkState();
    // The end is stored before the dialog opens, because showModal holds this method until the
    // dialog closes. A period of 0.5 hours gives 1800 seconds remaining.
    const SessionEnd end = ComputeSessionEnd(ls.currentDateTime(), hours);
    ls.msEndTime = end.endTime;
    ls.mdtEndDate = end.endDate;
    ls.mdSecondsRemained = hours * 3600.0;
    // 4.
    frmConTimer::showModal();
}

bool GsmReplyPasses(const GsmStep& step, const QByteArray& reply)
{
    // CR LF "OK" CR LF passes, as "OK" stands at offsets 2 and 3. A reply beginning directly with
    // "OK", or with an echoed command, does not.
    if (step.okReply)
        return reply.size() >= 4 && reply.mid(2, 2) == "OK";
    return !reply.isEmpty();
}

bool GsmInitialisation()
{
    // A guarded pointer, because the port object may be destroyed while a step waits.
    QPointer<CommPort> port = core().MSComm1;
    if (!port || !port->isOpen()) {
        ShowStatus(0, QStringLiteral("The main serial port is not open: connect over a serial port (or open the port) "
                                     "with the GSM modem on it first."));
        return false;
    }
    // 1.
    ProgressWindow& window = frmStatus();
    // The maximum stays at the first step's 5000 ticks, so the later steps, limited to 1000, fill
    // at most a fifth of the bar before they time out.
    window.setMax(kGsmSteps[0].limitTicks);
    window.setValue(0);
    window.show();
    // 2. to 4.
    for (size_t s = 0; s < kGsmSteps.size(); ++s) {
        const GsmStep& step = kGsmSteps[s];
        const QString command = QString::fromLatin1(step.command);
        if (!port || !port->isOpen()) {
            gsmFailed(QStringLiteral("GSM initialisation stopped: the serial port was closed."));
            return false;
        }
        if (!ProgressWindow::isLoaded()) {
            ShowStatus(0, QStringLiteral("GSM initialisation stopped."));
            return false;
        }
        frmStatus().setMessage(QStringLiteral("GSM initialisation: ") + command);
        // What is left of the previous reply belongs to it.
        if (s > 0)
            port->input();
        // Sent after the old input has been dropped; otherwise late bytes of the previous reply
        // could pass for the answer to this command.
        port->output(command.toLatin1() + "\r\n");
        // Step 1 throws away the command's echo (the modem may still echo until ATE0 takes
        // effect); a reply that is already there is kept.
        QByteArray carried;
        if (s == 0) {
            WaitMs(0);
            if (port) {
                carried = port->input();
                const QByteArray echo = command.toLatin1() + '\r';
                // With the echo "ATE0" CR removed, CR LF "OK" moves to the front, where
                // GsmReplyPasses expects it.
                if (carried.startsWith(echo))
                    carried.remove(0, echo.size());
            }
        } else {
            // Each later step counts its limit from zero; the first step's bar was set to zero
            // before the window was shown.
            frmStatus().setValue(0);
        }
        bool windowClosed = false;
        const QByteArray reply = gsmReply(port, carried, step.limitTicks, &windowClosed);
        if (windowClosed) {
            ShowStatus(0, QStringLiteral("GSM initialisation stopped."));
            return false;
        }
        // A port that closed during the wait also arrives here with an empty reply and is reported
        // as no reply.
        if (!GsmReplyPasses(step, reply)) {
            gsmFailed(reply.isEmpty() ? QStringLiteral("GSM initialisation failed: no reply to %1.").arg(command)
                                      : QStringLiteral("GSM initialisation failed: %1 was answered \"%2\".")
                                            .arg(command, printable(reply)));
            return false;
        }
    }
    // 5.
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
    ShowStatus(0, QStringLiteral("The GSM modem is initialised."));
    return true;
}

}  // namespace vz::service
