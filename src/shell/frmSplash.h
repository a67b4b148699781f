#pragma once

// The splash window: the first window of a run. Its Load records the start
// folder (gsBaseDir) and shows the edition's brand, logo, copyright texts and
// version; its 1000 ms timer sets gbSplashDone, for which Main waits. A key or
// a click closes it at once (it is then destroyed; Main goes on).

#include "platform/system/Waiter.h"
#include "shell/Editions.h"

#include <QDialog>

class QFrame;
class QLabel;

namespace vz {

class frmSplash final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidthTw = 7500;
    static constexpr int kHeightTw = 4200;
    static constexpr int kTimerMs = 1000;

    // Load: startFolder becomes gsBaseDir; the running edition's branding is applied.
    explicit frmSplash(const QString& startFolder, QWidget* parent = nullptr);
    ~frmSplash() override;

    void stopTimer() { Timer1_.stop(); }
    bool isTimerActive() const { return Timer1_.isActive(); }

    QLabel* label(const QString& name) const;
    QLabel* logo() const { return picCompLog_; }

signals:
    // Timer1 has fired (gbSplashDone is set).
    void ticked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* makeLabel(const char* name, double pointSize, bool bold);
    void applyBranding(const EditionSpec& edition, const QString& startFolder);

    QFrame* Frame1_ = nullptr;
    QLabel* picCompLog_ = nullptr;
    QLabel* picComName_ = nullptr;
    QLabel* picCompanyProduct_ = nullptr;
    ClockTimer Timer1_;
};

} // namespace vz
