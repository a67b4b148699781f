// Number pictures, the general number form and the number parsers, with the locale pinned to a
// "." and to a "," decimal separator.

#include "CoreTestSupport.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vz;

namespace {

// Pins the default locale for one test and puts the C locale back.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(QLocale::c()); }
};

const QLocale kGerman(QLocale::German, QLocale::Germany);

struct PictureCase {
    double value;
    const char* picture;
    const char* expected;  // with "." as decimal point and "," as group separator
};

const PictureCase kPictures[] = {
    {12.34, "0.00", "12.34"},
    {49.36, "0.00", "49.36"},
    {25, "0.0", "25.0"},
    {2.5, "0", "3"},          // halves away from zero
    {-2.5, "0", "-3"},
    {3.5, "0", "4"},
    {1.005, "0.00", "1.01"},  // taken from its 15 significant digits, not its binary value
    {12.345, "0.00", "12.35"},
    {0.125, "0.00", "0.13"},
    {131.2008, "0.00", "131.20"},
    {99.9999, "0.000", "100.000"},
    {-0.001, "0.00", "0.00"}, // rounds to zero: no sign
    {0, "#", ""},
    {0.5, "#", "1"},
    {12, "#.##", "12."},      // the point stays, as it always did
    {12.1, "#.##", "12.1"},
    {0.5, "#.##", ".5"},
    {5, "00", "05"},
    {1234567.891, "#,##0.00", "1,234,567.89"},
    {0.256, "0.0%", "25.6%"},
    {5, "0 \"m\"", "5 m"},
    {-5, "0;(0)", "(5)"},
    {0, "0;-0;\"zero\"", "zero"},
    {-5, "0;-0;\"zero\"", "-5"},
    {5, "0;-0;\"zero\"", "5"},
    {7, "", "7"},
    {7.5, "General Number", "7.5"},
    {3.14159, "Fixed", "3.14"},
};

QString inLocale(const char* dotted, const QLocale& locale)
{
    QString text = QString::fromLatin1(dotted);
    text.replace(QLatin1Char(','), QChar(0x1));
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    text.replace(QChar(0x1), locale.groupSeparator());
    return text;
}

}  // namespace

TEST(NumberFormat, PicturesRoundHalvesAwayFromZeroInEitherLocale)
{
    for (const QLocale& locale : {QLocale::c(), kGerman}) {
        ScopedLocale pinned(locale);
        for (const PictureCase& c : kPictures) {
            EXPECT_EQ(FormatPicture(c.value, QString::fromLatin1(c.picture)), inLocale(c.expected, locale))
                << c.value << " with \"" << c.picture << "\" in " << locale.name().toStdString();
        }
    }
}

TEST(NumberFormat, GeneralFormHasFifteenDigitsAndNoTrailingZeros)
{
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {40 * 3.28084, "131.2336"}, {0, "0"}, {0.1 + 0.2, "0.3"}, {160, "160"}, {-2.5, "-2.5"},
        {1.0 / 3, "0.333333333333333"}, {1e20, "1E+20"}, {3998.98, "3998.98"},
    };
    for (const QLocale& locale : {QLocale::c(), kGerman}) {
        ScopedLocale pinned(locale);
        for (const auto& c : cases)
            EXPECT_EQ(FormatGeneral(c.value), inLocale(c.expected, locale)) << c.value;
    }
}

// The value a picture shows, as a number: the same in either locale, rounded as shown ("2,50"
// is 2.5, not the 2 at its start). A picture whose text is no plain number (groups, a unit, a
// percent sign) gives the value itself.
TEST(NumberFormat, ValueAsShownIsTheShownNumberInEitherLocale)
{
    const struct {
        double value;
        const char* picture;
        double expected;
    } cases[] = {
        {2.5, "0.00", 2.5},        {1.25, "0.00", 1.25},     {83.3333, "0.00", 83.33},
        {98.31557, "0.00", 98.32}, {20.8, "0.0", 20.8},      {2.5, "0", 3},
        {-0.001, "0.00", 0},       {1234.567, "#,##0.00", 1234.567}, {0.256, "0.0%", 0.256},
        {5.25, "0.0 \"m\"", 5.25},
    };
    for (const QLocale& locale : {QLocale::c(), kGerman}) {
        ScopedLocale pinned(locale);
        for (const auto& c : cases) {
            EXPECT_DOUBLE_EQ(ValueAsShown(c.value, QString::fromLatin1(c.picture)), c.expected)
                << c.value << " with \"" << c.picture << "\" in " << locale.name().toStdString();
        }
    }
}

TEST(NumberFormat, ParsersTakeCommaOrPointWhateverTheLocale)
{
    for (const QLocale& locale : {QLocale::c(), kGerman}) {
        ScopedLocale pinned(locale);
        EXPECT_DOUBLE_EQ(LeadingDecimal(QStringLiteral("12,5")), 12.5);
        EXPECT_DOUBLE_EQ(LeadingDecimal(QStringLiteral(" 12.75 ")), 12.75);
        EXPECT_DOUBLE_EQ(LeadingDecimal(QStringLiteral("4,5 m")), 4.5);
        EXPECT_DOUBLE_EQ(LeadingDecimal(QStringLiteral("-3e2")), -300);
        EXPECT_DOUBLE_EQ(LeadingDecimal(QStringLiteral("abc")), 0);

        for (const char* yes : {"12", "-3", ".5", ",5", " 7 m", "+1"})
            EXPECT_TRUE(StartsWithNumber(QString::fromLatin1(yes))) << yes;
        for (const char* no : {"abc", "", "   ", "-", ".", "e5", "m12"})
            EXPECT_FALSE(StartsWithNumber(QString::fromLatin1(no))) << no;

        EXPECT_EQ(NumericText(QStringLiteral("12,5")), 12.5);
        EXPECT_EQ(NumericText(QStringLiteral(" 7 ")), 7.0);
        EXPECT_EQ(NumericText(QStringLiteral("1e3")), 1000.0);
        for (const char* no : {"1.5.2", "12a", "", "-", "1,2,3"})
            EXPECT_FALSE(NumericText(QString::fromLatin1(no))) << no;
    }
}

TEST(NumberFormat, WholeNumbersRoundHalvesToEven)
{
    EXPECT_EQ(RoundToLong(2.5), 2);
    EXPECT_EQ(RoundToLong(3.5), 4);
    EXPECT_EQ(RoundToLong(-2.5), -2);
    EXPECT_EQ(RoundToLong(3998.98), 3999);
    EXPECT_EQ(RoundToLong(1234.5), 1234);
    EXPECT_FALSE(RoundToLong(3e10));
    EXPECT_FALSE(RoundToLong(std::nan("")));
}
