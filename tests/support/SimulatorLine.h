#pragma once

// The simulator behind a pty that the program has open as its serial port (connection type 0,
// connected), for tests that run the real transport end to end. Header only; the test target
// links vz_core and vz_sim. Install a virtual clock first: the in-process simulator answers
// within the clock's real grace.
//
//   test::SimulatorLine line;
//   ASSERT_TRUE(line.open(image, &error));
//   ... ReadRegisters(1, 100, 1) ...
//   line.wire()  // the request frames the unit saw, "01 03 00 64 00 01 C5 D5"

#include "ExchangeTestSupport.h"
#include "platform/ports/CommPort.h"
#include "ptyfrontend.h"
#include "registerimage.h"
#include "simulator.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace vz::test {

class SimulatorLine {
public:
    SimulatorLine() = default;
    ~SimulatorLine()
    {
        if (core().MSComm1 == &port)
            core().MSComm1 = nullptr;
        port.close();
    }
    SimulatorLine(const SimulatorLine&) = delete;
    SimulatorLine& operator=(const SimulatorLine&) = delete;

    // Puts a unit with image at address unitId on the line and opens the line as the
    // program's serial port; false (with the reason) when the pty or port cannot be opened.
    // Opening again first lets go of the port on the previous pty: the system may give the new
    // pty the same name, and a port still open (or still holding its lock) on that name would
    // refuse it.
    bool open(const sim::RegisterImage& image, QString* error, quint8 unitId = 1)
    {
        if (core().MSComm1 == &port)
            core().MSComm1 = nullptr;
        port.close();
        unit = sim.bus().addUnit(unitId, image);
        // The port is reached through a name of its own: a pseudo-terminal's system name goes to
        // the next one opened by any process, whose port may still hold the lock named after it.
        if (!devices.isValid()) {
            *error = QStringLiteral("no folder for the line's name");
            return false;
        }
        const QString name = devices.filePath(QStringLiteral("ttyVZline%1_%2")
                                                  .arg(QFileInfo(devices.path()).fileName())
                                                  .arg(++opened));
        if (!pty.open(error, name))
            return false;
        port.setPortName(pty.linkPath());
        if (!port.setSettings(QStringLiteral("19200,N,8,1")) || !port.open()) {
            *error = QStringLiteral("cannot open %1 as a serial port").arg(pty.linkPath());
            return false;
        }
        core().MSComm1 = &port;
        shell().gbyCommType = 0;
        shell().connected = true;
        return true;
    }

    // The request frames units saw, oldest first, as hex texts.
    QStringList wire() const { return wireFrames(sim.log()); }
    // The register addresses of the read (function 3) requests the units saw.
    QList<int> readAddresses() const
    {
        QList<int> addresses;
        for (const sim::LogEntry& entry : sim.log().requests()) {
            if (entry.unit >= 0 && entry.frame.size() >= 6 && uint8_t(entry.frame[1]) == 3)
                addresses.append(uint8_t(entry.frame[2]) * 256 + uint8_t(entry.frame[3]));
        }
        return addresses;
    }
    // The function-6 requests the units saw, as (register, value) pairs.
    QList<QPair<int, int>> writes() const
    {
        QList<QPair<int, int>> out;
        for (const sim::LogEntry& entry : sim.log().requests()) {
            if (entry.unit >= 0 && entry.frame.size() >= 6 && uint8_t(entry.frame[1]) == 6)
                out.append({uint8_t(entry.frame[2]) * 256 + uint8_t(entry.frame[3]),
                            uint8_t(entry.frame[4]) * 256 + uint8_t(entry.frame[5])});
        }
        return out;
    }

    QTemporaryDir devices;
    int opened = 0;
    sim::Simulator sim;
    sim::PtyFrontEnd pty{sim};
    CommPort port;
    sim::SimUnit* unit = nullptr;
};

}  // namespace vz::test
