// The restore without a unit: which connections, devices, models and answers allow writing
// (ConfirmRestoreWrite, a table of cases), and a stored set shown in the set-up windows with
// nothing written.

#include "StoreFixture.h"

#include "store/RestoreLogic.h"

#include <QRegularExpression>

using namespace vz;
using namespace vz::test;

namespace {

// Restores stored sets into fake windows and checks what those windows, the panel, the message
// boxes and the log of window calls hold afterwards. A test of a whole load fills windows.screens,
// writes a set into Parameter_tbl with storeSet and passes its record number to LoadStoredSettings
// in a RestoreRequest. Tests of the write decision and of single rows call ConfirmRestoreWrite or
// WriteRestoredRow directly. The set has to be stored before the load, because storeSet also makes
// its rows known in the shared parameter tables.
class RestoreTest : public StoreFixture {
protected:
    // The rows a set holds are rows the program knows: "label r" on row r of each window in the
    // tables of the maps a restore selects (the acoustic-wave transmitter's 11, a smart switch's 32).
    static void knowRows(const std::map<int, QList<int>>& groupsByForm)
    {
        // Both tables are filled on every call, so the caller need not say which map the set's
        // model selects. Nothing is cleared here: labels from an earlier call in the same test
        // stay known.
        for (const int32_t map : {11, 32}) {
            ParamTable& t = params().storedTables[map];
            t.memMapId = map;
            for (const auto& [formId, rows] : groupsByForm)
                for (const int r : rows)
                    t.set(formId, r, ParamColumn::Label, ParamCell(QStringLiteral("label %1").arg(r)));
        }
    }

    // A stored set whose first row carries the model name, the type word and the Info values
    // (version group 1, device ID group 2, transducer group 4); each window row holds groups
    // "label r" / raw r / shown "s r" for the rows given.
    int storeSet(const QString& model, int recordNo, int rows, const std::map<int, QList<int>>& groupsByForm,
                 int deviceId = 1, int tx = 42)
    {
        // A stored row with a value counts as known only when the table names it by the same
        // label, so the labels go in together with the record.
        knowRows(groupsByForm);
        // A complete set has ten rows: Info first, then the slots 0 to 4, then four fillers whose
        // FormID 10000 has no window. The argument rows cuts this list from the end, so 9 drops
        // one filler and keeps all the windows; it must not exceed 10, the size of the array.
        const int formIds[10] = {10, 0, 1, 2, 3, 4, 10000, 10000, 10000, 10000};
        int first = 0;
        for (int i = 0; i < rows; ++i) {
            const int formId = formIds[i];
            QStringList columns{"CustomerID", "SiteID", "DeviceID", "DeviceNo", "FormID", "RecordNo", "NoOfParameters"};
            QVariantList values{1, 1, 1, "01", formId, recordNo, 0};
            if (i == 0) {
                columns << "DateTime" << "Model" << "Type" << "Memo";
                values << "2026-03-01 10:00:00" << model << 1 << "memo";
            }
            const QList<int> groupRows = groupsByForm.count(formId) ? groupsByForm.at(formId) : QList<int>{};
            // Index 6 is the NoOfParameters placeholder from the list above, so a column added
            // before it would shift this line. The number counts groups, not the highest row: rows
            // {0, 1, 2, 5} store 4.
            values[6] = int(groupRows.size());
            for (int g = 0; g < groupRows.size(); ++g) {
                const int r = groupRows[g];
                QString raw = QString::number(r * 10);
                // g is the position in the list, not the row number. The overrides fall on rows 1,
                // 2 and 4 because each Info list in these tests counts up from 0 without a gap.
                if (formId == 10 && g == 1)
                    raw = "580";
                if (formId == 10 && g == 2)
                    raw = QString::number(deviceId);
                if (formId == 10 && g == 4)
                    raw = QString::number(tx);
                // The cells of a group are label, raw value, shown text and row number, and the
                // values below must follow the same order. Groups are packed: for rows {0, 1, 2,
                // 5}, group 3 holds "label 5:", "50", "s5" and "5", so the last cell is what leads
                // back to row 5.
                columns << ParameterCellColumn(g, 1) << ParameterCellColumn(g, 2) << ParameterCellColumn(g, 3)
                        << ParameterCellColumn(g, 4);
                values << QStringLiteral("label %1:").arg(r) << raw << QStringLiteral("s%1").arg(r) << QString::number(r);
            }
            // The number of columns changes with the row and its groups, so the placeholders are
            // counted from the column list.
            QStringList marks;
            for (int k = 0; k < columns.size(); ++k)
                marks << "?";
            exec("INSERT INTO Parameter_tbl (" + columns.join(", ") + ") VALUES (" + marks.join(", ") + ")", values);
            // Read straight after the first insert, while the highest ParaId still belongs to the
            // set's first row. With no rows, or a record number of 0 or below, the function
            // returns 0.
            if (i == 0 && recordNo > 0)
                first = query("SELECT MAX(ParaId) FROM Parameter_tbl").value(0).value(0).toInt();
        }
        return first;
    }
};

// The scripted boxes show how far each check gets: none when the level, the line or the device
// stops it, one "Unmatched Type" box when the model or transducer differs, otherwise the two
// questions in turn. A No to the first question must leave the second unasked.
TEST_F(RestoreTest, WritingNeedsALevelASerialOrHartLineTheDeviceTheModelTheTransducerAndTwoYes)
{
    const QString noWrite = "System will not write the new parameters to the unit.";
    struct Case {
        const char* name;
        uint8_t level;
        bool connected;
        uint8_t commType;
        RestoreMode mode;
        int32_t device;        // the unit address in use; the set was stored at 1
        int32_t unitModel;
        bool remote;           // the unit is a remote switch
        int32_t unitTx;        // the Info screen's transducer row
        int32_t storedModel;
        int32_t storedTx;
        QList<Prompts::Result> answers;  // Parameter Loading, Are You Sure?
        bool mismatch;         // the "Unmatched Type" box
        bool result;
    };
    constexpr auto L = RestoreMode::Load;
    constexpr auto A = RestoreMode::Application;
    // The last cases turn on remote switches, whose sets carry the model plus 2000. Unit 22 as a
    // remote switch takes 2022 and refuses 22; unit 24 as a smart switch takes 24 and refuses
    // 2024; unit 26 takes 2026 either way. The transducer counts for 26, where 41 against 42 is
    // refused, but not for the remote 22, where 0 against 99 passes.
    const Case cases[] = {
        {"level 0", 0, true, 0, L, 1, 0, false, 42, 0, 42, {}, false, false},
        {"not connected", 3, false, 0, L, 1, 0, false, 42, 0, 42, {}, false, false},
        {"over TCP", 3, true, 2, L, 1, 0, false, 42, 0, 42, {}, false, false},
        {"another device", 3, true, 0, L, 2, 0, false, 42, 0, 42, {}, false, false},
        {"template on another device", 3, true, 0, A, 2, 0, false, 42, 0, 42, {Prompts::Yes, Prompts::Yes}, false, true},
        {"HART", 1, true, 4, L, 1, 0, false, 42, 0, 42, {Prompts::Yes, Prompts::Yes}, false, true},
        {"first No", 3, true, 0, L, 1, 0, false, 42, 0, 42, {Prompts::No}, false, false},
        {"second No", 3, true, 0, L, 1, 0, false, 42, 0, 42, {Prompts::Yes, Prompts::No}, false, false},
        {"another model", 3, true, 0, L, 1, 0, false, 42, 1, 42, {}, true, false},
        {"another transducer", 3, true, 0, L, 1, 0, false, 41, 0, 42, {}, true, false},
        {"acoustic-wave switch", 3, true, 0, L, 1, 26, false, 42, 2026, 42, {Prompts::Yes, Prompts::Yes}, false, true},
        {"remote acoustic-wave switch", 3, true, 0, L, 1, 26, true, 42, 2026, 42, {Prompts::Yes, Prompts::Yes}, false,
         true},
        {"acoustic-wave switch, other sensor", 3, true, 0, L, 1, 26, false, 41, 2026, 42, {}, true, false},
        {"remote switch", 3, true, 0, L, 1, 22, true, 0, 2022, 99, {Prompts::Yes, Prompts::Yes}, false, true},
        {"smart switch", 3, true, 0, L, 1, 24, false, 0, 24, 0, {Prompts::Yes, Prompts::Yes}, false, true},
        {"smart set on a remote switch", 3, true, 0, L, 1, 22, true, 0, 22, 0, {}, true, false},
        {"remote set on a smart switch", 3, true, 0, L, 1, 24, false, 0, 2024, 0, {}, true, false},
        {"remote set of another kind", 3, true, 0, L, 1, 24, true, 0, 2025, 0, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set of prompts for each case keeps an answer left over from one case from serving
        // the next.
        ScopedPrompts local;
        shell().gbyAccessPriority = c.level;
        shell().connected = c.connected;
        shell().gbyCommType = c.commType;
        shell().glDeviceID = c.device;
        shell().identity.ModelCode = c.unitModel;
        SetIsRemoteSwitch(c.remote);
        // The transducer goes into both the identity and row 5 of the Info table, so the two agree
        // whichever one is read.
        shell().identity.TxFrequency = c.unitTx;
        params().gvParamTable.set(10, 5, ParamColumn::WorkingValue, ParamCell(c.unitTx));
        if (c.mismatch)
            local.expectMessage(Prompts::OK, noWrite, "Unmatched Type");
        if (!c.answers.isEmpty())
            local.expectMessage(c.answers[0], "Do you want to write the new parameters to the unit?", "Parameter Loading");
        if (c.answers.size() > 1)
            local.expectMessage(c.answers[1],
                                "Are you sure you wish to overwrite all the current settings with new ones?",
                                "Are You Sure?");
        // The fixed 1 is the address the set was stored at. A unit at address 2 therefore stops a
        // Load but not an Application restore.
        EXPECT_EQ(ConfirmRestoreWrite(c.storedModel, "Stored Name", c.storedTx, 1, c.mode), c.result);
        local.checkAllUsed();
    }
}

// Both models are 0, so the transducer numbers alone, 41 in the unit and 42 in the set, bring up
// the box. The prompt is expected without a text, and the whole message is compared afterwards,
// line breaks included.
TEST_F(RestoreTest, TheUnmatchedTypeBoxNamesBothUnitsAndTransducers)
{
    shell().connected = true;
    shell().identity.ModelCode = 0;
    shell().identity.TxFrequency = 41;
    params().gvParamTable.set(10, 5, ParamColumn::WorkingValue, ParamCell(41));
    prompts.expectMessage(Prompts::OK);
    EXPECT_FALSE(ConfirmRestoreWrite(0, "Acoustic Wave", 42, 1, RestoreMode::Load));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text.toStdString(),
              "Unit detected is: Acoustic Wave\r\nTransducer model number is: 41\r\n\r\nData stored is: Acoustic Wave"
              "\r\nTransducer model number is: 42\r\n\r\nSystem will not write the new parameters to the unit.\r\n\r\n");
    EXPECT_EQ(prompts.shown()[0].icon, Prompts::Information);
}

TEST_F(RestoreTest, WithoutAUnitTheSetIsShownInItsWindowsAndNothingElseHappens)
{
    // Each screen has as many rows as the restore's limit for its window, such as 13 for Info and
    // 22 for Quick Start, so the rows past the stored count exist and can be seen to be hidden.
    FakeScreen info(13, "Info"), quick(22), output(20, "Output"), tx(22, "Tx"), track(35, "Track"), factory(35, "Factory");
    windows.screens = {{FormId::Info, &info},     {FormId::QuickStart, &quick}, {FormId::OutputAdjust, &output},
                       {FormId::TxSetup, &tx},    {FormId::Track, &track},      {FormId::Factory, &factory}};
    // Row 5 starts hidden, so finding it visible at the end proves that the restore showed it.
    quick.row(5).visible = false;
    quick.labels[5].visible = false;
    // The Quick Start list leaves out rows 3 and 4, which makes its count of 4 differ from its
    // highest row, 5. A restore that took the group position for the row would put "s5" on row 3.
    std::map<int, QList<int>> groups{{10, {0, 1, 2, 3, 4, 5}}, {0, {0, 1, 2, 5}}, {1, {3}}, {2, {0}}, {3, {1}}, {4, {2}}};
    const int record = storeSet("Acoustic Wave", 500, 10, groups);
    Q_UNUSED(record);
    // The stored entry of row 2 had neither a value nor a shown text.
    exec("UPDATE Parameter_tbl SET Parameter_2_2 = NULL, Parameter_2_3 = '' WHERE FormID = 0");
    // Slots 0 and 3 are marked open, so the log must begin with the unloading of Quick Start and
    // Track, before any window is opened.
    shell().gFormOpen[0] = 1;
    shell().gFormOpen[3] = 3;

    RestoreRequest request;
    request.recordNo = 500;
    ASSERT_TRUE(LoadStoredSettings(request));
    EXPECT_EQ(panel(), "Loading of data finished. " + kLoadedIntoWindowsOnly);
    EXPECT_EQ(windows.calls.mid(0, 2), (QStringList{QStringLiteral("unload %1").arg(int(FormId::QuickStart)),
                                                    QStringLiteral("unload %1").arg(int(FormId::Track))}));
    EXPECT_TRUE(windows.calls.contains(QStringLiteral("open %1").arg(int(FormId::Factory))));
    // The type text has to follow directly on the opening of the Info window. indexOf gives -1 if
    // that window was not opened, which the next line stops on; value() gives an empty string past
    // the end of the log, so a missing call fails the check instead of reading out of range.
    const int infoOpened = int(windows.calls.indexOf(QStringLiteral("open %1").arg(int(FormId::Info))));
    ASSERT_GE(infoOpened, 0);
    EXPECT_TRUE(windows.calls.value(infoOpened + 1).startsWith("type ")) << windows.calls.join(" | ").toStdString();
    EXPECT_EQ(quick.row(5).text, "s5");
    EXPECT_EQ(quick.row(5).BackColor(), kRowRestored);
    EXPECT_TRUE(quick.row(5).visible);
    EXPECT_EQ(quick.labels[5].caption, "label 5:");
    EXPECT_FALSE(quick.row(2).visible);
    EXPECT_FALSE(quick.labels[2].visible);
    // Rows from the stored count (4) to the window's limit are hidden, except row 5, which an
    // entry filled (the capture skipped the hidden row 3 before it).
    for (int r = 4; r < 22; ++r)
        EXPECT_EQ(quick.row(r).visible, r == 5) << r;
    EXPECT_EQ(output.row(3).text, "s3");
    EXPECT_EQ(factory.row(2).text, "s2");
    EXPECT_EQ(info.row(4).text, "s4");
    for (const FakeScreen* s : {&quick, &output, &tx, &track, &factory})
        for (const FakeCombo& box : s->rows)
            EXPECT_FALSE(box.colours.contains(kRowWritten));
    EXPECT_EQ(prompts.shown().size(), 0u);
}

// The Info screen's software version is kept as the row showed it, with the locale's decimal
// mark. A restore reads it with either mark: "3,60" is a newer amplifier as "3.60" is (its type
// text names the wiring, "2 Wire" for bit 0 of the stored type word), "3,40" an old one (none).
TEST_F(RestoreTest, TheRestoredInfoTypeReadsTheShownSoftwareVersionWithEitherMark)
{
    shell().identity.SerialNo = QStringLiteral("12345");
    const struct {
        const char* shown;
        bool wiring;
    } cases[] = {{"3.60", true}, {"3,60", true}, {"3,40", false}, {"3.40", false}};
    int recordNo = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        FakeScreen info(13, "Info");
        windows.screens = {{FormId::Info, &info}};
        windows.calls.clear();
        // A fresh record number keeps the sets of earlier cases, which stay in the table, out of
        // both the UPDATE and the load.
        ++recordNo;
        storeSet("Acoustic Wave", recordNo, 10, {{10, {0, 1, 2, 3, 4}}});
        // Parameter_2_3 is the shown text of group 2, here Info row 2. The raw values and the type
        // word 1 are the same in each case, so a difference in the wiring text can come only from
        // this text.
        exec("UPDATE Parameter_tbl SET Parameter_2_3 = ? WHERE FormID = 10 AND RecordNo = ?", {c.shown, recordNo});
        RestoreRequest request;
        request.recordNo = recordNo;
        ASSERT_TRUE(LoadStoredSettings(request));
        EXPECT_EQ(info.row(2).text, c.shown);
        const QStringList types = windows.calls.filter(QRegularExpression("^type "));
        ASSERT_EQ(types.size(), 1) << windows.calls.join(" | ").toStdString();
        EXPECT_EQ(types[0].contains("2 Wire"), c.wiring) << types[0].toStdString();
    }
}

// Nine rows are one short of a full set, so the load must fail before it touches a window, for a
// saved record and for a template alike.
TEST_F(RestoreTest, ASetOfFewerThanTenRowsOpensNoWindow)
{
    storeSet("Acoustic Wave", 600, 9, {});
    RestoreRequest request;
    request.recordNo = 600;
    EXPECT_FALSE(LoadStoredSettings(request));
    EXPECT_EQ(panel(), "No settings saved.");
    exec("INSERT INTO TagInfo_tbl (TagID, TagNo, SiteID, Deleted) VALUES (77, 'Short', 5, 0)");
    storeSet("Acoustic Wave", kRecordNoApplication, 9, {});
    // The template is found by its id in DeviceID, where storeSet wrote 1; without this change the
    // request for 77 would not reach the short set.
    exec("UPDATE Parameter_tbl SET DeviceID = 77 WHERE RecordNo = ?", {kRecordNoApplication});
    request.mode = RestoreMode::Application;
    request.templateId = 77;
    EXPECT_FALSE(LoadStoredSettings(request));
    EXPECT_EQ(panel(), "No application saved.");
    EXPECT_TRUE(windows.calls.isEmpty());
}

// Slot 0 of this model belongs to CorvSetup, which is not among the screens. Its opening is
// requested all the same, and the load goes on to fill Output Adjustment and to report success.
TEST_F(RestoreTest, ASwitchSetWithoutItsWindowFillsTheOtherSlots)
{
    FakeScreen info(13, "Info"), output(20, "Output");
    windows.screens = {{FormId::Info, &info}, {FormId::OutputAdjust, &output}};
    storeSet("Corvatin Vibration Smart", 700, 10, {{10, {0, 1, 2, 3, 4}}, {0, {0, 1}}, {1, {2}}});
    RestoreRequest request;
    request.recordNo = 700;
    ASSERT_TRUE(LoadStoredSettings(request));
    EXPECT_TRUE(windows.calls.contains(QStringLiteral("open %1").arg(int(FormId::CorvSetup))));
    EXPECT_FALSE(windows.calls.contains("ImageShow_Click"));
    EXPECT_EQ(output.row(2).text, "s2");
    EXPECT_EQ(panel(), "Loading of data finished. " + kLoadedIntoWindowsOnly);
}

TEST_F(RestoreTest, AStoredTextWithoutANumberIsNeverWrittenAndASwitchRowShowsItsBits)
{
    FakeScreen quick(22);
    quick.labels[3].caption = "Fill Rate:";
    // A row with register address 0 is skipped, so both rows get an address before they are
    // restored.
    params().gvParamTable.set(0, 3, ParamColumn::AddressDecNew, ParamCell(15));
    params().gvParamTable.set(0, 1, ParamColumn::AddressDecNew, ParamCell(13));
    quick.labels[1].caption = "Switch:";
    WriteRestoredRow(0, quick, 3, "Error", 0, RestoreMode::Load);
    EXPECT_EQ(quick.row(3).BackColor(), kRowFailed);
    EXPECT_EQ(panel(), "Fill Rate: The stored value \"Error\" is not a number; not written.");
    // Row 1 of model 22 goes to the window as 16 binary digits instead of as a number: 5 is 4 + 1,
    // hence 0000000000000101. The row takes no colour on this path.
    WriteRestoredRow(0, quick, 1, "5", 22, RestoreMode::Load);
    EXPECT_EQ(windows.calls, QStringList{"setSw4Smart 0000000000000101"});
    EXPECT_TRUE(quick.row(1).colours.isEmpty());
}

// A list row locked by the screen is passed over as a disabled one; a locked number row is
// still written (here its stored text holds no number, so the attempt shows as a failed row).
TEST_F(RestoreTest, ALockedListRowIsNotWrittenALockedNumberRowIs)
{
    struct Case {
        const char* name;
        bool list;
        bool locked;
        bool enabled;
        bool attempted;
    };
    const Case cases[] = {
        {"open list row", true, false, true, true},
        {"locked list row", true, true, true, false},
        {"disabled list row", true, false, false, false},
        {"locked number row", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScreen quick(22);
        quick.labels[3].caption = "Fill Rate:";
        params().gvParamTable.set(0, 3, ParamColumn::AddressDecNew, ParamCell(15));
        FakeCombo& box = quick.row(3);
        // The drop button and the entries make row 3 a list row. Without them it stays a number
        // row, for which the lock does not count.
        if (c.list) {
            box.drop = kDropButtonFocus;
            box.list = {"A", "B"};
        }
        box.locked = c.locked;
        box.enabled = c.enabled;
        WriteRestoredRow(0, quick, 3, "Error", 0, RestoreMode::Load);
        EXPECT_EQ(box.colours.contains(kRowFailed), c.attempted);
    }
}

}  // namespace
