#pragma once

// The diagnostics window's rules as plain functions of their inputs: which live block a model
// is polled with, the poll interval, the distance scale of a cycle, the chart's x step and
// heights, the text read-outs beside the chart, the distance axis, the lists the window fills,
// the window caption, the trace lines of the program log and the window's key filter.
// Nothing here touches a widget or the instrument.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace vz::diag {

// Window number of the diagnostics window (gFormOpen, ActiveFrmNo, the parameter table's menu).
inline constexpr int kDiagWindow = 5;
inline constexpr int kDiagMenu = 5;

// Rows of the window: 0 to 13 the live rows, 14 to 16 the value boxes of the three selectors.
inline constexpr int kLiveRows = 14;
inline constexpr int kRows = 17;
inline constexpr int kSensorRow = 12;
inline constexpr int kFirstValueBox = 14;

// Colours, 0x00BBGGRR.
inline constexpr uint32_t kBlack = 0x00000000;
inline constexpr uint32_t kWhite = 0x00FFFFFF;
inline constexpr uint32_t kGreen = 0x0000FF00;
inline constexpr uint32_t kYellow = 0x0000FFFF;
inline constexpr uint32_t kOrange = 0x000080FF;
inline constexpr uint32_t kPink = 0x00FF80FF;
inline constexpr uint32_t kLightGrey = 0x00E0E0E0;

bool IsSwitchModel(int32_t model);

// The slots' value boxes take entries from access level 1 on; at level 0 they only show values.
inline bool SlotBoxesUnlockedAt(int level)
{
    return level > 0;
}
// Model 19, and model 1 from version 3.74 in a two-channel application (App Type 2 from 0 to 3):
// these units report a second echo set and draw a second trace.
bool TwoChannelUnit(int32_t model, double softVersion, int32_t appType2);
// Model 19, and model 1 from version 3.74 (whatever its application).
bool SecondChannelModel(int32_t model, double softVersion);

// The main live block of a model: first register, registers read, rows refreshed from the
// first row on, and the byte position of register 123 in the reply's data.
struct LiveBlockPlan {
    uint16_t first = 0;
    uint16_t count = 0;
    int rows = 0;
    int firstRow = 0;
    int offset = 0;

    friend bool operator==(const LiveBlockPlan&, const LiveBlockPlan&) = default;
};
LiveBlockPlan LiveBlockFor(int32_t model, double softVersion, int32_t appType2, bool viewFlow);

// The poll interval set at every activation: the cycle time when it is more than 50 ms above the
// reply time-out, else the reply time-out + 100 ms.
int32_t DiagInterval(int32_t pollInterval, int32_t replyTimeout);

// Distances of a cycle are register values times this: the length factor (1.0 metres,
// 3.28084 feet), times 4 on a long-range unit; exactly 1.0 for the switch models.
double CycleDistScale(double distFactor, bool longRange, int32_t model);

// The chart's x step of one sample: half the base step (ten times it on a switch), plus the reply
// time-out index x 1.3077, rounded.
int32_t ChartStep(int16_t baseStep, uint8_t responseIndex, int32_t model);

// Chart heights: y 495 is the 20 mA line, 2295 the 4 mA line, 2345 the lowest drawn point.
inline constexpr double kChartTop = 495;
inline constexpr double kChart4mA = 2295;
inline constexpr double kChartBottom = 2345;
inline constexpr double kChartWidth = 10000;
inline constexpr double kChartHeight = 2595;
// The y of value between its 4 mA value (bottom) and its 20 mA value (top), the two rounded to
// whole numbers and exchanged for a reversed output (analog mode 1); limited to 495..2345.
double ChartYFromLevel(double value, double bottomValue, double topValue, int32_t analogMode);
// The second channel's y from its reading and its 4 mA and 20 mA points (not limited).
double Trace2Y(double reading2, double low2, double hi2);
// Model 1 in App Type 2 "0": the second trace is the first register of the block between the
// limits 10000 - Low 2 and 10000 - Hi 2 (each within 0..10000, the lower one first).
struct Trace2Limits {
    double lower = 0;
    double upper = 0;
};
Trace2Limits PercentTraceLimits(double low2, double hi2);
double PercentTraceY(double raw, const Trace2Limits& limits);

// ---- Text read-outs beside the chart (labmA(0) and labmA(1)).

struct ReadoutInputs {
    double low1 = -1, hi1 = -1, reading1 = -1;  // output 1: 4 mA point, 20 mA point, reading
    double low2 = -1, hi2 = -1, reading2 = -1;  // second channel
    int32_t analogMode = -1;                     // 1: reversed output
    int32_t readoutMode = -1;                    // 0 level, 1 volume, 2 flow
    int32_t dispMode = -1;
    double volPctLow = -1, volPctHi = -1, volPct = -1, fullScale = -1;
    double flowMax = -1, flowNow = -1;
    double distFactor = 1.0;
    QString volumeAbbr;
    double volumeFactor = 1.0;
    int32_t model = 0;
    double softVersion = 0;
    int32_t appType2 = -1;
    QString percentRowText;  // model 1, App Type 2 "0": the working value of diagnostics row 12
    bool clicked = false;    // the user holds a point of the chart
    double y = 0;            // that point's height
};
struct Readouts {
    QString line1;
    std::optional<QString> line2;  // "Level 2: ..." of two-channel units
    uint32_t line2Colour = kLightGrey;
    double output1mA = 4;
    std::optional<double> volPct;  // the volume percentage limited to the Low..Hi range
};
Readouts ComputeReadouts(const ReadoutInputs& in);

// 0 level, 1 volume (from 3.74, display mode 0 or 1, models below 20 other than 1, 7 and 8),
// 2 flow (model 8 in display mode 0 on a serial, modem or network link).
int32_t ReadoutModeFor(int32_t model, double softVersion, int32_t dispMode, uint8_t commType);

// ---- Lists and captions

// "0.1 Sec", "0.5 Sec", "1 Sec" ... "60 Sec".
QStringList CycleTimeEntries();
// The thirteen spans in metres (factor exactly 1.0) or feet: " 1m", " 5m", "10m" ... "200m".
QStringList DistScaleEntries(double distFactor);
// The number at the start of a span entry.
double SpanOf(const QString& entry);
// The page step of the distance scroll bar: the span for " 1" and " 5", else 10.
int DistLargeChange(int listIndex, double span);
// Label i (0 to 10) of the distance axis: span / 10 x i + the scroll value, shortest form.
QString DistanceLabel(double span, int i, int scrollValue);
// The echo picture's amplitude labels VScaleLab(1..6): "0.4V" ... "2.4V".
std::array<QString, 6> AmplitudeLabels();
// The amplitude labels 1 to 6 for the echo display entry chosen: "Gain Map" (entry 3) in percent
// ("16.7%" ... "100%"); otherwise volts, except in normal mode for the admittance switch (21,
// from HighPoint at the bottom to LowPoint at the top), the vibration and conductivity switches
// (22, 23: up to 3.30) and the block-chute switch (24: up to 2.50). In tank mode they stand
// along the horizontal axis.
std::array<QString, 6> AmplitudeLabelsFor(int entry, int32_t model, bool tankMode, double lowPoint,
                                          double highPoint);

// The echo display list of a model, its selected entry (-1 none), and whether the map check box
// and its label are shown.
struct EchoDisplayList {
    QStringList entries;
    int selected = -1;
    bool mapControls = false;
};
EchoDisplayList EchoDisplayFor(int32_t model, int32_t txFrequency);

// The layers of the echo picture chosen with the echo display list.
struct EchoLayers {
    bool echo = true;
    bool map = false;
    bool echo2 = false;
    bool gainMap = false;
};
EchoLayers EchoLayersFor(int32_t model, int listIndex);

// The caption of a cycle: "Diagnostics - " + site + " - ID: " + id + " - " + model name + " - ",
// then "Tx:" + frequency + "KHz - " (except models 21 to 25, 5 and 11) and the date and time.
QString DiagCaption(const QString& site, int32_t deviceId, const QString& modelName, int32_t model,
                    const QString& txFrequency, const QString& dateTime);

// ---- Trace lines of the program log

struct TraceFields {
    int activeFrmNo = 0;
    int formOpen5 = 0;
    bool timeOut = true;
    bool diagActivated = false;
    bool timerEnabled = false;
    int timerInterval = 0;
    bool diagTimerWait = false;
};
QString VbBool(bool value);
// now + label + the fields: a lifecycle line or one of the tick's exit lines.
QString TraceLine(const QString& now, const QString& label, const TraceFields& f);
// The error line and its error-1 variant (without gFormOpen(5)), with the error's description.
QString ErrorTraceLine(const QString& now, const TraceFields& f, const QString& description);
QString Error1TraceLine(const QString& now, const TraceFields& f, const QString& description);

// Event labels of the lifecycle and the tick's exit.
inline const QString kTraceLoadStarted = QStringLiteral(" -> FormDiag : Form_Load started -> ActiveFrmNo = ");
inline const QString kTraceLoadEnd = QStringLiteral(" -> FormDiag : Form_Load end -> ActiveFrmNo = ");
inline const QString kTraceActivateStarted = QStringLiteral(" -> FormDiag : Form_Activate started -> ActiveFrmNo = ");
inline const QString kTraceActivateEnd = QStringLiteral(" -> FormDiag : Form_Activate end -> ActiveFrmNo = ");
inline const QString kTraceDeactivateStarted =
    QStringLiteral(" -> FormDiag : Form_Deactivate started -> ActiveFrmNo = ");
inline const QString kTraceDeactivateEnd = QStringLiteral(" -> FormDiag : Form_Deactivate end -> ActiveFrmNo = ");
inline const QString kTraceGotFocus = QStringLiteral(" -> FormDiag : Form_GotFocus started -> ActiveFrmNo = ");
inline const QString kTraceUnloadStarted = QStringLiteral(" -> FormDiag : Form_UnLoad started -> ActiveFrmNo = ");
inline const QString kTraceUnloadEnd = QStringLiteral(" -> FormDiag : Form_UnLoad end -> ActiveFrmNo = ");
inline const QString kTraceTimerExit = QStringLiteral(" -> FormDiag : DiagTimer_Timer exit -> ActiveFrmNo = ");
inline const QString kTraceTimerAfterExit =
    QStringLiteral(" -> FormDiag : DiagTimer_Timer after exit end -> ActiveFrmNo = ");

// ---- Key filter of the window (every control): digits, "." and Backspace pass, "," becomes
// ".", Enter becomes a move to the next control, everything else is dropped.
struct KeyOutcome {
    int16_t key = 0;         // the key that goes on; 0 when dropped
    bool moveNext = false;   // Enter: focus to the next control
};
KeyOutcome DiagKeyPress(int16_t keyAscii);
// Text that arrives at once (pasted or dropped) passes the same filter character by character.
QString FilterEnteredText(const QString& text);

}  // namespace vz::diag
