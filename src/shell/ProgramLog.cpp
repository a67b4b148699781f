/*
 * Keeps one text file open for a run and appends whole entries to it. open() has to succeed before
 * printLine() or close() writes anything; all three pass their text to write(), which adds the
 * line end, encodes and flushes. The start and end lines take their time from now_, or from the
 * system clock when it is empty.
 */
#include "shell/ProgramLog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace vz {

namespace {
const QString kProgramLogCrLf = QStringLiteral("\r\n");
} // namespace

ProgramLog::ProgramLog(Now now)
    : now_(std::move(now))
{
}

ProgramLog::~ProgramLog()
{
    // A log left open (the program ended without its Unload) keeps what was written.
    file_.close();
}

QString ProgramLog::generalDate(const QDateTime& when)
{
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long format may carry the time zone; the log's lines never did.
    timeFormat.remove(QLatin1Char('t'));
    // Dropping the "t" from "h:mm:ss AP t" leaves a trailing space, which trimmed() takes off.
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), timeFormat.trimmed());
}

bool ProgramLog::open(const QString& folder, const QString& fallbackFolder, int revision)
{
    // A second call while the log is open keeps the current file and adds no second start line.
    if (isOpen())
        return true;
    error_.clear();
    QStringList reasons;
    for (const QString& dir : {folder, fallbackFolder}) {
        if (dir.isEmpty())
            continue;
        QDir().mkpath(dir);
        file_.setFileName(QDir(dir).filePath(QString::fromLatin1(kProgramLogName)));
        const QFileInfo existing(file_.fileName());
        if (existing.exists() && (existing.isSymLink() || !existing.isFile())) {
            // Opening a pipe would block; a link would write elsewhere.
            reasons << file_.fileName() + QStringLiteral(": not a plain file");
            continue;
        }
        if (file_.open(QIODevice::WriteOnly | QIODevice::Append))
            break;
        reasons << file_.fileName() + QStringLiteral(": ") + file_.errorString();
    }
    if (!file_.isOpen()) {
        error_ = QStringLiteral("The program log could not be opened (%1).").arg(reasons.join(QStringLiteral("; ")));
        return false;
    }
    const QDateTime when = now_ ? now_() : QDateTime::currentDateTime();
    write(generalDate(when) + QStringLiteral(" : VozedadUZ started, Version is ") + QString::number(revision) + kProgramLogCrLf);
    return true;
}

bool ProgramLog::isOpen() const
{
    return file_.isOpen();
}

void ProgramLog::printLine(const QString& text)
{
    if (isOpen())
        write(text);
}

void ProgramLog::close()
{
    if (!isOpen())
        return;
    // The end line needs the file still open, so it goes out before file_.close(); the destructor
    // writes none.
    const QDateTime when = now_ ? now_() : QDateTime::currentDateTime();
    write(generalDate(when) + QStringLiteral(" : VozedadUZ End") + kProgramLogCrLf + kProgramLogCrLf);
    file_.close();
}

void ProgramLog::write(const QString& text)
{
    const QByteArray bytes = (text + kProgramLogCrLf).toLocal8Bit();
    // Flushing each entry hands it to the system at once, so a later crash of the program does not
    // lose it. A failure only sets error_: the log stays open and later entries are still tried.
    if (file_.write(bytes) != bytes.size() || !file_.flush())
        error_ = file_.errorString();
}

} // namespace vz
