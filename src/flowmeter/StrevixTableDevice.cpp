#include "flowmeter/StrevixTableDevice.h"

#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "flowmeter/StrevixText.h"
#include "platform/Prompts.h"
#include "platform/Waiter.h"
#include "shell/Identification.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "tables/TableTransfer.h"

#include <cmath>

namespace vz {

using strevix::Fmt;
using tables::kTopPoint;

namespace {

constexpr uint16_t RegApplicationType = 16;

}  // namespace

bool ReadLowHiLevels(StrevixTableState& s, const std::function<bool()>& stopped)
{
    // ReadLevelSpan reads registers 12 and 13 (a block of ten) into a vessel state.
    tables::VesselState levels;
    levels.LowLevel = s.lLowLevel;
    levels.HiLevel = s.lHiLevel;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool ok = tables::ReadLevelSpan(levels);
        s.dParamValue[0] = levels.ParamValue[0];
        s.dParamValue[1] = levels.ParamValue[1];
        if (ok) {
            s.lLowLevel = levels.LowLevel;
            s.lHiLevel = levels.HiLevel;
            return true;
        }
        if (stopped())
            return false;
    }
    return false;
}

QString WriteLevelEntry(StrevixTableState& s, int index, double metres, double distFactor)
{
    const auto writeLevel = [&](int reg, int32_t n, int32_t& level, int qsRow, const QString& failed) {
        if (!WriteRegister(shell().glDeviceID, reg, n))
            return failed;
        level = n;
        if (shell().gFormOpen[0] == 1)
            QuickStartScreens::instance().setRowText(qsRow, Fmt(n / 1000.0 * distFactor, "0.000"));
        return QString();
    };
    const double mm = std::nearbyint(metres * 1000);
    const QString tooHigh = Fmt(65.535 * distFactor, "0.000") + QStringLiteral(" ") + s.sDistUnit;
    if (index == 0) {
        if (mm > 65535)
            return QStringLiteral("LowLevel must be <= ") + tooHigh;
        if (s.lHiLevel < mm)
            return writeLevel(RegLowLevel, int32_t(mm), s.lLowLevel, 0, QStringLiteral("Write LowLevel Failed"));
        return QStringLiteral("LowLevel must be > HiLevel");
    }
    if (mm > 65535)
        return QStringLiteral("HiLevel must be <= ") + tooHigh;
    if (mm < s.lLowLevel)
        return writeLevel(RegHiLevel, int32_t(mm), s.lHiLevel, 1, QStringLiteral("Write HiLevel Failed"));
    return QStringLiteral("HiLevel must be < LowLevel");
}

bool WriteFlowTableToDevice(const StrevixTableState& s, const std::function<bool()>& stopped,
                            const std::function<bool()>& saveSettings)
{
    const tables::TableVariant& v = tables::FlowTableVariant();
    ProgressBarView* progress = MainShell::current() ? &MainShell::current()->view() : nullptr;
    const int32_t unit = shell().glDeviceID;
    bool pauseSent = false;
    bool restartSent = false;
    // Every ending with failure: the step's note, the run command after a pause (unless the
    // restart was sent), the closing text.
    const auto fail = [&](const QString& note) {
        if (progress)
            progress->hideProgressBar();
        if (!note.isEmpty())
            SetStatusPanel(note);
        if (pauseSent && !restartSent && !WriteRegister(unit, RegCommand, CmdRun))
            AppendStatusPanel(tables::kRunFailedText);
        AppendStatusPanel(v.writeFailed);
        return false;
    };
    const auto write = [&](int reg, int64_t value) {
        return value >= 0 && value <= 65535 && WriteRegister(unit, reg, int32_t(value));
    };

    const tables::TableWords words = tables::WordsOf(s.FlowTable);
    const FlowMaxWords flowMax = SplitFlowMax(s.FlowTable(kTopPoint, 2));
    // A point that does not fit its register is refused before anything is sent.
    for (int i = 0; i <= 30; ++i) {
        const auto out = [](int64_t w) { return w < 0 || w > 65535; };
        if (out(words.level[std::size_t(i)]) || out(words.percent[std::size_t(i)])) {
            SetStatusPanel(QStringLiteral("Point ") + QString::number(i + 1) +
                           QStringLiteral(" cannot be written: its values must lie within 0 to 65535; "));
            AppendStatusPanel(v.writeFailed);
            return false;
        }
    }

    for (;;) {
        SetStatusPanel(QStringLiteral("Pausing Transducer..."));
        pauseSent = true;
        if (!write(RegCommand, CmdPause))
            return fail(QStringLiteral("Pause Transducer Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("UnLocking Data..."));
        if (!write(RegUnlock, kUnlockTableCode))
            return fail(QStringLiteral("UnLock Data Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        WaitMs(400);
        if (stopped())
            return fail(tables::kStoppedText);
        switch (tables::CheckTableReady(v, progress, stopped)) {
        case tables::TableReady::Yes:
            break;
        case tables::TableReady::Cancelled:
            restartSent = true;
            return fail(QString());
        case tables::TableReady::Stopped:
            return fail(tables::kStoppedText);
        }
        if (progress)
            progress->hideProgressBar();

        SetStatusPanel(v.writing);
        for (int i = 0; i <= 30; ++i) {
            if (!write(TableWriteLevelRegister(i), words.level[std::size_t(i)]))
                return fail(QStringLiteral("Write Head Failed; "));
            if (stopped())
                return fail(tables::kStoppedText);
            if (!write(TableWriteVolumeRegister(i), words.percent[std::size_t(i)]))
                return fail(v.percentFailed);
            if (stopped())
                return fail(tables::kStoppedText);
        }
        if (!write(RegFlowMax, flowMax.high))
            return fail(QStringLiteral("Write Flow Max Higher Bytes Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        if (!write(RegFlowMax + 1, flowMax.low))
            return fail(QStringLiteral("Write Flow Max Lower Bytes Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);

        SetStatusPanel(QStringLiteral("Confirming Data..."));
        std::array<uint16_t, 64> read{};
        bool verified = true;
        bool blockRead = ReadRegisters(unit, RegTableWrite, 62);
        if (stopped())
            return fail(tables::kStoppedText);
        if (blockRead) {
            for (int k = 0; k < 62; ++k)
                read[std::size_t(k)] = tables::ReplyWord(k);
        } else {
            SetStatusPanel(v.readBackFailed);
            verified = false;
        }
        const bool maxRead = ReadRegisters(unit, RegFlowMax, 2);
        if (stopped())
            return fail(tables::kStoppedText);
        if (maxRead) {
            read[62] = tables::ReplyWord(0);
            read[63] = tables::ReplyWord(1);
        } else {
            SetStatusPanel(QStringLiteral("Read Flow Max Failed; "));
            verified = false;
        }
        tables::VerificationRecord record = tables::Verify(words, read);
        if (!blockRead) {
            record.level.fill(-1);
            record.percent.fill(-1);
        }
        if (!maxRead)
            record.fsv = -1;
        if (!verified || record.differs()) {
            const Prompts::Result answer = Prompts::instance().message(
                tables::VerificationText(words, record, v), Prompts::RetryCancel, Prompts::Critical,
                tables::kVerifyBoxTitle);
            if (stopped())
                return fail(tables::kStoppedText);
            if (answer == Prompts::Retry)
                continue;  // a new pass, from the pause
            return fail(QString());
        }

        SetStatusPanel(QStringLiteral("Storing Data..."));
        if (!write(RegCommand, CmdStoreTable))
            return fail(QStringLiteral("Store Data Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Writing flow unit..."));
        const int model = shell().identity.ModelCode;
        if (!write(RegUnitIndex, s.flowUnitIndex + (model == 8 ? kFlowUnitBase : 0)))
            return fail(QStringLiteral("Write Flow Unit Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Writing Flow Time Unit..."));
        if (!write(RegTimeUnit, s.timeUnitIndex + kTimeUnitBase))
            return fail(QStringLiteral("Write Flow Time Unit Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Changing Display Mode to Flow Table..."));
        if (!write(RegDisplayMode, 0))
            return fail(QStringLiteral("Write Display Mode Failed; "));
        SetDisplayMode(0);
        if (stopped())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Changing Application Type..."));
        if (!write(RegApplicationType, 0))
            return fail(QStringLiteral("Write Application Type Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        if (shell().gFormOpen[0] == 1 && shell().identity.SoftVersion >= 393)
            QuickStartScreens::instance().setRowListIndex(10, 0);
        SetStatusPanel(QStringLiteral("Saving Low Level and Hi Level..."));
        if (!write(RegLowLevel, s.lLowLevel))
            return fail(QStringLiteral("Save Low level Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);
        if (!write(RegHiLevel, s.lHiLevel))
            return fail(QStringLiteral("Save Hi level Failed; "));
        if (stopped())
            return fail(tables::kStoppedText);

        const bool saved = saveSettings();
        if (saved)
            SetStatusPanel(v.writeSucceeded);
        if (progress)
            progress->hideProgressBar();
        return saved;
    }
}

}  // namespace vz
