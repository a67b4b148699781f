/*
 * Finds the access level that would open a locked row by trying the row's own rule on higher
 * levels, and turns the result into the message for the user.
 */
#include "shell/AccessLevels.h"

#include "shell/Editions.h"

namespace vz {

std::optional<int> LevelThatUnlocks(int current, const std::function<bool(int level)>& unlockedAt)
{
    // Starting at level 8 the loop does not run, so the result is empty.
    for (int level = current + 1; level <= kHighestAccessLevel; ++level) {
        if (unlockedAt(level))
            return level;
    }
    return std::nullopt;
}

QString AccessLevelName(int level)
{
    const QStringList names = currentEdition().accessLevelNames;
    // The range check lets a level outside the edition's list give an empty name, which
    // LockedRowText answers with the number alone.
    return level >= 0 && level < names.size() ? names[level] : QString();
}

QString LockedRowText(std::optional<int> neededLevel)
{
    if (!neededLevel)
        return QStringLiteral("This row is locked.");
    const QString name = AccessLevelName(*neededLevel);
    if (name.isEmpty())
        return QStringLiteral("This row needs access level %1.").arg(*neededLevel);
    return QStringLiteral("This row needs access level %1 (%2).").arg(name).arg(*neededLevel);
}

}  // namespace vz
