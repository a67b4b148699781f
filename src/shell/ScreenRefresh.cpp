#include "shell/ScreenRefresh.h"

#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/ParameterScreen.h"
#include "core/ShellState.h"
#include "shell/LaterServices.h"

#include <QStringList>

namespace vz {

namespace {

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
// `before` is the table its rows were built on. A row of the same definition shows again what it
// showed; a row whose definition changed forgets the value read for the row it was.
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
        for (int r = 0; ParamComboBox* box = screen->cboParameter(r); ++r) {
            shown.append(box->Text());
            tags.append(box->Tag());
        }
        screen->applyRowDefinition(model);
        ParamTable& table = params().gvParamTable;
        for (int r = 0; r < shown.size(); ++r) {
            ParamComboBox* box = screen->cboParameter(r);
            if (!box)
                continue;
            if (SameDefinition(before, table, menu, r)) {
                if (!shown[r].isEmpty() && box->Text() != shown[r])
                    box->setText(shown[r]);
                box->setTag(tags[r]);
                continue;
            }
            table.set(menu, r, ParamColumn::ConfirmedValue, ParamCell());
            table.set(menu, r, ParamColumn::WorkingValue, ParamCell());
            if (!box->isNumericRow())
                box->setListIndex(-1);
            box->setText(QString());
            box->setTag(kTagFalse);
            box->setBackColor(kRowNotRead);
        }
        screen->rowsShownAgain();
    }
}

}  // namespace

RowsIdentity RowsIdentityNow(float sensorSoftVersion)
{
    const DeviceIdentity& id = shell().identity;
    return {id.ModelCode, id.SubModel,           id.SoftVersion,   id.oldAmpSoftVer,
            GetIsRemoteSwitch(), id.LongRange, GetInfoTxFrequency(), sensorSoftVersion};
}

void RebuildRowsForUnit()
{
    DeviceIdentity& id = shell().identity;
    if (id.ModelCode < 0)
        return;
    ParamTable& table = params().gvParamTable;
    const ParamTable before = table;
    // A level transmitter from 5.80 with a 151 kHz transducer: the sonar series.
    const bool sonarUnit = id.ModelCode == 0 && id.SoftVersion >= 580.0f && id.TxFrequency == 151;
    if (HasSonarSeriesLayout() && !sonarUnit) {
        // The menus the sonar-series layout rearranges go back to the model's map, values kept,
        // with the long-range limits the rest of the table has.
        const ParamTable fresh = ModelParamTable(id.ModelCode);
        for (const int m : {0, 2, 3}) {
            for (int r = 0; r < ParamTable::kRows; ++r) {
                for (int c = 0; c < ParamTable::kColumns; ++c) {
                    if (!IsValueColumn(c))
                        table.set(m, r, c, fresh.at(m, r, c));
                }
                const ParamCell& max = table.at(m, r, ParamColumn::max);
                if (id.maxScaledForLongRange && r <= kLastLongRangeRow && max.isNumber())
                    table.set(m, r, ParamColumn::max, ParamCell(max.toNumber() * 4.0));
            }
        }
    }
    PatchSonarSeriesTable(id.ModelCode, id.SoftVersion, id.TxFrequency);
    ApplyRowDefinitionsTo(before);
}

void RowsFollowUnit(float sensorSoftVersion)
{
    ShellState& sh = shell();
    const RowsIdentity now = RowsIdentityNow(sensorSoftVersion);
    const bool changed = sh.rowsBuiltFor && !(*sh.rowsBuiltFor == now);
    sh.rowsBuiltFor = now;
    if (changed)
        RebuildRowsForUnit();
}

OpenScreenRows OpenScreenRows::keep()
{
    OpenScreenRows kept;
    const ShellState& sh = shell();
    if (sh.windowsModel < 0 || sh.identity.ModelCode != sh.windowsModel)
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
    if (!(now == built_)) {
        RebuildRowsForUnit();
        sh.rowsBuiltFor = RowsIdentityNow(built_.sensorSoftVersion);
        return;
    }
    if (!tableSelected)
        return;
    ParamTable& table = params().gvParamTable;
    for (const auto& [menu, cells] : menus_) {
        for (int r = 0; r < ParamTable::kRows; ++r) {
            for (int c = 0; c < ParamTable::kColumns; ++c) {
                if (!IsValueColumn(c))
                    table.set(menu, r, c, cells[size_t(r * ParamTable::kColumns + c)]);
            }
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
