#pragma once

// The two texts the remote link modem keeps over several of its own registers: its modem
// number (registers 13 to 18, two characters a register, the first in the low byte, blanks
// where unused) and its access point name (length with the quotes in 84, then one character a
// register from 86 to 121: a double quote, the APN, a double quote, blanks). Every request
// goes to unit 1 with three tries and the retry wait; while giProtocolID is 1 the frames carry
// the link-modem function codes. Progress and results go to panel 1; nothing opens a box.

#include <QString>

#include <cstdint>

namespace vz {

// modVellLink's module state.
struct LinkModemState {
    bool mblLinkReadOk = false;    // the last read of either text completed
    int16_t miModemNumberRegs = 6; // registers of the modem number

    static void reset();
};
LinkModemState& linkModem();

inline constexpr int kModemNumberFirstReg = 13;
inline constexpr int kModemNumberChars = 12;
inline constexpr int kApnLengthReg = 84;
inline constexpr int kApnTextFirstReg = 86;
inline constexpr int kApnTextRegs = 36;  // the quoted APN and its blank fill
inline constexpr int kApnMaxChars = 34;  // without the quotes

// The stored modem number without surrounding blanks; "" when the read failed.
QString ReadModemNumber();
// Writes text (at most 12 characters, one byte each) as the modem number; true when all six
// registers were written. A longer text, or one with a character outside one byte, is refused
// before any request.
bool ChangeModemNumber(const QString& text);
// The stored APN without its quotes and surrounding blanks.
QString ReadAPN();
// text is the APN already in double quotes (at most 36 characters in all); true when the
// length and all 36 text registers were written. The APN between the quotes may hold no
// double quote, control character or character outside one byte: such a text is refused
// before any request.
bool ChangeAPN(const QString& text);
// Whether the last read completed (tells an empty text from a failed read).
bool GetLinkReadOk();

}  // namespace vz
