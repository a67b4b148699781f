#pragma once

// "GSM Editor\Programmer": programs and verifies a GSM data modem cabled to the PC's serial
// port (GsmProgrammer does the work). While the window is open the main window's
// connect/disconnect button stays disabled.

#include "link/GsmProgrammer.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vz {

// A filled circle of one colour (0x00BBGGRR).
class LampWidget : public QWidget {
    Q_OBJECT
public:
    explicit LampWidget(uint32_t colour, QWidget* parent = nullptr);
    uint32_t colour() const { return colour_; }
    void setColour(uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t colour_;
};

class frmGsmProgrammer : public QWidget, public GsmProgrammerView {
    Q_OBJECT
public:
    explicit frmGsmProgrammer(QWidget* parent = nullptr);
    ~frmGsmProgrammer() override;

    void progGSMBtn_Click() { programmer_.Program(); finishPendingClose(); }
    void verifyGSMBtn_Click() { programmer_.Verify(); finishPendingClose(); }

    // ---- GsmProgrammerView
    QString speedText() const override;
    void setControlsEnabled(bool enabled) override;
    void setStepLamp(int step, uint32_t colour) override;
    void setStatusLamp(uint32_t colour) override;
    void setStatusText(const QString& text) override;
    QString transcript() const override;
    void setTranscript(const QString& text) override;

    // Controls (tests).
    QComboBox* spdCombo() const { return spdCombo_; }
    QPushButton* progGSMBtn() const { return progBtn_; }
    QPushButton* verifyGSMBtn() const { return verifyBtn_; }
    QLabel* statusLbl() const { return statusLbl_; }
    LampWidget* statLED(int step) const { return stepLamps_[step - 1]; }
    LampWidget* statusLED() const { return statusLed_; }
    QLabel* labStep(int i) const { return labSteps_[i - 1]; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void finishPendingClose();

    GsmProgrammer programmer_;
    QComboBox* spdCombo_ = nullptr;
    QPushButton* progBtn_ = nullptr;
    QPushButton* verifyBtn_ = nullptr;
    QPlainTextEdit* respTxtbox_ = nullptr;
    LampWidget* stepLamps_[3] = {};
    LampWidget* statusLed_ = nullptr;
    QLabel* statusLbl_ = nullptr;
    QLabel* labSteps_[4] = {};
    bool closePending_ = false;
    QString transcript_;
};

}  // namespace vz
