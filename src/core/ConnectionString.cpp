/*
 * Works out where the databases and the serial port are found. The edition code in the shell gives
 * a file prefix, DatabaseFileName adds the kind and ".mdb", and GetConnectionString puts the
 * folder before it. ChooseInfoFolder decides between the shared and the local Info folder with the
 * caller's file finder, and shows a box when a requested shared folder cannot be used. An edition
 * without a prefix has no file name and so gets an empty connection string.
 */
#include "core/ConnectionString.h"

#include "platform/windows/Prompts.h"
#include "core/ShellState.h"

#include <QDir>

namespace vz {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("VozedadUZ");

// A folder as the program keeps it: "/" separators, no trailing separator.
QString cleanFolder(const QString& folder)
{
    QString f = folder.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A blank setting stays empty, which ChooseInfoFolder reads as no shared folder set.
    return f.isEmpty() ? f : QDir::cleanPath(f);
}
} // namespace

QString EditionDatabasePrefix(int editionCode)
{
    switch (editionCode) {
    case 0: return QStringLiteral("VellBrevan");
    case 4: return QStringLiteral("MervalonOptelar");
    case 5: return QStringLiteral("SarventiBralix");
    case 6: return QStringLiteral("Tonalex");
    case 7: return QStringLiteral("LevanixPCSoftware");
    case 8: return QStringLiteral("NLRVellBrevan");
    case 9: return QStringLiteral("PirtanWendrixTalker");
    case 10: return QStringLiteral("Keltavox");
    default: return {}; // editions 1 to 3 have no database
    }
}

QString DatabaseFileName(const QString& kind)
{
    const QString prefix = EditionDatabasePrefix(shell().gbyEditionCode);
    // Edition 6 with kind "Info" gives TonalexInfo.mdb.
    return prefix.isEmpty() ? QString() : prefix + kind + QStringLiteral(".mdb");
}

QString GetConnectionString(const QString& kind)
{
    const bool info = kind.trimmed().toUpper() == QLatin1String("INFO");
    // Only Info has a folder of its own; other kinds are looked for in the start folder.
    const QString folder = info ? shell().gsInfoDir : shell().gsBaseDir;
    const QString file = DatabaseFileName(kind);
    if (file.isEmpty())
        return {};
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder + QLatin1Char('/') + file
        + QStringLiteral(";Persist Security Info=False");
}

InfoFolderChoice ChooseInfoFolder(int16_t infoFilePath, const QString& sharedDir, const QString& localDir,
                                  const FileFinder& findFile)
{
    const InfoFolderChoice local{localDir, 0};
    // The shared folder was not asked for, so no box is shown.
    if (infoFilePath != 1)
        return local;

    const QString localNote = kCrLf + QStringLiteral("The Info database in ") + localDir + QStringLiteral(" is used.");
    const QString shared = cleanFolder(sharedDir);
    const QString file = DatabaseFileName(QStringLiteral("Info"));
    if (shared.isEmpty() || file.isEmpty()) {
        Prompts::instance().message(QStringLiteral("No shared folder is set for the Info database.") + localNote,
                                    Prompts::OKOnly, Prompts::Exclamation, kTitle);
        return local;
    }
    const QString path = shared + QLatin1Char('/') + file;
    // Without a finder the search counts as failed, with the same -2 that is tested below.
    const int32_t found = findFile ? findFile(path) : -2;
    if (found == -1) {
        Prompts::instance().message(QStringLiteral("The Info database ") + path + QStringLiteral(" was not found.")
                                        + localNote,
                                    Prompts::OKOnly, Prompts::Exclamation, kTitle);
        return local;
    }
    if (found == -2) {
        Prompts::instance().message(QStringLiteral("The search for the Info database ") + path
                                        + QStringLiteral(" failed.") + localNote,
                                    Prompts::OKOnly, Prompts::Exclamation, kTitle);
        return local;
    }
    // Any result other than -1 and -2 counts as found.
    return {shared, 1};
}

QString SerialPortName(int16_t commPort, const QString& configuredName)
{
    // A configured name wins over the number, even when the number is below 1.
    if (!configuredName.trimmed().isEmpty())
        return configuredName.trimmed();
    if (commPort < 1)
        return {};
    // Linux counts these ports from 0, so port 1 is ttyS0.
    return QStringLiteral("ttyS%1").arg(commPort - 1);
}

} // namespace vz
