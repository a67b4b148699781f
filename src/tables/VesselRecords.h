#pragma once

// The vessel window's records in the Info database: the last-used dimensions of each shape
// (VesselShape_tbl) and the settings of the last table written into each instrument
// (Vessel_tbl, keyed by the amplifier serial number and the table kind). Each routine opens
// its own connection and closes it before it returns; values are bound, column names come
// from the fixed slot list.

#include "tables/VesselTable.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vz::tables {

// Table kinds of Vessel_tbl.
inline constexpr int kVolumeRecordType = 1;
inline constexpr int kFlowRecordType = 2;

inline const QString kGetShapeFailedText = QStringLiteral("Get Shape Failed");
inline const QString kNoSerialNumberText = QStringLiteral(
    "The amplifier's serial number has not been read: vessel settings are not saved or restored.");

// What a shape's record gives shapeSlots 2 to 6 (entries 0 and 1 unused).
struct ShapeSlots {
    std::array<bool, 7> visible{};
    std::array<QString, 7> captions{};  // label + "(" + unit + "): "
    std::array<QString, 7> tooltips{};  // shapeSlots 4 to 6
};

// rwShapeParameters: mode "R" (any case) reads the current shape's record into `shapeSlots` and,
// unless a table read is running, into ParamValue(2..6); any other mode stores the shapeSlots above
// 0. Nothing happens for the universal table. On any failure nothing is changed and the
// result is "Get Shape Failed"; empty on success.
QString rwShapeParameters(VesselState& s, const QString& mode, const QString& distUnit,
                          bool tableReadRunning, ShapeSlots& shapeSlots, const QString& connectionString);

// What a stored instrument record restores.
struct VesselSettingsRead {
    bool result = false;        // a record was found and its FSV matched
    QString status;             // for panel 1 when not empty
    bool restored = false;      // shapeSlots, maximum volume and shape were taken
    int16_t SavedVesselID = 0;
};

// rwVesselSettings: mode "R" restores the record of serial number `ampSerialNo` and `type`
// into ParamValue(2..6) and MaxVolume (FSV x 10 compared with point 31's value); any other
// mode saves the shape, shapeSlots used by the shape (`usedSlots`), MaxVolume and FSV. A serial
// number of 0 (not read) is refused with kNoSerialNumberText.
VesselSettingsRead rwVesselSettings(VesselState& s, const QString& mode, int32_t ampSerialNo, int type,
                                    const std::array<bool, 7>& usedSlots, const QString& connectionString);

}  // namespace vz::tables
