/*
 * Switches five diagnostics rows between two views and fills the flow view with values from the
 * unit. The parameter table is the link: ApplyFlowPanelView writes each row's form into it, and
 * the caption and value functions read that form back. ApplyFlowPanelView(true) therefore has to
 * run before ReadFlowPanel, or the values are formatted with whatever form the rows hold. Units
 * are copied at the time of the call, so a change of unit needs another call.
 */
#include "flowmeter/FlowPanel.h"

#include "core/CoreState.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitTables.h"
#include "flowmeter/FlowRegisters.h"
#include "params/ParamState.h"
#include "params/ParamTable.h"

namespace vz {

namespace {

// Filled by position in the braces below, so the order of the fields must not change without
// changing those lists.
struct RowForm {
    QString label;
    QString suffix;
    double factor = 1;
    double resolution = 1;
    QString format;
    int units = 0;
};

// Writes all six columns each time, so that nothing of the other view's scaling or format stays
// behind in the row.
void writeRow(int row, const RowForm& f)
{
    ParamTable& t = params().gvParamTable;
    t.set(kFlowPanelMenu, row, ParamColumn::Label, ParamCell(f.label));
    t.set(kFlowPanelMenu, row, ParamColumn::LabelSuffix, ParamCell(f.suffix));
    t.set(kFlowPanelMenu, row, ParamColumn::DisplayFactor, ParamCell(f.factor));
    t.set(kFlowPanelMenu, row, ParamColumn::resolution, ParamCell(f.resolution));
    t.set(kFlowPanelMenu, row, ParamColumn::dataFormat, ParamCell(f.format));
    t.set(kFlowPanelMenu, row, ParamColumn::Units, ParamCell(f.units));
}

// Rows 0 and 8 change only their label.
void writeLabel(int row, const QString& label)
{
    params().gvParamTable.set(kFlowPanelMenu, row, ParamColumn::Label, ParamCell(label));
}

}  // namespace

void ApplyFlowPanelView(bool flowView)
{
    if (flowView) {
        // Before the start-up has set the units the time factor is 0: the flow is then shown per
        // second rather than divided by nothing.
        const double timeFactor = GetTimeUnitFactor();
        const double flowFactor = timeFactor != 0 ? GetVolumeUnitFactor() / timeFactor : GetVolumeUnitFactor();
        const QString totalSuffix = QStringLiteral("(") + GetTotalUnitAbbr() + QStringLiteral("):");
        writeLabel(kFlowPanelHeadRow, QStringLiteral("Head"));
        writeLabel(kFlowPanelClockRow, QStringLiteral("Clock"));
        // With resolution 10000, a raw flow of 12345 and a flow factor of 1 shows as 1.2345.
        writeRow(kFlowPanelFlowRow, {QStringLiteral("Flow"),
                                     QStringLiteral("(") + GetVolumeUnitAbbr() + GetTimeUnitAbbr() + QStringLiteral("):"),
                                     flowFactor, 10000.0, QStringLiteral("0.0000"), int(UnitsFlow)});
        for (const auto& [row, label] : {std::pair{kFlowPanelTotalRow, QStringLiteral("Tot")},
                                         std::pair{kFlowPanelMasterTotalRow, QStringLiteral("Tot M")}})
            writeRow(row, {label, totalSuffix, GetTotalUnitFactor(), 10000.0, QStringLiteral("0.0000"), int(UnitsTotaliser)});
        return;
    }
    const double distFactor = params().gdDistFactor;
    const QString lengthSuffix = distFactor > 1 ? QStringLiteral("(ft):") : QStringLiteral("(m):");
    writeLabel(kFlowPanelHeadRow, QStringLiteral("Dist"));
    writeLabel(kFlowPanelClockRow, QStringLiteral("Confirm"));
    // Factor and resolution of 1 leave the number as it is, shown whole and without a unit.
    writeRow(kFlowPanelFlowRow, {QStringLiteral("Hold"), QStringLiteral(":"), 1.0, 1.0, QStringLiteral("0"), 0});
    // A raw 1500 shows as 1.500 with a distance factor of 1; a factor of 3.28 makes it 4.920.
    for (const auto& [row, label] : {std::pair{kFlowPanelTotalRow, QStringLiteral("WinFw")},
                                     std::pair{kFlowPanelMasterTotalRow, QStringLiteral("WinBk")}})
        writeRow(row, {label, lengthSuffix, distFactor, 1000.0, QStringLiteral("0.000"), int(UnitsDistance)});
}

// For rows 0 and 8 the suffix is whatever the table already holds, since the view switch does not
// write it.
QString FlowPanelRowCaption(int row)
{
    const ParamTable& t = params().gvParamTable;
    return t.at(kFlowPanelMenu, row, ParamColumn::Label).toText() + t.at(kFlowPanelMenu, row, ParamColumn::LabelSuffix).toText();
}

QString FlowPanelValueText(int row, double value)
{
    const ParamTable& t = params().gvParamTable;
    const ParamCell& factorCell = t.at(kFlowPanelMenu, row, ParamColumn::DisplayFactor);
    // An empty cell means no scaling. A cell that holds 0 is not replaced and makes the shown
    // value 0.
    const double factor = factorCell.toText().isEmpty() ? 1.0 : factorCell.toNumber();
    double resolution = t.at(kFlowPanelMenu, row, ParamColumn::resolution).toNumber();
    // Guards the division below; a resolution of 0 counts as 1.
    if (resolution == 0)
        resolution = 1;
    return FormatPicture(value * (factor / resolution), t.at(kFlowPanelMenu, row, ParamColumn::dataFormat).toText());
}

FlowPanelReading ReadFlowPanel()
{
    FlowPanelReading r;
    const int32_t unit = shell().glDeviceID;
    // A reference to the shared receive buffer, not a copy: the clock reply must be decoded before
    // the second read replaces it.
    const QByteArray& rx = core().gbyRxBuf;
    if (ReadRegisters(unit, RegClockNow, kDateTimeBlockRegisters)) {
        // Skips the unit, function and byte count bytes. A reply that is too short decodes to
        // nothing and counts as a failed read.
        if (const std::optional<DateTimeBlock> block = DecodeDateTimeBlock(rx.mid(3))) {
            r.clockRead = true;
            r.clockText = block->time;
        }
    }
    // A failed clock read does not end the poll; the record is still requested, and the two flags
    // report each part separately.
    if (!r.clockRead)
        SetStatusPanel(QStringLiteral("Reading of current time failed."));

    std::optional<RtcRamRecord> record;
    if (ReadRegisters(unit, RegRtcRamRecord, kRtcRamRecordRegisters))
        record = DecodeRtcRamRecord(rx.mid(3));
    if (!record) {
        SetStatusPanel(QStringLiteral("Reading of flow and totaliser failed."));
        // The three value texts stay empty here, while a clock time already read is kept for the
        // caller.
        return r;
    }
    r.recordRead = true;
    r.record = *record;
    // Scaling affects the texts only; r.record keeps the raw counts.
    r.flowText = FlowPanelValueText(kFlowPanelFlowRow, record->newFlow);
    r.totalText = FlowPanelValueText(kFlowPanelTotalRow, record->totaliserRst);
    r.masterTotalText = FlowPanelValueText(kFlowPanelMasterTotalRow, record->totaliserMst);
    return r;
}

}  // namespace vz
