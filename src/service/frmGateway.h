#pragma once

// The gateway commissioning windows "ProfiBus" (frmProfiBus) and "DeviceNet" (frmDeviceNet):
// six labelled rows, "Varify settings" and "Initialise", the message frame with the result
// lamp. One class serves both; the rules live in Gateway.

#include "service/Gateway.h"

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz {
class LeaveCheck;
}

namespace vz::service {

class StatusLamp;

class frmGateway final : public QWidget, public GatewayView {
public:
    explicit frmGateway(GatewayKind kind, QWidget* parent = nullptr);
    ~frmGateway() override;

    Gateway& logic() { return logic_; }
    QLabel* labParameter(int row) const { return labels_[size_t(row)]; }
    QLineEdit* rowBox(int row) const { return boxes_[size_t(row)]; }  // rows 0 to 3 and 5
    QComboBox* commTypeBox() const { return commType_; }
    QPushButton* cmdInitialise() const { return cmdInitialise_; }
    QPushButton* cmdVarify() const { return cmdVarify_; }
    QLabel* labMessage() const { return labMessage_; }
    QLabel* labStatus() const { return labStatus_; }
    bool statusShown() const;
    uint32_t statusFill() const { return fill_; }
    bool isUnloaded() const { return unloaded_; }

    // ---- GatewayView
    QString rowText(int row) const override;
    void setRowText(int row, const QString& text) override;
    int commTypeIndex() const override;
    void setCommTypeIndex(int index) override;
    void setMessage(const QString& text, uint32_t colour) override;
    void setResult(bool visible, bool passed) override;
    void setInitialiseEnabled(bool enabled) override;
    void setVerifyEnabled(bool enabled) override;
    void beep() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int rowOf(QObject* object) const;
    void run(const std::function<void()>& operation);

    Gateway logic_;
    std::array<QLabel*, kGatewayRows> labels_{};
    std::array<QLineEdit*, kGatewayRows> boxes_{};
    QComboBox* commType_ = nullptr;
    QPushButton* cmdVarify_ = nullptr;
    QPushButton* cmdInitialise_ = nullptr;
    QLabel* labMessage_ = nullptr;
    StatusLamp* shpStatus_ = nullptr;
    QLabel* labStatus_ = nullptr;
    uint32_t fill_ = 0;
    bool closeWanted_ = false;
    bool unloaded_ = false;
    LeaveCheck* leaveCheck_ = nullptr;  // rows left: checked before the window acts on more input
};

}  // namespace vz::service
