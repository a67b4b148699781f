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

    QStringList history(int panel) const;
    void clear();

private:
    QHash<int, QStringList> history_;
};

}  // namespace vz
