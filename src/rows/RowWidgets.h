#pragma once

// The members of a parameter screen's rows over Qt widgets, as every window with rows shares
// them: a value box over a combo box, a label over a QLabel, a command button over a
// QPushButton, and the small steps their windows take on them (lookup by index, a box with or
// without its drop button, row colours, the row's event filter).

#include "params/ParameterScreen.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QObject;
class QPushButton;

namespace vz {

// Item index of a window's rows, labels or buttons; nullptr outside them.
template <typename T>
T* ItemAt(const std::vector<std::unique_ptr<T>>& items, int index)
{
    return index >= 0 && index < int(items.size()) ? items[size_t(index)].get() : nullptr;
}

// Whether object is the value box or its line edit.
bool IsRowWidget(const QComboBox* box, const QObject* object);
// Takes a window's event filter off a value box and its line edit (the window's members over
// the widgets go before the widgets do).
void RemoveRowFilter(QComboBox* box, QObject* filter);
// Shows or hides a value box's drop button (a numeric or typed row shows none; its text takes
// the whole box). One style shared by every row draws it: a box keeps no style sheet of its own.
void ShowDropButton(QComboBox* box, bool shown);
// What a value box is to the user, the same in every window: a list row is a list (not
// editable, its drop button shown whether or not it has the focus, opened by the first click);
// a text row (a number, a time) is a text field without a drop button; a typed list takes typed
// text and shows its drop button.
enum class RowKind { List, Text, TypedList };
// Gives the box the look and input of its kind; returns true when the box has just become
// editable (its line edit is new and wants the window's filters). An editable box keeps its text.
bool ShowRowKind(QComboBox* box, RowKind kind);
// Paints a value box and its line edit in a background colour, and a text colour where given.
// A box already in those colours keeps its palette (a new palette is new pixmaps for the style).
void PaintRow(QComboBox* box, const QColor& back, std::optional<QColor> text = std::nullopt);

// A value box over a combo box: what the rows of every window do alike. A window derives from
// it for what its rows do their own way (lists, drop button, colours).
class ComboRow : public ParamComboBox {
public:
    ComboRow(QComboBox* box, int dropWhen, const QString& tag);

    QComboBox* box() const { return box_; }

    QString Text() const override;
    // An editable box shows the text; a list selects the entry with that text, if it has one.
    void setText(const QString& text) override;
    // A list's selected entry; -1 for an editable box.
    int ListIndex() const override;
    bool setListIndex(int index) override;
    int ListCount() const override;
    void Clear() override;
    void AddItem(const QString& entry) override;
    int ShowDropButtonWhen() const override { return dropWhen_; }
    uint32_t BackColor() const override { return colour_; }
    void setBackColor(uint32_t colour) override;
    QString Tag() const override { return tag_; }
    void setTag(const QString& tag) override { tag_ = tag; }
    bool Enabled() const override;
    void setEnabled(bool enabled) override;
    bool Visible() const override;
    void setVisible(bool visible) override;
    // The text the program last showed through setText or setListIndex.
    std::optional<QString> ShownText() const override { return shown_; }

protected:
    // Shows colour_ (and whatever else the window's rows show in colour).
    virtual void applyColour() = 0;
    // Shows colour_ again (after the box became editable or not) once the row has been given a
    // colour; until then the box keeps the style's own look.
    void reapplyColour()
    {
        if (coloured_)
            applyColour();
    }

    QComboBox* const box_;
    int dropWhen_;
    uint32_t colour_ = kRowNotRead;
    bool coloured_ = false;
    QString tag_;
    QString shown_;  // what the program showed last; the user's entry is not shown_
};

// A row label over a QLabel.
class WidgetLabel : public ParamLabel {
public:
    explicit WidgetLabel(QLabel* label) : label_(label) {}
    QLabel* widget() const { return label_; }
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    bool Visible() const override;
    void setVisible(bool visible) override;

private:
    QLabel* label_;
};

// A command button over a QPushButton.
class WidgetButton final : public ParamButton {
public:
    explicit WidgetButton(QPushButton* button) : button_(button) {}
    QPushButton* widget() const { return button_; }
    bool Enabled() const override;
    void setEnabled(bool enabled) override;

private:
    QPushButton* button_;
};

}  // namespace vz
