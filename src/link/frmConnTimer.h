#pragma once

// The Connection Timer dialog's pixels: caption "Connection Timer", a fixed dialog frame without
// a close box; the message lblMsg, the countdown lblTmrCounter, "Hours Extended:" with the box
// txtTimeExt, and the buttons "OK" and "Cancel". Its logic is frmConTimer's (ConnectionTimer.h).

#include "link/ConnectionTimer.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vz {

class frmConnTimerView final : public QDialog, public ConnTimerView {
    Q_OBJECT
public:
    explicit frmConnTimerView(frmConTimer& logic);

    void setMessage(const QString& text) override;
    void setCounterText(const QString& text) override;
    void setExtensionText(const QString& text) override;
    void setShown(bool shown) override;
    void dispose() override;

    // Makes this the window of every Connection Timer dialog.
    static void install();

    QLabel* lblMsg() const { return lblMsg_; }
    QLabel* lblTmrCounter() const { return lblTmrCounter_; }
    QLineEdit* txtTimeExt() const { return txtTimeExt_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // Esc: nothing, the dialog has no close box

private:
    void validate();

    frmConTimer& logic_;
    QLabel* lblMsg_ = nullptr;
    QLabel* lblTmrCounter_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLineEdit* txtTimeExt_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QString validated_;
};

} // namespace vz
