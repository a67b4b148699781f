/*
 * Checks the prompt interface at three levels: the static rules for button styles and file
 * filters, the scripted double that tests install in place of real dialogs, and the widget version
 * that opens Qt dialogs. The scripted tests queue expectations first, then prompt, then look at
 * what was recorded and what is still pending. The widget tests block inside a modal dialog, so a
 * timer-driven helper must be set up before each prompt to inspect and close it. The rules for
 * safe answers and button order checked at the start are reused as the expected values for the
 * real dialogs.
 */
#include "Installed.h"
#include "platform/windows/WidgetPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vz;
using vz::test::ScopedPrompts;
using vz::test::ScriptedPrompts;

TEST(PromptsStyles, ButtonsAndSafeAnswerOfEachStyle)
{
    struct Case {
        Prompts::Buttons style;
        QList<Prompts::Result> buttons;
        Prompts::Result safe;
    };
    // The safe answer is Cancel wherever the style has it, otherwise the button that does least:
    // Abort, or No for YesNo. OKOnly has just OK to give. The lists are compared with their order,
    // which the default button test further down relies on when it indexes them.
    const Case cases[] = {
        {Prompts::OKOnly, {Prompts::OK}, Prompts::OK},
        {Prompts::OKCancel, {Prompts::OK, Prompts::Cancel}, Prompts::Cancel},
        {Prompts::AbortRetryIgnore, {Prompts::Abort, Prompts::Retry, Prompts::Ignore}, Prompts::Abort},
        {Prompts::YesNoCancel, {Prompts::Yes, Prompts::No, Prompts::Cancel}, Prompts::Cancel},
        {Prompts::YesNo, {Prompts::Yes, Prompts::No}, Prompts::No},
        {Prompts::RetryCancel, {Prompts::Retry, Prompts::Cancel}, Prompts::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(Prompts::buttonsOf(c.style), c.buttons);
        EXPECT_EQ(Prompts::safeAnswer(c.style), c.safe);
    }
}

TEST(PromptsStyles, OldFilterTextBecomesAQtFilter)
{
    // The old text alternates description and patterns, split by "|". Each pair becomes
    // "description (patterns)", semicolons between patterns become spaces, and pairs are joined by
    // ";;". A description keeps its own parentheses, so "Log Files (*.TXT)" with "*.txt" gives
    // "Log Files (*.TXT) (*.txt)".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"),
         QStringLiteral("Log Files (*.TXT) (*.txt);;All Files (*.*) (*.*)")},
        {QStringLiteral("Workbooks|*.xls;*.xlsx"), QStringLiteral("Workbooks (*.xls *.xlsx)")},
        {QString(), QString()},
    };
    for (const auto& [old, qt] : cases)
        EXPECT_EQ(Prompts::qtFilter(old), qt) << old.toStdString();
}

TEST(PromptsInstance, WithNothingInstalledEveryPromptGetsItsSafeAnswer)
{
    // The instance is shared by the whole process, so the previous one is kept and put back at the
    // end. The checks between are EXPECTs, which carry on after a failure, so the restore is still
    // reached.
    Prompts* previous = Prompts::setInstance(nullptr);
    Prompts& fallback = Prompts::instance();
    EXPECT_EQ(fallback.message(QStringLiteral("Replace?"), Prompts::YesNoCancel), Prompts::Cancel);
    EXPECT_EQ(fallback.message(QStringLiteral("Retry?"), Prompts::AbortRetryIgnore), Prompts::Abort);
    // The offered default text is not the safe answer: an unanswered input counts as cancelled and
    // gives an empty string, not "default".
    EXPECT_EQ(fallback.input(QStringLiteral("Memo"), {}, QStringLiteral("default")), QString());
    EXPECT_EQ(fallback.openFile(QStringLiteral("Open"), QStringLiteral("All|*.*")), QString());
    EXPECT_FALSE(fallback.printerDialog());
    Prompts::setInstance(previous);
}

// ---- ScriptedPrompts

TEST(ScriptedPromptsUse, AnswersExpectedPromptsInOrderAndRecordsWhatWasShown)
{
    ScopedPrompts prompts;
    // The arguments are the answer, a piece of the text and the title. The piece need only occur
    // somewhere in the text: "another Comm port" is found inside the longer question asked below.
    prompts.expectMessage(Prompts::No, QStringLiteral("another Comm port"), QStringLiteral("Comm Port Error"));
    prompts.expectInput(QStringLiteral("21.5"), QStringLiteral("Temperature"), QStringLiteral("Temp Trim"));
    prompts.expectSaveFile(QStringLiteral("/tmp/log.txt"), QStringLiteral("Log"));
    prompts.expectPrinterDialog(true);

    // Prompts are made through the global instance, as program code would make them, which also
    // proves that ScopedPrompts installed itself there.
    Prompts& p = Prompts::instance();
    EXPECT_EQ(p.message(QStringLiteral("Comm port error.\r\nDo you want to select another Comm port?\r\n\r\n"),
                        Prompts::YesNo, Prompts::Question, QStringLiteral("Comm Port Error")),
              Prompts::No);
    EXPECT_EQ(p.input(QStringLiteral("Please enter Temperature in Centigrade (between -40 and 80)"),
                      QStringLiteral("Temp Trim"), QStringLiteral("25")),
              QStringLiteral("21.5"));
    EXPECT_EQ(p.saveFile(QStringLiteral("Save Log File"), QStringLiteral("Log Files (*.TXT)|*.txt")),
              QStringLiteral("/tmp/log.txt"));
    EXPECT_TRUE(p.printerDialog());

    EXPECT_EQ(prompts.pending(), 0);
    const auto& shown = prompts.shown();
    // Stops the test here if the count is wrong, because the indexing below would otherwise read
    // past the end of the records.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].buttons, Prompts::YesNo);
    EXPECT_EQ(shown[0].icon, Prompts::Question);
    EXPECT_EQ(shown[1].kind, ScriptedPrompts::Kind::Input);
    EXPECT_EQ(shown[1].defaultText, QStringLiteral("25"));
    EXPECT_EQ(shown[2].kind, ScriptedPrompts::Kind::SaveFile);
}

TEST(ScriptedPromptsUse, APromptTheTestDidNotExpectFailsItAndGetsTheSafeAnswer)
{
    // One misuse of the script: what is queued, the prompt then made, a piece of the failure it
    // must report, the answer the caller still gets, and how many expectations remain queued.
    struct Case {
        const char* what;
        std::function<void(ScriptedPrompts&)> expect;
        std::function<QString(ScriptedPrompts&)> show;
        const char* failure;
        QString answer;
        int pendingAfter;
    };
    const auto replaceBox = [](ScriptedPrompts& p) {
        return QString::number(p.message(QStringLiteral("Replace existing file - a.txt?"), Prompts::YesNoCancel));
    };
    // A prompt that does not match leaves the expectation queued, so 1 stays pending. An answer
    // that the style has no button for is different: Yes matched the OKCancel prompt and was used
    // up, so 0 stay pending and the caller gets Cancel.
    const Case cases[] = {
        {"nothing queued", [](ScriptedPrompts&) {}, replaceBox, "Unexpected message box titled \"\": \"Replace existing file",
         QString::number(Prompts::Cancel), 0},
        {"other text expected",
         [](ScriptedPrompts& p) { p.expectMessage(Prompts::Yes, QStringLiteral("Delete")); }, replaceBox,
         "text containing \"Delete\"", QString::number(Prompts::Cancel), 1},
        {"other kind expected",
         [](ScriptedPrompts& p) { p.expectInput(QStringLiteral("x")); },
         [](ScriptedPrompts& p) { return QString::number(p.message(QStringLiteral("Done."))); },
         "next expected: input box", QString::number(Prompts::OK), 1},
        {"answer is not a button",
         [](ScriptedPrompts& p) { p.expectMessage(Prompts::Yes); },
         [](ScriptedPrompts& p) { return QString::number(p.message(QStringLiteral("Go on?"), Prompts::OKCancel)); },
         "is not a button", QString::number(Prompts::Cancel), 0},
        {"input nothing queued", [](ScriptedPrompts&) {},
         [](ScriptedPrompts& p) { return p.input(QStringLiteral("Memo for this map"), {}, QStringLiteral("d")); },
         "Unexpected input box", QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompts prompts;
        c.expect(prompts);
        QString answer;
        // The macro catches the failure reported inside it and requires exactly one, containing
        // the given piece. The answer is assigned inside the statement so that it can be compared
        // afterwards.
        EXPECT_NONFATAL_FAILURE(answer = c.show(prompts), c.failure);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(prompts.pending(), c.pendingAfter);
        // A leftover expectation is also reported when the script is destroyed, which here would
        // happen outside any macro that catches it. The test therefore relies on checkAllUsed()
        // leaving nothing more to report.
        if (c.pendingAfter > 0)
            EXPECT_NONFATAL_FAILURE(prompts.checkAllUsed(), "was never shown");
    }
}

TEST(ScriptedPromptsUse, AMismatchLeavesTheExpectationForTheRightPrompt)
{
    ScriptedPrompts prompts;
    prompts.expectMessage(Prompts::Yes, QStringLiteral("Delete"));
    // "Saved." does not contain "Delete", so this prompt fails without using up the expectation,
    // and the next prompt still gets its Yes.
    EXPECT_NONFATAL_FAILURE(prompts.message(QStringLiteral("Saved.")), "Unexpected message box");
    EXPECT_EQ(prompts.message(QStringLiteral("Delete the record?"), Prompts::YesNo), Prompts::Yes);
    EXPECT_EQ(prompts.pending(), 0);
}

TEST(ScriptedPromptsUse, ExpectationsLeftUnusedFailTheTestAtTheEnd)
{
    // The inner braces matter: the script is destroyed at their end, still within the macro's
    // statement, so the failure raised by its destructor is caught.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompts prompts;
            prompts.expectMessage(Prompts::OK, QStringLiteral("Saved"));
        },
        "Expected message box was never shown (text containing \"Saved\"");
}

// ---- WidgetPrompts (offscreen)

namespace {

// Acts on the next modal dialog as soon as it is shown.
class OnNextDialog {
public:
    // Must be constructed before the prompt is made: the prompt blocks in the dialog's own event
    // loop, and it is that loop which delivers the timer's ticks.
    explicit OnNextDialog(std::function<void(QWidget*)> act)
        : act_(std::move(act))
    {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                // Stopped before acting so that the action runs once, even if it leaves the dialog
                // open or runs events itself.
                poll_.stop();
                act_(dialog);
            }
        });
        poll_.start();
    }

private:
    std::function<void(QWidget*)> act_;
    // The connected lambda captures this; the connection ends with the timer, which is a member
    // and so cannot tick after the object is gone.
    QTimer poll_;
};

QMessageBox::StandardButton standard(Prompts::Result r)
{
    switch (r) {
    case Prompts::OK: return QMessageBox::Ok;
    case Prompts::Cancel: return QMessageBox::Cancel;
    case Prompts::Abort: return QMessageBox::Abort;
    case Prompts::Retry: return QMessageBox::Retry;
    case Prompts::Ignore: return QMessageBox::Ignore;
    case Prompts::Yes: return QMessageBox::Yes;
    case Prompts::No: return QMessageBox::No;
    }
    // Reached only for a value outside the cases above. With no default label, compilers can warn
    // when a new result is not mapped.
    return QMessageBox::NoButton;
}

}  // namespace

TEST(WidgetPromptsDialogs, MessageBoxOffersTheStyleButtonsAndReturnsTheOneClicked)
{
    WidgetPrompts prompts;
    for (auto style : {Prompts::OKOnly, Prompts::OKCancel, Prompts::AbortRetryIgnore, Prompts::YesNoCancel,
                       Prompts::YesNo, Prompts::RetryCancel}) {
        const QList<Prompts::Result> offered = Prompts::buttonsOf(style);
        // A fresh dialog is opened for every button of every style, since a click closes it: three
        // rounds for YesNoCancel, one for OKOnly.
        for (Prompts::Result click : offered) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", click " << click);
            QList<QMessageBox::StandardButton> shown;
            QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
            QString title;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            OnNextDialog answer([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                for (QAbstractButton* b : box->buttons())
                    shown.append(box->standardButton(b));
                byDefault = box->standardButton(box->defaultButton());
                title = box->windowTitle();
                icon = box->icon();
                // Comes last, because the click ends the dialog; everything to be compared is
                // copied out before it.
                box->button(standard(click))->click();
            });
            // The final 2 asks for the second button as default, counting from 1.
            EXPECT_EQ(prompts.message(QStringLiteral("Text"), style, Prompts::Exclamation, QStringLiteral("Title"), 2),
                      click);
            EXPECT_EQ(shown.size(), offered.size());
            // Button order on screen depends on the platform, so only membership is checked; with
            // the equal count above, this means the same set.
            for (Prompts::Result r : offered)
                EXPECT_TRUE(shown.contains(standard(r))) << r;
            // Index 1 is the second button, for example Retry in AbortRetryIgnore. OKOnly has a
            // single button, so the index is limited to 0 and OK is the default.
            EXPECT_EQ(byDefault, standard(offered[std::min<qsizetype>(1, offered.size() - 1)]));
            EXPECT_EQ(title, QStringLiteral("Title"));
            EXPECT_EQ(icon, QMessageBox::Warning);
        }
    }
}

TEST(WidgetPromptsDialogs, EscapeGivesTheSafeAnswerAndAnEmptyTitleTheProgramName)
{
    WidgetPrompts prompts;
    for (auto style : {Prompts::YesNo, Prompts::OKCancel, Prompts::AbortRetryIgnore}) {
        SCOPED_TRACE(style);
        QString title;
        OnNextDialog answer([&](QWidget* w) {
            title = w->windowTitle();
            // The key is sent straight to the dialog, so the result does not depend on which
            // window has the keyboard focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &escape);
        });
        EXPECT_EQ(prompts.message(QStringLiteral("Text"), style), Prompts::safeAnswer(style));
        EXPECT_EQ(title, QCoreApplication::applicationName());
    }
}

TEST(WidgetPromptsDialogs, InputBoxReturnsTheTextOrEmptyWhenCancelled)
{
    WidgetPrompts prompts;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QString label;
        QString preset;
        OnNextDialog answer([&](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            label = dialog->labelText();
            preset = dialog->textValue();
            // Typed in both rounds, so the cancelled one shows that neither the new text nor the
            // preset "25" is returned.
            dialog->setTextValue(QStringLiteral("21.5"));
            accept ? dialog->accept() : dialog->reject();
        });
        EXPECT_EQ(prompts.input(QStringLiteral("Temperature"), QStringLiteral("Temp Trim"), QStringLiteral("25")),
                  accept ? QStringLiteral("21.5") : QString());
        EXPECT_EQ(label, QStringLiteral("Temperature"));
        EXPECT_EQ(preset, QStringLiteral("25"));
    }
}

// An input box is wide enough for its whole title in the window manager's bold title bar, beside
// the frame's icon and three buttons: the map memo box was titled "Save C... p Data".
TEST(WidgetPromptsDialogs, AnInputBoxShowsItsWholeTitle)
{
    WidgetPrompts prompts;
    for (const char* title : {"Save Current Map Data", "Temp Trim"}) {
        SCOPED_TRACE(title);
        int width = 0;
        // The width is read while the dialog is still open; the answer itself is of no interest,
        // so it is cancelled.
        OnNextDialog answer([&](QWidget* w) {
            width = w->width();
            qobject_cast<QDialog*>(w)->reject();
        });
        prompts.input(QStringLiteral("Memo for this map"), QString::fromLatin1(title), QString());
        QFont bold = QApplication::font();
        bold.setBold(true);
        // Allows 24 pixels each for the icon and the three buttons, 96 in all, on top of the
        // title's width in bold.
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(title)) + 4 * 24);
    }
}

TEST(WidgetPromptsDialogs, FileDialogsUseTheOldFilterAndReturnThePathOrEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("LOG1.txt"));
    {
        // Creates an empty file for the open dialog to select; the scope closes it before the
        // dialog opens.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    WidgetPrompts prompts;
    QStringList filters;
    OnNextDialog choose([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
        // going through the base still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(prompts.openFile(QStringLiteral("Open"), QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"),
                               dir.path()),
              path);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Log Files (*.TXT) (*.txt)"), QStringLiteral("All Files (*.*) (*.*)")}));

    // The first helper is still in scope but stopped itself after its one dialog, so only this one
    // acts on the save dialog.
    OnNextDialog cancel([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(prompts.saveFile(QStringLiteral("Save"), QStringLiteral("Log Files (*.TXT)|*.txt"), dir.path()), QString());
}

TEST(WidgetPromptsDialogs, PrinterDialogReportsWhetherThePrinterWasConfirmed)
{
    WidgetPrompts prompts;
    QString title;
    // Only the cancelled outcome is driven here: rejecting the dialog must give false, and the
    // title passed in must be the one the window shows.
    OnNextDialog cancel([&](QWidget* w) {
        title = w->windowTitle();
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(prompts.printerDialog(QStringLiteral("Print Setup Report")));
    EXPECT_EQ(title, QStringLiteral("Print Setup Report"));
}
