// The "Report" item "Preview Stored Setup" through the saved-settings service: the real dialog
// (offscreen) in its report mode when saved settings exist, nothing but the status text when
// none; its "View Report" button prints the newest records into the recording report output.

#include "RecordedReports.h"
#include "StoreFixture.h"
#include "WindowInput.h"

#include "platform/reports/ReportEngine.h"
#include "store/SavedSettingsService.h"
#include "store/frmExport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

using namespace vz;
using namespace vz::test;

namespace {

class StoredSetupPreviewTest : public StoreFixture, protected RecordedReports {
protected:
    // Runs five passes because handling one event can post another that a later pass must pick up.
    // The fixed count also ends the wait when something keeps posting.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(StoredSetupPreviewTest, WithoutSavedSettingsNoDialogOpensAndThePanelSaysSo)
{
    SavedSettingsService service;
    service.previewStoredSetup();
    settle();
    // The refusal must leave no trace: no window, an empty tag and slot 40 still zero, just as
    // after a dialog has been unloaded.
    EXPECT_EQ(service.window(), nullptr);
    EXPECT_EQ(shell().mainTag, QString());
    EXPECT_EQ(shell().gFormOpen[40], 0);
    EXPECT_EQ(panel(), "No Settings has been saved");
}

TEST_F(StoredSetupPreviewTest, TheItemReplacesAnOpenDialogByTheReportModeWhoseButtonPrintsTheNewestRecords)
{
    // Day 3 is stored before day 4, so the record stored last is also the newest by date. The
    // update stamps each record's day into ids first to first + 9 (first = 11 would cover 11 to
    // 20), which lets the printed values tell the records apart.
    for (int day : {3, 4}) {
        const int first = storeRecord(1, 1, 1, "01", QStringLiteral("2026-03-0%1 10:00:00").arg(day), "memo");
        exec("UPDATE Parameter_tbl SET NoOfParameters = 1, Parameter_0_1 = 'Level:', Parameter_0_3 = ?"
             " WHERE ParaId >= ? AND ParaId < ?",
             {QStringLiteral("day %1").arg(day), first, first + 10});
    }
    SavedSettingsService service;
    // The tag is set before the dialog opens, so the later check for "View Report" proves that the
    // preview replaced it.
    shell().mainTag = QStringLiteral("Load");
    service.showExport();
    settle();
    QPointer<frmExport> loadWindow = service.window();
    ASSERT_TRUE(loadWindow);

    service.previewStoredSetup();
    settle();
    // The QPointer turns null once its dialog is deleted, so this accepts an old dialog that is
    // either destroyed or merely hidden.
    EXPECT_FALSE(loadWindow && loadWindow->isVisible());
    QPointer<frmExport> w = service.window();
    ASSERT_TRUE(w);
    ASSERT_NE(w, loadWindow);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(shell().mainTag, "View Report");
    EXPECT_EQ(shell().gFormOpen[40], 40);
    EXPECT_EQ(w->windowTitle(), "View Report");
    EXPECT_EQ(w->button(cmdPreview)->text(), "View Report");
    EXPECT_TRUE(w->button(cmdPreview)->isVisible());
    EXPECT_TRUE(w->button(cmdPreview)->isDefault());
    EXPECT_FALSE(w->button(cmdLoad)->isVisible());
    EXPECT_TRUE(w->cboRsNo()->isVisible());
    EXPECT_EQ(w->dbcboDateTime()->count(), 2);

    // Asks for two records, which is all that were stored.
    w->cboRsNo()->setEditText("2");
    w->button(cmdPreview)->click();
    settle();
    ASSERT_EQ(output.presented.size(), 1u);
    EXPECT_EQ(printed("Parameter Title", "SettingNo"), (QStringList{"Setting 1", "Setting 2"}));
    // Newest first: day 4 is printed as Setting 1 although it was stored second, and both records
    // share one presented report.
    EXPECT_EQ(printed("Parameter", "Value1"), (QStringList{"day 4", "day 3"}));

    service.unloadForm(40);
    settle();
    EXPECT_EQ(shell().mainTag, QString());
    EXPECT_EQ(shell().gFormOpen[40], 0);
}

// A records-wanted count typed as no whole number and followed by a click on "View Report": the
// dialog says so and prints nothing; a whole count then prints that many records.
TEST_F(StoredSetupPreviewTest, ACountThatIsNoWholeNumberIsRefusedAndPrintsNothing)
{
    for (int day : {3, 4})
        storeRecord(1, 1, 1, "01", QStringLiteral("2026-03-0%1 10:00:00").arg(day), "memo");
    SavedSettingsService service;
    service.previewStoredSetup();
    settle();
    QPointer<frmExport> w = service.window();
    ASSERT_TRUE(w);
    w->activateWindow();
    // "1,5" and "2abc" begin with a valid digit, so a conversion that stopped at the first bad
    // character would print 1 or 2 records; "abc" has no digit at all.
    for (const char* entry : {"1,5", "2abc", "abc"}) {
        SCOPED_TRACE(entry);
        clickInto(w->cboRsNo());
        // Selects the previous entry so that typing replaces it; otherwise the second round would
        // add to "1,5".
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(entry));
        ASSERT_EQ(w->cboRsNo()->currentText(), entry);
        // The expectation has to be in place before the click, since the click brings up the
        // message.
        prompts.expectMessage(Prompts::OK, "The number of settings must be a whole number.");
        QTest::mouseClick(w->button(cmdPreview), Qt::LeftButton);
        settle();
        prompts.checkAllUsed();
        EXPECT_EQ(output.presented.size(), 0u);
    }
    // The same dialog is used again, so the refusals must have left it working. The single report
    // expected below counts for the whole test, refused clicks included.
    clickInto(w->cboRsNo());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("2"));
    QTest::mouseClick(w->button(cmdPreview), Qt::LeftButton);
    settle();
    prompts.checkAllUsed();
    ASSERT_EQ(output.presented.size(), 1u);
    EXPECT_EQ(printed("Parameter Title", "SettingNo"), (QStringList{"Setting 1", "Setting 2"}));
    service.unloadForm(40);
    settle();
}

}  // namespace
