// The rules of a restore as values: the window and row limit of a stored row, which restored rows
// reach the unit, and how a stored text becomes a register value.

#include "store/RestoreRules.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {

// Looks up the window for a stored FormID and model and compares both its id and its row limit.
// The model matters for FormID 0: 5 leads to QuickSVellLink with 10 rows, 20, 26, 2021 and 2026
// lead to CorvSetup with 35, and 0, 11 and 27 lead to Quick Start with 22. The cases 26 and 27
// mark an edge between two windows. FormID 10000, which fills up a stored set, has no window, and
// neither have 5 and -1.
TEST(RestoreRules, EachStoredRowFillsTheWindowOfItsFormIdAndModel)
{
    struct Case {
        int32_t formId;
        int32_t model;
        std::optional<RestoreWindow> window;
    };
    const Case cases[] = {
        {10, 0, RestoreWindow{FormId::Info, 13}},
        {10, 2024, RestoreWindow{FormId::Info, 13}},
        {0, 0, RestoreWindow{FormId::QuickStart, 22}},
        {0, 11, RestoreWindow{FormId::QuickStart, 22}},
        {0, 5, RestoreWindow{FormId::QuickSVellLink, 10}},
        {0, 20, RestoreWindow{FormId::CorvSetup, 35}},
        {0, 26, RestoreWindow{FormId::CorvSetup, 35}},
        {0, 2021, RestoreWindow{FormId::CorvSetup, 35}},
        {0, 2026, RestoreWindow{FormId::CorvSetup, 35}},
        {0, 27, RestoreWindow{FormId::QuickStart, 22}},
        {1, 22, RestoreWindow{FormId::OutputAdjust, 20}},
        {2, 0, RestoreWindow{FormId::TxSetup, 22}},
        {3, 0, RestoreWindow{FormId::Track, 35}},
        {4, 0, RestoreWindow{FormId::Factory, 35}},
        {5, 0, std::nullopt},
        {10000, 0, std::nullopt},
        {-1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FormID " << c.formId << ", model " << c.model);
        EXPECT_EQ(RestoreWindowFor(c.formId, c.model), c.window);
    }
}

// A disabled row, a blank value or an address of 0 is skipped before the window rules are asked.
// After that the result depends on window, row, mode, model and label. Row ranges are tested on
// both sides of their edges: an Application restore of Quick Start skips rows 7 and 13 but writes
// 6 and 14. Factory rows 9 and 12 swap with the mode: Load writes 9 and skips 12, Application does
// the reverse.
TEST(RestoreRules, RowsKeptFromTheUnitByWindowModelModeAndLabel)
{
    constexpr auto L = RestoreMode::Load;
    constexpr auto A = RestoreMode::Application;
    constexpr auto W = RowAction::Write;
    constexpr auto S = RowAction::Skip;
    struct Case {
        int32_t formId;
        int row;
        int32_t model;
        RestoreMode mode;
        const char* label;
        const char* value;
        int32_t address;
        bool enabled;
        // Besides Write and Skip there is SetSw4Smart, the result for row 1 of models 22 and 26 in
        // either mode. For model 2022 the same row is an ordinary write.
        RowAction action;
    };
    // The odd labels are deliberate edges. "comm speedy:" is skipped although it runs on past the
    // phrase, while "Comm Spee:", one letter short of it, is written. "SensorNo:" is skipped and
    // "sensorno:" written, so upper and lower case count there.
    const Case cases[] = {
        // Checks before the window rules.
        {0, 2, 0, L, "Damping:", "10", 12, false, S},
        {0, 2, 0, L, "Damping:", "  ", 12, true, S},
        {0, 2, 0, L, "Damping:", "10", 0, true, S},
        {0, 2, 0, L, "comm speedy:", "3", 12, true, S},
        {0, 2, 0, L, "Comm Spee:", "3", 12, true, W},
        {10, 2, 0, L, "Software:", "580", 3, true, S},
        // Quick Start family.
        {0, 0, 0, A, "Low Level:", "1", 12, true, S},
        {0, 1, 0, A, "Hi Level:", "1", 13, true, S},
        {0, 6, 0, A, "Row 6:", "1", 20, true, W},
        {0, 7, 0, A, "Row 7:", "1", 20, true, S},
        {0, 13, 0, A, "Row 13:", "1", 20, true, S},
        {0, 14, 0, A, "Row 14:", "1", 20, true, W},
        {0, 0, 0, L, "Low Level:", "1", 12, true, W},
        {0, 13, 0, L, "Row 13:", "1", 20, true, W},
        {0, 1, 22, L, "Switch:", "5", 20, true, RowAction::SetSw4Smart},
        {0, 1, 26, A, "Switch:", "5", 20, true, RowAction::SetSw4Smart},
        {0, 0, 22, A, "Mode:", "5", 20, true, W},
        {0, 1, 2022, L, "Switch:", "5", 20, true, W},
        {0, 7, 2022, A, "Row 7:", "5", 20, true, W},
        // Output Adjustment.
        {1, 16, 1, A, "Row 16:", "5", 20, true, W},
        {1, 15, 1, A, "Row 15:", "5", 20, true, S},
        {1, 16, 0, A, "Row 16:", "5", 20, true, S},
        {1, 0, 0, L, "Row 0:", "5", 20, true, S},
        {1, 1, 0, L, "Row 1:", "5", 20, true, S},
        {1, 2, 0, L, "Row 2:", "5", 20, true, W},
        // Transducer Set-up.
        {2, 6, 0, L, "Row:", "5", 20, true, S},
        {2, 7, 0, L, "Row:", "5", 20, true, S},
        {2, 8, 0, L, "Row:", "5", 20, true, W},
        {2, 9, 0, L, "Row:", "5", 20, true, S},
        {2, 12, 0, L, "Row:", "5", 20, true, S},
        {2, 13, 0, L, "Row:", "5", 20, true, W},
        {2, 6, 0, A, "Row:", "5", 20, true, W},
        // Tracking.
        {3, 8, 0, A, "Row:", "5", 20, true, W},
        {3, 2, 0, L, "SensorNo:", "1", 20, true, S},
        {3, 2, 0, L, "sensorno:", "1", 20, true, W},
        // Factory of a transmitter.
        {4, 8, 0, L, "Row:", "5", 20, true, S},
        {4, 9, 0, L, "Row:", "5", 20, true, W},
        {4, 12, 0, L, "Row:", "5", 20, true, S},
        {4, 9, 0, A, "Row:", "5", 20, true, S},
        {4, 12, 0, A, "Row:", "5", 20, true, W},
        {4, 3, 0, L, "Tx PulsePwr:", "5", 20, true, S},
        {4, 3, 0, A, "I-Waste:", "5", 20, true, S},
        {4, 3, 0, L, "frequency:", "5", 20, true, W},
        {4, 3, 0, L, "Filter Mode:", "5", 20, true, S},
        // Factory of a switch.
        {4, 3, 22, L, "Probe min: ", "5", 20, true, S},
        {4, 3, 2024, A, "Cal: ", "5", 20, true, S},
        {4, 3, 22, L, "factory gain", "5", 20, true, S},
        {4, 3, 22, L, "Gain Fact:", "5", 20, true, W},
        {4, 8, 22, L, "Row:", "5", 20, true, W},
        // FormIDs without a window are never written.
        {7, 3, 0, L, "Row:", "5", 20, true, S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FormID " << c.formId << " row " << c.row << " model " << c.model << " "
                                        << (c.mode == L ? "Load" : "Application") << " '" << c.label << "'");
        EXPECT_EQ(RestoreRowAction(c.formId, c.row, c.model, c.mode, QString::fromUtf8(c.label),
                                   QString::fromUtf8(c.value), c.address, c.enabled),
                  c.action);
    }
}

// IntegerNumber gives 0 for "abc" as well as for ".5", so its result alone cannot tell a missing
// number from a small one. BeginsWithNumber makes that difference, which is why each text is put
// to both.
TEST(RestoreRules, StoredTextsBecomeRegisterValuesOnlyWhenTheyBeginWithANumber)
{
    struct Case {
        const char* text;
        bool number;
        int32_t value;
    };
    // Halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14 and .5 gives 0. Text after the
    // number is dropped, so "7 mm" gives 7. Numbers beyond 32 bits stop at the limits; the lowest
    // is written as -2147483647 - 1 because 2147483648 does not fit an int before the minus
    // applies.
    const Case cases[] = {
        {"1234", true, 1234},  {" 12.5", true, 12},  {"13.5", true, 14},    {"-3", true, -3},
        {".5", true, 0},       {"7 mm", true, 7},    {"abc", false, 0},     {"", false, 0},
        {"-", false, 0},       {"Error", false, 0},  {"N/A", false, 0},     {"+.75x", true, 1},
        {"99999999999", true, 2147483647}, {"-99999999999", true, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BeginsWithNumber(QString::fromUtf8(c.text)), c.number);
        EXPECT_EQ(IntegerNumber(QString::fromUtf8(c.text)), c.value);
    }
    // Row 0 of a switch's quick-start window carries the mode 4 higher.
    EXPECT_EQ(RestoredRegisterValue(0, 0, 22, QStringLiteral("3")), 7);
    EXPECT_EQ(RestoredRegisterValue(0, 0, 2024, QStringLiteral("3")), 7);
    // The added 4 needs both a switch model and row 0: model 0 keeps its 3 here, and row 1 of
    // model 22 keeps it below.
    EXPECT_EQ(RestoredRegisterValue(0, 0, 0, QStringLiteral("3")), 3);
    EXPECT_EQ(RestoredRegisterValue(0, 1, 22, QStringLiteral("3")), 3);
}

}  // namespace
