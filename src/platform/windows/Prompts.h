#pragma once

// Message boxes, input boxes and the file and printer dialogs, shaped like the old MsgBox,
// InputBox and common dialog so that ported code reads the same. Logic asks through
// Prompts::instance() and never holds a widget. The main window installs WidgetPrompts; tests
// install ScriptedPrompts (tests/support). With nothing installed, every prompt is logged as a
// warning and gets its safe answer.
//
// The numbers of the enums are the old program's (MsgBox button styles, icons and results).

#include <QList>
#include <QString>

namespace vz {

class Prompts {
public:
    enum Buttons { OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
    enum Icon { NoIcon = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
    enum Result { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

    struct MessageBox {
        QString text;
        Buttons buttons = OKOnly;
        Icon icon = NoIcon;
        QString title;          // empty: the application's name
        int defaultButton = 1;  // 1 to 3, counted from the left as the buttons are listed
    };
    struct InputBox {
        QString prompt;
        QString title;
        QString defaultText;
    };
    enum class FileMode { Open, Save };
    struct FileDialog {
        FileMode mode = FileMode::Open;
        QString title;
        QString filter;       // the old form: "Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"
        QString initialPath;  // folder or file name to start from
        bool mayBeNew = false; // an open dialog that also takes the name of a file not there yet
    };

    virtual ~Prompts();

    // A message box or question; returns the button pressed.
    Result message(const QString& text, Buttons buttons = OKOnly, Icon icon = NoIcon,
                   const QString& title = {}, int defaultButton = 1);
    // An input box; returns the text typed, or "" when cancelled.
    QString input(const QString& prompt, const QString& title = {}, const QString& defaultText = {});
    // File dialogs; return the chosen path, or "" when cancelled.
    QString openFile(const QString& title, const QString& filter, const QString& initialPath = {});
    // An open dialog that also takes a new file's name (a log to be created).
    QString openOrNewFile(const QString& title, const QString& filter, const QString& initialPath = {});
    QString saveFile(const QString& title, const QString& filter, const QString& initialPath = {});
    // The printer dialog; true when the user confirmed a printer (kept by the implementation).
    bool printerDialog(const QString& title = {});

    // The results a box of this style offers, in the order its buttons are shown.
    static QList<Result> buttonsOf(Buttons buttons);
    // The answer that does the least: Cancel where offered, else No, else Abort, else OK.
    static Result safeAnswer(Buttons buttons);
    // The old filter text as a Qt name filter list ("Log Files (*.TXT) (*.txt);;...").
    static QString qtFilter(const QString& filter);

    // Whether a prompt waits for the user's answer now (a prompt shown over another counts once).
    static bool waitingForUser();
    // Told when the first prompt begins to wait for the user (true) and when the last one has
    // been answered (false): the pointer of an operation under way is no busy pointer while the
    // user is asked. One hook; nullptr removes it.
    using UserTurnHook = void (*)(bool waiting);
    static void setUserTurnHook(UserTurnHook hook);

    // The installed prompts, or the logging fallback when none is installed.
    static Prompts& instance();
    // Installs prompts (not owned; nullptr puts the fallback back) and returns the ones
    // installed before (nullptr when it was the fallback).
    static Prompts* setInstance(Prompts* prompts);

protected:
    virtual Result showMessage(const MessageBox& box) = 0;
    virtual QString showInput(const InputBox& box) = 0;
    virtual QString showFileDialog(const FileDialog& dialog) = 0;
    virtual bool showPrinterDialog(const QString& title) = 0;
};

}  // namespace vz
