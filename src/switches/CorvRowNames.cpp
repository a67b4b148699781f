#include "switches/CorvRowNames.h"

namespace vz::sw {

SwitchRow SwitchRowOf(int row, const QString& label, const QString& addressName)
{
    // Rows the window has turned into others keep the AddressName of the row they were.
    struct Made {
        int row;
        const char* label;
        SwitchRow name;
    };
    static const Made kMade[] = {
        {5, "ClnGnHi", SwitchRow::CleanGainHigh},
        {8, "ClnGnLow", SwitchRow::CleanGainLow},
        {9, "ClnTmr", SwitchRow::CleanTime},
        {12, "VibratePower", SwitchRow::VibratePower},
    };
    for (const Made& m : kMade)
        if (row == m.row && label == QLatin1String(m.label))
            return m.name;

    // The rows' AddressNames in the parameter tables of the remote and the integral map; `row`
    // is the row a name belongs to where a map gives it to two rows, -1 where it is unique.
    struct Named {
        const char* addressName;
        int row;
        SwitchRow name;
    };
    static const Named kNamed[] = {
        {"RelayMode", -1, SwitchRow::RelayMode},
        {"ModeFlags", -1, SwitchRow::AutoManual},
        {"SwitchPoint", -1, SwitchRow::SwitchPoint},
        {"SwOn", -1, SwitchRow::SwitchOn},
        {"SwOff", -1, SwitchRow::SwitchOff},
        {"Delay", -1, SwitchRow::Delay},
        {"DelayOn", -1, SwitchRow::DelayOn},
        {"DelayOff", -1, SwitchRow::DelayOff},
        {"OnDivider", -1, SwitchRow::OnDivider},
        {"OffDivider", -1, SwitchRow::OffDivider},
        {"SpanSelect", -1, SwitchRow::SpanSelect},
        {"ProbeCal", 11, SwitchRow::CalLevel},
        {"ProbeCal", 22, SwitchRow::ProbeCalShare},
        {"ThreshDigit", -1, SwitchRow::Threshold},
        {"OperatingMode", -1, SwitchRow::OperatingMode},
        {"CommSpeed", -1, SwitchRow::CommSpeed},
        {"Protocol", -1, SwitchRow::Protocol},
        {"ProbeType", -1, SwitchRow::ProbeType},
        {"CalOffset", -1, SwitchRow::CalOffset},
        {"ProbeMin", -1, SwitchRow::LogMin},
        {"ProbeMax", -1, SwitchRow::LogMax},
        {"TempMax", -1, SwitchRow::TempMax},
        {"TempMin", -1, SwitchRow::TempMin},
        {"Relay2Function", -1, SwitchRow::Relay2Function},
        {"SignalFilter", -1, SwitchRow::Filter},
        {"Hysteresis", -1, SwitchRow::Hysteresis},
        {"GainMax", -1, SwitchRow::GainMax},
        {"RecoverInc", -1, SwitchRow::RecoverInc},
        {"AppType", -1, SwitchRow::AppType},
        {"Gain", -1, SwitchRow::Gain},
        {"Sensitivity", -1, SwitchRow::Sensitivity},
    };
    for (const Named& k : kNamed)
        if (addressName == QLatin1String(k.addressName) && (k.row < 0 || k.row == row))
            return k.name;
    return SwitchRow::None;
}

}  // namespace vz::sw
