#pragma once

#include <QString>
#include <cstdint>

namespace vz {

class Prompts;
class SettingsStore;

// Folders the program works from: the start folder holds the Data database,
// pictures and report definitions; the Info folder holds the Info database.
struct AppFolders {
    QString start;
    QString info;
    int16_t infoFilePath = 0; // 1 while info is the shared folder of the Info database
};

// The start folder is $VOZEDADUZ_DATA_DIR when set, else "../data" beside the
// program's folder; the Info folder is the user's data folder.
AppFolders defaultFolders(const QString& programDir);

struct DatabaseCheck {
    QString dataPath;
    QString infoPath;
    QString dataError;  // empty when the Data database is usable
    QString infoError;  // empty when the Info database is usable
};

// Checks the Data database and opens (creating on first run) the Info database.
DatabaseCheck openDatabases(const AppFolders& folders);

// Chooses the Info folder from the settings "InfoFilePath" and "SharedInfoDir"
// of section "Properties": the shared folder when "InfoFilePath" is 1 and the
// Info database is found there; otherwise folders.info, with a box saying why
// when the shared folder was asked for. Call before openDatabases.
AppFolders chooseInfoFolder(const AppFolders& folders, const SettingsStore& settings);

// Tells the user about every database problem. Returns false when the program
// cannot go on: without its Data database it could read and write wrong values.
bool reportDatabaseProblems(const DatabaseCheck& check, Prompts& prompts);

// After the databases were checked: sets the start and Info folders of the
// shell, loads the firmware-version and application-type tables and the
// current site's record, reads the display units ("Units", "TimeUnitIndex",
// "VolUnitIndex", "TotalUnitIndex" of section "Properties"), loads the device
// rows of the current site and then the fifteen memory maps, in that order.
// Returns false after the stop box of a memory map that could not be loaded:
// the program must then end without opening its window.
bool loadProgramState(const AppFolders& folders, const SettingsStore& settings);

} // namespace vz
