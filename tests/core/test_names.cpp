/*
 * Checks the lookups that turn numeric codes into names, titles, window ids and table rows, some
 * of them in both directions, and the parsing and rounding of numbers at the start of a text.
 * Several answers depend on the shared shell state, namely the sensor frequency and the edition
 * code, so tests change these midway and the expectations after that point rely on the change. The
 * fixture resets this state around each of its tests and clears the window registry afterwards.
 * Windows are found in two steps: menu and model numbers give an id, and the id gives the object
 * registered under it, if there is one.
 */
#include "core/FormRegistry.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/ShellState.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {
struct Names : ::testing::Test {
    void SetUp() override { ShellState::reset(); }
    void TearDown() override
    {
        ShellState::reset();
        FormRegistry::reset();
    }
};
} // namespace

TEST_F(Names, ModelNamesFollowTheSensorAndTheEdition)
{
    EXPECT_EQ(ModelNameFromCode(0), "Acoustic Wave");
    // From here on code 0 has its other name; the edition set further down changes the name of
    // code 11 in the same way.
    shell().identity.TxFrequency = 151;
    EXPECT_EQ(ModelNameFromCode(0), "Sonar Series");
    EXPECT_EQ(ModelNameFromCode(11), "KELTA VOX GWR");
    shell().gbyEditionCode = 3;
    EXPECT_EQ(ModelNameFromCode(11), "TDR");
    // These codes lie in gaps or just past the ends of the known ranges. 100 is left out between
    // 99 and 101 because it belongs to a model, as the next test shows.
    for (const int32_t code : {-1, 10, 12, 18, 27, 99, 101})
        EXPECT_EQ(ModelNameFromCode(code), "Unknown") << code;
    EXPECT_EQ(ModelNameFromCode(26), "Corvatin Acoustic Wave");
}

TEST_F(Names, ModelCodesFromStoredNames)
{
    // Two names share code 0, and two share code 11, of which "TDR" must match in case while the
    // other need not. A name ending in Remote gives 2000 more than the same name ending in Smart:
    // 2025 against 25. Names that are not recognised give -1.
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"Sonar Series", 0},
        {"Acoustic Wave", 0},
        {"Brevan Flow", 8},
        {"TDR", 11},
        {"tdr", -1},
        {"KELTA VOX GWR", 11},
        {"kelta vox gwr", 11},
        {"Dual Sensor", 19},
        {"Remote Corvatin", -1},
        {"Corvatin Admittance", -1},
        {"Corvatin Admittance Remote", 2021},
        {"Microwave Doppler Remote", 2025},
        {"Corvatin Acoustic Wave Switch", 2026},
        {"Corvatin Vibration Smart", 22},
        {"Microwave Doppler Smart", 25},
        {"VEZ", 100},
        {"Unknown", -1},
        {"laser", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelCodeFromName(QString::fromUtf8(c.name)), c.code) << c.name;
    // Going from code to name and back does not return the same number: 26 comes back as 2026.
    EXPECT_EQ(ModelCodeFromName(ModelNameFromCode(26)), 2026);
}

TEST_F(Names, BrandsAndEditionMakers)
{
    EXPECT_EQ(GetBrandName(0), "Vell");
    EXPECT_EQ(GetBrandName(5), "NLR-Vell");
    EXPECT_EQ(GetBrandName(7), "ZRX");
    EXPECT_EQ(GetBrandName(8), "N/A");
    EXPECT_EQ(GetBrandName(-1), "N/A");
    EXPECT_EQ(GetEditionMakerName(), "ZRX");
    // The edition changes both lookups: brand 7 gets another name, and so does the maker. Numbers
    // outside the brand list still give "N/A".
    shell().gbyEditionCode = 8;
    EXPECT_EQ(GetBrandName(7), "Pirtan");
    EXPECT_EQ(GetEditionMakerName(), "NLR Vell");
    shell().gbyEditionCode = 11;
    EXPECT_EQ(GetEditionMakerName(), "Not Known");
}

TEST_F(Names, SetupWindowTitles)
{
    // The title depends on the menu number and the model's name, compared without regard to case.
    // For menu 3 the two names of code 11 give different titles, and a menu number without a title
    // gives an empty text.
    const struct {
        int16_t menu;
        const char* model;
        const char* title;
    } cases[] = {
        {0, "Acoustic Wave", "Quick Set"},       {0, "kelta vox gwr", "Quick Set"},
        {0, "Laser", "Quick Start"},             {1, "Corvatin Admittance", "Advanced Setup"},
        {1, "MICROWAVE DOPPLER", "Advanced Setup"}, {1, "VellLink", "Advanced Setup"},
        {1, "Laser", "Output Adjustment"},       {2, "Acoustic Wave", "Advanced Setup"},
        {2, "Laser", "Tx Setup"},                {3, "KELTA VOX GWR", "TDR Setup"},
        {3, "TDR", "Tracking"},                  {4, "Laser", "Factory"},
        {10, "Laser", "Info"},                   {5, "Laser", ""},
        {11, "Acoustic Wave", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFormTitle(c.menu, QString::fromUtf8(c.model)), c.title) << c.menu << " " << c.model;
    // "Acoustic Wave" is the name of code 0 only while the sensor is not the sonar series.
    shell().identity.TxFrequency = 151;
    // The name no longer matches that of code 0, so the title falls back to the one other models
    // get.
    EXPECT_EQ(GetFormTitle(0, QStringLiteral("Acoustic Wave")), "Quick Start");
    EXPECT_EQ(GetFormTitle(0, QStringLiteral("Sonar Series")), "Quick Set");
}

TEST_F(Names, WindowsByMenuNumberAreThoseLoaded)
{
    // For menu 0 the second number, the model code, picks the window. 20 and 26 share the setup
    // window, while 27 and -1 fall back to the quick start window.
    EXPECT_EQ(FormIdByIndex(0, 5), FormId::QuickSVellLink);
    EXPECT_EQ(FormIdByIndex(0, 20), FormId::CorvSetup);
    EXPECT_EQ(FormIdByIndex(0, 26), FormId::CorvSetup);
    EXPECT_EQ(FormIdByIndex(0, 27), FormId::QuickStart);
    EXPECT_EQ(FormIdByIndex(0, -1), FormId::QuickStart);
    EXPECT_EQ(FormIdByIndex(3, 0), FormId::Track);
    EXPECT_EQ(FormIdByIndex(10, 0), FormId::Info);
    // A menu number without a window gives an empty optional, not some default id.
    EXPECT_FALSE(FormIdByIndex(5, 0).has_value());

    EXPECT_EQ(GetFormByIndex(0, 0), nullptr); // not loaded
    {
        // The inner block destroys both windows before the last checks. They are locals, so the
        // registry must not own them.
        FormObject quickStart;
        FormObject switchSetup;
        FormRegistry::instance().registerForm(FormId::QuickStart, &quickStart);
        FormRegistry::instance().registerForm(FormId::CorvSetup, &switchSetup);
        EXPECT_EQ(GetFormByIndex(0, 0), &quickStart);
        EXPECT_EQ(GetFormByIndex(0, 22), &switchSetup);
        EXPECT_EQ(GetFormByIndex(1, 0), nullptr);
        EXPECT_EQ(GetFormByIndex(12, 0), nullptr);
        // Another window's unregistering leaves the registered one in place.
        FormRegistry::instance().unregisterForm(FormId::QuickStart, &switchSetup);
        EXPECT_EQ(GetFormByIndex(0, 0), &quickStart);
    }
    // A window that is destroyed is no longer reachable.
    EXPECT_EQ(GetFormByIndex(0, 0), nullptr);
    EXPECT_EQ(GetFormByIndex(0, 22), nullptr);
}

TEST_F(Names, SmallLookups)
{
    // An index outside the six entries gives -1 on either side.
    const int16_t gn4[] = {187, 112, 75, 37, 15, 8};
    for (int16_t i = 0; i < 6; ++i)
        EXPECT_EQ(GetGn4Value(i), gn4[i]);
    EXPECT_EQ(GetGn4Value(6), -1);
    EXPECT_EQ(GetGn4Value(-1), -1);

    EXPECT_EQ(SpeedIndexFromBaud("1200"), 0);
    EXPECT_EQ(SpeedIndexFromBaud("57600"), 5);
    // The number is taken from the start of a whole port settings string, with the leading blank
    // skipped.
    EXPECT_EQ(SpeedIndexFromBaud(" 19200,N,8,1"), 3);
    EXPECT_EQ(SpeedIndexFromBaud("2400"), -1);
    EXPECT_EQ(SpeedIndexFromBaud("115200"), -1);
    EXPECT_EQ(SpeedIndexFromBaud("fast"), -1);

    EXPECT_EQ(GetFailSafeList(), (QStringList{"3.50mA", "3.80mA", "20.20mA", "LstKnown", "4.00mA", "20.00mA"}));
    EXPECT_EQ(GetBaudRateList().size(), 8);
    EXPECT_EQ(GetBaudRateList().last(), "921000");
    const QStringList timeouts = GetTimeoutList();
    // One entry of 10 and forty from 100 to 4000 make 41, so from row 1 on the two checked rows
    // equal their index times 100. The assertion stops the test before a short list could be
    // indexed past its end.
    ASSERT_EQ(timeouts.size(), 41);
    EXPECT_EQ(timeouts[0], "10 mS");
    EXPECT_EQ(timeouts[1], "100 mS");
    EXPECT_EQ(timeouts[40], "4000 mS");
}

TEST_F(Names, FirmwareNumbersGiveTableRows)
{
    // The row is (number - 1150) / 10 with halves rounded to even: 1155 gives 0.5 and so row 0,
    // 1165 gives 1.5 and so row 2. Numbers below 1150 give negative rows, and an empty text counts
    // as 0 and gives -115, so the result needs a range check before it is used as an index. A
    // number far too large gives -1.
    const struct {
        const char* text;
        int32_t row;
    } cases[] = {{"1150", 0}, {"1160", 1}, {"1450", 30}, {"1155", 0}, {"1165", 2}, {"1000", -15},
                 {"1150 V2", 0}, {"", -115}, {"1e300", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetMNumberIndex(QString::fromUtf8(c.text)), c.row) << c.text;
}

TEST(LeadingNumber, TakesTheNumberAtTheStart)
{
    // Blanks are skipped even between digits, so " 1 2 " reads as 12. A comma ends the number, an
    // exponent without digits is dropped, and a text that does not start with a number gives 0.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"12.75", 12.75}, {" 1 2 ", 12}, {"-3.5x", -3.5}, {"abc", 0}, {"", 0}, {"1e3", 1000},
                 {"2e", 2}, {"3,5", 3}, {".5", 0.5}, {"+7", 7}, {"--7", 0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    // Ties go to the even neighbour on both sides of zero; 2.4 is no tie and goes to the nearest.
    EXPECT_EQ(RoundHalfEven(0.5), 0.0);
    EXPECT_EQ(RoundHalfEven(1.5), 2.0);
    // -0.0 and 0.0 compare equal, so this accepts a zero of either sign.
    EXPECT_EQ(RoundHalfEven(-0.5), -0.0);
    EXPECT_EQ(RoundHalfEven(-1.5), -2.0);
    EXPECT_EQ(RoundHalfEven(2.4), 2.0);
}
