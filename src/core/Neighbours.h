#pragma once

// What the register engine asks of the connection manager, the windows and the main window's
// pointer, as small interfaces. The subsystems that own these install their implementations
// with setInstance; until then a stand-in answers, and says so where a user could notice (see
// docs/standins.md).

#include <cstdint>
#include <functional>

namespace vz {

// The connection manager's services (the main window's connect/disconnect, keep-alive and
// socket-error handling).
class ConnectionServices {
public:
    // Results of ReconnectLinkServer.
    static constexpr int16_t kReconnected = 7;    // the server answered "-7"
    static constexpr int16_t kServerRefused = 9;  // the server answered "-9"
    static constexpr int16_t kNoAnswer = 255;
    static constexpr int16_t kNotConnected = -1;  // the socket did not connect

    virtual ~ConnectionServices();

    // Closes the connection of whatever type and resets the device-related state; afterwards
    // vz::shell().connected is false.
    virtual void mnuDisConnect_Click() = 0;
    // Re-opens the link-server socket after a drop and repeats the set-up; see the constants.
    virtual int16_t ReconnectLinkServer() = 0;
    // Runs at the end of every exchange while connected; may disconnect (dial-up, link server).
    virtual void CheckConnectionTime() = 0;

    // miIdleTicks: the keep-alive timer's idle count; the exchange sets it to 0 after a valid reply.
    virtual int16_t idleTicks() const = 0;
    virtual void setIdleTicks(int16_t ticks) = 0;
    // miLastSockError: the socket error last reported; cleared after a valid reply on a closed socket.
    virtual int16_t lastSockError() const = 0;
    virtual void setLastSockError(int16_t error) = 0;

    // The installed services, or the stand-in when none is installed.
    static ConnectionServices& instance();
    // Installs services (not owned; nullptr puts the stand-in back); returns the previous ones.
    static ConnectionServices* setInstance(ConnectionServices* services);
};

// Windows that the engine closes: the diagnostics window (5) and the tank view (11) when the
// link server has lost the modem for five minutes.
class FormServices {
public:
    static constexpr int kDiagnosticsWindow = 5;
    static constexpr int kTankViewWindow = 11;

    virtual ~FormServices();

    // Unloads window windowNumber when it is open; its own Unload runs.
    virtual void unloadForm(int windowNumber) = 0;

    static FormServices& instance();
    static FormServices* setInstance(FormServices* services);
};

// The main window's mouse pointer. Only the pointer scopes below set it: the hourglass when the
// first of them begins, the default pointer when the last of them ends.
class UiHooks {
public:
    enum MousePointer { Default = 0, Hourglass = 11 };

    virtual ~UiHooks();
    virtual void setMousePointer(MousePointer pointer) = 0;
    // The window the user works in now, noted so that it can come back in front later: the
    // function raises and activates it again (nothing once it has gone). Without windows it does
    // nothing.
    virtual std::function<void()> noteFrontWindow() { return [] {}; }

    static UiHooks& instance();
    static UiHooks* setInstance(UiHooks* hooks);
};

// The hourglass for the length of a scope: one register access, or a whole operation the user
// started (Read All, Write All, a capture, programming, a table transfer). Scopes nest: the
// pointer turns to the hourglass when the outermost scope begins and back to the default when it
// ends, so an access inside an operation neither starts nor ends the operation's hourglass (the
// main window's hooks show it once it has lasted their delay). Scopes begun inside a
// QuietPointer show nothing. With show false the scope is a QuietPointer. While a prompt waits
// for the user's answer (Prompts), the pointer is the default one: the hourglass shows only while
// the program, not the user, is to act.
class BusyPointer {
public:
    explicit BusyPointer(bool show = true);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool counted_ = false;  // this scope counts towards the hourglass
    bool quiet_ = false;    // this scope is a quiet one
};

// Polling that the user did not start (the diagnostics window's and the tank view's ticks, the
// keep-alive): the accesses inside never show the hourglass. An operation already showing it
// (the poll ran inside one of its waits) goes on showing it.
class QuietPointer {
public:
    QuietPointer();
    ~QuietPointer();
    QuietPointer(const QuietPointer&) = delete;
    QuietPointer& operator=(const QuietPointer&) = delete;
};

// The window the user works in when this is made comes back over the windows shown meanwhile
// when it ends: a pass that shows and activates other windows on the way (the capture of the
// set-up windows) hands the front back to the window the user started it from, so that what
// comes next is in sight.
class KeepInFront {
public:
    KeepInFront()
        : bringBack_(UiHooks::instance().noteFrontWindow())
    {
    }
    ~KeepInFront()
    {
        if (bringBack_)
            bringBack_();
    }
    KeepInFront(const KeepInFront&) = delete;
    KeepInFront& operator=(const KeepInFront&) = delete;

private:
    std::function<void()> bringBack_;
};

// ---- Stand-ins, used until the owning subsystems install theirs.

// Closes the port or socket held in the core state and marks the program disconnected (no
// modem hang-up, no toolbar). Re-connecting to the link server says plainly that it is not
// available yet. The connect-time limit of dial-up and link-server connections is not kept; the
// first exchange on such a connection says so once.
class StandInConnectionServices final : public ConnectionServices {
public:
    void mnuDisConnect_Click() override;
    int16_t ReconnectLinkServer() override;
    void CheckConnectionTime() override;
    int16_t idleTicks() const override { return idleTicks_; }
    void setIdleTicks(int16_t ticks) override { idleTicks_ = ticks; }
    int16_t lastSockError() const override { return lastSockError_; }
    void setLastSockError(int16_t error) override { lastSockError_ = error; }

private:
    int16_t idleTicks_ = 0;
    int16_t lastSockError_ = 0;
    bool toldTimeLimit_ = false;
};

// There are no windows yet: clears the window's open flag and logs a warning.
class StandInFormServices final : public FormServices {
public:
    void unloadForm(int windowNumber) override;
};

// No widgets in the logic: the pointer stays as it is until the main window installs its hook.
class StandInUiHooks final : public UiHooks {
public:
    void setMousePointer(MousePointer pointer) override { last_ = pointer; }
    MousePointer last() const { return last_; }

private:
    MousePointer last_ = Default;
};

}  // namespace vz
