#pragma once

#include "rawpty.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <memory>

namespace vz::sim {

// A bench multimeter on a pseudo-terminal of its own, as the reading test drives it: ASCII
// commands ended by CR, answered only while the line runs at 9600 baud (the program's speed is
// read from the pty's settings when a command arrives; at another speed the meter stays silent,
// as a real one would answer garbage). No echo. Every answer ends with the prompt "=>" CR LF
// ("?>" CR LF for a command it does not know); a query puts its value line before the prompt:
//
//   ADC, FIXED, RATE S|M|F, RANGE n (1 to 6)   -> "=>"
//   RATE?                                      -> the rate letter, e.g. "M"
//   RANGE1?                                    -> the range, e.g. "1"
//   MEAS1?, VAL1?                              -> the reading in amperes, "+1.2000E-02"
//
// Commands are taken in any case. The reading is the set current plus a small step that
// cycles with every reading (0, 1, 2, 3, 4 x 10 uA), so a log shows it move.
class BenchMeterFrontEnd : public QObject
{
    Q_OBJECT
public:
    static constexpr int Speed = 9600;

    explicit BenchMeterFrontEnd(QObject *parent = nullptr);
    ~BenchMeterFrontEnd() override;

    // link: an optional symlink naming the pty.
    bool open(QString *error, const QString &link = QString());
    void close();
    QString slavePath() const { return m_pty.slavePath; }
    QString linkPath() const { return m_pty.linkPath; }

    // The current the readings start from, in amperes (default 0.012).
    void setCurrent(double amperes) { m_current = amperes; }
    // A silent meter answers nothing at all.
    void setSilent(bool silent) { m_silent = silent; }

    // Every command line received, in order, as "<line> @<speed>".
    const QStringList &received() const { return m_received; }
    // The readings given so far.
    int readings() const { return m_readings; }

    // The answer to one command line.
    QByteArray answer(const QString &line);

private:
    void readMaster();
    QByteArray reading();

    RawPty m_pty;
    std::unique_ptr<QSocketNotifier> m_readable;
    QByteArray m_buffer;
    QString m_rate = QStringLiteral("S");
    int m_range = 1;
    double m_current = 0.012;
    bool m_silent = false;
    int m_readings = 0;
    QStringList m_received;
};

} // namespace vz::sim
