/*
 * Turns the text form of a fault into a Fault and back, and picks the faults that hit a request.
 * Parsing and printing work from one table of names, ranges and defaults, so a kind added there is
 * known to both, though toString() also has to be told which kinds print arguments. Parsing works
 * from the outside in: commas split off the modifiers, then the address is cut from the first
 * part, then colons separate the kind from its arguments. The injector's list is used up as it is
 * asked, so one request must lead to one call of take().
 */
#include "faults.h"

#include "pdu.h"

#include <QStringList>

namespace vz::sim {

namespace {

// Name, argument count, range and default of the first argument (-1: required).
struct KindName {
    Fault::Kind kind;
    const char *name;
    int maxArgs;
    int min;
    int max;
    int defaultArg;
};
// The range bounds the first argument only; a second one has its own fixed range in parse(). Rows
// with maxArgs 0 never get as far as a range check, as the argument count is refused first.
constexpr KindName kKindNames[] = {
    {Fault::Kind::Silence, "silence", 0, 0, 0, 0},
    {Fault::Kind::Lost, "lost", 0, 0, 0, 0},
    {Fault::Kind::Exception, "exception", 1, 1, 255, -1},
    {Fault::Kind::Delay, "delay", 1, 0, 600000, -1},
    {Fault::Kind::BadCrc, "badcrc", 0, 0, 0, 0},
    {Fault::Kind::Short, "short", 1, 1, 255, 1},
    {Fault::Kind::Long, "long", 1, 1, 255, 1},
    {Fault::Kind::Split, "split", 2, 0, 600000, 50},
    {Fault::Kind::Trickle, "trickle", 2, 0, 600000, 10},
};

// Both bounds are inclusive, and empty text fails. Base 0 follows the C prefixes: "0x10" is 16,
// but "010" is octal and gives 8.
std::optional<int> parseInt(const QString &text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok, 0); // accepts 0x.. as well
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

} // namespace

QString Fault::kindName(Kind kind)
{
    for (const auto &k : kKindNames) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    return {};
}

std::optional<Fault> Fault::parse(const QString &text, QString *error)
{
    // Every error leaves through here, so a null `error` is allowed. Text and reason go into one
    // arg() call, which keeps a "%2" typed by the user from being taken for a placeholder.
    auto fail = [&](const QString &why) -> std::optional<Fault> {
        if (error)
            *error = QStringLiteral("bad fault '%1': %2").arg(text, why);
        return std::nullopt;
    };

    // "split:50:4@100,unit=3,once" leaves "split:50:4@100" as head and two modifiers in `parts`.
    // split() gives at least one element even for empty text, so takeFirst() is valid and the
    // empty kind is refused below.
    QStringList parts = text.trimmed().split(QLatin1Char(','));
    QString head = parts.takeFirst().trimmed();

    Fault f;
    const qsizetype atPos = head.indexOf(QLatin1Char('@'));
    if (atPos >= 0) {
        const QString addr = head.mid(atPos + 1);
        // "@*" leaves the address unset, the same as no "@" at all.
        if (addr != QLatin1String("*")) {
            const auto a = parseInt(addr, 0, 0xFFFF);
            if (!a)
                return fail(QStringLiteral("address '%1' is not 0..65535 or *").arg(addr));
            f.address = static_cast<quint16>(*a);
        }
        head.truncate(atPos);
    }

    QStringList kindArgs = head.split(QLatin1Char(':'));
    const QString kind = kindArgs.takeFirst().toLower();
    const KindName *k = nullptr;
    for (const auto &candidate : kKindNames) {
        if (kind == QLatin1String(candidate.name))
            k = &candidate;
    }
    if (!k)
        return fail(QStringLiteral("unknown kind '%1' (silence, lost, exception, delay, badcrc, short, long, split, trickle)").arg(kind));
    f.kind = k->kind;
    if (kindArgs.size() > k->maxArgs)
        return fail(QStringLiteral("too many arguments for %1").arg(kind));
    // A negative default marks the argument as required; this check keeps the -1 from reaching
    // f.arg.
    if (k->defaultArg < 0 && kindArgs.isEmpty())
        return fail(QStringLiteral("%1 needs an argument (%1:N)").arg(kind));
    f.arg = k->defaultArg;
    if (!kindArgs.isEmpty()) {
        const auto v = parseInt(kindArgs[0], k->min, k->max);
        if (!v)
            return fail(QStringLiteral("argument '%1' is not %2..%3").arg(kindArgs[0]).arg(k->min).arg(k->max));
        f.arg = *v;
    }
    // Without a second argument arg2 stays 0. The range starts at 1, so 0 remains free to mean
    // "not given", which toString() relies on.
    if (kindArgs.size() == 2) {
        const auto v = parseInt(kindArgs[1], 1, 65535);
        if (!v)
            return fail(QStringLiteral("%1 point '%2' is not 1..65535").arg(kind, kindArgs[1]));
        f.arg2 = *v;
    }

    // Modifiers may come in any order and a later one overrides an earlier one: ",once,times=3"
    // ends with 3. An empty part, as after a trailing comma, is refused as unknown.
    for (const QString &rawPart : std::as_const(parts)) {
        const QString part = rawPart.trimmed();
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (part == QLatin1String("once")) {
            f.times = 1;
        } else if (key == QLatin1String("times")) {
            const auto v = parseInt(value, 1, 1000000);
            if (!v)
                return fail(QStringLiteral("times '%1' is not a positive count").arg(value));
            f.times = *v;
        } else if (key == QLatin1String("unit")) {
            const auto v = parseInt(value, 0, 255);
            if (!v)
                return fail(QStringLiteral("unit '%1' is not 0..255").arg(value));
            f.unit = static_cast<quint8>(*v);
        } else if (key == QLatin1String("fc")) {
            const auto v = parseInt(value, 0, 255);
            if (!v)
                return fail(QStringLiteral("function '%1' is not 0..255").arg(value));
            f.function = static_cast<quint8>(*v);
        } else {
            return fail(QStringLiteral("unknown modifier '%1' (unit=N, fc=N, once, times=N)").arg(part));
        }
    }
    return f;
}

// Gives a full form that parse() reads back to the same fault if it came from there. Defaults are
// written out: "short" comes back as "short:1@*".
QString Fault::toString() const
{
    QString s = kindName(kind);
    switch (kind) {
    case Kind::Exception: case Kind::Delay: case Kind::Short: case Kind::Long:
        s += QStringLiteral(":%1").arg(arg);
        break;
    case Kind::Split: case Kind::Trickle:
        s += QStringLiteral(":%1").arg(arg);
        if (arg2 > 0)
            s += QStringLiteral(":%1").arg(arg2);
        break;
    default:
        break;
    }
    s += address ? QStringLiteral("@%1").arg(*address) : QStringLiteral("@*");
    if (unit)
        s += QStringLiteral(",unit=%1").arg(*unit);
    if (function)
        s += QStringLiteral(",fc=%1").arg(*function);
    if (times)
        s += *times == 1 ? QStringLiteral(",once") : QStringLiteral(",times=%1").arg(*times);
    return s;
}

QList<Fault> FaultInjector::take(quint8 unit, const QByteArray &pdu)
{
    // Without a register span a fault bound to an address cannot apply; one without an address
    // still can.
    const auto span = registerSpanOf(pdu);
    QList<Fault> hits;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        const Fault &f = *it;
        bool applies = (!f.unit || *f.unit == unit) && (!f.function || *f.function == functionOf(pdu));
        // The span is half open: a request for 2 registers from 100 meets addresses 100 and 101.
        // The sum is taken as uint so that a span reaching past 65535 does not wrap to a low end.
        if (applies && f.address)
            applies = span && *f.address >= span->first && uint(*f.address) < uint(span->first) + span->count;
        if (!applies) {
            ++it;
            continue;
        }
        // The copy is taken before the count goes down and before erase() makes `f` invalid, so a
        // one-shot fault is returned with times still 1. An unset count is never touched and the
        // fault stays.
        hits.append(f);
        if (it->times && --*it->times <= 0)
            it = m_faults.erase(it);
        else
            ++it;
    }
    return hits;
}

} // namespace vz::sim
