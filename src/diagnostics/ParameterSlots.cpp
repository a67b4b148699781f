/*
 * Runs the three slots by recording first and exchanging later: the user's events only change a
 * slot's tags, and stage() does the register traffic those tags ask for. A choice copies its
 * definition from menu 6 + k into the slot's own row of kDiagMenu, and reads and writes then take
 * address and format from that row. A read that fails keeps its tag and is tried again by a later
 * stage, while a write that was tried loses its tag whatever the result. Exchanges can outlast the
 * window or this object, so both are checked after each one before members are used again.
 */
#include "diagnostics/ParameterSlots.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "diagnostics/DiagLogicSupport.h"
#include "diagnostics/DiagRules.h"
#include "diagnostics/DiagSlots.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/Pause.h"
#include "shell/Identification.h"

#include <QPointer>

namespace vz::diag {

using namespace detail;

namespace {

// A sensitivity slot's value in percent, read or written: in the row's picture as its working
// value, the percent as its confirmed value, and in its box, marked good.
void ShowSensitivity(ParamTable& t, int row, ParamComboBox& box, double percent)
{
    // The working value is the rounded text of the picture; the confirmed value keeps the percent
    // as a number.
    const QString text = FormatPicture(percent, t.at(kDiagMenu, row, ParamColumn::dataFormat).toText());
    t.set(kDiagMenu, row, ParamColumn::WorkingValue, ParamCell(text));
    t.set(kDiagMenu, row, ParamColumn::ConfirmedValue, ParamCell(percent));
    box.setText(text);
    box.setBackColor(kRowOk);
}

}  // namespace

SlotHost::~SlotHost() = default;

// Both references are kept, so the controls and the host must outlive this object.
ParameterSlots::ParameterSlots(DiagControls& controls, SlotHost& host)
    : controls_(controls)
    , host_(host)
{
}

void ParameterSlots::build(bool refill)
{
    const ParamTable& t = Table();
    for (int k = 0; k < 3; ++k) {
        SelectorState& s = controls_.selectors[size_t(k)];
        std::array<QString, 6> entries;
        for (int row = 0; row < 6; ++row) {
            const int menu = 6 + k;
            // A row without a positive address and protection leaves an empty entry instead of
            // being dropped, so that a list index is still the row in the menu, as copyChoice
            // needs.
            if (t.at(menu, row, ParamColumn::AddressDec).toNumber() > 0
                && t.at(menu, row, ParamColumn::Protection).toNumber() > 0)
                entries[size_t(row)] = t.at(menu, row, ParamColumn::Label).toText() + QStringLiteral(" :");
        }
        // The lists and their first choices are set once per load; later activations keep the
        // user's choices.
        if (refill) {
            s.entries = entries;
            // Below model 20 slot 0 starts at entry 2, slot 1 at entry 1 and slot 2 at entry 0;
            // other models start every slot at entry 0.
            s.index = Model() < 20 ? 2 - k : 0;
        }
        s.visible = true;
    }
}

QString ParameterSlots::choiceText(int k) const
{
    // An index outside the list gives an empty text. The text matters beyond display: read() and
    // write() pass it on to tell sensitivity and threshold choices from the rest.
    const SelectorState& s = controls_.selectors[size_t(k)];
    return s.index >= 0 && s.index < int(s.entries.size()) ? s.entries[size_t(s.index)] : QString();
}

void ParameterSlots::selectInitialChoices()
{
    for (int k = 0; k < kSlotCount; ++k) {
        const int index = controls_.selectors[size_t(k)].index;
        // Going through the change handler copies the definition into the row and asks for the
        // read, as if the user had picked the entry.
        if (index >= 0)
            cboDiag_Change(k, index);
    }
}

void ParameterSlots::cboDiag_Change(int index, int listIndex)
{
    if (index < 0 || index >= kSlotCount || listIndex < 0 || listIndex >= 6)
        return;
    SelectorState& s = controls_.selectors[size_t(index)];
    // A locked list takes no new choice.
    if (s.locked) {
        // The stored index stays as it was; the host is still told, since the list may already
        // show the refused entry.
        changed();
        return;
    }
    s.index = listIndex;
    // A read still due keeps the row's old definition until it is done.
    if (s.tag == QLatin1String("read")) {
        // Only the index moves here. If entry 1 is being read and the user picks 3, the row still
        // describes entry 1 when the reply arrives; followChoice then copies entry 3 and asks for
        // its read.
        changed();
        return;
    }
    // The row must hold the new definition before the tag is set, because read() takes the address
    // from the row.
    copyChoice(index, listIndex);
    const int row = kFirstValueBox + index;
    // Switch models get no read request, as stage() does no exchanges for them. For the others the
    // box stays disabled until a read has succeeded, so that no value is typed over one not yet
    // known.
    if (!IsSwitchModel(Model()) && (getModelChanged() || shell().blDiagActivated)) {
        s.tag = QStringLiteral("read");
        if (ParamComboBox* box = host_.slotScreen().cboParameter(row))
            box->setEnabled(false);
    }
    changed();
    // The focus leaves the list.
    SendKeysSafe(QStringLiteral("{TAB}"), false);
}

// Slot k's row takes the definition of entry listIndex of its menu (6 + k).
void ParameterSlots::copyChoice(int k, int listIndex)
{
    ParamTable& t = Table();
    const int row = kFirstValueBox + k;
    for (int c = 0; c <= int(ParamColumn::LabelSuffix); ++c) {
        const auto column = ParamColumn(c);
        // These two columns keep the slot row's own values; the other columns up to LabelSuffix
        // come from the menu.
        if (column == ParamColumn::StringPos || column == ParamColumn::Type)
            continue;
        t.set(kDiagMenu, row, column, t.at(6 + k, listIndex, column));
    }
}

void ParameterSlots::applyChoices()
{
    // Unlike a choice by the user, this sets no tag, so it asks for no read by itself.
    for (int k = 0; k < kSlotCount; ++k) {
        const int index = controls_.selectors[size_t(k)].index;
        if (index >= 0 && index < 6)
            copyChoice(k, index);
    }
}

void ParameterSlots::cboParameter_DblClick(int index)
{
    if (index < kFirstValueBox || index >= kFirstValueBox + kSlotCount)
        return;
    host_.holdPoll(true);
    if (ParamComboBox* box = host_.slotScreen().cboParameter(index))
        box->setBackColor(kRowBusy);
    SelectorState& s = controls_.selectors[size_t(index - kFirstValueBox)];
    // The lock keeps the list on this parameter. A finished read leaves it set; write() or a
    // refused entry in validate() takes it off.
    s.locked = true;
    s.tag = QStringLiteral("read");
    host_.holdPoll(false);
    changed();
}

void ParameterSlots::validate(int index)
{
    ParameterScreen& screen = host_.slotScreen();
    ParamComboBox* box = screen.cboParameter(index);
    if (!box)
        return;
    // Rows outside the slots end here with the poll left as it is. Every path below releases it,
    // since a held poll makes ends() stop the stage.
    if (index < kFirstValueBox || index >= kFirstValueBox + kSlotCount)
        return;
    const int k = index - kFirstValueBox;
    SelectorState& s = controls_.selectors[size_t(k)];
    // The box only records the request: the tick writes it when no other exchange waits.
    if (box->Text().trimmed().isEmpty()) {
        // An empty box sets neither tag: nothing is sent and nothing is read back.
        box->setBackColor(kRowFailed);
        host_.holdPoll(false);
        changed();
        return;
    }
    bool accepted = ParamWrFormat(index, kDiagMenu, screen);
    // A sensitivity must also pass the conversion to its raw register value, not just the format
    // check of its row.
    if (accepted && IsSensitivitySlot(k, Model(), choiceText(k))) {
        const std::optional<double> percent = NumericText(box->Text());
        if (!percent || !SensitivityRaw(*percent)) {
            SetStatusPanel(QStringLiteral("The sensitivity must be from 0 to 100 percent."));
            accepted = false;
        }
    }
    if (accepted) {
        // A box still disabled for a due read records no write, even if its text passes the
        // checks.
        if (box->Enabled()) {
            s.valueTag = QStringLiteral("write");
            box->setBackColor(kRowNotRead);
        }
    } else {
        // Refused or unchanged: the unit's value is read back.
        s.locked = false;
        s.tag = QStringLiteral("read");
    }
    host_.holdPoll(false);
    changed();
}

bool ParameterSlots::ends() const
{
    // True once the window is gone or the poll is held; either one stops the remaining slots.
    return host_.slotHostUnloaded() || host_.pollHeld();
}

bool ParameterSlots::stage()
{
    QPointer<ParameterSlots> self(this);
    if (IsSwitchModel(Model()))
        return !ends();
    for (int k = 0; k < kSlotCount; ++k) {
        // Slot 0 skips these checks, so its due read and write go ahead even with the poll held.
        // Slots 1 and 2 stop at the first check that fails.
        if (k > 0 && ends())
            return false;
        // False from read() or write() means that the tick must end, not that the exchange failed.
        if (!read(k) || self.isNull())
            return false;
        if (k > 0 && ends())
            return false;
        if (!write(k) || self.isNull())
            return false;
    }
    return !ends();
}

bool ParameterSlots::read(int k)
{
    // The guard notices if this object is destroyed during the exchange. It is tested first
    // afterwards, because host_ is itself a member.
    QPointer<ParameterSlots> self(this);
    if (controls_.selectors[size_t(k)].tag != QLatin1String("read"))
        return true;
    const int row = kFirstValueBox + k;
    ParamComboBox* box = host_.slotScreen().cboParameter(row);
    if (!box)
        return true;
    const QString choice = choiceText(k);
    const int32_t unit = shell().glDeviceID;
    SetStatusPanel(SlotReadText(choice));
    ParamTable& t = Table();
    if (IsSensitivitySlot(k, Model(), choice)) {
        // The slot's own rule asks nothing for a row the program does not know.
        if (RefuseRowNotKnown(kDiagMenu, row, *box, OldMap(), RowAccess::Read))
            return true;
        const int32_t address = int32_t(t.at(kDiagMenu, row, ParamColumn::AddressDecNew).toNumber());
        const bool ok = ReadRegistersRetry(unit, address, 1, kTries, GetRetryWait());
        // A reply is dropped if the selected unit is no longer the one the tick began with, or its
        // value would be shown for the wrong unit.
        if (self.isNull() || host_.slotHostUnloaded() || shell().glDeviceID != host_.tickUnit())
            return false;
        // The tag stays set and the box disabled, so a later stage asks again.
        if (!ok)
            return true;
        ShowSensitivity(t, row, *box, SensitivityPercent(ReplyRegister(0)));
        box->setEnabled(true);
        // Cleared before followChoice, which may set the tag again for a newer choice.
        controls_.selectors[size_t(k)].tag.clear();
        followChoice(k);
        changed();
        return true;
    }
    const bool ok = ParameterRead(row, row, kDiagMenu, host_.slotScreen(), OldMap());
    if (self.isNull() || host_.slotHostUnloaded() || shell().glDeviceID != host_.tickUnit())
        return false;
    if (!ok)
        return true;
    controls_.selectors[size_t(k)].tag.clear();
    box->setEnabled(true);
    if (k == 0 && IsThresholdChoice(choice)) {
        // A text that gives no threshold leaves the line where it was.
        if (const std::optional<int32_t> threshold = ThresholdFromValue(box->Text()))
            host_.setThreshold(*threshold);
    }
    followChoice(k);
    changed();
    return true;
}

void ParameterSlots::followChoice(int k)
{
    SelectorState& s = controls_.selectors[size_t(k)];
    if (s.index < 0 || s.index >= 6)
        return;
    const ParamTable& t = Table();
    const int row = kFirstValueBox + k;
    const int menu = 6 + k;
    // The row counts as up to date only if both address and label match the chosen entry; a
    // difference in either brings a new copy and another read.
    if (t.at(kDiagMenu, row, ParamColumn::AddressDecNew) == t.at(menu, s.index, ParamColumn::AddressDecNew)
        && t.at(kDiagMenu, row, ParamColumn::Label) == t.at(menu, s.index, ParamColumn::Label))
        return;
    copyChoice(k, s.index);
    s.tag = QStringLiteral("read");
    if (ParamComboBox* box = host_.slotScreen().cboParameter(row))
        box->setEnabled(false);
}

bool ParameterSlots::write(int k)
{
    QPointer<ParameterSlots> self(this);
    SelectorState& s = controls_.selectors[size_t(k)];
    if (s.valueTag != QLatin1String("write"))
        return true;
    // Right after the activation no exchange has ended yet: the write waits for the next tick.
    if (!core().gbTimeOut)
        return true;
    const int row = kFirstValueBox + k;
    ParamComboBox* box = host_.slotScreen().cboParameter(row);
    if (!box)
        return true;
    const QString choice = choiceText(k);
    const int32_t unit = shell().glDeviceID;
    SetStatusPanel(SlotWriteText(choice));
    ParamTable& t = Table();
    bool ok = false;
    if (IsSensitivitySlot(k, Model(), choice) && RefuseRowNotKnown(kDiagMenu, row, *box, OldMap(), RowAccess::Write)) {
        // Nor sends anything for it.
    } else if (IsSensitivitySlot(k, Model(), choice)) {
        const int32_t address = int32_t(t.at(kDiagMenu, row, ParamColumn::AddressDecNew).toNumber());
        // The box is read again at this point, so its text is converted and checked afresh instead
        // of relying on the check in validate().
        const std::optional<double> percent = NumericText(box->Text());
        const std::optional<int32_t> raw = percent ? SensitivityRaw(*percent) : std::nullopt;
        if (raw) {
            ok = WriteRegisterRetry(unit, address, *raw, kTries, GetRetryWait());
            if (self.isNull() || host_.slotHostUnloaded())
                return false;
        } else {
            SetStatusPanel(QStringLiteral("The sensitivity must be from 0 to 100 percent."));
        }
        if (ok) {
            ShowSensitivity(t, row, *box, *percent);
            // The same checks follow the note as follow the write, before the slot's state is
            // touched.
            ShowPausedNoteAfterChange(unit, address, t.at(kDiagMenu, row, ParamColumn::Label).toText(),
                                      DeviceIdList::instance().Text());
            if (self.isNull() || host_.slotHostUnloaded())
                return false;
        } else {
            box->setBackColor(kRowFailed);
        }
    } else {
        ok = ParameterWrite(row, row, kDiagMenu, host_.slotScreen(), OldMap());
        if (self.isNull() || host_.slotHostUnloaded())
            return false;
        if (ok) {
            box->setBackColor(kRowOk);
            if (k == 0 && IsThresholdChoice(choice)) {
                if (const std::optional<int32_t> threshold = ThresholdFromValue(box->Text()))
                    host_.setThreshold(*threshold);
            }
            // Runs only after a successful write through ParameterWrite; sensitivity values are
            // not mirrored.
            mirror(k);
        } else {
            box->setBackColor(kRowFailed);
        }
    }
    // Reached after success, failure and refusal alike: the list is free again and a failed value
    // is not sent a second time unless it is entered anew.
    s.locked = false;
    s.valueTag.clear();
    changed();
    return true;
}

void ParameterSlots::mirror(int k)
{
    const std::optional<SlotMirror> mirror = SlotMirrorFor(k, controls_.selectors[size_t(k)].index, Model());
    // A window that is not open is left alone, and so is its table row.
    if (!mirror || shell().gFormOpen[size_t(mirror->menu)] == 0)
        return;
    const FormId id = mirror->menu == 2 ? FormId::TxSetup : mirror->menu == 3 ? FormId::Track : FormId::Factory;
    const int row = kFirstValueBox + k;
    if (auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id))) {
        if (ParamComboBox* target = screen->cboParameter(mirror->row))
            if (ParamComboBox* box = host_.slotScreen().cboParameter(row))
                target->setText(box->Text());
    }
    // The table row is set even if no screen was found above, so table and box text do not depend
    // on each other.
    Table().set(mirror->menu, mirror->row, ParamColumn::WorkingValue,
                Table().at(kDiagMenu, row, ParamColumn::WorkingValue));
}

void ParameterSlots::readAllAgain()
{
    for (int k = 0; k < kSlotCount; ++k) {
        // The choices stay; only their values are asked for again, and each box is enabled once
        // its read succeeds.
        controls_.selectors[size_t(k)].tag = QStringLiteral("read");
        if (ParamComboBox* value = host_.slotScreen().cboParameter(kFirstValueBox + k))
            value->setEnabled(false);
    }
}

int ParameterSlots::extraValueSelection(int k) const
{
    if (k < 0 || k > 2)
        return -1;
    const SelectorState& s = controls_.selectors[size_t(k)];
    // An empty entry counts as no selection, the same as a negative index.
    return s.index >= 0 && !s.entries[size_t(s.index)].isEmpty() ? s.index : -1;
}

QString ParameterSlots::extraValueChooserText(int k) const
{
    const int index = extraValueSelection(k);
    return index >= 0 ? controls_.selectors[size_t(k)].entries[size_t(index)] : QString();
}

bool ParameterSlots::setExtraValueChooserText(int k, const QString& text)
{
    if (k < 0 || k > 2)
        return false;
    SelectorState& s = controls_.selectors[size_t(k)];
    // Only the list entry's text changes, not the label in the table. With nothing chosen the call
    // still returns true.
    if (s.index >= 0)
        s.entries[size_t(s.index)] = text;
    changed();
    return true;
}

}  // namespace vz::diag
