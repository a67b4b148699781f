#pragma once

// Access levels as the user meets them on a locked row: the level that unlocks the row, found
// from the same rule that locks it, and what panel 1 says of it, with the level named as the
// Options dialog's "Access Level:" list names it.

#include "shell/AccessPasswords.h"

#include <QString>

#include <functional>
#include <optional>

namespace vz {

// The highest access level.
inline constexpr int kHighestAccessLevel = AccessPasswords::kMaxLevel;

// The lowest access level above `current` at which a row is editable by the rule `unlockedAt`;
// none when no level makes it editable (the row is locked for another reason).
std::optional<int> LevelThatUnlocks(int current, const std::function<bool(int level)>& unlockedAt);

// The name of a level in the running edition ("Basic", "Medium", ...); empty for a level the
// edition does not name.
QString AccessLevelName(int level);

// What panel 1 says when the user tries to change a locked row: "This row needs access level
// Medium (1)." for the level that unlocks it (the number alone where the edition has no name for
// it), or "This row is locked." when no level does.
QString LockedRowText(std::optional<int> neededLevel);

}  // namespace vz
