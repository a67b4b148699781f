// The stand-ins of the connection manager's services say plainly what they cannot do yet.

#include "CoreTestSupport.h"
#include "core/Neighbours.h"

#include <QTcpServer>

using namespace vz;

namespace {
// Gives the test below a name of its own on top of the shared core fixture.
class StandIns : public test::CoreFixture {};
}  // namespace

TEST_F(StandIns, ConnectionServicesDisconnectAndRefuseToReconnect)
{
    // Port 0 lets the system pick a free port, so the test needs no fixed one. The socket must
    // really reach Connected first, or the later check for Closed would prove nothing.
    StandInConnectionServices services;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    NetSocket socket;
    socket.setRemoteHost("127.0.0.1");
    socket.setRemotePort(server.serverPort());
    ASSERT_TRUE(socket.connectToPeer());
    ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                          {WakeOn(&socket, &NetSocket::connected)}));
    core().Winsock1 = &socket;
    shell().gbyCommType = 5;
    // The disconnect has to change both values: connected goes from true to false and ModelCode
    // from 11 to -1.
    shell().connected = true;
    shell().identity.ModelCode = 11;

    EXPECT_EQ(services.ReconnectLinkServer(), ConnectionServices::kNotConnected);
    EXPECT_EQ(status.panelText(kPanelStatus), "Re-connecting to the link server is not available yet.");

    services.CheckConnectionTime();
    EXPECT_EQ(status.panelText(kPanelStatus), "The connect-time limit is not available yet.");
    // Without this clear the history would still hold the first call's text and could not show
    // that the second adds none.
    status.clear();
    services.CheckConnectionTime();
    EXPECT_TRUE(status.history(kPanelStatus).isEmpty()) << "said once";

    services.mnuDisConnect_Click();
    EXPECT_EQ(socket.state(), NetSocket::Closed);
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(shell().identity.ModelCode, -1);
    EXPECT_EQ(status.panelText(kPanelConnection), "DisConnected");
}
