// The Quick Start window end to end: the real window offscreen, the real serial transport on a
// pty and the simulator, on the virtual clock.

#include "TestPaths.h"
#include "QuickStartFixture.h"
#include "QuietDiagnosticsWindow.h"
#include "ReadingWindow.h"
#include "ScreenRowInput.h"
#include "WindowInput.h"
#include "Installed.h"
#include "TextEntry.h"
#include "core/EntryFilters.h"
#include "core/Exchange.h"
#include "core/RegisterAccess.h"
#include "core/NumberFormat.h"
#include "flowmeter/FlowElements.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/UserFocus.h"
#include "screens/quickstart_output/QuickStartService.h"
#include "screens/quickstart_output/frmQuickStart.h"
#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupScreensService.h"
#include "screens/setup/frmPumpCtrl.h"
#include "shell/LaterServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QProxyStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vz;
using namespace vz::test;
using vz::sim::Fault;

namespace {

// Runs `act` once, at the first turn of the event loop that finds an exchange on the line (a row's
// write under way); ran() says whether it did.
class WhileLineBusy {
public:
    explicit WhileLineBusy(std::function<void()> act)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
            if (!IsExchangeBusy())
                return;
            timer_.stop();
            ran_ = true;
            act();
        });
        timer_.start();
    }
    void stop() { timer_.stop(); }
    bool ran() const { return ran_; }

private:
    QTimer timer_;
    bool ran_ = false;
};

class QuickStartWindow : public QuickStartFixture {
protected:
    ~QuickStartWindow() override { screen.reset(); }

    void open(const sim::RegisterImage& image, int model)
    {
        shell().identity.ModelCode = model;
        unit = &openUnit(image);
        screen = std::make_unique<frmQuickStart>();
        screen->show();
        QApplication::setActiveWindow(screen.get());
        settle();
        screen->activate();
        settle();
    }
    // The model-0 rows, and the window open on a version-580 model-0 unit.
    void openModel0()
    {
        defineModel0Rows();
        shell().identity.SoftVersion = 580;
        open(quickStartImage(580), 0);
    }
    // The model-0 rows and a version-580 unit in display mode 6, two sensors: the unit's image.
    sim::RegisterImage dualSensorModel0()
    {
        defineModel0Rows();
        sim::RegisterImage image = quickStartImage(580);
        image.setValue(19, 6);
        shell().identity.SoftVersion = 580;
        SetDisplayMode(6);
        return image;
    }
    // The model-8 rows, and the window open and read on a version-531 flow transmitter whose
    // element is a V-Notch.
    void openFlowTransmitterOnVNotch()
    {
        defineModel8Rows();
        sim::RegisterImage image = flowImage();
        image.setValue(14, 2);  // V-Notch
        shell().identity.SoftVersion = 531;
        open(image, 8);
        readAll();
    }
    void settle() { settleScreen(); }
    void readAll()
    {
        line.sim.log().clear();
        screen->button(0)->click();
        settle();
    }
    // The user picks entry p of a list row and moves to another row.
    void choose(int r, int p, int next = 0) { chooseEntry(*screen, r, p, next); }
    void typeInto(int r, const QString& text, int next = 1) { typeIntoRow(*screen, r, text, next); }
    QString text(int r) const { return screen->valueBox(r)->currentText(); }
    uint32_t colour(int r) const { return screen->cboParameter(r)->BackColor(); }
    QStringList wireFrom(int n) const { return line.wire().mid(n); }
    // The window active, the user clicks into Low Level (row 0), selects all and types over it;
    // the simulator's log is cleared after.
    void typeOverLowLevel(const QString& keys)
    {
        QApplication::setActiveWindow(screen.get());
        settle();
        screen->valueBox(0)->setFocus(Qt::MouseFocusReason);
        settle();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(keys);
        line.sim.log().clear();
    }

    std::unique_ptr<frmQuickStart> screen;
    sim::CommandRegisterBehaviour* unit = nullptr;
};

// The window on the simulator's model-0 unit with the memory map the program loads for it.
class QuickStartOnMap : public QuickStartWindow {
protected:
    QuickStartOnMap() { shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR); }
    ~QuickStartOnMap() override { shell().identity.TxFrequency = 0; }

    sim::RegisterImage model0Image()
    {
        QString error;
        std::optional<sim::RegisterImage> image =
            sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 0, &error);
        EXPECT_TRUE(image) << error.toStdString();
        return image.value_or(sim::RegisterImage());
    }
};

}  // namespace

// With the pointer resting on "Fail Safe" and the focus elsewhere, a wheel notch chooses nothing
// (the window's rows scroll instead), and the next click on "Read All Parameters" writes nothing.
TEST_F(QuickStartOnMap, AWheelTurnOverARowWithoutTheFocusChangesNoSetting)
{
    ASSERT_TRUE(ParameterPropRefresh(11));
    open(model0Image(), 0);
    readAll();
    int failSafe = -1;
    for (int r = 0; r < screen->rowCount() && failSafe < 0; ++r) {
        if (screen->labelWidget(r)->text().startsWith(QStringLiteral("Fail")) && !screen->valueBox(r)->lineEdit())
            failSafe = r;
    }
    ASSERT_GE(failSafe, 0);
    QComboBox* box = screen->valueBox(failSafe);
    const QString shown = box->currentText();
    const int reg = int(params().gvParamTable.at(0, failSafe, ParamColumn::AddressDecNew).toNumber());
    const int held = line.unit->image().value(reg);
    ASSERT_NE(QApplication::focusWidget(), box);
    line.sim.log().clear();
    ASSERT_TRUE(turnWheel(box));
    EXPECT_EQ(box->currentText(), shown);
    QTest::mouseClick(screen->button(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(reg), held);
    EXPECT_EQ(box->currentText(), shown);
}

// Fill Damp and Empty Damp lie in the rows of the block but have registers of their own far
// from it: Read All reads them one by one after the block.
TEST_F(QuickStartOnMap, RowsWhoseRegisterLiesOutsideTheBlockAreReadOneByOne)
{
    sim::RegisterImage image = model0Image();
    image.setValue(451, 14);
    image.setValue(461, 20);
    ASSERT_TRUE(ParameterPropRefresh(11));
    open(image, 0);
    readAll();
    EXPECT_EQ(line.readAddresses(), (QList<int>{12, 451, 461})) << line.wire().join(" | ").toStdString();
    EXPECT_TRUE(line.wire().first().startsWith("01 03 00 0C 00 11"));
    EXPECT_EQ(screen->labelWidget(4)->text(), "Fill Damp:");
    EXPECT_EQ(text(4), "14");
    EXPECT_EQ(screen->labelWidget(6)->text(), "Empty Damp:");
    EXPECT_EQ(text(6), "20");
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(colour(r), kRowOk) << r;
}

// The sonar series: the density row moves to register 57, inside the 46 registers from 12, and
// is decoded from there (register 54 holds something else); the Damping row moves to
// register 451 and is read on its own with rows 2 and 8.
TEST_F(QuickStartOnMap, SonarSeriesDecodesTheDensityRowFromItsOwnRegister)
{
    sim::RegisterImage image = model0Image();
    image.setValue(54, 5);
    image.setValue(57, 3);  // list position 2, plus 1
    image.setValue(451, 14);
    ASSERT_TRUE(ParameterPropRefresh(11));
    setTxFrequency(151);
    shell().identity.TxFrequency = 151;
    PatchSonarSeriesTable(0, 580, 151);
    open(image, 0);
    readAll();
    EXPECT_TRUE(line.wire().first().startsWith("01 03 00 0C 00 2E"));
    EXPECT_EQ(line.readAddresses(), (QList<int>{12, 452, 451, 432})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(screen->labelWidget(7)->text(), "Interface:");
    EXPECT_EQ(text(7), "1.2-3.0g");
    EXPECT_EQ(text(6), "Height") << "display mode 4 in register 19";
    EXPECT_EQ(screen->labelWidget(3)->text(), "Damping:");
    EXPECT_EQ(text(3), "14");
    for (int r = 0; r <= 8; ++r)
        EXPECT_EQ(colour(r), kRowOk) << r;
}

TEST_F(QuickStartWindow, DualSensorUnitReadsSensorThenOneBlockAndTheTwoSensorRows)
{
    sim::RegisterImage image = dualSensorModel0();
    ASSERT_TRUE(IsDualSensorMode());
    open(image, 0);

    EXPECT_EQ(screen->windowTitle(), "Quick Start Menu");
    EXPECT_TRUE(line.wire().contains("01 03 00 67 00 01 35 D5")) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(GetSelectedSensorNo(), 2);
    EXPECT_TRUE(screen->isRowLocked(13));
    EXPECT_FALSE(screen->isRowLocked(14));
    EXPECT_FALSE(screen->button(1)->isVisible()) << "Write All stays hidden";
    EXPECT_TRUE(screen->ampResetButton()->isVisible());

    readAll();
    const QStringList wire = line.wire();
    ASSERT_EQ(wire.size(), 3) << wire.join(" | ").toStdString();
    EXPECT_TRUE(wire[0].startsWith("01 03 00 0A 00 11"));
    EXPECT_TRUE(wire[1].startsWith("01 03 00 4A 00 01"));
    EXPECT_TRUE(wire[2].startsWith("01 03 00 4B 00 01"));
    EXPECT_EQ(text(0), "1.234");
    EXPECT_EQ(text(11), "1.000") << "register 10";
    EXPECT_EQ(text(10), "Diff O/P");
    EXPECT_EQ(text(2), "Solid") << "application number 1";
    EXPECT_EQ(text(13), "7");
    EXPECT_EQ(text(14), "8");
    for (int r = 0; r <= 14; ++r)
        EXPECT_EQ(colour(r), kRowOk) << r;
    EXPECT_TRUE(screen->button(0)->isEnabled());

    // The transducer number: paused, register 404, the row, running again.
    // The row is written while the unit is paused, so the write reports the pause.
    ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, QStringLiteral("Changing of Tx ID 2 was successful."));
    line.sim.log().clear();
    typeInto(14, "9", 0);
    const auto writes = line.writes();
    ASSERT_GE(writes.size(), 4) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(writes.first(), (QPair<int, int>{100, 256}));
    EXPECT_TRUE(writes.contains(QPair<int, int>{404, 9}));
    EXPECT_TRUE(writes.contains(QPair<int, int>{75, 9}));
    EXPECT_EQ(writes.last(), (QPair<int, int>{100, 0}));
    EXPECT_EQ(colour(14), kRowOk);
    EXPECT_EQ(line.unit->image().value(75), 9);

    // A failed register-404 write leaves the row red with its old value and the unit running.
    line.sim.faults().add(Fault::exception(2).at(404));
    line.sim.log().clear();
    typeInto(14, "5", 0);
    EXPECT_TRUE(status.history(kPanelStatus).contains("Change Transducer Id failed."));
    EXPECT_EQ(colour(14), kRowFailed);
    EXPECT_EQ(text(14), "9");
    EXPECT_EQ(line.unit->image().value(75), 9);
    EXPECT_EQ(line.writes().last(), (QPair<int, int>{100, 0})) << "not left paused";

    // A unit that cannot be paused gets nothing but the pause requests: no transducer number,
    // no row value.
    line.sim.faults().clear();
    line.sim.faults().add(Fault::exception(2).at(100));
    line.sim.log().clear();
    typeInto(14, "6", 0);
    ASSERT_FALSE(line.writes().isEmpty()) << "the pause was asked for";
    for (const auto& write : line.writes())
        EXPECT_EQ(write.first, 100) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(75), 9);
    EXPECT_EQ(line.unit->image().value(404), 9);
}

TEST_F(QuickStartWindow, Model11IsTheQuickSetMenuWithItsApplicationRowHidden)
{
    defineModel11Rows();
    sim::RegisterImage image = quickStartImage(578, 11);
    image.setValue(19, 4);
    shell().identity.SoftVersion = 578;
    open(image, 11);

    EXPECT_EQ(screen->windowTitle(), "Quick Set Menu");
    EXPECT_FALSE(screen->valueBox(4)->isVisible());
    EXPECT_FALSE(screen->labelWidget(4)->isVisible());
    auto* grid = qobject_cast<QGridLayout*>(screen->labelWidget(0)->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    for (int j = 5; j <= 10; ++j) {
        int gridRow = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(screen->valueBox(j)), &gridRow, &column, &rs, &cs);
        EXPECT_EQ(gridRow, j - 1) << "row " << j << " moved up";
        EXPECT_EQ(column, 1);
    }
    EXPECT_TRUE(screen->valueBox(15)->isVisible());

    readAll();
    EXPECT_EQ(screen->valueBox(15)->currentText(), "View") << "the preset chosen at activation";
    const QStringList wire = line.wire();
    ASSERT_EQ(wire.size(), 3) << wire.join(" | ").toStdString();
    EXPECT_TRUE(wire[0].startsWith("01 03 00 0C 00 11"));
    EXPECT_TRUE(wire[1].startsWith("01 03 00 13 00 02")) << "display mode and lock code";
    EXPECT_TRUE(wire[2].startsWith("01 03 00 14 00 01")) << "row 10 once more";
    EXPECT_EQ(text(9), "Material");
    EXPECT_EQ(text(10), "4321");
    EXPECT_EQ(colour(9), kRowOk);
}

TEST_F(QuickStartWindow, FlowTableIsRefusedBefore394AndWrittenFrom394)
{
    for (int version : {380, 394}) {
        SCOPED_TRACE(version);
        defineModel0Rows();
        screen.reset();
        line.sim.log().clear();
        if (!line.unit) {
            open(quickStartImage(quint16(version)), 0);
        } else {
            line.unit->image().setValue(RegSoftVersion, quint16(version));
            shell().identity.SoftVersion = float(version);
            screen = std::make_unique<frmQuickStart>();
            screen->show();
            settle();
            screen->activate();
        }
        readAll();
        ASSERT_EQ(text(10), "Flow");
        line.sim.log().clear();
        status.clear();
        choose(10, 0);
        if (version == 380) {
            EXPECT_TRUE(line.writes().isEmpty());
            EXPECT_EQ(status.panelText(kPanelStatus), "Not available in software version 3.8");
            EXPECT_EQ(line.readAddresses(), QList<int>{19}) << "the row is read again";
            EXPECT_EQ(text(10), "Flow");
        } else {
            EXPECT_EQ(line.writes().value(0), (QPair<int, int>{19, 0}));
            EXPECT_EQ(line.unit->image().value(19), 0);
            EXPECT_EQ(text(10), "Flow Tbl");
            EXPECT_EQ(colour(10), kRowOk);
        }
    }
}

TEST_F(QuickStartWindow, LevelsAreWrittenAndBadEntriesRefused)
{
    openModel0();
    readAll();

    // A new level: the raw value reaches the unit.
    line.sim.log().clear();
    typeInto(0, "2,5");
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 2500}}));
    EXPECT_EQ(line.unit->image().value(12), 2500);
    EXPECT_EQ(colour(0), kRowOk);

    // Out of range and signs: refused, nothing sent, the old value back.
    line.sim.log().clear();
    status.clear();
    typeInto(0, "75");
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_TRUE(status.panelText(kPanelStatus).startsWith("Error writing Low Level")) << status.panelText(kPanelStatus).toStdString();
    EXPECT_EQ(text(0), "2.500");
    typeInto(0, "-x3");
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 3000}})) << "sign and letter swallowed";

    // A write the unit does not answer: red, the old value kept.
    line.sim.faults().add(Fault::silence().at(13).onFunction(6));
    line.sim.log().clear();
    typeInto(1, "1", 0);
    EXPECT_EQ(colour(1), kRowFailed);
    EXPECT_EQ(line.unit->image().value(13), 500);
    EXPECT_EQ(text(1), "0.500");
}

// Ctrl+A selects the row's value, the typed value replaces it, and Tab writes it.
TEST_F(QuickStartWindow, SelectAllTypeOverAndTabWritesTheRow)
{
    openModel0();
    readAll();
    line.sim.log().clear();
    QComboBox* box = screen->valueBox(0);
    box->setFocus(Qt::MouseFocusReason);
    settle();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "5.5");
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 5500}}));
    EXPECT_EQ(text(0), "5.500");
    EXPECT_NE(QApplication::focusWidget(), box);
}

// A paste on Low Level is one entry, read as the row reads typed text ("," as "."): taken whole
// and written when it is a number, refused whole otherwise, panel 1 saying so and nothing marked
// or written (register 12 keeps what it held).
TEST_F(QuickStartWindow, APasteIsWrittenWholeOrRefusedWhole)
{
    openModel0();
    readAll();
    struct Case {
        const char* pasted;
        int written;  // -1: refused
    };
    const Case cases[] = {{"x-1,5e9", -1}, {"1,5", 1500},    {"-0.5", -1},
                          {"2,5", 2500},   {"1,234.5", -1}, {"4,25\n", 4250}};
    QComboBox* box = screen->valueBox(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        const QString shown = text(0);
        const int held = line.unit->image().value(12);
        line.sim.log().clear();
        status.clear();
        box->setFocus(Qt::MouseFocusReason);
        settle();
        pasteOverFocused(QString::fromLatin1(c.pasted));
        const QString said = status.history(kPanelStatus).value(status.history(kPanelStatus).size() - 1);
        pressKey(Qt::Key_Tab);
        settle();
        if (c.written < 0) {
            EXPECT_EQ(text(0), shown);
            EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
            EXPECT_EQ(line.unit->image().value(12), held);
            EXPECT_EQ(said, EntryCharacters::RefusedText(QString::fromLatin1(c.pasted))) << "said on panel 1";
        } else {
            EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, c.written}}));
            EXPECT_EQ(line.unit->image().value(12), c.written);
        }
    }
}

// A value dropped on a row is one entry as a pasted one is.
TEST_F(QuickStartWindow, DroppedTextIsTakenWholeOrRefusedWhole)
{
    openModel0();
    readAll();
    line.sim.log().clear();
    QComboBox* box = screen->valueBox(0);
    box->setFocus(Qt::MouseFocusReason);
    settle();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    dropText(box->lineEdit(), QStringLiteral("x4,25 m\n"));
    EXPECT_EQ(text(0), "");
    dropText(box->lineEdit(), QStringLiteral("4,25\n"));
    EXPECT_EQ(text(0), "4.25");
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 4250}}));
}

// A locked row's text can be selected and copied; nothing the user does changes it: typed keys,
// Delete, Backspace, cut, undo, paste by key, by the edit's paste slot or by a drop.
TEST_F(QuickStartWindow, ALockedRowCanBeCopiedButNotChanged)
{
    openModel0();
    readAll();
    ASSERT_TRUE(screen->isRowLocked(3));
    QComboBox* box = screen->valueBox(3);
    QLineEdit* edit = box->lineEdit();
    ASSERT_TRUE(edit);
    ASSERT_EQ(text(3), "1.500");
    line.sim.log().clear();
    box->setFocus(Qt::MouseFocusReason);
    settle();
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), "1.500");
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "1.500");
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "00");

    clipboard->setText(QStringLiteral("9"));
    QTest::keyClicks(box, "7");
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    edit->paste();
    EXPECT_FALSE(contextMenuPaste(edit)) << "the context menu offers no paste";
    dropText(edit, QStringLiteral("8"));
    EXPECT_EQ(text(3), "1.500");
    EXPECT_EQ(clipboard->text(), "9") << "a cut takes nothing from a locked row";
    EXPECT_EQ(screen->cboParameter(3)->Tag(), kTagFalse);

    // Enter moves on; nothing is written.
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_TRUE(line.writes().isEmpty());
}

// Enter in a row moves on: the user's own Enter as the user's Tab, so the next row is the user's
// (reached by Tab); an Enter the program types for itself gives it no focus of the user's.
TEST_F(QuickStartWindow, EnterMovesOnAsTheUsersTabOnlyWhenTheUserPressedIt)
{
    const struct {
        const char* what;
        bool byTheUser;
    } cases[] = {
        {"the user's Enter", true},
        {"an Enter the program types", false},
    };
    openModel0();
    readAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QComboBox* box = screen->valueBox(0);
        ASSERT_TRUE(box && box->isEnabled());
        test::clickInto(box);
        QWidget* clicked = QApplication::focusWidget();
        ASSERT_TRUE(clicked && (clicked == box || box->isAncestorOf(clicked)));
        if (c.byTheUser)
            test::pressKey(Qt::Key_Return);
        else
            SendKeysSafe(QStringLiteral("~"), true);
        settle();
        QWidget* next = QApplication::focusWidget();
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next == box || box->isAncestorOf(next)) << "Enter did not move on";
        EXPECT_EQ(UserFocus::has(next), c.byTheUser);
    }
    EXPECT_TRUE(line.writes().isEmpty());
}

// A row locked for a reason other than the access level keeps the green of its read; typing into
// it after a click says that it is locked, and names no access level.
TEST_F(QuickStartWindow, ALockedRowKeepsItsColourAndSaysItIsLocked)
{
    openModel0();
    readAll();
    ASSERT_TRUE(screen->isRowLocked(3));
    QComboBox* box = screen->valueBox(3);
    ASSERT_TRUE(box->lineEdit());
    ASSERT_EQ(screen->cboParameter(3)->BackColor(), kRowOk);
    const QColor green = ColourFromVb(kRowOk);
    EXPECT_EQ(box->palette().color(QPalette::Base), green);
    EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Base), green);

    test::clickInto(box);
    ASSERT_EQ(QApplication::focusWidget(), box);
    status.clear();
    test::typeKeys(QStringLiteral("7"));
    EXPECT_EQ(text(3), "1.500");
    EXPECT_EQ(status.panelText(kPanelStatus), "This row is locked.");

    // An unlocked row read is green again.
    ASSERT_FALSE(screen->isRowLocked(2));
    EXPECT_EQ(screen->valueBox(2)->palette().color(QPalette::Base), ColourFromVb(kRowOk));
}

TEST_F(QuickStartWindow, AUnitThatStopsAnsweringLeavesRedRowsAndFreeButtons)
{
    openModel0();
    line.sim.faults().add(Fault::silence());
    readAll();
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(colour(r), kRowFailed) << r;
    EXPECT_TRUE(status.history(kPanelStatus).contains("Unable to read successfully..."));
    EXPECT_TRUE(screen->button(0)->isEnabled());
}

TEST_F(QuickStartWindow, PumpControlEntryDoubleClickedOpensThePumpScreenBelowAndReadsIt)
{
    defineModel0Rows();
    // The pump rows: 0 to 3 in the block from register 8, 4 to 10 singly from register 30.
    for (int r = 0; r <= 10; ++r) {
        const int address = r <= 3 ? 8 + r : 26 + r;
        defineRow(kMenuPumpCtrl, r, {QStringLiteral("Pump %1").arg(r), address, address});
    }
    sim::RegisterImage image = quickStartImage(580);
    for (quint16 r = 8; r <= 11; ++r)
        image.setValue(r, quint16(r + 100));
    for (quint16 r = 30; r <= 36; ++r)
        image.setValue(r, quint16(r));
    shell().gbyAccessPriority = 7;
    SetupScreensService services;
    open(image, 0);
    readAll();
    QComboBox* app = screen->valueBox(2);
    ASSERT_EQ(app->count(), 8) << "seven applications and the pump entry";
    ASSERT_EQ(app->itemText(7), "PumpControl");

    // Choosing the entry is no application: nothing is written and nothing opens.
    const QString unitsApp = text(2);
    line.sim.log().clear();
    choose(2, 7);
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(services.pumpControl(), nullptr);

    // Double-clicking it stacks the windows from the top of the screen and reads the pump rows.
    const auto doubleClick = [&] {
        QWidget* target = app->lineEdit() ? static_cast<QWidget*>(app->lineEdit()) : app;
        const QPointF at(target->rect().center());
        QMouseEvent event(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        settle();
    };
    line.sim.log().clear();
    doubleClick();
    frmPumpCtrl* pump = services.pumpControl();
    ASSERT_NE(pump, nullptr);
    EXPECT_TRUE(pump->isVisible());
    EXPECT_EQ(pump->windowTitle(), "Pump Control");
    EXPECT_EQ(shell().gFormOpen[kMenuPumpCtrl], kMenuPumpCtrl);
    EXPECT_EQ(screen->frameGeometry().top(), 0) << "no main window: the Quick Start window goes to the top";
    EXPECT_EQ(pump->frameGeometry().topLeft(), QPoint(0, screen->frameGeometry().height()));
    EXPECT_EQ(line.readAddresses(), (QList<int>{8, 30, 31, 32, 33, 34, 35, 36}));
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(pump->cboParameter(0)->Text(), "108");
    EXPECT_EQ(pump->cboParameter(10)->Text(), "36");
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(pump->cboParameter(r)->BackColor(), kRowOk) << r;
    // Row 2 shows the unit's App Type again (the pump entry is no value of the unit's).
    EXPECT_EQ(text(2), unitsApp);
    EXPECT_EQ(colour(2), kRowOk);

    // Again while it is open: the same window, in front and read once more.
    choose(2, 7);
    line.sim.log().clear();
    doubleClick();
    EXPECT_EQ(services.pumpControl(), pump);
    EXPECT_EQ(line.readAddresses().size(), 8);
}

// "PumpControl" picked with the mouse in row 2 and the row left: the entry is no setting of the
// unit, so nothing is written, and panel 1 tells the user how the entry opens Pump Control. On
// firmware before the application names the row holds the materials, whose register the list
// position would otherwise reach.
TEST_F(QuickStartWindow, PumpControlPickedAndLeftWritesNothingAndSaysHowItOpens)
{
    defineModel0Rows();
    for (int version : {580, 520}) {
        SCOPED_TRACE(version);
        shell().gbyAccessPriority = 7;
        shell().identity.SoftVersion = float(version);
        open(quickStartImage(version), 0);
        readAll();
        QComboBox* app = screen->valueBox(2);
        ASSERT_EQ(app->itemText(app->count() - 1), "PumpControl");
        line.sim.log().clear();
        status.clear();
        ASSERT_TRUE(chooseWithMouse(app, "PumpControl"));
        ASSERT_EQ(QApplication::focusWidget(), app);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(status.panelText(kPanelStatus), "PumpControl opens Pump Control: double-click the row or press F5.");
        EXPECT_EQ(text(2), "PumpControl");
        screen.reset();
        settle();
    }
}

// Styles that open a row's list over the row itself, so that a second press lands in the list.
class ListOverRowStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        return hint == SH_ComboBox_Popup ? 1 : QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Gives `list` that style. A widget does not own the style it is given, so the list is made its
// parent: it goes with the list.
void openListOverRow(QComboBox* list)
{
    auto* style = new ListOverRowStyle;
    style->setParent(list);
    list->setStyle(style);
}

// One press or release of the left button at `global` on the screen, delivered as the window
// system does: to the window under the pointer or, while a list is open, to the list's window (it
// holds the pointer). Qt makes a second press a double click from the time stamps and the place.
void windowSystemClickEvent(const QPoint& global, QEvent::Type type)
{
    QWidget* popup = QApplication::activePopupWidget();
    QWindow* under = popup ? popup->windowHandle() : QGuiApplication::topLevelAt(global);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    qt_handleMouseEvent(under, under->mapFromGlobal(global), global, held, Qt::LeftButton, type, {},
                        ++QTest::lastMouseTimestamp);
}

// The user's own ways to Pump Control: a double click on the row (two clicks through the window
// system: the first opens the list, which then takes the pointer, so the second press and the
// double click land in the list) and F5 on the focused row. Either opens the window, writes
// nothing to the unit, and leaves row 2 showing the unit's App Type in the read colour.
TEST_F(QuickStartWindow, PumpControlOpensByARealDoubleClickAndByF5)
{
    defineModel0Rows();
    for (int r = 0; r <= 10; ++r) {
        const int address = r <= 3 ? 8 + r : 26 + r;
        defineRow(kMenuPumpCtrl, r, {QStringLiteral("Pump %1").arg(r), address, address});
    }
    const char* ways[] = {"double click", "F5"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        shell().gbyAccessPriority = 7;
        SetupScreensService services;
        open(quickStartImage(580), 0);
        readAll();
        QComboBox* app = screen->valueBox(2);
        ASSERT_EQ(app->itemText(7), "PumpControl");
        const int appRegister = int(cellValue(0, 2, ParamColumn::AddressDecNew));
        const int appValue = line.unit->image().value(appRegister);
        const QString unitsApp = text(2);
        ASSERT_NE(unitsApp, "PumpControl");
        choose(2, 7);
        ASSERT_EQ(text(2), "PumpControl");
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        line.sim.log().clear();
        if (QString(way) == "F5") {
            app->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        } else {
            openListOverRow(app);
            // Delivered as the window system does, at the same place on the screen, one event at
            // a time with the event loop running in between.
            const QPoint global = app->mapToGlobal(app->rect().center());
            const auto deliver = [&global](QEvent::Type type) {
                windowSystemClickEvent(global, type);
                QCoreApplication::processEvents();
            };
            deliver(QEvent::MouseButtonPress);
            deliver(QEvent::MouseButtonRelease);
            ASSERT_EQ(QApplication::activePopupWidget(), app->view()->window()) << "the first click opened the list";
            deliver(QEvent::MouseButtonPress);
            deliver(QEvent::MouseButtonRelease);
            QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // no double click with what follows
        }
        settle();
        ASSERT_NE(services.pumpControl(), nullptr);
        EXPECT_TRUE(services.pumpControl()->isVisible());
        EXPECT_FALSE(app->view()->isVisible()) << "the list closed";
        EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(appRegister), appValue) << "row 2's register";
        // The pump entry was no value of the unit's: the row shows the unit's App Type again, as
        // read, and leaving it writes nothing.
        EXPECT_EQ(text(2), unitsApp);
        EXPECT_EQ(colour(2), kRowOk);
        EXPECT_EQ(screen->cboParameter(2)->Tag(), kTagFalse);
        services.pumpControl()->close();
        settle();
    }
}

// Low Level typed over, then a list row double-clicked through the window system while the Low
// Level write waits for the unit's answer: the clicks wait for the write and then act as they do
// without a wait. The first opens the list and the second lands in it, so the list closes and
// the row does its double click once: "PumpControl" opens Pump Control, Fail-Safe is read again.
// Nothing but Low Level is written.
TEST_F(QuickStartWindow, ADoubleClickOnAListRowWhileALeftRowIsWrittenClosesTheListAndActsOnce)
{
    defineModel0Rows();
    for (int r = 0; r <= 10; ++r) {
        const int address = r <= 3 ? 8 + r : 26 + r;
        defineRow(kMenuPumpCtrl, r, {QStringLiteral("Pump %1").arg(r), address, address});
    }
    struct Case {
        int row;
        bool opensPumpControl;
    };
    for (const Case c : {Case{2, true}, Case{7, false}}) {
        SCOPED_TRACE(c.row);
        shell().gbyAccessPriority = 7;
        SetupScreensService services;
        open(quickStartImage(580), 0);
        readAll();
        const QString unitsApp = text(2);
        choose(2, 7);  // row 2 shows "PumpControl"
        ASSERT_EQ(text(2), "PumpControl");
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        const int appRegister = int(cellValue(0, 2, ParamColumn::AddressDecNew));
        const int appValue = line.unit->image().value(appRegister);
        const int failSafe = line.unit->image().value(22);
        screen->valueBox(0)->setFocus(Qt::MouseFocusReason);
        settle();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("2,5"));
        line.sim.log().clear();

        QComboBox* list = screen->valueBox(c.row);
        openListOverRow(list);
        const QPoint global = list->mapToGlobal(list->rect().center());
        windowSystemClickEvent(global, QEvent::MouseButtonPress);  // Low Level is left
        bool clickWaited = false;
        QTimer::singleShot(0, [&] {
            // Served while the Low Level write waits for the unit.
            clickWaited = QApplication::activePopupWidget() == nullptr;
            for (QEvent::Type type : {QEvent::MouseButtonRelease, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                windowSystemClickEvent(global, type);
                QCoreApplication::processEvents();
            }
        });
        QCoreApplication::processEvents();
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // no double click with what follows
        settle();

        EXPECT_TRUE(clickWaited) << "the list opened only after the write";
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 2500}})) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(12), 2500);
        EXPECT_EQ(text(0), "2.500");
        EXPECT_FALSE(list->view()->isVisible()) << "the list closed";
        // Opening Pump Control showed the unit's App Type again; only Fail-Safe's own double
        // click leaves row 2 as chosen.
        EXPECT_EQ(text(2), c.opensPumpControl ? unitsApp : QStringLiteral("PumpControl"));
        EXPECT_EQ(line.unit->image().value(appRegister), appValue);
        EXPECT_EQ(line.unit->image().value(22), failSafe);
        if (c.opensPumpControl) {
            ASSERT_NE(services.pumpControl(), nullptr);
            EXPECT_TRUE(services.pumpControl()->isVisible());
            EXPECT_EQ(line.readAddresses().count(8), 1) << "Pump Control read once";
            services.pumpControl()->close();
        } else {
            EXPECT_EQ(services.pumpControl(), nullptr);
            EXPECT_EQ(line.readAddresses().count(22), 1) << "Fail-Safe read again once";
        }
        settle();
        screen.reset();
        settle();
    }
}

// Low Level typed over and left with Tab. While its write waits for the unit, the window greys
// Fail-Safe and the user double-clicks it there; the row is enabled again before the write
// ends. The double click waits with the rest of the user's input and, made on a greyed row, is
// dropped when its turn comes although the row is enabled by then: it was no double click on an
// enabled row, and Fail-Safe is not read again. Only Low Level is written.
TEST_F(QuickStartWindow, ADoubleClickMadeOnARowGreyedDuringAWriteIsDroppedThoughTheRowIsEnabledAgain)
{
    defineModel0Rows();
    shell().gbyAccessPriority = 7;
    open(quickStartImage(580), 0);
    readAll();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QComboBox* failSafe = screen->valueBox(7);
    const int chosen = failSafe->currentIndex();
    typeOverLowLevel(QStringLiteral("2,5"));

    WhileLineBusy during([&] {
        failSafe->setEnabled(false);
        // As the window system sends a double click: press, release, double click, release.
        QTest::mousePress(failSafe, Qt::LeftButton);
        QTest::mouseRelease(failSafe, Qt::LeftButton);
        QTest::mouseDClick(failSafe, Qt::LeftButton);
        QTest::mouseRelease(failSafe, Qt::LeftButton);
        failSafe->setEnabled(true);
    });
    pressKey(Qt::Key_Tab);
    settle();
    during.stop();
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // no double click with what follows

    EXPECT_TRUE(during.ran()) << "the double click came while Low Level was written";
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 2500}})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.readAddresses().count(22), 0) << "Fail-Safe read again";
    EXPECT_TRUE(failSafe->isEnabled());
    EXPECT_FALSE(failSafe->view()->isVisible());
    EXPECT_EQ(failSafe->currentIndex(), chosen);
}

// Two presses through the window system on Fail-Safe, the second 150 ms after the first, within
// the double-click time: the first opens the list over the row. The second is a double click only
// where Qt takes one, at the place of the first press (on the entry there): the list closes and
// the row is read again. A quick pick of the entry below the chosen one (about 22 px lower) is a
// choice like any other: the list closes on it, and leaving the row writes it.
TEST_F(QuickStartWindow, ASecondPressInAListIsADoubleClickOnlyAtThePlaceOfTheFirst)
{
    defineModel0Rows();
    struct Case {
        const char* name;
        int entriesDown;  // the entry of the second press, counted from the chosen one
    };
    for (const Case c : {Case{"quick pick of the entry below", 1}, Case{"double click on the chosen entry", 0}}) {
        SCOPED_TRACE(c.name);
        shell().gbyAccessPriority = 7;
        open(quickStartImage(580), 0);
        readAll();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        QComboBox* list = screen->valueBox(7);
        const int chosen = list->currentIndex();
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen + 1, list->count());
        const int failSafe = line.unit->image().value(22);
        ASSERT_EQ(failSafe, chosen);
        openListOverRow(list);
        line.sim.log().clear();

        const QPoint first = list->mapToGlobal(list->rect().center());
        const auto deliver = [](const QPoint& at, QEvent::Type type) {
            windowSystemClickEvent(at, type);
            QCoreApplication::processEvents();
        };
        deliver(first, QEvent::MouseButtonPress);
        deliver(first, QEvent::MouseButtonRelease);
        ASSERT_EQ(QApplication::activePopupWidget(), list->view()->window()) << "the first click opened the list";
        QAbstractItemView* view = list->view();
        const QRect entry = view->visualRect(view->model()->index(chosen + c.entriesDown, list->modelColumn()));
        // The same place, or straight below it on the middle of the entry.
        const QPoint second =
            c.entriesDown == 0 ? first : QPoint(first.x(), view->viewport()->mapToGlobal(entry.center()).y());
        QTest::lastMouseTimestamp += 150;
        deliver(second, QEvent::MouseButtonPress);
        deliver(second, QEvent::MouseButtonRelease);
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // no double click with what follows
        settle();

        EXPECT_FALSE(view->isVisible()) << "the list closed";
        EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
        if (c.entriesDown == 0) {
            EXPECT_EQ(list->currentIndex(), chosen);
            EXPECT_EQ(line.readAddresses().count(22), 1) << "Fail-Safe read again once";
            EXPECT_EQ(colour(7), kRowOk);
        } else {
            EXPECT_EQ(list->currentIndex(), chosen + 1) << "the entry picked is chosen";
            EXPECT_EQ(line.readAddresses().count(22), 0) << "no read takes the choice back";
            ASSERT_EQ(QApplication::focusWidget(), list);
            pressKey(Qt::Key_Tab);
            settle();
            EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{22, chosen + 1}})) << line.wire().join(" | ").toStdString();
        }
        EXPECT_EQ(line.unit->image().value(22), chosen + c.entriesDown) << "the unit's Fail-Safe";
        screen.reset();
        settle();
    }
}

// The user closes the window (deleted on close, as the Quick Start service makes it) while its
// own code waits for the unit: it is hidden at once and goes only when that code has finished.
TEST_F(QuickStartWindow, ClosedWhileItsCodeWaitsForTheUnitItGoesWhenTheCodeIsDone)
{
    sim::RegisterImage image = dualSensorModel0();
    ASSERT_TRUE(IsDualSensorMode());
    shell().identity.ModelCode = 0;
    unit = &openUnit(image);

    const auto closedDuring = [&](const char* what, const std::function<void(frmQuickStart&)>& entry) {
        auto* w = new frmQuickStart;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        settle();
        QPointer<frmQuickStart> alive(w);
        line.sim.log().clear();
        QTimer::singleShot(0, w, [w] { w->close(); });  // served during the wait
        entry(*w);
        EXPECT_FALSE(line.wire().isEmpty()) << what << ": the code waited for the unit";
        ASSERT_TRUE(alive) << what << ": destroyed while its own code ran";
        EXPECT_FALSE(alive->isVisible()) << what;
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive) << what << ": closed once the code was done";
        delete alive.data();
    };
    closedDuring("activation (sensor number read)", [](frmQuickStart& w) { w.activate(); });
    closedDuring("row double-clicked (row read)", [this](frmQuickStart& w) {
        QWidget* target = w.valueBox(0)->lineEdit() ? static_cast<QWidget*>(w.valueBox(0)->lineEdit()) : w.valueBox(0);
        const QPointF at(target->rect().center());
        QMouseEvent event(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    });
}

// Opened by the toolbar and closed during its activation read: no Read All follows on the
// closed window, and it goes.
TEST_F(QuickStartWindow, OpenedAndClosedDuringItsActivationStartsNoReadAll)
{
    sim::RegisterImage image = dualSensorModel0();
    shell().identity.ModelCode = 0;
    unit = &openUnit(image);
    QuickStartScreensService service;

    QTimer::singleShot(0, [&service] {
        if (frmQuickStart* w = service.window())
            w->close();
    });
    line.sim.log().clear();
    service.showQuickStart();
    EXPECT_EQ(line.wire().size(), 1) << "the sensor number read only: " << line.wire().join(" | ").toStdString();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(service.window(), nullptr);

    // Opened again and left open: activation and Read All.
    line.sim.log().clear();
    service.showQuickStart();
    ASSERT_NE(service.window(), nullptr);
    EXPECT_TRUE(service.window()->isVisible());
    EXPECT_GT(line.wire().size(), 1);
    EXPECT_TRUE(line.wire().contains("01 03 00 67 00 01 35 D5"));
}

// What the set-up screens do to an open Quick Start window reaches it through their hooks:
// a row re-read, a row's text, and the close after a switch was identified.
TEST_F(QuickStartWindow, SetupScreensReReadShowAndCloseTheOpenWindow)
{
    defineModel0Rows();
    shell().identity.SoftVersion = 580;
    shell().identity.ModelCode = 0;
    unit = &openUnit(quickStartImage(580));
    QuickStartScreensService service;
    SetupScreensService setup;
    SetupShellHooks& hooks = SetupShellHooks::instance();

    // Nothing open: nothing happens and nothing is sent.
    line.sim.log().clear();
    hooks.quickStartReRead(6);
    hooks.setQuickStartRowText(13, QStringLiteral("4"));
    hooks.unloadQuickStart();
    EXPECT_TRUE(line.wire().isEmpty());

    service.showQuickStart();
    frmQuickStart* w = service.window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shell().gFormOpen[0], 1);
    settle();

    line.unit->image().setValue(18, 77);
    line.sim.log().clear();
    hooks.quickStartReRead(6);
    EXPECT_EQ(line.readAddresses(), (QList<int>{18})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(w->valueBox(6)->currentText(), "77");
    EXPECT_EQ(w->cboParameter(6)->BackColor(), kRowOk);

    hooks.setQuickStartRowText(13, QStringLiteral("4"));
    EXPECT_EQ(w->valueBox(13)->currentText(), "4");

    QPointer<frmQuickStart> alive(w);
    hooks.unloadQuickStart();
    EXPECT_FALSE(alive->isVisible());
    EXPECT_EQ(shell().gFormOpen[0], 0);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_EQ(service.window(), nullptr);
}

TEST_F(QuickStartWindow, AmpResetAsksWritesAndOffersToReadThisWindowAgain)
{
    openModel0();
    QPushButton* reset = screen->ampResetButton();
    ASSERT_TRUE(reset->isVisible());
    EXPECT_EQ(reset->text(), "Amp Reset");

    // No: nothing is sent; the buttons are enabled again.
    {
        ScopedPrompts prompts;
        prompts.expectMessage(Prompts::No, "You've selected to reset Amplifier, are you sure?", "Amplifier Reset");
        line.sim.log().clear();
        reset->click();
        settle();
        EXPECT_TRUE(line.sim.log().requests().isEmpty());
    }
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_TRUE(screen->button(0)->isEnabled());

    // Yes twice: 2048 to register 100, then this window (the only one open) reads all again.
    {
        ScopedPrompts prompts;
        prompts.expectMessage(Prompts::Yes, "are you sure?", "Amplifier Reset");
        prompts.expectMessage(Prompts::Yes, "Do you want to re-read all parameters on following open form(s)?",
                              "Amplifier Reset");
        line.sim.log().clear();
        status.clear();
        line.unit->image().setValue(12, 4321);
        reset->click();
        settle();
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{100, 2048}}));
        ASSERT_EQ(prompts.shown().size(), 2u);
        const QString offer = prompts.shown()[1].text;
        EXPECT_TRUE(offer.contains("- Quick Start"));
        for (const char* other : {"- Output Adjustment", "- Track", "- Factory"})
            EXPECT_FALSE(offer.contains(other)) << other;
        const QStringList wire = line.wire();
        ASSERT_GE(wire.size(), 2);
        EXPECT_TRUE(wire[1].startsWith("01 03 00 0C 00 11")) << wire.join(" | ").toStdString();
        EXPECT_EQ(text(0), "4.321") << "the rows show the unit's values again";
        EXPECT_EQ(status.panelText(kPanelStatus), "Resetting of Amplifier was successful.");
    }
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_TRUE(screen->button(0)->isEnabled());

    // The unit does not take the command: no offer.
    {
        ScopedPrompts prompts;
        prompts.expectMessage(Prompts::Yes, "are you sure?");
        line.sim.faults().add(Fault::exception(4).at(100).onFunction(6));
        reset->click();
        settle();
        EXPECT_EQ(status.panelText(kPanelStatus), "Resetting of Amplifier failed.");
    }
    EXPECT_TRUE(reset->isEnabled());
}

TEST_F(QuickStartWindow, RatePresetWriteSetsControlStatusAndReadsAllAgain)
{
    openModel0();
    readAll();
    // Application entry 1; its fill rate 1.500 is no preset: "View", the rate row locked.
    EXPECT_EQ(text(2), "Solid");
    EXPECT_EQ(screen->valueBox(15)->currentText(), "View");
    EXPECT_TRUE(screen->isRowLocked(3));
    EXPECT_EQ(screen->valueBox(3)->toolTip(), "The Fill Rate: is locked.");

    // "Medium" (1.25): the rate is written, bit 3 of the control status set, and every row read
    // again, after which the preset row names the rate.
    line.sim.log().clear();
    choose(15, 1, 0);
    const auto writes = line.writes();
    EXPECT_EQ(writes, (QList<QPair<int, int>>{{15, 1250}, {2024, 8}}));
    EXPECT_TRUE(line.wire().last().startsWith("01 03 00 0C 00 11") || line.wire().join(" ").contains("01 03 00 0C 00 11"));
    EXPECT_EQ(text(3), "1.250");
    EXPECT_EQ(screen->valueBox(15)->currentText(), "Medium");
    EXPECT_TRUE(screen->isRowLocked(3));
    EXPECT_EQ(line.unit->image().value(2024), 8);

    // Closing the window: it no longer counts as open and takes no changes.
    screen->close();
    settle();
    EXPECT_EQ(shell().gFormOpen[0], 0);
    EXPECT_EQ(screen->logic().formTag, "unloading");
}

TEST_F(QuickStartWindow, FlowElementRowsOfTheFlowTransmitter)
{
    openFlowTransmitterOnVNotch();
    EXPECT_EQ(text(2), "V-Notch");
    const QStringList labels{"AWidth B(m):", "CHight P(m):", "Angle:"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(screen->labelWidget(14 + k)->isVisible()) << k;
        EXPECT_EQ(screen->labelWidget(14 + k)->text(), labels[k]);
        EXPECT_EQ(colour(14 + k), kRowOk);
    }
    EXPECT_FALSE(screen->valueBox(17)->isVisible());
    EXPECT_EQ(text(14), "1.000");
    EXPECT_EQ(text(16), "90.00");

    // An angle out of range is refused and shows the last angle again.
    line.sim.log().clear();
    typeInto(16, "15", 0);
    EXPECT_TRUE(status.history(kPanelStatus).contains("15 must be >= 20.00 and <= 100.00"));
    EXPECT_EQ(text(16), "90.00");
    EXPECT_FALSE(line.writes().contains(QPair<int, int>{2005, 1500}));
    // A good one is written and Flow Max follows from the 1 m head span.
    line.sim.log().clear();
    typeInto(16, "45", 0);
    const auto writes = line.writes();
    ASSERT_GE(writes.size(), 3) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(writes[0], (QPair<int, int>{2005, 4500}));
    EXPECT_EQ(writes[1].first, 2015);
    EXPECT_EQ(writes[2].first, 2016);
    EXPECT_GT(writes[2].second, 0);
    EXPECT_EQ(colour(16), kRowOk);
    EXPECT_TRUE(line.readAddresses().contains(2015)) << "Flow Max read again";
}

// A V-Notch unit whose Flow Max (0.5 m3/s) is not the notch's own; angles typed on the focused
// "Angle:" box, each left with Tab. An angle outside 20 to 100, or an entry that is not one
// number, sends nothing: the angle (2005)
// and Flow Max (2015/2016) stay as the unit holds them, the row shows the last angle again and
// panel 1 keeps the refusal. A good angle is written and Flow Max follows from it.
TEST_F(QuickStartWindow, ARefusedAngleLeavesTheUnitAndFlowMaxAsTheyAre)
{
    openFlowTransmitterOnVNotch();
    const sim::RegisterImage& held = line.unit->image();
    ASSERT_EQ(text(2), "V-Notch");
    ASSERT_EQ(held.value(2016), 5000);
    ASSERT_EQ(screen->labelWidget(16)->text(), "Angle:");
    ASSERT_EQ(text(16), "90.00");
    auto flowMax = [&held] { return int(held.value(2015)) * 65536 + int(held.value(2016)); };

    struct Case {
        const char* entry;
        int angle;           // register 2005 afterwards, -1: refused, unchanged
        const char* shown;   // the row afterwards
        const char* status;  // panel 1 afterwards, for a refusal
    };
    const Case cases[] = {
        {"15", -1, "90.00", "15 must be >= 20.00 and <= 100.00"},
        {"45", 4500, "45.00", nullptr},
        {"101", -1, "45.00", "101 must be >= 20.00 and <= 100.00"},
        {"19.99", -1, "45.00", "19.99 must be >= 20.00 and <= 100.00"},
        {"20", 2000, "20.00", nullptr},
        // Not one number as a whole: refused, never cut to the 45.1 it begins with.
        {"45.1.2", -1, "20.00", "Convert 45.1.2 to decimal value failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const int angleBefore = held.value(2005);
        const int flowMaxBefore = flowMax();
        const QString flowMaxShown = text(13);
        QComboBox* angle = screen->valueBox(16);
        clickInto(angle);
        ASSERT_EQ(QApplication::focusWidget(), angle);
        line.sim.log().clear();
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.entry));
        pressKey(Qt::Key_Tab);
        settle();
        EXPECT_NE(QApplication::focusWidget(), angle);
        EXPECT_EQ(text(16), c.shown);
        if (c.angle < 0) {
            EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
            EXPECT_EQ(held.value(2005), angleBefore);
            EXPECT_EQ(flowMax(), flowMaxBefore);
            EXPECT_EQ(text(13), flowMaxShown);
            EXPECT_EQ(status.panelText(kPanelStatus), c.status);
        } else {
            EXPECT_EQ(held.value(2005), c.angle);
            // Flow Max at the 1 m head span of the 1 m wide, 0.3 m high notch, in 0.0001 m3/s.
            const double q = CalcVNotchFlow(1.0, 0.3, c.angle / 100.0, 1.0, 1.0, 0, true);
            EXPECT_EQ(flowMax(), int(RoundHalfEven(q * 10000)));
            EXPECT_NE(flowMax(), flowMaxBefore);
            EXPECT_EQ(colour(16), kRowOk);
        }
    }
}

namespace {

// The diagnostics window as the screens' setters reach it.
struct RecordingDiagnostics : QuietDiagnosticsWindow {
    void setDispMode(int32_t value) override { calls << QStringLiteral("setDispMode %1").arg(value); }
    QStringList calls;
};

}  // namespace

TEST_F(QuickStartWindow, AWrittenDisplayModeReachesTheDiagnosticsWindowWhileItIsOpen)
{
    Installed<DiagnosticsWindow, RecordingDiagnostics> diagnostics;
    defineModel0Rows();
    open(quickStartImage(394), 0);
    readAll();
    shell().gFormOpen[5] = 5;
    choose(10, 0);
    EXPECT_EQ(diagnostics.calls, QStringList({"setDispMode 0"}));
    shell().gFormOpen[5] = 0;
    choose(10, 1);
    EXPECT_EQ(line.writes().value(1), (QPair<int, int>{19, 1}));
    EXPECT_EQ(diagnostics.calls.size(), 1);
}

// A list row changed with the mouse and left by Tab, Enter or a click on "Read All Parameters"
// is written before anything else happens; the read that the click asks for follows the write.
TEST_F(QuickStartWindow, AListChoiceMadeWithTheMouseIsWrittenWhenTheRowIsLeft)
{
    openModel0();
    readAll();
    // Fail-Safe, row 7, register 22: each round picks another entry.
    QComboBox* failSafe = screen->valueBox(7);
    for (LeaveBy leave : {LeaveBy::Tab, LeaveBy::Enter, LeaveBy::Click}) {
        SCOPED_TRACE(int(leave));
        const int before = failSafe->currentIndex();
        const QString choice = failSafe->itemText(before == 1 ? 2 : 1);
        line.sim.log().clear();
        ASSERT_TRUE(chooseWithMouse(failSafe, choice));
        ASSERT_EQ(QApplication::focusWidget(), failSafe);
        EXPECT_TRUE(line.writes().isEmpty());
        leaveRow(leave, screen->button(0));
        settle();
        const QList<QPair<int, int>> writes = line.writes();
        ASSERT_FALSE(writes.isEmpty()) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(writes.first(), (QPair<int, int>{22, failSafe->findText(choice)}));
        EXPECT_EQ(line.unit->image().value(22), failSafe->findText(choice));
        if (leave == LeaveBy::Click) {
            EXPECT_TRUE(line.wire().first().startsWith("01 06 00 16")) << "the write goes out before the read";
        }
        EXPECT_EQ(text(7), choice);
    }
}

// A model-1 unit (its own memory map, version 4.12): Density 2 (row 15, register 72) lists
// "N/A" first, an entry the firmware does not refuse. The user moves the row one entry up from
// the unit's, onto "N/A", with the arrow key; Write All runs while the row shows it, and the row
// is then left by Tab. A row showing "N/A" is never written: nothing reaches the unit, and the
// row keeps its colour (no write was tried).
TEST_F(QuickStartOnMap, ARowShowingNotApplicableIsWrittenNeitherByWriteAllNorWhenLeft)
{
    QString error;
    std::optional<sim::RegisterImage> image =
        sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 1, &error);
    ASSERT_TRUE(image) << error.toStdString();
    image->setValue(72, 1);  // "0.1-0.6g"
    ASSERT_TRUE(ParameterPropRefresh(MemMapByModel(1, false)));
    shell().identity.SoftVersion = float(image->value(RegSoftVersion));
    open(*image, 1);
    readAll();
    QComboBox* density2 = screen->valueBox(15);
    ASSERT_EQ(screen->labelWidget(15)->text(), "Density 2:");
    ASSERT_EQ(text(15), "0.1-0.6g");
    ASSERT_TRUE(clickListBox(density2));
    pressKey(Qt::Key_Up);
    ASSERT_EQ(text(15), kNotApplicable);
    const uint32_t shown = colour(15);
    line.sim.log().clear();
    screen->cmdFunction_Click(1);  // Write All, the row showing "N/A"
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{})) << "Write All: " << line.wire().join(" | ").toStdString();
    pressKey(Qt::Key_Tab);
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{})) << "left: " << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(72), 1);
    EXPECT_EQ(text(15), kNotApplicable);
    EXPECT_EQ(colour(15), shown) << "no write was tried, so none failed";
}

// The flow transmitter's "Element" changed from V-Notch to Rec Weir with the mouse, then a click
// on "Read All Parameters": the element is written first, and the read shows it.
TEST_F(QuickStartWindow, AFlowElementChosenWithTheMouseIsWrittenBeforeTheReadTheClickAsksFor)
{
    openFlowTransmitterOnVNotch();
    ASSERT_EQ(text(2), "V-Notch");
    QComboBox* element = screen->valueBox(2);
    ASSERT_TRUE(chooseWithMouse(element, QStringLiteral("Rec Weir")));
    EXPECT_TRUE(line.writes().isEmpty());
    line.sim.log().clear();
    QTest::mouseClick(screen->button(0), Qt::LeftButton);
    settle();
    ASSERT_FALSE(line.wire().isEmpty());
    EXPECT_TRUE(line.wire().first().startsWith("01 06 00 0E 00 03")) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(14), 3);
    EXPECT_TRUE(line.wire().contains("01 03 00 0C 00 11 45 C5")) << "Read All ran after the write";
    EXPECT_EQ(text(2), "Rec Weir");
}

// Low Level typed over and then left for another window (whose button reads the unit) or by
// closing the window: the row is written before anything else reaches the unit, and the other
// window's read shows the value just written.
TEST_F(QuickStartWindow, ARowLeftForAnotherWindowOrByClosingIsWritten)
{
    enum class Leave { OtherWindowsButton, Close };
    defineModel0Rows();
    shell().identity.SoftVersion = 580;
    open(quickStartImage(580), 0);
    for (const Leave leave : {Leave::OtherWindowsButton, Leave::Close}) {
        SCOPED_TRACE(int(leave));
        line.unit->image().setValue(12, 5500);
        readAll();
        ASSERT_EQ(text(0), "5.500");
        ReadingWindow other(12);
        typeOverLowLevel(QStringLiteral("5.2"));
        if (leave == Leave::OtherWindowsButton) {
            other.click();
            settle();
            EXPECT_EQ(other.values, QList<int>({5200})) << "the other window reads what was just written";
            EXPECT_EQ(text(0), "5.200");
            EXPECT_EQ(colour(0), kRowOk);
        } else {
            EXPECT_TRUE(screen->close());
            settle();
            EXPECT_FALSE(screen->isVisible());
        }
        ASSERT_FALSE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(line.writes().first(), (QPair<int, int>{12, 5200}));
        EXPECT_EQ(line.unit->image().value(12), 5200);
        if (leave == Leave::Close)
            break;
        screen->show();
        settle();
    }
}

// Low Level 5.500 typed over with "5.2" and the window closed while another window's exchange
// (a keep-alive, a diagnostics tick) waits for the unit: the close waits for that exchange, the
// row is then written (5200) and the window goes; no write fails unsent.
TEST_F(QuickStartWindow, ClosedWhileAnotherExchangeRunsTheRowIsWrittenWhenTheLineIsFree)
{
    defineModel0Rows();
    shell().identity.SoftVersion = 580;
    open(quickStartImage(580), 0);
    line.unit->image().setValue(12, 5500);
    readAll();
    ASSERT_EQ(text(0), "5.500");
    typeOverLowLevel(QStringLiteral("5.2"));
    status.clear();
    bool lineBusyAtClose = false;
    bool otherRead = false;
    QTimer::singleShot(0, [&] {
        // Another window reads the unit; the user closes Quick Start while that read waits.
        QTimer::singleShot(0, screen.get(), [&] {
            lineBusyAtClose = IsExchangeBusy();
            screen->close();
        });
        otherRead = ReadRegisters(shell().glDeviceID, 13, 1);
    });
    // Out of sight at once; written and closed when the other read has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isVisible() && line.unit->image().value(12) == 5200; }, 10000))
        << line.wire().join(" | ").toStdString();
    settle();
    EXPECT_TRUE(lineBusyAtClose) << "closed while the other read waited";
    EXPECT_TRUE(otherRead);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 5200}})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(12), 5200);
    EXPECT_FALSE(status.history(kPanelStatus).contains("Failed Writing to Low Level"));
    EXPECT_TRUE(status.history(kPanelStatus).contains("Successful in writing to Low Level"));
}

namespace {

// Calls `onHide` when the widget goes from sight.
class HideWatch final : public QObject {
public:
    HideWatch(QWidget* w, std::function<void()> onHide) : QObject(w), onHide_(std::move(onHide))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            onHide_();
        return false;
    }

private:
    std::function<void()> onHide_;
};

}  // namespace

// Low Level typed over ("5.2") and left by Tab. While its write waits for the unit, the user
// types on Hi Level with an on-screen keyboard, whose characters come as input method text and
// whose Backspace and Tab come as keys: "9", Backspace, "8", Tab. All of it waits behind Low
// Level's check and acts afterwards in its order, so Hi Level is written as 8, not 9.
TEST_F(QuickStartWindow, InputMethodTextTypedWhileARowIsWrittenActsInItsOrderWithTheKeys)
{
    openModel0();
    readAll();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    typeOverLowLevel(QStringLiteral("5.2"));
    const auto commit = [](const char* text) {
        QInputMethodEvent input;
        input.setCommitString(QString::fromLatin1(text));
        QApplication::sendEvent(QApplication::focusWidget(), &input);
    };
    WhileLineBusy during([&] {
        commit("9");
        pressKey(Qt::Key_Backspace);
        commit("8");
        pressKey(Qt::Key_Tab);
    });
    pressKey(Qt::Key_Tab);
    settle();
    for (int i = 0; i < 500 && (IsExchangeBusy() || line.writes().size() < 2); ++i)
        QTest::qWait(10);
    settle();
    EXPECT_TRUE(during.ran());
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 5200}, {13, 8000}})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(text(1), "8.000");
}

// Low Level typed over ("5.2") and left by Tab. While its write waits for the unit, the user
// types over Hi Level ("0.7"), leaves it by Tab and closes the window. The close waits for the
// check under way, the window in sight (a refused entry would keep the focus in its row); Hi
// Level, left while the close waits, is checked and written as well; only then does the window
// go, with both values in the unit.
TEST_F(QuickStartWindow, ClosedWhileARowIsWrittenTheRowLeftMeanwhileIsWrittenBeforeTheWindowGoes)
{
    openModel0();
    readAll();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    typeOverLowLevel(QStringLiteral("5.2"));
    QList<int> unitWhenHidden;
    new HideWatch(screen.get(), [&] {
        unitWhenHidden = {line.unit->image().value(12), line.unit->image().value(13)};
    });
    bool closedAtOnce = true;
    bool inSightAfterTheClose = false;
    WhileLineBusy during([&] {
        // Input that waits behind Low Level's check; the close does not.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("0.7"));
        pressKey(Qt::Key_Tab);
        closedAtOnce = screen->close();
        inSightAfterTheClose = screen->isVisible();
    });
    pressKey(Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isVisible(); }, 10000)) << "the window goes";
    settle();
    during.stop();
    EXPECT_TRUE(during.ran()) << "Hi Level was typed and the window closed while Low Level was written";
    EXPECT_FALSE(closedAtOnce) << "the close waits for the check";
    EXPECT_TRUE(inSightAfterTheClose) << "in sight while its check waits";
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 5200}, {13, 700}})) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(unitWhenHidden, (QList<int>{5200, 700})) << "both rows written before the window went";
}

// Escape in a changed list row puts back the entry it showed before the user's choice; leaving
// the row then writes nothing: Fail-Safe (register 22) moved one entry down with the arrow key.
TEST_F(QuickStartWindow, EscapeInAChangedListRowPutsItsEntryBackAndWritesNothing)
{
    openModel0();
    readAll();
    QComboBox* failSafe = screen->valueBox(7);
    const QString before = failSafe->currentText();
    const quint16 held = line.unit->image().value(22);
    clickListBox(failSafe);
    ASSERT_EQ(QApplication::focusWidget(), failSafe);
    line.sim.log().clear();
    pressKey(Qt::Key_Down);
    ASSERT_NE(failSafe->currentText(), before);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(failSafe->currentText(), before);
    pressKey(Qt::Key_Tab);
    settle();
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{}));
    EXPECT_EQ(line.unit->image().value(22), held);
}

// The rate presets act at once: "Fast" chosen beside Fill Rate writes the rate row as it is
// chosen. Escape cannot take that back, so it leaves "Fast" shown (the unit holds Fast) and Tab
// then writes nothing more. The Empty Rate preset reached by Tab alone takes no wheel notch: one
// notch with the pointer over it writes nothing (register 16 and 2024 as they were).
TEST_F(QuickStartWindow, ARatePresetChosenStaysShownAfterEscapeAndANotchNeedsAClick)
{
    openModel0();
    readAll();
    QComboBox* fill = screen->valueBox(15);
    QComboBox* empty = screen->valueBox(16);
    ASSERT_TRUE(fill->isVisible() && empty->isVisible()) << "the preset rows of a 5.80 unit";
    QApplication::setActiveWindow(screen.get());
    settle();
    line.sim.log().clear();
    ASSERT_TRUE(chooseWithMouse(fill, QStringLiteral("Fast")));
    settle();
    const QList<QPair<int, int>> chosen = line.writes();
    ASSERT_FALSE(chosen.isEmpty()) << "the preset writes its rate at once";
    pressKey(Qt::Key_Escape);
    settle();
    EXPECT_EQ(fill->currentText(), "Fast") << "Escape showed a preset the unit does not hold";
    pressKey(Qt::Key_Tab);
    settle();
    EXPECT_EQ(line.writes(), chosen) << line.wire().join(" | ").toStdString();

    const QString emptyShown = empty->currentText();
    const quint16 emptyRate = line.unit->image().value(16);
    ASSERT_TRUE(tabInto(empty));
    line.sim.log().clear();
    ASSERT_TRUE(turnWheelToAnotherEntry(empty));
    settle();
    EXPECT_EQ(empty->currentText(), emptyShown);
    QTest::mouseClick(screen->button(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(16), emptyRate);
}

// Low Level reached by Tab (which changes nothing) and changed without a key or a press on it: a
// figure an input method commits (an on-screen keyboard, a compose key), text dropped on it, or a
// paste from its context menu opened by the keyboard (the Menu key); and a plain Ctrl+V. Escape puts back what the
// row showed, and Tab then writes nothing to register 12.
TEST_F(QuickStartWindow, EscapeCancelsAnEntryPutInWithoutAKeyAndTabThenWritesNothing)
{
    enum class Change { InputMethod, Drop, MenuKeyPaste, CtrlV };
    openModel0();
    for (const Change change : {Change::InputMethod, Change::Drop, Change::MenuKeyPaste, Change::CtrlV}) {
        SCOPED_TRACE(int(change));
        line.unit->image().setValue(12, 5500);
        readAll();
        ASSERT_EQ(text(0), "5.500");
        QApplication::setActiveWindow(screen.get());
        settle();
        QLineEdit* lowLevel = screen->valueBox(0)->lineEdit();
        ASSERT_TRUE(tabInto(screen->valueBox(0)));
        line.sim.log().clear();
        if (change == Change::InputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("5.2"));
            QApplication::sendEvent(QApplication::focusWidget(), &commit);
        } else if (change == Change::Drop) {
            dropText(lowLevel, QStringLiteral("4"));
        } else if (change == Change::CtrlV) {
            QApplication::clipboard()->setText(QStringLiteral("5.2"));
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_V, QString(QChar(0x16)),
                                Qt::ControlModifier);
        } else {
            QApplication::clipboard()->setText(QStringLiteral("5.2"));
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, lowLevel->rect().center(),
                                      lowLevel->mapToGlobal(lowLevel->rect().center()));
            QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
            settle();
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("&Paste")))
                    menu->setActiveAction(action);
            }
            ASSERT_NE(menu->activeAction(), nullptr);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        settle();
        ASSERT_NE(text(0), "5.500");
        pressKey(Qt::Key_Escape);
        settle();
        EXPECT_EQ(text(0), "5.500");
        pressKey(Qt::Key_Tab);
        settle();
        EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{})) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(12), 5500);
    }
}

// Low Level 5.500 typed over with "5" (the user means 5.8 and goes to look the figure up), then
// another application takes the focus: nothing is written and the row stays changed. Back in
// Quick Start the user finishes the figure and Tab writes it; or the user comes back by clicking
// straight on another window of the program, which leaves the row: the typed figure is written
// before that window's read.
TEST_F(QuickStartWindow, TheFocusLostToAnotherApplicationWritesNothing)
{
    enum class Back { FinishTheFigureAndTab, ClickOnAnotherWindow };
    defineModel0Rows();
    shell().identity.SoftVersion = 580;
    open(quickStartImage(580), 0);
    for (const Back back : {Back::FinishTheFigureAndTab, Back::ClickOnAnotherWindow}) {
        SCOPED_TRACE(int(back));
        line.unit->image().setValue(12, 5500);
        readAll();
        ASSERT_EQ(text(0), "5.500");
        ReadingWindow other(12);
        typeOverLowLevel(QStringLiteral("5"));
        // Another application: a window that is none of the program's.
        QWindow anotherApplication;
        anotherApplication.show();
        anotherApplication.requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeWindow(); }, 2000));
        settle();
        EXPECT_TRUE(line.wire().isEmpty()) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(12), 5500);
        EXPECT_EQ(text(0), "5");
        EXPECT_EQ(screen->cboParameter(0)->Tag(), kTagTrue) << "the row stays changed";
        if (back == Back::FinishTheFigureAndTab) {
            screen->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == screen.get(); }, 2000));
            settle();
            ASSERT_EQ(QApplication::focusWidget(), screen->valueBox(0));
            typeKeys(QStringLiteral(".8"));
            pressKey(Qt::Key_Tab);
            settle();
            EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 5800}}));
            EXPECT_EQ(text(0), "5.800");
        } else {
            other.click();
            settle();
            ASSERT_FALSE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
            EXPECT_EQ(line.writes().first(), (QPair<int, int>{12, 5000}));
            EXPECT_EQ(other.values, QList<int>({5000})) << "the other window reads what was just written";
            EXPECT_EQ(text(0), "5.000");
        }
        EXPECT_EQ(colour(0), kRowOk);
    }
}

// Rows Quick Start writes by its own rule rather than the plain row write: a write the unit
// refuses leaves the row showing what the unit holds, in red, as every other row does, never the
// entry the unit did not take.
enum class RefusedOwnRuleUnit {
    Model0,           // model 0 at 5.80
    FlowTransmitter,  // the flow transmitter on a V-Notch
    Model1Clarity,    // model 1 at 5.80, application 2 "Clarity": its level-2 rows in percent
};

struct RefusedOwnRuleWrite {
    const char* name;
    RefusedOwnRuleUnit unit;
    int row;
    int reg;
    int function;
    int entry;          // the list entry picked, or -1
    const char* typed;  // the text typed otherwise
};

void PrintTo(const RefusedOwnRuleWrite& c, std::ostream* os)
{
    *os << c.name;
}

class QuickStartRefusedOwnRuleWrite : public QuickStartWindow, public ::testing::WithParamInterface<RefusedOwnRuleWrite> {
protected:
    // Model 1's rows as its map has them: channel 2's levels at registers 10 and 11 and its
    // application at 70; the unit holds "Clarity", 25 % and 75 % (10000 less hundredths).
    void openModel1Clarity()
    {
        defineModel0Rows();
        defineRow(0, 11, {"Low Level 2", 10, 10, UnitsDistance, 1000, 0, 30, "0.000", 0, 0, 1, "(m):"});
        defineRow(0, 12, {"Hi Level 2", 11, 11, UnitsDistance, 1000, 0, 30, "0.000", 0, 0, 1, "(m):"});
        defineRow(0, 13, {"App 2", 70, 70, 0, 1, 0, 4, "0", 1});
        sim::RegisterImage image = quickStartImage(580, 1);
        image.setValue(10, 7500);
        image.setValue(11, 2500);
        image.setValue(70, 0);
        shell().identity.SoftVersion = 580;
        open(image, 1);
        readAll();
    }
};

TEST_P(QuickStartRefusedOwnRuleWrite, TheRowShowsWhatTheUnitHolds)
{
    const RefusedOwnRuleWrite& c = GetParam();
    switch (c.unit) {
    case RefusedOwnRuleUnit::FlowTransmitter:
        openFlowTransmitterOnVNotch();
        break;
    case RefusedOwnRuleUnit::Model1Clarity:
        openModel1Clarity();
        ASSERT_EQ(text(13), "Clarity");
        ASSERT_EQ(text(11), "25.00");
        break;
    case RefusedOwnRuleUnit::Model0:
        openModel0();
        readAll();
        break;
    }
    const QString shown = text(c.row);
    ASSERT_FALSE(shown.isEmpty());
    const sim::RegisterImage before = line.unit->image();
    line.sim.faults().add(Fault::exception(4).at(quint16(c.reg)).onFunction(quint8(c.function)));
    line.sim.log().clear();
    if (c.entry >= 0)
        choose(c.row, c.entry, 0);
    else
        typeInto(c.row, QString::fromLatin1(c.typed), 0);
    settle();
    EXPECT_FALSE(line.sim.log().entries().isEmpty()) << "the write was tried";
    EXPECT_EQ(line.unit->image().value(quint16(c.reg)), before.value(quint16(c.reg)));
    EXPECT_EQ(text(c.row), shown);
    EXPECT_EQ(colour(c.row), kRowFailed);
}

INSTANTIATE_TEST_SUITE_P(Rows, QuickStartRefusedOwnRuleWrite,
                         ::testing::Values(RefusedOwnRuleWrite{"AppType", RefusedOwnRuleUnit::Model0, 2, 14, 6, 2, ""},
                                           RefusedOwnRuleWrite{"FlowMax", RefusedOwnRuleUnit::FlowTransmitter, 13, 2016, 6, -1, "1.5"},
                                           RefusedOwnRuleWrite{"Level2PercentClarity", RefusedOwnRuleUnit::Model1Clarity, 11, 10, 6, -1, "40"}),
                         [](const ::testing::TestParamInfo<RefusedOwnRuleWrite>& p) { return std::string(p.param.name); });

// A preset whose rate the unit refused shows the preset of the rate the unit holds (the rate row
// shows that rate again), never the choice the unit did not take.
TEST_F(QuickStartWindow, ARefusedPresetShowsThePresetOfTheRateTheUnitHolds)
{
    openModel0();
    readAll();
    ASSERT_EQ(screen->valueBox(15)->currentText(), "View");
    const QString rate = text(3);
    const quint16 held = line.unit->image().value(15);
    line.sim.faults().add(Fault::exception(4).at(15).onFunction(6));
    line.sim.log().clear();
    choose(15, 2, 0);  // "Fast"
    EXPECT_EQ(line.unit->image().value(15), held);
    EXPECT_EQ(text(3), rate);
    EXPECT_EQ(colour(3), kRowFailed);
    EXPECT_EQ(screen->valueBox(15)->currentText(), "View");
}

// A Read All whose block the unit does not answer leaves every row of the block without a value:
// a list row shows no entry (not its first, nor the one it showed before).
TEST_F(QuickStartWindow, ARowWhoseReadFailedShowsNoEntry)
{
    openModel0();
    readAll();
    ASSERT_EQ(text(2), "Solid");
    ASSERT_FALSE(text(0).isEmpty());
    line.sim.faults().add(Fault::silence().onFunction(3));
    readAll();
    EXPECT_EQ(screen->valueBox(2)->currentIndex(), -1);
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(colour(2), kRowFailed);
    EXPECT_TRUE(params().gvParamTable.at(0, 2, ParamColumn::WorkingValue).isEmpty());
}
