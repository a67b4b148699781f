// What an operation changes in a unit for the time it runs is put back on every way out: an
// operation started as the user starts it (OperationsUnderWay.h), a way out taken while it runs (in
// the middle of an exchange, or between two of its steps), then the registers the simulated unit
// holds.
//
// Each operation × way out × moment: the registers the operation changes hold afterwards what
// they held before it started.

#include "OperationsUnderWay.h"

using namespace vz;
using namespace vz::test;
using namespace vz::test::operations;

namespace {

class WaysOut : public OperationFixture,
                public ::testing::WithParamInterface<std::tuple<Operation, Way, When>> {};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Operation, Way, When>>& p)
{
    const auto& [op, way, when] = p.param;
    return std::string(op.name) + "_" + wayName(way) + (when == When::InExchange ? "_InExchange" : "_BetweenSteps");
}

} // namespace

TEST_P(WaysOut, LeaveTheUnitAsItWas)
{
    const auto& [op, way, when] = GetParam();
    if (way == Way::Sigterm)
        InstallWidgetMapHook();
    ASSERT_NO_FATAL_FAILURE(connectUnit(op));
    ASSERT_NO_FATAL_FAILURE(op.open(*this));
    if (op.window) {
        ASSERT_NE(shownWindow(op.window), nullptr) << op.window;
    }
    std::map<int, int> before;
    for (int r : op.registers)
        before[r] = reg(r);

    // A link that comes back at once lets the map request end as it ends by itself: its memo.
    if (way == Way::LinkDropped && std::string(op.name) == kMapData.name)
        prompts.expectInput(QString(), QStringLiteral("Memo for this map"));
    if (way == Way::LinkLost && op.lostLinkBox)
        prompts.expectMessage(Prompts::Cancel, QString::fromLatin1(op.lostLinkBox));
    const bool asks = way == Way::WindowClose || way == Way::CloseBox || way == Way::FileExit || way == Way::Sigterm;
    if (asks && op.closeQuestion)
        prompts.expectMessage(Prompts::Yes, QString::fromLatin1(op.closeQuestion));
    armWayOut(op, way, when);
    ASSERT_NO_FATAL_FAILURE(op.start(*this));
    afterwards(way);

    ASSERT_TRUE(wayTaken) << "the operation ended before the way out";
    const bool ended = op.doneWrite.first != 0 && written(op.doneWrite);
    for (int r : op.registers) {
        const int wanted = ended && op.endState.count(r) ? op.endState.at(r) : before[r];
        EXPECT_EQ(reg(r), wanted) << "register " << r << (inExchange ? " (way out during an exchange)" : "")
                                  << (ended ? " (the operation ended by itself)" : "");
    }
    // What was put back is said, and nothing is left owed.
    EXPECT_EQ(UnitUndo::instance().count(), 0) << UnitUndo::instance().lastReport().join(" | ").toStdString();
    if (way == Way::Hangup) {
        EXPECT_TRUE(StatusSink::instance().panelText(kPanelStatus).startsWith("Put back: "))
            << "panel 1 after Hangup: " << StatusSink::instance().panelText(kPanelStatus).toStdString();
    }
}

// Every operation × the ways out and moments that apply to it.
std::vector<std::tuple<Operation, Way, When>> WaysOutCases()
{
    const Operation operations[] = {kMapData, kMapping, kWriteFlow, kWriteVolume, kTransducerNumber, kClockWrite,
                                    kClearTotaliser, kAutoTrim, kRadarAutoTrim, kDigitise, kTransducerId,
                                    kRestore, kAmpSpeed, kPointEditorPause, kPointEditorUnlock, kAdvFunctionsPause};
    const std::vector<Way> allWays{Way::Hangup,  Way::WindowClose, Way::CloseBox, Way::FileExit,
                                   Way::Sigterm, Way::LinkDropped, Way::LinkLost};
    const std::vector<When> allMoments{When::InExchange, When::BetweenSteps};
    std::vector<std::tuple<Operation, Way, When>> cases;
    for (const Operation& op : operations) {
        for (Way way : op.ways.empty() ? allWays : op.ways) {
            for (When when : op.moments.empty() ? allMoments : op.moments)
                cases.emplace_back(op, way, when);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, WaysOut, ::testing::ValuesIn(WaysOutCases()), caseName);
