// Saved settings end to end: the real set-up windows (offscreen) over the model-0 memory map of
// the Data database, the simulator's model-0 unit behind a pty as the serial port, the virtual
// clock, and an Info database in a temporary folder. A capture reads every window from the unit;
// a restore writes the stored rows back at their registers between a pause and a run command.

#include "TestPaths.h"
#include "ParameterLineFixture.h"

#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "db/ReferenceData.h"
#include "db/SavedSettings.h"
#include "params/MemoryMaps.h"
#include "platform/system/Database.h"
#include "params/ParameterIO.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "shell/ProgressBarView.h"
#include "shell/SetupFormsOpener.h"
#include "store/RestoreLogic.h"
#include "store/ExportLogic.h"
#include "store/SavedSettingsService.h"
#include "store/frmExport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;

namespace {

// The opener below must be given a progress view, and no test here looks at progress, so the three
// calls are swallowed.
struct NoProgress final : ProgressBarView {
    void showProgressBar(int, int) override {}
    void setProgressValue(int) override {}
    void hideProgressBar() override {}
};

// The shell, set-up, saved-settings and database state is global to the process, so the fixture
// resets it on both sides of a test. The windows are reached through the setup and quick services,
// and the line member of the base class gives the traffic and the simulated unit. The tests drive
// ExportLogic directly, or the whole window through SavedSettingsService.
class SavedSettingsE2E : public test::ParameterLineFixture {
protected:
    SavedSettingsE2E()
    {
        SetupState::reset();
        SavedSettingsState::reset();
        DbState::reset();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        shell().gsInfoDir = dir.filePath("info");
        // Level 3 is the lowest level tried here at which the dialog offers New App and Update
        // App; the last test also runs it at 2.
        shell().gbyAccessPriority = 3;
        shell().glClientID = 1;
        shell().glSiteID = 1;
        shell().glDeviceID = 1;
        // Tag 1 matches glDeviceID above. Its text "01" is what the third picker of the dialog is
        // expected to show.
        shell().gvTagTable = {{1, "01", "Test 01"}};
        QString why;
        EXPECT_TRUE(DatabaseFiles::ensureInfoDatabase(dir.filePath("info/KeltavoxInfo.mdb"), &why)) << why.toStdString();
        const auto image = sim::RegisterImage::load(vzTestPath(VZ_TEST_SIM_IMAGES "/model00.txt"), &why);
        EXPECT_TRUE(image.has_value()) << why.toStdString();
        EXPECT_TRUE(ParameterPropRefresh(11));
        openUnit(*image);
        shell().identity.ModelCode = 0;
        // Selects the newer register map, the one address() also asks for. With true, Quick Start
        // row 4 would go to register 15 instead of 451.
        shell().identity.oldAmpSoftVer = false;
        shell().identity.DualSensorMode = false;
    }
    // Members are destroyed only after this body, so the two services are dropped by hand first.
    // Otherwise their windows would outlive the state being reset. The temporary folder is a
    // member too, so it is still there when DbState is reset.
    ~SavedSettingsE2E() override
    {
        setup.reset();
        quick.reset();
        SetupState::reset();
        SavedSettingsState::reset();
        DbState::reset();
    }

    // A handler may post further events, so one pass can leave work behind; five passes let such
    // follow-ups run before a test looks at the windows.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The dialog's commands as its buttons run them.
    void save(const QString& memo)
    {
        shell().mainTag = QStringLiteral("Save");
        ExportLogic dialog;
        dialog.formLoad();
        dialog.formActivate();
        dialog.setMemoText(memo);
        dialog.cmdSave_Click();
        // ASSERT_EQ returns from this helper only. After a failed save the calling test goes on,
        // with the failure already recorded.
        ASSERT_EQ(status.panelText(kPanelStatus), "Current setting has been saved successfully.");
        dialog.formUnload();
    }
    // Takes the number of writes counted before an action and returns the later ones as (register,
    // value) pairs, oldest first. If nothing was written since, the list is empty.
    QList<QPair<int, int>> writesSince(int before) { return line.writes().mid(before); }
    // Passes a missing screen on as a null box, so a caller must check the screen or the box
    // before it reads a colour.
    ParamComboBox* box(ParameterScreen* s, int row) { return s ? s->cboParameter(row) : nullptr; }
    // Looks up the newer map only. Callers treat a result of 0 or less as a row without a
    // register.
    int32_t address(int menu, int row) { return RowAddress(menu, row, false); }

    // Declared first so that it is destroyed last of these members, after the services that may
    // still use the database inside it.
    QTemporaryDir dir;
    test::ScopedPrompts prompts;
    NoProgress progress;
    std::unique_ptr<SetupScreensService> setup = std::make_unique<SetupScreensService>();
    std::unique_ptr<QuickStartScreensService> quick = std::make_unique<QuickStartScreensService>();
    // Must stay below progress, because members are built in the order of declaration and this one
    // is built from it.
    SetupFormsOpener opener{progress};
};

TEST_F(SavedSettingsE2E, ASavedRecordLoadedBackIsWrittenBetweenPauseAndRunWithTheFiltersApplied)
{
    save("before service");
    const int saved12 = line.unit->image().value(12);
    // Makes the two records differ. Once the older one is loaded, register 12 must fall by 250 to
    // saved12, which could not happen if the newer record were written or nothing were.
    line.unit->image().setValue(12, quint16(saved12 + 250));
    save("after service");

    shell().mainTag = QStringLiteral("Load");
    ExportLogic dialog;
    dialog.formLoad();
    dialog.formActivate();
    ASSERT_EQ(dialog.dates.rows.size(), 2);
    EXPECT_TRUE(dialog.memo.startsWith("after service\r\nUnit is ")) << dialog.memo.toStdString();
    // Dates are listed newest first, so index 0 is "after service" and index 1 the older record
    // that this test restores.
    dialog.selectDate(1);
    EXPECT_TRUE(dialog.memo.startsWith("before service\r\nUnit is ")) << dialog.memo.toStdString();

    // A write the unit refuses: the Tracking screen's first written row.
    const int32_t refused = address(3, 0);
    ASSERT_GT(refused, 0);
    // The fault covers function 6 alone, the single-register write, so reading the same register
    // still works and only the restore meets the refusal.
    line.sim.faults().add(sim::Fault::exception(2).at(quint16(refused)).onFunction(6));
    prompts.expectMessage(Prompts::Yes, "Do you want to write the new parameters to the unit?", "Parameter Loading");
    prompts.expectMessage(Prompts::Yes, "Are you sure you wish to overwrite", "Are You Sure?");
    // Cleared so that the first wire entry checked below belongs to the restore and not to the two
    // captures.
    line.sim.log().clear();
    const int before = int(line.writes().size());
    dialog.cmdLoad_Click();
    settle();

    const QList<QPair<int, int>> writes = writesSince(before);
    ASSERT_FALSE(writes.isEmpty());
    // Five bytes in hex with spaces take 14 characters: unit 01, function 06, register 0x0064 =
    // 100, then 01, the high byte of 256 = 0x0100.
    EXPECT_EQ(line.wire().value(0).left(14).toStdString(), "01 06 00 64 01");  // 256 to register 100
    EXPECT_EQ(writes.first(), (QPair<int, int>{100, 256}));
    EXPECT_EQ(writes.last(), (QPair<int, int>{100, 0}));
    EXPECT_EQ(line.unit->image().value(12), saved12);
    QList<int> writtenAddresses;
    for (const auto& w : writes)
        writtenAddresses << w.first;
    // These rows do have registers, so their absence from the writes comes from the restore
    // filter. Row 2 of the same menu, checked after the loop, shows that the menu as a whole was
    // not skipped.
    for (int row : {0, 1}) {
        ASSERT_GT(address(1, row), 0);
        EXPECT_FALSE(writtenAddresses.contains(address(1, row))) << "Output Adjustment row " << row;
    }
    EXPECT_TRUE(writtenAddresses.contains(address(1, 2)));
    for (int row : {6, 7, 9, 10, 11, 12}) {
        const int32_t a = address(2, row);
        // A row without a register on this model cannot be looked for among the writes, so it is
        // passed over.
        if (a > 0) {
            EXPECT_FALSE(writtenAddresses.contains(a)) << "Transducer Set-up row " << row << " register " << a;
        }
    }
    ParameterScreen* quickStart = quick->window();
    ASSERT_NE(quickStart, nullptr);
    EXPECT_EQ(box(quickStart, 0)->BackColor(), kRowWritten);
    ParameterScreen* track = setup->track();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(box(track, 0)->BackColor(), kRowFailed);
    // One refused row must not stop the restore: some row after row 0 of the same screen has to be
    // marked as written. Rows without a box are skipped.
    int laterWritten = 0;
    for (int r = 1; r < 35; ++r)
        if (box(track, r) && box(track, r)->BackColor() == kRowWritten)
            ++laterWritten;
    EXPECT_GT(laterWritten, 0);
    EXPECT_EQ(status.panelText(kPanelStatus), "Loading of data finished.");
    EXPECT_TRUE(shell().exportLoadTag.isEmpty());
    dialog.formUnload();
}

TEST_F(SavedSettingsE2E, TheRecordOfAnotherUnitIsShownWithoutAQuestionOrAWrite)
{
    save("unit one");
    // Unit 2 is present on the bus with the same registers. The lack of writes therefore comes
    // from the record belonging to unit 1, not from a unit that fails to answer.
    line.sim.bus().addUnit(2, line.unit->image());
    shell().glDeviceID = 2;
    shell().mainTag = QStringLiteral("Load");
    ExportLogic dialog;
    dialog.formLoad();
    dialog.formActivate();
    const int before = int(line.writes().size());
    dialog.cmdLoad_Click();
    settle();
    EXPECT_TRUE(writesSince(before).isEmpty());
    EXPECT_EQ(prompts.shown().size(), 0u);
    ASSERT_NE(setup->info(), nullptr);
    // kRowRestored marks a row filled from the record but not sent, in contrast to kRowWritten and
    // kRowFailed.
    EXPECT_EQ(setup->info()->cboParameter(0)->BackColor(), kRowRestored);
    ASSERT_NE(quick->window(), nullptr);
    EXPECT_EQ(quick->window()->cboParameter(0)->BackColor(), kRowRestored);
    EXPECT_EQ(status.panelText(kPanelStatus), "Loading of data finished. " + kLoadedIntoWindowsOnly);
    dialog.formUnload();
}

TEST_F(SavedSettingsE2E, ApplicationTemplatesAreAddedAndUpdatedFromTheUnitOnlyForItsModel)
{
    shell().connected = true;
    shell().mainTag = QStringLiteral("Application");
    ExportLogic dialog;
    dialog.formLoad();
    dialog.formActivate();
    QStringList models;
    for (const QVariantList& row : dialog.pickers[1].rows)
        models << row.value(1).toString();
    // indexOf gives -1 for a name that is not listed, hence the two checks before either number is
    // used as a picker index.
    const int acoustic = int(models.indexOf("Acoustic Wave"));
    const int laser = int(models.indexOf("Laser"));
    ASSERT_GE(acoustic, 0);
    ASSERT_GE(laser, 0);

    // Opens its own read-only connection on each call, so it reads what the dialog has stored in
    // the database rather than what the dialog holds in memory.
    const auto rowsOf = [](int tag, bool deleted) {
        Database db;
        EXPECT_TRUE(db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly));
        return db.query(QStringLiteral("SELECT RecordNo, DeviceNo, Parameter_0_2 FROM Parameter_tbl WHERE DeviceID = ?"
                                       " AND Deleted = ? ORDER BY ParaId"),
                        {tag, deleted})
            ->rows;
    };
    // The simulated unit is model 0, listed as "Acoustic Wave". Choosing "Laser" must end in a
    // status message, before any name is asked for and without a write.
    dialog.selectPicker(1, laser);
    const int writesBefore = int(line.writes().size());
    dialog.cmdNewApp_Click();
    EXPECT_EQ(status.panelText(kPanelStatus), "Model selected must match model detected.");
    EXPECT_EQ(int(line.writes().size()), writesBefore);

    dialog.selectPicker(1, acoustic);
    prompts.expectInput("TankA", "Please enter Application Name");
    // An empty memo does not stop the template from being added.
    prompts.expectInput("", "Please enter Memo for the application: ");
    dialog.cmdNewApp_Click();
    // After the add the dialog has the new template chosen, so its ID can be read here and used in
    // the queries below.
    const int tag = dialog.ChosenDeviceId();
    ASSERT_GT(tag, 0);
    EXPECT_EQ(dialog.ChosenDeviceNo(), "TankA");
    const QList<QVariantList> first = rowsOf(tag, false);
    // One capture is stored as ten rows.
    ASSERT_EQ(first.size(), 10);
    for (const QVariantList& row : first)
        EXPECT_EQ(row.value(0).toInt(), kRecordNoApplication);

    // The unit's Low Level changes; the update stores the new capture under the new name.
    line.unit->image().setValue(12, quint16(line.unit->image().value(12) + 100));
    prompts.expectMessage(Prompts::Yes, "Do you want to change Application Name?");
    prompts.expectInput("TankB", "Please enter Application Name");
    dialog.cmdUpdateApp_Click();
    EXPECT_EQ(status.panelText(kPanelStatus), "Updating of current application was successful.");
    Database db;
    ASSERT_TRUE(db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly));
    EXPECT_EQ(db.query(QStringLiteral("SELECT TagNo FROM TagInfo_tbl WHERE TagID = ?"), {tag})->rows.value(0).value(0),
              QVariant("TankB"));
    const QList<QVariantList> now = rowsOf(tag, false);
    ASSERT_EQ(now.size(), 10);
    EXPECT_EQ(now[0].value(1).toString(), "TankB");
    // An update does not overwrite: the ten rows of the first capture stay in the table marked as
    // deleted, beside the ten new ones.
    EXPECT_EQ(rowsOf(tag, true).size(), 10);
    // The Quick Start row of the new capture holds the changed Low Level.
    Database check;
    ASSERT_TRUE(check.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly));
    // Without a filter on Deleted this finds both captures of form 0. In ParaId order rows[0] is
    // the old one and rows[1] the new, so their difference is exactly the 100 added to register
    // 12.
    const auto lowLevels = check.query(QStringLiteral("SELECT Parameter_0_2, Deleted FROM Parameter_tbl WHERE DeviceID = ?"
                                                      " AND FormID = 0 ORDER BY ParaId"),
                                       {tag});
    ASSERT_TRUE(lowLevels && lowLevels->rows.size() == 2);
    EXPECT_EQ(lowLevels->rows[1].value(0).toInt(), lowLevels->rows[0].value(0).toInt() + 100);
    dialog.formUnload();
}

TEST_F(SavedSettingsE2E, TheDialogShowsItsModeAndSaveClosesItAndClearsTheMode)
{
    SavedSettingsService service;
    shell().connected = true;
    shell().mainTag = QStringLiteral("Save");
    service.showExport();
    settle();
    // QPointer turns null when the window is deleted, so the check after the save holds whether
    // the window was hidden or destroyed.
    QPointer<frmExport> w = service.window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Capture & Save Setup Data");
    // The slot for form 40 holds its own number while the window is open and 0 once it has closed.
    EXPECT_EQ(shell().gFormOpen[40], 40);
    EXPECT_TRUE(w->button(cmdSave)->isVisible());
    EXPECT_FALSE(w->button(cmdLoad)->isVisible());
    EXPECT_FALSE(w->dbcboSiteinfo(0)->isEnabled());
    EXPECT_EQ(w->dbcboSiteinfo(1)->currentText(), "Default Site");
    EXPECT_EQ(w->dbcboSiteinfo(2)->currentText(), "01");
    QTest::keyClicks(w->txtMemo(), "window memo");
    w->button(cmdSave)->click();
    settle();
    EXPECT_EQ(status.panelText(kPanelStatus), "Current setting has been saved successfully.");
    EXPECT_FALSE(w && w->isVisible());
    EXPECT_EQ(shell().mainTag, QString());
    EXPECT_EQ(shell().gFormOpen[40], 0);

    // "Load": the record is listed with its memo, Enter in a picker moves on to the next control.
    shell().mainTag = QStringLiteral("Load");
    service.showExport();
    settle();
    w = service.window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Load Setup Data");
    EXPECT_EQ(w->button(cmdPreview)->text(), "Preview Settings");
    EXPECT_TRUE(w->dbcboDateTime()->isVisible());
    EXPECT_EQ(w->dbcboDateTime()->count(), 1);
    // A plain text edit hands its line breaks back as a bare \n, so either line ending is
    // accepted.
    EXPECT_TRUE(w->txtMemo()->toPlainText().startsWith("window memo\r\nUnit is ")
                || w->txtMemo()->toPlainText().startsWith("window memo\nUnit is "))
        << w->txtMemo()->toPlainText().toStdString();
    // Without an active window focusWidget() can return null, and the comparison after the key
    // press would then pass without proving anything.
    QApplication::setActiveWindow(w);
    w->dbcboSiteinfo(0)->setFocus();
    QTest::keyClick(w->dbcboSiteinfo(0), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w->dbcboSiteinfo(0));
    // Enter moves the focus but must leave the chosen entry as it was.
    EXPECT_EQ(w->dbcboSiteinfo(0)->currentIndex(), 0);
    // Closing the window without running a command must clear the mode just as a save does.
    service.unloadForm(40);
    settle();
    EXPECT_EQ(shell().gFormOpen[40], 0);
    EXPECT_EQ(shell().mainTag, QString());
}

TEST_F(SavedSettingsE2E, RowsTheUnitDoesNotAnswerTurnRedAndTheUnitRunsAgain)
{
    save("silent rows");
    shell().mainTag = QStringLiteral("Load");
    ExportLogic dialog;
    dialog.formLoad();
    dialog.formActivate();
    // Silence differs from the refusal in the first test: no reply comes at all, so the restore
    // has to give up on each row by itself and carry on.
    for (int row : {0, 1})
        line.sim.faults().add(sim::Fault::silence().at(quint16(address(0, row))).onFunction(6));
    // The wording of both questions is covered by the first test; here the titles tell them apart.
    prompts.expectMessage(Prompts::Yes, "", "Parameter Loading");
    prompts.expectMessage(Prompts::Yes, "", "Are You Sure?");
    const int before = int(line.writes().size());
    dialog.cmdLoad_Click();
    settle();
    ParameterScreen* quickStart = quick->window();
    ASSERT_NE(quickStart, nullptr);
    EXPECT_EQ(box(quickStart, 0)->BackColor(), kRowFailed);
    EXPECT_EQ(box(quickStart, 1)->BackColor(), kRowFailed);
    // Row 3 comes after the silent rows, so its colour shows that the restore went on past them.
    EXPECT_EQ(box(quickStart, 3)->BackColor(), kRowWritten);
    EXPECT_EQ(writesSince(before).last(), (QPair<int, int>{100, 0}));
    // The write list shows that the run command was sent; the register shows that the unit took
    // it.
    EXPECT_EQ(line.unit->image().value(100), 0);
    dialog.formUnload();
}

TEST_F(SavedSettingsE2E, AnOldMapUnitIsWrittenAtItsOwnRegisters)
{
    save("old map");
    // Switched only after the capture, so the record is made under the newer map and restored
    // under the old one. The register has to be worked out from the row at load time.
    shell().identity.oldAmpSoftVer = true;
    shell().mainTag = QStringLiteral("Load");
    ExportLogic dialog;
    dialog.formLoad();
    dialog.formActivate();
    prompts.expectMessage(Prompts::Yes, "", "Parameter Loading");
    prompts.expectMessage(Prompts::Yes, "", "Are You Sure?");
    const int before = int(line.writes().size());
    dialog.cmdLoad_Click();
    settle();
    QList<int> written;
    for (const auto& w : writesSince(before))
        written << w.first;
    // Quick Start row 4 (Fill Damp) is register 15 on the old map and 451 on the new one; row 11
    // (Low Level 2) has no old-map register.
    ASSERT_EQ(RowAddress(0, 4, true), 15);
    // These checks pin the map data the test relies on. If the Data database changed, they would
    // fail here instead of leaving the checks on written registers without meaning.
    ASSERT_EQ(RowAddress(0, 4, false), 451);
    EXPECT_TRUE(written.contains(15));
    EXPECT_FALSE(written.contains(451));
    ASSERT_EQ(RowAddress(0, 11, false), 10);
    EXPECT_FALSE(written.contains(10));
    dialog.formUnload();
}

TEST_F(SavedSettingsE2E, TheApplicationModeShowsModelsAndTemplatesAndItsCommandsByLevel)
{
    // One service serves both passes, so the second also shows that the window can be opened again
    // after an unload.
    SavedSettingsService service;
    for (uint8_t level : {uint8_t(2), uint8_t(3)}) {
        SCOPED_TRACE(int(level));
        shell().gbyAccessPriority = level;
        shell().mainTag = QStringLiteral("Application");
        service.showExport();
        settle();
        QPointer<frmExport> w = service.window();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->windowTitle(), "Loading of Application");
        EXPECT_FALSE(w->labSiteInfo(0)->isVisible());
        EXPECT_EQ(w->labSiteInfo(1)->text(), "Model:");
        EXPECT_EQ(w->labSiteInfo(2)->text(), "App:");
        EXPECT_FALSE(w->dbcboSiteinfo(0)->isEnabled());
        EXPECT_TRUE(w->dbcboSiteinfo(1)->isEnabled());
        EXPECT_EQ(w->dbcboSiteinfo(0)->currentText(), "Application Settings");
        EXPECT_GT(w->dbcboSiteinfo(1)->count(), 10);
        EXPECT_TRUE(w->button(cmdLoadApp)->isVisible());
        EXPECT_EQ(w->button(cmdPreview)->text(), "Preview App");
        // Loading a template is offered at both levels, while adding or updating one needs level
        // 3.
        EXPECT_EQ(w->button(cmdNewApp)->isVisible(), level >= 3);
        EXPECT_EQ(w->button(cmdUpdateApp)->isVisible(), level >= 3);
        EXPECT_FALSE(w->dbcboDateTime()->isVisible());
        service.unloadForm(40);
        settle();
        EXPECT_EQ(shell().mainTag, QString());
    }
}

}  // namespace
