/*
 * Edits the records of one site table, one at a time: it lists them, shows one in numbered boxes,
 * checks entries and adds, updates or marks records deleted through SiteRecordStore. Form_Load
 * comes first, since it fills the list, stored_ and the boxes that the other methods work on.
 * SitInfoDataRefresh brings the record of recordId_ into stored_, ShowRecord copies stored_ into
 * the form f_, and RefreshButtons then sets the buttons from both. Save and delete go through
 * AddToDataBase, which reads the list anew, so curIndex_ may have to be set again afterwards.
 * addMode_ decides whether the boxes belong to a new record or a stored one.
 */
#include "options/SiteInfoLogic.h"

#include "core/ConnectionString.h"
#include "core/DeviceId.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "db/SiteRecords.h"
#include "options/WriteDeviceId.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/windows/Prompts.h"
#include "shell/MainShell.h"
#include "shell/SiteLists.h"

#include <cmath>

namespace vz {

namespace {

constexpr int kDeviceTable = 2;
constexpr int kSiteTable = 1;
constexpr int kModelBox = 3;     // the device table's model list
constexpr int kModemPwBox = 3;   // the site table's ModemPW

bool isEmptyCell(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// A stored number as whole-number text, halves to the even neighbour: "2.5" gives "2", "3.5" gives
// "4", and a cell that holds no number gives "0".
QString wholeText(const QVariant& v)
{
    const std::optional<double> n = NumericText(v.toString());
    return QString::number(qlonglong(n ? RoundHalfEven(*n) : 0.0));
}


} // namespace

SiteInfoLogic::SiteInfoLogic(MainShell& main, int table, int32_t recordId)
    : main_(main)
    , table_(table)
    , def_(siteRecordTable(table))
    , recordId_(recordId)
{
}

QString SiteInfoLogic::connection() const
{
    return GetConnectionString(QStringLiteral("Info"));
}

// Column 0 of a list row is the record's key. An index outside the list gives -1, so callers may
// ask without testing for an empty list.
int32_t SiteInfoLogic::listKey(int row) const
{
    return row >= 0 && row < records_.size() ? int32_t(records_[row].value(0).toLongLong()) : -1;
}

// With keys 4, 7, 9, key 7 gives 1, but key 5 gives 0 just as key 4 does. A caller that must tell
// "first" from "not found" compares listKey of the result with the key, as Form_Load does.
int SiteInfoLogic::indexOfKey(int32_t key) const
{
    for (int i = 0; i < records_.size(); ++i) {
        if (listKey(i) == key)
            return i;
    }
    return 0;
}

// Goes by the text now in box 1, not by the stored row, so ShowRecord must have filled the boxes
// before the answer fits the current record.
bool SiteInfoLogic::isLinkModemRow() const
{
    return table_ == kDeviceTable && f_.boxes[1].trimmed() == QLatin1String(kLinkModemTag);
}

void SiteInfoLogic::refreshList()
{
    ShellState& sh = shell();
    // For devices this refills the main window's device-ID list too, which then shows the device
    // in use again (or, when that device has gone from the list, closes its connection).
    main_.dbcboSiteInfoRefresh(uint8_t(table_), uint8_t(def_->listColumns), recordId_);
    // The rows are copied out of the shared gvListRows, so a later refill for another list does
    // not disturb this editor.
    records_.clear();
    for (const QVariantList& row : sh.gvListRows) {
        // A row with a blank key would read as key 0 in listKey; leaving it out keeps recordCount_
        // and the indexes to real records.
        if (!isEmptyCell(row.value(0)))
            records_ << row;
    }
    recordCount_ = int(records_.size());
}

void SiteInfoLogic::Form_Load()
{
    if (!def_) {
        ShowStatus(0, QStringLiteral("The record editor's column list is damaged."));
        return;
    }
    // Held during the load so that cmdNew_Click, when called below, does not move the focus.
    loading_ = true;
    ShellState& sh = shell();
    // The owner a new record is added under: the client for a site, the site for a device, 0 for
    // other tables.
    parentId_ = table_ == kSiteTable ? sh.glClientID : table_ == kDeviceTable ? sh.glSiteID : 0;
    f_.fieldCount = def_->fieldCount();
    f_.modelBox = table_ == kDeviceTable;
    refreshList();
    f_.writeIdVisible = table_ == kDeviceTable;
    // Set before SitInfoDataRefresh, which appends its own errors to this text.
    SetStatusPanel(QStringLiteral("Number of record is %1.").arg(recordCount_));
    curIndex_ = indexOfKey(recordId_);
    // A key that is not listed shows the first listed record.
    if (recordCount_ > 0 && listKey(curIndex_) != recordId_)
        recordId_ = listKey(curIndex_);
    SitInfoDataRefresh();
    ShowRecord();
    // With nothing to edit the dialog opens ready for a new record; a lone link-modem row counts
    // as nothing, as it cannot be saved or deleted. The test needs the boxes ShowRecord has just
    // filled.
    if (recordCount_ == 0 || (recordCount_ == 1 && isLinkModemRow()))
        cmdNew_Click();
    if (table_ == kDeviceTable && (sh.gbyEditionCode == 9 || sh.gbyEditionCode == 10))
        f_.modelEnabled = false;
    RefreshButtons();
    loading_ = false;
}

void SiteInfoLogic::SitInfoDataRefresh()
{
    f_.caption = def_->caption;
    f_.helpContext = def_->helpContext;
    // Boxes count from 1 and the field definitions from 0, hence i - 1. Boxes beyond the table's
    // fields get an empty label and length 0.
    for (int i = 1; i <= 8; ++i) {
        const bool used = i <= def_->fieldCount();
        f_.labels[size_t(i)] = used ? def_->fields[i - 1].label + QStringLiteral(" : ") : QString();
        f_.maxLength[size_t(i)] = used ? def_->fields[i - 1].size : 0;
    }
    if (table_ == kDeviceTable) {
        QString error;
        // A failure is only reported; the model list is still built from the rows that params()
        // holds.
        if (!ModelNoUpdate(&error))
            SetStatusPanel(StatusPanel() + QStringLiteral("; ") + error);
        f_.models.clear();
        for (const QVariantList& row : params().gvModelTypeRows)
            f_.models << row.value(2).toString();
        // A single blank name counts as no models, so that ShowRecord selects nothing (-1) instead
        // of a blank entry.
        if (f_.models.size() == 1 && f_.models[0].isEmpty())
            f_.models.clear();
    }
    stored_.clear();
    if (addMode_) {
        stored_ << QVariant() << QString();
        return;
    }
    QString error;
    const std::optional<QVariantList> row = SiteRecordStore(connection()).readRecord(table_, recordId_, &error);
    // After a failed read stored_ stays empty, and ShowRecord then leaves the number boxes blank
    // instead of showing "0".
    if (!row)
        SetStatusPanel(StatusPanel() + QStringLiteral("; ") + error);
    else
        stored_ = *row;
}

void SiteInfoLogic::ShowRecord()
{
    // The boxes are about to be overwritten, so an entry refused earlier no longer has to hold up
    // a click.
    refusedBox_ = 0;
    for (int i = 1; i <= def_->fieldCount(); ++i) {
        const EditorColumn& c = def_->fields[i - 1];
        const QVariant v = stored_.value(i);
        if (table_ == kDeviceTable && i == kModelBox) {
            // The model is stored as its position in the list. With five models "3" selects entry
            // 3, "7" or a text falls back to entry 0, and a null cell selects none.
            const std::optional<double> n = NumericText(v.toString());
            const int pos = n ? int(RoundHalfEven(*n)) : -1;
            f_.modelIndex = pos >= 0 && pos < f_.models.size() ? pos : (f_.models.isEmpty() ? -1 : 0);
            if (v.isNull())
                f_.modelIndex = -1;
            continue;
        }
        if (c.kind == FieldKind::Number)
            f_.boxes[size_t(i)] = stored_.isEmpty() ? QString() : wholeText(v);
        else
            f_.boxes[size_t(i)] = v.isNull() ? QString() : v.toString();
    }
    // A stored row holds the key, then the fields, then the notes, so the notes sit one past the
    // last field.
    const QVariant notes = stored_.value(def_->fieldCount() + 1);
    f_.notes = notes.isNull() ? QString() : notes.toString();
}

void SiteInfoLogic::emptyBoxes()
{
    for (int i = 1; i <= 8; ++i)
        f_.boxes[size_t(i)].clear();
    f_.notes.clear();
    f_.modelIndex = f_.models.isEmpty() ? -1 : 0;
}

// The rules run from general to specific and later ones override earlier ones: link-modem row, add
// mode, then the place in the list. The place is found by key, not by curIndex_.
void SiteInfoLogic::RefreshButtons()
{
    f_.prevEnabled = f_.nextEnabled = f_.newEnabled = true;
    if (isLinkModemRow()) {
        f_.saveEnabled = f_.writeIdEnabled = f_.delEnabled = false;
    } else {
        f_.saveEnabled = f_.delEnabled = true;
        f_.writeIdEnabled = shell().connected;
    }
    if (addMode_)
        f_.delEnabled = false;
    if (recordCount_ == 0) {
        f_.nextEnabled = f_.prevEnabled = f_.delEnabled = false;
        // With an empty list Save stays on only in add mode, where it writes the first record.
        if (!addMode_)
            f_.saveEnabled = false;
    } else if (recordCount_ == 1) {
        f_.nextEnabled = f_.prevEnabled = false;
    } else if (listKey(0) == recordId_) {
        f_.prevEnabled = false;
    } else if (listKey(recordCount_ - 1) == recordId_) {
        f_.nextEnabled = false;
    }
}

void SiteInfoLogic::cmdNext_Click()
{
    if (curIndex_ + 1 >= recordCount_)
        return;
    ++curIndex_;
    // Index and key must move together, as the record is read by recordId_ while the next step
    // starts from curIndex_.
    recordId_ = listKey(curIndex_);
    SitInfoDataRefresh();
    ShowRecord();
    RefreshButtons();
}

void SiteInfoLogic::cmdPrev_Click()
{
    if (curIndex_ <= 0)
        return;
    --curIndex_;
    recordId_ = listKey(curIndex_);
    SitInfoDataRefresh();
    ShowRecord();
    RefreshButtons();
}

void SiteInfoLogic::cmdNew_Click()
{
    // The button is a toggle: the first press starts a new record, the second drops it and shows
    // the stored record again.
    if (!addMode_) {
        emptyBoxes();
        addMode_ = true;
        if (!loading_ && focusFirstBox)
            focusFirstBox();
        // Without this the checks would compare the new entries with the record shown before.
        stored_ = QVariantList{QVariant(), QString()};
        f_.delEnabled = false;
        f_.saveEnabled = true;
        f_.newCaption = QStringLiteral("Undo Add");
        f_.saveCaption = QStringLiteral("Save");
    } else {
        // Cleared first, because SitInfoDataRefresh would otherwise set up a blank row instead of
        // reading the record.
        addMode_ = false;
        SitInfoDataRefresh();
        ShowRecord();
        RefreshButtons();
        f_.newCaption = QStringLiteral("Add New");
        f_.saveCaption = QStringLiteral("Update");
    }
    const int edition = shell().gbyEditionCode;
    // Index 4 is the fifth entry, hence the size test. It comes after emptyBoxes, which selects
    // the first one.
    if (table_ == kDeviceTable && (edition == 9 || edition == 10) && f_.models.size() >= 5)
        f_.modelIndex = 4;
}

void SiteInfoLogic::cmdUndo_Click()
{
    ShowRecord();
}

// Values in field order, so values[0] is box 1. The model goes as its list index in text, or null
// when none is selected.
QVariantList SiteInfoLogic::boxValues() const
{
    QVariantList values;
    for (int i = 1; i <= def_->fieldCount(); ++i) {
        if (table_ == kDeviceTable && i == kModelBox)
            values << (f_.modelIndex >= 0 ? QVariant(QString::number(f_.modelIndex)) : QVariant());
        else
            values << f_.boxes[size_t(i)];
    }
    return values;
}

bool SiteInfoLogic::takeRefusal()
{
    // The click that left a box whose entry was refused: its action runs on nothing the user
    // typed, so it does not run, and the refusal stays on the panel.
    if (refusedBox_ == 0)
        return false;
    // The refusal is used up here: it stops one click, and the next one goes through with the
    // value the check put back.
    refusedBox_ = 0;
    SetStatusPanel(refusal_);
    return true;
}

// True only when the store has written the record and the list has been read again. addMode_ is
// left as it was, because cmdSave_Click still needs it to tell an add from an update.
bool SiteInfoLogic::AddToDataBase(bool deleting)
{
    if (!deleting && takeRefusal())
        return false;
    SetStatusPanel(QString());
    if (addMode_ && f_.boxes[1].trimmed().isEmpty()) {
        // Labels end in " : ", so cutting one character drops just the last blank: "Name : " gives
        // "Please enter Name :".
        SetStatusPanel(QStringLiteral("Please enter ") + f_.labels[1].chopped(1));
        return false;
    }
    if (!addMode_ && f_.boxes[1].trimmed().isEmpty())
        f_.boxes[1] = stored_.value(1).toString();
    // Only a changed ID is checked here, so a stored ID outside the rule does not block a change
    // to another field. In add mode the stored text is empty, so a typed ID is checked.
    if (table_ == kDeviceTable && !deleting && f_.boxes[1] != stored_.value(1).toString()) {
        if (const DeviceIdEntry id = ReadDeviceId(f_.boxes[1]); !id.id) {
            SetStatusPanel(DeviceIdRefusalText(id.fault));
            return false;
        }
    }

    const SiteRecordStore store(connection());
    const QVariantList values = boxValues();
    SaveResult r;
    if (addMode_)
        r = store.add(table_, parentId_, values, f_.notes);
    else if (deleting)
        r = store.markDeleted(table_, recordId_, values, f_.notes);
    else
        r = store.update(table_, recordId_, values, f_.notes);

    if (r.outcome == SaveResult::DuplicateDeviceId) {
        Prompts::instance().message(r.text, Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("Device ID"));
        return false;
    }
    if (r.outcome != SaveResult::Written) {
        SetStatusPanel(r.text);
        return false;
    }
    // Taken before refreshList, which passes recordId_ on, and so that indexOfKey can then find
    // the new record.
    if (addMode_ && r.key >= 0)
        recordId_ = r.key;
    refreshList();
    return true;
}

bool SiteInfoLogic::cmdSave_Click()
{
    if (!AddToDataBase(false))
        return false;
    if (!addMode_) {
        SitInfoDataRefresh();
        SetStatusPanel(QStringLiteral("Record had be updated successfully."));
    } else {
        addMode_ = false;
        f_.newCaption = QStringLiteral("Add New");
        curIndex_ = indexOfKey(recordId_);
        SitInfoDataRefresh();
        ShowRecord();
        RefreshButtons();
        SetStatusPanel(QStringLiteral("Record had be added successfully."));
    }
    // For a device the ID in box 1 is kept, for other tables the record's key; an ID text that is
    // no number gives 0.
    if (table_ == kDeviceTable) {
        const std::optional<double> id = NumericText(f_.boxes[1], NumberRule::Whole);
        savedListId_ = int32_t(id.value_or(0.0));
    } else {
        savedListId_ = recordId_;
    }
    f_.saveCaption = QStringLiteral("Update");
    // A changed record may be the one the connection was made for.
    if (shell().connected)
        ConnectionServices::instance().mnuDisConnect_Click();
    // After the disconnect: "Write ID" needs a connection.
    RefreshButtons();
    return true;
}

bool SiteInfoLogic::cmdDel_Click()
{
    // Must be read before the delete, which shortens the list. Deleting index 2 of 3 leaves two
    // records and moves to index 1; deleting index 0 stays at 0, now the following record.
    const bool wasLast = curIndex_ >= recordCount_ - 1;
    const bool done = AddToDataBase(true);
    if (done) {
        savedListId_.reset();
        SetStatusPanel(QStringLiteral("Record had be deleted successfully."));
        if (recordCount_ == 0) {
            emptyBoxes();
            if (focusFirstBox)
                focusFirstBox();
            cmdNew_Click();
        } else {
            if (wasLast || curIndex_ >= recordCount_)
                curIndex_ = recordCount_ - 1;
            recordId_ = listKey(curIndex_);
            SitInfoDataRefresh();
            ShowRecord();
        }
    }
    RefreshButtons();
    return done;
}

bool SiteInfoLogic::cmdAddWr_Click(const std::function<void(bool)>& busy)
{
    // takeRefusal stands last, so a pending refusal is used up only when the click would otherwise
    // act.
    if (table_ != kDeviceTable || isLinkModemRow() || takeRefusal())
        return false;
    // The vz:: is needed: the bare name would find this method itself.
    return vz::cmdAddWr_Click(main_, f_.boxes[1], busy);
}

void SiteInfoLogic::cboSiteInfo_Validate(int i)
{
    if (i < 1 || i > def_->fieldCount())
        return;
    QString& box = f_.boxes[size_t(i)];
    const QVariant storedValue = stored_.value(i);
    // An unchanged entry passes unchecked. It also returns before refusedBox_ is cleared, so
    // leaving a box again after its stored value was put back keeps the refusal pending.
    if (!storedValue.isNull() && box == storedValue.toString())
        return;
    if (refusedBox_ == i)
        refusedBox_ = 0;  // a new entry in the box refused before
    // A typed entry that is no whole number puts the stored value back and is said.
    auto refuse = [&](const QString& text, const QString& storedText) {
        // A blank box gets its stored value back silently and holds up no click.
        if (!box.trimmed().isEmpty()) {
            refusedBox_ = i;
            refusal_ = text;
            SetStatusPanel(text);
        }
        box = storedText;
    };
    if (table_ == kDeviceTable && i == 1) {
        // The one rule for a device ID: an ID outside it (no whole number, below 1, above 255)
        // is refused whole, never clamped, so that no click acts on an address nobody typed.
        const DeviceIdEntry id = ReadDeviceId(box);
        if (!id.id)
            refuse(DeviceIdRefusalText(id.fault), storedValue.toString());
    } else if (def_->fields[i - 1].kind == FieldKind::Number) {
        // A number column takes what the user typed as a whole number typed (no decimal mark),
        // as every whole-number box does; the store reads its own cells by its own rule.
        // An emptied box is the store's to take (as 0). A refused entry gives the box back what
        // it showed of the stored record.
        const QString storedText = addMode_ || stored_.isEmpty() ? QString() : wholeText(storedValue);
        const std::optional<double> n = NumericText(box, NumberRule::WholeTyped);
        if (box.trimmed().isEmpty())
            return;
        // The limit keeps the number within 32 bits: 3000000000 is refused although it is whole.
        if (!n || std::fabs(*n) > 2147483647.0) {
            refuse(def_->fields[i - 1].label + QStringLiteral(" must be a whole number."), storedText);
        } else if (table_ == kSiteTable && i == kModemPwBox && (*n < 0 || *n > 65535)) {
            // A password out of range is refused, never clamped: a clamped one is a password
            // nobody typed, which the link server would then be sent.
            refuse(QStringLiteral("Modem password must be >= 0 and <= 65535."), storedText);
        }
    }
}

bool SiteInfoLogic::keyAllowed(int i, QChar ch) const
{
    // Compares with '0' to '9' directly, so signs, decimal marks and digits of other scripts are
    // turned away in these boxes.
    if (table_ == kSiteTable && i >= 2 && i <= 4)
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    return true;
}

} // namespace vz
