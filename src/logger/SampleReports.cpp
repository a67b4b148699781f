/*
 * Collects up to 201 samples per probe for the running test, averages them when it ends and
 * formats the averages as CSV text. The sample table does not exist after construction: the first
 * setRptData creates it, and addSample refuses everything until then. setRptData must run while
 * reportClass still holds the ended test's type, because it files the averages under that type and
 * then clears samples, counts and sums. A report row appears only where the caller has filled
 * rptInfo; averages alone do not produce one.
 */
#include "logger/SampleReports.h"

#include "core/NumberFormat.h"
#include "core/Status.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace vz::logger {

namespace {

constexpr int kSampleReportsErrSubscript = 9;
const QString kSixteenCommas = QString(16, QLatin1Char(','));

QString ratio(int i) { return FormatPicture(i * 2.25, QStringLiteral("0.00"), QLocale::c()); }

} // namespace

QString LoggerDateTime(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

QString FileStamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyMMdd_HHmmss"));
}

QString LoggerNumber(double v)
{
    // The C locale keeps out a decimal comma, which would split one number into two CSV fields.
    return FormatGeneral(v, QLocale::c());
}

bool AppendToFile(const QString& path, const QByteArray& text, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    // write may only fill QFile's buffer, so a full disk can first show at flush; both must
    // succeed.
    if (f.write(text) != text.size() || !f.flush()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

QString getSampleType(int16_t type)
{
    switch (type) {
    case 0: return QStringLiteral("Recycle Water");
    case 1: return QStringLiteral("Portable Water");
    case 2:
    case 3:
    case 4:
    case 5:
    // Type 2 gives 1 x 2.25 = 2.25, type 6 gives 5 x 2.25 = 11.25.
    case 6: return ratio(type - 1) + QStringLiteral("% Mixed RW");
    case 7: return QStringLiteral("Not Sure");
    case 8: return QStringLiteral("Deleted Sample");
    default: return {};
    }
}

SampleReports::SampleReports()
{
    resetReports();
}

void SampleReports::resetReports()
{
    rptValues_.assign(size_t(4 * kReportColumns * kSampleTypes * kReportRows), 0.0);
    rptInfo_.assign(size_t(4 * kReportRows), ReportInfo{});
    rptRow = {};
    testRow = {};
}

bool SampleReports::addSample(int p, const std::array<double, kSampleColumns>& columns)
{
    if (p < 0 || p > 3 || samples_.empty())
        return false;
    const int n = sampleCount[size_t(p)];
    if (n >= kSampleSlots) {
        SetStatusPanel(QStringLiteral("Probe %1 has more than %2 samples in this test; the rest are not averaged.")
                           .arg(p + 1)
                           .arg(kSampleSlots));
        return false;
    }
    for (int c = 0; c < kSampleColumns; ++c)
        samples(p, c, n) = columns[size_t(c)];
    sampleCount[size_t(p)] = int16_t(n + 1);
    return true;
}

void SampleReports::setRptData()
{
    for (int p = 0; p < 4; ++p) {
        const int count = sampleCount[size_t(p)];
        if (!samples_.empty()) {
            // Report column c sums sample column c + 3, so columns 0 to 2 (the type and two
            // counters) are not averaged.
            for (int n = 0; n < count; ++n)
                for (int c = 0; c < kReportColumns; ++c)
                    sampleSums[size_t(c)][size_t(p)] += samples(p, c + 3, n);
        }
        // A test without samples or a carried type stores nothing, yet its samples are still
        // dropped after the loop. This also keeps 0 out of the division below.
        if (count <= 0 || reportClass < 0)
            continue;
        if (reportClass >= kSampleTypes) {
            ShowStatus(kSampleReportsErrSubscript, QStringLiteral("setRptDataErr : Subscript out of range"));
            continue;
        }
        int row = int(rptRow[size_t(p)]);
        // Different types share a row; it advances only when this type already has a positive
        // average there in column 0. With type 0 stored in row 0, a type 1 test also goes to row
        // 0, and a second type 0 test moves to row 1.
        if (row >= 0 && row < kReportRows && rptValues(p, 0, reportClass, row) > 0)
            ++row;
        if (row < 0 || row >= kReportRows) {
            // The report holds rows 0 to 999: the averages of this test are not stored.
            ShowStatus(kSampleReportsErrSubscript, QStringLiteral("setRptDataErr : Subscript out of range"));
            continue;
        }
        rptRow[size_t(p)] = row;
        for (int c = 0; c < kReportColumns; ++c)
            rptValues(p, c, reportClass, row) = sampleSums[size_t(c)][size_t(p)] / count;
    }
    // Creates the table on the first call and zeroes it on later ones. The zeroes matter because
    // storeSdRecord reads a slot's old counters and adds to them.
    samples_.assign(size_t(4 * kSampleColumns * kSampleSlots), 0.0);
    sampleCount = {};
    sampleSums = {};
}

QString SampleReports::reportText(bool daily, int iColumn) const
{
    QString header;
    for (int p = 0; p < 4; ++p) {
        if (rptInfo(p, 0).row < 0)
            continue;
        header += daily ? QStringLiteral("Time,ID,RW,PW,") : QStringLiteral("Time,ID,StartTemp,RW,PW,");
        for (int i = 1; i <= 4; ++i)
            header += ratio(i) + (daily ? QStringLiteral("%,") : QStringLiteral("%ActV,"));
        header += kSixteenCommas;
    }
    QString text = header + QStringLiteral("\r\n");
    const int column = std::clamp(iColumn, 0, kReportColumns - 1);
    for (int d = 0; d < kReportRows; ++d) {
        QString row;
        for (int p = 0; p < 4; ++p) {
            const ReportInfo& info = rptInfo(p, d);
            if (info.row < 0)
                continue;
            row += LoggerDateTime(info.start) + QLatin1Char(',') + QString::number(p + 1) + QLatin1Char(',');
            if (!daily)
                row += LoggerNumber(info.startTemp) + QLatin1Char(',');
            // Six values to match the headings RW, PW and the four ratios 2.25 to 9.00.
            for (int t = 0; t <= 5; ++t)
                row += LoggerNumber(rptValues(p, column, t, d)) + QLatin1Char(',');
            row += kSixteenCommas;
        }
        if (!row.isEmpty())
            text += row + QStringLiteral("\r\n");
    }
    return text;
}

bool SampleReports::wrReports(int16_t iWhich, int16_t iColumn, const QString& folder, const QDateTime& now,
                              QString* error) const
{
    const QString stamp = FileStamp(now);
    const QDir dir(folder);
    bool ok = true;
    // The append stands left of "&& ok", so with iWhich 2 the daily report is still attempted
    // after the first file failed, and *error holds the latest failure. Any other iWhich writes
    // nothing and returns true.
    if (iWhich == 0 || iWhich == 2)
        ok = AppendToFile(dir.filePath(QStringLiteral("Report_") + stamp + QStringLiteral(".csv")),
                          reportText(false, iColumn).toUtf8(), error)
            && ok;
    if (iWhich == 1 || iWhich == 2)
        ok = AppendToFile(dir.filePath(QStringLiteral("DailyReport_") + stamp + QStringLiteral(".csv")),
                          reportText(true, iColumn).toUtf8(), error)
            && ok;
    return ok;
}

} // namespace vz::logger
