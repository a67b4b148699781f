#pragma once

// A label of one line of plain text that keeps the layout of its text: a read-out whose text
// changes at every tick had the label lay it out three times to find its size and once more to
// paint it. The line is laid out once per text, from glyphs laid out once per font (GlyphLine)
// where its characters allow, else by a layout of its own.

#include "platform/windows/GlyphLine.h"

#include <QFont>
#include <QGlyphRun>
#include <QLabel>
#include <QTextLayout>

namespace vz {

class LineLabel final : public QLabel {
public:
    explicit LineLabel(QWidget* parent = nullptr);

    // The size QLabel gives the text; QLabel's own where the label does not lay it out.
    QSize sizeHint() const override;

protected:
    // The frame (or style sheet's box) as QLabel draws it, then the text where and as QLabel's
    // style draws it.
    void paintEvent(QPaintEvent* event) override;

private:
    // The text laid out, in the label's font, as shown now: false where QLabel is to measure and
    // draw it (rich text, a wrap, a margin, indent or frame, an alignment other than left and
    // centred vertically, a shortcut, a disabled label, an empty text or one of other characters
    // than printable ASCII, a device pixel ratio that is no whole number).
    bool ownLine() const;

    mutable GlyphLine glyphs_;
    mutable QGlyphRun run_;
    mutable QTextLayout layout_;  // the line where glyphs_ cannot lay it out
    mutable bool runShown_ = false;
    mutable QString laidOut_;
    mutable QFont laidOutFont_;
    mutable qreal laidOutRatio_ = 0;
    mutable qreal width_ = 0;
    mutable qreal height_ = 0;  // the line's ascent and descent
};

} // namespace vz
