#pragma once

#include "behaviour.h"
#include "simunit.h"

#include <QList>

namespace vz::sim {

// The mapping command register (517) of a guided-wave radar unit (model 11): cable-length
// calibration (32), digital cal mounting (2) and digitising.
//
// A write whose word has bit 6 set starts digitising: the register keeps the word written
// until `setDigitiseReads(n)` further reads of it have been answered, then bit 6 clears and
// bit 13 (bit D) shows the outcome (`setDigitiseSucceeds`). n < 0: digitising never ends.
// Every word written to 517 is kept in `commands()`. `setSilentFromRead(k)`: from the k-th
// read of 517 after the digitising start on, reads of it get no reply (a unit that stops
// answering near the end).
class TdrCommandBehaviour : public Behaviour
{
public:
    QString name() const override { return QStringLiteral("tdr-command"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    void setDigitiseReads(int reads) { m_digitiseReads = reads; }
    void setDigitiseSucceeds(bool succeeds) { m_succeeds = succeeds; }
    void setSilentFromRead(int read) { m_silentFrom = read; }
    // Back to the start state: not digitising, no commands seen, settings kept.
    void restart()
    {
        m_commands.clear();
        m_digitising = false;
        m_reads = 0;
    }

    const QList<quint16> &commands() const { return m_commands; }
    bool digitising() const { return m_digitising; }
    // Reads of 517 answered since the last digitising start.
    int readsSinceStart() const { return m_reads; }

private:
    QList<quint16> m_commands;
    int m_digitiseReads = 3;
    bool m_succeeds = true;
    int m_silentFrom = -1;
    bool m_digitising = false;
    int m_reads = 0;
};

// The calibration of a point-level switch (models 20 to 26): writing 4096 to the command
// register starts it; the status register then reads 2 (busy) for `setBusyReads(n)` reads
// (n < 0: for ever), then the result word (`setResultWord`, e.g. bit 11 "B" for a successful
// cal mounting, bit 13 "D" for a successful probe calibration). Before a start the status
// register reads what the image holds. `setSilentFromRead(k)`: from the k-th status read after a
// start on, status reads get no reply.
class SwitchCalibrationBehaviour : public Behaviour
{
public:
    SwitchCalibrationBehaviour(quint16 commandRegister, quint16 statusRegister)
        : m_command(commandRegister)
        , m_status(statusRegister)
    {
    }

    QString name() const override { return QStringLiteral("switch-calibration"); }
    Verdict onRead(SimUnit &unit, quint16 first, QVector<quint16> &values) override;
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    void setBusyReads(int reads) { m_busyReads = reads; }
    void setResultWord(quint16 word) { m_result = word; }
    void setSilentFromRead(int read) { m_silentFrom = read; }

    int starts() const { return m_starts; }
    // Reads of the status register since the last start.
    int statusReads() const { return m_reads; }

private:
    quint16 m_command;
    quint16 m_status;
    int m_busyReads = 2;
    quint16 m_result = 0;
    int m_silentFrom = -1;
    int m_starts = 0;
    int m_reads = 0;
    bool m_running = false;
};

// The speed byte of a point-level switch: the low byte of its speed register 66, written by the
// switch set-up window as a speed index 0 to 5.
inline constexpr quint16 kSwitchSpeedByte = 81;

// The byte parameters of a point-level switch are bytes of its registers, and the unit keeps each
// as one value: a single write of the byte address changes the byte in its register, which the
// block read reads (byte address 63, VibratePower, is the low byte of register 57; 463, a remote
// unit's, the low byte of sensor register 457), and a write of a register 60 to 68 changes the
// byte addresses 69 to 86 that it holds.
class SwitchByteParameterBehaviour : public Behaviour
{
public:
    QString name() const override { return QStringLiteral("switch-byte-parameters"); }
    Verdict onWrite(SimUnit &unit, quint16 address, quint16 &value) override;

    static constexpr quint16 kFirstAmpByte = 51;     // the amplifier block's bytes: 51 to 86
    static constexpr quint16 kLastAmpByte = 86;
    static constexpr quint16 kFirstHeldByte = 69;    // held by registers 60 to 68
    static constexpr quint16 kFirstSensorByte = 451;  // a remote unit's sensor bytes (word 52 aside)
    static constexpr quint16 kLastSensorByte = 465;
    static constexpr quint16 kSensorWord52Low = 482;
    static constexpr quint16 kSensorWord52High = 483;
};

} // namespace vz::sim
