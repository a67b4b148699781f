// The Factory screen and its reset and calibration panel: the panel arrangement and the lock
// rules headless, and the real window (offscreen) end to end over the real serial transport on a
// pty against the simulator with the model's register image and the program's own memory maps,
// on the virtual clock.

#include "TestPaths.h"
#include "core/Neighbours.h"
#include "BitEditorUse.h"
#include "FakeScreen.h"
#include "SetupTestSupport.h"
#include "WindowInput.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "screens/setup/BitSwitchEditor.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmFactory.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace vz;

namespace {

// ---- The panel and the lock rules

struct PanelCase {
    const char* name;
    int32_t model;
    bool remote;
    // Smart counts for the radar (model 11) alone in this table: set, it takes button 0 away and
    // turns "Sensor Reset" on button 1 into "Unit Reset".
    bool smart;
    int access;
    bool oldMap;
    std::map<int, QString> seen;  // button index: caption
    // The indexes of the enabled buttons in rising order, because the loop that collects them runs
    // from 0 to 3 and the vectors are compared element by element.
    std::vector<int> usable;
};

// Whether a button is seen and whether it is enabled are two separate results. A transmitter shows
// button 1 alone yet has all four enabled, while the old map leaves just index 1 enabled. Below
// access level 2 nothing is seen or enabled, whatever the model.
TEST(FactoryPanel, ButtonsSeenAndUsableByModelAccessAndMap)
{
    const PanelCase cases[] = {
        {"switch, remote", 24, true, false, 2, false,
         {{1, "Reset Sensor"}, {2, "Reset LOG"}, {3, "Temp Trim"}}, {0, 1, 2, 3}},
        {"switch, integral", 22, false, false, 3, false,
         {{1, "Reset Sensor"}, {2, "Reset LOG"}, {3, "Temp Trim"}}, {0, 1, 2, 3}},
        {"model 2", 2, false, false, 2, false, {{0, "Reset Unit"}}, {0, 1, 2, 3}},
        {"radar", 11, false, false, 4, false,
         {{0, "Amp Reset"}, {1, "Sensor Reset"}, {2, "Cal Cable"}}, {0, 1, 2, 3}},
        {"smart radar", 11, false, true, 4, false, {{1, "Unit Reset"}, {2, "Cal Cable"}}, {0, 1, 2, 3}},
        {"transmitter", 0, false, false, 2, false, {{1, "Sensor Reset"}}, {0, 1, 2, 3}},
        {"transmitter, old map", 0, false, false, 3, true, {{1, "Sensor Reset"}}, {1}},
        {"below access level 2", 0, false, false, 1, false, {}, {}},
        {"switch below access level 2", 24, true, false, 1, false, {}, {}},
    };
    for (const PanelCase& c : cases) {
        const ResetPanelLayout layout = ArrangeResetPanel(c.model, c.access, c.oldMap, c.remote, c.smart);
        std::map<int, QString> seen;
        std::vector<int> usable;
        for (int i = 0; i < 4; ++i) {
            // A caption is recorded only for a button that is seen, so the text a hidden button
            // may carry cannot fail the comparison.
            if (ResetButtonSeen(layout, i))
                seen[i] = layout.captions[i];
            if (layout.enabled[i])
                usable.push_back(i);
        }
        EXPECT_EQ(seen, c.seen) << c.name;
        EXPECT_EQ(usable, c.usable) << c.name;
    }
}

// A minimum is reset to 65535, the highest 16-bit value, and a maximum to 0, so that the next
// reading replaces either. Both minima come before both maxima, and the order matters because the
// failure text lists names in the same order. Model 26 uses the registers 400 higher (45 becomes
// 445) even when it is not remote.
TEST(FactoryPanel, ResetLogRegistersAndFailureText)
{
    const auto regs = [](int32_t model, bool remote) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const LogExtreme& e : ResetLogPlan(model, remote))
            out.emplace_back(e.reg, e.value);
        return out;
    };
    using V = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(regs(22, false), (V{{45, 65535}, {47, 65535}, {46, 0}, {48, 0}}));
    EXPECT_EQ(regs(22, true), (V{{445, 65535}, {447, 65535}, {446, 0}, {448, 0}}));
    EXPECT_EQ(regs(26, false), (V{{445, 65535}, {447, 65535}, {446, 0}, {448, 0}}));
    EXPECT_EQ(ResetLogFailureText({QStringLiteral("RefMin"), QStringLiteral("ProbMax")}),
              QStringLiteral("Reset LOG failed on RefMin;ProbMax."));
    // The same distance of 400 separates the trim register of a remote switch from that of an
    // integral one.
    EXPECT_EQ(TempTrimRegister(true), 434);
    EXPECT_EQ(TempTrimRegister(false), 34);
}

// A rule depends on model and caption together: "Bias Zero:" on model 11 stays locked even at
// level 8, while "Bias:" opens at level 4 there and at level 2 on model 0. Where a row has two
// cases they sit on both sides of its threshold, such as "Mode Select:" at 6 and 7.
TEST(FactoryRows, LockRulesByCaptionModelAndAccess)
{
    struct Case {
        int32_t model;
        const char* caption;
        int access;
        bool unlocked;
    } const cases[] = {
        {11, "Bias:", 4, true},        {11, "Bias Zero:", 8, false}, {11, "Digi Gain:", 3, false},
        {0, "Bias:", 2, true},         {0, "GainStep1(%):", 3, false}, {0, "GainStep1(%):", 4, true},
        {0, "I-Waste:", 4, true},      {11, "Mode Select:", 6, false}, {11, "Mode Select:", 7, true},
        {0, "Slope:", 1, false},       {0, "Slope:", 2, true},       {26, "AdvanceFilter:", 3, false},
    };
    // The captions carry their trailing colon, as the row labels on the screen do, since the rule
    // is looked up by that text.
    for (const Case& c : cases)
        EXPECT_EQ(FactoryRowUnlocked(c.model, QString::fromLatin1(c.caption), c.access), c.unlocked)
            << c.model << " " << c.caption << " " << c.access;
}

// ---- The window end to end

class FactoryScreen : public test::ParameterLineFixture {
protected:
    // The shell and the set-up state are shared by the whole process, so each test starts by
    // putting them into a known condition. Access level 3 is the default here; a test that needs
    // another level sets it before it acts on the screen.
    FactoryScreen()
    {
        SetupState::reset();
        shell().gbyAccessPriority = 3;
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().mainTag.clear();
        shell().gFormOpen.fill(0);
    }
    // The window goes first, while the state it works with is still in place; only then are the
    // set-up state and the table of open forms cleared for the next test.
    ~FactoryScreen() override
    {
        factory.reset();
        SetupState::reset();
        shell().gFormOpen.fill(0);
    }

    // The unit of a model from its simulator image at a version, with the model's memory map.
    void unit(int32_t model, int version, bool remote = false, bool oldMap = false)
    {
        // A failed ASSERT in this helper ends the helper only, not the test that called it. Call
        // it before the screen is made, because the panel is arranged for the model and map set
        // here.
        QString error;
        std::optional<sim::RegisterImage> image =
            sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), model, &error);
        ASSERT_TRUE(image) << error.toStdString();
        // Firmware is held in hundredths, so 580 is 5.80 and 306 is 3.06.
        image->setValue(RegSoftVersion, quint16(version));
        // The command register starts at zero, so a bit found in it later was put there by the
        // test's own actions.
        image->setValue(RegCommand, 0);
        // One line for the test: a later unit takes the place of the first one.
        if (!line.unit)
            openUnit(*image);
        else
            line.unit->image() = *image;
        // The identity is set directly and no identification runs, which keeps identification
        // requests out of the log that the tests compare address by address.
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = float(version);
        shell().identity.oldAmpSoftVer = oldMap;
        SetIsRemoteSwitch(remote);
        // Map 11 is loaded for old firmware whatever the model is; otherwise the map follows from
        // the model and from whether the switch is remote.
        ASSERT_TRUE(ParameterPropRefresh(oldMap ? 11 : MemMapByModel(model, remote)));
    }

    void openScreen()
    {
        // When a test opens a second screen without a reset in between, the new window is built
        // before the assignment destroys the old one.
        factory = std::make_unique<frmFactory>();
        factory->show();
        QApplication::setActiveWindow(factory.get());
        // Showing and activating only queue events; several passes let those that arise from
        // earlier ones run as well before the test goes on.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Pass the size the log had earlier: the result is what was added since. A block read counts
    // once, by its first register, so {418, 15} means two requests and not two registers.
    QList<int> readsSince(int before) { return line.readAddresses().mid(before); }
    // Each pair is register and value, in the order the writes went out.
    QList<QPair<int, int>> writesSince(int before) { return line.writes().mid(before); }
    // Needs at least one panel status in the history, since last() must not be called on an empty
    // list.
    QString lastStatus() { return status.history(kPanelStatus).last(); }
    int rowTop(int row) { return factory->valueBox(row)->y(); }

    // The state every finished operation must leave behind: Read All usable, exactly the listed
    // reset buttons enabled and the others disabled, and the form no longer marked busy. Call it
    // after failures too, where a forgotten release would leave the screen stuck.
    void expectButtonsUsable(const std::vector<int>& resets)
    {
        EXPECT_TRUE(factory->cmdFunction(0)->Enabled());
        for (int i = 0; i < 4; ++i) {
            const bool usable = std::find(resets.begin(), resets.end(), i) != resets.end();
            EXPECT_EQ(factory->resetButton(i)->isEnabled(), usable) << "button " << i;
        }
        EXPECT_FALSE(setupState().gbFormBusy);
    }

    test::ScopedPrompts prompts;
    test::ScopedHooks hooks;
    // Declared after the prompts and hooks, so it is destroyed before them even without the
    // explicit reset in the destructor.
    std::unique_ptr<frmFactory> factory;
};

struct FactoryReadCase {
    const char* name;
    int32_t model;
    int version;
    bool remote;
    bool oldMap;
    int access;
    QList<int> reads;  // first register of every request, in order
};

TEST_F(FactoryScreen, ReadAllReadsTheBlocksAndGatedRowsOfEachModelAndMap)
{
    // The table pins the exact request list, order and repeats included. For model 0, firmware
    // before 5.78 adds 430, and 3.00 drops 430, 465 and 466. Access level 7 adds 467, and model 1
    // at level 6 asks for 466 twice.
    const FactoryReadCase cases[] = {
        {"model 0 from 5.78", 0, 580, false, false, 3, {418, 465, 466, 431}},
        {"model 0 from 5.78, access 7", 0, 580, false, false, 7, {418, 465, 466, 431, 467}},
        {"model 0 before 5.78", 0, 500, false, false, 3, {418, 430, 465, 466, 431}},
        {"model 0 at 3.06", 0, 306, false, false, 3, {418, 430, 465, 466, 431}},
        {"model 0 before 3.06", 0, 300, false, false, 3, {418, 431}},
        {"model 0, old map", 0, 349, false, true, 3, {337, 390, 392, 393, 391}},
        {"model 1 at access 6", 1, 500, false, false, 6, {418, 430, 465, 466, 431, 466}},
        {"model 2", 2, 500, false, false, 3, {418, 15}},
        {"model 11", 11, 500, false, false, 4, {443, 406}},
        {"model 19", 19, 500, false, false, 3, {445, 446, 447, 448, 449, 450, 451, 452, 461, 454, 455, 456, 458, 459}},
        {"model 24, integral", 24, 452, false, false, 3, {17, 43, 22, 23, 25}},
        {"model 24, remote", 24, 452, true, false, 3, {417, 19, 443, 426, 419, 422, 423, 425, 426}},
        {"model 26", 26, 452, false, false, 3, {421, 35, 427, 19, 20, 443, 4004, 4005, 4000}},
    };
    for (const FactoryReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        unit(c.model, c.version, c.remote, c.oldMap);
        // The level is set before the screen is made and read, because it decides which gated rows
        // are requested.
        shell().gbyAccessPriority = uint8_t(c.access);
        openScreen();
        // Counted after the window is open, so that anything read while opening stays out of the
        // comparison.
        const int before = line.readAddresses().size();
        factory->cmdFunction_Click(0);
        EXPECT_EQ(readsSince(before), c.reads);
        expectButtonsUsable(c.oldMap ? std::vector<int>{1} : std::vector<int>{0, 1, 2, 3});
        EXPECT_FALSE(status.history(kPanelStatus).join('|').contains(QStringLiteral("Unable to read")));
        // Rows a model does not read keep their colour; no row read has failed.
        for (int r = 0; r < kFactoryBuiltRows; ++r)
            EXPECT_NE(factory->cboParameter(r)->BackColor(), kRowFailed) << "row " << r;
        // The window of this case is gone before the next case swaps the unit and the memory map
        // under it.
        factory.reset();
    }
}

TEST_F(FactoryScreen, RowsOfModelZeroFollowTheFirmware)
{
    unit(0, 580);
    openScreen();
    factory->cmdFunction_Click(0);
    EXPECT_TRUE(factory->cboParameter(1)->Visible());  // "SLOPE MIN"
    EXPECT_EQ(factory->labParameter(2)->Caption(), QStringLiteral("Slope Max:"));
    // Row 1 stands at 439 twips and the row pitch is 385, so row 2 belongs at 824 while row 1 is
    // visible.
    EXPECT_EQ(rowTop(2), TwipsToPx(439 + 385));
    EXPECT_EQ(factory->sensorNoRow(), 16);

    // The second unit takes the first one's place on the same line, and a new screen is opened
    // because the old one was laid out for firmware 5.80.
    unit(0, 300);
    openScreen();
    factory->cmdFunction_Click(0);
    EXPECT_FALSE(factory->cboParameter(1)->Visible());
    EXPECT_EQ(factory->labParameter(2)->Caption(), QStringLiteral("SLOPE DIST:"));
    EXPECT_EQ(rowTop(2), TwipsToPx(439));  // moved up into the place of the hidden row
    for (int r : {12, 14}) {
        EXPECT_EQ(factory->cboParameter(r)->Text(), kNotApplicable) << r;
        EXPECT_FALSE(factory->cboParameter(r)->Enabled()) << r;
    }
    // The index of the sensor number row moves with the firmware, 16 at 5.80 and 15 at 3.00, so
    // code that needs the row has to ask for it and not keep a fixed number.
    EXPECT_EQ(factory->sensorNoRow(), 15);
}

TEST_F(FactoryScreen, RowsTakenFromTheBlockReplyAndFailedBlocks)
{
    unit(11, 500);
    shell().gbyAccessPriority = 4;
    openScreen();
    factory->cmdFunction_Click(0);
    // Register 443 is the first word of the block, so row 0 shows it unscaled, as a plain decimal
    // number.
    EXPECT_EQ(factory->cboParameter(0)->Text(), QString::number(line.unit->image().value(443)));
    EXPECT_EQ(factory->cboParameter(0)->BackColor(), kRowOk);
    EXPECT_EQ(factory->cboParameter(1)->ListCount(), 2);  // "4mm Cable", "8mm Cable"

    // The block fails: row 0 goes red, row 1 is still read, buttons usable again.
    line.sim.faults().add(sim::Fault::silence().at(443).onFunction(3).count(1000));
    // The silence covers function 3 (reading) for 1000 requests, enough to outlast repeated
    // attempts, so the block really fails and is not rescued by a retry.
    const int before = line.readAddresses().size();
    factory->cmdFunction_Click(0);
    EXPECT_EQ(factory->cboParameter(0)->BackColor(), kRowFailed);
    EXPECT_EQ(factory->cboParameter(1)->BackColor(), kRowOk);
    // Only the last address is compared, because a block that gets no answer may be asked for more
    // than once. It shows that Read All went on to row 1 instead of stopping at the failure.
    EXPECT_EQ(readsSince(before).last(), 406);
    EXPECT_TRUE(status.history(kPanelStatus).join('|').contains(QStringLiteral(": Unable to read successfully...")));
    expectButtonsUsable({0, 1, 2, 3});
}

TEST_F(FactoryScreen, ModelTwoTakesRowsFromBothBlocks)
{
    unit(2, 500);
    openScreen();
    factory->cmdFunction_Click(0);
    // Register 30 lies in the second block, which starts at 15: its word is at offset 30 - 15 = 15
    // in the reply.
    EXPECT_EQ(factory->cboParameter(13)->Text(), QString::number(line.unit->image().value(30)));
    EXPECT_EQ(factory->cboParameter(13)->BackColor(), kRowOk);
    EXPECT_EQ(factory->cboParameter(14)->BackColor(), kRowOk);
    EXPECT_TRUE(factory->cboParameter(16)->Visible());
}

TEST_F(FactoryScreen, ModelTwentySixShowsNotApplicableAndItsOwnRows)
{
    unit(26, 452);
    openScreen();
    factory->cmdFunction_Click(0);
    for (int r : kFactoryModel26NaRows) {
        EXPECT_EQ(factory->cboParameter(r)->Text(), kNotApplicable) << r;
        EXPECT_FALSE(factory->cboParameter(r)->Enabled()) << r;
    }
    EXPECT_EQ(factory->cboParameter(23)->BackColor(), kRowOk);
    // The map moves row 4 to register 35, which is the second address Read All asks for on this
    // model.
    EXPECT_EQ(test::cellValue(kMenuFactory, 4, ParamColumn::AddressDecNew), 35);

    // The rows the map gives, read and shown: the display mode (register 19) by its name, the
    // threshold (4000, 1240.7 a volt) from the block that starts with its register.
    struct Shown {
        int row;
        const char* caption;
        quint16 reg;
        quint16 raw;
        const char* text;
    };
    // Register 19 appears twice with different values, so the name must follow each new read and
    // cannot be left over from the previous one. For the threshold, 1861 / 1240.7 = 1.49996, shown
    // with three decimals as 1.500.
    const Shown rows[] = {
        {13, "Disp Mode:", 19, 2, "RawData"},
        {13, "Disp Mode:", 19, 1, "Freq MHz"},
        {18, "ThresholdAnl(V):", 4000, 1861, "1.500"},
    };
    for (const Shown& r : rows) {
        SCOPED_TRACE(r.text);
        // The unit is changed behind the screen's back, so only the Read All that follows can
        // bring the new text into the row.
        line.unit->image().setValue(r.reg, r.raw);
        factory->cmdFunction_Click(0);
        EXPECT_TRUE(factory->cboParameter(r.row)->Visible());
        EXPECT_EQ(factory->labParameter(r.row)->Caption(), QString::fromLatin1(r.caption));
        EXPECT_EQ(factory->cboParameter(r.row)->Text(), QString::fromLatin1(r.text));
        EXPECT_EQ(factory->cboParameter(r.row)->BackColor(), kRowOk);
    }
}

// "Read All Parameters" clicked, then Write All: rows 0 to 8 and 13 are written with what was
// read. On model 26 rows 0 and 4 show "N/A" after the read although their registers were read
// (the live probe count 421 and the switch-on point 35): they are not written, and what the unit
// holds there meanwhile stays.
TEST_F(FactoryScreen, WriteAllWritesRowsZeroToEightAndThirteenOnly)
{
    struct Case {
        const char* name;
        int32_t model;
        int version;
        QList<int> addresses;
        QList<QPair<int, int>> meanwhile;  // registers the unit changes after the read
    };
    // Model 0 has ten writes: rows 0 to 8 go to 418 to 426 and row 13 to 431. Model 26 has eight,
    // the same ten rows less rows 0 and 4, and its map scatters them over separate registers.
    const Case cases[] = {
        {"model 0", 0, 580, {418, 419, 420, 421, 422, 423, 424, 425, 426, 431}, {}},
        {"model 26, rows 0 and 4 N/A", 26, 452, {428, 445, 446, 434, 429, 437, 438, 19}, {{421, 1620}, {35, 900}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit(c.model, c.version);
        openScreen();
        QTest::mouseClick(factory->button(0), Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // These values differ from what the read found. If Write All sent the old values of the
        // "N/A" rows, it would overwrite them and the check after the write would show it.
        for (const auto& [reg, value] : c.meanwhile)
            line.unit->image().setValue(quint16(reg), quint16(value));
        const int before = line.writes().size();
        factory->cmdFunction_Click(1);
        QList<int> addresses;
        for (const auto& w : writesSince(before)) {
            addresses << w.first;
            // Compared with what the register holds afterwards, which shows that the unit took the
            // value and did not just receive a request.
            EXPECT_EQ(w.second, line.unit->image().value(quint16(w.first)));
        }
        EXPECT_EQ(addresses, c.addresses);
        for (const auto& [reg, value] : c.meanwhile)
            EXPECT_EQ(line.unit->image().value(quint16(reg)), value) << reg;
        expectButtonsUsable({0, 1, 2, 3});
        factory.reset();
    }
}

namespace {

// The pointer's changes as the register engine asks for them.
class RecordingPointer : public UiHooks {
public:
    // Nothing is passed on; the calls are kept in order so that a test can compare the whole
    // sequence.
    void setMousePointer(MousePointer pointer) override { shown.append(pointer); }
    QList<MousePointer> shown;
};

}  // namespace

// "Read All Parameters" and "Write All Parameters" clicked: many accesses, one operation. The
// hourglass is asked for once when it starts and taken away once when it ends; no access inside
// ends it early.
TEST_F(FactoryScreen, ReadAllAndWriteAllAskForTheHourglassOnceForTheWholeOperation)
{
    unit(0, 580);
    openScreen();
    // This first read fills the rows that Write All will send. It runs before the recorder is
    // installed, so its own hourglass is not counted.
    factory->cmdFunction_Click(0);
    test::Installed<UiHooks, RecordingPointer> pointer;
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button == 0 ? "Read All" : "Write All");
        pointer.shown.clear();
        line.sim.log().clear();
        QTest::mouseClick(factory->button(button), Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Without this check the next one would prove little: a single access could also give one
        // hourglass and one default pointer.
        EXPECT_GT(line.sim.log().requests().size(), 1);
        // The whole list is compared, so an extra pair from an inner access fails as surely as a
        // missing one.
        EXPECT_EQ(pointer.shown, (QList<UiHooks::MousePointer>{UiHooks::Hourglass, UiHooks::Default}));
    }
}

TEST_F(FactoryScreen, OperatingModeOfARemoteMicrowaveSwitchAlsoGoesToItsRegister)
{
    unit(24, 452, true);
    openScreen();
    factory->cmdFunction_Click(0);
    ParamComboBox* mode = factory->cboParameter(15);
    ASSERT_EQ(mode->ListCount(), 2);
    int before = line.writes().size();
    // Index and tag are set by hand, as an edit by the user would leave them, and the row is then
    // validated directly. After the write the tag has to be false again.
    mode->setListIndex(1);
    mode->setTag(kTagTrue);
    factory->cboParameter_Validate(15);
    // The choice goes out twice, first to the row's own register 443 and then to the operating
    // mode register.
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{443, 1}, {RegOperatingMode, 1}}));
    EXPECT_EQ(mode->BackColor(), kRowOk);
    EXPECT_EQ(mode->Tag(), kTagFalse);

    // Only writes (function 6) to the second register are silenced. The row's own write still
    // succeeds, so the row keeps its good colour and the failure is told in the status line alone.
    line.sim.faults().add(sim::Fault::silence().at(RegOperatingMode).onFunction(6).count(1000));
    mode->setListIndex(0);
    mode->setTag(kTagTrue);
    factory->cboParameter_Validate(15);
    EXPECT_EQ(lastStatus(), QStringLiteral("Changing of Operating mode failed."));
    EXPECT_EQ(mode->BackColor(), kRowOk);  // its own write succeeded
    EXPECT_FALSE(setupState().gbFormBusy);
}

TEST_F(FactoryScreen, BitWordRowsOpenTheEditorUnlessLockedAndDistStepLabelUnlocks)
{
    unit(0, 580);
    shell().gbyAccessPriority = 2;
    openScreen();
    factory->cmdFunction_Click(0);
    bool opened = false;
    // The runner receives the editor in place of a person; reject() leaves it at once without a
    // change.
    factory->editorRunner = [&](BitSwitchEditor& editor) {
        opened = true;
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Mode Control Switches"));
        editor.reject();
    };
    factory->cboParameter_DblClick(10);  // "Test Mode"
    EXPECT_TRUE(opened);
    // The parent menu, the mode control flag and the row index tell which row the editor was
    // opened for. They are still set after it has closed.
    EXPECT_EQ(setupState().giAdvFilterParent, kMenuFactory);
    EXPECT_TRUE(factory->getIsModeCntrl());
    EXPECT_EQ(factory->getAdvFilterIndex(), 10);

    // Row 5 ("DistStep1") is locked below level 4; a click on its label unlocks it above level 0.
    EXPECT_TRUE(factory->rowLocked(5));
    shell().gbyAccessPriority = 0;
    // At level 0 the click must change nothing. The same click at level 1 unlocks the row,
    // although its normal threshold is level 4.
    factory->labParameter_Click(5);
    EXPECT_TRUE(factory->rowLocked(5));
    shell().gbyAccessPriority = 1;
    factory->labParameter_Click(5);
    EXPECT_FALSE(factory->rowLocked(5));

    // A failed read opens nothing and says so.
    opened = false;
    // Row 11 keeps its word in register 429. The double-click reads it anew before the editor is
    // made, so silence there has to stop the opening.
    line.sim.faults().add(sim::Fault::silence().at(429).onFunction(3).count(1000));
    factory->cboParameter_DblClick(11);
    EXPECT_FALSE(opened);
    EXPECT_EQ(lastStatus(), QStringLiteral("Cannot show Switches table because reading from Adv Filter failed."));
}

// The Factory screen's bit editor ("Adv Filter", opened by a double-click on its row): a wheel
// notch over a switch the user has not clicked turns nothing; after a switch turned with the
// mouse, Escape closes the editor without writing (register 429 keeps its word, no success text,
// the row shows its word again), the close box writes the word.
TEST_F(FactoryScreen, BitEditorTakesNoStrayWheelTurnAndEscapeWritesNothing)
{
    unit(0, 580);
    shell().gbyAccessPriority = 7;  // the row unlocked
    // Escape runs first and leaves the word alone; the second pass takes the word afresh from the
    // unit, so neither pass relies on the other.
    for (const test::EditorClose close : {test::EditorClose::Escape, test::EditorClose::CloseBox}) {
        SCOPED_TRACE(close == test::EditorClose::Escape ? "Escape" : "close box");
        openScreen();
        // Mouse and focus handling in the editor depend on a really active window, so the pass
        // ends here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(factory.get()));
        factory->cmdFunction_Click(0);
        const int row = 11;  // "Adv Filter", register 429
        ASSERT_EQ(factory->labelWidget(row)->text().left(10), QStringLiteral("Adv Filter"));
        const quint16 held = line.unit->image().value(429);
        const QString rowText = factory->cboParameter(row)->Text();
        // Texts from Read All are dropped, so that a success text found later can only come from
        // the editor.
        status.clear();
        const int before = line.writes().size();
        test::EditorUse use;
        // Works on switch 1 and keeps what it showed. If the runner is never called, the record
        // stays empty, which is how a failed opening is noticed below.
        factory->editorRunner = [&](BitSwitchEditor& editor) { use = test::useBitEditor(editor, 1, close); };
        QComboBox* box = factory->valueBox(row);
        // In an editable combo box the line edit lies over the text and receives the mouse events,
        // so the double-click has to go to it; otherwise the box itself takes it.
        QTest::mouseDClick(box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::LeftButton);
        test::settleWindows();

        ASSERT_FALSE(use.before.isEmpty()) << "the editor opened; locked " << factory->rowLocked(row) << " colour "
                                           << factory->cboParameter(row)->BackColor() << " status "
                                           << status.history(kPanelStatus).join(" | ").toStdString();
        EXPECT_EQ(use.afterWheel, use.before) << "the wheel turned nothing";
        // Switch 1 stands for bit 1, mask 2, and the other entry was chosen, so the bit flips: a
        // held word of 5 becomes 7, and 6 becomes 4. All other bits must stay.
        const quint16 chosenWord = quint16(held ^ 2u);
        const bool written = close == test::EditorClose::CloseBox;
        const QList<QPair<int, int>> wanted = written ? QList<QPair<int, int>>{{429, chosenWord}} : QList<QPair<int, int>>{};
        EXPECT_EQ(writesSince(before), wanted);
        EXPECT_EQ(line.unit->image().value(429), written ? chosenWord : held);
        const QStringList said = status.history(kPanelStatus);
        EXPECT_EQ(std::any_of(said.begin(), said.end(),
                              [](const QString& t) { return t.startsWith(QStringLiteral("Successful in writing")); }),
                  written);
        // After a write the row shows the new word in decimal; after Escape it must show exactly
        // the text it had before the editor opened.
        EXPECT_EQ(factory->cboParameter(row)->Text(), written ? QString::number(chosenWord) : rowText);
        factory.reset();
    }
}

TEST_F(FactoryScreen, LockedBitWordRowIsReadButOpensNoEditor)
{
    unit(0, 580);
    shell().gbyAccessPriority = 1;  // every row locked
    openScreen();
    factory->cmdFunction_Click(0);
    bool opened = false;
    factory->editorRunner = [&](BitSwitchEditor&) { opened = true; };
    const int before = line.readAddresses().size();
    factory->cboParameter_DblClick(10);
    // One read of the row's own register, 428, and nothing more: the lock stops the editor, not
    // the refresh of the value.
    EXPECT_EQ(readsSince(before), (QList<int>{428}));
    EXPECT_FALSE(opened);
}

// ---- The panel through the device procedures

TEST_F(FactoryScreen, UnitResetOfModelTwoWritesTheResetAndReadsTheScreenAgain)
{
    unit(2, 500);
    openScreen();
    EXPECT_EQ(factory->resetButton(0)->text(), QStringLiteral("Reset Unit"));
    factory->cmdFunction_Click(0);
    const int writesBefore = line.writes().size();
    const int readsBefore = line.readAddresses().size();
    // Prompts are queued before the click because the procedure asks them while it runs, in this
    // order. Both must be answered with Yes for this path.
    prompts.expectMessage(Prompts::Yes, "reset Amplifier", "Amplifier Reset");
    prompts.expectMessage(Prompts::Yes, "- Factory", "Amplifier Reset");
    factory->cmdResetFunction_Click(0);
    EXPECT_EQ(writesSince(writesBefore), (QList<QPair<int, int>>{{RegCommand, 2048}}));
    // The same two blocks that Read All asks for on model 2, so the screen is refreshed in full
    // after a successful reset.
    EXPECT_EQ(readsSince(readsBefore), (QList<int>{418, 15}));  // the Factory screen read again
    EXPECT_EQ(lastStatus(), QStringLiteral("Resetting of Amplifier was successful."));
    expectButtonsUsable({0, 1, 2, 3});
    EXPECT_EQ(line.unit->image().value(RegCommand) & 256, 0);  // not left paused
}

TEST_F(FactoryScreen, SensorResetFailureReadsNothingAndFreesTheButtons)
{
    unit(0, 580);
    openScreen();
    // Only the write of the reset command is silenced. Reads would still be answered, so the empty
    // read list below shows that the refresh was skipped and did not merely fail.
    line.sim.faults().add(sim::Fault::silence().at(RegMapCommand.newMap).onFunction(6).count(1000));
    const int readsBefore = line.readAddresses().size();
    prompts.expectMessage(Prompts::Yes, "reset sensor", "Sensor Reset");
    factory->cmdResetFunction_Click(1);
    EXPECT_EQ(lastStatus(), QStringLiteral("Resetting of sensor failed."));
    EXPECT_TRUE(readsSince(readsBefore).isEmpty());
    expectButtonsUsable({0, 1, 2, 3});
}

TEST_F(FactoryScreen, SmartRadarUnitResetRunsTheSensorResetAndCalCableWritesTheLength)
{
    unit(11, 500);
    // Set before the screen is opened, since the flag decides the captions of the panel; a plain
    // radar would show "Sensor Reset" on button 1.
    SetSmartTdrFlag(true);
    shell().gbyAccessPriority = 4;
    openScreen();
    EXPECT_EQ(factory->resetButton(1)->text(), QStringLiteral("Unit Reset"));
    EXPECT_EQ(factory->resetButton(2)->text(), QStringLiteral("Cal Cable"));
    int before = line.writes().size();
    prompts.expectMessage(Prompts::Yes, "reset sensor", "Sensor Reset");
    // Declining the second question still lets the reset through: command 4 is written, and it is
    // the only write.
    prompts.expectMessage(Prompts::No, "Factory", "Sensor Reset");
    factory->cmdResetFunction_Click(1);
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{RegMapCommand.newMap, 4}}));

    before = line.writes().size();
    prompts.expectInput(QStringLiteral("12.5"), "Calibration of Cable Length(m)", "Calibration of Cable Length");
    factory->cmdResetFunction_Click(2);
    // The length is sent in thousandths of a metre, 12.5 * 1000 = 12500. It has to be in register
    // 449 before command 32 starts the calibration, so the order of the two writes matters.
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{449, 12500}, {RegMapCommand.newMap, 32}}));
    expectButtonsUsable({0, 1, 2, 3});
    // Put back by hand, so that a later test with model 11 starts as a plain radar.
    SetSmartTdrFlag(false);
}

TEST_F(FactoryScreen, ResetLogWritesTheExtremesThenReadsFactoryBeforeOutputAdjustment)
{
    unit(24, 452);
    openScreen();
    QStringList events;
    // A substitute for the other open screen: it writes the calls it receives into the same list
    // as the Factory read, which makes the order of the two visible.
    test::FakeScreen output(20, QStringLiteral("Output Adjustment"));
    output.events = &events;
    FormRegistry::instance().registerForm(FormId::OutputAdjust, &output);
    // Marks that screen as open; being registered is a separate condition, and the test sets up
    // both.
    shell().gFormOpen[1] = 1;
    // Row 0 changing colour is taken as the sign that the Factory read has begun. It may change
    // more than once in a read, so only the first change is noted.
    QObject::connect(factory.get(), &ParameterScreenWidget::rowColourChanged, factory.get(), [&](int row, quint32) {
        if (row == 0 && !events.contains(QStringLiteral("Factory read")))
            events << QStringLiteral("Factory read");
    });
    const int before = line.writes().size();
    factory->cmdResetFunction_Click(2);
    EXPECT_EQ(writesSince(before), (QList<QPair<int, int>>{{45, 65535}, {47, 65535}, {46, 0}, {48, 0}}));
    EXPECT_EQ(events, (QStringList{"Factory read", "Output Adjustment cmdFunction_Click 0"}));
    EXPECT_EQ(lastStatus(), QStringLiteral("Reset LOG was successful."));
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Resetting RefMin...")));
    expectButtonsUsable({0, 1, 2, 3});
    // The registry holds a pointer to a local object, so the entry has to go before that object
    // does.
    FormRegistry::instance().unregisterForm(FormId::OutputAdjust, &output);
}

TEST_F(FactoryScreen, ResetLogNamesEveryFailedRegisterAndReadsNothing)
{
    unit(26, 452);
    openScreen();
    line.sim.faults().add(sim::Fault::silence().at(447).onFunction(6).count(1000));
    line.sim.faults().add(sim::Fault::silence().at(446).onFunction(6).count(1000));
    const int readsBefore = line.readAddresses().size();
    // The value 7 is neither 65535 nor 0, so afterwards each register tells whether its write
    // arrived.
    for (quint16 r : {445, 446, 447, 448})
        line.unit->image().setValue(r, 7);
    factory->cmdResetFunction_Click(2);
    // One failure does not end the run: 445 and 448 are still reset, while 447 and 446 keep the 7.
    EXPECT_EQ(line.unit->image().value(445), 65535);
    EXPECT_EQ(line.unit->image().value(447), 7);
    EXPECT_EQ(line.unit->image().value(446), 7);
    EXPECT_EQ(line.unit->image().value(448), 0);
    // The names follow the order of the plan (445, 447, 446, 448), so 447 gives RefMin first and
    // 446 gives ProbMax second, although 446 is the lower register.
    EXPECT_EQ(lastStatus(), QStringLiteral("Reset LOG failed on RefMin;ProbMax."));
    EXPECT_TRUE(readsSince(readsBefore).isEmpty());
    expectButtonsUsable({0, 1, 2, 3});
}

TEST_F(FactoryScreen, TempTrimByModelWritesTheTrimRegister)
{
    struct Case {
        int32_t model;
        bool remote;
        int32_t trimRegister;
        const char* prompt;
    } const cases[] = {
        {22, false, 34, "Please enter Temperature in Centigrade (between -40 and 80)"},
        {24, true, 434, "Please enter Temperature in Centigrade (between -40 and 80)"},
        {26, false, 34, "Please enter Temperature in Centigrade (between -40 and 80)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        unit(c.model, 452, c.remote);
        // The unit counts tenths of a kelvin: 299.2 K less 273.2 is 26.0, one degree above the 25
        // that is entered below.
        line.unit->image().setValue(134, 2992);  // 26.0 degrees C
        line.unit->image().setValue(c.trimRegister, 3360);
        openScreen();
        const int before = line.writes().size();
        prompts.expectInput(QStringLiteral("25"), c.prompt, "Temp Trim");
        factory->cmdResetFunction_Click(3);
        const QList<QPair<int, int>> writes = writesSince(before);
        // Exactly one write, so the trim register is the only one touched. The size is asserted
        // because first() needs an element.
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes.first().first, c.trimRegister);
        EXPECT_EQ(lastStatus(), QStringLiteral("Temp Trim was successful."));
        expectButtonsUsable({0, 1, 2, 3});
        factory.reset();
    }
}

TEST_F(FactoryScreen, OldMapKeepsOnlyTheSensorResetUsable)
{
    unit(0, 349, false, true);
    openScreen();
    // Checked three times, after opening, after a full read and after a declined reset, because
    // each of these sets the buttons anew and could wrongly enable the other three.
    expectButtonsUsable({1});
    factory->cmdFunction_Click(0);
    expectButtonsUsable({1});
    prompts.expectMessage(Prompts::No, "reset sensor", "Sensor Reset");
    factory->cmdResetFunction_Click(1);
    expectButtonsUsable({1});
}

TEST_F(FactoryScreen, ServiceOpensTheScreenAtItsPlaceAndReadsIt)
{
    unit(0, 580);
    // The service has to exist before the next line: the request goes to the shared SetupScreens
    // instance, and the window it opens is then found through the service.
    SetupScreensService service;
    SetupScreens::instance().showFactory();
    frmFactory* shown = service.factory();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Factory Menu"));
    EXPECT_EQ(shown->pos(), QPoint(TwipsToPx(1600), TwipsToPx(3600)));
    EXPECT_EQ(shown->size(), QSize(TwipsToPx(7035), TwipsToPx(7560)));
    EXPECT_EQ(shell().gFormOpen[kMenuFactory], kMenuFactory);
    // The very first address on the line is the start of the Factory block, so the service reads
    // the screen itself without a click on Read All.
    EXPECT_EQ(line.readAddresses().first(), 418);
    EXPECT_EQ(shown->cboParameter(12)->BackColor(), kRowOk);
}

}  // namespace

// The operating mode chosen with the mouse, then a click on "Read All Parameters": the mode is
// written before the read starts, and the read shows what the unit now holds.
TEST_F(FactoryScreen, AListChoiceMadeWithTheMouseIsWrittenBeforeTheReadTheClickAsksFor)
{
    unit(24, 452, true);
    openScreen();
    factory->show();
    QApplication::setActiveWindow(factory.get());
    factory->cmdFunction_Click(0);
    QComboBox* mode = factory->valueBox(15);
    ASSERT_EQ(mode->count(), 2);
    // Takes whichever entry is not selected, so the choice is a real change whatever the image
    // holds.
    const int choice = mode->currentIndex() == 0 ? 1 : 0;
    line.sim.log().clear();
    ASSERT_TRUE(test::chooseWithMouse(mode, mode->itemText(choice)));
    EXPECT_TRUE(line.writes().isEmpty()) << "nothing is written before the row is left";
    line.sim.log().clear();
    // The click moves the focus from the mode row to the button. Leaving the row is what writes
    // it, and that has to finish before the button's own action starts reading.
    QTest::mouseClick(factory->button(0), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QList<QPair<int, int>> writes = line.writes();
    // The comparison below needs two writes; if they are missing, the traffic is printed to show
    // what went out instead.
    ASSERT_GE(writes.size(), 2) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(writes.mid(0, 2), (QList<QPair<int, int>>{{443, choice}, {RegOperatingMode, choice}}));
    // The frame begins with the unit address 01 and function 06, a single register write, so no
    // read came ahead of it.
    EXPECT_TRUE(line.wire().first().startsWith("01 06")) << "the write goes out before the read";
    EXPECT_GT(line.readAddresses().size(), 1) << "Read All ran after the write";
    // Read All has refreshed the row by now. Had the read overtaken the write, the old mode would
    // be back in the box.
    EXPECT_EQ(mode->currentIndex(), choice);
}

// The calibration temperature row of a switch ("Cal Temp(C)", tenths of a kelvin in the unit)
// takes and shows degrees Celsius, below zero too: each case reads the row again with a
// double-click, types over it on the focused box and presses Enter, then reads the unit's
// register. A refused entry writes nothing, names the limits in degrees and shows the value read
// again.
TEST_F(FactoryScreen, CalibrationTemperatureTakesShowsAndLimitsDegreesCelsius)
{
    struct Case {
        const char* entry;
        int after;  // the register afterwards (it holds 2932, 20.0 degrees, before)
        const char* shown;
        const char* status;
    };
    // The register is ten times the degrees plus 2732: 25 gives 2982, -40 gives 2332 and 80 gives
    // 3532. Both limits are themselves accepted. 303.2 would be a fair value in kelvin (30.0
    // degrees), but the row takes Celsius, so it is refused like any other number above 80.
    const Case cases[] = {
        {"25", 2982, "25.0", "Successful in writing to Cal Temp(C)"},
        {"-10", 2632, "-10.0", "Successful in writing to Cal Temp(C)"},
        {"-40", 2332, "-40.0", "Successful in writing to Cal Temp(C)"},
        {"80", 3532, "80.0", "Successful in writing to Cal Temp(C)"},
        {"90", 2932, "20.0", "Error writing Cal Temp(C):90.0,  Data must be between -40 and 80"},
        {"-41", 2932, "20.0", "Error writing Cal Temp(C):-41.0,  Data must be between -40 and 80"},
        {"303.2", 2932, "20.0", "Error writing Cal Temp(C):303.2,  Data must be between -40 and 80"},
    };
    constexpr int kCalTempRow = 10;
    constexpr int kCalTempRegister = 31;  // an integral switch
    unit(22, 452);
    openScreen();
    factory->cmdFunction_Click(0);
    QComboBox* box = factory->valueBox(kCalTempRow);
    ASSERT_EQ(factory->labParameter(kCalTempRow)->Caption(), QStringLiteral("Cal Temp(C):"));
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->currentText(), "20.0");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Every case starts again from 20.0 degrees, so an entry that is refused cannot be
        // confused with the result of the case before it.
        line.unit->image().setValue(kCalTempRegister, 2932);
        QTest::mouseDClick(box->lineEdit(), Qt::LeftButton);
        test::settleWindows();
        // Shows that the double-click really read the register again, since the box still held the
        // previous case's value until then.
        ASSERT_EQ(box->currentText(), "20.0");
        test::clickInto(box);
        // The keys below name no widget and go to the one with the focus, so typing makes sense
        // only if the box has it.
        ASSERT_EQ(QApplication::focusWidget(), box);
        line.sim.log().clear();
        // Selects the whole old text, so that the typed entry replaces it and is not added to
        // "20.0".
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(QString::fromLatin1(c.entry));
        test::pressKey(Qt::Key_Return);
        test::settleWindows();
        EXPECT_EQ(line.unit->image().value(kCalTempRegister), c.after);
        EXPECT_EQ(box->currentText(), c.shown);
        EXPECT_EQ(lastStatus(), c.status);
        // An unchanged register marks the refused cases. An accepted entry of 20 would give 2932
        // as well, so such a case cannot be added to the table without changing this test.
        if (c.after == 2932) {
            EXPECT_TRUE(line.writes().isEmpty());
        }
    }
}
