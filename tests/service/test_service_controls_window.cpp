// The main window's service controls with real widgets offscreen: offered by the service switch
// at access level 8 only, the identity password revealing the serial-number controls, and
// "Ini Serial No." through its controls over Modbus TCP to the simulator.

#include "TestPaths.h"
#include "LinkFixture.h"
#include "SettleWindows.h"
#include "WindowInput.h"

#include "core/Status.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/Waiter.h"
#include "service/ServiceButtons.h"
#include "servicebehaviours.h"
#include "service/ServiceToolsService.h"
#include "shell/LaterServices.h"
#include "shell/Twips.h"
#include "mainwindow/frmMain.h"
#include "screens/setup/SetupScreensService.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

struct ServiceControlsWindow : LinkFixture {
    std::unique_ptr<ServiceToolsService> service;
    std::unique_ptr<frmMain> window;

    void SetUp() override
    {
        LinkFixture::SetUp();
        QLocale::setDefault(QLocale::c());
        useTcp();
        sim::SimUnit* unit = sim.bus().addUnit(1, modelImage(0));
        unit->addBehaviour<sim::SerialNumberWriteBehaviour>();
        // Installed before the window, which asks it for its controls.
        service = std::make_unique<ServiceToolsService>();
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
        window = std::make_unique<frmMain>(settings, folders);
        window->onEndProgram = [] {};
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        service.reset();
        QLocale::setDefault(QLocale::system());
        LinkFixture::TearDown();
    }
    template <class W>
    W* child(const char* name) const
    {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const
    {
        auto* w = child<QWidget>(name);
        return w && w->isVisible();
    }
};

}  // namespace

TEST_F(ServiceControlsWindow, OfferedByTheServiceSwitchAtLevelEightOnly)
{
    const struct {
        bool serviceSwitch;
        uint8_t level;
        bool offered;
    } cases[] = {{false, 8, false}, {true, 7, false}, {true, 8, true}, {true, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("switch %1, level %2").arg(c.serviceSwitch).arg(c.level).toStdString());
        shell().gbServiceTools = c.serviceSwitch;
        shell().gbyAccessPriority = c.level;
        window->afterSetAccessPriority();
        QApplication::processEvents();
        for (const char* name : {"cmdTestTime", "cmdFrmTimerDialog", "cmdProfitBus", "Command1", "txtPassword",
                                 "cmdFixError", "txtModelNo", "cmdWrModelNo"})
            EXPECT_EQ(shown(name), c.offered) << name;
        for (const char* name : {"mnuFileTest", "mnuFileInitialiseSonar", "mnuFileInitialiseGantorel"})
            EXPECT_EQ(window->menuItem(name)->isVisible(), c.offered) << name;
        // Revealed by the identity password only.
        for (const char* name : {"lblSerialNo", "txtSerialNo", "cmdChangeType", "cmdFlashLiquid"})
            EXPECT_FALSE(shown(name)) << name;
    }
}

TEST_F(ServiceControlsWindow, PasswordRevealsTheSerialControlsAndIniSerialNoWritesUnitOne)
{
    shell().gbServiceTools = true;
    shell().gbyAccessPriority = 8;
    window->afterSetAccessPriority();
    ConnectionCommands::instance().mnuConnect_Click(false, false);
    ASSERT_TRUE(shell().connected);

    auto* password = child<QLineEdit>("txtPassword");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText("wrong");
    emit password->editingFinished();
    EXPECT_FALSE(shown("cmdFlashLiquid"));
    EXPECT_EQ(StatusPanel(), "Password entered is invalid.");
    password->setText("tirv204386");
    emit password->editingFinished();
    for (const char* name : {"lblSerialNo", "txtSerialNo", "cmdChangeType", "cmdFlashLiquid"})
        EXPECT_TRUE(shown(name)) << name;

    child<QLineEdit>("txtModelNo")->setText("4321");
    prompts.expectMessage(Prompts::Yes, "Write serial number 4321 to unit 001?", "Ini Serial No.");
    child<QPushButton>("cmdWrModelNo")->click();
    prompts.checkAllUsed();
    EXPECT_EQ(sim.bus().unit(1)->image().value(2), 4321);
    EXPECT_EQ(StatusPanel(), "Successful in writing to serial No. Value is 4321");
}

// A serial number typed into the model-number box is the whole entry and a whole number: one
// with letters after it, a fractional part or no number at all is refused before anything is
// asked or sent, and the unit keeps its serial number.
TEST_F(ServiceControlsWindow, IniSerialNoRefusesATypedEntryThatIsNoWholeNumber)
{
    shell().gbServiceTools = true;
    shell().gbyAccessPriority = 8;
    window->afterSetAccessPriority();
    ConnectionCommands::instance().mnuConnect_Click(false, false);
    ASSERT_TRUE(shell().connected);
    sim.bus().unit(1)->image().setValue(2, 777);

    auto* box = child<QLineEdit>("txtModelNo");
    auto* write = child<QPushButton>("cmdWrModelNo");
    const size_t asked = prompts.shown().size();
    for (const char* entry : {"4321abc", "12,5", "12.5", "abc"}) {
        SCOPED_TRACE(entry);
        status.clear();
        clickInto(box);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(entry));
        QTest::mouseClick(write, Qt::LeftButton);
        settleWindows();
        EXPECT_EQ(box->text(), QString::fromLatin1(entry));
        EXPECT_EQ(StatusPanel(), "Please enter a serial number between 0 and 65535.");
        EXPECT_EQ(sim.bus().unit(1)->image().value(2), 777);
    }
    EXPECT_EQ(prompts.shown().size(), asked) << "nothing is asked for a refused entry";
}

// At level 8 with the service switch the register test panel and the service controls share the
// main window's designed width with everything revealed: each control lies inside the window,
// none covers another, and every command and label is as wide as its caption needs.
TEST_F(ServiceControlsWindow, EveryServiceCaptionShowsWholeAtTheDesignedWidth)
{
    shell().gbServiceTools = true;
    shell().gbyAccessPriority = 8;
    window->afterSetAccessPriority();
    for (const char* name : {"lblSerialNo", "txtSerialNo", "cmdChangeType", "cmdFlashLiquid"})
        child<QWidget>(name)->show();
    QApplication::processEvents();
    ASSERT_EQ(window->width(), TwipsToPx(frmMain::kDesignWidthTw));
    for (const char* name : {"chkStopLog", "cmdVessel", "txtData2", "cmdFlashLiquid", "cmdWrModelNo"})
        ASSERT_TRUE(shown(name)) << name;

    struct Placed {
        QWidget* widget;
        QRect rect;  // in the window's coordinates
    };
    std::vector<Placed> placed;
    for (const char* panel : {"registerTestPanel", "serviceControls"}) {
        for (QWidget* w : child<QWidget>(panel)->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)
                                 || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
            if (control && w->isVisible())
                placed.push_back({w, QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size())});
        }
    }
    ASSERT_GE(placed.size(), size_t(25));
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const std::string name = p.widget->objectName().toStdString();
        EXPECT_GE(p.rect.left(), 0) << name;
        EXPECT_LE(p.rect.right(), window->width() - 1) << name;
        if (qobject_cast<QAbstractButton*>(p.widget) || qobject_cast<QLabel*>(p.widget)) {
            EXPECT_GE(p.widget->width(), p.widget->sizeHint().width()) << name;
        }
        for (size_t k = i + 1; k < placed.size(); ++k)
            EXPECT_FALSE(p.rect.intersects(placed[k].rect)) << name << " and " << placed[k].widget->objectName().toStdString();
    }
}

// The close box, or File > Exit, while the reading-time test ("Test") waits for its next round:
// the test ends there, without another round or another line in the output box (round 1 wrote its
// result at 2 s), the click on
// "Test" returns at the instant of the close instead of hours later, and the program is told
// to end once. On the virtual clock the whole test would take 10,100 s.
TEST_F(ServiceControlsWindow, TheReadingTimeTestEndsWithTheProgram)
{
    struct Case {
        const char* name;
        std::function<void(frmMain&)> close;
    };
    const Case cases[] = {
        {"the close box", [](frmMain& w) { w.close(); }},
        {"File > Exit", [](frmMain& w) { w.menuItem("mnuFileExit")->trigger(); }},
    };
    // The Info screen that each round reads, with a main window made after it.
    window.reset();
    const auto setupScreens = std::make_unique<SetupScreensService>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        setProgramEnding(false);
        window = std::make_unique<frmMain>(settings, folders);
        ASSERT_EQ(window->logic().Form_Load(), MainShell::LoadResult::Loaded);
        window->show();
        QApplication::processEvents();
        int ended = 0;
        window->onEndProgram = [&ended] { ++ended; };
        shell().gbServiceTools = true;
        shell().gbyAccessPriority = 8;
        window->afterSetAccessPriority();
        ConnectionCommands::instance().mnuConnect_Click(false, false);
        ASSERT_TRUE(shell().connected);

        // Round 1 ends at 2 s; round 2 waits until 6 s: the user closes at 5 s.
        const qint64 start = clock.nowMs();
        ClockTimer closing;
        closing.setSingleShot(true);
        QObject::connect(&closing, &ClockTimer::timeout, [&] { c.close(*window); });
        closing.start(5000);
        QTest::mouseClick(child<QPushButton>("cmdTestTime"), Qt::LeftButton);

        EXPECT_EQ(clock.nowMs() - start, 5000);
        EXPECT_FALSE(ReadingTimeTestRunning());
        EXPECT_EQ(ended, 1);
        const QString output = child<QPlainTextEdit>("txtData2")->toPlainText();
        EXPECT_TRUE(output.startsWith("After 2000s\n")) << output.toStdString();
        EXPECT_EQ(output.count("After "), 1) << output.toStdString();
        EXPECT_EQ(output.count("Reading "), 1) << output.toStdString();
    }
}
