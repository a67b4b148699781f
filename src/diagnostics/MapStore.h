#pragma once

// Stored echo maps: what a finished mapped-data request keeps in the Info database. One header
// row in MapData_tbl (date, client, site, device, four mapping settings of the unit, the memo)
// and one row per listed echo in MapDataDetail_tbl under the header's own key. The map report
// reads the same two tables back.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace vz {

class Database;
class ParamTable;
class ProgressBarView;

// One mapped echo as the map grid lists it, in the display length unit times 1000 (distances),
// raw gain and the whole size word (status bits included).
struct MapEchoRecord {
    double start = 0;
    double peak = 0;
    double size = 0;
    double gain = 0;
    double end = 0;
    friend bool operator==(const MapEchoRecord&, const MapEchoRecord&) = default;
};

// A mapped echo the map grid lists: its record number (grid row record + 1), the record as read,
// and its end limited to the MapUsed distance.
struct ListedMapEcho {
    int record = 0;
    MapEchoRecord echo;
    double limitedEnd = 0;
    friend bool operator==(const ListedMapEcho&, const ListedMapEcho&) = default;
};

// The mapped echoes the map grid lists, in record order: records below count while the size is
// below 256 and the start lies before the MapUsed distance (mapUsed times the distance scale;
// -1, not read yet, lists nothing). A record whose start is 0 or less, or 65,000 or more, is
// passed over.
QList<ListedMapEcho> ListedMapEchoes(const QList<MapEchoRecord>& records, int count, int32_t mapUsed,
                                     double distScale);

// One row of MapDataDetail_tbl.
struct MapDetailRow {
    int mapechono = 0;
    double startdist = 0;
    double EndDist = 0;
    double gain = 0;
    double size = 0;
    double Peak = 0;
    friend bool operator==(const MapDetailRow&, const MapDetailRow&) = default;
};

// The four mapping settings of the header; a null value is a setting that cannot be computed
// (its row has no resolution) and leaves its column empty.
struct MapSettings {
    QVariant MapGain;
    QVariant recovermax;
    QVariant Slope;
    QVariant SlopeInc;
};

// Everything one stored map holds.
struct StoredMap {
    QDateTime when;
    int32_t CustomerId = 0;
    int32_t siteId = 0;
    QVariant DeviceID;  // the device's TagID as a number; null when no device is selected
    QString DeviceNo;
    MapSettings settings;
    QString Memo;
    QList<MapDetailRow> details;
};

// Working raw value (column 12) over resolution (column 6) of a row of the parameter table; a
// value never read counts as 0; null when the row has no resolution or it is 0.
QVariant MapSettingQuotient(const ParamTable& table, int menuNo, int row);

// The header's settings from the current parameter table: Transducer Set-up row 0, Diagnostics
// rows 15 and 16, Factory row 1.
MapSettings MapSettingsFrom(const ParamTable& table);

// The detail rows of the listed echoes, numbered from 1: distances over 1000 (the end not
// limited), gain over gainDivisor, size over sizeDivisor, each kept as its shortest text form
// reads back.
QList<MapDetailRow> MapDetailRows(const QList<MapEchoRecord>& listed, double gainDivisor, double sizeDivisor);
QList<MapDetailRow> ListedMapDetailRows(const QList<ListedMapEcho>& listed, double gainDivisor, double sizeDivisor);

struct MapStoreResult {
    bool stored = false;
    int32_t MapDataId = 0;  // the new header row's key when stored
    QString errorText;      // why nothing was stored
};

class MapStore {
public:
    // The two tables, as the Info database schema creates them.
    static QStringList tableNames();
    // Creates whichever of the two tables the open database lacks, from the schema's own text.
    static bool ensureTables(Database& db, QString* errorText);
    // Stores a map all or nothing: the header and its details in one transaction, the details
    // under the key the insert gave the header. Creates missing tables first.
    static MapStoreResult store(const QString& connectionString, const StoredMap& map);
};

// Panel 1 text while a map is stored.
inline constexpr const char* kMapStoringText = "Getting Map Data, please wait ...";
// Panel 1 text when a map could not be stored; %1 is the reason.
inline constexpr const char* kMapNotStoredText = "The map was not stored: %1";

// Stores a map in the Info database with the progress shown on the main window's bar (when
// given) and panel 1: "Getting Map Data, please wait ..." while it runs, cleared at the end, or
// the not-stored text when the store failed.
MapStoreResult SaveCurrentMap(const StoredMap& map, ProgressBarView* progress);

}  // namespace vz
