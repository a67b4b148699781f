// Start-up of the program: opens both databases, loads the memory maps and
// reference tables, and shows the main window.
#include "app/Startup.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/WidgetPrompts.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VozedadUZ"));

    vz::WidgetPrompts prompts;
    vz::Prompts::setInstance(&prompts);

    const vz::SettingsStore settings;
    const vz::AppFolders folders =
        vz::chooseInfoFolder(vz::defaultFolders(QApplication::applicationDirPath()), settings);
    const vz::DatabaseCheck check = vz::openDatabases(folders);
    if (!vz::reportDatabaseProblems(check, prompts))
        return 1;
    // A memory map that cannot be loaded has been reported; without it the
    // program would read and write wrong values.
    if (!vz::loadProgramState(folders, settings))
        return 2;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VozedadUZ"));
    window.resize(800, 600);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.show();

    // For the start-up test: leave again once the window is up.
    if (app.arguments().contains(QStringLiteral("--exit-after-start")))
        QTimer::singleShot(0, &window, &QMainWindow::close);

    const int rc = app.exec();
    vz::Prompts::setInstance(nullptr);
    return rc;
}
