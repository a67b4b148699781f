// What a row shows, saves, restores and reports, by the row's kind and by how its value came:
// through the real serial transport against the simulator, on a screen in plain C++. A row whose
// value the program does not know shows none, is saved as "Not read" and is never written back; a
// write the unit refused or did not answer leaves the row showing what the unit holds; the radar's
// percent rows show, save and report their percentage and restore their count; a row that is one
// bit of a register word shows, saves and restores the bit, and a write changes that bit only.

#include "FakeScreen.h"
#include "ParameterLineFixture.h"

#include "core/FormRegistry.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "shell/SavedSettingsCapture.h"
#include "shell/UnitRefresh.h"
#include "store/RestoreLogic.h"

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;
using vz::test::defineRow;
using vz::test::RowDef;

namespace {

constexpr int kMenu = 0;  // Quick Start rows: a restore of a saved record writes every one of them

enum class Kind { Text, List, Bit, Percent, SingleBit };
enum class How { ReadOk, ReadFailed, OutOfList, WriteRefused, WriteFailed, Relabelled };

const char* name(Kind k)
{
    switch (k) {
    case Kind::Text: return "text";
    case Kind::List: return "list";
    case Kind::Bit: return "bit word";
    case Kind::Percent: return "radar percent";
    case Kind::SingleBit: return "single bit";
    }
    return "";
}

const char* name(How h)
{
    switch (h) {
    case How::ReadOk: return "read ok";
    case How::ReadFailed: return "read failed";
    case How::OutOfList: return "out of list";
    case How::WriteRefused: return "write refused";
    case How::WriteFailed: return "write failed";
    case How::Relabelled: return "relabelled";
    }
    return "";
}

constexpr quint16 kChangedBeforeRestore = 77;  // 0b1001101: bit 4 clear

// One row of each kind: its definition, the unit's value and how the row shows it, the value a
// record holds for it, what its register holds after that value is restored over
// kChangedBeforeRestore, an entry the user makes for the writes and the word its write sends; the
// map it is a row of and its name there.
struct RowOfKind {
    Kind kind;
    int row;
    RowDef def;
    quint16 unitValue;
    QString unitText;
    int recorded;
    quint16 restored;
    QString entry;  // typed, or the list entry chosen
    quint16 sent;
    int32_t map = kRadarMemMap;
    QString name = QString();
};

const RowOfKind kRows[] = {
    {Kind::Text, 0, {"Low Level", 12, 12, UnitsDistance, 100, 0, 40, "0.00", 0, 0, 1, "(m):"}, 1234, "12.34", 1234, 1234,
     "20.00", 2000},
    {Kind::List, 1, {"Mode", 19, 19, 0, 1, 0, 4, "0", 1}, 2, "C", 2, 2, "E", 4},
    {Kind::Bit, 2, {"Filter", 13, 13, 0, 1, 0, 65535, "0"}, 500, "500", 500, 500, "600", 600},
    {Kind::Percent, 3, {"Sensitivity", RegGwrSensitivity, RegGwrSensitivity, UnitsPercent, 1, 0, 100, "0.0"}, 1000,
     "20.0", 1000, 1000, "50.0", 625},
    // A switch's Auto or Manual: bit 4 of the word at byte 69, whose other bits are the unit's
    // other flags (0x35: Manual, and bits 0, 2 and 5). The record holds the bit; a restore sets
    // bit 4 of 77 and keeps its other bits.
    {Kind::SingleBit, 4, {"Mode", 69, 69, 0, 1, 0, 1, "0", 1}, 0x35, "Manual", 1, 77 | 16, "Auto", 0x25,
     kSwitchMemMap, "ModeFlags"},
};

// A word beyond every list, with bit 4 set: a whole-word list row has no entry for it.
constexpr quint16 kBeyondTheList = 0xFFFF;

class RowValues : public test::ParameterLineFixture {
protected:
    void prepare(const RowOfKind& k)
    {
        params().gvParamTable = ParamTable{};
        // The radar's map names its percent rows, a switch's map its single-bit rows; the other
        // rows are alike on every map.
        params().gvParamTable.memMapId = k.map;
        defineRow(kMenu, k.row, k.def);
        params().gvParamTable.set(kMenu, k.row, ParamColumn::AddressName, ParamCell(k.name));
        screen = std::make_unique<test::FakeScreen>(kScreenRows);
        for (int r = 0; r < kScreenRows; ++r)
            screen->labels[size_t(r)].visible = r == k.row;
        screen->labels[size_t(k.row)].caption = k.def.label + k.def.suffix;
        if (k.kind == Kind::List) {
            screen->row(k.row).drop = kDropButtonFocus;
            screen->row(k.row).list = {"A", "B", "C", "D", "E"};
        }
        if (k.kind == Kind::SingleBit) {
            screen->row(k.row).drop = kDropButtonFocus;
            screen->row(k.row).list = {"Auto", "Manual"};
        }
        line.sim.faults().clear();
        line.unit->image().setValue(quint16(k.def.newAddress), k.unitValue);
    }

    // The row as the unit and the program leave it after `how`.
    void arrive(const RowOfKind& k, How how)
    {
        const quint16 address = quint16(k.def.newAddress);
        ASSERT_TRUE(ParameterRead(k.row, k.row, kMenu, *screen, false)) << "the first read";
        switch (how) {
        case How::ReadOk:
            break;
        case How::ReadFailed:
            line.sim.faults().add(Fault::silence().at(address).onFunction(3));
            ParameterRead(k.row, k.row, kMenu, *screen, false);
            break;
        case How::OutOfList:
            line.unit->image().setValue(address, k.kind == Kind::SingleBit ? kBeyondTheList : 7);
            ParameterRead(k.row, k.row, kMenu, *screen, false);
            line.unit->image().setValue(address, k.unitValue);
            break;
        case How::WriteRefused:
        case How::WriteFailed:
            line.sim.faults().add(how == How::WriteRefused ? Fault::exception(4).at(address).onFunction(6)
                                                           : Fault::silence().at(address).onFunction(6));
            if (k.kind == Kind::List || k.kind == Kind::SingleBit)
                screen->row(k.row).index = int(screen->row(k.row).list.indexOf(k.entry));
            else
                screen->row(k.row).text = k.entry;
            screen->row(k.row).tag = kTagTrue;
            WriteChangedRow(*screen, k.row, kMenu, false);
            sent = line.writes().isEmpty() ? -1 : line.writes().last().second;
            break;
        case How::Relabelled: {
            // An identity or level change loads the row's table afresh (no value); the relabel of
            // the open windows follows.
            params().gvParamTable.set(kMenu, k.row, ParamColumn::ConfirmedValue, ParamCell());
            params().gvParamTable.set(kMenu, k.row, ParamColumn::WorkingValue, ParamCell());
            FormRegistry::instance().registerForm(FormId::QuickStart, screen.get());
            shell().gFormOpen[0] = 1;
            shell().connected = true;
            RefreshOpenFormsUnits();
            shell().connected = false;
            shell().gFormOpen[0] = 0;
            FormRegistry::reset();
            break;
        }
        }
        line.sim.faults().clear();
    }

    static constexpr int kScreenRows = 5;
    std::unique_ptr<test::FakeScreen> screen;
    int sent = -1;  // the value of the last function-6 request the unit saw
};

// Expected for a row whose value the program knows (the unit's) and for one it does not.
struct Expected {
    bool known;
};

Expected expectedFor(Kind kind, How how)
{
    switch (how) {
    case How::ReadOk:
    case How::WriteRefused:
    case How::WriteFailed:
        return {true};
    case How::OutOfList:
        // Only a list has entries a value can miss; a single-bit row shows its bit of any word.
        return {kind != Kind::List};
    case How::ReadFailed:
    case How::Relabelled:
        return {false};
    }
    return {false};
}

}  // namespace

TEST_F(RowValues, ARowShowsSavesRestoresAndReportsWhatTheUnitHoldsOrNothing)
{
    openUnit();
    for (const RowOfKind& k : kRows) {
        for (How how : {How::ReadOk, How::ReadFailed, How::OutOfList, How::WriteRefused, How::WriteFailed,
                        How::Relabelled}) {
            if (how == How::OutOfList && k.kind != Kind::List && k.kind != Kind::SingleBit)
                continue;
            SCOPED_TRACE(std::string(name(k.kind)) + ", " + name(how));
            prepare(k);
            arrive(k, how);
            const bool known = expectedFor(k.kind, how).known;
            const quint16 address = quint16(k.def.newAddress);

            // Shown: the unit's value, or nothing (no text, no list entry).
            EXPECT_EQ(screen->row(k.row).Text(), known ? k.unitText : QString());
            if (k.kind == Kind::List || k.kind == Kind::SingleBit) {
                EXPECT_EQ(screen->row(k.row).index, known ? k.recorded : -1);
            }
            // The word a write sent: a single-bit row's bit in the word the unit holds, never its
            // list entry as the word.
            if (how == How::WriteRefused || how == How::WriteFailed) {
                EXPECT_EQ(sent, int(k.sent));
            }

            // Saved: the register value and the text shown, or "Not read" without a value.
            const SettingsWindow saved = CaptureSettingsWindow(*screen, kMenu, kScreenRows - 1, false);
            ASSERT_EQ(saved.groups.size(), 1);
            const SettingsGroup& group = saved.groups.first();
            EXPECT_EQ(group.raw, known ? QString::number(k.recorded) : QString());
            // Report: the record's shown text is what the set-up report prints.
            EXPECT_EQ(group.shown, known ? k.unitText : kSettingsNotRead);

            // Restored: the unit takes its value back, or is left alone.
            line.unit->image().setValue(address, kChangedBeforeRestore);
            const RestoredRow restored = WriteRestoredRow(kMenu, *screen, k.row, group.raw, 0, RestoreMode::Load);
            EXPECT_EQ(restored, known ? RestoredRow::Written : RestoredRow::NotHeld);
            EXPECT_EQ(line.unit->image().value(address), known ? k.restored : kChangedBeforeRestore);
        }
    }
}

TEST_F(RowValues, ARestoreSaysHowManyRowsItCouldNotWrite)
{
    EXPECT_EQ(RestoreFinishedText(0), "Loading of data finished.");
    EXPECT_EQ(RestoreFinishedText(1), "Loading of data finished. 1 row was not written: the record holds no value the "
                                      "unit had for it (saved as \"Not read\" or \"Error\").");
    EXPECT_EQ(RestoreFinishedText(14), "Loading of data finished. 14 rows were not written: the record holds no value "
                                       "the unit had for them (saved as \"Not read\" or \"Error\").");
    EXPECT_EQ(NotReadRowsText(0), "");
    EXPECT_EQ(NotReadRowsText(2), " 2 rows had no value read from the unit and are saved as \"Not read\"; Read All in "
                                  "their window shows the unit's values.");
    EXPECT_EQ(NotKeptRowsText({}), "");
    EXPECT_EQ(NotKeptRowsText({"HiSpan(%)"}), " HiSpan(%) is not kept in records: its window writes it to a register a "
                                              "record cannot name, so it is saved as \"Not read\" and a Load leaves it "
                                              "as the unit holds it.");
    EXPECT_EQ(NotKeptRowsText({"HiSpan(%)", "Span(%)"}),
              " HiSpan(%), Span(%) are not kept in records: their windows write them to registers a record cannot "
              "name, so they are saved as \"Not read\" and a Load leaves them as the unit holds them.");
}

namespace {

// A row the program does not know for the unit, by where the unknown comes from: the row's
// definition in the table, or what a record holds for it. The unit holds `unitValue` at the
// register; a record then holds `recordValue` for the row.
struct UnknownRow {
    const char* what;
    RowDef def;
    bool list;            // a list row of five entries
    bool rowKnown;        // the row itself is known: only the record's value is not
    QString recordValue;  // what a record holds for the row
};

const UnknownRow kUnknownRows[] = {
    // A kind the program has not: column 14 is neither a number row (0) nor a list (1).
    {"kind not known", {"Filter", 13, 13, 0, 1, 0, 65535, "0", 2}, false, false, "600"},
    // A row the window shows whose definition the table does not have (no label cell).
    {"no definition", {"", 13, 13, 0, 1, 0, 65535, "0"}, false, false, "600"},
    // A register beyond 16 bits: no register of the unit's map.
    {"register beyond the map", {"Filter", 70000, 70000, 0, 1, 0, 65535, "0"}, false, false, "600"},
    // A list row the unit holds an entry of, and a record holding an entry its list has no text for.
    {"list entry without a text", {"Mode", 19, 19, 0, 1, 0, 4, "0", 1}, true, true, "7"},
};

constexpr int kUnknownRow = 2;
constexpr quint16 kHeldBeforeRestore = 3;

}  // namespace

// Shown, saved (and so reported: the report prints the record's shown text), written by a row's
// own write and restored, for every kind of row the program does not know: nothing is shown or
// kept, panel 1 says so, and nothing is sent to the unit.
TEST_F(RowValues, ARowTheProgramDoesNotKnowShowsSavesWritesAndRestoresNothing)
{
    openUnit();
    for (const UnknownRow& u : kUnknownRows) {
        SCOPED_TRACE(u.what);
        params().gvParamTable = ParamTable{};
        defineRow(kMenu, kUnknownRow, u.def);
        // No definition: the table has no label cell for the row (an empty label is a label).
        if (u.def.label.isEmpty())
            params().gvParamTable.set(kMenu, kUnknownRow, ParamColumn::Label, ParamCell());
        screen = std::make_unique<test::FakeScreen>(kScreenRows);
        for (int r = 0; r < kScreenRows; ++r)
            screen->labels[size_t(r)].visible = r == kUnknownRow;
        screen->labels[size_t(kUnknownRow)].caption = QStringLiteral("Filter:");
        test::FakeCombo& box = screen->row(kUnknownRow);
        if (u.list) {
            box.drop = kDropButtonFocus;
            box.list = {"A", "B", "C", "D", "E"};
        }
        // What the row showed before (another unit's value): a read must not leave it.
        box.text = QStringLiteral("9");
        const quint16 address = quint16(u.def.newAddress);
        const int writesBefore = int(line.writes().size());

        // Shown: nothing, and panel 1 says why; the read of a known row shows the unit's value.
        ParameterRead(kUnknownRow, kUnknownRow, kMenu, *screen, false);
        EXPECT_EQ(box.Text(), u.rowKnown ? QStringLiteral("C") : QString());
        if (!u.rowKnown) {
            EXPECT_EQ(box.ListIndex(), -1);
            EXPECT_TRUE(params().gvParamTable.at(kMenu, kUnknownRow, ParamColumn::WorkingValue).isEmpty());
            EXPECT_TRUE(StatusPanel().contains("is not a row the program knows for this unit"))
                << StatusPanel().toStdString();
        }

        // Saved and reported: "Not read" without a value, counted as a row the program does not know.
        const SettingsWindow saved = CaptureSettingsWindow(*screen, kMenu, kScreenRows - 1, false);
        ASSERT_EQ(saved.groups.size(), 1);
        const SettingsGroup& group = saved.groups.first();
        EXPECT_EQ(group.raw, u.rowKnown ? QStringLiteral("2") : QString());
        EXPECT_EQ(group.shown, u.rowKnown ? QStringLiteral("C") : kSettingsNotRead);
        EXPECT_EQ(group.notKnown, !u.rowKnown);

        // A row's own write of an entry sends nothing for a row the program does not know.
        if (!u.rowKnown) {
            box.text = QStringLiteral("600");
            params().gvParamTable.set(kMenu, kUnknownRow, ParamColumn::WorkingValue, ParamCell(600));
            ParameterWrite(kUnknownRow, kUnknownRow, kMenu, *screen, false);
            EXPECT_EQ(box.Text(), QString());
        }

        // Restored: the record's value is never written, and the row shows none.
        if (address < 8192)
            line.unit->image().setValue(address, kHeldBeforeRestore);
        const RestoredRow restored = WriteRestoredRow(kMenu, *screen, kUnknownRow, u.recordValue, 0, RestoreMode::Load);
        EXPECT_EQ(restored, RestoredRow::NotKnown);
        EXPECT_EQ(box.Text(), QString());
        EXPECT_EQ(box.ListIndex(), -1);
        EXPECT_TRUE(StatusPanel().contains("is not a row the program knows for this unit"))
            << StatusPanel().toStdString();
        if (address < 8192) {
            EXPECT_EQ(line.unit->image().value(address), kHeldBeforeRestore);
        }
        EXPECT_EQ(int(line.writes().size()), writesBefore) << "nothing is sent for the row";
    }
}

// A record's row is one the program knows when the window has the row and, where the record
// holds a value, the table knows the row and the record names it by its label (in any unit).
TEST_F(RowValues, ARecordsRowIsKnownByItsWindowsRowAndLabel)
{
    params().gvParamTable = ParamTable{};
    defineRow(kMenu, 0, {"Low Level", 12, 12, UnitsDistance, 100, 0, 40, "0.00", 0, 0, 1, "(m):"});
    defineRow(kMenu, 2, {"Filter", 13, 13, 0, 1, 0, 65535, "0", 2});
    test::FakeScreen w(kScreenRows);

    struct Case {
        const char* what;
        int row;
        QString label;
        QString value;
        bool known;
    };
    const Case cases[] = {
        {"its own label and unit", 0, "Low Level(m):", "1234", true},
        {"its label in another unit", 0, "Low Level(ft):", "1234", true},
        {"its label without a unit", 0, "Low Level:", "1234", true},
        {"another row's label", 0, "Hi Level(m):", "1234", false},
        {"a longer name", 0, "Low Level 2(m):", "1234", false},
        {"a hand-edited name", 0, "low level(m):", "1234", false},
        {"a row beyond the window", 7, "Low Level(m):", "1234", false},
        {"a negative row", -1, "Low Level(m):", "1234", false},
        {"a row the table does not name", 1, "Mode:", "2", false},
        {"a row of an unknown kind", 2, "Filter:", "500", false},
        // Saved without a value: nothing to show or write, whatever the window names the row.
        {"another label without a value", 0, "HiSpan(%)", "", true},
        {"a row beyond the window without a value", 7, "Low Level(m):", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecordRowKnown(kMenu, w, c.row, c.label, c.value), c.known);
    }
}

TEST_F(RowValues, SavesAndRestoresSayWhichRowsTheProgramDoesNotKnow)
{
    EXPECT_EQ(NotKnownRowsText({}), "");
    EXPECT_EQ(NotKnownRowsText({"Filter"}), " Filter is not a row the program knows for this unit, so it is saved as "
                                            "\"Not read\" and a Load leaves it as the unit holds it.");
    EXPECT_EQ(NotKnownRowsText({"Filter", "a row without a name"}),
              " Filter, a row without a name are not rows the program knows for this unit, so they are saved as "
              "\"Not read\" and a Load leaves them as the unit holds them.");
    EXPECT_EQ(NotKnownRecordRowsText(0), "");
    EXPECT_EQ(NotKnownRecordRowsText(1), " 1 row of the record is not a row the program knows for this unit: it shows "
                                         "no value and nothing was written for it.");
    EXPECT_EQ(NotKnownRecordRowsText(3), " 3 rows of the record are not rows the program knows for this unit: they "
                                         "show no value and nothing was written for them.");
    EXPECT_EQ(RowNotKnownText(""), "A row without a name is not a row the program knows for this unit; nothing was "
                                   "read into it or sent.");
}
