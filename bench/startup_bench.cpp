// startup_bench: how long the main window's Load takes, from the program's own Data database.
//
// The Load reads the settings, opens the log and the Info database, fills the device list and
// loads the fifteen memory maps the program keeps. Each round runs in a fresh process (this
// program started again with --once), with fresh settings and a fresh Info folder, on the real
// main window, not shown, offscreen: once with the default settings and once with the settings
// of a user in feet, minutes, litres and megalitres (every map's unit labels and factors then
// change as they load).
//
// Target: the Load under 1 s, at the median and at the slowest round of both.
//
// --short: one round of each settings (CI); fails only when a Load fails.
//
// Usage: startup_bench [--short] [--rounds N] [--data DIR]

#include "BenchSupport.h"
#include "mainwindow/frmMain.h"
#include "core/ShellState.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/system/SettingsStore.h"
#include "shell/StartFolders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kTargetMs = 1000;

// One Load in this process; prints its milliseconds, or says why it failed (exit 1).
int loadOnce(const QString& data, bool feet)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    vz::SettingsStore settings = vz::SettingsStore::atFile(dir.filePath(QStringLiteral("settings.ini")));
    if (feet) {
        const char* keys[][2] = {{"Units", "1"}, {"TimeUnitIndex", "1"}, {"VolUnitIndex", "2"}, {"TotalUnitIndex", "3"}};
        for (const auto& k : keys)
            settings.save(QStringLiteral("Properties"), QString::fromLatin1(k[0]), QString::fromLatin1(k[1]));
    }
    const vz::AppFolders folders{QDir(data).absolutePath(), dir.filePath(QStringLiteral("info"))};
    QDir().mkpath(folders.info);
    vz::shell().gsBaseDir = folders.start;
    vz::frmMain main(settings, folders);
    main.onEndProgram = [] {};

    QElapsedTimer timer;
    timer.start();
    const vz::MainShell::LoadResult result = main.logic().Form_Load();
    const qint64 ms = timer.elapsed();
    QTextStream out(stdout);
    if (result != vz::MainShell::LoadResult::Loaded) {
        out << "the Load did not complete" << Qt::endl;
        return 1;
    }
    if (vz::params().storedTables.size() != vz::kStoredMemMaps.size()) {
        out << "the Load kept " << vz::params().storedTables.size() << " maps of " << vz::kStoredMemMaps.size() << Qt::endl;
        return 1;
    }
    out << "ms " << ms << Qt::endl;
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("startup_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the main window's Load from the Data database."));
    parser.addHelpOption();
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds of each settings (default 9)."),
                                       QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption dataOpt(QStringLiteral("data"),
                                     QStringLiteral("The program's data folder (default: ../data from this one)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption onceOpt(QStringLiteral("once"), QStringLiteral("One Load in this process (internal)."),
                                     QStringLiteral("default|feet"));
    const QCommandLineOption shortOpt = vz::bench::shortOption();
    parser.addOptions({roundsOpt, dataOpt, onceOpt, shortOpt});
    parser.process(app);
    const bool shortMode = parser.isSet(shortOpt);

    const QString data = parser.isSet(dataOpt) ? parser.value(dataOpt)
                                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../data");
    if (parser.isSet(onceOpt))
        return loadOnce(data, parser.value(onceOpt) == QLatin1String("feet"));

    QTextStream out(stdout);
    if (!QFileInfo::exists(vz::checkDataDatabase(QDir(data).absolutePath()).dataPath)) {
        QTextStream(stderr) << "startup_bench: no Data database in " << data << " (give --data DIR)" << Qt::endl;
        return 2;
    }
    const int rounds = shortMode ? 1 : std::max(1, parser.value(roundsOpt).toInt());
    bool met = true;
    for (const char* name : {"default", "feet"}) {
        const QString variant = QString::fromLatin1(name);
        std::vector<qint64> figures;
        for (int r = 0; r < rounds; ++r) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--once"), variant, QStringLiteral("--data"), data});
            child.waitForFinished(60000);
            const QString said = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !said.startsWith(QLatin1String("ms "))) {
                out << "  " << variant << ": round " << r + 1 << " failed: " << said << Qt::endl;
                return 1;
            }
            figures.push_back(said.mid(3).toLongLong());
        }
        std::sort(figures.begin(), figures.end());
        const qint64 median = figures[figures.size() / 2];
        const qint64 slowest = figures.back();
        const bool ok = slowest < kTargetMs;
        met = met && ok;
        out << "main window Load, " << variant << " settings, " << rounds << " rounds: median " << median
            << " ms, slowest " << slowest << " ms" << Qt::endl;
        out << "  target    Load < " << kTargetMs << " ms: " << (ok ? "met" : "NOT met") << Qt::endl;
    }
    return shortMode ? 0 : met ? 0 : 1;
}
