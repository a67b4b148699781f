/*
 * Runs the Factory screen on top of the shared set-up frame, whose rows it takes out of their list
 * and places itself in twips. loadParameters() patches the parameter table for the model and then
 * shows, places and locks the rows from it; it also records the sensor-number row that readRows()
 * and handleSpecialRow() use, so it has to run before them. Reading follows a plan of steps, while
 * the reset panel runs one action at a time. Reads, writes and panel actions switch buttons off
 * first and rely on a scope guard to bring them back.
 */
#include "screens/setup/frmFactory.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberReader.h"
#include "core/FormRegistry.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/DeviceProcedures.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "params/TdrProcedures.h"
#include "platform/windows/Colours.h"
#include "platform/system/Waiter.h"
#include "screens/setup/BitSwitchEditor.h"
#include "screens/setup/SetupServices.h"
#include "shell/LaterServices.h"
#include "shell/SensorNumber.h"
#include "core/ShellState.h"
#include "shell/Resets.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>
#include <exception>

namespace vz {

namespace {

// Row tops (twips) of the two columns and of the third column outside the window.
constexpr int kColumnTops[15] = {45, 439, 833, 1227, 1621, 2015, 2409, 2803, 3197, 3591, 3985, 4379, 4773, 5167, 5565};
// Five tops serve rows 30 to 34. HomeTop() indexes them by row - 30 without a check, so kRows can
// be at most 35.
constexpr int kThirdColumnTops[5] = {120, 510, 915, 1305, 1695};

constexpr uint32_t kLabelBack = 0x00C0C0C0;
constexpr uint32_t kLabelFore = 0x00404000;

ParamCell FormFactoryCell(int row, ParamColumn column)
{
    return params().gvParamTable.at(kMenuFactory, row, column);
}

QRect Tw(int x, int y, int w, int h)
{
    return {TwipsToPx(x), TwipsToPx(y), TwipsToPx(w), TwipsToPx(h)};
}

// Labels at x, boxes at x + 1860: the left, right and third columns.
int ColumnX(int row)
{
    if (row < 15)
        return 60;
    if (row < 30)
        return 3690;
    return 9000;
}

// Row 17 gets index 2 and so the top 833 in the right column; row 31 gets index 1 of the third
// column, 510.
int HomeTop(int row)
{
    return row < 30 ? kColumnTops[row % 15] : kThirdColumnTops[row - 30];
}

// Puts the panel's buttons back as they were after every action, also when it ends by an error.
class PanelEnd {
public:
    // The end function runs from the destructor, so an early return or an exception reaches it
    // too. It must not throw itself, since that would end the program. Copying is ruled out
    // because a copy would run the end a second time.
    explicit PanelEnd(std::function<void()> end) : end_(std::move(end)) {}
    ~PanelEnd() { end_(); }
    PanelEnd(const PanelEnd&) = delete;
    PanelEnd& operator=(const PanelEnd&) = delete;

private:
    std::function<void()> end_;
};

}  // namespace

// Rows and buttons are first moved out of the frame's containers, then those containers are
// deleted, and the reset panel is built after that. The table is consulted last, when the widgets
// it shows or hides are in place.
frmFactory::frmFactory(QWidget* parent)
    : SetupScreenFrame({kMenuFactory, kRows, QStringLiteral("Factory Menu"), FormId::Factory, kMenuFactory,
                        kMenuFactory, true},
                       {false, false, true}, parent)
{
    // Rows and buttons sit where the screen places them, not in the frame's list layout.
    QLayout* list = layout();
    auto* scroll = findChild<QScrollArea*>();
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(9.75);
    labelFont.setBold(true);
    for (int r = 0; r < kRows; ++r) {
        QLabel* label = labelWidget(r);
        QComboBox* box = valueBox(r);
        // Making the screen the parent keeps label and box alive when the scroll area is deleted
        // below, because Qt deletes children with their parent.
        label->setParent(this);
        box->setParent(this);
        // Without this a minimum width set earlier could keep the box wider than the 1395 twips
        // placeRow() gives it.
        box->setMinimumWidth(0);
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, ColourFromVb(kLabelBack));
        palette.setColor(QPalette::WindowText, ColourFromVb(kLabelFore));
        label->setPalette(palette);
        // A plain QLabel has no click signal, so eventFilter() watches for the mouse press and
        // calls labParameter_Click().
        label->installEventFilter(this);
        label->setVisible(false);
        box->setVisible(false);
    }
    placeRowsAtHome();
    button(0)->setParent(this);
    button(0)->setGeometry(Tw(45, 7080, 3255, 450));
    // setParent() leaves a widget hidden, so the button must be shown again explicitly.
    button(0)->show();
    button(1)->setParent(this);
    button(1)->setGeometry(Tw(45, 7620, 3300, 450));
    button(1)->hide();
    // With the layout gone, nothing moves the widgets from the positions set here. The scroll area
    // goes last and takes with it just what is still its child.
    delete list;
    delete scroll;

    frame1_ = new QGroupBox(this);
    const ResetPanelLayout loaded = ResetPanelAsLoaded();
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(loaded.captions[i], frame1_);
        b->setToolTip(i == 1 ? QStringLiteral("Reset factory settings for Transducer")
                             : QStringLiteral("Reset factory settings for Transmitter"));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdResetFunction_Click(i); });
        resetButtons_[size_t(i)] = b;
    }
    applyPanel(loaded);
    setFixedSize(TwipsToPx(7035), TwipsToPx(7560));

    // Load: the rows of the table as it stands, by the frame's rule.
    showRowsByAddress(0, kFactoryBuiltRows - 1);
    for (int r = 0; r < kRows; ++r)
        cboParameter(r)->setTag(kTagFalse);
}

frmFactory::~frmFactory() = default;

// An index outside 0 to 3 gives null, so callers have to test the result.
QPushButton* frmFactory::resetButton(int index) const
{
    return index >= 0 && index < 4 ? resetButtons_[size_t(index)] : nullptr;
}

bool frmFactory::rowLocked(int row) const
{
    return isRowLocked(row);
}

// The horizontal place follows from the row number and just the top is free. Row 0 has its label
// from 60 to 1860 and its box from 1920 to 3315, clear of the right column at 3690.
void frmFactory::placeRow(int row, int topTw)
{
    const int x = ColumnX(row);
    labelWidget(row)->setGeometry(Tw(x, topTw, 1800, 345));
    valueBox(row)->setGeometry(Tw(x + 1860, topTw, 1395, 345));
}

void frmFactory::placeRowsAtHome()
{
    for (int r = 0; r < kRows; ++r)
        placeRow(r, HomeTop(r));
}

// Needs frame1_ and all four buttons to exist. It overwrites their enabled state with that of the
// layout, whatever it was before.
void frmFactory::applyPanel(const ResetPanelLayout& layout)
{
    frame1_->setGeometry(Tw(3650, layout.frameTop, 3300, layout.frameHeight));
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = resetButtons_[size_t(i)];
        b->setGeometry(Tw(240, layout.tops[i], 2805, kResetButtonHeight));
        b->setText(layout.captions[i]);
        // A button the frame cuts off cannot be seen; hidden, it is no control out of reach.
        b->setVisible(ResetButtonSeen(layout, i));
        b->setEnabled(layout.enabled[i]);
    }
}

// The table is patched first because the row pass reads addresses, captions and types from it.
// Lists, positions and locks follow, since they build on the rows shown and the captions set in
// that pass.
void frmFactory::loadParameters(int32_t lModelNo)
{
    const FactoryContext ctx = FactoryContextNow();
    // Enabled before the build, so that a row 13 switched off for one model does not stay off when
    // the next one leaves it on.
    cboParameter(13)->setEnabled(true);
    const FactoryBuild build = PatchFactoryTable(lModelNo, ctx);
    sensorNoRow_ = build.sensorNoRow;

    // The row pass: shown rows take their caption and kind, the others are hidden.
    placeRowsAtHome();
    for (int r = 0; r < kRows; ++r) {
        ParamComboBox* box = cboParameter(r);
        ParamLabel* label = labParameter(r);
        // An address of 0 or less hides the row, and rows from kFactoryBuiltRows on are hidden
        // whatever their cells hold.
        const bool shown = r < kFactoryBuiltRows && FormFactoryCell(r, ParamColumn::AddressDec).toNumber() > 0;
        if (shown) {
            label->setCaption(FactoryCaption(ctx.model, ctx.softVersion, FormFactoryCell(r, ParamColumn::Label).toText(),
                                             FormFactoryCell(r, ParamColumn::LabelSuffix).toText()));
            setRowLocked(r, false);
            box->setShowDropButtonWhen(int(FormFactoryCell(r, ParamColumn::Type).toNumber()));
        }
        label->setVisible(shown);
        box->setVisible(shown);
        box->setTag(kTagFalse);
    }
    // A row the build gives a list chooses from it.
    for (const FactoryRowList& list : build.lists) {
        // A list marked onlyWhenEmpty leaves a non-numeric box that already has entries as it is.
        // Numeric rows are never given a list here.
        ParamComboBox* box = cboParameter(list.row);
        if (list.onlyWhenEmpty && box->ListCount() > 0 && !box->isNumericRow())
            continue;
        if (!list.entries.isEmpty())
            box->setShowDropButtonWhen(kDropButtonFocus);
        if (!box->isNumericRow())
            setRowList(list.row, list.entries);
    }
    // Respacing comes before the moves, so a row named in both ends at its moved place. A moved
    // row takes the height of the other place but stays in its own column, as placeRow() derives x
    // from the row itself.
    for (const auto& [row, top] : FactoryRespacedTops(ctx.model, build.shownCount, build.slopeMinHidden))
        placeRow(row, top);
    for (const auto& [row, place] : build.moved)
        placeRow(row, HomeTop(place));

    // Set in both directions, so that leaving model 26 enables these three rows again.
    for (int r : {0, 4, 9})
        cboParameter(r)->setEnabled(lModelNo != 26);
    if (build.row13Disabled)
        cboParameter(13)->setEnabled(false);

    // Locking: every shown row by the first rule its caption matches; on models 20 to 25 rows 11
    // and 12 also need a level above 5.
    for (int r = 0; r < kFactoryBuiltRows; ++r) {
        const bool shown = cboParameter(r)->Visible();
        // Rows 11 and 12 of these models get their rule even while hidden, and then the level
        // alone decides. When shown on model 22, row 11 stays locked at level 5 whatever its
        // caption; from level 6 the caption rule decides.
        const bool switchRow = lModelNo >= 20 && lModelNo <= 25 && (r == 11 || r == 12);
        if (!shown && !switchRow)
            continue;
        const QString caption = labParameter(r)->Caption();
        lockRowByLevel(r, [=](int level) {
            return (!shown || FactoryRowUnlocked(lModelNo, caption, level)) && !(switchRow && level <= 5);
        });
    }
}

// Passing true does not enable all of them: a reset button also has to be usable with the register
// map in force.
void frmFactory::EnableFunctionButtons(bool blEnabled)
{
    cmdFunction(0)->setEnabled(blEnabled);
    cmdFunction(1)->setEnabled(blEnabled);
    for (int i = 0; i < 4; ++i)
        GreyedFocus::setEnabled(resetButtons_[size_t(i)], blEnabled && ResetButtonUsable(i, oldMapInUse()));
}

// resetLog() comes through here with index 0 while the panel action still has that button off.
void frmFactory::cmdFunction_Click(int index)
{
    // A panel action holds the buttons; the resets and Reset LOG read the screen again all the
    // same, and that read enables the buttons when it ends, as the action's end does again.
    if (actionRunning_ && !cmdFunction(index == 1 ? 1 : 0)->Enabled())
        EnableFunctionButtons(true);
    SetupScreenFrame::cmdFunction_Click(index);
}

void frmFactory::readAllRows()
{
    EnableFunctionButtons(false);
    // Declared after the buttons are switched off and before the read starts, so a read that
    // throws still clears the busy mark and gives the buttons back.
    PanelEnd end([this] {
        setupState().gbFormBusy = false;
        EnableFunctionButtons(true);
    });
    SetupScreenFrame::readAllRows();
}

void frmFactory::writeAllRows()
{
    EnableFunctionButtons(false);
    PanelEnd end([this] {
        setupState().gbFormBusy = false;
        EnableFunctionButtons(true);
    });
    // The rows are built anew for the current model before anything is sent. Only rows 0 to 8 and
    // row 13 are then written; rows 9 to 12 and those from 14 on are not.
    loadParameters(shell().identity.ModelCode);
    ParameterWrite(0, 8, kMenuFactory, *this, oldMapInUse());
    ParameterWrite(13, 13, kMenuFactory, *this, oldMapInUse());
}

// A list row can show just what its list holds, so the text is appended as an entry and selected;
// a numeric row takes it directly.
void frmFactory::showNotApplicable(int row)
{
    ParamComboBox* box = cboParameter(row);
    box->setEnabled(false);
    if (box->isNumericRow()) {
        box->setText(kNotApplicable);
    } else {
        box->AddItem(kNotApplicable);
        box->setListIndex(box->ListCount() - 1);
    }
}

// Works through the plan in order. A FromReply step takes its value from the shared receive
// buffer, so it depends on the Block step before it, and no other transfer may come between the
// two.
void frmFactory::readRows()
{
    const FactoryContext ctx = FactoryContextNow();
    const bool old = ctx.oldMap;
    bool lastBlockOk = false;
    int32_t lastBlockStart = 0;
    int lastBlockCount = 0;
    for (const FactoryReadStep& step : FactoryReadAllPlan(ctx, sensorNoRow_)) {
        switch (step.kind) {
        case FactoryReadStep::Rows:
            ParameterRead(step.first, step.last, kMenuFactory, *this, old);
            break;
        case FactoryReadStep::Block:
            // The number of rows includes both ends: first 14 and last 25 make 12 rows.
            lastBlockOk = BlockRead(step.count, step.last - step.first + 1, step.start, step.first, kMenuFactory, *this,
                                    old);
            lastBlockStart = step.start;
            lastBlockCount = step.count;
            break;
        case FactoryReadStep::FromReply: {
            ParamComboBox* box = cboParameter(step.first);
            const int32_t address = int32_t(FormFactoryCell(step.first, ParamColumn::AddressDecNew).toNumber());
            const int offset = address - lastBlockStart;
            const QByteArray& reply = core().gbyRxBuf;
            // Three bytes come before the first register and each register takes two. With a block
            // starting at 400, address 405 has offset 5 and lies in bytes 13 and 14.
            const int at = 3 + 2 * offset;
            // A register outside the block the unit answered is not taken for a value.
            if (!lastBlockOk || offset < 0 || offset >= lastBlockCount || at + 1 >= reply.size()) {
                // The break leaves the switch and not the loop, so one failed row does not stop
                // the rest of the plan.
                box->setBackColor(kRowFailed);
                break;
            }
            int32_t value = MakeWord(uint8_t(reply[at]), uint8_t(reply[at + 1]));
            ParameterUpdate(step.first, value, kMenuFactory, *this);
            box->setBackColor(kRowOk);
            break;
        }
        case FactoryReadStep::Wait:
            WaitMs(100);
            break;
        case FactoryReadStep::SensorNo:
            ReadSensorNo(*this, kMenuFactory, step.first);
            break;
        case FactoryReadStep::Enable:
            cboParameter(step.first)->setEnabled(true);
            break;
        case FactoryReadStep::NotApplicable:
            showNotApplicable(step.first);
            break;
        }
    }
}

void frmFactory::onActivate()
{
    const QString& tag = shell().mainTag;
    if (tag == QStringLiteral("Load") || tag == QStringLiteral("Application"))
        return;  // settings are being restored into the screens
    // The panel is arranged anew at each activation, because model, access level and register map
    // can change while the screen stays open.
    const FactoryContext ctx = FactoryContextNow();
    applyPanel(ArrangeResetPanel(ctx.model, ctx.access, ctx.oldMap, ctx.remote, GetSmartTdrFlag()));
}

// Claims the sensor-number row on a dual-sensor unit of model 0 and leaves other rows to the
// ordinary handling. The result is true even when the change fails; the note about it appears only
// after success.
bool frmFactory::handleSpecialRow(int index)
{
    if (index != sensorNoRow_ || !IsDualSensorMode() || shell().identity.ModelCode != 0)
        return false;
    if (ChangeSensorNo(*this, kMenuFactory, index, cboParameter(index)->ListIndex())) {
        ShowPausedNoteAfterChange(shell().glDeviceID, int32_t(FormFactoryCell(index, ParamColumn::AddressDecNew).toNumber()),
                                  FormFactoryCell(index, ParamColumn::Label).toText(),
                                  SetupShellHooks::instance().deviceIdText());
    }
    return true;
}

// Carries a written value over to whatever else depends on it: a second register, or rows and
// values in other windows that are open. At most one of the three branches runs per call.
void frmFactory::rowWritten(int row)
{
    const DeviceIdentity& id = shell().identity;
    const int32_t model = id.ModelCode;
    const bool remote = GetIsRemoteSwitch();
    SwitchSetupWindow& corv = SwitchSetupWindow::instance();
    constexpr uint8_t kCorvSetupOpen = 2;
    if (row == 15 && remote && (model == 24 || model == 25)) {
        // The operating mode also goes to its own register.
        const int index = cboParameter(row)->ListIndex();
        // The list index itself is the value written. The other window's row follows only once
        // this write has succeeded, so it does not show a mode the unit refused.
        if (WriteRegisterRetry(shell().glDeviceID, RegOperatingMode, index, 3, GetRetryWait())) {
            if (shell().gFormOpen[0] != 0)
                corv.setRowListIndex(13, index);
        } else {
            ShowStatus(0, QStringLiteral("Changing of Operating mode failed."));
        }
    } else if (row == 4 && IsSwitchModel(model) && shell().gFormOpen[0] == kCorvSetupOpen) {
        if (corv.rowText(2) != kNotApplicable)
            corv.readAParameter(2);
        // Row 3 is left out for model 21, for remote units below version 726 and for others below
        // 128. A remote unit at 725 is skipped, while a non-remote one at 130 is read.
        const bool noSpan = model == 21 || (remote && id.SoftVersion < 726.0f) || (!remote && id.SoftVersion < 128.0f);
        if (!noSpan)
            corv.readAParameter(3);
    } else if (row == 1 && model >= 20 && model <= 25
               && !(remote && setupState().SensorSoftVersion > 127.0f && model != 21)) {
        constexpr uint8_t kDiagnosticsOpen = 5;
        if (shell().gFormOpen[5] == kDiagnosticsOpen) {
            // Text that is not a number passes nothing on. A number is rounded to the nearest
            // integer with halves away from zero, so 2.5 becomes 3.
            if (const std::optional<double> probeCal = NumericText(cboParameter(row)->Text()))
                DiagnosticsWindow::instance().setProbeCal(int32_t(std::lround(*probeCal)));
        }
    }
}

// Opens the bit editor for the two kinds of switch word, each known by two spellings of its label.
// The row's colour, not the argument, tells whether the read succeeded. A failed read is reported
// even on a locked row; a locked row with a good read ends silently.
void frmFactory::afterDoubleClickRead(int index, bool /*readOk*/)
{
    const QString label = FormFactoryCell(index, ParamColumn::Label).toText().trimmed();
    const bool modeWord = label == QStringLiteral("Test Mode") || label == QStringLiteral("Mode Cntrl");
    const bool filterWord = label == QStringLiteral("AdvFilter") || label == QStringLiteral("Adv Filter");
    if (!isVisible() || (!modeWord && !filterWord))
        return;
    if (cboParameter(index)->BackColor() != kRowOk) {
        ShowStatus(0, QStringLiteral("Cannot show Switches table because reading from ") + label
                          + QStringLiteral(" failed."));
        return;
    }
    if (rowLocked(index))
        return;
    setupState().giAdvFilterParent = int16_t(kMenuFactory);
    // The bits come from the table's working value rather than from the text in the box.
    advFilter_ = int32_t(std::llround(FormFactoryCell(index, ParamColumn::WorkingValue).toNumber()));
    advFilterIndex_ = int16_t(index);
    isModeCntrl_ = modeWord;
    BitSwitchEditor editor(AdvFilterEditorDef(isModeCntrl_), *this, kMenuFactory, advFilterIndex_, advFilter_, this);
    editor.runAt(geometry().topRight(), editorRunner);
}

// The first nine characters of the caption decide, so a suffix such as a colon does not matter.
// Access level 0 cannot unlock the row this way.
void frmFactory::labParameter_Click(int index)
{
    ParamLabel* label = labParameter(index);
    if (!label || shell().gbyAccessPriority == 0)
        return;
    if (label->Caption().left(9).trimmed() == QStringLiteral("DistStep1"))
        setRowLocked(index, false);
}

// Marks rows 1 to 13 as not read and resets their contents, so values of the former device ID do
// not pass for current ones. Row 0 is left alone. A list goes to its first entry, or to no
// selection when it is empty.
void frmFactory::idChangeRefresh()
{
    if (!isVisible())
        return;
    for (int r = 1; r <= 13; ++r) {
        ParamComboBox* box = cboParameter(r);
        box->setBackColor(kRowNotRead);
        if (box->isNumericRow())
            box->setText(QStringLiteral("0"));
        else
            box->setListIndex(box->ListCount() > 0 ? 0 : -1);
    }
}

bool frmFactory::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        for (int r = 0; r < kRows; ++r) {
            if (watched == labelWidget(r)) {
                labParameter_Click(r);
                // Returning false lets the label still receive the press; the frame's own filter
                // is not asked in this case.
                return false;
            }
        }
    }
    return SetupScreenFrame::eventFilter(watched, e);
}

// ---- The reset and calibration panel

void frmFactory::cmdResetFunction_Click(int index)
{
    // Tested before the guard exists, so a dropped click cannot clear the flag or enable the
    // buttons of the action still running.
    if (actionRunning_)
        return;
    ScreenInUse use(*this);
    actionRunning_ = true;
    EnableFunctionButtons(false);
    PanelEnd end([this] {
        actionRunning_ = false;
        cmdFunction(0)->setEnabled(true);
        for (int i = 0; i < 4; ++i) {
            if (ResetButtonUsable(i, oldMapInUse()))
                resetButtons_[size_t(i)]->setEnabled(true);
        }
    });
    const DeviceIdentity& id = shell().identity;
    const int32_t device = shell().glDeviceID;
    // The guard above lives longer than this block, so after an error the message is shown first
    // and the buttons come back afterwards.
    try {
        switch (index) {
        case 0:
            ResetUnit(device, id.ModelCode, id.oldAmpSoftVer, true);
            break;
        case 1:
            ResetSensor(device, id.ModelCode, id.oldAmpSoftVer, true);
            break;
        case 2:
            // The third button has two uses: cable calibration on model 11 and the log reset on
            // the others.
            if (id.ModelCode == 11)
                CalibrateTdr(device, kTdrCalCableLength, 0);
            else
                resetLog();
            break;
        case 3: {
            // The register depends on whether the unit is remote, the procedure on the model. A
            // kind other than 1 or 2 does nothing.
            const int32_t trim = TempTrimRegister(GetIsRemoteSwitch());
            switch (TempTrimKind(id.ModelCode)) {
            case 1:
                DoTempTrim(kRegTempTrimSource, trim, -40.0, 80.0);
                break;
            case 2:
                DoTempTrimTenths(kRegTempTrimSource, trim, kAskTemperature);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        ShowStatus(0, QString::fromUtf8(e.what()));
    }
}

// A failed write does not stop the loop; the names are collected and reported together. After any
// failure the screens are not read again and the success message is not shown.
void frmFactory::resetLog()
{
    const bool remote = GetIsRemoteSwitch();
    QStringList failed;
    for (const LogExtreme& extreme : ResetLogPlan(shell().identity.ModelCode, remote)) {
        ShowStatus(0, QStringLiteral("Resetting ") + extreme.name + QStringLiteral("..."));
        if (!WriteRegisterRetry(shell().glDeviceID, extreme.reg, extreme.value, 3, GetRetryWait()))
            failed << extreme.name;
    }
    if (!failed.isEmpty()) {
        ShowStatus(0, ResetLogFailureText(failed));
        return;
    }
    // The screen may be destroyed during the read that follows. The guarded pointer then turns
    // null and the method leaves without touching the object again.
    QPointer<frmFactory> self(this);
    cmdFunction_Click(0);
    if (!self)
        return;
    if (shell().gFormOpen[1] != 0) {
        // The cast gives null when no such form is registered or it is no parameter screen, and
        // the second read is then skipped.
        if (auto* output = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::OutputAdjust)))
            output->cmdFunction_Click(0);
    }
    ShowStatus(0, QStringLiteral("Reset LOG was successful."));
}

}  // namespace vz
