/*
 * Prepares the program's start: picks the folders, checks the two databases, reports what is wrong
 * with them and fills the shared shell, database and parameter state. An AppFolders passes from
 * defaultFolders through chooseInfoFolder to openDatabases and loadProgramState. A Data database
 * problem stops the start, while an Info problem only costs the records kept there. The edition
 * code must already be set in the shell, because the name of the Info file depends on it.
 */
#include "app/Startup.h"

#include "core/ConnectionString.h"
#include "core/UnitTables.h"
#include "db/DatabaseFiles.h"
#include "db/ReferenceData.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/Database.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QStandardPaths>
#include <limits>

namespace vz {

AppFolders defaultFolders(const QString& programDir)
{
    AppFolders f;
    const QString fromEnv = qEnvironmentVariable("VOZEDADUZ_DATA_DIR");
    // cleanPath resolves the "..": a program in /opt/vz/bin gets /opt/vz/data.
    f.start = fromEnv.isEmpty() ? QDir::cleanPath(programDir + QStringLiteral("/../data")) : QDir::cleanPath(fromEnv);
    f.info = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return f;
}

DatabaseCheck openDatabases(const AppFolders& folders)
{
    DatabaseCheck c;
    c.dataPath = folders.start + QLatin1Char('/') + DatabaseFiles::fileName(QStringLiteral("Data"));
    c.infoPath = folders.info + QLatin1Char('/') + DatabaseFiles::fileName(QStringLiteral("Info"));
    // An empty error text means the database is usable, so a failure that brings no text is given
    // one here.
    if (!DatabaseFiles::checkDataDatabase(c.dataPath, &c.dataError) && c.dataError.isEmpty())
        c.dataError = QStringLiteral("The Data database could not be read.");
    if (!DatabaseFiles::ensureInfoDatabase(c.infoPath, &c.infoError) && c.infoError.isEmpty())
        c.infoError = QStringLiteral("The Info database could not be opened.");
    return c;
}

AppFolders chooseInfoFolder(const AppFolders& folders, const SettingsStore& settings)
{
    const QString section = QStringLiteral("Properties");
    const long long infoFilePath = settings.getNumber(section, QLatin1String(kInfoFilePathKey), 0);
    const QString sharedDir = settings.get(section, QLatin1String(kSharedInfoDirKey));
    // Any stored number but 1 counts as 0, the local folder; the result's flag is 1 only when the
    // shared folder is taken.
    const InfoFolderChoice choice = ChooseInfoFolder(infoFilePath == 1 ? 1 : 0, sharedDir, folders.info, &FindFile);
    AppFolders chosen = folders;
    chosen.info = choice.dir;
    chosen.infoFilePath = choice.infoFilePath;
    return chosen;
}

bool reportDatabaseProblems(const DatabaseCheck& check, Prompts& prompts)
{
    if (!check.dataError.isEmpty()) {
        prompts.message(check.dataError + QStringLiteral("\r\n\r\nVozedadUZ will close to prevent incorrect data reading and writing."),
                        Prompts::OKOnly, Prompts::Critical, QStringLiteral("VozedadUZ"));
        return false;
    }
    // The program goes on without the Info database, so this box only warns.
    if (!check.infoError.isEmpty()) {
        prompts.message(check.infoError + QStringLiteral("\r\n\r\nCustomer, site and device records are not available."),
                        Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("VozedadUZ"));
    }
    return true;
}

namespace {

constexpr double kFeetPerMetre = 3.28084;
constexpr int kMaxTagRows = 256;

// A stored list index as the unit setters take it; a number no list has
// gives the setters' default row.
int16_t unitIndex(const SettingsStore& settings, const QString& key)
{
    const long long n = settings.getNumber(QStringLiteral("Properties"), key, 0);
    // Checked before narrowing: 65536 cast straight to int16_t would become 0, the same as a
    // stored 0, instead of -1.
    return (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) ? int16_t(-1)
                                                                                             : int16_t(n);
}

// The device rows of the current site, with the link modem's own row, in
// TagNo order; the parameter tables read the model number of the first.
QList<QVariantList> loadTagRows(int32_t siteId)
{
    Database db;
    // A database that does not open gives an empty table, and so does a failed query.
    if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly))
        return {};
    // The modem's row is kept under site 0, so the site condition alone would miss it.
    const auto r = db.query(QStringLiteral("SELECT TagID, TagNo, Description, ModelNo, Ref, MemMapID FROM TagInfo_tbl"
                                           " WHERE (SiteID = ? AND TagNo <> ? AND Deleted = ?)"
                                           " OR (TagNo = ? AND SiteID = 0)"
                                           " ORDER BY TagInfo_tbl.TagNo LIMIT ?"),
                            {siteId, QStringLiteral(""), false, QStringLiteral("YQ ID"), kMaxTagRows});
    return r ? r->rows : QList<QVariantList>{};
}

} // namespace

bool loadProgramState(const AppFolders& folders, const SettingsStore& settings)
{
    ShellState& sh = shell();
    // The folders are set first, because GetConnectionString takes the path for loadTagRows from
    // them.
    sh.gsBaseDir = folders.start;
    sh.gsInfoDir = folders.info;
    sh.giInfoFilePath = folders.infoFilePath;

    dbState().gvAppTypeTable = {QVariantList(DbState::kAppTypeColumns)};
    LoadFirmVersions();
    LoadAppTypes();
    GetASiteInfo(sh.glSiteID);

    // Units 1 gives 3.28084 feet for a metre; any other number keeps the factor at 1.
    params().gdDistFactor =
        settings.getNumber(QStringLiteral("Properties"), QStringLiteral("Units"), 0) == 1 ? kFeetPerMetre : 1.0;
    SetTimeUnit(unitIndex(settings, QStringLiteral("TimeUnitIndex")));
    SetVolumeUnit(unitIndex(settings, QStringLiteral("VolUnitIndex")));
    SetTotalUnit(unitIndex(settings, QStringLiteral("TotalUnitIndex")));

    // Must come before the memory maps, whose tables read the model number of the first row.
    sh.gvTagTable = loadTagRows(sh.glSiteID);

    for (const int32_t memMapId : kStoredMemMaps) {
        // The first map that fails ends the loading; the ones after it are not tried.
        if (!ParameterPropRefresh(memMapId))
            return false;
    }
    return true;
}

} // namespace vz
