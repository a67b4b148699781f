#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <memory>

namespace vz::sim {

// A GSM data modem cabled to the PC, as the GSM modem programmer sees it: AT command lines on a
// pseudo-terminal. It answers only while the line runs at its own speed (the program's speed is
// read from the pty's settings when a line arrives); at another speed it stays silent, as a
// real modem answers garbage the program cannot read. Commands, several joined by ';' after
// "AT" (case ignored):
//   AT                     -> OK
//   S0=n, S0?              -> rings before automatic answer; the query answers "00n"
//   +WRST=m,"hhh:mm", +WRST?  -> reset mode and interval; the query answers +WRST: m,"hhh:mm","hhh:mm"
//   +IPR=n, +IPR?          -> serial speed; a new speed takes effect when the modem restarts (reset())
//   &W, &F                 -> store the profile; factory settings (S0 0, no reset; speed kept)
//   +WOPEN, +WIND, +CMEE, +CREG, +CGREG, +CGEREP = n  -> OK
//   E0, E1, +CFUN=n, +COPS=0, +CBST=n,n,n  -> OK (the data-call set-up; the modem never echoes)
// Anything else, or a command made to fail with rejectCommand, answers ERROR.
class GsmModemFrontEnd : public QObject
{
    Q_OBJECT
public:
    explicit GsmModemFrontEnd(int speed = 19200, QObject *parent = nullptr);
    ~GsmModemFrontEnd() override;

    bool open(QString *error);
    void close();
    QString slavePath() const { return m_slavePath; }

    // The speed the modem answers at.
    int speed() const { return m_speed; }
    // Restart: the stored profile becomes the active one, with its speed.
    void reset();
    // Commands whose text (after "AT", case ignored) starts with prefix answer ERROR.
    void rejectCommand(const QString &prefix) { m_rejected.append(prefix.toUpper()); }

    // The stored profile.
    int storedAutoAnswer() const { return m_stored.s0; }
    QString storedResetInterval() const { return m_stored.wrstMode ? m_stored.wrstInterval : QString(); }
    int storedSpeed() const { return m_stored.ipr; }

    // Every command line received, in order, as "<line> @<speed>".
    const QStringList &received() const { return m_received; }

    // The reply to one command line at the modem's speed.
    QByteArray answer(const QString &line);

private:
    struct Profile {
        int s0 = 0;
        int wrstMode = 0;
        QString wrstInterval = QStringLiteral("000:00");
        int ipr = 19200;
    };

    void readMaster();
    int lineSpeed() const;

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_readable;
    QByteArray m_buffer;
    int m_speed;
    Profile m_active;
    Profile m_stored;
    QStringList m_rejected;
    QStringList m_received;
};

} // namespace vz::sim
