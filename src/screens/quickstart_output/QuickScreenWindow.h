#pragma once

// What the Quick Start and Output Adjustment windows share on top of the parameter-screen
// widget: the activation (run by the window's own activation event, or at once by the opener
// right after showing it; put off while a read or write of the window runs), the row locks
// (a locked row shows its value but takes no entry), the look of the row labels, and the
// events of the rows (keys, clicks, wheel, leaving a row) with the window's own steps for them.

#include "screens/common/ParameterScreenWidget.h"

#include <QString>

class QKeyEvent;

namespace vz {

class QuickScreenWindow : public ParameterScreenWidget {
    Q_OBJECT
public:
    explicit QuickScreenWindow(const Setup& setup, QWidget* parent = nullptr);

    // Runs the activation now (the window's activation event does the same).
    void activate();
    // The same, run by the opener right after showing the window: the activation event that
    // follows is then skipped.
    void openerActivate();

protected:
    // The window's own activation work.
    virtual void runActivation() = 0;

    bool event(QEvent* event) override;
    // The rows' events: Tab and Shift+Tab move on; a locked row takes keys as lockedRowKeyPress
    // says; a list row takes no typing (Enter moves on, other keys as listRowTakesKey says); a
    // numeric row's keys go through rowKeyPress and mark the row with rowEdited. A press or the
    // wheel on a locked list row changes nothing. Leaving a row runs rowLeft, a double click
    // rowReRead.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether a list row takes a key other than Enter (a key used up changes nothing).
    virtual bool listRowTakesKey(const QKeyEvent* key) const;
    // A numeric row the user changed by a key.
    virtual void rowEdited(int row) = 0;
    // Row r left for another control of the window: its check, true when the entry was refused
    // (the focus is back in the row).
    virtual bool rowLeft(int row) = 0;
    // Row r double-clicked: read again.
    virtual void rowReRead(int row) = 0;

    // The row whose value box (or its line edit) is object; -1 for none.
    int rowOfWidget(const QObject* object) const;
    // A key on locked row r (Tab and Shift+Tab aside): Enter moves on; select all, copy, Home/End
    // and the left and right arrows act on the shown text as in any read-only field; every other
    // key is taken and changes nothing, and one that would change the text says that the row is
    // locked. True when the key is used up.
    bool lockedRowKeyPress(int row, const QKeyEvent* key);

private:
    bool activating_ = false;
    bool activatePending_ = false;
    bool activatedByOpener_ = false;
};

}  // namespace vz
