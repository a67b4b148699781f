#include "core/NumberFormat.h"

#include "core/NumberReader.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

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
// digits, into `all`: the integer digits (possibly with leading zeros, possibly none) and then
// exactly `decimals` fraction digits; returns the number of integer digits. The 15 digits are
// those printf's "%.14e" gives (std::to_chars writes the same, without printf's cost). Written
// into a buffer on the stack: a window formats a few hundred numbers a tick.
using DigitBuffer = QVarLengthArray<char, 64>;
int roundedDigits(double absValue, int decimals, DigitBuffer& all)
{
    all.clear();
    if (absValue == 0.0 || !std::isfinite(absValue)) {
        all.resize(decimals);
        std::fill(all.begin(), all.end(), '0');
        return 0;
    }
    char buf[64];
    const std::to_chars_result written = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::scientific, 14);
    const std::string_view text(buf, size_t(written.ptr - buf));
    const size_t e = text.find('e');
    int exponent = 0;
    const char* exponentStart = buf + e + 1;
    if (*exponentStart == '+')
        ++exponentStart;
    std::from_chars(exponentStart, written.ptr, exponent);

    // All digits with the point after `intLen` of them.
    const auto appendZeros = [&all](qsizetype n) {
        for (qsizetype k = 0; k < n; ++k)
            all.append('0');
    };
    int intLen = exponent + 1;
    if (intLen <= 0)
        appendZeros(-intLen);
    all.append(text[0]);
    all.append(buf + 2, qsizetype(e - 2));  // 15 digits
    if (intLen <= 0)
        intLen = 0;
    else if (intLen > all.size())
        appendZeros(intLen - all.size());
    // Fraction digits up to the one that decides the rounding.
    if (all.size() - intLen < decimals + 1)
        appendZeros(decimals + 1 - (all.size() - intLen));
    const bool up = all[intLen + decimals] >= '5';
    all.resize(intLen + decimals);
    if (up) {
        qsizetype i = all.size() - 1;
        while (i >= 0 && all[i] == '9') {
            all[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++all[i];
        } else {
            all.insert(all.begin(), '1');
            ++intLen;
        }
    }
    return intLen;
}

QString applyPicture(double value, const Picture& p, const QLocale& locale, bool withSign)
{
    double v = std::fabs(value);
    if (p.percent)
        v *= 100.0;
    DigitBuffer all;
    const int intLen = roundedDigits(v, p.maxDecimals, all);
    const char* frac = all.constData() + intLen;

    // Decimal digits: trailing zeros go down to the "0" placeholders.
    int keep = p.maxDecimals;
    while (keep > p.minDecimals && frac[keep - 1] == '0')
        --keep;
    const bool isZero = std::all_of(all.cbegin(), all.cend(), [](char c) { return c == '0'; });
    int first = 0;
    while (first < intLen && all[first] == '0')
        ++first;
    const int digits = intLen - first;
    const int pad = std::max(p.minIntDigits - digits, 0);

    QString out;
    out.reserve(p.prefix.size() + p.suffix.size() + pad + digits + keep + 8);
    if (withSign && value < 0 && !isZero)
        out += locale.negativeSign();
    out += p.prefix;
    const int wholeLen = pad + digits;
    if (p.grouping && wholeLen > 3) {
        const QString sep = locale.groupSeparator();
        for (int k = 0; k < wholeLen; ++k) {
            if (k > 0 && (wholeLen - k) % 3 == 0)
                out += sep;
            out += QLatin1Char(k < pad ? '0' : all[first + k - pad]);
        }
    } else {
        for (int k = 0; k < pad; ++k)
            out += QLatin1Char('0');
        out += QLatin1StringView(all.constData() + first, digits);
    }
    if (p.hasPoint) {
        out += locale.decimalPoint();
        out += QLatin1StringView(frac, keep);
    }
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

// A picture taken apart into its sections: for positive numbers, and those given for negative
// numbers and for zero. No digits for positive numbers: the general format.
struct Sections {
    Picture positive;
    std::optional<Picture> negative;
    std::optional<Picture> zero;
};

Sections sectionsOf(const QString& picture)
{
    Sections parsed;
    const QString named = namedPicture(picture);
    if (named.isEmpty())
        return parsed;
    const QStringList sections = named.split(QLatin1Char(';'));
    parsed.positive = parsePicture(sections[0]);
    if (sections.size() >= 2 && !sections[1].isEmpty())
        parsed.negative = parsePicture(sections[1]);
    if (sections.size() >= 3 && !sections[2].isEmpty())
        parsed.zero = parsePicture(sections[2]);
    return parsed;
}

// The pictures met so far, taken apart once: a window formats the same few pictures many times
// a tick.
const Sections& knownSections(const QString& picture)
{
    thread_local QHash<QString, Sections> known;
    auto it = known.constFind(picture);
    if (it == known.constEnd()) {
        if (known.size() >= 256)
            known.clear();
        it = known.insert(picture, sectionsOf(picture));
    }
    return *it;
}

}  // namespace

QString FormatPicture(double value, const QString& picture, const QLocale& locale)
{
    const Sections& sections = knownSections(picture);
    if (!sections.positive.hasDigits)
        return FormatGeneral(value, locale);
    if (sections.zero && value == 0.0)
        return applyPicture(value, *sections.zero, locale, false);
    if (sections.negative && value < 0)
        return applyPicture(value, *sections.negative, locale, false);
    return applyPicture(value, sections.positive, locale, true);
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
