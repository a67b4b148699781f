#pragma once

// "Reading Test": the bench meter's port and interval, "Initialise Fluke" and the logging toggle
// in the area the window opens with; the read test, the "Reset Tx" loop and the error log below
// it, in view once the user enlarges the window. The rules are ReadingTest's.

#include "service/ReadingTest.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vz::service {

class frmTest final : public QWidget, public ReadingTestView {
    Q_OBJECT
public:
    // The window as it opens (twips, frame included).
    static constexpr int kWidthTw = 3210;
    static constexpr int kHeightTw = 2910;

    explicit frmTest(QWidget* parent = nullptr);
    ~frmTest() override;

    ReadingTest& logic() { return logic_; }
    QLineEdit* txtCommPort() const { return txtCommPort_; }
    QLineEdit* txtTimeOut() const { return txtTimeOut_; }
    QPushButton* togLog() const { return togLog_; }
    QPushButton* togTest() const { return togTest_; }
    QPushButton* togResetTx() const { return togResetTx_; }
    QPlainTextEdit* txtErrLog() const { return txtErrLog_; }
    QLabel* labNoOfTest(int index) const { return labNoOfTest_[size_t(index)]; }

    // ---- ReadingTestView
    QString commPortText() const override;
    QString timeOutText() const override;
    bool logDown() const override;
    void setLogDown(bool down) override;
    void setLogCaption(const QString& text) override;
    bool testDown() const override;
    void setTestDown(bool down) override;
    void setTestCaption(const QString& text) override;
    bool resetDown() const override;
    void setResetDown(bool down) override;
    void setResetCaption(const QString& text) override;
    void setNoOfTest(int index, const QString& text) override;
    void setTestTime(int index, const QString& text) override;
    void setMessage(const QString& text) override;
    void setErrLog(const QString& text) override;
    void appendErrLog(const QString& text) override;
    void showErrLog() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ReadingTest logic_;
    QLineEdit* txtCommPort_ = nullptr;
    QLineEdit* txtTimeOut_ = nullptr;
    QPushButton* togLog_ = nullptr;
    QPushButton* togTest_ = nullptr;
    QPushButton* togResetTx_ = nullptr;
    std::array<QLabel*, 2> labNoOfTest_{};
    std::array<QLabel*, 2> labTestTime_{};
    QLabel* labMsg_ = nullptr;
    QPlainTextEdit* txtErrLog_ = nullptr;
    bool closing_ = false;
};

}  // namespace vz::service
