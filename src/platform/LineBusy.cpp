/*
 * Answers whether the line is in use through an installed query, and hands out the registered
 * functions when NotifyLineFree is called.
 */
#include "platform/LineBusy.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace vz {

namespace {

LineBusyQuery g_query = nullptr;

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> onFree;
};

std::vector<Waiting>& waiting()
{
    static std::vector<Waiting> list;
    return list;
}

}  // namespace

void SetLineBusyQuery(LineBusyQuery query)
{
    g_query = query;
}

bool LineBusy()
{
    return g_query && g_query();
}

void NotifyLineFree()
{
    std::vector<Waiting>& list = waiting();
    // Entries whose context is gone leave here; the others stay, so each notification queues their
    // functions again, to run from the event loop and not inside this call.
    std::erase_if(list, [](const Waiting& w) { return w.context.isNull(); });
    for (const Waiting& w : list)
        QMetaObject::invokeMethod(w.context.data(), w.onFree, Qt::QueuedConnection);
}

void WhenLineFree(QObject* context, std::function<void()> onFree)
{
    waiting().push_back({QPointer<QObject>(context), std::move(onFree)});
}

}  // namespace vz
