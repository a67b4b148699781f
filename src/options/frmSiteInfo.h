#pragma once

// The record editor's window (frmSiteInfo): "CLIENT INFORMATION", "SITE INFORMATION" or
// "DEVICE ID INFORMATION", modal over the Options dialog, placed in twips. It shows
// SiteInfoLogic's form and hands the user's entries and clicks back.

#include "options/SiteInfoLogic.h"

#include <QDialog>
#include <QHash>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vz {

class frmSiteInfo final : public QDialog {
    Q_OBJECT
public:
    frmSiteInfo(MainShell& main, int table, int32_t recordId, QWidget* parent = nullptr);

    SiteInfoLogic& logic() { return logic_; }
    // Controls by their names ("cboSiteInfo1", "cmdSave", ...), for tests.
    QWidget* control(const QString& name) const { return controls_.value(name); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh(); // the form into the widgets
    void take(); // the widgets into the form
    template <typename W>
    W* named(W* w, const QString& name)
    {
        w->setObjectName(name);
        controls_.insert(name, w);
        return w;
    }

    SiteInfoLogic logic_;
    QHash<QString, QWidget*> controls_;
    std::array<QLabel*, 10> labels_{};
    std::array<QLineEdit*, 9> boxes_{};
    QComboBox* model_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* cmdDel_ = nullptr;
    QPushButton* cmdNew_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdNext_ = nullptr;
    QPushButton* cmdPrev_ = nullptr;
    QPushButton* cmdAddWr_ = nullptr;
    bool showing_ = false;
};

} // namespace vz
