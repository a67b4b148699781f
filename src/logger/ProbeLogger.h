#pragma once

// The probe logger window's logic without widgets (frmRdDataFromSDCard, "Rillmoor"): its Load,
// Activate and Unload, the texts of its entry boxes with the checks that run as they change,
// the graphic-settings lists, the reveal and size handlers, the reference tables and the
// drawing model. The window shows this state and hands the user's edits and clicks in.

#include "logger/LoggerDrawing.h"
#include "logger/LoggerSettings.h"
#include "logger/ProbeConversions.h"

#include <QDateTime>
#include <QMap>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace vz {
class SettingsStore;
}

namespace vz::logger {

// Window sizes in twips.
inline constexpr int kDesignWidthTw = 22455;
inline constexpr int kDesignHeightTw = 9465;
inline constexpr int kNarrowWidthTw = 12675;
inline constexpr int kWideWidthTw = 22575;
inline constexpr int kShortHeightTw = 5970;
inline constexpr int kMediumHeightTw = 8490;
inline constexpr int kTallHeightTw = 10440;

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
    QString txtMsgTitle;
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

    // Closes the primary data file of the data files when one is open (filled by that work).
    std::function<void()> closePrimaryDataFile;
    // Called after every change the window must show.
    std::function<void()> changed;

    // ---- The entry boxes by name ("txtAlarm1", "txtTempOffset0", ...).
    QString boxText(const QString& name) const { return boxes_.value(name); }
    // Sets a box's text as typing or the code does; its change check runs.
    void setBoxText(const QString& name, const QString& text);
    // The focus leaves a box; its leave check runs.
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

    // ---- Display operations the Load uses.
    void setUsScale();
    void setFlowScale(bool redraw);
    void setProbeVisible(int p, bool visible);

    // ---- State.
    LoggerSettings settings;
    ReferenceTables tables;
    LoggerDrawing drawing;
    LoggerViewState view;
    QString Tag;
    int16_t savedProtocolID = 0;
    std::array<int32_t, kProbeCount> plotPoints{};

    // The entry boxes the window has, in the order of their controls.
    static QStringList BoxNames();

private:
    void runChange(const QString& name, const QString& text);
    void alarmValidate(int which);
    void notify();

    SettingsStore& store_;
    QMap<QString, QString> boxes_;
    int usMax_ = 0;
    int flowMax_ = 0;
    int usMin_ = 0;
    int flowMin_ = 0;
    bool loaded_ = false;
};

} // namespace vz::logger
