/*
 * Saves captured set-up windows in Parameter_tbl and turns them into lasting records.
 * WriteWorkingCopy checks a capture, then rewrites the first ten rows not deleted with it;
 * StoreSettingsRecord copies those ten rows into new ones, so it stores whatever the last capture
 * left there. The two calls also share SavedSettingsState: the first leaves its tallies of rows
 * without a value, and the second turns them into the closing status text. Writers open the
 * database, start a Transaction and return before the commit when a step fails.
 */
#include "db/SavedSettings.h"

#include "core/ConnectionString.h"
#include "core/Status.h"
#include "db/DatabaseFiles.h"
#include "platform/system/Database.h"
#include "platform/windows/StatusSink.h"

#include <optional>

namespace vz {

namespace {

// Error numbers of the status texts.
constexpr int kSavedSettingsErrDatabase = 3704;      // the database could not be opened or a statement failed
// Used before the database is touched, when workingCopyFits turns a capture down.
constexpr int kSavedSettingsErrBadArgument = 5;      // a capture the record layout cannot hold

constexpr int kStatusPanel = 1;
const QString kTable = QStringLiteral("Parameter_tbl");
const QString kApplicationAddress = QStringLiteral("VELL APPLICATION SETTINGS");

// The order matters: ParameterCellColumn works out positions from it, and StoreSettingsRecord
// drops the first entry as the key. Thirteen fixed names and 31 groups of 4 cells make 137
// columns.
QStringList makeColumns()
{
    QStringList columns{QStringLiteral("ParaId"),         QStringLiteral("CustomerID"), QStringLiteral("SiteID"),
                        QStringLiteral("DeviceID"),       QStringLiteral("DeviceNo"),   QStringLiteral("FormID"),
                        QStringLiteral("NoOfParameters"), QStringLiteral("RecordNo"),   QStringLiteral("DateTime"),
                        QStringLiteral("Type"),           QStringLiteral("Model"),      QStringLiteral("Memo"),
                        QStringLiteral("Deleted")};
    // Groups count from 0 but cells from 1, so the names run from Parameter_0_1 to Parameter_30_4,
    // with the four cells of a group side by side.
    for (int p = 0; p < kSettingsGroups; ++p)
        for (int k = 1; k <= kSettingsCellsPerGroup; ++k)
            columns << QStringLiteral("Parameter_%1_%2").arg(p).arg(k);
    return columns;
}

void setStatus(const QString& text)
{
    StatusSink::instance().setPanelText(kStatusPanel, text);
}

// Reports a failed open itself, so callers just return false. Failures after the open go through
// fail instead.
bool openInfo(Database& db, Database::Mode mode)
{
    if (db.open(GetConnectionString(QStringLiteral("Info")), mode))
        return true;
    ShowStatus(kSavedSettingsErrDatabase, db.errorText());
    return false;
}

// The result is false whatever happened, so a caller can report and leave in one statement. It
// needs the connection still open in db, because the text is made from it.
bool fail(Database& db)
{
    ShowStatus(kSavedSettingsErrDatabase, DatabaseFiles::saveFailureText(db));
    return false;
}

// The keys of the first ten rows not deleted, in key order.
std::optional<QList<QVariant>> workingCopyKeys(Database& db)
{
    // The working copy is found by its place in key order, not by its RecordNo. A list shorter
    // than ten therefore means the table has fewer than ten rows not deleted, which callers must
    // tell apart from the empty optional of a failed query.
    const auto r = db.query(
        QStringLiteral("SELECT ParaId FROM Parameter_tbl WHERE Deleted = ? ORDER BY ParaId LIMIT ?"),
        {false, kSettingsRowsPerRecord});
    if (!r)
        return std::nullopt;
    QList<QVariant> keys;
    for (const QVariantList& row : r->rows)
        keys << row.value(0);
    return keys;
}

// "a = ?, b = ?" over the given columns.
QString assignments(const QStringList& columns)
{
    // The marks come out in the order of the columns, so the caller has to bind its values in that
    // same order. The names go into the SQL as they are.
    QStringList parts;
    parts.reserve(columns.size());
    for (const QString& c : columns)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(", "));
}

} // namespace

const QStringList& ParameterTableColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const QStringList columns = makeColumns();
    return columns;
}

QString ParameterCellColumn(int group, int cell)
{
    // Cells start at 1, hence the uneven range check and the "- 1" in the index. Group 2, cell 3
    // gives 13 + 2 * 4 + 3 - 1 = 23, the place of Parameter_2_3.
    if (group < 0 || group >= kSettingsGroups || cell < 1 || cell > kSettingsCellsPerGroup)
        return {};
    // The group columns follow the thirteen fixed ones.
    return ParameterTableColumns().at(13 + group * kSettingsCellsPerGroup + cell - 1);
}

SavedSettingsState& SavedSettingsState::instance()
{
    static SavedSettingsState state;
    return state;
}

void SavedSettingsState::reset()
{
    // Assigns over the one instance instead of replacing it, so references taken earlier stay
    // valid and see the defaults. This also drops a clock that was set and the tallies of the last
    // capture.
    instance() = SavedSettingsState{};
}

QString SettingsDateTimeText(const QDateTime& when)
{
    // Whole seconds on a 24-hour clock, without a time zone. With the year first and fixed widths,
    // comparing the texts also compares the times.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void SetMemoReplace(bool blReplace)
{
    // Stays in force for every later StoreSettingsRecord until it is set again or the state is
    // reset.
    savedSettings().gbMemoReplace = blReplace ? 1 : 0;
}

namespace {

// Whether the record layout holds the copy: no more windows than rows, no more rows of a
// window than groups; the refusal on panel 1 when it does not.
bool workingCopyFits(const WorkingCopy& copy)
{
    // Exactly ten windows still fit, since each takes one row.
    if (copy.windows.size() > kSettingsRowsPerRecord) {
        ShowStatus(kSavedSettingsErrBadArgument, QStringLiteral("A record holds no more than %1 windows.").arg(kSettingsRowsPerRecord));
        return false;
    }
    for (const SettingsWindow& w : copy.windows) {
        // The row writer goes through 31 groups and no further, so a 32nd would be dropped without
        // a word while NoOfParameters still counted it. The whole capture is refused instead.
        if (w.groups.size() > kSettingsGroups) {
            ShowStatus(kSavedSettingsErrBadArgument, QStringLiteral("Window %1 has %2 rows to save; a record holds no more than %3.")
                                            .arg(w.formId)
                                            .arg(w.groups.size())
                                            .arg(kSettingsGroups));
            return false;
        }
    }
    return true;
}

// The rows a restore would write (the Info screen's never are) that were saved without a value.
int rowsNotReadIn(const WorkingCopy& copy)
{
    constexpr int16_t kInfoForm = 10;
    int notRead = 0;
    for (const SettingsWindow& w : copy.windows) {
        if (w.formId == kInfoForm)
            continue;
        // A row counts only if its raw cell is empty, its shown text is kSettingsNotRead and
        // neither flag is set. Flagged rows are named by captionsOfRowsIn, so counting them here
        // would report them twice.
        for (const SettingsGroup& g : w.groups)
            notRead += g.raw.isEmpty() && g.shown == kSettingsNotRead && !g.notKept && !g.notKnown ? 1 : 0;
    }
    return notRead;
}

// The captions (without their colon) of the rows saved as kSettingsNotRead for the reason `why`
// names: records do not keep them, or the program does not know them for the unit.
QStringList captionsOfRowsIn(const WorkingCopy& copy, bool SettingsGroup::*why)
{
    QStringList captions;
    for (const SettingsWindow& w : copy.windows) {
        for (const SettingsGroup& g : w.groups) {
            // The member pointer picks which flag is tested, so one routine serves both lists.
            // Unlike the count above, this takes in the Info window too.
            if (g.*why && g.raw.isEmpty() && g.shown == kSettingsNotRead) {
                QString caption = g.label.trimmed();
                if (caption.endsWith(QLatin1Char(':')))
                    caption.chop(1);
                captions << (caption.trimmed().isEmpty() ? QStringLiteral("a row without a name") : caption);
            }
        }
    }
    return captions;
}

// The keys of the working copy's rows, the missing ones added first (the working copy comes
// first in key order); nothing when a statement failed.
std::optional<QList<QVariant>> workingCopyRowKeys(Database& db, const WorkingCopy& copy)
{
    auto keys = workingCopyKeys(db);
    // A failed query passes through here as the empty optional, and a full set of ten needs no new
    // rows.
    if (!keys || keys->size() >= kSettingsRowsPerRecord)
        return keys;
    // With seven rows present, three are added. Only CustomerID is given, so the new rows depend
    // on the table's own default for Deleted to be found by the query that follows.
    for (qsizetype i = keys->size(); i < kSettingsRowsPerRecord; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO Parameter_tbl (CustomerID) VALUES (?)"), {copy.customerId}))
            return std::nullopt;
    }
    // Read again instead of collecting the new keys, so that the same filter and key order decide
    // which row is first.
    return workingCopyKeys(db);
}

// Row r of the working copy (key) written: window r's groups, or a spare row past the copy's
// windows; the first row also carries the date, type, model and memo.
bool writeWorkingCopyRow(Database& db, const WorkingCopy& copy, int r, const QVariant& key)
{
    // Null for a spare row. With three windows, rows 0 to 2 have one and rows 3 to 9 are written
    // as spare.
    const SettingsWindow* window = r < copy.windows.size() ? &copy.windows[r] : nullptr;
    QStringList columns{QStringLiteral("CustomerID"), QStringLiteral("SiteID"),         QStringLiteral("DeviceID"),
                        QStringLiteral("DeviceNo"),   QStringLiteral("NoOfParameters"), QStringLiteral("FormID"),
                        QStringLiteral("RecordNo")};
    // These values follow the column list above one for one. Every later addition to columns needs
    // its value added to binds in the same step, or all values after it land in the wrong column.
    QVariantList binds{copy.customerId,
                       copy.siteId,
                       copy.deviceId,
                       copy.deviceNo,
                       window ? int(window->groups.size()) : 0,
                       window ? window->formId : kSpareFormId,
                       kRecordNoWorkingCopy};
    for (int p = 0; p < kSettingsGroups; ++p) {
        // Null past the window's last group. Cells 1 to 3 are then written empty, so labels and
        // values of a longer earlier capture do not linger.
        const SettingsGroup* group = window && p < window->groups.size() ? &window->groups[p] : nullptr;
        columns << ParameterCellColumn(p, 1) << ParameterCellColumn(p, 2) << ParameterCellColumn(p, 3);
        binds << (group ? group->label : QString()) << (group ? group->raw : QString())
              << (group ? group->shown : QString());
        // Cell 4 of a group beyond the window's rows keeps what an earlier capture wrote.
        if (group) {
            columns << ParameterCellColumn(p, 4);
            binds << QString::number(group->row);
        }
    }
    // The record's header is kept once, in the row with the lowest key, where StoreSettingsRecord
    // also changes the date and memo.
    if (r == 0) {
        columns << QStringLiteral("DateTime") << QStringLiteral("Type") << QStringLiteral("Model")
                << QStringLiteral("Memo");
        binds << SettingsDateTimeText(savedSettings().currentDateTime()) << copy.type << copy.model << copy.memo;
    }
    // Goes last because the WHERE mark stands after all the SET marks.
    binds << key;
    return db.exec(QStringLiteral("UPDATE Parameter_tbl SET ") + assignments(columns)
                       + QStringLiteral(" WHERE ParaId = ?"),
                   binds);
}

} // namespace

bool WriteWorkingCopy(const WorkingCopy& copy)
{
    if (!workingCopyFits(copy))
        return false;
    // The notKept and notKnown flags have no column, so they cannot be recovered from the rows
    // later. The tallies are taken here, while the capture is at hand, for StoreSettingsRecord to
    // report.
    savedSettings().rowsNotRead = rowsNotReadIn(copy);
    savedSettings().rowsNotKept = captionsOfRowsIn(copy, &SettingsGroup::notKept);
    savedSettings().rowsNotKnown = captionsOfRowsIn(copy, &SettingsGroup::notKnown);

    Database db;
    if (!openInfo(db, Database::Mode::ReadWrite))
        return false;
    // Declared after db so that it is destroyed before the connection it works on.
    Transaction tx(db);
    if (!tx.started())
        return fail(db);

    // Runs inside the transaction, so rows added to fill up the working copy belong to the same
    // all-or-nothing write as their contents.
    const auto keys = workingCopyRowKeys(db, copy);
    if (!keys)
        return fail(db);
    // All ten rows are written even for a capture of fewer windows; otherwise the remaining rows
    // would keep windows of the capture before.
    for (int r = 0; r < kSettingsRowsPerRecord; ++r) {
        if (!writeWorkingCopyRow(db, copy, r, keys->value(r)))
            return fail(db);
    }
    if (!tx.commit())
        return fail(db);
    return true;
}

bool StoreSettingsRecord(int32_t lCustomerId, int32_t lSiteId, int32_t lDeviceId, const QString& sDeviceNo,
                         const QString& sMemo, bool blApplication)
{
    const QStringList& all = ParameterTableColumns();
    Database db;
    if (!openInfo(db, Database::Mode::ReadWrite))
        return false;
    // The columns are named one by one, not taken with a star, so that the position of a value in
    // a row equals its index in the list.
    const auto source = db.query(QStringLiteral("SELECT ") + all.join(QStringLiteral(", "))
                                     + QStringLiteral(" FROM Parameter_tbl WHERE Deleted = ? ORDER BY ParaId LIMIT ?"),
                                 {false, kSettingsRowsPerRecord});
    if (!source)
        return fail(db);
    // An incomplete working copy cannot make a record of ten rows. This is reported as nothing
    // saved, not as a database error.
    if (source->rows.size() < kSettingsRowsPerRecord) {
        setStatus(QStringLiteral("No settings has been saved."));
        return false;
    }

    // Every column but the key is copied.
    const QStringList copied = all.mid(1);
    QStringList marks;
    for (qsizetype i = 0; i < copied.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO Parameter_tbl (") + copied.join(QStringLiteral(", "))
                           + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Finds a column's place in the values to insert. These places are one lower than in the full
    // list because the key is gone.
    const auto at = [&copied](const QString& column) { return int(copied.indexOf(column)); };

    Transaction tx(db);
    if (!tx.started())
        return fail(db);
    QVariant recordNo;
    for (int i = 0; i < kSettingsRowsPerRecord; ++i) {
        // Drops the key here as well, which keeps the values in step with the copied columns.
        QVariantList values = source->rows[i].mid(1);
        if (i == 0) {
            values[at(QStringLiteral("DateTime"))] = SettingsDateTimeText(savedSettings().currentDateTime());
            // Read before the entry is overwritten. A new memo "A" over a captured "B" is stored
            // as "A", CR LF, "B", or as "A" alone with memo replace on; an empty captured memo
            // still leaves the CR LF behind the new one.
            const QString captured = values[at(QStringLiteral("Memo"))].toString();
            values[at(QStringLiteral("Memo"))] =
                savedSettings().gbMemoReplace != 0 ? sMemo : sMemo + QStringLiteral("\r\n") + captured;
        }
        // A template gets its number and owner in all ten rows, as DeleteApplication finds rows by
        // DeviceID and RecordNo. A saved record keeps the owner of the capture and changes
        // RecordNo only.
        if (blApplication) {
            values[at(QStringLiteral("RecordNo"))] = kRecordNoApplication;
            values[at(QStringLiteral("DeviceID"))] = lDeviceId;
            values[at(QStringLiteral("DeviceNo"))] = sDeviceNo;
            values[at(QStringLiteral("SiteID"))] = lSiteId;
            values[at(QStringLiteral("CustomerID"))] = lCustomerId;
        } else if (i > 0) {
            values[at(QStringLiteral("RecordNo"))] = recordNo;
        }
        if (!db.exec(insert, values))
            return fail(db);
        // The first row goes in with the working copy's RecordNo, since its own key is not known
        // until it is inserted. If that key is 41, the row is updated to RecordNo 41 and the other
        // nine are inserted with 41.
        if (i == 0 && !blApplication) {
            // A saved record is numbered by the key of its first row.
            recordNo = db.lastInsertId();
            if (!recordNo.isValid()
                || !db.exec(QStringLiteral("UPDATE Parameter_tbl SET RecordNo = ? WHERE ParaId = ?"), {recordNo, recordNo}))
                return fail(db);
        }
    }
    if (!tx.commit())
        return fail(db);
    // Shown only after the commit. The added texts come from the last WriteWorkingCopy and are
    // empty when there is nothing to tell.
    setStatus((blApplication ? QStringLiteral("Current application has been saved successfully.")
                             : QStringLiteral("Current setting has been saved successfully."))
              + NotReadRowsText(savedSettings().rowsNotRead) + NotKeptRowsText(savedSettings().rowsNotKept)
              + NotKnownRowsText(savedSettings().rowsNotKnown));
    return true;
}

QString NotReadRowsText(int rows)
{
    // The text starts with a blank because it is appended to a finished sentence; the empty text
    // leaves that sentence as it is.
    if (rows <= 0)
        return QString();
    return QStringLiteral(" %1 %2 no value read from the unit and %3 saved as \"%4\"; Read All in %5 window shows the unit's values.")
        .arg(rows)
        .arg(rows == 1 ? QStringLiteral("row had") : QStringLiteral("rows had"))
        .arg(rows == 1 ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(kSettingsNotRead)
        .arg(rows == 1 ? QStringLiteral("its") : QStringLiteral("their"));
}

QString NotKeptRowsText(const QStringList& captions)
{
    if (captions.isEmpty())
        return QString();
    const bool one = captions.size() == 1;
    // Each arg call fills the lowest marker left, so the calls must stay in number order. The last
    // one fills both places of %9.
    return QStringLiteral(" %1 %2 not kept in records: %3 %4 %5 to %6 a record cannot name, so %7 saved as \"%8\" and a Load leaves %9 as the unit holds %9.")
        .arg(captions.join(QStringLiteral(", ")))
        .arg(one ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(one ? QStringLiteral("its") : QStringLiteral("their"))
        .arg(one ? QStringLiteral("window writes") : QStringLiteral("windows write"))
        .arg(one ? QStringLiteral("it") : QStringLiteral("them"))
        .arg(one ? QStringLiteral("a register") : QStringLiteral("registers"))
        .arg(one ? QStringLiteral("it is") : QStringLiteral("they are"))
        .arg(kSettingsNotRead)
        .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
}

QString NotKnownRowsText(const QStringList& captions)
{
    if (captions.isEmpty())
        return QString();
    const bool one = captions.size() == 1;
    // As above, the last argument fills its marker in both places, here %5.
    return QStringLiteral(" %1 %2 the program knows for this unit, so %3 saved as \"%4\" and a Load leaves %5 as the unit holds %5.")
        .arg(captions.join(QStringLiteral(", ")))
        .arg(one ? QStringLiteral("is not a row") : QStringLiteral("are not rows"))
        .arg(one ? QStringLiteral("it is") : QStringLiteral("they are"))
        .arg(kSettingsNotRead)
        .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
}

bool DeleteApplication(int32_t lDeviceId)
{
    Database db;
    if (!openInfo(db, Database::Mode::ReadWrite))
        return false;
    Transaction tx(db);
    if (!tx.started())
        return fail(db);
    // Shared by the query and the update so that both address the same rows. The update puts one
    // more value in front, for its SET mark.
    const QVariantList where{false, lDeviceId, kRecordNoApplication};
    const auto r = db.query(QStringLiteral("SELECT DeviceNo FROM Parameter_tbl WHERE Deleted = ? AND DeviceID = ?"
                                           " AND RecordNo = ? ORDER BY ParaId LIMIT 1"),
                            where);
    if (!r)
        return fail(db);
    // No template for this device: false without a status text, unlike the database failures.
    if (r->isEmpty())
        return false;
    const QString deviceNo = r->rows.first().value(0).toString();
    // Marks every matching row, not just ten, so several templates filed under one device go
    // together. The rows stay in the table and are passed over by the Deleted condition.
    if (!db.exec(QStringLiteral("UPDATE Parameter_tbl SET Deleted = ? WHERE Deleted = ? AND DeviceID = ? AND RecordNo = ?"),
                 QVariantList{true} + where))
        return fail(db);
    // Taken before the commit, while the update is still the last statement run.
    const int marked = db.rowsAffected();
    if (!tx.commit())
        return fail(db);
    if (marked < 1)
        return false;
    setStatus(QStringLiteral("Deleting of application ") + deviceNo + QStringLiteral(" was successfully."));
    return true;
}

bool SettingsExist(bool blApplication)
{
    Database db;
    if (!openInfo(db, Database::Mode::ReadOnly))
        return false;
    // A client without an address counts as any other client.
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM Parameter_tbl, Company_tbl"
                       " WHERE Parameter_tbl.CustomerID = Company_tbl.CompanyID AND Parameter_tbl.Deleted = ?"
                       " AND COALESCE(Company_tbl.Address, '') ")
        + (blApplication ? QStringLiteral("= ?") : QStringLiteral("<> ?"));
    // The join counts only rows whose CustomerID has an entry in Company_tbl. The kind asked for
    // changes just the comparison, so both cases bind the same two values.
    const auto r = db.query(sql, {false, kApplicationAddress});
    if (!r || r->isEmpty())
        return fail(db);
    // The limit is 2 * 10 = 20 rows: 19 still counts as none and is reported on the panel.
    if (r->rows.first().value(0).toLongLong() >= 2 * kSettingsRowsPerRecord)
        return true;
    setStatus(QStringLiteral("No Settings has been saved"));
    return false;
}

} // namespace vz
