// What a way out could not put back in a unit, because its link was gone (refused, silent, or
// answering only after the program gave up), is put back when that unit is next identified:
// after Hangup by the toolbar's Connect, after the operation's window was closed by the Info
// screen's Read All, and in a new run of the program after its close box, File > Exit, SIGTERM
// or a kill. Another unit found at the address is not written.
//
// Each operation started as the user starts it (OperationsUnderWay.h) × the link's loss × the
// way out and the identification that follows it: the registers the operation changed hold
// their values of before once the unit is identified again, and nothing is owed any more.

#include "OperationsUnderWay.h"

#include "core/UnitUndo.h"
#include "params/Pause.h"
#include "platform/system/ProgramEnding.h"

#include <QFile>

using namespace vz;
using namespace vz::test;
using namespace vz::test::operations;

namespace {

enum class LinkLoss { Refused, Silent, Slow };
// The way out and what identifies the unit afterwards.
enum class OwedPath {
    HangupThenConnect,      // Hangup; the link back; the toolbar's Connect
    HangupExitThenNewRun,   // Hangup, File > Exit; the link back; a new run's Connect
    CloseBoxThenNewRun,     // the main window's close box; a new run's Connect
    FileExitThenNewRun,     // File > Exit; a new run's Connect
    SigtermThenNewRun,      // SIGTERM; a new run's Connect
    KilledThenNewRun,       // the program killed as the change went out; a new run's Connect
    WindowCloseThenReadAll, // the operation's window closed, the link up; the Info screen's Read All
};

const char* linkLossName(LinkLoss l)
{
    switch (l) {
    case LinkLoss::Refused:
        return "Refused";
    case LinkLoss::Silent:
        return "Silent";
    case LinkLoss::Slow:
        return "Slow";
    }
    return "";
}

const char* owedPathName(OwedPath p)
{
    switch (p) {
    case OwedPath::HangupThenConnect:
        return "HangupThenConnect";
    case OwedPath::HangupExitThenNewRun:
        return "HangupExitThenNewRun";
    case OwedPath::CloseBoxThenNewRun:
        return "CloseBoxThenNewRun";
    case OwedPath::FileExitThenNewRun:
        return "FileExitThenNewRun";
    case OwedPath::SigtermThenNewRun:
        return "SigtermThenNewRun";
    case OwedPath::KilledThenNewRun:
        return "KilledThenNewRun";
    case OwedPath::WindowCloseThenReadAll:
        return "WindowCloseThenReadAll";
    }
    return "";
}

// Every box the operations and the ways out show, answered with its safe button (No, Cancel,
// OK), and kept so that a test can see what the program told the user.
class SafeAnswersToEveryBox : public Prompts {
public:
    QStringList texts;

protected:
    Result showMessage(const MessageBox& box) override
    {
        texts << box.text;
        switch (box.buttons) {
        case YesNo:
            return No;
        case OKOnly:
            return OK;
        default:
            return Cancel;
        }
    }
    QString showInput(const InputBox& box) override
    {
        texts << box.prompt;
        return {};
    }
    QString showFileDialog(const FileDialog&) override { return {}; }
    bool showPrinterDialog(const QString&) override { return false; }
};

// The reply delay of a unit that answers only after the program gave up each request.
constexpr int kTooLateMs = 4000;

class OwedToTheUnit : public OperationFixture,
                      public ::testing::WithParamInterface<std::tuple<Operation, LinkLoss, OwedPath>> {
protected:
    void SetUp() override
    {
        OperationFixture::SetUp();
        owedFile = dir.filePath("OwedToUnits.json");
        UnitUndo::instance().keepOnDisk(owedFile);
    }

    // The link is lost as the change goes out: the unit has taken the change.
    void loseTheLinkAtTheChange(const Operation& op, LinkLoss loss)
    {
        watch = QObject::connect(&sim.log(), &sim::RequestLog::added, window.get(), [this, op, loss](const sim::LogEntry& e) {
            if (e.kind != sim::LogEntry::Kind::Request || lost || !isWrite(e.pdu, op.changeRegister, op.changeValue))
                return;
            lost = true;
            // What a kill of the program at this moment would leave on disk.
            QFile::remove(killedFile());
            QFile::copy(owedFile, killedFile());
            switch (loss) {
            case LinkLoss::Refused:
                lostPort = tcp.port();
                QTimer::singleShot(0, window.get(), [this] {
                    tcp.close();
                    tcp.dropConnections();
                });
                break;
            case LinkLoss::Silent:
                sim.faults().add(sim::Fault::silence());
                break;
            case LinkLoss::Slow:
                sim.faults().add(sim::Fault::delay(kTooLateMs));
                break;
            }
        });
    }
    QString killedFile() const { return dir.filePath("OwedToUnits.killed.json"); }

    void linkBack(LinkLoss loss)
    {
        QObject::disconnect(watch);
        sim.faults().clear();
        if (loss == LinkLoss::Refused) {
            QString error;
            ASSERT_TRUE(tcp.listen(lostPort, &error)) << error.toStdString();
        }
        // The link is back once the unit has answered what it took while it was slow: a reply
        // still held back, and the requests queued behind it, would hold up the identification's
        // requests as well.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tcp.isBusy(); }, 30000)) << "the unit is still answering";
    }

    QString owedFile;
    QMetaObject::Connection watch;
    bool lost = false;
};

void PrintTo(LinkLoss l, std::ostream* os)
{
    *os << linkLossName(l);
}
void PrintTo(OwedPath p, std::ostream* os)
{
    *os << owedPathName(p);
}

std::string owedCaseName(const ::testing::TestParamInfo<std::tuple<Operation, LinkLoss, OwedPath>>& p)
{
    const auto& [op, loss, path] = p.param;
    return std::string(op.name) + "_" + linkLossName(loss) + "_" + owedPathName(path);
}

} // namespace

TEST_P(OwedToTheUnit, IsPutBackAtItsNextIdentification)
{
    const auto& [op, loss, path] = GetParam();
    Installed<Prompts, SafeAnswersToEveryBox> answers;
    if (path == OwedPath::SigtermThenNewRun)
        InstallWidgetMapHook();
    ASSERT_NO_FATAL_FAILURE(connectUnit(op));
    ASSERT_NO_FATAL_FAILURE(op.open(*this));
    std::map<int, int> before;
    for (int r : op.registers)
        before[r] = reg(r);

    loseTheLinkAtTheChange(op, loss);
    ASSERT_NO_FATAL_FAILURE(op.start(*this));
    ASSERT_TRUE(QTest::qWaitFor([this] { return lost; }, 20000)) << "the change did not go out";
    // The operation runs on a while; then the way out.
    WaitMs(std::max(op.betweenMs, 200));
    switch (path) {
    case OwedPath::HangupThenConnect:
    case OwedPath::HangupExitThenNewRun:
    case OwedPath::KilledThenNewRun:
        // Unless the program found the link gone and hung up itself.
        if (shell().connected)
            takeWayOut(Way::Hangup, op.window);
        break;
    case OwedPath::CloseBoxThenNewRun:
        takeWayOut(Way::CloseBox, op.window);
        break;
    case OwedPath::FileExitThenNewRun:
        takeWayOut(Way::FileExit, op.window);
        break;
    case OwedPath::SigtermThenNewRun:
        takeWayOut(Way::Sigterm, op.window);
        break;
    case OwedPath::WindowCloseThenReadAll:
        takeWayOut(Way::WindowClose, op.window);
        break;
    }
    untilQuiet();
    if (path == OwedPath::HangupExitThenNewRun) {
        takeWayOut(Way::FileExit, op.window);
        untilQuiet();
    }

    // The unit still holds the change: nothing could reach it.
    bool changed = false;
    for (int r : op.registers)
        changed = changed || reg(r) != before[r];
    ASSERT_TRUE(changed) << "the way out reached the unit: nothing is owed";
    const bool ends = path != OwedPath::HangupThenConnect && path != OwedPath::WindowCloseThenReadAll
        && path != OwedPath::KilledThenNewRun;
    if (ends && path != OwedPath::SigtermThenNewRun) {
        // The user was told what is left before the program ended.
        const bool told = std::any_of(answers.texts.begin(), answers.texts.end(), [](const QString& t) {
            return t.startsWith("The program could not put these units back as they were:");
        });
        EXPECT_TRUE(told) << answers.texts.join(" | ").toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(linkBack(loss));
    switch (path) {
    case OwedPath::HangupThenConnect:
        ASSERT_FALSE(shell().connected);
        window->toolbarButton(1)->click();
        break;
    case OwedPath::WindowCloseThenReadAll: {
        ASSERT_TRUE(shell().connected);
        setupItem("InfoScreen");
        ASSERT_NE(shownWindow("Info"), nullptr);
        click("Info", "Read All Parameters");
        break;
    }
    case OwedPath::KilledThenNewRun:
        ASSERT_NO_FATAL_FAILURE(newRun(killedFile()));
        window->toolbarButton(1)->click();
        break;
    default:
        ASSERT_NO_FATAL_FAILURE(newRun(owedFile));
        window->toolbarButton(1)->click();
        break;
    }
    untilQuiet();

    ASSERT_TRUE(shell().connected);
    for (int r : op.registers)
        EXPECT_EQ(reg(r), before[r]) << "register " << r;
    EXPECT_EQ(UnitUndo::instance().owedCount(), 0) << UnitUndo::instance().owedDescriptions().join(" | ").toStdString();
    // Nor left waiting for an identification that did not reach the unit.
    EXPECT_EQ(UnitUndo::instance().count(), 0) << "put-back entries still registered";
    EXPECT_FALSE(QFile::exists(path == OwedPath::KilledThenNewRun ? killedFile() : owedFile))
        << "the put-back entries stay on disk";
    EXPECT_TRUE(UnitUndo::instance().lastReport().join(" ").contains("Put back: "))
        << UnitUndo::instance().lastReport().join(" | ").toStdString();
}

// Every operation over Modbus TCP, its link refused at the change: Hangup then Connect, and
// File > Exit then a new run. Two operations (one mode, one table) under every loss and every
// way out and identification.
std::vector<std::tuple<Operation, LinkLoss, OwedPath>> OwedCases()
{
    std::vector<std::tuple<Operation, LinkLoss, OwedPath>> cases;
    const Operation overTcp[] = {kMapData,    kMapping,      kWriteFlow,     kWriteVolume,
                                 kTransducerNumber, kClockWrite, kClearTotaliser, kAutoTrim,
                                 kRadarAutoTrim, kDigitise, kTransducerId};
    for (const Operation& op : overTcp) {
        if (std::string(op.name) == kMapData.name || std::string(op.name) == kWriteVolume.name)
            continue;
        cases.emplace_back(op, LinkLoss::Refused, OwedPath::HangupThenConnect);
        cases.emplace_back(op, LinkLoss::Refused, OwedPath::FileExitThenNewRun);
    }
    const OwedPath allPaths[] = {OwedPath::HangupThenConnect, OwedPath::HangupExitThenNewRun, OwedPath::CloseBoxThenNewRun,
                             OwedPath::FileExitThenNewRun, OwedPath::SigtermThenNewRun,  OwedPath::KilledThenNewRun,
                             OwedPath::WindowCloseThenReadAll};
    for (const Operation& op : {kMapData, kWriteVolume}) {
        for (LinkLoss loss : {LinkLoss::Refused, LinkLoss::Silent, LinkLoss::Slow}) {
            for (OwedPath path : allPaths) {
                // A refused link is down: no Read All reaches the unit before a Connect.
                if (loss == LinkLoss::Refused && path == OwedPath::WindowCloseThenReadAll)
                    continue;
                // Diagnostics polls a silent or slow unit through every time-out in real time
                // (about a minute a case): the map request takes those losses on the two paths
                // that differ for them, the volume table on every path.
                if (op.name == std::string(kMapData.name) && loss != LinkLoss::Refused
                    && !(loss == LinkLoss::Silent && path == OwedPath::WindowCloseThenReadAll)
                    && !(loss == LinkLoss::Slow && path == OwedPath::HangupThenConnect))
                    continue;
                cases.emplace_back(op, loss, path);
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(OwedOperations, OwedToTheUnit, ::testing::ValuesIn(OwedCases()), owedCaseName);

// A different unit answering at the address when the line comes back (another model, another
// serial number) is not written: the debt stays with its own unit, and panel 1 says so.
namespace {
class AtTheAddress : public OperationFixture {};
} // namespace

TEST_F(AtTheAddress, AnotherUnitIsNotWritten)
{
    Installed<Prompts, SafeAnswersToEveryBox> answers;
    const QString owedFile = dir.filePath("OwedToUnits.json");
    UnitUndo::instance().keepOnDisk(owedFile);
    ASSERT_NO_FATAL_FAILURE(connectUnit(kMapData));
    ASSERT_NO_FATAL_FAILURE(kMapData.open(*this));
    bool silent = false;
    const auto silencer = QObject::connect(&sim.log(), &sim::RequestLog::added, window.get(), [&](const sim::LogEntry& e) {
        if (e.kind == sim::LogEntry::Kind::Request && !silent && isWrite(e.pdu, RegCommand, CmdMappedData)) {
            silent = true;
            sim.faults().add(sim::Fault::silence());
        }
    });
    ASSERT_NO_FATAL_FAILURE(kMapData.start(*this));
    ASSERT_TRUE(silent);
    takeWayOut(Way::Hangup, kMapData.window);
    (void)QTest::qWaitFor([] { return !UnitUndo::instance().leaving() && !IsExchangeBusy(); }, 30000);
    settleWindows();
    QObject::disconnect(silencer);
    ASSERT_EQ(reg(RegCommand), CmdMappedData);
    ASSERT_EQ(UnitUndo::instance().owedCount(), 1);

    // Another unit at address 1: model 4, its own serial number, left mapping too.
    sim.faults().clear();
    sim::RegisterImage other = modelImage(4);
    other.setValue(RegCommand, CmdMappedData);
    other.setValue(RegSerialNo, 14410);
    sim.bus().removeUnit(1);
    sim.bus().addUnit(1, other);
    const qsizetype mark = sim.log().entries().size();
    window->toolbarButton(1)->click();
    (void)QTest::qWaitFor([] { return !UnitUndo::instance().leaving() && !IsExchangeBusy(); }, 30000);
    settleWindows();
    ASSERT_TRUE(shell().connected);
    EXPECT_EQ(reg(RegCommand), CmdMappedData) << "the other unit was written";
    for (qsizetype i = mark; i < sim.log().entries().size(); ++i) {
        const sim::LogEntry& e = sim.log().entries()[i];
        EXPECT_FALSE(e.kind == sim::LogEntry::Kind::Request && isWrite(e.pdu, RegCommand, 0))
            << "the run command went to the other unit";
    }
    EXPECT_EQ(UnitUndo::instance().owedCount(), 1);
    EXPECT_TRUE(QFile::exists(owedFile));
    // Said in panel 1 after the identification's own text, and in the program log.
    EXPECT_TRUE(StatusSink::instance().panelText(kPanelStatus).contains(
        "Not put back: the map request of device 1: another unit answers at device 1 (serial number 14410, model 4)"))
        << StatusSink::instance().panelText(kPanelStatus).toStdString();
    EXPECT_TRUE(readFile(logPath()).contains("Not put back: the map request of device 1")) << readFile(logPath()).toStdString();
}
