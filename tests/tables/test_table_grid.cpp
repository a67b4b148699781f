// The grid and cell editor that the vessel and head-to-flow windows share, on its own in a bare
// window: the keys that walk the cells (the flow window's arrows and Tab are not walked
// elsewhere), a scroll by the user that takes the edit and parks the editor, and the
// engineering space check filling its boxes in order.

#include "Installed.h"

#include "tables/TableGrid.h"
#include "tables/VesselTable.h"
#include "tables/VolumeUnits.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

namespace {

struct TableGridTest : ::testing::Test {
    ScopedVirtualClock clock;
    ScopedStatus status;
    QWidget window;
    VesselState s;
    int busy = 0;
    TableGrid* grid = nullptr;
    int taken = 0;

    // Levels 5 m and 1 m: the universal table as the flow window opens it (the top at 100 %), or
    // a cylinder of 2 m computed.
    void build(int16_t shape)
    {
        s.VesselID = shape;
        s.LowLevel = 5000;
        s.HiLevel = 1000;
        if (shape == kUniversalTable) {
            s.table(kTopPoint, 2) = 1000;
            ResetTableToTop(s);
        } else {
            s.ParamValue = {5000, 1000, 6000, 1000, 2000, 0, 0};
            s.UnitFactor = 1;
            ASSERT_EQ(CalcVolumeTable(s), QString());
        }
        window.resize(800, 500);
        grid = new TableGrid(s, CommitCell, busy, &window);
        grid->onCellTaken = [this] { ++taken; };
        grid->fill({QStringLiteral("Pt"), QStringLiteral("Head"), QStringLiteral("Flow%"), QStringLiteral("Flow")});
        window.show();
        QApplication::processEvents();
    }
    void open(int row, int column)
    {
        grid->scrollTo(grid->model()->index(row - 1, column));
        grid->setEditCell(row, column);
        grid->openEditor();
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(grid->editor(), key);
        QApplication::processEvents();
    }
};

TEST_F(TableGridTest, KeysWalkTheCellsWithinTheTable)
{
    struct Step {
        Qt::Key key;
        int row;
        int column;
    };
    // The arrows: up to row 2, down to row 32, columns 1 to 3. Enter and Tab: the next column,
    // then column 1 of the row above, up to the last cell of the row that ends the walk.
    const struct {
        int lastRowByEnter;
        std::vector<Step> steps;
    } cases[] = {
        {1,
         {{Qt::Key_Up, 2, 1},    {Qt::Key_Up, 2, 1},     {Qt::Key_Left, 2, 1},   {Qt::Key_Right, 2, 2},
          {Qt::Key_Right, 2, 3}, {Qt::Key_Right, 2, 3},  {Qt::Key_Return, 1, 1}, {Qt::Key_Tab, 1, 2},
          {Qt::Key_Return, 1, 3}, {Qt::Key_Return, 1, 3}, {Qt::Key_Down, 2, 3},  {Qt::Key_Left, 2, 2}}},
        {2,
         {{Qt::Key_Up, 2, 1}, {Qt::Key_Return, 2, 2}, {Qt::Key_Tab, 2, 3}, {Qt::Key_Return, 2, 3},
          {Qt::Key_Tab, 2, 3}}},
    };
    build(kUniversalTable);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastRowByEnter);
        grid->setLastRowByEnter(c.lastRowByEnter);
        open(3, 1);
        int n = 0;
        for (const Step& step : c.steps) {
            press(step.key);
            EXPECT_EQ(grid->editRow(), step.row) << "step " << n;
            EXPECT_EQ(grid->editColumn(), step.column) << "step " << n;
            EXPECT_TRUE(grid->editorShown()) << "step " << n;
            EXPECT_EQ(grid->editor()->text(), grid->cellText(step.row, step.column)) << "step " << n;
            ++n;
        }
    }
    open(31, 2);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(grid->editRow(), 32);
}

// Scrolling the grid leaves the cell: a changed number is taken (after the pause, with the
// window marked busy meanwhile) and the editor is parked; while the window is busy, or once it
// is closing, a scroll parks it without taking anything.
TEST_F(TableGridTest, AScrollByTheUserTakesTheEditAndParksTheEditor)
{
    build(kCylinder);
    const auto number = [this](int row) { return grid->cellText(row, 2).toDouble(); };
    const QString before = grid->cellText(20, 2);
    const QString typed = QString::number((number(19) + number(20)) / 2, 'f', 2);
    ASSERT_NE(typed, before);

    for (const bool held : {true, false}) {
        SCOPED_TRACE(held);
        open(20, 2);
        ASSERT_TRUE(grid->editorShown());
        grid->editor()->selectAll();
        QTest::keyClicks(grid->editor(), typed);
        busy = held ? 1 : 0;
        QScrollBar* bar = grid->verticalScrollBar();
        bar->setValue(bar->value() == 0 ? 1 : 0);
        QApplication::processEvents();
        EXPECT_FALSE(grid->editorShown());
        EXPECT_EQ(taken, held ? 0 : 1);
        EXPECT_EQ(grid->cellText(20, 2), held ? before : typed);
        EXPECT_EQ(busy, held ? 1 : 0);
    }

    grid->setClosed();
    open(21, 2);
    QTest::keyClicks(grid->editor(), QStringLiteral("1"));
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(bar->value() == 0 ? 1 : 0);
    QApplication::processEvents();
    EXPECT_EQ(taken, 1);
}

// "Calculate" puts the volume, the material and the volume percentage into their own boxes.
TEST(SpaceCheckStripTest, FillsVolumeMaterialAndPercentInTheirBoxes)
{
    ScopedStatus status;
    VesselState s;
    s.VesselID = kCylinder;
    s.LowLevel = 5000;
    s.HiLevel = 1000;
    s.ParamValue = {5000, 1000, 6000, 1000, 2000, 0, 0};
    s.UnitFactor = 1;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    ApplyFsvSteps(s, false, false);

    QWidget window;
    SpaceCheckStrip strip;
    strip.build(&window, 0);
    strip.txtAdv[0]->setText(QStringLiteral("5"));
    strip.cmdAdv_Click(s);
    EXPECT_EQ(strip.txtAdv[1]->text(), "6.3");
    EXPECT_EQ(strip.txtAdv[2]->text(), "0.000");
    EXPECT_EQ(strip.txtAdv[3]->text(), "33.33");
    for (const std::size_t i : {1, 2, 3})
        EXPECT_TRUE(strip.txtAdv[i]->isReadOnly()) << i;

    s.MaxVolume = 0;
    strip.cmdAdv_Click(s);
    EXPECT_EQ(status.history(1).last(), "Calculate Vol after Changing Space Failed");
    EXPECT_EQ(strip.txtAdv[1]->text(), "");
}

}  // namespace
