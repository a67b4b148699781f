/*
 * Reads, adds, changes and marks deleted the client, site and device records, all through one set
 * of routines driven by table descriptions. A description joins a fixed entry of kFrames with the
 * columns listed in a resource text, which is parsed once on first use; without a valid list no
 * table can be read or saved. The three public writers lead to save, which converts the box texts
 * before it opens the database and then does its checks and writes in one transaction. The outcome
 * becomes Written only after the commit.
 */
#include "db/SiteRecords.h"

#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "db/DatabaseFiles.h"
#include "platform/system/Database.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace vz {

namespace {

// The fixed part of a table's description. The position in kFrames is the table number used
// throughout: 0 client, 1 site, 2 device. An empty parentColumn marks the table that has no
// parent.
struct TableFrame {
    const char* tableName;
    const char* keyColumn;
    const char* parentColumn;
    const char* caption;
    int listColumns;
    int helpContext;
};

// The three tables the editor knows; nothing else is ever named in its SQL.
constexpr TableFrame kFrames[3] = {
    {"Company_tbl", "CompanyID", "", "CLIENT INFORMATION", 10, 99000202},
    {"SiteInfo_tbl", "SiteID", "CompanyID", "SITE INFORMATION", 10, 99000203},
    {"TagInfo_tbl", "TagID", "SiteID", "DEVICE ID INFORMATION", 6, 99000204},
};

// Column names become part of the SQL text, where they cannot be bound as values. Limiting them to
// 64 letters, digits and underscores, with no digit first, means that none can contain the quote
// that quoted puts around it.
bool isPlainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

// Does not double quotes inside the name, so it is meant for names from kFrames or ones that
// passed isPlainName.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

QString editorColumnsText()
{
    QFile f(QStringLiteral(":/db/infodb/editor_columns.txt"));
    // An unreadable resource gives the empty text. parseEditorColumns then finds no fields for the
    // first table and fails, so siteRecordTable returns null.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// A line reads table;column;kind;size with an optional label as fifth field. The first wrong line
// ends the parse without a result, so a partly read list is never used. Lines of different tables
// may be mixed, but within a table the notes column comes last.
std::optional<QList<SiteRecordTable>> parseEditorColumns(const QString& text, QString* errorText)
{
    auto fail = [&](const QString& why) -> std::optional<QList<SiteRecordTable>> {
        if (errorText)
            *errorText = why;
        return std::nullopt;
    };
    QList<SiteRecordTable> tables;
    // The list starts with all three tables in number order, so that a line only has to find its
    // table and siteRecordTable can index by number.
    for (int t = 0; t < 3; ++t) {
        SiteRecordTable def;
        def.table = t;
        def.tableName = QString::fromLatin1(kFrames[t].tableName);
        def.keyColumn = QString::fromLatin1(kFrames[t].keyColumn);
        def.parentColumn = QString::fromLatin1(kFrames[t].parentColumn);
        def.caption = QString::fromLatin1(kFrames[t].caption);
        def.listColumns = kFrames[t].listColumns;
        def.helpContext = kFrames[t].helpContext;
        tables << def;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        // Trimming also removes the CR of a CR LF line end. The single fields are not trimmed, so
        // a blank next to a semicolon becomes part of the name or kind and is refused.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        // Blank and comment lines are counted too, so the number matches what a text editor shows.
        const QString where = QStringLiteral("Column list line %1").arg(n + 1);
        if (parts.size() < 4 || parts.size() > 5)
            return fail(where + QStringLiteral(": four or five fields expected."));
        int t = 0;
        // Ends with t at 3 when no table has this name.
        while (t < 3 && tables[t].tableName != parts[0])
            ++t;
        if (t == 3)
            return fail(where + QStringLiteral(": unknown table ") + parts[0] + QLatin1Char('.'));
        EditorColumn c;
        c.name = parts[1];
        if (!isPlainName(c.name))
            return fail(where + QStringLiteral(": ") + c.name + QStringLiteral(" is not a column name."));
        bool sizeOk = false;
        c.size = parts[3].toInt(&sizeOk);
        if (!sizeOk || c.size < 1)
            return fail(where + QStringLiteral(": the size must be a positive number."));
        // Without a fifth field the column name serves as the label, which is also what error
        // texts for the box begin with.
        c.label = parts.size() == 5 ? parts[4] : c.name;
        if (parts[2] == QLatin1String("number") || parts[2] == QLatin1String("text")) {
            c.kind = parts[2] == QLatin1String("number") ? FieldKind::Number : FieldKind::Text;
            // Record values are handled as the fields in list order with the notes at the end, and
            // the list has to keep that order too.
            if (!tables[t].notes.name.isEmpty())
                return fail(where + QStringLiteral(": fields follow the notes column."));
            tables[t].fields << c;
        } else if (parts[2] == QLatin1String("notes")) {
            if (!tables[t].notes.name.isEmpty())
                return fail(where + QStringLiteral(": a second notes column."));
            tables[t].notes = c;
        } else {
            return fail(where + QStringLiteral(": unknown kind ") + parts[2] + QLatin1Char('.'));
        }
    }
    // One incomplete table makes the whole list fail: the SQL built later relies on a notes column
    // in each table.
    for (const SiteRecordTable& def : tables) {
        if (def.fields.isEmpty() || def.notes.name.isEmpty())
            return fail(QStringLiteral("The column list has no fields or no notes column for ") + def.tableName
                        + QLatin1Char('.'));
    }
    return tables;
}

const SiteRecordTable* siteRecordTable(int table)
{
    // Parsed once and never changed, so the returned pointer stays valid until the program ends.
    // The reason for a failed parse is dropped; callers just get null.
    static const std::optional<QList<SiteRecordTable>> tables = parseEditorColumns(editorColumnsText(), nullptr);
    if (!tables || table < 0 || table > 2)
        return nullptr;
    return &(*tables)[table];
}

FieldValue fieldValueFromText(const EditorColumn& column, const QString& text)
{
    FieldValue v;
    // Text is kept exactly as typed, blanks included.
    if (column.kind == FieldKind::Text) {
        v.value = text;
        return v;
    }
    // An empty number box is stored as 0, not as NULL and not as an error.
    if (text.trimmed().isEmpty()) {
        v.value = qlonglong(0);
        return v;
    }
    const std::optional<double> n = NumericText(text, NumberRule::Whole);
    // Keeps the value within 32 bits on both sides of zero: 2147483647 and -2147483647 pass, one
    // step beyond either is refused.
    if (!n || std::fabs(*n) > 2147483647.0) {
        v.ok = false;
        v.error = column.label + QStringLiteral(" must be a whole number.");
        return v;
    }
    v.value = qlonglong(*n);
    return v;
}

// An empty optional means the read failed, while an empty list means there is no such record.
// Otherwise the values are the key, the fields in list order and the notes. Rows marked deleted
// are returned as well, since the query does not look at that column.
std::optional<QVariantList> SiteRecordStore::readRecord(int table, int32_t key, QString* errorText) const
{
    const SiteRecordTable* def = siteRecordTable(table);
    if (!def) {
        if (errorText)
            *errorText = QStringLiteral("There is no record table %1.").arg(table);
        return std::nullopt;
    }
    QStringList columns{quoted(def->keyColumn)};
    for (const EditorColumn& c : def->fields)
        columns << quoted(c.name);
    columns << quoted(def->notes.name);
    Database db;
    if (!db.open(connection_, Database::Mode::ReadOnly)) {
        if (errorText)
            *errorText = db.errorText();
        return std::nullopt;
    }
    const auto r = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                .arg(columns.join(QStringLiteral(", ")), quoted(def->tableName), quoted(def->keyColumn)),
                            {key});
    if (!r) {
        if (errorText)
            *errorText = db.errorText();
        return std::nullopt;
    }
    return r->rows.isEmpty() ? QVariantList{} : r->rows.first();
}

SaveResult SiteRecordStore::update(int table, int32_t key, const QVariantList& fields, const QString& notes) const
{
    return save(Mode::Update, table, key, fields, notes);
}

// Passes the parent's key where the other two pass the record's own. For a client it has no
// effect, as that table has no parent column.
SaveResult SiteRecordStore::add(int table, int32_t parentId, const QVariantList& fields, const QString& notes) const
{
    return save(Mode::Add, table, parentId, fields, notes);
}

// Also stores the given fields and notes, in the same statement that marks the record.
SaveResult SiteRecordStore::markDeleted(int table, int32_t key, const QVariantList& fields, const QString& notes) const
{
    return save(Mode::Delete, table, key, fields, notes);
}

namespace {

// The boxes as quoted column names and values, the notes last; a null entry leaves its column
// alone. False, with the refusal in result, when a box holds no value for its column.
bool columnValues(const SiteRecordTable& def, const QVariantList& fields, const QString& notes, QStringList& names,
                  QVariantList& values, SaveResult& result)
{
    // Stops at the shorter of the two lists, so columns without an entry stay as they are.
    for (int i = 0; i < def.fieldCount() && i < fields.size(); ++i) {
        if (fields[i].isNull())
            continue;
        const FieldValue v = fieldValueFromText(def.fields[i], fields[i].toString());
        if (!v.ok) {
            result.outcome = SaveResult::Refused;
            result.text = v.error;
            return false;
        }
        names << quoted(def.fields[i].name);
        values << v.value;
    }
    // The notes are written on every save, with an empty box stored as NULL. Clearing the notes
    // therefore clears the column, whereas a null field entry skips its column.
    names << quoted(def.notes.name);
    values << (notes.isEmpty() ? QVariant() : QVariant(notes));
    return true;
}

// A device ID is used once in a site, whether a device is added (keyOrParent its site) or
// changed (keyOrParent the device). An ID that is no whole number is never rounded onto another
// device's. False, with the reason in result, when the ID is taken or the database fails.
bool deviceIdFree(Database& db, bool changed, int32_t keyOrParent, const QString& deviceId, SaveResult& result)
{
    const std::optional<double> wanted = NumericText(deviceId, NumberRule::Whole);
    int32_t siteId = keyOrParent;
    // Stands for no device when one is being added. Keys given by insertRecord are above zero, so
    // the query's TagID condition then leaves none of them out.
    int32_t self = -1;
    if (changed) {
        self = keyOrParent;
        // A change comes with the device's key only, so its site has to be looked up before its
        // neighbours can be compared.
        const auto owner = db.query(QStringLiteral("SELECT SiteID FROM TagInfo_tbl WHERE TagID = ?"), {self});
        if (!owner) {
            result.text = db.errorText();
            return false;
        }
        siteId = owner->rows.isEmpty() ? 0 : owner->rows.first().value(0).toInt();
    }
    if (!wanted)
        return true;
    // Devices marked deleted do not block their ID, and the device being changed is left out so
    // that it can keep its own.
    const auto tags = db.query(
        QStringLiteral("SELECT TagID, TagNo FROM TagInfo_tbl WHERE SiteID = ? AND Deleted = 0 AND TagID <> ?"),
        {siteId, self});
    if (!tags) {
        result.text = db.errorText();
        return false;
    }
    const double id = *wanted;
    for (const QVariantList& row : tags->rows) {
        // The stored IDs are text, so they are compared as numbers after rounding, not letter by
        // letter. One that cannot be read as a number is passed over.
        const std::optional<double> other = NumericText(row.value(1).toString());
        if (other && RoundHalfEven(*other) == id) {
            result.outcome = SaveResult::DuplicateDeviceId;
            result.duplicateId = int(id);
            result.text = QStringLiteral("Device ID %1 already exists.").arg(int(id));
            return false;
        }
    }
    return true;
}

// A new record under its parent, not deleted; its key into result. A new site starts with one
// device.
bool insertRecord(Database& db, const SiteRecordTable& def, int table, int32_t parent, QStringList names,
                  QVariantList values, SaveResult& result)
{
    // One mark for each name; the parent and Deleted entries below add theirs together with a name
    // and a value, which keeps the three lists in step.
    QStringList marks(names.size(), QStringLiteral("?"));
    if (!def.parentColumn.isEmpty()) {
        names << quoted(def.parentColumn);
        values << parent;
        marks << QStringLiteral("?");
    }
    names << QStringLiteral("\"Deleted\"");
    values << 0;
    marks << QStringLiteral("?");
    bool ok = db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(def.tableName), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      values);
    if (ok) {
        // Read before the device is inserted, because that insert would change it. A key of zero
        // or less counts as a failed insert.
        result.key = int32_t(db.lastInsertId().toLongLong());
        ok = result.key > 0;
    }
    // Table 1 is the site table. The device is filed under the key just given, in the same
    // transaction, so a failure here fails the new site as well.
    if (ok && table == 1) {
        ok = db.exec(QStringLiteral("INSERT INTO TagInfo_tbl (TagNo, SiteID, Description, Deleted) VALUES (?, ?, ?, 0)"),
                     {QStringLiteral("01"), result.key, QStringLiteral("Test 01")});
    }
    return ok;
}

// The record's columns changed, and marked deleted when asked. A record no longer there is
// said in result's text.
bool updateRecord(Database& db, const SiteRecordTable& def, bool markDeleted, int32_t key, const QStringList& names,
                  QVariantList values, SaveResult& result)
{
    QStringList sets;
    for (const QString& n : names)
        sets << n + QStringLiteral(" = ?");
    // Needs no mark, so the bound values are the same with or without it.
    if (markDeleted)
        sets << QStringLiteral("\"Deleted\" = 1");
    // Last, to match the WHERE mark after all the SET marks.
    values << key;
    const bool ok = db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quoted(def.tableName), sets.join(QStringLiteral(", ")), quoted(def.keyColumn)),
                            values);
    // The statement itself succeeds when no row has the key, so only the row count shows that the
    // record is gone.
    if (ok && db.rowsAffected() != 1) {
        result.text = QStringLiteral("The record %1 is no longer in %2.").arg(key).arg(def.tableName);
        return false;
    }
    result.key = key;
    return ok;
}

} // namespace

SaveResult SiteRecordStore::save(Mode mode, int table, int32_t keyOrParent, const QVariantList& fields,
                                 const QString& notes) const
{
    SaveResult result;
    const SiteRecordTable* def = siteRecordTable(table);
    if (!def) {
        result.text = QStringLiteral("There is no record table %1.").arg(table);
        return result;
    }
    QStringList names;
    QVariantList values;
    // Done first, so that a box with a wrong number is refused without opening the database.
    if (!columnValues(*def, fields, notes, names, values, result))
        return result;

    Database db;
    if (!db.open(connection_, Database::Mode::ReadWrite)) {
        result.text = db.errorText();
        return result;
    }
    Transaction tx(db);
    if (!tx.started()) {
        result.text = DatabaseFiles::saveFailureText(db);
        return result;
    }
    // The first field of the device table is taken as its ID. Marking deleted skips the check, so
    // a device whose ID is used twice can still be removed. The check runs inside the transaction,
    // together with the write that depends on it.
    if (table == 2 && mode != Mode::Delete && !fields.isEmpty() && !fields[0].isNull()
        && !deviceIdFree(db, mode == Mode::Update, keyOrParent, fields[0].toString(), result))
        return result;

    const bool ok = mode == Mode::Add ? insertRecord(db, *def, table, keyOrParent, names, values, result)
                                      : updateRecord(db, *def, mode == Mode::Delete, keyOrParent, names, values, result);
    // A text set on the way is more exact than the general failure text below and must not be
    // replaced by it.
    if (!result.text.isEmpty())
        return result;  // the record changed is no longer there
    if (!ok || !tx.commit()) {
        result.text = DatabaseFiles::saveFailureText(db);
        // insertRecord may already have put a key here, but without the commit no record belongs
        // to it.
        result.key = -1;
        return result;
    }
    result.outcome = SaveResult::Written;
    return result;
}

} // namespace vz
