#include "platform/ports/NetSocket.h"

#include <QMetaMethod>
#include <QNetworkDatagram>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <utility>

namespace vz {

namespace {

int codeOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return NetSocket::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError: return NetSocket::HostNotFound;
    case QAbstractSocket::SocketAccessError: return NetSocket::PermissionDenied;
    case QAbstractSocket::SocketTimeoutError: return NetSocket::TimedOut;
    case QAbstractSocket::NetworkError: return NetSocket::NetworkUnreachable;
    case QAbstractSocket::AddressInUseError: return NetSocket::AddressInUse;
    case QAbstractSocket::RemoteHostClosedError: return NetSocket::ConnectionAborted;
    default: return NetSocket::OtherSocketError;
    }
}

}  // namespace

NetSocket::NetSocket(QObject* parent)
    : QObject(parent)
{
    for (QAbstractSocket* s : {static_cast<QAbstractSocket*>(&tcp_), static_cast<QAbstractSocket*>(&udp_)}) {
        connect(s, &QAbstractSocket::stateChanged, this, &NetSocket::onStateChanged);
        connect(s, &QAbstractSocket::readyRead, this, &NetSocket::onReadyRead);
        connect(s, &QAbstractSocket::errorOccurred, this, &NetSocket::onSocketError);
    }
}

NetSocket::~NetSocket()
{
    const QSignalBlocker blockTcp(tcp_);
    const QSignalBlocker blockUdp(udp_);
    tcp_.abort();
    udp_.abort();
}

QAbstractSocket& NetSocket::socket()
{
    return active_ == Tcp ? static_cast<QAbstractSocket&>(tcp_) : static_cast<QAbstractSocket&>(udp_);
}

void NetSocket::setProtocol(Protocol protocol)
{
    protocol_ = protocol;
}

void NetSocket::setRemoteHost(const QString& host)
{
    remoteHost_ = host.trimmed();
}

void NetSocket::setRemotePort(quint16 port)
{
    remotePort_ = port;
}

void NetSocket::setLocalPort(quint16 port)
{
    localPort_ = port;
}

quint16 NetSocket::localPort() const
{
    const QAbstractSocket& s = active_ == Tcp ? static_cast<const QAbstractSocket&>(tcp_)
                                              : static_cast<const QAbstractSocket&>(udp_);
    return s.state() == QAbstractSocket::UnconnectedState ? localPort_ : s.localPort();
}

bool NetSocket::fail(int code, const QString& text, bool setErrorState)
{
    lastError_ = code;
    lastErrorText_ = text;
    if (setErrorState)
        state_ = Error;
    emit errorOccurred(code, text);
    wake();
    return false;
}

bool NetSocket::connectToPeer()
{
    if (state_ != Closed)
        return fail(WrongState, QStringLiteral("The socket must be closed before it connects again."), false);
    if (remoteHost_.isEmpty() || remotePort_ == 0)
        return fail(WrongState, QStringLiteral("No remote host and port are set."), false);

    active_ = protocol_;
    clearReceived();
    state_ = ResolvingHost;
    QAbstractSocket& s = socket();
    // Qt's UDP socket only takes a bound port into connectToHost; TCP binds only when asked.
    if ((active_ == Udp || localPort_ != 0) && !s.bind(localPort_)) {
        const int code = codeOf(s.error());
        const QString reason = s.errorString();
        const QSignalBlocker block(s);
        s.abort();
        return fail(code, QStringLiteral("Local port %1 cannot be used: %2").arg(localPort_).arg(reason), true);
    }
    s.connectToHost(remoteHost_, remotePort_);
    return state_ != Error;
}

void NetSocket::close()
{
    QAbstractSocket& s = socket();
    {
        const QSignalBlocker block(s);
        s.flush();
        s.abort();
    }
    clearReceived();
    state_ = Closed;
}

bool NetSocket::sendData(QByteArrayView data)
{
    if (state_ != Connected)
        return fail(WrongState, QStringLiteral("Data cannot be sent: the socket is not connected."), false);
    if (active_ == Tcp && tcp_.bytesToWrite() == 0) {
        // Straight to the connected socket: Qt would arm its write notifier for the request and
        // disarm it once flushed, each a wake-up of the event loop. What the system does not
        // take at once goes through Qt, which reports any failure.
        const ssize_t sent = ::send(int(tcp_.socketDescriptor()), data.constData(), size_t(data.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == data.size())
            return true;
        if (sent > 0)
            return sendThroughQt(data.sliced(sent));
    }
    return sendThroughQt(data);
}

bool NetSocket::sendThroughQt(QByteArrayView data)
{
    QAbstractSocket& s = socket();
    if (s.write(data.data(), data.size()) != data.size())
        return fail(codeOf(s.error()), QStringLiteral("Data cannot be sent: %1").arg(s.errorString()), true);
    s.flush();
    return true;
}

QVariant NetSocket::socketOption(QAbstractSocket::SocketOption option)
{
    return socket().socketOption(option);
}

// Keeps the buffer's storage for what comes next.
void NetSocket::clearReceived()
{
    ++headChanges_;
    // Mostly nothing is left to clear (the reply was taken whole, or nothing had come).
    if (!received_.isEmpty() || !datagramSizes_.empty())
        emptyReceived();
}

// Out of line, so that clearing an empty buffer stays a few instructions.
[[gnu::noinline]] void NetSocket::emptyReceived()
{
    received_.resize(0);
    datagramSizes_.clear();
}

QByteArray NetSocket::getData()
{
    datagramSizes_.clear();
    ++headChanges_;
    return std::exchange(received_, {});
}

void NetSocket::takeAllInto(QByteArray& to)
{
    // The two buffers change places: `to` holds what was received, and the buffer keeps to's
    // storage (emptied) for what comes next. No copy, no allocation.
    to.swap(received_);
    clearReceived();
}

QByteArray NetSocket::takeData(int count)
{
    QByteArray taken = received_.left(std::max(count, 0));
    received_.remove(0, taken.size());
    ++headChanges_;
    // The datagrams taken whole go; one taken in part keeps its rest.
    qsizetype left = taken.size();
    while (left > 0 && !datagramSizes_.empty()) {
        if (datagramSizes_.front() <= left) {
            left -= datagramSizes_.front();
            datagramSizes_.pop_front();
        } else {
            datagramSizes_.front() -= left;
            left = 0;
        }
    }
    return taken;
}

QByteArray NetSocket::nextDatagram() const
{
    return datagramSizes_.empty() ? QByteArray() : received_.first(datagramSizes_.front());
}

QByteArray NetSocket::takeDatagram()
{
    return datagramSizes_.empty() ? QByteArray() : takeData(int(datagramSizes_.front()));
}

QByteArray NetSocket::peekData() const
{
    return received_;
}

void NetSocket::onStateChanged(QAbstractSocket::SocketState qtState)
{
    if (sender() != &socket() || state_ == Error)
        return;
    switch (qtState) {
    case QAbstractSocket::HostLookupState:
        state_ = ResolvingHost;
        break;
    case QAbstractSocket::ConnectingState:
        state_ = Connecting;
        break;
    case QAbstractSocket::ConnectedState:
        // A request is one small segment that the peer answers: it goes out at once rather
        // than waiting for the acknowledgement of an earlier one (Nagle's rule).
        if (active_ == Tcp)
            tcp_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++connection_;
        state_ = Connected;
        emit connected();
        break;
    case QAbstractSocket::UnconnectedState:
        if (state_ == Connected) {  // the peer closed the connection
            state_ = Closing;
            emit disconnected();
            wake();
        }
        break;
    default:
        break;
    }
}

void NetSocket::onReadyRead()
{
    if (sender() != &socket())
        return;
    if (takeArrived())
        announceData();
}

// New bytes: the signal (only when something listens: emitting it costs a Modbus TCP exchange
// about a fortieth of its instructions) and the waits on the socket.
void NetSocket::announceData()
{
    if (dataArrivedListeners_ != 0)
        emit dataArrived();
    wake();
}

void NetSocket::connectNotify(const QMetaMethod& signal)
{
    if (dataArrivedListeners_ != kListenersUnknown && signal == QMetaMethod::fromSignal(&NetSocket::dataArrived))
        ++dataArrivedListeners_;
}

// Qt tells each connection's end, with the lock on the connections held (so they cannot be
// asked here). A signal that is not valid stands for several at once, and an end never seen
// begin is not understood: from then on the signal is always emitted.
void NetSocket::disconnectNotify(const QMetaMethod& signal)
{
    if (dataArrivedListeners_ == kListenersUnknown)
        return;
    if (!signal.isValid())
        dataArrivedListeners_ = kListenersUnknown;
    else if (signal == QMetaMethod::fromSignal(&NetSocket::dataArrived))
        dataArrivedListeners_ = dataArrivedListeners_ > 0 ? dataArrivedListeners_ - 1 : kListenersUnknown;
}

int NetSocket::readDescriptor() const
{
    return state_ == Connected && active_ == Tcp ? int(tcp_.socketDescriptor()) : -1;
}

// Reads what the system holds for the connected TCP socket, as Qt's read notification would,
// once Qt's own buffer is empty (its bytes come first). The end of the stream and errors are
// left to Qt, which reports them.
bool NetSocket::takeReadable()
{
    // Only the bytes in Qt's own buffer come first (what the system holds is read here in
    // order), so the buffer alone is asked, not the socket engine.
    if (state_ != Connected || active_ != Tcp || tcp_.QIODevice::bytesAvailable() > 0)
        return false;
    char chunk[4096];
    const ssize_t count = ::recv(int(tcp_.socketDescriptor()), chunk, sizeof chunk, MSG_DONTWAIT);
    if (count <= 0)
        return false;
    // Into the buffer's own storage (kept by clearReceived): no allocation once it has held a reply.
    const qsizetype at = received_.size();
    received_.resize(at + count);
    std::memcpy(received_.data() + at, chunk, size_t(count));
    announceData();
    return true;
}

// Moves what the socket has received into the buffer; true when that added bytes.
bool NetSocket::takeArrived()
{
    const qsizetype before = received_.size();
    if (active_ == Udp) {
        // Qt does not report the ICMP answer from a closed peer port; the socket keeps it as
        // its pending error, which comes with a read notification. Taking it clears it.
        int pending = 0;
        socklen_t size = sizeof pending;
        if (::getsockopt(int(udp_.socketDescriptor()), SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0) {
            fail(pending == ECONNREFUSED ? ConnectionRefused : OtherSocketError,
                 QStringLiteral("UDP to %1 port %2: %3")
                     .arg(remoteHost_)
                     .arg(remotePort_)
                     .arg(QString::fromLocal8Bit(std::strerror(pending))),
                 true);
            return false;
        }
        while (udp_.hasPendingDatagrams()) {
            const QByteArray datagram = udp_.receiveDatagram().data();
            if (datagram.isEmpty())
                continue;
            received_.append(datagram);
            datagramSizes_.push_back(datagram.size());
        }
    } else if (const qint64 count = tcp_.bytesAvailable(); count > 0) {
        received_.append(tcp_.read(count));
    }
    return received_.size() > before;
}

void NetSocket::discardReceived()
{
    if (state_ == Connected) {
        takeArrived();
        if (active_ == Tcp) {
            // What the system holds and the event loop has not handed to Qt yet.
            char scrap[4096];
            while (::recv(int(tcp_.socketDescriptor()), scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
            }
        }
    }
    clearReceived();
}

void NetSocket::discardBuffered()
{
    // On TCP only Qt's own buffer can hold bytes to take here; mostly it is empty.
    if (state_ == Connected && (active_ != Tcp || tcp_.QIODevice::bytesAvailable() > 0))
        takeArrived();
    clearReceived();
}

void NetSocket::onSocketError(QAbstractSocket::SocketError error)
{
    if (sender() != &socket())
        return;
    // The peer closing a TCP connection is reported by disconnected(), not as an error.
    if (error == QAbstractSocket::RemoteHostClosedError && active_ == Tcp)
        return;
    if (state_ == Closed || state_ == Error)
        return;
    fail(codeOf(error),
         QStringLiteral("%1 to %2 port %3: %4")
             .arg(active_ == Tcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), remoteHost_)
             .arg(remotePort_)
             .arg(socket().errorString()),
         true);
}

}  // namespace vz
