// A GlyphLine lays a text out from glyphs learnt once per font only where that gives what
// shaping the text gives: the same glyphs at the same places and the same width. A pair of
// characters that differs side by side sends texts with that pair to shaping, not every text
// with either character; a glyph whose ink reaches past its advance (a "K") widens only a line
// it ends.

#include "platform/windows/GlyphLine.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextLine>
#include <gtest/gtest.h>

using namespace vz;

namespace glyph_line_test {

struct Shaped {
    QList<quint32> glyphs;
    QList<QPointF> places;
    qreal width = 0;
};

Shaped shaped(const QString& text, const QFont& font)
{
    QTextLayout layout;
    LayOutLine(layout, text, font);
    Shaped s;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        s.glyphs += run.glyphIndexes();
        s.places += run.positions();
    }
    s.width = layout.lineAt(0).naturalTextWidth();
    return s;
}

QFont font(const char* family, double points, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace glyph_line_test

using namespace glyph_line_test;

TEST(GlyphLine, LaysOutFromGlyphsExactlyWhatShapingGivesAndOnlyThat)
{
    // The status bar's font and the tank view's reading boxes'.
    const QFont fonts[] = {font("Sans Serif", 9, false), font("Arial", 9, true)};
    struct TextCase {
        const char* what;
        QString text;
        bool fromGlyphs;  // laid out from glyphs (false: left to shaping)
    };
    const TextCase cases[] = {
        {"a reading", QStringLiteral(" 12.345m"), true},
        {"a percentage", QStringLiteral(" 45.6%"), true},
        {"a counter", QStringLiteral("1234 : 0"), true},
        {"a byte count, its K inside the line", QStringLiteral("9.9 KB"), true},
        {"a K at the line's end", QStringLiteral("9 K"), true},
        {"letters a font kerns or joins", QStringLiteral("AVA To. ffi Wa"), false},
        {"a counter again, after the kerned letters", QStringLiteral("1234 : 0"), true},
        {"the kerned letters apart: A", QStringLiteral("1A1"), true},
        {"the kerned letters apart: V", QStringLiteral("1V1"), true},
        {"the kerned letters apart: T", QStringLiteral("1T1"), true},
        {"the kerned letters apart: o", QStringLiteral("1o1"), true},
        {"the kerned letters apart: W", QStringLiteral("1W1"), true},
        {"the kerned letters apart: a", QStringLiteral("1a1"), true},
        {"the empty text", QString(), true},
        {"other than ASCII, for another font", QString::fromUtf8("\xe4\xb8\xad 1"), false},
    };
    for (const QFont& f : fonts) {
        GlyphLine line;
        GlyphLine other;
        for (const TextCase& c : cases) {
            SCOPED_TRACE(testing::Message() << f.family().toStdString() << ": " << c.what);
            QGlyphRun run;
            const bool laidOut = line.layOut(c.text, f, 1, &run);
            if (c.fromGlyphs) {
                EXPECT_TRUE(laidOut);
            }
            if (!laidOut)
                continue;
            const Shaped want = shaped(c.text, f);
            EXPECT_EQ(run.glyphIndexes(), want.glyphs);
            EXPECT_EQ(run.positions(), want.places);
            EXPECT_EQ(line.width(), want.width);
            // A second line in the same font lays it out alike from what the first one learnt.
            QGlyphRun again;
            EXPECT_TRUE(other.layOut(c.text, f, 1, &again));
            EXPECT_EQ(again.glyphIndexes(), run.glyphIndexes());
            EXPECT_EQ(again.positions(), run.positions());
            EXPECT_EQ(other.width(), line.width());
        }
    }
}
