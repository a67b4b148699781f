// The input rules that the rows of every window share (RowInput): a column of list rows in a
// scroll area, as the windows show them, with the rules installed as a window installs them.

#include "platform/input/RowInput.h"

#include "WindowInput.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace vz;
using namespace vz::test;

namespace {

// A window of rows taller than its scroll area; a button above them holds the focus.
class RowColumn : public QWidget {
public:
    static constexpr int kRows = 20;

    RowColumn()
    {
        auto* layout = new QVBoxLayout(this);
        other = new QPushButton(QStringLiteral("Read All Parameters"));
        layout->addWidget(other);
        auto* panel = new QWidget;
        auto* rowsLayout = new QVBoxLayout(panel);
        for (int r = 0; r < kRows; ++r) {
            auto* box = new QComboBox;
            if (r == kRows - 1) {
                box->setEditable(true);  // a typed row
                box->setEditText(QStringLiteral("1.500"));
            } else {
                box->addItems({QStringLiteral("OFF"), QStringLiteral("FS"), QStringLiteral("EN")});
            }
            box->installEventFilter(this);
            if (box->lineEdit())
                box->lineEdit()->installEventFilter(this);
            QObject::connect(box, &QComboBox::activated, this, [this] { ++chosen; });
            rowsLayout->addWidget(box);
            rows.push_back(box);
        }
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(panel);
        layout->addWidget(scroll);
        resize(240, 200);
        show();
        activateWindow();
        other->setFocus();
        settleWindows();
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        for (QComboBox* box : rows) {
            if (watched == box || watched == box->lineEdit())
                return RowInput::filter({box, locked, [this] { ++told; }, {}}, e);
        }
        return false;
    }

    QPushButton* other = nullptr;
    QScrollArea* scroll = nullptr;
    std::vector<QComboBox*> rows;
    bool locked = false;
    int chosen = 0;  // entries the user chose
    int told = 0;    // times the user was told why a row is locked
};

}  // namespace

// A wheel turn over a row that the user has not given the focus, list or typed, goes on to the
// scroll area: the column scrolls, the row neither takes the focus nor chooses. So does a turn
// over a row that a window or Qt put the focus in (a window's setFocus, Qt moving on from a
// greyed button with the Tab reason).
TEST(RowInput, AWheelTurnOverARowWithoutTheUsersFocusScrollsTheColumn)
{
    struct Case {
        int row;
        std::optional<Qt::FocusReason> givenByWindow;  // the focus the window put in the row
    };
    const Case cases[] = {
        {10, std::nullopt},
        {RowColumn::kRows - 1, std::nullopt},
        {10, Qt::TabFocusReason},
        {10, Qt::MouseFocusReason},
        {RowColumn::kRows - 1, Qt::OtherFocusReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " focus " << (c.givenByWindow ? int(*c.givenByWindow) : -1));
        RowColumn window;
        QComboBox* row = window.rows[size_t(c.row)];
        window.scroll->ensureWidgetVisible(row);
        if (c.givenByWindow)
            row->setFocus(*c.givenByWindow);
        settleWindows();
        QWidget* focused = QApplication::focusWidget();
        const int scrolled = window.scroll->verticalScrollBar()->value();
        ASSERT_TRUE(turnWheel(row, 1));  // away from the user: up the column
        EXPECT_EQ(row->currentText(), c.row == 10 ? "OFF" : "1.500");
        EXPECT_EQ(window.chosen, 0);
        EXPECT_EQ(QApplication::focusWidget(), focused);
        EXPECT_EQ(focused == window.other, !c.givenByWindow);
        EXPECT_LT(window.scroll->verticalScrollBar()->value(), scrolled) << "the column scrolled";
    }
}

// The list row the user clicked takes the wheel as any combo box does; locked, it chooses nothing.
// Tab alone onto it gives it no notch: the user tabs on through the rows.
TEST(RowInput, TheListRowTheUserFocusedTakesTheWheelUnlessItIsLocked)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        RowColumn window;
        window.locked = locked;
        QComboBox* row = window.rows[1];
        window.scroll->ensureWidgetVisible(row);
        ASSERT_TRUE(tabInto(row));
        ASSERT_TRUE(turnWheel(row));
        EXPECT_EQ(row->currentText(), "OFF") << "a notch over a list reached by Tab";
        EXPECT_EQ(window.chosen, 0);
        window.scroll->ensureWidgetVisible(row);  // the notch scrolled the column
        settleWindows();
        if (locked)
            clickInto(row);
        else
            ASSERT_TRUE(clickListBox(row));
        ASSERT_TRUE(turnWheel(row));
        EXPECT_EQ(row->currentText(), locked ? "OFF" : "FS");
        EXPECT_EQ(window.chosen, locked ? 0 : 1);
    }
}

// Keys on the focused list row: the choosing keys choose, a typed character chooses nothing (no
// search by letter), Ctrl+C copies the shown entry. Locked, no key chooses, and a key that would
// change the row says why it is locked.
TEST(RowInput, KeysOnAListRowChooseOnlyByTheChoosingKeys)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool locked;
        const char* shown;
        int told;
    };
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, false, "FS", 0},   {Qt::Key_End, Qt::NoModifier, false, "EN", 0},
        {Qt::Key_F, Qt::NoModifier, false, "OFF", 0},     {Qt::Key_E, Qt::ShiftModifier, false, "OFF", 0},
        {Qt::Key_Down, Qt::NoModifier, true, "OFF", 1},   {Qt::Key_F, Qt::NoModifier, true, "OFF", 1},
        {Qt::Key_C, Qt::ControlModifier, true, "OFF", 0}, {Qt::Key_C, Qt::ControlModifier, false, "OFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.locked ? " locked" : ""));
        RowColumn window;
        window.locked = c.locked;
        QComboBox* row = window.rows[1];
        row->setFocus(Qt::TabFocusReason);
        settleWindows();
        QApplication::clipboard()->clear();
        pressKey(c.key, c.mods);
        EXPECT_EQ(row->currentText(), c.shown);
        EXPECT_EQ(window.told, c.told);
        if (c.key == Qt::Key_C) {
            EXPECT_EQ(QApplication::clipboard()->text(), "OFF");
        }
    }
}

// A locked typed row reads as a read-only field: its text can be selected and copied; a typed
// character, Backspace or a paste changes nothing and says why the row is locked.
TEST(RowInput, ALockedTypedRowTakesOnlyTheKeysThatReadIt)
{
    RowColumn window;
    window.locked = true;
    QComboBox* row = window.rows.back();
    row->setFocus(Qt::TabFocusReason);
    settleWindows();
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1.500");
    EXPECT_EQ(window.told, 0);
    typeKeys(QStringLiteral("7"));
    pressKey(Qt::Key_Backspace);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(row->currentText(), "1.500");
    EXPECT_EQ(window.told, 3);
}

// Every input that would change a locked row says once why it is locked, and changes nothing: a
// click on a list row (which would open its list), an arrow or F4, a wheel turn while the row has
// the focus. A click into a typed row (to select its text), a key that moves in its text and a
// wheel turn over a row without the focus say nothing.
TEST(RowInput, EveryInputThatWouldChangeALockedRowSaysWhy)
{
    enum class Input { Click, Key, FocusedWheel, ClickedWheel, WheelWithoutFocus };
    struct Case {
        const char* what;
        bool typed;
        Input input;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int told;
    };
    const Case cases[] = {
        {"click on a list row", false, Input::Click, Qt::Key_unknown, Qt::NoModifier, 1},
        {"click into a typed row", true, Input::Click, Qt::Key_unknown, Qt::NoModifier, 0},
        {"Up on a list row", false, Input::Key, Qt::Key_Up, Qt::NoModifier, 1},
        {"Down on a typed row", true, Input::Key, Qt::Key_Down, Qt::NoModifier, 1},
        {"F4 on a list row", false, Input::Key, Qt::Key_F4, Qt::NoModifier, 1},
        {"Alt+Down on a list row", false, Input::Key, Qt::Key_Down, Qt::AltModifier, 1},
        {"Home on a typed row", true, Input::Key, Qt::Key_Home, Qt::NoModifier, 0},
        // A list that Tab alone passed onto takes no notch (WheelRule): the turn goes behind it.
        {"wheel on a list row reached by Tab", false, Input::FocusedWheel, Qt::Key_unknown, Qt::NoModifier, 0},
        // Clicked (which says why), then the wheel over it: says why again.
        {"wheel on a list row clicked", false, Input::ClickedWheel, Qt::Key_unknown, Qt::NoModifier, 2},
        {"focused wheel on a typed row", true, Input::FocusedWheel, Qt::Key_unknown, Qt::NoModifier, 1},
        {"wheel over a list row without the focus", false, Input::WheelWithoutFocus, Qt::Key_unknown,
         Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowColumn window;
        window.locked = true;
        QComboBox* row = c.typed ? window.rows.back() : window.rows[1];
        window.scroll->ensureWidgetVisible(row);
        const QString shown = row->currentText();
        if (c.input != Input::Click && c.input != Input::WheelWithoutFocus) {
            ASSERT_TRUE(tabInto(row));
        }
        settleWindows();
        switch (c.input) {
        case Input::Click:
            clickInto(row);
            EXPECT_FALSE(row->view()->isVisible());
            break;
        case Input::Key:
            pressKey(c.key, c.mods);
            EXPECT_FALSE(row->view()->isVisible());
            break;
        case Input::ClickedWheel:
            clickInto(row);
            [[fallthrough]];
        case Input::FocusedWheel:
        case Input::WheelWithoutFocus:
            ASSERT_TRUE(turnWheel(row));
            break;
        }
        EXPECT_EQ(row->currentText(), shown);
        EXPECT_EQ(window.chosen, 0);
        EXPECT_EQ(window.told, c.told);
    }
}
