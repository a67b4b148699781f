#pragma once

// Saved-settings records in Parameter_tbl of the Info database. A record is ten consecutive rows
// (by ParaId), one per set-up window; the first row also carries the header (date and time, type
// word, model name, memo). RecordNo tells the kinds apart: -1 the working copy (the first ten
// rows not deleted, rewritten by every capture), 0 or more a saved record (the ParaId of its
// first row), -1000 an application template filed under the application pseudo-client.
//
// Group p of a row (columns Parameter_<p>_1 to Parameter_<p>_4) holds the p-th visible row of
// the row's window: label, raw value, shown text and the row's index on the window.
//
// Every routine opens its own connection to the Info database and lets it go before it
// returns; errors go to panel 1 of the status bar. Writes of several rows are all or nothing.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vz {

inline constexpr int kSettingsRowsPerRecord = 10;
inline constexpr int kSettingsGroups = 31;        // groups 0 to 30
inline constexpr int kSettingsCellsPerGroup = 4;
inline constexpr int32_t kRecordNoWorkingCopy = -1;
inline constexpr int32_t kRecordNoApplication = -1000;
inline constexpr int16_t kSpareFormId = 10000;    // a row that holds no window

// The columns of Parameter_tbl in their order; ParaId first. The only column names the
// routines put into SQL.
const QStringList& ParameterTableColumns();
// "Parameter_<p>_<k>", p = 0 to 30, k = 1 to 4; the empty text outside that range.
QString ParameterCellColumn(int group, int cell);

// The shown text (cell 3) of a row the program held no value of when it was captured (its read
// failed, the unit held a value its list has no entry for, a relabel left it without one): the
// raw cell stays empty, and a restore never writes the row.
inline const QString kSettingsNotRead = QStringLiteral("Not read");

// One visible screen row as a record keeps it.
struct SettingsGroup {
    QString label;   // cell 1
    QString raw;     // cell 2
    QString shown;   // cell 3
    int row = 0;     // cell 4: the row's index on its window
    // Not a cell: the row is saved as kSettingsNotRead because records do not keep it (its
    // window writes it to a register the record cannot name), not for want of a read.
    bool notKept = false;
    // Not a cell: the row is saved as kSettingsNotRead because the program does not know it for
    // the unit (RowKnown): no label, kind or register of it can be trusted.
    bool notKnown = false;
};

// The groups of one window, in screen order.
struct SettingsWindow {
    int16_t formId = kSpareFormId;
    QList<SettingsGroup> groups;
};

// What a capture writes into the working copy.
struct WorkingCopy {
    int32_t customerId = 0;
    int32_t siteId = 0;
    int32_t deviceId = 0;
    QString deviceNo;
    int32_t type = -1;      // the type word; -1 when the Info screen has none
    QString model;
    QString memo;
    QList<SettingsWindow> windows;  // at most ten, in row order
};

// The module's state: whether a stored memo replaces the captured one, and the clock the
// records are dated by (the system clock unless a test sets one).
struct SavedSettingsState {
    int16_t gbMemoReplace = 0;
    // Rows of the last working copy outside the Info screen saved as kSettingsNotRead; a stored
    // record says how many.
    int rowsNotRead = 0;
    // The captions of the rows of the last working copy that records do not keep.
    QStringList rowsNotKept;
    // The captions of the rows of the last working copy the program does not know for the unit.
    QStringList rowsNotKnown;
    std::function<QDateTime()> now;

    QDateTime currentDateTime() const { return now ? now() : QDateTime::currentDateTime(); }

    static SavedSettingsState& instance();
    static void reset();
};

inline SavedSettingsState& savedSettings() { return SavedSettingsState::instance(); }

// The text a record's DateTime column holds.
QString SettingsDateTimeText(const QDateTime& when);

// Writes a capture into the working copy: creates the missing rows of the working copy (each
// first holding only CustomerID), empties cells 1 to 3 of every group of the ten rows (cell 4
// stays), sets the keys, FormID 10000, NoOfParameters 0 and RecordNo -1 in each, then the
// header into the first row and the windows into the rows from the first on. False, with the
// reason on panel 1 and nothing changed, on a database error or a window of more than 31
// groups or more than ten windows.
bool WriteWorkingCopy(const WorkingCopy& copy);

// Copies the working copy into ten new rows: a saved record (RecordNo: the new first row's
// ParaId) or, with blApplication, a template (RecordNo -1000 and the given client, site, tag
// and name in every row). The first row is dated now and its memo is sMemo, followed by CR LF
// and the captured memo unless memo replace is set. True when ten rows were stored; panel 1
// then also says how many rows were saved as kSettingsNotRead (NotReadRowsText).
bool StoreSettingsRecord(int32_t lCustomerId, int32_t lSiteId, int32_t lDeviceId, const QString& sDeviceNo,
                         const QString& sMemo, bool blApplication);

// Marks the template rows of a tag deleted; true when at least one row was marked.
bool DeleteApplication(int32_t lDeviceId);

// True when 20 or more rows not deleted belong to clients other than the application
// pseudo-client (blApplication false) or to it (true): the working copy and at least one
// saved record.
bool SettingsExist(bool blApplication);

void SetMemoReplace(bool blReplace);

// What panel 1 adds after a save that stored rows without a value: " <n> rows had no value read
// from the unit and are saved as \"Not read\"; Read All in their windows shows the unit's
// values." Empty for none.
QString NotReadRowsText(int rows);
// What panel 1 adds after a save that stored rows records do not keep, by their captions:
// " HiSpan(%) is not kept in records: its window writes it to a register a record cannot name,
// so it is saved as \"Not read\" and a Load leaves it as the unit holds it." Empty for none.
QString NotKeptRowsText(const QStringList& captions);
// What panel 1 adds after a save that stored rows the program does not know for the unit, by
// their captions (a row without one: "a row without a name"): " Mode is not a row the program
// knows for this unit, so it is saved as \"Not read\" and a Load leaves it as the unit holds it."
// Empty for none.
QString NotKnownRowsText(const QStringList& captions);

} // namespace vz
