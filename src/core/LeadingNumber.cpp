#include "core/LeadingNumber.h"

#include <QRegularExpression>

#include <cmath>

namespace vz {

std::optional<double> NumericText(const QString& text, NumberRule rule)
{
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString t = text.trimmed();
    // A whole number is typed without a decimal mark: "502,0" or "2.0" in a box that takes
    // whole numbers is a mistyped entry, refused rather than read.
    if (rule == NumberRule::WholeTyped && (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('.'))))
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!kNumber.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    if (rule != NumberRule::Decimal && std::floor(n) != n)
        return std::nullopt;
    return n;
}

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
    if (!digits)
        return 0.0;
    // An exponent mark without digits after it does not belong to the number.
    if (exponent && !exponentDigits)
        number = number.left(number.indexOf(QLatin1Char('e')));
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff > 0.5)
        return lower + 1.0;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

QString ConvertFailedText(const QString& text)
{
    return QStringLiteral("Convert ") + text + QStringLiteral(" to decimal value failed.");
}

} // namespace vz
