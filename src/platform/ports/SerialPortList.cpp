/*
 * Builds the port list from an installed provider or, when there is none, from Qt's enumeration,
 * sorted so that numbers inside names count by value. A provider's list keeps its own order. The
 * configured port is then compared with the names, ignoring a leading "/dev/", and goes at the end
 * when nothing matches. The provider is one static shared by all callers, so replacing it changes
 * each later call to available().
 */
#include "platform/ports/SerialPortList.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace vz {

namespace {

SerialPortList::Provider& provider()
{
    static SerialPortList::Provider p;
    return p;
}

QString withoutDev(const QString& name)
{
    const QString n = name.trimmed();
    return n.startsWith(QLatin1String("/dev/")) ? n.mid(5) : n;
}

// Names compared piece by piece, runs of digits by their value: "ttyS2" < "ttyS10".
bool naturalLess(const QString& a, const QString& b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i;
            int ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            const qulonglong na = a.mid(i, ei - i).toULongLong();
            const qulonglong nb = b.mid(j, ej - j).toULongLong();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out: the one with less left sorts first, so "ttyS" comes before "ttyS0".
    return a.size() - i < b.size() - j;
}

QStringList systemPorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

}  // namespace

QStringList SerialPortList::available(const QString& configuredName)
{
    QStringList names = provider() ? provider()() : systemPorts();
    const QString configured = configuredName.trimmed();
    if (!configured.isEmpty()
        && std::none_of(names.cbegin(), names.cend(), [&](const QString& n) { return sameName(n, configured); }))
        names << configured;
    return names;
}

QStringList SerialPortList::fallback()
{
    QStringList names;
    for (int i = 0; i < 16; ++i)
        names << QStringLiteral("ttyS%1").arg(i);
    return names;
}

bool SerialPortList::sameName(const QString& a, const QString& b)
{
    // Without the blank test two unset names would count as the same port.
    return !a.trimmed().isEmpty() && withoutDev(a) == withoutDev(b);
}

SerialPortList::Provider SerialPortList::setProvider(Provider p)
{
    // The old provider is moved out before its slot is overwritten, so the caller can put it back
    // later.
    Provider previous = std::move(provider());
    provider() = std::move(p);
    return previous;
}

}  // namespace vz
