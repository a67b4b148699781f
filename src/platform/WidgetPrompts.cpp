/*
 * Shows prompts as modal Qt dialogs over parent_ and turns their outcome into plain values: a
 * Result, a text, a path or a bool. Each show method blocks in a nested event loop until the user
 * answers. Cancelling an input or file dialog gives a null string, and cancelling the print dialog
 * gives false. The printer is shared between calls, so what the print dialog sets stays for later
 * printing.
 */
#include "platform/WidgetPrompts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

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

}  // namespace

WidgetPrompts::WidgetPrompts(QWidget* parent)
    : parent_(parent)
{
}

WidgetPrompts::~WidgetPrompts() = default;

QPrinter& WidgetPrompts::printer()
{
    // Made at the first call; later calls give the same printer, with the settings chosen in
    // showPrinterDialog.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

QString WidgetPrompts::titleOr(const QString& title) const
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

Prompts::Result WidgetPrompts::showMessage(const MessageBox& box)
{
    QMessageBox dialog(messageIcon(box.icon), titleOr(box.title), box.text, QMessageBox::NoButton, parent_);
    const QList<Result> offered = buttonsOf(box.buttons);
    for (Result r : offered)
        dialog.addButton(standardButton(r));
    // defaultButton counts from 1 and is held within the offered buttons: of three, 2 gives index
    // 1, 0 gives index 0 and 5 gives index 2. The list must hold at least one button.
    const qsizetype defaultIndex = std::clamp<qsizetype>(box.defaultButton - 1, 0, offered.size() - 1);
    dialog.setDefaultButton(standardButton(offered[defaultIndex]));
    // Escape and the close button give the safe answer, as the old boxes did where they could.
    dialog.setEscapeButton(dialog.button(standardButton(safeAnswer(box.buttons))));
    dialog.exec();
    QAbstractButton* clicked = dialog.clickedButton();
    // The dialog keeps one button object for each standard button added above, so comparing
    // pointers leads back to the Result.
    for (Result r : offered)
        if (clicked && clicked == dialog.button(standardButton(r)))
            return r;
    // Reached when the dialog ended without one of the offered buttons as the clicked one.
    return safeAnswer(box.buttons);
}

QString WidgetPrompts::showInput(const InputBox& box)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, titleOr(box.title), box.prompt, QLineEdit::Normal,
                                               box.defaultText, &ok);
    // Cancel gives a null string, even when a text was typed.
    return ok ? text : QString();
}

QString WidgetPrompts::showFileDialog(const FileDialog& dialog)
{
    // The old filter descriptions already name their patterns, so Qt's copy of them is hidden.
    const QString filter = qtFilter(dialog.filter);
    const auto options = QFileDialog::HideNameFilterDetails;
    // getOpenFileName accepts existing files only, so a name that may be new needs a dialog set up
    // here with AnyFile.
    if (dialog.mode == FileMode::Open && dialog.mayBeNew) {
        QFileDialog box(parent_, dialog.title, dialog.initialPath, filter);
        box.setOptions(options);
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::AnyFile);
        return box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty() ? box.selectedFiles().first()
                                                                                 : QString();
    }
    if (dialog.mode == FileMode::Open)
        return QFileDialog::getOpenFileName(parent_, dialog.title, dialog.initialPath, filter, nullptr, options);
    return QFileDialog::getSaveFileName(parent_, dialog.title, dialog.initialPath, filter, nullptr, options);
}

bool WidgetPrompts::showPrinterDialog(const QString& title)
{
    // The dialog works on the shared printer, so an accepted choice reaches whoever prints through
    // printer() next.
    QPrintDialog dialog(&printer(), parent_);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace vz
