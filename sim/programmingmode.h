#pragma once

#include "behaviour.h"
#include "frameshape.h"
#include "simunit.h"

#include <QList>
#include <QMap>

#include <memory>
#include <optional>

namespace vz::sim {

class Simulator;

// Firmware programming as the instruments take it.
//
// The flash unlock (function 0x55, register 0xFE00, the unlock key) to a unit is echoed and puts
// that unit in programming mode: from then on it answers no register request. Programming
// records come to the fixed addresses 253 (518-byte records: 16-bit address) and 254 (520-byte
// Tessalo records: 16-bit page, 16-bit address), whatever the unit's own address. While a unit
// is in programming mode each intact record is stored into its memory and acknowledged with 6
// bytes: the record's first four bytes and their CRC. A record with a bad CRC is dropped by the
// framing, and a record while no unit is in programming mode is not answered.
//
// The last record (a 518-byte record at 0xFE00, the top block; or the Tessalo end record, page
// 0x0F0F address 0xFFFF) is stored and not answered: the unit restarts. It leaves programming
// mode, is silent for the next restartSilence requests, and when its memory holds an identity
// block at 0x1200 ("VZID", the model code and the version x 100, each 16 bits high byte first)
// it reports that model (register 5) and version (register 3). A programming that stops before
// its last record leaves the unit in programming mode.
class ProgrammingMode
{
public:
    static constexpr quint8 kStandardUnit = 253;
    static constexpr quint8 kTessaloUnit = 254;
    static constexpr quint8 kRecordFunction = 0x67;
    static constexpr quint8 kUnlockFunction = 0x55;
    static constexpr quint16 kUnlockRegister = 0xFE00;
    static constexpr quint16 kTopBlock = 0xFE00;
    static constexpr int kIdentityAddress = 0x1200;
    static constexpr int kMemoryBytes = 0x20000;  // 128 KiB: page 0 and page 1

    // Puts programming on the simulator: the unlock on every unit now on the bus, units 253 and
    // 254 for the records, and the frame shape of records on serial lines.
    static std::shared_ptr<ProgrammingMode> addTo(Simulator &sim);

    // The last record is acknowledged like the others (a unit that does not restart at once).
    void setAcknowledgesLast(bool on) { m_ackLast = on; }
    // The unit goes silent from the n-th record of a programming on (1: the first; 0: never):
    // that record and the later ones are neither stored nor acknowledged, and the unit stays in
    // programming mode, as one whose power or line fails half-way.
    void setSilentFromRecord(int n) { m_silentFrom = n; }
    // Requests left unanswered after the restart (default 2).
    void setRestartSilence(int requests) { m_restartSilence = requests; }

    // The unit in programming mode, if any.
    std::optional<quint8> programmingUnit() const { return m_unit; }
    // Intact records taken since the last unlock, as PDUs (function, address, data).
    const QList<QByteArray> &records() const { return m_records; }
    // The unit's memory as the records of the last programming wrote it (0xFF elsewhere).
    const QByteArray &memory() const { return m_memory; }
    // Programmings that ended with their last record (restarts).
    int completed() const { return m_completed; }

    // The behaviours' side.
    std::optional<Reply> unitRequest(SimUnit &unit, const QByteArray &pdu);
    Reply record(quint8 recordUnit, const QByteArray &pdu);

private:
    void restart(SimUnit &unit);

    Simulator *m_sim = nullptr;
    std::optional<quint8> m_unit;
    QList<QByteArray> m_records;
    QByteArray m_memory = QByteArray(kMemoryBytes, char(0xFF));
    QMap<quint8, int> m_silentLeft;
    int m_restartSilence = 2;
    int m_completed = 0;
    int m_silentFrom = 0;
    bool m_ackLast = false;
};

// On an instrument unit: the unlock, and silence while in programming mode or restarting.
class FlashUnlockBehaviour : public Behaviour
{
public:
    explicit FlashUnlockBehaviour(std::shared_ptr<ProgrammingMode> mode) : m_mode(std::move(mode)) {}
    QString name() const override { return QStringLiteral("flash-unlock"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override { return m_mode->unitRequest(unit, pdu); }

private:
    std::shared_ptr<ProgrammingMode> m_mode;
};

// On units 253 and 254: programming records; nothing else is answered.
class ProgrammingRecordReceiver : public Behaviour
{
public:
    explicit ProgrammingRecordReceiver(std::shared_ptr<ProgrammingMode> mode) : m_mode(std::move(mode)) {}
    QString name() const override { return QStringLiteral("programming-record-receiver"); }
    std::optional<Reply> onPdu(SimUnit &unit, const QByteArray &pdu) override { return m_mode->record(unit.address(), pdu); }

private:
    std::shared_ptr<ProgrammingMode> m_mode;
};

// Programming records on a serial line: function 0x67 after unit 253 is a 518-byte frame, after
// unit 254 a 520-byte frame, CRC included.
class ProgrammingRecordShape : public RtuShape
{
public:
    QString name() const override { return QStringLiteral("programming-record"); }
    Measure measure(QByteArrayView bytes) const override;
    bool intactAtGap(QByteArrayView) const override { return false; }
};

} // namespace vz::sim
