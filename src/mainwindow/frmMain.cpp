#include "mainwindow/frmMain.h"

#include "core/UnitUndo.h"
#include "mainwindow/frmMainParts.h"

#include "core/CoreState.h"
#include "core/Status.h"
#include "link/ConnectionManager.h"
#include "link/LinkServerSession.h"
#include "shell/ControlRules.h"
#include "shell/MainSettings.h"
#include "shell/ToolbarDesign.h"
#include "core/Neighbours.h"
#include "core/Timing.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/Colours.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/GreyedFocus.h"
#include "platform/input/UserFocus.h"
#include "platform/input/LeaveCheck.h"
#include "platform/windows/WindowPlacement.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"
#include "shell/ToolbarIcons.h"
#include "shell/frmAbout.h"
#include "params/ParameterScreen.h"
#include "shell/Twips.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace vz {

namespace {

// The toolbar's help context number: the help topic F1 opens while the toolbar has the focus.
const char* const kHelpContextProperty = "HelpContextID";

// Light grey &H00E0E0E0&: the logo box's design colour.
constexpr uint32_t kLogoDesignColour = 0x00E0E0E0;
constexpr uint32_t kButtonFace = 0x8000000F;

QPixmap loadPicture(const QString& startFolder, const PictureSpec& spec, QString* problem)
{
    const QString path = startFolder + QLatin1Char('/') + spec.file;
    QPixmap pm(path);
    if (pm.isNull() && problem)
        *problem = QStringLiteral("File not found: ") + QDir::toNativeSeparators(path);
    return pm;
}

} // namespace

// The device-ID list as the list routine fills it: the combo box's entries.
frmMain::frmMain(SettingsStore& settings, const AppFolders& folders, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , settings_(settings)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pelorin"));
    // Activated again (its title bar clicked, another window closed), it gives the focus back to
    // the control the user last put it on, or holds it itself: never to a control Qt picks.
    UserFocus::restoresTheUsersFocusOnActivation(this);
    onEndProgram = [] { QCoreApplication::exit(0); };
    buildMenus();
    buildToolbar();
    buildStatusBar();
    buildControls();
    resize(TwipsToPx(kDesignWidthTw), TwipsToPx(2000));
    pointerHooks_ = std::make_unique<PointerHooks>(*this);
    previousHooks_ = UiHooks::setInstance(pointerHooks_.get());
    controls_ = std::make_unique<WidgetControls>(*this);
    logic_ = std::make_unique<MainShell>(*this, settings, folders);
    logic_->programmingPortName = [] { return SerialPortName(shell().giCommPort, shell().gsCommPortName); };
    connections_ = std::make_unique<ConnectionManager>(*logic_);
    about_ = std::make_unique<AboutWindowService>(this);
    // Every window reports on panel 1: the placement step keeps windows on the screen and off it.
    WindowPlacement::registerMainWindow(this, statusSink_->panelLabel(kPanelStatus));
    // The top row of selectors (sensor, speed and time-out, the server's port, the SD card) and
    // the register test panel's fields (address, count, data) are worked while other windows are
    // open: none is placed over them.
    const auto named = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    WindowPlacement::keepInSight({labSensorNo_, cboSensorNo_, frameSettings_, lblPortNo_, txtPortNo_,
                                  lblServerTimeout_, txtTCPTimeOut_, cmdSDCard_, named("cmdVellLinkModemStatus"),
                                  named("frameSDCard"), named("lblAddr"), named("txtAddr"), named("lblNoOfRegs"),
                                  named("txtNoOfRegs"), named("lblData"), named("txtData")});
    // The register test panel's Read and Write are worked with them: a window over the controls
    // keeps clear of them where it can without being cut more than over them.
    WindowPlacement::keepClear({named("cmdTest0"), named("cmdTest1")});
}

frmMain::~frmMain()
{
    WindowPlacement::unregisterMainWindow(this);
    about_.reset();
    connections_.reset();
    logic_.reset();
    if (&StatusSink::instance() == statusSink_.get())
        StatusSink::setInstance(previousSink_);
    if (&UiHooks::instance() == pointerHooks_.get())
        UiHooks::setInstance(previousHooks_);
    if (&DeviceIdList::instance() == selectedDevice_.get())
        DeviceIdList::setInstance(previousSelectedDevice_);
}

// ---- Building the window

QAction* frmMain::addMenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    menuItems_.insert(a->objectName(), a);
    return a;
}

void frmMain::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QMenu* custom = file->addMenu(QStringLiteral("Custom Settings"));
    custom->setObjectName(QStringLiteral("mnuFileSettings"));
    menuItems_.insert(custom->objectName(), custom->menuAction());
    addMenuItem(custom, "mnuFileSave", QStringLiteral("Save Current Setting"));
    addMenuItem(custom, "mnuFileLoad", QStringLiteral("Load Specific Setting"));
    addMenuItem(file, "mnuFileApplication", QStringLiteral("Application"));
    addMenuItem(file, "mnuFileGSMPrgmr", QStringLiteral("GSM Edit"))->setVisible(false);
    addMenuItem(file, "mnuFileProfiBus", QStringLiteral("ProfiBus"))->setVisible(false);
    addMenuItem(file, "mnuFileDeviceNet", QStringLiteral("DeviceNet"))->setVisible(false);
    addMenuItem(file, "mnuFileErrDetected", QStringLiteral("Error Detected"))->setVisible(false);
    addMenuItem(file, "mnuFileVellLink", QStringLiteral("VellLink"))->setVisible(false);
    // Items hidden in the window's definition ("Test" is offered only by the service switch).
    addMenuItem(file, "mnuFileTest", QStringLiteral("Test"))->setVisible(false);
    addMenuItem(file, "AdvSonar", QStringLiteral("Advanced Sonar"))->setVisible(false);
    addMenuItem(file, "mnuFileInitialiseType", QStringLiteral("Initialise Type"))->setVisible(false);
    addMenuItem(file, "mnuFileInitialiseSonar", QStringLiteral("Initialise Sonar"))->setVisible(false);
    addMenuItem(file, "mnuFileInitialiseGantorel", QStringLiteral("Initialise Gantorel"))->setVisible(false);
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar5"));
    addMenuItem(file, "mnuFileExit", QStringLiteral("E&xit"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    QAction* toolbarItem = addMenuItem(view, "mnuViewToolbar", QStringLiteral("&Toolbar"));
    toolbarItem->setCheckable(true);
    toolbarItem->setChecked(true);
    QAction* statusItem = addMenuItem(view, "mnuViewStatusBar", QStringLiteral("Status &Bar"));
    statusItem->setCheckable(true);
    statusItem->setChecked(true);
    view->addSeparator()->setObjectName(QStringLiteral("mnuViewBar0"));
    addMenuItem(view, "mnuViewOptions", QStringLiteral("&Options..."));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addMenuItem(help, "mnuHelpContents", QStringLiteral("&Contents"));
    help->addSeparator()->setObjectName(QStringLiteral("mnuHelpBar0"));
    addMenuItem(help, "mnuHelpAbout", QStringLiteral("&About "));

    // Commands.
    const auto on = [this](const char* name, auto handler) {
        connect(menuItem(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("mnuFileSave", [this] { logic_->mnuFileSave_Click(); });
    on("mnuFileLoad", [this] { logic_->mnuFileLoad_Click(); });
    on("mnuFileApplication", [this] { logic_->mnuFileApplication_Click(); });
    on("mnuFileGSMPrgmr", [] { ModemTools::instance().showGsmProgrammer(); });
    on("mnuFileProfiBus", [] { ServiceTools::instance().showProfiBus(); });
    on("mnuFileDeviceNet", [] { ServiceTools::instance().showDeviceNet(); });
    on("mnuFileErrDetected", [] { ServiceTools::instance().showErrFromUnit(); });
    on("mnuFileVellLink", [] { ServiceTools::instance().vellLinkLogDownload(); });
    on("mnuFileTest", [] { ServiceTools::instance().showTest(); });
    on("AdvSonar", [] { QuickStartScreens::instance().showAdvSonar(); });
    on("mnuFileInitialiseSonar", [] { ServiceTools::instance().mnuFileInitialiseSonar_Click(); });
    on("mnuFileInitialiseGantorel", [] { ServiceTools::instance().mnuFileInitialiseGantorel_Click(); });
    on("mnuFileExit", [this] { logic_->mnuFileExit_Click(); });
    // The toolbar hidden with a button or the device list focused leaves the focus with the
    // window, not on the next control ("Speed:").
    on("mnuViewToolbar", [this](bool checked) { GreyedFocus::setVisible(tbToolBar_, checked); });
    on("mnuViewStatusBar", [this](bool checked) { statusBar()->setVisible(checked); });
    on("mnuViewOptions", [] { OptionsAndTankView::instance().showOptions(); });
    on("mnuHelpContents", [this] { logic_->mnuHelpContents_Click(); });
    on("mnuHelpAbout", [this] { logic_->mnuHelpAbout_Click(); });
}

QToolButton* frmMain::addToolbarButton(const QString& caption, const QString& key, const QString& toolTip)
{
    auto* b = new QToolButton(tbToolBar_);
    b->setText(caption);
    b->setProperty(kKeyProperty, key);
    b->setObjectName(QStringLiteral("tbButton%1").arg(buttons_.size() + 1));
    b->setToolTip(toolTip);
    b->setIcon(ToolbarIcon(key));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    tbToolBar_->addWidget(b);
    buttons_.append(b);
    connect(b, &QToolButton::clicked, this, [this, b] { tbToolBar_ButtonClick(b); });
    return b;
}

QAction* frmMain::addButtonMenuItem(QToolButton* button, const QString& text, const QString& key)
{
    QMenu* menu = button->menu();
    if (!menu) {
        menu = new QMenu(button);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        connect(menu, &QMenu::triggered, this, &frmMain::tbToolBar_ButtonMenuClick);
    }
    QAction* a = menu->addAction(text);
    a->setProperty(kKeyProperty, key);
    a->setObjectName(keyOf(button) + QLatin1Char('/') + key);
    return a;
}

void frmMain::buildToolbar()
{
    tbToolBar_ = addToolBar(QStringLiteral("tbToolBar"));
    tbToolBar_->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar_->setMovable(false);
    tbToolBar_->setFloatable(false);
    tbToolBar_->setIconSize(QSize(24, 24));
    tbToolBar_->installEventFilter(this);

    for (const ToolbarButtonDesign& d : kToolbarButtons) {
        QToolButton* b = addToolbarButton(QString::fromLatin1(d.caption), QString::fromLatin1(d.key),
                                          QString::fromLatin1(d.toolTip));
        b->setEnabled(d.enabled);
        if (!d.shown) {
            for (QAction* a : tbToolBar_->actions()) {
                if (tbToolBar_->widgetForAction(a) == b)
                    a->setVisible(false);
            }
        }
    }
    QToolButton* deviceId = toolbarButton(QStringLiteral("Device ID"));
    deviceId->setFixedWidth(84);
    toolbarButton(1)->setProperty("image", kDisconnectedLook.image);
    const auto addItems = [this](const char* buttonKey, const auto& items) {
        for (const ToolbarItemDesign& i : items)
            addButtonMenuItem(toolbarButton(QString::fromLatin1(buttonKey)), QString::fromLatin1(i.text),
                              QString::fromLatin1(i.key))
                ->setVisible(i.shown);
    };
    addItems("Parameters", kSetupItems);
    addItems("Flash", kFlashItems);
    addItems("Report", kReportItems);

    // The device-ID list lies over the "Device ID" button.
    cboDeviceID_ = new QComboBox(tbToolBar_);
    cboDeviceID_->setObjectName(QStringLiteral("cboDeviceID"));
    cboDeviceID_->setEditable(false);
    cboDeviceID_->hide();
    deviceList_ = std::make_unique<ComboDeviceIdEntries>(cboDeviceID_);
    selectedDevice_ = std::make_unique<SelectedDevice>(cboDeviceID_);
    previousSelectedDevice_ = DeviceIdList::setInstance(selectedDevice_.get());
    connect(cboDeviceID_, &QComboBox::activated, this, [this] { logic_->cboDeviceID_Click(); });
    // Choosing another unit takes a click on the list, or keys or a wheel turn once the user has
    // given it the focus: a turn over it while the pointer passes chooses nothing (WheelRule), a
    // key while greying or the window's activation left the focus there chooses nothing either.
    cboDeviceID_->installEventFilter(this);
    UserFocus::takesOnlyTheUsersInput(cboDeviceID_);

    // Title picture with its label, and the edition's logo: over the toolbar's
    // right end, laid out by Resize.
    PicTitle_ = new QFrame(this);
    PicTitle_->setObjectName(QStringLiteral("PicTitle"));
    auto* titleLayout = new QHBoxLayout(PicTitle_);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    labTitle_ = new QLabel(QStringLiteral("Vell"), PicTitle_);
    labTitle_->setObjectName(QStringLiteral("labTitle"));
    labTitle_->setAlignment(Qt::AlignCenter);
    QFont titleFont = labTitle_->font();
    titleFont.setBold(true);
    titleFont.setPointSize(14);
    labTitle_->setFont(titleFont);
    titleLayout->addWidget(labTitle_);
    PicTitle_->setFixedSize(TwipsToPx(2300), TwipsToPx(600));
    PicTitle_->installEventFilter(this);
    labTitle_->installEventFilter(this);
    Picture2_ = new QLabel(this);
    Picture2_->setObjectName(QStringLiteral("Picture2"));
    Picture2_->setAutoFillBackground(true);
    Picture2_->setFixedSize(TwipsToPx(1100), TwipsToPx(650));
    QPalette pal = Picture2_->palette();
    pal.setColor(QPalette::Window, ColourFromVb(kLogoDesignColour));
    Picture2_->setPalette(pal);
    Picture2_->installEventFilter(this);
    deviceId->installEventFilter(this);
}

void frmMain::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("sbrStatusBar"));
    statusSink_ = std::make_unique<StatusBarSink>(statusBar(), kPanelTotal);
    statusSink_->panelLabel(kPanelStatus)->setObjectName(QStringLiteral("Status"));
    statusSink_->panelLabel(kPanelConnection)->setObjectName(QStringLiteral("Connection"));
    statusSink_->panelLabel(kPanelCount)->setObjectName(QStringLiteral("Count"));
    statusSink_->setPanelMinimumWidth(kPanelCount, TwipsToPx(800));
    statusSink_->setPanelMinimumWidth(kPanelConnection, TwipsToPx(1500));
    statusSink_->setPanelText(kPanelConnection, QStringLiteral("DisConnected"));
    previousSink_ = StatusSink::setInstance(statusSink_.get());

    ProgressBar_ = new QProgressBar(statusBar());
    ProgressBar_->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar_->setTextVisible(false);
    ProgressBar_->setFixedSize(TwipsToPx(3000), TwipsToPx(200));
    ProgressBar_->hide();
}

void frmMain::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 2);
    buildSensorRow(central, row);
    buildServerBoxes(central, row);
    buildSdCardControls(central, row);
    row->addStretch(1);
    QWidget* panel = buildRegisterTestPanel(central);

    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* top = new QWidget(central);
    top->setLayout(row);
    rows->addWidget(top);
    rows->addWidget(panel);
    // The service controls (service switch, level 8), built by the service tools.
    auto* service = new QWidget(central);
    service->setObjectName(QStringLiteral("serviceControls"));
    rows->addWidget(service);
    service->hide();
    ServiceTools::instance().buildServiceControls(service);
    central->setLayout(rows);
    setCentralWidget(central);
}

// The top row's start: the sensor list and the hidden serial settings with their rules.
void frmMain::buildSensorRow(QWidget* central, QHBoxLayout* row)
{
    labSensorNo_ = new QLabel(QStringLiteral("Sensor No. Selected: "), central);
    labSensorNo_->setObjectName(QStringLiteral("labSensorNo"));
    cboSensorNo_ = new QComboBox(central);
    cboSensorNo_->setObjectName(QStringLiteral("cboSensorNo"));
    row->addWidget(labSensorNo_);
    row->addWidget(cboSensorNo_);

    frameSettings_ = new QFrame(central);
    frameSettings_->setObjectName(QStringLiteral("frameSettings"));
    auto* settingsRow = new QHBoxLayout(frameSettings_);
    settingsRow->setContentsMargins(0, 0, 0, 0);
    cboSpeed_ = new QComboBox(frameSettings_);
    cboSpeed_->setObjectName(QStringLiteral("cboSpeed"));
    cboSpeed_->setEditable(true);
    cboTimeOut_ = new QComboBox(frameSettings_);
    cboTimeOut_->setObjectName(QStringLiteral("cboTimeOut"));
    cboTimeOut_->setEditable(true);
    settingsRow->addWidget(new QLabel(QStringLiteral("Speed:"), frameSettings_));
    settingsRow->addWidget(cboSpeed_);
    settingsRow->addWidget(new QLabel(QStringLiteral("Time out:"), frameSettings_));
    settingsRow->addWidget(cboTimeOut_);
    frameSettings_->hide();
    row->addWidget(frameSettings_);
    // A new speed or time-out sets the port at once: only by the user's own click, Tab and keys.
    UserFocus::takesOnlyTheUsersInput(cboSpeed_);
    UserFocus::takesOnlyTheUsersInput(cboTimeOut_);

    // The selectors' own rules (the serial settings text, the reply time-out).
    connect(cboTimeOut_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (logic_)
            logic_->cboTimeOut_Change(index);
    });
    connect(cboSpeed_, &QComboBox::currentTextChanged, this, [this](const QString& speed) {
        if (logic_)
            logic_->cboSpeed_Change(speed);
    });
    sensorList_ = std::make_unique<SensorListBox>(cboSensorNo_);
    cboSensorNo_->installEventFilter(this);
    connect(cboSensorNo_, &QComboBox::activated, this, [this] { sensorChosen_ = true; });
    leaveCheck_ = new LeaveCheck(this);
}

// The link server's port and time-out boxes, hidden until a link server connection is chosen.
void frmMain::buildServerBoxes(QWidget* central, QHBoxLayout* row)
{
    lblPortNo_ = new QLabel(QStringLiteral("Server Port No:"), central);
    lblPortNo_->setObjectName(QStringLiteral("lblPortNo"));
    txtPortNo_ = new QLineEdit(QStringLiteral("25"), central);
    txtPortNo_->setObjectName(QStringLiteral("txtPortNo"));
    lblServerTimeout_ = new QLabel(QStringLiteral("ServerTimeout:"), central);
    lblServerTimeout_->setObjectName(QStringLiteral("lblServerTimeout"));
    txtTCPTimeOut_ = new QLineEdit(QStringLiteral("60"), central);
    txtTCPTimeOut_->setObjectName(QStringLiteral("txtTCPTimeOut"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblPortNo_, txtPortNo_, lblServerTimeout_, txtTCPTimeOut_}) {
        w->hide();
        row->addWidget(w);
    }
    txtPortNo_->setMaximumWidth(60);
    txtTCPTimeOut_->setMaximumWidth(60);
    // Leaving a box takes a valid entry; otherwise the box shows the value in use again.
    connect(txtPortNo_, &QLineEdit::editingFinished, this,
            [this] { txtPortNo_->setText(LeavePortNoBox(txtPortNo_->text())); });
    connect(txtTCPTimeOut_, &QLineEdit::editingFinished, this,
            [this] { txtTCPTimeOut_->setText(LeaveTcpTimeoutBox(txtTCPTimeOut_->text())); });
}

// "SD Card", the link modem's status command and its SD data controls (the last two hidden).
void frmMain::buildSdCardControls(QWidget* central, QHBoxLayout* row)
{
    cmdSDCard_ = new QPushButton(QStringLiteral("SD Card"), central);
    cmdSDCard_->setObjectName(QStringLiteral("cmdSDCard"));
    row->addWidget(cmdSDCard_);
    connect(cmdSDCard_, &QPushButton::clicked, this, [] { ProbeLoggerWindow::instance().cmdSDCard_Click(); });

    auto* linkModemStatus = new QPushButton(QStringLiteral("VellLink Status"), central);
    linkModemStatus->setObjectName(QStringLiteral("cmdVellLinkModemStatus"));
    linkModemStatus->hide();
    connect(linkModemStatus, &QPushButton::clicked, this, [] { ModemTools::instance().showLinkModemStatus(); });
    row->addWidget(linkModemStatus);

    auto* sdFrame = new QFrame(central);
    sdFrame->setObjectName(QStringLiteral("frameSDCard"));
    auto* sdRow = new QHBoxLayout(sdFrame);
    sdRow->setContentsMargins(0, 0, 0, 0);
    auto* readSd = new QCheckBox(QStringLiteral("VellLink: Read SD Data"), sdFrame);
    readSd->setObjectName(QStringLiteral("chkYQRDCMDLOG"));
    connect(readSd, &QCheckBox::toggled, this, [](bool on) { shell().chkYQRDCMDLOG = on ? 1 : 0; });
    auto* blocks = new QLineEdit(sdFrame);
    blocks->setObjectName(QStringLiteral("txtNoOfBlocks"));
    blocks->setMaximumWidth(50);
    sdRow->addWidget(readSd);
    sdRow->addWidget(blocks);
    sdFrame->hide();
    row->addWidget(sdFrame);
}

// The register test panel (service tools), below the top row: its fields on a line, and
// under them the output box at its designed size with the commands in a column beside it,
// "Stop Logging" below the logger buttons. Every command keeps the width its caption needs:
// the output box alone takes most of the window's designed width.
QWidget* frmMain::buildRegisterTestPanel(QWidget* central)
{
    auto* panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("registerTestPanel"));
    auto* panelRows = new QVBoxLayout(panel);
    panelRows->setContentsMargins(0, 0, 0, 0);
    auto* fieldRow = new QHBoxLayout;
    const auto field = [&](const char* labelName, const char* labelText, const char* boxName, const char* text) {
        auto* label = new QLabel(QString::fromLatin1(labelText), panel);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* box = new QLineEdit(QString::fromLatin1(text), panel);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setMaximumWidth(60);
        fieldRow->addWidget(label);
        fieldRow->addWidget(box);
    };
    field("lblAddr", "Addr:", "txtAddr", "1");
    field("lblNoOfRegs", "NoOfRegs:", "txtNoOfRegs", "1");
    field("lblData", "Data:", "txtData", "");
    UserFocus::takesOnlyTheUsersInput(panel->findChild<QLineEdit*>(QStringLiteral("txtNoOfRegs")));
    // Enter moves on to the next box, as in every entry box of the program.
    for (const char* name : {"txtAddr", "txtNoOfRegs", "txtData"})
        UserFocus::movesOnByEnter(panel->findChild<QLineEdit*>(QString::fromLatin1(name)));
    fieldRow->addStretch(1);
    auto* commands = new QVBoxLayout;
    for (int i = 0; i < int(kTestButtonCaptions.size()); ++i) {
        auto* b = new QPushButton(QString::fromLatin1(kTestButtonCaptions[size_t(i)]), panel);
        b->setObjectName(QStringLiteral("cmdTest%1").arg(i));
        connect(b, &QPushButton::clicked, this, [i] { ServiceTools::instance().cmdTest_Click(i); });
        commands->addWidget(b);
    }
    // Beside the logger buttons: ends a running test logger.
    auto* stopLog = new QCheckBox(QStringLiteral("Stop Logging"), panel);
    stopLog->setObjectName(QStringLiteral("chkStopLog"));
    commands->addWidget(stopLog);
    // The output box of every panel operation: multi-line, read by scrolling.
    auto* output = new QPlainTextEdit(panel);
    output->setObjectName(QStringLiteral("txtData2"));
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont outputFont(QStringLiteral("Arial"));
    outputFont.setPointSizeF(8.25);
    output->setFont(outputFont);
    output->setFixedSize(TwipsToPx(8775), TwipsToPx(6345));
    // The hidden "Vessel" command: the table point editor, for engineers (level 7 and above).
    auto* vessel = new QPushButton(QStringLiteral("Vessel"), panel);
    vessel->setObjectName(QStringLiteral("cmdVessel"));
    connect(vessel, &QPushButton::clicked, this, [] { VolumeAndFlowTables::instance().showLinearization(); });
    commands->addWidget(vessel);
    commands->addStretch(1);
    vessel->hide();
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(output, 0, Qt::AlignTop);
    outputRow->addLayout(commands);
    outputRow->addStretch(1);
    panelRows->addLayout(fieldRow);
    panelRows->addLayout(outputRow);
    for (const char* name : kRegisterTestPanel)
        panel->findChild<QWidget*>(QString::fromLatin1(name))->hide();
    return panel;
}

// ---- Lookups

QToolButton* frmMain::toolbarButton(int index) const
{
    return index >= 1 && index <= buttons_.size() ? buttons_[index - 1] : nullptr;
}

QToolButton* frmMain::toolbarButton(const QString& key) const
{
    for (QToolButton* b : buttons_) {
        if (keyOf(b) == key)
            return b;
    }
    return nullptr;
}

QAction* frmMain::buttonMenuItem(const QString& buttonKey, const QString& itemKey) const
{
    const QToolButton* b = toolbarButton(buttonKey);
    if (!b || !b->menu())
        return nullptr;
    for (QAction* a : b->menu()->actions()) {
        if (keyOf(a) == itemKey)
            return a;
    }
    return nullptr;
}

QAction* frmMain::menuItem(const QString& name) const
{
    return menuItems_.value(name);
}

// ---- MainView

void frmMain::initSensorSelector(const QStringList& items)
{
    cboSensorNo_->addItems(items);
    labSensorNo_->hide();
    cboSensorNo_->hide();
}

void frmMain::setSensorSelection(int32_t sensorNo, uint32_t backColour)
{
    // A number the list does not hold leaves no entry selected.
    cboSensorNo_->setCurrentIndex(cboSensorNo_->findText(QString::number(sensorNo)));
    sensorList_->setBackColor(backColour);
}

void frmMain::setComponentVisibleStatus()
{
    SetComponentVisibleStatus(*controls_, ReadWindowPosition(settings_, {}).heightTw);
}

void frmMain::setWindowPosition(int leftTw, int topTw, int heightTw)
{
    QPoint topLeft(TwipsToPx(leftTw), TwipsToPx(topTw));
    // A stored position off every screen would hide the window: it goes to the top-left corner.
    const QRect wanted(topLeft, QSize(TwipsToPx(kDesignWidthTw), TwipsToPx(heightTw)));
    bool onScreen = false;
    for (const QScreen* s : QGuiApplication::screens())
        onScreen = onScreen || s->availableGeometry().intersects(wanted);
    if (!onScreen && QGuiApplication::primaryScreen())
        topLeft = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    // The height counts the frame, as the old window's did; the content never shrinks below its need.
    const int frame = frameGeometry().height() - geometry().height();
    const int height = std::max(TwipsToPx(heightTw) - std::max(frame, 0), minimumSizeHint().height());
    move(topLeft);
    setFixedWidth(TwipsToPx(kDesignWidthTw));
    resize(TwipsToPx(kDesignWidthTw), height);
}

void frmMain::placeProgressBar()
{
    ProgressBar_->move(TwipsToPx(2800), TwipsToPx(80));
}

void frmMain::placeDeviceIdList()
{
    const QToolButton* anchor = toolbarButton(QStringLiteral("Device ID"));
    if (!anchor)
        return;
    const QPoint corner = anchor->geometry().topLeft() + QPoint(TwipsToPx(50), TwipsToPx(50));
    cboDeviceID_->move(corner);
    cboDeviceID_->setFixedWidth(std::max(anchor->width() - 2 * TwipsToPx(50), 40));
    cboDeviceID_->raise();
}

void frmMain::layoutTitleArea()
{
    // Picture2 right-aligned, PicTitle just left of it, both in the toolbar's band.
    const int bandTop = tbToolBar_->isVisible() ? tbToolBar_->y() : menuBar()->height();
    const int bandHeight = tbToolBar_->isVisible() ? tbToolBar_->height() : TwipsToPx(600);
    const auto top = [&](const QWidget* w, const std::optional<int>& topTw) {
        return topTw ? bandTop + TwipsToPx(*topTw) : bandTop + std::max(0, (bandHeight - w->height()) / 2);
    };
    Picture2_->move(width() - Picture2_->width(), top(Picture2_, picture2TopTw_));
    PicTitle_->move(width() - (Picture2_->width() + PicTitle_->width()), top(PicTitle_, picTitleTopTw_));
    Picture2_->raise();
    PicTitle_->raise();
}

QString frmMain::applyBranding(const EditionSpec& edition, const QString& startFolder)
{
    const MainBranding& b = edition.main;
    QStringList problems;
    QString problem;

    // PicTitle: sizes, then its picture.
    if (b.picTitleWidthTw > 0)
        PicTitle_->setFixedWidth(TwipsToPx(b.picTitleWidthTw));
    if (b.picTitleHeightTw > 0)
        PicTitle_->setFixedHeight(TwipsToPx(b.picTitleHeightTw));
    if (!b.picTitlePicture.file.isEmpty()) {
        const QPixmap pm = loadPicture(startFolder, b.picTitlePicture, &problem);
        if (pm.isNull()) {
            problems << problem;
        } else {
            labTitle_->setPixmap(pm);
            if (b.picTitlePicture.sizedToPicture)
                PicTitle_->setFixedSize(pm.size());
        }
    }
    PicTitle_->setVisible(b.picTitleVisible);

    // labTitle: size and font, then its text.
    labTitle_->setVisible(b.labTitleVisible);
    if (b.labTitleWidthTw > 0)
        labTitle_->setFixedWidth(TwipsToPx(b.labTitleWidthTw));
    if (b.labTitleFontPt > 0) {
        QFont f = labTitle_->font();
        f.setPointSize(b.labTitleFontPt);
        labTitle_->setFont(f);
    }
    if (b.labTitleLeftAligned)
        labTitle_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!b.labTitleText.isEmpty())
        labTitle_->setText(b.labTitleText);

    // Picture2: sizes, picture, back colour.
    if (b.picture2.widthTw > 0 || b.picture2.heightTw > 0)
        Picture2_->setFixedSize(b.picture2.widthTw > 0 ? TwipsToPx(b.picture2.widthTw) : Picture2_->width(),
                                b.picture2.heightTw > 0 ? TwipsToPx(b.picture2.heightTw) : Picture2_->height());
    if (b.picture2WidthTw > 0)
        Picture2_->setFixedWidth(TwipsToPx(b.picture2WidthTw));
    if (!b.picture2.file.isEmpty()) {
        const QPixmap pm = loadPicture(startFolder, b.picture2, &problem);
        if (pm.isNull())
            problems << problem;
        else
            Picture2_->setPixmap(pm.scaled(Picture2_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        Picture2_->setAlignment(Qt::AlignCenter);
    }
    QPalette pal = Picture2_->palette();
    pal.setColor(QPalette::Window, ColourFromVb(b.picture2Face ? kButtonFace : kLogoDesignColour));
    Picture2_->setPalette(pal);
    Picture2_->setVisible(b.picture2Visible);

    picture2TopTw_ = b.picture2.topTw;
    if (b.picTitleTopBelowToolbar)
        picTitleTopTw_ = 150;
    layoutTitleArea();

    if (!b.captionAtLoad.isEmpty())
        setWindowTitle(b.captionAtLoad);

    // Edition 3: toolbar button 4 hidden, Setup items 3 to 6 renamed (their Keys stay).
    if (b.hideToolbarButton4) {
        for (QAction* a : tbToolBar_->actions()) {
            if (tbToolBar_->widgetForAction(a) == toolbarButton(4))
                a->setVisible(false);
        }
    }
    if (!b.setupItemTexts3To6.isEmpty()) {
        const QList<QAction*> items = toolbarButton(QStringLiteral("Parameters"))->menu()->actions();
        for (int i = 0; i < b.setupItemTexts3To6.size() && i + 2 < items.size(); ++i)
            items[i + 2]->setText(b.setupItemTexts3To6[i]);
    }
    return problems.join(QStringLiteral("; "));
}

void frmMain::showServerBoxes(int32_t portNo, int32_t timeoutSeconds)
{
    txtPortNo_->setText(QString::number(portNo));
    txtTCPTimeOut_->setText(QString::number(timeoutSeconds));
}

void frmMain::fillTimeOutList(const QStringList& items, int index)
{
    const QSignalBlocker block(cboTimeOut_);
    cboTimeOut_->clear();
    cboTimeOut_->addItems(items);
    cboTimeOut_->setCurrentIndex(index);
}

void frmMain::showTimeOutIndex(int index)
{
    if (!cboTimeOut_)
        return;
    const QSignalBlocker block(cboTimeOut_);
    cboTimeOut_->setCurrentIndex(index);
}

void frmMain::fillSpeedList(const QStringList& items, const QString& text)
{
    const QSignalBlocker block(cboSpeed_);
    cboSpeed_->clear();
    cboSpeed_->addItems(items);
    cboSpeed_->setCurrentText(text);
}

void frmMain::setApplicationMenuVisible(bool visible)
{
    menuItem(QStringLiteral("mnuFileApplication"))->setVisible(visible);
}

void frmMain::hideSdCardButton()
{
    GreyedFocus::setVisible(cmdSDCard_, false);
}

void frmMain::showSdCardButton()
{
    GreyedFocus::setVisible(cmdSDCard_, true);
}

DeviceIdEntries& frmMain::deviceIdList()
{
    return *deviceList_;
}

int frmMain::deviceIdIndex() const
{
    return cboDeviceID_->currentIndex();
}

void frmMain::setDeviceIdIndex(int index)
{
    const QSignalBlocker block(cboDeviceID_);
    cboDeviceID_->setCurrentIndex(index);
}

QString frmMain::deviceIdText() const
{
    return cboDeviceID_->currentText();
}

QString frmMain::deviceIdTag() const
{
    return deviceIdTag_;
}

void frmMain::setDeviceIdTag(const QString& tag)
{
    deviceIdTag_ = tag;
}

void frmMain::setDeviceIdEnabled(bool enabled)
{
    // Greyed while the unit chosen is identified: the main window holds the focus meanwhile (Qt
    // would hand it to the next control, the sensor box or the port speed, where the next arrow
    // key would change it), and the list gets it back, not as the user's: a stray notch over it
    // addresses no other unit.
    GreyedFocus::setEnabled(cboDeviceID_, enabled, GreyedFocus::Back::NotTheUsers);
}

void frmMain::showDeviceIdList()
{
    placeDeviceIdList();
    GreyedFocus::setVisible(cboDeviceID_, true);
}

void frmMain::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void frmMain::afterSetAccessPriority()
{
    AfterSetAccessPriority(*controls_);
}

MainControls& frmMain::controls()
{
    return *controls_;
}

bool frmMain::isFlashButtonEnabled() const
{
    const QToolButton* flash = toolbarButton(QStringLiteral("Flash"));
    return flash && flash->isEnabled();
}

void frmMain::setSettingsFrameVisible(bool visible)
{
    GreyedFocus::setVisible(frameSettings_, visible);
}

void frmMain::setDiagnosticCaption(const QString& caption)
{
    if (QToolButton* b = toolbarButton(QStringLiteral("Diagnostic")))
        b->setText(caption);
}

QRect frmMain::geometryTwips() const
{
    const QRect g = frameGeometry();
    return QRect(PxToTwips(g.x()), PxToTwips(g.y()), PxToTwips(g.width()), PxToTwips(g.height()));
}

void frmMain::endProgram()
{
    if (onEndProgram)
        onEndProgram();
}

// ---- Events

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && logic_ && !logic_->isUnloaded())
        logic_->Form_Activate();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (!logic_->isUnloaded() && logic_->Form_QueryUnload()) {
        event->ignore();
        return;
    }
    // A close during an operation stops it first, and closes the window again once it has
    // returned: the unload then puts back what the operation changed in the unit.
    UnitUndo& undo = UnitUndo::instance();
    if (!logic_->isUnloaded() && (undo.leaving() || (!UnitUndo::nothingUnderWay() && undo.count() > 0))) {
        event->ignore();
        undo.leave([window = QPointer<frmMain>(this)] {
            if (window)
                window->close();
        });
        return;
    }
    logic_->Form_Unload();
    event->accept();
}

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    layoutTitleArea();
    placeDeviceIdList();
}

void frmMain::mousePressEvent(QMouseEvent* event)
{
    logic_->Form_MouseDown();
    QMainWindow::mousePressEvent(event);
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (logic_)
        logic_->Form_Resize();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == EscapeRule::heldEvent() && watched == cboSensorNo_) {
        // A sensor chosen is checked when the box is left.
        EscapeRule::answerHeld(event, sensorChosen_);
        return true;
    }
    if (event->type() == EscapeRule::cancelledEvent() && watched == cboSensorNo_) {
        // Escape put back the sensor the box showed: nothing chosen to check.
        sensorChosen_ = false;
        return true;
    }
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && watched == toolbarButton(QStringLiteral("Device ID"))) {
        placeDeviceIdList();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && logic_) {
        logic_->Form_MouseDown();
        if (watched == tbToolBar_)
            ToolbarMouseDown(*controls_);
        if (watched == Picture2_) {
            const uint8_t edition = shell().gbyEditionCode;
            if (edition == 7 || edition == 8 || edition == 10) {
                // A click on the logo acts as a double click on the title: it opens
                // the serial port for programming while disconnected on a direct link.
                logic_->labTitle_DblClick();
            }
            logic_->Picture2_Click();
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && (watched == PicTitle_ || watched == labTitle_)) {
        logic_->labTitle_DblClick();
        return true;
    } else if (event->type() == QEvent::FocusOut && watched == cboSensorNo_ && logic_ && sensorChosen_
               && LeaveCheck::leavesField(event) && !QApplication::activePopupWidget()) {
        // Left as every row is left: not for its own list (whose view takes the focus a second
        // time, with another reason) or another application, and its check runs before the
        // control that took the focus acts. Only a choice of the user's is checked: a box left
        // as the program set it has nothing to write, and a check would hold the user's input
        // while another window's exchange runs.
        sensorChosen_ = false;
        leaveCheck_->post([this] {
            if (logic_)
                logic_->cboSensorNo_LostFocus();
            return false;
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Toolbar and menu dispatch

void frmMain::tbToolBar_ButtonClick(QToolButton* button)
{
    const QString key = keyOf(button);
    ShellState& sh = shell();
    if (key == QLatin1String("Connect")) {
        ConnectionCommands::instance().mnuConnect_Click(true, false);
        tbToolBar_->setProperty(kHelpContextProperty, 99000500);
    } else if (key == QLatin1String("Disconnect")) {
        // Hangup during an operation stops it first; what it changed in the unit is put back
        // by the disconnect before the line closes.
        if (!UnitUndo::instance().leaving())
            UnitUndo::instance().leave([] { ConnectionServices::instance().mnuDisConnect_Click(); });
    } else if (key == QLatin1String("Parameters")) {
        // Opens the model's first screen while connected with a unit identified.
        logic_->ShowParameters();
    } else if (key == QLatin1String("Diagnostic")) {
        logic_->tmrChkConnStatus().stop();
        logic_->mnuDiagnostic_Click();
    } else if (key == QLatin1String("Diagnostic2")) {
        QuickStartScreens::instance().showAdvSonar();
    } else if (key == QLatin1String("TankView")) {
        // The view stops the connection check itself, once it has noted whether it ran.
        sh.gbViewActivated = true;
        logic_->ShowTankView();
    } else if (key == QLatin1String("Flash")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000300);
    } else if (key == QLatin1String("Report")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000700);
        logic_->ReportCurrentSettings();
    }
    // "Flash" acts through its items; "Device ID" does nothing.
}

void frmMain::tbToolBar_ButtonMenuClick(QAction* item)
{
    const QString key = keyOf(item);
    if (key == QLatin1String("InfoScreen"))
        SetupScreens::instance().showInfoScreen();
    else if (key == QLatin1String("QuickStart"))
        tbToolBar_ButtonClick(toolbarButton(QStringLiteral("Parameters")));
    else if (key == QLatin1String("OutputAdjust"))
        QuickStartScreens::instance().showOutputAdjust();
    else if (key == QLatin1String("TxSetup"))
        SetupScreens::instance().showTxSetup();
    else if (key == QLatin1String("Tracking"))
        SetupScreens::instance().showTracking();
    else if (key == QLatin1String("Factory"))
        SetupScreens::instance().showFactory();
    else if (key == QLatin1String("IDSearch"))
        ServiceTools::instance().showIDSearch();
    else if (key == QLatin1String("AdvFunctions"))
        ServiceTools::instance().showAdvFunctions();
    else if (key == QLatin1String("Volume"))
        VolumeAndFlowTables::instance().showVessel();
    else if (key == QLatin1String("Flow")) {
        if (shell().identity.ModelCode == 8)
            FlowTransmitterWindows::instance().showStrevixM();
        else
            VolumeAndFlowTables::instance().showFlow();
    } else if (key == QLatin1String("Transmitter")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000310);
        FirmwareProgramming::instance().FlashTransmitter();
        logic_->showPortInUse();
    } else if (key == QLatin1String("Transducer")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000322);
        FirmwareProgramming::instance().FlashSensor();
        logic_->showPortInUse();
    } else if (key == QLatin1String("CBFile")) {
        FirmwareProgramming::instance().buildProgrammingFile(true);
    } else if (key == QLatin1String("IBFile")) {
        FirmwareProgramming::instance().buildProgrammingFile(false);
    } else if (key == QLatin1String("PreCurrentSetup")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000701);
        logic_->ReportCurrentSettings();
    } else if (key == QLatin1String("PreviewSetup")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000702);
        SavedSettingsAndReports::instance().previewStoredSetup();
    } else if (key == QLatin1String("PreviewMap")) {
        tbToolBar_->setProperty(kHelpContextProperty, 99000703);
        logic_->previewStoredMap(cboDeviceID_->currentIndex());
    }
    ProgressBar_->hide();
}

ParamComboBox& frmMain::sensorList()
{
    return *sensorList_;
}

void frmMain::showProgressBar(int value, int max)
{
    ProgressBar_->setRange(0, max);
    ProgressBar_->setValue(value);
    ProgressBar_->show();
}

void frmMain::setProgressValue(int value)
{
    ProgressBar_->setValue(std::min(value, ProgressBar_->maximum()));
}

void frmMain::hideProgressBar()
{
    ProgressBar_->hide();
}

void frmMain::setButtonToolTip(const QString& key, const QString& toolTip)
{
    if (QToolButton* b = toolbarButton(key))
        b->setToolTip(toolTip);
}

QString frmMain::currentCaption() const
{
    return windowTitle();
}

void frmMain::beep()
{
    QApplication::beep();
}

bool frmMain::showHelpContents(const QString& helpFile, QString* error)
{
    if (QFileInfo::exists(helpFile) && QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile)))
        return true;
    if (error)
        *error = QStringLiteral("The help file %1 could not be opened.").arg(QDir::toNativeSeparators(helpFile));
    return false;
}

} // namespace vz
