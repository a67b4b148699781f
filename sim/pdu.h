#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVector>

#include <optional>

namespace vz::sim {

// Modbus function codes and exception codes the simulator itself knows.
namespace fc {
constexpr quint8 ReadHolding = 0x03;
constexpr quint8 WriteSingle = 0x06;
constexpr quint8 ExceptionFlag = 0x80;
} // namespace fc

namespace exc {
constexpr quint8 IllegalFunction = 0x01;
constexpr quint8 IllegalAddress = 0x02;
constexpr quint8 IllegalValue = 0x03;
constexpr quint8 DeviceFailure = 0x04;
} // namespace exc

// A PDU is function code + data, without unit address, check code or MBAP header.
quint8 functionOf(QByteArrayView pdu);
quint16 wordAt(QByteArrayView bytes, qsizetype offset); // big-endian
void appendWord(QByteArray &bytes, quint16 value);     // big-endian

QByteArray exceptionPdu(quint8 function, quint8 code);
QByteArray readRequestPdu(quint16 first, quint16 count);
QByteArray writeRequestPdu(quint16 address, quint16 value);
QByteArray readReplyPdu(const QVector<quint16> &values);

// The register range a request touches, for the request layouts whose first data
// word is a register address: functions 1 to 6 and the link-modem forms 0xA3/0xA6.
// Reads (1 to 4, 0xA3) cover `count` registers; single writes and the flash unlock (0x55)
// cover one; a programming record (0x67) covers the address of its first data byte.
struct RegisterSpan {
    quint16 first = 0;
    quint16 count = 0;
};
std::optional<RegisterSpan> registerSpanOf(QByteArrayView pdu);

// "01 03 00 00" style, used by logs and test messages.
QString hex(QByteArrayView bytes);
// Parses "01 03 00 00" or "01030000"; whitespace ignored. Empty optional on bad text.
std::optional<QByteArray> fromHex(QStringView text);

} // namespace vz::sim
