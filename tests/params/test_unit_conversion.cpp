// The display-unit conversion of the parameter tables: the Options dialog's unit choices become
// the distance factor and the unit state, and columns 17 and 18 of the current and the stored
// tables follow each row's unit code.

#include "CoreTestSupport.h"

#include "core/UnitTables.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "params/UnitConversion.h"
#include "core/ShellState.h"

#include <gtest/gtest.h>

using namespace vz;
using C = ParamColumn;

namespace {

// Parameter tables and unit state are global, so both are cleared before and after each test. The
// constructor runs after the base fixture's and the destructor before it, so the resets happen
// while the base fixture exists.
struct UnitConversion : test::CoreFixture {
    UnitConversion()
    {
        ParamState::reset();
        DisplayUnitState::reset();
    }
    ~UnitConversion() override
    {
        ParamState::reset();
        DisplayUnitState::reset();
    }

    // A row as the load left it (label, unit code, raw value, limits, former unit columns).
    static void putRow(ParamTable& t, int menu, int row, const QString& label, const ParamCell& units,
                       double factor = 1.0, const QString& suffix = QStringLiteral(":"))
    {
        t.set(menu, row, C::Label, label);
        t.set(menu, row, C::Units, units);
        // Limits and raw values are four different numbers, so scaling or swapping any of them
        // shows up in a cell-by-cell comparison.
        t.set(menu, row, C::min, 2);
        t.set(menu, row, C::max, 600);
        t.set(menu, row, C::WorkingValue, 345);
        t.set(menu, row, C::ConfirmedValue, 344);
        t.set(menu, row, C::DisplayFactor, factor);
        t.set(menu, row, C::LabelSuffix, suffix);
    }
    static double factorOf(const ParamTable& t, int menu, int row) { return t.at(menu, row, C::DisplayFactor).toNumber(); }
    static QString suffixOf(const ParamTable& t, int menu, int row) { return t.at(menu, row, C::LabelSuffix).toText(); }
};

TEST_F(UnitConversion, TheDialogsChoicesSetTheDistanceFactorAndTheUnitState)
{
    struct Case {
        UnitChoices lists;
        double dist;
        QString distSuffix;
        QString time, volume, total;
        int16_t volumeIndex;
    };
    // The choices are list positions in the order distance, time, volume, total. The volume and
    // total lists number their entries differently: gallons are 5 in the first and 4 in the
    // second.
    const Case cases[] = {
        {{1, 1, 2, 1}, 3.28084, QStringLiteral("(ft):"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("FT"), 2},
        {{0, 2, 5, 4}, 1.0, QStringLiteral("(m):"), QStringLiteral("H"), QStringLiteral("G"), QStringLiteral("G"), 5},
        // Nothing selected: metres, and each unit's default row with the index -1.
        {{-1, -1, -1, -1}, 1.0, QStringLiteral("(m):"), QStringLiteral("S"), QStringLiteral("CM"), QStringLiteral("CM"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lists.cboUnits);
        // Only the parameter state is cleared between cases; the unit state carries over. The last
        // case therefore also proves that -1 really selects the defaults, since the case before it
        // left H, G and G behind.
        ParamState::reset();
        putRow(params().gvParamTable, 0, 0, QStringLiteral("Empty Dist"), 2);
        RefreshUnitColumns(c.lists);
        EXPECT_EQ(params().gdDistFactor, c.dist);
        EXPECT_EQ(factorOf(params().gvParamTable, 0, 0), c.dist);
        EXPECT_EQ(suffixOf(params().gvParamTable, 0, 0), c.distSuffix);
        EXPECT_EQ(GetTimeUnitAbbr(), c.time);
        EXPECT_EQ(GetVolumeUnitAbbr(), c.volume);
        EXPECT_EQ(GetTotalUnitAbbr(), c.total);
        EXPECT_EQ(GetVolumeUnitIndex(), c.volumeIndex);
        // The time index is the list position unchanged, -1 included, even though the abbreviation
        // then falls back to "S".
        EXPECT_EQ(GetTimeUnitIndex(), c.lists.cboTimeUnits);
    }
}

TEST_F(UnitConversion, EveryPositionTakesTheColumnsOfItsUnitCodeAndNothingElseChanges)
{
    // A laser site (first device of model 3): the load gave distance rows a plain ":", the
    // conversion gives them their unit.
    shell().gvTagTable = {{1, QStringLiteral("T1"), QString(), 3, 0, 11}};
    ParamTable& t = params().gvParamTable;
    putRow(t, 0, 0, QStringLiteral("Span"), 2, 1.0, QStringLiteral(":"));
    putRow(t, 0, 1, QStringLiteral("Fail Time"), 0, 1.0, QStringLiteral("(min)"));  // sonar-series suffix
    putRow(t, 1, 0, QStringLiteral("Level"), 1, 2.5, QStringLiteral(":"));          // percent keeps its factor
    putRow(t, 1, 1, QStringLiteral("Volume"), 5, 9.0, QStringLiteral("(X):"));
    putRow(t, 2, 0, QStringLiteral("Period"), 6);
    // The text "7" must be read as the number 7, otherwise this row would not get the flow factor.
    putRow(t, 2, 1, QStringLiteral("Flow"), QStringLiteral("7"));                 // a unit code stored as text
    putRow(t, 3, 35, QStringLiteral("Total"), 8);
    putRow(t, 10, 2, QStringLiteral("Temp"), 9, 4.0, QStringLiteral("(C):"));
    putRow(t, 12, 3, QStringLiteral("Mode"), 3, 7.0, QStringLiteral("(?):"));
    // Nothing sets a unit code here, so the stale 6.0 and "(q):" must give way to the neutral 1.0
    // and ":".
    t.set(4, 5, C::DisplayFactor, 6.0);  // a position without a parameter
    t.set(4, 5, C::LabelSuffix, QStringLiteral("(q):"));
    // Taken before the refresh, as the final comparison needs the former cells.
    const ParamTable before = t;

    RefreshUnitColumns({1, 1, 2, 4});  // feet, minutes, litres, gallons

    struct Expect {
        int menu, row;
        double factor;
        QString suffix;
    };
    // Flow is the volume factor divided by the time factor: 1000 litres per cubic metre over 1/60
    // minute per second gives 60000, and its suffix joins both abbreviations, L and M. Codes 0, 3
    // and 9 have no convertible unit and fall back to 1.0 and ":", whatever the row held before.
    // Menu 7 row 20 was never written and must still receive the neutral pair.
    const Expect expected[] = {
        {0, 0, 3.28084, QStringLiteral("(ft):")},
        {0, 1, 1.0, QStringLiteral(":")},
        {1, 0, 2.5, QStringLiteral("(%):")},
        {1, 1, 1000.0, QStringLiteral("(L):")},
        {2, 0, 1.0 / 60.0, QStringLiteral("(M):")},
        {2, 1, 60000.0, QStringLiteral("(LM):")},
        {3, 35, 264.1721, QStringLiteral("(G):")},
        {10, 2, 1.0, QStringLiteral(":")},
        {12, 3, 1.0, QStringLiteral(":")},
        {4, 5, 1.0, QStringLiteral(":")},
        {7, 20, 1.0, QStringLiteral(":")},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(QStringLiteral("menu %1 row %2").arg(e.menu).arg(e.row).toStdString());
        // Some factors come from divisions such as 1/60, so a few units of rounding in the last
        // place are tolerated.
        EXPECT_DOUBLE_EQ(factorOf(t, e.menu, e.row), e.factor);
        EXPECT_EQ(suffixOf(t, e.menu, e.row), e.suffix);
    }
    // Labels, raw values and limits keep their meaning; only columns 17 and 18 change.
    for (int m = 0; m < ParamTable::kMenus; ++m) {
        for (int r = 0; r < ParamTable::kRows; ++r) {
            for (int c = 0; c < ParamTable::kColumns; ++c) {
                if (c != int(C::DisplayFactor) && c != int(C::LabelSuffix)) {
                    // ASSERT stops at the first differing cell, which the message locates by menu,
                    // row and column, instead of reporting a whole table.
                    ASSERT_EQ(t.at(m, r, c), before.at(m, r, c)) << m << " " << r << " " << c;
                }
            }
        }
    }
    // With minutes chosen the time factor is not zero, so the flow row must leave no division
    // message on the panel.
    EXPECT_TRUE(status.history(kPanelStatus).isEmpty());
}

TEST_F(UnitConversion, ClosingWithoutChangeKeepsWhatTheLoadGaveExceptTheLaserDistanceSuffix)
{
    shell().gvTagTable = {{1, QStringLiteral("T1"), QString(), 3, 0, 11}};
    // The unit state has to be in place before LoadUnitRule is called, because that takes only the
    // unit code. The three values match the time, volume and total positions passed to
    // RefreshUnitColumns below, which is what makes this a dialog closed without change.
    SetTimeUnit(1);
    SetVolumeUnit(2);
    SetTotalUnit(1);
    ParamTable& t = params().gvParamTable;
    const int codes[] = {0, 1, 2, 5, 6, 7, 8, 9};
    for (int i = 0; i < 8; ++i) {
        const UnitDisplay load = LoadUnitRule(codes[i]);
        putRow(t, 0, i, QStringLiteral("Row"), codes[i], load.factor, load.suffix);
    }
    const ParamTable loaded = t;
    RefreshUnitColumns({0, 1, 2, 1});
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(factorOf(t, 0, i), factorOf(loaded, 0, i));
        // Code 2 is the distance row: on this laser site its suffix becomes "(m):", while its
        // factor stays as loaded because metres are still chosen.
        EXPECT_EQ(suffixOf(t, 0, i), codes[i] == 2 ? QStringLiteral("(m):") : suffixOf(loaded, 0, i));
    }
}

TEST_F(UnitConversion, StoredTablesAreConvertedSoALaterIdentificationShowsTheNewUnits)
{
    // The same row goes under three map keys, so that the models selected below find it in their
    // stored table.
    for (int32_t map : {22, 30, 100}) {
        ParamTable stored;
        putRow(stored, 0, 4, QStringLiteral("Empty Dist"), 2, 1.0, QStringLiteral("(m):"));
        params().storedTables[map] = stored;
    }
    // The order matters: the first call turns the choices into the unit state, and the second
    // takes no choices, so it can only work from that state.
    RefreshUnitColumns({1, 0, 0, 0});
    RefreshStoredUnitColumns();
    for (int32_t model : {11, 19}) {
        SCOPED_TRACE(model);
        SelectModelParamTable(model);
        EXPECT_EQ(factorOf(params().gvParamTable, 0, 4), 3.28084);
        EXPECT_EQ(suffixOf(params().gvParamTable, 0, 4), QStringLiteral("(ft):"));
        // The current table had no such row before the selection, so the label proves that the row
        // came from a stored table.
        EXPECT_EQ(params().gvParamTable.at(0, 4, C::Label).toText(), QStringLiteral("Empty Dist"));
    }
}

TEST_F(UnitConversion, AFlowFactorWithoutTimeFactorIsReportedAndKeepsTheFormerFactor)
{
    // No unit state yet: the time factor is 0.
    ParamTable& t = params().gvParamTable;
    // The failing flow row comes first, so the distance row after it can show whether the pass
    // continues.
    putRow(t, 0, 0, QStringLiteral("Flow"), 7, 42.0, QStringLiteral("(x):"));
    putRow(t, 0, 1, QStringLiteral("Dist"), 2, 1.0, QStringLiteral(":"));
    // This call converts one table with the unit state as it stands and takes no choices, which
    // leaves the time factor at 0.
    RefreshUnitColumnsOf(t);
    EXPECT_EQ(factorOf(t, 0, 0), 42.0);
    // Only the factor is kept. The suffix is still rewritten, and with no abbreviations set it
    // becomes empty brackets in place of "(x):".
    EXPECT_EQ(suffixOf(t, 0, 0), QStringLiteral("():"));
    EXPECT_EQ(suffixOf(t, 0, 1), QStringLiteral("(m):"));  // the pass goes on
    EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("Division by zero"));
}

} // namespace
