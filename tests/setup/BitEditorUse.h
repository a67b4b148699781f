#pragma once

// What a person does in a bit editor that a double-click on its row has opened, for the tests of
// the three screens that open one.

#include "WindowInput.h"
#include "screens/setup/BitSwitchEditor.h"

#include <QComboBox>
#include <QTest>

namespace vz::test {

enum class EditorClose { Escape, CloseBox };

// What the switch showed along the way.
struct EditorUse {
    QString before;      // when the editor opened
    QString afterWheel;  // after the wheel notch
    QString chosen;      // the entry chosen with the mouse
};

// The editor shown and active (its first switch has the focus, which the editor gave it); one
// wheel notch towards the other entry with the pointer resting on switch `index`; that switch
// clicked and its other entry chosen with the mouse; the editor closed by Escape on the focused
// switch or by its close box.
inline EditorUse useBitEditor(BitSwitchEditor& editor, int index, EditorClose close)
{
    editor.show();
    editor.activateWindow();
    (void)QTest::qWaitForWindowActive(&editor);
    settleWindows();
    EditorUse use;
    QComboBox* box = editor.switchBox(index);
    use.before = box->currentText();
    turnWheelToAnotherEntry(box);
    use.afterWheel = box->currentText();
    use.chosen = box->itemText(1 - box->findText(use.before));
    chooseWithMouse(box, use.chosen);
    if (close == EditorClose::Escape)
        pressKey(Qt::Key_Escape);
    else
        editor.close();
    settleWindows();
    return use;
}

}  // namespace vz::test
