// Register image files: the text format, its errors, and the images we ship.

#include "registerimage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vz::sim::RegisterImage;

TEST(RegisterImageText, ReadsRegistersHeadersCommentsAndInvalidRanges)
{
    // Mixes both line endings, tabs, repeated blanks, decimal and hex numbers and a comment behind
    // a value. A parser change that breaks one of these shows up in the checks below.
    const QString text = QStringLiteral("# an image\r\n"
                                        "model 20\r\n"
                                        "name Remote Corvatin   # shown by devsim\n"
                                        "\n"
                                        "0 0x0100\n"
                                        "\t5   20\t# model code\n"
                                        "0x10 0xffff\n"
                                        "invalid 8192-65535\n"
                                        "invalid 300\n");
    QString error;
    const auto image = RegisterImage::parse(text, QStringLiteral("m.txt"), &error);
    ASSERT_TRUE(image) << error.toStdString();
    EXPECT_EQ(image->modelCode(), 20);
    EXPECT_EQ(image->name(), QStringLiteral("Remote Corvatin"));
    EXPECT_EQ(image->value(0), 0x0100);
    EXPECT_EQ(image->value(5), 20);
    EXPECT_EQ(image->value(16), 0xFFFF);
    EXPECT_EQ(image->value(17), 0) << "registers not in the file read 0";
    EXPECT_FALSE(image->isSet(17));
    // Lists just the registers the file sets, with 0x10 as 16; reading register 17 above has not
    // added it.
    EXPECT_EQ(image->setAddresses(), (QList<quint16>{0, 5, 16}));

    EXPECT_TRUE(image->exists(299));
    EXPECT_FALSE(image->exists(300));
    EXPECT_TRUE(image->exists(301));
    EXPECT_TRUE(image->exists(8191));
    EXPECT_FALSE(image->exists(8192));
    EXPECT_FALSE(image->exists(65535));
    // The second argument is a count, not a last address: 290 with 10 ends at 299, and with 11 it
    // reaches the invalid 300. In the same way 8067 with 125 ends at 8191, the last address before
    // the invalid range.
    EXPECT_TRUE(image->allExist(290, 10));
    EXPECT_FALSE(image->allExist(290, 11)) << "a range touching an invalid address";
    EXPECT_TRUE(image->allExist(8067, 125));
    EXPECT_FALSE(image->allExist(8068, 125));
}

TEST(RegisterImageText, ErrorsNameFileAndLine)
{
    // Line numbers start at 1 and count comments and blank lines too. A conflict is reported where
    // the offending statement stands: a register inside an invalid range is named by its own line,
    // even when the range follows later, and a register set twice by the second setting.
    struct Case {
        const char *text;
        const char *error;
    } const cases[] = {
        {"1 2 3", "img.txt:1: expected 'address value', got '1 2 3'"},
        {"# note\n5", "img.txt:2: expected 'address value', got '5'"},
        {"\n\n5 70000", "img.txt:3: bad value '70000'"},
        {"5 -1", "img.txt:1: bad value '-1'"},
        {"5 0x1G", "img.txt:1: bad value '0x1G'"},
        {"5 0x10000", "img.txt:1: bad value '0x10000'"},
        {"5 1.5", "img.txt:1: bad value '1.5'"},
        {"x 5", "img.txt:1: bad address 'x'"},
        {"65536 5", "img.txt:1: bad address '65536'"},
        {"5 1\n6 1\n5 2", "img.txt:3: register 5 already set on line 1"},
        {"model", "img.txt:1: expected 'model CODE'"},
        {"model 1\nmodel 2", "img.txt:2: model given twice"},
        {"invalid 10-5", "img.txt:1: expected 'invalid FIRST[-LAST]'"},
        {"invalid", "img.txt:1: expected 'invalid FIRST[-LAST]'"},
        {"invalid 1-2-3", "img.txt:1: expected 'invalid FIRST[-LAST]'"},
        {"150 1\ninvalid 100-199", "img.txt:1: register 150 lies in an invalid range"},
        {"same 12", "img.txt:1: expected 'same REG REG' with two registers"},
        {"same 12 12", "img.txt:1: expected 'same REG REG' with two registers"},
        {"12 6000\n123 5800\nsame 12 123", "img.txt:3: registers 12 and 123 are one value but hold 6000 and 5800"},
    };
    for (const auto &c : cases) {
        // A new string for each row, so that a message left by the row before cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(RegisterImage::parse(QString::fromLatin1(c.text), QStringLiteral("img.txt"), &error)) << c.text;
        // Compares only the start, since a message may go on with a hint such as the allowed
        // range.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << "text: " << c.text << "\nerror: " << error.toStdString();
    }
}

TEST(RegisterImageFiles, LoadErrorsNameTheFile)
{
    // The folder and the files written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    EXPECT_FALSE(RegisterImage::load(dir.filePath(QStringLiteral("absent.txt")), &error));
    EXPECT_TRUE(error.contains(QLatin1String("absent.txt"))) << error.toStdString();

    // loadModel finds its file by the model number in two digits, so model 7 is looked up as
    // model07.txt.
    QFile bad(dir.filePath(QStringLiteral("model07.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("model 7\n1 2\n3 banana\n");
    // Closing writes out the buffered text; loading before that could find an empty file.
    bad.close();
    EXPECT_FALSE(RegisterImage::loadModel(dir.path(), 7, &error));
    // The whole message is compared here: the file appears by its bare name, without the folder,
    // and the allowed range follows the bad value.
    EXPECT_EQ(error, QStringLiteral("model07.txt:3: bad value 'banana' (0..65535 or 0x0000..0xFFFF)"));

    QFile wrongModel(dir.filePath(QStringLiteral("model09.txt")));
    ASSERT_TRUE(wrongModel.open(QIODevice::WriteOnly));
    wrongModel.write("model 8\n5 8\n");
    wrongModel.close();
    // The number in the file name and the one declared inside must agree, otherwise a misnamed
    // image would pass for another model.
    EXPECT_FALSE(RegisterImage::loadModel(dir.path(), 9, &error));
    EXPECT_TRUE(error.contains(QLatin1String("declares model 8"))) << error.toStdString();
}

TEST(ShippedImages, EveryModelLoadsWithAPlausibleIdentity)
{
    const QString dir = RegisterImage::defaultImageDir();
    ASSERT_FALSE(dir.isEmpty()) << "sim-images folder not found";
    const int models[] = {0, 1, 2, 3, 5, 8, 11, 19, 20, 21, 22, 23, 24, 25, 26, 100};
    for (int model : models) {
        // Adds the model number to each failure message inside the loop.
        SCOPED_TRACE(model);
        QString error;
        const auto image = RegisterImage::loadModel(dir, model, &error);
        ASSERT_TRUE(image) << error.toStdString();
        for (quint16 r = 0; r <= 6; ++r)
            EXPECT_TRUE(image->isSet(r)) << "identity register " << r << " missing";
        EXPECT_EQ(image->value(5), model);
        // The identification must take every image for new-map firmware, or it would
        // read the wrong registers for the version and status byte.
        const int version = image->value(3) & 0x7FFF;
        // Either the version or the model alone is enough. The top bit of register 3 is masked off
        // first, so 0x823A counts as version 570 and lies within 350 to 999.
        const bool newMap = (version >= 350 && version <= 999) || model >= 20 || model == 5 || model == 2;
        EXPECT_TRUE(newMap) << "version " << version;
        EXPECT_TRUE(image->exists(100)) << "the command register exists on every unit";
        EXPECT_TRUE(image->allExist(0, 125));
    }
    QString error;
    // The optional last argument replaces the image's register 6, the switch kind. Without it the
    // load a few lines on gives the file's own 21.
    const auto remote = RegisterImage::loadModel(dir, 20, &error, quint16(23));
    ASSERT_TRUE(remote) << error.toStdString();
    EXPECT_EQ(remote->value(6), 23);
    EXPECT_EQ(RegisterImage::loadModel(dir, 20, &error)->value(6), 21) << "default switch kind";
}

// A transmitter keeps each relay mode in its own register and one byte each in 51 to 53: the
// shipped images agree in both places, and a write to either place changes the other.
TEST(ShippedImages, RelayModesAgreeInTheirOwnRegistersAndThePackedBytes)
{
    const QString dir = RegisterImage::defaultImageDir();
    ASSERT_FALSE(dir.isEmpty()) << "sim-images folder not found";
    // Each word holds two relays, counted from 0: an even one in the low byte, an odd one in the
    // high byte. Relay index 3 is thus the high byte of the second word.
    const auto packedByte = [](const RegisterImage &image, int relay) {
        const quint16 word = image.value(quint16(RegisterImage::kPackedRelayModes + relay / 2));
        return relay % 2 == 0 ? word & 0xFF : word >> 8;
    };
    const struct {
        int model;
        QList<quint16> registers;
    } cases[] = {
        {0, {91, 92, 93, 94, 95}}, {3, {91, 92, 93, 94, 95}}, {4, {91, 92, 93}},  {6, {46, 47, 48, 49, 50}},
        {7, {46, 47}},             {8, {46, 47, 48, 49, 50}}, {9, {46}},          {11, {91, 92, 93, 94, 95}},
        {19, {91, 92, 93, 94, 95}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        QString error;
        auto image = RegisterImage::loadModel(dir, c.model, &error);
        ASSERT_TRUE(image) << error.toStdString();
        // ASSERT, because the loop below indexes the registers and needs the list to be the
        // expected one.
        ASSERT_EQ(image->relayModeRegisters(), c.registers);
        for (int relay = 0; relay < int(c.registers.size()); ++relay)
            EXPECT_EQ(image->value(c.registers[relay]), packedByte(*image, relay)) << "relay " << relay + 1;

        // The last relay's own register, then the packed word of relay 1 and 2.
        const int last = int(c.registers.size()) - 1;
        // last ^ 1 is the other byte of the same word: 4 gives 5 and 1 gives 0. It must be read
        // before the write to show that the write left it alone. With an odd number of relays that
        // byte belongs to no listed relay, and it is kept all the same.
        const quint16 otherHalf = quint16(packedByte(*image, last ^ 1));
        // storeWrite and not setValue, as this is the call the test relies on to carry a write
        // over to the other place.
        image->storeWrite(c.registers[last], 2);
        EXPECT_EQ(packedByte(*image, last), 2);
        if (last >= 1) {
            EXPECT_EQ(packedByte(*image, last ^ 1), otherHalf) << "the other byte of the word is kept";
        }
        // One packed write sets two relays: the low byte 03 goes to the first relay's own register
        // and the high byte 01 to the second's.
        image->storeWrite(RegisterImage::kPackedRelayModes, 0x0103);
        EXPECT_EQ(image->value(c.registers[0]), 3);
        if (c.registers.size() > 1) {
            EXPECT_EQ(image->value(c.registers[1]), 1);
        }
    }

    QString error;
    EXPECT_FALSE(RegisterImage::parse(QStringLiteral("relaymodes"), QStringLiteral("img.txt"), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("img.txt:1: expected 'relaymodes REG...'"))) << error.toStdString();
}

// The unit keeps one 4 mA point and one 20 mA point: the Low Level and Hi Level settings (12
// and 13) are what the live block shows as its points (123 and 124). Every shipped transmitter
// image that has the live block declares the two pairs, and a write of either register of a
// pair changes the other.
TEST(ShippedImages, TheLiveBlocksPointsAreTheLevelSettings)
{
    const QString dir = RegisterImage::defaultImageDir();
    ASSERT_FALSE(dir.isEmpty()) << "sim-images folder not found";
    // The comparison below is exact, so the order of the pairs and of the registers within each
    // pair matters.
    const QList<std::pair<quint16, quint16>> points{{12, 123}, {13, 124}};
    int transmitters = 0;
    for (const QString &file : QDir(dir).entryList({QStringLiteral("*.txt")})) {
        SCOPED_TRACE(file.toStdString());
        QString error;
        auto image = RegisterImage::load(QDir(dir).filePath(file), &error);
        ASSERT_TRUE(image) << error.toStdString();
        // An image without a model line counts as -1, which keeps it out of the switch range and
        // subject to the checks that follow.
        const int model = image->modelCode().value_or(-1);
        if (model >= 20 && model <= 26) {
            EXPECT_TRUE(image->sameRegisters().isEmpty()) << "the switches' span readings follow 12 and 13 by their live behaviour";
            continue;
        }
        // Images lacking either register are passed over without a failure, which is why the count
        // at the end is needed.
        if (!image->isSet(123) || !image->isSet(12))
            continue;
        ++transmitters;
        EXPECT_EQ(image->sameRegisters(), points);
        // The first pair is written through its setting and the second through its live register,
        // so both directions are covered.
        image->storeWrite(12, 5800);
        EXPECT_EQ(image->value(123), 5800);
        image->storeWrite(124, 450);
        EXPECT_EQ(image->value(13), 450);
    }
    // Guards against a test that passes by checking nothing, for instance when the folder holds
    // few images or most of them are skipped.
    EXPECT_GE(transmitters, 12);
}
