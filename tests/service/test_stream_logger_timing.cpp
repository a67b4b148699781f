// The test loggers' write is paired with its echo as an exchange's reply is, however the echo
// comes: on time, slower than the first read of the stream used to wait, trickled a byte at a
// time (within and beyond 3.5 characters), begun before the reply wait ends and finished after
// it, or with an earlier read's late replies still coming when the logger starts. Over real time
// against the simulator on a pty, as the direct line and as a dial-up line, for the ADC run (which
// sends its write itself) and the VEZ run (whose write is an exchange).
//
// A run must report the unit's own echo and stream: the ADC run's "Data Response" is the echo
// of its write and the stream's first byte, and its first word the stream's; the VEZ run's
// initial character and first frame are the stream's. The unit must hold the value written.

#include "TestPaths.h"
#include "ExchangeTestSupport.h"
#include "ServiceTestSupport.h"

#include "core/Exchange.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "platform/ports/CommPort.h"
#include "platform/system/Waiter.h"
#include "platform/windows/StatusSink.h"
#include "ptyfrontend.h"
#include "service/DeviceTestLoggers.h"
#include "simulator.h"
#include "streamplayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vz;
using namespace vz::service;
using vz::sim::Fault;

namespace {

constexpr int kStreamTimeoutMs = 200;
constexpr quint16 kStreamVezReg = 300;
constexpr quint16 kStreamAdcReg = 301;
constexpr quint16 kStreamTickReg = 100;

enum class StreamLogger { Adc, Vez };
enum class StreamLine { Direct, DialUp };

// How the unit answers the logger's write.
enum class EchoTiming {
    OnTime,         // at once
    Slow,           // half the reply wait after the request
    TrickleNarrow,  // a byte at a time, gaps within 3.5 characters
    TrickleWide,    // a byte at a time, gaps longer than 3.5 characters
    Straddle,       // its first bytes just before the reply wait ends, the rest after it
    LateBefore,     // at once, but an earlier read's replies come late, as the write goes out
};

const char* echoTimingName(EchoTiming t)
{
    switch (t) {
    case EchoTiming::OnTime: return "OnTime";
    case EchoTiming::Slow: return "Slow";
    case EchoTiming::TrickleNarrow: return "TrickleNarrow";
    case EchoTiming::TrickleWide: return "TrickleWide";
    case EchoTiming::Straddle: return "Straddle";
    case EchoTiming::LateBefore: return "LateBefore";
    }
    return "";
}

struct StreamRow {
    StreamLogger logger;
    StreamLine line;
    EchoTiming timing;
};

std::string streamRowName(const StreamRow& r)
{
    return std::string(r.logger == StreamLogger::Adc ? "Adc" : "Vez") + "_"
           + (r.line == StreamLine::Direct ? "Direct" : "DialUp") + "_" + echoTimingName(r.timing);
}

void PrintTo(const StreamRow& r, std::ostream* os)
{
    *os << streamRowName(r);
}

struct StreamLoggerView final : TestLoggerView {
    QString outputText() const override { return output; }
    void setOutputText(const QString& text) override { output = text; }
    bool stopLogChecked() const override { return false; }
    void setStopLogChecked(bool) override {}
    QString output;
};

class StreamEchoTable : public test::CoreFixture, public testing::WithParamInterface<StreamRow> {
protected:
    StreamEchoTable()
    {
        previousSink_ = StatusSink::setInstance(&cycles);
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(folder.path());
        QLocale::setDefault(QLocale::c());
        image.setValue(kStreamTickReg, 1111);
        image.setValue(kStreamVezReg, 0);
        image.setValue(kStreamAdcReg, 0);
        shell().connected = true;
    }
    ~StreamEchoTable() override
    {
        // What is still coming ends before the fixture goes.
        for (int i = 0; i < 300 && sim.log().replies().size() < sim.log().requests().size(); ++i)
            WaitMs(10);
        core().MSComm1 = nullptr;
        port.close();
        QDir::setCurrent(previousDir_);
        StatusSink::setInstance(previousSink_);
    }

    void open(StreamLine l)
    {
        QString error;
        unit = sim.bus().addUnit(1, image);
        core().glReplyTimeout = kStreamTimeoutMs;
        shell().gbyCommType = l == StreamLine::Direct ? 0 : 1;
        ASSERT_TRUE(rtu.open(&error, devices.filePath(QStringLiteral("ttyVZstream")))) << error.toStdString();
        port.setPortName(rtu.linkPath());
        ASSERT_TRUE(port.setSettings(QStringLiteral("19200,N,8,1")));
        ASSERT_TRUE(port.open());
        core().MSComm1 = &port;
    }

    // The stream of sim/streams that the unit plays after echoing a write to reg; its later bursts
    // go at the start of each listening cycle.
    void play(const char* file, quint16 reg, int gapMs)
    {
        QString error;
        std::optional<sim::ByteStream> stream =
            sim::ByteStream::load(vzTestPath(VZ_SIM_STREAM_DIR "/") + QString::fromLatin1(file), &error);
        ASSERT_TRUE(stream) << error.toStdString();
        stream->gapMs = gapMs;
        stream->intervalMs = 0;
        player = std::make_unique<sim::StreamPlayer>(sim, reg, *stream, [this](const QByteArray& b) { rtu.send(b); });
        cycles.onText = [this](const QString& text) {
            if (text.contains(" Time lapsed : "))
                player->sendNextBurst();
        };
    }

    // The whole wait of one pass of the logger's write: its line time and the reply wait.
    static int waitOfAWrite()
    {
        const QString settings = core().MSComm1->settings();
        return RequestWireMs(shell().gbyCommType, settings, 8) + ReplyWaitMs(shell().gbyCommType, settings, 8);
    }

    void addFaults(EchoTiming t, quint16 reg)
    {
        const int wait = waitOfAWrite();
        const double gap = 3.5 * CharacterMs(core().MSComm1->settings());
        switch (t) {
        case EchoTiming::OnTime:
            break;
        case EchoTiming::Slow:
            sim.faults().add(Fault::delay(wait / 2).at(reg));
            break;
        case EchoTiming::TrickleNarrow:
            sim.faults().add(Fault::trickle(std::max(1, int(std::floor(gap * 0.6)))).at(reg));
            break;
        case EchoTiming::TrickleWide:
            sim.faults().add(Fault::trickle(int(std::ceil(gap * 1.2)) + 1).at(reg));
            break;
        case EchoTiming::Straddle:
            sim.faults().add(Fault::delay(wait - std::max(2, wait / 25)).at(reg));
            sim.faults().add(Fault::trickle(std::max(1, int(std::floor(gap * 0.6))), 3).at(reg));
            break;
        case EchoTiming::LateBefore:
            // A read (a timer's, say) whose first send is answered after both passes of its
            // exchange, its resend behind it: their replies come as the logger's write goes out.
            sim.faults().add(Fault::delay(5 * wait).at(kStreamTickReg).once());
            EXPECT_FALSE(ReadRegisters(1, kStreamTickReg, 1));
            break;
        }
    }

    QStringList lines(const QString& name) const
    {
        QFile f(QDir(folder.path()).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    }
    QString fileNamed(const char* start) const
    {
        return QDir(folder.path()).entryList(QDir::Files, QDir::Name).filter(QString::fromLatin1(start)).value(0);
    }

    sim::RegisterImage image;
    QTemporaryDir devices;
    QTemporaryDir folder;
    test::ScopedConnection connection;
    // Each listening cycle's text in panel 1 sends the stream's next burst.
    test::PanelOneHookedStatus cycles;
    sim::Simulator sim;
    sim::SimUnit* unit = nullptr;
    sim::PtyFrontEnd rtu{sim};
    CommPort port;
    std::unique_ptr<sim::StreamPlayer> player;
    StreamLoggerView view;

private:
    StatusSink* previousSink_ = nullptr;
    QString previousDir_;
};

std::vector<StreamRow> streamRows()
{
    std::vector<StreamRow> rows;
    for (StreamLogger g : {StreamLogger::Adc, StreamLogger::Vez})
        for (StreamLine l : {StreamLine::Direct, StreamLine::DialUp})
            for (EchoTiming t : {EchoTiming::OnTime, EchoTiming::Slow, EchoTiming::TrickleNarrow, EchoTiming::TrickleWide,
                                 EchoTiming::Straddle, EchoTiming::LateBefore})
                rows.push_back({g, l, t});
    return rows;
}

}  // namespace

TEST_P(StreamEchoTable, TheRunReportsItsOwnEchoAndStream)
{
    const StreamRow row = GetParam();
    open(row.line);
    if (row.logger == StreamLogger::Adc) {
        play("adc-sample.txt", kStreamAdcReg, 0);
        addFaults(row.timing, kStreamAdcReg);
        EXPECT_TRUE(LogAdcTest(view, kStreamAdcReg, 2)) << view.output.toStdString();
        // The prefix: the unit's echo and the stream's first byte; then the stream's first word.
        EXPECT_TRUE(view.output.endsWith("Data Response : 1,6,1,45,0,2,153,254,65,\r\n"
                                         "Data sent : 1, 6, 1, 45, 0, 2, 153, 254, \r\n"))
            << view.output.toStdString();
        const QStringList log = lines(fileNamed("ADC_Test"));
        EXPECT_EQ(log.mid(1, 2), (QStringList{"1,6,1,45,0,2,153,254,65,", "1, 0,8,2048"}));
        EXPECT_EQ(unit->image().value(kStreamAdcReg), 2);
    } else {
        play("vez-sample.txt", kStreamVezReg, 10);
        addFaults(row.timing, kStreamVezReg);
        EXPECT_TRUE(LogVezData(view, kStreamVezReg, 1)) << view.output.toStdString();
        const QString csv = fileNamed("VEZ_LOG");
        ASSERT_FALSE(csv.isEmpty()) << view.output.toStdString();
        const QStringList log = lines(csv.chopped(4) + ".log");
        EXPECT_EQ(log.value(1), "The ini char is 42");
        EXPECT_EQ(log.value(2), "1,1000,30000,,,,,,,,,,3,232,0,0,117,48,10,");
        EXPECT_EQ(unit->image().value(kStreamVezReg), 1);
    }
    EXPECT_FALSE(IsExchangeBusy());
}

namespace {

std::string streamTestName(const testing::TestParamInfo<StreamRow>& row)
{
    return streamRowName(row.param);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Loggers, StreamEchoTable, testing::ValuesIn(streamRows()), streamTestName);
