#pragma once

// The real main window of a window test, loaded from the test's settings and shown.

#include "mainwindow/frmMain.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace vz::test {

// Makes `window` the main window on `settings` and `folders`, loads and shows it. Ending the
// program does nothing, so a test may close the window.
inline frmMain& showMainWindow(std::unique_ptr<frmMain>& window, SettingsStore& settings,
                               const AppFolders& folders)
{
    window = std::make_unique<frmMain>(settings, folders);
    window->onEndProgram = [] {};
    EXPECT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
    window->show();
    QApplication::processEvents();
    return *window;
}

}  // namespace vz::test
