#pragma once

#include <QString>

namespace vz {
class Database;

// Gives an Info database made before the flow table window existed Vessel_tbl's column
// "8Parameter" and its FlowShape_tbl (with the element rows): the schema's flow shape block is
// run once, in a transaction, when FlowShape_tbl is missing. Runs after the vessel tables were
// added. True when both are there afterwards.
bool addMissingFlowShapeTable(Database& db, QString* errorText);

} // namespace vz
