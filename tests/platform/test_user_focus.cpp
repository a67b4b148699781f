// Whether the user gave a widget the focus (UserFocus): a window of rows and a "Read All
// Parameters" button that greys itself while it reads, as the windows have them, and a second
// window to go to and come back from. The user's actions are real events on the focused widget.

#include "platform/input/UserFocus.h"

#include "platform/input/GreyedFocus.h"

#include "WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

class RowsWindow : public QWidget {
public:
    RowsWindow()
    {
        UserFocus::watch();
        auto* layout = new QVBoxLayout(this);
        for (int r = 0; r < 3; ++r) {
            auto* box = new QComboBox;
            box->addItems({QStringLiteral("Auto"), QStringLiteral("Manual")});
            box->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(box);
            rows.push_back(box);
        }
        blank = new QLabel(QStringLiteral("Mode"));
        blank->setMinimumHeight(30);
        layout->addWidget(blank);
        read = new QPushButton(QStringLiteral("Read All Parameters"));
        layout->addWidget(read);
        // The read greys the button, as the windows do while they read.
        QObject::connect(read, &QPushButton::clicked, read, [this] { read->setEnabled(false); });
        other.setWindowTitle(QStringLiteral("Another window"));
        other.resize(200, 100);
        resize(240, 220);
        show();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
        settleWindows();
    }

    // Goes to the other window and comes back, as Alt+Tab does.
    void awayAndBack()
    {
        other.show();
        other.activateWindow();
        (void)QTest::qWaitForWindowActive(&other);
        settleWindows();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
        settleWindows();
    }

    // Goes to the menu bar with Alt and back with Escape, as a person looks at the menus with
    // the keyboard.
    void toMenuBarAndBack()
    {
        auto* bar = new QMenuBar(this);
        bar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        layout()->setMenuBar(bar);
        settleWindows();
        QWidget* before = QApplication::focusWidget();
        QTest::keyPress(before, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(before, Qt::Key_Alt, Qt::NoModifier);
        settleWindows();
        ASSERT_EQ(QApplication::focusWidget(), bar) << "Alt took the focus to the menu bar";
        pressKey(Qt::Key_Escape);
        settleWindows();
    }

    std::vector<QComboBox*> rows;
    QLabel* blank = nullptr;
    QPushButton* read = nullptr;
    QWidget other;
};

// The box made one to type into, then a click on its arrow: its list opens, and closes again
// with Escape. True when the box then has the focus.
bool clickArrowOfEditable(QComboBox* box)
{
    box->setEditable(true);
    settleWindows();
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QPoint arrow =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box).center();
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow);
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 1000))
        return false;
    pressKey(Qt::Key_Escape);
    settleWindows();
    if (!box->window()->isActiveWindow()) {
        box->window()->activateWindow();
        (void)QTest::qWaitForWindowActive(box->window());
        settleWindows();
    }
    return QApplication::focusWidget() == box;
}

// A key the program types itself, as its key sender sends it to the focused widget (not through
// the window system).
void programKey(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    const UserFocus::ProgramInput program;
    const QString text = key == Qt::Key_Tab ? QStringLiteral("\t") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(focus, &press);
    QApplication::sendEvent(focus, &release);
}

}  // namespace

// Who put the focus where it is: the user (a click, Tab or Shift+Tab, a key typed in the widget)
// or the window and Qt (the first row when the window opens, a setFocus of the program, the move
// on from a button that greys itself, a Tab the program types). Going to another window and back
// keeps it as it was.
TEST(UserFocus, TellsTheUsersFocusFromTheOneAWindowOrQtGives)
{
    struct Case {
        const char* what;
        std::function<void(RowsWindow&)> act;
        int focusedRow;  // the row that has the focus afterwards; -1: the window holds it
        bool users;
    };
    const Case cases[] = {
        {"the window focuses its first row when it opens", [](RowsWindow&) {}, 0, false},
        {"the program's setFocus, with the mouse reason",
         [](RowsWindow& w) { w.rows[1]->setFocus(Qt::MouseFocusReason); }, 1, false},
        {"a click on the row (its list opened and closed with Escape)",
         [](RowsWindow& w) { ASSERT_TRUE(clickListBox(w.rows[1])); }, 1, true},
        {"Tab onto the row", [](RowsWindow& w) { ASSERT_TRUE(tabInto(w.rows[1])); }, 1, true},
        {"Shift+Tab onto the row",
         [](RowsWindow& w) {
             w.rows[2]->setFocus(Qt::OtherFocusReason);
             pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
         },
         1, true},
        {"a key typed in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Down); }, 0, true},
        // The keys that edit a box or choose in a list are aimed at it; Escape (aimed at the
        // window), Enter, the function keys and the like are not.
        {"a character typed in the row the window focused", [](RowsWindow&) { typeKeys(QStringLiteral("m")); }, 0,
         true},
        {"Backspace in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Backspace); }, 0, true},
        {"Delete in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Delete); }, 0, true},
        {"Page Down in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_PageDown); }, 0, true},
        {"Page Up in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_PageUp); }, 0, true},
        {"Up in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Up); }, 0, true},
        {"Left in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Left); }, 0, true},
        {"Right in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Right); }, 0, true},
        {"Home in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Home); }, 0, true},
        {"End in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_End); }, 0, true},
        {"Ctrl+V in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_V, Qt::ControlModifier); }, 0,
         true},
        {"Escape in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Escape); }, 0, false},
        {"Enter in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Return); }, 0, false},
        {"F1 and F5 in the row the window focused",
         [](RowsWindow&) {
             pressKey(Qt::Key_F1);
             pressKey(Qt::Key_F5);
         },
         0, false},
        {"Ctrl+C in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_C, Qt::ControlModifier); }, 0,
         false},
        {"Alt alone in the row the window focused", [](RowsWindow&) { pressKey(Qt::Key_Alt, Qt::AltModifier); }, 0,
         false},
        {"a click on the window beside the row the window focused",
         [](RowsWindow& w) { QTest::mouseClick(w.blank, Qt::LeftButton); }, 0, false},
        // Greying hands no row the focus (GreyedFocus): the window holds it, no row is the user's.
        {"the button that a click greys",
         [](RowsWindow& w) { QTest::mouseClick(w.read, Qt::LeftButton); }, -1, false},
        {"the button that Space greys after Tab onto it",
         [](RowsWindow& w) {
             ASSERT_TRUE(tabInto(w.read));
             pressKey(Qt::Key_Space);
         },
         -1, false},
        {"a Tab the program types", [](RowsWindow&) { programKey(Qt::Key_Tab); }, 1, false},
        {"the program moves the focus away and back to the row the user clicked",
         [](RowsWindow& w) {
             ASSERT_TRUE(clickListBox(w.rows[1]));
             w.rows[2]->setFocus(Qt::OtherFocusReason);
             w.rows[1]->setFocus(Qt::OtherFocusReason);
         },
         1, false},
        {"another window and back, to the row the user clicked",
         [](RowsWindow& w) {
             ASSERT_TRUE(clickListBox(w.rows[1]));
             w.awayAndBack();
         },
         1, true},
        {"another window and back, to the row the window focused", [](RowsWindow& w) { w.awayAndBack(); }, 0,
         false},
        {"the menu bar and back with Alt and Escape, to the row the user clicked",
         [](RowsWindow& w) {
             ASSERT_TRUE(clickListBox(w.rows[1]));
             w.toMenuBarAndBack();
         },
         1, true},
        {"a click on the arrow of a box one can type into",
         [](RowsWindow& w) { ASSERT_TRUE(clickArrowOfEditable(w.rows[1])); }, 1, true},
        // The box has the focus already (the window gave it): the press on the arrow makes no
        // focus change, and only the press says the user aimed at it.
        {"a click on the arrow of a box one can type into that the window focused",
         [](RowsWindow& w) { ASSERT_TRUE(clickArrowOfEditable(w.rows[0])); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowsWindow window;
        ASSERT_EQ(QApplication::focusWidget(), window.rows[0]);
        c.act(window);
        settleWindows();
        if (c.focusedRow < 0) {
            EXPECT_EQ(QApplication::focusWidget(), &window) << "greying handed the focus on";
            for (QComboBox* row : window.rows)
                EXPECT_FALSE(UserFocus::has(row));
            continue;
        }
        ASSERT_EQ(QApplication::focusWidget(), window.rows[size_t(c.focusedRow)]);
        EXPECT_EQ(UserFocus::has(window.rows[size_t(c.focusedRow)]), c.users);
        EXPECT_FALSE(UserFocus::has(window.rows[size_t(c.focusedRow == 2 ? 0 : 2)])) << "a row without the focus";
    }
}

// A box that holds the user's focus in a widget inside it (an editable combo box's line edit)
// has it as a whole.
TEST(UserFocus, ABoxHasTheFocusItsLineEditWasGiven)
{
    RowsWindow window;
    QComboBox* typed = window.rows[2];
    typed->setEditable(true);
    settleWindows();
    ASSERT_TRUE(tabInto(typed));
    EXPECT_TRUE(UserFocus::has(typed));
    typeKeys(QStringLiteral("5"));
    EXPECT_TRUE(UserFocus::has(typed));
    EXPECT_FALSE(UserFocus::has(window.rows[1]));
}

// A box whose change acts at once on the connection (the port speed, an editable list; the
// register count, a line to type into) takes a key that edits it only once the user gave it the
// focus: a click on it or Tab onto it. A focus the program put there (a setFocus, the window
// activated with it) drops the key and gives no focus of the user's; the box's value stays.
TEST(UserFocus, ABoxActingOnTheConnectionTakesKeysOnlyFromTheUsersFocus)
{
    enum class Given { ByTheProgram, ByAClick, ByTab };
    const struct {
        const char* what;
        Given given;
        bool takes;
    } cases[] = {
        {"focus put by the program", Given::ByTheProgram, false},
        {"clicked", Given::ByAClick, true},
        {"reached by Tab", Given::ByTab, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        UserFocus::watch();
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Setup"));
        auto* speed = new QComboBox;
        speed->setEditable(true);
        speed->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
        speed->setCurrentIndex(1);
        auto* regs = new QLineEdit(QStringLiteral("1"));
        layout->addWidget(before);
        layout->addWidget(speed);
        layout->addWidget(regs);
        UserFocus::takesOnlyTheUsersInput(speed);
        UserFocus::takesOnlyTheUsersInput(regs);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settleWindows();
        const auto give = [&c](QWidget* box) {
            switch (c.given) {
            case Given::ByTheProgram: box->setFocus(Qt::OtherFocusReason); break;
            case Given::ByAClick: clickInto(box); break;
            case Given::ByTab: ASSERT_TRUE(tabInto(box)); break;
            }
            settleWindows();
            ASSERT_TRUE(box == QApplication::focusWidget() || box->isAncestorOf(QApplication::focusWidget()));
        };
        give(speed);
        pressKey(Qt::Key_Down);
        EXPECT_EQ(speed->currentText(), c.takes ? "38400" : "19200");
        EXPECT_EQ(UserFocus::has(speed), c.takes);
        // F4 opens its list only where Down would choose: a stray Down and Enter there would.
        pressKey(Qt::Key_F4);
        settleWindows();
        const bool opened = speed->view()->isVisible();
        EXPECT_EQ(opened, c.takes) << "F4";
        if (opened) {
            QTest::keyClick(speed->view(), Qt::Key_Escape);
            settleWindows();
        }
        give(regs);
        regs->selectAll();
        typeKeys(QStringLiteral("8"));
        EXPECT_EQ(regs->text(), c.takes ? "8" : "1");
    }
}

// A window that restores the user's focus on activation: another window made active, what the
// program or Qt does to its controls meanwhile, then a click on it (its activation). The focus is
// back on the box the user clicked last where that box can take it, else on the window itself;
// never on the first control of its tab order (the device list) or one it drifted to (the speed
// list), and Down then changes neither. A speed list the user clicked before gets the focus back,
// but not the user's aim: its window was left, and greying or hiding it meanwhile (Hangup and
// Connect) gave it back by the program; Down waits for a click or Tab on it.
TEST(UserFocus, AWindowActivatedAgainGetsTheFocusTheUserGaveItOrHoldsItItself)
{
    enum class Clicked { Nothing, Addr, Speed };
    enum class Meanwhile {
        Nothing,
        AddrGreyedAndBack,
        AddrHidden,
        FocusOnSpeed,
        WindowGreyedAndBack,
        SpeedHiddenAndShownByTheRule,
        SpeedGreyedAndBackByTheRule,
        AddrDeleted,               // its window rebuilt while another window is active
        AddrDeletedBeforeLeaving,  // while its window is active
    };
    enum class Back { OnWindow, OnAddr, OnSpeedNotTheUsers };
    const struct {
        const char* what;
        Clicked clicked;
        Meanwhile meanwhile;
        Back back;
    } cases[] = {
        {"nothing clicked", Clicked::Nothing, Meanwhile::Nothing, Back::OnWindow},
        {"nothing clicked, the focus put on Speed meanwhile", Clicked::Nothing, Meanwhile::FocusOnSpeed, Back::OnWindow},
        {"Addr clicked", Clicked::Addr, Meanwhile::Nothing, Back::OnAddr},
        {"Addr clicked, greyed and enabled again meanwhile", Clicked::Addr, Meanwhile::AddrGreyedAndBack, Back::OnAddr},
        {"Addr clicked, the window greyed whole and enabled again meanwhile", Clicked::Addr,
         Meanwhile::WindowGreyedAndBack, Back::OnAddr},
        {"Addr clicked, the focus put on Speed meanwhile", Clicked::Addr, Meanwhile::FocusOnSpeed, Back::OnAddr},
        {"Addr clicked, then hidden", Clicked::Addr, Meanwhile::AddrHidden, Back::OnWindow},
        {"Speed clicked", Clicked::Speed, Meanwhile::Nothing, Back::OnSpeedNotTheUsers},
        {"Speed clicked, hidden and shown again by the rule meanwhile", Clicked::Speed,
         Meanwhile::SpeedHiddenAndShownByTheRule, Back::OnSpeedNotTheUsers},
        {"Speed clicked, greyed and enabled again by the rule meanwhile", Clicked::Speed,
         Meanwhile::SpeedGreyedAndBackByTheRule, Back::OnSpeedNotTheUsers},
        {"Speed clicked, the window greyed whole and enabled again meanwhile", Clicked::Speed,
         Meanwhile::WindowGreyedAndBack, Back::OnSpeedNotTheUsers},
        // The focused box deleted: the focus goes to no control the user did not give it.
        {"Addr clicked, then deleted meanwhile", Clicked::Addr, Meanwhile::AddrDeleted, Back::OnWindow},
        {"Addr clicked, then deleted before the window is left", Clicked::Addr, Meanwhile::AddrDeletedBeforeLeaving,
         Back::OnWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget main;
        auto* layout = new QVBoxLayout(&main);
        auto* devices = new QComboBox;
        devices->addItems({QStringLiteral("01"), QStringLiteral("02")});
        // One to type into, as the main window's.
        auto* speed = new QComboBox;
        speed->setEditable(true);
        speed->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
        speed->setCurrentIndex(1);
        auto* addr = new QLineEdit(QStringLiteral("1"));
        layout->addWidget(devices);
        layout->addWidget(speed);
        layout->addWidget(addr);
        UserFocus::takesOnlyTheUsersInput(devices);
        UserFocus::takesOnlyTheUsersInput(speed);
        UserFocus::restoresTheUsersFocusOnActivation(&main);
        QWidget other;
        other.setWindowTitle(QStringLiteral("Diagnostics"));
        other.resize(200, 100);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        settleWindows();
        switch (c.clicked) {
        case Clicked::Nothing: break;
        case Clicked::Addr:
            clickInto(addr);
            settleWindows();
            ASSERT_EQ(QApplication::focusWidget(), addr);
            break;
        case Clicked::Speed:
            clickInto(speed);
            ASSERT_TRUE(UserFocus::aimed(speed)) << "the click is the user's aim";
            break;
        }
        if (c.meanwhile == Meanwhile::AddrDeletedBeforeLeaving) {
            delete addr;
            settleWindows();
            EXPECT_FALSE(UserFocus::has(speed) || UserFocus::has(devices)) << "the box deleted gave its focus on";
            pressKey(Qt::Key_Down);
            EXPECT_EQ(speed->currentText(), "19200") << "Down after the box was deleted";
            EXPECT_EQ(devices->currentText(), "01") << "Down after the box was deleted";
        }
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        settleWindows();
        switch (c.meanwhile) {
        case Meanwhile::Nothing: break;
        case Meanwhile::AddrGreyedAndBack:
            addr->setEnabled(false);
            addr->setEnabled(true);
            break;
        case Meanwhile::WindowGreyedAndBack:
            main.setEnabled(false);
            main.setEnabled(true);
            break;
        case Meanwhile::AddrHidden: addr->hide(); break;
        case Meanwhile::FocusOnSpeed: speed->setFocus(Qt::OtherFocusReason); break;
        case Meanwhile::SpeedHiddenAndShownByTheRule:
            GreyedFocus::setVisible(speed, false);
            GreyedFocus::setVisible(speed, true);
            break;
        case Meanwhile::SpeedGreyedAndBackByTheRule:
            GreyedFocus::setEnabled(speed, false);
            GreyedFocus::setEnabled(speed, true);
            break;
        case Meanwhile::AddrDeleted: delete addr; break;
        case Meanwhile::AddrDeletedBeforeLeaving: break;
        }
        settleWindows();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        settleWindows();
        QWidget* expected = &main;
        if (c.back == Back::OnAddr)
            expected = addr;
        else if (c.back == Back::OnSpeedNotTheUsers)
            expected = speed;
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        if (c.back == Back::OnAddr) {
            EXPECT_TRUE(UserFocus::has(addr));
        }
        EXPECT_FALSE(UserFocus::has(speed));
        (void)turnWheel(speed, -1);
        EXPECT_EQ(speed->currentText(), "19200") << "a notch over Speed";
        pressKey(Qt::Key_Down);
        EXPECT_EQ(devices->currentText(), "01");
        EXPECT_EQ(speed->currentText(), "19200");
    }
}

// A key the program types whose handling opens a dialog (a row's check asking a question): the
// dialog's event loop takes the user's keys and clicks while the program's key is still being
// handled. They are the user's as anywhere else: a speed list the dialog focused takes no Down,
// a box clicked or reached by Tab is the user's.
TEST(UserFocus, TheUsersInputInADialogThatAProgramKeyOpenedIsTheUsers)
{
    enum class Act { DownOnTheSpeedTheDialogFocused, ClickOnTheBox, TabOntoTheBox };
    const struct {
        const char* what;
        Act act;
        bool speedChanged;
        bool boxIsTheUsers;
    } cases[] = {
        {"Down on the speed list the dialog focused", Act::DownOnTheSpeedTheDialogFocused, false, false},
        {"a click on the box", Act::ClickOnTheBox, false, true},
        {"Tab onto the box", Act::TabOntoTheBox, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RowsWindow window;
        QDialog dialog(&window);
        auto* layout = new QVBoxLayout(&dialog);
        auto* speed = new QComboBox;
        speed->addItems({QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
        speed->setCurrentIndex(1);
        auto* box = new QLineEdit(QStringLiteral("1"));
        layout->addWidget(speed);
        layout->addWidget(box);
        UserFocus::takesOnlyTheUsersInput(speed);
        bool opened = false;
        bool changed = false;
        bool users = false;
        // The dialog opens while the program's Tab is handled, in the row it leaves.
        struct Opener : QObject {
            std::function<void()> open;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::FocusOut && open) {
                    const auto once = std::exchange(open, {});
                    once();
                }
                return false;
            }
        } opener;
        opener.open = [&] {
            QTimer::singleShot(0, &dialog, [&] {
                if (!QTest::qWaitForWindowActive(&dialog))
                    return;
                opened = true;
                speed->setFocus(Qt::OtherFocusReason);
                settleWindows();
                switch (c.act) {
                case Act::DownOnTheSpeedTheDialogFocused: pressKey(Qt::Key_Down); break;
                case Act::ClickOnTheBox: clickInto(box); break;
                case Act::TabOntoTheBox: pressKey(Qt::Key_Tab); break;
                }
                settleWindows();
                changed = speed->currentIndex() != 1;
                users = UserFocus::has(box);
                dialog.accept();
            });
            dialog.exec();
        };
        window.rows[0]->installEventFilter(&opener);
        programKey(Qt::Key_Tab);
        settleWindows();
        ASSERT_TRUE(opened) << "the dialog came up";
        EXPECT_EQ(changed, c.speedChanged) << "the speed list the dialog focused took Down";
        EXPECT_EQ(users, c.boxIsTheUsers);
    }
}
