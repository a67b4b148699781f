// The head-to-flow window "Flow" against the simulator on a pty: opening on the universal table,
// the cell editor's rules, the unit and FSV boxes, the level entry written at once, and the
// table written into the unit (the frames in order, the verification box, a unit never ready)
// and read back into a window opened again; a stored record that names a vessel shape.

#include "RecordingTransferWindow.h"
#include "VesselWindowFixture.h"

#include "faults.h"
#include "platform/system/Database.h"
#include "tables/FlowTable.h"
#include "tables/FlowWindowRules.h"
#include "tables/TableTransfer.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

namespace {

const QString kFlowPause = QStringLiteral("01 06 00 64 01 00 C9 85");

struct FlowWindow : VesselWindow {
    // The unit at version 5.80 with its span and flow unit, and the window as Setup > "Flow"
    // opens it.
    frmFlow& openFlow(int lowLevel = 5000, int hiLevel = 1000, int unit = 0, quint16 version = 580)
    {
        openSpanUnit(lowLevel, hiLevel, unit, version);
        return showFlow();
    }
    frmFlow& showFlow()
    {
        VolumeAndFlowTables::instance().showFlow();
        settle();
        frmFlow* w = service->flowWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    void closeFlow()
    {
        service->flowWindow()->close();
        settle();
    }

    // Opens the editor on a cell, types and presses Enter.
    static void typeInCell(frmFlow& w, int row, int column, const QString& text)
    {
        clickCell(w, row, column);
        ASSERT_TRUE(w.editorShown()) << row << "," << column;
        w.txtEditPara()->selectAll();
        QTest::keyClicks(w.txtEditPara(), text);
        QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
        settle();
    }
    void clickButton(frmFlow& w, int index)
    {
        ASSERT_TRUE(w.cmdFunction(index)->isEnabled()) << index;
        w.cmdFunction(index)->click();
        settle();
    }
    QStringList fromFirstPause() const
    {
        const QStringList wire = line.wire();
        const qsizetype at = wire.indexOf(kFlowPause);
        return at < 0 ? QStringList() : wire.mid(at);
    }
};

// An open Quick Start screen that also keeps the list entries other windows select.
class QuickStartLists final : public QuickStartScreens {
public:
    QuickStartLists() : previous_(QuickStartScreens::setInstance(this)) { shell().gFormOpen[0] = 1; }
    ~QuickStartLists() override { QuickStartScreens::setInstance(previous_); }
    void showQuickStart() override {}
    void showOutputAdjust() override {}
    void showAdvSonar() override {}
    void unloadQuickStart() override {}
    void reReadRow(int) override {}
    void setRowText(int, const QString&) override {}
    void setRowListIndex(int row, int index) override { lists << QStringLiteral("%1=%2").arg(row).arg(index); }
    void loadFlowParameters(int16_t) override {}
    QStringList lists;

private:
    QuickStartScreens* previous_;
};

QStringList Repeated(const QString& text, int times, const QString& last)
{
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << text;
    return out << last;
}

}  // namespace

TEST_F(FlowWindow, OpensOnTheUniversalTableWithTheGraphOnTheDiagonal)
{
    frmFlow& w = openFlow();
    EXPECT_EQ(w.windowTitle(), "Flow");
    EXPECT_EQ(shell().gFormOpen[49], 49);
    EXPECT_EQ(shell().ActiveFrmNo, 49);
    EXPECT_EQ(w.frame(3)->title(), "Flow Type");
    EXPECT_TRUE(w.togVessel(kUniversalTable)->isChecked());
    EXPECT_EQ(w.togVessel(kUniversalTable)->text(), "Universal Method");
    for (int16_t shape = 0; shape <= 4; ++shape)
        EXPECT_TRUE(w.togVessel(shape)->isHidden()) << shape;
    EXPECT_EQ(w.labParameter(0)->text(), "Low Level (m): ");
    EXPECT_EQ(w.labParameter(1)->text(), "Hi Level (m): ");
    EXPECT_EQ(w.txtParameter(0)->text(), "5.000");
    EXPECT_EQ(w.txtParameter(1)->text(), "1.000");
    EXPECT_TRUE(w.frame(1)->isHidden());
    EXPECT_EQ(w.labMeasure(0)->text(), "Flow Unit: ");
    EXPECT_EQ(w.cboMeasure(0)->currentText(), "Cubic Metre (Cm)");
    EXPECT_EQ(w.labMeasure(3)->text(), "FSV (Cm): ");
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "100.0");
    EXPECT_TRUE(w.cboMeasure(1)->isHidden());
    EXPECT_TRUE(w.cboMeasure(2)->isHidden());
    EXPECT_EQ(w.cmdFunction(2)->text(), "Write Flow");
    EXPECT_EQ(w.cmdFunction(3)->text(), "Read Flow");
    EXPECT_EQ(w.cmdFunction(4)->text(), "Hide Graph");
    for (const int hidden : {0, 1, 5, 6})
        EXPECT_TRUE(w.cmdFunction(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(w.cmdFunction(2)->isEnabled());
    EXPECT_TRUE(w.cmdFunction(3)->isEnabled());
    EXPECT_FALSE(w.cmdAdv()->isVisible());

    EXPECT_EQ(w.cellText(0, 1), "Head (m)");
    EXPECT_EQ(w.cellText(0, 2), "  Flow%");
    EXPECT_EQ(w.cellText(0, 3), "   Flow (Cm)");
    EXPECT_EQ(column(w, 1), Repeated("4.000", 31, "0.000"));
    EXPECT_EQ(column(w, 2), Repeated("100.00", 31, "0.00"));
    EXPECT_EQ(column(w, 3), Repeated("100.0", 31, "0.0"));
    EXPECT_FALSE(w.rowHidden(1));

    // The graph: one straight line from the bottom-left corner to the top-right corner.
    EXPECT_TRUE(w.picCal()->isVisible());
    EXPECT_FALSE(w.picShape()->isVisible());
    for (const QLineF& l : w.picCal()->curve().trace) {
        if (l.length() > 0) {
            EXPECT_EQ(l, QLineF(0, 3800, 3800, 0));
        }
    }
    EXPECT_EQ(w.labPic(3)->text(), "4.000 m");
}

// The unit register at opening: a code of the list selects its entry, any other the first
// entry without a message; the first selection only recomputes the flows.
TEST_F(FlowWindow, TheUnitRegisterSelectsTheFlowUnit)
{
    const struct {
        int code;
        const char* entry;
        const char* fsvLabel;
    } cases[] = {{5, "Gallon (G)", "FSV (G): "}, {6, "Cubic Metre (Cm)", "FSV (Cm): "}};
    for (const auto& c : cases) {
        frmFlow& w = openFlow(5000, 1000, c.code);
        EXPECT_EQ(w.cboMeasure(0)->currentText(), c.entry) << c.code;
        EXPECT_EQ(w.labMeasure(3)->text(), c.fsvLabel) << c.code;
        EXPECT_EQ(w.cboMeasure(3)->currentText(), "100.0") << c.code;
        EXPECT_EQ(panel(), "") << c.code;
        closeFlow();
    }
}

// The editor over the universal table: the cell rule's messages, the bounds, the spreading of a
// Flow% typed for points whose head is not set, a head resetting the points above it, and the
// Enter walk that stops in row 1.
TEST_F(FlowWindow, TheCellEditorKeepsTheRulesOfTheUniversalTable)
{
    frmFlow& w = openFlow();
    struct Case {
        int row;
        int column;
        const char* typed;  // nullptr: a click only
        const char* status;
        QStringList flowPercent;  // column 2 afterwards, rows 1 to 32
        QStringList head;         // column 1 afterwards
    };
    const QStringList fresh2 = Repeated("100.00", 31, "0.00");
    const QStringList fresh1 = Repeated("4.000", 31, "0.000");
    QStringList half = Repeated("50.00", 30, "0.00");
    half.prepend("100.00");
    QStringList headSet = fresh1;
    headSet[30] = "1.000";
    QStringList halfThenTop = Repeated("100.00", 30, "50.00");
    halfThenTop << "0.00";
    const Case cases[] = {
        {1, 1, nullptr, "This value must be = LowLevel - HiLevel.", fresh2, fresh1},
        {1, 2, nullptr, "This value must be = 100%.", fresh2, fresh1},
        {1, 3, nullptr, "This value must be = FSV.", fresh2, fresh1},
        {32, 1, nullptr, "This value must be = 0.", fresh2, fresh1},
        {31, 1, "5", "Value must be >= 0 and <= 4", fresh2, fresh1},
        {31, 2, "50", "", half, fresh1},
        {31, 1, "1", "", halfThenTop, headSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(c.row).arg(c.column).toStdString());
        if (c.typed) {
            typeInCell(w, c.row, c.column, QString::fromLatin1(c.typed));
        } else {
            clickCell(w, c.row, c.column);
            EXPECT_FALSE(w.editorShown());
        }
        EXPECT_EQ(panel(), QString::fromLatin1(c.status));
        EXPECT_EQ(column(w, 2), c.flowPercent);
        EXPECT_EQ(column(w, 1), c.head);
    }
    EXPECT_EQ(w.cellText(31, 3), "50.0");
    EXPECT_EQ(w.cellText(30, 3), "100.0");

    // Enter walks from point 0 upwards and stops at the last cell of row 1.
    clickCell(w, 2, 3);
    QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
    settle();
    EXPECT_EQ(QPair(w.editorRow(), w.editorColumn()), QPair(1, 1));
    QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
    QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
    QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
    settle();
    EXPECT_EQ(QPair(w.editorRow(), w.editorColumn()), QPair(1, 3));
}

// The FSV entry sets every flow from its percentage; a unit change keeps the physical flow
// until the main window is clicked, after which it only relabels; the write refuses an FSV
// above 99999.9 with its box.
TEST_F(FlowWindow, FsvAndUnitBoxesMoveTheFlows)
{
    frmFlow& w = openFlow();
    typeInCell(w, 31, 2, "50");
    enter(w.cboMeasure(3), "250");
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "250.0");
    EXPECT_EQ(w.cellText(31, 3), "125.0");
    EXPECT_EQ(w.cellText(1, 3), "250.0");

    w.cboMeasure(0)->setCurrentIndex(2);  // Litre
    settle();
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "250000.0");
    EXPECT_EQ(w.cellText(31, 3), "125000.0");
    EXPECT_EQ(w.cellText(31, 2), "50.00");
    EXPECT_EQ(w.cellText(0, 3), "   Flow (L)");

    w.markClicked();
    w.cboMeasure(0)->setCurrentIndex(0);
    settle();
    EXPECT_EQ(w.labMeasure(3)->text(), "FSV (Cm): ");
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "250000.0");
    EXPECT_EQ(w.cellText(31, 3), "125000.0");

    line.sim.log().clear();
    prompts.expectMessage(Prompts::OK, "Full Scale Value must be <= 99999.9\r\nPlease change the setting and try again",
                          kInvalidFsvTitle);
    clickButton(w, 2);
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_TRUE(w.cmdFunction(2)->isEnabled());
}

TEST_F(FlowWindow, BeforeVersion394WriteAndReadStayDisabled)
{
    for (const quint16 version : {393, 394}) {
        shell().gbyAccessPriority = 7;
        frmFlow& w = openFlow(5000, 1000, 0, version);
        EXPECT_EQ(w.cmdFunction(2)->isEnabled(), version >= 394) << version;
        EXPECT_EQ(w.cmdFunction(3)->isEnabled(), version >= 394) << version;
        EXPECT_TRUE(w.cmdAdv()->isVisible());
        w.cmdFunction(4)->click();  // every button ends by enabling them by the same rule
        settle();
        EXPECT_EQ(w.cmdFunction(2)->isEnabled(), version >= 394) << version;
        EXPECT_EQ(w.cmdFunction(4)->text(), "Show Graph");
        closeFlow();
    }
}

// A Low Level the boxes' 200 m limit lets through but register 12 cannot hold (above 65.535 m),
// typed into the focused box and left by a click on the window's write button: the vessel and
// the head-to-flow windows refuse it before anything is sent, with the limit in the window's
// unit; the box keeps the focus and the write does not act.
TEST_F(FlowWindow, ALevelItsRegisterCannotHoldIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        bool flow; // the head-to-flow window, else the vessel window
        double distFactor;
        const char* typed;
        const char* status;
        const char* shown;
    };
    const Case cases[] = {
        {false, 1.0, "200", "LowLevel must be <= 65.535 m", "5.000"},
        {false, 3.28084, "656", "LowLevel must be <= 215.010 ft", "16.404"},
        {true, 1.0, "200", "LowLevel must be <= 65.535 m", "5.000"},
        {true, 3.28084, "656", "LowLevel must be <= 215.010 ft", "16.404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flow ? "head-to-flow " : "vessel ") + c.typed);
        params().gdDistFactor = c.distFactor;
        TableWindow& w = c.flow ? static_cast<TableWindow&>(openFlow()) : static_cast<TableWindow&>(open());
        QLineEdit* low = w.txtParameter(0);
        clickInto(low);
        ASSERT_EQ(QApplication::focusWidget(), low);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
        line.sim.log().clear();
        ASSERT_TRUE(w.cmdFunction(2)->isEnabled());
        QTest::mouseClick(w.cmdFunction(2), Qt::LeftButton);
        settle();
        EXPECT_EQ(line.wire(), QStringList{});
        EXPECT_EQ(line.unit->image().value(12), 5000);
        EXPECT_EQ(panel(), QString::fromLatin1(c.status));
        EXPECT_EQ(low->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(QApplication::focusWidget(), low);
        w.close();
        settle();
    }
}

// A LowLevel typed in the box goes to register 12 at once, shows on an open Quick Start screen,
// and moves the points not filled yet; refused levels write nothing.
TEST_F(FlowWindow, LevelEntryIsWrittenAtOnceAndMovesTheUnfilledPoints)
{
    QuickStartRows quickStart;
    shell().gFormOpen[0] = 1;
    frmFlow& w = openFlow();
    typeInCell(w, 31, 1, "1");  // point 1's head is filled
    struct Case {
        const char* typed;
        QStringList frames;
        const char* status;
        const char* shown;
    };
    const Case cases[] = {
        {"0.5", {}, "LowLevel must be > HiLevel", "5.000"},
        {"65.536", {}, "LowLevel must be <= 65.535 m", "5.000"},
        {"4.5", {"01 06 00 0C 11 94 44 36"}, "", "4.500"},
    };
    for (const Case& c : cases) {
        line.sim.log().clear();
        enter(w.txtParameter(0), QString::fromLatin1(c.typed));
        EXPECT_EQ(line.wire(), c.frames) << c.typed;
        EXPECT_EQ(panel(), QString::fromLatin1(c.status)) << c.typed;
        EXPECT_EQ(w.txtParameter(0)->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    EXPECT_EQ(quickStart.rows, QStringList({"0=4.500"}));
    QStringList heads = Repeated("3.500", 30, "1.000");
    heads << "0.000";
    EXPECT_EQ(column(w, 1), heads);
    EXPECT_EQ(w.labPic(3)->text(), "3.500 m");
}

// "Write Flow" of a filled table: the frames in order, the table stored in the unit, the
// settings record of type 2; then a window opened again reads the same grid back.
TEST_F(FlowWindow, WriteFlowSendsTheSequenceAndReadFlowBringsTheTableBack)
{
    frmFlow& w = openFlow();
    typeInCell(w, 31, 2, "20");
    typeInCell(w, 31, 1, "1");
    typeInCell(w, 30, 2, "45");
    typeInCell(w, 30, 1, "2.5");
    enter(w.cboMeasure(3), "80");
    const QStringList heads = column(w, 1);
    const QStringList percents = column(w, 2);
    const QStringList flows = column(w, 3);
    ASSERT_EQ(flows[30], "16.0");
    QuickStartLists quickStart;

    line.sim.log().clear();
    clickButton(w, 2);
    EXPECT_EQ(panel(), "Write Flow Table Successfully");
    const QStringList wire = fromFirstPause();
    ASSERT_EQ(wire.size(), 1 + 1 + 1 + 1 + 62 + 2 + 1 + 1 + 4) << wire.join('\n').toStdString();
    EXPECT_EQ(wire[1], "01 06 00 65 5A C3 E3 24");
    EXPECT_EQ(wire[2], "01 03 00 65 00 01 94 15");
    EXPECT_TRUE(wire[3].startsWith("01 03 07 E8 00 01"));  // register 2024, the offset flag
    EXPECT_TRUE(wire[4].startsWith("01 06 00 9B 00 00"));  // point 0's head
    EXPECT_TRUE(wire[6].startsWith("01 06 00 9D 03 E8"));  // point 1's head, 1000 mm
    EXPECT_TRUE(wire[7].startsWith("01 06 00 9E 07 D0"));  // point 1's Flow%, 20.00 %
    EXPECT_TRUE(wire[66].startsWith("01 06 00 D9 00 00"));  // FSV x 10 = 800: high word
    EXPECT_TRUE(wire[67].startsWith("01 06 00 DA 03 20"));  // low word
    EXPECT_TRUE(wire[68].startsWith("01 03 00 9B 00 40"));
    EXPECT_EQ(wire[69], "01 06 00 64 21 00 D0 45");
    EXPECT_TRUE(wire[70].startsWith("01 06 00 40 00 00"));  // the flow unit
    EXPECT_EQ(wire[71], "01 06 00 13 00 00 78 0F");
    EXPECT_TRUE(wire[72].startsWith("01 06 00 0C 13 88"));
    EXPECT_TRUE(wire[73].startsWith("01 06 00 0D 03 E8"));
    for (int k = 0; k < 64; ++k)
        ASSERT_EQ(line.unit->image().value(quint16(4096 + k)), line.unit->image().value(quint16(155 + k))) << k;
    EXPECT_EQ(line.unit->image().value(4097 + 2), 2000);
    // The open Quick Start screen's display-mode row and the cached mode follow: flow.
    EXPECT_EQ(quickStart.lists, QStringList({"10=0"}));
    EXPECT_EQ(shell().identity.DisplayMode, 0);
    EXPECT_TRUE(prompts.shown().empty());
    {
        Database db;
        ASSERT_TRUE(db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly));
        const auto rows = db.query(QStringLiteral("SELECT Type, VesselID, FullValue FROM Vessel_tbl WHERE AmpSerialNo = ?"),
                                   {QStringLiteral("10231")});
        ASSERT_TRUE(rows && rows->rows.size() == 1);
        EXPECT_EQ(rows->value(0, QStringLiteral("Type")).toInt(), 2);
        EXPECT_EQ(rows->value(0, QStringLiteral("VesselID")).toInt(), 200);
        EXPECT_EQ(rows->value(0, QStringLiteral("FullValue")).toInt(), 800);
    }

    closeFlow();
    EXPECT_EQ(shell().gFormOpen[49], 0);
    frmFlow& again = showFlow();
    EXPECT_EQ(column(again, 2), Repeated("100.00", 31, "0.00"));
    clickButton(again, 3);
    EXPECT_EQ(panel(), "Read Flow Table Successfully");
    EXPECT_EQ(column(again, 1), heads);
    EXPECT_EQ(column(again, 2), percents);
    EXPECT_EQ(column(again, 3), flows);
    EXPECT_EQ(again.cboMeasure(3)->currentText(), "80.0");
}

// Register 175 (point 10's head) read back changed: the box lists that one point; Cancel ends the
// write and runs the unit again.
TEST_F(FlowWindow, AChangedReadBackListsThePointAndCancelRunsTheUnit)
{
    frmFlow& w = openFlow();
    table->setCorruptWord(175, 1);
    const QString expected = QStringLiteral("Following Point(s) Failed Data Verification, Value Read are: \r\n"
                                            "Point 11 --> Mat Level Written is 4000, Mat Level Read is 4001.\r\n"
                                            "\r\nSelect 'Retry' to Re-Write Flow, 'Cancel' to Stop Writting.\r\n");
    prompts.expectMessage(Prompts::Cancel, QString(), kVerifyBoxTitle);
    clickButton(w, 2);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text, expected);
    EXPECT_TRUE(panel().endsWith("Write Flow Table Failed.")) << panel().toStdString();
    EXPECT_EQ(line.writes().last(), qMakePair(100, 0));
    EXPECT_EQ(line.unit->image().value(100), 0);
    EXPECT_EQ(table->stores(), 0);
}

// A unit that never reports ready: Cancel restarts it and no point is written.
TEST_F(FlowWindow, NeverReadyCancelRestartsTheUnitAndWritesNoPoint)
{
    frmFlow& w = openFlow();
    table->setNeverReady(true);
    prompts.expectMessage(Prompts::Cancel, "Device is Not Ready to Write Flow Table.", kReadyBoxTitle);
    clickButton(w, 2);
    EXPECT_TRUE(line.wire().contains("01 06 00 64 80 00 A9 D5"));
    for (const auto& [reg, value] : line.writes())
        EXPECT_FALSE(reg >= 155 && reg <= 218) << reg;
    EXPECT_EQ(panel(), "Device is Not Ready to Write Flow Table; Write Flow Table Failed.");
}

// A unit that stops answering: a write ends with the step's text and runs the unit again; a
// read of the table ends at once and leaves the grid as it was.
TEST_F(FlowWindow, ASilentUnitEndsTheStepWithItsText)
{
    frmFlow& w = openFlow();
    typeInCell(w, 31, 2, "50");
    const QStringList before = column(w, 2);
    const struct {
        const char* fault;
        int button;
        const char* status;
    } cases[] = {
        {"silence@160", 2, "Write Flow% Failed; Write Flow Table Failed."},
        {"silence@4096", 3, "Read Flow Table Failed; "},
    };
    for (const auto& c : cases) {
        QString why;
        const std::optional<sim::Fault> fault = sim::Fault::parse(QString::fromLatin1(c.fault), &why);
        ASSERT_TRUE(fault) << why.toStdString();
        line.sim.faults().add(*fault);
        clickButton(w, c.button);
        EXPECT_EQ(panel(), c.status) << c.fault;
        if (c.button == 2) {
            EXPECT_TRUE(line.wire().last().startsWith("01 06 00 64 00 00")) << c.fault;
        }
        EXPECT_EQ(column(w, 2), before) << c.fault;
        line.sim.faults().clear();
    }
}

// A unit without a stored record: its table is shown and the read says so. An FSV whose high
// word does not fit a signed 32-bit number fails that step: the FSV in force stays.
TEST_F(FlowWindow, AReadWithoutARecordOrWithAnFsvOutOfRangeShowsTheTableAndFails)
{
    const struct {
        quint16 fsvHigh;
        quint16 fsvLow;
        const char* fsvShown;
        const char* flowShown;
        const char* status;
    } cases[] = {
        {0, 500, "50.0", "10.0", "No record saved in DB"},
        {40000, 0, "100.0", "20.0", "Read Flow Table Failed; Full Scale Value Read is out of range."},
    };
    for (const auto& c : cases) {
        frmFlow& w = openFlow();
        sim::RegisterImage& image = line.unit->image();
        image.setValue(4098, 1000);  // point 1: 1 m, 20 %
        image.setValue(4099, 2000);
        image.setValue(4158, c.fsvHigh);
        image.setValue(4159, c.fsvLow);
        clickButton(w, 3);
        EXPECT_EQ(panel(), c.status) << c.fsvHigh;
        EXPECT_EQ(w.cboMeasure(3)->currentText(), c.fsvShown) << c.fsvHigh;
        EXPECT_EQ(w.cellText(31, 1), "1.000") << c.fsvHigh;
        EXPECT_EQ(w.cellText(31, 2), "20.00") << c.fsvHigh;
        EXPECT_EQ(w.cellText(31, 3), c.flowShown) << c.fsvHigh;
        EXPECT_FALSE(w.txtParameter(4)->isEnabled()) << c.fsvHigh;
        closeFlow();
    }
}

// A stored record of type 2 that names the cone bottom: the read takes the shape, shows its
// dimensions from the Data database's row with the flow window's captions, and the window keeps
// their last values in the Info database; the universal button starts a fresh table again.
TEST_F(FlowWindow, AStoredConeRecordBringsTheShapeAndTheUniversalButtonEndsIt)
{
    frmFlow& w = openFlow();
    clickButton(w, 2);  // the table in the unit: FSV x 10 = 1000
    {
        Database db;
        ASSERT_TRUE(db.open(GetConnectionString(QStringLiteral("Info"))));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE Vessel_tbl SET VesselID = 2, \"5Parameter\" = 2000, "
                                           "\"6Parameter\" = 1500 WHERE Type = 2")));
    }
    clickButton(w, 3);
    EXPECT_EQ(panel(), "Read Flow Table Successfully");
    EXPECT_EQ(w.state().VesselID, 2);
    EXPECT_TRUE(w.togVessel(2)->isChecked());
    EXPECT_FALSE(w.togVessel(kUniversalTable)->isChecked());
    EXPECT_EQ(w.labParameter(4)->text(), "d (m): ");
    EXPECT_EQ(w.labParameter(5)->text(), "h1 (cone) (m): ");
    EXPECT_TRUE(w.txtParameter(5)->isVisible());
    EXPECT_EQ(w.txtParameter(5)->text(), "1.500");  // the record's value, not the shape row's
    EXPECT_FALSE(w.txtParameter(6)->isVisible());
    EXPECT_FALSE(w.frame(1)->isVisible());

    // Leaving the window stores the dimensions in the Info database, not in the Data database.
    w.close();
    settle();
    {
        Database info;
        ASSERT_TRUE(info.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly));
        const auto copy = info.query(QStringLiteral("SELECT * FROM FlowVesselShape_tbl WHERE VesselID = 2"));
        ASSERT_TRUE(copy && copy->rows.size() == 1);
        EXPECT_EQ(copy->value(0, QStringLiteral("6Parameter")).toDouble(), 1500);
    }

    frmFlow& again = showFlow();
    clickButton(again, 3);
    ASSERT_EQ(again.state().VesselID, 2);
    QTest::mouseClick(again.togVessel(kUniversalTable), Qt::LeftButton);
    settle();
    EXPECT_EQ(again.state().VesselID, kUniversalTable);
    EXPECT_TRUE(again.togVessel(kUniversalTable)->isChecked());
    EXPECT_FALSE(again.txtParameter(4)->isVisible());
    EXPECT_EQ(column(again, 2), Repeated("100.00", 31, "0.00"));
}

// A Data database without the shape rows gives "Get Shape Failed" and changes nothing.
TEST_F(FlowWindow, AShapeMissingFromTheDataDatabaseFailsPlainly)
{
    VesselState s;
    s.VesselID = 7;
    s.ParamValue = {1, 2, 3, 4, 5, 6, 7};
    ShapeSlots shown;
    const QString data = GetConnectionString(QStringLiteral("Data"));
    const QString info = GetConnectionString(QStringLiteral("Info"));
    EXPECT_EQ(GetSaveShape(s, QStringLiteral("R"), QStringLiteral("m"), false, shown, data, info), kGetShapeFailedText);
    EXPECT_EQ(GetSaveShape(s, QStringLiteral("W"), QStringLiteral("m"), false, shown, data, info), kGetShapeFailedText);
    EXPECT_EQ(s.ParamValue, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 7}));
    s.VesselID = 0;
    const QString missing = QStringLiteral("Provider=x;Data Source=") + dir.filePath(QStringLiteral("none.mdb"));
    EXPECT_EQ(GetSaveShape(s, QStringLiteral("R"), QStringLiteral("m"), false, shown, missing, info), kGetShapeFailedText);
}

// An FSV of -5 cannot be held by the two FSV words. The focused FSV box refuses a pasted "-5"
// whole, as it keeps a typed "-" out, so the FSV stays as it was. A flow table whose FSV is below
// zero all the same is refused by the write "Write Flow" runs, with its box, and nothing is sent.
TEST_F(FlowWindow, AnFsvBelowZeroIsRefusedBeforeAnythingIsSent)
{
    frmFlow& w = openFlow();
    clickInto(w.cboMeasure(3));
    const QString fsv = w.cboMeasure(3)->currentText();
    QApplication::clipboard()->setText(QStringLiteral("-5"));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    pressKey(Qt::Key_Return);
    settle();
    ASSERT_EQ(w.cboMeasure(3)->currentText(), fsv) << "a pasted negative FSV is refused whole";

    VesselState below = w.state();
    below.table(kTopPoint, 2) = -50;
    RecordingWindow window;
    TableTransfer transfer(FlowTableVariant(), below, window, nullptr);
    line.sim.log().clear();
    const QString text = "Full Scale Value must be >= 0\r\nPlease change the setting and try again\r\n\r\n";
    prompts.expectMessage(Prompts::OK, text, kInvalidFsvTitle);
    EXPECT_FALSE(transfer.WriteVolumeTable());
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown().back().text, text);
    EXPECT_TRUE(line.wire().isEmpty());
}

// A Flow% typed in the cell of point 1 and left by a click on "Write Flow": the cell is taken and
// checked first and the table goes out as shown; a refused number keeps the editor and its focus,
// says why, and nothing is sent.
TEST_F(FlowWindow, ACellLeftByAClickOnWriteFlowIsTakenBeforeTheWrite)
{
    struct Case {
        const char* typed;
        const char* panel;  // panel 1 afterwards
        const char* shown;  // the cell afterwards
        int written;        // point 1's Flow% in the unit (register 158); -1: nothing sent
    };
    const Case cases[] = {
        {"60", "Write Flow Table Successfully", "60.00", 6000},
        {"150", "Value must be >= 0 and <= 60", "60.00", -1},  // the points above took 60 too
    };
    frmFlow& w = openFlow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clickCell(w, 31, 2);
        ASSERT_TRUE(w.editorShown());
        ASSERT_EQ(QApplication::focusWidget(), w.txtEditPara());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
        line.sim.log().clear();
        QTest::mouseClick(w.cmdFunction(2), Qt::LeftButton);
        settle();
        EXPECT_EQ(panel(), QString::fromLatin1(c.panel));
        EXPECT_EQ(w.cellText(31, 2), QString::fromLatin1(c.shown));
        if (c.written < 0) {
            EXPECT_TRUE(line.wire().isEmpty()) << "nothing is sent";
            EXPECT_TRUE(w.editorShown());
            EXPECT_EQ(QApplication::focusWidget(), w.txtEditPara());
        } else {
            EXPECT_TRUE(line.writes().contains(QPair<int, int>(158, c.written)));
            EXPECT_EQ(line.unit->image().value(158), c.written);
            EXPECT_FALSE(w.cmdFunction(2)->isDown());
        }
    }
}
