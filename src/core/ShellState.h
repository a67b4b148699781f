#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <optional>

namespace vz {

// The main window's status-bar panels: panel 1 ("Status") carries progress and outcome texts,
// the "Connection" panel the connection state and the traffic count, the "Count" panel the
// count of good polls (glOkCount).
inline constexpr int kPanelStatus = 1;
inline constexpr int kPanelConnection = 2;
inline constexpr int kPanelCount = 3;
inline constexpr int kPanelTotal = 3;

// The identity of the connected unit, as the identification and the Info
// screen fill it.
struct DeviceIdentity {
    int32_t ModelCode = -1;        // -1 before an identification and after a disconnect
    int32_t SubModel = 0;          // register 6: the switch kind of a remote switch amplifier
    float SoftVersion = 0.0f;      // software version x 100, as read
    bool oldAmpSoftVer = false;    // the unit uses the old register map
    bool LongRange = false;        // the main window's long-range flag (status byte bit 1)
    uint16_t TypeWord = 0;         // the type word as the Info screen last read it
    // The transducer's frequency in kHz as the Info screen last read it from this unit (-1: not
    // read since the identification); 151 marks the sonar-series sensor.
    int32_t TxFrequency = 0;
    // The transducer kind (register 405) as the Info screen read it from this unit; -1: not read
    // since the identification. Models 0 and 4 check it against the amplifier.
    int32_t SensorKind = -1;
    int32_t SensorNo = 0;
    QString SerialNo;              // the amplifier's serial number as the Info screen read it; empty: not read
    int32_t BrandCode = 0;
    QString BrandName;
    QString CableTypeText;
    bool gbSmartTdr = false;       // a smart radar unit (status byte bit 6, model 11): cable type in register 8
    bool DualSensorMode = false;
    int16_t DisplayMode = -1;      // register 19 of a model-0 unit; -1: not read
    bool modelChanged = false;     // the main window's model-changed flag
    // The max cells (column 9) of rows 0 to 18 of menus 0 to 11 of the current parameter table
    // hold the long-range x 4. A fresh copy of a stored table never does.
    bool maxScaledForLongRange = false;
};

// The unit's whole identity as the rows of the parameter windows depend on it: a row's label,
// list, register, conversion and write rule follow from these, and change when any of them does.
struct RowsIdentity {
    int32_t model = -1;
    int32_t subModel = 0;
    float softVersion = 0.0f;
    bool oldMap = false;
    bool remote = false;
    bool longRange = false;
    int32_t txFrequency = 0;          // the transducer's frequency as the Info screen last read it
    float sensorSoftVersion = -1.0f;  // the sensor's version as the Info screen last read it
    bool smartTdr = false;            // a smart radar: its cable type lies in another register
    bool operator==(const RowsIdentity&) const = default;
};

// Where error entries of the program log go. The log itself belongs to the
// main window; until it is open, isOpen() is false and nothing is written.
class ProgramLogSink {
public:
    virtual ~ProgramLogSink() = default;
    virtual bool isOpen() const = 0;
    virtual void printLine(const QString& text) = 0;
};

// State the main window owns and every subsystem reads: the device in use,
// the open windows, the folders and the device identity. One instance for
// the program; tests reset it.
struct ShellState {
    static constexpr int kWindowCount = 51;

    int32_t glDeviceID = 1;                       // Modbus unit address in use
    int32_t glSelectedSensorNo = -1;              // register 103 as last read or written; -1 not read
    int16_t giProtocolID = 0;                     // 1 while the link modem itself is addressed
    std::array<uint8_t, kWindowCount> gFormOpen{}; // non-zero while window n is loaded
    uint8_t gbyCommType = 0;                      // connection type 0 to 5
    uint8_t gbyVer2Mode = 0;
    int16_t giCheckIsPaused = 1;
    uint8_t gbyEditionCode = 10;                  // this build's edition
    QString gsCompanyName;                        // the company behind the edition, for texts that name it
    QString gsBaseDir;                            // start folder (data folder)
    QString gsUserDir;                            // the folder the program started in: the user's files go there
    QString gsInfoDir;                            // folder of the Info database
    int16_t giInfoFilePath = 0;
    int32_t glClientID = 1;
    int32_t glSiteID = 1;
    QList<QVariantList> gvTagTable;               // device rows of the current site
    std::array<int16_t, 10> giSettingFormNos{10, 0, 1, 2, 3, 4, 10000, 10000, 10000, 10000};
    QList<std::array<int32_t, 2>> glDeviceIdTable; // device ID, pause kind
    bool connected = false;                       // the first toolbar button reads "Disconnect"
    uint8_t chkYQRDCMDLOG = 0;                    // "VellLink: Read SD Data" (hidden); 1: reads are SD-card block reads
    DeviceIdentity identity;
    ProgramLogSink* programLog = nullptr;         // not owned

    // ---- The main window's Load fills these from section "Properties" (key names in quotes).
    uint8_t gbyAccessPriority = 0;                // "AccessPriority": access level 0 to 8
    QString gsPassword;                           // "Password": the stored credential (a salted hash), never the clear text
    int32_t glTCPServerPortNo = 1000;             // "TCPServerPortNo"
    int32_t glTCPServerTimeout = 60;              // "TCPServerTimeout", seconds
    int16_t giDialMode4VellLink = 1;              // "DialMode4VellLink"
    QString gsHostName;                           // "HostName", blank-padded to 16 characters, never cut
    QString gsPhoneNo;                            // "PhoneNo", exactly 36 characters
    QString gsModemNo;                            // "ModemNo"
    QString gsModemPW;                            // "ModemPW"
    QString gsDialNumber;                         // "DialNumber"
    uint8_t gbyDialupFreq = 0;                    // "DialupFreq"
    uint8_t gbyDialupDuration = 0;                // "DialupDuration"
    QString gsTankDBPath;                         // "TankDBPath"
    int16_t giCommPort = 1;                       // "CommPort"
    QString gsCommPortName;                       // "CommPortName": the serial port's system name; empty: from giCommPort
    QString gsRemotePortNumber = QStringLiteral("502"); // "RemotePortNumber"
    int32_t glModemSetupTime = 10000;             // "ModemSetupTime", ms
    QString gsCommSettings = QStringLiteral("19200,N,8,1"); // "Settings": the serial port's settings text
    QString gsSensorPortSettings;                 // the probe logger's port settings
    int16_t giComRange = 12;                      // "ComRange"
    std::array<QString, 16> gsModemIni{};         // "ModemIni0" to "ModemIni15"
    bool gbIniB4Connect = false;                  // "iniB4Connect"
    double gdGPRSConPeriod = 0.5;                 // "GPRSConPeriod", hours
    double gdModemConPeriod = 0.5;                // "ModemConPeriod", hours
    int16_t giNoOfReDial = 3;                     // "NoOfReDial"
    // The service switch: "ServiceTools" not 0, or the start option "--service-tools". With it,
    // access level 8 offers the service controls (the "SD Card" button).
    bool gbServiceTools = false;

    // ---- Run state of the main window and the windows it coordinates.
    uint8_t ActiveFrmNo = 0;                      // window activated last (owns polling); 255 while the options dialog loads
    bool gbSplashDone = false;                    // the splash window's timer has fired
    bool gbSkipIdChange = false;                  // the next device-ID change only takes the new ID
    bool gbOldFwMsgShown = false;
    bool infoRecordsUnavailableSaid = false;     // a box has said that the Info database's records are not available
    bool gbDataLogOpen = false;
    bool blDiagActivated = false;                 // the diagnostics window may poll
    bool gbViewActivated = false;                 // the tank view may poll
    int32_t ProbeCal = -1;
    int32_t FactProbeCal = -1;
    int32_t glChartLastY = 0;
    int32_t glChartX = 0;
    int16_t giChartStep = 10;
    int32_t glOkCount = 0;
    int32_t glFailCount = 0;
    int32_t gbyLastTagIndex = 0;                  // entries of the device-ID list - 1 (wider than a byte: a site may hold more than 256 devices)
    QList<QVariantList> gvListRows;               // rows of the client, site or device list read last: [row][column]
    QString mainTag;                              // the main window's Tag: mode of the saved-settings window ("Save", "Load", ...)
    QString exportLoadTag;                        // the Tag of the saved-settings window's Load button: "Load" while its restore runs
    int32_t windowsModel = -1;                    // the model the open parameter screens were loaded for (-1: none)
    std::optional<RowsIdentity> rowsBuiltFor;     // the identity the rows of the open parameter screens were built for

    // The program's one instance.
    static ShellState& instance();
    // Back to the state at start (tests).
    static void reset();
};

inline ShellState& shell() { return ShellState::instance(); }

// The Load mark the set-up windows read when they load: the saved-settings window is open and
// a restore started by its Load button runs.
inline bool SavedSettingsLoadMark()
{
    return shell().gFormOpen[40] != 0 && shell().exportLoadTag == QLatin1String("Load");
}

} // namespace vz
