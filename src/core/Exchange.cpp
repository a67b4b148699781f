#include "core/Exchange.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/Status.h"
#include "platform/input/LineBusy.h"
#include "platform/system/ProgramEnding.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace vz {

namespace {

// Old run-time error numbers that the failure handler reports.
constexpr int kErrOverflow = 6;
constexpr int kErrSubscript = 9;

constexpr int kPauseMs = 200;         // between the passes, and after the last one
constexpr int kHartKeyUpMs = 130;     // the HART modem's carrier before the request
constexpr int kLinkEntryMs = 50;
constexpr int kLinkReconnectMs = 10000;
constexpr int kSocketRetryMs = 500;
constexpr int kSocketRetries = 11;
constexpr int kModemLostLimitS = 300;
constexpr int kSecondsPerDay = 86400;
constexpr int kMaxReconnectRestarts = 2;
// Exchanges in a row that get, instead of their reply, a frame that fits them in all but its
// transaction number, always the same number, before a peer that echoed is taken to have stopped.
constexpr int kStoppedEchoingAfter = 3;
// Modbus TCP: the most replies of earlier requests let come while a write's late echo is waited for.
constexpr int kLateEchoWaits = 16;

enum CommType : uint8_t { Direct = 0, DialUp = 1, Tcp = 2, Udp = 3, Hart = 4, LinkServer = 5 };

bool isNetwork(uint8_t type)
{
    return type == Tcp || type == Udp || type == LinkServer;
}

// The lines where nothing in a reply names the request it answers but its shape (unit or
// address, function or command, length, a write's register): direct serial, dial-up and HART.
// There a reply is paired with its request by the line's timing, and every rule of that pairing
// covers these lines alike: a reply that came in the pause after the wait is taken, a reply
// still arriving at the time-out is given time to complete, and the replies a unit may still
// send for a request (its other send's, the rest of one it began, those of sends it did not
// answer in time) are let come and dropped before the next request. Modbus TCP and UDP pair a
// reply by its transaction number. The link server relays a serial line: its answer too is the
// frame that ends what came, and after a request that got none its late answer is let come
// before the next request (awaitOwedLinkReply).
bool pairedByTiming(uint8_t type)
{
    return type == Direct || type == DialUp || type == Hart;
}

bool isReadFunction(uint8_t fn)
{
    return fn == kFnRead || fn == kFnLinkRead;
}

bool isWriteFunction(uint8_t fn)
{
    return fn == kFnWrite || fn == kFnLinkWrite;
}

uint8_t byteAt(const QByteArray& bytes, qsizetype i)
{
    return uint8_t(bytes[i]);
}

// What FormatByteSize shows of n: bytes as a whole number, then KB to one decimal, MB and GB to
// two, each rounded half away from zero; unit 4 (a terabyte and more) shows nothing.
TrafficShown ByteSizeShown(double n)
{
    constexpr double kKilo = 1024.0;
    if (n < kKilo)
        return {0, qint64(n)};
    if (n < kKilo * kKilo) {
        // A whole count of bytes (as the traffic is): n * 10 / 1024 rounded half up, which is
        // what std::round gives, since that quotient is exact in a double.
        const qint64 whole = qint64(n);
        if (double(whole) == n)
            return {1, (whole * 5 + 256) / 512};
        return {1, qint64(std::round(n / kKilo * 10))};
    }
    if (n < kKilo * kKilo * kKilo)
        return {2, qint64(std::round(n / (kKilo * kKilo) * 100))};
    if (n < kKilo * kKilo * kKilo * kKilo)
        return {3, qint64(std::round(n / (kKilo * kKilo * kKilo) * 100))};
    return {4, 0};
}

// A reply wait in whole milliseconds, as the time-out setting allows it.
int32_t ReplyTimeOutMs(double ms)
{
    return int32_t(std::clamp(ms, 1.0, 65535.0));
}

struct RunTimeError {
    int number = 0;
    QString description;
};

// Lets the port or socket hand over what has reached the driver, so that the discard before a
// send really empties the line of stale bytes.
void takeWhatHasArrived()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class Exchange {
public:
    Exchange(CoreState& state, const QByteArray& request, int16_t noBytes)
        : s_(state)
        , sh_(shell())
        , request_(request)
        , noBytes_(noBytes)
        , type_(sh_.gbyCommType)
    {
    }

    int16_t run();
    StreamHead sendForStream(int after);

private:
    enum class Flow { Go, Restart, Check, Stop };

    Flow passes();
    Flow send();
    Flow sendSerial();
    Flow sendNet();
    Flow sendLink();
    void reconnectSocket(NetSocket& socket);
    int32_t replyWaitMs() const;
    void waitForReply(int32_t timeoutMs);
    bool replyIn();
    Flow collect();
    Flow collectLink();
    void meetPeer(NetSocket& socket);
    void skipStrayFrames();
    void skipStrayDatagrams();
    bool notThisRequests(uint16_t transaction) const;
    void dropped(const QByteArray& frame);
    ExchangeFailure misfit(const QByteArray& reply) const;
    void learnNumbering();
    void learnNoReply(PeerNumbering& peer);
    QString peerName() const;
    void modemLost();
    void pause();
    bool check();
    bool checkRtu();
    bool checkHart();
    bool checkNet();
    void endOfCall();
    void showTraffic();
    void classifyNoReply();
    bool pairedByTiming() const { return vz::pairedByTiming(type_); }
    void discardStale(CommPort& port);
    QByteArray takeUntilQuiet(CommPort& port, qint64* lastMs);
    bool arrivingAtTimeOut(qint64 timeOutAtMs) const;
    void extendForArriving(const std::function<bool()>& done);
    qsizetype answerStartsAt(int after) const;
    void awaitOwedReply(CommPort& port);
    void awaitOwedLinkReply(NetSocket& socket);
    QByteArray linkAnswerAtEnd(QByteArrayView got) const;
    bool dropOwedReply(CommPort& port, CoreState::OwedReplies& owed);
    void noteOwedReply();
    QByteArray exactEcho() const;
    void noteLateWrite();
    // Called on every exchange's dropped bytes; mostly no echo is looked for: kept inline.
    void noticeLateEcho(QByteArrayView bytes)
    {
        if (!s_.lateEcho.seen && !s_.lateEcho.echoes.isEmpty() && !bytes.isEmpty())
            lookForLateEcho(bytes);
    }
    void lookForLateEcho(QByteArrayView bytes);
    void takeSerialBytes();
    int frameBytes() const;
    int unitAddress() const;
    ExchangeFailure lineMisfit(const QByteArray& frame) const;
    QByteArray answerAtEnd() const;
    bool twoAnswersAtEnd() const;
    bool answerBegun() const { return begunBytes() >= 0; }
    int begunBytes() const;
    QByteArray answerWithin(int sends) const;
    void choose(const QByteArray& answer);
    int32_t passWaitMs() const;
    bool lateReplyTaken();
    int32_t characterGapMs() const;

    bool fail(ExchangeFailure why)
    {
        failure_ = why;
        return false;
    }
    Flow stop(ExchangeFailure why)
    {
        failure_ = why;
        return Flow::Stop;
    }
    Flow error(int number, const QString& description)
    {
        error_ = RunTimeError{number, description};
        return Flow::Stop;
    }
    Flow portError(CommPort* port);
    Flow portCallFailed(CommPort& port);
    Flow socketLost(NetSocket* socket);
    Flow socketCallFailed(NetSocket& socket);
    // Tested several times in every exchange: kept inline.
    bool transportUp() const
    {
        if (isNetwork(type_)) {
            const NetSocket* socket = s_.Winsock1.data();
            return socket && socket->state() == NetSocket::Connected;
        }
        const CommPort* port = s_.MSComm1.data();
        return port && port->isOpen();
    }

    CoreState& s_;
    ShellState& sh_;
    const QByteArray request_;  // the exchange's own copy
    const int16_t noBytes_;
    const uint8_t type_;
    int pass_ = 1;
    int restarts_ = 0;
    qint64 handedOverMs_ = 0;  // when the request was handed to the serial port
    qint64 firstHandedOverMs_ = 0;  // the same, for the first pass
    bool extending_ = false;  // the wait goes on for a reply still arriving at the time-out
    bool sent_ = false;       // the request went out on the serial port
    bool heard_ = false;      // the unit sent something after the first send
    uint16_t transactionId_ = 0;  // of the Modbus TCP or UDP request
    bool netRequestSent_ = false;  // the Modbus TCP or UDP request went out
    // Modbus TCP: the reply wait's last test found this request's reply at the head of the
    // socket's bytes, and the socket's headChanges then; while the count stands the head is
    // still that reply and the stray frames need not be looked for again.
    bool replyAtHead_ = false;
    quint64 replyHeadChanges_ = 0;
    QList<uint16_t> droppedFits_;  // numbers of the dropped frames that fitted the request otherwise
    QByteArray rx_;          // direct serial, dial-up and HART: what came in since the request went out
    bool answerChosen_ = false;  // gvRxRaw holds the frame of rx_ that answers this request
    qint64 lastByteMs_ = 0;  // when the last of it came
    qint64 linkSentMs_ = 0;  // link server: when the request went out
    int16_t result_ = 0;
    ExchangeFailure failure_ = ExchangeFailure::NoReply;
    std::optional<RunTimeError> error_;
};

int16_t Exchange::run()
{
    s_.mblQueryBusy = true;
    s_.miNetReplyLen = 4;
    if (isNetwork(type_)) {
        s_.mblNetSent = false;
        if (type_ == LinkServer)
            WaitMs(kLinkEntryMs);
    }
    if (passes() == Flow::Check && check()) {
        result_ = kQueryValid;
        failure_ = ExchangeFailure::None;
        if (!s_.Winsock1 || s_.Winsock1->state() == NetSocket::Closed)
            ConnectionServices::instance().setLastSockError(0);
    }
    if (error_) {
        result_ = 0;
        if (failure_ == ExchangeFailure::NoReply)
            failure_ = ExchangeFailure::TransportError;
        s_.gvRxRaw.clear();
        const QString text = QStringLiteral("; QueryModBus Error-") + QString::number(error_->number)
            + QStringLiteral(": ") + error_->description;
        AppendStatusPanel(text);
        s_.lastFailureText = text.mid(2);
    }
    noteOwedReply();
    noticeLateEcho(rx_);
    noteLateWrite();
    learnNumbering();
    endOfCall();
    return result_;
}

Exchange::Flow Exchange::passes()
{
    while (pass_ <= 2) {
        // A way out is stopping the operation: the request is not sent again.
        if (pass_ > 1 && OperationsStopping())
            return stop(ExchangeFailure::Stopped);
        s_.mdTrafficBytes += double(request_.size());
        const Flow sent = send();
        if (sent == Flow::Restart)
            continue;
        if (sent == Flow::Stop)
            return Flow::Stop;

        waitForReply(replyWaitMs());
        if (error_)
            return Flow::Stop;
        if (collect() == Flow::Stop)
            return Flow::Stop;
        ++pass_;

        // A reply the unit has begun (the start of this request's answer, not all of it yet) is
        // let complete during the pause rather than checked cut short.
        const bool complete = (type_ == Tcp || type_ == Udp)
                                  ? s_.mblNetComplete
                                  : answerChosen_ || (s_.gvRxRaw.size() >= 6 && !(pairedByTiming() && answerBegun()));
        if (complete)
            return Flow::Check;
        pause();
        // A reply that came just after the time-out, during the pause, answers this request:
        // it is taken, and the request is not sent again (the unit would answer it twice).
        if (lateReplyTaken())
            return Flow::Check;
        // A begun reply that did not complete is checked as it came (the failure named); the
        // request is not sent again into the rest of it. A whole answer before it (the first
        // send's, the resend's begun after it) is taken.
        if (pairedByTiming() && rx_.size() >= 6) {
            choose(answerWithin(pass_ - 1));
            return Flow::Check;
        }
    }
    classifyNoReply();
    return Flow::Stop;
}

Exchange::Flow Exchange::send()
{
    if (pairedByTiming())
        return sendSerial();
    switch (type_) {
    case Tcp:
    case Udp:
        return sendNet();
    case LinkServer:
        return sendLink();
    default:
        return stop(ExchangeFailure::NotConnected);
    }
}

// The port is not open: it failed and was closed (its last error says so), or it was closed.
// The port's error numbers persist, so only a failure counts as the reason here.
Exchange::Flow Exchange::portError(CommPort* port)
{
    if (port && !port->isOpen() && port->lastError() == CommPort::PortFailed)
        return error(port->lastError(), port->lastErrorText());
    return error(CommPort::PortNotOpen, QStringLiteral("The serial port is not open."));
}

// A call on the port has just failed and set its error.
Exchange::Flow Exchange::portCallFailed(CommPort& port)
{
    return error(port.lastError(), port.lastErrorText());
}

// The socket stopped being connected during the wait.
Exchange::Flow Exchange::socketLost(NetSocket* socket)
{
    if (socket && socket->state() == NetSocket::Error)
        return error(socket->lastError(), socket->lastErrorText());
    if (socket && (socket->state() == NetSocket::Closing || socket->state() == NetSocket::Closed))
        return error(NetSocket::ConnectionAborted, QStringLiteral("The connection was closed by the other end."));
    return error(NetSocket::WrongState, QStringLiteral("The network socket is not connected."));
}

// A call on the socket has just failed and set its error.
Exchange::Flow Exchange::socketCallFailed(NetSocket& socket)
{
    return error(socket.lastError(), socket.lastErrorText());
}

Exchange::Flow Exchange::sendSerial()
{
    CommPort* port = s_.MSComm1.data();
    if (!port || !port->isOpen())
        return portError(port);

    // Every line paired by timing (direct, dial-up, HART): the replies still owed are let come,
    // and the line is quiet, before the request goes out.
    if (pass_ == 1)
        awaitOwedReply(*port);
    discardStale(*port);
    if (!port->isOpen())
        return portError(port);
    s_.gvRxRaw.clear();
    rx_.clear();
    answerChosen_ = false;
    if (type_ == Hart) {
        // A pty has no modem lines; the module's keying is then simply not applied.
        port->setDTREnable(false);
        port->setRTSEnable(true);
        handedOverMs_ = Clock::instance().nowMs();
        if (pass_ == 1)
            firstHandedOverMs_ = handedOverMs_;
        const bool sent = port->output(request_);
        sent_ = sent_ || sent;
        if (sent)
            WaitMs(kHartKeyUpMs);
        port->setRTSEnable(false);
        port->setDTREnable(false);
        if (!sent)
            return portCallFailed(*port);
        return Flow::Go;
    }
    handedOverMs_ = Clock::instance().nowMs();
    if (pass_ == 1)
        firstHandedOverMs_ = handedOverMs_;
    if (!port->output(request_))
        return portCallFailed(*port);
    sent_ = true;
    return Flow::Go;
}

void Exchange::reconnectSocket(NetSocket& socket)
{
    socket.close();
    WaitMs(kSocketRetryMs);
    socket.connectToPeer();
    // Up to 11 x 500 ms for the connection; a refused or failed attempt ends the wait early.
    waitUntil(
        kSocketRetries * kSocketRetryMs,
        [&] {
            const NetSocket::State st = socket.state();
            return st == NetSocket::Connected || st == NetSocket::Error || st == NetSocket::Closed;
        },
        {WakeOn(&socket, &NetSocket::connected), WakeOn(&socket, &NetSocket::errorOccurred),
         WakeOn(&socket, &NetSocket::disconnected)});
}

Exchange::Flow Exchange::sendNet()
{
    NetSocket* socket = s_.Winsock1.data();
    if (!socket)
        return socketLost(nullptr);
    if (socket->state() != NetSocket::Connected && sh_.connected)
        reconnectSocket(*socket);
    meetPeer(*socket);
    if (s_.mblNetSent)
        return Flow::Go;
    if (request_.size() < 6)
        return error(kErrSubscript, QStringLiteral("Subscript out of range"));

    // A late echo of a write that got no reply shows that the unit took it: what has come is
    // looked at before it is thrown away.
    if (type_ == Tcp && !s_.lateEcho.echoes.isEmpty() && !s_.lateEcho.seen) {
        takeWhatHasArrived();
        while (socket->takeReadable()) {
        }
        noticeLateEcho(socket->receivedView());
    }
    // Stale bytes: after an exchange that ended clean only those Qt has already seen can be
    // there, and throwing them away costs no system call; otherwise the system is asked too.
    if (type_ == Tcp && s_.peerNumbering.quiet)
        socket->discardBuffered();
    else
        socket->discardReceived();
    s_.peerNumbering.quiet = false;
    s_.gvRxRaw.resize(0);  // keeps its storage for the reply
    // Each request carries its own transaction number, counting up and passing over 0, the
    // number that peers which do not echo mostly put on their replies (see notThisRequests).
    if (s_.nextTransactionId == 0)
        s_.nextTransactionId = 1;
    transactionId_ = s_.nextTransactionId++;
    PeerNumbering& peer = s_.peerNumbering;
    peer.last = transactionId_;
    peer.span = std::min(peer.span + 1, 65535);
    char frame[12];
    static_assert(sizeof s_.gbyTcpHeader == 6);
    std::memcpy(frame, s_.gbyTcpHeader.data(), sizeof s_.gbyTcpHeader);
    frame[0] = char(uint8_t(transactionId_ >> 8));
    frame[1] = char(uint8_t(transactionId_ & 0xFF));
    std::memcpy(frame + 6, request_.constData(), 6);
    const uint8_t fn = byteAt(request_, 1);
    if (isWriteFunction(fn))
        s_.miNetReplyLen = 12;
    else if (isReadFunction(fn))
        s_.miNetReplyLen = int16_t(9 + 2 * byteAt(request_, 5));
    else
        s_.miNetReplyLen = int16_t(noBytes_ + 4);  // the RTU length less the CRC, plus the header
    s_.mblNetSent = true;
    s_.mblNetComplete = false;
    if (!socket->sendData(QByteArrayView(frame, sizeof frame)))
        return socketCallFailed(*socket);
    netRequestSent_ = true;
    return Flow::Go;
}

Exchange::Flow Exchange::sendLink()
{
    if (s_.mblNetSent) {
        s_.gvRxRaw.clear();
        return Flow::Go;
    }
    NetSocket* socket = s_.Winsock1.data();
    const bool up = socket && socket->state() == NetSocket::Connected;
    if (shell().connected && !up) {
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Pelorin dropped connection, reconnecting."));
        if (socket)
            socket->close();
        WaitMs(kLinkReconnectMs);
        const int16_t r = ConnectionServices::instance().ReconnectLinkServer();
        if (r <= 0) {
            if (pass_ == 1) {
                pass_ = 2;
                return Flow::Restart;
            }
            ConnectionServices::instance().mnuDisConnect_Click();
            return stop(ExchangeFailure::ServerDropped);
        }
        if (r == ConnectionServices::kServerRefused)
            return stop(ExchangeFailure::ServerDropped);
        if (r == ConnectionServices::kReconnected && ++restarts_ <= kMaxReconnectRestarts)
            return Flow::Restart;
        socket = s_.Winsock1.data();
    } else if (!shell().connected) {
        return stop(ExchangeFailure::NotConnected);
    } else {
        awaitOwedLinkReply(*socket);
        takeWhatHasArrived();
        s_.gvRxRaw = socket->getData();  // stale bytes, thrown away
        noticeLateEcho(s_.gvRxRaw);
    }

    s_.mblNetComplete = false;
    if (socket && socket->state() == NetSocket::Connected) {
        if (!socket->sendData(request_))
            return socketCallFailed(*socket);
        linkSentMs_ = Clock::instance().nowMs();
    }
    s_.gvRxRaw.clear();
    s_.mblNetSent = true;
    return Flow::Go;
}

// The reply wait of this pass. On the serial paths it starts once the request has left the
// port: the port takes it at once, the line carries it at its own speed. What of that time has
// already passed (the HART modem's key-up runs while the request leaves) is not waited again.
int32_t Exchange::replyWaitMs() const
{
    // A network request leaves at once, and its wait is the reply time-out alone (no port's
    // settings to read).
    if (isNetwork(type_))
        return ReplyTimeOutMs(s_.glReplyTimeout);
    const QString settings = s_.MSComm1 ? s_.MSComm1->settings() : QString();
    const qint64 leftAt = handedOverMs_ + RequestWireMs(type_, settings, int(request_.size()));
    const qint64 stillLeaving = std::max<qint64>(0, leftAt - Clock::instance().nowMs());
    return int32_t(std::min<qint64>(stillLeaving + ReplyWaitMs(type_, settings, noBytes_), INT32_MAX));
}

// What the wait for this pass's reply looks for, tested after each wake-up.
bool Exchange::replyIn()
{
    switch (type_) {
    case Direct:
    case DialUp:
        // The wait ends on a frame that answers this request, never on a count of bytes:
        // the rest of an earlier reply that came late would otherwise end it at once.
        takeSerialBytes();
        return !answerAtEnd().isEmpty();
    case Tcp: {
        // The Modbus TCP reply: its own length, header included, not the RTU one. Frames
        // that are not this request's reply are dropped while the wait goes on.
        const NetSocket* socket = s_.Winsock1.data();
        if (!socket || (socket->bytesReceived() == 0 && s_.miNetReplyLen > 0)) {
            // Nothing has come (as at the wait's first test): no frame to drop, no reply.
            replyAtHead_ = false;
            return false;
        }
        skipStrayFrames();
        replyAtHead_ = socket->bytesReceived() >= s_.miNetReplyLen;
        if (replyAtHead_)
            replyHeadChanges_ = socket->headChanges();
        return replyAtHead_;
    }
    case Udp:
        // A datagram of this request's, as long as the reply; stray ones are dropped.
        skipStrayDatagrams();
        return s_.Winsock1 && s_.Winsock1->nextDatagram().size() >= s_.miNetReplyLen;
    case LinkServer:
        // As on a serial line: a frame at the end of what came that answers this request, never
        // a count of bytes (a late reply of an earlier request has as many).
        return s_.Winsock1 && !linkAnswerAtEnd(s_.Winsock1->receivedView()).isEmpty();
    default:
        // HART: the wait lasts its whole interval; the bytes are taken as they come, so that
        // the time of the reply's last byte is known. A reply still arriving at the time-out
        // ends the extra time given to it once it is in.
        takeSerialBytes();
        return extending_ && !answerAtEnd().isEmpty();
    }
}

void Exchange::waitForReply(int32_t timeoutMs)
{
    // Only a transport that goes away during the wait ends it early; one that was already down
    // (a dropped link-server socket that could not be re-opened) waits out the time as before.
    const bool upAtStart = transportUp();
    // Small enough for std::function to hold without an allocation.
    const std::function<bool()> done = [this, upAtStart] { return (upAtStart && !transportUp()) || replyIn(); };

    // The reply time-out is the wait's own deadline (the old TimerRec): gbTimeOut is False
    // while it runs and True once it has run out or the reply is in.
    s_.gbTimeOut = false;
    replyAtHead_ = false;
    if (NetSocket* socket = s_.Winsock1.data(); isNetwork(type_) && socket) {
        // Only the socket's signals change what the wait looks for: no pass for pending events
        // before the wait blocks (one poll of the system per wait, not two). A Modbus TCP socket
        // that holds nothing yet, and is up, has no reply to test for at the start.
        const bool notYet = type_ == Tcp && upAtStart && socket->bytesReceived() == 0 && s_.miNetReplyLen > 0;
        waitForWake(timeoutMs, done, *socket, notYet);
    } else if (!isNetwork(type_) && s_.MSComm1) {
        CommPort* port = s_.MSComm1.data();
        const qint64 timeOutAtMs = Clock::instance().nowMs() + timeoutMs;
        const bool met = waitUntil(timeoutMs, done, {WakeOn(port, &CommPort::dataArrived), WakeOn(port, &CommPort::errorOccurred)});
        if (!met && arrivingAtTimeOut(timeOutAtMs) && answerAtEnd().isEmpty())
            extendForArriving(done);
    } else {
        WaitMs(timeoutMs);
    }
    s_.gbTimeOut = true;

    // A transport that went away ends the exchange, unless what came before it is still to be
    // read: a complete reply, or a link server's control text.
    const bool controlText = type_ == LinkServer && s_.Winsock1 && s_.Winsock1->bytesReceived() >= 2;
    if (upAtStart && !transportUp() && !replyIn() && !controlText) {
        if (isNetwork(type_))
            socketLost(s_.Winsock1.data());
        else
            portError(s_.MSComm1.data());
    }
}

Exchange::Flow Exchange::collect()
{
    switch (type_) {
    case Tcp: {
        NetSocket* socket = s_.Winsock1.data();
        if (!socket)
            return socketLost(nullptr);
        if (!replyAtHead_ || socket->headChanges() != replyHeadChanges_)
            skipStrayFrames();
        if (socket->bytesReceived() >= s_.miNetReplyLen) {
            socket->takeAllInto(s_.gvRxRaw);
            s_.mblNetComplete = true;
        } else if (pass_ == 2) {
            socket->takeAllInto(s_.gvRxRaw);
        }
        return Flow::Go;
    }
    case Udp: {
        // The reply is one datagram, never bytes of two.
        NetSocket* socket = s_.Winsock1.data();
        if (!socket)
            return socketLost(nullptr);
        skipStrayDatagrams();
        if (socket->nextDatagram().size() >= s_.miNetReplyLen) {
            s_.gvRxRaw = socket->takeDatagram();
            s_.mblNetComplete = true;
        } else if (pass_ == 2) {
            s_.gvRxRaw = socket->takeDatagram();
        }
        return Flow::Go;
    }
    case LinkServer:
        return collectLink();
    default: {
        CommPort* port = s_.MSComm1.data();
        if (!port || !port->isOpen())
            return portError(port);
        // The answer without what came before it (an earlier reply's late bytes); without an
        // answer, all that came, for the check to name what is wrong with it.
        takeSerialBytes();
        const QByteArray answer = answerAtEnd();
        choose(answer.isEmpty() ? answerWithin(pass_) : answer);
        return Flow::Go;
    }
    }
}

// Which reply is this request's. A Modbus TCP client pairs a reply with its request by the
// transaction number, which the peer echoes; but some gateways answer every request with one
// fixed number. So each connection starts by taking a reply that fits the request (unit,
// function, length, byte count or register) unless its number says it belongs to another
// request, and learns from the replies it gets:
// - Numbers count up and pass over 0. Until the peer has shown that it echoes, a frame that
//   carries the number of an earlier request (of this connection, or of any before it to the
//   same peer, whose owed replies a gateway may send over a new one) is that request's late or
//   repeated reply, not this one's, however many requests and connections ago it was sent.
// - A frame of any other number that fits is taken, and its number is the peer's fixed one
//   (the program log says so once a connection). 0 is never a request's number, so a peer that
//   answers 0 is known from its first reply. A peer whose fixed number is that of an earlier
//   request loses one exchange: when an exchange without a valid reply dropped frames of one
//   number only, the next frame of that number is taken (and shows the peer's fixed number).
//   Not so for a number that a reply already taken from a peer that has echoed carried: such a
//   frame is that reply again (a replay of the last good frame, a late duplicate), and stays
//   refused.
// - Once valid replies have echoed two different numbers, the peer echoes: from then on a
//   frame with any other number is not this request's reply, whatever its shape. A peer with a
//   fixed number cannot show that.
// - A peer that echoed may stop (a proxy that reconnects upstream behind the same connection):
//   after kStoppedEchoingAfter exchanges in a row without their reply, each of which got
//   frames that fit it in all but the number, all of one number, it is served as a peer with
//   that fixed number, and the program log and panel 1 say so once a connection. A number that
//   a reply taken from the peer carried never counts: a peer re-sending its last good frame
//   looks the same for as long as it goes on.
bool Exchange::notThisRequests(uint16_t transaction) const
{
    if (transaction == transactionId_)
        return false;
    const PeerNumbering& peer = s_.peerNumbering;
    if (peer.echoes)
        return true;
    if (transaction == peer.fixedNumber || transaction == peer.maybeFixed)
        return false;
    return peer.earlier(transaction);
}

// A whole frame that is not this request's reply is being dropped; what it shows of the peer's
// numbering is kept for the end of the exchange.
void Exchange::dropped(const QByteArray& frame)
{
    noticeLateEcho(frame);
    if (misfit(frame) == ExchangeFailure::None)
        droppedFits_.append(MakeWord(byteAt(frame, 0), byteAt(frame, 1)));
}

// What the peer has shown of its numbering carries on over every new connection to the same
// host and port: which numbers were sent to it and which its replies carried, whether it echoes
// (a peer that no longer does on the new connection is served after kStoppedEchoingAfter
// exchanges, as on the same connection) and the fixed number it was known to use. So a late
// reply owed on any earlier connection is still known for what it is, and a peer that echoes
// gets no frame of another number taken on a new connection either.
void Exchange::meetPeer(NetSocket& socket)
{
    PeerNumbering& before = s_.peerNumbering;
    if (before.socket == &socket && before.connection == socket.connection())
        return;
    PeerNumbering peer;
    peer.socket = &socket;
    peer.connection = socket.connection();
    peer.host = socket.remoteHost();
    peer.port = socket.remotePort();
    if (before.socket == &socket && before.host == peer.host && before.port == peer.port) {
        peer.last = before.last;
        peer.span = before.span;
        peer.answered = before.answered;
        peer.everEchoed = before.everEchoed;
        peer.echoes = before.echoes;
        peer.echoed = before.echoed;
        peer.maybeFixed = before.fixedNumber ? before.fixedNumber : before.maybeFixed;
    }
    before = peer;
}

// How many bytes at the head of bytes start no Modbus TCP frame for the request's unit: 0 when
// a frame may start there (the protocol number 0, a length that one can have and the unit, as
// far as the bytes go), else the first place further on where a whole header does.
qsizetype framesStartAt(QByteArrayView bytes, const QByteArray& request)
{
    constexpr int kLongestFrame = 1024;
    const auto mayStart = [&](qsizetype at) {
        const qsizetype have = bytes.size() - at;
        if (have > 2 && bytes[at + 2] != 0)
            return false;
        if (have > 3 && bytes[at + 3] != 0)
            return false;
        if (have > 5) {
            const int length = MakeWord(uint8_t(bytes[at + 4]), uint8_t(bytes[at + 5]));
            if (length < 2 || length > kLongestFrame)
                return false;
        }
        return have <= 6 || request.isEmpty() || bytes[at + 6] == request[0];
    };
    if (mayStart(0))
        return 0;
    // Only a whole header further on shows where the frames start again; without one the bytes
    // stay, for the check to name what is wrong with them.
    for (qsizetype at = 1; at + 7 <= bytes.size(); ++at) {
        if (mayStart(at))
            return at;
    }
    return 0;
}

// Drops the complete Modbus TCP frames at the head of what the socket holds that are not this
// request's reply. A frame not yet complete stays until the rest of it is in.
void Exchange::skipStrayFrames()
{
    NetSocket* socket = s_.Winsock1.data();
    if (!socket || !s_.mblNetSent)
        return;
    for (;;) {
        const QByteArrayView head = socket->receivedView();
        // The rest of a frame that came after its exchange had ended (a reply trickled in
        // pieces, its head thrown away as stale) starts no frame: it is dropped up to where one
        // may start, or the stream would be read out of step and this request's reply missed.
        if (const qsizetype skip = framesStartAt(head, request_); skip > 0) {
            s_.mdTrafficBytes += double(skip);
            socket->takeData(int(skip));
            continue;
        }
        if (head.size() < 6)
            return;
        const int frameLength = 6 + MakeWord(uint8_t(head[4]), uint8_t(head[5]));
        if (head.size() < frameLength || !notThisRequests(MakeWord(uint8_t(head[0]), uint8_t(head[1]))))
            return;
        dropped(head.first(frameLength).toByteArray());
        s_.mdTrafficBytes += double(frameLength);
        socket->takeData(frameLength);
    }
}

QString Exchange::peerName() const
{
    const NetSocket* socket = s_.Winsock1.data();
    return QStringLiteral("%1 peer %2:%3")
        .arg(type_ == Udp ? QStringLiteral("Modbus UDP") : QStringLiteral("Modbus TCP"),
             socket ? socket->remoteHost() : QString())
        .arg(socket ? socket->remotePort() : 0);
}

// What the end of a Modbus TCP or UDP exchange shows of how the peer numbers its replies.
void Exchange::learnNumbering()
{
    if (!netRequestSent_)
        return;
    PeerNumbering& peer = s_.peerNumbering;
    const NetSocket* lineSocket = s_.Winsock1.data();
    peer.quiet = type_ == Tcp && result_ == kQueryValid && s_.gvRxRaw.size() == s_.miNetReplyLen && lineSocket &&
                 lineSocket->bytesReceived() == 0;
    if (result_ != kQueryValid) {
        learnNoReply(peer);
        return;
    }
    peer.maybeFixed.reset();
    peer.foreignNumber.reset();
    peer.foreignExchanges = 0;
    const uint16_t number = MakeWord(byteAt(s_.gvRxRaw, 0), byteAt(s_.gvRxRaw, 1));
    peer.answered.set(number);
    if (number == transactionId_) {
        peer.echoes = peer.echoes || (peer.echoed && *peer.echoed != number);
        peer.everEchoed = peer.everEchoed || peer.echoes;
        peer.echoed = number;
        return;
    }
    peer.fixedNumber = number;
    if (!peer.toldNotEchoing) {
        peer.toldNotEchoing = true;
        PrintToProgramLog(QStringLiteral("%1 does not echo transaction numbers (request %2 was answered with %3); "
                                         "its replies are paired with requests by unit, function and length only.")
                              .arg(peerName())
                              .arg(transactionId_)
                              .arg(number));
    }
}

// An exchange without a valid reply: the frames it dropped that fitted the request in all but
// their number may carry the peer's fixed number, unless that number is one a reply already
// taken carried (the frames repeat that reply).
void Exchange::learnNoReply(PeerNumbering& peer)
{
    if (droppedFits_.isEmpty())
        return;  // silence says nothing of the numbering
    const uint16_t number = droppedFits_.first();
    const bool oneNumber = droppedFits_.count(number) == droppedFits_.size();
    const bool fixedLike = oneNumber && !peer.repeatOfAnswered(number);
    if (!peer.echoes) {
        if (fixedLike)
            peer.maybeFixed = number;
        return;
    }
    if (!fixedLike) {
        peer.foreignNumber.reset();
        peer.foreignExchanges = 0;
        return;
    }
    peer.foreignExchanges = peer.foreignNumber == number ? peer.foreignExchanges + 1 : 1;
    peer.foreignNumber = number;
    if (peer.foreignExchanges < kStoppedEchoingAfter)
        return;
    peer.echoes = false;
    peer.echoed.reset();
    peer.fixedNumber = number;
    peer.foreignNumber.reset();
    peer.foreignExchanges = 0;
    if (peer.toldStoppedEchoing)
        return;
    peer.toldStoppedEchoing = true;
    peer.toldNotEchoing = true;
    const QString text = peerName() + QStringLiteral(" no longer echoes transaction numbers; its replies are now "
                                                     "matched without them.");
    PrintToProgramLog(text);
    // The failed exchange's own text and the poll's next ones follow at once: kept until the
    // user acts, or no one would read it.
    StatusSink::instance().setPanelNotice(kPanelStatus, text);
}

// UDP carries one Modbus frame per datagram. Drops the datagrams at the head of what the
// socket holds that are not a whole frame for this request: a datagram whose length is not the
// one its own header gives (cut short, or with bytes after the frame), and a whole frame that
// is not this request's reply (stray). The next datagram is then judged on its own, so a reply
// is never made of bytes of two datagrams.
void Exchange::skipStrayDatagrams()
{
    NetSocket* socket = s_.Winsock1.data();
    if (!socket || !s_.mblNetSent)
        return;
    while (socket->datagramsReceived() > 0) {
        const QByteArray frame = socket->nextDatagram();
        const bool whole = frame.size() >= 6 && frame.size() == 6 + MakeWord(byteAt(frame, 4), byteAt(frame, 5));
        if (whole && !notThisRequests(MakeWord(byteAt(frame, 0), byteAt(frame, 1))))
            return;
        if (whole)
            dropped(frame);
        s_.mdTrafficBytes += double(frame.size());
        socket->takeDatagram();
    }
}

Exchange::Flow Exchange::collectLink()
{
    NetSocket* socket = s_.Winsock1.data();
    if (!socket)
        return Flow::Go;
    const int count = socket->bytesReceived();
    if (count < 2)
        return Flow::Go;
    // The answer at the end of what came: what came before it is a late reply of an earlier
    // request, dropped. Without one, what came stays until the last pass, whose check names it.
    const QByteArray answer = linkAnswerAtEnd(socket->receivedView());
    if (!answer.isEmpty()) {
        const QByteArray got = socket->getData();
        noticeLateEcho(QByteArrayView(got).first(got.size() - answer.size()));
        s_.gvRxRaw = answer;
        s_.msModemLostSince.clear();
        return Flow::Go;
    }
    const bool all = count >= 7 && pass_ >= 2;
    s_.gvRxRaw = all ? socket->getData() : socket->peekData();
    if (count >= 7 && !all && !s_.gvRxRaw.startsWith("-"))
        s_.gvRxRaw.clear();
    if (s_.gvRxRaw.startsWith("-5")) {
        modemLost();
        return Flow::Stop;
    }
    if (count < 7 && s_.gvRxRaw.startsWith("-1")) {
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Connection dropped by server."));
        ConnectionServices::instance().mnuDisConnect_Click();
        return stop(ExchangeFailure::ServerDropped);
    }
    s_.msModemLostSince.clear();
    return Flow::Go;
}

void Exchange::modemLost()
{
    failure_ = ExchangeFailure::ModemLost;
    const int32_t now = s_.secondsSinceMidnight ? s_.secondsSinceMidnight() : 0;
    if (s_.msModemLostSince.isEmpty())
        s_.msModemLostSince = QString::number(now);
    StatusSink& status = StatusSink::instance();
    status.setPanelText(kPanelStatus, QStringLiteral("Modem disconnected, waiting for its reconnection..."));

    auto& open = shell().gFormOpen;
    if (!open[FormServices::kDiagnosticsWindow] && !open[FormServices::kTankViewWindow])
        return;
    int32_t lost = now - s_.msModemLostSince.toInt();
    if (now < s_.msModemLostSince.toInt())
        lost += kSecondsPerDay;
    if (lost < kModemLostLimitS)
        return;
    status.setPanelText(kPanelStatus, QStringLiteral("Modem disconnected over 5 mins, so close Pelorin"));
    ConnectionServices::instance().mnuDisConnect_Click();
    if (open[FormServices::kDiagnosticsWindow])
        FormServices::instance().unloadForm(FormServices::kDiagnosticsWindow);
    if (open[FormServices::kTankViewWindow])
        FormServices::instance().unloadForm(FormServices::kTankViewWindow);
}

void Exchange::pause()
{
    s_.gbTimeOut = false;
    WaitMs(kPauseMs);
    s_.gbTimeOut = true;
}

bool Exchange::check()
{
    if (type_ == Tcp || type_ == Udp)
        return checkNet();
    s_.gbyRxBuf = s_.gvRxRaw;
    s_.mdTrafficBytes += double(s_.gbyRxBuf.size());
    return type_ == Hart ? checkHart() : checkRtu();
}

ExchangeFailure HartMisfit(const QByteArray& rx, const QByteArray& request);

// What is wrong with an RTU frame as the reply to request; None when it answers it.
ExchangeFailure RtuMisfit(const QByteArray& rx, const QByteArray& request, int16_t noBytes)
{
    const qsizetype n = rx.size();
    if (n != noBytes || n < 4)
        return ExchangeFailure::BadLength;
    const uint16_t crc = Crc16Modbus(rx, int(n) - 3);
    if (byteAt(rx, n - 2) != (crc & 0xFF) || byteAt(rx, n - 1) != (crc >> 8))
        return ExchangeFailure::BadCheck;
    // The reply must answer this request: same unit, same function; a read carries the byte
    // count of its registers, a write echoes its register. The echoed value is the one the unit
    // took, which may differ from the one sent; the caller shows it.
    if (request.size() < 6 || rx[0] != request[0] || rx[1] != request[1])
        return ExchangeFailure::ForeignReply;
    const uint8_t fn = byteAt(request, 1);
    if (isReadFunction(fn) && byteAt(rx, 2) != n - 5)
        return ExchangeFailure::ForeignReply;
    if (isWriteFunction(fn) && rx.mid(2, 2) != request.mid(2, 2))
        return ExchangeFailure::ForeignReply;
    return ExchangeFailure::None;
}

// What is wrong with a HART frame (from its delimiter to its check byte) as the reply to
// request; None when it answers it: its length, check byte, the request's address and command,
// the byte count the request calls for and a write's register. The unit's status is the check's.
ExchangeFailure HartMisfit(const QByteArray& rx, const QByteArray& request)
{
    if (request.size() < 13)
        return ExchangeFailure::BadLength;
    const bool write = byteAt(request, 7) == kHartWrite;
    const qsizetype n = write ? 11 : 7 + 2 * MakeWord(byteAt(request, 11), byteAt(request, 12));
    if (rx.size() != n || byteAt(rx, 0) != 6)
        return ExchangeFailure::BadLength;
    if (byteAt(rx, n - 1) != HartCheckByte(rx, int(n - 1)))
        return ExchangeFailure::BadCheck;
    if (rx[1] != request[6] || rx[2] != request[7] || byteAt(rx, 3) != n - 5)
        return ExchangeFailure::ForeignReply;
    if (write && rx.mid(6, 2) != request.mid(9, 2))
        return ExchangeFailure::ForeignReply;
    return ExchangeFailure::None;
}

bool Exchange::checkRtu()
{
    const ExchangeFailure why = RtuMisfit(s_.gbyRxBuf, request_, noBytes_);
    if (why != ExchangeFailure::None)
        return fail(why);
    return true;
}

// 3.5 characters of the line, the silence that ends an RTU frame; at least 2 ms.
int32_t Exchange::characterGapMs() const
{
    const QString settings = s_.MSComm1 ? s_.MSComm1->settings() : QString();
    return std::max<int32_t>(2, int32_t(std::ceil(3.5 * CharacterMs(settings))));
}

// Before a request goes out, bytes still on the line are thrown away: what has come in, and,
// when something had (an earlier request's reply that came late, perhaps still coming), what
// follows it until the line has been quiet for a character gap. A request is never sent into
// a reply still on the line, where on a bus it would collide with it.
void Exchange::discardStale(CommPort& port)
{
    takeWhatHasArrived();
    if (!port.isOpen())
        return;
    QByteArray stale = port.input();
    if (stale.isEmpty())
        return;
    // Bytes dropped before a resend are the unit's late answer to the first send.
    if (pass_ > 1) {
        lastByteMs_ = Clock::instance().nowMs();
        heard_ = true;
    }
    qint64 moreAtMs = 0;
    const QByteArray more = takeUntilQuiet(port, &moreAtMs);
    if (!more.isEmpty() && pass_ > 1)
        lastByteMs_ = moreAtMs;
    noticeLateEcho(stale + more);
}

// What comes on the line until it has been quiet for a character gap, at most the line time of
// the longest reply and a gap; lastMs: when the last of it came.
QByteArray Exchange::takeUntilQuiet(CommPort& port, qint64* lastMs)
{
    QByteArray got;
    const int32_t gapMs = characterGapMs();
    const int32_t limitMs = int32_t(std::ceil(CharacterMs(port.settings()) * 256)) + gapMs;
    const qint64 start = Clock::instance().nowMs();
    while (port.isOpen() && Clock::instance().nowMs() - start < limitMs) {
        const bool more = waitUntil(gapMs, [&] { return port.inBufferCount() > 0; },
                                    {WakeOn(&port, &CommPort::dataArrived), WakeOn(&port, &CommPort::errorOccurred)});
        if (!more)
            break;
        got += port.input();
        *lastMs = Clock::instance().nowMs();
    }
    return got;
}

// A reply still coming in at the time-out: its last byte within a character gap of it. The gap
// is counted to the time-out, not to when the wait got the processor back: on a busy machine
// that can be later than a character gap after the bytes.
bool Exchange::arrivingAtTimeOut(qint64 timeOutAtMs) const
{
    return pairedByTiming() && !rx_.isEmpty() && s_.MSComm1 && timeOutAtMs - lastByteMs_ <= characterGapMs();
}

// Such a reply is given the line time of a whole reply to complete (a HART reply carries its
// preamble besides the frame).
void Exchange::extendForArriving(const std::function<bool()>& done)
{
    CommPort* port = s_.MSComm1.data();
    const int characters = frameBytes() + (type_ == Hart ? 10 : 0);
    const int32_t lineMs = int32_t(std::ceil(CharacterMs(port->settings()) * characters));
    extending_ = true;
    waitUntil(lineMs + characterGapMs(), done, {WakeOn(port, &CommPort::dataArrived), WakeOn(port, &CommPort::errorOccurred)});
    extending_ = false;
}

// The replies the unit may still send for this request, let come and dropped before the next
// request to the same unit (see awaitOwedReply), on the lines paired by timing. A reply would be
// taken for the next request's (a write's echo carries the same register, a read's reply none):
// - The request went out twice and the unit, slower than the time-out, sent something after the
//   first send (a reply taken only after the resend, or bytes of one that came too late or cut
//   short): the other send's reply. Its time-out counts from the last byte the unit sent: the
//   time the unit took for it (counted from the first send, the longer) and a pass's wait more,
//   as the unit answers the two in turn. A reply taken with the other send's in before it owes
//   nothing.
// - The unit began a reply that had not come whole when the exchange ended: its rest, as long as
//   a reply's wait after its last byte.
// - No byte came after any send: each send's reply, as late as kUnansweredReplyWaits times a
//   pass's wait after the last send.
void Exchange::noteOwedReply()
{
    if (type_ == LinkServer) {
        // One send, whatever the passes: a request that got no valid reply still owes it.
        const bool unitSilent = failure_ != ExchangeFailure::ModemLost && failure_ != ExchangeFailure::ServerDropped
                                && failure_ != ExchangeFailure::Stopped;
        if (error_ || linkSentMs_ == 0 || !unitSilent)
            return;
        if (result_ == kQueryValid) {
            if (s_.owed.unit == unitAddress())
                s_.owed = {};
            return;
        }
        CoreState::OwedReplies owed;
        owed.count = 1;
        owed.frameBytes = noBytes_;
        owed.firstSentMs = linkSentMs_;
        owed.waitMs = ReplyWaitMs(type_, QString(), noBytes_);
        owed.unit = unitAddress();
        // The exchange's two waits and pauses, and as long as a serial line keeps quiet after them.
        owed.untilMs = linkSentMs_ + 2 * (owed.waitMs + kPauseMs) + qint64(std::ceil(kUnansweredReplyWaits * owed.waitMs));
        s_.owed = owed;
        return;
    }
    if (!pairedByTiming() || !s_.MSComm1 || error_ || !sent_)
        return;
    CoreState::OwedReplies owed;
    owed.frameBytes = frameBytes();
    owed.firstSentMs = firstHandedOverMs_;
    owed.waitMs = passWaitMs();
    owed.unit = unitAddress();
    const int sends = pass_ - 1;  // passes() counts the pass after the last one sent
    if (!heard_) {
        owed.count = sends;
        owed.untilMs = handedOverMs_ + qint64(std::ceil(kUnansweredReplyWaits * owed.waitMs));
    } else {
        const bool otherSendOwed = sends >= 2 && !(result_ == kQueryValid && twoAnswersAtEnd());
        const bool restOwed = result_ != kQueryValid && answerBegun();
        owed.count = (otherSendOwed ? 1 : 0) + (restOwed ? 1 : 0);
        owed.partial = restOwed ? begunBytes() : 0;
        const qint64 unitMs = otherSendOwed ? lastByteMs_ - firstHandedOverMs_ : 0;
        owed.untilMs = lastByteMs_ + unitMs + owed.waitMs;
    }
    // Nothing owed to this unit: what another unit still owes stands (a reply of its is told
    // from this unit's by its address, and waited for before its own next request).
    if (owed.count == 0 && s_.owed.unit != owed.unit)
        return;
    s_.owed = owed.count > 0 ? owed : CoreState::OwedReplies{};
}

// The exact echo the unit sends when it takes this write request with the value sent: on a
// serial line the request itself (unit, function, register, value, check code), on HART the
// command's reply frame with a clear status, on Modbus TCP and UDP the request with its own
// transaction number. Empty for any other request.
QByteArray Exchange::exactEcho() const
{
    switch (type_) {
    case Direct:
    case DialUp:
        return request_.size() == 8 && byteAt(request_, 1) == kFnWrite ? request_ : QByteArray();
    case Hart: {
        if (request_.size() < 13 || byteAt(request_, 7) != kHartWrite)
            return {};
        QByteArray echo(11, char(0));
        echo[0] = 6;
        echo[1] = request_[6];
        echo[2] = request_[7];
        echo[3] = 6;
        echo.replace(6, 4, request_.mid(9, 4));
        echo[10] = char(HartCheckByte(echo, 10));
        return echo;
    }
    case Tcp:
    case Udp: {
        if (!netRequestSent_ || request_.size() < 6 || byteAt(request_, 1) != kFnWrite)
            return {};
        QByteArray echo(6, char(0));
        echo[0] = char(uint8_t(transactionId_ >> 8));
        echo[1] = char(uint8_t(transactionId_ & 0xFF));
        echo[5] = 6;
        return echo + request_.left(6);
    }
    default:
        return {};
    }
}

// A write that got no valid reply may still have been taken, its answer only late: its exact
// echo is kept, to be looked for in what later exchanges drop (a late reply, stale bytes, a
// frame of an earlier transaction). A failed try of the same write adds its own; a write to
// that register answered, or another write that got no reply, starts again. A unit that
// answered with an exception or a status did not act.
void Exchange::noteLateWrite()
{
    const QByteArray echo = exactEcho();
    if (echo.isEmpty() || !(sent_ || netRequestSent_))
        return;
    const bool hart = type_ == Hart;
    const int unit = unitAddress();
    const int address = hart ? MakeWord(byteAt(request_, 9), byteAt(request_, 10)) : MakeWord(byteAt(request_, 2), byteAt(request_, 3));
    const int value = hart ? MakeWord(byteAt(request_, 11), byteAt(request_, 12)) : MakeWord(byteAt(request_, 4), byteAt(request_, 5));
    CoreState::LateWriteEcho& late = s_.lateEcho;
    const bool sameRegister = late.unit == unit && late.address == address;
    if (result_ == kQueryValid || failure_ == ExchangeFailure::DeviceException || failure_ == ExchangeFailure::DeviceStatus) {
        if (sameRegister)
            late = {};
        return;
    }
    if (!sameRegister || late.value != value)
        late = {unit, address, value, {}, false};
    if (!late.echoes.contains(echo))
        late.echoes.append(echo);
}

// Bytes dropped as not this request's answer: the exact echo of the last write that got no
// reply among them shows that the unit took that write.
void Exchange::lookForLateEcho(QByteArrayView bytes)
{
    CoreState::LateWriteEcho& late = s_.lateEcho;
    for (const QByteArray& echo : std::as_const(late.echoes)) {
        if (bytes.indexOf(echo) >= 0) {
            late.seen = true;
            return;
        }
    }
}

// Before a request to a unit goes out, the replies it still owes (see noteOwedReply) are let
// come and dropped, each whole, or their time-out passes. The unit answers its requests in turn:
// after one of them came, the next is owed as long again from its last byte, and a pass's wait
// more. A request to another unit does not wait: its reply is told from them by its address.
void Exchange::awaitOwedReply(CommPort& port)
{
    CoreState::OwedReplies& owed = s_.owed;
    if (owed.count <= 0 || owed.unit != unitAddress())
        return;
    while (owed.count > 0 && port.isOpen()) {
        const qint64 left = owed.untilMs - Clock::instance().nowMs();
        if (left <= 0)
            break;
        takeWhatHasArrived();
        if (port.inBufferCount() <= 0
            && !waitUntil(int32_t(std::min<qint64>(left, INT32_MAX)),
                          [&] { return !port.isOpen() || port.inBufferCount() > 0; },
                          {WakeOn(&port, &CommPort::dataArrived), WakeOn(&port, &CommPort::errorOccurred)}))
            break;
        if (!port.isOpen() || !dropOwedReply(port, owed))
            break;
    }
    s_.owed = {};
}

// Drops what the unit sends of an owed reply: until a whole reply's length has come (with what had
// come of it before) or the line has been quiet for a character gap. False when the line failed.
bool Exchange::dropOwedReply(CommPort& port, CoreState::OwedReplies& owed)
{
    const int32_t gapMs = characterGapMs();
    const qint64 limitMs = qint64(std::ceil(CharacterMs(port.settings()) * 256)) + gapMs;
    const qint64 start = Clock::instance().nowMs();
    int come = owed.partial;
    QByteArray dropped;
    // What is dropped is looked at once it is over: a write's late echo shows the unit took it.
    const auto over = [&] { noticeLateEcho(dropped); };
    for (;;) {
        const QByteArray bytes = port.input();
        dropped += bytes;
        qsizetype at = 0;
        while (type_ == Hart && come == 0 && at < bytes.size() && byteAt(bytes, at) == 0xFF)
            ++at;  // a HART reply's preamble
        come += int(bytes.size() - at);
        if (owed.frameBytes > 0 && come >= owed.frameBytes)
            break;
        if (Clock::instance().nowMs() - start >= limitMs)
            break;
        const bool more = waitUntil(gapMs, [&] { return !port.isOpen() || port.inBufferCount() > 0; },
                                    {WakeOn(&port, &CommPort::dataArrived), WakeOn(&port, &CommPort::errorOccurred)});
        if (!port.isOpen()) {
            over();
            return false;
        }
        if (!more) {
            over();
            // The line went quiet with part of a reply come: the rest of it may still come.
            owed.partial = come;
            owed.untilMs = std::max(owed.untilMs, Clock::instance().nowMs() + owed.waitMs);
            return true;
        }
    }
    over();
    const qint64 lastMs = Clock::instance().nowMs();
    owed.partial = 0;
    --owed.count;
    owed.untilMs = lastMs + (lastMs - owed.firstSentMs) + owed.waitMs;
    return true;
}

// A request sent for a stream the unit sends behind its answer (see SendForStream): the owed
// replies are let come and the line falls quiet before it goes out, as for every request; then
// what comes is waited for until this request's answer has come with `after` bytes behind it, or
// the reply wait and the pause after it have passed (a reply still arriving at the wait's end given
// a whole reply's line time).
// What came before the answer is an earlier reply's, dropped; from the answer on, what comes is
// taken until the line has been quiet for a character gap. Without an answer, all that came.
StreamHead Exchange::sendForStream(int after)
{
    StreamHead head;
    if (!pairedByTiming() || send() != Flow::Go)
        return head;
    head.sent = true;
    CommPort* port = s_.MSComm1.data();
    const std::function<bool()> headIn = [this, port, after] {
        takeSerialBytes();
        return !port->isOpen() || answerStartsAt(after) >= 0;
    };
    const int32_t waitMs = replyWaitMs();
    const qint64 timeOutAtMs = Clock::instance().nowMs() + waitMs;
    if (!waitUntil(waitMs, headIn, {WakeOn(port, &CommPort::dataArrived), WakeOn(port, &CommPort::errorOccurred)})
        && arrivingAtTimeOut(timeOutAtMs))
        extendForArriving(headIn);
    // An answer that comes in the pause after the wait is this request's, as an exchange takes one.
    if (port->isOpen() && answerStartsAt(after) < 0)
        waitUntil(kPauseMs, headIn, {WakeOn(port, &CommPort::dataArrived), WakeOn(port, &CommPort::errorOccurred)});
    takeSerialBytes();
    const qsizetype at = answerStartsAt(0);
    head.answered = at >= 0;
    if (at > 0) {
        noticeLateEcho(QByteArrayView(rx_).first(at));
        rx_.remove(0, at);
    }
    if (!rx_.isEmpty() && port->isOpen()) {
        qint64 lastMs = 0;
        rx_ += takeUntilQuiet(*port, &lastMs);
    }
    head.bytes = rx_;
    return head;
}

// The first place in what came where a frame that answers this request starts with at least
// `after` bytes behind it; -1 when there is none.
qsizetype Exchange::answerStartsAt(int after) const
{
    const int n = frameBytes();
    if (n < 4)
        return -1;
    for (qsizetype at = 0; at + n + after <= rx_.size(); ++at) {
        if (lineMisfit(rx_.mid(at, n)) == ExchangeFailure::None)
            return at;
    }
    return -1;
}

// The link server relays the unit's RTU frames: this request's answer is the frame at the end of
// what came that answers it.
QByteArray Exchange::linkAnswerAtEnd(QByteArrayView got) const
{
    if (got.size() < noBytes_ || noBytes_ < 4)
        return {};
    const QByteArray frame = got.last(noBytes_).toByteArray();
    return RtuMisfit(frame, request_, noBytes_) == ExchangeFailure::None ? frame : QByteArray();
}

// The link server: after a request that got no reply, the unit's late answer to it is let come
// before the next request to the same unit (it is then dropped with the stale bytes), or its
// time-out passes (see noteOwedReply). A text of the server's own ends the wait.
void Exchange::awaitOwedLinkReply(NetSocket& socket)
{
    const CoreState::OwedReplies owed = s_.owed;
    if (owed.count <= 0 || owed.unit != unitAddress())
        return;
    s_.owed = {};
    const qint64 left = owed.untilMs - Clock::instance().nowMs();
    if (left <= 0)
        return;
    takeWhatHasArrived();
    waitUntil(
        int32_t(std::min<qint64>(left, INT32_MAX)),
        [&] {
            return socket.state() != NetSocket::Connected || socket.bytesReceived() >= owed.frameBytes
                   || socket.receivedView().startsWith("-");
        },
        {WakeOn(&socket, &NetSocket::dataArrived), WakeOn(&socket, &NetSocket::disconnected),
         WakeOn(&socket, &NetSocket::errorOccurred)});
}

void Exchange::takeSerialBytes()
{
    CommPort* port = s_.MSComm1.data();
    if (!port || !port->isOpen() || port->inBufferCount() <= 0)
        return;
    rx_ += port->input();
    lastByteMs_ = Clock::instance().nowMs();
    heard_ = true;
}

// This request's answer on the line: an RTU frame of NoBytes, or a HART frame from its delimiter
// to its check byte (a write's 11 bytes, a read's 7 and 2 a register).
int Exchange::frameBytes() const
{
    if (type_ != Hart)
        return noBytes_;
    if (request_.size() < 13)
        return 0;
    if (byteAt(request_, 7) == kHartWrite)
        return 11;
    return 7 + 2 * MakeWord(byteAt(request_, 11), byteAt(request_, 12));
}

// The unit (RTU) or HART address the request goes to.
int Exchange::unitAddress() const
{
    const qsizetype at = type_ == Hart ? 6 : 0;
    return request_.size() > at ? byteAt(request_, at) : -1;
}

ExchangeFailure Exchange::lineMisfit(const QByteArray& frame) const
{
    return type_ == Hart ? HartMisfit(frame, request_) : RtuMisfit(frame, request_, noBytes_);
}

// The reply at the end of what came in, when it answers this request.
QByteArray Exchange::answerAtEnd() const
{
    const int n = frameBytes();
    if (rx_.size() < n || n < 4)
        return {};
    const QByteArray frame = rx_.right(n);
    return lineMisfit(frame) == ExchangeFailure::None ? frame : QByteArray();
}

// Both sends' answers are in, one after the other (a HART preamble between them).
bool Exchange::twoAnswersAtEnd() const
{
    const int n = frameBytes();
    if (answerAtEnd().isEmpty())
        return false;
    qsizetype end = rx_.size() - n;
    if (type_ == Hart) {
        while (end > 0 && byteAt(rx_, end - 1) == 0xFF)
            --end;
    }
    return end >= n && lineMisfit(rx_.mid(end - n, n)) == ExchangeFailure::None;
}

// How much of this request's answer has come at the end of what came while the unit is still
// sending it: the bytes of its frame (0: only a HART preamble), or -1 when what came does not
// end in the start of an answer. What came before it (an earlier reply's late bytes, or a
// whole reply) does not count: the answer begun after it is this request's.
int Exchange::begunBytes() const
{
    const int n = frameBytes();
    const qsizetype size = rx_.size();
    if (n < 4 || size == 0)
        return -1;
    // An answer's first bytes: HART's delimiter, address, command and byte count; the unit and
    // function, and a read's byte count or a write's register.
    QByteArray expected;
    const uint8_t fn = byteAt(request_, 1);
    if (type_ == Hart)
        expected = QByteArray(1, char(6)) + request_.mid(6, 2) + QByteArray(1, char(n - 5));
    else if (isReadFunction(fn))
        expected = request_.left(2) + QByteArray(1, char(n - 5));
    else
        expected = request_.left(isWriteFunction(fn) ? 4 : 2);
    for (qsizetype at = std::max<qsizetype>(0, size - (n - 1)); at < size; ++at) {
        const qsizetype tail = size - at;
        if (QByteArrayView(expected).first(std::min<qsizetype>(tail, expected.size()))
            == QByteArrayView(rx_).sliced(at, std::min<qsizetype>(tail, expected.size())))
            return int(tail);
    }
    if (type_ == Hart && byteAt(rx_, size - 1) == 0xFF)
        return 0;
    return -1;
}

// A whole answer in what came with bytes after it, when no answer ends what came: on HART one
// followed only by bytes that begin no frame (noise after the check byte), and once the request
// went out twice one followed by the start of another answer (the first send's, the resend's
// begun after it). Not after a single send: an answer begun after a whole one shows that the
// whole one is an earlier request's, come late. Empty when there is none such.
QByteArray Exchange::answerWithin(int sends) const
{
    const int n = frameBytes();
    if (n < 4 || rx_.size() <= n)
        return {};
    for (qsizetype at = rx_.size() - n - 1; at >= 0; --at) {
        const QByteArray frame = rx_.mid(at, n);
        if (lineMisfit(frame) != ExchangeFailure::None)
            continue;
        const QByteArrayView after = QByteArrayView(rx_).sliced(at + n);
        const bool noise = type_ == Hart && !after.contains(char(0xFF)) && !after.contains(char(6))
                           && !after.contains(char(0x86));
        if (noise || (sends >= 2 && begunBytes() >= 0 && begunBytes() <= after.size()))
            return frame;
        return {};
    }
    return {};
}

// What the check gets: the answer chosen, or without one all that came (the check names what
// is wrong with it, and never takes a frame from it).
void Exchange::choose(const QByteArray& answer)
{
    answerChosen_ = !answer.isEmpty();
    s_.gvRxRaw = answerChosen_ ? answer : rx_;
}

// The whole wait of one pass: the request's line time and the reply wait.
int32_t Exchange::passWaitMs() const
{
    const QString settings = s_.MSComm1 ? s_.MSComm1->settings() : QString();
    return RequestWireMs(type_, settings, int(request_.size())) + ReplyWaitMs(type_, settings, noBytes_);
}

bool Exchange::lateReplyTaken()
{
    if (!pairedByTiming() || !s_.MSComm1 || !s_.MSComm1->isOpen())
        return false;
    takeWhatHasArrived();
    takeSerialBytes();
    const QByteArray answer = answerAtEnd();
    if (answer.isEmpty())
        return false;
    choose(answer);
    return true;
}

bool Exchange::checkHart()
{
    QByteArray& rx = s_.gbyRxBuf;
    const qsizetype n = rx.size();
    // A reply too short for the check byte the request calls for ends in the failure handler.
    failure_ = ExchangeFailure::BadLength;
    if (request_.size() < 13) {
        error(kErrSubscript, QStringLiteral("Subscript out of range"));
        return false;
    }
    qsizetype d = rx.indexOf(char(6));
    if (d < 0)
        d = n;
    const bool write = byteAt(request_, 7) == kHartWrite;
    const qsizetype c = write ? d + 10 : d + 6 + 2 * MakeWord(byteAt(request_, 11), byteAt(request_, 12));
    if (c > 255) {
        error(kErrOverflow, QStringLiteral("Overflow"));
        return false;
    }
    if (c >= n) {
        error(kErrSubscript, QStringLiteral("Subscript out of range"));
        return false;
    }
    if (byteAt(rx, c) != HartCheckByte(rx, int(c)))
        return fail(ExchangeFailure::BadCheck);

    rx = rx.mid(d, c - d + 1);
    if (rx[4] != 0 || rx[5] != 0)
        return fail(ExchangeFailure::DeviceStatus);
    // Address, command and byte count must answer this request, a write must echo its register
    // (with the value the unit took).
    if (rx[1] != request_[6] || rx[2] != request_[7] || byteAt(rx, 3) != c - d - 4)
        return fail(ExchangeFailure::ForeignReply);
    if (write && rx.mid(6, 2) != request_.mid(9, 2))
        return fail(ExchangeFailure::ForeignReply);
    // A frame the exchange did not choose as this request's answer (one with another frame
    // begun after it: an earlier request's, come late) is not taken.
    if (!answerChosen_)
        return fail(ExchangeFailure::ForeignReply);

    const int shift = byteAt(rx, 2) == kHartWrite ? 4 : 3;
    QByteArray shifted(rx.size(), 0);
    for (qsizetype i = 0; i + shift < rx.size(); ++i)
        shifted[i] = rx[i + shift];
    rx = shifted;
    return true;
}

// What is wrong with a Modbus TCP frame as the reply to this request, its transaction number
// aside; None when it fits.
ExchangeFailure Exchange::misfit(const QByteArray& reply) const
{
    const qsizetype len = s_.miNetReplyLen;
    if (reply.size() < len || len < 9 || request_.size() < 6)
        return ExchangeFailure::BadLength;
    const auto* rx = reinterpret_cast<const uint8_t*>(reply.constData());
    const auto* tx = reinterpret_cast<const uint8_t*>(request_.constData());
    const uint8_t fn = tx[1];
    const int count = MakeWord(tx[4], tx[5]);
    int expectedLength = int(len) - 6;
    if (isWriteFunction(fn))
        expectedLength = 6;
    else if (isReadFunction(fn))
        expectedLength = 2 * count + 3;
    // The header's length is a 16-bit field: an SD-card block reply (515 bytes after the
    // header) needs its high byte.
    if (rx[2] != 0 || rx[3] != 0 || MakeWord(rx[4], rx[5]) != expectedLength)
        return ExchangeFailure::BadHeader;
    if (rx[6] != tx[0] || rx[7] != tx[1])
        return ExchangeFailure::ForeignReply;
    if (isReadFunction(fn) && rx[8] != 2 * count)
        return ExchangeFailure::BadHeader;
    if (isWriteFunction(fn) && (reply.size() < 10 || rx[8] != tx[2] || rx[9] != tx[3]))
        return ExchangeFailure::ForeignReply;
    return ExchangeFailure::None;
}

bool Exchange::checkNet()
{
    const QByteArray& reply = s_.gvRxRaw;
    s_.mdTrafficBytes += double(reply.size());
    const ExchangeFailure why = misfit(reply);
    if (why != ExchangeFailure::None)
        return fail(why);
    if (notThisRequests(MakeWord(byteAt(reply, 0), byteAt(reply, 1))))
        return fail(ExchangeFailure::ForeignReply);
    // Into the buffer's own storage: no allocation once it has held a reply this long.
    const qsizetype length = s_.miNetReplyLen - 6;
    if (s_.gbyRxBuf.size() != length)
        s_.gbyRxBuf.resize(length);
    std::copy_n(reply.constData() + 6, length, s_.gbyRxBuf.data());
    s_.mblNetSent = false;
    return true;
}

// Names what came back when no valid reply did: an exception reply is told apart.
void Exchange::classifyNoReply()
{
    const QByteArray& raw = s_.gvRxRaw;
    const bool net = type_ == Tcp || type_ == Udp;
    const qsizetype at = net ? 6 : 0;
    if (request_.size() > 1 && raw.size() >= at + 3 && raw[at] == request_[0]
        && byteAt(raw, at + 1) == (byteAt(request_, 1) | 0x80)) {
        failure_ = ExchangeFailure::DeviceException;
        s_.lastFailureText = QStringLiteral("The unit answered with exception %1.").arg(byteAt(raw, at + 2));
        return;
    }
    failure_ = ExchangeFailure::NoReply;
}

// The traffic figure on its panel. FormatByteSize shows the count in bytes, then in KB to one
// decimal and so on, so above 1 KB several exchanges share a text: it is made again only when
// the figure it shows changes, and written when the panel shows another text. Other code
// writes the panel too (the connection's state): the panel's count of writes tells whether
// anything has been there since this text, and only then is its text compared.
void Exchange::showTraffic()
{
    const TrafficShown shown = ByteSizeShown(s_.mdTrafficBytes);
    const bool newText = !(shown == s_.trafficShown);
    if (newText) {
        s_.trafficShown = shown;
        s_.trafficText = FormatByteSize(s_.mdTrafficBytes);
    } else if (StatusSink::panelWrites(kPanelConnection) == s_.trafficPanelWrites) {
        return;
    }
    StatusSink& status = StatusSink::instance();
    if (newText || status.panelText(kPanelConnection) != s_.trafficText)
        status.setPanelText(kPanelConnection, s_.trafficText);
    s_.trafficPanelWrites = StatusSink::panelWrites(kPanelConnection);
}

void Exchange::endOfCall()
{
    s_.lastFailure = failure_;
    if (failure_ == ExchangeFailure::None)
        s_.lastFailureText.clear();
    s_.gbTimeOut = true;
    s_.mblQueryBusy = false;
    NotifyLineFree();
    ConnectionServices& services = ConnectionServices::instance();
    if (result_ == kQueryValid)
        services.setIdleTicks(0);
    if (sh_.connected) {
        showTraffic();
        services.CheckConnectionTime();
    }
}


}  // namespace

int16_t QueryModBus(const QByteArray& Message, int16_t NoBytes)
{
    CoreState& s = core();
    if (s.mblQueryBusy) {
        s.lastFailure = ExchangeFailure::Busy;
        return 0;
    }
    if (OperationsStopping()) {
        // A way out waits for the operation to return before it puts the unit back: nothing more
        // of the operation goes on the line.
        s.lastFailure = ExchangeFailure::Stopped;
        s.lastFailureText = QStringLiteral("The operation was stopped: the connection is closing.");
        return 0;
    }
    if (Message.isEmpty()) {
        s.lastFailure = ExchangeFailure::NoRequest;
        s.lastFailureText.clear();
        return 0;
    }
    s.lastFailureText.clear();
    Exchange exchange(s, Message, NoBytes);
    const UserInputHeld held;
    return exchange.run();
}

StreamHead SendForStream(const QByteArray& request, int16_t noBytes, int after)
{
    if (request.isEmpty())
        return {};
    Exchange exchange(core(), request, noBytes);
    const UserInputHeld held;
    return exchange.sendForStream(after);
}

bool IsExchangeBusy()
{
    return core().mblQueryBusy;
}

std::optional<int32_t> AwaitLateWriteEcho(int32_t unit, int32_t address)
{
    CoreState& s = core();
    const CoreState::LateWriteEcho& late = s.lateEcho;
    NetSocket* socket = s.Winsock1.data();
    const bool pending = late.unit == int(uint8_t(unit)) && late.address == address && !late.seen && !late.echoes.isEmpty();
    if (!pending || s.mblQueryBusy || shell().gbyCommType != Tcp || !socket || socket->state() != NetSocket::Connected)
        return LateWriteEcho(unit, address);
    // The line is busy meanwhile: a timer's poll waits, as for an exchange, and so does the
    // user's input.
    const UserInputHeld held;
    s.mblQueryBusy = true;
    const auto echoIn = [&] {
        const QByteArrayView got = socket->receivedView();
        return std::any_of(late.echoes.cbegin(), late.echoes.cend(), [&](const QByteArray& e) { return got.indexOf(e) >= 0; });
    };
    const int32_t quietMs = int32_t(std::ceil(kUnansweredReplyWaits * ReplyWaitMs(Tcp, QString(), 8)));
    for (int waits = 0; waits < kLateEchoWaits && !echoIn(); ++waits) {
        const qsizetype had = socket->receivedView().size();
        const bool more = waitUntil(
            quietMs,
            [&] { return socket->state() != NetSocket::Connected || socket->receivedView().size() != had; },
            {WakeOn(socket, &NetSocket::dataArrived), WakeOn(socket, &NetSocket::disconnected),
             WakeOn(socket, &NetSocket::errorOccurred)});
        if (!more || socket->state() != NetSocket::Connected)
            break;
    }
    if (socket->state() == NetSocket::Connected && echoIn())
        s.lateEcho.seen = true;
    s.mblQueryBusy = false;
    NotifyLineFree();
    return LateWriteEcho(unit, address);
}

std::optional<int32_t> LateWriteEcho(int32_t unit, int32_t address)
{
    const CoreState::LateWriteEcho& late = core().lateEcho;
    if (!late.seen || late.unit != int(uint8_t(unit)) || late.address != address)
        return std::nullopt;
    return late.value;
}

namespace {
// The line is busy while an exchange is in flight: what waits for the line asks here.
[[maybe_unused]] const bool g_lineBusyKnown = (SetLineBusyQuery(&IsExchangeBusy), true);
}  // namespace

// Written with whole numbers: the count's text is made often while a connection polls.
QString FormatByteSize(double n)
{
    static constexpr std::string_view units[] = {" bytes", " KB", " MB", " GB"};
    static constexpr int places[] = {0, 1, 2, 2};
    const TrafficShown shown = ByteSizeShown(n);
    if (shown.unit < 0 || shown.unit > 3)
        return {};
    const int decimals = places[shown.unit];
    const qint64 scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
    char text[48];
    char* at = std::to_chars(text, text + 24, shown.rounded / scale).ptr;
    if (decimals > 0) {
        *at++ = '.';
        qint64 fraction = shown.rounded % scale;
        for (qint64 place = scale / 10; place > 0; place /= 10) {
            *at++ = char('0' + fraction / place);
            fraction %= place;
        }
    }
    const std::string_view unit = units[shown.unit];
    at = std::copy(unit.begin(), unit.end(), at);
    return QString::fromLatin1(text, at - text);
}

double CharacterMs(const QString& portSettings)
{
    const QStringList fields = portSettings.split(QLatin1Char(','));
    int speed = fields.value(0).trimmed().toInt();
    if (speed < 1200)
        speed = 1200;
    const QString parity = fields.value(1).trimmed().toUpper();
    bool ok = false;
    int dataBits = fields.value(2).trimmed().toInt(&ok);
    if (!ok || dataBits < 4 || dataBits > 8)
        dataBits = 8;
    double stopBits = fields.value(3).trimmed().toDouble(&ok);
    if (!ok || stopBits < 1 || stopBits > 2)
        stopBits = 1;
    const int parityBits = (parity.isEmpty() || parity == QLatin1String("N")) ? 0 : 1;
    return 1000.0 * (1 + dataBits + parityBits + stopBits) / speed;
}

int32_t ReplyWaitMs(uint8_t commType, const QString& portSettings, int16_t NoBytes)
{
    double t = core().glReplyTimeout;
    if (commType == Direct || commType == Hart) {
        const double character = CharacterMs(portSettings);
        // Slow lines allow 10 characters more (a HART reply's preamble among them); fast ones
        // count at least 1 ms a character.
        if (character > 2)
            t = std::nearbyint(character * (NoBytes + 10) + t);  // halves to the even neighbour
        else
            t = std::nearbyint(std::max(character, 1.0) * NoBytes + t);
    }
    return ReplyTimeOutMs(t);
}

int32_t RequestWireMs(uint8_t commType, const QString& portSettings, int requestBytes)
{
    if (commType != Direct && commType != DialUp && commType != Hart)
        return 0;
    return int32_t(std::ceil(CharacterMs(portSettings) * std::max(requestBytes, 0)));
}

}  // namespace vz
