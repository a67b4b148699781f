// The probes' live frames: the frame of a file line byte for byte, the shipped probe files,
// several lines played in turn, a wrong CRC every n frames, silence after n frames, and the
// file errors that name their line.

#include "TestPaths.h"
#include "crc16.h"
#include "probeemitter.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vz::sim;

namespace {

// Checks the frames that a ProbeEmitter builds from a text description of probes. A test loads a
// file or parses a string, then calls next() with a probe number and examines the returned bytes.
// Each call advances that probe's own sequence, so the order and number of calls decide which line
// is played, which CRC is spoiled and when silence begins.
QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

QString probeFile(const char *name)
{
    return vzTestPath(VZ_SIM_PROBES_DIR "/") + QString::fromLatin1(name);
}

} // namespace

TEST(ProbeEmitter, ShippedFilesLoadAndTheSteadyFrameIsTheProbesFrame)
{
    // A new emitter per file, so nothing loaded earlier can hide a failure.
    for (const char *name : {"two-probes.txt", "changing-probes.txt", "third-probe-silent.txt", "three-probes.txt", "bad-crc.txt"}) {
        ProbeEmitter e;
        QString error;
        EXPECT_TRUE(e.load(probeFile(name), &error)) << name << ": " << error.toStdString();
    }
    ProbeEmitter e;
    QString error;
    ASSERT_TRUE(e.load(probeFile("two-probes.txt"), &error));
    // Probe number 1, 5D, the length 0E = 14, seven 16-bit values with the high byte first, and
    // two CRC bytes: 19 in all.
    EXPECT_EQ(hex(e.next(1)), "01 5D 0E 04 B0 03 E8 03 84 02 58 08 66 1C CD 0F FF B4 95");
    const QByteArray two = e.next(2);
    EXPECT_EQ(uint8_t(two[0]), 2);
    EXPECT_TRUE(crcMatches(two));
    EXPECT_EQ(e.probes().at(1).lines.first().comment, "steady: Vol 0.8547 V, 27.8 C, period 7373");
}

TEST(ProbeEmitter, LinesPlayInTurnWithBadCrcAndSilenceByProbe)
{
    ProbeEmitter e;
    QString error;
    // The option lines follow the frames they apply to, and 0x10 shows that hexadecimal values are
    // read.
    ASSERT_TRUE(e.parse(QStringLiteral("1 500 1 2 3 4 5 6 7 # a\n"
                                       "1 500 0x10 2 3 4 5 6 7 # b\n"
                                       "2 1000 1 1 1 1 1 1 1\n"
                                       "probe 1 badcrc-every=3\n"
                                       "probe 2 silent-after=2 start=250\n"),
                        &error))
        << error.toStdString();
    EXPECT_EQ(e.probes().at(2).startMs, 250);
    QList<bool> good;
    QList<int> raw1;
    for (int i = 0; i < 6; ++i) {
        const QByteArray f = e.next(1);
        ASSERT_EQ(f.size(), 19);
        good << crcMatches(f);
        raw1 << uint8_t(f[3]) * 256 + uint8_t(f[4]);
    }
    // Frames 3 and 6 are spoiled, yet the values still alternate 1, 16: a bad CRC does not disturb
    // the turn of the lines.
    EXPECT_EQ(good, QList<bool>({true, true, false, true, true, false}));
    EXPECT_EQ(raw1, QList<int>({1, 16, 1, 16, 1, 16}));
    EXPECT_EQ(e.next(2).size(), 19);
    EXPECT_EQ(e.next(2).size(), 19);
    // After two frames probe 2 yields nothing, and the silent call is not counted as sent.
    EXPECT_TRUE(e.next(2).isEmpty());
    EXPECT_EQ(e.sent(2), 2);
    EXPECT_TRUE(e.next(7).isEmpty());

    // Comment lines count towards the line number, as the second case shows.
    const struct {
        const char *text;
        const char *error;
    } bad[] = {{"1 1000 1 2 3\n", "line 1: expected ID, interval and seven raw values"},
               {"# c\n1 0 1 2 3 4 5 6 7\n", "line 2: bad interval '0'"},
               {"1 10 1 2 3 4 5 6 70000\n", "line 1: bad raw value '70000'"},
               {"probe 1 loud=3\n1 10 1 2 3 4 5 6 7\n", "line 1: unknown option 'loud'"},
               {"probe 4 start=3\n", "probe 4 has options but no frames"},
               {"# nothing\n", "no probe frames"}};
    for (const auto &c : bad) {
        ProbeEmitter p;
        EXPECT_FALSE(p.parse(QString::fromLatin1(c.text), &error)) << c.text;
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}
