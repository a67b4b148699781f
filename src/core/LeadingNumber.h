#pragma once

// The number a text begins with, as the old Val() took it: only for text that a stored file, a
// peer or the program itself wrote for that reading (parameter-table cells, database fields,
// settings values, the unit's replies, replayed logs). Text the user types is read whole by
// NumericText (core/NumberReader.h), never cut to the number at its start.

#include <QString>

namespace vz {

// The number at the start of a text: blanks are skipped wherever they stand, "." is the decimal
// mark whatever the locale, and reading stops at the first character that cannot continue the
// number. A text without a number at its start gives 0.
double LeadingNumber(const QString& text);

// LeadingNumber with "," read as "." as well ("12,5" and "4,5 m" give 12.5 and 4.5).
double LeadingDecimal(const QString& text);

} // namespace vz
