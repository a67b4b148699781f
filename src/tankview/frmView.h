#pragma once

// The network tank view's window (frmView, "Network View", window 11): nine frames in a 3 x 3
// grid, each with its device address, space, material and percent boxes and a level bar drawn
// with QPainter in twips through one transform (crisp at any scale), the page buttons and the
// log toggle. It shows TankViewLogic's form and forwards its events.

#include "tankview/TankViewLogic.h"

#include <QHash>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz::tank {

// Picture1(i): the level bar, or the full red box of a unit that stopped answering.
class LevelBar final : public QWidget {
public:
    explicit LevelBar(QWidget* parent = nullptr);
    void setBar(TankFrame::Bar bar, double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TankFrame::Bar bar_ = TankFrame::Bar::None;
    double fraction_ = 0;
};

class frmView final : public QWidget, public TankViewWindow {
    Q_OBJECT
public:
    explicit frmView(QWidget* parent = nullptr);
    ~frmView() override;

    TankViewLogic& logic() { return *logic_; }
    QWidget* control(const QString& name) const { return controls_.value(name); }

    void controlsChanged() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename W>
    W* named(W* w, const QString& name)
    {
        w->setObjectName(name);
        controls_.insert(name, w);
        return w;
    }

    TankViewLogic* logic_ = nullptr;
    QHash<QString, QWidget*> controls_;
    std::array<QGroupBox*, kFrames> frames_{};
    std::array<QLabel*, 4 * kFrames> labels_{};
    std::array<QLineEdit*, 4 * kFrames> texts_{};
    std::array<LevelBar*, kFrames> bars_{};
    std::array<QPushButton*, kPageButtons> pages_{};
    QPushButton* togLog_ = nullptr;
    bool closeWhenIdle_ = false;
};

} // namespace vz::tank
