/*
 * Cuts a byte stream into decoded requests and discarded runs. Bytes gather in one buffer, and
 * feed takes frames from its head for as long as it can, resynchronising on a later intact frame
 * when the head makes no sense. A remainder waits for more bytes or for flush, which settles it as
 * a gap-ended frame or as noise and leaves the buffer empty.
 */
#include "streamframer.h"

namespace vz::sim {

StreamFramer::Output StreamFramer::feed(QByteArrayView bytes)
{
    Output out;
    m_buffer.append(bytes);
    if (m_buffer.size() > MaxBuffer)
        drop(m_buffer.size() - MaxBuffer, out);
    while (!m_buffer.isEmpty()) {
        if (takeHead(out))
            continue;
        // Nothing intact at the head. If an intact frame is complete further on, what
        // precedes it is noise (or a frame of unknown layout); else wait for bytes or the gap.
        const qsizetype next = nextFrameStart();
        // The scan starts at offset 1, so this means no later frame was found (-1) and the head
        // may still be incomplete.
        if (next <= 0)
            break;
        // With next at 3, bytes 0 to 2 become a request or are discarded; either way the intact
        // frame then stands at the head.
        if (!takeGapFrame(next, out))
            drop(next, out);
    }
    return out;
}

StreamFramer::Output StreamFramer::flush()
{
    Output out = feed({});
    if (!m_buffer.isEmpty() && !takeGapFrame(m_buffer.size(), out))
        drop(m_buffer.size(), out);
    return out;
}

bool StreamFramer::takeHead(Output &out)
{
    // The first shape that accepts the frame wins; a failed check or decode lets the next shape
    // try.
    for (const auto &shape : *m_shapes) {
        const FrameShape::Measure m = shape->measure(m_buffer);
        if (m.fit == FrameShape::Fit::Complete) {
            const QByteArrayView frame = QByteArrayView(m_buffer).first(m.length);
            Request request;
            if (shape->intact(frame) && shape->decode(frame, request)) {
                out.requests.append(request);
                // The frame is a view into this buffer, so it must not be used after the removal.
                m_buffer.remove(0, m.length);
                return true;
            }
        }
    }
    return false;
}

bool StreamFramer::headIsStuck() const
{
    if (m_buffer.isEmpty())
        return false;
    // An intact complete frame would have been taken already.
    for (const auto &shape : *m_shapes) {
        if (shape->measure(m_buffer).fit == FrameShape::Fit::NeedMore)
            return false;
    }
    return true;
}

qsizetype StreamFramer::nextFrameStart() const
{
    for (qsizetype i = 1; i < m_buffer.size(); ++i) {
        const QByteArrayView rest = QByteArrayView(m_buffer).sliced(i);
        for (const auto &shape : *m_shapes) {
            const FrameShape::Measure m = shape->measure(rest);
            // A shape that merely needs more bytes here does not count, since that would not prove
            // the head to be noise.
            if (m.fit == FrameShape::Fit::Complete && shape->intact(rest.first(m.length)))
                return i;
        }
    }
    return -1;
}

bool StreamFramer::takeGapFrame(qsizetype length, Output &out)
{
    const QByteArrayView bytes = QByteArrayView(m_buffer).first(length);
    for (const auto &shape : *m_shapes) {
        Request request;
        if (shape->intactAtGap(bytes) && shape->decode(bytes, request)) {
            out.requests.append(request);
            m_buffer.remove(0, length);
            return true;
        }
    }
    return false;
}

void StreamFramer::drop(qsizetype length, Output &out)
{
    out.discarded.append(m_buffer.left(length));
    m_buffer.remove(0, length);
}

} // namespace vz::sim
