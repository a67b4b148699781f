// The three parameter slots (selector cboDiag(k), value box row 14 + k): the user's choices and
// entries, and the tick's stage that reads and writes them.

#include "diagnostics/DiagnosticsLogic.h"

#include "diagnostics/DiagLogicSupport.h"
#include "core/CoreState.h"
#include "core/DataLogFile.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "diagnostics/MapStore.h"
#include "flowmeter/FlowPanel.h"
#include "params/DeviceList.h"
#include "params/Pause.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/StatusSink.h"
#include "shell/Identification.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/ProgramLog.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

#include <exception>

namespace vz::diag {

using namespace detail;

namespace {

// A sensitivity slot's value in percent, read or written: in the row's picture as its working
// value, the percent as its confirmed value, and in its box, marked good.
void ShowSensitivity(ParamTable& t, int row, ParamComboBox& box, double percent)
{
    // Formatting once keeps the box and the working value identical, while the confirmed value
    // keeps the percent unrounded.
    const QString text = FormatPicture(percent, t.at(kDiagMenu, row, ParamColumn::dataFormat).toText());
    t.set(kDiagMenu, row, ParamColumn::WorkingValue, ParamCell(text));
    t.set(kDiagMenu, row, ParamColumn::ConfirmedValue, ParamCell(percent));
    box.setText(text);
    box.setBackColor(kRowOk);
}

}  // namespace

// ---- The parameter slots

QString DiagnosticsLogic::choiceText(int k) const
{
    const SelectorState& s = controls_.selectors[size_t(k)];
    // An index outside the entries, such as -1 for no choice, gives an empty text instead of
    // reading past the list.
    return s.index >= 0 && s.index < int(s.entries.size()) ? s.entries[size_t(s.index)] : QString();
}

void DiagnosticsLogic::selectInitialChoices()
{
    // Replays each selected entry through cboDiag_Change, so that the value rows get their
    // definitions just as after a user's choice. Slots without a selection are left alone.
    for (int k = 0; k < kSlotCount; ++k) {
        const int index = controls_.selectors[size_t(k)].index;
        if (index >= 0)
            cboDiag_Change(k, index);
    }
}

void DiagnosticsLogic::cboDiag_Change(int index, int listIndex)
{
    if (index < 0 || index >= kSlotCount || listIndex < 0 || listIndex >= 6)
        return;
    SelectorState& s = controls_.selectors[size_t(index)];
    // A locked list takes no new choice.
    if (s.locked) {
        changed();
        return;
    }
    s.index = listIndex;
    // A read still due keeps the row's old definition until it is done.
    if (s.tag == QLatin1String("read")) {
        changed();
        return;
    }
    ParamTable& t = Table();
    const int row = kFirstValueBox + index;
    // The chosen entry's definition is copied over the value row: slot 1 with entry 2 copies menu
    // 7, row 2 to menu 5, row 15. LabelSuffix itself is included, while StringPos and Type stay
    // those of the value row.
    for (int c = 0; c <= int(ParamColumn::LabelSuffix); ++c) {
        const auto column = ParamColumn(c);
        if (column == ParamColumn::StringPos || column == ParamColumn::Type)
            continue;
        t.set(kDiagMenu, row, column, t.at(6 + index, listIndex, column));
    }
    // The tag makes slotRead fetch the value on a later tick, and the box stays disabled until
    // that succeeds, so nobody edits a value belonging to the previous choice. Switch models get
    // no tag because slotStage skips them.
    if (!IsSwitchModel(Model()) && (getModelChanged() || shell().blDiagActivated)) {
        s.tag = QStringLiteral("read");
        if (ParamComboBox* box = view_.screen().cboParameter(row))
            box->setEnabled(false);
    }
    changed();
    // The focus leaves the list.
    SendKeysSafe(QStringLiteral("{TAB}"), false);
}

void DiagnosticsLogic::cboParameter_DblClick(int index)
{
    if (index < kFirstValueBox || index >= kFirstValueBox + kSlotCount)
        return;
    // While this is set, slotStage stops before its next slot, so it does not act on a
    // half-changed one.
    DiagTimerWait = true;
    if (ParamComboBox* box = view_.screen().cboParameter(index))
        box->setBackColor(kRowBusy);
    SelectorState& s = controls_.selectors[size_t(index - kFirstValueBox)];
    // The lock makes cboDiag_Change refuse a new choice. slotRead does not release it; slotWrite
    // and a refused entry do.
    s.locked = true;
    s.tag = QStringLiteral("read");
    DiagTimerWait = false;
    changed();
}

void DiagnosticsLogic::cboParameter_Validate(int index)
{
    ParameterScreen& screen = view_.screen();
    ParamComboBox* box = screen.cboParameter(index);
    if (!box)
        return;
    if (index == kSensorRow) {
        // The sensor of a dual-sensor unit; on the old map the row changes nothing.
        if (Model() != 0 || OldMap() || sensorNoRequested_)
            return;
        // The logic object may be destroyed during ChangeSensorNo, so self is tested before any
        // member is touched again.
        QPointer<DiagnosticsLogic> self(this);
        DiagTimerWait = true;
        const bool ok = ChangeSensorNo(screen, kDiagMenu, kSensorRow, box->ListIndex());
        if (self.isNull())
            return;
        if (ok) {
            // The slot values were read from the former sensor, so all three are read again and
            // their boxes stay disabled until then.
            for (int k = 0; k < kSlotCount; ++k) {
                controls_.selectors[size_t(k)].tag = QStringLiteral("read");
                if (ParamComboBox* value = screen.cboParameter(kFirstValueBox + k))
                    value->setEnabled(false);
            }
        } else {
            // While this flag is set, further validations of the sensor row return at the top, so
            // a failed change is not attempted again at each one.
            sensorNoRequested_ = true;
        }
        DiagTimerWait = false;
        changed();
        return;
    }
    if (index < kFirstValueBox || index >= kFirstValueBox + kSlotCount)
        return;
    const int k = index - kFirstValueBox;
    SelectorState& s = controls_.selectors[size_t(k)];
    // The box only records the request: the tick writes it when no other exchange waits.
    if (box->Text().trimmed().isEmpty()) {
        // An empty box requests neither a read nor a write; it is only marked as failed.
        box->setBackColor(kRowFailed);
        DiagTimerWait = false;
        changed();
        return;
    }
    bool accepted = ParamWrFormat(index, kDiagMenu, screen);
    // A sensitivity must also convert to a raw value after the general check. Text that is no
    // number, or a percent SensitivityRaw rejects, takes the same path as a refused entry.
    if (accepted && IsSensitivitySlot(k, Model(), choiceText(k))) {
        const std::optional<double> percent = NumericText(box->Text());
        if (!percent || !SensitivityRaw(*percent)) {
            SetStatusPanel(QStringLiteral("The sensitivity must be from 0 to 100 percent."));
            accepted = false;
        }
    }
    if (accepted) {
        // A disabled box is still waiting for its read, so no write is recorded for it. Write
        // requests use valueTag and read requests use tag, so the two can be pending
        // independently.
        if (box->Enabled()) {
            s.valueTag = QStringLiteral("write");
            box->setBackColor(kRowNotRead);
        }
    } else {
        // Refused or unchanged: the unit's value is read back.
        s.locked = false;
        s.tag = QStringLiteral("read");
    }
    DiagTimerWait = false;
    changed();
}

bool DiagnosticsLogic::slotStage(const QPointer<DiagnosticsLogic>& self)
{
    // Gone is tested first because the second half dereferences self. A false result from this
    // stage means the tick must not go on.
    const auto ends = [&self] { return Gone(self) || self->DiagTimerWait; };
    if (IsSwitchModel(Model()))
        return !ends();
    // Within a slot the read comes before the write. Slot 0 starts without a test of its own;
    // later slots test before each step, as an exchange for the slot before may have let the user
    // act.
    for (int k = 0; k < kSlotCount; ++k) {
        if (k > 0 && ends())
            return false;
        if (!slotRead(self, k))
            return false;
        if (k > 0 && ends())
            return false;
        if (!slotWrite(self, k))
            return false;
    }
    return !ends();
}

bool DiagnosticsLogic::slotRead(const QPointer<DiagnosticsLogic>& self, int k)
{
    if (controls_.selectors[size_t(k)].tag != QLatin1String("read"))
        return true;
    const int row = kFirstValueBox + k;
    ParamComboBox* box = view_.screen().cboParameter(row);
    if (!box)
        return true;
    const QString choice = choiceText(k);
    const int32_t unit = shell().glDeviceID;
    SetStatusPanel(SlotReadText(choice));
    ParamTable& t = Table();
    if (IsSensitivitySlot(k, Model(), choice)) {
        const int32_t address = int32_t(t.at(kDiagMenu, row, ParamColumn::AddressDecNew).toNumber());
        const bool ok = ReadRegistersRetry(unit, address, 1, kTries, GetRetryWait());
        // After the exchange the object may be gone or another unit selected. The reply is then
        // not used, and the tag stays, leaving the read due.
        if (Gone(self) || shell().glDeviceID != glFirstDevId)
            return false;
        // A failed read does not stop the tick: the tag remains "read" and the box disabled, so
        // the next pass tries again.
        if (!ok)
            return true;
        ShowSensitivity(t, row, *box, SensitivityPercent(ReplyRegister(0)));
        box->setEnabled(true);
        controls_.selectors[size_t(k)].tag.clear();
        changed();
        return true;
    }
    const bool ok = ParameterRead(row, row, kDiagMenu, view_.screen(), OldMap());
    if (Gone(self) || shell().glDeviceID != glFirstDevId)
        return false;
    if (!ok)
        return true;
    controls_.selectors[size_t(k)].tag.clear();
    box->setEnabled(true);
    // Slot 0 can hold the echo threshold, and EchoThreshold follows the value just read. Text that
    // gives no threshold leaves the former one in force.
    if (k == 0 && IsThresholdChoice(choice)) {
        if (const std::optional<int32_t> threshold = ThresholdFromValue(box->Text()))
            EchoThreshold = *threshold;
    }
    changed();
    return true;
}

bool DiagnosticsLogic::slotWrite(const QPointer<DiagnosticsLogic>& self, int k)
{
    SelectorState& s = controls_.selectors[size_t(k)];
    if (s.valueTag != QLatin1String("write"))
        return true;
    // Right after the activation no exchange has ended yet: the write waits for the next tick.
    if (!core().gbTimeOut)
        return true;
    const int row = kFirstValueBox + k;
    ParamComboBox* box = view_.screen().cboParameter(row);
    if (!box)
        return true;
    const QString choice = choiceText(k);
    const int32_t unit = shell().glDeviceID;
    SetStatusPanel(SlotWriteText(choice));
    ParamTable& t = Table();
    bool ok = false;
    if (IsSensitivitySlot(k, Model(), choice)) {
        const int32_t address = int32_t(t.at(kDiagMenu, row, ParamColumn::AddressDecNew).toNumber());
        const std::optional<double> percent = NumericText(box->Text());
        // The text is converted again because the box may have changed since it was validated.
        // Without a raw value nothing is sent, and ok stays false.
        const std::optional<int32_t> raw = percent ? SensitivityRaw(*percent) : std::nullopt;
        if (raw) {
            ok = WriteRegisterRetry(unit, address, *raw, kTries, GetRetryWait());
            // s and box must not be used once the object is gone, so this return comes before
            // either is touched.
            if (Gone(self))
                return false;
        } else {
            SetStatusPanel(QStringLiteral("The sensitivity must be from 0 to 100 percent."));
        }
        if (ok) {
            // percent can be dereferenced because ok is true only when raw was derived from it.
            ShowSensitivity(t, row, *box, *percent);
            ShowPausedNoteAfterChange(unit, address, t.at(kDiagMenu, row, ParamColumn::Label).toText(),
                                      DeviceIdList::instance().Text());
            // The note may also outlive the object, so the test is repeated before s is changed
            // below.
            if (Gone(self))
                return false;
        } else {
            box->setBackColor(kRowFailed);
        }
    } else {
        ok = ParameterWrite(row, row, kDiagMenu, view_.screen(), OldMap());
        if (Gone(self))
            return false;
        if (ok) {
            box->setBackColor(kRowOk);
            if (k == 0 && IsThresholdChoice(choice)) {
                if (const std::optional<int32_t> threshold = ThresholdFromValue(box->Text()))
                    EchoThreshold = *threshold;
            }
            // Runs only after a successful write, so another window never receives a value the
            // unit did not take.
            mirrorSlot(k);
        } else {
            box->setBackColor(kRowFailed);
        }
    }
    // Lock and request end after a failure too: unlike a read, a failed write is not repeated by
    // the next tick, and the failed colour stays until the box is used again.
    s.locked = false;
    s.valueTag.clear();
    changed();
    return true;
}

void DiagnosticsLogic::mirrorSlot(int k)
{
    // Slots without a counterpart, and counterparts whose window is closed, are left alone, their
    // table rows included.
    const std::optional<SlotMirror> mirror = SlotMirrorFor(k, controls_.selectors[size_t(k)].index, Model());
    if (!mirror || shell().gFormOpen[size_t(mirror->menu)] == 0)
        return;
    const FormId id = mirror->menu == 2 ? FormId::TxSetup : mirror->menu == 3 ? FormId::Track : FormId::Factory;
    const int row = kFirstValueBox + k;
    // The cast gives null when the form is missing or is no ParameterScreen; the box is then
    // skipped, but the table below is still updated.
    if (auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id))) {
        if (ParamComboBox* target = screen->cboParameter(mirror->row))
            if (ParamComboBox* box = view_.screen().cboParameter(row))
                target->setText(box->Text());
    }
    Table().set(mirror->menu, mirror->row, ParamColumn::WorkingValue,
                Table().at(kDiagMenu, row, ParamColumn::WorkingValue));
}

}  // namespace vz::diag
