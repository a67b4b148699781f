#pragma once

// What the user does on the rows of a parameter screen in the window tests: pick a list entry or
// type over a value, then move to another row.

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace vz::test {

// Lets a screen's queued work run.
inline void settleScreen()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The user picks entry p of list row r of a parameter screen and moves to row `next`.
template <class Screen>
void chooseEntry(Screen& screen, int r, int p, int next)
{
    QComboBox* box = screen.valueBox(r);
    box->setFocus();
    settleScreen();
    box->setCurrentIndex(p);
    emit box->activated(p);
    screen.valueBox(next)->setFocus();
    settleScreen();
}

// The user types over the value of row r of a parameter screen and moves to row `next`.
template <class Screen>
void typeIntoRow(Screen& screen, int r, const QString& text, int next)
{
    QComboBox* box = screen.valueBox(r);
    box->setFocus();
    settleScreen();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
    screen.valueBox(next)->setFocus();
    settleScreen();
}

}  // namespace vz::test
