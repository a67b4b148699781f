#pragma once

#include <QString>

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

} // namespace vz::sim
