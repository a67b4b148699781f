#pragma once

// What the window tests do between and as user actions: let the queued work run, and type a
// value into a box.

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace vz::test {

// Lets queued work and deferred deletes run, as the event loop would between user actions.
inline void settleWindows()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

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
