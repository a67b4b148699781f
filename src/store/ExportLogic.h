#pragma once

// The saved-settings dialog without widgets: its four modes and their layouts, the client, site
// and device (or model and application) pickers with their cascade, the date list, the memo, the
// records-wanted box, the commands that store records and application templates, the restore
// commands and the model-list update. The window (frmExport) shows this state and forwards its
// events here; `changed` tells it to show the state again. Every query binds its values.

#include "reports/classReport.h"
#include "store/RestoreLogic.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace vz {

enum class ExportMode { Save, Load, Application, ViewReport };

// The mode of the main window's Tag: "Save", "Load", "Application"; any other text is the report
// mode.
ExportMode ExportModeFromTag(const QString& tag);

// The dialog's command buttons.
enum ExportButton { cmdSave, cmdLoad, cmdPreview, cmdLoadApp, cmdUpdateApp, cmdNewApp, kExportButtons };

// What a mode shows (sizes in twips).
struct ExportLayout {
    QString caption;
    int heightTw = 0;
    int frameHeightTw = 3975;
    std::array<bool, kExportButtons> shown{};
    QString previewCaption;
    int defaultButton = -1;      // an ExportButton, -1 none
    bool datePicker = false;     // DTPicker1 (mode Save)
    bool dateList = false;       // dbcboDateTime
    bool dateRow = true;         // labDate
    bool recordsWantedRow = false;
    bool clientAsLabel = false;  // mode Application: the client picker drawn as a label
    QString siteCaption = QStringLiteral("Site:");
    QString deviceCaption = QStringLiteral("DeviceID:");
    bool clientCaptionShown = true;
    bool pickersLocked = true;   // client, site, device
    bool clientLocked = true;
    int memoHeightTw = 975;
    friend bool operator==(const ExportLayout&, const ExportLayout&) = default;
};
ExportLayout ExportLayoutFor(ExportMode mode, uint8_t accessLevel);

// A picker's rows (ID first, then the name, then a column not shown) and its selection.
struct PickerRows {
    QList<QVariantList> rows;
    int index = -1;
    bool hasSelection() const { return index >= 0 && index < rows.size(); }
    QVariant cell(int column) const { return hasSelection() ? rows[index].value(column) : QVariant(); }
    int32_t id() const;     // 0 when empty
    QString text() const;   // "" when empty
};

// The main window as the dialog reaches it; the program's default goes to the main window when
// one is loaded, else to the shell's state.
class ExportHost {
public:
    virtual ~ExportHost();
    // TagID and TagNo of the device selected in the main window's device list.
    virtual int32_t currentDeviceId();
    virtual QString currentDeviceNo();
    // The main window's client list query: rows of the clients and the row of glClientID.
    virtual QList<QVariantList> clientRows(int* currentRow);
    // The main window's device list back on the current device (the dialog closes in Save mode).
    virtual void restoreDeviceList();
    virtual void hideProgressBar();
};

class ExportLogic {
public:
    explicit ExportLogic(ExportHost* host = nullptr);

    std::function<void()> changed;         // the state changed: show it

    // ---- Events
    void formLoad();
    void formActivate();
    void formUnload();
    void selectPicker(int k, int index);   // the user (or a fill) chose a row: the cascade
    void selectDate(int index);            // the date list's Change: the memo
    void setMemoText(const QString& text) { memo = text; }
    void setRecordsWantedText(const QString& text) { rsText = text; }

    void cmdSave_Click();
    void cmdNewApp_Click();
    void cmdUpdateApp_Click();
    void cmdLoad_Click();
    void cmdLoadApp_Click();
    void cmdPreview_Click();
    void cmdAddModel_Click();
    // The records-wanted box's Validate; true when a message was shown (the text is selected
    // again).
    bool cboRsNo_Validate();
    int16_t NoOfRs() const;

    // ---- Procedures
    void FillPicker(int CombNo, int NoColumn, int32_t DefaultID);
    void FillRecordList();
    void ShowMemo();
    void SetButtonsEnabled(bool enabled);
    QString AskAppName(bool blRename);

    // ---- State
    ExportMode mode = ExportMode::Load;
    ExportLayout layout;
    std::array<PickerRows, 3> pickers;
    PickerRows dates;
    QString memo;
    QStringList rsItems;
    QString rsText;
    std::array<bool, kExportButtons> enabled{true, true, true, true, true, true};
    bool closeRequested = false;
    bool restoring = false;
    int32_t CurDeviceId = 0;
    QString CurDeviceNo;
    int32_t DetectedModel = -1;
    // The dialog's own report object (made at Load), kept for the dialog's life.
    std::unique_ptr<classReport> SettingsReport;

    int32_t ChosenClientId() const { return pickers[0].id(); }
    int32_t ChosenSiteId() const { return pickers[1].id(); }
    QString ChosenModelName() const { return pickers[1].text().trimmed(); }
    int32_t ChosenDeviceId() const { return pickers[2].id(); }
    QString ChosenDeviceNo() const { return pickers[2].text(); }
    int32_t ChosenRecordNo() const { return dates.id(); }

private:
    void notify();
    void pickerChange(int k);
    // FillPicker's steps: the picker's query in this mode, and the rows it found put in.
    struct PickerQuery {
        QString sql;
        QVariantList binds;
    };
    PickerQuery pickerQuery(int CombNo) const;
    void showPickerRows(int CombNo, const QList<QVariantList>& rows, int remembered);
    void runRestore(RestoreMode restoreMode);
    bool modelMatches() const;
    // The pseudo-client and a model are chosen; otherwise panel 1 says which is missing.
    bool templateTargetKnown() const;

    ExportHost* host_;
};

}  // namespace vz
