// Sanity checks over the generated Data database: the memory maps and the reference
// tables the program reads. The screens address rows by their rank and read them in
// register blocks, so the checks pin the rows and blocks they rely on.
#include "TestPaths.h"
#include "core/Names.h"
#include "params/RegisterMap.h"
#include "platform/system/Database.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <map>
#include <vector>

using namespace vz;

namespace {

// A displayed row of MemMapData_tbl as the tests see it. All fields but row are copied from table
// columns by SetUpTestSuite; row is worked out there from the order of the rows. Hidden rows
// (Display = 0) are never held in this form.
struct MapRow {
    int map = 0;
    int menu = 0;
    int row = 0; // rank among the displayed rows of the menu: the screen row
    // Sort key inside the menu, not the screen row. Gaps are harmless because the rank closes
    // them: positions 0, 2 and 5 become rows 0, 1 and 2.
    int dataPosition = 0;
    QString label;
    // Register on the old map; addressDecNew below is the register on the new map. The two often
    // differ, so a check must choose the one that belongs to the firmware it describes.
    qint64 addressDec = 0;
    qint64 addressDecNew = 0;
    int units = 0;
    int protection = 0;
    // Factor from the shown value to the raw register value: raw = value x resolution. With 1000,
    // a shown 1.234 is held as 1234.
    double resolution = 0;
    double min = 0;
    double max = 0;
    QString format;
    // Position of the row's first byte in a block reply. The checks treat 2 or less as "has no
    // place in a reply", because register 0 of a block already sits at 3.
    qint64 stringPos = 0;
    // 1 marks a row whose register holds an index into a choice list; 0 is the other value the
    // checks accept.
    int type = 0;
    // Size of the raw value: 2 bytes take one register, 4 bytes take two.
    int bytes = 2;
};

// Builds the text that names a row in failure messages. The label is put in last, so a percent
// sign followed by a digit in a label can't be taken for the place of a later argument.
std::string where(const MapRow& r)
{
    return QStringLiteral("map %1 menu %2 row %3 '%4'").arg(r.map).arg(r.menu).arg(r.row).arg(r.label).toStdString();
}

// Must stay in ascending order: it is compared as a whole with a query sorted by MemMapID. A map
// added to the database has to be added here too.
const std::vector<int> kAllMaps = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 30, 31, 32, 100};
// Level transmitters: the maps with Quick Start, Transducer Set-up, Tracking, Factory,
// diagnostics slots and Info rows of the transmitter screens.
const std::vector<int> kTransmitterMaps = {11, 12, 13, 14, 15, 22, 30};
// Maps whose models open the Tracking screen (every model but the link modem and the switches).
const std::vector<int> kTrackingMaps = {11, 12, 13, 14, 15, 18, 19, 22, 30};

// Fixture that reads the displayed rows once and shares them, grouped by map and menu, with all
// tests below. Tests that need other tables or hidden rows go through query() instead. After
// set-up the tests only read the shared rows, so they don't depend on the order they run in.
class DataDatabase : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so the table is read a
    // single time. It returns void because the ASSERT macros leave the function with a plain
    // return.
    static void SetUpTestSuite()
    {
        Database db;
        ASSERT_TRUE(db.openFile(vzTestPath(VZ_TEST_DATA_DB), Database::Mode::ReadOnly)) << db.errorText().toStdString();
        // The ORDER BY decides each row's rank, and so the screen row that all later checks use.
        // ID comes last to settle equal DataPosition values the same way on every run. The
        // selected columns are read by position below, so the list and the v[0] to v[14] reads
        // must change together.
        const auto r = db.query(QStringLiteral(
            "SELECT MemMapID, Parameter, DataPosition, Label, AddressDec, AddressDecNew, Units, Protection,"
            " resolution, min, max, dataFormat, StringPos, Type, Bytes FROM MemMapData_tbl WHERE Display <> 0"
            " ORDER BY MemMapID, Parameter, DataPosition, ID"));
        ASSERT_TRUE(r.has_value()) << db.errorText().toStdString();
        for (const QVariantList& v : r->rows) {
            MapRow m;
            m.map = v[0].toInt();
            m.menu = v[1].toInt();
            m.dataPosition = v[2].toInt();
            m.label = v[3].toString();
            m.addressDec = v[4].toLongLong();
            m.addressDecNew = v[5].toLongLong();
            m.units = v[6].toInt();
            m.protection = v[7].toInt();
            m.resolution = v[8].toDouble();
            m.min = v[9].toDouble();
            m.max = v[10].toDouble();
            m.format = v[11].toString();
            m.stringPos = v[12].toLongLong();
            m.type = v[13].toInt();
            m.bytes = v[14].toInt();
            // Indexing with operator[] creates the empty list when the first row of a map and menu
            // arrives. The reference must be taken before the rank is set, since the rank comes
            // from this list's length.
            auto& list = menus()[{m.map, m.menu}];
            // The length before the push is the rank: the third displayed row of a menu finds two
            // rows in the list and gets row 2. Setting it after push_back would change only the
            // local copy.
            m.row = int(list.size());
            list.push_back(m);
        }
    }

    // Holds the shared rows, keyed by map and menu. The function-local static is created on first
    // use, which here is during set-up. Operator[] on the result would add an empty menu for an
    // unknown key, so tests look rows up through menu() or at().
    static std::map<std::pair<int, int>, std::vector<MapRow>>& menus()
    {
        static std::map<std::pair<int, int>, std::vector<MapRow>> m;
        return m;
    }
    // Looks a menu up without adding it. An unknown map or menu gives a shared empty list, so
    // callers can loop over it or take its size; a loop over it runs zero times and reports
    // nothing, which is why tests that need rows also check a count or a pointer.
    static const std::vector<MapRow>& menu(int map, int menuNo)
    {
        static const std::vector<MapRow> none;
        const auto it = menus().find({map, menuNo});
        return it == menus().end() ? none : it->second;
    }
    // Returns the row of the given rank, or null when the menu is missing or the rank is negative
    // or past the end. The pointer leads into the shared list and stays valid because no rows are
    // added after set-up. Callers assert it is not null before they read it.
    static const MapRow* at(int map, int menuNo, int row)
    {
        const auto& m = menu(map, menuNo);
        return row >= 0 && row < int(m.size()) ? &m[size_t(row)] : nullptr;
    }
    // Runs one statement on a read-only connection of its own that closes on return. The result is
    // handed back by value, so it outlives the connection. Callers see an empty optional both when
    // the file can't be opened and when the statement fails, and must test it before reading rows.
    static std::optional<ResultSet> query(const QString& sql)
    {
        Database db;
        if (!db.openFile(vzTestPath(VZ_TEST_DATA_DB), Database::Mode::ReadOnly))
            return std::nullopt;
        return db.query(sql);
    }
};

TEST_F(DataDatabase, EveryMapIsListedAndHasDisplayedRows)
{
    // Reads the list of maps itself, not their rows, so that a map with no displayed rows is still
    // noticed by the second half of the test.
    const auto r = query(QStringLiteral("SELECT MemMapID FROM MemMap_tbl ORDER BY MemMapID"));
    ASSERT_TRUE(r.has_value());
    std::vector<int> listed;
    for (const QVariantList& v : r->rows)
        listed.push_back(v[0].toInt());
    // Comparing whole vectors catches a missing map, an extra one and a repeated ID in one step.
    EXPECT_EQ(listed, kAllMaps);
    for (int map : kAllMaps) {
        int rows = 0;
        // The key is map then menu, so the rows of a map are spread over several lists and have to
        // be summed. A map whose rows are all hidden totals 0 and fails.
        for (const auto& [key, list] : menus())
            if (key.first == map)
                rows += int(list.size());
        EXPECT_GT(rows, 0) << "map " << map;
    }
}

// What the table loader accepts and what a register can carry.
TEST_F(DataDatabase, EveryRowFitsTheTableAndItsRegister)
{
    // The number formats allowed, from no decimals to three. The comparison is by exact text, so a
    // form such as "0.0000" or an empty format fails.
    const QSet<QString> formats = {"0", "0.0", "0.00", "0.000"};
    for (const auto& [key, list] : menus()) {
        // At most 36 rows, which are ranks 0 to 35.
        EXPECT_LE(list.size(), 36u) << "map " << key.first << " menu " << key.second;
        // Starts afresh for each menu: the same DataPosition may occur in two menus, but twice in
        // one menu would leave the order of those rows to their ID alone.
        QSet<int> positions;
        for (const MapRow& r : list) {
            SCOPED_TRACE(where(r));
            EXPECT_TRUE(r.menu >= 0 && r.menu <= 12);
            EXPECT_FALSE(r.label.trimmed().isEmpty());
            EXPECT_FALSE(positions.contains(r.dataPosition)) << "DataPosition " << r.dataPosition << " twice";
            positions.insert(r.dataPosition);
            // Register addresses are 16-bit numbers on both maps, so 65535 is the highest one that
            // can be asked for. 0 is allowed; several rows pinned further down have it.
            EXPECT_TRUE(r.addressDec >= 0 && r.addressDec <= 65535);
            EXPECT_TRUE(r.addressDecNew >= 0 && r.addressDecNew <= 65535);
            EXPECT_TRUE(formats.contains(r.format)) << r.format.toStdString();
            EXPECT_TRUE(r.type == 0 || r.type == 1);
            // A resolution of zero would turn every shown value into raw 0, and a negative one
            // would turn the limits round.
            EXPECT_GT(r.resolution, 0.0);
            EXPECT_LE(r.min, r.max);
            // Limits are in shown units (kelvin for temperatures): raw = value x resolution
            // must fit the row's registers.
            EXPECT_TRUE(r.bytes == 2 || r.bytes == 4);
            // Registers are taken as unsigned, so the smallest raw value may not fall below zero.
            // Resolution is above zero, which makes this a check on the sign of min.
            EXPECT_GE(r.min * r.resolution, 0.0) << "no signed rows";
            // A two-byte row with max 30 and resolution 1000 reaches raw 30000 and fits; with max
            // 70 it would reach 70000, above 65535, and would need four bytes. The small margin
            // absorbs rounding in the floating-point product.
            EXPECT_LE(r.max * r.resolution, (r.bytes == 4 ? 4294967295.0 : 65535.0) + 1e-6);
            // A block reply position is 3 + 2k for register k of the block.
            if (r.stringPos > 2) {
                // Since 3 + 2k is odd for any k, an even position would start in the middle of a
                // register. Register 5 of a block, for example, starts at 13.
                EXPECT_EQ(r.stringPos % 2, 1);
                // k = 124 is the last register of a block of 125, which puts the highest allowed
                // position at 251.
                EXPECT_LE(r.stringPos, 3 + 2 * 124);
            }
        }
    }
}

// The Advance Functions window writes its trims, restart levels and AutoTrim commands to
// fixed registers of every model it serves (all but the link modem and the switches). A
// parameter row on one of them would be overwritten by a trim, or would overwrite the trim
// data: no row of those maps, shown or hidden, on either register map, may touch one.
TEST_F(DataDatabase, NoParameterSharesAServiceRegister)
{
    // A register that the window writes, and the maps on which it does so. The number is kept for
    // both register maps because a row has an address on each.
    struct ServiceRegister {
        const char* name;
        MapVariant reg;
        std::vector<int> maps; // empty: every map the window serves
        // Maps to leave out even if the list above would let them in. With both lists empty the
        // register is checked on every served map.
        std::vector<int> except;
    };
    // Where a pair repeats a constant, the register has the same number on the old and the new
    // map; the other entries bring their own pair. The second pair of trims concerns maps 12 and
    // 30 only. Map 22 is taken out of the temperature trim and has the TDR one in its place, so
    // the two entries must be changed together.
    const std::vector<ServiceRegister> services = {
        {"command", {RegCommand, RegCommand}, {}, {}},
        {"4mA trim", {RegTrim4mA, RegTrim4mA}, {}, {}},
        {"20mA trim", {RegTrim20mA, RegTrim20mA}, {}, {}},
        {"4mA trim 2", {RegTrim4mA2, RegTrim4mA2}, {12, 30}, {}},
        {"20mA trim 2", {RegTrim20mA2, RegTrim20mA2}, {12, 30}, {}},
        {"temperature trim", RegTxTempTrim, {}, {22}},
        {"TDR temperature trim", {RegTdrTempTrim, RegTdrTempTrim}, {22}, {}},
        {"restart level", RegRestartLevel, {}, {}},
        {"AutoTrim command", RegMapCommand, {}, {}},
        {"AutoTrim status", RegMapStatus, {}, {}},
    };
    // The full map list without 16, 31 and 32. A new map that the window serves must be added
    // here, or its rows are passed over.
    const std::vector<int> servedMaps = {11, 12, 13, 14, 15, 17, 18, 19, 20, 22, 30, 100};
    // Has no condition on Display, unlike the shared rows: a hidden row can collide with a service
    // register too. That is why this test queries the table itself.
    const auto r = query(QStringLiteral(
        "SELECT MemMapID, Parameter, Label, AddressDec, AddressDecNew, Bytes FROM MemMapData_tbl"));
    ASSERT_TRUE(r.has_value());
    // Tells whether a row that starts at register first takes up register reg. Four bytes from 62
    // cover 62 and 63 but not 64; two bytes cover 62 alone. The qMax keeps the span at one
    // register or more when the size is below 2, since bytes / 2 would then be 0 and nothing could
    // match.
    const auto covers = [](qint64 first, int bytes, int reg) { return reg >= first && reg < first + qMax(1, bytes / 2); };
    int checked = 0;
    for (const QVariantList& v : r->rows) {
        const int map = v[0].toInt();
        if (std::find(servedMaps.begin(), servedMaps.end(), map) == servedMaps.end())
            continue;
        // Counts the rows really compared, for the check at the end of the test.
        ++checked;
        const int bytes = v[5].toInt();
        for (const ServiceRegister& s : services) {
            // A filled list limits the register to those maps; an empty one sets no limit.
            if (!s.maps.empty() && std::find(s.maps.begin(), s.maps.end(), map) == s.maps.end())
                continue;
            if (std::find(s.except.begin(), s.except.end(), map) != s.except.end())
                continue;
            // Names the row from the query's own columns, because where() needs a MapRow and
            // hidden rows have none.
            const std::string row = QStringLiteral("map %1 menu %2 '%3'").arg(map).arg(v[1].toInt()).arg(v[2].toString()).toStdString();
            // Each address is held against the register number of its own map: column 4 is the new
            // address, column 3 the old one. Crossing them would compare numbers from different
            // layouts.
            EXPECT_FALSE(covers(v[4].toLongLong(), bytes, s.reg.newMap)) << row << " on the " << s.name << " register " << s.reg.newMap;
            EXPECT_FALSE(covers(v[3].toLongLong(), bytes, s.reg.oldMap)) << row << " on the " << s.name << " register " << s.reg.oldMap << " (old map)";
        }
    }
    // Without this floor an empty table, or a served list that matches no map, would let the test
    // pass with nothing compared.
    EXPECT_GT(checked, 500);
}

// Works in both directions. First every row marked as a choice list must look like an index, then
// each row that a screen fills with a list must carry the mark. Either half alone would miss a row
// marked by mistake or one left unmarked.
TEST_F(DataDatabase, ChoiceListRowsAreMarkedAndHoldAListIndex)
{
    for (const auto& [key, list] : menus())
        for (const MapRow& r : list) {
            // Only marked rows are held to the index rules; the others may have scaling, units and
            // fractions.
            if (r.type != 1)
                continue;
            SCOPED_TRACE(where(r));
            // An index is stored as it is. Any other resolution would scale it, so that entry 3
            // would no longer be raw 3, and a unit would have no meaning.
            EXPECT_EQ(r.resolution, 1.0);
            EXPECT_EQ(r.units, 0);
            EXPECT_GE(r.min, 0.0);
            // The last index must be a whole number.
            EXPECT_EQ(r.max, std::floor(r.max));
            // Indexes run from 0 to 15 at most, which allows sixteen entries.
            EXPECT_LE(r.max, 15.0);
        }
    // Rows that the screens fill with their own lists.
    struct Case { int menu, row; const char* what; };
    // Menu and row for each map; the text only explains a failure and is not compared with the
    // label. Rows are ranks, so showing or hiding one row moves all rows after it: one more
    // displayed row at the top of menu 0 would push map 11's "application" from row 2 to row 3,
    // and the check would then look at a different row.
    const std::map<int, std::vector<Case>> lists = {
        {11, {{0, 2, "application"}, {0, 7, "fail-safe"}, {0, 10, "display mode"}, {1, 0, "speed"}, {1, 1, "protocol"},
              {1, 2, "relay 1"}, {1, 17, "analog"}, {2, 14, "sensor"}, {3, 15, "sensor"}, {4, 16, "sensor"}, {5, 12, "sensor"}}},
        {12, {{0, 2, "application 1"}, {0, 7, "fail-safe"}, {0, 10, "display mode"}, {0, 13, "application 2"},
              {0, 14, "density 1"}, {0, 15, "density 2"}, {1, 5, "analog"}, {1, 6, "actuator"}}},
        {13, {{0, 0, "display mode"}, {0, 4, "fail-safe"}, {1, 18, "analog"}}},
        {14, {{0, 2, "materials"}, {0, 7, "fail-safe"}, {0, 10, "display mode"}, {1, 17, "analog"}}},
        {15, {{0, 2, "materials"}, {0, 7, "fail-safe"}, {0, 10, "display mode"}, {1, 2, "pump relay"}, {1, 5, "pump number"}}},
        {22, {{0, 2, "fail-safe"}, {0, 4, "application"}, {0, 9, "display mode"}, {4, 1, "cable type"}}},
        {30, {{0, 2, "materials"}, {0, 7, "fail-safe"}, {0, 8, "fail-safe 2"}, {0, 10, "display mode"},
              {0, 13, "materials 2"}, {1, 18, "analog 2"}, {2, 11, "sensor"}}},
        {16, {{0, 0, "APN"}, {0, 3, "comms mode"}, {0, 4, "GSM band"}, {0, 5, "3G band"}, {1, 0, "speed"},
              {1, 1, "server port"}, {1, 2, "modem baud"}, {1, 3, "port use"}, {1, 4, "wiring"}, {1, 5, "access"}}},
        {17, {{1, 0, "speed"}, {1, 1, "protocol"}, {1, 2, "relay 1"}, {1, 6, "relay 5"}}},
        {18, {{0, 2, "materials"}, {0, 7, "fail-safe"}, {0, 10, "display mode"}, {1, 2, "relay 1"}}},
        {19, {{0, 2, "flow element"}, {0, 7, "fail-safe"}, {0, 10, "display mode"}, {0, 12, "calculation mode"},
              {1, 0, "speed"}, {1, 2, "relay 1"}, {1, 6, "relay 5"}, {1, 17, "analog"}}},
        {20, {{1, 0, "speed"}, {1, 2, "relay 1"}}},
        {31, {{0, 0, "fail-safe relay mode"}, {0, 1, "auto/manual"}, {0, 8, "on multiplier"}, {0, 9, "off multiplier"},
              {0, 10, "span"}, {0, 13, "remote/master/slave"}, {0, 14, "speed"}, {0, 15, "protocol"}, {0, 16, "type"},
              {0, 23, "relay-2 function"}, {0, 27, "application"}, {1, 0, "speed"}, {1, 2, "auto/manual"},
              {1, 11, "span"}, {1, 12, "remote/master/slave"}, {3, 3, "switch kind"}, {4, 13, "display kind"},
              {4, 15, "operating mode"}}},
        {32, {{0, 0, "fail-safe relay mode"}, {0, 1, "auto/manual"}, {0, 8, "on multiplier"}, {0, 9, "off multiplier"},
              {0, 10, "span"}, {0, 14, "speed"}, {0, 15, "protocol"}, {0, 16, "type"}, {0, 27, "application"},
              {1, 2, "auto/manual"}, {1, 11, "span"}, {3, 3, "switch kind"}, {4, 13, "operating mode"}}},
        {100, {{0, 2, "materials"}}},
    };
    for (const auto& [map, cases] : lists)
        for (const Case& c : cases) {
            const MapRow* r = at(map, c.menu, c.row);
            // A missing row ends the whole test, since the next line reads through the pointer. A
            // row with the wrong type is only recorded, and the loop goes on to the next case.
            ASSERT_NE(r, nullptr) << "map " << map << " menu " << c.menu << " row " << c.row << " " << c.what;
            EXPECT_EQ(r->type, 1) << where(*r) << " " << c.what;
        }
}

// Rows the screens name by index, label or register.
TEST_F(DataDatabase, FixedRowsTheScreensKeyOn)
{
    // One pinned row. A null label or a negative register means "not checked", while 0 is a real
    // value to compare. So {11, 0, 4, nullptr, 451, -1} checks only the new register, and {11, 10,
    // 8, nullptr, -1, 0} only that the old register is 0.
    struct Fixed { int map, menu, row; const char* label; qint64 reg; qint64 oldReg; };
    // Each entry ties a rank to what must be found there, so a row inserted, hidden or moved in
    // the table shows up as a wrong label or register. Labels are compared letter for letter,
    // capitals included: "Threshold" and "THRESHOLD 2" are different rows of the same menu.
    const std::vector<Fixed> fixed = {
        // Quick Start: levels in the block, the sonar-series marker, the display mode.
        {11, 0, 0, "Low Level", 12, 12}, {11, 0, 1, "Hi Level", 13, 13}, {11, 0, 4, nullptr, 451, -1},
        {11, 0, 10, nullptr, 19, 19}, {11, 0, 11, nullptr, 10, 0}, {11, 0, 12, nullptr, 11, 0},
        {11, 0, 13, nullptr, 74, 0}, {11, 0, 14, nullptr, 75, 0}, {11, 0, 15, nullptr, 0, 0}, {11, 0, 16, nullptr, 0, 0},
        {22, 0, 9, nullptr, 19, -1}, {22, 0, 10, nullptr, 20, -1}, {22, 0, 15, nullptr, 0, 0}, {22, 0, 16, nullptr, 0, 0},
        {12, 0, 11, nullptr, 10, -1}, {12, 0, 12, nullptr, 11, -1}, {12, 0, 13, nullptr, 70, -1},
        {30, 0, 11, nullptr, 10, -1}, {30, 0, 12, nullptr, 11, -1}, {13, 0, 0, nullptr, 19, -1},
        // Output Adjustment: speed register, the analog row.
        {11, 1, 0, nullptr, 66, 29}, {11, 1, 17, "Analog", 63, 25}, {12, 1, 5, "Analog", 63, -1},
        {13, 1, 18, "Analog", 63, -1}, {30, 1, 17, "Analog", 63, -1},
        // Transducer Set-up: GN4, Empty Dist, map used, the sonar channel registers.
        {11, 2, 0, nullptr, 447, 265}, {11, 2, 3, "Threshold", 450, -1}, {11, 2, 4, nullptr, 452, -1},
        {11, 2, 7, "THRESHOLD 2", 456, -1}, {11, 2, 10, "MapUsed", 457, 276}, {11, 2, 14, nullptr, 103, 0},
        {12, 2, 0, nullptr, 447, -1}, {12, 2, 3, nullptr, 450, -1}, {12, 2, 9, nullptr, 461, -1},
        {12, 2, 10, nullptr, 445, -1}, {12, 2, 11, nullptr, 463, -1}, {12, 2, 12, nullptr, 462, -1},
        {12, 2, 13, nullptr, 457, -1}, {12, 2, 14, nullptr, 460, -1}, {12, 2, 15, nullptr, 469, -1},
        {13, 2, 10, "MapUsed", 457, -1}, {14, 2, 10, "MapUsed", 457, -1}, {15, 2, 10, "MapUsed", 457, -1},
        {30, 2, 10, "MapUsed", 457, -1}, {30, 2, 11, nullptr, 103, 0},
        // Tracking: sensor row, echo count, search-first register of the sonar layout.
        {11, 3, 0, nullptr, 432, -1}, {11, 3, 15, nullptr, 103, 0}, {11, 3, 16, nullptr, 89, -1},
        {12, 3, 13, nullptr, 89, -1}, {13, 3, 13, nullptr, 89, -1}, {14, 3, 13, nullptr, 89, -1}, {15, 3, 13, nullptr, 89, -1},
        {18, 3, 13, nullptr, 89, -1}, {19, 3, 13, nullptr, 89, -1},
        // Version-gated row A, read alone: row 12, row 11 on model 2 (inside its first block).
        {12, 3, 12, nullptr, 471, -1}, {14, 3, 12, nullptr, 471, -1}, {15, 3, 12, nullptr, 471, -1},
        {18, 3, 12, nullptr, 471, -1}, {19, 3, 12, nullptr, 471, -1}, {13, 3, 11, nullptr, 443, -1},
        // Map Echo reads row 10 again on the guided-wave radar.
        {22, 3, 10, "Map Dist", 439, -1},
        // Switch kinds read rows 0 to 5 alone; row 3 is the kind's choice row.
        {31, 3, 3, "Probe Type", 79, -1}, {31, 3, 5, nullptr, 423, -1}, {32, 3, 3, "Probe Type", 79, -1}, {32, 3, 5, nullptr, 23, -1},
        // Factory: the model-0 slope rows, the TDR test mode and cable rows.
        {11, 4, 1, "SLOPE MIN", 419, -1}, {11, 4, 2, "SLOPE DIST", 420, -1}, {11, 4, 16, nullptr, 103, 0},
        {22, 4, 1, nullptr, 406, -1}, {22, 4, 5, "Test Mode", 447, -1}, {22, 4, 6, nullptr, 449, -1},
        // Diagnostics: live block registers and the sensor-number box.
        {11, 5, 8, nullptr, 123, 123}, {11, 5, 9, nullptr, 124, 124}, {11, 5, 12, nullptr, 103, -1},
        // Info: serial, type word, transducer frequency and ID.
        {11, 10, 0, nullptr, 1, 1}, {11, 10, 1, nullptr, 2, 3}, {11, 10, 5, nullptr, 402, 251}, {11, 10, 7, nullptr, 404, 253},
        {11, 10, 8, nullptr, -1, 0}, {30, 10, 8, nullptr, 401, 401},
        // Pump Control block from 8.
        {11, 12, 0, nullptr, 8, -1}, {11, 12, 3, nullptr, 11, -1}, {15, 12, 0, nullptr, 8, -1}, {22, 12, 0, nullptr, 8, -1},
        {15, 12, 7, "Adv Ctrls", -1, -1}, {15, 12, 10, "Dir Flags", -1, -1}, {22, 12, 7, "Adv Ctrls", -1, -1},
        {22, 12, 10, "Dir Flags", -1, -1},
        // Link modem: the window's own rows, the speed register, the brand row never read by the row routines.
        {16, 0, 1, nullptr, 84, -1}, {16, 0, 2, nullptr, 13, -1}, {16, 1, 0, nullptr, 66, -1},
        {16, 10, 1, nullptr, 2, -1}, {16, 10, 8, "Company", 0, -1},
        // Flow transmitter: levels, display mode, Max Flow, the element rows kept unwritten, set points.
        {19, 0, 0, "Low Level", 12, -1}, {19, 0, 1, "Hi Level", 13, -1}, {19, 0, 10, nullptr, 19, -1},
        {19, 0, 13, "Max Flow", 2015, -1}, {19, 0, 14, nullptr, 2007, 0}, {19, 0, 15, nullptr, 2003, 0},
        {19, 0, 16, nullptr, 2008, 0}, {19, 0, 17, nullptr, 2004, 0}, {19, 0, 19, nullptr, 2010, 0},
        {19, 1, 7, nullptr, 35, -1}, {19, 1, 16, nullptr, 44, -1}, {19, 1, 17, "Analog", 63, -1},
        {19, 5, 0, nullptr, 125, -1}, {19, 6, 2, "Threshold(V)", -1, -1}, {19, 10, 1, nullptr, 2, -1}, {19, 10, 5, nullptr, 402, -1},
        // Switch set-up window, remote numbering: switch points, ProbeCal, probe log, the labels the window keys on.
        {31, 0, 3, nullptr, 435, -1}, {31, 0, 4, nullptr, 436, -1}, {31, 0, 8, "On DIV", -1, -1}, {31, 0, 9, "Off DIV", -1, -1},
        {31, 0, 11, nullptr, 428, -1}, {31, 0, 12, "Thresh Digit (V)", -1, -1}, {31, 0, 18, nullptr, 445, -1},
        {31, 0, 19, nullptr, 446, -1}, {31, 0, 22, nullptr, 428, -1}, {31, 0, 25, "GainMax", 483, -1},
        {31, 0, 26, "Recover Inc", 482, -1}, {31, 0, 28, "Gain", 467, -1}, {31, 0, 29, nullptr, 481, 0}, {31, 0, 30, nullptr, -1, 0},
        {31, 1, 3, nullptr, 435, -1}, {31, 1, 4, nullptr, 436, -1}, {31, 1, 7, nullptr, 445, -1}, {31, 1, 13, nullptr, 444, -1},
        {31, 2, 1, nullptr, 4007, -1}, {31, 2, 5, nullptr, 4016, -1}, {31, 2, 11, nullptr, 4021, -1},
        {31, 4, 1, "ProbeCal", 428, -1}, {31, 4, 11, nullptr, 432, -1}, {31, 4, 15, nullptr, 443, -1},
        {31, 10, 1, nullptr, 2, -1}, {31, 10, 5, nullptr, 402, -1}, {31, 10, 9, nullptr, 402, 0}, {31, 10, 12, "Company", 0, -1},
        // Smart switches: the same rows 400 lower, GainMax and Recover Inc hidden until the window opens them.
        {32, 0, 3, nullptr, 35, -1}, {32, 0, 4, nullptr, 36, -1}, {32, 0, 8, "On DIV", -1, -1}, {32, 0, 9, "Off DIV", -1, -1},
        {32, 0, 11, nullptr, 28, -1}, {32, 0, 18, nullptr, 45, -1}, {32, 0, 19, nullptr, 46, -1}, {32, 0, 22, nullptr, 28, -1},
        {32, 0, 25, nullptr, 83, 0}, {32, 0, 26, nullptr, 82, 0}, {32, 0, 29, nullptr, 481, 0},
        {32, 1, 3, nullptr, 35, -1}, {32, 1, 7, nullptr, 45, -1}, {32, 1, 13, nullptr, 44, -1},
        {32, 4, 1, "ProbeCal", 28, -1}, {32, 4, 11, nullptr, 32, -1}, {32, 10, 1, nullptr, 2, -1}, {32, 10, 8, "Company", 0, -1},
        // Unit kind 100, the table in force until a unit is identified.
        {100, 0, 0, "Low Level", 12, -1}, {100, 10, 1, nullptr, 2, -1},
    };
    for (const Fixed& f : fixed) {
        const MapRow* r = at(f.map, f.menu, f.row);
        ASSERT_NE(r, nullptr) << "map " << f.map << " menu " << f.menu << " row " << f.row;
        // Has to follow the null check, because building the trace text reads the row.
        SCOPED_TRACE(where(*r));
        if (f.label) {
            EXPECT_EQ(r->label, QString::fromLatin1(f.label));
        }
        // Tests for zero or above, not just above zero, so that rows expected at register 0 are
        // compared as well.
        if (f.reg >= 0) {
            EXPECT_EQ(r->addressDecNew, f.reg);
        }
        if (f.oldReg >= 0) {
            EXPECT_EQ(r->addressDec, f.oldReg);
        }
    }
    for (int map : kTransmitterMaps) {
        SCOPED_TRACE(map);
        // Info row 1 is the type word, row 5 the transducer frequency.
        ASSERT_NE(at(map, 10, 5), nullptr);
        // Ranks have no gaps, so row 5 being present means row 1 is too, and at() can't return
        // null here.
        EXPECT_EQ(at(map, 10, 1)->addressDecNew, 2);
        // Thirteen rows, ranks 0 to 12, on each transmitter map.
        EXPECT_EQ(menu(map, 10).size(), 13u);
        // Labels the screens compare.
        int analog = 0, threshold = 0, thresholdV = 0, sensitivity = 0;
        // Each comparison adds 1 or 0, giving the number of matching labels. Here spaces at the
        // ends and capitals are ignored.
        for (const MapRow& r : menu(map, 1))
            analog += r.label.trimmed().toLower() == "analog";
        // Exact match, so "THRESHOLD 2" is not counted as a second threshold row.
        for (const MapRow& r : menu(map, 2))
            threshold += r.label == "Threshold";
        // Both labels are found as part of a longer text, the first with its capitals, the second
        // without regard to them.
        for (const MapRow& r : menu(map, 6)) {
            thresholdV += r.label.contains("Threshold(V)");
            sensitivity += r.label.toLower().contains("sensitivity");
        }
        EXPECT_EQ(analog, 1);
        // Map 22 is the exception in all three checks: it has neither threshold row, but one
        // sensitivity row in menu 6, which the other maps must not have. Counting, instead of just
        // searching, also rejects a second row with the same label.
        EXPECT_EQ(threshold, map == 22 ? 0 : 1);
        EXPECT_EQ(thresholdV, map == 22 ? 0 : 1);
        EXPECT_EQ(sensitivity, map == 22 ? 1 : 0);
    }
    // The bit-word rows of the Tracking screen open their editor by label, one of each.
    for (int map : kTrackingMaps) {
        SCOPED_TRACE(map);
        int modeCntrl = 0, advFilter = 0;
        // Counts the two labels by exact text while it checks the ranks. None found would leave no
        // row to open the editor from, and two would make the label ambiguous.
        for (const MapRow& r : menu(map, 3)) {
            modeCntrl += r.label == "Mode Cntrl";
            advFilter += r.label == "AdvFilter";
            // Rank 24 is the last one shown, so the menu may hold at most 25 displayed rows.
            EXPECT_LE(r.row, 24) << where(r) << ": the screen shows rows 0 to 24";
        }
        EXPECT_EQ(modeCntrl, 1);
        EXPECT_EQ(advFilter, 1);
        ASSERT_NE(at(map, 3, 12), nullptr) << "row 12 decides whether the screen's read counts";
    }
    // Pump bit words: their editors write only the bits they have switches for.
    for (int map : {11, 15, 22}) {
        // Row 10 being present means row 7 is as well, so both reads below have a row to look at.
        ASSERT_NE(at(map, 12, 10), nullptr);
        // 127 is the value with bits 0 to 6 all set. The next line's 27 is 16 + 8 + 2 + 1, that is
        // bits 0, 1, 3 and 4, with bit 2 left out. An editor that gains or loses a switch needs a
        // matching maximum in the table.
        EXPECT_EQ(at(map, 12, 7)->max, 127.0) << "map " << map;
        EXPECT_EQ(at(map, 12, 10)->max, 27.0) << "map " << map;
    }
}

// Registers of the rows that each screen's block reads fill must lie in the block.
TEST_F(DataDatabase, BlockReadsCoverTheRowsTheyFill)
{
    // One block read: count registers from first, on the new map, and the screen rows whose values
    // are taken from it.
    struct Block { int map, menu, first, count; std::vector<int> rows; const char* what; };
    // The same menu may appear several times, because the read depends on firmware or model; each
    // entry is checked by itself. Map 11's Quick Start from 12 with 17 registers spans 12 to 28.
    // Its row 4, pinned above at 451, lies outside and is therefore not listed. The dual-sensor
    // read starts at 10 and so also reaches rows 11 and 12 at registers 10 and 11.
    const std::vector<Block> blocks = {
        {11, 0, 12, 17, {0, 1, 2, 3, 5, 7, 8, 9, 10}, "Quick Start"},
        {11, 0, 10, 17, {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12}, "Quick Start, dual sensor"},
        {11, 0, 12, 46, {0, 1, 7, 8, 10}, "Quick Start, sonar series before its layout"},
        {12, 0, 10, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Quick Start"},
        {12, 0, 12, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Quick Start before 3.74"},
        {13, 0, 12, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Quick Start"},
        {14, 0, 12, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Quick Start"},
        {15, 0, 12, 17, {0, 1, 2, 3, 5, 7, 8, 9, 10}, "Quick Start"},
        {22, 0, 12, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Quick Start"},
        {30, 0, 10, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Quick Start"},
        {11, 1, 35, 11, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "set points"},
        {12, 1, 35, 7, {7, 8, 9, 10, 11, 12}, "set points"},
        {12, 1, 45, 4, {13, 14, 15, 16}, "actuator block"},
        {14, 1, 35, 11, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "set points"},
        {30, 1, 35, 11, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "set points"},
        {11, 2, 447, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Transducer Set-up"},
        {12, 2, 447, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8}, "Transducer Set-up"},
        {13, 2, 447, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Transducer Set-up"},
        {14, 2, 447, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Transducer Set-up"},
        {15, 2, 447, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Transducer Set-up"},
        {22, 2, 417, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, "Transducer Set-up (rows decoded from the reply)"},
        {30, 2, 434, 30, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Transducer Set-up"},
        {11, 3, 432, 39, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Tracking"},
        {11, 3, 432, 14, {12, 13, 14}, "Tracking rows 12-14"},
        {12, 3, 432, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Tracking"},
        {13, 3, 432, 39, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Tracking"},
        {14, 3, 432, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Tracking"},
        {15, 3, 432, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Tracking"},
        {22, 3, 429, 14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "Tracking"},
        {30, 3, 418, 53, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "Tracking"},
        {30, 3, 32, 2, {14, 15}, "Tracking pair"},
        {30, 3, 421, 35, {16, 17, 18, 19, 20, 21, 22, 23}, "Tracking, transducer 2"},
        {18, 3, 432, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Tracking"},
        {19, 3, 432, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Tracking"},
        // The register pair from firmware 5.61: two registers from row 14's own register.
        {12, 3, 472, 2, {14, 15}, "Tracking pair"}, {13, 3, 472, 2, {14, 15}, "Tracking pair"},
        {14, 3, 472, 2, {14, 15}, "Tracking pair"}, {15, 3, 472, 2, {14, 15}, "Tracking pair"},
        {18, 3, 472, 2, {14, 15}, "Tracking pair"}, {19, 3, 472, 2, {14, 15}, "Tracking pair"},
        {11, 4, 418, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Factory"},
        {11, 4, 418, 50, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Factory from 5.78"},
        {12, 4, 418, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Factory"},
        {13, 4, 418, 50, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}, "Factory"},
        {13, 4, 15, 20, {13, 15, 16}, "Factory block from 15"},
        {14, 4, 418, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Factory"},
        {15, 4, 418, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Factory"},
        {22, 4, 443, 7, {0, 2, 3, 4, 5, 6}, "Factory"},
        {11, 5, 123, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "diagnostics"},
        {12, 5, 117, 27, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "diagnostics"},
        {13, 5, 123, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "diagnostics"},
        {14, 5, 123, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "diagnostics"},
        {15, 5, 123, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "diagnostics"},
        {22, 5, 123, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "diagnostics"},
        {30, 5, 117, 27, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "diagnostics"},
        {11, 12, 8, 4, {0, 1, 2, 3}, "Pump Control"},
        {15, 12, 8, 4, {0, 1, 2, 3}, "Pump Control"},
        {22, 12, 8, 4, {0, 1, 2, 3}, "Pump Control"},
        {16, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {17, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {18, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {18, 10, 401, 4, {4, 5, 6, 7}, "Info sensor block"},
        {20, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {100, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {17, 1, 35, 11, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "set points"},
        {18, 0, 12, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Quick Start"},
        {18, 5, 123, 21, {0, 1, 2, 3, 4, 5}, "diagnostics"},
        {19, 0, 12, 17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Quick Start"},
        {19, 1, 44, 11, {2, 3, 4, 5, 6}, "relay-mode block"},
        {19, 5, 120, 21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "diagnostics"},
        {19, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {19, 10, 401, 4, {4, 5, 6, 7}, "Info sensor block"},
        {100, 0, 12, 3, {0, 1, 2}, "Quick Start"},
        // Switch set-up window: words 12-50 and byte addresses 51-86 come from the amplifier block,
        // words 400-450 from the sensor block (55 registers from 414, from 428 on model 26).
        {31, 0, 12, 75, {0, 1, 8, 9, 10, 14, 15, 16, 27}, "set-up amplifier block"},
        {31, 0, 414, 55, {2, 3, 4, 5, 6, 7, 11, 12, 13, 17, 18, 19, 20, 21, 22, 23, 24}, "set-up sensor block"},
        {31, 0, 428, 55, {18, 19, 20, 21, 23, 24}, "set-up sensor block of model 26 (rows it does not lower)"},
        {32, 0, 12, 75, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 27}, "set-up amplifier block"},
        {31, 1, 435, 2, {3, 4}, "switch points"},
        {31, 1, 444, 7, {7, 8, 9, 10, 13}, "Output Adjustment block"},
        {32, 1, 35, 2, {3, 4}, "switch points"},
        {32, 1, 44, 7, {7, 8, 9, 10, 13}, "Output Adjustment block"},
        {31, 2, 4007, 16, {1, 2, 3, 4, 5, 6}, "Transducer Set-up of model 26"},
        {31, 2, 4001, 25, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, "Transducer Set-up of model 26"},
        {31, 4, 417, 32, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Factory, remote"},
        {31, 4, 421, 26, {0, 1, 2, 3}, "Factory, model 26"},
        {31, 4, 427, 22, {5, 6, 7, 8, 9, 10, 11, 12}, "Factory, model 26"},
        {31, 4, 19, 3, {13, 14}, "Factory, remote pair"},
        {32, 4, 17, 32, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Factory"},
        {31, 5, 121, 33, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "diagnostics"},
        {32, 5, 121, 33, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "diagnostics"},
        {31, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
        {31, 10, 401, 6, {4, 5, 6, 7, 8, 9, 10, 11}, "Info sensor block"},
        {32, 10, 0, 8, {0, 1, 2, 3}, "Info amplifier block"},
    };
    for (const Block& b : blocks)
        for (int row : b.rows) {
            // Uses the same rank lookup as the screens' row numbers, so a row that moved is
            // checked under its new neighbour's name and usually falls outside the block.
            const MapRow* r = at(b.map, b.menu, row);
            ASSERT_NE(r, nullptr) << b.what << " map " << b.map << " row " << row;
            // The range is half open: 11 registers from 35 are 35 to 45, and 46 is already
            // outside. A row beyond the end would have no bytes in the reply.
            EXPECT_TRUE(r->addressDecNew >= b.first && r->addressDecNew < b.first + b.count)
                << b.what << ": " << where(*r) << " register " << r->addressDecNew;
        }
    for (int map : kTransmitterMaps) {
        // The Info blocks: amplifier from 0 (1 on early model 0), sensor from 401.
        for (int row = 0; row < 4; ++row) {
            // Rows 0 to 3 must lie in registers 1 to 7. Register 0 is not accepted, because a read
            // that starts at 1 would miss it.
            const MapRow* r = at(map, 10, row);
            ASSERT_NE(r, nullptr);
            EXPECT_TRUE(r->addressDecNew >= 1 && r->addressDecNew <= 7) << where(*r);
        }
        for (int row = 4; row < 12; ++row) {
            const MapRow* r = at(map, 10, row);
            ASSERT_NE(r, nullptr);
            // Rows whose old address is 0 are passed over, as with row 8 of map 11. The others
            // must fall in the four registers 401 to 404, so several rows may share a register.
            if (r->addressDec > 0) {
                EXPECT_TRUE(r->addressDecNew >= 401 && r->addressDecNew <= 404) << where(*r);
            }
        }
    }
}

// The flow transmitter's diagnostics rows in the level view, which the flow view rewrites, and the
// rows the switches' compact view stacks: all inside the block that fills them.
TEST_F(DataDatabase, FlowAndSwitchDiagnosticsRowsTheViewsRewrite)
{
    // The properties of a row that the level view expects. Unlike the pinned rows above, it
    // includes units, scaling and format, because these decide how a raw number is shown.
    struct Row {
        int row;
        const char* label;
        int units;
        double resolution;
        const char* format;
    };
    // The three distance rows keep thousandths: resolution 1000 goes with three decimals, so raw
    // 1234 reads 1.234. The two counters are shown unscaled and without a unit.
    for (const Row& w : {Row{0, "Dist", 2, 1000, "0.000"}, Row{8, "Confirm", 0, 1, "0"}, Row{9, "Hold", 0, 1, "0"},
                         Row{10, "WinFw", 2, 1000, "0.000"}, Row{11, "WinBk", 2, 1000, "0.000"}}) {
        const MapRow* r = at(19, 5, w.row);
        ASSERT_NE(r, nullptr) << "row " << w.row;
        SCOPED_TRACE(where(*r));
        EXPECT_EQ(r->label, QString::fromLatin1(w.label));
        EXPECT_EQ(r->units, w.units);
        EXPECT_EQ(r->resolution, w.resolution);
        EXPECT_EQ(r->format, QString::fromLatin1(w.format));
    }
    // Exactly twelve rows, ranks 0 to 11. An extra row would have no entry in the block list for
    // this menu, which names the same twelve.
    ASSERT_EQ(menu(19, 5).size(), 12u);
    for (const MapRow& r : menu(19, 5)) {
        SCOPED_TRACE(where(r));
        // 120 to 140 are the 21 registers of the diagnostics read from 120.
        EXPECT_TRUE(r.addressDecNew >= 120 && r.addressDecNew <= 140);
        // The register must be the same on both maps, so either address can be used to find the
        // row.
        EXPECT_EQ(r.addressDec, r.addressDecNew);
        // Row 0 is pinned at register 125, the sixth of the block, so its bytes start at 3 + 2 x 5
        // = 13. Moving a row to another register means changing its reply position as well.
        EXPECT_EQ(r.stringPos, 3 + 2 * (r.addressDecNew - 120)) << "the row's bytes in the block reply";
    }
    // Compact switch view: rows 7 and 9 for every kind, 2 and 11 (12 and 13 from 7.26) for
    // models 24 and 25, which put rows 11 to 13 at 127, 140 and 141; model 26 uses 1, 3, 4, 5.
    for (int map : {31, 32}) {
        for (int row : {1, 2, 3, 4, 5, 7, 9, 11, 12, 13}) {
            const MapRow* r = at(map, 5, row);
            ASSERT_NE(r, nullptr) << "map " << map << " row " << row;
            // 121 to 153 are the 33 registers of the switches' diagnostics read.
            EXPECT_TRUE(r->addressDecNew >= 121 && r->addressDecNew <= 153) << where(*r);
            EXPECT_EQ(r->addressDec, r->addressDecNew) << where(*r);
        }
        // Rows 7 and 9 were found present by the loop just above, so they are read here without
        // another null check.
        EXPECT_EQ(at(map, 5, 7)->units, 9) << "row 7 is the temperature";
        EXPECT_EQ(at(map, 5, 9)->addressDecNew, 135) << "row 9 is the change count";
    }
}

// Old firmware always gets map 11 and reads its blocks by reply position.
TEST_F(DataDatabase, OldMapRowsSitAtTheirReplyPositions)
{
    // A block as old firmware returns it: count registers from first, filling a run of rows that
    // begins at firstRow. Rows in the run may lack a reply position unless mustHave names them.
    struct OldBlock { int menu, first, count, firstRow, rows; std::vector<int> mustHave; };
    const std::vector<OldBlock> blocks = {
        {0, 12, 17, 0, 11, {0, 1, 3, 4, 5, 6, 8, 9, 10}},
        {1, 50, 11, 7, 10, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {2, 265, 14, 0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {3, 348, 39, 0, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {3, 310, 14, 12, 3, {12, 13, 14}},
        {4, 337, 13, 0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {5, 123, 21, 0, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {10, 1, 8, 0, 4, {0, 1, 2, 3}},
        {10, 256, 4, 4, 4, {4, 5, 6, 7}},
    };
    for (const OldBlock& b : blocks) {
        for (int row = b.firstRow; row < b.firstRow + b.rows; ++row) {
            const MapRow* r = at(11, b.menu, row);
            // Rows that are absent or have no reply position are skipped here. The second loop is
            // what makes the required ones fail.
            if (!r || r->stringPos <= 2)
                continue;
            SCOPED_TRACE(where(*r));
            // Info rows above 249 are read 6 registers higher on the old map.
            const qint64 reg = (b.menu == 10 && r->addressDec > 249) ? r->addressDec + 6 : r->addressDec;
            // Turns the position back into a register index, the reverse of 3 + 2k, and adds the
            // block's start.
            EXPECT_EQ(reg, b.first + (r->stringPos - 3) / 2);
            // Both bytes of the register must be inside the data. For 17 registers the data ends
            // before position 37, so the last register starts at 35 and its second byte is at 36.
            EXPECT_LT(r->stringPos + 1, 3 + 2 * b.count);
        }
        // Makes sure that the loop above compared the rows the screens depend on, as a position of
        // 0 would let them slip through it.
        for (int row : b.mustHave) {
            const MapRow* r = at(11, b.menu, row);
            ASSERT_NE(r, nullptr);
            EXPECT_GT(r->stringPos, 2) << where(*r);
        }
    }
}

// Each slot list offers copies of the rows the diagnostics window mirrors into.
TEST_F(DataDatabase, DiagnosticSlotChoicesMirrorTheirScreenRows)
{
    // Each pair is the menu and row that is mirrored, and its place in the list is the row of the
    // choice in the slot menu. The third pair of slot1 therefore says that menu 6 row 2 copies
    // menu 2 row 3.
    const std::vector<std::pair<int, int>> slot1 = {{2, 0}, {2, 1}, {2, 3}, {2, 4}};
    // Order counts more than grouping here: the fourth choice comes from menu 2, between two rows
    // of menu 3. Sorting the list would pair the choices with the wrong rows.
    const std::vector<std::pair<int, int>> slot2 = {{3, 0}, {3, 1}, {3, 2}, {2, 2}, {3, 3}};
    const std::vector<std::pair<int, int>> slot3 = {{4, 0}, {4, 3}, {4, 4}, {4, 5}};
    for (int map : kTransmitterMaps) {
        for (int m = 6; m <= 8; ++m) {
            const auto& list = menu(map, m);
            EXPECT_FALSE(list.empty()) << "map " << map << " menu " << m;
            for (const MapRow& r : list) {
                // Only rows with an old address and a protection above zero are held to the limit
                // of six, ranks 0 to 5. Other rows may follow further down the menu.
                if (r.addressDec > 0 && r.protection > 0) {
                    EXPECT_LE(r.row, 5) << where(r) << ": the slot lists hold six rows";
                }
            }
        }
        if (map == 22)
            continue; // the guided-wave radar is not mirrored
        // Ties slot menus 6, 7 and 8 to their lists. It keeps pointers, which is fine as the three
        // vectors live until the end of the test.
        const std::vector<std::pair<int, const std::vector<std::pair<int, int>>*>> mirrors = {
            {6, &slot1}, {7, &slot2}, {8, &slot3}};
        for (const auto& [m, targets] : mirrors)
            for (size_t k = 0; k < targets->size(); ++k) {
                // The place in the list serves as the rank of the choice, while the target's menu
                // and row come from the pair itself, on the same map.
                const MapRow* choice = at(map, m, int(k));
                const MapRow* target = at(map, (*targets)[k].first, (*targets)[k].second);
                ASSERT_NE(choice, nullptr) << "map " << map << " menu " << m << " row " << k;
                ASSERT_NE(target, nullptr);
                SCOPED_TRACE(where(*choice) + " -> " + where(*target));
                // Protection above zero is part of what the loop above counts as a choice, so a
                // mirrored row must have it.
                EXPECT_GT(choice->protection, 0);
                // A value means the same in both places only if register, scaling, unit and limits
                // all agree. Labels are not compared and may differ.
                EXPECT_EQ(choice->addressDec, target->addressDec);
                EXPECT_EQ(choice->addressDecNew, target->addressDecNew);
                EXPECT_EQ(choice->resolution, target->resolution);
                EXPECT_EQ(choice->units, target->units);
                EXPECT_EQ(choice->min, target->min);
                EXPECT_EQ(choice->max, target->max);
            }
    }
}

TEST_F(DataDatabase, DeviceTypeListKeepsItsPositions)
{
    // The record editor stores a position in this list; the query as the program runs it
    // (no ORDER BY) returns the rows in ID order.
    const auto plain = query(QStringLiteral(
        "SELECT MemMap_tbl.MemMapID, TypeName, ModelNo, ConvNo FROM MemMap_tbl, DeviceType_tbl"
        " WHERE ((MemMap_tbl.UnitType) >1) AND MemMap_tbl.MemMapID = DeviceType_tbl.MemMapId"));
    // The same join with the order spelled out, used as the reference for the statement above.
    const auto ordered = query(QStringLiteral(
        "SELECT MemMap_tbl.MemMapID, TypeName, ModelNo, ConvNo FROM MemMap_tbl, DeviceType_tbl"
        " WHERE MemMap_tbl.UnitType > 1 AND MemMap_tbl.MemMapID = DeviceType_tbl.MemMapId ORDER BY DeviceType_tbl.ID"));
    const auto all = query(QStringLiteral("SELECT count(*) FROM DeviceType_tbl"));
    ASSERT_TRUE(plain && ordered && all);
    // Compares complete rows in sequence, so a difference in order fails just as a difference in
    // content does.
    EXPECT_EQ(plain->rows, ordered->rows);
    // The join drops a device type whose map is not listed or whose UnitType is 1 or less, which
    // would move every later position down. The plain count shows whether that happened.
    ASSERT_EQ(ordered->rows.size(), all->rows[0][0].toInt()) << "every device type belongs to a listed map";
    const auto& rows = ordered->rows;
    // Positions up to 4 are read next, so there must be five rows at least.
    ASSERT_GE(rows.size(), 5);
    // Column 2 is the model number. A device type inserted before one of these three positions
    // would shift them and break the special cases tied to them.
    EXPECT_EQ(rows[1][2].toInt(), 26); // tank view shows position 1 in kHz
    EXPECT_EQ(rows[3][2].toInt(), 8);  // table loader: no unit suffix on distances
    EXPECT_EQ(rows[4][2].toInt(), 11); // this edition's default entry
    QSet<int> models;
    for (const QVariantList& r : rows) {
        // A model number may occur once only, otherwise a model would have two positions in the
        // list.
        EXPECT_FALSE(models.contains(r[2].toInt())) << "model " << r[2].toInt() << " twice";
        models.insert(r[2].toInt());
        // The names are kept both in the table and in the code's own list, so renaming a model
        // takes a change in both.
        EXPECT_EQ(r[1].toString(), ModelNameFromCode(r[2].toInt())) << r[1].toString().toStdString();
    }
}

TEST_F(DataDatabase, FirmwareVersionsTakeTheRowOfTheirModel)
{
    // Rows flagged as deleted are left out, so they may repeat a model without failing the checks
    // below.
    const auto r = query(QStringLiteral("SELECT MNumber, Model, Version FROM FirmVer_tbl WHERE Deleted = 0 ORDER BY MNumber"));
    ASSERT_TRUE(r && !r->isEmpty());
    QSet<int> seen;
    for (const QVariantList& v : r->rows) {
        // The MNumber text is turned into an index, which is then used as a model code to look up
        // the name. This holds the number and the name of each row together.
        const int index = GetMNumberIndex(v[0].toString());
        SCOPED_TRACE(v[1].toString().toStdString());
        EXPECT_TRUE(index >= 0 && index <= 30);
        // Two live rows with one index would compete for the same model.
        EXPECT_FALSE(seen.contains(index));
        seen.insert(index);
        EXPECT_EQ(v[1].toString(), ModelNameFromCode(index));
        // Text that isn't a number converts to 0, so this rejects an unreadable version as well as
        // a zero or negative one.
        EXPECT_GT(v[2].toDouble(), 0.0);
    }
    EXPECT_TRUE(seen.contains(20)) << "the remote switch amplifier row";
}

TEST_F(DataDatabase, ApplicationsListInNumberOrderWithExactPresets)
{
    // Sorted by number, so the position of a row in the result can be compared with its own
    // AppTypeNo.
    const auto r = query(QStringLiteral(
        "SELECT AppType, AppTypeNo, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate"
        " FROM AppType_tbl WHERE Displayed = 1 ORDER BY AppTypeNo"));
    ASSERT_TRUE(r.has_value());
    ASSERT_GE(r->rows.size(), 6) << "the guided-wave radar's list leaves out entry 4";
    // The rate rows the presets fill.
    std::vector<const MapRow*> rateRows = {at(11, 0, 3), at(11, 0, 5), at(22, 0, 5), at(22, 0, 7)};
    for (const MapRow* row : rateRows)
        ASSERT_NE(row, nullptr);
    for (int i = 0; i < r->rows.size(); ++i) {
        const QVariantList& v = r->rows[i];
        SCOPED_TRACE(v[0].toString().toStdString());
        // Fails on a gap as well as a repeat. With numbers 0, 1 and 3, the third row is at index 2
        // but carries 3.
        EXPECT_EQ(v[1].toInt(), i) << "the unit's value is the list index";
        // Columns 2 to 7 are the fill and empty rates for slow, medium and fast.
        for (int c = 2; c <= 7; ++c) {
            // A rate must be a multiple of 0.125, which binary floating point holds exactly and
            // three decimals write out in full. 0.375 x 8 = 3 passes; 0.1 x 8 = 0.8 does not.
            const double rate = v[c].toDouble();
            // Found again by an exact comparison with the row's three-decimal text.
            EXPECT_EQ(rate * 8, std::round(rate * 8)) << rate;
            for (const MapRow* row : rateRows) {
                EXPECT_GE(rate, row->min);
                EXPECT_LE(rate, row->max);
            }
        }
    }
}

TEST_F(DataDatabase, ApplicationModelsAreNamesTheSavedSettingsKnow)
{
    // Reads only entries not flagged as deleted; an empty list counts as a failure, since the loop
    // would then check nothing.
    const auto r = query(QStringLiteral("SELECT Model FROM AppModels_tbl WHERE Deleted = 0 ORDER BY ID"));
    ASSERT_TRUE(r && !r->isEmpty());
    QSet<QString> names;
    for (const QVariantList& v : r->rows) {
        const QString name = v[0].toString();
        // The name is all that is read of an entry, so two equal names could not be told apart.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_FALSE(name.contains('\'')) << name.toStdString();
        // The test takes -1 to mean that no model has this name, so each listed name must also be
        // known to the code's lookup, in the same spelling.
        EXPECT_NE(ModelCodeFromName(name), -1) << name.toStdString();
    }
}

} // namespace

// The head-to-flow window's shapes: one row for each of shapes 0 to 4, the bottom-section
// height's label beginning with "h1" and every labelled slot with a positive default.
TEST_F(DataDatabase, FlowWindowShapesLabelTheirSlots)
{
    // The column names begin with a digit and so must stand in double quotes in SQL. Labels come
    // first and values second, in the same order, which the v[k + 3] read below depends on.
    const auto r = query(QStringLiteral(
        "SELECT VesselID, \"5ParameterLabel\", \"6ParameterLabel\", \"7ParameterLabel\", "
        "\"5Parameter\", \"6Parameter\", \"7Parameter\" FROM VesselShape_tbl ORDER BY VesselID"));
    ASSERT_TRUE(r.has_value());
    // Five rows, together with the check of each VesselID against its index, mean exactly shapes 0
    // to 4. It also has to hold before rows are read by index.
    ASSERT_EQ(r->rows.size(), 5);
    // Indexed by shape. Shape 2 has its h1 label in column 2 of the query, "6ParameterLabel";
    // shapes 3 and 4 have it in column 3, "7ParameterLabel". The -1 of shapes 0 and 1 matches no
    // column, so none of their labels may begin with h1.
    const int h1Column[] = {-1, -1, 2, 3, 3};  // the slot label column holding h1, -1 none
    for (int id = 0; id < 5; ++id) {
        const QVariantList& v = r->rows[id];
        SCOPED_TRACE(id);
        EXPECT_EQ(v[0].toInt(), id);
        for (int k = 1; k <= 3; ++k) {
            // A null label marks a slot that the shape doesn't use, and its default value is then
            // left unchecked.
            if (v[k].isNull())
                continue;
            // The default of label column k is three columns further on: label 1 goes with value
            // 4.
            EXPECT_GT(v[k + 3].toDouble(), 0);
            // Compares two yes/no answers, so it fails both when the expected column lacks the h1
            // label and when another column has it.
            EXPECT_EQ(v[k].toString().startsWith(QStringLiteral("h1")), k == h1Column[id]);
        }
    }
}
