/*
 * Runs the transducer set-up screen: it reads and writes the rows and starts resets, cal mounting,
 * digitising and echo mapping. applyLayout follows the unit's identity: it places the buttons,
 * then has loadMoreParameters patch the register addresses in the shared table and show the rows
 * by them. A change of a row sets its tag to True; when focus leaves the row, the event filter has
 * cboParameter_Validate check and write it. The flags operating_ and validating_ keep a running
 * operation from being entered again, and calMountTag_ remembers a cal mounting that waits for its
 * confirmation.
 */
#include "screens/setup/frmTxSetup.h"

#include "platform/input/GreyedFocus.h"
#include "platform/input/LeaveCheck.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "params/DeviceProcedures.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/TdrProcedures.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "screens/setup/SetupServices.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/ProgressWindow.h"
#include "shell/Resets.h"
#include "shell/SensorNumber.h"
#include "core/ShellState.h"
#include "shell/Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>

#include <cmath>

namespace vz {

namespace {

// Both the index into gFormOpen and the value found there while the window is open.
constexpr int kDiagnosticsWindow = 5;

ParamCell TxCell(int row, ParamColumn column)
{
    return params().gvParamTable.at(kMenuTxSetup, row, column);
}

void SetTxCell(int row, ParamColumn column, const ParamCell& value)
{
    params().gvParamTable.set(kMenuTxSetup, row, column, value);
}

// The text a procedure left on the status panel. Callers fetch it to join it to a message, or to
// show it again, before ShowStatus replaces it.
QString TxPanelText()
{
    return StatusSink::instance().panelText(kPanelStatus);
}

// The main window's progress bar, by its control name.
QProgressBar* MainProgressBar()
{
    MainShell* main = MainShell::current();
    auto* window = main ? dynamic_cast<QWidget*>(&main->view()) : nullptr;
    return window ? window->findChild<QProgressBar*>(QStringLiteral("ProgressBar")) : nullptr;
}

// The least width of a value box in the two columns of rows.
constexpr int kTwoColumnBoxWidth = 100;

}  // namespace

frmTxSetup::frmTxSetup(QWidget* parent)
    : SetupScreenFrame({kMenuTxSetup, kRows, QStringLiteral("Transducer Setup Menu"), FormId::TxSetup, kMenuTxSetup,
                        kMenuTxSetup, true},
                       {false, true, true}, parent)
{
    // Two columns of rows: 0 to 10 on the left, 11 to 21 on the right.
    if (auto* grid = qobject_cast<QGridLayout*>(labelWidget(0)->parentWidget()->layout())) {
        // Row 11 moves to grid row 0 in columns 2 and 3, and row 21 to grid row 10. Label and box
        // leave their old cells first.
        for (int r = 11; r < kRows; ++r) {
            QLabel* label = labelWidget(r);
            QComboBox* box = valueBox(r);
            grid->removeWidget(label);
            grid->removeWidget(box);
            grid->addWidget(label, r - 11, 2);
            grid->addWidget(box, r - 11, 3);
        }
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(11, 1);
        // Two columns of boxes in the width one column of a parameter screen takes: a box of the
        // transducer's set-up shows a number or a short entry, and both columns stay in sight
        // without a sideways scroll where the screen leaves the window about half its width (a
        // 1920x1080 screen at scale 2).
        for (int r = 0; r < kRows; ++r)
            valueBox(r)->setMinimumWidth(kTwoColumnBoxWidth);
    }
    ampReset_ = new QPushButton(QStringLiteral("Amp Reset"));
    sensorReset_ = new QPushButton(QStringLiteral("Sensor Reset"));
    calMount_ = new QPushButton(QStringLiteral("Cal Mount"));
    digitize_ = new QPushButton(QStringLiteral("Digitize TDR"));
    map_ = new QPushButton(QStringLiteral("Start Mapping"));
    connect(ampReset_, &QPushButton::clicked, this, [this] { cmdAmpReset_Click(); });
    connect(sensorReset_, &QPushButton::clicked, this, [this] { cmdSensorReset_Click(); });
    connect(calMount_, &QPushButton::clicked, this, [this] { cmdCalMount_Click(); });
    connect(digitize_, &QPushButton::clicked, this, [this] { cmdTDRDigitizing_Click(); });
    connect(map_, &QPushButton::clicked, this, [this] { cmdMapFunctions_Click(); });
    // The buttons in rows below the parameter rows; Read All first.
    buttonGrid_ = new QGridLayout;
    if (auto* outer = qobject_cast<QBoxLayout*>(layout())) {
        for (int i = 0; i < outer->count(); ++i) {
            if (QLayout* inner = outer->itemAt(i)->layout()) {
                for (int b : {0, 1})
                    inner->removeWidget(button(b));
            }
        }
        outer->addLayout(buttonGrid_);
        buttonGrid_->addWidget(button(0), 0, 0);
        if (QPushButton* write = button(1))
            buttonGrid_->addWidget(write, 1, 3);
    }
    // Hidden until applyLayout knows the model. The digitising button is not in this list because
    // loadMoreParameters, called below, sets its visibility.
    for (QPushButton* b : {ampReset_, sensorReset_, calMount_, map_})
        b->setVisible(false);
    layoutButtons(TxSetupLayout{});
    mapTimer_.setInterval(1000);
    connect(&mapTimer_, &ClockTimer::timeout, this, [this] { mapTimer_Timer(); });
    resize(TwipsToPx(7600), TwipsToPx(6285));

    // Form_Load: every Tag "False", the rows of the model, cal mounting idle, buttons enabled.
    loadMoreParameters(shell().identity.ModelCode);
    calMountTag_.clear();
    setButtonsEnabled(true);
}

frmTxSetup::~frmTxSetup() = default;

// Runs again whenever the layout is applied, so the five buttons leave their cells before they get
// new ones. Read All and Write All keep theirs.
void frmTxSetup::layoutButtons(const TxSetupLayout& l)
{
    for (QPushButton* b : {ampReset_, sensorReset_, calMount_, digitize_, map_})
        buttonGrid_->removeWidget(b);
    // Row 0: Read All, the reset in its place, cal mounting; row 1: mapping, the moved sensor
    // reset, digitising.
    if (l.mapLevelWithRead)
        buttonGrid_->addWidget(map_, 0, 1);
    else
        buttonGrid_->addWidget(map_, 1, 0);
    if (l.sensorResetLow) {
        buttonGrid_->addWidget(ampReset_, 0, 1);
        buttonGrid_->addWidget(sensorReset_, 1, 1);
    } else {
        buttonGrid_->addWidget(sensorReset_, 0, 1);
        buttonGrid_->addWidget(ampReset_, 1, 2);
    }
    buttonGrid_->addWidget(calMount_, 0, 2);
    buttonGrid_->addWidget(digitize_, 1, 2);
}

void frmTxSetup::cmdFunction_Click(int index)
{
    // A press that arrives while a Read All or Write All is still running is dropped.
    if (operating_)
        return;
    // Cal mounting and digitising call this while the buttons are disabled, so the button is
    // enabled before the frame handles the press.
    if (QPushButton* pressed = button(index))
        pressed->setEnabled(true);
    SetupScreenFrame::cmdFunction_Click(index);
}

// Empty because loadMoreParameters sets up the rows here, called from the constructor and from
// applyLayout.
void frmTxSetup::loadParameters(int32_t /*lModelNo*/)
{
}

void frmTxSetup::applyRowDefinition(int32_t /*lModelNo*/)
{
    // The rows, the caption and the buttons follow the unit's identity as they do at activation.
    applyLayout();
}

QString frmTxSetup::rowCaption(const QString& label, const QString& suffix) const
{
    const DeviceIdentity& id = shell().identity;
    return TxRowCaption(label, suffix, id.ModelCode, id.SoftVersion);
}

void frmTxSetup::loadMoreParameters(int32_t lModelNo)
{
    const DeviceIdentity& id = shell().identity;
    cboParameter(12)->setEnabled(true);
    cboParameter(13)->setEnabled(true);
    resize(width(), TwipsToPx(6285));
    const bool dual = IsDualSensorMode();
    // Rows 12 and 13 are switched off on a dual-sensor unit below version 390, model 19 excepted.
    // readRows hands the state of row 12 to TxSetupBlock, so this also bears on which block is
    // read.
    if (dual && id.ModelCode != 19 && id.SoftVersion < 390.0f) {
        cboParameter(12)->setEnabled(false);
        cboParameter(13)->setEnabled(false);
    }
    // Comes before showRowsByAddress, which goes by the patched addresses. The visible rows
    // counted after it also bound the loops of cal mounting.
    patchRows(lModelNo);

    showRowsByAddress(0, kRows - 1);
    iVisibleRows_ = 0;
    for (int r = 0; r < kRows; ++r) {
        if (!cboParameter(r)->Visible())
            continue;
        ++iVisibleRows_;
        lockRowByLevel(r, [](int level) { return level >= 1; });
        labParameter(r)->setCaption(
            rowCaption(TxCell(r, ParamColumn::Label).toText(), TxCell(r, ParamColumn::LabelSuffix).toText()));
    }
    if (dual)
        setRowList(TxSensorNoRow(id.ModelCode), {QStringLiteral("1"), QStringLiteral("2")});
    wireRowChanges();

    const bool tdr = lModelNo == 11;
    // On model 11 rows 0 and 1 stay disabled outside cal mounting, which opens them for a change.
    cboParameter(0)->setEnabled(!tdr);
    cboParameter(1)->setEnabled(!tdr);
    digitize_->setVisible(tdr);
}

// Writes register addresses into the shared table; an address of 0 stands for a row without a
// register. It must run before the rows are shown or read, and again when the identity changes, as
// the table keeps what was set for the last unit.
void frmTxSetup::patchRows(int32_t lModelNo)
{
    const DeviceIdentity& id = shell().identity;
    const bool dual = IsDualSensorMode();
    if (dual) {
        SetTxCell(TxSensorNoRow(id.ModelCode), ParamColumn::AddressDec, ParamCell(kRegSensorNo));
    } else if (lModelNo == 0) {
        SetTxCell(14, ParamColumn::AddressDec, ParamCell(0));
    }
    // Not for models 1, 2 and 11, nor at the sonar-series frequency. Version 390 gives rows 12 and
    // 13 the registers 268 and 311, version 389 gives both 0; on a dual-sensor unit they keep what
    // the table holds. Model 1 is excluded here, so it gets to the second branch whatever its
    // frequency.
    if (GetInfoTxFrequency() != kSonarSeriesFrequency && lModelNo != 1 && lModelNo != 2 && lModelNo != 11) {
        if (!dual) {
            const bool from390 = id.SoftVersion >= 390.0f;
            SetTxCell(12, ParamColumn::AddressDec, ParamCell(from390 ? 268 : 0));
            SetTxCell(13, ParamColumn::AddressDec, ParamCell(from390 ? 311 : 0));
        }
    } else if (lModelNo == 1) {
        SetTxCell(15, ParamColumn::AddressDec,
                  id.SoftVersion >= 562.0f ? TxCell(15, ParamColumn::AddressDecNew) : ParamCell(0));
    }
}

void frmTxSetup::wireRowChanges()
{
    // A user's change of a row (typed, or an entry chosen) re-enables the buttons; the frame
    // marks the row "True" first.
    for (int r = 0; r < kRows; ++r) {
        QComboBox* box = valueBox(r);
        // loadMoreParameters calls this repeatedly, and the property prevents a second connection,
        // which would run rowChanged twice per edit. The line edit carries a mark of its own,
        // since a box can receive one after the box itself was wired.
        if (!box->property("txWired").toBool()) {
            box->setProperty("txWired", true);
            connect(box, &QComboBox::activated, this, [this, r] { rowChanged(r); });
        }
        QLineEdit* edit = box->lineEdit();
        if (edit && !edit->property("txWired").toBool()) {
            edit->setProperty("txWired", true);
            connect(edit, &QLineEdit::textEdited, this, [this, r] { rowChanged(r); });
        }
    }
}

void frmTxSetup::rowChanged(int row)
{
    setButtonsEnabled(false);
    // cboParameter_Validate looks for this tag; without it, leaving the row would write nothing.
    cboParameter(row)->setTag(kTagTrue);
    setButtonsEnabled(true);
}

void frmTxSetup::setButtonsEnabled(bool flag)
{
    for (int i : {0, 1}) {
        if (QPushButton* b = button(i))
            GreyedFocus::setEnabled(b, flag);
    }
    for (QPushButton* b : {sensorReset_, calMount_, digitize_})
        GreyedFocus::setEnabled(b, flag);
    GreyedFocus::setEnabled(map_, MapButtonEnabled(flag, shell().identity.SoftVersion));
}

void frmTxSetup::onActivate()
{
    if (shell().mainTag == QStringLiteral("Load") || shell().mainTag == QStringLiteral("Application"))
        return;
    applyLayout();
}

void frmTxSetup::applyLayout()
{
    const DeviceIdentity& id = shell().identity;
    const TxSetupLayout l = TxSetupLayoutFor(id.ModelCode, id.SoftVersion, shell().gbyAccessPriority,
                                             GetInfoTxFrequency());
    // iTempTrimRow_ steers readRows, decodeTdrRows and validateRow, so the layout has to be
    // applied before the first read or write.
    iTempTrimRow_ = l.tempTrimRow;
    iPercentRow1_ = l.percentRow1;
    iPercentRow2_ = l.percentRow2;
    layoutButtons(l);
    calMount_->setVisible(l.calMount);
    sensorReset_->setText(l.sensorResetCaption);
    sensorReset_->setVisible(l.sensorReset);
    ampReset_->setVisible(l.ampReset);
    map_->setVisible(l.mapFunctions);
    // Comes before the cal mounting check and the final resize, because it disables rows 0 and 1
    // on model 11 and sets the height back to 6285 twips.
    loadMoreParameters(id.ModelCode);
    if (calMountTag_ == QStringLiteral("starting")) {
        // Cal mounting still waits for its confirmation (the window is also activated again when
        // its own question box closes): rows 0 and 1 stay the only editable rows.
        cboParameter(0)->setEnabled(true);
        cboParameter(1)->setEnabled(true);
        for (int r = 2; r <= iVisibleRows_ && r < kRows; ++r)
            cboParameter(r)->setEnabled(false);
    }
    mapTimer_.setInterval(MapTimerIntervalMs(core().gbyResponseTime));
    setWindowTitle(l.caption);
    resize(width(), TwipsToPx(l.heightTw));
}

// ---- Read All and Write All

void frmTxSetup::readAllRows()
{
    QScopedValueRollback<bool> running(operating_, true);
    setButtonsEnabled(false);
    // Entries not yet written are given up: with the tag cleared, leaving a row does not write it
    // over the value being read.
    for (int r = 0; r < kRows; ++r)
        cboParameter(r)->setTag(kTagFalse);
    readRows();
    setupState().gbFormBusy = false;
    setButtonsEnabled(true);
}

void frmTxSetup::writeAllRows()
{
    QScopedValueRollback<bool> running(operating_, true);
    setButtonsEnabled(false);
    for (int r = 0; r < kRows; ++r)
        cboParameter(r)->setTag(kTagFalse);
    const bool old = oldMapInUse();
    ParameterWrite(0, 5, kMenuTxSetup, *this, old);
    ParameterWrite(8, 8, kMenuTxSetup, *this, old);
    setupState().gbFormBusy = false;
    setButtonsEnabled(true);
}

void frmTxSetup::readRows()
{
    const DeviceIdentity& id = shell().identity;
    const int32_t model = id.ModelCode;
    const bool old = oldMapInUse();
    if (model == 26) {
        blockReadModel26();
        return;
    }
    const BlockPlan block = TxSetupBlock(model, old, cboParameter(12)->Enabled());
    const bool blockOk = BlockRead(block.count, block.rows, block.start, block.firstRow, kMenuTxSetup, *this, old);
    if (!blockOk)
        ShowUnableToRead();
    if (model == 11 && blockOk) {
        // decodeTdrRows takes its values from the reply still in gbyRxBuf, so it follows the block
        // at once, and the single read of iTempTrimRow_ waits until it is done.
        if (!decodeTdrRows())
            return;  // a row the reply does not hold: the Read All ends here
        ParameterRead(iTempTrimRow_, iTempTrimRow_, kMenuTxSetup, *this, old);
    }
    if (model != 11 && model != 19) {
        // The single rows after the block; a row without a register is not read.
        const int n = block.rows;
        auto present = [this](int row) { return cboParameter(row) && cboParameter(row)->Visible(); };
        // n is the first row after a block that starts at row 0: a block of 12 rows would make it
        // 12, and rows 12 and 13 are then read singly.
        if (cboParameter(n)->Enabled() && (present(n) || present(n + 1))) {
            if (!ParameterRead(n, n + 1, kMenuTxSetup, *this, old))
                ShowUnableToRead();
        }
        if (model == 1 && id.SoftVersion >= 374.0f) {
            if (!ParameterRead(n + 2, n + 5, kMenuTxSetup, *this, old))
                ShowUnableToRead();
            if (present(15))
                ParameterRead(15, 15, kMenuTxSetup, *this, old);
        }
    }
    if (model != 11 && IsDualSensorMode())
        ReadSensorNo(*this, kMenuTxSetup, TxSensorNoRow(model));
}

void frmTxSetup::blockReadModel26()
{
    // Rows 0 and 7 are read singly. The 16 registers 4007 to 4022 serve rows 1 to 6, and the 25
    // registers 4001 to 4025 serve rows 8 to 18; the second range includes the first, so those
    // registers are transferred twice.
    const bool old = oldMapInUse();
    ParameterRead(0, 0, kMenuTxSetup, *this, old);
    BlockRead(16, 6, 4007, 1, kMenuTxSetup, *this, old);
    ParameterRead(7, 7, kMenuTxSetup, *this, old);
    BlockRead(25, 11, 4001, 8, kMenuTxSetup, *this, old);
}

bool frmTxSetup::isPercentRow(int row) const
{
    return IsCountPercentRow(kMenuTxSetup, row);
}

// Fills rows 2 to 10, except iTempTrimRow_, from the reply of the last block read. False means
// that a row's register lies outside the block or that the reply is too short; the rows before it
// are already filled by then.
bool frmTxSetup::decodeTdrRows()
{
    const QByteArray& reply = core().gbyRxBuf;
    for (int row = 2; row <= 10; ++row) {
        if (row == iTempTrimRow_)
            continue;
        const int32_t reg = int32_t(TxCell(row, ParamColumn::AddressDecNew).toNumber());
        // Three bytes precede the data and a register takes two. The register two after
        // kTdrBlockStart begins at 3 + 2 * 2 = 7, so its bytes are 7 and 8 and the reply must be
        // at least 9 bytes long.
        const int offset = 3 + 2 * (reg - kTdrBlockStart);
        if (reg < kTdrBlockStart || reg >= kTdrBlockStart + kTdrBlockCount || offset + 1 >= reply.size())
            return false;
        int32_t raw = MakeWord(uint8_t(reply.at(offset)), uint8_t(reply.at(offset + 1)));
        // The row's own conversion (the percent rows' included) shows it.
        const bool shown = ParameterUpdate(row, raw, kMenuTxSetup, *this);
        cboParameter(row)->setBackColor(shown ? kRowOk : kRowFailed);
    }
    return true;
}

// ---- Rows

bool frmTxSetup::isSensorNoRow(int row) const
{
    return IsDualSensorMode() && row == TxSensorNoRow(shell().identity.ModelCode);
}

// Cal mounting disables the buttons but needs rows 0 and 1, so on model 11 these two can be read
// and written while Read All is greyed.
bool frmTxSetup::actsWhileDisabled(int row) const
{
    return shell().identity.ModelCode == 11 && (row == 0 || row == 1);
}

void frmTxSetup::cboParameter_DblClick(int index)
{
    ParamComboBox* box = cboParameter(index);
    ParamButton* read = cmdFunction(0);
    if (!box || !read || (!read->Enabled() && !actsWhileDisabled(index)))
        return;
    ScreenInUse use(*this);
    if (isPercentRow(index))
        ReadPercentParameter(kMenuTxSetup, int16_t(index));
    else
        ParameterRead(index, index, kMenuTxSetup, *this, oldMapInUse());
    // The tag is cleared after a read, so leaving the row does not write the value back as if it
    // had been typed.
    if (ParamComboBox* again = cboParameter(index))
        again->setTag(kTagFalse);
}

void frmTxSetup::cboParameter_Validate(int index)
{
    ParamComboBox* box = cboParameter(index);
    ParamButton* read = cmdFunction(0);
    // Work is done only for a row tagged as changed. validating_ stops a second check that starts
    // while the first still runs, for example when a message box takes the focus.
    if (validating_ || !box || !read || (!read->Enabled() && !actsWhileDisabled(index)) || box->Tag() != kTagTrue)
        return;
    QScopedValueRollback<bool> busy(validating_, true);
    ScreenInUse use(*this);
    validateRow(index);
    // Cleared whatever the outcome, so a refused entry is not sent again when the row is left a
    // second time.
    box->setTag(kTagFalse);
    setupState().gbFormBusy = false;
}

void frmTxSetup::pausedNote(int row)
{
    ShowPausedNoteAfterChange(shell().glDeviceID, int32_t(TxCell(row, ParamColumn::AddressDecNew).toNumber()),
                              TxCell(row, ParamColumn::Label).toText(), SetupShellHooks::instance().deviceIdText());
}

// Takes one changed row through the refusals, then through one write path: sensor number, percent
// row, temperature trim or plain parameter. The order counts, since the special rows must return
// before the general ParameterWrite.
void frmTxSetup::validateRow(int row)
{
    ParamComboBox* box = cboParameter(row);
    // A row the program does not know is written by no rule of this window.
    if (RefuseRowNotKnown(kMenuTxSetup, row, *box, oldMapInUse(), RowAccess::Write))
        return;
    if (box->Text().trimmed().isEmpty()) {
        box->setBackColor(kRowFailed);
        return;
    }
    QString text = box->Text();
    // A number beyond single precision is refused here, with its message; the value is the
    // whole entry (the row check below refuses one that is not a number). The row shows what the
    // unit holds again, as after any refusal: the refused text is not taken for a value read.
    if (TextToDecimal(text) == -1.0f) {
        ShowStatus(0, ConvertFailedText(text));
        RevertRow(*box, kMenuTxSetup, row);
        return;
    }
    const std::optional<double> typed = NumericText(text);
    if (isSensorNoRow(row)) {
        if (ChangeSensorNo(*this, kMenuTxSetup, row, box->ListIndex()))
            pausedNote(row);
        return;
    }
    if (!ParamWrFormat(row, kMenuTxSetup, *this))
        return;
    const int32_t model = shell().identity.ModelCode;
    const auto value = float(typed.value_or(0.0));
    if (model == 11 && isPercentRow(row)) {
        if (ChangePercentParameter(kMenuTxSetup, int16_t(row), value))
            pausedNote(row);
        return;
    }
    if (model == 11 && row == iTempTrimRow_) {
        const int32_t tempRegister = int32_t(TxCell(row, ParamColumn::AddressDecNew).toNumber());
        // Gets two registers, the row's own from the table and kRegTdrTempTrim. On success the
        // table and the box take the typed value in the row's format, without another read.
        if (DoTempTrimTenths(tempRegister, kRegTdrTempTrim, value)) {
            ShowStatus(0, TxPanelText() + QStringLiteral("TempTrim was successful."));
            const QString shown = FormatPicture(double(value), TxCell(row, ParamColumn::dataFormat).toText());
            SetTxCell(row, ParamColumn::WorkingValue, ParamCell(shown));
            box->setText(shown);
            box->setBackColor(kRowOk);
            pausedNote(row);
        } else {
            ShowStatus(0, QStringLiteral("TempTrim failed.") + TxPanelText());
            box->setBackColor(kRowFailed);
        }
        return;
    }
    if (!ParameterWrite(row, row, kMenuTxSetup, *this, oldMapInUse())) {
        box->setBackColor(kRowFailed);
        return;
    }
    box->setBackColor(kRowOk);
    const QString label = TxCell(row, ParamColumn::Label).toText();
    UpdateDiagnosticsValue(row, label.trimmed(), box->Text().trimmed());
    // An open diagnostics window is handed the new value: row 13 on model 1, or row 10 on other
    // models if its label is MapUsed in any letter case. The value is the table's WorkingValue
    // rounded to a whole number.
    if (shell().gFormOpen[kDiagnosticsWindow] == kDiagnosticsWindow) {
        const auto working = int32_t(std::llround(TxCell(row, ParamColumn::WorkingValue).toNumber()));
        if (model == 1 && row == 13)
            DiagnosticsWindow::instance().setFlowMargin(working);
        else if (model != 1 && row == 10 && label.trimmed().toLower() == QStringLiteral("mapused"))
            DiagnosticsWindow::instance().setMapUsed(working);
    }
}

bool frmTxSetup::eventFilter(QObject* watched, QEvent* e)
{
    int row = -1;
    for (int r = 0; r < kRows; ++r) {
        QComboBox* box = valueBox(r);
        if (watched == box || watched == box->lineEdit())
            row = r;
    }
    if (row >= 0 && e->type() == QEvent::MouseButtonDblClick) {
        cboParameter_DblClick(row);
        // Returning true ends the event here, so the line edit does not also select a word.
        return true;
    }
    if (row >= 0 && e->type() == QEvent::FocusOut) {
        // The check is handed to leaveCheck() instead of running inside the event, and the false
        // returned below lets Qt finish the focus change.
        if (leavesRow(watched, row, e))
            leaveCheck().post([this, row] {
                cboParameter_Validate(row);
                return false;
            });
        return false;
    }
    return SetupScreenFrame::eventFilter(watched, e);
}

// ---- Resets

void frmTxSetup::cmdAmpReset_Click()
{
    ScreenInUse use(*this);
    const DeviceIdentity& id = shell().identity;
    ResetUnit(shell().glDeviceID, id.ModelCode, id.oldAmpSoftVer, true);
}

void frmTxSetup::cmdSensorReset_Click()
{
    ScreenInUse use(*this);
    setButtonsEnabled(false);
    const DeviceIdentity& id = shell().identity;
    // A standard exception ends as a status message, so the buttons are enabled again below in
    // that case too.
    try {
        ResetSensor(shell().glDeviceID, id.ModelCode, id.oldAmpSoftVer, true);
    } catch (const std::exception& e) {
        ShowStatus(0, QString::fromUtf8(e.what()));
    }
    setButtonsEnabled(true);
}

// ---- Cal mounting and digitising (radar)

void frmTxSetup::cmdCalMount_Click()
{
    ScreenInUse use(*this);
    // The first press opens rows 0 and 1 and closes the others; the second asks for confirmation.
    // calMountTag_ tells the presses apart: empty is idle, starting is waiting.
    if (calMountTag_.isEmpty()) {
        setButtonsEnabled(false);
        calMountTag_ = QStringLiteral("starting");
        cboParameter(0)->setEnabled(true);
        cboParameter(1)->setEnabled(true);
        for (int r = 2; r <= iVisibleRows_ && r < kRows; ++r)
            cboParameter(r)->setEnabled(false);
        ShowStatus(0, QStringLiteral("Please change DigitStart and/or DigitEnd, then Confirm Calmounting."));
        calMount_->setText(QStringLiteral("Confirm Calmounting"));
        // setButtonsEnabled(false) above greyed this button as well, but it has to be live for the
        // confirmation.
        GreyedFocus::setEnabled(calMount_, true);
        return;
    }
    if (calMountTag_ != QStringLiteral("starting"))
        return;
    // The rows show what the unit holds (an entry is written or refused when its row is left);
    // a row not read yet shows nothing and is asked about as 0.
    const auto start = float(NumericText(cboParameter(0)->Text()).value_or(0.0));
    const auto end = float(NumericText(cboParameter(1)->Text()).value_or(0.0));
    const QString format = TxCell(0, ParamColumn::dataFormat).toText();
    const QString question = CalMountQuestion(labParameter(0)->Caption(), start, labParameter(1)->Caption(), end,
                                              format, TxCell(0, ParamColumn::Label).toText(),
                                              TxCell(1, ParamColumn::Label).toText());
    const Prompts::Result answer =
        Prompts::instance().message(question, Prompts::YesNoCancel, Prompts::Question, QStringLiteral("Cal Mount"));
    // No leaves the tag at starting and the two rows open, so the values can be changed and
    // confirmed again. Yes and Cancel both end in endCalMounting.
    if (answer == Prompts::No)
        return;
    if (answer == Prompts::Yes) {
        GreyedFocus::setEnabled(calMount_, false);
        // After a success the unit gets a second, then Read All shows what it holds; a failure
        // goes straight to endCalMounting.
        if (CalibrateTdr(shell().glDeviceID, kTdrCalDigitalMounting, 0)) {
            WaitMs(1000);
            cmdFunction_Click(0);
        }
    } else {
        ShowStatus(0, QStringLiteral("You've cancelled Calmounting."));
    }
    endCalMounting();
}

// Undoes what the first press of the button set up. Clearing the tag makes the next press start
// anew and stops applyLayout from holding rows 0 and 1 open.
void frmTxSetup::endCalMounting()
{
    cboParameter(0)->setEnabled(false);
    cboParameter(1)->setEnabled(false);
    for (int r = 2; r <= iVisibleRows_ && r < kRows; ++r)
        cboParameter(r)->setEnabled(true);
    calMountTag_.clear();
    calMount_->setText(QStringLiteral("Cal Mount"));
    setButtonsEnabled(true);
}

void frmTxSetup::cmdTDRDigitizing_Click()
{
    ScreenInUse use(*this);
    setButtonsEnabled(false);
    if (DigitizeTdr()) {
        // Kept before Read All, whose own messages may replace the panel text, and shown again
        // after it.
        const QString result = TxPanelText();
        WaitMs(1000);
        cmdFunction_Click(0);
        ShowStatus(0, result);
    }
    setButtonsEnabled(true);
}

// ---- Echo mapping

void frmTxSetup::cmdMapFunctions_Click()
{
    ScreenInUse use(*this);
    for (int i : {0, 1}) {
        if (QPushButton* b = button(i))
            GreyedFocus::setEnabled(b, false);
    }
    GreyedFocus::setEnabled(map_, false);
    const DeviceIdentity& id = shell().identity;
    const MapRegisters regs = MapRegistersFor(id.oldAmpSoftVer);
    const int32_t wait = TxSetupMapWaitMs(core().gbyResponseTime);
    if (DoMapData(shell().glDeviceID, id.ModelCode, regs.command, regs.status, wait, wait, GetInfoTxFrequency(),
                  GetInfoTypeValue(), GetSoftVersionInt(), TxSetupMapPauseAndPulse(id.ModelCode)))
        ParameterRead(10, 10, kMenuTxSetup, *this, id.oldAmpSoftVer);
    for (int i : {0, 1}) {
        if (QPushButton* b = button(i))
            GreyedFocus::setEnabled(b, true);
    }
    GreyedFocus::setEnabled(map_, MapButtonEnabled(true, shell().identity.SoftVersion));
}

void frmTxSetup::mapTimer_Timer()
{
    // A failed read of row 10 counts as mapping still under way; the first one that succeeds ends
    // it.
    if (!ParameterRead(10, 10, kMenuTxSetup, *this, shell().identity.oldAmpSoftVer)) {
        ShowStatus(0, QStringLiteral("Mapping...."));
        ProgressWindow& progress = frmStatus();
        progress.setMessage(QStringLiteral("Mapping in progress....."));
        // The bar wraps instead of filling up: with a maximum of 100 and a value of 90 it goes
        // back to 10 and then on to 20.
        if (progress.value() + 10 >= progress.max())
            progress.setValue(10);
        progress.setValue(progress.value() + 10);
        if (QProgressBar* bar = MainProgressBar()) {
            if (bar->value() + 10 >= bar->maximum())
                bar->setValue(10);
            bar->setValue(bar->value() + 10);
        }
        cboParameter(10)->setBackColor(0x0000FF00);
        return;
    }
    // Stopped first: the box waits for the user while the timer would go on ticking.
    mapTimer_.stop();
    Prompts::instance().message(QStringLiteral("Mapping completed"), Prompts::OKOnly);
    resetProgressDisplay();
    for (int i : {0, 1}) {
        if (QPushButton* b = button(i))
            b->setEnabled(true);
    }
    map_->setEnabled(true);
}

void frmTxSetup::resetProgressDisplay()
{
    if (QProgressBar* bar = MainProgressBar())
        bar->hide();
    if (ProgressWindow::isLoaded()) {
        ProgressWindow& progress = frmStatus();
        progress.hide();
        progress.setMessage(QString());
        progress.setValue(0);
    }
}

void frmTxSetup::closeEvent(QCloseEvent* event)
{
    // The frame may refuse the close; the timer then goes on and the progress display stays.
    SetupScreenFrame::closeEvent(event);
    if (!event->isAccepted())
        return;
    mapTimer_.stop();
    // The progress display is the program's: a window replaced by a new one leaves it alone.
    if (!replaced())
        resetProgressDisplay();
}

}  // namespace vz
