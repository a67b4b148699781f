// The flow transmitter's relay set points: the row properties by relay mode, the read with its
// defaults written back, and the checked write, through the real serial transport against the
// simulator.

#include "FlowUnitFixture.h"
#include "flowmeter/RelaySetPoints.h"

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

namespace {

using Writes = QList<QPair<int, int>>;
// The menu and rows serve as table keys throughout. kRow + 1 is the relay's second set point and
// gets register kReg + 1 = 36.
constexpr int kMenu = 1;
constexpr int kRow = 7;    // relay 1, first set point, register 35
constexpr int kReg = 35;

class RelaySetPoints : public FlowUnitFixture {
protected:
    RelaySetPoints()
    {
        RelaySetPointState::reset();
        // Fixes the totaliser's display factor at 1000 and its suffix at (L), on which the
        // expected rows and written words depend.
        SetTotalUnit(2);  // litres
        for (int r : {kRow, kRow + 1})
            defineRow(kMenu, r, RowDef{QStringLiteral("Rly1 SP%1").arg(r - kRow + 1), 0, kReg + r - kRow});
    }
    ~RelaySetPoints() override
    {
        RelaySetPointState::reset();
        // params() outlives the fixture, so a distance factor changed by a test goes back to
        // metres for the next one.
        params().gdDistFactor = 1.0;
    }
    // Starts a case from a known state: register 35 holds the stored value, no faults are set, the
    // rows have the mode's properties and the logs are empty.
    void open(int mode, quint16 stored = 0)
    {
        sim::RegisterImage image = flowTransmitterImage();
        image.setValue(kReg, stored);
        // One line for the test; a later case gives the unit a fresh image.
        if (!line.unit)
            openStillUnit(image);
        else
            line.unit->image() = image;
        line.sim.faults().clear();
        SetRelaySetPointProps(mode, {kRow, kRow + 1});
        // With a value left from the case before, an equal entry would count as unchanged; "1,5"
        // and then "1.5" both have to be sent as 15.
        params().gvParamTable.set(kMenu, kRow, ParamColumn::ConfirmedValue, ParamCell());
        // Cleared last, so line.writes() holds only what the call under test sends.
        line.sim.log().clear();
        status.clear();
    }
    // Passes a copy, so the case's typed text stays as it was whatever the call does with its
    // argument.
    int write(int mode, const QString& typed)
    {
        QString text = typed;
        return WriteRelaySetPoint(kRow, mode, text);
    }
    double col(ParamColumn c) const { return cellValue(kMenu, kRow, c); }
    QString text(ParamColumn c) const { return params().gvParamTable.at(kMenu, kRow, c).toText(); }
};

// A raw value is divided by the row's resolution and multiplied by its display factor: a head of
// 64000 / 1000 is 64 m, a total of 15000 / 10000 * 1000 is 1500 L. The limits apply before the
// display factor, so a head keeps 0 to 64 in feet too.
TEST_F(RelaySetPoints, RowPropertiesFollowTheRelayMode)
{
    struct Case {
        int mode;
        double distFactor;
        // They differ only in the time mode, where just the first row carries (h:m).
        QString suffix1, suffix2;
        double factor, divisor;
        int units;
        QString format;
        double min, max;
    };
    const Case cases[] = {
        {kRelayEnHead, 1.0, "(m):", "(m):", 1.0, 1000, 2, "0.000", 0, 64},
        {kRelayOff, 3.28084, "(ft):", "(ft):", 3.28084, 1000, 2, "0.000", 0, 64},
        {kRelayDenFlow, 1.0, "(%):", "(%):", 1, 100, 1, "0.00", 0, 100},
        // Units code 9: a Write All adds the 2732 to these rows.
        {kRelayEnTemp, 1.0, ":", ":", 1, 10, 9, "0.0", -50, 160.1},
        {kRelayTime, 1.0, "(h:m):", ":", 1, 1, 0, "0", 0, 9049},
        {kRelayTotaliser, 1.0, "(L):", "(L):", 1000, 10000, 8, "0.0000", 0, 9.9999999999999E+12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Has to come before the properties are set, since the suffix and the factor of the
        // distance rows both follow it.
        params().gdDistFactor = c.distFactor;
        SetRelaySetPointProps(c.mode, {kRow, kRow + 1});
        for (int r : {kRow, kRow + 1}) {
            const ParamTable& t = params().gvParamTable;
            EXPECT_EQ(t.at(kMenu, r, ParamColumn::LabelSuffix).toText(), r == kRow ? c.suffix1 : c.suffix2);
            EXPECT_DOUBLE_EQ(t.at(kMenu, r, ParamColumn::DisplayFactor).toNumber(), c.factor);
            EXPECT_DOUBLE_EQ(t.at(kMenu, r, ParamColumn::resolution).toNumber(), c.divisor);
            EXPECT_EQ(t.at(kMenu, r, ParamColumn::Units).toNumber(), c.units);
            EXPECT_EQ(t.at(kMenu, r, ParamColumn::dataFormat).toText(), c.format);
            EXPECT_DOUBLE_EQ(t.at(kMenu, r, ParamColumn::min).toNumber(), c.min);
            EXPECT_DOUBLE_EQ(t.at(kMenu, r, ParamColumn::max).toNumber(), c.max);
        }
    }
}

// Range ends and defaults by mode: a flow up to 10000 (100.00 %), else 4000; a temperature from
// 2232 to 4333 (-50.0 to 160.1 degrees), else 3032 (30.0). A time has one decimal digit in each
// half byte; a bad hour becomes 23 and a bad minute 59.
TEST_F(RelaySetPoints, ReadRepairsAStoredValueOutsideItsRange)
{
    struct Case {
        int mode;
        quint16 stored;
        // The register word returned, which for temperatures still has the 2732 that the table
        // value lacks: 3032 against 300.
        double result;
        Writes writes;
        double confirmed;    // columns 11 and 12
        QString timeText;    // GetRelayValueText after a time read
    };
    const Case cases[] = {
        {kRelayEnFlow, 10000, 10000, {}, 10000, ""},
        {kRelayEnFlow, 10001, 4000, {{kReg, 4000}}, 4000, ""},
        {kRelayEnTemp, 2231, 3032, {{kReg, 3032}}, 300, ""},
        {kRelayDenTemp, 4334, 3032, {{kReg, 3032}}, 300, ""},
        {kRelayEnTemp, 2732, 2732, {}, 0, ""},
        {kRelayTime, 0x0805, 0x0805, {}, 0x0805, "8:5"},
        {kRelayTime, 0x2460, 0x2359, {{kReg, 0x2359}}, 0x2359, "23:59"},
        {kRelayTime, 0x1875, 0x1859, {{kReg, 0x1859}}, 0x1859, "18:59"},
        // Only the bad part is replaced; the minute keeps two digits in the word.
        {kRelayTime, 0x2405, 0x2305, {{kReg, 0x2305}}, 0x2305, "23:5"},
        {kRelayTime, 0x0A30, 0x2330, {{kReg, 0x2330}}, 0x2330, "23:30"},
        {kRelayEnHead, 64000, 64000, {}, 64000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1 stored 0x%2").arg(c.mode).arg(c.stored, 0, 16).toStdString());
        // A time text kept from an earlier case would otherwise show up in the cases that expect
        // none.
        RelaySetPointState::reset();
        open(c.mode, c.stored);
        EXPECT_EQ(ReadRelaySetPoint(c.mode, kReg, QStringLiteral("Rly1 SP1"), kRow), c.result);
        EXPECT_EQ(line.writes(), c.writes);
        // Holds with and without a repair: the value returned is the one left in the unit.
        EXPECT_EQ(line.unit->image().value(kReg), quint16(c.result));
        EXPECT_EQ(col(ParamColumn::ConfirmedValue), c.confirmed);
        EXPECT_EQ(col(ParamColumn::WorkingValue), c.confirmed);
        EXPECT_EQ(GetRelayValueText(), c.timeText);
    }
}

TEST_F(RelaySetPoints, FailedReadsLeaveTheRowAndFailedRepairsKeepTheValueRead)
{
    // 12000 is above the flow limit of 10000, so a read that succeeds calls for a repair.
    open(kRelayEnFlow, 12000);
    params().gvParamTable.set(kMenu, kRow, ParamColumn::ConfirmedValue, ParamCell(2500));
    // Function 3 is the register read and function 6, used further down, the single register
    // write; each can be silenced by itself.
    line.sim.faults().add(Fault::silence().at(kReg).onFunction(3));
    EXPECT_EQ(ReadRelaySetPoint(kRelayEnFlow, kReg, QStringLiteral("Rly1 SP1"), kRow), -1);
    EXPECT_EQ(status.panelText(kPanelStatus), "Read from Rly1 SP1 failed.");
    EXPECT_EQ(col(ParamColumn::ConfirmedValue), 2500) << "table untouched";
    // No value was read, so no default may be written over the one in the unit.
    EXPECT_TRUE(line.writes().isEmpty());

    line.sim.faults().clear();
    line.sim.faults().add(Fault::silence().at(kReg).onFunction(6));
    // The repair was not confirmed, so the value read is returned and shown, not the default 4000.
    EXPECT_EQ(ReadRelaySetPoint(kRelayEnFlow, kReg, QStringLiteral("Rly1 SP1"), kRow), 12000);
    EXPECT_EQ(status.panelText(kPanelStatus), "Write to Rly1 SP1 failed.");
    EXPECT_EQ(col(ParamColumn::ConfirmedValue), 12000);

    // The totaliser value: four registers from 2017; a failed read leaves the row too.
    line.sim.faults().clear();
    // Four words, the highest first: 1 * 65536 + 2 = 65538, with the two upper words zero.
    line.unit->image().setValue(2019, 1);
    line.unit->image().setValue(2020, 2);
    EXPECT_EQ(ReadRelaySetPoint(kRelayTotaliser, RegRelayTotaliserSetPoint, "Rly1 SP1", kRow), 65538.0);
    EXPECT_EQ(col(ParamColumn::ConfirmedValue), 65538.0);
    line.sim.faults().add(Fault::silence().at(RegRelayTotaliserSetPoint));
    EXPECT_LT(ReadRelaySetPoint(kRelayTotaliser, RegRelayTotaliserSetPoint, "Rly1 SP1", kRow), 0);
    // The totaliser read reports a name of its own, not the caption passed in.
    EXPECT_EQ(status.panelText(kPanelStatus), "Read TotRlyRstVal failed.");
    EXPECT_EQ(col(ParamColumn::ConfirmedValue), 65538.0);
}

// Each mode codes the entry in its own way: a time digit by digit, 7:5 to 0x0705; a temperature as
// tenths plus 2732, 25,5 to 255 + 2732 = 2987; a total in steps of 0.1 L over four registers from
// 2017, highest word first, 1500 to 15000.
TEST_F(RelaySetPoints, WritesAreCheckedCodedAndSentOnlyWhenChanged)
{
    struct Case {
        int mode;
        QString typed;
        int result;
        Writes writes;
        QString panel;
    };
    // The row's upper limit times the 1000 for litres: 9.9999999999999E+12 becomes E+15, and the
    // last case's 1E+16 lies just above it.
    const QString big = QStringLiteral("Value entered must be >= 0L and <= 9.9999999999999E+15L.");
    const Case cases[] = {
        {kRelayTime, "7:5", kRelayWritten, {{kReg, 0x0705}}, "Changing Rly1 SP1..."},
        {kRelayTime, "08:05", kRelayWritten, {{kReg, 0x0805}}, "Changing Rly1 SP1..."},
        {kRelayTime, "12:", kRelayRefused, {}, "Rly1 SP1: Time entered is not valid."},
        {kRelayTime, "1230", kRelayRefused, {}, "Rly1 SP1: Time entered is not valid."},
        {kRelayTime, "1.5:30", kRelayRefused, {}, "Rly1 SP1: Time entered is not valid."},
        {kRelayTime, "24:00", kRelayRefused, {}, "Rly1 SP1: Hour must be <= 23."},
        {kRelayTime, "23:60", kRelayRefused, {}, "Rly1 SP1: Minute must be <= 59."},
        {kRelayEnTemp, "25,5", kRelayWritten, {{kReg, 2987}}, "Changing Rly1 SP1..."},
        {kRelayDenTemp, "-50", kRelayWritten, {{kReg, 2232}}, "Changing Rly1 SP1..."},
        {kRelayEnTemp, "160.2", kRelayRefused, {}, "Temp entered must be >= -50 and <= 160.1."},
        {kRelayEnTemp, "", kRelayRefused, {}, "Convert  to decimal value failed."},
        {kRelayTotaliser, "1500", kRelayWritten, {{2017, 0}, {2018, 0}, {2019, 0}, {2020, 15000}},
         "Write to  was successful."},
        // "," and "." are the same decimal mark: 1.5 L is 15 in the unit's 0.1 L steps.
        {kRelayTotaliser, "1,5", kRelayWritten, {{2017, 0}, {2018, 0}, {2019, 0}, {2020, 15}},
         "Write to  was successful."},
        {kRelayTotaliser, "1.5", kRelayWritten, {{2017, 0}, {2018, 0}, {2019, 0}, {2020, 15}},
         "Write to  was successful."},
        {kRelayTotaliser, "10000000000000000", kRelayRefused, {}, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::number(c.mode) + " " + c.typed).toStdString());
        open(c.mode);
        EXPECT_EQ(write(c.mode, c.typed), c.result);
        // For a refused entry the list is empty: the checks come before anything is sent.
        EXPECT_EQ(line.writes(), c.writes);
        EXPECT_EQ(status.panelText(kPanelStatus), c.panel);
    }

    // The same value again is not sent; temperatures compare in tenths of a degree.
    open(kRelayEnTemp);
    EXPECT_EQ(write(kRelayEnTemp, "42,5"), kRelayWritten);
    // The table keeps tenths without the offset; the word in the unit is 425 + 2732 = 3157.
    EXPECT_EQ(col(ParamColumn::ConfirmedValue), 425);
    line.sim.log().clear();
    // Comma and point both give 425, so it is the number that is compared and not the text.
    EXPECT_EQ(write(kRelayEnTemp, "42.5"), kRelayUnchanged);
    EXPECT_TRUE(line.writes().isEmpty());

    // The text a refused entry restores: the time the unit now holds, the totaliser as typed.
    open(kRelayTime);
    EXPECT_EQ(write(kRelayTime, "7:5"), kRelayWritten);
    EXPECT_EQ(GetRelayValueText(), "7:5");
    open(kRelayTotaliser);
    EXPECT_EQ(write(kRelayTotaliser, "1500,5"), kRelayWritten);
    // The comma survives because this text is kept as typed, while the number sent is 15005.
    EXPECT_EQ(GetRelayValueText(), "1500,5");

    // A failed write: -1000, panel 1 keeps the change note.
    open(kRelayEnTemp);
    // Only the write goes unanswered; 30 is within the limits, so the entry passes its checks and
    // fails on the line.
    line.sim.faults().add(Fault::silence().at(kReg).onFunction(6));
    EXPECT_EQ(write(kRelayEnTemp, "30"), kRelayWriteFailed);
    EXPECT_EQ(status.panelText(kPanelStatus), "Changing Rly1 SP1...");
}

}  // namespace
