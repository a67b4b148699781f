#include "platform/windows/GlyphLine.h"

#include <QHashFunctions>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTextLine>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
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
                   const QString& text, std::optional<QRgb> background, const QRect& ground)
{
    if (text.isEmpty() || !IsAsciiLine(text))
        return false;
    if (!line.layOut(text, painter.font(), painter.device()->devicePixelRatio(), &run) || line.width() > area.width())
        return false;
    DrawLaidOutLine(painter, line, run, area, brush, background, ground);
    return true;
}

void DrawLaidOutLine(QPainter& painter, const GlyphLine& line, const QGlyphRun& run, const QRect& area,
                     const QBrush& brush, std::optional<QRgb> background, const QRect& ground)
{
    const auto fixed = [](qreal v) { return std::round(v * 64) / 64; };
    const qreal height = line.ascent() + line.descent();
    const QPointF origin(fixed(area.x()), fixed(area.y() + (area.height() - height) / 2));
    const QPen pen = painter.pen();
    painter.setPen(QPen(brush, pen.widthF()));
    // (The cells' pixels lie in the ground, inside the area: no clip.)
    if (background && DrawGlyphCells(painter, run, origin, *background, ground)) {
        painter.setPen(pen);
        return;
    }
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

namespace {

// A glyph drawn over one colour at one place in a device pixel: the pixels it changes.
struct GlyphCell {
    QImage ink;  // opaque, 32 bits a pixel; null where the glyph changes no pixel
    QPoint at;   // the ink's top left from the device pixel the glyph's origin lies in
};

struct GlyphCellKey {
    quint32 glyph = 0;
    qreal x = 0;  // where the origin lies in its device pixel, from 0 to below 1
    qreal y = 0;
    bool operator==(const GlyphCellKey&) const = default;
};

struct GlyphCellKeyHash {
    size_t operator()(const GlyphCellKey& key) const noexcept { return qHashMulti(0, key.glyph, key.x, key.y); }
};

// The cells of one font at one scale, in one colour over one colour.
struct GlyphCells {
    QRawFont font;
    qreal scale = 0;
    quint64 colour = 0;  // a QRgba64: the text engine blends the pen's colour at 16 bits a channel
    QRgb background = 0;
    // A node per cell: a cell found stays where it is while others are added.
    std::unordered_map<GlyphCellKey, GlyphCell, GlyphCellKeyHash> cells;
};

// Whether a line drawn from a font's cells at a scale was found the same as the text engine's on
// a device: a widget's text may be drawn otherwise than on a picture (glyphs smoothed for the
// screen's red, green and blue parts), and then the font's cells are not used at that scale.
enum class GlyphCellTrust { Unknown, Same, Other };

GlyphCellTrust& glyphCellTrustFor(const QRawFont& font, qreal scale)
{
    struct Known {
        QRawFont font;
        qreal scale;
        GlyphCellTrust trust;
    };
    static auto* const known = new std::vector<Known>;
    for (Known& k : *known) {
        if (k.scale == scale && k.font == font)
            return k.trust;
    }
    if (known->size() >= 16)
        known->erase(known->begin());
    known->push_back({font, scale, GlyphCellTrust::Unknown});
    return known->back().trust;
}

// A program draws its changing texts in a handful of fonts and colours; the digits at each place
// in a pixel make a few hundred cells of each.
constexpr int kCellSets = 16;
constexpr size_t kCellsASet = 4096;

GlyphCells& glyphCellsFor(const QRawFont& font, qreal scale, quint64 colour, QRgb background)
{
    static auto* const sets = new std::vector<std::unique_ptr<GlyphCells>>;
    for (auto it = sets->begin(); it != sets->end(); ++it) {
        GlyphCells& set = **it;
        if (set.scale == scale && set.colour == colour && set.background == background && set.font == font) {
            // The set found first next time.
            if (it != sets->begin())
                std::iter_swap(it, sets->begin());
            return *sets->front();
        }
    }
    if (sets->size() >= kCellSets)
        sets->pop_back();
    auto set = std::make_unique<GlyphCells>();
    set->font = font;
    set->scale = scale;
    set->colour = colour;
    set->background = background;
    sets->insert(sets->begin(), std::move(set));
    return *sets->front();
}

// The glyph drawn by Qt over the set's background with its origin at (x, y) in a device pixel,
// through a transform of the set's scale, as on the device: the glyph's pixels depend on the
// scale and on where in a pixel it starts, not on which pixel.
GlyphCell drawGlyphCell(const GlyphCells& set, quint32 glyph, qreal x, qreal y)
{
    const QRectF box = set.font.boundingRect(glyph);
    const qreal scale = set.scale;
    constexpr int kRoom = 4;  // a smoothed, hinted glyph may reach a little past its outline's box
    const int left = int(std::floor(box.left() * scale)) - kRoom;
    const int top = int(std::floor(box.top() * scale)) - kRoom;
    const QSize size(int(std::ceil(box.right() * scale)) + kRoom + 1 - left,
                     int(std::ceil(box.bottom() * scale)) + kRoom + 1 - top);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(set.background);
    {
        QPainter painter(&image);
        painter.setPen(QColor::fromRgba64(QRgba64::fromRgba64(set.colour)));
        // The origin mapped to (x - left, y - top) exactly: the same place in a pixel, so the
        // text engine's fixed point and its choice of the glyph's picture are the device's.
        painter.setTransform(QTransform(scale, 0, 0, scale, x - left, y - top));
        QGlyphRun one;
        one.setRawFont(set.font);
        one.setGlyphIndexes({glyph});
        one.setPositions({QPointF()});
        painter.drawGlyphRun(QPointF(), one);
    }
    // Cropped to the pixels the glyph changed.
    int x0 = size.width(), x1 = -1, y0 = size.height(), y1 = -1;
    for (int row = 0; row < size.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < size.width(); ++column) {
            if (line[column] != set.background) {
                x0 = std::min(x0, column);
                x1 = std::max(x1, column);
                y0 = std::min(y0, row);
                y1 = std::max(y1, row);
            }
        }
    }
    GlyphCell cell;
    if (x1 < 0)
        return cell;
    cell.ink = image.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    cell.at = QPoint(x0 + left, y0 + top);
    return cell;
}

// Whether the painter draws as the cells are drawn: a plain scale of the raster engine, the pen
// solid and opaque over an opaque background, onto a device whose pixels are the cells' own (32
// bits, opaque or premultiplied), so that a cell's pixels copied are the pixels the engine blends.
// The device's picture where it is one (its pixels can be read back), else nullptr.
bool CellsDrawAsThePainter(QPainter& painter, const QGlyphRun& run, QRgb background, const QImage** image)
{
    const QTransform m = painter.deviceTransform();
    const QPen& pen = painter.pen();
    const QPaintEngine* engine = painter.paintEngine();
    if (m.type() > QTransform::TxScale || m.m11() != m.m22() || m.m11() <= 0 || qAlpha(background) != 255
        || painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || pen.brush().style() != Qt::SolidPattern || !engine || engine->type() != QPaintEngine::Raster
        || !run.rawFont().isValid())
        return false;
    QPaintDevice* const device = engine->paintDevice();
    *image = device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
    return device
        && (*image ? (*image)->format() == QImage::Format_RGB32 || (*image)->format() == QImage::Format_ARGB32_Premultiplied
                   : device->devType() == QInternal::Pixmap && device->depth() == 32);
}

// A glyph of the run and the device pixels its cell's ink covers.
struct PlacedCell {
    qsizetype glyph;  // in the run
    const GlyphCell* cell;
    QRect rect;
};
using PlacedCells = QVarLengthArray<PlacedCell, 32>;

// The run's glyphs that change a pixel, each with its cell (drawn the first time it is needed) at
// the device pixels the painter maps it to; false where a glyph lies off the device or its ink
// outside the ground.
bool PlaceCells(GlyphCells& set, const QTransform& m, const QGlyphRun& run, const QPointF& origin, const QRect& ground,
                PlacedCells* placed, QRect* all)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // The glyph's origin on the device as the painter maps it for the text engine.
        const QPointF at = m.map(origin + positions[i]);
        if (!(at.x() >= 0 && at.y() >= 0 && at.x() < 1 << 20 && at.y() < 1 << 20))
            return false;
        const QPointF pixel(std::floor(at.x()), std::floor(at.y()));
        const GlyphCellKey key{glyphs[i], at.x() - pixel.x(), at.y() - pixel.y()};
        auto found = set.cells.find(key);
        if (found == set.cells.end())
            found = set.cells.emplace(key, drawGlyphCell(set, key.glyph, key.x, key.y)).first;
        const GlyphCell& cell = found->second;
        if (cell.ink.isNull())
            continue;
        const QRect rect(pixel.toPoint() + cell.at, cell.ink.size());
        if (!ground.contains(rect))
            return false;
        placed->append({i, &cell, rect});
        *all |= rect;
    }
    return true;
}

// The line the placed cells make, put together over the background in a picture kept for the
// program's life (its rows from the top left, as wide and high as all).
class CellLine {
public:
    CellLine(const QRect& all, QRgb background) : background_(background)
    {
        static QImage kept;
        if (kept.width() < all.width() || kept.height() < all.height())
            kept = QImage(std::max(kept.width(), all.width()), std::max(kept.height(), all.height()), QImage::Format_RGB32);
        image_ = &kept;
        // (Its rows through bits(): scanLine() checks whether the picture is shared at each call.)
        bits_ = kept.bits();
        stride_ = kept.bytesPerLine();
        std::fill_n(row(0), all.width(), background);
        for (int y = 1; y < all.height(); ++y)
            std::memcpy(row(y), row(0), size_t(all.width()) * sizeof(QRgb));
    }
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }
    const QImage& image() const { return *image_; }
    // Whether ink at to changes a pixel the line's glyphs changed already.
    bool shares(const QImage& ink, const QRect& to) const
    {
        for (int y = 0; y < to.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
            const QRgb* into = row(to.y() + y) + to.x();
            for (int x = 0; x < to.width(); ++x) {
                if (from[x] != background_ && into[x] != background_)
                    return true;
            }
        }
        return false;
    }
    // ink put at to: copied whole where no glyph before it reaches there (alone), else the
    // pixels it changes.
    void put(const QImage& ink, const QRect& to, bool alone)
    {
        for (int y = 0; y < to.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
            QRgb* into = row(to.y() + y) + to.x();
            if (alone) {
                std::memcpy(into, from, size_t(to.width()) * sizeof(QRgb));
                continue;
            }
            for (int x = 0; x < to.width(); ++x) {
                if (from[x] != background_)
                    into[x] = from[x];
            }
        }
    }

private:
    QRgb background_;
    const QImage* image_ = nullptr;
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
};

// The placed cells put into the line; the glyphs left to blend on the device after it: a glyph
// that changes a pixel a glyph before it changes is blended as the text engine blends it, and so
// is one whose pixels meet such a glyph's, so that every pixel two glyphs change is blended in the
// run's order.
QGlyphRun ComposeLine(CellLine& line, const PlacedCells& placed, const QRect& all, const QGlyphRun& run)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QList<quint32> blendedGlyphs;
    QList<QPointF> blendedPositions;
    QVarLengthArray<QRect, 32> blended;
    for (qsizetype k = 0; k < placed.size(); ++k) {
        const QImage& ink = placed[k].cell->ink;
        const QRect& rect = placed[k].rect;
        const QRect to = rect.translated(-all.topLeft());
        bool alone = true;
        for (qsizetype j = 0; j < k && alone; ++j)
            alone = !placed[j].rect.intersects(rect);
        const bool shared = std::any_of(blended.begin(), blended.end(), [&rect](const QRect& r) { return r.intersects(rect); })
                         || (!alone && line.shares(ink, to));
        if (shared) {
            blended.append(rect);
            blendedGlyphs.append(glyphs[placed[k].glyph]);
            blendedPositions.append(positions[placed[k].glyph]);
            continue;
        }
        line.put(ink, to, alone);
    }
    QGlyphRun rest;
    if (!blendedGlyphs.isEmpty()) {
        rest = run;
        rest.setGlyphIndexes(blendedGlyphs);
        rest.setPositions(blendedPositions);
    }
    return rest;
}

// The first line of a font at a scale that can be compared (all its glyphs in the picture, on a
// device whose pixels can be read, all of them painted) is drawn by the text engine and compared
// with the line of cells; the answer is kept in trust. False where this line cannot be compared.
bool CompareWithTheEngine(QPainter& painter, const QImage* image, const CellLine& line, const QRect& all,
                          const QGlyphRun& run, const QPointF& origin, bool blends, GlyphCellTrust& trust)
{
    const QRegion clip = painter.paintEngine()->systemClip();
    if (!image || blends || !(clip.isEmpty() || (QRegion(all) - clip).isEmpty()))
        return false;
    painter.drawGlyphRun(origin, run);
    bool same = true;
    for (int y = 0; y < all.height() && same; ++y) {
        const auto* shown = reinterpret_cast<const QRgb*>(image->constScanLine(all.y() + y)) + all.x();
        for (int x = 0; x < all.width() && same; ++x)
            same = (shown[x] | 0xff000000u) == line.row(y)[x];
    }
    trust = same ? GlyphCellTrust::Same : GlyphCellTrust::Other;
    return true;
}

} // namespace

bool DrawGlyphCells(QPainter& painter, const QGlyphRun& run, const QPointF& origin, QRgb background,
                    const QRect& ground)
{
    const QImage* image = nullptr;
    if (!CellsDrawAsThePainter(painter, run, background, &image))
        return false;
    const QTransform m = painter.deviceTransform();
    GlyphCellTrust& trust = glyphCellTrustFor(run.rawFont(), m.m11());
    if (trust == GlyphCellTrust::Other)
        return false;
    GlyphCells& set = glyphCellsFor(run.rawFont(), m.m11(), painter.pen().color().rgba64(), background);
    if (set.cells.size() >= kCellsASet)
        set.cells.clear();
    PlacedCells placed;
    QRect all;
    if (!PlaceCells(set, m, run, origin, ground, &placed, &all))
        return false;
    if (placed.isEmpty())
        return true;
    CellLine line(all, background);
    const QGlyphRun rest = ComposeLine(line, placed, all, run);
    if (trust == GlyphCellTrust::Unknown)
        return CompareWithTheEngine(painter, image, line, all, run, origin, !rest.glyphIndexes().isEmpty(), trust);
    // The painter's transform made the device's own for the copy: the line is copied, not scaled.
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(m.inverted() * world);
    painter.drawImage(all.topLeft(), line.image(), QRect(QPoint(), all.size()));
    painter.setWorldTransform(world);
    if (!rest.glyphIndexes().isEmpty())
        painter.drawGlyphRun(origin, rest);
    return true;
}

} // namespace vz
