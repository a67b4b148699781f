/*
 * Builds and shows a real frmMain on throwaway settings; the window borrows the store and the
 * store's file lies in dir_, so the members' reverse destruction takes down window, store and
 * folder in that order.
 */
#include "BenchMainWindow.h"

#include "mainwindow/frmMain.h"
#include "platform/system/SettingsStore.h"
#include "platform/system/Waiter.h"
#include "shell/StartFolders.h"

#include <QDir>
#include <QStatusBar>

namespace vz::bench {

MainWindow::MainWindow(const QString& dataFolder)
{
    settings_ = std::make_unique<SettingsStore>(SettingsStore::atFile(dir_.filePath(QStringLiteral("settings.ini"))));
    const AppFolders folders{QDir(dataFolder).absolutePath(), dir_.filePath(QStringLiteral("info"))};
    QDir().mkpath(folders.info);
    window_ = std::make_unique<frmMain>(*settings_, folders);
    // Replaced by a no-op, so that calling this hook does nothing to the bench's process.
    window_->onEndProgram = [] {};
    window_->show();
    window_->statusBar()->show();
    WaitMs(0);
}

MainWindow::~MainWindow() = default;

QObject* MainWindow::paintTarget() const
{
    return window_.get();
}

}  // namespace vz::bench
