// The point editor "Turn on Volume" against the simulator on a pty (its straight-line table,
// the point read, the refused entries, the manual load of a table: pause, unlock, write, store),
// and the verification rules of the table write.

#include "VesselWindowFixture.h"

#include "faults.h"
#include "tables/EngineeringTools.h"
#include "tables/TableCompanions.h"
#include "tables/TableTransfer.h"

#include <QPushButton>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

// A table of doubles becomes register words through WordsOf; Verify then compares them with the 64
// words read back, and VerificationText words the differences for the Retry or Cancel box.
TEST(TableRules, WordsRoundHalvesToEvenAndTheBoxListsEachPointOnce)
{
    LinTable t;
    // Ties go to the even neighbour: 1234.5 becomes 1234 but 1235.5 becomes 1236, and 2500.5
    // becomes 2500. Rounding halves up would give 1235 and 2501 for the first and last.
    t(0, 0) = 1234.5;
    t(1, 0) = 1235.5;
    t(2, 1) = 2500.5;
    t(kTopPoint, 2) = 70000;
    const TableWords words = WordsOf(t);
    EXPECT_EQ(words.level[0], 1234);
    EXPECT_EQ(words.level[1], 1236);
    EXPECT_EQ(words.percent[2], 2500);
    EXPECT_EQ(words.fsv, 70000);

    // The block read back holds level and percent in turn for 31 points, so point n has its level
    // at 2(n - 1) and its percent right after it.
    std::array<uint16_t, 64> read{};
    for (std::size_t i = 0; i < 31; ++i) {
        read[2 * i] = uint16_t(words.level[i]);
        read[2 * i + 1] = uint16_t(words.percent[i]);
    }
    // The FSV fills the last pair, high word first: 1 * 65536 + 4464 = 70000.
    read[62] = 1;
    read[63] = 4464;
    EXPECT_FALSE(Verify(words, read).differs());

    // Point 2's percent was written as 0 and now reads 7, yet the text below gives only its level
    // line: a level difference hides the percent difference of the same point.
    read[2] = 1;          // point 2: level and percent differ
    read[3] = 7;
    read[5] = 2501;       // point 3: percent only
    // One more in the low word makes the FSV 70001, listed as point 32.
    read[63] = 4465;      // FSV
    const VerificationRecord r = Verify(words, read);
    ASSERT_TRUE(r.differs());
    EXPECT_EQ(VerificationText(words, r, VolumeTableVariant()),
              "Following Point(s) Failed Data Verification, Value Read are: \r\n"
              "Point 2 --> Mat Level Written is 1236, Mat Level Read is 1.\r\n"
              "Point 3 --> Vol% Written is 2500, Vol% Read is 2501.\r\n"
              "Point 32 --> Vol Written is 70000, Vol Read is 70001.\r\n"
              "\r\nSelect 'Retry' to Re-Write Volume, 'Cancel' to Stop Writting.\r\n");
    EXPECT_TRUE(VerificationText(words, r, FlowTableVariant())
                    .endsWith("Select 'Retry' to Re-Write Flow, 'Cancel' to Stop Writting.\r\n"));
}

TEST(TableRules, ThePointEditorsDefaultTableIsAStraightLineOfEqualSteps)
{
    // The span of 4500 over 31 steps is 145.16, rounded to 145 before it is multiplied, so index
    // 30 is 30 * 145 = 4350. Its percent follows from that level, 4350 / 4500 = 96.67 %, and the
    // last point is set to the exact span and 100 %.
    const PointTable t = DefaultPointTable(5000, 500);
    ASSERT_TRUE(t.filled);
    EXPECT_EQ(t.level(0), 0);
    EXPECT_EQ(t.percent(0), 0);
    EXPECT_EQ(t.level(1), 145);
    EXPECT_EQ(t.level(30), 4350);
    EXPECT_EQ(t.percent(30), 9667);
    EXPECT_EQ(t.level(31), 4500);
    EXPECT_EQ(t.percent(31), 10000);
    // Equal levels leave no span to divide, so the table stays unfilled.
    EXPECT_FALSE(DefaultPointTable(3000, 3000).filled);

    for (const auto& [text, n] : std::vector<std::pair<QString, std::optional<int>>>{
             {"1", 1}, {" 32 ", 32}, {"0", std::nullopt}, {"33", std::nullopt}, {"2.5", std::nullopt}, {"x", std::nullopt}})
        EXPECT_EQ(PointNumber(text), n) << text.toStdString();
}

namespace {

struct PointEditor : ParameterLineFixture {
    ScopedPrompts prompts;
    QPointer<frmLinearization> w;

    frmLinearization& open(int low = 5000, int high = 500)
    {
        sim::RegisterImage image = transmitterImage();
        image.setValue(12, quint16(low));
        image.setValue(13, quint16(high));
        openUnit(image);
        table = &line.unit->addBehaviour<sim::TableBehaviour>();
        // The window comes last: it reads the levels in registers 12 and 13 as it is built, so the
        // image must be in place, and a fault on them must be added before open().
        w = new frmLinearization;
        return *w;
    }
    ~PointEditor() override
    {
        delete w.data();
        settle();
    }
    QString panel() const { return status.panelText(kPanelStatus); }
    sim::TableBehaviour* table = nullptr;
};

}  // namespace

TEST_F(PointEditor, ShowsTheStraightLineAndLoadsItByHand)
{
    frmLinearization& e = open();
    EXPECT_EQ(e.windowTitle(), "Turn on Volume");
    EXPECT_EQ(e.grid()->horizontalHeaderItem(2)->text(), "    Volumn");
    EXPECT_EQ(e.grid()->item(30, 0)->text(), "31");
    EXPECT_EQ(e.grid()->item(30, 1)->text(), "4350");
    EXPECT_EQ(e.grid()->item(30, 2)->text(), "9667");

    // The click counts the heading as row 0, so row 31 is the grid's item row 30; a click on row 0
    // empties the boxes and leaves point number 0, which the read below refuses.
    e.MSFlexGridCal_Click(31);
    EXPECT_EQ(e.txtUpdate(0)->text(), "4350");
    EXPECT_EQ(e.txtPointNo()->text(), "31");
    e.MSFlexGridCal_Click(0);
    EXPECT_TRUE(e.txtUpdate(0)->text().isEmpty());
    EXPECT_EQ(e.txtPointNo()->text(), "0");

    // A point number outside 1 to 32 is refused without a request.
    const qsizetype reads = line.readAddresses().size();
    e.cmdFunction_Click(0);
    EXPECT_EQ(line.readAddresses().size(), reads);
    EXPECT_EQ(panel(), "The point number must be a whole number from 1 to 32.");

    // Pause, unlock, write, store, unpause: the read-back area then holds the straight line.
    e.cmdPauseTx_Click();
    EXPECT_EQ(e.cmdPauseTx()->text(), "UnPause Transducer");
    e.Command1_Click();
    e.cmdFunction_Click(1);
    EXPECT_EQ(panel(), "Write to Volume% successfully");
    e.Command2_Click();
    e.cmdPauseTx_Click();
    EXPECT_EQ(e.pauseTag(), "UnPaused");
    EXPECT_EQ(table->stores(), 1);
    // Each point takes two registers, so index 30 has its level at 4096 + 60. The table written
    // starts at 155, which puts point 32 at 155 + 62 = 217 and 218.
    EXPECT_EQ(line.unit->image().value(4096 + 60), 4350);
    EXPECT_EQ(line.unit->image().value(217), 4500);
    EXPECT_EQ(line.unit->image().value(218), 10000);
    EXPECT_EQ(line.writes().last(), qMakePair(100, 0));

    // The click on row 0 emptied the boxes, so these values can only come from this read.
    e.txtPointNo()->setText(QStringLiteral("32"));
    e.cmdFunction_Click(0);
    EXPECT_EQ(e.txtUpdate(0)->text(), "4500");
    EXPECT_EQ(e.txtUpdate(1)->text(), "10000");
}

TEST_F(PointEditor, AnEmptyTableIsNeverWritten)
{
    // The unit gives no answer for the Low level, so the window opens without a straight line, its
    // grid blank.
    line.sim.faults().add(sim::Fault::silence().at(12));
    frmLinearization& e = open();
    EXPECT_FALSE(e.points().filled);
    EXPECT_TRUE(e.grid()->item(0, 1)->text().isEmpty());
    e.cmdFunction_Click(1);
    EXPECT_TRUE(line.writes().isEmpty());
    EXPECT_EQ(panel(), "There is no table to write: the Low and Hi levels could not be read.");
}
