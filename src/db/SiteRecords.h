#pragma once

// The records of clients, sites and devices as the record editor reads and
// writes them, without any window: which columns it shows, how a box's text
// becomes a column value, and the saves (update, add, soft delete), each in
// one transaction with bound values only. Table and column names come from
// the fixed tables below and from the column list built into the program
// (data/infodb/editor_columns.txt), never from outside text.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <optional>

namespace vz {

// How a shown field is kept: a required whole number, or an optional text.
enum class FieldKind { Number, Text };

struct EditorColumn {
    QString name;  // the column's name in the table
    FieldKind kind = FieldKind::Text;
    int size = 0;  // the most characters its box takes
    QString label; // the name the editor shows
};

struct SiteRecordTable {
    int table = 0;        // 0 clients, 1 sites, 2 devices
    QString tableName;    // "Company_tbl", "SiteInfo_tbl", "TagInfo_tbl"
    QString keyColumn;    // "CompanyID", "SiteID", "TagID"
    QString parentColumn; // written once on add: none, "CompanyID", "SiteID"
    QString caption;      // "CLIENT INFORMATION", ...
    int listColumns = 0;  // the column count the list query is given
    int helpContext = 0;
    QList<EditorColumn> fields; // shown fields 1 to fieldCount(), in column order
    EditorColumn notes;

    int fieldCount() const { return int(fields.size()); }
};

// The editor's view of table 0, 1 or 2; nullptr for any other number or when
// the built-in column list is damaged.
const SiteRecordTable* siteRecordTable(int table);

// Reads a column list text (the format of data/infodb/editor_columns.txt)
// into the three tables. Fails with errorText on a line it cannot read, an
// unknown table, a name that is not a plain identifier, or a table without
// fields or notes.
std::optional<QList<SiteRecordTable>> parseEditorColumns(const QString& text, QString* errorText);

// The built-in column list text.
QString editorColumnsText();

// A box's text as the value of its column: a number field takes a whole
// number (an empty box gives 0) and refuses other text, a fractional number
// included ("2.5" is not rounded); a text field takes the text as it is.
struct FieldValue {
    bool ok = true;
    QVariant value;
    QString error; // "<label> must be a whole number."
};
FieldValue fieldValueFromText(const EditorColumn& column, const QString& text);

// What one save wrote.
struct SaveResult {
    enum Outcome { Written, DuplicateDeviceId, Refused, Failed };
    Outcome outcome = Failed;
    int32_t key = -1;   // the record written; after an add, the key the insert gave
    QString text;       // why not: "Device ID 5 already exists.", a field's rule or the database's error
    int duplicateId = 0;
};

// The Info database's records for the editor. Each call opens its own
// connection (the connection string of the Info database) and closes it.
class SiteRecordStore {
public:
    explicit SiteRecordStore(QString connectionString) : connection_(std::move(connectionString)) {}

    // The record's key, its shown fields and its notes, in that order; an
    // empty list when no row has that key; nothing on a failure.
    std::optional<QVariantList> readRecord(int table, int32_t key, QString* errorText) const;

    // fields holds one box text per shown field; a null QVariant leaves its
    // column as it is (the model list with nothing chosen). Notes empty are
    // written as NULL.
    SaveResult update(int table, int32_t key, const QVariantList& fields, const QString& notes) const;
    // Adds a record under parentId (not used for clients). A new site gets
    // its first device "01" described "Test 01" in the same transaction.
    SaveResult add(int table, int32_t parentId, const QVariantList& fields, const QString& notes) const;
    // Writes the boxes and marks the record deleted.
    SaveResult markDeleted(int table, int32_t key, const QVariantList& fields, const QString& notes) const;

private:
    enum class Mode { Update, Add, Delete };
    SaveResult save(Mode mode, int table, int32_t keyOrParent, const QVariantList& fields, const QString& notes) const;

    QString connection_;
};

} // namespace vz
