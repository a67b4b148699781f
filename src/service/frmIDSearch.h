/*
 * Declares a dialog that is both the window and the view of the search logic it holds. Events go
 * from the controls to IdSearch, and its answers come back through the overridden view methods, so
 * the two refer to each other for as long as the dialog lives. The accessors hand out the inner
 * controls by index without a range check: 0 to 1 for the boxes, 0 to 2 for the search buttons.
 */
#pragma once

// The modal "ID Search" window: the address range, three search buttons, Stop, the speed and
// progress captions and the result list. The rules live in IdSearch.

#include "service/IdSearch.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vz::service {

class frmIDSearch final : public QDialog, public IdSearchView {
public:
    explicit frmIDSearch(QWidget* parent = nullptr);
    ~frmIDSearch() override;

    IdSearch& logic() { return logic_; }
    QLineEdit* txtId(int index) const { return txtId_[size_t(index)]; }
    QPushButton* cmdSearch(int index) const { return cmdSearch_[size_t(index)]; }
    QPushButton* togStop() const { return togStop_; }
    QListWidget* List1() const { return list_; }
    QLabel* Label1() const { return label1_; }
    QLabel* labSpeed() const { return labSpeed_; }

    // ---- IdSearchView
    QString idText(int index) const override;
    void setIdText(int index, const QString& text) override;
    void setLabel1(const QString& text) override;
    void setLabSpeed(const QString& text) override;
    void clearList() override;
    void addListLine(const QString& line) override;
    int listCount() const override;
    void setListBold(bool bold) override;
    void setSearchEnabled(int index, bool enabled) override;
    void setSearchVisible(int index, bool visible) override;
    void setStopEnabled(bool enabled) override;
    bool stopPressed() const override;
    void releaseStop() override;
    bool isShown() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Declared first and therefore constructed before the pointers below are set.
    IdSearch logic_;
    // The controls are children of the dialog and Qt deletes them with it; these pointers own
    // nothing.
    std::array<QLineEdit*, 2> txtId_{};
    std::array<QPushButton*, 3> cmdSearch_{};
    QPushButton* togStop_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* labSpeed_ = nullptr;
};

}  // namespace vz::service
