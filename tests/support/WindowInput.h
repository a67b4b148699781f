#pragma once

// What the window tests do as user actions: type a value into a box, and let the work run.

#include "SettleWindows.h"

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace vz::test {

// Types `text` over what the box holds, presses Enter and lets the work run.
inline void enterText(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    settleWindows();
}

}  // namespace vz::test
