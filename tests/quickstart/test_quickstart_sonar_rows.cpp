// The sonar series' Quick Start window with the Transducer Set-up window open beside it, on the
// simulator's model-0 unit with the program's memory map: a Low Level entry typed by the user
// also sets Empty Dist (register 452), and every open row of that register shows what the unit
// then holds, while the other rows keep their own registers' values.

#include "TestPaths.h"
#include "QuickStartFixture.h"
#include "ScreenRowInput.h"
#include "params/MemoryMaps.h"
#include "params/ParameterIO.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmTxSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vz;
using namespace vz::test;

namespace {

constexpr int kTxMenu = 2;
constexpr int32_t kEmptyDistRegister = 452;

struct SonarLayout {
    const char* name;
    quint16 version;       // firmware x 100: from 5.80 the Quick Start shows Empty Dist itself
    int quickStartRows;    // Quick Start rows of register 452
    int txSetupRows;       // Transducer Set-up rows of register 452
};

class SonarEmptyDist : public QuickStartFixture, public ::testing::WithParamInterface<SonarLayout> {
protected:
    SonarEmptyDist() { shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR); }
    ~SonarEmptyDist() override
    {
        quickStart.reset();
        setup.reset();
        shell().identity.TxFrequency = 0;
    }

    static sim::RegisterImage sonarImage(quint16 version)
    {
        QString error;
        std::optional<sim::RegisterImage> image =
            sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 0, &error);
        EXPECT_TRUE(image) << error.toStdString();
        sim::RegisterImage result = image.value_or(sim::RegisterImage());
        result.setValue(RegSoftVersion, version);
        result.setValue(kEmptyDistRegister, 7500);
        return result;
    }

    // The visible rows of a window whose register is `address`.
    static QList<int> rowsOf(ParameterScreen& screen, int menuNo, int32_t address)
    {
        QList<int> rows;
        for (int r = 0; ParamComboBox* box = screen.cboParameter(r); ++r) {
            if (box->Visible() && RowAddress(menuNo, r, false) == address)
                rows << r;
        }
        return rows;
    }

    std::unique_ptr<SetupScreensService> setup;
    std::unique_ptr<frmQuickStart> quickStart;
};

}  // namespace

TEST_P(SonarEmptyDist, LowLevelEntryShowsTheNewEmptyDistInEveryOpenRowOfItsRegister)
{
    const SonarLayout& layout = GetParam();
    ASSERT_TRUE(ParameterPropRefresh(11));
    setTxFrequency(151);
    shell().identity.TxFrequency = 151;
    shell().identity.ModelCode = 0;
    PatchSonarSeriesTable(0, layout.version, 151);
    openUnit(sonarImage(layout.version));

    // The Transducer Set-up window open and read, then the Quick Start window.
    setup = std::make_unique<SetupScreensService>();
    setup->showTxSetup();
    settleScreen();
    frmTxSetup* tx = setup->txSetup();
    ASSERT_NE(tx, nullptr);
    ASSERT_NE(shell().gFormOpen[2], 0);
    quickStart = std::make_unique<frmQuickStart>();
    quickStart->show();
    QApplication::setActiveWindow(quickStart.get());
    settleScreen();
    quickStart->activate();
    settleScreen();
    quickStart->button(0)->click();
    settleScreen();

    const QList<int> quickStartRows = rowsOf(*quickStart, kQuickStartMenu, kEmptyDistRegister);
    const QList<int> txRows = rowsOf(*tx, kTxMenu, kEmptyDistRegister);
    ASSERT_EQ(quickStartRows.size(), layout.quickStartRows);
    ASSERT_EQ(txRows.size(), layout.txSetupRows);
    for (int r : quickStartRows)
        ASSERT_EQ(quickStart->valueBox(r)->currentText(), "7.500") << "Quick Start row " << r;
    // What the Transducer Set-up rows of other registers show before the entry.
    QStringList txBefore;
    for (int r = 0; ParamComboBox* box = tx->cboParameter(r); ++r)
        txBefore << box->Text();

    // The user types 4 m into Low Level and leaves the row with Tab.
    ASSERT_EQ(quickStart->labelWidget(0)->text(), "Low Level(m):");
    quickStart->valueBox(0)->setFocus();
    settleScreen();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused, "4");
    QTest::keyClick(focused, Qt::Key_Tab);
    settleScreen();

    EXPECT_EQ(line.unit->image().value(12), 4000);
    ASSERT_EQ(line.unit->image().value(kEmptyDistRegister), 5000) << "1.25 x the new Low Level";
    for (int r : quickStartRows)
        EXPECT_EQ(quickStart->valueBox(r)->currentText(), "5.000") << "Quick Start row " << r;
    for (int r = 0; ParamComboBox* box = tx->cboParameter(r); ++r) {
        if (txRows.contains(r))
            EXPECT_EQ(box->Text(), "5.000") << "Transducer Set-up row " << r;
        else
            EXPECT_EQ(box->Text(), txBefore.value(r)) << "Transducer Set-up row " << r << " of register "
                                                      << RowAddress(kTxMenu, r, false);
    }
}

// Before 5.80 the Transducer Set-up window keeps Empty Dist (its row 4); from 5.80 the Quick
// Start window shows it instead and the Transducer Set-up rows from 4 on move up by one.
INSTANTIATE_TEST_SUITE_P(Layouts, SonarEmptyDist,
                         ::testing::Values(SonarLayout{"EmptyDistOnTheTransducerWindow", 575, 0, 1},
                                           SonarLayout{"EmptyDistOnTheQuickStartWindow", 580, 1, 0}),
                         [](const ::testing::TestParamInfo<SonarLayout>& layout) { return layout.param.name; });
