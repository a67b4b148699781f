#pragma once

// Numbers as the program shows and reads them.
//
// - Number pictures (the dataFormat column of the parameter tables, "0.00", "#", "#,##0.0"):
//   digit placeholders "0" (always shown) and "#" (shown when significant), one decimal point,
//   "," between integer placeholders for digit grouping, "%" (value x 100), literal text before
//   and after the digits ("\x" or "..." quote a literal), up to three ";"-separated sections
//   (positive; negative; zero). The number is rounded to the picture's decimals with halves
//   away from zero, working on its 15 significant decimal digits (so 1.005 with "0.00" gives
//   1.01), and written with the locale's decimal point and group separator. As before, a
//   picture with a decimal point keeps it when no decimal digit is shown ("#.##" of 12 gives
//   "12."), and "#" of 0 gives the empty text.
// - The general form of a number joined into a text: up to 15 significant digits, no trailing
//   zeros, the locale's decimal point ("131.2336", "0.5", "1E+20").
// - Typed numbers: one reader, NumericText in core/NumberReader.h ("," and "." both taken as
//   the decimal mark, the whole text one number, a whole number where the field needs one).
//
// Values that become integers (raw register values) round halves to the even neighbour:
// RoundHalfEven and RoundToLong below.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

// value formatted with a number picture. An empty picture, or one without digit placeholders,
// gives the general form. The named pictures "General Number", "Fixed", "Standard" and
// "Percent" are understood.
QString FormatPicture(double value, const QString& picture, const QLocale& locale = QLocale());

// The value a row shows with a picture, as a number: rounded to the picture's places. A value
// kept this way is read back whole whatever decimal mark the locale shows ("2,50" kept as text
// would be read back as 2 by a reader of the number at its start). A picture whose text is no
// plain number (groups, a unit, a percent sign) gives the value itself.
double ValueAsShown(double value, const QString& picture);

// The general number form: up to 15 significant digits, no trailing zeros.
QString FormatGeneral(double value, const QLocale& locale = QLocale());

// True when the text, blanks aside, begins with a number ("12", "-3", ".5", "4,5 m").
bool StartsWithNumber(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

// The nearest whole number, halves to the even neighbour, when it fits 32 bits.
std::optional<int32_t> RoundToLong(double value);

}  // namespace vz
