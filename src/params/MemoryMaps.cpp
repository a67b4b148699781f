/*
 * Turns the database rows of a memory map into a ParamTable, picks the table that suits a device
 * model and rearranges it for one kind of sensor. ParameterPropRefresh has to run first for each
 * map needed, as it fills the current table and, for the listed maps, a stored copy.
 * ModelParamTable and SelectModelParamTable later work from these copies without the database, and
 * PatchSonarSeriesTable changes a table in place. The results are shared through params().
 * ModelNoUpdate stands apart and fills the list of device types.
 */
#include "params/MemoryMaps.h"

#include "core/ConnectionString.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/UnitTables.h"
#include "params/ParamState.h"
#include "platform/system/Database.h"
#include "platform/windows/Prompts.h"
#include "core/ShellState.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>

namespace vz {

namespace {

using C = ParamColumn;

const QString kNoData = QStringLiteral("No data stored for VozedadUZ running properly.");
const QString kRetrieveFailed = QStringLiteral("Retrieving data from database failed!");

// The result is false in every case, so a failed load can show the box and leave in one return
// statement.
bool fatalLoadBox(int32_t memMapId, const QString& line)
{
    const QString crLf = QStringLiteral("\r\n");
    Prompts::instance().message(QStringLiteral("Error number: ") + QString::number(memMapId) + crLf + line + crLf + crLf
                                    + QStringLiteral("System will close to prevent incorrect data reading and writing."),
                                Prompts::OKOnly, Prompts::Critical, QString::fromLatin1(kMemMapBoxTitle));
    return false;
}

// The first device row of the current site is a laser (model number 3): its
// distance rows carry no unit in their label.
bool firstTagIsLaser()
{
    const auto& tags = shell().gvTagTable;
    if (tags.isEmpty())
        return false;
    const ParamCell model = ParamCell::fromVariant(tags.first().value(3));
    if (model.isNumber())
        return model.toNumber() == 3.0;
    // The whole text has to be a number: "3.0" counts as 3, "3a" does not, although
    // ParamCell::toNumber would read a leading 3 from it.
    if (model.isText()) {
        bool ok = false;
        const double n = model.toText().trimmed().toDouble(&ok);
        return ok && n == 3.0;
    }
    return false;
}

// The database columns the load copies, with the table column each fills.
struct CopiedColumn {
    const char* name;
    ParamColumn column;
};
// Units is not listed because the load also derives the factor and suffix from it. ConfirmedValue
// and WorkingValue are not loaded either, so they start empty.
constexpr std::array<CopiedColumn, 14> kCopied{{
    {"Label", C::Label},
    {"DataPosition", C::DataPosition},
    {"AddressDec", C::AddressDec},
    {"AddressName", C::AddressName},
    {"Protection", C::Protection},
    {"resolution", C::resolution},
    {"Bytes", C::Bytes},
    {"min", C::min},
    {"max", C::max},
    {"dataFormat", C::dataFormat},
    {"StringPos", C::StringPos},
    {"Type", C::Type},
    {"AddressDecNew", C::AddressDecNew},
    {"MemMap3", C::MemMap3},
}};

} // namespace

UnitDisplay LoadUnitRule(const ParamCell& units)
{
    // An empty or NULL cell counts as 0, which matches no unit kind. The bound of 1000 below keeps
    // the conversion to int in range.
    const double value = (units.isNumber() || units.isText()) ? units.toNumber() : 0.0;
    // A unit code that is not a whole number is no unit at all.
    const int code = (value == std::floor(value) && std::abs(value) < 1000.0) ? int(value) : 0;
    switch (code) {
    case UnitsPercent:
        return {1.0, QStringLiteral("(%):")};
    case UnitsDistance: {
        // Only a factor strictly above 1.0 counts as feet.
        const double dist = params().gdDistFactor;
        UnitDisplay d = dist > 1.0 ? UnitDisplay{dist, QStringLiteral("(ft):")} : UnitDisplay{1.0, QStringLiteral("(m):")};
        // Only the label changes for a laser. The factor stays, so its distances are still
        // converted to feet when gdDistFactor is 3.28084.
        if (firstTagIsLaser())
            d.suffix = QStringLiteral(":");
        return d;
    }
    case UnitsVolume:
        return {GetVolumeUnitFactor(), QLatin1Char('(') + GetVolumeUnitAbbr() + QStringLiteral("):")};
    case UnitsTime:
        return {GetTimeUnitFactor(), QLatin1Char('(') + GetTimeUnitAbbr() + QStringLiteral("):")};
    // Time is the divisor of a flow, so its factor divides: a volume factor of 1000 and a time
    // factor of 60 would give about 16.67.
    case UnitsFlow:
        return {GetVolumeUnitFactor() / GetTimeUnitFactor(),
                QLatin1Char('(') + GetVolumeUnitAbbr() + GetTimeUnitAbbr() + QStringLiteral("):")};
    case UnitsTotaliser:
        return {GetTotalUnitFactor(), QLatin1Char('(') + GetTotalUnitAbbr() + QStringLiteral("):")};
    // UnitsTemperature (9) lands here too, so its rows get factor 1.0 and a plain colon.
    default:
        return {1.0, QStringLiteral(":")};
    }
}

bool ParameterPropRefresh(int32_t lMemMapID)
{
    Database db;
    if (!db.open(GetConnectionString(QStringLiteral("Data")), Database::Mode::ReadOnly))
        return fatalLoadBox(lMemMapID, kRetrieveFailed);
    // The sort order is what the row numbering below rests on: the records of a menu must follow
    // one another, or a menu met twice would restart at row 0 and overwrite its first rows.
    // Records with Display 0 take up no row number.
    const auto r = db.query(QStringLiteral("SELECT MemMapData_tbl.* FROM MemMapData_tbl"
                                           " WHERE MemMapData_tbl.MemMapID = ? AND MemMapData_tbl.Display <> 0"
                                           " ORDER BY MemMapData_tbl.Parameter, MemMapData_tbl.DataPosition"),
                            {lMemMapID});
    if (!r)
        return fatalLoadBox(lMemMapID, kRetrieveFailed);
    if (r->isEmpty())
        return fatalLoadBox(lMemMapID, kNoData);
    db.close();

    // The select takes every column, so positions are looked up by name. One missing column (-1)
    // fails the whole load.
    const int parameterCol = r->columnIndex(QStringLiteral("Parameter"));
    const int unitsCol = r->columnIndex(QStringLiteral("Units"));
    std::array<int, kCopied.size()> copiedCols{};
    for (size_t i = 0; i < kCopied.size(); ++i)
        copiedCols[i] = r->columnIndex(QLatin1String(kCopied[i].name));
    if (parameterCol < 0 || unitsCol < 0 || std::find(copiedCols.begin(), copiedCols.end(), -1) != copiedCols.end())
        return fatalLoadBox(lMemMapID, kRetrieveFailed);

    // Built aside: a map that fails to load leaves the current table as it was.
    ParamTable table;
    int menu = 0;
    int row = 0;
    for (const QVariantList& record : r->rows) {
        const ParamCell parameter = ParamCell::fromVariant(record.value(parameterCol));
        if (!parameter.isNumber())
            return fatalLoadBox(lMemMapID, kRetrieveFailed);
        const double menuNo = RoundHalfEven(parameter.toNumber());
        // Checked before the conversion to int: menus 0 to 12 pass, while 13 rejects the whole
        // map, not just this record.
        if (menuNo < 0 || menuNo >= ParamTable::kMenus)
            return fatalLoadBox(lMemMapID, kRetrieveFailed);
        // Records of menus 0, 0 and 2 go to rows 0 and 1 of menu 0 and row 0 of menu 2; menu 1
        // stays empty.
        if (int(menuNo) != menu) {
            row = 0;
            menu = int(menuNo);
        }
        // ParamTable::set would drop the cells of a 37th row with no more than a false result, so
        // the excess is caught here.
        if (row >= ParamTable::kRows)
            return fatalLoadBox(lMemMapID, kRetrieveFailed);

        const ParamCell units = ParamCell::fromVariant(record.value(unitsCol));
        table.set(menu, row, C::Units, units);
        const UnitDisplay display = LoadUnitRule(units);
        table.set(menu, row, C::DisplayFactor, display.factor);
        table.set(menu, row, C::LabelSuffix, display.suffix);
        for (size_t i = 0; i < kCopied.size(); ++i)
            table.set(menu, row, kCopied[i].column, ParamCell::fromVariant(record.value(copiedCols[i])));
        ++row;
    }

    // Set before the table is copied, so that the current and the stored table both carry the
    // map's number.
    table.memMapId = lMemMapID;
    ParamState& s = params();
    // The copy has to come before the move below, which empties the local table. The new table
    // also replaces the confirmed and working values of the old one with empty cells.
    s.gvParamTable = table;
    if (std::find(kStoredMemMaps.begin(), kStoredMemMaps.end(), lMemMapID) != kStoredMemMaps.end())
        s.storedTables[lMemMapID] = std::move(table);
    return true;
}

int32_t MemMapByModel(int32_t modelCode, bool isRemoteSwitch)
{
    // Model 1 gives map 12 and model 9 gives map 20.
    if (modelCode >= 1 && modelCode <= 9)
        return modelCode + 11;
    switch (modelCode) {
    case 11: return 22;
    case 19: return 30;
    // These two use map 31 whatever the remote flag says; for 21 to 25 the flag decides.
    case 20:
    case 26: return 31;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: return isRemoteSwitch ? 31 : 32;
    case 100: return 100;
    // Model 0, the one PatchSonarSeriesTable accepts, ends here, as do codes without a case.
    default: return 11;
    }
}

ParamTable ModelParamTable(int32_t lModel)
{
    return ModelParamTable(lModel, GetIsRemoteSwitch());
}

ParamTable ModelParamTable(int32_t lModel, bool remoteSwitch)
{
    const ParamState& s = params();
    // A map that was not loaded gives an empty table whose memMapId is 0.
    const auto stored = [&s](int32_t memMapId) {
        const ParamTable* table = s.storedTable(memMapId);
        return table ? *table : ParamTable{};
    };
    // MemMapByModel makes the same choice for these models, so a change to one has to be made in
    // both.
    if (lModel >= 21 && lModel <= 25) {
        // The integral table, or the remote table when the unit is remote.
        return remoteSwitch ? stored(31) : stored(32);
    }
    return stored(MemMapByModel(lModel, remoteSwitch));
}

void SelectModelParamTable(int32_t lModel)
{
    // The current table is a separate copy, so patching it or storing read values in it leaves the
    // stored table as loaded.
    params().gvParamTable = ModelParamTable(lModel);
}

bool HasSonarSeriesLayout()
{
    return HasSonarSeriesLayout(params().gvParamTable);
}

bool HasSonarSeriesLayout(const ParamTable& t)
{
    // Going through the text lets a numeric cell and a text cell that starts with 451 both match.
    return LeadingNumber(t.at(0, 3, C::AddressDecNew).toText()) == 451.0;
}

void PatchSonarSeriesTable(int32_t lModel, float sngSoftVersion, int32_t lTxFrequency)
{
    PatchSonarSeriesTable(params().gvParamTable, lModel, sngSoftVersion, lTxFrequency);
}

void PatchSonarSeriesTable(ParamTable& t, int32_t lModel, float sngSoftVersion, int32_t lTxFrequency)
{
    constexpr int QS = 0;     // Quick Start
    constexpr int TX = 2;     // Transducer Set-up
    constexpr int TRACK = 3;  // Tracking
    if (lModel != 0 || sngSoftVersion < 580.0f || lTxFrequency != 151)
        return;
    // A table that already has the layout is left alone.
    if (HasSonarSeriesLayout(t))
        return;

    // The order of the copies matters, because each source row is read before it is overwritten:
    // Transducer row 4 before the shift further down, Quick Start row 4 before row 7 replaces it,
    // and rows 7 and 8 before they get new content.
    t.copyRow(QS, 2, TX, 4);
    t.copyRow(QS, 3, QS, 4);
    t.set(QS, 3, C::Label, QStringLiteral("Damping"));
    t.copyRow(QS, 4, QS, 7);
    t.copyRow(QS, 5, QS, 8);

    t.set(QS, 5, C::Label, QStringLiteral("Fail Time"));
    // The resolution divides the raw value: with a display factor of 1.0, raw 90 shows as 90 / 60
    // = 1.5.
    t.set(QS, 5, C::resolution, 60);
    t.set(QS, 5, C::dataFormat, QStringLiteral("0.0"));
    t.set(QS, 5, C::LabelSuffix, QStringLiteral("(min)"));

    t.copyRow(QS, 6, QS, 10);
    t.set(QS, 6, C::min, 3);
    t.set(QS, 6, C::max, 5);

    t.set(QS, 7, C::Label, QStringLiteral("Interface"));
    t.set(QS, 7, C::AddressDec, 57);
    t.set(QS, 7, C::AddressDecNew, 57);
    t.set(QS, 7, C::AddressName, QStringLiteral("Density"));
    t.set(QS, 7, C::Units, 0);
    t.set(QS, 7, C::resolution, 10);
    t.set(QS, 7, C::min, 0);
    t.set(QS, 7, C::max, 5);
    t.set(QS, 7, C::dataFormat, 0);
    t.set(QS, 7, C::Type, 1);

    t.set(QS, 8, C::Label, QStringLiteral("Fine Adj"));
    t.set(QS, 8, C::AddressDec, 432);
    t.set(QS, 8, C::AddressDecNew, 432);
    t.set(QS, 8, C::AddressName, QStringLiteral("SearchFirst"));
    t.set(QS, 8, C::Units, 1);
    // With a display factor of 1.0, raw 75 shows as 75 / 7.5 = 10.0, and the maximum of 100
    // corresponds to raw 750.
    t.set(QS, 8, C::resolution, 7.5);
    t.set(QS, 8, C::min, 0);
    t.set(QS, 8, C::max, 100);
    t.set(QS, 8, C::dataFormat, QStringLiteral("0.0"));
    t.set(QS, 8, C::Type, 0);
    t.set(QS, 8, C::LabelSuffix, QStringLiteral("(%):"));

    // Closes the gap left by row 4, now in Quick Start. Counting upwards reads each row before it
    // is overwritten; counting downwards would spread row 8 over all of them.
    for (int row = 4; row <= 7; ++row)
        t.copyRow(TX, row, TX, row + 1);

    // Quick Start rows 9 to 22: the table has 36 rows, so every one exists.
    for (int row = 9; row <= 22; ++row)
        t.set(QS, row, C::AddressDec, 0);
    // A row with AddressDec 0 is neither shown nor written. Row 8 is included because its content
    // now also stands in row 7; clearing it before the shift would have hidden both.
    for (int row = 8; row <= 14; ++row)
        t.set(TX, row, C::AddressDec, 0);
    t.set(TRACK, 16, C::AddressDec, 0);
}

bool ModelNoUpdate(QString* errorText)
{
    Database db;
    // Reads the reason while db still exists, since db is local to this function.
    const auto fail = [&]() {
        if (errorText)
            *errorText = db.errorText();
        return false;
    };
    if (!db.open(GetConnectionString(QStringLiteral("Data")), Database::Mode::ReadOnly))
        return fail();
    const auto r = db.query(QStringLiteral("SELECT MemMap_tbl.MemMapID, TypeName, ModelNo, ConvNo"
                                           " FROM MemMap_tbl, DeviceType_tbl"
                                           " WHERE (MemMap_tbl.UnitType > ?)"
                                           " AND MemMap_tbl.MemMapID = DeviceType_tbl.MemMapId"
                                           // A device record stores its model as a position in
                                           // this list, so the order must never change.
                                           " ORDER BY DeviceType_tbl.ID"),
                            {1});
    if (!r)
        return fail();
    QList<QVariantList> rows = r->rows;
    if (rows.isEmpty())
        rows << QVariantList(4);
    // Replaced only after the query succeeded, so a failure keeps the former list.
    params().gvModelTypeRows = rows;
    return true;
}

} // namespace vz
