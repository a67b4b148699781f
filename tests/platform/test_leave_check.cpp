// The check of a field left by the user: it runs before the input that followed acts, that input
// acts afterwards in its order, a refused entry drops it, a greyed control never takes it (a
// click is taken or dropped whole, by where its press went), input that comes while the held
// input is handed on waits behind it, another window's input waits as well (a press there leaves
// the field though the window system has not moved the focus), a click handed on while a list is
// open goes to the list, closing the window runs the check before the window goes, a check waits
// for a busy line, and the focus lost to another application leaves no field.

#include "platform/windows/HeldWindow.h"
#include "platform/input/LeaveCheck.h"
#include "platform/input/LineBusy.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

using namespace vz;

namespace {

// Calls `onFocusOut` for each focus-out event of the widget it watches.
class FocusOutHook final : public QObject {
public:
    FocusOutHook(QWidget* w, std::function<void(QEvent*)> onFocusOut)
        : QObject(w), onFocusOut_(std::move(onFocusOut))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            onFocusOut_(e);
        return false;
    }

private:
    std::function<void(QEvent*)> onFocusOut_;
};

// Lets the event loop run for a while, as a wait for the unit does.
void waitForUnit(int ms = 30)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A window with a field whose check is `check`, and two buttons; what happens goes to `log`.
struct Form {
    std::function<bool()> check = [] { return false; };
    QStringList log;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* field = new QLineEdit(window.get());
    QPushButton* a = new QPushButton(QStringLiteral("A"), window.get());
    QPushButton* b = new QPushButton(QStringLiteral("B"), window.get());
    LeaveCheck* leave = new LeaveCheck(window.get());

    Form()
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(field);
        layout->addWidget(a);
        layout->addWidget(b);
        new FocusOutHook(field, [this](QEvent* e) {
            if (LeaveCheck::leavesField(e))
                leave->post([this] {
                    log << QStringLiteral("check");
                    return check();
                });
        });
        QObject::connect(a, &QPushButton::clicked, [this] { log << QStringLiteral("A"); });
        QObject::connect(b, &QPushButton::clicked, [this] { log << QStringLiteral("B"); });
        window->show();
        activate(window.get());
    }
    ~Form()
    {
        check = [] { return false; };
        window.reset();
    }
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    static void activate(QWidget* w)
    {
        QApplication::setActiveWindow(w);
        settle();
    }
    // The user types into the field.
    void typeIntoField()
    {
        field->setFocus(Qt::MouseFocusReason);
        settle();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    }
};

}  // namespace

TEST(LeaveCheck, LeavingTheFieldIsTheReasonsOtherThanItsListAndTheMenuBar)
{
    // A window of the program is active: the focus went from one of its windows to another.
    QWidget active;
    active.show();
    QApplication::setActiveWindow(&active);
    for (const auto& [reason, leaves] : {std::pair{Qt::MouseFocusReason, true}, std::pair{Qt::TabFocusReason, true},
                                         std::pair{Qt::ActiveWindowFocusReason, true}, std::pair{Qt::OtherFocusReason, true},
                                         std::pair{Qt::PopupFocusReason, false}, std::pair{Qt::MenuBarFocusReason, false}}) {
        const QFocusEvent out(QEvent::FocusOut, reason);
        EXPECT_EQ(LeaveCheck::leavesField(&out), leaves) << reason;
    }
    // No window of the program is active: another application took the focus.
    QApplication::setActiveWindow(nullptr);
    const QFocusEvent toAnotherApplication(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(LeaveCheck::leavesField(&toAnotherApplication));
}

// The clicks that follow the leaving act after the check, in their order.
TEST(LeaveCheck, ClicksActAfterTheCheckInTheirOrder)
{
    Form f;
    f.check = [] {
        waitForUnit();
        return false;
    };
    f.typeIntoField();
    QTest::mouseClick(f.a, Qt::LeftButton);
    QTest::mouseClick(f.b, Qt::LeftButton);
    QTest::mouseClick(f.a, Qt::LeftButton);
    EXPECT_TRUE(f.log.isEmpty()) << "nothing acts before the check";
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.leave->busy(); }, 2000));
    settle();
    EXPECT_EQ(f.log, QStringList({"check", "A", "B", "A"}));
}

// A refused entry keeps the focus in the field; the click that left it does not act.
TEST(LeaveCheck, ARefusedEntryDropsWhatFollowed)
{
    Form f;
    f.check = [&f] {
        f.field->setFocus();
        return true;
    };
    f.typeIntoField();
    QTest::mouseClick(f.a, Qt::LeftButton);
    settle();
    EXPECT_EQ(f.log, QStringList({"check"}));
    EXPECT_EQ(QApplication::focusWidget(), f.field);
    // The next click, the entry accepted, acts.
    f.check = [] { return false; };
    QTest::mouseClick(f.b, Qt::LeftButton);
    settle();
    EXPECT_EQ(f.log, QStringList({"check", "check", "B"}));
}

// Calls `onDoubleClick` once for each double click that reaches the widgets it watches.
class DoubleClickHook final : public QObject {
public:
    DoubleClickHook(std::initializer_list<QWidget*> widgets, std::function<void()> onDoubleClick)
        : onDoubleClick_(std::move(onDoubleClick))
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick && e != last_) {
            last_ = e;  // passed on from a child to its parent: the same double click
            onDoubleClick_();
        }
        return false;
    }

private:
    std::function<void()> onDoubleClick_;
    const QEvent* last_ = nullptr;
};

// A button greyed while the check runs takes no click: neither one made while it was grey, nor
// one made before that finds it grey when its turn comes. A double click made while it was grey
// is handed on while it stays grey (the windows read a greyed row again on it), and dropped when
// it has been enabled again by its turn: it was no double click on an enabled control.
TEST(LeaveCheck, AGreyedButtonNeverTakesTheClick)
{
    struct Case {
        const char* name;
        bool clickDuringTheWait;  // else B is clicked before the check runs
        bool greyAfterwards;      // B stays grey when the check has ended
        QStringList log;
        bool doubleClick = false;  // B is double-clicked during the wait, not clicked twice
    };
    const QList<Case> cases{
        {"clicked while grey", true, false, {"check", "A"}},
        {"grey when its turn comes", false, true, {"check", "A"}},
        {"clicked before, enabled again", false, false, {"check", "A", "B"}},
        {"double-clicked while grey, enabled again", true, false, {"check", "A"}, true},
        {"double-clicked while grey, still grey", true, true, {"check", "A", "B double click"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        DoubleClickHook onB({f.b}, [&f] { f.log << QStringLiteral("B double click"); });
        f.check = [&f, &c] {
            f.a->setEnabled(false);
            f.b->setEnabled(false);
            if (c.clickDuringTheWait && c.doubleClick) {
                // As the window system sends a double click: press, release, double click, release.
                QTimer::singleShot(0, f.b, [&f] {
                    QTest::mousePress(f.b, Qt::LeftButton);
                    QTest::mouseRelease(f.b, Qt::LeftButton);
                    QTest::mouseDClick(f.b, Qt::LeftButton);
                    QTest::mouseRelease(f.b, Qt::LeftButton);
                });
            } else if (c.clickDuringTheWait) {
                QTimer::singleShot(0, f.b, [&f] {
                    QTest::mouseClick(f.b, Qt::LeftButton);
                    QTest::mouseClick(f.b, Qt::LeftButton);
                });
            }
            waitForUnit();
            f.a->setEnabled(true);
            f.b->setEnabled(!c.greyAfterwards);
            return false;
        };
        f.typeIntoField();
        QTest::mouseClick(f.a, Qt::LeftButton);
        if (!c.clickDuringTheWait)
            QTest::mouseClick(f.b, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.leave->busy(); }, 2000));
        settle();
        EXPECT_EQ(f.log, c.log);
        EXPECT_FALSE(f.a->isDown());
        EXPECT_FALSE(f.b->isDown());
    }
}

// A click whose press came on the enabled button and whose release comes while the check has
// greyed it (the user holds the button a little longer than the check takes to start) is one
// click on an enabled button: it acts once the check has ended and the button is enabled again.
// A click whose press came on the greyed button does not act, though its release comes after.
TEST(LeaveCheck, AClickIsTakenOrDroppedByWhereItsPressWent)
{
    struct Case {
        const char* name;
        bool pressBeforeTheCheck;  // else the press comes while A is grey
        QStringList log;
    };
    const QList<Case> cases{
        {"pressed on the enabled button, released on the grey one", true, {"check", "A"}},
        {"pressed on the grey button, released on the enabled one", false, {"check"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        f.check = [&f, &c] {
            f.a->setEnabled(false);
            QTimer::singleShot(0, f.a, [&f, &c] {
                if (c.pressBeforeTheCheck) {
                    QTest::mouseRelease(f.a, Qt::LeftButton);
                } else {
                    QTest::mousePress(f.a, Qt::LeftButton);
                }
            });
            waitForUnit();
            f.a->setEnabled(true);
            return false;
        };
        f.typeIntoField();
        if (c.pressBeforeTheCheck) {
            QTest::mousePress(f.a, Qt::LeftButton);
        } else {
            f.field->clearFocus();  // left by a key, the button untouched
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.leave->busy(); }, 2000));
        settle();
        if (!c.pressBeforeTheCheck)
            QTest::mouseRelease(f.a, Qt::LeftButton);
        settle();
        EXPECT_EQ(f.log, c.log);
        EXPECT_FALSE(f.a->isDown());
    }
}

// A click handed on after the check starts a wait; a click made during that wait acts after it.
TEST(LeaveCheck, InputThatComesWhileHeldInputIsHandedOnWaitsBehindIt)
{
    Form f;
    QObject::disconnect(f.a, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(f.a, &QPushButton::clicked, [&f] {
        f.log << QStringLiteral("A starts");
        QTimer::singleShot(0, f.b, [&f] { QTest::mouseClick(f.b, Qt::LeftButton); });
        waitForUnit();
        f.log << QStringLiteral("A ends");
    });
    f.typeIntoField();
    QTest::mouseClick(f.a, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.contains(QStringLiteral("B")); }, 2000));
    settle();
    EXPECT_EQ(f.log, QStringList({"check", "A starts", "A ends", "B"}));
}

// The field left for another window: its check runs, and a click on the other window while the
// check waits for the unit acts after it, not during it.
TEST(LeaveCheck, AnotherWindowsClickActsAfterTheCheck)
{
    Form f;
    QWidget other;
    auto* c = new QPushButton(QStringLiteral("C"), &other);
    QObject::connect(c, &QPushButton::clicked, [&f] { f.log << QStringLiteral("C"); });
    other.show();
    f.check = [&f, c] {
        f.log << QStringLiteral("writing");
        QTimer::singleShot(0, c, [c] { QTest::mouseClick(c, Qt::LeftButton); });
        waitForUnit();
        f.log << QStringLiteral("written");
        return false;
    };
    f.typeIntoField();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.contains(QStringLiteral("C")); }, 2000));
    EXPECT_EQ(f.log, QStringList({"check", "writing", "written", "C"}));
}

// A double click on a list box, made through the window system while the check waits: the first
// click opens the box's list when the check has ended, and the second, which the window system
// sends to the list that holds the pointer once it is open, goes to the list, not to the box.
TEST(LeaveCheck, TheSecondClickOfADoubleClickOnAListBoxGoesToTheListTheFirstOpened)
{
    Form f;
    auto* box = new QComboBox(f.window.get());
    box->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    f.window->layout()->addWidget(box);
    box->show();
    settle();
    DoubleClickHook onBox({box}, [&f] { f.log << QStringLiteral("box double click"); });
    DoubleClickHook onList({box->view()->window(), box->view()->viewport()},
                           [&f] { f.log << QStringLiteral("list double click"); });
    const QPoint global = box->mapToGlobal(box->rect().center());
    const auto windowSystem = [&global](QEvent::Type type) {
        QWidget* popup = QApplication::activePopupWidget();
        QWindow* under = popup ? popup->windowHandle() : QGuiApplication::topLevelAt(global);
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(under, under->mapFromGlobal(global), global, held, Qt::LeftButton, type, {},
                            ++QTest::lastMouseTimestamp);
    };
    bool listOpenedEarly = true;
    f.check = [&] {
        QTimer::singleShot(0, box, [&] {
            listOpenedEarly = box->view()->isVisible();
            windowSystem(QEvent::MouseButtonRelease);
            windowSystem(QEvent::MouseButtonPress);
            windowSystem(QEvent::MouseButtonRelease);
        });
        waitForUnit();
        return false;
    };
    f.typeIntoField();
    windowSystem(QEvent::MouseButtonPress);  // the field is left
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.leave->busy(); }, 2000));
    settle();
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;  // no double click with what follows
    EXPECT_FALSE(listOpenedEarly) << "the clicks waited for the check";
    EXPECT_EQ(f.log, QStringList({"check", "list double click"}));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// Closing the window leaves its field: the check runs before the window goes; a close asked for
// while the check waits takes place when it has ended.
TEST(LeaveCheck, ClosingTheWindowRunsTheCheckFirst)
{
    {
        Form f;
        f.check = [&f] {
            waitForUnit();
            f.log << QStringLiteral("written");
            return false;
        };
        f.typeIntoField();
        EXPECT_TRUE(f.window->close());
        EXPECT_EQ(f.log, QStringList({"check", "written"}));
        EXPECT_FALSE(f.window->isVisible());
    }
    {
        Form f;
        bool closedDuringTheWait = true;
        bool shownDuringTheWait = false;
        bool markedDuringTheWait = false;
        f.check = [&f, &closedDuringTheWait, &shownDuringTheWait, &markedDuringTheWait] {
            QTimer::singleShot(0, f.window.get(), [&f, &closedDuringTheWait, &shownDuringTheWait, &markedDuringTheWait] {
                closedDuringTheWait = f.window->close();
                shownDuringTheWait = f.window->isVisible();
                markedDuringTheWait = Closing(f.window.get());
            });
            waitForUnit();
            f.log << QStringLiteral("written");
            return false;
        };
        f.typeIntoField();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.contains(QStringLiteral("written")); }, 2000));
        settle();
        EXPECT_FALSE(closedDuringTheWait) << "the window stays while its check waits";
        EXPECT_TRUE(shownDuringTheWait) << "in sight: a refused entry keeps the focus in its field";
        EXPECT_TRUE(markedDuringTheWait) << "its close under way: an opener makes a new window";
        EXPECT_FALSE(f.window->isVisible()) << "and goes when the check has ended";
        EXPECT_FALSE(Closing(f.window.get())) << "the close has taken place: the window kept may be shown again";
    }
}

// Another window of the program with a button C; what C does goes to the form's log.
struct OtherWindow {
    explicit OtherWindow(Form& f)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(c);
        QObject::connect(c, &QPushButton::clicked, [&f] { f.log << QStringLiteral("C"); });
        window.show();
        settle();
    }
    QWidget window;
    QPushButton* c = new QPushButton(QStringLiteral("C"));
};

// Another application: a window that is none of the program's widgets. When it takes the focus,
// no window of the program is active.
struct AnotherApplication {
    QWindow window;
    void takeFocus()
    {
        window.show();
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeWindow(); }, 2000));
        settle();
    }
};

// The user brings a window of the program to the front, through the window system.
void bringToFront(QWidget* w)
{
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000));
    settle();
}

// A press on another window of the program while the field has the focus: the field is left
// before the press acts, though the window system has not moved the focus (no window manager,
// or the press comes before the focus change); that window is then the active one.
TEST(LeaveCheck, APressOnAnotherWindowLeavesTheFieldBeforeThatWindowActs)
{
    Form f;
    OtherWindow other(f);
    f.check = [&f] {
        waitForUnit();
        f.log << QStringLiteral("written");
        return false;
    };
    Form::activate(f.window.get());
    f.log.clear();  // the other window shown took the focus
    f.typeIntoField();
    QTest::mouseClick(other.c, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.contains(QStringLiteral("C")); }, 2000));
    settle();
    EXPECT_EQ(f.log, QStringList({"check", "written", "C"}));
    EXPECT_EQ(QApplication::activeWindow(), &other.window);
}

// The program loses the focus to another application (Alt+Tab, a screen lock, a notification):
// the field is not left, its entry waits. It is left when the user leaves it within the
// program: back in its window by Tab or a click on another control, by coming back to another
// window of the program, or by closing its window. Back in its window and staying in the field,
// nothing is checked.
TEST(LeaveCheck, TheFocusLostToAnotherApplicationLeavesNoField)
{
    enum class Back { ToTheFieldThenTab, ToTheFieldThenAClick, ToAnotherWindow, ClosingTheWindow, ToTheField };
    struct Case {
        Back back;
        QStringList log;
    };
    const QList<Case> cases{
        {Back::ToTheFieldThenTab, {"check"}},
        {Back::ToTheFieldThenAClick, {"check", "A"}},
        {Back::ToAnotherWindow, {"check"}},
        {Back::ClosingTheWindow, {"check"}},
        {Back::ToTheField, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.back));
        Form f;
        OtherWindow other(f);
        Form::activate(f.window.get());
        f.log.clear();  // the other window shown took the focus
        f.typeIntoField();
        AnotherApplication app;
        app.takeFocus();
        EXPECT_TRUE(f.log.isEmpty()) << "nothing is checked while the user is elsewhere";
        EXPECT_FALSE(f.leave->busy());
        switch (c.back) {
        case Back::ToTheFieldThenTab:
            bringToFront(f.window.get());
            EXPECT_EQ(QApplication::focusWidget(), f.field);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            break;
        case Back::ToTheFieldThenAClick:
            bringToFront(f.window.get());
            QTest::mouseClick(f.a, Qt::LeftButton);
            break;
        case Back::ToAnotherWindow: bringToFront(&other.window); break;
        case Back::ClosingTheWindow: EXPECT_TRUE(f.window->close()); break;
        case Back::ToTheField:
            bringToFront(f.window.get());
            EXPECT_EQ(QApplication::focusWidget(), f.field);
            break;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.leave->busy(); }, 2000));
        settle();
        EXPECT_EQ(f.log, c.log);
    }
}

// A check that refuses its entry while another application has the focus (the user went there
// while the check waited for the unit) does not bring the program in front; the field is checked
// again when the user comes back to another window of the program, and its window then comes in
// front of that window.
TEST(LeaveCheck, ARefusedEntryNeverBringsTheProgramInFrontOfAnotherApplication)
{
    Form f;
    OtherWindow other(f);
    Form::activate(f.window.get());
    f.log.clear();  // the other window shown took the focus
    AnotherApplication app;
    f.check = [&f, &app] {
        QTimer::singleShot(0, f.window.get(), [&app] { app.takeFocus(); });
        waitForUnit();
        f.field->setFocus();
        return true;
    };
    f.typeIntoField();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.size() == 1 && !f.leave->busy(); }, 2000));
    waitForUnit();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), nullptr) << "the other application stays in front";
    f.check = [&f] {
        f.field->setFocus();
        return true;
    };
    bringToFront(&other.window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.size() == 2 && !f.leave->busy(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == f.window.get(); }, 2000));
}

namespace {
bool g_lineBusy = false;
bool lineBusy()
{
    return g_lineBusy;
}
}  // namespace

// A field left while another exchange is under way (inside its wait): the check waits until the
// exchange has ended and then writes; the click that followed acts after it.
TEST(LeaveCheck, ACheckWaitsForTheExchangeUnderWay)
{
    SetLineBusyQuery(&lineBusy);
    Form f;
    g_lineBusy = true;
    f.typeIntoField();
    QTest::mouseClick(f.a, Qt::LeftButton);
    waitForUnit(100);
    settle();
    EXPECT_TRUE(f.log.isEmpty()) << "neither the check nor the click while the line is busy";
    EXPECT_TRUE(f.leave->busy());
    g_lineBusy = false;
    NotifyLineFree();  // the exchange has ended
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.leave->busy(); }, 2000));
    settle();
    EXPECT_EQ(f.log, QStringList({"check", "A"}));
    SetLineBusyQuery(nullptr);
}

// The end of an exchange queues nothing while nothing waits for the line (a poll ends several
// exchanges a tick, and each queued call wakes the program), and one call for all that wait, at
// the next turn of the event loop, however many exchanges ended before it; a waiter whose object
// has gone is not called.
TEST(LineFree, EndedExchangesCallWhatWaitsOnceAtTheNextTurnAndNothingElse)
{
    QObject context;
    auto gone = std::make_unique<QObject>();
    bool waits = false;
    int runs = 0, goneRuns = 0;
    WhenLineFree(&context, [&waits] { return waits; }, [&runs] { ++runs; });
    WhenLineFree(gone.get(), [] { return true; }, [&goneRuns] { ++goneRuns; });
    gone.reset();
    NotifyLineFree();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "nothing waited";

    waits = true;
    NotifyLineFree();
    NotifyLineFree();
    NotifyLineFree();
    EXPECT_EQ(runs, 0) << "never inside the code that ran the exchange";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(goneRuns, 0);
}

// Logs each close the window is asked for, before the window's close handling sees it.
class CloseLog final : public QObject {
public:
    explicit CloseLog(Form& f) : QObject(f.window.get()), f_(f) { f.window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close)
            f_.log << QStringLiteral("close");
        return false;
    }

private:
    Form& f_;
};

// The window closed while another window's exchange is under way (a keep-alive, a diagnostics
// tick): the window goes from sight, its close waits for the exchange to end, the check then
// runs on a free line (it would have failed a write it never tried) and the window closes.
TEST(LeaveCheck, AWindowClosedWhileTheLineIsBusyChecksItsFieldWhenTheLineIsFree)
{
    SetLineBusyQuery(&lineBusy);
    Form f;
    bool lineWasFree = false;
    f.check = [&lineWasFree] {
        lineWasFree = !LineBusy();
        return false;
    };
    f.typeIntoField();
    new CloseLog(f);
    g_lineBusy = true;
    EXPECT_FALSE(f.window->close()) << "the close waits for the line";
    settle();
    EXPECT_EQ(f.log, QStringList({"close"})) << "no check while the line is busy";
    EXPECT_FALSE(f.window->isVisible()) << "out of sight at once";
    g_lineBusy = false;
    NotifyLineFree();  // the exchange has ended
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.size() == 3; }, 2000)) << f.log.join(' ').toStdString();
    EXPECT_EQ(f.log, QStringList({"close", "check", "close"})) << "closed once the check has run";
    EXPECT_TRUE(lineWasFree);
    EXPECT_FALSE(f.leave->busy());
    SetLineBusyQuery(nullptr);
}

// A field left while the line is busy, a second field typed into and the window closed: the
// close waits for the line and takes the second field's check, posted while the first waits;
// both fields are written, in their order, before the window goes.
TEST(LeaveCheck, AClosedWindowWaitingForTheLineWritesEveryFieldLeftBeforeItGoes)
{
    SetLineBusyQuery(&lineBusy);
    Form f;
    auto* second = new QLineEdit(f.window.get());
    f.window->layout()->addWidget(second);
    new FocusOutHook(second, [&f](QEvent* e) {
        if (LeaveCheck::leavesField(e))
            f.leave->post([&f] {
                f.log << QStringLiteral("check 2");
                return false;
            });
    });
    settle();
    new CloseLog(f);
    g_lineBusy = true;
    f.typeIntoField();
    QTest::mouseClick(second, Qt::LeftButton);
    waitForUnit(100);
    settle();
    ASSERT_TRUE(f.log.isEmpty()) << "no check while the line is busy";
    ASSERT_TRUE(second->hasFocus()) << "the press moves the focus, though the click waits behind the check";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    EXPECT_FALSE(f.window->close()) << "the close waits for the line";
    settle();
    g_lineBusy = false;
    NotifyLineFree();  // the exchange has ended
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.size() == 4; }, 2000)) << f.log.join(' ').toStdString();
    EXPECT_EQ(f.log, QStringList({"close", "check", "check 2", "close"})) << f.log.join(' ').toStdString();
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(f.leave->busy());
    SetLineBusyQuery(nullptr);
}

namespace {

// One key of a typist: the key, its modifiers and its text.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

QList<Stroke> Typed(const char* text)
{
    QList<Stroke> keys;
    for (const char* c = text; *c; ++c)
        keys.append(Stroke{*c == '.' ? Qt::Key_Period : Qt::Key(Qt::Key_0 + (*c - '0'))});
    return keys;
}

const Stroke kTab{Qt::Key_Tab};
const Stroke kBackTab{Qt::Key_Backtab, Qt::ShiftModifier};
const Stroke kSelectAll{Qt::Key_A, Qt::ControlModifier};

}  // namespace

// Two fields, each checked when left, its check waiting for the unit. The first is typed over
// and left by Tab; the user goes on typing at once, one key every few tens of milliseconds, as
// the window system sends them: each to the widget that has the focus when it comes. Held keys
// go where the focus is at their turn, so whatever the check's length, each field ends with what
// was typed in it and each check sees its own field's entry: the keys after a Shift+Tab back to
// the first field reach the first field, not the second, which kept the focus while they were held.
TEST(LeaveCheck, HeldKeysReachTheFieldTheFocusIsInAtTheirTurn)
{
    struct Case {
        const char* name;
        QList<Stroke> keys;  // typed after the Tab that leaves the first field
        QString first, second;
        QStringList checks;
    };
    const Case cases[] = {
        {"a correction by Shift+Tab", QList<Stroke>{kBackTab, kSelectAll} + Typed("5.3") + QList<Stroke>{kTab},
         "5.3", "9.0", {"first 5.2", "first 5.3"}},
        {"the next field typed and left by Tab", QList<Stroke>{kSelectAll} + Typed("7") + QList<Stroke>{kTab},
         "5.2", "7", {"first 5.2", "second 7"}},
        {"back, forth and back", QList<Stroke>{kBackTab, kTab, kBackTab, kSelectAll} + Typed("6") + QList<Stroke>{kTab},
         "6", "9.0", {"first 5.2", "first 6"}},
    };
    for (const int checkMs : {0, 40, 150, 400}) {
        for (const int gapMs : {20, 60}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << ", check " << checkMs << " ms, a key every " << gapMs << " ms");
                QWidget window;
                auto* first = new QLineEdit(QStringLiteral("1.0"), &window);
                auto* second = new QLineEdit(QStringLiteral("9.0"), &window);
                auto* layout = new QVBoxLayout(&window);
                layout->addWidget(first);
                layout->addWidget(second);
                auto* leave = new LeaveCheck(&window);
                QStringList checks;
                for (auto [field, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
                    QObject::connect(field, &QLineEdit::textEdited, field, [field] { field->setProperty("changed", true); });
                    new FocusOutHook(field, [&, field, name](QEvent* e) {
                        if (!LeaveCheck::leavesField(e) || !field->property("changed").toBool())
                            return;
                        field->setProperty("changed", false);
                        leave->post([&, field, name] {
                            checks << QStringLiteral("%1 %2").arg(QLatin1String(name), field->text());
                            waitForUnit(checkMs);
                            return false;
                        });
                    });
                }
                window.show();
                Form::activate(&window);
                first->setFocus(Qt::MouseFocusReason);
                settle();
                first->selectAll();
                QTest::keyClicks(first, QStringLiteral("5.2"));
                QTest::keyClick(first, Qt::Key_Tab);
                // The keys that follow come from timers, so that they come inside the check's
                // wait as the window system's do; each to the focus of its moment.
                qsizetype sent = 0;
                QTimer typist;
                typist.setInterval(gapMs);
                QObject::connect(&typist, &QTimer::timeout, &window, [&] {
                    if (sent == c.keys.size())
                        return typist.stop();
                    const Stroke& s = c.keys[sent++];
                    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
                    QTest::keyClick(focus, s.key, s.modifiers);
                });
                typist.start();
                EXPECT_TRUE(QTest::qWaitFor([&] { return sent == c.keys.size() && !leave->busy(); }, 5000));
                settle();
                EXPECT_EQ(first->text().toStdString(), c.first.toStdString());
                EXPECT_EQ(second->text().toStdString(), c.second.toStdString());
                EXPECT_EQ(checks.join(", ").toStdString(), c.checks.join(", ").toStdString());
            }
        }
    }
}

// Keys typed in the window, then a click on another window of the program, while the check
// waits: the keys stay with their own window's field, though the click has activated the other
// window before they are handed on; what is typed after the click goes to the other window.
TEST(LeaveCheck, KeysTypedBeforeAClickOnAnotherWindowStayInTheirWindow)
{
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(otherField);
    other.show();
    settle();
    Form f;
    auto* second = new QLineEdit(QStringLiteral("9.0"), f.window.get());
    f.window->layout()->addWidget(second);
    f.check = [] {
        waitForUnit(150);
        return false;
    };
    f.typeIntoField();
    QWidget::setTabOrder(f.field, second);
    settle();
    // Keys go where the window system sends them: the focused widget, or the active window.
    const auto typeKey = [](Qt::Key key) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(to, key);
    };
    QTimer::singleShot(20, [&] { typeKey(Qt::Key_7); });
    // The window manager activates the window clicked (click to focus) as the press comes.
    QTimer::singleShot(60, [&] {
        Form::activate(&other);
        QTest::mouseClick(otherField, Qt::LeftButton);
    });
    QTimer::singleShot(100, [&] { typeKey(Qt::Key_8); });
    QTest::keyClick(f.field, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.log.contains(QStringLiteral("check")) && !f.leave->busy(); }, 3000));
    settle();
    EXPECT_EQ(second->text().toStdString(), "7");
    EXPECT_EQ(otherField->text().toStdString(), "8");
}
