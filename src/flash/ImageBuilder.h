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
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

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

// The lines of an image file's contents: split at LF, a CR before it dropped, a UTF-8
// byte-order mark in front dropped; reading stops after the end line.
QStringList ImageLines(const QByteArray& contents);

// The builders the toolbar calls: read the image at path, write the programming file beside it
// (".pga" when blTransmitter, else ".pgt") through a temporary file that replaces the old one
// only when complete, report on panel 1 and the progress bar, and show their failure message.
// True when the file was written.
bool BuildProgFile(const QString& path, bool blTransmitter);
bool BuildTessaloProgFile(const QString& path, bool blTransmitter);

}  // namespace vz::flash
