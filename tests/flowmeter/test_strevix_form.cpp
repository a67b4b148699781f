// The flow transmitter window itself: opened through its service below nothing (no main
// window), its rows and buttons as the rules leave them, focus moving through the rows sends
// nothing, keys are filtered, and the main window's unloadForm(46) closes it.

#include "FlowUnitFixture.h"
#include "WindowInput.h"
#include "flowmeter/StrevixMService.h"
#include "flowmeter/frmStrevixM.h"
#include "unlockguard.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vz;

namespace {

class StrevixFormTest : public test::FlowUnitFixture {
protected:
    StrevixFormTest()
    {
        shell().gFormOpen.fill(0);
        SetTotalUnit(0);
    }
    ~StrevixFormTest() override { shell().gFormOpen.fill(0); }

    frmStrevixM* openWindow()
    {
        openFlowUnit();
        line.unit->addBehaviour<sim::UnlockBehaviour>();
        service.showStrevixM();
        return service.window();
    }
    void focusRow(frmStrevixM* w, int row)
    {
        w->cboParameter(row)->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void type(QWidget* target, QChar c)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }

    StrevixMService service;
};

}  // namespace

TEST_F(StrevixFormTest, OpensReadRowsFocusMovesWithoutWritesAndUnloadCloses)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Brevan Flow");
    EXPECT_EQ(w->cboParameter(0)->currentText(), "Enable");
    EXPECT_EQ(w->cboParameter(2)->currentText(), "3.1250");
    EXPECT_EQ(w->labParameter(2)->text(), "Vol(CM):");
    EXPECT_EQ(w->cboParameter(5)->currentText(), "01:15:00");
    EXPECT_FALSE(w->fraClockSet()->isVisible());
    EXPECT_EQ(shell().gFormOpen[46], 46);

    w->activateWindow();
    const qsizetype before = line.wire().size();
    for (int row : {0, 1, 2, 3, 4, 5, 0})
        focusRow(w, row);
    EXPECT_EQ(line.wire().mid(before), QStringList());

    // Keys: a letter is dropped, "," becomes ".".
    QLineEdit* edit = w->cboParameter(2)->lineEdit();
    edit->clear();
    for (QChar c : {QChar('1'), QChar('a'), QChar(','), QChar('5')})
        type(edit, c);
    EXPECT_EQ(edit->text(), "1.5");

    // The clock frame.
    w->command(StrevixCommand::ClockSet)->click();
    EXPECT_TRUE(w->fraClockSet()->isVisibleTo(w));
    EXPECT_EQ(w->command(StrevixCommand::ClockSet)->text(), "Hide Clock");
    EXPECT_EQ(w->cboParameter(6)->currentText(), "23:05:09");

    FormServices::instance().unloadForm(46);
    EXPECT_EQ(service.window(), nullptr);
    EXPECT_EQ(shell().gFormOpen[46], 0);
}

// Typed into the clock frame and left with Tab: a time past 23:59:59 and a date that does not
// exist are refused with their reason, nothing goes to the unit, and the rows show its clock.
TEST_F(StrevixFormTest, ClockRowsRefuseTimesAndDatesThatDoNotExist)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->command(StrevixCommand::ClockSet), Qt::LeftButton);
    QApplication::processEvents();  // the row left by the click is checked first
    ASSERT_TRUE(w->fraClockSet()->isVisibleTo(w));
    struct Case {
        int row;
        QString typed, status, shown;
    };
    const Case cases[] = {
        {6, "24:30:00", "Hours entered must be <= 23.Updating of Time failed.0", "23:05:09"},
        {7, "31/02/16", "Day entered must be <= 29.Updating of Date failed.0", "12/12/26"},
        {3, "24:00:00", "Hours entered must be <= 23.Updating of Time failed.0", "06:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QComboBox* box = w->cboParameter(c.row);
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        box->lineEdit()->selectAll();
        line.sim.log().clear();
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(box->currentText(), c.typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == c.status; }, 10000)) << panel().toStdString();
        EXPECT_EQ(line.wire(), QStringList());
        EXPECT_EQ(box->currentText(), c.shown);
    }
}

// A list row chosen with the mouse, then a click on the window's read button: the row is
// written before the read starts, and the read shows what the unit now holds.
TEST_F(StrevixFormTest, AListChoiceMadeWithTheMouseIsWrittenBeforeTheReadTheClickAsksFor)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* row0 = w->cboParameter(0);
    ASSERT_GT(row0->count(), 1);
    const QString choice = row0->itemText(row0->currentIndex() == 0 ? 1 : 0);
    line.sim.log().clear();
    ASSERT_TRUE(test::chooseWithMouse(row0, choice));
    EXPECT_TRUE(line.writes().isEmpty()) << "nothing is written before the row is left";
    QTest::mouseClick(w->command(StrevixCommand::ReadAll), Qt::LeftButton);
    QTest::qWait(300);
    test::settleWindows();
    // The row's write reads the total mode word, writes it back with the row's bit, and the
    // read button's Read All then reads it again.
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 5D 00 01 15 D8", "01 06 00 5D 00 04 19 DB", "01 03 00 5D 00 01 15 D8"}));
    EXPECT_EQ(line.unit->image().value(93), 4);
    EXPECT_EQ(row0->currentText(), choice);
}
