#pragma once

// The edit commands of a text box; the program uses the copy command (the Options dialog copies
// the dial number's selection when the focus leaves it).

#include <QPointer>

class QLineEdit;

namespace vz {

class classTextBoxEdit {
public:
    // The text box the commands act on.
    void setTextBox(QLineEdit* textBox) { textBox_ = textBox; }
    QLineEdit* TextBox() const { return textBox_; }

    // Copies the text box's selected text to the clipboard; nothing without a text box.
    void Copy();

private:
    QPointer<QLineEdit> textBox_;
};

}  // namespace vz
