// The mapped-data request: "MapData:" ticked, the command that puts the unit in mapped-data
// mode and the countdown, the read of the mapped echoes, the unit put back to normal on every
// way out, and the map stored with the user's memo.

#include "diagnostics/DiagnosticsLogic.h"

#include "diagnostics/DiagLogicSupport.h"
#include "core/CoreState.h"
#include "core/DataLogFile.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "diagnostics/MapStore.h"
#include "flowmeter/FlowPanel.h"
#include "params/DeviceList.h"
#include "params/Pause.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/StatusSink.h"
#include "shell/Identification.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/ProgramLog.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

#include <exception>

namespace vz::diag {

using namespace detail;

// ---- The mapped-data request

void DiagnosticsLogic::chkMapData_MouseUp()
{
    // Sends nothing itself: it marks the request as ticked and prepares the display, while
    // mapRequestStage sends the command. mapEnabled goes false below, which blocks a second
    // request until finishMapRequest or abandonMapRequest sets it again.
    if (!controls_.mapEnabled || !controls_.mapControlsVisible)
        return;
    // Index 2 exists only when the list has at least three entries; otherwise the display stays as
    // it is.
    if (controls_.echoDisplayIndex != 2 && controls_.echoDisplay.size() > 2) {
        controls_.echoDisplayIndex = 2;
        cboEchoDisp_Change(2);
    }
    controls_.mapChecked = true;
    controls_.mapEnabled = false;
    progressMax_ = 200;
    // The bar opens at 20 of 200 and is moved to 21 below; the countdown then adds one each
    // second.
    progressValue_ = 20;
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(false);
        main->view().showProgressBar(progressValue_, progressMax_);
    }
    SetStatusPanel(QStringLiteral("Requesting Data..."));
    ++progressValue_;
    if (MainShell* main = Main())
        main->view().setProgressValue(progressValue_);
    changed();
}

void DiagnosticsLogic::mapFinalWait()
{
    const uint8_t type = shell().gbyCommType;
    // Types 0 and 4 wait one second. The others add 100 ms for each unit of the response time: a
    // value of 5 gives 5 * 100 + 1000 = 1500 ms.
    WaitMs(type != 0 && type != 4 ? core().gbyResponseTime * 100 + 1000 : 1000);
}

// True means that the command could not be built, got no valid answer, or was abandoned during the
// exchange. False means that this stage is over: the countdown has finished, the request was
// abandoned, the connection was lost, or the window went away.
bool DiagnosticsLogic::mapRequestStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    const ParamTable& t = Table();
    // The software version is rounded to the nearest whole number first, so 1.4 counts as 1 and
    // 1.6 as 2.
    const int wait = GetPauseWaitSeconds(int32_t(t.at(kInfoMenu, kTxFrequencyRow, ParamColumn::WorkingValue).toNumber()),
                                         int32_t(t.at(kInfoMenu, kTypeWordRow, ParamColumn::WorkingValue).toNumber()),
                                         int32_t(std::lround(Soft())));
    SetStatusPanel(QStringLiteral("Requesting mapped data..."));
    const int32_t unit = sh.glDeviceID;
    if (!CMD6PackData(unit, 6, RegCommand, CmdMappedData))
        return true;
    // From the moment the request leaves, the unit may be in mapped-data mode: every way out
    // puts it back.
    mapUnit_ = unit;
    // abandonMapRequest raises mapRequestRun_. Comparing it with this copy after each wait shows
    // whether the request being served is still the current one.
    const quint32 run = mapRequestRun_;
    const bool ok = QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    // Gone covers two cases: a deleted object, where nothing can be done, and a window unloaded
    // with the object still alive, which can still put the unit back.
    if (Gone(self)) {
        if (!self.isNull())
            self->putUnitBack();
        return false;
    }
    // mapUnit_ stays set even without a valid answer, because the unit may have taken the command
    // although its reply was lost.
    if (!ok || run != mapRequestRun_)
        return true;
    for (int i = 1; i <= wait; ++i) {
        WaitMs(1000);
        // Checked before anything else after the wait, since the lines below use members.
        if (Gone(self)) {
            if (!self.isNull())
                self->putUnitBack();
            return false;
        }
        if (run != mapRequestRun_)
            return false;
        if (!sh.connected) {
            abandonMapRequest();
            return false;
        }
        // Stops at the maximum, however long the countdown is.
        if (progressMax_ > progressValue_) {
            ++progressValue_;
            if (MainShell* main = Main())
                main->view().setProgressValue(progressValue_);
        }
        // With a wait of 30 the first text says 29 s and the last one 0 s, as each is shown after
        // its second has passed.
        SetStatusPanel(QStringLiteral("Requesting data, time remaining ") + QString::number(wait - i)
                       + QStringLiteral("s."));
    }
    // From here on a MapStage of 0 means that the request was given up; mapReadStage relies on
    // this.
    MapStage = 1;
    controls_.mapChecked = false;
    changed();
    mapFinalWait();
    // The window may have been unloaded during the last wait, with the unit still in mapped-data
    // mode.
    if (!self.isNull() && self->isUnloaded())
        self->putUnitBack();
    return false;
}

bool DiagnosticsLogic::mapReadStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    SetStatusPanel(QStringLiteral("Requesting mapped echo..."));
    // The clamp keeps the indexes into MapEchoes below within one echo set.
    const int count = std::clamp(EchoCount, 0, kEchoSetSize);
    const int32_t unit = sh.glDeviceID;
    if (!CMD3PackData(unit, EchoBaseRegister, int16_t(count * kEchoRegisters)))
        return true;
    // The reply has ten data bytes for each echo and five around them: unit, function, byte count
    // and two for the CRC. Ten echoes make 105 bytes.
    const bool ok = QueryModBus(core().gbyTxBuf, int16_t(count * 10 + 5)) == kQueryValid;
    if (Gone(self)) {
        if (!self.isNull())
            self->putUnitBack();
        return false;
    }
    // The request was given up or another unit was selected during the exchange, so this reply no
    // longer belongs to what the window shows.
    if (MapStage == 0 || sh.glDeviceID != unit)
        return false;
    if (!ok)
        return true;
    SetStatusPanel(QString());
    const std::optional<std::vector<EchoRecord>> echoes = DecodeEchoes(core().gbyRxBuf, count, DistScale);
    // Returns before anything is cleared, so a reply that cannot be decoded leaves the earlier map
    // in place.
    if (!echoes)
        return true;
    // Cleared as a whole, because the loop fills only the first count entries and older echoes
    // would remain behind them.
    MapEchoes = {};
    mapText_.clear();
    for (int i = 0; i < count; ++i) {
        const EchoRecord& e = (*echoes)[size_t(i)];
        MapEchoes[size_t(i)] = e;
        const double toUnits = DistScale * 1000.0;
        // Each item opens with ",M" and its number counted from 1, then start, peak, size, gain
        // and end. The comma separates it from the item before, or from the last box text in the
        // log line.
        mapText_ += QStringLiteral(",M") + QString::number(i + 1) + QLatin1Char(';')
            + FormatPicture(e.start / toUnits, QStringLiteral("0.000")) + QLatin1Char(';')
            + FormatPicture(e.peak / toUnits, QStringLiteral("0.000")) + QLatin1Char(';')
            + FormatPicture(e.size / SizeDivisor, QStringLiteral("0.00")) + QLatin1Char(';')
            + FormatPicture(e.gain / GainDivisor, QStringLiteral("0.00")) + QLatin1Char(';')
            + FormatPicture(e.end / toUnits, QStringLiteral("0.000"));
    }
    if (logging()) {
        std::array<QString, 11> boxes;
        for (int r = 0; r < 11; ++r)
            if (ParamComboBox* box = view_.screen().cboParameter(r))
                boxes[size_t(r)] = box->Text();
        writeLogLine(DiagLogMapLine(gsLogRecord, boxes, mapText_));
        // The record went out with the map line; the next one begins with a new date and time.
        gsLogRecord = recordStart();
    }
    ++MapStage;
    // The value 0 in the command register ends mapped-data mode. The exchange runs only if the
    // command could be built.
    const bool back = CMD6PackData(unit, 6, RegCommand, 0) && QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    // If the window went away, a failed command is tried once more through putUnitBack. After a
    // successful one only mapUnit_ is cleared, so that no later call sends it again.
    if (Gone(self)) {
        if (!self.isNull() && !back)
            self->putUnitBack();
        else if (!self.isNull())
            self->mapUnit_.reset();
        return false;
    }
    if (back) {
        // Cleared as soon as the unit has confirmed; putUnitBack then has nothing left to do.
        mapUnit_.reset();
        MapStage = 0;
        controls_.mapChecked = false;
        MapDataReady = true;
        changed();
        // The last step, as the object may be gone when the wait ends.
        mapFinalWait();
        return false;
    }
    // The unit did not confirm: mapUnit_ and MapStage stay set, and the echoes just read are drawn
    // unless row zero is still unread.
    if (!rowZeroNotRead())
        PlotEchos();
    return true;
}

void DiagnosticsLogic::abandonMapRequest()
{
    // Makes a mapRequestStage that is still waiting see that its run is over. mapUnit_ is kept on
    // purpose of the later putUnitBack, since nothing is sent to the unit here.
    ++mapRequestRun_;
    MapStage = 0;
    MapDataReady = false;
    controls_.mapChecked = false;
    controls_.mapEnabled = true;
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(true);
        main->view().hideProgressBar();
    }
    changed();
}

bool DiagnosticsLogic::putUnitBack()
{
    // No unit is waiting to be put back, which counts as success.
    if (!mapUnit_)
        return true;
    // Nothing can be sent now. mapUnit_ stays set, so a later call can try again.
    if (!shell().connected || IsExchangeBusy())
        return false;
    // The unit that was sent the request, which need not be the one selected now.
    const int32_t unit = *mapUnit_;
    QPointer<DiagnosticsLogic> self(this);
    const bool ok = CMD6PackData(unit, 6, RegCommand, 0) && QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    // The object may be deleted during the exchange; ok is a local and can still be returned, but
    // mapUnit_ cannot be touched.
    if (self.isNull())
        return ok;
    if (ok)
        mapUnit_.reset();
    return ok;
}

void DiagnosticsLogic::finishMapRequest(int listed)
{
    controls_.caption = QStringLiteral("Diagnostics - Request Mapped Data finished.");
    changed();
    MainShell* main = Main();
    if (main)
        main->view().hideProgressBar();
    // The memo prompt waits for the user, and this object may be gone when it returns. In that
    // case the map is not stored.
    QPointer<DiagnosticsLogic> self(this);
    const QString memo =
        Prompts::instance().input(QStringLiteral("Memo for this map"), QStringLiteral("Save Current Map Data"), QString());
    if (self.isNull())
        return;
    QList<MapEchoRecord> records;
    for (const EchoRecord& e : MapEchoes)
        records << MapEchoRecord{double(e.start), double(e.peak), double(e.size), double(e.gain), double(e.end)};
    // Keeps the first listed entries at most; a larger number than there are echoes takes them
    // all.
    const QList<ListedMapEcho> shown = ListedMapEchoes(records, EchoCount, MapUsed, DistScale).mid(0, listed);

    ShellState& sh = shell();
    StoredMap map;
    map.when = QDateTime::currentDateTime();
    map.CustomerId = sh.glClientID;
    map.siteId = sh.glSiteID;
    // Asked for again, because the pointer from before the prompt may no longer be valid.
    main = Main();
    const int row = main ? main->view().deviceIdIndex() : -1;
    if (row >= 0 && row < sh.gvListRows.size()) {
        const QVariantList& r = sh.gvListRows[row];
        map.DeviceID = r.value(0).toDouble();
        map.DeviceNo = r.value(1).toString();
    } else {
        // No matching row in the device list: the ID becomes a null value of type double, not 0,
        // which could be read as a real ID.
        map.DeviceID = QVariant(QMetaType(QMetaType::Double));
    }
    map.settings = MapSettingsFrom(Table());
    map.Memo = memo;
    map.details = ListedMapDetailRows(shown, GainDivisor, SizeDivisor);
    const MapStoreResult stored = SaveCurrentMap(map, main ? &main->view() : nullptr);
    // A failed save leaves the earlier iMapDataId as it was.
    if (stored.stored)
        iMapDataId = stored.MapDataId;

    // Done whether or not the map was stored: the data counts as used up, and a new request can be
    // ticked.
    MapDataReady = false;
    controls_.mapEnabled = true;
    controls_.caption = QStringLiteral("Diagnostics");
    changed();
}

}  // namespace vz::diag
