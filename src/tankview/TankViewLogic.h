#pragma once

// The network tank view (frmView, "Network View", window 11) without its widgets: up to nine
// units of the current site side by side, one frame each, paged nine to a page; a poll tick
// that reads each shown unit's live block (or, with "TankDBPath" set, reads the tank table of
// that file instead) and shows space, material, percent and a level bar; the tank table
// written by the polling ticks (at most twice a second, see TankTableCopy); the log of the readings.
//
// The window owns one and forwards its events; the logic describes the window's controls in
// TankViewForm, which the window shows on controlsChanged. One thread: the tick waits for each
// unit with events running; a tick that finds the previous one still running is skipped.

#include "db/TankTable.h"
#include "platform/system/Waiter.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <cstdint>

namespace vz::tank {

inline constexpr int kFrames = 9;
inline constexpr int kPageButtons = 12;
inline constexpr uint32_t kBlue = 0x00FF0000;
inline constexpr uint32_t kRed = 0x000000FF;

// One site device as the view lists it.
struct SiteTag {
    QString tagNo;
    QString description;
    QString modelNo;
};

struct TankFrame {
    bool visible = false;
    QString caption;                       // Frame1(i)
    QString frameCaption;                  // the tag's description, at most 25 characters
    QString format = QStringLiteral("0.000m"); // the frame's distance format
    // Label1(4i .. 4i+3) and Text1(4i .. 4i+3): device address, space, material, percent.
    std::array<QString, 4> labels{QStringLiteral("DeviceID:"), QStringLiteral("Space:"), QStringLiteral("Material:"),
                                  QStringLiteral("Percent:")};
    std::array<QString, 4> texts;
    enum class Bar { None, Level, Failed };
    Bar bar = Bar::None;                   // nothing, the level (blue) or the full red box
    double fraction = 0;                   // the level bar's height, 0 to 1
    int failCount = 0;                     // consecutive failed polls, held at 255
    int32_t lowLevel = -1;
    int32_t hiLevel = -1;
    double displayMode = -1;
    double volumePercent = -1;
    double volumeUnit = -1;
    double fullScale = -1;
    bool kiloHertz = false;                // the tag's model is 1: "0.00KHz"
};

struct PageButton {
    QString caption;
    bool visible = false;
    bool chosen = false;                   // back colour &H00FFC0C0&
};

struct TankViewForm {
    QString caption = QStringLiteral("Network View");
    std::array<TankFrame, kFrames> frames;
    std::array<PageButton, kPageButtons> pages;
    bool logDown = false;                  // togLog
    QString logCaption = QStringLiteral("LOG");
};

class TankViewWindow {
public:
    virtual ~TankViewWindow();
    virtual void controlsChanged() = 0;
};

class TankViewLogic final : public QObject {
    Q_OBJECT
public:
    explicit TankViewLogic(TankViewWindow& window, QObject* parent = nullptr);
    ~TankViewLogic() override;

    TankViewForm& form() { return f_; }
    const TankViewForm& form() const { return f_; }

    // ---- Lifecycle
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    void Form_Unload();
    bool isUnloaded() const { return unloaded_; }

    // ---- Pages, poll, log
    void cmdViewFunction_Click(int page);
    void tmrUpdate_Timer();
    // The log toggle pressed down (open a log) or up (close it).
    void togLog_Click(bool down);
    void tmrFileSaved_Timer();

    ClockTimer& tmrUpdate() { return tmrUpdate_; }
    ClockTimer& tmrFileSaved() { return tmrFileSaved_; }

    // ---- For tests and the window
    const QList<SiteTag>& siteTags() const { return tags_; }
    const TankTableCopy& tankTable() const { return table_; }
    bool readBackMode() const { return readBack_; }
    int skippedTicks() const { return skipped_; }
    QString logPath() const { return log_.fileName(); }
    bool logOpen() const { return log_.isOpen(); }
    int lastFrame() const { return lastFrame_; }
    bool ticking() const { return ticking_; }

signals:
    // A tick has ended (the window may go once it has).
    void tickEnded();

private:
    void LoadSiteTags();
    void setFrameFormats();
    void resetFrameReadings();
    void UpdateFrames(int i);
    void failPoll(int i, int32_t id);
    // The stages of UpdateFrames for frame i.
    enum class Polled { Read, Failed, Gone };  // Failed: the poll was counted as failed
    Polled pollRead(int i, int32_t id, int32_t first, int16_t count, const QString& failText);
    int32_t frameAddress(int i);
    // The texts of a level poll of unit id on panel 1, made once: a tick shows them for every
    // unit.
    struct PollTexts {
        QString checking;     // "Slave ID n: Checking of Display Mode..."
        QString reading;      // "Reading from Slave ID n..."
        QString readFailed;   // "Reading from Slave ID n failed."
        QString readDone;     // "Reading from Slave ID n was Sucessful."
    };
    const PollTexts& pollTexts(int32_t id);
    bool identifyUnit(int i, int32_t id);
    void readVolumeTexts(int i, int32_t id);
    void readFullScale(int i, int32_t id);
    void TankInfoUpdate(int i);
    bool TankInfoDataRefresh();
    void writePendingRows();
    void WriteLogHeader();
    void writeLogRecord();
    bool writeLogLine(const QString& line);
    void closeLog();
    void changed();
    QString tankConnection() const;

    TankViewWindow& window_;
    TankViewForm f_;
    QList<SiteTag> tags_;
    int pageStart_ = 0;
    int lastFrame_ = -1;
    int lastPage_ = 0;
    bool readBack_ = false;
    std::array<double, 256> deviceFactor_{};
    std::array<int32_t, 256> deviceModel_{};
    std::array<PollTexts, 256> pollTexts_{};
    // Each frame's device address text and the number read from it, read again only when the
    // text changes.
    struct TypedAddress {
        QString text;
        std::optional<double> number;
        bool read = false;
    };
    std::array<TypedAddress, kFrames> typedAddress_{};
    TankTableCopy table_;
    ClockTimer tmrUpdate_;
    ClockTimer tmrFileSaved_;
    bool ticking_ = false;
    int skipped_ = 0;
    bool unloaded_ = false;
    bool logWriting_ = false;
    bool headerPending_ = false;
    int minutes_ = 0;
    QFile log_;
};

} // namespace vz::tank
