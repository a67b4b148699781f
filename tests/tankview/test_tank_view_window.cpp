// The network tank view's window on the real main window (offscreen), over Modbus TCP to the
// simulator: the toolbar's "TankView" opens it, its frames and page buttons, the level bars
// painted blue to the unit's level and red for a unit that stopped answering, and its close.

#include "LinkFixture.h"
#include "ShownMainWindow.h"

#include "core/CoreState.h"
#include "core/Names.h"
#include "platform/WidgetPrompts.h"
#include "mainwindow/frmMain.h"
#include "tankview/TankViewService.h"
#include "tankview/frmView.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace vz;
using namespace vz::test;
using namespace vz::tank;

namespace {

struct TankViewWindowTest : LinkFixture {
    void SetUp() override
    {
        LinkFixture::SetUp();
        QFile::copy(QStringLiteral(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
    }
    void TearDown() override
    {
        service.reset();
        window.reset();
        LinkFixture::TearDown();
    }
    frmMain& openMain()
    {
        return showMainWindow(window, settings, folders);
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The colour of a level bar at a height (0 top, 1 bottom), in its middle.
    static QColor barColour(QWidget* bar, double height)
    {
        const QImage image = bar->grab().toImage();
        return image.pixelColor(image.width() / 3, int(height * (image.height() - 1)));
    }

    std::unique_ptr<TankViewService> service = std::make_unique<TankViewService>();
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(TankViewWindowTest, TheToolbarOpensTheViewWhoseBarsShowLevelsAndSilentUnitsInRed)
{
    seedTags({"01", "02"});
    sim.bus().addUnit(1, modelImage(0));
    sim.bus().addUnit(2, modelImage(0));
    useTcp();
    frmMain& w = openMain();
    prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
    w.toolbarButton(1)->click();
    prompts.checkAllUsed();
    QToolButton* tankButton = w.toolbarButton(QStringLiteral("TankView"));
    ASSERT_NE(tankButton, nullptr);
    ASSERT_TRUE(tankButton->isEnabled());
    tankButton->click();
    settle();

    frmView* shown = service->window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Network View");
    EXPECT_FALSE(tankButton->isEnabled());
    EXPECT_EQ(shell().gFormOpen[11], 11);
    auto* page = qobject_cast<QPushButton*>(shown->control("cmdViewFunction_0"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->text(), "01 - 02");
    EXPECT_FALSE(shown->control("cmdViewFunction_1")->isVisible());
    EXPECT_TRUE(shown->control("Frame1_1")->isVisible());
    EXPECT_FALSE(shown->control("Frame1_2")->isVisible());

    TankViewLogic& logic = shown->logic();
    logic.Form_Activate();
    logic.tmrUpdate_Timer();
    settle();
    EXPECT_EQ(qobject_cast<QGroupBox*>(shown->control("Frame1_0"))->title(), "Device 01 : " + ModelNameFromCode(0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(shown->control("Text1_3"))->text(), " 60.0%");
    // 60 %: blue from 40 % of the box's height down, nothing above.
    QWidget* bar0 = shown->control("Picture1_0");
    EXPECT_EQ(barColour(bar0, 0.8), QColor(0, 0, 255));
    EXPECT_NE(barColour(bar0, 0.2), QColor(0, 0, 255));

    sim.faults().add(sim::Fault::silence().onUnit(2));
    for (int tick = 0; tick < 4; ++tick)
        logic.tmrUpdate_Timer();
    settle();
    QWidget* bar1 = shown->control("Picture1_1");
    EXPECT_EQ(barColour(bar1, 0.2), QColor(255, 0, 0));
    EXPECT_EQ(barColour(bar1, 0.8), QColor(255, 0, 0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(shown->control("Text1_7"))->text(), "");
    EXPECT_EQ(barColour(bar0, 0.8), QColor(0, 0, 255));

    // Closing through the window services (the link's five-minute loss does so).
    FormServices::instance().unloadForm(FormServices::kTankViewWindow);
    settle();
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(shell().gFormOpen[11], 0);
    EXPECT_FALSE(shell().gbViewActivated);
    EXPECT_TRUE(tankButton->isEnabled());
}

TEST(LogFileDialog, TakesTheNameOfAFileNotThereYet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new-tank.log");
    WidgetPrompts prompts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    int ticksAfter = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog that wants an existing file says so and stays open: both are closed so that
        // the test ends.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->close();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        if (seen) {
            if (++ticksAfter > 10)
                dialog->reject();
            return;
        }
        seen = true;
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    poll.start();
    EXPECT_EQ(prompts.openOrNewFile("Open Log File", "Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"), path);
    EXPECT_TRUE(seen);
}
