/*
 * Forks a writer that fills an open transaction and kills itself before committing, then compares
 * the file with its earlier contents and looks for the journal. Each check that fails returns its
 * own text.
 */
#include "InterruptedWrite.h"

#include "platform/system/Database.h"

#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vz::test {

namespace {

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QString killWriteInsideCommit(const QString& path)
{
    const QByteArray before = contentsOf(path);
    const pid_t pid = ::fork();
    if (pid == -1)
        return QStringLiteral("no child process");
    // The child leaves through _exit so that the exit handlers inherited from the test process do
    // not run twice.
    if (pid == 0) {
        Database db;
        if (!db.openFile(path, Database::Mode::ReadWrite) || !db.exec(QStringLiteral("PRAGMA cache_size = 2")))
            ::_exit(1);
        Transaction write(db);
        const QString name(1000, QLatin1Char('x'));
        for (int i = 0; i < 300; ++i) {
            if (!db.exec(QStringLiteral("INSERT INTO Company_tbl (Client) VALUES (?)"), {name + QString::number(i)}))
                ::_exit(2);
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return QStringLiteral("the writer was lost");
    // The text shows the raw wait status: on Linux, exit code 2 appears as 512.
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return QStringLiteral("the writer ended by itself, status %1").arg(status);
    if (contentsOf(path + QStringLiteral("-journal")).isEmpty())
        return QStringLiteral("no journal left by the killed write");
    if (contentsOf(path) == before)
        return QStringLiteral("the killed write changed nothing in the file");
    return {};
}

} // namespace vz::test
