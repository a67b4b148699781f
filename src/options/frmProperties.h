#pragma once

// The Options dialog ("Options"): connection, display, modem and link-server settings, the
// access-level password, and the client, site and device ID in use. Modal, one instance per
// showing; closing it by OK or the close box saves and applies the settings (not while the box
// they leave refuses its entry: the dialog stays, says the refusal and gives that box the focus
// again), Escape closes it without saving and puts back what its controls had set. The window
// owns the controls and shows the state of its logic (PropertiesLogic), to which it forwards
// every event. The "Comms Settings" and "Modem" frames keep their controls' places in twips.

#include "options/PropertiesLogic.h"

#include <QLineEdit> // before TextBoxEdit.h, which keeps a QPointer to one
#include "screens/common/TextBoxEdit.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace vz {

class MainShell;

class frmProperties final : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog and runs its Load (which may scan the serial ports).
    explicit frmProperties(MainShell& main, QWidget* parent = nullptr);
    ~frmProperties() override;

    PropertiesLogic& logic() { return logic_; }

    // Controls by their names (tests and the screenshots).
    QWidget* control(const QString& name) const { return controls_.value(name); }
    QGroupBox* commsFrame() const { return FraCommsSettings_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the window does for one field: its help text, its key filter, its check on leaving it.
    struct FieldBinding {
        std::optional<OptionsField> help;
        std::optional<PropertiesLogic::KeyField> keys;
        std::function<void()> validate;
        int siteList = -1; // the client, site or device-ID list
    };

    void build();
    void buildSiteLists();
    void buildCommsFrame();
    void buildModemFrame();
    void buildLowerFrames();
    template <typename W>
    W* named(W* widget, const QString& name);
    void sync();
    void syncRecordList(int index);
    void validate(QObject* watched);
    void validatePending();
    void closeWithoutSaving();

    PropertiesLogic logic_;
    classTextBoxEdit clsDialEdit;
    QHash<QString, QWidget*> controls_;
    QHash<QObject*, FieldBinding> bindings_;
    QList<QLabel*> fieldLabels_; // Label1(n): a double click shows the Coms Range field
    QPointer<QObject> pendingValidate_; // the field left last, checked once events have run
    bool unloaded_ = false;
    bool syncing_ = false;

    std::array<QComboBox*, 3> dbcboSiteinfo_{};
    std::array<QStandardItemModel*, 3> siteModels_{};
    std::array<QTableView*, 3> siteViews_{};
    QPushButton* cmdDeviceID_ = nullptr;
    QPushButton* NetworkTankViewBtn_ = nullptr;
    QLabel* NetworkTankText_ = nullptr;
    QCheckBox* chkIsPaused_ = nullptr;
    QCheckBox* chkInfoPath_ = nullptr;
    QLabel* comRangeLabel_ = nullptr;
    QLineEdit* comsRangeTxtbox_ = nullptr;

    QGroupBox* FraCommsSettings_ = nullptr;
    QComboBox* cboCommType_ = nullptr;
    QComboBox* cboPort_ = nullptr;
    QLineEdit* cboRemotePort_ = nullptr;
    QComboBox* cboCycleTime_ = nullptr;
    QComboBox* cboResponseTime_ = nullptr;
    QComboBox* cboSpeed_ = nullptr;
    QLabel* labHost_ = nullptr;
    QLineEdit* txtHostIP_ = nullptr;
    QLabel* lblModelPw_ = nullptr;
    QLineEdit* txtModemPw_ = nullptr;
    QLabel* lblDialNo_ = nullptr;
    QLineEdit* txtDialNumber_ = nullptr;
    QLabel* lblServer_ = nullptr;
    QComboBox* cboServer_ = nullptr;
    QLabel* lblConTimeOut_ = nullptr;
    QLineEdit* txtConTimeOut_ = nullptr;
    QLabel* lblConPeriod_ = nullptr;
    QLineEdit* txtConPeriod_ = nullptr;

    QGroupBox* fraModem_ = nullptr;
    QLineEdit* txtModelSetupTime_ = nullptr;
    QCheckBox* chkConnect_ = nullptr;
    QPushButton* cmdModemIni_ = nullptr;
    QLineEdit* txtModemCmd_ = nullptr;
    QGroupBox* fraDialup_ = nullptr;
    QComboBox* cboDialupFreq_ = nullptr;
    QComboBox* cboDialupDuration_ = nullptr;

    QComboBox* cboUnits_ = nullptr;
    QCheckBox* chkVer2_ = nullptr;
    QComboBox* cboTimeUnits_ = nullptr;
    QComboBox* cboVolUnits_ = nullptr;
    QComboBox* cboTotalUnits_ = nullptr;
    QLineEdit* txtPassword_ = nullptr;
    QComboBox* cboAccessPriority_ = nullptr;
    QLabel* labAccessPriority_ = nullptr;
    QPlainTextEdit* txtMsg_ = nullptr;
    QPushButton* cmdOK2_ = nullptr;
};

}  // namespace vz
