// Identifying the unit (readAmpModel) end to end over Modbus TCP against the simulator's
// identity images: models and sub-models, old and new firmware, the radar unit's cable type,
// the long-range limits, and a unit that does not answer.

#include "LinkFixture.h"

#include "core/Exchange.h"
#include "params/MemoryMaps.h"
#include "params/ParameterIO.h"
#include "shell/Identification.h"

using namespace vz;
using namespace vz::test;

namespace {

// Swaps register images behind one simulated unit address and checks what identification makes of
// them: the identity fields, the current parameter table, the status text and the request bytes.
// Identify connects over TCP once in SetUp(); its tests then exchange the unit with unitIs() and
// call identify() themselves, so the identity and the current table carry over from one unit to
// the next unless a test resets them. IdentifyOnALine connects over a pty, for the settings that
// depend on the kind of link. An image file that cannot be loaded fails the test and gives an
// empty image.
sim::RegisterImage imageFile(const char* name)
{
    QString error;
    auto image = sim::RegisterImage::load(sim::RegisterImage::defaultImageDir() + "/" + name, &error);
    EXPECT_TRUE(image.has_value()) << error.toStdString();
    return image.value_or(sim::RegisterImage{});
}

class Identify : public LinkFixture {
protected:
    // The unit has to be on the bus before the connection is made, because connecting identifies
    // it. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        LinkFixture::SetUp();
        useTcp();
        load();
        sim.bus().addUnit(1, modelImage(0));
        clickConnect();
        ASSERT_TRUE(shell().connected);
    }

    // The unit at address 1 now has this image; the next request carries transaction number 1
    // (the counter at 0, which no request carries).
    void unitIs(const sim::RegisterImage& image)
    {
        sim.bus().removeUnit(1);
        sim.bus().addUnit(1, image);
        // Empties the log so that wire() holds only requests to the new unit. Faults that were
        // added stay in force.
        sim.log().clear();
        core().nextTransactionId = 0;
    }

    // Gives 0 for a known unit, 1 for a long-range one, and -1 when the unit is silent, its model
    // is unknown or its cable type cannot be read.
    int16_t identify() { return UnitIdentification::instance().readAmpModel(1); }

    // The current table's max cells (rows 0 to 18, menus 0 to 11) against the stored map's.
    void expectMaxFactor(int memMap, double factor, const char* what)
    {
        const ParamTable* stored = params().storedTable(memMap);
        ASSERT_NE(stored, nullptr);
        int compared = 0;
        for (int m = 0; m < ParamTable::kMenus; ++m) {
            for (int r = 0; r < ParamTable::kRows; ++r) {
                const ParamCell& want = stored->at(m, r, ParamColumn::max);
                const ParamCell& got = params().gvParamTable.at(m, r, ParamColumn::max);
                if (!want.isNumber())
                    continue;
                // Cells outside the scaled block must equal the stored ones. With factor 4 a
                // stored maximum of 100 must read 400 in menu 11, row 18, but still 100 in menu 12
                // or row 19.
                const double f = (m <= 11 && r <= 18) ? factor : 1.0;
                ASSERT_DOUBLE_EQ(got.toNumber(), want.toNumber() * f) << what << " menu " << m << " row " << r;
                ++compared;
            }
        }
        // Without this a table holding no numeric maximum would pass with nothing compared.
        EXPECT_GT(compared, 0);
    }
};

TEST_F(Identify, DecodesEachKindOfUnit)
{
    struct Case {
        const char* what;
        sim::RegisterImage image;
        int16_t result;
        int32_t model;
        bool remote;
        bool oldFirmware;
        // Mostly the firmware word itself, 580 standing for 5.80. The old-firmware case is
        // different: word 349 gives 330. A word with bit 15 set is taken as unsigned, 33118 and
        // not a negative number.
        float version;
        const char* statusTail; // after "*Reading ID: 1 was Successful"
        int table;              // the stored map the current table must equal; 0: not checked
    };
    sim::RegisterImage model2 = modelImage(2);
    model2.setValue(3, 1200); // no old firmware for the second transmitter series
    sim::RegisterImage model100 = modelImage(100);
    // Lower than the 349 that marks a model-0 unit as old firmware, yet this model must not get
    // that mark.
    model100.setValue(3, 101);
    const QList<Case> cases{
        {"model 0", modelImage(0), 0, 0, false, false, 580, ". Model is Acoustic Wave.", 11},
        {"remote switch, kind 22", modelImage(20, 22), 0, 22, true, false, 740, ". Model is Corvatin Vibration.", 31},
        {"remote switch, kind 26", modelImage(20, 26), 0, 26, true, false, 740, ". Model is Corvatin Acoustic Wave.", 31},
        {"integral switch 22", modelImage(22), 0, 22, false, false, 440, ". Model is Corvatin Vibration.", 32},
        {"firmware word 349", imageFile("model00-fw349.txt"), 0, 0, false, true, 330, ". Model is Acoustic Wave.", 11},
        {"firmware word with bit 15", imageFile("model00-bit15.txt"), 0, 0, false, false, 33118, ". Model is Acoustic Wave.", 11},
        {"model 2, version word 1200", model2, 0, 2, false, false, 1200, ". Model is Tessalo.", 13},
        {"link modem", modelImage(5), 0, 5, false, false, 210, ". Model is VellLink.", 16},
        {"model 100, version word 101", model100, 0, 100, false, false, 101, ". Model is VEZ.", 100},
        {"dual sensor, long range", modelImage(19), 1, 19, false, false, 527, ". Model is Dual Sensor.", 0},
        {"model 15", imageFile("model15.txt"), -1, 15, false, false, 500, ". However, Model is Unknown.", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty identity, so that a field left by the unit before cannot
        // pass for a decoded one. The parameter table is not reset.
        shell().identity = DeviceIdentity{};
        unitIs(c.image);
        EXPECT_EQ(identify(), c.result);
        const DeviceIdentity& id = shell().identity;
        // A remote switch reports model 20 and takes its code from its kind: modelImage(20, 22)
        // comes out as 22, like the integral switch. Only IsRemoteSwitch and the table, map 31
        // against 32, tell the two apart.
        EXPECT_EQ(id.ModelCode, c.model);
        EXPECT_EQ(params().IsRemoteSwitch, c.remote);
        EXPECT_EQ(id.oldAmpSoftVer, c.oldFirmware);
        EXPECT_EQ(id.SoftVersion, c.version);
        EXPECT_EQ(status.panelText(kPanelStatus), QString("*Reading ID: 1 was Successful") + c.statusTail);
        // One request does it all: transaction 1, protocol 0, six bytes to follow, unit 1,
        // function 3, six registers from register 1.
        EXPECT_EQ(wire(), QStringList({"00 01 00 00 00 06 01 03 00 01 00 06"}));
        if (c.table != 0) {
            // The unknown model 15 must end up with map 11, the table of model 0.
            EXPECT_TRUE(params().gvParamTable == *params().storedTable(c.table)) << "table of map " << c.table;
        }
        EXPECT_TRUE(getModelChanged());
        EXPECT_EQ(id.TxFrequency, -1);
        EXPECT_EQ(id.DualSensorMode, c.model == 19);
        EXPECT_EQ(id.LongRange, c.result == 1);
    }
    EXPECT_FALSE(shell().identity.LongRange); // cleared by the unit without a name
}

TEST_F(Identify, ARadarUnitReadsItsCableTypeWhereItsKindKeepsIt)
{
    struct Case {
        const char* what;
        sim::RegisterImage image;
        bool smart;
        int reg;
        const char* text;
    };
    const QList<Case> cases{
        {"smart unit", modelImage(11), true, 8, "Cable diameter is 8mm"},
        {"not smart", imageFile("model11-cable406.txt"), false, 406, "Cable diameter is 4mm"},
    };
    core().gbyCycleTime = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unitIs(c.image);
        EXPECT_EQ(identify(), 0);
        EXPECT_EQ(shell().identity.gbSmartTdr, c.smart);
        EXPECT_EQ(shell().identity.CableTypeText, c.text);
        // The address in the table and the one on the wire must agree. Register 406 is 0x0196 and
        // is sent as "01 96", register 8 as "00 08"; it is the second request, after the
        // identification.
        EXPECT_EQ(params().gvParamTable.at(4, 1, ParamColumn::AddressDecNew).toNumber(), c.reg);
        EXPECT_EQ(wire().last(), QStringLiteral("00 02 00 00 00 06 01 03 %1 00 01")
                                     .arg(hex(QByteArray(1, char(c.reg >> 8)) + QByteArray(1, char(c.reg & 0xFF)))));
        EXPECT_EQ(status.panelText(kPanelStatus), "*Reading ID: 1 was Successful. Model is KELTA VOX GWR.");
    }
    // On TCP the poll cycle stays as it is.
    EXPECT_EQ(core().gbyCycleTime, 0);

    // A cable type that cannot be read fails the identification but keeps the model.
    sim::RegisterImage silent = imageFile("model11-cable406.txt");
    unitIs(silent);
    // Only the cable register stays silent, so the model is still read by the first request.
    sim.faults().add(sim::Fault::silence().at(406));
    EXPECT_EQ(identify(), -1);
    EXPECT_EQ(shell().identity.ModelCode, 11);
    // The identity is not reset in this test, so the 4 mm text of the previous case has to be
    // cleared by the failed read.
    EXPECT_EQ(shell().identity.CableTypeText, "");
    EXPECT_EQ(status.panelText(kPanelStatus),
              "*Reading ID: 1 was Successful. Reading of cable Type failed.. Model is KELTA VOX GWR.");
}

TEST_F(Identify, ASilentUnitLeavesNoModelAndTheFailureText)
{
    // Set beforehand, so that the check below shows the flag being cleared.
    shell().identity.LongRange = true;
    sim.faults().add(sim::Fault::silence());
    EXPECT_EQ(identify(), -1);
    EXPECT_EQ(status.panelText(kPanelStatus), "Reading Model number unsuccesfull A1, Device ID 1");
    EXPECT_EQ(shell().identity.ModelCode, -1);
    EXPECT_FALSE(shell().identity.LongRange);
    // Without an answer the version falls back to 350, and the model 0 found in SetUp() gives way
    // to -1.
    EXPECT_EQ(shell().identity.SoftVersion, 350.0f);
    EXPECT_TRUE(getModelChanged());
    // The connection stays up.
    EXPECT_TRUE(shell().connected);
}

TEST_F(Identify, LongRangeLimitsAreScaledExactlyOnceOnAFreshTable)
{
    sim::RegisterImage longRange = modelImage(0); // firmware 5.80: a fresh table at every identification
    // Bit 1 of register 2 marks a long-range unit; the other bits keep their values.
    longRange.setValue(2, longRange.value(2) | 2);
    unitIs(longRange);
    EXPECT_EQ(identify(), 1);
    expectMaxFactor(11, 4, "first identification");
    EXPECT_EQ(identify(), 1);
    expectMaxFactor(11, 4, "the same unit again");

    // A normal unit of another model: its own table as stored, not divided.
    unitIs(modelImage(11));
    EXPECT_EQ(identify(), 0);
    expectMaxFactor(22, 1, "radar unit after a long-range unit");

    // Firmware below 5.80 keeps the table between identifications.
    sim::RegisterImage older = modelImage(0);
    older.setValue(3, 500);
    older.setValue(2, older.value(2) | 2);
    unitIs(older);
    EXPECT_EQ(identify(), 1);
    expectMaxFactor(11, 4, "long range, firmware 5.00");
    // The table is kept here, so its maxima are already four times the stored ones; scaling them
    // again would give a factor of 16.
    EXPECT_EQ(identify(), 1);
    expectMaxFactor(11, 4, "again");
    // Same model and same kept table, now without the mark: the maxima have to return from four
    // times to the stored values.
    older.setValue(2, older.value(2) & ~2);
    unitIs(older);
    EXPECT_EQ(identify(), 0);
    expectMaxFactor(11, 1, "the same model, not long range");
}

// A model-0 unit from firmware 5.80 gets the stored table again at every identification, so a
// value left in the current table does not survive; below 5.80 the same model keeps its table.
TEST_F(Identify, AModelZeroUnitFrom580GetsTheStoredTableAgainAtEveryIdentification)
{
    const struct {
        quint16 version;
        bool reloaded;
    } cases[] = {{580, true}, {579, false}};
    const ParamTable* stored = params().storedTable(11);
    ASSERT_NE(stored, nullptr);
    const ParamCell storedCell = stored->at(0, 0, ParamColumn::WorkingValue);
    // 580 and 579 lie on either side of the limit, so a comparison that is off by one fails a
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        sim::RegisterImage image = modelImage(0);
        image.setValue(3, c.version);
        unitIs(image);
        EXPECT_EQ(identify(), 0);
        // Planted after the first identification, so only the second one can remove it.
        params().gvParamTable.set(0, 0, ParamColumn::WorkingValue, ParamCell(QStringLiteral("left over")));
        EXPECT_EQ(identify(), 0);
        const ParamCell now = params().gvParamTable.at(0, 0, ParamColumn::WorkingValue);
        if (c.reloaded)
            EXPECT_EQ(now.toText(), storedCell.toText());
        else
            EXPECT_EQ(now.toText(), QStringLiteral("left over"));
    }
}

// Makes no connection in SetUp(): the test chooses the line and the unit before it connects.
class IdentifyOnALine : public LinkFixture {};

TEST_F(IdentifyOnALine, TheDirectLineRaisesTheRetryWaitOfTheSecondSeriesAndTheRadarsPollCycle)
{
    sim.bus().addUnit(1, modelImage(2));
    sim::PtyFrontEnd rtu{sim};
    usePty(rtu);
    load();
    // Starts at 0 so that the rise to 1 can be seen.
    core().gbyResponseTime = 0;
    clickConnect();
    ASSERT_EQ(shell().identity.ModelCode, 2);
    EXPECT_EQ(core().gbyResponseTime, 1);
    // The exchange's time-out and the main window's box follow the choice at once.
    EXPECT_EQ(core().glReplyTimeout, 100);
    EXPECT_EQ(view.timeOutIndex, 1);
    manager->mnuDisConnect_Click();

    // On HART the retry wait stays, and a radar unit's poll cycle rises there.
    sim.bus().removeUnit(1);
    sim.bus().addUnit(1, modelImage(11));
    sim::PtyFrontEnd hart{sim, sim::SerialProtocol::Hart};
    QString error;
    ASSERT_TRUE(hart.open(&error)) << error.toStdString();
    // Selects HART by hand; the port name must be that of the second pty, since the first one
    // speaks RTU.
    shell().gbyCommType = 4;
    shell().gsCommPortName = hart.slavePath();
    core().gbyResponseTime = 0;
    core().gbyCycleTime = 0;
    clickConnect();
    ASSERT_EQ(shell().identity.ModelCode, 11);
    EXPECT_EQ(shell().identity.CableTypeText, "Cable diameter is 8mm");
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().gbyCycleTime, 1);
    EXPECT_EQ(core().glPollInterval, 500);
    manager->mnuDisConnect_Click();
}

TEST_F(Identify, ReadDisplayModeOnlyAsksAModelZeroUnit)
{
    sim::RegisterImage unit = modelImage(0);
    unit.setValue(3, 400);
    unit.setValue(19, 7);
    unitIs(unit);
    ASSERT_EQ(identify(), 0);
    // True means the mode was read, false that reading failed, and no value that the unit was not
    // asked.
    EXPECT_EQ(ReadDisplayMode(), std::optional<bool>(true));
    EXPECT_EQ(shell().identity.DisplayMode, 7);
    EXPECT_TRUE(shell().identity.DualSensorMode);

    unitIs(modelImage(2));
    ASSERT_EQ(identify(), 0);
    EXPECT_EQ(ReadDisplayMode(), std::nullopt);
    EXPECT_EQ(wire().size(), 1); // the identification only
}

TEST_F(Identify, ReadDisplayModeTakesOnlyWhatTheModeFieldHolds)
{
    struct Case {
        quint16 reg19;
        std::optional<bool> result;
        int16_t mode;
        bool dual;
        const char* status;
    };
    // The mode is a signed 16-bit field, so 32767 is the largest it takes. 32768 would turn into
    // -32768 and 40000 into -25536; both are refused and leave -1. Mode 6 switches dual-sensor
    // mode on, 32767 does not.
    const Case cases[] = {
        {6, true, 6, true, ""},
        {32767, true, 32767, false, ""},
        {32768, false, -1, false, "Read display mode from unit failed!"},
        {40000, false, -1, false, "Read display mode from unit failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg19);
        sim::RegisterImage unit = modelImage(0);
        unit.setValue(3, 400);
        unit.setValue(19, c.reg19);
        unitIs(unit);
        ASSERT_EQ(identify(), 0);
        const QString identified = status.panelText(kPanelStatus);
        EXPECT_EQ(ReadDisplayMode(), c.result);
        EXPECT_EQ(shell().identity.DisplayMode, c.mode);
        EXPECT_EQ(shell().identity.DualSensorMode, c.dual);
        // A successful read leaves the identification's text standing; a failed one replaces it.
        EXPECT_EQ(status.panelText(kPanelStatus), c.result == true ? identified : QString::fromLatin1(c.status));
    }
}

TEST_F(Identify, LongRangeDistanceLimitsAreScaledOnceWhenAnEntryIsChecked)
{
    sim::RegisterImage longRange = modelImage(0);
    longRange.setValue(2, longRange.value(2) | 2);
    unitIs(longRange);
    ASSERT_EQ(identify(), 1);

    // Quick Start rows of the test maps: limits 0 to 100 at resolution 1, picture "0.00"; row 2
    // is a distance, which a long-range unit shows at a quarter of the resolution, row 0 is not.
    struct Case {
        int row;
        const char* entry;
        bool due;
        const char* limits; // "" when the entry is taken
    };
    // Row 2 takes 400, which is 4 * 100, and refuses 404. The entry 1600 would pass if the factor
    // were applied twice. On row 0 the factor must not show, so 101 and 400 are both refused
    // against 100.
    const Case cases[] = {
        {2, "400", true, ""},
        {2, "404", false, "0 and 400"},
        {2, "1600", false, "0 and 400"},
        {0, "100", true, ""},
        {0, "101", false, "0 and 100"},
        {0, "400", false, "0 and 100"},
    };
    FakeScreen quickStart(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        status.clear();
        const ParamTable& table = params().gvParamTable;
        const QString caption
            = table.at(0, c.row, ParamColumn::Label).toText() + table.at(0, c.row, ParamColumn::LabelSuffix).toText();
        quickStart.labels[size_t(c.row)].caption = caption;
        // Put back to 1 each time, a value none of the entries has, so that every case starts
        // alike.
        params().gvParamTable.set(0, c.row, ParamColumn::ConfirmedValue, ParamCell(1));
        quickStart.row(c.row).text = QString::fromLatin1(c.entry);
        EXPECT_EQ(ParamWrFormat(c.row, 0, quickStart), c.due);
        // For "404" on row 2 the text is the caption, 404.00 in the row's picture, and the limits
        // 0 and 400. An accepted entry leaves the panel empty.
        EXPECT_EQ(status.panelText(kPanelStatus),
                  c.due ? QString()
                        : QStringLiteral("Error writing ") + caption + QString::fromLatin1(c.entry)
                              + QStringLiteral(".00,  Data must be between ") + QString::fromLatin1(c.limits));
    }
}

} // namespace
