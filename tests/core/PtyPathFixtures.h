#pragma once

// The serial and HART end-to-end exchange tests' fixtures: a real serial port on the slave side
// of a pty, installed as the engine's port, with the simulator or a scripted peer on the master
// side. Time-outs run on the virtual clock; the in-process peer answers within the real grace.

#include "ExchangeTestSupport.h"
#include "PtyPair.h"
#include "ptyfrontend.h"
#include "simulator.h"

#include <QList>

namespace vz::test {

// The simulator's unit 1 on the master side of the pty.
class SimulatedPtyPath : public CoreFixture {
protected:
    explicit SimulatedPtyPath(sim::SerialProtocol protocol) : pty{sim, protocol} {}

    // Adds unit 1 with `image` and opens the port with `settings`; the engine takes the
    // connection type `commType` and is connected.
    void openPath(const sim::RegisterImage& image, const char* settings, uint8_t commType)
    {
        clock.setRealGraceMs(80);
        unit = sim.bus().addUnit(1, image);
        QString error;
        ASSERT_TRUE(pty.open(&error)) << error.toStdString();
        port.setPortName(pty.slavePath());
        ASSERT_TRUE(port.setSettings(settings));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
        core().glReplyTimeout = 100;
        shell().gbyCommType = commType;
        shell().connected = true;
    }
    void TearDown() override { port.close(); }

    QStringList wire() const { return wireFrames(sim.log()); }

    ScopedVirtualClock clock;
    ScopedConnection connection;
    sim::Simulator sim;
    sim::PtyFrontEnd pty;
    CommPort port;
    sim::SimUnit* unit = nullptr;
};

// A peer on the master side of the pty that answers each request with the next scripted reply.
class ScriptedPtyPeer : public CoreFixture {
protected:
    // Opens the port with `settings` (none: the port's own) for the connection type `commType`.
    void openPort(const char* settings, uint8_t commType)
    {
        clock.setRealGraceMs(80);
        ASSERT_TRUE(pty.isValid());
        port.setPortName(pty.slaveName());
        if (settings) {
            ASSERT_TRUE(port.setSettings(settings));
        }
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
        shell().gbyCommType = commType;
        QObject::connect(&pty, &PtyPair::masterReadable, [this] {
            const QByteArray got = pty.readMaster();
            received += got;
            if (!got.isEmpty() && !replies.isEmpty())
                pty.writeMaster(replies.takeFirst());
        });
    }
    void TearDown() override { port.close(); }

    ScopedVirtualClock clock;
    PtyPair pty;
    CommPort port;
    QList<QByteArray> replies;
    QByteArray received;
};

}  // namespace vz::test
