/*
 * Loads reference point tables from the database into ReferenceTables. Each loader calls readTable
 * for the rows and reportLoaded for the outcome, and copies the rows over only on success. The
 * general uS and flow tables are first set to a single zero row, while a probe's table keeps its
 * earlier content on failure.
 */
#include "logger/RefPointLoaders.h"

#include "core/ConnectionString.h"
#include "core/Status.h"
#include "platform/system/Database.h"

namespace vz::logger {

namespace {

constexpr int kMaxRows = 32767;

// Rows count only when ok is true. An empty table sets empty and no error; a bad row can leave
// earlier rows behind with ok false.
struct Loaded {
    bool ok = false;
    bool empty = false;
    QString error;
    RefTable rows;
};

// Reads (ID, xColumn, yColumn) of a table of the fixed list, ascending by xColumn.
Loaded readTable(const QString& table, const char* xColumn, const char* yColumn)
{
    Loaded out;
    Database db;
    if (!db.open(GetConnectionString(QStringLiteral("Data")), Database::Mode::ReadOnly)) {
        out.error = db.errorText();
        return out;
    }
    const QString x = QString::fromLatin1(xColumn);
    const QString y = QString::fromLatin1(yColumn);
    // Table and column names cannot be bound as SQL parameters, so they are put into the text and
    // must come from this module's fixed names.
    const auto result =
        db.query(QStringLiteral("SELECT ID, %1, %2 FROM %3 ORDER BY %1").arg(x, y, table));
    if (!result) {
        out.error = db.errorText();
        return out;
    }
    if (result->rows.isEmpty()) {
        out.empty = true;
        return out;
    }
    // Exactly 32767 rows still load; one more fails the whole table.
    if (result->rows.size() > kMaxRows) {
        out.error = QStringLiteral("Overflow");
        return out;
    }
    for (const QVariantList& row : result->rows) {
        RefRow r{};
        for (int c = 0; c < 3; ++c) {
            const QVariant& v = row.value(c);
            bool ok = false;
            r[size_t(c)] = v.isNull() ? 0 : v.toDouble(&ok);
            // A null, a missing column or a text that is no number rejects the whole table, not
            // just its row.
            if (v.isNull() || !ok) {
                out.error = QStringLiteral("Invalid use of Null");
                return out;
            }
        }
        out.rows.push_back(r);
    }
    out.ok = true;
    return out;
}

// The loader's outcome on status panel 1; true on success.
bool reportLoaded(const Loaded& loaded, const char* failedText)
{
    // Tested first because an empty table also has ok false and would otherwise get the failure
    // text with no reason after it.
    if (loaded.empty) {
        ShowStatus(0, QString::fromLatin1(kNoRefPointsText));
        return false;
    }
    if (!loaded.ok) {
        ShowStatus(0, QString::fromLatin1(failedText) + QStringLiteral("\r\n") + loaded.error);
        return false;
    }
    return true;
}

const RefTable kZeroRow{RefRow{0, 0, 0}};

} // namespace

QString ProbeRefTableName(int probe)
{
    static const char* const names[] = {"Redur_Vol_v_uS_tbl_01", "Redur_Vol_v_uS_tbl_02", "Redur_Vol_v_uS_tbl_03",
                                        "Redur_Vol_v_uS_tbl_04"};
    // Probes count from 1, so 0 gives an empty name. kProbeCount must not exceed the number of
    // names above.
    if (probe < 1 || probe > kProbeCount)
        return {};
    return QString::fromLatin1(names[probe - 1]);
}

bool loadRefUsPoints(ReferenceTables& tables)
{
    // Reset before reading, so a failed load leaves one zero row and not the old points.
    tables.refUsPts = kZeroRow;
    const Loaded loaded = readTable(QString::fromLatin1(kRefUsTable), "Voltage", "uS");
    if (!reportLoaded(loaded, kUsPointsFailedText))
        return false;
    tables.refUsPts = loaded.rows;
    return true;
}

bool loadProbeRefUsPoints(ReferenceTables& tables, int iProbeNo)
{
    const QString table = ProbeRefTableName(iProbeNo);
    Loaded loaded;
    // An unknown probe is reported like a failed read, which also keeps the index below within the
    // array.
    if (table.isEmpty())
        loaded.error = QStringLiteral("There is no reference table for probe %1.").arg(iProbeNo);
    else
        loaded = readTable(table, "Voltage", "uS");
    if (!reportLoaded(loaded, kUsPointsFailedText))
        return false;
    tables.refUsProbe[size_t(iProbeNo - 1)] = loaded.rows;
    return true;
}

bool loadRefFlowPoints(ReferenceTables& tables)
{
    tables.refFlowPts = kZeroRow;
    const Loaded loaded = readTable(QString::fromLatin1(kRefFlowTable), "Freq", "Flow");
    if (!reportLoaded(loaded, kFlowPointsFailedText))
        return false;
    tables.refFlowPts = loaded.rows;
    return true;
}

} // namespace vz::logger
