#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

namespace vz::sim {

class FrameShape;

// One decoded request, with what is needed to frame its reply the same way.
struct Request {
    QString frontEnd;
    const FrameShape *shape = nullptr;
    QByteArray frame;   // as received
    quint8 unit = 0;
    QByteArray pdu;     // function code + data
    QByteArray context; // shape-specific, e.g. the MBAP transaction id
    QDateTime arrived;  // when its last byte came in (a unit still busy answers it later)
};

// A kind of frame on the wire: how long it is, whether it is intact, and how
// requests and replies map to unit + PDU. The RTU stream tries its shapes in
// turn at each position, so adding a frame kind (HART short frames, fixed-size
// programming records) means adding a shape, not changing the framer.
class FrameShape
{
public:
    enum class Fit {
        NotMine,  // these bytes do not start a frame of this shape with a known length
        NeedMore, // they may: more bytes are needed to tell its length or to complete it
        Complete, // a frame of `length` bytes starts here
    };
    struct Measure {
        Fit fit = Fit::NotMine;
        qsizetype length = 0;
    };

    virtual ~FrameShape() = default;
    virtual QString name() const = 0;
    virtual Measure measure(QByteArrayView bytes) const = 0;
    // Check code and header sanity of a frame that measure() called complete.
    virtual bool intact(QByteArrayView frame) const = 0;
    // Bytes that ended with a silence gap and whose length no shape knew: true when
    // they are a whole frame of this shape (an RTU request with a function code of
    // unknown layout whose CRC checks).
    virtual bool intactAtGap(QByteArrayView bytes) const
    {
        Q_UNUSED(bytes);
        return false;
    }
    virtual bool decode(QByteArrayView frame, Request &request) const = 0;
    virtual QByteArray encode(const Request &request, const QByteArray &replyPdu) const = 0;
};

// Modbus RTU: unit, PDU, CRC-16 low byte first. Request lengths are known by
// function code: fixed 8 bytes for 1 to 6 and the vendor forms 0x33, 0xA3, 0xA6;
// functions 15 and 16 carry a byte count. Others can be registered.
class RtuShape : public FrameShape
{
public:
    RtuShape();
    QString name() const override { return QStringLiteral("rtu"); }
    Measure measure(QByteArrayView bytes) const override;
    bool intact(QByteArrayView frame) const override;
    bool intactAtGap(QByteArrayView bytes) const override;
    bool decode(QByteArrayView frame, Request &request) const override;
    QByteArray encode(const Request &request, const QByteArray &replyPdu) const override;

    void setRequestLength(quint8 function, int bytes); // whole frame, CRC included
    void setByteCountAt(quint8 function, int offset);  // frame = offset + 1 + count + 2
    void forget(quint8 function);

private:
    struct Layout {
        int fixedLength = 0; // > 0: fixed
        int countOffset = 0; // > 0: byte count at this offset
    };
    std::array<Layout, 256> m_layouts{};
};

// Modbus TCP application header (MBAP): transaction id, protocol 0, length, unit.
class MbapShape : public FrameShape
{
public:
    QString name() const override { return QStringLiteral("mbap"); }
    Measure measure(QByteArrayView bytes) const override;
    bool intact(QByteArrayView frame) const override;
    bool decode(QByteArrayView frame, Request &request) const override;
    QByteArray encode(const Request &request, const QByteArray &replyPdu) const override;
};

} // namespace vz::sim
