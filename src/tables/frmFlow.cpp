#include "tables/frmFlow.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "platform/windows/Colours.h"
#include "platform/input/GreyedFocus.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "tables/FlowTable.h"
#include "tables/FlowWindowRules.h"
#include "tables/VesselPictures.h"
#include "tables/VolumeUnits.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace vz::tables {

namespace {

// The shape buttons: the universal table, the only one shown, and the five vessel shapes, which
// stay hidden (a stored settings record can still bring one in).
constexpr std::array<int16_t, 6> kShapeOrder{kUniversalTable, kCylinder, kRectangle, kConeBottom, kPyramidBottom,
                                             kCutConeBottom};

// The engineering strip that access level 7 adds at the bottom; the other places are the
// windows' common ones (TableWindow), the picture, the graph and the grid have theirs in TableGrid.
constexpr double kEngineeringHeight = 450;

const QString kShown = QStringLiteral("Shown");

}  // namespace

frmFlow::frmFlow(QWidget* parent)
    : TableWindow(parent,
                  Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
                  QStringLiteral("frmFlow"), QStringLiteral("Flow"), kWindowNumber)
{
    build();
    open();
}

frmFlow::~frmFlow()
{
    closeDown();
}

QGroupBox* frmFlow::frame(int i) const
{
    if (i < 2)
        return fraParameter_[std::size_t(i)];
    return i == 2 ? Frame2_ : Frame1_;
}

void frmFlow::build()
{
    // Shapes: "Universal Method" only.
    buildShapeFrame(QStringLiteral("Flow Type"));
    for (const int16_t id : kShapeOrder) {
        QToolButton* b = addShapeButton(id, QStringLiteral("0px 6px"));
        if (id == kUniversalTable) {
            b->setText(QStringLiteral("Universal Method"));
            Place(b, 375, 300, 2100, 600);
        } else {
            Place(b, 375, 300, 480, 600);
            b->hide();
        }
    }

    // The shape picture, and the graph with its axis labels in the same place.
    pictures_.build(this);

    // Parameter boxes: 0, 1, 4, 5, 6 in the required frame; 2 and 3 in the optional frame, which
    // this window never shows.
    buildParameterFrames();
    fraParameter_[1]->hide();
    for (int i = 4; i < 7; ++i) {
        labParameter_[std::size_t(i)]->hide();
        txtParameter_[std::size_t(i)]->hide();
    }

    // Calculation: the flow unit and the FSV; the maximum flow and the density are kept hidden.
    buildCalculationFrame(1140, QStringLiteral("Flow Unit: "), {300, 600, 900, 690}, FlowUnits());
    for (int i = 1; i <= 2; ++i) {
        labMeasure_[std::size_t(i)]->hide();
        cboMeasure_[std::size_t(i)]->hide();
    }
    labMeasure_[3]->setToolTip(QStringLiteral("Flow at High Level."));

    // Command buttons: "Show Graph" and "Write Flow" above, "Read Flow" below; the others hidden.
    const std::array<const char*, 7> captions{"Calculate Volume", "Save Settings", "Write Flow", "Read Flow",
                                              "Show Graph",       "Load Settings", "Show Flow Assistant"};
    buildCommandButtons(captions);
    for (const int i : {0, 1, 5, 6}) {
        Place(cmdFunction_[std::size_t(i)], 120, 6300, 3075, 405);
        cmdFunction_[std::size_t(i)]->hide();
    }

    // The table.
    buildGrid(CommitFlowCell);
    grid_->setToolTip(QStringLiteral("Click to Modify Head or Flow% or Flow."));
    // The headings keep their leading blanks; without padding and a little smaller,
    // "Head (ft)" and "   Flow (Cm)" fit their columns.
    QFont headingFont = grid_->font();
    headingFont.setPointSizeF(7);
    grid_->horizontalHeader()->setFont(headingFont);
    grid_->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { padding: 0px 1px; }"));

    // The engineering check, shown from access level 7.
    buildSpaceCheck();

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
    placeUnderMainWindow();

    setCommonTips();
    labMeasure_[1]->setToolTip(QStringLiteral("Maximum Calculated Flow of the Vessel."));
    labMeasure_[3]->setToolTip(QStringLiteral("Flow at High Level."));

    takeDistanceSettings();
    labParameter_[0]->setText(QStringLiteral("Low Level (") + DistUnitText_ + QStringLiteral("): "));
    labParameter_[1]->setText(QStringLiteral("Hi Level (") + DistUnitText_ + QStringLiteral("): "));
    fitSlotCaptions();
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
            GreyedFocus::setEnabled(cmdFunction_[std::size_t(i)], false);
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
    FillGrid();
    DrawCurve();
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
    const bool engineering = activateCommon();
    // The window grows by the engineering strip; a size the user chose that holds it stays.
    setMinimumSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight + (engineering ? kEngineeringHeight : 0)));

    // While a command runs its buttons stay disabled; it enables them when it ends.
    if (busy_ > 0 || transferring_)
        return;
    const bool transfer = FlowTransferAllowed(shell().identity.SoftVersion) && spanRead_;
    GreyedFocus::setEnabled(cmdFunction_[2], transfer);
    GreyedFocus::setEnabled(cmdFunction_[3], transfer);
}

QString frmFlow::saveShapeRecord()
{
    return shapeRecord(QStringLiteral("W"));
}

// ---- Shapes, slots and buttons

QString frmFlow::shapeRecord(const QString& mode)
{
    return GetSaveShape(s_, mode, DistUnitText_, !readTag_.isEmpty(), slots_, GetConnectionString(QStringLiteral("Data")),
                        InfoDb());
}

void frmFlow::applyShapeSlots()
{
    for (int i = 4; i <= 6; ++i) {
        const auto k = std::size_t(i);
        labParameter_[k]->setVisible(slots_.visible[k]);
        GreyedFocus::setVisible(txtParameter_[k], slots_.visible[k]);
        if (!slots_.visible[k])
            continue;
        labParameter_[k]->setText(slots_.captions[k]);
        labParameter_[k]->setToolTip(slots_.tooltips[k]);
        txtParameter_[k]->setToolTip(slots_.tooltips[k]);
    }
    for (int i = 2; i <= 6; ++i)
        if (slots_.visible[std::size_t(i)] && readTag_.isEmpty())
            showSlot(i);
    fitSlotCaptions();
}

void frmFlow::enableButtons()
{
    // Each button once, at its state: the one the user pressed gets the focus back when it is
    // enabled (GreyedFocus).
    const bool transfer = FlowTransferAllowed(shell().identity.SoftVersion) && spanRead_;
    for (std::size_t i = 0; i < cmdFunction_.size(); ++i)
        GreyedFocus::setEnabled(cmdFunction_[i], i == 2 || i == 3 ? transfer : true);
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
        GreyedFocus::setVisible(txtParameter_[std::size_t(i)], used);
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
    const BusyPointer busy;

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
    FillGrid();
    DrawCurve();
}

void frmFlow::cmdFunction_Click(int index)
{
    if (!startCommand())
        return;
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
            runTransfer(FlowTableVariant(), true);
        if (!self || unloaded_)
            return;
        break;
    }
    case 3:
        if (!readTable(FlowTableVariant()))
            return;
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
    FillGrid();
    DrawCurve();
    showMaxAndFsv();
}

// ---- Level boxes

void frmFlow::txtParameter_Validate(int index)
{
    if (paramTag_[std::size_t(index)] != kChanged || unloaded_ || busy_ > 0)
        return;
    takeSlotEntry(index);
}

SlotEntryResult frmFlow::enterSlot(int index, double newMm, const RegisterWriter& write)
{
    const int h1 = s_.VesselID == kUniversalTable ? -1 : H1Slot(shownCaptions());
    return EnterFlowSlot(s_, index, newMm, h1, write, {DistFactor(), DistUnitText_});
}

void frmFlow::shapeSlotTaken()
{
    cmdFunction_Click(0);
}

// ---- Calculation boxes

void frmFlow::applyUnit(int index, bool rescale)
{
    ApplyUnitChange(s_, FlowUnits(), index, DistFactor(), rescale, UnitText_);
    setMeasureLabels(FlowMeasureLabels(UnitText_));
}

void frmFlow::cboMeasure_Validate(int index)
{
    if (measureTag_[std::size_t(index)] != kChanged || unloaded_ || busy_ > 0)
        return;
    QPointer<frmFlow> self(this);
    if (index == 3) {
        const FlowFsvEntry e = EnterFlowFsv(s_, cboMeasure_[3]->currentText());
        if (!e.failText.isEmpty()) {
            SetStatusPanel(e.failText);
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
    measureCommonEnd(index);
}

// ---- Grid

QStringList frmFlow::gridHeadings() const
{
    return FlowGridHeadings(DistUnitText_, UnitText_);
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
    showShapePicture(savedVesselId);
}

}  // namespace vz::tables
