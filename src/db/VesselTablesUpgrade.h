#pragma once

#include <QString>

namespace vz {
class Database;

// Gives an Info database made before the vessel tables existed its VesselShape_tbl (with the
// shape rows) and Vessel_tbl: the schema's vessel block is run once, in a transaction, when
// VesselShape_tbl is missing. True when the tables are there afterwards.
bool addMissingVesselTables(Database& db, QString* errorText);

// The schema's vessel block: the text between its begin and end markers.
QString vesselTablesBlock(const QString& schema);

} // namespace vz
