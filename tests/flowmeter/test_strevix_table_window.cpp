// The flow table window end to end: opened through its service against the simulated flow
// transmitter on a pty (virtual clock) with a real Info database; what opening shows, the frames
// of a table write and its failures (a wrong read-back, a unit that never gets ready), a level
// entry with the Quick Start rows, and a read after reopening.

#include "TestPaths.h"
#include "FlowUnitFixture.h"
#include "QuickStartRows.h"
#include "ScriptedPrompts.h"
#include "WindowInput.h"
#include "core/ConnectionString.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/RegisterAccess.h"
#include "db/DatabaseFiles.h"
#include "flowmeter/StrevixMService.h"
#include "flowmeter/frmStrevix.h"
#include "flowmeter/frmStrevixM.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "shell/LaterServices.h"
#include "tablebehaviour.h"
#include "tables/frmVessel.h"
#include "unlockguard.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace vz;

namespace {

void settle() { test::settleWindows(); }

// A request frame of function 3 or 6 to unit 1, as the wire log shows it.
QString frame(int function, int reg, int value)
{
    QByteArray f(8, 0);
    f[0] = 1;
    f[1] = char(function);
    f[2] = char(reg >> 8);
    f[3] = char(reg & 0xFF);
    f[4] = char(value >> 8);
    f[5] = char(value & 0xFF);
    const uint16_t crc = Crc16Modbus(f, 5);
    f[6] = char(crc & 0xFF);
    f[7] = char(crc >> 8);
    return QString::fromLatin1(f.toHex(' ').toUpper());
}

QString w6(int reg, int value)
{
    return frame(6, reg, value);
}

// True when `wanted` appear in `frames` in this order (other frames may lie between them).
bool inOrder(const QStringList& frames, const QStringList& wanted)
{
    qsizetype at = 0;
    for (const QString& w : wanted) {
        at = frames.indexOf(w, at);
        if (at < 0) {
            ADD_FAILURE() << "missing in order: " << w.toStdString();
            return false;
        }
        ++at;
    }
    return true;
}

class StrevixTableWindow : public test::FlowUnitFixture {
protected:
    StrevixTableWindow()
    {
        QLocale::setDefault(QLocale::c());
        shell().gFormOpen.fill(0);
        shell().gsInfoDir = dir.path();
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
        QString why;
        EXPECT_TRUE(DatabaseFiles::ensureInfoDatabase(dir.filePath(DatabaseFileName(QStringLiteral("Info"))), &why))
            << why.toStdString();
        params().gvParamTable.set(10, 0, ParamColumn::WorkingValue, ParamCell(18125));
        shell().identity.SerialNo = QStringLiteral("18125");
    }
    ~StrevixTableWindow() override
    {
        service.reset();
        settle();
        shell().gFormOpen.fill(0);
        QLocale::setDefault(QLocale::system());
    }

    frmStrevix& open()
    {
        openStillUnit();
        shell().identity.ModelCode = 8;
        table = &line.unit->addBehaviour<sim::TableBehaviour>();
        unlock = &line.unit->addBehaviour<sim::UnlockBehaviour>();
        return reopen();
    }
    frmStrevix& reopen()
    {
        FlowTransmitterWindows::instance().showStrevix();
        settle();
        frmStrevix* w = service->tableWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    static void enter(QWidget* box, const QString& text) { test::enterText(box, text); }
    static QStringList row(const frmStrevix& w, int r)
    {
        return {w.cellText(r, 1), w.cellText(r, 2), w.cellText(r, 3)};
    }
    QStringList wireSince(qsizetype from) const { return line.wire().mid(from); }
    int storedRows(int serial) const
    {
        Database db;
        if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly))
            return -1;
        const auto r = db.query(QStringLiteral("SELECT count(*) FROM Vessel_tbl WHERE AmpSerialNo = ? AND Type = 2"),
                                {serial});
        return r && !r->rows.isEmpty() ? r->rows[0].value(0).toInt() : -1;
    }

    QTemporaryDir dir;
    test::ScopedPrompts prompts;
    test::QuickStartRows quickStart;
    std::unique_ptr<StrevixMService> service = std::make_unique<StrevixMService>();
    sim::TableBehaviour* table = nullptr;
    sim::UnlockBehaviour* unlock = nullptr;
};

// The table's 62 point words from 155 for an even universal table: point 0 at 0, the others at
// the top point (1600 mm, 100 %).
QStringList UniversalPointWrites()
{
    QStringList out;
    for (int i = 0; i < 31; ++i) {
        out << w6(155 + 2 * i, i == 0 ? 0 : 1600);
        out << w6(156 + 2 * i, i == 0 ? 0 : 10000);
    }
    return out;
}

}  // namespace

TEST_F(StrevixTableWindow, OpensOnTheUniversalTableWithTheUnitsFlowMaximumAndTheDiagonalCurve)
{
    frmStrevix& w = open();
    EXPECT_EQ(w.windowTitle(), "Flow Table");
    EXPECT_EQ(shell().gFormOpen[47], 47);
    EXPECT_EQ(shell().ActiveFrmNo, 47);
    for (int r = 1; r <= 31; ++r)
        EXPECT_EQ(row(w, r), (QStringList{"1.600", "100.00", "500.0"})) << "row " << r;
    EXPECT_EQ(row(w, 32), (QStringList{"0.000", "0.00", "0.0"}));
    EXPECT_EQ(w.cellText(0, 3), "    Flow (LS)");
    EXPECT_EQ(w.cboFlowMax()->text(), "500.0");
    EXPECT_EQ(w.labMeasure(2)->text(), "Flow Max(LS):");
    EXPECT_EQ(w.cboUnit(0)->currentText(), "Litre (L)");
    EXPECT_EQ(w.cboUnit(0)->count(), 5);
    EXPECT_EQ(w.cboUnit(1)->currentText(), "Sec");
    EXPECT_EQ(w.txtParameter(0)->text(), "2.000");
    EXPECT_EQ(w.txtParameter(1)->text(), "0.400");
    EXPECT_EQ(w.labParameter(0)->text(), "Low Level (m): ");
    EXPECT_TRUE(w.togVessel(kStrevixUniversal)->isChecked());
    EXPECT_FALSE(w.chkAbsolute()->isEnabled());
    EXPECT_TRUE(w.cmdFunction(0)->isEnabled());
    EXPECT_EQ(w.cmdFunction(2)->text(), "Hide Graph");
    for (int i = 2; i <= 7; ++i)
        EXPECT_TRUE(w.txtParameter(i)->isHidden());

    // The curve: from the origin straight to the top corner.
    const tables::VolumeCurve& curve = w.picCal()->curve();
    ASSERT_EQ(curve.trace.size(), 32u);
    EXPECT_EQ(curve.trace[1], QLineF(0, 3800, 3800, 0));
    for (std::size_t k = 2; k < curve.trace.size(); ++k)
        EXPECT_EQ(curve.trace[k].p2(), QPointF(3800, 0));
    EXPECT_EQ(w.labPic(3)->text(), "1.600 m");
    // Opening reads only.
    for (const QString& f : line.wire())
        EXPECT_EQ(f.mid(3, 2), "03") << f.toStdString();
}

TEST_F(StrevixTableWindow, WriteFlowSendsTheTableFlowMaximumStoreUnitsAndLevelsThenReopenAndReadRestoresIt)
{
    frmStrevix& w = open();
    const qsizetype from = line.wire().size();
    w.cmdFunction(0)->click();
    settle();
    const QStringList sent = wireSince(from);
    QStringList wanted{"01 06 00 64 01 00 C9 85", "01 06 00 65 5A C3 E3 24", frame(3, 101, 1)};
    wanted << UniversalPointWrites();
    ASSERT_EQ(wanted[3], "01 06 00 9B 00 00 F8 25");
    wanted << w6(2015, 0) << "01 06 07 E0 13 88 84 1E" << "01 03 00 9B 00 3E B5 F5" << "01 03 07 DF 00 02 F4 85"
           << "01 06 00 64 21 00 D0 45" << w6(64, 39) << w6(91, 28) << w6(19, 0) << w6(16, 0) << w6(12, 2000)
           << w6(13, 400);
    EXPECT_TRUE(inOrder(sent, wanted));
    // Nothing but the ready polls lies between the unlock and the first point.
    EXPECT_EQ(sent.indexOf("01 06 00 9B 00 00 F8 25") - sent.indexOf("01 06 00 65 5A C3 E3 24") - 1,
              sent.count(frame(3, 101, 1)));
    EXPECT_EQ(sent.last(), w6(13, 400));
    EXPECT_EQ(status.panelText(kPanelStatus), "Write Flow Table Successfully");
    EXPECT_EQ(table->stores(), 1);
    EXPECT_EQ(storedRows(18125), 1);
    EXPECT_TRUE(w.cmdFunction(0)->isEnabled());

    // Closed and opened again, "Read Flow" brings back what the unit stored.
    w.close();
    settle();
    EXPECT_EQ(shell().gFormOpen[47], 0);
    frmStrevix& again = reopen();
    ASSERT_NE(&again, nullptr);
    again.cmdFunction(1)->click();
    settle();
    EXPECT_EQ(status.panelText(kPanelStatus), "Read Flow Table Successfully");
    EXPECT_EQ(row(again, 5), (QStringList{"1.600", "100.00", "500.0"}));
    EXPECT_EQ(row(again, 32), (QStringList{"0.000", "0.00", "0.0"}));
    EXPECT_TRUE(again.togVessel(kStrevixUniversal)->isChecked());
}

TEST_F(StrevixTableWindow, VNotchDimensionsGiveTheTableAndAWrongReadBackIsListedThenCancelRunsTheUnit)
{
    frmStrevix& w = open();
    w.togVessel(kElemVNotch)->click();
    settle();
    EXPECT_TRUE(w.togVessel(kElemVNotch)->isChecked());
    EXPECT_FALSE(w.togVessel(kStrevixUniversal)->isChecked());
    EXPECT_EQ(w.labParameter(2)->text(), "AWidth B(m):");
    EXPECT_EQ(w.labParameter(4)->text(), "Angle:");
    EXPECT_TRUE(w.txtParameter(5)->isHidden());
    EXPECT_TRUE(w.chkAbsolute()->isEnabled());
    EXPECT_TRUE(w.chkAbsolute()->isChecked());
    EXPECT_FALSE(w.picShape()->pixmap().isNull());
    enter(w.txtParameter(2), "1.2");
    enter(w.txtParameter(3), "0.6");
    enter(w.txtParameter(4), "90");
    EXPECT_EQ(w.cboFlowMax()->text(), "4427.3");
    EXPECT_EQ(row(w, 25), (QStringList{"0.361", "2.46", "109.1"}));
    EXPECT_EQ(row(w, 1), (QStringList{"1.600", "100.00", "4427.3"}));
    EXPECT_EQ(row(w, 32), (QStringList{"0.000", "0.00", "0.0"}));

    // Register 169 (point 8's head) reads back wrong.
    table->setCorruptWord(169, 1);
    prompts.expectMessage(Prompts::Cancel, "Point 8 --> Mat Level Written is 361, Mat Level Read is 360.",
                          "Data Verification Failed");
    const qsizetype from = line.wire().size();
    w.cmdFunction(0)->click();
    settle();
    prompts.checkAllUsed();
    const QStringList sent = wireSince(from);
    EXPECT_EQ(sent.last(), "01 06 00 64 00 00 C8 15");
    EXPECT_FALSE(sent.contains("01 06 00 64 21 00 D0 45"));
    EXPECT_TRUE(status.panelText(kPanelStatus).endsWith("Write Flow Table Failed."));
    EXPECT_EQ(table->stores(), 0);
}

TEST_F(StrevixTableWindow, AUnitNeverReadyGetsTheRestartOnCancelAndNoPoint)
{
    frmStrevix& w = open();
    table->setNeverReady(true);
    unlock->setTableNeverReady(true);
    prompts.expectMessage(Prompts::Cancel, "Device is Not Ready to Write Flow Table.", "Error Checking Device Status");
    const qsizetype from = line.wire().size();
    w.cmdFunction(0)->click();
    settle();
    prompts.checkAllUsed();
    const QStringList sent = wireSince(from);
    EXPECT_EQ(sent.count(frame(3, 101, 1)), 5);
    EXPECT_EQ(sent.last(), "01 06 00 64 80 00 A9 D5");
    for (const QString& f : sent) {
        const int reg = f.mid(6, 2).toInt(nullptr, 16) * 256 + f.mid(9, 2).toInt(nullptr, 16);
        EXPECT_FALSE(reg >= 155 && reg <= 216) << f.toStdString();
    }
    EXPECT_TRUE(status.history(kPanelStatus).contains("Device is Not Ready to Write Flow Table; "));
    EXPECT_TRUE(status.panelText(kPanelStatus).endsWith("Write Flow Table Failed."));
}

TEST_F(StrevixTableWindow, LowLevelIsWrittenAtOnceShownInQuickStartAndMovesTheUntouchedPoints)
{
    frmStrevix& w = open();
    shell().gFormOpen[0] = 1;
    const qsizetype from = line.wire().size();
    enter(w.txtParameter(0), "2.5");
    EXPECT_EQ(wireSince(from), QStringList{"01 06 00 0C 09 C4 4E 0A"});
    EXPECT_EQ(quickStart.rows, QStringList{"0=2.500"});
    EXPECT_EQ(quickStart.lists, QStringList{}) << "no list entry selected";
    EXPECT_EQ(w.txtParameter(0)->text(), "2.500");
    for (int r = 1; r <= 31; ++r)
        EXPECT_EQ(w.cellText(r, 1), "2.100") << "row " << r;
    EXPECT_EQ(w.cellText(32, 1), "0.000");

    // Refusals write nothing and put the old level back.
    struct Case {
        int field;
        QString typed;
        QString status;
    };
    const Case cases[] = {
        {0, "0.3", "LowLevel must be > HiLevel"},
        {1, "2.5", "HiLevel must be < LowLevel"},
        {0, "250", "Low Level (m) must be smaller than 200"},
        {0, "70", "LowLevel must be <= 65.535 m"},
    };
    for (const Case& c : cases) {
        const qsizetype before = line.wire().size();
        const QString old = w.txtParameter(c.field)->text();
        enter(w.txtParameter(c.field), c.typed);
        EXPECT_EQ(line.wire().size(), before) << c.typed.toStdString();
        EXPECT_EQ(LeadingNumber(w.txtParameter(c.field)->text()), LeadingNumber(old)) << c.typed.toStdString();
        EXPECT_TRUE(status.history(kPanelStatus).contains(c.status)) << c.status.toStdString();
    }
}

// A Low Level the window's 200 m limit lets through but register 12 cannot hold (above 65.535 m),
// typed into the focused field and left by a click on "Write Flow", by Tab or by Enter: refused
// before anything is sent, with the limit in the window's unit, and the refusal stays on panel 1;
// the field keeps the focus and the write does not act.
TEST_F(StrevixTableWindow, ALevelItsRegisterCannotHoldIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        double distFactor;
        const char* typed;
        const char* status;
        test::LeaveBy leave;
    };
    const Case cases[] = {
        {1.0, "200", "LowLevel must be <= 65.535 m", test::LeaveBy::Click},
        {3.28084, "656", "LowLevel must be <= 215.010 ft", test::LeaveBy::Click},
        {1.0, "70", "LowLevel must be <= 65.535 m", test::LeaveBy::Tab},
        {1.0, "70", "LowLevel must be <= 65.535 m", test::LeaveBy::Enter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " left by " + std::to_string(int(c.leave)));
        params().gdDistFactor = c.distFactor;
        frmStrevix& w = open();
        const quint16 held = line.unit->image().value(12);
        QLineEdit* low = w.txtParameter(0);
        test::clickInto(low);
        ASSERT_EQ(QApplication::focusWidget(), low);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(QString::fromLatin1(c.typed));
        const qsizetype before = line.wire().size();
        test::leaveRow(c.leave, w.cmdFunction(0));
        settle();
        EXPECT_EQ(line.wire().size(), before) << line.wire().mid(before).join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(12), held);
        EXPECT_EQ(status.panelText(kPanelStatus), c.status);
        // The field shows the level the unit holds again.
        EXPECT_EQ(low->text(), QString::number(held / 1000.0 * c.distFactor, 'f', 3));
        EXPECT_EQ(QApplication::focusWidget(), low);
        w.close();
        settle();
    }
}

// 250 typed into Low Level, above the window's limit of 200 m: refused at the key that makes it
// too large, the field back to the unit's level in its picture. Leaving the field by Tab or Enter
// then has nothing to write, and the refusal stays on panel 1.
TEST_F(StrevixTableWindow, ALevelAboveTheWindowsLimitStaysRefusedWhenTheFieldIsLeft)
{
    const QString refusal = QStringLiteral("Low Level (m) must be smaller than 200");
    for (const test::LeaveBy leave : {test::LeaveBy::Tab, test::LeaveBy::Enter}) {
        SCOPED_TRACE(leave == test::LeaveBy::Tab ? "Tab" : "Enter");
        frmStrevix& w = open();
        const quint16 held = line.unit->image().value(12);
        const QString shown = QString::number(held / 1000.0, 'f', 3);
        QLineEdit* low = w.txtParameter(0);
        ASSERT_EQ(low->text(), shown);
        test::clickInto(low);
        ASSERT_EQ(QApplication::focusWidget(), low);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        const qsizetype before = line.wire().size();
        test::typeKeys(QStringLiteral("250"));
        EXPECT_EQ(status.panelText(kPanelStatus), refusal);
        EXPECT_EQ(low->text(), shown);

        test::leaveRow(leave, nullptr);
        settle();
        EXPECT_EQ(line.wire().mid(before), QStringList{});
        EXPECT_EQ(line.unit->image().value(12), held);
        EXPECT_EQ(status.panelText(kPanelStatus), refusal);
        EXPECT_EQ(low->text(), shown);
        w.close();
        settle();
    }
}

// Escape in a level field puts back what it showed, and the table keeps that: leaving the field
// then, or clicking into it again and leaving it later (after another field's Escape), writes
// nothing.
TEST_F(StrevixTableWindow, ALevelCancelledWithEscapeIsNeverWrittenWhenTheFieldIsLeftLater)
{
    for (const int field : {0, 1}) {
        SCOPED_TRACE(field == 0 ? "Low Level" : "Hi Level");
        frmStrevix& w = open();
        QLineEdit* box = w.txtParameter(field);
        QLineEdit* other = w.txtParameter(1 - field);
        const quint16 reg = quint16(12 + field);
        const quint16 held = line.unit->image().value(reg);
        const QString shown = box->text();
        const qsizetype before = line.wire().size();
        // Typed over and cancelled twice, left by Tab and by a click.
        for (const bool byClick : {false, true}) {
            test::clickInto(box);
            ASSERT_EQ(QApplication::focusWidget(), box);
            test::pressKey(Qt::Key_A, Qt::ControlModifier);
            test::typeKeys(QStringLiteral("9"));
            test::pressKey(Qt::Key_Escape);
            EXPECT_EQ(box->text(), shown);
            if (byClick)
                test::clickInto(other);
            else
                test::pressKey(Qt::Key_Tab);
            settle();
        }
        // The other level typed over and cancelled too, then the field clicked into again and
        // left.
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(QStringLiteral("9"));
        test::pressKey(Qt::Key_Escape);
        test::clickInto(box);
        test::clickInto(other);
        settle();
        EXPECT_EQ(line.wire().mid(before), QStringList{});
        EXPECT_EQ(line.unit->image().value(reg), held);
        EXPECT_EQ(box->text(), shown);
        w.close();
        settle();
    }
}

TEST_F(StrevixTableWindow, CellEditsFollowTheLockRulesAndAPointBeyondItsRegisterIsNeverSent)
{
    frmStrevix& w = open();
    // The top point is locked in the universal table.
    w.MSFlexGridCal_Click(1, 2);
    EXPECT_FALSE(w.editorShown());
    EXPECT_EQ(status.panelText(kPanelStatus), "This value must be = 100%.");
    // The zero point's Flow% has no upper bound; 700 % does not fit its register.
    w.MSFlexGridCal_Click(32, 2);
    ASSERT_TRUE(w.editorShown());
    QTest::keyClicks(w.txtEditPara(), "700");
    QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
    settle();
    EXPECT_EQ(w.cellText(32, 2), "700.00");
    EXPECT_EQ(w.cellText(32, 3), "3500.0");
    const qsizetype from = line.wire().size();
    w.cmdFunction(0)->click();
    settle();
    EXPECT_EQ(line.wire().size(), from);
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Point 1 cannot be written: its values must lie within 0 to 65535; Write Flow Table Failed.");
    EXPECT_TRUE(w.cmdFunction(0)->isEnabled());
}

TEST_F(StrevixTableWindow, AMissingShapePictureLeavesTheBoxEmptyAndTheShapeSwitched)
{
    shell().gsBaseDir = dir.path();  // no pictures here
    frmStrevix& w = open();
    w.togVessel(kElemRectWeir)->click();
    settle();
    EXPECT_TRUE(w.togVessel(kElemRectWeir)->isChecked());
    EXPECT_TRUE(w.picShape()->pixmap().isNull());
    EXPECT_EQ(w.labParameter(2)->text(), "CWidth b(m):");
    EXPECT_EQ(w.txtParameter(2)->text(), "0.500");
    EXPECT_NE(w.cboFlowMax()->text(), "500.0");  // Absolute: the weir's flow at the top head
    EXPECT_EQ(w.cellText(16, 1), "0.826");       // evenly spaced heads
}

TEST_F(StrevixTableWindow, AnElementDimensionOutsideItsLimitsIsRefusedAndTheTableKeepsItsFlows)
{
    frmStrevix& w = open();
    // Typed as a person does: a click into the field, the old text selected, the number, Enter.
    const auto type = [&](QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), box);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), text);
        test::pressKey(Qt::Key_Return);
        settle();
    };
    struct Case {
        int16_t shape;
        int field;
        QString typed;
        QString refusal;
    };
    const Case cases[] = {
        {kElemFlume, 2, "0", "Throad b(m) must be >= 0.001 and <= 65.535"},
        {kElemVNotch, 4, "180", "Angle must be >= 20.00 and <= 100.00"},
    };
    for (const Case& c : cases) {
        const std::string name = c.typed.toStdString();
        w.togVessel(c.shape)->click();
        settle();
        ASSERT_TRUE(w.togVessel(c.shape)->isChecked()) << name;
        const QString before = w.txtParameter(c.field)->text();
        const QString flowMax = w.cboFlowMax()->text();
        const QStringList top = row(w, 1);
        const QStringList middle = row(w, 16);
        const qsizetype from = line.wire().size();
        type(w.txtParameter(c.field), c.typed);
        EXPECT_EQ(status.panelText(kPanelStatus), c.refusal) << name;
        EXPECT_EQ(w.txtParameter(c.field)->text(), before) << name;
        EXPECT_EQ(w.cboFlowMax()->text(), flowMax) << name;
        EXPECT_EQ(row(w, 1), top) << name;
        EXPECT_EQ(row(w, 16), middle) << name;
        EXPECT_EQ(line.wire().size(), from) << name;
        EXPECT_TRUE(w.txtParameter(c.field)->isEnabled()) << name;
    }
    // A dimension within the limits is taken: the flume's narrower throat gives less flow.
    w.togVessel(kElemFlume)->click();
    settle();
    const double flowMax = LeadingNumber(w.cboFlowMax()->text());
    type(w.txtParameter(2), "0.25");
    EXPECT_EQ(w.txtParameter(2)->text(), "0.250");
    EXPECT_FALSE(status.panelText(kPanelStatus).contains("must be"));
    EXPECT_GT(LeadingNumber(w.cboFlowMax()->text()), 0);
    EXPECT_LT(LeadingNumber(w.cboFlowMax()->text()), flowMax);
}

// The boxes of the universal table as a keyboard edits them, keys on the focused box: Ctrl+A
// selects the text, a typed letter or "-" stays out, a typed "," goes in as the decimal mark
// ".", a paste with a letter or "-" is refused whole and one without is taken whole (its line
// end aside), and Enter takes the entry and moves on.
TEST_F(StrevixTableWindow, EveryBoxTakesKeysAndPastesByItsKeyRule)
{
    frmStrevix& w = open();
    struct Case {
        const char* name;
        QLineEdit* box;
        const char* typed;
        const char* refused;  // pasted, and refused whole
        const char* pasted;
        const char* kept;
        const char* taken;
    };
    const Case cases[] = {
        {"Low Level", w.txtParameter(0), "2x-", "-.5a", ".5", "2.5", "2.500"},
        {"Hi Level", w.txtParameter(1), "0,", "x3\r\n", "3\r\n", "0.3", "0.300"},
        {"Flow Max", w.cboFlowMax(), "4-", "0x0", "00", "400", "400.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::clickInto(c.box);
        ASSERT_EQ(QApplication::focusWidget(), c.box);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(c.box->selectedText(), c.box->text());
        test::typeKeys(QString::fromLatin1(c.typed));
        const QString typed = c.box->text();
        QApplication::clipboard()->setText(QString::fromLatin1(c.refused));
        test::pressKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), typed);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        test::pressKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.kept));
        test::pressKey(Qt::Key_Return);
        settle();
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.taken));
        EXPECT_NE(QApplication::focusWidget(), c.box) << "Enter moves on";
    }
}

// A paste that the box's key rule refuses whole leaves the box as it was, so leaving it marks,
// writes and computes nothing. In feet the levels' texts are not the unit's millimetres to the
// last digit, so a level taken again would be written; in gallons a second the flow maximum's
// text is not the table's flow maximum to the last digit, so it would be taken again too.
TEST_F(StrevixTableWindow, APasteRefusedWholeChangesNothing)
{
    params().gdDistFactor = 3.28084;
    frmStrevix& w = open();
    ASSERT_TRUE(test::chooseWithMouse(w.cboUnit(0), "Gallon (G)"));
    settle();
    const double flowMax = w.logic().state().FlowTable(tables::kTopPoint, 2);
    struct Case {
        const char* name;
        QLineEdit* box;
    };
    const Case cases[] = {
        {"Low Level", w.txtParameter(0)},
        {"Hi Level", w.txtParameter(1)},
        {"Flow Max", w.cboFlowMax()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = c.box->text();
        test::clickInto(c.box);
        ASSERT_EQ(QApplication::focusWidget(), c.box);
        const qsizetype from = line.wire().size();
        QApplication::clipboard()->setText(QStringLiteral("x-"));
        test::pressKey(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), shown);
        test::pressKey(Qt::Key_Tab);
        settle();
        EXPECT_NE(QApplication::focusWidget(), c.box);
        EXPECT_EQ(wireSince(from), QStringList());
        EXPECT_EQ(c.box->text(), shown);
        EXPECT_EQ(w.logic().state().FlowTable(tables::kTopPoint, 2), flowMax);
    }
}

// A Flow% typed into the cell of No. 2 and left by a click on "Write Flow": the cell is taken and
// checked first, then the table goes out as shown; a refused number keeps the editor and its
// focus, says why, and nothing is sent.
TEST_F(StrevixTableWindow, ACellLeftByAClickOnWriteFlowIsTakenBeforeTheWrite)
{
    struct Case {
        const char* typed;
        const char* panel;   // panel 1 afterwards
        const char* shown;   // the cell afterwards
        int written;         // point 1's Flow% in the unit (register 158); -1: nothing sent
    };
    const Case cases[] = {
        {"40", "Write Flow Table Successfully", "40.00", 4000},
        {"150", "Value must be >= 0 and <= 40", "40.00", -1},  // the points above took 40 too
    };
    frmStrevix& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTableWidget* grid = w.grid();
        const QModelIndex cell = grid->model()->index(30, 2);  // row 31: No. 2, point 1
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        settle();
        ASSERT_TRUE(w.editorShown());
        ASSERT_EQ(QApplication::focusWidget(), w.txtEditPara());
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(QString::fromLatin1(c.typed));
        const qsizetype from = line.wire().size();
        QTest::mouseClick(w.cmdFunction(0), Qt::LeftButton);
        settle();
        EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.panel));
        EXPECT_EQ(w.cellText(31, 2), QString::fromLatin1(c.shown));
        if (c.written < 0) {
            EXPECT_EQ(line.wire().size(), from) << "nothing is sent";
            EXPECT_TRUE(w.editorShown());
            EXPECT_EQ(QApplication::focusWidget(), w.txtEditPara());
        } else {
            EXPECT_TRUE(wireSince(from).contains(w6(158, c.written)));
            EXPECT_EQ(line.unit->image().value(158), c.written);
            EXPECT_FALSE(w.cmdFunction(0)->isDown());
            EXPECT_TRUE(w.cmdFunction(0)->isEnabled());
        }
    }
}

// Numbers typed into the fields, the Flow Max box and the cells are read whole, "," or "." as
// decimal mark. An entry that is no number ("2.5.1", ".")
// is refused with "Convert <entry> to decimal value failed.": nothing is sent, a field shows its
// value again, a cell (left by a click on "Write Flow") keeps its editor and the focus.
TEST_F(StrevixTableWindow, AnEntryThatIsNoNumberIsRefusedAndNothingIsSent)
{
    enum Where { LowLevel, FlowMax, FlowPercentCell };
    struct Case {
        const char* name;
        Where where;
        const char* typed;  // typed over the text; pasted when `pasted`
        bool pasted;
        const char* kept;   // what the box holds before it is left
        const char* sent;   // the frame sent; nullptr: the entry is refused
    };
    const Case cases[] = {
        {"Low Level 2.5.1", LowLevel, "2.5.1", false, "2.5.1", nullptr},
        {"Low Level .", LowLevel, ".", false, ".", nullptr},
        {"Flow Max 5.0.1", FlowMax, "5.0.1", false, "5.0.1", nullptr},
        {"Low Level 2,5 pasted", LowLevel, "2,5", true, "2.5", "01 06 00 0C 09 C4 4E 0A"},
        {"Flow% 20.1.1", FlowPercentCell, "20.1.1", false, "20.1.1", nullptr},
    };
    frmStrevix& w = open();
    QTableWidget* grid = w.grid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* box = c.where == LowLevel ? w.txtParameter(0) : c.where == FlowMax ? w.cboFlowMax() : w.txtEditPara();
        if (c.where == FlowPercentCell) {
            const QModelIndex cell = grid->model()->index(30, 2);  // row 31: No. 2, point 1
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            settle();
            ASSERT_TRUE(w.editorShown());
        } else {
            test::clickInto(box);
        }
        ASSERT_EQ(QApplication::focusWidget(), box);
        const QString before = c.where == FlowPercentCell ? w.cellText(31, 2) : box->text();
        const quint16 point1 = line.unit->image().value(158);
        if (c.pasted) {
            test::pasteOverFocused(QString::fromLatin1(c.typed));
        } else {
            test::pressKey(Qt::Key_A, Qt::ControlModifier);
            test::typeKeys(QString::fromLatin1(c.typed));
        }
        ASSERT_EQ(box->text(), QString::fromLatin1(c.kept));
        status.clear();
        const qsizetype from = line.wire().size();
        if (c.where == FlowPercentCell)
            QTest::mouseClick(w.cmdFunction(0), Qt::LeftButton);
        else
            test::pressKey(Qt::Key_Return);
        settle();
        if (c.sent) {
            EXPECT_EQ(wireSince(from), QStringList{QString::fromLatin1(c.sent)});
            EXPECT_EQ(box->text(), "2.500");
            continue;
        }
        EXPECT_EQ(status.panelText(kPanelStatus),
                  QStringLiteral("Convert ") + QString::fromLatin1(c.kept) + QStringLiteral(" to decimal value failed."));
        EXPECT_EQ(line.wire().size(), from) << "nothing is sent: " << wireSince(from).join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(158), point1);
        if (c.where == FlowPercentCell) {
            EXPECT_EQ(w.cellText(31, 2), before);
            EXPECT_TRUE(w.editorShown());
            EXPECT_EQ(QApplication::focusWidget(), w.txtEditPara());
        } else {
            EXPECT_EQ(box->text(), before);
        }
    }
}

// Low Level typed and left by Enter or Tab while another exchange waits for the unit's answer (a
// read the program started): the level is written once that exchange has ended, not refused for
// the busy line; the field shows it and the focus has moved on.
TEST_F(StrevixTableWindow, ALevelLeftWhileAnotherExchangeWaitsIsWrittenWhenItHasEnded)
{
    for (Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(int(leave));
        frmStrevix& w = open();
        QLineEdit* low = w.txtParameter(0);
        const QString typed = leave == Qt::Key_Return ? QStringLiteral("2.5") : QStringLiteral("2.6");
        const int wanted = leave == Qt::Key_Return ? 2500 : 2600;
        test::clickInto(low);
        ASSERT_EQ(QApplication::focusWidget(), low);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(typed);
        const qsizetype from = line.wire().size();
        // The key as the read's request reaches the unit, its answer awaited.
        QObject during;
        bool pressed = false;
        QObject::connect(&line.sim.log(), &sim::RequestLog::added, &during, [&pressed, leave](const sim::LogEntry&) {
            if (!std::exchange(pressed, true))
                test::pressKey(leave);
        });
        EXPECT_TRUE(ReadRegisters(1, 100, 1));
        settle();
        ASSERT_TRUE(pressed);
        const QStringList wire = wireSince(from);
        ASSERT_FALSE(wire.isEmpty());
        EXPECT_TRUE(wire.first().startsWith("01 03 00 64")) << "the read first";
        EXPECT_TRUE(wire.contains(w6(12, wanted))) << wire.join(" | ").toStdString();
        EXPECT_EQ(line.unit->image().value(12), wanted);
        EXPECT_EQ(low->text(), typed + QStringLiteral("00"));
        EXPECT_NE(QApplication::focusWidget(), low) << "the key moved on";
        w.close();
        settle();
    }
}


namespace {

// The flow transmitter window opened as "Flow" opens it, and its "Show FlowTable" clicked: the
// flow table window, active.
class FlowAndTableWindows : public StrevixTableWindow {
protected:
    void openBoth()
    {
        openStillUnit();
        shell().identity.ModelCode = 8;
        table = &line.unit->addBehaviour<sim::TableBehaviour>();
        unlock = &line.unit->addBehaviour<sim::UnlockBehaviour>();
        FlowTransmitterWindows::instance().showStrevixM();
        settle();
        flow = service->window();
        ASSERT_TRUE(flow && flow->isVisible());
        QPushButton* showTable = flow->command(StrevixCommand::FlowMax);
        ASSERT_EQ(showTable->text(), "Show FlowTable");
        QTest::mouseClick(showTable, Qt::LeftButton);
        settle();
        w = service->tableWindow();
        ASSERT_TRUE(w && w->isVisible());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        settle();
    }
    // Low Level typed as "1,8" and left by Tab (written), then clicked, Ctrl+A and `typed`.
    void typeLowLevelAgain(const QString& typed)
    {
        QLineEdit* low = w->txtParameter(0);
        test::clickInto(low);
        ASSERT_EQ(QApplication::focusWidget(), low);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(QStringLiteral("1,8"));
        test::pressKey(Qt::Key_Tab);
        settle();
        ASSERT_EQ(line.unit->image().value(12), 1800);
        ASSERT_EQ(low->text(), "1.800");
        test::clickInto(low);
        ASSERT_EQ(QApplication::focusWidget(), low);
        test::pressKey(Qt::Key_A, Qt::ControlModifier);
        test::typeKeys(typed);
    }
    // Runs `act` once, from the event loop, when the next request has reached the unit (its
    // answer awaited).
    void whileTheNextRequestWaits(std::function<void()> act)
    {
        auto once = std::make_shared<bool>(false);
        QObject::connect(&line.sim.log(), &sim::RequestLog::added, &during, [this, once, act](const sim::LogEntry&) {
            if (!std::exchange(*once, true))
                QTimer::singleShot(0, &during, act);
        });
    }

    QObject during;
    frmStrevixM* flow = nullptr;
    frmStrevix* w = nullptr;
};

}  // namespace

// Low Level typed again ("1.9") and the flow table window left for the flow transmitter window
// while another exchange waits for the unit (a diagnostics tick): the field's check waits for the
// line. A window manager's focus change that comes late activates the flow table window once
// more before the flow transmitter window is active for good: the field keeps "1.9", and its
// check writes 1900 when the exchange has ended.
TEST_F(FlowAndTableWindows, ALevelLeftWhileTheLineIsBusyKeepsItsEntryThroughALateActivation)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    ASSERT_NO_FATAL_FAILURE(typeLowLevelAgain(QStringLiteral("1.9")));
    const qsizetype from = line.wire().size();
    whileTheNextRequestWaits([this] {
        QApplication::setActiveWindow(flow);
        QApplication::setActiveWindow(w);
        QApplication::setActiveWindow(flow);
    });
    EXPECT_TRUE(ReadRegisters(1, 100, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wireSince(from).contains(w6(12, 1900)); }, 5000))
        << wireSince(from).join(" | ").toStdString();
    settle();
    EXPECT_EQ(line.unit->image().value(12), 1900);
    EXPECT_EQ(w->txtParameter(0)->text(), "1.900");
}

// The flow transmitter window activated by the window manager (its activation reads register
// 12) and its "Read All Parameters" clicked while that read waits for the unit: the Read All runs
// when the read has ended, and reads the unit as it always does: Total Mode as the unit holds it,
// its rows shown, nothing written.
TEST_F(FlowAndTableWindows, AReadAllClickedWhileTheActivationReadsRunsAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(openBoth());
    const int totalMode = line.unit->image().value(93);
    QPushButton* readAll = flow->command(StrevixCommand::ReadAll);
    ASSERT_TRUE(readAll->isEnabled());
    const qsizetype from = line.wire().size();
    whileTheNextRequestWaits([readAll] { QTest::mouseClick(readAll, Qt::LeftButton); });
    QApplication::setActiveWindow(flow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wireSince(from).contains(frame(3, 93, 1)) && readAll->isEnabled(); }, 5000))
        << wireSince(from).join(" | ").toStdString();
    settle();

    const QStringList wire = wireSince(from);
    EXPECT_EQ(wire.first(), frame(3, 12, 1)) << "the activation's read first: " << wire.join(" | ").toStdString();
    EXPECT_FALSE(history().contains("Reading of Total Mode failed.")) << history().join(" | ").toStdString();
    EXPECT_FALSE(history().contains("Reading of Total Mode failed. Error")) << history().join(" | ").toStdString();
    EXPECT_EQ(flow->cboParameter(StrevixMLogic::TotalMode)->currentIndex(), totalMode & 1);
    EXPECT_TRUE(flow->cboParameter(StrevixMLogic::ResetMode)->isVisible());
    EXPECT_EQ(line.unit->image().value(93), totalMode);
    for (const QString& f : wire)
        EXPECT_FALSE(f.startsWith("01 06")) << "nothing written: " << f.toStdString();
}
