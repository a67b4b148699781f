#include "diagnostics/frmDiagnostics.h"

#include "core/ShellState.h"
#include "diagnostics/PlotCanvas.h"
#include "platform/Colours.h"
#include "screens/common/ParameterScreenWidget.h"
#include "shell/LaterServices.h"
#include "shell/Twips.h"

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
#include <QTableWidget>
#include <QWindow>

namespace vz::diag {

namespace {

// Echo picture and chart: their plot units and their places in the window (twips).
const QRectF kEchoPlot(0, 0, 10600, 3315);
const QRectF kChartPlot(0, 0, kChartWidth, kChartHeight);
constexpr double kRowLabelLeft = 8480.34;
constexpr double kRowBoxLeft = 9635.601;
constexpr double kRowBoxWidth = 822.44;
constexpr double kRowPitch = 345;
constexpr double kRowHeight = 330;
constexpr double kClientWidth = 10470;
constexpr double kClientHeight = 6780;
constexpr uint32_t kScaleColour = 0x00C0C0C0;

QString Css(uint32_t colour)
{
    return ColourFromVb(colour).name();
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

// ---- A row's value box and label over their widgets

class frmDiagnostics::Row final : public ParamComboBox {
public:
    explicit Row(QComboBox* box) : box_(box) { applyColour(); }
    QComboBox* box() const { return box_; }

    QString Text() const override { return box_->currentText(); }
    void setText(const QString& text) override
    {
        if (box_->isEditable()) {
            box_->setEditText(text);
            return;
        }
        const int at = box_->findText(text);
        if (at >= 0)
            box_->setCurrentIndex(at);
    }
    int ListIndex() const override { return box_->isEditable() ? -1 : box_->currentIndex(); }
    bool setListIndex(int index) override
    {
        if (index < -1 || index >= box_->count())
            return false;
        const QSignalBlocker quiet(box_);
        box_->setCurrentIndex(index);
        return true;
    }
    int ListCount() const override { return box_->count(); }
    void Clear() override { box_->clear(); }
    void AddItem(const QString& entry) override { box_->addItem(entry); }
    int ShowDropButtonWhen() const override { return dropWhen_; }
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
        box_->setStyleSheet(numeric ? QStringLiteral("QComboBox { padding-right: 0px; } QComboBox::drop-down "
                                                     "{ width: 0px; border: none; } QComboBox::down-arrow "
                                                     "{ image: none; width: 0px; }")
                                    : QString());
        applyColour();
    }
    uint32_t BackColor() const override { return colour_; }
    void setBackColor(uint32_t colour) override
    {
        colour_ = colour;
        applyColour();
    }
    QString Tag() const override { return tag_; }
    void setTag(const QString& tag) override { tag_ = tag; }
    bool Enabled() const override { return box_->isEnabled(); }
    void setEnabled(bool enabled) override { box_->setEnabled(enabled); }
    bool Visible() const override { return !box_->isHidden(); }
    void setVisible(bool visible) override { box_->setVisible(visible); }

    void applyColour()
    {
        QPalette palette = box_->palette();
        const QColor colour = ColourFromVb(colour_, box_->palette());
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Button, colour);
        palette.setColor(QPalette::Window, colour);
        box_->setPalette(palette);
        if (QLineEdit* edit = box_->lineEdit())
            edit->setPalette(palette);
    }

private:
    QComboBox* box_;
    int dropWhen_ = kDropButtonNever;
    uint32_t colour_ = kRowNotRead;
    QString tag_ = kTagFalse;
};

class frmDiagnostics::Label final : public ParamLabel {
public:
    explicit Label(QLabel* label) : label_(label) {}
    QLabel* widget() const { return label_; }
    QString Caption() const override { return label_->text(); }
    void setCaption(const QString& caption) override { label_->setText(caption); }
    bool Visible() const override { return !label_->isHidden(); }
    void setVisible(bool visible) override { label_->setVisible(visible); }

private:
    QLabel* label_;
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
    build();
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmDiagnostics::focusWindowChanged);
    logic_->Form_Load();
}

frmDiagnostics::~frmDiagnostics()
{
    picAnalog_->setScene(nullptr);
    picEchoView_->setScene(nullptr);
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
    for (const auto& row : rows_) {
        row->box()->removeEventFilter(this);
        if (QLineEdit* edit = row->box()->lineEdit())
            edit->removeEventFilter(this);
    }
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
    place(picture5_, 0, 0, 645.408, kChartHeight);
    picAnalog_ = new PlotCanvas(kChartPlot, kBlack, this);
    picAnalog_->setObjectName(QStringLiteral("picAnalog"));
    place(picAnalog_, 645.408, 0, 7811.964, kChartHeight);
    picAnalog_->setScene(&logic_->chartScene());
    picAnalog_->fixedScene().line({0, kChartTop}, {kChartWidth, kChartTop}, 0x00404040);
    picAnalog_->fixedScene().line({0, kChart4mA}, {kChartWidth, kChart4mA}, 0x00404040);

    // The echo picture and its amplitude scale.
    picture4_ = new PlotCanvas(QRectF(0, 0, 647.431, 3315), kBlack, this);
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
    for (int i = 0; i < 2; ++i) {
        labmA_[size_t(i)] = new QLabel(picAnalog_);
        labmA_[size_t(i)]->setObjectName(QStringLiteral("labmA%1").arg(i));
        labmA_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Css(kWhite)));
        labmA_[size_t(i)]->move(picAnalog_->toWidget({i == 0 ? 1300.0 : 6500.0, 40}));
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
        labels_.push_back(std::make_unique<Label>(label));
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
                notAvailable(QStringLiteral("Changing the sensor from the diagnostics window"));
        });
    }
    const double selectorLefts[] = {30.348, 2655.48, 5310.961};
    const double boxLefts[] = {1653.985, 4263.943, 6919.423};
    for (int k = 0; k < 3; ++k) {
        cboDiag_[size_t(k)] = new QComboBox(this);
        cboDiag_[size_t(k)]->setObjectName(QStringLiteral("cboDiag%1").arg(k));
        place(cboDiag_[size_t(k)], selectorLefts[k], 6330, 1608.462, kRowHeight);
        connect(cboDiag_[size_t(k)], &QComboBox::activated, this, [this, k](int) {
            notAvailable(QStringLiteral("Reading the extra values of the diagnostics window"));
            const QSignalBlocker quiet(cboDiag_[size_t(k)]);
            cboDiag_[size_t(k)]->setCurrentIndex(logic_->controls().selectors[size_t(k)].index);
        });
        QComboBox* box = valueBox(kFirstValueBox + k);
        place(box, boxLefts[k], 6330, 895.276, kRowHeight);
        filterEntry(box);
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            if (box->lineEdit()->isModified() && !box->lineEdit()->isReadOnly()) {
                box->lineEdit()->setModified(false);
                notAvailable(QStringLiteral("Writing a value from the diagnostics window"));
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
    place(Label2_, 9483.86, 5505, 728, 225);
    chkNoOfEchos_ = new QCheckBox(this);
    chkNoOfEchos_->setObjectName(QStringLiteral("chkNoOfEchos"));
    place(chkNoOfEchos_, 10212.2, 5505, 240, 225);
    connect(chkNoOfEchos_, &QCheckBox::clicked, this, [this](bool on) { logic_->chkNoOfEchos_Click(on); });
    Label1_ = new QLabel(QStringLiteral("MapData:"), this);
    place(Label1_, 9483.86, 5730, 728, 225);
    chkMapData_ = new QCheckBox(this);
    chkMapData_->setObjectName(QStringLiteral("chkMapData"));
    place(chkMapData_, 10212.2, 5730, 240, 225);
    connect(chkMapData_, &QCheckBox::clicked, this, [this] { logic_->chkMapData_MouseUp(); });
    auto* scaleLabel = new QLabel(QStringLiteral("Scale:"), this);
    place(scaleLabel, 8816, 5985, 546, 300);
    cboDistScale_ = new QComboBox(this);
    cboDistScale_->setObjectName(QStringLiteral("cboDistScale"));
    place(cboDistScale_, 9362.5, 5985, 1095, 300);
    connect(cboDistScale_, &QComboBox::activated, this, [this](int i) { logic_->cboDistScale_Click(i); });

    togLog_ = new QPushButton(QStringLiteral("Log"), this);
    togLog_->setObjectName(QStringLiteral("togLog"));
    place(togLog_, 8050, 6330, 1150, kRowHeight);
    connect(togLog_, &QPushButton::clicked, this, [this] { notAvailable(QStringLiteral("The diagnostics log")); });
    togMode_ = new QPushButton(QStringLiteral("Tank Mode"), this);
    togMode_->setObjectName(QStringLiteral("togMode"));
    togMode_->setToolTip(QStringLiteral("Change to Tank Mode"));
    place(togMode_, 9256, 6330, 1150, kRowHeight);
    connect(togMode_, &QPushButton::clicked, this, [this] { notAvailable(QStringLiteral("The tank mode")); });
    togStrevix_ = new QPushButton(QStringLiteral("View Flow"), this);
    place(togStrevix_, 8050, 5085, 1150, kRowHeight);
    connect(togStrevix_, &QPushButton::clicked, this, [this] { notAvailable(QStringLiteral("The flow panel")); });
    togTotLog_ = new QPushButton(QStringLiteral("Tot Log"), this);
    place(togTotLog_, 8050, 5430, 1150, kRowHeight);
    connect(togTotLog_, &QPushButton::clicked, this, [this] { notAvailable(QStringLiteral("The totaliser log")); });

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
    // mA scale: labels and ticks at the 4, 8, 12, 16 and 20 mA lines.
    const char* mA[] = {"4mA", "8mA", "12mA", "16mA", "20mA"};
    const double tops[] = {2160, 1740, 1290, 840, 400};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::fromLatin1(mA[i]), picture5_);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
        placeInCanvas(label, picture5_, {30, tops[i]});
        const double y = kChart4mA - 450.0 * i;
        picture5_->fixedScene().line({560, y}, {645, y}, kScaleColour);
    }
    picture5_->fixedScene().line({640, kChartTop}, {640, kChart4mA}, kScaleColour);

    // The echo axis, its ticks and distance labels.
    PlotScene& echoAxis = picEchoView_->fixedScene();
    echoAxis.line({0, 2800}, {10579.92, 2800}, kScaleColour);
    for (int i = 13; i <= 22; ++i)
        echoAxis.line({(i - 12) * 1003.788, 2820}, {(i - 12) * 1003.788, 2925}, kScaleColour);
    const double lefts[] = {105, 662.5, 1666.288, 2690.152, 3673.864, 4697.728, 5701.515, 6685.228, 7689.015,
                            8712.879, 9716.667};
    for (int i = 0; i <= 10; ++i) {
        QWidget* holder = i == 0 ? static_cast<QWidget*>(picture4_) : picEchoView_;
        HScaleLab_[size_t(i)] = new QLabel(holder);
        HScaleLab_[size_t(i)]->setObjectName(QStringLiteral("HScaleLab%1").arg(i));
        HScaleLab_[size_t(i)]->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
        HScaleLab_[size_t(i)]->move(i == 0 ? picture4_->toWidget({lefts[0], 2910})
                                          : picEchoView_->toWidget({lefts[i], 2910}));
    }

    // The amplitude axis beside the echo picture.
    PlotScene& amplitude = picture4_->fixedScene();
    amplitude.line({600, 120}, {600, 2800}, kScaleColour);
    for (int i = 8; i <= 13; ++i) {
        amplitude.line({480, 5740.0 - 420 * i}, {600, 5740.0 - 420 * i}, kScaleColour);
        VScaleLab_[size_t(i - 8)] = new QLabel(picture4_);
        VScaleLab_[size_t(i - 8)]->setStyleSheet(QStringLiteral("color: %1;").arg(Css(kWhite)));
        VScaleLab_[size_t(i - 8)]->move(picture4_->toWidget({60, 5640.0 - 420 * i}));
    }
}

QComboBox* frmDiagnostics::valueBox(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)]->box() : nullptr;
}

QLabel* frmDiagnostics::rowLabel(int row) const
{
    return row >= 0 && row < int(labels_.size()) ? labels_[size_t(row)]->widget() : nullptr;
}

ParamComboBox* frmDiagnostics::cboParameter(int index)
{
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)].get() : nullptr;
}

ParamLabel* frmDiagnostics::labParameter(int index)
{
    return index >= 0 && index < int(labels_.size()) ? labels_[size_t(index)].get() : nullptr;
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

void frmDiagnostics::notAvailable(const QString& what)
{
    NotAvailableYet(what);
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
        Label1_->setVisible(c.mapControlsVisible);
        chkMapData_->setVisible(c.mapControlsVisible);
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
        for (int i = 0; i <= 10; ++i) {
            HScaleLab_[size_t(i)]->setText(c.distanceLabels[size_t(i)]);
            HScaleLab_[size_t(i)]->adjustSize();
        }
        for (int i = 0; i < 6; ++i) {
            VScaleLab_[size_t(i)]->setText(c.amplitudeLabels[size_t(i)]);
            VScaleLab_[size_t(i)]->adjustSize();
        }
    }
    labmA_[0]->setText(c.readouts[0]);
    labmA_[0]->adjustSize();
    labmA_[1]->setText(c.readouts[1]);
    labmA_[1]->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Css(c.readout2Colour)));
    labmA_[1]->adjustSize();
    labmA_[1]->setVisible(c.readout2Visible);
    shapeStatus_->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                                    .arg(Css(c.lampColour))
                                    .arg(TwipsToPx(120)));

    for (int k = 0; k < 3; ++k) {
        const SelectorState& s = c.selectors[size_t(k)];
        QComboBox* selector = cboDiag_[size_t(k)];
        const QSignalBlocker a(selector);
        SetItems(selector, QStringList(s.entries.begin(), s.entries.end()));
        selector->setCurrentIndex(s.index);
        selector->setVisible(s.visible);
        QComboBox* box = valueBox(kFirstValueBox + k);
        box->setVisible(s.visible);
        if (box->lineEdit())
            box->lineEdit()->setReadOnly(c.valueBoxesLocked);
    }

    labSize_->setVisible(c.sizeLabelVisible);
    if (c.sizeLabelVisible) {
        labSize_->setText(c.sizeLabel);
        placeInCanvas(labSize_, picEchoView_, c.sizeLabelAt);
        labSize_->raise();
    }
    togStrevix_->setVisible(c.flowTogglesVisible);
    togTotLog_->setVisible(c.flowTogglesVisible);

    if (c.gridsVersion != gridsShown_) {
        gridsShown_ = c.gridsVersion;
        applyGrids(c);
    }
    applying_ = false;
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
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    const auto* key = static_cast<QKeyEvent*>(e);
    int16_t ascii = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        ascii = 13;
    else if (key->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (!key->text().isEmpty() && key->text().at(0).unicode() >= 32 && key->text().at(0).unicode() != 127)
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
        // "," typed: the box receives "." instead.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (!edit->isReadOnly()) {
                edit->insert(QStringLiteral("."));
                edit->setModified(true);
            }
        }
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace vz::diag
