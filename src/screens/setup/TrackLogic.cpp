// The Tracking screen's rules: its row roles by model, the first block of Read All, the
// firmware its rows need, and the entries of the switch choice row.

#include "screens/setup/SetupLogic.h"


namespace vz {

TrackRoles TrackRolesFor(int32_t modelCode)
{
    TrackRoles roles;
    if (modelCode == 0) {
        roles.rowB = 16;
        roles.rowA = 11;
        roles.pairFirst = 15;
    } else if (modelCode == 2 || modelCode == 11) {
        roles.rowA = 11;
    }
    return roles;
}

std::optional<BlockPlan> TrackFirstBlock(int32_t modelCode, bool oldAmpSoftVer)
{
    if (modelCode >= 20 && modelCode <= 25)
        return std::nullopt;
    const int32_t usual = oldAmpSoftVer ? 348 : 432;
    switch (modelCode) {
    case 0:
        return BlockPlan{39, 11, usual, 0};
    case 2:
        return BlockPlan{39, 13, usual, 0};
    case 11:
        return BlockPlan{14, 14, 429, 0};
    case 19:
        return BlockPlan{53, 14, 418, 0};
    default:
        return BlockPlan{17, 12, usual, 0};
    }
}

bool TrackRowAApplies(float softVersion)
{
    return softVersion >= 306.0f;
}

bool TrackRowBApplies(float softVersion, int32_t brandCode)
{
    return !(softVersion < 391.0f && (softVersion < 390.0f || brandCode != 0));
}

QStringList TrackRow3List(int32_t modelCode)
{
    switch (modelCode) {
    case 22:
        return {QStringLiteral("Solid"), QStringLiteral("Liquid")};
    case 23:
        return {QStringLiteral("1 Probe"), QStringLiteral("2 Probes")};
    case 21:
    case 24:
    case 25:
        return {QStringLiteral("1"), QStringLiteral("2")};
    default:
        return {QString(), QString()};
    }
}

}  // namespace vz
