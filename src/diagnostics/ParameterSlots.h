#pragma once

// The diagnostics window's three parameter slots: selector cboDiag(k) picks a parameter from
// its menu (6 + k), value box cboParameter(14 + k) shows it. The user's choices and entries only
// record what is due (the selector's tag "read", the box's tag "write"); the tick's slot stage
// reads and writes them when no other exchange waits, and mirrors a written value into the
// set-up window that shows the same parameter.
//
// What the slots need of the window goes through SlotHost.

#include "diagnostics/DiagControls.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace vz::diag {

// What the slots ask of the window.
class SlotHost {
public:
    virtual ~SlotHost();
    // The window's rows; the value boxes are rows 14 to 16.
    virtual ParameterScreen& slotScreen() = 0;
    // The controls' description changed.
    virtual void slotsChanged() = 0;
    // The window has been unloaded (a wait let the user close it).
    virtual bool slotHostUnloaded() const = 0;
    // The poll is held (DiagTimerWait): the tick ends at its next check.
    virtual bool pollHeld() const = 0;
    virtual void holdPoll(bool hold) = 0;
    // The unit this tick started with; a reply for another is not this tick's.
    virtual int32_t tickUnit() const = 0;
    // A threshold choice read or written moves the echo picture's threshold line.
    virtual void setThreshold(int32_t threshold) = 0;
};

class ParameterSlots final : public QObject {
public:
    ParameterSlots(DiagControls& controls, SlotHost& host);

    // The selectors' lists from the menus 6 to 8; `refill` sets the lists and their first
    // choices (once per load), later activations keep the user's choices.
    void build(bool refill);
    // The first choices of refilled lists are picked, which asks for their values.
    void selectInitialChoices();

    // An entry picked in selector `index` (by the user or the activation).
    void cboDiag_Change(int index, int listIndex);
    // A value box double-clicked: its value is read again.
    void cboParameter_DblClick(int index);
    // The focus left value box `index` (14 to 16): the typed value is recorded for the tick.
    void validate(int index);
    // A new sensor: every slot is read again.
    void readAllAgain();
    // The slots' rows in the table (menu 5, rows 14 to 16) are the parameters chosen again, as
    // a choice puts them there: after an identification has selected the table afresh.
    void applyChoices();

    // The tick's slot stage: due reads and writes; false when the tick must end there.
    bool stage();

    // The selector k's choice, as the unit refresh and the device-ID change read it.
    int extraValueSelection(int k) const;
    QString extraValueChooserText(int k) const;
    bool setExtraValueChooserText(int k, const QString& text);

private:
    void copyChoice(int k, int listIndex);
    // Slot k has read its row: a choice made while the read was due (which kept the row as it
    // was) takes the row now, and is read in turn.
    void followChoice(int k);
    bool read(int k);
    bool write(int k);
    void mirror(int k);
    QString choiceText(int k) const;
    bool ends() const;
    void changed() { host_.slotsChanged(); }

    DiagControls& controls_;
    SlotHost& host_;
};

}  // namespace vz::diag
