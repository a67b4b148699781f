/*
 * Routes panel texts to one installed sink, or to a plain fallback while there is none. A text set
 * on a sink first raises its panel's write count, then has the standing text joined on, and only
 * then reaches the sink's own storage. Counts and standing texts are shared by all sinks, not held
 * per sink.
 */
#include "platform/windows/StatusSink.h"

namespace vz {

namespace {

// Used while no sink is installed: keeps the latest text so that reading a panel back works.
class PlainStatusSink final : public StatusSink {
public:
    QString panelText(int panel) const override { return texts_.value(panel); }

protected:
    void putPanelText(int panel, const QString& text) override { texts_[panel] = text; }

private:
    QHash<int, QString> texts_;
};

StatusSink* installedSink = nullptr;

}  // namespace

StatusSink::~StatusSink()
{
    // A sink already replaced by another leaves the installed one and the counts alone.
    if (installedSink == this) {
        installedSink = nullptr;
        noteEveryPanelChanged();
    }
}

void StatusSink::noteEveryPanelChanged()
{
    for (quint64& count : writes_)
        ++count;
}

StatusSink& StatusSink::instance()
{
    if (installedSink)
        return *installedSink;
    // Built at first use and kept, so its texts outlast a spell with another sink installed.
    static PlainStatusSink plain;
    return plain;
}

void StatusSink::setStandingText(int panel, const QString& text)
{
    if (text.isEmpty())
        standing_.remove(panel);
    else
        standing_[panel] = text;
}

QString StatusSink::standingText(int panel)
{
    return standing_.value(panel);
}

QString StatusSink::withStanding(int panel, const QString& text)
{
    const QString standing = standing_.value(panel);
    // A text that already holds the standing text is not given it twice.
    if (standing.isEmpty() || text.contains(standing))
        return text;
    return text.isEmpty() ? standing : text + QLatin1Char(' ') + standing;
}

QString StatusSink::withoutStanding(int panel, const QString& shown)
{
    const QString standing = standing_.value(panel);
    if (standing.isEmpty() || !shown.endsWith(standing))
        return shown;
    // With "offline" standing, "Done offline" loses its last 7 characters, and trimming the
    // joining space leaves "Done".
    return shown.left(shown.size() - standing.size()).trimmed();
}

StatusSink* StatusSink::setInstance(StatusSink* sink)
{
    StatusSink* previous = installedSink;
    installedSink = sink;
    standing_.clear();
    noteEveryPanelChanged();
    return previous;
}

void RecordingStatusSink::putPanelText(int panel, const QString& text)
{
    history_[panel].append(text);
}

QString RecordingStatusSink::panelText(int panel) const
{
    const auto it = history_.constFind(panel);
    // last() must not be called on an empty list.
    return it == history_.constEnd() || it->isEmpty() ? QString() : it->last();
}

void RecordingStatusSink::putPanelNotice(int panel, const QString& text)
{
    history_[panel].append(text);
    notices_[panel].append(text);
}

QStringList RecordingStatusSink::history(int panel) const
{
    return history_.value(panel);
}

QStringList RecordingStatusSink::notices(int panel) const
{
    return notices_.value(panel);
}

void RecordingStatusSink::clear()
{
    history_.clear();
    notices_.clear();
    // Panels now read back empty though no text was set, so the counts must move.
    noteEveryPanelChanged();
}

}  // namespace vz
