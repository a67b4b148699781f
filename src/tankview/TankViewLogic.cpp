#include "tankview/TankViewLogic.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/DataLogFile.h"
#include "core/Frames.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitTables.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "platform/system/Database.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/SiteLists.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vz::tank {

namespace {

constexpr int kWindowNumber = 11;
constexpr int kMaxAddress = 255;
constexpr int kFailLimit = 3;      // more failed polls in a row than this paint the frame red
constexpr int kReopenMinutes = 60; // the log is closed and reopened after more minutes than this
constexpr uint16_t kRegIdentityCount = 8;
constexpr uint16_t kRegStatus = 2;
constexpr uint16_t kRegModel = 5;
constexpr uint16_t kRegSwitchKind = 6;
constexpr int kFsvAttempts = 3;

bool isSwitch(int32_t model)
{
    return model >= 20 && model <= 25;
}

// Register first + k of the last read.
int32_t word(int k)
{
    const QByteArray& rx = core().gbyRxBuf;
    return MakeWord(uint8_t(rx[3 + 2 * k]), uint8_t(rx[4 + 2 * k]));
}

QString sid(int32_t id)
{
    return QStringLiteral("Slave ID ") + QString::number(id);
}

// A frame without a reading: the full red box, empty values, the material label back.
void emptyFrame(TankFrame& fr)
{
    fr.bar = TankFrame::Bar::Failed;
    fr.texts[1].clear();
    fr.texts[2].clear();
    fr.texts[3].clear();
    fr.labels[2] = QStringLiteral("Material:");
}

} // namespace

TankViewWindow::~TankViewWindow() = default;

TankViewLogic::TankViewLogic(TankViewWindow& window, QObject* parent)
    : QObject(parent)
    , window_(window)
{
    connect(&tmrUpdate_, &ClockTimer::timeout, this, &TankViewLogic::tmrUpdate_Timer);
    tmrFileSaved_.setInterval(60000);
    connect(&tmrFileSaved_, &ClockTimer::timeout, this, &TankViewLogic::tmrFileSaved_Timer);
}

TankViewLogic::~TankViewLogic()
{
    tmrUpdate_.stop();
    tmrFileSaved_.stop();
    if (log_.isOpen()) {
        log_.close();
        shell().gbDataLogOpen = false;
    }
}

void TankViewLogic::changed()
{
    window_.controlsChanged();
}

QString TankViewLogic::tankConnection() const
{
    if (readBack_) {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + shell().gsTankDBPath
               + QStringLiteral(";Persist Security Info=False");
    }
    return GetConnectionString(QStringLiteral("Info"));
}

// ---- Lifecycle

void TankViewLogic::Form_Load()
{
    ShellState& sh = shell();
    readBack_ = !sh.gsTankDBPath.trimmed().isEmpty();
    tmrUpdate_.stop();
    if (!sh.gbViewActivated)
        return;
    LoadSiteTags();
    logWriting_ = false;
    headerPending_ = false;
    SetStatusPanel(QString());
    const int count = int(tags_.size());
    const int pages = std::min(kPageButtons, (count + 8) / 9);
    for (int p = 0; p < kPageButtons; ++p) {
        PageButton& b = f_.pages[size_t(p)];
        b.visible = p < pages;
        if (!b.visible)
            continue;
        const int first = 9 * p;
        const int last = count > 9 * (p + 1) ? 9 * (p + 1) - 1 : count - 1;
        b.caption = tags_[first].tagNo + QStringLiteral(" - ") + tags_[last].tagNo;
    }
    cmdViewFunction_Click(0);
    sh.gFormOpen[kWindowNumber] = kWindowNumber;
    TankInfoDataRefresh();
    changed();
}

void TankViewLogic::LoadSiteTags()
{
    Database db;
    if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly)) {
        ShowStatus(0, db.errorText());
        return;
    }
    const auto r = db.query(QStringLiteral("SELECT TagNo, Description, ModelNo FROM TagInfo_tbl WHERE SiteID = ? AND "
                                           "Deleted = 0 ORDER BY TagNo"),
                            {shell().glSiteID});
    if (!r) {
        ShowStatus(0, db.errorText());
        return;
    }
    // One list serves the page buttons and the frames: the site's devices, without the link
    // modem's row and rows without a tag.
    tags_.clear();
    for (const QVariantList& row : r->rows) {
        const QString tag = row.value(0).toString().trimmed();
        if (tag.isEmpty() || tag == QLatin1String(kLinkModemTag))
            continue;
        tags_ << SiteTag{tag, row.value(1).toString(), row.value(2).toString()};
    }
}

void TankViewLogic::resetFrameReadings()
{
    for (TankFrame& fr : f_.frames)
        fr.displayMode = fr.volumePercent = fr.volumeUnit = fr.fullScale = -1;
}

void TankViewLogic::setFrameFormats()
{
    const double k = params().gdDistFactor;
    for (TankFrame& fr : f_.frames)
        fr.format = fr.kiloHertz ? QStringLiteral("0.00KHz") : k > 1 ? QStringLiteral("0.00ft") : QStringLiteral("0.000m");
}

void TankViewLogic::Form_Activate()
{
    if (unloaded_)
        return;
    ShellState& sh = shell();
    resetFrameReadings();
    sh.ActiveFrmNo = kWindowNumber;
    sh.gFormOpen[kWindowNumber] = kWindowNumber;
    tmrUpdate_.start(std::max<int>(1, core().glPollInterval));
    setFrameFormats();
    if (f_.logDown)
        logWriting_ = true;
    sh.gbViewActivated = true;
    changed();
}

void TankViewLogic::Form_Deactivate()
{
    if (unloaded_)
        return;
    tmrUpdate_.stop();
    WaitMs((core().gbyResponseTime + 1) * 100);
    logWriting_ = false;
    shell().gbViewActivated = false;
    writePendingRows();
    table_.release();
    SetStatusPanel(QString());
}

void TankViewLogic::Form_Unload()
{
    if (unloaded_)
        return;
    ShellState& sh = shell();
    sh.gbViewActivated = false;
    unloaded_ = true;
    tmrUpdate_.stop();
    core().gbTimeOut = true;
    writePendingRows();
    table_.release();
    if (f_.logDown)
        closeLog();
    if (MainShell* main = MainShell::current())
        main->view().controls().setButtonEnabled(QStringLiteral("TankView"), true);
    sh.gFormOpen[kWindowNumber] = 0;
    sh.ActiveFrmNo = 0;
    SetStatusPanel(QString());
    changed();
}

// The readings of the last ticks that wait for their write, written as the view stops polling,
// so that the table ends with what the view showed last. A failure here has no tick to report
// it; the rows are simply not written.
void TankViewLogic::writePendingRows()
{
    if (!readBack_ && table_.hasPending())
        table_.store(tankConnection(), nullptr);
}

// ---- Pages

void TankViewLogic::cmdViewFunction_Click(int page)
{
    if (page < 0 || page >= kPageButtons)
        return;
    if (page != lastPage_) {
        lastPage_ = page;
        headerPending_ = true;
    }
    pageStart_ = 9 * page;
    const int count = int(tags_.size());
    lastFrame_ = count - pageStart_ > 8 ? 8 : count - pageStart_ - 1;
    const double k = params().gdDistFactor;
    for (int i = 0; i < kFrames; ++i) {
        TankFrame& fr = f_.frames[size_t(i)];
        fr.visible = i <= lastFrame_;
        fr.displayMode = fr.volumePercent = fr.volumeUnit = fr.fullScale = -1;
        fr.lowLevel = fr.hiLevel = -1;
        if (!fr.visible)
            continue;
        const SiteTag& tag = tags_[pageStart_ + i];
        fr.caption = tag.description;
        fr.frameCaption = tag.description.left(25);
        fr.texts[0] = QStringLiteral(" ") + tag.tagNo;
        fr.texts[1].clear();
        fr.texts[2].clear();
        fr.texts[3].clear();
        fr.kiloHertz = tag.modelNo.trimmed() == QLatin1String("1");
        fr.format = fr.kiloHertz ? QStringLiteral("0.00KHz") : k > 1 ? QStringLiteral("0.00ft") : QStringLiteral("0.000m");
        fr.bar = TankFrame::Bar::None;
        fr.failCount = 0;
    }
    for (int p = 0; p < kPageButtons; ++p)
        f_.pages[size_t(p)].chosen = p == page;
    changed();
}

// ---- The tick

void TankViewLogic::tmrUpdate_Timer()
{
    ShellState& sh = shell();
    if (sh.ActiveFrmNo != kWindowNumber || !sh.gbViewActivated || unloaded_)
        return;
    // A tick still waiting for a unit is not overtaken by the next one.
    if (ticking_) {
        ++skipped_;
        return;
    }
    // The poll is not the user's operation: its accesses leave the pointer alone.
    const QuietPointer quiet;
    ticking_ = true;
    const QPointer<TankViewLogic> self(this);
    struct EndOfTick {
        QPointer<TankViewLogic> logic;
        ~EndOfTick()
        {
            if (!logic)
                return;
            logic->ticking_ = false;
            emit logic->tickEnded();
        }
    } end{self};
    QString problem;
    if (readBack_ && !TankInfoDataRefresh())
        problem = StatusPanel();
    if (!sh.connected) {
        SetStatusPanel(QStringLiteral("Communication Error. Exit and Enable Communication."));
        return;
    }
    const int failsBefore = sh.glFailCount;
    QString lastFailure;
    for (int i = 0; i <= lastFrame_; ++i) {
        if (!tmrUpdate_.isActive())
            break;
        const int failed = sh.glFailCount;
        if (readBack_)
            TankInfoUpdate(i);
        else
            UpdateFrames(i);
        if (!self)
            return;
        if (sh.glFailCount != failed)
            lastFailure = StatusPanel();
        StatusSink::instance().setPanelText(kPanelCount, QString::number(sh.glOkCount) + QStringLiteral(" : ")
                                                             + QString::number(sh.glFailCount));
        // The window shows the tick's readings once, at its end: a redraw after every unit
        // painted the window up to nine times a tick.
        WaitMs(0);
        if (!self)
            return;
    }
    if (unloaded_)
        return;
    if (!readBack_ && table_.size() > 0) {
        QString why;
        if (!table_.storeWhenDue(tankConnection(), &why))
            problem = QStringLiteral("The tank table was not written: ") + why;
    }
    if (sh.gbDataLogOpen && logWriting_ && log_.isOpen()) {
        if (headerPending_) {
            headerPending_ = false;
            WriteLogHeader();
        }
        writeLogRecord();
    }
    // A failed poll or table access keeps its text on panel 1 until the next tick.
    if (!problem.isEmpty())
        SetStatusPanel(problem);
    else if (sh.glFailCount != failsBefore)
        SetStatusPanel(lastFailure);
    else
        SetStatusPanel(QString());
    changed();
}

void TankViewLogic::failPoll(int i, int32_t id)
{
    ShellState& sh = shell();
    TankFrame& fr = f_.frames[size_t(i)];
    fr.failCount = std::min(255, fr.failCount + 1);
    if (fr.failCount > kFailLimit)
        emptyFrame(fr);
    ++sh.glFailCount;
    if (id >= 1 && id <= kMaxAddress)
        deviceFactor_[size_t(id)] = 0;
}

namespace {

// The window is gone, or closing, or no longer the one in front: a poll stops where it stands.
bool pollGone(const QPointer<TankViewLogic>& self)
{
    return !self || self->isUnloaded() || shell().ActiveFrmNo != kWindowNumber;
}

// A frame's reading: distance, material and fraction for the tank table, the texts shown.
struct LevelReading {
    double distance = 0;
    double material = 0;
    double fraction = 0;
    QString secondText;
};

// A level unit's block: low and high levels and the distance (scaled by the unit's factor),
// the space, the material and the fraction full.
LevelReading levelReading(TankFrame& fr, double factor)
{
    const double k = params().gdDistFactor;
    LevelReading r;
    fr.lowLevel = int32_t(RoundHalfEven(word(0) * factor));
    fr.hiLevel = int32_t(RoundHalfEven(word(1) * factor));
    r.distance = word(2) * factor;
    fr.texts[1] = QStringLiteral(" ") + FormatPicture(k * r.distance / 1000, fr.format);
    r.material = std::max(0.0, fr.lowLevel - r.distance);
    r.secondText = QStringLiteral(" ") + FormatPicture(k * r.material / 1000, fr.format);
    r.fraction = std::clamp(r.material / ((fr.lowLevel - fr.hiLevel) + 0.001), 0.0, 1.0);
    return r;
}

// A switch's block: its percent, its levels, its raw value and the signal it makes of it.
LevelReading switchReading(TankFrame& fr, int32_t model)
{
    const int32_t w3 = word(3);
    LevelReading r;
    r.distance = w3;
    r.fraction = std::clamp(word(0) / 1000.0, 0.0, 1.0);
    fr.lowLevel = word(1);
    fr.hiLevel = word(2);
    fr.texts[1] = QStringLiteral(" ") + QString::number(w3);
    const double signal = model == 21 ? w3 * 56.25085832 : (model == 24 || model == 25) ? w3 * 2.5 / 4095 : w3 * 3.3 / 4095;
    r.secondText = QStringLiteral(" ") + FormatPicture(signal, QStringLiteral("0.00"));
    r.material = 0;
    return r;
}

// Level mode (and every switch): the second and percent texts under their labels.
// switchModel is the switch's model, or -1 for a level unit.
void showLevelTexts(TankFrame& fr, const QString& secondText, const QString& percentText, int32_t switchModel)
{
    fr.texts[2] = secondText;
    fr.texts[3] = percentText;
    if (switchModel >= 0) {
        fr.labels[1] = QStringLiteral("RawData:");
        fr.labels[2] = switchModel == 21 ? QStringLiteral("FreqMHz:") : QStringLiteral("Signal(V):");
        fr.labels[3] = QStringLiteral("Switch%:");
    } else {
        fr.labels[1] = QStringLiteral("Space:");
        fr.labels[2] = QStringLiteral("Material:");
        fr.labels[3] = QStringLiteral("Percent:");
    }
}

} // namespace

TankViewLogic::Polled TankViewLogic::pollRead(int i, int32_t id, int32_t first, int16_t count,
                                              const QString& failText)
{
    const QPointer<TankViewLogic> self(this);
    const bool ok = ReadRegisters(id, first, count);
    if (pollGone(self))
        return Polled::Gone;
    if (!ok) {
        SetStatusPanel(failText);
        failPoll(i, id);
        return Polled::Failed;
    }
    return Polled::Read;
}

void TankViewLogic::UpdateFrames(int i)
{
    if (shell().ActiveFrmNo != kWindowNumber)
        return;
    const int32_t id = frameAddress(i);
    if (id == 0)
        return;
    if (deviceFactor_[size_t(id)] == 0 && !identifyUnit(i, id))
        return;
    const int32_t model = deviceModel_[size_t(id)];
    const bool switchUnit = isSwitch(model);
    TankFrame& fr = f_.frames[size_t(i)];

    const PollTexts& texts = pollTexts(id);
    // Said only while the display mode is asked: set and replaced with nothing drawn between,
    // the text would never show.
    if (!switchUnit && fr.displayMode == -1) {
        SetStatusPanel(texts.checking);
        if (pollRead(i, id, RegDisplayMode, 1, sid(id) + QStringLiteral(": Checking of Display Mode failed."))
            != Polled::Read)
            return;
        fr.displayMode = word(0);
    }

    SetStatusPanel(texts.reading);
    if (pollRead(i, id, TankViewBlockStart(model, shell().gbyVer2Mode == 1), kTankViewBlockCount, texts.readFailed)
        != Polled::Read)
        return;
    SetStatusPanel(texts.readDone);
    const LevelReading r = switchUnit ? switchReading(fr, model) : levelReading(fr, deviceFactor_[size_t(id)]);
    if (!table_.setReading(id, r.distance, r.fraction, r.material)) {
        SetStatusPanel(sid(id) + QStringLiteral(" has no row in TankInfo_tbl."));
        failPoll(i, id);
        return;
    }
    fr.bar = TankFrame::Bar::Level;
    fr.fraction = r.fraction;
    ++shell().glOkCount;
    fr.failCount = 0;

    const QString percentText = QStringLiteral(" ") + FormatPicture(r.fraction, QStringLiteral("0.0%"));
    if (fr.displayMode != 1 || switchUnit)
        showLevelTexts(fr, r.secondText, percentText, switchUnit ? model : -1);
    else
        readVolumeTexts(i, id);
}

// The device address typed in frame i; 0 when there is none. An address above 255 is a failed
// poll with its reason on panel 1.
const TankViewLogic::PollTexts& TankViewLogic::pollTexts(int32_t id)
{
    PollTexts& texts = pollTexts_[size_t(id)];
    if (texts.checking.isEmpty()) {
        const QString unit = sid(id);
        texts = PollTexts{unit + QStringLiteral(": Checking of Display Mode..."),
                          QStringLiteral("Reading from ") + unit + QStringLiteral("..."),
                          QStringLiteral("Reading from ") + unit + QStringLiteral(" failed."),
                          QStringLiteral("Reading from ") + unit + QStringLiteral(" was Sucessful.")};
    }
    return texts;
}

int32_t TankViewLogic::frameAddress(int i)
{
    TypedAddress& typedAddress = typedAddress_[size_t(i)];
    const QString& text = f_.frames[size_t(i)].texts[0];
    if (!typedAddress.read || typedAddress.text != text)
        typedAddress = TypedAddress{text, NumericText(text), true};
    const std::optional<double> typed = typedAddress.number;
    const double rounded = typed ? RoundHalfEven(*typed) : 0.0;
    if (rounded < 1)
        return 0;
    if (rounded > kMaxAddress) {
        SetStatusPanel(sid(int32_t(std::min(rounded, 2147483647.0)))
                       + QStringLiteral(" is no device address: addresses go from 1 to 255."));
        failPoll(i, -1);
        return 0;
    }
    return int32_t(rounded);
}

// The unit's identity, asked once: its model (a switch's kind), whether its levels count in
// quarter millimetres, and the frame's caption. False when the poll ends here.
bool TankViewLogic::identifyUnit(int i, int32_t id)
{
    // Said while the unit is asked: the text of the frame polled before is no longer true.
    SetStatusPanel(QStringLiteral("Communicating with Slave ID ") + QString::number(id) + QStringLiteral("..."));
    const Polled asked = pollRead(i, id, 0, kRegIdentityCount,
                                  QStringLiteral("Communicating with Slave ID ") + QString::number(id)
                                      + QStringLiteral(" failed."));
    if (asked == Polled::Failed)
        deviceModel_[size_t(id)] = 0;
    if (asked != Polled::Read)
        return false;
    int32_t model = word(kRegModel);
    if (model == 20)
        model = word(kRegSwitchKind);
    deviceModel_[size_t(id)] = model;
    deviceFactor_[size_t(id)] = (word(kRegStatus) & 0x02) ? 4.0 : 1.0;
    TankFrame& fr = f_.frames[size_t(i)];
    fr.caption = fr.frameCaption + QStringLiteral(" : ") + ModelNameFromCode(model);
    SetStatusPanel(QStringLiteral("Communicating with Slave ID ") + QString::number(id)
                   + QStringLiteral(" was successful."));
    return true;
}

// Volume mode: percentage, unit and full-scale value of this unit. The unit is this frame's
// own; the program's volume unit stays as it is.
void TankViewLogic::readVolumeTexts(int i, int32_t id)
{
    TankFrame& fr = f_.frames[size_t(i)];
    fr.labels[1] = QStringLiteral("Space:");
    fr.labels[3] = QStringLiteral("Percent:");
    SetStatusPanel(sid(id) + QStringLiteral(": Reading of Volume Percentage..."));
    if (pollRead(i, id, RegVolPct, 1, sid(id) + QStringLiteral(": Reading of Volume Percentage failed."))
        != Polled::Read)
        return;
    fr.volumePercent = word(0);
    fr.texts[3] = QStringLiteral(" ") + FormatPicture(fr.volumePercent / 10000, QStringLiteral("0.00%"));

    SetStatusPanel(sid(id) + QStringLiteral(": Reading of Volume Unit..."));
    if (pollRead(i, id, RegUnitIndex, 1, sid(id) + QStringLiteral(": Reading of Volume Unit failed."))
        != Polled::Read)
        return;
    fr.volumeUnit = word(0);
    const VolumeUnit unit = VolumeUnitAt(int16_t(fr.volumeUnit));
    const QString named = unit.name + QLatin1Char(':');
    fr.labels[2] = named.size() > 8 ? unit.abbreviation + QLatin1Char(':') : named;

    SetStatusPanel(sid(id) + QStringLiteral(": Reading of Volume FSV..."));
    readFullScale(i, id);
}

// The full-scale value, asked up to three times, and the volume it makes of the percentage.
void TankViewLogic::readFullScale(int i, int32_t id)
{
    const QPointer<TankViewLogic> self(this);
    const QString name = QStringLiteral("Full Scale Value");
    SetStatusPanel(QStringLiteral("Reading ") + name + QStringLiteral(", please wait..."));
    double fsv = -1;
    for (int attempt = 0; attempt < kFsvAttempts && fsv < 0; ++attempt) {
        const bool ok = ReadRegisters(id, RegTableReadBackFsv, 2);
        if (pollGone(self))
            return;
        if (ok)
            fsv = double(word(0)) * 65536.0 + double(word(1));
    }
    if (fsv < 0) {
        SetStatusPanel(QStringLiteral("Read ") + name + QStringLiteral(" failed."));
        failPoll(i, id);
        return;
    }
    SetStatusPanel(QString());
    TankFrame& fr = f_.frames[size_t(i)];
    fr.fullScale = fsv;
    fr.texts[2] = QStringLiteral("  ") + FormatPicture(fr.volumePercent / 10000 * fsv / 10, QStringLiteral("0.000"));
}

// ---- The tank table

bool TankViewLogic::TankInfoDataRefresh()
{
    QString why;
    if (table_.refresh(tankConnection(), readBack_, &why))
        return true;
    SetStatusPanel(QStringLiteral("The tank table could not be read: ") + why);
    return false;
}

void TankViewLogic::TankInfoUpdate(int i)
{
    TankFrame& fr = f_.frames[size_t(i)];
    const std::optional<double> typed = NumericText(fr.texts[0]);
    const int32_t id = typed ? int32_t(std::clamp(RoundHalfEven(*typed), -1.0, 65536.0)) : 0;
    const TankTableCopy::Row* row = table_.row(id);
    if (!row) {
        // No reading for this unit (its row has left the table, or never was there): its frame
        // is emptied as for a silent unit, and the failure count keeps the text on panel 1.
        SetStatusPanel(sid(id) + QStringLiteral(" has no row in TankInfo_tbl."));
        emptyFrame(fr);
        ++shell().glFailCount;
        return;
    }
    const double k = params().gdDistFactor;
    fr.texts[1] = QStringLiteral(" ") + FormatPicture(k * (*row)[TankTableCopy::kDistance] / 1000, fr.format);
    fr.texts[2] = QStringLiteral(" ") + FormatPicture(k * (*row)[TankTableCopy::kMaterial] / 1000, fr.format);
    const double p = (*row)[TankTableCopy::kFraction];
    fr.texts[3] = QStringLiteral(" ") + FormatPicture(p, QStringLiteral("0.0%"));
    fr.bar = TankFrame::Bar::Level;
    fr.fraction = std::min(p, 1.0);
    ++shell().glOkCount;
}

// ---- The log

void TankViewLogic::togLog_Click(bool down)
{
    if (!down) {
        closeLog();
        changed();
        return;
    }
    f_.logDown = true;
    const DataLogDialog dialog{QStringLiteral("Open Log File"),
                               QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"), true};
    const std::optional<DataLogChoice> choice = ChooseDataLogFile(Prompts::instance(), dialog);
    if (!choice) {
        SetStatusPanel(QStringLiteral("You haven't specified a log file."));
        closeLog();
        changed();
        return;
    }
    QString why;
    if (!OpenDataLogFile(log_, *choice, &why)) {
        closeLog();
        SetStatusPanel(why);
        Prompts::instance().message(why, Prompts::OKOnly, Prompts::Exclamation);
        changed();
        return;
    }
    SayDataLogName(*choice);
    shell().gbDataLogOpen = true;
    logWriting_ = true;
    f_.logCaption = QStringLiteral("Exit Log");
    tmrFileSaved_.start();
    WriteLogHeader();
    changed();
}

void TankViewLogic::closeLog()
{
    tmrFileSaved_.stop();
    if (log_.isOpen())
        log_.close();
    shell().gbDataLogOpen = false;
    logWriting_ = false;
    f_.logDown = false;
    f_.logCaption = QStringLiteral("LOG");
}

bool TankViewLogic::writeLogLine(const QString& line)
{
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    if (log_.write(bytes) == bytes.size() && log_.flush())
        return true;
    const QString why = QStringLiteral("The log file %1 could not be written: %2").arg(log_.fileName(), log_.errorString());
    closeLog();
    SetStatusPanel(why);
    changed();
    return false;
}

void TankViewLogic::WriteLogHeader()
{
    QString header = QStringLiteral("Date;Time");
    for (int i = 0; i <= lastFrame_; ++i) {
        const TankFrame& fr = f_.frames[size_t(i)];
        for (const QString& label : fr.labels)
            header += QLatin1Char(';') + label.chopped(1);
        header += QStringLiteral(";Low Level;Hi Level");
    }
    if (writeLogLine(QString()))
        writeLogLine(header);
}

void TankViewLogic::writeLogRecord()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    // The time as hh:mm:ss, which spreadsheets read as a time (the long form adds the zone).
    QString record = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(';')
                     + now.time().toString(QStringLiteral("hh:mm:ss"));
    for (int i = 0; i <= lastFrame_; ++i) {
        const TankFrame& fr = f_.frames[size_t(i)];
        for (const QString& text : fr.texts)
            record += QLatin1Char(';') + text;
        if (fr.lowLevel < 0)
            record += QStringLiteral(";;");
        else
            record += QStringLiteral(";%1;%2").arg(fr.lowLevel).arg(fr.hiLevel);
    }
    writeLogLine(record);
}

void TankViewLogic::tmrFileSaved_Timer()
{
    if (++minutes_ <= kReopenMinutes)
        return;
    minutes_ = 0;
    // The file is closed and opened again for appending, so that what was written is on disk.
    QString why;
    DataLogChoice again;
    again.path = log_.fileName();
    log_.close();
    if (!OpenDataLogFile(log_, again, &why)) {
        closeLog();
        SetStatusPanel(why);
    } else {
        f_.logCaption = QStringLiteral("Exit Log");
    }
    changed();
}

} // namespace vz::tank
