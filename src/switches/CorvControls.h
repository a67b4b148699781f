#pragma once

// The switch set-up window's controls as data: the rows' places, the frames, the lamp panel and
// the command buttons, in twips relative to the frame a row lies in. The logic changes them and
// the window paints them.

#include <QString>

#include <array>
#include <cstdint>

namespace vz::sw {

inline constexpr int kMenu = 0;
inline constexpr int kRows = 37;     // rows 0 to 36; 31 to 36 lie in a frame that is never shown
inline constexpr int kRawRows = 35;  // lRawValue(0 To 34)

// Fill colours of the lamps.
inline constexpr uint32_t kLampWhite = 0x00FFFFFF;
inline constexpr uint32_t kLampRed = 0x000000FF;

// Texts of the row Tags (the edit state of a row).
inline const QString kTagPressed = QStringLiteral("Pressed");
inline const QString kTagChanged = QStringLiteral("Changed");

// The frames that hold the rows.
enum class Frame { Sw, Delay, Disp, Log, Other, Hidden };
Frame FrameOfRow(int row);

struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    friend bool operator==(const Place&, const Place&) = default;
};

struct RowPlace {
    Place label;
    Place combo;
};

struct CommandButton {
    QString caption;
    QString toolTip;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = true;
    bool enabled = true;
};

// Everything of the window that is not a row's value: what the window paints.
struct CorvControls {
    std::array<RowPlace, kRows> rows{};
    int frameLogTop = 3960;
    int frameOtherTop = 4920;
    bool frameLogVisible = false;
    bool frameOtherVisible = false;
    bool frameLogAtBack = false;
    bool imageAllVisible = true;           // the lamp panel frameImageAll
    std::array<bool, 8> lampVisible{};     // shapeSw(0..7): a visible lamp is lit
    uint32_t lampFill = kLampWhite;
    CommandButton cmdRead;                 // cmdFunction(0) "Read All Parameters"
    CommandButton cmdWrite;                // cmdFunction(1), never shown
    CommandButton cmdCorvCalibrat;
    CommandButton cmdLoadDefaults;
    CommandButton cmdResetLog;
    CommandButton cmdAutoset;
    CommandButton cmdReCalAppParams;
    CommandButton imageShow;
    CommandButton imageHide;
    int windowHeight = 0;
};

// The captions of the lamps above and below frame i (0 to 3).
inline const std::array<QString, 8> kLampCaptions{QStringLiteral("Hi"),  QStringLiteral("Lo"),
                                                  QStringLiteral("FSH"), QStringLiteral("FSL"),
                                                  QStringLiteral("Cal"), QStringLiteral("Off"),
                                                  QStringLiteral("Test"), QStringLiteral("Off")};

// Design places of the frames (twips, window coordinates).
inline constexpr int kFrameSwTop = -150;
inline constexpr int kFrameSwHeight = 3130;
inline constexpr int kFrameLogHeight = 1095;
inline constexpr int kFrameOtherHeight = 1455;

// The controls as the window is designed: rows, buttons and the window's height.
CorvControls DesignControls();

// The log and other frames with "Reset Log" shown or hidden: the command row and the picture
// button that toggles them move to `top`, and the window's height follows the row.
void ShowLowerFrames(CorvControls& c, bool shown, int top);

}  // namespace vz::sw
