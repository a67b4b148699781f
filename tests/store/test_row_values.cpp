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
