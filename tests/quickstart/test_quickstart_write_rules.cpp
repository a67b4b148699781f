// The rules a changed Quick Start row is written by, each on its own and without a unit: which
// rule takes a row, the firmware gate, and the numbers the rows with their own register form
// stand for.

#include "screens/quickstart_output/QuickStartWriteRules.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {

// A row of the given model and software version in the usual places; each case changes what
// it needs.
QuickStartRowFacts facts(int32_t model, int32_t version, int row)
{
    QuickStartRowFacts f;
    f.model = model;
    f.version = version;
    f.row = row;
    return f;
}

const char* ruleName(QuickStartWrite w)
{
    switch (w) {
    case QuickStartWrite::FlowElement: return "FlowElement";
    case QuickStartWrite::ApplicationNumber: return "ApplicationNumber";
    case QuickStartWrite::Level2Percent: return "Level2Percent";
    case QuickStartWrite::OffsetListRow: return "OffsetListRow";
    case QuickStartWrite::SonarDensity: return "SonarDensity";
    case QuickStartWrite::FlowMax: return "FlowMax";
    case QuickStartWrite::TransducerNumber: return "TransducerNumber";
    case QuickStartWrite::Parameter: return "Parameter";
    }
    return "?";
}

}  // namespace

TEST(QuickStartWriteRules, EachRowIsWrittenByItsModelsRule)
{
    struct Case {
        const char* what;
        QuickStartRowFacts f;
        QuickStartWrite rule;
    };
    auto with = [](QuickStartRowFacts f, auto change) {
        change(f);
        return f;
    };
    using W = QuickStartWrite;
    const Case cases[] = {
        {"flow transmitter element row", facts(8, 531, 14), W::FlowElement},
        {"flow transmitter last element row", facts(8, 531, 21), W::FlowElement},
        {"flow transmitter Flow Max", facts(8, 531, 13), W::FlowMax},
        {"row 13 of another model", facts(0, 580, 13), W::Parameter},
        {"row 14 of another model", facts(19, 580, 14), W::Parameter},
        {"App Type with the application table (0, 5.77)", facts(0, 577, 2), W::ApplicationNumber},
        {"App Type before the application table (0, 5.76)", facts(0, 576, 2), W::Parameter},
        {"App Type of model 11 (row 4)", with(facts(11, 500, 4), [](auto& f) { f.appTypeRow = 4; }),
         W::ApplicationNumber},
        {"App Type of model 1", facts(1, 580, 2), W::Parameter},
        {"model 1 level 2 while Clarity", with(facts(1, 580, 11), [](auto& f) { f.clarity = true; }),
         W::Level2Percent},
        {"model 1 high level 2 while Clarity", with(facts(1, 580, 12), [](auto& f) { f.clarity = true; }),
         W::Level2Percent},
        {"model 1 level 2 otherwise", facts(1, 580, 11), W::Parameter},
        {"model 0 level 2 (no Clarity)", with(facts(0, 580, 11), [](auto& f) { f.clarity = true; }),
         W::Parameter},
        {"display mode of model 2", with(facts(2, 580, 0), [](auto& f) { f.dispModeRow = 0; }),
         W::OffsetListRow},
        {"display mode of the sonar series",
         with(facts(0, 580, 6), [](auto& f) { f.dispModeRow = 6; f.sonarSeries = true; }), W::OffsetListRow},
        {"display mode of model 11 from 5.78",
         with(facts(11, 578, 9), [](auto& f) { f.dispModeRow = 9; f.tdrDisplayList = true; f.appTypeRow = 4; }),
         W::OffsetListRow},
        {"display mode of model 0", facts(0, 580, 10), W::Parameter},
        {"density of the sonar series", with(facts(0, 580, 7), [](auto& f) { f.sonarSeries = true; }),
         W::SonarDensity},
        {"row 7 of model 0", facts(0, 580, 7), W::Parameter},
        {"transducer 1 of a dual-sensor unit", with(facts(0, 580, 13), [](auto& f) { f.dualSensor = true; }),
         W::TransducerNumber},
        {"transducer 2 of a dual-sensor unit", with(facts(0, 580, 14), [](auto& f) { f.dualSensor = true; }),
         W::TransducerNumber},
        {"row 13 of a dual-sensor model 4", with(facts(4, 580, 13), [](auto& f) { f.dualSensor = true; }),
         W::Parameter},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ruleName(QuickStartWriteFor(c.f)), ruleName(c.rule)) << c.what;
}

TEST(QuickStartWriteRules, FlowTransmitterRateRowsAreFixed)
{
    const struct {
        int32_t model;
        int row;
        bool fixed;
    } cases[] = {{8, 3, true}, {8, 5, true}, {8, 4, false}, {8, 2, false}, {0, 3, false}, {0, 5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(QuickStartFixedRateRow(facts(c.model, 531, c.row)), c.fixed) << c.model << " row " << c.row;
}

// The display modes and list entries each firmware lacks: the row is read again, nothing sent.
TEST(QuickStartWriteRules, FirmwareGateRefusesWhatTheVersionLacks)
{
    struct Case {
        int32_t model, version;
        int row, position;
        bool refused;
    };
    const Case cases[] = {
        // Before 3.74 every model has display modes 2 to 5 only.
        {0, 373, 10, 0, true}, {0, 373, 10, 1, true}, {0, 373, 10, 2, false}, {0, 373, 10, 5, false},
        {0, 373, 10, 6, true}, {0, 373, 2, 0, false}, {1, 373, 2, 0, false},
        // Model 1: display modes 3 to 5, no first entry of rows 2 and 14.
        {1, 580, 10, 2, true}, {1, 580, 10, 3, false}, {1, 580, 10, 5, false}, {1, 580, 10, 6, true},
        {1, 580, 2, 0, true}, {1, 580, 2, 1, false}, {1, 580, 14, 0, true}, {1, 580, 14, 1, false},
        {1, 580, 13, 0, false},
        // Model 7: display modes 3 to 5.
        {7, 380, 10, 2, true}, {7, 380, 10, 3, false}, {7, 580, 10, 6, true},
        // Others before 3.94: no flow table (display mode 0).
        {0, 380, 10, 0, true}, {0, 393, 10, 0, true}, {0, 394, 10, 0, false}, {0, 380, 10, 7, false},
        {0, 380, 0, 0, false}, {19, 380, 10, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickStartFirmwareRefuses(facts(c.model, c.version, c.row), c.position), c.refused)
            << "model " << c.model << " version " << c.version << " row " << c.row << " entry " << c.position;

    // The display-mode row is found by its place, wherever the model puts it.
    QuickStartRowFacts moved = facts(0, 380, 6);
    moved.dispModeRow = 6;
    EXPECT_TRUE(QuickStartFirmwareRefuses(moved, 0));
    moved.row = 10;
    EXPECT_FALSE(QuickStartFirmwareRefuses(moved, 0));
}

// Model 1's level-2 rows in percent: the register holds 10000 less hundredths of a percent.
TEST(QuickStartWriteRules, Level2PercentIsTenThousandLessHundredths)
{
    const struct {
        const char* typed;
        std::optional<int32_t> raw;
    } cases[] = {
        {"0", 10000}, {"20", 8000}, {"100", 0}, {"1.5", 9850}, {"1,5", 9850}, {" 12.34 ", 8766},
        {"99.996", 0},  // rounds to 100.00
        {"100.5", std::nullopt}, {"100.01", std::nullopt}, {"-1", std::nullopt}, {"-0.01", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"20abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Level2PercentRaw(QString::fromLatin1(c.typed)), c.raw) << '"' << c.typed << '"';

    const struct {
        double raw;
        const char* shown;
    } shown[] = {{10000, "0.00"}, {8000, "20.00"}, {0, "100.00"}, {9850, "1.50"}};
    for (const auto& s : shown)
        EXPECT_EQ(Level2PercentText(s.raw), QString::fromLatin1(s.shown)) << s.raw;
}

// A list row whose register holds the position plus an offset: the register value is checked
// against the row's limits before anything is sent.
TEST(QuickStartWriteRules, OffsetListValueIsCheckedAgainstTheLimits)
{
    using O = OffsetListValue;
    const struct {
        int position, offset;
        double min, max;
        OffsetListValue expected;
    } cases[] = {
        {0, 3, 3, 5, {O::Ok, 3}},       {2, 3, 3, 5, {O::Ok, 5}},       {2, 3, 3, 4, {O::AboveMax, 5}},
        {0, 3, 4, 5, {O::BelowMin, 3}}, {1, 1, 0, 10, {O::Ok, 2}},      {0, 0, 0, 2, {O::Ok, 0}},
        {3, 0, 0, 2, {O::AboveMax, 3}}, {0, 3, 3.5, 5, {O::BelowMin, 3}},
    };
    for (const auto& c : cases) {
        const OffsetListValue v = OffsetListValueFor(c.position, c.offset, c.min, c.max);
        EXPECT_EQ(v.check, c.expected.check) << c.position << "+" << c.offset << " in " << c.min << ".." << c.max;
        EXPECT_EQ(v.value, c.expected.value) << c.position << "+" << c.offset;
    }
}

// The transducer number is the whole entry, and only one the register can hold.
TEST(QuickStartWriteRules, TransducerNumberIsTheWholeEntryTheRegisterHolds)
{
    const struct {
        const char* typed;
        int32_t number;
    } cases[] = {
        {"9", 9}, {" 12 ", 12}, {"0", 0}, {"65535", 65535}, {"2.4", 2}, {"2,6", 3},
        {"65536", -1}, {"-1", -1}, {"2abc", -1}, {"12 x", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransducerNumberFor(QString::fromLatin1(c.typed)), c.number) << '"' << c.typed << '"';
}
