#include "app/Startup.h"

#include "db/DatabaseFiles.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QStandardPaths>

namespace vz {

AppFolders defaultFolders(const QString& programDir)
{
    AppFolders f;
    const QString fromEnv = qEnvironmentVariable("VOZEDADUZ_DATA_DIR");
    f.start = fromEnv.isEmpty() ? QDir::cleanPath(programDir + QStringLiteral("/../data")) : QDir::cleanPath(fromEnv);
    f.info = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return f;
}

DatabaseCheck openDatabases(const AppFolders& folders)
{
    DatabaseCheck c;
    c.dataPath = folders.start + QLatin1Char('/') + DatabaseFiles::fileName(QStringLiteral("Data"));
    c.infoPath = folders.info + QLatin1Char('/') + DatabaseFiles::fileName(QStringLiteral("Info"));
    if (!DatabaseFiles::checkDataDatabase(c.dataPath, &c.dataError) && c.dataError.isEmpty())
        c.dataError = QStringLiteral("The Data database could not be read.");
    if (!DatabaseFiles::ensureInfoDatabase(c.infoPath, &c.infoError) && c.infoError.isEmpty())
        c.infoError = QStringLiteral("The Info database could not be opened.");
    return c;
}

bool reportDatabaseProblems(const DatabaseCheck& check, Prompts& prompts)
{
    if (!check.dataError.isEmpty()) {
        prompts.message(check.dataError + QStringLiteral("\r\n\r\nVozedadUZ will close to prevent incorrect data reading and writing."),
                        Prompts::OKOnly, Prompts::Critical, QStringLiteral("VozedadUZ"));
        return false;
    }
    if (!check.infoError.isEmpty()) {
        prompts.message(check.infoError + QStringLiteral("\r\n\r\nCustomer, site and device records are not available."),
                        Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("VozedadUZ"));
    }
    return true;
}

} // namespace vz
