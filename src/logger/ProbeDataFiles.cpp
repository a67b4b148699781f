/*
 * Writes the logger's CSV files and merges the probes' queued records into common rows.
 * writeProbeRow joins slot 0 of the four queues through buildRow once the expected number of
 * probes is there, and otherwise lets the queues grow until one is full and all are flushed. Rows
 * go through writeDataLine, which counts them and calls openDataFiles for the next file at the
 * roll-over. wrDemoData writes to the companion file alone. Failures to open or write a file
 * collect in lastError_, where the first one stays.
 */
#include "logger/ProbeDataFiles.h"

#include "core/NumberFormat.h"
#include "core/Status.h"
#include "shell/Version.h"

#include <QDir>
#include <QStandardPaths>
#include <QLocale>

#include <cmath>

namespace vz::logger {

namespace {

const QString kProbeDataFilesCrLf = QStringLiteral("\r\n");
// The widths in writeProbeRow depend on these names. A probe's head and these 14 columns make 15
// commas in live rows; the five SD columns Block# to Time make it 20. Adding a name here means
// changing those counts, or rows with a missing probe shift against the header.
const QString kValueNames =
    QStringLiteral("C1(V),C2(V),C3(V),C4(V),Temp(c),Freq(Hz),InputV,Vol,uS,uSC,uSCNew,TempOS,uSOS,uS2OS,");
// With the probe's head this makes 15 commas, the empty second part of an SD row; the 19 byte
// columns of live files raise it to 34.
const QString kRawNames = QStringLiteral("Raw1,Raw2,Raw3,Raw4,Raw5,Raw6,Raw7,Raw1D,Raw2D,Raw3D,Raw4D,Raw5D,Raw6D,Raw7D,");
// The extra comma at the end is an unnamed column, matched by the lone comma buildRow adds after
// the six settings.
const QString kSettingNames = QStringLiteral("RefTemp,Factor,CDamp,TDamp,InputDamp,uSDamp,,");

QString probeHead(int n) { return QStringLiteral("H#") + QString::number(n) + QLatin1Char(','); }
// Text of spaces alone counts as blank too.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }
// The C locale keeps the decimal sign a point; a decimal comma would split the value into two CSV
// fields.
QString picture(double v, const char* pic) { return FormatPicture(v, QString::fromLatin1(pic), QLocale::c()); }

} // namespace

QString LiveHeaderLine()
{
    QString h = QStringLiteral("#,Date,Time,");
    for (int n = 1; n <= 4; ++n)
        h += probeHead(n) + kValueNames;
    h += kSettingNames;
    QString bytes;
    for (int b = 1; b <= 19; ++b)
        bytes += QStringLiteral("Byte") + QString::number(b) + QLatin1Char(',');
    for (int n = 1; n <= 4; ++n)
        h += probeHead(n) + kRawNames + bytes;
    return h;
}

QString SdHeaderLine()
{
    QString h = QStringLiteral("MRec#,");
    for (int n = 1; n <= 4; ++n)
        h += probeHead(n) + QStringLiteral("Block#,Rec#,Type,Date,Time,") + kValueNames;
    h += kSettingNames;
    for (int n = 1; n <= 4; ++n)
        h += probeHead(n) + kRawNames;
    return h;
}

// One column per probe, or two in the test phase; wrDemoData must fill the same number, also for a
// probe without a value.
QString CompanionHeaderLine(bool testPhase)
{
    QString h = QStringLiteral("Date,Time,Type,");
    for (int n = 1; n <= 4; ++n) {
        h += probeHead(n);
        if (testPhase)
            h += QStringLiteral("H#") + QString::number(n) + QStringLiteral("Damped,");
    }
    return h;
}

// Other characters are dropped, not replaced, so "A/12 b" becomes "A12b" and no path separator can
// get into the name.
QString FileNameSafe(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-')
            out += c;
    }
    return out;
}

// All three arguments are held by reference and must outlive this object.
ProbeDataFiles::ProbeDataFiles(const LoggerValues& settings, SampleReports& reports, QString& txtMsg)
    : settings_(settings), reports_(reports), txtMsg_(txtMsg)
{
}

QString LoggerFilesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void MakeLoggerFilesFolder(const QString& folder)
{
    if (!folder.isEmpty() && folder == LoggerFilesFolder())
        QDir().mkpath(folder);
}

ProbeDataFiles::~ProbeDataFiles() = default;

// Keeps the first failure, since later ones often just follow from it; clearError makes room for a
// new one.
void ProbeDataFiles::fail(const QString& text)
{
    if (lastError_.isEmpty())
        lastError_ = text;
}

bool ProbeDataFiles::openFile(std::unique_ptr<QFile>& file, const QString& name)
{
    MakeLoggerFilesFolder(folder);
    file = std::make_unique<QFile>(QDir(folder).filePath(name));
    // Asked before the open, because opening creates the file. Only a file made here may go on the
    // list that discardCreatedFiles deletes.
    const bool existed = file->exists();
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        fail(QStringLiteral("Cannot open data file %1: %2").arg(QDir::toNativeSeparators(file->fileName()),
                                                                 file->errorString()));
        // After a failure the pointer is null, which writeLine and writeDataLine take as "no
        // file".
        file.reset();
        return false;
    }
    if (!existed)
        createdFiles_ << file->fileName();
    return true;
}

// A null file returns false without recording an error text. Each line is flushed at once, so that
// a full disk shows up at the line concerned and little is lost if the program stops.
bool ProbeDataFiles::writeLine(QFile* file, const QString& text)
{
    if (!file)
        return false;
    // The count to compare is that of the UTF-8 bytes, which can exceed the number of characters.
    const QByteArray bytes = (text + kProbeDataFilesCrLf).toUtf8();
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        fail(QStringLiteral("Cannot write data file %1: %2").arg(QDir::toNativeSeparators(file->fileName()),
                                                                  file->errorString()));
        return false;
    }
    return true;
}

// The old primary file is closed before the new one is opened, so a failed open leaves none and
// later data lines are refused. A roll-over replaces the primary file only; the companion opened
// at the start of an SD capture stays open throughout.
bool ProbeDataFiles::openDataFiles(bool blNewSession, bool blLive)
{
    const QDateTime t = now();
    if (blNewSession)
        createdFiles_.clear();
    ++dataFileCount;
    const QString stamp = FileStamp(t);
    QString startLine = LoggerDateTime(t) + QStringLiteral(" : Start logging data in #") + QString::number(dataFileCount)
        + QStringLiteral(" file.");
    const QString suffix = blReadViaLink ? QStringLiteral("_MN") + FileNameSafe(gsModemNo) : QString();
    closePrimaryDataFile();
    QString name = (blLive ? QStringLiteral("RedurLog_") : QStringLiteral("SDCardData_")) + stamp
        + (blLive ? QString() : suffix);
    // A roll-over within the second of the file it ends must not append to that same file.
    if (!blNewSession && name + QStringLiteral(".csv") == lastPrimaryName_)
        name += QLatin1Char('_') + QString::number(dataFileCount);
    name += QStringLiteral(".csv");
    // Remembered for writeDataLine, which opens the next file of the same kind at a roll-over.
    primaryLive_ = blLive;
    if (!openFile(primary_, name))
        return false;
    lastPrimaryName_ = name;
    if (!blLive && blNewSession) {
        closeCompanionDataFile();
        if (!openFile(companion_, QStringLiteral("RedurData_") + stamp + suffix + QStringLiteral(".csv")))
            return false;
    }
    if (blNewSession)
        startLine += QStringLiteral("PNII Version is %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
    bool ok = writeLine(primary_.get(), startLine);
    txtMsg_ = QStringLiteral("Start logging from ") + LoggerDateTime(t);
    // The start line and the header together count as one line. From a count of 0 the first data
    // row is thus number 1, and after a roll-over at 65534 the count moves on to 65535, off the
    // multiple.
    dataLineCount += 1;
    // The write stands before "&& ok" so that the header is still tried when the start line
    // failed.
    ok = writeLine(primary_.get(), blLive ? LiveHeaderLine() : SdHeaderLine()) && ok;
    if (!blLive && blNewSession)
        ok = writeLine(companion_.get(), CompanionHeaderLine(settings_.bIsTestPhase)) && ok;
    return ok;
}

// The count goes up even when the write fails. The roll-over happens right after the line that
// reaches the multiple, so that line still belongs to the old file.
bool ProbeDataFiles::writeDataLine(const QString& text, bool /*blLive*/)
{
    if (!primary_)
        return false;
    const bool ok = writeLine(primary_.get(), text);
    dataLineCount += 1;
    if (dataLineCount >= kRollOverLines && std::fmod(dataLineCount, kRollOverLines) == 0) {
        // The next file is of the kind of the one that ends (an SD capture stays in SD files).
        closePrimaryDataFile();
        return openDataFiles(false, primaryLive_) && ok;
    }
    return ok;
}

// Joins one slot of all four queues: line number, prefix, first parts, settings, then second
// parts. A probe without a record gets commas of the same width, so the columns stay in place.
// With no record in the slot the row comes back empty and present is 0. The settings are those at
// the time of writing, not of queuing.
QString ProbeDataFiles::buildRow(int slot, const QString& prefix, int& present, QString& message) const
{
    const RowLayout& l = rowLayout;
    QString row = LoggerNumber(dataLineCount) + QLatin1Char(',') + prefix;
    present = 0;
    for (int p = 0; p < 4; ++p) {
        const auto& q = rowQueue[size_t(p)][size_t(slot)];
        if (blank(q[0])) {
            row += l.emptyData;
            continue;
        }
        row += q[0];
        ++present;
        // Live rows take the message text from part 3, SD rows show the data part itself.
        message += (l.live ? q[3] : q[0]) + QLatin1Char(' ');
    }
    if (present == 0)
        return {};
    for (const double v : {settings_.RefTemp, settings_.Factor, settings_.CDamp, settings_.TDamp,
                           settings_.InputDamp, settings_.uSDamp})
        row += LoggerNumber(v) + QLatin1Char(',');
    row += QLatin1Char(',');
    for (int p = 0; p < 4; ++p) {
        const QString& second = rowQueue[size_t(p)][size_t(slot)][size_t(l.secondPart)];
        row += blank(second) ? l.emptySecond : second;
    }
    return row;
}

// The newest message goes on top of the list.
void ProbeDataFiles::insertMessage(const QString& message)
{
    if (rowLayout.live)
        txtMsg_ = message + QLatin1Char(',') + now().toString(QStringLiteral("dd/MM/yy")) + kProbeDataFilesCrLf + txtMsg_;
    else
        txtMsg_ = message + kProbeDataFilesCrLf + txtMsg_;
}

// Without blFlush a row is written only when slot 0 holds a record from probeCount probes.
// Otherwise each probe whose current slot is filled moves on to its next one and the rows wait.
// Callers should expect events to run before this returns, unless slot 0 was blank for every
// probe.
void ProbeDataFiles::writeProbeRow(bool blLive, bool blFlush)
{
    // The row carries date and time in live captures (empty fields when a capture's end
    // flushes), so that its columns stand under the header's names.
    QString rowPrefix;
    QString messagePrefix;
    // A flush ignores blLive and keeps the layout of the last ordinary call, since the queued
    // records were built for that layout.
    if (!blFlush) {
        if (blLive)
            rowLayout = {2, QString(15, QLatin1Char(',')), QString(34, QLatin1Char(',')), true};
        else
            rowLayout = {1, QString(20, QLatin1Char(',')), QString(15, QLatin1Char(',')), false};
        if (blLive) {
            const QDateTime t = now();
            messagePrefix = t.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(", ");
            rowPrefix = t.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(',') + messagePrefix;
        }
    } else if (rowLayout.live) {
        // Two commas stand for the empty date and time, keeping the later columns under their
        // names.
        rowPrefix = QStringLiteral(",, ");
    }

    bool flush = blFlush;
    if (!flush) {
        int present = 0;
        QString message = messagePrefix;
        const QString row = buildRow(0, rowPrefix, present, message);
        if (present == 0)
            return;
        if (present == probeCount) {
            writeDataLine(row, rowLayout.live);
            insertMessage(message);
            advanceQueues();
            if (processEvents)
                processEvents();
            return;
        }
        // If one of two expected probes stays silent, the other's count climbs from 0 to 49; the
        // next call finds it at the last slot and flushes all queues, so a missing probe cannot
        // hold rows back for good.
        for (int p = 0; p < 4 && !flush; ++p) {
            int16_t& count = queueCount[size_t(p)];
            if (count >= kQueueSlots - 1)
                flush = true;
            else if (count >= 0 && !blank(rowQueue[size_t(p)][size_t(count)][0]))
                ++count;
        }
        if (!flush) {
            if (processEvents)
                processEvents();
            return;
        }
    }

    flushQueues(rowPrefix, messagePrefix);
    if (processEvents)
        processEvents();
}

// A whole row written: each probe's queue drops its first slot, its count at its last filled
// slot.
void ProbeDataFiles::advanceQueues()
{
    // Leaves each count at the first free slot. With slots 0 to 2 filled and a count of 3, the
    // last filled slot is 2: slots 1 and 2 move to 0 and 1, slots from 2 up are cleared and the
    // count becomes 2. A queue with nothing filled keeps its count.
    for (int p = 0; p < 4; ++p) {
        auto& queue = rowQueue[size_t(p)];
        int top = std::max<int>(0, queueCount[size_t(p)]);
        top = std::min(top, kQueueSlots - 1);
        int found = -1;
        for (int s = top; s >= 0; --s) {
            if (!blank(queue[size_t(s)][0])) {
                found = s;
                break;
            }
        }
        if (found >= 0)
            queueCount[size_t(p)] = int16_t(found);
        const int count = std::clamp<int>(queueCount[size_t(p)], 0, kQueueSlots - 1);
        for (int s = 1; s <= count; ++s)
            for (int part = 0; part <= 2; ++part)
                queue[size_t(s - 1)][size_t(part)] = queue[size_t(s)][size_t(part)];
        for (int s = count; s < kQueueSlots; ++s)
            for (int part = 0; part <= 2; ++part)
                queue[size_t(s)][size_t(part)].clear();
    }
}

// Every slot with a probe's row written as a row of its own, and the queues emptied.
void ProbeDataFiles::flushQueues(const QString& rowPrefix, const QString& messagePrefix)
{
    // Goes through every slot, so one filled for a single probe still gets its row, with fillers
    // for the others. All rows of one flush share the same prefix, and so the same time. Blank
    // slots write nothing.
    for (int slot = 0; slot < kQueueSlots; ++slot) {
        int present = 0;
        QString message = messagePrefix;
        const QString row = buildRow(slot, rowPrefix, present, message);
        if (present >= 1) {
            writeDataLine(row, rowLayout.live);
            insertMessage(message);
        }
        for (int p = 0; p < 4; ++p)
            for (int part = 0; part <= 2; ++part)
                rowQueue[size_t(p)][size_t(slot)][size_t(part)].clear();
    }
    queueCount = {};
}

// Writes one line for each sample number at which probeCount probes have a value; a value of 0
// counts as absent. All lines carry the test's start time and sample type.
void ProbeDataFiles::wrDemoData()
{
    if (!reports_.samplesExist())
        return;
    const bool testPhase = settings_.bIsTestPhase;
    const QString emptyField = testPhase ? QStringLiteral(",,") : QStringLiteral(",");
    const QString head = testStartTime.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(',')
        + testStartTime.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(',')
        + getSampleType(reports_.reportClass) + QLatin1Char(',');
    for (int n = 0; n < kQueueSlots; ++n) {
        QString line = head;
        int present = 0;
        for (int p = 0; p < 4; ++p) {
            const double v = reports_.samples(p, 5, n);
            if (v == 0) {
                line += emptyField;
                continue;
            }
            if (testPhase)
                line += picture(v, "0.00000") + QLatin1Char(',') + picture(reports_.samples(p, 8, n), "0.00000")
                    + QLatin1Char(',');
            else
                line += picture(v, "0") + QLatin1Char(',');
            ++present;
        }
        // The second condition matters when probeCount is 0, as after resetQueues: without it, 50
        // lines of empty fields would be written.
        if (present == probeCount && present >= 1) {
            if (!companion_) {
                ShowStatus(52, QStringLiteral("wrDemoDataErr : Bad file name or number"));
                return;
            }
            // A failed line is reported and the loop goes on; the text shown is the first failure
            // kept in lastError_.
            if (!writeLine(companion_.get(), line))
                ShowStatus(57, QStringLiteral("wrDemoDataErr : ") + lastError_);
        }
    }
}

// Destroying the QFile closes it, and primaryOpen then gives false.
void ProbeDataFiles::closePrimaryDataFile()
{
    primary_.reset();
}

void ProbeDataFiles::closeCompanionDataFile()
{
    companion_.reset();
}

void ProbeDataFiles::discardCreatedFiles()
{
    // Both files are closed first, because Windows does not delete a file that is still open.
    closePrimaryDataFile();
    closeCompanionDataFile();
    for (const QString& path : std::as_const(createdFiles_))
        QFile::remove(path);
    createdFiles_.clear();
}

// With probeCount at 0 no row counts as complete, so records only queue up until the caller sets
// the number of probes. dataLineCount and dataFileCount are not touched here.
void ProbeDataFiles::resetQueues(bool withMessages)
{
    for (auto& queue : rowQueue)
        for (auto& slot : queue)
            for (int part = 0; part <= (withMessages ? 3 : 2); ++part)
                slot[size_t(part)].clear();
    queueCount = {};
    probeCount = 0;
}

} // namespace vz::logger
