// The unit and sensor resets: the command each sends, the questions, the outcome on panel 1 and
// the offer to read the open screens again, against the simulator through the real serial
// transport.

#include "FakeScreen.h"
#include "Installed.h"
#include "ParameterLineFixture.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "shell/Resets.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The six fake screens are registered under their form ids, so a reset that offers to read the
// open screens again reaches them through the FormRegistry, and each call lands in the shared
// events list. A test scripts the answers in prompts, marks windows open, calls the reset, and
// then checks the writes the simulator saw, the panel text and the events.
class Resets : public test::ParameterLineFixture {
protected:
    Resets()
    {
        for (auto& [id, screen] : screens) {
            screen->events = &events;
            FormRegistry::instance().registerForm(id, screen);
        }
        openUnit(test::transmitterImage());
        // A known text in the panel lets a test tell a panel left alone from one that was written.
        status.setPanelText(kPanelStatus, QStringLiteral("before"));
    }
    // The open marks live in the shared shell state and would otherwise make a later test receive
    // an offer it does not expect.
    ~Resets() override { shell().gFormOpen = {}; }

    // Marks windows loaded: element -> gFormOpen value.
    void open(std::initializer_list<std::pair<int, uint8_t>> windows)
    {
        // Marks are added to those already set, so a test that needs fewer windows must first
        // clear gFormOpen.
        for (const auto& [element, mark] : windows)
            shell().gFormOpen[size_t(element)] = mark;
    }
    QString panel() const { return status.panelText(kPanelStatus); }

    QStringList events;
    test::FakeScreen quickStart{1, QStringLiteral("QuickStart")};
    test::FakeScreen corvSetup{1, QStringLiteral("CorvSetup")};
    test::FakeScreen outputAdjust{1, QStringLiteral("OutputAdjust")};
    test::FakeScreen txSetup{1, QStringLiteral("TxSetup")};
    test::FakeScreen track{1, QStringLiteral("Track")};
    test::FakeScreen factory{1, QStringLiteral("Factory")};
    std::vector<std::pair<FormId, test::FakeScreen*>> screens{
        {FormId::QuickStart, &quickStart}, {FormId::CorvSetup, &corvSetup}, {FormId::OutputAdjust, &outputAdjust},
        {FormId::TxSetup, &txSetup},       {FormId::Track, &track},         {FormId::Factory, &factory}};
    test::ScopedPrompts prompts;
};

QString question(const QString& word)
{
    // The result is compared with the box text character by character, so it has to keep the
    // program's wording exactly, blank lines included.
    return QStringLiteral("You've selected to reset ") + word + QStringLiteral(", are you sure?\r\n\r\n")
        + QStringLiteral("Note: you may lost your optimum settings after ") + word + QStringLiteral(" reset.\r\n\r\n")
        + QStringLiteral("Select Yes to continue resetting of ") + word + QStringLiteral(", No to stop.\r\n\r\n");
}

}  // namespace

TEST_F(Resets, SensorResetGoesToTheRegisterOfMapAndModel)
{
    struct Case {
        bool oldMap;
        int32_t model;
        int reg;
    };
    // The old map uses register 350 whatever the model. On the other map, models 20, 22 and 25 go
    // to 100 and the rest to 517, so 26 falls outside the group although it is next to 25. Model
    // -1 also goes to 517: the sensor reset does not refuse it, as the unit reset does.
    const Case cases[] = {
        {true, 0, 350}, {true, 22, 350}, {false, 20, 100}, {false, 22, 100}, {false, 25, 100},
        {false, 26, 517}, {false, 0, 517},  {false, 11, 517}, {false, -1, 517},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldMap << " " << c.model);
        // Without clearing the log, writes() would still hold the previous case's write and the
        // comparison with a single pair would fail.
        line.sim.log().clear();
        // A fragment of the question is enough to match here; the full text is compared once,
        // after the loop, on the first box shown.
        prompts.expectMessage(Prompts::Yes, "reset sensor", "Sensor Reset");
        EXPECT_TRUE(ResetSensor(1, c.model, c.oldMap, true));
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{c.reg, 4}}));
        EXPECT_EQ(panel(), "Resetting of sensor was successful.");
    }
    const auto& box = prompts.shown().front();
    EXPECT_EQ(box.text, question("sensor"));
    EXPECT_EQ(box.title, "Sensor Reset");
    EXPECT_EQ(box.buttons, Prompts::YesNo);
    EXPECT_EQ(box.icon, Prompts::Information);
}

TEST_F(Resets, UnitResetNamesTheUnitOfAnIntegralSwitchAndTheAmplifierOtherwise)
{
    struct Case {
        int32_t model;
        bool remote;
        QString word;
    };
    // The word is "Unit" for models 21, 22 and 25 while the switch is not remote. Model 22 appears
    // twice to show that the remote flag alone turns it into "Amplifier"; 26 and 0 give
    // "Amplifier" without the flag.
    const Case cases[] = {
        {22, false, "Unit"}, {21, false, "Unit"}, {25, false, "Unit"}, {22, true, "Amplifier"},
        {26, false, "Amplifier"}, {0, false, "Amplifier"}, {2021, true, "Amplifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // ResetUnit has no argument for the remote switch, so the flag must be in place before the
        // call.
        SetIsRemoteSwitch(c.remote);
        line.sim.log().clear();
        prompts.expectMessage(Prompts::Yes, question(c.word), c.word + " Reset");
        EXPECT_TRUE(ResetUnit(1, c.model, false, true));
        // The word changes the texts but not the command: every case sends the same single write.
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{RegCommand, CmdResetAmplifier}}));
        EXPECT_EQ(panel(), "Resetting of " + c.word + " was successful.");
    }
}

TEST_F(Resets, NothingIsSentWithoutAModelOrAYes)
{
    // Model -1 gets an OK box in place of the Yes/No question, and the panel then reports a
    // failure.
    prompts.expectMessage(Prompts::OK,
                          "Model detected was un-recognised.\r\nSystem will not proceed Amplifier resetting function."
                          "\r\n\r\n",
                          "Amplifier Reset - Invalid Model");
    EXPECT_FALSE(ResetUnit(1, -1, false, true));
    EXPECT_EQ(panel(), "Resetting of Amplifier failed.");
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Information);

    // The refused model has just overwritten the panel, so the marker is put back to show that
    // answering No leaves it alone.
    status.setPanelText(kPanelStatus, QStringLiteral("before"));
    prompts.expectMessage(Prompts::No, "reset Amplifier");
    EXPECT_FALSE(ResetUnit(1, 0, false, true));
    prompts.expectMessage(Prompts::No, "reset sensor");
    EXPECT_FALSE(ResetSensor(1, 0, false, true));
    EXPECT_EQ(panel(), "before");
    // The log is not cleared in this test, so this one check covers all three calls.
    EXPECT_TRUE(line.writes().isEmpty());
}

TEST_F(Resets, AFailedWriteIsReportedWithoutAnOffer)
{
    // Windows 0 and 3 are open so that an offer would be possible; its absence is then due to the
    // failed write.
    open({{0, 1}, {3, 3}});
    line.sim.faults().add(Fault::exception(4).at(RegCommand).onFunction(6));
    prompts.expectMessage(Prompts::Yes, "reset Amplifier");
    EXPECT_FALSE(ResetUnit(1, 0, false, true));
    EXPECT_EQ(panel(), "Resetting of Amplifier failed.");

    // Model 0 on this map resets through register 517, so the fault must sit there. This time the
    // unit does not answer at all, where the first fault answered with an exception.
    line.sim.faults().add(Fault::silence().at(517).onFunction(6));
    prompts.expectMessage(Prompts::Yes, "reset sensor");
    EXPECT_FALSE(ResetSensor(1, 0, false, true));
    EXPECT_EQ(panel(), "Resetting of sensor failed.");
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Resets, OfferListsTheOpenWindowsOfEachResetAndReadsThemInOrder)
{
    // element0 is the mark of window 0, which picks the screen to read: 1 gives QuickStart and 2
    // gives CorvSetup. lines holds the names shown in the offer, reads the screens expected to be
    // read.
    struct Case {
        const char* name;
        bool sensor;
        int32_t model;
        uint8_t element0;
        QStringList lines;
        QStringList reads;
    };
    // Windows 0 to 4 are all open, yet each offer has four lines: the unit reset leaves out window
    // 2 (TxSetup) and the sensor reset window 1 (OutputAdjust). For the sensor, model 11 changes
    // the names but not the screens, so "TDR Setup" still reads Track.
    const Case cases[] = {
        {"unit, Quick Start", false, 0, 1, {"Quick Start", "Output Adjustment", "Track", "Factory"},
         {"QuickStart", "OutputAdjust", "Track", "Factory"}},
        {"unit, switch set-up", false, 22, 2, {"Quick Start", "Output Adjustment", "Track", "Factory"},
         {"CorvSetup", "OutputAdjust", "Track", "Factory"}},
        {"sensor, radar", true, 11, 1, {"Quick Set", "Advanced Setup", "TDR Setup", "Factory"},
         {"QuickStart", "TxSetup", "Track", "Factory"}},
        {"sensor, other", true, 1, 2, {"Quick Start", "Tx Setup", "Tracking", "Factory"},
         {"CorvSetup", "TxSetup", "Track", "Factory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({{0, c.element0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
        events.clear();
        const QString word = c.sensor ? QStringLiteral("sensor") : (c.model == 22 ? "Unit" : "Amplifier");
        const QString title = c.sensor ? QStringLiteral("Sensor Reset") : word + " Reset";
        QString offer = "Resetting of " + word + " was successful.\r\n\r\n"
            + "Do you want to re-read all parameters on following open form(s)?\r\n";
        for (const QString& l : c.lines)
            offer += "- " + l + kCrLf;
        // Two boxes are expected in this order, the confirmation and then the offer, both under
        // the same title.
        prompts.expectMessage(Prompts::Yes, "reset " + word, title);
        prompts.expectMessage(Prompts::Yes, offer + kCrLf, title);
        EXPECT_TRUE(c.sensor ? ResetSensor(1, c.model, false, true) : ResetUnit(1, c.model, false, true));
        // Comparing the whole text also catches extra lines, which a match on a fragment would let
        // through.
        EXPECT_EQ(prompts.shown().back().text, offer + kCrLf);
        QStringList expected;
        // Reading a screen again means a click on its button 0, in the order of the offer's lines.
        for (const QString& r : c.reads)
            expected << r + " cmdFunction_Click 0";
        EXPECT_EQ(events, expected);
        EXPECT_EQ(panel(), "Resetting of " + word + " was successful.");
    }
}

TEST_F(Resets, NoOfferWhenDeclinedNotAskedForOrNoListedWindowIsOpen)
{
    // Answered No: nothing read.
    open({{3, 3}});
    prompts.expectMessage(Prompts::Yes, "reset Amplifier");
    prompts.expectMessage(Prompts::No, "- Track");
    // The result is true although the offer was declined, because it reports the reset and not the
    // reading.
    EXPECT_TRUE(ResetUnit(1, 0, false, true));
    EXPECT_EQ(panel(), "Resetting of Amplifier was successful.");

    // Not asked for by the caller.
    prompts.expectMessage(Prompts::Yes, "reset sensor");
    // Window 3 is still open from above, so the last argument alone holds the offer back.
    EXPECT_TRUE(ResetSensor(1, 0, false, false));

    // Only windows the reset does not list.
    shell().gFormOpen = {};
    // Window 2 belongs to the sensor reset's list, not the unit's; below, window 1 is the reverse
    // case. A second box would have no expectation.
    open({{2, 2}});
    prompts.expectMessage(Prompts::Yes, "reset Amplifier");
    EXPECT_TRUE(ResetUnit(1, 0, false, true));
    shell().gFormOpen = {};
    open({{1, 1}});
    prompts.expectMessage(Prompts::Yes, "reset sensor");
    EXPECT_TRUE(ResetSensor(1, 0, false, true));
    EXPECT_EQ(panel(), "Resetting of sensor was successful.");
    // events is not cleared in between, so this covers all four resets.
    EXPECT_TRUE(events.isEmpty());
}
