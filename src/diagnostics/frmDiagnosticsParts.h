#pragma once

// What the diagnostics window's files share: its places and sizes in twips, a few widget helpers
// and the row's value box over its widget. Only the window's own files include this.

#include "diagnostics/frmDiagnostics.h"

#include "diagnostics/ModeLayout.h"
#include "platform/windows/Colours.h"
#include "platform/input/RowInput.h"
#include "rows/RowWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QSignalBlocker>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace vz::diag {

namespace window {

// Echo picture and chart: their plot units and their places in the window (twips).
inline const QRectF kEchoPlot(0, 0, 10600, 3315);
inline const QRectF kChartPlot(0, 0, kChartWidth, kChartHeight);
inline constexpr double kRowLabelLeft = 8480.34;
inline constexpr double kRowBoxLeft = 9695.601;
inline constexpr double kRowBoxWidth = 822.44;
inline constexpr double kRowPitch = 345;
inline constexpr double kRowHeight = 330;
inline constexpr double kClientWidth = 10740;
inline constexpr double kClientHeight = 7125;
inline constexpr uint32_t kScaleColour = 0x00C0C0C0;

inline QString Css(uint32_t colour)
{
    return ColourFromVb(colour).name();
}

// A style sheet set again, even the same one, restyles the widget and its children, drops the
// size hints and repaints them: the window's tick applies its controls many times a second, so
// a style sheet is set only when it differs.
inline void SetStyleSheet(QWidget* w, const QString& css)
{
    if (w->styleSheet() != css)
        w->setStyleSheet(css);
}

// A widget moved to `at` where it is not there already (moving it where it is costs the
// geometry's checks, and the window places its labels several times a tick).
inline void MoveTo(QWidget* w, QPoint at)
{
    if (w->pos() != at || !w->testAttribute(Qt::WA_Moved))
        w->move(at);
}

// A label's text with the label sized to it, as adjustSize sizes it: the size is adjusted only
// where it is not the label's size hint already (the controls are applied several times a tick,
// mostly with the texts they had).
inline void ShowFitted(QLabel* label, const QString& text)
{
    label->setText(text);
    if (label->size() != label->sizeHint())
        label->adjustSize();
}


}  // namespace window

// ---- A row's value box over its widget

class frmDiagnostics::Row final : public ComboRow {
public:
    explicit Row(QComboBox* box) : ComboRow(box, kDropButtonNever, kTagFalse) { applyColour(); }

    // A live row's value read again is mostly the text the row shows. Setting that text anew
    // changes nothing where the cursor is at its end with nothing selected, the box does not
    // have the focus (no input to reset) and the line edit holds no edits to forget; it only costs the combo box and its line edit their work
    // (a tick sets all 12 live rows), so it is left.
    void setText(const QString& text) override
    {
        if (!showsAsSet(text)) {
            ComboRow::setText(text);
            return;
        }
        shown_ = text;
    }

    // The line edit made read-only for good (a live row's box): it takes no edits from then on.
    void lockEdit()
    {
        if (QLineEdit* edit = box_->lineEdit()) {
            edit->setReadOnly(true);
            lockedEdit_ = edit;
        }
    }

    bool setListIndex(int index) override
    {
        const QSignalBlocker quiet(box_);
        return ComboRow::setListIndex(index);
    }
    void setShowDropButtonWhen(int when) override
    {
        dropWhen_ = when;
        const bool numeric = when == kDropButtonNever;
        if (numeric == box_->isEditable())
            return;
        box_->clear();
        box_->setEditable(numeric);
        if (numeric)
            box_->setInsertPolicy(QComboBox::NoInsert);
        // A numeric row has no list and shows no drop button.
        ShowDropButton(box_, !numeric);
        reapplyColour();
    }

    // The text colour (the engineering view's trace colours); none keeps the palette's.
    void setForeColour(std::optional<uint32_t> colour)
    {
        if (fore_ == colour)
            return;
        fore_ = colour;
        applyColour();
    }

private:
    bool showsAsSet(const QString& text)
    {
        QLineEdit* edit = box_->isEditable() ? box_->lineEdit() : nullptr;
        if (!edit || edit->text() != text || edit->cursorPosition() != text.size() || edit->hasSelectedText()
            || edit->hasFocus() || edit->isModified())
            return false;
        // Its edits: known from the line edit while it is writable; a read-only one reports none,
        // so only the one locked for good by this row is taken to have none.
        if (!edit->isReadOnly()) {
            lockedEdit_ = nullptr;
            return !edit->isUndoAvailable() && !edit->isRedoAvailable();
        }
        return edit == lockedEdit_;
    }

    void applyColour() override
    {
        const QColor back = ColourFromVb(colour_, box_->palette());
        const QColor text = fore_ ? ColourFromVb(*fore_) : QApplication::palette().color(QPalette::Text);
        // Every tick gives each row its colour again: a row painted in these colours whose box
        // and line edit kept the palettes and the style it left them with is left as it is.
        if (painted_ && painted_->back == back && painted_->text == text && painted_->look == look())
            return;
        PaintRow(box_, back, text);
        painted_ = Painted{back, text, look()};
    }

    // What a row's paint leaves on its box: the palettes (a palette changed in any way has a new
    // key) and the style.
    struct Look {
        qint64 box = 0;
        qint64 edit = 0;
        const QStyle* style = nullptr;
        bool operator==(const Look&) const = default;
    };
    Look look() const
    {
        const QLineEdit* edit = box_->lineEdit();
        return {box_->palette().cacheKey(), edit ? edit->palette().cacheKey() : 0, box_->style()};
    }
    struct Painted {
        QColor back;
        QColor text;
        Look look;
    };
    std::optional<Painted> painted_;

    std::optional<uint32_t> fore_;
    QPointer<QLineEdit> lockedEdit_;  // see lockEdit
};

}  // namespace vz::diag
