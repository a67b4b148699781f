#pragma once

// Small Data databases for tests, built from the real schema of data/datadb.

#include <QList>
#include <QString>
#include <QVariant>

namespace vz {
class Database;
}

namespace vz::test {

// One MemMapData_tbl row. Units is a QVariant so that a test can store NULL.
struct MemMapRow {
    int memMapId = 11;
    bool display = true;
    int parameter = 0;
    int dataPosition = 0;
    QString label;
    int addressDec = 0;
    QString addressName;
    QVariant units = 0;
    double resolution = 1;
    double min = 0;
    double max = 100;
    QString dataFormat = QStringLiteral("0");
    int stringPos = 0;
    int type = 0;
    int addressDecNew = 0;
    int memMap3 = 0;
};

// Creates the Data database file at path from the schema of data/datadb.
bool createDataDatabase(const QString& path, QString* why = nullptr);
// Appends memory-map rows in one transaction.
bool insertMemMapRows(Database& db, const QList<MemMapRow>& rows);
// All fifteen stored maps, each with rowsPerMenu displayed rows on the menus
// the screens use (0 to 5, 10 and 12), labelled "<map>/<menu>/<row>".
QList<MemMapRow> fifteenMaps(int rowsPerMenu);

} // namespace vz::test
