#pragma once

#include "rawpty.h"

#include "channel.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace vz::sim {

// A dial-up data modem on a pseudo-terminal, with the instruments behind it. The program opens
// the slave side as its serial port and talks AT commands to it:
//   "AT..." CR           -> "OK" CR LF (or the init reply, e.g. "ERROR"), after the reply delay
//   "ATD..." CR          -> the next dial answer after the dial delay: "CONNECT 9600",
//                           "BUSY", "NO CARRIER", "NO ANSWER", or nothing at all ("")
//   "ATH"                -> hang-up (also in data mode; no line end needed), answers "OK"
// After a CONNECT the line is in data mode: RTU frames go to the simulator's units and their
// replies come back; "-1" CR LF (the end line the program sends before hanging up) is logged
// and dropped. Everything is logged as front end "modem"; a PIN in "AT+CPIN=" and the text of
// "AT+CPWD=" are masked in the log.
class DialUpModemFrontEnd : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultReplyDelayMs = 20;
    static constexpr int DefaultDialDelayMs = 50;

    explicit DialUpModemFrontEnd(Simulator &sim, QObject *parent = nullptr);
    ~DialUpModemFrontEnd() override;

    bool open(QString *error, const QString &linkPath = {});
    void close();
    QString slavePath() const { return m_pty.slavePath; }
    QString linkPath() const { return m_pty.linkPath; }

    // Answers to the dials in turn; once spent, every dial gets the default answer.
    void setDialAnswers(const QStringList &answers) { m_dialAnswers = answers; }
    void setDefaultDialAnswer(const QString &answer) { m_defaultDialAnswer = answer; }
    // The answer to every other AT command ("OK"; "" for none).
    void setCommandReply(const QString &reply) { m_commandReply = reply; }
    void setReplyDelayMs(int ms) { m_replyDelayMs = qMax(0, ms); }
    void setDialDelayMs(int ms) { m_dialDelayMs = qMax(0, ms); }

    bool online() const { return m_online; }
    // An answer is still on its way, or a command waits to be read. (What the modem said and the
    // program has not read does not count: a program that closed its port never reads it.)
    bool isBusy() const;
    // The AT commands received, without their line ends, PINs masked.
    const QStringList &commands() const { return m_commands; }
    // The numbers dialled, in order.
    const QStringList &dialled() const { return m_dialled; }
    int hangUps() const { return m_hangUps; }
    int endLines() const { return m_endLines; }

    // The text as the log shows it: a PIN or password after "+CPIN=" / "+CPWD=" as '*'.
    static QByteArray maskSecrets(QByteArray bytes);

private:
    void readMaster();
    void takeCommands();
    void command(const QByteArray &text);
    void reply(const QString &text, int delayMs);
    void hangUp(const QByteArray &how);
    void write(const QByteArray &bytes);
    void log(bool request, const QByteArray &bytes, const QString &note);

    Simulator &m_sim;
    Channel m_channel;
    RawPty m_pty;
    std::unique_ptr<QSocketNotifier> m_readable;
    QByteArray m_buffer;
    bool m_online = false;
    int m_generation = 0; // a hang-up cancels the answers still on their way
    int m_answersDue = 0; // answers whose delay has not run out yet
    QStringList m_dialAnswers;
    QString m_defaultDialAnswer = QStringLiteral("CONNECT 9600");
    QString m_commandReply = QStringLiteral("OK");
    int m_replyDelayMs = DefaultReplyDelayMs;
    int m_dialDelayMs = DefaultDialDelayMs;
    QStringList m_commands;
    QStringList m_dialled;
    int m_hangUps = 0;
    int m_endLines = 0;
};

} // namespace vz::sim
