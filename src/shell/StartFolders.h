#pragma once

#include "db/DatabaseFiles.h"

#include <QString>
#include <cstdint>

namespace vz {

class Prompts;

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
    QString infoReadOnly;  // why records cannot be saved in a usable Info database; empty when they can
};

// Checks the Data database in the start folder.
DatabaseCheck checkDataDatabase(const QString& startFolder);
// Opens (creating on first run) the Info database in the Info folder.
DatabaseCheck openInfoDatabase(const QString& infoFolder, DatabaseFiles::InfoFolderKind kind = DatabaseFiles::InfoFolderKind::Own);
// Both of the above.
DatabaseCheck openDatabases(const AppFolders& folders);

// What the program says when the Info database cannot be read: after the database's own sentence
// at start, and on panel 1 when a list of records is asked for later.
inline const QString kRecordsUnavailableText = QStringLiteral("Customer, site and device records are not available.");

// Tells the user about every database problem, a read-only Info database included. Returns false when the program
// cannot go on: without its Data database it could read and write wrong values.
bool reportDatabaseProblems(const DatabaseCheck& check, Prompts& prompts);

} // namespace vz
