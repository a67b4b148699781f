// The probe logger window offscreen: "SD Card" on the main window opens it below the main
// window, narrow and short; the show image, the "uS" label and the "Compensate" frame reveal and
// widen it; closing it and ending the program put the exchange mode back.

#include "ShellFixture.h"
#include "WindowInput.h"

#include "logger/LoggerService.h"
#include "logger/frmRdDataFromSDCard.h"
#include "shell/Twips.h"
#include "mainwindow/frmMain.h"
#include "platform/windows/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

struct LoggerWindow : ShellFixture {
    std::unique_ptr<frmMain> main;
    std::unique_ptr<LoggerService> service = std::make_unique<LoggerService>();

    frmRdDataFromSDCard* openFromMain()
    {
        seedTags({"07"});
        saveProperty("ServiceTools", "1");
        saveAccessLevel(8);
        main = std::make_unique<frmMain>(settings, folders);
        EXPECT_EQ(main->logic().Form_Load(), MainShell::LoadResult::Loaded);
        main->show();
        QApplication::processEvents();
        auto* sdCard = main->findChild<QPushButton*>("cmdSDCard");
        EXPECT_TRUE(sdCard && sdCard->isVisible());
        if (!sdCard)
            return nullptr;
        sdCard->click();
        QApplication::processEvents();
        return service->window();
    }
    void TearDown() override
    {
        service.reset();
        main.reset();
        ShellFixture::TearDown();
    }
};

} // namespace

TEST_F(LoggerWindow, SdCardOpensRillmoorBelowTheMainWindowAndItsHandlersRevealIt)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    shell().giProtocolID = 0;
    frmRdDataFromSDCard* w = openFromMain();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Rillmoor");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(core().gbRdSDCard);
    EXPECT_EQ(shell().giProtocolID, 1);
    // Never over the main window's panel 1, and on the screen: below the main window where the
    // screen has room for it, else over the main window's controls above panel 1;
    // the window's own place keeps its designed size.
    ProbeLogger& l = w->logic();
    const QRect panel1 = WindowPlacement::statusPanel();
    ASSERT_FALSE(panel1.isEmpty());
    EXPECT_FALSE(w->frameGeometry().intersects(panel1));
    const int roomBelow = w->screen()->availableGeometry().bottom() - main->frameGeometry().bottom();
    if (roomBelow >= w->frameGeometry().height()) {
        EXPECT_GT(w->frameGeometry().top(), main->frameGeometry().bottom());
    }
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
    EXPECT_EQ(l.view.geometryTw.size(), QSize(12675, 6570));
    EXPECT_TRUE(w->findChild<QWidget*>("ImageShow")->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>("ImageHide")->isVisible());
    EXPECT_FALSE(w->frame("frameCompFactor")->isVisible());
    // The command row lies whole in the short window, under the trends, and once the lower
    // frames show, under them. (On this 800x600 screen the window keeps clear of the register test
    // panel's Read and Write, lower than its content: the row lies whole in the content it
    // scrolls through.)
    const char* const commandRow[] = {"chkShowFlow", "cmdRdFromSDCard", "cmdListen2", "cmdStop2"};
    const auto rowInWindow = [&](int below) {
        for (const char* name : commandRow) {
            const QWidget* c = w->findChild<QWidget*>(name);
            ASSERT_TRUE(c) << name;
            EXPECT_TRUE(c->isVisible()) << name;
            const QWidget* in = c->parentWidget()->objectName() == QLatin1String("placementContent") ? c->parentWidget() : w;
            EXPECT_TRUE(in->rect().contains(c->geometry())) << name << " at " << c->y() << " in " << in->height();
            EXPECT_GT(c->y(), below) << name;
        }
    };
    rowInWindow(w->conductivityTrend()->geometry().bottom());

    // The show image, a click on "uS" and a double-click on "Compensate".
    QTest::mouseClick(w->findChild<QWidget*>("ImageShow"), Qt::LeftButton);
    EXPECT_EQ(l.view.geometryTw.height(), 8490);
    EXPECT_TRUE(w->findChild<QWidget*>("ImageHide")->isVisible());
    rowInWindow(w->frame("frameCompFactor")->geometry().bottom());
    QTest::mouseClick(w->findChild<QLabel*>("lablUs"), Qt::LeftButton);
    ASSERT_TRUE(w->frame("frameCompFactor")->isVisible());
    QTest::mouseDClick(w->frame("frameCompFactor"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(l.view.geometryTw.width(), 22575);
    EXPECT_EQ(w->width(), TwipsToPx(22575 - 120));
    EXPECT_TRUE(w->frame("frameTest")->isVisibleTo(w));

    // The message frame's double-click shows the four right-hand frames, and hides them again.
    QTest::mouseDClick(w->frame("frameTest"), Qt::LeftButton, {}, QPoint(4, 4));
    for (const char* f : {"frameHydros", "FrameLogData", "fraDamping", "frameFlash"})
        EXPECT_TRUE(w->frame(f)->isVisibleTo(w)) << f;
    QTest::mouseDClick(w->frame("frameTest"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(w->frame("frameHydros")->isVisibleTo(w));

    // A typed entry reaches the logic through the key filter: letters are dropped.
    QLineEdit* factor = w->box("txtFactor");
    factor->setFocus();
    factor->selectAll();
    QTest::keyClicks(factor, "0.0x3");
    EXPECT_EQ(factor->text(), "0.03");
    EXPECT_EQ(l.settings.values.Factor, 0.03);

    // Refreshes (every listening tick) leave a window the user moved where it is; a change of
    // the logic's size keeps that place.
    w->move(300, 40);
    ASSERT_TRUE(l.changed);
    l.changed();
    EXPECT_EQ(w->pos(), QPoint(300, 40));
    QTest::mouseClick(w->findChild<QWidget*>("ImageHide"), Qt::LeftButton);
    EXPECT_EQ(w->pos(), QPoint(300, 40));
    EXPECT_EQ(w->height(), TwipsToPx(l.view.geometryTw.height() - 450));
    QTest::mouseClick(w->findChild<QWidget*>("ImageShow"), Qt::LeftButton);

    // The alarm line is painted from the model.
    ASSERT_FALSE(l.drawing.picUSeimens.lines.empty());
    const QImage picture = w->conductivityTrend()->grab().toImage();
    EXPECT_FALSE(picture.isNull());

    // Closing the window puts the exchange mode back and saves the settings.
    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(core().gbRdSDCard);
    EXPECT_EQ(shell().giProtocolID, 0);
    EXPECT_EQ(settings.get("HDSettings", "RedurFactor"), "0.03");
}

TEST_F(LoggerWindow, EndingTheProgramWithTheWindowOpenRestoresTheMode)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    shell().giProtocolID = 0;
    ASSERT_TRUE(openFromMain());
    EXPECT_EQ(shell().giProtocolID, 1);
    service.reset(); // the program's services go at its end
    EXPECT_FALSE(core().gbRdSDCard);
    EXPECT_EQ(shell().giProtocolID, 0);
    EXPECT_TRUE(settings.get("HDSettings", "RedurRefTemp") == "25");
}

// "SD Card", then File > Exit with the window open: the logger's protocol switch is undone before
// the main window saves its settings, so the next start addresses the transmitter as before.
TEST_F(LoggerWindow, FileExitWithTheWindowOpenKeepsTheProgramsProtocolForTheNextStart)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    ASSERT_TRUE(openFromMain());
    EXPECT_EQ(shell().giProtocolID, 1);
    int ended = 0;
    main->onEndProgram = [&ended] { ++ended; };
    main->menuItem("mnuFileExit")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(!service->window() || !service->window()->isVisible());
    EXPECT_FALSE(core().gbRdSDCard);
    EXPECT_EQ(settings.get("Properties", "ProtocolID"), "0");
    EXPECT_EQ(settings.get("Properties", "DeviceID"), "7");

    // A new start on the same settings.
    main.reset();
    resetShellStates();
    shell().gsBaseDir = folders.start;
    main = std::make_unique<frmMain>(settings, folders);
    ASSERT_EQ(main->logic().Form_Load(), MainShell::LoadResult::Loaded);
    main->show();
    QApplication::processEvents();
    EXPECT_EQ(shell().giProtocolID, 0);
    EXPECT_EQ(shell().glDeviceID, 7);
    EXPECT_EQ(main->deviceIdCombo()->currentText(), "07");
    EXPECT_TRUE(main->windowTitle().contains("ID: 007")) << main->windowTitle().toStdString();
}

TEST_F(LoggerWindow, CommandButtonsShowTheCommandsStateAndFlashWithoutAFileSaysSo)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    frmRdDataFromSDCard* w = openFromMain();
    ASSERT_TRUE(w);
    auto* read = w->findChild<QPushButton*>("cmdRdFromSDCard");
    auto* stop = w->findChild<QPushButton*>("cmdStop2");
    ASSERT_TRUE(read && stop);
    w->logic().enableButtons(false, false);
    EXPECT_FALSE(read->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    w->logic().enableButtons(true, false);
    EXPECT_TRUE(read->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdGetLastRd")->isVisibleTo(w));

    // The "Flash" frame, revealed by the message frame's double-click.
    QTest::mouseDClick(w->frame("frameTest"), Qt::LeftButton, {}, QPoint(4, 4));
    auto* flash = w->findChild<QPushButton*>("cmdFlash");
    ASSERT_TRUE(flash && flash->isVisible());
    QTest::mouseClick(flash, Qt::LeftButton);
    EXPECT_EQ(w->findChild<QPlainTextEdit*>("txtMsg")->toPlainText(), "Please select flash file");
    EXPECT_EQ(w->findChild<QPushButton*>("cmdConnect")->text(), "Connect");
    EXPECT_EQ(w->findChild<QPushButton*>("cmdLogData")->text(), "Log Data");
}

TEST_F(LoggerWindow, HiddenCommandsExistHiddenAndTheShownOnesAreWired)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    frmRdDataFromSDCard* w = openFromMain();
    ASSERT_TRUE(w);
    for (const char* name : {"cmdGetLastRd", "cmdRdDataFromSDCard", "cmdShowData", "cmdListen", "cmdStop", "cmdTest"}) {
        auto* b = w->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_FALSE(b->isVisibleTo(w)) << name;
    }
    const auto button = [w](const char* name) { return w->findChild<QPushButton*>(name); };
    w->logic().enableButtons(false, true);
    EXPECT_TRUE(button("cmdStop")->isEnabled());
    EXPECT_FALSE(button("cmdListen")->isEnabled());
    EXPECT_FALSE(button("cmdRdDataFromSDCard")->isEnabled());
    EXPECT_FALSE(button("cmdShowData")->isEnabled());
    w->logic().enableButtons(true, false);
    EXPECT_FALSE(button("cmdStop")->isEnabled());
    EXPECT_TRUE(button("cmdListen")->isEnabled());
    EXPECT_FALSE(button("cmdShowData")->isEnabled()); // no stored points

    // "Plot Data" (shown by the SD frame's double-click) and "Arrange File" and "Clear" (the
    // "Log Data" frame, shown by the message frame's double-click) reach their commands.
    auto* msg = w->findChild<QPlainTextEdit*>("txtMsg");
    QTest::mouseDClick(w->frame("frameDataFromSDCard"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseDClick(w->frame("frameTest"), Qt::LeftButton, {}, QPoint(4, 4));
    for (const char* name : {"cmdPlotData", "cmdArrangeFile"}) {
        ASSERT_TRUE(button(name)->isVisible()) << name;
        msg->clear();
        prompts.expectOpenFile(QString(), "Open");
        QTest::mouseClick(button(name), Qt::LeftButton);
        EXPECT_EQ(msg->toPlainText(), "You haven't selected a log file.") << name;
    }
    prompts.checkAllUsed();
    ASSERT_TRUE(button("cmdClear")->isVisible());
    QTest::mouseClick(button("cmdClear"), Qt::LeftButton);
    EXPECT_TRUE(msg->toPlainText().isEmpty());
    button("cmdTest")->click();
    EXPECT_TRUE(msg->toPlainText().startsWith("Freq,  Flow\n")) << msg->toPlainText().toStdString();
}

// The number boxes as a keyboard edits them, keys on the focused box: Ctrl+A selects the text so
// that "30" replaces it, a refused character stays out, a paste passes the same key rule, and
// Enter moves on.
TEST_F(LoggerWindow, NumberBoxesEditAsAnyFieldAndKeepTheirKeyRule)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    frmRdDataFromSDCard* w = openFromMain();
    ASSERT_TRUE(w);
    QLineEdit* first = w->box("txtStartBlockNo");
    ASSERT_TRUE(first && first->isVisible());
    clickInto(first);
    ASSERT_EQ(QApplication::focusWidget(), first);
    typeKeys(QStringLiteral("1"));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(first->selectedText(), first->text());
    typeKeys(QStringLiteral("3x-0"));
    EXPECT_EQ(first->text(), "30");

    // Shift+Home selects back to the start; Ctrl+X cuts; a paste with other characters than
    // digits is refused whole, one of digits (its line end aside) is taken.
    pressKey(Qt::Key_Home, Qt::ShiftModifier);
    pressKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(first->text(), "");
    QApplication::clipboard()->setText(QStringLiteral("-4a2\r\n"));
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first->text(), "");
    QApplication::clipboard()->setText(QStringLiteral("42\r\n"));
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(first->text(), "42");
    EXPECT_EQ(QApplication::focusWidget(), first) << "a pasted line end is not Enter";
    pressKey(Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), first) << "Enter moves on";
    w->close();
    QApplication::processEvents();
}

// A number typed into a settings box is read whole: "," is the decimal mark it means, and text
// that is no number as a whole (a whole number for the first block) is refused when the box is
// left: the log says so, the box shows its value before the typing again, and that value is the
// one saved at close, never the number the text began with.
TEST_F(LoggerWindow, TypedSettingsAreReadWholeAndNonNumbersRefused)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    frmRdDataFromSDCard* w = openFromMain();
    ASSERT_TRUE(w);
    // Reveal the compensation, probe offset and damping frames as a user does.
    QTest::mouseClick(w->findChild<QWidget*>("ImageShow"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QLabel*>("lablUs"), Qt::LeftButton);
    QTest::mouseDClick(w->frame("frameCompFactor"), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseDClick(w->frame("frameTest"), Qt::LeftButton, {}, QPoint(4, 4));
    ProbeLogger& l = w->logic();

    struct Case {
        const char* box;
        const char* typed;
        const char* shown;   // the box's text after it was left
        const char* message; // the log's newest text afterwards ("": none)
        const char* key;     // the setting saved at close
        const char* saved;
    };
    const Case cases[] = {
        {"txtCDamp", "abc", "2", "Invalid C Damp value entered : abc", "CValueDamp", "2"},
        {"txtCDamp", "4abc", "2", "Invalid C Damp value entered : 4abc", "CValueDamp", "2"},
        {"txtTempDamp", "4,5", "4,5", "", "TempDamp", "4.5"},
        {"txtFactor", "1.2.3", "0.02", "Factor: \"1.2.3\" is not a number. The last value is kept.", "RedurFactor",
         "0.02"},
        {"txtRefTemp", "1,5", "1.5", "", "RedurRefTemp", "1.5"},
        {"txtStartBlockNo", "5.5", "1", "First Block: \"5.5\" is not a whole number. The last value is kept.",
         "RedurStartBlock", "1"},
        {"txtAlarm1", "1.2.3", "70", "Warning Alarm: \"1.2.3\" is not a number. The last value is kept.",
         "RedurAlarm1", "70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        l.settings.txtMsg.clear();
        QLineEdit* box = w->box(QString::fromLatin1(c.box));
        ASSERT_TRUE(box && box->isVisible());
        clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
        // A click on another box leaves this one.
        clickInto(w->box("txtNoOfBlock"));
        EXPECT_EQ(box->text().toStdString(), c.shown);
        if (*c.message)
            EXPECT_TRUE(l.settings.txtMsg.startsWith(QString::fromLatin1(c.message))) << l.settings.txtMsg.toStdString();
        else
            EXPECT_EQ(l.settings.txtMsg, "");
    }
    w->close();
    QApplication::processEvents();
    for (const Case& c : cases)
        EXPECT_EQ(settings.get("HDSettings", c.key), c.saved) << c.box << " " << c.typed;
}

// Until it has bars, the bars picture right of the plot and the value label over it show the
// window's background, so the part the window's edge leaves on a small screen is no black strip
// and the label no black box.
TEST_F(LoggerWindow, TheBarsPictureWithoutBarsShowsTheWindowsBackground)
{
    if (!runsAsRoot())
        GTEST_SKIP() << "Giving an access level needs a root-owned access table: run as root.";
    frmRdDataFromSDCard* w = openFromMain();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->logic().drawing.picCurrentUs.empty());
    const QImage shot = w->grab().toImage();
    const QColor background = w->palette().color(QPalette::Window);
    for (const char* name : {"picCurrentUs", "lblUS2"}) {
        auto* part = w->findChild<QWidget*>(name);
        ASSERT_TRUE(part) << name;
        // The part of it the window shows, in the window's own place (the window may scroll).
        const QRect visible = part->visibleRegion().boundingRect();
        const QRect shown = QRect(part->mapTo(w, visible.topLeft()), visible.size()).intersected(w->rect());
        ASSERT_FALSE(shown.isEmpty()) << name;
        int black = 0;
        int other = 0;
        for (int y = shown.top(); y <= shown.bottom(); y += 3)
            for (int x = shown.left(); x <= shown.right(); x += 3) {
                const QColor c = shot.pixelColor(x, y);
                black += c == QColor(Qt::black);
                other += c != background;
            }
        EXPECT_EQ(black, 0) << name;
        EXPECT_EQ(other, 0) << name;
    }
}
