// The main window's register test panel against the simulator on a pty: the block plan and
// text layout of Read and ReadByte, Write with its return package, and the entries that send
// nothing.

#include "ParameterLineFixture.h"

#include "core/Status.h"
#include "service/RegisterTestPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

// Drives RegisterTestClick with an in-memory view and compares what comes out on three sides: the
// request frames in the simulator's log, the text left in the view, and the status panel. The two
// RegisterTestRules tests call the planning and formatting functions directly and need no line. A
// PanelLine test must call open() before clicking, because the expected values rest on the
// register image loaded there. The view also keeps the buttons' enable calls in order, which shows
// whether a click got as far as disabling them.
struct FakePanelView final : RegisterTestView {
    QString addrText() const override { return addr; }
    QString countText() const override { return count; }
    QString dataText() const override { return data; }
    void setDataText(const QString& text) override { data = text; }
    QString outputText() const override { return output; }
    void setOutputText(const QString& text) override { output = text; }
    void setButtonsEnabled(bool e) override { enabledHistory << e; }

    QString addr = QStringLiteral("1");
    QString count = QStringLiteral("1");
    QString data;
    QString output;
    QList<bool> enabledHistory;
};

// Six column pairs, one for each register on a table row. There is no line break at the end, so
// the first row of values follows the heading directly.
const QString kHeader = QStringLiteral("Addr\tData\t    ").repeated(6);

class PanelLine : public ParameterLineFixture {
protected:
    void open()
    {
        // Registers 10 to 309 hold their own address plus 100, so a value in the output shows
        // which register it came from: 262 reads as 362.
        sim::RegisterImage image = transmitterImage();
        for (quint16 r = 10; r < 310; ++r)
            image.setValue(r, quint16(100 + r));
        openUnit(image);
        // The unit has to answer a full planned block in one reply, so its limit is tied to the
        // panel's block size.
        line.unit->setMaxReadCount(kTestBlockRegisters);
    }
    // (first register, count) of every function-3 request, in order.
    QList<QPair<int, int>> reads() const
    {
        QList<QPair<int, int>> out;
        for (const sim::LogEntry& e : line.sim.log().requests()) {
            // Address and count lie in bytes 2 to 5, high byte first, hence the size check before
            // indexing. The uint8_t casts matter where char is signed: the low byte of address 136
            // would otherwise come out negative.
            if (e.frame.size() >= 6 && uint8_t(e.frame[1]) == 3)
                out.append({uint8_t(e.frame[2]) * 256 + uint8_t(e.frame[3]),
                            uint8_t(e.frame[4]) * 256 + uint8_t(e.frame[5])});
        }
        return out;
    }
    int requestCount() const { return int(line.sim.log().requests().size()); }

    FakePanelView view;
};

// The raw reply part after "Return package: ", as byte values.
QList<int> returnPackage(const QString& output)
{
    const QString marker = QStringLiteral("\r\nReturn package: \r\n");
    // Without the marker the list stays empty, so a missing return package shows up as a wrong
    // size in the calling test.
    const qsizetype at = output.lastIndexOf(marker);
    QList<int> bytes;
    if (at < 0)
        return bytes;
    // Values are set apart by runs of spaces, so the empty parts between them must be dropped or
    // they would count as zeros.
    for (const QString& t : output.mid(at + marker.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bytes << t.toInt();
    return bytes;
}

}  // namespace

TEST(RegisterTestRules, ReadsGoInBlocksOf126)
{
    // Each block starts where the one before ended: 10 + 126 = 136, 136 + 126 = 262, and 300 - 252
    // leaves 48. A count of zero or less is planned as one register.
    const struct {
        int address, count;
        std::vector<TestReadBlock> blocks;
    } cases[] = {
        {10, 300, {{10, 126}, {136, 126}, {262, 48}}},
        {5, 127, {{5, 126}, {131, 1}}},
        {5, 126, {{5, 126}}},
        {5, 0, {{5, 1}}},
        {5, -3, {{5, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanTestReadBlocks(c.address, c.count), c.blocks) << c.address << " " << c.count;
}

TEST(RegisterTestRules, ByteLabelsCountOnOverEarlierBlocks)
{
    // Labels begin at 3 in a first block, as the ReadByte test below shows. One full block of 126
    // registers ahead adds 252 bytes, which gives 255 here. The two bytes at the end of the reply
    // are not listed.
    const QByteArray reply = QByteArray::fromHex("0103060001000200030000");
    EXPECT_EQ(TestReadBytesText(1, reply, 3),
              "255: \t0\t    256: \t1\t    257: \t0\t    258: \t2\t    259: \t0\t    260: \t3\t\r\n");
    EXPECT_EQ(RawReplyText(QByteArray::fromHex("01ff00")), "    1    255    0");
}

TEST_F(PanelLine, ReadOf300RegistersSendsThreeBlocksAndPrintsTheTable)
{
    open();
    view.addr = QStringLiteral("10");
    view.count = QStringLiteral("300");
    RegisterTestClick(view, kTestRead);

    EXPECT_EQ(reads(), (QList<QPair<int, int>>{{10, 126}, {136, 126}, {262, 48}}));
    EXPECT_EQ(StatusPanel(), "Read from register 262 was successful.");
    EXPECT_EQ(view.data, "362");  // the last block's first register
    EXPECT_TRUE(view.output.startsWith(kHeader + "10:\t110\t    11:\t111\t    "));
    EXPECT_TRUE(view.output.contains("\t    15:\t115\r\n16:\t116\t    "));
    // Block 2 starts on a new line (126 is a multiple of 6); the last block ends after 309.
    EXPECT_TRUE(view.output.contains("\r\n136:\t236\t    "));
    // In the raw reply 252 is the byte count, 126 registers of two bytes, and 0 110 is the value
    // of register 10.
    EXPECT_TRUE(view.output.contains("309:\t409\r\n\r\nReturn package: \r\n    1    3    252    0    110"));
    // The three whole reply frames: unit, function, byte count, data, two check bytes.
    EXPECT_EQ(returnPackage(view.output).size(), 2 * (3 + 252 + 2) + (3 + 96 + 2));
    // One pair for the whole click: the buttons are not released between the three blocks.
    EXPECT_EQ(view.enabledHistory, (QList<bool>{false, true}));
}

TEST_F(PanelLine, ReadOfEightRegistersBreaksTheLineAfterSix)
{
    open();
    view.addr = QStringLiteral("10");
    view.count = QStringLiteral("8");
    RegisterTestClick(view, kTestRead);
    // The sixth entry of a row ends in a line break instead of the four-space gap, and so does the
    // last entry of the table.
    const QString table = kHeader + "10:\t110\t    11:\t111\t    12:\t112\t    13:\t113\t    14:\t114\t    15:\t115\r\n"
                                    "16:\t116\t    17:\t117\r\n\r\nReturn package: \r\n";
    ASSERT_TRUE(view.output.startsWith(table)) << view.output.toStdString();
    EXPECT_EQ(returnPackage(view.output).mid(0, 5), (QList<int>{1, 3, 16, 0, 110}));
}

TEST_F(PanelLine, ReadByteOfTwoRegistersListsFourBytesOnTheHeaderLine)
{
    open();
    view.addr = QStringLiteral("10");
    view.count = QStringLiteral("2");
    RegisterTestClick(view, kTestReadByte);
    // Labels count bytes, not registers, and start at 3, the offset of the first data byte behind
    // unit, function and byte count. Register 10 holds 110, listed as 0 and 110.
    EXPECT_EQ(view.output.section("\r\nReturn package: ", 0, 0),
              kHeader + "3: \t0\t    4: \t110\t    5: \t0\t    6: \t111\t    ");
    EXPECT_EQ(returnPackage(view.output).size(), 3 + 4 + 2);
}

TEST_F(PanelLine, WriteSendsOneRegisterAndShowsTheEcho)
{
    open();
    view.addr = QStringLiteral("20");
    view.data = QStringLiteral("513");
    RegisterTestClick(view, kTestWrite);
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{20, 513}}));
    EXPECT_EQ(line.unit->image().value(20), 513);
    EXPECT_EQ(StatusPanel(), "Write to register 20 was successful.");
    // The echo repeats the request: register 20 as 0 20, and 513 = 2 x 256 + 1 as 2 1. Two check
    // bytes bring it to eight.
    EXPECT_EQ(returnPackage(view.output).mid(0, 6), (QList<int>{1, 6, 0, 20, 2, 1}));
    EXPECT_EQ(returnPackage(view.output).size(), 8);
}

TEST_F(PanelLine, FailedBlockIsReportedAndTheNextOneFollows)
{
    open();
    view.addr = QStringLiteral("8000");
    view.count = QStringLiteral("300");  // the second block reaches the invalid range from 8192
    RegisterTestClick(view, kTestRead);
    QList<QPair<int, int>> blocks = reads();
    // std::unique drops only neighbouring repeats, so a resend folds into its request while the
    // order of the blocks is still checked.
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());  // the exchange's own resend
    EXPECT_EQ(blocks, (QList<QPair<int, int>>{{8000, 126}, {8126, 126}, {8252, 48}}));
    // The second block fails as well, but the panel ends on the text of the block handled last.
    EXPECT_EQ(StatusPanel(), "Read from register 8252 failed.");
    EXPECT_TRUE(view.output.startsWith(kHeader + "8000:\t0"));
    // Only the first block's reply is in the return package.
    EXPECT_EQ(returnPackage(view.output).size(), 3 + 252 + 2);
}

TEST_F(PanelLine, EntriesThatSendNothing)
{
    open();
    const struct {
        int button;
        const char *addr, *count, *data, *status;
        bool framed;  // the buttons were disabled and enabled again
    } cases[] = {
        {kTestRead, " ", "1", "", "Please enter address.", false},
        {kTestWrite, "20", "1", " ", "Please enter data.", true},
        {kTestWrite, "20", "1", "65536", "Please enter data between 0 and 65535.", true},
        {kTestWrite, "20", "1", "-1", "Please enter data between 0 and 65535.", true},
        {kTestRead, "20", "40000", "", "Please enter a number of registers between 1 and 32767.", true},
        {kTestRead, "70000", "1", "", "Please enter an address between 0 and 65535.", true},
        {kTestVezLog, "20", "1", "", "Please enter data.", true},
        {kTestAdcTest, "20", "1", "65536", "Please enter data between 0 and 65535.", true},
        {kTestVezLog, "20", "40000", "1", "Please enter a number of registers between 1 and 32767.", true},
    };
    // Each case gets a fresh view, so its enable history starts empty. The simulator's log is
    // shared, so requests are counted before and after the click.
    for (const auto& c : cases) {
        FakePanelView v;
        v.addr = QString::fromLatin1(c.addr);
        v.count = QString::fromLatin1(c.count);
        v.data = QString::fromLatin1(c.data);
        const int before = requestCount();
        RegisterTestClick(v, c.button);
        EXPECT_EQ(StatusPanel(), c.status) << c.status;
        EXPECT_EQ(requestCount(), before) << c.status;
        // Only the blank address is turned down before the buttons are touched. The other refusals
        // come later and must still enable the buttons again.
        EXPECT_EQ(v.enabledHistory, c.framed ? QList<bool>({false, true}) : QList<bool>()) << c.status;
    }
}

TEST_F(PanelLine, CountThatIsNoNumberReadsOneRegister)
{
    open();
    view.addr = QStringLiteral("12");
    view.count = QStringLiteral("abc");
    RegisterTestClick(view, kTestRead);
    EXPECT_EQ(reads(), (QList<QPair<int, int>>{{12, 1}}));
    // Register 12 holds 100 + 12. Text that is no number falls back to one register, unlike 40000,
    // which is refused.
    EXPECT_EQ(view.data, "112");
}
