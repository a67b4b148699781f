#include "rows/RowWidgets.h"

#include "platform/windows/SharedPictures.h"
#include "platform/input/GreyedFocus.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

#include <vector>

namespace vz {

namespace {

// The property of a value box that shows no drop button.
constexpr char kNoDropButton[] = "vzNoDropButton";

bool HidesDropButton(const QWidget* widget)
{
    return widget && widget->property(kNoDropButton).toBool();
}

// One palette object for each set of colours a value box is drawn in, apart for boxes with
// and without a drop button. The style keeps the pictures it draws in the pixmap cache under
// names made of the palette object's key, size and state: a palette of each box's own would
// name new pictures for every box of every window opened (and the names outlive the pictures),
// and a box without its drop button must not be given the picture of a box with one.
QPalette SharedPalette(const QPalette& palette, bool withoutDropButton)
{
    struct Known {
        bool withoutDropButton;
        QPalette palette;
    };
    static std::vector<Known> known;  // a few: the row colours, the text colours
    constexpr size_t kMaxKnown = 256;
    for (const Known& k : known) {
        if (k.withoutDropButton == withoutDropButton && k.palette == palette)
            return k.palette;
    }
    if (known.size() >= kMaxKnown)
        return palette;
    const QPalette own = PaletteOfItsOwn(palette);
    known.push_back({withoutDropButton, own});
    return own;
}

// The application's style for the rows' value boxes, drawn in shared palettes; a box marked as
// showing no drop button has none: its text field takes the whole box inside the frame line,
// and the box is drawn without the arrow.
class RowBoxStyle final : public QProxyStyle {
    static constexpr int kFrameLine = 1;

public:
    RowBoxStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_ComboBox || !HidesDropButton(widget))
            return rect;
        const QRect whole = option->rect;
        if (part == SC_ComboBoxArrow)
            return option->direction == Qt::RightToLeft ? QRect(whole.left(), whole.top(), 0, whole.height())
                                                        : QRect(whole.right() + 1, whole.top(), 0, whole.height());
        if (part == SC_ComboBoxEditField)
            return whole.adjusted(kFrameLine, kFrameLine, -kFrameLine, -kFrameLine);
        return rect;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ComboBox) {
            if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                const bool withoutDropButton = HidesDropButton(widget);
                QStyleOptionComboBox shared(*box);
                shared.palette = SharedPalette(box->palette, withoutDropButton);
                if (withoutDropButton)
                    shared.subControls &= ~SC_ComboBoxArrow;
                QProxyStyle::drawComplexControl(control, &shared, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    // A box without its drop button is as small as its text allows: the frame line around it
    // and the text's margins, no room for the button.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        if (type == CT_ComboBox && HidesDropButton(widget))
            return contents + QSize(2 * kFrameLine + 2, 2 * kFrameLine);
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& at,
                                     const QWidget* widget) const override
    {
        const SubControl part = QProxyStyle::hitTestComplexControl(control, option, at, widget);
        return control == CC_ComboBox && part == SC_ComboBoxArrow && HidesDropButton(widget) ? SC_ComboBoxEditField
                                                                                             : part;
    }
};

// The one style of all value boxes; it goes with the application.
QStyle* RowStyle()
{
    static QPointer<RowBoxStyle> style;
    if (!style) {
        style = new RowBoxStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void UseRowStyle(QComboBox* box)
{
    if (box->style() != RowStyle())
        box->setStyle(RowStyle());
}

}  // namespace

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

void ShowDropButton(QComboBox* box, bool shown)
{
    UseRowStyle(box);
    if (box->property(kNoDropButton).toBool() == !shown)
        return;
    box->setProperty(kNoDropButton, !shown);
    // The text field's place and the box's size follow the style's answers.
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(box, &changed);
    box->updateGeometry();
    box->update();
}

bool ShowRowKind(QComboBox* box, RowKind kind)
{
    const bool editable = kind != RowKind::List;
    bool madeEditable = false;
    if (editable != box->isEditable()) {
        const QString kept = box->currentText();
        box->setEditable(editable);
        if (editable) {
            box->setInsertPolicy(QComboBox::NoInsert);
            box->setEditText(kept);
            madeEditable = true;
        }
    }
    ShowDropButton(box, kind != RowKind::Text);
    return madeEditable;
}

void PaintRow(QComboBox* box, const QColor& back, std::optional<QColor> text)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Button, back);
    palette.setColor(QPalette::Window, back);
    if (text) {
        palette.setColor(QPalette::Text, *text);
        palette.setColor(QPalette::ButtonText, *text);
    }
    UseRowStyle(box);
    QLineEdit* edit = box->lineEdit();
    if (palette != box->palette() || !box->testAttribute(Qt::WA_SetPalette))
        box->setPalette(palette);
    if (edit && (palette != edit->palette() || !edit->testAttribute(Qt::WA_SetPalette)))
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
    } else if (const int at = box_->findText(text); at >= 0) {
        box_->setCurrentIndex(at);
    }
    shown_ = box_->currentText();
}

int ComboRow::ListIndex() const
{
    return box_->isEditable() ? -1 : box_->currentIndex();
}

bool ComboRow::setListIndex(int index)
{
    if (index < -1 || index >= box_->count())
        return false;
    box_->setCurrentIndex(index);
    shown_ = box_->currentText();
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
    coloured_ = true;
    applyColour();
}

bool ComboRow::Enabled() const
{
    return box_->isEnabled();
}

// A row greyed or hidden by its window's rules (a model's rows, a slot read again, a follow-up
// row) keeps the focus with its window, never handing it to the next row: see GreyedFocus.
void ComboRow::setEnabled(bool enabled)
{
    GreyedFocus::setEnabled(box_, enabled);
}

bool ComboRow::Visible() const
{
    return !box_->isHidden();
}

void ComboRow::setVisible(bool visible)
{
    GreyedFocus::setVisible(box_, visible);
}

// ---- WidgetLabel, WidgetButton

QString WidgetLabel::Caption() const { return label_->text(); }
void WidgetLabel::setCaption(const QString& caption) { label_->setText(caption); }
bool WidgetLabel::Visible() const { return !label_->isHidden(); }
void WidgetLabel::setVisible(bool visible) { label_->setVisible(visible); }

bool WidgetButton::Enabled() const { return button_->isEnabled(); }
// A command button greyed while its window's own work runs (a read, a write, mapping): the
// focus stays on it, see GreyedFocus.
void WidgetButton::setEnabled(bool enabled) { GreyedFocus::setEnabled(button_, enabled); }

}  // namespace vz
