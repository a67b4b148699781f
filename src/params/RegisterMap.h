#pragma once

// The instruments' fixed registers, command codes and guard values, and the
// rules that move addresses between register-map variants: the old and new
// register map, Ver2 mode and remote switch units. The program and the
// simulator both take their numbers from here. Plain C++, no Qt.

#include <cstdint>

namespace vz {

// ---------------------------------------------------------------------------
// Register-map variants

// A fixed register that sits elsewhere on the old register map.
struct MapVariant {
    uint16_t newMap;
    uint16_t oldMap;
    // The register on the map the unit uses (oldAmpSoftVer true: old map).
    constexpr uint16_t on(bool oldAmpSoftVer) const { return oldAmpSoftVer ? oldMap : newMap; }
};

// The identification reads six registers from register 1 and takes the new
// map when register 3 (bit 15 cleared) lies in 350..999, or register 5 (the
// model code) is 20 or more, 5 or 2.
inline constexpr uint16_t kNewMapVersionMin = 350;
inline constexpr uint16_t kNewMapVersionMax = 999;
constexpr bool UsesNewRegisterMap(uint16_t reg3, uint16_t reg5)
{
    const uint16_t version = static_cast<uint16_t>(reg3 & 0x7FFFu);
    return (version >= kNewMapVersionMin && version <= kNewMapVersionMax) || reg5 >= 20 || reg5 == 5 || reg5 == 2;
}

// A parameter row's register: column 15 (AddressDecNew) on the new map,
// column 2 (AddressDec) on the old map.
constexpr int32_t RowRegister(int32_t addressDec, int32_t addressDecNew, bool oldAmpSoftVer)
{
    return oldAmpSoftVer ? addressDec : addressDecNew;
}

// Ver2 mode off on the old map: Info screen rows (menu 10) above 249 sit six
// registers higher (250 becomes 256).
inline constexpr int kInfoMenu = 10;
inline constexpr int32_t kVer2ShiftAbove = 249;
inline constexpr int32_t kVer2Shift = 6;
constexpr int32_t Ver2AdjustedRegister(int menuNo, int32_t address, bool oldAmpSoftVer, bool ver2Mode)
{
    return (!ver2Mode && oldAmpSoftVer && menuNo == kInfoMenu && address > kVer2ShiftAbove) ? address + kVer2Shift
                                                                                            : address;
}

// A remote switch unit (register 5 read 20) has its switch sensor registers
// 400 higher. Resets, pause and unpause stay on RegCommand.
inline constexpr uint16_t kRemoteSwitchOffset = 400;
constexpr uint16_t SwitchSensorRegister(uint16_t reg, bool isRemoteSwitch)
{
    return isRemoteSwitch ? static_cast<uint16_t>(reg + kRemoteSwitchOffset) : reg;
}

// ---------------------------------------------------------------------------
// Identity (read by the identification from register 1, six registers)

inline constexpr uint16_t RegBrandCode = 0;       // high byte: brand code
inline constexpr uint16_t RegSerialNo = 1;        // amplifier serial number
inline constexpr uint16_t RegTypeWord = 2;        // new map: unit type word; low byte the status byte
inline constexpr uint16_t RegSoftVersion = 3;     // new map: version x 100; old map: low byte the status byte
inline constexpr uint16_t RegOldSoftVersion = 4;  // old map: version x 100; written: new device ID
inline constexpr uint16_t RegModelCode = 5;
inline constexpr uint16_t RegSubModel = 6;        // switch kind 21..26 when register 5 reads 20
inline constexpr uint16_t kIdentityFirst = RegSerialNo;
inline constexpr uint16_t kIdentityCount = 6;
inline constexpr uint16_t kRemoteSwitchModelCode = 20;

// ---------------------------------------------------------------------------
// Shared registers

inline constexpr uint16_t RegLowLevel = 12;       // mm; must stay above HiLevel
inline constexpr uint16_t RegHiLevel = 13;        // mm; must stay below LowLevel
inline constexpr uint16_t RegDisplayMode = 19;    // 0 flow, 1 volume
inline constexpr MapVariant RegAnalogMode{63, 25};
inline constexpr MapVariant RegCommSpeed{66, 29};
inline constexpr uint16_t RegProbeCal = 28;       // + kRemoteSwitchOffset on a remote switch
inline constexpr uint16_t RegFactProbeCal = 32;   // + kRemoteSwitchOffset on a remote switch
inline constexpr uint16_t RegProbeMin = 45;       // + kRemoteSwitchOffset; the log reset writes 65535
inline constexpr uint16_t RegProbeMax = 46;       // + kRemoteSwitchOffset; the log reset writes 0, first
inline constexpr uint16_t kProbeMinResetValue = 65535;
inline constexpr uint16_t kProbeMaxResetValue = 0;
inline constexpr uint16_t RegOperatingMode = 61;  // microwave switches (models 24, 25)
inline constexpr uint16_t RegUnitIndex = 64;      // volume or flow unit index
inline constexpr uint16_t RegCommand = 100;
inline constexpr uint16_t RegUnlock = 101;
inline constexpr uint16_t RegSensorNo = 103;      // 1 or 2
inline constexpr uint16_t RegPauseStatus = 113;   // from software version 5.14
inline constexpr uint16_t RegSensorDeviceId = 260;
inline constexpr uint16_t RegTestMode = 447;      // also GN4
inline constexpr uint16_t RegCableLength = 449;   // mm
inline constexpr MapVariant RegMapStatus{516, 362};
inline constexpr MapVariant RegMapCommand{517, 350};
inline constexpr uint16_t RegFlowMax = 2015;      // 32 bits, 2015 high word, 2016 low word
inline constexpr uint16_t RegControlFlags = 2024;
inline constexpr uint16_t RegClockNow = 2531;     // 4 registers
inline constexpr uint16_t kClockNowCount = 4;
inline constexpr uint16_t RegRtcRamRecord = 2563; // 16 registers
inline constexpr uint16_t kRtcRamRecordCount = 16;
inline constexpr uint16_t RegSensorFlashMark = 3840;
inline constexpr uint16_t RegFlashUnlock = 65024;

// Registers of single procedures.
inline constexpr uint16_t RegCalStatus = 106;        // switch calibration status; + kRemoteSwitchOffset on a remote switch
inline constexpr uint16_t RegCalMountStatus = 126;   // switch cal-mounting status
inline constexpr uint16_t RegRemoteCalCommand = 500; // cal mounting of a remote switch from the Output Adjustment window
inline constexpr uint16_t RegTemperature = 134;
inline constexpr uint16_t RegTempTrim = 34;          // switch temperature trim; + kRemoteSwitchOffset on a remote switch
inline constexpr uint16_t RegGwrTempTrim = 427;      // guided-wave radar temperature trim
// The guided-wave radar's set-up rows that hold a count out of 1250 (1250 is 0 %, 0 is 100 %):
// its map (kRadarMemMap) names them by these registers.
inline constexpr int32_t kRadarMemMap = 22;
// The switches' maps: the remote amplifier's and the acoustic-wave switch's, and the point-level
// switches'. Their "ModeFlags" rows (Auto or Manual) are bit 4 of their register.
inline constexpr int32_t kRemoteSwitchMemMap = 31;
inline constexpr int32_t kSwitchMemMap = 32;
inline constexpr int kAutoManualBit = 4;
inline constexpr uint16_t RegGwrSensitivity = 419;
inline constexpr uint16_t RegGwrDetectLevel = 421;
inline constexpr uint16_t RegGwrNoiseLevel = 422;

// TDR cable type: register 406, or 8 on a smart TDR unit. 0 = 4 mm, 1 = 8 mm.
inline constexpr uint16_t RegCableType = 406;
inline constexpr uint16_t RegSmartCableType = 8;
constexpr uint16_t CableTypeRegister(bool smartTdr) { return smartTdr ? RegSmartCableType : RegCableType; }
inline constexpr uint16_t kCable4mm = 0;
inline constexpr uint16_t kCable8mm = 1;

// Bits of RegPauseStatus.
inline constexpr int kPauseStatusPausedBit = 15;
inline constexpr int kPauseStatusHardwareBit = 14;
inline constexpr int kPauseStatusCalibrationBit = 13;

// Bits of RegControlFlags.
inline constexpr int kControlOffsetProgramBit = 0;
inline constexpr int kControlQuickStartChangedBit = 3;

// Bit of RegTestMode set for the digital cal mounting.
inline constexpr int kTestModeDigitalCalBit = 2;

// Codes of RegMapCommand.
inline constexpr uint16_t kMapCmdAutoTrim = 2;
inline constexpr uint16_t kMapCmdMapping = 8;
inline constexpr uint16_t kMapCmdSensorReset = 4;
inline constexpr int kMapCmdDigitiseBit = 6;
inline constexpr int kMapCmdDigitiseDoneBit = 13;      // set by the unit when digitising succeeded
inline constexpr uint16_t kMapCmdCableCalibration = 32;
inline constexpr uint16_t kMapCmdDigitalCalMounting = 2;

// Switch calibration status words (RegCalStatus, RegCalMountStatus).
inline constexpr uint16_t kSwitchCalBusy = 2;
inline constexpr int kSwitchCalMountOkBit = 11;   // bit B: cal mounting succeeded
inline constexpr int kSwitchCalDoneBit = 13;      // bit D: an error in cal mounting, success in probe calibration
// RegMapStatus is pulsed by writing its value plus this.
inline constexpr uint32_t kMapStatusPulseOffset = 36863;

// The open-channel flow transmitter stores its flow unit index + 37 in RegUnitIndex.
inline constexpr int32_t kFlowTransmitterModel = 8;
inline constexpr int32_t kFlowTransmitterUnitOffset = 37;
constexpr int32_t UnitIndexRegisterValue(int32_t modelCode, int32_t unitIndex)
{
    return modelCode == kFlowTransmitterModel ? unitIndex + kFlowTransmitterUnitOffset : unitIndex;
}

// ---------------------------------------------------------------------------
// Command codes of RegCommand

inline constexpr uint16_t CmdRun = 0;                     // unpause
inline constexpr uint16_t CmdPause = 256;
inline constexpr uint16_t CmdPauseForTable = 768;         // before a volume-table write
inline constexpr uint16_t CmdStoreTable = 8448;           // after a table write
inline constexpr uint16_t CmdStoreClock = 8458;           // after a clock or time write
inline constexpr uint16_t CmdRestartTransmitter = 32768;
inline constexpr uint16_t CmdRestartTransducer = 1;
inline constexpr uint16_t CmdResetAmplifier = 2048;
inline constexpr uint16_t CmdResetSensor = 4;             // switch models 20 to 25
inline constexpr uint16_t CmdMappedData = 16;             // 0 ends it
inline constexpr uint16_t CmdSwitchCalibration = 4096;

// ---------------------------------------------------------------------------
// Service registers: output-current and temperature trims, restart levels, the unit's error
// code, the field-unit probe and the fieldbus gateway module.

inline constexpr uint16_t RegTrim4mA = 23;            // output 1, 0.25 uA a count
inline constexpr uint16_t RegTrim20mA = 24;
inline constexpr uint16_t RegTrim4mA2 = 26;           // output 2 (models 1 and 19)
inline constexpr uint16_t RegTrim20mA2 = 27;
// The transmitter's temperature trim (count 3200..3500); RegTempTrim above is the switch's.
inline constexpr MapVariant RegTxTempTrim{453, 278};
inline constexpr uint16_t RegTdrTempTrim = RegGwrTempTrim;
inline constexpr MapVariant RegRestartLevel{717, 363};
inline constexpr uint16_t RegErrorId = 104;           // read together with RegErrorNumber
inline constexpr uint16_t RegErrorNumber = 105;
inline constexpr uint16_t RegFieldId = 20502;         // answered by a unit in calibration mode

// Restart codes: 32768 and 1 go to RegCommand, the level-2 and level-3 codes to RegRestartLevel.
// The two level codes are chosen (the instrument's own codes are not known here).
inline constexpr uint16_t CmdRestartSensorLevel2 = 0x0202;  // chosen
inline constexpr uint16_t CmdRestartSensorLevel3 = 0x0303;  // chosen

// Fieldbus gateway module registers, reached at 57600 baud; the transmitter's communication
// type (0 Modbus, 1 HART, 2 ProfiBus, 3 DeviceNet) at 19200 baud.
inline constexpr uint16_t RegGwSciSpeed = 20494;
inline constexpr uint16_t RegGwFbInSscSize = 24581;
inline constexpr uint16_t RegGwFbInSciSize = 24583;
inline constexpr uint16_t RegGwSciInConfig = 24600;
inline constexpr uint16_t RegGwModuleMode = 20481;
inline constexpr MapVariant RegCommType{65, 27};
inline constexpr uint16_t kCommTypeProfiBus = 2;
inline constexpr uint16_t kCommTypeDeviceNet = 3;
inline constexpr uint16_t kGwSciSpeedValue = 5;
inline constexpr uint16_t kGwFbInSscSizeValue = 0;
inline constexpr uint16_t kGwFbInSciSizeValue = 18;
inline constexpr uint16_t kGwSciInConfigValue = 32;
inline constexpr uint16_t kGwModuleModeValue = 1;

// ---------------------------------------------------------------------------
// Live measurement block, echo list and linearisation table

struct RegisterBlock {
    uint16_t start;
    uint16_t count;
};

inline constexpr RegisterBlock kDiagBlockFlow{120, 21};     // model 8
inline constexpr RegisterBlock kDiagBlockDual{117, 27};     // model 19; model 1 from version 374 (window's condition)
inline constexpr RegisterBlock kDiagBlockSwitch{121, 33};   // models 20 to 26
inline constexpr RegisterBlock kDiagBlockDefault{123, 21};  // all other models
inline constexpr uint16_t kTankViewBlockCount = 4;
inline constexpr uint16_t RegLiveBlock = 123;
inline constexpr uint16_t RegLiveBlockVer2 = 523;
inline constexpr uint16_t RegLiveBlockSwitch = 122;

// The tank view's live block: 122 for the switch models 20 to 25, else 523
// in Ver2 mode, else 123; four registers.
constexpr uint16_t TankViewBlockStart(int32_t modelCode, bool ver2Mode)
{
    if (modelCode >= 20 && modelCode <= 25)
        return RegLiveBlockSwitch;
    return ver2Mode ? RegLiveBlockVer2 : RegLiveBlock;
}

inline constexpr uint16_t RegEchoBase = 155;
inline constexpr uint16_t RegEchoBaseVer2 = 700;
inline constexpr uint16_t kEchoRegisters = 5;          // per echo
inline constexpr uint16_t kEchoSecondPartOffset = 105; // second part starts at base + 105
inline constexpr uint16_t kEchoSecondPartCount = 55;
constexpr uint16_t EchoBase(bool ver2Mode) { return ver2Mode ? RegEchoBaseVer2 : RegEchoBase; }
inline constexpr uint16_t RegEchoCount = 89;           // how many echoes the unit reports (10 or 20; 3 or 16 on model 11)

// Registers of the live block that the diagnostics window decodes (fixed wherever the block starts).
inline constexpr uint16_t RegLowPoint = 123;           // output 1: distance of its 4 mA point
inline constexpr uint16_t RegHighPoint = 124;          // output 1: distance of its 20 mA point
inline constexpr uint16_t RegLiveDistance = 125;       // the measured distance
inline constexpr uint16_t RegRelayBits = 126;          // bit 9: relay 1 on
inline constexpr int kRelayOnBit = 9;
inline constexpr uint16_t RegWindowStart = 139;        // echo window positions of the echo picture
inline constexpr uint16_t RegWindowEnd = 140;

// The switch family's live block (121 to 153) and switch points.
inline constexpr uint16_t RegSwitchState = 121;        // the switch's state word
inline constexpr uint16_t RegSwitchPercent = 122;      // switch output, tenths of a percent
inline constexpr uint16_t RegSwitchChangeCount = 135;  // rises when a switch point is written
inline constexpr uint16_t RegSwitchMeasureCount = 143; // rises with every measurement
inline constexpr uint16_t RegSwitchOnPoint = 35;       // + kRemoteSwitchOffset on a remote unit other than kind 26
inline constexpr uint16_t RegSwitchOffPoint = 36;

// Settings the diagnostics window reads once while the window is loaded.
inline constexpr uint16_t RegLow2 = 10;                // second channel: 4 mA point
inline constexpr uint16_t RegHi2 = 11;                 // second channel: 20 mA point
inline constexpr uint16_t RegAppType2 = 70;
inline constexpr uint16_t RegFlowMargin = 457;
inline constexpr MapVariant RegMapUsed{457, 276};

// Volume read-outs: percentages at the Hi and Low levels, the current one (hundredths of a percent).
inline constexpr uint16_t RegVolPctHi = 4157;
inline constexpr uint16_t RegVolPctLow = 4097;
inline constexpr uint16_t RegVolPct = 122;

// Linearisation table write area: 31 points, level at 155 + 2i, volume at 156 + 2i.
inline constexpr uint16_t RegTableWrite = 155;
inline constexpr int kTablePoints = 31;
constexpr uint16_t TableWriteLevelRegister(int point) { return static_cast<uint16_t>(RegTableWrite + 2 * point); }
constexpr uint16_t TableWriteVolumeRegister(int point) { return static_cast<uint16_t>(RegTableWrite + 1 + 2 * point); }
inline constexpr uint16_t RegTableFsv = 217;           // 32 bits: 217 high word, 218 low word

// Read-back: level at 4096 + 2i, volume at 4097 + 2i, full-scale value at 4158 (high) and 4159.
inline constexpr uint16_t RegTableReadBack = 4096;
inline constexpr uint16_t kTableReadBackCount = 64;
inline constexpr uint16_t RegTableReadBackFsv = 4158;
constexpr uint16_t TableReadLevelRegister(int point) { return static_cast<uint16_t>(RegTableReadBack + 2 * point); }
constexpr uint16_t TableReadVolumeRegister(int point) { return static_cast<uint16_t>(RegTableReadBack + 1 + 2 * point); }

// A value wider than 16 bits spans two registers, most significant word first.
struct WordPair {
    uint16_t high;
    uint16_t low;
};
constexpr WordPair SplitWords(uint32_t value)
{
    return {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFFu)};
}
constexpr uint32_t JoinWords(uint16_t high, uint16_t low)
{
    return (static_cast<uint32_t>(high) << 16) | low;
}

// ---------------------------------------------------------------------------
// Open-channel flow transmitter (model 8): the first relay's totaliser reset value and the
// logged-data block

// The totaliser set point of relay 1: 64 bits in four registers, most significant word first,
// in 0.0001 m3.
inline constexpr uint16_t RegRelayTotaliserSetPoint = 2017;

// The unit's log of extremes and watchdog events, read in one request. Every time and date byte
// is BCD. The records, as offsets from RegLoggedData:
//   temperature (4 registers): +0 tenths of a kelvin; +1 seconds (high byte), minutes (low);
//     +2 hours, day; +3 month, year
//   flow (5 registers): +0, +1 the flow in 0.0001, high word first; +2 seconds, minutes;
//     +3 hours, day; +4 month, year
//   24-hour flow extreme (4 registers): +0, +1 the flow, high word first; +2 seconds, minutes;
//     +3 hours (high byte; the low byte is not used)
//   watchdog event (3 registers): +0 seconds, minutes; +1 hours, day; +2 month, year
inline constexpr uint16_t RegLoggedData = 3000;
inline constexpr uint16_t kLoggedDataCount = 56;
inline constexpr uint16_t kLoggedTempMin = 0;
inline constexpr uint16_t kLoggedTempMax = 4;
inline constexpr uint16_t kLoggedFlowMin = 8;
inline constexpr uint16_t kLoggedFlowMax = 13;
inline constexpr uint16_t kLoggedFlow24Min = 18;
inline constexpr uint16_t kLoggedFlow24Max = 22;
inline constexpr uint16_t kLoggedWatchDog = 26;
inline constexpr uint16_t kLoggedWatchDogRegisters = 3;
inline constexpr uint16_t kLoggedWatchDogEvents = 10;
static_assert(kLoggedWatchDog + kLoggedWatchDogRegisters * kLoggedWatchDogEvents == kLoggedDataCount);

// ---------------------------------------------------------------------------
// Guard values (16 bits each). The table writes and the clock writes unlock
// with different codes; the unit then reads back the ready value.

inline constexpr uint16_t kUnlockTableCode = 0x5AC3;
inline constexpr uint16_t kUnlockClockCode = 0x3C5A;
inline constexpr uint16_t kUnlockReadyValue = 0x00A5;
inline constexpr uint16_t kSensorFlashMarker = 0xB00C;  // RegSensorFlashMark while the sensor can be programmed
inline constexpr uint8_t kFnFlashUnlock = 0x55;         // vendor function code of the flash-unlock request
inline constexpr uint16_t kFlashUnlockValue = 0xE71D;   // its guard value, sent to RegFlashUnlock

static_assert(kUnlockTableCode != kUnlockClockCode, "the two unlock codes must differ");
static_assert(SplitWords(70000).high == 1 && SplitWords(70000).low == 4464);

} // namespace vz
