// Keys in the number boxes of the vessel and head-to-flow windows as a keyboard sends them: to
// the widget that has the focus, which for the Max Volume, Density and FSV boxes is the combo
// box, not its line edit. Refused characters stay out, Ctrl+A selects the text so that what is
// typed replaces it, Enter takes the entry and moves on, and a paste passes the same check.

#include "VesselWindowFixture.h"

#include "platform/input/EntryKeys.h"
#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

namespace {

struct KeyCase {
    const char* name;
    Box box;
    const char* typed;  // after Ctrl+A, on the focused widget
    const char* kept;   // what the box holds before Enter
    const char* taken;  // what it shows once Enter has taken the entry
};

// Clicks into the box, selects its text by Ctrl+A, types and presses Enter, all on the focused
// widget; checks what the box held before Enter, what it shows after, and that the focus left it.
void TypeAndEnter(TableWindow& w, const KeyCase& c)
{
    QWidget* box = WidgetOf(w, c.box);
    QLineEdit* edit = EditOf(w, c.box);
    ASSERT_TRUE(box->isVisible() && box->isEnabled()) << c.name;
    clickInto(box);
    ASSERT_EQ(QApplication::focusWidget(), box) << c.name;
    pressKey(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), edit->text()) << c.name;
    typeKeys(QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.kept)) << c.name;
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.taken)) << c.name;
    EXPECT_NE(QApplication::focusWidget(), box) << c.name << ": Enter moves on";
}

}  // namespace

// Every box of the cylinder (with the optional slots enabled): a letter and "-" stay out, ","
// goes in as the decimal mark ".".
TEST_F(VesselWindow, EveryNumberBoxTakesKeysFromTheFocusedWidget)
{
    const KeyCase cases[] = {
        {"Low Level", {Box::Slot, 0}, "4x.-5", "4.5", "4.500"},
        {"Hi Level", {Box::Slot, 1}, "1-,5", "1.5", "1.500"},
        {"h2", {Box::Slot, 2}, "6e", "6", "6.000"},
        {"h3", {Box::Slot, 3}, "-1", "1", "1.000"},
        {"d", {Box::Slot, 4}, "3x", "3", "3.000"},
        {"Density", {Box::Measure, 2}, "2x-5", "25", "25.000"},
        {"FSV", {Box::Measure, 3}, "-3a", "3", "3.0"},
    };
    frmVessel& w = open();
    QTest::mouseClick(w.chkEnabled(), Qt::LeftButton);
    for (const KeyCase& c : cases)
        TypeAndEnter(w, c);
}

// The universal table's boxes of the head-to-flow window.
TEST_F(VesselWindow, EveryNumberBoxOfTheFlowWindowTakesKeysFromTheFocusedWidget)
{
    const KeyCase cases[] = {
        {"Low Level", {Box::Slot, 0}, "4x.-5", "4.5", "4.500"},
        {"Hi Level", {Box::Slot, 1}, "1-,5", "1.5", "1.500"},
        {"FSV", {Box::Measure, 3}, "-2x00", "200", "200.0"},
    };
    openSpanUnit(5000, 1000, 0);
    VolumeAndFlowTables::instance().showFlow();
    settle();
    frmFlow* w = service->flowWindow();
    ASSERT_NE(w, nullptr);
    for (const KeyCase& c : cases)
        TypeAndEnter(*w, c);
}

namespace {

// A paste on Low Level of the vessel and head-to-flow windows is one entry, "," read as "." as
// the box reads it: taken whole and written to register 12 when it is a number, refused whole
// otherwise, panel 1 saying so and nothing marked or written.
class LowLevelPaste : public VesselWindow {
protected:
    void pasteEach(TableWindow& w)
    {
        struct Case {
            const char* pasted;
            int written;  // -1: refused
        };
        const Case cases[] = {{"x-1,5e9", -1}, {"1,5", 1500},    {"-0.5", -1},
                              {"2,5", 2500},   {"1,234.5", -1}, {"4.25\r\n", 4250}};
        QLineEdit* lowLevel = w.txtParameter(0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pasted);
            const QString shown = lowLevel->text();
            const int held = line.unit->image().value(12);
            line.sim.log().clear();
            status.clear();
            clickInto(lowLevel);
            ASSERT_EQ(QApplication::focusWidget(), lowLevel);
            pasteOverFocused(QString::fromLatin1(c.pasted));
            const QString said = status.history(1).value(status.history(1).size() - 1);
            pressKey(Qt::Key_Tab);
            settle();
            if (c.written < 0) {
                EXPECT_EQ(lowLevel->text(), shown);
                EXPECT_TRUE(line.writes().isEmpty());
                EXPECT_EQ(line.unit->image().value(12), held);
                EXPECT_EQ(said, EntryCharacters::RefusedText(QString::fromLatin1(c.pasted))) << "said on panel 1";
            } else {
                EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, c.written}}));
                EXPECT_EQ(line.unit->image().value(12), c.written);
            }
        }
    }
};

}  // namespace

TEST_F(LowLevelPaste, VesselWindow)
{
    pasteEach(open());
}

TEST_F(LowLevelPaste, HeadToFlowWindow)
{
    openSpanUnit(5000, 1000, 0);
    VolumeAndFlowTables::instance().showFlow();
    settle();
    frmFlow* w = service->flowWindow();
    ASSERT_NE(w, nullptr);
    pasteEach(*w);
}

// A paste on the focused Density box is one number or nothing: a text with "-" or letters is
// refused whole, a number with "," and a line end is taken as "." without it; Ctrl+C copies the
// selection. The locked Max Volume box takes neither keys nor a paste.
TEST_F(VesselWindow, APasteOnTheFocusedBoxPassesTheBoxsCheck)
{
    frmVessel& w = open();
    clickInto(w.cboMeasure(2));
    const QString density = w.cboMeasure(2)->currentText();
    pasteOverFocused(QStringLiteral("-2.5 kg\r\n"));
    EXPECT_EQ(w.cboMeasure(2)->currentText(), density) << "refused whole";
    pasteOverFocused(QStringLiteral("2,5\r\n"));
    EXPECT_EQ(w.cboMeasure(2)->currentText(), "2.5");
    EXPECT_EQ(QApplication::focusWidget(), w.cboMeasure(2)) << "a pasted line end is not Enter";
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "2.5");
    pressKey(Qt::Key_Return);
    settle();
    EXPECT_EQ(w.cboMeasure(2)->currentText(), "2.500");

    const QString maxVolume = w.cboMeasure(1)->currentText();
    clickInto(w.cboMeasure(1));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("7"));
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.cboMeasure(1)->currentText(), maxVolume);
}
