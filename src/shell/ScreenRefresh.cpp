#include "shell/ScreenRefresh.h"

#include "params/ParamState.h"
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

}  // namespace

void ApplyRowDefinitionsAgain()
{
    const ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    if (model < 0 || sh.windowsModel != model)
        return;
    for (const auto& open : OpenScreens()) {
        ParameterScreen* screen = open.first;
        ScreenInUse use(*screen);
        QStringList shown;
        for (int r = 0; ParamComboBox* box = screen->cboParameter(r); ++r)
            shown.append(box->Text());
        screen->applyRowDefinition(model);
        for (int r = 0; r < shown.size(); ++r) {
            ParamComboBox* box = screen->cboParameter(r);
            if (box && !shown[r].isEmpty() && box->Text() != shown[r])
                box->setText(shown[r]);
        }
    }
}

OpenScreenRows::Built OpenScreenRows::builtNow()
{
    const DeviceIdentity& id = shell().identity;
    return {id.ModelCode, id.SubModel, id.SoftVersion, id.oldAmpSoftVer, GetIsRemoteSwitch(), id.LongRange};
}

OpenScreenRows OpenScreenRows::keep()
{
    OpenScreenRows kept;
    const ShellState& sh = shell();
    if (sh.windowsModel < 0 || sh.identity.ModelCode != sh.windowsModel)
        return kept;
    kept.built_ = builtNow();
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

void OpenScreenRows::putBack() const
{
    ShellState& sh = shell();
    if (sh.identity.ModelCode < 0 || sh.windowsModel != sh.identity.ModelCode)
        return;
    if (menus_.empty() || !(builtNow() == built_)) {
        ApplyRowDefinitionsAgain();
        // The rows of a switch depend on its sensor's version too, which the Info screen reads
        // after the identification: its read builds them once more.
        shell().rowDefinitionsDue = true;
        return;
    }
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
