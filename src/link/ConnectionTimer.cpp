/*
 * Ends a timed dial-up or link-server session when its time is up, and before that shows the time
 * left in the main caption and offers an extension. The check reads the end time and date from
 * linkState(), stores the seconds left there and opens the warning dialog, which holds up the
 * check until it closes. The dialog takes its own copies on loading and counts down on those. Only
 * OK, or a countdown that runs out, writes a new end back, and the next check then works from it.
 */
#include "link/ConnectionTimer.h"

#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "link/LinkState.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"

#include <QLocale>
#include <QPointer>

#include <cmath>

namespace vz {

namespace {

constexpr double kDay = 86400.0;
constexpr int kErrTypeMismatch = 13;
// Both warning limits are in seconds and exclusive: at exactly 600 seconds left no warning opens
// yet.
constexpr int kTenMinutes = 600;
constexpr int kFiveMinutes = 300;
// Longest the dialog may stay open: the countdown closes it well before.
constexpr int kDialogBoundMs = 6 * frmConTimer::kCountdownSeconds * frmConTimer::kTickMs;

const QString kConnectionTimerCrLf = QStringLiteral("\r\n");

frmConTimer::ViewFactory& viewFactory()
{
    static frmConTimer::ViewFactory factory;
    return factory;
}

QPointer<frmConTimer>& shown()
{
    // A QPointer turns null by itself if the dialog is destroyed, so current() cannot return a
    // dangling pointer.
    static QPointer<frmConTimer> dialog;
    return dialog;
}

double secondsAfterMidnight(const QDateTime& now)
{
    // The old clock value: single precision.
    return double(float(now.time().msecsSinceStartOfDay() / 1000.0));
}

} // namespace

QString TimeLeftTitleText(double secondsLeft)
{
    // The hours are rounded to hundredths first, and the text is then cut by position: 5400 s
    // gives "1.50", so hours "1", and 50 / 100 * 60 gives "30", shown as 1:30. The minutes move in
    // steps of 36 seconds; 3599 s already reads 1:00.
    const QString t = FormatPicture(secondsLeft / 3600.0, QStringLiteral("0.00"));
    const QString hours = t.left(t.size() - 3);
    const double hundredths = t.right(2).toDouble();
    const QString minutes = FormatPicture(hundredths / 100.0 * 60.0, QStringLiteral("00"));
    return QStringLiteral("Hr:Min Left  ") + hours + QStringLiteral(":") + minutes;
}

// ---- CheckConnectionTime

void ConnectionTimeLimitService::CheckConnectionTime()
{
    // Only comm types 1 (dial-up) and 5 (link server) have a time limit; for the others the stored
    // end is not even looked at.
    const ShellState& sh = shell();
    LinkState& ls = linkState();
    // 1.
    if (!sh.connected || (sh.gbyCommType != 1 && sh.gbyCommType != 5))
        return;
    // 2.
    const double period = sh.gbyCommType == 1 ? sh.gdModemConPeriod : sh.gdGPRSConPeriod;
    const std::optional<double> end = NumericText(ls.msEndTime);
    // An unreadable end neither disconnects nor warns: the session stays up and each check reports
    // the error again.
    if (!end || !ls.mdtEndDate.isValid()) {
        // 8.
        ShowStatus(kErrTypeMismatch, QStringLiteral("Type mismatch"));
        return;
    }
    // Date and clock come from one reading, so midnight cannot fall between them.
    const QDateTime now = ls.currentDateTime();
    const QDate today = now.date();
    const double clock = secondsAfterMidnight(now);
    // Rounded to single precision like the clock, so that equal times compare as equal.
    const double endTime = double(float(*end));

    // 3, 4.
    const bool runOut = (today == ls.mdtEndDate && endTime <= clock) || today > ls.mdtEndDate;
    if (runOut) {
        // Disconnecting comes first because it clears the status panel, which would wipe the
        // reason set next. It also marks the shell as disconnected, so checks made while the box
        // below is open return at once.
        ConnectionServices::instance().mnuDisConnect_Click();
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("The connect time had reached ")
                                                              + FormatGeneral(period, QLocale::c())
                                                              + QStringLiteral(" hours. Now disconnected."));
        ls.miIdleTicks = 0;
        Prompts::instance().message(QStringLiteral("Time Out.") + kConnectionTimerCrLf + QStringLiteral("System Disconnected.") + kConnectionTimerCrLf,
                                    Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("VozedadUZ"));
        return;
    }

    // 5.
    if (today == ls.mdtEndDate)
        ls.mdSecondsRemained = endTime - clock;
    else
        ls.mdSecondsRemained = (kDay - clock) + endTime + double(today.daysTo(ls.mdtEndDate) - 1) * kDay;

    // 6.
    if (MainShell* main = MainShell::current())
        main->view().setCaption(main->msMainTitle + QStringLiteral(" - ") + TimeLeftTitleText(ls.mdSecondsRemained));

    // 7. At most one warning per call; the caller goes on once the dialog has closed.
    if (ls.mdSecondsRemained < kTenMinutes && !ls.mbl10MinFlag) {
        // Set before the dialog opens, since checks can come in during its wait. If the first
        // check finds only 250 seconds left, this warning still goes first and the five-minute one
        // follows on a later check.
        ls.mbl10MinFlag = true;
        frmConTimer::showModal();
    } else if (ls.mdSecondsRemained < kFiveMinutes && !ls.mbl5MinFlag) {
        ls.mbl5MinFlag = true;
        frmConTimer::showModal();
    }
}

QString ConnectionTimeLimitService::getEndTime()
{
    return linkState().msEndTime;
}

QDate ConnectionTimeLimitService::getEndDate()
{
    return linkState().mdtEndDate;
}

void ConnectionTimeLimitService::setEndTime(const QString& endTimePassed)
{
    linkState().msEndTime = endTimePassed;
}

void ConnectionTimeLimitService::setEndDate(const QDate& endDatePassed)
{
    linkState().mdtEndDate = endDatePassed;
}

double ConnectionTimeLimitService::getSecondsRemained()
{
    return linkState().mdSecondsRemained;
}

void ConnectionTimeLimitService::set10MinFlag(bool bl10MinFlag)
{
    linkState().mbl10MinFlag = bl10MinFlag;
}

int16_t ConnectionTimeLimitService::get10MinFlag()
{
    // Set is -1, not 1, so callers should compare with zero.
    return linkState().mbl10MinFlag ? -1 : 0;
}

void ConnectionTimeLimitService::set5MinFlag(bool bl5MinFlag)
{
    linkState().mbl5MinFlag = bl5MinFlag;
}

double ConnectionTimeLimitService::get5MinFlag()
{
    return linkState().mbl5MinFlag ? -1.0 : 0.0;
}

// ---- The Connection Timer dialog

ConnTimerView::~ConnTimerView() = default;

void frmConTimer::setViewFactory(ViewFactory factory)
{
    viewFactory() = std::move(factory);
}

frmConTimer* frmConTimer::current()
{
    return shown().data();
}

frmConTimer::frmConTimer()
{
    tmrCounter_.setInterval(kTickMs);
    connect(&tmrCounter_, &ClockTimer::timeout, this, &frmConTimer::tmrCounter_Timer);
}

frmConTimer::~frmConTimer()
{
    // The view is ended through dispose(), never deleted here. After Form_Unload the pointer is
    // already empty, so this acts only on a dialog that was not unloaded.
    if (view_)
        view_.release()->dispose();
}

void frmConTimer::showModal()
{
    if (shown())
        return;  // one dialog at a time
    auto* dialog = new frmConTimer;
    // Registered before the view is made and the form loaded, so current() already finds the
    // dialog during both.
    shown() = dialog;
    if (viewFactory())
        dialog->view_ = viewFactory()(*dialog);
    // Has to run before the wait below: it sets loaded_, and the wait ends as soon as that is
    // false. Without a view the countdown still runs and closes the dialog.
    dialog->Form_Load();
    if (dialog->view_)
        dialog->view_->setShown(true);
    waitUntil(kDialogBoundMs, [dialog] { return !dialog->loaded_; }, {WakeOn(dialog, &frmConTimer::closed)});
    // Still open after the bound: as when the countdown ends.
    if (dialog->loaded_)
        dialog->cmdOK_Click();
    shown() = nullptr;
    // Deleted later, not at once, because the close may have come from one of the dialog's own
    // slots that has yet to return.
    dialog->deleteLater();
}

void frmConTimer::Form_Load()
{
    loaded_ = true;
    // 1, 2.
    tmrCounter_.start();
    elapsed_ = 0;
    // This copy of the old end stays fixed while the dialog is open. Each recalculation starts
    // from it, so entering 1 and then 2 hours extends by 2, not 3.
    endTime_ = ConnectionTimeLimitService::getEndTime();
    endDate_ = ConnectionTimeLimitService::getEndDate();
    secondsLeft_ = ConnectionTimeLimitService::getSecondsRemained();
    // 3.
    msgTail_ = kConnectionTimerCrLf + kConnectionTimerCrLf + QStringLiteral("Do you want to extend the connection time? ") + kConnectionTimerCrLf
        + QStringLiteral("Select OK to re-calculate connection time and close the screen, Select Cancel to close the screen.");
    // 4, 5.
    showTexts();
    if (view_)
        view_->setExtensionText(txtTimeExt_);
    // 6.
    newEndTime_ = endTime_;
    newEndDate_ = endDate_;
    // The new end already equals the old one here, so if this calculation fails, OK writes the end
    // back unchanged.
    computeNewEnd();
}

void frmConTimer::showTexts()
{
    lblMsg_ = QStringLiteral("Connection time left is : ") + FormatPicture(secondsLeft_ / 60.0, QStringLiteral("0.0"))
        + QStringLiteral(" mins") + msgTail_;
    lblTmrCounter_ = QStringLiteral("This Screen will be closed automatically in ")
        + FormatGeneral(kCountdownSeconds - elapsed_) + QStringLiteral(" seconds.");
    if (view_) {
        view_->setMessage(lblMsg_);
        view_->setCounterText(lblTmrCounter_);
    }
}

void frmConTimer::tmrCounter_Timer()
{
    // 1. The dialog may be closed during the wait.
    WaitMs(kTickMs);
    if (!loaded_)
        return;
    // 2, 3.
    elapsed_ += 1;
    // Counted down by ticks rather than read from the clock; cmdOK_Click later uses this value to
    // pick the flag to clear.
    secondsLeft_ -= 1;
    showTexts();
    // 4.
    if (elapsed_ >= kCountdownSeconds)
        cmdOK_Click();
}

void frmConTimer::computeNewEnd()
{
    const std::optional<double> hours = NumericText(txtTimeExt_);
    const std::optional<double> end = NumericText(endTime_);
    // The limit on the hours also keeps the day loop below short.
    if (!hours || !end || std::fabs(*hours) > kMaxExtensionHours) {
        // 5. The previous new end stays.
        if (hours && end)
            ShowStatus(kErrOverflow, QStringLiteral("Overflow"));
        else
            ShowStatus(kErrTypeMismatch, QStringLiteral("Type mismatch"));
        // The box quotes the status panel, so ShowStatus has to come before it.
        Prompts::instance().message(StatusSink::instance().panelText(kPanelStatus) + kConnectionTimerCrLf + kConnectionTimerCrLf
                                        + QStringLiteral("Recalculate connection time failed.") + kConnectionTimerCrLf
                                        + QStringLiteral("All changes made will be discarded.") + kConnectionTimerCrLf + kConnectionTimerCrLf,
                                    Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Connection Time"));
        return;
    }
    // 2 to 4.
    double t = *end + *hours * 3600.0;
    int days = 0;
    // Whole days move into the date: an end of 82800 plus 2 hours is 90000, which becomes 3600 on
    // the following day.
    while (t >= kDay) {
        ++days;
        t -= kDay;
    }
    newEndTime_ = FormatGeneral(t, QLocale::c());
    newEndDate_ = endDate_.addDays(days);
}

void frmConTimer::txtTimeExt_Validate()
{
    if (loaded_)
        computeNewEnd();
}

void frmConTimer::cmdOK_Click()
{
    // OK can come from the user, the countdown or the time bound in showModal; only the first one
    // counts, as unloading clears loaded_.
    if (!loaded_)
        return;
    // 1.
    ConnectionTimeLimitService::setEndTime(newEndTime_);
    // Time and date belong together: the check combines both. The flag choice below rounds to
    // whole minutes, so 570 to 630 seconds left count as 10 and clear the ten-minute flag.
    ConnectionTimeLimitService::setEndDate(newEndDate_);
    // 2. The warning that opened the dialog may come again for the new end.
    if (RoundHalfEven(secondsLeft_ / 60.0) == 10)
        ConnectionTimeLimitService::set10MinFlag(false);
    else
        ConnectionTimeLimitService::set5MinFlag(false);
    // 3.
    if (MainShell* main = MainShell::current())
        main->setMainTitle(true, shell().identity.ModelCode);
    // 4.
    Form_Unload();
}

void frmConTimer::cmdCancel_Click()
{
    // The new end is dropped and the warning flags stay set, so the same warning does not return
    // for this end.
    if (loaded_)
        Form_Unload();
}

void frmConTimer::Form_Unload()
{
    tmrCounter_.stop();
    // Cleared before closed() is emitted, because the wait in showModal tests it when that signal
    // wakes it.
    loaded_ = false;
    if (view_) {
        view_->setShown(false);
        view_.release()->dispose();
    }
    emit closed();
}

} // namespace vz
