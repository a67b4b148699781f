#pragma once

#include <QString>

namespace vz {

// The program's version: major.minor.revision. The program log's start line
// carries the revision; the splash and about windows show all three.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 1;

// "Version 1.0.1".
inline QString VersionText()
{
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

} // namespace vz
