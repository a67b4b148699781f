#pragma once

// What the sources of PropertiesLogic share and no other file needs: the colours and counts of
// the dialog, how a list cell is read, the level list's names, and the exchange on a serial
// port that the port scan and the modem initialisation both make. Included by the
// PropertiesLogic sources in src/options only.

#include "options/PropertiesRules.h"
#include "platform/ports/CommPort.h"
#include "platform/system/Waiter.h"
#include "shell/Editions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace vz::properties {

inline const QString kCrLf = QStringLiteral("\r\n");
inline constexpr uint32_t kRed = 0x000000FF;
inline constexpr uint32_t kGreen = 0x0000C000;
inline constexpr int kModemIniCount = 16; // init strings of ports 1 to 16

inline bool isEmptyCell(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty();
}

// Whole number of a cell, text or number; 0 when it holds none.
inline int32_t wholeOf(const QVariant& v)
{
    return FieldWhole(v.toString());
}

// The level list's names in the edition in force, with the maker's names up to `level`.
inline QStringList AccessLevelNamesFor(int level)
{
    return AccessLevelListNames(currentEdition().accessLevelNames, editionSpec(0).accessLevelNames, level);
}

// Sends out on an open port and collects the reply until complete() holds or waitMs has
// passed; nothing when the port refuses the output.
inline std::optional<QByteArray> exchangeOnPort(CommPort& port, const QByteArray& out, int waitMs,
                                                const std::function<bool(const QByteArray&)>& complete)
{
    if (!port.output(out))
        return std::nullopt;
    QByteArray reply;
    waitUntil(waitMs,
              [&] {
                  reply += port.input();
                  return complete(reply);
              },
              {WakeOn(&port, &CommPort::dataArrived)});
    reply += port.input();
    return reply;
}

}  // namespace vz::properties
