#pragma once

// Reading, showing, checking and writing parameter rows of a screen (see ParameterScreen.h).
//
// Progress and outcome texts go to panel 1 of the status bar; a label in them is the row's
// table label (column 0) without its unit suffix. Every exchange goes through QueryModBus on
// the connected path for unit glDeviceID, three tries each, with GetRetryWait() after a failed
// try. While an exchange is waiting (gbTimeOut false) ParameterRead and ParameterWrite do
// nothing.
//
// Column 12 (WorkingValue) holds the row's value in the same form that a read leaves there
// (for temperature rows, tenths of a degree Celsius: the raw register value less 2732);
// ParameterWrite turns it back into the register value. Column 11 (ConfirmedValue) holds the
// last value the unit confirmed, in the same form.

#include "core/NumberReader.h"
#include "params/ParameterScreen.h"

#include <cstdint>
#include <optional>

namespace vz {

// Offset of temperature rows (unit code 9): the register holds tenths of a kelvin.
inline constexpr int32_t kTemperatureOffset = 2732;

// A temperature row shows, takes and limits degrees Celsius of a register in tenths of a kelvin:
// shown = (register - 2732) / resolution, register = shown x resolution + 2732. The memory maps
// give such a row's limits in kelvin (register / resolution); TemperatureShownLimit names one as
// the row shows values.
inline double TemperatureShownOfRaw(double raw, double resolution)
{
    return (raw - kTemperatureOffset) / resolution;
}
inline double TemperatureRawOfShown(double shown, double resolution)
{
    return shown * resolution + kTemperatureOffset;
}
inline double TemperatureShownLimit(double limit, double resolution)
{
    return TemperatureShownOfRaw(limit * resolution, resolution);
}

// Whether row r of menu m of the current table is a temperature row (unit code 9).
bool IsTemperatureRow(int menuNo, int row);

// Whether row r of menu m of the current table is one of the radar's percent rows: on the
// radar's map, a set-up row at register 419, 421 or 422, which holds a count out of 1250 and
// shows (1250 - count) / 12.5 %. Columns 11 and 12 hold the count, as for every other row; every
// window, record and report shows the percentage.
bool IsCountPercentRow(int menuNo, int row);

// The bit of its register that row r of menu m of the current table is, when the row is one bit
// of a register word: on the switches' maps, the row named "ModeFlags" (Auto or Manual, bit 4).
// Columns 11 and 12 of such a row hold the bit, as its list entry: a read takes the bit from the
// word, and a write or a restore changes only that bit of the word the register holds.
std::optional<int> RowBit(int menuNo, int row);
// The row's value in a word its register holds: the bit of a single-bit row, else the word.
int32_t RowValueOfWord(int menuNo, int row, int32_t word);
// The word to write for the row's value (column 12's form, offset added) when the register
// holds `held`: the value itself, or for a single-bit row `held` with the row's bit set to it (a
// value above 1 is a whole word, as older records of the switch window hold: its bit is taken).
int32_t WordOfRowValue(int menuNo, int row, int32_t value, int32_t held);
// Writes a row's register value (as WordOfRowValue takes it) to `address`, three tries: a
// single-bit row reads the word first and changes its bit only. False when the word could not
// be read or the unit did not take the write.
bool WriteRowRegister(int menuNo, int row, int32_t address, int32_t value);

// What row r of menu m shows for a raw value (column 11 or 12's form): the row's conversion and
// picture; nothing when the row has none (no resolution or display factor).
std::optional<QString> ShownTextOfRaw(int menuNo, int row, double raw);

// Whether the program knows row r of menu m of the current table for the unit: the table defines
// the row (its label cell holds a text, empty or not), its kind is one the program has (column 14
// empty, 0 a number, 1 a list) and its register on the map in use lies within 0 to 65535 (0: a
// row of the window's own, without a register). A row it does not know shows nothing, is saved
// without a value and is never written: its register, conversion or list would be guesses.
bool RowKnown(int menuNo, int row, bool oldAmpSoftVer);
// What panel 1 says of a row the program does not know, by its caption: "<caption> is not a row
// the program knows for this unit; nothing was read into it or sent."
QString RowNotKnownText(const QString& caption);
// What a refused row was to be: read into its window, or written to the unit.
enum class RowAccess { Read, Write };
// The gate every read into a row and every write of a row takes: the row layer's own and each
// window's own rule for a row (an application number, a switch point, a relay set point, an APN
// choice). A row the program does not know (RowKnown) shows no value (ShowNoValue), in red, and
// panel 1 says why (RowNotKnownText; a write's text begins "Failed Writing - "). True when the
// row was refused: nothing may be asked for it, shown in it or sent for it.
bool RefuseRowNotKnown(int menuNo, int row, ParamComboBox& box, bool oldAmpSoftVer, RowAccess access);

// Why no row may be written now: the connected unit is not identified (an identification
// failed), so a row's register, conversion and follow-ups are those of a unit the program no
// longer knows is there. Empty when rows may be written. Every write of a row asks it.
QString RowWriteRefusal();

// A row whose value the program does not know (its read failed, the unit holds a value its list
// has no entry for, a write whose outcome is not known): it shows nothing, neither a text nor a
// list entry, and columns 11 and 12 hold no value, so that no save stores and no write sends what
// the row showed before. The colour is the caller's.
void ShowNoValue(int menuNo, int row, ParamComboBox& box);

// The register of row r of menu m on the register map in use: column 2 on the old map,
// column 15 on the new one; 0 when the row has none there.
int32_t RowAddress(int menuNo, int row, bool oldAmpSoftVer);

// The rows whose max cell (column 9) the identification multiplies by 4 for a long-range unit:
// rows 0 to 18 of menus 0 to 11.
inline constexpr int kLastLongRangeMenu = 11;
inline constexpr int kLastLongRangeRow = 18;
// Whether row r of menu m of the current table holds its max with the long-range x 4 in it.
bool MaxCarriesLongRange(int menuNo, int row);

// Reads rows StartParam to EndParam one register each, shows each value in its row (light
// grey while querying, light green when shown, red and no value on failure) and sets every Tag of the range
// to "False". Reads only while the screen is shown; on the dial-up and link-server paths it
// leaves 200 ms between rows. True when every row read could be shown; false when an exchange
// was waiting, a row failed, or the range or a row does not exist on the screen (the latter
// also shows a message box).
bool ParameterRead(int StartParam, int EndParam, int formNo, ParameterScreen& formName, bool oldAmpSoftVer);

// Reads noOfRegs registers from StartAdds in one request and shows rows StartParam to
// StartParam + NoOfParams - 1 whose registers lie in the block (new map: by column 15; old
// map: by the reply position of column 13). False when the third request failed (every row of
// the range red and without a value, "<caption>: Unable to read successfully..."). Diagnostics (menu 5): a reply
// that comes after the user chose another unit leaves the rows as they are, and the result is
// false, so that the caller decodes nothing of it either.
bool BlockRead(int noOfRegs, int NoOfParams, int32_t StartAdds, int StartParam, int formNo,
               ParameterScreen& formName, bool oldAmpSoftVer);

// Shows the raw register value in row paramNo and records it in columns 11 and 12: numeric
// rows show value x DisplayFactor / resolution with the row's picture (a quarter resolution
// for distances of a long-range unit; the radar's percent rows their percentage), list rows
// select entry value. Temperature rows take 2732 off value first (the caller's variable
// changes). False when the value cannot be shown (an entry beyond the list, a row without a
// number in its resolution or display factor): the row then shows no value (ShowNoValue).
bool ParameterUpdate(int paramNo, int32_t& value, int formNo, ParameterScreen& formName);

// After a write of row i to `address` that got no good reply, or was never sent (refused): the
// row shows what the unit holds. Without a reply the register is read back (the unit may have
// taken the value); a unit that refused, or a request never sent, leaves the last confirmed
// value; without either the row shows no value. The value read back, when there is one. Every
// row write that fails goes through it, the windows' own writes too.
std::optional<int32_t> ShowWhatTheUnitHolds(int i, int formNo, ParameterScreen& formName, int32_t address, bool refused);

// What a typed entry of numeric row r of form m may be: a whole number where the row's picture
// (dataFormat) shows no decimals ("0": counts, seconds, register values), any number otherwise.
NumberRule RowNumberRule(int formNo, int row);
// What a whole-number row says of an entry with a fraction or a decimal mark: "Error writing "
// + caption + entry + ",  Data must be a whole number. Nothing was sent."
QString WholeRowRefusalText(const QString& caption, const QString& entry);

// Turns the row's entry into the value to write (column 12) and decides whether a write is
// due. Unchanged value: the row turns light green, false. Outside the row's limits, or a value
// that does not fit the 16-bit register after scaling: a refusal text (a temperature row names
// its limits in degrees Celsius, as it takes them), the row shows what it showed before the
// entry (PutBackRow: its last confirmed value, or without one the text shown before), column 12
// returns to the confirmed value, false. A typed text that is not a number is
// refused the same way ("Convert <text> to decimal value failed."), and so is a fraction or a
// decimal mark in a whole-number row (RowNumberRule), never rounded; an empty entry turns the
// row red and is put back the same way. True when a write is due.
bool ParamWrFormat(int paramNo, int formNo, ParameterScreen& formName);

// A refused entry undone: column 12 back to the last confirmed value, and the row shows what it
// showed before the entry (PutBackRow).
void RevertRow(ParamComboBox& combo, int formNo, int paramNo);

// Writes column 12 of rows StartParam to EndParam, one function-6 request each (rows whose
// column 2 or whose register on the map in use is 0 are skipped), shows the unit's echo (cyan)
// or the last confirmed value after a failure (red), sets every Tag of the range to "False"
// and, after a confirmed write to a register other than 100 and 113, shows the paused-unit
// note when the pause-state check finds the unit paused. The result of the last row written;
// false when an exchange was waiting or no row has a register.
bool ParameterWrite(int StartParam, int EndParam, int formNo, ParameterScreen& formName, bool oldAmpSoftVer);

// Whether a cell of the level-to-volume and head-to-flow grids may be edited (row 0 and
// column 0 are headers; rows 1 to 32 the points; columns 1 level, 2 percent, 3 volume or flow;
// iVesselId 200 is the free table). A locked cell puts its reason on panel 1.
bool allowInput2Tbl(int16_t iRow, int16_t icol, int16_t iVesselId);

}  // namespace vz
