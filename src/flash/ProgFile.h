#pragma once

// Programming files: ready request records that carry a firmware image to a unit, one after
// the other with no header. A standard record (ProgRecord, 518 bytes) is unit 253, function
// 0x67, a 16-bit address, 512 data bytes and the CRC; a Tessalo record (TessaloProgRecord, 520
// bytes) is unit 254, function 0x67, a 16-bit page, a 16-bit address, 512 data bytes and the
// CRC, and a Tessalo file ends with the end record. The record size is not stored in the file:
// it follows from the path ("TWQv" anywhere in it: 520 bytes).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace vz::flash {

inline constexpr int kProgRecordBytes = 518;
inline constexpr int kTessaloRecordBytes = 520;
inline constexpr int kRecordDataBytes = 512;
inline constexpr uint8_t kProgRecordUnit = 253;
inline constexpr uint8_t kTessaloRecordUnit = 254;
inline constexpr uint8_t kFnProgRecord = 0x67;
inline constexpr uint16_t kEndRecordPage = 0x0F0F;
inline constexpr uint16_t kEndRecordAddress = 0xFFFF;

// 520 when the path holds "TWQv" (case-sensitive, folder names included), else 518.
int RecordSizeForPath(const QString& path);

// One standard record: data is padded with 0xFF to 512 bytes.
QByteArray MakeProgRecord(uint16_t address, const QByteArray& data);
// One Tessalo record at page:address.
QByteArray MakeTessaloProgRecord(uint16_t page, uint16_t address, const QByteArray& data);
// The record that ends a Tessalo file: page 0x0F0F, address 0xFFFF, 512 bytes 0xFF.
QByteArray TessaloEndRecord();

// The output name of a build: the image path up to and including its last "." followed by
// "pga" (transmitter) or "pgt" (transducer); a path without "." gets ".pga"/".pgt" added.
QString ProgFileNameFor(const QString& imagePath, bool blTransmitter);

// What the whole-file check found.
struct ProgFileCheck {
    bool ok = false;
    int recordCount = 0;
    QString problem;  // for the user, naming the file and its first bad record or its length
};

// Checks a programming file before anything is sent: not empty, a whole number of records of
// recordSize bytes, each with the unit byte of its kind (253 for 518-byte records, 254 for
// 520), function 0x67 and a correct CRC, and a file of 520-byte records ending with the end
// record. fileName is how the file is named in the text.
ProgFileCheck CheckProgFile(const QByteArray& contents, int recordSize, const QString& fileName);

// The records of a file, in order (the last one shorter when the length is not whole).
QList<QByteArray> SplitRecords(const QByteArray& contents, int recordSize);

}  // namespace vz::flash
