// The diagnostics window on the offscreen platform: opened from the real main window's toolbar
// after Connect over Modbus TCP against the simulator (the real memory maps, virtual time), its
// place, caption, read-outs and "Count" panel; closing it; its activation among the program's
// windows; its key filter; its layout; its picture canvases; the controls of later work.

#include "TestPaths.h"
#include "WindowInput.h"
#include "core/Status.h"
#include "core/Neighbours.h"
#include "shell/AccessLevels.h"
#include "MainWindowE2E.h"

#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Timing.h"
#include "diagnostics/DiagnosticsService.h"
#include "diagnostics/PlotCanvas.h"
#include "platform/windows/Colours.h"
#include "diagnostics/frmDiagnostics.h"
#include "params/RegisterMap.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmInfo.h"
#include <QScreen>
#include "shell/Twips.h"
#include "mainwindow/frmMain.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <optional>

using namespace vz;
using namespace vz::test;
using vz::diag::frmDiagnostics;

namespace {

// Counts the clarifier displays asked for; the other screens are not opened by these tests.
struct ClarifierRecorder : QuickStartScreens {
    void showQuickStart() override {}
    void showOutputAdjust() override {}
    void showAdvSonar() override { ++advSonarShown; }
    void unloadQuickStart() override {}
    void reReadRow(int) override {}
    void setRowText(int, const QString&) override {}
    void loadFlowParameters(int16_t) override {}
    int advSonarShown = 0;
};

void settle() { settleWindows(); }

// The real main window, its connection over TCP to the simulator, the real memory maps, the set-up
// screens and the diagnostics window's service.
struct DiagnosticsE2E : MainWindowE2E {
    std::unique_ptr<diag::DiagnosticsService> diagnostics;

    void SetUp() override
    {
        MainWindowE2E::SetUp();
        if (HasFatalFailure())
            return;
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
        diagnostics = std::make_unique<diag::DiagnosticsService>();
        setupScreens = std::make_unique<SetupScreensService>();
    }
    void TearDown() override
    {
        setupScreens.reset();
        diagnostics.reset();
        MainWindowE2E::TearDown();
    }

    frmMain& connectModel0() { return connectImage(modelImage(0)); }

    frmMain& connectImage(const sim::RegisterImage& image)
    {
        connectMain(image);
        return *window;
    }

    frmDiagnostics* openDiagnostics()
    {
        window->toolbarButton("Diagnostic")->click();
        settle();
        return diagnostics->window();
    }

    // One interval of the poll on the virtual clock: one tick.
    void nextTick(frmDiagnostics& w) { WaitMs(w.logic().DiagTimer().interval()); }

    // The window activated as the window system activates it: its focus window changes.
    void activate(frmDiagnostics& w)
    {
        w.activateWindow();
        emit qApp->focusWindowChanged(w.windowHandle());
        settle();
    }
    // The window opened with the toolbar and activated, then `ticks` ticks of its poll; null when
    // it did not open.
    frmDiagnostics* openActivated(int ticks)
    {
        frmDiagnostics* w = openDiagnostics();
        if (!w)
            return nullptr;
        activate(*w);
        for (int i = 0; i < ticks; ++i)
            nextTick(*w);
        return w;
    }
};

}  // namespace

TEST_F(DiagnosticsE2E, OpensBelowTheMainWindowAndPollsTheUnitOverTcp)
{
    frmMain& shown = connectModel0();
    ASSERT_TRUE(shown.toolbarButton("Diagnostic")->isEnabled());
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(shown.toolbarButton("Diagnostic")->isEnabled());
    EXPECT_EQ(shell().gFormOpen[5], 5);
    EXPECT_EQ(shell().ActiveFrmNo, 5);
    const QRect g = shown.logic().view().geometryTwips();
    // Below the main window, clear of its client area, on the screen. The Info screen that
    // Connect opened below the main window leaves no room beside it on this 800x800 screen: the
    // window covers less of it than at the place its code gives it.
    const QRect info = setupScreens->info()->frameGeometry();
    const QRect coded(QPoint(TwipsToPx(g.left()), TwipsToPx(g.top() + g.height() + 50)), w->frameGeometry().size());
    const auto covers = [&](const QRect& r) { return (r & info).width() * (r & info).height(); };
    EXPECT_LT(covers(w->frameGeometry()), covers(coded));
    EXPECT_TRUE(static_cast<QWidget*>(w)->screen()->availableGeometry().contains(w->frameGeometry()));
    EXPECT_GT(w->geometry().top(), shown.geometry().bottom());

    nextTick(*w);
    EXPECT_TRUE(w->windowTitle().startsWith("Diagnostics - Default Site - ID: 1 - Acoustic Wave - Tx:41KHz - "))
        << w->windowTitle().toStdString();
    EXPECT_EQ(w->labmA(0)->text(), "Level 1: 13.600mA 60.00% 3.3m");
    EXPECT_EQ(shown.statusPanels().panelText(kPanelCount), QString::number(shell().glOkCount));
    EXPECT_EQ(shown.statusPanels().panelLabel(kPanelCount)->objectName(), "Count");
    EXPECT_EQ(w->valueBox(0)->currentText(), "2.700");
    EXPECT_EQ(w->rowLabel(0)->text(), "Distance(m):");

    // The second tick reads the slots' first values (Threshold, RecoverMax, Slope); then steady.
    sim.log().clear();
    core().nextTransactionId = 0x20;
    nextTick(*w);
    EXPECT_EQ(wire().mid(0, 3), QStringList({"00 20 00 00 00 06 01 03 01 C2 00 01", "00 21 00 00 00 06 01 03 01 B1 00 01",
                                             "00 22 00 00 00 06 01 03 01 A2 00 01"}));
    const int32_t counted = shell().glOkCount;
    sim.log().clear();
    core().nextTransactionId = 0x20;
    nextTick(*w);
    EXPECT_EQ(wire(), QStringList({"00 20 00 00 00 06 01 03 00 7B 00 15", "00 21 00 00 00 06 01 03 00 9B 00 32"}));
    EXPECT_EQ(shell().glOkCount, counted + 1);
    EXPECT_EQ(shown.statusPanels().panelText(kPanelCount), QString::number(counted + 1));
    EXPECT_FALSE(w->logic().echoScene().isEmpty());
    EXPECT_EQ(w->logic().chartScene().primitives().size(), 2u) << "a segment for each tick after the first";

    // Closed by the user: the toolbar button is back, the window's entry cleared.
    w->close();
    settle();
    EXPECT_EQ(diagnostics->window(), nullptr);
    EXPECT_TRUE(shown.toolbarButton("Diagnostic")->isEnabled());
    EXPECT_EQ(shown.toolbarButton("Diagnostic")->toolTip(), "Play Back Diagnostic");
    EXPECT_EQ(shell().gFormOpen[5], 0);
}

// The close box while another window's work waits for the unit: the window's unload lets that
// work run (a tank view's read, 48 s on a line that does not answer); the window goes from
// sight at the click, not when that wait has ended, and is gone after it.
TEST_F(DiagnosticsE2E, TheCloseBoxHidesTheWindowAtOnceWhileAnotherWindowsWaitRuns)
{
    connectModel0();
    frmDiagnostics* w = openActivated(1);
    ASSERT_NE(w, nullptr);
    QPointer<frmDiagnostics> gone(w);
    std::optional<bool> shownDuringTheWait;
    QTimer::singleShot(0, [&] {
        WaitMs(48000);
        if (gone)
            shownDuringTheWait = gone->isVisible();
    });
    // The close box: the window system's close of the window, delivered at once.
    w->windowHandle()->close();
    ASSERT_TRUE(shownDuringTheWait.has_value()) << "the other window's work ran during the close";
    EXPECT_FALSE(*shownDuringTheWait) << "the window stayed in sight until the other window's wait ended";
    settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(shell().gFormOpen[5], 0);
}

TEST_F(DiagnosticsE2E, UnloadFormFiveClosesTheWindowAndStoresTheCycleTime)
{
    connectModel0();
    shell().gbyAccessPriority = 7;
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->cboCycleTime()->parentWidget()->isVisible());
    w->cboCycleTime()->setCurrentIndex(2);
    emit w->cboCycleTime()->activated(2);
    EXPECT_EQ(core().glPollInterval, 1000);
    QPointer<frmDiagnostics> gone(w);
    FormServices::instance().unloadForm(5);
    settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(shell().gFormOpen[5], 0);
    EXPECT_EQ(valueOf("Properties", "CycleTime"), "2");
    // Other windows still go to their own services.
    shell().gFormOpen[11] = 11;
    FormServices::instance().unloadForm(11);
    EXPECT_EQ(shell().gFormOpen[11], 0);
}

// Setting a style sheet, even the same one again, restyles a widget and repaints it: a tick that
// leaves the chart scale's colours and the second read-out's colour as they were restyles none
// of them, and the scale keeps the application's font.
TEST_F(DiagnosticsE2E, ATickRestylesNoneOfTheLabelsWhoseColourStays)
{
    connectModel0();
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    nextTick(*w);
    nextTick(*w);
    struct StyleChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StyleChange)
                ++count;
            return false;
        }
    } changes;
    std::vector<QLabel*> labels{w->labmA(1)};
    for (int i = 0; i < 5; ++i)
        labels.push_back(w->VScaleAnalogLab(i));
    for (QLabel* label : labels)
        label->installEventFilter(&changes);
    const QString scaleStyle = w->VScaleAnalogLab(1)->styleSheet();
    nextTick(*w);
    nextTick(*w);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(w->VScaleAnalogLab(1)->styleSheet(), scaleStyle);
    EXPECT_EQ(w->VScaleAnalogLab(1)->styleSheet(), "color: #ffffff;");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->VScaleAnalogLab(i)->font().pointSizeF(), QApplication::font().pointSizeF()) << i;
    for (QLabel* label : labels)
        label->removeEventFilter(&changes);
}

// A row shows each colour it is given, one after another and back again: every tick gives each
// row its colour, and the row paints its box only when the colour or the box's palette changed;
// a palette set on the box from elsewhere is painted over by the next colour given, even the
// same one.
TEST_F(DiagnosticsE2E, ARowShowsEachColourItIsGiven)
{
    connectModel0();
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    nextTick(*w);
    ParamComboBox* row = static_cast<ParameterScreen&>(*w).cboParameter(0);
    ASSERT_NE(row, nullptr);
    QComboBox* box = w->valueBox(0);
    const auto shows = [box](uint32_t colour) {
        const QColor expected = ColourFromVb(colour);
        EXPECT_EQ(box->palette().color(QPalette::Base), expected);
        if (box->lineEdit()) {
            EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Base), expected);
        }
    };
    const uint32_t read = row->BackColor();
    for (const uint32_t colour : {diag::kYellow, diag::kYellow, diag::kGreen, read, diag::kYellow}) {
        row->setBackColor(colour);
        shows(colour);
    }
    QPalette other = box->palette();
    other.setColor(QPalette::Base, Qt::magenta);
    box->setPalette(other);
    row->setBackColor(diag::kYellow);
    shows(diag::kYellow);
    nextTick(*w);
    shows(row->BackColor());
}

// "Show Data" lists the live echoes beside the picture; "Hide Data" hides them again. The main
// window's idChangeDiagnosticRefresh empties the picture and stops the poll.
TEST_F(DiagnosticsE2E, ShowDataListsTheEchoesAndANewUnitClearsThePicture)
{
    connectModel0();
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    nextTick(*w);
    nextTick(*w);
    EXPECT_EQ(w->cmdData()->text(), "Show Data");
    w->cmdData()->click();
    EXPECT_EQ(w->cmdData()->text(), "Hide Data");
    ASSERT_TRUE(w->FrameEcho()->isVisible());
    EXPECT_FALSE(w->FrameMap()->isVisible());
    EXPECT_EQ(w->FrameEcho()->geometry(), QRect(0, 0, TwipsToPx(4400), TwipsToPx(3000)));
    QTableWidget* grid = w->MSFlexGridEcho();
    EXPECT_EQ(grid->rowCount(), 21);
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->item(0, 4)->text(), "Gain (%)");
    EXPECT_EQ(grid->columnWidth(0), TwipsToPx(400));
    // The grid lists the echoes the logic read, some at least.
    const auto listsTheEchoesRead = [&] {
        const diag::DataGrid& listed = w->logic().controls().echoGrid;
        bool rows = false;
        for (int r = 1; r < 21; ++r) {
            EXPECT_EQ(grid->item(r, 1)->text(), listed.text(r, 1)) << r;
            rows |= !listed.text(r, 1).isEmpty();
        }
        EXPECT_TRUE(rows);
    };
    // Shown, it lists those the ticks read while it was hidden; then those of the next tick.
    listsTheEchoesRead();
    nextTick(*w);
    listsTheEchoesRead();
    w->cmdData()->click();
    EXPECT_FALSE(w->FrameEcho()->isVisible());
    EXPECT_EQ(w->cmdData()->text(), "Show Data");

    // "Gain Map": percent labels; the button does nothing.
    w->cboEchoDisp()->setCurrentIndex(3);
    emit w->cboEchoDisp()->activated(3);
    w->cmdData()->click();
    EXPECT_FALSE(w->FrameEcho()->isVisible() || w->FrameMap()->isVisible());
    EXPECT_EQ(w->logic().controls().amplitudeLabels[5], "100%");

    window->logic().idChangeDiagnosticRefresh();
    EXPECT_TRUE(w->logic().echoScene().isEmpty());
    EXPECT_EQ(w->cboEchoDisp()->currentText(), "Echo");
    EXPECT_FALSE(w->logic().DiagTimer().isActive());
    EXPECT_FALSE(shell().blDiagActivated);
}

// Model 1 at 3.74 in application 4: "Show Data" opens both grids, the map grid with seven
// columns (the last without a header) and 21 rows.
// Tank mode on a flow transmitter: the upright picture's place, the distance labels down the side
// with the scroll bar, the flow toggles hidden; normal mode brings everything back.
TEST_F(DiagnosticsE2E, TankModeStandsTheEchoPictureUpright)
{
    connectImage(modelImage(8));
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->togStrevix()->isVisible());
    EXPECT_TRUE(w->togTotLog()->isVisible());

    w->togMode()->click();
    settle();
    EXPECT_EQ(w->togMode()->text(), "Normal Mode");
    EXPECT_TRUE(w->togMode()->isChecked());
    EXPECT_EQ(w->picEchoView()->geometry(),
              QRect(TwipsToPx(600.897), 0, TwipsToPx(3292.796), TwipsToPx(5650)));
    EXPECT_EQ(w->picAnalog()->geometry().topLeft(), QPoint(TwipsToPx(4708.473), 0));
    EXPECT_EQ(w->valueBox(4)->pos(), QPoint(TwipsToPx(7544), TwipsToPx(1460 + 360 * 4)));
    EXPECT_TRUE(w->vScrollDist()->isVisible());
    EXPECT_FALSE(w->HScrollDist()->isVisible());
    EXPECT_TRUE(w->picTankVol()->isVisible());
    EXPECT_FALSE(w->togStrevix()->isVisible());
    EXPECT_FALSE(w->togTotLog()->isVisible());
    EXPECT_EQ(w->size().height(), TwipsToPx(6290));
    // Tank mode's "Clarifier" opens the clarifier display.
    {
        ClarifierRecorder screens;
        QuickStartScreens* previous = QuickStartScreens::setInstance(&screens);
        ASSERT_TRUE(w->cmdClarifer()->isVisible());
        w->cmdClarifer()->click();
        QuickStartScreens::setInstance(previous);
        EXPECT_EQ(screens.advSonarShown, 1);
    }

    w->cboDistScale()->setCurrentIndex(3);
    emit w->cboDistScale()->activated(3);
    w->vScrollDist()->setValue(5);
    settle();
    EXPECT_EQ(w->cboDistScale()->currentText(), "20m");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(w->VScaleLab(i)->text(), QString::number(5 + 2 * i)) << i;
    EXPECT_EQ(w->HScaleLab(0)->text(), "5");
    EXPECT_EQ(w->HScaleLab(1)->text(), "0.4V");
    nextTick(*w);
    bool upright = false;
    for (const diag::PlotPrimitive& p : w->logic().echoScene().primitives())
        upright = upright || (p.kind == diag::PlotPrimitive::Kind::Pie && p.p1.x() == 0);
    EXPECT_TRUE(upright);

    w->togMode()->click();
    settle();
    EXPECT_EQ(w->togMode()->text(), "Tank Mode");
    EXPECT_EQ(w->picEchoView()->geometry(), QRect(TwipsToPx(606.967), TwipsToPx(2760), TwipsToPx(7842.312),
                                                  TwipsToPx(3315)));
    EXPECT_TRUE(w->togStrevix()->isVisible());
    EXPECT_TRUE(w->togTotLog()->isVisible());
    EXPECT_FALSE(w->vScrollDist()->isVisible());
    EXPECT_EQ(w->HScaleLab(1)->text(), "2");
}

// A switch opens its own view: the compact rows of the model and version, the value-kind
// selector, the switch-point rows and lines, the percent bar; no echo controls.
TEST_F(DiagnosticsE2E, SwitchUnitShowsTheCompactView)
{
    sim::RegisterImage image = modelImage(24);
    image.setValue(RegSoftVersion, 726);
    connectImage(image);
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size().width(), TwipsToPx(11900));
    std::vector<int> shown;
    for (int r = 0; r < 14; ++r)
        if (w->valueBox(r)->isVisible())
            shown.push_back(r);
    EXPECT_EQ(shown, (std::vector<int>{0, 2, 7, 9, 11, 12, 13}));
    EXPECT_LT(w->valueBox(11)->y(), w->valueBox(2)->y());
    EXPECT_LT(w->valueBox(13)->y(), w->valueBox(7)->y());
    EXPECT_EQ(w->rowLabel(0)->text(), "Switch%: ");
    EXPECT_EQ(w->cboParameter2(0)->count(), 3);
    EXPECT_EQ(w->cboParameter2(0)->itemText(1), "Signal(V)");
    EXPECT_FALSE(w->picEchoView()->isVisible());
    EXPECT_FALSE(w->togMode()->isVisible());
    EXPECT_FALSE(w->cboEchoDisp()->isVisible());
    EXPECT_FALSE(w->chkMapData()->isVisible());
    EXPECT_TRUE(w->picAnalogBar()->isVisible());
    EXPECT_EQ(w->VScaleAnalogLab(1)->text(), "Relay");
    EXPECT_FALSE(w->VScaleAnalogLab(2)->isVisible());

    nextTick(*w);
    nextTick(*w);
    EXPECT_EQ(w->labmA(2)->text(), "SwOn");
    EXPECT_EQ(w->labmA(3)->text(), "SwOff");
    EXPECT_FALSE(w->cboParameter2(1)->currentText().isEmpty());
    EXPECT_EQ(w->valueBox(0)->currentText(), "42.3");
    EXPECT_FALSE(w->logic().barScene().isEmpty());

    // The value kind chosen by the user.
    w->cboParameter2(0)->setCurrentIndex(2);
    emit w->cboParameter2(0)->activated(2);
    nextTick(*w);
    EXPECT_EQ(w->rowLabel(0)->text(), "RawData:");
    EXPECT_EQ(w->cboParameter2(1)->currentText(), "950");

    // The maker's edition at level 7: a click on the logo opens the engineering view, every row
    // shown and the switch rows below them; the poll runs on.
    shell().gbyEditionCode = 0;
    shell().gbyAccessPriority = 7;
    w->logic().setDiagTimerWait(true);
    auto* logo = window->findChild<QLabel*>("Picture2");
    ASSERT_NE(logo, nullptr);
    QTest::mousePress(logo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(w->logic().picture2Clicked());
    EXPECT_FALSE(w->logic().diagTimerWait());
    for (int r = 0; r < 14; ++r)
        EXPECT_TRUE(w->valueBox(r)->isVisible()) << r;
    EXPECT_EQ(w->cboParameter2(0)->y(), TwipsToPx(4845));
    EXPECT_TRUE(w->picEchoView()->isVisible());
    EXPECT_EQ(w->size().height(), TwipsToPx(6770));
}

TEST_F(DiagnosticsE2E, MapGridOfModelOneInApplicationFour)
{
    sim::RegisterImage image = modelImage(1);
    image.setValue(RegSoftVersion, 374);
    image.setValue(RegAppType2, 4);
    connectImage(image);
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    nextTick(*w);
    ASSERT_EQ(w->logic().appType2(), 4);
    EXPECT_EQ(w->cboEchoDisp()->currentText(), "Echo & Echo2");
    w->cmdData()->click();
    EXPECT_TRUE(w->FrameEcho()->isVisible());
    ASSERT_TRUE(w->FrameMap()->isVisible());
    EXPECT_EQ(w->FrameMap()->geometry(), QRect(TwipsToPx(4400), 0, TwipsToPx(4400), TwipsToPx(3000)));
    QTableWidget* map = w->MSFlexGridMap();
    EXPECT_EQ(map->columnCount(), 7);
    EXPECT_EQ(map->rowCount(), 21);
    EXPECT_EQ(map->item(0, 0)->text(), "MID");
    EXPECT_EQ(map->item(0, 6)->text(), "");
}

// A flow transmitter: "View Flow" shows the unit's clock and flow in the window's rows; a
// totaliser file that cannot be opened lets "Tot Log" go up with the reason on panel 1.
TEST_F(DiagnosticsE2E, FlowTransmitterViewFlowShowsClockAndFlowAndAFailedLogLetsGo)
{
    sim::RegisterImage image = modelImage(8);
    for (int r = 0; r < 16; ++r)
        image.setValue(quint16(2563 + r), 0);
    image.setValue(2531, 0x0509);  // 23:05:09
    image.setValue(2532, 0x0C17);
    image.setValue(2569, 0x3900);  // flow 12345 tenths of a litre a second
    image.setValue(2570, 0x0030);
    frmMain& shown = connectImage(image);
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    nextTick(*w);
    ASSERT_TRUE(w->togStrevix()->isVisible());
    w->togStrevix()->click();
    EXPECT_TRUE(w->togStrevix()->isChecked());
    EXPECT_EQ(w->togStrevix()->text(), "Hide Flow");
    EXPECT_EQ(w->rowLabel(8)->text(), "Clock:");
    nextTick(*w);
    EXPECT_EQ(w->valueBox(8)->currentText(), "23:05:09");
    EXPECT_EQ(w->valueBox(9)->currentText(), "1.2345");
    EXPECT_EQ(w->valueBox(9)->width(), TwipsToPx(1020));

    QTemporaryDir logDir;
    prompts.expectOpenFile(logDir.filePath("missing/flow"), "Open");
    w->togTotLog()->click();
    settle();
    EXPECT_FALSE(w->togTotLog()->isChecked());
    EXPECT_EQ(w->togTotLog()->text(), "Tot Log");
    EXPECT_EQ(shown.statusPanels().panelText(kPanelStatus), "Open file to log data failed.");

    w->togStrevix()->click();
    EXPECT_EQ(w->rowLabel(8)->text(), "Confirm:");
}

// "RecoverMax" typed 2.5 at access level 1 into the second value box: the next tick writes it, the
// box turns light green and the open Tracking screen's row 1 shows 2.50. The slots read after
// the activation: the threshold of 0.60 in the first box moves the threshold line to y 2200.
TEST_F(DiagnosticsE2E, SlotValueTypedReachesTheUnitAndTheOpenTrackingScreen)
{
    sim::RegisterImage image = modelImage(0);
    image.setValue(450, 60);
    connectImage(image);
    shell().gbyAccessPriority = 1;
    setupScreens->showTracking();
    settle();
    auto* track = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Track));
    ASSERT_NE(track, nullptr);
    frmDiagnostics* w = openActivated(2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cboDiag(0)->currentText(), "Threshold(V) :");
    EXPECT_EQ(w->valueBox(14)->currentText(), "0.60");
    EXPECT_EQ(w->logic().echoThreshold(), 600);
    QComboBox* box = w->valueBox(15);
    EXPECT_EQ(w->cboDiag(1)->currentText(), "RecoverMax :");
    EXPECT_EQ(box->currentText(), "1.50");
    ASSERT_EQ(track->cboParameter(1)->Text(), "1.50");

    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "2.5");
    emit box->lineEdit()->editingFinished();
    nextTick(*w);
    EXPECT_EQ(sim.bus().unit(1)->image().value(433), 250);
    EXPECT_EQ(box->currentText(), "2.50");
    EXPECT_EQ(dynamic_cast<ParameterScreen&>(*w).cboParameter(15)->BackColor(), kRowOk);
    EXPECT_EQ(track->cboParameter(1)->Text(), "2.50");
}

// Level 0: a click on a slot's value box, "50" typed and Tab, as a new user tries it. The box keeps
// the unit's value, nothing is written, and panel 1 says which level unlocks the box, as a locked
// row of the set-up windows says it.
TEST_F(DiagnosticsE2E, ASlotBoxLockedAtLevelZeroSaysWhichLevelUnlocksIt)
{
    connectModel0();
    shell().gbyAccessPriority = 0;
    frmDiagnostics* w = openActivated(2);
    ASSERT_NE(w, nullptr);
    QComboBox* box = w->valueBox(15);
    ASSERT_TRUE(box->isEnabled());
    const QString shown = box->currentText();
    ASSERT_FALSE(shown.isEmpty());
    const quint16 held = sim.bus().unit(1)->image().value(433);
    SetStatusPanel(QString());

    clickInto(box);
    typeKeys("50");
    const QString why = QStringLiteral("This row needs access level %1 (1).").arg(AccessLevelName(1));
    EXPECT_EQ(StatusPanel(), why);
    pressKey(Qt::Key_Tab);
    settle();
    EXPECT_EQ(StatusPanel(), why);
    nextTick(*w);
    EXPECT_EQ(box->currentText(), shown);
    EXPECT_EQ(sim.bus().unit(1)->image().value(433), held);
}

// The window's poll is not an operation the user started: tick after tick reads the unit, and
// none of its accesses asks for the hourglass.
TEST_F(DiagnosticsE2E, ThePollNeverAsksForTheHourglass)
{
    connectModel0();
    frmDiagnostics* w = openActivated(0);
    ASSERT_NE(w, nullptr);
    struct Pointer : UiHooks {
        void setMousePointer(MousePointer pointer) override { shown.append(pointer); }
        QList<MousePointer> shown;
    };
    test::Installed<UiHooks, Pointer> pointer;
    const qsizetype before = sim.log().requests().size();
    for (int tick = 0; tick < 3; ++tick)
        nextTick(*w);
    EXPECT_GT(sim.log().requests().size(), before + 3);
    EXPECT_TRUE(pointer.shown.isEmpty()) << pointer.shown.size();
}

// ---- The window alone

namespace {

struct DiagWindow : DiagnosticsE2E {
    frmDiagnostics* w = nullptr;

    void SetUp() override
    {
        DiagnosticsE2E::SetUp();
        shell().identity.ModelCode = 0;
        shell().identity.SoftVersion = 580;
        shell().gbyAccessPriority = 3;
        diagnostics->mnuDiagnostic_Click();
        settle();
        w = diagnostics->window();
        ASSERT_NE(w, nullptr);
    }
};

}  // namespace

TEST_F(DiagWindow, ActivationFollowsTheProgramsOwnWindowsOnly)
{
    ASSERT_TRUE(w->logic().isActivated());
    // A message box asks something: the window stays active and polling.
    QMessageBox box(QMessageBox::Information, "VozedadUZ", "A question");
    box.setModal(false);
    box.show();
    box.activateWindow();
    settle();
    EXPECT_TRUE(w->logic().isActivated());
    EXPECT_TRUE(w->logic().DiagTimer().isActive());
    box.close();

    // Another program (no window of ours has the focus): nothing changes.
    emit qApp->focusWindowChanged(nullptr);
    settle();
    EXPECT_TRUE(w->logic().isActivated());

    // Another window of the program: deactivated, the poll stops.
    QWidget other;
    other.show();
    other.activateWindow();
    emit qApp->focusWindowChanged(other.windowHandle());
    settle();
    EXPECT_FALSE(w->logic().isActivated());
    EXPECT_FALSE(w->logic().DiagTimer().isActive());
    EXPECT_FALSE(shell().blDiagActivated);

    // Back to the window: activated again.
    activate(*w);
    EXPECT_TRUE(w->logic().isActivated());
    EXPECT_TRUE(w->logic().DiagTimer().isActive());
}

TEST_F(DiagWindow, ValueBoxesTakeDigitsAndPointAndFilterPastedText)
{
    QComboBox* box = w->valueBox(14);
    ASSERT_TRUE(box->lineEdit());
    EXPECT_FALSE(box->lineEdit()->isReadOnly());
    // A box waits disabled for its first value (no unit here): typed keys change nothing.
    EXPECT_FALSE(box->isEnabled());
    QTest::keyClicks(box->lineEdit(), "1,");
    EXPECT_EQ(box->lineEdit()->text(), "");
    // Its value read, it takes entries.
    box->setEnabled(true);
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), "12,5x-");
    EXPECT_EQ(box->lineEdit()->text(), "12.5");

    box->lineEdit()->clear();
    QApplication::clipboard()->setText("a1,2b");
    box->lineEdit()->paste();
    EXPECT_EQ(box->lineEdit()->text(), "1.2");

    // Level 0 cannot edit the value boxes; the live rows take no entry at all.
    shell().gbyAccessPriority = 0;
    w->logic().Form_Deactivate();
    w->activateNow();
    EXPECT_TRUE(box->lineEdit()->isReadOnly());
    EXPECT_TRUE(w->valueBox(0)->lineEdit()->isReadOnly());
}

TEST_F(DiagWindow, NormalLayoutInTwips)
{
    EXPECT_EQ(w->size(), QSize(TwipsToPx(10740), TwipsToPx(7125)));
    EXPECT_EQ(w->picAnalog()->geometry(), QRect(TwipsToPx(645.408), 0, TwipsToPx(7811.964), TwipsToPx(2595)));
    EXPECT_EQ(w->picEchoView()->geometry(), QRect(TwipsToPx(606.967), TwipsToPx(2760), TwipsToPx(7842.312),
                                                  TwipsToPx(3315)));
    for (int r : {0, 5, 13}) {
        EXPECT_EQ(w->valueBox(r)->pos(), QPoint(TwipsToPx(9695.601), TwipsToPx(15 + 345 * r))) << r;
        EXPECT_EQ(w->rowLabel(r)->x(), TwipsToPx(8480.34)) << r;
    }
    EXPECT_EQ(w->cboDiag(1)->pos(), QPoint(TwipsToPx(3510.348), TwipsToPx(6330)));
    EXPECT_EQ(w->cboDistScale()->pos(), QPoint(TwipsToPx(9362.5), TwipsToPx(5985)));
    EXPECT_EQ(w->cboDistScale()->currentText(), "10m");
    EXPECT_EQ(w->HScaleLab(5)->text(), "5");
    EXPECT_EQ(w->cboEchoDisp()->count(), 4);
    EXPECT_EQ(w->cboEchoDisp()->currentText(), "Echo");
    EXPECT_FALSE(w->FrameEcho()->isVisible());
    // The cycle-time list below access level 7.
    EXPECT_FALSE(w->cboCycleTime()->parentWidget()->isVisible());
}

TEST_F(DiagWindow, CanvasesPaintTheirScenesThroughOneTransformAndRepaintOnlyANewSegment)
{
    diag::PlotCanvas* chart = w->picAnalog();
    const QTransform t = chart->plotToWidget();
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_NEAR(t.map(QPointF(10000, 2595)).x(), chart->width(), 1e-9);
    EXPECT_NEAR(t.map(QPointF(10000, 2595)).y(), chart->height(), 1e-9);
    EXPECT_NEAR(chart->toPlot(t.map(QPointF(2500, 1235))).y(), 1235, 1e-6);

    const int full = chart->fullUpdates();
    w->logic().chartScene().line({4000, 1000}, {4010, 1200}, diag::kGreen);
    const QRect dirty = chart->lastUpdateRect();
    EXPECT_LT(dirty.width(), 10);
    EXPECT_LT(dirty.height(), chart->height() / 4);
    EXPECT_EQ(chart->fullUpdates(), full);
    w->logic().clearAnalogPlot();
    EXPECT_EQ(chart->fullUpdates(), full + 1);

    // Painting a scene draws it: a green hump on the black echo picture.
    w->logic().echoScene().pie({5300, 2800}, 1000, 2, 0, 180, diag::kBlack, diag::kGreen);
    const QImage shot = w->picEchoView()->grab().toImage();
    const QPoint inside = w->picEchoView()->toWidget({5300, 2500});
    EXPECT_EQ(shot.pixelColor(inside), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(w->picEchoView()->toWidget({1000, 500})), QColor(0, 0, 0));

    // A press shows the amplitude at its height.
    emit w->picEchoView()->plotPressed(QPointF(2000, 1800));
    EXPECT_TRUE(w->labSize()->isVisible());
    EXPECT_EQ(w->labSize()->text(), "1.00V");
    emit w->picEchoView()->plotReleased();
    EXPECT_FALSE(w->labSize()->isVisible());
}

// A canvas and the scene it shows go in either order (a window's logic, which owns the scenes,
// goes before the window's child canvases): neither reaches the other once it has gone. The
// sanitizer build (scripts/test.sh --sanitize) shows any touch of the freed one.
TEST(PlotCanvasLifetime, ACanvasAndItsSceneGoInEitherOrder)
{
    for (const bool sceneFirst : {true, false}) {
        SCOPED_TRACE(sceneFirst ? "scene goes first" : "canvas goes first");
        auto scene = std::make_unique<diag::PlotScene>();
        auto canvas = std::make_unique<diag::PlotCanvas>(QRectF(0, 0, 100, 100), diag::kBlack);
        canvas->resize(50, 50);
        canvas->fixedScene().line({0, 50}, {100, 50}, diag::kGreen);
        canvas->setScene(scene.get());
        scene->box({10, 10}, {40, 40}, diag::kGreen);
        EXPECT_EQ(canvas->grab().toImage().pixelColor(12, 12), QColor(0, 255, 0));
        if (sceneFirst) {
            scene.reset();
            // Only the fixed lines are left to paint.
            const QImage shot = canvas->grab().toImage();
            EXPECT_EQ(shot.pixelColor(12, 12), QColor(0, 0, 0));
            EXPECT_EQ(shot.pixelColor(12, 25), QColor(0, 255, 0));
            canvas.reset();
        } else {
            canvas.reset();
            scene->line({0, 0}, {100, 100}, diag::kGreen);
            scene->clear();
            EXPECT_EQ(scene->clearCount(), 1);
            scene.reset();
        }
    }
}

// A scene drawn anew repaints only where its old and new primitives lie: what the canvas then
// shows (its backing store, as the screen gets it) is, pixel for pixel, what a whole repaint of
// the new scene draws, with a label on the picture and primitives beside the changed ones.
TEST(PlotCanvasRedraw, ARedrawnSceneShowsWhatAWholeRepaintDraws)
{
    using diag::PlotScene;
    struct Echo {
        double x;
        double amplitude;
        uint32_t colour;
    };
    const auto draw = [](PlotScene& scene, const std::vector<Echo>& echoes, double threshold, bool tank) {
        scene.redraw();
        scene.line({0, threshold}, {11000, threshold}, diag::kYellow);
        for (const Echo& e : echoes) {
            if (tank) {
                scene.pie({0, e.x * 0.28}, 15 * e.amplitude, 0.4, -90, 180, diag::kBlack, e.colour);
                continue;
            }
            scene.pie({e.x, 2800}, 14 * e.amplitude, 1.3, 0, 180, diag::kBlack, e.colour);
            scene.box({e.x, 2800}, {e.x + 300, 2800 - 10.5 * e.amplitude}, e.colour);
        }
        scene.line({0, 940}, {3000, 940}, diag::kWhite);
        scene.line({3000, 940}, {3000, 740}, diag::kWhite);
    };
    const std::vector<Echo> before{{1200, 150, diag::kGreen}, {2100, 12, diag::kGreen}, {5400, 20, diag::kYellow},
                                   {8000, 9, diag::kGreen},   {9500, 27, diag::kPink}};
    // One echo kept, one moved a little (overlapping its old place), one gone, one new, one taller.
    const std::vector<Echo> after{{1200, 150, diag::kGreen}, {2160, 12, diag::kGreen}, {5400, 60, diag::kYellow},
                                  {9500, 27, diag::kPink},   {6900, 17, diag::kOrange}};
    for (const bool tank : {false, true}) {
        SCOPED_TRACE(tank ? "tank mode" : "normal mode");
        PlotScene scene;
        diag::PlotCanvas canvas(QRectF(0, 0, 11000, 3100), diag::kBlack);
        canvas.resize(733, 207);
        canvas.fixedScene().line({0, 2800}, {10580, 2800}, diag::kWhite);
        canvas.setScene(&scene);
        QLabel label(QStringLiteral("1.5"), &canvas);
        label.setStyleSheet(QStringLiteral("color: white;"));
        label.move(canvas.toWidget({2000, 2740}));
        draw(scene, before, 2500, tank);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        QCoreApplication::processEvents();
        draw(scene, after, 2300, tank);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage shown = canvas.screen()->grabWindow(canvas.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // Only the changed areas were repainted: not the whole picture.
        EXPECT_EQ(canvas.fullUpdates(), 0);
    }
}

// "Log" asks for the file and starts the log: the toggle stays down as "End Log" with the header
// in the file beside the pick; released, it reads "LOG". The file dialog does not deactivate the
// window.
TEST_F(DiagWindow, LogToggleStartsAndEndsTheLog)
{
    QTemporaryDir logDir;
    EXPECT_EQ(w->togLog()->text(), "Log");
    prompts.expectOpenFile(logDir.filePath("diag.log"), "Open Log File");
    w->togLog()->click();
    EXPECT_EQ(prompts.pending(), 0);
    EXPECT_TRUE(w->togLog()->isChecked());
    EXPECT_EQ(w->togLog()->text(), "End Log");
    QFile file(logDir.filePath("diag.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("Acoustic Wave:Date;Time;Device ID;SerialNo;"));
    EXPECT_TRUE(w->logic().isActivated());
    w->togLog()->click();
    EXPECT_FALSE(w->togLog()->isChecked());
    EXPECT_EQ(w->togLog()->text(), "LOG");
}

// "MapData:" asks for a map: the box stays ticked and disabled until the request has ended.
TEST_F(DiagWindow, MapDataTicksAndHoldsTheBox)
{
    w->chkMapData()->click();
    EXPECT_TRUE(w->chkMapData()->isChecked());
    EXPECT_FALSE(w->chkMapData()->isEnabled());
    EXPECT_EQ(w->cboEchoDisp()->currentText(), "Echo & Map");
    EXPECT_EQ(StatusSink::instance().panelText(kPanelStatus), "Requesting Data...");
}

namespace {

// The switch view of one switch model, opened from the toolbar as the user does.
struct SwitchPercentBoxes : DiagnosticsE2E, testing::WithParamInterface<int> {};

// The widest text a percent box can show: the longest of its entries.
QString WidestEntry(const QComboBox* box)
{
    QString widest = box->currentText();
    for (int i = 0; i < box->count(); ++i)
        if (box->fontMetrics().horizontalAdvance(box->itemText(i)) > box->fontMetrics().horizontalAdvance(widest))
            widest = box->itemText(i);
    return widest;
}

}  // namespace

// The two percent boxes of the compact switch view show every entry whole, beside each other
// and the "Log" toggle (whose "End Log" shows whole too), inside the window, on every switch model.
TEST_P(SwitchPercentBoxes, ShowTheirWholeTextsBesideTheLogToggle)
{
    const int model = GetParam();
    sim::RegisterImage image = modelImage(model);
    connectImage(image);
    frmDiagnostics* w = openDiagnostics();
    ASSERT_NE(w, nullptr);
    QWidget* log = w->findChild<QWidget*>("togLog");
    ASSERT_NE(log, nullptr);
    const QRect area = w->rect();
    for (QComboBox* box : {w->cboPercent1(), w->cboPercent2()}) {
        ASSERT_TRUE(box->isVisible());
        ASSERT_NE(box->lineEdit(), nullptr);
        const QString text = WidestEntry(box);
        // The line edit keeps a 2-pixel margin on each side of its text.
        const int room = box->lineEdit()->contentsRect().width() - 4;
        EXPECT_LE(box->lineEdit()->fontMetrics().horizontalAdvance(text), room)
            << box->objectName().toStdString() << " " << text.toStdString();
        EXPECT_TRUE(area.contains(box->geometry())) << box->objectName().toStdString();
        EXPECT_FALSE(box->geometry().intersects(log->geometry())) << box->objectName().toStdString();
    }
    EXPECT_FALSE(w->cboPercent1()->geometry().intersects(w->cboPercent2()->geometry()));
    const QPushButton* button = qobject_cast<QPushButton*>(log);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(area.contains(log->geometry()));
    EXPECT_LE(button->fontMetrics().horizontalAdvance(QStringLiteral("End Log")), log->width() - 8);
    // The toggle lies clear of every other control shown beside it.
    // (its siblings: the window's controls, also where they were moved into a scroll area)
    for (QWidget* other : log->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != log && other->isVisible()) {
            EXPECT_FALSE(other->geometry().intersects(log->geometry())) << other->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DiagnosticsE2E, SwitchPercentBoxes, testing::Values(20, 21, 22, 23, 24, 26));
