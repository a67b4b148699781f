#pragma once

// Shows the status panels on a QStatusBar: one sunken QLabel per panel, panel 1 stretching over
// the free width. Texts for a panel number outside 1..panelCount are ignored with a warning.
//
// The bar's layout holds a place for each panel; the panel's label lies over its place at a
// fixed size. A text that fits the panel repaints that label alone: the bar is laid out again
// only when a text needs more room than its panel has (the panel then grows to show the whole
// text, as a plain label would) or when the bar itself changes size. A text equal to the one
// shown is not set again.

#include "platform/windows/StatusSink.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class QLabel;
class QStatusBar;
class QTimer;
class QWidget;

namespace vz {

class StatusBarSink final : public StatusSink {
public:
    StatusBarSink(QStatusBar* bar, int panelCount);
    ~StatusBarSink() override;

    QString panelText(int panel) const override;

    QLabel* panelLabel(int panel) const;  // nullptr outside 1..panelCount
    // The narrowest the panel gets, whatever its text.
    void setPanelMinimumWidth(int panel, int width);

    // The shortest time between two repaints of a panel.
    static constexpr int kRepaintPauseMs = 50;

protected:
    void putPanelText(int panel, const QString& text) override;
    // Shown at once and kept until the user presses a key or a mouse button anywhere in the
    // program; texts set on the panel meanwhile are kept aside, the latest shown then.
    void putPanelNotice(int panel, const QString& text) override;

private:
    QList<QPointer<QLabel>> labels_;
    QList<QPointer<QLabel>> held_;  // texts set during the pause, painted at its end
    std::unique_ptr<QTimer> pause_;
    QList<QPointer<QWidget>> places_;
    QHash<int, QString> behindNotice_;        // panels showing a notice: the latest text set since
    QPointer<QObject> userAction_;            // while a notice is shown: ends it at a key or click

    void show(int panel, const QString& text);
    void endNotices();
};

}  // namespace vz
