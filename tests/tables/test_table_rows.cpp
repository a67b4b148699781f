// The unit lists of the vessel and head-to-flow windows take the wheel by the rules of every
// window's rows: only once the user has given the list the focus. A key the user types on it is
// such a sign, even one the list takes no choice from; the window putting the focus there is
// not.

#include "VesselWindowFixture.h"

#include "tables/frmFlow.h"
#include "tables/frmVessel.h"

#include <QComboBox>

using namespace vz;
using namespace vz::test;
using namespace vz::tables;

namespace {

// The unit list given the focus by the program: a wheel turn over it chooses nothing; once the
// user has typed a letter on it (which chooses nothing in a list row), a turn chooses the next
// unit, as on any list row the user typed in.
void TurnAfterATypedKey(TableWindow& w)
{
    QComboBox* units = w.cboMeasure(0);
    ASSERT_TRUE(units->isVisible() && units->isEnabled());
    const QString unit = units->currentText();
    units->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), units);

    ASSERT_TRUE(turnWheelToAnotherEntry(units));
    EXPECT_EQ(units->currentText(), unit) << "the window's focus is not the user's";

    typeKeys(QStringLiteral("c"));
    settle();
    EXPECT_EQ(units->currentText(), unit) << "a list row takes no typing";

    ASSERT_TRUE(turnWheelToAnotherEntry(units));
    EXPECT_NE(units->currentText(), unit) << "the user typed on the list: it takes the wheel";
}

}  // namespace

TEST_F(VesselWindow, TheUnitListTakesTheWheelOnceTheUserTypedOnIt)
{
    TurnAfterATypedKey(open());
}

TEST_F(VesselWindow, TheFlowUnitListTakesTheWheelOnceTheUserTypedOnIt)
{
    openSpanUnit(5000, 1000, 0);
    VolumeAndFlowTables::instance().showFlow();
    settle();
    frmFlow* w = service->flowWindow();
    ASSERT_NE(w, nullptr);
    TurnAfterATypedKey(*w);
}
