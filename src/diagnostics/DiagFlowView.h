#pragma once

// A flow transmitter's view in the diagnostics window (model 8): "View Flow" turns rows 0 and 8
// to 11 into the flow panel (head, clock, flow, total, master total) with wider value boxes, the
// tick fills them; "Tot Log" asks for a file and writes a totaliser record at the end of every
// tick until it is released, the window closes or a record cannot be written.
//
// What the view needs of the window goes through FlowViewHost.

#include "diagnostics/DiagControls.h"
#include "diagnostics/DiagRules.h"
#include "flowmeter/TotaliserLog.h"

#include <QObject>

#include <optional>

namespace vz::diag {

// The flow view's value boxes: wide enough for a master totaliser such as "2535.3128".
inline constexpr double kFlowViewBoxWidth = 1020;

// What the flow view asks of the window.
class FlowViewHost {
public:
    virtual ~FlowViewHost();
    virtual ParameterScreen& flowScreen() = 0;
    virtual void flowChanged() = 0;
    // The window has been unloaded (a wait let the user close it).
    virtual bool flowHostUnloaded() const = 0;
};

class DiagFlowView final : public QObject {
public:
    DiagFlowView(DiagControls& controls, FlowViewHost& host);

    // "View Flow" pressed or released from the window.
    void togStrevix_Click(bool pressed);
    // "Tot Log" pressed (asks for the file and starts the log) or released (stops it).
    void togTotLog_Click(bool pressed);
    // The window is unloaded: both toggles go up, the log is closed, the rows go back to the
    // level view.
    void unload();

    // ---- The tick
    // The flow panel's rows read and shown; the flow of the record when it was read. Nothing
    // when the window went away meanwhile.
    std::optional<double> readPanel();
    // The head row from the live block's reply (low point less distance).
    void showHead(const LiveBlockPlan& plan);
    // A totaliser record at the tick's end, while the log runs (`head` in register units); a
    // record that cannot be written ends the log. False when the window went away meanwhile.
    bool logPoll(double head);

    bool pressed() const { return viewFlow_; }
    const TotaliserLog& totaliserLog() const { return totLog_; }

private:
    // Stops the totaliser log and lets its toggle go; panel 1 keeps its text.
    void releaseTotLog();
    void changed() { host_.flowChanged(); }

    DiagControls& controls_;
    FlowViewHost& host_;
    bool viewFlow_ = false;          // togStrevix pressed
    TotaliserLog totLog_;
};

}  // namespace vz::diag
