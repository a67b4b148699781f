/*
 * Brings an Info database up to the flow shape part of the built-in schema. The column of
 * Vessel_tbl and the table FlowShape_tbl are looked up separately, so a file that has one of them
 * gets just the other, and a file with both is left as it is. The table's SQL is cut out of the
 * schema text between two marker comments.
 */
#include "db/FlowShapeUpgrade.h"

#include "db/DatabaseFiles.h"
#include "db/SqlScript.h"
#include "platform/system/Database.h"

namespace vz {

bool addMissingFlowShapeTable(Database& db, QString* errorText)
{
    const auto r = db.query(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
        {QStringLiteral("FlowShape_tbl")});
    if (!r || r->rows.isEmpty()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    // Vessel_tbl of a database made before the flow table kept six element parameters.
    const auto columns = db.query(QStringLiteral("SELECT count(*) FROM pragma_table_info('Vessel_tbl') WHERE name = ?"),
                                  {QStringLiteral("8Parameter")});
    if (!columns || columns->rows.isEmpty()) {
        if (errorText)
            *errorText = db.errorText();
        return false;
    }
    // A missing Vessel_tbl also counts 0 here, and ALTER TABLE then fails: the vessel tables have
    // to be added first.
    if (columns->rows[0].value(0).toInt() == 0
        && !db.exec(QStringLiteral("ALTER TABLE Vessel_tbl ADD COLUMN \"8Parameter\" TEXT"))) {
        if (errorText)
            *errorText = QStringLiteral("The flow settings column could not be added: %1").arg(db.errorText());
        return false;
    }
    // Tested only after the column step, so that a file with FlowShape_tbl but without the column
    // is still completed.
    if (r->rows[0].value(0).toInt() == 1)
        return true;
    const QString schema = DatabaseFiles::infoSchema();
    const qsizetype from = schema.indexOf(QStringLiteral("-- Flow shape table (begin)."));
    const qsizetype to = schema.indexOf(QStringLiteral("-- Flow shape table (end)."));
    // A marker that is not found gives -1. An unreadable schema resource comes back as empty text
    // and ends here too.
    if (from < 0 || to < from) {
        if (errorText)
            *errorText = QStringLiteral("The schema has no flow shape table.");
        return false;
    }
    // The script runs in one transaction of its own.
    QString why;
    if (!runSqlScript(db, schema.mid(from, to - from), &why)) {
        if (errorText)
            *errorText = QStringLiteral("The flow shape table could not be added: %1").arg(why);
        return false;
    }
    return true;
}

} // namespace vz
