#include "tables/TableWindow.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/EscapeRule.h"
#include "platform/input/GreyedFocus.h"
#include "platform/windows/HeldWindow.h"
#include "platform/input/LeaveCheck.h"
#include "platform/input/RowInput.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/ParameterIO.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "tables/VesselPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace vz::tables {

// ---- Helpers

QString TableWindow::Fmt(double v, const char* picture)
{
    return FormatPicture(v, QString::fromLatin1(picture));
}

double TableWindow::DistFactor()
{
    return params().gdDistFactor;
}

int32_t TableWindow::DeviceId()
{
    return shell().glDeviceID;
}

QString TableWindow::InfoDb()
{
    return GetConnectionString(QStringLiteral("Info"));
}

// ---- The window

TableWindow::TableWindow(QWidget* parent, Qt::WindowFlags flags, const QString& name, const QString& title,
                         int windowNumber)
    : QWidget(parent, flags), windowNumber_(windowNumber)
{
    setObjectName(name);
    setWindowTitle(title);
    leaveCheck_ = new LeaveCheck(this);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f = font();
    f.setPointSizeF(8);
    setFont(f);
}

TableWindow::~TableWindow() = default;

void TableWindow::open()
{
    // The window's filter on the window and each of its widgets, as every window hands its own
    // controls' events to the input rules (RowInput, LeaveCheck): mouse presses (abandoning a
    // cell edit), the keys of the number boxes and the boxes losing the focus. The grid takes
    // its cell editor's keys.
    watch(this, true);
    Form_Load();
}

void TableWindow::closeDown()
{
    watch(this, false);
    if (!unloaded_)
        Form_Unload();
}

void TableWindow::watch(QWidget* widget, bool on)
{
    if (on)
        widget->installEventFilter(this);
    else
        widget->removeEventFilter(this);
    for (QObject* child : widget->children()) {
        // The window's own widgets; another window (a list's drop-down, a companion window)
        // keeps its input to itself.
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            watch(static_cast<QWidget*>(child), on);
    }
}

QToolButton* TableWindow::togVessel(int16_t id) const
{
    for (std::size_t k = 0; k < shapeIds_.size(); ++k)
        if (shapeIds_[k] == id)
            return togVessel_[k];
    return nullptr;
}

// ---- Building

void TableWindow::buildShapeFrame(const QString& title)
{
    Frame1_ = new QGroupBox(title, this);
    Frame1_->setStyleSheet(TableFrameStyle());
    Frame1_->setToolTip(QStringLiteral("Select Vessel Shape."));
    Place(Frame1_, 120, 45, 7080, 1035);
}

QToolButton* TableWindow::addShapeButton(int16_t id, const QString& padding)
{
    auto* b = new QToolButton(Frame1_);
    b->setObjectName(QStringLiteral("togVessel_%1").arg(id));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);  // a press leaves a slot box, which validates it first
    // The chosen shape's button stands down, framed, as the old toggle buttons did.
    b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #a0a0a0; background: white; padding: %1; }"
                                    "QToolButton:checked { border: 2px solid #000080; background: #c8d8f0; }")
                         .arg(padding));
    connect(b, &QToolButton::clicked, this, [this, b, id] {
        // The current shape's button cannot be raised.
        if (id == s_.VesselID)
            b->setChecked(true);
        togVessel_MouseUp(id);
    });
    shapeIds_.push_back(id);
    togVessel_.push_back(b);
    return b;
}

void TableWindow::buildParameterFrames()
{
    // Parameter slots: 0, 1, 4, 5, 6 in the required frame, 2 and 3 in the optional frame.
    fraParameter_[0] = new QGroupBox(QStringLiteral("Required Parameters"), this);
    fraParameter_[1] = new QGroupBox(QStringLiteral("Optional Parameters"), this);
    for (QGroupBox* g : fraParameter_)
        g->setStyleSheet(TableFrameStyle());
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
        FilterNumericEntry(box);
        OnUserChange(box, this, [this, i] { txtParameter_Change(i); });
        txtParameter_[std::size_t(i)] = box;
    }
    Label2_ = TableLabel(fraParameter_[1], QStringLiteral("Enabled"));
    Label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(Label2_, 1920, 0, 960, 270);
    chkEnabled_ = new QCheckBox(fraParameter_[1]);
    Place(chkEnabled_, 2910, 0, 270, 270);
    connect(chkEnabled_, &QCheckBox::toggled, this, [this] { chkEnabled_Click(); });
}

void TableWindow::fitSlotCaptions()
{
    int need = 0;
    for (const QLabel* l : labParameter_) {
        if (l && !l->isHidden())
            need = std::max(need, l->fontMetrics().horizontalAdvance(l->text()));
    }
    const int labelLeft = TwipsToPx(60);
    const int labelWidth = TwipsToPx(kSlotLabelWidth);
    const int boxLeft = TwipsToPx(kSlotBoxLeft);
    const int boxRight = TwipsToPx(kSlotBoxLeft + kSlotBoxWidth);
    // A box keeps room for the widest value the slots take ("656.168" feet) and its frame.
    const int boxMinimum = txtParameter_[0]->fontMetrics().horizontalAdvance(QStringLiteral("0000.000")) + 8;
    const int widen = std::clamp(need - labelWidth, 0, std::max(0, boxRight - boxLeft - boxMinimum));
    for (std::size_t i = 0; i < labParameter_.size(); ++i) {
        QLabel* l = labParameter_[i];
        QLineEdit* box = txtParameter_[i];
        l->setGeometry(labelLeft, l->y(), labelWidth + widen, l->height());
        box->setGeometry(boxLeft + widen, box->y(), boxRight - boxLeft - widen, box->height());
    }
}

void TableWindow::buildCalculationFrame(double height, const QString& unitText, const std::array<double, 4>& tops,
                                        const std::vector<VolumeUnit>& units)
{
    Frame2_ = new QGroupBox(QStringLiteral("Calculation"), this);
    Frame2_->setStyleSheet(TableFrameStyle());
    Place(Frame2_, kMiddleLeft, 4350, kMiddleWidth, height);
    {
        // A little smaller than the rest, so that "Cubic Metre (Cm)" and eight-digit values fit.
        QFont small = Frame2_->font();
        small.setPointSizeF(7.5);
        Frame2_->setFont(small);
    }
    const std::array<QString, 4> measureTexts{unitText, QStringLiteral("Max Volume: "), QStringLiteral("Density: "),
                                              QStringLiteral("FSV: ")};
    for (int i = 0; i < 4; ++i) {
        const double top = tops[std::size_t(i)];
        QLabel* l = TableLabel(Frame2_, measureTexts[std::size_t(i)]);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(l, kMeasureLabelLeft, top, kMeasureBoxLeft - 15 - kMeasureLabelLeft, 285);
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
            FilterNumericEntry(box->lineEdit());
            OnUserChange(box->lineEdit(), this, [this, i] { cboMeasure_Change(i); });
        }
        cboMeasure_[std::size_t(i)] = box;
    }
    cboMeasure_[0]->setStyleSheet(QStringLiteral("QComboBox { padding: 0px 0px 0px 2px; }"));
    cboMeasure_[1]->lineEdit()->setReadOnly(true);  // locked against typing
    for (const VolumeUnit& u : units)
        cboMeasure_[0]->addItem(u.listEntry);
    cboMeasure_[0]->setCurrentIndex(-1);
    connect(cboMeasure_[0], &QComboBox::currentIndexChanged, this, [this] { cboMeasure_Change(0); });
}

void TableWindow::buildCommandButtons(const std::array<const char*, 7>& captions)
{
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
}

void TableWindow::buildGrid(TableGrid::CellCommit commit)
{
    grid_ = new TableGrid(s_, commit, busy_, this);
    grid_->onCellTaken = [this] {
        pointsNotWritten_ = true;
        DrawCurve();
    };
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGridCal_Click(r + 1, c); });
}

void TableWindow::buildSpaceCheck()
{
    // The engineering check, shown from access level 7.
    spaceCheck_.build(this, kClientHeight);
    connect(spaceCheck_.cmdAdv, &QPushButton::clicked, this, [this] { spaceCheck_.cmdAdv_Click(s_); });
}

// ---- Life cycle

void TableWindow::placeUnderMainWindow()
{
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(0, TwipsToPx(g.top() + g.height()));
    }
}

void TableWindow::setCommonTips()
{
    const QString slotTips[4] = {
        QStringLiteral("Distance from the Face of the transducer that corresponds to the low level in the vessel (4mA Analog output)."),
        QStringLiteral("Distance from the face of the transducer that corresponds to the high level in the vessel (20mA analog output)."),
        QStringLiteral("Total height of the vessel."),
        QStringLiteral("Distance from the face of the transducer to the top of the vessel.")};
    for (int i = 0; i < 4; ++i) {
        labParameter_[std::size_t(i)]->setToolTip(slotTips[i]);
        txtParameter_[std::size_t(i)]->setToolTip(slotTips[i]);
    }
    labMeasure_[2]->setToolTip(QStringLiteral("Density of the material inside the vessel."));
}

void TableWindow::takeDistanceSettings()
{
    AmpSerialNo_ = GetAmpSerialNo();
    DistUnitText_ = DistFactor() > 1 ? QStringLiteral("ft") : QStringLiteral("m");
    ParamLimit_ = DistFactor() * 200;
}

bool TableWindow::activateCommon()
{
    ShellState& sh = shell();
    sh.ActiveFrmNo = windowNumber_;
    sh.gFormOpen[windowNumber_] = windowNumber_;
    takeDistanceSettings();
    const bool engineering = sh.gbyAccessPriority >= 7;
    spaceCheck_.setVisible(engineering);
    return engineering;
}

void TableWindow::Form_Deactivate()
{
    if (unloaded_ || loading_ || s_.VesselID == kUniversalTable)
        return;
    const QString failed = saveShapeRecord();
    if (!failed.isEmpty())
        SetStatusPanel(failed);
}

void TableWindow::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    grid_->setClosed();
    if (s_.VesselID != kUniversalTable) {
        const QString failed = saveShapeRecord();
        if (!failed.isEmpty())
            SetStatusPanel(failed);
    }
    shell().gFormOpen[windowNumber_] = 0;
}

void TableWindow::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    SetClosing(this, true);  // unloaded: never shown again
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

bool TableWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate)
        Form_Deactivate();
    return QWidget::event(e);
}

// ---- Events of the controls

// Escape's questions about a box: whether a change is held, and that Escape put one back.
void TableWindow::answerEscape(QObject* watched, QEvent* e)
{
    if (e->type() == EscapeRule::heldEvent()) {
        // A box's change waits for the box to be left; a unit chosen is taken at once.
        bool held = false;
        for (std::size_t i = 0; i < txtParameter_.size(); ++i)
            held = held || (watched == txtParameter_[i] && !paramTag_[i].isEmpty());
        for (std::size_t i = 0; i < cboMeasure_.size(); ++i)
            held = held || (watched == cboMeasure_[i] && !measureTag_[i].isEmpty());
        EscapeRule::answerHeld(e, held);
        return;
    }
    // Escape put back what a box held: it is no longer changed (Enter takes nothing).
    for (std::size_t i = 0; i < txtParameter_.size(); ++i) {
        if (watched == txtParameter_[i])
            paramTag_[i].clear();
    }
    for (std::size_t i = 0; i < cboMeasure_.size(); ++i) {
        if (watched == cboMeasure_[i])
            measureTag_[i].clear();
    }
}

bool TableWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == EscapeRule::heldEvent() || e->type() == EscapeRule::cancelledEvent()) {
        answerEscape(watched, e);
        return true;
    }
    if (e->type() == QEvent::ChildAdded) {
        // A widget added to the window later (a box's line edit) is watched as those built with it.
        QObject* child = static_cast<QChildEvent*>(e)->child();
        if (!unloaded_ && child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
            watch(static_cast<QWidget*>(child), true);
        return false;
    }
    if (e->type() == QEvent::MouseButtonPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != this || unloaded_)
            return false;
        if (grid_->pressKeepsEdit(w))
            return false;
        grid_->abandonCellEdit();
        return false;
    }

    // The cell editor left for a command button of the window: the cell is taken and checked
    // before the button acts; a refused cell keeps the focus and the button does not act. A
    // press anywhere else leaves the edit untaken (above).
    if (watched == grid_->editor() && e->type() == QEvent::FocusOut && LeaveCheck::leavesField(e)) {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (button && button->window() == this && !cellCheckDue_) {
            cellCheckDue_ = true;
            leaveCheck_->post([this] {
                cellCheckDue_ = false;
                return grid_->commitLeftCell();
            });
        }
        return false;
    }

    for (int i = 0; i < 7; ++i) {
        if (watched == txtParameter_[std::size_t(i)])
            return filterParameterBox(i, e);
    }
    for (QComboBox* box : cboMeasure_) {
        // The wheel and the unit list's keys as on every window's rows.
        if (box && (watched == box || watched == box->lineEdit()) && RowInput::filter({box, false, {}, {}}, e))
            return true;
    }
    for (int i = 1; i < 4; ++i) {
        QComboBox* box = cboMeasure_[std::size_t(i)];
        if (watched == box || watched == box->lineEdit())
            return filterMeasureBox(i, e);
    }
    return QWidget::eventFilter(watched, e);
}

// The level box i: Enter takes its entry and moves on; leaving it checks the entry first.
bool TableWindow::filterParameterBox(int i, QEvent* e)
{
    // Characters pass the box's check (FilterNumericEntry); editing keys act as in any field.
    if (e->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(e))) {
        // Enter acts as Tab: the box is left, so its entry is validated.
        txtParameter_Validate(i);
        if (!keepsRefusedSlot(i))
            focusNextChild();
        return true;
    }
    // A level that cannot be sent keeps the box: the click that left it does not act.
    if (e->type() == QEvent::FocusOut && LeaveCheck::leavesField(e))
        leaveCheck_->post([this, i] {
            txtParameter_Validate(i);
            return keepsRefusedSlot(i);
        });
    return false;
}

// The unit box i (1 to 3): Enter takes its entry and moves on; leaving it takes the entry.
bool TableWindow::filterMeasureBox(int i, QEvent* e)
{
    QComboBox* box = cboMeasure_[std::size_t(i)];
    // A key reaches the focused box, which hands it to its line edit directly, past this
    // filter; a key sent to the line edit itself arrives there. Either way it is seen once.
    // Characters pass the line edit's check (FilterNumericEntry).
    if (e->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(e))) {
        // Enter acts as Tab: the box is left, so its entry is taken.
        cboMeasure_Validate(i);
        focusNextChild();
        return true;
    }
    if (e->type() == QEvent::FocusIn && i == 2 && box->lineEdit())
        box->lineEdit()->selectAll();
    if (e->type() == QEvent::FocusOut && LeaveCheck::leavesField(e))
        leaveCheck_->post([this, i] {
            cboMeasure_Validate(i);
            return false;
        });
    return false;
}

// ---- Slots

void TableWindow::showSlot(int i)
{
    txtParameter_[std::size_t(i)]->setText(Fmt(s_.ParamValue[std::size_t(i)] / 1000 * DistFactor(), "0.000"));
}

void TableWindow::enableShapeInputs()
{
    const bool optional = chkEnabled_->isChecked();
    GreyedFocus::setEnabled(txtParameter_[2], optional);
    GreyedFocus::setEnabled(txtParameter_[3], optional);
    for (int i = 4; i <= 6; ++i)
        GreyedFocus::setEnabled(txtParameter_[std::size_t(i)], true);
    GreyedFocus::setEnabled(cboMeasure_[1], true);
    GreyedFocus::setEnabled(cboMeasure_[2], true);
}

void TableWindow::chkEnabled_Click()
{
    const bool on = chkEnabled_->isChecked();
    GreyedFocus::setEnabled(txtParameter_[2], on);
    GreyedFocus::setEnabled(txtParameter_[3], on);
}

QStringList TableWindow::shownCaptions() const
{
    QStringList out;
    for (std::size_t i = 0; i < labParameter_.size(); ++i)
        out << (i < 2 || slots_.visible[i] ? labParameter_[i]->text() : QString());
    return out;
}

void TableWindow::txtParameter_Change(int index)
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

void TableWindow::takeSlotEntry(int index)
{
    paramTag_[std::size_t(index)].clear();
    const QString text = txtParameter_[std::size_t(index)]->text();
    const std::optional<double> typed = NumericText(text);
    if (!typed) {
        // Not a number as a whole: nothing is written, the slot shows its value again.
        SetStatusPanel(ConvertFailedText(text.trimmed()));
        showSlot(index);
        grid_->parkEditor();
        return;
    }
    const double newMm = *typed * 1000 / DistFactor();
    SetStatusPanel(QString());
    const RegisterWriter write = [](int reg, int value) { return WriteRegister(DeviceId(), reg, value); };
    QPointer<TableWindow> self(this);
    SlotEntryResult r;
    {
        const BusyWhile busy(busy_);
        r = enterSlot(index, newMm, write);
    }
    if (!self)
        return;
    // The Quick Start rows show the level just written, in the distance unit of their other rows.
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
            FillGrid();
            grid_->scrollToItem(grid_->item(4, 0), QAbstractItemView::PositionAtTop);
            DrawCurve();
        } else {
            shapeSlotTaken();
        }
    } else {
        SetStatusPanel(r.message);
        if (r.tooLargeForRegister)
            refusedSlot_ = index;
    }
    if (self)
        grid_->parkEditor();
}

bool TableWindow::keepsRefusedSlot(int index)
{
    if (refusedSlot_ != index)
        return false;
    refusedSlot_ = -1;
    QLineEdit* box = txtParameter_[std::size_t(index)];
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return true;
}

// ---- Calculation boxes

void TableWindow::setMeasureLabels(const MeasureLabels& labels)
{
    labMeasure_[1]->setText(labels.maxVolume);
    labMeasure_[2]->setText(labels.density);
    labMeasure_[3]->setText(labels.fsv);
}

void TableWindow::showMaxAndFsv()
{
    cboMeasure_[1]->setEditText(Fmt(s_.MaxVolume / 1000, "0.000"));
    cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
}

void TableWindow::cboMeasure_Change(int index)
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
    applyUnit(unit, rescale);
    if (rescale) {
        FillGrid();
        DrawCurve();
        showMaxAndFsv();
    }
}

void TableWindow::measureCommonEnd(int index)
{
    ValuesFromPercent(s_.table, s_.table(kTopPoint, 2));
    FillGrid();
    DrawCurve();
    measureTag_[std::size_t(index)].clear();
    grid_->parkEditor();
}

// ---- Grid and curve

void TableWindow::FillGrid()
{
    grid_->fill(gridHeadings());
}

void TableWindow::DrawCurve()
{
    const VolumeCurve curve = BuildVolumeCurve(s_.table, DistFactor(), DistUnitText_);
    pictures_.draw(curve);
    ++curveDraws_;
}

void TableWindow::MSFlexGridCal_Click(int row, int column)
{
    if (unloaded_ || busy_ > 0)
        return;
    SetStatusPanel(QString());
    if (cellRefused(row, column))
        return;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    grid_->setEditCell(row, column);
    if (allowInput2Tbl(int16_t(row), int16_t(column), s_.VesselID))
        grid_->openEditor();
    else
        grid_->parkEditor();
}

// ---- Buttons and pictures

bool TableWindow::startCommand()
{
    if (unloaded_ || busy_ > 0)
        return false;
    if (!txtParameter_[3]->isEnabled())
        enableShapeInputs();
    // Greyed while the command runs; the focus stays with the button pressed (GreyedFocus).
    for (QPushButton* b : cmdFunction_)
        GreyedFocus::setEnabled(b, false);
    SetStatusPanel(QString());
    return true;
}

bool TableWindow::readTable(const TableVariant& variant)
{
    QPointer<TableWindow> self(this);
    readTag_ = QStringLiteral("Read");
    runTransfer(variant, false);
    if (!self || unloaded_)
        return false;
    readTag_.clear();
    return true;
}

void TableWindow::showShapePicture(int16_t id)
{
    const QPixmap picture(shell().gsBaseDir + QLatin1Char('/') + ShapePictureFile(id));
    pictures_.picShape->setPixmap(picture);
    pictures_.picShape->adjustSize();
}

// ---- Table write and read

void TableWindow::runTransfer(const TableVariant& variant, bool write)
{
    ProgressBarView* progress = MainShell::current() ? &MainShell::current()->view() : nullptr;
    transferring_ = true;
    {
        const BusyWhile busy(busy_);
        TableTransfer transfer(variant, s_, *this, progress);
        if (write ? transfer.WriteVolumeTable() : transfer.ReadVolumeTable())
            pointsNotWritten_ = false;
    }
    transferring_ = false;
    if (deleteAfterTransfer_)
        deleteLater();  // closed while the transfer waited
}

bool TableWindow::holdsEntriesNotWritten() const
{
    const auto typed = [](const QString& tag) { return !tag.isEmpty(); };
    return pointsNotWritten_ || std::any_of(paramTag_.begin(), paramTag_.end(), typed)
           || std::any_of(measureTag_.begin(), measureTag_.end(), typed)
           || (grid_->editorShown() && grid_->editor()->isModified());
}

int TableWindow::unitListIndex() const
{
    return cboMeasure_[0]->currentIndex();
}

bool TableWindow::saveSettings(int recordType)
{
    const VesselSettingsRead r =
        rwVesselSettings(s_, QStringLiteral("W"), AmpSerialNo_, recordType, usedSlots(), InfoDb());
    if (!r.status.isEmpty())
        SetStatusPanel(r.status);
    return r.result;
}

void TableWindow::showFsv()
{
    cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
}

void TableWindow::showLevelBoxes(bool read)
{
    if (read) {
        showSlot(0);
        showSlot(1);
    } else {
        txtParameter_[0]->clear();
        txtParameter_[1]->clear();
    }
}

VesselSettingsRead TableWindow::loadSettings(int recordType)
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

void TableWindow::disableShapeEntries()
{
    for (int i = 2; i <= 6; ++i)
        GreyedFocus::setEnabled(txtParameter_[std::size_t(i)], false);
    GreyedFocus::setEnabled(cboMeasure_[1], false);
    GreyedFocus::setEnabled(cboMeasure_[2], false);
}

void TableWindow::arrangePanels()
{
    arrangePanelsFor(s_.VesselID);
}

void TableWindow::refreshTable()
{
    FillGrid();
    DrawCurve();
}

int TableWindow::unitCount() const
{
    return cboMeasure_[0]->count();
}

void TableWindow::selectUnit(int index)
{
    if (cboMeasure_[0]->currentIndex() == index)
        return;
    {
        const QSignalBlocker quiet(cboMeasure_[0]);
        cboMeasure_[0]->setCurrentIndex(index);
    }
    // The table just read is in the unit the instrument keeps: the boxes are relabelled, the
    // values are not converted.
    applyUnit(index, false);
    FillGrid();
    DrawCurve();
}

void TableWindow::showDensity()
{
    cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
}

}  // namespace vz::tables
