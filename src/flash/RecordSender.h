#pragma once

// The programming record sender: puts a programming file into the connected unit. It checks the
// whole file first, sends the flash unlock (function 0x55, register 0xFE00, the unlock key) to
// the current device ID, then, after a 100 ms pause, every record unchanged and back to back,
// each waiting for its 6-byte acknowledgement. The last record ends programming and goes
// unanswered: a pass succeeds when every record before the last was acknowledged and the last
// one was not. After a failed pass the user may start again from record 1 (without a new
// unlock).
//
// Outcome: true (programmed), false (a record before the last was not acknowledged, and the
// user gave up), or no result (nothing was programmed: the path cannot carry records, the file
// was refused, the unlock was abandoned, or only passes in which the last record was
// acknowledged). Callers treat anything but true as a failed programming.
//
// Every wait is a reply wait of the register exchange or the 100 ms pause, so the window stays
// live; a port that goes away ends the pass at once.

#include <QString>

#include <cstdint>
#include <optional>

namespace vz::flash {

// Programming files of the transmitter, the sensor and the logger's probes: records of 518
// bytes, or 520 when the path holds "TWQv".
std::optional<bool> flash(const QString& fileName);

// What one sending did: the outcome above, and whether it ended before its first request, so
// that nothing reached the unit (the path or the file was refused; the box saying why has been
// shown).
struct FlashResult {
    std::optional<bool> outcome;
    bool nothingSent = false;
};
FlashResult flashFile(const QString& fileName);

// The liquid-model change file: always 518-byte records.
std::optional<bool> ChangeModelFromFile(const QString& path);

// Why programming cannot run over this connection type (the TCP and UDP paths carry only the
// first six bytes of a request, HART only register commands); empty when it can.
QString ProgrammingPathRefusal(uint8_t commType);

}  // namespace vz::flash
