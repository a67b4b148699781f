/*
 * Builds the service controls as three lines of buttons and boxes and connects them to free
 * functions or to IdentityFunctions. An identity event goes through runIdentity, which makes a
 * short-lived View and function object, runs one handler and drops both, so what lasts between
 * events is held outside them, such as in the text boxes. The test button instead writes to the
 * main window's output box through MainOutputView. Both views hold guarded pointers, because a
 * handler may still be at work when the controls or the window are gone.
 */
#include "service/frmServiceControls.h"

#include "platform/system/SettingsStore.h"
#include "platform/system/ProgramEnding.h"
#include "service/ServiceButtons.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "platform/input/GreyedFocus.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::service {

namespace {

// The main window's output box txtData2, found by name while the window lives.
class MainOutputView final : public ServiceOutputView {
public:
    explicit MainOutputView(QWidget* window)
        : window_(window)
    {
    }
    QString outputText() const override
    {
        // Without the box the result is an empty string. Otherwise line ends are widened, so "a",
        // newline, "b" comes back with a carriage return before the newline.
        auto* e = box();
        return e ? e->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")) : QString();
    }
    void setOutputText(const QString& text) override
    {
        if (auto* e = box()) {
            // The reverse of outputText: carriage returns are removed first, so text read,
            // extended and written back does not gather extra line ends.
            e->setPlainText(QString(text).remove(QLatin1Char('\r')));
            // Setting the text puts the cursor at the start; moving it to the end scrolls the
            // newest line into view.
            e->moveCursor(QTextCursor::End);
        }
    }
    // The window is closed (hidden) by its close box, and ends with the program.
    bool alive() const override { return box() != nullptr && window_->isVisible() && !ProgramEnding(); }

private:
    // Looked up on every call and not stored, so a deleted box is never used. Null means that the
    // window is gone or has no such box, and callers have to test for it. In alive() this test
    // comes first, which also makes window_ good to use there.
    QPlainTextEdit* box() const
    {
        return window_ ? window_->findChild<QPlainTextEdit*>(QStringLiteral("txtData2")) : nullptr;
    }
    QPointer<QWidget> window_;
};

}  // namespace

// Nested in ServiceControls to reach its private controls. Once the controls are deleted, the
// guarded pointer is null: the texts read as empty and the setters do nothing.
class ServiceControls::View final : public IdentityView {
public:
    explicit View(ServiceControls* c)
        : c_(c)
    {
    }
    QString passwordText() const override { return c_ ? c_->txtPassword_->text() : QString(); }
    QString serialNoText() const override { return c_ ? c_->txtSerialNo_->text() : QString(); }
    QString modelNoText() const override { return c_ ? c_->txtModelNo_->text() : QString(); }
    void setIdentityControlsVisible(bool visible) override
    {
        if (!c_)
            return;
        // The same four controls that the constructor hides at the end; a control added to one
        // list belongs in the other too.
        for (QWidget* w : std::initializer_list<QWidget*>{c_->lblSerialNo_, c_->txtSerialNo_, c_->cmdChangeType_,
                                                          c_->cmdFlashLiquid_})
            w->setVisible(visible);
    }
    void setChangeButtonsEnabled(bool enabled) override
    {
        if (!c_)
            return;
        GreyedFocus::setEnabled(c_->cmdChangeType_, enabled);
        GreyedFocus::setEnabled(c_->cmdFlashLiquid_, enabled);
    }

private:
    QPointer<ServiceControls> c_;
};

// Uses the running main window's settings where there is one, and a newly made SettingsStore
// otherwise.
IdentitySettings CurrentIdentitySettings()
{
    if (MainShell* main = MainShell::current())
        return ReadIdentitySettings(main->settings());
    return ReadIdentitySettings(SettingsStore());
}

ServiceControls::ServiceControls(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("serviceControlsRow"));
    // Three lines at the main window's designed width, so that every caption shows whole also
    // with the serial-number controls revealed: the test commands; the password with its
    // functions; the type, liquid and model-number commands.
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* row = nullptr;
    // Ends the current line with a stretch, which keeps its controls to the left, and starts the
    // next. The helpers below add to whatever line row points to, so newLine has to run before the
    // first of them.
    const auto newLine = [&row, lines] {
        if (row)
            row->addStretch(1);
        row = new QHBoxLayout;
        lines->addLayout(row);
    };
    const auto button = [this, &row](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    const auto box = [this, &row](const char* name, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(width);
        row->addWidget(e);
        return e;
    };
    const auto label = [this, &row](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        row->addWidget(l);
        return l;
    };

    newLine();
    connect(button("cmdTestTime", "Test"), &QPushButton::clicked, this, [this] { cmdTestTime_Click(); });
    connect(button("cmdFrmTimerDialog", "Show Timer Dialog"), &QPushButton::clicked, this, [] { ShowTimerDialog(); });
    connect(button("cmdProfitBus", "ProfiBus"), &QPushButton::clicked, this,
            [] { FlowTransmitterWindows::instance().showStrevix(); });
    connect(button("Command1", "Command1"), &QPushButton::clicked, this, [] { GsmInitialisation(); });

    newLine();
    label("lblPassword", "Password:");
    txtPassword_ = box("txtPassword", 110);
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->installEventFilter(this);
    // textEdited reports changes by the user only, so text set by the program does not run this
    // handler.
    connect(txtPassword_, &QLineEdit::textEdited, this, [this] { runIdentity(this, &IdentityFunctions::txtPassword_KeyPress); });
    connect(txtPassword_, &QLineEdit::editingFinished, this,
            [this] { runIdentity(this, &IdentityFunctions::txtPassword_Validate); });
    lblSerialNo_ = label("lblSerialNo", "SerialNumber:");
    txtSerialNo_ = box("txtSerialNo", 90);
    connect(button("cmdFixError", "Fix Error"), &QPushButton::clicked, this,
            [this] { runIdentity(this, &IdentityFunctions::cmdFixError_Click); });

    newLine();
    cmdChangeType_ = button("cmdChangeType", "Change Type");
    connect(cmdChangeType_, &QPushButton::clicked, this, [this] { runIdentity(this, &IdentityFunctions::cmdChangeType_Click); });
    cmdFlashLiquid_ = button("cmdFlashLiquid", "Change Liquid Model");
    connect(cmdFlashLiquid_, &QPushButton::clicked, this,
            [this] { runIdentity(this, &IdentityFunctions::cmdFlashLiquid_Click); });
    row->addSpacing(12);
    txtModelNo_ = box("txtModelNo", 90);
    connect(button("cmdWrModelNo", "Ini Serial No."), &QPushButton::clicked, this,
            [this] { runIdentity(this, &IdentityFunctions::cmdWrModelNo_Click); });
    // No further newLine follows to close the last line, so its stretch is added here.
    row->addStretch(1);

    // Revealed by the identity password only.
    for (QWidget* w : std::initializer_list<QWidget*>{lblSerialNo_, txtSerialNo_, cmdChangeType_, cmdFlashLiquid_})
        w->hide();
}

void ServiceControls::runIdentity(ServiceControls* controls, void (IdentityFunctions::*handler)())
{
    // Settings and access table are read afresh for each event, so a change made by one handler is
    // seen by the next. The view is declared first because the functions refer to it and must be
    // destroyed before it. The controls are not touched after the handler returns, so it may
    // delete them.
    View view(controls);
    IdentityFunctions functions(view, CurrentIdentitySettings(), ReadSystemAccessTable().entries);
    (functions.*handler)();
}

void ServiceControls::cmdTestTime_Click()
{
    // window() is the top-level window this row sits in; the output box is searched for there by
    // name.
    MainOutputView view(window());
    ReadingTimeTest(view);
}

// Enter in the password box moves on to the next control, which validates the box.
bool ServiceControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPassword_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is swallowed, so the box does not handle Enter itself; moving the focus
            // makes it emit editingFinished, which runs the validation.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vz::service
