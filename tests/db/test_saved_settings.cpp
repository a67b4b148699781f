// Saved-settings records in Parameter_tbl: the capture of the open set-up windows into the
// working copy, saved records and templates copied from it, templates marked deleted and the
// check whether saved records exist. Against a real Info database file.

#include "FakeScreen.h"
#include "InfoDatabaseFile.h"
#include "Installed.h"

#include "core/Names.h"
#include "db/DatabaseFiles.h"
#include "db/SavedSettings.h"
#include "params/ParamState.h"
#include "params/TypeWord.h"
#include "platform/system/Database.h"
#include "shell/LaterServices.h"
#include "shell/SavedSettingsCapture.h"
#include "core/ShellState.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace vz;

namespace {

// The main window's OpenSetupForms as the capture sees it: the windows are already loaded
// and read; the answer and the panel text are the test's.
struct FakeLoader final : SetupFormsLoader {
    // True lets a capture go ahead. A test sets it to false to act out set-up windows that could
    // not be opened or read.
    bool result = true;
    QString panelText;
    QList<bool> calls;
    bool OpenSetupForms(bool blReadData) override
    {
        // The argument of each call is kept, so a test can check both how often the windows were
        // asked for and whether a read was requested.
        calls << blReadData;
        // The text is posted before the answer goes back, so it lands in the panel history ahead
        // of whatever the capture does with that answer. An empty panelText posts nothing, which
        // keeps the fake out of the history.
        if (!panelText.isEmpty())
            StatusSink::instance().setPanelText(kPanelStatus, panelText);
        return result;
    }
};

// A row of Parameter_tbl by column name.
using Row = std::map<QString, QVariant>;

// Gives each test its own Info database in a temporary directory, cleared shared state, a fixed
// clock and a loader under its control. The screens and the loader are members that global
// registries point to, so they may only be used between SetUp and TearDown.
struct SavedSettingsTest : ::testing::Test {
    QTemporaryDir dir;
    test::ScopedStatus status;
    test::ScopedPrompts prompts;
    FakeLoader loader;
    // What setInstance handed back in SetUp. TearDown installs it again, and one test puts it in
    // place early to see the behaviour without a main window.
    SetupFormsLoader* previousLoader = nullptr;
    // Window menu numbers and the screens that serve them (quick-start window of model 0).
    std::map<int16_t, test::FakeScreen> screens;

    QString infoPath() const { return dir.filePath("info/KeltavoxInfo.mdb"); }

    // The resets come first because the shell, parameter, form and saved-settings states are
    // process-wide and keep what an earlier test left. Values set before them could be lost.
    void SetUp() override
    {
        ShellState::reset();
        ParamState::reset();
        FormRegistry::reset();
        SavedSettingsState::reset();
        // A fixed clock makes the stored DateTime exact: the tests compare it with "2026-03-04
        // 05:06:07".
        savedSettings().now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
        shell().gsInfoDir = dir.filePath("info");
        shell().identity.ModelCode = 0;
        shell().glClientID = 1;
        shell().glSiteID = 1;
        QString why;
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(infoPath(), &why)) << why.toStdString();
        previousLoader = SetupFormsLoader::setInstance(&loader);
    }
    // Runs before the members are destroyed. The loader and the registered screens must be let go
    // here, otherwise the global registries would keep pointers to objects that no longer exist.
    void TearDown() override
    {
        SetupFormsLoader::setInstance(previousLoader);
        FormRegistry::reset();
        ShellState::reset();
        ParamState::reset();
        SavedSettingsState::reset();
    }

    // Loads the window of a menu number with rows rows labelled "L<menu>.<row>", working
    // value row + 1 and shown text "v<row>", every row visible, and marks it open.
    test::FakeScreen& openWindow(int16_t menuNo, int rows)
    {
        // A second call for the same menu number gets the screen made the first time, and its rows
        // argument then has no effect on the size. Map nodes do not move when others are added, so
        // the pointer given to the form registry and references held by a test stay valid.
        test::FakeScreen& screen = screens.try_emplace(menuNo, rows).first->second;
        for (int r = 0; r < rows; ++r) {
            ParamTable& t = params().gvParamTable;
            t.set(menuNo, r, ParamColumn::Label, QStringLiteral("L%1.%2").arg(menuNo).arg(r));
            t.set(menuNo, r, ParamColumn::WorkingValue, r + 1);
            screen.row(r).text = QStringLiteral("v%1").arg(r);
        }
        // The result of FormIdByIndex is dereferenced unchecked, so menuNo must be a window that
        // the current model has. ModelCode therefore has to be set before this call.
        FormRegistry::instance().registerForm(*FormIdByIndex(menuNo, shell().identity.ModelCode), &screen);
        // Zero in gFormOpen means closed, so menu 0 cannot be marked with its own number and gets
        // 5 instead.
        shell().gFormOpen[size_t(menuNo)] = uint8_t(menuNo == 0 ? 5 : menuNo);
        return screen;
    }
    void openAllWindows()
    {
        // Pairs of menu number and row count, in the order in which the capture is expected to
        // write the windows. Menus 3 and 4 get 35 rows, of which 31 to 34 are hidden below,
        // leaving exactly 31 visible ones, the largest number a record takes.
        for (auto [menu, rows] : {std::pair{10, 13}, {0, 22}, {1, 20}, {2, 22}, {3, 35}, {4, 35}})
            openWindow(int16_t(menu), rows);
        // Tracking and Factory show no more rows than a record holds.
        for (int16_t menu : {int16_t(3), int16_t(4)})
            for (int r = 31; r < 35; ++r)
                screens.at(menu).labels[size_t(r)].visible = false;
    }

    // Opens its own Database for each statement, so the fixture holds no connection while the code
    // under test works on the file. A failed ASSERT here ends only this helper, not the test that
    // called it.
    void exec(const QString& sql, const QVariantList& binds = {})
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(sql, binds)) << db.errorText().toStdString() << " in " << sql.toStdString();
    }
    // The where text goes into the SQL as it stands, so values belong in binds. Ordering by ParaId
    // makes list index i the i-th row of a record. EXPECT is used because ASSERT cannot leave a
    // function that returns a value; a failed query is reported and gives an empty list.
    QList<Row> rows(const QString& where = QStringLiteral("1 = 1"), const QVariantList& binds = {})
    {
        Database db;
        EXPECT_TRUE(db.openFile(infoPath(), Database::Mode::ReadOnly));
        const auto r = db.query(QStringLiteral("SELECT * FROM Parameter_tbl WHERE ") + where
                                    + QStringLiteral(" ORDER BY ParaId"),
                                binds);
        EXPECT_TRUE(r.has_value()) << db.errorText().toStdString();
        QList<Row> out;
        if (r)
            for (const QVariantList& values : r->rows) {
                Row row;
                for (int i = 0; i < r->columns.size(); ++i)
                    row[r->columns[i]] = values[i];
                out << row;
            }
        return out;
    }
    // Cell k of parameter group p: 1 is the label, 2 the raw value, 3 the shown text and 4 the row
    // number in the window. NULL and an empty text both come back as "".
    static QString cell(const Row& row, int p, int k) { return row.at(ParameterCellColumn(p, k)).toString(); }
    // RecordNo tells the kinds of rows apart: -1 for the working copy, -1000 for templates, and
    // for a saved record the ParaId of its first row.
    QList<Row> workingCopy() { return rows(QStringLiteral("Deleted = 0 AND RecordNo = -1")); }
    // A working copy of ten rows for client customerId, with its memo.
    void seedWorkingCopy(int customerId = 1)
    {
        // The FormID values run 10, 0, 1, 2, 3, 4 and then 10000 for the four spare rows: i = 0
        // gives 10, i = 5 gives 4, i = 6 gives 10000. Only the first row carries a memo, as in a
        // real capture.
        for (int i = 0; i < kSettingsRowsPerRecord; ++i)
            exec(QStringLiteral("INSERT INTO Parameter_tbl (CustomerID, SiteID, DeviceID, DeviceNo, FormID, RecordNo,"
                                " Memo, Parameter_0_1) VALUES (?, 1, 4, '04', ?, -1, ?, ?)"),
                 {customerId, i < 6 ? (i == 0 ? 10 : i - 1) : 10000, i == 0 ? QVariant("Unit is captured. ") : QVariant(),
                  QStringLiteral("cell %1").arg(i)});
    }
};

using Capture = SavedSettingsTest;
using Store = SavedSettingsTest;

} // namespace

// Starts from an empty Parameter_tbl, so the first capture has to insert all ten rows, while the
// second one has to find and rewrite them.
TEST_F(Capture, FirstCaptureFillsTenRowsInWindowOrder)
{
    openAllWindows();
    // Two of the 22 rows are hidden, which is why the count expected for this window is 20.
    screens.at(2).labels[3].visible = false;
    screens.at(2).labels[7].visible = false;
    shell().identity.BrandName = QStringLiteral("Kelta");
    // Row 1 of window 10 supplies the type word. This replaces the 2 that openWindow put there and
    // is expected in both Type and Memo of the first row.
    params().gvParamTable.set(10, 1, ParamColumn::WorkingValue, 0x0102);

    ASSERT_TRUE(SaveCurrentSettings(7, QStringLiteral("07")));
    EXPECT_EQ(loader.calls, QList<bool>{true});
    const QList<Row> all = rows();
    ASSERT_EQ(all.size(), 10);
    const QList<int> formIds{10, 0, 1, 2, 3, 4, 10000, 10000, 10000, 10000};
    // Counts of visible rows, not of loaded ones: 22 - 2 = 20 for window 2, and 35 - 4 = 31 for
    // windows 3 and 4. Spare rows hold 0.
    const QList<int> counts{13, 22, 20, 20, 31, 31, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        const Row& r = all[i];
        EXPECT_EQ(r.at("FormID").toInt(), formIds[i]) << i;
        EXPECT_EQ(r.at("NoOfParameters").toInt(), counts[i]) << i;
        EXPECT_EQ(r.at("RecordNo").toInt(), -1);
        EXPECT_EQ(r.at("CustomerID").toInt(), 1);
        EXPECT_EQ(r.at("SiteID").toInt(), 1);
        EXPECT_EQ(r.at("DeviceID").toInt(), 7);
        EXPECT_EQ(r.at("DeviceNo").toString(), "07");
        // Only the first row of a record is stamped with the time; the other nine must stay NULL.
        EXPECT_EQ(r.at("DateTime").isNull(), i != 0) << i;
    }
    EXPECT_EQ(all[0].at("DateTime").toString(), "2026-03-04 05:06:07");
    EXPECT_EQ(all[0].at("Type").toInt(), 0x0102);
    EXPECT_EQ(all[0].at("Model").toString(), ModelNameFromCode(0));
    EXPECT_EQ(all[0].at("Memo").toString(), "Unit is " + GetTypeDesc(0x0102, 0, 1, 0) + ". ");

    // Transducer Set-up with rows 3 and 7 hidden: group 3 holds row 4, group 6 row 8.
    const Row& tx = all[3];
    // Groups are filled without gaps, so a group number falls behind the row number by the hidden
    // rows before it. Row 21 has two of them ahead and lands in group 19, the last one used; cell
    // 4 keeps the original row number.
    EXPECT_EQ(cell(tx, 2, 1), "L2.2:");
    EXPECT_EQ(cell(tx, 3, 1), "L2.4:");
    EXPECT_EQ(cell(tx, 3, 2), "5");
    EXPECT_EQ(cell(tx, 3, 3), "v4");
    EXPECT_EQ(cell(tx, 3, 4), "4");
    EXPECT_EQ(cell(tx, 6, 4), "8");
    EXPECT_EQ(cell(tx, 19, 4), "21");
    EXPECT_EQ(cell(tx, 20, 1), "");
    EXPECT_EQ(cell(all[6], 0, 1), "");

    // With Output Adjustment closed, Transducer Set-up takes the third row and five rows are
    // spare; the rows are rewritten in place, cell 4 of the groups no longer used stays.
    shell().gFormOpen[1] = 0;
    // Hiding the last of 13 rows leaves 12, so group 12, filled by the first capture, is no longer
    // used.
    screens.at(10).labels[12].visible = false;
    ASSERT_TRUE(SaveCurrentSettings(8, QStringLiteral("08")));
    const QList<Row> again = rows();
    ASSERT_EQ(again.size(), 10);
    // The same ParaId shows that the existing rows were updated rather than replaced by new ones.
    EXPECT_EQ(again[0].at("ParaId"), all[0].at("ParaId"));
    const QList<int> formIds2{10, 0, 2, 3, 4, 10000, 10000, 10000, 10000, 10000};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(again[i].at("FormID").toInt(), formIds2[i]) << i;
        EXPECT_EQ(again[i].at("DeviceID").toInt(), 8);
    }
    EXPECT_EQ(again[0].at("NoOfParameters").toInt(), 12);
    EXPECT_EQ(cell(again[0], 12, 1), "");
    EXPECT_EQ(cell(again[0], 12, 3), "");
    EXPECT_EQ(cell(again[0], 12, 4), "12");
    // This row held window 1 before, where group 3 was row 3. It now holds window 2, whose group 3
    // is row 4, so cell 4 of a group in use is rewritten.
    EXPECT_EQ(cell(again[2], 3, 4), "4");
    EXPECT_EQ(again[5].at("NoOfParameters").toInt(), 0);
    EXPECT_EQ(cell(again[5], 0, 1), "");
    EXPECT_EQ(cell(again[5], 0, 4), "0");  // kept from Factory's earlier capture
}

// Calls CaptureSettingsWindow directly on a screen of one row, so each case shows how label, raw
// value and shown text are formed without the database taking part.
TEST_F(Capture, CellsOfAVisibleRow)
{
    struct Case {
        const char* what;
        int units;
        // Long range multiplies the raw value of a distance by 4: 1234 becomes 4936 and 0.5
        // becomes 2. A percent value of 50 stays 50, and the shown text is not scaled.
        bool longRange;
        QVariant working;  // invalid: empty cell
        const char* shown;
        uint32_t colour;
        // The label suffix "(m):" is expected only where the row has units. With units 0 the label
        // ends in a plain colon, although the suffix is set in each case.
        const char* cell1;
        const char* cell2;
        // Surrounding blanks are dropped. "N/A" takes precedence over a working value and leaves
        // cell 2 empty, while a row without a working value becomes "Not read" whatever text it
        // shows.
        const char* cell3;
    };
    const Case cases[] = {
        {"plain row", 0, false, 12, " 12 ", kRowOk, "Lab:", "12", "12"},
        {"distance, long range", UnitsDistance, true, 1234, "1.234", kRowOk, "Lab(m):", "4936", "1.234"},
        {"distance, standard range", UnitsDistance, false, 1234, "1.234", kRowOk, "Lab(m):", "1234", "1.234"},
        {"percent, long range", UnitsPercent, true, 50, "5", kRowOk, "Lab(m):", "50", "5"},
        // The shown text with "." as its decimal mark, whichever mark the row shows.
        {"decimal comma", 0, false, 125, "1,25", kRowOk, "Lab:", "125", "1.25"},
        {"decimal point", 0, false, 125, "1.25", kRowOk, "Lab:", "125", "1.25"},
        // A red row holds the unit's value again after a failed write; one whose read failed
        // holds none, and a text it still shows is no value.
        {"failed write", 0, false, 7, "7", kRowFailed, "Lab:", "7", "7"},
        {"failed read", 0, false, QVariant(), "7", kRowFailed, "Lab:", "", "Not read"},
        {"row that does not apply", 0, false, 7, " N/A", kRowOk, "Lab:", "", "N/A"},
        {"nothing read", 0, false, QVariant(), "", kRowNotRead, "Lab:", "", "Not read"},
        {"text without a value", 0, false, QVariant(), "7.500", kRowOk, "Lab:", "", "Not read"},
        {"fractional raw value", UnitsDistance, true, 0.5, "0.5", kRowOk, "Lab(m):", "2", "0.5"},
    };
    for (const Case& c : cases) {
        // Without this reset a case with no working value would still see the one set by the case
        // before it.
        ParamState::reset();
        test::FakeScreen screen(1);
        ParamTable& t = params().gvParamTable;
        t.set(2, 0, ParamColumn::Label, QStringLiteral("Lab"));
        t.set(2, 0, ParamColumn::Units, c.units);
        t.set(2, 0, ParamColumn::LabelSuffix, QStringLiteral("(m):"));
        if (c.working.isValid())
            t.set(2, 0, ParamColumn::WorkingValue, c.working.toDouble());
        screen.row(0).text = QString::fromUtf8(c.shown);
        screen.row(0).colours = {c.colour};

        const SettingsWindow w = CaptureSettingsWindow(screen, 2, 0, c.longRange);
        ASSERT_EQ(w.groups.size(), 1) << c.what;
        EXPECT_EQ(w.formId, 2);
        EXPECT_EQ(w.groups[0].label, c.cell1) << c.what;
        EXPECT_EQ(w.groups[0].raw, c.cell2) << c.what;
        EXPECT_EQ(w.groups[0].shown, c.cell3) << c.what;
        EXPECT_EQ(w.groups[0].row, 0);
    }
}

// Checks the header texts that depend on the model code, the remote switch and row 5 of window 10,
// straight from the functions that build them.
TEST_F(Capture, ModelAndMemoOfTheHeader)
{
    struct Case {
        int32_t model;
        bool remote;
        int frequency;
        QString modelText;
        QString memoStart;
    };
    // "Sonar Series" needs both model 0 and the value 151: the last two cases change one of them
    // each and get the ordinary model name. The remote switch adds " Remote" for model 21 but
    // nothing for model 26.
    const QList<Case> cases{
        {21, true, 0, ModelNameFromCode(21) + " Remote", "Unit is "},
        {25, false, 0, ModelNameFromCode(25) + " Smart", "Unit is "},
        {26, true, 0, ModelNameFromCode(26), "Unit is "},
        {0, false, 151, "Sonar Series", "Unit is Kelta Sonar Series"},
        {0, false, 150, ModelNameFromCode(0), "Unit is "},
        {1, false, 151, ModelNameFromCode(1), "Unit is "},
    };
    for (const Case& c : cases) {
        ParamState::reset();
        shell().identity.ModelCode = c.model;
        shell().identity.BrandName = QStringLiteral("Kelta");
        SetIsRemoteSwitch(c.remote);
        params().gvParamTable.set(10, 5, ParamColumn::WorkingValue, c.frequency);
        EXPECT_EQ(CapturedModelText(), c.modelText) << c.model;
        const QString memo = CapturedMemoText();
        EXPECT_TRUE(memo.startsWith(c.memoStart)) << memo.toStdString();
        // The sonar memo is the complete text and ends without a full stop. The others go on with
        // a type description and close with ". ", so that more text can follow.
        if (c.frequency == 151 && c.model == 0)
            EXPECT_EQ(memo, c.memoStart);
        else
            EXPECT_TRUE(memo.endsWith(". ")) << memo.toStdString();
    }
    ParamState::reset();
    // -1 stands for a type word that has not been read, which keeps it apart from a real value
    // such as the 33 set next.
    EXPECT_EQ(CapturedTypeWord(), -1);
    params().gvParamTable.set(10, 1, ParamColumn::WorkingValue, 33);
    EXPECT_EQ(CapturedTypeWord(), 33);
}

TEST_F(Capture, NothingWrittenWhenTheWindowsWereNotOpened)
{
    openAllWindows();
    status.setPanelText(kPanelStatus, QStringLiteral("before"));
    loader.result = false;
    loader.panelText = QStringLiteral("Read model failed.");
    EXPECT_FALSE(SaveCurrentSettings(7, QStringLiteral("07")));
    // The empty entry between the two texts comes from the capture, which clears the panel before
    // it asks for the windows. The loader's reason is then the last entry and is not overwritten.
    EXPECT_EQ(status.history(kPanelStatus), (QStringList{"before", "", "Read model failed."}));
    EXPECT_TRUE(rows().isEmpty());

    // Without the main window's routine the stand-in says so and nothing is captured.
    SetupFormsLoader::setInstance(previousLoader);
    prompts.expectMessage(Prompts::OK, QStringLiteral("Opening all set-up windows is not available yet."));
    EXPECT_FALSE(SaveCurrentSettings(7, QStringLiteral("07")));
    EXPECT_TRUE(rows().isEmpty());
    SetupFormsLoader::setInstance(&loader);
}

// A capture is all or nothing. Each failure below is provoked at a different stage, and the rows
// must equal the snapshot taken after the good capture.
TEST_F(Capture, AFailedWriteLeavesTheWorkingCopyAsItWas)
{
    openAllWindows();
    ASSERT_TRUE(SaveCurrentSettings(7, QStringLiteral("07")));
    const QList<Row> before = rows();

    // A window with 32 visible rows does not fit a record.
    screens.at(3).labels[31].visible = true;
    // Device 9 differs from the 7 in the snapshot, so a single row written before the refusal
    // would show up in the comparison.
    EXPECT_FALSE(SaveCurrentSettings(9, QStringLiteral("09")));
    EXPECT_TRUE(status.panelText(kPanelStatus).contains("32 rows")) << status.panelText(kPanelStatus).toStdString();
    EXPECT_EQ(rows(), before);
    // Hidden again so that the next failure can only come from the trigger.
    screens.at(3).labels[31].visible = false;

    // A database error on the fourth row: the three rows before it are not kept either.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON Parameter_tbl WHEN NEW.FormID = 2 AND NEW.DeviceID = 9"
         " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    EXPECT_FALSE(SaveCurrentSettings(9, QStringLiteral("09")));
    EXPECT_TRUE(status.panelText(kPanelStatus).contains("refused by test"));
    EXPECT_EQ(rows(), before);

    // A window marked open that is not loaded.
    FormRegistry::instance().unregisterForm(FormId::Factory, &screens.at(4));
    // Uses device 7, since the trigger still exists and refuses only device 9. The failure
    // therefore comes from the window that is missing from the registry.
    EXPECT_FALSE(SaveCurrentSettings(7, QStringLiteral("07")));
    EXPECT_EQ(rows(), before);
}

// The six inserted rows get ParaId 1 to 6, of which 2, 3, 5 and 6 are live. The capture takes over
// these four and adds six more from 7 on; deleted rows are neither reused nor changed.
TEST_F(Capture, MissingRowsOfTheWorkingCopyAreAddedAfterTheLast)
{
    // One open window is enough: the other nine rows of the working copy become spare rows.
    openWindow(10, 13);
    exec("INSERT INTO Parameter_tbl (CustomerID, Deleted) VALUES (5, 1), (5, 0), (5, 0), (5, 1), (5, 0), (5, 0)");
    ASSERT_TRUE(SaveCurrentSettings(3, QStringLiteral("03")));
    const QList<Row> live = rows("Deleted = 0");
    ASSERT_EQ(live.size(), 10);
    for (const Row& r : live) {
        EXPECT_EQ(r.at("RecordNo").toInt(), -1);
        EXPECT_EQ(r.at("DeviceID").toInt(), 3);
    }
    EXPECT_EQ(live[0].at("ParaId").toInt(), 2);
    EXPECT_EQ(live[0].at("FormID").toInt(), 10);
    EXPECT_EQ(live[4].at("ParaId").toInt(), 7);  // first added row, after the last present one
    EXPECT_EQ(rows("Deleted = 1").size(), 2);
    for (const Row& r : rows("Deleted = 1"))
        EXPECT_TRUE(r.at("DeviceID").isNull());
}

TEST_F(Store, SavedRecordCopiesTheWorkingCopy)
{
    // With no working copy there is nothing to copy, so the call fails with a message and adds no
    // row.
    EXPECT_FALSE(StoreSettingsRecord(1, 1, 4, "04", "memo", false));
    EXPECT_EQ(status.panelText(kPanelStatus), "No settings has been saved.");
    EXPECT_TRUE(rows().isEmpty());

    seedWorkingCopy();
    exec("INSERT INTO Parameter_tbl (CustomerID, Deleted, RecordNo) VALUES (1, 1, -1)");  // deleted: not copied
    // Quotes and SQL in the memo survive unchanged only if the text is bound as a value instead of
    // being put into the statement.
    const QString typed = QStringLiteral("O'Brien's \"tank\"'); DELETE FROM Parameter_tbl; --");
    // For a saved record the four keys passed here are ignored. The rows keep those of the working
    // copy, which is why the arguments are deliberately different.
    ASSERT_TRUE(StoreSettingsRecord(99, 98, 97, "ignored", typed, false));
    EXPECT_EQ(status.panelText(kPanelStatus), "Current setting has been saved successfully.");

    const QList<Row> source = workingCopy();
    const QList<Row> record = rows("RecordNo >= 0");
    ASSERT_EQ(source.size(), 10);
    ASSERT_EQ(record.size(), 10);
    const int first = record[0].at("ParaId").toInt();
    // Ten seeded rows and the deleted one take ParaId 1 to 11, so the record starts at 12. All ten
    // of its rows carry that 12 as RecordNo, which ties them together.
    EXPECT_EQ(first, 12);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(record[i].at("RecordNo").toInt(), first);
        for (const char* kept : {"CustomerID", "SiteID", "DeviceID", "DeviceNo", "FormID", "Parameter_0_1"})
            EXPECT_EQ(record[i].at(kept), source[i].at(kept)) << kept << " row " << i;
    }
    // The typed memo comes first, then a line break and the captured memo. The seeded rows have no
    // DateTime, so the time in the next check was written by the store itself.
    EXPECT_EQ(record[0].at("Memo").toString(), typed + "\r\nUnit is captured. ");
    EXPECT_EQ(record[0].at("DateTime").toString(), "2026-03-04 05:06:07");
    EXPECT_TRUE(record[1].at("DateTime").isNull());

    // Memo replace: only the typed memo.
    SetMemoReplace(true);
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 4, "04", "new", false));
    // Both records have a RecordNo of 0 or more, so the second one is picked out by ParaId above
    // the last row of the first.
    const QList<Row> second = rows("RecordNo >= 0 AND ParaId > ?", {record[9].at("ParaId")});
    ASSERT_EQ(second.size(), 10);
    EXPECT_EQ(second[0].at("Memo").toString(), "new");
    EXPECT_EQ(second[9].at("RecordNo").toInt(), second[0].at("ParaId").toInt());
}

// Unlike a saved record, a template takes client, site and device from the arguments and its name
// goes into DeviceNo. The working copy it was made from must keep its own keys.
TEST_F(Store, TemplateTakesTheGivenKeysAndName)
{
    seedWorkingCopy();
    ASSERT_TRUE(StoreSettingsRecord(2, 31, 41, "Sump 'A'", "app", true));
    EXPECT_EQ(status.panelText(kPanelStatus), "Current application has been saved successfully.");
    const QList<Row> t = rows("RecordNo = -1000");
    ASSERT_EQ(t.size(), 10);
    for (const Row& r : t) {
        EXPECT_EQ(r.at("CustomerID").toInt(), 2);
        EXPECT_EQ(r.at("SiteID").toInt(), 31);
        EXPECT_EQ(r.at("DeviceID").toInt(), 41);
        EXPECT_EQ(r.at("DeviceNo").toString(), "Sump 'A'");
    }
    EXPECT_EQ(workingCopy().size(), 10);
    EXPECT_EQ(workingCopy()[0].at("DeviceID").toInt(), 4);
}

TEST_F(Store, AFailedStoreAddsNothing)
{
    seedWorkingCopy();
    // FormID 3 is on the fifth seeded row, so four inserts have gone through when the trigger
    // refuses. The count of ten afterwards shows that they were rolled back.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Parameter_tbl WHEN NEW.FormID = 3"
         " BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    EXPECT_FALSE(StoreSettingsRecord(1, 1, 4, "04", "memo", false));
    EXPECT_TRUE(status.panelText(kPanelStatus).contains("refused by test"));
    EXPECT_EQ(rows().size(), 10);
    EXPECT_FALSE(StoreSettingsRecord(2, 1, 4, "app", "memo", true));
    EXPECT_EQ(rows().size(), 10);
}

// An Info database that can be read but not written: the save says that nothing was saved and
// why, not the engine's words.
TEST_F(Store, AReadOnlyInfoDatabaseSaysNothingWasSaved)
{
    // Seeding has to come before the lock because it writes to the same file.
    seedWorkingCopy();
    test::makeWriteLocked(infoPath());
    for (const bool application : {false, true}) {
        SCOPED_TRACE(application);
        // Cleared in each round, so that the text checked belongs to this call and not to the one
        // before.
        status.setPanelText(kPanelStatus, QString());
        EXPECT_FALSE(StoreSettingsRecord(1, 1, 4, "04", "memo", application));
        EXPECT_EQ(status.panelText(kPanelStatus),
                  "Nothing was saved: the database " + infoPath() + " can be read but not written.");
        EXPECT_EQ(rows().size(), 10);
    }
}

// Three kinds of rows share device 41 here: a template, the working copy and a saved record. Only
// the ten template rows may be marked, and the template of device 42 must stay as well.
TEST_F(Store, DeleteApplicationMarksOnlyThatTagsTemplates)
{
    seedWorkingCopy();
    ASSERT_TRUE(StoreSettingsRecord(2, 5, 41, "Old name", "", true));
    ASSERT_TRUE(StoreSettingsRecord(2, 5, 42, "Other", "", true));
    exec("UPDATE Parameter_tbl SET DeviceID = 41 WHERE RecordNo = -1");  // the working copy of tag 41
    ASSERT_TRUE(StoreSettingsRecord(1, 1, 0, "", "", false));           // a saved record of tag 41

    ASSERT_TRUE(DeleteApplication(41));
    EXPECT_EQ(status.panelText(kPanelStatus), "Deleting of application Old name was successfully.");
    EXPECT_EQ(rows("Deleted = 1").size(), 10);
    for (const Row& r : rows("Deleted = 1")) {
        EXPECT_EQ(r.at("RecordNo").toInt(), -1000);
        EXPECT_EQ(r.at("DeviceID").toInt(), 41);
    }
    // Ten rows of the working copy and ten of the saved record. The saved record is on device 41,
    // despite the 0 passed for it, because it copies the keys of the working copy.
    EXPECT_EQ(rows("Deleted = 0 AND DeviceID = 41").size(), 20);

    const int texts = int(status.history(kPanelStatus).size());
    // The templates of 41 are already marked deleted, and -7 has none. Both calls return false and
    // post nothing, which the unchanged history length shows.
    EXPECT_FALSE(DeleteApplication(41));
    EXPECT_FALSE(DeleteApplication(-7));
    EXPECT_EQ(status.history(kPanelStatus).size(), texts);
}

TEST_F(Store, SettingsExistFromTwentyRowsOfOrdinaryClients)
{
    exec("INSERT INTO Company_tbl (CompanyID, Client, Address) VALUES (3, 'No address', NULL)");
    const auto add = [this](int customerId, int count, bool deleted = false) {
        for (int i = 0; i < count; ++i)
            exec("INSERT INTO Parameter_tbl (CustomerID, Deleted) VALUES (?, ?)", {customerId, deleted});
    };
    // Rows that count: 9 of client 1 and 10 of client 3 make 19, one short of the 20 needed. The
    // row added further down tips the answer to yes.
    add(1, 9);
    add(3, 10);                 // a client without an address counts
    add(2, 30);                 // templates never count for saved records
    add(1, 5, true);            // deleted rows never count
    add(77, 5);                 // rows of a client that does not exist never count
    EXPECT_FALSE(SettingsExist(false));
    EXPECT_EQ(status.panelText(kPanelStatus), "No Settings has been saved");

    status.setPanelText(kPanelStatus, QStringLiteral("kept"));
    add(1, 1);
    EXPECT_TRUE(SettingsExist(false));
    // A positive answer leaves the panel alone; only a negative one posts a text.
    EXPECT_EQ(status.panelText(kPanelStatus), "kept");
    // Asked about templates, the 30 rows of client 2 are the ones that count.
    EXPECT_TRUE(SettingsExist(true));

    // Without the database the answer is no, with the reason on panel 1.
    QFile::remove(infoPath());
    EXPECT_FALSE(SettingsExist(false));
    EXPECT_FALSE(status.panelText(kPanelStatus).isEmpty());
}
