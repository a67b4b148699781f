#include "core/NumberFormat.h"

#include "core/NumberReader.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace vz {

namespace {

// One section of a picture, taken apart.
struct Picture {
    QString prefix;          // literal text before the first placeholder
    QString suffix;          // literal text after the last placeholder
    int minIntDigits = 0;    // "0" placeholders before the decimal point
    bool hasPoint = false;
    int minDecimals = 0;     // "0" placeholders after the point, counted up to the last "0"
    int maxDecimals = 0;     // all placeholders after the point
    bool grouping = false;   // "," between integer placeholders
    bool percent = false;
    bool hasDigits = false;
};

Picture parsePicture(const QString& text)
{
    Picture p;
    bool seenDigit = false;
    bool afterPoint = false;
    QString pendingLiteral;  // literal text seen since the last placeholder
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!seenDigit)
                p.prefix += pendingLiteral;
            pendingLiteral.clear();
            seenDigit = true;
            if (afterPoint) {
                ++p.maxDecimals;
                if (c == QLatin1Char('0'))
                    p.minDecimals = p.maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++p.minIntDigits;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            if (!seenDigit)
                p.prefix += pendingLiteral;
            pendingLiteral.clear();
            afterPoint = true;
            p.hasPoint = true;
            seenDigit = true;  // the point belongs to the number part
        } else if (c == QLatin1Char(',') && seenDigit && !afterPoint) {
            p.grouping = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            pendingLiteral += text[++i];
        } else if (c == QLatin1Char('"')) {
            const int end = text.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? int(text.size()) : end;
            pendingLiteral += text.mid(i + 1, stop - i - 1);
            i = stop;
        } else {
            if (c == QLatin1Char('%'))
                p.percent = true;
            pendingLiteral += c;
        }
    }
    p.hasDigits = seenDigit;
    if (seenDigit)
        p.suffix = pendingLiteral;
    else
        p.prefix = pendingLiteral;
    return p;
}

// |value| rounded to `decimals` decimals, halves away from zero, from its 15 significant
// digits: the integer digits (without leading zeros, possibly empty) and exactly `decimals`
// fraction digits.
void roundedDigits(double absValue, int decimals, std::string& intDigits, std::string& fracDigits)
{
    intDigits.clear();
    fracDigits.assign(size_t(decimals), '0');
    if (absValue == 0.0 || !std::isfinite(absValue))
        return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", absValue);
    const std::string text(buf);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, 1) + text.substr(2, e - 2);  // 15 digits
    const int exponent = std::stoi(text.substr(e + 1));

    // All digits with the point after `intLen` of them.
    int intLen = exponent + 1;
    std::string all = mantissa;
    if (intLen <= 0) {
        all.insert(0, size_t(-intLen), '0');
        intLen = 0;
    } else if (intLen > int(all.size())) {
        all.append(size_t(intLen) - all.size(), '0');
    }
    std::string whole = all.substr(0, size_t(intLen));
    std::string frac = all.substr(size_t(intLen));
    if (int(frac.size()) < decimals + 1)
        frac.append(size_t(decimals + 1) - frac.size(), '0');
    const bool up = frac[size_t(decimals)] >= '5';
    std::string kept = whole + frac.substr(0, size_t(decimals));
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') {
            kept[size_t(i)] = '0';
            --i;
        }
        if (i >= 0)
            ++kept[size_t(i)];
        else {
            kept.insert(0, 1, '1');
            ++intLen;
        }
    }
    intDigits = kept.substr(0, kept.size() - size_t(decimals));
    fracDigits = kept.substr(kept.size() - size_t(decimals));
    const size_t firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? std::string() : intDigits.substr(firstNonZero);
}

QString applyPicture(double value, const Picture& p, const QLocale& locale, bool withSign)
{
    double v = std::fabs(value);
    if (p.percent)
        v *= 100.0;
    std::string intDigits;
    std::string fracDigits;
    roundedDigits(v, p.maxDecimals, intDigits, fracDigits);

    // Decimal digits: trailing zeros go down to the "0" placeholders.
    size_t keep = fracDigits.size();
    while (int(keep) > p.minDecimals && fracDigits[keep - 1] == '0')
        --keep;
    const std::string shownFrac = fracDigits.substr(0, keep);
    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;

    QString whole = QString::fromStdString(intDigits);
    if (whole.size() < p.minIntDigits)
        whole.prepend(QString(p.minIntDigits - whole.size(), QLatin1Char('0')));
    if (p.grouping && whole.size() > 3) {
        const QString sep = locale.groupSeparator();
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, sep);
    }

    QString out;
    if (withSign && value < 0 && !isZero)
        out += locale.negativeSign();
    out += p.prefix;
    out += whole;
    if (p.hasPoint)
        out += locale.decimalPoint() + QString::fromStdString(shownFrac);
    out += p.suffix;
    return out;
}

QString namedPicture(const QString& picture)
{
    const QString name = picture.trimmed().toLower();
    if (name == QLatin1String("fixed"))
        return QStringLiteral("0.00");
    if (name == QLatin1String("standard"))
        return QStringLiteral("#,##0.00");
    if (name == QLatin1String("percent"))
        return QStringLiteral("0.00%");
    if (name == QLatin1String("general number"))
        return {};
    return picture;
}

// Blanks out, "," made ".".
QString normalised(const QString& text)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        t += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    }
    return t;
}

}  // namespace

QString FormatPicture(double value, const QString& picture, const QLocale& locale)
{
    const QString named = namedPicture(picture);
    if (named.isEmpty())
        return FormatGeneral(value, locale);
    const QStringList sections = named.split(QLatin1Char(';'));
    const Picture positive = parsePicture(sections[0]);
    if (!positive.hasDigits)
        return FormatGeneral(value, locale);

    if (sections.size() >= 3 && value == 0.0 && !sections[2].isEmpty())
        return applyPicture(value, parsePicture(sections[2]), locale, false);
    if (sections.size() >= 2 && value < 0 && !sections[1].isEmpty())
        return applyPicture(value, parsePicture(sections[1]), locale, false);
    return applyPicture(value, positive, locale, true);
}

QString FormatGeneral(double value, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0.0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString text = QString::fromLatin1(buf);
    // 1e+20 is written 1E+20.
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    if (text.startsWith(QLatin1Char('-')))
        text.replace(0, 1, locale.negativeSign());
    return text;
}

bool StartsWithNumber(const QString& text)
{
    static const QRegularExpression kStart(QStringLiteral("^[+-]?(\\d|\\.\\d)"));
    return kStart.match(normalised(text)).hasMatch();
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

std::optional<int32_t> RoundToLong(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = RoundHalfEven(value);
    if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(r);
}

double ValueAsShown(double value, const QString& picture)
{
    return NumericText(FormatPicture(value, picture)).value_or(value);
}

}  // namespace vz
