/*
 * Cuts HART short frames out of a byte stream and translates between them and Modbus PDUs.
 * measure() finds the frame's length from its count byte, intact() compares the check byte, and
 * decode() relies on a frame that both have accepted. The command byte travels in the request's
 * context, because encode() needs it again for the reply header and for choosing a response code.
 * Nothing about a frame in progress is kept here; the one setting is the length of the reply
 * preamble.
 */
#include "hartshape.h"

#include "pdu.h"

namespace vz::sim {

namespace {

// Offsets after the preamble.
constexpr int AddressAt = 1;
constexpr int CommandAt = 2;
constexpr int CountAt = 3;
constexpr int DataAt = 4;

qsizetype preambleLength(QByteArrayView bytes)
{
    // A result equal to the size means that nothing but preamble has arrived, which includes empty
    // input.
    qsizetype n = 0;
    while (n < bytes.size() && static_cast<quint8>(bytes[n]) == hart::Preamble)
        ++n;
    return n;
}

} // namespace

quint8 hart::responseCodeFor(quint8 modbusException, quint8 command)
{
    switch (modbusException) {
    // Command 131 with three data bytes reaches the unit as function 0, is refused as an illegal
    // function and gives 5 here; command 7 gives 64.
    case exc::IllegalFunction:
        // The two register commands are known: they were refused for their data bytes.
        return command == ReadRegisters || command == WriteRegister ? TooFewDataBytes : CommandNotImplemented;
    case exc::IllegalAddress:
        return InvalidSelection;
    case exc::IllegalValue:
        return ParameterTooLarge;
    default:
        return DeviceSpecificError;
    }
}

quint8 hartCheckByte(QByteArrayView bytes)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = static_cast<quint8>(bytes[i]);
        if (b == hart::MasterShortFrame || b == hart::DeviceShortFrame) {
            from = i;
            break;
        }
    }
    quint8 x = 0;
    for (qsizetype i = from; i < bytes.size(); ++i)
        x ^= static_cast<quint8>(bytes[i]);
    return x;
}

FrameShape::Measure HartShape::measure(QByteArrayView bytes) const
{
    const qsizetype p = preambleLength(bytes);
    // The delimiter is still to come, so even a single preamble byte is not judged yet.
    if (p == bytes.size())
        return {Fit::NeedMore};
    if (p < MinPreamble || static_cast<quint8>(bytes[p]) != hart::MasterShortFrame)
        return {Fit::NotMine};
    const QByteArrayView frame = bytes.sliced(p);
    if (frame.size() <= CountAt)
        return {Fit::NeedMore};
    // Preamble, four header bytes, the counted data and the check byte: with 5 preamble bytes and
    // a count of 4 this is 5 + 4 + 4 + 1 = 14.
    const qsizetype length = p + DataAt + static_cast<quint8>(frame[CountAt]) + 1;
    return bytes.size() >= length ? Measure{Fit::Complete, length} : Measure{Fit::NeedMore};
}

bool HartShape::intact(QByteArrayView frame) const
{
    const qsizetype p = preambleLength(frame);
    if (frame.size() < p + DataAt + 1)
        return false;
    return hartCheckByte(frame.sliced(p).chopped(1)) == static_cast<quint8>(frame.back());
}

bool HartShape::decode(QByteArrayView frame, Request &request) const
{
    const QByteArrayView body = frame.sliced(preambleLength(frame));
    if (body.size() < DataAt + 1)
        return false;
    const quint8 command = static_cast<quint8>(body[CommandAt]);
    // sliced() needs all the counted bytes to be present; measure() reports a frame complete only
    // when it holds them.
    const QByteArrayView data = body.sliced(DataAt, static_cast<quint8>(body[CountAt]));

    request.shape = this;
    request.frame = frame.toByteArray();
    request.unit = static_cast<quint8>(body[AddressAt]);
    request.context = QByteArray(1, static_cast<char>(command));
    if (data.size() == 4 && (command == hart::ReadRegisters || command == hart::WriteRegister)) {
        request.pdu = command == hart::ReadRegisters ? readRequestPdu(wordAt(data, 0), wordAt(data, 2))
                                                     : writeRequestPdu(wordAt(data, 0), wordAt(data, 2));
    } else {
        // Function 0 is no function a unit serves: it answers "illegal function",
        // which becomes the response code for the command.
        request.pdu = QByteArray(1, '\0') + data.toByteArray();
    }
    return true;
}

QByteArray HartShape::encode(const Request &request, const QByteArray &replyPdu) const
{
    const quint8 command = request.context.isEmpty() ? 0 : static_cast<quint8>(request.context[0]);
    quint8 responseCode = 0;
    QByteArray data;
    if (functionOf(replyPdu) & fc::ExceptionFlag) {
        responseCode = hart::responseCodeFor(replyPdu.size() > 1 ? static_cast<quint8>(replyPdu[1]) : 0, command);
    } else if (functionOf(replyPdu) == fc::ReadHolding) {
        // A read of two registers comes as 03 04 and four value bytes; the four stay, and the byte
        // count below becomes 6.
        data = replyPdu.mid(2); // values without function and Modbus byte count
    } else {
        data = replyPdu.mid(1); // a write echoes register and value
    }

    QByteArray body;
    body.append(static_cast<char>(hart::DeviceShortFrame));
    body.append(static_cast<char>(request.unit));
    body.append(static_cast<char>(command));
    body.append(static_cast<char>(data.size() + 2));
    body.append(static_cast<char>(responseCode));
    body.append('\0'); // device status: nothing to report
    body += data;
    // Taken before the preamble is put in front, over a body that starts with its delimiter.
    body.append(static_cast<char>(hartCheckByte(body)));
    return QByteArray(m_replyPreamble, static_cast<char>(hart::Preamble)) + body;
}

} // namespace vz::sim
