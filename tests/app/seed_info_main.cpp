// Test tool: creates the Info database when it is missing and gives site 1
// the device tags named on the command line (the seeded "01" row is marked
// deleted).
//
//   vz_seed_info <Info database path> <tag>...

#include "db/DatabaseFiles.h"
#include "platform/system/Database.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        err << "usage: vz_seed_info <Info database path> <tag>...\n";
        return 2;
    }
    QString why;
    if (!vz::DatabaseFiles::ensureInfoDatabase(args[1], &why)) {
        err << why << "\n";
        return 1;
    }
    vz::Database db;
    if (!db.openFile(args[1], vz::Database::Mode::ReadWrite)) {
        err << db.errorText() << "\n";
        return 1;
    }
    vz::Transaction t(db);
    bool ok = db.exec(QStringLiteral("UPDATE TagInfo_tbl SET Deleted = 1 WHERE SiteID = 1"));
    for (int i = 2; i < args.size() && ok; ++i)
        ok = db.exec(QStringLiteral("INSERT INTO TagInfo_tbl (TagNo, Description, SiteID, Deleted) VALUES (?, ?, 1, 0)"),
                     {args[i], QStringLiteral("Seeded ") + args[i]});
    if (!ok || !t.commit()) {
        err << db.errorText() << "\n";
        return 1;
    }
    return 0;
}
