#pragma once

// The one road of every register exchange: QueryModBus sends one request over the connected
// path (direct serial, dial-up modem, HART, Modbus TCP, UDP or the link server), waits for the
// reply with events running, checks it and leaves it in core().gbyRxBuf in Modbus RTU layout.
//
// One exchange at a time: while an exchange is in flight (mblQueryBusy), a call from an event
// handler that runs during its waits returns 0 at once and touches neither the buffers nor the
// port or socket; lastFailure says Busy. The user's input waits meanwhile (UserInputHeld): a
// command clicked or typed during an exchange runs once it has ended, the line free. The
// exchange works on its own copy of the request, so nothing packed meanwhile can change what it
// checks the reply against.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

inline constexpr int16_t kQueryValid = -1;

// Direct serial, dial-up and HART: after a request whose sends all got no reply, the line is kept
// quiet (what comes is dropped) until this many times the wait of a pass after its last send
// before the next request to the same unit goes out, so that a reply up to 4 times the wait is
// never taken for the next request's; the half is for the timers of a busy machine and the
// reply's own line time.
inline constexpr double kUnansweredReplyWaits = 4.5;

// -1 when a valid reply to Message is in gbyRxBuf, else 0. NoBytes is the length of the
// complete Modbus RTU reply expected (2 x registers + 5 for a read, 8 for a write).
int16_t QueryModBus(const QByteArray& Message, int16_t NoBytes);

// A request whose answer the unit follows with a stream of its own (a factory test mode), on the
// lines paired by timing (direct serial, dial-up, HART), for a caller that reads the stream from
// the port itself and holds the line busy meanwhile. As for every request, the replies the unit
// still owes are let come and the line falls quiet before it goes out, once: a second send would
// start the stream again. Its answer (a frame of noBytes that answers it, as QueryModBus checks
// one) is waited for with `after` bytes behind it, as an exchange waits for its reply: the reply
// wait, and the pause after it.
struct StreamHead {
    bool sent = false;      // the request went out (else the port's error says why)
    bool answered = false;  // bytes starts with the request's answer
    // From the answer on, until the line has been quiet for 3.5 characters (what came before the
    // answer, an earlier reply's, dropped); all that came when no answer came.
    QByteArray bytes;
};
StreamHead SendForStream(const QByteArray& request, int16_t noBytes, int after);

// True while an exchange is in flight; timer ticks skip their poll then.
bool IsExchangeBusy();

// The value of the last write to register `address` of `unit` that got no valid reply, when the
// exact echo of that write (register and value, and on Modbus TCP and UDP its transaction
// number) came afterwards and was dropped as a late reply: the unit took the value. Empty
// otherwise; a later answered write to the register, or another write without a reply, clears it.
std::optional<int32_t> LateWriteEcho(int32_t unit, int32_t address);
// The same, for a caller whose read-back of that register got no reply either. On Modbus TCP a
// unit that answers its requests in turn may still be answering earlier ones: the echo, known by
// its transaction number, is waited for while the unit goes on sending (until the line has been
// quiet for kUnansweredReplyWaits times the reply wait, or 16 replies came), with the line busy.
// What came stays for the next exchange, which drops it as earlier requests' replies.
std::optional<int32_t> AwaitLateWriteEcho(int32_t unit, int32_t address);

// A byte count for the status bar: "1023 bytes", "1.5 KB", "2.25 MB", "1.00 GB"; "" from 1024^4 on.
QString FormatByteSize(double n);

// The time one character takes on the serial line of portSettings ("9600,E,8,1"): start bit,
// data bits, parity bit and stop bits at the port's speed (below 1200 counted as 1200).
double CharacterMs(const QString& portSettings);

// The reply wait of one pass in ms, counted from when the request has left the port:
// glReplyTimeout, plus on the direct serial and HART paths the line time of the NoBytes reply
// (10 characters more on slow lines, at least 1 ms a character on fast ones).
int32_t ReplyWaitMs(uint8_t commType, const QString& portSettings, int16_t NoBytes);

// How long a request of requestBytes takes to leave the serial port on the direct serial,
// dial-up and HART paths (whole ms, rounded up); 0 on the network paths.
int32_t RequestWireMs(uint8_t commType, const QString& portSettings, int requestBytes);

}  // namespace vz
