#pragma once

// The probe logger window's logic without widgets (frmRdDataFromSDCard, "Rillmoor"): its Load,
// Activate and Unload, the texts of its entry boxes with the checks that run as they change,
// the graphic-settings lists, the reveal and size handlers, the reference tables and the
// drawing model. The window shows this state and hands the user's edits and clicks in.

#include "logger/LoggerDrawing.h"
#include "logger/LoggerSettings.h"
#include "logger/ProbeConversions.h"
#include "logger/ProbeDataFiles.h"
#include "logger/SampleReports.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vz {
class CommPort;
class ClockTimer;
class SettingsStore;
}

namespace vz::logger {

// Window sizes in twips.
inline constexpr int kDesignWidthTw = 22455;
inline constexpr int kDesignHeightTw = 9465;
inline constexpr int kNarrowWidthTw = 12675;
inline constexpr int kWideWidthTw = 22575;
// Short: the trends and, right under them, the command row ("Read from SD Card", "Stop"), the
// lower frames closed until "Show".
inline constexpr int kShortHeightTw = 6570;
// The command row's top in the short window, and under the lower frames once they show.
inline constexpr int kShortCommandRowTw = 5610;
inline constexpr int kCommandRowTw = 7530;
// The lower frames' top once they show.
inline constexpr int kLowerFramesTw = 5640;
inline constexpr int kMediumHeightTw = 8490;
inline constexpr int kTallHeightTw = 10440;

// A probe's value labels: labUSC and labUSC2 and labTemp in the conductivity trend, lblFlow in
// the flow trend, placed in those pictures' units.
struct ProbeValueLabels {
    QString labUSC, labUSC2, labTemp, lblFlow;
    bool labUSCVisible = true, labUSC2Visible = true, labTempVisible = true, lblFlowVisible = true;
    QPointF labUSCPos, labUSC2Pos, labTempPos, lblFlowPos;
};

// The command controls' enabled states (enableButtons), and the captions and tags of the two
// buttons that keep state. enableButtons also sets LoggerViewState's cmdStop2Enabled and
// chkLogData2FileEnabled (the window's "Stop" and "Log Data to File").
struct LoggerButtons {
    bool cmdRdDataFromSDCard = true; // "Get Data"
    bool frameStartTime = true;
    bool framePlotSettings = true;
    bool cmdShowData = false;
    bool cmdArrangeFile = true;
    bool cmdGetLastRd = true;
    bool cmdStop = false;             // "Stop" of the message frame
    bool cmdListen = true;
    bool cmdListen2 = true;           // "Direct Connection"
    bool cmdRdFromSDCard = true;
    bool cmdPlotData = true;
    bool cmdFlash = true;
    QString cmdConnectCaption = QStringLiteral("Connect");
    QString cmdConnectTag = QStringLiteral("Disconnected");
    QString cmdLogDataCaption = QStringLiteral("Log Data");
    QString cmdLogDataTag = QStringLiteral("LoggingStopped");
};

// The fill colours of the status lamp shapeStatus. The button face is the system colour the
// window paints from its palette.
inline constexpr uint32_t kLampWhite = 0xFFFFFF;
inline constexpr uint32_t kLampGreen = 0x00FF00;
inline constexpr uint32_t kLampRed = 0x0000FF;
inline constexpr uint32_t kLampButtonFace = 0x8000000F;

// What the window shows besides the box texts: its place and size, and the controls the reveal
// handlers switch.
struct LoggerViewState {
    QRect geometryTw{0, 0, kDesignWidthTw, kDesignHeightTw};
    bool frameCompFactor = false; // "Compensate"
    bool frameHydros = false;
    bool FrameLogData = false;
    bool fraDamping = false;
    bool frameFlash = false;
    bool frameStartTime = false; // never shown
    bool chkIsTestPhaseVisible = true;
    bool chkMoreResVisible = true;
    bool cmdPlotData = false;
    bool chkLogData2File = false;       // ticked
    bool chkLogData2FileEnabled = true;
    bool chkShowFlow = false;
    bool cmdStop2Enabled = true;
    bool ImageShow = true;
    bool ImageHide = true;
    bool labTempTitle = true;
    std::array<bool, kProbeCount> probeRowVisible{}; // lblHID(p) and the row's boxes
    std::array<bool, kProbeCount> chkHuSCShow{};
    std::array<bool, kProbeCount> chkHuSC2Show{};
    QString labAlarm;
    uint32_t labAlarmColour = kYellow;
    int labAlarmFontSize = 20;
    QString txtMsgTitle;
    std::array<ProbeValueLabels, kProbeCount> probeLabels;
    QString lblUS2;
    uint32_t lblUS2Colour = 0x00FF00;
    // shapeStatus: the block reader's white, green and red, the listen tick's button face and green.
    uint32_t shapeStatus = kLampWhite;
    LoggerButtons buttons;
};

class ProbeLogger {
public:
    explicit ProbeLogger(SettingsStore& store);
    // A window that goes without its Unload (destroyed during a wait, program exit) still puts
    // the register exchange's mode back and saves its settings.
    ~ProbeLogger();
    ProbeLogger(const ProbeLogger&) = delete;
    ProbeLogger& operator=(const ProbeLogger&) = delete;

    // mainTw: the main window's geometry in twips.
    void Form_Load(const QRect& mainTw, const QDateTime& now);
    void Form_Activate();
    void Form_Deactivate() {}
    void Form_Unload();
    bool isLoaded() const { return loaded_; }

    // Called after every change the window must show.
    std::function<void()> changed;

    // ---- The entry boxes by name ("txtAlarm1", "txtTempOffset0", ...).
    QString boxText(const QString& name) const { return boxes_.value(name); }
    // Sets a box's text as typing or the code does; its change check runs.
    void setBoxText(const QString& name, const QString& text);
    // The user's edit of a box: as setBoxText, and the box keeps the text it held before the
    // typing until the focus leaves it.
    void editBox(const QString& name, const QString& text);
    // The focus leaves a box: typed text that is no number goes back to the text before the
    // typing (the log says so); then the box's leave check runs.
    void leaveBox(const QString& name);
    // The key filter of a box: the key code after the filter (0: dropped).
    int16_t filterKey(const QString& name, int16_t key) const;

    // ---- The graphic-settings lists.
    int cboUSMax() const { return usMax_; }
    int cboTempFlowMax() const { return flowMax_; }
    int cboUSMin() const { return usMin_; }
    int cboTempFlowMin() const { return flowMin_; }
    void cboUSMax_Click(int index);
    void cboTempFlowMax_Click(int index);

    // The check boxes that copy into the values.
    void chkIsTestPhase_Click(bool ticked);
    void chkMoreRes_Click(bool ticked);
    bool chkIsTestPhase() const { return settings.values.bIsTestPhase; }
    bool chkMoreRes() const { return settings.values.bMoreResolution; }
    void chkShowFlow_Click(bool ticked);

    // ---- Reveal and size handlers.
    void lablUs_Click();
    void frameCompFactor_DblClick();
    void frameTest_DblClick();
    void fraDamping_DblClick();
    void frameDataFromSDCard_DblClick();
    void labStartBlockNo_DblClick();
    void ImageShow_Click();
    void ImageHide_Click();

    // ---- Display operations (the live tick and the SD records use them alike).
    void setUsScale();
    void setFlowScale(bool redraw);
    void setProbeVisible(int p, bool visible);
    void plotTrendPoint(int n, int p);
    void drawCurrentUs();
    void chkAlarmLevel(double c);
    // A probe's new value at its next trend point; after 150 points the last 75 move back to
    // the start and the trend is drawn again.
    void storeTrendPoint(int p, const ProbeSample& s);
    // The probe's value labels and the bar label.
    void showProbeValues(int p, const ProbeSample& s);
    // Draws the stored point, moves the probe on a point, then the bars and the alarm.
    void drawProbeValue(int p, double uSC);
    void arrangeProbeLabels();
    // Shows the stored points of every probe again, a point every 10 ms; false when the window
    // went during a wait.
    bool showPlotData();
    void chkHuSCShow_Click(int p, bool ticked);
    void chkHuSC2Show_Click(int p, bool ticked);

    // ---- Live listening: one tick of the listen timer.
    void procListenData();
    bool listening() const;

    // ---- The SD-card record processing (SdRecordProcessing.cpp).
    // Converts, types, queues and shows the 23 records of a block reply (index 0 the unit
    // address, the block bytes from index 3). blockNo is only shown, queued and stored.
    void manuABlockData(const QByteArray& block, int32_t blockNo);
    // The sample typing's state a replay starts from: no series, both flags set, type 7, no
    // carried type, the damping of the probes' raw channels cleared.
    void resetSampleTyping();

    // ---- The capture's parts (LoggerCommands' startDataCapture and "Stop" run them).
    void enableButtons(bool blEnabled, bool blStopEnabled);
    // The report tables and damping state made new.
    void resetCaptureTables();
    // Trends, probe rows, row queues (withMessages: their message parts too), points and value
    // labels emptied; the alarm lines drawn again.
    void captureReset(bool withMessages);
    // Opens the live data files and starts the listen timer; the reason when the files cannot be
    // opened (blListenDirect stays set, so that "Stop" ends it), else the empty text.
    QString startListening();
    // "Listen": the live data files opened, the port's pending input dropped and the listen timer
    // started, without touching the connection or blDataFilesOpen; the reason when the files
    // cannot be opened, else the empty text.
    QString beginListening();
    // The message frame's "Stop": the timer stopped, the queued rows written and the primary data
    // file closed.
    void endListening();
    // "Stop" while blListenDirect is set: the timer stopped, the queued rows written, the data
    // file closed and the main connection closed.
    void stopListening();
    // Writes the queued rows and closes the SD capture's data files.
    void closeDataFiles();

    // ---- The sample typing across records and blocks (testStartTime is dataFiles').
    struct TimeWindow {
        double lower, upper; // minutes after the test start; both bounds excluded
        bool contains(double minutes) const { return lower < minutes && minutes < upper; }
    };
    static constexpr TimeWindow seriesWindow{90, 150};
    static constexpr TimeWindow testWindow{5, 16};
    static constexpr TimeWindow rwTestWindow{10, 20};
    static constexpr TimeWindow stepWindow{16, 25};
    double testStartRecNo = -1;
    bool blNewSeries = true;
    bool blNewTest = true;
    // The last record time that could be made; a stamp naming no real date keeps it.
    QDateTime recordTime;
    // The values of the last SD record; a step that fails keeps the previous record's value.
    ProbeSample sdSample;

    // ---- State.
    LoggerSettings settings;
    ReferenceTables tables;
    LoggerDrawing drawing;
    LoggerViewState view;
    QString Tag;
    int16_t savedProtocolID = 0;
    std::array<int32_t, kProbeCount> plotPoints{};
    SampleReports reports;
    ProbeDataFiles dataFiles{settings.values, reports, settings.txtMsg};
    // plotData(point 0..5000, column 0..5, probe 0..3): 0 uSC, 1 Temp, 2 Flow, 3 block, 4 record,
    // 5 uSCNew.
    double& plotData(int i, int c, int p) { return plotData_[plotIndex(i, c, p)]; }
    double plotData(int i, int c, int p) const { return plotData_[plotIndex(i, c, p)]; }
    double skipCount = 0;
    // Live bytes that could not be used since listening started: frames that failed their
    // checks, and the cut-off start of a frame behind one of them. The window shows the count.
    int unusableBytes = 0;
    // The start of a frame that the last read cut off; the next read completes it.
    QByteArray pendingFrameBytes;
    // dampState(row 0..8, probe 0..3)
    std::array<std::array<double, kProbeCount>, 9> dampState{};
    QString rawValuesText;
    QStringList frameBytesText;
    bool blListenDirect = false;
    // The listen timer (700 ms while listening).
    ClockTimer& timerListen() { return *timerListen_; }
    // What "Show Data" puts in the block, record and value boxes last.
    QString txtUSeimens, txtTemp, txtFlow;

    // The entry boxes the window has, in the order of their controls.
    static QStringList BoxNames();

    static constexpr int kPlotPoints = 5001;

private:
    static size_t plotIndex(int i, int c, int p) { return size_t((p * 6 + c) * kPlotPoints + i); }
    // A failure while listening (port gone, file not written): listening ends, the reason on panel 1.
    void abortListening(const QString& reason);
    void runChange(const QString& name, const QString& text);
    void alarmValidate(int which);
    void notify();
    // The steps of Form_Load.
    void loadProbeRows(const StoredSettings& stored);
    void loadStoredEntries(const StoredSettings& stored);
    void loadStoredDampings(const StoredSettings& stored);

    // The stages of manuABlockData for one record (SdRecordProcessing.cpp).
    struct SdRecordWork;
    void typeSdRecord(const SdRecordWork& w);
    void startSdRow(SdRecordWork& w);
    void dampSdRaw(SdRecordWork& w);
    void convertSdSample(SdRecordWork& w);
    void stepSdReportRows(const SdRecordWork& w);
    void storeSdRecord(SdRecordWork& w);

    // The stages of procListenData for one frame (LiveListening.cpp).
    struct ListenFrameWork;
    QByteArray takeWholeFrames(CommPort& port);
    void showListenedProbe(int p);
    void convertListenChannels(ListenFrameWork& w, ProbeSample& s);
    double convertListenValue(int i, double value, double inputV, ListenFrameWork& w, ProbeSample& s);
    void compensateListenSample(int p, ProbeSample& s);
    void dampAgainstTrend(int p, ProbeSample& s);
    bool queueListenRow(ListenFrameWork& w, const ProbeSample& s, const QString& frameText);

    SettingsStore& store_;
    QMap<QString, QString> boxes_;
    QMap<QString, QString> textBeforeTyping_;
    int usMax_ = 0;
    int flowMax_ = 0;
    int usMin_ = 0;
    int flowMin_ = 0;
    bool loaded_ = false;
    std::vector<double> plotData_ = std::vector<double>(size_t(4 * 6 * kPlotPoints), 0.0);
    std::unique_ptr<ClockTimer> timerListen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vz::logger
