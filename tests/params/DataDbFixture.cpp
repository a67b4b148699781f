/*
 * Builds the data database that tests read memory maps from. One function creates it from the
 * schema script, another stores a list of rows in MemMapData_tbl, and a third generates such a
 * list in memory without touching a database. The schema must be in place before rows are
 * inserted.
 */
#include "TestPaths.h"
#include "DataDbFixture.h"

#include "db/SqlScript.h"
#include "params/MemoryMaps.h"
#include "platform/system/Database.h"

#include <QFile>

namespace vz::test {

bool createDataDatabase(const QString& path, QString* why)
{
    QFile schema(vzTestPath(VZ_DATADB_SCHEMA));
    // The schema is opened before the database, so a missing schema fails with nothing done at
    // path. The caller may pass null for why.
    if (!schema.open(QIODevice::ReadOnly)) {
        if (why)
            *why = QStringLiteral("no schema at ") + schema.fileName();
        return false;
    }
    Database db;
    if (!db.openFile(path, Database::Mode::ReadWrite, true)) {
        if (why)
            *why = db.errorText();
        return false;
    }
    return runSqlScript(db, QString::fromUtf8(schema.readAll()), why);
}

bool insertMemMapRows(Database& db, const QList<MemMapRow>& rows)
{
    // One transaction spans the whole list; the commit is reached only after every insert has
    // succeeded.
    Transaction tx(db);
    for (const MemMapRow& r : rows) {
        // Values bind by position: Protection is fixed at 0 and Bytes at 2, so the 18 columns take
        // 16 values.
        const bool ok = db.exec(
            QStringLiteral("INSERT INTO MemMapData_tbl (MemMapID, Display, Parameter, DataPosition, Label, AddressDec,"
                           " AddressName, Units, Protection, resolution, Bytes, min, max, dataFormat, StringPos, Type,"
                           " AddressDecNew, MemMap3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 2, ?, ?, ?, ?, ?, ?, ?)"),
            {r.memMapId, r.display, r.parameter, r.dataPosition, r.label, r.addressDec, r.addressName, r.units,
             r.resolution, r.min, r.max, r.dataFormat, r.stringPos, r.type, r.addressDecNew, r.memMap3});
        if (!ok)
            return false;
    }
    return tx.commit();
}

QList<MemMapRow> fifteenMaps(int rowsPerMenu)
{
    static const int kMenus[] = {0, 1, 2, 3, 4, 5, 10, 12};
    QList<MemMapRow> rows;
    for (const int32_t map : kStoredMemMaps) {
        for (const int menu : kMenus) {
            for (int i = 0; i < rowsPerMenu; ++i) {
                MemMapRow r;
                r.memMapId = map;
                r.parameter = menu;
                // With i = 12 the row gets position 120, addresses 212 and 412, and units 2.
                r.dataPosition = i * 10;
                r.label = QStringLiteral("%1/%2/%3").arg(map).arg(menu).arg(i);
                r.addressDec = 200 + i;
                r.addressDecNew = 400 + i;
                r.addressName = QStringLiteral("Reg%1").arg(i);
                r.units = i % 10; // every unit kind, and some without a unit
                r.dataFormat = QStringLiteral("0.00");
                rows << r;
            }
        }
    }
    return rows;
}

} // namespace vz::test
