/*
 * Holds the logic of the dialog that saves, restores, previews and reports device settings, with
 * no widgets of its own. formLoad takes the mode from the shell's tag and fills the client picker;
 * choosing a client fills the sites, a site fills the devices, and a device brings up its records
 * or memo. The buttons then work on those choices, reading and writing the Info database. Failures
 * go to the status text, and notify tells the view to show the new state. formLoad has to run
 * first, and formActivate before the template buttons, since it finds the detected model.
 */
#include "store/ExportLogic.h"

#include "core/ConnectionString.h"
#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "db/ReferenceData.h"
#include "db/SavedSettings.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "platform/windows/Prompts.h"
#include "platform/system/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/SavedSettingsCapture.h"
#include "shell/SiteLists.h"

#include <cmath>
#include <limits>
#include <optional>

namespace vz {

namespace {

constexpr int kErrDatabase = 3704;
constexpr int kMaxListRows = 32767;

// Opens a connection of its own for the one query. No value means a failure that has already been
// reported; an empty result set is a success and has to be handled apart.
std::optional<ResultSet> infoQuery(const QString& sql, const QVariantList& binds)
{
    Database db;
    if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadOnly)) {
        ShowStatus(kErrDatabase, db.errorText());
        return std::nullopt;
    }
    auto r = db.query(sql, binds);
    if (!r)
        ShowStatus(kErrDatabase, db.errorText());
    return r;
}

bool infoExec(const QString& sql, const QVariantList& binds)
{
    Database db;
    if (!db.open(GetConnectionString(QStringLiteral("Info")), Database::Mode::ReadWrite) || !db.exec(sql, binds)) {
        ShowStatus(kErrDatabase, db.errorText());
        return false;
    }
    return true;
}

// Application templates hang under a pseudo-client in Company_tbl, which pickerQuery finds by this
// address text, so it has to match the stored Address.
QString applicationAddress()
{
    return shell().gbyEditionCode == 7 ? QStringLiteral("JQD APPLICATION SETTINGS")
                                       : QStringLiteral("VELL APPLICATION SETTINGS");
}

// What isn't finite or lies beyond 2147483647 either way becomes 0 instead of overflowing the
// cast: 3000000000 gives 0. Callers such as cmdSave_Click take 0 as nothing chosen.
int32_t toId(const QVariant& v)
{
    const double d = RoundHalfEven(LeadingNumber(FormatNullSafe(v)));
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<int32_t>::max()))
        return 0;
    return int32_t(d);
}

}  // namespace

// Tags are compared exactly, case included. Whatever isn't one of the three, the empty tag left by
// formUnload among them, opens the dialog as View Report.
ExportMode ExportModeFromTag(const QString& tag)
{
    if (tag == QLatin1String("Save"))
        return ExportMode::Save;
    if (tag == QLatin1String("Load"))
        return ExportMode::Load;
    if (tag == QLatin1String("Application"))
        return ExportMode::Application;
    return ExportMode::ViewReport;
}

// A field that a case doesn't set keeps its default from ExportLayout, so changing a default
// alters the modes that don't name it.
ExportLayout ExportLayoutFor(ExportMode mode, uint8_t accessLevel)
{
    ExportLayout l;
    switch (mode) {
    case ExportMode::Save:
        l.caption = QStringLiteral("Capture & Save Setup Data");
        l.heightTw = 4600;
        l.frameHeightTw = 3480;
        l.shown[cmdSave] = true;
        l.datePicker = true;
        break;
    case ExportMode::Application:
        l.caption = QStringLiteral("Loading of Application");
        l.heightTw = accessLevel >= 3 ? 5000 : 4600;
        l.frameHeightTw = 3480;
        l.shown[cmdLoadApp] = true;
        l.shown[cmdPreview] = true;
        l.shown[cmdNewApp] = l.shown[cmdUpdateApp] = accessLevel >= 3;
        l.previewCaption = QStringLiteral("Preview App");
        l.dateRow = false;
        l.memoHeightTw = 1500;
        l.clientCaptionShown = false;
        l.siteCaption = QStringLiteral("Model:");
        l.deviceCaption = QStringLiteral("App:");
        l.clientAsLabel = true;
        l.pickersLocked = false;
        break;
    case ExportMode::Load:
        l.caption = QStringLiteral("Load Setup Data");
        l.heightTw = 4600;
        l.frameHeightTw = 3480;
        l.shown[cmdLoad] = l.shown[cmdPreview] = true;
        l.previewCaption = QStringLiteral("Preview Settings");
        l.defaultButton = cmdLoad;
        l.dateList = true;
        l.pickersLocked = l.clientLocked = false;
        break;
    case ExportMode::ViewReport:
        l.caption = QStringLiteral("View Report");
        l.heightTw = 5100;
        l.shown[cmdPreview] = true;
        l.previewCaption = QStringLiteral("View Report");
        l.defaultButton = cmdPreview;
        l.dateList = true;
        l.recordsWantedRow = true;
        l.pickersLocked = l.clientLocked = false;
        break;
    }
    return l;
}

int32_t PickerRows::id() const
{
    return hasSelection() ? toId(rows[index].value(0)) : 0;
}

QString PickerRows::text() const
{
    return hasSelection() ? FormatNullSafe(rows[index].value(1)) : QString();
}

// ---- The main window as the program has it

ExportHost::~ExportHost() = default;

// With a main window the row comes from the shared list at the window's device index; value()
// turns an index out of range into an empty row. Without one, the tag table is searched for the
// row whose second cell equals glDeviceID, and its first cell is the id.
int32_t ExportHost::currentDeviceId()
{
    const ShellState& sh = shell();
    if (MainShell* main = MainShell::current())
        return toId(sh.gvListRows.value(main->view().deviceIdIndex()).value(0));
    for (const QVariantList& row : sh.gvTagTable)
        if (toId(row.value(1)) == sh.glDeviceID)
            return toId(row.value(0));
    return 0;
}

QString ExportHost::currentDeviceNo()
{
    const ShellState& sh = shell();
    if (MainShell* main = MainShell::current())
        return FormatNullSafe(sh.gvListRows.value(main->view().deviceIdIndex()).value(1));
    for (const QVariantList& row : sh.gvTagTable)
        if (toId(row.value(1)) == sh.glDeviceID)
            return FormatNullSafe(row.value(1));
    return QString();
}

// Leaves the client list in the shared gvListRows, which currentDeviceId reads as the device list.
// Read the current device before calling this, and call restoreDeviceList when done.
QList<QVariantList> ExportHost::clientRows(int* currentRow)
{
    *currentRow = dbcboSiteInfoRefresh(ClientList, 3, shell().glClientID, nullptr);
    return shell().gvListRows;
}

void ExportHost::restoreDeviceList()
{
    MainShell* main = MainShell::current();
    if (!main)
        return;
    const int r = main->dbcboSiteInfoRefresh(DeviceList, 6, shell().glDeviceID);
    main->view().setDeviceIdIndex(r);
}

void ExportHost::hideProgressBar()
{
    if (MainShell* main = MainShell::current())
        main->view().hideProgressBar();
}

// ---- The dialog

ExportLogic::ExportLogic(ExportHost* host)
    : host_(host)
{
    // The default host is shared by the dialogs that are given none and lives until the program
    // ends. A host passed in must outlive this object, since formUnload still uses it.
    static ExportHost programHost;
    if (!host_)
        host_ = &programHost;
}

void ExportLogic::notify()
{
    if (changed)
        changed();
}

void ExportLogic::formLoad()
{
    ShellState& sh = shell();
    // Comes first because the layout, the picker queries and pickerChange all depend on the mode.
    mode = ExportModeFromTag(sh.mainTag);
    layout = ExportLayoutFor(mode, sh.gbyAccessPriority);
    sh.gFormOpen[40] = 40;
    SettingsReport = std::make_unique<classReport>();
    SetMemoReplace(false);
    switch (mode) {
    case ExportMode::Save: {
        // Device id and number are read before clientRows replaces the shared list. The device
        // query of a save then binds CurDeviceId.
        CurDeviceId = host_->currentDeviceId();
        CurDeviceNo = host_->currentDeviceNo();
        int r = 0;
        const QList<QVariantList> rows = host_->clientRows(&r);
        pickers[0].rows.clear();
        for (const QVariantList& row : rows)
            pickers[0].rows.append(QVariantList{row.value(0), row.value(1), QVariant()});
        // With -1 here the selectPicker call below counts as a change and starts the chain to
        // sites and device, even for row 0. A current row outside the list falls back to row 0.
        pickers[0].index = -1;
        if (!pickers[0].rows.isEmpty())
            selectPicker(0, r >= 0 && r < pickers[0].rows.size() ? r : 0);
        break;
    }
    case ExportMode::Application:
        CurDeviceNo = host_->currentDeviceNo();
        CurDeviceId = host_->currentDeviceId();
        // The first fill loads the models already stored, which cmdAddModel_Click compares with
        // the full model list before it calls AddModelSites and fills the pickers again.
        FillPicker(0, 2, 0);
        cmdAddModel_Click();
        break;
    case ExportMode::Load:
    case ExportMode::ViewReport: FillPicker(0, 2, sh.glClientID); break;
    }
    notify();
}

void ExportLogic::formActivate()
{
    // Updating needs a template to replace, so with a connection that button is turned on when the
    // device picker has rows, and is left as it was otherwise.
    if (!shell().connected) {
        enabled[cmdNewApp] = enabled[cmdSave] = enabled[cmdUpdateApp] = false;
    } else {
        enabled[cmdNewApp] = enabled[cmdSave] = true;
        if (!pickers[2].rows.isEmpty())
            enabled[cmdUpdateApp] = true;
    }
    DetectedModel = CapturedModelCode();
    notify();
}

void ExportLogic::formUnload()
{
    ShellState& sh = shell();
    if (mode == ExportMode::Load)
        CloseRestoredSetupWindows(0);
    // A save put the client list into the shared rows, so the main window's devices are brought
    // back.
    if (mode == ExportMode::Save)
        host_->restoreDeviceList();
    sh.mainTag.clear();
    sh.gFormOpen[40] = 0;
}

void ExportLogic::selectPicker(int k, int index)
{
    PickerRows& p = pickers[size_t(k)];
    // -1 clears the choice. An index that is out of range or already chosen does nothing, so the
    // queries of the pickers below aren't repeated.
    if (index < -1 || index >= p.rows.size() || index == p.index)
        return;
    p.index = index;
    pickerChange(k);
    notify();
}

// Runs the chain: a client fills the site picker, and showPickerRows then selects a site, which
// comes back here and fills the device picker. A cleared choice or a row with an empty id stops
// it.
void ExportLogic::pickerChange(int k)
{
    const PickerRows& p = pickers[size_t(k)];
    if (!p.hasSelection() || FormatNullSafe(p.cell(0)).isEmpty())
        return;
    const ShellState& sh = shell();
    if (k == 0) {
        FillPicker(1, 3, sh.glSiteID);
    } else if (k == 1) {
        FillPicker(2, 3, sh.glDeviceID);
        if (mode == ExportMode::Application) {
            // The device picker is already filled at this point, through the call above. With no
            // template under the model there's nothing to load, preview or update, and the memo of
            // the former model must go.
            if (pickers[2].rows.isEmpty()) {
                enabled[cmdLoadApp] = enabled[cmdPreview] = enabled[cmdUpdateApp] = false;
                memo.clear();
            } else {
                enabled[cmdLoadApp] = enabled[cmdPreview] = true;
                if (sh.connected)
                    enabled[cmdUpdateApp] = true;
            }
        }
    } else if (k == 2) {
        if (mode == ExportMode::Load || mode == ExportMode::ViewReport) {
            FillRecordList();
            CloseRestoredSetupWindows(0);
        } else if (mode == ExportMode::Application) {
            ShowMemo();
        }
    }
}

// The query of picker CombNo (0 client, 1 site, 2 device) in the dialog's mode: a save lists
// only the unit in use, the application templates list the pseudo-client's sites and tags, the
// other modes what has saved records.
ExportLogic::PickerQuery ExportLogic::pickerQuery(int CombNo) const
{
    const ShellState& sh = shell();
    PickerQuery q;
    QString& sql = q.sql;
    QVariantList& binds = q.binds;
    const bool app = mode == ExportMode::Application;
    const bool save = mode == ExportMode::Save;
    switch (CombNo) {
    case 0:
        if (app) {
            sql = QStringLiteral("SELECT CompanyID, Client, Address FROM Company_tbl WHERE Address = ?");
            binds = {applicationAddress()};
        } else {
            // Lists clients that own at least one saved record, neither deleted nor numbered 0 or
            // below. DISTINCT is needed because the join gives a row per record.
            sql = QStringLiteral("SELECT DISTINCT Company_tbl.CompanyID, Company_tbl.Client, NULL FROM Parameter_tbl, Company_tbl"
                                 " WHERE Parameter_tbl.CustomerId = Company_tbl.CompanyId AND Parameter_tbl.Deleted = 0"
                                 " AND Company_tbl.Deleted = 0 AND Parameter_tbl.RecordNo > 0 ORDER BY Company_tbl.Client");
        }
        break;
    case 1:
        if (save) {
            sql = QStringLiteral("SELECT SiteID, Site, GSM_No FROM SiteInfo_tbl WHERE CompanyID = ? AND SiteID = ?");
            binds = {sh.glClientID, sh.glSiteID};
        } else if (app) {
            sql = QStringLiteral("SELECT SiteID, Site, GSM_No FROM SiteInfo_tbl WHERE CompanyID = ? AND Deleted = 0"
                                 " ORDER BY SiteID");
            binds = {ChosenClientId()};
        } else {
            sql = QStringLiteral("SELECT DISTINCT Parameter_tbl.SiteID, SiteInfo_tbl.Site, SiteInfo_tbl.GSM_No"
                                 " FROM Parameter_tbl, SiteInfo_tbl WHERE Parameter_tbl.SiteId = SiteInfo_tbl.SiteId"
                                 " AND Parameter_tbl.Deleted = 0 AND SiteInfo_tbl.Deleted = 0"
                                 " AND Parameter_tbl.CustomerID = ? AND Parameter_tbl.RecordNo > 0"
                                 " ORDER BY SiteInfo_tbl.Site");
            binds = {ChosenClientId()};
        }
        break;
    default:
        if (save) {
            sql = QStringLiteral("SELECT TagID, TagNo, Description FROM TagInfo_tbl WHERE SiteID = ? AND TagID = ?");
            binds = {sh.glSiteID, CurDeviceId};
        } else if (app) {
            sql = QStringLiteral("SELECT TagID, TagNo, SiteID FROM TagInfo_tbl WHERE SiteID = ? ORDER BY TagID");
            binds = {ChosenSiteId()};
        } else {
            sql = QStringLiteral("SELECT DISTINCT Parameter_tbl.DeviceID, Parameter_tbl.DeviceNo, TagInfo_tbl.Description"
                                 " FROM Parameter_tbl, TagInfo_tbl WHERE Parameter_tbl.DeviceId = TagInfo_tbl.TagID"
                                 " AND Parameter_tbl.Deleted = 0 AND TagInfo_tbl.Deleted = 0"
                                 " AND Parameter_tbl.SiteID = ? AND Parameter_tbl.RecordNo > 0 ORDER BY Parameter_tbl.DeviceID");
            binds = {ChosenSiteId()};
        }
        break;
    }
    return q;
}

// Picker CombNo takes rows (emptied first, with the record dates when the device picker of a
// record mode is filled) and chooses its first row, then the remembered one.
void ExportLogic::showPickerRows(int CombNo, const QList<QVariantList>& rows, int remembered)
{
    PickerRows& p = pickers[size_t(CombNo)];
    p.rows.clear();
    p.index = -1;
    if (CombNo == 2 && mode != ExportMode::Application) {
        dates = {};
        rsItems.clear();
    }
    if (rows.isEmpty()) {
        notify();
        return;
    }
    p.rows = rows;
    // The index is -1 here, so choosing row 0 starts the chain at once. The second call has an
    // effect if the remembered row isn't 0: with row 3 the pickers below are filled twice, the
    // last time for row 3.
    selectPicker(CombNo, 0);
    selectPicker(CombNo, remembered);
}

void ExportLogic::FillPicker(int CombNo, int NoColumn, int32_t DefaultID)
{
    const PickerQuery q = pickerQuery(CombNo);
    const auto r = infoQuery(q.sql, q.binds);
    if (!r)
        return;
    if (r->rows.size() > kMaxListRows) {
        ShowStatus(6, QStringLiteral("The number entered is too big"));
        return;
    }
    QList<QVariantList> rows;
    int remembered = 0;
    for (int i = 0; i < r->rows.size(); ++i) {
        // Rows get three cells whatever the query returns; with NoColumn 2 the third stays null.
        // Without a match on DefaultID, remembered stays 0 and the first row is chosen; with
        // several, the last match counts.
        QVariantList row(3);
        for (int c = 0; c < NoColumn && c < 3 && c < r->rows[i].size(); ++c)
            row[c] = r->rows[i][c];
        if (toId(row[0]) == DefaultID)
            remembered = i;
        rows.append(row);
    }
    showPickerRows(CombNo, rows, remembered);
}

void ExportLogic::FillRecordList()
{
    const auto r = infoQuery(QStringLiteral("SELECT RecordNo, DateTime FROM Parameter_tbl WHERE Deleted = 0 AND RecordNo >= 0"
                                            " AND DeviceID = ? AND DateTime IS NOT NULL ORDER BY RecordNo DESC"),
                             {ChosenDeviceId()});
    if (!r)
        return;
    if (r->rows.size() > kMaxListRows) {
        ShowStatus(6, QStringLiteral("The number entered is too big"));
        return;
    }
    dates.rows = r->rows;
    dates.index = -1;
    // The highest record number comes first, so choosing row 0 below shows the latest record.
    // rsItems holds the lowest and highest count that cboRsNo_Validate accepts: 12 records give
    // "1" and "12".
    rsItems = {QStringLiteral("1"), QString::number(r->rows.size())};
    rsText = rsItems.first();
    selectDate(0);
}

void ExportLogic::selectDate(int index)
{
    if (index < -1 || index >= dates.rows.size())
        return;
    dates.index = index;
    ShowMemo();
    notify();
}

void ExportLogic::ShowMemo()
{
    // Cleared first, so a failed or empty query leaves a blank memo. A template is looked up by
    // its device id, a saved record by its record number, and of several rows the one with the
    // lowest ParaId gives the text.
    memo.clear();
    const auto r = mode == ExportMode::Application
        ? infoQuery(QStringLiteral("SELECT Memo FROM Parameter_tbl WHERE Deleted = 0 AND DeviceID = ? ORDER BY ParaId"),
                    {ChosenDeviceId()})
        : infoQuery(QStringLiteral("SELECT Memo FROM Parameter_tbl WHERE Deleted = 0 AND RecordNo = ?"
                                   " AND Memo IS NOT NULL ORDER BY ParaId"),
                    {ChosenRecordNo()});
    if (r && !r->rows.isEmpty())
        memo = FormatNullSafe(r->rows.first().value(0));
}

void ExportLogic::SetButtonsEnabled(bool on)
{
    for (ExportButton b : {cmdLoad, cmdLoadApp, cmdPreview, cmdUpdateApp, cmdNewApp})
        enabled[b] = on;
    notify();
}

// ---- Storing

void ExportLogic::cmdSave_Click()
{
    if (ChosenClientId() <= 0) {
        SetStatusPanel(QStringLiteral("Please specify Company first."));
        return;
    }
    if (ChosenSiteId() <= 0) {
        SetStatusPanel(QStringLiteral("Please specify Site first."));
        return;
    }
    const QString text = memo.trimmed();
    const int32_t device = ChosenDeviceId();
    const QString deviceNo = ChosenDeviceNo();
    // SaveCurrentSettings has to succeed before a record is stored. The dialog asks to be closed
    // in either case, while a missing client or site above leaves it open.
    if (SaveCurrentSettings(device, deviceNo))
        StoreSettingsRecord(ChosenClientId(), ChosenSiteId(), device, deviceNo, text, false);
    closeRequested = true;
    notify();
}

// The chosen model's name is turned into a code and compared with what formActivate found, so
// settings of one device model aren't stored as a template of another.
bool ExportLogic::modelMatches() const
{
    return ModelCodeFromName(ChosenModelName()) == DetectedModel;
}

QString ExportLogic::AskAppName(bool blRename)
{
    QString name;
    QString deflt;
    if (blRename && pickers[2].hasSelection())
        deflt = ChosenDeviceNo().trimmed();
    // Asks up to three times, until the answer has 1 to 50 characters, offering the last answer
    // cut to 50 as the default. If the third is still too long, its first 50 characters are used:
    // 60 typed give 50. An empty result makes the caller give up.
    for (int i = 0; i < 3 && (name.isEmpty() || name.size() > 50); ++i) {
        name = Prompts::instance()
                   .input(QStringLiteral("Please enter Application Name (maximun 50 characters):"),
                          QStringLiteral("Application Name"), deflt.left(50))
                   .trimmed();
        deflt = name;
        WaitMs(50);
    }
    return name.left(50);
}

// In application mode the client picker holds the pseudo-client and the site picker the models, so
// a missing id means that the pseudo-client or a model has yet to be stored.
bool ExportLogic::templateTargetKnown() const
{
    if (ChosenClientId() <= 0) {
        SetStatusPanel(QStringLiteral("You haven't specific Application in your DB."));
        return false;
    }
    if (ChosenSiteId() <= 0) {
        SetStatusPanel(QStringLiteral("Please store model first."));
        return false;
    }
    return true;
}

void ExportLogic::cmdNewApp_Click()
{
    if (!templateTargetKnown())
        return;
    if (!modelMatches()) {
        SetStatusPanel(QStringLiteral("Model selected must match model detected."));
        return;
    }
    SetStatusPanel(QStringLiteral("Requiring application name."));
    const QString name = AskAppName(false);
    if (name.isEmpty()) {
        SetStatusPanel(QStringLiteral("Please enter Application name."));
        return;
    }
    SetStatusPanel(QStringLiteral("Adding application name."));
    if (!AddTagInfo(name, ChosenSiteId())) {
        SetStatusPanel(QStringLiteral("Adding of application name failed."));
        return;
    }
    SetStatusPanel(QStringLiteral("Getting application ID."));
    const int32_t tag = GetNewTagId();
    WaitMs(50);
    SetStatusPanel(QStringLiteral("Requiring Memo for the application."));
    const QString appMemo = Prompts::instance().input(QStringLiteral("Please enter Memo for the application: "),
                                                      QStringLiteral("Adding New Application"), QStringLiteral("Memo"));
    bool stored = SaveCurrentSettings(CurDeviceId, CurDeviceNo);
    if (stored) {
        WaitMs(1000);
        stored = StoreSettingsRecord(ChosenClientId(), ChosenSiteId(), tag, name, appMemo, true);
    }
    if (!stored) {
        // No application row is left without its settings.
        const QString why = StatusPanel();
        // The reason is taken from the panel before the deletion and written back afterwards,
        // since a failing infoExec reports a text of its own.
        infoExec(QStringLiteral("DELETE FROM TagInfo_tbl WHERE TagID = ?"), {tag});
        SetStatusPanel(why);
        notify();
        return;
    }
    WaitMs(200);
    // The query sorts by TagID, so after this the last row has the highest id; that row is the one
    // then chosen.
    FillPicker(2, 3, 0);
    if (!pickers[2].rows.isEmpty())
        selectPicker(2, int(pickers[2].rows.size()) - 1);
    if (shell().connected)
        enabled[cmdUpdateApp] = true;
    enabled[cmdLoadApp] = enabled[cmdPreview] = true;
    notify();
}

void ExportLogic::cmdUpdateApp_Click()
{
    if (!templateTargetKnown())
        return;
    SetStatusPanel(QStringLiteral("Checking device model..."));
    if (!modelMatches()) {
        SetStatusPanel(QStringLiteral("Model selected must match model detected."));
        return;
    }
    // Kept unless the user asks to rename. If the renaming prompts end without a name, the update
    // stops before anything is stored.
    QString name = ChosenDeviceNo();
    const int32_t tag = ChosenDeviceId();
    bool renamed = false;
    if (Prompts::instance().message(QStringLiteral("Do you want to change Application Name?"), Prompts::YesNo,
                                    Prompts::NoIcon, QStringLiteral("Changing of Application"))
        == Prompts::Yes) {
        renamed = true;
        SetStatusPanel(QStringLiteral("Change application name..."));
        WaitMs(50);
        name = AskAppName(true);
    }
    if (name.trimmed().isEmpty()) {
        SetStatusPanel(QStringLiteral("You haven't specified Application Name."));
        return;
    }
    const QString text = memo.trimmed();
    if (!SaveCurrentSettings(CurDeviceId, CurDeviceNo)) {
        AppendStatusPanel(QStringLiteral("Saving of current application to temp table failed."));
        return;
    }
    // The old template is marked deleted only once the new one is stored, so a failed store keeps
    // it; the rows stored before the new ones are the old ones.
    const auto old = infoQuery(QStringLiteral("SELECT MAX(ParaId) FROM Parameter_tbl WHERE DeviceID = ? AND RecordNo = ?"
                                              " AND Deleted = 0"),
                               {tag, kRecordNoApplication});
    // Marks the boundary between old and new rows, relying on ParaId growing with each stored row.
    // If the old rows end at 45, the new ones start at 46 or later. A boundary of 0 or less stops
    // the update while the old template is still untouched.
    const int32_t lastOld = old && !old->rows.isEmpty() ? toId(old->rows.first().value(0)) : 0;
    if (lastOld <= 0) {
        AppendStatusPanel(QStringLiteral("Deleting of current application failed."));
        return;
    }
    // On for this one store and off again before the result is looked at, so a failed store
    // doesn't leave it on for later saves.
    SetMemoReplace(true);
    const bool stored = StoreSettingsRecord(ChosenClientId(), ChosenSiteId(), tag, name, text, true);
    SetMemoReplace(false);
    if (!stored) {
        AppendStatusPanel(QStringLiteral("Updating of current app failed."));
        return;
    }
    // With a boundary of 45, rows up to 45 are marked deleted and the new ones stay. If that
    // fails, the rows above 45 are removed again, so that two templates don't stay side by side.
    if (!infoExec(QStringLiteral("UPDATE Parameter_tbl SET Deleted = 1 WHERE DeviceID = ? AND RecordNo = ? AND Deleted = 0"
                                 " AND ParaId <= ?"),
                  {tag, kRecordNoApplication, lastOld})) {
        infoExec(QStringLiteral("DELETE FROM Parameter_tbl WHERE DeviceID = ? AND RecordNo = ? AND ParaId > ?"),
                 {tag, kRecordNoApplication, lastOld});
        AppendStatusPanel(QStringLiteral("Deleting of current application failed."));
        return;
    }
    // The name in the tag table changes last, after the new template has replaced the old, so the
    // failures above leave it as it was.
    if (renamed)
        UpdateTagNo(name, tag);
    FillPicker(2, 3, 0);
    SetStatusPanel(QStringLiteral("Updating of current application was successful."));
    notify();
}

// ---- Restoring

void ExportLogic::runRestore(RestoreMode restoreMode)
{
    RestoreRequest request;
    request.mode = restoreMode;
    // -2 tells that no date is chosen; the listed records have numbers from 0 up, so the two can't
    // be confused.
    request.recordNo = dates.hasSelection() ? toId(dates.cell(0)) : -2;
    request.templateId = pickers[2].hasSelection() ? ChosenDeviceId() : 0;
    LoadStoredSettings(request);
}

void ExportLogic::cmdLoad_Click()
{
    if (restoring)
        return;  // one restore at a time
    restoring = true;
    // Both restore buttons rest while a restore runs.
    const bool load = enabled[cmdLoad];
    // The former states are kept and put back, because a button that was off before the restore
    // has to be off after it.
    const bool loadApp = enabled[cmdLoadApp];
    enabled[cmdLoad] = enabled[cmdLoadApp] = false;
    notify();
    shell().exportLoadTag = QStringLiteral("Load");
    runRestore(RestoreMode::Load);
    shell().exportLoadTag.clear();
    enabled[cmdLoad] = load;
    enabled[cmdLoadApp] = loadApp;
    restoring = false;
    host_->hideProgressBar();
    notify();
}

void ExportLogic::cmdLoadApp_Click()
{
    if (restoring)
        return;
    restoring = true;
    SetButtonsEnabled(false);
    runRestore(RestoreMode::Application);
    SetButtonsEnabled(true);
    restoring = false;
    host_->hideProgressBar();
    notify();
}

void ExportLogic::cmdPreview_Click()
{
    if (!SettingsReport)
        SettingsReport = std::make_unique<classReport>();
    classReport& report = *SettingsReport;
    if (!report.InitializeReport(QStringLiteral("setUpData.vrd")))
        return;  // the report said why on panel 1
    const int32_t company = ChosenClientId();
    const int32_t site = ChosenSiteId();
    const int32_t device = ChosenDeviceId();
    const QString deviceNo = ChosenDeviceNo();
    // Too few rows and a failed report leave their own texts on panel 1.
    switch (mode) {
    case ExportMode::Load: report.PrintSetupReport(company, site, device, deviceNo, ChosenRecordNo(), 1); break;
    case ExportMode::Application: report.PrintSetupReport(company, site, device, deviceNo, -1000, 1); break;
    default: {
        // The newest saved records, as many as the records-wanted box asks for (at least one);
        // a box that holds no whole number prints nothing (its check said why).
        if (!NumericText(rsText, NumberRule::Whole))
            return;
        // A "3" in the box asks for three records; "0" passes the check above but is raised to 1.
        const int16_t wanted = NoOfRs();
        report.PrintSetupReport(company, site, device, deviceNo, 0, wanted > 1 ? wanted : int16_t(1));
        break;
    }
    }
}

// ---- Records wanted and the model list

int16_t ExportLogic::NoOfRs() const
{
    // The count the user typed or chose: a whole number, 0 when the box holds none.
    const double v = NumericText(rsText, NumberRule::Whole).value_or(0.0);
    if (v > 32767.0)
        return 32767;
    if (v < -32768.0)
        return -32768;
    return int16_t(v);
}

// Returns true when the text is refused, with a message, or when there is no list of counts yet,
// without one. With items "1" and "12", 20 brings the maximum message and 0 the minimum one.
bool ExportLogic::cboRsNo_Validate()
{
    if (!rsItems.isEmpty() && !NumericText(rsText, NumberRule::Whole)) {
        // "2,5" or "4abc" is no count: never rounded or cut to its leading digits.
        Prompts::instance().message(QStringLiteral("The number of settings must be a whole number."));
        return true;
    }
    const double n = NumericText(rsText, NumberRule::Whole).value_or(0.0);
    bool shown = false;
    // The list's items are the program's own counts ("1" and the number of saved records).
    if (rsItems.size() >= 2 && n > LeadingNumber(rsItems[1])) {
        Prompts::instance().message(QStringLiteral("The maximun number of settings is ") + rsItems[1]);
        shown = true;
    }
    if (!rsItems.isEmpty() && n < LeadingNumber(rsItems[0])) {
        Prompts::instance().message(QStringLiteral("The minimum number of settings is ") + rsItems[0]);
        shown = true;
    }
    return shown || rsItems.isEmpty();
}

void ExportLogic::cmdAddModel_Click()
{
    QList<QVariantList> models = LoadAppModels();
    // A single row with a blank name counts as a failed load, just like an empty list.
    if (models.isEmpty() || (models.size() == 1 && FormatNullSafe(models.first().value(0)).isEmpty())) {
        SetStatusPanel(QStringLiteral("Error retrieving list of App Models."));
        return;
    }
    for (QVariantList& m : models) {
        const QString name = FormatNullSafe(m.value(0)).trimmed();
        for (const QVariantList& row : pickers[1].rows) {
            if (FormatNullSafe(row.value(1)).trimmed() == name) {
                // Marks a model that already has a site row, matched by name with outer spaces
                // ignored, before the list goes to AddModelSites.
                m[1] = 0;
                break;
            }
        }
    }
    if (AddModelSites(models)) {
        FillPicker(0, 2, 0);
        SetStatusPanel(QStringLiteral("Updating of model list was successful."));
    } else {
        SetStatusPanel(QStringLiteral("Updating of model list failed."));
    }
    notify();
}

}  // namespace vz
