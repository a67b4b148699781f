// The vessel window with real widgets offscreen, opened through its service against the
// simulator on a pty (virtual clock) and a real Info database: the set-up example on the
// cylinder, a shape change and back, cell edits with their limits, unit changes, the LowLevel
// write and the command gates.

#include "VesselWindowFixture.h"

#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "faults.h"
#include "params/ParamState.h"
#include "shell/LaterServices.h"
#include "tables/VesselService.h"
#include "tables/frmVessel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>
#include <tuple>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;


TEST_F(VesselWindow, CylinderOfTheSetUpExample)
{
    frmVessel& w = open();
    EXPECT_EQ(w.windowTitle(), "Volume");
    EXPECT_EQ(shell().gFormOpen[50], 50);
    EXPECT_EQ(line.readAddresses(), QList<int>({12, 64}));
    EXPECT_TRUE(w.togVessel(kCylinder)->isChecked());
    EXPECT_EQ(w.labParameter(0)->text(), "Low Level(m): ");
    EXPECT_EQ(w.txtParameter(0)->text(), "5.000");
    EXPECT_EQ(w.txtParameter(1)->text(), "1.000");
    EXPECT_EQ(w.labParameter(4)->text(), "d(m): ");
    EXPECT_EQ(w.txtParameter(4)->text(), "2.000");
    EXPECT_TRUE(w.labParameter(5)->isHidden());
    EXPECT_FALSE(w.txtParameter(2)->isEnabled());
    EXPECT_EQ(w.cboMeasure(0)->currentText(), "Cubic Metre (Cm)");
    EXPECT_EQ(w.cboMeasure(2)->currentText(), "1.000");

    QTest::mouseClick(w.chkEnabled(), Qt::LeftButton);
    ASSERT_TRUE(w.txtParameter(2)->isEnabled());
    enter(w.txtParameter(2), "6");
    EXPECT_EQ(w.txtParameter(2)->text(), "6.000");
    EXPECT_EQ(w.cboMeasure(1)->currentText(), "18.849");
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "18.8");
    EXPECT_EQ(w.labMeasure(3)->text(), "FSV(Cm): ");
    EXPECT_EQ(w.cellText(0, 1), "  Mat(m)");
    EXPECT_EQ(w.cellText(0, 3), "   Vol(Cm)");
    EXPECT_EQ(w.cellText(32, 0), "1");
    EXPECT_EQ(w.cellText(32, 1), "0.000");
    EXPECT_EQ(w.cellText(32, 2), "33.33");
    EXPECT_EQ(w.cellText(32, 3), "6.3");
    EXPECT_EQ(w.cellText(2, 1), "4.000");
    EXPECT_EQ(w.cellText(2, 2), "100.00");
    EXPECT_TRUE(w.rowHidden(1));
    EXPECT_FALSE(w.rowHidden(2));
    EXPECT_EQ(w.getPoints()(31, 2), w.state().table(31, 2));

    // The main window applies a model's window set: the window closes and stores its slots.
    FormServices::instance().unloadForm(frmVessel::kWindowNumber);
    settle();
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(shell().gFormOpen[50], 0);
}

TEST_F(VesselWindow, ConeAndBackRestoresTheCylindersStoredDimensions)
{
    frmVessel& w = open();
    enter(w.txtParameter(4), "3");
    const QString cylinderVolume = w.cboMeasure(1)->currentText();
    EXPECT_NE(cylinderVolume, "12.566");

    QTest::mouseClick(w.togVessel(kConeBottom), Qt::LeftButton);
    settle();
    EXPECT_TRUE(w.togVessel(kConeBottom)->isChecked());
    EXPECT_FALSE(w.togVessel(kCylinder)->isChecked());
    EXPECT_EQ(w.labParameter(5)->text(), "h1(m): ");
    EXPECT_EQ(w.txtParameter(4)->text(), "2.000");
    EXPECT_EQ(w.txtParameter(5)->text(), "1.000");
    EXPECT_EQ(w.txtParameter(2)->text(), "4.000");
    EXPECT_FALSE(w.picShape()->pixmap().isNull());

    QTest::mouseClick(w.togVessel(kCylinder), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.txtParameter(4)->text(), "3.000");
    EXPECT_TRUE(w.txtParameter(5)->isHidden());
    EXPECT_EQ(w.cboMeasure(1)->currentText(), cylinderVolume);

    // Pressing the current shape's button changes nothing and leaves it down.
    QTest::mouseClick(w.togVessel(kCylinder), Qt::LeftButton);
    EXPECT_TRUE(w.togVessel(kCylinder)->isChecked());
}

// Levels every 500 mm: row 7 (point 25) shows 12.500 between 13.000 above and 12.000 below.
TEST_F(VesselWindow, MatCellsKeepTheirNeighboursLimitsAndCommitsRedrawTheCurve)
{
    frmVessel& w = open(16000, 1000);
    ASSERT_EQ(w.cellText(6, 1), "13.000");
    ASSERT_EQ(w.cellText(7, 1), "12.500");
    ASSERT_EQ(w.cellText(8, 1), "12.000");
    ASSERT_EQ(w.cellText(7, 2), "83.33");

    struct Step {
        const char* typed;
        const char* status;
        const char* level;
        const char* percent;
        bool redrawn;
    };
    const Step steps[] = {
        {"12", "Value must be > 12 and < 13", "12.500", "83.33", false},
        {"12.75", "", "12.750", "85.00", true},
        {"12.5", "", "12.500", "83.33", true},
    };
    for (const Step& s : steps) {
        clickCell(w, 7, 1);
        ASSERT_TRUE(w.editorShown()) << s.typed;
        const int draws = w.curveDraws();
        const QLineF before = w.picCal()->curve().trace[25];
        QTest::keyClicks(w.txtEditPara(), QString::fromLatin1(s.typed));
        QTest::keyClick(w.txtEditPara(), Qt::Key_Return);
        settle();
        EXPECT_EQ(panel(), QString::fromLatin1(s.status)) << s.typed;
        EXPECT_EQ(w.cellText(7, 1), QString::fromLatin1(s.level)) << s.typed;
        EXPECT_EQ(w.cellText(7, 2), QString::fromLatin1(s.percent)) << s.typed;
        EXPECT_EQ(w.curveDraws() > draws, s.redrawn) << s.typed;
        EXPECT_EQ(w.picCal()->curve().trace[25] != before, s.redrawn) << s.typed;
        // Enter moves the editor on to the percentage of the same point.
        EXPECT_EQ(w.editorRow(), 7);
        EXPECT_EQ(w.editorColumn(), 2);
    }

    // A value typed and then abandoned by a mouse press elsewhere is not stored.
    clickCell(w, 7, 1);
    QTest::keyClicks(w.txtEditPara(), QStringLiteral("12.9"));
    QTest::mouseClick(w.txtParameter(4), Qt::LeftButton);
    settle();
    EXPECT_FALSE(w.editorShown());
    EXPECT_EQ(w.cellText(7, 1), "12.500");

    // Locked cells open nothing: the top, the high level, the low level, and any volume.
    for (const auto& [row, col, text] : {std::tuple{2, 1, ""}, std::tuple{32, 2, ""}, std::tuple{10, 3, "This value cannot be changed."}}) {
        clickCell(w, row, col);
        EXPECT_FALSE(w.editorShown()) << row << "," << col;
        EXPECT_EQ(panel(), QString::fromLatin1(text)) << row << "," << col;
    }
}

TEST_F(VesselWindow, UnitChangesRescaleTheFullScaleValueUnlessTheMainWindowWasClicked)
{
    struct Case {
        int to;
        bool clicked;
        const char* fsv;
        const char* maxVolume;
        const char* fsvLabel;
    };
    const Case cases[] = {
        {0, false, "12.6", "12.566", "FSV(Cm): "},
        {9, false, "100.0", "12566.000", "FSV(%Vol): "},
        {0, true, "12566.0", "12566.000", "FSV(Cm): "},
    };
    open(5000, 1000, 2);  // Litre
    for (const Case& c : cases) {
        // Each case on a newly loaded window.
        FormServices::instance().unloadForm(frmVessel::kWindowNumber);
        settle();
        VolumeAndFlowTables::instance().showVessel();
        settle();
        ASSERT_NE(service->window(), nullptr);
        frmVessel& w = *service->window();
        ASSERT_EQ(w.cboMeasure(3)->currentText(), "12566.0");
        ASSERT_EQ(w.cboMeasure(1)->currentText(), "12566.000");
        const QStringList percents = column(w, 2);
        if (c.clicked)
            VolumeAndFlowTables::instance().markClicked(frmVessel::kWindowNumber);
        w.cboMeasure(0)->setCurrentIndex(c.to);
        settle();
        EXPECT_EQ(w.cboMeasure(3)->currentText(), c.fsv) << c.to << c.clicked;
        EXPECT_EQ(w.cboMeasure(1)->currentText(), c.maxVolume) << c.to << c.clicked;
        EXPECT_EQ(w.labMeasure(3)->text(), c.fsvLabel) << c.to << c.clicked;
        EXPECT_EQ(column(w, 2), percents) << c.to << c.clicked;
        if (!c.clicked) {
            EXPECT_EQ(w.cellText(1, 3), QString::fromLatin1(c.fsv)) << c.to;
        }
    }
}

TEST_F(VesselWindow, LowLevelIsWrittenAtOnceAndShownOnTheQuickStartScreen)
{
    QuickStartRows quickStart;
    shell().gFormOpen[0] = 1;
    frmVessel& w = open();
    struct Case {
        const char* typed;
        QStringList frames;
        const char* status;
        const char* shown;
        int register12;
    };
    const Case cases[] = {
        {"0.5", {}, "LowLevel must be > HiLevel", "5.000", 5000},
        {"4.5", {"01 06 00 0C 11 94 44 36"}, "", "4.500", 4500},
    };
    for (const Case& c : cases) {
        line.sim.log().clear();
        enter(w.txtParameter(0), QString::fromLatin1(c.typed));
        EXPECT_EQ(line.wire(), c.frames) << c.typed;
        EXPECT_EQ(panel(), QString::fromLatin1(c.status)) << c.typed;
        EXPECT_EQ(w.txtParameter(0)->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(line.unit->image().value(12), c.register12) << c.typed;
    }
    EXPECT_EQ(quickStart.rows, QStringList({"0=4.500"}));
    EXPECT_EQ(w.state().LowLevel, 4500);
    // h2 followed the new LowLevel (Enabled is clear): 4.5 - 1.0.
    EXPECT_EQ(w.txtParameter(2)->text(), "3.500");
}

// At access level 0 "Write Volume" stays disabled whatever button is pressed; the distance table
// needs version 5.51 for its write.
TEST_F(VesselWindow, TheWriteButtonKeepsItsGatesOnEveryPath)
{
    shell().gbyAccessPriority = 0;
    frmVessel& w = open();
    EXPECT_FALSE(w.cmdFunction(2)->isEnabled());
    EXPECT_TRUE(w.cmdFunction(3)->isEnabled());
    EXPECT_TRUE(w.togVessel(kDistanceTable)->isHidden());
    QTest::mouseClick(w.cmdFunction(4), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.cmdFunction(4)->text(), "Hide Graph");
    EXPECT_FALSE(w.picCal()->isHidden());
    EXPECT_FALSE(w.cmdFunction(2)->isEnabled());

    shell().gbyAccessPriority = 7;
    shell().identity.SoftVersion = 380;
    w.Form_Activate();
    EXPECT_TRUE(w.cmdFunction(2)->isEnabled());
    ASSERT_FALSE(w.togVessel(kDistanceTable)->isHidden());
    QTest::mouseClick(w.togVessel(kDistanceTable), Qt::LeftButton);
    settle();
    EXPECT_TRUE(w.frame(2)->isHidden());
    EXPECT_EQ(w.cellText(0, 1), "RDist(m)");
    EXPECT_FALSE(w.cmdFunction(2)->isEnabled());
    QTest::mouseClick(w.cmdFunction(4), Qt::LeftButton);
    settle();
    EXPECT_FALSE(w.cmdFunction(2)->isEnabled());

    // Reading a unit without a stored record says so; the gate holds afterwards too.
    QTest::mouseClick(w.cmdFunction(3), Qt::LeftButton);
    settle();
    EXPECT_EQ(panel(), "No record saved in DB");
    EXPECT_FALSE(w.cmdFunction(2)->isEnabled());
}

// A unit that does not answer: the opening says so and computes no table; a LowLevel entry is
// not taken over.
TEST_F(VesselWindow, ASilentUnitLeavesTheSpanEmptyAndKeepsTheLowLevel)
{
    line.sim.faults().add(sim::Fault::silence().at(12));
    frmVessel& w = open();
    EXPECT_TRUE(status.history(kPanelStatus).contains("Read Low/Hi Failed"));
    EXPECT_EQ(w.txtParameter(0)->text(), "");
    EXPECT_EQ(w.txtParameter(1)->text(), "");
    EXPECT_EQ(w.cboMeasure(0)->currentIndex(), -1);
    EXPECT_EQ(w.cellText(32, 2), "");
    for (const int i : {0, 1, 4, 5})
        EXPECT_FALSE(w.cmdFunction(i)->isEnabled()) << i;
    EXPECT_TRUE(w.cmdFunction(6)->isEnabled());

    enter(w.txtParameter(0), "4.5");
    EXPECT_EQ(panel(), "Write LowLevel Failed");
    EXPECT_EQ(w.txtParameter(0)->text(), "0.000");
    EXPECT_EQ(w.state().LowLevel, 0);
}

// The cell editor moves by Enter, Tab and the arrows; the top rows and the last row stop it.
TEST_F(VesselWindow, TheCellEditorMovesByKeysWithinTheTable)
{
    frmVessel& w = open();
    struct Step {
        int clickRow;  // 0: press `key` in the editor instead
        int clickColumn;
        Qt::Key key;
        int row;
        int column;
    };
    const Step steps[] = {
        {3, 1, Qt::Key_unknown, 3, 1}, {0, 0, Qt::Key_Up, 2, 1},    {0, 0, Qt::Key_Up, 2, 1},
        {0, 0, Qt::Key_Right, 2, 2},   {0, 0, Qt::Key_Right, 2, 3}, {0, 0, Qt::Key_Return, 2, 3},
        {0, 0, Qt::Key_Left, 2, 2},    {0, 0, Qt::Key_Down, 3, 2},  {0, 0, Qt::Key_Right, 3, 3},
        {0, 0, Qt::Key_Return, 2, 1},  {0, 0, Qt::Key_Tab, 2, 2},   {31, 1, Qt::Key_Down, 32, 1},
        {0, 0, Qt::Key_Down, 32, 1},
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.clickRow > 0)
            clickCell(w, s.clickRow, s.clickColumn);
        if (s.key != Qt::Key_unknown)
            QTest::keyClick(w.txtEditPara(), s.key);
        settle();
        EXPECT_EQ(w.editorRow(), s.row) << "step " << n;
        EXPECT_EQ(w.editorColumn(), s.column) << "step " << n;
        EXPECT_TRUE(w.editorShown()) << "step " << n;
        EXPECT_EQ(w.txtEditPara()->text(), w.cellText(s.row, s.column)) << "step " << n;
        ++n;
    }
}

// Density and FSV entries on the set-up example (maximum volume 18.849 cubic metres): each moves
// the other, the table's values follow, and the calculation after an FSV entry keeps it.
TEST_F(VesselWindow, DensityAndFsvEntriesMoveEachOther)
{
    frmVessel& w = open();
    QTest::mouseClick(w.chkEnabled(), Qt::LeftButton);
    enter(w.txtParameter(2), "6");
    ASSERT_EQ(w.cboMeasure(3)->currentText(), "18.8");
    struct Case {
        int box;
        const char* typed;
        const char* density;
        const char* fsv;
        const char* lowestValue;  // row 32, 33.33 % of the FSV
    };
    const Case cases[] = {
        {3, "37.7", "2.000", "37.7", "12.6"},
        {2, "0.5", "0.500", "9.4", "3.1"},
        {3, "9.4", "0.499", "9.4", "3.1"},  // 9.4 against 9.4245 in force: taken, and kept
    };
    for (const Case& c : cases) {
        enter(w.cboMeasure(c.box), QString::fromLatin1(c.typed));
        EXPECT_EQ(w.cboMeasure(2)->currentText(), c.density) << c.typed;
        EXPECT_EQ(w.cboMeasure(3)->currentText(), c.fsv) << c.typed;
        EXPECT_EQ(w.cellText(32, 3), c.lowestValue) << c.typed;
        EXPECT_EQ(w.cellText(32, 2), "33.33") << c.typed;
        EXPECT_EQ(w.cboMeasure(1)->currentText(), "18.849") << c.typed;
    }
}

// The universal table: FSV 100.0, the curve shown, Max Volume and Density out of sight, every
// point from 1 up at the top; back on the cylinder they return and the curve stays.
TEST_F(VesselWindow, TheUniversalTableAndBack)
{
    frmVessel& w = open();
    QTest::mouseClick(w.togVessel(kUniversalTable), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.cboMeasure(3)->currentText(), "100.0");
    EXPECT_FALSE(w.picCal()->isHidden());
    EXPECT_EQ(w.cmdFunction(4)->text(), "Hide Graph");
    EXPECT_TRUE(w.frame(1)->isHidden());
    EXPECT_GE(w.cboMeasure(1)->x(), w.frame(2)->width());
    EXPECT_GE(w.cboMeasure(2)->x(), w.frame(2)->width());
    EXPECT_FALSE(w.rowHidden(1));
    for (int r = 1; r <= 31; ++r)
        EXPECT_EQ(w.cellText(r, 1), "4.000") << r;
    EXPECT_EQ(w.cellText(32, 1), "0.000");

    QTest::mouseClick(w.togVessel(kCylinder), Qt::LeftButton);
    settle();
    EXPECT_LT(w.cboMeasure(1)->x(), w.frame(2)->width());
    EXPECT_FALSE(w.frame(1)->isHidden());
    EXPECT_FALSE(w.picCal()->isHidden());
    EXPECT_EQ(w.cboMeasure(1)->currentText(), "12.566");
}

// Entries of eight digits on the set-up example (maximum volume 18.849 cubic metres) keep every
// digit: the FSV and the density are read in double precision, an FSV that differs from the one
// in force only in its eighth digit is taken, and the largest FSV is written as typed.
TEST_F(VesselWindow, EntriesOfEightDigitsKeepEveryDigit)
{
    frmVessel& w = open();
    QTest::mouseClick(w.chkEnabled(), Qt::LeftButton);
    enter(w.txtParameter(2), "6");
    ASSERT_EQ(w.cboMeasure(3)->currentText(), "18.8");
    struct Case {
        int box;
        const char* typed;
        const char* fsv;       // the FSV box afterwards
        double fsvTimes10;     // the FSV x 10 in force
        const char* density;   // the Density box afterwards
    };
    const Case cases[] = {
        {3, "8765432.1", "8765432.1", 87654321, "465034.331"},
        {3, "8765432.2", "8765432.2", 87654322, "465034.336"},  // the eighth digit alone
        {3, "9999999.9", "9999999.9", 99999999, "530532.118"},
        {2, "1234567.891", "23270370.2", 232703701.8, "1234567.891"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(w.cboMeasure(c.box), QString::fromLatin1(c.typed));
        EXPECT_EQ(w.cboMeasure(3)->currentText(), c.fsv);
        EXPECT_NEAR(w.state().table(kTopPoint, 2), c.fsvTimes10, 0.05);
        EXPECT_EQ(w.cboMeasure(2)->currentText(), c.density);
    }

    // 9999999.9 is within the write's limit and reaches the unit as 99999999.
    enter(w.cboMeasure(3), QStringLiteral("9999999.9"));
    ASSERT_EQ(w.cboMeasure(3)->currentText(), "9999999.9");
    w.cmdFunction(2)->click();
    settle();
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_EQ(panel(), "Write Volume Table Successfully");
    EXPECT_EQ(line.unit->image().value(217), 99999999 / 65536);
    EXPECT_EQ(line.unit->image().value(218), 99999999 % 65536);
}

// A value cell of the universal table carries eight digits too: its limit is the FSV as shown,
// and a value above it only in the eighth digit is refused.
TEST_F(VesselWindow, AValueCellOfEightDigitsKeepsItsLimit)
{
    frmVessel& w = open();
    QTest::mouseClick(w.togVessel(kUniversalTable), Qt::LeftButton);
    settle();
    enter(w.cboMeasure(3), QStringLiteral("8765432.1"));
    ASSERT_EQ(w.cellText(31, 3), "8765432.1");
    const struct {
        const char* typed;
        const char* panel;
        const char* cell;
    } cases[] = {
        {"8765432.2", "Value must be >= 0 and <= 8765432.1", "0.0"},
        {"8765432.1", "", "8765432.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        clickCell(w, 32, 3);
        ASSERT_TRUE(w.editorShown());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(panel(), c.panel);
        EXPECT_EQ(w.cellText(32, 3), c.cell);
    }
}

// Every opening of the window draws its shape buttons from the same pictures, also after the
// pixmap cache has let the files' pictures go (as a full cache does over a day): the style keeps
// what it draws of an icon under a name made of the picture, and those names stay for good, so
// pictures loaded afresh would add names at every opening.
TEST_F(VesselWindow, AReopenedWindowDrawsItsShapeButtonsFromTheSamePictures)
{
    const auto pictures = [](frmVessel& w) {
        std::map<QString, qint64> keys;
        for (QToolButton* b : w.findChildren<QToolButton*>()) {
            // At its own size the icon gives its picture as it is.
            const QIcon icon = b->icon();
            if (b->objectName().startsWith(QLatin1String("togVessel_")) && !icon.isNull())
                keys[b->objectName()] = icon.pixmap(icon.availableSizes().value(0)).cacheKey();
        }
        return keys;
    };
    frmVessel& first = open();
    (void)first.grab();
    const std::map<QString, qint64> before = pictures(first);
    EXPECT_EQ(before.size(), 5u);
    first.close();
    settle();
    ASSERT_EQ(service->window(), nullptr);
    QPixmapCache::clear();

    VolumeAndFlowTables::instance().showVessel();
    settle();
    frmVessel* again = service->window();
    ASSERT_NE(again, nullptr);
    (void)again->grab();
    EXPECT_EQ(pictures(*again), before);
}

// A level typed into the cell of point 25 and left by a click on "Write Volume": the cell is taken
// and checked first and the table goes out as shown; a level pasted with "," is read with it as
// decimal mark; a refused level (out of range, or no number) keeps the editor and its focus,
// says why, and nothing is sent.
TEST_F(VesselWindow, ACellLeftByAClickOnWriteVolumeIsTakenBeforeTheWrite)
{
    struct Case {
        const char* typed;
        bool pasted;
        const char* kept;   // what the editor holds before the click
        const char* panel;  // panel 1 afterwards
        const char* shown;  // the cell afterwards
        int written;        // point 25's level in mm in the unit (register 205); -1: nothing sent
    };
    const Case cases[] = {
        {"12,75", true, "12.75", "Write Volume Table Successfully", "12.750", 12750},
        {"12.75", false, "12.75", "Write Volume Table Successfully", "12.750", 12750},
        {"12", false, "12", "Value must be > 12 and < 13", "12.750", -1},
        {"12.7.5", false, "12.7.5", "Convert 12.7.5 to decimal value failed.", "12.750", -1},
        {".", false, ".", "Convert . to decimal value failed.", "12.750", -1},
    };
    frmVessel& w = open(16000, 1000);
    ASSERT_EQ(w.cellText(7, 1), "12.500");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clickCell(w, 7, 1);
        ASSERT_TRUE(w.editorShown());
        ASSERT_EQ(QApplication::focusWidget(), w.txtEditPara());
        if (c.pasted) {
            pasteOverFocused(QString::fromLatin1(c.typed));
        } else {
            pressKey(Qt::Key_A, Qt::ControlModifier);
            typeKeys(QString::fromLatin1(c.typed));
        }
        ASSERT_EQ(w.txtEditPara()->text(), QString::fromLatin1(c.kept));
        const int held = line.unit->image().value(205);
        line.sim.log().clear();
        QTest::mouseClick(w.cmdFunction(2), Qt::LeftButton);
        settle();
        EXPECT_EQ(panel(), QString::fromLatin1(c.panel));
        EXPECT_EQ(w.cellText(7, 1), QString::fromLatin1(c.shown));
        if (c.written < 0) {
            EXPECT_TRUE(line.wire().isEmpty()) << "nothing is sent";
            EXPECT_EQ(line.unit->image().value(205), held);
            EXPECT_TRUE(w.editorShown());
            EXPECT_EQ(QApplication::focusWidget(), w.txtEditPara());
        } else {
            EXPECT_TRUE(line.writes().contains(QPair<int, int>(205, c.written)));
            EXPECT_EQ(line.unit->image().value(205), c.written);
            EXPECT_FALSE(w.cmdFunction(2)->isDown());
        }
    }
}

// The largest volume the window takes (the FSV at its write limit) shows whole in the grid's
// value column, in the cells and in the cell editor that shows a cell's text while it is edited.
TEST_F(VesselWindow, TheLargestVolumeShowsWholeInTheValueColumn)
{
    frmVessel& w = open();
    QTest::mouseClick(w.togVessel(kUniversalTable), Qt::LeftButton);
    settle();
    enter(w.cboMeasure(3)->lineEdit(), QStringLiteral("9999999.9"));
    ASSERT_EQ(w.cboMeasure(3)->currentText(), "9999999.9");
    clickCell(w, 32, 3);
    ASSERT_TRUE(w.editorShown());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9999999.9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(w.cellText(32, 3), "9999999.9");

    QTableWidget* grid = w.grid();
    const QFontMetrics fm(grid->font());
    QString widest;
    for (const QString& text : column(w, 3))
        if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest))
            widest = text;
    ASSERT_EQ(widest, "9999999.9");
    // A cell draws its text inside the focus frame's margin plus one pixel on each side, less
    // the grid's own padding of one pixel at the right and the grid line.
    const int textMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    EXPECT_LE(fm.horizontalAdvance(widest), grid->columnWidth(3) - 2 * textMargin - 1 - 1);

    // The editor over the cell shows the same text whole: a line edit keeps two pixels on each
    // side of its text.
    clickCell(w, 32, 3);
    ASSERT_TRUE(w.editorShown());
    QLineEdit* editor = w.txtEditPara();
    ASSERT_EQ(editor->text(), "9999999.9");
    const QMargins m = editor->textMargins();
    const int room = editor->contentsRect().width() - m.left() - m.right() - 2 * 2;
    EXPECT_LE(QFontMetrics(editor->font()).horizontalAdvance(editor->text()), room)
        << "editor " << editor->width() << " px";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();

    // The four columns stand beside the scroll bar, within the grid, and the grid within the
    // window.
    int columns = 0;
    for (int c = 0; c < 4; ++c)
        columns += grid->columnWidth(c);
    EXPECT_LE(columns + grid->verticalScrollBar()->width(), grid->contentsRect().width());
    EXPECT_LE(grid->geometry().right(), w.rect().right());
}
