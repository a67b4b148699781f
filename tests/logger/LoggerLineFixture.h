#pragma once

// The logger's commands end to end on a pty against the simulator, on the virtual clock, with a
// folder of their own as the current folder, the folder of the logger's files and the place of
// a settings file.

#include "CoreTestSupport.h"
#include "ExchangeTestSupport.h"
#include "Installed.h"
#include "SimulatorLine.h"

#include "core/Timing.h"
#include "logger/LoggerCommands.h"
#include "logger/ProbeLogger.h"
#include "platform/system/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>

namespace vz::test {

class LoggerLineFixture : public CoreFixture {
protected:
    LoggerLineFixture()
    {
        clock.setRealGraceMs(300);
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(files.path());
        logic.dataFiles.folder = files.path();
    }
    ~LoggerLineFixture() override { QDir::setCurrent(oldDir_); }

    // The program's settings for the logger on the line: protocol 1, unit 1, modem "0042", and
    // the reply time-out of the shortest response time.
    void addressTheLogger()
    {
        ShellState& sh = shell();
        sh.giProtocolID = 1;
        sh.glDeviceID = 1;
        sh.gsModemNo = QStringLiteral("0042");
        core().gbyResponseTime = 0;
        UpdateReplyTimeout();
    }

    ScopedVirtualClock clock;
    ScopedPrompts prompts;
    ScopedConnection connection;
    QTemporaryDir files;
    SimulatorLine line;
    SettingsStore store = SettingsStore::atFile(files.filePath(QStringLiteral("settings.ini")));
    logger::ProbeLogger logic{store};
    logger::LoggerCommands commands{logic};

private:
    QString oldDir_;
};

}  // namespace vz::test
