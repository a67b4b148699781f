/*
 * Opens the set-up windows for the slot numbers in giSettingFormNos one after another and, when
 * asked, reads each from the unit before going on to the next. The background colour of a row's
 * box is the record of success that the steps share: reading leaves kRowOk or kRowFailed there,
 * repairRows works on the failed rows, hasFailedRows decides whether the user is asked, and
 * ShowsWhatItRead decides whether a window can stay open. The flags in gFormOpen tell which
 * windows to unload, both before the pass and after a Cancel. The model must be known before any
 * window is touched, because it decides which window a slot stands for.
 */
#include "shell/SetupFormsOpener.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/ProgressBarView.h"
#include "shell/ScreenRefresh.h"
#include "core/ShellState.h"

#include <array>
#include <vector>

namespace vz {

namespace {

// Twenty slots of 500 fill the bar: 20 x 500 = 10000. A longer slot list needs a smaller step or a
// larger maximum.
constexpr int kProgressMax = 10000;
constexpr int kProgressStep = 500;
constexpr int kProbeCalRow = 22;

const QString kSetupFormsOpenerCrLf = QStringLiteral("\r\n");

bool isSwitchModel(int32_t model)
{
    return model >= 20 && model <= 26;
}

bool shows(ParameterScreen& screen, int row, uint32_t colour)
{
    // A row without a box counts as not having the colour, so a missing mark row makes its window
    // be read again.
    const ParamComboBox* box = screen.cboParameter(row);
    return box && box->BackColor() == colour;
}

// A row that counts: its box exists and is visible.
ParamComboBox* countedRow(ParameterScreen& screen, int row)
{
    ParamComboBox* box = screen.cboParameter(row);
    return box && box->Visible() ? box : nullptr;
}

// The rows whose light green tells that a window shows what it read (its Read All leaves them
// so); none for the windows the capture always reads.
std::vector<int> ReadMarkRows(FormId id)
{
    switch (id) {
    case FormId::TxSetup: return {0};
    case FormId::Track: return {0, 12};
    case FormId::Factory: return {0, 12, 13, 14};
    default: return {};
    }
}

void unloadWhenOpen(FormId id, bool open)
{
    if (!open)
        return;
    SetupFormWindows::instance().unloadSetupForm(id);
    // The pause follows a real unload only; a window that was not open costs no time.
    WaitMs(50);
}

} // namespace

// Constructing the object installs it as the loader, and the loader it replaces is kept in
// previous_ for the destructor.
SetupFormsOpener::SetupFormsOpener(ProgressBarView& progress)
    : view_(progress)
    , previous_(SetupFormsLoader::setInstance(this))
{
}

SetupFormsOpener::~SetupFormsOpener()
{
    // Puts the earlier loader back only while this object is still the installed one; a loader
    // installed later stays in place.
    if (&SetupFormsLoader::instance() == this)
        SetupFormsLoader::setInstance(previous_);
}

// The same slot can give different windows or none: slot 0 gives CorvSetup for model 22,
// QuickSVellLink for model 5 and QuickStart for other models. An empty result makes OpenSetupForms
// pass over the slot.
std::optional<FormId> SetupFormsOpener::WindowOfSlot(int menuNo, int32_t modelCode, uint8_t accessLevel)
{
    const bool linkModem = modelCode == 5;
    switch (menuNo) {
    case 10: return FormId::Info;
    case 0:
        if (isSwitchModel(modelCode))
            return FormId::CorvSetup;
        return linkModem ? FormId::QuickSVellLink : FormId::QuickStart;
    case 1:
        if (linkModem || isSwitchModel(modelCode))
            return std::nullopt;
        return FormId::OutputAdjust;
    case 2:
        // Model 26 (the acoustic-wave switch) has a transducer to set up.
        if (linkModem || (modelCode >= 20 && modelCode <= 25))
            return std::nullopt;
        return FormId::TxSetup;
    case 3:
        if (linkModem || isSwitchModel(modelCode))
            return std::nullopt;
        return FormId::Track;
    case 4:
        // The access level matters for switch models only: model 22 gets the Factory window from
        // level 4 up, while an amplifier model gets it at any level.
        if (linkModem || (isSwitchModel(modelCode) && accessLevel < 4))
            return std::nullopt;
        return FormId::Factory;
    default: return std::nullopt;
    }
}

// The number is inclusive, as both row loops run up to and including it. For CorvSetup it must
// reach kProbeCalRow, or a failed probe row would be neither repaired nor asked about.
int SetupFormsOpener::LastCheckedRow(FormId id)
{
    switch (id) {
    case FormId::Info: return 9;
    case FormId::CorvSetup: return 22;
    case FormId::QuickSVellLink: return 5;
    default: return 19;
    }
}

QString SetupFormsOpener::RetryQuestion()
{
    return QStringLiteral("Read from unit failed. ") + kSetupFormsOpenerCrLf + kSetupFormsOpenerCrLf
        + QStringLiteral("Please check wiring, make sure power supply is on,") + kSetupFormsOpenerCrLf
        + QStringLiteral("the amplifier is on Run mode,") + kSetupFormsOpenerCrLf
        + QStringLiteral("and the Device ID selected matches the Amplifier ID") + kSetupFormsOpenerCrLf + kSetupFormsOpenerCrLf
        + QStringLiteral("==> Select 'Yes' to retry, 'No' to ignore & proceed or 'Cancel' to exit ") + kSetupFormsOpenerCrLf + kSetupFormsOpenerCrLf;
}

bool SetupFormsOpener::ShowsWhatItRead(FormId id, ParameterScreen& screen)
{
    const std::vector<int> marks = ReadMarkRows(id);
    // Without this test a window that has no mark rows would pass the loop below and count as
    // read.
    if (marks.empty())
        return false;
    for (const int row : marks) {
        if (!shows(screen, row, kRowOk))
            return false;
    }
    // A row the user has changed shows an entry, not what was read.
    for (int row = 0; ParamComboBox* box = screen.cboParameter(row); ++row) {
        if (box->Tag() == kTagTrue)
            return false;
    }
    return true;
}

bool SetupFormsOpener::keptAsRead(FormId id)
{
    // A form that is not registered or is not a ParameterScreen gives null here, and so counts as
    // not kept.
    auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
    return screen && screen->Visible() && ShowsWhatItRead(id, *screen);
}

void SetupFormsOpener::closeOpenSetupWindows()
{
    // Entry 0 holds which of the slot 0 windows is open (1 QuickStart, 2 CorvSetup), not just a
    // yes or no. The reference makes each test below use the flag as it stands after the unloads
    // before it.
    const auto& open = shell().gFormOpen;
    unloadWhenOpen(FormId::QuickStart, open[0] == 1);
    unloadWhenOpen(FormId::CorvSetup, open[0] == 2);
    unloadWhenOpen(FormId::OutputAdjust, open[1] != 0);
    // A window the user has open with what it read stays as it is: closed and shown again it
    // would have read nothing (its rows not read) and be read a second time.
    unloadWhenOpen(FormId::TxSetup, open[2] != 0 && !keptAsRead(FormId::TxSetup));
    unloadWhenOpen(FormId::Track, open[3] != 0 && !keptAsRead(FormId::Track));
    unloadWhenOpen(FormId::Factory, open[4] != 0 && !keptAsRead(FormId::Factory));
}

// Unlike closeOpenSetupWindows, this spares no window for showing what it read, so after a Cancel
// even one the user had open beforehand is closed. It does not pause between unloads.
void SetupFormsOpener::closeAfterCancel()
{
    const auto& open = shell().gFormOpen;
    SetupFormWindows& windows = SetupFormWindows::instance();
    const auto close = [&](FormId id, bool isOpen) {
        if (isOpen)
            windows.unloadSetupForm(id);
    };
    close(FormId::QuickStart, open[0] == 1);
    close(FormId::CorvSetup, open[0] == 2);
    close(FormId::QuickSVellLink, open[0] == 5);
    close(FormId::Factory, open[4] != 0);
    close(FormId::Info, open[10] != 0);
    close(FormId::TxSetup, open[2] != 0);
    close(FormId::Track, open[3] != 0);
    close(FormId::OutputAdjust, open[1] != 0);
}

// Starts the window's own read and returns no result; the caller learns of failures from the row
// colours afterwards.
void SetupFormsOpener::readWindow(FormId id, ParameterScreen& screen)
{
    SetupFormWindows& windows = SetupFormWindows::instance();
    switch (id) {
    case FormId::Info:
        windows.loadInfoParameters(shell().identity.ModelCode);
        windows.blockReadInfo(true);
        return;
    case FormId::CorvSetup:
        windows.ImageShow_Click();
        WaitMs(100);
        screen.cmdFunction_Click(0);
        return;
    case FormId::TxSetup:
    case FormId::Track:
    case FormId::Factory:
        // A window that was kept open passes this test and is not read twice; a freshly shown one
        // lacks its green marks and is read.
        if (!ShowsWhatItRead(id, screen))
            screen.cmdFunction_Click(0);
        return;
    default: screen.cmdFunction_Click(0); return;
    }
}

// Row 22 of the switch set-up window: the probe calibration in percent of the factory value.
void SetupFormsOpener::readSwitchProbeRow(ParameterScreen& screen)
{
    ShellState& sh = shell();
    // Zero or less stands for not yet read, so a value already held in the shell state is used
    // without asking the unit again.
    if (sh.ProbeCal <= 0)
        sh.ProbeCal = ReadProbeCal();
    if (sh.FactProbeCal <= 0)
        sh.FactProbeCal = ReadFactProbeCal();
    // Leaves before the division by the factory value. The row keeps its failed colour, so the
    // user is asked about it.
    if (sh.FactProbeCal <= 0)
        return;
    // The result is the deviation from the factory value: factory 2000 and probe 1900 give 100 /
    // 2000 * 100 = 5.00, and probe 2100 gives -5.00.
    const double percent = double(sh.FactProbeCal - sh.ProbeCal) / double(sh.FactProbeCal) * 100.0;
    const QString text = FormatPicture(percent, QStringLiteral("0.00"));
    // The value as shown, kept as a number (not as the locale's text).
    params().gvParamTable.set(0, kProbeCalRow, ParamColumn::WorkingValue,
                              ParamCell(ValueAsShown(percent, QStringLiteral("0.00"))));
    if (ParamComboBox* box = screen.cboParameter(kProbeCalRow)) {
        box->setText(text);
        box->setBackColor(kRowOk);
    }
}

void SetupFormsOpener::repairRows(FormId id, int menuNo, ParameterScreen& screen, bool retryPass)
{
    const bool oldAmp = shell().identity.oldAmpSoftVer;
    for (int row = 0; row <= LastCheckedRow(id); ++row) {
        ParamComboBox* box = countedRow(screen, row);
        // Hidden rows and rows in any other colour are left alone, so a repair costs traffic for
        // the failed rows only.
        if (!box || box->BackColor() != kRowFailed)
            continue;
        // This row is computed from two calibration values, so it bypasses ParameterRead.
        if (id == FormId::CorvSetup && row == kProbeCalRow) {
            readSwitchProbeRow(screen);
            continue;
        }
        const ParamLabel* label = screen.labParameter(row);
        // The first repair reads this row like the others; only after the user has answered Yes is
        // the brand taken straight from the register.
        if (retryPass && label && label->Caption().toUpper().startsWith(QLatin1String("COMPANY"))) {
            // The brand code is the high byte of register 0.
            if (ReadRegisters(shell().glDeviceID, 0, 1)) {
                // The cast keeps the byte within 0 to 255 before it is widened, so 0xC8 becomes
                // 200 and not -56.
                int32_t value = uint8_t(core().gbyRxBuf[3]);
                if (ParameterUpdate(row, value, kInfoMenu, screen))
                    box->setBackColor(kRowOk);
            }
            continue;
        }
        ParameterRead(row, row, menuNo, screen, oldAmp);
    }
}

// Must look at the same rows as repairRows. A failed row counted here but skipped there would
// bring the question back after every Yes.
bool SetupFormsOpener::hasFailedRows(FormId id, ParameterScreen& screen) const
{
    for (int row = 0; row <= LastCheckedRow(id); ++row) {
        const ParamComboBox* box = countedRow(screen, row);
        if (box && box->BackColor() == kRowFailed)
            return true;
    }
    return false;
}

// Returns false when no model is found or the user cancels. True means that the pass reached its
// end, even if a window could not be opened or failed rows were accepted with No.
bool SetupFormsOpener::OpenSetupForms(bool blReadData)
{
    ShellState& sh = shell();
    // A reference, so the second ModelCode test sees what the identification stored.
    DeviceIdentity& id = sh.identity;

    // 1, 2. Panel 1 cleared; the model identified, or the table of the unit's identity (with
    // the sonar-series layout of its transducer) selected again.
    StatusSink::instance().setPanelText(kPanelStatus, QString());
    if (id.ModelCode < 0) {
        UnitIdentification::instance().readAmpModel(sh.glDeviceID);
    } else {
        // The windows kept open keep their rows and the values they show.
        const OpenScreenRows open = OpenScreenRows::keep();
        SelectRowsTableFor(RowsIdentityNow(-1.0f));
        open.afterTableSelectedAgain();
    }

    // 3. No model: no window is touched.
    if (id.ModelCode < 0) {
        ShowStatus(0, QStringLiteral("Read model failed."));
        return false;
    }
    // 5, 6.
    int progress = 0;
    // Turns false when the first question hides the bar; later slots still count but no longer
    // touch it.
    bool progressShown = true;
    view_.showProgressBar(progress, kProgressMax);
    closeOpenSetupWindows();

    // 7. The slots in order.
    const QString question = RetryQuestion();
    for (const int16_t menuNo : sh.giSettingFormNos) {
        // Counted before the slot is looked up, so a slot without a window also moves the bar: the
        // third slot sets 1500.
        progress += kProgressStep;
        if (progressShown)
            view_.setProgressValue(progress);
        const std::optional<FormId> form = WindowOfSlot(menuNo, id.ModelCode, sh.gbyAccessPriority);
        if (!form)
            continue;
        ParameterScreen* screen = SetupFormWindows::instance().openSetupForm(*form);
        if (!screen) {
            // A window that cannot be opened is passed over, as a failing step would be.
            ShowStatus(0, QStringLiteral("A set-up window (%1) could not be opened.").arg(menuNo));
            continue;
        }
        if (!blReadData)
            continue;
        // Lives until the end of this slot's turn and so spans the read, the repairs and the
        // questions.
        const ScreenInUse inUse(*screen);
        readWindow(*form, *screen);
        repairRows(*form, menuNo, *screen, false);
        // There is no limit on retries: the loop ends when no failed row is left, or by No or
        // Cancel.
        while (hasFailedRows(*form, *screen)) {
            if (progressShown) {
                view_.hideProgressBar();
                progressShown = false;
            }
            const Prompts::Result answer = Prompts::instance().message(
                question, Prompts::YesNoCancel, Prompts::Information, screen->Caption() + QStringLiteral(" - Error Reading"));
            if (answer == Prompts::Cancel) {
                closeAfterCancel();
                return false;
            }
            // Any answer other than Yes or Cancel counts as No: the failed rows stay as they are
            // and the next slot follows.
            if (answer != Prompts::Yes)
                break;
            repairRows(*form, menuNo, *screen, true);
        }
    }

    // 8.
    view_.hideProgressBar();
    ShowStatus(0, QStringLiteral("All forms were opened."));
    return true;
}

} // namespace vz
