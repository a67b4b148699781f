#pragma once

// The one road of every register exchange: QueryModBus sends one request over the connected
// path (direct serial, dial-up modem, HART, Modbus TCP, UDP or the link server), waits for the
// reply with events running, checks it and leaves it in core().gbyRxBuf in Modbus RTU layout.
//
// One exchange at a time: while an exchange is in flight (mblQueryBusy), a call from an event
// handler that runs during its waits returns 0 at once and touches neither the buffers nor the
// port or socket; lastFailure says Busy. The exchange works on its own copy of the request, so
// nothing packed meanwhile can change what it checks the reply against.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vz {

inline constexpr int16_t kQueryValid = -1;

// -1 when a valid reply to Message is in gbyRxBuf, else 0. NoBytes is the length of the
// complete Modbus RTU reply expected (2 x registers + 5 for a read, 8 for a write).
int16_t QueryModBus(const QByteArray& Message, int16_t NoBytes);

// True while an exchange is in flight; timer ticks skip their poll then.
bool IsExchangeBusy();

// A byte count for the status bar: "1023 bytes", "1.5 KB", "2.25 MB", "1.00 GB"; "" from 1024^4 on.
QString FormatByteSize(double n);

// The reply time-out of one pass in ms: glReplyTimeout, plus the transfer time of NoBytes at
// the port's speed on the direct serial and HART paths.
int32_t ReplyWaitMs(uint8_t commType, const QString& portSettings, int16_t NoBytes);

}  // namespace vz
