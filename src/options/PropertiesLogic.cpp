// The Options dialog's opening and closing: the Load that fills the controls from the settings
// in force, the Unload that saves and then ends a connection of another type or has the open
// Info screen read another device, and Escape, which puts back what the controls had set at once.

#include "options/PropertiesLogic.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "link/ConnectionManager.h"
#include "options/PropertiesLogicParts.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "platform/ports/CommPort.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"

namespace vz {

using namespace properties;

namespace {

const QString kMenuOptions = QStringLiteral("mnuViewOptions");
constexpr int kInfoWindow = 10;

}  // namespace

PropertiesLogic::PropertiesLogic(MainShell& main)
    : main_(main)
{
}

PropertiesLogic::~PropertiesLogic() = default;

void PropertiesLogic::notify()
{
    if (changed)
        changed();
}

void PropertiesLogic::status(const QString& text)
{
    SetStatusPanel(text);
}

// ---- Load

void PropertiesLogic::Form_Load()
{
    ShellState& sh = shell();
    // 1, 2.
    f_.Tag = QStringLiteral("Loading");
    sh.ActiveFrmNo = 255;
    status(QStringLiteral("Loading Form Properties"));
    PrintToProgramLog(QStringLiteral("Loading Form Properties"));
    // 3. The menu item stays off while the dialog loads.
    main_.view().controls().setMenuEnabled(kMenuOptions, false);
    // 5. The client list, which fills the sites and device IDs in turn.
    {
        const int row = main_.dbcboSiteInfoRefresh(ClientList, 3, sh.glClientID);
        fillRecordList(0, 3, row);
    }
    // 6, 7.
    if (!sh.gsTankDBPath.isEmpty()) {
        f_.NetworkTankText = QStringLiteral("Network Tank View Enabled!");
        f_.NetworkTankColour = kGreen;
    }
    if (sh.giComRange > 0) {
        f_.comsRangeTxtbox.text = QString::number(sh.giComRange);
        comsRangeTxtbox_Change();
    }
    // 8.
    status(QStringLiteral("Getting Property Settings"));
    LoadPropertySettings();
    // 9. The password box starts empty: what the settings hold is a credential, never shown.
    f_.txtPassword.text.clear();
    // 10.
    f_.Tag.clear();
    status(QString());
    main_.view().controls().setMenuEnabled(kMenuOptions, true);
    // 11 to 14.
    f_.chkConnect.checked = sh.gbIniB4Connect;
    chkConnect_Click();
    f_.txtMsg = QStringLiteral("Form Properties defines settings for communication.");
    lOpenDeviceID = sh.glDeviceID;
    byOpenCommType = sh.gbyCommType;
    atOpen_ = sh;
    f_.chkInfoPath.checked = sh.giInfoFilePath != 0;
    f_.chkIsPaused.checked = sh.giCheckIsPaused != 0;
    f_.chkInfoPath.visible = sh.gbyAccessPriority == 6;
    // 15.
    PrintToProgramLog(QStringLiteral("form Properties loaded."));
    loaded_ = true;
    notify();
}

void PropertiesLogic::LoadPropertySettings()
{
    ShellState& sh = shell();
    const CoreState& co = core();
    const auto select = [](FormList& list, int index) { list.index = index >= 0 && index < list.items.size() ? index : -1; };

    f_.chkVer2.checked = sh.gbyVer2Mode != 0;
    f_.cboSpeed.items = GetBaudRateList();
    f_.cboUnits.items = UnitEntries();
    f_.cboDialupFreq.items = DialupFreqEntries();
    select(f_.cboDialupFreq, sh.gbyDialupFreq);
    f_.cboDialupDuration.items = DialupDurationEntries();
    select(f_.cboDialupDuration, sh.gbyDialupDuration);
    f_.cboUnits.index = params().gdDistFactor > 1 ? 1 : 0;
    f_.cboCycleTime.items = CycleTimeEntries();
    select(f_.cboCycleTime, co.gbyCycleTime);
    f_.cboResponseTime.items = ResponseTimeEntries();
    select(f_.cboResponseTime, co.gbyResponseTime);
    // The link server's wait shows the value in force (its box is stored whatever the type).
    f_.txtConTimeOut.text = QString::number(sh.glTCPServerTimeout);
    f_.cboCommType.items = CommTypeNames();
    setCommType(sh.gbyCommType < kCommTypeCount ? sh.gbyCommType : 0);
    f_.cboRemotePort.text = sh.gsRemotePortNumber;
    select(f_.cboSpeed, int(f_.cboSpeed.items.indexOf(SpeedOfSettings(main_.MSComm1().settings()))));
    f_.cboAccessPriority.items = AccessLevelNamesFor(sh.gbyAccessPriority);
    select(f_.cboAccessPriority, sh.gbyAccessPriority);
    f_.txtModelSetupTime.text = FormatGeneral(sh.glModemSetupTime / 1000.0);
    f_.cboTotalUnits.items = TotalUnitEntries();
    f_.cboVolUnits.items = VolumeUnitEntries();
    f_.cboTimeUnits.items = TimeUnitEntries();
    f_.cboTotalUnits.index = f_.cboVolUnits.index = f_.cboTimeUnits.index = 0;
    for (auto [list, index] : {std::pair{&f_.cboTotalUnits, int(GetTotalUnitIndex())},
                               std::pair{&f_.cboTimeUnits, int(GetTimeUnitIndex())},
                               std::pair{&f_.cboVolUnits, int(GetVolumeUnitIndex())}}) {
        if (index >= 0 && index < list->items.size())
            list->index = index;
    }
}

// ---- Unload and the save

void PropertiesLogic::Form_Unload()
{
    ShellState& sh = shell();
    // 1, 2.
    PrintToProgramLog(QStringLiteral("Unloading form Properties..."));
    status(QStringLiteral("Saving settings..."));
    SavePropertySettings();

    // 3. Another connection type while connected: the connection ends along the old path.
    if (sh.connected && TypeChangeEndsConnection(byOpenCommType, sh.gbyCommType)) {
        Prompts::instance().message(CloseConnectionText(byOpenCommType, sh.gbyCommType), Prompts::OKOnly,
                                    Prompts::NoIcon, QStringLiteral("Close Connection"));
        const uint8_t newType = sh.gbyCommType;
        sh.gbyCommType = byOpenCommType;
        ConnectionServices::instance().mnuDisConnect_Click();
        sh.gbyCommType = newType;
        WaitMs(kTypeChangeWaitMs);
    }
    // 4. Another device while connected: the open Info screen reads it.
    if (sh.connected && sh.glDeviceID != lOpenDeviceID && sh.gFormOpen[kInfoWindow] != 0) {
        if (auto* info = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Info)))
            info->cmdFunction_Click(0);
    }
    // 5, 6.
    status(QStringLiteral("Unloading form Properties..."));
    sh.ActiveFrmNo = 0;
    status(QString());
    const int32_t model = sh.identity.ModelCode;
    main_.setMainTitle(model >= 0, model);
}

void PropertiesLogic::closeWithoutSaving()
{
    ShellState& sh = shell();
    const ShellState& was = atOpen_;
    PrintToProgramLog(QStringLiteral("Unloading form Properties without saving"));
    if (loaded_) {
        const bool otherDevice = sh.glSiteID != was.glSiteID || sh.glDeviceID != was.glDeviceID
            || sh.giProtocolID != was.giProtocolID || sh.gsInfoDir != was.gsInfoDir;
        sh.gbyCommType = was.gbyCommType;
        sh.glClientID = was.glClientID;
        sh.glSiteID = was.glSiteID;
        sh.glDeviceID = was.glDeviceID;
        sh.giProtocolID = was.giProtocolID;
        sh.gsPhoneNo = was.gsPhoneNo;
        sh.gsDialNumber = was.gsDialNumber;
        sh.gsModemNo = was.gsModemNo;
        sh.gsModemPW = was.gsModemPW;
        sh.gbyVer2Mode = was.gbyVer2Mode;
        sh.gbIniB4Connect = was.gbIniB4Connect;
        sh.gsTankDBPath = was.gsTankDBPath;
        sh.giComRange = was.giComRange;
        sh.gsModemIni = was.gsModemIni;
        sh.giCheckIsPaused = was.giCheckIsPaused;
        sh.giInfoFilePath = was.giInfoFilePath;
        sh.gsInfoDir = was.gsInfoDir;
        sh.glTCPServerPortNo = was.glTCPServerPortNo;
        sh.glTCPServerTimeout = was.glTCPServerTimeout;
        main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
        // The main window's device-ID list holds the devices of the site in use again, showing
        // the device in use.
        if (otherDevice) {
            GetASiteInfo(sh.glSiteID);
            main_.dbcboSiteInfoRefresh(DeviceList, 3, sh.glDeviceID);
        }
    }
    sh.ActiveFrmNo = 0;
    status(QString());
    const int32_t model = sh.identity.ModelCode;
    main_.setMainTitle(model >= 0, model);
}

}  // namespace vz
