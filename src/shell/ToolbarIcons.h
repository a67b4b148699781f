#pragma once

#include <QIcon>
#include <QString>

namespace vz {

// The toolbar's pictures, drawn by the program: one per button Key
// ("Connect", "Disconnect", "Device ID", "Parameters", "Diagnostic",
// "Diagnostic2", "TankView", "Flash", "Report"); an empty icon for any other.
QIcon ToolbarIcon(const QString& key);

} // namespace vz
