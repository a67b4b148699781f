// What operations register to put a unit back: run newest first on a way out, owed to the unit
// when they fail, and a way out that comes during an operation's wait waits for it to return.

#include "CoreTestSupport.h"
#include "Installed.h"

#include "core/ShellState.h"
#include "core/UnitUndo.h"
#include "platform/system/ProgramEnding.h"
#include "platform/system/Waiter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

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
    EXPECT_TRUE(u.unitIdentified(1, 7102, 0));
    EXPECT_EQ(ran, QStringList{"run 1"});
    EXPECT_EQ(u.count(), 1);
    EXPECT_TRUE(u.unitIdentified(2, 7103, 0));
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

// What is owed belongs to the unit that was identified when the change went out: the same unit
// found again (device, serial number, model) is put back; another unit answering at that
// address is not written and panel 1 says so; another unit on another line is not concerned.
TEST_F(UnitUndoTest, OwedToTheUnitItWasRegisteredFor)
{
    UnitUndo& u = UnitUndo::instance();
    shell().gbyCommType = 2;
    shell().gsHostName = "127.0.0.1";
    shell().gsRemotePortNumber = "1502";
    EXPECT_EQ(CurrentLineName(), "tcp 127.0.0.1:1502");
    EXPECT_TRUE(u.unitIdentified(1, 7102, 0));
    bool lineUp = false;
    u.add(1, "the map request of device 1", [&] { ran << "map 1"; return lineUp; });
    EXPECT_FALSE(u.undoAll());
    ASSERT_EQ(u.owedCount(), 1);
    u.takeReport();  // the disconnect's

    // Another unit at device 1 on this line: nothing is run, the debt stays and is said.
    lineUp = true;
    status.setPanelText(kPanelStatus, "*Reading ID: 1 was Successful. Model is Quorl.");
    EXPECT_FALSE(u.unitIdentified(1, 14410, 4));
    EXPECT_TRUE(ran.size() == 1) << ran.join(",").toStdString();
    EXPECT_EQ(u.owedCount(), 1);
    EXPECT_EQ(status.panelText(kPanelStatus),
              "*Reading ID: 1 was Successful. Model is Quorl. Not put back: the map request of device 1: another unit "
              "answers at device 1 (serial number 14410, model 4); it is put back when device 1 on tcp "
              "127.0.0.1:1502, serial number 7102 is next identified.");

    // The same device number on another line, another unit there: not this unit, and nothing said.
    shell().gsRemotePortNumber = "1503";
    status.setPanelText(kPanelStatus, "*Reading ID: 1 was Successful.");
    EXPECT_TRUE(u.unitIdentified(1, 7105, 0));
    EXPECT_EQ(u.owedCount(), 1);
    EXPECT_EQ(status.panelText(kPanelStatus), "*Reading ID: 1 was Successful.");

    // The unit itself: put back, after the identification's own text.
    shell().gsRemotePortNumber = "1502";
    status.setPanelText(kPanelStatus, "*Reading ID: 1 was Successful. Model is Ardent.");
    EXPECT_TRUE(u.unitIdentified(1, 7102, 0));
    EXPECT_EQ(ran, (QStringList{"map 1", "map 1"}));
    EXPECT_EQ(u.owedCount(), 0);
    EXPECT_EQ(status.panelText(kPanelStatus),
              "*Reading ID: 1 was Successful. Model is Ardent. Put back: the map request of device 1.");
    // Said at the identification: not again at the next disconnect.
    EXPECT_TRUE(u.takeReport().isEmpty());
}

// Entries that are one register write are on disk from the moment they are registered until they
// are put back or dropped; a new run reads them as owed to their unit, which its next
// identification pays. An entry that is not one write is never on disk.
TEST_F(UnitUndoTest, WhatIsOwedOutlivesTheProgram)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("OwedToUnits.json");
    UnitUndo& u = UnitUndo::instance();
    shell().gsCommPortName = "/dev/pts/7";
    ASSERT_TRUE(u.keepOnDisk(file));
    u.unitIdentified(1, 7102, 0);

    const UnitUndo::Id speed = u.add(1, "the line speed of device 1", [] { return false; });
    EXPECT_FALSE(QFile::exists(file)) << "an undo that is not one register write is kept on disk";
    const UnitUndo::Id map = u.add(1, "the map request of device 1", RegisterWriteBack(1, 100, 0));
    ASSERT_TRUE(QFile::exists(file)) << "not on disk before the change goes out";
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    u.drop(map);
    EXPECT_FALSE(QFile::exists(file));
    u.add(1, "the map request of device 1", RegisterWriteBack(1, 100, 0));
    u.add(2, "the unlocked table of device 2", RegisterWriteBack(2, 101, 0));
    u.drop(speed);

    // The program ended (or was killed) here. The next run reads both as owed.
    UnitUndo::reset();
    ASSERT_TRUE(UnitUndo::instance().keepOnDisk(file));
    UnitUndo& next = UnitUndo::instance();
    EXPECT_EQ(next.owedCount(), 2);
    EXPECT_EQ(next.owedDescriptions(),
              (QStringList{"the unlocked table of device 2 (device 2 on serial /dev/pts/7)",
                           "the map request of device 1 (device 1 on serial /dev/pts/7, serial number 7102)"}));
    // Unit 1 identified again: its write goes out (here to no line, so it stays owed); unit 2's
    // entry waits for unit 2.
    EXPECT_FALSE(next.unitIdentified(1, 7102, 0));
    EXPECT_TRUE(next.lastReport().join(" ").contains("Could not put back: the map request of device 1"));
    EXPECT_EQ(next.owedCount(), 2);
    UnitUndo::reset();
    ASSERT_TRUE(UnitUndo::instance().keepOnDisk(file));
    EXPECT_EQ(UnitUndo::instance().owedCount(), 2);
}

// The line a unit is found on again after a lost link need not be the one it was lost on: a
// serial adapter plugged in again comes back under another port name, a unit is reached by
// another route. What was registered once the unit had been identified follows its serial
// number and model; what was registered before any identification stays with its line. A line
// that closes makes owed what an operation still running holds, and the program's end says it.
TEST_F(UnitUndoTest, OwedAfterALostLinkFollowsTheUnit)
{
    struct Case {
        const char* name;
        bool identifiedFirst;  // the unit was identified before the change went out
        bool heldByOperation;  // the operation that registered it still runs when the line closes
        const char* portBack;  // the port name it is identified on again
        int32_t serialBack;
        int32_t modelBack;
        bool paid;
    };
    const Case cases[] = {
        {"same port", true, false, "/dev/ttyUSB0", 7102, 0, true},
        {"port renamed", true, false, "/dev/ttyUSB1", 7102, 0, true},
        {"port renamed, operation still running", true, true, "/dev/ttyUSB1", 7102, 0, true},
        {"same port, operation still running", true, true, "/dev/ttyUSB0", 7102, 0, true},
        {"port renamed, another serial number", true, false, "/dev/ttyUSB1", 7103, 0, false},
        {"port renamed, another model", true, false, "/dev/ttyUSB1", 7102, 4, false},
        {"never identified, same port", false, false, "/dev/ttyUSB0", 7102, 0, true},
        {"never identified, port renamed", false, false, "/dev/ttyUSB1", 7102, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitUndo::reset();
        UnitUndo& u = UnitUndo::instance();
        shell().gbyCommType = 0;
        shell().gsCommPortName = "/dev/ttyUSB0";
        if (c.identifiedFirst)
            u.unitIdentified(1, 7102, 0);
        bool lineUp = false;
        int runs = 0;
        std::optional<RegisteredUndo> held;
        held.emplace(1, "the map request of device 1", [&] {
            ++runs;
            return lineUp;
        });
        // The link is lost: the disconnect's undos fail on the dead line, or never reach an
        // entry (the disconnect came beneath the running undos); the line closes.
        if (!c.heldByOperation) {
            EXPECT_FALSE(u.undoAll());
        }
        u.lineClosed();
        EXPECT_EQ(u.owedCount(), 1);
        EXPECT_EQ(u.owedDescriptions().size(), 1);
        if (!c.heldByOperation)
            held.reset();

        lineUp = true;
        runs = 0;
        shell().gsCommPortName = c.portBack;
        u.unitIdentified(1, c.serialBack, c.modelBack);
        EXPECT_EQ(runs, c.paid ? 1 : 0);
        EXPECT_EQ(u.count(), c.paid ? 0 : 1);
        // The operation, still running, finds nothing left to put back.
        if (held) {
            EXPECT_EQ(held->pending(), !c.paid);
        }
        held.reset();
    }
}
