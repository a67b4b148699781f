#pragma once

// The sample types of a test series, the samples of the current test, the per-test averages and
// the report files "Report_" and "DailyReport_". No widgets; the files go to the folder given.

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vz::logger {

inline constexpr int kSampleSlots = 201;   // samples(p, c, 0..200)
inline constexpr int kSampleColumns = 9;   // samples(p, 0..8, n)
inline constexpr int kReportColumns = 6;   // rptValues(p, 0..5, t, r)
inline constexpr int kSampleTypes = 9;     // types 0..8
inline constexpr int kReportRows = 1000;   // rows 0..999

// "Recycle Water", "Portable Water", "2.25% Mixed RW" .. "11.25% Mixed RW", "Not Sure",
// "Deleted Sample"; the empty text for any other type.
QString getSampleType(int16_t type);

// The head of a report row: item 0 the test's row number (-1: no test), item 1 its start, item 2
// the probe's temperature at the start.
struct ReportInfo {
    double row = -1;
    QDateTime start; // invalid: never set (-1)
    double startTemp = -1;
};

class SampleReports {
public:
    SampleReports();

    int16_t currentClass = 0;
    int16_t reportClass = -1;

    // samples(probe, column, index); exists after the first setRptData.
    bool samplesExist() const { return !samples_.empty(); }
    double& samples(int p, int c, int n) { return samples_[index(p, c, n)]; }
    double samples(int p, int c, int n) const { return samples_.empty() ? 0 : samples_[index(p, c, n)]; }
    std::array<int16_t, 4> sampleCount{};
    // Stores the probe's next sample (columns 0 to 8) and counts it. A test holds at most 201
    // samples of a probe: beyond that nothing is stored, the count stays and the status bar says
    // so; false then (also while the table does not exist yet).
    bool addSample(int p, const std::array<double, kSampleColumns>& columns);

    // sampleSums(column, probe)
    std::array<std::array<double, 4>, kReportColumns> sampleSums{};

    double& rptValues(int p, int c, int t, int r) { return rptValues_[reportIndex(p, c, t, r)]; }
    double rptValues(int p, int c, int t, int r) const { return rptValues_[reportIndex(p, c, t, r)]; }
    ReportInfo& rptInfo(int p, int r) { return rptInfo_[size_t(p * kReportRows + r)]; }
    const ReportInfo& rptInfo(int p, int r) const { return rptInfo_[size_t(p * kReportRows + r)]; }
    std::array<double, 4> rptRow{};
    std::array<double, 4> testRow{};

    // The capture start: rptValues all 0, every rptInfo element -1, rptRow and testRow 0.
    void resetReports();

    // Averages the collected samples into rptValues under reportClass, then clears the samples.
    void setRptData();

    // Writes the report (iWhich 0), the daily report (1) or both (2) of report column iColumn
    // into folder, named with the stamp of now. False with the reason in *error when a file
    // cannot be opened or written.
    bool wrReports(int16_t iWhich, int16_t iColumn, const QString& folder, const QDateTime& now,
                   QString* error = nullptr) const;

    // The texts of the two files, without writing them.
    QString reportText(bool daily, int iColumn) const;

private:
    static size_t index(int p, int c, int n) { return size_t((p * kSampleColumns + c) * kSampleSlots + n); }
    static size_t reportIndex(int p, int c, int t, int r)
    {
        return size_t(((p * kReportColumns + c) * kSampleTypes + t) * kReportRows + r);
    }

    std::vector<double> samples_;
    std::vector<double> rptValues_;
    std::vector<ReportInfo> rptInfo_;
};

// Dates and times in every logger file: "dd/mm/yyyy hh:nn:ss".
QString LoggerDateTime(const QDateTime& t);
// A file name's time stamp: "yymmdd_hhmmss".
QString FileStamp(const QDateTime& t);
// Numbers in logger files: the general form with "." as the decimal mark.
QString LoggerNumber(double v);
// Appends text (lines already ending in CR LF) to path; false with the reason.
bool AppendToFile(const QString& path, const QByteArray& text, QString* error);

} // namespace vz::logger
