#pragma once

#include "rawpty.h"

#include "channel.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace vz::sim {

// A serial line as a pseudo-terminal: the program under test (or mbpoll) opens
// the slave side, e.g. /dev/pts/7, as if it were a serial port. The simulator
// keeps the slave open as well, so the line stays up between clients.
class PtyFrontEnd : public QObject
{
    Q_OBJECT
public:
    explicit PtyFrontEnd(Simulator &sim, QObject *parent = nullptr);
    // A line of the given protocol; a HART line logs as "pty-hart".
    PtyFrontEnd(Simulator &sim, SerialProtocol protocol, QObject *parent = nullptr);
    ~PtyFrontEnd() override;

    // Opens the pair in raw mode. With `linkPath`, also makes a symlink there to the
    // slave (an existing symlink is replaced; any other file is left and is an error).
    bool open(QString *error, const QString &linkPath = {});
    void close(); // also removes the symlink
    bool isOpen() const { return m_pty.isOpen(); }
    QString slavePath() const { return m_pty.slavePath; }
    QString linkPath() const { return m_pty.linkPath; }

    Channel &channel() { return m_channel; }
    // The line still holds something for the unit to do: a request it has not read, taken or
    // answered yet, or a reply it has not written out. (Reply bytes the program has not read
    // do not count: a program that closed its port never reads them.)
    bool isBusy() const;
    // Bytes the line's far end sends of its own accord, outside any reply (a test stream, a
    // probe that talks while idle, the probes' live frames).
    void send(const QByteArray &bytes) { writeMaster(bytes); }

    // The speed the unit talks at (0: any). While it is set, bytes the program sends with its
    // port at another speed are garbage to the unit: they are dropped (logged as discarded).
    // The speed is read from the pty's line settings, which are the program's port settings.
    void setLineSpeed(int baud) { m_lineSpeed = baud; }
    // The unit speaks another protocol from now on (as after its protocol register was written).
    void setProtocol(SerialProtocol protocol) { m_channel.setShapes(&m_sim.serialShapes(protocol)); }
    int lineSpeed() const { return m_lineSpeed; }
    // The speed the program's side of the pty is set to; 0 when it cannot be read.
    int programSpeed() const;

private:
    void readMaster();
    void writeMaster(const QByteArray &bytes);
    void flushOut();

    Simulator &m_sim;
    Channel m_channel;
    RawPty m_pty;
    int m_lineSpeed = 0;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QTimer m_rearm;
    QByteArray m_out;
};

} // namespace vz::sim
