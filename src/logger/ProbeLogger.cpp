/*
 * Holds the state behind a logging window (box texts, list choices, view flags, settings values)
 * and the handlers that change it. Form_Load fills it from the settings store, Form_Unload writes
 * the settings back, and the destructor runs Form_Unload if the logger is still loaded. A new text
 * goes from setBoxText through runChange to its check in settings, which for some boxes hands back
 * a text to restore. While Tag is not empty, list choices are recorded but nothing is rescaled;
 * Form_Load relies on this and sets the scales itself after the entries are in. Handlers that
 * change what is shown end in notify.
 */
#include "logger/ProbeLogger.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "logger/RefPointLoaders.h"
#include "platform/system/SettingsStore.h"
#include "platform/system/Waiter.h"

#include <algorithm>

namespace vz::logger {

namespace {

QString probeBox(const char* stem, int p) { return QString::fromLatin1(stem) + QString::number(p); }

// The key filters of the boxes.
enum class KeyFilter { None, Digits, DigitsAndMinus, Block };

// The offset boxes are matched by prefix because their names end in the probe number, as in
// txtTempOffset2. A name not listed here falls through to Digits, so a new box for free text must
// be added to the None group or its letters go through the digit filter.
KeyFilter keyFilterOf(const QString& name)
{
    if (name.startsWith(QLatin1String("txtTempOffset")) || name.startsWith(QLatin1String("txtuSOffset"))
        || name.startsWith(QLatin1String("txtuS2Offset")))
        return KeyFilter::DigitsAndMinus;
    if (name == QLatin1String("txtStartBlockNo"))
        return KeyFilter::Block;
    if (name == QLatin1String("txtCDamp") || name == QLatin1String("txtTempDamp")
        || name == QLatin1String("txtInputDamp") || name == QLatin1String("txtFlashFile")
        || name == QLatin1String("txtNoOfBlock") || name == QLatin1String("txtBlockNo"))
        return KeyFilter::None;
    return KeyFilter::Digits;
}

} // namespace

ProbeLogger::ProbeLogger(SettingsStore& store) : store_(store), timerListen_(std::make_unique<ClockTimer>())
{
    // The timer is its own context object and belongs to this logger, so the connection ends with
    // the timer and the captured this is not called through it afterwards.
    QObject::connect(timerListen_.get(), &ClockTimer::timeout, timerListen_.get(), [this] { procListenData(); });
    for (auto& row : dampState)
        row.fill(-1);
    for (const QString& name : BoxNames())
        boxes_.insert(name, QString());
    // The design texts of the alarm boxes (the Load replaces them).
    boxes_[QStringLiteral("txtAlarm1")] = QStringLiteral("50");
    boxes_[QStringLiteral("txtAlarm2")] = QStringLiteral("70");
}

ProbeLogger::~ProbeLogger()
{
    *alive_ = false;
    // A logger that was never loaded, or already unloaded, has nothing to put back, and saving
    // then would write values that did not come from the store.
    if (loaded_)
        Form_Unload();
}

QStringList ProbeLogger::BoxNames()
{
    // This list decides which boxes exist: the constructor makes an entry for each name, and
    // setBoxText ignores a name without one. A new box needs its name here first.
    QStringList names;
    for (int p = 0; p < kProbeCount; ++p)
        names << probeBox("txtTempOffset", p) << probeBox("txtuSOffset", p) << probeBox("txtuS2Offset", p);
    for (const char* n : {"txtAlarm1", "txtAlarm2", "txtStartBlockNo", "txtNoOfBlock", "txtBlockNo", "txtFactor",
                          "txtRefTemp", "txtRWMinUS", "txtInterval", "txtCDamp", "txtTempDamp", "txtInputDamp",
                          "txtDamping", "txtFlashFile", "txtYr", "txtMon", "txtDate", "txtHr", "txtMin",
                          "txtSecond"})
        names << QString::fromLatin1(n);
    return names;
}

void ProbeLogger::notify()
{
    // Calling an empty std::function throws, and changes can happen before the window has set its
    // callback.
    if (changed)
        changed();
}

void ProbeLogger::Form_Load(const QRect& mainTw, const QDateTime& now)
{
    ShellState& sh = shell();
    const StoredSettings stored = ReadStoredSettings(store_, now);
    for (const QString& problem : stored.problems)
        PrintToProgramLog(problem);

    // 1, 2, 3.
    Tag = QStringLiteral("Loading");
    // The window goes directly below the main one: top 100 and height 3000 give y = 3100. QRect's
    // bottom() would give 3099, one less, so the sum is used.
    view.geometryTw = QRect(0, mainTw.top() + mainTw.height(), kNarrowWidthTw, kShortHeightTw);
    // Must be read before Form_Activate sets the ID to 1; otherwise Form_Unload would restore 1
    // instead of the caller's value.
    savedProtocolID = sh.giProtocolID;
    // 4, 5. Colours, the probes' rows and offsets.
    setProbeColours(drawing);
    loadProbeRows(stored);
    // 6, 7. Scales, and the register exchange's SD-card read mode.
    drawing.usScale = 1;
    drawing.flowScale = 1;
    core().gbRdSDCard = true;
    // From here on the destructor will run Form_Unload, which clears gbRdSDCard and restores the
    // protocol ID; both savedProtocolID and the flag are already set at this point.
    loaded_ = true;
    reports.currentClass = 7;
    blNewSeries = true;
    blNewTest = true;
    // 8.
    view.chkLogData2File = true;
    view.cmdStop2Enabled = false;
    view.labAlarm.clear();
    settings.txtMsg.clear();
    view.txtMsgTitle.clear();
    view.ImageHide = false;
    view.labTempTitle = false;
    drawing.picUSeimens.scaleWidth = kTrendWidth;
    drawing.picTempFlow.scaleWidth = kTrendWidth;
    // 9. Reference tables.
    for (int probe = 1; probe <= kProbeCount; ++probe)
        loadProbeRefUsPoints(tables, probe);
    loadRefFlowPoints(tables);
    // 10. The lists (filled by the window from the entry lists).
    usMin_ = 0;
    flowMin_ = 0;
    // 11 to 14.
    loadStoredEntries(stored);
    // 15.
    setFlowScale(false);
    setUsScale();
    // 16 to 18: values as stored; the boxes' checks only write their messages.
    loadStoredDampings(stored);
    // 19.
    settings.values.bIsTestPhase = stored.isTestPhase;
    settings.values.bMoreResolution = stored.moreResolution;
    view.chkIsTestPhaseVisible = false;
    view.chkMoreResVisible = false;
    // 21.
    Tag.clear();
    notify();
}

// Form_Load's steps 4 and 5: every probe shown, its trend empty, its offsets from the store.
void ProbeLogger::loadProbeRows(const StoredSettings& stored)
{
    for (int p = 0; p < kProbeCount; ++p) {
        plotPoints[size_t(p)] = 0;
        setProbeVisible(p, true);
        view.chkHuSCShow[size_t(p)] = true;
        view.chkHuSC2Show[size_t(p)] = true;
        setBoxText(probeBox("txtTempOffset", p), stored.tempOffset[size_t(p)]);
        setBoxText(probeBox("txtuSOffset", p), stored.usOffset[size_t(p)]);
        setBoxText(probeBox("txtuS2Offset", p), stored.us2Offset[size_t(p)]);
        // Assigned directly as well, because setBoxText runs no check when the stored text equals
        // the box's text, for example when both are empty.
        settings.values.TempOS[size_t(p)] = LeadingNumber(stored.tempOffset[size_t(p)]);
        settings.values.uSOS[size_t(p)] = LeadingNumber(stored.usOffset[size_t(p)]);
        settings.values.uS2OS[size_t(p)] = LeadingNumber(stored.us2Offset[size_t(p)]);
    }
}

// Form_Load's steps 11 to 14: the start time, the entry boxes and the lists from the store, then
// the damping, factor and reference temperature as the boxes read.
void ProbeLogger::loadStoredEntries(const StoredSettings& stored)
{
    settings.values.startTimeText = stored.startTime;
    setBoxText(QStringLiteral("txtStartBlockNo"), stored.startBlock);
    setBoxText(QStringLiteral("txtNoOfBlock"), stored.noOfBlock);
    setBoxText(QStringLiteral("txtRefTemp"), stored.refTemp);
    setBoxText(QStringLiteral("txtFactor"), stored.factor);
    setBoxText(QStringLiteral("txtDamping"), stored.damping);
    setBoxText(QStringLiteral("txtAlarm1"), stored.alarm1);
    setBoxText(QStringLiteral("txtAlarm2"), stored.alarm2);
    // With Tag still set these calls only limit and record the index and notify; Form_Load applies
    // the scales later.
    cboUSMax_Click(stored.maxUs);
    cboTempFlowMax_Click(stored.maxFlow);
    // 13. The start-time boxes (the day, hour, minute and second checks run).
    const char* const timeBoxes[] = {"txtYr", "txtMon", "txtDate", "txtHr", "txtMin", "txtSecond"};
    // The values must already hold the stored start time, since the texts are taken from there.
    // Year and month have no change check, only one on leaving the box, so here they go in
    // unchecked.
    for (size_t i = 0; i < 6; ++i)
        setBoxText(QString::fromLatin1(timeBoxes[i]), settings.values.startTimeText[i]);
    // 14.
    settings.values.uSDamp = LeadingNumber(boxText(QStringLiteral("txtDamping")));
    settings.values.Factor = LeadingNumber(boxText(QStringLiteral("txtFactor")));
    settings.values.RefTemp = LeadingNumber(boxText(QStringLiteral("txtRefTemp")));
}

// Form_Load's steps 16 to 18: the flash file, the log interval and the dampings as stored; the
// boxes' checks only write their messages.
void ProbeLogger::loadStoredDampings(const StoredSettings& stored)
{
    settings.values.gsFlashFile = stored.flashFile;
    setBoxText(QStringLiteral("txtFlashFile"), stored.flashFile);
    settings.values.logInterval = stored.logInterval;
    setBoxText(QStringLiteral("txtInterval"), QString::number(stored.logInterval));
    // Setting the box runs its check on the same settings, so the stored number is assigned again
    // afterwards and has the last word. The four values below are repeated for the same reason.
    settings.values.logInterval = stored.logInterval;
    settings.values.CDamp = stored.cDamp;
    settings.values.TDamp = stored.tempDamp;
    settings.values.InputDamp = stored.inputDamp;
    settings.values.RWMinUS = stored.rwMinUS;
    setBoxText(QStringLiteral("txtCDamp"), DoubleText(stored.cDamp));
    setBoxText(QStringLiteral("txtTempDamp"), DoubleText(stored.tempDamp));
    setBoxText(QStringLiteral("txtInputDamp"), DoubleText(stored.inputDamp));
    setBoxText(QStringLiteral("txtRWMinUS"), SingleText(stored.rwMinUS));
    settings.values.CDamp = stored.cDamp;
    settings.values.TDamp = stored.tempDamp;
    settings.values.InputDamp = stored.inputDamp;
    settings.values.RWMinUS = stored.rwMinUS;
}

void ProbeLogger::Form_Activate()
{
    core().gbRdSDCard = true;
    shell().giProtocolID = 1;
}

void ProbeLogger::Form_Unload()
{
    if (!loaded_)
        return;
    // Cleared first, so a second call, such as the destructor's after a normal unload, returns at
    // once and does not save or close again.
    loaded_ = false;
    core().gbRdSDCard = false;
    // Listening ends with the window; its queued rows go to the file before it closes.
    if (timerListen_->isActive()) {
        // The timer stops before the last write so that no further tick can queue rows, and the
        // write comes before closePrimaryDataFile because the rows need the open file.
        timerListen_->stop();
        dataFiles.writeProbeRow(true, true);
    }
    dataFiles.closePrimaryDataFile();
    shell().giProtocolID = savedProtocolID;
    UnloadState st;
    st.values = settings.values;
    // The two block entries are saved as the boxes' texts, and the list choices as indexes, which
    // Form_Load passes back to the click handlers.
    st.startBlockText = boxText(QStringLiteral("txtStartBlockNo"));
    st.noOfBlockText = boxText(QStringLiteral("txtNoOfBlock"));
    st.maxUs = usMax_;
    st.maxFlow = flowMax_;
    WriteStoredSettings(store_, st);
}

// ---- Boxes

void ProbeLogger::setBoxText(const QString& name, const QString& text)
{
    // Besides saving work, this stops a repeated text from running its check twice. Code that
    // needs a value set regardless must assign it itself, as the loading steps do.
    if (!boxes_.contains(name) || boxes_.value(name) == text)
        return; // an unchanged text raises no change
    // The new text is stored before the check runs, because a check that refuses it overwrites
    // this entry with the earlier text.
    boxes_[name] = text;
    runChange(name, text);
    notify();
}

void ProbeLogger::editBox(const QString& name, const QString& text)
{
    // Only the first edit since the box was entered records the old text. With "1.5" in the box,
    // typing "1." and then "1.x" still keeps "1.5" for leaveBox.
    if (!textBeforeTyping_.contains(name))
        textBeforeTyping_.insert(name, boxText(name));
    setBoxText(name, text);
}

void ProbeLogger::runChange(const QString& name, const QString& text)
{
    LoggerSettings& s = settings;
    // A rejected entry puts the box back to the last accepted text; that text needs no check.
    const auto setBack = [&](const std::optional<QString>& back) {
        // Written straight into the map: going through setBoxText would start the check again from
        // inside itself.
        if (back)
            boxes_[name] = *back;
    };
    if (name == QLatin1String("txtDamping"))
        s.txtDamping_Change(text);
    else if (name == QLatin1String("txtFactor"))
        s.txtFactor_Change(text);
    else if (name == QLatin1String("txtRefTemp"))
        s.txtRefTemp_Change(text);
    else if (name == QLatin1String("txtRWMinUS"))
        s.txtRWMinUS_Change(text);
    else if (name == QLatin1String("txtCDamp"))
        setBack(s.txtCDamp_Change(text));
    else if (name == QLatin1String("txtTempDamp"))
        setBack(s.txtTempDamp_Change(text));
    else if (name == QLatin1String("txtInputDamp"))
        setBack(s.txtInputDamp_Change(text));
    else if (name == QLatin1String("txtInterval"))
        s.txtInterval_Change(text);
    else if (name == QLatin1String("txtDate"))
        setBack(s.txtDate_Change(text));
    else if (name == QLatin1String("txtHr"))
        setBack(s.txtHr_Change(text));
    else if (name == QLatin1String("txtMin"))
        setBack(s.txtMin_Change(text));
    else if (name == QLatin1String("txtSecond"))
        setBack(s.txtSecond_Change(text));
    else {
        // The offset boxes are found by building each probe's names. A name that matches nothing,
        // such as txtAlarm1 or txtYr, has no change check and ends here.
        for (int p = 0; p < kProbeCount; ++p) {
            if (name == probeBox("txtTempOffset", p))
                s.offset_Change(LoggerSettings::Offset::Temp, p, text);
            else if (name == probeBox("txtuSOffset", p))
                s.offset_Change(LoggerSettings::Offset::Us, p, text);
            else if (name == probeBox("txtuS2Offset", p))
                s.offset_Change(LoggerSettings::Offset::Us2, p, text);
        }
    }
}

void ProbeLogger::leaveBox(const QString& name)
{
    const QString text = boxText(name);
    if (textBeforeTyping_.contains(name)) {
        // take also removes the entry, so the next edit starts with a fresh text to fall back on.
        // A box changed only by code has no entry and skips the refusal test.
        const QString before = textBeforeTyping_.take(name);
        if (settings.typedEntryRefused(name, text)) {
            // Its change check takes the value of that text again.
            setBoxText(name, before);
            notify();
            // The restored text skips the leave check below; for an alarm box this means the line
            // stays as it was.
            return;
        }
    }
    if (name == QLatin1String("txtAlarm1"))
        alarmValidate(1);
    else if (name == QLatin1String("txtAlarm2"))
        alarmValidate(2);
    else if (name == QLatin1String("txtStartBlockNo"))
        setBoxText(name, LoggerSettings::txtStartBlockNo_Validate(text));
    else if (name == QLatin1String("txtYr"))
        settings.txtYr_Validate(text);
    else if (name == QLatin1String("txtMon")) {
        if (const auto back = settings.txtMon_Validate(text))
            boxes_[name] = *back;
    }
    notify();
}

int16_t ProbeLogger::filterKey(const QString& name, int16_t key) const
{
    // A number box's character rule puts "," in as "." ("1,5" is no 15).
    switch (keyFilterOf(name)) {
    case KeyFilter::None: break;
    case KeyFilter::Digits: VellKeyPress(key, true); break;
    case KeyFilter::DigitsAndMinus: NumericKeyFilter(key, true, true); break;
    case KeyFilter::Block: NumericKeyFilter(key, true, false); break;
    }
    // The filters change key in place; 0 means the key is dropped, and a box with no filter gets
    // its key back unchanged.
    return key;
}

void ProbeLogger::alarmValidate(int which)
{
    const QString box = which == 1 ? QStringLiteral("txtAlarm1") : QStringLiteral("txtAlarm2");
    // The level is checked against the chosen uS maximum, so setUsScale calls this again after
    // each change of scale. No result means caption and line stay as they are.
    const auto change = settings.alarm_Validate(which, boxText(box), UsMaxEntries().value(usMax_));
    if (!change)
        return;
    (which == 1 ? drawing.labAlarm1 : drawing.labAlarm2).caption = change->caption;
    drawAlarmLine(drawing, change->newLevel, change->oldLevel, which);
}

// ---- Lists and check boxes

void ProbeLogger::cboUSMax_Click(int index)
{
    // An index outside the list moves to the nearest end: with five entries, 9 becomes 4 and -1
    // becomes 0. Later lookups thus stay on an existing entry.
    usMax_ = std::clamp(index, 0, int(UsMaxEntries().size()) - 1);
    if (Tag.isEmpty())
        setUsScale();
    notify();
}

void ProbeLogger::cboTempFlowMax_Click(int index)
{
    flowMax_ = std::clamp(index, 0, int(TempFlowMaxEntries().size()) - 1);
    if (Tag.isEmpty())
        setFlowScale(true);
    notify();
}

void ProbeLogger::chkIsTestPhase_Click(bool ticked)
{
    settings.values.bIsTestPhase = ticked;
}

void ProbeLogger::chkMoreRes_Click(bool ticked)
{
    settings.values.bMoreResolution = ticked;
}

void ProbeLogger::chkShowFlow_Click(bool ticked)
{
    view.chkShowFlow = ticked;
    // Ticking or unticking also opens a short window to one of the two larger heights;
    // ImageShow_Click makes the same choice from the stored tick.
    view.geometryTw.setHeight(ticked ? kTallHeightTw : kMediumHeightTw);
    notify();
}

// ---- Display operations

void ProbeLogger::setUsScale()
{
    setUsScaleCaptions(drawing, UsMinEntries().value(usMin_), UsMaxEntries().value(usMax_));
    // Redraws stored points against the new scale, skipping hidden probes. The loop begins at 1: a
    // probe with five points redraws 1 to 4, and one with none or a single point redraws nothing.
    for (int p = 0; p < kProbeCount; ++p) {
        if (view.probeRowVisible[size_t(p)])
            for (int i = 1; i < plotPoints[size_t(p)]; ++i)
                plotTrendPoint(i, p);
    }
    alarmValidate(1);
    alarmValidate(2);
}

void ProbeLogger::setFlowScale(bool redraw)
{
    setFlowScaleCaptions(drawing, TempFlowMinEntries().value(flowMin_), TempFlowMaxEntries().value(flowMax_));
    // Form_Load passes false to set the captions alone; a choice from the list passes true.
    if (!redraw)
        return;
    for (int p = 0; p < kProbeCount; ++p) {
        if (view.probeRowVisible[size_t(p)])
            for (int i = 1; i < plotPoints[size_t(p)]; ++i)
                plotTrendPoint(i, p);
    }
}

void ProbeLogger::setProbeVisible(int p, bool visible)
{
    if (p >= 0 && p < kProbeCount)
        view.probeRowVisible[size_t(p)] = visible;
}

// ---- Reveal and size handlers

void ProbeLogger::lablUs_Click()
{
    view.frameCompFactor = !view.frameCompFactor;
    notify();
}

void ProbeLogger::frameCompFactor_DblClick()
{
    // Any width other than the narrow one, including the design width, goes to narrow first.
    view.geometryTw.setWidth(view.geometryTw.width() == kNarrowWidthTw ? kWideWidthTw : kNarrowWidthTw);
    notify();
}

void ProbeLogger::frameTest_DblClick()
{
    // One frame decides for all four, so they open and close together even if their states
    // differed before.
    const bool v = !view.frameHydros;
    view.frameHydros = v;
    view.FrameLogData = v;
    view.fraDamping = v;
    view.frameFlash = v;
    notify();
}

void ProbeLogger::fraDamping_DblClick()
{
    // Each flag flips on its own; they move together because Form_Load sets both to false.
    view.chkIsTestPhaseVisible = !view.chkIsTestPhaseVisible;
    view.chkMoreResVisible = !view.chkMoreResVisible;
    notify();
}

void ProbeLogger::frameDataFromSDCard_DblClick()
{
    view.cmdPlotData = !view.cmdPlotData;
    notify();
}

void ProbeLogger::labStartBlockNo_DblClick()
{
    view.chkLogData2FileEnabled = !view.chkLogData2FileEnabled;
    notify();
}

void ProbeLogger::ImageShow_Click()
{
    view.geometryTw.setHeight(view.chkShowFlow ? kTallHeightTw : kMediumHeightTw);
    // The two images swap so that just one is offered, matching the height set above.
    view.ImageHide = true;
    view.ImageShow = false;
    notify();
}

void ProbeLogger::ImageHide_Click()
{
    view.geometryTw.setHeight(kShortHeightTw);
    view.ImageHide = false;
    view.ImageShow = true;
    notify();
}

} // namespace vz::logger
