#pragma once

#include "frameshape.h"

#include <QList>

#include <memory>

namespace vz::sim {

using ShapeList = QList<std::shared_ptr<const FrameShape>>;

// Cuts a byte stream into request frames. At the head of the buffer each shape
// is asked for a frame; a complete intact one is taken. Bytes that start no
// intact frame are dropped up to the next position where an intact frame is
// complete (resync after noise). What no shape can delimit waits for the
// silence gap (flush()), which takes it as one frame when a shape accepts it
// that way, and drops it otherwise.
class StreamFramer
{
public:
    struct Output {
        QList<Request> requests;
        QList<QByteArray> discarded;
    };

    // `shapes` is read at every step, so shapes added later take part; it must outlive the framer.
    explicit StreamFramer(const ShapeList *shapes) : m_shapes(shapes) {}

    Output feed(QByteArrayView bytes);
    Output flush(); // the line fell silent
    bool hasPending() const { return !m_buffer.isEmpty(); }
    // True when bytes wait at the head that no shape expects to complete: on a
    // stream without a silence gap (MBAP over TCP) they are noise.
    bool headIsStuck() const;

    // A stream that never resyncs sensibly keeps at most this much.
    static constexpr qsizetype MaxBuffer = 4096;

private:
    bool takeHead(Output &out);
    qsizetype nextFrameStart() const;
    bool takeGapFrame(qsizetype length, Output &out);
    void drop(qsizetype length, Output &out);

    const ShapeList *m_shapes;
    QByteArray m_buffer;
};

} // namespace vz::sim
