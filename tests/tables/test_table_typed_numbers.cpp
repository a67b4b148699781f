// Numbers the user types into the vessel and head-to-flow windows: the whole entry is read, ","
// or "." as decimal mark. An entry that is not one number ("4.5.1", ".", or a box left empty by
// letters the box refused) is refused with "Convert <entry> to decimal value failed.": nothing
// is written to the unit or taken into the table, the box shows its value again. The grid cell's
// cases stand with the cell's other cases in test_vessel_window.cpp.

#include "VesselWindowFixture.h"

#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

namespace {

QString ConvertFailed(const QString& entry)
{
    return QStringLiteral("Convert ") + entry + QStringLiteral(" to decimal value failed.");
}

struct EntryCase {
    const char* name;
    Box box;
    const char* typed;  // typed over the box's text; pasted when `pasted`
    bool pasted;
    const char* kept;   // what the box holds before Enter
    int reg;            // the register the box writes at once; 0: none (the table takes it)
    int written;        // what reaches `reg`; -1: the entry is refused
    const char* shown;  // the box afterwards; nullptr: its text before the entry
};

}  // namespace

class TypedEntries : public VesselWindow {
protected:
    // Clicks into the box, types (or pastes) over its text and presses Enter on the focused widget.
    void enterEach(TableWindow& w, const EntryCase* begin, const EntryCase* end);
};

void TypedEntries::enterEach(TableWindow& w, const EntryCase* begin, const EntryCase* end)
{
    for (const EntryCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        QWidget* box = WidgetOf(w, c->box);
        QLineEdit* edit = EditOf(w, c->box);
        const QString before = edit->text();
        const double fsv = w.state().table(kTopPoint, 2);
        const double density = w.state().Density;
        const int held = c->reg ? line.unit->image().value(c->reg) : 0;
        line.sim.log().clear();
        status.clear();
        clickInto(box);
        ASSERT_EQ(QApplication::focusWidget(), box);
        if (c->pasted) {
            pasteOverFocused(QString::fromLatin1(c->typed));
        } else {
            pressKey(Qt::Key_A, Qt::ControlModifier);
            typeKeys(QString::fromLatin1(c->typed));
        }
        ASSERT_EQ(edit->text(), QString::fromLatin1(c->kept));
        pressKey(Qt::Key_Return);
        settle();
        if (c->written < 0) {
            EXPECT_EQ(panel(), ConvertFailed(QString::fromLatin1(c->kept)));
            EXPECT_TRUE(line.writes().isEmpty()) << "nothing is written";
            if (c->reg) {
                EXPECT_EQ(line.unit->image().value(c->reg), held);
            }
            EXPECT_EQ(w.state().table(kTopPoint, 2), fsv) << "the table keeps its FSV";
            EXPECT_EQ(w.state().Density, density) << "and its density";
        } else {
            EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{c->reg, c->written}}));
            EXPECT_EQ(line.unit->image().value(c->reg), c->written);
        }
        EXPECT_EQ(edit->text(), c->shown ? QString::fromLatin1(c->shown) : before);
    }
}

// The slots write their level at once; Density and FSV go into the table.
TEST_F(TypedEntries, AnEntryThatIsNoNumberIsRefusedInEveryBoxOfTheVesselWindow)
{
    const EntryCase cases[] = {
        {"Low Level 4.5.1", {Box::Slot, 0}, "4.5.1", false, "4.5.1", 12, -1, nullptr},
        {"Low Level .", {Box::Slot, 0}, ".", false, ".", 12, -1, nullptr},
        {"Low Level letters", {Box::Slot, 0}, "abc", false, "", 12, -1, nullptr},
        {"Hi Level 0.5.5", {Box::Slot, 1}, "0.5.5", false, "0.5.5", 13, -1, nullptr},
        {"Density 2.5.1", {Box::Measure, 2}, "2.5.1", false, "2.5.1", 0, -1, nullptr},
        {"FSV 30.0.1", {Box::Measure, 3}, "30.0.1", false, "30.0.1", 0, -1, nullptr},
        {"Low Level 4,5 pasted", {Box::Slot, 0}, "4,5", true, "4.5", 12, 4500, "4.500"},
    };
    frmVessel& w = open();
    enterEach(w, std::begin(cases), std::end(cases));
}

TEST_F(TypedEntries, AnEntryThatIsNoNumberIsRefusedInEveryBoxOfTheHeadToFlowWindow)
{
    const EntryCase cases[] = {
        {"Low Level 4.5.1", {Box::Slot, 0}, "4.5.1", false, "4.5.1", 12, -1, nullptr},
        {"Hi Level letters", {Box::Slot, 1}, "abc", false, "", 13, -1, nullptr},
        {"FSV 20.0.1", {Box::Measure, 3}, "20.0.1", false, "20.0.1", 0, -1, nullptr},
        {"FSV .", {Box::Measure, 3}, ".", false, ".", 0, -1, nullptr},
        {"Hi Level 1,5 pasted", {Box::Slot, 1}, "1,5", true, "1.5", 13, 1500, "1.500"},
    };
    openSpanUnit(5000, 1000, 0);
    VolumeAndFlowTables::instance().showFlow();
    settle();
    frmFlow* w = service->flowWindow();
    ASSERT_NE(w, nullptr);
    enterEach(*w, std::begin(cases), std::end(cases));
}

// The engineers' control-flags panel: an entry that is no number is refused before anything is
// sent; a decimal is rounded as the panel always did.
TEST_F(TypedEntries, TheActivationPanelRefusesAnEntryThatIsNoNumber)
{
    struct Case {
        const char* typed;
        int written;  // register 2024 afterwards
        const char* status;
    };
    const Case cases[] = {
        {"1.2.3", 5, "Convert 1.2.3 to decimal value failed."},
        {".", 5, "Convert . to decimal value failed."},
        {"6.5", 6, "Write 6.5 to addr 2024 was successful."},
    };
    shell().gbyAccessPriority = 7;
    frmVessel& w = open();
    w.Form_Activate();
    settle();
    ASSERT_FALSE(w.txtTest()->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        line.unit->image().setValue(2024, 5);
        clickInto(w.txtTest());
        ASSERT_EQ(QApplication::focusWidget(), w.txtTest());
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
        line.sim.log().clear();
        QTest::mouseClick(w.cmdTest(1), Qt::LeftButton);
        settle();
        EXPECT_EQ(panel(), c.status);
        EXPECT_EQ(line.unit->image().value(2024), c.written);
        if (c.written == 5) {
            EXPECT_TRUE(line.writes().isEmpty()) << "nothing is sent";
        }
    }
    shell().gbyAccessPriority = 1;
}

// The engineers' space check: a Space that is no number is refused and nothing is calculated; one
// typed with "," is read with it as decimal mark.
TEST_F(TypedEntries, TheSpaceCheckRefusesASpaceThatIsNoNumber)
{
    struct Case {
        const char* typed;
        const char* status;    // panel 1 afterwards
        const char* material;  // the material height calculated; "" when refused
    };
    const Case cases[] = {
        {"4abc", "Convert 4abc to decimal value failed.", ""},
        {"1.2.3", "Convert 1.2.3 to decimal value failed.", ""},
        {"1,5", "", "3.500"},
    };
    shell().gbyAccessPriority = 7;
    frmVessel& w = open();
    w.Form_Activate();
    settle();
    ASSERT_FALSE(w.txtAdv(0)->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        status.clear();
        clickInto(w.txtAdv(0));
        ASSERT_EQ(QApplication::focusWidget(), w.txtAdv(0));
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QString::fromLatin1(c.typed));
        QTest::mouseClick(w.cmdAdv(), Qt::LeftButton);
        settle();
        EXPECT_EQ(panel(), c.status);
        EXPECT_EQ(w.txtAdv(2)->text(), c.material);
    }
    shell().gbyAccessPriority = 1;
}
