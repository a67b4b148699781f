#include "platform/windows/WidgetPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>

#include <algorithm>

namespace vz {

namespace {

QMessageBox::StandardButton standardButton(Prompts::Result result)
{
    switch (result) {
    case Prompts::OK: return QMessageBox::Ok;
    case Prompts::Cancel: return QMessageBox::Cancel;
    case Prompts::Abort: return QMessageBox::Abort;
    case Prompts::Retry: return QMessageBox::Retry;
    case Prompts::Ignore: return QMessageBox::Ignore;
    case Prompts::Yes: return QMessageBox::Yes;
    case Prompts::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::NoIcon: return QMessageBox::NoIcon;
    case Prompts::Critical: return QMessageBox::Critical;
    case Prompts::Question: return QMessageBox::Question;
    case Prompts::Exclamation: return QMessageBox::Warning;
    case Prompts::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A prompt waits for the user, not for the unit: while it is shown, the busy pointer of an
// operation that asks is lifted, and put back when the prompt has been answered.
// One of the application-wide rules (docs/application-wide-rules.md).
class PointerLifted {
public:
    PointerLifted()
    {
        while (const QCursor* cursor = QApplication::overrideCursor()) {
            lifted_.prepend(*cursor);
            QApplication::restoreOverrideCursor();
        }
    }
    ~PointerLifted()
    {
        for (const QCursor& cursor : lifted_)
            QApplication::setOverrideCursor(cursor);
    }
    PointerLifted(const PointerLifted&) = delete;
    PointerLifted& operator=(const PointerLifted&) = delete;

private:
    QList<QCursor> lifted_;
};

}  // namespace

WidgetPrompts::WidgetPrompts(QWidget* parent)
    : parent_(parent)
{
}

WidgetPrompts::~WidgetPrompts() = default;

QPrinter& WidgetPrompts::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

QWidget* WidgetPrompts::owner() const
{
    if (parent_)
        return parent_;
    // A box belongs to the window the user works in: it comes up over that window, is modal to
    // it and is never left behind as a window of its own.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QString WidgetPrompts::titleOr(const QString& title) const
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

Prompts::Result WidgetPrompts::showMessage(const MessageBox& box)
{
    const PointerLifted lifted;
    // On the heap: an owner closed while the box waits takes the box with it.
    const QPointer<QMessageBox> dialog =
        new QMessageBox(messageIcon(box.icon), titleOr(box.title), box.text, QMessageBox::NoButton, owner());
    const QList<Result> offered = buttonsOf(box.buttons);
    for (Result r : offered)
        dialog->addButton(standardButton(r));
    const qsizetype defaultIndex = std::clamp<qsizetype>(box.defaultButton - 1, 0, offered.size() - 1);
    dialog->setDefaultButton(standardButton(offered[defaultIndex]));
    // Escape and the close button give the safe answer, as the old boxes did where they could.
    dialog->setEscapeButton(dialog->button(standardButton(safeAnswer(box.buttons))));
    dialog->exec();
    if (!dialog)
        return safeAnswer(box.buttons);
    Result answer = safeAnswer(box.buttons);
    QAbstractButton* clicked = dialog->clickedButton();
    for (Result r : offered)
        if (clicked && clicked == dialog->button(standardButton(r)))
            answer = r;
    delete dialog.data();
    return answer;
}

QString WidgetPrompts::showInput(const InputBox& box)
{
    const PointerLifted lifted;
    const QPointer<QInputDialog> dialog = new QInputDialog(owner());
    dialog->setWindowTitle(titleOr(box.title));
    dialog->setLabelText(box.prompt);
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(box.defaultText);
    // Qt sizes the box for its prompt and line (its layout sets the box's least size); a longer
    // title ("Save Current Map Data") was cut in the title bar. The line grows by what the title
    // needs more.
    if (auto* line = dialog->findChild<QLineEdit*>()) {
        const QMargins margins = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
        line->setMinimumWidth(wholeTitleWidth(dialog->windowTitle()) - margins.left() - margins.right());
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QString text = accepted ? dialog->textValue() : QString();
    delete dialog.data();
    return text;
}

int WidgetPrompts::wholeTitleWidth(const QString& title)
{
    // The frame's icon and its iconify, maximise and close buttons, with the bar's margins.
    constexpr int kFrameButtonsPx = 4 * 24 + 2 * 12;
    QFont bold = QApplication::font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + kFrameButtonsPx;
}

QString WidgetPrompts::showFileDialog(const FileDialog& dialog)
{
    const PointerLifted lifted;
    // The old filter descriptions already name their patterns, so Qt's copy of them is hidden.
    const QString filter = qtFilter(dialog.filter);
    const auto options = QFileDialog::HideNameFilterDetails;
    if (dialog.mode == FileMode::Open && dialog.mayBeNew) {
        const QPointer<QFileDialog> box = new QFileDialog(owner(), dialog.title, dialog.initialPath, filter);
        box->setOptions(options);
        box->setAcceptMode(QFileDialog::AcceptOpen);
        box->setFileMode(QFileDialog::AnyFile);
        const bool accepted = box->exec() == QDialog::Accepted;
        if (!box)
            return QString();
        const QString chosen = accepted && !box->selectedFiles().isEmpty() ? box->selectedFiles().first() : QString();
        delete box.data();
        return chosen;
    }
    if (dialog.mode == FileMode::Open)
        return QFileDialog::getOpenFileName(owner(), dialog.title, dialog.initialPath, filter, nullptr, options);
    return QFileDialog::getSaveFileName(owner(), dialog.title, dialog.initialPath, filter, nullptr, options);
}

bool WidgetPrompts::showPrinterDialog(const QString& title)
{
    const PointerLifted lifted;
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer(), owner());
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

}  // namespace vz
