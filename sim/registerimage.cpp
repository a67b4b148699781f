/*
 * Reads the text form of a unit's registers into a sparse map and keeps that map consistent when
 * registers are written. load() and loadModel() both end in parse(), which stops at the first bad
 * line and makes its cross-checks after the last one, as the lines may come in any order.
 * loadModel() then sets the model code and the sub-kind on the finished image. setValue() changes
 * one register only, while storeWrite() also updates the places that mirror it.
 */
#include "registerimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>

namespace vz::sim {

namespace {

// Decimal, or hexadecimal with a 0x prefix; 0..65535, no sign.
std::optional<quint16> parseWord(const QString &token)
{
    bool ok = false;
    uint v = 0;
    if (token.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = token.mid(2);
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
        if (!hexDigits.match(digits).hasMatch())
            return std::nullopt;
        v = digits.toUInt(&ok, 16);
    } else {
        // The pattern comes first because toUInt() alone would accept a plus sign. Five digits
        // still allow 99999, so the range is checked below.
        static const QRegularExpression decDigits(QStringLiteral("^[0-9]{1,5}$"));
        if (!decDigits.match(token).hasMatch())
            return std::nullopt;
        v = token.toUInt(&ok, 10);
    }
    if (!ok || v > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(v);
}

} // namespace

// Returns an image only when the whole text is valid; on an error the half-filled one is dropped
// and the message names the source and line.
std::optional<RegisterImage> RegisterImage::parse(const QString &text, const QString &source, QString *error)
{
    RegisterImage image;
    // Serves two checks: a second value for an address (5 and 0x05 are the same one), and values
    // inside invalid ranges, which are reported at the line that set them.
    QHash<quint16, int> lineOfAddress;
    // Runs parallel to m_same: entry i is the line that declared pair i. Both must be appended
    // together.
    QList<int> sameLines;
    int lineNo = 0;

    auto fail = [&](int line, const QString &message) -> std::optional<RegisterImage> {
        if (error)
            *error = QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
        return std::nullopt;
    };

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        ++lineNo;
        QString line = rawLine;
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;

        // The line is trimmed and not empty here, so split() gives at least one token and first()
        // is valid.
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        const QStringList tokens = line.split(spaces);
        const QString &head = tokens.first();

        if (head == QLatin1String("model")) {
            if (image.m_model)
                return fail(lineNo, QStringLiteral("model given twice"));
            const auto model = tokens.size() == 2 ? parseWord(tokens[1]) : std::nullopt;
            if (!model)
                return fail(lineNo, QStringLiteral("expected 'model CODE', got '%1'").arg(line));
            image.m_model = *model;
        } else if (head == QLatin1String("name")) {
            // Takes the rest of the line rather than the tokens, so spaces inside the name
            // survive. A later name line replaces an earlier one.
            image.m_name = line.mid(head.size()).trimmed();
        } else if (head == QLatin1String("relaymodes")) {
            QList<quint16> registers;
            for (qsizetype i = 1; i < tokens.size(); ++i) {
                const auto address = parseWord(tokens[i]);
                if (!address)
                    return fail(lineNo, QStringLiteral("bad relay mode register '%1'").arg(tokens[i]));
                registers.append(*address);
            }
            // Six is the limit because the packed copy has three registers, 51 to 53, with two
            // modes in each.
            if (registers.isEmpty() || registers.size() > 6)
                return fail(lineNo, QStringLiteral("expected 'relaymodes REG...' with 1 to 6 registers, got '%1'").arg(line));
            image.m_relayModes = registers;
        } else if (head == QLatin1String("same")) {
            const auto first = tokens.size() == 3 ? parseWord(tokens[1]) : std::nullopt;
            const auto second = tokens.size() == 3 ? parseWord(tokens[2]) : std::nullopt;
            if (!first || !second || *first == *second)
                return fail(lineNo, QStringLiteral("expected 'same REG REG' with two registers, got '%1'").arg(line));
            image.m_same.append({*first, *second});
            sameLines.append(lineNo);
        } else if (head == QLatin1String("invalid")) {
            // "8192-65535" gives two ends, and "8192" gives one that serves as both. With three
            // parts last falls back to first, so the size test below is what rejects "1-2-3"; "5-"
            // fails because its empty end is no number.
            const QStringList ends = tokens.size() == 2 ? tokens[1].split(QLatin1Char('-')) : QStringList();
            const auto first = !ends.isEmpty() ? parseWord(ends.first()) : std::nullopt;
            const auto last = ends.size() == 2 ? parseWord(ends[1]) : first;
            if (ends.size() > 2 || !first || !last || *last < *first)
                return fail(lineNo, QStringLiteral("expected 'invalid FIRST[-LAST]' with FIRST <= LAST, got '%1'").arg(line));
            image.addInvalidRange(*first, *last);
        } else {
            if (tokens.size() != 2)
                return fail(lineNo, QStringLiteral("expected 'address value', got '%1'").arg(line));
            // A misspelt keyword also lands here, and with one argument it is reported as a bad
            // address.
            const auto address = parseWord(tokens[0]);
            if (!address)
                return fail(lineNo, QStringLiteral("bad address '%1' (0..65535)").arg(tokens[0]));
            const auto value = parseWord(tokens[1]);
            if (!value)
                return fail(lineNo, QStringLiteral("bad value '%1' (0..65535 or 0x0000..0xFFFF)").arg(tokens[1]));
            if (lineOfAddress.contains(*address))
                return fail(lineNo, QStringLiteral("register %1 already set on line %2").arg(*address).arg(lineOfAddress.value(*address)));
            lineOfAddress.insert(*address, lineNo);
            image.setValue(*address, *value);
        }
    }

    // A value for a register that does not exist is a contradiction in the file.
    for (auto it = lineOfAddress.cbegin(); it != lineOfAddress.cend(); ++it) {
        // Checked only now, because an invalid line may follow the values it rules out. The hash
        // has no fixed order, so with several conflicts any of them may be the one reported.
        if (!image.exists(it.key()))
            return fail(it.value(), QStringLiteral("register %1 lies in an invalid range").arg(it.key()));
    }
    // Two registers that hold one value start with it.
    for (qsizetype i = 0; i < image.m_same.size(); ++i) {
        const auto [first, second] = image.m_same[i];
        // An unset register counts as 0 here: with "same 12 123" and only "12 800" given, the
        // image is refused because 800 differs from 0.
        if (image.value(first) != image.value(second))
            return fail(sameLines[i], QStringLiteral("registers %1 and %2 are one value but hold %3 and %4")
                                          .arg(first).arg(second).arg(image.value(first)).arg(image.value(second)));
    }
    return image;
}

std::optional<RegisterImage> RegisterImage::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    return parse(in.readAll(), QFileInfo(path).fileName(), error);
}

QString RegisterImage::modelFileName(int model)
{
    // Two is a minimum width, not a limit: 5 gives model05.txt and 123 gives model123.txt.
    return QStringLiteral("model%1.txt").arg(model, 2, 10, QLatin1Char('0'));
}

std::optional<RegisterImage> RegisterImage::loadModel(const QString &dir, int model, QString *error,
                                                      std::optional<quint16> subKind)
{
    auto image = load(QDir(dir).filePath(modelFileName(model)), error);
    if (!image)
        return std::nullopt;
    // A file without a model line passes and takes the requested code below; only a differing
    // declaration is refused.
    if (image->m_model && *image->m_model != model) {
        if (error)
            *error = QStringLiteral("%1: declares model %2, expected %3")
                         .arg(modelFileName(model)).arg(*image->m_model).arg(model);
        return std::nullopt;
    }
    image->m_model = model;
    if (subKind) {
        // Replaces whatever the file gave for register 6.
        image->setValue(6, *subKind);
        // Kinds 22 to 25 know one span ("0 - 3800"): the span choice (byte 77, the low byte of
        // register 64) is its entry 0.
        if (*subKind >= 22 && *subKind <= 25) {
            // Only the low byte is cleared, the high byte belongs to something else: 0x0203
            // becomes 0x0200.
            image->setValue(64, quint16(image->value(64) & 0xFF00));
            image->setValue(77, 0);
        }
    }
    return image;
}

QString RegisterImage::defaultImageDir()
{
    QStringList candidates;
    const QString fromEnv = qEnvironmentVariable("VZ_SIM_IMAGES");
    if (!fromEnv.isEmpty())
        candidates << fromEnv;
    // applicationDirPath() needs an application object, so without one these two places are left
    // out.
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        candidates << appDir + QStringLiteral("/sim-images") << appDir + QStringLiteral("/../sim-images");
    }
#ifdef VZ_SIM_IMAGE_DIR
    candidates << QStringLiteral(VZ_SIM_IMAGE_DIR);
#endif
    // The first folder that exists wins, even if it holds no image for the model asked for later.
    for (const QString &dir : std::as_const(candidates)) {
        if (QFileInfo(dir).isDir())
            return QDir(dir).absolutePath();
    }
    return {};
}

QVector<quint16> RegisterImage::values(quint16 first, quint16 count) const
{
    QVector<quint16> out;
    out.reserve(count);
    // Counts in uint so that the end cannot wrap round to 0. The result is cut at the last
    // address: first 65530 with count 10 gives six values, so callers must not rely on getting
    // count of them.
    for (uint a = first; a < uint(first) + count && a <= 0xFFFF; ++a)
        out.append(value(static_cast<quint16>(a)));
    return out;
}

bool RegisterImage::exists(quint16 address) const
{
    for (const Range &r : m_invalid) {
        if (address >= r.first && address <= r.last)
            return false;
    }
    return true;
}

bool RegisterImage::allExist(quint16 first, quint16 count) const
{
    // An overlap test on whole ranges: first 8190 with count 4 ends at 8193 and so touches
    // 8192-65535. With count 0 the subtraction gives no usable end (it wraps when first is 0),
    // hence the count test in the loop; an empty span counts as existing.
    const uint last = uint(first) + count - 1;
    for (const Range &r : m_invalid) {
        if (count > 0 && first <= r.last && last >= r.first)
            return false;
    }
    return true;
}

void RegisterImage::addInvalidRange(quint16 first, quint16 last)
{
    m_invalid.append({first, last});
}

// The mirrors are set with setValue(), not with storeWrite(), which would bounce between the two
// places without end.
void RegisterImage::storeWrite(quint16 address, quint16 written)
{
    setValue(address, written);
    for (const auto &[first, second] : std::as_const(m_same)) {
        if (address == first)
            setValue(second, written);
        else if (address == second)
            setValue(first, written);
    }
    // Relays count from 0 here, so 0 and 1 share register 51, and 2 and 3 share 52.
    const auto packed = [](qsizetype relay) { return quint16(kPackedRelayModes + relay / 2); };
    // Does not stop at the first match, as a packed register serves two relays: writing 0x0302 to
    // 51 sets the first relay's register to 2 and the second's to 3.
    for (qsizetype relay = 0; relay < m_relayModes.size(); ++relay) {
        const bool high = relay % 2 == 1;
        if (address == m_relayModes[relay]) {
            const quint16 word = value(packed(relay));
            const quint16 byte = quint16(written & 0xFF);
            // Keeps the neighbour's byte: with 0x0201 in register 51, writing 3 to the second
            // relay's register gives 0x0301.
            setValue(packed(relay), high ? quint16((word & 0x00FF) | (byte << 8)) : quint16((word & 0xFF00) | byte));
        } else if (address == packed(relay)) {
            setValue(m_relayModes[relay], high ? quint16(written >> 8) : quint16(written & 0xFF));
        }
    }
}

} // namespace vz::sim
