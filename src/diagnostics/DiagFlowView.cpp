// The flow transmitter's view (model 8): the head and the flow panel's rows in the tick, and
// the "View Flow" and "Tot Log" toggles.

#include "diagnostics/DiagnosticsLogic.h"

#include "diagnostics/DiagLogicSupport.h"
#include "core/CoreState.h"
#include "core/DataLogFile.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "diagnostics/MapStore.h"
#include "flowmeter/FlowPanel.h"
#include "params/DeviceList.h"
#include "params/Pause.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/StatusSink.h"
#include "shell/Identification.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/ProgramLog.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

#include <exception>

namespace vz::diag {

using namespace detail;

void DiagnosticsLogic::showHead(const LiveBlockPlan& plan)
{
    // Head = low point - distance, both as the unit sends them, then shown through the row's own
    // factor and resolution like any distance of the row.
    ParamComboBox* row0 = view_.screen().cboParameter(kFlowPanelHeadRow);
    if (!row0)
        return;
    const int32_t lowRaw = ReplyRegister(plan.offset / 2);
    const double distRaw = Table().at(kDiagMenu, kFlowPanelHeadRow, ParamColumn::WorkingValue).toNumber();
    int32_t head = lowRaw - int32_t(distRaw);
    if (head >= 0 && ParameterUpdate(kFlowPanelHeadRow, head, kDiagMenu, view_.screen())) {
        row0->setBackColor(kRowOk);
        return;
    }
    SetStatusPanel(QStringLiteral("Invalid Head."));
    row0->setBackColor(kRowFailed);
}

void DiagnosticsLogic::flowPanelRead(const QPointer<DiagnosticsLogic>& self)
{
    const FlowPanelReading r = ReadFlowPanel();
    if (Gone(self))
        return;
    ParameterScreen& s = view_.screen();
    if (ParamComboBox* box = s.cboParameter(kFlowPanelClockRow)) {
        if (r.clockRead)
            box->setText(r.clockText);
        box->setBackColor(r.clockRead ? kRowOk : kRowFailed);
    }
    const std::array<std::pair<int, QString>, 3> rows{{{kFlowPanelFlowRow, r.flowText},
                                                       {kFlowPanelTotalRow, r.totalText},
                                                       {kFlowPanelMasterTotalRow, r.masterTotalText}}};
    for (const auto& [row, text] : rows) {
        ParamComboBox* box = s.cboParameter(row);
        if (!box)
            continue;
        if (r.recordRead)
            box->setText(text);
        box->setBackColor(r.recordRead ? kRowOk : kRowFailed);
    }
    if (r.recordRead)
        FlowNow = r.record.newFlow;
}

void DiagnosticsLogic::togStrevix_Click(bool pressed)
{
    viewFlow_ = pressed;
    // Only a flow transmitter's table has these rows.
    if (Model() == 8)
        ApplyFlowPanelView(pressed);
    controls_.viewFlowPressed = pressed;
    controls_.viewFlowCaption = pressed ? QStringLiteral("Hide Flow") : QStringLiteral("Show Flow");
    // The rows keep the window's 8-point font in both views; the flow view widens the boxes.
    if (!controls_.switchView) {
        for (int i = 0; i < kLiveRows; ++i)
            controls_.rowPlaces[size_t(i)].boxWidth = pressed ? kFlowViewBoxWidth : 822.44;
        ++controls_.layoutVersion;
    }
    if (Model() == 8) {
        for (int row : {kFlowPanelHeadRow, kFlowPanelClockRow, kFlowPanelFlowRow, kFlowPanelTotalRow,
                        kFlowPanelMasterTotalRow}) {
            if (ParamLabel* label = view_.screen().labParameter(row))
                label->setCaption(FlowPanelRowCaption(row));
        }
    }
    changed();
}

void DiagnosticsLogic::togTotLog_Click(bool pressed)
{
    SetStatusPanel(QString());
    if (!pressed) {
        releaseTotLog();
        return;
    }
    controls_.totLogPressed = true;
    controls_.totLogCaption = QStringLiteral("Logging ...");
    changed();
    QPointer<DiagnosticsLogic> self(this);
    const bool started = totLog_.start(Prompts::instance());
    if (self.isNull())
        return;
    // A start that failed, or one that ended after the window was closed, lets the toggle go.
    if (!started || unloaded_)
        releaseTotLog();
}

void DiagnosticsLogic::releaseTotLog()
{
    totLog_.stop();
    controls_.totLogPressed = false;
    controls_.totLogCaption = QStringLiteral("Tot Log");
    changed();
}

}  // namespace vz::diag
