#pragma once

// The logged-data window of the flow transmitter ("Logged Data", window 48): the grid of 57 rows
// and 4 columns and "Read Logged Data". Its logic lives in LoggedData (no widgets). There is one
// window for the run, as the Output Adjustment screen expects: load() makes it (or loads it
// again after it was closed), and closing it unloads it and hides it. The window is destroyed
// only by LoggedDataService at the end of the run (or a test), never while code that waits in
// it is still running.

#include "flowmeter/LoggedData.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

namespace vz {

class frmStrevixLoggedData : public QWidget, private LoggedDataView {
    Q_OBJECT
public:
    // The window, made and loaded when it is not loaded.
    static frmStrevixLoggedData& load();
    // The loaded window, or nullptr.
    static frmStrevixLoggedData* loadedWindow();
    // Unloads the window when it is loaded (its Unload runs; it hides).
    static void unloadWindow();
    // Destroys the window (the end of the run).
    static void destroyWindow();

    // The setters the Output Adjustment screen calls before it shows the window.
    void setTempLogStatus(bool blStatus) { logic_.setTempLogStatus(blStatus); }
    void setFlowLogStatus(bool blStatus) { logic_.setFlowLogStatus(blStatus); }
    void setTotalLogStatus(bool blStatus) { logic_.setTotalLogStatus(blStatus); }
    void setWatchDogStatus(bool blStatus) { logic_.setWatchDogStatus(blStatus); }

    LoggedData& logic() { return logic_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* readButton() const { return cmdRdLog_; }
    // Form_Activate, the 500 ms wait and the timer's start, as the window's activation runs them.
    void activateNow();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmStrevixLoggedData();
    ~frmStrevixLoggedData() override;

    void setColumnWidths(const std::array<int, 4>& twips) override;
    void setGridRow(int row, const LoggedDataGridRow& content) override;
    void setGridCell(int row, int col, const QString& text) override;

    QTableWidget* grid_ = nullptr;
    QPushButton* cmdRdLog_ = nullptr;
    LoggedData logic_;
    bool loaded_ = false;
};

}  // namespace vz
