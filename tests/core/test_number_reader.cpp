// The one reader of typed numbers: "," read as ".", the whole text one number, a whole number
// where the field needs one, whatever the locale.

#include "core/NumberReader.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

using namespace vz;

namespace {

struct ReaderCase {
    const char* text;
    NumberRule rule;
    std::optional<double> expected;  // nothing: refused
};

constexpr auto D = NumberRule::Decimal;
constexpr auto W = NumberRule::Whole;
constexpr auto T = NumberRule::WholeTyped;

const ReaderCase kCases[] = {
    {"4,1", D, 4.1},
    {"4.1", D, 4.1},
    {" 12 ", D, 12.0},
    {" 12 ", W, 12.0},
    {"-3", D, -3.0},
    {"-3", W, -3.0},
    {"+7", W, 7.0},
    {".5", D, 0.5},
    {",5", D, 0.5},
    {"1e3", D, 1000.0},
    {"1e3", W, 1000.0},
    {"2.0", D, 2.0},
    // A whole number the program or a peer wrote may carry a zero fraction.
    {"2.0", W, 2.0},
    {"2,0", W, 2.0},
    // A whole-number box takes no decimal mark from the user, not even before a zero fraction.
    {"2.0", T, std::nullopt},
    {"502,0", T, std::nullopt},
    {"1.", T, std::nullopt},
    {" 12 ", T, 12.0},
    {"-3", T, -3.0},
    {"1,5", D, 1.5},
    // A whole number is never rounded.
    {"1,5", W, std::nullopt},
    {"1.5", W, std::nullopt},
    {"4,1", W, std::nullopt},
    {"1,5", T, std::nullopt},
    // An exponent makes a fraction without a decimal mark.
    {"15e-1", D, 1.5},
    {"15e-1", W, std::nullopt},
    {"15e-1", T, std::nullopt},
    {"15e1", T, 150.0},
    {"4abc", T, std::nullopt},
    // Text that is not a number is refused whole, never cut to its leading digits.
    {"abc", D, std::nullopt},
    {"", D, std::nullopt},
    {"   ", W, std::nullopt},
    {"4abc", D, std::nullopt},
    {"4abc", W, std::nullopt},
    {"12 m", D, std::nullopt},
    {"1 000", W, std::nullopt},
    {"1,000.5", D, std::nullopt},
    {"4.1.2", D, std::nullopt},
    {"-", D, std::nullopt},
    {"1e", D, std::nullopt},
    {"&H10", W, std::nullopt},
    {"inf", D, std::nullopt},
    {"nan", D, std::nullopt},
    {"1e999", D, std::nullopt},
};

}  // namespace

TEST(NumberReader, ReadsTheWholeTextAsOneNumberWhateverTheLocale)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const ReaderCase& c : kCases) {
            SCOPED_TRACE(std::string(c.text) + (c.rule == W ? " (whole)" : c.rule == T ? " (whole, typed)" : " (decimal)") + " in "
                         + locale.name().toStdString());
            const std::optional<double> got = NumericText(QString::fromLatin1(c.text), c.rule);
            ASSERT_EQ(got.has_value(), c.expected.has_value());
            if (got) {
                EXPECT_DOUBLE_EQ(*got, *c.expected);
            }
        }
    }
    QLocale::setDefault(QLocale::c());
}
