#pragma once

// The progress window's pixels: caption "Status", a tool window with a close
// box, the message line txtStatus over the bar ProgStatus. Its logic and its
// tick are ProgressWindow's; this view only shows them.

#include "shell/ProgressWindow.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vz {

class frmStatusView final : public QWidget, public ProgressWindowView {
    Q_OBJECT
public:
    explicit frmStatusView(ProgressWindow& logic);

    void setMessage(const QString& text) override;
    void setBar(double value, double max) override;
    void setShown(bool shown) override;
    void placeAt(int leftTw, int topTw) override;
    void dispose() override;

    // Makes the widget library's frmStatus the view of every progress window.
    static void install();

    QLabel* txtStatus() const { return txtStatus_; }
    QProgressBar* progStatus() const { return ProgStatus_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ProgressWindow& logic_;
    QLabel* txtStatus_ = nullptr;
    QProgressBar* ProgStatus_ = nullptr;
};

} // namespace vz
