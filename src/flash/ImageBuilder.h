#pragma once

// The programming-file builder: turns a firmware text image (TI-TXT: "@hhhh" address lines,
// data lines of hexadecimal byte pairs, the end line "q") into programming records.
//
// The build drops what lies below 0x1200 at the start of the image, cuts the main area into
// 512-byte records that start at each section's own address, and assembles the top block
// (0xFE00 to 0xFFFF) into one record from one of two fixed layouts of the image's last lines:
// the 0xFF7E layout, or any other address line completed by two data lines. The Tessalo build
// writes 520-byte records with a page, in the 0xFF7E layout a further record above 64 KiB,
// and the end record.
//
// The image is checked as it is read: a character that is not an upper-case hexadecimal digit,
// and an image whose layout the build cannot turn into a meaningful file, end the build with
// one text that names the line. Nothing is written then.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vz::flash {

struct ImageBuild {
    bool ok = false;
    QList<QByteArray> records;  // in file order
    int line = 0;               // 1-based line of the problem
    QString problem;            // what is wrong there, for the user
};

// Builds the records of an image given as its lines (without line ends). tessalo selects the
// 520-byte records. progress, when set, is told the characters of each line read.
ImageBuild BuildRecords(const QStringList& lines, bool tessalo, const std::function<void(int)>& progress = {});

// The largest text image a build reads. A unit's firmware fills at most its 64 KiB address
// space and the 512 bytes above it; written in the widest form the builder reads (every byte on
// a line of its own behind an address line of its own, 11 characters with CR LF) that is
// 726,528 characters, and the tool chains' form (16 bytes a line) takes about 210,000. A larger
// file is no firmware image and is refused by its size, before it is read.
inline constexpr qint64 kMaxImageFileBytes = qint64(1) << 20;

// Reads an image's lines one at a time: split at LF, a CR before it dropped, a UTF-8 byte-order
// mark in front of the first line dropped; reading stops after the end line, and when more than
// `budget` bytes would have to be read (tooLarge() then tells).
class ImageLineReader {
public:
    explicit ImageLineReader(QIODevice& device, qint64 budget = kMaxImageFileBytes);
    // The next line without its line end, or nothing at the end of the image.
    std::optional<QString> next();
    bool tooLarge() const { return tooLarge_; }
    qint64 bytesRead() const { return read_; }

private:
    QIODevice& device_;
    const qint64 budget_;
    qint64 read_ = 0;
    bool done_ = false;
    bool tooLarge_ = false;
};

// The lines of an image file's contents, as ImageLineReader reads them.
QStringList ImageLines(const QByteArray& contents);

// The builders the toolbar calls: refuse an image file larger than kMaxImageFileBytes before
// reading it, read the image at path line by line, write the programming file beside it
// (".pga" when blTransmitter, else ".pgt") through a temporary file that replaces the old one
// only when complete, report on panel 1 and the progress bar, and show their failure message.
// True when the file was written.
bool BuildProgFile(const QString& path, bool blTransmitter);
bool BuildTessaloProgFile(const QString& path, bool blTransmitter);

}  // namespace vz::flash
