/*
 * Plays a TCP link server through which a client dials a modem and then exchanges frames with the
 * simulated units. Each accepted socket gets a Connection, which collects the opening line,
 * answers it after a delay and then relays a session through a Channel, serves the log download,
 * or refuses. In a session, requests pass intercept() first, where armed rules can replace the
 * unit's answer. The rules, the request counter, the recorded set-ups and the configured replies
 * belong to the front end and are shared by its connections. A Connection is a child of its
 * socket, so the front end holds it through a guarded pointer that can become null.
 */
#include "linkserverfrontend.h"

#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

namespace vz::sim {

namespace {

const QByteArray kSessionTag = QByteArrayLiteral("Master=1,");
const QByteArray kLogDownloadTag = QByteArrayLiteral("Master=2,");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// Both tags have this length. The opening line is laid out by fixed offsets: tag at 0, dial field
// at 9, password at 39, modem number from 41 up to CR LF.
constexpr qsizetype TagLength = 9;
constexpr qsizetype DialLength = 30;
constexpr qsizetype PasswordAt = TagLength + DialLength; // two raw bytes, high byte first
constexpr qsizetype ModemNumberAt = PasswordAt + 2;
constexpr qsizetype MaxOpeningLine = 512;
constexpr qsizetype MaxSetupsKept = 1000; // a long devsim run keeps the newest
const QString kLinkFrontEnd = QStringLiteral("link");

// A short control text of the client in a session, "-1" CR LF (the end of the
// session): a minus, digits, CR LF.
class ControlLineShape : public FrameShape
{
public:
    // The CR must come within the first 8 bytes, which leaves room for at most six digits after
    // the minus.
    static constexpr qsizetype MaxLength = 8;

    QString name() const override { return QStringLiteral("control"); }
    Measure measure(QByteArrayView bytes) const override
    {
        if (bytes.isEmpty())
            return {Fit::NeedMore};
        if (bytes[0] != '-')
            return {Fit::NotMine};
        for (qsizetype i = 1; i < bytes.size() && i < MaxLength; ++i) {
            const char c = bytes[i];
            // At least one digit is required: for "-" followed directly by CR this test fails and
            // the digit check below rejects it.
            if (c == '\r' && i > 1) {
                // The CR may be the last byte of one read and the LF the first of the next.
                if (i + 1 == bytes.size())
                    return {Fit::NeedMore};
                return bytes[i + 1] == '\n' ? Measure{Fit::Complete, i + 2} : Measure{Fit::NotMine};
            }
            if (c < '0' || c > '9')
                return {Fit::NotMine};
        }
        return bytes.size() < MaxLength ? Measure{Fit::NeedMore} : Measure{Fit::NotMine};
    }
    // The text has no check byte; measure() has already tested every character.
    bool intact(QByteArrayView) const override { return true; }
    bool decode(QByteArrayView frame, Request &request) const override
    {
        request.shape = this;
        request.frame = frame.toByteArray();
        request.unit = 0;
        // Without CR LF the context of an end of session is exactly "-1", which intercept()
        // compares with.
        request.context = frame.chopped(2).toByteArray();
        return true;
    }
    // intercept() claims every control line itself, so there is no reply PDU to turn into bytes.
    QByteArray encode(const Request &, const QByteArray &) const override { return {}; }
};

// The bytes with the two password bytes of every opening line in them ("Master=" at the
// start of a line) replaced by '*', so that no log shows a modem password, also of a
// repeated, cut or over-long line.
QByteArray maskPasswords(QByteArray bytes)
{
    static const QByteArray tagStart = QByteArrayLiteral("Master=");
    for (qsizetype at = bytes.indexOf(tagStart); at >= 0; at = bytes.indexOf(tagStart, at + 1)) {
        // The bytes are found by their offset from the tag, and the size check covers a line cut
        // before or inside the password. The length stays the same, so the logged line keeps its
        // layout.
        for (qsizetype i = at + PasswordAt; i < at + ModemNumberAt && i < bytes.size(); ++i)
            bytes[i] = '*';
    }
    return bytes;
}

QString answerName(LinkRule::Answer answer)
{
    // parse() compares with these names and toString() prints them, so a rule's text can be read
    // back.
    switch (answer) {
    case LinkRule::Answer::ModemLost:
        return QStringLiteral("modem-lost");
    case LinkRule::Answer::ServerDrop:
        return QStringLiteral("server-drop");
    case LinkRule::Answer::Drop:
        return QStringLiteral("drop");
    case LinkRule::Answer::Silence:
        return QStringLiteral("silence");
    }
    return {};
}

std::optional<int> parseCount(const QString &text, int min, int max)
{
    bool ok = false;
    // Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8. Empty, malformed or overflowing
    // text clears ok.
    const int v = text.toInt(&ok, 0);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// LinkRule

std::optional<LinkRule> LinkRule::parse(const QString &text, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<LinkRule> {
        if (error)
            *error = QStringLiteral("bad link answer '%1': %2").arg(text, why);
        return std::nullopt;
    };
    QStringList parts = text.trimmed().split(QLatin1Char(','));
    // split() yields at least one part even for empty text, so there is something to take; an
    // empty kind is then reported as unknown. Case is ignored for the kind but not for the
    // modifiers.
    const QString kind = parts.takeFirst().trimmed().toLower();
    LinkRule rule;
    bool known = false;
    for (Answer a : {Answer::ModemLost, Answer::ServerDrop, Answer::Drop, Answer::Silence}) {
        if (kind == answerName(a)) {
            rule.answer = a;
            known = true;
        }
    }
    if (!known)
        return fail(QStringLiteral("unknown kind '%1' (modem-lost, server-drop, drop, silence)").arg(kind));

    for (const QString &rawPart : std::as_const(parts)) {
        const QString part = rawPart.trimmed();
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (part == QLatin1String("once")) {
            // Shorthand for times=1. When modifiers repeat, the last one counts.
            rule.times = 1;
        } else if (key == QLatin1String("times")) {
            const auto v = parseCount(value, 1, 1000000);
            if (!v)
                return fail(QStringLiteral("times '%1' is not a positive count").arg(value));
            rule.times = *v;
        } else if (key == QLatin1String("after")) {
            // Zero is allowed here, unlike for times, and means that the rule applies from the
            // first request on.
            const auto v = parseCount(value, 0, 1000000);
            if (!v)
                return fail(QStringLiteral("after '%1' is not a count").arg(value));
            rule.after = *v;
        } else if (key == QLatin1String("for")) {
            // The upper limit is 24 hours in milliseconds.
            const auto v = parseCount(value, 1, 86400000);
            if (!v)
                return fail(QStringLiteral("for '%1' is not a time in ms").arg(value));
            rule.forMs = *v;
        } else {
            return fail(QStringLiteral("unknown modifier '%1' (after=N, once, times=N, for=MS)").arg(part));
        }
    }
    return rule;
}

QString LinkRule::toString() const
{
    QString s = answerName(answer);
    if (after > 0)
        s += QStringLiteral(",after=%1").arg(after);
    // Absent modifiers are left out. ruleFor() returns a rule as it was before its count went
    // down, so the log of a times=3 rule shows times=3, then times=2, then once.
    if (times)
        s += *times == 1 ? QStringLiteral(",once") : QStringLiteral(",times=%1").arg(*times);
    if (forMs)
        s += QStringLiteral(",for=%1").arg(*forMs);
    return s;
}

// ---------------------------------------------------------------------------
// One client connection: the opening line, then the session.

class LinkServerFrontEnd::Connection : public QObject
{
public:
    enum class State {
        Opening,   // waiting for the opening line
        Answering, // the line is in; the answer leaves after the reply delay
        Session,   // frames are relayed
        Refused,   // answered without a session (or not answered): waits for the client to go
        LogService, // the log download: its lines, then the log in pieces
    };

    Connection(LinkServerFrontEnd &server, QTcpSocket *socket)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket)
    {
        // The writer is copied into the channel and may be called after the client has gone. The
        // guarded pointer and the state check then drop the bytes instead of touching a dead or
        // closing socket.
        QPointer<QTcpSocket> guard(socket);
        m_writer = [guard](const QByteArray &bytes) {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                guard->write(bytes);
                guard->flush();
            }
        };
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
    }

    State state() const { return m_state; }
    const QString &modemNumber() const { return m_modemNumber; }
    QTcpSocket *socket() const { return m_socket; }

    void abort()
    {
        // QTcpSocket::abort() emits disconnected() while it runs. Queuing it lets the caller
        // finish first, for instance intercept(), which is called from within the channel.
        QMetaObject::invokeMethod(m_socket, &QTcpSocket::abort, Qt::QueuedConnection);
    }

private:
    void read()
    {
        const QByteArray in = m_socket->readAll();
        switch (m_state) {
        case State::Opening:
            // TCP may deliver the opening line in several parts, so the bytes are collected until
            // the line is whole.
            m_buffer += in;
            takeOpeningLine();
            break;
        case State::Session:
            feedSession(in);
            break;
        case State::LogService:
            m_buffer += in;
            takeLogLines();
            break;
        case State::Answering:
        case State::Refused:
            // Outside a session the only text acted on is one that starts with "-1"; other bytes
            // are logged as discarded and not kept for later.
            if (in.startsWith("-1")) {
                log(LogEntry::Kind::Request, maskPasswords(in), QStringLiteral("end of session"));
                QMetaObject::invokeMethod(m_socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
            } else {
                m_server.m_sim.logDiscarded(kLinkFrontEnd, maskPasswords(in));
            }
            break;
        }
    }

    // Session bytes go to the units; an opening line sent again inside a session is logged
    // masked and dropped, never relayed or logged in clear.
    void feedSession(QByteArray data)
    {
        static const QByteArray tagStart = QByteArrayLiteral("Master=");
        // The search starts at the front again each time because the handled part has been cut
        // off.
        for (qsizetype at = data.indexOf(tagStart); at >= 0; at = data.indexOf(tagStart)) {
            // Bytes in front of the repeated line are relayed first, which keeps the order in
            // which the client sent them.
            if (at > 0)
                m_channel->feed(data.left(at), m_writer);
            // The search starts behind the password, whose two raw bytes may themselves be CR and
            // LF.
            const qsizetype end = data.indexOf(kLineEnd, at + ModemNumberAt);
            // Without a line end, everything from the tag to the end of the data is dropped.
            const qsizetype stop = end < 0 ? data.size() : end + 2;
            log(LogEntry::Kind::Request, maskPasswords(data.mid(at, stop - at)), QStringLiteral("repeated opening line ignored"));
            data = data.mid(stop);
        }
        if (!data.isEmpty())
            m_channel->feed(data, m_writer);
    }

    void takeOpeningLine()
    {
        // Nothing is judged before a whole tag is there, so a shorter text just waits for more
        // bytes.
        if (m_buffer.size() < TagLength)
            return;
        const QByteArray tag = m_buffer.left(TagLength);
        if (tag == kSessionTag) {
            // As in feedSession(), the line end is looked for only after the raw password bytes.
            const qsizetype end = m_buffer.indexOf(kLineEnd, ModemNumberAt);
            if (end < 0) {
                // A line without an end may grow to 512 bytes; beyond that the connection is
                // closed, which bounds the buffer.
                if (m_buffer.size() > MaxOpeningLine)
                    refuseLine(QStringLiteral("no line end in %1 bytes").arg(m_buffer.size()));
                return;
            }
            const QByteArray line = m_buffer.left(end + 2);
            // Bytes that came in the same read behind the opening line are carried along until the
            // session exists.
            const QByteArray rest = m_buffer.mid(end + 2);
            m_buffer.clear();
            openSession(line, rest);
        } else if (tag == kLogDownloadTag) {
            const qsizetype end = m_buffer.indexOf(kLineEnd, TagLength);
            if (end < 0) {
                if (m_buffer.size() > MaxOpeningLine)
                    refuseLine(QStringLiteral("no line end in %1 bytes").arg(m_buffer.size()));
                return;
            }
            log(LogEntry::Kind::Request, m_buffer.left(end + 2), QStringLiteral("log download"));
            m_buffer.remove(0, end + 2);
            m_state = State::LogService;
            // An empty ready reply means that the client gets no ready line at all.
            if (!m_server.m_logReadyReply.isEmpty()) {
                m_writer(m_server.m_logReadyReply + kLineEnd);
                log(LogEntry::Kind::Reply, m_server.m_logReadyReply + kLineEnd, QStringLiteral("log download ready"));
            }
            // Lines that arrived together with the opening line are handled now, as no further
            // readyRead may come for them.
            takeLogLines();
        } else {
            refuseLine(QStringLiteral("not an opening line"));
        }
    }

    // The log download's lines: "ReadLogFile" starts the pieces, "-1" ends the connection.
    void takeLogLines()
    {
        qsizetype end;
        while ((end = m_buffer.indexOf(kLineEnd)) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            // Recorded without its line end, whether the line is known or not.
            m_server.m_logLines.append(line);
            if (line == "ReadLogFile") {
                log(LogEntry::Kind::Request, line + kLineEnd, QStringLiteral("log requested"));
                m_pieces = m_server.m_servedLog;
                // With a negative gap nothing leaves by itself; the pieces wait for
                // sendNextLogPiece().
                if (m_server.m_logPieceGapMs >= 0)
                    sendPiece();
            } else if (line == "-1") {
                log(LogEntry::Kind::Request, line + kLineEnd, QStringLiteral("end of log download"));
                // A timer still running for the next piece then finds none and sends nothing.
                m_pieces.clear();
                QMetaObject::invokeMethod(m_socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
            } else {
                log(LogEntry::Kind::Request, line + kLineEnd, QStringLiteral("log download: line ignored"));
            }
        }
        // What is left here is a line without an end; once it is over the limit it is thrown away
        // and the connection stays open.
        if (m_buffer.size() > MaxOpeningLine)
            m_buffer.clear();
    }

public:
    // Sends the next piece of the log; false when none is left. With a gap set, the
    // following piece leaves after it.
    bool sendPiece()
    {
        if (m_pieces.isEmpty())
            return false;
        const QByteArray piece = m_pieces.takeFirst();
        m_writer(piece);
        log(LogEntry::Kind::Reply, piece, QStringLiteral("log piece"));
        // The timer is bound to this connection, so it does not fire after the connection is
        // deleted. No timer is started behind the last piece.
        if (!m_pieces.isEmpty() && m_server.m_logPieceGapMs >= 0)
            QTimer::singleShot(m_server.m_logPieceGapMs, this, [this] { sendPiece(); });
        return true;
    }

private:
    void refuseLine(const QString &why)
    {
        // Logged before the buffer is cleared, and masked because an over-long line can contain a
        // password.
        log(LogEntry::Kind::Request, maskPasswords(m_buffer), QStringLiteral("no reply: %1; connection closed").arg(why));
        m_buffer.clear();
        m_state = State::Refused;
        QMetaObject::invokeMethod(m_socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
    }

    void openSession(const QByteArray &line, const QByteArray &rest)
    {
        LinkSetup setup;
        setup.dialField = line.mid(TagLength, DialLength);
        // High byte first: 0x12 0x34 gives 0x1234, which is 4660. The casts to quint8 keep a byte
        // of 0x80 or more from being sign-extended where char is signed.
        setup.password = static_cast<quint16>((static_cast<quint8>(line[PasswordAt]) << 8) | static_cast<quint8>(line[PasswordAt + 1]));
        // The number is what remains between offset 41 and the CR LF: a 49-byte line gives 49 - 2
        // - 41 = 6 characters. It may be empty, since the line end can directly follow the
        // password.
        QByteArray number = line.mid(ModemNumberAt, line.size() - 2 - ModemNumberAt);
        while (number.endsWith(' '))
            number.chop(1);
        setup.modemNumber = QString::fromLatin1(number);
        // A dial field of thirty '1' characters marks a re-connection instead of a number to dial.
        setup.reconnect = setup.dialField == QByteArray(DialLength, '1');
        m_server.m_setups.append(setup);
        if (m_server.m_setups.size() > MaxSetupsKept)
            m_server.m_setups.removeFirst();
        m_modemNumber = setup.modemNumber;

        // The password stays out of the log.
        log(LogEntry::Kind::Request, maskPasswords(line),
            setup.reconnect ? QStringLiteral("re-connection modem=%1").arg(setup.modemNumber)
                            : QStringLiteral("set-up modem=%1 dial=\"%2\"")
                                  .arg(setup.modemNumber, QString::fromLatin1(setup.dialField.trimmed())));

        m_state = State::Answering;
        // The delay runs on the event loop, so other connections go on meanwhile. The rest is
        // captured by value because the caller's buffer will be gone, and the timer ends with the
        // connection.
        QTimer::singleShot(m_server.m_replyDelayMs, Qt::PreciseTimer, this,
                           [this, reconnect = setup.reconnect, rest] { answer(reconnect, rest); });
    }

    void answer(bool reconnect, const QByteArray &rest)
    {
        QByteArray reply = reconnect ? m_server.m_reconnectReply : m_server.m_setupReply;
        // Looked up now and not when the line came in, so a session that began or ended during the
        // delay is taken into account.
        Connection *other = m_server.sessionOf(m_modemNumber, this);
        if (other && !reconnect)
            reply = QByteArrayLiteral("-2"); // the device modem is in another session
        // Without a reply the socket stays open, and the client has to give up by itself.
        if (reply.isEmpty()) {
            log(LogEntry::Kind::Request, {}, QStringLiteral("no reply to the opening line"));
            m_state = State::Refused;
            return;
        }
        // Only replies that start with "-7" or "-9" open a session; any other configured text is
        // sent and leaves the connection refused.
        const bool connected = reply.startsWith("-7") || reply.startsWith("-9");
        if (connected && other) {
            // A re-connection takes the modem over from a session the server still holds.
            other->abort();
        }
        m_writer(reply + kLineEnd);
        log(LogEntry::Kind::Reply, reply + kLineEnd,
            connected ? QStringLiteral("session for modem %1").arg(m_modemNumber)
            : reply.startsWith("-2") ? QStringLiteral("modem %1 is in another session").arg(m_modemNumber)
                                     : QStringLiteral("no session"));
        if (!connected) {
            m_state = State::Refused;
            return;
        }
        m_state = State::Session;
        // The control shape joins the serial shapes so that "-1" CR LF is recognised among the
        // frames of a session.
        m_server.m_sessionShapes = ShapeList{m_server.m_controlShape} + m_server.m_sim.serialShapes();
        m_channel = new Channel(m_server.m_sim, kLinkFrontEnd, &m_server.m_sessionShapes, this);
        m_channel->setBaud(m_server.m_baud);
        // The interceptor returns true for a request that it has dealt with itself and false for
        // one that goes on to the units.
        m_channel->setInterceptor([this](const Request &request, const Channel::Writer &writer) {
            return intercept(request, writer);
        });
        // This has to wait until the channel exists and its interceptor is set, so that these
        // bytes are treated like later ones.
        if (!rest.isEmpty())
            feedSession(rest);
    }

    bool intercept(const Request &request, const Channel::Writer &writer)
    {
        // The shape that decoded the request is compared by address, which tells control lines
        // from device frames without looking at the bytes.
        if (request.shape == m_server.m_controlShape.get()) {
            if (request.context == "-1") {
                log(LogEntry::Kind::Request, request.frame, QStringLiteral("end of session"));
                m_state = State::Refused;
                QMetaObject::invokeMethod(m_socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
            } else {
                log(LogEntry::Kind::Request, request.frame, QStringLiteral("control line ignored"));
            }
            return true;
        }

        // The counter runs on across all sessions of this front end, starting at the request
        // numbered 0. Control lines have returned above and do not count.
        const auto rule = m_server.ruleFor(m_server.m_sessionRequests++);
        if (!rule)
            return false;
        LogEntry entry{{}, kLinkFrontEnd, LogEntry::Kind::Request, request.unit, request.frame, request.pdu, rule->toString(), {}};
        // The request is logged before the answer is written, so the log shows the two in order.
        auto reply = [&](const QByteArray &text, const QString &note) {
            m_server.m_sim.log().add(entry);
            writer(text + kLineEnd);
            m_server.m_sim.log().add({{}, kLinkFrontEnd, LogEntry::Kind::Reply, request.unit, text + kLineEnd, {}, note, {}});
        };
        switch (rule->answer) {
        case LinkRule::Answer::ModemLost:
            // The session stays open after this answer, and the next request is checked against
            // the rules again.
            reply(QByteArrayLiteral("-5"), QStringLiteral("modem lost"));
            break;
        case LinkRule::Answer::ServerDrop:
            reply(QByteArrayLiteral("-1"), QStringLiteral("server ends the session"));
            m_state = State::Refused;
            // disconnectFromHost() still sends the bytes waiting in the socket, so the "-1" gets
            // out before the connection closes.
            QMetaObject::invokeMethod(m_socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
            break;
        case LinkRule::Answer::Drop:
            entry.note = QStringLiteral("no reply: connection dropped [%1]").arg(entry.note);
            m_server.m_sim.log().add(entry);
            m_state = State::Refused;
            // Unlike a server drop, this discards whatever the socket has not sent yet and gives
            // the client no text.
            abort();
            break;
        case LinkRule::Answer::Silence:
            entry.note = QStringLiteral("no reply [%1]").arg(entry.note);
            m_server.m_sim.log().add(entry);
            break;
        }
        return true;
    }

    void log(LogEntry::Kind kind, const QByteArray &frame, const QString &note)
    {
        // Unit -1 marks an entry that belongs to the link and not to a unit.
        m_server.m_sim.log().add({{}, kLinkFrontEnd, kind, -1, frame, {}, note, {}});
    }

    LinkServerFrontEnd &m_server;
    QTcpSocket *m_socket;
    Channel::Writer m_writer;
    State m_state = State::Opening;
    QByteArray m_buffer;
    QString m_modemNumber;
    // Null until answer() opens the session; feedSession() is called only in the Session state,
    // after it has been set.
    Channel *m_channel = nullptr;
    QList<QByteArray> m_pieces; // of the log download, still to send
};

// ---------------------------------------------------------------------------
// LinkServerFrontEnd

LinkServerFrontEnd::LinkServerFrontEnd(Simulator &sim, QObject *parent)
    : QObject(parent)
    , m_sim(sim)
    , m_controlShape(std::make_shared<ControlLineShape>())
{
    connect(&m_server, &QTcpServer::newConnection, this, &LinkServerFrontEnd::accept);
}

LinkServerFrontEnd::~LinkServerFrontEnd()
{
    // The sockets die with the server below; they must not call back into a half-destroyed front end.
    for (const auto &c : std::as_const(m_connections)) {
        if (c) {
            // Without this, abort() would emit disconnected() and run the handler from accept(),
            // which edits the list being walked here.
            c->socket()->disconnect();
            c->socket()->abort();
        }
    }
}

bool LinkServerFrontEnd::listen(quint16 port, QString *error, const QHostAddress &address)
{
    if (m_server.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(m_server.errorString());
    return false;
}

void LinkServerFrontEnd::close()
{
    // Stops new connections only; those already accepted go on until dropConnections() or the
    // client ends them.
    m_server.close();
}

QList<LinkRule> LinkServerFrontEnd::rules() const
{
    QList<LinkRule> out;
    // The counts are those still left. A rule whose time has run out stays in the list until
    // ruleFor() next comes across it.
    for (const ArmedRule &r : m_rules)
        out.append(r.rule);
    return out;
}

QList<QByteArray> LinkServerFrontEnd::defaultServedLog()
{
    return {
        QByteArrayLiteral("2026/12/13 08:00:02 Server started: ports 1000, 2000, 25\r\n"
                          "2026/12/13 08:14:37 Port 1000: modem 447700 registered\r\n"),
        QByteArrayLiteral("2026/12/13 08:15:02 Port 2000: Master=1 session for modem 447700\r\n"
                          "2026/12/13 08:31:45 Port 2000: session for modem 447700 ended\r\n"),
        QByteArrayLiteral("2026/12/13 09:02:10 Port 1000: modem 447700 signal 21\r\n-11"),
    };
}

bool LinkServerFrontEnd::sendNextLogPiece()
{
    bool sent = false;
    for (const auto &c : std::as_const(m_connections)) {
        // The call stands before the "||" so that each log connection gets its piece even after an
        // earlier one has sent.
        if (c && c->state() == Connection::State::LogService)
            sent = c->sendPiece() || sent;
    }
    return sent;
}

void LinkServerFrontEnd::dropConnections()
{
    for (const auto &c : std::as_const(m_connections)) {
        if (c)
            c->socket()->abort();
    }
}

int LinkServerFrontEnd::connectionCount() const
{
    int n = 0;
    for (const auto &c : m_connections) {
        // Counts open sockets in any state, including refused clients that have not left yet.
        if (c && c->socket()->state() == QAbstractSocket::ConnectedState)
            ++n;
    }
    return n;
}

int LinkServerFrontEnd::sessionCount() const
{
    int n = 0;
    for (const auto &c : m_connections) {
        // The socket is checked too, because the state remains Session after the client has gone,
        // until the object is deleted.
        if (c && c->state() == Connection::State::Session && c->socket()->state() == QAbstractSocket::ConnectedState)
            ++n;
    }
    return n;
}

void LinkServerFrontEnd::accept()
{
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Turns off the delay that TCP puts on small packets, so short replies leave at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connections.append(new Connection(*this, socket));
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The connection closing now is not null yet, as its socket is deleted later; its
            // entry is removed at a later disconnect. This is why the loops over the list test for
            // null.
            m_connections.removeIf([](const QPointer<Connection> &c) { return c.isNull(); });
            socket->deleteLater();
        });
    }
}

std::optional<LinkRule> LinkServerFrontEnd::ruleFor(int index)
{
    for (auto it = m_rules.begin(); it != m_rules.end();) {
        // With a base of 10 and after=2, requests 10 and 11 are passed to the next rule and 12 is
        // the first to match.
        if (index - it->base < it->rule.after) {
            ++it;
            continue;
        }
        if (it->rule.forMs) {
            // The time of a "for" rule starts with the first request it matches, not when the rule
            // is added.
            if (!it->since.isValid()) {
                it->since.start();
            } else if (it->since.elapsed() >= *it->rule.forMs) {
                // erase() returns the following rule, so the loop goes on without a step of its
                // own, and that rule may still answer this request.
                it = m_rules.erase(it);
                continue;
            }
        }
        // Copied first, because the entry may be erased on the next line. The first rule that
        // matches wins, and rules behind it are not touched by this request.
        const LinkRule hit = it->rule;
        if (it->rule.times && --*it->rule.times <= 0)
            m_rules.erase(it);
        return hit;
    }
    return std::nullopt;
}

LinkServerFrontEnd::Connection *LinkServerFrontEnd::sessionOf(const QString &modemNumber, const Connection *except) const
{
    for (const auto &c : m_connections) {
        // The caller excludes itself, and a session whose socket is no longer connected does not
        // hold the modem. The result is null when the modem is free.
        if (c && c != except && c->state() == Connection::State::Session && c->modemNumber() == modemNumber
            && c->socket()->state() == QAbstractSocket::ConnectedState)
            return c;
    }
    return nullptr;
}

} // namespace vz::sim
