/*
 * Works out where the two databases lie, checks them and tells the user what is wrong. The checks
 * pass their findings on as texts in a DatabaseCheck, where an empty text means no problem, and
 * reportDatabaseProblems turns them into message boxes. A Data problem stops the start, while an
 * Info problem lets the program go on with less.
 */
#include "shell/StartFolders.h"

#include "core/ShellState.h"
#include "db/DatabaseFiles.h"
#include "platform/windows/Prompts.h"

#include <QDir>
#include <QStandardPaths>

namespace vz {

AppFolders defaultFolders(const QString& programDir)
{
    AppFolders f;
    // Unset and empty are treated alike. A program in /opt/vz/bin then gets /opt/vz/data; the
    // variable does not move the Info folder.
    const QString fromEnv = qEnvironmentVariable("VOZEDADUZ_DATA_DIR");
    f.start = fromEnv.isEmpty() ? QDir::cleanPath(programDir + QStringLiteral("/../data")) : QDir::cleanPath(fromEnv);
    f.info = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return f;
}

DatabaseCheck checkDataDatabase(const QString& startFolder)
{
    DatabaseCheck c;
    c.dataPath = startFolder + QLatin1Char('/') + DatabaseFiles::fileName(QStringLiteral("Data"));
    // A failure without a text would pass for success, so it is given a general one.
    if (!DatabaseFiles::checkDataDatabase(c.dataPath, &c.dataError) && c.dataError.isEmpty())
        c.dataError = QStringLiteral("The Data database could not be read.");
    return c;
}

DatabaseCheck openInfoDatabase(const QString& infoFolder, DatabaseFiles::InfoFolderKind kind)
{
    DatabaseCheck c;
    c.infoPath = infoFolder + QLatin1Char('/') + DatabaseFiles::fileName(QStringLiteral("Info"));
    if (!DatabaseFiles::ensureInfoDatabase(c.infoPath, &c.infoError, kind)) {
        if (c.infoError.isEmpty())
            c.infoError = QStringLiteral("The Info database could not be opened.");
        return c;
    }
    QString why;
    // Tested only once the file has opened, and kept apart from infoError because the records can
    // still be read.
    if (!DatabaseFiles::infoDatabaseWritable(c.infoPath, &why))
        c.infoReadOnly = QStringLiteral("The Info database %1 cannot be written (%2).").arg(c.infoPath, why);
    return c;
}

DatabaseCheck openDatabases(const AppFolders& folders)
{
    // This result has only its Data fields filled, so the Info fields are copied over from the
    // second check.
    DatabaseCheck c = checkDataDatabase(folders.start);
    const DatabaseCheck info = openInfoDatabase(folders.info);
    c.infoPath = info.infoPath;
    c.infoError = info.infoError;
    c.infoReadOnly = info.infoReadOnly;
    return c;
}

// False means that the program must not go on; in that case the Info problems are not mentioned.
bool reportDatabaseProblems(const DatabaseCheck& check, Prompts& prompts)
{
    if (!check.dataError.isEmpty()) {
        prompts.message(check.dataError + QStringLiteral("\r\n\r\nVozedadUZ will close to prevent incorrect data reading and writing."),
                        Prompts::OKOnly, Prompts::Critical, QStringLiteral("VozedadUZ"));
        return false;
    }
    if (!check.infoError.isEmpty()) {
        prompts.message(check.infoError + QStringLiteral("\r\n\r\n") + kRecordsUnavailableText, Prompts::OKOnly,
                        Prompts::Exclamation, QStringLiteral("VozedadUZ"));
        // Keeps the list routine from showing its own box for the same trouble; it then uses panel
        // 1 only.
        shell().infoRecordsUnavailableSaid = true;
    } else if (!check.infoReadOnly.isEmpty()) {
        prompts.message(check.infoReadOnly
                            + QStringLiteral("\r\n\r\nCustomer, site and device records can be read, but no record, "
                                             "saved setting or echo map can be saved. Make the file and its folder "
                                             "writable for your user to save them."),
                        Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("VozedadUZ"));
    }
    return true;
}

} // namespace vz
