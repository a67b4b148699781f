// Escape in every value widget (EscapeRule), as the test programs' main() installs it for the
// whole application, as the program's main() does: a window of plain Qt widgets that nobody
// enrolled in any rule, which marks a widget changed on the user's edit or choice and "writes"
// it when it is left (LeaveCheck::leavesField), as the windows that write the unit do.

#include "platform/input/EscapeRule.h"
#include "platform/input/LeaveCheck.h"

#include "TextEntry.h"
#include "WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

class WritingWindow : public QWidget {
public:
    WritingWindow()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Read All Parameters"));
        layout->addWidget(button);
        edit = new QLineEdit(QStringLiteral("6.000"));
        typed = new QComboBox;
        typed->setEditable(true);
        typed->addItems({QStringLiteral("500"), QStringLiteral("700")});
        list = new QComboBox;
        list->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        spin = new QSpinBox;
        spin->setRange(0, 10);
        spin->setValue(5);
        date = new QDateEdit(QDate(2020, 6, 15));
        other = new QLineEdit(QStringLiteral("other"));
        for (QWidget* w : std::initializer_list<QWidget*>{edit, typed, list, spin, date, other}) {
            layout->addWidget(w);
            w->installEventFilter(this);
        }
        connect(edit, &QLineEdit::textEdited, this, [this] { marked.push_back(edit); });
        connect(typed->lineEdit(), &QLineEdit::textEdited, this, [this] { marked.push_back(typed); });
        connect(typed, &QComboBox::activated, this, [this] { marked.push_back(typed); });  // a wheel notch
        connect(list, &QComboBox::activated, this, [this] { marked.push_back(list); });
        connect(spin, &QSpinBox::valueChanged, this, [this] { marked.push_back(spin); });
        connect(date, &QDateEdit::dateChanged, this, [this] { marked.push_back(date); });
        show();
        activateWindow();
        (void)QTest::qWaitForWindowActive(this);
        button->setFocus();
        settleWindows();
    }

    static QString valueOf(const QWidget* w)
    {
        if (const auto* e = qobject_cast<const QLineEdit*>(w))
            return e->text();
        if (const auto* box = qobject_cast<const QComboBox*>(w))
            return box->currentText();
        if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
            return s->text();
        return {};
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* w = static_cast<QWidget*>(watched);
        if (e->type() == QEvent::FocusOut && LeaveCheck::leavesField(e)) {
            const auto at = std::find(marked.begin(), marked.end(), w);
            if (at != marked.end()) {
                written.push_back(valueOf(w));
                marked.erase(at);
            }
        }
        return QWidget::eventFilter(watched, e);
    }

    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* typed = nullptr;
    QComboBox* list = nullptr;
    QSpinBox* spin = nullptr;
    QDateEdit* date = nullptr;
    QLineEdit* other = nullptr;
    std::vector<QWidget*> marked;  // changed by the user, not yet left
    QStringList written;           // what leaving wrote
};

struct Case {
    const char* what;
    std::function<QWidget*(WritingWindow&)> widget;
    std::function<void(WritingWindow&)> change;  // the user's change, the widget focused by a click
    bool tabLeaves = true;  // a date box takes Tab between its parts
};

void TypeOver(const char* text)
{
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QString::fromLatin1(text));
}

// Text an input method (a compose key, an on-screen keyboard) commits to the focused widget: it
// reaches the widget as one input method event, no key press.
void CommitByInputMethod(const char* text)
{
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromLatin1(text));
    if (QWidget* focus = QApplication::focusWidget())
        QApplication::sendEvent(focus, &commit);
}

// The context menu opened by the keyboard (the Menu key, Shift+F10) on the focused widget, and
// its Paste chosen, with `text` on the clipboard: no press reaches the widget.
void PasteFromMenuOpenedByKeyboard(const char* text)
{
    QApplication::clipboard()->setText(QString::fromLatin1(text));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const QPoint middle = focus->rect().center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
    QApplication::sendEvent(focus, &menuKey);
    settleWindows();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("&Paste")))
            paste = action;
    }
    ASSERT_NE(paste, nullptr);
    menu->setActiveAction(paste);
    QTest::keyClick(menu, Qt::Key_Return);
    settleWindows();
}

const Case kCases[] = {
    {"a line edit", [](WritingWindow& w) { return w.edit; },
     [](WritingWindow& w) {
         clickInto(w.edit);
         TypeOver("4.8");
     }},
    {"a box typed into", [](WritingWindow& w) { return w.typed; },
     [](WritingWindow& w) {
         clickInto(w.typed->lineEdit());
         TypeOver("0.7");
     }},
    {"a list box, an entry chosen in its list", [](WritingWindow& w) { return w.list; },
     [](WritingWindow& w) { ASSERT_TRUE(chooseWithMouse(w.list, QStringLiteral("2"))); }},
    {"a list box, an entry chosen by the arrow keys", [](WritingWindow& w) { return w.list; },
     [](WritingWindow& w) {
         ASSERT_TRUE(clickListBox(w.list));
         pressKey(Qt::Key_Down);
     }},
    {"a spin box", [](WritingWindow& w) { return w.spin; },
     [](WritingWindow& w) {
         clickInto(w.spin);
         pressKey(Qt::Key_Up);
     }},
    {"a date box", [](WritingWindow& w) { return w.date; },
     [](WritingWindow& w) {
         clickInto(w.date);
         pressKey(Qt::Key_Up);
     },
     false},
    // The focus given by Tab, which changes nothing, and the text then put in without a key.
    {"a line edit given the focus by Tab, text an input method commits", [](WritingWindow& w) { return w.edit; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.edit));
         CommitByInputMethod("4.8");
     }},
    {"a box typed into given the focus by Tab, text an input method commits", [](WritingWindow& w) { return w.typed; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.typed));
         CommitByInputMethod("0.7");
     }},
    {"a line edit given the focus by Tab, text dropped on it", [](WritingWindow& w) { return w.edit; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.edit));
         dropText(w.edit, QStringLiteral("4"));
     }},
    {"a line edit given the focus by Tab, pasted from its context menu opened by the keyboard",
     [](WritingWindow& w) { return w.edit; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.edit));
         ASSERT_NO_FATAL_FAILURE(PasteFromMenuOpenedByKeyboard("4.8"));
     }},
    // The focus given by Tab, and then a paste by Ctrl+V or one wheel notch.
    {"a line edit given the focus by Tab, Ctrl+V", [](WritingWindow& w) { return w.edit; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.edit));
         QApplication::clipboard()->setText(QStringLiteral("4.8"));
         pressKey(Qt::Key_V, Qt::ControlModifier);
     }},
    {"a box typed into given the focus by Tab, Ctrl+V", [](WritingWindow& w) { return w.typed; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.typed));
         QApplication::clipboard()->setText(QStringLiteral("0.7"));
         pressKey(Qt::Key_V, Qt::ControlModifier);
     }},
    // A box typed into takes the notch after Tab alone (a list without a line does not).
    {"a box typed into given the focus by Tab, one notch", [](WritingWindow& w) { return w.typed; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.typed));
         ASSERT_TRUE(turnWheel(w.typed, -1));
     }},
    {"a spin box given the focus by Tab, one notch", [](WritingWindow& w) { return w.spin; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.spin));
         ASSERT_TRUE(turnWheel(w.spin, 1));
     }},
    {"a list box given the focus by Tab, chosen by a key, then one notch", [](WritingWindow& w) { return w.list; },
     [](WritingWindow& w) {
         ASSERT_TRUE(tabInto(w.list));
         pressKey(Qt::Key_Down);
         ASSERT_TRUE(turnWheel(w.list, -1));
     }},
};

}  // namespace

TEST(EscapeRule, IsInstalledForTheWholeTestProgramAsForTheProgram)
{
    EXPECT_TRUE(EscapeRule::installed());
}

// Each widget changed by the user, then Escape: it shows what it showed before, the Escape is
// used up, and leaving it by Tab or by a click on another box writes nothing. A change after
// Escape is written as usual.
TEST(EscapeRule, EscapePutsBackWhatTheWidgetHeldAndLeavingItWritesNothing)
{
    for (const Case& c : kCases) {
        for (const bool byClick : {false, true}) {
            if (!byClick && !c.tabLeaves)
                continue;
            const auto leave = [byClick](WritingWindow& w) {
                if (byClick)
                    clickInto(w.other);
                else
                    pressKey(Qt::Key_Tab);
                settleWindows();
            };
            SCOPED_TRACE(testing::Message() << c.what << (byClick ? ", left by a click" : ", left by Tab"));
            WritingWindow w;
            QWidget* widget = c.widget(w);
            const QString before = WritingWindow::valueOf(widget);
            ASSERT_NO_FATAL_FAILURE(c.change(w));
            settleWindows();
            ASSERT_NE(WritingWindow::valueOf(widget), before);
            pressKey(Qt::Key_Escape);
            settleWindows();
            EXPECT_EQ(WritingWindow::valueOf(widget), before);
            leave(w);
            EXPECT_NE(QApplication::focusWidget(), widget);
            EXPECT_TRUE(w.written.isEmpty()) << w.written.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(WritingWindow::valueOf(widget), before);
            // Back in it without a change and left again: still nothing to write.
            ASSERT_TRUE(tabInto(widget));
            leave(w);
            EXPECT_TRUE(w.written.isEmpty()) << w.written.join(QLatin1Char(' ')).toStdString();
            // Changed again: leaving writes the new value.
            ASSERT_NO_FATAL_FAILURE(c.change(w));
            settleWindows();
            const QString changed = WritingWindow::valueOf(widget);
            leave(w);
            EXPECT_EQ(w.written, QStringList{changed});
        }
    }
}

// Escape with nothing changed goes on to the window; so does a second Escape after the one that
// put the value back. A widget that keeps its own Escape gets it untouched.
TEST(EscapeRule, EscapeWithNothingToPutBackIsTheWindows)
{
    int escapes = 0;
    WritingWindow w;
    struct Counter : QObject {
        int& n;
        explicit Counter(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++n;
            return false;
        }
    } counter(escapes);
    w.edit->installEventFilter(&counter);
    clickInto(w.edit);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    TypeOver("4.8");
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(w.edit->text(), QStringLiteral("6.000"));
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(escapes, 2);

    EscapeRule::keepOwnEscape(w.edit);
    TypeOver("4.8");
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(escapes, 3);
    EXPECT_EQ(w.edit->text(), QStringLiteral("4.8"));
}

// A list whose choice the program takes at once (the unit addressed, a chart's scale, a rate preset
// written as it is chosen): no window holds the choice to check when the list is left, so Escape
// cannot take it back. It leaves the entry in force shown and goes on to the window. Such a list is
// one its window marks (choiceActsAtOnce), or one whose window answers that it holds no change of
// it. A list not marked has its entry put back, whoever receives its choice; so does a list whose
// window answers that it holds the choice (a row), marked or not. A notch over such a list reached
// by Tab alone chooses nothing.
TEST(EscapeRule, AListWhoseChoiceActedAtOnceKeepsItsEntryAndEscapeGoesToTheWindow)
{
    enum class Window { TakesItAtOnce, AnswersNotHeld, AnswersHeld, ChecksOnLeaving };
    struct Case {
        const char* what;
        Window window;
        bool markedAtOnce;  // its window marks it (choiceActsAtOnce)
        bool putBack;
    };
    const Case cases[] = {
        {"a list whose choice redraws a chart, marked", Window::TakesItAtOnce, true, false},
        {"a list whose choice redraws a chart, not marked", Window::TakesItAtOnce, false, true},
        {"a row whose window took the choice at once (no mark left)", Window::AnswersNotHeld, false, false},
        {"a row whose window marks the choice for its leave", Window::AnswersHeld, false, true},
        {"a marked row whose window marks the choice for its leave", Window::AnswersHeld, true, true},
        {"a list whose window checks it when it is left", Window::ChecksOnLeaving, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Answering : QObject {
            Window kind;
            int acted = 0;
            int escapes = 0;
            bool marked = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == EscapeRule::heldEvent() && (kind == Window::AnswersNotHeld || kind == Window::AnswersHeld)) {
                    EscapeRule::answerHeld(e, marked);
                    return true;
                }
                if (e->type() == QEvent::FocusOut && kind == Window::ChecksOnLeaving)
                    (void)LeaveCheck::leavesField(e);
                return false;
            }
        } window;
        window.kind = c.window;
        QWidget top;
        auto* layout = new QVBoxLayout(&top);
        auto* first = new QLineEdit;
        auto* list = new QComboBox;
        list->addItems({QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast")});
        layout->addWidget(first);
        layout->addWidget(list);
        list->installEventFilter(&window);
        if (c.markedAtOnce)
            EscapeRule::choiceActsAtOnce(list);
        QObject::connect(list, &QComboBox::activated, &window, [&window] {
            ++window.acted;
            window.marked = window.kind == Window::AnswersHeld;
        });
        struct EscapeCounter : QObject {
            int& n;
            explicit EscapeCounter(int& count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                    ++n;
                return false;
            }
        } counter(window.escapes);
        top.installEventFilter(&counter);
        top.show();
        top.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
        first->setFocus();
        settleWindows();
        // Reached by Tab alone: a notch over it chooses nothing.
        ASSERT_TRUE(tabInto(list));
        ASSERT_TRUE(turnWheel(list, -1));
        EXPECT_EQ(list->currentText(), "Slow");
        EXPECT_EQ(window.acted, 0);
        // Chosen by a key.
        pressKey(Qt::Key_Down);
        ASSERT_EQ(list->currentText(), "Medium");
        ASSERT_EQ(window.acted, 1);
        EXPECT_EQ(EscapeRule::keepsOwnEscape(list), !c.putBack);
        pressKey(Qt::Key_Escape);
        settleWindows();
        EXPECT_EQ(list->currentText(), c.putBack ? "Slow" : "Medium");
        EXPECT_EQ(window.escapes, c.putBack ? 0 : 1) << "Escape reached the window";
        EXPECT_EQ(window.acted, 1) << "putting back does not act again";
    }
}
