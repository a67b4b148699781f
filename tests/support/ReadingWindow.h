#pragma once

// Another window of the program whose button reads one register of the unit, as the Info
// screen's "Read All Parameters" reads the unit: what the user turns to after leaving a row.

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"

#include <QApplication>
#include <QList>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace vz::test {

struct ReadingWindow {
    explicit ReadingWindow(int reg) : reg_(reg)
    {
        window.setWindowTitle(QStringLiteral("Other"));
        read->resize(160, 30);
        QObject::connect(read, &QPushButton::clicked, [this] {
            const QByteArray& rx = core().gbyRxBuf;
            values << (ReadRegisters(shell().glDeviceID, reg_, 1) && rx.size() >= 5
                           ? MakeWord(uint8_t(rx[3]), uint8_t(rx[4]))
                           : -1);
        });
        window.show();
        // The window system activates a window it shows: that has happened before the test goes on.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // The user turns to this window and clicks its button: the window takes the focus as the
    // window system hands it over, then the click arrives.
    void click()
    {
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(read, Qt::LeftButton);
    }

    QWidget window;
    QPushButton* read = new QPushButton(QStringLiteral("Read All Parameters"), &window);
    QList<int> values;  // what each click read; -1 for a failed read

private:
    int reg_;
};

}  // namespace vz::test
