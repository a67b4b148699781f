// The command register behaviour (pause, run, read-back, pause status bits) and the unit
// variants (firmware version, long range, old-map images).

#include "commandregister.h"
#include "pdu.h"
#include "registerimage.h"
#include "simtestsupport.h"
#include "unitvariant.h"

#include <gtest/gtest.h>

using namespace vz::sim;

namespace {

// Hands request PDUs directly to a SimUnit and checks the words it answers, with no front end or
// framing between. Each unit starts from a register image, and a CommandRegisterBehaviour attached
// to it makes the status word follow the command. Reading is part of the experiment: with a
// latency set, each status read counts. The last test applies variants to images alone, without a
// unit.
constexpr quint16 kCommand = 100;
constexpr quint16 kStatus = 113;

// A good reply for one register is 4 bytes: function, byte count and the word at offset 2. Any
// other length, such as a 2-byte exception, gives 0xDEAD, which no test here expects.
quint16 readOne(SimUnit &unit, quint16 reg)
{
    const QByteArray reply = unit.process(readRequestPdu(reg, 1)).pdu();
    return reply.size() == 4 ? wordAt(reply, 2) : 0xDEAD;
}

// A successful single-register write is answered with an echo of the request.
void write(SimUnit &unit, quint16 reg, quint16 value)
{
    EXPECT_EQ(unit.process(writeRequestPdu(reg, value)).pdu(), writeRequestPdu(reg, value));
}

// The status register must be set in the image, since the behaviour takes an unset one as absent.
RegisterImage transmitter()
{
    RegisterImage image;
    image.setValue(kCommand, 0);
    image.setValue(kStatus, 0);
    return image;
}

} // namespace

TEST(CommandRegister, PauseAndRunShowInTheStatusWordAndReadBack)
{
    SimUnit unit(1, transmitter());
    auto &command = unit.addBehaviour<CommandRegisterBehaviour>(unit);
    EXPECT_EQ(readOne(unit, kStatus), 0);
    write(unit, kCommand, 256);
    EXPECT_EQ(readOne(unit, kCommand), 256);
    EXPECT_EQ(readOne(unit, kStatus), 0x8000);
    EXPECT_TRUE(command.softwarePaused());
    write(unit, kCommand, 0);
    EXPECT_EQ(readOne(unit, kStatus), 0);

    // Hardware pause and calibration mode hold the unit paused whatever the command says.
    command.setHold(CommandRegisterBehaviour::Hold::Hardware);
    // The pause bit 0x8000 plus 0x4000 for hardware; calibration adds 0x2000 instead, giving
    // 0xA000.
    EXPECT_EQ(readOne(unit, kStatus), 0xC000);
    command.setHold(CommandRegisterBehaviour::Hold::Calibration);
    write(unit, kCommand, 0);
    EXPECT_EQ(readOne(unit, kStatus), 0xA000);
    command.setHold(CommandRegisterBehaviour::Hold::None);
    EXPECT_EQ(readOne(unit, kStatus), 0);
}

TEST(CommandRegister, TheStatusCanLagOrNeverFollow)
{
    SimUnit unit(1, transmitter());
    auto &command = unit.addBehaviour<CommandRegisterBehaviour>(unit);
    // Two status reads still show the old state; the third shows the pause.
    command.setLatency(2);
    write(unit, kCommand, 256);
    EXPECT_EQ(readOne(unit, kStatus), 0);
    EXPECT_EQ(readOne(unit, kStatus), 0);
    EXPECT_EQ(readOne(unit, kStatus), 0x8000);
    EXPECT_EQ(unit.process(readRequestPdu(110, 5)).pdu(), readReplyPdu({0, 0, 0, 0x8000, 0})) << "inside a block too";

    command.setLatency(0);
    command.setIgnoresCommands(true);
    // The write is still acknowledged, but the pause remains.
    write(unit, kCommand, 0);
    EXPECT_EQ(readOne(unit, kStatus), 0x8000);
}

TEST(CommandRegister, StartsPausedFromTheImageAndKeepsUnitsWithoutAStatusRegister)
{
    RegisterImage paused = transmitter();
    paused.setValue(kCommand, 256);
    SimUnit pausedUnit(1, paused);
    pausedUnit.addBehaviour<CommandRegisterBehaviour>(pausedUnit);
    // No write was needed: the image's command already counts.
    EXPECT_EQ(readOne(pausedUnit, kStatus), 0x8000);

    RegisterImage oldFirmware;
    oldFirmware.setValue(kCommand, 0);
    SimUnit old(1, oldFirmware);
    auto &command = old.addBehaviour<CommandRegisterBehaviour>(old);
    EXPECT_FALSE(command.hasStatusRegister());
    write(old, kCommand, 256);
    EXPECT_EQ(readOne(old, kCommand), 256);
    EXPECT_FALSE(old.image().isSet(kStatus));
}

TEST(UnitVariants, VersionAndLongRangeGoWhereTheMapKeepsThem)
{
    RegisterImage fresh;
    fresh.setValue(2, 0x0100);
    fresh.setValue(3, 580);
    // Version 552 replaces 580 in register 3, and long range sets bit 0x0002 in register 2: 0x0100
    // becomes 0x0102. In the old map both sit one register higher.
    UnitVariant{552, true}.applyTo(fresh);
    EXPECT_FALSE(usesOldMap(fresh));
    EXPECT_EQ(fresh.value(3), 552);
    EXPECT_EQ(fresh.value(2), 0x0102);

    QString error;
    auto old = RegisterImage::load(RegisterImage::defaultImageDir() + QStringLiteral("/") + oldMapFileName(0), &error);
    ASSERT_TRUE(old) << error.toStdString();
    EXPECT_TRUE(usesOldMap(*old));
    UnitVariant{320, true}.applyTo(*old);
    EXPECT_EQ(old->value(4), 320);
    EXPECT_EQ(old->value(3) & 0x0002, 0x0002);
    EXPECT_EQ(oldMapFileName(0), QStringLiteral("model00-oldmap.txt"));
}
