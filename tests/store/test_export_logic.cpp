// The saved-settings dialog without widgets on a seeded Info database: the layouts of its modes,
// the pickers and their cascade, the date list and memo, Save, Add New App, Update App, the
// application-name prompt, the records-wanted box and the model-list update.

#include "RecordedReports.h"
#include "StoreFixture.h"

#include "platform/reports/ReportEngine.h"
#include "store/RestoreLogic.h"
#include "store/ExportLogic.h"

using namespace vz;
using namespace vz::test;

namespace {

// Column 1 of a picker row is the text shown. List order is kept, so comparing the result checks
// the sorting as well as the contents.
QStringList names(const PickerRows& p)
{
    QStringList out;
    for (const QVariantList& row : p.rows)
        out << row.value(1).toString();
    return out;
}

// Column 0 is the key behind the shown text.
QList<int> ids(const PickerRows& p)
{
    QList<int> out;
    for (const QVariantList& row : p.rows)
        out << row.value(0).toInt();
    return out;
}

// Drives ExportLogic directly on the fixture's database. Results are read from the logic's public
// state, the status panel and the tables themselves.
class ExportLogicTest : public StoreFixture {
protected:
    // Clients 3 "Zeta Plant" and 4 "Alpha Mill" (no records), the pseudo-client 2; sites 2 and 3
    // of client 3; devices 5 and 6 on site 2.
    void seedSites()
    {
        // Names sort in another order than the keys: client 4 comes before client 3 by name, and
        // site 3 before site 2. A picker sorted by key would therefore be noticed.
        exec("INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted) VALUES (3, 'Zeta Plant', '', 0)");
        exec("INSERT INTO Company_tbl (CompanyID, Client, Address, Deleted) VALUES (4, 'Alpha Mill', '', 0)");
        exec("INSERT INTO SiteInfo_tbl (SiteID, Site, CompanyID, Deleted) VALUES (2, 'North Pond', 3, 0)");
        exec("INSERT INTO SiteInfo_tbl (SiteID, Site, CompanyID, Deleted) VALUES (3, 'East Tank', 3, 0)");
        exec("INSERT INTO TagInfo_tbl (TagID, TagNo, Description, SiteID, Deleted) VALUES (5, '05', 'Inlet', 2, 0)");
        exec("INSERT INTO TagInfo_tbl (TagID, TagNo, Description, SiteID, Deleted) VALUES (6, '06', 'Outlet', 2, 0)");
        exec("INSERT INTO TagInfo_tbl (TagID, TagNo, Description, SiteID, Deleted) VALUES (7, '07', 'Silo', 3, 0)");
    }
    // The mode travels in the shell's mainTag, so it must be set before formLoad runs. Formatted
    // loading and activation then follow in the order a window would have them.
    void openIn(ExportLogic& logic, const QString& mode)
    {
        shell().mainTag = mode;
        logic.formLoad();
        logic.formActivate();
    }
    // Gives 0 when no tag has the name, because value(0) of an empty result is a default value.
    // Callers check for more than 0 before they use the key.
    int appTag(const QString& name)
    {
        return query("SELECT TagID FROM TagInfo_tbl WHERE TagNo = ?", {name}).value(0).value(0).toInt();
    }
    // Callers use the columns by position: 0 is the record number, 1 the client, 3 the name and 4
    // the memo. Ordering by ParaId puts the row that carries the memo first. With `deleted` true
    // it gives the replaced rows instead of the live ones.
    QList<QVariantList> templateRows(int tag, bool deleted = false)
    {
        return query("SELECT RecordNo, CustomerID, SiteID, DeviceNo, Memo, Parameter_0_2 FROM Parameter_tbl"
                     " WHERE DeviceID = ? AND Deleted = ? ORDER BY ParaId",
                     {tag, deleted});
    }
};

// The access level matters as well as the mode: Application at level 3 has four buttons and height
// 5000, at level 2 it loses Update App and Add New App and shrinks to 4600.
TEST_F(ExportLogicTest, EachModeHasItsCaptionHeightAndButtons)
{
    struct Case {
        ExportMode mode;
        uint8_t level;
        QString caption;
        int height;
        QList<ExportButton> buttons;
        QString preview;
        bool dateList;
        bool recordsWanted;
    };
    const Case cases[] = {
        {ExportMode::Save, 3, "Capture & Save Setup Data", 4600, {cmdSave}, "", false, false},
        {ExportMode::Load, 3, "Load Setup Data", 4600, {cmdLoad, cmdPreview}, "Preview Settings", true, false},
        {ExportMode::ViewReport, 3, "View Report", 5100, {cmdPreview}, "View Report", true, true},
        {ExportMode::Application, 3, "Loading of Application", 5000,
         {cmdPreview, cmdLoadApp, cmdUpdateApp, cmdNewApp}, "Preview App", false, false},
        {ExportMode::Application, 2, "Loading of Application", 4600, {cmdPreview, cmdLoadApp}, "Preview App", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString() + " level " + std::to_string(c.level));
        const ExportLayout l = ExportLayoutFor(c.mode, c.level);
        EXPECT_EQ(l.caption, c.caption);
        EXPECT_EQ(l.heightTw, c.height);
        // Goes through every button, so one shown by mistake fails just as a missing one does.
        for (int b = 0; b < kExportButtons; ++b)
            EXPECT_EQ(l.shown[size_t(b)], c.buttons.contains(ExportButton(b))) << "button " << b;
        EXPECT_EQ(l.previewCaption, c.preview);
        EXPECT_EQ(l.dateList, c.dateList);
        EXPECT_EQ(l.recordsWantedRow, c.recordsWanted);
    }
    EXPECT_EQ(ExportModeFromTag("Load"), ExportMode::Load);
    EXPECT_EQ(ExportModeFromTag("View Report"), ExportMode::ViewReport);
    const ExportLayout app = ExportLayoutFor(ExportMode::Application, 3);
    EXPECT_EQ(app.siteCaption, "Model:");
    EXPECT_EQ(app.deviceCaption, "App:");
    EXPECT_FALSE(app.clientCaptionShown);
    EXPECT_TRUE(app.clientAsLabel);
}

TEST_F(ExportLogicTest, LoadModeListsOnlyOwnersOfSavedRecordsAndPreselectsTheCurrentDevice)
{
    seedSites();
    storeRecord(3, 2, 5, "05", "2026-03-01 10:00:00", "first");
    const int newer = storeRecord(3, 2, 5, "05", "2026-03-02 10:00:00", "second");
    storeRecord(3, 2, 6, "06", "2026-03-03 10:00:00", "outlet");
    storeRecord(3, 3, 7, "07", "2026-03-04 10:00:00", "silo");
    storeRecord(1, 1, 1, "01", "2026-03-05 10:00:00", "default");
    // Neither a template nor a deleted record counts.
    const int gone = storeRecord(4, 1, 1, "01", "2026-03-06 10:00:00", "deleted");
    // This is the only record of client 4, so "Alpha Mill" must disappear from the client picker
    // altogether.
    exec("UPDATE Parameter_tbl SET Deleted = 1 WHERE RecordNo = ?", {gone});
    shell().glClientID = 3;
    shell().glSiteID = 2;
    shell().glDeviceID = 5;

    ExportLogic logic;
    openIn(logic, "Load");
    EXPECT_EQ(names(logic.pickers[0]), (QStringList{"Default Client", "Zeta Plant"}));
    EXPECT_EQ(logic.ChosenClientId(), 3);
    EXPECT_EQ(names(logic.pickers[1]), (QStringList{"East Tank", "North Pond"}));
    EXPECT_EQ(logic.ChosenSiteId(), 2);
    // Both devices of site 2 have records. Device 7 has one too but belongs to site 3, so the
    // cascade must leave it out.
    EXPECT_EQ(ids(logic.pickers[2]), (QList<int>{5, 6}));
    EXPECT_EQ(logic.ChosenDeviceId(), 5);
    ASSERT_EQ(logic.dates.rows.size(), 2);
    EXPECT_EQ(logic.dates.rows[0].value(0).toInt(), newer);
    EXPECT_EQ(logic.ChosenRecordNo(), newer);
    EXPECT_EQ(logic.memo, "second");
    // One entry for each saved record of the chosen device, here 1 and 2.
    EXPECT_EQ(logic.rsItems, (QStringList{"1", "2"}));
    EXPECT_EQ(shell().gFormOpen[40], 40);

    // Another device refills the dates and closes the windows a restore filled.
    shell().gFormOpen[0] = 1;
    // Only slots 0 and 3 are marked open, so exactly two unload calls are expected, in slot order.
    // A call for a closed slot would fail the comparison.
    shell().gFormOpen[3] = 3;
    windows.calls.clear();
    // Picker 2 holds the devices, and its row 1 is device 6, whose single record has the memo
    // "outlet".
    logic.selectPicker(2, 1);
    EXPECT_EQ(logic.memo, "outlet");
    EXPECT_EQ(windows.calls, (QStringList{QStringLiteral("unload %1").arg(int(FormId::QuickStart)),
                                          QStringLiteral("unload %1").arg(int(FormId::Track))}));
    // A client whose name holds a quote is only a value.
    exec("UPDATE Company_tbl SET Client = ? WHERE CompanyID = 3", {"O'Brien's \"Plant\""});
    logic.FillPicker(0, 2, 3);
    EXPECT_EQ(logic.pickers[0].text(), "O'Brien's \"Plant\"");

    logic.formUnload();
    EXPECT_EQ(shell().mainTag, QString());
    EXPECT_EQ(shell().gFormOpen[40], 0);
}

// Client 4 exists but owns no records, so it can't be preselected. "Default Client" sorts before
// "Zeta Plant", and the site, device and memo must follow that fallback rather than the shell's
// current client.
TEST_F(ExportLogicTest, ACurrentClientWithoutRecordsGivesTheFirstClientByName)
{
    seedSites();
    storeRecord(3, 3, 7, "07", "2026-03-04 10:00:00", "silo");
    storeRecord(1, 1, 1, "01", "2026-03-05 10:00:00", "default");
    shell().glClientID = 4;
    ExportLogic logic;
    openIn(logic, "View Report");
    EXPECT_EQ(logic.pickers[0].text(), "Default Client");
    EXPECT_EQ(logic.pickers[2].text(), "01");
    EXPECT_EQ(logic.memo, "default");
}

// Each save uses a fresh ExportLogic, as the dialog is opened anew each time, and unloads it
// before the next one starts. Only the database carries the records over to the Load dialog.
TEST_F(ExportLogicTest, TwoSavesGiveTwoRecordsListedNewestFirstWithTheTypedMemoBeforeTheCapturedOne)
{
    openAllWindows();
    shell().gvTagTable = {{1, "01", "Test 01"}};
    for (const char* text : {"before service", "after service"}) {
        ExportLogic save;
        openIn(save, "Save");
        EXPECT_EQ(names(save.pickers[0]).value(save.pickers[0].index), "Default Client");
        EXPECT_EQ(names(save.pickers[1]), QStringList{"Default Site"});
        EXPECT_EQ(names(save.pickers[2]), QStringList{"01"});
        // The added blanks must be trimmed: the stored memo is expected to go straight from the
        // typed text to the line break and the captured "Unit is" text.
        save.setMemoText(QString::fromLatin1(text) + "  ");
        save.cmdSave_Click();
        EXPECT_TRUE(save.closeRequested);
        EXPECT_EQ(panel(), "Current setting has been saved successfully.");
        save.formUnload();
    }
    ExportLogic load;
    openIn(load, "Load");
    ASSERT_EQ(load.dates.rows.size(), 2);
    // The later save has the larger record number, so the newest comes first and row 1 is the
    // earlier save.
    EXPECT_GT(load.dates.rows[0].value(0).toInt(), load.dates.rows[1].value(0).toInt());
    EXPECT_TRUE(load.memo.startsWith("after service\r\nUnit is ")) << load.memo.toStdString();
    load.selectDate(1);
    EXPECT_TRUE(load.memo.startsWith("before service\r\nUnit is ")) << load.memo.toStdString();
}

TEST_F(ExportLogicTest, SaveWithoutAClientOrSiteNamesWhatIsMissingAndCapturesNothing)
{
    openAllWindows();
    ExportLogic save;
    shell().mainTag = "Save";
    save.formLoad();
    // The site alone is emptied first. When the client is emptied as well, the message changes to
    // Company, which shows that the client is checked before the site.
    save.pickers[1] = {};
    save.cmdSave_Click();
    EXPECT_EQ(panel(), "Please specify Site first.");
    save.pickers[0] = {};
    save.cmdSave_Click();
    EXPECT_EQ(panel(), "Please specify Company first.");
    // The refusal has to come before the capture: the loader that opens the set-up windows was
    // never asked, and no row was written.
    EXPECT_EQ(loader.calls, 0);
    EXPECT_FALSE(save.closeRequested);
    EXPECT_TRUE(query("SELECT * FROM Parameter_tbl").isEmpty());
}

TEST_F(ExportLogicTest, AddNewAppStoresATemplateUnderANewTagAndUpdateAppReplacesItUnderTheNewName)
{
    openAllWindows();
    ExportLogic app;
    openIn(app, "Application");
    // The model list was brought up to date at load: the models became sites of the pseudo-client.
    EXPECT_EQ(panel(), "Updating of model list was successful.");
    EXPECT_EQ(app.ChosenClientId(), 2);
    // The row is looked up by name because its position depends on the models in the list. indexOf
    // gives -1 when the name is absent, hence the check before it is used.
    const int acoustic = int(names(app.pickers[1]).indexOf("Acoustic Wave"));
    ASSERT_GE(acoustic, 0);
    app.selectPicker(1, acoustic);
    // The chosen model has no application yet, so there is nothing to load or update.
    EXPECT_FALSE(app.enabled[cmdLoadApp]);
    EXPECT_FALSE(app.enabled[cmdUpdateApp]);

    prompts.expectInput("TankA", "Please enter Application Name (maximun 50 characters):", "Application Name");
    prompts.expectInput("first memo", "Please enter Memo for the application: ", "Adding New Application");
    app.cmdNewApp_Click();
    EXPECT_EQ(panel(), "Current application has been saved successfully.");
    const int tagA = appTag("TankA");
    ASSERT_GT(tagA, 0);
    const QList<QVariantList> stored = templateRows(tagA);
    ASSERT_EQ(stored.size(), 10);
    // All ten rows share the template's record number, belong to the pseudo-client 2 and carry the
    // application's name as device number. The new tag is what tells one template from another.
    for (const QVariantList& row : stored) {
        EXPECT_EQ(row.value(0).toInt(), kRecordNoApplication);
        EXPECT_EQ(row.value(1).toInt(), 2);
        EXPECT_EQ(row.value(3).toString(), "TankA");
    }
    EXPECT_TRUE(stored[0].value(4).toString().startsWith("first memo\r\nUnit is "));
    EXPECT_EQ(app.pickers[2].text(), "TankA");
    EXPECT_TRUE(app.memo.startsWith("first memo"));

    // The unit's settings change; Update App renames and stores the new capture.
    screens.clear();
    // The registry holds pointers to the screens just destroyed, so it is emptied before the new
    // ones register. The clear above is needed too, since openAllWindows keeps a screen that
    // already exists. Offset 100 makes the new capture differ from the first: row 0 shows "v100"
    // instead of "v0".
    FormRegistry::reset();
    openAllWindows(100);
    shell().connected = true;
    app.formActivate();
    app.setMemoText("  second memo ");
    prompts.expectMessage(Prompts::Yes, "Do you want to change Application Name?", "Changing of Application");
    prompts.expectInput("TankB", "Please enter Application Name", "Application Name");
    app.cmdUpdateApp_Click();
    EXPECT_EQ(panel(), "Updating of current application was successful.");
    // The last prompt shown is the one for the new name, and it offers the current name as its
    // default.
    EXPECT_EQ(prompts.shown().back().defaultText, "TankA");
    // The tag is renamed in place: the same TagID now carries the new name, so the template stays
    // attached to it.
    EXPECT_EQ(query("SELECT TagNo FROM TagInfo_tbl WHERE TagID = ?", {tagA}).value(0).value(0).toString(), "TankB");
    const QList<QVariantList> updated = templateRows(tagA);
    ASSERT_EQ(updated.size(), 10);
    // An update stores the typed memo alone, trimmed. The "Unit is" text that Add New App put
    // behind the memo isn't added here.
    EXPECT_EQ(updated[0].value(4).toString(), "second memo");
    EXPECT_EQ(updated[0].value(3).toString(), "TankB");
    // The replaced rows stay in the table marked as deleted, so the tag now has twenty rows, ten
    // of them live.
    EXPECT_EQ(templateRows(tagA, true).size(), 10);
    EXPECT_EQ(app.pickers[2].text(), "TankB");
}

// Covers the refusals first and the failing stores after them. The prompts answered along the way
// are counted from the start of the test, so adding a prompt shifts the index used for shown()
// below.
TEST_F(ExportLogicTest, TemplateCommandsRefuseAnotherModelEmptyNamesAndLeaveNothingHalfStored)
{
    openAllWindows();
    ExportLogic app;
    openIn(app, "Application");
    const int laser = int(names(app.pickers[1]).indexOf("Laser"));
    const int acoustic = int(names(app.pickers[1]).indexOf("Acoustic Wave"));
    const int tagsBefore = int(query("SELECT * FROM TagInfo_tbl").size());

    app.selectPicker(1, laser);
    app.cmdNewApp_Click();
    EXPECT_EQ(panel(), "Model selected must match model detected.");

    app.selectPicker(1, acoustic);
    // The name is asked for three times. After the third blank answer the command gives up with a
    // message and stores nothing.
    for (int i = 0; i < 3; ++i)
        prompts.expectInput("   ");
    app.cmdNewApp_Click();
    EXPECT_EQ(panel(), "Please enter Application name.");

    // A store that fails after the name was added takes the name away again.
    exec("CREATE TRIGGER full_disk BEFORE INSERT ON Parameter_tbl WHEN NEW.RecordNo = -1000"
         " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    // The trigger rejects only rows with the template record number, so the tag itself can still
    // be added first. All three names exceed 50 characters; after the third, the name is cut and
    // the memo is asked for.
    prompts.expectInput(QString(60, 'x'));
    prompts.expectInput(QString(55, 'y'));
    prompts.expectInput(QString(51, 'z'));
    prompts.expectInput("Memo");
    app.cmdNewApp_Click();
    // Prompts 0 to 2 were the blank answers and 3 took the 60 x's. Prompt 4 asks again and offers
    // the first 50 of them.
    EXPECT_EQ(prompts.shown()[4].defaultText, QString(50, 'x'));
    // The same number of tags as before shows that the added name was removed when the rows could
    // not be stored.
    EXPECT_EQ(query("SELECT * FROM TagInfo_tbl").size(), tagsBefore);
    EXPECT_TRUE(query("SELECT * FROM Parameter_tbl WHERE RecordNo = -1000").isEmpty());
    EXPECT_TRUE(panel().contains("database or disk is full")) << panel().toStdString();
    exec("DROP TRIGGER full_disk");

    // A name cut to 50 characters; then an update whose store fails keeps the old template.
    prompts.expectInput(QString(60, 'n'));
    // The three answers have different lengths but the same first 50 characters, and the tag is
    // looked up by exactly those 50.
    prompts.expectInput(QString(70, 'n'));
    prompts.expectInput(QString(80, 'n'));
    prompts.expectInput("kept");
    app.cmdNewApp_Click();
    const int tag = appTag(QString(50, 'n'));
    ASSERT_GT(tag, 0);
    exec("CREATE TRIGGER full_disk BEFORE INSERT ON Parameter_tbl WHEN NEW.RecordNo = -1000"
         " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    // Answering No keeps the name, so no name prompt is queued after this one.
    prompts.expectMessage(Prompts::No, "Do you want to change Application Name?");
    app.cmdUpdateApp_Click();
    EXPECT_TRUE(panel().endsWith("Updating of current app failed.")) << panel().toStdString();
    // These are the live rows only. All ten being there shows that the failed update left the old
    // template neither deleted nor partly replaced.
    const QList<QVariantList> kept = templateRows(tag);
    ASSERT_EQ(kept.size(), 10);
    EXPECT_TRUE(kept[0].value(4).toString().startsWith("kept"));

    app.selectPicker(1, laser);
    // Update App makes the same model check as Add New App.
    app.cmdUpdateApp_Click();
    EXPECT_EQ(panel(), "Model selected must match model detected.");
}

TEST_F(ExportLogicTest, TheModelListAddsExactlyTheModelsThePickerDoesNotList)
{
    // Three existing sites try the comparison: one with blanks around a model's name, one that
    // differs only in case and one that is no current model.
    exec("INSERT INTO SiteInfo_tbl (Site, CompanyID, Deleted) VALUES (' Laser ', 2, 0)");
    exec("INSERT INTO SiteInfo_tbl (Site, CompanyID, Deleted) VALUES ('tessalo', 2, 0)");
    exec("INSERT INTO SiteInfo_tbl (Site, CompanyID, Deleted) VALUES ('Old Model', 2, 0)");
    ExportLogic app;
    openIn(app, "Application");
    EXPECT_EQ(panel(), "Updating of model list was successful.");
    const QStringList sites = names(app.pickers[1]);
    // Blanks around a name are ignored when comparing, so " Laser " counts as Laser and stays as
    // stored. Case is not ignored, so "Tessalo" is added beside "tessalo".
    EXPECT_EQ(sites.count(" Laser "), 1);
    EXPECT_EQ(sites.count("Laser"), 0);
    EXPECT_EQ(sites.count("Tessalo"), 1);
    EXPECT_EQ(sites.count("tessalo"), 1);
    EXPECT_EQ(sites.count("Acoustic Wave"), 1);
    EXPECT_EQ(sites.count("TDR"), 0);
    const int before = int(sites.size());
    // A second run finds every model listed: it adds no row and still reports success.
    app.cmdAddModel_Click();
    EXPECT_EQ(panel(), "Updating of model list was successful.");
    EXPECT_EQ(app.pickers[1].rows.size(), before);
}

TEST_F(ExportLogicTest, TheRecordsWantedBoxKeepsItsRangeAndGivesASixteenBitNumber)
{
    ExportLogic logic;
    // The upper limit is the value of the last entry, 12, not the number of entries, which is 2.
    logic.rsItems = {"1", "12"};
    struct Case {
        const char* text;
        int16_t number;
        const char* message;
    };
    const Case cases[] = {
        {"15", 15, "The maximun number of settings is 12"},
        {"0", 0, "The minimum number of settings is 1"},
        {"12", 12, nullptr},
        {" 7 ", 7, nullptr},
        // No whole number: never cut to its leading digits or rounded.
        {"abc", 0, "The number of settings must be a whole number."},
        {"4abc", 0, "The number of settings must be a whole number."},
        {" 2.5", 0, "The number of settings must be a whole number."},
        {"3,5", 0, "The number of settings must be a whole number."},
        {"99999", 32767, "The maximun number of settings is 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        logic.setRecordsWantedText(c.text);
        // The number is read separately from the range check: "15" gives 15 and is refused only
        // below. Text that is no whole number gives 0, and 99999 is held at 32767, the largest
        // 16-bit value.
        EXPECT_EQ(logic.NoOfRs(), c.number);
        if (c.message)
            prompts.expectMessage(Prompts::OK, c.message);
        // True means the entry is refused, which happens exactly when a message is expected.
        EXPECT_EQ(logic.cboRsNo_Validate(), c.message != nullptr);
        // Checked within the loop, so a message that was not shown fails its own case instead of
        // being left over for the next.
        prompts.checkAllUsed();
        EXPECT_EQ(logic.rsText, QString::fromLatin1(c.text));
    }
    logic.rsItems.clear();
    // Without entries there is no limit to compare with, and the box must still refuse.
    EXPECT_TRUE(logic.cboRsNo_Validate());
}

TEST_F(ExportLogicTest, WhileARestoreRunsTheLoadMarkIsSetAndNeitherLoadButtonTakesAClick)
{
    storeRecord(1, 1, 1, "01", "2026-03-05 10:00:00", "default");
    FakeScreen info(13, "Info");
    // Only the Info window has a screen; for any other window the stub gives null.
    windows.screens = {{FormId::Info, &info}};
    ExportLogic logic;
    openIn(logic, "Load");
    ASSERT_TRUE(logic.enabled[cmdLoad]);
    QStringList seen;
    int nested = 0;
    // Runs inside the restore, at each window it opens, which is the only moment the running state
    // can be observed. The four values are the load tag, the load mark and the two load buttons,
    // so "Load 1 0 0" means marked as loading with both buttons off.
    windows.onOpen = [&] {
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(shell().exportLoadTag)
                    .arg(SavedSettingsLoadMark())
                    .arg(logic.enabled[cmdLoad])
                    .arg(logic.enabled[cmdLoadApp]);
        // A second click while the first restore waits starts nothing.
        if (nested++ == 0)
            logic.cmdLoad_Click();
    };
    logic.cmdLoad_Click();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), "Load 1 0 0");
    EXPECT_EQ(int(seen.size()), nested);
    // Had the nested click started a second restore, the Info window would have been opened twice.
    EXPECT_EQ(windows.calls.count(QStringLiteral("open %1").arg(int(FormId::Info))), 1);
    // The tag and the button are back to normal once the restore has ended, so a later load can
    // start.
    EXPECT_TRUE(shell().exportLoadTag.isEmpty());
    EXPECT_TRUE(logic.enabled[cmdLoad]);
    EXPECT_EQ(panel(), "Loading of data finished. " + kLoadedIntoWindowsOnly);
}

// The preview buttons hand the chosen record, the newest records or the template to the set-up
// report, which the recording output keeps.
class ExportPreviewTest : public ExportLogicTest, protected RecordedReports {
protected:
    // A saved record of device "01" whose Info row shows `value` under "Level:".
    int record(int day, const QString& value, int rows = 10)
    {
        // The date pattern holds the leading zero, so `day` must be a single digit from 1 to 9.
        const int first = storeRecord(1, 1, 1, "01", QStringLiteral("2026-03-0%1 10:00:00").arg(day),
                                      QStringLiteral("memo ") + value, rows);
        // The rows of a record have consecutive keys, because nothing else is inserted between
        // them. With a first key of 21 and ten rows, the range covers 21 to 30.
        exec("UPDATE Parameter_tbl SET NoOfParameters = 1, Parameter_0_1 = 'Level:', Parameter_0_3 = ?"
             " WHERE ParaId >= ? AND ParaId < ?",
             {value, first, first + rows});
        return first;
    }
};

TEST_F(ExportPreviewTest, ThePreviewPrintsTheChosenRecordOrTheNewestRecordsAsked)
{
    record(3, "oldest");
    record(4, "middle");
    record(5, "newest");
    struct Case {
        const char* mode;
        int date;              // the date list's row chosen (newest first)
        const char* wanted;    // the records-wanted box
        QStringList values;    // the "Level:" value of each block, in print order
        QStringList settings;  // "SettingNo" of each block ("" : not checked)
        const char* dateTime;  // of the first block
    };
    // In Load mode the chosen date decides and the records-wanted box has no effect: row 1 prints
    // only "middle" although the box says 3. In View Report each block is numbered, from "Setting
    // 1" on.
    const Case cases[] = {
        {"Load", 1, "3", {"middle"}, {""}, "2026-03-04 10:00:00"},
        {"Load", 0, "1", {"newest"}, {""}, "2026-03-05 10:00:00"},
        {"View Report", 1, "1", {"oldest"}, {"Setting 1"}, "2026-03-03 10:00:00"},
        {"View Report", 0, "0", {"oldest"}, {"Setting 1"}, "2026-03-03 10:00:00"},  // at least one
        {"View Report", 0, "3", {"newest", "middle", "oldest"}, {"Setting 1", "Setting 2", "Setting 3"},
         "2026-03-05 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.wanted);
        // The recording output outlives each case, so it is emptied here for the count of one
        // report to hold.
        output.presented.clear();
        ExportLogic logic;
        openIn(logic, c.mode);
        ASSERT_EQ(logic.dates.rows.size(), 3);
        logic.selectDate(c.date);
        logic.setRecordsWantedText(c.wanted);
        logic.cmdPreview_Click();
        ASSERT_EQ(output.presented.size(), 1u);
        EXPECT_EQ(printed("Parameter", "Value1"), c.values);
        // The label must be printed once for each block, so its count follows the number of
        // values.
        EXPECT_EQ(printed("Parameter", "ParameterID1"), QStringList(c.values.size(), "Level:"));
        if (!c.settings.first().isEmpty()) {
            EXPECT_EQ(printed("Parameter Title", "SettingNo"), c.settings);
        }
        EXPECT_TRUE(printed("Parameter Title", "DateTime").value(0).startsWith(c.dateTime))
            << printed("Parameter Title", "DateTime").value(0).toStdString();
        EXPECT_EQ(printed("PageHeader", "DeviceNo").value(0), "01");
        EXPECT_EQ(output.presented.back().choice.destination, 1);
        logic.formUnload();
    }
}

TEST_F(ExportPreviewTest, TooFewRowsOrTooManyRecordsAskedShowTheReportsTextAndNoReport)
{
    record(3, "first");
    // One row fewer than a full record of ten. The date list still shows it, but the report can't
    // be built from it.
    record(4, "short", 9);
    ExportLogic logic;
    openIn(logic, "Load");
    ASSERT_EQ(logic.dates.rows.size(), 2);
    logic.selectDate(0);
    logic.cmdPreview_Click();
    EXPECT_EQ(panel(), classReport::kNoSetting);
    logic.formUnload();

    ExportLogic report;
    openIn(report, "View Report");
    report.setRecordsWantedText("5");
    report.cmdPreview_Click();
    // The short record isn't counted, so of the two in the list only one is named as saved.
    EXPECT_TRUE(panel().contains("5 records were asked for, but only 1 are saved")) << panel().toStdString();
    // Covers both previews above, since the output was not cleared between them.
    EXPECT_TRUE(output.presented.empty());
}

TEST_F(ExportPreviewTest, PreviewAppPrintsTheTemplateAsLastUpdatedUnderItsName)
{
    openAllWindows();
    ExportLogic app;
    openIn(app, "Application");
    const int acoustic = int(names(app.pickers[1]).indexOf("Acoustic Wave"));
    ASSERT_GE(acoustic, 0);
    app.selectPicker(1, acoustic);
    // No application is stored under this model yet, so the preview shows the report's own text
    // and presents nothing.
    app.cmdPreview_Click();
    EXPECT_EQ(panel(), classReport::kNoApplication);
    EXPECT_TRUE(output.presented.empty());

    prompts.expectInput("TankA", "Please enter Application Name (maximun 50 characters):", "Application Name");
    prompts.expectInput("first memo", "Please enter Memo for the application: ", "Adding New Application");
    app.cmdNewApp_Click();
    ASSERT_EQ(panel(), "Current application has been saved successfully.");
    screens.clear();
    FormRegistry::reset();
    openAllWindows(100);
    shell().connected = true;
    app.formActivate();
    prompts.expectMessage(Prompts::Yes, "Do you want to change Application Name?", "Changing of Application");
    prompts.expectInput("TankB", "Please enter Application Name", "Application Name");
    app.cmdUpdateApp_Click();
    ASSERT_EQ(panel(), "Updating of current application was successful.");

    app.cmdPreview_Click();
    ASSERT_EQ(output.presented.size(), 1u);
    // The update left the old rows in the table as deleted, and they must not appear as a second
    // block.
    EXPECT_EQ(printed("Parameter Title", "SettingNo").size(), 1);
    EXPECT_EQ(printed("PageHeader", "CustomerNameLabel").value(0), "Model: ");
    // For a template the header fields are used differently: Customer carries the model and Site
    // the application's name, here the new one.
    EXPECT_EQ(printed("PageHeader", "Customer").value(0), "Acoustic Wave");
    EXPECT_EQ(printed("PageHeader", "Site").value(0), "TankB");
    const QStringList values = printed("Parameter", "Value1");
    ASSERT_FALSE(values.isEmpty());
    // Row 0 of the second capture shows "v" and 0 + 100. A "v0" could only come from the replaced
    // template.
    EXPECT_EQ(values.first(), "v100");
    EXPECT_FALSE(values.contains("v0"));
}

}  // namespace
