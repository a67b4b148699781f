// The window's layout per mode and device family: tank mode, the transmitters' view, and the
// switch view's arrangement (its own class does the rest).

#include "diagnostics/DiagnosticsLogic.h"

#include "diagnostics/DiagLogicSupport.h"

namespace vz::diag {

using namespace detail;

// ---- Mode and device-type view

void DiagnosticsLogic::togMode_Click(bool pressed)
{
    // The tag names the mode now in force, the caption the one that the next press brings.
    controls_.modeTag = pressed ? QStringLiteral("Tank") : QStringLiteral("Normal");
    controls_.modeCaption = pressed ? QStringLiteral("Normal Mode") : QStringLiteral("Tank Mode");
    // Set before setDeviceTypeView, because applyModeLayout chooses its geometry from byTankMode.
    byTankMode = pressed ? 1 : 0;
    controls_.tankMode = byTankMode;
    setDeviceTypeView();
    // The current selections are applied again, unchanged, once the new mode is in place.
    cboDistScale_Click(controls_.distScaleIndex);
    if (controls_.echoDisplayIndex >= 0)
        cboEchoDisp_Change(controls_.echoDisplayIndex);
    // The picture is drawn anew in the mode's geometry.
    echoScene_.clear();
    changed();
}

// Sets only the positions of the rows, the window size and the log button; box widths and heights
// are left to setDeviceTypeView.
void DiagnosticsLogic::applyModeLayout()
{
    const ModeLayout layout = ModeLayoutFor(byTankMode == 1);
    for (int i = 0; i < kLiveRows; ++i) {
        controls_.rowPlaces[size_t(i)].label = layout.rowLabel[size_t(i)];
        controls_.rowPlaces[size_t(i)].box = layout.rowBox[size_t(i)];
    }
    controls_.clientSizeTw = QSizeF(layout.clientWidth, layout.clientHeight);
    controls_.togLogAt = layout.togLog;
}

// Applies the mode's geometry, then either restores every transmitter setting that a switch view
// may have changed or hands over to the switch's own arrangement.
void DiagnosticsLogic::setDeviceTypeView()
{
    const int32_t model = Model();
    applyModeLayout();
    controls_.analogScaleTops[0] = 2160;
    controls_.analogScaleTops[4] = 400;

    if (!IsSwitchModel(model)) {
        controls_.switchView = false;
        controls_.engineeringView = false;
        controls_.echoControlsVisible = true;
        controls_.echoViewVisible = true;
        controls_.thirdSelectorVisible = true;
        controls_.analogMidScale = true;
        controls_.analogLabel1Colour = kWhite;
        controls_.analogScaleLabels = {QStringLiteral("4mA"), QStringLiteral("8mA"), QStringLiteral("12mA"),
                                       QStringLiteral("16mA"), QStringLiteral("20mA")};
        controls_.analogScaleTops[1] = 1740;
        for (int i = 0; i < kLiveRows; ++i) {
            // Changing the mode while the flow view is pressed also comes through here, so the
            // wide boxes of 1020 must be kept instead of falling back to 822.44.
            controls_.rowPlaces[size_t(i)].boxWidth = flow_.pressed() ? kFlowViewBoxWidth : 822.44;
            controls_.rowPlaces[size_t(i)].height = 330;
        }
        // Undo the engineering view's colours.
        controls_.engineeringColours = {};
        // The window applies the layout only when this number changes; without the step the
        // settings above would not show.
        ++controls_.layoutVersion;
        changed();
        return;
    }

    switch_.arrange();
}

void DiagnosticsLogic::cboValueKind_Click(int listIndex)
{
    // An index of -1, meaning no selection, or one past the end is ignored: with three kinds, 0 to
    // 2 pass.
    if (listIndex < 0 || listIndex >= controls_.valueKinds.size())
        return;
    controls_.valueKindIndex = listIndex;
    // The chosen text takes the same path as a change of box 0, after the index has been stored.
    cboParameter2_Change(0, controls_.valueKinds[listIndex]);
    changed();
}

}  // namespace vz::diag
