#pragma once

// The Quick Start screen open while a test runs, keeping what other windows put into its rows.

#include "shell/LaterServices.h"

#include <QStringList>

namespace vz::test {

class QuickStartRows final : public QuickStartScreens {
public:
    QuickStartRows() : previous_(QuickStartScreens::setInstance(this)) {}
    ~QuickStartRows() override { QuickStartScreens::setInstance(previous_); }
    void showQuickStart() override {}
    void showOutputAdjust() override {}
    void showAdvSonar() override {}
    void unloadQuickStart() override {}
    void reReadRow(int) override {}
    void setRowText(int row, const QString& text) override { rows << QStringLiteral("%1=%2").arg(row).arg(text); }
    void setRowListIndex(int row, int index) override { lists << QStringLiteral("%1#%2").arg(row).arg(index); }
    void loadFlowParameters(int16_t) override {}

    QStringList rows;   // "row=text", in the order they came
    QStringList lists;  // "row#entry", the list entries selected, in the order they came

private:
    QuickStartScreens* previous_;
};

}  // namespace vz::test
