// The flow transmitter's view (model 8): the head and the flow panel's rows in the tick, and
// the "View Flow" and "Tot Log" toggles.

#include "diagnostics/DiagFlowView.h"

#include "core/Status.h"
#include "diagnostics/DiagLogicSupport.h"
#include "flowmeter/FlowPanel.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "platform/windows/Prompts.h"

#include <QPointer>

#include <array>
#include <utility>

namespace vz::diag {

using namespace detail;

FlowViewHost::~FlowViewHost() = default;

DiagFlowView::DiagFlowView(DiagControls& controls, FlowViewHost& host)
    : controls_(controls)
    , host_(host)
{
}

void DiagFlowView::unload()
{
    if (controls_.totLogPressed || totLog_.isLogging()) {
        SetStatusPanel(QString());
        releaseTotLog();
    }
    if (viewFlow_ || Model() == 8)
        togStrevix_Click(false);
}

bool DiagFlowView::logPoll(double head)
{
    if (!totLog_.isLogging())
        return true;
    QPointer<DiagFlowView> self(this);
    const bool written = totLog_.logPollRecord(head);
    if (self.isNull() || host_.flowHostUnloaded())
        return false;
    if (!written)
        releaseTotLog();
    return true;
}

void DiagFlowView::showHead(const LiveBlockPlan& plan)
{
    // Head = low point - distance, both as the unit sends them, then shown through the row's own
    // factor and resolution like any distance of the row.
    ParamComboBox* row0 = host_.flowScreen().cboParameter(kFlowPanelHeadRow);
    if (!row0)
        return;
    const int32_t lowRaw = ReplyRegister(plan.offset / 2);
    const double distRaw = Table().at(kDiagMenu, kFlowPanelHeadRow, ParamColumn::WorkingValue).toNumber();
    int32_t head = lowRaw - int32_t(distRaw);
    if (head >= 0 && ParameterUpdate(kFlowPanelHeadRow, head, kDiagMenu, host_.flowScreen())) {
        row0->setBackColor(kRowOk);
        return;
    }
    SetStatusPanel(QStringLiteral("Invalid Head."));
    row0->setBackColor(kRowFailed);
}

std::optional<double> DiagFlowView::readPanel()
{
    QPointer<DiagFlowView> self(this);
    const FlowPanelReading r = ReadFlowPanel();
    if (self.isNull() || host_.flowHostUnloaded())
        return std::nullopt;
    ParameterScreen& s = host_.flowScreen();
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
        return r.record.newFlow;
    return std::nullopt;
}

void DiagFlowView::togStrevix_Click(bool pressed)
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
            if (ParamLabel* label = host_.flowScreen().labParameter(row))
                label->setCaption(FlowPanelRowCaption(row));
        }
    }
    changed();
}

void DiagFlowView::togTotLog_Click(bool pressed)
{
    SetStatusPanel(QString());
    if (!pressed) {
        releaseTotLog();
        return;
    }
    controls_.totLogPressed = true;
    controls_.totLogCaption = QStringLiteral("Logging ...");
    changed();
    QPointer<DiagFlowView> self(this);
    const bool started = totLog_.start(Prompts::instance());
    if (self.isNull())
        return;
    // A start that failed, or one that ended after the window was closed, lets the toggle go.
    if (!started || host_.flowHostUnloaded())
        releaseTotLog();
}

void DiagFlowView::releaseTotLog()
{
    totLog_.stop();
    controls_.totLogPressed = false;
    controls_.totLogCaption = QStringLiteral("Tot Log");
    changed();
}

}  // namespace vz::diag
