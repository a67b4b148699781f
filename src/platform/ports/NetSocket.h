#pragma once

// A TCP or UDP socket used the way the old program used its Winsock control: remote host and
// port, local port, connect, close, state, send, a count of received bytes, read all and peek.
//
// State and error numbers are the old control's, so ported code tests the same values
// (Connected is 7, Error is 9). Received data collects in a buffer when the event loop runs;
// a caller waits with events running (waitUntil woken by dataArrived) before it reads.
//
// UDP: connectToPeer binds the local port (any when 0) and fixes the remote host and port;
// the socket then counts as Connected, sends each sendData as one datagram to that peer and
// appends the datagrams it receives from it to the buffer. The buffer keeps where each
// datagram ends: a datagram is one frame, and nextDatagram/takeDatagram hand them out whole.
//
// TCP: once connected, requests go out without delay (LowDelayOption, no Nagle wait).
//
// The socket is the WakeSource of the waits for it (waitForWake): data in, disconnection and
// errors wake them, with no connection made per wait, and a TCP wait may take the bytes that
// have come straight from the descriptor (takeReadable) when nothing else is ready.
//
// Errors set state Error (9), lastError()/lastErrorText() and emit errorOccurred; the socket
// stays in Error until close(). A peer closing a TCP connection is not an error: the state
// becomes Closing (8) and disconnected() is emitted. close() emits nothing. connectToPeer sets
// no time limit of its own: the caller bounds its wait and closes.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QVariant>

#include "platform/system/Waiter.h"

#include <deque>

namespace vz {

class NetSocket : public QObject, public WakeSource {
    Q_OBJECT
public:
    enum Protocol { Tcp = 0, Udp = 1 };
    enum State { Closed = 0, ResolvingHost = 4, Connecting = 6, Connected = 7, Closing = 8, Error = 9 };
    enum Code : int {
        NoError = 0,
        PermissionDenied = 10013,
        AddressInUse = 10048,
        NetworkUnreachable = 10051,
        ConnectionAborted = 10053,
        TimedOut = 10060,
        ConnectionRefused = 10061,
        HostNotFound = 11001,
        OtherSocketError = 10000,  // any failure the numbers above do not name
        WrongState = 40006,        // sendData or connectToPeer in a state that does not allow it
    };

    explicit NetSocket(QObject* parent = nullptr);
    ~NetSocket() override;

    void setProtocol(Protocol protocol);  // takes effect at the next connectToPeer
    Protocol protocol() const { return protocol_; }
    void setRemoteHost(const QString& host);
    QString remoteHost() const { return remoteHost_; }
    void setRemotePort(quint16 port);
    quint16 remotePort() const { return remotePort_; }
    void setLocalPort(quint16 port);  // 0: any
    quint16 localPort() const;        // the bound port once connected, else the one set

    // Starts connecting; connected() or errorOccurred() follows (to a numeric address it may
    // come before this returns, so callers test state() first). False when the socket is not
    // Closed or no host/port is set.
    bool connectToPeer();
    void close();  // drops the connection and whatever was received; state Closed
    State state() const { return state_; }
    // Counts the socket's connections: one more each time it connects, so that a number names
    // one connection of this socket (0 before the first).
    quint64 connection() const { return connection_; }

    bool sendData(QByteArrayView data);  // false (WrongState) unless Connected
    int bytesReceived() const { return int(received_.size()); }
    QByteArray getData();         // all received bytes, removing them
    // The same into `to`, whose storage is reused (no allocation once it has grown to a reply).
    void takeAllInto(QByteArray& to);
    QByteArray takeData(int count);  // the first count received bytes (at most all), removing them
    QByteArray peekData() const;  // all received bytes, leaving them
    // The same without a copy, valid until the buffer next changes.
    QByteArrayView receivedView() const { return received_; }
    // Counts the takings from the front of the received bytes (any read, discard or clearing):
    // while it stands, bytes have only been added, so the buffer's head is what it was.
    quint64 headChanges() const { return headChanges_; }
    // UDP: the datagrams received and not yet read, each whole and in order (0 on TCP); the
    // first of them, left in place or taken (empty when there is none).
    int datagramsReceived() const { return int(datagramSizes_.size()); }
    QByteArray nextDatagram() const;
    QByteArray takeDatagram();
    // Throws away everything received, including what has reached the system but not yet the
    // buffer (no event loop needed): the line is clear of stale bytes before a request.
    void discardReceived();
    // Throws away what has been received and what Qt has already read from the system, without
    // asking the system for more (no system call): for when the peer owes nothing.
    void discardBuffered();

    // An option of the live socket as the system has it (invalid while not connected).
    QVariant socketOption(QAbstractSocket::SocketOption option);

    // WakeSource: the connected TCP socket's descriptor (-1 otherwise), and what has come on it
    // taken into the buffer without the event loop.
    int readDescriptor() const override;
    bool takeReadable() override;

    int lastError() const { return lastError_; }
    QString lastErrorText() const { return lastErrorText_; }

signals:
    void connected();
    void disconnected();
    void dataArrived();
    void errorOccurred(int code, const QString& text);

protected:
    // Keep track of whether anything listens to dataArrived (see announceData).
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    QAbstractSocket& socket();
    void announceData();
    bool fail(int code, const QString& text, bool setErrorState);
    bool sendThroughQt(QByteArrayView data);
    void onStateChanged(QAbstractSocket::SocketState qtState);
    void onReadyRead();
    bool takeArrived();
    void clearReceived();
    void emptyReceived();
    void onSocketError(QAbstractSocket::SocketError error);

    QTcpSocket tcp_;
    QUdpSocket udp_;
    Protocol protocol_ = Tcp;
    Protocol active_ = Tcp;  // the protocol of the current connection
    QString remoteHost_;
    quint16 remotePort_ = 0;
    quint16 localPort_ = 0;
    State state_ = Closed;
    quint64 connection_ = 0;
    QByteArray received_;
    quint64 headChanges_ = 0;
    std::deque<qsizetype> datagramSizes_;  // UDP: the length of each datagram in received_
    // Connections to dataArrived (connected less disconnected), or kListenersUnknown.
    static constexpr int kListenersUnknown = -1;
    int dataArrivedListeners_ = 0;
    int lastError_ = NoError;
    QString lastErrorText_;
};

}  // namespace vz
