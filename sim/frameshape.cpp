/*
 * Measures, checks, takes apart and builds Modbus frames in their serial and TCP forms. A frame is
 * first measured, then checked with intact(), then decoded into a Request, which later goes to
 * encode() with the reply PDU. The request carries all that the reply needs, so the shapes keep no
 * state between calls; RtuShape holds only its table of lengths.
 */
#include "frameshape.h"

#include "crc16.h"
#include "pdu.h"

namespace vz::sim {

RtuShape::RtuShape()
{
    for (quint8 f : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x33, 0xA3, 0xA6, 200})
        setRequestLength(f, 8);
    // Byte 6 follows unit, function, start address and quantity: 1 + 1 + 2 + 2.
    setByteCountAt(0x0F, 6);
    setByteCountAt(0x10, 6);
}

void RtuShape::setRequestLength(quint8 function, int bytes)
{
    // Each setter replaces the whole entry, so the last call for a function wins.
    m_layouts[function] = {bytes, 0};
}

void RtuShape::setByteCountAt(quint8 function, int offset)
{
    m_layouts[function] = {0, offset};
}

void RtuShape::forget(quint8 function)
{
    m_layouts[function] = {};
}

FrameShape::Measure RtuShape::measure(QByteArrayView bytes) const
{
    if (bytes.size() < 2)
        return {Fit::NeedMore};
    const Layout &layout = m_layouts[static_cast<quint8>(bytes[1])];
    qsizetype length = 0;
    if (layout.fixedLength > 0) {
        length = layout.fixedLength;
    } else if (layout.countOffset > 0) {
        if (bytes.size() <= layout.countOffset)
            return {Fit::NeedMore};
        // A write of two registers with function 16 has byte count 4: 6 + 1 + 4 + 2 = 13 bytes.
        length = layout.countOffset + 1 + static_cast<quint8>(bytes[layout.countOffset]) + 2;
    } else {
        return {Fit::NotMine};
    }
    return bytes.size() >= length ? Measure{Fit::Complete, length} : Measure{Fit::NeedMore};
}

bool RtuShape::intact(QByteArrayView frame) const
{
    // Four bytes are the least: unit, function and CRC.
    return frame.size() >= 4 && crcMatches(frame);
}

bool RtuShape::intactAtGap(QByteArrayView bytes) const
{
    return intact(bytes);
}

bool RtuShape::decode(QByteArrayView frame, Request &request) const
{
    // Only the size is tested here, so the caller has to check intact() first.
    if (frame.size() < 4)
        return false;
    request.shape = this;
    request.frame = frame.toByteArray();
    request.unit = static_cast<quint8>(frame[0]);
    request.pdu = frame.sliced(1, frame.size() - 3).toByteArray();
    return true;
}

QByteArray RtuShape::encode(const Request &request, const QByteArray &replyPdu) const
{
    QByteArray out(1, static_cast<char>(request.unit));
    out += replyPdu;
    appendCrc(out);
    return out;
}

FrameShape::Measure MbapShape::measure(QByteArrayView bytes) const
{
    if (bytes.size() < 6)
        return {Fit::NeedMore};
    const quint16 length = wordAt(bytes, 4); // unit + PDU
    // The length counts the unit and a PDU of 1 to 253 bytes.
    if (length < 2 || length > 254)
        return {Fit::NotMine};
    const qsizetype total = 6 + length;
    return bytes.size() >= total ? Measure{Fit::Complete, total} : Measure{Fit::NeedMore};
}

bool MbapShape::intact(QByteArrayView frame) const
{
    return frame.size() >= 8 && wordAt(frame, 2) == 0 && wordAt(frame, 4) == frame.size() - 6;
}

bool MbapShape::decode(QByteArrayView frame, Request &request) const
{
    if (!intact(frame))
        return false;
    request.shape = this;
    request.frame = frame.toByteArray();
    request.context = frame.first(2).toByteArray();
    request.unit = static_cast<quint8>(frame[6]);
    request.pdu = frame.sliced(7).toByteArray();
    return true;
}

QByteArray MbapShape::encode(const Request &request, const QByteArray &replyPdu) const
{
    // Pads or cuts the transaction id to exactly two bytes, so the header fields after it keep
    // their places.
    QByteArray out = request.context.leftJustified(2, '\0', true);
    appendWord(out, 0);
    // The unit byte counts too: a PDU of 5 bytes gives length 6.
    appendWord(out, static_cast<quint16>(replyPdu.size() + 1));
    out.append(static_cast<char>(request.unit));
    out += replyPdu;
    return out;
}

} // namespace vz::sim
