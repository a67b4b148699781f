// The switch set-up window's single-row reads end to end on a pty against the simulator's
// switch images: what each row reads, the percentages it shows and its failures.

#include "SwitchTestSupport.h"

#include "core/ShellState.h"
#include "core/Status.h"
#include "faults.h"

using namespace vz;
using namespace vz::test;
using namespace vz::sw;

namespace {

class CorvSingleRead : public SwitchFixture {
protected:
    // Read All, then row n read again alone, from a clean request log.
    void reread(int n)
    {
        readAll();
        line.sim.log().clear();
        logic->cboParameter_DblClick(n);
    }
};


}  // namespace

TEST_F(CorvSingleRead, EachRowReadsWhatItNeedsAndShowsItsOwnConversion)
{
    struct Case {
        SwitchUnit unit;
        int row;
        QStringList wire;
        const char* text;
        const char* status;
    };
    const QString span = "01 03 00 0C 00 02 04 08";
    const Case cases[] = {
        // Span and ProbeCal first, then the row's own register.
        {kSmart24, 3, {span, "01 03 00 1C 00 05 44 0F", "01 03 00 23 00 01 75 C0"}, "10.0",
         "Reading of Sw On was successful."},
        {kRemote24, 4, {span, "01 03 01 AC 00 05 44 14", "01 03 01 B4 00 01 C5 D0"}, "60.0",
         "Reading of Sw Off was successful."},
        // The remote unit at 7.40 inverts: 100 - 750 x 100 / 2500.
        {kRemote24, 2, {span, "01 03 01 AC 00 05 44 14", "01 03 01 A8 00 01 04 16"}, "70.0",
         "Read from SwPoint- was Successful"},
        // A remote unit in Auto goes on with row 2; a smart one does not.
        {kRemote24, 1, {"01 03 00 45 00 01 95 DF", span, "01 03 01 AC 00 05 44 14", "01 03 01 A8 00 01 04 16"},
         "Auto", "Read from SwPoint- was Successful"},
        {kSmart24, 1, {"01 03 00 45 00 01 95 DF"}, "Auto", "Reading of Mode was successful."},
        {kSmart24, 0, {"01 03 00 0E 00 01 E5 C9"}, "FailSafe Low", "Reading of Relay Mode was successful."},
        // Register 61 bit 4 set: the fixed threshold, no further read.
        {kSmart24, 12, {"01 03 00 3D 00 01 15 C6"}, "1.10", "Reading of Thresh Digit (V)..."},
        {kRemote24, 12, {"01 03 01 BA 00 01 A4 13"}, "1.10", "Read from Thresh Digit (V)- was Successful"},
        // 255 - 100 counts.
        {kRemote24, 29, {"01 03 01 E1 00 02 95 C1"}, "60.78", "Reading of Sensitivity was successful."},
        // The delay over the multipliers shown.
        {kSmart24, 5, {"01 03 00 10 00 01 85 CF"}, "5.0", "Read from Delay(s)- was Successful"},
    };
    for (const Case& c : cases) {
        view = FakeCorvView();
        openSwitch(c.unit);
        reread(c.row);
        const std::string what = std::to_string(c.unit.remote) + " row " + std::to_string(c.row);
        EXPECT_EQ(line.wire(), c.wire) << what;
        EXPECT_EQ(row(c.row).Text(), c.text) << what;
        EXPECT_EQ(row(c.row).BackColor(), kRowOk) << what;
        EXPECT_EQ(StatusPanel(), c.status) << what;
        EXPECT_FALSE(logic->busy());
    }
    // Row 5 refreshed the two derived delays: 5.0 / 2 and 5.0 / 4.
    EXPECT_EQ(row(6).Text(), "2.50");
    EXPECT_EQ(row(7).Text(), "1.25");
    EXPECT_FALSE(row(12).enabled);
}

// "Sw On" read alone shows its percentage in the locale's picture ("12,4" where "," is the
// decimal mark) and keeps the value it shows, 12.4 either way: not the 12 that the number at the
// start of "12,4" would give.
TEST_F(CorvSingleRead, SwitchOnReadAloneKeepsTheValueItShowsWithEitherDecimalMark)
{
    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {{QLocale::c(), "12.4"}, {QLocale(QLocale::German, QLocale::Germany), "12,4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLocale::setDefault(c.locale);
        view = FakeCorvView();
        // (ProbeCal 1200 - 890) x 100 / span 2500.
        openSwitch(kSmart24, [](sim::RegisterImage& i) { i.setValue(35, 890); });
        reread(3);
        EXPECT_EQ(row(3).Text(), c.text);
        EXPECT_EQ(row(3).BackColor(), kRowOk);
        EXPECT_DOUBLE_EQ(cell(3, ParamColumn::WorkingValue), 12.4);
        EXPECT_DOUBLE_EQ(cell(3, ParamColumn::ConfirmedValue), 12.4);
    }
}

// The delay read alone refreshes the two derived delays, 5.0 / 2 and 5.0 / 4. Each keeps the
// quotient it shows, with either decimal mark: not the 2 and 1 at the start of "2,50" and "1,25".
TEST_F(CorvSingleRead, DerivedDelaysKeepTheQuotientTheyShowWithEitherDecimalMark)
{
    const struct {
        QLocale locale;
        const char* on;
        const char* off;
    } cases[] = {{QLocale::c(), "2.50", "1.25"}, {QLocale(QLocale::German, QLocale::Germany), "2,50", "1,25"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on);
        QLocale::setDefault(c.locale);
        view = FakeCorvView();
        openSwitch(kSmart24);
        reread(5);
        EXPECT_EQ(row(6).Text(), c.on);
        EXPECT_EQ(row(7).Text(), c.off);
        EXPECT_EQ(row(6).BackColor(), kRowOk);
        EXPECT_EQ(row(7).BackColor(), kRowOk);
        EXPECT_DOUBLE_EQ(cell(6, ParamColumn::WorkingValue), 2.5);
        EXPECT_DOUBLE_EQ(cell(7, ParamColumn::WorkingValue), 1.25);
    }
}

TEST_F(CorvSingleRead, SwitchPointTurnsOverAt726AndRowsBelowZeroStayAtZero)
{
    for (auto [amp, text] : {std::pair{725.0f, "30.0"}, std::pair{726.0f, "70.0"}}) {
        view = FakeCorvView();
        openSwitch({24, true, amp, 130});
        reread(2);
        EXPECT_EQ(row(2).Text(), text) << amp;
    }
    // Sw On above ProbeCal (1200 on the smart unit).
    view = FakeCorvView();
    openSwitch(kSmart24, [](sim::RegisterImage& i) { i.setValue(35, 1500); });
    reread(3);
    EXPECT_EQ(row(3).Text(), "0.0");
}

TEST_F(CorvSingleRead, FailuresColourTheRowAndSayWhy)
{
    // No span: row 2 red, its own register never asked for.
    openSwitch(kRemote24);
    readAll();
    line.sim.faults().add(sim::Fault::silence().at(12));
    line.sim.log().clear();
    logic->cboParameter_DblClick(2);
    EXPECT_EQ(row(2).BackColor(), kRowFailed);
    EXPECT_FALSE(line.wire().contains("01 03 01 A8 00 01 04 16"));
    EXPECT_EQ(StatusPanel(), "Reading of ProbeCal and Span failed.");
    EXPECT_EQ(logic->lSpan(), -1);
    EXPECT_EQ(shell().ProbeCal, -1);
    line.sim.faults().clear();

    // Row 10 on the cached span: not read yet, then a span of 0.
    view = FakeCorvView();
    openSwitch(kSmart24);
    logic->Form_Activate();
    logic->cboParameter_DblClick(10);
    EXPECT_EQ(row(11).BackColor(), kRowFailed);
    EXPECT_EQ(StatusPanel(), "Reading of Span failed.");
    view = FakeCorvView();
    openSwitch(kSmart24, [](sim::RegisterImage& i) { i.setValue(13, 3000); });
    readAll();
    logic->cboParameter_DblClick(10);
    EXPECT_EQ(StatusPanel(), "Invalid Span which is = 0.");

    // Row 10 with rows 3 and 4 green reads nothing more than its own register.
    view = FakeCorvView();
    openSwitch(kSmart24);
    readAll();
    row(3).setBackColor(kRowOk);
    row(4).setBackColor(kRowOk);
    line.sim.log().clear();
    logic->cboParameter_DblClick(10);
    EXPECT_EQ(line.wire(), QStringList({"01 03 00 4D 00 01 14 1D"}));

    // A span of 0 for rows 3 and 4 is no number to show.
    view = FakeCorvView();
    openSwitch(kSmart24, [](sim::RegisterImage& i) { i.setValue(13, 3000); });
    readAll();
    logic->cboParameter_DblClick(3);
    EXPECT_EQ(StatusPanel(), "Reading of Sw On was failed.");
    EXPECT_EQ(row(3).Text(), "");
}

TEST_F(CorvSingleRead, SensitivityOfModel26CountsDownFrom750AndNeverBelowZero)
{
    openSwitch({26, true, 740, 130});
    const quint16 reg = quint16(cell(29, ParamColumn::AddressDecNew));
    image().setValue(reg, 800);
    reread(29);
    EXPECT_EQ(row(29).Text(), "0.00");
    EXPECT_EQ(row(29).BackColor(), kRowOk);
}
