#pragma once

// The main window's toolbar as the window defines it: eight buttons with Key, caption, tool
// tip and design state, and the drop-down items of "Setup", "Flash" and "Report" in their
// order. Items are reached by Key; hidden items keep their places. Also the names of the
// other controls whose visibility the access-level and model rules switch.

#include <array>

namespace vz {

struct ToolbarButtonDesign {
    const char* caption;
    const char* key;
    const char* toolTip;
    bool enabled;
    bool shown;
};

inline constexpr std::array<ToolbarButtonDesign, 8> kToolbarButtons{{
    {"Connect", "Connect", "Enable Communication", true, true},
    {"Device ID", "Device ID", "", true, true},
    {"Setup", "Parameters", "Connect to Parameters", true, true},
    {"Diag", "Diagnostic", "Play Back Diagnostic", false, true},
    {"Sonar", "Diagnostic2", "", false, false},
    {"NetView", "TankView", "Tank Summary View", false, true},
    {"Flash", "Flash", "Software Programing Only", false, true},
    {"Report", "Report", "Display report for Current Settings", true, true},
}};

struct ToolbarItemDesign {
    const char* text;
    const char* key;
    bool shown;
};

inline constexpr std::array<ToolbarItemDesign, 11> kSetupItems{{
    {"Info Screen", "InfoScreen", true},
    {"Quick Start", "QuickStart", true},
    {"Output Adjust", "OutputAdjust", true},
    {"Tx Setup", "TxSetup", true},
    {"Tracking", "Tracking", true},
    {"Factory", "Factory", true},
    {"Calibrate", "Calibrate", false},
    {"ID Search", "IDSearch", true},
    {"Adv Functions", "AdvFunctions", true},
    {"Volume", "Volume", true},
    {"Flow", "Flow", true},
}};
inline constexpr std::array<ToolbarItemDesign, 5> kFlashItems{{
    {"Transmitter (Amp)", "Transmitter", true},
    {"Sensor (Tx or Probe)", "Transducer", true},
    {"CBFile", "CBFile", false},
    {"IBFile", "IBFile", false},
    {"ID Search", "IDSearch", false},
}};
inline constexpr std::array<ToolbarItemDesign, 4> kReportItems{{
    {"Preview Current Setup", "PreCurrentSetup", true},
    {"Save Current Setup", "SaveCurrentSetup", false},
    {"Preview Stored Setup", "PreviewSetup", true},
    {"Preview Stored Map", "PreviewMap", true},
}};

// The register test panel (service tools): buttons cmdTest0 to cmdTest4 with their captions,
// then its labels and fields, the output box and the logger's "Stop Logging" check box.
inline constexpr std::array<const char*, 5> kTestButtonCaptions{"Read", "Write", "ReadByte", "VEZ LOG", "ADC Test"};
inline constexpr std::array<const char*, 13> kRegisterTestPanel{
    "cmdTest0", "cmdTest1", "cmdTest2", "cmdTest3",    "cmdTest4", "lblData",
    "lblAddr",  "lblNoOfRegs", "txtData", "txtAddr", "txtNoOfRegs", "txtData2", "chkStopLog"};

} // namespace vz
