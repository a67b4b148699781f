#pragma once

// The advanced functions window's rules without widgets: the button table and its enabling,
// the click frame, pause and unpause of the current device, the pause-state decode and the
// search over the device-ID list, AutoTrim, restarts, resets, the output-current and
// temperature trims, the paused-device list with its heights, and the close-time offer to
// unpause. The window (frmAdvFunctions) implements AdvFunctionsView and forwards its events.
//
// Every command acts on glDeviceID, the selected entry of the main window's device-ID list;
// the pause states live in column 1 of glDeviceIdTable, one row per list entry.

#include <QString>

#include <optional>

#include <array>
#include <cstdint>

namespace vz::service {

// Buttons: cmdAdvFunctions(0) to (10), then cmdResetAmp.
enum AdvButton : int {
    kBtnPause = 0,
    kBtnTrim2 = 1,
    kBtnAutoTrim = 2,
    kBtnTrim = 3,
    kBtnTempTrim = 4,
    kBtnRestartAmp = 5,
    kBtnRestart1 = 6,
    kBtnRestart2 = 7,
    kBtnRestart3 = 8,
    kBtnSensorReset = 9,
    kBtnSearch = 10,
    kBtnResetAmp = 11,
};
inline constexpr int kAdvButtonCount = 12;
inline constexpr int kAdvWindowNumber = 29;

// Message line colour codes and their colours (0x00BBGGRR; the neutral one is a system colour).
enum AdvColourCode : int { kMsgSuccess = 0, kMsgFailure = 1, kMsgNeutral = 2 };
inline constexpr uint32_t kAdvSuccessColour = 0x00404000;
inline constexpr uint32_t kAdvFailureColour = 0x000000C0;
inline constexpr uint32_t kAdvNeutralColour = 0x80000001;

struct AdvButtonDef {
    const char* caption;  // design caption
    const char* toolTip;
    int32_t code;         // the command code carried in the tag (buttons 5 to 8); -1 none
};
const std::array<AdvButtonDef, kAdvButtonCount>& AdvButtonTable();

// Pause states of glDeviceIdTable column 1, decoded from register 113: bit 14 first, then 13,
// then 15; none set gives 0.
int32_t DecodePauseStatus(uint16_t reg113);
// " is paused by software." and the like; empty for 0.
QString PausedStateText(int32_t state);

// The heights (twips) of the window and its status box for a list of n paused devices.
inline constexpr int kAdvFormHeight = 4920;
inline constexpr int kAdvStatusHeight = 345;
inline constexpr int kAdvHeightStep = 195;

// One row of the output-current trim table.
struct CurrentTrimRow {
    uint16_t reg;
    float entryLow;
    float entryHigh;
    const char* entryLowText;
    const char* entryHighText;
    float windowLow;     // the input default and the low end of the target window
    double windowHigh;
    int32_t dataLow;
    int32_t dataHigh;
    int32_t dataDefault;
};
// mode 4 or 20, index the clicked button (3 first output, 1 second output).
CurrentTrimRow CurrentTrimRowFor(int mode, int index);
// Trim counts for an entry: (entry - target) x 1000 / 0.25, halves to even.
int32_t CurrentTrimCounts(const CurrentTrimRow& row, float entry);

inline constexpr float kTempEntryLow = -55.0f;
inline constexpr float kTempEntryHigh = 125.0f;
inline constexpr int32_t kTempDataLow = 3200;
inline constexpr int32_t kTempDataHigh = 3500;
inline constexpr int32_t kTempDataDefault = 3360;
inline constexpr double kTempTrimGain = 1.18654;
// The correction in trim counts for an entry in degrees C against the unit's raw temperature
// (tenths of a kelvin): (entry x 10 + 2732 - raw) x 1.18654, halves to even.
int32_t TempTrimCorrection(float entryC, int32_t raw);

// What the window shows; the logic keeps the state and pushes every change.
class AdvFunctionsView {
public:
    virtual ~AdvFunctionsView();
    virtual void setCaption(int button, const QString& caption) = 0;
    virtual void setButtonEnabled(int button, bool enabled) = 0;
    virtual void setUpDownEnabled(int index, bool enabled) = 0;
    virtual void setUpDownToolTip(int index, const QString& tip) = 0;
    virtual void setResetAmpVisible(bool visible) = 0;
    virtual void setMessage(const QString& text, uint32_t colour) = 0;
    virtual void setPauseStatus(const QString& text) = 0;
    virtual void setHeights(int formTwips, int statusTwips) = 0;
};

class AdvFunctions {
public:
    explicit AdvFunctions(AdvFunctionsView& view);

    // Every activation: gFormOpen(29), captions by model, buttons enabled.
    void Form_Activate();
    // True cancels the close (an operation runs); otherwise offers the unpause first.
    bool Form_QueryUnload();
    void Form_Unload();
    // Another unit is identified while the window is open: the message, the pause list, the
    // captions and the buttons become the new unit's, as a fresh activation makes them. While
    // an operation runs nothing changes.
    void unitIdentified();

    void cmdAdvFunctions_Click(int index);
    void cmdResetAmp_Click();
    void udCurrentTrim_UpClick(int index);
    void udCurrentTrim_DownClick(int index);

    bool PauseStatusB4CloseForm();
    QString pausedDeviceMsg();
    void appendPauseStatus(const QString& text);

    // Button 9 is enabled: no operation runs.
    bool idle() const { return enabled_[kBtnSensorReset]; }

    bool mATrim(int mode, int index);
    bool TempTrim(int index);
    // The entry of up to three input boxes, asked again while it is not a number or lies outside
    // low..high. Nothing when it is empty (the trim is cancelled) or still not a number after
    // the third box (refused); either is said in the message box.
    std::optional<float> inputTrimValue(float low, float high, const QString& defaultText, int index,
                                        const QString& prompt);

    // State as shown (tests and the window read it).
    QString caption(int button) const { return captions_[size_t(button)]; }
    bool buttonEnabled(int button) const { return enabled_[size_t(button)]; }
    QString message() const { return message_; }
    int messageCode() const { return messageCode_; }
    QString pauseStatus() const { return pauseStatus_; }
    bool resetAmpVisible() const { return resetAmpVisible_; }
    bool formEnabled() const { return formEnabled_; }
    int formHeight() const { return formHeight_; }
    int statusHeight() const { return statusHeight_; }
    bool upDownEnabled(int index) const { return upDownEnabled_[size_t(index)]; }

private:
    void showAdvMsg(const QString& text, int colourCode);
    void enableAdvButtons(bool flag);
    void setCaption(int button, const QString& text);
    void setEnabled(int button, bool flag);
    void setUpDown(int index, bool flag);
    void setPauseStatus(const QString& text);
    bool searchPausedDevices();
    void pauseOrUnpause();
    void autoTrim();
    void restart(int index);
    int currentRow() const;
    int32_t currentState() const;
    void setCurrentState(int32_t state);
    int32_t operationWait() const;

    AdvFunctionsView& view_;
    std::array<QString, kAdvButtonCount> captions_;
    std::array<bool, kAdvButtonCount> enabled_{};
    std::array<bool, 2> upDownEnabled_{};
    bool resetAmpVisible_ = false;
    bool formEnabled_ = true;
    bool afterOwnPrompt_ = false;  // a message or input box of the window has closed since its last activation
    QString message_;
    int messageCode_ = kMsgNeutral;
    QString pauseStatus_;
    int formHeight_ = kAdvFormHeight;
    int statusHeight_ = kAdvStatusHeight;
    int32_t unlistedState_ = 0;  // the state of a device while no list entry is selected
    int32_t unlistedDevice_ = 0; // that device
};

}  // namespace vz::service
