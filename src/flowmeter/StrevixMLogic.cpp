/*
 * Runs the totaliser settings window without its widgets: it reads the mode, reset, interval and
 * clock registers into rows, writes changed rows back and drives the totaliser log. An edit passes
 * through cboParameter_Change, which only marks the row, and cboParameter_Validate, which compares
 * it with last_ and has writeRow send it. The total mode decides which rows are visible and the
 * reset mode which are enabled, so the modes are read before the rest. Register waits can let
 * other events in, so handlers hold a Busy and test a QPointer to themselves before going on.
 */
#include "flowmeter/StrevixMLogic.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "shell/LaterServices.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "flowmeter/FlowClockWrites.h"
#include "flowmeter/FlowRegisters.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"

#include <QPointer>

#include <cmath>

namespace vz {

namespace {

constexpr int16_t kStrevixMLogicTries = 3;
constexpr int32_t RegResetMode = 92;
constexpr int32_t RegTotalMode = 93;
constexpr int kTotalModeBit = 0;
constexpr int kMaxIntervalBit = 2;
constexpr int32_t kLowLevelRegister = 12;
constexpr int kTotalResetVolRegisters = 4;
constexpr double kVolumeLimit = 9.9999999999999E16;
const QString kTagChanged = QStringLiteral("Changed");
const QString kVolName = QStringLiteral("Total Reset Vol");

int32_t deviceId()
{
    return shell().glDeviceID;
}

int32_t modelCode()
{
    return shell().identity.ModelCode;
}

// HART and the link server: no clock set, no totaliser clearing, no reset time, no log.
bool restrictedLink()
{
    return shell().gbyCommType >= 4;
}

// The one register just read.
int32_t wordRead()
{
    const QByteArray& rx = core().gbyRxBuf;
    // The value sits in bytes 3 and 4 of the shared receive buffer, so this must be called right
    // after a successful readOne, before another exchange overwrites it. A reply shorter than five
    // bytes gives -1.
    return rx.size() >= 5 ? MakeWord(uint8_t(rx[3]), uint8_t(rx[4])) : -1;
}

bool readOne(int32_t address)
{
    return ReadRegistersRetry(deviceId(), address, 1, kStrevixMLogicTries, GetRetryWait());
}

// "hh:mm:ss" or "dd/mm/yy" of a checked entry: each part as a whole number of two digits at least.
QString entryText(const QString& text, QChar separator)
{
    // The result serves as both the shown text and the last value, so it has one fixed form:
    // "7:5:0" becomes "07:05:00".
    QStringList parts;
    for (const QString& part : text.split(separator))
        parts << TwoDigits(int(RoundHalfEven(LeadingDecimal(part))));
    return parts.join(separator);
}

}  // namespace

// Counts a running handler, so that the window is not destroyed under it.
class StrevixMLogic::Busy {
public:
    explicit Busy(StrevixMLogic& logic) : logic_(&logic) { ++logic.busy_; }
    ~Busy()
    {
        // Handlers nest, for instance a double-click that ends up in a full read, so idle is
        // emitted only when the outermost one finishes. The QPointer turns null if the logic
        // object has gone meanwhile, and the count is then left alone.
        if (logic_ && --logic_->busy_ == 0)
            emit logic_->idle();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    QPointer<StrevixMLogic> logic_;
};

StrevixKey StrevixKeyPress(QChar typed)
{
    const char16_t u = typed.unicode();
    if (u == kKeyEnter)
        return {StrevixKey::NextControl, QChar()};
    // Dates and times are typed with ":" and "/"; every other key is a number box's.
    if (typed == QLatin1Char(':') || typed == QLatin1Char('/'))
        return {StrevixKey::Pass, typed};
    // Characters beyond ASCII are dropped before the code is narrowed to the 16-bit key that the
    // number filter takes.
    if (u > 0x7F)
        return {StrevixKey::Drop, QChar()};
    auto key = int16_t(u);
    // The filter works through its argument: it sets the key to 0 to refuse it, and whatever it
    // leaves there is the character passed on.
    NumberKeyPress(key);
    return key == 0 ? StrevixKey{StrevixKey::Drop, QChar()} : StrevixKey{StrevixKey::Pass, QChar(char16_t(key))};
}

StrevixMLogic::StrevixMLogic(TotaliserLog::Opener opener, QObject* parent)
    : QObject(parent)
    , log_(opener ? std::make_unique<TotaliserLog>(std::move(opener)) : std::make_unique<TotaliserLog>())
{
    connect(&tmrLog_, &ClockTimer::timeout, this, &StrevixMLogic::tmrLog_Timer);
}

StrevixMLogic::~StrevixMLogic() = default;

QStringList StrevixMLogic::listEntries(int row)
{
    if (row == ResetMode)
        return {QStringLiteral("OFF"), QStringLiteral("Volume"), QStringLiteral("Time"), QStringLiteral("Vol-Time")};
    if (row == TotalMode || row == MaxInterval)
        return {QStringLiteral("Disable"), QStringLiteral("Enable")};
    return {};
}

// ---- Row helpers

void StrevixMLogic::setText(int row, const QString& text)
{
    // A text set by the program marks the row as changed just as typing does. Reads therefore also
    // update last_, or clear the tag, so that validation does not send the value back to the unit.
    StrevixRow& r = c_.rows[size_t(row)];
    if (r.text != text) {
        r.text = text;
        r.tag = kTagChanged;
        if (isListRow(row))
            r.listIndex = int(listEntries(row).indexOf(text));
    }
    update();
}

void StrevixMLogic::setListIndex(int row, int index)
{
    const QStringList entries = listEntries(row);
    setText(row, index >= 0 && index < entries.size() ? entries[index] : QString());
    // The index is set again because setText leaves it alone when the text stays the same. An
    // index outside the list, such as a reset mode of 7 from the unit, shows as an empty text with
    // index -1.
    c_.rows[size_t(row)].listIndex = index >= 0 && index < entries.size() ? index : -1;
    update();
}

void StrevixMLogic::setColour(int row, uint32_t colour)
{
    c_.rows[size_t(row)].colour = colour;
    update();
}

void StrevixMLogic::setCommandsEnabled(bool enabled)
{
    c_.commandEnabled.fill(enabled);
    // The restricted commands are switched off after the general fill, so no caller can enable
    // them on such a link by enabling everything.
    if (restrictedLink())
        for (StrevixCommand cmd : {StrevixCommand::EnableResetTime, StrevixCommand::ClrTot, StrevixCommand::ClrTotM,
                                   StrevixCommand::ClockSet, StrevixCommand::Log})
            c_.commandEnabled[size_t(cmd)] = false;
    update();
}

QString StrevixMLogic::volumeText(double raw, const QString& format) const
{
    // Raw volumes count ten-thousandths of the base unit: 25000 with a unit factor of 1 is shown
    // as 2.5.
    return FormatPicture(raw / 10000 * GetTotalUnitFactor(), format);
}

// ---- Life cycle

void StrevixMLogic::Form_Load()
{
    Busy busy(*this);
    static const char* const captions[kRowCount] = {"Total Mode:",      "Reset Mode:",        "Vol:",
                                                    "Time(hh:mm:ss):",  "Max Interval:",      "MaxTime(hh:mm:ss):",
                                                    "Time(hh:mm:ss):",  "Date(dd/mm/yy):"};
    for (int i = 0; i < kRowCount; ++i) {
        c_.rows[size_t(i)].caption = QString::fromLatin1(captions[i]);
        // "-1" stands for "nothing known yet". Validation tests for it, so that a refused first
        // entry is not replaced by a value the unit never gave.
        last_[size_t(i)] = QStringLiteral("-1");
    }
    sVolFormat_ = GetTotalUnitIndex() == 2 ? QStringLiteral("0.0") : QStringLiteral("0.0000");
    update();
    cmdReadAll_Click();
}

void StrevixMLogic::Form_Activate()
{
    // An activation while an operation of the window runs (its waits let the window system's
    // focus changes through) changes nothing: that operation reads the unit already.
    if (unloaded_ || busy_ > 0)
        return;
    Busy busy(*this);
    QPointer<StrevixMLogic> self(this);
    sVolFormat_ = GetTotalUnitIndex() == 2 ? QStringLiteral("0.0") : QStringLiteral("0.0000");
    // Form_Deactivate stops the timer without ending the log, so a log that is still running
    // resumes its ticks here.
    if (c_.logPressed && log_->isLogging())
        tmrLog_.start(core().glPollInterval);
    shell().gFormOpen[kWindowNumber] = kWindowNumber;
    log_->resetCount();
    lowLevel_ = TotaliserLowLevel();
    c_.rows[Volume].caption = QStringLiteral("Vol(") + GetTotalUnitAbbr() + QStringLiteral("):");
    // The last volume is kept raw, so it can be shown again in the unit now selected without
    // another read.
    if (LeadingDecimal(last_[Volume]) > 0)
        setText(Volume, volumeText(LeadingDecimal(last_[Volume]), sVolFormat_));
    update();
    // The low level is read for the log, which receives it with each cycle. A failed read is
    // reported and leaves the fresh record from TotaliserLowLevel without a value from the unit.
    if (readOne(kLowLevelRegister)) {
        lowLevel_.mm = wordRead();
        lowLevel_.read = true;
    } else {
        AppendStatusPanel(QStringLiteral("Read low level failed."));
    }
    if (!self)
        return;
    setCommandsEnabled(true);
    if (restrictedLink())
        c_.rows[ResetTime].visible = false;
    update();
}

void StrevixMLogic::Form_Deactivate()
{
    tmrLog_.stop();
}

void StrevixMLogic::Form_Unload()
{
    // The guard makes a second unload harmless, and the flag also turns away the row handlers and
    // log ticks that arrive after closing.
    if (unloaded_)
        return;
    unloaded_ = true;
    tmrLog_.stop();
    log_->stop();
    shell().gFormOpen[kWindowNumber] = 0;
}

// ---- Reads

bool StrevixMLogic::ReadTotalMode()
{
    // Both flags are cleared first, so a failed read counts as totaliser off and hides the rows
    // that depend on it.
    iTotalMode_ = 0;
    iMaxIntervalOn_ = 0;
    SetStatusPanel(QStringLiteral("Reading Total Mode..."));
    if (readOne(RegTotalMode)) {
        // The low byte carries both settings: bit 0 is the totaliser and bit 2 the maximum
        // interval. A value of 5 turns both on, 4 only the interval.
        const int b = wordRead() & 0xFF;
        iTotalMode_ = b & 1;
        iMaxIntervalOn_ = (b & 4) / 4;
        SetStatusPanel(QStringLiteral("Setting parameters' display status..."));
        ShowTotaliserRows();
        EnableMaxIntervalRow(MaxInterval);
        setListIndex(TotalMode, iTotalMode_);
        setColour(TotalMode, kStrevixGreen);
        if (iTotalMode_ == 1) {
            setListIndex(MaxInterval, iMaxIntervalOn_);
            setColour(MaxInterval, kStrevixGreen);
        }
        SetStatusPanel(QStringLiteral("Reading of Total Mode was successful."));
        return true;
    }
    SetStatusPanel(QStringLiteral("Reading of Total Mode failed."));
    setListIndex(TotalMode, 0);
    setColour(TotalMode, kStrevixRed);
    ShowTotaliserRows();
    AppendStatusPanel(QStringLiteral(" Error"));
    return false;
}

bool StrevixMLogic::ReadResetMode()
{
    // The mode is cleared before the read, so a failure disables both the volume and the time row
    // instead of leaving them as an earlier mode set them.
    iResetMode_ = 0;
    SetStatusPanel(QStringLiteral("Reading Reset Mode..."));
    if (readOne(RegResetMode)) {
        iResetMode_ = wordRead() & 0xFF;
        setListIndex(ResetMode, iResetMode_);
        SetStatusPanel(QStringLiteral("Setting Reset Mode..."));
        EnableResetRows(ResetMode);
        setColour(ResetMode, kStrevixGreen);
        SetStatusPanel(QStringLiteral("Reading of Reset Mode was successful."));
        return true;
    }
    SetStatusPanel(QStringLiteral("Reading of Reset Mode failed."));
    iResetMode_ = 0;
    EnableResetRows(ResetMode);
    setColour(ResetMode, kStrevixRed);
    AppendStatusPanel(QStringLiteral(" Error"));
    return false;
}

bool StrevixMLogic::ReadResetTime()
{
    if (restrictedLink()) {
        setText(ResetTime, QStringLiteral("N/A"));
        setColour(ResetTime, kStrevixNotAvailable);
        return false;
    }
    bool ok = true;
    QString text;
    // The registers are read from the highest down because the text starts with the hour. Each low
    // byte is BCD, so printing it in hexadecimal gives its decimal digits: 0x23 becomes "23". A
    // part that cannot be read shows as 00 and turns the whole row red, but the other parts are
    // still read.
    for (int32_t address : {RegResetTime + 2, RegResetTime + 1, RegResetTime}) {
        if (readOne(address))
            text += QStringLiteral("%1").arg(wordRead() & 0xFF, 2, 16, QLatin1Char('0')).toUpper() + QLatin1Char(':');
        else {
            text += QStringLiteral("00:");
            ok = false;
        }
    }
    text.chop(1);
    setText(ResetTime, text);
    setColour(ResetTime, ok ? kStrevixGreen : kStrevixRed);
    return ok;
}

void StrevixMLogic::ShowTotaliserRows()
{
    for (int i = ResetMode; i <= MaxTime; ++i)
        c_.rows[size_t(i)].visible = iTotalMode_ == 1 && !(i == ResetTime && restrictedLink());
    update();
    // With the clock frame open, this click closes it and sends nothing, because the handler
    // toggles. The clock rows are thus hidden whenever the totaliser rows are laid out again.
    if (c_.clockFrameVisible)
        cmdClockSet_Click();
}

void StrevixMLogic::EnableResetRows(int row)
{
    // The rows are found by position: the volume row must directly follow the reset mode row, and
    // the reset time row must come next. Mode 1 enables the volume, mode 2 the time and mode 3
    // both.
    c_.rows[size_t(row + 1)].enabled = iResetMode_ == 1 || iResetMode_ == 3;
    c_.rows[size_t(row + 2)].enabled = iResetMode_ == 2 || iResetMode_ == 3;
    update();
}

void StrevixMLogic::EnableMaxIntervalRow(int row)
{
    c_.rows[size_t(row + 1)].enabled = iMaxIntervalOn_ == 1;
    update();
}

double StrevixMLogic::readVolume(const QString& format)
{
    const double raw = ReadMultiRegisterValue(RegTotalResetVol, kTotalResetVolRegisters, kVolName);
    // A negative result means the read failed. The row then keeps its old text and only turns red,
    // and the caller gets the negative value.
    if (raw >= 0) {
        setText(Volume, volumeText(raw, format));
        setColour(Volume, kStrevixGreen);
    } else {
        setColour(Volume, kStrevixRed);
    }
    return raw;
}

// One row read as its double-click reads it; the volume read is returned through last_.
void StrevixMLogic::readRow(int row)
{
    // The getter returns what the preceding ReadDeviceDateTime fetched, so it is called only after
    // that succeeds. Time and date rows share this path and differ in the getter.
    auto readBlock = [this](int r, int32_t start, const QString& name, bool dateTime, auto getter) {
        if (ReadDeviceDateTime(start, name, dateTime)) {
            setText(r, getter());
            setColour(r, kStrevixGreen);
        } else {
            setColour(r, kStrevixRed);
        }
    };
    double raw = -1;
    switch (row) {
    case TotalMode:
        // While the totaliser counts as off, its other rows have not been read, so a full read is
        // made in case the unit has been switched on since.
        if (iTotalMode_ == 1)
            ReadTotalMode();
        else
            cmdReadAll_Click();
        break;
    case ResetMode: ReadResetMode(); break;
    case Volume: raw = readVolume(QStringLiteral("0.0000")); break;
    case ResetTime: ReadResetTime(); break;
    // The interval flag lives in the same register as the total mode, so reading that register
    // refreshes both rows.
    case MaxInterval: ReadTotalMode(); break;
    case MaxTime: readBlock(row, RegMaxInterval, QStringLiteral("Max Interval Time"), false, GetIntervalTime); break;
    case ClockTime: readBlock(row, RegClockNow, QStringLiteral("current time"), true, GetNewTime); break;
    case ClockDate: readBlock(row, RegClockNow, QStringLiteral("current date"), true, GetNewDate); break;
    default: return;
    }
    takeLastValue(row, raw);
}

void StrevixMLogic::takeLastValue(int row, double rawVolume)
{
    const StrevixRow& r = c_.rows[size_t(row)];
    // The volume is remembered as its raw number, independent of unit and format, with a failed
    // read kept as 0. List rows remember their index and the remaining rows their trimmed text.
    if (row == Volume)
        last_[size_t(row)] = FormatGeneral(std::max(rawVolume, 0.0), QLocale::c());
    else if (isListRow(row))
        last_[size_t(row)] = QString::number(r.listIndex);
    else
        last_[size_t(row)] = r.text.trimmed();
}

void StrevixMLogic::cmdReadAll_Click()
{
    Busy busy(*this);
    QPointer<StrevixMLogic> self(this);
    // The reset mode is read only with the totaliser on, and before the rows below, because it
    // sets the enabled flags that they test.
    if (ReadTotalMode() && iTotalMode_ == 1)
        ReadResetMode();
    if (!self)
        return;
    double raw = 0;
    if (iTotalMode_ == 1) {
        if (c_.rows[Volume].enabled)
            raw = std::max(readVolume(sVolFormat_), 0.0);
        if (!self)
            return;
        if (c_.rows[ResetTime].enabled)
            ReadResetTime();
        if (!self)
            return;
        if (c_.rows[MaxTime].enabled) {
            if (ReadDeviceDateTime(RegMaxInterval, QStringLiteral("Max Interval Time"), false)) {
                setText(MaxTime, GetIntervalTime());
                setColour(MaxTime, kStrevixGreen);
            } else {
                setColour(MaxTime, kStrevixRed);
            }
        }
        if (!self)
            return;
    }
    // Last values are taken for the rows that were skipped as well, so what is on display becomes
    // the baseline for later edits. The volume's baseline is 0 when it was not read.
    for (int i = 0; i < kRowCount; ++i)
        takeLastValue(i, raw);
}

void StrevixMLogic::cboParameter_DblClick(int row)
{
    if (unloaded_ || row < 0 || row >= kRowCount)
        return;
    Busy busy(*this);
    QPointer<StrevixMLogic> self(this);
    SetStatusPanel(QString());
    // The commands are locked during the read, since events can arrive while the exchange waits
    // and a second command would compete for the link.
    setCommandsEnabled(false);
    readRow(row);
    if (!self)
        return;
    setCommandsEnabled(true);
    c_.rows[size_t(row)].tag.clear();
    update();
}

// ---- Writes

void StrevixMLogic::cboParameter_Change(int row, const QString& text, int listIndex)
{
    if (row < 0 || row >= kRowCount)
        return;
    StrevixRow& r = c_.rows[size_t(row)];
    // A text that stays as it was (a paste the row's key rule refused whole) is no change; a
    // list entry chosen is one, even the entry shown.
    if (listIndex < 0 && text == r.text)
        return;
    r.text = text;
    r.listIndex = isListRow(row) ? (listIndex >= 0 ? listIndex : int(listEntries(row).indexOf(text))) : -1;
    r.tag = kTagChanged;
    update();
}

void StrevixMLogic::cboParameter_Cancel(int row, const QString& text, int listIndex)
{
    if (row < 0 || row >= kRowCount)
        return;
    StrevixRow& r = c_.rows[size_t(row)];
    r.text = text;
    r.listIndex = isListRow(row) ? listIndex : -1;
    // Without the tag, the validation that follows returns early and sends nothing.
    r.tag.clear();
    update();
}

bool StrevixMLogic::unchanged(int row) const
{
    const StrevixRow& r = c_.rows[size_t(row)];
    const QString& last = last_[size_t(row)];
    if (isListRow(row))
        return QString::number(r.listIndex) == last;
    if (row == Volume) {
        // Like with like: the shown number against the last raw value as it would be shown.
        const double lastRaw = LeadingDecimal(last);
        if (lastRaw < 0)
            return false;
        // Comparing numbers instead of texts lets a different spelling pass as unchanged: a raw
        // 25000 shown as "2.5000" equals a typed "2.5" when the unit factor is 1.
        const std::optional<double> shown = NumericText(r.text);
        const std::optional<double> lastShown = NumericText(volumeText(lastRaw, sVolFormat_));
        return shown && lastShown && *shown == *lastShown;
    }
    return r.text.trimmed() == last;
}

void StrevixMLogic::cboParameter_Validate(int row)
{
    if (unloaded_ || row < 0 || row >= kRowCount)
        return;
    Busy busy(*this);
    QPointer<StrevixMLogic> self(this);
    SetStatusPanel(QString());
    StrevixRow& r = c_.rows[size_t(row)];
    // A row without the tag was not edited, so leaving it causes no register traffic.
    if (r.tag.isEmpty())
        return;

    // Link type 4 accepts only the first two reset modes, OFF and Volume. A later choice falls
    // back to the mode last read or written.
    if (row == ResetMode && shell().gbyCommType == 4 && r.listIndex > 1) {
        setListIndex(ResetMode, iResetMode_);
        SetStatusPanel(QStringLiteral("Reset Time is under construction."));
        c_.rows[ResetMode].tag.clear();
        return;
    }
    // Typed text that names no entry of a list row is refused: the row shows its last value.
    if (isListRow(row) && r.listIndex < 0) {
        // If nothing has been read yet, the last value is -1 and the row becomes blank.
        const int last = int(LeadingDecimal(last_[size_t(row)]));
        setListIndex(row, last);
        SetStatusPanel(QStringLiteral("Please choose ") + r.caption.chopped(1) + QStringLiteral(" from its list."));
        c_.rows[size_t(row)].tag.clear();
        update();
        return;
    }
    if (unchanged(row)) {
        r.tag.clear();
        update();
        return;
    }

    setCommandsEnabled(false);
    QString newLast;
    const bool ok = writeRow(row, newLast);
    if (!self)
        return;
    if (ok) {
        setColour(row, kStrevixGreen);
        // The baseline moves only after a successful write, so a failed one can still be undone
        // from the old value.
        last_[size_t(row)] = newLast;
    } else {
        setColour(row, kStrevixRed);
        const QString& last = last_[size_t(row)];
        if (isListRow(row)) {
            // A failed write puts the last known value back on display, still in red. If none is
            // known, the typed entry stays.
            if (LeadingDecimal(last) >= 0)
                setListIndex(row, int(LeadingDecimal(last)));
        } else if (row == Volume) {
            if (LeadingDecimal(last) >= 0)
                setText(row, volumeText(LeadingDecimal(last), sVolFormat_));
        } else if (last != QLatin1String("-1")) {
            setText(row, last);
        }
    }
    setCommandsEnabled(true);
    // Writing and restoring both go through setText, which can set the tag again, so it is cleared
    // last.
    c_.rows[size_t(row)].tag.clear();
    update();
}

// Reads register 93 and writes it back with one bit set to choice; false when either fails.
// The mode word read afresh, its bit `bit` set to the choice; none when the read failed.
std::optional<int32_t> StrevixMLogic::modeWordWith(int bit, int choice)
{
    if (!readOne(RegTotalMode))
        return std::nullopt;
    // The other bits of the word are settings of their own and must survive. Setting bit 0 of a
    // word 4 gives 5, and clearing bit 2 of a word 5 gives 1.
    const int32_t word = wordRead();
    return choice ? (word | (1 << bit)) : (word & ~(1 << bit));
}

bool StrevixMLogic::writeModeBit(int bit, int choice)
{
    const std::optional<int32_t> word = modeWordWith(bit, choice);
    // If the read failed there is no word to build on, so nothing is written.
    return word && WriteRegisterRetry(deviceId(), RegTotalMode, *word, kStrevixMLogicTries, GetRetryWait());
}

// A setting's register written, with "Changing <what>..." on panel 1 meanwhile and "Change of
// <what> failed." when the unit did not take it.
bool StrevixMLogic::writeSetting(int32_t reg, int32_t value, const QString& what)
{
    SetStatusPanel(QStringLiteral("Changing ") + what + QStringLiteral("..."));
    if (!WriteRegisterRetry(deviceId(), reg, value, kStrevixMLogicTries, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Change of ") + what + QStringLiteral(" failed."));
        return false;
    }
    // Success is left unreported here, because callers first read the dependent rows, and those
    // reads put their own messages on the panel.
    return true;
}

bool StrevixMLogic::writeRow(int row, QString& newLast)
{
    QPointer<StrevixMLogic> self(this);
    const StrevixRow& r = c_.rows[size_t(row)];
    // Text and choice are copied before any exchange, since the row behind the reference can be
    // altered while a write waits or when dependent rows are refreshed.
    const QString text = r.text.trimmed();
    const int choice = r.listIndex;
    auto clock = [&](int32_t a1, int32_t a2, int32_t a3, bool date, bool bcd) {
        if (!UpdateDeviceClock(modelCode(), a1, a2, a3, date, bcd, text))
            return false;
        const QString shown = entryText(text, date ? QLatin1Char('/') : QLatin1Char(':'));
        if (self)
            setText(row, shown);
        newLast = shown;
        return true;
    };
    switch (row) {
    case TotalMode: return writeTotalMode(choice, newLast);
    case ResetMode: return writeResetMode(choice, newLast);
    case Volume: return writeVolume(text, newLast);
    case ResetTime: return clock(RegResetTime, RegResetTime + 1, RegResetTime + 2, false, true);
    case MaxInterval: return writeMaxInterval(choice, newLast);
    case MaxTime: return clock(RegMaxInterval, RegMaxInterval + 1, RegMaxInterval + 2, false, false);
    case ClockTime: return clock(RegClockSet, RegClockSet + 1, RegClockSet + 2, false, true);
    // The date's third register is offset 6, not 5, so the three addresses are passed one by one.
    // Of the four clock writes, only the maximum interval is sent without BCD coding.
    case ClockDate: return clock(RegClockSet + 3, RegClockSet + 4, RegClockSet + 6, true, true);
    default: return false;
    }
}

// The totaliser on or off (a bit of the mode word); switched on, its rows are read.
bool StrevixMLogic::writeTotalMode(int choice, QString& newLast)
{
    QPointer<StrevixMLogic> self(this);
    if (!writeModeBit(kTotalModeBit, choice))
        return false;
    newLast = QString::number(choice);
    iTotalMode_ = choice;
    ShowTotaliserRows();
    // Reading in row order matters, because the reset mode and the interval flag set the enabled
    // states of the rows after them. The pointer is tested before each row, as the object may
    // disappear during a read.
    if (choice == 1)
        for (int i = ResetMode; i <= MaxTime && self; ++i)
            readRow(i);
    return true;
}

// The reset mode written, then the volume and time rows it enables read again.
bool StrevixMLogic::writeResetMode(int choice, QString& newLast)
{
    QPointer<StrevixMLogic> self(this);
    if (!writeSetting(RegResetMode, choice, QStringLiteral("Reset Mode")))
        return false;
    newLast = QString::number(choice);
    iResetMode_ = choice;
    EnableResetRows(ResetMode);
    if (c_.rows[Volume].enabled)
        readRow(Volume);
    if (self && c_.rows[ResetTime].enabled)
        readRow(ResetTime);
    // The success text comes after the row reads, which would otherwise overwrite it.
    SetStatusPanel(QStringLiteral("Change of Reset Mode was successful."));
    return true;
}

// The reset volume, typed in the totaliser's unit, written in ten-thousandths of the base unit
// over its registers.
bool StrevixMLogic::writeVolume(const QString& text, QString& newLast)
{
    QPointer<StrevixMLogic> self(this);
    // An empty or garbled entry is no volume: it would otherwise be sent as 0.
    const std::optional<double> typed = NumericText(text);
    if (!typed) {
        SetStatusPanel(QStringLiteral("Vol must be a number."));
        return false;
    }
    const double number = *typed;
    // The typed number is turned back into raw units before the limit is tested, so the limit
    // holds whatever unit is selected. With a factor of 1, a typed 2.5 becomes 25000.
    const double raw = number * 10000 / GetTotalUnitFactor();
    if (raw > kVolumeLimit) {
        SetStatusPanel(QStringLiteral("Vol must be <= ") + volumeText(kVolumeLimit, sVolFormat_) + GetTotalUnitAbbr());
        return false;
    }
    if (!WriteMultiRegisterValue(RegTotalResetVol, raw, kTotalResetVolRegisters, kVolName))
        return false;
    if (self)
        setText(Volume, FormatPicture(number, sVolFormat_));
    // The baseline is the rounded raw value rather than the shown text, in the same form as a read
    // leaves it.
    newLast = FormatGeneral(RoundHalfEven(raw), QLocale::c());
    return true;
}

// The maximum interval on or off (a bit of the mode word, read afresh); switched on, its time
// row is read.
bool StrevixMLogic::writeMaxInterval(int choice, QString& newLast)
{
    // The word is read before the panel announces the change, and a failed read ends the method
    // without a write.
    const std::optional<int32_t> word = modeWordWith(kMaxIntervalBit, choice);
    if (!word || !writeSetting(RegTotalMode, *word, QStringLiteral("Max Interval status")))
        return false;
    newLast = QString::number(choice);
    iMaxIntervalOn_ = choice;
    EnableMaxIntervalRow(MaxInterval);
    if (choice == 1)
        readRow(MaxTime);
    SetStatusPanel(QStringLiteral("Change of Max Interval status was successful."));
    return true;
}

// ---- Buttons

void StrevixMLogic::cmdClockSet_Click()
{
    if (c_.clockFrameVisible) {
        c_.clockFrameVisible = false;
        c_.clockSetCaption = QStringLiteral("Clock Set");
        update();
        return;
    }
    Busy busy(*this);
    c_.clockFrameVisible = true;
    c_.clockSetCaption = QStringLiteral("Hide Clock");
    update();
    if (ReadDeviceDateTime(RegClockNow, QStringLiteral("current date and time"), true)) {
        setText(ClockTime, GetNewTime());
        setText(ClockDate, GetNewDate());
        // The values just read become the baseline at once, so leaving a clock box unedited does
        // not write an outdated time back to the unit.
        last_[ClockTime] = GetNewTime().trimmed();
        last_[ClockDate] = GetNewDate().trimmed();
        setColour(ClockTime, kStrevixGreen);
        setColour(ClockDate, kStrevixGreen);
    } else {
        setColour(ClockTime, kStrevixRed);
        setColour(ClockDate, kStrevixRed);
    }
}

void StrevixMLogic::cmdClrTot_Click()
{
    Busy busy(*this);
    ClearTotaliser(RegTotaliser, QStringLiteral("Totaliser"), modelCode());
}

void StrevixMLogic::cmdClrTotM_Click()
{
    Busy busy(*this);
    ClearTotaliser(RegTotaliserM, QStringLiteral("Totaliser M"), modelCode());
}

void StrevixMLogic::cmdEnableResetTime_Click()
{
    Busy busy(*this);
    const bool ok = WriteRegisterRetry(deviceId(), RegResetTimeEnable, kResetTimeEnableValue, kStrevixMLogicTries, GetRetryWait());
    SetStatusPanel(ok ? QStringLiteral("Enable Reset Time was successful.") : QStringLiteral("Enable Reset Time failed."));
}

void StrevixMLogic::cmdFlowMax_Click()
{
    // Ticks stop while the flow table window is shown, but the log itself is not ended; the next
    // activation starts the timer again if it is still running.
    tmrLog_.stop();
    FlowTransmitterWindows::instance().showStrevix();
}

// ---- Totaliser log

void StrevixMLogic::togLog_Click(bool pressed)
{
    SetStatusPanel(QString());
    if (!pressed) {
        releaseLog();
        return;
    }
    Busy busy(*this);
    QPointer<StrevixMLogic> self(this);
    // The toggle shows as pressed before the start, because the start is given the prompts and may
    // wait. Both exits below undo this through releaseLog.
    c_.logPressed = true;
    c_.logCaption = QStringLiteral("Logging Totaliser...");
    update();
    const bool started = log_->start(Prompts::instance());
    if (!self)
        return;
    // A start that failed, or one that ended after the window was closed, lets the toggle go.
    if (!started || unloaded_) {
        releaseLog();
        return;
    }
    // The first tick comes one poll interval after the start, so the timer runs only once the log
    // is really open.
    tmrLog_.start(core().glPollInterval);
}

void StrevixMLogic::releaseLog()
{
    // The log is stopped before the toggle is reset, so the button does not read as idle while
    // logging continues.
    log_->stop();
    tmrLog_.stop();
    c_.logPressed = false;
    c_.logCaption = QStringLiteral("Log Totaliser");
    update();
}

void StrevixMLogic::tmrLog_Timer()
{
    // A tick that finds an exchange in flight (a row being read or written) is skipped.
    if (unloaded_ || !log_->isLogging() || IsExchangeBusy())
        return;
    Busy busy(*this);
    QPointer<StrevixMLogic> self(this);
    const bool written = log_->logCycle(lowLevel_);
    // A cycle that wrote nothing does not end logging by itself. The toggle is released only when
    // the log has also stopped; otherwise the next tick tries again.
    if (self && !written && !log_->isLogging())
        releaseLog();
}

}  // namespace vz
