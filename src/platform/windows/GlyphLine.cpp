#include "platform/windows/GlyphLine.h"

#include <QTextLine>

#include <utility>

namespace vz {

void LayOutLine(QTextLayout& layout, const QString& text, const QFont& font)
{
    layout.setFont(font);
    // Kept shaped for the paint, as the line edit keeps its own.
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setText(text);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

namespace {

// The glyphs of a laid out line, all from one font; false where it has glyphs of another font.
bool glyphsOf(const QTextLayout& layout, QRawFont* raw, QList<quint32>* indexes, QList<QPointF>* positions)
{
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (!raw->isValid())
            *raw = run.rawFont();
        else if (!(run.rawFont() == *raw))
            return false;
        *indexes += run.glyphIndexes();
        *positions += run.positions();
    }
    return true;
}

} // namespace

const GlyphLine::Glyph* GlyphLine::glyphOf(char16_t c)
{
    if (const auto it = glyphs_.chars.constFind(c); it != glyphs_.chars.cend())
        return &*it;
    if (glyphs_.shaped.contains(c))
        return nullptr;
    QTextLayout alone;
    LayOutLine(alone, QString(QChar(c)), glyphs_.font);
    QList<quint32> indexes;
    QList<QPointF> positions;
    const QTextLine line = alone.lineAt(0);
    if (glyphs_.chars.isEmpty()) {
        glyphs_.ascent = line.ascent();
        glyphs_.descent = line.descent();
    }
    if (!glyphsOf(alone, &glyphs_.raw, &indexes, &positions) || indexes.size() > 1 || line.ascent() != glyphs_.ascent
        || line.descent() != glyphs_.descent || (!positions.isEmpty() && positions[0] != QPointF(0, line.ascent()))) {
        glyphs_.shaped.insert(c);
        return nullptr;
    }
    Glyph glyph{indexes.value(0), line.naturalTextWidth(), !indexes.isEmpty(),
                indexes.isEmpty() ? QRectF() : glyphs_.raw.boundingRect(indexes[0])};
    // c beside every character known, and beside itself: the pair's glyphs must be the two
    // characters' own, the second one advance further on.
    glyphs_.chars.insert(c, glyph);
    const QList<char16_t> known = glyphs_.chars.keys();
    for (const char16_t k : known) {
        for (const auto& [first, second] : {std::pair{c, k}, std::pair{k, c}}) {
            const Glyph& a = glyphs_.chars[first];
            const Glyph& b = glyphs_.chars[second];
            QTextLayout pair;
            LayOutLine(pair, QString(QChar(first)) + QChar(second), glyphs_.font);
            QList<quint32> pairIndexes, wanted;
            QList<QPointF> pairPositions, wantedPositions;
            if (a.drawn) {
                wanted << a.index;
                wantedPositions << QPointF(0, glyphs_.ascent);
            }
            if (b.drawn) {
                wanted << b.index;
                wantedPositions << QPointF(a.advance, glyphs_.ascent);
            }
            if (!glyphsOf(pair, &glyphs_.raw, &pairIndexes, &pairPositions) || pairIndexes != wanted
                || pairPositions != wantedPositions || pair.lineAt(0).naturalTextWidth() != a.advance + b.advance) {
                glyphs_.chars.remove(c);
                glyphs_.shaped.insert(c);
                return nullptr;
            }
        }
    }
    return &glyphs_.chars[c];
}

const GlyphLine::Glyph* GlyphLine::knownGlyphOf(char16_t c)
{
    if (c >= glyphs_.ascii.size())
        return glyphOf(c);
    // A character once known stays known, and one that needs shaping stays so, until the font
    // changes (glyphOf drops only the character it is asked for).
    Glyphs::Ascii& slot = glyphs_.ascii[c];
    if (slot.state == Glyphs::Ascii::Unknown) {
        const Glyph* glyph = glyphOf(c);
        slot.state = glyph ? Glyphs::Ascii::Known : Glyphs::Ascii::Shaped;
        if (glyph)
            slot.glyph = *glyph;
    }
    return slot.state == Glyphs::Ascii::Known ? &slot.glyph : nullptr;
}

bool GlyphLine::layOut(const QString& text, const QFont& font, qreal ratio, QGlyphRun* run)
{
    if (!(glyphs_.font == font) || glyphs_.ratio != ratio)
        glyphs_ = Glyphs{font, ratio, {}, 0, 0, {}, {}};
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    QRectF ink;
    qreal x = 0;
    for (const QChar c : text) {
        const Glyph* glyph = knownGlyphOf(c.unicode());
        if (!glyph)
            return false;
        if (glyph->drawn) {
            indexes << glyph->index;
            positions << QPointF(x, glyphs_.ascent);
            ink |= glyph->ink.translated(x, glyphs_.ascent);
        }
        x += glyph->advance;
    }
    if (!glyphs_.raw.isValid())
        return false;
    if (!(run->rawFont() == glyphs_.raw))
        run->setRawFont(glyphs_.raw);
    run->setGlyphIndexes(indexes);
    run->setPositions(positions);
    width_ = x;
    ink_ = ink;
    return true;
}

} // namespace vz
