#pragma once

// The main window as the program shows it while a bench runs a window: its menus, toolbar and
// status bar with the panels "Status", "Connection" and "Count" on screen, so that what the
// window's poll writes to the panels is laid out and painted as the user's program does it.
// Settings and Info folder are fresh ones in a temporary folder; the Load is not run (it would
// connect and ask), so the bench sets the connection up itself.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vz {
class frmMain;
class SettingsStore;
}

namespace vz::bench {

class MainWindow {
public:
    // dataFolder: the program's data folder (the start folder).
    explicit MainWindow(const QString& dataFolder);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    frmMain& window() { return *window_; }
    // The paint events of the main window and its children (status bar included), counted
    // while installed on the application.
    QObject* paintTarget() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<frmMain> window_;
};

}  // namespace vz::bench
