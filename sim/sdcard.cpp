/*
 * Plays an SD card and the probes that share its serial line. SdCard turns a text image into
 * fixed-size blocks, and SdCardBehaviour answers two kinds of request from them: the contents of a
 * block, and the registers that tell the last block. ProbeFrameShape recognises, decodes and
 * builds the probes' own frames; ProbeChatter sends such frames on a timer through a PtyFrontEnd,
 * without any request.
 */
#include "sdcard.h"

#include "crc16.h"
#include "pdu.h"
#include "ptyfrontend.h"
#include "simulator.h"

#include <QFile>
#include <QRegularExpression>

namespace vz::sim {

namespace {

QByteArray erasedBlock()
{
    return QByteArray(SdCard::kBlockBytes, char(0xFF));
}

// "d/m/yy h:m:s" as its six numbers in the order given; each 0 to 255, not checked further.
std::optional<std::array<int, 6>> stampOf(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)/(\\d+)/(\\d+)\\s+(\\d+):(\\d+):(\\d+)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    std::array<int, 6> v{};
    for (int i = 0; i < 6; ++i) {
        v[size_t(i)] = m.captured(i + 1).toInt();
        if (v[size_t(i)] > 255)
            return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<SdCard> SdCard::parse(const QString &text, QString *error)
{
    SdCard card;
    QByteArray current;
    // Pads the open block with 0xFF and stores it. With nothing collected it does nothing, so a
    // "block" line at the start or right after a full block adds no empty block.
    const auto closeBlock = [&] {
        if (current.isEmpty())
            return;
        current.append(QByteArray(kBlockBytes - current.size(), char(0xFF)));
        card.m_blocks.append(current);
        current.clear();
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const auto fail = [&](const QString &why) {
            if (error)
                *error = QStringLiteral("card image line %1: %2").arg(i + 1).arg(why);
            return std::nullopt;
        };
        if (line == QLatin1String("block")) {
            closeBlock();
            continue;
        }
        if (line == QLatin1String("erased")) {
            // Stores a partly filled block first, so that the blocks keep the order of the text.
            closeBlock();
            card.m_blocks.append(erasedBlock());
            continue;
        }
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() < 4)
            return fail(QStringLiteral("want stamp, probe, counter, raws[, comment]"));
        const auto stamp = stampOf(fields[0]);
        if (!stamp)
            return fail(QStringLiteral("stamp '%1' is not d/m/yy h:m:s (0..255 each)").arg(fields[0].trimmed()));
        bool okProbe = false;
        bool okCounter = false;
        const uint probe = fields[1].trimmed().toUInt(&okProbe);
        const uint counter = fields[2].trimmed().toUInt(&okCounter);
        if (!okProbe || probe > 255 || !okCounter || counter > 255)
            return fail(QStringLiteral("probe and counter must be 0..255"));
        QStringList raws = fields[3].simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // An F before the values selects the frame form, which has one value fewer.
        const bool frameRecord = !raws.isEmpty() && raws.first() == QLatin1String("F");
        if (frameRecord)
            raws.removeFirst();
        if (raws.size() != (frameRecord ? 6 : 7))
            return fail(frameRecord ? QStringLiteral("a frame record has six values after F")
                                    : QStringLiteral("a seven-value record has seven values"));
        const auto &[day, month, year, hour, minute, second] = *stamp;
        QByteArray record;
        // The card's byte order differs from the text's: "5/3/24 14:30:10" with probe 1 and
        // counter 7 is stored as 3, 24, 14, 5, 10, 30, 1, 7.
        for (int b : {month, year, hour, day, second, minute, int(probe), int(counter)})
            record.append(char(quint8(b)));
        if (frameRecord) {
            // These two bytes take the place of the seventh value, so both forms come to 22 bytes:
            // 8 of header and 14 of data.
            record.append(char(ProbeFrameShape::Marker));
            record.append(char(0));
        }
        for (const QString &raw : std::as_const(raws)) {
            bool ok = false;
            const uint v = raw.toUInt(&ok);
            if (!ok || v > 65535)
                return fail(QStringLiteral("value '%1' is not 0..65535").arg(raw));
            appendWord(record, quint16(v));
        }
        current.append(record);
        // A full block is closed at once, and the next record starts a new one without a "block"
        // line.
        if (current.size() == kRecordsPerBlock * kRecordBytes)
            closeBlock();
    }
    closeBlock();
    return card;
}

std::optional<SdCard> SdCard::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot read card image %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parse(QString::fromUtf8(file.readAll()), error);
}

QByteArray SdCard::block(qint64 n) const
{
    // Blocks count from 1. Block 0 and those past the end read as erased instead of failing.
    if (n < 1 || n > m_blocks.size())
        return erasedBlock();
    return m_blocks.at(qsizetype(n - 1));
}

void SdCard::appendBlock(const QByteArray &bytes)
{
    // The last argument makes leftJustified() cut longer input as well as pad shorter, so each
    // stored block has the same size.
    m_blocks.append(bytes.leftJustified(kBlockBytes, char(0xFF), true));
}

std::optional<Reply> SdCardBehaviour::onPdu(SimUnit &, const QByteArray &pdu)
{
    // Both requests are a function code and two words, five bytes in all.
    if (pdu.size() != 5)
        return std::nullopt;
    const quint8 f = functionOf(pdu);
    if (f == BlockRead) {
        // The block number is 32 bits with the high word first: words 1 and 2 mean block 65538.
        const quint32 n = (quint32(wordAt(pdu, 1)) << 16) | wordAt(pdu, 3);
        QByteArray reply;
        reply.append(char(BlockRead));
        reply.append(char(0)); // 512 bytes do not fit the count byte
        reply.append(m_card.block(n));
        return Reply::pdu(reply);
    }
    if (f == LinkRead) {
        const quint16 first = wordAt(pdu, 1);
        const quint16 count = wordAt(pdu, 3);
        // The sum is computed as int, so a large first cannot wrap past the test.
        if (first < LastBlockHigh || count < 1 || first + count > LastBlockLow + 1)
            return std::nullopt;
        const quint32 last = quint32(m_card.blockCount());
        // m_words, when set, replaces the real count. Otherwise the split is by 65535, not 65536:
        // 70000 blocks give high 1 and low 4465.
        const quint16 high = m_words ? m_words->first : quint16(last / 65535);
        const quint16 low = m_words ? m_words->second : quint16(last % 65535);
        QByteArray reply;
        reply.append(char(LinkRead));
        reply.append(char(count * 2));
        for (quint16 r = first; r < first + count; ++r)
            appendWord(reply, r == LastBlockHigh ? high : low);
        return Reply::pdu(reply);
    }
    return std::nullopt;
}

FrameShape::Measure ProbeFrameShape::measure(QByteArrayView bytes) const
{
    // Each byte is judged as soon as it is there, so foreign traffic is turned down before a whole
    // frame has come in. The first byte is the probe's number and may be anything; the CRC is left
    // to intact().
    if (bytes.size() >= 2 && quint8(bytes[1]) != Marker)
        return {Fit::NotMine};
    if (bytes.size() >= 3 && quint8(bytes[2]) != Length)
        return {Fit::NotMine};
    if (bytes.size() < FrameBytes)
        return {Fit::NeedMore};
    return {Fit::Complete, FrameBytes};
}

bool ProbeFrameShape::intact(QByteArrayView frame) const
{
    return frame.size() == FrameBytes && crcMatches(frame);
}

bool ProbeFrameShape::decode(QByteArrayView frame, Request &request) const
{
    // Also guarantees the length that the indexing below relies on.
    if (!intact(frame))
        return false;
    request.shape = this;
    request.frame = frame.toByteArray();
    request.unit = quint8(frame[0]);
    // The three bytes left out are the probe number in front and the CRC at the end.
    request.pdu = frame.sliced(1, FrameBytes - 3).toByteArray();
    return true;
}

QByteArray ProbeFrameShape::frame(quint8 probe, const std::array<quint16, 7> &values)
{
    QByteArray f;
    f.append(char(probe));
    f.append(char(Marker));
    f.append(char(Length));
    for (quint16 v : values)
        appendWord(f, v);
    // Must come last, as the CRC covers all bytes before it.
    appendCrc(f);
    return f;
}

void ProbeFrameShape::addTo(Simulator &sim)
{
    // Looks the shape up by name, so calling this again for the same simulator adds no second one.
    for (const auto &shape : sim.serialShapes()) {
        if (shape->name() == QLatin1String("probe"))
            return;
    }
    sim.addSerialShape(std::make_shared<ProbeFrameShape>());
}

ProbeChatter::ProbeChatter(PtyFrontEnd &pty, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_pty(pty)
{
    // An interval of 0 would make the timer fire on every pass of the event loop.
    m_timer.setInterval(qMax(1, intervalMs));
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Counts before sending, so consecutive frames differ in their first value while the other
        // six stay fixed. m_pty is only referred to and must outlive this object.
        ++m_count;
        m_pty.send(ProbeFrameShape::frame(1, {m_count, 1000, 1100, 1200, 1300, 2000, 3000}));
    });
    m_timer.start();
}

} // namespace vz::sim
