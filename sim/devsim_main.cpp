// devsim: the instrument simulator as a program, for trying the tool without
// hardware and for end-to-end tests. See docs/simulator.md.

#include "benchmeter.h"
#include "commandregister.h"
#include "infounit.h"
#include "procedurebehaviours.h"
#include "probeemitter.h"
#include "programmingmode.h"
#include "switchbehaviours.h"
#include "switchlive.h"
#include "tablebehaviour.h"
#include "faults.h"
#include "flowrecord.h"
#include "dialupmodem.h"
#include "linkmodem.h"
#include "linkserverfrontend.h"
#include "mappedechoes.h"
#include "ptyfrontend.h"
#include "sdcard.h"
#include "servicebehaviours.h"
#include "registerimage.h"
#include "simulator.h"
#include "speedregister.h"
#include "streamplayer.h"
#include "tcpfrontend.h"
#include "udpfrontend.h"
#include "unitanswers.h"
#include "unitvariant.h"
#include "unlockguard.h"

#include "params/RegisterMap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

using namespace vz::sim;

namespace {

// Index 1 is written by the signal handler and index 0 is watched by the event loop. Both stay -1
// until watchStopSignals has made the pair.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe functions may be called. write() is one of
// them and Qt's functions are not, so the handler just leaves a byte and the event loop does the
// quitting.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop through a socket pair, so that cleanup
// (removing the symlink) runs on the main path.
bool watchStopSignals(QCoreApplication &app)
{
    // The pair is made before the handlers are installed, so a signal that reaches onSignal finds
    // a real descriptor and not -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // With SA_RESTART many system calls that the signal interrupts are resumed by the kernel
    // instead of failing with EINTR, so file and socket code elsewhere is less disturbed by a
    // stop.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        // The byte has to be taken out, because the notifier fires again for as long as the socket
        // stays readable. A second signal leaves a second byte and simply brings another
        // activation.
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        app.quit();
    });
    return true;
}

// One stream for the whole run, made at first use. The callers end their lines with Qt::endl,
// which also flushes, so a script reading through a pipe sees each line at once and not when a
// buffer fills.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Hands back 2 so that a caller can write "return usageError(...)" in main. A front end that
// cannot be opened ends with 1 instead, which lets a script tell a bad command line from a busy
// port.
int usageError(const QString &message)
{
    QTextStream(stderr) << "devsim: " << message << Qt::endl;
    return 2;
}

std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint v = text.toUInt(&ok);
    // The range is tested on the wider type, before the cast: 65536 would otherwise wrap to 0.
    // Port 0 itself passes, since several front ends take it as "any free port"; the log ports
    // refuse it on their own.
    if (!ok || v > 65535)
        return std::nullopt;
    return static_cast<quint16>(v);
}

// "N" or "N:SUB" (the switch kind of a remote switch, model 20).
bool parseModel(const QString &text, int &model, std::optional<quint16> &sub)
{
    bool ok = false;
    // The whole text before the first colon must be a number. "20:3" gives model 20 and kind 3,
    // while "tx.txt" fails here, which is how imageFrom tells a model from a file.
    model = text.section(QLatin1Char(':'), 0, 0).toInt(&ok);
    if (!ok || model < 0)
        return false;
    // Without a colon sub is left untouched, so the caller can tell "no kind given" from kind 0.
    // "20:" is refused, because an empty text is not a number.
    if (text.contains(QLatin1Char(':'))) {
        const int s = text.section(QLatin1Char(':'), 1).toInt(&ok);
        if (!ok || s < 0 || s > 65535)
            return false;
        sub = static_cast<quint16>(s);
    }
    return true;
}

// An image from "MODEL[:SUB]" or a file path; with oldMap, a model's old-map image.
std::optional<RegisterImage> imageFrom(const QString &what, const QString &dir, QString *error, bool oldMap = false)
{
    int model = 0;
    std::optional<quint16> sub;
    // The number is tried first: a text such as "5" means model 5 even when a file of that name
    // lies in the working directory. "./5" reaches the file.
    if (parseModel(what, model, sub)) {
        if (dir.isEmpty()) {
            *error = QStringLiteral("no image folder found; give --images DIR");
            return std::nullopt;
        }
        if (!oldMap)
            return RegisterImage::loadModel(dir, model, error, sub);
        // The old-map file is chosen by the model code alone. Its existence is tested here so that
        // the message can name the model and the path that was tried.
        const QString path = QDir(dir).filePath(oldMapFileName(model));
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("model %1 has no old-map image (%2)").arg(model).arg(path);
            return std::nullopt;
        }
        return RegisterImage::load(path, error);
    }
    // A shipped image by its name ("sensor-tx75"), unless a file of that name is given.
    const QString named = dir.isEmpty() ? QString() : QDir(dir).filePath(what + QStringLiteral(".txt"));
    if (!QFileInfo::exists(what) && !what.contains(QLatin1Char('/')) && !named.isEmpty() && QFileInfo::exists(named))
        return RegisterImage::load(named, error);
    // Reached for a path, for a file that exists, and for a name found nowhere; in the last case
    // it is left to the load to report the failure.
    return RegisterImage::load(what, error);
}

// "software", "hardware" or "cal": how the units start paused.
std::optional<CommandRegisterBehaviour::Hold> parsePaused(const QString &text, bool &software)
{
    // A software pause is a value of the command register and not a hold, so it comes back through
    // the flag together with Hold::None. The other two words are holds and leave the flag false.
    // An empty optional means the word is unknown.
    software = false;
    if (text == QLatin1String("software")) {
        software = true;
        return CommandRegisterBehaviour::Hold::None;
    }
    if (text == QLatin1String("hardware"))
        return CommandRegisterBehaviour::Hold::Hardware;
    if (text == QLatin1String("cal"))
        return CommandRegisterBehaviour::Hold::Calibration;
    return std::nullopt;
}

} // namespace

// Works in a fixed order: read and check the options, build the units and their behaviours, add
// faults and the log, watch for signals, open the front ends, and run the event loop. Each front
// end prints a line with its path or port once it is open. Most locals are kept at this level
// because callbacks refer to them during the event loop, and they are destroyed in reverse order
// of declaration.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devsim"));

    // value() gives the last value when an option is repeated and values() gives them all in the
    // order typed, so the options marked "Repeatable" are read with values() further down.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated instruments answering Modbus on a pty, TCP or UDP."));
    parser.addHelpOption();
    const QCommandLineOption ptyOpt(QStringLiteral("pty"), QStringLiteral("Serve RTU on a new pty; prints 'serial: PATH'."));
    const QCommandLineOption linkOpt(QStringLiteral("link"), QStringLiteral("Symlink PATH to the pty slave (implies --pty)."), QStringLiteral("PATH"));
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"), QStringLiteral("Serve Modbus TCP on 127.0.0.1:PORT (0: a free port); prints 'tcp: 127.0.0.1:PORT'."), QStringLiteral("PORT"));
    const QCommandLineOption rtuTcpOpt(QStringLiteral("rtu-tcp"), QStringLiteral("Serve plain RTU frames over TCP on 127.0.0.1:PORT; prints 'rtu-tcp: 127.0.0.1:PORT'."), QStringLiteral("PORT"));
    const QCommandLineOption udpOpt(QStringLiteral("udp"), QStringLiteral("Serve Modbus over UDP on 127.0.0.1:PORT; prints 'udp: 127.0.0.1:PORT'."), QStringLiteral("PORT"));
    const QCommandLineOption modelOpt(QStringLiteral("model"), QStringLiteral("Model code of the units without their own image, N or 20:SUB (default 0)."), QStringLiteral("N"));
    const QCommandLineOption imageOpt(QStringLiteral("image"), QStringLiteral("Image file for the units without their own image (instead of --model)."), QStringLiteral("FILE"));
    const QCommandLineOption imagesOpt(QStringLiteral("images"), QStringLiteral("Folder of the model images."), QStringLiteral("DIR"));
    const QCommandLineOption unitOpt(QStringLiteral("unit"), QStringLiteral("Unit address (default 1); ID=MODEL[:SUB] or ID=FILE gives it its own image. Repeatable."), QStringLiteral("ID"));
    const QCommandLineOption baudOpt(QStringLiteral("baud"), QStringLiteral("Emulate the wire time of this baud rate on the pty and RTU over TCP."), QStringLiteral("N"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("Inject a fault, e.g. silence@100, lost@100, exception:2@40,unit=1, delay:300@3, badcrc@1, short@1, long@1, split@1, trickle:40:3@1. Repeatable."), QStringLiteral("FAULT"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Append every request and reply to FILE."), QStringLiteral("FILE"));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"), QStringLiteral("Print every request and reply."));
    const QCommandLineOption hartOpt(QStringLiteral("hart"), QStringLiteral("The pty speaks HART short frames (commands 131 and 134) instead of RTU."));
    const QCommandLineOption linkModemOpt(QStringLiteral("link-modem"), QStringLiteral("Unit 1 is also the link modem: functions 0xA3/0xA6 reach its registers (model 5 image)."));
    const QCommandLineOption linkServerOpt(QStringLiteral("link-server"), QStringLiteral("Link-server stand-in on 127.0.0.1:PORT (implies --link-modem); prints 'link-server: 127.0.0.1:PORT'."), QStringLiteral("PORT"));
    const QCommandLineOption linkAnswerOpt(QStringLiteral("link-answer"), QStringLiteral("Scripted link-server answer, e.g. modem-lost,after=3,for=20000, server-drop,once, drop,after=5, silence,times=2. Repeatable."), QStringLiteral("RULE"));
    const QCommandLineOption linkSetupOpt(QStringLiteral("link-setup-reply"), QStringLiteral("Link-server answer to an opening line (default -7; '' for none)."), QStringLiteral("TEXT"));
    const QCommandLineOption linkReconnectOpt(QStringLiteral("link-reconnect-reply"), QStringLiteral("Link-server answer to a re-connection line (default -7, or -9; '' for none)."), QStringLiteral("TEXT"));
    const QCommandLineOption linkDelayOpt(QStringLiteral("link-delay"), QStringLiteral("Milliseconds from an opening line to its answer (default 2500)."), QStringLiteral("MS"));
    const QCommandLineOption versionOpt(QStringLiteral("version"), QStringLiteral("Firmware version x 100 of the units (register 3; register 4 on the old map)."), QStringLiteral("N"));
    const QCommandLineOption longRangeOpt(QStringLiteral("long-range"), QStringLiteral("The units are long-range units (status byte bit 1)."));
    const QCommandLineOption oldMapOpt(QStringLiteral("old-map"), QStringLiteral("Models given by number use their old-map image (old firmware, e.g. model00-oldmap.txt)."));
    const QCommandLineOption pausedOpt(QStringLiteral("paused"), QStringLiteral("The units start paused: software (register 100 holds 256), hardware (test wire on ground) or cal (calibration mode)."), QStringLiteral("KIND"));
    const QCommandLineOption restartSilenceOpt(QStringLiteral("restart-silence"), QStringLiteral("Requests a unit leaves unanswered after a restart command (default 2; -1: it never comes back)."), QStringLiteral("N"));
    const QCommandLineOption programmingOpt(QStringLiteral("programming"), QStringLiteral("Unit 253 takes firmware programming records (function 0x67, 518 bytes) and acknowledges each with 6 bytes."));
    const QCommandLineOption programmingModeOpt(QStringLiteral("programming-mode"), QStringLiteral("The units take the flash unlock (0x55 to register 0xFE00) and then programming records at units 253 (518 bytes) and 254 (520 bytes), acknowledged with 6 bytes; the last record restarts the unit."));
    const QCommandLineOption ackLastOpt(QStringLiteral("ack-last-record"), QStringLiteral("With --programming-mode: the last record is acknowledged too."));
    const QCommandLineOption dualSensorOpt(QStringLiteral("dual-sensor"), QStringLiteral("The units have a second transducer: register 103 selects the sensor block 401 to 406."));
    const QCommandLineOption logPortOpt(QStringLiteral("log-port"), QStringLiteral("Another link-server stand-in on PORT of the link-server address, serving the log download ('Master=2,') and sessions; prints 'log-server: ADDRESS:PORT'. Repeatable (1000, 2000 and 25 are the server's log ports)."), QStringLiteral("PORT"));
    const QCommandLineOption linkAddressOpt(QStringLiteral("link-address"), QStringLiteral("Loopback address of the link-server stand-ins (default 127.0.0.1), e.g. 127.0.0.96."), QStringLiteral("ADDRESS"));
    const QCommandLineOption meterOpt(QStringLiteral("meter"), QStringLiteral("A bench multimeter on a new pty (ADC, FIXED, RATE, RANGE, MEAS1?, VAL1? at 9600 baud); prints 'meter: PATH'."));
    const QCommandLineOption meterLinkOpt(QStringLiteral("meter-link"), QStringLiteral("Symlink PATH to the meter's pty (implies --meter)."), QStringLiteral("PATH"));
    const QCommandLineOption modemOpt(QStringLiteral("modem"), QStringLiteral("A dial-up modem on a new pty (AT commands, then RTU to the units once connected); prints 'modem: PATH'."));
    const QCommandLineOption modemAnswersOpt(QStringLiteral("modem-answers"), QStringLiteral("The modem's answers to the dials in turn, e.g. 'BUSY;NO CARRIER;CONNECT 9600' (afterwards CONNECT 9600; an empty entry: no answer). Implies --modem."), QStringLiteral("LIST"));
    const QCommandLineOption strictSpeedOpt(QStringLiteral("strict-speed"), QStringLiteral("The units talk at one speed (--baud, else 19200; a write of the speed register changes it): the pty drops what the program sends at another speed."));
    const QCommandLineOption flashMarkOpt(QStringLiteral("flash-mark"), QStringLiteral("Value of register 3840 (the sensor's flash marker) on every unit."), QStringLiteral("N"));
    const QCommandLineOption silentFromOpt(QStringLiteral("records-silent-from"), QStringLiteral("With --programming-mode: the unit goes silent from the N-th record of a programming on."), QStringLiteral("N"));
    const QCommandLineOption stillOpt(QStringLiteral("still"), QStringLiteral("The units keep their images: reads of the live block do not move the measurement on."));
    const QCommandLineOption neverReadyOpt(QStringLiteral("unlock-never-ready"), QStringLiteral("The flow transmitter's unlock register (101) never shows the ready value, so clock and table writes find the unit not ready."));
    const QCommandLineOption gatewayOpt(QStringLiteral("gateway"), QStringLiteral("The transmitters carry a fieldbus gateway module (profibus or devicenet): module registers at 57600 baud, the comm type register at 19200."), QStringLiteral("KIND"));
    const QCommandLineOption moduleModeOpt(QStringLiteral("module-mode"), QStringLiteral("With --gateway: the module mode the module reports (default 1)."), QStringLiteral("N"));
    const QCommandLineOption calMountingFailsOpt(QStringLiteral("cal-mounting-fails"), QStringLiteral("A switch's mounting calibration (status register 126) ends with bit 13 (an error) instead of bit 11."));
    // The parser knows an option only once it has been added; one that is declared but not added
    // would be refused as unknown. The help text lists the options in the order of these calls.
    parser.addOption(calMountingFailsOpt);
    parser.addOptions({modemOpt, modemAnswersOpt, stillOpt, programmingModeOpt, ackLastOpt, neverReadyOpt, gatewayOpt, moduleModeOpt});
    const QCommandLineOption maxReadOpt(QStringLiteral("max-read-count"), QStringLiteral("The largest register count a function-3 read may ask for (default 125; the register test panel reads 126)."), QStringLiteral("N"));
    parser.addOptions({strictSpeedOpt, flashMarkOpt, silentFromOpt, maxReadOpt});
    const QCommandLineOption tableNeverReadyOpt(QStringLiteral("table-never-ready"), QStringLiteral("The table unlock never brings the ready value."));
    const QCommandLineOption tableCorruptOpt(QStringLiteral("table-corrupt"), QStringLiteral("The first read of the table write area shows register REG (155 to 218) with its lowest bit inverted; 2015 or 2016: the first read of the flow maximum while paused for a table write."), QStringLiteral("REG"));
    const QCommandLineOption tableReadBackFailsOpt(QStringLiteral("table-readback-fails"), QStringLiteral("Reads of the table write area get no reply."));
    parser.addOptions({tableNeverReadyOpt, tableCorruptOpt, tableReadBackFailsOpt});
    const QCommandLineOption sdCardOpt(QStringLiteral("sd-card"), QStringLiteral("Unit 1 is the probe logger with this card image (e.g. sim/sdcard/series.txt): function 0x33 reads its blocks, 0xA3 reads of registers 26/27 give its last block; probe frames sent to the line are logged."), QStringLiteral("FILE"));
    const QCommandLineOption chatterOpt(QStringLiteral("probe-chatter"), QStringLiteral("An idle probe talks on the pty: a live frame of probe 1 every MS milliseconds."), QStringLiteral("MS"));
    parser.addOptions({sdCardOpt, chatterOpt});
    const QCommandLineOption streamOpt(QStringLiteral("stream"), QStringLiteral("After echoing a function-6 write to register REG a unit plays the byte file FILE on the pty (a VEZ or ADC test stream, see sim/streams). Repeatable."), QStringLiteral("REG=FILE"));
    parser.addOption(streamOpt);
    const QCommandLineOption probesOpt(QStringLiteral("probes"), QStringLiteral("Probes of the water-quality logger send the live frames of FILE (sim/probes/*.txt) on the pty unasked."), QStringLiteral("FILE"));
    parser.addOption(probesOpt);
    parser.addOptions({ptyOpt, linkOpt, tcpOpt, rtuTcpOpt, udpOpt, modelOpt, imageOpt, imagesOpt, unitOpt, baudOpt,
                       faultOpt, logOpt, verboseOpt, hartOpt, linkModemOpt, linkServerOpt, linkAnswerOpt, linkSetupOpt,
                       logPortOpt, linkAddressOpt, meterOpt, meterLinkOpt,
                       linkReconnectOpt, linkDelayOpt, versionOpt, longRangeOpt, oldMapOpt, pausedOpt,
                       restartSilenceOpt, dualSensorOpt, programmingOpt});
    // process() ends the program by itself on --help and on an unknown option or a missing value,
    // so the code below can count on a command line that parsed.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // These three flags fold in the options that imply a front end. Later code has to test the
    // flag and not the plain option: with --link alone, isSet(ptyOpt) is false although a pty is
    // wanted.
    const bool wantPty = parser.isSet(ptyOpt) || parser.isSet(linkOpt);
    const bool wantModem = parser.isSet(modemOpt) || parser.isSet(modemAnswersOpt);
    const bool wantMeter = parser.isSet(meterOpt) || parser.isSet(meterLinkOpt);
    // Options that only shape a front end, such as --fault or --baud, do not count here, as
    // nothing could connect to the simulator with them alone.
    if (!wantModem && !wantPty && !parser.isSet(tcpOpt) && !parser.isSet(udpOpt) && !parser.isSet(rtuTcpOpt) && !parser.isSet(linkServerOpt)
        && !parser.isSet(logPortOpt) && !wantMeter)
        return usageError(QStringLiteral("nothing to serve: give --pty, --tcp, --rtu-tcp, --udp, --link-server, --log-port or --meter"));
    const QHostAddress linkAddress(parser.isSet(linkAddressOpt) ? parser.value(linkAddressOpt) : QStringLiteral("127.0.0.1"));
    // QHostAddress turns text it cannot parse into a null address, which is not a loopback one, so
    // this single test refuses both bad text and addresses that other machines could reach.
    if (!linkAddress.isLoopback())
        return usageError(QStringLiteral("bad link address '%1': a loopback address such as 127.0.0.96").arg(parser.value(linkAddressOpt)));
    // The loop goes over pointers because a braced list of the options themselves would copy each
    // one. The message takes the name from the option, so it stays right if an option is renamed.
    for (const QCommandLineOption *opt : {&linkAnswerOpt, &linkSetupOpt, &linkReconnectOpt, &linkDelayOpt}) {
        if (parser.isSet(*opt) && !parser.isSet(linkServerOpt))
            return usageError(QStringLiteral("--%1 needs --link-server").arg(opt->names().first()));
    }
    if (parser.isSet(hartOpt) && !wantPty)
        return usageError(QStringLiteral("--hart needs --pty (or --link)"));
    // Both modes answer programming records at unit 253, so only one of them may be added to the
    // simulator.
    if (parser.isSet(programmingModeOpt) && parser.isSet(programmingOpt))
        return usageError(QStringLiteral("give --programming or --programming-mode, not both"));
    if (parser.isSet(ackLastOpt) && !parser.isSet(programmingModeOpt))
        return usageError(QStringLiteral("--ack-last-record needs --programming-mode"));
    if (parser.isSet(silentFromOpt) && !parser.isSet(programmingModeOpt))
        return usageError(QStringLiteral("--records-silent-from needs --programming-mode"));
    // The stream callback made further down calls the pty without a null test; this check is what
    // guarantees that there is one.
    if (parser.isSet(streamOpt) && !wantPty)
        return usageError(QStringLiteral("--stream needs --pty (or --link)"));
    if (parser.isSet(strictSpeedOpt) && !wantPty)
        return usageError(QStringLiteral("--strict-speed needs --pty"));
    // Loaded here, so that a bad file is reported before anything is opened, but started only once
    // the pty is up. It stays a local of main because it goes on sending during the event loop.
    ProbeEmitter probes;
    if (parser.isSet(probesOpt)) {
        if (!wantPty)
            return usageError(QStringLiteral("--probes needs --pty (or --link)"));
        QString probeError;
        if (!probes.load(parser.value(probesOpt), &probeError))
            return usageError(QStringLiteral("--probes: %1").arg(probeError));
    }
    // Stays empty without the option, so the images keep the marker they came with. A plain number
    // could not express that, since 0 is a value the option accepts.
    std::optional<quint16> flashMark;
    if (parser.isSet(flashMarkOpt)) {
        bool ok = false;
        // Base 0 follows the C notation: "0x1F" is 31 and, less obviously, "010" is 8.
        const uint value = parser.value(flashMarkOpt).toUInt(&ok, 0);
        if (!ok || value > 65535)
            return usageError(QStringLiteral("bad flash mark '%1': 0..65535").arg(parser.value(flashMarkOpt)));
        flashMark = quint16(value);
    }
    quint16 maxReadCount = 125;
    if (parser.isSet(maxReadOpt)) {
        bool ok = false;
        const uint value = parser.value(maxReadOpt).toUInt(&ok);
        // A Modbus reply states its data length in one byte. 127 registers make 254 bytes, which
        // still fits; 128 would make 256.
        if (!ok || value < 1 || value > 127)
            return usageError(QStringLiteral("bad max read count '%1': 1..127").arg(parser.value(maxReadOpt)));
        maxReadCount = quint16(value);
    }
    if (parser.isSet(modelOpt) && parser.isSet(imageOpt))
        return usageError(QStringLiteral("give --model or --image, not both"));

    const QString imageDir = parser.isSet(imagesOpt) ? parser.value(imagesOpt) : RegisterImage::defaultImageDir();
    // Both options end up as one text, since imageFrom tells a number from a file by itself. It
    // serves the units given without "=", and with neither option they are model 0.
    const QString defaultImage = parser.isSet(imageOpt) ? parser.value(imageOpt)
                                                        : parser.isSet(modelOpt) ? parser.value(modelOpt) : QStringLiteral("0");

    // Filled once and applied to each image in the unit loop. The model 5 images loaded later for
    // the SD card and the link modem do not pass through it.
    UnitVariant variant;
    variant.longRange = parser.isSet(longRangeOpt);
    if (parser.isSet(versionOpt)) {
        bool ok = false;
        const uint v = parser.value(versionOpt).toUInt(&ok);
        if (!ok || v > 65535)
            return usageError(QStringLiteral("bad version '%1': 0..65535 (version x 100)").arg(parser.value(versionOpt)));
        variant.version = static_cast<quint16>(v);
    }
    bool pausedBySoftware = false;
    // Starts out as "no hold" and not as an empty optional, so that the unit loop can read it
    // without a test. Only parsePaused can empty it, and then the program ends here.
    std::optional<CommandRegisterBehaviour::Hold> hold = CommandRegisterBehaviour::Hold::None;
    if (parser.isSet(pausedOpt)) {
        hold = parsePaused(parser.value(pausedOpt), pausedBySoftware);
        if (!hold)
            return usageError(QStringLiteral("bad pause kind '%1': software, hardware or cal").arg(parser.value(pausedOpt)));
    }

    if (parser.isSet(gatewayOpt) && parser.value(gatewayOpt) != QLatin1String("profibus")
        && parser.value(gatewayOpt) != QLatin1String("devicenet"))
        return usageError(QStringLiteral("bad gateway '%1': profibus or devicenet").arg(parser.value(gatewayOpt)));
    if (parser.isSet(moduleModeOpt) && !parser.isSet(gatewayOpt))
        return usageError(QStringLiteral("--module-mode needs --gateway"));
    // Starts as true because toUInt, which sets it, runs only when the option is given; the
    // default of 1 must pass the test below.
    bool moduleModeOk = true;
    const uint moduleMode = parser.isSet(moduleModeOpt) ? parser.value(moduleModeOpt).toUInt(&moduleModeOk) : 1u;
    if (!moduleModeOk || moduleMode > 65535)
        return usageError(QStringLiteral("bad module mode '%1'").arg(parser.value(moduleModeOpt)));
    // 0 stands for "corrupt nothing". It is free for that use because it is not among the
    // registers the option accepts.
    quint16 tableCorrupt = 0;
    if (parser.isSet(tableCorruptOpt)) {
        bool ok = false;
        const uint r = parser.value(tableCorruptOpt).toUInt(&ok, 0);
        // The size is tested before the cast: 65691 would otherwise wrap to 155 and pass as a
        // table register. As with the flash mark, base 0 lets the register be given in
        // hexadecimal.
        if (!ok || r > 0xFFFF || !TableBehaviour::corruptible(quint16(r)))
            return usageError(QStringLiteral("bad table register '%1': 155..218, 2015 or 2016").arg(parser.value(tableCorruptOpt)));
        tableCorrupt = static_cast<quint16>(r);
    }

    // Declared ahead of the front ends, which are built on it, so that it is destroyed after them;
    // Channel, for one, keeps a plain reference to it.
    Simulator sim;
    // The pty, once made below; the gateway modules read the line's speed from it.
    std::unique_ptr<PtyFrontEnd> pty;
    sim.bus().setAddressWritesMove(true);
    // A write of a unit's speed register changes the speed of the line (set once the front ends
    // are open).
    std::function<void(int)> speedChanged;
    // Transmitters measure: each read of the live block moves the distance and the echoes on.
    sim.setLive(!parser.isSet(stillOpt));
    QStringList unitArgs = parser.values(unitOpt);
    if (unitArgs.isEmpty())
        unitArgs << QStringLiteral("1");
    // as_const keeps the loop from detaching the list, which Qt containers may do when a non-const
    // one is iterated.
    for (const QString &unitArg : std::as_const(unitArgs)) {
        bool ok = false;
        const uint id = unitArg.section(QLatin1Char('='), 0, 0).toUInt(&ok);
        // Address 0 is the broadcast address in Modbus and so cannot belong to a unit.
        if (!ok || id < 1 || id > 255)
            return usageError(QStringLiteral("bad unit '%1': the address is 1..255").arg(unitArg));
        // Only the first "=" separates, so a file name may contain more of them. "3=20:1" makes
        // unit 3 a model 20 of kind 1, and a bare "3" takes the default image.
        const QString what = unitArg.contains(QLatin1Char('=')) ? unitArg.section(QLatin1Char('='), 1) : defaultImage;
        QString error;
        auto image = imageFrom(what, imageDir, &error, parser.isSet(oldMapOpt));
        if (!image)
            return usageError(error);
        variant.applyTo(*image);
        if (flashMark)
            image->setValue(vz::RegSensorFlashMark, *flashMark);
        // This has to be in the image before the unit is made: CommandRegisterBehaviour reads the
        // register in its constructor and starts paused when it finds the pause command there.
        if (pausedBySoftware)
            image->setValue(vz::RegCommand, vz::CmdPause);
        SimUnit *unit = sim.bus().addUnit(static_cast<quint8>(id), *image);
        unit->addBehaviour<RestartSilenceBehaviour>(parser.isSet(restartSilenceOpt) ? parser.value(restartSilenceOpt).toInt() : 2);
        if (parser.isSet(dualSensorOpt)) {
            // The second sensor starts as a copy of the first one's block, and then its first word
            // is raised by one. That word is what shows a reader which of the two sensors is
            // selected.
            std::array<quint16, SensorSelectBehaviour::kCount> second{};
            for (int k = 0; k < SensorSelectBehaviour::kCount; ++k)
                second[size_t(k)] = image->value(quint16(SensorSelectBehaviour::kFirst + k));
            second[0] = quint16(second[0] + 1);  // its own serial number
            unit->addBehaviour<SensorSelectBehaviour>(second);
        }
        // The routines the program starts through the command registers: calibrations of
        // the switches, cable calibration and digitising of the radar, AutoTrim and echo
        // mapping of the other transmitters.
        const int model = image->modelCode() ? int(*image->modelCode()) : -1;
        // Codes 20 to 26 are the switches; the same range is tested several times below, and those
        // tests have to change together. An image without a model code has -1 here and falls
        // through all of them, so it gets only the behaviours that are added to every unit.
        if (model >= 20 && model <= 26) {
            unit->addBehaviour<SwitchCalibrationBehaviour>(vz::RegCommand, vz::SwitchSensorRegister(vz::RegCalStatus, model == 20));
            // The speed byte: a bad index is refused before its word changes; once written, the
            // unit talks at the new speed, and on the pty it hears nothing else from then on.
            unit->addBehaviour<SpeedRegisterBehaviour>(kSwitchSpeedByte, [&speedChanged, &pty](int newBaud) {
                // speedChanged is still empty while the units are built and is filled in just
                // before the event loop. It is captured by reference so that the later assignment
                // is seen, and tested because calling an empty std::function throws.
                if (speedChanged)
                    speedChanged(newBaud);
                // Sets the pty directly, whether or not --strict-speed was given. From then on its
                // line speed is not 0, so speedChanged treats it as a strict pty as well.
                if (pty)
                    pty->setLineSpeed(newBaud);
            });
            unit->addBehaviour<SwitchByteParameterBehaviour>();
            // The mounting calibration reports on 126: 2 while busy, then bit 11 (bit 13 fails).
            unit->addBehaviour<SwitchCalibrationBehaviour>(vz::RegCommand, quint16(126))
                .setResultWord(quint16(parser.isSet(calMountingFailsOpt) ? 1u << 13 : 1u << 11));
        }
        else if (model == 11)
            unit->addBehaviour<TdrCommandBehaviour>();
        else if (model >= 0)
            unit->addBehaviour<MapCommandBehaviour>(parser.isSet(oldMapOpt));
        // Transmitters serve their stored echo map while the command register holds 16.
        if (model >= 0 && (model < 20 || model > 26))
            unit->addBehaviour<MappedEchoBehaviour>();
        // Transmitters keep a linearisation table (unlock, write area, store, read-back area).
        if (model >= 0 && (model < 20 || model > 26)) {
            // addBehaviour hands back the new behaviour by reference, so its test settings can be
            // made after it has joined the unit.
            auto &table = unit->addBehaviour<TableBehaviour>();
            table.setNeverReady(parser.isSet(tableNeverReadyOpt));
            // Tested because 0 means that the option was not given; the behaviour is then left
            // with its normal reads.
            if (tableCorrupt != 0)
                table.setCorruptWord(tableCorrupt, 1);
            if (parser.isSet(tableReadBackFailsOpt))
                table.setReadBackFails(-1);
        }
        // Switches measure and count; the flow transmitter keeps its clock and totalisers.
        if (model >= 20 && model <= 26)
            unit->addBehaviour<SwitchLiveBehaviour>(*unit).setRunning(!parser.isSet(stillOpt));
        else if (model == 8) {
            unit->addBehaviour<FlowRecordBehaviour>().setRunning(!parser.isSet(stillOpt));
            // Clock and flow-table writes unlock through register 101.
            auto &unlock = unit->addBehaviour<UnlockBehaviour>();
            unlock.setNeverReady(parser.isSet(neverReadyOpt));
            // The same option was also passed to the linearisation table above, so on model 8 it
            // holds back both table unlocks, while --unlock-never-ready is a setting of this
            // behaviour alone.
            unlock.setTableNeverReady(parser.isSet(tableNeverReadyOpt));
        }
        unit->setMaxReadCount(maxReadCount);
        // Added to all units, switches included. setHold also rewrites the status register in the
        // image, so a hardware or calibration pause shows from the first read on; units whose
        // image lacks that register skip this step.
        unit->addBehaviour<CommandRegisterBehaviour>(*unit).setHold(*hold);
        // Where the speed register lies depends on the map, hence the flag. Unlike the switches'
        // speed byte, this callback does not touch the pty itself: speedChanged changes the
        // accepted speed only on a pty that already has one.
        unit->addBehaviour<SpeedRegisterBehaviour>(vz::RegCommSpeed.on(parser.isSet(oldMapOpt)), [&speedChanged](int newBaud) {
            if (speedChanged)
                speedChanged(newBaud);
        });
        // The field-unit probe (register 20502) answers in calibration mode only.
        unit->addBehaviour<FieldIdBehaviour>();
        // The factory's serial-number write (vendor function 200) goes to unit 1.
        if (id == 1)
            unit->addBehaviour<SerialNumberWriteBehaviour>();
        if (parser.isSet(gatewayOpt) && model >= 0 && (model < 20 || model > 26)) {
            // The pty does not exist yet, so the callback captures the pointer by reference and
            // looks at it when it is called. Without a pty, for instance when only TCP is served,
            // it reports speed 0.
            auto &gateway = unit->addBehaviour<GatewayBehaviour>([&pty] { return pty ? pty->programSpeed() : 0; },
                                                                   parser.isSet(oldMapOpt));
            gateway.setModuleMode(quint16(moduleMode));
        }
        // Register 6 is printed as the sub, and a dash stands for an image without a model code.
        out() << "unit: " << id << " model " << (image->modelCode() ? QString::number(*image->modelCode()) : QStringLiteral("-"))
              << " sub " << image->value(6) << Qt::endl;
    }

    if (parser.isSet(chatterOpt) && !wantPty)
        return usageError(QStringLiteral("--probe-chatter needs --pty"));
    int chatterMs = 0;
    if (parser.isSet(chatterOpt)) {
        bool ok = false;
        chatterMs = parser.value(chatterOpt).toInt(&ok);
        // The lower limit of 1 keeps 0 free to mean "no chatter", which is what the code that
        // opens the pty tests for.
        if (!ok || chatterMs < 1 || chatterMs > 600000)
            return usageError(QStringLiteral("bad chatter interval '%1': 1..600000 ms").arg(parser.value(chatterOpt)));
    }
    if (parser.isSet(sdCardOpt)) {
        QString error;
        auto card = SdCard::load(parser.value(sdCardOpt), &error);
        if (!card)
            return usageError(error);
        // Unit 1 is missing only when --unit named other addresses. A unit that is there keeps its
        // image and just gains the card; one added here has none of the behaviours from the unit
        // loop.
        SimUnit *unit = sim.bus().unit(1);
        if (!unit) {
            auto image = imageFrom(QStringLiteral("5"), imageDir, &error);
            if (!image)
                return usageError(error);
            unit = sim.bus().addUnit(1, *image);
        }
        // Read before the card is moved into the behaviour on the next line; afterwards the local
        // object must not be asked for it.
        const qint32 blocks = card->blockCount();
        unit->addBehaviour<SdCardBehaviour>(std::move(*card));
        ProbeFrameShape::addTo(sim);
        out() << "sd-card: unit 1, " << blocks << " blocks" << Qt::endl;
    }

    if (parser.isSet(linkModemOpt) || parser.isSet(linkServerOpt)) {
        QString error;
        // Loaded even when unit 1 already exists, because the modem behaviour takes this image in
        // either case. A unit 1 with another model thus keeps its own registers next to those of
        // the modem.
        auto image = imageFrom(QStringLiteral("5"), imageDir, &error);
        if (!image)
            return usageError(error);
        SimUnit *unit = sim.bus().unit(1);
        // Comes after the SD card block, so a unit 1 that was added there is used again here. The
        // "unit:" line is printed only for a unit that this block makes.
        if (!unit) {
            unit = sim.bus().addUnit(1, *image);
            out() << "unit: 1 model 5 sub " << image->value(6) << Qt::endl;
        }
        unit->addBehaviour<LinkModemBehaviour>(*image);
        out() << "link-modem: unit 1" << Qt::endl;
    }

    if (parser.isSet(programmingOpt)) {
        ProgrammingRecordBehaviour::addTo(sim);
        out() << "programming: unit " << int(ProgrammingRecordBehaviour::kUnit) << Qt::endl;
    }

    if (parser.isSet(programmingModeOpt)) {
        // addTo puts the mode into the simulator and returns a handle to it, through which the
        // settings are made. The two settings under a test keep their defaults when their options
        // are absent.
        const auto mode = ProgrammingMode::addTo(sim);
        mode->setAcknowledgesLast(parser.isSet(ackLastOpt));
        if (parser.isSet(silentFromOpt))
            mode->setSilentFromRecord(parser.value(silentFromOpt).toInt());
        // The same number already went to each unit's restart behaviour. Here it applies to the
        // restart that ends a programming, so one option covers both kinds of restart.
        if (parser.isSet(restartSilenceOpt))
            mode->setRestartSilence(parser.value(restartSilenceOpt).toInt());
        out() << "programming-mode: records at units " << int(ProgrammingMode::kStandardUnit) << " and "
              << int(ProgrammingMode::kTessaloUnit) << Qt::endl;
    }

    // The rules are parsed before a front end is opened, so a mistyped one ends the program with
    // no port taken. They are kept in the order typed and handed to the link server in that order.
    QList<LinkRule> linkRules;
    for (const QString &ruleArg : parser.values(linkAnswerOpt)) {
        QString error;
        const auto rule = LinkRule::parse(ruleArg, &error);
        if (!rule)
            return usageError(error);
        linkRules.append(*rule);
    }
    // Holds the front end's own default unless the option is given. The log ports below take the
    // same delay as the main link server.
    int linkDelay = LinkServerFrontEnd::ReplyDelayMs;
    if (parser.isSet(linkDelayOpt)) {
        bool ok = false;
        linkDelay = parser.value(linkDelayOpt).toInt(&ok);
        if (!ok || linkDelay < 0 || linkDelay > 600000)
            return usageError(QStringLiteral("bad link delay '%1'").arg(parser.value(linkDelayOpt)));
    }

    for (const QString &faultArg : parser.values(faultOpt)) {
        QString error;
        const auto fault = Fault::parse(faultArg, &error);
        if (!fault)
            return usageError(error);
        sim.faults().add(*fault);
    }

    // 0 means that no wire time is emulated, and Channel::wireMs then adds nothing to a reply. At
    // 9600 baud an 8-byte request and a 7-byte reply make 15 x 10 bits, or 15.6 ms, which is
    // rounded up to 16 ms.
    int baud = 0;
    if (parser.isSet(baudOpt)) {
        bool ok = false;
        baud = parser.value(baudOpt).toInt(&ok);
        if (!ok || baud < 50 || baud > 4000000)
            return usageError(QStringLiteral("bad baud rate '%1'").arg(parser.value(baudOpt)));
    }

    sim.log().setCapacity(10000);
    if (parser.isSet(logOpt)) {
        QString error;
        // Set up before the front ends exist, so the first request is already written. A log file
        // that cannot be opened counts as a usage error and ends with 2.
        if (!sim.log().writeTo(parser.value(logOpt), &error))
            return usageError(error);
    }
    if (parser.isSet(verboseOpt)) {
        // Passing the app as context ties the connection to its lifetime. The lambda needs no
        // captures, because out() is reached without one.
        QObject::connect(&sim.log(), &RequestLog::added, &app, [](const LogEntry &e) { out() << e.toString() << Qt::endl; });
    }

    // Comes before the pty is opened, so that once its symlink exists a stop signal leads through
    // the event loop to the clean-up at the end. A signal that arrives before the loop runs leaves
    // its byte in the socket and is acted on as soon as the loop starts.
    if (!watchStopSignals(app)) {
        QTextStream(stderr) << "devsim: cannot watch for signals" << Qt::endl;
        return 1;
    }

    // A null pointer means that the front end was not asked for, and speedChanged relies on that.
    // They are held here and not in the blocks that open them, because they must live through the
    // event loop.
    std::unique_ptr<TcpFrontEnd> tcp;
    std::unique_ptr<TcpFrontEnd> rtuTcp;
    std::unique_ptr<UdpFrontEnd> udp;
    std::unique_ptr<LinkServerFrontEnd> linkServer;
    std::unique_ptr<DialUpModemFrontEnd> modem;

    // Called only inside the block of a front end that was asked for, so an absent port option is
    // not parsed and its empty text is not reported as a bad port.
    auto portOf = [&](const QCommandLineOption &opt) { return parsePort(parser.value(opt)); };
    QString error;
    if (wantPty) {
        pty = std::make_unique<PtyFrontEnd>(sim, parser.isSet(hartOpt) ? SerialProtocol::Hart : SerialProtocol::Rtu);
        // This is the emulated wire time only. Which speed the line accepts is a separate setting,
        // made by setLineSpeed below.
        pty->channel().setBaud(baud);
        // Without --link the value is an empty text and no symlink is asked for; the test of
        // linkPath below then leaves out the "link:" line.
        if (!pty->open(&error, parser.value(linkOpt))) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        // With --baud, one number sets both the wire time and the accepted speed. Without it the
        // pty accepts 19200 only, while replies still leave without any wire time.
        if (parser.isSet(strictSpeedOpt))
            pty->setLineSpeed(baud != 0 ? baud : 19200);
        out() << "serial: " << pty->slavePath() << Qt::endl;
        // No smart pointer holds the object: the pty is passed as its parent and deletes it.
        if (chatterMs > 0)
            new ProbeChatter(*pty, chatterMs, pty.get());
        if (!pty->linkPath().isEmpty())
            out() << "link: " << pty->linkPath() << Qt::endl;
        if (parser.isSet(probesOpt)) {
            // The probes talk unasked, so their frames go straight to the pty and not through the
            // request and reply path of the channel.
            probes.start([&pty](const QByteArray &frame) { pty->send(frame); });
            out() << "probes: " << int(probes.probes().size()) << Qt::endl;
        }
    }
    // The players have to stay alive during the event loop. Holding them by pointer keeps each one
    // at a fixed address while the vector grows.
    std::vector<std::unique_ptr<StreamPlayer>> streams;
    for (const QString &streamArg : parser.values(streamOpt)) {
        bool ok = false;
        const uint reg = streamArg.section(QLatin1Char('='), 0, 0).toUInt(&ok);
        // The test for "=" is needed next to the number check: for a bare "100" section() returns
        // the whole text, which would parse as a register with no file.
        if (!ok || reg > 65535 || !streamArg.contains(QLatin1Char('=')))
            return usageError(QStringLiteral("bad stream '%1': REG=FILE").arg(streamArg));
        const QString file = streamArg.section(QLatin1Char('='), 1);
        const auto stream = ByteStream::load(file, &error);
        if (!stream)
            return usageError(error);
        // The lambda captures this pointer by value. The variable ends with each round of the loop
        // while the player lives on, so a reference to it would dangle.
        PtyFrontEnd *line = pty.get();
        streams.push_back(std::make_unique<StreamPlayer>(sim, quint16(reg), *stream,
                                                         [line](const QByteArray &bytes) { line->send(bytes); }));
        out() << "stream: register " << reg << " plays " << file << " (" << stream->bursts.size() << " bursts)" << Qt::endl;
    }
    if (parser.isSet(tcpOpt)) {
        const auto port = portOf(tcpOpt);
        if (!port)
            return usageError(QStringLiteral("bad TCP port '%1'").arg(parser.value(tcpOpt)));
        tcp = std::make_unique<TcpFrontEnd>(sim, TcpFrontEnd::Framing::Mbap);
        if (!tcp->listen(*port, &error)) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        // Prints the port that was really bound and not the one asked for. With --tcp 0 the system
        // chooses it, and this line tells a script where to connect.
        out() << "tcp: 127.0.0.1:" << tcp->port() << Qt::endl;
    }
    if (parser.isSet(rtuTcpOpt)) {
        const auto port = portOf(rtuTcpOpt);
        if (!port)
            return usageError(QStringLiteral("bad TCP port '%1'").arg(parser.value(rtuTcpOpt)));
        rtuTcp = std::make_unique<TcpFrontEnd>(sim, TcpFrontEnd::Framing::Rtu);
        // Plain RTU over TCP stands for a serial line behind a socket, so it gets the wire time.
        // The Modbus TCP front end above is given no baud rate.
        rtuTcp->setBaud(baud);
        if (!rtuTcp->listen(*port, &error)) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        out() << "rtu-tcp: 127.0.0.1:" << rtuTcp->port() << Qt::endl;
    }
    if (parser.isSet(udpOpt)) {
        const auto port = portOf(udpOpt);
        if (!port)
            return usageError(QStringLiteral("bad UDP port '%1'").arg(parser.value(udpOpt)));
        udp = std::make_unique<UdpFrontEnd>(sim);
        // TCP and UDP ports are counted apart, so the same number may be given to --tcp and --udp
        // in one run.
        if (!udp->bind(*port, &error)) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        out() << "udp: 127.0.0.1:" << udp->port() << Qt::endl;
    }

    if (parser.isSet(linkServerOpt)) {
        const auto port = portOf(linkServerOpt);
        if (!port)
            return usageError(QStringLiteral("bad TCP port '%1'").arg(parser.value(linkServerOpt)));
        linkServer = std::make_unique<LinkServerFrontEnd>(sim);
        linkServer->setBaud(baud);
        linkServer->setReplyDelayMs(linkDelay);
        // Tests isSet and not the value, because an empty text is a meaningful setting: '' asks
        // for no answer at all, whereas leaving the option out keeps the default one.
        if (parser.isSet(linkSetupOpt))
            linkServer->setSetupReply(parser.value(linkSetupOpt).toLatin1());
        if (parser.isSet(linkReconnectOpt))
            linkServer->setReconnectReply(parser.value(linkReconnectOpt).toLatin1());
        for (const LinkRule &rule : std::as_const(linkRules))
            linkServer->addRule(rule);
        if (!linkServer->listen(*port, &error, linkAddress)) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        out() << "link-server: " << linkAddress.toString() << ":" << linkServer->port() << Qt::endl;
    }

    // The link server's log ports: stand-ins of their own on the same address.
    std::vector<std::unique_ptr<LinkServerFrontEnd>> logServers;
    for (const QString &text : parser.values(logPortOpt)) {
        const auto port = parsePort(text);
        // parsePort lets 0 through for the front ends that may take a free port; a log port has to
        // be named.
        if (!port || *port == 0)
            return usageError(QStringLiteral("bad log port '%1'").arg(text));
        auto server = std::make_unique<LinkServerFrontEnd>(sim);
        server->setReplyDelayMs(linkDelay);
        // On Linux, ports below 1024, such as 25 and 1000, normally need a privilege. An ordinary
        // user may therefore fail here, and the program ends although earlier front ends were
        // already open.
        if (!server->listen(*port, &error, linkAddress)) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        out() << "log-server: " << linkAddress.toString() << ":" << server->port() << Qt::endl;
        // The move leaves the local pointer null, so the line that prints the port has to come
        // first.
        logServers.push_back(std::move(server));
    }

    std::unique_ptr<BenchMeterFrontEnd> meter;
    if (wantMeter) {
        // The only front end that is not given the simulator: its readings come from its own
        // current setting, so the units, the faults and the request log have no part in them.
        meter = std::make_unique<BenchMeterFrontEnd>();
        if (!meter->open(&error, parser.value(meterLinkOpt))) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        out() << "meter: " << meter->slavePath() << Qt::endl;
        if (!meter->linkPath().isEmpty())
            out() << "meter-link: " << meter->linkPath() << Qt::endl;
    }

    if (wantModem) {
        // Works on the same simulator as the other front ends, so a caller who gets through
        // reaches the same units, with whatever state other connections have left in them.
        modem = std::make_unique<DialUpModemFrontEnd>(sim);
        // split() keeps empty parts by default, and that is needed here: "BUSY;;CONNECT 9600"
        // gives three entries, and the empty second one leaves the second dial without an answer.
        if (parser.isSet(modemAnswersOpt))
            modem->setDialAnswers(parser.value(modemAnswersOpt).split(QLatin1Char(';')));
        if (!modem->open(&error)) {
            QTextStream(stderr) << "devsim: " << error << Qt::endl;
            return 1;
        }
        out() << "modem: " << modem->slavePath() << Qt::endl;
    }

    // The units' new speed: the wire time follows it where it is emulated, and a strict pty
    // takes only what comes at that speed.
    speedChanged = [&](int newBaud) {
        out() << "speed: " << newBaud << Qt::endl;
        // baud is never updated here. It records whether wire time was asked for at all, not the
        // speed of the moment, so a run without --baud goes on answering at once after a speed
        // change.
        if (pty && baud != 0)
            pty->channel().setBaud(newBaud);
        // A line speed of 0 marks a pty that takes any speed, and it is left that way. For a
        // switch the unit's own callback sets the same speed once more right after this, which
        // changes nothing.
        if (pty && pty->lineSpeed() != 0)
            pty->setLineSpeed(newBaud);
        if (rtuTcp && baud != 0)
            rtuTcp->setBaud(newBaud);
        if (linkServer && baud != 0)
            linkServer->setBaud(newBaud);
    };

    // Requests are served only from here on, when speedChanged has been set and the front ends are
    // open. quit() makes exec return 0, so a stop by SIGINT or SIGTERM counts as a normal end.
    const int rc = app.exec();
    // Closed by hand once the loop has ended, while the simulator and the other front ends still
    // exist. SIGKILL cannot be caught, so after it the symlink stays behind.
    if (pty)
        pty->close(); // removes the symlink
    if (meter)
        meter->close();
    return rc;
}
