#pragma once

// What the end-to-end window tests share: the real main window on the test's settings and a copy
// of the data database, connected over Modbus TCP to the simulator with the real memory maps,
// and the set-up screens' service.

#include "TestPaths.h"
#include "LinkFixture.h"
#include "SettleWindows.h"

#include "screens/setup/SetupScreensService.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QToolButton>

#include <memory>

namespace vz::test {

class MainWindowE2E : public LinkFixture {
protected:
    // The C locale and a fresh copy of the data database; a test fixture adds its own files and
    // services, then starts the set-up screens' service.
    void SetUp() override
    {
        LinkFixture::SetUp();
        QLocale::setDefault(QLocale::c());
        QFile::remove(dataPath());
        ASSERT_TRUE(QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/KeltavoxData.mdb"), dataPath()));
    }
    // A test fixture drops its own services first.
    void TearDown() override
    {
        setupScreens.reset();
        window.reset();
        settleWindows();
        QLocale::setDefault(QLocale::system());
        LinkFixture::TearDown();
    }

    // The simulator's unit 1 holds `image`; the main window loads, shows and connects to it over
    // Modbus TCP with the toolbar's Connect button.
    void connectMain(const sim::RegisterImage& image)
    {
        useTcp();
        sim.bus().addUnit(1, image);
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        settleWindows();
        window->toolbarButton(1)->click();
        settleWindows();
    }

    std::unique_ptr<SetupScreensService> setupScreens;
    std::unique_ptr<frmMain> window;
};

}  // namespace vz::test
