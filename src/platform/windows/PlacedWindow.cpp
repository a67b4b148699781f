#include "platform/windows/PlacedWindow.h"

#include <QObject>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>

#include <unordered_map>

namespace vz::placed {

namespace {

using PlacedWindows = std::unordered_map<const QWidget*, PlacedWindow>;

PlacedWindows& placedWindows()
{
    // Never destroyed: a window that outlives the program's statics still takes its entry away.
    static auto* windows = new PlacedWindows;
    return *windows;
}

}  // namespace

PlacedWindow& stateOf(const QWidget* w)
{
    const auto [entry, made] = placedWindows().try_emplace(w);
    if (made)
        QObject::connect(w, &QObject::destroyed, [w] { placedWindows().erase(w); });
    return entry->second;
}

QWidget* watchedWidget(const QWindow* h)
{
    for (const auto& [w, state] : placedWindows()) {
        if (state.watchedNative == h)
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

}  // namespace vz::placed
