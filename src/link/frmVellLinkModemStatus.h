#pragma once

// The link modem's status window: caption "Vell Link Modem Status", a fixed tool window of
// 5340 x 2475 twips without control box, four round lamps ShapeStauts(0..3) with their labels
// lblStatus(0..3), and "&OK". Its logic is LinkModemStatus.h's.

#include "link/LinkModemStatus.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

namespace vz {

// One round lamp, filled with its colour.
class StatusLampWidget;

class frmVellLinkModemStatus final : public QDialog {
    Q_OBJECT
public:
    explicit frmVellLinkModemStatus(const StatusLamps& lamps, QWidget* parent = nullptr);

    QWidget* ShapeStauts(int i) const;
    QColor lampColour(int i) const;
    QLabel* lblStatus(int i) const { return lblStatus_.at(size_t(i)); }
    QPushButton* cmdOK() const { return cmdOK_; }

    // Makes this the window of the status button.
    static void install();

private:
    std::array<StatusLampWidget*, 4> ShapeStauts_{};
    std::array<QLabel*, 4> lblStatus_{};
    QPushButton* cmdOK_ = nullptr;
};

} // namespace vz
