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
#include <QLineEdit>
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


}  // namespace window

// ---- A row's value box over its widget

class frmDiagnostics::Row final : public ComboRow {
public:
    explicit Row(QComboBox* box) : ComboRow(box, kDropButtonNever, kTagFalse) { applyColour(); }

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
};

}  // namespace vz::diag
