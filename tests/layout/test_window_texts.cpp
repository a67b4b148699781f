// The windows' texts whole and their controls apart, at the scale factor the test runs under
// (registered at 1 and 2 on a 1920x1080 screen), against the simulator over loopback TCP; the
// layout checks themselves on a window made for them; the echo picture's distance labels on
// their ticks.

#include "TestPaths.h"
#include "LayoutChecks.h"
#include "MainWindowE2E.h"

#include "core/Timing.h"
#include "flowrecord.h"
#include "diagnostics/DiagnosticsService.h"
#include "diagnostics/PlotCanvas.h"
#include "diagnostics/frmDiagnostics.h"
#include "flowmeter/StrevixMService.h"
#include "flowmeter/frmStrevix.h"
#include "flowmeter/frmStrevixM.h"
#include "options/OptionsDialogService.h"
#include "options/frmProperties.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "tables/VesselService.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vz;
using namespace vz::test;

namespace {

// The amplitude strip beside the echo picture joins it by design, and the distance label under
// the origin stands over both.
const std::vector<AllowedOverlap> kDiagnosticsOverlaps{
    {QStringLiteral("Picture4"), QStringLiteral("picEchoView")},
    {QStringLiteral("HScaleLab0"), QStringLiteral("Picture4")},
    {QStringLiteral("HScaleLab0"), QStringLiteral("picEchoView")},
};
// In tank mode the tank-volume strip lies over the row of the amplitude labels and shows the
// same scale.
const std::vector<AllowedOverlap> kTankModeOverlaps = [] {
    std::vector<AllowedOverlap> allowed = kDiagnosticsOverlaps;
    for (int i = 1; i <= 6; ++i)
        allowed.push_back({QStringLiteral("HScaleLab%1").arg(i), QStringLiteral("picTankVol")});
    return allowed;
}();

TEST(LayoutChecks, NameCutTextsAndOverlapsSaveTheAllowedOnes)
{
    QWidget window;
    window.resize(300, 200);
    auto* cut = new QLabel(QStringLiteral("A caption much too long"), &window);
    cut->setObjectName(QStringLiteral("lblCut"));
    cut->setGeometry(10, 10, 40, 20);
    auto* whole = new QLabel(QStringLiteral("Fits"), &window);
    whole->setGeometry(10, 40, 200, 20);
    auto* first = new QPushButton(QStringLiteral("One"), &window);
    first->setObjectName(QStringLiteral("cmdOne"));
    first->setGeometry(10, 80, 100, 30);
    auto* second = new QPushButton(QStringLiteral("Two"), &window);
    second->setObjectName(QStringLiteral("cmdTwo"));
    second->setGeometry(100, 100, 100, 30);
    auto* outside = new QLabel(QStringLiteral("Half out"), &window);
    outside->setObjectName(QStringLiteral("lblOut"));
    outside->setGeometry(250, 150, 100, 20);
    window.show();
    settleWindows();

    const QStringList cutTexts = CutTexts(&window);
    ASSERT_EQ(cutTexts.size(), 2) << cutTexts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cutTexts[0].startsWith(QStringLiteral("lblCut \"A caption much too long\": text"))) << cutTexts[0].toStdString();
    EXPECT_TRUE(cutTexts[1].startsWith(QStringLiteral("lblOut \"Half out\": only 50x20 of its 100x20 px"))) << cutTexts[1].toStdString();
    EXPECT_EQ(OverlappingSiblings(&window),
              QStringList({QStringLiteral("cmdOne \"One\" and cmdTwo \"Two\" overlap by 10x10 px at (100,100) in QWidget")}));
    EXPECT_TRUE(OverlappingSiblings(&window, {{QStringLiteral("cmdTwo"), QStringLiteral("cmdOne")}}).isEmpty());
}

// A tool button too narrow for its text: the text is cut where the button draws it, and not
// where the button shows only its icon (as a print preview's tool bar does).
struct ToolButtonCase {
    const char* name;
    Qt::ToolButtonStyle style;
    bool icon;
    bool cut;
};

void PrintTo(const ToolButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolButtonTexts : public ::testing::TestWithParam<ToolButtonCase> {};

TEST_P(ToolButtonTexts, AreCutOnlyWhereTheButtonDrawsThem)
{
    const ToolButtonCase& c = GetParam();
    QWidget window;
    window.resize(200, 100);
    auto* b = new QToolButton(&window);
    b->setObjectName(QStringLiteral("tool"));
    b->setText(QStringLiteral("Show overview of all pages"));
    b->setToolButtonStyle(c.style);
    if (c.icon) {
        QPixmap picture(16, 16);
        picture.fill(Qt::darkGreen);
        b->setIcon(QIcon(picture));
    }
    b->setGeometry(10, 10, 32, 32);
    window.show();
    settleWindows();
    const QStringList cut = CutTexts(&window);
    EXPECT_EQ(cut.size(), c.cut ? 1 : 0) << cut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LayoutChecks, ToolButtonTexts,
    ::testing::Values(ToolButtonCase{"IconOnly", Qt::ToolButtonIconOnly, true, false},
                      ToolButtonCase{"IconOnlyWithoutIcon", Qt::ToolButtonIconOnly, false, true},
                      ToolButtonCase{"TextBesideIcon", Qt::ToolButtonTextBesideIcon, true, true},
                      ToolButtonCase{"TextUnderIcon", Qt::ToolButtonTextUnderIcon, true, true},
                      ToolButtonCase{"TextOnly", Qt::ToolButtonTextOnly, true, true}),
    [](const ::testing::TestParamInfo<ToolButtonCase>& p) { return std::string(p.param.name); });

struct WindowTexts : MainWindowE2E {
    std::unique_ptr<QuickStartScreensService> quickStart;
    std::unique_ptr<diag::DiagnosticsService> diagnostics;
    std::unique_ptr<tables::VesselService> vessel;
    std::unique_ptr<StrevixMService> strevix;
    std::unique_ptr<OptionsDialogService> options;

    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
        quickStart = std::make_unique<QuickStartScreensService>();
        setupScreens = std::make_unique<SetupScreensService>();
        diagnostics = std::make_unique<diag::DiagnosticsService>();
        vessel = std::make_unique<tables::VesselService>();
        strevix = std::make_unique<StrevixMService>();
        options = std::make_unique<OptionsDialogService>();
    }
    void TearDown() override
    {
        options.reset();
        strevix.reset();
        vessel.reset();
        diagnostics.reset();
        setupScreens.reset();
        quickStart.reset();
        MainWindowE2E::TearDown();
    }

    // What the checks find in `w`, one line each.
    static QStringList findings(QWidget* w, const std::vector<AllowedOverlap>& allowed = {})
    {
        return CutTexts(w) + OverlappingSiblings(w, allowed);
    }
    void setupItem(const char* key)
    {
        window->buttonMenuItem(QStringLiteral("Parameters"), QString::fromLatin1(key))->trigger();
        settleWindows();
    }
    diag::frmDiagnostics& openDiagnostics()
    {
        window->toolbarButton("Diagnostic")->click();
        settleWindows();
        diag::frmDiagnostics* d = diagnostics->window();
        EXPECT_NE(d, nullptr);
        nextTick(*d);
        nextTick(*d);
        return *d;
    }
    static void nextTick(diag::frmDiagnostics& d) { WaitMs(d.logic().DiagTimer().interval()); }
};

// Each distance label's text centred on its tick, "0" on the origin, in whole pixels of the
// window, at the opening scale and after a change of scale.
TEST_F(WindowTexts, DiagnosticsDistanceLabelsStandCentredOnTheirTicks)
{
    connectMain(modelImage(0));
    diag::frmDiagnostics& d = openDiagnostics();
    diag::PlotCanvas* picture = d.picEchoView();
    const auto check = [&](const char* when) {
        // The ticks as the picture draws them: its upright scale lines below the base line.
        std::vector<double> ticks{0};
        for (const diag::PlotPrimitive& p : picture->fixedScene().primitives())
            if (p.kind == diag::PlotPrimitive::Kind::Line && p.p1.x() == p.p2.x() && p.p1.y() > 2800)
                ticks.push_back(p.p1.x());
        ASSERT_EQ(ticks.size(), 11u) << when;
        for (int i = 0; i <= 10; ++i) {
            QLabel* label = d.HScaleLab(i);
            ASSERT_TRUE(label->isVisible()) << when << " " << i;
            ASSERT_FALSE(label->text().isEmpty()) << when << " " << i;
            const double tickX = picture->mapTo(&d, picture->toWidget({ticks[size_t(i)], 2910})).x();
            const double middle = label->mapTo(&d, QPoint(0, 0)).x() + label->width() / 2.0;
            EXPECT_NEAR(middle, tickX, 1.0) << when << ": label " << i << " \"" << label->text().toStdString() << "\"";
        }
    };
    check("at opening");
    d.cboDistScale()->setCurrentIndex(3);
    emit d.cboDistScale()->activated(3);
    nextTick(d);
    check("at 20m");
}

// Normal mode at the highest access level (the cycle-time list shown) on a level transmitter,
// and the flow transmitter's view with "View Flow" pressed.
TEST_F(WindowTexts, DiagnosticsTextsShowWholeAndControlsApart)
{
    connectMain(modelImage(0));
    shell().gbyAccessPriority = 7;
    diag::frmDiagnostics& d = openDiagnostics();
    ASSERT_TRUE(d.cboCycleTime()->isVisible());
    EXPECT_EQ(findings(&d, kDiagnosticsOverlaps), QStringList());
}

// Tank mode: the picture upright at the left, rows and selectors at the lower right.
TEST_F(WindowTexts, DiagnosticsTankModeTextsShowWholeAndControlsApart)
{
    connectMain(modelImage(0));
    diag::frmDiagnostics& d = openDiagnostics();
    QTest::mouseClick(d.togMode(), Qt::LeftButton);
    nextTick(d);
    ASSERT_TRUE(d.vScrollDist()->isVisible());
    EXPECT_EQ(findings(&d, kTankModeOverlaps), QStringList());
}

TEST_F(WindowTexts, FlowTransmitterDiagnosticsAndItsWindowsShowTheirTextsWhole)
{
    connectMain(modelImage(8));
    // Totals of four digits before the point: 253.5312 and 2535.3128 m3.
    sim.bus().unit(1)->addBehaviour<sim::FlowRecordBehaviour>().setTotals(2535312, 25353128);
    diag::frmDiagnostics& d = openDiagnostics();
    ASSERT_TRUE(d.togStrevix()->isVisible());
    EXPECT_EQ(findings(&d, kDiagnosticsOverlaps), QStringList());
    QTest::mouseClick(d.togStrevix(), Qt::LeftButton);
    nextTick(d);
    nextTick(d);
    EXPECT_EQ(d.togStrevix()->text(), "Hide Flow");
    // The unit's total runs on while the window reads (further on a slow run): its four digits
    // before the point are what must show.
    EXPECT_TRUE(d.valueBox(11)->currentText().startsWith("2535.")) << d.valueBox(11)->currentText().toStdString();
    EXPECT_EQ(findings(&d, kDiagnosticsOverlaps), QStringList());
    d.close();
    settleWindows();

    setupItem("Flow");
    frmStrevixM* flow = strevix->window();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(findings(flow), QStringList());
    QTest::mouseClick(flow->findChild<QPushButton*>(QStringLiteral("cmdFlowMax")), Qt::LeftButton);
    settleWindows();
    frmStrevix* table = strevix->tableWindow();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(findings(table), QStringList());
}

// The volume window with each shape, then the flow table window.
TEST_F(WindowTexts, VolumeAndFlowTableWindowsShowTheirTextsWhole)
{
    connectMain(modelImage(0));
    setupItem("Volume");
    tables::frmVessel* v = vessel->window();
    ASSERT_NE(v, nullptr);
    for (int16_t id = 0; id <= 4; ++id) {
        QTest::mouseClick(v->togVessel(id), Qt::LeftButton);
        settleWindows();
        EXPECT_EQ(findings(v), QStringList()) << "shape " << id;
    }
    v->close();
    settleWindows();
    setupItem("Flow");
    tables::frmFlow* flow = vessel->flowWindow();
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->isVisible());
    EXPECT_EQ(findings(flow), QStringList());
}

// View > "Options...": the modal dialog with the network type chosen.
TEST_F(WindowTexts, OptionsDialogShowsTheNetworkTypeWhole)
{
    connectMain(modelImage(0));
    QStringList found;
    bool ran = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<frmProperties*>(QApplication::activeModalWidget());
        if (!dialog || ran)
            return;
        poll.stop();
        ran = true;
        settleWindows();
        auto* type = dialog->findChild<QComboBox*>(QStringLiteral("cboCommType"));
        EXPECT_EQ(type->currentText(), "NetWork(TCP/IP)");
        found = findings(dialog);
        dialog->close();
    });
    poll.start();
    window->menuItem("mnuViewOptions")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(found, QStringList());
}

}  // namespace
