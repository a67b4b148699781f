#include "params/ParameterIO.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/RegisterAccess.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "params/TdrProcedures.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <cmath>

namespace vz {

namespace {

constexpr int kParameterIOTries = 3;
constexpr int kMaxRowIndex = 255;
constexpr int kModemRowPauseMs = 200;
constexpr int16_t kSingleReadReplyBytes = 7;
constexpr int16_t kWriteReplyBytes = 8;
constexpr int kDiagnosticsMenu = 5;
constexpr double kDiagnosticsMilli = 1000.0;
constexpr int32_t kRegisterMax = 65535;

// Why nothing is written while the connected unit is not identified.
const QString kNotIdentifiedText =
    QStringLiteral("The unit is not identified: Read All in the Info window identifies it; nothing was sent.");

// The description of the old run-time error of a row the screen does not have.
const QString kNoControlText = QStringLiteral("Control array element '%1' doesn't exist");


ParamTable& table()
{
    return params().gvParamTable;
}

const ParamCell& cell(int m, int r, ParamColumn c)
{
    return table().at(m, r, c);
}

double number(int m, int r, ParamColumn c)
{
    return cell(m, r, c).toNumber();
}

QString label(int m, int r)
{
    return cell(m, r, ParamColumn::Label).toText();
}

int unitsCode(int m, int r)
{
    return RoundToLong(number(m, r, ParamColumn::Units)).value_or(0);
}

bool isTemperature(int m, int r)
{
    return unitsCode(m, r) == UnitsTemperature;
}

bool longRangeDistance(int m, int r)
{
    return unitsCode(m, r) == UnitsDistance && shell().identity.LongRange;
}

int32_t temperatureOffset(int m, int r)
{
    return isTemperature(m, r) ? kTemperatureOffset : 0;
}

// The divisor from raw to shown value: column 6, a quarter of it for distances of a long-range
// unit. Nothing when the cell holds no usable number.
std::optional<double> displayResolution(int m, int r)
{
    const ParamCell& c = cell(m, r, ParamColumn::resolution);
    if (!c.isNumber() || c.toNumber() == 0.0)
        return std::nullopt;
    double d = c.toNumber();
    if (longRangeDistance(m, r))
        d /= 4.0;
    return d;
}

std::optional<double> displayFactor(int m, int r)
{
    const ParamCell& c = cell(m, r, ParamColumn::DisplayFactor);
    if (!c.isNumber() || c.toNumber() == 0.0)
        return std::nullopt;
    return c.toNumber();
}

// The last value the unit confirmed, as the register holds it.
double confirmedRaw(int m, int r)
{
    return number(m, r, ParamColumn::ConfirmedValue) + temperatureOffset(m, r);
}

// Column 12 back to the last confirmed value; the row shows what it showed before the entry
// (PutBackRow): the confirmed value, or without one the text shown before.
void revertRow(ParamComboBox& combo, int m, int r, const std::optional<QString>& shownBefore)
{
    const ParamCell confirmed = cell(m, r, ParamColumn::ConfirmedValue);
    table().set(m, r, ParamColumn::WorkingValue, confirmed);
    const std::optional<QString> unitText =
        confirmed.isNumber() ? ShownTextOfRaw(m, r, confirmed.toNumber()) : std::nullopt;
    PutBackRow(combo, unitText, shownBefore);
}

// A fault in the call itself (a range beyond the rows): its description in a box titled with
// the program's name.
void runTimeErrorBox(const QString& description)
{
    Prompts::instance().message(description, Prompts::OKOnly);
}

bool slowPath()
{
    const uint8_t type = shell().gbyCommType;
    return type == 1 || type == 5;
}

bool ver2Mode()
{
    return shell().gbyVer2Mode != 0;
}

uint8_t replyByte(int at)
{
    const QByteArray& rx = core().gbyRxBuf;
    return at >= 0 && at < rx.size() ? uint8_t(rx[at]) : 0;
}

// The packer refused (nothing was or will be sent on a retry).
bool packRefused()
{
    const ExchangeFailure why = core().lastFailure;
    return why == ExchangeFailure::Refused || why == ExchangeFailure::BadDeviceId;
}

// The unit answered that it did not act on the request (an exception, a HART status).
bool unitRefused()
{
    const ExchangeFailure why = core().lastFailure;
    return why == ExchangeFailure::DeviceException || why == ExchangeFailure::DeviceStatus;
}

// The word the register at `address` holds, three tries; nothing when it could not be read.
std::optional<int32_t> readRowWord(int32_t address)
{
    if (!ReadRegistersRetry(shell().glDeviceID, address, 1, kParameterIOTries, GetRetryWait()))
        return std::nullopt;
    return MakeWord(replyByte(3), replyByte(4));
}

// What the unit holds after a write that got no reply: one read of the register; when that gets
// no reply either, the value of the write if its exact echo came late (the unit took it).
std::optional<int32_t> readBack(int32_t address)
{
    if (!CMD3PackData(shell().glDeviceID, address, 1) || QueryModBus(core().gbyTxBuf, kSingleReadReplyBytes) != kQueryValid)
        return AwaitLateWriteEcho(shell().glDeviceID, address);
    return MakeWord(replyByte(3), replyByte(4));
}

}  // namespace

bool IsTemperatureRow(int menuNo, int row)
{
    return isTemperature(menuNo, row);
}

int32_t RowAddress(int menuNo, int row, bool oldAmpSoftVer)
{
    const ParamColumn column = oldAmpSoftVer ? ParamColumn::AddressDec : ParamColumn::AddressDecNew;
    return RoundToLong(number(menuNo, row, column)).value_or(0);
}

bool RowKnown(int menuNo, int row, bool oldAmpSoftVer)
{
    // A row the table does not define has no label cell; an empty label is a label.
    const ParamCell& named = cell(menuNo, row, ParamColumn::Label);
    if (named.isEmpty() || named.isNull())
        return false;
    const ParamCell& type = cell(menuNo, row, ParamColumn::Type);
    if (type.isText() || (type.isNumber() && type.toNumber() != 0.0 && type.toNumber() != 1.0))
        return false;
    const ParamColumn column = oldAmpSoftVer ? ParamColumn::AddressDec : ParamColumn::AddressDecNew;
    const ParamCell& address = cell(menuNo, row, column);
    if (address.isEmpty() || address.isNull())
        return true;
    const std::optional<int32_t> a = address.isNumber() ? RoundToLong(address.toNumber()) : std::nullopt;
    return a && *a >= 0 && *a <= kRegisterMax;
}

QString RowNotKnownText(const QString& caption)
{
    const QString name = caption.trimmed().isEmpty() ? QStringLiteral("A row without a name") : caption.trimmed();
    return name + QStringLiteral(" is not a row the program knows for this unit; nothing was read into it or sent.");
}

bool RefuseRowNotKnown(int menuNo, int row, ParamComboBox& box, bool oldAmpSoftVer, RowAccess access)
{
    if (RowKnown(menuNo, row, oldAmpSoftVer))
        return false;
    ShowNoValue(menuNo, row, box);
    box.setBackColor(kRowFailed);
    const QString why = RowNotKnownText(label(menuNo, row));
    SetStatusPanel(access == RowAccess::Write ? QStringLiteral("Failed Writing - ") + why : why);
    return true;
}

QString RowWriteRefusal()
{
    // An identification that failed left no identity.
    return shell().connected && shell().identity.ModelCode < 0 ? kNotIdentifiedText : QString();
}

bool IsCountPercentRow(int menuNo, int row)
{
    constexpr int kLastSetupMenu = 4;
    if (table().memMapId != kRadarMemMap || menuNo < 0 || menuNo > kLastSetupMenu)
        return false;
    const int32_t address = RoundToLong(number(menuNo, row, ParamColumn::AddressDecNew)).value_or(0);
    return address == RegGwrSensitivity || address == RegGwrDetectLevel || address == RegGwrNoiseLevel;
}

std::optional<int> RowBit(int menuNo, int row)
{
    const int32_t map = table().memMapId;
    if (map != kRemoteSwitchMemMap && map != kSwitchMemMap)
        return std::nullopt;
    if (cell(menuNo, row, ParamColumn::AddressName).toText() != QLatin1String("ModeFlags"))
        return std::nullopt;
    return kAutoManualBit;
}

int32_t RowValueOfWord(int menuNo, int row, int32_t word)
{
    const std::optional<int> bit = RowBit(menuNo, row);
    return bit ? (word >> *bit) & 1 : word;
}

int32_t WordOfRowValue(int menuNo, int row, int32_t value, int32_t held)
{
    const std::optional<int> bit = RowBit(menuNo, row);
    if (!bit)
        return value;
    const int32_t mask = int32_t(1) << *bit;
    // A value beyond the bit is a whole word (records of the switch window once kept the byte):
    // its bit is taken.
    const int32_t set = value > 1 ? (value >> *bit) & 1 : value;
    return set != 0 ? (held | mask) : (held & ~mask);
}

bool WriteRowRegister(int menuNo, int row, int32_t address, int32_t value)
{
    int32_t word = value;
    if (RowBit(menuNo, row)) {
        const std::optional<int32_t> held = readRowWord(address);
        if (!held)
            return false;
        word = WordOfRowValue(menuNo, row, value, *held);
    }
    return WriteRegisterRetry(shell().glDeviceID, address, word, kParameterIOTries, GetRetryWait());
}

std::optional<QString> ShownTextOfRaw(int menuNo, int row, double raw)
{
    const QString picture = cell(menuNo, row, ParamColumn::dataFormat).toText();
    if (IsCountPercentRow(menuNo, row)) {
        const std::optional<int32_t> count = RoundToLong(raw);
        if (!count)
            return std::nullopt;
        return FormatPicture(PercentFromCount(*count), picture);
    }
    const std::optional<double> d = displayResolution(menuNo, row);
    const std::optional<double> factor = displayFactor(menuNo, row);
    if (!d || !factor)
        return std::nullopt;
    return FormatPicture(raw * *factor / *d, picture);
}

void ShowNoValue(int menuNo, int row, ParamComboBox& box)
{
    table().set(menuNo, row, ParamColumn::ConfirmedValue, ParamCell());
    table().set(menuNo, row, ParamColumn::WorkingValue, ParamCell());
    if (box.isNumericRow())
        box.setText(QString());
    else
        box.setListIndex(-1);
}

bool ParameterUpdate(int paramNo, int32_t& value, int formNo, ParameterScreen& formName)
{
    const int m = formNo;
    const int r = paramNo;
    ParamComboBox* combo = formName.cboParameter(r);
    if (!combo)
        return false;

    // A row the program does not know has no conversion or list to show a value by.
    if (!RowKnown(m, r, shell().identity.oldAmpSoftVer)) {
        ShowNoValue(m, r, *combo);
        SetStatusPanel(RowNotKnownText(label(m, r)));
        return false;
    }
    if (isTemperature(m, r))
        value -= kTemperatureOffset;

    if (combo->isNumericRow()) {
        std::optional<QString> text = ShownTextOfRaw(m, r, double(value));
        const std::optional<double> d = displayResolution(m, r);
        if (text && m == kDiagnosticsMenu && number(m, r, ParamColumn::resolution) == kDiagnosticsMilli) {
            const QString picture = value / kDiagnosticsMilli >= 100.0 ? QStringLiteral("0.00") : QStringLiteral("0.000");
            text = FormatPicture(double(value) * *displayFactor(m, r) / *d, picture);
        }
        if (!text) {
            ShowNoValue(m, r, *combo);
            return false;
        }
        table().set(m, r, ParamColumn::WorkingValue, ParamCell(double(value)));
        table().set(m, r, ParamColumn::ConfirmedValue, ParamCell(double(value)));
        combo->setText(*text);
        return true;
    }
    // A value the list has no entry for is no entry of it: the row shows none.
    if (value < 0 || !combo->setListIndex(value)) {
        ShowNoValue(m, r, *combo);
        return false;
    }
    table().set(m, r, ParamColumn::WorkingValue, ParamCell(double(value)));
    table().set(m, r, ParamColumn::ConfirmedValue, ParamCell(double(value)));
    return true;
}

bool ParameterRead(int StartParam, int EndParam, int formNo, ParameterScreen& formName, bool oldAmpSoftVer)
{
    BusyPointer pointer;
    ScreenInUse use(formName);
    if (!core().gbTimeOut)
        return false;
    if (StartParam < 0 || StartParam > kMaxRowIndex || EndParam < 0 || EndParam > kMaxRowIndex) {
        runTimeErrorBox(QStringLiteral("Overflow"));
        return false;
    }

    int errors = 0;
    for (int i = StartParam; i <= EndParam; ++i) {
        if (!formName.cboParameter(i)) {
            runTimeErrorBox(kNoControlText.arg(i));
            return false;
        }
        int32_t address = RowAddress(formNo, i, oldAmpSoftVer);
        if (formName.Visible() && address != 0
            && RefuseRowNotKnown(formNo, i, *formName.cboParameter(i), oldAmpSoftVer, RowAccess::Read)) {
            // Nothing is asked for a row whose register or kind would be a guess.
            ++errors;
        } else if (formName.Visible() && address != 0) {
            const QString text = label(formNo, i);
            formName.cboParameter(i)->setBackColor(kRowBusy);
            SetStatusPanel(QStringLiteral("Querying ") + text);
            address = Ver2AdjustedRegister(formNo, address, oldAmpSoftVer, ver2Mode());
            for (int attempt = 1; attempt <= kParameterIOTries; ++attempt) {
                const bool built = CMD3PackData(shell().glDeviceID, address, 1);
                if (built && QueryModBus(core().gbyTxBuf, kSingleReadReplyBytes) == kQueryValid) {
                    SetStatusPanel(QStringLiteral("Read from ") + text + QStringLiteral("- was Successful"));
                    int32_t value = RowValueOfWord(formNo, i, MakeWord(replyByte(3), replyByte(4)));
                    const bool shown = ParameterUpdate(i, value, formNo, formName);
                    if (ParamComboBox* combo = formName.cboParameter(i))
                        combo->setBackColor(shown ? kRowOk : kRowFailed);
                    if (!shown)
                        ++errors;
                    break;
                }
                const bool refused = !built && packRefused();
                if (attempt == kParameterIOTries || refused) {
                    SetStatusPanel(QStringLiteral("Failed Reading ") + text
                           + (refused ? QStringLiteral(" - ") + core().lastFailureText : QString()));
                    if (ParamComboBox* combo = formName.cboParameter(i)) {
                        ShowNoValue(formNo, i, *combo);
                        combo->setBackColor(kRowFailed);
                    }
                    ++errors;
                }
                if (refused)
                    break;  // a request that cannot be built stays so; nothing to wait for
                WaitMs(GetRetryWait());
            }
        }
        if (ParamComboBox* combo = formName.cboParameter(i))
            combo->setTag(kTagFalse);
        if (slowPath() && i < EndParam)
            WaitMs(kModemRowPauseMs);
    }
    return errors == 0;
}

bool BlockRead(int noOfRegs, int NoOfParams, int32_t StartAdds, int StartParam, int formNo,
               ParameterScreen& formName, bool oldAmpSoftVer)
{
    const bool diagnostics = formNo == kDiagnosticsMenu;
    BusyPointer pointer(!diagnostics);
    ScreenInUse use(formName);
    if (!diagnostics)
        SetStatusPanel(QStringLiteral("Reading parameters for ") + formName.Caption() + QStringLiteral("..."));

    const int16_t expected = int16_t(noOfRegs * 2 + 5);
    const int lastRow = StartParam + NoOfParams - 1;
    for (int attempt = 1; attempt <= kParameterIOTries; ++attempt) {
        if (!CMD3PackData(shell().glDeviceID, StartAdds, int16_t(noOfRegs))) {
            if (packRefused())
                break;
            WaitMs(GetRetryWait());
            continue;
        }
        if (QueryModBus(core().gbyTxBuf, expected) == kQueryValid) {
            if (diagnostics) {
                const std::optional<int32_t> cycleUnit = formName.glFirstDevId();
                // The user chose another unit while the reply was awaited: the reply is not the
                // cycle's any more, and nothing of it may be taken for the new unit.
                if (cycleUnit && *cycleUnit != shell().glDeviceID)
                    return false;
            }
            const int lastByte = 2 + 2 * noOfRegs;  // index of the last data byte
            for (int r = StartParam; r <= lastRow; ++r) {
                int k = 0;
                if (!oldAmpSoftVer) {
                    const int32_t a = RoundToLong(number(formNo, r, ParamColumn::AddressDecNew)).value_or(0);
                    if (a >= StartAdds + noOfRegs)
                        continue;
                    k = (a - StartAdds) * 2 + 3;
                } else {
                    k = RoundToLong(number(formNo, r, ParamColumn::StringPos)).value_or(0);
                    if (k <= 2)
                        continue;
                }
                // A row whose register lies below the block or whose bytes lie outside the
                // reply is not in this block.
                if (k < 3 || k + 1 > lastByte)
                    continue;
                if (!formName.cboParameter(r))
                    continue;
                int32_t value = RowValueOfWord(formNo, r, MakeWord(replyByte(k), replyByte(k + 1)));
                const bool shown = ParameterUpdate(r, value, formNo, formName);
                if (ParamComboBox* combo = formName.cboParameter(r))
                    combo->setBackColor(shown ? kRowOk : kRowFailed);
                if (shown)
                    SetStatusPanel(QString());
            }
            return true;
        }
        if (attempt == kParameterIOTries) {
            for (int r = StartParam; r <= lastRow; ++r) {
                if (ParamComboBox* combo = formName.cboParameter(r)) {
                    ShowNoValue(formNo, r, *combo);
                    combo->setBackColor(kRowFailed);
                }
            }
            SetStatusPanel(formName.Caption() + QStringLiteral(": Unable to read successfully..."));
        }
        WaitMs(GetRetryWait());
    }
    return false;
}

bool MaxCarriesLongRange(int menuNo, int row)
{
    return shell().identity.maxScaledForLongRange && menuNo >= 0 && menuNo <= kLastLongRangeMenu && row >= 0
        && row <= kLastLongRangeRow;
}

NumberRule RowNumberRule(int formNo, int row)
{
    const ParamCell& picture = cell(formNo, row, ParamColumn::dataFormat);
    return picture.isText() && !picture.toText().trimmed().isEmpty() && !picture.toText().contains(QLatin1Char('.'))
               ? NumberRule::WholeTyped
               : NumberRule::Decimal;
}

QString WholeRowRefusalText(const QString& caption, const QString& entry)
{
    return QStringLiteral("Error writing ") + caption + entry.trimmed()
        + QStringLiteral(",  Data must be a whole number. Nothing was sent.");
}

namespace {

// The number of a typed entry as the row shows it, the row then showing the entry in its
// picture; nullopt when the entry is refused, said on panel 1.
std::optional<double> TypedEntry(ParamComboBox& combo, const QString& caption, int m, int r)
{
    const QString text = combo.Text();
    if (text.trimmed().isEmpty()) {
        // An empty entry writes nothing, and says so; the row shows what the unit holds.
        SetStatusPanel(QStringLiteral("Error writing ") + caption + QStringLiteral(",  Data is empty. Nothing was sent."));
        return std::nullopt;
    }
    // The whole entry is the number ("," read as "."): "4abc" is refused, not cut to 4.
    const std::optional<double> typed = NumericText(text);
    if (!typed) {
        SetStatusPanel(ConvertFailedText(text));
        return std::nullopt;
    }
    // A whole-number row refuses a fraction ("1,5" s is no 2 s) and a decimal mark.
    if (RowNumberRule(m, r) == NumberRule::WholeTyped && !NumericText(text, NumberRule::WholeTyped)) {
        SetStatusPanel(WholeRowRefusalText(caption, text));
        return std::nullopt;
    }
    const double n = *typed;
    combo.setText(FormatPicture(n, cell(m, r, ParamColumn::dataFormat).toText()));
    return n;
}

// ",  Data must be between" and the limits as the user types them: a temperature row takes
// degrees Celsius, a distance row of a long-range unit its quarter resolution.
QString LimitsText(int m, int r, double low, double high, double factor, double storedResolution)
{
    double limitScale = factor;
    if (longRangeDistance(m, r))
        limitScale *= 4.0;
    const auto named = [&](double limit) {
        return isTemperature(m, r) ? TemperatureShownLimit(limit, storedResolution) : limit * limitScale;
    };
    return QStringLiteral(",  Data must be between ") + FormatGeneral(named(low)) + QStringLiteral(" and ")
        + FormatGeneral(named(high));
}

}  // namespace

namespace {

// A row's entry as ParamWrFormat checks it: the row, its limits in the row's base unit and the
// refusals, each of which puts back what the row showed before the entry.
struct EntryCheck {
    ParamComboBox& combo;
    ParamLabel& caption;
    int m;
    int r;
    double factor;
    double storedResolution;
    double low;
    double high;
    // What the row showed before the entry (the entry is shown in the row's picture before its
    // limits are checked).
    std::optional<QString> shownBefore;

    void revert() const { revertRow(combo, m, r, shownBefore); }
    void refuseLimits() const
    {
        SetStatusPanel(QStringLiteral("Error writing ") + caption.Caption() + combo.Text()
                       + LimitsText(m, r, low, high, factor, storedResolution));
        revert();
    }
    void refuseRegister(double value) const
    {
        // Limits that the register cannot hold after scaling: refused, never sent.
        SetStatusPanel(QStringLiteral("Error writing ") + caption.Caption() + combo.Text()
               + QStringLiteral(",  Data does not fit the register: the value to write, ") + FormatGeneral(value)
               + QStringLiteral(", is outside 0 to 65535. Nothing was sent."));
        revert();
    }
};

// The register value a numeric row's typed entry stands for, scaled by the display resolution d
// but before the temperature offset and the factor; nullopt when the entry is refused (said on
// panel 1). A percent row's limits are checked here, which limitsChecked tells.
std::optional<double> TypedWorkingValue(const EntryCheck& check, double d, bool& limitsChecked)
{
    ParamComboBox& combo = check.combo;
    const bool empty = combo.Text().trimmed().isEmpty();
    const std::optional<double> typed = TypedEntry(combo, check.caption.Caption(), check.m, check.r);
    if (!typed) {
        check.revert();
        if (empty)
            combo.setBackColor(kRowFailed);
        return std::nullopt;
    }
    if (!IsCountPercentRow(check.m, check.r))
        return RoundHalfEven(*typed * d);
    // The radar's percent rows: the limits are the percentage's, the register takes the count.
    if (!(*typed >= check.low && *typed <= check.high)) {
        check.refuseLimits();
        return std::nullopt;
    }
    const std::optional<int32_t> count = CountFromPercent(float(*typed));
    if (!count) {
        check.refuseRegister(*typed);
        return std::nullopt;
    }
    limitsChecked = true;
    return double(*count);
}

}  // namespace

bool ParamWrFormat(int paramNo, int formNo, ParameterScreen& formName)
{
    const int m = formNo;
    const int r = paramNo;
    ParamComboBox* combo = formName.cboParameter(r);
    ParamLabel* caption = formName.labParameter(r);
    const std::optional<double> d = displayResolution(m, r);
    const std::optional<double> factor = displayFactor(m, r);
    if (!combo || !caption || !d || !factor)
        return false;
    const double storedResolution = number(m, r, ParamColumn::resolution);
    const std::optional<QString> shownBefore = combo->ShownText();

    const double low = number(m, r, ParamColumn::min);
    double high = number(m, r, ParamColumn::max);
    if (MaxCarriesLongRange(m, r))
        high /= 4.0;
    const EntryCheck check{*combo, *caption, m, r, *factor, storedResolution, low, high, shownBefore};

    double working = 0.0;  // the register value the entry stands for
    bool limitsChecked = false;
    if (combo->isNumericRow()) {
        const std::optional<double> typedWorking = TypedWorkingValue(check, *d, limitsChecked);
        if (!typedWorking)
            return false;
        working = *typedWorking;
    } else {
        working = combo->ListIndex();
    }
    if (!limitsChecked) {
        working += temperatureOffset(m, r);
        working /= *factor;
    }

    // Nothing to write only when the unit confirmed this very value: a row whose table was
    // loaded again since (an identification loads the model's map afresh) holds no confirmed
    // value, and its empty cell is no 0 that an entry of 0 would match.
    const std::optional<int32_t> raw = RoundToLong(working);
    if (raw && cell(m, r, ParamColumn::ConfirmedValue).isNumber() && double(*raw) == confirmedRaw(m, r)) {
        table().set(m, r, ParamColumn::WorkingValue, cell(m, r, ParamColumn::ConfirmedValue));
        combo->setBackColor(kRowOk);
        return false;
    }

    // The limits in the row's base unit (raw / column 6). The long-range x 4 that the
    // identification put into the max cell is taken out again: a distance row of a long-range
    // unit is scaled once, by its quarter resolution, and no other row is scaled at all.
    const double shown = working / storedResolution;
    if (!limitsChecked && !(shown >= low && shown <= high)) {
        check.refuseLimits();
        return false;
    }
    if (!raw || *raw < 0 || *raw > kRegisterMax) {
        check.refuseRegister(working);
        return false;
    }
    table().set(m, r, ParamColumn::WorkingValue, ParamCell(working - temperatureOffset(m, r)));
    return true;
}

namespace {

// Why a row's value is not sent, before anything is sent: a row never read, or a value the
// register cannot hold; empty when it may be sent.
QString RefusalBeforeSending(bool hasValue, const std::optional<int32_t>& value, double registerValue, int32_t address)
{
    if (const QString why = RowWriteRefusal(); !why.isEmpty())
        return why;
    if (!hasValue)
        return QStringLiteral("No value has been read for it yet; nothing was sent.");
    if (!value)
        return QStringLiteral("Value %1 does not fit register %2 (0 to 65535); nothing was sent.")
            .arg(FormatGeneral(registerValue))
            .arg(address);
    return QString();
}

}  // namespace

// A write that got no good reply, or was never sent. Without a reply the unit may have taken the
// value and only its answer was lost: the register is read back, and the row shows what the unit
// holds. When the read fails too, what the unit holds is not known (a slow unit may still act on
// the write): the row shows no value, and no later write sends one until the row is read or typed
// again. A unit that refused did not act, and a request never built never went out: the row shows
// the last confirmed value again. A row never read has none: it stays without a value (and
// empty), so no later write sends one. The value the read-back found, when it succeeded.
std::optional<int32_t> ShowWhatTheUnitHolds(int i, int formNo, ParameterScreen& formName, int32_t address, bool refused)
{
    const bool mayHaveActed = !refused && !unitRefused();
    const std::optional<int32_t> held = mayHaveActed ? readBack(address) : std::nullopt;
    const std::optional<int32_t> confirmed = !mayHaveActed && cell(formNo, i, ParamColumn::ConfirmedValue).isNumber()
                                                 ? RoundToLong(confirmedRaw(formNo, i))
                                                 : std::nullopt;
    if (held) {
        int32_t back = RowValueOfWord(formNo, i, *held);
        ParameterUpdate(i, back, formNo, formName);
    } else if (confirmed) {
        int32_t back = *confirmed;
        ParameterUpdate(i, back, formNo, formName);
    } else {
        if (mayHaveActed)
            table().set(formNo, i, ParamColumn::ConfirmedValue, ParamCell());
        table().set(formNo, i, ParamColumn::WorkingValue, cell(formNo, i, ParamColumn::ConfirmedValue));
        if (ParamComboBox* combo = formName.cboParameter(i)) {
            if (combo->isNumericRow())
                combo->setText(QString());
            else
                combo->setListIndex(-1);
        }
    }
    return held;
}

namespace {

// Writes row i at `address` (tries, read-back, the row's colour and panel 1); whether the unit
// confirmed it.
bool WriteRow(int i, int formNo, ParameterScreen& formName, bool oldAmpSoftVer, int32_t address)
{
    const QString text = label(formNo, i);
    formName.cboParameter(i)->setBackColor(kRowBusy);
    SetStatusPanel(QStringLiteral("Writing to ") + text);
    bool result = false;
    // A row never read has no value to write: nothing is sent for it.
    const bool hasValue = cell(formNo, i, ParamColumn::WorkingValue).isNumber();
    const double registerValue = number(formNo, i, ParamColumn::WorkingValue) + temperatureOffset(formNo, i);
    std::optional<int32_t> value = RoundToLong(registerValue);
    address = Ver2AdjustedRegister(formNo, address, oldAmpSoftVer, ver2Mode());

    // A value the register cannot hold, or a row never read, is never sent.
    QString refusal = RefusalBeforeSending(hasValue, value, registerValue, address);
    // A single-bit row changes its bit of the word the register holds now, and nothing else.
    if (refusal.isEmpty() && RowBit(formNo, i)) {
        if (const std::optional<int32_t> held = readRowWord(address))
            value = WordOfRowValue(formNo, i, *value, *held);
        else
            refusal = QStringLiteral("The register could not be read; nothing was sent.");
    }
    if (!refusal.isEmpty()) {
        core().lastFailure = ExchangeFailure::Refused;
        core().lastFailureText = refusal;
    }
    for (int attempt = 1; attempt <= kParameterIOTries; ++attempt) {
        if (refusal.isEmpty()) {
            const bool built = CMD6PackData(shell().glDeviceID, kFnWrite, address, *value);
            if (built && QueryModBus(core().gbyTxBuf, kWriteReplyBytes) == kQueryValid) {
                SetStatusPanel(QStringLiteral("Successful in writing to ") + text);
                int32_t echo = RowValueOfWord(formNo, i, MakeWord(replyByte(4), replyByte(5)));
                result = ParameterUpdate(i, echo, formNo, formName);
                break;
            }
            if (!built && packRefused())
                refusal = core().lastFailureText;  // the packer's reason
        }
        if (attempt == kParameterIOTries || !refusal.isEmpty()) {
            // A write whose answer was lost but which the unit took is done: the read-back
            // found the value sent.
            const std::optional<int32_t> held = ShowWhatTheUnitHolds(i, formNo, formName, address, !refusal.isEmpty());
            result = refusal.isEmpty() && held && value && *held == *value;
            if (result)
                SetStatusPanel(QStringLiteral("Successful in writing to ") + text);
        }
        if (!refusal.isEmpty())
            break;  // what cannot be built is not tried again
        WaitMs(GetRetryWait());
    }

    ParamComboBox* combo = formName.cboParameter(i);
    if (!result) {
        SetStatusPanel(QStringLiteral("Failed Writing to ") + text
                       + (refusal.isEmpty() ? QString() : QStringLiteral(" - ") + refusal));
        if (combo)
            combo->setBackColor(kRowFailed);
    } else {
        if (combo)
            combo->setBackColor(kRowWritten);
        // Not after a write to the command or pause status register.
        ShowPausedNoteAfterChange(shell().glDeviceID, address, text, DeviceIdList::instance().Text());
    }
    return result;
}

}  // namespace

bool ParameterWrite(int StartParam, int EndParam, int formNo, ParameterScreen& formName, bool oldAmpSoftVer)
{
    BusyPointer pointer;
    ScreenInUse use(formName);
    if (!core().gbTimeOut)
        return false;

    bool result = false;
    for (int i = StartParam; i <= EndParam; ++i) {
        if (!formName.cboParameter(i))
            return result;  // a row the screen does not have ends the operation
        if (formName.cboParameter(i)->showsNotApplicable()) {
            // A row that does not apply shows no value: what its cell holds (a read the screen
            // did not show, a live reading) was never seen or chosen, and is not sent.
            formName.cboParameter(i)->setTag(kTagFalse);
            continue;
        }
        const int32_t oldMapAddress = RoundToLong(number(formNo, i, ParamColumn::AddressDec)).value_or(0);
        const int32_t address = RowAddress(formNo, i, oldAmpSoftVer);
        if (oldMapAddress != 0 && address != 0
            && RefuseRowNotKnown(formNo, i, *formName.cboParameter(i), oldAmpSoftVer, RowAccess::Write)) {
            // Its register or kind would be a guess: nothing is sent, and the row shows no value.
            result = false;
        } else if (oldMapAddress != 0 && address != 0) {
            result = WriteRow(i, formNo, formName, oldAmpSoftVer, address);
        }
        if (ParamComboBox* combo = formName.cboParameter(i))
            combo->setTag(kTagFalse);
    }
    return result;
}

bool allowInput2Tbl(int16_t iRow, int16_t icol, int16_t iVesselId)
{
    constexpr int16_t kFreeTable = 200;
    constexpr int16_t kLastPoint = 32;
    if (iRow == 0 || icol == 0)
        return false;
    if (iVesselId == kFreeTable) {
        if (iRow == 1 && icol == 1) {
            SetStatusPanel(QStringLiteral("This value must be = LowLevel - HiLevel."));
            return false;
        }
        if (iRow == 1 && icol == 2) {
            SetStatusPanel(QStringLiteral("This value must be = 100%."));
            return false;
        }
        if (iRow == 1 && icol == 3) {
            SetStatusPanel(QStringLiteral("This value must be = FSV."));
            return false;
        }
        if (iRow == kLastPoint && icol == 1) {
            SetStatusPanel(QStringLiteral("This value must be = 0."));
            return false;
        }
        return true;
    }
    if (iRow == 1 || iRow == 2 || iRow == kLastPoint) {
        SetStatusPanel(QStringLiteral("Critical Point is Locked"));
        return false;
    }
    if (icol == 3) {
        SetStatusPanel(QStringLiteral("This value cannot be changed."));
        return false;
    }
    return true;
}

void RevertRow(ParamComboBox& combo, int formNo, int paramNo)
{
    revertRow(combo, formNo, paramNo, combo.ShownText());
}

}  // namespace vz
