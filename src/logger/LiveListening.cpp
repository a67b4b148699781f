// The logger window's live listening and its display operations: the listen tick that reads the
// probes' frames from the main serial port, the trends, bars, alarm caption and value labels,
// and the commands that start and stop listening.

#include "logger/ProbeLogger.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "platform/ports/CommPort.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"

#include <QLocale>

#include <algorithm>

namespace vz::logger {

namespace {

constexpr int kFrameLength = 19;
constexpr int kListenIntervalMs = 700;
constexpr uint32_t kGreen = 0x00FF00;

QString fmt(double v, const char* picture) { return FormatPicture(v, QString::fromLatin1(picture)); }
QString general(double v) { return FormatGeneral(v, QLocale::c()); }

// A step of the tick that failed: panel 1 keeps its text and gets the description behind it.
void tickError(const QString& description)
{
    ShowStatus(0, StatusPanel() + QLatin1Char(' ') + description);
}

} // namespace

// ---- Display operations

void ProbeLogger::plotTrendPoint(int n, int p)
{
    if (n < 1 || n >= kPlotPoints || p < 0 || p >= kProbeCount)
        return;
    LoggerDrawing& d = drawing;
    const double bottom = LeadingNumber(d.labVScale[11]);
    const double min = bottom > 0 ? bottom : 0;
    const auto y = [&](double c) { return std::clamp(2000 - (c - min) * d.usScale + 120, 100.0, 2000.0); };
    const double x0 = 30.0 * (n - 1);
    const double x1 = 30.0 * n;
    const auto& colours = d.probeColours[size_t(p)];
    if (view.chkHuSC2Show[size_t(p)])
        d.picUSeimens.drawLine(QLineF(x0, y(plotData(n - 1, 5, p)), x1, y(plotData(n, 5, p))), colours[1]);
    if (view.chkHuSCShow[size_t(p)])
        d.picUSeimens.drawLine(QLineF(x0, y(plotData(n - 1, 0, p)), x1, y(plotData(n, 0, p))), colours[0]);
    const double flowBottom = LeadingNumber(d.labVScale[10]);
    const double fmin = flowBottom > 0 ? flowBottom : 0;
    const auto fy = [&](double q) { return std::clamp(50 - (q - fmin) * d.flowScale + 10, 10.0, 50.0); };
    d.picTempFlow.drawLine(QLineF(x0, fy(plotData(n - 1, 2, p)), x1, fy(plotData(n, 2, p))), colours[2]);
}

void ProbeLogger::drawCurrentUs()
{
    int count = 0;
    for (int p = 0; p < kProbeCount; ++p) {
        if (plotPoints[size_t(p)] >= 2)
            count += int(view.chkHuSCShow[size_t(p)]) + int(view.chkHuSC2Show[size_t(p)]);
    }
    if (count == 0)
        return;
    LoggerDrawing& d = drawing;
    d.picCurrentUs.clear();
    const double w = d.currentUsScaleWidth / count;
    const double bottom = d.currentUsScaleHeight;
    int slot = 0;
    const LoggerValues& v = settings.values;
    for (int p = 0; p < kProbeCount; ++p) {
        if (plotPoints[size_t(p)] < 2)
            continue;
        for (const int series : {0, 1}) {
            if (!(series == 0 ? view.chkHuSCShow[size_t(p)] : view.chkHuSC2Show[size_t(p)]))
                continue;
            const double e = plotData(plotPoints[size_t(p)] - 1, series == 0 ? 0 : 5, p);
            uint32_t colour = d.probeColours[size_t(p)][size_t(series)];
            if (float(e) >= v.highAlarmLevel)
                colour = kRed;
            else if (float(e) >= v.warningLevel)
                colour = kYellow;
            d.picCurrentUs.push_back({QRectF(QPointF(slot * w, bottom - e), QPointF((slot + 1) * w, bottom)), colour});
            ++slot;
        }
    }
}

void ProbeLogger::chkAlarmLevel(double c)
{
    const LoggerValues& v = settings.values;
    if (float(c) >= v.highAlarmLevel) {
        view.labAlarmColour = kRed;
        view.lblUS2Colour = kRed;
        view.labAlarmFontSize = 30;
        view.labAlarm = QStringLiteral("High Alarm");
    } else if (float(c) >= v.warningLevel) {
        view.labAlarmColour = kYellow;
        view.lblUS2Colour = kYellow;
        view.labAlarmFontSize = 20;
        view.labAlarm = QStringLiteral("Warning");
    }
}

void ProbeLogger::arrangeProbeLabels()
{
    int m = 0;
    for (int p = 0; p < kProbeCount; ++p) {
        ProbeValueLabels& l = view.probeLabels[size_t(p)];
        if (!view.probeRowVisible[size_t(p)]) {
            l.labUSCVisible = l.labUSC2Visible = l.lblFlowVisible = l.labTempVisible = false;
            continue;
        }
        const bool us = view.chkHuSCShow[size_t(p)];
        const bool us2 = view.chkHuSC2Show[size_t(p)];
        if (!us && !us2)
            continue;
        const double top = m * kValueLabelHeight;
        if (us && us2) {
            l.labUSCPos = QPointF(36, top);
            l.labUSC2Pos = QPointF(1000, top);
        } else if (us) {
            l.labUSCPos = QPointF(36, top);
        } else {
            l.labUSC2Pos = QPointF(36, top);
        }
        l.labUSCVisible = us;
        l.labUSC2Visible = us2;
        l.labTempPos = QPointF(l.labTempPos.x() > 0 ? l.labTempPos.x() : 2000, m * (kValueLabelHeight + 10));
        l.lblFlowPos = QPointF(m * 1000 + 36, 0);
        ++m;
        l.lblFlowVisible = l.labTempVisible = true;
    }
    notify();
}

void ProbeLogger::chkHuSCShow_Click(int p, bool ticked)
{
    if (p < 0 || p >= kProbeCount)
        return;
    view.chkHuSCShow[size_t(p)] = ticked;
    arrangeProbeLabels();
}

void ProbeLogger::chkHuSC2Show_Click(int p, bool ticked)
{
    if (p < 0 || p >= kProbeCount)
        return;
    view.chkHuSC2Show[size_t(p)] = ticked;
    arrangeProbeLabels();
}

bool ProbeLogger::showPlotData()
{
    const std::shared_ptr<bool> alive = alive_;
    drawing.picUSeimens.clear();
    drawing.picTempFlow.clear();
    for (int p = 0; p < kProbeCount; ++p) {
        for (int i = 0; i < plotPoints[size_t(p)]; ++i) {
            setBoxText(QStringLiteral("txtBlockNo"), general(plotData(i, 3, p)));
            txtUSeimens = fmt(plotData(i, 0, p), "0.00000");
            txtTemp = fmt(plotData(i, 1, p), "0.00");
            txtFlow = fmt(plotData(i, 2, p), "0.00000");
            if (i > 0)
                plotTrendPoint(i, p);
            notify();
            WaitMs(10);
            if (!*alive)
                return false;
        }
    }
    return true;
}

// ---- The listen tick

bool ProbeLogger::listening() const
{
    return timerListen_->isActive();
}

// One valid frame of a listen tick under way: its bytes, its probe, and the row texts its
// stages build.
struct ProbeLogger::ListenFrameWork {
    const QByteArray& frame;
    int p = 0;
    QString data;     // the converted values' row
    QString message;  // the shown row
    QString damped;   // the damped raw values

    size_t pi() const { return size_t(p); }
    uint8_t byte(int i) const { return uint8_t(frame[i]); }
};

namespace {

// A frame of a probe (1 to 4) with its fixed function and count bytes and a good CRC.
bool listenFrameValid(const QByteArray& frame)
{
    const auto byte = [&frame](int i) { return uint8_t(frame[i]); };
    const uint16_t crc = Crc16Modbus(frame, 16);
    return byte(0) >= 1 && byte(0) <= 4 && byte(1) == 93 && byte(2) == 14 && byte(18) == (crc >> 8)
           && byte(17) == (crc & 0xFF);
}

} // namespace

void ProbeLogger::procListenData()
{
    view.labAlarm.clear();
    view.shapeStatus = kLampButtonFace;
    CommPort* port = core().MSComm1.data();
    if (!port || !port->isOpen()) {
        abortListening(QStringLiteral("The serial port %1 is not open: listening stopped.")
                          .arg(port ? port->portName() : QString()));
        return;
    }
    if (pendingFrameBytes.size() + port->inBufferCount() < kFrameLength) {
        notify();
        return;
    }
    view.shapeStatus = kLampGreen;
    const QByteArray bytes = takeWholeFrames(*port);
    const int frames = int(bytes.size()) / kFrameLength;
    ProbeSample s; // the values of the tick; a failed step keeps the previous frame's
    bool aligned = true;
    for (int f = 0; f < frames; ++f) {
        const QByteArray frame = bytes.mid(f * kFrameLength, kFrameLength);
        if (!listenFrameValid(frame)) {
            // Counted and passed over; the frames behind it have their own checks.
            unusableBytes += kFrameLength;
            aligned = false;
            continue;
        }
        ListenFrameWork w{frame, uint8_t(frame[0]) - 1, {}, {}, {}};
        showListenedProbe(w.p);
        // The first three valid frames only show their probe's row.
        if (skipCount <= 2.5) {
            skipCount += 1;
            continue;
        }
        convertListenChannels(w, s);
        compensateListenSample(w.p, s);
        dampAgainstTrend(w.p, s);
        // 17 to 21: the point (and the shift back to 75 points after 150), labels, trend, bars
        // and alarm.
        storeTrendPoint(w.p, s);
        showProbeValues(w.p, s);
        drawProbeValue(w.p, s.uSC);
        if (!queueListenRow(w, s, frameBytesText[f]))
            return;
    }
    // A frame that failed its checks may have been a frame out of step (a lost or extra byte);
    // the cut-off start behind it would then be too, so it is dropped and the next read starts
    // afresh on a frame's first byte.
    if (!aligned) {
        unusableBytes += int(pendingFrameBytes.size());
        pendingFrameBytes.clear();
    }
    notify();
}

// Every whole frame of the read, behind what the last tick kept; the start of a frame cut off
// by the read waits for the rest in the next tick. Each frame's bytes as text go to
// frameBytesText.
QByteArray ProbeLogger::takeWholeFrames(CommPort& port)
{
    QByteArray bytes = pendingFrameBytes + port.input();
    const int frames = int(bytes.size()) / kFrameLength;
    pendingFrameBytes = bytes.mid(frames * kFrameLength);
    bytes.truncate(frames * kFrameLength);
    frameBytesText.clear();
    for (int f = 0; f < frames; ++f) {
        QString text;
        for (int b = 0; b < kFrameLength; ++b)
            text += QString::number(uint8_t(bytes[f * kFrameLength + b])) + QLatin1Char(',');
        frameBytesText.append(text);
    }
    return bytes;
}

// The probe's row is shown, and its columns added to the title, the first time it is heard.
void ProbeLogger::showListenedProbe(int p)
{
    if (view.probeRowVisible[size_t(p)])
        return;
    setProbeVisible(p, true);
    dataFiles.probeCount += 1;
    QString title = QStringLiteral("#, Time");
    for (int k = 0; k < dataFiles.probeCount; ++k)
        title += QStringLiteral(",  ID,  Temp,   InputV,      Vol,       ");
    view.txtMsgTitle = title + QStringLiteral("Date");
    arrangeProbeLabels();
}

// 11 to 13: the supply input damped first, then the seven raw values damped against the probe's
// state and converted: four channels by the input voltage, temperature, flow from the period,
// the input. The row texts take each value and each damped state.
void ProbeLogger::convertListenChannels(ListenFrameWork& w, ProbeSample& s)
{
    const LoggerValues& v = settings.values;
    const size_t pi = w.pi();
    const QString two = QStringLiteral("%1").arg(w.p + 1, 2, 10, QLatin1Char('0'));
    w.data = two + QLatin1Char(',');
    w.message = two + QStringLiteral(", ");
    rawValuesText.clear();
    double r7 = MakeWord(w.byte(15), w.byte(16));
    if (dampState[6][pi] != -1) {
        const Converted c = dampValue(dampState[6][pi], r7, v.InputDamp);
        if (c.ok())
            r7 = c.value;
        else
            tickError(c.error->description);
    }
    dampState[6][pi] = r7;
    const double inputV = r7 / 4095 * 5;
    s.InputV = inputV;
    for (int i = 1; i <= 7; ++i) {
        const int raw = MakeWord(w.byte(2 * i + 1), w.byte(2 * i + 2));
        rawValuesText += QString::number(raw) + QLatin1Char(',');
        double value = raw;
        double& state = dampState[size_t(i - 1)][pi];
        if (state != -1) {
            const double d = i <= 4 ? v.CDamp : i == 5 ? v.TDamp : i == 6 ? 0 : v.InputDamp;
            const Converted c = dampValue(state, value, d);
            if (c.ok())
                value = c.value;
            else
                tickError(c.error->description);
        }
        state = value;
        s.raw[size_t(i - 1)] = value;
        value = convertListenValue(i, value, inputV, w, s);
        w.data += general(value) + QLatin1Char(',');
        w.damped += general(state) + QLatin1Char(',');
    }
}

// Raw value i (1 to 7) after damping, converted into the sample; returns what the row shows.
double ProbeLogger::convertListenValue(int i, double value, double inputV, ListenFrameWork& w, ProbeSample& s)
{
    const LoggerValues& v = settings.values;
    switch (i) {
    case 1: return s.C1 = value * inputV / 4095;
    case 2: return s.C2 = value * inputV / 4095;
    case 3: return s.C3 = value * inputV / 4095;
    case 4: return s.C4 = value * inputV / 4095;
    case 5: {
        const Converted t = calcPT1000Temp(value);
        if (t.ok())
            s.Temp = t.value - v.TempOS[w.pi()];
        else
            tickError(t.error->description);
        w.message += fmt(s.Temp, "0.0000") + QStringLiteral(",  ");
        return s.Temp;
    }
    case 6: {
        if (value != 0)
            value = 3.6864e6 / value;
        s.Freq = value;
        const Converted q = interpolate(tables.refFlowPts, value / 1000);
        if (q.ok())
            s.Flow = q.value;
        else
            tickError(q.error->description);
        return value;
    }
    case 7:
        w.message += fmt(inputV, "0.0000") + QStringLiteral(",  ");
        return inputV;
    default: return value;
    }
}

// 14, 15: volume from the probe's table, conductivity, its two compensations and the offsets.
void ProbeLogger::compensateListenSample(int p, ProbeSample& s)
{
    const LoggerValues& v = settings.values;
    const size_t pi = size_t(p);
    selectProbeRefTable(tables, p + 1);
    s.Vol = calcVolume(s.C1, s.C2, s.C3, s.C4, v.bMoreResolution);
    const Converted us = interpolate(tables.refUsPts, RoundVolume(s.Vol));
    if (us.ok())
        s.uS = us.value;
    else
        tickError(us.error->description);
    const CompensatedUs c = CompensateConductivity(s.uS, s.Temp, v, pi);
    s.uSC = c.uSC;
    s.uSCNew = c.uSCNew;
}

// 16: the compensated pair damped against the probe's last trend point.
void ProbeLogger::dampAgainstTrend(int p, ProbeSample& s)
{
    const LoggerValues& v = settings.values;
    const int32_t points = plotPoints[size_t(p)];
    if (points <= 0)
        return;
    if (const Converted c = dampValue(plotData(points - 1, 0, p), s.uSC, v.uSDamp); c.ok())
        s.uSC = c.value;
    if (const Converted c = dampValue(plotData(points - 1, 5, p), s.uSCNew, v.uSDamp); c.ok())
        s.uSCNew = c.value;
}

// 22, 23: the row texts to the probe's queue and the row writer; false when the row could not
// be written and listening ended.
bool ProbeLogger::queueListenRow(ListenFrameWork& w, const ProbeSample& s, const QString& frameText)
{
    const LoggerValues& v = settings.values;
    const size_t pi = w.pi();
    w.message += fmt(s.Vol, "0.000000") + QStringLiteral(", ");
    for (const double six : {s.Vol, s.uS, s.uSC, s.uSCNew})
        w.data += FormatPicture(six, QStringLiteral("0.000000"), QLocale::c()) + QLatin1Char(',');
    for (const double two_ : {v.TempOS[pi], v.uSOS[pi], v.uS2OS[pi]})
        w.data += FormatPicture(two_, QStringLiteral("0.00"), QLocale::c()) + QLatin1Char(',');
    const int slot = std::clamp<int>(dataFiles.queueCount[pi], 0, kQueueSlots - 1);
    auto& q = dataFiles.rowQueue[pi][size_t(slot)];
    q[0] = w.data;
    q[1] = rawValuesText;
    q[2] = QString::number(w.p + 1) + QLatin1Char(',') + rawValuesText + w.damped + frameText;
    q[3] = w.message;
    dataFiles.writeProbeRow(true, false);
    if (!dataFiles.lastError().isEmpty()) {
        abortListening(dataFiles.lastError() + QStringLiteral(": listening stopped."));
        return false;
    }
    return true;
}

// ---- Commands

void ProbeLogger::enableButtons(bool blEnabled, bool blStopEnabled)
{
    LoggerButtons& b = view.buttons;
    b.cmdRdDataFromSDCard = blEnabled;
    view.chkLogData2FileEnabled = blEnabled;
    b.frameStartTime = blEnabled;
    b.framePlotSettings = blEnabled;
    b.cmdShowData = blEnabled;
    b.cmdArrangeFile = blEnabled;
    if (std::all_of(plotPoints.begin(), plotPoints.end(), [](int32_t n) { return n < 1; }))
        b.cmdShowData = false;
    b.cmdGetLastRd = blEnabled;
    b.cmdStop = blStopEnabled;
    b.cmdListen = blEnabled;
    b.cmdListen2 = blEnabled;
    b.cmdRdFromSDCard = blEnabled;
    view.cmdStop2Enabled = !blEnabled;
    b.cmdPlotData = blEnabled;
    notify();
}

void ProbeLogger::resetCaptureTables()
{
    reports.resetReports();
    for (auto& row : dampState)
        row.fill(-1);
    dataFiles.clearError();
}

void ProbeLogger::captureReset(bool withMessages)
{
    drawing.picUSeimens.clear();
    drawing.picTempFlow.clear();
    for (int p = 0; p < kProbeCount; ++p)
        setProbeVisible(p, false);
    dataFiles.dataLineCount = 0;
    skipCount = 0;
    unusableBytes = 0;
    pendingFrameBytes.clear();
    dataFiles.resetQueues(withMessages);
    for (int p = 0; p < kProbeCount; ++p) {
        plotPoints[size_t(p)] = 0;
        ProbeValueLabels& l = view.probeLabels[size_t(p)];
        l.labUSC.clear();
        l.labUSC2.clear();
        l.lblFlow.clear();
    }
    // The alarm lines were cleared with the trend; they stay in view while listening.
    setUsScale();
    notify();
}

QString ProbeLogger::startListening()
{
    blListenDirect = true;
    dataFiles.blDataFilesOpen = true;
    return beginListening();
}

QString ProbeLogger::beginListening()
{
    dataFiles.clearError();
    if (!dataFiles.openDataFiles(true, true))
        return dataFiles.lastError();
    if (CommPort* port = core().MSComm1.data())
        port->input();
    pendingFrameBytes.clear();
    timerListen_->start(kListenIntervalMs);
    notify();
    return QString();
}

void ProbeLogger::endListening()
{
    timerListen_->stop();
    // The rows still queued are written before the file closes.
    dataFiles.writeProbeRow(true, true);
    dataFiles.closePrimaryDataFile();
}

void ProbeLogger::stopListening()
{
    if (!blListenDirect)
        return;
    endListening();
    dataFiles.blDataFilesOpen = false;
    dataFiles.dataFileCount = 0;
    blListenDirect = false;
    ConnectionServices::instance().mnuDisConnect_Click();
    notify();
}

void ProbeLogger::closeDataFiles()
{
    dataFiles.writeProbeRow(false, true);
    dataFiles.closePrimaryDataFile();
    dataFiles.closeCompanionDataFile();
    dataFiles.blDataFilesOpen = false;
    dataFiles.dataLineCount = 0;
    dataFiles.dataFileCount = 0;
    notify();
}

void ProbeLogger::abortListening(const QString& reason)
{
    timerListen_->stop();
    if (blListenDirect)
        stopListening();
    else
        endListening();
    enableButtons(true, false);
    SetStatusPanel(reason);
    notify();
}

void ProbeLogger::storeTrendPoint(int p, const ProbeSample& s)
{
    int32_t& points = plotPoints[size_t(p)];
    const int k = points;
    plotData(k, 0, p) = s.uSC;
    plotData(k, 5, p) = s.uSCNew;
    plotData(k, 1, p) = s.Temp;
    plotData(k, 2, p) = s.Flow;
    if (k > 150) {
        drawing.picUSeimens.clear();
        drawing.picTempFlow.clear();
        for (int i = 75; i <= 149; ++i)
            for (const int c : {0, 2, 5})
                plotData(i - 75, c, p) = plotData(i, c, p);
        points = 74;
        drawing.picTempFlow.clear();
        setUsScale();
    }
}

void ProbeLogger::showProbeValues(int p, const ProbeSample& s)
{
    ProbeValueLabels& l = view.probeLabels[size_t(p)];
    const QString ref = fmt(settings.values.RefTemp, "0.0");
    l.lblFlow = fmt(s.Flow, "0.00") + QStringLiteral(" l/min");
    l.labUSC = fmt(s.uSC, "0") + QStringLiteral("uS @ ") + ref + QStringLiteral("C");
    l.labUSC2 = fmt(s.uSCNew, "0") + QStringLiteral("uS @ ") + ref + QStringLiteral("C New");
    l.labTemp = QStringLiteral("Current Temp: ") + fmt(s.Temp, "0.0") + QStringLiteral("C");
    view.lblUS2 = fmt(s.uSC, "0") + QStringLiteral("uS");
}

void ProbeLogger::drawProbeValue(int p, double uSC)
{
    int32_t& points = plotPoints[size_t(p)];
    if (points > 0)
        plotTrendPoint(points, p);
    view.lblUS2Colour = drawing.probeColours[size_t(p)][0];
    points += 1;
    drawCurrentUs();
    chkAlarmLevel(uSC);
}

} // namespace vz::logger
