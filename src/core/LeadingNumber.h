#pragma once

#include <QString>

#include <optional>

namespace vz {

// The number at the start of a text, as the old Val() took it: blanks are
// skipped wherever they stand, "." is the decimal mark whatever the locale,
// and reading stops at the first character that cannot continue the number.
// A text without a number at its start gives 0.
double LeadingNumber(const QString& text);

// The whole text, blanks around it aside, as a number ("," or "." as decimal mark); nothing
// when it is empty, holds anything else or is not finite.
std::optional<double> NumericText(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

} // namespace vz
