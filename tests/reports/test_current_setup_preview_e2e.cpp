// Report > "Preview Current Setup" as the user reaches it: the real main window with the program's
// set-up window services, connected over Modbus TCP to a model-0 unit of the simulator; the
// Report button's menu opened and the entry chosen with the mouse, "No" to saving. Each press
// captures every set-up window again, and the report shows every window's column with every row
// that window shows. After a register changed in the unit, the report and the record saved with
// "Yes" hold the unit's value.

#include "TestPaths.h"
#include "ButtonMenu.h"
#include "MainWindowE2E.h"
#include "WindowInput.h"

#include "core/ConnectionString.h"
#include "core/Neighbours.h"
#include "core/ShellState.h"
#include "db/SavedSettings.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "platform/reports/ReportEngine.h"
#include "platform/windows/WidgetPrompts.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmOutputAdjust.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/frmFactory.h"
#include "screens/setup/frmInfo.h"
#include "screens/setup/frmTrack.h"
#include "screens/setup/frmTxSetup.h"
#include "screens/common/ParameterScreenWidget.h"
#include "shell/SavedSettingsCapture.h"
#include "switches/SwitchSetupService.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

using namespace vz;
using namespace vz::test;

namespace {

constexpr int kColumns = 6;

// One press's report as text: the six column captions and, per column, its rows as
// "label=value" (rows with an empty label left out).
struct ReportText {
    QStringList captions;
    std::array<QStringList, kColumns> rows;
};

ReportText textOf(const ReportDocument& doc)
{
    ReportText text;
    for (const PrintedSection* s : doc.printed()) {
        if (s->name == "Form Name") {
            for (int c = 1; c <= kColumns; ++c)
                text.captions << s->control(QStringLiteral("Form%1").arg(c))->text();
        }
        if (s->name != "Parameter")
            continue;
        for (int c = 1; c <= kColumns; ++c) {
            const QString label = s->control(QStringLiteral("ParameterID%1").arg(c))->text();
            if (!label.trimmed().isEmpty())
                text.rows[size_t(c - 1)] << label + "=" + s->control(QStringLiteral("Value%1").arg(c))->text();
        }
    }
    return text;
}

// The values a set-up window shows, in row order: every row whose label is shown, as the
// capture goes through them.
QStringList shownValues(ParameterScreen* screen, int16_t menuNo)
{
    QStringList values;
    if (!screen)
        return values;
    const std::optional<int> last = SettingsLastRow(menuNo, shell().identity.ModelCode);
    for (int r = 0; last && r <= *last; ++r) {
        ParamLabel* label = screen->labParameter(r);
        ParamComboBox* box = screen->cboParameter(r);
        if (!label || !box || !label->Visible())
            continue;
        // A row holding no value of the unit's is reported as such, whatever it shows.
        const QString shown = box->Text().trimmed();
        const ParamCell& value = params().gvParamTable.at(menuNo, r, ParamColumn::WorkingValue);
        const bool noValue = value.isEmpty() || value.isNull();
        values << (noValue && shown != kNotApplicable ? kSettingsNotRead : shown);
    }
    return values;
}

// Tells of each window of the program closed, before it closes.
class ClosingWindows final : public QObject {
public:
    explicit ClosingWindows(std::function<void(QObject*)> onClose) : onClose_(std::move(onClose))
    {
        qApp->installEventFilter(this);
    }
    ~ClosingWindows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            onClose_(watched);
        return false;
    }

private:
    std::function<void(QObject*)> onClose_;
};

QStringList valuesOf(const QStringList& rows)
{
    QStringList values;
    for (const QString& row : rows)
        values << row.section('=', 1);
    return values;
}

class CurrentSetupPreview : public MainWindowE2E {
protected:
    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* file : {"setUpData.vrd", "ZRX_Logo_rpt.png"})
            ASSERT_TRUE(QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/") + file, folders.start + "/" + file)) << file;
        previousOutput = ReportOutput::setInstance(&output);
        // As the program installs them.
        quickStart = std::make_unique<QuickStartScreensService>();
        switchSetup = std::make_unique<SwitchSetupService>();
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        setupScreens.reset();
        switchSetup.reset();
        quickStart.reset();
        ReportOutput::setInstance(previousOutput);
        MainWindowE2E::TearDown();
    }

    // Report > "Preview Current Setup", "No" to saving; the report's text.
    ReportText previewCurrentSetup()
    {
        const size_t before = output.presented.size();
        prompts.expectMessage(Prompts::No, "Do you want to save current settings?", "Current Settings");
        pickFromButtonMenu(window->toolbarButton(QStringLiteral("Report")), QStringLiteral("Preview Current Setup"));
        settleWindows();
        prompts.checkAllUsed();
        EXPECT_EQ(output.presented.size(), before + 1) << "one report";
        return output.presented.empty() ? ReportText{} : textOf(output.presented.back().document);
    }

    // Report > "Preview Current Setup", "Yes" to saving with a memo; the report's text.
    ReportText previewAndSaveCurrentSetup()
    {
        const size_t before = output.presented.size();
        prompts.expectMessage(Prompts::Yes, "Do you want to save current settings?", "Current Settings");
        prompts.expectInput("after the change", "Please enter memo for the setting:", "Memo for the Setting");
        pickFromButtonMenu(window->toolbarButton(QStringLiteral("Report")), QStringLiteral("Preview Current Setup"));
        settleWindows();
        prompts.checkAllUsed();
        EXPECT_EQ(output.presented.size(), before + 1) << "one report";
        return output.presented.empty() ? ReportText{} : textOf(output.presented.back().document);
    }

    // The rows of the window menuNo in the newest saved record, as "label=shown text".
    static QStringList storedRows(int16_t menuNo)
    {
        Database db;
        EXPECT_TRUE(db.open(GetConnectionString("Info")));
        QString columns;
        for (int p = 0; p < kSettingsGroups; ++p)
            columns += (p ? QStringLiteral(", ") : QString()) + ParameterCellColumn(p, 1) + ", " + ParameterCellColumn(p, 3);
        const auto r = db.query("SELECT " + columns + " FROM Parameter_tbl WHERE RecordNo > 0 AND FormID = ?"
                                " ORDER BY ParaId DESC", {menuNo});
        QStringList rows;
        if (!r || r->rows.isEmpty())
            return rows;
        const QVariantList& newest = r->rows.first();
        for (int p = 0; p + 1 < newest.size(); p += 2) {
            if (!newest[p].toString().isEmpty())
                rows << newest[p].toString() + "=" + newest[p + 1].toString();
        }
        return rows;
    }

    // How many requests since the log entry `from` read count registers from first: the first
    // block of a window's Read All tells that window's read.
    int blockReads(quint16 first, quint16 count, qsizetype from) const
    {
        const QByteArray block = QByteArray::fromHex("03") + QByteArray(1, char(first >> 8)) + char(first & 0xFF)
                                 + char(count >> 8) + char(count & 0xFF);
        int reads = 0;
        const QList<sim::LogEntry> requests = sim.log().requests();
        for (qsizetype i = from; i < requests.size(); ++i)
            reads += requests[i].pdu == block ? 1 : 0;
        return reads;
    }

    // The set-up window of each column, in the order of the report.
    std::array<std::pair<ParameterScreen*, int16_t>, kColumns> windows() const
    {
        return {{{setupScreens->info(), 10},
                 {quickStart->window(), 0},
                 {quickStart->outputAdjustWindow(), 1},
                 {setupScreens->txSetup(), 2},
                 {setupScreens->track(), 3},
                 {setupScreens->factory(), 4}}};
    }

    RecordingReportOutput output;
    ReportOutput* previousOutput = nullptr;
    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<SwitchSetupService> switchSetup;
};

// What the user did before pressing Report twice.
struct Before {
    const char* name;
    std::function<void(frmMain& main, SetupScreensService& setup)> act;
};

void PrintTo(const Before& before, std::ostream* os)
{
    *os << before.name;
}

class CurrentSetupPreviewAfter : public CurrentSetupPreview, public ::testing::WithParamInterface<Before> {};

// Report > "Preview Current Setup" pressed twice: each report has every set-up window's column
// with every row the window shows. The windows the user had open stay open; those the capture
// showed itself close when it ends, and their columns hold what they showed then.
TEST_P(CurrentSetupPreviewAfter, EveryPressReportsEveryWindowWithEveryRowItShows)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    GetParam().act(*window, *setupScreens);
    settleWindows();

    // Rows the simulator's model-0 image holds, one or two a column.
    const std::array<QStringList, kColumns> held{{
        {"Serial No:=10231", "Tx Serial:=7102"},
        {"Fill Rate:=0.250", "Empty Rate:=0.250"},
        {"Comm Speed:=19200", "Relay 1:=EN"},
        {"Empty Dist(m):=7.500", "Near Blank(m):=0.300"},
        {"Gate Time:=60", "No of Echos:=10"},
        {"Slope:=2.50", "Noise Floor:=0.050"},
    }};
    // The windows the user has open before the press: they stay open; the others the capture
    // shows close again when it ends. What each window showed when the capture closed it.
    std::array<bool, kColumns> userOpen{};
    for (int c = 0; c < kColumns; ++c) {
        const ParameterScreen* screen = windows()[size_t(c)].first;
        userOpen[size_t(c)] = screen && const_cast<ParameterScreen*>(screen)->Visible();
    }
    std::map<int16_t, QStringList> shownAtClose;
    ClosingWindows closing([&](QObject* closed) {
        for (const auto& [screen, menuNo] : windows()) {
            if (screen && dynamic_cast<QObject*>(screen) == closed && screen->Visible())
                shownAtClose[menuNo] = shownValues(screen, menuNo);
        }
    });
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(QStringLiteral("press %1").arg(press).toStdString());
        shownAtClose.clear();
        const ReportText text = previewCurrentSetup();
        EXPECT_EQ(text.captions, QStringList({"Info", "Quick Set", "Output Adjustment", "Advanced Setup", "Tracking",
                                              "Factory"}));
        const auto shown = windows();
        for (int c = 0; c < kColumns; ++c) {
            SCOPED_TRACE(text.captions.value(c).toStdString());
            const auto [screen, menuNo] = shown[size_t(c)];
            if (userOpen[size_t(c)]) {
                ASSERT_NE(screen, nullptr);
                EXPECT_TRUE(screen->Visible());
                EXPECT_EQ(shell().gFormOpen[size_t(menuNo)], menuNo == 0 ? 1 : menuNo) << "the window shown counts as open";
                EXPECT_EQ(valuesOf(text.rows[size_t(c)]), shownValues(screen, menuNo));
            } else {
                EXPECT_FALSE(screen && screen->Visible()) << "the capture closed the window it opened";
                EXPECT_EQ(shell().gFormOpen[size_t(menuNo)], 0);
                ASSERT_TRUE(shownAtClose.count(menuNo));
                EXPECT_EQ(valuesOf(text.rows[size_t(c)]), shownAtClose.at(menuNo));
            }
            for (const QString& row : held[size_t(c)])
                EXPECT_TRUE(text.rows[size_t(c)].contains(row)) << row.toStdString();
        }
    }
}

// Report > "Preview Current Setup": the capture reads every set-up window, one access after
// another. The hourglass is asked for before the first of them and not taken away before the
// last has ended, so that the pointer shows the wait for the whole capture.
TEST_F(CurrentSetupPreview, TheHourglassCoversTheWholeCapture)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    struct Pointer : UiHooks {
        void setMousePointer(MousePointer pointer) override { changes.append({pointer, requests()}); }
        std::function<qsizetype()> requests;
        QList<QPair<MousePointer, qsizetype>> changes;  // each change and the requests made by then
    };
    test::Installed<UiHooks, Pointer> pointer;
    pointer.requests = [this] { return sim.log().requests().size(); };
    const qsizetype before = sim.log().requests().size();
    previewCurrentSetup();
    const qsizetype after = sim.log().requests().size();
    ASSERT_GT(after - before, 10);
    ASSERT_GE(pointer.changes.size(), 2);
    EXPECT_EQ(pointer.changes[0], qMakePair(UiHooks::Hourglass, before));
    EXPECT_EQ(pointer.changes[1], qMakePair(UiHooks::Default, after)) << "taken away after request "
                                                                      << pointer.changes[1].second - before
                                                                      << " of " << after - before;
}

// A row of the Tracking screen the unit refuses to read (exception 2 at its register): the
// capture asks "Tracking - Error Reading" in a real box, and every box it shows belongs to a
// window (modal to it, over it), not a window of its own. Each is answered "No" with the mouse.
TEST_F(CurrentSetupPreview, EveryQuestionOfTheCaptureHasAnOwnerWindow)
{
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    sim.faults().add(sim::Fault::exception(2).at(444));
    WidgetPrompts real;
    Prompts* scripted = Prompts::setInstance(&real);
    QMap<QString, bool> owned;  // each box's title: it had an owner window
    QObject lookingOn;
    bool done = false;
    std::function<void()> look = [&] {
        if (done)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            owned[box->windowTitle()] = box->parentWidget() != nullptr;
            if (QAbstractButton* no = box->button(QMessageBox::No))
                QTest::mouseClick(no, Qt::LeftButton, {}, no->rect().center());
            else
                box->reject();
        }
        QTimer::singleShot(10, &lookingOn, look);
    };
    QTimer::singleShot(0, &lookingOn, look);
    pickFromButtonMenu(window->toolbarButton(QStringLiteral("Report")), QStringLiteral("Preview Current Setup"));
    settleWindows();
    done = true;
    Prompts::setInstance(scripted);

    ASSERT_TRUE(owned.contains("Tracking - Error Reading")) << owned.keys().join(", ").toStdString();
    ASSERT_TRUE(owned.contains("Current Settings")) << owned.keys().join(", ").toStdString();
    for (auto it = owned.cbegin(); it != owned.cend(); ++it)
        EXPECT_TRUE(it.value()) << it.key().toStdString() << " has no owner window";
}

void nothing(frmMain&, SetupScreensService&) {}

// The Info screen's close button.
void closeInfoScreen(frmMain&, SetupScreensService& setup)
{
    ASSERT_NE(setup.info(), nullptr);
    setup.info()->close();
}

// Setup > "Quick Start", "Output Adjust", "Tracking" from the Setup button's menu.
void openSetupWindows(frmMain& main, SetupScreensService&)
{
    for (const char* entry : {"Quick Start", "Output Adjust", "Tracking"}) {
        pickFromButtonMenu(main.toolbarButton(QStringLiteral("Parameters")), QString::fromLatin1(entry));
        settleWindows();
    }
}

INSTANTIATE_TEST_SUITE_P(Users, CurrentSetupPreviewAfter,
                         ::testing::Values(Before{"NothingElse", nothing}, Before{"InfoScreenClosed", closeInfoScreen},
                                           Before{"SetupWindowsOpen", openSetupWindows}),
                         [](const ::testing::TestParamInfo<Before>& p) { return std::string(p.param.name); });

// The user opens a set-up window from the Setup button's menu (which reads it), then either
// closes it, after which a register of it changes in the unit (another tool, the diagnostics
// slot), or keeps it open as it was read. Report > "Preview Current Setup" and "Yes" to saving:
// the report and the stored record hold what the unit holds now. A closed window shown again by
// the capture has read nothing yet and is read; a window kept open with what it has just read is
// taken as it is, its registers not read again. An entry the user typed into a row of a window
// kept open, the row not left, is written when the click on Report leaves the row, before the
// capture: the report holds what the unit then holds; an entry refused then is not reported.
struct UnitChange {
    const char* name;
    const char* entry;  // the Setup button's menu entry that opens the window
    int16_t menuNo;     // the window's number: its report column and the record's FormID
    quint16 reg;
    quint16 value;      // the register's value in the unit before the capture
    quint16 blockStart; // the first block of the window's Read All: its first register
    quint16 blockCount; // and its count
    const char* row;    // what the report and the record hold: "label=shown text"
    bool keptOpen;      // the window stays open as the user read it
    // Typed into the row of `row` before the capture, the row not left; the register the entry
    // goes to and the value it stands for there.
    const char* typed = nullptr;
    quint16 typedReg = 0;
    quint16 typedRaw = 0;
    const char* refusal = nullptr;  // the message that refuses the entry when the row is left
};

void PrintTo(const UnitChange& change, std::ostream* os)
{
    *os << change.name;
}

class CurrentSetupAfterUnitChange : public CurrentSetupPreview, public ::testing::WithParamInterface<UnitChange> {};

TEST_P(CurrentSetupAfterUnitChange, ReportAndRecordHoldWhatTheUnitHolds)
{
    const UnitChange& change = GetParam();
    ASSERT_NO_FATAL_FAILURE(connectMain(modelImage(0)));
    if (change.typed)
        shell().gbyAccessPriority = 1;  // the rows the entry goes into are open at level Medium
    pickFromButtonMenu(window->toolbarButton(QStringLiteral("Parameters")), QString::fromLatin1(change.entry));
    settleWindows();
    auto* screen = dynamic_cast<QWidget*>(windows()[size_t(change.menuNo + 1)].first);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isVisible());
    if (!change.keptOpen) {
        screen->close();
        settleWindows();
    }
    sim.bus().unit(1)->image().setValue(change.reg, change.value);
    if (change.typed) {
        auto* setup = dynamic_cast<ParameterScreenWidget*>(screen);
        ASSERT_NE(setup, nullptr);
        int row = 0;
        while (setup->labParameter(row) && !QString::fromLatin1(change.row).startsWith(setup->labParameter(row)->Caption()))
            ++row;
        ASSERT_NE(setup->labParameter(row), nullptr);
        QApplication::setActiveWindow(screen->window());  // the user's click brings the window in front
        settleWindows();
        clickInto(setup->valueBox(row));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(change.typed));
        settleWindows();
        ASSERT_EQ(setup->cboParameter(row)->Tag(), kTagTrue) << "the row holds the user's entry";
        if (change.refusal)
            prompts.expectMessage(Prompts::OK, change.refusal);
    }

    const qsizetype logFrom = sim.log().requests().size();
    const ReportText text = previewAndSaveCurrentSetup();
    const QString row = QString::fromLatin1(change.row);
    EXPECT_TRUE(text.rows[size_t(change.menuNo + 1)].contains(row))
        << text.rows[size_t(change.menuNo + 1)].join(", ").toStdString();
    EXPECT_TRUE(storedRows(change.menuNo).contains(row)) << storedRows(change.menuNo).join(", ").toStdString();
    EXPECT_EQ(blockReads(change.blockStart, change.blockCount, logFrom), change.keptOpen ? 0 : 1)
        << "the window is read once, or not at all when it is open with what it has just read";
    if (change.typed) {
        EXPECT_EQ(sim.bus().unit(1)->image().value(change.typedReg), change.typedRaw)
            << "the click on Report leaves the row: its entry is written before the capture";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CurrentSetupAfterUnitChange,
    ::testing::Values(UnitChange{"AdvancedSetupClosed", "Advanced Setup", 2, 450, 45, 447, 14, "Threshold:=0.45", false},
                      UnitChange{"TrackingClosed", "Tracking", 3, 444, 90, 432, 39, "Gate Time:=90", false},
                      UnitChange{"FactoryClosed", "Factory", 4, 418, 300, 418, 50, "Slope:=3.00", false},
                      UnitChange{"AdvancedSetupKeptOpen", "Advanced Setup", 2, 450, 40, 447, 14, "Threshold:=0.40", true},
                      UnitChange{"TrackingKeptOpen", "Tracking", 3, 444, 60, 432, 39, "Gate Time:=60", true},
                      UnitChange{"FactoryKeptOpen", "Factory", 4, 418, 250, 418, 50, "Slope:=2.50", true},
                      UnitChange{"AdvancedSetupKeptOpenWithAnEntry", "Advanced Setup", 2, 450, 40, 447, 14, "Empty Dist(m):=6.200", true,
                                 "6.2", 452, 6200},
                      // An entry too large for a number: refused when the row is left, the row
                      // shows what the unit holds again, and the report holds that.
                      UnitChange{"AdvancedSetupKeptOpenWithARefusedEntry", "Advanced Setup", 2, 450, 40, 447, 14,
                                 "Empty Dist(m):=7.500", true, "9999999999999999999999999999999999999999", 452, 7500,
                                 "Converting 9999999999999999999999999999999999999999 to decimal value failed."},
                      UnitChange{"TrackingKeptOpenWithARefusedEntry", "Tracking", 3, 444, 60, 432, 39, "Gate Time:=60", true,
                                 "9999999999999999999999999999999999999999", 444, 60,
                                 "Converting 9999999999999999999999999999999999999999 to decimal value failed."}),
    [](const ::testing::TestParamInfo<UnitChange>& p) { return std::string(p.param.name); });

}  // namespace
