#pragma once

// The serial ports of this machine by their system names, as the Options dialog offers them
// and scans them: what QSerialPortInfo lists ("ttyS0", "ttyUSB0", ...), in natural name order
// ("ttyS2" before "ttyS10"), and the configured port (the stored "CommPortName", which may be a
// path such as "/dev/pts/3" that the system does not list) after them when it is not among
// them. A port's place in this list, counted from 1, is its port number.
//
// Tests replace the system's enumeration with their own list (pseudo-terminals are never
// listed by the system).

#include <QString>
#include <QStringList>

#include <functional>

namespace vz {

class SerialPortList {
public:
    using Provider = std::function<QStringList()>;

    // The names of the ports; configuredName is appended when set and not listed already
    // ("ttyS0" and "/dev/ttyS0" name the same port).
    static QStringList available(const QString& configuredName = {});

    // The list offered when no port answered: "ttyS0" to "ttyS15" (ports 1 to 16).
    static QStringList fallback();

    // True when both names stand for the same port.
    static bool sameName(const QString& a, const QString& b);

    // Replaces the system's enumeration; an empty provider puts it back. Returns the previous
    // provider (empty when it was the system's).
    static Provider setProvider(Provider provider);
};

}  // namespace vz
