// The live echoes: the tick's echo reads (one or two sets) and the echo picture with its grids.

#include "diagnostics/DiagnosticsLogic.h"

#include "core/Exchange.h"
#include "diagnostics/DiagLogicSupport.h"
#include "params/RegisterMap.h"
#include "platform/windows/StatusSink.h"

#include <QPointer>

#include <algorithm>

namespace vz::diag {

using namespace detail;

// Reads the first echo set and, on a two-channel unit, a second one, then draws the picture. False
// means that the window is gone or no longer active, or that the device has changed; a failed
// request or reply still gives true.
bool DiagnosticsLogic::echoStage(const QPointer<DiagnosticsLogic>& self)
{
    ShellState& sh = shell();
    if (sh.ActiveFrmNo != kDiagWindow)
        return false;
    if (IsSwitchModel(Model()))
        return true;
    const bool dual = twoChannel();

    SetStatusPanel(QStringLiteral("Requesting Echo data..."));
    // The clamp also keeps the copy loop below within LiveEchoes.
    const int count = std::clamp(EchoCount, 0, kEchoSetSize);
    if (CMD3PackData(sh.glDeviceID, EchoBaseRegister, int16_t(count * kEchoRegisters))) {
        // The expected reply is 10 data bytes per echo plus 5 for address, function, byte count
        // and the two CRC bytes: 10 echoes make 105 bytes.
        const bool ok = QueryModBus(core().gbyTxBuf, int16_t(count * 10 + 5)) == kQueryValid;
        // The object may have been destroyed during the query, so this test must come before any
        // member is touched.
        if (Gone(self))
            return false;
        // A reply that arrives after the device has changed is dropped before it can overwrite the
        // echoes.
        if (sh.glDeviceID != glFirstDevId)
            return false;
        if (ok) {
            SetStatusPanel(QString());
            // Reset for each valid reply, so the maximum covers this set alone and is 0 if
            // decoding yields nothing.
            MaxEchoEnd = 0;
            const std::optional<std::vector<EchoRecord>> echoes = DecodeEchoes(core().gbyRxBuf, count, DistScale);
            if (echoes) {
                for (int k = 0; k < count; ++k) {
                    LiveEchoes[size_t(k)] = (*echoes)[size_t(k)];
                    MaxEchoEnd = std::max(MaxEchoEnd, LiveEchoes[size_t(k)].end);
                    log_.addEchoItem(false, k + 1, LiveEchoes[size_t(k)], DistScale, SizeDivisor, GainDivisor);
                }
            }
            ++sh.glOkCount;
            StatusSink::instance().setPanelText(kPanelCount, QString::number(sh.glOkCount));
            // A two-channel unit waits for its second set, so the picture is drawn once with both.
            if (!dual && !rowZeroNotRead())
                PlotEchos();
        }
    }

    if (!dual)
        return true;
    // The first query may have let the user move to another window, hence the second test before
    // asking again.
    if (sh.ActiveFrmNo != kDiagWindow)
        return false;
    SetStatusPanel(QStringLiteral("Requesting Echo data 2..."));
    if (!CMD3PackData(sh.glDeviceID, EchoBaseRegister + kEchoSecondPartOffset, int16_t(kEchoSecondPartCount)))
        return true;
    const bool ok = QueryModBus(core().gbyTxBuf, int16_t(kEchoSecondPartCount * 2 + 5)) == kQueryValid;
    if (Gone(self))
        return false;
    if (sh.glDeviceID != glFirstDevId)
        return false;
    // Without a valid second reply nothing is plotted, and a two-channel unit keeps its previous
    // picture.
    if (!ok)
        return true;
    if (const auto echoes = DecodeEchoes(core().gbyRxBuf, kSecondSetSize, DistScale)) {
        for (int k = 0; k < kSecondSetSize; ++k) {
            LiveEchoes2[size_t(k)] = (*echoes)[size_t(k)];
            log_.addEchoItem(true, k + 1, LiveEchoes2[size_t(k)], DistScale, kSecondSetSizeDivisor,
                             kSecondSetGainDivisor);
        }
        // Until this is set, PlotEchos passes no second set. It is not cleared here, so a later
        // failed decode plots the last good one.
        secondSetRead_ = true;
    }
    if (!rowZeroNotRead())
        PlotEchos();
    return true;
}

// Collects the mode, scales, layers and markers into an EchoPicture, has it drawn from the echoes
// in memory, and copies the returned listings into the grids. It sends no request itself, so it
// can be called again whenever a setting changes.
void DiagnosticsLogic::PlotEchos()
{
    EchoPicture picture;
    picture.tankMode = byTankMode == 1;
    // Tank mode has its own scale and offset, and its scale is halved: 40 is passed on as 20.
    picture.scale = picture.tankMode ? tankScale_ / 2 : plotScale_;
    picture.offset = picture.tankMode ? tankOffset_ : plotOffset_;
    picture.threshold = EchoThreshold;
    picture.echoLayer = layers_.echo;
    picture.echo2Layer = layers_.echo2 && SecondChannelModel(Model(), Soft());
    picture.echoCount = EchoCount;
    picture.sizeDivisor = SizeDivisor;
    picture.gainDivisor = GainDivisor;
    picture.window1 = Marker1X;
    picture.window2 = Marker2X;
    picture.mapLayer = layers_.map;
    picture.gainMap = layers_.gainMap;
    picture.mapUsed = MapUsed;
    picture.distScale = DistScale;
    const PlotResult drawn = PlotEchoPicture(echoScene_, picture, LiveEchoes,
                                             secondSetRead_ ? &LiveEchoes2 : nullptr, &map_.echoes());
    // Each listing rewrites its grid; a grid whose layer is off keeps its last rows. A row or a
    // column the grid does not have is left out.
    const auto write = [](DataGrid& grid, const GridRows& rows) {
        for (const auto& [row, cells] : rows) {
            for (int c = 0; c < cells.cells.size(); ++c)
                grid.setText(row, c, cells.cells[c]);
            grid.setRowColour(row, cells.colour);
        }
    };
    // The map listing clears the grid and must come before the second set's rows, which go into
    // the same grid without clearing it.
    if (drawn.mapRows) {
        controls_.mapGrid.Clear();
        SetMapGridHeader(controls_.mapGrid, mapGridShape());
        write(controls_.mapGrid, *drawn.mapRows);
    }
    if (drawn.echoRows) {
        controls_.echoGrid.Clear();
        SetEchoGridHeader(controls_.echoGrid);
        write(controls_.echoGrid, *drawn.echoRows);
    }
    if (drawn.secondRows)
        write(controls_.mapGrid, *drawn.secondRows);
    gridsChanged();
    changed();
    // A map request is finished only once its data is ready and has been through a plot with the
    // map layer on, while the map controls are still disabled.
    if (layers_.map && map_.dataReady() && !controls_.mapEnabled)
        map_.finish(drawn.mapListed);
}

// The values are matched by position, so their order must follow the members of MapReadSettings.
MapReadSettings DiagnosticsLogic::mapReadSettings() const
{
    return {EchoCount, EchoBaseRegister, DistScale, SizeDivisor, GainDivisor, MapUsed};
}

// Draws again from the echoes last read, under the same row-zero condition as echoStage.
void DiagnosticsLogic::plotMapEchoes()
{
    if (!rowZeroNotRead())
        PlotEchos();
}

}  // namespace vz::diag
