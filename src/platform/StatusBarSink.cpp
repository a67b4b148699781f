/*
 * Puts one label per panel on a QStatusBar and sets or reads its text by panel number. The bar
 * owns the labels and the list holds guarded pointers, so once the bar is destroyed a valid number
 * also finds nullptr: a text is then dropped with a warning, and panelText gives an empty string.
 */
#include "platform/StatusBarSink.h"

#include <QDebug>
#include <QLabel>
#include <QStatusBar>

namespace vz {

StatusBarSink::StatusBarSink(QStatusBar* bar, int panelCount)
{
    for (int panel = 1; panel <= panelCount; ++panel) {
        auto* label = new QLabel(bar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Markup characters in a text are shown as they stand.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(panel));
        if (panel == 1)
            bar->addWidget(label, 1);
        else
            bar->addPermanentWidget(label);
        labels_.append(label);
    }
}

QLabel* StatusBarSink::panelLabel(int panel) const
{
    if (panel < 1 || panel > labels_.size())
        return nullptr;
    return labels_[panel - 1].data();
}

void StatusBarSink::setPanelText(int panel, const QString& text)
{
    QLabel* label = panelLabel(panel);
    if (!label) {
        qWarning().noquote() << "Status panel" << panel << "does not exist; text dropped:" << text;
        return;
    }
    label->setText(text);
}

QString StatusBarSink::panelText(int panel) const
{
    const QLabel* label = panelLabel(panel);
    return label ? label->text() : QString();
}

}  // namespace vz
