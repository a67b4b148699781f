#pragma once

// The main window's logic (frmMain without its widgets): its Load in the
// fixed order of its 29 steps, its activation, the refusal or permission to
// close, its Unload, the window title, the device-ID list and its change.
// The window itself implements MainView; tests implement it in plain C++.
//
// The main window owns, for the whole run, the serial port and the socket
// every exchange goes through (registered in core().MSComm1/Winsock1), the
// three shared timers and the program log (registered in shell().programLog).

#include "platform/ports/CommPort.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "shell/Editions.h"
#include "shell/ProgressBarView.h"
#include "shell/ProgramLog.h"
#include "shell/SiteLists.h"
#include "shell/StartFolders.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vz {

class SettingsStore;
class SettingsReader;
class MainControls;
class Identification;
class ParamComboBox;
class SetupFormsOpener;
class classReport;

// What the main window's logic does to the window's controls.
class MainView : public ProgressBarView {
public:
    virtual ~MainView();

    // Load step 5: the sensor-number list gets its items; the list and its label are hidden.
    virtual void initSensorSelector(const QStringList& items) = 0;
    // The sensor number a dual-sensor unit reports: the list shows it on the given background.
    virtual void setSensorSelection(int32_t sensorNo, uint32_t backColour) = 0;
    // The toolbar and menus fitted to the identified model (none identified at load).
    virtual void setComponentVisibleStatus() = 0;
    // Load step 10: left, top and height in twips (the width is the design width).
    virtual void setWindowPosition(int leftTw, int topTw, int heightTw) = 0;
    // The progress bar 80 twips below the status bar's top and 2800 twips right of its left edge.
    virtual void placeProgressBar() = 0;
    // The device-ID list 50 twips right of and below the "Device ID" button's corner.
    virtual void placeDeviceIdList() = 0;
    // The logo Picture2 at the right edge, the title picture PicTitle just left of it.
    virtual void layoutTitleArea() = 0;
    // Load step 14: title area, logo, caption and the edition's toolbar texts. Returns a
    // description of what could not be applied (a missing picture), empty when all was.
    virtual QString applyBranding(const EditionSpec& edition, const QString& startFolder) = 0;
    // The link server's port number and wait boxes (txtPortNo, txtTCPTimeOut).
    virtual void showServerBoxes(int32_t portNo, int32_t timeoutSeconds) = 0;
    // Load step 26: the reply time-out list with its selection, the speed list with its text.
    virtual void fillTimeOutList(const QStringList& items, int index) = 0;
    // The "Time out:" box shows another choice of the list (SetReplyTimeoutChoice).
    virtual void showTimeOutIndex(int /*index*/) {}
    virtual void fillSpeedList(const QStringList& items, const QString& text) = 0;
    // Load step 27: File > "Application".
    virtual void setApplicationMenuVisible(bool visible) = 0;
    // Load step 28: the SD-card button, hidden unless the service switch is on at level 8.
    virtual void hideSdCardButton() = 0;
    virtual void showSdCardButton() = 0;

    // The device-ID list cboDeviceID.
    virtual DeviceIdEntries& deviceIdList() = 0;
    virtual int deviceIdIndex() const = 0;
    // Selects an entry without raising the list's Click (the logic raises it).
    virtual void setDeviceIdIndex(int index) = 0;
    virtual QString deviceIdText() const = 0;
    virtual QString deviceIdTag() const = 0;
    virtual void setDeviceIdTag(const QString& tag) = 0;
    virtual void setDeviceIdEnabled(bool enabled) = 0;
    virtual void showDeviceIdList() = 0;

    virtual void setCaption(const QString& caption) = 0;

    // Activation: the access-level rules of the window's controls.
    virtual void afterSetAccessPriority() = 0;
    // The toolbar, its items, the menus and the other controls the rules switch.
    virtual MainControls& controls() = 0;
    // The toolbar button "Flash" is enabled.
    virtual bool isFlashButtonEnabled() const = 0;
    // frameSettings (speed and time-out selectors).
    virtual void setSettingsFrameVisible(bool visible) = 0;
    // The caption of the toolbar button "Diagnostic".
    virtual void setDiagnosticCaption(const QString& caption) = 0;

    // The window's left, top, width and height in twips.
    virtual QRect geometryTwips() const = 0;
    // Ends the program: no further event of any window runs.
    virtual void endProgram() = 0;

    // The sensor-number list cboSensorNo as the sensor-number routines use it.
    virtual ParamComboBox& sensorList() = 0;
    // The tool tip of a toolbar button by its Key.
    virtual void setButtonToolTip(const QString& key, const QString& toolTip) = 0;
    // The window's current caption.
    virtual QString currentCaption() const = 0;
    // The system's beep.
    virtual void beep() = 0;
    // Opens the contents of a help file; false with the reason when it cannot.
    virtual bool showHelpContents(const QString& helpFile, QString* error) = 0;
};

class MainShell final : public QObject {
    Q_OBJECT
public:
    enum class LoadResult { Loaded, EndProgram };

    // Window numbers the main window's logic opens or closes.
    static constexpr int kAdvFunctionsWindow = 29;
    static constexpr int kSavedSettingsWindow = 40;
    static constexpr int kDiagnosticsWindow = 5;
    static constexpr int kFlowWindow = 49;
    static constexpr int kVesselWindow = 50;

    // folders: the start folder and the local Info folder (the user's data folder).
    MainShell(MainView& view, SettingsStore& settings, const AppFolders& folders);
    ~MainShell() override;

    // The main window's logic while one exists, else nullptr.
    static MainShell* current();

    // Form_Load: the 29 steps in order; a failing step is logged and the next
    // one runs. EndProgram when a memory map could not be loaded: the Unload
    // has then run and the program must end.
    LoadResult Form_Load();
    void Form_Activate();
    // A mouse press on the client area, the title label, the toolbar or the logo.
    void Form_MouseDown();
    void Form_Resize();
    // True when the closing must be refused (Cancel).
    bool Form_QueryUnload();
    // Saves the nine keys, disconnects, closes port, socket and log, unloads the
    // other windows and ends the program. Runs once; later calls do nothing.
    void Form_Unload();
    // File > "E&xit": the Unload without QueryUnload.
    void mnuFileExit_Click();

    // Rebuilds and sets the caption (msMainTitle).
    void setMainTitle(bool blShowModel, int32_t lModelNo);
    // The speed the serial port uses now, in the Speed box and in the caption: after work that
    // set the port itself (programming changes it to the programming speed and back).
    void showPortInUse();
    // The device-ID list's Click.
    void cboDeviceID_Click();
    // Selects an entry of the device-ID list and raises its Click, as setting ListIndex does.
    void selectDeviceIndex(int index);
    // Reads a client, site or device list; the device list fills cboDeviceID, which then shows
    // the device in use again (showDeviceInUse).
    int dbcboSiteInfoRefresh(uint8_t CombNo, uint8_t NoColumn, int32_t DefaultID);
    // After the device-ID list was filled again: the list selects the entry of the device the
    // program addresses (the link modem's entry while giProtocolID is 1), without a new
    // identification. When the list held that device before the refill (listedBefore) and no
    // longer does, a connection to it is closed with a message. A connected device that the list
    // did not hold before either stays in use; otherwise the list's first entry becomes the
    // device in use.
    void showDeviceInUse(bool listedBefore);
    // The entry of the device-ID list that stands for the device in use; -1 when none does.
    int deviceInUseIndex() const;
    // A new access level is in force: the controls that follow the level are shown or hidden at
    // once, as an activation of the window does.
    void applyAccessLevel();

    // ---- Selectors and small services
    // cboSensorNo lost the focus: reads back or changes the sensor of a dual-sensor unit.
    void cboSensorNo_LostFocus();
    // The speed list's text: the serial settings become speed + ",n,8,1" (",o,8,1" on HART).
    void cboSpeed_Change(const QString& speed);
    // The time-out list's selection: gbyResponseTime and the reply time-out.
    void cboTimeOut_Change(int index);
    // Makes the folder the program started in current again (after a file dialog or a
    // programming); the start folder, from which the program reads its own files, never is.
    void ResetCurDir();

    // ---- Diagnostics, tank view and parameters
    void ShowParameters();
    void mnuDiagnostic_Click();
    // The open diagnostics window follows a new unit: rows not read, echo display and picture
    // back to the start, selectors to be read again, its poll stopped.
    void idChangeDiagnosticRefresh();
    void ShowTankView();

    // ---- Reports
    // The toolbar's "Report" and its "PreCurrentSetup": captures the connected unit's settings
    // as the working copy, shows them in the set-up report and offers to save them.
    void ReportCurrentSettings();
    // The "Report" item "PreviewMap": the echo-map report of the device at deviceIndex of the
    // device-ID list; the Tag reads "View Map" while it runs.
    void previewStoredMap(int deviceIndex);
    // The window's report object, kept for the window's whole life.
    classReport& report();

    // ---- File, view and help menus
    void mnuFileSave_Click();
    void mnuFileLoad_Click();
    void mnuFileApplication_Click();
    void mnuHelpContents_Click();
    void mnuHelpAbout_Click();
    // Double-click on the title: opens the serial port for programming while disconnected.
    void labTitle_DblClick();
    // A click on the logo: in the maker's edition, with a switch unit's diagnostics window open
    // at access level 7 or above, the window's engineering view.
    void Picture2_Click();
    // The open-file dialog: the chosen path, or empty when none was chosen or its extension
    // differs from the filter's last three characters ("File Error").
    QString FileOpen(const QString& fileFilter, const QString& fileType);
    // The serial port labTitle_DblClick opens (the connection manager's naming rule).
    std::function<QString()> programmingPortName;

    MainView& view() { return view_; }
    SettingsStore& settings() { return settings_; }
    // The start folder and the local Info folder the window was loaded with.
    const AppFolders& folders() const { return folders_; }
    CommPort& MSComm1() { return port_; }
    NetSocket& Winsock1() { return socket_; }
    ClockTimer& TimerRec() { return timerRec_; }
    ClockTimer& tmrWait() { return tmrWait_; }
    ClockTimer& tmrChkConnStatus() { return tmrChkConnStatus_; }
    ProgramLog& programLog() { return log_; }

    // Fields of the main window that other parts share.
    int16_t miLastDeviceID = 0;
    QString msMainTitle;
    QByteArray mbyServerEndLine;
    int16_t miCommErrCount = 0;
    QString helpFile;            // the edition's help file; empty: none

    // Called with each Load step's number as it starts (tests record the order).
    std::function<void(int step)> loadTrace;
    // The date and time of the program log's lines (tests fix it); the clock when empty.
    void setLogClock(ProgramLog::Now now);
    // The date and time the program log's lines carry.
    QDateTime logNow() const;

    bool isUnloaded() const { return unloaded_; }

private:
    static QString loadErrorEntry(int step, int errNo, const QString& description);
    void loadError(int step, int errNo, const QString& description);
    void runUnloadSteps(bool saveKeys);
    // Tells the user what is still owed to units as the program ends (a box; the log only when
    // the system asked for the end).
    void sayWhatIsOwed();
    // Whether the device-ID change to the list's `text` (address deviceId) identifies a unit
    // again (step 7 of the Click), and whether it will get that far from its start.
    bool identifiesAgain(const QString& text, int32_t deviceId) const;
    bool changesUnit(const QString& text) const;
    // The steps of cboDeviceID_Click after its first.
    bool takeDeviceIdText(const QString& text);
    void showIdChangeProgress();
    bool keepsNewId();
    void keepNewDeviceId();
    void changeBackToPreviousId();
    void openProgramLog();
    void readConnectionKeys();
    void chooseInfoFolder();
    // The steps of Form_Load, in order.
    void enterLoadStep(int n);
    std::function<void(int errNo, const QString& description)> loadErrorSink();
    SettingsReader loadProperties();
    void loadAccessAndLog();
    void loadStartState();
    void loadWindowLayout();
    bool loadInfoDatabase();
    void loadUnitsAndTimings();
    void loadPortKeys();
    void loadDeviceIdList(bool infoUsable);
    bool loadParameterTables();
    void loadModemKeysAndLists();
    void loadEditionControls();
    void buildDeviceIdTable();

    MainView& view_;
    SettingsStore& settings_;
    AppFolders folders_;
    int loadStep_ = 0;  // the step of Form_Load under way
    CommPort port_;
    NetSocket socket_;
    ClockTimer timerRec_;
    ClockTimer tmrWait_;
    ClockTimer tmrChkConnStatus_;
    ProgramLog log_;
    std::unique_ptr<Identification> identification_;
    std::unique_ptr<SetupFormsOpener> setupForms_;
    std::unique_ptr<classReport> report_;
    ProgramLog::Now logNow_;
    void closeSavedSettingsWindow();
    void openSavedSettings(const QString& mode);
    bool keysRead_ = false;
    bool unloaded_ = false;
};

} // namespace vz
