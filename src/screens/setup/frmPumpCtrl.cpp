/*
 * Shows the pump rows of a menu and reads them from the unit. readRows takes the first four rows
 * as one block, then two runs of rows one after the other, pausing between the transfers. A double
 * click on one of the two bit-word rows opens a BitSwitchEditor on the value the row shows.
 */
#include "screens/setup/frmPumpCtrl.h"

#include "params/ParameterIO.h"
#include "platform/system/Waiter.h"
#include "screens/setup/BitSwitchEditor.h"
#include "screens/setup/SetupLogic.h"
#include "core/ShellState.h"

#include <cmath>

namespace vz {

frmPumpCtrl::frmPumpCtrl(QWidget* parent)
    : SetupScreenFrame({kMenuPumpCtrl, kRows, QStringLiteral("Pump Control"), std::nullopt, kMenuPumpCtrl,
                        kMenuPumpCtrl, true},
                       {false, false}, parent)
{
    showRowsByAddress(0, kRows - 1);
    resize(470, 600);
}

frmPumpCtrl::~frmPumpCtrl() = default;

void frmPumpCtrl::loadParameters(int32_t /*lModelNo*/)
{
    showRowsByAddress(0, kRows - 1);
}

void frmPumpCtrl::onActivate()
{
    for (int r = 0; r < kRows; ++r)
        lockRowByLevel(r, [](int level) { return level >= 1; });
}

void frmPumpCtrl::readRows()
{
    const bool old = oldMapInUse();
    // Four registers from 8 fill rows 0 to 3; a failed transfer is reported and the next one still
    // runs.
    if (!BlockRead(4, 4, 8, 0, kMenuPumpCtrl, *this, old))
        ShowUnableToRead();
    WaitMs(100);
    if (!ParameterRead(4, 7, kMenuPumpCtrl, *this, old))
        ShowUnableToRead();
    WaitMs(100);
    if (!ParameterRead(8, 10, kMenuPumpCtrl, *this, old))
        ShowUnableToRead();
}

void frmPumpCtrl::afterDoubleClickRead(int index, bool /*readOk*/)
{
    // The editor opens whatever the read gave, with the row's current text.
    if (index == kAdvCtrlsRow || index == kDirFlagsRow)
        openEditor(index);
}

void frmPumpCtrl::openEditor(int row)
{
    // Empty text converts to 0, so the editor then opens with no bit set.
    const int64_t word = std::llround(cboParameter(row)->Text().trimmed().toDouble());
    BitSwitchEditor editor(row == kDirFlagsRow ? PumpDirFlagsDef() : PumpAdvCtrlsDef(), *this, kMenuPumpCtrl, row,
                           word, this);
    editor.runAt(QPoint(geometry().right(), geometry().top() + 100 / 15), editorRunner);
}

}  // namespace vz
