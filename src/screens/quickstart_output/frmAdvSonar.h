#pragma once

// The clarifier display (window number 25, "Sonar Level for Clarifier: 12B"): the settling tank
// picture with its three layers, the sludge distance the user types and the floc distance the
// window derives, redrawn every two seconds. The layers come from ClarifierDisplay.

#include "screens/quickstart_output/ClarifierDisplay.h"

#include <QWidget>

class QLineEdit;
class QTimer;

namespace vz {

class frmAdvSonar : public QWidget {
    Q_OBJECT
public:
    explicit frmAdvSonar(QWidget* parent = nullptr);
    ~frmAdvSonar() override;

    ClarifierDisplay& logic() { return logic_; }
    QLineEdit* txtDistSludge() const { return sludge_; }
    QLineEdit* txtDistFloc() const { return floc_; }
    QWidget* picture() const { return picture_; }
    QTimer* timer() const { return timer_; }

    // Timer1's handler: the typed sludge distance through the logic, then the redraw.
    void Timer1_Timer();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ClarifierDisplay logic_;
    QLineEdit* sludge_ = nullptr;
    QLineEdit* floc_ = nullptr;
    QWidget* picture_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace vz
