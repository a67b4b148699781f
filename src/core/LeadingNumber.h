#pragma once

#include <QString>

#include <optional>

namespace vz {

// The number at the start of a text, as the old Val() took it: blanks are
// skipped wherever they stand, "." is the decimal mark whatever the locale,
// and reading stops at the first character that cannot continue the number.
// A text without a number at its start gives 0.
double LeadingNumber(const QString& text);

// What a typed number may be.
enum class NumberRule {
    Decimal,  // any number: a sign, a decimal mark, an exponent
    Whole,    // a whole number only, typed without a decimal mark: "1.5", "1,5" and "2.0" are
              // refused, never rounded nor read with the mark dropped
};

// The one reader of the numbers a user types. The whole text, blanks around it aside, must be
// one number: an optional sign, digits with "," or "." as decimal mark, an optional exponent
// ("-3", "4,1", ".5", "1e3"). Nothing when the text is empty, holds anything else ("4abc",
// "1 000", "4.1.2"), is not finite, or (NumberRule::Whole) holds a decimal mark or has a
// fractional part.
// A text is never cut to the number at its start: that is LeadingNumber, kept for stored
// files and peers that were written for it.
std::optional<double> NumericText(const QString& text, NumberRule rule = NumberRule::Decimal);

// What a row or box says when the text typed into it is no number: "Convert <text> to decimal
// value failed."
QString ConvertFailedText(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

} // namespace vz
