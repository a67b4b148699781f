#pragma once

// The probe logger's settings: the values the window holds from its Load to its Unload, the 35
// keys of section "HDSettings" with their defaults, the Load's reading and the Unload's
// writing, and the checks of every entry box that changes a value. No widgets: the window
// hands box texts in and shows what comes back; messages go to the message log txtMsg, never
// to a box.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace vz {
class SettingsStore;
}

namespace vz::logger {

inline constexpr const char* kHDSettings = "HDSettings";
inline constexpr int kProbeCount = 4;

// The graphic-settings lists (their positions are stored for the two maximum lists).
QStringList UsMinEntries();       // cboUSMin: 0, 20 .. 100, 200 .. 2000
QStringList UsMaxEntries();       // cboUSMax: 20 .. 100, 150, 200 .. 2000
QStringList TempFlowMinEntries(); // cboTempFlowMin: 0 .. 60
QStringList TempFlowMaxEntries(); // cboTempFlowMax: 10 .. 60

// The settings values of the open window. Probe arrays: index 0 to 3 for probes 1 to 4.
struct LoggerValues {
    std::array<double, kProbeCount> TempOS{};
    std::array<double, kProbeCount> uSOS{};
    std::array<double, kProbeCount> uS2OS{};
    double RefTemp = 25;
    double Factor = 0.02;
    double uSDamp = 10;
    double CDamp = 2;
    double TDamp = 5;
    double InputDamp = 4;
    float warningLevel = 0;   // 0 until txtAlarm1's check accepts a value
    float highAlarmLevel = 0; // 0 until txtAlarm2's check accepts a value
    float RWMinUS = 150;
    int32_t logInterval = 1000;
    QString gsFlashFile;
    bool bIsTestPhase = false;
    bool bMoreResolution = false;
    std::array<QString, 6> startTimeText; // year, month, day, hour, minute, second, two digits each
};

// What the Load takes from the store: the texts the boxes show and the values read directly.
// A missing key gives its default; a stored text that cannot be read as its kind gives the
// default too (never part of it) and a line in `problems`.
struct StoredSettings {
    std::array<QString, kProbeCount> tempOffset; // "RedurTempOffset"1..4
    std::array<QString, kProbeCount> usOffset;   // "RedurUsOffset"1..4
    std::array<QString, kProbeCount> us2Offset;  // "RedurUs2Offset"1..4
    std::array<QString, 6> startTime;            // "SDLogStartTimeY" .. "SDLogStartTimeS"
    QString startBlock = QStringLiteral("1");
    QString noOfBlock = QStringLiteral("20");
    QString refTemp = QStringLiteral("25");
    QString factor = QStringLiteral("0.02");
    QString damping = QStringLiteral("10");
    QString alarm1 = QStringLiteral("70");
    QString alarm2 = QStringLiteral("80");
    int maxUs = 5;   // list position of cboUSMax (the entry 150)
    int maxFlow = 1; // list position of cboTempFlowMax (the entry 20)
    QString flashFile;
    int32_t logInterval = 1000;
    double cDamp = 2;
    double tempDamp = 5;
    double inputDamp = 4;
    float rwMinUS = 150;
    bool isTestPhase = false;
    bool moreResolution = false;
    QStringList problems; // "HDSettings" key + what was wrong, one line each
};

// The 35 keys in the order the Load reads them.
QStringList LoadKeyOrder();
// Reads the 35 keys in the Load's order; `now` gives the start-time defaults.
StoredSettings ReadStoredSettings(const SettingsStore& store, const QDateTime& now);

// What the Unload writes besides the values: the block boxes' texts and the lists' positions.
struct UnloadState {
    LoggerValues values;
    QString startBlockText;
    QString noOfBlockText;
    int maxUs = 5;
    int maxFlow = 1;
};
// Writes the settings in the Unload's order and under its conditions; returns the keys written,
// in order. Numbers are written with "." (15 significant digits for doubles, 7 for singles).
QStringList WriteStoredSettings(SettingsStore& store, const UnloadState& state);

// Number texts as the store keeps them.
QString DoubleText(double value);
QString SingleText(float value);

// The day limit of the "Starts from" frame: days of the stored month of the stored two-digit
// year (0 for a month outside 1 to 12).
int DaysOfMonth(const QString& storedMonth, const QString& storedYear);

// An accepted alarm level: the new and the previous level (for drawAlarmLine) and the caption
// of the level's label.
struct AlarmChange {
    float newLevel = 0;
    float oldLevel = 0;
    QString caption;
};

// The entry checks of Part "Logger settings": the values and the message log they change.
class LoggerSettings {
public:
    LoggerValues values;
    QString txtMsg; // the window's message log, newest message on top

    // Boxes that take a value only when their text is a number (otherwise not taken; leaving the
    // box then refuses the text, see typedEntryRefused).
    void txtDamping_Change(const QString& text);
    void txtFactor_Change(const QString& text);
    void txtRefTemp_Change(const QString& text);
    void txtRWMinUS_Change(const QString& text); // and the value above 0
    enum class Offset { Temp, Us, Us2 };
    void offset_Change(Offset which, int index, const QString& text);

    // The damping boxes: a value of 0 or more is taken; a negative one makes the log text the
    // message and the returned text is what the box must show again. Text that is no number is
    // not taken (leaving the box refuses it).
    std::optional<QString> txtCDamp_Change(const QString& text);
    std::optional<QString> txtTempDamp_Change(const QString& text);
    std::optional<QString> txtInputDamp_Change(const QString& text);

    // The test-phase interval: 0 < value < 65535, rounded halves to even.
    void txtInterval_Change(const QString& text);

    // Leaving a number box the user typed into, holding text that is no number as a whole (for
    // the first block: no whole number): true, and the log says so (the damping boxes with their
    // own message). The caller puts the box back to the text it held before the typing. False
    // for a number, and for boxes that check their text as it changes (the interval).
    bool typedEntryRefused(const QString& box, const QString& text);

    // Leaving the first-block box: the text the box shows afterwards.
    static QString txtStartBlockNo_Validate(const QString& text);

    // The "Starts from" boxes. Each returns the text the box must show again when the entry was
    // rejected (its last accepted text); nothing when accepted (the box keeps what was typed).
    void txtYr_Validate(const QString& text);
    std::optional<QString> txtMon_Validate(const QString& text);
    std::optional<QString> txtDate_Change(const QString& text);
    std::optional<QString> txtHr_Change(const QString& text);
    std::optional<QString> txtMin_Change(const QString& text);
    std::optional<QString> txtSecond_Change(const QString& text);

    // The alarm boxes (which 1 Warning, 2 High Alarm), against the text of cboUSMax: the change
    // when accepted; nothing when rejected (no message, the box keeps its text).
    std::optional<AlarmChange> alarm_Validate(int which, const QString& text, const QString& usMaxText);

private:
    std::optional<QString> dampChange(double& target, const QString& text, const QString& message);
    std::optional<QString> startTimeCheck(int index, const QString& text, const QString& lowMessage,
                                          double low, double high, const QString& highMessage, bool highInclusive);
    void putOnTop(const QString& message);
};

} // namespace vz::logger
