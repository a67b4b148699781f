// The wheel rule of every widget (WheelRule), as the test programs' main() installs it for the
// whole application, as the program's main() does: a window of plain Qt widgets that nobody
// enrolled in any rule, in a scroll area, as the windows show their rows.

#include "platform/input/WheelRule.h"

#include "WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// A window with a button that holds the focus and, below a tall gap, one widget of every kind
// that holds a value, none of them enrolled in anything.
class PlainWindow : public QWidget {
public:
    PlainWindow()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Read All Parameters"));
        layout->addWidget(button);
        auto* panel = new QWidget;
        auto* column = new QVBoxLayout(panel);
        auto* gap = new QLabel(QStringLiteral("Mode"));
        gap->setFixedHeight(400);
        column->addWidget(gap);
        auto* list = new QComboBox;
        list->addItems({QStringLiteral("Litre"), QStringLiteral("MLitre"), QStringLiteral("Gallon")});
        list->setCurrentIndex(1);
        auto* typed = new QComboBox;
        typed->setEditable(true);
        typed->addItems({QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200")});
        typed->setCurrentIndex(1);
        auto* spin = new QSpinBox;
        spin->setRange(0, 10);
        spin->setValue(5);
        auto* date = new QDateEdit(QDate(2020, 6, 15));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        // The date box last: a Tab in it moves between its parts, not on.
        valueWidgets = {list, typed, slider, spin, date};
        for (QWidget* w : valueWidgets) {
            w->setMinimumHeight(28);
            column->addWidget(w);
        }
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(panel);
        layout->addWidget(scroll);
        resize(260, 220);
        show();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
        button->setFocus();
        settleWindows();
    }

    // What a value widget shows.
    static QString valueOf(const QWidget* w)
    {
        if (const auto* box = qobject_cast<const QComboBox*>(w))
            return box->currentText();
        if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            return spin->text();
        if (const auto* slider = qobject_cast<const QAbstractSlider*>(w))
            return QString::number(slider->value());
        return {};
    }

    QPushButton* button = nullptr;
    QScrollArea* scroll = nullptr;
    std::vector<QWidget*> valueWidgets;
};

}  // namespace

// The test programs get the rule as the program does, from their main(): every window a test
// builds has it without asking.
TEST(WheelRule, IsInstalledForTheWholeTestProgramAsForTheProgram)
{
    EXPECT_TRUE(WheelRule::installed());
    // A combo box and a spin box built now take the focus by a click or Tab, never by the wheel.
    QComboBox box;
    QSpinBox spin;
    box.ensurePolished();
    spin.ensurePolished();
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(spin.focusPolicy(), Qt::StrongFocus);
}

// A turn over a value widget the user has not given the focus changes nothing, gives it no
// focus, and scrolls the window: with the focus elsewhere, put in it by the window (any reason),
// or in it after a key that edits nothing (Escape aimed at the window, a function key, Enter).
TEST(WheelRule, AValueWidgetTheUserDidNotFocusPassesTheTurnOn)
{
    struct Case {
        const char* what;
        std::function<void(QWidget*)> before;  // what happened to the widget before the turn
    };
    const Case cases[] = {
        {"the focus elsewhere", [](QWidget*) {}},
        {"the window's setFocus (Tab reason)", [](QWidget* w) { w->setFocus(Qt::TabFocusReason); }},
        {"the window's setFocus (mouse reason)", [](QWidget* w) { w->setFocus(Qt::MouseFocusReason); }},
        {"the window's setFocus, then Escape",
         [](QWidget* w) {
             w->setFocus(Qt::OtherFocusReason);
             pressKey(Qt::Key_Escape);
         }},
        {"the window's setFocus, then F2 and F5",
         [](QWidget* w) {
             w->setFocus(Qt::OtherFocusReason);
             pressKey(Qt::Key_F2);
             pressKey(Qt::Key_F5);
         }},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < 5; ++i) {
            PlainWindow window;
            QWidget* widget = window.valueWidgets[i];
            SCOPED_TRACE(testing::Message() << c.what << ", " << widget->metaObject()->className() << " " << i);
            window.scroll->ensureWidgetVisible(widget);
            c.before(widget);
            settleWindows();
            QWidget* focused = QApplication::focusWidget();
            const QString value = PlainWindow::valueOf(widget);
            const int scrolled = window.scroll->verticalScrollBar()->value();
            ASSERT_GT(scrolled, 0);
            ASSERT_TRUE(turnWheel(widget, 1));
            EXPECT_EQ(PlainWindow::valueOf(widget).toStdString(), value.toStdString());
            EXPECT_EQ(QApplication::focusWidget(), focused) << "the turn gave the focus";
            EXPECT_LT(window.scroll->verticalScrollBar()->value(), scrolled) << "the window did not scroll";
        }
    }
}

// The widget the user gave the focus (Tab onto it, a click, a character typed in it) takes the turn
// as a Qt widget does.
TEST(WheelRule, TheValueWidgetTheUserFocusedTakesTheTurn)
{
    struct Case {
        const char* what;
        std::function<bool(QWidget*)> focus;
    };
    const Case cases[] = {
        {"Tab onto it", [](QWidget* w) { return tabInto(w); }},
        {"a click on it",
         [](QWidget* w) {
             if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable())
                 return clickListBox(box);
             // A click on a slider's groove moves it: the click lands on its handle's end.
             QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, w->height() / 2));
             settleWindows();
             return w->hasFocus() || w->isAncestorOf(QApplication::focusWidget());
         }},
        {"the window's setFocus, then a character typed in it",
         [](QWidget* w) {
             w->setFocus(Qt::OtherFocusReason);
             typeKeys(QStringLiteral("x"));
             return true;
         }},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < 5; ++i) {
            PlainWindow window;
            QWidget* widget = window.valueWidgets[i];
            SCOPED_TRACE(testing::Message() << c.what << ", " << widget->metaObject()->className() << " " << i);
            window.scroll->ensureWidgetVisible(widget);
            settleWindows();
            ASSERT_TRUE(c.focus(widget));
            const QString value = PlainWindow::valueOf(widget);
            ASSERT_TRUE(turnWheel(widget, 1));
            // A list (no line to type into) that Tab alone passed onto takes no notch.
            const bool passedOver = i == 0 && std::string(c.what) == "Tab onto it";
            if (passedOver)
                EXPECT_EQ(PlainWindow::valueOf(widget).toStdString(), value.toStdString());
            else
                EXPECT_NE(PlainWindow::valueOf(widget).toStdString(), value.toStdString());
        }
    }
}

// A scroll bar moves a view, never a setting: it takes every turn over it.
TEST(WheelRule, AScrollBarTakesEveryTurn)
{
    PlainWindow window;
    QScrollBar* bar = window.scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    settleWindows();
    ASSERT_NE(QApplication::focusWidget(), bar);
    ASSERT_TRUE(turnWheel(bar, 1));
    EXPECT_LT(bar->value(), bar->maximum());
}

// A window hidden and shown again starts without the user's focus: the widget the user had
// clicked or tabbed onto before gets the focus back when the window is shown, but a turn over it
// then changes nothing (the window scrolls), until the user gives it the focus again.
TEST(WheelRule, AWindowShownAgainStartsWithoutTheUsersFocus)
{
    for (size_t i = 0; i < 4; ++i) {
        PlainWindow window;
        QWidget* widget = window.valueWidgets[i];
        SCOPED_TRACE(testing::Message() << widget->metaObject()->className() << " " << i);
        window.scroll->ensureWidgetVisible(widget);
        settleWindows();
        ASSERT_TRUE(tabInto(widget));
        // Hidden: another window of the program comes in front (as the main window does when a
        // window closes), then the window is shown again.
        window.hide();
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The window system gives the window its focus back: the widget focused when it was hidden.
        ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()); }, 2000));
        window.scroll->ensureWidgetVisible(widget);
        settleWindows();
        const QString value = PlainWindow::valueOf(widget);
        ASSERT_TRUE(turnWheel(widget, 1));
        EXPECT_EQ(PlainWindow::valueOf(widget).toStdString(), value.toStdString()) << "a notch changed the reopened box";
        // Given the focus again by the user, it takes the turn (a list once clicked).
        if (auto* list = qobject_cast<QComboBox*>(widget); list && !list->isEditable())
            ASSERT_TRUE(clickListBox(list));
        else
            ASSERT_TRUE(tabInto(widget));
        ASSERT_TRUE(turnWheel(widget, 1));
        EXPECT_NE(PlainWindow::valueOf(widget).toStdString(), value.toStdString());
    }
}
