/*
 * Keeps one sensor selection in step between the unit's register, the shared shell state and the
 * windows that show it. A read goes from the register into the shell state, then into the caller's
 * list and, for a set-up screen, its table cells. A change goes the other way: the register is
 * written first, and only after that succeeds are the other open windows read again, the calling
 * screen last. The overloads that take a screen look up its row and may refuse it before they pass
 * on to the shared versions. A separate helper passes edited values on to the diagnostics window.
 */
#include "shell/SensorNumber.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/RegisterMap.h"
#include "shell/LaterServices.h"
#include "core/ShellState.h"

namespace vz {

namespace {

constexpr int kTxSetupWindow = 2;
constexpr int kTrackingWindow = 3;
constexpr int kFactoryWindow = 4;
constexpr int kDiagnosticsWindow = 5;
constexpr int kInfoWindow = 10;

// The table cells of the caller's row keep the index as the value read and confirmed.
void StoreIndex(const SensorNoCaller& caller, int index)
{
    // The main window's list has no row in the parameter table, so there is nothing to store for
    // it.
    if (!caller.screen)
        return;
    ParamTable& table = params().gvParamTable;
    table.set(caller.menuNo, caller.row, ParamColumn::WorkingValue, ParamCell(index));
    table.set(caller.menuNo, caller.row, ParamColumn::ConfirmedValue, ParamCell(index));
}

void Fail(const SensorNoCaller& caller, const QString& text)
{
    // The list keeps its previous selection on failure; only its colour and the status text
    // change.
    ShowStatus(0, text);
    caller.list.setBackColor(kRowFailed);
}

bool IsOpen(int window)
{
    return shell().gFormOpen[size_t(window)] != 0;
}

// A set-up screen read again through its Read All.
void ReadAllOf(FormId form)
{
    if (auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(form)))
        screen->cmdFunction_Click(0);
}

}  // namespace

bool ReadSensorNo(const SensorNoCaller& caller)
{
    if (!ReadRegistersRetry(shell().glDeviceID, RegSensorNo, 1, 3, GetRetryWait())) {
        Fail(caller, QStringLiteral("Read SensorNo failed."));
        return false;
    }
    const QByteArray& rx = core().gbyRxBuf;
    const int32_t n = MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
    // Both copies take the number before the range check below, so they hold what the unit
    // reported even when the list cannot show it.
    shell().identity.SensorNo = n;
    SetSelectedSensorNo(n);
    // Sensor numbers start at 1 and list entries at 0: 2 selects entry 1, while 0 and 1 both
    // select entry 0. In a list of two entries, 3 gives index 2 and is refused.
    const int index = n >= 1 ? n - 1 : 0;
    if (index >= caller.list.ListCount()) {
        Fail(caller, QStringLiteral("SensorNo is invalid."));
        return false;
    }
    StoreIndex(caller, index);
    caller.list.setListIndex(index);
    caller.list.setBackColor(kRowOk);
    return true;
}

bool ReadSensorNo(ParameterScreen& screen, int menuNo, int row)
{
    ParamComboBox* list = screen.cboParameter(row);
    if (!list || RefuseRowNotKnown(menuNo, row, *list, shell().identity.oldAmpSoftVer, RowAccess::Read))
        return false;
    return ReadSensorNo(SensorNoCaller{*list, &screen, menuNo, row});
}

bool ChangeSensorNo(const SensorNoCaller& caller, int listIndex)
{
    if (!WriteRegisterRetry(shell().glDeviceID, RegSensorNo, listIndex + 1, 3, GetRetryWait())) {
        Fail(caller, QStringLiteral("Change SensorNo failed."));
        return false;
    }
    // Recorded before the windows are read again, so code run by those reads finds the new number.
    SetSelectedSensorNo(listIndex + 1);

    // The other open windows show the other sensor now; the caller comes last.
    const int menu = caller.menuNo;
    if (IsOpen(kTxSetupWindow) && menu != kTxSetupWindow)
        ReadAllOf(FormId::TxSetup);
    if (IsOpen(kTrackingWindow) && menu != kTrackingWindow)
        ReadAllOf(FormId::Track);
    if (IsOpen(kFactoryWindow) && menu != kFactoryWindow)
        ReadAllOf(FormId::Factory);
    if (IsOpen(kDiagnosticsWindow) && menu != kDiagnosticsWindow)
        DiagnosticsWindow::instance().selectSensorIndex(listIndex);
    // Unlike the windows above, Info is reread without comparing it with the caller's menu.
    if (IsOpen(kInfoWindow))
        SetupScreens::instance().rereadInfoBlocks();

    ShowStatus(0, QStringLiteral("Sensor No. Changed successfully."));
    caller.list.setBackColor(kRowOk);
    if (caller.screen) {
        // The cells are set before the screen's own Read All runs; for the diagnostics window this
        // store is the whole update.
        StoreIndex(caller, listIndex);
        if (menu != kDiagnosticsWindow)
            caller.screen->cmdFunction_Click(0);
    }
    return true;
}

bool ChangeSensorNo(ParameterScreen& screen, int menuNo, int row, int listIndex)
{
    ParamComboBox* list = screen.cboParameter(row);
    if (!list || RefuseRowNotKnown(menuNo, row, *list, shell().identity.oldAmpSoftVer, RowAccess::Write))
        return false;
    return ChangeSensorNo(SensorNoCaller{*list, &screen, menuNo, row}, listIndex);
}

void SetSelectedSensorNo(int32_t sensorNo)
{
    shell().glSelectedSensorNo = sensorNo;
}

int32_t GetSelectedSensorNo()
{
    return shell().glSelectedSensorNo;
}

void UpdateDiagnosticsValue(int /*row*/, const QString& label, const QString& value)
{
    if (!IsOpen(kDiagnosticsWindow))
        return;
    DiagnosticsWindow& diagnostics = DiagnosticsWindow::instance();
    for (int t = 0; t <= 2; ++t) {
        QString chosen = diagnostics.extraValueChooserText(t);
        const qsizetype colon = chosen.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            chosen.truncate(colon);
        // "Gain: 5" is compared as "Gain". The label itself is not trimmed, and only the first
        // matching box takes the value.
        if (chosen.trimmed() == label) {
            diagnostics.setExtraValueText(t, value);
            break;
        }
    }
    // This runs whether or not a box matched. "0.25" gives 250; when the rounding yields no
    // number, the threshold stays as it was.
    if (label == QStringLiteral("Threshold")) {
        // The value as Val() reads it ("." the only decimal mark), in thousandths.
        if (const std::optional<int32_t> threshold = RoundToLong(LeadingNumber(value) * 1000.0))
            diagnostics.setThreshold(*threshold);
    }
}

}  // namespace vz
