#pragma once

// One-line texts laid out from glyphs laid out once per font: a reading box's readings and a
// status panel's texts change many times a second, and shaping each of them again cost more
// than drawing it.

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTextLayout>

#include <array>

namespace vz {

// A text laid out on one line, left to right, as a line edit lays out its own.
void LayOutLine(QTextLayout& layout, const QString& text, const QFont& font);

class GlyphLine {
public:
    // Lays text out from the glyphs of its characters, each laid out once per font and device
    // pixel ratio, into run (its glyphs with their places from the line's left end, on its
    // baseline); false where a character needs shaping with its neighbours (run is then left as
    // it was).
    bool layOut(const QString& text, const QFont& font, qreal ratio, QGlyphRun* run);
    // Of the text laid out last: the line's ascent and descent, its width, and the outline boxes
    // of its glyphs together, from the run's origin.
    qreal ascent() const { return glyphs_.ascent; }
    qreal descent() const { return glyphs_.descent; }
    qreal width() const { return width_; }
    QRectF ink() const { return ink_; }

private:
    // The glyphs of single characters, for texts whose characters all lay out alone as they do
    // beside one another (no kerning, ligature or fallback font between them): then a text's
    // glyphs are its characters' glyphs one after the other, and it needs no shaping.
    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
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
        // Characters that need shaping: laid out beside another they differ, or they have no
        // glyph of their own in the font.
        QSet<char16_t> shaped;
        // What glyphOf found for each ASCII character asked for, looked up by code: a reading or
        // a counter is made of a few of them, laid out at every new text.
        struct Ascii {
            enum : quint8 { Unknown, Known, Shaped } state = Unknown;
            Glyph glyph;
        };
        std::array<Ascii, 128> ascii{};
    };
    // The glyph of c, laid out and checked beside the characters known so far; nullptr where c
    // needs shaping with its neighbours.
    const Glyph* glyphOf(char16_t c);
    // glyphOf(c), looked up directly for an ASCII character found before.
    const Glyph* knownGlyphOf(char16_t c);

    Glyphs glyphs_;
    qreal width_ = 0;
    QRectF ink_;
};

} // namespace vz
