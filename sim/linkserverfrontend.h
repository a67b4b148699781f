#pragma once

#include "channel.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <memory>
#include <optional>

namespace vz::sim {

// A scripted answer of the link server to session requests, given instead of
// relaying them to the instrument.
//
// Text form (devsim --link-answer, LinkRule::parse):
//   KIND[,after=N][,once|,times=N][,for=MS]
// KIND is one of
//   modem-lost    "-5": the device modem has left the server
//   server-drop   "-1": the server ends the session and closes the connection
//   drop          the connection is cut without a word
//   silence       no answer at all
// `after=N` lets the first N session requests (counted over all connections from
// the moment the rule is added) pass;
// `times=N` spends the rule after N requests, `for=MS` MS milliseconds after the first
// request it answered. Without either the rule stays in force.
struct LinkRule {
    enum class Answer { ModemLost, ServerDrop, Drop, Silence };

    Answer answer = Answer::ModemLost;
    int after = 0;
    std::optional<int> times;
    std::optional<int> forMs;

    static LinkRule make(Answer a)
    {
        LinkRule r;
        r.answer = a;
        return r;
    }
    static LinkRule modemLost() { return make(Answer::ModemLost); }
    static LinkRule serverDrop() { return make(Answer::ServerDrop); }
    static LinkRule drop() { return make(Answer::Drop); }
    static LinkRule silence() { return make(Answer::Silence); }

    LinkRule &afterRequests(int n) { after = n; return *this; }
    LinkRule &once() { times = 1; return *this; }
    LinkRule &count(int n) { times = n; return *this; }
    LinkRule &forMilliseconds(int ms) { forMs = ms; return *this; }

    static std::optional<LinkRule> parse(const QString &text, QString *error);
    QString toString() const;
};

// One session-opening line as the server received it.
struct LinkSetup {
    QByteArray dialField;   // the 30-character dial field as sent
    quint16 password = 0;   // the modem password, from its two raw bytes
    QString modemNumber;    // the modem-number field without its padding blanks
    bool reconnect = false; // a re-connection: the dial field is 30 characters "1"
};

// A stand-in for the remote link server on a loopback port. A client opens a
// session with the line
//   "Master=1," DIAL(30) PASSWORD_HI PASSWORD_LO MODEM_NUMBER(12, blank-padded) CR LF
// and, after the reply delay, gets the set-up reply ("-7": the device modem is
// connected; "-2" when the modem is already in another session), or for a
// re-connection the re-connection reply ("-7" by default, or "-9"). Control
// replies end with CR LF. Once a session stands, the connection carries plain RTU
// frames (with their CRC) to the simulator's units and their replies back, unless
// a rule answers for the server; "-1" CR LF from the client ends the session.
// Everything is logged as front end "link"; the password never appears in the log.
//
// The log download: "Master=2," CR LF gets the ready reply "-10" CR LF; "ReadLogFile"
// CR LF then gets the served log in its pieces, as they are set (the last one ends
// with "-11", the end of the log), one piece every log-piece gap; "-1" CR LF ends the
// connection. Any other opening line is logged and the connection closed.
class LinkServerFrontEnd : public QObject
{
    Q_OBJECT
public:
    explicit LinkServerFrontEnd(Simulator &sim, QObject *parent = nullptr);
    ~LinkServerFrontEnd() override;

    // Port 0 picks a free port; port() tells which.
    bool listen(quint16 port, QString *error, const QHostAddress &address = QHostAddress::LocalHost);
    void close();
    quint16 port() const { return m_server.serverPort(); }

    // The answers to an opening line, without CR LF; empty: no answer at all.
    void setSetupReply(const QByteArray &reply) { m_setupReply = reply; }
    void setReconnectReply(const QByteArray &reply) { m_reconnectReply = reply; }
    // Time from an opening line to its answer. The default, 2500 ms, stands for the
    // server calling the device modem; 0 stands for a device modem already on line.
    void setReplyDelayMs(int ms) { m_replyDelayMs = qMax(0, ms); }
    int replyDelayMs() const { return m_replyDelayMs; }
    // Emulated speed of the modem link for sessions opened from now on (see Channel::setBaud).
    void setBaud(int baud) { m_baud = baud; }

    void addRule(const LinkRule &rule) { m_rules.append({rule, m_sessionRequests, {}}); }
    void clearRules() { m_rules.clear(); }
    QList<LinkRule> rules() const;

    // The log download service. The pieces of the log, sent in turn after "ReadLogFile"
    // (default: a short log in three pieces, the last ending in "-11"); none: nothing is sent.
    void setServedLog(const QList<QByteArray> &pieces) { m_servedLog = pieces; }
    const QList<QByteArray> &servedLog() const { return m_servedLog; }
    static QList<QByteArray> defaultServedLog();
    // The answer to "Master=2," (default "-10"); empty: no answer.
    void setLogReadyReply(const QByteArray &reply) { m_logReadyReply = reply; }
    // Time between two pieces (default 1 s); -1: a piece leaves only on sendNextLogPiece().
    void setLogPieceGapMs(int ms) { m_logPieceGapMs = ms; }
    // Sends the next piece on every connection that asked for the log and has pieces left;
    // false when none had.
    bool sendNextLogPiece();
    // Lines of the log download service received so far, in order, without CR LF.
    const QList<QByteArray> &logLines() const { return m_logLines; }

    // Cuts every connection at once, as a lost network would.
    void dropConnections();

    int connectionCount() const;
    int sessionCount() const;
    // The opening lines received, in order (the newest 1000).
    const QList<LinkSetup> &setups() const { return m_setups; }
    // Session requests seen so far, relayed or answered by a rule.
    int sessionRequests() const { return m_sessionRequests; }

    static constexpr int ReplyDelayMs = 2500;

private:
    class Connection;
    struct ArmedRule {
        LinkRule rule;
        int base = 0;        // session requests seen when it was added
        QElapsedTimer since; // started at the first request it answered
    };

    void accept();
    // The rule that answers session request number `index` (from 0), if any; spends it.
    std::optional<LinkRule> ruleFor(int index);
    Connection *sessionOf(const QString &modemNumber, const Connection *except) const;

    Simulator &m_sim;
    QTcpServer m_server;
    QList<QPointer<Connection>> m_connections;
    std::shared_ptr<const FrameShape> m_controlShape;
    ShapeList m_sessionShapes;
    QByteArray m_setupReply = QByteArrayLiteral("-7");
    QByteArray m_reconnectReply = QByteArrayLiteral("-7");
    int m_replyDelayMs = ReplyDelayMs;
    int m_baud = 0;
    QList<ArmedRule> m_rules;
    QList<QByteArray> m_servedLog = defaultServedLog();
    QByteArray m_logReadyReply = QByteArrayLiteral("-10");
    int m_logPieceGapMs = 1000;
    QList<QByteArray> m_logLines;
    QList<LinkSetup> m_setups;
    int m_sessionRequests = 0;
};

} // namespace vz::sim
