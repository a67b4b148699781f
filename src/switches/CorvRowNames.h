#pragma once

// The switch window's rows by name. The same row number means different rows on the maps the
// window loads: row 23 is the relay-2 function on the remote map and the signal filter on the
// integral one; rows 5, 8 and 9 are the delay and its two multipliers until setRly2Params turns
// them into the relay-2 cleaning parameters; row 12 is the threshold, model 22's vibration power
// or model 21's application type. A rule that belongs to a row asks for the row by its name,
// never by its number, so that a rule for one row cannot fire on another that shares its number.
//
// A row's name comes from the table the window has loaded: its AddressName (the parameter
// tables name every row of each map), unless the window has turned the row into another one,
// which its Label then says.

#include <QString>

namespace vz::sw {

enum class SwitchRow {
    None,            // a row no rule names (a spare row, a hidden copy)
    RelayMode,       // "RelayMode": FailSafe Low / FailSafe Hi
    AutoManual,      // "ModeFlags": Auto / Manual
    SwitchPoint,     // "SwitchPoint", in percent of the span
    SwitchOn,        // "SwOn", in percent of the span below ProbeCal
    SwitchOff,       // "SwOff"
    Delay,           // "Delay"
    DelayOn,         // "DelayOn": derived from the delay and "On DIV", or a delay of its own
    DelayOff,        // "DelayOff"
    OnDivider,       // "OnDivider": the multiplier list of the on delay
    OffDivider,      // "OffDivider"
    SpanSelect,      // "SpanSelect": the span choice
    CalLevel,        // "ProbeCal" of the display frame: ProbeCal in percent of the span
    Threshold,       // "ThreshDigit"
    OperatingMode,   // "OperatingMode": Remote / Master / Slave
    CommSpeed,       // "CommSpeed"
    Protocol,        // "Protocol"
    ProbeType,       // "ProbeType": medium, probes, remote or master by model
    CalOffset,       // "CalOffset"
    LogMin,          // "ProbeMin"
    LogMax,          // "ProbeMax"
    TempMax,         // "TempMax"
    TempMin,         // "TempMin"
    ProbeCalShare,   // "ProbeCal" of the other frame: ProbeCal in percent of the factory's
    Relay2Function,  // "Relay2Function", remote map only
    Filter,          // "SignalFilter", integral map only
    Hysteresis,      // "Hysteresis"
    GainMax,         // "GainMax"
    RecoverInc,      // "RecoverInc"
    AppType,         // "AppType": the row the window holds the application type in
    Gain,            // "Gain"
    Sensitivity,     // "Sensitivity": the row under the application type (Sensitivity or HiSpan)
    // Rows the window makes of others (their Label says so):
    VibratePower,    // row 12 of model 22, "VibratePower"
    CleanGainHigh,   // row 5 as "ClnGnHi"
    CleanGainLow,    // row 8 as "ClnGnLow"
    CleanTime,       // row 9 as "ClnTmr"
};

// The name of row `row` from its cells in the loaded table. Two rows of a map share the
// AddressName "ProbeCal" (the display frame's row 11 and the other frame's row 22), and the
// window copies the application type's row into row 12 for model 21: `row` tells these apart.
SwitchRow SwitchRowOf(int row, const QString& label, const QString& addressName);

}  // namespace vz::sw
