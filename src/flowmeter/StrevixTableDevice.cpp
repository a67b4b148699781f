#include "flowmeter/StrevixTableDevice.h"

#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitUndo.h"
#include "flowmeter/StrevixText.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/Identification.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"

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
    // A level its register cannot hold: the tables' one rule and text.
    const QString tooLarge = tables::LevelRegisterRefusal(index, metres * 1000, {distFactor, s.sDistUnit});
    if (!tooLarge.isEmpty())
        return tooLarge;
    if (index == 0) {
        if (s.lHiLevel < mm)
            return writeLevel(RegLowLevel, int32_t(mm), s.lLowLevel, 0, QStringLiteral("Write LowLevel Failed"));
        return QStringLiteral("LowLevel must be > HiLevel");
    }
    if (mm < s.lLowLevel)
        return writeLevel(RegHiLevel, int32_t(mm), s.lHiLevel, 1, QStringLiteral("Write HiLevel Failed"));
    return QStringLiteral("HiLevel must be < LowLevel");
}

namespace {

// One write of the table. Its steps share the unit, the progress bar and whether the pause went
// out, so that every failure ends the same way; each step returns false once it has ended so.
class FlowTableWrite {
public:
    FlowTableWrite(const StrevixTableState& s, const std::function<bool()>& stopped)
        : s_(s)
        , stopped_(stopped)
        , v_(tables::FlowTableVariant())
        , progress_(MainShell::current() ? &MainShell::current()->view() : nullptr)
        , unit_(shell().glDeviceID)
        , words_(tables::WordsOf(s.FlowTable))
        , flowMax_(SplitFlowMax(s.FlowTable(kTopPoint, 2)))
    {
    }

    bool run(const std::function<bool()>& saveSettings)
    {
        if (!pointsFit())
            return false;
        for (;;) {
            if (!pauseAndUnlock() || !sendPoints())
                return false;
            switch (confirm()) {
            case Confirmed::Yes:
                break;
            case Confirmed::Retry:
                continue;  // a new pass, from the pause
            case Confirmed::No:
                return false;
            }
            if (!storeAndFinish())
                return false;
            const bool saved = saveSettings();
            if (saved)
                SetStatusPanel(v_.writeSucceeded);
            hideProgress();
            return saved;
        }
    }

private:
    enum class Confirmed { Yes, Retry, No };

    // A point that does not fit its register is refused before anything is sent.
    bool pointsFit() const
    {
        const auto out = [](int64_t w) { return w < 0 || w > 65535; };
        for (int i = 0; i <= 30; ++i) {
            if (out(words_.level[std::size_t(i)]) || out(words_.percent[std::size_t(i)])) {
                SetStatusPanel(QStringLiteral("Point ") + QString::number(i + 1) +
                               QStringLiteral(" cannot be written: its values must lie within 0 to 65535; "));
                AppendStatusPanel(v_.writeFailed);
                return false;
            }
        }
        return true;
    }

    // Pause, unlock, and wait until the unit takes the table (the user may cancel).
    bool pauseAndUnlock()
    {
        SetStatusPanel(QStringLiteral("Pausing Transducer..."));
        pauseSent_ = true;
        if (!pauseOwed_.pending())
            pauseOwed_ = RegisteredUndo(unit_, QStringLiteral("the table-write pause of device ") + QString::number(unit_),
                                        RegisterWriteBack(unit_, RegCommand, CmdRun));
        if (!sent(RegCommand, CmdPause, QStringLiteral("Pause Transducer Failed; ")))
            return false;
        SetStatusPanel(QStringLiteral("UnLocking Data..."));
        if (!unlockOwed_.pending())
            unlockOwed_ = RegisteredUndo(unit_, QStringLiteral("the unlocked table of device ") + QString::number(unit_),
                                         RegisterWriteBack(unit_, RegUnlock, 0));
        if (!sent(RegUnlock, kUnlockTableCode, QStringLiteral("UnLock Data Failed; ")))
            return false;
        WaitMs(400);
        if (stopped_())
            return fail(tables::kStoppedText);
        switch (tables::CheckTableReady(v_, progress_, stopped_)) {
        case tables::TableReady::Yes:
            break;
        case tables::TableReady::Cancelled:
            restartSent_ = true;
            // The restart the user chose ends the pause and the unlock.
            pauseOwed_.done();
            unlockOwed_.done();
            return fail(QString());
        case tables::TableReady::CancelledRestartFailed:
            // The restart may not have reached the unit: a way out still puts it back.
            restartSent_ = true;
            return fail(QString());
        case tables::TableReady::Stopped:
            return fail(tables::kStoppedText);
        }
        hideProgress();
        return true;
    }

    // The 31 points' heads and percentages, then the flow maximum's two words.
    bool sendPoints()
    {
        SetStatusPanel(v_.writing);
        for (int i = 0; i <= 30; ++i) {
            if (!sent(TableWriteLevelRegister(i), words_.level[std::size_t(i)], QStringLiteral("Write Head Failed; ")) ||
                !sent(TableWriteVolumeRegister(i), words_.percent[std::size_t(i)], v_.percentFailed))
                return false;
        }
        return sent(RegFlowMax, flowMax_.high, QStringLiteral("Write Flow Max Higher Bytes Failed; ")) &&
               sent(RegFlowMax + 1, flowMax_.low, QStringLiteral("Write Flow Max Lower Bytes Failed; "));
    }

    // The read-back against what was sent; a difference or a failed read asks the user to try
    // again or give up.
    Confirmed confirm()
    {
        SetStatusPanel(QStringLiteral("Confirming Data..."));
        std::array<uint16_t, 64> read{};
        bool verified = true;
        const bool blockRead = ReadRegisters(unit_, RegTableWrite, 62);
        if (stopped_())
            return failed(tables::kStoppedText);
        if (blockRead) {
            for (int k = 0; k < 62; ++k)
                read[std::size_t(k)] = tables::ReplyWord(k);
        } else {
            SetStatusPanel(v_.readBackFailed);
            verified = false;
        }
        const bool maxRead = ReadRegisters(unit_, RegFlowMax, 2);
        if (stopped_())
            return failed(tables::kStoppedText);
        if (maxRead) {
            read[62] = tables::ReplyWord(0);
            read[63] = tables::ReplyWord(1);
        } else {
            SetStatusPanel(QStringLiteral("Read Flow Max Failed; "));
            verified = false;
        }
        tables::VerificationRecord record = tables::Verify(words_, read);
        if (!blockRead) {
            record.level.fill(-1);
            record.percent.fill(-1);
        }
        if (!maxRead)
            record.fsv = -1;
        if (verified && !record.differs())
            return Confirmed::Yes;
        const Prompts::Result answer = Prompts::instance().message(
            tables::VerificationText(words_, record, v_), Prompts::RetryCancel, Prompts::Critical,
            tables::kVerifyBoxTitle);
        if (stopped_())
            return failed(tables::kStoppedText);
        if (answer == Prompts::Retry)
            return Confirmed::Retry;
        return failed(QString());
    }

    // The store, then the units, the display mode, the application type and the levels.
    bool storeAndFinish()
    {
        SetStatusPanel(QStringLiteral("Storing Data..."));
        if (!sent(RegCommand, CmdStoreTable, QStringLiteral("Store Data Failed; ")))
            return false;
        // The store locks the table and lets the unit run.
        pauseOwed_.done();
        unlockOwed_.done();
        SetStatusPanel(QStringLiteral("Writing flow unit..."));
        const int model = shell().identity.ModelCode;
        if (!sent(RegUnitIndex, s_.flowUnitIndex + (model == 8 ? kFlowUnitBase : 0),
                  QStringLiteral("Write Flow Unit Failed; ")))
            return false;
        SetStatusPanel(QStringLiteral("Writing Flow Time Unit..."));
        if (!sent(RegTimeUnit, s_.timeUnitIndex + kTimeUnitBase, QStringLiteral("Write Flow Time Unit Failed; ")))
            return false;
        SetStatusPanel(QStringLiteral("Changing Display Mode to Flow Table..."));
        if (!write(RegDisplayMode, 0))
            return fail(QStringLiteral("Write Display Mode Failed; "));
        SetDisplayMode(0);
        if (stopped_())
            return fail(tables::kStoppedText);
        SetStatusPanel(QStringLiteral("Changing Application Type..."));
        if (!sent(RegApplicationType, 0, QStringLiteral("Write Application Type Failed; ")))
            return false;
        if (shell().gFormOpen[0] == 1 && shell().identity.SoftVersion >= 393)
            QuickStartScreens::instance().setRowListIndex(10, 0);
        SetStatusPanel(QStringLiteral("Saving Low Level and Hi Level..."));
        return sent(RegLowLevel, s_.lLowLevel, QStringLiteral("Save Low level Failed; ")) &&
               sent(RegHiLevel, s_.lHiLevel, QStringLiteral("Save Hi level Failed; "));
    }

    bool write(int reg, int64_t value)
    {
        return value >= 0 && value <= 65535 && WriteRegister(unit_, reg, int32_t(value));
    }
    // A write, then the window's check: false, after the failure's end, when either fails.
    bool sent(int reg, int64_t value, const QString& failedNote)
    {
        if (!write(reg, value))
            return fail(failedNote);
        if (stopped_())
            return fail(tables::kStoppedText);
        return true;
    }
    // Every ending with failure: the step's note, the run command after a pause (unless the
    // restart was sent), the closing text.
    bool fail(const QString& note)
    {
        hideProgress();
        if (!note.isEmpty())
            SetStatusPanel(note);
        // The table is locked again before the unit runs (the restart the user chose does both).
        if (!restartSent_)
            unlockOwed_.undoNow();
        if (pauseSent_ && !restartSent_) {
            if (WriteRegister(unit_, RegCommand, CmdRun))
                pauseOwed_.done();
            else
                AppendStatusPanel(tables::kRunFailedText);
        }
        AppendStatusPanel(v_.writeFailed);
        return false;
    }
    Confirmed failed(const QString& note)
    {
        fail(note);
        return Confirmed::No;
    }
    void hideProgress()
    {
        if (progress_)
            progress_->hideProgressBar();
    }

    const StrevixTableState& s_;
    const std::function<bool()>& stopped_;
    const tables::TableVariant& v_;
    ProgressBarView* progress_;
    const int32_t unit_;
    const tables::TableWords words_;
    const FlowMaxWords flowMax_;
    bool pauseSent_ = false;
    bool restartSent_ = false;
    // The run and the lock a way out owes the unit while the write has it paused and unlocked.
    RegisteredUndo pauseOwed_;
    RegisteredUndo unlockOwed_;
};

}  // namespace

bool WriteFlowTableToDevice(const StrevixTableState& s, const std::function<bool()>& stopped,
                            const std::function<bool()>& saveSettings)
{
    return FlowTableWrite(s, stopped).run(saveSettings);
}

}  // namespace vz
