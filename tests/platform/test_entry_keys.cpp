// The shared key and text check of entry boxes: which widget a key reaches, which keys type a
// character, and the validator that passes the user's text through a box's rule while the
// program's texts are taken whole.

#include "platform/EntryKeys.h"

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

TEST(EntryKeys, OnlyKeysThatTypeACharacterAreCharacters)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
        bool types;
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
        {Qt::Key_Return, Qt::NoModifier, "\r", false},
        {Qt::Key_Home, Qt::ShiftModifier, "", false},
    };
    for (const Case& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(TypesCharacter(&key), c.types) << c.key << " " << c.text;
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

    QApplication::clipboard()->setText(QStringLiteral("-4a0\r\n"));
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
