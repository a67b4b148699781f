#pragma once

// What the flow table window keeps in the Info database: the last dimensions of each flow shape
// (FlowShape_tbl, fields 2 to 7 as Parameter3 to Parameter8) and the record of a unit's flow
// table (Vessel_tbl, type 2, by the amplifier's serial number: the shape, the flow maximum and
// the shape's dimensions as 3Parameter to 8Parameter). A failure is said on panel 1.

#include <array>
#include <cstdint>
#include <optional>

namespace vz {

// The stored value of each field of the shape whose label is filled in; nothing, after "Get
// Shape Failed", when the database or the shape's row cannot be had.
std::optional<std::array<std::optional<double>, 8>> ReadShapeParams(int16_t flowId);
// Stores the values of the fields shown ("Get Shape Failed" when it cannot).
void WriteShapeParams(int16_t flowId, const std::array<double, 8>& values, const std::array<bool, 8>& shown);

struct StoredFlowSettings {
    double fullValue = 0;               // FullValue
    std::optional<int16_t> flowId;      // VesselID, when one is stored
    std::array<double, 8> parameter{};  // fields 2 to 7; 0 where nothing is stored
};
// The unit's record; nothing when there is none or it cannot be read (the serial number's text,
// "Get flow settings failed" or "No record saved in DB" on panel 1).
std::optional<StoredFlowSettings> ReadFlowSettings(int32_t ampSerialNo);
// Adds or updates the unit's record: the shape, the flow maximum (m3/s) and Flow(31) rounded,
// and the values of the fields shown. False after the serial number's text or "Save flow
// settings failed".
bool WriteFlowSettings(int32_t ampSerialNo, int16_t flowId, double flowMax, double fullValue,
                       const std::array<double, 8>& values, const std::array<bool, 8>& shown);

}  // namespace vz
