#pragma once

#include "behaviour.h"
#include "simunit.h"

namespace vz::sim {

// The unlock register (101) of the flow transmitter, for the clock writes and the flow-table
// writes alike: writing either unlock code makes the register read the ready value, which the
// program polls before it writes; any other value is stored as written (0 locks). A unit that
// never gets ready (setNeverReady, devsim --unlock-never-ready) keeps the code as written, so
// the program's ready check runs out.
// The clock's store command (8458 in register 100) locks the register again (0).
class UnlockBehaviour : public Behaviour
{
public:
    QString name() const override { return QStringLiteral("unlock"); }
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    void setNeverReady(bool never) { m_neverReady = never; }
    // The table unlock code alone never brings the ready value (devsim --table-never-ready);
    // the clock's still does.
    void setTableNeverReady(bool never) { m_tableNeverReady = never; }

private:
    bool m_neverReady = false;
    bool m_tableNeverReady = false;
};

} // namespace vz::sim
