#pragma once

// Small steps the amplifier and the sensor programming share.

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "platform/windows/Prompts.h"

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
    SetReplyTimeoutChoice(1);
    return uint8_t(0);
}

// Puts a remembered reply time-out choice back.
inline void RestoreReplyTimeout(std::optional<uint8_t> remembered)
{
    if (!remembered || core().gbyResponseTime == *remembered)
        return;
    SetReplyTimeoutChoice(*remembered);
}

// The report of a pass that did not program the unit: the unit as it was, the file, and the
// request to the factory in the unit's own words.
inline QString UnsuccessfulReport(int32_t serial, int32_t model, int32_t version, const QString& path,
                                  const QString& request)
{
    return QStringLiteral("Flashing was Unsuccessful") + kCrLf + QStringLiteral("Serial No: ") + QString::number(serial)
           + kCrLf + QStringLiteral("Model No: ") + QString::number(model) + kCrLf
           + QStringLiteral("Software Version: ") + QString::number(version) + kCrLf + kCrLf
           + QStringLiteral("New Version: ") + path + kCrLf + request;
}

// The report of a pass whose file was refused before anything of it was sent (the refusal's own
// box has said why), and the same file would be refused again, so no further unit is offered.
// Without `changed` the `unit` ("transmitter", "transducer") is as it was; `changed` says what
// the pass had changed in it before the file was checked, and whether that was put back.
inline void ReportNothingSent(Prompts& prompts, const QString& path, const QString& unit,
                              const QString& changed = QString())
{
    const QString head = changed.isEmpty()
        ? QStringLiteral("Flashing was not started: nothing was sent to the %1, which is as it was.").arg(unit)
        : QStringLiteral("Flashing was not started: nothing of the file was sent to the %1.").arg(unit) + kCrLf
            + changed;
    prompts.message(head + kCrLf + kCrLf + QStringLiteral("Flash File: ") + path, Prompts::OKOnly,
                    Prompts::Exclamation, QStringLiteral("Programming Error"));
}

// Shows a pass's report. Below access level 4 that is all; from level 4 it asks whether another
// `unit` ("Transmitter", "Transducer") is to be flashed with the same file: true for Yes.
inline bool ReportAndAskAnother(Prompts& prompts, QString report, bool success, const QString& unit)
{
    const QString title = success ? QStringLiteral("Programming Status Report") : QStringLiteral("Programming Error");
    const Prompts::Icon icon = success ? Prompts::Information : Prompts::Critical;
    if (shell().gbyAccessPriority < 4) {
        prompts.message(report, Prompts::OKOnly, icon, title);
        return false;
    }
    report += kCrLf + kCrLf + QStringLiteral("Do you want to flash another %1 with above file?").arg(unit) + kCrLf;
    return prompts.message(report, Prompts::YesNo, icon, title, 2) == Prompts::Yes;
}

}  // namespace vz::flash::detail
