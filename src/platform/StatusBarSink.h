#pragma once

// Shows the status panels on a QStatusBar: one sunken QLabel per panel, panel 1 stretching over
// the free width. Texts for a panel number outside 1..panelCount are ignored with a warning.

#include "platform/StatusSink.h"

#include <QList>
#include <QPointer>

class QLabel;
class QStatusBar;

namespace vz {

class StatusBarSink final : public StatusSink {
public:
    StatusBarSink(QStatusBar* bar, int panelCount);

    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;

    QLabel* panelLabel(int panel) const;  // nullptr outside 1..panelCount

private:
    QList<QPointer<QLabel>> labels_;
};

}  // namespace vz
