#include "mainwindow/Main.h"

#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "shell/Editions.h"
#include "shell/MainSettings.h"
#include "core/ShellState.h"
#include "shell/StartFolders.h"
#include "mainwindow/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/frmStatus.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

namespace vz {

namespace {
// However the splash behaves, the start goes on after this long.
constexpr int kSplashWaitLimitMs = 10000;
} // namespace

int Main(const QStringList& arguments)
{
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
    if (arguments.contains(QString::fromLatin1(kServiceToolsOption)))
        shell().gbServiceTools = true;

    // 3. The main window, loaded and not yet visible.
    SettingsStore settings;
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

    if (arguments.contains(QStringLiteral("--exit-after-start"))) {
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
