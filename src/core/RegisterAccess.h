#pragma once

// Register access for the device procedures and windows: one read or write exchange, the same
// repeated with a wait after every attempt, and unsigned values spread over several registers
// (most significant word first).

#include <QString>

#include <cstdint>

namespace vz {

// One function-6 exchange; true when the unit echoed the write of that register (the value it
// echoes, the one it took, is in gbyRxBuf). A value outside 0..65535 is refused (nothing is
// sent, panel 1 says why).
bool WriteRegister(int32_t unit, int32_t address, int32_t value);
// One function-3 exchange; true when a complete reply arrived. Register first + k is then
// MakeWord(gbyRxBuf[3 + 2k], gbyRxBuf[4 + 2k]).
bool ReadRegisters(int32_t unit, int32_t first, int16_t count);

// Up to tries attempts of ReadRegisters, WaitMs(waitMs) after each, the successful one too.
bool ReadRegistersRetry(int32_t unit, int32_t first, int16_t count, int16_t tries, int32_t waitMs);
// The same with WriteRegister, one attempt fewer than tries (2 for the usual 3, 1 for 2).
bool WriteRegisterRetry(int32_t unit, int32_t address, int32_t value, int16_t tries, int32_t waitMs);

// The unsigned big-endian value of count registers from first on unit glDeviceID, with
// progress on panel 1; -1 when three attempts failed.
double ReadMultiRegisterValue(int32_t first, uint8_t count, const QString& name);
// Writes value over count registers from first on glDeviceID, most significant word first. A
// value that is not whole is rounded, halves to the even neighbour. Refuses, writing nothing, a
// value that is negative or too big for count registers (after rounding).
bool WriteMultiRegisterValue(int32_t first, double value, int16_t count, const QString& name);

}  // namespace vz
