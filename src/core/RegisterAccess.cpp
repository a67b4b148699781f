#include "core/RegisterAccess.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vz {

namespace {

constexpr int16_t kWriteReplyBytes = 8;
constexpr int kMultiReadAttempts = 3;
constexpr int16_t kMultiWriteTries = 3;


// The last attempt never reached the wire: refused by the packer, or another exchange in flight.
bool nothingWasSent()
{
    const ExchangeFailure why = core().lastFailure;
    return why == ExchangeFailure::Busy || why == ExchangeFailure::Refused || why == ExchangeFailure::BadDeviceId;
}

// Shared loop of the retry functions. An attempt that sent nothing ends the loop at once: a
// refused value stays refused, and an exchange in flight cannot finish while this handler runs
// inside its wait.
template <typename Attempt>
bool retry(int attempts, int32_t waitMs, Attempt attempt)
{
    if (attempts < 1)
        return false;  // nothing attempted is never a success
    for (int i = 0; i < attempts; ++i) {
        const bool ok = attempt();
        if (!ok && nothingWasSent())
            return false;
        if (!ok) {
            WaitMs(waitMs);
            continue;
        }
        // The wait after a success keeps the unit's pacing, but a timer may run a whole exchange
        // inside it; the caller reads this attempt's reply, so it is put back afterwards.
        CoreState& c = core();
        const QByteArray rxBuf = c.gbyRxBuf;
        const QByteArray rxRaw = c.gvRxRaw;
        WaitMs(waitMs);
        c.gbyRxBuf = rxBuf;
        c.gvRxRaw = rxRaw;
        c.lastFailure = ExchangeFailure::None;
        c.lastFailureText.clear();
        return true;
    }
    return false;
}

}  // namespace

bool WriteRegister(int32_t unit, int32_t address, int32_t value)
{
    BusyPointer pointer;
    if (!CMD6PackData(unit, kFnWrite, address, value))
        return false;
    return QueryModBus(core().gbyTxBuf, kWriteReplyBytes) == kQueryValid;
}

bool ReadRegisters(int32_t unit, int32_t first, int16_t count)
{
    BusyPointer pointer;
    if (!CMD3PackData(unit, first, count))
        return false;
    return QueryModBus(core().gbyTxBuf, int16_t(count * 2 + 5)) == kQueryValid;
}

bool ReadRegistersRetry(int32_t unit, int32_t first, int16_t count, int16_t tries, int32_t waitMs)
{
    return retry(tries, waitMs, [&] { return ReadRegisters(unit, first, count); });
}

bool WriteRegisterRetry(int32_t unit, int32_t address, int32_t value, int16_t tries, int32_t waitMs)
{
    return retry(tries - 1, waitMs, [&] { return WriteRegister(unit, address, value); });
}

double ReadMultiRegisterValue(int32_t first, uint8_t count, const QString& name)
{
    SetStatusPanel(QStringLiteral("Reading ") + name + QStringLiteral(", please wait..."));
    for (int attempt = 0; attempt < kMultiReadAttempts; ++attempt) {
        if (!ReadRegisters(shell().glDeviceID, first, count)) {
            if (core().lastFailure == ExchangeFailure::Busy)
                break;
            continue;
        }
        const QByteArray& rx = core().gbyRxBuf;
        double value = 0;
        for (int i = 0; i < 2 * count; ++i)
            value = value * 256 + uint8_t(rx[3 + i]);
        SetStatusPanel(QString());
        return value;
    }
    SetStatusPanel(QStringLiteral("Read ") + name + QStringLiteral(" failed."));
    return -1;
}

bool WriteMultiRegisterValue(int32_t first, double value, int16_t count, const QString& name)
{
    SetStatusPanel(QStringLiteral("Writing ") + name + QStringLiteral(", please wait..."));
    if (count < 1) {
        SetStatusPanel(QStringLiteral("Write to addr ") + name + QStringLiteral(" failed."));
        return false;
    }
    const double limit = std::pow(65536.0, count);
    if (std::isnan(value)) {
        SetStatusPanel(QStringLiteral("Value written is not a number; nothing was written to ") + name + QStringLiteral("."));
        return false;
    }
    if (value >= limit) {
        SetStatusPanel(QStringLiteral("Value written is too big."));
        return false;
    }
    // A value the registers cannot hold is refused whole, never sent as zeros.
    if (value < 0) {
        SetStatusPanel(QStringLiteral("Value written is negative; nothing was written to ") + name + QStringLiteral("."));
        return false;
    }
    // A value that is not whole is rounded, halves to the even neighbour; one that rounds up to
    // the limit (4294967295.5 over two registers) would split into zeros, so it is too big too.
    const double whole = RoundHalfEven(value);
    if (whole >= limit) {
        SetStatusPanel(QStringLiteral("Value written is too big."));
        return false;
    }

    std::vector<int32_t> words(size_t(count), 0);  // words[k]: value / 65536^k, modulo 65536
    double rest = whole;
    for (int k = 0; k < count; ++k) {
        words[size_t(k)] = int32_t(std::fmod(rest, 65536.0));
        rest = std::floor(rest / 65536.0);
    }

    bool result = true;
    for (int i = 0; i < count; ++i) {
        if (!WriteRegisterRetry(shell().glDeviceID, first + i, words[size_t(count - 1 - i)], kMultiWriteTries,
                                GetRetryWait()))
            result = false;
    }
    SetStatusPanel(result ? QStringLiteral("Write to ") + name + QStringLiteral(" was successful.")
                  : QStringLiteral("Write to addr ") + name + QStringLiteral(" failed."));
    return result;
}

}  // namespace vz
