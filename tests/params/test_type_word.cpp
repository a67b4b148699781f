/*
 * Pins the text GetTypeDesc builds and the number GetTypeMode returns for a type word. The text
 * depends on the word's bits, the old value and the model, and also on the shared shell().identity
 * record, which supplies serial number, brand and cable text. Because that record is global, the
 * fixture resets it around every test and the tests overwrite single fields before calling.
 * Expected texts are built by joining their parts, so a missing, extra or reordered part fails the
 * comparison.
 */
#include "params/TypeWord.h"
#include "core/ShellState.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {

struct TypeWord : ::testing::Test {
    void SetUp() override
    {
        ShellState::reset();
        // 12000 passes the serial gate that 9999 fails, so tests see the wiring and sensor texts
        // unless they change it.
        shell().identity.SerialNo = QStringLiteral("12000");
        shell().identity.BrandName = QStringLiteral("Vell");
    }
    void TearDown() override { ShellState::reset(); }
};

QString lines(std::initializer_list<const char*> parts, const char* separator = "\r\n")
{
    QStringList l;
    for (const char* p : parts)
        l << QString::fromUtf8(p);
    return l.join(QString::fromUtf8(separator));
}

} // namespace

TEST_F(TypeWord, DescriptionsOfTheBits)
{
    struct Case {
        int32_t word;
        int16_t old;
        int32_t model;
        const char* serial;
        QString expected;
    };
    // Word 3 is 1 + 2: bit 0 gives "2 Wire", bit 1 "Long Range", and the clear bit 5 "Remote".
    // Word 36 is 32 + 4, giving "Integral" and "Slave". Word -1 has every bit set, yet none of the
    // set-bit texts is expected.
    const Case cases[] = {
        {3, 0, 0, "12000", lines({"Vell", "Acoustic Wave", "2 Wire", "Long Range", "Remote"})},
        // Without the gate the wiring and sensor texts are left out.
        {3, 0, 0, "9999", lines({"Vell", "Acoustic Wave", "Long Range"})},
        {3, 1, 0, "12000", lines({"Vell", "Acoustic Wave", "Long Range"})},
        {0, 0, 22, "12000", lines({"Vell", "Corvatin Vibration", "Remote Switch"})},
        // Smart suppresses the bit-5 text.
        {64, 0, 0, "12000", lines({"Vell", "Acoustic Wave", "234 Wire", "Standard Range", "Smart Unit"})},
        {96, 1, 22, "12000", lines({"Vell", "Corvatin Vibration", "Smart Switch"})},
        {96, 0, 21, "12000", lines({"Vell", "Corvatin Admittance", "Smart Switch"})},
        {2, 0, 21, "12000", lines({"Vell", "Corvatin Admittance", "Integral", "Remote Switch"})},
        {36, 0, 0, "12000", lines({"Vell", "Acoustic Wave", "234 Wire", "Standard Range", "Slave", "Integral"})},
        {4, 1, 0, "12000", lines({"Vell", "Acoustic Wave", "Standard Range"})},
        {0, 0, 2, "12000", lines({"Vell", "Tessalo", "234 Wire"})},
        {0, 0, 5, "12000", lines({"Vell", "VellLink"})},
        {-1, 0, 0, "12000", lines({"Vell", "Acoustic Wave", "234 Wire", "Standard Range", "Remote"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " model " << c.model << " old " << c.old << " serial " << c.serial);
        // The fixture resets between tests, not between cases, so each case must set its own
        // serial.
        shell().identity.SerialNo = QString::fromUtf8(c.serial);
        EXPECT_EQ(GetTypeDesc(c.word, c.old, 0, c.model), c.expected);
    }
}

TEST_F(TypeWord, OneLineFormLeavesOutBrandAndCable)
{
    shell().identity.CableTypeText = QStringLiteral("8mm Cable");
    EXPECT_EQ(GetTypeDesc(3, 0, 1, 0), lines({"Acoustic Wave", "2 Wire", "Long Range", "Remote"}, " "));
    EXPECT_EQ(GetTypeDesc(3, 0, 1, 11), lines({"KELTA VOX GWR", "2 Wire", "Integral", "Remote"}, " "));
}

TEST_F(TypeWord, GuidedWaveRadarIgnoresTheSerialAndEndsWithItsCable)
{
    shell().identity.SerialNo = QStringLiteral("5");
    shell().identity.CableTypeText = QStringLiteral("8mm Cable");
    // A brand of blanks only must add no line of its own.
    shell().identity.BrandName = QStringLiteral("  ");
    EXPECT_EQ(GetTypeDesc(33, 1, 0, 11), lines({"KELTA VOX GWR", "2 Wire", "Integral", "8mm Cable"}));
    EXPECT_EQ(GetTypeDesc(0, 0, 0, 11), lines({"KELTA VOX GWR", "234 Wire", "Remote", "8mm Cable"}));
}

TEST_F(TypeWord, ModeForTheSetupScreens)
{
    // Bit 0 wins over bit 5: 33 is 32 + 1 and gives 1, while 32 alone gives 2. Values outside the
    // signed 16-bit range give -1.
    EXPECT_EQ(GetTypeMode(33), 1);
    EXPECT_EQ(GetTypeMode(32), 2);
    EXPECT_EQ(GetTypeMode(0), 0);
    EXPECT_EQ(GetTypeMode(40000), -1);
    EXPECT_EQ(GetTypeMode(-32769), -1);
    EXPECT_EQ(GetTypeMode(-1), 1);
    // With this flag bit 5 no longer counts, so 32 falls to 0 while 33 keeps its 1.
    shell().identity.oldAmpSoftVer = true;
    EXPECT_EQ(GetTypeMode(32), 0);
    EXPECT_EQ(GetTypeMode(33), 1);
}
