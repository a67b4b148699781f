/*
 * Puts combo boxes, labels and buttons behind the row interface that the screen logic works with.
 * State is read from the widgets themselves, so a change the user makes shows up in the next
 * getter call; the row's colour is kept beside the box and applied from there. An editable box
 * counts as free text, any other as a list, and the text and index methods differ accordingly.
 */
#include "screens/common/RowWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vz {

bool IsRowWidget(const QComboBox* box, const QObject* object)
{
    return object == box || (box->lineEdit() && object == box->lineEdit());
}

void RemoveRowFilter(QComboBox* box, QObject* filter)
{
    box->removeEventFilter(filter);
    if (QLineEdit* edit = box->lineEdit())
        edit->removeEventFilter(filter);
}

void PaintRow(QComboBox* box, const QColor& back, std::optional<QColor> text)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Button, back);
    palette.setColor(QPalette::Window, back);
    // Without a text colour the box keeps the one its palette already holds, including one set by
    // an earlier call.
    if (text) {
        palette.setColor(QPalette::Text, *text);
        palette.setColor(QPalette::ButtonText, *text);
    }
    box->setPalette(palette);
    if (QLineEdit* edit = box->lineEdit())
        edit->setPalette(palette);
}

// ---- ComboRow

ComboRow::ComboRow(QComboBox* box, int dropWhen, const QString& tag)
    : box_(box)
    , dropWhen_(dropWhen)
    , tag_(tag)
{
}

QString ComboRow::Text() const
{
    return box_->currentText();
}

void ComboRow::setText(const QString& text)
{
    if (box_->isEditable()) {
        box_->setEditText(text);
        return;
    }
    // A text that matches no entry leaves the current choice as it is.
    const int at = box_->findText(text);
    if (at >= 0)
        box_->setCurrentIndex(at);
}

int ComboRow::ListIndex() const
{
    // Typed text has no place in a list, so an editable box reports -1.
    return box_->isEditable() ? -1 : box_->currentIndex();
}

bool ComboRow::setListIndex(int index)
{
    // -1 is accepted and clears the choice; with 3 entries, -1 to 2 pass and 3 is refused.
    if (index < -1 || index >= box_->count())
        return false;
    box_->setCurrentIndex(index);
    return true;
}

int ComboRow::ListCount() const
{
    return box_->count();
}

void ComboRow::Clear()
{
    box_->clear();
}

void ComboRow::AddItem(const QString& entry)
{
    box_->addItem(entry);
}

void ComboRow::setBackColor(uint32_t colour)
{
    colour_ = colour;
    applyColour();
}

bool ComboRow::Enabled() const
{
    return box_->isEnabled();
}

void ComboRow::setEnabled(bool enabled)
{
    box_->setEnabled(enabled);
}

bool ComboRow::Visible() const
{
    // isHidden tells whether the box itself was hidden, so a row counts as visible even before its
    // window is shown.
    return !box_->isHidden();
}

void ComboRow::setVisible(bool visible)
{
    box_->setVisible(visible);
}

// ---- WidgetLabel, WidgetButton

QString WidgetLabel::Caption() const { return label_->text(); }
void WidgetLabel::setCaption(const QString& caption) { label_->setText(caption); }
bool WidgetLabel::Visible() const { return !label_->isHidden(); }
void WidgetLabel::setVisible(bool visible) { label_->setVisible(visible); }

bool WidgetButton::Enabled() const { return button_->isEnabled(); }
void WidgetButton::setEnabled(bool enabled) { button_->setEnabled(enabled); }

}  // namespace vz
