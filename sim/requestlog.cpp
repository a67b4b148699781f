/*
 * Keeps the simulator's traffic in memory, and in a file once writeTo() has opened one. add() is
 * the single way in: it stamps, stores, trims, writes and then signals.
 */
#include "requestlog.h"

#include "pdu.h"

namespace vz::sim {

QString LogEntry::toString() const
{
    const char *arrow = kind == Kind::Request ? ">" : kind == Kind::Reply ? "<" : "x";
    QString line = QStringLiteral("%1 %2 unit=%3 %4 %5")
                       .arg(time.toString(Qt::ISODateWithMs), frontEnd,
                            unit < 0 ? QStringLiteral("-") : QString::number(unit),
                            QLatin1String(arrow), hex(frame));
    if (!note.isEmpty())
        line += QStringLiteral("  [%1]").arg(note);
    return line;
}

RequestLog::RequestLog(QObject *parent)
    : QObject(parent)
{
}

void RequestLog::add(LogEntry entry)
{
    // A time set by the caller is kept.
    if (!entry.time.isValid())
        entry.time = QDateTime::currentDateTime();
    m_entries.append(entry);
    // Drops the oldest entries. The capacity is at least 1 here, so the new entry stays and last()
    // below is valid. Lines already in the file are not affected.
    if (m_capacity > 0 && m_entries.size() > m_capacity)
        m_entries.remove(0, m_entries.size() - m_capacity);
    if (m_file.isOpen()) {
        m_file.write(entry.toString().toUtf8() + '\n');
        // Flushed per entry, so the file can be followed live.
        m_file.flush();
    }
    emit added(m_entries.last());
}

QList<LogEntry> RequestLog::ofKind(LogEntry::Kind kind) const
{
    QList<LogEntry> out;
    for (const LogEntry &e : m_entries) {
        if (e.kind == kind)
            out.append(e);
    }
    return out;
}

bool RequestLog::writeTo(const QString &path, QString *error)
{
    // A QFile must be closed before it takes another name. After a failed open no file is written.
    m_file.close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

} // namespace vz::sim
