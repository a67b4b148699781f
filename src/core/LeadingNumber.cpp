/*
 * Copies the characters that can form a number from the start of a text into a clean string, lets
 * Qt convert that string, and offers a variant that turns commas into points first.
 */
#include "core/LeadingNumber.h"

#include <cmath>

namespace vz {

double LeadingNumber(const QString& text)
{
    QString number;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    bool exponentDigits = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        // This is the last character kept, not the last one read, so in "1e -5" the sign still
        // counts as following the mark.
        const QChar last = number.isEmpty() ? QChar() : number.back();
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            (exponent ? exponentDigits : digits) = true;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-'))
                   && (number.isEmpty() || (exponent && last == QLatin1Char('e')))) {
            number += c;
        } else if (c == QLatin1Char('.') && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') || c == QLatin1Char('D'))
                   && digits && !exponent) {
            number += QLatin1Char('e');
            exponent = true;
        } else {
            break;
        }
    }
    // "1 2.5D+3x" has by now become "12.5e+3", which gives 12500; "." or "-" alone stops here.
    if (!digits)
        return 0.0;
    // An exponent mark without digits after it does not belong to the number.
    if (exponent && !exponentDigits)
        number = number.left(number.indexOf(QLatin1Char('e')));
    bool ok = false;
    const double v = number.toDouble(&ok);
    // An overflowing text such as "1e999" gives 0, not infinity.
    return ok && std::isfinite(v) ? v : 0.0;
}

double LeadingDecimal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return LeadingNumber(t);
}

} // namespace vz
