#pragma once

// The allowed length of dial-up and link-server connections: CheckConnectionTime after every
// exchange while connected (disconnects when the time has run out, shows the time left in the
// main window's title, warns 10 and 5 minutes before the end), and the Connection Timer dialog
// frmConTimer where the user extends the time. The dialog's logic lives here without widgets;
// its window is a view that the widget library installs (frmConnTimer.h). Without a view the
// dialog exists without pixels (tests drive it through current()).

#include "link/LaterLinkServices.h"
#include "platform/system/Waiter.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vz {

// The title's time-left text for seconds left: "Hr:Min Left  " + hours + ":" + minutes, the
// minutes taken from hundredths of an hour.
QString TimeLeftTitleText(double secondsLeft);

class ConnectionTimeLimitService final : public ConnectionTimeLimit {
public:
    void CheckConnectionTime() override;
    void connectionStarted() override {}

    // The main window's accessors the dialog uses.
    static QString getEndTime();
    static QDate getEndDate();
    static void setEndTime(const QString& endTimePassed);
    static void setEndDate(const QDate& endDatePassed);
    static double getSecondsRemained();
    static void set10MinFlag(bool bl10MinFlag);
    static int16_t get10MinFlag();
    static void set5MinFlag(bool bl5MinFlag);
    static double get5MinFlag();
};

class frmConTimer;

// The dialog's pixels.
class ConnTimerView {
public:
    virtual ~ConnTimerView();
    virtual void setMessage(const QString& text) = 0;       // lblMsg
    virtual void setCounterText(const QString& text) = 0;   // lblTmrCounter
    virtual void setExtensionText(const QString& text) = 0; // txtTimeExt
    virtual void setShown(bool shown) = 0;
    // The dialog unloads: the view goes (a widget may be inside its own event handler).
    virtual void dispose() { delete this; }
};

// The Connection Timer dialog's logic.
class frmConTimer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 20;
    static constexpr int kTickMs = 1000;
    // Longest extension accepted, in hours (a year).
    static constexpr double kMaxExtensionHours = 8760;

    using ViewFactory = std::function<std::unique_ptr<ConnTimerView>(frmConTimer&)>;
    static void setViewFactory(ViewFactory factory);

    // Loads and shows the dialog; returns when it has closed.
    static void showModal();
    // The dialog while it is shown, else nullptr.
    static frmConTimer* current();

    QString lblMsg() const { return lblMsg_; }
    QString lblTmrCounter() const { return lblTmrCounter_; }
    QString txtTimeExt() const { return txtTimeExt_; }
    QString newEndTime() const { return newEndTime_; }
    QDate newEndDate() const { return newEndDate_; }
    bool isLoaded() const { return loaded_; }

    // The user types into the box; leaving it validates.
    void setTimeExtText(const QString& text) { txtTimeExt_ = text; }
    void txtTimeExt_Validate();
    void cmdOK_Click();
    void cmdCancel_Click();

signals:
    void closed();

private:
    frmConTimer();
    ~frmConTimer() override;
    void Form_Load();
    void Form_Unload();
    void tmrCounter_Timer();
    void showTexts();
    void computeNewEnd();

    ClockTimer tmrCounter_;
    double elapsed_ = 0;
    QString endTime_;
    QDate endDate_;
    double secondsLeft_ = 0;
    QString msgTail_;
    QString newEndTime_;
    QDate newEndDate_;
    QString lblMsg_;
    QString lblTmrCounter_;
    QString txtTimeExt_ = QStringLiteral("0.2");
    bool loaded_ = false;
    std::unique_ptr<ConnTimerView> view_;
};

} // namespace vz
