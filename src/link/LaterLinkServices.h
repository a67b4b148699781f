#pragma once

// What the connection manager calls in the other connection parts: dial-up dialling, the
// link-server session, the connection-time limit and the keep-alive. Dial-up dialling
// (DialUpModem.h), the link-server session (LinkServerSession.h), the time limit
// (ConnectionTimer.h) and the keep-alive (KeepAlive.h) answer with the program's own
// implementation unless a test installs another with setInstance.

#include <cstdint>

namespace vz {

// Dialling a dial-up data modem on the serial port (connection type 1).
class DialUpModem {
public:
    virtual ~DialUpModem();
    // Opens the port itself and dials; true when the modem reported a connection.
    virtual bool DialModem() = 0;

    static DialUpModem& instance();
    static DialUpModem* setInstance(DialUpModem* service);
};

// The remote link-server session (connection type 5).
class LinkServerSession {
public:
    virtual ~LinkServerSession();
    // Connects the socket to the link server and sets the session up; true when it stands.
    virtual bool ConnectLinkServer() = 0;
    // Re-opens a dropped session: ConnectionServices::kReconnected, kServerRefused,
    // kNoAnswer or kNotConnected.
    virtual int16_t ReconnectLinkServer() = 0;

    static LinkServerSession& instance();
    static LinkServerSession* setInstance(LinkServerSession* service);
};

// The allowed length of dial-up and link-server sessions.
class ConnectionTimeLimit {
public:
    virtual ~ConnectionTimeLimit();
    // After every exchange while connected: may warn, extend or disconnect.
    virtual void CheckConnectionTime() = 0;
    // A new connection starts (its end time is in LinkState).
    virtual void connectionStarted() = 0;

    static ConnectionTimeLimit& instance();
    static ConnectionTimeLimit* setInstance(ConnectionTimeLimit* service);
};

// The ten-second connection check of dial-up and link-server connections (keep-alive).
class KeepAlive {
public:
    virtual ~KeepAlive();
    virtual void tmrChkConnStatus_Timer() = 0;

    static KeepAlive& instance();
    static KeepAlive* setInstance(KeepAlive* service);
};

} // namespace vz
