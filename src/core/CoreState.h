#pragma once

// State of the register protocol engine: the request and reply buffers, the exchange's flags
// and counters, the time-out settings, and the main window's serial port and socket that every
// exchange goes through. One instance for the program; tests reset it.

#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

// Why the last exchange (or the packing before it) did not give a valid reply. Callers that
// want to say more than "failed" read it; the status texts do not depend on it.
enum class ExchangeFailure {
    None,            // the last exchange gave a valid reply
    Busy,            // another exchange was in flight; nothing was packed, sent or read
    Refused,         // the packer refused a value, address or count; nothing was built
    BadDeviceId,     // the device ID is outside 0 to 255
    NoRequest,       // an empty request
    NoReply,         // nothing, or fewer than 6 bytes, after both passes
    BadLength,       // a reply of the wrong length
    BadCheck,        // wrong CRC or HART check byte
    ForeignReply,    // a reply from another unit or function, or the echo of another register
    DeviceStatus,    // a HART reply with a non-zero status byte
    DeviceException, // a Modbus exception reply (lastFailureText names the code)
    BadHeader,       // a Modbus TCP reply whose header does not match the request
    ModemLost,       // the link server answered "-5"
    ServerDropped,   // the link server answered "-1", or could not be reconnected
    NotConnected,    // a link-server request while no connection is open
    TransportError,  // the port or socket failed, or closed during the exchange
    Stopped,         // a way out (Hangup, the program's close) is stopping the operation under way
};

// How the peer of the Modbus TCP or UDP connection in use numbers its replies, as far as its
// replies have shown it. It carries on over every new connection to the same host and port
// (numbers only count up), apart from what is said once a connection (the rule is in
// Exchange.cpp).
struct PeerNumbering {
    QPointer<NetSocket> socket;            // the connection that this is about: the socket
    quint64 connection = 0;                // and its NetSocket::connection()
    QString host;                          // the peer it reaches: numbering carries on over a
    quint16 port = 0;                      // new connection to the same peer
    // The requests whose numbers a frame may carry: the `span` numbers counted back from
    // `last` (0 is never used), every request sent to this peer on this connection and the ones
    // before it (at most 65535). Numbers count up, so a frame that carries one of them, other
    // than the number of the request waiting, is the reply of an earlier request.
    uint16_t last = 0;
    int span = 0;
    // The numbers that replies taken from this peer have carried, on any of its connections.
    std::bitset<65536> answered;
    bool everEchoed = false;               // `echoes` held on this connection or an earlier one
    std::optional<uint16_t> echoed;        // the last number a valid reply echoed
    bool echoes = false;                   // valid replies echoed two different numbers
    std::optional<uint16_t> fixedNumber;   // carried by a valid reply to a request of another number
    // The one number of the frames that an exchange without a valid reply dropped as an earlier
    // request's, though they fitted it otherwise: perhaps the peer's fixed number.
    std::optional<uint16_t> maybeFixed;
    // While the peer echoes: the number that frames fitting the request in all but their number
    // carried in the exchanges since the last valid reply, and in how many of them.
    std::optional<uint16_t> foreignNumber;
    int foreignExchanges = 0;
    bool toldNotEchoing = false;           // the program log has said so
    bool toldStoppedEchoing = false;       // the program log and panel 1 have said so
    // The last Modbus TCP exchange of this connection took exactly its valid reply and nothing
    // else had come: the peer owes nothing, so the next request need not ask the system for
    // stale bytes (what Qt has already flagged is still thrown away).
    bool quiet = false;

    // True when `number` is that of a request sent before the last one (see above).
    bool earlier(uint16_t number) const
    {
        if (number == 0 || number == last)
            return false;
        const int back = (int(last) - int(number) + 65535) % 65535;  // 0 skipped: 65535 numbers
        return back < span;
    }
    // True when `number` may be a repeat of a reply already taken (a replay, a late duplicate):
    // a reply of this peer carried it, and the peer has shown that it echoes.
    bool repeatOfAnswered(uint16_t number) const { return everEchoed && answered.test(number); }
};

// What the traffic panel shows of a byte count: its unit (bytes, KB, MB, GB) and its value
// in that unit as rounded for the text.
struct TrafficShown {
    int unit = -1;
    qint64 rounded = 0;
    bool operator==(const TrafficShown&) const = default;
};

struct CoreState {
    // Request frames.
    QByteArray gbyTxBuf;                   // the request frame of the next exchange
    std::array<uint8_t, 2> gbyHiLo{};      // Dec2Byte: [0] low, [1] high; CRC16OfBytes: [0] high, [1] low
    std::array<uint8_t, 4> gbyLongBytes{}; // Dec2Byte4Words: [0] least significant
    int32_t glDiagFlags = -1;              // cached pause-status word; -1: read it again
    bool gbRdSDCard = false;               // set by the SD-card logger window while it reads blocks
    int32_t screensInUse = 0;              // screen operations in progress (ScreenInUse), waits included
    int32_t busyPointerScopes = 0;         // BusyPointer scopes open that show the hourglass
    int32_t quietPointerScopes = 0;        // QuietPointer scopes open (polling)

    // The exchange.
    QByteArray gvRxRaw;                    // raw reply of the current exchange
    QByteArray gbyRxBuf;                   // the checked reply, RTU layout
    bool gbTimeOut = true;                 // false exactly while an exchange waits
    bool mblQueryBusy = false;             // an exchange is in flight
    double mdTrafficBytes = 0;             // request and reply bytes since connecting
    TrafficShown trafficShown;             // the figure trafficText shows (unit, rounded value)
    QString trafficText;                   // FormatByteSize of the last figure shown
    quint64 trafficPanelWrites = ~quint64(0);  // StatusSink::panelWrites once trafficText was on its panel
    ExchangeFailure lastFailure = ExchangeFailure::None;
    QString lastFailureText;               // a refusal's status text, or the transport error
    // Direct serial, dial-up and HART: replies the unit may still send for the last request (its
    // other send's after a reply taken late, the rest of a reply it began, or the replies of sends
    // that got none), let come and dropped before the next request to the same unit goes out, or
    // waited for until untilMs (clock ms). See Exchange::noteOwedReply. The link server: the
    // reply of a request that got none (count 1).
    struct OwedReplies {
        qint64 untilMs = 0;      // 0: none owed
        int count = 0;           // replies still to come
        int partial = 0;         // bytes already come of the first of them
        int frameBytes = 0;      // a whole reply's length on the line (a HART preamble aside)
        qint64 firstSentMs = 0;  // when the request first went out
        int32_t waitMs = 0;      // the reply wait of one pass
        int unit = -1;           // the address the request went to
    };
    OwedReplies owed;
    // The last write whose exchange got no valid reply: the exact echoes the unit would send for
    // it (one per request of the same unit, register and value; on Modbus TCP and UDP each carries
    // its own transaction number), and whether one came afterwards, dropped as a late reply.
    struct LateWriteEcho {
        int unit = -1;
        int address = -1;
        int value = -1;
        QList<QByteArray> echoes;
        bool seen = false;
    };
    LateWriteEcho lateEcho;

    // Network paths.
    int16_t miNetReplyLen = 4;
    bool mblNetSent = false;
    bool mblNetComplete = false;
    QString msModemLostSince;              // seconds since midnight of the first "-5", or empty
    std::array<uint8_t, 6> gbyTcpHeader{0, 0, 0, 0, 0, 6};
    uint16_t nextTransactionId = 0;        // of the next Modbus TCP or UDP request; counts up; 0 is passed over
    PeerNumbering peerNumbering;           // what the peer of the connection in use has shown

    // Waits and time-outs.
    uint8_t gbyResponseTime = 0;           // index into the time-out list ("ResponseTime")
    int32_t glReplyTimeout = 20;           // ms, set by UpdateReplyTimeout
    uint8_t gbyCycleTime = 0;              // index into the cycle list ("CycleTime")
    int32_t glPollInterval = 100;          // ms, set by UpdatePollInterval

    // The main window's serial port and socket; the connection manager sets them.
    QPointer<CommPort> MSComm1;
    QPointer<NetSocket> Winsock1;

    // The time of day in seconds since midnight (the link server's "-5" count); tests replace it.
    std::function<int32_t()> secondsSinceMidnight;

    static CoreState& instance();
    // Back to the state at start (tests). The port and socket pointers are cleared too.
    static void reset();
};

inline CoreState& core() { return CoreState::instance(); }

}  // namespace vz
