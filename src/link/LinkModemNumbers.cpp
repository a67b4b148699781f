/*
 * Reads and writes the link modem's two texts one register request at a time, turning characters
 * into register values and back. Each read clears mblLinkReadOk first and sets it only when the
 * whole text has arrived, so a caller must ask GetLinkReadOk() before the next read replaces the
 * answer. The change functions check the entire text before their first write and fill it up with
 * blanks, so that nothing of a longer old text remains.
 */
#include "link/LinkModemNumbers.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"

namespace vz {

namespace {

LinkModemState state;

constexpr int32_t kModemUnit = 1;
constexpr int16_t kTries = 3;


int32_t registerValue(int k)
{
    // Register k of the last reply starts at byte 3 + 2k: k = 1 takes bytes 5 and 6 and needs a
    // reply of at least 7 bytes. A shorter reply gives -1, which the callers treat as a failure.
    const auto& rx = core().gbyRxBuf;
    const qsizetype at = 3 + 2 * k;
    if (rx.size() < at + 2)
        return -1;
    return MakeWord(uint8_t(rx[at]), uint8_t(rx[at + 1]));
}

// The single-byte code of every character, or nothing when one lies outside a byte.
bool byteCodes(const QString& text, QList<int>& codes)
{
    // After a false result codes holds only the characters before the refused one and must not be
    // used.
    codes.clear();
    for (const QChar c : text) {
        if (c.unicode() > 255)
            return false;
        codes.append(c.unicode());
    }
    return true;
}

}  // namespace

void LinkModemState::reset()
{
    // The object is overwritten in place, so references handed out by linkModem() stay valid.
    state = LinkModemState{};
}

LinkModemState& linkModem()
{
    return state;
}

bool GetLinkReadOk()
{
    return state.mblLinkReadOk;
}

QString ReadModemNumber()
{
    state.miModemNumberRegs = 6;
    SetStatusPanel(QStringLiteral("Reading modem number, please wait..."));
    state.mblLinkReadOk = false;
    if (!ReadRegistersRetry(kModemUnit, kModemNumberFirstReg, state.miModemNumberRegs, kTries, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Reading of modem number failed."));
        return {};
    }
    QString text;
    for (int k = 0; k < state.miModemNumberRegs; ++k) {
        const int32_t value = registerValue(k);
        if (value < 0) {
            SetStatusPanel(QStringLiteral("Reading of modem number failed."));
            return {};
        }
        // The low byte is the first character: 12849 is 0x3231 and gives "1" (0x31), then "2"
        // (0x32).
        text.append(QChar(value & 0xFF));
        text.append(QChar((value >> 8) & 0xFF));
    }
    state.mblLinkReadOk = true;
    SetStatusPanel(QStringLiteral("Reading of modem number was successful."));
    return text.trimmed();
}

bool ChangeModemNumber(const QString& text)
{
    SetStatusPanel(QStringLiteral("Changing modem number, please wait..."));
    QList<int> codes;
    if (text.size() > kModemNumberChars) {
        ShowStatus(9, QStringLiteral("Modem number must be <= 12 characters."));
        return false;
    }
    if (!byteCodes(text, codes)) {
        ShowStatus(5, QStringLiteral("Invalid character in modem number."));
        return false;
    }
    while (codes.size() < kModemNumberChars)
        codes.append(' ');
    for (int i = 0; i < kModemNumberChars / 2; ++i) {
        // The reverse of the packing in ReadModemNumber: "12" has the codes 49 and 50 and becomes
        // 50 * 256 + 49 = 12849.
        const int32_t value = codes[2 * i + 1] * 256 + codes[2 * i];
        // The first failed write ends the change; registers written before it keep their new
        // characters.
        if (!WriteRegisterRetry(kModemUnit, kModemNumberFirstReg + i, value, kTries, GetRetryWait())) {
            SetStatusPanel(QStringLiteral("Changing of modem number failed."));
            return false;
        }
    }
    SetStatusPanel(QStringLiteral("Changing of modem number was successful."));
    return true;
}

QString ReadAPN()
{
    SetStatusPanel(QStringLiteral("Reading APN, please wait..."));
    state.mblLinkReadOk = false;
    if (!ReadRegistersRetry(kModemUnit, kApnLengthReg, 1, kTries, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Reading of number of registers for APN failed."));
        return {};
    }
    int32_t count = registerValue(0);
    // The cap keeps a larger stored length from leading the loop beyond the text registers.
    if (count > kApnTextRegs)
        count = kApnTextRegs;
    // The stored length counts both quotes. For a length of 5 the loop reads registers 87 to 89
    // and skips the quotes in 86 and 90. A length of 2 or less, or a short reply (-1), reads
    // nothing and leaves mblLinkReadOk false.
    QString text;
    // Only the characters between the quotes are read; the last one read completes the read.
    for (int i = 1; i <= count - 2; ++i) {
        if (!ReadRegistersRetry(kModemUnit, kApnTextFirstReg + i, 1, kTries, GetRetryWait())) {
            SetStatusPanel(QStringLiteral("Reading of APN failed."));
            return text.trimmed();
        }
        const int32_t code = registerValue(0);
        if (code < 0 || code > 255) {
            ShowStatus(5, QStringLiteral("Invalid procedure call or argument"));
            return text.trimmed();
        }
        text.append(QChar(code));
        if (i == count - 2)
            state.mblLinkReadOk = true;
    }
    // The "please wait" text does not outlive the read: the result replaces it.
    SetStatusPanel(state.mblLinkReadOk ? QStringLiteral("Reading of APN was successful.")
                                       : QStringLiteral("The unit holds no APN."));
    return text.trimmed();
}

bool ChangeAPN(const QString& text)
{
    const int n = int(text.size());
    // n includes the two quotes, so a limit of 36 leaves the 34 characters the message names.
    if (n > kApnTextRegs) {
        SetStatusPanel(QStringLiteral("APN must be <= 34 characters."));
        return false;
    }
    QList<int> codes;
    const QString inner = n >= 2 ? text.mid(1, n - 2) : QString();
    // The length test stands before front() and back(), which must not be called on an empty
    // string. It also refuses a lone quote, which would otherwise pass as both the opening and the
    // closing one.
    bool clean = byteCodes(text, codes) && n >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"');
    for (const QChar c : inner)
        clean = clean && c != QLatin1Char('"') && c.unicode() >= 32 && c.unicode() != 127;
    if (!clean) {
        // The modem keeps the APN between two quotes: a quote or control character inside would
        // change what the modem makes of it.
        ShowStatus(5, QStringLiteral("Invalid character in APN."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Changing number of registers for APN, please wait..."));
    // The length goes out without the blank fill, because ReadAPN works out from it where the
    // closing quote is.
    if (!WriteRegisterRetry(kModemUnit, kApnLengthReg, n, kTries, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Changing number of registers for APN  failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Changing APN, please wait..."));
    while (codes.size() < kApnTextRegs)
        codes.append(' ');
    for (int i = 0; i < kApnTextRegs; ++i) {
        if (!WriteRegisterRetry(kModemUnit, kApnTextFirstReg + i, codes[i], kTries, GetRetryWait())) {
            SetStatusPanel(QStringLiteral("Changing of APN failed."));
            return false;
        }
    }
    SetStatusPanel(QStringLiteral("Changing of APN was successful."));
    return true;
}

}  // namespace vz
