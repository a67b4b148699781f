/*
 * Puts a question to the user through the installed implementation, or through a logging fallback
 * that answers for nobody. The message, input and file calls return the safe answer or an empty
 * string at once while operations are stopping. Otherwise a public call holds a UserTurn while its
 * protected virtual function shows the prompt, and that guard keeps the count behind
 * waitingForUser() and the user turn hook. The installed pointer, the hook and the count are
 * shared by the whole program.
 */
#include "platform/windows/Prompts.h"

#include "platform/system/ProgramEnding.h"

#include <QDebug>
#include <QStringList>

namespace vz {

namespace {

// Used while no prompts are installed: nobody can answer, so each prompt gets its safe answer.
class LoggingPrompts final : public Prompts {
protected:
    Result showMessage(const MessageBox& box) override
    {
        qWarning().noquote() << "No prompts installed; message box answered by default:" << box.title << box.text;
        return safeAnswer(box.buttons);
    }
    QString showInput(const InputBox& box) override
    {
        qWarning().noquote() << "No prompts installed; input box cancelled:" << box.title << box.prompt;
        return {};
    }
    QString showFileDialog(const FileDialog& dialog) override
    {
        qWarning().noquote() << "No prompts installed; file dialog cancelled:" << dialog.title;
        return {};
    }
    bool showPrinterDialog(const QString& title) override
    {
        qWarning().noquote() << "No prompts installed; printer dialog cancelled:" << title;
        return false;
    }
};

Prompts* installedPrompts = nullptr;
Prompts::UserTurnHook userTurnHook = nullptr;
int promptsWaiting = 0;

// The user's turn for the length of one prompt.
class UserTurn {
public:
    UserTurn()
    {
        // The test sees the count before this prompt is added. With one prompt opened over another
        // the count runs 0, 1, 2, 1, 0, and the hook is called only on the first step (true) and
        // the last (false).
        if (promptsWaiting++ == 0 && userTurnHook)
            userTurnHook(true);
    }
    ~UserTurn()
    {
        if (--promptsWaiting == 0 && userTurnHook)
            userTurnHook(false);
    }
    // A copy would count down a second time for one count up.
    UserTurn(const UserTurn&) = delete;
    UserTurn& operator=(const UserTurn&) = delete;
};

}  // namespace

Prompts::~Prompts()
{
    // A prompts object that has already been replaced must not uninstall its successor when it is
    // destroyed.
    if (installedPrompts == this)
        installedPrompts = nullptr;
}

Prompts::Result Prompts::message(const QString& text, Buttons buttons, Icon icon, const QString& title,
                                 int defaultButton)
{
    // A way out is stopping the operation that asks: nobody waits for its question any more, and
    // a Retry would only keep it going. It gets the safe answer.
    if (OperationsStopping())
        return safeAnswer(buttons);
    // Destroyed after the show function has returned or thrown, so the count drops on either way
    // out.
    const UserTurn turn;
    return showMessage({text, buttons, icon, title, defaultButton});
}

QString Prompts::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    if (OperationsStopping())
        return {};
    const UserTurn turn;
    return showInput({prompt, title, defaultText});
}

QString Prompts::openFile(const QString& title, const QString& filter, const QString& initialPath)
{
    if (OperationsStopping())
        return {};
    const UserTurn turn;
    return showFileDialog({FileMode::Open, title, filter, initialPath});
}

QString Prompts::openOrNewFile(const QString& title, const QString& filter, const QString& initialPath)
{
    if (OperationsStopping())
        return {};
    FileDialog dialog{FileMode::Open, title, filter, initialPath};
    dialog.mayBeNew = true;
    const UserTurn turn;
    return showFileDialog(dialog);
}

QString Prompts::saveFile(const QString& title, const QString& filter, const QString& initialPath)
{
    if (OperationsStopping())
        return {};
    const UserTurn turn;
    return showFileDialog({FileMode::Save, title, filter, initialPath});
}

bool Prompts::printerDialog(const QString& title)
{
    const UserTurn turn;
    return showPrinterDialog(title);
}

QList<Prompts::Result> Prompts::buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case OKOnly: return {OK};
    case OKCancel: return {OK, Cancel};
    case AbortRetryIgnore: return {Abort, Retry, Ignore};
    case YesNoCancel: return {Yes, No, Cancel};
    case YesNo: return {Yes, No};
    case RetryCancel: return {Retry, Cancel};
    }
    // Reached only by a number outside the enum, which is treated as a box with OK alone.
    return {OK};
}

Prompts::Result Prompts::safeAnswer(Buttons buttons)
{
    // YesNoCancel and RetryCancel give Cancel, YesNo gives No, AbortRetryIgnore gives Abort;
    // OKOnly matches none of the three and falls through to OK.
    const QList<Result> offered = buttonsOf(buttons);
    for (Result r : {Cancel, No, Abort})
        if (offered.contains(r))
            return r;
    return OK;
}

QString Prompts::qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts go in pairs of name and patterns: "Logs|*.txt;*.log" becomes "Logs (*.txt *.log)". A
    // last part without a partner is dropped, so a text without a bar gives an empty filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(u';', u' ');
        filters.append(parts[i].trimmed() + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool Prompts::waitingForUser()
{
    return promptsWaiting > 0;
}

void Prompts::setUserTurnHook(UserTurnHook hook)
{
    userTurnHook = hook;
}

Prompts& Prompts::instance()
{
    if (installedPrompts)
        return *installedPrompts;
    // Never stored in installedPrompts, so setInstance() can report it as nullptr.
    static LoggingPrompts fallback;
    return fallback;
}

Prompts* Prompts::setInstance(Prompts* prompts)
{
    // Handing the returned pointer back to setInstance() restores the earlier state, fallback
    // included.
    Prompts* previous = installedPrompts;
    installedPrompts = prompts;
    return previous;
}

}  // namespace vz
