#pragma once

// The flow transmitter window "Brevan Flow" (window 46): its controls placed in twips, shown
// from StrevixMLogic after every change; the user's events go to the logic's handlers.

#include "flowmeter/StrevixMLogic.h"

#include <QFont>
#include <QWidget>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace vz {

class LeaveCheck;

class frmStrevixM final : public QWidget {
public:
    explicit frmStrevixM(TotaliserLog::Opener opener = {}, QWidget* parent = nullptr);
    ~frmStrevixM() override;

    // Fills the rows, places the window below the main window and reads it (before it is shown).
    void Form_Load();
    // Activation as the window system reports it; the service also runs it after showing the
    // window. A second activation without a deactivation between them does nothing.
    void Form_Activate();
    void Form_Deactivate();

    StrevixMLogic& logic() { return *logic_; }
    bool isUnloaded() const { return logic_->isUnloaded(); }

    // ---- Controls, for the service and tests
    QComboBox* cboParameter(int i) const { return cboParameter_[size_t(i)]; }
    QLabel* labParameter(int i) const { return labParameter_[size_t(i)]; }
    QGroupBox* fraClockSet() const { return fraClockSet_; }
    QPushButton* command(StrevixCommand c) const { return commands_[size_t(c)]; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void apply();
    int rowOf(QObject* watched) const;
    // Runs a command the user clicked; while an operation of the window runs or the line is busy
    // (the activation's read, the check of a field the click left), it runs when both are free.
    void runCommand(void (StrevixMLogic::*handler)());
    void runPendingCommand();

    StrevixMLogic* logic_ = nullptr;
    std::array<QLabel*, StrevixMLogic::kRowCount> labParameter_{};
    std::array<QComboBox*, StrevixMLogic::kRowCount> cboParameter_{};
    std::array<QPushButton*, size_t(StrevixCommand::Count)> commands_{};
    QGroupBox* fraClockSet_ = nullptr;
    QFont labelFont_;
    bool applying_ = false;
    bool active_ = false;
    int focusRow_ = -1;  // the row that has the focus
    LeaveCheck* leaveCheck_ = nullptr;  // rows left: checked before the window acts on more input
    void (StrevixMLogic::*pendingCommand_)() = nullptr;  // clicked while the window or the line was busy
};

}  // namespace vz
