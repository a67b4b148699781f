// The check of a field left by the user: it runs before the input that followed acts, that input
// acts afterwards in its order, a refused entry drops it, a greyed control never takes it, input
// that comes while the held input is handed on waits behind it, another window's input waits as
// well, a click handed on while a list is open goes to the list, and closing the window runs the
// check before the window goes.

#include "platform/LeaveCheck.h"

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
    for (const auto& [reason, leaves] : {std::pair{Qt::MouseFocusReason, true}, std::pair{Qt::TabFocusReason, true},
                                         std::pair{Qt::ActiveWindowFocusReason, true}, std::pair{Qt::OtherFocusReason, true},
                                         std::pair{Qt::PopupFocusReason, false}, std::pair{Qt::MenuBarFocusReason, false}}) {
        const QFocusEvent out(QEvent::FocusOut, reason);
        EXPECT_EQ(LeaveCheck::leavesField(&out), leaves) << reason;
    }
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

// A button greyed while the check runs takes no click: neither one made while it was grey, nor
// one made before that finds it grey when its turn comes.
TEST(LeaveCheck, AGreyedButtonNeverTakesTheClick)
{
    struct Case {
        const char* name;
        bool clickDuringTheWait;  // else B is clicked before the check runs
        bool greyAfterwards;      // B stays grey when the check has ended
        QStringList log;
    };
    const QList<Case> cases{
        {"clicked while grey", true, false, {"check", "A"}},
        {"grey when its turn comes", false, true, {"check", "A"}},
        {"clicked before, enabled again", false, false, {"check", "A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form f;
        f.check = [&f, &c] {
            f.a->setEnabled(false);
            f.b->setEnabled(false);
            if (c.clickDuringTheWait) {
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
        f.check = [&f, &closedDuringTheWait] {
            QTimer::singleShot(0, f.window.get(), [&f, &closedDuringTheWait] {
                closedDuringTheWait = f.window->close();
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
        EXPECT_FALSE(f.window->isVisible()) << "and goes when the check has ended";
    }
}
