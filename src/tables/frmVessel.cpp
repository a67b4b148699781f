/*
 * Turns user events on the volume window into changes of one shared state, s_, and redraws slots,
 * grid and curve from it. A change of shape, slot, unit, density or full-scale value first updates
 * s_; where the table has to be computed again, command 0 runs calculate(), which refills the grid
 * and curve. Register transfers and commands can outlive the window, so methods hold a QPointer to
 * it and test that before touching members again. The tags in paramTag_ and measureTag_ tell user
 * entries from values set by code. An empty string returned by the record and calculation helpers
 * means success, any other text goes to the status panel.
 */
#include "tables/frmVessel.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "platform/windows/Colours.h"
#include "platform/input/GreyedFocus.h"
#include "platform/windows/HeldWindow.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/SharedPictures.h"
#include "platform/system/Waiter.h"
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
constexpr std::array<int16_t, 7> kVesselShapeOrder{kCylinder, kConeBottom, kCutConeBottom, kRectangle,
                                             kPyramidBottom, kUniversalTable, kDistanceTable};
// Left edges in twips, in step with kVesselShapeOrder: entry k of this array, of the captions and
// of the order belong to the same button, so all three must be changed together. The pitch is 960,
// for example 495 + 960 = 1455.
constexpr std::array<int, 7> kShapeLeft{495, 1455, 2415, 3375, 4335, 5295, 6255};
// For the five drawn shapes the caption is only a fallback: Form_Load switches a button to
// icon-only when its picture loads. The two table buttons get no picture there and keep their
// text.
const std::array<const char*, 7> kShapeCaption{"1", "3", "5", "2", "4", "Tbl", "OffSet"};

// The engineering strip that access level 7 adds at the bottom; the other places are the
// windows' common ones (TableWindow), the picture, the curve and the grid have theirs in TableGrid.
constexpr double kVesselEngineeringHeight = 840;
constexpr double kMeasureOutLeft = 5000;  // Max Volume and Density out of sight (universal table)

}  // namespace

// ---- The window

frmVessel::frmVessel(QWidget* parent)
    : TableWindow(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint,
                  QStringLiteral("frmVessel"), QStringLiteral("Volume"), kWindowNumber)
{
    // The controls must exist before the window is opened, because Form_Load works on them without
    // null checks. Both calls belong in this constructor and not in the base one: only here do
    // virtual calls reach this class's overrides.
    build();
    open();
}

frmVessel::~frmVessel()
{
    // Closing has to start here, while this class's members still exist and virtual calls still
    // reach its overrides; in the base destructor both would be gone.
    closeDown();
}

QGroupBox* frmVessel::frame(int i) const
{
    // Anything from 2 upwards yields the calculation frame. A negative i is not allowed, since the
    // cast would turn it into a huge index.
    return i < 2 ? fraParameter_[std::size_t(i)] : Frame2_;
}

void frmVessel::build()
{
    // Shapes.
    buildShapeFrame(QStringLiteral("Vessel Shape"));
    auto* shapes = new QButtonGroup(this);
    // The code moves the check mark itself, unchecking the old shape and checking the new one. An
    // exclusive group would refuse setChecked(false) on its checked button.
    shapes->setExclusive(false);
    for (std::size_t k = 0; k < kVesselShapeOrder.size(); ++k) {
        const int16_t id = kVesselShapeOrder[k];
        QToolButton* b = addShapeButton(id, QStringLiteral("0px"));
        b->setText(QString::fromLatin1(kShapeCaption[k]));
        b->setAutoRaise(false);
        // Twips again: at 15 twips to the pixel the 480 by 600 button is 32 by 40 pixels.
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
    }

    // The shape picture, and the curve with its axis labels in the same place.
    pictures_.build(this);
    pictures_.picCal->setToolTip(QStringLiteral("Double Click to show the curve in a window of its own."));
    pictures_.picCal->onDoubleClick = [this] { showCurveView(); };

    // Parameter slots and the calculation boxes.
    buildParameterFrames();
    buildCalculationFrame(1440, QStringLiteral("Volume Unit: "), {240, 540, 840, 1140}, VesselUnits());
    // The box shows the density divided by 1000, so 1 here stands for s_.Density = 1000.
    cboMeasure_[2]->setEditText(QStringLiteral("1"));

    // Command buttons: 4 and 2 above, 6 and 3 below; 0, 1 and 5 are never shown.
    const std::array<const char*, 7> captions{"Calculate Volume", "Save Settings", "Write Volume", "Read Volume",
                                              "Show Graph",       "Load Settings", "Show Volume Assistant"};
    buildCommandButtons(captions);
    Place(cmdFunction_[6], 120, 6300, 3075, 405);
    // The hidden buttons must still be created: Form_Load and enableButtons() go through the array
    // by index, and command 0 is run from code through cmdFunction_Click(0) although its button is
    // out of sight.
    for (const int i : {0, 1, 5}) {
        Place(cmdFunction_[std::size_t(i)], 120, 5880, 3075, 405);
        cmdFunction_[std::size_t(i)]->hide();
    }

    // The table.
    buildGrid(CommitCell);
    grid_->setLastRowByEnter(2);
    grid_->setToolTip(QStringLiteral("Double Click to Modify Mat or Vol%."));

    // Engineering volume check and register panel, shown from access level 7.
    buildSpaceCheck();
    cmdTest_[0] = new QPushButton(QStringLiteral("View Activation Status"), this);
    cmdTest_[1] = new QPushButton(QStringLiteral("Change Activation Status"), this);
    // These controls lie below kClientHeight, outside the normal window. The lowest edge of the
    // buttons is 450 + 330 = 780 twips down, which fits the 840 that Form_Activate adds for
    // engineering access.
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
    FilterNumericEntry(txtTest_);

    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight));
}

// ---- Life cycle

void frmVessel::Form_Load()
{
    loading_ = true;
    SavedVesselID_ = 0;
    placeUnderMainWindow();
    // Button pictures from the start folder; a button without its picture shows its caption.
    for (std::size_t k = 0; k < kVesselShapeOrder.size(); ++k) {
        const int16_t id = kVesselShapeOrder[k];
        if (id == kUniversalTable || id == kDistanceTable)
            continue;
        // The same picture every time the window opens (see SharedPicture).
        const QPixmap picture = SharedPicture(shell().gsBaseDir + QLatin1Char('/') + ButtonPictureFile(id));
        if (!picture.isNull()) {
            togVessel_[k]->setIcon(QIcon(picture));
            // The icon is 4 pixels smaller than the picture in each direction, so a 32 by 32
            // picture is drawn at 28 by 28.
            togVessel_[k]->setIconSize(picture.size() - QSize(4, 4));
            togVessel_[k]->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    // The built-in picture until the first shape change: the cylinder.
    showShapePicture(kCylinder);

    setCommonTips();
    labMeasure_[1]->setToolTip(QStringLiteral("Maximum Calculated Volume of the Vessel."));
    labMeasure_[3]->setToolTip(QStringLiteral("Maximum Capacity of the Vessel."));

    takeDistanceSettings();
    setSlotCaptions();
    s_.VesselID = SavedVesselID_;

    // On failure the slots keep the captions and visibility they had, as applyShapeSlots() runs
    // only after a successful read.
    const QString shapeRead = rwShapeParameters(s_, QStringLiteral("R"), DistUnitText_, false, slots_, InfoDb());
    if (shapeRead.isEmpty())
        applyShapeSlots();
    else
        SetStatusPanel(shapeRead);
    togVessel(kCylinder)->setChecked(true);

    // The window may be destroyed while the registers are being read. After that even reading a
    // member would be invalid, hence the return before anything else is touched.
    QPointer<frmVessel> self(this);
    const bool spanRead = ReadLevelSpan();
    if (!self)
        return;
    if (spanRead) {
        showSlot(0);
        showSlot(1);
        // Slot 3 comes first because slot 2 is derived from it. With LowLevel 5000 and HiLevel
        // 500, slot 3 becomes 500 and slot 2 becomes 5000 - 500 = 4500.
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
        // Cleared only after the unit, density and first calculation have been set, so that no
        // mark left by opening passes for a user entry; the Validate methods act on boxes tagged
        // kChanged.
        paramTag_ = {};
        measureTag_ = {};
        chkEnabled_Click();
        // An empty tag means the curve is off, which matches the hiding below, so the first press
        // of button 4 switches it on.
        curveTag_.clear();
    } else {
        SetStatusPanel(QStringLiteral("Read Low/Hi Failed"));
        for (int i = 0; i <= 5; ++i)
            GreyedFocus::setEnabled(cmdFunction_[std::size_t(i)], false);
        GreyedFocus::setEnabled(cmdFunction_[6], true);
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
    // One step is added so that the wait is not zero: a response time of 0 gives 100, and 4 gives
    // 500. The register panel's commands use this value.
    RetryWait_ = (core().gbyResponseTime + 1) * 100;
    const bool engineering = activateCommon();
    const ShellState& sh = shell();
    lblTest_->setVisible(engineering);
    txtTest_->setVisible(engineering);
    for (QPushButton* b : cmdTest_)
        b->setVisible(engineering);
    // The size is fixed, so the engineering strip can only appear by setting a new height. Without
    // that access the addition is 0 and the window shrinks back.
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight + (engineering ? kVesselEngineeringHeight : 0)));

    const float version = sh.identity.SoftVersion;
    // Worked out again at each activation, because access level and firmware version are shared
    // state that can change while another window is in front.
    GreyedFocus::setEnabled(cmdFunction_[3], ReadVolumeAllowed(version));
    GreyedFocus::setEnabled(cmdFunction_[2], WriteVolumeAllowed(version, sh.gbyAccessPriority, s_.VesselID));
    togVessel(kDistanceTable)->setVisible(DistanceTableOffered(sh.gbyEditionCode, sh.gbyAccessPriority));
}

QString frmVessel::saveShapeRecord()
{
    return rwShapeParameters(s_, QStringLiteral("W"), DistUnitText_, false, slots_, InfoDb());
}

// ---- Events of the controls

bool frmVessel::eventFilter(QObject* watched, QEvent* e)
{
    // Enter moves the focus on and is consumed here, so the base filter does not see it. Every
    // other event goes to the base class, which must keep getting them for its own controls.
    if (watched == txtTest_ && e->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(e))) {
        focusNextChild();
        return true;
    }
    return TableWindow::eventFilter(watched, e);
}

// A press on a shape button leaves an open cell edit without taking it.
// ---- Shapes, slots and buttons

void frmVessel::setSlotCaptions()
{
    labParameter_[0]->setText(QStringLiteral("Low Level(") + DistUnitText_ + QStringLiteral("): "));
    labParameter_[1]->setText(QStringLiteral("Hi Level(") + DistUnitText_ + QStringLiteral("): "));
    fitSlotCaptions();
}

void frmVessel::applyShapeSlots()
{
    // Slots 0 and 1 are the two levels and do not depend on the shape, so the loop starts at 2.
    // Tooltips are taken over from slot 4 on.
    for (int i = 2; i <= 6; ++i) {
        const auto k = std::size_t(i);
        labParameter_[k]->setVisible(slots_.visible[k]);
        GreyedFocus::setVisible(txtParameter_[k], slots_.visible[k]);
        if (!slots_.visible[k])
            continue;
        labParameter_[k]->setText(slots_.captions[k]);
        if (i >= 4) {
            labParameter_[k]->setToolTip(slots_.tooltips[k]);
            txtParameter_[k]->setToolTip(slots_.tooltips[k]);
        }
        // While readTag_ is set, captions and visibility change but the value texts stay as they
        // are.
        if (readTag_.isEmpty())
            showSlot(i);
    }
    fitSlotCaptions();
}

bool frmVessel::ReadLevelSpan()
{
    // The namespace must be written out: the bare name would find this member function, which
    // takes no argument, and hide the free one.
    return tables::ReadLevelSpan(s_);
}

void frmVessel::selectUnitAtOpening()
{
    // Stays empty when the read fails, and the reply is looked at only after a success.
    // SelectUnitFromRegister gets the empty value too and still yields an index to select, with a
    // text for the status panel if there is something to report.
    std::optional<int> value;
    if (ReadRegisters(DeviceId(), RegUnitIndex, 1))
        value = ReplyWord(0);
    const UnitSelection sel = SelectUnitFromRegister(value, int(VesselUnits().size()));
    if (!sel.status.isEmpty())
        SetStatusPanel(sel.status);
    // QComboBox sends no change signal when the index stays the same, so the handler is called
    // directly in that case. Otherwise the unit would not be applied at opening.
    if (cboMeasure_[0]->currentIndex() == sel.index)
        cboMeasure_Change(0);
    else
        cboMeasure_[0]->setCurrentIndex(sel.index);
}

void frmVessel::enableButtons()
{
    const ShellState& sh = shell();
    const float version = sh.identity.SoftVersion;
    // Each button once, at its state: the one the user pressed gets the focus back when it is
    // enabled (GreyedFocus). The write's gate is the whole one, access level included: no button
    // press opens the write to level 0 or the distance table to older firmware.
    for (std::size_t i = 0; i < cmdFunction_.size(); ++i) {
        const bool on = i == 3   ? ReadVolumeAllowed(version)
                        : i == 2 ? WriteVolumeAllowed(version, sh.gbyAccessPriority, s_.VesselID)
                                 : true;
        GreyedFocus::setEnabled(cmdFunction_[i], on);
    }
}

// The panels of a shape: the slots, the frames and the places of the calculation boxes.
void frmVessel::arrangePanelsFor(int16_t index)
{
    // Max Volume and Density are moved aside instead of hidden, so their boxes can still be filled
    // and come back just by being placed again.
    const auto placeMeasure = [this](double labelLeft1, double labelLeft2, double boxLeft) {
        const double tops[2] = {540, 840};
        Place(labMeasure_[1], labelLeft1, tops[0], kMeasureBoxLeft - 15 - kMeasureLabelLeft, 285);
        Place(labMeasure_[2], labelLeft2, tops[1], kMeasureBoxLeft - 15 - kMeasureLabelLeft, 285);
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
            // While this runs for a newly pressed shape, s_.VesselID and slots_ still describe the
            // shape being left. Its unused slots say nothing about the new one, so all three are
            // shown for now and applyShapeSlots() hides the surplus once the new record is read.
            labParameter_[std::size_t(i)]->setVisible(used);
            GreyedFocus::setVisible(txtParameter_[std::size_t(i)], used);
        }
        fraParameter_[0]->show();
        fraParameter_[1]->show();
        Frame2_->show();
        {
            // With signals blocked the handler runs exactly once, through the direct call below,
            // whether or not the box was checked before.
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
    const BusyPointer busy;
    QPointer<frmVessel> self(this);

    if (QToolButton* old = togVessel(s_.VesselID))
        old->setChecked(false);
    grid_->parkEditor();

    // Arranging the panels and saving the record both come before s_.VesselID changes, since both
    // depend on the shape that is being left.
    arrangePanelsFor(index);
    if (index != kUniversalTable && index != kDistanceTable) {
        // The slots of the shape that is left.
        const QString failed = saveShapeRecord();
        if (!failed.isEmpty())
            SetStatusPanel(failed);
    }

    s_.VesselID = index;
    togVessel(index)->setChecked(true);
    const ShellState& sh = shell();
    // The permission to write depends on the shape as well as on version and access level, so it
    // has to be worked out again here.
    GreyedFocus::setEnabled(cmdFunction_[2], WriteVolumeAllowed(sh.identity.SoftVersion, sh.gbyAccessPriority, index));

    if (index == kUniversalTable) {
        pictures_.picShape->clear();
        // Command 4 is a toggle. Without this test a curve already on display would be switched
        // off.
        if (curveTag_ != QStringLiteral("Shown"))
            cmdFunction_Click(4);
        // The table holds the full-scale value in tenths: 100.0 in the box corresponds to 1000 in
        // column 2 of the top point.
        cboMeasure_[3]->setEditText(Fmt(100, "0.0"));
        s_.table(kTopPoint, 2) = 1000;
        ResetTableToTop(s_);
        FillGrid();
        DrawCurve();
        return;
    }
    if (index == kDistanceTable) {
        pictures_.picShape->clear();
        ResetDistanceTable(s_);
        FillGrid();
        DrawCurve();
        return;
    }
    cboMeasure_[2]->setEditText(Fmt(1, "0.000"));
    s_.Density = 1000;
    s_.blLowInBottom = false;
    // Drops the mark of a full-scale value typed for the previous shape, so the calculation below
    // does not treat it as the user's choice for this one.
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
    // The slot is looked up by the captions now on show, so this must follow applyShapeSlots(). It
    // also has to precede the calculation, which should start from the limited height.
    const int h1 = H1Slot(shownCaptions());
    if (LimitBottomHeight(s_, h1))
        showSlot(h1);
    cmdFunction_Click(0);
    if (!self)
        return;
    const QPixmap picture(shell().gsBaseDir + QLatin1Char('/') + ShapePictureFile(index));
    // A missing picture does not undo the change: the shape is already selected and the
    // calculation has run, only the picture stays blank.
    if (picture.isNull()) {
        pictures_.picShape->clear();
        SetStatusPanel(QStringLiteral("Unexpected error during changing vessel shape."));
        return;
    }
    pictures_.picShape->setPixmap(picture);
    pictures_.picShape->adjustSize();
}

// Besides the buttons, code calls this too: command 0 after a change of shape, slot or full-scale
// value, and command 4 to bring up the curve. Paths that reach the end refresh the button states;
// the early returns skip that.
void frmVessel::cmdFunction_Click(int index)
{
    if (!startCommand())
        return;
    QPointer<frmVessel> self(this);
    switch (index) {
    case 0:
        calculate();
        grid_->parkEditor();
        break;
    case 2:
        // Checked before the transfer starts, so a full-scale value over the limit sends nothing
        // to the device.
        if (!FsvWithinWriteLimit(s_.table(kTopPoint, 2)))
            Prompts::instance().message(FsvLimitMessage(), Prompts::OKOnly, Prompts::Critical, kFsvLimitTitle);
        else
            runTransfer(VolumeTableVariant(), true);
        // self must be tested first, because unloaded_ is itself a member of the window that may
        // be gone.
        if (!self || unloaded_)
            return;
        grid_->parkEditor();
        break;
    case 3:
        if (!readTable(VolumeTableVariant()))
            return;
        grid_->parkEditor();
        break;
    case 4: {
        const bool show = curveTag_ != QStringLiteral("Shown");
        curveTag_ = show ? QStringLiteral("Shown") : QString();
        pictures_.showCurve(show, cmdFunction_[4]);
        break;
    }
    case 6:
        HeldOrNew(assistant_, [] { return new frmVolumeAssist; });
        Present(assistant_);
        break;
    default:
        break;
    }
    if (self)
        enableButtons();
}

// The index is checked against both ends of the unit list, so -1, which a combo box reports when
// nothing is selected, counts as not a percent unit.
static bool PercentUnit(const VesselState& s)
{
    const auto& units = VesselUnits();
    return s.UnitIndex >= 0 && std::size_t(s.UnitIndex) < units.size() && units[std::size_t(s.UnitIndex)].percentUnit;
}

void frmVessel::calculate()
{
    // On failure the method stops before redrawing, so the grid and curve on screen remain those
    // of the last drawing.
    const QString failed = CalcVolumeTable(s_);
    if (!failed.isEmpty()) {
        SetStatusPanel(failed);
        return;
    }
    // Must come before ValuesFromPercent, which takes the full-scale value from the top point. A
    // returned text is only reported; the calculation goes on.
    const QString capped = ApplyFsvSteps(s_, measureTag_[3] == QStringLiteral("ChangedByUser"), PercentUnit(s_));
    if (!capped.isEmpty())
        SetStatusPanel(capped);
    ValuesFromPercent(s_.table, s_.table(kTopPoint, 2));
    FillGrid();
    DrawCurve();
    showMaxAndFsv();
}

// ---- Parameter boxes

void frmVessel::txtParameter_Validate(int index)
{
    if (paramTag_[std::size_t(index)] != kChanged || unloaded_)
        return;
    takeSlotEntry(index);
}

SlotEntryResult frmVessel::enterSlot(int index, double newMm, const RegisterWriter& write)
{
    // Which slot holds this height differs between shapes, so it is found from the visible
    // captions at each entry.
    const int h1 = H1Slot(shownCaptions());
    return EnterSlot(s_, index, newMm, chkEnabled_->isChecked(), h1, write, {DistFactor(), DistUnitText_});
}

void frmVessel::shapeSlotTaken()
{
    // The distance table is reset to its starting points after a slot change, as it is when its
    // shape is chosen; the other kinds go through the calculation.
    if (KindOf(s_.VesselID) == TableKind::Distance) {
        ResetDistanceTable(s_);
        FillGrid();
        DrawCurve();
    } else {
        cmdFunction_Click(0);
    }
}

// ---- Calculation boxes

void frmVessel::applyUnit(int index, bool rescale)
{
    setMeasureLabels(ApplyUnitChange(s_, VesselUnits(), index, DistFactor(), rescale, UnitText_));
}

namespace {

// A Density or FSV entry that is not a number: refused like one the table cannot take.
MeasureEntry NotANumber(const QString& text)
{
    // Only the failure text is filled in, so the caller handles text that is no number on the same
    // path as a number out of range.
    MeasureEntry e;
    e.failText = ConvertFailedText(text.trimmed());
    return e;
}

}  // namespace

// Acts only on a box tagged kChanged. Box 1 is closed without taking a value from its text, box 2
// is the density and box 3 the full-scale value; a refused entry is replaced by the value still
// held in s_.
void frmVessel::cboMeasure_Validate(int index)
{
    if (measureTag_[std::size_t(index)] != kChanged || unloaded_)
        return;
    const QString text = cboMeasure_[std::size_t(index)]->currentText().trimmed();
    const bool percent = PercentUnit(s_);
    if (index == 1) {
        measureCommonEnd(1);
        return;
    }
    const std::optional<double> typed = NumericText(text);
    if (index == 2) {
        // The 0 is only a filler: text that is no number is refused and returns below, before d is
        // used as a divisor.
        const double d = typed.value_or(0);
        const MeasureEntry e = typed ? EnterDensity(s_, d, percent) : NotANumber(text);
        if (!e.failText.isEmpty()) {
            SetStatusPanel(e.failText);
            cboMeasure_[2]->setEditText(Fmt(s_.Density / 1000, "0.000"));
            measureTag_[2].clear();
            grid_->parkEditor();
            return;
        }
        // For the universal table the volume follows from the full-scale value: with 1000 in the
        // top point and a density of 0.8, the box shows 1000 / 10 / 0.8 = 125.000. For other
        // shapes without a percent unit the full-scale box is refreshed instead, here to 100.0.
        if (s_.VesselID == kUniversalTable)
            cboMeasure_[1]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10 / d, "0.000"));
        else if (!percent)
            cboMeasure_[3]->setEditText(Fmt(s_.table(kTopPoint, 2) / 10, "0.0"));
        cboMeasure_[2]->setEditText(Fmt(d, "0.000"));
        measureCommonEnd(2);
        return;
    }
    const double fsv = typed.value_or(0);
    const MeasureEntry e = typed ? EnterFsv(s_, fsv, percent) : NotANumber(text);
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
    // Set before the recalculation, because calculate() reads this tag and passes it to
    // ApplyFsvSteps.
    measureTag_[3] = QStringLiteral("ChangedByUser");
    QPointer<frmVessel> self(this);
    if (e.recalculate)
        cmdFunction_Click(0);
    if (self)
        measureCommonEnd(3);
}

// ---- Grid

QStringList frmVessel::gridHeadings() const
{
    return GridHeadings(KindOf(s_.VesselID), DistUnitText_, UnitText_);
}

bool frmVessel::cellRefused(int row, int column) const
{
    return grid_->lockedCell(row, column);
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
            // The inner block ends the busy state before the result is shown. While it lasts,
            // shape changes and further presses on these two buttons are turned away.
            const BusyWhile busy(busy_);
            value = ViewActivationStatus(RetryWait_);
        }
        // When no value came back the box keeps its text.
        if (self && value)
            txtTest_->setText(QString::number(*value));
        return;
    }
    const BusyWhile busy(busy_);
    ChangeActivationStatus(txtTest_->text(), RetryWait_);
}

void frmVessel::showCurveView()
{
    // The points are those getPoints() returns when the view is created. The QPointer turns null
    // by itself when the view is destroyed.
    HeldOrNew(curveView_, [this] { return new frmShowLinearization(getPoints()); });
    Present(curveView_);
}

// ---- Table write and read

std::array<bool, 7> frmVessel::usedSlots() const
{
    // Entries 0 and 1 stay false, as the loop covers just the shape's slots.
    std::array<bool, 7> used{};
    // isHidden() reports only a label's own setting. isVisible() would also be false whenever the
    // frame or the window around it is hidden, and used slots would then be missed.
    for (std::size_t i = 2; i <= 6; ++i)
        used[i] = !labParameter_[i]->isHidden();
    return used;
}

void frmVessel::takeSavedShape(int16_t savedVesselId)
{
    // The old button has to be found before s_.VesselID is overwritten, or two buttons would
    // remain checked.
    if (QToolButton* old = togVessel(s_.VesselID))
        old->setChecked(false);
    s_.VesselID = savedVesselId;
    // The distance table skips the shape record, so slots_ is left as it was. The universal table
    // does read its record but returns below without a picture.
    if (savedVesselId != kDistanceTable) {
        const QString shapeRead =
            rwShapeParameters(s_, QStringLiteral("R"), DistUnitText_, !readTag_.isEmpty(), slots_, InfoDb());
        if (shapeRead.isEmpty())
            applyShapeSlots();
        else
            SetStatusPanel(shapeRead);
    }
    // The number comes from a stored record, so a button for it is not taken for granted.
    if (QToolButton* b = togVessel(savedVesselId))
        b->setChecked(true);
    if (savedVesselId == kUniversalTable || savedVesselId == kDistanceTable)
        return;
    showShapePicture(savedVesselId);
}

}  // namespace vz::tables
