#include "platform/LineBusy.h"

namespace vz {

namespace {
LineBusyQuery g_query = nullptr;
}  // namespace

void SetLineBusyQuery(LineBusyQuery query)
{
    g_query = query;
}

bool LineBusy()
{
    return g_query && g_query();
}

}  // namespace vz
