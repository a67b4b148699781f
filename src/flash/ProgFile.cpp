/*
 * Builds the fixed-size programming records, cuts a programming file back into them and checks a
 * file's contents. Both record makers write their header into a buffer and pass it to finish,
 * which adds the data area and the CRC. CheckProgFile goes the other way: it tests the length
 * first, then splits the contents and tests each record's header bytes and CRC. The CRC span and
 * byte order in finish and crcHolds must stay the same, or freshly built files would be refused.
 */
#include "flash/ProgFile.h"

#include "core/Frames.h"

namespace vz::flash {

namespace {

// High byte first, unlike the CRC: 0xFE00 goes out as FE 00.
void appendWord(QByteArray& out, uint16_t value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

// The record's data, then its CRC low byte first.
QByteArray finish(QByteArray head, const QByteArray& data)
{
    // Data beyond 512 bytes is cut off here without notice, so a caller must split a larger block
    // itself.
    head.append(data.left(kRecordDataBytes));
    if (data.size() < kRecordDataBytes)
        head.append(QByteArray(kRecordDataBytes - data.size(), char(0xFF)));
    // For a standard record head now holds 4 + 512 bytes, so the argument is 515.
    const uint16_t crc = Crc16Modbus(head, int(head.size()) - 1);
    head.append(char(crc & 0xFF));
    head.append(char(crc >> 8));
    return head;
}

// Passes the same span as finish: 518 - 3 = 515, the index of the last byte before the CRC.
bool crcHolds(const QByteArray& record)
{
    const int n = int(record.size());
    const uint16_t crc = Crc16Modbus(record, n - 3);
    return uint8_t(record[n - 2]) == (crc & 0xFF) && uint8_t(record[n - 1]) == (crc >> 8);
}

}  // namespace

int RecordSizeForPath(const QString& path)
{
    return path.contains(QLatin1String("TWQv"), Qt::CaseSensitive) ? kTessaloRecordBytes : kProgRecordBytes;
}

QByteArray MakeProgRecord(uint16_t address, const QByteArray& data)
{
    QByteArray head;
    head.reserve(kProgRecordBytes);
    head.append(char(kProgRecordUnit));
    head.append(char(kFnProgRecord));
    appendWord(head, address);
    return finish(head, data);
}

QByteArray MakeTessaloProgRecord(uint16_t page, uint16_t address, const QByteArray& data)
{
    QByteArray head;
    head.reserve(kTessaloRecordBytes);
    head.append(char(kTessaloRecordUnit));
    head.append(char(kFnProgRecord));
    appendWord(head, page);
    appendWord(head, address);
    return finish(head, data);
}

QByteArray TessaloEndRecord()
{
    return MakeTessaloProgRecord(kEndRecordPage, kEndRecordAddress, QByteArray());
}

QString ProgFileNameFor(const QString& imagePath, bool blTransmitter)
{
    const QString extension = blTransmitter ? QStringLiteral("pga") : QStringLiteral("pgt");
    const qsizetype dot = imagePath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = imagePath.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a folder name: "v1.2/image" becomes "v1.2/image.pgt",
    // not "v1.pgt".
    if (dot < 0 || dot < slash)
        return imagePath + QLatin1Char('.') + extension;
    return imagePath.left(dot + 1) + extension;
}

QList<QByteArray> SplitRecords(const QByteArray& contents, int recordSize)
{
    QList<QByteArray> records;
    // Without the test of recordSize, a size of 0 would keep the loop from advancing.
    for (qsizetype at = 0; recordSize > 0 && at < contents.size(); at += recordSize)
        records.append(contents.mid(at, recordSize));
    return records;
}

ProgFileCheck CheckProgFile(const QByteArray& contents, int recordSize, const QString& fileName)
{
    ProgFileCheck check;
    const qsizetype length = contents.size();
    if (length == 0) {
        check.problem = QStringLiteral("The programming file %1 is empty.").arg(fileName);
        return check;
    }
    // recordSize must not be 0 here. A whole, non-zero length keeps the fixed indexes into each
    // record and records.last() below in range.
    if (length % recordSize != 0) {
        check.problem = QStringLiteral("The programming file %1 is %2 bytes long, which is not a whole number of "
                                       "%3-byte records: it is damaged or cut short.")
                            .arg(fileName)
                            .arg(length)
                            .arg(recordSize);
        return check;
    }
    const uint8_t unit = recordSize == kTessaloRecordBytes ? kTessaloRecordUnit : kProgRecordUnit;
    const QList<QByteArray> records = SplitRecords(contents, recordSize);
    for (int i = 0; i < records.size(); ++i) {
        const QByteArray& r = records[i];
        QString why;
        // The first test that fails gives the reason, and the first bad record ends the check.
        if (uint8_t(r[0]) != unit)
            why = QStringLiteral("its unit byte is %1, not %2").arg(uint8_t(r[0])).arg(unit);
        else if (uint8_t(r[1]) != kFnProgRecord)
            why = QStringLiteral("its function byte is %1, not 103").arg(uint8_t(r[1]));
        else if (!crcHolds(r))
            why = QStringLiteral("its check (CRC) is wrong");
        if (!why.isEmpty()) {
            check.problem = QStringLiteral("The programming file %1 is damaged at record %2 of %3: %4.")
                                .arg(fileName)
                                .arg(i + 1)
                                .arg(records.size())
                                .arg(why);
            return check;
        }
    }
    // The whole record is compared, so one with the right page and address but other data is
    // refused too.
    if (recordSize == kTessaloRecordBytes && records.last() != TessaloEndRecord()) {
        check.problem = QStringLiteral("The programming file %1 does not end with its end record: it is incomplete.")
                            .arg(fileName);
        return check;
    }
    check.ok = true;
    check.recordCount = int(records.size());
    return check;
}

}  // namespace vz::flash
