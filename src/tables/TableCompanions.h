#pragma once

// The vessel window's companions: the point editor "Turn on Volume" (frmLinearization, opened by
// the main window's hidden "Vessel" command), the curve view (frmShowLinearization, opened by a
// double-click on the vessel window's curve) and the "Volume Assistant" (frmVolumeAssist). Their
// rules live in EngineeringTools and VesselEntry; these classes hold the controls.

#include "core/UnitUndo.h"
#include "tables/EngineeringTools.h"
#include "tables/VesselTable.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vz::tables {

class VolumeCurveBox;

class frmLinearization final : public QWidget {
public:
    explicit frmLinearization(QWidget* parent = nullptr);

    void cmdFunction_Click(int index);   // 0 "Read", 1 "Write"
    void cmdPauseTx_Click();
    void Command1_Click();               // "UnLock"
    void Command2_Click();               // "Store"
    void Command3_Click();               // first word of the read-back area
    void cmdRdDataType_Click();
    void togDataType_Click();
    void MSFlexGridCal_Click(int row);   // row 0 is the heading row

    const PointTable& points() const { return vPointTable_; }
    QTableWidget* grid() const { return grid_; }
    QLineEdit* txtPointNo() const { return txtPointNo_; }
    QLineEdit* txtUpdate(int i) const { return txtUpdate_[std::size_t(i)]; }
    QPushButton* cmdFunction(int i) const { return cmdFunction_[std::size_t(i)]; }
    QPushButton* cmdPauseTx() const { return cmdPauseTx_; }
    QString pauseTag() const { return pauseTag_; }

protected:
    // What the user's Pause and UnLock changed is put back as the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void fillGrid();
    // One handler at a time; the window stays while an exchange waits.
    bool begin();
    void end();

    PointTable vPointTable_;
    // The run command owed since "Pause Transducer", the lock owed since "UnLock": Hangup, a lost
    // link, the program's end and this window's close put them back.
    RegisteredUndo pauseOwed_;
    RegisteredUndo unlockOwed_;
    QString pauseTag_ = QStringLiteral("UnPaused");
    bool busy_ = false;
    QTableWidget* grid_ = nullptr;
    QLineEdit* txtPointNo_ = nullptr;
    std::array<QLineEdit*, 2> txtUpdate_{};
    std::array<QPushButton*, 2> cmdFunction_{};
    QPushButton* cmdUpdate_ = nullptr;
    QPushButton* cmdPauseTx_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QPushButton* Command2_ = nullptr;
    QPushButton* Command3_ = nullptr;
    QPushButton* cmdRdDataType_ = nullptr;
    QPushButton* togDataType_ = nullptr;
};

class frmShowLinearization final : public QWidget {
public:
    // vCurvePoints: the vessel window's table, copied once.
    explicit frmShowLinearization(const LinTable& points, QWidget* parent = nullptr);
    void DrawTableCurve();
    VolumeCurveBox* picCal() const { return picCal_; }
    QLabel* labPic(int i) const { return labPic_[std::size_t(i)]; }

private:
    LinTable vCurvePoints_;
    VolumeCurveBox* picCal_ = nullptr;
    std::array<QLabel*, 5> labPic_{};
};

class frmVolumeAssist final : public QWidget {
public:
    explicit frmVolumeAssist(QWidget* parent = nullptr);
    QPlainTextEdit* txtAssistant(int i) const { return txtAssistant_[std::size_t(i)]; }

private:
    std::array<QPlainTextEdit*, 2> txtAssistant_{};
};

}  // namespace vz::tables
