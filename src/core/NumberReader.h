#pragma once

#include <QString>

#include <optional>

namespace vz {

// What a number may be.
enum class NumberRule {
    Decimal,     // any number: a sign, a decimal mark, an exponent
    Whole,       // a number without a fractional part: "1.5" is refused, never rounded; "2.0" and
                 // "2,0" are 2. For what the program itself wrote or a peer sent (stored files,
                 // settings, replies, the program's own lists) and for plain text boxes.
    WholeTyped,  // what a whole-number box takes from the user's keys or a paste: a whole number
                 // typed without a decimal mark. "1.5", "1,5" and "2.0" are refused with the
                 // box's message, never rounded nor read with the mark dropped ("502,0" is no
                 // 5020 and no 502).
};

// The one reader of numbers in texts. The whole text, blanks around it aside, must be one
// number: an optional sign, digits with "," or "." as decimal mark, an optional exponent
// ("-3", "4,1", ".5", "1e3"). Nothing when the text is empty, holds anything else ("4abc",
// "1 000", "4.1.2", "inf"), is not finite, has a fractional part (NumberRule::Whole and
// WholeTyped) or holds a decimal mark (NumberRule::WholeTyped).
// A text is never cut to the number at its start: that is LeadingNumber (core/LeadingNumber.h),
// kept for stored files and peers that were written for it.
std::optional<double> NumericText(const QString& text, NumberRule rule = NumberRule::Decimal);

// What a row or box says when the text typed into it is no number: "Convert <text> to decimal
// value failed."
QString ConvertFailedText(const QString& text);

} // namespace vz
