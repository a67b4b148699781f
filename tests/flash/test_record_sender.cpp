// The record sender end to end: a real serial port on a pty against the simulator's programming
// mode. The unit answers at device ID 12; records go to unit 253 (254 for Tessalo records).
// Reply waits run on the virtual clock.

#include "TestPaths.h"
#include "ExchangeTestSupport.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "flash/ProgFile.h"
#include "flash/RecordSender.h"
#include "platform/ports/CommPort.h"
#include "programmingmode.h"
#include "ptyfrontend.h"
#include "simulator.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vz;
using vz::sim::Fault;
using vz::test::hex;

namespace {

QString firmware(const QString& name)
{
    return vzTestPath(VZ_FIRMWARE_DATA "/") + name;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The unit's memory as the file's records, applied in order, leave it.
QByteArray memoryOf(const QByteArray& file, int recordSize)
{
    QByteArray memory(sim::ProgrammingMode::kMemoryBytes, char(0xFF));
    for (const QByteArray& r : flash::SplitRecords(file, recordSize)) {
        const bool tessalo = recordSize == flash::kTessaloRecordBytes;
        const int page = tessalo ? MakeWord(uint8_t(r[2]), uint8_t(r[3])) : 0;
        const int address = tessalo ? MakeWord(uint8_t(r[4]), uint8_t(r[5])) : MakeWord(uint8_t(r[2]), uint8_t(r[3]));
        if (page == flash::kEndRecordPage)
            continue;
        memory.replace(page * 0x10000 + address, 512, r.mid(tessalo ? 6 : 4, 512));
    }
    return memory;
}

class RecordSender : public test::CoreFixture {
protected:
    void SetUp() override
    {
        // A reply crosses the pty in real time. The grace is what a silent unit costs; a stalled
        // process stops the simulator too, so the wait goes on while the line still holds the
        // request or its acknowledgement.
        clock.setRealGraceMs(300);
        clock.setPeerBusy([this] { return pty.isBusy(); });
        sim::RegisterImage image;
        for (quint16 r = 0; r <= 6; ++r)
            image.setValue(r, 0);
        image.setValue(3, 570);  // version 5.70
        image.setValue(5, 1);    // model 1
        image.setValue(100, 0);
        unit = sim.bus().addUnit(12, image);
        mode = sim::ProgrammingMode::addTo(sim);
        QString error;
        ASSERT_TRUE(pty.open(&error)) << error.toStdString();
        port.setPortName(pty.slavePath());
        ASSERT_TRUE(port.setSettings("19200,N,8,1"));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
        core().gbyResponseTime = 1;
        UpdateReplyTimeout();
        shell().gbyCommType = 0;
        shell().glDeviceID = 12;
    }
    void TearDown() override { port.close(); }

    QStringList wire() const { return test::wireFrames(sim.log()); }
    QStringList replies() const
    {
        QStringList out;
        for (const sim::LogEntry& e : sim.log().replies())
            out << hex(e.frame);
        return out;
    }

    test::ScopedVirtualClock clock;
    test::ScopedPrompts prompts;
    test::ScopedConnection connection;
    sim::Simulator sim;
    sim::PtyFrontEnd pty{sim};
    CommPort port;
    sim::SimUnit* unit = nullptr;
    std::shared_ptr<sim::ProgrammingMode> mode;
};

}  // namespace

TEST_F(RecordSender, UnlockRecordsAndTheRestartWithTheNewIdentity)
{
    const QString path = firmware("ZAV_PRTv0581.pga");
    const QByteArray file = readAll(path);
    const QList<QByteArray> records = flash::SplitRecords(file, 518);
    ASSERT_EQ(records.size(), 6);

    const qint64 start = clock.nowMs();
    EXPECT_EQ(flash::flash(path), std::optional<bool>(true));
    // The 100 ms pause before the first record; acknowledged records wait only for their
    // acknowledgements; the last one waits out both passes: the record leaving the port at
    // 19200 baud (270 ms), the reply wait (100 ms + 6 bytes) and the exchange's 200 ms pause.
    EXPECT_EQ(clock.nowMs() - start, 100 + 2 * (270 + 106 + 200));

    // The unlock to the unit's own ID, then every record unchanged; the last one goes
    // unanswered, so the exchange sends it a second time.
    QStringList expected{"0C 55 FE 00 E7 1D B6 CA"};
    for (const QByteArray& r : records)
        expected << hex(r);
    expected << hex(records.last());
    EXPECT_EQ(wire(), expected);
    const QStringList answers = replies();
    ASSERT_EQ(answers.size(), 6) << "the unlock's echo and five acknowledgements";
    EXPECT_EQ(answers[0], "0C 55 FE 00 E7 1D B6 CA");
    EXPECT_EQ(answers[3], "FD 67 30 00 94 57") << "the record at 3000: its first four bytes and their CRC";

    EXPECT_EQ(status.history(kPanelStatus).first(), "Flashing device ID: 012...");
    EXPECT_EQ(mode->memory(), memoryOf(file, 518));
    EXPECT_EQ(mode->records().size(), 6);
    EXPECT_EQ(mode->completed(), 1);

    // The unit restarted (silent for two requests) and reports the image's identity block.
    ASSERT_TRUE(ReadRegistersRetry(12, 1, 5, 3, GetRetryWait()));
    EXPECT_EQ(MakeWord(core().gbyRxBuf[7], core().gbyRxBuf[8]), 581) << "register 3: version x 100";
    EXPECT_EQ(MakeWord(core().gbyRxBuf[11], core().gbyRxBuf[12]), 0) << "register 5: model";
}

TEST_F(RecordSender, AnUnansweredRecordEndsThePassAndANewPassStartsAtRecordOne)
{
    const QString path = firmware("ZAV_PRTv0581.pga");
    const QList<QByteArray> records = flash::SplitRecords(readAll(path), 518);
    // Record 3 of 6 (at 3000) draws no acknowledgement either time it is sent: a unit that
    // did not take it, or one that stored it and whose acknowledgements were lost.
    for (const Fault& fault : {Fault::silence(), Fault::lost()}) {
        const char* kind = fault.kind == Fault::Kind::Silence ? "silence" : "lost";
        sim.log().clear();
        status.clear();
        sim.faults().add(Fault(fault).at(0x3000).onFunction(0x67).count(2));
        prompts.expectMessage(Prompts::Yes, "Do you want to Try Flashing again ?", "Programming Error?");

        EXPECT_EQ(flash::flash(path), std::optional<bool>(true)) << kind;
        prompts.checkAllUsed();
        EXPECT_EQ(prompts.shown().back().buttons, Prompts::YesNo);
        EXPECT_EQ(prompts.shown().back().icon, Prompts::Exclamation);

        QStringList expected{"0C 55 FE 00 E7 1D B6 CA", hex(records[0]), hex(records[1]), hex(records[2]), hex(records[2])};
        for (const QByteArray& r : records)
            expected << hex(r);  // no new unlock
        expected << hex(records.last());
        EXPECT_EQ(wire(), expected) << kind;
        EXPECT_EQ(status.history(kPanelStatus).count("Flashing device ID: 012..."), 2) << kind;
        EXPECT_EQ(mode->memory(), memoryOf(readAll(path), 518)) << kind;
        // The unit restarted; let its two silent requests pass before the next round.
        EXPECT_TRUE(ReadRegistersRetry(12, 1, 5, 3, GetRetryWait())) << kind;
    }
    EXPECT_EQ(mode->completed(), 2);
}

TEST_F(RecordSender, AnUnansweredUnlockOffersAbortRetryIgnore)
{
    const QString path = firmware("ZAV_PRTv0581.pga");
    sim.faults().add(Fault::silence().onFunction(0x55).count(4));

    // Retry sends the same request again; Abort ends with no result and no record sent.
    prompts.expectMessage(Prompts::Retry, "Do you want to Try again ?", "Flash Unlock Error?");
    prompts.expectMessage(Prompts::Abort, "Do you want to Try again ?", "Flash Unlock Error?");
    const flash::FlashResult abandoned = flash::flashFile(path);
    EXPECT_EQ(abandoned.outcome, std::nullopt);
    EXPECT_FALSE(abandoned.nothingSent) << "the unlock went out";
    prompts.checkAllUsed();
    EXPECT_EQ(prompts.shown()[0].buttons, Prompts::AbortRetryIgnore);
    EXPECT_EQ(prompts.shown()[0].defaultButton, 2) << "Retry";
    EXPECT_EQ(wire(), QStringList(4, "0C 55 FE 00 E7 1D B6 CA")) << "two passes of each exchange";
    EXPECT_FALSE(mode->programmingUnit());

    // Ignore asks once more; OK goes on without the unlock, and a unit that was not unlocked
    // answers no record: the pass fails at record 1.
    sim.log().clear();
    sim.faults().clear();
    sim.faults().add(Fault::silence().onFunction(0x55));
    prompts.expectMessage(Prompts::Ignore, "Do you want to Try again ?");
    prompts.expectMessage(Prompts::OK, "You have selecte to Proceed without unlocking Flash, Select OK to Proceed",
                          "Confirm Flashing?");
    prompts.expectMessage(Prompts::No, "Do you want to Try Flashing again ?");
    EXPECT_EQ(flash::flash(path), std::optional<bool>(false));
    prompts.checkAllUsed();
    EXPECT_EQ(prompts.shown()[3].defaultButton, 2) << "Cancel";
    EXPECT_EQ(wire().size(), 2 + 2) << "the unlock twice, record 1 twice";
}

TEST_F(RecordSender, AnInterruptedProgrammingLeavesTheUnitInProgrammingMode)
{
    const QString path = firmware("ZAV_PRTv0581.pga");
    sim.faults().add(Fault::silence().at(0x3000).onFunction(0x67).count(2));
    prompts.expectMessage(Prompts::No, "Do you want to Try Flashing again ?");
    EXPECT_EQ(flash::flash(path), std::optional<bool>(false));
    prompts.checkAllUsed();
    EXPECT_EQ(mode->programmingUnit(), std::optional<quint8>(12));
    EXPECT_FALSE(ReadRegisters(12, 1, 5)) << "register requests go unanswered in programming mode";
}

TEST_F(RecordSender, AnAcknowledgedLastRecordIsNoSuccess)
{
    mode->setAcknowledgesLast(true);
    prompts.expectMessage(Prompts::No, "Do you want to Try Flashing again ?");
    EXPECT_EQ(flash::flash(firmware("ZAV_PRTv0581.pga")), std::nullopt);
    prompts.checkAllUsed();
}

TEST_F(RecordSender, TessaloRecordsGoToUnit254AndEndWithTheEndRecord)
{
    const QString path = firmware("ZAV_TWQv0590.pga");
    const QByteArray file = readAll(path);
    EXPECT_EQ(flash::flash(path), std::optional<bool>(true));
    EXPECT_EQ(mode->memory(), memoryOf(file, 520));
    EXPECT_EQ(mode->records().size(), 4);
    EXPECT_EQ(replies().size(), 4) << "the unlock and three records; the end record is not answered";
    EXPECT_EQ(replies()[1].left(11), "FE 67 00 00");
}

TEST_F(RecordSender, TheModelChangeUsesItsOwnTexts)
{
    const QString path = firmware("ZAV_PRTv0581.pga");
    sim.faults().add(Fault::silence().onFunction(0x55).count(2));
    prompts.expectMessage(Prompts::Ignore, "Do you want to Try again ?", "Change Model Error?");
    prompts.expectMessage(Prompts::Cancel, "You have selecte to Proceed, Select OK to Proceed", "Confirm?");
    EXPECT_EQ(flash::ChangeModelFromFile(path), std::nullopt);
    prompts.checkAllUsed();

    sim.faults().add(Fault::lost().at(0x8000).onFunction(0x67).count(2));
    prompts.expectMessage(Prompts::No, "Do you want to Try Programming again ?", "Programming Error?");
    EXPECT_EQ(flash::ChangeModelFromFile(path), std::optional<bool>(false));
    prompts.checkAllUsed();
    EXPECT_EQ(status.history(kPanelStatus).last(), "Changing device ID: 012");
}

TEST_F(RecordSender, RefusedFilesAndConnectionsSendNothing)
{
    struct Case {
        const char* what;
        uint8_t commType;
        QString path;
        QString text;
    } cases[] = {
        {"cut at 1000 bytes", 0, firmware("cut-ZAV_PRTv0581.pga"),
         "The programming file cut-ZAV_PRTv0581.pga is 1000 bytes long, which is not a whole number of 518-byte records: "
         "it is damaged or cut short."},
        {"a changed CRC byte", 0, firmware("damaged-crc.pga"),
         "The programming file damaged-crc.pga is damaged at record 3 of 6: its check (CRC) is wrong."},
        {"no end record", 0, firmware("noend-TWQv.pga"),
         "The programming file noend-TWQv.pga does not end with its end record: it is incomplete."},
        {"missing", 0, firmware("missing.pga"), "The programming file missing.pga cannot be opened:"},
        {"Modbus TCP", 2, firmware("ZAV_PRTv0581.pga"), "Programming cannot be done over Modbus TCP:"},
        {"UDP", 3, firmware("ZAV_PRTv0581.pga"), "Programming cannot be done over UDP:"},
        {"HART", 4, firmware("ZAV_PRTv0581.pga"), "Programming cannot be done over HART:"},
    };
    // A file larger than any programming file is refused by its size, before it is read.
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.pga");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(518 * 2100));
    }
    const Case tooLarge{"larger than any programming file", 0, huge,
                        "The programming file huge.pga is 1087800 bytes long, more than any programming file can be "
                        "(at most 1048576 bytes)."};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(tooLarge);
    for (const Case& c : all) {
        shell().gbyCommType = c.commType;
        status.clear();
        prompts.expectMessage(Prompts::OK, c.text, "Programming Error");
        const flash::FlashResult refused = flash::flashFile(c.path);
        EXPECT_EQ(refused.outcome, std::nullopt) << c.what;
        EXPECT_TRUE(refused.nothingSent) << c.what;
        prompts.checkAllUsed();
        EXPECT_TRUE(status.panelText(kPanelStatus).startsWith(c.text)) << c.what;
        EXPECT_TRUE(sim.log().entries().isEmpty()) << c.what;
    }
    EXPECT_TRUE(flash::ProgrammingPathRefusal(1).isEmpty()) << "dial-up modem";
    EXPECT_TRUE(flash::ProgrammingPathRefusal(5).isEmpty()) << "the link server passes RTU frames whole";
}

TEST_F(RecordSender, APortThatGoesAwayEndsThePassWithoutHanging)
{
    const QString path = firmware("ZAV_PRTv0581.pga");
    // The port closes as record 2 arrives at the unit.
    QObject::connect(&sim.log(), &sim::RequestLog::added, [this](const sim::LogEntry& e) {
        if (e.kind == sim::LogEntry::Kind::Request && e.unit == 253 && mode->records().size() == 1)
            QMetaObject::invokeMethod(&port, [this] { port.close(); }, Qt::QueuedConnection);
    });
    prompts.expectMessage(Prompts::Yes, "Do you want to Try Flashing again ?");
    prompts.expectMessage(Prompts::No, "Do you want to Try Flashing again ?");
    EXPECT_EQ(flash::flash(path), std::optional<bool>(false));
    prompts.checkAllUsed();
}
