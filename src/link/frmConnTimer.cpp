/*
 * Shows the connection-time dialog and connects it to its logic in both directions. Typed text
 * goes to the logic at once, while a finished edit or OK goes through validate(), which skips the
 * text it handed over last. The logic answers through the ConnTimerView overrides, which set the
 * labels, the box and the visibility. The view keeps only a reference to the logic, so the logic
 * must live longer.
 */
#include "link/frmConnTimer.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vz {

frmConnTimerView::frmConnTimerView(frmConTimer& logic)
    : QDialog(QApplication::activeWindow(),
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , logic_(logic)
{
    setObjectName(QStringLiteral("frmConTimer"));
    setWindowTitle(QStringLiteral("Connection Timer"));
    setModal(true);

    lblMsg_ = new QLabel(QStringLiteral("You've "), this);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->setWordWrap(true);
    lblMsg_->setMinimumWidth(360);
    lblTmrCounter_ = new QLabel(QStringLiteral("Label2"), this);
    lblTmrCounter_->setObjectName(QStringLiteral("lblTmrCounter"));
    Label1_ = new QLabel(QStringLiteral("Hours Extended:"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    txtTimeExt_ = new QLineEdit(QStringLiteral("0.2"), this);
    txtTimeExt_->setObjectName(QStringLiteral("txtTimeExt"));
    txtTimeExt_->setMaximumWidth(80);
    txtTimeExt_->installEventFilter(this);
    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // Dialog buttons are auto-default unless told otherwise; without this, Enter in the box would
    // press one instead of just finishing the edit.
    cmdOK_->setAutoDefault(false);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);

    auto* extension = new QHBoxLayout;
    extension->addWidget(Label1_);
    extension->addWidget(txtTimeExt_);
    extension->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg_);
    layout->addWidget(lblTmrCounter_);
    layout->addLayout(extension);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // textEdited fires for the user's typing but not for setText, so a text set by the logic does
    // not come back to it.
    connect(txtTimeExt_, &QLineEdit::textEdited, this, [this](const QString& text) { logic_.setTimeExtText(text); });
    connect(txtTimeExt_, &QLineEdit::editingFinished, this, &frmConnTimerView::validate);
    // Leaving the box for a button validates it first, as the old controls did.
    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        // The check may show a box, during which the countdown can close the dialog and this
        // view go; the logic outlives it and ignores an OK after the close.
        frmConTimer& timerLogic = logic_;
        validate();
        timerLogic.cmdOK_Click();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { logic_.cmdCancel_Click(); });
}

void frmConnTimerView::install()
{
    frmConTimer::setViewFactory(
        [](frmConTimer& logic) -> std::unique_ptr<ConnTimerView> { return std::make_unique<frmConnTimerView>(logic); });
}

void frmConnTimerView::validate()
{
    const QString text = txtTimeExt_->text();
    if (text == validated_)
        return;
    // Recorded before the check: if a box shown by it makes the edit finish again with the same
    // text, the nested call returns at once. Nothing follows the check because the view may be
    // gone by then.
    validated_ = text;
    logic_.setTimeExtText(text);
    logic_.txtTimeExt_Validate();
}

void frmConnTimerView::setMessage(const QString& text)
{
    lblMsg_->setText(text);
}

void frmConnTimerView::setCounterText(const QString& text)
{
    lblTmrCounter_->setText(text);
}

void frmConnTimerView::setExtensionText(const QString& text)
{
    txtTimeExt_->setText(text);
    validated_ = text;
}

void frmConnTimerView::setShown(bool shown)
{
    if (shown) {
        show();
        raise();
        activateWindow();
    } else {
        hide();
    }
}

void frmConnTimerView::dispose()
{
    hide();
    deleteLater();
}

// The selection waits for the event loop, because the mouse press that brought the focus would
// otherwise place the cursor and drop it.
bool frmConnTimerView::eventFilter(QObject* watched, QEvent* event)
{
    // The box selects its whole text when it gets the focus.
    if (watched == txtTimeExt_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtTimeExt_, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

// QDialog sends a close request here as well as Esc; the dialog stays visible, so the close is
// refused.
void frmConnTimerView::reject()
{
}

} // namespace vz
