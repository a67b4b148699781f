#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

namespace vz::sim {

struct LogEntry {
    enum class Kind {
        Request,   // a complete request frame as received
        Reply,     // a reply as it left (after faults), logged when its last byte was written
        Discarded, // bytes the framer dropped: noise, a bad check code, an incomplete frame
    };
    QDateTime time;   // a request: when it arrived; a reply: when it left
    QString frontEnd; // "pty", "pty-hart", "tcp", "udp", "rtu-tcp", "link", "inproc", "inproc-hart"
    Kind kind = Kind::Request;
    int unit = -1;    // -1 when the bytes carry no unit
    QByteArray frame; // bytes on the wire
    QByteArray pdu;   // function code + data (empty for Discarded)
    QString note;     // why there was no reply, which faults acted, ...
    QDateTime firstPartLeft; // a reply written in parts: when its first part left

    QString toString() const; // one line, as in the log file and devsim --verbose
};

// Every request and reply that passed the simulator, in order. Tests query it;
// devsim can also write it to a file as it goes.
class RequestLog : public QObject
{
    Q_OBJECT
public:
    explicit RequestLog(QObject *parent = nullptr);

    void add(LogEntry entry);
    const QList<LogEntry> &entries() const { return m_entries; }
    QList<LogEntry> requests() const { return ofKind(LogEntry::Kind::Request); }
    QList<LogEntry> replies() const { return ofKind(LogEntry::Kind::Reply); }
    QList<LogEntry> ofKind(LogEntry::Kind kind) const;
    void clear() { m_entries.clear(); }
    // Keeps only the newest `entries` entries (0: all, the default); for long runs of devsim.
    void setCapacity(int entries) { m_capacity = entries; }

    // Appends every later entry to `path` as one line; false (with the reason) when it cannot be opened.
    bool writeTo(const QString &path, QString *error);

signals:
    void added(const vz::sim::LogEntry &entry);

private:
    QList<LogEntry> m_entries;
    QFile m_file;
    int m_capacity = 0;
};

} // namespace vz::sim
