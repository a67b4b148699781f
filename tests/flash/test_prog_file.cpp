// Programming-file records and the check of a whole file before anything is sent.

#include "TestPaths.h"
#include "CoreTestSupport.h"
#include "flash/ProgFile.h"

#include <QFile>

using namespace vz;
using namespace vz::flash;

namespace {

// A file that can't be opened comes back as an empty array, the same as an empty file, so a
// missing fixture shows up only through the size or message checks in the test.
QByteArray firmware(const QString& name)
{
    QFile f(vzTestPath(VZ_FIRMWARE_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record with byte `at` changed and its CRC made right again.
QByteArray recrc(QByteArray record, int at, char value)
{
    record[at] = value;
    // Drops the old CRC so that the slices below hold just the 512 data bytes: 520 - 2 - 6 or 518
    // - 2 - 4.
    record.chop(2);
    // Bytes 2-3 hold the page and 4-5 the address in a Tessalo record; otherwise 2-3 hold the
    // address, so 30 00 gives 0x3000. The uint8_t casts keep a low byte of 0x80 or more from
    // sign-extending over the high byte.
    const QByteArray fixed = record[0] == char(kTessaloRecordUnit)
                                 ? MakeTessaloProgRecord(uint16_t(uint8_t(record[2]) << 8 | uint8_t(record[3])),
                                                         uint16_t(uint8_t(record[4]) << 8 | uint8_t(record[5])), record.mid(6))
                                 : MakeProgRecord(uint16_t(uint8_t(record[2]) << 8 | uint8_t(record[3])), record.mid(4));
    QByteArray out = record;
    out.append(fixed.right(2));
    return out;
}

}  // namespace

TEST(ProgFile, RecordLayoutsAndTheEndRecord)
{
    const QByteArray standard = MakeProgRecord(0x3000, test::bytes("01 02 03 04"));
    // Unit, function, two address bytes, 512 data bytes and two CRC bytes make 518; the four bytes
    // given leave 508 to be padded with FF.
    ASSERT_EQ(standard.size(), 518);
    EXPECT_EQ(test::hex(standard.left(8)), "FD 67 30 00 01 02 03 04");
    EXPECT_EQ(standard.mid(8, 508), QByteArray(508, char(0xFF)));
    EXPECT_EQ(test::hex(standard.right(2)), "6F E5");

    const QByteArray end = TessaloEndRecord();
    ASSERT_EQ(end.size(), 520);
    // Page 0F0F with address FFFF marks the end; the two page bytes make this layout 520 long.
    EXPECT_EQ(test::hex(end.left(6)), "FE 67 0F 0F FF FF");
    EXPECT_EQ(end.mid(6, 512), QByteArray(512, char(0xFF)));
}

TEST(ProgFile, TheRecordSizeAndTheOutputNameFollowThePath)
{
    EXPECT_EQ(RecordSizeForPath("/fw/ZAV_TWQv0590.pga"), 520);
    EXPECT_EQ(RecordSizeForPath("/fw/TWQv/ZAV_PRT0590.pga"), 520) << "a folder name counts too";
    EXPECT_EQ(RecordSizeForPath("/fw/ZAV_twqv0590.pga"), 518) << "compared case-sensitively";
    EXPECT_EQ(RecordSizeForPath("/fw/ZAV_PRTv0581.pga"), 518);

    // Only the last extension is replaced, so ".new" stays; the flag picks .pga or .pgt.
    EXPECT_EQ(ProgFileNameFor("/fw/Pump.new.txt", true), "/fw/Pump.new.pga");
    EXPECT_EQ(ProgFileNameFor("/fw/Pump.txt", false), "/fw/Pump.pgt");
    EXPECT_EQ(ProgFileNameFor("/fw.d/Pump", true), "/fw.d/Pump.pga") << "a dot in a folder is not the extension";
}

TEST(ProgFile, TheWholeFileIsCheckedBeforeSending)
{
    const QByteArray prt = firmware("ZAV_PRTv0581.pga");
    const QByteArray twq = firmware("ZAV_TWQv0590.pga");
    // Stops here if a fixture is missing or has changed size, since the slices below rely on fixed
    // record offsets.
    ASSERT_EQ(prt.size(), 6 * 518);
    ASSERT_EQ(twq.size(), 4 * 520);

    QByteArray wrongUnit = prt;
    // Offset 518 is the second record, and messages count from 1, hence "record 2 of 6" below.
    wrongUnit.replace(518, 518, recrc(prt.mid(518, 518), 0, char(1)));
    QByteArray wrongFunction = twq;
    wrongFunction.replace(0, 520, recrc(twq.left(520), 1, char(0x10)));

    struct Case {
        const char* what;
        QByteArray contents;
        // Given separately from the contents so that a mismatch can be tried: 5 * 520 / 518 * 518
        // is 2590 in integer arithmetic, not a multiple of 520, while 4 * 518 divides evenly and
        // fails only at the unit byte.
        int recordSize;
        QString problem;  // empty: accepted
    } cases[] = {
        {"golden standard file", prt, 518, {}},
        {"golden Tessalo file", twq, 520, {}},
        {"empty", {}, 518, "The programming file F is empty."},
        {"cut mid-record", firmware("cut-ZAV_PRTv0581.pga"), 518,
         "The programming file F is 1000 bytes long, which is not a whole number of 518-byte records: it is damaged or cut short."},
        {"a changed CRC byte", firmware("damaged-crc.pga"), 518,
         "The programming file F is damaged at record 3 of 6: its check (CRC) is wrong."},
        {"no end record", firmware("noend-TWQv.pga"), 520,
         "The programming file F does not end with its end record: it is incomplete."},
        {"another unit byte", wrongUnit, 518, "The programming file F is damaged at record 2 of 6: its unit byte is 1, not 253."},
        {"another function", wrongFunction, 520,
         "The programming file F is damaged at record 1 of 4: its function byte is 16, not 103."},
        {"standard records read as Tessalo", prt.left(5 * 520 / 518 * 518), 520,
         "The programming file F is 2590 bytes long, which is not a whole number of 520-byte records: it is damaged or cut short."},
        {"Tessalo records with a standard name", twq.left(4 * 518), 518,
         "The programming file F is damaged at record 1 of 4: its unit byte is 254, not 253."},
    };
    for (const Case& c : cases) {
        const ProgFileCheck check = CheckProgFile(c.contents, c.recordSize, "F");
        // An empty expected problem also stands for acceptance, so both fields are checked against
        // one value.
        EXPECT_EQ(check.ok, c.problem.isEmpty()) << c.what;
        EXPECT_EQ(check.problem, c.problem) << c.what;
        if (check.ok) {
            EXPECT_EQ(check.recordCount, c.contents.size() / c.recordSize) << c.what;
        }
    }
}
