#pragma once

// Status-bar panels as the program uses them: panels numbered from 1, each with a text; panel 1
// carries the progress and outcome texts. Logic writes through StatusSink::instance(); the main
// window installs a StatusBarSink, tests a RecordingStatusSink. With nothing installed, a plain
// sink keeps the latest text of each panel and shows nothing.

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace vz {

class StatusSink {
public:
    virtual ~StatusSink();

    void setPanelText(int panel, const QString& text)
    {
        noteWrite(panel);
        putPanelText(panel, withStanding(panel, text));
    }
    // A text that stays on the panel behind whatever is set on it until it is taken away (empty):
    // each text set meanwhile is shown with it after it, an empty one as it alone. Installing a
    // sink takes every standing text away.
    static void setStandingText(int panel, const QString& text);
    static QString standingText(int panel);
    // The text without the standing text the panel adds after it.
    static QString withoutStanding(int panel, const QString& shown);
    virtual QString panelText(int panel) const = 0;
    // A text the user is to see even while a poll keeps writing the panel: a sink that shows
    // the panels keeps it shown until the user's next key or click, and then shows the latest
    // text set meanwhile; panelText gives that latest text all along. Others take it as a text.
    void setPanelNotice(int panel, const QString& text)
    {
        noteWrite(panel);
        putPanelNotice(panel, text);
    }

    // Counts what may change a panel's text on any sink: each text or notice set on it, and
    // every change of the installed sink. While the count stands, panelText gives what it gave
    // when the count was read, so a writer that reads the count after its own text knows, at
    // one read, whether another writer has been there since. (Panels above 7 share a count.)
    static quint64 panelWrites(int panel) { return writes_[slotOf(panel)]; }

    // The installed sink, or the plain one when none is installed.
    static StatusSink& instance();
    // Installs sink (not owned; nullptr puts the plain one back) and returns the one installed
    // before (nullptr when it was the plain one).
    static StatusSink* setInstance(StatusSink* sink);

protected:
    virtual void putPanelText(int panel, const QString& text) = 0;
    virtual void putPanelNotice(int panel, const QString& text) { putPanelText(panel, text); }
    // For a sink whose panels change other than by a text set (a recording cleared).
    static void noteEveryPanelChanged();

private:
    static QString withStanding(int panel, const QString& text);
    static inline QHash<int, QString> standing_;
    static constexpr int kCountedPanels = 8;
    static int slotOf(int panel) { return panel >= 0 && panel < kCountedPanels ? panel : kCountedPanels - 1; }
    static void noteWrite(int panel) { ++writes_[slotOf(panel)]; }
    static inline std::array<quint64, kCountedPanels> writes_{};
};

// Keeps every text set on each panel, oldest first, so tests can check the sequence shown.
class RecordingStatusSink : public StatusSink {
public:
    QString panelText(int panel) const override;

    QStringList history(int panel) const;
    QStringList notices(int panel) const;
    void clear();

protected:
    void putPanelText(int panel, const QString& text) override;
    // Recorded in the history like any text, and among the notices.
    void putPanelNotice(int panel, const QString& text) override;

private:
    QHash<int, QStringList> history_;
    QHash<int, QStringList> notices_;
};

}  // namespace vz
