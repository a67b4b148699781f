#pragma once

// Identification of the unit at one address (readAmpModel): the six identity registers from
// register 1 decoded into shell().identity, the model's parameter table made current, the
// long-range limits, the cable type of a radar unit, the model-dependent time-out and poll
// bumps, the outcome on panel 1 and the open screens refreshed. Also the display-mode read of
// a model-0 unit and the small identity accessors other windows use.

#include "shell/LaterServices.h"

#include <cstdint>
#include <optional>

namespace vz {

class Identification final : public UnitIdentification {
public:
    // 1: identified, long range; 0: identified; -1: the request could not be built, the
    // exchange failed, a radar unit's cable type could not be read, or the model has no name.
    // After a successful identity exchange core().gbyRxBuf holds the 17-byte identity reply
    // (unless a radar unit's cable-type read replaced it).
    int16_t readAmpModel(int32_t ID) override;
};

// The long-range flag (status byte bit 1) and the model-changed flag of the main window.
bool checkLongRange();
void setLongRange(bool value);
void setModelChanged(bool blStatus);
bool getModelChanged();

// Makes the max cells (column 9, rows 0 to 18, menus 0 to 11) of the current table carry the
// long-range x 4 exactly when longRange is true: multiplies them by 4 unless they carry it,
// divides them by 4 when they carry it and should not. Number cells only; others stay.
void ApplyLongRangeLimits(bool longRange);

// The display mode of a model-0 unit: SetDisplayMode stores it (-1: not read) with the dual
// sensor mode it implies; ReadDisplayMode reads register 19 (model 0 only, nothing for other
// models), true when read.
void SetDisplayMode(int16_t iMode);
std::optional<bool> ReadDisplayMode();
void SetDualSensorMode(bool blOn);
// True while the connected unit serves two sensors chosen by register 103.
bool IsDualSensorMode();
void SetSmartTdrFlag(bool value);

} // namespace vz
