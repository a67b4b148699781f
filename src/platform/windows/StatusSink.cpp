#include "platform/windows/StatusSink.h"

namespace vz {

namespace {

// Used while no sink is installed: keeps the latest text so that reading a panel back works.
class PlainStatusSink final : public StatusSink {
public:
    void setPanelText(int panel, const QString& text) override { texts_[panel] = text; }
    QString panelText(int panel) const override { return texts_.value(panel); }

private:
    QHash<int, QString> texts_;
};

StatusSink* installedSink = nullptr;

}  // namespace

StatusSink::~StatusSink()
{
    if (installedSink == this)
        installedSink = nullptr;
}

StatusSink& StatusSink::instance()
{
    if (installedSink)
        return *installedSink;
    static PlainStatusSink plain;
    return plain;
}

StatusSink* StatusSink::setInstance(StatusSink* sink)
{
    StatusSink* previous = installedSink;
    installedSink = sink;
    return previous;
}

void RecordingStatusSink::setPanelText(int panel, const QString& text)
{
    history_[panel].append(text);
}

QString RecordingStatusSink::panelText(int panel) const
{
    const auto it = history_.constFind(panel);
    return it == history_.constEnd() || it->isEmpty() ? QString() : it->last();
}

void RecordingStatusSink::setPanelNotice(int panel, const QString& text)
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
}

}  // namespace vz
