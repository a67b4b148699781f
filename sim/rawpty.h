#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vz::sim {

// A pseudo-terminal pair for a serial front end: the master side (non-blocking) is the
// simulator's, the slave side (raw, 8 data bits) is the program's serial port. Optionally a
// symlink names the slave; only a symlink is ever replaced.
struct RawPty
{
    int master = -1;
    int slave = -1;
    QString slavePath;
    QString linkPath;

    // False, with the reason, when the pair or the link cannot be made (nothing stays open).
    bool open(QString *error, const QString &link = QString());
    // Closes both ends and removes the link when it still points at this pty.
    void close();
    bool isOpen() const { return master >= 0; }
};

// Which speed of a pty's settings.
enum class PtySpeed { Input, Output };

// The speed the program set on a pty, read from either end's settings, in baud; 0 when they
// cannot be read or the rate is none the front ends know (1200 to 115200).
int TerminalSpeed(int fd, PtySpeed which = PtySpeed::Input);

// Reads all that a non-blocking descriptor has now and appends it to into. False when a read
// failed for another reason than having nothing more (the caller may rest before reading again).
bool ReadAvailable(int fd, QByteArray &into);

// Bytes waiting to be read on a descriptor's side of a pty (0 when it cannot be told).
int UnreadBytes(int fd);

// Takes the command lines that CR ends from the front of buffer, each without LF and trimmed;
// empty lines are dropped. What follows the last CR stays in buffer.
QStringList TakeCommandLines(QByteArray &buffer);

} // namespace vz::sim
