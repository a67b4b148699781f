#pragma once

// The flow transmitter window "Brevan Flow" (window 46) without its widgets: eight rows (total
// mode, reset mode, total reset volume, reset time, maximum interval, maximum time, and in the
// clock frame the clock's time and date), their reads and writes, the buttons and the totaliser
// log with its timer. The window shows `controls()` after every `changed()` and hands the
// user's events to the handlers named after them.

#include "flowmeter/TotaliserLog.h"
#include "platform/system/Waiter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace vz {

// Row colours of this window (0x00BBGGRR).
inline constexpr uint32_t kStrevixGrey = 0x00E0E0E0;
inline constexpr uint32_t kStrevixGreen = 0x00C0FFC0;
inline constexpr uint32_t kStrevixRed = 0x000000FF;
inline constexpr uint32_t kStrevixNotAvailable = 0x8000000C;

struct StrevixRow {
    QString caption;        // the label
    QString text;           // the box's text
    int listIndex = -1;     // list rows: the selected entry, -1 when none
    uint32_t colour = kStrevixGrey;
    bool enabled = true;
    bool visible = true;
    QString tag;            // "Changed" after any change of the text or the selection
};

// The buttons, in the order of SetCommandsEnabled.
enum class StrevixCommand { ClockSet, ReadAll, ClrTot, ClrTotM, EnableResetTime, FlowMax, Log, Count };

struct StrevixControls {
    std::array<StrevixRow, 8> rows;
    bool clockFrameVisible = false;
    QString clockSetCaption = QStringLiteral("Clock Set");
    std::array<bool, size_t(StrevixCommand::Count)> commandEnabled{true, true, true, true, true, true, true};
    bool logPressed = false;
    QString logCaption = QStringLiteral("Log Totaliser");

    bool enabled(StrevixCommand c) const { return commandEnabled[size_t(c)]; }
};

// What the key filter makes of a typed character: passed (possibly changed), dropped, or turned
// into a move to the next control.
struct StrevixKey {
    enum Action { Pass, Drop, NextControl } action = Pass;
    QChar character;
};
StrevixKey StrevixKeyPress(QChar typed);

class StrevixMLogic final : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindowNumber = 46;
    static constexpr int kRowCount = 8;
    enum Row { TotalMode, ResetMode, Volume, ResetTime, MaxInterval, MaxTime, ClockTime, ClockDate };

    explicit StrevixMLogic(TotaliserLog::Opener opener = {}, QObject* parent = nullptr);
    ~StrevixMLogic() override;

    const StrevixControls& controls() const { return c_; }
    static bool isListRow(int row) { return row == TotalMode || row == ResetMode || row == MaxInterval; }
    static QStringList listEntries(int row);
    // The row's last confirmed value: -1 until read, a list index, the normalised text, or for
    // row 2 the raw volume (0.0001 cubic metre).
    QString lastValue(int row) const { return last_[size_t(row)]; }
    QString volFormat() const { return sVolFormat_; }
    const TotaliserLog& log() const { return *log_; }
    const ClockTimer& logTimer() const { return tmrLog_; }
    TotaliserLowLevel lowLevel() const { return lowLevel_; }
    bool isUnloaded() const { return unloaded_; }
    // A handler is running (reading or writing, its waits included).
    bool busy() const { return busy_ > 0; }

    // ---- The window's life
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    void Form_Unload();

    // ---- The rows
    // The user changed the text (list rows: or chose entry listIndex, -1 for typed text).
    void cboParameter_Change(int row, const QString& text, int listIndex);
    // The user cancelled the row's entry (Escape): it shows text (list rows: entry listIndex)
    // again, as before the change, and is no longer changed.
    void cboParameter_Cancel(int row, const QString& text, int listIndex);
    void cboParameter_DblClick(int row);
    // The focus leaves the row.
    void cboParameter_Validate(int row);

    // ---- The buttons
    void cmdReadAll_Click();
    void cmdClockSet_Click();
    void cmdClrTot_Click();
    void cmdClrTotM_Click();
    void cmdEnableResetTime_Click();
    void cmdFlowMax_Click();
    void togLog_Click(bool pressed);
    void tmrLog_Timer();

signals:
    void changed();
    // The window's operations (an activation's read included) have all ended.
    void idle();

private:
    class Busy;

    void setText(int row, const QString& text);
    void setListIndex(int row, int index);
    void setColour(int row, uint32_t colour);
    void setCommandsEnabled(bool enabled);
    void update() { emit changed(); }

    bool ReadTotalMode();
    bool ReadResetMode();
    bool ReadResetTime();
    void ShowTotaliserRows();
    void EnableResetRows(int row);
    void EnableMaxIntervalRow(int row);
    void readRow(int row);
    double readVolume(const QString& format);
    void takeLastValue(int row, double rawVolume);
    bool unchanged(int row) const;
    bool writeRow(int row, QString& newLast);
    // writeRow's rows that are more than a clock.
    bool writeTotalMode(int choice, QString& newLast);
    bool writeResetMode(int choice, QString& newLast);
    bool writeVolume(const QString& text, QString& newLast);
    bool writeMaxInterval(int choice, QString& newLast);
    std::optional<int32_t> modeWordWith(int bit, int choice);
    bool writeModeBit(int bit, int choice);
    bool writeSetting(int32_t reg, int32_t value, const QString& what);
    QString volumeText(double raw, const QString& format) const;
    void releaseLog();

    StrevixControls c_;
    std::array<QString, kRowCount> last_;
    int iTotalMode_ = 0;
    int iMaxIntervalOn_ = 0;
    int iResetMode_ = 0;
    QString sVolFormat_ = QStringLiteral("0.0000");
    TotaliserLowLevel lowLevel_;
    std::unique_ptr<TotaliserLog> log_;
    ClockTimer tmrLog_;
    int busy_ = 0;
    bool unloaded_ = false;
};

}  // namespace vz
