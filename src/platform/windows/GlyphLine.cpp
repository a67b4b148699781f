#include "platform/windows/GlyphLine.h"

#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>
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

std::shared_ptr<GlyphLine::Glyphs> GlyphLine::glyphsFor(const QFont& font, qreal ratio)
{
    // Kept for the program's life: a program shows texts in a handful of fonts.
    static auto* const known = new QList<std::shared_ptr<Glyphs>>;
    for (const std::shared_ptr<Glyphs>& glyphs : std::as_const(*known)) {
        if (glyphs->ratio == ratio && glyphs->font == font)
            return glyphs;
    }
    auto glyphs = std::make_shared<Glyphs>();
    glyphs->font = font;
    glyphs->ratio = ratio;
    known->append(glyphs);
    return glyphs;
}

const GlyphLine::Glyph* GlyphLine::glyphOf(Glyphs& glyphs, char16_t c)
{
    if (const auto it = glyphs.chars.constFind(c); it != glyphs.chars.cend())
        return &*it;
    if (glyphs.shaped.contains(c))
        return nullptr;
    QTextLayout alone;
    LayOutLine(alone, QString(QChar(c)), glyphs.font);
    QList<quint32> indexes;
    QList<QPointF> positions;
    const QTextLine line = alone.lineAt(0);
    if (glyphs.chars.isEmpty()) {
        glyphs.ascent = line.ascent();
        glyphs.descent = line.descent();
    }
    if (!glyphsOf(alone, &glyphs.raw, &indexes, &positions) || indexes.size() > 1 || line.ascent() != glyphs.ascent
        || line.descent() != glyphs.descent || (!positions.isEmpty() && positions[0] != QPointF(0, line.ascent()))) {
        glyphs.shaped.insert(c);
        return nullptr;
    }
    Glyph glyph{indexes.value(0), line.naturalTextWidth(), line.naturalTextWidth(), !indexes.isEmpty(),
                indexes.isEmpty() ? QRectF() : glyphs.raw.boundingRect(indexes[0])};
    if (glyph.drawn) {
        const QList<QPointF> advances = glyphs.raw.advancesForGlyphIndexes(indexes);
        if (advances.size() != 1) {
            glyphs.shaped.insert(c);
            return nullptr;
        }
        glyph.advance = advances[0].x();
    }
    // c beside every character known, and beside itself: the pair's glyphs must be the two
    // characters' own, the second one advance further on; a pair where they are not is kept as
    // one that needs shaping.
    glyphs.chars.insert(c, glyph);
    const QList<char16_t> known = glyphs.chars.keys();
    for (const char16_t k : known) {
        for (const auto& [first, second] : {std::pair{c, k}, std::pair{k, c}}) {
            const Glyph& a = glyphs.chars[first];
            const Glyph& b = glyphs.chars[second];
            QTextLayout pair;
            LayOutLine(pair, QString(QChar(first)) + QChar(second), glyphs.font);
            QList<quint32> pairIndexes, wanted;
            QList<QPointF> pairPositions, wantedPositions;
            if (a.drawn) {
                wanted << a.index;
                wantedPositions << QPointF(0, glyphs.ascent);
            }
            if (b.drawn) {
                wanted << b.index;
                wantedPositions << QPointF(a.advance, glyphs.ascent);
            }
            if (!glyphsOf(pair, &glyphs.raw, &pairIndexes, &pairPositions) || pairIndexes != wanted
                || pairPositions != wantedPositions || pair.lineAt(0).naturalTextWidth() != a.advance + b.lastWidth) {
                glyphs.kerned.insert(quint32(first) << 16 | second);
                if (first < 128 && second < 128)
                    glyphs.asciiKerned[first][second] = true;
            }
        }
    }
    return &glyphs.chars[c];
}

bool GlyphLine::kerned(const Glyphs& glyphs, char16_t first, char16_t second)
{
    if (first < 128 && second < 128)
        return glyphs.asciiKerned[first][second];
    return glyphs.kerned.contains(quint32(first) << 16 | second);
}

const GlyphLine::Glyph* GlyphLine::knownGlyphOf(Glyphs& glyphs, char16_t c)
{
    if (c >= glyphs.ascii.size())
        return glyphOf(glyphs, c);
    // A character once known stays known, and one that needs shaping stays so, for the font.
    Glyphs::Ascii& slot = glyphs.ascii[c];
    if (slot.state == Glyphs::Ascii::Unknown) {
        const Glyph* glyph = glyphOf(glyphs, c);
        slot.state = glyph ? Glyphs::Ascii::Known : Glyphs::Ascii::Shaped;
        if (glyph)
            slot.glyph = *glyph;
    }
    return slot.state == Glyphs::Ascii::Known ? &slot.glyph : nullptr;
}

bool GlyphLine::layOut(const QString& text, const QFont& font, qreal ratio, QGlyphRun* run)
{
    if (!glyphs_ || !(glyphs_->font == font) || glyphs_->ratio != ratio)
        glyphs_ = glyphsFor(font, ratio);
    Glyphs& glyphs = *glyphs_;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    QRectF ink;
    qreal x = 0;
    int before = -1;  // the character before c
    const Glyph* last = nullptr;
    for (const QChar c : text) {
        const Glyph* glyph = knownGlyphOf(glyphs, c.unicode());
        if (!glyph || (before >= 0 && kerned(glyphs, char16_t(before), c.unicode())))
            return false;
        before = c.unicode();
        if (glyph->drawn) {
            indexes << glyph->index;
            positions << QPointF(x, glyphs.ascent);
            ink |= glyph->ink.translated(x, glyphs.ascent);
        }
        x += glyph->advance;
        last = glyph;
    }
    if (!glyphs.raw.isValid())
        return false;
    if (!(run->rawFont() == glyphs.raw))
        run->setRawFont(glyphs.raw);
    run->setGlyphIndexes(indexes);
    run->setPositions(positions);
    ascent_ = glyphs.ascent;
    descent_ = glyphs.descent;
    width_ = last ? x - last->advance + last->lastWidth : 0;
    ink_ = ink;
    return true;
}

bool IsAsciiLine(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

bool DrawAsciiLine(QPainter& painter, GlyphLine& line, QGlyphRun& run, const QRect& area, const QBrush& brush,
                   const QString& text)
{
    if (text.isEmpty() || !IsAsciiLine(text))
        return false;
    if (!line.layOut(text, painter.font(), painter.device()->devicePixelRatio(), &run) || line.width() > area.width())
        return false;
    DrawLaidOutLine(painter, line, run, area, brush);
    return true;
}

void DrawLaidOutLine(QPainter& painter, const GlyphLine& line, const QGlyphRun& run, const QRect& area,
                     const QBrush& brush)
{
    const auto fixed = [](qreal v) { return std::round(v * 64) / 64; };
    const qreal height = line.ascent() + line.descent();
    const QPointF origin(fixed(area.x()), fixed(area.y() + (area.height() - height) / 2));
    const QPen pen = painter.pen();
    painter.setPen(QPen(brush, pen.widthF()));
    const bool clip = !QRectF(area).contains(line.ink().translated(origin).adjusted(-2, -2, 2, 2));
    if (clip) {
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
    }
    painter.drawGlyphRun(origin, run);
    if (clip)
        painter.restore();
    painter.setPen(pen);
}

} // namespace vz
