#pragma once

// What the connection tests share: the main window's logic loaded from the test's settings
// with a view without widgets, the connection manager on it, the simulator, a recording status
// bar and the virtual clock.

#include "ExchangeTestSupport.h"
#include "FakeScreen.h"
#include "ShellFixture.h"

#include "link/ConnectionManager.h"
#include "link/LinkState.h"
#include "ptyfrontend.h"
#include "simulator.h"
#include "tcpfrontend.h"

#include <memory>

namespace vz::test {

inline constexpr int kGraceMs = 300;

// The unit's image by model number, from the simulator's images.
inline sim::RegisterImage modelImage(int model, int sub = -1)
{
    QString error;
    auto image = sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), model, &error,
                                               sub >= 0 ? std::optional<int>(sub) : std::nullopt);
    EXPECT_TRUE(image.has_value()) << error.toStdString();
    return image.value_or(sim::RegisterImage{});
}

class LinkFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        LinkState::reset();
        clock.setRealGraceMs(kGraceMs);
    }
    void TearDown() override
    {
        manager.reset();
        main.reset();
        LinkState::reset();
        ShellFixture::TearDown();
    }

    // Loads the main window's logic from the settings saved so far, with the manager on it.
    void load()
    {
        main = std::make_unique<MainShell>(view, settings, folders);
        ASSERT_EQ(main->Form_Load(), MainShell::LoadResult::Loaded);
        manager = std::make_unique<ConnectionManager>(*main);
        view.events.clear();
    }

    // Settings for Modbus TCP to the simulator's front end.
    void useTcp()
    {
        QString error;
        ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
        saveProperty("CommType", "2");
        saveProperty("HostName", "127.0.0.1");
        saveProperty("RemotePortNumber", QString::number(tcp.port()));
    }
    // Settings for the serial port on the simulator's pty (type 0, or 4 for HART).
    void usePty(sim::PtyFrontEnd& line, int commType = 0)
    {
        QString error;
        ASSERT_TRUE(line.open(&error)) << error.toStdString();
        saveProperty("CommType", QString::number(commType));
        saveProperty("CommPortName", line.slavePath());
        saveProperty("Settings", commType == 4 ? "1200,O,8,1" : "19200,N,8,1");
    }

    // The toolbar's Connect: connects, and the Info screen's stand-in identifies the unit.
    void clickConnect()
    {
        prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
        manager->mnuConnect_Click(true, false);
    }

    QStringList wire() const { return wireFrames(sim.log()); }
    ButtonLook firstButton() const { return view.fakeControls.firstButton(); }

    ScopedVirtualClock clock;
    ScopedStatus status;
    FakeMainView view;
    std::unique_ptr<MainShell> main;
    std::unique_ptr<ConnectionManager> manager;
    sim::Simulator sim;
    sim::TcpFrontEnd tcp{sim};
};

} // namespace vz::test
