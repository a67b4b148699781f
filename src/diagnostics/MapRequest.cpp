/*
 * Takes one map request from the tick box to the stored map. The tick sets up the controls,
 * requestStage() writes the map command to the unit and counts down, readStage() reads and decodes
 * the echoes and writes 0 back, and finish() stores the result with a memo. stage_ says which step
 * is due, while unit_ and owed_ remember separately that a unit still needs its write back, so
 * giving up a request does not lose that debt. Waits and queries can let other handlers run, so
 * the stages check afterwards that the object, the window and the request still stand.
 */
#include "diagnostics/MapRequest.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "diagnostics/DiagLogicSupport.h"
#include "diagnostics/MapStore.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vz::diag {

using namespace detail;

MapRequestHost::~MapRequestHost() = default;

MapRequest::MapRequest(DiagControls& controls, MapRequestHost& host)
    : controls_(controls)
    , host_(host)
{
}

// Nothing is sent here: mapChecked marks the request for the next tick, and clearing mapEnabled
// makes a second click return at the first test. The bar starts at 20 of 200 and moves to 21 at
// once.
void MapRequest::chkMapData_MouseUp()
{
    if (!controls_.mapEnabled || !controls_.mapControlsVisible)
        return;
    if (controls_.echoDisplayIndex != 2 && controls_.echoDisplay.size() > 2) {
        controls_.echoDisplayIndex = 2;
        host_.showEchoDisplay(2);
    }
    controls_.mapChecked = true;
    controls_.mapEnabled = false;
    progressMax_ = 200;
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

void MapRequest::finalWait()
{
    const uint8_t type = shell().gbyCommType;
    // With a response time of 5 and a type other than 0 or 4, the wait is 5 * 100 + 1000 = 1500
    // ms; types 0 and 4 wait a flat 1000 ms.
    WaitMs(type != 0 && type != 4 ? core().gbyResponseTime * 100 + 1000 : 1000);
}

bool MapRequest::requestStage()
{
    ShellState& sh = shell();
    const int wait = GetPauseWaitSeconds(GetInfoTxFrequency(), GetInfoTypeValue(), int32_t(std::lround(Soft())));
    SetStatusPanel(QStringLiteral("Requesting mapped data..."));
    const int32_t unit = sh.glDeviceID;
    // Packing comes before unit_ is set, so a request that could not be built leaves nothing owed
    // to the unit.
    if (!CMD6PackData(unit, 6, RegCommand, CmdMappedData))
        return true;
    // From the moment the request leaves, the unit may be in mapped-data mode: every way out
    // puts it back.
    unit_ = unit;
    QPointer<MapRequest> stopped(this);
    owed_ = RegisteredUndo(unit, QStringLiteral("the map request of device ") + QString::number(unit),
                           RegisterWriteBack(unit, RegCommand, 0), [stopped] {
                               if (stopped)
                                   stopped->abandon();
                           },
                           this);
    // abandon() raises run_, so a copy taken before the query shows afterwards whether this
    // request was given up meanwhile, even if a new one has been ticked since.
    const quint32 run = run_;
    QPointer<MapRequest> self(this);
    const bool ok = QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    if (self.isNull())
        return false;
    if (host_.mapHostUnloaded()) {
        putUnitBack();
        return false;
    }
    // An unanswered request may still have reached the unit, so unit_ and owed_ stay set here;
    // stage_ is not advanced.
    if (!ok || run != run_)
        return true;
    // The wait runs in slices of one second so that a closed window, an abandoned run or a lost
    // link ends it early. A wait of 3 shows 2s, 1s and 0s; a wait of 0 skips the loop and goes
    // straight to stage 1.
    for (int i = 1; i <= wait; ++i) {
        WaitMs(1000);
        if (self.isNull())
            return false;
        if (host_.mapHostUnloaded()) {
            putUnitBack();
            return false;
        }
        if (run != run_)
            return false;
        // With the link down the write back cannot go out now. abandon() leaves unit_ set, so
        // unitToPutBack() reports it until a later attempt succeeds.
        if (!sh.connected) {
            abandon();
            return false;
        }
        if (progressMax_ > progressValue_) {
            ++progressValue_;
            if (MainShell* main = Main())
                main->view().setProgressValue(progressValue_);
        }
        SetStatusPanel(QStringLiteral("Requesting data, time remaining ") + QString::number(wait - i)
                       + QStringLiteral("s."));
    }
    // The stage moves on before the box is unticked, so underWay() stays true throughout the
    // change.
    stage_ = 1;
    controls_.mapChecked = false;
    changed();
    finalWait();
    if (!self.isNull() && host_.mapHostUnloaded())
        putUnitBack();
    return false;
}

bool MapRequest::readStage()
{
    const MapReadSettings before = host_.mapReadSettings();
    ShellState& sh = shell();
    SetStatusPanel(QStringLiteral("Requesting mapped echo..."));
    // The clamp keeps the loop below inside echoes_ and fixes the count for the command, the
    // expected reply length and the decoding alike.
    const int count = std::clamp(before.echoCount, 0, kEchoSetSize);
    const int32_t unit = sh.glDeviceID;
    if (!CMD3PackData(unit, before.echoBaseRegister, int16_t(count * kEchoRegisters)))
        return true;
    QPointer<MapRequest> self(this);
    // The reply holds 10 bytes per echo plus 5 of framing: 105 bytes for ten echoes.
    const bool ok = QueryModBus(core().gbyTxBuf, int16_t(count * 10 + 5)) == kQueryValid;
    if (self.isNull())
        return false;
    if (host_.mapHostUnloaded()) {
        putUnitBack();
        return false;
    }
    // Stage 0 means the request was abandoned during the query, and another device number means
    // the reply belongs to a unit no longer selected; either way the data is dropped.
    if (stage_ == 0 || sh.glDeviceID != unit)
        return false;
    // The stage is unchanged after a failed read or decode, so the read can be tried again, and
    // the former echoes are kept.
    if (!ok)
        return true;
    SetStatusPanel(QString());
    // The settings are fetched again because the user may have changed the scale during the query;
    // count stays as requested, since the reply was sized by it.
    const MapReadSettings settings = host_.mapReadSettings();
    const std::optional<std::vector<EchoRecord>> echoes = DecodeEchoes(core().gbyRxBuf, count, settings.distScale);
    if (!echoes)
        return true;
    echoes_ = {};
    text_.clear();
    for (int i = 0; i < count; ++i) {
        const EchoRecord& e = (*echoes)[size_t(i)];
        echoes_[size_t(i)] = e;
        // With a distScale of 1.0 a start of 2500 is logged as 2.500; a size of 512 over a divisor
        // of 102.4 gives 5.00.
        const double toUnits = settings.distScale * 1000.0;
        text_ += QStringLiteral(",M") + QString::number(i + 1) + QLatin1Char(';')
            + FormatPicture(e.start / toUnits, QStringLiteral("0.000")) + QLatin1Char(';')
            + FormatPicture(e.peak / toUnits, QStringLiteral("0.000")) + QLatin1Char(';')
            + FormatPicture(e.size / settings.sizeDivisor, QStringLiteral("0.00")) + QLatin1Char(';')
            + FormatPicture(e.gain / settings.gainDivisor, QStringLiteral("0.00")) + QLatin1Char(';')
            + FormatPicture(e.end / toUnits, QStringLiteral("0.000"));
    }
    host_.mapEchoesRead(text_);
    // The stage is raised before the write back, so if that write fails stage_ is not 0 and
    // underWay() still holds.
    ++stage_;
    const bool back = CMD6PackData(unit, 6, RegCommand, 0) && QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    if (self.isNull())
        return false;
    if (host_.mapHostUnloaded()) {
        if (!back)
            putUnitBack();
        else
            putBack();
        return false;
    }
    if (back) {
        putBack();
        stage_ = 0;
        controls_.mapChecked = false;
        dataReady_ = true;
        changed();
        finalWait();
        return false;
    }
    // The write back failed but the echoes are valid, so they are plotted while unit_ stays owed.
    host_.plotMapEchoes();
    return true;
}

// Raising run_ makes a running countdown stop at its next check. unit_ and owed_ are left alone on
// purpose: the request is over, but the unit may still be in mapped-data mode.
void MapRequest::abandon()
{
    ++run_;
    stage_ = 0;
    dataReady_ = false;
    controls_.mapChecked = false;
    controls_.mapEnabled = true;
    if (MainShell* main = Main()) {
        main->view().setDeviceIdEnabled(true);
        main->view().hideProgressBar();
    }
    changed();
}

bool MapRequest::putUnitBack()
{
    if (!unit_)
        return true;
    // The transmit and receive buffers are shared, so a write during another exchange would
    // disturb it. False leaves unit_ set for a later try.
    if (!shell().connected || IsExchangeBusy())
        return false;
    const int32_t unit = *unit_;
    QPointer<MapRequest> self(this);
    const bool ok = CMD6PackData(unit, 6, RegCommand, 0) && QueryModBus(core().gbyTxBuf, 8) == kQueryValid;
    if (ok) {
        // Said as every way out says it.
        const QString text = QStringLiteral("Put back: the map request of device ") + QString::number(unit)
            + QStringLiteral(".");
        SetStatusPanel(text);
        PrintToProgramLog(text);
    }
    // The report above uses locals alone, so it can run even if the object went away during the
    // query; unit_ and owed_ need this check first.
    if (self.isNull())
        return ok;
    if (ok)
        putBack();
    return ok;
}

void MapRequest::putBack()
{
    unit_.reset();
    owed_.done();
}

void MapRequest::deactivate()
{
    // The box is freed here just when nothing has been sent. Later in the request it stays
    // disabled until abandon() or finish() enables it.
    if (controls_.mapChecked && stage_ == 0 && !unit_ && !dataReady_)
        controls_.mapEnabled = true;
    controls_.mapChecked = false;
}

void MapRequest::clearEchoes()
{
    // The ends stay, as does echo 20.
    for (int i = 0; i < 20; ++i) {
        EchoRecord& e = echoes_[size_t(i)];
        e.start = e.peak = e.size = e.gain = 0;
    }
}

void MapRequest::finish(int listed)
{
    controls_.caption = QStringLiteral("Diagnostics - Request Mapped Data finished.");
    changed();
    MainShell* main = Main();
    if (main)
        main->view().hideProgressBar();
    // The memo prompt lets events run, so the object is checked after it, and the settings and the
    // main window are fetched afterwards rather than before.
    QPointer<MapRequest> self(this);
    const QString memo =
        Prompts::instance().input(QStringLiteral("Memo for this map"), QStringLiteral("Save Current Map Data"), QString());
    if (self.isNull())
        return;
    const MapReadSettings settings = host_.mapReadSettings();
    QList<MapEchoRecord> records;
    for (const EchoRecord& e : echoes_)
        records << MapEchoRecord{double(e.start), double(e.peak), double(e.size), double(e.gain), double(e.end)};
    // Filtering follows the current settings, then mid() caps the list at the number of echoes the
    // picture showed.
    const QList<ListedMapEcho> shown =
        ListedMapEchoes(records, settings.echoCount, settings.mapUsed, settings.distScale).mid(0, listed);

    ShellState& sh = shell();
    StoredMap map;
    map.when = QDateTime::currentDateTime();
    map.CustomerId = sh.glClientID;
    map.siteId = sh.glSiteID;
    main = Main();
    const int row = main ? main->view().deviceIdIndex() : -1;
    if (row >= 0 && row < sh.gvListRows.size()) {
        const QVariantList& r = sh.gvListRows[row];
        map.DeviceID = r.value(0).toDouble();
        map.DeviceNo = r.value(1).toString();
    } else {
        // A typed null, not 0, marks that no device row was selected.
        map.DeviceID = QVariant(QMetaType(QMetaType::Double));
    }
    map.settings = MapSettingsFrom(Table());
    map.Memo = memo;
    map.details = ListedMapDetailRows(shown, settings.gainDivisor, settings.sizeDivisor);
    // A failed save is reported on the status panel and leaves iMapDataId at its former value; the
    // request ends either way, so the box becomes usable again.
    const MapStoreResult stored = SaveCurrentMap(map, main ? &main->view() : nullptr);
    if (stored.stored)
        iMapDataId = stored.MapDataId;

    dataReady_ = false;
    controls_.mapEnabled = true;
    controls_.caption = QStringLiteral("Diagnostics");
    changed();
}

}  // namespace vz::diag
