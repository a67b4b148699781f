/*
 * Simulates flashing a unit's firmware through one ProgrammingMode object shared by all the
 * behaviours, so an unlock sent to one address opens the record path at another. unitRequest
 * handles the unlock, sets m_unit and erases the memory; record then stores blocks until the last
 * one, when restart clears m_unit and begins the silent period. ProgrammingRecordShape tells the
 * serial framing how long a record is.
 */
#include "programmingmode.h"

#include "pdu.h"
#include "simulator.h"

#include "params/RegisterMap.h"

namespace vz::sim {

namespace {

constexpr int kStandardPdu = 515;  // function, address, 512 data bytes
constexpr int kTessaloPdu = 517;   // function, page, address, 512 data bytes
constexpr int kDataBytes = 512;

} // namespace

std::shared_ptr<ProgrammingMode> ProgrammingMode::addTo(Simulator &sim)
{
    auto mode = std::make_shared<ProgrammingMode>();
    mode->m_sim = &sim;
    // Runs before the record units are added and skips their addresses. Units added to the bus
    // later get no unlock behaviour.
    for (quint8 address : sim.bus().addresses()) {
        if (address != kStandardUnit && address != kTessaloUnit)
            sim.bus().unit(address)->addBehaviour<FlashUnlockBehaviour>(mode);
    }
    for (quint8 address : {kStandardUnit, kTessaloUnit})
        sim.bus().addUnit(address, RegisterImage{})->addBehaviour<ProgrammingRecordReceiver>(mode);
    sim.addSerialShape(std::make_shared<ProgrammingRecordShape>());
    return mode;
}

std::optional<Reply> ProgrammingMode::unitRequest(SimUnit &unit, const QByteArray &pdu)
{
    const quint8 address = unit.address();
    // An address not seen before starts at 0, which means not silent. A negative count is never
    // reduced, so it silences the unit for good.
    int &left = m_silentLeft[address];
    if (left != 0) {
        if (left > 0)
            --left;
        return Reply::silence();
    }
    if (functionOf(pdu) == kUnlockFunction) {
        if (pdu.size() != 5 || wordAt(pdu, 1) != kUnlockRegister || wordAt(pdu, 3) != vz::kFlashUnlockValue)
            return Reply::silence();
        // A new programming: the unit's memory is erased.
        m_unit = address;
        m_records.clear();
        m_memory.fill(char(0xFF));
        return Reply::pdu(pdu);
    }
    // Checked after the unlock, so a unit already in programming mode can be unlocked again and
    // start over.
    if (m_unit == address)
        return Reply::silence();
    return std::nullopt;
}

Reply ProgrammingMode::record(quint8 recordUnit, const QByteArray &pdu)
{
    const int expected = recordUnit == kTessaloUnit ? kTessaloPdu : kStandardPdu;
    if (!m_unit || functionOf(pdu) != kRecordFunction || pdu.size() != expected)
        return Reply::silence();
    SimUnit *unit = m_sim ? m_sim->bus().unit(*m_unit) : nullptr;
    if (!unit)
        return Reply::silence();
    // size() + 1 is the number of the record now arriving: with 3, two records are stored and the
    // third is dropped.
    if (m_silentFrom > 0 && m_records.size() + 1 >= m_silentFrom)
        return Reply::silence();

    m_records.append(pdu);
    bool last = false;
    int headBytes = 3;
    qint64 at = wordAt(pdu, 1);
    if (recordUnit == kTessaloUnit) {
        headBytes = 5;
        const quint16 page = wordAt(pdu, 1);
        const quint16 address = wordAt(pdu, 3);
        last = page == 0x0F0F && address == 0xFFFF;
        // Page 1, address 0x0200 gives 0x10200.
        at = qint64(page) * 0x10000 + address;
    } else {
        last = at == kTopBlock;
    }
    // The Tessalo end record is only a marker, so its data is not stored, while the standard last
    // record carries the real top block. Bytes beyond kMemoryBytes are left out.
    if (!last || recordUnit == kStandardUnit) {
        for (int k = 0; k < kDataBytes && at + k < kMemoryBytes; ++k)
            m_memory[at + k] = pdu[headBytes + k];
    }
    if (!last)
        return Reply::pdu(pdu.left(3));
    restart(*unit);
    return m_ackLast ? Reply::pdu(pdu.left(3)) : Reply::silence();
}

void ProgrammingMode::restart(SimUnit &unit)
{
    m_unit.reset();
    ++m_completed;
    m_silentLeft[unit.address()] = m_restartSilence;
    // Without the tag the image keeps its previous model and version.
    if (m_memory.mid(kIdentityAddress, 4) != "VZID")
        return;
    unit.image().setValue(vz::RegModelCode, wordAt(m_memory, kIdentityAddress + 4));
    unit.image().setValue(vz::RegSoftVersion, wordAt(m_memory, kIdentityAddress + 6));
}

FrameShape::Measure ProgrammingRecordShape::measure(QByteArrayView bytes) const
{
    if (bytes.size() < 2)
        return {Fit::NeedMore};
    const quint8 unit = static_cast<quint8>(bytes[0]);
    if (static_cast<quint8>(bytes[1]) != ProgrammingMode::kRecordFunction
        || (unit != ProgrammingMode::kStandardUnit && unit != ProgrammingMode::kTessaloUnit))
        return {Fit::NotMine};
    // The extra 3 bytes are the unit address and the two CRC bytes.
    const qsizetype length = unit == ProgrammingMode::kTessaloUnit ? kTessaloPdu + 3 : kStandardPdu + 3;
    return bytes.size() >= length ? Measure{Fit::Complete, length} : Measure{Fit::NeedMore};
}

} // namespace vz::sim
