#include "diagnostics/frmDiagnostics.h"

#include "core/ShellState.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "diagnostics/ModeLayout.h"
#include "diagnostics/PlotCanvas.h"
#include "platform/Colours.h"
#include "platform/EntryKeys.h"
#include "platform/RowInput.h"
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

namespace {

// Echo picture and chart: their plot units and their places in the window (twips).
const QRectF kEchoPlot(0, 0, 10600, 3315);
const QRectF kChartPlot(0, 0, kChartWidth, kChartHeight);
constexpr double kRowLabelLeft = 8480.34;
constexpr double kRowBoxLeft = 9695.601;
constexpr double kRowBoxWidth = 822.44;
constexpr double kRowPitch = 345;
constexpr double kRowHeight = 330;
constexpr double kClientWidth = 10740;
constexpr double kClientHeight = 7125;
constexpr uint32_t kScaleColour = 0x00C0C0C0;

QString Css(uint32_t colour)
{
    return ColourFromVb(colour).name();
}

// A style sheet set again, even the same one, restyles the widget and its children, drops the
// size hints and repaints them: the window's tick applies its controls many times a second, so
// a style sheet is set only when it differs.
void SetStyleSheet(QWidget* w, const QString& css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}

void SetItems(QComboBox* box, const QStringList& items)
{
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current << box->itemText(i);
    if (current != items) {
        box->clear();
        box->addItems(items);
    }
}

}  // namespace

bool IsPromptWindow(const QWidget* top)
{
    return qobject_cast<const QMessageBox*>(top) || qobject_cast<const QInputDialog*>(top)
        || qobject_cast<const QFileDialog*>(top) || qobject_cast<const QProgressDialog*>(top);
}

// ---- A row's value box over its widget

class frmDiagnostics::Row final : public ComboRow {
public:
    explicit Row(QComboBox* box) : ComboRow(box, kDropButtonNever, kTagFalse) { applyColour(); }

    bool setListIndex(int index) override
    {
        const QSignalBlocker quiet(box_);
        return ComboRow::setListIndex(index);
    }
    void setShowDropButtonWhen(int when) override
    {
        dropWhen_ = when;
        const bool numeric = when == kDropButtonNever;
        if (numeric == box_->isEditable())
            return;
        box_->clear();
        box_->setEditable(numeric);
        if (numeric)
            box_->setInsertPolicy(QComboBox::NoInsert);
        // A numeric row has no list and shows no drop button.
        ShowDropButton(box_, !numeric);
        reapplyColour();
    }

    // The text colour (the engineering view's trace colours); none keeps the palette's.
    void setForeColour(std::optional<uint32_t> colour)
    {
        if (fore_ == colour)
            return;
        fore_ = colour;
        applyColour();
    }

private:
    void applyColour() override
    {
        PaintRow(box_, ColourFromVb(colour_, box_->palette()),
                 fore_ ? ColourFromVb(*fore_) : QApplication::palette().color(QPalette::Text));
    }

    std::optional<uint32_t> fore_;
};

// ---- The window

frmDiagnostics::frmDiagnostics(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmDiagnostics"));
    setWindowTitle(QStringLiteral("Diagnostics"));
    QFont f = font();
    f.setPointSizeF(8);
    setFont(f);
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight));
    logic_ = std::make_unique<DiagnosticsLogic>(static_cast<DiagView&>(*this));
    logic_->sensorSoftVersion = [] { return double(setupState().SensorSoftVersion); };
    build();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmDiagnostics::focusWindowChanged);
    logic_->Form_Load();
}

frmDiagnostics::~frmDiagnostics()
{
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
    for (const auto& row : rows_)
        RemoveRowFilter(row->box(), this);
}

void frmDiagnostics::place(QWidget* w, double leftTw, double topTw, double widthTw, double heightTw)
{
    w->setGeometry(TwipsToPx(leftTw), TwipsToPx(topTw), TwipsToPx(widthTw), TwipsToPx(heightTw));
}

void frmDiagnostics::placeInCanvas(QWidget* w, PlotCanvas* canvas, QPointF plotTopLeft)
{
    w->adjustSize();
    w->move(canvas->toWidget(plotTopLeft));
}

void frmDiagnostics::build()
{
    // The chart and its mA scale.
    picture5_ = new PlotCanvas(QRectF(0, 0, 645, kChartHeight), kBlack, this);
    picture5_->setObjectName(QStringLiteral("Picture5"));
    place(picture5_, 0, 0, 645.408, kChartHeight);
    picAnalog_ = new PlotCanvas(kChartPlot, kBlack, this);
    picAnalog_->setObjectName(QStringLiteral("picAnalog"));
    place(picAnalog_, 645.408, 0, 7811.964, kChartHeight);
    picAnalog_->setScene(&logic_->chartScene());
    picAnalog_->fixedScene().line({0, kChartTop}, {kChartWidth, kChartTop}, 0x00404040);
    picAnalog_->fixedScene().line({0, kChart4mA}, {kChartWidth, kChart4mA}, 0x00404040);

    // The echo picture and its amplitude scale.
    picture4_ = new PlotCanvas(QRectF(0, 0, 647.431, 3315), kBlack, this);
    picture4_->setObjectName(QStringLiteral("Picture4"));
    place(picture4_, 0, 2760, 647.431, 3315);
    picEchoView_ = new PlotCanvas(kEchoPlot, kBlack, this);
    picEchoView_->setObjectName(QStringLiteral("picEchoView"));
    place(picEchoView_, 606.967, 2760, 7842.312, 3315);
    picEchoView_->setScene(&logic_->echoScene());
    buildScales();
    connect(picEchoView_, &PlotCanvas::plotPressed, this, [this](QPointF at) { logic_->picEchoView_MouseDown(at); });
    connect(picEchoView_, &PlotCanvas::plotReleased, this, [this] { logic_->picEchoView_MouseUp(); });
    connect(picAnalog_, &PlotCanvas::plotPressed, this, [this](QPointF at) { logic_->picAnalog_MouseDown(at.y()); });
    connect(picAnalog_, &PlotCanvas::plotReleased, this, [this] { logic_->picAnalog_MouseUp(); });

    // The read-outs in the chart.
    for (int i = 0; i < 4; ++i) {
        labmA_[size_t(i)] = new QLabel(picAnalog_);
        labmA_[size_t(i)]->setObjectName(QStringLiteral("labmA%1").arg(i));
        labmA_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Css(kWhite)));
        labmA_[size_t(i)]->move(picAnalog_->toWidget({i == 0 ? 1300.0 : 6500.0, 40}));
    }
    // The switch-point line labels "SwOn" and "SwOff": font size 7, in their lines' colours.
    for (int i = 2; i < 4; ++i) {
        QFont small = labmA_[size_t(i)]->font();
        small.setPointSizeF(7);
        labmA_[size_t(i)]->setFont(small);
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
    connect(cboEchoDisp_, &QComboBox::activated, this, [this](int i) { logic_->cboEchoDisp_Change(i); });

    hsCurrent_ = new QScrollBar(Qt::Horizontal, this);
    place(hsCurrent_, 0, 2580, 8470.224, 180);
    hsCurrent_->setEnabled(false);
    HScrollDist_ = new QScrollBar(Qt::Horizontal, this);
    HScrollDist_->setObjectName(QStringLiteral("HScrollDist"));
    place(HScrollDist_, 0, 6080, 8470.224, 210);
    connect(HScrollDist_, &QScrollBar::valueChanged, this, [this](int v) {
        if (!applying_)
            logic_->HScrollDist_Change(v);
    });

    // The live rows and the three value boxes of the selectors.
    for (int r = 0; r < kRows; ++r) {
        auto* label = new QLabel(this);
        auto* box = new ParamValueBox(this);
        box->setObjectName(QStringLiteral("cboParameter%1").arg(r));
        labels_.push_back(std::make_unique<WidgetLabel>(label));
        rows_.push_back(std::make_unique<Row>(box));
        rows_.back()->setShowDropButtonWhen(kDropButtonNever);
        box->installEventFilter(this);
        if (r < kLiveRows) {
            place(label, kRowLabelLeft, 15 + kRowPitch * r, kRowBoxLeft - kRowLabelLeft, kRowHeight);
            place(box, kRowBoxLeft, 15 + kRowPitch * r, kRowBoxWidth, kRowHeight);
            box->lineEdit()->setReadOnly(true);
        } else {
            label->hide();
        }
        connect(box, &QComboBox::activated, this, [this, r](int) {
            if (r == kSensorRow)
                logic_->cboParameter_Validate(kSensorRow);
        });
    }
    const double selectorLefts[] = {30.348, 2655.48, 5310.961};
    const double boxLefts[] = {1653.985, 4263.943, 6919.423};
    for (int k = 0; k < 3; ++k) {
        cboDiag_[size_t(k)] = new QComboBox(this);
        cboDiag_[size_t(k)]->setObjectName(QStringLiteral("cboDiag%1").arg(k));
        place(cboDiag_[size_t(k)], selectorLefts[k], 6330, 1608.462, kRowHeight);
        connect(cboDiag_[size_t(k)], &QComboBox::activated, this, [this, k](int i) { logic_->cboDiag_Change(k, i); });
        QComboBox* box = valueBox(kFirstValueBox + k);
        place(box, boxLefts[k], 6330, 895.276, kRowHeight);
        filterEntry(box);
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box, k] {
            if (box->lineEdit()->isModified() && !box->lineEdit()->isReadOnly()) {
                box->lineEdit()->setModified(false);
                logic_->cboParameter_Validate(kFirstValueBox + k);
            }
        });
    }

    // The small controls at the lower right.
    fraExtraParas_ = new QWidget(this);
    place(fraExtraParas_, kRowLabelLeft, 4860, 1980, kRowHeight);
    auto* freq = new QLabel(QStringLiteral("Freq:"), fraExtraParas_);
    freq->setGeometry(0, 0, TwipsToPx(700), TwipsToPx(kRowHeight));
    cboCycleTime_ = new QComboBox(fraExtraParas_);
    cboCycleTime_->setObjectName(QStringLiteral("cboCycleTime"));
    cboCycleTime_->setGeometry(TwipsToPx(700), 0, TwipsToPx(1280), TwipsToPx(kRowHeight));
    connect(cboCycleTime_, &QComboBox::activated, this, [this](int i) { logic_->cboCycleTime_Click(i); });

    shapeStatus_ = new QWidget(this);
    shapeStatus_->setObjectName(QStringLiteral("shapeStatus"));
    place(shapeStatus_, kRowLabelLeft, 5130, 240, 240);
    cmdData_ = new QPushButton(QStringLiteral("Show Data"), this);
    place(cmdData_, 9256, 5085, 1150, kRowHeight);
    cmdData_->setObjectName(QStringLiteral("cmdData"));
    connect(cmdData_, &QPushButton::clicked, this, [this] { logic_->cmdData_Click(); });

    Label2_ = new QLabel(this);
    Label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label2_, 9362.2, 5505, 850, 225);
    chkNoOfEchos_ = new QCheckBox(this);
    chkNoOfEchos_->setObjectName(QStringLiteral("chkNoOfEchos"));
    place(chkNoOfEchos_, 10212.2, 5505, 240, 225);
    connect(chkNoOfEchos_, &QCheckBox::clicked, this, [this](bool on) { logic_->chkNoOfEchos_Click(on); });
    Label1_ = new QLabel(QStringLiteral("MapData:"), this);
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(Label1_, 9362.2, 5730, 850, 225);
    chkMapData_ = new QCheckBox(this);
    chkMapData_->setObjectName(QStringLiteral("chkMapData"));
    place(chkMapData_, 10212.2, 5730, 240, 225);
    connect(chkMapData_, &QCheckBox::clicked, this, [this] { logic_->chkMapData_MouseUp(); });
    scaleLabel_ = new QLabel(QStringLiteral("Scale:"), this);
    place(scaleLabel_, 8816, 5985, 546, 300);
    cboDistScale_ = new QComboBox(this);
    cboDistScale_->setObjectName(QStringLiteral("cboDistScale"));
    place(cboDistScale_, 9362.5, 5985, 1095, 300);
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
        for (int j = 0; j < 6; ++j) {
            picTankVol_->fixedScene().line(marks.marks[size_t(j)].p1(), marks.marks[size_t(j)].p2(), 0x00808000);
            auto* label = new QLabel(FormatPicture(0.4 + 0.4 * j, QStringLiteral("0.0")) + QLatin1Char('V'), picTankVol_);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
            label->setProperty("plotAt", marks.labels[size_t(j)]);
        }
    }
    picTankVol_->hide();

    // Switch units: the percent bar beside the chart, its scale boxes, the value-kind selector
    // and the two switch-point rows.
    picAnalogBar_ = new PlotCanvas(QRectF(0, 0, kBarWidth, kBarHeight), kBlack, this);
    picAnalogBar_->setObjectName(QStringLiteral("picAnalogBar"));
    picAnalogBar_->setScene(&logic_->barScene());
    place(picAnalogBar_, 8480, 495, kBarWidth, kBarHeight);
    const char* percents[] = {"100%", "0%"};
    const QPointF percentAt[] = {{8750, 250}, {8850, 2360}};
    for (int k = 0; k < 2; ++k) {
        labPercent_[size_t(k)] = new QLabel(QString::fromLatin1(percents[k]), this);
        labPercent_[size_t(k)]->adjustSize();
        labPercent_[size_t(k)]->move(TwipsToPx(percentAt[k].x()), TwipsToPx(percentAt[k].y()));
    }
    for (QComboBox** box : {&cboPercent1_, &cboPercent2_}) {
        *box = new QComboBox(this);
        (*box)->setEditable(true);
        (*box)->setInsertPolicy(QComboBox::NoInsert);
        (*box)->resize(TwipsToPx(1100), TwipsToPx(kRowHeight));
        connect(*box, &QComboBox::currentTextChanged, this, [this] { percentEdited(); });
    }
    cboPercent1_->setObjectName(QStringLiteral("cboPercent1"));
    cboPercent2_->setObjectName(QStringLiteral("cboPercent2"));
    const char* switchCaptions[] = {"DispMode:", "SwOn:", "SwOff:"};
    for (int k = 0; k < 3; ++k) {
        labParameter2_[size_t(k)] = new QLabel(QString::fromLatin1(switchCaptions[k]), this);
        cboParameter2_[size_t(k)] = new QComboBox(this);
        cboParameter2_[size_t(k)]->setObjectName(QStringLiteral("cboParameter2_%1").arg(k));
        if (k > 0) {
            cboParameter2_[size_t(k)]->setEditable(true);
            cboParameter2_[size_t(k)]->lineEdit()->setReadOnly(true);
        }
    }
    connect(cboParameter2_[0], &QComboBox::activated, this, [this](int i) { logic_->cboValueKind_Click(i); });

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
        table->verticalHeader()->setDefaultSectionSize(TwipsToPx(240));
        table->horizontalHeader()->setDefaultSectionSize(TwipsToPx(600));
        frame->hide();
    };
    grid(frameEcho_, gridEcho_, "FrameEcho", "MSFlexGridEcho");
    grid(frameMap_, gridMap_, "FrameMap", "MSFlexGridMap");

    for (QComboBox* box : findChildren<QComboBox*>())
        box->installEventFilter(this);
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
        VScaleLab_[size_t(i)]->hide();
    }
}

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

void frmDiagnostics::beginUse()
{
    ++useCount_;
}

void frmDiagnostics::endUse()
{
    if (--useCount_ == 0 && closePending_) {
        closePending_ = false;
        // Closed while the window was in use: it goes now that the use has ended.
        deleteLater();
    }
}

void frmDiagnostics::filterEntry(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    if (!edit)
        return;
    edit->installEventFilter(this);
    // Pasted or dropped text passes the key filter character by character.
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
        const QString kept = FilterEnteredText(text);
        if (kept != text) {
            const int cursor = std::min(edit->cursorPosition(), int(kept.size()));
            edit->setText(kept);
            edit->setCursorPosition(cursor);
            edit->setModified(true);
        }
    });
}

void frmDiagnostics::controlsChanged()
{
    if (applying_)
        return;
    applying_ = true;
    const DiagControls& c = logic_->controls();
    setWindowTitle(c.caption);
    if (c.positionTw && property("placed").isNull()) {
        move(TwipsToPx(c.positionTw->x()), TwipsToPx(c.positionTw->y()));
        setProperty("placed", true);
    }

    {
        const QSignalBlocker a(cboCycleTime_);
        SetItems(cboCycleTime_, c.cycleTimes);
        cboCycleTime_->setCurrentIndex(c.cycleIndex);
        fraExtraParas_->setVisible(c.cycleVisible);
    }
    {
        const QSignalBlocker a(cboEchoDisp_);
        SetItems(cboEchoDisp_, c.echoDisplay);
        cboEchoDisp_->setCurrentIndex(c.echoDisplayIndex);
        Label1_->setVisible(c.mapControlsVisible && !c.switchView);
        chkMapData_->setVisible(c.mapControlsVisible && !c.switchView);
        Label1_->setEnabled(c.mapEnabled);
        chkMapData_->setEnabled(c.mapEnabled);
        chkMapData_->setChecked(c.mapChecked);
        Label2_->setText(c.echoCountLabel);
        chkNoOfEchos_->setChecked(c.echoCountChecked);
    }
    {
        const QSignalBlocker a(cboDistScale_);
        const QSignalBlocker b(HScrollDist_);
        SetItems(cboDistScale_, c.distScales);
        cboDistScale_->setCurrentIndex(c.distScaleIndex);
        HScrollDist_->setRange(0, c.scrollMax);
        HScrollDist_->setPageStep(c.scrollLargeChange);
        HScrollDist_->setValue(c.scrollValue);
        HScrollDist_->setEnabled(c.scrollEnabled);
        QSignalBlocker v(vScrollDist_);
        vScrollDist_->setRange(0, c.scrollMax);
        vScrollDist_->setPageStep(c.vScrollLargeChange);
        vScrollDist_->setValue(c.vScrollValue);
        for (int i = 0; i <= 10; ++i) {
            if (i >= 1 && i <= 6 && c.smallAxisLabels && HScaleLab_[size_t(i)]->font().pointSizeF() != 7) {
                QFont small = HScaleLab_[size_t(i)]->font();
                small.setPointSizeF(7);
                HScaleLab_[size_t(i)]->setFont(small);
            }
            HScaleLab_[size_t(i)]->setText(c.distanceLabels[size_t(i)]);
            HScaleLab_[size_t(i)]->adjustSize();
        }
        placeScaleLabels();
        for (int i = 1; i <= 10; ++i) {
            const bool tank = c.tankMode == 1;
            VScaleLab_[size_t(i)]->setText(tank ? c.tankDistanceLabels[size_t(i)]
                                                : (i <= 6 ? c.amplitudeLabels[size_t(i - 1)] : QString()));
            VScaleLab_[size_t(i)]->adjustSize();
        }
    }
    if (c.layoutVersion != layoutShown_) {
        layoutShown_ = c.layoutVersion;
        applyLayout(c);
    }
    applySwitchControls(c);
    labmA_[0]->setText(c.readouts[0]);
    labmA_[0]->adjustSize();
    labmA_[1]->setText(c.readouts[1]);
    SetStyleSheet(labmA_[1], QStringLiteral("color: %1; background: transparent;").arg(Css(c.readout2Colour)));
    labmA_[1]->adjustSize();
    labmA_[1]->setVisible(c.readout2Visible);
    SetStyleSheet(shapeStatus_, QStringLiteral("background: %1; border-radius: %2px;")
                                    .arg(Css(c.lampColour))
                                    .arg(TwipsToPx(120)));

    for (int k = 0; k < 3; ++k) {
        const SelectorState& s = c.selectors[size_t(k)];
        QComboBox* selector = cboDiag_[size_t(k)];
        const QSignalBlocker a(selector);
        SetItems(selector, QStringList(s.entries.begin(), s.entries.end()));
        selector->setCurrentIndex(s.index);
        const bool visible = s.visible && (k < 2 || c.thirdSelectorVisible);
        selector->setVisible(visible);
        selector->setEnabled(!s.locked);
        QComboBox* box = valueBox(kFirstValueBox + k);
        box->setVisible(visible);
        if (box->lineEdit())
            box->lineEdit()->setReadOnly(c.valueBoxesLocked);
    }

    labSize_->setVisible(c.sizeLabelVisible);
    if (c.sizeLabelVisible) {
        labSize_->setText(c.sizeLabel);
        placeInCanvas(labSize_, picEchoView_, c.sizeLabelAt);
        labSize_->raise();
    }
    togMode_->setText(c.modeCaption);
    togMode_->setChecked(c.tankMode == 1);
    togStrevix_->setVisible(c.flowTogglesVisible && c.tankMode == 0);
    togTotLog_->setVisible(c.flowTogglesVisible && c.tankMode == 0);
    {
        // Set from the logic: no click of their own.
        const QSignalBlocker blockFlow(togStrevix_);
        const QSignalBlocker blockLog(togTotLog_);
        togStrevix_->setChecked(c.viewFlowPressed);
        togStrevix_->setText(c.viewFlowCaption);
        togTotLog_->setChecked(c.totLogPressed);
        togTotLog_->setText(c.totLogCaption);
        const QSignalBlocker blockDiagLog(togLog_);
        togLog_->setChecked(c.logPressed);
        togLog_->setText(c.logCaption);
    }

    if (c.gridsVersion != gridsShown_) {
        gridsShown_ = c.gridsVersion;
        applyGrids(c);
    }
    applying_ = false;
}

void frmDiagnostics::placeScaleLabels()
{
    for (size_t i = 0; i < hScaleAnchors_.size() && i < HScaleLab_.size(); ++i) {
        QLabel* label = HScaleLab_[i];
        QWidget* holder = label->parentWidget();
        if (hScaleCentred_) {
            // The text's middle on its tick.
            const QPoint tick = picEchoView_->mapTo(this, picEchoView_->toWidget(hScaleAnchors_[i]));
            label->move(holder->mapFrom(this, tick) - QPoint(label->width() / 2, 0));
            if (holder == this)
                label->raise();
        } else {
            PlotCanvas* canvas = i == 0 ? picture4_ : picEchoView_;
            label->move(canvas->toWidget(hScaleAnchors_[i]));
        }
    }
}

void frmDiagnostics::applyLayout(const DiagControls& c)
{
    const bool tank = c.tankMode == 1;
    const ModeLayout l = ModeLayoutFor(tank);
    const auto at = [this](QWidget* w, QPointF tw) { w->move(TwipsToPx(tw.x()), TwipsToPx(tw.y())); };
    const auto rect = [this](QWidget* w, const QRectF& tw) { place(w, tw.left(), tw.top(), tw.width(), tw.height()); };

    if (windowState() == Qt::WindowNoState)
        setFixedSize(TwipsToPx(c.clientSizeTw.width()), TwipsToPx(c.clientSizeTw.height()));
    rect(picAnalog_, l.picAnalog);
    rect(picEchoView_, l.picEchoView);
    picEchoView_->setPlotRect(EchoPlotRect(tank));
    rect(picture4_, l.picture4);
    picture4_->setPlotRect(Picture4PlotRect(tank));
    picture5_->move(TwipsToPx(l.picture5Left), 0);
    picEchoView_->setVisible(c.echoViewVisible);
    picture4_->setVisible(c.echoViewVisible);
    picTankVol_->setVisible(l.picTankVol.has_value() && c.echoViewVisible);
    if (l.picTankVol) {
        const QPoint tl = picEchoView_->toWidget(l.picTankVol->topLeft());
        const QPoint br = picEchoView_->toWidget(l.picTankVol->bottomRight());
        picTankVol_->setGeometry(QRect(tl, br));
        for (QLabel* label : picTankVol_->findChildren<QLabel*>()) {
            label->adjustSize();
            label->move(picTankVol_->toWidget(label->property("plotAt").toPointF()));
        }
        picTankVol_->raise();
    }
    rect(hsCurrent_, l.hsCurrent);
    hsCurrent_->setVisible(c.switchView && c.engineeringView);
    HScrollDist_->setVisible(l.hScrollDistVisible && c.echoViewVisible);
    vScrollDist_->setVisible(l.vScrollDist.has_value() && c.echoViewVisible);
    if (l.vScrollDist)
        rect(vScrollDist_, *l.vScrollDist);

    for (int i = 0; i < kLiveRows; ++i) {
        const DiagControls::RowPlace& p = c.rowPlaces[size_t(i)];
        place(rowLabel(i), p.label.x(), p.label.y(), std::max(p.box.x() - p.label.x(), 300.0), p.height);
        place(valueBox(i), p.box.x(), p.box.y(), p.boxWidth, p.height);
    }
    for (int k = 0; k < 3; ++k) {
        rect(cboDiag_[size_t(k)], l.selector[size_t(k)]);
        rect(valueBox(kFirstValueBox + k), l.selectorBox[size_t(k)]);
    }
    at(Label1_, l.label1);
    at(chkMapData_, l.chkMapData);
    at(Label2_, l.label2);
    at(chkNoOfEchos_, l.chkNoOfEchos);
    at(scaleLabel_, l.distScaleLabel);
    at(cboDistScale_, l.cboDistScale);
    at(cmdData_, l.cmdData);
    at(togMode_, l.togMode);
    at(togLog_, c.togLogAt);
    if (l.flowToggles) {
        at(togStrevix_, l.togStrevix);
        at(togTotLog_, l.togTotLog);
    }
    // The status lamp: at the top, left of the rows, on a switch.
    at(shapeStatus_, c.switchView ? QPointF(9050, 30) : l.shapeStatus);
    if (!c.switchView && tank)
        at(togLog_, QPointF(6000, l.togMode.y()));
    cmdClarifer_->setVisible(l.cmdClarifer.has_value() && !c.switchView);
    if (l.cmdClarifer)
        at(cmdClarifer_, *l.cmdClarifer);
    // The echo display list lies in the echo picture (normal) or under it (tank), in picture units.
    // Kept wholly inside its picture.
    const QPoint echoDispAt = picEchoView_->toWidget(l.cboEchoDisp);
    cboEchoDisp_->move(std::min(echoDispAt.x(), picEchoView_->width() - cboEchoDisp_->width()), echoDispAt.y());
    for (QWidget* w : {static_cast<QWidget*>(cmdData_), static_cast<QWidget*>(Label2_),
                       static_cast<QWidget*>(chkNoOfEchos_), static_cast<QWidget*>(scaleLabel_),
                       static_cast<QWidget*>(cboDistScale_), static_cast<QWidget*>(togMode_),
                       static_cast<QWidget*>(cboEchoDisp_)})
        w->setVisible(c.echoControlsVisible);
    for (int i = 0; i < 2; ++i) {
        QFont f = labmA_[size_t(i)]->font();
        f.setPointSizeF(l.labmAFontSize);
        f.setBold(l.labmABold);
        labmA_[size_t(i)]->setFont(f);
        labmA_[size_t(i)]->move(picAnalog_->toWidget({l.labmALeft[size_t(i)], 40}));
    }

    // Scales.
    PlotScene& echoAxis = picEchoView_->fixedScene();
    echoAxis.clear();
    echoAxis.line(l.echoAxis.p1(), l.echoAxis.p2(), kScaleColour);
    for (const QLineF& tick : l.echoTicks)
        echoAxis.line(tick.p1(), tick.p2(), kScaleColour);
    // The label under the origin straddles the amplitude strip and the picture when centred, so
    // it then sits on the window over both.
    QWidget* zeroHolder = l.hScaleCentred ? static_cast<QWidget*>(this) : picture4_;
    if (HScaleLab_[0]->parentWidget() != zeroHolder)
        HScaleLab_[0]->setParent(zeroHolder);
    hScaleAnchors_ = l.hScaleLab;
    hScaleCentred_ = l.hScaleCentred;
    for (int i = 0; i <= 10; ++i)
        HScaleLab_[size_t(i)]->setVisible(i < int(l.hScaleLab.size()));
    placeScaleLabels();
    PlotScene& side = picture4_->fixedScene();
    side.clear();
    side.line(l.distanceAxis.p1(), l.distanceAxis.p2(), kScaleColour);
    for (const QLineF& tick : l.sideTicks)
        side.line(tick.p1(), tick.p2(), kScaleColour);
    for (QLabel* label : VScaleLab_)
        label->hide();
    for (const auto& [n, pos] : l.vScaleLab) {
        VScaleLab_[size_t(n)]->move(picture4_->toWidget(pos));
        VScaleLab_[size_t(n)]->show();
    }

    // The mA (or percent) scale beside the chart: the middle ticks only while the middle labels show.
    PlotScene& mA = picture5_->fixedScene();
    mA.clear();
    for (int i = 0; i < 5; ++i) {
        if (!c.analogMidScale && i >= 1 && i <= 3)
            continue;
        const double y = kChart4mA - 450.0 * i;
        mA.line({560, y}, {645, y}, kScaleColour);
    }
    mA.line({640, kChartTop}, {640, kChart4mA}, kScaleColour);

    // Switch units' own controls.
    picAnalogBar_->setVisible(c.switchView);
    for (QLabel* label : labPercent_)
        label->setVisible(c.switchView);
    cboPercent1_->setVisible(c.switchView);
    cboPercent2_->setVisible(c.switchView);
    placePercentBoxes(c);
    for (int k = 0; k < 3; ++k) {
        const DiagControls::RowPlace& p = c.switchRowPlaces[size_t(k)];
        labParameter2_[size_t(k)]->setVisible(c.switchView);
        cboParameter2_[size_t(k)]->setVisible(c.switchView);
        place(labParameter2_[size_t(k)], p.label.x(), p.label.y(), std::max(p.box.x() - p.label.x(), 300.0), kRowHeight);
        place(cboParameter2_[size_t(k)], p.box.x(), p.box.y(), p.boxWidth, kRowHeight);
    }
    labmA_[2]->setVisible(c.switchView);
    labmA_[3]->setVisible(c.switchView);
    labmA_[0]->raise();
    labmA_[1]->raise();
    cboEchoDisp_->raise();
}

void frmDiagnostics::placePercentBoxes(const DiagControls& c)
{
    // Each box at least as wide as its widest entry needs: the entry's text, the line edit's
    // margins and the box's frame and drop button as the style draws them.
    QStringList entries = c.percentEntries1 + c.percentEntries2;
    entries << c.percent1Text << c.percent2Text;
    int text = 0;
    for (const QString& entry : entries)
        text = std::max(text, cboPercent1_->fontMetrics().horizontalAdvance(entry));
    QStyleOptionComboBox option;
    option.initFrom(cboPercent1_);
    option.editable = true;
    option.frame = true;
    option.rect = QRect(0, 0, TwipsToPx(c.percentBoxWidth), TwipsToPx(kRowHeight));
    const QRect field = cboPercent1_->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, cboPercent1_);
    const int boxWidth = std::max(TwipsToPx(c.percentBoxWidth), text + 6 + option.rect.width() - field.width());
    const QPoint at(TwipsToPx(c.percentBoxesAt.x()), TwipsToPx(c.percentBoxesAt.y()));
    const int gap = TwipsToPx(20);
    cboPercent1_->setGeometry(at.x(), at.y(), boxWidth, TwipsToPx(kRowHeight));
    cboPercent2_->setGeometry(at.x() + boxWidth + gap, at.y(), boxWidth, TwipsToPx(kRowHeight));
}

void frmDiagnostics::applySwitchControls(const DiagControls& c)
{
    for (int i = 0; i < 5; ++i) {
        QLabel* label = VScaleAnalogLab_[size_t(i)];
        label->setText(c.analogScaleLabels[size_t(i)]);
        const uint32_t colour = i == 1 ? c.analogLabel1Colour : kWhite;
        SetStyleSheet(label, QStringLiteral("color: %1;").arg(Css(colour)));
        label->adjustSize();
        label->move(picture5_->toWidget({30, c.analogScaleTops[size_t(i)]}));
        label->setVisible(c.analogMidScale || (i != 2 && i != 3));
    }
    for (int r = 1; r <= 6; ++r) {
        const uint32_t colour = c.engineeringColours[size_t(r - 1)];
        rows_[size_t(r)]->setForeColour(colour ? std::optional<uint32_t>(colour) : std::nullopt);
    }
    if (!c.switchView)
        return;
    {
        const QSignalBlocker a(cboParameter2_[0]);
        SetItems(cboParameter2_[0], c.valueKinds);
        cboParameter2_[0]->setCurrentIndex(c.valueKindIndex);
    }
    const uint32_t pointColours[] = {kSwOnColour, kSwOffColour};
    for (int k = 1; k <= 2; ++k) {
        QComboBox* box = cboParameter2_[size_t(k)];
        box->setEditText(c.switchPointTexts[size_t(k - 1)]);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, ColourFromVb(c.switchPointBack));
        palette.setColor(QPalette::Text, ColourFromVb(pointColours[k - 1]));
        box->setPalette(palette);
        box->lineEdit()->setPalette(palette);
    }
    {
        const QSignalBlocker a(cboPercent1_);
        const QSignalBlocker b(cboPercent2_);
        SetItems(cboPercent1_, c.percentEntries1);
        SetItems(cboPercent2_, c.percentEntries2);
        if (cboPercent1_->currentText() != c.percent1Text)
            cboPercent1_->setEditText(c.percent1Text);
        if (cboPercent2_->currentText() != c.percent2Text)
            cboPercent2_->setEditText(c.percent2Text);
    }
    for (int k = 0; k < 2; ++k) {
        QLabel* label = labmA_[size_t(k + 2)];
        label->setText(c.switchLineLabels[size_t(k)]);
        label->adjustSize();
        // At the chart's right edge, inside the picture.
        label->move(picAnalog_->toWidget({9500, c.switchLineTops[size_t(k)]}));
    }
}

void frmDiagnostics::percentEdited()
{
    if (applying_)
        return;
    logic_->setPercentTexts(cboPercent1_->currentText(), cboPercent2_->currentText());
}

void frmDiagnostics::applyGrids(const DiagControls& c)
{
    const QBrush fixed = palette().button();
    const auto fill = [&fixed](QTableWidget* table, const DataGrid& grid) {
        table->setColumnCount(grid.Cols());
        table->setRowCount(grid.Rows());
        for (int col = 0; col < grid.Cols(); ++col) {
            const int width = grid.colWidth(col);
            table->setColumnWidth(col, TwipsToPx(width >= 0 ? width : 600));
        }
        for (int r = 0; r < grid.Rows(); ++r) {
            const std::optional<uint32_t> colour = grid.rowColour(r);
            for (int col = 0; col < grid.Cols(); ++col) {
                QTableWidgetItem* item = table->item(r, col);
                if (!item) {
                    item = new QTableWidgetItem;
                    table->setItem(r, col, item);
                }
                item->setText(grid.text(r, col));
                if (r == 0 || col == 0)
                    item->setBackground(fixed);
                else
                    item->setBackground(colour ? QBrush(ColourFromVb(*colour)) : QBrush());
            }
        }
    };
    fill(gridEcho_, c.echoGrid);
    fill(gridMap_, c.mapGrid);
    const auto frame = [this](QWidget* holder, QTableWidget* table, const GridFrame& f) {
        if (f.visible) {
            place(holder, f.frameTw.left(), f.frameTw.top(), f.frameTw.width(), f.frameTw.height());
            table->setGeometry(TwipsToPx(f.gridTw.left()), TwipsToPx(f.gridTw.top()), TwipsToPx(f.gridTw.width()),
                               TwipsToPx(f.gridTw.height()));
            holder->raise();
        }
        holder->setVisible(f.visible);
    };
    frame(frameEcho_, gridEcho_, c.frames.echo);
    frame(frameMap_, gridMap_, c.frames.map);
    cmdData_->setText(c.frames.caption);
}

void frmDiagnostics::closeWindow()
{
    close();
}

void frmDiagnostics::activateNow()
{
    if (!logic_->isActivated() && !logic_->isUnloaded())
        logic_->Form_Activate();
}

void frmDiagnostics::deactivateNow()
{
    logic_->Form_Deactivate();
}

void frmDiagnostics::focusWindowChanged(QWindow* window)
{
    // Another program: nothing.
    if (!window || logic_->isUnloaded())
        return;
    QWidget* top = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowHandle() == window) {
            top = candidate;
            break;
        }
    }
    if (!top)
        return;
    if (top == this) {
        activateNow();
        return;
    }
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || isAncestorOf(top)
        || IsPromptWindow(top))
        return;
    if (logic_->isActivated())
        QMetaObject::invokeMethod(this, [this] { deactivateNow(); }, Qt::QueuedConnection);
}

bool frmDiagnostics::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && isVisible())
        activateNow();
    return QWidget::event(e);
}

void frmDiagnostics::closeEvent(QCloseEvent* e)
{
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
    if (useCount_ > 0) {
        // The tick or a read on the rows is waiting: hidden now, gone when it has ended.
        e->ignore();
        hide();
        closePending_ = true;
        return;
    }
    e->accept();
    deleteLater();
}

bool frmDiagnostics::eventFilter(QObject* watched, QEvent* e)
{
    // A slot's value box while the access level locks it: it takes no entry, and an input that
    // would change it says which level unlocks it, as a locked row does.
    if (logic_ && logic_->controls().valueBoxesLocked) {
        const DiagControls& c = logic_->controls();
        for (int k = 0; k < 3; ++k) {
            QComboBox* box = valueBox(kFirstValueBox + k);
            if (!IsRowWidget(box, watched))
                continue;
            const RowInput::Row row{box, true, [text = c.valueBoxesLockedText] { SetStatusPanel(text); }};
            if (RowInput::filter(row, e))
                return true;
        }
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        // A double-click on a slot's value box reads its value again.
        for (int k = 0; k < 3; ++k) {
            QComboBox* box = valueBox(kFirstValueBox + k);
            if (IsRowWidget(box, watched))
                logic_->cboParameter_DblClick(kFirstValueBox + k);
        }
        return QWidget::eventFilter(watched, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    const auto* key = static_cast<QKeyEvent*>(e);
    int16_t ascii = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        ascii = 13;
    else if (key->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (TypesCharacter(key))
        ascii = int16_t(key->text().at(0).unicode());
    else if (key->key() == Qt::Key_Escape)
        ascii = 27;
    if (ascii == 0)
        return QWidget::eventFilter(watched, e);  // cursor, function and shortcut keys
    const KeyOutcome outcome = DiagKeyPress(ascii);
    if (outcome.moveNext) {
        focusNextChild();
        return true;
    }
    if (outcome.key == 0)
        return true;
    if (outcome.key != ascii) {
        // "," typed: the box receives "." instead. The key reaches the focused combo box, or a
        // line edit when it is sent there.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (auto* box = qobject_cast<QComboBox*>(watched))
            edit = box->lineEdit();
        if (edit) {
            if (!edit->isReadOnly() && edit->isEnabled()) {
                edit->insert(QStringLiteral("."));
                edit->setModified(true);
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace vz::diag
