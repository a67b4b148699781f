// The Options dialog's client, site and device-ID lists: a client fills its sites, a site its
// devices and its modem details (which may choose the connection type), a device is put in use;
// and the record editor behind each list's button.

#include "options/PropertiesLogic.h"

#include "core/ShellState.h"
#include "core/Status.h"
#include "db/ReferenceData.h"
#include "options/PropertiesLogicParts.h"
#include "options/SiteRecordEditor.h"
#include "shell/MainSettings.h"
#include "shell/MainShell.h"
#include "shell/SiteLists.h"

namespace vz {

using namespace properties;

// ---- Clients, sites, device IDs

void PropertiesLogic::clearRecordList(int index)
{
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    list.rows.clear();
    list.index = -1;
}

void PropertiesLogic::selectRecord(int index, int row)
{
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    const QVariant before = list.value();
    list.index = row >= 0 && row < list.rows.size() ? row : -1;
    if (list.index < 0 || list.value() != before || before.isNull())
        dbcboSiteinfo_Change(index);
}

void PropertiesLogic::fillRecordList(int index, int columns, int row)
{
    const ShellState& sh = shell();
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    const QVariant before = list.value();
    list.columns = columns;
    list.rows = sh.gvListRows;
    list.index = -1;
    if (sh.gvListRows.isEmpty() || isEmptyCell(sh.gvListRows[0].value(0)))
        return;
    list.index = row >= 0 && row < list.rows.size() ? row : 0;
    if (before.isNull() || list.value() != before)
        dbcboSiteinfo_Change(index);
}

void PropertiesLogic::chooseRecord(int index, int row)
{
    if (index < 0 || index > 2)
        return;
    FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    if (row == list.index)
        return;
    list.index = row >= 0 && row < list.rows.size() ? row : -1;
    dbcboSiteinfo_Change(index);
}

void PropertiesLogic::dbcboSiteinfo_Change(int index)
{
    PrintToProgramLog(QStringLiteral("dbcboSiteinfo_Change, Index = %1").arg(index));
    const FormRecordList& list = f_.dbcboSiteinfo[size_t(index)];
    if (list.index >= 0) {
        switch (index) {
        case 0: clientChosen(list); break;
        case 1: siteChosen(list); break;
        case 2: deviceChosen(list); break;
        default: break;
        }
    }
    notify();
}

// A client fills the site list, on the site in use (the first when none is).
void PropertiesLogic::clientChosen(const FormRecordList& list)
{
    ShellState& sh = shell();
    if (isEmptyCell(list.value()))
        return;
    sh.glClientID = wholeOf(list.value());
    clearRecordList(1);
    clearRecordList(2);
    const int row = main_.dbcboSiteInfoRefresh(SiteList, 6, sh.glSiteID == 0 ? 1 : sh.glSiteID);
    fillRecordList(1, 6, row);
}

// A site fills the device-ID list, on the device in use; chosen after the Load, it brings its
// modem details too.
void PropertiesLogic::siteChosen(const FormRecordList& list)
{
    ShellState& sh = shell();
    if (isEmptyCell(list.value())) {
        f_.dbcboSiteinfo[2].index = -1;
        f_.txtHostIP.text.clear();
        return;
    }
    sh.glSiteID = wholeOf(list.value());
    clearRecordList(2);
    const int row = main_.dbcboSiteInfoRefresh(DeviceList, 3, sh.glDeviceID == 0 ? 1 : sh.glDeviceID);
    if (f_.Tag == QLatin1String("Loading") && main_.deviceInUseIndex() < 0) {
        // The connected unit is not listed (given a new address on the Info screen): the
        // list shows no row, so that opening the dialog does not put another device in use.
        FormRecordList& devices = f_.dbcboSiteinfo[2];
        devices.columns = 3;
        devices.rows = sh.gvListRows;
        devices.index = -1;
    } else {
        fillRecordList(2, 3, row);
    }
    if (f_.Tag != QLatin1String("Loading"))
        takeSiteModemDetails(list);
}

// The modem details of the site chosen (columns 2 to 4: modem number, its password, the number
// to dial) become the settings in force, and may choose the connection type; the boxes of a
// dialling type show them.
void PropertiesLogic::takeSiteModemDetails(const FormRecordList& list)
{
    ShellState& sh = shell();
    const auto cellText = [&](int c) { return list.cell(c).isNull() ? QString() : list.cell(c).toString().trimmed(); };
    const QString modemNo = cellText(2);
    const QString modemPw = cellText(3);
    const QString dialNo = cellText(4);
    sh.gsPhoneNo = PadOrCut(dialNo, 36);
    sh.gsDialNumber = dialNo;
    sh.gsModemNo = modemNo;
    sh.gsModemPW = modemPw;
    if (dialNo.isEmpty())
        f_.txtHostIP.text.clear();
    if (const std::optional<int> type = TypeForSiteModemDetails(f_.cboCommType.index, modemNo, dialNo))
        setCommType(*type);
    if (dialNo.isEmpty())
        return;
    if (f_.cboCommType.index == kModem) {
        f_.txtHostIP.text = dialNo;
        sh.gsPhoneNo = PadOrCut(dialNo, 36);
    } else if (f_.cboCommType.index == kLinkServer) {
        f_.txtHostIP.text = modemNo;
        f_.txtModemPw.text = modemPw;
        f_.txtDialNumber.text = dialNo;
        sh.gsDialNumber = f_.txtDialNumber.text;
        sh.gsModemNo = f_.txtHostIP.text;
        sh.gsModemPW = f_.txtModemPw.text;
    }
}

// A device is put in use; the link modem's row addresses the modem at 1.
void PropertiesLogic::deviceChosen(const FormRecordList& list)
{
    ShellState& sh = shell();
    if (isEmptyCell(list.value()))
        return;
    const QString tag = list.cell(1).toString();
    sh.glDeviceID = tag == QLatin1String(kLinkModemTag) ? 1 : wholeOf(tag);
    main_.selectDeviceIndex(list.index);
    sh.gbyLastTagIndex = main_.view().deviceIdList().count() - 1;
    f_.cmdDeviceIDEnabled = true;
}


void PropertiesLogic::OpenRecordEditor(int iTable)
{
    ShellState& sh = shell();
    const int32_t value = wholeOf(f_.dbcboSiteinfo[size_t(iTable)].value());
    const std::optional<int32_t> saved = SiteRecordEditor::instance().showSiteInfo(iTable, value > 0 ? value : 1, false);
    // The editor may have changed the list: it is read again, on the record saved last, or on
    // the one chosen before when nothing was saved.
    struct Refresh {
        int columns;
        int32_t id;
    };
    const Refresh r = iTable == 0 ? Refresh{3, sh.glClientID} : iTable == 1 ? Refresh{5, sh.glSiteID} : Refresh{3, sh.glDeviceID};
    const int row = main_.dbcboSiteInfoRefresh(uint8_t(iTable), uint8_t(r.columns), saved.value_or(r.id));
    if (iTable == SiteRecordEditor::DeviceIds && !saved && sh.connected && main_.deviceInUseIndex() < 0) {
        // The connected unit was given an address no record lists ("Write ID"): as at opening,
        // the list shows no row, so that no other device is put in use.
        FormRecordList& devices = f_.dbcboSiteinfo[2];
        devices.columns = r.columns;
        devices.rows = sh.gvListRows;
        devices.index = -1;
    } else {
        fillRecordList(iTable, r.columns, row);
    }
    notify();
}

void PropertiesLogic::cmdClient_Click()
{
    OpenRecordEditor(SiteRecordEditor::Clients);
}

void PropertiesLogic::cmdSite_Click()
{
    OpenRecordEditor(SiteRecordEditor::Sites);
}

void PropertiesLogic::cmdDeviceID_Click()
{
    OpenRecordEditor(SiteRecordEditor::DeviceIds);
}

}  // namespace vz
