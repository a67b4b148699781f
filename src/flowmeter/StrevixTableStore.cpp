/*
 * Keeps the dimensions of flow shapes and the flow table settings of a unit in the Info database.
 * Each public call opens its own connection, binds its values into the SQL and reports failure on
 * the status panel. The two tables are treated differently: the row of a shape must already be
 * there and is only updated, while the record of a unit is inserted the first time and updated
 * after that. Fields 0 and 1 are not stored here, so the loops run over fields 2 to 7.
 */
#include "flowmeter/StrevixTableStore.h"

#include "core/ConnectionString.h"
#include "core/LeadingNumber.h"
#include "core/Status.h"
#include "flowmeter/StrevixText.h"
#include "platform/system/Database.h"
#include "tables/VesselRecords.h"

#include <QStringList>
#include <QVariantList>

namespace vz {

using strevix::Fmt;

namespace {

const QString kShapeFailedText = QStringLiteral("Get Shape Failed");

QString InfoDb()
{
    return GetConnectionString(QStringLiteral("Info"));
}

// Fields count from 0 and columns from 1, so field 2 gives ParameterLabel3.
QString ShapeLabelColumn(int field)
{
    return QStringLiteral("ParameterLabel%1").arg(field + 1);
}

QString ShapeValueColumn(int field)
{
    return QStringLiteral("Parameter%1").arg(field + 1);
}

// The column name starts with a digit, so SQL takes it only in double quotes: field 2 gives
// "3Parameter", quotes included. ReadFlowSettings finds the same column in a result by its bare
// name.
QString VesselValueColumn(int field)
{
    return QStringLiteral("\"%1Parameter\"").arg(field + 1);
}

// The unit's Vessel_tbl rows of the flow type, from an open database.
std::optional<ResultSet> FlowRecord(Database& db, int32_t ampSerialNo)
{
    // No result means the query failed, an empty one that the unit has no record yet; both callers
    // tell the two apart.
    return db.query(QStringLiteral("SELECT * FROM Vessel_tbl WHERE AmpSerialNo = ? AND Type = ?"),
                    {ampSerialNo, tables::kFlowRecordType});
}

}  // namespace

// ---- FlowShape_tbl

std::optional<std::array<std::optional<double>, 8>> ReadShapeParams(int16_t flowId)
{
    Database db;
    if (!db.open(InfoDb(), Database::Mode::ReadWrite)) {
        SetStatusPanel(kShapeFailedText);
        return std::nullopt;
    }
    const auto r = db.query(QStringLiteral("SELECT * FROM FlowShape_tbl WHERE FlowID = ?"), {int(flowId)});
    if (!r || r->isEmpty()) {
        SetStatusPanel(kShapeFailedText);
        return std::nullopt;
    }
    std::array<std::optional<double>, 8> values;
    for (int i = 2; i <= 7; ++i) {
        // A null label leaves the slot empty, as slots 0 and 1 stay; a labelled field whose value
        // is null reads as 0.
        if (!r->value(0, ShapeLabelColumn(i)).isNull())
            values[std::size_t(i)] = r->value(0, ShapeValueColumn(i)).toDouble();
    }
    return values;
}

void WriteShapeParams(int16_t flowId, const std::array<double, 8>& values, const std::array<bool, 8>& shown)
{
    Database db;
    if (!db.open(InfoDb(), Database::Mode::ReadWrite)) {
        SetStatusPanel(kShapeFailedText);
        return;
    }
    QStringList sets;
    QVariantList binds;
    for (int i = 2; i <= 7; ++i) {
        if (!shown[std::size_t(i)])
            continue;
        sets << ShapeValueColumn(i) + QStringLiteral(" = ?");
        binds << values[std::size_t(i)];
    }
    // An UPDATE that matches no row still succeeds in SQL, so a missing shape has to be found by
    // this query. It runs before the check for empty sets, so a missing row is reported even when
    // no field is shown.
    const auto exists = db.query(QStringLiteral("SELECT FlowID FROM FlowShape_tbl WHERE FlowID = ?"), {int(flowId)});
    if (!exists || exists->isEmpty()) {
        SetStatusPanel(kShapeFailedText);
        return;
    }
    if (sets.isEmpty())
        return;
    // The shape goes in last, because the values fill the question marks in order and WHERE
    // follows the SET list.
    binds << int(flowId);
    if (!db.exec(QStringLiteral("UPDATE FlowShape_tbl SET ") + sets.join(QStringLiteral(", ")) +
                     QStringLiteral(" WHERE FlowID = ?"),
                 binds))
        SetStatusPanel(kShapeFailedText);
}

// ---- Vessel_tbl

std::optional<StoredFlowSettings> ReadFlowSettings(int32_t ampSerialNo)
{
    const QString failed = QStringLiteral("Get flow settings failed");
    if (ampSerialNo == 0) {
        SetStatusPanel(tables::kNoSerialNumberText);
        return std::nullopt;
    }
    Database db;
    if (!db.open(InfoDb(), Database::Mode::ReadWrite)) {
        SetStatusPanel(failed);
        return std::nullopt;
    }
    const auto r = FlowRecord(db, ampSerialNo);
    if (!r) {
        SetStatusPanel(failed);
        return std::nullopt;
    }
    if (r->isEmpty()) {
        SetStatusPanel(QStringLiteral("No record saved in DB"));
        return std::nullopt;
    }
    StoredFlowSettings stored;
    stored.fullValue = LeadingNumber(r->value(0, QStringLiteral("FullValue")).toString());
    const QVariant id = r->value(0, QStringLiteral("VesselID"));
    // Left empty for a null column, so the caller can tell a record without a shape from one with
    // shape 0.
    if (!id.isNull())
        stored.flowId = int16_t(id.toInt());
    for (int i = 2; i <= 7; ++i) {
        const QVariant v = r->value(0, QStringLiteral("%1Parameter").arg(i + 1));
        stored.parameter[std::size_t(i)] = v.isNull() ? 0 : LeadingNumber(v.toString());
    }
    return stored;
}

bool WriteFlowSettings(int32_t ampSerialNo, int16_t flowId, double flowMax, double fullValue,
                       const std::array<double, 8>& values, const std::array<bool, 8>& shown)
{
    const QString failed = QStringLiteral("Save flow settings failed");
    if (ampSerialNo == 0) {
        SetStatusPanel(tables::kNoSerialNumberText);
        return false;
    }
    Database db;
    if (!db.open(InfoDb(), Database::Mode::ReadWrite)) {
        SetStatusPanel(failed);
        return false;
    }
    const auto r = FlowRecord(db, ampSerialNo);
    if (!r) {
        SetStatusPanel(failed);
        return false;
    }
    // Both numbers are rounded before any statement runs; if either gives no result, the save ends
    // with the stored record untouched.
    const auto maxVolume = RoundToLong(flowMax);
    const auto fullWord = RoundToLong(fullValue);
    if (!maxVolume || !fullWord) {
        SetStatusPanel(failed);
        return false;
    }
    const int type = tables::kFlowRecordType;
    QStringList columns{QStringLiteral("VesselID"), QStringLiteral("MaxVolume"), QStringLiteral("FullValue")};
    QVariantList binds{int(flowId), *maxVolume, *fullWord};
    for (int i = 2; i <= 7; ++i) {
        // A field that is not shown is left out of the statement, so an update keeps the value
        // stored for it earlier.
        if (!shown[std::size_t(i)])
            continue;
        columns << VesselValueColumn(i);
        // Stored as text with three decimals, 1.5 as "1.500"; ReadFlowSettings turns it back into
        // a number with LeadingNumber.
        binds << Fmt(values[std::size_t(i)], "0.000");
    }
    bool ok = false;
    if (r->isEmpty()) {
        columns << QStringLiteral("AmpSerialNo") << QStringLiteral("Type");
        binds << ampSerialNo << type;
        QStringList marks;
        for (qsizetype k = 0; k < columns.size(); ++k)
            marks << QStringLiteral("?");
        ok = db.exec(QStringLiteral("INSERT INTO Vessel_tbl (") + columns.join(QStringLiteral(", ")) +
                         QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                     binds);
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral(" = ?");
        // Serial number and type come after the column values, in the order of the WHERE clause;
        // the insert adds them as its last two columns in the same order.
        binds << ampSerialNo << type;
        ok = db.exec(QStringLiteral("UPDATE Vessel_tbl SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE AmpSerialNo = ? AND Type = ?"),
                     binds);
    }
    if (!ok) {
        SetStatusPanel(failed);
        return false;
    }
    return true;
}

}  // namespace vz
