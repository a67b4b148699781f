// Builds a database file from SQL text files, applied in the order given.
// Usage: vz_makedb OUTPUT SOURCE.sql...
#include "db/SqlScript.h"
#include "platform/system/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// Runs the scripts against a side file, OUTPUT.new, and renames it to OUTPUT once all have
// succeeded; a script that can't be read or fails ends the run before OUTPUT is touched.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 3) {
        err << "usage: vz_makedb OUTPUT SOURCE.sql...\n";
        return 2;
    }
    const QString output = args[1];
    const QString partial = output + QStringLiteral(".new");
    // Clears what an interrupted run may have left, so the scripts don't start on old content.
    QFile::remove(partial);
    bool ok = true;
    {
        // The enclosing block ends db's lifetime before the file is renamed or removed below.
        vz::Database db;
        if (!db.openFile(partial, vz::Database::Mode::ReadWrite, true)) {
            err << db.errorText() << '\n';
            return 1;
        }
        for (int i = 2; i < args.size() && ok; ++i) {
            QFile f(args[i]);
            if (!f.open(QIODevice::ReadOnly)) {
                err << "cannot read " << args[i] << '\n';
                ok = false;
                break;
            }
            QString why;
            if (!vz::runSqlScript(db, QString::fromUtf8(f.readAll()), &why)) {
                err << args[i] << ": " << why << '\n';
                ok = false;
            }
        }
    }
    if (ok) {
        // QFile::rename does not overwrite, so an existing OUTPUT has to go first.
        QFile::remove(output);
        ok = QFile::rename(partial, output);
        if (!ok)
            err << "cannot write " << output << '\n';
    }
    if (!ok)
        QFile::remove(partial);
    return ok ? 0 : 1;
}
