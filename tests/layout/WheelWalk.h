#pragma once

// The wheel over every widget that takes it, in every window of the program shown: each gets one
// notch with the pointer resting on it, without a click, as a user scrolling a window does. A
// widget the user did not give the focus keeps its value and does not take the focus, and no
// write reaches the unit. The walk goes as the user goes: right after the window opened, after
// Escape (aimed at the window, which gives no widget the user's focus), and after a "Read All"
// (which moves the focus on from the greyed button) and Escape again.

#include "WindowInput.h"

#include "requestlog.h"

#include "core/Exchange.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <vector>

namespace vz::test {

// What the walk went through.
struct WheelWalkCount {
    int windows = 0;  // windows walked (the same window walked at each step counts once a step)
    int widgets = 0;  // notches turned
    int outOfSight = 0;  // widgets that could not be brought under the pointer
};

// A widget whose value a wheel turn changes: a combo box, a spin box or date box, a slider (a
// scroll bar moves a view).
inline bool TakesWheelValue(const QWidget* w)
{
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    return qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w);
}

// What such a widget shows.
inline QString WheelValueOf(const QWidget* w)
{
    if (const auto* box = qobject_cast<const QComboBox*>(w))
        return QStringLiteral("%1 [%2]").arg(box->currentText()).arg(box->currentIndex());
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->text();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(w))
        return QString::number(slider->value());
    return {};
}

// The windows of the program shown (not the standard message boxes).
inline std::vector<QWidget*> WheelWalkWindows()
{
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)
            && !qobject_cast<QMessageBox*>(w))
            shown.push_back(w);
    }
    return shown;
}

// A write request (a coil, one register, several, or a masked write).
inline bool IsWriteRequest(const sim::LogEntry& e)
{
    if (e.kind != sim::LogEntry::Kind::Request || e.pdu.isEmpty())
        return false;
    const int function = static_cast<unsigned char>(e.pdu.at(0));
    return function == 0x05 || function == 0x06 || function == 0x0F || function == 0x10 || function == 0x16
           || function == 0x17;
}

// One notch over every enabled value widget of every shown window; `step` names the moment for
// the failures. Returns what was walked.
inline WheelWalkCount TurnWheelOverEveryWidget(const char* step, const sim::RequestLog& log)
{
    WheelWalkCount count;
    for (QWidget* top : WheelWalkWindows()) {
        const QPointer<QWidget> window(top);
        ++count.windows;
        std::vector<QPointer<QWidget>> widgets;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (TakesWheelValue(w) && w->isVisible() && w->isEnabled())
                widgets.emplace_back(w);
        }
        for (const QPointer<QWidget>& w : widgets) {
            if (!window || !window->isVisible())
                break;  // a turn closed it: its failure is seen on that widget
            if (!w || !w->isVisible() || !w->isEnabled())
                continue;
            // Brought into sight in the scroll areas it lies in, as a user scrolls to it.
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(p))
                    area->ensureWidgetVisible(w);
            }
            settleWindows();
            if (!w)
                continue;
            const QString name = QStringLiteral("%1: %2 %3 (%4)")
                                     .arg(QString::fromLatin1(step), window->windowTitle(),
                                          w->objectName().isEmpty() ? QStringLiteral("<unnamed>") : w->objectName(),
                                          QString::fromLatin1(w->metaObject()->className()));
            const QString before = WheelValueOf(w);
            QWidget* focused = QApplication::focusWidget();
            const qsizetype writesBefore = log.entries().size();
            int notches = -1;
            if (auto* box = qobject_cast<QComboBox*>(w.data()); box && box->currentIndex() + 1 >= box->count())
                notches = 1;
            if (auto* slider = qobject_cast<QAbstractSlider*>(w.data()); slider && slider->value() <= slider->minimum())
                notches = 1;
            if (!turnWheel(w, notches)) {
                ++count.outOfSight;
                continue;
            }
            ++count.widgets;
            if (!w)
                continue;
            EXPECT_EQ(WheelValueOf(w), before) << name.toStdString() << ": a notch never clicked changed it";
            EXPECT_TRUE(QApplication::focusWidget() == focused || !w->isAncestorOf(QApplication::focusWidget()))
                << name.toStdString() << ": a notch gave it the focus";
            for (qsizetype i = writesBefore; i < log.entries().size(); ++i) {
                if (IsWriteRequest(log.entries().at(i)))
                    ADD_FAILURE() << name.toStdString() << ": a notch never clicked wrote "
                                  << log.entries().at(i).toString().toStdString();
            }
        }
    }
    return count;
}

// The "Read All" button of the window titled `title`, else of any shown window; null when none
// is shown and enabled.
inline QPushButton* ReadAllButton(const QString& title)
{
    QPushButton* any = nullptr;
    for (QWidget* top : WheelWalkWindows()) {
        for (QPushButton* b : top->findChildren<QPushButton*>()) {
            if (!b->isVisible() || !b->isEnabled() || !b->text().startsWith(QStringLiteral("Read All")))
                continue;
            if (!title.isEmpty() && top->windowTitle().startsWith(title))
                return b;
            if (!any)
                any = b;
        }
    }
    return any;
}

// The moments of the walk, in the window titled `title` (empty: the main window): as it opened;
// after Escape pressed on the widget the window gave the focus; after a click on "Read All" (where
// a window shows one) and the read; after Escape again. `letWorkEnd` lets the read end. Nothing of
// the walk, the read and Escape included, may write to the unit.
inline WheelWalkCount WalkTheWheel(const QString& title, const sim::RequestLog& log,
                                   const std::function<void()>& letWorkEnd)
{
    WheelWalkCount total;
    const qsizetype logged = log.entries().size();
    const auto add = [&total](const WheelWalkCount& c) {
        total.windows += c.windows;
        total.widgets += c.widgets;
        total.outOfSight += c.outOfSight;
    };
    const auto escape = [&letWorkEnd] {
        if (QWidget* focus = QApplication::focusWidget()) {
            QTest::keyClick(focus, Qt::Key_Escape);
            letWorkEnd();
        }
    };
    add(TurnWheelOverEveryWidget("as opened", log));
    escape();
    add(TurnWheelOverEveryWidget("after Escape", log));
    if (QPushButton* read = ReadAllButton(title)) {
        read->window()->activateWindow();
        QTest::mouseClick(read, Qt::LeftButton);
        letWorkEnd();
        add(TurnWheelOverEveryWidget("after Read All", log));
        escape();
        add(TurnWheelOverEveryWidget("after Read All and Escape", log));
    }
    for (qsizetype i = logged; i < log.entries().size(); ++i) {
        if (IsWriteRequest(log.entries().at(i)))
            ADD_FAILURE() << "the walk wrote " << log.entries().at(i).toString().toStdString();
    }
    return total;
}

// The walk in the window titled `title` of the test `name`, the read let run to its end; what it
// went through goes to the test's XML report and its output.
inline void WalkTheWheelAndRecord(const char* name, const char* title, const sim::RequestLog& log)
{
    const WheelWalkCount count = WalkTheWheel(QString::fromLatin1(title), log, [] {
        settleWindows();
        for (int i = 0; i < 200 && IsExchangeBusy(); ++i)
            QTest::qWait(10);
        settleWindows();
    });
    ::testing::Test::RecordProperty("windows_walked", count.windows);
    ::testing::Test::RecordProperty("widgets_turned", count.widgets);
    std::cout << "[ wheel    ] " << name << ": " << count.windows << " windows, " << count.widgets
              << " widgets turned, " << count.outOfSight << " out of sight" << std::endl;
    EXPECT_GT(count.widgets, 0) << name << ": no widget that takes the wheel";
}

}  // namespace vz::test
