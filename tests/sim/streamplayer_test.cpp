// Test stream files: the text form and its errors, and the files we ship.

#include "TestPaths.h"
#include "streamplayer.h"

#include <gtest/gtest.h>

using vz::sim::ByteStream;

TEST(ByteStreamText, ReadsTimesAndBurstsAndRefusesWhatIsNeither)
{
    QString error;
    // Each line of bytes is one burst, so the blank line adds none and two remain. Hex digits may
    // be in either case, and a comment may follow a setting.
    const auto stream = ByteStream::parse(QStringLiteral("# a stream\ngap 0\ninterval 250  # ms\n2A 03 e8\n\n0a\n"), &error);
    ASSERT_TRUE(stream) << error.toStdString();
    EXPECT_EQ(stream->gapMs, 0);
    EXPECT_EQ(stream->intervalMs, 250);
    EXPECT_EQ(stream->bursts, (QList<QByteArray>{QByteArray::fromHex("2a03e8"), QByteArray::fromHex("0a")}));

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"01 2G\n", "line 1: '2G' is not a byte in hex"},
        {"01\n100\n", "line 2: '100' is not a byte in hex"},
        {"gap\n01\n", "line 1: gap needs a time in ms"},
        {"interval -5\n01\n", "line 1: interval needs a time in ms"},
        {"# nothing\n", "no bytes to send"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ByteStream::parse(QString::fromLatin1(c.text), &error)) << c.text;
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST(ByteStreamText, ShippedStreamsLoad)
{
    for (const char* name : {"vez-sample.txt", "adc-sample.txt"}) {
        QString error;
        const auto stream = ByteStream::load(vzTestPath(VZ_SIM_STREAM_DIR "/") + QString::fromLatin1(name), &error);
        // ASSERT rather than EXPECT, because the next line dereferences the stream.
        ASSERT_TRUE(stream) << error.toStdString();
        EXPECT_GE(stream->bursts.size(), 3) << name;
    }
}
