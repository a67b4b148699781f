/*
 * Declares the window as the widget side of the MainView interface: the shell drives it through
 * the overrides, and user input enters through the Qt event handlers and the toolbar click
 * methods. Private adapter classes lay the shell's list, control, pointer and sensor interfaces
 * over the same widgets the accessors return, so a change made through an adapter is a change to
 * the widget itself. Positions and heights with the suffix Tw are in twips, not pixels.
 */
#pragma once

// The main window: menus, the toolbar with its drop-down items, the status
// bar with the panels "Status" and "Connection", the device-ID list over the
// toolbar, the title and logo area, and the small selectors. Its logic is
// MainShell; this class owns the controls and forwards their events.
//
// Toolbar buttons and drop-down items carry their Key (property "key"); menu
// items are named by their menu names ("mnuFileSave").

#include "core/Neighbours.h"
#include "params/DeviceList.h"
#include "platform/windows/StatusBarSink.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"

#include <QMainWindow>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;

namespace vz {

class AboutWindowService;
class ConnectionManager;
class LeaveCheck;
class SettingsStore;

// QMainWindow has to stay the first base, since moc expects the QObject side first. Public
// inheritance from both bases also lets OptionsDialogService cast a MainView to QWidget and use
// this window as its dialog's parent.
class frmMain final : public QMainWindow, public MainView {
    Q_OBJECT
public:
    // At 96 dpi a pixel is 15 twips, so this is 11475 / 15 = 765 pixels.
    static constexpr int kDesignWidthTw = 11475;

    frmMain(SettingsStore& settings, const AppFolders& folders, QWidget* parent = nullptr);
    // Has to be defined where the nested adapter classes are complete: the unique_ptr members
    // below cannot delete types that are only declared here.
    ~frmMain() override;

    // Dereferences logic_ unchecked, so it may be called only while the shell exists.
    MainShell& logic() { return *logic_; }

    // What ends the program (QCoreApplication::exit(0) unless replaced).
    std::function<void()> onEndProgram;

    // Controls by Key or name.
    QToolButton* toolbarButton(int index) const;            // 1 to 8
    // The first button's Key is rewritten together with its caption and icon when its look
    // changes, so code that wants that button in either state has to go by index 1.
    QToolButton* toolbarButton(const QString& key) const;   // nullptr when no button has the Key
    // Callers have to expect nullptr: the adapter behind controls() reads a missing item as
    // hidden, disabled and without text, and ignores changes to it.
    QAction* buttonMenuItem(const QString& buttonKey, const QString& itemKey) const;
    QAction* menuItem(const QString& name) const;
    QComboBox* deviceIdCombo() const { return cboDeviceID_; }
    QToolBar* toolBar() const { return tbToolBar_; }
    StatusBarSink& statusPanels() { return *statusSink_; }
    QLabel* logoPicture() const { return Picture2_; }
    QFrame* titlePicture() const { return PicTitle_; }
    QFrame* settingsFrame() const { return frameSettings_; }

    // ---- MainView
    void initSensorSelector(const QStringList& items) override;
    void setSensorSelection(int32_t sensorNo, uint32_t backColour) override;
    void setComponentVisibleStatus() override;
    void setWindowPosition(int leftTw, int topTw, int heightTw) override;
    void placeProgressBar() override;
    void placeDeviceIdList() override;
    void layoutTitleArea() override;
    QString applyBranding(const EditionSpec& edition, const QString& startFolder) override;
    // Takes both values at each call: the Options dialog passes the stored timeout along when only
    // the port changes, and the stored port when only the timeout does.
    void showServerBoxes(int32_t portNo, int32_t timeoutSeconds) override;
    void fillTimeOutList(const QStringList& items, int index) override;
    void showTimeOutIndex(int index) override;
    void fillSpeedList(const QStringList& items, const QString& text) override;
    void setApplicationMenuVisible(bool visible) override;
    void hideSdCardButton() override;
    void showSdCardButton() override;
    DeviceIdEntries& deviceIdList() override;
    int deviceIdIndex() const override;
    void setDeviceIdIndex(int index) override;
    QString deviceIdText() const override;
    QString deviceIdTag() const override;
    // The Options dialog stores the selected row here as decimal text, "4" for row 4, right after
    // selecting it.
    void setDeviceIdTag(const QString& tag) override;
    void setDeviceIdEnabled(bool enabled) override;
    void showDeviceIdList() override;
    void setCaption(const QString& caption) override;
    void afterSetAccessPriority() override;
    MainControls& controls() override;
    bool isFlashButtonEnabled() const override;
    void setSettingsFrameVisible(bool visible) override;
    void setDiagnosticCaption(const QString& caption) override;
    QRect geometryTwips() const override;
    void endProgram() override;
    ParamComboBox& sensorList() override;
    void showProgressBar(int value, int max) override;
    void setProgressValue(int value) override;
    void hideProgressBar() override;
    void setButtonToolTip(const QString& key, const QString& toolTip) override;
    QString currentCaption() const override;
    void beep() override;
    bool showHelpContents(const QString& helpFile, QString* error) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Being nested, these adapters may use the window's private members; WidgetControls reads
    // cboSpeed_ that way.
    class ComboDeviceIdEntries;
    class SelectedDevice;
    class PointerHooks;
    class WidgetControls;
    class SensorListBox;

    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void buildControls();
    void buildSensorRow(QWidget* central, QHBoxLayout* row);
    void buildServerBoxes(QWidget* central, QHBoxLayout* row);
    void buildSdCardControls(QWidget* central, QHBoxLayout* row);
    QWidget* buildRegisterTestPanel(QWidget* central);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption);
    QToolButton* addToolbarButton(const QString& caption, const QString& key, const QString& toolTip);
    QAction* addButtonMenuItem(QToolButton* button, const QString& text, const QString& key);

    void tbToolBar_ButtonClick(QToolButton* button);
    void tbToolBar_ButtonMenuClick(QAction* item);

    QToolBar* tbToolBar_ = nullptr;
    QList<QToolButton*> buttons_;
    QComboBox* cboDeviceID_ = nullptr;
    // Blocks the combo box's signals while it clears or adds, so a refill does not run the
    // handlers of a changed selection.
    std::unique_ptr<ComboDeviceIdEntries> deviceList_;
    std::unique_ptr<SelectedDevice> selectedDevice_;
    DeviceIdList* previousSelectedDevice_ = nullptr;
    QString deviceIdTag_;
    QFrame* PicTitle_ = nullptr;
    QLabel* labTitle_ = nullptr;
    QLabel* Picture2_ = nullptr;
    QProgressBar* ProgressBar_ = nullptr;
    QLabel* labSensorNo_ = nullptr;
    QComboBox* cboSensorNo_ = nullptr;
    // The check of "Sensor No. Selected:" when the user leaves it (its LostFocus).
    LeaveCheck* leaveCheck_ = nullptr;
    // The user chose an entry of "Sensor No. Selected:" since its last check.
    bool sensorChosen_ = false;
    QFrame* frameSettings_ = nullptr;
    QComboBox* cboSpeed_ = nullptr;
    QComboBox* cboTimeOut_ = nullptr;
    QLabel* lblPortNo_ = nullptr;
    QLineEdit* txtPortNo_ = nullptr;
    QLabel* lblServerTimeout_ = nullptr;
    QLineEdit* txtTCPTimeOut_ = nullptr;
    QPushButton* cmdSDCard_ = nullptr;
    std::optional<int> picture2TopTw_;
    std::optional<int> picTitleTopTw_;
    QMap<QString, QAction*> menuItems_;
    std::unique_ptr<StatusBarSink> statusSink_;
    StatusSink* previousSink_ = nullptr;
    // A second hourglass request while one is waiting does not restart the delay, so the override
    // cursor is set once and restored once.
    std::unique_ptr<PointerHooks> pointerHooks_;
    UiHooks* previousHooks_ = nullptr;
    SettingsStore& settings_;
    // Finds plain controls by object name, so a widget whose object name changes is silently no
    // longer shown or hidden. A height set through it includes the window frame, which is
    // subtracted before the resize.
    std::unique_ptr<WidgetControls> controls_;
    // Setting a text that is not in the list clears the selection, since findText gives -1. An
    // index is accepted from -1 to count - 1: with 3 entries, 2 is taken and 3 returns false.
    std::unique_ptr<SensorListBox> sensorList_;
    std::unique_ptr<AboutWindowService> about_;
    // Members are destroyed in reverse order of declaration, so the adapters above outlive the
    // shell; keep it declared after them.
    std::unique_ptr<MainShell> logic_;
    std::unique_ptr<ConnectionManager> connections_;
};

} // namespace vz
