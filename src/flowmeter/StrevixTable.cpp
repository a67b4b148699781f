/*
 * Runs the flow table window: it loads levels and units from the transmitter, turns the user's
 * entries into changes of the flow table, and transfers the table on request. The values live in
 * `s_`, what the window shows lives in `c_`, and handlers change both before calling update().
 * Operations that wait hold a Busy, and the buttons, validations and shape choice do nothing while
 * `busy_` is above zero. After a device call the code checks whether the window has gone before it
 * touches its state again. Row `kTopPoint` of the table carries full scale, and the flows of the
 * other points are worked out from it.
 */
#include "flowmeter/StrevixTable.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "flowmeter/StrevixTableDevice.h"
#include "flowmeter/StrevixTableStore.h"
#include "flowmeter/StrevixText.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "tables/TableTransfer.h"
#include "tables/VesselEntry.h"

#include <QPointer>

#include <cmath>

#include <array>

namespace vz {

using strevix::Fmt;
using strevix::Plain;
using tables::kTopPoint;

namespace {

// Tag of a field whose text the user has edited but which has not been checked yet.
// txtParameter_Validate acts on fields with exactly this tag, and Form_Activate keeps their text.
const QString kChanged = QStringLiteral("Changed");
const QString kStrevixTableCrLf = QStringLiteral("\r\n");

// Display units per metre: 1 for metres, above 1 for feet. It is fetched at each use instead of
// being kept, so later conversions follow a change of the unit.
double DistFactor()
{
    return params().gdDistFactor;
}

int32_t DeviceId()
{
    return shell().glDeviceID;
}

// Anything but "R", in either case, counts as a write.
bool IsRead(const QString& mode)
{
    return mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- The logic

class StrevixTableLogic::Busy {
public:
    // A counter and not a flag, because operations nest: togVessel_MouseUp holds one Busy while
    // applyFlowMaxEntry takes another, and the window must stay busy until the outer one ends.
    explicit Busy(StrevixTableLogic& l) : l_(l) { ++l_.busy_; }
    ~Busy() { --l_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    StrevixTableLogic& l_;
};

StrevixTableLogic::StrevixTableLogic(QObject* parent) : QObject(parent) {}

StrevixTableLogic::~StrevixTableLogic()
{
    // A logic destroyed without an unload still stores its shape's dimensions and clears its entry
    // in `gFormOpen`.
    if (!unloaded_)
        Form_Unload();
}

std::array<double, 8> StrevixTableLogic::fieldNumbers() const
{
    return StrevixFieldNumbers(c_, DistFactor());
}

void StrevixTableLogic::showFlowMax()
{
    c_.flowMaxText = StrevixFlowMaxText(s_);
}

void StrevixTableLogic::SetFlowTableControlsEnabled(bool enabled)
{
    EnableTableControls(c_, s_, enabled, shell().identity.SoftVersion);
    update();
}

void StrevixTableLogic::Form_Load()
{
    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    loadInitialState();

    // The callback lets the read find out that the window was closed meanwhile. `self` is tested
    // first, so `unloaded_` is not read from a deleted object.
    const bool levels = ReadLowHiLevels(s_, [&] { return !self || unloaded_; });
    if (!self || unloaded_)
        return;
    // Without levels the load stops here: buttons 0 to 2 are disabled, the curve is hidden, and
    // neither the units nor the flow maximum are read.
    if (!levels) {
        SetStatusPanel(kReadLowHiFailedText);
        for (int i = 0; i <= 2; ++i)
            c_.commandEnabled[std::size_t(i)] = false;
        c_.curveShown = false;
        c_.fields[0].text.clear();
        c_.fields[1].text.clear();
        update();
        return;
    }
    ShowLevelFields(c_, s_, DistFactor());
    for (int i = 0; i <= 2; ++i)
        c_.commandEnabled[std::size_t(i)] = true;

    // Both lists start at their first entry, so a unit that cannot be read or is not listed still
    // leaves valid factors and letters in `s_`.
    s_.byFlowUnitIndex = 0;
    cboMeasure_Change(1, 0);
    cboMeasure_Change(0, 0);

    if (!loadFlowUnits([&] { return !self || unloaded_; }))
        return;
    // The texts set while loading are not the user's edits. A tag left here would make the first
    // move out of a field look like an entry to check.
    for (StrevixField& f : c_.fields)
        f.tag.clear();
    c_.flowMaxTag.clear();
    c_.picture.clear();
    if (c_.commandTag[2].isEmpty())
        ShowCurve(c_, true);

    // The full scale spans two registers. It goes into the top point before the universal table is
    // initialised.
    const double flowMax = ReadMultiRegisterValue(RegFlowMax, 2, QStringLiteral("Read flow max"));
    if (!self || unloaded_)
        return;
    s_.FlowTable(kTopPoint, 2) = flowMax;
    InitUniversalFlowTable(s_);
    update();
}

// Form_Load's state before any read: no levels, the universal shape in absolute mode, the unit
// lists of this model, the serial number and the shape's fields.
void StrevixTableLogic::loadInitialState()
{
    s_.lLowLevel = -1;
    s_.lHiLevel = -1;
    elements_.init();
    s_.iSavedFlowId = kStrevixUniversal;
    s_.sngVolFactor = 1000;
    s_.lTimeFactor = 1;
    c_.absoluteChecked = true;
    s_.blAbsolute = true;
    s_.dFlowMax = 100000;
    flowUnits_ = StrevixFlowUnits(shell().identity.ModelCode);
    c_.flowUnits.clear();
    for (const StrevixFlowUnit& u : flowUnits_)
        c_.flowUnits << u.entry;
    c_.timeUnits.clear();
    for (const StrevixTimeUnit& u : StrevixTimeUnits())
        c_.timeUnits << u.entry;
    s_.lAmpSerialNo = GetAmpSerialNo();
    s_.iFlowId = s_.iSavedFlowId;
    // The limit is 200 m expressed in the display unit, because txtParameter_Change compares it
    // with the number as typed. With a factor of 3.28 it is 656.
    s_.dParamLimit = 200 * DistFactor();
    ShowShapeFields(c_, elements_, s_.iFlowId, DistFactor());
    c_.absoluteEnabled = false;
}

// Form_Load's flow unit, and a flow unit's time unit, as the unit holds them; a unit the lists
// do not have is named on panel 1. False when the window was closed during a read.
bool StrevixTableLogic::loadFlowUnits(const std::function<bool()>& gone)
{
    const bool unitRead = ReadRegisters(DeviceId(), RegUnitIndex, 1);
    if (gone())
        return false;
    if (unitRead) {
        const int value = tables::ReplyWord(0);
        // Model 8 numbers its flow units from `kFlowUnitBase`, while for the other models the
        // register value is itself the list index. The range check that follows keeps an unknown
        // value from indexing `flowUnits_`.
        const int v = shell().identity.ModelCode == 8 ? value - kFlowUnitBase : value;
        if (v >= 0 && v < int(flowUnits_.size())) {
            cboMeasure_Change(0, v);
            s_.byFlowUnitIndex = v;
        } else {
            SetStatusPanel(QStringLiteral("Flow Unit value is: ") + QString::number(value) + QStringLiteral(";"));
        }
    } else {
        SetStatusPanel(QStringLiteral("Read Flow Unit Failed;"));
    }
    // The time unit is read for model 8 alone; other models keep the first entry chosen in
    // Form_Load. Its messages are appended, so one about the flow unit stays visible.
    if (shell().identity.ModelCode == 8) {
        const bool timeRead = ReadRegisters(DeviceId(), RegTimeUnit, 1);
        if (gone())
            return false;
        if (timeRead) {
            const int value = tables::ReplyWord(0);
            const int v = value - kTimeUnitBase;
            if (v >= 0 && v < 4)
                cboMeasure_Change(1, v);
            else
                AppendStatusPanel(QString::number(value) + QStringLiteral(";"));
        } else {
            AppendStatusPanel(QStringLiteral("Read Time Unit Failed;"));
        }
    }
    return true;
}

void StrevixTableLogic::Form_Activate()
{
    ShellState& sh = shell();
    sh.ActiveFrmNo = kWindowNumber;
    sh.gFormOpen[kWindowNumber] = kWindowNumber;
    s_.sDistUnit = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    c_.fields[0].caption = QStringLiteral("Low Level (") + s_.sDistUnit + QStringLiteral("): ");
    c_.fields[1].caption = QStringLiteral("Hi Level (") + s_.sDistUnit + QStringLiteral("): ");
    // A level the user has typed and not yet had checked keeps its text: its check writes it. (A
    // window manager may activate the window again for a moment while the field is being left
    // for another window.)
    const std::array<QString, 2> typed{c_.fields[0].text, c_.fields[1].text};
    ShowLevelFields(c_, s_, DistFactor());
    for (std::size_t k = 0; k < typed.size(); ++k) {
        if (c_.fields[k].tag == kChanged)
            c_.fields[k].text = typed[k];
    }
    // While an operation runs, it decides which buttons are enabled. Setting them here would offer
    // a write in the middle of a transfer.
    if (busy_ == 0) {
        const bool write = StrevixWriteOffered(s_, sh.identity.SoftVersion);
        c_.commandEnabled[0] = write;
        c_.commandEnabled[3] = write;
    }
    // The serial number is the key under which the flow settings are stored and looked up, so it
    // is refreshed whenever the window becomes active.
    s_.lAmpSerialNo = GetAmpSerialNo();
    showFlowMax();
    if (s_.timeUnitIndex >= 0)
        c_.flowMaxCaption = QStringLiteral("Flow Max(") + s_.sVolUnit + s_.sTimeUnit + QStringLiteral("):");
    update();
}

void StrevixTableLogic::Form_Deactivate()
{
    // The dimensions are stored whenever the window loses activation. The universal shape has
    // none, and after an unload they have already been stored.
    if (s_.iFlowId != kStrevixUniversal && !unloaded_)
        ReadWriteShapeParams(QStringLiteral("W"));
}

void StrevixTableLogic::Form_Unload()
{
    if (unloaded_)
        return;
    // The dimensions are stored before `unloaded_` is set. From then on, waiting operations see
    // the window as gone and a second unload returns at once.
    if (s_.iFlowId != kStrevixUniversal)
        ReadWriteShapeParams(QStringLiteral("W"));
    unloaded_ = true;
    shell().gFormOpen[kWindowNumber] = 0;
}

// ---- Units and flow maximum

void StrevixTableLogic::unitTail()
{
    // During a table read the flows are left alone, since the table is only partly replaced.
    // cmdFunction_Click clears this tag and then calls FlowsFromPercent once for the finished
    // table.
    if (c_.commandTag[1] == QLatin1String("Read"))
        return;
    if (s_.timeUnitIndex >= 0)
        c_.flowMaxCaption = QStringLiteral("Flow Max: (") + s_.sVolUnit + s_.sTimeUnit + QStringLiteral(")  ");
    FlowsFromPercent(s_);
}

// Takes over a unit chosen by the user or read from the device: index 0 is the flow unit, 1 the
// time unit. An index outside the list changes nothing. The flow maximum and the table are only
// recalculated when the unit's factor differs from the previous one.
void StrevixTableLogic::cboMeasure_Change(int index, int listIndex)
{
    const bool reading = c_.commandTag[1] == QLatin1String("Read");
    if (index == 0) {
        if (listIndex < 0 || listIndex >= int(flowUnits_.size()))
            return;
        s_.flowUnitIndex = listIndex;
        c_.flowUnitIndex = listIndex;
        // The factor in force before the change. During a read it is taken as 0, so any unit with
        // a nonzero factor counts as changed and the flow maximum is shown anew.
        const float p = reading ? 0.0f : s_.sngVolFactor;
        const StrevixFlowUnit& u = flowUnits_[std::size_t(listIndex)];
        s_.sVolUnit = u.letters;
        s_.sngVolFactor = u.factor;
        s_.sFlowFormat = u.format;
        if (s_.sngVolFactor == p) {
            update();
            return;
        }
    } else if (index == 1) {
        if (listIndex < 0 || listIndex >= 4)
            return;
        s_.timeUnitIndex = listIndex;
        c_.timeUnitIndex = listIndex;
        // During a read the previous factor stays at the 1 set by ReadFlowTableFromDevice, so the
        // test below compares the unit read with 1 and not with the unit shown before.
        if (!reading)
            s_.lPrevTimeFactor = s_.lTimeFactor;
        const StrevixTimeUnit& u = StrevixTimeUnits()[std::size_t(listIndex)];
        s_.lTimeFactor = u.factor;
        s_.sTimeUnit = u.letter;
        if (s_.lTimeFactor == s_.lPrevTimeFactor) {
            update();
            return;
        }
    } else {
        return;
    }
    showFlowMax();
    unitTail();
    update();
}

void StrevixTableLogic::cboMeasure2_Edit(const QString& text, bool mark)
{
    // With `mark` false the text is taken over without counting as an entry, and applyFlowMaxEntry
    // will not act on it unless the tag was already set.
    c_.flowMaxText = text;
    if (mark)
        c_.flowMaxTag = kChanged;
}

void StrevixTableLogic::cboMeasure_Validate(int index)
{
    // Only the flow maximum, index 2, is checked on leaving. The two unit lists take effect at
    // once in cboMeasure_Change.
    if (index != 2 || busy_ > 0)
        return;
    applyFlowMaxEntry();
}

// Turns the typed flow maximum into `dFlowMax` and rescales the table. The universal shape keeps
// its percentages and gets new flows from them; another shape has its flows computed from its
// dimensions and the level span.
void StrevixTableLogic::applyFlowMaxEntry()
{
    if (c_.flowMaxTag.isEmpty())
        return;
    const std::optional<double> typed = NumericText(c_.flowMaxText);
    if (!typed) {
        // Not a number as a whole: the maximum flow in force is shown again, nothing changes.
        SetStatusPanel(ConvertFailedText(c_.flowMaxText.trimmed()));
        showFlowMax();
        c_.flowMaxTag.clear();
        update();
        return;
    }
    // The text shows `dFlowMax` times both unit factors, so the entry is divided by them. With
    // factors 1000 and 60, a typed 120000 gives 2, and the top point's flow becomes 20000. A zero
    // scale gives 0 instead of a division by zero.
    const double scale = double(s_.sngVolFactor) * s_.lTimeFactor;
    const double v = scale != 0 ? *typed / scale : 0;
    if (v == s_.dFlowMax)
        return;
    Busy busy(*this);
    SetFlowTableControlsEnabled(false);
    const std::array<double, 8> X = fieldNumbers();
    s_.FlowTable(kTopPoint, 2) = v * 10000;
    s_.dFlowMax = v;
    c_.flowMaxText = Fmt(double(s_.sngVolFactor) * s_.dFlowMax * s_.lTimeFactor, s_.sFlowFormat);
    if (s_.iFlowId == kStrevixUniversal) {
        FlowsFromPercent(s_);
    } else {
        // The top point's column 0 holds the span in millimetres; the shape calculation gets it in
        // metres.
        const QString fault = ApplyShapeFlows(s_, X, s_.FlowTable(kTopPoint, 0) / 1000);
        if (!fault.isEmpty()) {
            ShowStatus(kErrInvalidCall, fault);
            showFlowMax();
        } else {
            c_.flowMaxText = Fmt(double(s_.sngVolFactor) * s_.dFlowMax * s_.lTimeFactor, s_.sFlowFormat);
        }
    }
    c_.flowMaxTag.clear();
    SetFlowTableControlsEnabled(true);
}

void StrevixTableLogic::chkAbsolute_Click(bool checked)
{
    c_.absoluteChecked = checked;
    s_.blAbsolute = checked;
    // Applies a flow maximum that is still waiting to be checked, now under the new mode, which is
    // why `blAbsolute` is set first. Without such an entry nothing is recalculated.
    cboMeasure_Validate(2);
    update();
}

// ---- Buttons

void StrevixTableLogic::cmdFunction_Click(int index)
{
    if (busy_ > 0)
        return;
    Busy busy(*this);
    // The table's transfer, an operation the user started: the hourglass for the whole of it.
    const BusyPointer pointer;
    QPointer<StrevixTableLogic> self(this);
    SetFlowTableControlsEnabled(false);
    SetStatusPanel(QString());
    switch (index) {
    case 0:
        // Reset before the check, so a refused full scale does not leave the result of an earlier
        // write standing.
        lastWrite_ = false;
        if (const auto refusal = FlowMaxRefusal(s_))
            Prompts::instance().message(*refusal, Prompts::OKOnly, Prompts::Critical,
                                        QStringLiteral("Invalid Full Scale Value"));
        else
            lastWrite_ = WriteFlowTableToDevice(s_, [&] { return !self || unloaded_; },
                                                [this] { return ReadWriteFlowSettings(QStringLiteral("W")); });
        break;
    case 1:
        // This tag switches cboMeasure_Change and unitTail to their reading behaviour. It has to
        // be cleared after a failed read too, or later unit changes would no longer rescale the
        // table.
        c_.commandTag[1] = QStringLiteral("Read");
        ReadFlowTableFromDevice();
        // Only a deleted object returns here. An unloaded one still exists and has its tag cleared
        // first; the check after the switch then ends the operation.
        if (!self)
            return;
        c_.commandTag[1].clear();
        FlowsFromPercent(s_);
        break;
    case 2:
        ShowCurve(c_, c_.commandTag[2].isEmpty());
        break;
    default:
        break;
    }
    // The controls of a closed window stay disabled.
    if (!self || unloaded_)
        return;
    SetFlowTableControlsEnabled(true);
}

void StrevixTableLogic::cmdRead_Click(const QString& address)
{
    if (busy_ > 0)
        return;
    Busy busy(*this);
    // The old result is cleared first, so a refused address or a failed read cannot leave the
    // previous register's value beside the new address.
    c_.dataHi.clear();
    c_.dataLo.clear();
    c_.data.clear();
    if (address.trimmed().isEmpty()) {
        SetStatusPanel(QStringLiteral("Please enter address."));
        update();
        return;
    }
    const std::optional<double> typed = NumericText(address);
    if (!typed) {
        SetStatusPanel(ConvertFailedText(address.trimmed()));
        update();
        return;
    }
    const double a = std::nearbyint(*typed);
    // The range is tested before the cast, as a large number would not fit the integer. An address
    // such as 70000 becomes -1 and is never sent, while the message still names 70000 because it
    // uses `a`.
    const int32_t reg = a > 65535 || a < 0 ? -1 : int32_t(a);
    if (reg >= 0 && ReadRegisters(DeviceId(), reg, 1)) {
        const QByteArray& rx = core().gbyRxBuf;
        // The register's data starts at byte 3 of the reply, high byte first. The casts matter
        // because a plain char may be signed, and bytes from 128 up would then show as negative
        // numbers. Bytes 18 and 52 give the word 4660.
        const auto hi = uint8_t(rx[3]);
        const auto lo = uint8_t(rx[4]);
        c_.dataHi = QString::number(hi);
        c_.dataLo = QString::number(lo);
        c_.data = QString::number(MakeWord(hi, lo));
    } else {
        SetStatusPanel(QStringLiteral("Cannot read from address ") + Plain(a));
    }
    update();
}

// ---- Fields and toggles

void StrevixTableLogic::txtParameter_Change(int index, const QString& text)
{
    StrevixField& f = c_.fields[std::size_t(index)];
    f.text = text;
    const std::optional<double> typed = NumericText(text);
    // Only a number above the limit is refused while typing. Text that is not yet a number is kept
    // and marked, and is judged when the field is left.
    if (typed && *typed > s_.dParamLimit) {
        const QString label = f.caption.trimmed();
        // The caption loses its colon for the message: "Low Level (m): " is trimmed and shortened
        // to "Low Level (m)".
        SetStatusPanel(label.left(label.size() - 1) + QStringLiteral(" must be smaller than ") + Plain(s_.dParamLimit));
        // The field shows its last good value in its picture, and counts as unchanged: leaving
        // it (Tab, Enter, a click) has nothing to write and leaves the refusal on panel 1.
        const double last = s_.dParamValue[std::size_t(index)];
        // Levels are kept in millimetres and shown in the display unit, so 1500 appears as 1.500
        // in metres. The shape's fields have their own formats, which StrevixFieldText applies.
        if (index < 2)
            f.text = Fmt(last / 1000 * DistFactor(), "0.000");
        else
            f.text = StrevixFieldText(elements_, s_.iFlowId, index, last, DistFactor());
        f.tag.clear();
    } else {
        f.tag = kChanged;
    }
    update();
}

void StrevixTableLogic::txtParameter_Cancelled(int index, const QString& text)
{
    StrevixField& f = c_.fields[std::size_t(index)];
    f.text = text;
    // Without the tag, leaving the field afterwards writes nothing.
    f.tag.clear();
}

void StrevixTableLogic::txtParameter_Validate(int index)
{
    StrevixField& f = c_.fields[std::size_t(index)];
    // A field left unchanged says nothing and leaves panel 1 as it is: when a refused level
    // pulls the focus back from the field that Tab or a click went to, that field is left
    // unchanged, and the refusal stays in sight.
    if (f.tag != kChanged || busy_ > 0)
        return;
    SetStatusPanel(QString());
    const std::optional<double> typed = NumericText(f.text);
    if (!typed) {
        refuseText(index);
        return;
    }
    const double shown = *typed;
    double v = shown;
    // A closing bracket in the caption marks a length entered in the display unit, which is
    // converted to metres. Other numbers are used as typed.
    const bool length = f.caption.contains(QLatin1Char(')'));
    if (length)
        v /= DistFactor();
    const FlowElementParam* e = index >= 2 ? elements_.at(s_.iFlowId, index - 2) : nullptr;
    // Factor from the entered value to the stored one: 1000 for levels, so 1.5 m is kept as 1500,
    // and the element's own divisor for a shape dimension.
    const double factor = index < 2 ? 1000 : (e ? e->divisor : 0);
    if (v * factor == s_.dParamValue[std::size_t(index)])
        return;
    // An element's limits are checked against the number as shown, a level against its value in
    // metres. Either refusal has already restored the field and named the reason, so nothing is
    // written.
    if (refusedElement(index, e, shown) || refusedLevel(index, v))
        return;
    writeField(index, v, factor, e, length);
}

// Not a number as a whole: refused like a value out of limits, the last good value back.
void StrevixTableLogic::refuseText(int index)
{
    StrevixField& f = c_.fields[std::size_t(index)];
    SetStatusPanel(ConvertFailedText(f.text.trimmed()));
    const double last = s_.dParamValue[std::size_t(index)];
    f.text = index < 2 ? Fmt(last / 1000 * DistFactor(), "0.000")
                       : StrevixFieldText(elements_, s_.iFlowId, index, last, DistFactor());
    f.tag.clear();
    update();
}

// An element dimension outside its limits (a throat of 0, an angle of 180 degrees) would turn
// the table into failed or meaningless flows: refused, the last good value back.
bool StrevixTableLogic::refusedElement(int index, const FlowElementParam* e, double shown)
{
    if (!e)
        return false;
    const QString refusal = FlowElementRefusal(*e, shown, DistFactor());
    if (refusal.isEmpty())
        return false;
    StrevixField& f = c_.fields[std::size_t(index)];
    f.text = StrevixFieldText(elements_, s_.iFlowId, index, s_.dParamValue[std::size_t(index)], DistFactor());
    f.tag.clear();
    SetStatusPanel(refusal);
    update();
    return true;
}

// A level its register cannot hold: refused before anything is sent, the old level back.
bool StrevixTableLogic::refusedLevel(int index, double v)
{
    const QString tooLarge = tables::LevelRegisterRefusal(index, v * 1000, {DistFactor(), s_.sDistUnit});
    if (tooLarge.isEmpty())
        return false;
    StrevixField& f = c_.fields[std::size_t(index)];
    f.text = Fmt(s_.dParamValue[std::size_t(index)] / 1000 * DistFactor(), "0.000");
    f.tag.clear();
    // Remembered until takeRefusedLevel collects it, so that the refusal can be acted on after
    // this handler has returned.
    refusedLevel_ = index;
    SetStatusPanel(tooLarge);
    update();
    return true;
}

// The accepted value v of field index: a level written to the unit, the field shown in its
// format and applied to the table; a failed write puts the old level back.
void StrevixTableLogic::writeField(int index, double v, double factor, const FlowElementParam* e, bool length)
{
    StrevixField& f = c_.fields[std::size_t(index)];
    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    SetFlowTableControlsEnabled(false);
    // Only levels are sent to the unit. A shape dimension has no message and so counts as accepted
    // at once.
    const QString message = index < 2 ? WriteLevelEntry(s_, index, v, DistFactor()) : QString();
    const bool ok = message.isEmpty();
    if (!self || unloaded_)
        return;

    QString fault;
    if (ok) {
        if (index < 2)
            f.text = Fmt(v * DistFactor(), "0.000");
        else if (e)
            f.text = Fmt(v * (length ? DistFactor() : 1.0), e->format);
        // The field numbers are taken from the window's fields, so the new text has to be in place
        // before this call; otherwise the table would be computed from the text as typed.
        fault = ApplyFieldToTable(s_, index, fieldNumbers());
        if (s_.iFlowId != kStrevixUniversal && s_.blAbsolute)
            showFlowMax();
        // Updated only after a successful write, so the failure branch below still finds the old
        // level here.
        s_.dParamValue[std::size_t(index)] = v * factor;
    }
    if (!ok) {
        // Only a level can fail, hence the fixed conversion from millimetres.
        f.text = Fmt(s_.dParamValue[std::size_t(index)] / 1000 * DistFactor(), "0.000");
        SetStatusPanel(message);
    } else if (!fault.isEmpty()) {
        ShowStatus(kErrInvalidCall, fault);
    }
    f.tag.clear();
    SetFlowTableControlsEnabled(true);
}

// Answers true once per refusal: the note is cleared when it is collected, so the same refusal is
// not reported twice.
bool StrevixTableLogic::takeRefusedLevel(int index)
{
    if (refusedLevel_ != index)
        return false;
    refusedLevel_ = -1;
    return true;
}

void StrevixTableLogic::togVessel_MouseUp(int16_t index)
{
    if (index == s_.iFlowId || busy_ > 0)
        return;
    Busy busy(*this);
    // The old shape's dimensions are stored while `iFlowId` and the visible fields still belong to
    // it. After ShowShapeFields they would be saved under the wrong set of fields.
    if (s_.iFlowId != kStrevixUniversal)
        ReadWriteShapeParams(QStringLiteral("W"));
    ShowShapeFields(c_, elements_, index, DistFactor());
    s_.iFlowId = index;
    if (index == kStrevixUniversal) {
        c_.picture.clear();
        c_.absoluteEnabled = false;
        if (c_.commandTag[2].isEmpty())
            ShowCurve(c_, true);
        InitUniversalFlowTable(s_);
    } else {
        c_.picture = FlowShapePictureFile(index);
        c_.absoluteEnabled = c_.inputsEnabled;
        // Needs the new `iFlowId`, which selects the stored dimensions to load. They must be in
        // place before the flows are calculated below.
        ReadWriteShapeParams(QStringLiteral("R"));
        RecomputeFlowTablePoints(s_);
        // A maximum of 0 together with the tag makes the text already shown count as a new entry,
        // so applyFlowMaxEntry recalculates the flows for this shape unless the text itself gives
        // 0. It is called directly because cboMeasure_Validate returns while this handler is busy.
        s_.dFlowMax = 0;
        c_.flowMaxTag = kChanged;
        applyFlowMaxEntry();
    }
    update();
}

// Checks and applies one typed table cell. An empty result means the cell was accepted; otherwise
// it is the reason for the refusal. A single space stands for a refusal that has no text, so the
// caller can still tell it from success.
QString StrevixTableLogic::commitCell(int row, int column, const QString& text, float above, float below)
{
    SetStatusPanel(QString());
    const CellPermission allowed = allowInput2FMTbl(row, column, s_.iFlowId);
    if (!allowed.allowed) {
        if (!allowed.status.isEmpty())
            SetStatusPanel(allowed.status);
        return allowed.status.isEmpty() ? QStringLiteral(" ") : allowed.status;
    }
    const std::optional<double> number = NumericText(text);
    if (!number) {
        const QString refused = ConvertFailedText(text.trimmed());
        SetStatusPanel(refused);
        return refused;
    }
    Busy busy(*this);
    QPointer<StrevixTableLogic> self(this);
    // The limits arrive as floats, so the range check uses the entry at the same precision. The
    // commit below gets the full double.
    const auto typed = float(*number);
    WaitMs(200);
    // The window can be closed during the wait; the entry is then dropped before the table is
    // touched.
    if (!self || unloaded_)
        return QStringLiteral(" ");
    const QString range = CheckStrevixCell(s_.iFlowId, row, column, typed, above, below);
    if (!range.isEmpty()) {
        SetStatusPanel(range);
        return range;
    }
    const QString fault = CommitStrevixCell(s_, row, column, *number, DistFactor(), fieldNumbers());
    if (!fault.isEmpty())
        SetStatusPanel(fault);
    update();
    return fault;
}

// ---- Stored settings

void StrevixTableLogic::ReadWriteShapeParams(const QString& mode)
{
    // The universal shape has no dimensions to store or load.
    if (s_.iFlowId == kStrevixUniversal)
        return;
    if (!IsRead(mode)) {
        WriteShapeParams(s_.iFlowId, s_.dParamValue, StrevixFieldsShown(c_));
        return;
    }
    const auto stored = ReadShapeParams(s_.iFlowId);
    if (!stored)
        return;
    // Fields 0 and 1 are levels, which come from the unit and not from the stored shape. A
    // dimension that was never stored keeps its present value and text.
    for (int i = 2; i <= 7; ++i) {
        if (const std::optional<double> value = (*stored)[std::size_t(i)]) {
            s_.dParamValue[std::size_t(i)] = *value;
            c_.fields[std::size_t(i)].text = StrevixFieldText(elements_, s_.iFlowId, i, *value, DistFactor());
        }
    }
}

bool StrevixTableLogic::ReadWriteFlowSettings(const QString& mode)
{
    if (!IsRead(mode))
        return WriteFlowSettings(s_.lAmpSerialNo, s_.iFlowId, s_.dFlowMax, s_.FlowTable(kTopPoint, 2), s_.dParamValue,
                                 StrevixFieldsShown(c_));
    const auto stored = ReadFlowSettings(s_.lAmpSerialNo);
    if (!stored)
        return false;
    bool result = true;
    // A different full scale makes the result false and is reported, but the stored shape number
    // and dimensions are still taken over below.
    if (stored->fullValue != s_.FlowTable(kTopPoint, 2)) {
        SetStatusPanel(QStringLiteral("Flow Max Read doesn't Match Value Saved in DB"));
        result = false;
    }
    if (stored->flowId)
        s_.iSavedFlowId = *stored->flowId;
    // The stored dimensions of the stored shape; a dimension never stored shows as one metre.
    for (int i = 2; i <= 7; ++i) {
        const double value = stored->parameter[std::size_t(i)];
        // Looked up under the saved shape, because `iFlowId` still names the old one until
        // takeSavedShape runs.
        const FlowElementParam* e = elements_.at(s_.iSavedFlowId, i - 2);
        StrevixField& f = c_.fields[std::size_t(i)];
        if (value != 0 && e && e->divisor != 0) {
            f.text = StrevixFieldText(elements_, s_.iSavedFlowId, i, value, DistFactor());
            s_.dParamValue[std::size_t(i)] = value;
        } else {
            // One metre in both forms: the display factor as text, 1000 as the stored value.
            f.text = Fmt(DistFactor(), "0.000");
            s_.dParamValue[std::size_t(i)] = 1000;
        }
    }
    return result;
}

// ---- Reading the table

void StrevixTableLogic::takeSavedShape()
{
    s_.iFlowId = s_.iSavedFlowId;
    ShowShapeFields(c_, elements_, s_.iFlowId, DistFactor());
    c_.picture = FlowShapePictureFile(s_.iFlowId);
}

// Reads units, points and levels from the unit, then the stored settings. A step returns nothing
// to go on, or a value that ends the whole read with that result. A failed flow maximum only turns
// `result` false and the read continues. The stored settings come last because they are compared
// with the full scale just read.
bool StrevixTableLogic::ReadFlowTableFromDevice()
{
    QPointer<StrevixTableLogic> self(this);
    const std::function<bool()> gone = [&] { return !self || unloaded_; };
    // The baseline that cboMeasure_Change compares the time unit with while the "Read" tag is set.
    s_.lPrevTimeFactor = 1;
    if (const Step end = readFlowUnits(gone))
        return *end;
    bool result = true;
    if (const Step end = readFlowTablePoints(gone, result))
        return *end;
    if (const Step end = readLevelsUntilCancelled(gone))
        return *end;
    return takeStoredFlowSettings(result);
}

StrevixTableLogic::Step StrevixTableLogic::readFlowUnits(const std::function<bool()>& gone)
{
    const auto closingFailure = [&](const QString& note) {
        SetStatusPanel(note);
        AppendStatusPanel(QStringLiteral("Read Flow Table Failed"));
        return false;
    };
    SetStatusPanel(QStringLiteral("Reading Flow Unit..."));
    bool ok = ReadRegisters(DeviceId(), RegUnitIndex, 1);
    if (gone())
        return false;
    if (!ok)
        return closingFailure(QStringLiteral("Read Flow Unit Failed; "));
    // The register holds the list index plus a base. A value outside the list leaves the present
    // unit in place and the read goes on; only a failed exchange ends it.
    const int u = tables::ReplyWord(0) - kFlowUnitBase;
    if (u >= 0 && u < int(flowUnits_.size())) {
        cboMeasure_Change(0, u);
        s_.byFlowUnitIndex = u;
    }
    SetStatusPanel(QStringLiteral("Reading Flow Time Unit..."));
    ok = ReadRegisters(DeviceId(), RegTimeUnit, 1);
    if (gone())
        return false;
    if (!ok)
        return closingFailure(QStringLiteral("Read Flow Time Unit Failed; "));
    const int t = tables::ReplyWord(0) - kTimeUnitBase;
    if (t >= 0 && t < 4)
        cboMeasure_Change(1, t);
    return std::nullopt;
}

StrevixTableLogic::Step StrevixTableLogic::readFlowTablePoints(const std::function<bool()>& gone, bool& result)
{
    SetStatusPanel(QStringLiteral("Reading Flow Table..."));
    bool ok = ReadRegisters(DeviceId(), RegFlowMax, 2);
    if (gone())
        return false;
    tables::LinTable& table = s_.FlowTable;
    if (ok) {
        // Two 16-bit words, high word first: 1 and 34464 give 100000.
        table(kTopPoint, 2) = double(tables::ReplyWord(0)) * 65536 + tables::ReplyWord(1);
    } else {
        result = false;
        SetStatusPanel(QStringLiteral("Read Flow Max Failed; "));
        // With the full scale at 0, the flows calculated below are 0 as well, while levels and
        // percentages are still read.
        table(kTopPoint, 2) = 0;
    }
    showFlowMax();
    update();

    ok = ReadRegisters(DeviceId(), RegTableReadBack, 64);
    if (gone())
        return false;
    if (!ok) {
        SetStatusPanel(QStringLiteral("Read Flow Table Failed; "));
        return false;
    }
    // Takes 31 pairs of level and percentage out of the 64 registers. The top point's level and
    // percentage are set later from the measured span. Percentages are in hundredths, so 2500 with
    // a full scale of 200000 gives a flow of 50000.
    for (int i = 0; i <= 30; ++i) {
        table(i, 0) = tables::ReplyWord(2 * i);
        table(i, 1) = tables::ReplyWord(2 * i + 1);
        table(i, 2) = table(i, 1) / 10000 * table(kTopPoint, 2);
    }
    return std::nullopt;
}

StrevixTableLogic::Step StrevixTableLogic::readLevelsUntilCancelled(const std::function<bool()>& gone)
{
    // Repeats until the levels are read, the user declines a retry or the window goes.
    for (;;) {
        const bool levels = ReadLowHiLevels(s_, gone);
        if (gone())
            return false;
        if (levels)
            break;
        c_.fields[0].text.clear();
        c_.fields[1].text.clear();
        update();
        const Prompts::Result answer = Prompts::instance().message(
            kReadLowHiFailedText + kStrevixTableCrLf + kStrevixTableCrLf +
                QStringLiteral("Select 'Retry' to Re-Read Low/Hi Level, 'Cancel' to Stop Reading.") + kStrevixTableCrLf,
            Prompts::RetryCancel, Prompts::Critical, tables::kReadLowHiTitle);
        // The window may have been closed while the message was open, so this is asked before the
        // answer counts.
        if (gone() || answer != Prompts::Retry)
            return false;
    }
    c_.fields[0].text = Fmt(s_.lLowLevel / 1000.0 * DistFactor(), "0.000");
    c_.fields[1].text = Fmt(s_.lHiLevel / 1000.0 * DistFactor(), "0.000");
    tables::LinTable& table = s_.FlowTable;
    // The span is the low level minus the high one, in millimetres: 5000 and 1000 give 4000. The
    // top point stands for 100 percent, held as 10000.
    table(kTopPoint, 0) = double(s_.lLowLevel) - double(s_.lHiLevel);
    table(kTopPoint, 1) = 10000;
    return std::nullopt;
}

bool StrevixTableLogic::takeStoredFlowSettings(bool result)
{
    // The saved shape replaces the present one only when settings were found and their full scale
    // matches the one read.
    if (!ReadWriteFlowSettings(QStringLiteral("R")))
        result = false;
    else if (s_.iSavedFlowId != s_.iFlowId)
        takeSavedShape();
    // The reverse of the scaling in applyFlowMaxEntry: a top flow of 20000 gives a maximum of 2.
    if (s_.iFlowId != kStrevixUniversal) {
        // The fields of the shape now hold the stored dimensions.
        s_.dFlowMax = s_.FlowTable(kTopPoint, 2) / 10000;
    }
    update();
    // Shown only when nothing failed, so an earlier message about the flow maximum or the stored
    // settings is not replaced by a success.
    if (result)
        SetStatusPanel(QStringLiteral("Read Flow Table Successfully"));
    return result;
}

}  // namespace vz
