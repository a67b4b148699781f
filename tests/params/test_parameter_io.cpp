// Reading, showing, checking and writing parameter rows through the real serial transport
// against the simulator, on a screen in plain C++; and the grid lock rules.

#include "FakeScreen.h"
#include "ParameterLineFixture.h"
#include "core/Neighbours.h"
#include "params/ParameterIO.h"
#include "platform/windows/Prompts.h"
#include "unitanswers.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;
using vz::test::cellValue;
using vz::test::defineRow;
using vz::test::RowDef;

namespace {

constexpr int kMenu = 0;

// Rows of the Quick Start table the tests use.
const RowDef kDistance{QStringLiteral("Distance"), 12, 12, UnitsDistance, 100, 0, 40, QStringLiteral("0.00"), 0, 0,
                       1, QStringLiteral("(m):")};
const RowDef kTemperature{QStringLiteral("Temp"), 134, 134, UnitsTemperature, 10, 233.2, 353.2, QStringLiteral("0.0")};
const RowDef kMode{QStringLiteral("Mode"), 19, 19, 0, 1, 0, 4, QStringLiteral("0"), 1};

class ParameterIo : public test::ParameterLineFixture {
protected:
    void SetUp() override
    {
        defineRow(kMenu, 0, kDistance);
        defineRow(kMenu, 1, kTemperature);
        defineRow(kMenu, 2, kMode);
        screen.row(2).drop = kDropButtonFocus;
        screen.row(2).list = {"A", "B", "C", "D", "E"};
        screen.labels[0].caption = QStringLiteral("Distance(m):");
    }

    test::FakeScreen screen{4};
};

class RecordingPointer : public UiHooks {
public:
    void setMousePointer(MousePointer pointer) override { last = pointer; }
    MousePointer last = Default;
};

}  // namespace

TEST_F(ParameterIo, ParameterUpdateScalesFormatsAndRecords)
{
    const struct {
        const char* what;
        RowDef row;
        int menu;
        bool longRange;
        int32_t raw;
        const char* shown;
        double recorded;
    } cases[] = {
        {"distance", kDistance, kMenu, false, 1234, "12.34", 1234},
        {"distance, long range", kDistance, kMenu, true, 1234, "49.36", 1234},
        {"distance in feet", {"Distance", 12, 12, UnitsDistance, 100, 0, 40, "0.00", 0, 0, 3.28084}, kMenu, false, 4000,
         "131.23", 4000},
        {"temperature", kTemperature, kMenu, false, 2982, "25.0", 250},
        {"diagnostics, 100 thousand", {"Level", 127, 127, 0, 1000, 0, 200, "0.0"}, 5, false, 100000, "100.00", 100000},
        {"diagnostics, below", {"Level", 127, 127, 0, 1000, 0, 200, "0.0"}, 5, false, 99999, "99.999", 99999},
    };
    for (const auto& c : cases) {
        defineRow(c.menu, 0, c.row);
        shell().identity.LongRange = c.longRange;
        int32_t value = c.raw;
        EXPECT_TRUE(ParameterUpdate(0, value, c.menu, screen)) << c.what;
        EXPECT_EQ(screen.row(0).text, QString::fromLatin1(c.shown)) << c.what;
        EXPECT_EQ(cellValue(c.menu, 0, ParamColumn::ConfirmedValue), c.recorded) << c.what;
        EXPECT_EQ(cellValue(c.menu, 0, ParamColumn::WorkingValue), c.recorded) << c.what;
    }

    // A list value beyond the list (or below it) is no entry of it: the row shows none and holds
    // no value, not the entry it showed before.
    for (int32_t outside : {7, -1}) {
        int32_t three = 3;
        ASSERT_TRUE(ParameterUpdate(2, three, kMenu, screen));
        EXPECT_EQ(screen.row(2).index, 3);
        EXPECT_FALSE(ParameterUpdate(2, outside, kMenu, screen));
        EXPECT_EQ(screen.row(2).index, -1) << outside;
        EXPECT_TRUE(params().gvParamTable.at(kMenu, 2, ParamColumn::ConfirmedValue).isEmpty());
        EXPECT_TRUE(params().gvParamTable.at(kMenu, 2, ParamColumn::WorkingValue).isEmpty());
    }
}

TEST_F(ParameterIo, ParameterReadShowsEachRowAndReportsFailures)
{
    openUnit();
    line.sim.faults().add(Fault::silence().at(134));
    screen.row(0).tag = screen.row(1).tag = kTagTrue;
    screen.row(1).text = "21.5";  // what an earlier read showed
    params().gvParamTable.set(kMenu, 1, ParamColumn::WorkingValue, ParamCell(215));

    EXPECT_FALSE(ParameterRead(0, 2, kMenu, screen, false));

    EXPECT_EQ(screen.row(0).text, "12.34");
    EXPECT_EQ(screen.row(0).colours, (QList<uint32_t>{kRowBusy, kRowOk}));
    EXPECT_EQ(screen.row(1).colours, (QList<uint32_t>{kRowBusy, kRowFailed}));
    // The failed row shows no value, and holds none a save could store.
    EXPECT_EQ(screen.row(1).text, QString());
    EXPECT_TRUE(params().gvParamTable.at(kMenu, 1, ParamColumn::WorkingValue).isEmpty());
    EXPECT_EQ(screen.row(2).index, 2);
    EXPECT_EQ(screen.row(2).colours, (QList<uint32_t>{kRowBusy, kRowOk}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(screen.row(r).tag, kTagFalse);
    // Three tries of the silent row, each an exchange of two passes.
    EXPECT_EQ(line.readAddresses(), (QList<int>{12, 134, 134, 134, 134, 134, 134, 19}));
    EXPECT_EQ(line.wire().first(), "01 03 00 0C 00 01 44 09");
    EXPECT_EQ(status.history(kPanelStatus),
              (QStringList{"Querying Distance", "Read from Distance- was Successful", "Querying Temp",
                           "Failed Reading Temp", "Querying Mode", "Read from Mode- was Successful"}));
    EXPECT_EQ(screen.uses, 0);
}

TEST_F(ParameterIo, ParameterReadReadsNothingWhenItMustNot)
{
    openUnit();
    test::Installed<UiHooks, RecordingPointer> pointer;

    // Start after end: nothing read, Tags untouched.
    screen.row(0).tag = kTagTrue;
    EXPECT_TRUE(ParameterRead(1, 0, kMenu, screen, false));
    EXPECT_EQ(screen.row(0).tag, kTagTrue);

    // A hidden screen: no request, every Tag of the range "False".
    screen.shown = false;
    EXPECT_TRUE(ParameterRead(0, 1, kMenu, screen, false));
    EXPECT_EQ(screen.row(0).tag, kTagFalse);
    screen.shown = true;

    // An exchange waiting: nothing changes, and the pointer is the default one afterwards.
    screen.row(0).tag = kTagTrue;
    core().gbTimeOut = false;
    EXPECT_FALSE(ParameterRead(0, 1, kMenu, screen, false));
    core().gbTimeOut = true;
    EXPECT_EQ(screen.row(0).tag, kTagTrue);
    EXPECT_TRUE(screen.row(0).colours.isEmpty());
    EXPECT_EQ(pointer.last, UiHooks::Default);

    // A new-map row without a new-map register is not read, whatever column 2 says.
    defineRow(kMenu, 3, {"Old only", 20, 0});
    EXPECT_TRUE(ParameterRead(3, 3, kMenu, screen, false));
    EXPECT_TRUE(line.wire().isEmpty());

    // A row the screen does not have is a fault of the call, told in a box.
    test::ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, QStringLiteral("Control array element '4' doesn't exist"));
    EXPECT_FALSE(ParameterRead(3, 4, kMenu, screen, false));
}

TEST_F(ParameterIo, InfoRowsAboveRegister249MoveOnTheOldMapWithoutVer2)
{
    sim::RegisterImage image = test::transmitterImage();
    image.setValue(250, 50);
    image.setValue(256, 56);
    openUnit(image);
    const struct {
        int menu;
        bool oldMap;
        uint8_t ver2;
        int expected;
    } cases[] = {{kInfoMenu, true, 0, 256}, {kInfoMenu, true, 1, 250}, {3, true, 0, 250}, {kInfoMenu, false, 0, 250}};
    for (const auto& c : cases) {
        line.sim.log().clear();
        defineRow(c.menu, 0, {"Info", 250, 250});
        shell().gbyVer2Mode = c.ver2;
        EXPECT_TRUE(ParameterRead(0, 0, c.menu, screen, c.oldMap));
        EXPECT_EQ(line.readAddresses(), QList<int>{c.expected}) << c.menu << " old " << c.oldMap << " ver2 " << int(c.ver2);
        EXPECT_EQ(screen.row(0).text, QString::number(c.expected - 200));
    }
}

TEST_F(ParameterIo, DialUpAndLinkServerPathsLeave200MsBetweenRows)
{
    openUnit();
    auto elapsed = [&](uint8_t commType, int lastRow) {
        shell().gbyCommType = commType;
        const qint64 start = clock.nowMs();
        EXPECT_TRUE(ParameterRead(0, lastRow, kMenu, screen, false));
        return clock.nowMs() - start;
    };
    const qint64 directOne = elapsed(0, 0);
    const qint64 directTwo = elapsed(0, 1);
    const qint64 modemOne = elapsed(1, 0);
    const qint64 modemTwo = elapsed(1, 1);
    EXPECT_EQ((modemTwo - modemOne) - (directTwo - directOne), 200);
}

TEST_F(ParameterIo, BlockReadPlacesRowsByRegisterOrByReplyPosition)
{
    openUnit();
    constexpr int kTrack = 3;
    screen.title = QStringLiteral("Tracking");
    defineRow(kTrack, 0, {"In block", 353, 437, 0, 1, 0, 100, "0", 0, 5});
    defineRow(kTrack, 1, {"Beyond", 360, 444, 0, 1, 0, 100, "0", 0, 2});
    screen.row(1).text = QStringLiteral("untouched");

    EXPECT_TRUE(BlockRead(12, 2, 432, 0, kTrack, screen, false));
    EXPECT_EQ(line.wire(), QStringList{"01 03 01 B0 00 0C 45 D4"});
    EXPECT_EQ(screen.row(0).text, "37");  // reply bytes 13 and 14
    EXPECT_EQ(screen.row(0).colours, QList<uint32_t>{kRowOk});
    EXPECT_EQ(screen.row(1).text, "untouched");
    EXPECT_TRUE(screen.row(1).colours.isEmpty());
    EXPECT_EQ(status.history(kPanelStatus), (QStringList{"Reading parameters for Tracking...", ""}));

    // Old map: by column 13; 2 or less is not in the block.
    EXPECT_TRUE(BlockRead(12, 2, 432, 0, kTrack, screen, true));
    EXPECT_EQ(screen.row(0).text, "33");  // reply bytes 5 and 6: the second register
    EXPECT_EQ(screen.row(1).text, "untouched");

    // Three failed requests: every row of the range red.
    line.sim.log().clear();
    line.sim.faults().add(Fault::silence().at(432));
    EXPECT_FALSE(BlockRead(12, 2, 432, 0, kTrack, screen, false));
    EXPECT_EQ(line.wire().size(), 3 * 2) << "three tries of two passes";
    EXPECT_EQ(screen.row(0).BackColor(), kRowFailed);
    EXPECT_EQ(screen.row(1).BackColor(), kRowFailed);
    EXPECT_EQ(status.panelText(kPanelStatus), "Tracking: Unable to read successfully...");
}

TEST_F(ParameterIo, DiagnosticsBlockAfterAUnitChangeLeavesTheRows)
{
    openUnit();
    defineRow(5, 0, {"Level", 127, 432});
    screen.firstDevId = 7;  // the cycle began on unit 7; the user has chosen unit 1 since
    // Not the cycle's reply: the caller must not decode it either.
    EXPECT_FALSE(BlockRead(12, 1, 432, 0, 5, screen, false));
    EXPECT_EQ(line.wire().size(), 1);
    EXPECT_TRUE(screen.row(0).text.isEmpty());
    EXPECT_TRUE(screen.row(0).colours.isEmpty());
    EXPECT_TRUE(status.history(kPanelStatus).isEmpty()) << "the diagnostics cycle shows no reading text";
}

TEST_F(ParameterIo, ParamWrFormatTurnsEntriesIntoValuesOrRefusesThem)
{
    struct Case {
        const char* what;
        RowDef row;
        bool longRange;
        const char* entry;
        bool due;
        double working;       // column 12 afterwards
        const char* textDot;  // the row's text afterwards, "." locale
        const char* status;   // panel 1 ("" for none)
    };
    const RowDef tenths{"Level", 30, 30, 0, 10, 0, 100, "0.0"};
    const RowDef whole{"Count", 31, 31, 0, 1, 0, 100, "0"};
    const RowDef feet{"Distance", 12, 12, UnitsDistance, 100, 0, 40, "0.00", 0, 0, 3.28084, "(ft):"};
    const RowDef metres{"Far", 32, 32, UnitsDistance, 1000, 0, 100, "0.000", 0, 0, 1, "(m):"};
    const Case cases[] = {
        {"comma", tenths, false, "12,5", true, 125, "12.5", ""},
        // A whole-number row (no decimals in its picture) refuses a fraction and a decimal mark
        // instead of rounding them.
        {"fraction in a whole row", whole, false, "2.5", false, 1234, "1234",
         "Error writing Distance(m):2.5,  Data must be a whole number. Nothing was sent."},
        {"decimal mark in a whole row", whole, false, "3,0", false, 1234, "1234",
         "Error writing Distance(m):3,0,  Data must be a whole number. Nothing was sent."},
        {"whole row", whole, false, "3", true, 3, "3", ""},
        {"upper limit", kDistance, false, "40", true, 4000, "40.00", ""},
        {"above the limit", kDistance, false, "41", false, 1234, "12.34",
         "Error writing Distance(m):41.00,  Data must be between 0 and 40"},
        {"long range", kDistance, true, "160", true, 4000, "160.00", ""},
        {"long range, above", kDistance, true, "161", false, 1234, "49.36",
         "Error writing Distance(m):161.00,  Data must be between 0 and 160"},
        {"feet", feet, false, "131.2", true, 13120 / 3.28084, "131.20", ""},
        {"feet, above", feet, false, "132", false, 1234, "40.49",
         "Error writing Distance(m):132.00,  Data must be between 0 and 131.2336"},
        {"temperature", kTemperature, false, "25", true, 250, "25.0", ""},
        {"unchanged", kDistance, false, "12.34", false, 1234, "12.34", ""},
        {"not a number", kDistance, false, "abc", false, 1234, "12.34", "Convert abc to decimal value failed."},
        {"empty", kDistance, false, "  ", false, 1234, "12.34",
         "Error writing Distance(m):,  Data is empty. Nothing was sent."},
        {"does not fit the register", metres, false, "70", false, 1234, "1.234",
         "Error writing Distance(m):70.000,  Data does not fit the register: the value to write, 70000, is outside 0 "
         "to 65535. Nothing was sent."},
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            status.clear();
            defineRow(kMenu, 0, c.row);
            shell().identity.LongRange = c.longRange;
            const double confirmed = c.row.units == UnitsTemperature ? 200 : 1234;
            params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(confirmed));
            params().gvParamTable.set(kMenu, 0, ParamColumn::WorkingValue, ParamCell(confirmed));
            test::FakeCombo& row = screen.row(0);
            row.colours.clear();
            row.text = QString::fromLatin1(c.entry);
            if (locale != QLocale::c())
                row.text.replace(QLatin1Char('.'), QLatin1Char(','));

            EXPECT_EQ(ParamWrFormat(0, kMenu, screen), c.due) << c.what;
            EXPECT_NEAR(cellValue(kMenu, 0, ParamColumn::WorkingValue), c.working, 1e-9) << c.what;
            QString shown = QString::fromLatin1(c.textDot);
            QString said = QString::fromLatin1(c.status);
            if (locale != QLocale::c()) {
                shown.replace(QLatin1Char('.'), QLatin1Char(','));
                said.replace(QStringLiteral(".00,"), QStringLiteral(",00,"))
                    .replace(QStringLiteral("131.2336"), QStringLiteral("131,2336"))
                    .replace(QStringLiteral("70.000,"), QStringLiteral("70,000,"))
                    .replace(QStringLiteral(":2.5,"), QStringLiteral(":2,5,"));
            }
            EXPECT_EQ(row.text, shown) << c.what;
            EXPECT_EQ(status.panelText(kPanelStatus), said) << c.what;
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(ParameterIo, ParamWrFormatColoursUnchangedAndEmptyEntries)
{
    params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));
    screen.row(0).text = QStringLiteral("12.34");
    EXPECT_FALSE(ParamWrFormat(0, kMenu, screen));
    EXPECT_EQ(screen.row(0).colours, QList<uint32_t>{kRowOk});

    screen.row(0).colours.clear();
    screen.row(0).text.clear();
    EXPECT_FALSE(ParamWrFormat(0, kMenu, screen));
    EXPECT_EQ(screen.row(0).colours, QList<uint32_t>{kRowFailed});

    screen.row(0).colours.clear();
    screen.row(0).text = QStringLiteral("99");
    EXPECT_FALSE(ParamWrFormat(0, kMenu, screen));
    EXPECT_TRUE(screen.row(0).colours.isEmpty()) << "a refused entry keeps the row's colour";

    // A list row: the selected entry, or none (refused by the limits). The refused row shows the
    // entry it showed before again, or none where it showed none.
    params().gvParamTable.set(kMenu, 2, ParamColumn::ConfirmedValue, ParamCell(2));
    screen.row(2).index = 3;
    EXPECT_TRUE(ParamWrFormat(2, kMenu, screen));
    EXPECT_EQ(cellValue(kMenu, 2, ParamColumn::WorkingValue), 3);
    screen.row(2).index = -1;
    EXPECT_FALSE(ParamWrFormat(2, kMenu, screen));
    EXPECT_EQ(cellValue(kMenu, 2, ParamColumn::WorkingValue), 2);
    for (const char* shown : {"C", ""}) {
        SCOPED_TRACE(shown);
        screen.row(2).shown = QString::fromLatin1(shown);
        screen.row(2).index = -1;
        EXPECT_FALSE(ParamWrFormat(2, kMenu, screen));
        EXPECT_EQ(screen.row(2).Text(), QString::fromLatin1(shown)) << "the entry it showed before";
        EXPECT_EQ(cellValue(kMenu, 2, ParamColumn::WorkingValue), 2);
    }
}

TEST_F(ParameterIo, ParameterWriteShowsTheEchoAndRetries)
{
    openUnit();
    params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));
    params().gvParamTable.set(kMenu, 0, ParamColumn::WorkingValue, ParamCell(3998.98));
    screen.row(0).tag = kTagTrue;
    line.sim.faults().add(Fault::silence().at(12).onFunction(6).count(2));  // the first try's two passes

    EXPECT_TRUE(ParameterWrite(0, 0, kMenu, screen, false));
    EXPECT_EQ(line.wire().mid(0, 3), QStringList(3, "01 06 00 0C 0F 9F 0C 51"));
    EXPECT_EQ(line.unit->image().value(12), 3999);
    EXPECT_EQ(screen.row(0).text, "39.99");
    EXPECT_EQ(screen.row(0).colours, (QList<uint32_t>{kRowBusy, kRowWritten}));
    EXPECT_EQ(screen.row(0).tag, kTagFalse);
    EXPECT_EQ(cellValue(kMenu, 0, ParamColumn::ConfirmedValue), 3999);
    EXPECT_EQ(status.history(kPanelStatus), (QStringList{"Writing to Distance", "Successful in writing to Distance"}));

    // A temperature row sends tenths of a kelvin.
    params().gvParamTable.set(kMenu, 1, ParamColumn::WorkingValue, ParamCell(300));
    EXPECT_TRUE(ParameterWrite(1, 1, kMenu, screen, false));
    EXPECT_EQ(line.unit->image().value(RegTemperature), 3032);
    EXPECT_EQ(screen.row(1).text, "30.0");
}

TEST_F(ParameterIo, ParameterWriteFailuresShowTheConfirmedValueAndSendNothingWrong)
{
    openUnit();
    params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));

    // Three failed tries: red, the last confirmed value shown again.
    params().gvParamTable.set(kMenu, 0, ParamColumn::WorkingValue, ParamCell(2000));
    line.sim.faults().add(Fault::exception(4).at(12).onFunction(6));
    EXPECT_FALSE(ParameterWrite(0, 0, kMenu, screen, false));
    EXPECT_EQ(line.writes().size(), 3 * 2) << "three tries of two passes";
    EXPECT_EQ(line.unit->image().value(12), 1234);
    EXPECT_EQ(screen.row(0).text, "12.34");
    EXPECT_EQ(screen.row(0).BackColor(), kRowFailed);
    EXPECT_EQ(status.panelText(kPanelStatus), "Failed Writing to Distance");
    EXPECT_EQ(core().lastFailure, ExchangeFailure::DeviceException);

    // A value the register cannot hold and a row never read are refused, never sent.
    const struct {
        ParamCell working;
        const char* reason;
    } refused[] = {
        {ParamCell(70000), "Value 70000 does not fit register 12 (0 to 65535); nothing was sent."},
        {ParamCell(-1), "Value -1 does not fit register 12 (0 to 65535); nothing was sent."},
        {ParamCell(5e12), "Value 5000000000000 does not fit register 12 (0 to 65535); nothing was sent."},
    };
    line.sim.faults().clear();
    for (const auto& c : refused) {
        line.sim.log().clear();
        params().gvParamTable.set(kMenu, 0, ParamColumn::WorkingValue, c.working);
        EXPECT_FALSE(ParameterWrite(0, 0, kMenu, screen, false));
        EXPECT_TRUE(line.wire().isEmpty());
        EXPECT_EQ(status.panelText(kPanelStatus), "Failed Writing to Distance - " + QString::fromLatin1(c.reason));
        EXPECT_EQ(screen.row(0).BackColor(), kRowFailed);
        EXPECT_EQ(screen.row(0).text, "12.34");
    }
}

// A write that gets no reply is read back before the row shows a value: a unit that took the
// value and lost its answer shows it, and the write is done ("Successful", the row written);
// one that never acted shows the value it holds, and the write failed; one that does not answer
// the read either may or may not have taken the value: the row shows no value (not the one it
// held before as the unit's), keeps none to send, and the write is not reported done.
TEST_F(ParameterIo, AWriteWithoutAReplyIsReadBackBeforeTheRowShowsAValue)
{
    const QString write = QStringLiteral("01 06 00 0C 07 D0 4A 65");
    const QString read = QStringLiteral("01 03 00 0C 00 01 44 09");
    const struct {
        const char* what;
        Fault fault;
        int readFrames;  // the read back: one pass, or two when unanswered
        int held;
        const char* shown;
        bool known;  // the row keeps a value: the one the read back found
        bool done;   // the unit holds the value sent
    } cases[] = {
        {"reply lost, value taken", Fault::lost().onFunction(6), 1, 2000, "20.00", true, true},
        {"write not acted on", Fault::silence().onFunction(6), 1, 1234, "12.34", true, false},
        {"write and read unanswered", Fault::silence(), 2, 1234, "", false, false},
    };
    openUnit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        line.unit->image().setValue(12, 1234);
        line.sim.faults().clear();
        line.sim.faults().add(Fault(c.fault).at(12));
        line.sim.log().clear();
        params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));
        params().gvParamTable.set(kMenu, 0, ParamColumn::WorkingValue, ParamCell(2000));

        EXPECT_EQ(ParameterWrite(0, 0, kMenu, screen, false), c.done);
        // A write done goes on as every write done does (the pause-state note reads the unit's
        // state after a change).
        EXPECT_EQ(c.done ? line.wire().mid(0, 3 * 2 + c.readFrames) : line.wire(),
                  QStringList(3 * 2, write) + QStringList(c.readFrames, read))
            << "three tries of two passes, then one read";
        EXPECT_EQ(line.unit->image().value(12), c.held);
        EXPECT_EQ(screen.row(0).text, c.shown);
        if (c.known) {
            EXPECT_EQ(cellValue(kMenu, 0, ParamColumn::ConfirmedValue), c.held);
            EXPECT_EQ(cellValue(kMenu, 0, ParamColumn::WorkingValue), c.held);
        } else {
            EXPECT_FALSE(params().gvParamTable.at(kMenu, 0, ParamColumn::ConfirmedValue).isNumber());
            EXPECT_FALSE(params().gvParamTable.at(kMenu, 0, ParamColumn::WorkingValue).isNumber());
        }
        EXPECT_EQ(screen.row(0).BackColor(), c.done ? kRowWritten : kRowFailed);
        EXPECT_EQ(status.panelText(kPanelStatus),
                  c.done ? "Successful in writing to Distance" : "Failed Writing to Distance");
    }
}

// A failed write of a row that has never been read leaves it without a value: the row shows
// nothing, stays red, and a later write (e.g. "Write All" again) sends nothing.
TEST_F(ParameterIo, AFailedWriteOfARowNeverReadInventsNoValueForTheNextWrite)
{
    openUnit();
    const int distanceBefore = line.unit->image().value(12);
    const int modeBefore = line.unit->image().value(19);
    const struct {
        const char* what;
        int row;
        ParamCell typed;  // the working value when the first write runs
        int writesFirst;  // write frames of the first write
    } cases[] = {
        {"numeric row, nothing typed", 0, ParamCell(), 0},
        {"list row, nothing chosen", 2, ParamCell(), 0},
        {"numeric row, typed, the unit refuses", 0, ParamCell(2000), 3 * 2},
        {"list row, chosen, the unit refuses", 2, ParamCell(3), 3 * 2},
    };
    for (const auto& c : cases) {
        params().gvParamTable.set(kMenu, c.row, ParamColumn::ConfirmedValue, ParamCell());
        params().gvParamTable.set(kMenu, c.row, ParamColumn::WorkingValue, c.typed);
        screen.row(c.row).text = c.typed.isNumber() ? QStringLiteral("20.00") : QString();
        screen.row(c.row).index = c.typed.isNumber() ? 3 : -1;
        line.sim.faults().clear();
        line.sim.faults().add(Fault::exception(4).onFunction(6));
        line.sim.log().clear();

        EXPECT_FALSE(ParameterWrite(c.row, c.row, kMenu, screen, false)) << c.what;
        EXPECT_EQ(line.writes().size(), c.writesFirst) << c.what;
        EXPECT_FALSE(params().gvParamTable.at(kMenu, c.row, ParamColumn::WorkingValue).isNumber())
            << c.what << ": working value " << cellValue(kMenu, c.row, ParamColumn::WorkingValue);
        EXPECT_FALSE(params().gvParamTable.at(kMenu, c.row, ParamColumn::ConfirmedValue).isNumber()) << c.what;
        EXPECT_EQ(screen.row(c.row).Text(), QString()) << c.what;
        EXPECT_EQ(screen.row(c.row).BackColor(), kRowFailed) << c.what;

        // Written again, with the unit accepting now: still nothing to send.
        line.sim.faults().clear();
        line.sim.log().clear();
        EXPECT_FALSE(ParameterWrite(c.row, c.row, kMenu, screen, false)) << c.what;
        EXPECT_TRUE(line.wire().isEmpty()) << c.what << ", sent: " << line.wire().join(" | ").toStdString();
        EXPECT_EQ(screen.row(c.row).BackColor(), kRowFailed) << c.what;
        EXPECT_EQ(line.unit->image().value(12), distanceBefore) << c.what;
        EXPECT_EQ(line.unit->image().value(19), modeBefore) << c.what;
    }
}

// A unit that keeps an entry within its own limits answers with the value it took: the row shows
// that value and records it as confirmed, and nothing is tried again.
TEST_F(ParameterIo, AnEchoOfAnotherValueIsShownAndConfirmed)
{
    openUnit();
    line.unit->addBehaviour<sim::LimitedRegisterBehaviour>(12, 0, 3000);
    params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));
    test::FakeCombo& row = screen.row(0);
    row.text = QStringLiteral("39.99");
    row.tag = kTagTrue;

    EXPECT_TRUE(RowEditSequence(screen, 0, kMenu, false));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 3999}}));
    EXPECT_EQ(line.unit->image().value(12), 3000);
    EXPECT_EQ(row.text, "30.00");
    EXPECT_EQ(cellValue(kMenu, 0, ParamColumn::ConfirmedValue), 3000);
    EXPECT_EQ(cellValue(kMenu, 0, ParamColumn::WorkingValue), 3000);
    EXPECT_EQ(row.colours, (QList<uint32_t>{kRowBusy, kRowWritten, kRowOk}));
    EXPECT_EQ(status.history(kPanelStatus), (QStringList{"Writing to Distance", "Successful in writing to Distance"}));

    // The value the unit holds now counts as unchanged.
    row.text = QStringLiteral("30");
    row.tag = kTagTrue;
    EXPECT_FALSE(RowEditSequence(screen, 0, kMenu, false));
    EXPECT_EQ(line.writes().size(), 1);
    EXPECT_EQ(row.BackColor(), kRowOk);
}

TEST_F(ParameterIo, ParameterWriteSkipsRowsWithoutARegister)
{
    openUnit();
    defineRow(kMenu, 3, {"New map only", 0, 40});
    params().gvParamTable.set(kMenu, 3, ParamColumn::WorkingValue, ParamCell(5));
    screen.row(3).tag = kTagTrue;
    EXPECT_FALSE(ParameterWrite(3, 3, kMenu, screen, false));
    EXPECT_TRUE(line.wire().isEmpty());
    EXPECT_EQ(screen.row(3).tag, kTagFalse);

    // While an exchange waits nothing is written and no Tag changes.
    screen.row(0).tag = kTagTrue;
    core().gbTimeOut = false;
    EXPECT_FALSE(ParameterWrite(0, 0, kMenu, screen, false));
    core().gbTimeOut = true;
    EXPECT_EQ(screen.row(0).tag, kTagTrue);
    EXPECT_TRUE(line.wire().isEmpty());
}

TEST_F(ParameterIo, TheEditSequenceWritesOnlyAChangedRowTheUserLeft)
{
    openUnit();
    params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));
    test::FakeCombo& row = screen.row(0);
    row.text = QStringLiteral("20");

    row.tag = kTagFalse;  // not changed by the user
    EXPECT_FALSE(RowEditSequence(screen, 0, kMenu, false));
    row.tag = kTagTrue;
    screen.buttons[0].enabled = false;  // a read-all runs
    EXPECT_FALSE(RowEditSequence(screen, 0, kMenu, false));
    EXPECT_EQ(row.tag, kTagTrue);
    screen.buttons[0].enabled = true;
    row.text = kNotApplicable;
    EXPECT_FALSE(RowEditSequence(screen, 0, kMenu, false));
    EXPECT_TRUE(line.wire().isEmpty());

    row.text = QStringLiteral("20");
    EXPECT_TRUE(RowEditSequence(screen, 0, kMenu, false));
    EXPECT_EQ(line.writes(), (QList<QPair<int, int>>{{12, 2000}}));
    EXPECT_EQ(row.colours, (QList<uint32_t>{kRowBusy, kRowWritten, kRowOk}));
    EXPECT_EQ(row.tag, kTagFalse);

    // Refused: no write, and the Tag is cleared so that leaving again writes nothing.
    row.text = QStringLiteral("41");
    row.tag = kTagTrue;
    EXPECT_FALSE(RowEditSequence(screen, 0, kMenu, false));
    EXPECT_EQ(row.tag, kTagFalse);
    EXPECT_EQ(line.writes().size(), 1);
}

TEST(GridCells, LockedCellsOfTheTables)
{
    test::ScopedStatus status;
    const struct {
        int16_t row, col, kind;
        bool allowed;
        const char* text;
    } cases[] = {
        {0, 2, 200, false, ""},
        {3, 0, 0, false, ""},
        {1, 1, 200, false, "This value must be = LowLevel - HiLevel."},
        {1, 2, 200, false, "This value must be = 100%."},
        {1, 3, 200, false, "This value must be = FSV."},
        {32, 1, 200, false, "This value must be = 0."},
        {32, 2, 200, true, ""},
        {2, 1, 0, false, "Critical Point is Locked"},
        {32, 2, 7, false, "Critical Point is Locked"},
        {5, 3, 0, false, "This value cannot be changed."},
        {5, 2, 0, true, ""},
    };
    for (const auto& c : cases) {
        status.clear();
        EXPECT_EQ(allowInput2Tbl(c.row, c.col, c.kind), c.allowed) << c.row << "," << c.col << " kind " << c.kind;
        EXPECT_EQ(status.panelText(kPanelStatus), QString::fromLatin1(c.text));
    }
}

// After an identification that failed (connected, no model), no row is written: the row's
// register and follow-ups belong to a unit the program no longer knows is there.
TEST_F(ParameterIo, NoRowIsWrittenWhileTheConnectedUnitIsNotIdentified)
{
    openUnit();
    shell().connected = true;
    shell().identity.ModelCode = -1;
    params().gvParamTable.set(kMenu, 0, ParamColumn::ConfirmedValue, ParamCell(1234));
    params().gvParamTable.set(kMenu, 0, ParamColumn::WorkingValue, ParamCell(2000));
    EXPECT_FALSE(ParameterWrite(0, 0, kMenu, screen, false));
    EXPECT_TRUE(line.writes().isEmpty()) << line.wire().join(" | ").toStdString();
    EXPECT_EQ(line.unit->image().value(12), 1234);
    EXPECT_EQ(status.panelText(kPanelStatus),
              "Failed Writing to Distance - The unit is not identified: Read All in the Info window identifies it; "
              "nothing was sent.");
    EXPECT_EQ(screen.row(0).BackColor(), kRowFailed);
    shell().connected = false;
    shell().identity.ModelCode = 0;
}
