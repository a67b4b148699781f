// The logger window's SD-card record processing: each record of a block is decoded, checked,
// given its sample type in the running test series, damped and converted like a live frame, and
// handed to the row queues, the sample table, the trend and the value labels.

#include "logger/ProbeLogger.h"
#include "logger/SdRecords.h"

#include "core/NumberFormat.h"
#include "core/Status.h"

#include <QLocale>

namespace vz::logger {

namespace {

constexpr int kSdRecordProcessingErrSubscript = 9;
constexpr int kErrTypeMismatch = 13;

QString fixed(double v, const char* picture) { return FormatPicture(v, QString::fromLatin1(picture), QLocale::c()); }
QString num(double v) { return LoggerNumber(v) + QLatin1Char(','); }

// Where in the read the record being processed stands, so that a failure names it.
struct RecordPlace {
    int32_t blockNo = 0;
    int record = 0;
};

// A failed step: its text and the record it happened in on panel 1; the work goes on with the
// next step.
void stepError(const RecordPlace& at, int errNo, const QString& description)
{
    ShowStatus(errNo, QStringLiteral("manuABlockDataErr : ") + description + QStringLiteral(" in block ")
                          + QString::number(at.blockNo) + QStringLiteral(", record ") + QString::number(at.record));
}

// The value of a conversion, or the failure reported and the previous value kept.
void take(const RecordPlace& at, double& target, const Converted& c)
{
    if (c.ok())
        target = c.value;
    else
        stepError(at, c.error->errNo, c.error->description);
}

const QString kSdTitle = QStringLiteral(
    "H#, B#, Rec#,Type,Date,Time, C1, C2, C3, C4, Temp, Freq, InputV, Vol, uS, uSC, uSCNew, ");

} // namespace

void ProbeLogger::resetSampleTyping()
{
    testStartRecNo = -1;
    blNewSeries = true;
    blNewTest = true;
    reports.currentClass = 7;
    reports.reportClass = -1;
    for (int row = 0; row <= 6; ++row)
        dampState[size_t(row)].fill(-1);
}

// One record under way: where it stands, its probe, and the values and texts its stages pass on.
struct ProbeLogger::SdRecordWork {
    SdRecordWork(int32_t block, int index, const SdRecord& record_) : blockNo(block), record(index), r(record_) {}

    int32_t blockNo = 0;
    int record = 0;
    const SdRecord& r;
    int p = -1;         // the record's probe, or -1
    size_t pi = 0;
    QString data;       // the row's segments
    QString raw;        // the raw values' row
    std::array<double, 4> ch{};
    double rawTemp = 0;
    double period = 0;
    double rawInput = 0;
    double rawUSC = 0;  // the compensated pair before damping
    double rawUSCNew = 0;

    RecordPlace at() const { return {blockNo, record}; }
};

void ProbeLogger::manuABlockData(const QByteArray& block, int32_t blockNo)
{
    SetStatusPanel(QStringLiteral("Manupulating data block #") + QString::number(blockNo));
    for (int i = 0; i < kSdRecordsPerBlock; ++i) {
        const RecordPlace at{blockNo, i};
        const std::optional<SdRecord> rec = SdRecordOf(block, i);
        if (!rec) {
            stepError(at, kSdRecordProcessingErrSubscript, QStringLiteral("Subscript out of range"));
            break;
        }
        const SdRecord& r = *rec;
        // Card bytes the logger has not written yet (the rest of a partly filled block, or an
        // erased block) hold no record: skipped, leaving the series as it stands.
        if (r.erased())
            continue;

        SdRecordWork w(blockNo, i, r);
        typeSdRecord(w);
        const int16_t& cls = reports.currentClass;
        if (r.probeIndex() >= 0) {
            w.p = r.probeIndex();
            w.pi = size_t(w.p);
            startSdRow(w);
            dampSdRaw(w);
            convertSdSample(w);
            stepSdReportRows(w);
            storeSdRecord(w);
        }

        // 24. A new test of a known type carries its type and restarts the minute count.
        if (blNewTest && cls >= 0 && cls <= 6) {
            reports.reportClass = cls;
            testStartRecNo = r.recNo;
            dataFiles.testStartTime = recordTime;
        }
        blNewSeries = false;
        blNewTest = false;
    }
    notify();
}

// Steps 1 to 5: the record's time and sample type in the running series and test; a new series
// or test starts the damping again and writes the ended test.
void ProbeLogger::typeSdRecord(const SdRecordWork& w)
{
    const RecordPlace at = w.at();
    const SdRecord& r = w.r;
    // 1, 2. The stamp and its checks. A field out of range makes the record type 8 (a
    // deleted sample, no error). A stamp within the ranges that names no real date (31/2)
    // cannot be made a record time: that is reported, and it is type 8 too. Either way the
    // record time stays that of the previous record.
    int16_t& cls = reports.currentClass;
    cls = reports.reportClass;
    const std::optional<QDateTime> stamp = r.recordTime();
    if (stamp)
        recordTime = *stamp;
    else if (r.stampInRange())
        stepError(at, kErrTypeMismatch, QStringLiteral("Type mismatch"));
    const int recNo = r.recNo;
    if (!r.stampInRange() || !stamp)
        cls = 8;

    // 3, 4. The series, the test and the sample type from the time windows.
    QDateTime& testStart = dataFiles.testStartTime;
    if (testStartRecNo == -1 && cls != 8) {
        testStart = recordTime;
        testStartRecNo = recNo;
        cls = 7;
        blNewSeries = true;
    } else {
        if (cls != 8 && testStart.isValid() && recordTime < testStart)
            cls = 8;
        if (cls != 8) {
            const double minutes = double(testStart.msecsTo(recordTime)) / 60000.0;
            if (recNo == 0)
                blNewTest = true;
            if (seriesWindow.contains(minutes)) {
                blNewSeries = true;
                cls = 0;
            } else if (testWindow.contains(minutes)) {
                blNewTest = true;
            } else if (rwTestWindow.contains(minutes) && cls == 0) {
                blNewTest = true;
            } else if (stepWindow.contains(minutes)) {
                blNewTest = true;
                cls = int16_t(cls + 1);
            } else if (recordTime != testStart) {
                cls = 7;
            }
        }
    }

    // 5. A new series or test: the damping starts again and the ended test is written.
    if (blNewSeries || blNewTest) {
        for (auto& row : dampState)
            row.fill(-1);
        dataFiles.writeProbeRow(false, true);
        dataFiles.wrDemoData();
        reports.setRptData();
    }
}

// Steps 7 to 9: the row's start, the probe's table, the probe shown.
void ProbeLogger::startSdRow(SdRecordWork& w)
{
    const int p = w.p;
    w.data = num(p + 1) + num(w.blockNo) + num(w.r.recNo);
    w.raw = num(p + 1);
    const size_t pi = w.pi;
    selectProbeRefTable(tables, p + 1);
    if (!view.probeRowVisible[pi]) {
        setProbeVisible(p, true);
        dataFiles.probeCount += 1;
        view.txtMsgTitle = kSdTitle.repeated(dataFiles.probeCount);
        arrangeProbeLabels();
    }
}

// Steps 10 to 12: the raw values, flow, and the damping of channels, temperature and input.
void ProbeLogger::dampSdRaw(SdRecordWork& w)
{
    const RecordPlace at = w.at();
    const SdRecord& r = w.r;
    const size_t pi = w.pi;
    const LoggerValues& v = settings.values;
    const int16_t cls = reports.currentClass;
    ProbeSample& s = sdSample;
    QString& raw = w.raw;
    std::array<double, 4>& ch = w.ch;
    double& rawTemp = w.rawTemp;
    double& rawInput = w.rawInput;

    // 10, 11. The raw values in the record's format; flow from the period count.
    for (size_t k = 0; k < 4; ++k)
        ch[k] = r.raw[k];
    rawTemp = r.raw[4];
    w.period = r.raw[5];
    const double period = w.period;
    rawInput = r.rawInput;
    s.InputV = r.InputV;
    for (const uint16_t word : r.raw)
        raw += num(word);
    raw += num(r.last);
    s.Freq = period != 0 ? 3.6864e6 / period : 0;
    take(at, s.Flow, interpolate(tables.refFlowPts, s.Freq / 1000));

    // 12. Damping: none for types 7 and 8; a fresh start takes the record's values;
    // otherwise the channels, temperature and input are damped against the state.
    auto& ds = dampState;
    if (cls == 7 || cls == 8) {
        // not damped; the state is left as it is
    } else if (testStartRecNo == -1 || blNewSeries || ds[0][pi] == -1) {
        for (size_t k = 0; k < 4; ++k)
            ds[k][pi] = ch[k];
        ds[4][pi] = rawTemp;
        ds[5][pi] = s.Flow;
        ds[6][pi] = s.InputV * 4095 / 5;
    } else {
        take(at, rawTemp, dampValue(ds[4][pi], rawTemp, v.TDamp));
        take(at, rawInput, dampValue(ds[6][pi], rawInput, v.InputDamp));
        ds[4][pi] = rawTemp;
        ds[5][pi] = s.Flow;
        ds[6][pi] = rawInput;
        s.InputV = rawInput / 4095 * 5;
        for (size_t k = 0; k < 4; ++k) {
            take(at, ch[k], dampValue(ds[k][pi], ch[k], v.CDamp));
            ds[k][pi] = ch[k];
        }
    }
    s.C1 = ch[0] * s.InputV / 4095;
    s.C2 = ch[1] * s.InputV / 4095;
    s.C3 = ch[2] * s.InputV / 4095;
    s.C4 = ch[3] * s.InputV / 4095;
    for (const double c : ch)
        raw += num(c);
    raw += num(rawTemp) + num(period) + num(rawInput);
}

// Steps 13 to 16: temperature, volume, conductivity, compensation, offsets, the pair damped.
void ProbeLogger::convertSdSample(SdRecordWork& w)
{
    const RecordPlace at = w.at();
    const size_t pi = w.pi;
    const LoggerValues& v = settings.values;
    ProbeSample& s = sdSample;
    auto& ds = dampState;

    // 13 to 15. Temperature, volume, conductivity, compensation and offsets.
    double t = s.Temp + v.TempOS[pi];
    take(at, t, calcPT1000Temp(w.rawTemp));
    s.Temp = t - v.TempOS[pi];
    s.Vol = calcVolume(s.C1, s.C2, s.C3, s.C4, v.bMoreResolution);
    take(at, s.uS, interpolate(tables.refUsPts, RoundVolume(s.Vol)));
    const CompensatedUs c = CompensateConductivity(s.uS, s.Temp, v, pi);
    s.uSC = c.uSC;
    s.uSCNew = c.uSCNew;
    w.rawUSC = s.uSC;
    w.rawUSCNew = s.uSCNew;

    // 16. The compensated pair damped.
    if (ds[7][pi] == -1 || blNewSeries) {
        ds[7][pi] = s.uSC;
        ds[8][pi] = s.uSCNew;
    } else {
        take(at, ds[7][pi], dampValue(ds[7][pi], s.uSC, v.uSDamp));
        take(at, ds[8][pi], dampValue(ds[8][pi], s.uSCNew, v.uSDamp));
        s.uSC = ds[7][pi];
        s.uSCNew = ds[8][pi];
    }
}

// Steps 17 and 18: recycled water and the probe's report row; the type stepped for a new test.
void ProbeLogger::stepSdReportRows(const SdRecordWork& w)
{
    const RecordPlace at = w.at();
    const int p = w.p;
    const size_t pi = w.pi;
    const LoggerValues& v = settings.values;
    const ProbeSample& s = sdSample;
    int16_t& cls = reports.currentClass;

    // 17. Recycled water, and the probe's report row started once.
    if (float(s.uSCNew) > v.RWMinUS && cls != 8) {
        cls = 0;
        const int row = int(reports.testRow[pi]);
        if (row < 0 || row >= kReportRows) {
            stepError(at, kSdRecordProcessingErrSubscript, QStringLiteral("Subscript out of range"));
        } else if (ReportInfo& info = reports.rptInfo(p, row); info.row == -1) {
            info.row = row;
            info.start = recordTime;
            info.startTemp = s.Temp;
        }
    }

    // 18. A new test without a new series steps the type after the carried one.
    if (blNewTest && !blNewSeries) {
        switch (reports.reportClass) {
        case 0: cls = 1; break;
        case 1: cls = 2; break;
        case 2: cls = 3; break;
        case 3: cls = 4; break;
        case 4: cls = 5; break;
        case 5: cls = 7; break;
        default: break;
        }
        const int row = int(reports.testRow[pi]);
        if (row >= 0 && row < kReportRows && reports.rptInfo(p, row).row != -1) {
            for (double& tr : reports.testRow)
                tr += 1;
        }
    }
}

// Steps 19 to 23: the data segment, trend and labels, the row queue, the sample, the row written.
void ProbeLogger::storeSdRecord(SdRecordWork& w)
{
    const RecordPlace at = w.at();
    const SdRecord& r = w.r;
    const int p = w.p;
    const size_t pi = w.pi;
    const LoggerValues& v = settings.values;
    const ProbeSample& s = sdSample;
    const int16_t cls = reports.currentClass;
    QString& data = w.data;

    // 19. The data segment.
    data += getSampleType(cls) + QLatin1Char(',') + r.dateText() + QLatin1Char(',') + r.timeText()
        + QLatin1Char(',');
    for (const double value : {s.C1, s.C2, s.C3, s.C4, s.Temp, s.Flow, s.InputV})
        data += num(value);

    // 20. Trend point, the shift back after 150 points, labels, bars and alarm.
    int32_t& points = plotPoints[pi];
    if (points < 0 || points >= kPlotPoints) {
        stepError(at, kSdRecordProcessingErrSubscript, QStringLiteral("Subscript out of range"));
    } else {
        storeTrendPoint(p, s);
        showProbeValues(p, s);
        plotData(points, 3, p) = w.blockNo;
        plotData(points, 4, p) = w.record;
        drawProbeValue(p, s.uSC);
    }

    // 21. The row segments to the probe's next queue slot.
    for (const double six : {s.Vol, s.uS, s.uSC, s.uSCNew})
        data += fixed(six, "0.000000") + QLatin1Char(',');
    for (const double two : {v.TempOS[pi], v.uSOS[pi], v.uS2OS[pi]})
        data += fixed(two, "0.00") + QLatin1Char(',');
    const int q = dataFiles.queueCount[pi];
    if (q < 0 || q >= kQueueSlots) {
        stepError(at, kSdRecordProcessingErrSubscript, QStringLiteral("Subscript out of range"));
    } else {
        auto& slot = dataFiles.rowQueue[pi][size_t(q)];
        slot[0] = data;
        slot[1] = w.raw;
        slot[2] = r.byteText();
    }

    // 22. The sample, for types 0 to 6 (column 6 is kept as it is).
    if (cls >= 0 && cls <= 6) {
        const int n = reports.sampleCount[pi];
        std::array<double, kSampleColumns> c{};
        if (reports.samplesExist() && n >= 0 && n < kSampleSlots) {
            for (int col = 0; col < kSampleColumns; ++col)
                c[size_t(col)] = reports.samples(p, col, n);
        }
        c[0] = cls;
        c[1] += 1;
        if (s.Temp > 15.0)
            c[2] += 1;
        c[3] = s.uS;
        c[4] = w.rawUSC;
        c[5] = w.rawUSCNew;
        c[7] = s.uSC;
        c[8] = s.uSCNew;
        if (!reports.samplesExist())
            stepError(at, kSdRecordProcessingErrSubscript, QStringLiteral("Subscript out of range"));
        else
            reports.addSample(p, c);
    }

    // 23.
    dataFiles.writeProbeRow(false, false);
}

} // namespace vz::logger
