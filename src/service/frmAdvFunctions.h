#pragma once

// The "Advance Functions" window (window 29): the buttons in two framed columns with the
// current-trim up-down arrows, the message line on top and the paused-device box below. The
// rules live in AdvFunctions; the window shows what they set and forwards clicks.

#include "service/AdvFunctions.h"

#include <QWidget>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace vz::service {

class frmAdvFunctions final : public QWidget, public AdvFunctionsView {
public:
    explicit frmAdvFunctions(QWidget* parent = nullptr);
    ~frmAdvFunctions() override;

    AdvFunctions& logic() { return logic_; }
    QPushButton* button(int index) const { return buttons_[size_t(index)]; }
    QToolButton* upArrow(int index) const { return up_[size_t(index)]; }
    QToolButton* downArrow(int index) const { return down_[size_t(index)]; }
    QLabel* labMsg() const { return labMsg_; }
    QPlainTextEdit* txtPauseStatus() const { return txtPauseStatus_; }
    // Closes without the unpause offer (the main window's close has made it, or no unit is identified).
    void unload();
    bool isUnloaded() const { return unloaded_; }

    // ---- AdvFunctionsView
    void setCaption(int button, const QString& caption) override;
    void setButtonEnabled(int button, bool enabled) override;
    void setUpDownEnabled(int index, bool enabled) override;
    void setUpDownToolTip(int index, const QString& tip) override;
    void setResetAmpVisible(bool visible) override;
    void setMessage(const QString& text, uint32_t colour) override;
    void setPauseStatus(const QString& text) override;
    void setHeights(int formTwips, int statusTwips) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void place();
    void finishUnload();

    AdvFunctions logic_;
    std::array<QPushButton*, kAdvButtonCount> buttons_{};
    std::array<QToolButton*, 2> up_{};
    std::array<QToolButton*, 2> down_{};
    QLabel* labMsg_ = nullptr;
    QPlainTextEdit* txtPauseStatus_ = nullptr;
    bool forced_ = false;
    bool unloaded_ = false;
    bool placed_ = false;
};

}  // namespace vz::service
