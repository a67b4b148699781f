#pragma once

#include <QString>

namespace vz {

// The number at the start of a text, as the old Val() took it: blanks are
// skipped wherever they stand, "." is the decimal mark whatever the locale,
// and reading stops at the first character that cannot continue the number.
// A text without a number at its start gives 0.
double LeadingNumber(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

} // namespace vz
