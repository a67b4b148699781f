// Programming the amplifier and the sensor end to end: the program's serial port on a pty
// against the simulator's programming mode, with the unit's speed register and a line that
// takes only what comes at the unit's speed. Prompts are scripted; waits run on the virtual
// clock.

#include "TestPaths.h"
#include "CoreTestSupport.h"
#include "SimulatorLine.h"
#include "core/Frames.h"
#include "core/Timing.h"
#include "flash/FlashProgramming.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "programmingmode.h"
#include "speedregister.h"

#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <ostream>

using namespace vz;
using vz::test::hex;

namespace {

// VZ_FIRMWARE_DATA has to be a string literal: it is joined with "/" at compile time, before
// vzTestPath sees it.
QString firmwarePath(const QString& name)
{
    return vzTestPath(VZ_FIRMWARE_DATA "/") + name;
}

// A model-0 amplifier at version 5.80 running at 9600 baud (speed index 2).
sim::RegisterImage amplifierImage(int version = 580)
{
    // The version is kept in hundredths: 580 is shown as 5.80 in the question and the success
    // report, but as plain 580 in the failure and downgrade messages. The speed register holds an
    // index, not a baud rate: 2 stands for 9600 and 3 for 19200.
    sim::RegisterImage image;
    image.setValue(0, 0x0000);  // brand 0
    image.setValue(1, 1234);    // serial number
    image.setValue(2, 0);       // type word
    image.setValue(3, quint16(version));
    image.setValue(4, 1);
    image.setValue(5, 0);  // model 0
    image.setValue(6, 0);
    image.setValue(RegCommSpeed.newMap, 2);
    return image;
}

// A 75 kHz transducer (sensor kind 0), carrying the flash marker unless told otherwise.
sim::RegisterImage sensorImage(quint16 mark = kSensorFlashMarker)
{
    // Registers 0 to 6 are filled because the identity is read as one block of seven. The prompts
    // then show register 1 as serial number 7512, register 2 as model 75 and register 3, in
    // hundredths, as version 1.25.
    sim::RegisterImage image;
    image.setValue(0, 0);
    image.setValue(1, 7512);
    image.setValue(2, 75);
    image.setValue(3, 125);
    image.setValue(4, 0);
    image.setValue(5, 0);
    image.setValue(6, 0);
    // The marker is read by a request of its own after the identity. Another value here, such as
    // 0x1234, makes the sensor one that is refused before a file is asked for.
    image.setValue(RegSensorFlashMark, mark);
    return image;
}

// Puts a fixed device-ID text in place of the current device list for the length of a scope.
// Scopes have to nest, since each object restores the instance it found when it was built.
class DeviceIdText final : public DeviceIdList {
public:
    // text_ is declared before previous_ and so is set first: by the time setInstance makes this
    // object the current list, its text can already be read.
    explicit DeviceIdText(QString text) : text_(std::move(text)), previous_(DeviceIdList::setInstance(this)) {}
    ~DeviceIdText() override { DeviceIdList::setInstance(previous_); }
    QString Text() const override { return text_; }
    int ListIndex() const override { return -1; }

private:
    QString text_;
    // Not owned. The earlier list has to outlive this object, because the destructor makes it
    // current again.
    DeviceIdList* previous_;
};

// Ties the scripted prompts, the virtual clock and the simulated line together for one test. A
// test calls open() first, then scripts the prompts, then runs the flash call, which goes through
// its dialogs before it returns. What happened is then read from the prompts, the wire log, the
// programming mode and the status panel.
class FlashProgramming : public test::CoreFixture {
protected:
    FlashProgramming()
    {
        // ParamState is reset here and again in the destructor, so that neither an earlier test's
        // parameters nor this test's own reach another one.
        ParamState::reset();
        clock.setRealGraceMs(300);
        // A stalled process stops the simulator too: the wait goes on while the line holds the
        // request or its reply.
        clock.setPeerBusy([this] { return line.pty.isBusy(); });
    }
    ~FlashProgramming() override { ParamState::reset(); }

    // The unit on the line at `lineSpeed` (0: any), the program's port at the user's settings.
    void open(const sim::RegisterImage& image, int lineSpeed, const QString& userSettings)
    {
        // open has to return void because ASSERT_TRUE leaves the enclosing function with a bare
        // return.
        QString error;
        ASSERT_TRUE(line.open(image, &error)) << error.toStdString();
        // Called with the new baud rate when the speed register changes. The line then takes only
        // that rate, so a request still sent at the old speed is lost, as with a real unit. A line
        // opened with speed 0 stays at 0 and goes on taking any speed.
        line.unit->addBehaviour<sim::SpeedRegisterBehaviour>(RegCommSpeed.newMap, [this](int baud) {
            if (line.pty.lineSpeed() != 0)
                line.pty.setLineSpeed(baud);
        });
        // The mode is kept so that a test can silence the unit from a given record and count the
        // records and the completed runs afterwards.
        mode = sim::ProgrammingMode::addTo(line.sim);
        line.pty.setLineSpeed(lineSpeed);
        ShellState& sh = shell();
        // Access level 3 is the starting point; a test that needs level 4 has to raise it after
        // open(), or it is overwritten here. Device ID 1 is the first byte of the frames the tests
        // look for.
        sh.gbyEditionCode = 10;
        sh.gbyAccessPriority = 3;
        sh.glDeviceID = 1;
        sh.gsCommSettings = userSettings;
        // Differs from the user settings that the sensor tests pass (19200), so those tests can
        // tell whether the port was put back after the flash.
        sh.gsSensorPortSettings = QStringLiteral("57600,n,8,1");
        // Set before UpdateReplyTimeout so that the timeout is worked out with this value. Several
        // tests check at the end that a response time of 0 and a reply timeout of 20 are in force,
        // whether the flash succeeded or not.
        core().gbyResponseTime = 0;
        UpdateReplyTimeout();
    }

    // A copy of a firmware file under another name.
    QString copy(const QString& from, const QString& name)
    {
        // The flash code goes by the file's name as well as by its content, so one firmware file
        // can play several parts: ZAV_PRTv0581.pga copied to ZAV_PRTv0575.pga is taken for version
        // 575.
        const QString to = files.filePath(name);
        // QFile::copy does not overwrite, so a file of that name has to go first.
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(firmwarePath(from), to));
        return to;
    }

    // The logged frames with function code fn, in wire order. An empty list is how the tests prove
    // that a kind of request was never sent.
    QStringList functions(quint8 fn) const
    {
        QStringList out;
        // A frame is logged as upper-case hex pairs with blanks between, so characters 3 and 4 are
        // its second byte, the function code. For fn 6 the number "6" is padded to "06", which
        // matches "01 06 00 42 00 03 69 DF".
        for (const QString& f : line.wire())
            if (f.mid(3, 2) == QString::number(fn, 16).rightJustified(2, QLatin1Char('0')).toUpper())
                out << f;
        return out;
    }

    // Declared first, so the virtual clock is in place before the line is built and is destroyed
    // after it.
    test::ScopedVirtualClock clock;
    test::ScopedPrompts prompts;
    test::SimulatorLine line;
    // Null until open() has run.
    std::shared_ptr<sim::ProgrammingMode> mode;
    // Each test has a folder of its own, removed with its files when the fixture goes.
    QTemporaryDir files;
};

}  // namespace

TEST_F(FlashProgramming, TransmitterAt9600IsProgrammedAt19200AndReportsTheNewVersion)
{
    // Port, line and speed register agree on 9600 here, so the program has to raise the speed
    // itself before it can program at 19200.
    open(amplifierImage(), 9600, QStringLiteral("9600,N,8,1"));
    const QString path = copy(QStringLiteral("ZAV_PRTv0581.pga"), QStringLiteral("ZAV_PRTv0581.pga"));
    // An expected text needs to match only part of the message. The rest, with serial number and
    // version, is checked below on what was shown.
    prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Transmitter ? \r\n\r\n", "Amplifier - Programming?");
    prompts.expectOpenFile(path, "Open");
    prompts.expectMessage(Prompts::OK, "Flashing transmitter (Amp) was successful.", "Programming Status Report");

    flash::FlashTransmitter();
    prompts.checkAllUsed();

    const auto& shown = prompts.shown();
    // An ASSERT, because the lines below index three entries: the question, the file dialog and
    // the report.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].text.endsWith("\r\n\r\nSerial No: 1234\r\nSoftware Version: 5.80\r\nCompany: Vell\r\n\r\n"))
        << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].buttons, Prompts::YesNo);
    EXPECT_EQ(shown[0].icon, Prompts::Question);
    EXPECT_EQ(shown[1].initialPath, "ZAV_PRT*.pga");
    EXPECT_EQ(shown[1].defaultText, "Pirtan ZAV Program Files (*.PGA)|*.pga");
    EXPECT_TRUE(shown[2].text.startsWith("Flashing transmitter (Amp) was successful.\r\n\r\n\r\nModel: "));
    // The image was set up with version 580, so 5.81 can appear here only through the programming.
    EXPECT_TRUE(shown[2].text.contains("\r\n\r\nSerial No: 1234\r\nSoftware Version: 5.81\r\nCompany: Vell\r\n\r\nFlash File: " + path))
        << shown[2].text.toStdString();
    EXPECT_EQ(shown[2].buttons, Prompts::OKOnly);
    EXPECT_EQ(shown[2].icon, Prompts::Information);

    // The speed change at 9600, then the unlock and every record at 19200.
    const QStringList wire = line.wire();
    // A Modbus write of one register: unit 01, function 06, register 0042, value 0003 (the index
    // for 19200), then the CRC.
    const qsizetype speed = wire.indexOf("01 06 00 42 00 03 69 DF");
    // Function 55 is the unlock that opens programming. Its absence from the wire is what other
    // tests take as proof that no programming began.
    const qsizetype unlock = wire.indexOf("01 55 FE 00 E7 1D B7 D7");
    // indexOf gives -1 for a missing frame. With speed known to be at least 0, an unlock beyond it
    // is both present and later than the speed change.
    ASSERT_GE(speed, 0);
    ASSERT_GT(unlock, speed);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray records = file.readAll();
    // A record is 518 bytes: two lead bytes, a two-byte address, 512 data bytes and a two-byte
    // CRC. Each record of the file has to appear whole somewhere after the unlock; their order
    // among themselves is not checked here.
    for (int k = 0; k < records.size() / 518; ++k)
        EXPECT_TRUE(wire.mid(unlock).contains(hex(records.mid(k * 518, 518)))) << "record " << k + 1;
    EXPECT_EQ(mode->completed(), 1);
    // After the restart the first read at 19200 finds the unit silent, the read at the user's
    // 9600 is not understood, and the port goes back to 19200 for the re-test.
    EXPECT_FALSE(line.sim.log().ofKind(sim::LogEntry::Kind::Discarded).isEmpty()) << "a request at 9600 after the change";
    // The port does not return to the user's 9600, since the unit itself now runs at 19200 and
    // would no longer be reached there.
    EXPECT_EQ(line.port.settings(), "19200,n,8,1");
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().glReplyTimeout, 20);
    EXPECT_EQ(status.history(kPanelStatus).count("Change Comm Speed was successful."), 1);
    EXPECT_EQ(status.panelText(kPanelStatus), "Testing ID: 1 was Successful");
}

TEST_F(FlashProgramming, AModel0UnitFrom578TakesNoOlderFile)
{
    // Line speed 0 takes any speed, so the index 2 (9600) in the unit's register plays no part and
    // the user's 19200 reaches it at once.
    open(amplifierImage(590), 0, QStringLiteral("19200,N,8,1"));
    // The content is that of 581 but the name says 575. The message expected below reports 575, so
    // the comparison with the installed 590 rests on the file name.
    const QString older = copy(QStringLiteral("ZAV_PRTv0581.pga"), QStringLiteral("ZAV_PRTv0575.pga"));
    prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Transmitter ?", "Amplifier - Programming?");
    prompts.expectOpenFile(older, "Open");
    prompts.expectMessage(Prompts::OK,
                          "Software version installed is : 590\r\nFile selected is : 575\r\n\r\nSystem will stop flashing "
                          "backwards.\r\n\r\n",
                          "Flash Amp");
    flash::FlashTransmitter();
    prompts.checkAllUsed();
    // The scripted text above would also match a longer message; this compares the whole of it.
    EXPECT_EQ(prompts.shown().back().text,
              "Software version installed is : 590\r\nFile selected is : 575\r\n\r\nSystem will stop flashing backwards.\r\n\r\n");
    EXPECT_EQ(prompts.shown().back().buttons, Prompts::OKOnly);
    // The refusal comes after the file is chosen but before the unlock, so the unit never enters
    // programming mode.
    EXPECT_TRUE(functions(0x55).isEmpty());
    EXPECT_TRUE(functions(0x06).isEmpty()) << "at 19200 the speed stays";
    EXPECT_EQ(mode->records().size(), 0);
}

TEST_F(FlashProgramming, SilenceMidWayFailsThenTheSilentUnitIsRepaired)
{
    open(amplifierImage(), 0, QStringLiteral("19200,N,8,1"));
    const QString path = copy(QStringLiteral("ZAV_PRTv0581.pga"), QStringLiteral("ZAV_PRTv0581.pga"));
    const QString repair = copy(QStringLiteral("ZAV_PRTv0581.pga"), QStringLiteral("Rep_PRTv0581.pga"));
    // The unit accepts the unlock and then stops answering at the second record, which leaves it
    // half programmed.
    mode->setSilentFromRecord(2);

    prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Transmitter ?", "Amplifier - Programming?");
    prompts.expectOpenFile(path, "Open");
    // Answering No ends the attempts and leads to the failure report, which gives the version as
    // it was read before the flash.
    prompts.expectMessage(Prompts::No, "Do you want to Try Flashing again ?", "Programming Error?");
    prompts.expectMessage(Prompts::OK,
                          "Flashing was Unsuccessful\r\nSerial No: 1234\r\nModel No: 0\r\nSoftware Version: 580\r\n\r\nNew "
                          "Version: " + path + "\r\nPlease report the above information to Factory",
                          "Programming Error");
    flash::FlashTransmitter();
    prompts.checkAllUsed();
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Critical);
    // The reply timing has to be put back after a failure too, or later requests would run with
    // the timing used for programming.
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().glReplyTimeout, 20);
    EXPECT_TRUE(mode->programmingUnit()) << "the unit stays in programming mode";

    // The unit answers nothing now; a repair file programs it.
    mode->setSilentFromRecord(0);
    line.sim.log().clear();
    // The normal identity read fails first. The program then asks about an earlier failed flash,
    // and a Yes leads to the dialog for repair files.
    prompts.expectMessage(Prompts::OK, "Unable to Communicate with the Transmitter.", "Amplifier - Programming Error");
    prompts.expectMessage(Prompts::Yes, "If a previous flash of this transmitter failed, \r\n", "Amplifier - Programming?");
    prompts.expectOpenFile(repair, "Open");
    prompts.expectMessage(Prompts::OK, "Flashing transmitter (Amp) was successful.", "Programming Status Report");
    flash::FlashTransmitter();
    prompts.checkAllUsed();
    const auto& shown = prompts.shown();
    // The last four prompts belong to the repair, so they are counted from the end: size - 4 is
    // the communication error, then the question, the file dialog and the report.
    EXPECT_EQ(shown[shown.size() - 4].icon, Prompts::Critical);
    EXPECT_EQ(shown[shown.size() - 2].initialPath, "Rep_PRT*.pga");
    EXPECT_EQ(shown[shown.size() - 2].defaultText, "Pirtan Repair Program Files (*.PGA)|*.pga");
    EXPECT_TRUE(shown.back().text.contains("Software Version: 5.81")) << shown.back().text.toStdString();
    // One, not two: the broken first attempt does not count as completed.
    EXPECT_EQ(mode->completed(), 1);
    EXPECT_EQ(core().gbyResponseTime, 0);
}

// A unit at 9600 whose programming stops before any record went out (the file dialog
// cancelled, a file the sender refuses): the speed change went out before the file was chosen,
// so the unit is put back at 9600 at the speed it then listens at, the port follows it, and the
// next request at 9600 is answered. The report says what was changed and that it was put back.
class StoppedBeforeAnyRecord : public FlashProgramming, public ::testing::WithParamInterface<bool> {};

// Runs once with the dialog cancelled and once with a file that is refused. Both have to end with
// the same two speed writes and a unit that answers at 9600.
TEST_P(StoppedBeforeAnyRecord, PutsTheUnitBackAtItsSpeed)
{
    const bool cancel = GetParam();
    open(amplifierImage(), 9600, QStringLiteral("9600,N,8,1"));
    const int speedBefore = line.unit->image().value(RegCommSpeed.newMap);
    // The name is that of a good file, so the refusal comes from the damaged content and not from
    // a check of the name.
    const QString path = copy(QStringLiteral("damaged-crc.pga"), QStringLiteral("ZAV_PRTv0581.pga"));
    prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Transmitter ?", "Amplifier - Programming?");
    // An empty path stands for Cancel in the dialog.
    prompts.expectOpenFile(cancel ? QString() : path, "Open");
    // Only a refused file brings further messages: first the sender's refusal, then the report.
    // After Cancel the outcome is told in the status panel alone.
    if (!cancel) {
        prompts.expectMessage(Prompts::OK, "ZAV_PRTv0581.pga", "Programming Error");
        prompts.expectMessage(Prompts::OK,
                              "Flashing was not started: nothing of the file was sent to the transmitter.\r\n"
                              "The transmitter's line speed, changed to 19200 for programming, was put back to "
                              "9600.\r\n\r\nFlash File: "
                                  + path,
                              "Programming Error");
    }
    // Remembers the length of the log so that only frames of this run are looked at below.
    const qsizetype from = line.wire().size();
    flash::FlashTransmitter();
    prompts.checkAllUsed();

    // On the wire: 19200 (index 3), then the unit's own speed back.
    QStringList speedWrites;
    // In "01 06 00 42 00 03 69 DF" the five characters from position 12 are "00 03", the value
    // written.
    for (const QString& f : line.wire().mid(from))
        if (f.startsWith("01 06 00 42"))
            speedWrites << f.mid(12, 5);
    // With index 2 before the run the list has to be exactly "00 03", "00 02": one change, one
    // return, no repeats. The second write gets through only if it is sent at 19200, because the
    // line has followed the first.
    EXPECT_EQ(speedWrites, (QStringList{"00 03", QStringLiteral("00 %1").arg(speedBefore, 2, 16, QLatin1Char('0')).toUpper()}));
    EXPECT_EQ(line.unit->image().value(RegCommSpeed.newMap), speedBefore);
    EXPECT_TRUE(functions(0x55).isEmpty());
    EXPECT_TRUE(status.panelText(kPanelStatus)
                    .endsWith("The transmitter's line speed, changed to 19200 for programming, was put back to 9600."))
        << status.panelText(kPanelStatus).toStdString();
    EXPECT_EQ(line.port.settings(), "9600,N,8,1");
    // A real read, not just a look at the settings: it succeeds only if port and line are both
    // back at the same speed.
    EXPECT_TRUE(ReadRegisters(1, RegSoftVersion, 1)) << "the unit answers at 9600";
}

INSTANTIATE_TEST_SUITE_P(FlashProgramming, StoppedBeforeAnyRecord, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& c) {
                             // Test names may hold only letters, digits and underscores, hence
                             // these words instead of true and false.
                             return std::string(c.param ? "CancelInTheFileDialog" : "ARefusedFile");
                         });

TEST_F(FlashProgramming, RefusedSpeedChangeEndsBeforeAnyFileIsChosen)
{
    open(amplifierImage(), 9600, QStringLiteral("9600,N,8,1"));
    // Only writes to the speed register are answered with exception 2. The identity read before
    // the question still works, so the run gets as far as the speed change.
    line.sim.faults().add(sim::Fault::exception(2).at(RegCommSpeed.newMap).onFunction(6));
    prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Transmitter ?", "Amplifier - Programming?");
    // No file dialog is scripted, because the refused change has to end the run before one opens.
    // The port keeps 9600 because the unit never left it.
    flash::FlashTransmitter();
    prompts.checkAllUsed();
    EXPECT_EQ(status.panelText(kPanelStatus), "Change Comm Speed failed.");
    EXPECT_EQ(line.port.settings(), "9600,N,8,1");
    EXPECT_TRUE(functions(0x55).isEmpty());
    EXPECT_EQ(core().gbyResponseTime, 0);
}

// A programming file that the sender refuses before its first request: after the refusal the
// report says that nothing was sent to the unit, instead of the "Flashing was Unsuccessful"
// report and, from access level 4, its offer to flash another unit with the same file.
struct RefusedFileCase {
    // Describes the case in failure output and is also turned into the test's name, so its letters
    // and digits have to differ from those of the other cases.
    const char* what;
    // Chooses the image, the line speed, the flash call and the prompts that go with it.
    bool sensor;
    const char* from;  // the firmware file copied
    // Has to be a name the flash code accepts for the unit, so that the content alone causes the
    // refusal.
    const char* name;  // under this name
    // The word for the unit in the expected report.
    const char* unit;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedFileCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedFileCase& c, std::ostream* os)
{
    *os << c.what;
}

// Adds the case to the common fixture, so that transmitter and sensor files go through the same
// checks.
class RefusedFile : public FlashProgramming, public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedFile, SaysThatNothingWasSentToTheUnit)
{
    const RefusedFileCase& c = GetParam();
    if (c.sensor)
        open(sensorImage(), 57600, QStringLiteral("19200,N,8,1"));
    else
        open(amplifierImage(), 0, QStringLiteral("19200,N,8,1"));
    // After open(), which sets level 3. Level 4 is where the offer to flash another unit could
    // appear, so its absence means something only here.
    shell().gbyAccessPriority = 4;
    const QString path = copy(QString::fromLatin1(c.from), QString::fromLatin1(c.name));

    if (c.sensor) {
        prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Sensor ?", "Sensor - Programming?");
        prompts.expectOpenFile(path, "Open");
        // A sensor file is confirmed by its path before it is sent; the transmitter has no such
        // step.
        prompts.expectMessage(Prompts::OK, "Flash file : " + path, "Flash Sensor");
    } else {
        prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Transmitter ?", "Amplifier - Programming?");
        prompts.expectOpenFile(path, "Open");
    }
    prompts.expectMessage(Prompts::OK, QString::fromLatin1(c.name), "Programming Error");
    prompts.expectMessage(Prompts::OK,
                          QStringLiteral("Flashing was not started: nothing was sent to the %1, which is as it was.\r\n\r\n"
                                         "Flash File: ")
                                  .arg(QString::fromLatin1(c.unit))
                              + path,
                          "Programming Error");
    if (c.sensor)
        flash::FlashSensor();
    else
        flash::FlashTransmitter();
    prompts.checkAllUsed();
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().buttons, Prompts::OKOnly) << "no offer to flash another unit with this file";
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Exclamation);
    EXPECT_TRUE(functions(0x55).isEmpty());
    EXPECT_EQ(mode->records().size(), 0);
    // For the sensor this shows that the port came back from 57600; the transmitter was at 19200
    // from the start, so it had no speed change to undo.
    EXPECT_EQ(line.port.settings(), "19200,N,8,1");
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().glReplyTimeout, 20);
}

INSTANTIATE_TEST_SUITE_P(
    FlashProgramming, RefusedFile,
    ::testing::Values(RefusedFileCase{"transmitter, a record with a wrong CRC", false, "damaged-crc.pga", "ZAV_PRTv0581.pga",
                                      "transmitter"},
                      RefusedFileCase{"transmitter, a file cut inside a record", false, "cut-ZAV_PRTv0581.pga",
                                      "ZAV_PRTv0581.pga", "transmitter"},
                      RefusedFileCase{"transducer, a record with a wrong CRC", true, "damaged-crc.pga", "Tx75v0130.pgt",
                                      "transducer"}),
    [](const ::testing::TestParamInfo<RefusedFileCase>& c) {
        // "transmitter, a file cut" -> "TransmitterAFileCut"
        std::string name;
        // True at the start and after a character that is dropped, so the next letter begins a new
        // word in upper case.
        bool upper = true;
        for (const char* p = c.param.what; *p; ++p) {
            // std::isalnum is undefined for negative values, which a plain char can hold.
            const auto ch = static_cast<unsigned char>(*p);
            if (!std::isalnum(ch)) {
                upper = true;
                continue;
            }
            name += upper ? char(std::toupper(ch)) : char(ch);
            upper = false;
        }
        return name;
    });

TEST_F(FlashProgramming, SensorAt57600RefusesASlaveFileThenTakesItsOwnAndPutsThePortBack)
{
    open(sensorImage(), 57600, QStringLiteral("19200,N,8,1"));
    mode->setRestartSilence(0);
    // Both names carry the same content, so the prefix alone, SL75 or Tx75, decides which file is
    // turned down.
    const QString slave = copy(QStringLiteral("ZAV_PRTv0581.pga"), QStringLiteral("SL75v0130.pgt"));
    const QString own = copy(QStringLiteral("ZAV_PRTv0581.pga"), QStringLiteral("Tx75v0130.pgt"));

    prompts.expectMessage(Prompts::Yes,
                          "Do you want to Flash the Sensor ? \r\nSerial No: 7512\r\nModel No: 75\r\nSoftware Version: 1.25"
                          "\r\n\r\n",
                          "Sensor - Programming?");
    prompts.expectOpenFile(slave, "Open");
    // OK in this message means choosing again, so a second file dialog has to follow it in the
    // script.
    prompts.expectMessage(Prompts::OK,
                          "Flash file is : " + slave
                              + "\r\n\r\nThis is a 75kHz  Transducer.\r\n\r\nHowever, a 75kHz Slave Sensor flash file was "
                                "selected.\r\n\r\nYou must re-select a 'Tx75*.pgt' file.\r\n\r\n\r\nDo you want to re-select "
                                "flash file?\r\n\r\nPress 'OK' to Re-select flash file, 'Cancel' to Stop flash.\r\n\r\n",
                          "Flash Sensor");
    prompts.expectOpenFile(own, "Open");
    prompts.expectMessage(Prompts::OK, "Flash file : " + own + "\r\n\r\nThis is a 75kHz  Transducer.", "Flash Sensor");
    prompts.expectMessage(Prompts::OK, "Flashing transducer (Tx) was successful.\r\nSerial No: 7512\r\nModel No: 75",
                          "Programming Status Report");
    flash::FlashSensor();
    prompts.checkAllUsed();

    const auto& shown = prompts.shown();
    // Entries 1 and 3 are the two file dialogs; entry 2 is the refusal of the slave file. Both
    // dialogs filter on the prefix for a 75 kHz transducer.
    EXPECT_EQ(shown[1].initialPath, "Tx75*.pgt");
    EXPECT_EQ(shown[1].defaultText, "ZRX Program Files (*.PGT)|*.pgt");
    EXPECT_EQ(shown[3].initialPath, "Tx75*.pgt");
    EXPECT_TRUE(shown.back().text.endsWith("\r\n\r\nFlash File: " + own));
    // Identity and marker before anything is written; then the unlock and the records.
    const QStringList wire = line.wire();
    ASSERT_GE(wire.size(), 3);
    // Reads seven registers from address 0000, the identity block that sensorImage fills.
    EXPECT_EQ(wire[0], "01 03 00 00 00 07 04 08");
    // Reads one register at 0F00, the flash marker.
    EXPECT_TRUE(wire[1].startsWith("01 03 0F 00 00 01"));
    // The sensor's speed is never changed: the port goes to 57600 for the flash instead, and back
    // to the user's settings afterwards.
    EXPECT_TRUE(functions(0x06).isEmpty());
    // A single unlock, so the file turned down before led to no programming attempt.
    EXPECT_EQ(functions(0x55).size(), 1);
    EXPECT_EQ(mode->completed(), 1);
    EXPECT_EQ(line.port.settings(), "19200,N,8,1") << "the user's settings again";
    EXPECT_EQ(core().gbyResponseTime, 0);
    EXPECT_EQ(core().glReplyTimeout, 20);
}

TEST_F(FlashProgramming, SensorWithoutTheMarkerIsNotProgrammed)
{
    // The marker that was found is reported in decimal as the error number: 0x1234 is 4660.
    open(sensorImage(0x1234), 57600, QStringLiteral("19200,N,8,1"));
    prompts.expectMessage(Prompts::OK,
                          "This sensor cannot be Flashed\r\nSerial No: 7512\r\nModel No: 75\r\nSoftware Version: 125\r\n\r\n"
                          "Flash Error No: 4660\r\n\r\nPlease report the above info to Factory",
                          "Sensor - Programming Error");
    flash::FlashSensor();
    prompts.checkAllUsed();
    EXPECT_EQ(prompts.shown().back().icon, Prompts::Critical);
    EXPECT_EQ(status.panelText(kPanelStatus), "Flash stopped because the sensor cannot be flashed.");
    // The marker is checked before the file dialog and before any write, so the sensor has only
    // been read.
    EXPECT_TRUE(functions(0x06).isEmpty());
    EXPECT_TRUE(functions(0x55).isEmpty());
    EXPECT_EQ(line.port.settings(), "19200,N,8,1");
}

TEST_F(FlashProgramming, SensorEntryTestAndSilentSensorStops)
{
    open(sensorImage(), 57600, QStringLiteral("19200,N,8,1"));
    // A device-ID text that is not a number (as the device list reads it): nothing else happens.
    for (const char* text : {"A1", "inf"}) {
        // Lives for one pass of the loop. After the last pass the earlier list is current again
        // and the device ID set in the shell counts. "A1" would pass as hexadecimal and "inf" as a
        // floating-point number, so both try a loose number check.
        DeviceIdText idBox(QString::fromLatin1(text));
        flash::FlashSensor();
        EXPECT_EQ(status.panelText(kPanelStatus), QStringLiteral("You cannot flash this sensor: %1.").arg(QLatin1String(text)));
        EXPECT_TRUE(line.wire().isEmpty()) << text;
    }
    // A silent sensor (wrong ID) answered with No.
    shell().glDeviceID = 9;
    prompts.expectMessage(Prompts::OK, "Unuable to Communicate with the transducer.", "Sensor - Programming Error");
    // The same kind of repair question as for the transmitter; No ends the run without a file
    // dialog.
    prompts.expectMessage(Prompts::No, "If a previous flash of this transducer failed,", "Sensor - Programming?");
    flash::FlashSensor();
    prompts.checkAllUsed();
    EXPECT_EQ(status.panelText(kPanelStatus), "Flash stopped because of communication problem.");
    EXPECT_EQ(line.port.settings(), "19200,N,8,1");

    // Cancel in the file dialog: the full stop.
    shell().glDeviceID = 1;
    prompts.expectMessage(Prompts::Yes, "Do you want to Flash the Sensor ?", "Sensor - Programming?");
    prompts.expectOpenFile(QString(), "Open");
    flash::FlashSensor();
    prompts.checkAllUsed();
    EXPECT_EQ(status.panelText(kPanelStatus), "Flash stopped because user did not select a flash file.");
    EXPECT_EQ(line.port.settings(), "19200,N,8,1");
    // The log was never cleared, so this covers every run in this test.
    EXPECT_TRUE(functions(0x55).isEmpty());
}
