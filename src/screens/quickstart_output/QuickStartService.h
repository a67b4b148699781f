#pragma once

// Opens the Quick Start window for the main window's toolbar ("Parameters"): one window at a
// time, placed 400 twips right of and 2400 twips below the main window's top-left corner, and
// its Read All started; the same for the Output Adjustment window ("OutputAdjust"). The
// clarifier display ("Sonar") opens modeless.

#include "shell/LaterServices.h"

#include <QPointer>

namespace vz {

class frmQuickStart;
class frmOutputAdjust;
class frmAdvSonar;

class QuickStartScreensService final : public QuickStartScreens {
public:
    QuickStartScreensService();
    ~QuickStartScreensService() override;

    void showQuickStart() override;
    void showOutputAdjust() override;
    void showAdvSonar() override;
    void unloadQuickStart() override;
    void reReadRow(int row) override;
    void setRowText(int row, const QString& text) override;
    void setRowListIndex(int row, int listIndex) override;
    void loadFlowParameters(int16_t iLastParams) override;

    frmQuickStart* window() const;
    frmOutputAdjust* outputAdjustWindow() const;
    frmAdvSonar* advSonarWindow() const;

private:
    QPointer<frmQuickStart> window_;
    QPointer<frmOutputAdjust> outputAdjust_;
    QPointer<frmAdvSonar> advSonar_;
    QuickStartScreens* previous_ = nullptr;
};

}  // namespace vz
