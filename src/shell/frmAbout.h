#pragma once

// The about window: the edition's product name, description, version, logo, copyright texts
// and warning, "OK" and "&System Info...". Built afresh on every About command and destroyed by
// OK; modeless.

#include "shell/LaterServices.h"
#include "shell/SystemInfo.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace vz {

class frmAbout final : public QDialog {
    Q_OBJECT
public:
    // startFolder: where the edition's logo lies.
    explicit frmAbout(const QString& startFolder, QWidget* parent = nullptr);

    // The copyright label's text of an edition, lines separated by "\n".
    static QString CopyrightText(int editionCode);
    // The about window's copyright warning.
    static QString Disclaimer();

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // What "System Info" uses (tests replace it).
    SysInfoPlatform sysInfo = SystemSysInfoPlatform();

private:
    void Form_Load(const QString& startFolder);
    QLabel* makeLabel(const char* name, double pointSize, bool bold);

    QLabel* Picture1_ = nullptr;
    QLabel* picProduct_ = nullptr;
    QLabel* picCompanyProduct_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QLabel* lblVersion_ = nullptr;
    QLabel* lblDescription_ = nullptr;
    QLabel* lblCopyright_ = nullptr;
    QLabel* lblCompany_ = nullptr;
    QLabel* lblDisclaimer_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdSysInfo_ = nullptr;
};

// Help > "About ": a new about window each time, shown modeless.
class AboutWindowService final : public AboutWindow {
public:
    explicit AboutWindowService(QWidget* parent = nullptr);
    ~AboutWindowService() override;
    void showAbout() override;
    frmAbout* window() const { return window_.data(); }

private:
    QWidget* parent_;
    QPointer<frmAbout> window_;
    AboutWindow* previous_ = nullptr;
};

} // namespace vz
