// The Options dialog's boxes one by one: the check boxes, the link-server socket, the tank
// view's file and the port range; the help each field shows when it takes the focus, its key
// filter and its number rule; and each box's check when the focus leaves it.

#include "options/PropertiesLogic.h"

#include "core/ConnectionString.h"
#include "core/EntryFilters.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "db/ReferenceData.h"
#include "options/PropertiesLogicParts.h"
#include "platform/windows/Prompts.h"
#include "platform/system/SettingsStore.h"
#include "shell/MainShell.h"
#include "shell/SiteLists.h"

#include <utility>

namespace vz {

using namespace properties;

// ---- Check boxes, socket, tank view, Coms Range

void PropertiesLogic::chkInfoPath_Click()
{
    ShellState& sh = shell();
    if (f_.chkInfoPath.checked) {
        sh.giInfoFilePath = 1;
        sh.gsInfoDir = main_.settings()
                           .get(QStringLiteral("Properties"), QString::fromLatin1(kSharedInfoDirKey))
                           .trimmed()
                           .replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else {
        sh.giInfoFilePath = 0;
        sh.gsInfoDir = main_.folders().info;
    }
    PrintToProgramLog(QStringLiteral("chkInfoPath_Click : InfoPath is : ") + sh.gsInfoDir);
}

void PropertiesLogic::chkInfoPath_Validate()
{
    ShellState& sh = shell();
    PrintToProgramLog(QStringLiteral("chkInfoPath_Validate : InfoPath is : ") + GetConnectionString(QStringLiteral("Info")));
    GetASiteInfo(sh.glSiteID);
    const int index = main_.dbcboSiteInfoRefresh(DeviceList, 4, sh.glDeviceID);
    main_.selectDeviceIndex(index);
    main_.view().setDeviceIdTag(QString::number(index));
    sh.gbyLastTagIndex = main_.view().deviceIdList().count() - 1;
    clearRecordList(0);
    const int row = main_.dbcboSiteInfoRefresh(ClientList, 3, sh.glClientID);
    fillRecordList(0, 3, row);
    notify();
}

void PropertiesLogic::chkIsPaused_Click()
{
    shell().giCheckIsPaused = f_.chkIsPaused.checked ? 1 : 0;
}

void PropertiesLogic::chkVer2_Click()
{
    shell().gbyVer2Mode = f_.chkVer2.checked ? 1 : 0;
}

void PropertiesLogic::chkConnect_Click()
{
    shell().gbIniB4Connect = f_.chkConnect.checked;
    f_.cmdModemIniVisible = f_.txtModemCmd.visible = f_.chkConnect.checked;
    notify();
}

void PropertiesLogic::cboServer_Change()
{
    ShellState& sh = shell();
    sh.glTCPServerPortNo = ServerPortOfIndex(f_.cboServer.index);
    main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
}

void PropertiesLogic::NetworkTankViewBtn_Click()
{
    ShellState& sh = shell();
    if (!sh.gsTankDBPath.isEmpty()) {
        f_.NetworkTankText = QStringLiteral("Network Tank View Disabled!");
        f_.NetworkTankColour = kRed;
        sh.gsTankDBPath.clear();
    } else {
        const QString path = Prompts::instance().openFile(QStringLiteral("Open Network Database File"),
                                                          QStringLiteral("DB Files (*.MDB)|*.mdb|All Files (*.*)|*.*"));
        if (!path.isEmpty()) {
            sh.gsTankDBPath = path;
            f_.NetworkTankText = QStringLiteral("Network Tank View Enabled!");
            f_.NetworkTankColour = kGreen;
        }
    }
    notify();
}

void PropertiesLogic::Label1_DblClick()
{
    f_.comRangeLabel.visible = f_.comsRangeTxtbox.visible = true;
    if (shell().gbyCommType == kModem)
        f_.fraModemVisible = false;
    notify();
}

void PropertiesLogic::comsRangeTxtbox_Change()
{
    if (!ComsRangeValue(f_.comsRangeTxtbox.text)) {
        if (f_.Tag != QLatin1String("Loading"))
            Prompts::instance().message(QStringLiteral("Please enter a number betweem 1 and 16"));
        f_.comsRangeTxtbox.text = QStringLiteral("16");
    }
    shell().giComRange = int16_t(ComsRangeValue(f_.comsRangeTxtbox.text).value_or(16));
    notify();
}

void PropertiesLogic::comsRangeTxtbox_Validate()
{
    if (shell().gbyCommType == kModem)
        f_.fraModemVisible = true;
    else
        f_.comRangeLabel.visible = f_.comsRangeTxtbox.visible = false;
    notify();
}

// ---- Help texts, key filters, field checks

void PropertiesLogic::gotFocus(OptionsField field)
{
    if (field == OptionsField::txtHostIP)
        f_.txtHostIP.text = f_.txtHostIP.text.trimmed();
    if (const std::optional<QString> text = FocusHelp(field, f_.cboCommType.index, shell().gbyCommType)) {
        f_.txtMsg = *text;
        helpShown_ = field;
    }
    notify();
}

void PropertiesLogic::siteListGotFocus(int index)
{
    f_.txtMsg = SiteListHelp(index);
    helpShown_.reset();
    notify();
}

int16_t PropertiesLogic::keyPress(KeyField field, int16_t key)
{
    switch (field) {
    case KeyField::cboRemotePort:
    case KeyField::comsRangeTxtbox:
        VellKeyPress(key, true);
        return key;
    case KeyField::txtConPeriod:
    case KeyField::txtConTimeOut:
    case KeyField::txtModemPw:
    case KeyField::txtModelSetupTime:
        NumberKeyPress(key);
        return key;
    case KeyField::txtDialNumber:
        // With a modem the box holds the connection period; else the number dialled.
        if (entryNumberRule(field)) {
            NumberKeyPress(key);
            return key;
        }
        return NumberKeyFilter(key, true);
    case KeyField::txtHostIP:
        return NumberKeyFilter(key, shell().gbyCommType != kLinkServer);
    case KeyField::txtModemCmd:
        return key;
    case KeyField::txtPassword:
    case KeyField::ClientList:
    case KeyField::SiteList:
        VellKeyPress(key, false);
        return key;
    case KeyField::DeviceIdList:
        VellKeyPress(key, true);
        return key;
    }
    return key;
}

std::optional<NumberRule> PropertiesLogic::entryNumberRule(KeyField field) const
{
    switch (field) {
    case KeyField::cboRemotePort:
    case KeyField::comsRangeTxtbox:
    case KeyField::txtConTimeOut:
    case KeyField::txtModemPw:
        return NumberRule::WholeTyped;
    case KeyField::txtConPeriod:
    case KeyField::txtModelSetupTime:
        return NumberRule::Decimal;
    case KeyField::txtDialNumber:
        if (f_.cboCommType.index == kModem)
            return NumberRule::Decimal;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void PropertiesLogic::cboRemotePort_Validate()
{
    // Only what the user changed is judged: the stored port, as the settings hold it ("1502.0"
    // written by an older program), is taken as it is, however often the box is passed.
    if (f_.cboRemotePort.text.trimmed() == shell().gsRemotePortNumber.trimmed())
        return;
    const RemotePortCheck check = CheckRemotePort(f_.cboRemotePort.text);
    if (check.text) {
        f_.cboRemotePort.text = *check.text;
    } else {
        Prompts::instance().message(check.message, Prompts::OKOnly, Prompts::Information, QStringLiteral("Invalid Port"));
        f_.cboRemotePort.text = shell().gsRemotePortNumber;
        refuse(KeyField::cboRemotePort, QString(check.message).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    }
    notify();
}

void PropertiesLogic::txtConTimeOut_Validate()
{
    ShellState& sh = shell();
    if (const std::optional<QString> message = CheckConnectionTimeout(f_.txtConTimeOut.text)) {
        refuse(KeyField::txtConTimeOut, *message);
        f_.txtConTimeOut.text = QString::number(sh.glTCPServerTimeout);
    }
    sh.glTCPServerTimeout = TypedWhole(f_.txtConTimeOut.text).value_or(sh.glTCPServerTimeout);
    main_.view().showServerBoxes(sh.glTCPServerPortNo, sh.glTCPServerTimeout);
    notify();
}

void PropertiesLogic::txtModelSetupTime_Validate()
{
    status(QString());
    const QString stored = QString::number(shell().glModemSetupTime / 1000.0, 'g', 15);
    if (const std::optional<SetupTimeCheck> check = CheckSetupTime(f_.txtModelSetupTime.text, stored)) {
        // The stored time back is a refusal; a time brought within the limits is taken.
        if (check->text == stored)
            refuse(KeyField::txtModelSetupTime, check->message);
        else
            status(check->message);
        f_.txtModelSetupTime.text = check->text;
    }
    notify();
}

void PropertiesLogic::txtModemPw_Validate()
{
    const ShellState& sh = shell();
    // The box holds the link modem's password, or on "Modem" the number of redials: a whole
    // number either way. Another entry is refused and the stored value comes back; a password
    // out of range too, never clamped (a clamped password is one nobody typed), while a number
    // of redials out of range is brought within it. Only what the user changed is judged: the
    // stored value ("258.0" written by an older program) is taken as it is, however often the
    // box is passed.
    const bool redials = sh.gbyCommType == kModem;
    const QString stored = redials ? QString::number(sh.giNoOfReDial) : sh.gsModemPW;
    const QString typed = f_.txtModemPw.text.trimmed();
    if (typed == stored.trimmed())
        return;
    if (!typed.isEmpty() && !TypedWhole(typed)) {
        refuse(KeyField::txtModemPw, redials ? QStringLiteral("Number of redials must be a whole number.")
                                             : QStringLiteral("Modem password must be >= 0 and <= 65535."));
        f_.txtModemPw.text = stored;
    } else if (const std::optional<QString> bound = CheckModemPassword(typed)) {
        if (redials) {
            f_.txtModemPw.text = *bound;
        } else {
            refuse(KeyField::txtModemPw, QStringLiteral("Modem password must be >= 0 and <= 65535."));
            f_.txtModemPw.text = stored;
        }
    }
    notify();
}

void PropertiesLogic::txtHostIP_Validate()
{
    if (f_.txtHostIP.text.trimmed() == QLatin1String(kPlaceholderPhoneNo))
        f_.txtHostIP.text.clear();
    notify();
}

void PropertiesLogic::txtHostIP_Change()
{
    if (f_.Tag != QLatin1String("Loading") && shell().gbyCommType == kLinkServer)
        f_.txtDialNumber.text = f_.txtHostIP.text;
    notify();
}

void PropertiesLogic::txtConPeriod_Change()
{
    f_.txtMsg = ConPeriodHelp();
    helpShown_.reset();
    notify();
}

void PropertiesLogic::refuse(KeyField field, const QString& text)
{
    refused_ = field;
    refusal_ = text;
    status(text);
}

std::optional<PropertiesLogic::KeyField> PropertiesLogic::takeRefusal()
{
    const std::optional<KeyField> field = std::exchange(refused_, std::nullopt);
    if (field)
        status(refusal_);
    return field;
}

}  // namespace vz
