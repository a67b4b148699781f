#pragma once

// The main window's service controls, shown with the service switch at access level 8: the
// reading-time test "Test", "Show Timer Dialog", "ProfiBus" (the flow table window), the GSM
// initialisation "Command1", and the identity functions (the password box, "Fix Error", the
// serial-number box with "Change Type" and "Change Liquid Model", the model-number box with
// "Ini Serial No."). Thin: the rules are in ServiceButtons.h and IdentityFunctions.h.

#include "service/IdentityFunctions.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vz::service {

class ServiceControls final : public QWidget {
    Q_OBJECT
public:
    explicit ServiceControls(QWidget* parent);

    // An identity function on the controls (none: the File menu's items alone), with the
    // settings and the system-wide table as they are now.
    static void runIdentity(ServiceControls* controls, void (IdentityFunctions::*handler)());

    // The reading-time test on the main window's output box txtData2.
    void cmdTestTime_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class View;
    QLineEdit* txtPassword_ = nullptr;
    QLabel* lblSerialNo_ = nullptr;
    QLineEdit* txtSerialNo_ = nullptr;
    QPushButton* cmdChangeType_ = nullptr;
    QPushButton* cmdFlashLiquid_ = nullptr;
    QLineEdit* txtModelNo_ = nullptr;
};

// The settings of the identity functions as the main window's settings hold them now.
IdentitySettings CurrentIdentitySettings();

}  // namespace vz::service
