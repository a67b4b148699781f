#pragma once

#include <QString>
#include <QStringList>

namespace vz {

class Database;

// The two database files of the program: the Data database (memory maps and
// reference tables, generated at build time, read only) and the Info database
// (customers, sites, devices, saved settings; created on first run).
namespace DatabaseFiles {

// File name of a database of the given kind ("Data" or "Info") for this build.
QString fileName(const QString& kind);

// Tables that must be present for a file to count as a database of its kind.
QStringList requiredTables(const QString& kind);

// Checks that the Data database at path opens read only and holds its tables.
bool checkDataDatabase(const QString& path, QString* errorText);

// Where a new Info database is made: in the user's own folder it is readable
// by its owner only; in a shared folder it takes the folder's read and write
// permissions, so that every user of the share can open it.
enum class InfoFolderKind { Own, Shared };

// Opens the Info database at path, creating it from the built-in schema when
// nothing stands at the path yet. What stands there is checked, read only, and
// is never replaced or written through: a folder, a link to nothing, an empty
// file, a file with a damaged page anywhere, or one that lacks the tables or a
// column of the schema's client, site, device and record tables is left
// untouched and reported by name with what the user can do; a sound file gets
// the tables a newer schema adds (upgradeInfoDatabase). The one write before
// the check is SQLite's own: a write cut off by a crash (a journal beside the
// file) is rolled back first where this user may write the file, its journal
// and their folder; where not, the file is reported as not yet readable, not
// as damaged, and left with its journal.
bool ensureInfoDatabase(const QString& path, QString* errorText, InfoFolderKind kind = InfoFolderKind::Own);

// The text for a save that failed on db: a write the file refuses as read-only says that
// nothing was saved and why; any other failure gives the database's own words.
QString saveFailureText(const Database& db);

// What the user can do about an Info database that exists but is damaged (a sentence that
// follows the message naming the file).
QString damagedInfoAdvice();

// Whether records can be saved in the Info database at path: a write is tried and undone.
// When it fails, errorText gets the database's reason ("attempt to write a readonly database").
bool infoDatabaseWritable(const QString& path, QString* errorText);

// The schema text the Info database is created from.
QString infoSchema();

// The statements of schema that create the tables not among presentTables,
// with the seed rows, indexes and triggers of those tables, in schema order;
// newTables (when given) gets their names.
QStringList missingTableStatements(const QString& schema, const QStringList& presentTables,
                                   QStringList* newTables = nullptr);

// Adds to an open Info database the tables of the built-in schema that it
// lacks, with their seed rows, in one transaction; existing tables and rows
// are not touched. On failure nothing is added and errorText says why.
bool upgradeInfoDatabase(Database& db, QStringList* addedTables, QString* errorText);

} // namespace DatabaseFiles
} // namespace vz
