#pragma once

// The set-up screen frame shared by the Info, Tracking and Pump Control screens: a parameter
// screen window (screens/common) with the set-up screens' own rules on top: the open-window
// bookkeeping on show and activation, the key filter (Enter and Tab move on, "," becomes ".", only
// digits and "." are typed or pasted, and "-" on a temperature row; editing keys act as in any
// field; a locked row, list or number, takes the focus but no entry and says why), the one-row
// re-read on double click with a follow-up per screen, and the change of a row the user leaves
// (check, write, light green or red, busy flag cleared). Each screen adds its rows, block reads
// and special rows.

#include "screens/common/ParameterScreenWidget.h"

namespace vz {

class SetupScreenFrame : public ParameterScreenWidget {
    Q_OBJECT
public:
    struct Options {
        bool mainNumericFilter = false;  // the Info screen: the main window's numeric filter ("," dropped)
        bool convertCheck = false;       // Tracking: the row's text must convert to a number
        bool updateDiagnostics = false;  // a written row's value goes on to the diagnostics window
    };

    SetupScreenFrame(const Setup& setup, const Options& options, QWidget* parent = nullptr);
    ~SetupScreenFrame() override;

    // Leaving a changed row (public for the screens that call each other).
    void cboParameter_Validate(int index);
    // Double click on a row: the re-read and the screen's follow-up.
    void cboParameter_DblClick(int index);
    bool readRowBeforeSaving(int index) override;
    // Activation: the window's number becomes ActiveFrmNo and its gFormOpen entry.
    void Form_Activate();

    // The status text of a failed block read on this screen.
    static void ShowUnableToRead();

protected:
    // A special row handled by the screen instead of the ordinary write; true when handled.
    virtual bool handleSpecialRow(int /*index*/) { return false; }
    // Whether a double click re-reads the row; a screen keeps rows out that a single read
    // cannot fill rightly.
    virtual bool doubleClickReads(int /*index*/) const { return true; }
    // After the re-read of a double click (Tag still to be reset).
    virtual void afterDoubleClickRead(int /*index*/, bool /*readOk*/) {}
    // Screen-specific work on every activation.
    virtual void onActivate() {}
    // The frame's row change; screens with their own sequence override it.
    virtual void rowChange(int index);

    bool oldMapInUse() const;
    // Rows first to last by the frame's rule: a row with a register on the old map
    // (AddressDec > 0) shows its label (Label + suffix) and its box, a list box when its Type
    // is 1; other rows are hidden. Every Tag reads "False".
    void showRowsByAddress(int first, int last);
    // A locked row shows its value but takes no entry; locked here for a reason other than the
    // access level.
    void setRowLocked(int row, bool locked);
    void readAllRows() override;
    void writeAllRows() override;
    // The reads of Read All (the frame clears the busy flag afterwards).
    virtual void readRows() {}
    // The write range of Write All.
    virtual void writeRows();

    bool event(QEvent* event) override;
    // Shown (again): the window counts as open at once, as a window shown after its unload
    // was loaded again; its activation follows when the desktop gives it the focus. Shown after
    // its unload, it shows every row as not read until it reads them.
    void showEvent(QShowEvent* event) override;
    // Unload: the window's gFormOpen entry goes back to 0.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void rowKeyFilter(int row, int16_t& KeyAscii) override;

private:
    int rowOfWidget(const QObject* object) const;
    // The window's gFormOpen entry: its number while open, 0 once unloaded.
    void setOpenFlag(bool open);
    bool openFlagSet() const;
    // Every row goes back to what a window built afresh shows: nothing, not read.
    void markRowsNotRead();

    Options options_;
    bool changing_ = false;
};

}  // namespace vz
