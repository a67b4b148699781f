// The flow transmitter window itself: opened through its service below nothing (no main
// window), its rows and buttons as the rules leave them, focus moving through the rows sends
// nothing, keys are filtered, the main window's unloadForm(46) closes it, and the totaliser
// log's file is chosen in the real file dialog.

#include "FlowUnitFixture.h"
#include "SettleWindows.h"
#include "SlowClick.h"
#include "WindowInput.h"
#include "core/RegisterAccess.h"
#include "flowmeter/FlowClockWrites.h"
#include "flowmeter/StrevixMLogic.h"
#include "flowmeter/StrevixMService.h"
#include "flowmeter/frmStrevixM.h"
#include "platform/windows/WidgetPrompts.h"
#include "unlockguard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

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
    // Waits (at most 10 s) until the unit has seen a read after the last write and the window is
    // idle again with its read button enabled: a click on "Read All Parameters" has acted.
    ::testing::AssertionResult readAfterLastWrite(frmStrevixM* w)
    {
        const auto seen = [this] {
            bool read = false;
            for (const QString& frame : line.wire()) {
                if (frame.startsWith(QLatin1String("01 06")) || frame.startsWith(QLatin1String("01 10")))
                    read = false;
                else if (frame.startsWith(QLatin1String("01 03")))
                    read = true;
            }
            return read;
        };
        const QPushButton* read = w->command(StrevixCommand::ReadAll);
        if (QTest::qWaitFor([&] { return seen() && read->isEnabled() && !w->logic().busy(); }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no read after the last write, the window idle: "
                                             << line.wire().join(" | ").toStdString();
    }

    StrevixMService service;
};

// Scripted messages with the real file dialogs, so that a dialog that takes only files already
// there refuses a new name as it does for the user.
class RealFileDialogs : public test::ScriptedPrompts {
protected:
    QString showFileDialog(const FileDialog& dialog) override
    {
        WidgetPrompts real;
        if (dialog.mode == FileMode::Save)
            return real.saveFile(dialog.title, dialog.filter, dialog.initialPath);
        return dialog.mayBeNew ? real.openOrNewFile(dialog.title, dialog.filter, dialog.initialPath)
                               : real.openFile(dialog.title, dialog.filter, dialog.initialPath);
    }
};
using ScopedRealFileDialogs = test::Installed<Prompts, RealFileDialogs>;

// Types `name` into the file dialog when it comes, as the user does, and presses Enter. A box
// the dialog shows instead of taking the name (a file that must exist) is noted and closed, and
// the dialog is then cancelled so that the test goes on.
class FileDialogTyping {
public:
    explicit FileDialogTyping(const QString& name)
    {
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this, name] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                refused << box->text();
                box->close();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            if (typed_) {
                if (++ticksAfter_ > 10)
                    dialog->reject();
                return;
            }
            // The keys go where the focus is once the dialog has it (its file name box).
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !dialog->isAncestorOf(focus)) {
                dialog->activateWindow();
                return;
            }
            typed_ = true;
            QTest::keyClicks(focus, name);
            // Enter from outside this poll, which must stay free to answer a box it brings.
            QTimer::singleShot(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
        });
        poll_.start();
    }
    bool typed() const { return typed_; }
    QStringList refused;

private:
    QTimer poll_;
    bool typed_ = false;
    int ticksAfter_ = 0;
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

// The window's list rows ("Total Mode:", "Reset Mode:", "Max Interval:") look like lists before
// they have the focus, and a single click on one opens its list; the text rows stay text fields.
TEST_F(StrevixFormTest, ListRowsLookLikeListsAndOpenOnTheFirstClick)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    focusRow(w, 2);
    for (int row : {0, 1, 4}) {
        SCOPED_TRACE(row);
        QComboBox* box = w->cboParameter(row);
        ASSERT_TRUE(box->isVisible() && box->isEnabled());
        EXPECT_NE(QApplication::focusWidget(), box);
        EXPECT_TRUE(test::showsAsList(box));
        EXPECT_TRUE(test::firstClickOpensList(box));
    }
    for (int row : {2, 3, 5})
        EXPECT_TRUE(w->cboParameter(row)->isEditable()) << row;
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

// A paste that a row's key rule refuses whole leaves the row as it was, so leaving it marks,
// writes and says nothing. The volume's read failed as the window opened, so the row's text is
// not the unit's volume and a row taken again would be written (refused here: no number).
TEST_F(StrevixFormTest, APasteRefusedWholeChangesNothing)
{
    openFlowUnit();
    line.unit->addBehaviour<sim::UnlockBehaviour>();
    line.sim.faults().add(sim::Fault::silence().at(RegTotalResetVol).onFunction(3));
    service.showStrevixM();
    frmStrevixM* w = service.window();
    ASSERT_NE(w, nullptr);
    line.sim.faults().clear();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* vol = w->cboParameter(2);
    ASSERT_TRUE(vol->isEnabled());
    const QString shown = vol->currentText();

    QTest::mouseClick(vol->lineEdit(), Qt::LeftButton);
    test::settleWindows();
    ASSERT_TRUE(vol->hasFocus());
    line.sim.log().clear();
    status.clear();
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    test::pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(vol->currentText(), shown);
    EXPECT_EQ(w->logic().controls().rows[2].tag, QString()) << "nothing changed";
    test::pressKey(Qt::Key_Tab);
    test::settleWindows();
    EXPECT_FALSE(vol->hasFocus());
    EXPECT_EQ(line.wire(), QStringList());
    EXPECT_FALSE(history().contains(QStringLiteral("Vol must be a number."))) << history().join(" | ").toStdString();
    EXPECT_EQ(vol->currentText(), shown);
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
    EXPECT_TRUE(readAfterLastWrite(w));
    test::settleWindows();
    // The row's write reads the total mode word, writes it back with the row's bit, and the
    // read button's Read All then reads it again.
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 5D 00 01 15 D8", "01 06 00 5D 00 04 19 DB", "01 03 00 5D 00 01 15 D8"}));
    EXPECT_EQ(line.unit->image().value(93), 4);
    EXPECT_EQ(row0->currentText(), choice);
}

// A row changed ("Total Mode" chosen with the mouse, "Vol(CM)" typed) and then "Read All
// Parameters" clicked a little slowly: the press leaves the row, whose write greys the button,
// and the release comes while the button is grey. The click was made on the enabled button: the
// row is written, and Read All runs once the window has enabled the button again.
TEST_F(StrevixFormTest, AClickReleasedWhileTheRowsWriteGreysTheButtonActsAfterIt)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QPushButton* read = w->command(StrevixCommand::ReadAll);
    struct Case {
        int row;
        const char* typed;  // else the list's other entry chosen with the mouse
        quint16 address;    // the register the row writes last
        bool wide;          // the value spans it and the register before it
        int value;
    };
    // The volume first: the other total mode hides it.
    const QList<Case> cases{
        {StrevixMLogic::Volume, "12", 2014, true, 120000},  // in 0.0001 m3
        {StrevixMLogic::TotalMode, nullptr, 93, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QComboBox* box = w->cboParameter(c.row);
        if (c.typed) {
            test::clickInto(box);
            ASSERT_EQ(QApplication::focusWidget(), box);
            test::pressKey(Qt::Key_A, Qt::ControlModifier);
            test::typeKeys(QString::fromLatin1(c.typed));
        } else {
            ASSERT_TRUE(test::chooseWithMouse(box, box->itemText(box->currentIndex() == 0 ? 1 : 0)));
            // The window active again once its list has closed, as the window system leaves it.
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            ASSERT_EQ(QApplication::focusWidget(), box);
        }
        ASSERT_EQ(QApplication::focusWidget(), box);
        line.sim.log().clear();
        EXPECT_TRUE(test::clickReleasedWhileGrey(read)) << "the release came while the row was written";
        EXPECT_TRUE(readAfterLastWrite(w));
        test::settleWindows();
        const QStringList wire = line.wire();
        qsizetype lastWrite = -1;
        for (qsizetype i = 0; i < wire.size(); ++i) {
            if (wire[i].startsWith(QLatin1String("01 06")))
                lastWrite = i;
        }
        ASSERT_GE(lastWrite, 0) << "the row is written: " << wire.join(" | ").toStdString();
        const sim::RegisterImage& unit = line.unit->image();
        EXPECT_EQ((c.wide ? unit.value(quint16(c.address - 1)) * 65536 : 0) + unit.value(c.address), c.value);
        EXPECT_LT(lastWrite, wire.size() - 1) << "Read All ran after the write: " << wire.join(" | ").toStdString();
        EXPECT_TRUE(read->isEnabled());
        EXPECT_FALSE(read->isDown());
    }
}

// "Log Totaliser" asks for a file that may be new: a name typed without extension starts the
// log in that name + ".xls"; the same name again asks whether to replace it.
TEST_F(StrevixFormTest, TheTotaliserLogStartsANewFileAndAsksBeforeReplacingIt)
{
    QTemporaryDir dir;
    const QString typed = dir.filePath(QStringLiteral("tot"));
    const QString file = typed + QStringLiteral(".xls");
    const QString header = QStringLiteral(
        "No.\tConfirm(m)\tHead(m)\tPrevDate(dd/mm/yy)\tPrevTime\tNewDate(dd/mm/yy)\tNewTime\t"
        "PrevFlow(L/S)\tNewFlow(L/S)\tTotaliserRst(L)\tTotaliserMst(L)\r\n");
    const auto contents = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    QPushButton* log = w->command(StrevixCommand::Log);
    // A click reaches the button once the row it leaves has been checked.
    const auto click = [](QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        test::settleWindows();
    };
    ScopedRealFileDialogs prompts;
    {
        FileDialogTyping dialog(typed);
        click(log);
        EXPECT_TRUE(dialog.typed());
        EXPECT_EQ(dialog.refused, QStringList());
    }
    ASSERT_TRUE(log->isChecked());
    EXPECT_EQ(log->text(), "Logging Totaliser...");
    EXPECT_NE(panel(), "You didn't select Log file.");
    EXPECT_EQ(contents(), header);

    // Released, then pressed again on the same name: Yes replaces the file.
    click(log);
    EXPECT_FALSE(log->isChecked());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("old record\r\n");
    }
    prompts.expectMessage(Prompts::Yes, "Replace existing file - " + file + "?");
    {
        FileDialogTyping dialog(typed);
        click(log);
        EXPECT_TRUE(dialog.typed());
        EXPECT_EQ(dialog.refused, QStringList());
    }
    prompts.checkAllUsed();
    EXPECT_TRUE(log->isChecked());
    EXPECT_EQ(contents(), header);
    click(log);
    EXPECT_FALSE(log->isChecked());
}

// "Total Mode:", the row the window puts the focus in when it opens, takes no wheel turn: with the
// pointer resting on it just after the window opened, a notch chooses nothing and the next click
// on "Read All Parameters" writes nothing (register 93 keeps its mode). Clicked by the user and
// then turned, it chooses, and that click writes it.
TEST_F(StrevixFormTest, TheRowTheWindowFocusedTakesNoWheelTurnUnlessTheUserClickedIt)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    test::settleWindows();
    QPushButton* read = w->command(StrevixCommand::ReadAll);
    const auto clickReadAll = [&] {
        QTest::mouseClick(read, Qt::LeftButton);
        EXPECT_TRUE(readAfterLastWrite(w));
        test::settleWindows();
    };
    QComboBox* totalMode = w->cboParameter(0);
    ASSERT_EQ(QApplication::focusWidget(), totalMode) << "the window put the focus in Total Mode";
    const QString shown = totalMode->currentText();
    const quint16 mode = line.unit->image().value(93);

    line.sim.log().clear();
    ASSERT_TRUE(test::turnWheelToAnotherEntry(totalMode));
    EXPECT_EQ(totalMode->currentText(), shown);
    clickReadAll();
    EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(93), mode);
    EXPECT_EQ(totalMode->currentText(), shown);

    ASSERT_TRUE(test::clickListBox(totalMode));
    ASSERT_TRUE(test::turnWheelToAnotherEntry(totalMode));
    EXPECT_NE(totalMode->currentText(), shown);
    line.sim.log().clear();
    clickReadAll();
    EXPECT_FALSE(line.writes().isEmpty()) << "the row's choice is written";
    EXPECT_NE(line.unit->image().value(93), mode);
}

// The volume typed and Enter pressed while another exchange waits for the unit's answer (a read
// the program started): the row is written once that exchange has ended, and the focus moves on.
TEST_F(StrevixFormTest, EnterWhileAnotherExchangeWaitsWritesTheRowWhenItHasEnded)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QComboBox* box = w->cboParameter(StrevixMLogic::Volume);
    test::clickInto(box);
    ASSERT_EQ(QApplication::focusWidget(), box);
    test::pressKey(Qt::Key_A, Qt::ControlModifier);
    test::typeKeys(QStringLiteral("12"));
    line.sim.log().clear();
    // Enter as the read's request reaches the unit, its answer awaited.
    QObject during;
    bool pressed = false;
    QObject::connect(&line.sim.log(), &sim::RequestLog::added, &during, [&pressed](const sim::LogEntry&) {
        if (!std::exchange(pressed, true))
            test::pressKey(Qt::Key_Return);
    });
    EXPECT_TRUE(ReadRegisters(1, 100, 1));
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return line.unit->image().value(2014) == 120000 % 65536; }, 10000))
        << line.wire().join(" | ").toStdString();
    test::settleWindows();
    const QStringList wire = line.wire();
    ASSERT_FALSE(wire.isEmpty());
    EXPECT_TRUE(wire.first().startsWith("01 03 00 64")) << "the read first";
    EXPECT_EQ(line.unit->image().value(2013) * 65536 + line.unit->image().value(2014), 120000);
    EXPECT_NE(QApplication::focusWidget(), box) << "Enter moved on";
}

// Escape in a changed row puts back what the row held before the change, and leaving the row
// then writes nothing: the volume typed over, and "Total Mode" chosen with the mouse.
TEST_F(StrevixFormTest, EscapeInAChangedRowPutsItBackAndLeavingItWritesNothing)
{
    frmStrevixM* w = openWindow();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    for (const int row : {int(StrevixMLogic::Volume), 0}) {
        SCOPED_TRACE(row);
        QComboBox* box = w->cboParameter(row);
        const QString before = box->currentText();
        line.sim.log().clear();
        if (box->isEditable()) {
            test::clickInto(box);
            ASSERT_EQ(QApplication::focusWidget(), box);
            test::pressKey(Qt::Key_A, Qt::ControlModifier);
            test::typeKeys(QStringLiteral("12"));
        } else {
            ASSERT_TRUE(test::chooseWithMouse(box, box->itemText(box->currentIndex() == 0 ? 1 : 0)));
        }
        ASSERT_NE(box->currentText(), before);
        test::pressKey(Qt::Key_Escape);
        EXPECT_EQ(box->currentText(), before);
        test::pressKey(Qt::Key_Tab);
        test::settleWindows();
        EXPECT_NE(QApplication::focusWidget(), box) << "the row was left";
        EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
        EXPECT_EQ(box->currentText(), before);
    }
}
