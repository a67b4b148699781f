#pragma once

#include "behaviour.h"
#include "frameshape.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace vz::sim {

class PtyFrontEnd;
class Simulator;

// The probe logger's SD card: blocks of 512 bytes, numbered from 1, each holding 23 records of
// 22 bytes (bytes 506 to 511 are left erased). A record: month, two-digit year, hour, day,
// second, minute, probe ID, record counter, then seven 16-bit values high byte first; a frame
// record holds 93 at byte 8, a byte not used, and six values from byte 10.
//
// Card image text (sim/sdcard/series.txt), one record per line, '#' starts a comment:
//   d/m/yy h:m:s, probe, counter, raws[, comment]
//     raws: seven numbers (a seven-value record) or "F" and six numbers (a frame record);
//     the stamp's numbers are stored as written (0 to 255), so stamps out of range can be made.
//   block     the next record starts a new block
//   erased    a whole block of erased bytes (255)
// Records fill the blocks in turn; the rest of a block is erased.
class SdCard
{
public:
    static constexpr int kBlockBytes = 512;
    static constexpr int kRecordBytes = 22;
    static constexpr int kRecordsPerBlock = 23;

    static std::optional<SdCard> parse(const QString &text, QString *error);
    static std::optional<SdCard> load(const QString &path, QString *error);

    // Number of the last written block (the blocks are 1 to blockCount()).
    qint32 blockCount() const { return qint32(m_blocks.size()); }
    // Block n; blocks 0 and beyond the last read erased.
    QByteArray block(qint64 n) const;
    void appendBlock(const QByteArray &bytes);

private:
    QList<QByteArray> m_blocks;
};

// Unit 1 as the probe logger: function 0x33 with a 32-bit block number (bytes 1 to 4 of the
// PDU) answers 0x33, a count byte of 0 and the block's 512 bytes (517 bytes on the wire); a
// function-0xA3 read of registers 26 and 27 answers the last block number as
// register 26 x 65535 + register 27. Other requests go on to the unit's other behaviours.
class SdCardBehaviour : public Behaviour
{
public:
    static constexpr quint8 BlockRead = 0x33;
    static constexpr quint8 LinkRead = 0xA3;
    static constexpr quint16 LastBlockHigh = 26;
    static constexpr quint16 LastBlockLow = 27;

    explicit SdCardBehaviour(SdCard card) : m_card(std::move(card)) {}
    QString name() const override { return QStringLiteral("sd-card"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override;

    SdCard &card() { return m_card; }
    // Registers 26 and 27 as given, in place of the card's last block (the join's edge cases).
    void setLastBlockWords(quint16 high, quint16 low) { m_words = {high, low}; }

private:
    SdCard m_card;
    std::optional<std::pair<quint16, quint16>> m_words;
};

// The probes' live frame on a serial line: probe ID, 93, 14, seven values high byte first,
// CRC-16/MODBUS low byte first (19 bytes). Frames the program sends in place of the probes are
// logged as requests ("probe frame") and never answered; a frame whose CRC fails is discarded
// like any damaged frame.
class ProbeFrameShape : public FrameShape
{
public:
    static constexpr quint8 Marker = 93;
    static constexpr quint8 Length = 14;
    static constexpr int FrameBytes = 19;

    QString name() const override { return QStringLiteral("probe"); }
    Measure measure(QByteArrayView bytes) const override;
    bool intact(QByteArrayView frame) const override;
    bool decode(QByteArrayView frame, Request &request) const override;
    QByteArray encode(const Request &, const QByteArray &) const override { return {}; }

    // A frame of probe `probe` with the seven values given.
    static QByteArray frame(quint8 probe, const std::array<quint16, 7> &values);
    // Lets the serial lines of `sim` carry probe frames to the sink.
    static void addTo(Simulator &sim);
};

// An idle probe that talks on the line: a frame of probe 1 every `intervalMs`.
class ProbeChatter : public QObject
{
    Q_OBJECT
public:
    ProbeChatter(PtyFrontEnd &pty, int intervalMs, QObject *parent = nullptr);

private:
    PtyFrontEnd &m_pty;
    QTimer m_timer;
    quint16 m_count = 0;
};

} // namespace vz::sim
