#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <cstdint>

namespace vz {

// What the database module keeps between calls: the reference tables loaded
// at start, the site loaded last and the key of the tag added last. One
// instance for the program; tests reset it.
struct DbState {
    static constexpr int kFirmVerRows = 31;
    static constexpr int kFirmVerColumns = 3;   // Model, row index, Version
    static constexpr int kAppTypeColumns = 11;  // ID, AppType, AppTypeNo, Pos, AppLinks, six rates
    static constexpr int kSiteInfoEntries = 21;

    // Row r: the firmware record whose MNumber gives r (GetMNumberIndex).
    std::array<std::array<QVariant, kFirmVerColumns>, kFirmVerRows> gvFirmVerTable{};
    // One row per displayed application type, in AppTypeNo order; one empty
    // row until loaded, so it is never without a row.
    QList<QVariantList> gvAppTypeTable{QVariantList(kAppTypeColumns)};
    // The columns of the site loaded last, in the table's column order.
    std::array<QVariant, kSiteInfoEntries> gvSiteInfo{};
    // Key of the tag AddTagInfo added last; 0 until then.
    int32_t glNewTagId = 0;

    static DbState& instance();
    static void reset();
};

inline DbState& dbState() { return DbState::instance(); }

// Fills gvFirmVerTable from FirmVer_tbl (rows not deleted); true when the
// table had rows. Every cell is the empty text before the load.
bool LoadFirmVersions();

// Fills gvAppTypeTable from AppType_tbl (displayed rows); true when loaded.
// Without rows, panel 1 says so and the table stays as it was.
bool LoadAppTypes();

// The application models not deleted, as rows (model name, 1). Without rows,
// or on a failure, one row of two empty cells.
QList<QVariantList> LoadAppModels();

// Adds each model whose flag (column 1) is 1 as a site of the application
// pseudo-client. All or nothing; true when every flagged model was added.
bool AddModelSites(const QList<QVariantList>& vModels);

// Loads the site's row (not deleted) into gvSiteInfo; 21 empty entries when
// there is none. Errors go to the program log.
void GetASiteInfo(int32_t lSiteId);

// Adds a tag row and keeps its key in glNewTagId; errors go to panel 1.
bool AddTagInfo(const QString& sTagNo, int32_t lSiteId);
int32_t GetNewTagId();

// Changes the tag number of a tag row; errors (a key without a row
// included) go to panel 1.
bool UpdateTagNo(const QString& sTagNo, int32_t lTagId);

// The key of the first row of a table in the given order: the record editor
// asks ("Company_tbl", "CompanyId", "DESC") and the like for the row it has
// just added. Only the tables and keys of the record editor and the orders
// "ASC" and "DESC" are accepted; anything else, a failure or an empty table
// gives -1 with a text on panel 1.
QVariant GetFirstOrderedValue(const QString& sTableName, const QString& sFieldName, const QString& sOrder);

// Whether a file or folder matching the name exists; "*" and "?" match as
// wildcards in the last part of the name. -1 when nothing matches, -2 when
// the folder cannot be searched, otherwise the number of matches.
int32_t FindFile(const QString& sFileName);

} // namespace vz
