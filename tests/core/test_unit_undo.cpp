// What operations register to put a unit back: run newest first on a way out, owed to the unit
// when they fail, and a way out that comes during an operation's wait waits for it to return.

#include "CoreTestSupport.h"
#include "Installed.h"

#include "core/UnitUndo.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/Waiter.h"

#include <QCoreApplication>
#include <QThread>

using namespace vz;

namespace {

class UnitUndoTest : public test::CoreFixture {
protected:
    UnitUndoTest() { UnitUndo::reset(); }
    ~UnitUndoTest() override { UnitUndo::reset(); }

    // Lets the event loop run until the way out under way has ended.
    static void untilLeft()
    {
        for (int i = 0; i < 1000 && UnitUndo::instance().leaving(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }

    test::ScopedVirtualClock clock;
    QStringList ran;
};

} // namespace

// Newest first; one that fails is owed to its unit and runs again only when that unit is
// identified again; one the operation dropped never runs. Each is said in panel 1.
TEST_F(UnitUndoTest, NewestFirstAndWhatFailsIsOwedToItsUnit)
{
    UnitUndo& u = UnitUndo::instance();
    bool lineUp = false;
    u.add(1, "the pause of device 1", [&] { ran << "run 1"; return lineUp; });
    const UnitUndo::Id dropped = u.add(1, "the unlocked table of device 1", [&] { ran << "lock 1"; return true; });
    u.add(1, "the mapping mode of device 1", [&] { ran << "map 1"; return true; });
    u.add(2, "the pause of device 2", [&] { ran << "run 2"; return lineUp; });
    u.drop(dropped);

    EXPECT_FALSE(u.undoAll());
    EXPECT_EQ(ran, (QStringList{"run 2", "map 1", "run 1"}));
    EXPECT_EQ(u.lastReport(),
              (QStringList{"Could not put back: the pause of device 2; it is put back when the unit is next identified.",
                           "Put back: the mapping mode of device 1.",
                           "Could not put back: the pause of device 1; it is put back when the unit is next identified."}));
    EXPECT_EQ(status.panelText(kPanelStatus), u.lastReport().join(' '));

    // Another way out does not try the owed ones on a line that is gone; the unit's next
    // identification does, for that unit only.
    ran.clear();
    EXPECT_TRUE(u.undoAll());
    EXPECT_TRUE(ran.isEmpty());
    lineUp = true;
    EXPECT_TRUE(u.undoOwed(1));
    EXPECT_EQ(ran, QStringList{"run 1"});
    EXPECT_EQ(u.count(), 1);
    EXPECT_TRUE(u.undoOwed(2));
    EXPECT_EQ(u.count(), 0);
}

// A way out taken while an operation waits: the operation is stopped (its waits return at once
// and it fails its next step), and what it registered runs only once it has returned, before
// the way out goes on. Nothing registered: the way out acts at once, as before.
TEST_F(UnitUndoTest, AWayOutDuringAWaitRunsOnceTheOperationHasReturned)
{
    UnitUndo& u = UnitUndo::instance();
    QStringList order;
    RegisteredUndo pause(1, "the pause of device 1", [&] {
        order << "undo";
        return true;
    });
    ClockTimer hangup;
    hangup.setSingleShot(true);
    QObject::connect(&hangup, &ClockTimer::timeout, [&] {
        u.leave([&] { order << "disconnect"; });
        order << (OperationsStopping() ? "stopping" : "not stopping");
    });
    hangup.start(1000);

    // The operation: ten steps of a second each.
    int steps = 0;
    for (; steps < 10; ++steps) {
        WaitMs(1000);
        if (OperationsStopping())
            break;
    }
    order << "returned";
    EXPECT_EQ(steps, 0);
    EXPECT_LT(clock.nowMs(), 1500) << "the wait was cut short";
    untilLeft();
    EXPECT_EQ(order, (QStringList{"stopping", "returned", "undo", "disconnect"}));
    EXPECT_FALSE(OperationsStopping());
    EXPECT_FALSE(pause.pending());

    // Put back by the operation itself: nothing left, and a way out acts at once.
    order.clear();
    RegisteredUndo table(1, "the unlocked table of device 1", [&] {
        order << "lock";
        return true;
    });
    EXPECT_TRUE(table.undoNow());
    u.leave([&] { order << "disconnect"; });
    EXPECT_EQ(order, (QStringList{"lock", "disconnect"}));
}
