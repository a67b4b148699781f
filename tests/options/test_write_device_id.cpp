// "Write ID" of the device record editor, end to end: the main window's logic connected to
// the simulator's serial line, the unit moved to its new address over the real transport.

#include "LinkFixture.h"

#include "options/WriteDeviceId.h"

#include "behaviour.h"

using namespace vz;
using namespace vz::test;

namespace {

class WriteId : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        seedTags({"01", "05"});
        sim.bus().setAddressWritesMove(true);
        sim.bus().addUnit(1, modelImage(0));
        usePty(line);
        load();
        clickConnect();
        prompts.checkAllUsed();
        sim.log().clear();
        status.clear();
    }
    void TearDown() override
    {
        if (main && main->MSComm1().isOpen())
            main->MSComm1().close();
        LinkFixture::TearDown();
    }
    QStringList writes() const
    {
        QStringList out;
        for (const QString& frame : wire()) {
            if (frame.mid(3, 2) == "06")
                out << frame;
        }
        return out;
    }
    sim::PtyFrontEnd line{sim};
};

} // namespace

TEST_F(WriteId, ANewMapUnitMovesAndTheMainWindowFollowsIt)
{
    prompts.expectInput("1", "Enter Current Device ID Number ", "Current Device ID Number");
    prompts.expectMessage(Prompts::Yes,
                          "Are you sure you want to change the current deviceID: 1 to deviceID: 5\r\n"
                          "This will Only change the ID for amplifier to: 5",
                          "Change ID Confirmation");
    // The main window's device change reads the unit at 5 and opens the Info screen.
    prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
    QList<bool> busy;
    EXPECT_TRUE(cmdAddWr_Click(*main, "05", [&](bool b) { busy << b; }));
    prompts.checkAllUsed();
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(writes(), QStringList{"01 06 00 04 00 05 08 08"});
    EXPECT_TRUE(status.history(1).contains("Successful in changing the Device ID Number from : 1 To : 05"));
    // The unit answers at 5 only, and the main window has switched to it.
    EXPECT_EQ(sim.bus().addresses(), QList<quint8>{5});
    EXPECT_EQ(view.deviceIdText(), "05");
    EXPECT_EQ(shell().glDeviceID, 5);
    EXPECT_EQ(wire().last().left(5), "05 03");
    EXPECT_EQ(shell().identity.ModelCode, 0);
}

// The highest address a unit takes is written as it is.
TEST_F(WriteId, TheHighestIdIsWritten)
{
    prompts.expectInput("1");
    prompts.expectMessage(Prompts::Yes, "to deviceID: 255");
    EXPECT_TRUE(cmdAddWr_Click(*main, "255"));
    prompts.checkAllUsed();
    ASSERT_EQ(writes().size(), 1);
    EXPECT_TRUE(writes().first().startsWith("01 06 00 04 00 FF")) << writes().first().toStdString();
    EXPECT_TRUE(status.history(1).contains("Successful in changing the Device ID Number from : 1 To : 255"));
    EXPECT_EQ(sim.bus().addresses(), QList<quint8>{255});
}

TEST_F(WriteId, WrongEntriesAreRefusedBeforeAnythingIsSent)
{
    const struct {
        const char* record;
        const char* typed;
        const char* text;
    } cases[] = {
        {"05", "", "Current ID must be numeric."},      // the input box cancelled
        {"05", "one", "Current ID must be numeric."},
        {"05", "0", "Current ID must be >= 1 and <= 255."},
        {"05", "256", "Current ID must be >= 1 and <= 255."},
        {"300", "1", "ID written must be >= 1 and <= 255."},
        {"256", "1", "ID written must be >= 1 and <= 255."},
        {"0", "1", "ID written must be >= 1 and <= 255."},
        // The record's box refuses these as the user types them; the click refuses them too.
        {"1.5", "1", "ID written must be a whole number."},
        {"1,5", "1", "ID written must be a whole number."},
    };
    for (const auto& c : cases) {
        prompts.expectInput(c.typed);
        EXPECT_FALSE(cmdAddWr_Click(*main, c.record)) << c.typed;
        prompts.checkAllUsed();
        EXPECT_EQ(status.history(1).value(status.history(1).size() - 1), c.text) << c.typed;
    }
    EXPECT_TRUE(wire().isEmpty());
}

namespace {

// A unit whose reply to the write of its address echoes another address, and which stays where
// it is: the write is not confirmed.
class EchoesAnotherAddress final : public sim::Behaviour {
public:
    QString name() const override { return QStringLiteral("echoes another address"); }
    std::optional<sim::Reply> onPdu(sim::SimUnit&, const QByteArray& pdu) override
    {
        if (pdu.size() != 5 || pdu[0] != 0x06 || pdu[1] != 0x00 || pdu[2] != 0x04)
            return std::nullopt;
        QByteArray echo = pdu;
        echo[4] = char(uint8_t(pdu[4]) + 1);
        return sim::Reply::pdu(echo);
    }
};

} // namespace

// The unit echoes 6 to the write of 5: the change failed, and the program keeps addressing the
// unit at its old address.
TEST_F(WriteId, AnEchoOfAnotherIdIsAFailureAndTheOldAddressStays)
{
    sim.bus().setAddressWritesMove(false);
    sim.bus().unit(1)->addBehaviour<EchoesAnotherAddress>();
    prompts.expectInput("1");
    prompts.expectMessage(Prompts::Yes, "to deviceID: 5");
    EXPECT_FALSE(cmdAddWr_Click(*main, "05"));
    prompts.checkAllUsed();
    ASSERT_FALSE(writes().isEmpty());
    EXPECT_EQ(writes().first(), "01 06 00 04 00 05 08 08");
    EXPECT_EQ(status.history(1).last(), "Writing to Device ID Number: 1 was Unsuccessful");
    EXPECT_FALSE(status.history(1).contains("Successful in changing the Device ID Number from : 1 To : 05"));
    EXPECT_EQ(sim.bus().addresses(), QList<quint8>{1});
    EXPECT_EQ(shell().glDeviceID, 1);
    EXPECT_EQ(view.deviceIdText(), "01");
    EXPECT_EQ(wire().last().left(5), "01 06") << "nothing is sent to another address";
}

TEST_F(WriteId, AfterNoOrAFailureTheDeviceInUseIsIdentifiedAgain)
{
    sim.bus().addUnit(2, modelImage(3));
    // "No": nothing is written.
    prompts.expectInput("2");
    prompts.expectMessage(Prompts::No, "Are you sure you want to change the current deviceID: 2 to deviceID: 5");
    EXPECT_FALSE(cmdAddWr_Click(*main, "5"));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(shell().identity.ModelCode, 0);
    EXPECT_EQ(wire().last().left(5), "01 03");

    // A unit that does not confirm: two attempts (each exchange sends its request twice
    // when no reply comes), the failure text stays on panel 1.
    sim.faults().add(sim::Fault::silence().onUnit(2).onFunction(6));
    prompts.expectInput("2");
    prompts.expectMessage(Prompts::Yes, "to deviceID: 5");
    EXPECT_FALSE(cmdAddWr_Click(*main, "5"));
    EXPECT_EQ(writes(), QStringList(4, "02 06 00 04 00 05 08 3B"));
    EXPECT_EQ(status.history(1).last(), "Writing to Device ID Number: 2 was Unsuccessful");
    EXPECT_EQ(shell().identity.ModelCode, 0);
    EXPECT_EQ(sim.bus().addresses(), (QList<quint8>{1, 2}));
}

TEST_F(WriteId, OnTheOldMapAFailedAddressWritePutsTheTransducerIdBack)
{
    QString error;
    auto old = sim::RegisterImage::load(sim::RegisterImage::defaultImageDir() + "/model00-oldmap.txt", &error);
    ASSERT_TRUE(old) << error.toStdString();
    old->setValue(260, 3);
    sim.bus().addUnit(7, *old);
    sim.faults().add(sim::Fault::silence().onUnit(7).onFunction(6).at(4));
    prompts.expectInput("7");
    prompts.expectMessage(Prompts::Yes, "This will change the ID of both transducer and amplifier to: 9");
    EXPECT_FALSE(cmdAddWr_Click(*main, "9"));
    EXPECT_EQ(writes(), (QStringList{"07 06 01 04 00 09 09 97", "07 06 00 04 00 09 08 6B", "07 06 00 04 00 09 08 6B",
                                     "07 06 01 04 00 03 89 90"}));
    EXPECT_EQ(status.history(1).last(),
              "Writing to Device ID Number: 7 was Unsuccessful; the transducer's ID was set back to 3.");
    EXPECT_EQ(sim.bus().unit(7)->image().value(260), 3);
    EXPECT_EQ(sim.bus().unit(7)->image().value(4), 330);
}
