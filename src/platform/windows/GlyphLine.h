#pragma once

// One-line texts laid out from glyphs laid out once per font: a reading box's readings and a
// status panel's texts change many times a second, and shaping each of them again cost more
// than drawing it.

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QTextLayout>

#include <array>
#include <bitset>
#include <memory>
#include <optional>

class QPainter;

namespace vz {

// A text laid out on one line, left to right, as a line edit lays out its own.
void LayOutLine(QTextLayout& layout, const QString& text, const QFont& font);

class GlyphLine {
public:
    // Lays text out from the glyphs of its characters, each laid out once per font and device
    // pixel ratio for the whole program (every line in that font shares what was learnt), into
    // run (its glyphs with their places from the line's left end, on its baseline); false where
    // a character needs shaping with its neighbours (run is then left as it was).
    bool layOut(const QString& text, const QFont& font, qreal ratio, QGlyphRun* run);
    // Of the text laid out last: the line's ascent and descent, its width, and the outline boxes
    // of its glyphs together, from the run's origin.
    qreal ascent() const { return ascent_; }
    qreal descent() const { return descent_; }
    qreal width() const { return width_; }
    QRectF ink() const { return ink_; }

private:
    // The glyphs of single characters, for texts whose characters all lay out alone as they do
    // beside one another (no kerning, ligature or fallback font between neighbours): then a
    // text's glyphs are its characters' glyphs one after the other, and it needs no shaping.
    struct Glyph {
        quint32 index = 0;
        // How far the next character starts on, and how wide a line that ends with this one is
        // (the line takes in the ink that reaches past the glyph's advance on the right).
        qreal advance = 0;
        qreal lastWidth = 0;
        bool drawn = false;  // false for a character laid out without a glyph
        QRectF ink;          // the glyph's outline box from its origin
    };
    struct Glyphs {
        QFont font;
        qreal ratio = 0;
        QRawFont raw;
        qreal ascent = 0;
        qreal descent = 0;
        QHash<char16_t, Glyph> chars;
        // Characters that need shaping: they have no glyph of their own in the font.
        QSet<char16_t> shaped;
        // Pairs of known characters that differ beside each other (kerned, joined or of another
        // font): a text with such neighbours needs shaping, the same characters elsewhere not.
        // The pair is first << 16 | second; the ASCII ones are also looked up directly.
        QSet<quint32> kerned;
        std::array<std::bitset<128>, 128> asciiKerned{};
        // What glyphOf found for each ASCII character asked for, looked up by code: a reading or
        // a counter is made of a few of them, laid out at every new text.
        struct Ascii {
            enum : quint8 { Unknown, Known, Shaped } state = Unknown;
            Glyph glyph;
        };
        std::array<Ascii, 128> ascii{};
    };
    // The glyphs learnt for font at ratio, shared by every line that lays text out in it: the
    // reading boxes of a window, and the panels of a status bar, show the same characters in the
    // same font, and learning a character costs as many layouts as characters are known.
    static std::shared_ptr<Glyphs> glyphsFor(const QFont& font, qreal ratio);
    // The glyph of c, laid out and checked beside the characters known so far; nullptr where c
    // needs shaping with its neighbours.
    static const Glyph* glyphOf(Glyphs& glyphs, char16_t c);
    // glyphOf(c), looked up directly for an ASCII character found before.
    static const Glyph* knownGlyphOf(Glyphs& glyphs, char16_t c);
    // Whether first and second, both known, differ beside each other.
    static bool kerned(const Glyphs& glyphs, char16_t first, char16_t second);

    std::shared_ptr<Glyphs> glyphs_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
    qreal width_ = 0;
    QRectF ink_;
};

// Draws a text of printable ASCII characters on one line, left-aligned and centred vertically in
// area, where and as QPainter::drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text) draws it
// with brush as its pen (the line as high as the font's ascent and descent, centred in the area,
// at a place the text engine's fixed point can hold), from glyphs of the painter's font laid out
// once (line, run), clipped to the area where its glyphs reach out of it. False, having drawn
// nothing, for an empty text, another character, one that needs shaping, or a line wider than
// the area. Where the device holds the pixels ground (device pixels) all of the colour
// background under the line, its glyphs are drawn from cells (DrawGlyphCells).
bool DrawAsciiLine(QPainter& painter, GlyphLine& line, QGlyphRun& run, const QRect& area, const QBrush& brush,
                   const QString& text, std::optional<QRgb> background = {}, const QRect& ground = {});

// The line laid out last in line (its glyphs in run) drawn as DrawAsciiLine draws it.
void DrawLaidOutLine(QPainter& painter, const GlyphLine& line, const QGlyphRun& run, const QRect& area,
                     const QBrush& brush, std::optional<QRgb> background = {}, const QRect& ground = {});

// Draws run at origin (the painter's coordinates) with the painter's pen, as drawGlyphRun draws
// it, where the painter's device holds, under the glyphs, the pixels ground (device pixels) all
// of the opaque colour background: from cells, each glyph drawn by Qt once over that colour at
// its place in a device pixel (in 1/64 of a pixel as the text engine places it) and kept with
// the pixels it changes, put together into one picture of the line and copied onto the device.
// Blending each glyph's mask into a device of four times the pixels (a display scale of 200 %)
// cost more than all the rest of a reading box's paint. False, having drawn nothing, where the
// painter turns, shears or scales otherwise than alike in both directions, blends other than
// over, the pen is not one solid colour, the device's pixels are not of 32 bits, a glyph's pixels
// reach out of ground, or the text engine was found to draw the font at that scale otherwise on
// the device than in the cells (the first line of each font and scale that can be compared is
// drawn by the engine and compared with its cells). Where two
// glyphs change the same pixel (each blends over the other's there), the later one is blended
// onto the device after the line, as drawGlyphRun blends it.
bool DrawGlyphCells(QPainter& painter, const QGlyphRun& run, const QPointF& origin, QRgb background,
                    const QRect& ground);

// True for a text of printable ASCII characters only (none is written right to left or needs
// another font's glyphs).
bool IsAsciiLine(const QString& text);

} // namespace vz
