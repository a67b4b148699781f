#pragma once

#include "behaviour.h"
#include "simunit.h"

namespace vz::sim {

// The command register (100) and the pause status register (113) of a level transmitter.
//
// Writing the pause command (256) pauses the unit, the run command (0) makes it run again;
// the register reads back the last command written. From firmware 5.14 on, register 113 shows
// the state: bit 15 paused, bit 14 paused by hardware (the test wire on ground), bit 13
// calibration mode. A hardware pause or calibration mode holds the unit paused whatever the
// command register says. Units whose image has no register 113 (older firmware, the switch
// family) keep only the command register.
//
// For tests of the waiting side: the status can follow a pause or run command only after some
// reads of register 113 (setLatency), or never (setIgnoresCommands).
class CommandRegisterBehaviour : public Behaviour
{
public:
    enum class Hold {
        None,
        Hardware,     // the test wire is connected to ground
        Calibration,  // the Cal button put the unit in calibration mode
    };

    // Takes the start state from the image: register 100 holding 256 is a paused unit.
    explicit CommandRegisterBehaviour(SimUnit &unit);

    QString name() const override { return QStringLiteral("command-register"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    void setHold(Hold hold);
    Hold hold() const { return m_hold; }
    // Register 113 shows a commanded pause or run only after this many reads of it.
    void setLatency(int reads) { m_latency = reads; }
    // Register 113 never follows the commands (a unit that does not pause).
    void setIgnoresCommands(bool ignore) { m_ignoresCommands = ignore; }

    bool softwarePaused() const { return m_commanded; }
    // The word register 113 shows now.
    quint16 statusWord() const;
    bool hasStatusRegister() const { return m_hasStatus; }

private:
    void refreshStatus(SimUnit &unit);

    bool m_hasStatus = false;
    bool m_commanded = false;  // the last command was a pause
    bool m_shown = false;      // the pause that register 113 shows
    int m_pendingReads = 0;
    int m_latency = 0;
    bool m_ignoresCommands = false;
    Hold m_hold = Hold::None;
    SimUnit *m_unit = nullptr;
};

} // namespace vz::sim
