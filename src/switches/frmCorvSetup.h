#pragma once

// The switch set-up window "Quick Start" (frmCorvSetup): frames, rows, lamp panel and buttons
// placed at their twips, painted from CorvSetupLogic's controls. Rows forward their events to
// the logic; a row's change counts only when the user made it (typed, deleted, chose an
// entry). The window registers as FormId::CorvSetup while it is loaded.

#include "switches/CorvSetupLogic.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace vz {

class LeaveCheck;

class WidgetButton;

namespace sw {
class LampPanel;
class PictureButton;
}  // namespace sw

class frmCorvSetup final : public QWidget, public ParameterScreen, private sw::CorvSetupView {
    Q_OBJECT
public:
    explicit frmCorvSetup(QWidget* parent = nullptr);
    ~frmCorvSetup() override;

    // ---- ParameterScreen
    ParamComboBox* cboParameter(int index) override;
    ParamLabel* labParameter(int index) override;
    ParamButton* cmdFunction(int index) override;
    QString Caption() const override;
    bool Visible() const override;
    void cmdFunction_Click(int index) override;
    void loadParameters(int32_t lModelNo) override;
    std::optional<ParamCell> recordValueOfRow(int row) const override;
    std::optional<int32_t> recordRegisterOfRow(int row) const override;
    bool rowKeptInRecords(int row) const override;
    void beginUse() override;
    void endUse() override;

    sw::CorvSetupLogic& logic() { return *logic_; }

    // Runs the activation now (the opener, right after showing the window); the window's own
    // activation event that follows adds nothing.
    void openerActivate();
    // Places the window below the main window (its Load).
    void placeBelowMainWindow();

    // Widgets, for tests and the screenshots.
    QComboBox* valueBox(int row) const;
    QLabel* labelWidget(int row) const;
    QPushButton* commandButton(const QString& name) const;
    QWidget* frame(sw::Frame f) const;
    QWidget* lampPanel() const;
    QWidget* imageShowButton() const;
    QWidget* imageHideButton() const;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Row;
    class Label;

    // ---- CorvSetupView
    ParameterScreen& screen() override { return *this; }
    void controlsChanged() override;
    void setComboTyped(int row, bool typed) override;
    void showNormalState() override;
    void focusRow(int row) override;

    void build();
    void activate();
    int rowOf(const QObject* object) const;
    QWidget* frameWidget(sw::Frame f) const;
    // Runs a logic step with the window held, so that a close meanwhile waits for its end.
    template <typename F>
    void run(F&& step);

    std::unique_ptr<sw::CorvSetupLogic> logic_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<Label>> labels_;
    std::vector<std::unique_ptr<WidgetButton>> buttons_;
    QFrame* frameSw_ = nullptr;
    QFrame* frameDelay_ = nullptr;
    QFrame* frameDisp_ = nullptr;
    QFrame* frameLog_ = nullptr;
    QFrame* frameOther_ = nullptr;
    QFrame* frame1_ = nullptr;
    sw::LampPanel* lamps_ = nullptr;
    QPushButton* cmdRead_ = nullptr;
    QPushButton* cmdWrite_ = nullptr;
    QPushButton* cmdCorvCalibrat_ = nullptr;
    QPushButton* cmdLoadDefaults_ = nullptr;
    QPushButton* cmdResetLog_ = nullptr;
    QPushButton* cmdAutoset_ = nullptr;
    QPushButton* cmdReCalAppParams_ = nullptr;
    sw::PictureButton* imageShow_ = nullptr;
    sw::PictureButton* imageHide_ = nullptr;
    int useCount_ = 0;
    bool closePending_ = false;
    bool activating_ = false;
    bool activatePending_ = false;
    bool activatedByOpener_ = false;
    LeaveCheck* leaveCheck_ = nullptr;  // rows left: checked before the window acts on more input
};

}  // namespace vz
