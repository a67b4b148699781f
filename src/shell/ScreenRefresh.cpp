#include "shell/ScreenRefresh.h"

#include "params/ParameterScreen.h"
#include "core/ShellState.h"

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
