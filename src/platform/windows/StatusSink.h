#pragma once

// Status-bar panels as the program uses them: panels numbered from 1, each with a text; panel 1
// carries the progress and outcome texts. Logic writes through StatusSink::instance(); the main
// window installs a StatusBarSink, tests a RecordingStatusSink. With nothing installed, a plain
// sink keeps the latest text of each panel and shows nothing.

#include <QHash>
#include <QString>
#include <QStringList>

namespace vz {

class StatusSink {
public:
    virtual ~StatusSink();

    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual QString panelText(int panel) const = 0;
    // A text the user is to see even while a poll keeps writing the panel: a sink that shows
    // the panels keeps it shown until the user's next key or click, and then shows the latest
    // text set meanwhile; panelText gives that latest text all along. Others take it as a text.
    virtual void setPanelNotice(int panel, const QString& text) { setPanelText(panel, text); }

    // The installed sink, or the plain one when none is installed.
    static StatusSink& instance();
    // Installs sink (not owned; nullptr puts the plain one back) and returns the one installed
    // before (nullptr when it was the plain one).
    static StatusSink* setInstance(StatusSink* sink);
};

// Keeps every text set on each panel, oldest first, so tests can check the sequence shown.
class RecordingStatusSink : public StatusSink {
public:
    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;
    // Recorded in the history like any text, and among the notices.
    void setPanelNotice(int panel, const QString& text) override;

    QStringList history(int panel) const;
    QStringList notices(int panel) const;
    void clear();

private:
    QHash<int, QStringList> history_;
    QHash<int, QStringList> notices_;
};

}  // namespace vz
