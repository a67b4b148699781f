#pragma once

// Prompts shown with Qt's dialogs, modal over the given parent window, or, without one, over
// the window the user works in (the modal dialog, the active window, else the main window). The printer chosen in
// the printer dialog is kept in printer() for the report printing.

#include "platform/windows/Prompts.h"

#include <QPointer>
#include <memory>

class QPrinter;
class QWidget;

namespace vz {

class WidgetPrompts final : public Prompts {
public:
    explicit WidgetPrompts(QWidget* parent = nullptr);
    ~WidgetPrompts() override;

    QPrinter& printer();

    // The width a box needs for its title to show whole in the window manager's title bar: the
    // title in the bold application font, and room for the frame's icon and its three buttons.
    static int wholeTitleWidth(const QString& title);

protected:
    Result showMessage(const MessageBox& box) override;
    QString showInput(const InputBox& box) override;
    QString showFileDialog(const FileDialog& dialog) override;
    bool showPrinterDialog(const QString& title) override;

private:
    QString titleOr(const QString& title) const;
    QWidget* owner() const;

    QPointer<QWidget> parent_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace vz
