#include "mainwindow/Main.h"

#include "platform/windows/Prompts.h"
#include "platform/system/SettingsStore.h"
#include "core/UnitUndo.h"
#include "shell/Editions.h"
#include "shell/MainSettings.h"
#include "core/ShellState.h"
#include "shell/StartFolders.h"
#include "mainwindow/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/frmStatus.h"
#include "shell/Version.h"

#include <QDebug>
#include <QFileInfo>
#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

namespace vz {

namespace {
// However the splash behaves, the start goes on after this long.
constexpr int kSplashWaitLimitMs = 10000;
constexpr const char* kExitAfterStartOption = "--exit-after-start";

// The option's name without its leading "--", as the parser takes it.
QString optionName(const char* option)
{
    return QString::fromLatin1(option).mid(2);
}

// The window system's own options, which QApplication takes out of the command line: the list
// without them, so that the program's parser sees the same before and after QApplication.
QStringList WithoutWindowSystemOptions(const QStringList& arguments)
{
    static const QStringList withValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"), QStringLiteral("style"), QStringLiteral("stylesheet"),
        QStringLiteral("session"), QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("name"),
        QStringLiteral("title"), QStringLiteral("visual")};
    static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (i == 0 || !a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1String("--"))) {
            kept << a;
            continue;
        }
        const QString name = a.mid(1).section(QLatin1Char('='), 0, 0);
        if (flags.contains(name))
            continue;
        if (withValue.contains(name)) {
            if (!a.contains(QLatin1Char('=')))
                ++i;  // its value follows
            continue;
        }
        kept << a;
    }
    return kept;
}

// The program's options.
struct StartOptions {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays these options and exits.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays version information.")};
    QCommandLineOption serviceTools{optionName(kServiceToolsOption),
                                    QStringLiteral("Turns the service switch on for this run.")};
    QCommandLineOption exitAfterStart{optionName(kExitAfterStartOption),
                                      QStringLiteral("Prints the main window's title and device list and "
                                                     "closes the program as soon as it has started.")};
    bool parsed = false;

    explicit StartOptions(const QStringList& arguments)
    {
        parser.setApplicationDescription(QStringLiteral("VozedadUZ: set-up and diagnostics of level, switch and "
                                                        "flow instruments."));
        // Help by hand: the parser's own also offers "--help-all", which would print Qt's options.
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(serviceTools);
        parser.addOption(exitAfterStart);
        parsed = parser.parse(WithoutWindowSystemOptions(arguments));
    }
    bool endsRun() const { return !parsed || parser.isSet(help) || parser.isSet(version); }
};
} // namespace

bool CommandLineEndsRun(const QStringList& arguments)
{
    return StartOptions(arguments).endsRun();
}

int Main(const QStringList& arguments)
{
    // 0. The command line: help, version and a refused option end the run here, before the
    //    splash, the settings or the databases are touched. Help and version may come with a
    //    core application only (no display).
    StartOptions options(arguments);
    QCommandLineParser& parser = options.parser;
    const QCommandLineOption& help = options.help;
    const QCommandLineOption& version = options.version;
    const QCommandLineOption& serviceTools = options.serviceTools;
    const QCommandLineOption& exitAfterStart = options.exitAfterStart;
    const bool parsed = options.parsed;
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << QStringLiteral("VozedadUZ %1.%2.%3\n").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
        return 0;
    }
    if (!parsed) {
        QTextStream err(stderr);
        err << parser.errorText() << "\n\n" << parser.helpText();
        return 1;
    }

    // 1. The edition of this build.
    shell().gbyEditionCode = kBuildEditionCode;
    shell().gsCompanyName = editionSpec(kBuildEditionCode).company.name;
    frmStatusView::install();

    // 2. The splash window; its Load records the start folder.
    const AppFolders folders = defaultFolders(QCoreApplication::applicationDirPath());
    QPointer<frmSplash> splash = new frmSplash(folders.start);
    splash->show();
    splash->repaint();

    // Without its Data database the program could read and write wrong values.
    if (!reportDatabaseProblems(checkDataDatabase(shell().gsBaseDir), Prompts::instance()))
        return 1;

    // The service switch for this run (the main window's Load also reads the setting).
    if (parser.isSet(serviceTools))
        shell().gbServiceTools = true;

    // 3. The main window, loaded and not yet visible.
    SettingsStore settings;
    // What a way out could not put back in a unit is kept beside the settings, so that the unit's
    // next identification puts it back, in this run or a later one (after a crash too).
    const QString settingsFolder = QFileInfo(settings.fileName()).absolutePath();
    QDir().mkpath(settingsFolder);
    if (!UnitUndo::instance().keepOnDisk(settingsFolder + QStringLiteral("/OwedToUnits.json")))
        qWarning().noquote() << "What is owed to the units could not be read from" << settingsFolder;
    frmMain main(settings, folders);
    if (main.logic().Form_Load() == MainShell::LoadResult::EndProgram) {
        delete splash.data();
        return 2;
    }

    // 4. Until the splash timer has fired once (or the user closed the splash).
    waitUntil(
        kSplashWaitLimitMs, [&splash] { return shell().gbSplashDone || splash.isNull(); },
        {WakeOn(splash.data(), &frmSplash::ticked), WakeOn(static_cast<QObject*>(splash.data()), &QObject::destroyed)});

    // 5. The splash goes.
    if (splash) {
        splash->stopTimer();
        delete splash.data();
    }

    // 6. The main window (its activation follows).
    main.show();
    main.raise();
    main.activateWindow();

    if (parser.isSet(exitAfterStart)) {
        QStringList devices;
        for (int i = 0; i < main.deviceIdCombo()->count(); ++i)
            devices << main.deviceIdCombo()->itemText(i);
        QTextStream out(stdout);
        out << "title: " << main.windowTitle() << "\n"
            << "devices: " << devices.join(QLatin1Char('|')) << "\n";
        out.flush();
        QTimer::singleShot(0, &main, &QWidget::close);
    }
    return QApplication::exec();
}

} // namespace vz
