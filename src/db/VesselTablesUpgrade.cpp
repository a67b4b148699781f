/*
 * Adds the vessel tables to an Info database that lacks them. One query looks for VesselShape_tbl;
 * when it is absent, the marked part is cut out of the Info schema text and run as a script.
 */
#include "db/VesselTablesUpgrade.h"

#include "db/DatabaseFiles.h"
#include "db/SqlScript.h"
#include "platform/system/Database.h"

namespace vz {

QString vesselTablesBlock(const QString& schema)
{
    const QString begin = QStringLiteral("-- Vessel tables (begin).");
    const QString end = QStringLiteral("-- Vessel tables (end).");
    const qsizetype from = schema.indexOf(begin);
    const qsizetype to = schema.indexOf(end);
    // Covers a missing end marker too: indexOf then gives -1, which is below any valid start.
    if (from < 0 || to < from)
        return {};
    // The block opens with the begin marker itself, a -- comment that the script splitter drops.
    return schema.mid(from, to - from);
}

bool addMissingVesselTables(Database& db, QString* errorText)
{
    const auto r = db.query(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
        {QStringLiteral("VesselShape_tbl")});
    if (!r || r->rows.isEmpty()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    if (r->rows[0].value(0).toInt() == 1)
        return true;
    const QString block = vesselTablesBlock(DatabaseFiles::infoSchema());
    if (block.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("The schema has no vessel tables.");
        return false;
    }
    // The script runs in one transaction of its own: both tables or neither.
    QString why;
    if (!runSqlScript(db, block, &why)) {
        if (errorText)
            *errorText = QStringLiteral("The vessel tables could not be added: %1").arg(why);
        return false;
    }
    return true;
}

} // namespace vz
