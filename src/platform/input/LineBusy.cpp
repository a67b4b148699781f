#include "platform/input/LineBusy.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace vz {

namespace {

LineBusyQuery g_query = nullptr;

struct Waiting {
    QPointer<QObject> context;
    std::function<bool()> waits;
    std::function<void()> onFree;
};

std::vector<Waiting>& waiting()
{
    static std::vector<Waiting> list;
    return list;
}

// The application whose event queue holds a call of the waiting ones not run yet (none when it
// has run, or when that application has gone with its queue).
QPointer<QCoreApplication> g_queuedOn;

void runWaiting()
{
    g_queuedOn = nullptr;
    // A copy: an onFree may add a waiter or delete a context.
    const std::vector<Waiting> list = waiting();
    for (const Waiting& w : list) {
        if (w.context)
            w.onFree();
    }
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
    if (list.empty())
        return;  // nothing waits for the line: the common case after every exchange
    std::erase_if(list, [](const Waiting& w) { return w.context.isNull(); });
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_queuedOn == app)
        return;
    if (std::none_of(list.begin(), list.end(), [](const Waiting& w) { return w.waits(); }))
        return;
    g_queuedOn = app;
    QMetaObject::invokeMethod(app, &runWaiting, Qt::QueuedConnection);
}

void WhenLineFree(QObject* context, std::function<bool()> waits, std::function<void()> onFree)
{
    waiting().push_back({QPointer<QObject>(context), std::move(waits), std::move(onFree)});
}

}  // namespace vz
