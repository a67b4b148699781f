// The link modem's status word: the main window's status button reads register 24 of the modem
// itself (function 0xA3) through the real serial transport against the simulator's link modem,
// on the virtual clock, and the status window shows four lamps.

#include "LinkFixture.h"

#include "core/CoreState.h"
#include "link/LinkModemStatus.h"
#include "link/frmVellLinkModemStatus.h"
#include "linkmodem.h"
#include "platform/windows/Colours.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace vz;
using namespace vz::test;

namespace {

const QColor kGreen(192, 255, 192);
const QColor kRed(255, 0, 0);

class LinkModemStatus : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        LinkModemStatusState::reset();
        sim::SimUnit* unit = sim.bus().addUnit(1, modelImage(0));
        linkModem = &unit->addBehaviour<sim::LinkModemBehaviour>(modelImage(5));
        usePty(line);
        SetLinkModemStatusViewFactory([this] { return std::make_unique<RecordingView>(shown); });
        load();
        manager->mnuConnect_Click(false, false);
        ASSERT_TRUE(shell().connected);
        sim.log().clear();
    }
    void TearDown() override
    {
        SetLinkModemStatusViewFactory({});
        LinkModemStatusState::reset();
        if (manager && shell().connected)
            manager->mnuDisConnect_Click();
        LinkFixture::TearDown();
    }

    struct RecordingView final : LinkModemStatusView {
        explicit RecordingView(std::vector<StatusLamps>& into) : shown(into) {}
        void showModal(const StatusLamps& lamps) override { shown.push_back(lamps); }
        std::vector<StatusLamps>& shown;
    };

    // The main window's button, as the main window reaches it.
    void clickStatusButton() { ModemTools::instance().showLinkModemStatus(); }

    sim::PtyFrontEnd line{sim};
    sim::LinkModemBehaviour* linkModem = nullptr;
    std::vector<StatusLamps> shown;
};

TEST_F(LinkModemStatus, ReadsRegister24OfTheModemAndLightsTheLamps)
{
    struct Case {
        uint16_t word;
        const char* bits;
        std::array<bool, 4> ok;
    };
    for (const Case& c : {Case{15, "0000000000001111", {true, true, true, true}},
                          Case{5, "0000000000000101", {true, false, true, false}},
                          Case{0xFFF0, "1111111111110000", {false, false, false, false}},
                          Case{8, "0000000000001000", {false, false, false, true}}}) {
        SCOPED_TRACE(c.word);
        linkModem->image().setValue(24, c.word);
        sim.log().clear();
        shown.clear();
        clickStatusButton();
        // The link-modem read of one register 24 of the selected unit, whatever giProtocolID holds.
        ASSERT_EQ(wire().size(), 1);
        EXPECT_TRUE(wire().first().startsWith("01 A3 00 18 00 01 ")) << wire().first().toStdString();
        EXPECT_EQ(getModemStatus(), c.bits);
        ASSERT_EQ(shown.size(), 1u);
        for (size_t i = 0; i < 4; ++i) {
            const StatusLamp& lamp = shown.front()[i];
            EXPECT_EQ(lamp.ok, c.ok[i]) << i;
            EXPECT_EQ(lamp.colour, c.ok[i] ? 0x00C0FFC0u : 255u) << i;
            EXPECT_EQ(lamp.caption, StatusLampCaptions()[i] + (c.ok[i] ? " was successful." : " failed.")) << i;
        }
    }
    EXPECT_EQ(StatusLampCaptions()[0], "Modem received data from VozedadUZ");
    EXPECT_EQ(StatusLampCaptions()[3], "Modem send data to VozedadUZ");
}

// No valid reply: the text on panel 1, no window, and the word read before is kept.
TEST_F(LinkModemStatus, FailedReadsOpenNoWindowAndKeepTheLastWord)
{
    clickStatusButton();
    ASSERT_EQ(getModemStatus(), "0000000000001111");
    shown.clear();
    for (sim::Fault fault : {sim::Fault::silence(), sim::Fault::badCrc(), sim::Fault::shortReply(2),
                             sim::Fault::exception(2)}) {
        sim.faults().clear();
        sim.faults().add(fault.onFunction(0xA3).at(24));
        linkModem->image().setValue(24, 0);
        status.clear();
        clickStatusButton();
        EXPECT_EQ(status.panelText(kPanelStatus), "Reading of Modem status failed.");
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(getModemStatus(), "0000000000001111");
    }
    sim.faults().clear();

    // A unit address that does not fit the frame's byte: the handler's error box, nothing sent.
    sim.log().clear();
    shell().glDeviceID = 300;
    prompts.expectMessage(Prompts::OK, "Error: 6:\r\nOverflow", "Velllink Status");
    clickStatusButton();
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Critical);
    EXPECT_TRUE(wire().isEmpty());
    EXPECT_TRUE(shown.empty());
    shell().glDeviceID = 1;
}

// The window itself: layout, colours and texts; shown twice, each label carries one result text.
TEST_F(LinkModemStatus, TheWindowShowsTheLampsAndClosesWithOK)
{
    frmVellLinkModemStatus::install();
    linkModem->image().setValue(24, 5);
    QStringList captions;
    std::vector<QColor> colours;
    for (int round = 0; round < 2; ++round) {
        captions.clear();
        colours.clear();
        // The window is modal: it is looked at and closed from a timer while it waits.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* window = qobject_cast<frmVellLinkModemStatus*>(QApplication::activeModalWidget());
            if (!window)
                return;
            poll.stop();
            EXPECT_EQ(window->windowTitle(), "Vell Link Modem Status");
            EXPECT_GE(window->width(), 356);
            EXPECT_EQ(window->height(), 165);
            for (int i = 0; i < 4; ++i)
                EXPECT_LE(window->lblStatus(i)->geometry().right(), window->width()) << i;
            EXPECT_EQ(window->cmdOK()->text(), "&OK");
            EXPECT_EQ(window->ShapeStauts(2)->geometry(), QRect(8, 64, 33, 17));
            // Each label starts just past its lamp's right end.
            EXPECT_EQ(window->lblStatus(2)->pos(), QPoint(41, 64));
            for (int i = 0; i < 4; ++i)
                EXPECT_GT(window->lblStatus(i)->x(), window->ShapeStauts(i)->geometry().right()) << i;
            for (int i = 0; i < 4; ++i) {
                captions.append(window->lblStatus(i)->text());
                colours.push_back(window->lampColour(i));
            }
            if (!qEnvironmentVariableIsEmpty("VZ_SHOT_DIR"))
                window->grab().save(qEnvironmentVariable("VZ_SHOT_DIR") + "/frmVellLinkModemStatus.png");
            window->cmdOK()->click();
        });
        poll.start();
        clickStatusButton();
        EXPECT_FALSE(poll.isActive());
        EXPECT_EQ(captions, (QStringList{"Modem received data from VozedadUZ was successful.", "Modem sent data to device failed.",
                                         "Modem receive data from device was successful.", "Modem send data to VozedadUZ failed."}));
        EXPECT_EQ(colours, (std::vector<QColor>{kGreen, kRed, kGreen, kRed}));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
