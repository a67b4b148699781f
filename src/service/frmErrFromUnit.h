#pragma once

// "Error Detected from Unit": the unit's error ID and error number, read when the window
// opens and on "Read All Parameters". The rule lives in ErrFromUnit.

#include "service/ErrFromUnit.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vz::service {

class frmErrFromUnit final : public QWidget, public ErrFromUnitView {
public:
    explicit frmErrFromUnit(QWidget* parent = nullptr);

    // Places the window and runs the first read.
    void Form_Load();
    void cmdFunction_Click(int index);

    QLineEdit* cboParameter(int index) const { return fields_[size_t(index)]; }
    QPushButton* cmdFunction() const { return cmdFunction_; }
    uint32_t fieldColour(int index) const { return colours_[size_t(index)]; }

    // ---- ErrFromUnitView
    void setField(int index, const QString& text) override;
    void setFieldColour(int index, uint32_t colour) override;

private:
    std::array<QLineEdit*, 2> fields_{};
    std::array<uint32_t, 2> colours_{};
    QPushButton* cmdFunction_ = nullptr;
};

}  // namespace vz::service
