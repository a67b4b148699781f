/*
 * Keeps one placement record per widget in a table keyed by the widget's address, and writes trace
 * lines to stderr when an environment variable is set. A record is made when first asked for and
 * goes when its widget is destroyed. The same table is searched the other way to find the widget
 * for a native window.
 */
#include "platform/windows/PlacedWindow.h"

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <cstdio>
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
    // Connected only for a new entry, so once per widget. The widget is already partly destroyed
    // when this runs, so w serves only as a key.
    if (made)
        QObject::connect(w, &QObject::destroyed, [w] { placedWindows().erase(w); });
    // The reference outlasts later insertions, as a rehash leaves elements in place, but not the
    // widget.
    return entry->second;
}

bool tracing()
{
    // Read once: a later change of the variable has no effect.
    static const bool on = qEnvironmentVariableIsSet("VZ_PLACEMENT_TRACE");
    return on;
}

void trace(const QWidget* w, const char* step, const QString& detail)
{
    if (!tracing())
        return;
    const auto point = [](const QPoint& p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); };
    const auto rect = [&](const QRect& r) { return point(r.topLeft()) + QStringLiteral(" %1x%2").arg(r.width()).arg(r.height()); };
    // Null until the native window exists; its fields then show as "-" and zero margins.
    const QWindow* h = w->windowHandle();
    const QMargins m = h ? h->frameMargins() : QMargins();
    const PlacedWindow& state = stateOf(w);
    const QString line =
        QStringLiteral("placement %1 %2/%3 %4: pos %5 client %6 native %7 margins %8 showing %9 exposed %10 placedAt %11 by %12 %13\n")
            .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), QString::fromLatin1(step),
                 point(w->pos()), rect(w->geometry()), h ? rect(h->geometry()) : QStringLiteral("-"),
                 point(QPoint(m.left(), m.top())))
            .arg(int(state.showing))
            .arg(h && h->isExposed() ? 1 : 0)
            .arg(state.placedAt() ? point(*state.placedAt()) : QStringLiteral("-"),
                 state.placedBy == PlacedBy::User ? QStringLiteral("user") : QStringLiteral("program"), detail);
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

QWidget* watchedWidget(const QWindow* h)
{
    // h is only compared, never dereferenced.
    for (const auto& [w, state] : placedWindows()) {
        if (state.watchedNative == h)
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

}  // namespace vz::placed
