#pragma once

// What the Quick Start and Output Adjustment windows share on top of the parameter-screen
// widget: the activation (run by the window's own activation event, or at once by the opener
// right after showing it; put off while a read or write of the window runs), the row locks
// (a locked row shows its value but takes no entry), the look of the row labels, and the
// events of the rows (keys, clicks, wheel, leaving a row) with the window's own steps for them.

#include "screens/common/ParameterScreenWidget.h"

#include <QPointF>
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
    // The rows' events: first the rules every window's rows share (rowInput: the wheel, the keys
    // of list rows and locked rows); then Tab and Shift+Tab move on, Enter on a list row moves
    // on, a numeric row's keys go through rowKeyPress and mark the row with rowEdited. Leaving a
    // row runs rowLeft, a double click rowReRead.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A numeric row the user changed by a key.
    virtual void rowEdited(int row) = 0;
    // Row r left for another control of the window: its check, true when the entry was refused
    // (the focus is back in the row).
    virtual bool rowLeft(int row) = 0;
    // Row r double-clicked: read again.
    virtual void rowReRead(int row) = 0;

    // The row whose value box (or its line edit) is object; -1 for none.
    int rowOfWidget(const QObject* object) const;

private:
    // The row whose open list (its popup or the popup's list) is object; -1 for none.
    int rowOfList(const QObject* object) const;
    // A press in a row's list that follows the press which opened it as Qt's double click does:
    // within the double-click time and distance, on the entry at the place of the first press
    // (or beside the list). The list closes and the row's double-click action runs, as it does
    // for a double click on a row without a list. False for any other press: the list takes it
    // (a press on another entry chooses that entry).
    bool listSecondPress(int row, QEvent* event);

    struct ListPress {
        int row = -1;
        quint64 at = 0;
        QPointF where;  // on the screen
    } listPress_;
    bool activating_ = false;
    bool activatePending_ = false;
    bool activatedByOpener_ = false;
};

}  // namespace vz
