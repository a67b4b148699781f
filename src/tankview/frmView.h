#pragma once

// The network tank view's window (frmView, "Network View", window 11): nine frames in a 3 x 3
// grid, each with its device address, space, material and percent boxes and a level bar drawn
// with QPainter in twips through one transform (crisp at any scale), the page buttons and the
// log toggle. It shows TankViewLogic's form and forwards its events.

#include "platform/windows/DevicePicture.h"
#include "platform/windows/GlyphLine.h"
#include "tankview/TankViewLogic.h"

#include <QHash>
#include <QLineEdit>
#include <QGlyphRun>
#include <QPixmap>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QWidget>

#include <array>

class QGroupBox;
class QPainter;
class QLabel;
class QStyle;
class QPushButton;

namespace vz::tank {

// Picture1(i): the level bar, or the full red box of a unit that stopped answering. A new level
// repaints the bar only when it changes what the bar shows, and then only between the old top of
// the level and the new one.
class LevelBar final : public QWidget {
public:
    explicit LevelBar(QWidget* parent = nullptr);
    void setBar(TankFrame::Bar bar, double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The part of the picture the bar fills, in the widget's coordinates with its edges on the
    // device's pixels; empty for no bar.
    QRectF filled(TankFrame::Bar bar, double fraction) const;
    // The bar without its filled part: the background and the outline.
    void drawEmpty(QPainter& painter) const;

    TankFrame::Bar bar_ = TankFrame::Bar::None;
    double fraction_ = 0;
    // A picture of the empty bar in the device's pixels, and what it was taken for.
    struct Look {
        qint64 palette = 0;
        qreal ratio = 0;
        QPointF phase;
        bool aligned = false;
        QSize size;
        bool operator==(const Look&) const = default;
    };
    DevicePicture empty_;
    Look look_;
};

// Text1(i): a box that shows a reading. It is opaque: it draws what its frame shows under it,
// and its own panel, from a picture of its own in the device's pixels (DevicePicture), taken
// once and again whenever the frame's or the box's look, or where in a device pixel the box
// starts, changes. A new text then repaints the box alone, never the frame (a frame's paint
// costs the style a picture look-up and a file's time), and the style draws only the text (the
// panel's rounded, smoothed edges cost more than all the rest of the box), at any scale.
class ReadingBox final : public QLineEdit {
public:
    explicit ReadingBox(QWidget* frame);

    // Shows a new reading. The line edit keeps it as its text (text() reads it) but, while no one
    // can see or use the line edit's own layout of it (no focus, selection, mouse button held,
    // assistive tool, and the box paints the text itself), lays none out: its echo is off then,
    // and the box draws its kept text. Shaping each reading for a layout the box never paints
    // cost more than drawing it. A click, a key, the focus or a context menu turns the echo back
    // on before the line edit sees them, so selecting and copying work as in any line edit.
    void showReading(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The line edit's echo back on, with its input method hints as they were.
    void echo();

    // What the picture depends on: the frame's look under the box and the box's own.
    struct Look {
        qint64 framePalette = 0;
        qint64 palette = 0;
        bool active = false;
        bool enabled = false;
        bool titled = false;
        qreal ratio = 0;
        // Where in a device pixel the box starts on the device it is painted on (the screen, or
        // a picture of the window), and whether the painter maps it by its ratio alone.
        QPointF phase;
        bool aligned = false;
        const QStyle* style = nullptr;
        QSize frameSize;
        QSize size;
        bool operator==(const Look&) const = default;
    };
    Look look(const DevicePlace& place) const;
    void takePicture(const Look& look, const DevicePlace& place);
    // Draws the text as QLineEdit would, the box's picture drawn at place; false where this box's
    // text needs the line edit's own paint (a text wider than the box, right to left, being typed
    // or selected).
    bool drawText(QPainter& painter, const DevicePlace& place);
    // drawText's steps: whether the box may draw shown itself; the height its line is placed by;
    // the line in the contents r by the vertical alignment; the text laid out drawn at origin,
    // clipped to r where it may reach past it.
    bool drawsOwnText(const QString& shown) const;
    int lineHeight(const QString& shown, int fontHeight);
    QRect textLine(const QRect& r, int height) const;
    void drawLaidOut(QPainter& painter, const DevicePlace& devicePlace, const QRect& r, const QPoint& origin);

    // Lays out text in the box's font at its scale, once (a reading that changed, another font or
    // scale; nothing when it is laid out so already): from glyphs laid out once per font where
    // every character has one (shaping the text again cost more than drawing it), else as the line
    // edit does. Sets layoutAscent_ and layoutWidth_.
    void layOut(const QString& text);
    // Where the line goes in the box, for the look, font and settings it was worked out for.
    struct Place {
        Look look;
        QFont font;
        int alignment = 0;
        QMargins margins;
        bool frame = false;
        bool readOnly = false;
        QRect contents;  // the line edit's contents less its text margins
        int fontHeight = 0;
        int fontAscent = 0;
    };
    const Place& place();

    DevicePicture picture_;
    Look look_;
    Place place_;
    // The picture's pixels under the contents, and their one colour where they have one (the
    // glyphs are then drawn from cells over it): for the picture and contents it was found for.
    DeviceGround ground_;
    qint64 groundPicture_ = 0;
    QRect groundContents_;
    GlyphLine glyphs_;
    QGlyphRun run_;
    QRectF runInk_;  // the outline boxes of run_'s glyphs together, from its origin
    bool runShown_ = false;  // whether run_ (not layout_) holds the text
    // Whether the line edit's echo is off while the box paints its text (see showReading).
    bool quiet_ = false;
    Qt::InputMethodHints hints_;
    bool pressed_ = false;  // a mouse button held on the box
    // Whether the last paint drew the text itself, and the widest text its line took.
    bool ownPaint_ = false;
    int lineWidth_ = 0;
    // The text laid out once for its paints, and the tallest printable ASCII text of the font.
    QTextLayout layout_;
    QString laidOut_;
    QFont layoutFont_;
    int layoutAscent_ = 0;
    int layoutWidth_ = 0;
    qreal layoutRatio_ = 0;
    QFont asciiFont_;
    qreal asciiRatio_ = 0;
    int asciiHeight_ = 0;
};

class frmView final : public QWidget, public TankViewWindow {
    Q_OBJECT
public:
    explicit frmView(QWidget* parent = nullptr);
    ~frmView() override;

    TankViewLogic& logic() { return *logic_; }
    QWidget* control(const QString& name) const { return controls_.value(name); }

    void controlsChanged() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    template <typename W>
    W* named(W* w, const QString& name)
    {
        w->setObjectName(name);
        controls_.insert(name, w);
        return w;
    }

    TankViewLogic* logic_ = nullptr;
    QHash<QString, QWidget*> controls_;
    std::array<QGroupBox*, kFrames> frames_{};
    std::array<QLabel*, 4 * kFrames> labels_{};
    std::array<ReadingBox*, 4 * kFrames> texts_{};
    std::array<LevelBar*, kFrames> bars_{};
    // The boxes and bars in the order they stand on the window (a row of frames after the one
    // above it; in a row the boxes by top, then left, then the bars); box -1 is the frame's bar.
    // A tick shows its readings in this order: see controlsChanged.
    struct Shown {
        int frame = 0;
        int box = 0;
    };
    std::array<Shown, 5 * kFrames> shownOrder_{};
    std::array<QPushButton*, kPageButtons> pages_{};
    QPushButton* togLog_ = nullptr;
    bool closeWhenIdle_ = false;
};

} // namespace vz::tank
