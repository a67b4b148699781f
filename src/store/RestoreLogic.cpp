#include "store/RestoreLogic.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "db/SavedSettings.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/Pause.h"
#include "params/TypeWord.h"
#include "platform/system/Database.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/Identification.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/SavedSettingsCapture.h"
#include "shell/ScreenRefresh.h"

#include <QRegularExpression>

#include <optional>

namespace vz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString cellText(const ResultSet& r, int row, const QString& column)
{
    return FormatNullSafe(r.value(row, column)).trimmed();
}

// The identity whose rows the record is loaded into: the connected unit's, with the layout of
// its transducer and firmware, when the record is of that unit's model; else the record's own.
RowsIdentity RecordRowsIdentity(int32_t storedModel, int32_t storedVersion, int32_t storedTx)
{
    const bool remote = IsStoredRemoteSwitch(storedModel);
    const int32_t base = storedModel >= 2000 ? storedModel - 2000 : storedModel;
    const RowsIdentity unit = RowsIdentityNow(-1.0f);
    if (shell().connected && unit.model == base && unit.remote == remote)
        return unit;
    RowsIdentity record;
    record.model = base;
    record.remote = remote;
    record.softVersion = float(storedVersion);
    record.txFrequency = storedTx;
    return record;
}

// The switch window's preparation before its entries.
void prepareSwitchWindow(ParameterScreen& w, int32_t storedModel)
{
    SetupFormWindows::instance().ImageShow_Click();
    if (storedModel >= 21 && storedModel <= 25) {
        for (int r : {0, 2, 5})
            if (ParamComboBox* box = w.cboParameter(r))
                box->setEnabled(false);
    }
    if (shell().connected && (storedModel == 24 || storedModel == 25)) {
        if (ReadRegistersRetry(shell().glDeviceID, 61, 1, 3, GetRetryWait())) {
            const QString bits = Dec2Bin16(MakeWord(uint8_t(core().gbyRxBuf[3]), uint8_t(core().gbyRxBuf[4])));
            if (bits.size() >= 5 && bits.at(bits.size() - 5) == QLatin1Char('1'))
                if (ParamComboBox* box = w.cboParameter(12))
                    box->setEnabled(false);
        }
        WaitMs(500);
    }
}

// Whether a list row's list has the entry a record's value names (its bit, for a row that is one
// bit of its register); a number row takes any number. A list its window has not filled (the
// switch window fills some of its lists from the unit's reads) is not judged.
bool listHasEntry(int32_t formId, ParamComboBox& box, int row, const QString& valueText)
{
    if (box.isNumericRow() || box.ListCount() == 0 || !BeginsWithNumber(valueText))
        return true;
    const int32_t entry = RowValueOfWord(formId, row, IntegerNumber(valueText));
    return entry >= 0 && entry < box.ListCount();
}

}  // namespace

bool RecordRowKnown(int32_t formId, ParameterScreen& w, int row, const QString& recordLabel, const QString& valueText)
{
    if (!w.cboParameter(row) || !w.labParameter(row))
        return false;
    // A row saved without a value shows none and is not written whatever it is (the switch
    // window names the row under its application type by the type, so its HiSpan row, never
    // kept, is saved under a caption the row may not have when the record is loaded).
    if (valueText.trimmed().isEmpty())
        return true;
    if (!RowKnown(formId, row, shell().identity.oldAmpSoftVer))
        return false;
    // The record names the row by its label and the unit it was shown in, which may have changed
    // since: "Low Level(ft):" is the row "Low Level".
    const QString label = params().gvParamTable.at(formId, row, ParamColumn::Label).toText().trimmed();
    const QString named = recordLabel.trimmed();
    static const QRegularExpression unitSuffix(QStringLiteral("^\\s*(\\([^()]*\\))?\\s*:?$"));
    return named.startsWith(label) && unitSuffix.match(named.mid(label.size())).hasMatch();
}

QString NotKnownRecordRowsText(int rows)
{
    if (rows <= 0)
        return QString();
    return QStringLiteral(" %1 %2 of the record %3 the program knows for this unit: %4 no value and nothing was written for %5.")
        .arg(rows)
        .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
        .arg(rows == 1 ? QStringLiteral("is not a row") : QStringLiteral("are not rows"))
        .arg(rows == 1 ? QStringLiteral("it shows") : QStringLiteral("they show"))
        .arg(rows == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

void CloseRestoredSetupWindows(int waitMs)
{
    SetupFormWindows& windows = SetupFormWindows::instance();
    const auto closeWhen = [&](FormId id, bool open) {
        if (!open)
            return;
        windows.unloadSetupForm(id);
        if (waitMs > 0)
            WaitMs(waitMs);
    };
    const auto& open = shell().gFormOpen;
    closeWhen(FormId::QuickStart, open[0] == 1);
    closeWhen(FormId::CorvSetup, open[0] == 2);
    closeWhen(FormId::OutputAdjust, open[1] != 0);
    closeWhen(FormId::TxSetup, open[2] != 0);
    closeWhen(FormId::Track, open[3] != 0);
    closeWhen(FormId::Factory, open[4] != 0);
}

bool ConfirmRestoreWrite(int32_t storedModel, const QString& storedModelName, int32_t storedTxNumber,
                         int32_t storedDeviceId, RestoreMode mode)
{
    const ShellState& sh = shell();
    if (sh.gbyAccessPriority == 0 || !sh.connected || (sh.gbyCommType != 0 && sh.gbyCommType != 4))
        return false;
    if (mode != RestoreMode::Application && sh.glDeviceID != storedDeviceId)
        return false;
    WaitMs(50);
    const int32_t unitModel = sh.identity.ModelCode;
    const QString unmatched = QStringLiteral("Unmatched Type");
    if (unitModel >= 20 && unitModel <= 25) {
        // The unit's code is formed as its records form it, from who the unit is now: never
        // from a code a window kept since it was last activated.
        if (storedModel != CapturedModelCode()) {
            Prompts::instance().message(QStringLiteral("Unit detected is: ") + ModelNameFromCode(unitModel) + kCrLf + kCrLf
                                            + QStringLiteral("Data stored is: ") + storedModelName + kCrLf + kCrLf
                                            + QStringLiteral("System will not write the new parameters to the unit.")
                                            + kCrLf + kCrLf,
                                        Prompts::OKOnly, Prompts::Information, unmatched);
            return false;
        }
    } else {
        const int32_t unitTx = TransducerNumber(sh.identity.TxFrequency);
        const bool match = unitTx == TransducerNumber(storedTxNumber)
            && (storedModel == unitModel || (storedModel == 2026 && unitModel == 26));
        if (!match) {
            Prompts::instance().message(
                QStringLiteral("Unit detected is: ") + ModelNameFromCode(unitModel) + kCrLf
                    + QStringLiteral("Transducer model number is: ") + QString::number(unitTx) + kCrLf
                    + kCrLf + QStringLiteral("Data stored is: ") + storedModelName + kCrLf
                    + QStringLiteral("Transducer model number is: ") + QString::number(TransducerNumber(storedTxNumber)) + kCrLf + kCrLf
                    + QStringLiteral("System will not write the new parameters to the unit.") + kCrLf + kCrLf,
                Prompts::OKOnly, Prompts::Information, unmatched);
            return false;
        }
    }
    SetStatusPanel(QStringLiteral("Model detected is correct."));
    WaitMs(50);
    if (Prompts::instance().message(QStringLiteral("Do you want to write the new parameters to the unit?") + kCrLf
                                        + QStringLiteral("==>>NOTE: This will overwrite all the current settings"),
                                    Prompts::YesNo, Prompts::Information, QStringLiteral("Parameter Loading"))
        != Prompts::Yes)
        return false;
    WaitMs(50);
    return Prompts::instance().message(
               QStringLiteral("Are you sure you wish to overwrite all the current settings with new ones?"),
               Prompts::YesNo, Prompts::Information, QStringLiteral("Are You Sure?"))
        == Prompts::Yes;
}

RestoredRow WriteRestoredRow(int32_t formId, ParameterScreen& w, int row, const QString& valueText,
                             int32_t storedModel, RestoreMode mode)
{
    ParamComboBox* box = w.cboParameter(row);
    ParamLabel* label = w.labParameter(row);
    if (!box || !label)
        return RestoredRow::NotDue;
    RestoredRow result = RestoredRow::NotDue;
    // Each row goes to its register on the map of the connected unit, as the parameter writes, or
    // where its window keeps what the record holds for it.
    const int32_t address =
        w.recordRegisterOfRow(row).value_or(RowAddress(formId, row, shell().identity.oldAmpSoftVer));
    const QString caption = label->Caption();
    // A list row the screen has locked takes no part, as a disabled row: the screens once
    // disabled such rows, and a restore never wrote them. A locked number row is written.
    const bool takesPart = box->Enabled() && !(box->Locked() && !box->isNumericRow());
    // A row the record holds no value for is judged as one that holds a number: were it
    // written, it is counted as not written for want of a value.
    const bool noValue = valueText.trimmed().isEmpty();
    const RowAction action = RestoreRowAction(formId, row, storedModel, mode, caption,
                                              noValue ? QStringLiteral("0") : valueText, address, takesPart);
    if (action == RowAction::SetSw4Smart && noValue) {
        result = RestoredRow::NotHeld;
    } else if (action == RowAction::SetSw4Smart) {
        SetupFormWindows::instance().setSw4Smart(Dec2Bin16(IntegerNumber(valueText)));
    } else if (action == RowAction::Write) {
        if (noValue) {
            // A row saved without a value (not read, or failed): the record does not know what
            // the unit held, and nothing is written.
            result = RestoredRow::NotHeld;
            box->setBackColor(kRowFailed);
            SetStatusPanel(caption + QStringLiteral(" The record holds no value for it; not written."));
        } else if (!BeginsWithNumber(valueText)) {
            // A stored text that holds no number is never written as 0.
            result = RestoredRow::NotHeld;
            box->setBackColor(kRowFailed);
            SetStatusPanel(caption + QStringLiteral(" The stored value \"") + valueText.trimmed()
                           + QStringLiteral("\" is not a number; not written."));
        } else if (!RowKnown(formId, row, shell().identity.oldAmpSoftVer)
                   || !listHasEntry(formId, *box, row, valueText)) {
            // A register, kind or list entry the program does not know for the unit: a guess is
            // never written.
            result = RestoredRow::NotKnown;
            ShowNoValue(formId, row, *box);
            box->setBackColor(kRowFailed);
            SetStatusPanel(RowNotKnownText(caption));
        } else {
            // The record holds the row's table value; a list whose register is offset from the
            // entry's position is written as its own writes write it.
            const int32_t value = RestoredRegisterValue(formId, row, storedModel, valueText);
            // A temperature row's record holds tenths of a degree, as its cells do: the register
            // takes tenths of a kelvin.
            const int32_t offset = IsTemperatureRow(formId, row) ? kTemperatureOffset : 0;
            // A single-bit row changes its bit of the register's word only, as its window writes it.
            if (WriteRowRegister(formId, row, address, w.registerValueOfRow(row, value) + offset)) {
                result = RestoredRow::Written;
                box->setBackColor(kRowWritten);
                params().gvParamTable.set(formId, row, ParamColumn::ConfirmedValue, ParamCell(value));
                params().gvParamTable.set(formId, row, ParamColumn::WorkingValue, ParamCell(value));
            } else {
                result = RestoredRow::Failed;
                box->setBackColor(kRowFailed);
            }
        }
    }
    WaitMs(100);
    return result;
}

QString RestoreFinishedText(int rowsNotHeld)
{
    const QString finished = QStringLiteral("Loading of data finished.");
    if (rowsNotHeld <= 0)
        return finished;
    return finished
        + QStringLiteral(" %1 %2 not written: the record holds no value the unit had for %3 (saved as \"%4\" or \"Error\").")
              .arg(rowsNotHeld)
              .arg(rowsNotHeld == 1 ? QStringLiteral("row was") : QStringLiteral("rows were"))
              .arg(rowsNotHeld == 1 ? QStringLiteral("it") : QStringLiteral("them"))
              .arg(kSettingsNotRead);
}

namespace {

// What the first row of a stored record says of the unit it came from.
struct StoredUnit {
    int32_t typeValue = 0;
    QString modelName;
    int32_t model = 0;    // + 2000 for a remote switch
    int32_t tx = 0;
    int32_t device = 0;
    int32_t version = 0;
    int32_t baseModel = 0; // without the remote switch's 2000
};

// The record's rows, in their order; nothing (the reason on panel 1) when the database fails or
// the record is not whole.
std::optional<ResultSet> readStoredRecord(const RestoreRequest& request)
{
    const bool app = request.mode == RestoreMode::Application;
    std::optional<ResultSet> rs;
    {
        Database db;
        if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly)) {
            ShowStatus(3704, db.errorText());
            return std::nullopt;
        }
        rs = app ? db.query(QStringLiteral("SELECT Parameter_tbl.* FROM Parameter_tbl WHERE DeviceID = ? AND Deleted = 0"
                                           " ORDER BY Parameter_tbl.ParaId"),
                            {request.templateId})
                 : db.query(QStringLiteral("SELECT Parameter_tbl.* FROM Parameter_tbl WHERE RecordNo = ?"
                                           " ORDER BY Parameter_tbl.ParaId"),
                            {request.recordNo});
        if (!rs) {
            ShowStatus(3704, db.errorText());
            return std::nullopt;
        }
    }
    if (rs->rows.size() < kSettingsRowsPerRecord) {
        SetStatusPanel(app ? QStringLiteral("No application saved.") : QStringLiteral("No settings saved."));
        return std::nullopt;
    }
    return rs;
}

StoredUnit storedUnitOf(const ResultSet& r)
{
    StoredUnit u;
    u.typeValue = IntegerNumber(cellText(r, 0, QStringLiteral("Type")));
    u.modelName = FormatNullSafe(r.value(0, QStringLiteral("Model")));
    u.model = ModelCodeFromName(u.modelName);
    u.tx = TransducerNumber(IntegerNumber(cellText(r, 0, ParameterCellColumn(4, 2))));
    u.device = IntegerNumber(cellText(r, 0, ParameterCellColumn(2, 2)));
    u.version = IntegerNumber(cellText(r, 0, ParameterCellColumn(1, 2)));
    u.baseModel = u.model >= 2000 ? u.model - 2000 : u.model;
    return u;
}

// On the switch window, the first list's entry decides which rows take an entry.
void followSwitchFirstRow(ParameterScreen& w, int32_t storedModel)
{
    ParamComboBox* b1 = w.cboParameter(1);
    const bool first = b1 && b1->ListIndex() == 1;
    ParamComboBox* b2 = w.cboParameter(2);
    if (b2 && first)
        b2->setEnabled(false);
    else if (b2 && storedModel >= 2021 && storedModel <= 2025)
        b2->setEnabled(true);
    for (int k : {3, 4})
        if (ParamComboBox* b = w.cboParameter(k))
            b->setEnabled(first);
}

// A window of the restore: the record's slot i and what is done with it.
struct RestoreSlot {
    const ResultSet& r;
    int i = 0;
    int32_t formId = 0;
    const StoredUnit& unit;
    bool write = false;
    RestoreMode mode = RestoreMode::Load;
    bool switchWindow = false;
    int* rowsNotHeld = nullptr;  // rows the record holds no value for, counted when written
    int* rowsNotKnown = nullptr; // rows of the record the program does not know for the unit
};

// Entry e of the slot into its row (shown, or hidden when it holds nothing) and, when the
// restore writes, to the unit. The row shown is added to filled.
void restoreEntry(ParameterScreen& w, const RestoreSlot& s, int e, QList<int>& filled)
{
    const QString label = cellText(s.r, s.i, ParameterCellColumn(e, 1));
    if (label.isEmpty())
        return;
    const QString value = cellText(s.r, s.i, ParameterCellColumn(e, 2));
    const QString shown = cellText(s.r, s.i, ParameterCellColumn(e, 3));
    const int row = int(IntegerNumber(cellText(s.r, s.i, ParameterCellColumn(e, 4))));
    if (!RecordRowKnown(s.formId, w, row, label, value)) {
        // A row of another model, version or record layout, a hand-edited name, a row beyond the
        // window: the row shows no value and nothing is written. (A list entry without a text is
        // judged where the row is written, WriteRestoredRow.)
        if (ParamComboBox* box = w.cboParameter(row)) {
            ShowNoValue(s.formId, row, *box);
            box->setBackColor(kRowNotRead);
        }
        SetStatusPanel(RowNotKnownText(label));
        if (s.rowsNotKnown)
            ++*s.rowsNotKnown;
        return;
    }
    ParamComboBox* box = w.cboParameter(row);
    ParamLabel* lab = w.labParameter(row);
    const bool any = !value.isEmpty() || !shown.isEmpty();
    const bool notRead = value.isEmpty() && shown == kSettingsNotRead;
    if (notRead) {
        // Saved without a value: the row shows none, as a row not read.
        if (box->isNumericRow())
            box->setText(QString());
        else
            box->setListIndex(-1);
        box->setBackColor(kRowNotRead);
        lab->setCaption(label);
    } else if (any) {
        // A list shows the record's entry, or none: never the entry it showed before.
        if (!box->isNumericRow())
            box->setListIndex(-1);
        box->setText(shown);
        box->setBackColor(kRowRestored);
        lab->setCaption(label);
    }
    box->setVisible(any);
    lab->setVisible(any);
    if (any)
        filled << row;
    // The unit's display mode follows only what is written to it.
    if (s.write && s.formId == 0 && s.unit.model == 0 && e == 10)
        SetDisplayMode(int16_t(IntegerNumber(value)));
    if (s.switchWindow && e == 1)
        followSwitchFirstRow(w, s.unit.model);
    // A row saved as not applying, or holding nothing, takes no part; one saved with a text but
    // no value is judged, and counted when it would have been written.
    const bool takesPart = !value.isEmpty() || (!shown.isEmpty() && shown != kNotApplicable);
    if (s.write && s.formId != 10 && takesPart) {
        const RestoredRow written = WriteRestoredRow(s.formId, w, row, value, s.unit.model, s.mode);
        if (written == RestoredRow::NotHeld && s.rowsNotHeld)
            ++*s.rowsNotHeld;
        if (written == RestoredRow::NotKnown && s.rowsNotKnown)
            ++*s.rowsNotKnown;
    }
}

// The Info screen shows the stored type, with the software version as the row showed it when
// saved.
void showRestoredType(ParameterScreen& w, const StoredUnit& unit)
{
    const bool old = LeadingDecimal(w.cboParameter(2) ? w.cboParameter(2)->Text() : QString()) <= 3.5 && unit.model == 0;
    SetupFormWindows::instance().showRestoredInfoType(GetTypeDesc(unit.typeValue, old ? 1 : 0, 0, unit.model).trimmed());
}

// Slot i of the record into its window, opened on the stored model's rows; the rows past the
// stored ones that no entry filled are hidden.
void restoreSlot(const ResultSet& r, int i, const StoredUnit& unit, const RowsIdentity& rowsOf, bool write,
                 RestoreMode mode, int& rowsNotHeld, int& rowsNotKnown)
{
    const int32_t formId = IntegerNumber(cellText(r, i, QStringLiteral("FormID")));
    const int count = int(IntegerNumber(cellText(r, i, QStringLiteral("NoOfParameters"))));
    if (formId >= kSpareFormId)
        return;
    const std::optional<RestoreWindow> target = RestoreWindowFor(formId, unit.model);
    if (!target)
        return;  // a row of no window is not produced by a capture
    SelectRowsTableFor(rowsOf);
    ParameterScreen* w = SetupFormWindows::instance().openSetupForm(target->form);
    WaitMs(300);
    // A window that is not available said so when asked to open; its slot is skipped.
    if (!w)
        return;
    ScreenInUse use(*w);
    if (formId != 2 && !(formId == 0 && unit.model == 5)) {
        SetIsRemoteSwitch(IsStoredRemoteSwitch(unit.model));
        w->loadParameters(unit.baseModel);
        WaitMs(20);
    }
    const RestoreSlot slot{r, i, formId, unit, write, mode, formId == 0 && target->form == FormId::CorvSetup,
                           &rowsNotHeld, &rowsNotKnown};
    if (slot.switchWindow)
        prepareSwitchWindow(*w, unit.model);
    // Rows an entry filled; a capture skips hidden rows, so an entry's row may lie beyond the
    // stored count.
    QList<int> filled;
    for (int e = 0; e < count && e < kSettingsGroups; ++e)
        restoreEntry(*w, slot, e, filled);
    if (formId == 10)
        showRestoredType(*w, unit);
    w->rowsRestored();
    for (int j = count; j < target->rowLimit; ++j) {
        if (filled.contains(j))
            continue;
        if (ParamLabel* lab = w->labParameter(j))
            lab->setVisible(false);
        if (ParamComboBox* box = w->cboParameter(j))
            box->setVisible(false);
    }
}

// Puts back, when it ends, whether the connected unit is a remote switch; a restore opens the
// windows on the record's kind.
class KeepsUnitKind {
public:
    KeepsUnitKind() : remote_(GetIsRemoteSwitch()) {}
    ~KeepsUnitKind()
    {
        if (shell().connected)
            SetIsRemoteSwitch(remote_);
    }
    KeepsUnitKind(const KeepsUnitKind&) = delete;
    KeepsUnitKind& operator=(const KeepsUnitKind&) = delete;

private:
    bool remote_;
};

}  // namespace

bool LoadStoredSettings(const RestoreRequest& request)
{
    SetStatusPanel(QStringLiteral("Loading data, please wait...."));
    const std::optional<ResultSet> rs = readStoredRecord(request);
    if (!rs)
        return false;
    const ResultSet& r = *rs;
    const StoredUnit unit = storedUnitOf(r);

    const bool write = ConfirmRestoreWrite(unit.model, unit.modelName, unit.tx, unit.device, request.mode);
    const RowsIdentity rowsOf = RecordRowsIdentity(unit.model, unit.version, unit.tx);
    int rowsNotHeld = 0;
    int rowsNotKnown = 0;
    {
        // The windows open on the record's rows, remote or smart; the connected unit stays what
        // it is when the restore ends, so that its next reads, writes and its own record's
        // restore go to its registers.
        const KeepsUnitKind unitKind;
        // The unit runs again when the restore ends, whatever way it ends.
        std::optional<ScopedPause> pause;
        if (write)
            pause.emplace(shell().glDeviceID, GetRetryWait(), GetRetryWait(), unit.tx, unit.typeValue, unit.version,
                          unit.model);
        CloseRestoredSetupWindows(50);
        for (int i = 0; i < kSettingsRowsPerRecord; ++i)
            restoreSlot(r, i, unit, rowsOf, write, request.mode, rowsNotHeld, rowsNotKnown);
    }
    WaitMs(100);
    if (MainShell* main = MainShell::current())
        main->setMainTitle(true, unit.model);
    // Where nothing went to the unit (no unit, level 0, a link the restore does not write on, a
    // record of another unit) the user is told, or the windows' cyan rows read as written.
    SetStatusPanel((write ? RestoreFinishedText(rowsNotHeld)
                          : QStringLiteral("Loading of data finished. ") + kLoadedIntoWindowsOnly)
                   + NotKnownRecordRowsText(rowsNotKnown));
    return true;
}

}  // namespace vz
