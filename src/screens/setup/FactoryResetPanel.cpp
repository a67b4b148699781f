// The Factory screen's reset and calibration panel: its buttons as loaded and as arranged per
// model and level, which can be used and seen, the logged extremes Reset LOG writes, and the
// temperature trim of button 3.

#include "screens/setup/SetupLogic.h"


namespace vz {

// Works out, as plain data, how the four panel buttons stand and what the log reset and
// temperature trim address. The loaded layout is the base: the arrangement starts from it and
// changes it by model and access level, so whatever a branch leaves alone keeps its loaded value.
// Being usable and being seen are separate tests, and a button marked visible may still lie
// outside the frame. Nothing here keeps state between calls.
ResetPanelLayout ResetPanelAsLoaded()
{
    ResetPanelLayout layout;
    layout.captions[0] = QStringLiteral("Reset Transmitter");
    layout.captions[1] = QStringLiteral("Reset Transducer");
    layout.captions[2] = QStringLiteral("Reset LOG");
    layout.captions[3] = QStringLiteral("Temp Trim");
    for (bool& e : layout.enabled)
        e = true;
    return layout;
}

ResetPanelLayout ArrangeResetPanel(int32_t model, int access, bool oldMap, bool remote, bool smartTdr)
{
    ResetPanelLayout layout = ResetPanelAsLoaded();
    layout.captions[1] = QStringLiteral("Sensor Reset");
    for (int i = 0; i < 4; ++i)
        layout.enabled[i] = access >= 2 && ResetButtonUsable(i, oldMap);
    layout.visible[0] = false;
    layout.visible[1] = false;
    // Buttons 2 and 3 keep their visible flag here, but in the loaded frame of 1080 they do not
    // fit: button 2 would end at 1080 + 405 = 1485.
    if (access < 2)
        return layout;
    layout.visible[1] = true;
    if (IsSwitchModel(model)) {
        if (remote) {
            layout.frameHeight = 2040;
            layout.frameTop = 5520;
        } else {
            layout.frameHeight = 1550;
            layout.frameTop = 6000;
            // The negative top puts button 0 above the frame; button 3 ends at 1080 + 405 = 1485,
            // inside 1550.
            const int tops[4] = {-500, 120, 600, 1080};
            for (int i = 0; i < 4; ++i)
                layout.tops[i] = tops[i];
        }
        layout.captions[1] = QStringLiteral("Reset Sensor");
    } else if (model == 2) {
        layout.visible[0] = true;
        layout.captions[0] = QStringLiteral("Reset Unit");
        layout.tops[0] = layout.tops[1];
        layout.visible[1] = false;
    } else if (model == 11) {
        if (smartTdr) {
            layout.captions[1] = QStringLiteral("Unit Reset");
        } else {
            layout.visible[0] = true;
            layout.captions[1] = QStringLiteral("Sensor Reset");
        }
        layout.captions[0] = QStringLiteral("Amp Reset");
        layout.visible[2] = true;
        layout.captions[2] = QStringLiteral("Cal Cable");
        // Tall enough for button 2 (1485) but not for button 3, which would end at 1965 and so
        // stays unseen.
        layout.frameHeight = 1550;
        layout.frameTop = 6000;
    }
    return layout;
}

bool ResetButtonUsable(int index, bool oldMap)
{
    return index >= 0 && index <= 3 && (!oldMap || index == 1);
}

bool ResetButtonSeen(const ResetPanelLayout& layout, int index)
{
    return index >= 0 && index <= 3 && layout.visible[index] && layout.tops[index] >= 0
           && layout.tops[index] + kResetButtonHeight <= layout.frameHeight;
}

std::vector<LogExtreme> ResetLogPlan(int32_t model, bool remote)
{
    // Models 20 and 26 keep base 400 even when not remote. ProbMin is thus register 45 on a local
    // model 22 and 445 on model 26.
    const int32_t base = (model >= 21 && model <= 25 && !remote) ? 0 : 400;
    return {{QStringLiteral("ProbMin"), base + 45, 65535},
            {QStringLiteral("RefMin"), base + 47, 65535},
            {QStringLiteral("ProbMax"), base + 46, 0},
            {QStringLiteral("RefMax"), base + 48, 0}};
}

QString ResetLogFailureText(const QStringList& failedNames)
{
    return QStringLiteral("Reset LOG failed on ") + failedNames.join(QLatin1Char(';')) + QStringLiteral(".");
}

int32_t TempTrimRegister(bool remote)
{
    return remote ? 434 : 34;
}

int TempTrimKind(int32_t model)
{
    // Model 20 is a switch model too, yet falls through to 0.
    if (model == 21 || model == 26)
        return 1;
    if (model >= 22 && model <= 25)
        return 2;
    return 0;
}

}  // namespace vz
