#include "shell/MainShell.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "platform/system/ProgramEnding.h"
#include "core/UnitTables.h"
#include "core/UnitUndo.h"
#include "db/ReferenceData.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/windows/Prompts.h"
#include "platform/system/SettingsStore.h"
#include "platform/windows/StatusSink.h"
#include "reports/classReport.h"
#include "shell/LaterServices.h"
#include "shell/MainSettings.h"
#include "shell/ControlRules.h"
#include "shell/Identification.h"
#include "shell/MainTitle.h"
#include "shell/ProgressWindow.h"
#include "shell/SetupFormsOpener.h"
#include "core/ShellState.h"
#include "shell/Version.h"

#include <QDebug>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <climits>
#include <cmath>

namespace vz {

MainView::~MainView() = default;

namespace {

QPointer<MainShell> currentShell;

const QString kMainShellCrLf = QStringLiteral("\r\n");
const QString kMainShellAppTitle = QStringLiteral("VozedadUZ");
constexpr double kFeetPerMetre = 3.28084;
constexpr int kErrInvalidIndex = 381;  // invalid property array index
constexpr int kErrInvalidValue = 380;  // invalid property value
constexpr int kErrFileNotFound = 53;
constexpr int kErrPathFileAccess = 75;

// The windows the Unload closes, in its order: Quick Start, Info, Output
// Adjustment, Transducer Set-up, Tracking, Factory, diagnostics, tank view.
constexpr std::array<int, 8> kWindowsClosedAtUnload{0, 10, 1, 2, 3, 4, 5, 11};

int32_t clampToInt32(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

MainShell::MainShell(MainView& view, SettingsStore& settings, const AppFolders& folders)
    : view_(view)
    , settings_(settings)
    , folders_(folders)
{
    currentShell = this;
    // The controls every exchange goes through.
    core().MSComm1 = &port_;
    core().Winsock1 = &socket_;
    shell().programLog = &log_;

    // The three shared timers in their design states.
    timerRec_.setSingleShot(true);
    tmrWait_.setSingleShot(true);
    tmrWait_.setInterval(0);
    tmrChkConnStatus_.setInterval(10000);
    connect(&tmrChkConnStatus_, &ClockTimer::timeout, this,
            [] { ConnectionCommands::instance().tmrChkConnStatus_Timer(); });
    tmrChkConnStatus_.start();

    ProgressWindow::setMainGeometry([this] { return view_.geometryTwips(); });
    // The "Time out:" box follows every change of the reply time-out choice.
    SetReplyTimeoutShown(this, [this](uint8_t index) { view_.showTimeOutIndex(index); });

    // The identification, unless another was installed before (tests).
    identification_ = std::make_unique<Identification>();
    if (UnitIdentification* previous = UnitIdentification::setInstance(identification_.get()))
        UnitIdentification::setInstance(previous);

    // OpenSetupForms, for the saved-settings capture.
    setupForms_ = std::make_unique<SetupFormsOpener>(view_);
}

MainShell::~MainShell()
{
    if (core().MSComm1 == &port_)
        core().MSComm1 = nullptr;
    if (core().Winsock1 == &socket_)
        core().Winsock1 = nullptr;
    if (shell().programLog == &log_)
        shell().programLog = nullptr;
    ProgressWindow::setMainGeometry({});
    SetReplyTimeoutShown(this, {});
    setupForms_.reset();
    if (currentShell == this)
        currentShell = nullptr;
}

MainShell* MainShell::current()
{
    return currentShell.data();
}

void MainShell::setLogClock(ProgramLog::Now now)
{
    logNow_ = now;
    log_.setClock(std::move(now));
}

QDateTime MainShell::logNow() const
{
    return logNow_ ? logNow_() : QDateTime::currentDateTime();
}

// The program log's entry of a failing statement of the Load.
QString MainShell::loadErrorEntry(int step, int errNo, const QString& description)
{
    return FormatErrorLogText(StatusSink::instance().panelText(kPanelStatus), QStringLiteral("Main"),
                              QStringLiteral("FormLoad"), QStringLiteral("in line %1").arg(step), errNo, description);
}

// A failing statement of the Load: the error entry goes to the program log
// when it is open; nothing is shown, and the Load goes on.
void MainShell::loadError(int step, int errNo, const QString& description)
{
    PrintToProgramLog(loadErrorEntry(step, errNo, description));
}

void MainShell::openProgramLog()
{
    // The current folder, or the user's data folder when that cannot be written.
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!log_.open(QDir::currentPath(), fallback, kVersionRevision))
        ShowStatus(0, log_.errorText());
}

MainShell::LoadResult MainShell::Form_Load()
{
    loadAccessAndLog();
    loadStartState();
    loadWindowLayout();
    const bool infoUsable = loadInfoDatabase();
    loadUnitsAndTimings();
    loadPortKeys();
    loadDeviceIdList(infoUsable);
    if (!loadParameterTables())
        return LoadResult::EndProgram;
    loadModemKeysAndLists();
    loadEditionControls();
    buildDeviceIdTable();
    return LoadResult::Loaded;
}

void MainShell::enterLoadStep(int n)
{
    loadStep_ = n;
    if (loadTrace)
        loadTrace(n);
}

// Errors of reading a setting go to the program log under the step that reads it.
std::function<void(int errNo, const QString& description)> MainShell::loadErrorSink()
{
    return [this](int errNo, const QString& description) { loadError(loadStep_, errNo, description); };
}

SettingsReader MainShell::loadProperties()
{
    return SettingsReader(settings_, QString::fromLatin1(kPropertiesSection), loadErrorSink());
}

// Steps 1 and 2.
void MainShell::loadAccessAndLog()
{
    ShellState& sh = shell();

    // 1. Access level and stored password. The log opens only once the level is known, so
    //    what goes wrong here is held and logged at step 2.
    enterLoadStep(1);
    QStringList heldEntries;
    {
        const auto hold = [&heldEntries](int errNo, const QString& description) {
            heldEntries << loadErrorEntry(1, errNo, description);
        };
        const StartAccess access = ReadAccessPriority(settings_, sh.gbyEditionCode, hold);
        sh.gbyAccessPriority = access.level;
        sh.gsPassword = access.credential;
    }

    // 2. The program log, above access level 5 only.
    enterLoadStep(2);
    if (sh.gbyAccessPriority > 5)
        openProgramLog();
    for (const QString& entry : std::as_const(heldEntries))
        PrintToProgramLog(entry);
    // A settings file that could not be read: the port, device and access settings shown are
    // defaults, and nothing will be saved over the file. Said once, here, with what to do.
    if (settings_.couldNotRead()) {
        loadError(2, kErrPathFileAccess, settings_.errorText());
        Prompts::instance().message(settings_.errorText(), Prompts::OKOnly, Prompts::Exclamation, kMainShellAppTitle);
    }
}

// Steps 3 to 9: the state before any unit is identified.
void MainShell::loadStartState()
{
    ShellState& sh = shell();
    CoreState& co = core();

    // 3. No device identified yet.
    enterLoadStep(3);
    sh.gbSkipIdChange = false;
    sh.gbDataLogOpen = false;
    co.gbRdSDCard = false;
    co.gbTimeOut = true;
    sh.identity.ModelCode = -1;
    sh.ProbeCal = -1;
    sh.FactProbeCal = -1;
    co.glDiagFlags = -1;

    // 4. The link server's end line; no socket error yet.
    enterLoadStep(4);
    mbyServerEndLine = QByteArray("-1\r\n");
    ConnectionServices::instance().setLastSockError(0);

    // 5. Sensor selector, the window's Tag, the modem-lost time.
    enterLoadStep(5);
    view_.initSensorSelector({QStringLiteral("1"), QStringLiteral("2")});
    sh.mainTag.clear();
    co.msModemLostSince.clear();

    // 6. Toolbar and menus without an identified model.
    enterLoadStep(6);
    view_.setComponentVisibleStatus();

    // 7. Firmware-version and application-type tables (results not examined).
    enterLoadStep(7);
    LoadFirmVersions();
    dbState().gvAppTypeTable = {QVariantList(DbState::kAppTypeColumns)};
    LoadAppTypes();

    // 8. Network header, link-server exchange flags, the saved-settings windows.
    enterLoadStep(8);
    co.gbyTcpHeader[5] = 6;
    co.mblNetSent = false;
    co.mblNetComplete = false;
    sh.giSettingFormNos = {10, 0, 1, 2, 3, 4, 10000, 10000, 10000, 10000};

    // 9. The report object; creating it runs no code of its own.
    enterLoadStep(9);
    report_ = std::make_unique<classReport>();
}

// Steps 10 to 15.
void MainShell::loadWindowLayout()
{
    ShellState& sh = shell();
    const auto sink = loadErrorSink();

    // 10. Window position (section "Settings").
    enterLoadStep(10);
    const WindowPosition pos = ReadWindowPosition(settings_, sink);
    view_.setWindowPosition(pos.leftTw, pos.topTw, pos.heightTw);

    // 11, 12. Progress bar and device-ID list.
    enterLoadStep(11);
    view_.placeProgressBar();
    enterLoadStep(12);
    view_.placeDeviceIdList();

    // 13. The display mode is not read yet.
    enterLoadStep(13);
    SetDisplayMode(-1);

    // 14. Edition branding.
    enterLoadStep(14);
    const QString brandingProblem = view_.applyBranding(currentEdition(), sh.gsBaseDir);
    if (!brandingProblem.isEmpty())
        loadError(14, kErrFileNotFound, brandingProblem);

    // 15. Chart and poll counters.
    enterLoadStep(15);
    sh.glChartLastY = 0;
    sh.giChartStep = 10;
    sh.glChartX = 0;
    sh.glOkCount = 0;
    sh.glFailCount = 0;
}

// Steps 16 and 17. Whether the Info database passed its check: one that did not has been
// reported once, with the file and what to do, and is not read again during the Load.
bool MainShell::loadInfoDatabase()
{
    ShellState& sh = shell();

    // 16. The Info database folder.
    enterLoadStep(16);
    chooseInfoFolder();

    // 17. The Info database (created on first run).
    enterLoadStep(17);
    // Whether the Info database passed its check: one that did not has been reported once,
    // with the file and what to do, and is not read again during the Load.
    bool infoUsable = true;
    {
        const DatabaseCheck info = openInfoDatabase(sh.gsInfoDir, QDir(sh.gsInfoDir) == QDir(folders_.info)
                                                                      ? DatabaseFiles::InfoFolderKind::Own
                                                                      : DatabaseFiles::InfoFolderKind::Shared);
        if (!info.infoError.isEmpty()) {
            infoUsable = false;
            reportDatabaseProblems(info, Prompts::instance());
            loadError(17, 3704, info.infoError);
        } else if (!info.infoReadOnly.isEmpty()) {
            reportDatabaseProblems(info, Prompts::instance());
            PrintToProgramLog(info.infoReadOnly);
        }
    }
    return infoUsable;
}

// Steps 18 to 20.
void MainShell::loadUnitsAndTimings()
{
    CoreState& co = core();
    const auto sink = loadErrorSink();
    const SettingsReader props = loadProperties();

    // 18. Connection keys, then the distance factor.
    enterLoadStep(18);
    readConnectionKeys();

    // 19. Display units.
    enterLoadStep(19);
    SetTimeUnit(props.int16(QStringLiteral("TimeUnitIndex"), 0));
    SetVolumeUnit(props.int16(QStringLiteral("VolUnitIndex"), 0));
    SetTotalUnit(props.int16(QStringLiteral("TotalUnitIndex"), 0));
    // "DistUnitIndex" goes to SetDistUnit, which the register core does not offer yet.
    props.int16(QStringLiteral("DistUnitIndex"), 1);

    // 20. Poll cycle and reply time-out.
    enterLoadStep(20);
    {
        const QString cycle = props.text(QStringLiteral("CycleTime"), QStringLiteral("1"));
        if (cycle.trimmed().isEmpty()) {
            co.gbyCycleTime = 1;
        } else {
            const double n = RoundHalfEven(LeadingNumber(cycle));
            if (n < 0 || n > 255) {
                sink(6, QStringLiteral("Overflow: \"CycleTime\" = \"%1\"").arg(cycle));
                co.gbyCycleTime = 1;
            } else {
                co.gbyCycleTime = uint8_t(n);
            }
        }
        UpdatePollInterval();
        const int lastTimeout = int(GetTimeoutList().size()) - 1;
        SetReplyTimeoutChoice(uint8_t(props.inRange(QStringLiteral("ResponseTime"), 0, 0, lastTimeout,
                                                    QStringLiteral("an entry of the time-out list"))));
    }
}

// Steps 21 and 22.
void MainShell::loadPortKeys()
{
    ShellState& sh = shell();
    const SettingsReader props = loadProperties();

    // 21. Dial-up, tank view, port and modem keys.
    enterLoadStep(21);
    sh.gbyDialupFreq = props.byte(QStringLiteral("DialupFreq"), 0);
    sh.gbyDialupDuration = props.byte(QStringLiteral("DialupDuration"), 0);
    sh.gbyVer2Mode = props.byte(QStringLiteral("Ver2Mode"), 0);
    sh.gsTankDBPath = props.text(QStringLiteral("TankDBPath"));
    sh.giCommPort = props.int16(QStringLiteral("CommPort"), 1);
    sh.gsCommPortName = props.text(QStringLiteral("CommPortName"));
    sh.gsRemotePortNumber = props.text(QStringLiteral("RemotePortNumber"), QStringLiteral("502"));
    sh.glModemSetupTime = props.int32(QStringLiteral("ModemSetupTime"), 10000);
    sh.gsCommSettings = props.text(QStringLiteral("Settings"), QStringLiteral("19200,N,8,1"));
    sh.gsSensorPortSettings = QStringLiteral("57600,n,8,1");
    sh.giComRange = props.int16(QStringLiteral("ComRange"), 12);
    keysRead_ = true;

    // 22. The serial port's settings.
    enterLoadStep(22);
    if (!sh.gsCommSettings.isEmpty() && !port_.setSettings(sh.gsCommSettings))
        loadError(22, kErrInvalidValue,
                  QStringLiteral("Invalid property value: \"Settings\" = \"%1\" (%2)")
                      .arg(sh.gsCommSettings, port_.lastErrorText()));
}

// Step 23.
void MainShell::loadDeviceIdList(bool infoUsable)
{
    ShellState& sh = shell();

    // 23. The device-ID list of the current site.
    enterLoadStep(23);
    {
        // The Load selects the entry itself, with the list's Click (no device is in use yet).
        // Without a usable Info database the list stays empty: its query could only fail again,
        // with a second box about the file step 17 has already named.
        const int index =
            infoUsable ? vz::dbcboSiteInfoRefresh(DeviceList, 4, sh.glDeviceID, &view_.deviceIdList()) : 0;
        const int count = view_.deviceIdList().count();
        if (count == 0) {
            loadError(23, kErrInvalidIndex, QStringLiteral("Invalid property array index: the device-ID list is empty"));
            // Without records there is no entry to choose, whose choice would give the title: it
            // names the edition and the connection all the same.
            if (!infoUsable)
                setMainTitle(false, sh.identity.ModelCode);
        } else {
            selectDeviceIndex(index);
            view_.setDeviceIdTag(QString::number(view_.deviceIdIndex()));
            sh.gbyLastTagIndex = count - 1;
        }
        view_.showDeviceIdList();
    }
}

// Step 24; false when the program must end.
bool MainShell::loadParameterTables()
{

    // 24. The parameter tables of the memory maps. A map that cannot be loaded
    //     has shown its stop box: the window unloads, which ends the program.
    enterLoadStep(24);
    for (const int32_t map : kStoredMemMaps) {
        if (!ParameterPropRefresh(map)) {
            runUnloadSteps(true);
            return false;
        }
    }
    return true;
}

// Steps 25 and 26.
void MainShell::loadModemKeysAndLists()
{
    ShellState& sh = shell();
    CoreState& co = core();
    const SettingsReader props = loadProperties();

    // 25. Modem initialisation strings and further keys.
    enterLoadStep(25);
    for (int i = 0; i < int(sh.gsModemIni.size()); ++i)
        sh.gsModemIni[size_t(i)] = props.text(QStringLiteral("ModemIni%1").arg(i));
    sh.gbIniB4Connect = props.boolean(QStringLiteral("iniB4Connect"), false);
    sh.gdGPRSConPeriod = props.number(QStringLiteral("GPRSConPeriod"), 0.5);
    sh.gdModemConPeriod = props.number(QStringLiteral("ModemConPeriod"), 0.5);
    sh.giNoOfReDial = props.int16(QStringLiteral("NoOfReDial"), 3);
    sh.giCheckIsPaused = props.int16(QStringLiteral("CheckIsPaused"), 0);

    // 26. Reply time-out and speed lists.
    enterLoadStep(26);
    view_.fillTimeOutList(GetTimeoutList(), co.gbyResponseTime);
    view_.fillSpeedList(GetBaudRateList(), port_.settings().section(QLatin1Char(','), 0, 0));
}

// Steps 27 and 28.
void MainShell::loadEditionControls()
{
    ShellState& sh = shell();
    const SettingsReader props = loadProperties();

    // 27. Help file and the Application menu of the edition.
    enterLoadStep(27);
    {
        const EditionSpec edition = currentEdition();
        helpFile = edition.helpFile.isEmpty()
            ? QString()
            : QDir(QCoreApplication::applicationDirPath()).filePath(edition.helpFile);
        view_.setApplicationMenuVisible(edition.applicationMenuShown);
    }

    // 28. The SD-card button: shown only by the service switch (the setting or the start
    //     option) at access level 8.
    enterLoadStep(28);
    if (props.int16(QString::fromLatin1(kServiceToolsKey), 0) != 0)
        sh.gbServiceTools = true;
    if (ServiceControlsOffered())
        view_.showSdCardButton();
    else
        view_.hideSdCardButton();
}

// Step 29.
void MainShell::buildDeviceIdTable()
{
    ShellState& sh = shell();

    // 29. The device-ID table: one row per entry, column 0 the numeric ID.
    enterLoadStep(29);
    sh.glDeviceIdTable.clear();
    {
        DeviceIdEntries& list = view_.deviceIdList();
        if (list.count() == 0)
            loadError(29, 9, QStringLiteral("Subscript out of range: the device-ID list is empty"));
        for (int i = 0; i < list.count(); ++i) {
            const QString text = list.itemText(i);
            const int32_t id = NumericText(text).has_value() ? clampToInt32(RoundHalfEven(LeadingNumber(text))) : 0;
            sh.glDeviceIdTable.append({id, 0});
        }
    }
}

void MainShell::chooseInfoFolder()
{
    ShellState& sh = shell();
    const SettingsReader props(settings_, QString::fromLatin1(kPropertiesSection),
                               [this](int errNo, const QString& d) { loadError(16, errNo, d); });
    sh.giInfoFilePath = props.int16(QString::fromLatin1(kInfoFilePathKey), 0);
    if (sh.giInfoFilePath != 1) {
        // The local Info database lives in the user's data folder: the start folder is read only.
        sh.gsInfoDir = folders_.info;
        return;
    }
    const InfoFolderChoice choice =
        ChooseInfoFolder(1, props.text(QString::fromLatin1(kSharedInfoDirKey)), folders_.info, &FindFile);
    sh.gsInfoDir = choice.dir;
    sh.giInfoFilePath = choice.infoFilePath;
}

void MainShell::readConnectionKeys()
{
    ShellState& sh = shell();
    const SettingsReader props(settings_, QString::fromLatin1(kPropertiesSection),
                               [this](int errNo, const QString& d) { loadError(18, errNo, d); });
    sh.giProtocolID = props.int16(QStringLiteral("ProtocolID"), 0);
    // A stored 0 (or a negative number, which no list holds) is used as 1.
    sh.glClientID = std::max<int32_t>(1, props.int32(QStringLiteral("ClientID"), 1));
    sh.glSiteID = std::max<int32_t>(1, props.int32(QStringLiteral("SiteID"), 1));
    GetASiteInfo(sh.glSiteID);
    sh.glDeviceID = std::max<int32_t>(1, props.int32(QStringLiteral("DeviceID"), 1));
    sh.glTCPServerPortNo = props.int32(QStringLiteral("TCPServerPortNo"), 1000);
    sh.glTCPServerTimeout = props.int32(QStringLiteral("TCPServerTimeout"), 60);
    view_.showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
    sh.giDialMode4VellLink = props.int16(QStringLiteral("DialMode4VellLink"), 1);
    miLastDeviceID = int16_t(std::clamp<int32_t>(sh.glDeviceID, INT16_MIN, INT16_MAX));
    sh.gbyCommType = uint8_t(props.inRange(QStringLiteral("CommType"), 0, 0, 5, QStringLiteral("a connection type (0 to 5)")));
    socket_.setProtocol(sh.gbyCommType == 2 || sh.gbyCommType == 5 ? NetSocket::Tcp : NetSocket::Udp);
    sh.gsHostName = PadToWidth(props.text(QStringLiteral("HostName"), QStringLiteral("0")), 16);
    sh.gsPhoneNo = PadOrCut(props.text(QStringLiteral("PhoneNo"), QStringLiteral("0")), 36);
    sh.gsModemNo = props.text(QStringLiteral("ModemNo"));
    sh.gsModemPW = props.text(QStringLiteral("ModemPW"));
    const double units = props.number(QStringLiteral("Units"), 0);
    sh.gsDialNumber = props.text(QStringLiteral("DialNumber"));
    params().gdDistFactor = units == 1.0 ? kFeetPerMetre : 1.0;
}

void MainShell::Form_Activate()
{
    ShellState& sh = shell();
    view_.afterSetAccessPriority();
    if (sh.gbyCommType == 0 && !view_.isFlashButtonEnabled())
        sh.gsCommSettings = port_.settings();
    if (sh.connected && (sh.gbyCommType == 1 || sh.gbyCommType == 5))
        tmrChkConnStatus_.start();
    else
        tmrChkConnStatus_.stop();
    sh.blDiagActivated = false;
    sh.gbViewActivated = false;
    view_.setSettingsFrameVisible(sh.gbyAccessPriority > 6);
    if (sh.giProtocolID < 0)
        sh.giProtocolID = NumericText(view_.deviceIdText()).has_value() ? 0 : 1;
}

void MainShell::Form_MouseDown()
{
    const ShellState& sh = shell();
    if (sh.gFormOpen[kVesselWindow] != 0)
        VolumeAndFlowTables::instance().markClicked(kVesselWindow);
    if (sh.gFormOpen[kFlowWindow] != 0)
        VolumeAndFlowTables::instance().markClicked(kFlowWindow);
}

void MainShell::Form_Resize()
{
    view_.placeProgressBar();
    view_.layoutTitleArea();
    view_.placeDeviceIdList();
}

bool MainShell::Form_QueryUnload()
{
    if (shell().gFormOpen[kAdvFunctionsWindow] == 0)
        return false;
    ServiceTools& tools = ServiceTools::instance();
    if (tools.advFunctionsIdle()) {
        tools.PauseStatusB4CloseForm();
        return false;
    }
    ShowStatus(0, QStringLiteral("Please close form Advance Functions first"));
    tools.appendPauseStatus(QStringLiteral(". You cannot close the form now."));
    return true;
}

void MainShell::runUnloadSteps(bool saveKeys)
{
    if (unloaded_)
        return;
    unloaded_ = true;
    ShellState& sh = shell();

    // The probe logger and gateway windows go first: their Unload puts back the protocol and
    // the port settings they lent themselves, so that step 1 stores the user's own and not
    // theirs.
    ProbeLoggerWindow::instance().unloadWindow();
    ServiceTools::instance().unloadGatewayWindows();

    // 1. The nine keys. A start that ended before the keys were read saves
    //    nothing: it would overwrite the user's settings with defaults.
    if (saveKeys && keysRead_)
        SaveUnloadKeys(settings_, port_.settings());

    // 2. Disconnect.
    ConnectionServices::instance().mnuDisConnect_Click();

    // 3. A link-server session ends with "-1" CR LF.
    if (socket_.state() == NetSocket::Connected && sh.gbyCommType == 5) {
        socket_.sendData(mbyServerEndLine);
        WaitMs(500);
    }
    // 4, 5. Socket and port.
    socket_.close();
    if (port_.isOpen())
        port_.close();


    // From here the program ends: every wait returns at once, so that an operation still running
    // beneath this call (a close that came during a wait of it) unwinds, and the windows below
    // are not kept waiting for it.
    setProgramEnding(true);

    // 6. The program log's end line.
    log_.close();

    // 7. The other windows, each running its own Unload.
    for (const int window : kWindowsClosedAtUnload)
        UnloadWindow(window);
    if (ProgressWindow::isLoaded())
        frmStatus().unload();
    tmrChkConnStatus_.stop();
    timerRec_.stop();
    tmrWait_.stop();
}

void MainShell::sayWhatIsOwed()
{
    const QStringList owed = UnitUndo::instance().owedDescriptions();
    if (owed.isEmpty())
        return;
    const QString text = QStringLiteral("The program could not put these units back as they were:") + kMainShellCrLf + kMainShellCrLf
        + owed.join(kMainShellCrLf) + kMainShellCrLf + kMainShellCrLf
        + QStringLiteral("They are kept and put back when each unit is next identified, at its next Connect, also after "
                         "the program is started again.");
    PrintToProgramLog(QString(text).replace(kMainShellCrLf, QStringLiteral(" ")));
    if (EndAskedBySystem()) {
        qWarning().noquote() << QString(text).replace(kMainShellCrLf, QStringLiteral("\n"));
        return;
    }
    Prompts::instance().message(text, Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("Units Not Put Back"));
}

void MainShell::Form_Unload()
{
    if (unloaded_)
        return;
    // What an operation changed is put back while every window still stands (the disconnect
    // below would do it too); what cannot be is kept for the unit's next identification, and the
    // user is told so before anything closes.
    if (shell().connected)
        UnitUndo::instance().undoAll();
    // Whatever is left (also what a lost link left with an operation that still holds it) is owed,
    // and said.
    UnitUndo::instance().lineClosed();
    sayWhatIsOwed();
    runUnloadSteps(true);
    // 8. End the program.
    view_.endProgram();
}

void MainShell::mnuFileExit_Click()
{
    // As the close box, Advance Functions asks about the pauses it made; an operation under way
    // (its AutoTrim among them) is stopped first and what it changed put back.
    if (!unloaded_ && shell().gFormOpen[kAdvFunctionsWindow] != 0 && ServiceTools::instance().advFunctionsIdle())
        ServiceTools::instance().PauseStatusB4CloseForm();
    UnitUndo::instance().leave([this] { Form_Unload(); });
}

void MainShell::setMainTitle(bool blShowModel, int32_t lModelNo)
{
    const ShellState& sh = shell();
    TitleParts parts;
    parts.captionBase = currentEdition().captionBase;
    parts.deviceListText = view_.deviceIdText();
    parts.deviceId = sh.glDeviceID;
    parts.commType = sh.gbyCommType;
    parts.portSettings = port_.settings();
    parts.phoneNo = sh.gsPhoneNo;
    parts.modemNo = sh.gsModemNo;
    parts.hostName = sh.gsHostName;
    parts.showModel = blShowModel;
    parts.modelName = blShowModel ? ModelNameFromCode(lModelNo) : QString();
    msMainTitle = ComposeMainTitle(parts);
    view_.setCaption(msMainTitle);
}

void MainShell::selectDeviceIndex(int index)
{
    view_.setDeviceIdIndex(index);
    cboDeviceID_Click();
}

int MainShell::dbcboSiteInfoRefresh(uint8_t CombNo, uint8_t NoColumn, int32_t DefaultID)
{
    // Whether the list holds the device in use before the refill: only a device it held and no
    // longer holds has gone from it.
    const bool listedBefore = CombNo == DeviceList && deviceInUseIndex() >= 0;
    const int result = vz::dbcboSiteInfoRefresh(CombNo, NoColumn, DefaultID, &view_.deviceIdList());
    // A DefaultID below 1 reads nothing and leaves the device-ID list as it was.
    if (CombNo == DeviceList && DefaultID >= 1)
        showDeviceInUse(listedBefore);
    return result;
}

int MainShell::deviceInUseIndex() const
{
    const ShellState& sh = shell();
    const DeviceIdEntries& list = view_.deviceIdList();
    const bool linkModem = sh.giProtocolID == 1;
    for (int i = 0; i < list.count(); ++i) {
        const QString text = list.itemText(i);
        if (linkModem) {
            if (text == QLatin1String(kLinkModemTag))
                return i;
        } else if (const std::optional<double> n = NumericText(text); n && RoundHalfEven(*n) == double(sh.glDeviceID)) {
            return i;
        }
    }
    return -1;
}

void MainShell::showDeviceInUse(bool listedBefore)
{
    ShellState& sh = shell();
    const DeviceIdEntries& list = view_.deviceIdList();
    const bool linkModem = sh.giProtocolID == 1;
    const int inUse = deviceInUseIndex();
    sh.gbyLastTagIndex = std::max(0, list.count() - 1);
    if (inUse >= 0) {
        // Only the box follows: the device itself has not changed, so it is not identified again.
        view_.setDeviceIdIndex(inUse);
        view_.setDeviceIdTag(QString::number(inUse));
        return;
    }

    if (sh.connected) {
        // A connected device the list did not hold before either (a unit given a new address on
        // the Info screen) is still the one that answers: it stays in use, connected.
        if (!listedBefore)
            return;
        // The device in use has gone from the list: the connection to it ends.
        const QString device =
            linkModem ? QString::fromLatin1(kLinkModemTag) : FormatTag(QString::number(sh.glDeviceID));
        const QString text = QStringLiteral("Device ID ") + device
            + QStringLiteral(" is no longer in the device list. The connection is closed.");
        ConnectionServices::instance().mnuDisConnect_Click();
        PrintToProgramLog(text);
        SetStatusPanel(text);
        Prompts::instance().message(text, Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("Close Connection"));
    }
    // The list's first entry becomes the device in use, as at start.
    if (list.count() == 0)
        return;
    selectDeviceIndex(0);
    view_.setDeviceIdTag(QStringLiteral("0"));
}

void MainShell::applyAccessLevel()
{
    view_.afterSetAccessPriority();
    view_.setSettingsFrameVisible(shell().gbyAccessPriority > 6);
    // A level above 5 keeps the program log from now on, as it would from the next start.
    if (shell().gbyAccessPriority > 5 && !log_.isOpen())
        openProgramLog();
}

bool MainShell::identifiesAgain(const QString& text, int32_t deviceId) const
{
    const ShellState& sh = shell();
    const bool linkModemEntry = text == QLatin1String(kLinkModemTag);
    const int32_t model = sh.identity.ModelCode;
    return sh.connected
        && (deviceId != miLastDeviceID || (linkModemEntry && model != 5) || (!linkModemEntry && model == 5));
}

bool MainShell::changesUnit(const QString& text) const
{
    const ShellState& sh = shell();
    // Steps 3 and 5 end the change before step 7; the link modem's entry addresses 1 (step 4).
    if (sh.gbSkipIdChange || sh.ActiveFrmNo == 255)
        return false;
    const int32_t deviceId = NumericText(text).has_value() ? clampToInt32(RoundHalfEven(LeadingNumber(text))) : 1;
    return identifiesAgain(text, deviceId);
}

// The progress window hidden and emptied, when it is loaded.
static void HideProgressWindow()
{
    if (ProgressWindow::isLoaded()) {
        ProgressWindow& p = frmStatus();
        p.hide();
        p.setMessage(QString());
        p.setValue(0);
    }
}

void MainShell::cboDeviceID_Click()
{
    ShellState& sh = shell();
    // 1. The saved-settings window is saving: the list only shows.
    if (sh.gFormOpen[kSavedSettingsWindow] != 0 && sh.mainTag == QLatin1String("Save"))
        return;
    const QString text = view_.deviceIdText();
    // Another unit is to be identified (step 7): the windows that show the unit in use close
    // first, while it is still the one addressed, so that none of them writes its values to the
    // next unit.
    if (changesUnit(text))
        CloseWindowsOfPreviousUnit();
    if (!takeDeviceIdText(text))
        return;

    // 7. Identify again only while connected and when the unit changed.
    if (!identifiesAgain(text, sh.glDeviceID)) {
        view_.setDeviceIdEnabled(true);
        return;
    }

    // Whatever happens below, the list ends enabled and the progress window hidden.
    struct Finish {
        MainView& view;
        ~Finish()
        {
            HideProgressWindow();
            view.setDeviceIdEnabled(true);
        }
    } finish{view_};

    showIdChangeProgress();
    if (keepsNewId())
        keepNewDeviceId();
    else
        changeBackToPreviousId();
}

// Steps 2 to 6: the address from the list's text; false when the Click ends there.
bool MainShell::takeDeviceIdText(const QString& text)
{
    ShellState& sh = shell();
    // 2. The unit address from the list's text.
    sh.glDeviceID = clampToInt32(RoundHalfEven(LeadingNumber(text)));
    // 3. The Info screen has just written a new address into the unit.
    if (sh.gbSkipIdChange) {
        sh.gbSkipIdChange = false;
        return false;
    }
    // 4. The link modem's entry addresses the modem itself at address 1.
    sh.giProtocolID = 0;
    if (!NumericText(text).has_value()) {
        sh.giProtocolID = 1;
        sh.glDeviceID = 1;
    }
    // 5. The options dialog is filling the list.
    if (sh.ActiveFrmNo == 255)
        return false;
    // 6.
    sh.gbOldFwMsgShown = false;
    view_.setDeviceIdEnabled(false);
    setMainTitle(false, sh.identity.ModelCode);
    return true;
}

// Step 8: the progress window, its tick off.
void MainShell::showIdChangeProgress()
{
    ProgressWindow& p = frmStatus();
    p.show();
    p.setTimerEnabled(false);
    p.setMax(200);
    p.setValue(20);
    p.setMessage(QStringLiteral("Changing ID's in progress....."));
    p.setValue(p.value() + 10);
}

// Step 9: whether the new ID is kept: the unit answered, or the user keeps it all the same.
bool MainShell::keepsNewId()
{
    ShellState& sh = shell();
    // 9. Two identifications; only the second counts.
    int16_t result = -1;
    for (int i = 0; i < 2; ++i) {
        WaitMs((core().gbyResponseTime + 2) * 100);
        result = UnitIdentification::instance().readAmpModel(sh.glDeviceID);
    }
    if (result != -1)
        return true;
    const int previous = view_.deviceIdTag().toInt();
    const QString question = QStringLiteral("Unable to read amplifier model number from ID: ") + view_.deviceIdText()
        + QStringLiteral(".") + kMainShellCrLf + QStringLiteral("Do you want to change back to previous ID: ")
        + view_.deviceIdList().itemText(previous) + QStringLiteral("?") + kMainShellCrLf + kMainShellCrLf;
    const bool changeBack =
        Prompts::instance().message(question, Prompts::YesNo, Prompts::Information, kMainShellAppTitle) == Prompts::Yes;
    return !changeBack;
}

void MainShell::keepNewDeviceId()
{
    ShellState& sh = shell();
    // 10. Keep the new ID.
    view_.setDeviceIdTag(QString::number(view_.deviceIdIndex()));
    miLastDeviceID = int16_t(std::clamp<int32_t>(sh.glDeviceID, INT16_MIN, INT16_MAX));
    view_.setComponentVisibleStatus();
    SetDisplayMode(-1);
    ReadDisplayMode();
    // The unit has just been identified: the Info screen reads it without a third
    // identification (each one is a billed frame on a link modem).
    SetupScreens::instance().setModelRdFlag(true);
    SetupScreens::instance().showInfoScreen();
    HideProgressWindow();
    view_.setDeviceIdEnabled(true);
    if (sh.gFormOpen[kDiagnosticsWindow] == 5)
        FormServices::instance().unloadForm(kDiagnosticsWindow);
    view_.setDiagnosticCaption(QStringLiteral("Diag"));
    // Panel 1 tells the unit now in use: the Info screen's read, spared the identification just
    // made, leaves it empty unless a read left a text of its own.
    if (StatusPanel().isEmpty())
        SetStatusPanel(QStringLiteral("Switched to ID: %1. Model is %2.")
                           .arg(view_.deviceIdText().trimmed(), ModelNameFromCode(sh.identity.ModelCode)));
}

void MainShell::changeBackToPreviousId()
{
    ShellState& sh = shell();
    // 11. Change back to the previous ID (the nested Click identifies it when needed).
    sh.glDeviceID = miLastDeviceID;
    selectDeviceIndex(view_.deviceIdTag().toInt());
    SetupScreens::instance().setModelRdFlag(false);
    SetupScreens::instance().showInfoScreen();
    if (sh.gFormOpen[kDiagnosticsWindow] == 5) {
        // The diagnostics window's three extra values follow its selectors.
        ParamTable& table = params().gvParamTable;
        for (int t = 0; t < 3; ++t) {
            const int row = DiagnosticsWindow::instance().extraValueSelection(t);
            if (row < 0)
                continue; // a selector without a choice: nothing to copy
            for (int column = 0; column < ParamTable::kColumns; ++column) {
                if (column == 13 || column == 14)
                    continue;
                table.set(5, t + 14, column, table.at(t + 6, row, column));
            }
        }
    }
    HideProgressWindow();
    // Panel 1 keeps what the Info screen's read of the previous unit said (its identification,
    // as after Connect), not the failure of the ID given up.
    view_.setDeviceIdEnabled(true);
}

} // namespace vz
