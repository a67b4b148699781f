#pragma once

// Small steps the amplifier and the sensor programming share.

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/ShellState.h"
#include "core/Timing.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vz::flash::detail {

inline const QString kCrLf = QStringLiteral("\r\n");

// Register `reg` of the last block read that started at `first`.
inline int32_t RegisterOfReply(int reg, int first)
{
    const QByteArray& rx = core().gbyRxBuf;
    const int at = 3 + 2 * (reg - first);
    if (at + 1 >= rx.size())
        return 0;
    return MakeWord(uint8_t(rx[at]), uint8_t(rx[at + 1]));
}

// The port's settings text, changed only on a direct serial line (see FlashProgramming.h).
inline void SetPortSettings(const QString& text)
{
    if (shell().gbyCommType == 0 && core().MSComm1)
        core().MSComm1->setSettings(text);
}

inline QString PortSettings()
{
    return core().MSComm1 ? core().MSComm1->settings() : shell().gsCommSettings;
}

// Raises the reply time-out choice to at least 100 ms for the records; returns the choice it
// found when it raised it.
inline std::optional<uint8_t> RaiseReplyTimeout()
{
    if (core().gbyResponseTime != 0)
        return std::nullopt;
    core().gbyResponseTime = 1;
    UpdateReplyTimeout();
    return uint8_t(0);
}

// Puts a remembered reply time-out choice back.
inline void RestoreReplyTimeout(std::optional<uint8_t> remembered)
{
    if (!remembered || core().gbyResponseTime == *remembered)
        return;
    core().gbyResponseTime = *remembered;
    UpdateReplyTimeout();
}

}  // namespace vz::flash::detail
