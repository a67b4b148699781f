#pragma once

// What the connection manager calls in connection parts that later work builds: dial-up
// dialling, the link-server session and the connection-time limit. Each has a stand-in that
// tells the user plainly that the function is not available yet; the work that builds the
// real thing installs it with setInstance and removes the stand-in and its line in
// docs/standins.md.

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
