/*
 * Holds the head-to-flow window's rules for calculating, for checking a typed full-scale value and
 * for loading or storing a shape's dimensions. CalculateFlow builds on CalcFlowTable and then
 * derives the full-scale value and the flows. GetSaveShape works across two databases: labels and
 * defaults are read from one, and last-used dimensions are kept in a copy table in the other.
 * Failures come back as text for the caller to show.
 */
#include "tables/FlowWindowRules.h"

#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "platform/system/Database.h"
#include "tables/FlowTable.h"

#include <cmath>

namespace vz::tables {
namespace {

QString ValueColumn(int slot)
{
    // Slots count from 0 and columns from 1, so slot 2 is "3Parameter" and slot 6 is "7Parameter".
    return QStringLiteral("%1Parameter").arg(slot + 1);
}

// The copy's statements; the column names come from the fixed slot list.
QString CreateCopySql()
{
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kFlowShapeCopyTable
        + QStringLiteral(" (VesselID INTEGER PRIMARY KEY");
    // The column names are quoted because they begin with a digit, which plain SQL identifiers may
    // not. The primary key on VesselID is what lets the later INSERT OR IGNORE detect an existing
    // copy.
    for (int i = 2; i <= 6; ++i)
        sql += QStringLiteral(", \"") + ValueColumn(i) + QStringLiteral("\" REAL");
    return sql + QStringLiteral(")");
}

}  // namespace

MeasureLabels FlowMeasureLabels(const QString& unitText)
{
    return {QStringLiteral("Max Flow: "), QStringLiteral("Density: "),
            QStringLiteral("FSV (") + unitText + QStringLiteral("): ")};
}

QString CalculateFlow(VesselState& s, bool fsvTypedByUser)
{
    const QString failed = CalcFlowTable(s);
    if (!failed.isEmpty())
        return failed;
    // With a maximum flow of 0 a typed FSV keeps the density in force.
    ApplyFsvSteps(s, fsvTypedByUser, false);
    // Must come last: the flows are scaled from the full-scale value at the top point, which the
    // step before may just have changed.
    ValuesFromPercent(s.table, s.table(kTopPoint, 2));
    return {};
}

FlowFsvEntry EnterFlowFsv(const VesselState& s, const QString& text)
{
    FlowFsvEntry e;
    const std::optional<double> typed = NumericText(text);
    if (!typed) {
        e.failText = ConvertFailedText(text.trimmed());
        return e;
    }
    e.fsvTimes10 = *typed * 10;
    // A number near the top of the double range parses but becomes infinite when multiplied by
    // ten.
    if (!std::isfinite(e.fsvTimes10)) {
        e.failText = QStringLiteral("The number entered is too big");
        return e;
    }
    // An exact comparison in tenths: typing 250 gives 2500 and counts as unchanged when the table
    // holds 2500. Nothing is stored here, since the state is const.
    e.unchanged = e.fsvTimes10 == s.table(kTopPoint, 2);
    return e;
}

QString GetSaveShape(VesselState& s, const QString& mode, const QString& distUnit, bool tableReadRunning,
                     ShapeSlots& shapeSlots, const QString& dataConnection, const QString& infoConnection)
{
    if (s.VesselID == kUniversalTable)
        return {};
    Database data;
    if (!data.open(dataConnection, Database::Mode::ReadOnly))
        return kGetShapeFailedText;
    const auto shape = data.query(QStringLiteral("SELECT * FROM VesselShape_tbl WHERE VesselID = ?"), {int(s.VesselID)});
    if (!shape || shape->isEmpty())
        return kGetShapeFailedText;

    Database info;
    // The copy table is created before the mode is looked at, so a mere read also needs the Info
    // database to be writable.
    if (!info.open(infoConnection, Database::Mode::ReadWrite) || !info.exec(CreateCopySql()))
        return kGetShapeFailedText;
    const QString selectCopy = QStringLiteral("SELECT * FROM ") + kFlowShapeCopyTable + QStringLiteral(" WHERE VesselID = ?");

    if (mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0) {
        const auto copy = info.query(selectCopy, {int(s.VesselID)});
        if (!copy)
            return kGetShapeFailedText;
        // Slots and dimensions are collected in local copies and assigned together at the end, so
        // a failure halfway leaves the caller's values untouched.
        ShapeSlots read = shapeSlots;
        std::array<double, 7> values = s.ParamValue;
        for (int i = 2; i <= 6; ++i) {
            const QVariant label = shape->value(0, QStringLiteral("%1ParameterLabel").arg(i + 1));
            read.visible[std::size_t(i)] = !label.isNull();
            // A null label hides the slot and keeps its dimension; no default is required for it.
            if (label.isNull())
                continue;
            read.captions[std::size_t(i)] = label.toString() + QStringLiteral(" (") + distUnit + QStringLiteral("): ");
            if (i >= 4)
                read.tooltips[std::size_t(i)] = shape->value(0, QStringLiteral("%1ParameterToolTip").arg(i + 1)).toString();
            // While a table read runs, labels and tooltips are still refreshed, but the dimensions
            // stay as they are.
            if (tableReadRunning)
                continue;
            // The fallback works column by column: a copy row with one null dimension takes only
            // that one from the Data database. Null in both places is a failure.
            QVariant v = copy->isEmpty() ? QVariant() : copy->value(0, ValueColumn(i));
            if (v.isNull())
                v = shape->value(0, ValueColumn(i));
            if (v.isNull())
                return kGetShapeFailedText;
            values[std::size_t(i)] = v.toDouble();
        }
        shapeSlots = read;
        s.ParamValue = values;
        return {};
    }

    // The copy starts as the Data database's row; then the dimensions above 0 are stored.
    Transaction work(info);
    // Insert and update run in one transaction, so a failed store does not leave a fresh copy
    // without its dimensions.
    QVariantList row{int(s.VesselID)};
    QString insert = QStringLiteral("INSERT OR IGNORE INTO ") + kFlowShapeCopyTable + QStringLiteral(" (VesselID");
    for (int i = 2; i <= 6; ++i) {
        insert += QStringLiteral(", \"") + ValueColumn(i) + QStringLiteral("\"");
        row << shape->value(0, ValueColumn(i));
    }
    insert += QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)");
    // OR IGNORE keeps an existing copy. The six placeholders are the VesselID and slots 2 to 6, so
    // a change of the slot range must change them too.
    if (!work.started() || !info.exec(insert, row))
        return kGetShapeFailedText;
    QStringList sets;
    QVariantList binds;
    for (int i = 2; i <= 6; ++i) {
        // A dimension of 0 or less is left out, so the copy keeps its earlier value for that
        // column.
        if (s.ParamValue[std::size_t(i)] > 0) {
            sets << QStringLiteral("\"") + ValueColumn(i) + QStringLiteral("\" = ?");
            binds << s.ParamValue[std::size_t(i)];
        }
    }
    // With no dimension above 0 the SET list would be empty and the UPDATE invalid SQL.
    if (!sets.isEmpty()) {
        binds << int(s.VesselID);
        if (!info.exec(QStringLiteral("UPDATE ") + kFlowShapeCopyTable + QStringLiteral(" SET ")
                           + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE VesselID = ?"),
                       binds))
            return kGetShapeFailedText;
    }
    if (!work.commit())
        return kGetShapeFailedText;
    return {};
}

}  // namespace vz::tables
