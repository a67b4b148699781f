/*
 * Builds and takes apart Modbus PDUs held as plain byte arrays. The builders write 16-bit words
 * through appendWord and the parsers read them back through wordAt, so byte order is settled in
 * those two functions. The hex helpers turn the same bytes into text and back.
 */
#include "pdu.h"

#include <QString>

#include <cctype>

namespace vz::sim {

quint8 functionOf(QByteArrayView pdu)
{
    return pdu.isEmpty() ? 0 : static_cast<quint8>(pdu[0]);
}

// The caller must make sure offset + 1 is inside bytes. The unsigned casts stop a byte such as
// 0xA0 from being sign-extended and flooding the high byte.
quint16 wordAt(QByteArrayView bytes, qsizetype offset)
{
    return static_cast<quint16>((static_cast<quint8>(bytes[offset]) << 8) | static_cast<quint8>(bytes[offset + 1]));
}

void appendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

QByteArray exceptionPdu(quint8 function, quint8 code)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(function | fc::ExceptionFlag));
    pdu.append(static_cast<char>(code));
    return pdu;
}

QByteArray readRequestPdu(quint16 first, quint16 count)
{
    QByteArray pdu(1, static_cast<char>(fc::ReadHolding));
    appendWord(pdu, first);
    appendWord(pdu, count);
    return pdu;
}

QByteArray writeRequestPdu(quint16 address, quint16 value)
{
    QByteArray pdu(1, static_cast<char>(fc::WriteSingle));
    appendWord(pdu, address);
    appendWord(pdu, value);
    return pdu;
}

QByteArray readReplyPdu(const QVector<quint16> &values)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(fc::ReadHolding));
    // The count is a single byte, so it holds at most 127 registers (254 bytes); 128 would wrap to
    // 0.
    pdu.append(static_cast<char>(values.size() * 2));
    for (quint16 v : values)
        appendWord(pdu, v);
    return pdu;
}

std::optional<RegisterSpan> registerSpanOf(QByteArrayView pdu)
{
    // Five bytes are the function and two words, which covers the reads at offsets 1 and 3 below.
    if (pdu.size() < 5)
        return std::nullopt;
    const quint8 f = functionOf(pdu);
    const quint16 first = wordAt(pdu, 1);
    switch (f) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0xA3:
        return RegisterSpan{first, wordAt(pdu, 3)};
    case 0x05: case 0x06: case 0xA6: case 0x55: case 200:
        return RegisterSpan{first, 1};
    case 0x33:
        // An SD-card block request: the low 16 bits of its 32-bit block number.
        return RegisterSpan{wordAt(pdu, 3), 1};
    case 0x67:
        // A programming record: the 16-bit address of its first data byte (after the page in a
        // 520-byte record).
        return RegisterSpan{pdu.size() == 517 ? wordAt(pdu, 3) : first, 1};
    default:
        return std::nullopt;
    }
}

QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ')).toUpper();
}

std::optional<QByteArray> fromHex(QStringView text)
{
    QString digits;
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // The range test comes first because toLatin1 cannot represent every QChar.
        if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return std::nullopt;
        digits.append(c);
    }
    // QByteArray::fromHex reports no errors, so bad text has to be caught before it. Empty text
    // passes and gives an empty array.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

} // namespace vz::sim
