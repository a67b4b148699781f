#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace vz {

// The serial port's system name: the stored "CommPortName" when set, otherwise "ttyS" + (n - 1)
// for port number n (1 = the first serial port); empty for a number below 1.
QString SerialPortName(int16_t commPort, const QString& configuredName);

// File-name prefix of the databases of an edition ("Keltavox" for this
// build); the empty text for an edition without databases (1 to 3, above 10).
QString EditionDatabasePrefix(int editionCode);

// File name of the database of a kind ("Data", "Info") for the running
// edition: prefix + kind + ".mdb"; the empty text when the edition has none.
QString DatabaseFileName(const QString& kind);

// Connection string of the database of a kind. The kind "Info" (blanks and
// letter case ignored) lives in the Info folder, every other kind in the start
// folder; the kind enters the file name exactly as passed. The empty text for
// an edition without databases.
QString GetConnectionString(const QString& kind);

// Settings of the Info folder, section "Properties": "InfoFilePath" 1 asks for
// the shared Info database; "SharedInfoDir" names the shared folder (empty:
// there is none).
inline constexpr const char* kInfoFilePathKey = "InfoFilePath";
inline constexpr const char* kSharedInfoDirKey = "SharedInfoDir";

struct InfoFolderChoice {
    QString dir;              // the Info folder to use
    int16_t infoFilePath = 0; // 1 while it is the shared folder
};

// Looks for files: -1 when nothing matches, -2 when the search fails, any
// other value when a file exists (the database module's FindFile).
using FileFinder = std::function<int32_t(const QString&)>;

// Chooses the Info folder at start. With infoFilePath 1 the shared folder is
// used when the Info database file is found there; otherwise (or with no
// shared folder set) a box says so and the local folder is used, with
// infoFilePath 0.
InfoFolderChoice ChooseInfoFolder(int16_t infoFilePath, const QString& sharedDir, const QString& localDir,
                                  const FileFinder& findFile);

} // namespace vz
