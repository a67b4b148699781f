#include "tables/frmVessel.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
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
#include "tables/EngineeringTools.h"
#include "tables/TableCompanions.h"
#include "tables/VesselPictures.h"
#include "tables/VolumeUnits.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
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

// The shapes in the order of their buttons, and the buttons' left edges in the shape frame.
constexpr std::array<int16_t, 7> kShapeOrder{kCylinder, kConeBottom, kCutConeBottom, kRectangle,
                                             kPyramidBottom, kUniversalTable, kDistanceTable};
constexpr std::array<int, 7> kShapeLeft{495, 1455, 2415, 3375, 4335, 5295, 6255};
const std::array<const char*, 7> kShapeCaption{"1", "3", "5", "2", "4", "Tbl", "OffSet"};

// Places in twips. The window, the shape frame, the three frames of the middle column, the
// command buttons under them and the engineering strip that access level 7 adds at the bottom;
// the picture, the curve and the grid at the right have theirs in TableGrid.
constexpr double kClientWidth = 10560;
constexpr double kClientHeight = 6780;
constexpr double kEngineeringHeight = 840;
constexpr double kMiddleLeft = 4080;
constexpr double kMiddleWidth = 3240;
constexpr double kSlotLabelWidth = 1740;
constexpr double kSlotBoxLeft = 1860;
constexpr double kSlotBoxWidth = 1260;
constexpr double kBoxHeight = 300;
// The boxes start left of the old 1725 twips so that a full-scale value of eight digits fits;
// the labels end just before them, right-aligned.
constexpr double kMeasureBoxLeft = 1275;
constexpr double kMeasureLabelLeft = 15;
constexpr double kMeasureOutLeft = 5000;  // Max Volume and Density out of sight (universal table)

const QString kChanged = QStringLiteral("Changed");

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

QString InfoDb()
{
    return GetConnectionString(QStringLiteral("Info"));
}

}  // namespace

// ---- The window

frmVessel::frmVessel(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("frmVessel"));
    setWindowTitle(QStringLiteral("Volume"));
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

frmVessel::~frmVessel()
{
    qApp->removeEventFilter(this);
    if (!unloaded_)
        Form_Unload();
}

QToolButton* frmVessel::togVessel(int16_t id) const
{
    for (std::size_t k = 0; k < kShapeOrder.size(); ++k)
        if (kShapeOrder[k] == id)
            return togVessel_[k];
    return nullptr;
}

QGroupBox* frmVessel::frame(int i) const
{
    return i < 2 ? fraParameter_[std::size_t(i)] : Frame2_;
}

void frmVessel::build()
{
    const QString frameStyle = TableFrameStyle();

    // Shapes.
    Frame1_ = new QGroupBox(QStringLiteral("Vessel Shape"), this);
    Frame1_->setStyleSheet(frameStyle);
    Frame1_->setToolTip(QStringLiteral("Select Vessel Shape."));
    Place(Frame1_, 120, 45, 7080, 1035);
    auto* shapes = new QButtonGroup(this);
    shapes->setExclusive(false);
    for (std::size_t k = 0; k < kShapeOrder.size(); ++k) {
        auto* b = new QToolButton(Frame1_);
        const int16_t id = kShapeOrder[k];
        b->setObjectName(QStringLiteral("togVessel_%1").arg(id));
        b->setText(QString::fromLatin1(kShapeCaption[k]));
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::StrongFocus);  // a press leaves a slot box, which validates it first
        // The chosen shape's button stands down, framed, as the old toggle buttons did.
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #a0a0a0; background: white; padding: 0px; }"
                                        "QToolButton:checked { border: 2px solid #000080; background: #c8d8f0; }"));
        Place(b, kShapeLeft[k], 300, 480, 600);
        if (id == kUniversalTable || id == kDistanceTable) {
            // A caption instead of a picture, small enough for the button's 32 pixels.
            QFont small = b->font();
            small.setPointSizeF(7);
            b->setFont(small);
        }
        if (id == kUniversalTable)
            b->setToolTip(QStringLiteral("Univeral volume"));
        else if (id == kDistanceTable)
            b->setToolTip(QStringLiteral("Distance adjustment"));
        shapes->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, b, id] {
            // The current shape's button cannot be raised.
            if (id == s_.VesselID)
                b->setChecked(true);
            togVessel_MouseUp(id);
        });
        togVessel_[k] = b;
    }

    // The shape picture, and the curve with its axis labels in the same place.
    pictures_.build(this);
    pictures_.picCal->setToolTip(QStringLiteral("Double Click to show the curve in a window of its own."));
    pictures_.picCal->onDoubleClick = [this] { showCurveView(); };

    // Parameter slots: 0, 1, 4, 5, 6 in the required frame, 2 and 3 in the optional frame.
    fraParameter_[0] = new QGroupBox(QStringLiteral("Required Parameters"), this);
    fraParameter_[1] = new QGroupBox(QStringLiteral("Optional Parameters"), this);
    for (QGroupBox* g : fraParameter_)
        g->setStyleSheet(frameStyle);
    Place(fraParameter_[0], kMiddleLeft, 1110, kMiddleWidth, 2040);
    Place(fraParameter_[1], kMiddleLeft, 3210, kMiddleWidth, 1080);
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
    }
    Label2_ = TableLabel(fraParameter_[1], QStringLiteral("Enabled"));
    Label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(Label2_, 1920, 0, 960, 270);
    chkEnabled_ = new QCheckBox(fraParameter_[1]);
    Place(chkEnabled_, 2910, 0, 270, 270);
    connect(chkEnabled_, &QCheckBox::toggled, this, [this] { chkEnabled_Click(); });

    // Calculation.
    Frame2_ = new QGroupBox(QStringLiteral("Calculation"), this);
    Frame2_->setStyleSheet(frameStyle);
    Place(Frame2_, kMiddleLeft, 4350, kMiddleWidth, 1440);
    {
        // A little smaller than the rest, so that "Cubic Metre (Cm)" and eight-digit values fit.
        QFont small = Frame2_->font();
        small.setPointSizeF(7.5);
        Frame2_->setFont(small);
    }
    const std::array<const char*, 4> measureTexts{"Volume Unit: ", "Max Volume: ", "Density: ", "FSV: "};
    for (int i = 0; i < 4; ++i) {
        const double top = 240 + i * 300;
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
        cboMeasure_[std::size_t(i)] = box;
    }
    cboMeasure_[0]->setStyleSheet(QStringLiteral("QComboBox { padding: 0px 0px 0px 2px; }"));
    cboMeasure_[1]->lineEdit()->setReadOnly(true);  // locked against typing
    cboMeasure_[2]->setEditText(QStringLiteral("1"));
    for (const VolumeUnit& u : VesselUnits())
        cboMeasure_[0]->addItem(u.listEntry);
    cboMeasure_[0]->setCurrentIndex(-1);
    connect(cboMeasure_[0], &QComboBox::currentIndexChanged, this, [this] { cboMeasure_Change(0); });

    // Command buttons: 4 and 2 above, 6 and 3 below; 0, 1 and 5 are never shown.
    const std::array<const char*, 7> captions{"Calculate Volume", "Save Settings", "Write Volume", "Read Volume",
                                              "Show Graph",       "Load Settings", "Show Volume Assistant"};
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
    Place(cmdFunction_[6], 120, 6300, 3075, 405);
    Place(cmdFunction_[3], kMiddleLeft, 6300, 3075, 405);
    for (const int i : {0, 1, 5}) {
        Place(cmdFunction_[std::size_t(i)], 120, 5880, 3075, 405);
        cmdFunction_[std::size_t(i)]->hide();
    }

    // The table.
    grid_ = new TableGrid(s_, CommitCell, busy_, this);
    grid_->setLastRowByEnter(2);
    grid_->setToolTip(QStringLiteral("Double Click to Modify Mat or Vol%."));
    grid_->onCellTaken = [this] { DrawVolumeCurve(); };
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGridCal_Click(r + 1, c); });

    // Engineering volume check and register panel, shown from access level 7.
    spaceCheck_.build(this, kClientHeight);
    connect(spaceCheck_.cmdAdv, &QPushButton::clicked, this, [this] { spaceCheck_.cmdAdv_Click(s_); });
    cmdTest_[0] = new QPushButton(QStringLiteral("View Activation Status"), this);
    cmdTest_[1] = new QPushButton(QStringLiteral("Change Activation Status"), this);
    Place(cmdTest_[0], 120, kClientHeight + 450, 2400, 330);
    Place(cmdTest_[1], 2640, kClientHeight + 450, 2400, 330);
    for (int i = 0; i < 2; ++i)
        connect(cmdTest_[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cmdTest_Click(i); });
    lblTest_ = TableLabel(this, QStringLiteral("ActivationData:"));
    lblTest_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(lblTest_, 5160, kClientHeight + 465, 1320, 300);
    txtTest_ = new QLineEdit(this);
    txtTest_->setObjectName(QStringLiteral("txtTest"));
    Place(txtTest_, 6540, kClientHeight + 465, 1080, 300);

    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight));
}

// ---- Life cycle

void frmVessel::Form_Load()
{
    loading_ = true;
    SavedVesselID_ = 0;
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(0, TwipsToPx(g.top() + g.height()));
    }
    // Button pictures from the start folder; a button without its picture shows its caption.
    for (std::size_t k = 0; k < kShapeOrder.size(); ++k) {
        const int16_t id = kShapeOrder[k];
        if (id == kUniversalTable || id == kDistanceTable)
            continue;
        const QPixmap picture(shell().gsBaseDir + QLatin1Char('/') + ButtonPictureFile(id));
        if (!picture.isNull()) {
            togVessel_[k]->setIcon(QIcon(picture));
            togVessel_[k]->setIconSize(picture.size() - QSize(4, 4));
            togVessel_[k]->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    // The built-in picture until the first shape change: the cylinder.
    const QPixmap cylinder(shell().gsBaseDir + QLatin1Char('/') + ShapePictureFile(kCylinder));
    pictures_.picShape->setPixmap(cylinder);
    pictures_.picShape->adjustSize();

    const QString slotTips[4] = {
        QStringLiteral("Distance from the Face of the transducer that corresponds to the low level in the vessel (4mA Analog output)."),
        QStringLiteral("Distance from the face of the transducer that corresponds to the high level in the vessel (20mA analog output)."),
        QStringLiteral("Total height of the vessel."),
        QStringLiteral("Distance from the face of the transducer to the top of the vessel.")};
    for (int i = 0; i < 4; ++i) {
        labParameter_[std::size_t(i)]->setToolTip(slotTips[i]);
        txtParameter_[std::size_t(i)]->setToolTip(slotTips[i]);
    }
    labMeasure_[1]->setToolTip(QStringLiteral("Maximum Calculated Volume of the Vessel."));
    labMeasure_[2]->setToolTip(QStringLiteral("Density of the material inside the vessel."));
    labMeasure_[3]->setToolTip(QStringLiteral("Maximum Capacity of the Vessel."));

    DistUnitText_ = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    setSlotCaptions();
    AmpSerialNo_ = int32_t(params().gvParamTable.at(10, 0, ParamColumn::WorkingValue).toNumber());
    s_.VesselID = SavedVesselID_;
    ParamLimit_ = DistFactor() * 200;

    const QString shapeRead = rwShapeParameters(s_, QStringLiteral("R"), DistUnitText_, false, slots_, InfoDb());
    if (shapeRead.isEmpty())
        applyShapeSlots();
    else
        SetStatusPanel(shapeRead);
    togVessel(kCylinder)->setChecked(true);

    QPointer<frmVessel> self(this);
    const bool spanRead = ReadLevelSpan();
    if (!self)
        return;
    if (spanRead) {
        showSlot(0);
        showSlot(1);
        s_.ParamValue[3] = s_.HiLevel;
        s_.ParamValue[2] = s_.LowLevel - s_.ParamValue[3];
        showSlot(2);
        showSlot(3);
        for (int i = 0; i <= 5; ++i)
            cmdFunction_[std::size_t(i)]->setEnabled(true);
        selectUnitAtOpening();
        if (!self)
            return;
        cboMeasure_[2]->setEditText(Fmt(1, "0.000"));
        s_.Density = 1000;
        cmdFunction_Click(0);
        paramTag_ = {};
        measureTag_ = {};
        chkEnabled_Click();
        curveTag_.clear();
    } else {
        SetStatusPanel(QStringLiteral("Read Low/Hi Failed"));
        for (int i = 0; i <= 5; ++i)
            cmdFunction_[std::size_t(i)]->setEnabled(false);
        cmdFunction_[6]->setEnabled(true);
        pictures_.picCal->clear();
        txtParameter_[0]->clear();
        txtParameter_[1]->clear();
    }
    pictures_.picCal->hide();
    for (QLabel* l : pictures_.labPic)
        l->hide();
    loading_ = false;
}

void frmVessel::Form_Activate()
{
    if (unloaded_)
        return;
    RetryWait_ = (core().gbyResponseTime + 1) * 100;
    ShellState& sh = shell();
    sh.ActiveFrmNo = kWindowNumber;
    sh.gFormOpen[kWindowNumber] = kWindowNumber;
    AmpSerialNo_ = int32_t(params().gvParamTable.at(10, 0, ParamColumn::WorkingValue).toNumber());
    DistUnitText_ = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    ParamLimit_ = DistFactor() * 200;

    const bool engineering = sh.gbyAccessPriority >= 7;
    spaceCheck_.setVisible(engineering);
    lblTest_->setVisible(engineering);
    txtTest_->setVisible(engineering);
    for (QPushButton* b : cmdTest_)
        b->setVisible(engineering);
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight + (engineering ? kEngineeringHeight : 0)));

    const float version = sh.identity.SoftVersion;
    cmdFunction_[3]->setEnabled(ReadVolumeAllowed(version));
    cmdFunction_[2]->setEnabled(WriteVolumeAllowed(version, sh.gbyAccessPriority, s_.VesselID));
    togVessel(kDistanceTable)->setVisible(DistanceTableOffered(sh.gbyEditionCode, sh.gbyAccessPriority));
}

void frmVessel::Form_Deactivate()
{
    if (unloaded_ || loading_ || s_.VesselID == kUniversalTable)
        return;
    const QString failed = rwShapeParameters(s_, QStringLiteral("W"), DistUnitText_, false, slots_, InfoDb());
    if (!failed.isEmpty())
        SetStatusPanel(failed);
}

void frmVessel::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    grid_->setClosed();
    if (s_.VesselID != kUniversalTable) {
        const QString failed = rwShapeParameters(s_, QStringLiteral("W"), DistUnitText_, false, slots_, InfoDb());
        if (!failed.isEmpty())
            SetStatusPanel(failed);
    }
    shell().gFormOpen[kWindowNumber] = 0;
}

void frmVessel::closeEvent(QCloseEvent* e)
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

bool frmVessel::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate)
        Form_Deactivate();
    return QWidget::event(e);
}

// ---- Events of the controls

bool frmVessel::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this || unloaded_)
            return false;
        if (grid_->pressKeepsEdit(w))
            return false;
        for (QToolButton* b : togVessel_)
            if (w == b) {
                grid_->abandonCellEdit(false);
                return false;
            }
        grid_->abandonCellEdit(true);
        return false;
    }


    if (watched == txtTest_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsEnter(key)) {
            focusNextChild();
            return true;
        }
        return !NumericKeyPasses(key);
    }

    for (int i = 0; i < 7; ++i) {
        if (watched != txtParameter_[std::size_t(i)])
            continue;
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            bool drop = false;
            txtParameter_KeyPress(i, key, drop);
            return drop;
        }
        if (e->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                txtParameter_Validate(i);
        }
        return false;
    }

    for (int i = 1; i < 4; ++i) {
        QComboBox* box = cboMeasure_[std::size_t(i)];
        if (watched != box && watched != box->lineEdit())
            continue;
        // Keys reach the box's line edit (the box forwards them there).
        if (e->type() == QEvent::KeyPress && watched == box->lineEdit()) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (IsEnter(key)) {
                // Enter acts as Tab: the box is left, so its entry is taken.
                cboMeasure_Validate(i);
                focusNextChild();
                return true;
            }
            return !NumericKeyPasses(key);
        }
        if (e->type() == QEvent::FocusIn && i == 2 && box->lineEdit())
            box->lineEdit()->selectAll();
        if (e->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                cboMeasure_Validate(i);
        }
        return false;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- Shapes, slots and buttons

void frmVessel::setSlotCaptions()
{
    labParameter_[0]->setText(QStringLiteral("Low Level(") + DistUnitText_ + QStringLiteral("): "));
    labParameter_[1]->setText(QStringLiteral("Hi Level(") + DistUnitText_ + QStringLiteral("): "));
}

void frmVessel::showSlot(int i)
{
    txtParameter_[std::size_t(i)]->setText(Fmt(s_.ParamValue[std::size_t(i)] / 1000 * DistFactor(), "0.000"));
}

void frmVessel::applyShapeSlots()
{
    for (int i = 2; i <= 6; ++i) {
        const auto k = std::size_t(i);
        labParameter_[k]->setVisible(slots_.visible[k]);
        txtParameter_[k]->setVisible(slots_.visible[k]);
        if (!slots_.visible[k])
            continue;
        labParameter_[k]->setText(slots_.captions[k]);
        if (i >= 4) {
            labParameter_[k]->setToolTip(slots_.tooltips[k]);
            txtParameter_[k]->setToolTip(slots_.tooltips[k]);
        }
        if (readTag_.isEmpty())
            showSlot(i);
    }
}

// The captions of the shown slots; a hidden slot's stale caption does not count.
static QStringList ShownCaptions(const std::array<QLabel*, 7>& labels, const ShapeSlots& shown)
{
    QStringList out;
    for (std::size_t i = 0; i < labels.size(); ++i)
        out << (i < 2 || shown.visible[i] ? labels[i]->text() : QString());
    return out;
}

bool frmVessel::ReadLevelSpan()
{
    return tables::ReadLevelSpan(s_);
}

void frmVessel::selectUnitAtOpening()
{
    std::optional<int> value;
    if (ReadRegisters(DeviceId(), RegUnitIndex, 1))
        value = ReplyWord(0);
    const UnitSelection sel = SelectUnitFromRegister(value, int(VesselUnits().size()));
    if (!sel.status.isEmpty())
        SetStatusPanel(sel.status);
    if (cboMeasure_[0]->currentIndex() == sel.index)
        cboMeasure_Change(0);
    else
        cboMeasure_[0]->setCurrentIndex(sel.index);
}

void frmVessel::enableShapeInputs()
{
    const bool optional = chkEnabled_->isChecked();
    txtParameter_[2]->setEnabled(optional);
    txtParameter_[3]->setEnabled(optional);
    for (int i = 4; i <= 6; ++i)
        txtParameter_[std::size_t(i)]->setEnabled(true);
    cboMeasure_[1]->setEnabled(true);
    cboMeasure_[2]->setEnabled(true);
}

void frmVessel::chkEnabled_Click()
{
    const bool on = chkEnabled_->isChecked();
    txtParameter_[2]->setEnabled(on);
    txtParameter_[3]->setEnabled(on);
}

void frmVessel::enableButtons()
{
    const ShellState& sh = shell();
    for (QPushButton* b : cmdFunction_)
        b->setEnabled(true);
    const float version = sh.identity.SoftVersion;
    cmdFunction_[3]->setEnabled(ReadVolumeAllowed(version));
    // The whole gate, access level included: no button press opens the write to level 0 or the
    // distance table to older firmware.
    cmdFunction_[2]->setEnabled(WriteVolumeAllowed(version, sh.gbyAccessPriority, s_.VesselID));
}

// The panels of a shape: the slots, the frames and the places of the calculation boxes.
void frmVessel::arrangePanelsFor(int16_t index)
{
    const auto placeMeasure = [this](double labelLeft1, double labelLeft2, double boxLeft) {
        const double tops[2] = {540, 840};
        Place(labMeasure_[1], labelLeft1, tops[0], kMeasureBoxLeft - 60 - kMeasureLabelLeft, 285);
        Place(labMeasure_[2], labelLeft2, tops[1], kMeasureBoxLeft - 60 - kMeasureLabelLeft, 285);
        Place(cboMeasure_[1], boxLeft, tops[0], kMiddleWidth - kMeasureBoxLeft - 45, 285);
        Place(cboMeasure_[2], boxLeft, tops[1], kMiddleWidth - kMeasureBoxLeft - 45, 285);
    };
    if (index == kUniversalTable) {
        placeMeasure(kMeasureOutLeft, kMeasureOutLeft, kMeasureOutLeft);
        for (int i = 4; i <= 6; ++i) {
            labParameter_[std::size_t(i)]->hide();
            txtParameter_[std::size_t(i)]->hide();
        }
        fraParameter_[1]->hide();
        Frame2_->show();
    } else if (index == kDistanceTable) {
        for (int i = 4; i <= 6; ++i) {
            labParameter_[std::size_t(i)]->hide();
            txtParameter_[std::size_t(i)]->hide();
        }
        fraParameter_[1]->hide();
        Frame2_->hide();
    } else {
        placeMeasure(kMeasureLabelLeft, kMeasureLabelLeft, kMeasureBoxLeft);
        for (int i = 4; i <= 6; ++i) {
            // Slots the shape's record leaves unused stay hidden.
            const bool used = slots_.visible[std::size_t(i)] || index != s_.VesselID;
            labParameter_[std::size_t(i)]->setVisible(used);
            txtParameter_[std::size_t(i)]->setVisible(used);
        }
        fraParameter_[0]->show();
        fraParameter_[1]->show();
        Frame2_->show();
        {
            const QSignalBlocker quiet(chkEnabled_);
            chkEnabled_->setChecked(false);
        }
        chkEnabled_Click();
    }
}

void frmVessel::togVessel_MouseUp(int16_t index)
{
    if (busy_ > 0) {
        // A slot write or a cell commit is waiting: the shape stays until it has finished.
        if (QToolButton* b = togVessel(index))
            b->setChecked(index == s_.VesselID);
        return;
    }
    if (index == s_.VesselID || unloaded_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    QPointer<frmVessel> self(this);

    if (QToolButton* old = togVessel(s_.VesselID))
        old->setChecked(false);
    grid_->parkEditor();

    arrangePanelsFor(index);
    if (index != kUniversalTable && index != kDistanceTable) {
        // The slots of the shape that is left.
        const QString failed = rwShapeParameters(s_, QStringLiteral("W"), DistUnitText_, false, slots_, InfoDb());
        if (!failed.isEmpty())
            SetStatusPanel(failed);
    }

    s_.VesselID = index;
    togVessel(index)->setChecked(true);
    const ShellState& sh = shell();
    cmdFunction_[2]->setEnabled(WriteVolumeAllowed(sh.identity.SoftVersion, sh.gbyAccessPriority, index));

    if (index == kUniversalTable) {
        pictures_.picShape->clear();
        if (curveTag_ != QStringLiteral("Shown"))
            cmdFunction_Click(4);
        cboMeasure_[3]->setEditText(Fmt(100, "0.0"));
        s_.table(kTopPoint, 2) = 1000;
        ResetTableToTop(s_);
        FillVolumeGrid();
        DrawVolumeCurve();
        return;
    }
    if (index == kDistanceTable) {
        pictures_.picShape->clear();
        ResetDistanceTable(s_);
        FillVolumeGrid();
        DrawVolumeCurve();
        return;
    }
    cboMeasure_[2]->setEditText(Fmt(1, "0.000"));
    s_.Density = 1000;
    s_.blLowInBottom = false;
    measureTag_[3].clear();
    const QString shapeRead = rwShapeParameters(s_, QStringLiteral("R"), DistUnitText_, !readTag_.isEmpty(), slots_, InfoDb());
    if (shapeRead.isEmpty())
        applyShapeSlots();
    else
        SetStatusPanel(shapeRead);
    s_.ParamValue[3] = s_.HiLevel;
    s_.ParamValue[2] = s_.LowLevel - s_.ParamValue[3];
    showSlot(2);
    showSlot(3);
    const int h1 = H1Slot(ShownCaptions(labParameter_, slots_));
    if (LimitBottomHeight(s_, h1))
        showSlot(h1);
    cmdFunction_Click(0);
    if (!self)
        return;
    const QPixmap picture(shell().gsBaseDir + QLatin1Char('/') + ShapePictureFile(index));
    if (picture.isNull()) {
        pictures_.picShape->clear();
        SetStatusPanel(QStringLiteral("Unexpected error during changing vessel shape."));
        return;
    }
    pictures_.picShape->setPixmap(picture);
    pictures_.picShape->adjustSize();
}

void frmVessel::cmdFunction_Click(int index)
{
    if (unloaded_ || busy_ > 0)
        return;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    for (QPushButton* b : cmdFunction_)
        b->setEnabled(false);
    SetStatusPanel(QString());
    QPointer<frmVessel> self(this);
    switch (index) {
    case 0:
        calculate();
        grid_->parkEditor();
        break;
    case 2:
        if (!FsvWithinWriteLimit(s_.table(kTopPoint, 2)))
            Prompts::instance().message(FsvLimitMessage(), Prompts::OKOnly, Prompts::Critical, kFsvLimitTitle);
        else
            runTransfer(true);
        if (!self || unloaded_)
            return;
        grid_->parkEditor();
        break;
    case 3:
        readTag_ = QStringLiteral("Read");
        runTransfer(false);
        if (!self || unloaded_)
            return;
        readTag_.clear();
        grid_->parkEditor();
        break;
    case 4: {
        const bool show = curveTag_ != QStringLiteral("Shown");
        curveTag_ = show ? QStringLiteral("Shown") : QString();
        pictures_.showCurve(show, cmdFunction_[4]);
        break;
    }
    case 6:
        if (!assistant_)
            assistant_ = new frmVolumeAssist;
        assistant_->show();
        assistant_->raise();
        assistant_->activateWindow();
        break;
    default:
        break;
    }
    if (self)
        enableButtons();
}

static bool PercentUnit(const VesselState& s)
{
    const auto& units = VesselUnits();
    return s.UnitIndex >= 0 && std::size_t(s.UnitIndex) < units.size() && units[std::size_t(s.UnitIndex)].percentUnit;
}

void frmVessel::calculate()
{
    const QString failed = CalcVolumeTable(s_);
    if (!failed.isEmpty()) {
        SetStatusPanel(failed);
        return;
    }
    const QString capped = ApplyFsvSteps(s_, measureTag_[3] == QStringLiteral("ChangedByUser"), PercentUnit(s_));
    if (!capped.isEmpty())
        SetStatusPanel(capped);
    ValuesFromPercent(s_.table, s_.table(kTopPoint, 2));
    FillVolumeGrid();
    DrawVolumeCurve();
    showMaxVolumeAndFsv();
}

// ---- Parameter boxes

void frmVessel::txtParameter_KeyPress(int index, QKeyEvent* key, bool& drop)
{
    if (IsEnter(key)) {
        // Enter acts as Tab: the box is left, so its entry is validated.
        drop = true;
        txtParameter_Validate(index);
        focusNextChild();
        return;
    }
    drop = !NumericKeyPasses(key);
}

void frmVessel::txtParameter_Change(int index)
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

void frmVessel::txtParameter_Validate(int index)
{
    if (paramTag_[std::size_t(index)] != kChanged || unloaded_)
        return;
    paramTag_[std::size_t(index)].clear();
    QString text = txtParameter_[std::size_t(index)]->text();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double newMm = LeadingDecimal(text) * 1000 / DistFactor();
    SetStatusPanel(QString());
    const int h1 = H1Slot(ShownCaptions(labParameter_, slots_));
    const RegisterWriter write = [](int reg, int value) { return WriteRegister(DeviceId(), reg, value); };
    QPointer<frmVessel> self(this);
    SlotEntryResult r;
    {
        const BusyWhile busy(busy_);
        r = EnterSlot(s_, index, newMm, chkEnabled_->isChecked(), h1, write);
    }
    if (!self)
        return;
    // The Quick Start rows show the span just written, in the distance unit of their other rows.
    if (shell().gFormOpen[0] == 1) {
        if (r.wroteLowLevel)
            QuickStartScreens::instance().setRowText(0, Fmt(s_.LowLevel / 1000.0 * DistFactor(), "0.000"));
        if (r.wroteHiLevel)
            QuickStartScreens::instance().setRowText(1, Fmt(s_.HiLevel / 1000.0 * DistFactor(), "0.000"));
    }
    for (const int k : r.rewritten)
        showSlot(k);
    if (r.ok) {
        const TableKind kind = KindOf(s_.VesselID);
        if (kind == TableKind::Universal) {
            if (index <= 1)
                MoveUniversalTop(s_);
            grid_->setEditCell(31, grid_->editColumn());
            FillVolumeGrid();
            grid_->scrollToItem(grid_->item(4, 0), QAbstractItemView::PositionAtTop);
            DrawVolumeCurve();
        } else if (kind == TableKind::Distance) {
            ResetDistanceTable(s_);
            FillVolumeGrid();
            DrawVolumeCurve();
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

void frmVessel::showMaxVolumeAndFsv()
{
    cboMeasure_[1]->setEditText(Fmt(s_.MaxVolume / 1000, "0.000"));
    cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
}

void frmVessel::cboMeasure_Change(int index)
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
    const bool rescale = tag_.isEmpty();
    const MeasureLabels labels = ApplyUnitChange(s_, VesselUnits(), unit, DistFactor(), rescale, UnitText_);
    labMeasure_[1]->setText(labels.maxVolume);
    labMeasure_[2]->setText(labels.density);
    labMeasure_[3]->setText(labels.fsv);
    if (rescale) {
        FillVolumeGrid();
        DrawVolumeCurve();
        showMaxVolumeAndFsv();
    }
}

void frmVessel::measureCommonEnd(int index)
{
    ValuesFromPercent(s_.table, s_.table(kTopPoint, 2));
    FillVolumeGrid();
    DrawVolumeCurve();
    measureTag_[std::size_t(index)].clear();
    grid_->parkEditor();
}

void frmVessel::cboMeasure_Validate(int index)
{
    if (measureTag_[std::size_t(index)] != kChanged || unloaded_)
        return;
    QString text = cboMeasure_[std::size_t(index)]->currentText();
    const bool percent = PercentUnit(s_);
    if (index == 1) {
        measureCommonEnd(1);
        return;
    }
    if (index == 2) {
        const double d = TextToDecimal(text);
        const MeasureEntry e = EnterDensity(s_, d, percent);
        if (!e.failText.isEmpty()) {
            SetStatusPanel(e.failText);
            cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
            measureTag_[2].clear();
            grid_->parkEditor();
            return;
        }
        if (s_.VesselID == kUniversalTable)
            cboMeasure_[1]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10 / d, "0.000"));
        else if (!percent)
            cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
        cboMeasure_[2]->setEditText(Fmt(d, "0.000"));
        measureCommonEnd(2);
        return;
    }
    const double fsv = TextToDecimal(text);
    const MeasureEntry e = EnterFsv(s_, fsv, percent);
    if (!e.failText.isEmpty()) {
        SetStatusPanel(e.failText);
        cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
        measureTag_[3].clear();
        grid_->parkEditor();
        return;
    }
    if (!e.changed)
        return;
    if (s_.VesselID != kUniversalTable && !percent)
        cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
    cboMeasure_[3]->setEditText(Fmt(fsv, "0.0"));
    measureTag_[3] = QStringLiteral("ChangedByUser");
    QPointer<frmVessel> self(this);
    if (e.recalculate)
        cmdFunction_Click(0);
    if (self)
        measureCommonEnd(3);
}

// ---- Grid and curve

void frmVessel::FillVolumeGrid()
{
    grid_->fill(GridHeadings(KindOf(s_.VesselID), DistUnitText_, UnitText_));
}

void frmVessel::DrawVolumeCurve()
{
    const VolumeCurve curve = BuildVolumeCurve(s_.table, DistFactor(), DistUnitText_);
    pictures_.draw(curve);
    ++curveDraws_;
}

void frmVessel::MSFlexGridCal_Click(int row, int column)
{
    if (unloaded_ || busy_ > 0)
        return;
    SetStatusPanel(QString());
    if (grid_->lockedCell(row, column))
        return;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    grid_->setEditCell(row, column);
    if (allowInput2Tbl(int16_t(row), int16_t(column), s_.VesselID))
        grid_->openEditor();
    else
        grid_->parkEditor();
}

// ---- Engineering register panel, curve view

void frmVessel::cmdTest_Click(int index)
{
    if (unloaded_ || busy_ > 0)
        return;
    QPointer<frmVessel> self(this);
    if (index == 0) {
        std::optional<int> value;
        {
            const BusyWhile busy(busy_);
            value = ViewActivationStatus(RetryWait_);
        }
        if (self && value)
            txtTest_->setText(QString::number(*value));
        return;
    }
    const BusyWhile busy(busy_);
    ChangeActivationStatus(txtTest_->text(), RetryWait_);
}

void frmVessel::showCurveView()
{
    if (!curveView_)
        curveView_ = new frmShowLinearization(getPoints());
    curveView_->show();
    curveView_->raise();
    curveView_->activateWindow();
}

// ---- Table write and read

void frmVessel::runTransfer(bool write)
{
    ProgressBarView* progress = MainShell::current() ? &MainShell::current()->view() : nullptr;
    transferring_ = true;
    {
        const BusyWhile busy(busy_);
        TableTransfer transfer(VolumeTableVariant(), s_, *this, progress);
        if (write)
            transfer.WriteVolumeTable();
        else
            transfer.ReadVolumeTable();
    }
    transferring_ = false;
    if (deleteAfterTransfer_)
        deleteLater();  // closed while the transfer waited
}

int frmVessel::unitListIndex() const
{
    return cboMeasure_[0]->currentIndex();
}

std::array<bool, 7> frmVessel::usedSlots() const
{
    std::array<bool, 7> used{};
    for (std::size_t i = 2; i <= 6; ++i)
        used[i] = !labParameter_[i]->isHidden();
    return used;
}

bool frmVessel::saveSettings(int recordType)
{
    const VesselSettingsRead r =
        rwVesselSettings(s_, QStringLiteral("W"), AmpSerialNo_, recordType, usedSlots(), InfoDb());
    if (!r.status.isEmpty())
        SetStatusPanel(r.status);
    return r.result;
}

void frmVessel::showFsv()
{
    cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
}

void frmVessel::showLevelBoxes(bool read)
{
    if (read) {
        showSlot(0);
        showSlot(1);
    } else {
        txtParameter_[0]->clear();
        txtParameter_[1]->clear();
    }
}

VesselSettingsRead frmVessel::loadSettings(int recordType)
{
    const VesselSettingsRead r =
        rwVesselSettings(s_, QStringLiteral("R"), AmpSerialNo_, recordType, usedSlots(), InfoDb());
    if (!r.status.isEmpty())
        SetStatusPanel(r.status);
    if (r.restored) {
        for (int i = 2; i <= 6; ++i)
            showSlot(i);
        cboMeasure_[1]->setEditText(Fmt(s_.MaxVolume / 1000, "0.000"));
    }
    return r;
}

void frmVessel::disableShapeEntries()
{
    for (int i = 2; i <= 6; ++i)
        txtParameter_[std::size_t(i)]->setEnabled(false);
    cboMeasure_[1]->setEnabled(false);
    cboMeasure_[2]->setEnabled(false);
}

void frmVessel::takeSavedShape(int16_t savedVesselId)
{
    if (QToolButton* old = togVessel(s_.VesselID))
        old->setChecked(false);
    s_.VesselID = savedVesselId;
    if (savedVesselId != kDistanceTable) {
        const QString shapeRead =
            rwShapeParameters(s_, QStringLiteral("R"), DistUnitText_, !readTag_.isEmpty(), slots_, InfoDb());
        if (shapeRead.isEmpty())
            applyShapeSlots();
        else
            SetStatusPanel(shapeRead);
    }
    if (QToolButton* b = togVessel(savedVesselId))
        b->setChecked(true);
    if (savedVesselId == kUniversalTable || savedVesselId == kDistanceTable)
        return;
    const QPixmap picture(shell().gsBaseDir + QLatin1Char('/') + ShapePictureFile(savedVesselId));
    pictures_.picShape->setPixmap(picture);
    pictures_.picShape->adjustSize();
}

void frmVessel::arrangePanels()
{
    arrangePanelsFor(s_.VesselID);
}

void frmVessel::refreshTable()
{
    FillVolumeGrid();
    DrawVolumeCurve();
}

int frmVessel::unitCount() const
{
    return cboMeasure_[0]->count();
}

void frmVessel::selectUnit(int index)
{
    if (cboMeasure_[0]->currentIndex() == index)
        return;
    {
        const QSignalBlocker quiet(cboMeasure_[0]);
        cboMeasure_[0]->setCurrentIndex(index);
    }
    // The table just read is in the unit the instrument keeps: the boxes are relabelled, the
    // values are not converted.
    const MeasureLabels labels = ApplyUnitChange(s_, VesselUnits(), index, DistFactor(), false, UnitText_);
    labMeasure_[1]->setText(labels.maxVolume);
    labMeasure_[2]->setText(labels.density);
    labMeasure_[3]->setText(labels.fsv);
    FillVolumeGrid();
    DrawVolumeCurve();
}

void frmVessel::showDensity()
{
    cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
}

}  // namespace vz::tables
