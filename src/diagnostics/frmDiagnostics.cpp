// The diagnostics window's widgets, built in their places, and its rows as the parameter
// routines reach them.

#include "diagnostics/frmDiagnostics.h"
#include "diagnostics/frmDiagnosticsParts.h"

#include "core/ShellState.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "diagnostics/ModeLayout.h"
#include "diagnostics/PlotCanvas.h"
#include "platform/windows/Colours.h"
#include "platform/windows/LineLabel.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/RowInput.h"
#include "rows/RowWidgets.h"
#include "screens/common/ParameterScreenWidget.h"
#include "screens/setup/SetupLogic.h"
#include "shell/LaterServices.h"
#include "shell/Twips.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QWindow>

namespace vz::diag {

using namespace window;

// ---- The window

frmDiagnostics::frmDiagnostics(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmDiagnostics"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    // Set before build(), so labels that adjustSize() there, such as the percent labels, already
    // measure their text at 8 points.
    QFont f = font();
    f.setPointSizeF(8);
    setFont(f);
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight));
    // The logic gets the window as its DiagView while no widget exists yet. It still has to be
    // made before build(), which hands the logic's chart, echo and bar scenes to the canvases.
    logic_ = std::make_unique<DiagnosticsLogic>(static_cast<DiagView&>(*this));
    // setupState() is asked anew at each call, so a sensor version read after the window opened is
    // seen too.
    logic_->sensorSoftVersion = [] { return double(setupState().SensorSoftVersion); };
    build();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmDiagnostics::focusWindowChanged);
    // Comes last, since the logic may reach any widget through DiagView and they all have to exist
    // by then.
    logic_->Form_Load();
}

// Unloads the logic unless that has already happened. It must be done in the destructor's body:
// the members, the logic among them, are destroyed straight after it, and the child widgets later
// still, in QWidget's own destructor.
frmDiagnostics::~frmDiagnostics()
{
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
    // The boxes are child widgets and outlive rows_, so the filter is taken off here while both
    // the wrappers and the boxes are still there.
    for (const auto& row : rows_)
        RemoveRowFilter(row->box(), this);
}

// Position and size are converted to pixels separately. The right edge is therefore the converted
// left plus the converted width, which can differ by a pixel from converting their sum.
void frmDiagnostics::place(QWidget* w, double leftTw, double topTw, double widthTw, double heightTw)
{
    w->setGeometry(TwipsToPx(leftTw), TwipsToPx(topTw), TwipsToPx(widthTw), TwipsToPx(heightTw));
}

// Fits the widget to its content, then moves its top left corner to a point in plot units. Text
// and font must be set beforehand, and the widget must be a child of this canvas, because the
// point is turned into the canvas's own coordinates.
void frmDiagnostics::placeInCanvas(QWidget* w, PlotCanvas* canvas, QPointF plotTopLeft)
{
    w->adjustSize();
    w->move(canvas->toWidget(plotTopLeft));
}

// The order matters: the tank-volume strip is a child of the echo view from buildPictures(), and
// buildTankMode() connects the Clarifier button that buildSmallControls() makes.
void frmDiagnostics::build()
{
    buildPictures();
    buildRows();
    buildSmallControls();
    buildTankMode();
    buildSwitchControls();
    buildGrids();
    // Runs after every build step so that it finds all the combo boxes. The row boxes already have
    // this filter from buildRows(); Qt does not call a filter twice for being installed again.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->installEventFilter(this);
}

void frmDiagnostics::buildPictures()
{
    // The chart and its mA scale.
    picture5_ = new PlotCanvas(QRectF(0, 0, 645, kChartHeight), kBlack, this);
    picture5_->setObjectName(QStringLiteral("Picture5"));
    place(picture5_, 0, 0, 645.408, kChartHeight);
    picAnalog_ = new PlotCanvas(kChartPlot, kBlack, this);
    picAnalog_->setObjectName(QStringLiteral("picAnalog"));
    // The chart begins where the mA strip ends, at 645.408, and reaches 645.408 + 7811.964 =
    // 8457.372 twips, just short of the percent bar at 8480.
    place(picAnalog_, 645.408, 0, 7811.964, kChartHeight);
    picAnalog_->setScene(&logic_->chartScene());
    // The guide lines go to the canvas's fixed scene, not to the chart scene the logic draws in,
    // so they are drawn here once and are no part of the traces.
    picAnalog_->fixedScene().line({0, kChartTop}, {kChartWidth, kChartTop}, 0x00404040);
    picAnalog_->fixedScene().line({0, kChart4mA}, {kChartWidth, kChart4mA}, 0x00404040);

    // The echo picture and its amplitude scale.
    picture4_ = new PlotCanvas(QRectF(0, 0, 647.431, 3315), kBlack, this);
    picture4_->setObjectName(QStringLiteral("Picture4"));
    place(picture4_, 0, 2760, 647.431, 3315);
    picEchoView_ = new PlotCanvas(kEchoPlot, kBlack, this);
    picEchoView_->setObjectName(QStringLiteral("picEchoView"));
    // The echo view starts at 606.967 although the scale strip is 647.431 wide. The two overlap by
    // about 40 twips, and the view, being created later, lies on top.
    place(picEchoView_, 606.967, 2760, 7842.312, 3315);
    picEchoView_->setScene(&logic_->echoScene());
    // Needs both scale strips and the echo view, as the scale labels become their children.
    buildScales();
    connect(picEchoView_, &PlotCanvas::plotPressed, this, [this](QPointF at) { logic_->picEchoView_MouseDown(at); });
    connect(picEchoView_, &PlotCanvas::plotReleased, this, [this] { logic_->picEchoView_MouseUp(); });
    // The chart passes on only the height of the press, while the echo picture passes the whole
    // point. Both are in plot units, not pixels.
    connect(picAnalog_, &PlotCanvas::plotPressed, this, [this](QPointF at) { logic_->picAnalog_MouseDown(at.y()); });
    connect(picAnalog_, &PlotCanvas::plotReleased, this, [this] { logic_->picAnalog_MouseUp(); });

    // The read-outs in the chart.
    for (int i = 0; i < 4; ++i) {
        // The two read-outs show a new text at every tick: labels that lay out their line
        // themselves.
        labmA_[size_t(i)] = i < 2 ? new LineLabel(picAnalog_) : new QLabel(picAnalog_);
        labmA_[size_t(i)]->setObjectName(QStringLiteral("labmA%1").arg(i));
        labmA_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Css(kWhite)));
        // Only label 0 stands at 1300. Labels 1 to 3 all start at 6500, so the two switch-point
        // labels lie on read-out 1 until they are moved.
        labmA_[size_t(i)]->move(picAnalog_->toWidget({i == 0 ? 1300.0 : 6500.0, 40}));
    }
    // The switch-point line labels "SwOn" and "SwOff": font size 7, in their lines' colours.
    for (int i = 2; i < 4; ++i) {
        QFont small = labmA_[size_t(i)]->font();
        small.setPointSizeF(7);
        labmA_[size_t(i)]->setFont(small);
        // Replaces the white style sheet from the loop above as a whole, which is why the
        // transparent background has to be given again.
        labmA_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                             .arg(Css(i == 2 ? kSwOnColour : kSwOffColour)));
    }
    labSize_ = new QLabel(picEchoView_);
    labSize_->setObjectName(QStringLiteral("labSize"));
    labSize_->setStyleSheet(QStringLiteral("color: red; background: black; font-weight: bold;"));
    labSize_->hide();

    cboEchoDisp_ = new QComboBox(picEchoView_);
    cboEchoDisp_->setObjectName(QStringLiteral("cboEchoDisp"));
    cboEchoDisp_->resize(TwipsToPx(1500), TwipsToPx(kRowHeight));
    cboEchoDisp_->move(picEchoView_->toWidget({8612, 0}));
    EscapeRule::choiceActsAtOnce(cboEchoDisp_);
    // Qt emits activated only for a choice made by the user. Code can set the index of this and
    // the other selectors without calling the logic's handler.
    connect(cboEchoDisp_, &QComboBox::activated, this, [this](int i) { logic_->cboEchoDisp_Change(i); });

    hsCurrent_ = new QScrollBar(Qt::Horizontal, this);
    place(hsCurrent_, 0, 2580, 8470.224, 180);
    // Disabled from the start and connected to nothing here, unlike the distance bar below it.
    hsCurrent_->setEnabled(false);
    HScrollDist_ = new QScrollBar(Qt::Horizontal, this);
    HScrollDist_->setObjectName(QStringLiteral("HScrollDist"));
    place(HScrollDist_, 0, 6080, 8470.224, 210);
    // A scroll bar emits valueChanged for setValue() as well as for the user's scrolling. While
    // applying_ is set, the change is not passed to the logic, which keeps the window's own
    // updates from coming back as user input.
    connect(HScrollDist_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!applying_)
            logic_->HScrollDist_Change(v);
    });
}

void frmDiagnostics::buildRows()
{
    // The live rows and the three value boxes of the selectors.
    for (int r = 0; r < kRows; ++r) {
        auto* label = new QLabel(this);
        auto* box = new ParamValueBox(this);
        box->setObjectName(QStringLiteral("cboParameter%1").arg(r));
        // labels_ and rows_ grow together, so one index means the same row in both. It is the
        // number that cboParameter(), labParameter(), valueBox() and rowLabel() take.
        labels_.push_back(std::make_unique<WidgetLabel>(label));
        rows_.push_back(std::make_unique<Row>(box));
        rows_.back()->setShowDropButtonWhen(kDropButtonNever);
        box->installEventFilter(this);
        // Live rows are stacked from 15 twips down, one kRowPitch apart, each label filling the
        // space up to its box, and their edits are locked. The other boxes are for entry: they
        // stay unlocked, lose their label and get their place beside the selectors below.
        if (r < kLiveRows) {
            place(label, kRowLabelLeft, 15 + kRowPitch * r, kRowBoxLeft - kRowLabelLeft, kRowHeight);
            place(box, kRowBoxLeft, 15 + kRowPitch * r, kRowBoxWidth, kRowHeight);
            rows_.back()->lockEdit();
        } else {
            label->hide();
        }
        // Every row is connected, but a choice from the list is passed on for the sensor row
        // alone.
        connect(box, &QComboBox::activated, this, [this, r](int) {
            if (r == kSensorRow)
                logic_->cboParameter_Validate(kSensorRow);
        });
    }
    // Each value box follows its selector closely: the first selector ends at 30.348 + 1608.462 =
    // 1638.81 and its box starts at 1653.985.
    const double selectorLefts[] = {30.348, 2655.48, 5310.961};
    const double boxLefts[] = {1653.985, 4263.943, 6919.423};
    for (int k = 0; k < 3; ++k) {
        cboDiag_[size_t(k)] = new QComboBox(this);
        cboDiag_[size_t(k)]->setObjectName(QStringLiteral("cboDiag%1").arg(k));
        place(cboDiag_[size_t(k)], selectorLefts[k], 6330, 1608.462, kRowHeight);
        EscapeRule::choiceActsAtOnce(cboDiag_[size_t(k)]);
        connect(cboDiag_[size_t(k)], &QComboBox::activated, this, [this, k](int i) { logic_->cboDiag_Change(k, i); });
        // The three value boxes must be rows below kRows. valueBox() gives null for a row that
        // does not exist, and the result is used here unchecked.
        QComboBox* box = valueBox(kFirstValueBox + k);
        place(box, boxLefts[k], 6330, 895.276, kRowHeight);
        filterEntry(box);
        // editingFinished comes on Enter and again when the focus leaves, even if nothing was
        // typed. The modified flag lets only a real edit through, and it is cleared before the
        // validation so that a focus change during that call, by a message box for example, does
        // not validate the same text twice.
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box, k] {
            if (box->lineEdit()->isModified() && !box->lineEdit()->isReadOnly()) {
                box->lineEdit()->setModified(false);
                logic_->cboParameter_Validate(kFirstValueBox + k);
            }
        });
    }
}

void frmDiagnostics::buildSmallControls()
{
    // The small controls at the lower right.
    fraExtraParas_ = new QWidget(this);
    place(fraExtraParas_, kRowLabelLeft, 4860, 1980, kRowHeight);
    auto* freq = new QLabel(QStringLiteral("Freq:"), fraExtraParas_);
    freq->setGeometry(0, 0, TwipsToPx(700), TwipsToPx(kRowHeight));
    cboCycleTime_ = new QComboBox(fraExtraParas_);
    cboCycleTime_->setObjectName(QStringLiteral("cboCycleTime"));
    // Coordinates inside the frame are relative to it: 700 for the caption and 1280 for the box
    // fill its width of 1980.
    cboCycleTime_->setGeometry(TwipsToPx(700), 0, TwipsToPx(1280), TwipsToPx(kRowHeight));
    EscapeRule::choiceActsAtOnce(cboCycleTime_);
    connect(cboCycleTime_, &QComboBox::activated, this, [this](int i) { logic_->cboCycleTime_Click(i); });

    shapeStatus_ = new QWidget(this);
    shapeStatus_->setObjectName(QStringLiteral("shapeStatus"));
    place(shapeStatus_, kRowLabelLeft, 5130, 240, 240);
    cmdData_ = new QPushButton(QStringLiteral("Show Data"), this);
    place(cmdData_, 9256, 5085, 1150, kRowHeight);
    cmdData_->setObjectName(QStringLiteral("cmdData"));
    connect(cmdData_, &QPushButton::clicked, this, [this] { logic_->cmdData_Click(); });

    Label2_ = new QLabel(this);
    // Right-aligned so that the caption ends at its check box: 9362.2 + 850 = 10212.2. The text
    // itself is not set here.
    Label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label2_, 9362.2, 5505, 850, 225);
    chkNoOfEchos_ = new QCheckBox(this);
    chkNoOfEchos_->setObjectName(QStringLiteral("chkNoOfEchos"));
    place(chkNoOfEchos_, 10212.2, 5505, 240, 225);
    // clicked, unlike toggled, is not emitted by setChecked(), so the logic can set the box
    // without being called back.
    connect(chkNoOfEchos_, &QCheckBox::clicked, this, [this](bool on) { logic_->chkNoOfEchos_Click(on); });
    Label1_ = new QLabel(QStringLiteral("MapData:"), this);
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label1_, 9362.2, 5730, 850, 225);
    chkMapData_ = new QCheckBox(this);
    chkMapData_->setObjectName(QStringLiteral("chkMapData"));
    place(chkMapData_, 10212.2, 5730, 240, 225);
    // The new state is not passed along here, unlike with the check box above.
    connect(chkMapData_, &QCheckBox::clicked, this, [this] { logic_->chkMapData_MouseUp(); });
    scaleLabel_ = new QLabel(QStringLiteral("Scale:"), this);
    place(scaleLabel_, 8816, 5985, 546, 300);
    cboDistScale_ = new QComboBox(this);
    cboDistScale_->setObjectName(QStringLiteral("cboDistScale"));
    place(cboDistScale_, 9362.5, 5985, 1095, 300);
    EscapeRule::choiceActsAtOnce(cboDistScale_);
    connect(cboDistScale_, &QComboBox::activated, this, [this](int i) { logic_->cboDistScale_Click(i); });

    togLog_ = new QPushButton(QStringLiteral("Log"), this);
    togLog_->setObjectName(QStringLiteral("togLog"));
    togLog_->setCheckable(true);
    place(togLog_, 8050, 6330, 1150, kRowHeight);
    connect(togLog_, &QPushButton::clicked, this, [this](bool on) { logic_->togLog_Click(on); });
    togMode_ = new QPushButton(QStringLiteral("Tank Mode"), this);
    togMode_->setObjectName(QStringLiteral("togMode"));
    togMode_->setToolTip(QStringLiteral("Change to Tank Mode"));
    togMode_->setCheckable(true);
    place(togMode_, 9256, 6330, 1150, kRowHeight);
    connect(togMode_, &QPushButton::clicked, this, [this](bool on) { logic_->togMode_Click(on); });
    cmdClarifer_ = new QPushButton(QStringLiteral("Clarifier"), this);
    cmdClarifer_->setObjectName(QStringLiteral("cmdClarifer"));
    place(cmdClarifer_, 4400, 5820, 1150, kRowHeight);
    cmdClarifer_->hide();
}

void frmDiagnostics::buildTankMode()
{
    // Tank mode's shortcut to the clarifier display the toolbar's "Sonar" opens.
    connect(cmdClarifer_, &QPushButton::clicked, this, [] { QuickStartScreens::instance().showAdvSonar(); });
    togStrevix_ = new QPushButton(QStringLiteral("View Flow"), this);
    togStrevix_->setObjectName(QStringLiteral("togStrevix"));
    place(togStrevix_, 8050, 5085, 1150, kRowHeight);
    togStrevix_->setCheckable(true);
    connect(togStrevix_, &QPushButton::clicked, this, [this](bool on) { logic_->togStrevix_Click(on); });
    togTotLog_ = new QPushButton(QStringLiteral("Tot Log"), this);
    togTotLog_->setObjectName(QStringLiteral("togTotLog"));
    place(togTotLog_, 8050, 5430, 1150, kRowHeight);
    togTotLog_->setCheckable(true);
    connect(togTotLog_, &QPushButton::clicked, this, [this](bool on) { logic_->togTotLog_Click(on); });

    // Tank mode: the distance scroll bar beside the upright echo picture and the tank-volume strip
    // across its top.
    vScrollDist_ = new QScrollBar(Qt::Vertical, this);
    vScrollDist_->setObjectName(QStringLiteral("vScrollDist"));
    // Only the range is fixed here. The bar gets no place and stays hidden, as normal mode scrolls
    // with HScrollDist_.
    vScrollDist_->setRange(0, 100);
    vScrollDist_->hide();
    connect(vScrollDist_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!applying_)
            logic_->vScrollDist_Change(v);
    });
    picTankVol_ = new PlotCanvas(QRectF(0, 0, 4000, 480), kBlack, picEchoView_);
    picTankVol_->setObjectName(QStringLiteral("picTankVol"));
    {
        const TankVolumeScale marks = TankVolumeScaleMarks();
        // Six marks, 0.4 V apart: j = 0 gives "0.4V" and j = 5 gives "2.4V".
        for (int j = 0; j < 6; ++j) {
            picTankVol_->fixedScene().line(marks.marks[size_t(j)].p1(), marks.marks[size_t(j)].p2(), 0x00808000);
            auto* label = new QLabel(FormatPicture(0.4 + 0.4 * j, QStringLiteral("0.0")) + QLatin1Char('V'), picTankVol_);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
            // The label is not moved here. Its point in plot units is stored on the label itself,
            // for whoever lays out the strip.
            label->setProperty("plotAt", marks.labels[size_t(j)]);
        }
    }
    picTankVol_->hide();
}

void frmDiagnostics::buildSwitchControls()
{
    // Switch units: the percent bar beside the chart, its scale boxes, the value-kind selector
    // and the two switch-point rows.
    picAnalogBar_ = new PlotCanvas(QRectF(0, 0, kBarWidth, kBarHeight), kBlack, this);
    picAnalogBar_->setObjectName(QStringLiteral("picAnalogBar"));
    picAnalogBar_->setScene(&logic_->barScene());
    place(picAnalogBar_, 8480, 495, kBarWidth, kBarHeight);
    // The first label stands above the bar, whose top is at 495, and the second near its foot, so
    // the percent scale rises upwards.
    const char* percents[] = {"100%", "0%"};
    const QPointF percentAt[] = {{8750, 250}, {8850, 2360}};
    for (int k = 0; k < 2; ++k) {
        labPercent_[size_t(k)] = new QLabel(QString::fromLatin1(percents[k]), this);
        labPercent_[size_t(k)]->adjustSize();
        labPercent_[size_t(k)]->move(TwipsToPx(percentAt[k].x()), TwipsToPx(percentAt[k].y()));
    }
    // Loops over the addresses of the two members, because the boxes are created here and must be
    // stored in them.
    for (QComboBox** box : {&cboPercent1_, &cboPercent2_}) {
        *box = new QComboBox(this);
        (*box)->setEditable(true);
        (*box)->setInsertPolicy(QComboBox::NoInsert);
        (*box)->resize(TwipsToPx(1100), TwipsToPx(kRowHeight));
        // currentTextChanged comes with each typed character and also when code changes the text,
        // so percentEdited() has to cope with half-typed numbers and with the window's own
        // updates.
        connect(*box, &QComboBox::currentTextChanged, this, [this] { percentEdited(); });
    }
    cboPercent1_->setObjectName(QStringLiteral("cboPercent1"));
    cboPercent2_->setObjectName(QStringLiteral("cboPercent2"));
    const char* switchCaptions[] = {"DispMode:", "SwOn:", "SwOff:"};
    for (int k = 0; k < 3; ++k) {
        labParameter2_[size_t(k)] = new QLabel(QString::fromLatin1(switchCaptions[k]), this);
        cboParameter2_[size_t(k)] = new QComboBox(this);
        cboParameter2_[size_t(k)]->setObjectName(QStringLiteral("cboParameter2_%1").arg(k));
        // The SwOn and SwOff boxes are editable only to have a line edit, which can show a text
        // that is in no list; read-only keeps the user from typing. lineEdit() is null until
        // setEditable(true), so the order is fixed.
        if (k > 0) {
            cboParameter2_[size_t(k)]->setEditable(true);
            cboParameter2_[size_t(k)]->lineEdit()->setReadOnly(true);
        }
    }
    EscapeRule::choiceActsAtOnce(cboParameter2_[0]);
    connect(cboParameter2_[0], &QComboBox::activated, this, [this](int i) { logic_->cboValueKind_Click(i); });
}

void frmDiagnostics::buildGrids()
{
    // The echo and map grids in their borderless frames, filled by every plot and shown on
    // request ("Show Data"); the first row and column are fixed, as headers.
    const auto grid = [this](QWidget*& frame, QTableWidget*& table, const char* frameName, const char* gridName) {
        frame = new QWidget(this);
        frame->setObjectName(QString::fromLatin1(frameName));
        place(frame, 0, 0, 4200, 3000);
        table = new QTableWidget(frame);
        table->setObjectName(QString::fromLatin1(gridName));
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Cells as narrow as their twips: no padding, texts cut rather than elided.
        table->setTextElideMode(Qt::ElideNone);
        table->setWordWrap(false);
        table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px 1px; }"));
        // The hidden headers still set the row heights and column widths, so the cell size is
        // given through them.
        table->verticalHeader()->setDefaultSectionSize(TwipsToPx(240));
        table->horizontalHeader()->setDefaultSectionSize(TwipsToPx(600));
        // Only the frame is hidden. The table in it is not, so showing the frame brings up both.
        frame->hide();
    };
    grid(frameEcho_, gridEcho_, "FrameEcho", "MSFlexGridEcho");
    grid(frameMap_, gridMap_, "FrameMap", "MSFlexGridMap");
}

void frmDiagnostics::buildScales()
{
    // mA scale: labels at the 4, 8, 12, 16 and 20 mA lines; ticks drawn with the layout.
    for (int i = 0; i < 5; ++i) {
        VScaleAnalogLab_[size_t(i)] = new QLabel(picture5_);
        VScaleAnalogLab_[size_t(i)]->setObjectName(QStringLiteral("VScaleAnalogLab%1").arg(i));
        // In the application's font rather than the window's 8 points, as the scale has always
        // been shown (its colour's style sheet, once set again on every tick, put it there).
        VScaleAnalogLab_[size_t(i)]->setFont(QApplication::font());
    }
    // Distance labels (normal mode) or amplitude labels (tank mode): 0 beside the picture, the
    // others in it.
    for (int i = 0; i <= 10; ++i) {
        // Label 0 sits in the strip outside the echo view because a child widget is cut off at its
        // parent's edge.
        QWidget* holder = i == 0 ? static_cast<QWidget*>(picture4_) : picEchoView_;
        HScaleLab_[size_t(i)] = new QLabel(holder);
        HScaleLab_[size_t(i)]->setObjectName(QStringLiteral("HScaleLab%1").arg(i));
        HScaleLab_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
    }
    // Amplitude labels (normal mode) or distance labels (tank mode) beside the picture.
    for (int i = 0; i <= 10; ++i) {
        VScaleLab_[size_t(i)] = new QLabel(picture4_);
        VScaleLab_[size_t(i)]->setObjectName(QStringLiteral("VScaleLab%1").arg(i));
        VScaleLab_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
        // These start hidden, while the horizontal labels above do not.
        VScaleLab_[size_t(i)]->hide();
    }
}

// Gives null when there is no such row, so callers with an unchecked index have to test the
// result.
QComboBox* frmDiagnostics::valueBox(int row) const
{
    const Row* r = ItemAt(rows_, row);
    return r ? r->box() : nullptr;
}

QLabel* frmDiagnostics::rowLabel(int row) const
{
    const WidgetLabel* label = ItemAt(labels_, row);
    return label ? label->widget() : nullptr;
}

// The parameter routines get the row through its interface. The object stays owned by rows_ and
// must not be deleted or kept beyond the window's life.
ParamComboBox* frmDiagnostics::cboParameter(int index)
{
    return ItemAt(rows_, index);
}

ParamLabel* frmDiagnostics::labParameter(int index)
{
    return ItemAt(labels_, index);
}

QString frmDiagnostics::Caption() const
{
    return windowTitle();
}

std::optional<int32_t> frmDiagnostics::glFirstDevId() const
{
    return logic_->firstDevId();
}

// Counts nested uses of the window. Each call needs one matching endUse(), otherwise a pending
// close is never carried out.
void frmDiagnostics::beginUse()
{
    ++useCount_;
}

void frmDiagnostics::endUse()
{
    // With two uses open, the first end takes the count from 2 to 1 and nothing happens; the
    // second reaches 0 and carries out a close that was asked for meanwhile.
    if (--useCount_ == 0 && closePending_) {
        closePending_ = false;
        // Closed while the window was in use: it goes now that the use has ended.
        deleteLater();
    }
}

// Typed keys are checked by the event filter, and text that arrives in one piece by the handler
// below. A box that is not editable has no line edit and is left alone.
void frmDiagnostics::filterEntry(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    if (!edit)
        return;
    edit->installEventFilter(this);
    // Pasted or dropped text passes the key filter character by character.
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
        // textEdited is not emitted by setText(), so putting the filtered text back does not call
        // this handler again.
        const QString kept = FilterEnteredText(text);
        if (kept != text) {
            // Read before setText(), which moves the cursor to the end. If four characters shrink
            // to two with the cursor at 4, it is put at 2, the end of what is left.
            const int cursor = std::min(edit->cursorPosition(), int(kept.size()));
            edit->setText(kept);
            edit->setCursorPosition(cursor);
            // setText() clears the modified flag. Without setting it again, the editingFinished
            // handler in buildRows() would take the entry for untouched and skip its validation.
            edit->setModified(true);
        }
    });
}

}  // namespace vz::diag
