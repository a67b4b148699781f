// The focus while a window's own write greys its controls (GreyedFocus): a window whose content
// scrolls, with a level box, the box after it, a write button and, far below, a box the write
// leaves enabled (the register test row). Leaving the level box (Tab) writes it through the
// window's leave check, and a click on the button writes too; the write greys the boxes and the
// button while it waits, and enables them again (or greys the whole window, as a window does whose
// write lets nothing in it be used meanwhile). The user's actions are real events on the focused
// widget.

#include "platform/input/GreyedFocus.h"
#include "platform/input/LeaveCheck.h"
#include "platform/input/UserFocus.h"

#include "WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

class ScrollingForm : public QWidget {
public:
    ScrollingForm()
    {
        UserFocus::watch();
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        level = new QLineEdit(QStringLiteral("2.000"));
        next = new QLineEdit(QStringLiteral("0.400"));
        write = new QPushButton(QStringLiteral("Write"));
        rows->addWidget(level);
        rows->addWidget(next);
        rows->addWidget(write);
        rows->addSpacing(600);
        far = new QLineEdit;
        rows->addWidget(far);
        area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setWidget(content);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(area);
        check = new LeaveCheck(this);
        level->installEventFilter(this);
        QObject::connect(write, &QPushButton::clicked, this, [this] { runWrite(); });
        resize(260, 160);
        show();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
        settleWindows();
    }

    // The window's own write: its boxes and button greyed while it waits for the unit.
    void runWrite()
    {
        if (greysWindow) {
            GreyedFocus::setEnabled(this, false);
            ++writes;
            QTest::qWait(20);
            GreyedFocus::setEnabled(this, true);
            return;
        }
        for (QWidget* w : std::vector<QWidget*>{level, next, write})
            GreyedFocus::setEnabled(w, false);
        ++writes;
        QTest::qWait(20);
        if (duringWrite)
            duringWrite();
        QTest::qWait(20);
        for (QWidget* w : std::vector<QWidget*>{level, next, write})
            GreyedFocus::setEnabled(w, w != stayGreyed);
    }

    QLineEdit* level = nullptr;
    QLineEdit* next = nullptr;
    QPushButton* write = nullptr;
    QLineEdit* far = nullptr;
    QScrollArea* area = nullptr;
    LeaveCheck* check = nullptr;
    std::function<void()> duringWrite;  // what happens while the write waits
    QWidget* stayGreyed = nullptr;      // a control the write leaves greyed
    bool greysWindow = false;           // the write greys the whole window
    int writes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == level && e->type() == QEvent::FocusOut && LeaveCheck::leavesField(e))
            check->post([this] {
                runWrite();
                return false;
            });
        return QWidget::eventFilter(watched, e);
    }
};

enum class Act { TabFromLevel, ClickWrite, ClickWriteGreyingTheWindow };

struct Case {
    const char* name;
    Act act;
    // What happens while the write waits (form), and what the form's focus must be after it.
    std::function<void(ScrollingForm&)> meanwhile;
    std::function<QWidget*(ScrollingForm&)> focusAfter;
    bool usersFocus;  // the focused control is the user's (it takes the wheel)
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class GreyedFocusCases : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(GreyedFocusCases, TheFocusStaysWhereTheUserLeftItAndNothingScrolls)
{
    const Case& c = GetParam();
    ScrollingForm form;
    if (c.meanwhile)
        form.duringWrite = [&form, &c] { c.meanwhile(form); };
    form.greysWindow = c.act == Act::ClickWriteGreyingTheWindow;
    const int scrolled = form.area->verticalScrollBar()->value();
    if (c.act == Act::TabFromLevel) {
        QTest::mouseClick(form.level, Qt::LeftButton);
        form.level->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        QTest::mouseClick(form.write, Qt::LeftButton);
    }
    settleWindows();

    ASSERT_EQ(form.writes, 1);
    EXPECT_EQ(QApplication::focusWidget(), c.focusAfter(form))
        << "focus in " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(form.area->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(InSight(form.level));
    EXPECT_EQ(form.level->text(), c.act == Act::TabFromLevel ? QStringLiteral("2.5") : QStringLiteral("2.000"));
    EXPECT_EQ(UserFocus::has(form.next) || UserFocus::has(form.write), c.usersFocus);
    EXPECT_EQ(GreyedFocus::heldFor(&form), form.stayGreyed);
}

INSTANTIATE_TEST_SUITE_P(
    GreyedFocus, GreyedFocusCases,
    ::testing::Values(
        // Tab went to the next box; it has the focus again once the boxes are enabled, as the
        // user's (the wheel turns it), its text selected as Tab left it.
        Case{"TabToTheNextBox", Act::TabFromLevel, nullptr,
             [](ScrollingForm& f) -> QWidget* {
                 EXPECT_EQ(f.next->selectedText(), f.next->text());
                 return f.next;
             },
             true},
        // The button pressed gets the focus back.
        Case{"ClickOnTheWriteButton", Act::ClickWrite, nullptr, [](ScrollingForm& f) -> QWidget* { return f.write; },
             true},
        // The same when the write greys the whole window.
        Case{"ClickOnAWriteThatGreysTheWindow", Act::ClickWriteGreyingTheWindow, nullptr,
             [](ScrollingForm& f) -> QWidget* { return f.write; }, true},
        // A number typed while the write waits goes to the box the focus comes back to, over
        // what Tab selected there.
        Case{"NumberTypedDuringTheWrite", Act::TabFromLevel,
             [](ScrollingForm&) { QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0.7")); },
             [](ScrollingForm& f) -> QWidget* {
                 EXPECT_EQ(f.next->text(), QStringLiteral("0.7"));
                 return f.next;
             },
             true},
        // The program put the focus elsewhere meanwhile: it stays there.
        Case{"FocusPutElsewhereMeanwhile", Act::TabFromLevel, [](ScrollingForm& f) { f.far->setFocus(); },
             [](ScrollingForm& f) -> QWidget* { return f.far; }, false},
        // The box the focus was in stays greyed: its window keeps the focus, no other control
        // takes it.
        Case{"TheBoxStaysGreyed", Act::TabFromLevel, [](ScrollingForm& f) { f.stayGreyed = f.next; },
             [](ScrollingForm& f) -> QWidget* { return &f; }, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Greying never hands the focus to a value widget. A toolbar-like row: a control the user clicked
// (a button, or the device list), then, next in the tab order, a list and a spin box that hold
// settings. The control is greyed while its work runs, by a plain setEnabled (the rule for every
// greying) or through GreyedFocus with the focus given back not as the user's; meanwhile Down and
// a notch over the next list change nothing; once the control is enabled it has the focus again,
// and a notch over it (not the user's) changes nothing.
TEST(GreyedFocus, GreyingNeverHandsTheFocusToAValueWidget)
{
    enum class Greying { PlainSetEnabled, ThroughGreyedFocusNotTheUsers };
    struct Case {
        const char* what;
        bool clickedIsList;
        Greying greying;
    };
    const Case cases[] = {
        {"a button greyed by setEnabled", false, Greying::PlainSetEnabled},
        {"a list greyed by setEnabled", true, Greying::PlainSetEnabled},
        {"the device list greyed through GreyedFocus", true, Greying::ThroughGreyedFocusNotTheUsers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* clicked = nullptr;
        QComboBox* clickedList = nullptr;
        if (c.clickedIsList) {
            clickedList = new QComboBox;
            clickedList->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
            clicked = clickedList;
        } else {
            clicked = new QPushButton(QStringLiteral("Setup"));
        }
        auto* sensor = new QComboBox;
        sensor->addItems({QStringLiteral("1"), QStringLiteral("2")});
        auto* speed = new QSpinBox;
        speed->setRange(0, 10);
        speed->setValue(5);
        layout->addWidget(clicked);
        layout->addWidget(sensor);
        layout->addWidget(speed);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settleWindows();
        if (clickedList) {
            ASSERT_TRUE(chooseWithMouse(clickedList, QStringLiteral("02")));
        } else {
            QTest::mouseClick(clicked, Qt::LeftButton);
            settleWindows();
        }
        ASSERT_EQ(QApplication::focusWidget(), clicked);
        if (c.greying == Greying::PlainSetEnabled)
            clicked->setEnabled(false);
        else
            GreyedFocus::setEnabled(clicked, false, GreyedFocus::Back::NotTheUsers);
        settleWindows();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus != sensor && focus != speed) << "greying handed the focus to "
                                                      << (focus ? focus->metaObject()->className() : "nothing");
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Up);
        EXPECT_EQ(sensor->currentText(), "1");
        EXPECT_EQ(speed->value(), 5);
        if (c.greying == Greying::PlainSetEnabled)
            clicked->setEnabled(true);
        else
            GreyedFocus::setEnabled(clicked, true, GreyedFocus::Back::NotTheUsers);
        settleWindows();
        EXPECT_EQ(QApplication::focusWidget(), clicked) << "the greyed control has the focus back";
        EXPECT_FALSE(UserFocus::has(clicked)) << "given back, not as the user's";
        if (clickedList) {
            ASSERT_TRUE(turnWheel(clickedList, -1));
            EXPECT_EQ(clickedList->currentText(), "02") << "a stray notch over the list chose another entry";
            // The keyboard goes on down the list, as the user means.
            pressKey(Qt::Key_Down);
            EXPECT_EQ(clickedList->currentText(), "03");
        }
    }
}

// Greying or hiding in a window that is not active. A toolbar-like row: two buttons, then, next
// in the tab order, a list and a spin box that hold settings. The user clicked the first button;
// its work greyed it while the window was active, and Qt moved the focus on to the second button
// (with the Tab reason, as it does). Another window of the program opens and is active; the work
// there greys or hides the second button. An inactive window gets no focus events: Qt moves its
// focus on without a word, and the window's activation (a click on its title bar) handed it to
// the list, where Down changed the setting. Whatever greys or hides the control, the window keeps
// the focus once it is activated again: Down and a notch change nothing, and the control has the
// focus again once it is enabled or shown, not as the user's.
TEST(GreyedFocus, GreyingOrHidingInAnInactiveWindowHandsNoValueWidgetTheFocus)
{
    enum class How { PlainSetEnabled, GreyedFocusSetEnabled, PlainHide, GreyedFocusSetVisible };
    const struct {
        const char* what;
        How how;
    } cases[] = {
        {"greyed by setEnabled", How::PlainSetEnabled},
        {"greyed through GreyedFocus", How::GreyedFocusSetEnabled},
        {"hidden by hide", How::PlainHide},
        {"hidden through GreyedFocus", How::GreyedFocusSetVisible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* connect = new QPushButton(QStringLiteral("Connect"));
        auto* diag = new QPushButton(QStringLiteral("Diag"));
        auto* speed = new QComboBox;
        speed->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
        speed->setCurrentIndex(1);
        auto* timeOut = new QSpinBox;
        timeOut->setRange(0, 10);
        timeOut->setValue(5);
        for (QWidget* w : std::vector<QWidget*>{connect, diag, speed, timeOut})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settleWindows();
        QTest::mouseClick(connect, Qt::LeftButton);
        settleWindows();
        ASSERT_EQ(QApplication::focusWidget(), connect);
        connect->setEnabled(false);
        settleWindows();
        ASSERT_EQ(QApplication::focusWidget(), diag) << "Qt moves the focus on to the next button";

        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        settleWindows();
        switch (c.how) {
        case How::PlainSetEnabled: diag->setEnabled(false); break;
        case How::GreyedFocusSetEnabled: GreyedFocus::setEnabled(diag, false); break;
        case How::PlainHide: diag->hide(); break;
        case How::GreyedFocusSetVisible: GreyedFocus::setVisible(diag, false); break;
        }
        settleWindows();

        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settleWindows();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus != speed && focus != timeOut)
            << "the activation handed the focus to " << (focus ? focus->metaObject()->className() : "nothing");
        pressKey(Qt::Key_Down);
        EXPECT_EQ(speed->currentText(), "19200");
        EXPECT_EQ(timeOut->value(), 5);
        (void)turnWheel(focus ? focus : &window, -1);
        EXPECT_EQ(speed->currentText(), "19200");
        EXPECT_EQ(timeOut->value(), 5);

        switch (c.how) {
        case How::PlainSetEnabled: diag->setEnabled(true); break;
        case How::GreyedFocusSetEnabled: GreyedFocus::setEnabled(diag, true); break;
        case How::PlainHide: diag->show(); break;
        case How::GreyedFocusSetVisible: GreyedFocus::setVisible(diag, true); break;
        }
        settleWindows();
        EXPECT_EQ(QApplication::focusWidget(), diag) << "the control has the focus back";
        EXPECT_FALSE(UserFocus::has(diag));
    }
}
