// Escape in a row (RowInput): it puts back what the row held before the user's change, the
// window drops its mark, and a row with nothing to cancel leaves Escape to its window.

#include "platform/input/EntryKeys.h"
#include "platform/input/RowInput.h"

#include "WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vz;
using namespace vz::test;

namespace {

// A window with a typed row (digits only, which shows "N/A" as the program's text, as a row of
// the parameter screens does) and a list row; the window marks a row changed by the user and
// counts the Escapes that reach it.
class EscapeRows : public QWidget {
public:
    explicit EscapeRows(bool cancels) : cancels_(cancels)
    {
        auto* layout = new QVBoxLayout(this);
        other = new QPushButton(QStringLiteral("Read All Parameters"));
        layout->addWidget(other);
        typed = new QComboBox;
        typed->setEditable(true);
        list = new QComboBox;
        list->addItems({QStringLiteral("OFF"), QStringLiteral("FS"), QStringLiteral("EN")});
        for (QComboBox* box : {typed, list}) {
            box->installEventFilter(this);
            layout->addWidget(box);
        }
        typed->lineEdit()->installEventFilter(this);
        EntryCharacters* check = FilterEntry(typed->lineEdit(), [](const QString& entered) {
            QString kept;
            for (const QChar c : entered)
                if (c.isDigit())
                    kept += c;
            return kept;
        });
        check->setProgramText([this] { return showing_; });
        showing_ = true;
        typed->setEditText(QStringLiteral("N/A"));
        showing_ = false;
        QObject::connect(typed->lineEdit(), &QLineEdit::textEdited, this, [this] { typedMarked = true; });
        QObject::connect(list, &QComboBox::activated, this, [this] { listMarked = true; });
        show();
        activateWindow();
        settleWindows();
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        QComboBox* box = watched == list ? list : typed;
        bool& mark = box == list ? listMarked : typedMarked;
        const RowInput::Row row{box, false, {}, cancels_ ? std::function<void()>([&mark] { mark = false; }) : nullptr};
        return RowInput::filter(row, e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            ++escapesToWindow;
        QWidget::keyPressEvent(e);
    }

    QPushButton* other = nullptr;
    QComboBox* typed = nullptr;
    QComboBox* list = nullptr;
    bool typedMarked = false;
    bool listMarked = false;
    int escapesToWindow = 0;

private:
    bool cancels_;
    bool showing_ = false;
};

}  // namespace

// A typed row changed by the user: Escape puts back the program's text (which the row's own
// character rule would refuse as typed or pasted), selected, and the mark goes; the Escape is the
// row's. A second Escape, with nothing left to cancel, reaches the window.
TEST(RowEscape, ATypedRowChangedByTheUserGetsItsTextBackAndLosesItsMark)
{
    EscapeRows w(true);
    clickInto(w.typed);
    ASSERT_EQ(QApplication::focusWidget(), w.typed);
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("46"));
    ASSERT_EQ(w.typed->currentText(), QStringLiteral("46"));
    ASSERT_TRUE(w.typedMarked);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(w.typed->currentText(), QStringLiteral("N/A"));
    EXPECT_EQ(w.typed->lineEdit()->selectedText(), QStringLiteral("N/A"));
    EXPECT_FALSE(w.typedMarked);
    EXPECT_EQ(w.escapesToWindow, 0);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(w.escapesToWindow, 1);
    // Typing after Escape is a change again, put back by the next Escape.
    typeKeys(QStringLiteral("7"));
    EXPECT_EQ(w.typed->currentText(), QStringLiteral("7"));
    EXPECT_TRUE(w.typedMarked);
}

// A list row the user moved to another entry: Escape chooses the entry it showed before.
TEST(RowEscape, AListRowGetsItsEntryBack)
{
    EscapeRows w(true);
    w.list->setFocus(Qt::TabFocusReason);
    settleWindows();
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    ASSERT_EQ(w.list->currentText(), QStringLiteral("EN"));
    ASSERT_TRUE(w.listMarked);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(w.list->currentText(), QStringLiteral("OFF"));
    EXPECT_FALSE(w.listMarked);
    EXPECT_EQ(w.escapesToWindow, 0);
}

// What the row held is kept only while the user stays in it: left and come back to, the row's
// Escape puts back what it held when the user changed it again. A row the user did not change
// leaves Escape to the window; a window that takes no cancelled entry gets the row's text back
// all the same.
TEST(RowEscape, EscapeCancelsOnlyTheChangeMadeSinceTheRowWasEntered)
{
    {
        EscapeRows w(true);
        clickInto(w.typed);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("5"));
        pressKey(Qt::Key_Tab);  // left: the entry stands (the window would write it)
        settleWindows();
        ASSERT_NE(QApplication::focusWidget(), w.typed);
        clickInto(w.typed);
        pressKey(Qt::Key_End);
        typeKeys(QStringLiteral("6"));
        ASSERT_EQ(w.typed->currentText(), QStringLiteral("56"));
        pressKey(Qt::Key_Escape);
        EXPECT_EQ(w.typed->currentText(), QStringLiteral("5"));
    }
    {
        EscapeRows w(true);
        w.list->setFocus(Qt::TabFocusReason);
        settleWindows();
        pressKey(Qt::Key_Escape);
        EXPECT_EQ(w.escapesToWindow, 1);
    }
    {
        EscapeRows w(false);
        clickInto(w.typed);
        pressKey(Qt::Key_A, Qt::ControlModifier);
        typeKeys(QStringLiteral("46"));
        pressKey(Qt::Key_Escape);
        // Escape is the program's rule, not the window's: the row gets its text back though its
        // window keeps its mark (leaving it writes nothing all the same, EscapeRule).
        EXPECT_EQ(w.typed->currentText(), QStringLiteral("N/A"));
        EXPECT_EQ(w.escapesToWindow, 0);
    }
}
