/*
 * Moves vessel dimensions and settings between a VesselState and two database tables.
 * rwShapeParameters handles the dimensions remembered for each shape, and rwVesselSettings the
 * record of one instrument and table kind; in both, mode "R" reads and any other mode stores.
 * Reads of a shape are collected in copies and taken over at the end, while an instrument record
 * is checked for presence first and then written straight into the state.
 */
#include "tables/VesselRecords.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "platform/system/Database.h"

#include <QLocale>

namespace vz::tables {
namespace {

// Column names of shapeSlots 2 to 6: n = slot + 1.
QString ParameterColumn(int slot)
{
    // Slot 2 gives "3Parameter" in double quotes, which SQL needs for a name that begins with a
    // digit. The functions below return names without quotes because they look up columns of a
    // result, not SQL text.
    return QStringLiteral("\"%1Parameter\"").arg(slot + 1);
}
QString LabelColumn(int slot)
{
    return QStringLiteral("%1ParameterLabel").arg(slot + 1);
}
QString ToolTipColumn(int slot)
{
    return QStringLiteral("%1ParameterToolTip").arg(slot + 1);
}
QString VesselValueColumn(int slot)
{
    return QStringLiteral("%1Parameter").arg(slot + 1);
}

QString Mm3(double v)
{
    // The C locale keeps the decimal mark a point whatever the user's settings are: 1234.5 becomes
    // "1234.500".
    return FormatPicture(v, QStringLiteral("0.000"), QLocale::c());
}

}  // namespace

QString rwShapeParameters(VesselState& s, const QString& mode, const QString& distUnit,
                          bool tableReadRunning, ShapeSlots& shapeSlots, const QString& connectionString)
{
    if (s.VesselID == kUniversalTable)
        return {};
    Database db;
    if (!db.open(connectionString, Database::Mode::ReadWrite))
        return kGetShapeFailedText;
    if (mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
        const auto r = db.query(QStringLiteral("SELECT * FROM VesselShape_tbl WHERE VesselID = ?"),
                                {int(s.VesselID)});
        if (!r || r->isEmpty())
            return kGetShapeFailedText;
        // Captions, visibility and values are gathered in copies, so a missing value found at a
        // later slot leaves the caller's data as it was.
        ShapeSlots read = shapeSlots;
        std::array<double, 7> values = s.ParamValue;
        for (int i = 2; i <= 6; ++i) {
            const QVariant label = r->value(0, LabelColumn(i));
            // A null label means that the shape does not use the slot: it is hidden, and its old
            // caption and value stay.
            read.visible[i] = !label.isNull();
            if (label.isNull())
                continue;
            read.captions[i] = label.toString() + QStringLiteral("(") + distUnit + QStringLiteral("): ");
            if (i >= 4)
                read.tooltips[i] = r->value(0, ToolTipColumn(i)).toString();
            // During a table read the captions are still refreshed, but the dimensions already in
            // s are kept.
            if (!tableReadRunning) {
                const QVariant v = r->value(0, VesselValueColumn(i));
                // A slot with a label must also have a value; a null one fails the whole read.
                if (v.isNull())
                    return kGetShapeFailedText;
                values[std::size_t(i)] = v.toDouble();
            }
        }
        shapeSlots = read;
        s.ParamValue = values;
        return {};
    }
    QStringList sets;
    QVariantList binds;
    for (int i = 2; i <= 6; ++i) {
        // A dimension of 0 or below is left out, so the record keeps its earlier value for that
        // slot.
        if (s.ParamValue[std::size_t(i)] > 0) {
            sets << ParameterColumn(i) + QStringLiteral(" = ?");
            binds << s.ParamValue[std::size_t(i)];
        }
    }
    // An UPDATE that matches no row is no error in SQL, so the record is looked for first. This
    // also reports a missing shape when there is nothing to store.
    const auto exists = db.query(QStringLiteral("SELECT VesselID FROM VesselShape_tbl WHERE VesselID = ?"),
                                 {int(s.VesselID)});
    if (!exists || exists->isEmpty())
        return kGetShapeFailedText;
    if (sets.isEmpty())
        return {};
    // The placeholders are filled by position, so the key of the WHERE clause has to be bound
    // after the values of the SET list.
    binds << int(s.VesselID);
    if (!db.exec(QStringLiteral("UPDATE VesselShape_tbl SET ") + sets.join(QStringLiteral(", "))
                     + QStringLiteral(" WHERE VesselID = ?"),
                 binds))
        return kGetShapeFailedText;
    return {};
}

namespace {

// The saved record r (found) taken into s: the shape's parameters (an empty or 0 one as 1000),
// the maximum volume and the vessel; the record's full-scale value must match the unit's.
VesselSettingsRead RestoreVesselSettings(VesselState& s, const ResultSet& r)
{
    VesselSettingsRead out;
    out.result = true;
    // A mismatch does not stop the restore: the dimensions and volume below are still taken, and
    // the caller gets result false together with restored true.
    if (LeadingNumber(r.value(0, QStringLiteral("FullValue")).toString()) != s.table(kTopPoint, 2)) {
        out.result = false;
        out.status = QStringLiteral("Full Scale Value Read doesn't Match Value Saved in DB");
    }
    for (int i = 2; i <= 6; ++i) {
        const QVariant v = r.value(0, VesselValueColumn(i));
        const double mm = v.isNull() ? 0 : LeadingNumber(v.toString());
        s.ParamValue[std::size_t(i)] = mm == 0 ? 1000 : mm;
    }
    const QVariant maxVolume = r.value(0, QStringLiteral("MaxVolume"));
    if (!maxVolume.isNull())
        s.MaxVolume = maxVolume.toDouble();
    const QVariant id = r.value(0, QStringLiteral("VesselID"));
    // The saved shape is only reported; s.VesselID is not changed here. With a null column
    // SavedVesselID stays 0.
    if (!id.isNull())
        out.SavedVesselID = int16_t(id.toInt());
    out.restored = true;
    return out;
}

// The record of serial number ampSerialNo and type saved: inserted when there is none yet
// (newRecord), else updated; false when a value does not fit or the database refuses it.
bool SaveVesselSettings(Database& db, const VesselState& s, bool newRecord, int32_t ampSerialNo, int type,
                        const std::array<bool, 7>& usedSlots)
{
    // Both numbers are rounded before any SQL is built, so a value that does not fit ends the save
    // with the record untouched.
    const auto maxVolume = RoundToLong(s.MaxVolume);
    const auto fullValue = RoundToLong(s.table(kTopPoint, 2));
    if (!maxVolume || !fullValue)
        return false;
    // columns and binds must grow in step, since each value is matched to its column by position.
    QStringList columns{QStringLiteral("VesselID"), QStringLiteral("MaxVolume"), QStringLiteral("FullValue")};
    QVariantList binds{int(s.VesselID), *maxVolume, *fullValue};
    for (int i = 2; i <= 6; ++i) {
        // A slot the shape does not use is not named in the statement, so an update leaves its
        // stored value alone.
        if (!usedSlots[std::size_t(i)])
            continue;
        columns << ParameterColumn(i);
        binds << Mm3(s.ParamValue[std::size_t(i)]);
    }
    if (newRecord) {
        columns << QStringLiteral("AmpSerialNo") << QStringLiteral("Type");
        binds << ampSerialNo << type;
        QStringList marks;
        for (qsizetype k = 0; k < columns.size(); ++k)
            marks << QStringLiteral("?");
        return db.exec(QStringLiteral("INSERT INTO Vessel_tbl (") + columns.join(QStringLiteral(", "))
                           + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                       binds);
    }
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    // The two keys come after the SET values, in the order of the WHERE clause.
    binds << QString::number(ampSerialNo) << type;
    return db.exec(QStringLiteral("UPDATE Vessel_tbl SET ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE AmpSerialNo = ? AND Type = ?"),
                   binds);
}

}  // namespace

VesselSettingsRead rwVesselSettings(VesselState& s, const QString& mode, int32_t ampSerialNo, int type,
                                    const std::array<bool, 7>& usedSlots, const QString& connectionString)
{
    VesselSettingsRead out;
    const bool reading = mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
    const QString failed = reading ? QStringLiteral("Get Settings Failed") : QStringLiteral("Save Settings Failed");
    // Checked before the database is opened, in both modes, so that instruments whose number is
    // unknown do not share a record under 0.
    if (ampSerialNo == 0) {
        out.status = kNoSerialNumberText;
        return out;
    }
    Database db;
    if (!db.open(connectionString, Database::Mode::ReadWrite)) {
        out.status = failed;
        return out;
    }
    const QString key = QString::number(ampSerialNo);
    // One query serves both modes: reading takes its row, and saving uses its emptiness to choose
    // between INSERT and UPDATE.
    const auto r = db.query(QStringLiteral("SELECT * FROM Vessel_tbl WHERE AmpSerialNo = ? AND Type = ?"),
                            {key, type});
    if (!r) {
        out.status = failed;
        return out;
    }
    if (reading) {
        if (r->isEmpty()) {
            out.status = QStringLiteral("No record saved in DB");
            return out;
        }
        return RestoreVesselSettings(s, *r);
    }
    if (!SaveVesselSettings(db, s, r->isEmpty(), ampSerialNo, type, usedSlots)) {
        out.status = failed;
        return out;
    }
    out.result = true;
    return out;
}

}  // namespace vz::tables
