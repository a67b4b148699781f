/*
 * Turns a string of keys into press and release events for the widget that has the focus. The
 * whole string is parsed into a list first, then one lambda sends that list, either at once or
 * later from the event loop. Target, list and the state of the user's Enter are taken at the call,
 * so a posted run works with these and not with what holds by then.
 */
#include "screens/common/QtKeySender.h"

#include "platform/input/UserFocus.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vz {

namespace {

struct Key {
    int code;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

int namedKey(const QString& name)
{
    static const QHash<QString, int> keys{
        {QStringLiteral("TAB"), Qt::Key_Tab},         {QStringLiteral("ENTER"), Qt::Key_Return},
        {QStringLiteral("ESC"), Qt::Key_Escape},      {QStringLiteral("BS"), Qt::Key_Backspace},
        {QStringLiteral("BACKSPACE"), Qt::Key_Backspace}, {QStringLiteral("DEL"), Qt::Key_Delete},
        {QStringLiteral("DELETE"), Qt::Key_Delete},   {QStringLiteral("HOME"), Qt::Key_Home},
        {QStringLiteral("END"), Qt::Key_End},         {QStringLiteral("LEFT"), Qt::Key_Left},
        {QStringLiteral("RIGHT"), Qt::Key_Right},     {QStringLiteral("UP"), Qt::Key_Up},
        {QStringLiteral("DOWN"), Qt::Key_Down},
    };
    // An unknown name gives 0, and parse leaves such a key out.
    return keys.value(name.toUpper(), 0);
}

QString keyText(int code)
{
    switch (code) {
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Backspace: return QString(QChar(8));
    default: return {};
    }
}

// Shift holds for the next key only: "+{TAB}a" gives Key_Backtab with Shift, then a plain "a".
QList<Key> parse(const QString& keys)
{
    QList<Key> out;
    Qt::KeyboardModifiers modifiers;
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        if (c == QLatin1Char('+')) {
            modifiers |= Qt::ShiftModifier;
            continue;
        }
        int code = 0;
        QString text;
        if (c == QLatin1Char('{')) {
            const int end = keys.indexOf(QLatin1Char('}'), i + 1);
            // A brace that is never closed ends the parsing, but the keys before it still count:
            // "a{TAB" sends just "a".
            if (end < 0)
                break;
            code = namedKey(keys.mid(i + 1, end - i - 1));
            text = keyText(code);
            i = end;
        } else if (c == QLatin1Char('~')) {
            code = Qt::Key_Return;
            text = keyText(code);
        } else {
            // Qt's codes of printable Latin-1 keys are their upper-case character codes.
            code = c.toUpper().unicode();
            text = QString(c);
        }
        // Qt has a key code of its own for Shift+Tab, which moves the focus backwards.
        if (code == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))
            code = Qt::Key_Backtab;
        if (code != 0)
            out.append({code, text, modifiers});
        modifiers = {};
    }
    return out;
}

}  // namespace

void QtKeySender::sendKeys(const QString& keys, bool wait)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    const QList<Key> sent = parse(keys);
    // Handling a key may destroy the target, for instance by closing its window, so the pointer is
    // tested before the press and again before the release.
    QPointer<QWidget> alive(target);
    // The program's own keys: a Tab among them gives the next control no focus of the user's,
    // unless it moves on for the user's own Enter, which aimed at the next box.
    const bool forTheUsersEnter = UserFocus::deliversTheUsersEnter();
    const auto send = [alive, sent, forTheUsersEnter] {
        for (const Key& key : sent) {
            const bool usersTab =
                forTheUsersEnter && (key.code == Qt::Key_Tab || key.code == Qt::Key_Backtab);
            // Lives for one pass of the loop, so it covers the press and the release of this key
            // and is gone before the next.
            std::optional<UserFocus::ProgramInput> program;
            if (!usersTab)
                program.emplace();
            QKeyEvent press(QEvent::KeyPress, key.code, key.modifiers, key.text);
            QKeyEvent release(QEvent::KeyRelease, key.code, key.modifiers, key.text);
            if (alive)
                QApplication::sendEvent(alive, &press);
            if (alive)
                QApplication::sendEvent(alive, &release);
        }
    };
    if (wait)
        send();
    else
        QMetaObject::invokeMethod(qApp, send, Qt::QueuedConnection);  // after the event under way
}

void QtKeySender::installIfNone()
{
    // Static, because the installed pointer must stay valid after this call returns.
    static QtKeySender sender;
    if (KeySender::isStandIn())
        KeySender::setInstance(&sender);
}

}  // namespace vz
