// The shared key and text check of entry boxes: which widget a key reaches, which keys type a
// character, and the validator that passes the user's text through a box's rule while the
// program's texts are taken whole.

#include "platform/input/EntryKeys.h"
#include "platform/windows/StatusSink.h"

#include "TextEntry.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace vz;

namespace {

QString DigitsOnly(const QString& entered)
{
    QString kept;
    for (const QChar c : entered)
        if (c.isDigit())
            kept += c;
    return kept;
}

}  // namespace

TEST(EntryKeys, AKeyReachesTheEditableComboBoxNotItsLineEdit)
{
    QComboBox box;
    box.setEditable(true);
    EXPECT_EQ(KeyReceiver(box.lineEdit()), &box);
    QLineEdit plain;
    EXPECT_EQ(KeyReceiver(&plain), &plain);
}

// Which keys type a character, and which end an entry as Enter: the main keyboard's Return and
// the keypad's Enter alike.
TEST(EntryKeys, OnlyKeysThatTypeACharacterAreCharacters)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool types;
        bool enter = false;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, "5", true},
        {Qt::Key_A, Qt::ShiftModifier, "A", true},
        {Qt::Key_5, Qt::KeypadModifier, "5", true},
        {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", true},  // AltGr
        {Qt::Key_A, Qt::ControlModifier, "\x01", false},                 // Ctrl+A as X11 sends it
        {Qt::Key_A, Qt::ControlModifier, "a", false},                    // ... and as QTest does
        {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "V", false},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", false},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", false},
        {Qt::Key_Return, Qt::NoModifier, "\r", false, true},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", false, true},  // the keypad's Enter
        {Qt::Key_Home, Qt::ShiftModifier, "", false},
    };
    for (const Case& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(TypesCharacter(&key), c.types) << c.key << " " << c.text;
        EXPECT_EQ(IsEnterKey(&key), c.enter) << c.key << " " << c.text;
    }
}

// The one table of keys that edit, for a list (no line to type into) and a typed box: what the
// key changes, chooses, moves or opens. Space opens a list only where it types nothing.
TEST(EntryKeys, EachKeyEditsAsTheTableSays)
{
    QComboBox list;
    QComboBox typed;
    typed.setEditable(true);
    enum : int { Changes = 1, Chooses = 2, Moves = 4, Opens = 8 };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        int onList;
        int onTyped;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::NoModifier, "5", Changes, Changes},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", Changes, Changes},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", Changes, Changes},
        {Qt::Key_V, Qt::ControlModifier, "", Changes, Changes},
        {Qt::Key_X, Qt::ControlModifier, "", Changes, Changes},
        {Qt::Key_Z, Qt::ControlModifier, "", Changes, Changes},
        {Qt::Key_C, Qt::ControlModifier, "", 0, 0},
        {Qt::Key_Up, Qt::NoModifier, "", Chooses, Chooses},
        {Qt::Key_Down, Qt::AltModifier, "", Chooses | Opens, Chooses | Opens},
        {Qt::Key_PageDown, Qt::NoModifier, "", Chooses, Chooses},
        {Qt::Key_Home, Qt::NoModifier, "", Chooses, Chooses},
        {Qt::Key_End, Qt::ShiftModifier, "", Chooses, Chooses},
        {Qt::Key_Left, Qt::NoModifier, "", Moves, Moves},
        {Qt::Key_Right, Qt::ShiftModifier, "", Moves, Moves},
        {Qt::Key_F4, Qt::NoModifier, "", Opens, Opens},
        {Qt::Key_Space, Qt::NoModifier, " ", Changes | Opens, Changes},
        {Qt::Key_Space, Qt::ControlModifier, "", Opens, 0},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 0, 0},
        {Qt::Key_Return, Qt::NoModifier, "\r", 0, 0},
        {Qt::Key_Tab, Qt::NoModifier, "\t", 0, 0},
        {Qt::Key_F2, Qt::NoModifier, "", 0, 0},
        {Qt::Key_Alt, Qt::AltModifier, "", 0, 0},
    };
    const auto flags = [](const KeyEdit& e) {
        return (e.changesText ? Changes : 0) | (e.choosesEntry ? Chooses : 0) | (e.movesCursor ? Moves : 0)
               | (e.opensList ? Opens : 0);
    };
    for (const Case& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(flags(KeyEditOf(&key, &list)), c.onList) << c.key << " " << c.mods.toInt();
        EXPECT_EQ(flags(KeyEditOf(&key, &typed)), c.onTyped) << c.key << " " << c.mods.toInt();
        EXPECT_EQ(KeyEditOf(&key, &typed).changesValue(), (c.onTyped & ~Moves) != 0) << c.key;
    }
}

TEST(EntryKeys, TheUsersTextPassesTheRuleAndTheProgramsTextIsTakenWhole)
{
    QComboBox box;
    box.setEditable(true);
    QLineEdit* edit = box.lineEdit();
    FilterEntry(edit, DigitsOnly);
    int changes = 0;
    OnUserChange(edit, &box, [&changes] { ++changes; });
    box.show();
    box.setFocus();

    box.setEditText(QStringLiteral("-3.5 kg"));
    EXPECT_EQ(edit->text(), "-3.5 kg");

    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, QStringLiteral("2x-5"));
    EXPECT_EQ(edit->text(), "25");
    const int typed = changes;
    QTest::keyClicks(&box, QStringLiteral("x"));
    EXPECT_EQ(changes, typed) << "a refused character is no change";

    // A paste is one entry: refused whole when a character of it is not the box's ...
    QApplication::clipboard()->setText(QStringLiteral("-4a0\r\n"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "25");
    EXPECT_EQ(changes, typed) << "a paste refused whole is no change";
    // ... and taken whole, the line end copied with it aside, when every character is.
    QApplication::clipboard()->setText(QStringLiteral("40\r\n"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "2540");
    EXPECT_EQ(changes, typed + 1);

    box.addItem(QStringLiteral("OFF"));
    box.setCurrentIndex(0);
    EXPECT_EQ(edit->text(), "OFF");
}

TEST(EntryKeys, AReadOnlyEditWithItsOwnProgramMarkRefusesEveryOtherChange)
{
    QLineEdit edit;
    bool programText = false;
    FilterEntry(&edit, DigitsOnly)->setProgramText([&programText] { return programText; });
    programText = true;
    edit.setText(QStringLiteral("12.5"));
    programText = false;
    edit.setReadOnly(true);
    QApplication::clipboard()->setText(QStringLiteral("7"));
    edit.paste();  // the slot is not guarded against read-only
    EXPECT_EQ(edit.text(), "12.5");
}

namespace {

// The key rule of a number box that takes digits and "." typed: "," and every other character
// stay out. It reads "," as "." in what it holds.
// A number box's character rule: digits and "." pass, "," goes in as ".".
QString DigitsAndPoint(const QString& entered)
{
    QString kept;
    for (const QChar c : entered)
        if (c.isDigit() || c == QLatin1Char('.'))
            kept += c;
        else if (c == QLatin1Char(','))
            kept += QLatin1Char('.');
    return kept;
}

bool IsNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

// A paste or a drop is one entry: taken whole when every character passes the box's rule ("," read
// as "." where the box reads it so) and the box's text is then a number; otherwise refused whole,
// said on panel 1, with nothing changed. Typing stays as it was: each key as the rule makes it.
TEST(EntryKeys, APasteOrADropIsTakenWholeOrRefusedWhole)
{
    RecordingStatusSink status;
    StatusSink* previous = StatusSink::setInstance(&status);
    struct Case {
        const char* pasted;
        const char* shown;  // nullptr: refused, the box keeps its text
    };
    const Case cases[] = {
        {"x-1,5e9", nullptr}, {"1,5", "1.5"}, {"2,5", "2.5"},   {"-0.5", nullptr},
        {"1,234.5", nullptr}, {"1.2.3", nullptr}, {" 4.25\r\n", "4.25"}, {"7", "7"},
    };
    for (const bool drop : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (drop ? "dropped " : "pasted ") << c.pasted);
            QComboBox box;
            box.setEditable(true);
            QLineEdit* edit = box.lineEdit();
            EntryCharacters* check = FilterEntry(edit, DigitsAndPoint);
            check->setEntryRule(IsNumber);
            int changes = 0;
            OnUserChange(edit, &box, [&changes] { ++changes; });
            // A paste goes over the whole text, a drop into an empty box.
            const QString before = drop ? QString() : QStringLiteral("5.500");
            box.setEditText(before);
            box.show();
            box.setFocus();
            status.clear();
            const QString pasted = QString::fromLatin1(c.pasted);
            if (drop) {
                test::dropText(edit, pasted);
            } else {
                QApplication::clipboard()->setText(pasted);
                QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
            }
            if (c.shown) {
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
                EXPECT_EQ(changes, 1);
                EXPECT_TRUE(status.history(1).isEmpty());
            } else {
                EXPECT_EQ(edit->text(), before);
                EXPECT_EQ(changes, 0);
                EXPECT_EQ(status.history(1), QStringList{EntryCharacters::RefusedText(pasted)});
            }
        }
    }
    // Typed, each key as the rule makes it: "-" stays out, "," goes in as "." as in a paste.
    QComboBox box;
    box.setEditable(true);
    EntryCharacters* check = FilterEntry(box.lineEdit(), DigitsAndPoint);
    check->setEntryRule(IsNumber);
    box.show();
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("-1,5"));
    EXPECT_EQ(box.lineEdit()->text(), "1.5");
    StatusSink::setInstance(previous);
}
