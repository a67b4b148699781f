// The main window's current-settings report end to end: connected to the simulator over Modbus
// TCP with the real set-up windows (offscreen), Report captures the unit's settings, shows them
// in the set-up report and, on Yes, stores them as a saved record with the memo typed.

#include "TestPaths.h"
#include "LinkFixture.h"

#include "core/ConnectionString.h"
#include "core/FormRegistry.h"
#include "params/ParameterScreen.h"
#include "core/Status.h"
#include "platform/reports/ReportEngine.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/setup/SetupScreensService.h"

#include <QApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QWidget>

using namespace vz;
using namespace vz::test;

namespace {

// Adds to the link fixture what a report run needs: an output that records documents instead of
// showing them, and the services for the set-up windows. The tests drive the command through main
// and then read output, prompts and the Info database.
struct CurrentSettingsReport : LinkFixture {
    RecordingReportOutput output;
    ReportOutput* previousOutput = nullptr;
    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SetupScreensService> setupScreens;

    void SetUp() override
    {
        LinkFixture::SetUp();
        // The shipped Data database, report definitions and logo in the start folder.
        ASSERT_TRUE(QFile::remove(dataPath()));
        // QFile::copy never overwrites, so a file of the same name still in the start folder would
        // fail the set-up.
        for (const char* file : {"KeltavoxData.mdb", "setUpData.vrd", "mapData.vrd", "ZRX_Logo_rpt.png"})
            ASSERT_TRUE(QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file)) << file;
        // The recording output is a member of this fixture, so the instance found here is kept and
        // put back in TearDown; otherwise the program would hold a pointer to a destroyed object.
        previousOutput = ReportOutput::setInstance(&output);
        quickStart = std::make_unique<QuickStartScreensService>();
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        // Services go first, in reverse order of their creation, and the base fixture last, so
        // windows are closed while the link state still exists.
        setupScreens.reset();
        quickStart.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        // Closing a window that deletes itself on close only posts its deletion. Delivering those
        // events here destroys such windows now, before the base fixture is taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ReportOutput::setInstance(previousOutput);
        LinkFixture::TearDown();
    }

    // Opens its own connection on each call and so reads what is stored at that moment. The
    // columns are RecordNo, Memo and FormID, at indexes 0 to 2, in ParaId order; a failed query
    // gives an empty list.
    QList<QVariantList> savedRows()
    {
        Database db;
        EXPECT_TRUE(db.open(GetConnectionString("Info")));
        const auto r = db.query("SELECT RecordNo, Memo, FormID FROM Parameter_tbl WHERE RecordNo > 0 ORDER BY ParaId");
        return r ? r->rows : QList<QVariantList>{};
    }
};

TEST_F(CurrentSettingsReport, ReportShowsTheUnitsSettingsAndYesStoresThemWithTheMemo)
{
    useTcp();
    sim.bus().addUnit(1, modelImage(0));
    load();
    ASSERT_GE(view.deviceIdIndex(), 0);

    // Disconnected: only the panel text; the button is not touched.
    view.fakeControls.setButtonEnabled("Report", true);
    main->ReportCurrentSettings();
    EXPECT_EQ(StatusPanel(), "Unit must be connected for viewing current settings.");
    EXPECT_TRUE(output.presented.empty());
    EXPECT_TRUE(prompts.shown().empty());

    manager->mnuConnect_Click(true, false);
    ASSERT_EQ(firstButton().caption, "Hangup") << StatusPanel().toStdString();

    // Both answers are queued before the command starts, because it asks its questions while it
    // runs. Yes leads to the second one, for the memo.
    prompts.expectMessage(Prompts::Yes, "Do you want to save current settings?", "Current Settings");
    prompts.expectInput("after commissioning", "Please enter memo for the setting:", "Memo for the Setting");
    main->ReportCurrentSettings();
    EXPECT_TRUE(view.fakeControls.buttonEnabled("Report"));
    prompts.checkAllUsed();
    ASSERT_EQ(prompts.shown().size(), 2u);
    // The queued text above leaves out the trailing line breaks, so the full wording is checked
    // here.
    EXPECT_EQ(prompts.shown()[0].text, "Do you want to save current settings?\r\n\r\n");
    EXPECT_EQ(prompts.shown()[0].buttons, Prompts::YesNo);
    EXPECT_EQ(prompts.shown()[1].defaultText, "");

    ASSERT_EQ(output.presented.size(), 1u);
    const ReportDocument& doc = output.presented[0].document;
    const PrintedSection* header = doc.printed().first();
    EXPECT_EQ(header->name, "PageHeader");
    EXPECT_EQ(header->control("date")->text(), "");
    EXPECT_EQ(header->control("Customer")->text(), "Default Client");
    EXPECT_EQ(header->control("DeviceNo")->text(), "01");
    QStringList settingNo;
    QStringList forms;
    QStringList labels;
    // Collects the control texts in print order. Each Form Name section adds its six columns, so
    // forms[0] and forms[1] are Form1 and Form2 of the first such section.
    for (const PrintedSection* s : doc.printed()) {
        if (s->name == "Parameter Title")
            settingNo << s->control("SettingNo")->text();
        if (s->name == "Form Name")
            for (int c = 1; c <= 6; ++c)
                forms << s->control(QStringLiteral("Form%1").arg(c))->text();
        if (s->name == "Parameter")
            labels << s->control("ParameterID2")->text();
    }
    EXPECT_EQ(settingNo, QStringList({"Current Setting"}));
    EXPECT_EQ(forms.first(), "Info");
    EXPECT_EQ(forms[1], "Quick Set");
    EXPECT_GT(labels.size(), 5);
    EXPECT_FALSE(labels.first().isEmpty());

    // Ten rows stored as one record; the memo typed comes first, then the captured one.
    const QList<QVariantList> rows = savedRows();
    // Fatal on a mismatch, because the checks below index into the first row.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_GT(rows[0][0].toInt(), 0);
    EXPECT_TRUE(rows[0][1].toString().startsWith("after commissioning\r\nUnit is ")) << rows[0][1].toString().toStdString();
    // Form 10 is the Info window's row, which comes first in a capture.
    EXPECT_EQ(rows[0][2].toInt(), 10);

    // No: the working copy is captured again and shown, nothing more is stored.
    prompts.expectMessage(Prompts::No, "Do you want to save current settings?", "Current Settings");
    main->ReportCurrentSettings();
    // The recorded reports add up over the test, so two means this run showed one more.
    EXPECT_EQ(output.presented.size(), 2u);
    EXPECT_EQ(savedRows().size(), 10);
    EXPECT_TRUE(view.fakeControls.buttonEnabled("Report"));
}

// A stored record is read on other computers and by other programs: every shown text keeps "."
// as its decimal mark, while the windows show the locale's mark ("1,250" in German).
TEST_F(CurrentSettingsReport, TheStoredShownTextsKeepAFullStopInEveryLocale)
{
    // The default locale belongs to the whole process. The destructor puts it back even when a
    // fatal assertion returns early, so later tests do not run in German.
    struct RestoreLocale {
        QLocale saved = QLocale();
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    useTcp();
    sim.bus().addUnit(1, modelImage(0));
    load();
    const struct {
        QLocale locale;
        QChar mark;
    } cases[] = {{QLocale::c(), QLatin1Char('.')}, {QLocale(QLocale::German, QLocale::Germany), QLatin1Char(',')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        // The second round reuses the connection of the first while the button still reads Hangup.
        if (firstButton().caption != "Hangup")
            manager->mnuConnect_Click(true, false);
        ASSERT_EQ(firstButton().caption, "Hangup") << StatusPanel().toStdString();
        prompts.expectMessage(Prompts::Yes, "Do you want to save current settings?", "Current Settings");
        prompts.expectInput("locale", "Please enter memo for the setting:", "Memo for the Setting");
        main->ReportCurrentSettings();
        prompts.checkAllUsed();

        // The Quick Start rows of the newest record against the rows the window shows.
        auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::QuickStart));
        ASSERT_NE(screen, nullptr);
        Database db;
        ASSERT_TRUE(db.open(GetConnectionString("Info")));
        QString columns;
        // Lists 31 pairs of columns, from Parameter_0_3 and Parameter_0_4 up to Parameter_30_3 and
        // Parameter_30_4: the stored text, then the screen row it came from.
        for (int p = 0; p <= 30; ++p)
            columns += QStringLiteral(", Parameter_%1_3, Parameter_%1_4").arg(p);
        // FormID 0 is the Quick Start window, and the highest RecordNo is taken as the record this
        // round has just stored.
        const auto r = db.query("SELECT NoOfParameters" + columns
                                + " FROM Parameter_tbl WHERE FormID = 0 ORDER BY RecordNo DESC LIMIT 1");
        ASSERT_TRUE(r && r->rows.size() == 1);
        const QVariantList& row = r->rows[0];
        int decimals = 0;
        // NoOfParameters sits at index 0, so pair p is at 1 + 2p and 2 + 2p: for p = 3, indexes 7
        // and 8. Pairs beyond that number are not looked at.
        for (int p = 0; p < row[0].toInt(); ++p) {
            const QString stored = row[1 + 2 * p].toString();
            const int screenRow = row[2 + 2 * p].toInt();
            const QString shown = screen->cboParameter(screenRow)->Text().trimmed();
            SCOPED_TRACE(shown.toStdString());
            EXPECT_FALSE(stored.contains(QLatin1Char(',')));
            if (stored != "Error" && stored != "N/A") {
                // In German a shown "1,250" must be stored as "1.250"; in the C locale the
                // replacement changes nothing. It works on a copy, since shown is needed again
                // below.
                EXPECT_EQ(stored, QString(shown).replace(c.mark, QLatin1Char('.')));
            }
            // The backslash before the mark matters for the full stop: unescaped it matches any
            // character, and "125" would count as a decimal.
            if (shown.contains(QRegularExpression(QStringLiteral("\\d\\") + c.mark + QStringLiteral("\\d"))))
                ++decimals;
        }
        // Without this the comparison could pass on whole numbers alone, proving nothing about the
        // mark.
        EXPECT_GT(decimals, 2) << "rows that show a decimal mark";
    }
}

// The definition is removed only after connecting, so the command gets past its connection check
// and stops at the file. No prompt is queued, and neither a report nor a saved record may result.
TEST_F(CurrentSettingsReport, AMissingDefinitionEndsQuietlyWithTheButtonEnabled)
{
    useTcp();
    sim.bus().addUnit(1, modelImage(0));
    load();
    manager->mnuConnect_Click(true, false);
    ASSERT_EQ(firstButton().caption, "Hangup");
    ASSERT_TRUE(QFile::remove(folders.start + "/setUpData.vrd"));
    main->ReportCurrentSettings();
    EXPECT_TRUE(StatusPanel().contains("setUpData.vrd cannot be read")) << StatusPanel().toStdString();
    EXPECT_TRUE(output.presented.empty());
    EXPECT_TRUE(view.fakeControls.buttonEnabled("Report"));
    EXPECT_TRUE(savedRows().isEmpty());
}

// "Preview Stored Map": the Tag reads "View Map" while the report runs and is emptied after.
TEST_F(CurrentSettingsReport, TheStoredMapReportRunsUnderTheViewMapTag)
{
    load();
    QString tagDuring;
    // The upper limit in the prompt is 1 because a single map is inserted below for the selected
    // device.
    prompts.expectInput("1", "Please enter the number of Map(Maximun is 1)", "Map Report");
    Database db;
    ASSERT_TRUE(db.open(GetConnectionString("Info")));
    // The id and number come from the selected row of the device list, so the map belongs to the
    // device the report is run for.
    ASSERT_TRUE(db.exec("INSERT INTO MapData_tbl (DateTime, CustomerId, siteId, DeviceID, DeviceNo, MapGain, recovermax,"
                        " Slope, SlopeInc, NoOfEchoes) VALUES ('2026-01-01 00:00:00', 1, 1, ?, ?, 1, 1, 1, 1, 1)",
                        {shell().gvListRows[view.deviceIdIndex()][0], shell().gvListRows[view.deviceIdIndex()][1]}));
    // Uses the key of the map inserted just before, so no other insert may come between the two.
    ASSERT_TRUE(db.exec("INSERT INTO MapDataDetail_tbl (MapDataId, mapechono, startdist, EndDist, gain, size, Peak)"
                        " VALUES (?, 1, 1, 2, 3, 4, 5)", {db.lastInsertId()}));
    // The input box is answered while the Tag holds the mode.
    struct Watch final : Prompts {
        // Messages and inputs are passed on to the fixture's scripted prompts, so the answer
        // queued above is still the one given.
        Prompts* inner;
        QString* seen;
        Result showMessage(const MessageBox& b) override { return inner->message(b.text, b.buttons, b.icon, b.title); }
        // Samples the Tag before answering, while the report command is still waiting for the
        // number.
        QString showInput(const InputBox& b) override
        {
            *seen = shell().mainTag;
            return inner->input(b.prompt, b.title, b.defaultText);
        }
        // File and printer dialogs are answered as if cancelled.
        QString showFileDialog(const FileDialog&) override { return {}; }
        bool showPrinterDialog(const QString&) override { return false; }
    } watch;
    watch.inner = &prompts;
    watch.seen = &tagDuring;
    // Installed around this one call and replaced before the checks, since watch is a local object
    // and a fatal assertion would leave the test with it still in place.
    Prompts* before = Prompts::setInstance(&watch);
    main->previewStoredMap(view.deviceIdIndex());
    Prompts::setInstance(before);
    // If the input box had not been asked for, tagDuring would still be empty and this would fail.
    EXPECT_EQ(tagDuring, "View Map");
    EXPECT_EQ(shell().mainTag, "");
    ASSERT_EQ(output.presented.size(), 1u);
    EXPECT_TRUE(output.presented[0].document.sectionTrail().contains("MapDataDetail"));
}

} // namespace
