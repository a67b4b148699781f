/*
 * A dialog that owns its ExportLogic by value and holds plain pointers to the widgets, which
 * callers reach through index-based accessors.
 */
#pragma once

// The saved-settings dialog (window 40, modeless): shows the state of ExportLogic and forwards
// its events there. Places and sizes in twips as the layout gives them.

#include "store/ExportLogic.h"

#include <QDialog>

#include <array>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vz {

class frmExport : public QDialog {
public:
    explicit frmExport(QWidget* parent = nullptr);
    ~frmExport() override;

    ExportLogic& logic() { return logic_; }

    // k must be 0 to 2 here and 0 to 5 in labSiteInfo: the arrays are indexed without a check, and
    // a negative k turns into a huge size_t. Entries start as null pointers.
    QComboBox* dbcboSiteinfo(int k) const { return pickers_[size_t(k)]; }
    QComboBox* dbcboDateTime() const { return dates_; }
    QComboBox* cboRsNo() const { return rsNo_; }
    QPlainTextEdit* txtMemo() const { return memo_; }
    QPushButton* button(ExportButton b) const { return buttons_[size_t(b)]; }
    QLabel* labSiteInfo(int k) const { return labels_[size_t(k)]; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void applyLayout();
    void showState();
    void runCommand(void (ExportLogic::*command)());

    // As a member, it is destroyed before the QDialog base deletes the child widgets, so whatever
    // those widgets still trigger at that stage must not reach the logic.
    ExportLogic logic_;
    bool loaded_ = false;
    bool closed_ = false;
    bool syncing_ = false;
    QFrame* frame_ = nullptr;
    std::array<QComboBox*, 3> pickers_{};
    std::array<QLabel*, 6> labels_{};
    QLabel* labDate_ = nullptr;
    QDateEdit* dtPicker_ = nullptr;
    QComboBox* dates_ = nullptr;
    QLabel* labMemo_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QComboBox* rsNo_ = nullptr;
    std::array<QPushButton*, kExportButtons> buttons_{};
};

}  // namespace vz
