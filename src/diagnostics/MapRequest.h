#pragma once

// The mapped-data request of the diagnostics window: "MapData:" ticked, the command that puts
// the unit in mapped-data mode and the countdown while it maps, the read of the mapped echoes,
// the unit put back to normal on every way out (done, window closed, unit changed, link down),
// and the map stored with the user's memo.
//
// The tick calls the two stages in its order (request, then read) and asks whether the unit is
// still to be put back; the window's handlers call the tick box, the abandon and the store.
// What the request needs of the window goes through MapRequestHost.

#include "diagnostics/DiagControls.h"
#include "diagnostics/EchoPlot.h"
#include "core/UnitUndo.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vz::diag {

// The settings of the echo read and of the stored map.
struct MapReadSettings {
    int echoCount = 10;
    uint16_t echoBaseRegister = 155;
    double distScale = 1.0;
    double sizeDivisor = 102.4;
    double gainDivisor = 7.5;
    int32_t mapUsed = -1;
};

// What the request asks of the window.
class MapRequestHost {
public:
    virtual ~MapRequestHost();
    // The window has been unloaded (a wait let the user close it).
    virtual bool mapHostUnloaded() const = 0;
    // The controls' description changed.
    virtual void mapControlsChanged() = 0;
    // The echo display moves to entry `index` (the map's entry when the box is ticked).
    virtual void showEchoDisplay(int index) = 0;
    // The echo read's settings as the window has them now.
    virtual MapReadSettings mapReadSettings() const = 0;
    // The mapped echoes were read: the log records them, the picture shows them.
    virtual void mapEchoesRead(const QString& mapText) = 0;
    virtual void plotMapEchoes() = 0;
};

class MapRequest final : public QObject {
public:
    MapRequest(DiagControls& controls, MapRequestHost& host);

    // The user ticks "MapData:": the next ticks ask the unit for its echo map.
    void chkMapData_MouseUp();
    // The tick's stages; false when the tick must end there.
    bool requestStage();
    bool readStage();
    // Gives up a request under way (window closed, unit changed, link down).
    void abandon();
    // Writes 0 to the command register of the unit left in mapped-data mode, when the link is up
    // and no other exchange waits; true when it went back (or none was left).
    bool putUnitBack();
    // The echo picture listed `listed` mapped echoes: the map is stored with the user's memo.
    void finish(int listed);
    // The window leaves: "MapData:" unticked; a request still waiting for its first write is
    // dropped and the box takes the mouse again.
    void deactivate();
    // The echoes 0 to 19 lose their first four values (a new unit).
    void clearEchoes();

    // Ticked, at a stage, or a unit still in mapped-data mode.
    bool underWay() const { return controls_.mapChecked || stage_ != 0 || unit_.has_value(); }
    // The unit is to be put back and no request is under way.
    bool unitToPutBack() const { return unit_ && !controls_.mapChecked && stage_ == 0; }
    int stage() const { return stage_; }
    bool dataReady() const { return dataReady_; }
    std::array<EchoRecord, kEchoSetSize>& echoes() { return echoes_; }
    const std::array<EchoRecord, kEchoSetSize>& echoes() const { return echoes_; }
    const QString& text() const { return text_; }
    std::optional<int32_t> unitInMapMode() const { return unit_; }
    int32_t lastMapDataId() const { return iMapDataId; }

private:
    // The unit is back in its own mode: nothing is owed to it.
    void putBack();
    void finalWait();
    void changed() { host_.mapControlsChanged(); }

    DiagControls& controls_;
    MapRequestHost& host_;
    uint8_t stage_ = 0;              // MapStage
    bool dataReady_ = false;         // MapDataReady
    std::array<EchoRecord, kEchoSetSize> echoes_{};  // MapEchoes
    QString text_;                   // the mapped echoes as the log records them (",M1;...")
    std::optional<int32_t> unit_;    // the unit put in mapped-data mode and not put back yet
    RegisteredUndo owed_;            // its way back, for a Hangup or close that cuts the request short
    quint32 run_ = 0;                // counts abandoned requests, so a countdown knows it is stale
    int progressValue_ = 0;
    int progressMax_ = 0;
    int32_t iMapDataId = 0;
};

}  // namespace vz::diag
