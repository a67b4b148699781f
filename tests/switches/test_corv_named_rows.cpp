// The switch window's rules that belong to a named row, on every map the window loads: row 23
// is the relay-2 function on the remote map and the signal filter on the integral one, and
// rows 5, 8 and 9 are the delay and its two multipliers unless relay 2 cleans (then its high
// and low cleaning gain and its cleaning time); on model 26 and on a remote amplifier below
// 7.26 the multipliers are not open; row 12 is the threshold, model 22's vibration power or
// model 21's application type. Each row is written (changed and left) or double-clicked
// against the simulated unit, and what follows is compared: which of rows 5, 8 and 9 show, what
// they and the derived delay row 6 show, the status text that stays, the write sent and the
// cleaning values that the relay-2 function shows again.

#include "SwitchTestSupport.h"

#include "core/Status.h"

#include <array>

using namespace vz;
using namespace vz::test;
using namespace vz::sw;

namespace {

enum class Act { Write, DoubleClick };

struct Case {
    const char* what;
    SwitchUnit unit;
    int row;
    Act act;
    QString entry;       // typed text, or "#k" for list entry k
    const char* shown;   // which of rows 5, 8 and 9 show afterwards
    const char* texts;   // rows 5, 8, 9 and 6 afterwards
    const char* status;  // panel 1 afterwards
    const char* write;   // the write sent, "" for none
    const char* clean;   // the relay-2 cleaning values afterwards (high gain, low gain, time)
};

class CorvNamedRows : public SwitchFixture {
protected:
    QString shownOf589()
    {
        QStringList s;
        for (int n : {5, 8, 9})
            if (lab(n).visible && row(n).visible)
                s << QString::number(n);
        return s.join(' ');
    }
    // Rows 5, 8 and 9 as "text (working value)", then row 6's text.
    QString texts()
    {
        QStringList t;
        for (int n : {5, 8, 9})
            t << row(n).Text() + QStringLiteral(" (%1)").arg(cell(n, ParamColumn::WorkingValue));
        return (t << row(6).Text()).join(" | ");
    }
    void act(const Case& c)
    {
        line.sim.log().clear();
        if (c.act == Act::DoubleClick) {
            logic->cboParameter_DblClick(c.row);
            return;
        }
        if (c.entry.startsWith('#'))
            row(c.row).setListIndex(c.entry.mid(1).toInt());
        else
            row(c.row).setText(c.entry);
        row(c.row).setTag(kTagChanged);
        logic->cboParameter_Validate(c.row);
    }
    QString cleanValues()
    {
        const auto& v = logic->lCleanValue();
        return QStringLiteral("%1 %2 %3").arg(v[0]).arg(v[1]).arg(v[2]);
    }
    QString writeSent()
    {
        for (const QString& frame : line.wire())
            if (frame.startsWith("01 06"))
                return frame;
        return QString();
    }
};

const SwitchUnit kSmart22{22, false, 130, -1};
const SwitchUnit kDelays22{22, true, 730, 120};   // relay 2 without cleaning, the delay rows open
const SwitchUnit kDelays24{24, true, 740, 120};   // the cleaning choices listed, no cleaning rows
const SwitchUnit kNoDividers24{24, true, 720, 130};
const SwitchUnit kNoDividers26{26, true, 720, 130};

}  // namespace

TEST_F(CorvNamedRows, EachRowRuleFollowsItsNamedRowOnEveryMap)
{
    using enum Act;
    // Rows 5, 8 and 9 as "text (working value)", then row 6.
    const char* smartRows = "5.0 (50) | 2 (1) | 4 (2) | 2.50";
    const char* cleaningRows = "80.0 (600) | 60.0 (450) | 30.0 (1793) | 5.00";
    const Case cases[] = {
        // The integral map: row 23 is the filter, nothing follows it.
        {"smart 22 Filter written", kSmart22, 23, Write, "12", "5 8 9", smartRows,
         "Changing of Filter was successful.", "01 06 00 1A 00 0C A8 08", "0 0 0"},
        {"smart 22 Filter double-clicked", kSmart22, 23, DoubleClick, "", "5 8 9", smartRows,
         "Read from Filter- was Successful", "", "0 0 0"},
        {"smart 23 Filter written", {23, false, 130, -1}, 23, Write, "3", "5 8 9", smartRows,
         "Changing of Filter was successful.", "01 06 00 1A 00 03 E8 0C", "0 0 0"},
        {"smart 24 Filter written", kSmart24, 23, Write, "12", "5 8 9", smartRows,
         "Changing of Filter was successful.", "01 06 00 1A 00 0C A8 08", "0 0 0"},
        {"smart 24 Filter double-clicked", kSmart24, 23, DoubleClick, "", "5 8 9", smartRows,
         "Read from Filter- was Successful", "", "0 0 0"},
        {"smart 25 Filter double-clicked", {25, false, 130, -1}, 23, DoubleClick, "", "5 8 9", smartRows,
         "Read from Filter- was Successful", "", "0 0 0"},
        // Its multipliers derive row 6 from the delay.
        {"smart 24 On DIV written", kSmart24, 8, Write, "#2", "5 8 9", "5.0 (50) | 4 (2) | 4 (2) | 1.25",
         "Changing of On DIV was successful.", "01 06 00 49 00 02 D9 DD", "0 0 0"},
        {"smart 24 On DIV double-clicked", kSmart24, 8, DoubleClick, "", "5 8 9", "5.0 (50) | 2 (1) | 4 (2) | 2.50",
         "Read from On DIV- was Successful", "", "0 0 0"},
        // The remote map with cleaning rows: row 23 is the relay-2 function and decides them.
        {"remote 24 cleaning, relay 2 TimeOpt", kRemote24, 23, Write, "#4", "9", cleaningRows, "",
         "01 06 01 C2 00 04 28 09", "600 450 1793"},
        {"remote 24 cleaning, relay 2 FailSafe", kRemote24, 23, Write, "#0", "", cleaningRows, "",
         "01 06 01 C2 00 00 29 CA", "600 450 1793"},
        {"remote 24 cleaning, relay 2 double-clicked", kRemote24, 23, DoubleClick, "", "", cleaningRows, "", "",
         "600 450 1793"},
        {"remote 26 cleaning, relay 2 GainOpt", kRemote26, 23, Write, "#3", "5 8 9", cleaningRows, "",
         "01 06 01 C2 00 03 69 CB", "600 450 1793"},
        // The cleaning rows are typed values and derive nothing: row 6 is a delay of its own.
        {"remote 24 cleaning, ClnGnHi written", kRemote24, 5, Write, "40", "",
         "40.0 (300) | 60.0 (450) | 30.0 (1793) | 5.00", "Changing of ClnGnHi was successful.",
         "01 06 00 25 01 2C 98 4C", "300 450 1793"},
        {"remote 24 cleaning, ClnGnLow written", kRemote24, 8, Write, "30", "",
         "80.0 (600) | 30.0 (225) | 30.0 (1793) | 5.00", "Changing of ClnGnLow was successful.",
         "01 06 00 26 00 E1 A8 49", "600 225 1793"},
        {"remote 24 cleaning, ClnTmr written", kRemote24, 9, Write, "10", "",
         "80.0 (600) | 60.0 (450) | 10.0 (598) | 5.00", "Changing of ClnTmr was successful.",
         "01 06 00 28 02 56 88 9C", "600 450 598"},
        {"remote 24 cleaning, ClnGnHi double-clicked", kRemote24, 5, DoubleClick, "", "", cleaningRows,
         "Read from ClnGnHi- was Successful", "", "600 450 1793"},
        // The remote map without cleaning rows: rows 5, 8 and 9 are the delay and multipliers,
        // whatever relay 2 does.
        {"remote 22 delays, relay 2 FailSafe", kDelays22, 23, Write, "#0", "5 8 9", smartRows,
         "Changing of Relay2 Func was successful.", "01 06 01 C2 00 00 29 CA", "0 0 0"},
        {"remote 22 delays, relay 2 double-clicked", kDelays22, 23, DoubleClick, "", "5 8 9", smartRows,
         "Read from Relay2 Func- was Successful", "", "0 0 0"},
        {"remote 24 delays, relay 2 GainOpt", kDelays24, 23, Write, "#3", "5 8 9", smartRows,
         "Changing of Relay2 Func was successful.", "01 06 01 C2 00 03 69 CB", "0 0 0"},
        {"remote 22 delays, Delay written", kDelays22, 5, Write, "8", "5 8 9", "8.0 (80) | 2 (1) | 4 (2) | 4.00",
         "Changing of Delay(s) was successful.", "01 06 01 A0 00 50 88 28", "0 0 0"},
        {"remote 22 delays, On DIV written", kDelays22, 8, Write, "#3", "5 8 9", "5.0 (50) | 8 (3) | 4 (2) | 0.63",
         "Changing of On DIV was successful.", "01 06 00 49 00 03 18 1D", "0 0 0"},
        {"remote 24 delays, Delay double-clicked", kDelays24, 5, DoubleClick, "", "5 8 9", smartRows,
         "Read from Delay(s)- was Successful", "", "0 0 0"},
        // No multipliers open (remote amplifier below 7.26, model 26): nothing is derived.
        {"remote 24 at 7.20, Delay written", kNoDividers24, 5, Write, "8", "5", "8.0 (80) |  (-1) |  (-1) | ",
         "Changing of Delay(s) was successful.", "01 06 01 A0 00 50 88 28", "0 0 0"},
        {"remote 26 at 7.20, Delay written", kNoDividers26, 5, Write, "8", "5", "8.0 (80) |  (-1) |  (-1) | ",
         "Changing of Delay(s) was successful.", "01 06 00 10 00 50 88 33", "0 0 0"},
        // Row 12: a list index on model 22, a value by its resolution on the others.
        {"smart 22 VibratePower written", kSmart22, 12, Write, "#2", "5 8 9", smartRows,
         "Changing of VibratePower was successful.", "01 06 00 3F 00 02 38 07", "0 0 0"},
        {"smart 24 Thresh Digit, fixed by the unit: not written", kSmart24, 12, Write, "1.5", "5 8 9", smartRows,
         "Reading of data was successful.", "", "0 0 0"},
        {"remote 22 delays, VibratePower written", kDelays22, 12, Write, "#3", "5 8 9", smartRows,
         "Changing of VibratePower was successful.", "01 06 01 CF 00 03 F8 08", "0 0 0"},
        {"remote 21 at 7.26, App Type written", {21, true, 726, 130}, 12, Write, "#1", "",
         " (-1) |  (-1) |  (-1) | 5.00", "Changing of App Type was successful.", "01 06 00 50 00 01 48 1B", "0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = FakeCorvView();
        openSwitch(c.unit);
        readAll();
        act(c);
        EXPECT_EQ(shownOf589(), c.shown);
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(StatusPanel(), c.status);
        EXPECT_EQ(writeSent(), c.write);
        EXPECT_EQ(cleanValues(), c.clean);
    }
}

TEST_F(CorvNamedRows, RowTwentyThreeIsNamedByTheLoadedMap)
{
    struct Case {
        const char* what;
        SwitchUnit unit;
        bool open;
        bool relay2Function;
        bool cleans;
    };
    const Case cases[] = {
        {"smart 21: no row 23", {21, false, 130, -1}, false, false, false},
        {"smart 22: the filter", kSmart22, true, false, false},
        {"smart 24: the filter", kSmart24, true, false, false},
        {"remote 21 at 7.26", {21, true, 726, 130}, true, true, false},
        {"remote 22 at 7.30, sensor 1.20", kDelays22, true, true, false},
        {"remote 24 at 7.40, sensor 1.20", kDelays24, true, true, false},
        {"remote 24 at 7.40, sensor 1.30", kRemote24, true, true, true},
        {"remote 24 at 7.20: no row 23", kNoDividers24, false, false, false},
        {"remote 26 at 7.40", kRemote26, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = FakeCorvView();
        openSwitch(c.unit);
        readAll();
        EXPECT_EQ(lab(23).visible, c.open);
        EXPECT_EQ(logic->rowIs(23, SwitchRow::Relay2Function), c.relay2Function);
        EXPECT_EQ(logic->relay2Cleans(), c.cleans);
    }
}

TEST_F(CorvNamedRows, RowsAreNamedFromTheLoadedMap)
{
    using enum SwitchRow;
    struct Case {
        const char* what;
        SwitchUnit unit;
        std::array<SwitchRow, 6> names;  // rows 5, 8, 9, 12, 23 and 27
        int appType;                      // the row that holds the application type
    };
    const Case cases[] = {
        {"smart 21", {21, false, 130, -1}, {Delay, OnDivider, OffDivider, None, Filter, AppType}, 27},
        {"smart 22", kSmart22, {Delay, OnDivider, OffDivider, VibratePower, Filter, AppType}, 27},
        {"smart 24", kSmart24, {Delay, OnDivider, OffDivider, Threshold, Filter, AppType}, 27},
        {"remote 21 at 7.26", {21, true, 726, 130}, {Delay, OnDivider, OffDivider, AppType, Relay2Function, None}, 12},
        {"remote 22 at 7.30, sensor 1.20", kDelays22,
         {Delay, OnDivider, OffDivider, VibratePower, Relay2Function, AppType}, 27},
        {"remote 24 at 7.40, sensor 1.30", kRemote24,
         {CleanGainHigh, CleanGainLow, CleanTime, Threshold, Relay2Function, AppType}, 27},
        {"remote 26 at 7.40", kRemote26,
         {CleanGainHigh, CleanGainLow, CleanTime, Threshold, Relay2Function, AppType}, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = FakeCorvView();
        openSwitch(c.unit);
        readAll();
        const int rows[] = {5, 8, 9, 12, 23, 27};
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(logic->rowName(rows[k]), c.names[k]) << "row " << rows[k];
        EXPECT_EQ(logic->rowOf(AppType), c.appType);
        // The rows every map names alike.
        EXPECT_EQ(logic->rowOf(SwitchPoint), 2);
        EXPECT_EQ(logic->rowOf(CalLevel), 11);
        EXPECT_EQ(logic->rowOf(ProbeCalShare), 22);
        EXPECT_EQ(logic->rowOf(Sensitivity), 29);
    }
}
