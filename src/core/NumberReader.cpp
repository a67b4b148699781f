#include "core/NumberReader.h"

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

QString ConvertFailedText(const QString& text)
{
    return QStringLiteral("Convert ") + text + QStringLiteral(" to decimal value failed.");
}

} // namespace vz
