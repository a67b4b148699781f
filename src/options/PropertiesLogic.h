#pragma once

// The Options dialog (frmProperties) without its widgets: its Load and Unload, the save of
// section "Properties" when it closes (SavePropertySettings), the layouts of the connection
// types, the port scan, the modem initialisation, the access-level password, the client, site
// and device cascade, and the checks and help texts of its fields. It works on the main
// window's logic (settings, serial port, socket, device list, title) and keeps the dialog's
// controls as data (PropertiesForm); the window shows that state and reports the user's
// entries and events. Tests drive it through the same calls.
//
// Its code is split by subject: PropertiesLogic.cpp (Load, Unload, Escape), PropertiesPorts.cpp
// (connection type, port scan, "Initialise"), PropertiesRecords.cpp (client, site and device
// lists), PropertiesAccess.cpp (password and level), PropertiesFields.cpp (check boxes, help,
// key filters, field checks) and PropertiesSave.cpp (the save); the rules they apply are plain
// functions in PropertiesRules.
//
// Departures from the old dialog, on purpose:
// - Opening and closing the dialog changes no setting: the reply time-out rule of a type runs
//   when a type is chosen, not when the stored type is laid out at opening; the stored port
//   stays unless a port or a type is chosen; the password box never shows the stored
//   credential, and the level in force stays unless a password is typed and checked.
// - The port scan probes each port on a port of its own; it never closes the port of a live
//   connection (that port is listed for the direct types without a probe), and a port it
//   closed is opened again by its name afterwards.
// - "Initialise" sends on the selected port, waits up to a second for "OK" or "ERROR" and
//   closes the port only when it opened it.
// - Escape closes the dialog without saving (closeWithoutSaving); OK and the close box save.

#include "core/NumberReader.h"
#include "options/PropertiesForm.h"
#include "options/PropertiesRules.h"
#include "core/ShellState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

class MainShell;

class PropertiesLogic {
public:
    static constexpr int kProbeWaitMs = 200;     // the reply to "AT" in the port scan
    static constexpr int kInitReplyWaitMs = 1000; // the reply to the init string
    static constexpr int kTypeChangeWaitMs = 1000;

    // The fields whose keys are filtered.
    enum class KeyField {
        cboRemotePort, comsRangeTxtbox, txtConPeriod, txtConTimeOut, txtModemPw, txtModelSetupTime,
        txtDialNumber, txtHostIP, txtModemCmd, txtPassword, ClientList, SiteList, DeviceIdList,
    };

    explicit PropertiesLogic(MainShell& main);
    ~PropertiesLogic();
    PropertiesLogic(const PropertiesLogic&) = delete;
    PropertiesLogic& operator=(const PropertiesLogic&) = delete;

    PropertiesForm& form() { return f_; }
    const PropertiesForm& form() const { return f_; }

    // Called whenever the form changed in a way the window must show, also while a scan waits.
    std::function<void()> changed;
    // True while the port scan or the modem initialisation runs (the dialog cannot close).
    bool isBusy() const { return busy_ > 0; }

    // ---- Lifecycle
    void Form_Load();
    // Everything the closing does, by OK or by the close box: the save, the disconnect after a
    // change of connection type, the Info screen's re-read after a device change, the title.
    void Form_Unload();
    // The save; false when it ended at the port or line settings (nothing stored then).
    bool SavePropertySettings();
    // Escape: the dialog closes without the save. What its controls had set at once (connection
    // type, client, site and device, link-server socket and wait, check boxes, tank view, port
    // range, init strings, modem details of a site) is put back as it stood when it had opened,
    // so nothing changed in the dialog takes effect and the connection is left alone.
    void closeWithoutSaving();

    // ---- Events. A list's index or a box's text the user changed is set in form() first.
    void cboCommType_Click();
    // The user picked a type (index of the type list): the list takes it and lays it out.
    void chooseCommType(int index);
    void cboPort_Click();
    void dbcboSiteinfo_Change(int index);
    // The user picked a row of list index (0 clients, 1 sites, 2 device IDs).
    void chooseRecord(int index, int row);
    void cmdClient_Click();
    void cmdSite_Click();
    void cmdDeviceID_Click();
    void chkInfoPath_Click();
    void chkInfoPath_Validate();
    void chkIsPaused_Click();
    void chkVer2_Click();
    void chkConnect_Click();
    void cboServer_Change();
    void NetworkTankViewBtn_Click();
    void Label1_DblClick();
    void cmdModemIni_Click();

    // A field took the focus: its help text.
    void gotFocus(OptionsField field);
    void siteListGotFocus(int index);
    // A key typed into a field: what passes (0: swallowed; Enter moves on to the next field).
    int16_t keyPress(KeyField field, int16_t key);
    // The number a box holds in the connection type shown, for the boxes that hold one: a whole
    // number (the port, the coms range, the time-out, the redials or modem password) or any
    // number (the connection periods, the modem set-up time). A paste is taken only when the
    // box's text then reads so; typed, a "," goes in as "." and the box's check refuses a
    // decimal mark in a whole number with its own message.
    std::optional<NumberRule> entryNumberRule(KeyField field) const;

    void txtPassword_Change(); // the user typed in the password box
    void txtPassword_Validate();
    void cboRemotePort_Validate();
    void txtConTimeOut_Validate();
    void txtModelSetupTime_Validate();
    void txtModemPw_Validate();
    void txtHostIP_Validate();
    void txtHostIP_Change();   // the user typed in the host box
    void txtConPeriod_Change();
    void txtModemCmd_Validate();
    void comsRangeTxtbox_Change();
    void comsRangeTxtbox_Validate();

    // A box's check that refused the typed entry (the stored value came back) keeps the refusal
    // until it is taken or forgotten. OK and the close box check the box they leave, then take
    // it: a refusal holds the dialog open, says itself again on panel 1 and names the box, which
    // takes the focus again; nothing the user typed there would be stored, and the user has not
    // seen it refused yet. One seen on leaving the box (Tab, a click into another box) is
    // forgotten before that check.
    std::optional<KeyField> takeRefusal();
    void forgetRefusal() { refused_.reset(); }

    // The port entry selected in the port list; nullptr for none and for the dial entries.
    const PortEntry* selectedPort() const;

private:
    // The entry of `field` is refused with `text` (panel 1).
    void refuse(KeyField field, const QString& text);
    void LoadPropertySettings();
    void setCommType(int index);
    // The parts of a type's layout: the frame's reset, the boxes of the type, the link
    // server's dial entries.
    void resetCommsFrame();
    void showTypeBoxes(const CommTypeLayout& layout, int type);
    void addDialEntries();
    void ScanCommPorts();
    // The parts of the scan: the dial-up guard's lock, the probe of each port (returns the
    // stored port's place from 1, 0 when not listed), the list offered when no port answered.
    void lockForDialUp(const QString& storedName);
    int probePorts(int range, bool direct, bool liveLine, const QString& storedName);
    void offerFallbackPorts(int type);
    void fillRecordList(int index, int columns, int row);
    // What a choice in the client (0), site (1) or device-ID (2) list brings.
    void clientChosen(const FormRecordList& list);
    void siteChosen(const FormRecordList& list);
    void takeSiteModemDetails(const FormRecordList& list);
    void deviceChosen(const FormRecordList& list);
    void selectRecord(int index, int row);
    void clearRecordList(int index);
    void OpenRecordEditor(int iTable);
    // The save's steps, in order: the port and line settings (false: refused, nothing stored),
    // the lists' records and the port, the boxes of the type, the level, the keys, the units
    // and times.
    bool takePort(const PortEntry* chosen);
    void takeRecords(const PortEntry* chosen);
    void takeTypeFields(int type);
    void takeAccessLevel();
    void writeKeys();
    void applyUnitsAndTimes();
    void writeKey(const QString& key, const QString& value);
    void saveError(int step, int errNo, const QString& description);
    void status(const QString& text);
    void notify();

    MainShell& main_;
    PropertiesForm f_;
    bool loaded_ = false;          // the Load has ended: a layout now comes from a choice
    bool portChosen_ = false;      // a port or a type was chosen: the port list's entry is stored
    // The field whose focus help txtMsg shows; none once another text took its place.
    std::optional<OptionsField> helpShown_;
    bool locked_ = false;          // the dial-up guard locked the type, port and speed
    bool passwordChanged_ = false; // the user typed a password
    std::optional<KeyField> refused_; // the box whose entry its check refused, until taken
    QString refusal_;                 // what was said then
    bool passwordChecked_ = false; // ... and it was checked
    int checkedLevel_ = 0;
    QString checkedCredential_;
    int32_t lOpenDeviceID = 0;
    uint8_t byOpenCommType = 0;
    ShellState atOpen_; // the settings in force at the end of the Load, for closeWithoutSaving
    int busy_ = 0;
    bool writeFailed_ = false;
};

}  // namespace vz
