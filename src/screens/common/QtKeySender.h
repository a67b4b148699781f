#pragma once

// Keys "as if typed" for the focused widget: what SendKeysSafe sends ("{TAB}" moves to the
// next field). Braced names: TAB, ENTER, ESC, BS/BACKSPACE, DEL/DELETE, HOME, END, LEFT, RIGHT,
// UP, DOWN; "~" is Enter; "+" before a key holds Shift; other characters are typed as they are.

#include "core/EntryFilters.h"

namespace vz {

class QtKeySender final : public KeySender {
public:
    // wait: the keys are handled before this returns; otherwise they are posted.
    void sendKeys(const QString& keys, bool wait) override;

    // Installs one for the program unless a sender is installed already.
    static void installIfNone();
};

}  // namespace vz
