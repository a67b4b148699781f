#pragma once

// The connection manager: connect (mnuConnect_Click) and disconnect (mnuDisConnect_Click) for
// each connection type, the main window's connected and disconnected looks, the session state
// the other connection parts start from, the identification after connecting when asked, and
// the serial port's error events (MSComm1_OnComm). Dial-up dialling, the link-server session,
// the keep-alive and the connection-time limit are reached through LaterLinkServices.h.
//
// One instance belongs to the main window; it installs itself as the program's
// ConnectionServices (core) and ConnectionCommands (shell) and puts the previous ones back
// when it goes; one that goes while a newer manager is installed leaves the chain of previous
// ones without a trace.
//
// Every wait for the peer is bounded: a TCP or UDP connect ends at the latest after
// kConnectWaitMs with "Connection failed, status = " + state and the reason; waiting for the
// serial port to close after an error event ends after kPortCloseWaitMs.

#include "core/Neighbours.h"
#include "link/LinkModemStatus.h"
#include "core/ConnectionString.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"

#include <QObject>
#include <QString>

namespace vz {

class MainShell;

class ConnectionManager final : public QObject, public ConnectionServices, public ConnectionCommands {
    Q_OBJECT
public:
    static constexpr int kConnectWaitMs = 8000;
    static constexpr int kPortCloseWaitMs = 5000;
    // The serial-port event codes that leave the link unusable.
    static constexpr int kCommEventRxOver = 1008;
    static constexpr int kCommEventTxFull = 1010;
    static constexpr int kCommEventError = 1011;

    // The local port a Modbus UDP connection binds: 20000, which peers answer to. Tests that run
    // beside each other give each process a port of its own.
    static constexpr quint16 kUdpLocalPort = 20000;
    static void setUdpLocalPort(quint16 port);
    static quint16 udpLocalPort();

    explicit ConnectionManager(MainShell& main);
    ~ConnectionManager() override;

    // ---- ConnectionCommands
    void mnuConnect_Click(bool blOpenInfo, bool blChkModel) override;
    void tmrChkConnStatus_Timer() override;
    void labTitle_DblClick() override;

    // ---- ConnectionServices
    void mnuDisConnect_Click() override;
    int16_t ReconnectLinkServer() override;
    void CheckConnectionTime() override;
    int16_t idleTicks() const override;
    void setIdleTicks(int16_t ticks) override;
    int16_t lastSockError() const override;
    void setLastSockError(int16_t error) override;

    // The serial port's event: disconnects on 1008, 1010 and 1011; the first two times it
    // reconnects by itself, from the third on it asks (after the event, once no exchange is
    // in flight). commErrorHandled() follows the reconnection or the question.
    void MSComm1_OnComm(int commEvent);

signals:
    void commErrorHandled();

private:
    bool openSerial(QString* runTimeError);
    bool openSocket(QString* runTimeError);
    bool startSocket(const QString& host, QString* runTimeError);
    bool awaitSocket();
    bool openLine();
    void connectedSteps(bool blChkModel);
    void notConnected();
    void identifyThroughLinkModem();
    void setConnectionLook(bool connected);
    // The steps of mnuDisConnect_Click.
    void closeLine();
    void clearWorkingValues();
    void showDisconnected();
    void connectionError(const QString& description);
    void recoverAfterCommError();

    MainShell& main_;
    ConnectionServices* previousServices_ = nullptr;
    ConnectionCommands* previousCommands_ = nullptr;
    ClockTimer recoveryRetry_;
    // A Connect runs (mnuConnect_Click, also beneath its own waits).
    bool connecting_ = false;
    // The link modem's status button (cmdVellLinkModemStatus) of this main window.
    LinkModemStatusTools modemTools_;
};

} // namespace vz
