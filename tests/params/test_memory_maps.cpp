/*
 * Checks how the rows of a memory map get from the database into the parameter tables, and what is
 * done with them there. Most tests write rows into a fresh database in a temporary directory, load
 * one map with ParameterPropRefresh and read the current table, the stored tables or the stop box.
 * The rest fill the tables by hand to test the choice of a map by model code and the rearranged
 * sonar layout, or read the device type list. All of it works on shared program state, which has
 * to be reset around each test.
 */
#include "DataDbFixture.h"
#include "Installed.h"

#include "core/UnitTables.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "core/ShellState.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vz;
using vz::test::MemMapRow;
using C = ParamColumn;

namespace {

const QString kCloseLine = QStringLiteral("System will close to prevent incorrect data reading and writing.");

// The number shown is the map that failed to load, and a blank line separates the reason from the
// closing sentence.
QString fatalText(int map, const QString& line)
{
    return QStringLiteral("Error number: %1\r\n%2\r\n\r\n").arg(map).arg(line) + kCloseLine;
}

// Fields not given here keep the defaults of MemMapRow, so the row is displayed unless a test
// changes that.
MemMapRow row(int map, int menu, int position, const QString& label, QVariant units = 0)
{
    MemMapRow r;
    r.memMapId = map;
    r.parameter = menu;
    r.dataPosition = position;
    r.label = label;
    r.units = std::move(units);
    return r;
}

struct MemoryMaps : ::testing::Test {
    QTemporaryDir dir;
    vz::test::ScopedPrompts prompts;

    void SetUp() override
    {
        // These states are shared by the whole program, so they start fresh. The base directory is
        // set after the reset, which could otherwise undo it, and it leads the loader to the
        // database created below.
        ShellState::reset();
        ParamState::reset();
        DisplayUnitState::reset();
        shell().gsBaseDir = dir.path();
        QString why;
        ASSERT_TRUE(vz::test::createDataDatabase(dir.filePath("KeltavoxData.mdb"), &why)) << why.toStdString();
        SetTimeUnit(0);
        SetVolumeUnit(0);
        SetTotalUnit(0);
    }
    void TearDown() override
    {
        ShellState::reset();
        ParamState::reset();
        DisplayUnitState::reset();
    }

    // The database is open just for the insert and closes when db goes out of scope, before a load
    // needs the file. A failed ASSERT ends this helper but not the test that called it.
    void addRows(const QList<MemMapRow>& rows)
    {
        Database db;
        ASSERT_TRUE(db.openFile(dir.filePath("KeltavoxData.mdb"), Database::Mode::ReadWrite));
        ASSERT_TRUE(vz::test::insertMemMapRows(db, rows)) << db.errorText().toStdString();
    }

    // Loads a map that must fail, and checks the one stop box it shows.
    void expectFatal(int map, const QString& line)
    {
        prompts.expectMessage(Prompts::OK, QStringLiteral("Error number: %1").arg(map), QStringLiteral("VozedadUZ"));
        EXPECT_FALSE(ParameterPropRefresh(map));
        // The count covers the whole test, so this helper suits a single failing load with no
        // other box before it. The check also guards the access to the first entry.
        ASSERT_EQ(prompts.shown().size(), 1u);
        EXPECT_EQ(prompts.shown()[0].text, fatalText(map, line));
        EXPECT_EQ(prompts.shown()[0].icon, Prompts::Critical);
        EXPECT_EQ(prompts.shown()[0].buttons, Prompts::OKOnly);
    }
};

} // namespace

TEST_F(MemoryMaps, EachUnitKindGetsItsFactorAndLabelSuffix)
{
    SetVolumeUnit(2); // "L", 1000
    SetTimeUnit(1);   // "M", 1/60
    SetTotalUnit(1);  // "FT", 35.3146
    params().gdDistFactor = 3.28084;

    struct Case {
        QVariant units;
        double factor;
        const char* suffix;
    };
    // Code 5 takes the volume factor, 6 the time factor and 8 the total factor set above. Code 7
    // combines volume and time, 1000 / (1/60) = 60000, and joins their suffixes to LM. The codes
    // 0, 3 and 9 and NULL get factor 1 and a bare colon.
    const Case cases[] = {
        {1, 1.0, "(%):"},
        {2, 3.28084, "(ft):"},
        {5, 1000.0, "(L):"},
        {6, 1.0 / 60.0, "(M):"},
        {7, 60000.0, "(LM):"},
        {8, 35.3146, "(FT):"},
        {9, 1.0, ":"},
        {0, 1.0, ":"},
        {3, 1.0, ":"},
        {QVariant(QMetaType::fromType<qlonglong>()), 1.0, ":"}, // NULL
    };
    QList<MemMapRow> rows;
    for (int i = 0; i < int(std::size(cases)); ++i)
        rows << row(11, 0, i, QStringLiteral("R%1").arg(i), cases[i].units);
    addRows(rows);
    ASSERT_TRUE(ParameterPropRefresh(11));

    const ParamTable& t = params().gvParamTable;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(t.at(0, i, C::DisplayFactor).toNumber(), cases[i].factor);
        EXPECT_EQ(t.at(0, i, C::LabelSuffix).toText(), cases[i].suffix);
    }
    // The factor falls back to 1, but the cell itself keeps the stored NULL, just as row 4 keeps
    // its raw code 7.
    EXPECT_TRUE(t.at(0, 9, C::Units).isNull());
    EXPECT_EQ(t.at(0, 4, C::Units), ParamCell(7));
}

TEST_F(MemoryMaps, DistanceRowsFollowTheFactorAndALaserFirstDevice)
{
    addRows({row(11, 0, 0, QStringLiteral("Span"), 2)});
    struct Case {
        double distFactor;
        QVariant firstTagModel; // invalid: the site has no device rows
        double factor;
        const char* suffix;
    };
    // The factor is taken over in every case; the device changes just the suffix. A first device
    // of model 3, given as text or as a number, loses the unit name, while 13 is not mistaken for
    // 3 and an empty model changes nothing.
    const Case cases[] = {
        {3.28084, {}, 3.28084, "(ft):"},
        {1.0, {}, 1.0, "(m):"},
        {1.0000001, {}, 1.0000001, "(ft):"}, // any factor above 1.0 counts as feet
        {3.28084, QStringLiteral("3"), 3.28084, ":"},
        {1.0, qlonglong(3), 1.0, ":"},
        {3.28084, QStringLiteral("13"), 3.28084, "(ft):"},
        {3.28084, QStringLiteral(""), 3.28084, "(ft):"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distFactor);
        SCOPED_TRACE(c.firstTagModel.toString().toStdString());
        params().gdDistFactor = c.distFactor;
        shell().gvTagTable.clear();
        // The model is the fourth value of a device row. The second device has another model,
        // which shows that the first one alone decides.
        if (c.firstTagModel.isValid())
            shell().gvTagTable << QVariantList{1, QStringLiteral("01"), QStringLiteral("Tank"), c.firstTagModel, {}, 11}
                               << QVariantList{2, QStringLiteral("02"), QStringLiteral("Other"), QStringLiteral("0"), {}, 11};
        ASSERT_TRUE(ParameterPropRefresh(11));
        EXPECT_DOUBLE_EQ(params().gvParamTable.at(0, 0, C::DisplayFactor).toNumber(), c.factor);
        EXPECT_EQ(params().gvParamTable.at(0, 0, C::LabelSuffix).toText(), c.suffix);
    }
}

TEST_F(MemoryMaps, RowsAreRankedWithinTheirMenuAndCopiedWhole)
{
    MemMapRow full = row(12, 3, 50, QStringLiteral("Full"), 1);
    full.addressDec = 348;
    full.addressName = QStringLiteral("Gain");
    full.resolution = 7.5;
    full.min = 2;
    full.max = 98.5;
    full.dataFormat = QStringLiteral("0.0");
    full.stringPos = 17;
    full.type = 1;
    full.addressDecNew = 432;
    full.memMap3 = 433;
    MemMapRow hidden = row(12, 3, 20, QStringLiteral("Hidden"));
    hidden.display = false;
    // The rows of menu 3 go in with positions 50, 30, 20 and 10. Sorted, and with the hidden 20
    // left out, 10, 30 and 50 become rows 0, 1 and 2. Menus 0 and 10 are ranked separately, and
    // the row of map 11 must not appear.
    addRows({full, row(12, 3, 30, QStringLiteral("Third")), hidden, row(12, 3, 10, QStringLiteral("First")),
             row(12, 0, 0, QStringLiteral("QS0")), row(12, 10, 99, QStringLiteral("Info0")),
             row(11, 3, 0, QStringLiteral("Other map"))});
    ASSERT_TRUE(ParameterPropRefresh(12));

    const ParamTable& t = params().gvParamTable;
    // The row is the rank among displayed rows, not DataPosition.
    EXPECT_EQ(t.at(3, 0, C::Label).toText(), "First");
    EXPECT_EQ(t.at(3, 1, C::Label).toText(), "Third");
    EXPECT_EQ(t.at(3, 2, C::Label).toText(), "Full");
    EXPECT_TRUE(t.at(3, 3, C::Label).isEmpty());
    EXPECT_EQ(t.at(0, 0, C::Label).toText(), "QS0");
    EXPECT_EQ(t.at(10, 0, C::Label).toText(), "Info0");
    EXPECT_TRUE(t.at(1, 0, C::Label).isEmpty());

    // The cells are compared by index, so their order must follow the columns of ParamTable. The
    // last two are not stored in the database but worked out from unit code 1.
    const ParamCell expected[ParamTable::kColumns] = {
        QStringLiteral("Full"), 50, 348, QStringLiteral("Gain"), 1, 0, 7.5, 2, 2, 98.5, QStringLiteral("0.0"),
        ParamCell(), ParamCell(), 17, 1, 432, 433, 1, QStringLiteral("(%):")};
    for (int c = 0; c < ParamTable::kColumns; ++c)
        EXPECT_EQ(t.at(3, 2, c), expected[c]) << "column " << c;
    // Every row the map does not fill stays empty in every column.
    for (int c = 0; c < ParamTable::kColumns; ++c)
        EXPECT_TRUE(t.at(3, 3, c).isEmpty()) << c;

    // Loaded into the current table and into the stored table of map 12.
    ASSERT_NE(params().storedTable(12), nullptr);
    EXPECT_EQ(*params().storedTable(12), t);
}

TEST_F(MemoryMaps, AMenuHoldsThirtySixRowsAndAThirtySeventhEndsTheProgram)
{
    QList<MemMapRow> rows;
    // Positions 0 to 35 fill the menu to its last row, and menu 1 then starts at row 0 again.
    for (int i = 0; i < ParamTable::kRows; ++i)
        rows << row(13, 0, i, QStringLiteral("R%1").arg(i));
    rows << row(13, 1, 0, QStringLiteral("Next menu"));
    for (int i = 0; i < ParamTable::kRows; ++i)
        rows << row(14, 0, i, QStringLiteral("R%1").arg(i));
    // Map 14 gets the same 36 rows; the displayed row at position 99 would take rank 36, one past
    // the last row 35.
    MemMapRow hidden = row(14, 0, 98, QStringLiteral("Hidden 37th"));
    hidden.display = false;
    rows << hidden << row(14, 0, 99, QStringLiteral("Shown 37th"));
    addRows(rows);

    ASSERT_TRUE(ParameterPropRefresh(13));
    EXPECT_EQ(params().gvParamTable.at(0, 35, C::Label).toText(), "R35");
    EXPECT_EQ(params().gvParamTable.at(1, 0, C::Label).toText(), "Next menu");

    expectFatal(14, QStringLiteral("Retrieving data from database failed!"));
}

TEST_F(MemoryMaps, AMenuNumberOutsideTheTableEndsTheProgram)
{
    // One row outside the table fails the whole map, even with a good row beside it.
    addRows({row(15, 0, 0, QStringLiteral("Fine")), row(15, 13, 0, QStringLiteral("Menu 13"))});
    expectFatal(15, QStringLiteral("Retrieving data from database failed!"));
}

TEST_F(MemoryMaps, ANegativeMenuNumberEndsTheProgram)
{
    // A negative number passes a check against the upper limit, so it needs a lower one as well;
    // it would index in front of the table.
    addRows({row(16, -1, 0, QStringLiteral("Menu -1")), row(16, 0, 0, QStringLiteral("Fine"))});
    expectFatal(16, QStringLiteral("Retrieving data from database failed!"));
}

TEST_F(MemoryMaps, AMapWithoutDisplayedRowsEndsTheProgram)
{
    // The database can be read here, so the text differs from that of the other failures. The
    // displayed row of map 12 does not count for map 11.
    MemMapRow hidden = row(11, 0, 0, QStringLiteral("Hidden"));
    hidden.display = false;
    addRows({hidden, row(12, 0, 0, QStringLiteral("Other map"))});
    expectFatal(11, QStringLiteral("No data stored for VozedadUZ running properly."));
}

TEST_F(MemoryMaps, AMissingDataDatabaseEndsTheProgram)
{
    // The text is the same as for a row outside the table, so the box alone does not tell these
    // causes apart.
    ASSERT_TRUE(QFile::remove(dir.filePath("KeltavoxData.mdb")));
    expectFatal(11, QStringLiteral("Retrieving data from database failed!"));
}

TEST_F(MemoryMaps, AnEditionWithoutDatabasesEndsTheProgram)
{
    // The database and its row are good, so it is the edition code that makes the load fail.
    addRows({row(11, 0, 0, QStringLiteral("Fine"))});
    shell().gbyEditionCode = 2;
    expectFatal(11, QStringLiteral("Retrieving data from database failed!"));
}

TEST_F(MemoryMaps, AFailedLoadLeavesTheTablesAsTheyWere)
{
    // Map 12 has a good row as well as the bad one. Nothing of it may reach the tables, or the
    // program would be left with half a map, so a load has to succeed as a whole before it
    // replaces anything.
    addRows({row(11, 0, 0, QStringLiteral("Good")), row(12, 0, 0, QStringLiteral("Good 12")),
             row(12, 14, 0, QStringLiteral("Bad"))});
    ASSERT_TRUE(ParameterPropRefresh(11));
    const ParamTable before = params().gvParamTable;
    expectFatal(12, QStringLiteral("Retrieving data from database failed!"));
    EXPECT_EQ(params().gvParamTable, before);
    EXPECT_EQ(params().storedTable(12), nullptr);
}

TEST_F(MemoryMaps, OnlyTheFifteenMapsAreStored)
{
    // Both maps load, but just 100 is among the stored ones; 50 reaches the current table and
    // nothing else.
    addRows({row(50, 0, 0, QStringLiteral("Spare map")), row(100, 0, 0, QStringLiteral("VEZ"))});
    ASSERT_TRUE(ParameterPropRefresh(100));
    ASSERT_TRUE(ParameterPropRefresh(50));
    EXPECT_EQ(params().gvParamTable.at(0, 0, C::Label).toText(), "Spare map");
    EXPECT_EQ(params().storedTable(50), nullptr);
    EXPECT_EQ(params().storedTables.size(), 1u);
}

TEST(MemMapSelection, ModelCodesSelectTheirMap)
{
    ParamState::reset();
    // Each stored table carries its map number as a label, so a label read later tells which table
    // was selected. No database is needed.
    for (const int32_t map : kStoredMemMaps)
        params().storedTables[map].set(0, 0, C::Label, QString::number(map));

    struct Case {
        int32_t model;
        bool remote;
        int32_t map;
    };
    // Models 1, 8, 9, 11 and 19 use the model plus 11, so 8 gives 19. Models 20 and 26 share map
    // 31, 21 to 25 use 32 or, with the remote switch, 31, and 100 has a map of its own. Other
    // codes, such as -1, 10 or 101, fall back to 11.
    const Case cases[] = {
        {-1, false, 11}, {0, false, 11},  {10, false, 11}, {12, false, 11}, {18, false, 11}, {27, false, 11},
        {99, false, 11}, {101, false, 11}, {1, false, 12},  {8, false, 19},  {9, false, 20},  {11, false, 22},
        {19, false, 30}, {20, false, 31}, {26, false, 31}, {20, true, 31},  {26, true, 31},  {100, false, 100},
        {21, false, 32}, {22, false, 32}, {23, false, 32}, {24, false, 32}, {25, false, 32}, {21, true, 31},
        {22, true, 31},  {23, true, 31},  {24, true, 31},  {25, true, 31},  {-1, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << (c.remote ? " remote" : ""));
        EXPECT_EQ(MemMapByModel(c.model, c.remote), c.map);
        SetIsRemoteSwitch(c.remote);
        // Emptied so that a selection that does nothing cannot pass with the label of the case
        // before.
        params().gvParamTable = ParamTable{};
        SelectModelParamTable(c.model);
        EXPECT_EQ(params().gvParamTable.at(0, 0, C::Label).toText(), QString::number(c.map));
    }

    // Changes to the current table never reach the stored one.
    SelectModelParamTable(1);
    params().gvParamTable.set(0, 0, C::Label, QStringLiteral("edited"));
    SelectModelParamTable(1);
    EXPECT_EQ(params().gvParamTable.at(0, 0, C::Label).toText(), "12");
    ParamState::reset();
}

namespace {

// A table whose every row can be told apart: label "menu/row", and
// AddressDec and AddressDecNew derived from the place.
ParamTable distinctTable()
{
    ParamTable t;
    for (int m = 0; m < ParamTable::kMenus; ++m) {
        for (int r = 0; r < ParamTable::kRows; ++r) {
            t.set(m, r, C::Label, QStringLiteral("%1/%2").arg(m).arg(r));
            t.set(m, r, C::DataPosition, r * 10);
            // The numbers cannot collide, since a menu has fewer than 100 rows: menu 2 row 4 gets
            // 1204 here and 2204 as its new address.
            t.set(m, r, C::AddressDec, 1000 + m * 100 + r);
            t.set(m, r, C::AddressName, QStringLiteral("N%1/%2").arg(m).arg(r));
            t.set(m, r, C::resolution, 1);
            t.set(m, r, C::dataFormat, QStringLiteral("0"));
            t.set(m, r, C::AddressDecNew, 2000 + m * 100 + r);
            t.set(m, r, C::LabelSuffix, QStringLiteral(":"));
        }
    }
    // Quick Start row 4 becomes row 3; a table laid out once then shows 451 there.
    t.set(0, 4, C::AddressDecNew, QStringLiteral("451"));
    return t;
}

} // namespace

TEST(SonarSeriesLayout, RearrangesTheRowsOnce)
{
    ParamState::reset();
    const ParamTable before = distinctTable();
    params().gvParamTable = before;
    PatchSonarSeriesTable(0, 580.0f, 151);
    const ParamTable& t = params().gvParamTable;

    // Expected rows: copies of the original, with the changes of the layout.
    ParamTable expected = before;
    // copyRow takes the target first, then the source. The order matters because rows are read
    // before they are overwritten: menu 2 row 4 goes to Quick Start before its own menu closes up,
    // and Quick Start row 4 goes to row 3 before row 7 replaces it.
    expected.copyRow(0, 2, 2, 4);
    expected.copyRow(0, 3, 0, 4);
    expected.set(0, 3, C::Label, QStringLiteral("Damping"));
    expected.copyRow(0, 4, 0, 7);
    expected.copyRow(0, 5, 0, 8);
    expected.set(0, 5, C::Label, QStringLiteral("Fail Time"));
    expected.set(0, 5, C::resolution, 60);
    expected.set(0, 5, C::dataFormat, QStringLiteral("0.0"));
    expected.set(0, 5, C::LabelSuffix, QStringLiteral("(min)"));
    expected.copyRow(0, 6, 0, 10);
    expected.set(0, 6, C::min, 3);
    expected.set(0, 6, C::max, 5);
    // Rows 5 to 8 move up by one. Going upwards, each source still holds its original cells;
    // downwards, row 8 would be copied into all four.
    for (int r = 4; r <= 7; ++r)
        expected.copyRow(2, r, 2, r + 1);
    // Just AddressDec is cleared and AddressDecNew stays. This has to follow the copies, since row
    // 10 was the source of row 6. Row 23 is the first one left alone.
    for (int r = 9; r <= 22; ++r)
        expected.set(0, r, C::AddressDec, 0);
    for (int r = 8; r <= 14; ++r)
        expected.set(2, r, C::AddressDec, 0);
    expected.set(3, 16, C::AddressDec, 0);
    // Rows 7 and 8 of Quick Start keep the cells the layout does not set.
    const struct {
        int row;
        ParamColumn column;
        ParamCell value;
    } set[] = {
        {7, C::Label, QStringLiteral("Interface")}, {7, C::AddressDec, 57},
        {7, C::AddressDecNew, 57},                  {7, C::AddressName, QStringLiteral("Density")},
        {7, C::Units, 0},                           {7, C::resolution, 10},
        {7, C::min, 0},                             {7, C::max, 5},
        {7, C::dataFormat, 0},                      {7, C::Type, 1},
        {8, C::Label, QStringLiteral("Fine Adj")},  {8, C::AddressDec, 432},
        {8, C::AddressDecNew, 432},                 {8, C::AddressName, QStringLiteral("SearchFirst")},
        {8, C::Units, 1},                           {8, C::resolution, 7.5},
        {8, C::min, 0},                             {8, C::max, 100},
        {8, C::dataFormat, QStringLiteral("0.0")},  {8, C::Type, 0},
        {8, C::LabelSuffix, QStringLiteral("(%):")},
    };
    for (const auto& s : set)
        expected.set(0, s.row, s.column, s.value);

    for (int m = 0; m < ParamTable::kMenus; ++m)
        for (int r = 0; r < ParamTable::kRows; ++r)
            for (int c = 0; c < ParamTable::kColumns; ++c)
                ASSERT_EQ(t.at(m, r, c), expected.at(m, r, c)) << m << "/" << r << " column " << c;
    EXPECT_EQ(t.at(0, 2, C::Label).toText(), "2/4");
    EXPECT_EQ(t.at(0, 23, C::AddressDec), ParamCell(1023));
    EXPECT_EQ(t.at(0, 7, C::DataPosition), ParamCell(70));
    // The layout stores the number 0 here, where the table held the text "0" before.
    EXPECT_TRUE(t.at(0, 7, C::dataFormat).isNumber());

    // Quick Start row 3 now addresses 451: a second call changes nothing.
    PatchSonarSeriesTable(0, 600.0f, 151);
    // The 451 is stored as text here and as a number in the next test. Both forms have to be
    // recognised, or a second pass would move the rows again.
    EXPECT_EQ(params().gvParamTable, expected);
    ParamState::reset();
}

TEST(SonarSeriesLayout, OtherUnitsAreLeftAlone)
{
    ParamState::reset();
    ParamTable before = distinctTable();
    // Puts back the regular address 2000 + 4 in place of 451, so the table is an ordinary one and
    // the arguments alone decide.
    before.set(0, 4, C::AddressDecNew, 2004);
    // Each case differs from the matching 0, 580 and 151 in one value. 579.99 shows that the
    // version is not rounded up to 580.
    const struct {
        int32_t model;
        float version;
        int32_t frequency;
    } cases[] = {{1, 580.0f, 151}, {0, 579.0f, 151}, {0, 580.0f, 150}, {0, 579.99f, 151}};
    for (const auto& c : cases) {
        params().gvParamTable = before;
        PatchSonarSeriesTable(c.model, c.version, c.frequency);
        EXPECT_EQ(params().gvParamTable, before) << c.model << " " << c.version << " " << c.frequency;
    }
    // Now the arguments match, and it is the 451 in row 3 that marks the table as already laid
    // out.
    before.set(0, 3, C::AddressDecNew, 451);
    params().gvParamTable = before;
    PatchSonarSeriesTable(0, 580.0f, 151);
    EXPECT_EQ(params().gvParamTable, before);
    ParamState::reset();
}

TEST_F(MemoryMaps, DeviceTypeListJoinsMapsAboveUnitTypeOne)
{
    ASSERT_TRUE(ModelNoUpdate());
    // Without a match the list holds one row of four invalid values and is not empty, so a row
    // count alone does not show that device types were found.
    ASSERT_EQ(params().gvModelTypeRows.size(), 1);
    EXPECT_EQ(params().gvModelTypeRows[0].size(), 4);
    for (const QVariant& v : params().gvModelTypeRows[0])
        EXPECT_FALSE(v.isValid());

    {
        Database db;
        ASSERT_TRUE(db.openFile(dir.filePath("KeltavoxData.mdb"), Database::Mode::ReadWrite));
        // Map 12 has unit type 1 and must drop out of the join, while 11 and 22 with types 2 and 3
        // stay.
        for (const auto& [map, unitType] : {std::pair{11, 2}, {12, 1}, {22, 3}})
            ASSERT_TRUE(db.exec("INSERT INTO MemMap_tbl (MemMapID, UnitType) VALUES (?, ?)", {map, unitType}));
        ASSERT_TRUE(db.exec("INSERT INTO DeviceType_tbl (MemMapId, TypeName, ModelNo, ConvNo) VALUES"
                            " (11, 'Level', 0, 1), (12, 'Sonar', 1, 0), (22, 'GWR', 11, 2)"));
    }
    QString why;
    ASSERT_TRUE(ModelNoUpdate(&why)) << why.toStdString();
    QList<QVariantList> rows = params().gvModelTypeRows;
    // A copy is sorted, so the checks below do not depend on the order in which the rows were
    // read.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0].toInt() < b[0].toInt(); });
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantList{11, "Level", 0, 1}));
    EXPECT_EQ(rows[1], (QVariantList{22, "GWR", 11, 2}));

    // A failing database leaves the list as it was.
    ASSERT_TRUE(QFile::remove(dir.filePath("KeltavoxData.mdb")));
    EXPECT_FALSE(ModelNoUpdate(&why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(params().gvModelTypeRows.size(), 2);
}
