// The link server's log download end to end through the main window's socket against the
// simulator's link-server stand-in, listening on port 2000 of a loopback address of the test's
// own, on the virtual clock: the dialogue, the pieces written as they end, the early ends and
// the refusals.

#include "LinkFixture.h"

#include "linkserverfrontend.h"
#include "service/ServerLogDownload.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

const QString kSocketPrompt = QStringLiteral("Please enter socket number which must be between 1 and 3:");

}  // namespace

TEST(ServerLogRules, SocketNumbersPortsAndFileName)
{
    EXPECT_EQ(ServerLogPort(1), 1000);
    EXPECT_EQ(ServerLogPort(2), 2000);
    EXPECT_EQ(ServerLogPort(3), 25);
    EXPECT_EQ(ServerLogPort(0), std::nullopt);
    EXPECT_EQ(ServerLogPort(4), std::nullopt);

    struct Case {
        const char* answer;
        std::optional<int> number;
    };
    // The whole answer is the number: no rounding, nothing after it.
    for (const Case& c : {Case{"1", 1}, Case{"2", 2}, Case{" 3", 3}, Case{"2.5", std::nullopt}, Case{"3.4", std::nullopt},
                          Case{"2abc", std::nullopt}, Case{"2,0", 2}, Case{"0", std::nullopt}, Case{"4", std::nullopt},
                          Case{"7", std::nullopt}, Case{"", std::nullopt}, Case{"two", std::nullopt}, Case{"-1", std::nullopt}})
        EXPECT_EQ(SocketNumberOf(QString::fromLatin1(c.answer)), c.number) << c.answer;

    EXPECT_EQ(ServerLogFileName(25, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))), "ServerLog_25_260305_140709.log");
}

class ServerLog : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        // Port 2000 on a loopback address nobody else uses.
        QString error;
        for (int i = 0; i < 50 && !listening; ++i) {
            const quint32 host = QRandomGenerator::global()->bounded(1u, 0xFFFFFEu);
            address = QHostAddress((127u << 24) | host);
            listening = server.listen(2000, &error, address);
        }
        ASSERT_TRUE(listening) << error.toStdString();
        saveProperty("LinkServerAddress", address.toString());
        saveProperty("ServerLogFolder", folder);
        load();
    }

    // The pieces leave one by one: the next once the program has taken the last one in.
    void paceByTheProgram()
    {
        server.setLogPieceGapMs(-1);
        NetSocket* s = core().Winsock1.data();
        QObject::connect(s, &NetSocket::dataArrived, &pacer, [this] { arrived = true; });
        QObject::connect(&pacer, &QTimer::timeout, [this, s] {
            if (s->state() == NetSocket::Connected && server.logLines().contains("ReadLogFile") && s->bytesReceived() == 0
                && (arrived || !started)) {
                started = true;
                arrived = false;
                server.sendNextLogPiece();
            }
        });
        pacer.start(2);
    }

    QStringList logFiles() const { return QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files); }
    bool serverGot(const QByteArray& line)
    {
        return waitUntil(5000, [&] { return server.logLines().contains(line); });
    }

    sim::LinkServerFrontEnd server{sim};
    QHostAddress address;
    bool listening = false;
    QString folder = dir.filePath("logs/server");
    QTimer pacer;
    bool arrived = false;
    bool started = false;
};

TEST_F(ServerLog, Socket2DownloadsTheServedLogInItsPieces)
{
    server.setServedLog({"line one\r\nline two\r\n", "line thr", "ee\r\n-11"});
    paceByTheProgram();
    prompts.expectInput("2", kSocketPrompt, "Socket Number");  // one box only
    QString path;
    EXPECT_EQ(DownloadServerLog(&path), ServerLogEnd::EndOfLog);

    ASSERT_EQ(logFiles().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ServerLog_2000_\\d{6}_\\d{6}\\.log$")).match(logFiles()[0]).hasMatch())
        << logFiles()[0].toStdString();
    EXPECT_EQ(QFileInfo(path).fileName(), logFiles()[0]);
    // Written where the gathered text ended in CR LF or "11", each with a line break.
    EXPECT_EQ(readFile(path), "line one\r\nline two\r\n\r\nline three\r\n-11\r\n");
    EXPECT_TRUE(serverGot("-1"));
    EXPECT_EQ(server.logLines(), QList<QByteArray>({"ReadLogFile", "-1"}));
    EXPECT_EQ(core().Winsock1->state(), NetSocket::Closed);
    EXPECT_EQ(core().Winsock1->remotePort(), 2000);
    EXPECT_FALSE(ProgressWindow::isLoaded());
    const QStringList panel = status.history(kPanelStatus);
    EXPECT_TRUE(panel.contains("Connecting to server ... ID is Master=2,"));
    EXPECT_EQ(panel.last(), "Download log file was successful.");

    // The simulator's own log in its three pieces, on their own time.
    server.setServedLog(sim::LinkServerFrontEnd::defaultServedLog());
    server.setLogPieceGapMs(20);
    pacer.stop();
    prompts.expectInput("2", kSocketPrompt, "Socket Number");
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(DownloadServerLog(&path), ServerLogEnd::EndOfLog);
    const QByteArray served = sim::LinkServerFrontEnd::defaultServedLog().join();
    EXPECT_EQ(QByteArray(readFile(path)).replace("\r\n\r\n", "\r\n"), served + "\r\n");
}

// Only the end mark is a successful download; what came is kept either way.
TEST_F(ServerLog, TimeOutAndClosedStatusWindowEndEarly)
{
    struct Case {
        QList<QByteArray> pieces;
        int closeAtMs;  // the user closes the status window; 0: never
        ServerLogEnd end;
        QByteArray file;
        QString text;
    };
    const QList<Case> cases{
        {{}, 0, ServerLogEnd::TimedOut, "",
         "Download log file ended early: the end of the log did not come within 120 seconds."},
        {{"partial text"}, 0, ServerLogEnd::TimedOut, "partial text\r\n",
         "Download log file ended early: the end of the log did not come within 120 seconds."},
        {{"one\r\n"}, 5000, ServerLogEnd::WindowClosed, "one\r\n\r\n",
         "Download log file ended early: the status window was closed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + c.file.toStdString());
        server.setServedLog(c.pieces);
        server.setLogPieceGapMs(0);
        ClockTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &ClockTimer::timeout, [] {
            if (ProgressWindow::isLoaded())
                frmStatus().userClosed();
        });
        if (c.closeAtMs > 0)
            closer.start(c.closeAtMs);
        prompts.expectInput("x", kSocketPrompt);  // not a number: asked again
        prompts.expectInput("2", kSocketPrompt);
        const qint64 start = Clock::instance().nowMs();
        QString path;
        EXPECT_EQ(DownloadServerLog(&path), c.end);
        const qint64 took = Clock::instance().nowMs() - start;
        if (c.end == ServerLogEnd::TimedOut)
            EXPECT_GE(took, kServerLogDeadlineMs);
        else
            EXPECT_LT(took, 10000);
        EXPECT_EQ(readFile(path), c.file);
        EXPECT_EQ(status.history(kPanelStatus).last(), c.text);
        EXPECT_FALSE(ProgressWindow::isLoaded());
        EXPECT_EQ(core().Winsock1->state(), NetSocket::Closed);
        EXPECT_TRUE(serverGot("-1"));
        QFile::remove(path);
    }
}

// A busy socket, no valid socket number, no server on the port and a server that does not
// answer "-10" end before any file is made, each with its text.
TEST_F(ServerLog, RefusalsMakeNoFile)
{
    // No valid number in three boxes: nothing connects. An answer is taken whole, never cut
    // to the number it begins with or rounded.
    for (const char* answer : {"0", "2abc", "1.5"})
        prompts.expectInput(answer, kSocketPrompt, "Socket Number");
    EXPECT_EQ(DownloadServerLog(), ServerLogEnd::NotStarted);
    EXPECT_EQ(status.history(kPanelStatus).last(), "You've entered invalid socket number.");
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_TRUE(server.logLines().isEmpty());

    // Nobody listens on port 1000 there.
    prompts.expectInput("1", kSocketPrompt);
    EXPECT_EQ(DownloadServerLog(), ServerLogEnd::NotStarted);
    EXPECT_TRUE(status.history(kPanelStatus).last().endsWith("Error-Error occured during connection."))
        << status.history(kPanelStatus).last().toStdString();
    EXPECT_EQ(core().Winsock1->state(), NetSocket::Closed);

    // The server does not offer the service.
    server.setLogReadyReply("-5");
    prompts.expectInput("2", kSocketPrompt);
    EXPECT_EQ(DownloadServerLog(), ServerLogEnd::NotStarted);
    EXPECT_EQ(status.history(kPanelStatus).last(), "Connecting to server failed, please try again.");
    EXPECT_TRUE(serverGot("-1"));
    EXPECT_EQ(core().Winsock1->state(), NetSocket::Closed);

    // The folder cannot be made: a file stands in its place.
    server.setLogReadyReply("-10");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("logs")));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    prompts.expectInput("2", kSocketPrompt);
    EXPECT_EQ(DownloadServerLog(), ServerLogEnd::Failed);
    EXPECT_TRUE(status.history(kPanelStatus).last().startsWith("Download log file failed. Path not found: "));
    EXPECT_EQ(core().Winsock1->state(), NetSocket::Closed);
    EXPECT_FALSE(ProgressWindow::isLoaded());
    ASSERT_TRUE(QFile::remove(folder));

    // The socket carries a connection: no box at all.
    sim::TcpFrontEnd other{sim};
    QString error;
    ASSERT_TRUE(other.listen(0, &error)) << error.toStdString();
    NetSocket* s = core().Winsock1.data();
    s->setRemoteHost(QStringLiteral("127.0.0.1"));
    s->setRemotePort(other.port());
    s->connectToPeer();
    ASSERT_TRUE(waitUntil(5000, [s] { return s->state() == NetSocket::Connected; },
                          {WakeOn(s, &NetSocket::connected)}));
    EXPECT_EQ(DownloadServerLog(), ServerLogEnd::NotStarted);
    EXPECT_EQ(status.history(kPanelStatus).last(), "You are connecting to server, please close the connection first.");
    EXPECT_EQ(s->state(), NetSocket::Connected);
    s->close();
    EXPECT_TRUE(logFiles().isEmpty());
}
