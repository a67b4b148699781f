#include "shell/ScreenRefresh.h"

#include "core/Status.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "core/ShellState.h"
#include "shell/LaterServices.h"

#include <QStringList>

#include <array>

namespace vz {

namespace {

// The menus the sonar-series layout rearranges: Quick Start, Transducer Set-up, Tracking.
constexpr std::array<int, 3> kSonarLayoutMenus{0, 2, 3};
constexpr int32_t kRadarModelCode = 11;

ParameterScreen* screenOf(FormId form)
{
    return dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(form));
}

} // namespace

void idChangeRefresh(FormId form, int formId)
{
    ParameterScreen* screen = screenOf(form);
    if (!screen)
        return;
    int last = 19;
    if (formId == 10)
        last = 12;
    else if (formId == 5)
        last = 16;
    else if (formId == 0 && form == FormId::CorvSetup)
        last = 21;
    // The Info screen's type box belongs to that screen's own refresh.
    MarkRowsNotRead(*screen, last);
}

void MarkLinkModemRowsNotRead()
{
    ParameterScreen* screen = screenOf(FormId::QuickSVellLink);
    if (!screen)
        return;
    for (int r = 0; r <= 9; ++r) {
        if (ParamComboBox* combo = screen->cboParameter(r))
            combo->setBackColor(kRowNotRead);
    }
}

namespace {

// The table menu of each parameter screen's rows.
int MenuOf(FormId id)
{
    switch (id) {
    case FormId::OutputAdjust: return 1;
    case FormId::TxSetup: return 2;
    case FormId::Track: return 3;
    case FormId::Factory: return 4;
    case FormId::Info: return 10;
    default: return 0;  // Quick Start, the switch set-up and the link-modem set-up
    }
}

// The loaded parameter screens with the table menu of their rows: the set-up windows, and the
// diagnostics window (menu 5) while it is open.
std::vector<std::pair<ParameterScreen*, int>> OpenScreens()
{
    std::vector<std::pair<ParameterScreen*, int>> open;
    for (int f = 0; f < kFormIdCount; ++f) {
        if (ParameterScreen* screen = screenOf(FormId(f)))
            open.emplace_back(screen, MenuOf(FormId(f)));
    }
    if (shell().gFormOpen[5] == 5) {
        if (ParameterScreen* diagnostics = DiagnosticsWindow::instance().parameterScreen())
            open.emplace_back(diagnostics, 5);
    }
    return open;
}

bool IsValueColumn(int column)
{
    return column == int(ParamColumn::ConfirmedValue) || column == int(ParamColumn::WorkingValue);
}

// The cells of a row that define it: every column but the values read.
bool SameDefinition(const ParamTable& a, const ParamTable& b, int menu, int row)
{
    for (int c = 0; c < ParamTable::kColumns; ++c) {
        if (!IsValueColumn(c) && !(a.at(menu, row, c) == b.at(menu, row, c)))
            return false;
    }
    return true;
}

// Each open screen of the model identified applies its row definition to the current table;
// `before` is the table its rows were built on. A numeric row of the same definition shows again
// what it showed; a row whose definition changed forgets the value read for the row it was. A
// list row always forgets it: which entry a value means follows the firmware and the transducer
// in the windows' own rules (an offset, another list), not only in the table.
void ApplyRowDefinitionsTo(const ParamTable& before)
{
    const ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    if (model < 0 || sh.windowsModel != model)
        return;
    for (const auto& [screen, menu] : OpenScreens()) {
        ScreenInUse use(*screen);
        QStringList shown;
        QStringList tags;
        QList<bool> numeric;
        for (int r = 0; ParamComboBox* box = screen->cboParameter(r); ++r) {
            shown.append(box->Text());
            tags.append(box->Tag());
            numeric.append(box->isNumericRow());
        }
        screen->applyRowDefinition(model);
        ParamTable& table = params().gvParamTable;
        int emptied = 0;  // rows that showed a value and show none now
        for (int r = 0; r < shown.size(); ++r) {
            ParamComboBox* box = screen->cboParameter(r);
            if (!box)
                continue;
            // A row that showed nothing keeps no value either: the cell may hold one of another
            // time, which an entry would be compared with.
            if (SameDefinition(before, table, menu, r) && numeric[r] && box->isNumericRow() && !shown[r].isEmpty()) {
                if (box->Text() != shown[r])
                    box->setText(shown[r]);
                box->setTag(tags[r]);
                continue;
            }
            if (!shown[r].trimmed().isEmpty() && box->Visible())
                ++emptied;
            table.set(menu, r, ParamColumn::ConfirmedValue, ParamCell());
            table.set(menu, r, ParamColumn::WorkingValue, ParamCell());
            if (!box->isNumericRow())
                box->setListIndex(-1);
            box->setText(QString());
            box->setTag(kTagFalse);
            box->setBackColor(kRowNotRead);
        }
        screen->rowsShownAgain();
        // The user learns why rows went empty, and how to see the unit's values again.
        if (emptied > 0)
            SetStatusPanel(RowsEmptiedText(screen->Caption(), emptied));
    }
}

}  // namespace

QString RowsEmptiedText(const QString& caption, int rows)
{
    return caption + QStringLiteral(": %1 %2 no value for the unit as now identified; Read All shows the unit's values.")
                         .arg(rows)
                         .arg(rows == 1 ? QStringLiteral("row shows") : QStringLiteral("rows show"));
}

RowsIdentity RowsIdentityNow(float sensorSoftVersion)
{
    const DeviceIdentity& id = shell().identity;
    RowsIdentity now{id.ModelCode,   id.SubModel,     id.SoftVersion, id.oldAmpSoftVer, GetIsRemoteSwitch(),
                     id.LongRange,   id.TxFrequency,  sensorSoftVersion};
    now.smartTdr = id.gbSmartTdr;
    return now;
}

ParamTable RowsTableFor(const RowsIdentity& who)
{
    // A unit on the old map is served by the model-0 map whatever its model register says.
    ParamTable table = ModelParamTable(who.oldMap ? 0 : who.model, who.remote);
    PatchSonarSeriesTable(table, who.model, who.softVersion, who.txFrequency);
    if (who.model == kRadarModelCode)
        table.set(4, 1, ParamColumn::AddressDecNew, ParamCell(int(CableTypeRegister(who.smartTdr))));
    if (who.longRange) {
        for (int m = 0; m <= kLastLongRangeMenu; ++m) {
            for (int r = 0; r <= kLastLongRangeRow; ++r) {
                const ParamCell& max = table.at(m, r, ParamColumn::max);
                if (max.isNumber())
                    table.set(m, r, ParamColumn::max, ParamCell(max.toNumber() * 4.0));
            }
        }
    }
    return table;
}

void SelectRowsTableFor(const RowsIdentity& who)
{
    params().gvParamTable = RowsTableFor(who);
    shell().identity.maxScaledForLongRange = who.longRange;
}

void RebuildRowsForUnit(ParamTable builtOn, const RowsIdentity& target)
{
    DeviceIdentity& id = shell().identity;
    if (id.ModelCode < 0)
        return;
    ParamTable& table = params().gvParamTable;
    // The menus the sonar-series layout rearranges take the definitions the identity gives
    // them; the other menus do not depend on the transducer or the firmware.
    const ParamTable wanted = RowsTableFor(target);
    for (const int m : kSonarLayoutMenus) {
        for (int r = 0; r < ParamTable::kRows; ++r) {
            for (int c = 0; c < ParamTable::kColumns; ++c) {
                if (!IsValueColumn(c))
                    table.set(m, r, c, wanted.at(m, r, c));
            }
        }
    }
    id.maxScaledForLongRange = id.LongRange;
    ApplyRowDefinitionsTo(builtOn);
    // A row whose definition changed forgets the value read for the row it was, in every menu
    // the rebuild touched (the open windows' own rows were told above).
    for (const int m : kSonarLayoutMenus) {
        for (int r = 0; r < ParamTable::kRows; ++r) {
            if (!SameDefinition(builtOn, table, m, r)) {
                table.set(m, r, ParamColumn::ConfirmedValue, ParamCell());
                table.set(m, r, ParamColumn::WorkingValue, ParamCell());
            }
        }
    }
}

void RowsFollowUnit(float sensorSoftVersion)
{
    ShellState& sh = shell();
    if (sh.identity.ModelCode < 0)
        return;
    const RowsIdentity now = RowsIdentityNow(sensorSoftVersion);
    const bool changed = !sh.rowsBuiltFor || !(*sh.rowsBuiltFor == now);
    sh.rowsBuiltFor = now;
    if (changed)
        RebuildRowsForUnit(params().gvParamTable, now);
}

OpenScreenRows OpenScreenRows::keep()
{
    OpenScreenRows kept;
    const ShellState& sh = shell();
    // After a disconnect the identity is gone, but the windows still show the rows they were
    // built for: those are what the next identification compares with.
    if (sh.windowsModel < 0 || (sh.identity.ModelCode >= 0 && sh.identity.ModelCode != sh.windowsModel))
        return kept;
    kept.kept_ = true;
    kept.built_ = sh.rowsBuiltFor.value_or(RowsIdentityNow(-1.0f));
    const ParamTable& table = params().gvParamTable;
    for (const auto& open : OpenScreens()) {
        const int menu = open.second;
        std::vector<ParamCell> cells;
        cells.reserve(size_t(ParamTable::kRows * ParamTable::kColumns));
        for (int r = 0; r < ParamTable::kRows; ++r)
            for (int c = 0; c < ParamTable::kColumns; ++c)
                cells.push_back(table.at(menu, r, c));
        kept.menus_.emplace_back(menu, std::move(cells));
    }
    return kept;
}

void OpenScreenRows::afterIdentification(bool tableSelected) const
{
    ShellState& sh = shell();
    // The transducer and the sensor stay as the rows were built for them until the Info screen
    // reads them.
    RowsIdentity now = RowsIdentityNow(built_.sensorSoftVersion);
    now.txFrequency = built_.txFrequency;
    if (sh.identity.ModelCode < 0 || sh.windowsModel != sh.identity.ModelCode || !kept_) {
        // No window open on this model: the next opened builds its rows for the unit as it is.
        sh.rowsBuiltFor = RowsIdentityNow(sh.rowsBuiltFor ? sh.rowsBuiltFor->sensorSoftVersion : -1.0f);
        return;
    }
    ParamTable& table = params().gvParamTable;
    // A table selected afresh is the identity's whole table (the layout of the transducer the
    // rows were built for in every menu).
    if (tableSelected)
        SelectRowsTableFor(now);
    // The open windows' rows go back as they were built and read, values included: a row shows
    // the value its table cell holds.
    putBack(table);
    if (!(now == built_)) {
        // The rows are built again for the unit found.
        RebuildRowsForUnit(table, now);
        sh.rowsBuiltFor = now;
    }
}

void OpenScreenRows::afterTableSelectedAgain() const
{
    if (kept_)
        putBack(params().gvParamTable);
}

void OpenScreenRows::putBack(ParamTable& table) const
{
    for (const auto& [menu, cells] : menus_) {
        for (int r = 0; r < ParamTable::kRows; ++r) {
            for (int c = 0; c < ParamTable::kColumns; ++c)
                table.set(menu, r, c, cells[size_t(r * ParamTable::kColumns + c)]);
        }
    }
}

void RefreshOpenScreens()
{
    const auto& open = shell().gFormOpen;
    if (open[0] == 1)
        idChangeRefresh(FormId::QuickStart, 0);
    if (open[0] == 2)
        idChangeRefresh(FormId::CorvSetup, 0);
    if (open[0] == 5)
        MarkLinkModemRowsNotRead();
    if (open[2] == 2)
        idChangeRefresh(FormId::TxSetup, 2);
    if (open[3] == 3)
        idChangeRefresh(FormId::Track, 3);
    if (open[4] == 4)
        idChangeRefresh(FormId::Factory, 4);
    if (open[10] == 10)
        idChangeRefresh(FormId::Info, 10);
    if (open[1] == 1)
        idChangeRefresh(FormId::OutputAdjust, 1);
}

} // namespace vz
