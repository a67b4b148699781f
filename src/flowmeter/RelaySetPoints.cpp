#include "flowmeter/RelaySetPoints.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"

#include <cmath>
#include <limits>

namespace vz {

namespace {

constexpr int kMenu = 1;  // the Output Adjustment screen's rows
constexpr int16_t kRelaySetPointsTries = 3;
constexpr int32_t kRegisterMax = 65535;

const ParamCell& cell(int r, ParamColumn c)
{
    return params().gvParamTable.at(kMenu, r, c);
}
double number(int r, ParamColumn c)
{
    return cell(r, c).toNumber();
}
void setCell(int r, ParamColumn c, const ParamCell& v)
{
    params().gvParamTable.set(kMenu, r, c, v);
}
void setConfirmed(int r, double v)
{
    setCell(r, ParamColumn::ConfirmedValue, ParamCell(v));
    setCell(r, ParamColumn::WorkingValue, ParamCell(v));
}

bool isTemperatureMode(int mode)
{
    return mode == kRelayEnTemp || mode == kRelayDenTemp;
}

// A byte of a stored time as its hexadecimal digits, and its value when both digits are decimal.
struct TimeByte {
    QString text;
    std::optional<int> value;
};
TimeByte timeByte(int b)
{
    TimeByte t{QString::number(b, 16).toUpper(), std::nullopt};
    if ((b >> 4) <= 9 && (b & 0xF) <= 9)
        t.value = (b >> 4) * 10 + (b & 0xF);
    return t;
}

// A part of a typed time: blanks around it allowed, digits only; an empty hour part is hour 0.
// Nothing for anything else; a number too long for an int reads as the largest one.
std::optional<int> timePart(const QString& part, bool emptyIsZero)
{
    const QString t = part.trimmed();
    if (t.isEmpty())
        return emptyIsZero ? std::optional<int>(0) : std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : std::numeric_limits<int>::max();
}

// Writes a default in place of a stored value outside its range; true when the unit took it.
bool writeDefault(int32_t reg, int32_t value, const QString& name)
{
    if (WriteRegisterRetry(shell().glDeviceID, reg, value, kRelaySetPointsTries, GetRetryWait()))
        return true;
    SetStatusPanel(QStringLiteral("Write to ") + name + QStringLiteral(" failed."));
    return false;
}

}  // namespace

RelaySetPointState& RelaySetPointState::instance()
{
    static RelaySetPointState state;
    return state;
}

void RelaySetPointState::reset()
{
    instance() = RelaySetPointState{};
}

std::optional<int32_t> RelayTimeWord(int hour, int minute)
{
    if (hour < 0 || hour > 99 || minute < 0 || minute > 99)
        return std::nullopt;
    return (hour / 10) << 12 | (hour % 10) << 8 | (minute / 10) << 4 | (minute % 10);
}

QString RelayTimeText(int32_t word)
{
    return timeByte((word >> 8) & 0xFF).text + QLatin1Char(':') + timeByte(word & 0xFF).text;
}

QString GetRelayValueText()
{
    return RelaySetPointState::instance().gsRelayValueText;
}

double ReadRelaySetPoint(int iRelayMode, int32_t lRegister, const QString& sName, int iRow)
{
    double result = -1;
    if (iRelayMode == kRelayTotaliser) {
        result = ReadMultiRegisterValue(lRegister, uint8_t(kRelayTotaliserRegisters), QStringLiteral("TotRlyRstVal"));
        // A failed read leaves the row as it was: a 0 put there would make a typed 0 look
        // unchanged and never reach the unit.
        if (result >= 0)
            setConfirmed(iRow, result);
        return result;
    }

    if (!ReadRegistersRetry(shell().glDeviceID, lRegister, 1, kRelaySetPointsTries, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Read from ") + sName + QStringLiteral(" failed."));
        return -1;
    }
    const QByteArray& rx = core().gbyRxBuf;
    int32_t v = MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));

    switch (iRelayMode) {
    case kRelayEnFlow:
    case kRelayDenFlow:
        if (v > kRelayFlowMax && writeDefault(lRegister, kRelayFlowDefault, sName))
            v = kRelayFlowDefault;
        break;
    case kRelayEnTemp:
    case kRelayDenTemp:
        if ((v > kRelayTempMax || v < kRelayTempMin) && writeDefault(lRegister, kRelayTempDefault, sName))
            v = kRelayTempDefault;
        break;
    case kRelayTime: {
        TimeByte hour = timeByte((v >> 8) & 0xFF);
        TimeByte minute = timeByte(v & 0xFF);
        bool replaced = false;
        if (!hour.value || *hour.value > kRelayHourMax) {
            hour = {QString::number(kRelayHourMax), kRelayHourMax};
            replaced = true;
        }
        if (!minute.value || *minute.value > kRelayMinuteMax) {
            minute = {QString::number(kRelayMinuteMax), kRelayMinuteMax};
            replaced = true;
        }
        if (replaced) {
            // The minute goes in as two digits whatever its text: hour 24 with minute 5 becomes
            // 0x2305.
            const int32_t word = *RelayTimeWord(*hour.value, *minute.value);
            if (writeDefault(lRegister, word, sName))
                v = word;
        }
        RelaySetPointState::instance().gsRelayValueText = hour.text + QLatin1Char(':') + minute.text;
        break;
    }
    default:
        break;
    }
    result = v;
    setConfirmed(iRow, isTemperatureMode(iRelayMode) ? result - kTemperatureOffset : result);
    return result;
}

namespace {

// A time set point typed as hours:minutes: the register word, the colon taken out of sText;
// nothing (the reason on panel 1) when it is no time or out of range.
std::optional<double> relayTimeValue(const QString& name, QString& sText)
{
    std::optional<double> value;
    const qsizetype colon = sText.indexOf(QLatin1Char(':'));
    const QString hourText = colon < 0 ? QString() : sText.left(colon);
    const QString minuteText = colon < 0 ? QString() : sText.mid(colon + 1);
    const std::optional<int> hour = timePart(hourText, true);
    const std::optional<int> minute = timePart(minuteText, false);
    if (colon < 0 || minuteText.isEmpty() || !hour || !minute) {
        SetStatusPanel(name + QStringLiteral(": Time entered is not valid."));
    } else if (*hour > kRelayHourMax) {
        SetStatusPanel(name + QStringLiteral(": Hour must be <= ") + QString::number(kRelayHourMax) + QLatin1Char('.'));
    } else if (*minute > kRelayMinuteMax) {
        SetStatusPanel(name + QStringLiteral(": Minute must be <= ") + QString::number(kRelayMinuteMax) + QLatin1Char('.'));
    } else {
        sText.remove(QLatin1Char(':'));
        value = double(*RelayTimeWord(*hour, *minute));
    }
    return value;
}

// A number set point: a temperature with its offset within the temperature limits, any other
// value scaled by the row's display factor within the row's limits; nothing (the reason on
// panel 1) when it is no number or out of range.
std::optional<double> relayNumberValue(int iRow, int iRelayMode, const QString& sText, double divisor)
{
    std::optional<double> value;
    const std::optional<double> typed = NumericText(sText);
    if (!typed) {
        // Not a number: taking it as 0 would send a set point the user never typed.
        SetStatusPanel(ConvertFailedText(sText));
    } else if (isTemperatureMode(iRelayMode)) {
        const double v = *typed * divisor + kTemperatureOffset;
        if (!(v <= kRelayTempMax && v >= kRelayTempMin))
            SetStatusPanel(QStringLiteral("Temp entered must be >= ") + FormatGeneral(-500 / divisor) +
                           QStringLiteral(" and <= ") + FormatGeneral(1601 / divisor) + QLatin1Char('.'));
        else
            value = v;
    } else {
        const double factor = number(iRow, ParamColumn::DisplayFactor);
        const double v = *typed * divisor / factor;
        const double low = divisor * number(iRow, ParamColumn::min);
        const double high = divisor * number(iRow, ParamColumn::max);
        if (!(v >= low && v <= high)) {
            const QString abbr = GetTotalUnitAbbr();
            SetStatusPanel(QStringLiteral("Value entered must be >= ") +
                           FormatGeneral(number(iRow, ParamColumn::min) * factor) + abbr +
                           QStringLiteral(" and <= ") + FormatGeneral(number(iRow, ParamColumn::max) * factor) +
                           abbr + QLatin1Char('.'));
        } else {
            value = v;
        }
    }
    return value;
}

} // namespace

int WriteRelaySetPoint(int iRow, int iRelayMode, QString& sText)
{
    SetStatusPanel(QString());
    const QString name = cell(iRow, ParamColumn::Label).toText();
    const double divisor = number(iRow, ParamColumn::resolution);
    const std::optional<double> value = iRelayMode == kRelayTime ? relayTimeValue(name, sText)
                                                                  : relayNumberValue(iRow, iRelayMode, sText, divisor);
    if (!value)
        return kRelayRefused;

    // The unit takes whole register values; the unchanged test compares what would be sent.
    const double raw = RoundHalfEven(*value);
    const double confirmed = isTemperatureMode(iRelayMode) ? raw - kTemperatureOffset : raw;
    const ParamCell& last = cell(iRow, ParamColumn::ConfirmedValue);
    if (last.isNumber() && last.toNumber() == confirmed)
        return kRelayUnchanged;

    if (iRelayMode == kRelayTotaliser) {
        SetStatusPanel(QStringLiteral("Changing ") + name + QStringLiteral("..."));
        if (!WriteMultiRegisterValue(RegRelayTotaliserSetPoint, raw, kRelayTotaliserRegisters, QString()))
            return kRelayWriteFailed;
        setConfirmed(iRow, raw);
        RelaySetPointState::instance().gsRelayValueText = sText;
        return kRelayWritten;
    }

    if (raw < 0 || raw > kRegisterMax) {
        SetStatusPanel(name + QStringLiteral(": the value does not fit its register; nothing was written."));
        return kRelayRefused;
    }
    SetStatusPanel(QStringLiteral("Changing ") + name + QStringLiteral("..."));
    const int32_t reg = int32_t(number(iRow, ParamColumn::AddressDecNew));
    if (!WriteRegisterRetry(shell().glDeviceID, reg, int32_t(raw), kRelaySetPointsTries, GetRetryWait()))
        return kRelayWriteFailed;
    setConfirmed(iRow, confirmed);
    // A refused entry later shows the time the unit now holds.
    if (iRelayMode == kRelayTime)
        RelaySetPointState::instance().gsRelayValueText = RelayTimeText(int32_t(raw));
    return kRelayWritten;
}

void SetRelaySetPointProps(int iRelayMode, const std::array<int, 2>& aiRows)
{
    struct Props {
        QString suffix;
        double factor = 1;
        double divisor = 1;
        int units = 0;
        QString format;
        double min = 0;  // register units
        double max = 0;
    };
    Props p;
    switch (iRelayMode) {
    case kRelayEnFlow:
    case kRelayDenFlow:
        p = {QStringLiteral("(%):"), 1, 100, UnitsPercent, QStringLiteral("0.00"), 0, kRelayFlowMax};
        break;
    case kRelayEnTemp:
    case kRelayDenTemp:
        // Units code 9 rather than none: a Write All sends these rows through the general row
        // write, which adds the 2732 to the tenths of a degree in column 12 only for that code.
        p = {QStringLiteral(":"), 1, 10, UnitsTemperature, QStringLiteral("0.0"), -500, 1601};
        break;
    case kRelayTime:
        p = {QStringLiteral("(h:m):"), 1, 1, 0, QStringLiteral("0"), 0, kRelayTimeMax};
        break;
    case kRelayTotaliser:
        p = {QLatin1Char('(') + GetTotalUnitAbbr() + QStringLiteral("):"), GetTotalUnitFactor(), 10000, UnitsTotaliser,
             QStringLiteral("0.0000"), 0, kRelayTotaliserMax};
        break;
    default: {
        const double dist = params().gdDistFactor;
        p = {dist == 1.0 ? QStringLiteral("(m):") : QStringLiteral("(ft):"), dist, 1000, UnitsDistance,
             QStringLiteral("0.000"), 0, 64000};
        break;
    }
    }
    for (const int r : aiRows) {
        const bool second = r == aiRows[1];
        setCell(r, ParamColumn::LabelSuffix,
                ParamCell(iRelayMode == kRelayTime && second ? QStringLiteral(":") : p.suffix));
        setCell(r, ParamColumn::DisplayFactor, ParamCell(p.factor));
        setCell(r, ParamColumn::resolution, ParamCell(p.divisor));
        setCell(r, ParamColumn::Units, ParamCell(p.units));
        setCell(r, ParamColumn::dataFormat, ParamCell(p.format));
    }
    // Both rows' limits in shown units before the factor.
    const double divisor = number(aiRows[1], ParamColumn::resolution);
    const double min = divisor > 0 ? p.min / divisor : p.min;
    const double max = divisor > 0 ? p.max / divisor : p.max;
    for (const int r : aiRows) {
        setCell(r, ParamColumn::min, ParamCell(min));
        setCell(r, ParamColumn::max, ParamCell(max));
    }
}

}  // namespace vz
