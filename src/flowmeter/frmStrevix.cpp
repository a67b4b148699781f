/*
 * Builds the flow table window and keeps it in step with a StrevixTableLogic object, which holds
 * the table and the state of the controls. User actions go from the widgets to logic_, and its
 * changed signal leads to apply(), which copies controls() and state() back onto the widgets, grid
 * and curve. Cells are edited in one line edit that floats over the grid: a click or a key opens
 * it, commitEditor() hands its text to the logic, and a refusal can keep it open. Checks on
 * leaving a parameter field or a cell are posted through leaveCheck_, so they run after the focus
 * event and can hold back what follows.
 */
#include "flowmeter/frmStrevix.h"

#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "platform/windows/HeldWindow.h"
#include "platform/input/EscapeRule.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/GreyedFocus.h"
#include "platform/input/LeaveCheck.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "tables/VesselEntry.h"
#include "tables/TableGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace vz {

namespace {

using tables::Place;

// Places in twips: the toggles and the picture or curve at the left, the two frames in the
// middle, the buttons under them, the grid at the right, the register test panel below the
// visible area.
constexpr double kClientWidth = 11160;
constexpr double kClientHeight = 7080;
constexpr double kGridLeft = 7335;
constexpr double kGridTop = 90;
// The four columns below add up to 3400 twips, which leaves 320 for the frame and the vertical
// scroll bar; 32 rows of 243 twips are higher than the grid, so it scrolls.
constexpr double kGridWidth = 3720;
constexpr double kGridHeight = 6900;
// Wider than the old 750 and 650 twips so that "100.00" and the head heading fit.
constexpr std::array<double, 4> kColumnWidth{450, 850, 850, 1250};
constexpr double kCurveLeft = 480;
constexpr double kCurveTop = 900;
constexpr double kCurveSide = 3300;
constexpr double kMiddleLeft = 4020;
constexpr double kMiddleWidth = 3200;
// The shape toggles' row, from its left to the frames, and the gap between two toggles.
constexpr double kToggleLeft = 60;
constexpr double kToggleGap = 15;
// The Calculation frame's captions end where its boxes begin; the boxes end at one right edge.
constexpr double kMeasureBoxLeft = 1275;
constexpr double kMeasureBoxRight = 3075;
constexpr double kBoxHeight = 300;
// The colours have blue in the highest of their three bytes and red in the lowest, so 0x00800000
// is blue 128 without red or green.
constexpr uint32_t kFrameColour = 0x00800000;
constexpr uint32_t kCurveColour = 0x00404000;

// Runs parallel to kShapeCaption and togVessel_: position k means the same shape in all three, so
// a shape added or moved here has to be added or moved there too.
constexpr std::array<int16_t, 5> kShapes{kElemPowerLaw, kElemVNotch, kElemRectWeir, kElemFlume, kStrevixUniversal};
const std::array<const char*, 5> kShapeCaption{"Exp", "V-Notch", "RecWeir", "Flume", "Universl"};

bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Digits, "." and Backspace pass; every other printable character is dropped.
bool DropsKey(const QKeyEvent* key)
{
    const QString t = key->text();
    // Keys without text such as the arrows, control characters such as Backspace, and Ctrl
    // shortcuts are let through here, so moving, deleting, copying and pasting keep working.
    if (t.size() != 1 || t.at(0).unicode() < 0x20 || (key->modifiers() & Qt::ControlModifier))
        return false;
    if (t.at(0).unicode() > 0x7F)
        return true;
    // The number boxes' one character rule: a "," passes, and the box's check puts it in as ".".
    auto ascii = int16_t(t.at(0).unicode());
    // A refused character comes back as 0 in ascii, which is what the return value tests.
    NumberKeyPress(ascii);
    return ascii == 0;
}

QColor Colour(uint32_t vb)
{
    return ColourFromVb(vb);
}

// A label in the given text colour.
QLabel* colouredLabel(QWidget* parent, const QString& text, const QColor& colour)
{
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// The frames' captions in the window's navy.
QString frameStyle()
{
    return QStringLiteral("QGroupBox { color: %1; }").arg(Colour(kFrameColour).name());
}

}  // namespace

frmStrevix::frmStrevix(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("frmStrevix"));
    setWindowTitle(QStringLiteral("Flow Table"));
    logic_ = new StrevixTableLogic(this);
    leaveCheck_ = new LeaveCheck(this);
    QFont f = font();
    f.setPointSizeF(8);
    // Set before build(), because fitShapeToggles() measures the captions in the font the buttons
    // inherit from the window.
    setFont(f);
    build();
    // Connected after build(), since apply() touches the widgets without checking that they exist.
    connect(logic_, &StrevixTableLogic::changed, this, [this] { apply(); });
}

frmStrevix::~frmStrevix()
{
    // A window destroyed without having been closed still has to unload its logic; after
    // closeEvent() this has been done already.
    if (!logic_->isUnloaded())
        logic_->Form_Unload();
}

// Finds the button by shape id, not by position; an id that is not in kShapes gives nullptr.
QToolButton* frmStrevix::togVessel(int16_t id) const
{
    for (std::size_t k = 0; k < kShapes.size(); ++k)
        if (kShapes[k] == id)
            return togVessel_[k];
    return nullptr;
}

QString frmStrevix::cellText(int row, int column) const
{
    // Rows count as in the logic: 0 is the heading and 1 to 32 are the data rows, so row 1 is item
    // row 0 of the widget. A cell not yet filled reads as an empty string.
    if (row == 0)
        return grid_->horizontalHeaderItem(column) ? grid_->horizontalHeaderItem(column)->text() : QString();
    const QTableWidgetItem* item = grid_->item(row - 1, column);
    return item ? item->text() : QString();
}

bool frmStrevix::editorShown() const
{
    // isHidden() asks for the editor's own state, so an open editor counts as shown even while the
    // window itself is not on the screen.
    return !txtEditPara_->isHidden();
}

void frmStrevix::build()
{
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPx(kClientHeight));
    // The order of these calls matters beyond the layout: Qt's default tab order follows the
    // creation of the widgets, and Enter moves on by focusNextChild(). fitShapeToggles() needs the
    // toggles and their captions to be there.
    buildShapeToggles();
    fitShapeToggles();
    buildCurveArea();
    buildParameterFrame();
    buildCalculationFrame();
    buildFunctionButtons();
    buildGrid();
    buildRegisterTestPanel();
}

// The shape toggles, one per element shape.
void frmStrevix::buildShapeToggles()
{
    for (std::size_t k = 0; k < kShapes.size(); ++k) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromLatin1(kShapeCaption[k]));
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("togVessel%1").arg(kShapes[k]));
        b->installEventFilter(this);
        // The left edge and width are provisional, as fitShapeToggles() sets both again; the top
        // and height given here stay.
        Place(b, kToggleLeft + 795 * double(k), 90, 780, 420);
        const int16_t id = kShapes[k];
        // The click has already flipped the checkable button. apply() sets every toggle again from
        // iFlowId, so the shape in the state is the one shown pressed, even when the logic did not
        // take the new one.
        connect(b, &QToolButton::clicked, this, [this, id] {
            hideEditor();
            logic_->togVessel_MouseUp(id);
            apply();
        });
        togVessel_[k] = b;
    }
}

// The element picture and the curve share the left area, the curve's labels around it.
void frmStrevix::buildCurveArea()
{
    picShape_ = new QLabel(this);
    picShape_->setObjectName(QStringLiteral("picShape"));
    Place(picShape_, 120, kCurveTop - 180, 3900, 4500);
    picShape_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A sibling of picShape_, not a child of it: the two overlap, and apply() shows one while it
    // hides the other, which would hide a child as well.
    picCal_ = new tables::VolumeCurveBox(picShape_->parentWidget());
    picCal_->setObjectName(QStringLiteral("picCal"));
    picCal_->setTraceColour(Colour(kCurveColour));
    Place(picCal_, kCurveLeft, kCurveTop, kCurveSide, kCurveSide);
    const QColor curveColour = Colour(kCurveColour);
    labPic_[0] = colouredLabel(this, QStringLiteral("Head"), curveColour);
    labPic_[1] = colouredLabel(this, QStringLiteral("0"), curveColour);
    labPic_[2] = colouredLabel(this, QStringLiteral("100%"), curveColour);
    // Empty until DrawFlowCurve() puts the curve's span label here.
    labPic_[3] = colouredLabel(this, QString(), curveColour);
    labPic_[4] = colouredLabel(this, QStringLiteral("Flow"), curveColour);
    const double under = kCurveTop + kCurveSide + 30;
    Place(labPic_[0], kCurveLeft + kCurveSide / 2 - 450, under, 900, 240);
    labPic_[0]->setAlignment(Qt::AlignHCenter);
    Place(labPic_[1], kCurveLeft - 60, under, 300, 240);
    Place(labPic_[2], 0, kCurveTop - 30, 470, 240);  // "100%" whole, clear of the curve
    Place(labPic_[3], kCurveLeft + kCurveSide - 1200, under, 1200, 240);
    labPic_[3]->setAlignment(Qt::AlignRight);
    Place(labPic_[4], 20, kCurveTop + kCurveSide / 2 - 120, 445, 240);
}

// "Required Parameters": eight fields.
void frmStrevix::buildParameterFrame()
{
    const QColor navy = Colour(kFrameColour);
    fraParameter_ = new QGroupBox(QStringLiteral("Required Parameters"), this);
    fraParameter_->setStyleSheet(frameStyle());
    Place(fraParameter_, kMiddleLeft, 90, kMiddleWidth, 3060);
    for (std::size_t i = 0; i < 8; ++i) {
        labParameter_[i] = colouredLabel(fraParameter_, QString(), navy);
        labParameter_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(labParameter_[i], 60, 270 + 345 * double(i), 1740, kBoxHeight);
        auto* t = new QLineEdit(fraParameter_);
        t->setObjectName(QStringLiteral("txtParameter%1").arg(i));
        t->setAlignment(Qt::AlignRight);
        // Eight rows at a pitch of 345 twips: the last begins at 270 + 7 * 345 = 2685 and ends at
        // 2985, just inside the frame's 3060.
        Place(t, 1860, 270 + 345 * double(i), 1200, kBoxHeight);
        t->installEventFilter(this);
        tables::FilterNumericEntry(t);
        const int index = int(i);
        // A paste refused whole changes nothing and marks nothing.
        OnUserChange(t, this, [this, index, t] { logic_->txtParameter_Change(index, t->text()); });
        txtParameter_[i] = t;
    }
}

// "Calculation": Absolute and the three unit boxes.
void frmStrevix::buildCalculationFrame()
{
    const QColor navy = Colour(kFrameColour);
    fraCalculation_ = new QGroupBox(QStringLiteral("Calculation"), this);
    fraCalculation_->setStyleSheet(frameStyle());
    Place(fraCalculation_, kMiddleLeft, 3240, kMiddleWidth, 1800);
    labAbsolute_ = colouredLabel(fraCalculation_, QStringLiteral("Absolute:"), navy);
    Place(labAbsolute_, 60, 270, 1140, kBoxHeight);
    labAbsolute_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chkAbsolute_ = new QCheckBox(fraCalculation_);
    chkAbsolute_->setObjectName(QStringLiteral("chkAbsolute"));
    Place(chkAbsolute_, 1275, 270, 400, kBoxHeight);
    // clicked, not toggled: apply() calls setChecked(), which would raise toggled and send the
    // logic's own value back to it as if the user had chosen it.
    connect(chkAbsolute_, &QCheckBox::clicked, this, [this](bool checked) {
        hideEditor();
        logic_->chkAbsolute_Click(checked);
    });
    const std::array<const char*, 3> measureCaption{"Flow Unit: ", "Time Unit: ", "Flow Max: "};
    for (std::size_t i = 0; i < 3; ++i) {
        labMeasure_[i] = colouredLabel(fraCalculation_, QString::fromLatin1(measureCaption[i]), navy);
        labMeasure_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Up to the boxes, so that "Flow Max(LS):" shows whole.
        Place(labMeasure_[i], 0, 630 + 375 * double(i), kMeasureBoxLeft, kBoxHeight);
    }
    labMeasure_[2]->setToolTip(QStringLiteral("Flow at High Level."));
    for (std::size_t i = 0; i < 2; ++i) {
        auto* c = new QComboBox(fraCalculation_);
        c->setObjectName(QStringLiteral("cboMeasure%1").arg(i));
        Place(c, kMeasureBoxLeft, 615 + 375 * double(i), kMeasureBoxRight - kMeasureBoxLeft, kBoxHeight + 30);
        const int index = int(i);
        // activated comes from a choice made by the user and not from setCurrentIndex(), so
        // apply() can select an entry without reporting it to the logic.
        connect(c, &QComboBox::activated, this, [this, index](int entry) {
            hideEditor();
            logic_->cboMeasure_Change(index, entry);
        });
        EscapeRule::choiceActsAtOnce(c);
        cboUnit_[i] = c;
    }
    cboFlowMax_ = new QLineEdit(fraCalculation_);
    cboFlowMax_->setObjectName(QStringLiteral("cboMeasure2"));
    cboFlowMax_->setAlignment(Qt::AlignRight);
    Place(cboFlowMax_, kMeasureBoxLeft, 1365, kMeasureBoxRight - kMeasureBoxLeft, kBoxHeight);
    cboFlowMax_->installEventFilter(this);
    tables::FilterNumericEntry(cboFlowMax_);
    // flowMaxKey_ was set by filterFlowMax() before the box took the key: a digit arrives here
    // with true, Backspace, "." or "," with false.
    OnUserChange(cboFlowMax_, this, [this] { logic_->cboMeasure2_Edit(cboFlowMax_->text(), flowMaxKey_); });
    // The key's mark serves the one change it made, or none.
    connect(cboFlowMax_, &QLineEdit::textEdited, this, [this] { flowMaxKey_ = false; });
}

// The four function buttons; the fourth hidden.
void frmStrevix::buildFunctionButtons()
{
    for (std::size_t i = 0; i < 4; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("cmdFunction%1").arg(i));
        // Two columns by two rows: button 2 is at column 0, row 1, that is at 4020 and 5640 twips.
        Place(b, kMiddleLeft + 1620 * double(i % 2), 5160 + 480 * double(i / 2), 1560, 420);
        const int index = int(i);
        connect(b, &QPushButton::clicked, this, [this, index] {
            hideEditor();
            logic_->cmdFunction_Click(index);
        });
        cmdFunction_[i] = b;
    }
    cmdFunction_[3]->hide();
}

// The grid and its cell editor.
void frmStrevix::buildGrid()
{
    grid_ = new QTableWidget(32, 4, this);
    grid_->setObjectName(QStringLiteral("MSFlexGridCal"));
    grid_->setToolTip(QStringLiteral("Click to Modify Head or Flow% or Flow."));
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(TwipsToPx(243));
    // The grid does no editing, selecting or focusing of its own. Without focus, a click on a cell
    // does not pull the focus from the open editor, so it reaches MSFlexGridCal_Click() with no
    // leave check posted first.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < 4; ++c)
        grid_->setColumnWidth(c, TwipsToPx(kColumnWidth[std::size_t(c)]));
    Place(grid_, kGridLeft, kGridTop, kGridWidth, kGridHeight);
    // The widget counts its data rows from 0 and the logic from 1, so a click on the top data row
    // is passed on as row 1.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { MSFlexGridCal_Click(r + 1, c); });
    // A child of the viewport, so the rectangle visualItemRect() gives can be used as its geometry
    // without conversion.
    txtEditPara_ = new QLineEdit(grid_->viewport());
    txtEditPara_->setObjectName(QStringLiteral("txtEditPara"));
    txtEditPara_->setAlignment(Qt::AlignRight);
    txtEditPara_->hide();
    txtEditPara_->installEventFilter(this);
    tables::FilterNumericEntry(txtEditPara_);
    connect(txtEditPara_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::optional<double> typed = NumericText(text);
        // The number decides, not the text: typing 12.50 over 12.5 is no change, and
        // commitEditor() then writes nothing. Text that is not a number counts as a change, so
        // that it gets to the logic and can be refused there. The comparison is in float because
        // editValue_ is one.
        editChanged_ = !typed || float(*typed) != editValue_;
    });
}

// The register test panel, below the visible area.
void frmStrevix::buildRegisterTestPanel()
{
    const QColor navy = Colour(kFrameColour);
    // Below the fixed client height, so the panel's widgets exist and work but lie outside the
    // window's area.
    const double testTop = kClientHeight + 120;
    auto* addr = colouredLabel(this, QStringLiteral("Address: "), navy);
    Place(addr, 120, testTop, 900, kBoxHeight);
    txtAddr_ = new QLineEdit(this);
    txtAddr_->setObjectName(QStringLiteral("txtAddr"));
    Place(txtAddr_, 1020, testTop, 900, kBoxHeight);
    txtAddr_->installEventFilter(this);
    tables::FilterNumericEntry(txtAddr_);
    cmdRead_ = new QPushButton(QStringLiteral("Read"), this);
    Place(cmdRead_, 2000, testTop, 900, kBoxHeight);
    connect(cmdRead_, &QPushButton::clicked, this, [this] { logic_->cmdRead_Click(txtAddr_->text()); });
    const std::array<const char*, 3> dataCaption{"Data at Hi Byte: ", "Data at Low Byte: ", "Data: "};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* l = colouredLabel(this, QString::fromLatin1(dataCaption[i]), navy);
        Place(l, 2900 + 2400 * double(i), testTop, 1500, kBoxHeight);  // "Data at Low Byte: " whole
        txtData_[i] = new QLineEdit(this);
        txtData_[i]->setReadOnly(true);
        Place(txtData_[i], 4400 + 2400 * double(i), testTop, 900, kBoxHeight);
    }
    txtBytesRead_ = new QLineEdit(this);
    txtBytesRead_->hide();
}

// The shape toggles share their row up to the frames: each as wide as its caption needs in the
// window's font, inside the button's frame, the room left shared out equally ("Universl" is wider
// than "Exp").
void frmStrevix::fitShapeToggles()
{
    const int left = TwipsToPx(kToggleLeft);
    const int gap = TwipsToPx(kToggleGap);
    // The room from the first toggle's left to the frames, less the four gaps between the five
    // toggles.
    const int row = TwipsToPx(kMiddleLeft) - left - gap * int(togVessel_.size() - 1);
    std::array<int, 5> need{};
    int needed = 0;
    for (std::size_t k = 0; k < togVessel_.size(); ++k) {
        QToolButton* b = togVessel_[k];
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        need[k] = b->fontMetrics().horizontalAdvance(b->text()) + 2 * frame + 2;
        needed += need[k];
    }
    // Never below 0: when the captions need more than the row has, each button keeps the width it
    // needs and the row runs on past the frames' edge.
    const int spare = std::max(0, row - needed);
    int x = left;
    for (std::size_t k = 0; k < togVessel_.size(); ++k) {
        // The pixels left over by the division go to the first buttons one by one. With 13 spare
        // pixels each of the five gets 2 and the first three get 1 more, which makes 13 again.
        const int extra = spare / int(togVessel_.size()) + (int(k) < spare % int(togVessel_.size()) ? 1 : 0);
        QToolButton* b = togVessel_[k];
        b->setGeometry(x, b->y(), need[k] + extra, b->height());
        x += need[k] + extra + gap;
    }
}

// The Calculation frame's captions reach up to its boxes. A caption wider than that (the flow
// maximum's with a long unit, "Flow Max: (MLM)  ") moves the boxes' left edge right for every row,
// so the rows stay aligned; the boxes keep the room their widest entry needs, reaching into the
// frame's margin where they must, and go back when the caption fits again.
void frmStrevix::fitMeasureCaptions()
{
    // Starts from the constants and not from the present geometry, so repeated calls do not add up
    // and a shorter caption brings the normal layout back.
    int edge = TwipsToPx(kMeasureBoxLeft);
    for (const QLabel* l : labMeasure_)
        edge = std::max(edge, l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin());
    int boxNeed = 0;
    for (const QComboBox* box : cboUnit_) {
        int text = 0;
        for (int k = 0; k < box->count(); ++k)
            text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(k)));
        // The style is asked what a combo box around the widest entry needs, since the frame and
        // the arrow take room that differs from style to style.
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.frame = box->hasFrame();
        boxNeed = std::max(boxNeed, box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                                    QSize(text, box->height()), box).width());
    }
    QStyleOptionGroupBox frame;
    frame.initFrom(fraCalculation_);
    frame.text = fraCalculation_->title();
    frame.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const int frameRight = fraCalculation_->style()
                               ->subControlRect(QStyle::CC_GroupBox, &frame,
                                                QStyle::SC_GroupBoxContents, fraCalculation_)
                               .right();
    // The right edge never moves left of its normal place and moves right no further than the
    // frame's contents. With a normal edge of 205 pixels, a frame ending at 210 and a box need of
    // 108, a left edge of 85 gives 193, so 205 stays; a left edge of 100 gives 208, which is
    // taken.
    const int right = std::max(TwipsToPx(kMeasureBoxRight), std::min(frameRight, edge + boxNeed));
    for (QLabel* l : labMeasure_)
        l->resize(edge, l->height());
    for (QWidget* box : {static_cast<QWidget*>(cboUnit_[0]), static_cast<QWidget*>(cboUnit_[1]),
                         static_cast<QWidget*>(cboFlowMax_)})
        box->setGeometry(edge, box->y(), right - edge, box->height());
}

// ---- Showing the logic's controls

void frmStrevix::apply()
{
    // Setting the widgets can raise events that lead back here. The flag ends such a nested call,
    // and filterCellEditor() reads it too, so a focus change caused by the update is not taken as
    // the user leaving the cell.
    if (applying_)
        return;
    applying_ = true;
    const StrevixTableControls& c = logic_->controls();
    const StrevixTableState& s = logic_->state();
    for (std::size_t i = 0; i < 8; ++i) {
        const StrevixField& f = c.fields[i];
        labParameter_[i]->setText(f.caption);
        labParameter_[i]->setVisible(f.visible);
        txtParameter_[i]->setVisible(f.visible);
        // Written only when different, because setText() moves the cursor to the end and drops the
        // selection, which would disturb a user typing in this field.
        if (txtParameter_[i]->text() != f.text)
            txtParameter_[i]->setText(f.text);
        GreyedFocus::setEnabled(txtParameter_[i], c.inputsEnabled);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const QStringList& entries = i == 0 ? c.flowUnits : c.timeUnits;
        QComboBox* box = cboUnit_[i];
        const QSignalBlocker block(box);
        QStringList current;
        for (int k = 0; k < box->count(); ++k)
            current << box->itemText(k);
        // The list is rebuilt only when its entries differ. clear() and addItems() change the
        // current index, so the logic's index is set afterwards, while the box's signals are still
        // blocked.
        if (current != entries) {
            box->clear();
            box->addItems(entries);
        }
        box->setCurrentIndex(i == 0 ? c.flowUnitIndex : c.timeUnitIndex);
        GreyedFocus::setEnabled(box, c.inputsEnabled);
    }
    if (cboFlowMax_->text() != c.flowMaxText)
        cboFlowMax_->setText(c.flowMaxText);
    GreyedFocus::setEnabled(cboFlowMax_, c.inputsEnabled);
    // Comes after the unit lists are filled, because fitMeasureCaptions() measures their entries.
    // It goes through all of them, so it is run for a new caption and not at every update.
    if (labMeasure_[2]->text() != c.flowMaxCaption) {
        labMeasure_[2]->setText(c.flowMaxCaption);
        fitMeasureCaptions();
    }
    chkAbsolute_->setChecked(c.absoluteChecked);
    GreyedFocus::setEnabled(chkAbsolute_, c.absoluteEnabled);
    labAbsolute_->setEnabled(c.absoluteEnabled);
    for (std::size_t i = 0; i < 4; ++i) {
        cmdFunction_[i]->setText(c.commandCaption[i]);
        cmdFunction_[i]->setToolTip(c.commandToolTip[i]);
        GreyedFocus::setEnabled(cmdFunction_[i], c.commandEnabled[i]);
    }
    // At most one toggle is pressed; none is when iFlowId is not one of kShapes.
    for (std::size_t k = 0; k < kShapes.size(); ++k)
        togVessel_[k]->setChecked(kShapes[k] == s.iFlowId);
    // The file is read when the name changes, not at each update. The name is remembered before
    // loading, so a picture that could not be loaded is not tried again until another name has
    // come.
    if (shownPicture_ != c.picture) {
        shownPicture_ = c.picture;
        // A missing picture leaves the box empty.
        const QPixmap picture = c.picture.isEmpty() ? QPixmap() : QPixmap(shell().gsBaseDir + QLatin1Char('/') + c.picture);
        if (picture.isNull())
            picShape_->clear();
        else
            picShape_->setPixmap(picture);
    }
    picCal_->setVisible(c.curveShown);
    for (QLabel* l : labPic_)
        l->setVisible(c.curveShown);
    picShape_->setVisible(!c.curveShown);
    txtData_[0]->setText(c.dataHi);
    txtData_[1]->setText(c.dataLo);
    txtData_[2]->setText(c.data);
    FillFlowGrid();
    DrawFlowCurve();
    // Has to be reached on every way through: a return added above would leave the flag set, and
    // the window would not be updated again.
    applying_ = false;
}

// Rewrites all 32 rows from the state at each call. Items are made the first time and reused after
// that, so openEditor() can rely on them once apply() has run.
void frmStrevix::FillFlowGrid()
{
    const StrevixTableState& s = logic_->state();
    grid_->setHorizontalHeaderLabels(StrevixGridHeadings(s));
    const double dist = params().gdDistFactor;
    for (int r = 1; r <= 32; ++r) {
        const QColor band = Colour(StrevixRowColour(r, s.iFlowId));
        for (int c = 0; c < 4; ++c) {
            QTableWidgetItem* item = grid_->item(r - 1, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid_->setItem(r - 1, c, item);
            }
            item->setText(StrevixCellText(s, r, c, dist));
            // Column 0 takes the button colour, to look like a row heading; the other columns take
            // the colour of their row.
            item->setBackground(c == 0 ? palette().color(QPalette::Button) : band);
        }
    }
}

void frmStrevix::DrawFlowCurve()
{
    // A negative low level means there is nothing to draw, while 0 still gives a curve.
    if (logic_->state().lLowLevel < 0) {
        picCal_->clear();
        return;
    }
    const tables::VolumeCurve curve = StrevixCurve(logic_->state(), params().gdDistFactor);
    picCal_->setCurve(curve);
    labPic_[3]->setText(curve.spanLabel);
}

// ---- Life

void frmStrevix::Form_Load()
{
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        move(0, TwipsToPx(g.top() + g.height()));
    }
    // The first call shows the controls as the logic starts with them; the second shows what
    // loading left, whether or not the logic raised changed meanwhile.
    apply();
    logic_->Form_Load();
    apply();
}

void frmStrevix::Form_Activate()
{
    // active_ makes activation and deactivation reach the logic in turns: a repeated event of
    // either kind is dropped. An unloaded logic is not activated again.
    if (active_ || logic_->isUnloaded())
        return;
    active_ = true;
    logic_->Form_Activate();
}

void frmStrevix::Form_Deactivate()
{
    if (!active_)
        return;
    active_ = false;
    logic_->Form_Deactivate();
}

void frmStrevix::closeEvent(QCloseEvent* e)
{
    // Closing cannot be refused: the logic is unloaded first and the event is accepted whatever
    // the state of the entries.
    logic_->Form_Unload();
    SetClosing(this, true);  // unloaded: never shown again
    e->accept();
}

bool frmStrevix::event(QEvent* e)
{
    // These events are watched on their way through and still go to QWidget, which needs them for
    // its own handling.
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate)
        Form_Deactivate();
    return QWidget::event(e);
}

// Posts the check of one parameter field; enter tells that the Enter key asked for it, not a loss
// of focus. The posted function returns true to keep the user in the field and false to let things
// go on.
void frmStrevix::postFieldCheck(int field, bool enter)
{
    // Checked as every row is, once the line is free: a level is written to the unit.
    leaveCheck_->post([this, field, enter] {
        QLineEdit* box = txtParameter_[std::size_t(field)];
        // Must run before takeRefusedLevel(), which asks about the outcome of this check.
        logic_->txtParameter_Validate(field);
        if (logic_->takeRefusedLevel(field)) {
            // A level that cannot be sent keeps the field: what followed does not act.
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
            return true;
        }
        // The check runs later than the key press, so the user may have gone elsewhere by now; the
        // focus is moved on only if it is still in this field.
        if (enter && box->hasFocus()) {
            // The entry is handled once: the focus leaving now would clear its message.
            enterLeaves_ = true;
            // The FocusOut is delivered before focusNextChild() returns, so filterField() sees
            // enterLeaves_ set and posts no second check.
            focusNextChild();
            enterLeaves_ = false;
        }
        return false;
    });
}

// Gives the index of a parameter field, or -1 for any other object, which eventFilter() uses to
// pick the handler.
int frmStrevix::fieldOf(QObject* watched) const
{
    for (std::size_t i = 0; i < 8; ++i)
        if (watched == txtParameter_[i])
            return int(i);
    return -1;
}

bool frmStrevix::eventFilter(QObject* watched, QEvent* e)
{
    const int field = fieldOf(watched);
    // Works for the widgets that have this filter installed. The editor is left out so that a
    // click inside it can place the cursor.
    if (e->type() == QEvent::MouseButtonPress && watched != txtEditPara_) {
        // A press on another control abandons the cell edit without committing it.
        hideEditor();
    }
    if (field >= 0)
        return filterField(field, e);
    if (watched == cboFlowMax_)
        return filterFlowMax(e);
    if (watched == txtAddr_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsEnter(key)) {
            focusNextChild();
            return true;
        }
        // The answer of DropsKey() is the filter's result: true swallows the key before the box
        // sees it.
        return DropsKey(key);
    }
    if (watched == txtEditPara_)
        return filterCellEditor(e);
    return QWidget::eventFilter(watched, e);
}

// A parameter field: Escape, Enter and leaving it.
bool frmStrevix::filterField(int field, QEvent* e)
{
    if (e->type() == EscapeRule::cancelledEvent()) {
        // Escape put back what the field showed: the table keeps it, with nothing to write.
        logic_->txtParameter_Cancelled(field, txtParameter_[std::size_t(field)]->text());
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsEnter(key)) {
            // The check is posted and the key swallowed here; moving to the next field is left to
            // the posted function, which knows whether the entry was refused.
            postFieldCheck(field, true);
            return true;
        }
        return DropsKey(key);
    }
    // The field left (not for its own menu or another application): its entry is taken.
    if (e->type() == QEvent::FocusOut && !enterLeaves_ && LeaveCheck::leavesField(e))
        postFieldCheck(field, false);
    // The event goes on to the line edit, which has its own work to do when it loses the focus.
    return false;
}

// The maximum flow box: Escape, Enter, its keys and leaving it.
bool frmStrevix::filterFlowMax(QEvent* e)
{
    if (e->type() == EscapeRule::cancelledEvent()) {
        // Escape put back the maximum flow the box showed: the table keeps it.
        logic_->cboMeasure2_Edit(cboFlowMax_->text(), false);
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsEnter(key)) {
            // Unlike the parameter fields, this box is checked at once and not through
            // leaveCheck_, and the focus moves on whatever the outcome.
            logic_->cboMeasure_Validate(2);
            focusNextChild();
            return true;
        }
        if (DropsKey(key)) {
            logic_->cboMeasure2_Edit(cboFlowMax_->text(), true);  // a dropped key still marks it
            return true;
        }
        // The filter sees the key before the box does, so the mark is ready when the resulting
        // change is reported: "7" sets it, while Backspace, "." and "," clear it.
        flowMaxKey_ = key->key() != Qt::Key_Backspace && key->text() != QLatin1String(".")
                      && key->text() != QLatin1String(",");
        return false;
    }
    if (e->type() == QEvent::FocusOut)
        logic_->cboMeasure_Validate(2);
    return false;
}

// The table's cell editor: the keys that commit and move it, and leaving it.
bool frmStrevix::filterCellEditor(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (commitEditor())
                moveEditor(key->key());
            // Swallowed even when the commit was refused; otherwise Tab would take the focus out
            // of the editor and Left and Right would move its text cursor.
            return true;
        default:
            return DropsKey(key);
        }
    }
    // The cell left (for another control or window, or by closing): its number is taken
    // and checked before the control that took the focus acts; a refused number keeps the
    // editor open with the focus, and the click that left it does not act.
    if (e->type() == QEvent::FocusOut && !txtEditPara_->isHidden() && !applying_ && LeaveCheck::leavesField(e))
        leaveCheck_->post([this] { return cellLeft(); });
    return false;
}

// ---- The cell editor

void frmStrevix::MSFlexGridCal_Click(int row, int column)
{
    // An entry still open in another cell is given up here, not committed, and the message of an
    // earlier click is cleared before a new one can appear.
    hideEditor();
    SetStatusPanel(QString());
    const int16_t shape = logic_->state().iFlowId;
    // Column 2 can be edited for the universal shape alone. This is tested before the general
    // permission so that the user gets this message.
    if (shape != kStrevixUniversal && column == 2) {
        SetStatusPanel(QStringLiteral("This value cannot be changed."));
        return;
    }
    const CellPermission allowed = allowInput2FMTbl(row, column, shape);
    if (!allowed.allowed) {
        // A refusal may come without a text; the click is then ignored silently.
        if (!allowed.status.isEmpty())
            SetStatusPanel(allowed.status);
        return;
    }
    openEditor(row, column);
}

void frmStrevix::openEditor(int row, int column)
{
    editRow_ = row;
    editCol_ = column;
    // Scrolling comes first, since the rectangle read next depends on the scroll position.
    grid_->scrollToItem(grid_->item(row - 1, column));
    const QRect cell = grid_->visualItemRect(grid_->item(row - 1, column));
    const QString text = cellText(row, column);
    // The number as shown, not the stored one, is what later typing is compared with.
    editValue_ = float(LeadingNumber(text));
    editChanged_ = false;
    // setText() does not raise textEdited, so editChanged_ stays false until the user types.
    txtEditPara_->setText(text);
    txtEditPara_->setGeometry(cell);
    txtEditPara_->show();
    txtEditPara_->raise();
    txtEditPara_->setFocus();
    txtEditPara_->selectAll();
}

bool frmStrevix::commitEditor()
{
    // True tells the caller it may go on. Without a change nothing is written and the editor is
    // left open, so moveEditor() can simply move it and cellLeft() has to hide it.
    if (txtEditPara_->isHidden() || !editChanged_)
        return true;
    const int row = editRow_;
    const int column = editCol_;
    // The neighbours are handed over with the new value: row 5 goes with rows 4 and 6. Row 1 has
    // none above and row 32 none below, so the cell's own present value takes that place; for the
    // universal shape row 32 gets 0 below.
    const float above = float(LeadingNumber(cellText(row == 1 ? row : row - 1, column)));
    float below = float(LeadingNumber(cellText(row == 32 ? row : row + 1, column)));
    if (row == 32 && logic_->state().iFlowId == kStrevixUniversal)
        below = 0;
    // The window may be gone when commitCell() returns, so no member is touched until this pointer
    // has been checked.
    QPointer<frmStrevix> self(this);
    const QString typed = txtEditPara_->text();
    const QString refused = logic_->commitCell(row, column, typed, above, below);
    if (!self)
        return false;
    // Out of range or not a number: the cell's value back in the editor, which stays.
    if (refused.startsWith(QLatin1String("Value must be")) || refused == ConvertFailedText(typed.trimmed())) {
        txtEditPara_->setText(cellText(row, column));
        editChanged_ = false;
        return false;
    }
    editChanged_ = false;
    hideEditor();
    // Any other refusal closes the editor too but returns false, so the key that committed does
    // not open the next cell.
    return refused.isEmpty();
}

bool frmStrevix::cellLeft()
{
    if (txtEditPara_->isHidden())
        return false;
    QPointer<frmStrevix> self(this);
    // The result has three cases: taken hides the editor and lets the click act; refused with the
    // editor open gives it the focus back; refused with the editor closed just holds the click
    // back.
    const bool taken = commitEditor();
    if (!self)
        return false;
    if (taken) {
        hideEditor();
        return false;
    }
    // The focus had already gone to another control when this ran, so it has to be fetched back.
    if (!txtEditPara_->isHidden())
        txtEditPara_->setFocus();
    return true;
}

void frmStrevix::moveEditor(int key)
{
    const bool universal = logic_->state().iFlowId == kStrevixUniversal;
    int row = editRow_;
    int col = editCol_;
    const int lastCol = universal ? 3 : 1;
    // Each return below means there is no cell to go to: the editor stays where it is if nothing
    // was changed, and stays closed if a commit has just hidden it.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter works up the table. For the universal shape it goes through columns 1, 2 and 3 and
        // then to column 1 of the row above, so row 20, column 3 leads to row 19, column 1. The
        // other shapes go straight up in column 1.
        if (!universal) {
            if (row <= 2)
                return;
            --row;
            col = 1;
        } else if (col == 3) {
            if (row <= 2)
                return;
            --row;
            col = 1;
        } else {
            ++col;
        }
        break;
    case Qt::Key_Tab:
        if (col == lastCol) {
            if (row <= 1)
                return;
            --row;
            col = 1;
        } else {
            ++col;
        }
        break;
    case Qt::Key_Up:
        // Up leads no higher than row 2 and Down no lower than row 31; the first and last rows are
        // not reached by these two keys.
        if (row < 3)
            return;
        --row;
        break;
    case Qt::Key_Down:
        if (row > 30)
            return;
        ++row;
        break;
    case Qt::Key_Left:
        if (col <= 1)
            return;
        --col;
        break;
    case Qt::Key_Right:
        // The universal shape has columns to the right, up to 3. The others have none to go to, so
        // Right acts like Enter: row 10 leads to row 9, column 1.
        if (universal) {
            if (col > 2)
                return;
            ++col;
        } else {
            if (row < 3)
                return;
            --row;
            col = 1;
        }
        break;
    default:
        return;
    }
    openEditor(row, col);
}

void frmStrevix::hideEditor()
{
    // Cleared before hiding, because hiding a focused editor moves the focus: a commit started by
    // that finds no change and writes nothing.
    editChanged_ = false;
    txtEditPara_->hide();
}

}  // namespace vz
