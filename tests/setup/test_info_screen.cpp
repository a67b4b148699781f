// The Info screen end to end: the real window (offscreen), the real serial transport on a pty
// and the simulator, on the virtual clock. Checks the frames on the wire, the rows' texts and
// colours, the status texts and the boxes.

#include "SetupTestSupport.h"
#include "infounit.h"
#include "core/Frames.h"
#include "platform/system/Waiter.h"
#include "screens/setup/frmInfo.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;
using vz::test::cellValue;

namespace {

class InfoScreenE2E : public test::ParameterLineFixture {
protected:
    InfoScreenE2E()
    {
        SetupState::reset();
        test::defineInfoRows();
        shell().gbyAccessPriority = 3;
        shell().identity.ModelCode = -1;
    }
    ~InfoScreenE2E() override
    {
        screen.reset();
        SetupState::reset();
    }

    void start(const sim::RegisterImage& image)
    {
        openUnit(image);
        hooks.model = image.value(RegModelCode);
        hooks.version = image.value(RegSoftVersion);
        screen = test::openScreen<frmInfo>();
    }
    // Rows 8 to 11 of a dual-sensor unit: the transducer that is not selected.
    static void defineSecondTransducerRows()
    {
        for (int r = 8; r <= 11; ++r)
            test::defineRow(kMenuInfo, r, {QStringLiteral("Tx2 %1").arg(r), 250 + (r - 8), 401 + (r - 8)});
    }
    // A dual-sensor unit with sensor 2 selected, the screen open on it and read once.
    void startOnSensor2()
    {
        defineSecondTransducerRows();
        sim::RegisterImage image = test::infoImage(580, 19);
        image.setValue(103, 2);
        start(image);
        line.unit->addBehaviour<sim::SensorSelectBehaviour>(std::array<quint16, 6>{6662, 43, 260, 8, 0, 0});
        screen->cmdFunction_Click(0);
    }

    QString text(int row) { return screen->cboParameter(row)->Text(); }
    uint32_t colour(int row) { return screen->cboParameter(row)->BackColor(); }

    test::ScopedHooks hooks;
    test::ScopedPrompts prompts;
    std::unique_ptr<frmInfo> screen;
};

// Connect on a model-0 unit: identification, the amplifier block from the version's start
// register, the brand code from its first register, the sensor block, light green rows.

class InfoScreenVersions : public InfoScreenE2E, public ::testing::WithParamInterface<int> {};

TEST_P(InfoScreenVersions, AmplifierBlockStartsAtRegisterOneBelowVersion390)
{
    const quint16 version = quint16(GetParam());
    const QString frame = version < 390 ? QStringLiteral("01 03 00 01 00 08 15 CC") : QStringLiteral("01 03 00 00 00 08 44 0C");
    start(test::infoImage(version));
    screen->cmdFunction_Click(0);
    EXPECT_EQ(hooks.identifications, 1);
    EXPECT_TRUE(line.wire().contains(frame)) << line.wire().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shell().identity.BrandCode, version < 390 ? 1 : 2);
    for (int row : {0, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(colour(row), kRowOk) << row;
    EXPECT_EQ(text(0), QStringLiteral("333"));
    EXPECT_EQ(shell().identity.SerialNo, QStringLiteral("333"));
    EXPECT_EQ(text(4), QStringLiteral("5551"));
    EXPECT_TRUE(screen->txtType()->isVisible());
    EXPECT_FALSE(screen->txtType()->toPlainText().isEmpty());
    EXPECT_FALSE(screen->cboParameter(1)->Visible());  // the type word is shown decoded only
    EXPECT_EQ(setupState().SensorSoftVersion, 250.0f);
    EXPECT_TRUE(screen->cmdFunction(0)->Enabled());
    EXPECT_EQ(hooks.mainEnabled, (QList<bool>{false, true}));
    // A second Read All without leaving the window identifies the unit again: its firmware or
    // transducer may have changed behind the program.
    screen->cmdFunction_Click(0);
    EXPECT_EQ(hooks.identifications, 2);
}

INSTANTIATE_TEST_SUITE_P(Versions, InfoScreenVersions, ::testing::Values(389, 390));

TEST_F(InfoScreenE2E, SensorKindFourOnModelZeroIsATransducerMismatch)
{
    sim::RegisterImage image = test::infoImage(580);
    image.setValue(405, 4);
    start(image);
    prompts.expectMessage(Prompts::OK, QStringLiteral("Transducer mismatched."), QStringLiteral("Error No 08"));
    screen->cmdFunction_Click(0);
    for (int row = 4; row <= 7; ++row)
        EXPECT_EQ(colour(row), kRowFailed) << row;
    EXPECT_FALSE(line.readAddresses().contains(401));  // the sensor block is not read
    EXPECT_EQ(hooks.setupEntries, (QList<bool>{true, false}));
    EXPECT_EQ(colour(0), kRowOk);
}

TEST_F(InfoScreenE2E, LinkModemQueryAddressesTheModemOnlyInItsOwnRequest)
{
    hooks.fail = true;
    start(test::infoImage(580));
    shell().gbyCommType = 5;
    // A request a timer packs during the query's waits goes out with the normal read code.
    QList<int> codes;
    ClockTimer probe;
    QObject::connect(&probe, &ClockTimer::timeout, [&] {
        if (CMD3PackData(1, 19, 1))
            codes << uint8_t(core().gbyTxBuf.at(1));
    });
    probe.start(10);
    prompts.expectMessage(Prompts::OK, QStringLiteral("Unable to read from Modem."));
    screen->cmdFunction_Click(0);
    probe.stop();
    ASSERT_GT(codes.size(), 1);
    EXPECT_EQ(codes.count(0x03), codes.size());
    EXPECT_EQ(shell().giProtocolID, 0);
}

TEST_F(InfoScreenE2E, UnitThatNeverAnswersLeavesEveryRowRed)
{
    hooks.fail = true;
    start(test::infoImage(580));
    screen->cmdFunction_Click(0);
    EXPECT_EQ(hooks.identifications, 2);  // two attempts, 5 s apart
    for (int row = 0; row < frmInfo::kRows; ++row)
        EXPECT_EQ(colour(row), kRowFailed) << row;
    EXPECT_FALSE(screen->txtType()->isVisible());
    EXPECT_TRUE(screen->cmdFunction(0)->Enabled());
    EXPECT_TRUE(screen->cmdAdvFunctions(0)->isEnabled());
}

TEST_F(InfoScreenE2E, UnitStoppingMidBlockGivesRedRowsAndTheSensorBlockStillReads)
{
    start(test::infoImage(580));
    screen->cmdFunction_Click(0);
    // Every attempt at the amplifier block goes unanswered.
    line.sim.faults().add(sim::Fault::silence().at(0).onFunction(3));
    screen->cmdFunction_Click(0);
    for (int row : {0, 2, 3})
        EXPECT_EQ(colour(row), kRowFailed) << row;
    for (int row : {4, 5, 6, 7})
        EXPECT_EQ(colour(row), kRowOk) << row;
    EXPECT_TRUE(status.history(kPanelStatus).contains(kUnableToRead));
    EXPECT_FALSE(screen->txtType()->isVisible());
    EXPECT_EQ(shell().identity.BrandCode, 0);
    EXPECT_TRUE(screen->cmdFunction(0)->Enabled());
}

TEST_F(InfoScreenE2E, RestartAmpSendsTheCommandAndCountsTheWaitDown)
{
    start(test::infoImage(580));
    auto& restart = line.unit->addBehaviour<sim::RestartSilenceBehaviour>(2);  // both passes of the first read
    screen->cmdFunction_Click(0);
    ASSERT_TRUE(screen->cmdAdvFunctions(0)->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->cmdAdvFunctions(0)->text(), QStringLiteral(" Restart Amp"));
    screen->cmdAdvFunctions_Click(0);
    EXPECT_EQ(restart.restarts(), 1);
    EXPECT_TRUE(line.wire().contains(QStringLiteral("01 06 00 64 80 00 A9 D5")));
    const QStringList texts = status.history(kPanelStatus);
    EXPECT_TRUE(texts.contains(QStringLiteral(" Restart Amp was successful")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Waiting for the unit to restart...")));
    // The read after the first 7 s goes unanswered; the second cycle ends at 14 s.
    for (int s = 1; s <= 14; ++s)
        EXPECT_TRUE(texts.contains(QStringLiteral("Waiting for the unit to restart, time used: %1s").arg(s))) << s;
    EXPECT_FALSE(texts.contains(QStringLiteral("Waiting for the unit to restart, time used: 15s")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Reading parameters...")));
    EXPECT_EQ(colour(0), kRowOk);  // read again after the wait
    EXPECT_TRUE(screen->frmAdvance()->isEnabled());
}

TEST_F(InfoScreenE2E, RestartThatNeverComesBackEndsWithRedRows)
{
    start(test::infoImage(580));
    line.unit->addBehaviour<sim::RestartSilenceBehaviour>(-1);
    screen->cmdFunction_Click(0);
    screen->cmdAdvFunctions_Click(0);
    const QStringList texts = status.history(kPanelStatus);
    EXPECT_TRUE(texts.contains(QStringLiteral("Waiting for the unit to restart, time used: 14s")));
    EXPECT_EQ(colour(0), kRowFailed);
    EXPECT_TRUE(screen->frmAdvance()->isEnabled());
    EXPECT_TRUE(screen->cmdFunction(0)->Enabled());
}

TEST_F(InfoScreenE2E, TransducerIdChangePausesCopiesAndRunsAgain)
{
    sim::RegisterImage image = test::infoImage(580);
    image.setValue(103, 2);
    start(image);
    screen->cmdFunction_Click(0);
    const int before = line.writes().size();
    prompts.expectMessage(Prompts::OK, {}, QStringLiteral("Paused"));
    screen->cboParameter(7)->setText(QStringLiteral("12"));
    screen->cboParameter(7)->setTag(kTagTrue);
    screen->cboParameter_Validate(7);
    const QList<QPair<int, int>> writes = line.writes().mid(before);
    EXPECT_EQ(writes, (QList<QPair<int, int>>{{100, 256}, {404, 12}, {75, 12}, {100, 0}}));
    EXPECT_EQ(colour(7), kRowOk);
    EXPECT_EQ(screen->cboParameter(7)->Tag(), kTagFalse);
    EXPECT_EQ(line.unit->image().value(75), 12);
    EXPECT_EQ(line.unit->image().value(RegCommand), 0);
}

// With a dual-sensor unit and the Quick Start window open, the new transducer number also shows
// in the Quick Start row of the sensor selected (row 12 + sensor).
TEST_F(InfoScreenE2E, TransducerIdChangeOfADualSensorUnitShowsInTheQuickStartRow)
{
    sim::RegisterImage image = test::infoImage(580);
    image.setValue(103, 2);
    start(image);
    screen->cmdFunction_Click(0);
    SetDisplayMode(6);
    ASSERT_TRUE(IsDualSensorMode());
    shell().gFormOpen[0] = 1;
    prompts.expectMessage(Prompts::OK, {}, QStringLiteral("Paused"));
    screen->cboParameter(7)->setText(QStringLiteral("12"));
    screen->cboParameter(7)->setTag(kTagTrue);
    screen->cboParameter_Validate(7);
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("setQuickStartRowText 14 12")});

    // Quick Start closed: nothing to show.
    shell().gFormOpen[0] = 0;
    hooks.calls.clear();
    prompts.expectMessage(Prompts::OK, {}, QStringLiteral("Paused"));
    screen->cboParameter(7)->setText(QStringLiteral("13"));
    screen->cboParameter(7)->setTag(kTagTrue);
    screen->cboParameter_Validate(7);
    EXPECT_EQ(line.unit->image().value(75), 13);
    EXPECT_TRUE(hooks.calls.isEmpty());

    // Quick Start open again, and the pause refused: nothing but the command register is
    // written, the Quick Start row is left alone, and the row stays marked as changed.
    shell().gFormOpen[0] = 1;
    line.sim.faults().add(sim::Fault::exception(4).at(RegCommand).onFunction(6));
    const int before = line.writes().size();
    screen->cboParameter(7)->setText(QStringLiteral("14"));
    screen->cboParameter(7)->setTag(kTagTrue);
    screen->cboParameter_Validate(7);
    for (const auto& w : line.writes().mid(before))
        EXPECT_EQ(w.first, int(RegCommand)) << "register " << w.first << " written";
    EXPECT_EQ(line.unit->image().value(75), 13);
    EXPECT_TRUE(hooks.calls.isEmpty());
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Failed Pausing Transducer")));
    EXPECT_EQ(colour(7), kRowFailed);
    EXPECT_EQ(screen->cboParameter(7)->Tag(), kTagTrue);
    line.sim.faults().clear();
    shell().gFormOpen[0] = 0;
}

// After identifying the unit the Info screen closes the set-up window of the other family that
// holds the Quick Start place: the Quick Start for a switch, the switch set-up for the others.
TEST_F(InfoScreenE2E, IdentificationClosesTheQuickStartVariantOfTheOtherFamily)
{
    struct Case {
        quint16 model;
        uint8_t slot;
        QStringList calls;
    };
    const Case cases[] = {
        {0, 2, {QStringLiteral("unloadCorvSetup")}},
        {0, 1, {}},
        {21, 1, {QStringLiteral("unloadQuickStart")}},
        {21, 2, {}},
    };
    shell().gbOldFwMsgShown = true;
    start(test::infoImage(580));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        hooks.model = c.model;
        screen->setModelRdFlag(false);
        shell().gFormOpen[0] = c.slot;
        hooks.calls.clear();
        screen->cmdFunction_Click(0);
        EXPECT_EQ(shell().identity.ModelCode, c.model);
        EXPECT_EQ(hooks.calls, c.calls);
    }
    shell().gFormOpen[0] = 0;
}

TEST_F(InfoScreenE2E, TransducerIdChangeThatFailsLeavesTheUnitRunning)
{
    start(test::infoImage(580));
    screen->cmdFunction_Click(0);
    // The unit refuses the transducer ID register itself.
    line.sim.faults().add(sim::Fault::exception(2).at(404).onFunction(6));
    screen->cboParameter(7)->setText(QStringLiteral("12"));
    screen->cboParameter(7)->setTag(kTagTrue);
    screen->cboParameter_Validate(7);
    EXPECT_EQ(colour(7), kRowFailed);
    EXPECT_EQ(screen->cboParameter(7)->Tag(), kTagTrue);  // leaving the row again retries
    EXPECT_EQ(line.unit->image().value(RegCommand), 0);  // not left paused
    EXPECT_EQ(line.writes().last(), (QPair<int, int>{100, 0}));
}

// A pause whose reply is lost after the unit took it: the run command goes out anyway.
TEST_F(InfoScreenE2E, TransducerIdChangeWhosePauseReplyIsLostRunsTheUnitAgain)
{
    start(test::infoImage(580));
    screen->cmdFunction_Click(0);
    const int before = line.writes().size();
    // Every pause frame is acted on by the unit, but its reply is lost (two tries of two passes).
    line.sim.faults().add(sim::Fault::lost().at(RegCommand).onFunction(6).count(4));
    screen->cboParameter(7)->setText(QStringLiteral("12"));
    screen->cboParameter(7)->setTag(kTagTrue);
    screen->cboParameter_Validate(7);
    const QList<QPair<int, int>> writes = line.writes().mid(before);
    EXPECT_EQ(writes, (QList<QPair<int, int>>{{100, 256}, {100, 256}, {100, 256}, {100, 256}, {100, 0}}));
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Failed Pausing Transducer")));
    EXPECT_EQ(colour(7), kRowFailed);
    EXPECT_EQ(line.unit->image().value(RegCommand), 0);
}

// The sensor number read from the unit picks the register written: anything but 1 or 2 is
// refused before any transducer ID is written, and the unit runs again.
TEST_F(InfoScreenE2E, TransducerIdChangeRefusesASensorNumberOtherThanOneOrTwo)
{
    start(test::infoImage(580));
    screen->cmdFunction_Click(0);
    for (const int sensor : {0, 3, 65535}) {
        line.unit->image().setValue(103, quint16(sensor));
        const int before = line.writes().size();
        const qsizetype statusBefore = status.history(kPanelStatus).size();
        screen->cboParameter(7)->setText(QStringLiteral("12"));
        screen->cboParameter(7)->setTag(kTagTrue);
        screen->cboParameter_Validate(7);
        EXPECT_EQ(line.writes().mid(before), (QList<QPair<int, int>>{{100, 256}, {100, 0}})) << sensor;
        EXPECT_TRUE(status.history(kPanelStatus).mid(statusBefore).contains(QStringLiteral("Failed Reading from Sensor ID")))
            << sensor;
        EXPECT_EQ(colour(7), kRowFailed) << sensor;
        EXPECT_EQ(line.unit->image().value(RegCommand), 0) << sensor;
    }
}

TEST_F(InfoScreenE2E, DeviceIdOutsideOneTo255IsRefusedAndAChangeRenamesTheList)
{
    start(test::infoImage(580));
    // The unit answers at its new address once register 4 is written, as real units do.
    line.sim.bus().setAddressWritesMove(true);
    screen->cmdFunction_Click(0);
    const int before = line.writes().size();
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("256")}) {
        screen->cboParameter(3)->setText(bad);
        screen->cboParameter(3)->setTag(kTagTrue);
        screen->cboParameter_Validate(3);
        EXPECT_EQ(line.writes().size(), before) << bad.toStdString();
        EXPECT_EQ(text(3), QStringLiteral("1"));
    }
    screen->cboParameter(3)->setText(QStringLiteral("5"));
    screen->cboParameter(3)->setTag(kTagTrue);
    screen->cboParameter_Validate(3);
    EXPECT_EQ(line.writes().last(), (QPair<int, int>{4, 5}));
    EXPECT_EQ(hooks.deviceText, QStringLiteral("05"));
    EXPECT_TRUE(shell().gbSkipIdChange);
}

TEST_F(InfoScreenE2E, ANewDeviceIdIsFollowedToTheNewAddressForThePauseCheck)
{
    // A unit that moves when register 4 is written, software paused, with the pause check on.
    sim::RegisterImage image = test::infoImage(580);
    image.setValue(RegCommand, CmdPause);
    start(image);
    line.sim.bus().setAddressWritesMove(true);
    shell().giCheckIsPaused = 1;
    screen->cmdFunction_Click(0);
    core().glDiagFlags = -1; // no pause flags kept: the check reads them
    line.sim.log().clear();
    prompts.expectMessage(Prompts::OK, "Changing of Device ID was successful.\r\n\r\nNote: Device 5 is having software paused.",
                          "Device 05 is Paused");
    screen->cboParameter(3)->setText(QStringLiteral("5"));
    screen->cboParameter(3)->setTag(kTagTrue);
    screen->cboParameter_Validate(3);
    prompts.checkAllUsed();
    const QStringList frames = line.wire();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(frames.first().startsWith("01 06 00 04 00 05"));
    // Every request after the write goes to the unit's new address.
    for (const QString& f : frames.mid(1))
        EXPECT_TRUE(f.startsWith("05 ")) << f.toStdString();
    EXPECT_FALSE(frames.filter(QRegularExpression("^05 03 00 71 00 01")).isEmpty()); // register 113 at 5
    EXPECT_FALSE(status.history(kPanelStatus).contains("Reading of Diag Flag failed."));
    EXPECT_EQ(hooks.deviceText, QStringLiteral("05"));
    EXPECT_EQ(colour(3), kRowOk);
}

TEST_F(InfoScreenE2E, DualSensorUnitReadsTheOtherTransducerAndSelectsItsSensorAgain)
{
    startOnSensor2();
    const QList<QPair<int, int>> to103 = [&] {
        QList<QPair<int, int>> out;
        for (const auto& w : line.writes())
            if (w.first == 103)
                out.append(w);
        return out;
    }();
    EXPECT_EQ(to103, (QList<QPair<int, int>>{{103, 1}, {103, 2}}));
    EXPECT_EQ(shell().identity.SensorNo, 2);
    EXPECT_EQ(text(4), QStringLiteral("6662"));  // sensor 2, selected when the screen read
    EXPECT_EQ(text(8), QStringLiteral("5551"));  // sensor 1, read with sensor 1 selected
    for (int r = 4; r <= 11; ++r)
        EXPECT_EQ(colour(r), kRowOk) << r;
    EXPECT_EQ(line.unit->image().value(103), 2);
    EXPECT_EQ(hooks.sensorShown, (QList<int32_t>{2})) << "the main window shows the sensor selected";
}

// Row 8 holds the transducer that is not selected: a double click leaves it alone, while the
// other rows are read again one by one.
TEST_F(InfoScreenE2E, DoubleClickReadsOneRowButNeverTheSecondTransducerRow)
{
    startOnSensor2();
    ASSERT_EQ(text(8), QStringLiteral("5551"));

    line.sim.log().clear();
    screen->cboParameter(8)->setTag(kTagTrue);
    screen->cboParameter_DblClick(8);
    EXPECT_TRUE(line.wire().isEmpty()) << line.wire().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(text(8), QStringLiteral("5551"));
    EXPECT_EQ(colour(8), kRowOk);

    screen->cboParameter(4)->setTag(kTagTrue);
    screen->cboParameter_DblClick(4);
    EXPECT_EQ(line.wire(), QStringList{QStringLiteral("01 03 01 91 00 01 D4 1B")});
    EXPECT_EQ(text(4), QStringLiteral("6662"));
    EXPECT_EQ(screen->cboParameter(4)->Tag(), kTagFalse);
}

TEST_F(InfoScreenE2E, SecondTransducerThatDoesNotAnswerIsRedAndTheSensorIsSelectedAgain)
{
    defineSecondTransducerRows();
    sim::RegisterImage image = test::infoImage(580, 19);
    start(image);
    screen->cmdFunction_Click(0);
    // From now on the sensor block stays silent after the switch to sensor 2.
    line.sim.faults().add(sim::Fault::silence().at(401).onFunction(3));
    screen->blockReadInfo(false);
    for (int r = 8; r <= 11; ++r)
        EXPECT_EQ(colour(r), kRowFailed) << r;
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Reading data from second transducer failed.")));
    EXPECT_EQ(line.unit->image().value(103), 1);
}

}  // namespace
