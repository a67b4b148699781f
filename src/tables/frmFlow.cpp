#include "tables/frmFlow.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "platform/Colours.h"
#include "platform/Prompts.h"
#include "platform/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "tables/FlowTable.h"
#include "tables/FlowWindowRules.h"
#include "tables/VesselPictures.h"
#include "tables/VolumeUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

namespace vz::tables {

namespace {

// The shape buttons: the universal table, the only one shown, and the five vessel shapes, which
// stay hidden (a stored settings record can still bring one in).
constexpr std::array<int16_t, 6> kShapeOrder{kUniversalTable, kCylinder, kRectangle, kConeBottom, kPyramidBottom,
                                             kCutConeBottom};

// Places in twips: the vessel window's columns (shapes at the left, parameter and calculation
// frames in the middle), and the engineering strip that access level 7 adds at the bottom; the
// picture, the curve and the grid at the right have theirs in TableGrid.
constexpr double kClientWidth = 10560;
constexpr double kClientHeight = 6780;
constexpr double kEngineeringHeight = 450;
constexpr double kMiddleLeft = 4080;
constexpr double kMiddleWidth = 3240;
constexpr double kSlotLabelWidth = 1740;
constexpr double kSlotBoxLeft = 1860;
constexpr double kSlotBoxWidth = 1260;
constexpr double kBoxHeight = 300;
constexpr double kMeasureBoxLeft = 1275;
constexpr double kMeasureLabelLeft = 15;

const QString kChanged = QStringLiteral("Changed");
const QString kShown = QStringLiteral("Shown");

QString Fmt(double v, const char* picture)
{
    return FormatPicture(v, QString::fromLatin1(picture));
}

double DistFactor()
{
    return params().gdDistFactor;
}

int32_t DeviceId()
{
    return shell().glDeviceID;
}

int32_t SerialNumber()
{
    return int32_t(params().gvParamTable.at(10, 0, ParamColumn::WorkingValue).toNumber());
}

bool LeftByUser(const QEvent* e)
{
    const auto reason = static_cast<const QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

frmFlow::frmFlow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("frmFlow"));
    setWindowTitle(QStringLiteral("Flow"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f = font();
    f.setPointSizeF(8);
    setFont(f);
    build();
    // One filter for the whole window: mouse presses (abandoning a cell edit), the keys of the
    // number boxes and the boxes losing the focus. The grid takes its cell editor's keys.
    qApp->installEventFilter(this);
    Form_Load();
}

frmFlow::~frmFlow()
{
    qApp->removeEventFilter(this);
    if (!unloaded_)
        Form_Unload();
}

QToolButton* frmFlow::togVessel(int16_t id) const
{
    for (std::size_t k = 0; k < kShapeOrder.size(); ++k)
        if (kShapeOrder[k] == id)
            return togVessel_[k];
    return nullptr;
}

QGroupBox* frmFlow::frame(int i) const
{
    if (i < 2)
        return fraParameter_[std::size_t(i)];
    return i == 2 ? Frame2_ : Frame1_;
}

void frmFlow::build()
{
    const QString frameStyle = TableFrameStyle();

    // Shapes: "Universal Method" only.
    Frame1_ = new QGroupBox(QStringLiteral("Flow Type"), this);
    Frame1_->setStyleSheet(frameStyle);
    Frame1_->setToolTip(QStringLiteral("Select Vessel Shape."));
    Place(Frame1_, 120, 45, 7080, 1035);
    for (std::size_t k = 0; k < kShapeOrder.size(); ++k) {
        auto* b = new QToolButton(Frame1_);
        const int16_t id = kShapeOrder[k];
        b->setObjectName(QStringLiteral("togVessel_%1").arg(id));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);  // a press leaves a level box, which validates it first
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #a0a0a0; background: white; padding: 0px 6px; }"
                                        "QToolButton:checked { border: 2px solid #000080; background: #c8d8f0; }"));
        if (id == kUniversalTable) {
            b->setText(QStringLiteral("Universal Method"));
            Place(b, 375, 300, 2100, 600);
        } else {
            Place(b, 375, 300, 480, 600);
            b->hide();
        }
        connect(b, &QToolButton::clicked, this, [this, b, id] {
            // The current shape's button cannot be raised.
            if (id == s_.VesselID)
                b->setChecked(true);
            togVessel_MouseUp(id);
        });
        togVessel_[k] = b;
    }

    // The shape picture, and the graph with its axis labels in the same place.
    pictures_.build(this);

    // Parameter boxes: 0, 1, 4, 5, 6 in the required frame; 2 and 3 in the optional frame, which
    // this window never shows.
    fraParameter_[0] = new QGroupBox(QStringLiteral("Required Parameters"), this);
    fraParameter_[1] = new QGroupBox(QStringLiteral("Optional Parameters"), this);
    for (QGroupBox* g : fraParameter_)
        g->setStyleSheet(frameStyle);
    Place(fraParameter_[0], kMiddleLeft, 1110, kMiddleWidth, 2040);
    Place(fraParameter_[1], kMiddleLeft, 3210, kMiddleWidth, 1080);
    fraParameter_[1]->hide();
    const std::array<int, 7> frameOf{0, 0, 1, 1, 0, 0, 0};
    const std::array<double, 7> topOf{255, 600, 330, 675, 945, 1290, 1635};
    for (int i = 0; i < 7; ++i) {
        QWidget* parent = fraParameter_[std::size_t(frameOf[std::size_t(i)])];
        labParameter_[std::size_t(i)] = TableLabel(parent, QString(), true);
        labParameter_[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(labParameter_[std::size_t(i)], 60, topOf[std::size_t(i)], kSlotLabelWidth, kBoxHeight);
        auto* box = new QLineEdit(parent);
        box->setObjectName(QStringLiteral("txtParameter_%1").arg(i));
        box->setAlignment(Qt::AlignRight);
        Place(box, kSlotBoxLeft, topOf[std::size_t(i)], kSlotBoxWidth, kBoxHeight);
        connect(box, &QLineEdit::textEdited, this, [this, i] { txtParameter_Change(i); });
        txtParameter_[std::size_t(i)] = box;
        if (i >= 4) {
            labParameter_[std::size_t(i)]->hide();
            box->hide();
        }
    }
    QLabel* enabledLabel = TableLabel(fraParameter_[1], QStringLiteral("Enabled"));
    enabledLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(enabledLabel, 1920, 0, 960, 270);
    chkEnabled_ = new QCheckBox(fraParameter_[1]);
    Place(chkEnabled_, 2910, 0, 270, 270);
    connect(chkEnabled_, &QCheckBox::toggled, this, [this] { chkEnabled_Click(); });

    // Calculation: the flow unit and the FSV; the maximum flow and the density are kept hidden.
    Frame2_ = new QGroupBox(QStringLiteral("Calculation"), this);
    Frame2_->setStyleSheet(frameStyle);
    Place(Frame2_, kMiddleLeft, 4350, kMiddleWidth, 1140);
    {
        QFont small = Frame2_->font();
        small.setPointSizeF(7.5);
        Frame2_->setFont(small);
    }
    const std::array<const char*, 4> measureTexts{"Flow Unit: ", "Max Volume: ", "Density: ", "FSV: "};
    const std::array<double, 4> measureTop{300, 600, 900, 690};
    for (int i = 0; i < 4; ++i) {
        const double top = measureTop[std::size_t(i)];
        QLabel* l = TableLabel(Frame2_, QString::fromLatin1(measureTexts[std::size_t(i)]));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(l, kMeasureLabelLeft, top, kMeasureBoxLeft - 60 - kMeasureLabelLeft, 285);
        labMeasure_[std::size_t(i)] = l;
        auto* box = new QComboBox(Frame2_);
        box->setObjectName(QStringLiteral("cboMeasure_%1").arg(i));
        Place(box, kMeasureBoxLeft, top, kMiddleWidth - kMeasureBoxLeft - 45, 285);
        if (i > 0) {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->lineEdit()->setAlignment(Qt::AlignRight);
            // A number box has no list and shows no drop button.
            box->setStyleSheet(QStringLiteral("QComboBox { padding-right: 2px; } QComboBox::drop-down "
                                              "{ width: 0px; border: none; } QComboBox::down-arrow "
                                              "{ image: none; width: 0px; }"));
            connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, i] { cboMeasure_Change(i); });
        }
        if (i == 1 || i == 2) {
            l->hide();
            box->hide();
        }
        cboMeasure_[std::size_t(i)] = box;
    }
    labMeasure_[3]->setToolTip(QStringLiteral("Flow at High Level."));
    cboMeasure_[0]->setStyleSheet(QStringLiteral("QComboBox { padding: 0px 0px 0px 2px; }"));
    cboMeasure_[1]->lineEdit()->setReadOnly(true);
    for (const VolumeUnit& u : FlowUnits())
        cboMeasure_[0]->addItem(u.listEntry);
    cboMeasure_[0]->setCurrentIndex(-1);
    connect(cboMeasure_[0], &QComboBox::currentIndexChanged, this, [this] { cboMeasure_Change(0); });

    // Command buttons: "Show Graph" and "Write Flow" above, "Read Flow" below; the others hidden.
    const std::array<const char*, 7> captions{"Calculate Volume", "Save Settings", "Write Flow", "Read Flow",
                                              "Show Graph",       "Load Settings", "Show Flow Assistant"};
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[std::size_t(i)]), this);
        b->setObjectName(QStringLiteral("cmdFunction_%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdFunction_Click(i); });
        cmdFunction_[std::size_t(i)] = b;
    }
    cmdFunction_[2]->setToolTip(QStringLiteral("Write Volume to the Device."));
    cmdFunction_[3]->setToolTip(QStringLiteral("Read Volume from the Device."));
    cmdFunction_[4]->setToolTip(QStringLiteral("Show Linearization."));
    cmdFunction_[6]->setToolTip(QStringLiteral("Show Volume Assistant"));
    Place(cmdFunction_[4], 120, 5880, 3075, 405);
    Place(cmdFunction_[2], kMiddleLeft, 5880, 3075, 405);
    Place(cmdFunction_[3], kMiddleLeft, 6300, 3075, 405);
    for (const int i : {0, 1, 5, 6}) {
        Place(cmdFunction_[std::size_t(i)], 120, 6300, 3075, 405);
        cmdFunction_[std::size_t(i)]->hide();
    }

    // The table.
    grid_ = new TableGrid(s_, CommitFlowCell, busy_, this);
    grid_->setToolTip(QStringLiteral("Click to Modify Head or Flow% or Flow."));
    // The headings keep their leading blanks; without padding and a little smaller,
    // "Head (ft)" and "   Flow (Cm)" fit their columns.
    QFont headingFont = grid_->font();
    headingFont.setPointSizeF(7);
    grid_->horizontalHeader()->setFont(headingFont);
    grid_->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0px 1px; }"));
    grid_->onCellTaken = [this] { DrawFlowGraph(); };
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGridCal_Click(r + 1, c); });

    // The engineering check, shown from access level 7.
    spaceCheck_.build(this, kClientHeight);
    connect(spaceCheck_.cmdAdv, &QPushButton::clicked, this, [this] { spaceCheck_.cmdAdv_Click(s_); });

    setMinimumSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight));
    resize(minimumSize());
}

// ---- Life cycle

void frmFlow::Form_Load()
{
    loading_ = true;
    s_.VesselID = kUniversalTable;
    s_.MaxVolume = 100000;
    s_.Density = 1.0;
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(0, TwipsToPx(g.top() + g.height()));
    }

    const QString slotTips[4] = {
        QStringLiteral("Distance from the Face of the transducer that corresponds to the low level in the vessel (4mA Analog output)."),
        QStringLiteral("Distance from the face of the transducer that corresponds to the high level in the vessel (20mA analog output)."),
        QStringLiteral("Total height of the vessel."),
        QStringLiteral("Distance from the face of the transducer to the top of the vessel.")};
    for (int i = 0; i < 4; ++i) {
        labParameter_[std::size_t(i)]->setToolTip(slotTips[i]);
        txtParameter_[std::size_t(i)]->setToolTip(slotTips[i]);
    }
    labMeasure_[1]->setToolTip(QStringLiteral("Maximum Calculated Flow of the Vessel."));
    labMeasure_[2]->setToolTip(QStringLiteral("Density of the material inside the vessel."));
    labMeasure_[3]->setToolTip(QStringLiteral("Flow at High Level."));

    DistUnitText_ = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    labParameter_[0]->setText(QStringLiteral("Low Level (") + DistUnitText_ + QStringLiteral("): "));
    labParameter_[1]->setText(QStringLiteral("Hi Level (") + DistUnitText_ + QStringLiteral("): "));
    AmpSerialNo_ = SerialNumber();
    ParamLimit_ = DistFactor() * 200;
    togVessel(kUniversalTable)->setChecked(true);

    QPointer<frmFlow> self(this);
    bool spanRead = false;
    {
        const BusyWhile busy(busy_);
        spanRead = ReadLevelSpan(s_);
    }
    if (!self)
        return;
    if (!spanRead) {
        SetStatusPanel(QStringLiteral("Read Low/Hi Failed"));
        for (int i = 0; i <= 5; ++i)
            cmdFunction_[std::size_t(i)]->setEnabled(false);
        pictures_.picCal->clear();
        pictures_.picCal->hide();
        for (QLabel* l : pictures_.labPic)
            l->hide();
        txtParameter_[0]->clear();
        txtParameter_[1]->clear();
        loading_ = false;
        return;
    }
    spanRead_ = true;
    s_.ParamValue[3] = s_.HiLevel;
    s_.ParamValue[2] = s_.LowLevel - s_.ParamValue[3];
    for (int i = 0; i <= 3; ++i)
        showSlot(i);
    for (int i = 0; i <= 5; ++i)
        cmdFunction_[std::size_t(i)]->setEnabled(true);
    selectUnitAtOpening();
    if (!self)
        return;
    s_.Density = 1000;
    paramTag_ = {};
    measureTag_ = {};
    chkEnabled_Click();
    cboMeasure_[3]->setEditText(Fmt(100, "0.0"));
    s_.table(kTopPoint, 2) = 1000;
    pictures_.picShape->clear();
    showGraph(true);
    ResetTableToTop(s_);
    FillFlowGrid();
    DrawFlowGraph();
    loading_ = false;
}

void frmFlow::selectUnitAtOpening()
{
    // A code outside the list selects the first entry without a message.
    int index = 0;
    bool read = false;
    {
        const BusyWhile busy(busy_);
        read = ReadRegisters(DeviceId(), RegUnitIndex, 1);
    }
    if (read) {
        const int code = ReplyWord(0);
        if (code >= 0 && code < int(FlowUnits().size()))
            index = code;
    } else {
        SetStatusPanel(QStringLiteral("Read Flow Unit Failed"));
    }
    if (cboMeasure_[0]->currentIndex() == index)
        cboMeasure_Change(0);
    else
        cboMeasure_[0]->setCurrentIndex(index);
}

void frmFlow::Form_Activate()
{
    if (unloaded_)
        return;
    ShellState& sh = shell();
    sh.ActiveFrmNo = kWindowNumber;
    sh.gFormOpen[kWindowNumber] = kWindowNumber;
    AmpSerialNo_ = SerialNumber();
    DistUnitText_ = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    ParamLimit_ = DistFactor() * 200;

    const bool engineering = sh.gbyAccessPriority >= 7;
    spaceCheck_.setVisible(engineering);
    // The window grows by the engineering strip; a size the user chose that holds it stays.
    setMinimumSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight + (engineering ? kEngineeringHeight : 0)));

    // While a command runs its buttons stay disabled; it enables them when it ends.
    if (busy_ > 0 || transferring_)
        return;
    const bool transfer = FlowTransferAllowed(sh.identity.SoftVersion) && spanRead_;
    cmdFunction_[2]->setEnabled(transfer);
    cmdFunction_[3]->setEnabled(transfer);
}

void frmFlow::Form_Deactivate()
{
    if (unloaded_ || loading_ || s_.VesselID == kUniversalTable)
        return;
    const QString failed = shapeRecord(QStringLiteral("W"));
    if (!failed.isEmpty())
        SetStatusPanel(failed);
}

void frmFlow::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    grid_->setClosed();
    if (s_.VesselID != kUniversalTable) {
        const QString failed = shapeRecord(QStringLiteral("W"));
        if (!failed.isEmpty())
            SetStatusPanel(failed);
    }
    shell().gFormOpen[kWindowNumber] = 0;
}

void frmFlow::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    if (transferring_) {
        // A table transfer is waiting for the unit: it stops after that exchange and puts the
        // unit back; the window goes out of sight now and away when the transfer has returned.
        deleteAfterTransfer_ = true;
        hide();
        e->ignore();
        return;
    }
    e->accept();
}

bool frmFlow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate)
        Form_Deactivate();
    return QWidget::event(e);
}

// ---- Events of the controls

bool frmFlow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this || unloaded_)
            return false;
        if (grid_->pressKeepsEdit(w))
            return false;
        grid_->abandonCellEdit(true);
        return false;
    }


    for (int i = 0; i < 7; ++i) {
        if (watched != txtParameter_[std::size_t(i)])
            continue;
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (IsEnter(key)) {
                // Enter acts as Tab: the box is left, so its entry is validated.
                txtParameter_Validate(i);
                focusNextChild();
                return true;
            }
            return !NumericKeyPasses(key);
        }
        if (e->type() == QEvent::FocusOut && LeftByUser(e))
            txtParameter_Validate(i);
        return false;
    }

    for (int i = 1; i < 4; ++i) {
        QComboBox* box = cboMeasure_[std::size_t(i)];
        if (watched != box && watched != box->lineEdit())
            continue;
        if (e->type() == QEvent::KeyPress && watched == box->lineEdit()) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (IsEnter(key)) {
                cboMeasure_Validate(i);
                focusNextChild();
                return true;
            }
            return !NumericKeyPasses(key);
        }
        if (e->type() == QEvent::FocusIn && i == 2 && box->lineEdit())
            box->lineEdit()->selectAll();
        if (e->type() == QEvent::FocusOut && LeftByUser(e))
            cboMeasure_Validate(i);
        return false;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- Shapes, slots and buttons

void frmFlow::showSlot(int i)
{
    txtParameter_[std::size_t(i)]->setText(Fmt(s_.ParamValue[std::size_t(i)] / 1000 * DistFactor(), "0.000"));
}

QString frmFlow::shapeRecord(const QString& mode)
{
    return GetSaveShape(s_, mode, DistUnitText_, !readTag_.isEmpty(), slots_, GetConnectionString(QStringLiteral("Data")),
                        GetConnectionString(QStringLiteral("Info")));
}

void frmFlow::applyShapeSlots()
{
    for (int i = 4; i <= 6; ++i) {
        const auto k = std::size_t(i);
        labParameter_[k]->setVisible(slots_.visible[k]);
        txtParameter_[k]->setVisible(slots_.visible[k]);
        if (!slots_.visible[k])
            continue;
        labParameter_[k]->setText(slots_.captions[k]);
        labParameter_[k]->setToolTip(slots_.tooltips[k]);
        txtParameter_[k]->setToolTip(slots_.tooltips[k]);
    }
    for (int i = 2; i <= 6; ++i)
        if (slots_.visible[std::size_t(i)] && readTag_.isEmpty())
            showSlot(i);
}

void frmFlow::enableShapeInputs()
{
    const bool optional = chkEnabled_->isChecked();
    txtParameter_[2]->setEnabled(optional);
    txtParameter_[3]->setEnabled(optional);
    for (int i = 4; i <= 6; ++i)
        txtParameter_[std::size_t(i)]->setEnabled(true);
    cboMeasure_[1]->setEnabled(true);
    cboMeasure_[2]->setEnabled(true);
}

void frmFlow::chkEnabled_Click()
{
    const bool on = chkEnabled_->isChecked();
    txtParameter_[2]->setEnabled(on);
    txtParameter_[3]->setEnabled(on);
}

void frmFlow::enableButtons()
{
    for (QPushButton* b : cmdFunction_)
        b->setEnabled(true);
    const bool transfer = FlowTransferAllowed(shell().identity.SoftVersion) && spanRead_;
    cmdFunction_[2]->setEnabled(transfer);
    cmdFunction_[3]->setEnabled(transfer);
}

void frmFlow::showGraph(bool show)
{
    curveTag_ = show ? kShown : QString();
    pictures_.showCurve(show, cmdFunction_[4]);
}

// The boxes of the shape in force: the universal table has the levels only; a vessel shape
// shows the dimensions its record names. The optional frame stays hidden.
void frmFlow::arrangePanelsFor(int16_t index)
{
    for (int i = 4; i <= 6; ++i) {
        const bool used = index != kUniversalTable && slots_.visible[std::size_t(i)];
        labParameter_[std::size_t(i)]->setVisible(used);
        txtParameter_[std::size_t(i)]->setVisible(used);
    }
    fraParameter_[1]->hide();
}

void frmFlow::togVessel_MouseUp(int16_t index)
{
    if (busy_ > 0 || index == s_.VesselID || unloaded_) {
        // A press on the shape in force, or in the middle of a wait: nothing changes.
        for (std::size_t k = 0; k < kShapeOrder.size(); ++k)
            togVessel_[k]->setChecked(kShapeOrder[k] == s_.VesselID);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;

    // Back to the universal table, the only shape this window offers.
    if (QToolButton* old = togVessel(s_.VesselID))
        old->setChecked(false);
    grid_->parkEditor();
    s_.VesselID = kUniversalTable;
    arrangePanelsFor(kUniversalTable);
    togVessel(kUniversalTable)->setChecked(true);
    pictures_.picShape->clear();
    if (curveTag_.isEmpty())
        showGraph(true);
    ResetTableToTop(s_);
    FillFlowGrid();
    DrawFlowGraph();
}

void frmFlow::cmdFunction_Click(int index)
{
    if (unloaded_ || busy_ > 0)
        return;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    for (QPushButton* b : cmdFunction_)
        b->setEnabled(false);
    SetStatusPanel(QString());
    QPointer<frmFlow> self(this);
    switch (index) {
    case 0:
        calculate();
        break;
    case 2: {
        double fsv = s_.table(kTopPoint, 2);
        if (const auto refusal = FsvWriteRefusal(fsv))
            Prompts::instance().message(*refusal, Prompts::OKOnly, Prompts::Critical, kInvalidFsvTitle);
        else
            runTransfer(true);
        if (!self || unloaded_)
            return;
        break;
    }
    case 3:
        readTag_ = QStringLiteral("Read");
        runTransfer(false);
        if (!self || unloaded_)
            return;
        readTag_.clear();
        break;
    case 4:
        showGraph(curveTag_ != kShown);
        break;
    default:
        break;  // no assistant, no settings buttons in this window
    }
    grid_->parkEditor();
    enableButtons();
}

void frmFlow::calculate()
{
    const QString failed = CalculateFlow(s_, measureTag_[3] == QStringLiteral("ChangedByUser"));
    if (!failed.isEmpty()) {
        SetStatusPanel(failed);
        return;
    }
    cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
    FillFlowGrid();
    DrawFlowGraph();
    showMaxFlowAndFsv();
}

// ---- Level boxes

void frmFlow::txtParameter_Change(int index)
{
    QLineEdit* box = txtParameter_[std::size_t(index)];
    if (const auto clamp = ClampSlotText(box->text(), labParameter_[std::size_t(index)]->text(), ParamLimit_)) {
        SetStatusPanel(clamp->status);
        box->setText(clamp->text);
    }
    paramTag_[std::size_t(index)] = kChanged;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
}

void frmFlow::txtParameter_Validate(int index)
{
    if (paramTag_[std::size_t(index)] != kChanged || unloaded_ || busy_ > 0)
        return;
    paramTag_[std::size_t(index)].clear();
    QString text = txtParameter_[std::size_t(index)]->text();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double newMm = LeadingDecimal(text) * 1000 / DistFactor();
    SetStatusPanel(QString());
    QStringList shown;
    for (std::size_t i = 0; i < labParameter_.size(); ++i)
        shown << (i < 2 || slots_.visible[i] ? labParameter_[i]->text() : QString());
    const int h1 = s_.VesselID == kUniversalTable ? -1 : H1Slot(shown);
    const RegisterWriter write = [](int reg, int value) { return WriteRegister(DeviceId(), reg, value); };
    QPointer<frmFlow> self(this);
    SlotEntryResult r;
    {
        const BusyWhile busy(busy_);
        r = EnterFlowSlot(s_, index, newMm, h1, write);
    }
    if (!self)
        return;
    // An open Quick Start screen shows the level just written in its own rows.
    if (shell().gFormOpen[0] == 1) {
        if (r.wroteLowLevel)
            QuickStartScreens::instance().setRowText(0, Fmt(s_.LowLevel / 1000.0 * DistFactor(), "0.000"));
        if (r.wroteHiLevel)
            QuickStartScreens::instance().setRowText(1, Fmt(s_.HiLevel / 1000.0 * DistFactor(), "0.000"));
    }
    for (const int k : r.rewritten)
        showSlot(k);
    if (r.ok) {
        if (s_.VesselID == kUniversalTable) {
            if (index <= 1)
                MoveUniversalTop(s_);
            grid_->setEditCell(31, grid_->editColumn());
            FillFlowGrid();
            grid_->scrollToItem(grid_->item(4, 0), QAbstractItemView::PositionAtTop);
            DrawFlowGraph();
        } else {
            cmdFunction_Click(0);
        }
    } else {
        SetStatusPanel(r.message);
    }
    if (self)
        grid_->parkEditor();
}

// ---- Calculation boxes

void frmFlow::showMeasureLabels()
{
    const MeasureLabels labels = FlowMeasureLabels(UnitText_);
    labMeasure_[1]->setText(labels.maxVolume);
    labMeasure_[2]->setText(labels.density);
    labMeasure_[3]->setText(labels.fsv);
}

void frmFlow::showMaxFlowAndFsv()
{
    cboMeasure_[1]->setEditText(Fmt(s_.MaxVolume / 1000, "0.000"));
    cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
}

void frmFlow::cboMeasure_Change(int index)
{
    if (unloaded_)
        return;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    if (index > 0) {
        measureTag_[std::size_t(index)] = kChanged;
        return;
    }
    const int unit = cboMeasure_[0]->currentIndex();
    if (unit < 0)
        return;
    // Once the main window was clicked, a unit change only relabels the boxes.
    const bool rescale = tag_.isEmpty();
    ApplyUnitChange(s_, FlowUnits(), unit, DistFactor(), rescale, UnitText_);
    showMeasureLabels();
    if (rescale) {
        FillFlowGrid();
        DrawFlowGraph();
        showMaxFlowAndFsv();
    }
}

void frmFlow::cboMeasure_Validate(int index)
{
    if (measureTag_[std::size_t(index)] != kChanged || unloaded_ || busy_ > 0)
        return;
    QPointer<frmFlow> self(this);
    if (index == 3) {
        const FlowFsvEntry e = EnterFlowFsv(s_, cboMeasure_[3]->currentText());
        if (!e.failText.isEmpty()) {
            ShowStatus(kErrOverflow, e.failText);
            cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
            measureTag_[3].clear();
            grid_->parkEditor();
            return;
        }
        if (e.unchanged)
            return;
        cboMeasure_[3]->setEditText(Fmt(e.fsvTimes10 / 10, "0.0"));
        measureTag_[3] = QStringLiteral("ChangedByUser");
        s_.table(kTopPoint, 2) = e.fsvTimes10;
        if (s_.VesselID != kUniversalTable)
            cmdFunction_Click(0);
        if (!self)
            return;
    }
    ValuesFromPercent(s_.table, s_.table(kTopPoint, 2));
    FillFlowGrid();
    DrawFlowGraph();
    measureTag_[std::size_t(index)].clear();
    grid_->parkEditor();
}

// ---- Grid and graph

void frmFlow::FillFlowGrid()
{
    grid_->fill(FlowGridHeadings(DistUnitText_, UnitText_));
}

void frmFlow::DrawFlowGraph()
{
    const VolumeCurve curve = BuildVolumeCurve(s_.table, DistFactor(), DistUnitText_);
    pictures_.draw(curve);
}

void frmFlow::MSFlexGridCal_Click(int row, int column)
{
    if (unloaded_ || busy_ > 0)
        return;
    SetStatusPanel(QString());
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    grid_->setEditCell(row, column);
    if (allowInput2Tbl(int16_t(row), int16_t(column), s_.VesselID))
        grid_->openEditor();
    else
        grid_->parkEditor();
}

// ---- Table write and read

void frmFlow::runTransfer(bool write)
{
    ProgressBarView* progress = MainShell::current() ? &MainShell::current()->view() : nullptr;
    transferring_ = true;
    {
        const BusyWhile busy(busy_);
        TableTransfer transfer(FlowTableVariant(), s_, *this, progress);
        if (write)
            transfer.WriteVolumeTable();
        else
            transfer.ReadVolumeTable();
    }
    transferring_ = false;
    if (deleteAfterTransfer_)
        deleteLater();  // closed while the transfer waited
}

int frmFlow::unitListIndex() const
{
    return cboMeasure_[0]->currentIndex();
}

std::array<bool, 7> frmFlow::usedSlots() const
{
    // h2 and h3 are kept with every record; the dimensions the shape in force shows.
    std::array<bool, 7> used{};
    used[2] = used[3] = true;
    for (std::size_t i = 4; i <= 6; ++i)
        used[i] = s_.VesselID != kUniversalTable && slots_.visible[i];
    return used;
}

bool frmFlow::saveSettings(int recordType)
{
    const VesselSettingsRead r = rwVesselSettings(s_, QStringLiteral("W"), AmpSerialNo_, recordType, usedSlots(),
                                                  GetConnectionString(QStringLiteral("Info")));
    if (!r.status.isEmpty())
        SetStatusPanel(r.status);
    return r.result;
}

void frmFlow::showFsv()
{
    cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
}

void frmFlow::showLevelBoxes(bool read)
{
    if (read) {
        showSlot(0);
        showSlot(1);
    } else {
        txtParameter_[0]->clear();
        txtParameter_[1]->clear();
    }
}

VesselSettingsRead frmFlow::loadSettings(int recordType)
{
    const VesselSettingsRead r = rwVesselSettings(s_, QStringLiteral("R"), AmpSerialNo_, recordType, usedSlots(),
                                                  GetConnectionString(QStringLiteral("Info")));
    if (!r.status.isEmpty())
        SetStatusPanel(r.status);
    if (r.restored) {
        for (int i = 2; i <= 6; ++i)
            showSlot(i);
        cboMeasure_[1]->setEditText(Fmt(s_.MaxVolume / 1000, "0.000"));
    }
    return r;
}

void frmFlow::disableShapeEntries()
{
    for (int i = 2; i <= 6; ++i)
        txtParameter_[std::size_t(i)]->setEnabled(false);
    cboMeasure_[1]->setEnabled(false);
    cboMeasure_[2]->setEnabled(false);
}

void frmFlow::takeSavedShape(int16_t savedVesselId)
{
    if (QToolButton* old = togVessel(s_.VesselID))
        old->setChecked(false);
    s_.VesselID = savedVesselId;
    const QString shapeRead = shapeRecord(QStringLiteral("R"));
    if (shapeRead.isEmpty())
        applyShapeSlots();
    else
        SetStatusPanel(shapeRead);
    if (QToolButton* b = togVessel(savedVesselId))
        b->setChecked(true);
    if (savedVesselId == kUniversalTable)
        return;
    const QPixmap picture(shell().gsBaseDir + QLatin1Char('/') + ShapePictureFile(savedVesselId));
    pictures_.picShape->setPixmap(picture);
    pictures_.picShape->adjustSize();
}

void frmFlow::arrangePanels()
{
    arrangePanelsFor(s_.VesselID);
}

void frmFlow::refreshTable()
{
    FillFlowGrid();
    DrawFlowGraph();
}

int frmFlow::unitCount() const
{
    return cboMeasure_[0]->count();
}

void frmFlow::selectUnit(int index)
{
    if (cboMeasure_[0]->currentIndex() == index)
        return;
    {
        const QSignalBlocker quiet(cboMeasure_[0]);
        cboMeasure_[0]->setCurrentIndex(index);
    }
    // The table just read is in the unit the instrument keeps: the boxes are relabelled, the
    // values are not converted.
    ApplyUnitChange(s_, FlowUnits(), index, DistFactor(), false, UnitText_);
    showMeasureLabels();
    FillFlowGrid();
    DrawFlowGraph();
}

void frmFlow::showDensity()
{
    cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
}

}  // namespace vz::tables
