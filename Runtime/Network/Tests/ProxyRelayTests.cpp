// A server and a client through the relay proxy double on 127.0.0.1: the
// server's relay request and the proxy's answer ("OnServerInitialized" -2
// with a relay port, -1 without), the client's request typed by hand, the
// client's initialisation and its reply relayed both ways, calls relayed both
// ways, and a relayed disconnection removing the proxied player.

#include "Runtime/Network/Tests/NetworkTestSupport.h"

#include "Runtime/Network/Tests/ProxyDouble.h"

namespace networktest
{
namespace
{
using namespace NetworkTransport;

class ProxyTest : public NetworkTest
{
protected:
    Side& ProxiedSide(const std::string& name)
    {
        Side& side = MakeSide(name);
        Use(side);
        side.manager->SetDebugLevel(2);
        side.manager->SetUseProxy(true);
        side.manager->GetProxyAddress() = Loopback(proxy.port);
        return side;
    }
    template <class Condition>
    bool PumpWithProxy(Condition condition)
    {
        return PumpUntil([&] {
            proxy.Pump();
            return condition();
        });
    }
    ProxyDouble proxy;
};

TEST_F(ProxyTest, AServerAndAClientTalkThroughTheProxy)
{
    Side& server = ProxiedSide("server");
    ASSERT_EQ(server.manager->InitializeServer(4, 0, false), 0);
    const uint16_t serverPort = uint16_t(server.manager->GetLocalPort());
    // The event waits for the proxy's answer.
    EXPECT_TRUE(EventsOf("server").empty());
    ASSERT_TRUE(PumpWithProxy([&] { return !EventsOf("server").empty(); }));
    EXPECT_EQ(EventsOf("server"), (std::vector<std::string> {"OnServerInitialized -2"}));
    EXPECT_EQ(server.manager->GetRelayPort(), 7000);
    EXPECT_TRUE(Logged("server", "Proxy version 3"));
    EXPECT_TRUE(Logged("server", "Successfully initialized relay service from proxy server. Using port 7000."));
    // Player -2 is the proxy's side of the server.
    EXPECT_EQ(server.manager->GetIPAddress(-2), "127.0.0.1");
    EXPECT_EQ(server.manager->GetPort(-2), 7000);
    EXPECT_EQ(server.manager->GetGUID(-2), proxy.peer->GetMyGUID().ToString());

    Side& client = ProxiedSide("client");
    ASSERT_EQ(client.manager->Connect("127.0.0.1", serverPort, 0, ""), 0);
    ASSERT_TRUE(PumpWithProxy([&] { return client.manager->IsClient() && server.manager->GetPlayers().size() == 1; }));

    // 132: [132][uint32 1][127.0.0.1 with every bit inverted][port][bit 0: no
    // password][bit 0: no NAT][uint32 1], the last 34 bits packed from the
    // first bit of byte 11.
    ASSERT_EQ(proxy.clientInits.size(), 1u);
    const std::vector<uint8_t> expected {132, 0, 0, 0, 1, 0x80, 0xff, 0xff, 0xfe, uint8_t(serverPort >> 8),
                                         uint8_t(serverPort & 0xff), 0, 0, 0, 0, 0x40};
    EXPECT_EQ(proxy.clientInits[0], expected);

    const NetworkPlayerEntry& player = server.manager->GetPlayers()[0];
    EXPECT_TRUE(player.proxied);
    EXPECT_EQ(player.playerID, 1);
    EXPECT_TRUE(Logged("server", "Registering new proxied client " + player.address.ToString()));
    EXPECT_EQ(client.manager->GetServerAddress(), Loopback(proxy.port));
    EXPECT_GE(proxy.relayedToClient, 1); // the reply 129 went behind 134
    EXPECT_EQ(EventsOf("client"), (std::vector<std::string> {"OnConnectedToServer 0"}));

    // Calls go both ways behind the relay headers: the client's request for a
    // view-id batch reaches the server as a relayed, timestamped call
    // (dispatched by the byte 9 further on), and the batch comes back.
    Use(client);
    client.manager->AllocateViewID();
    client.manager->AllocateViewID();
    EXPECT_EQ(client.manager->GetViewIDAllocator().GetRequestedBatches(), 1);
    ASSERT_TRUE(PumpWithProxy([&] { return client.manager->GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ(server.manager->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t> {0, 1, 1, 1}));

    // The client leaves: the proxy relays 19 and the server removes the player.
    Use(client);
    client.manager->Disconnect(200, true);
    ASSERT_TRUE(PumpWithProxy([&] { return server.manager->GetPlayers().empty(); }));
    EXPECT_EQ(EventsOf("server").back(), "OnPlayerDisconnected 1");
    EXPECT_TRUE(Logged("server", "A proxied client has disconnected from this server. Player ID 1, IP " +
                                     player.address.ToString()));
}

TEST_F(ProxyTest, WithoutAFreeRelayPortTheServerIsToldMinusOne)
{
    proxy.relayPort = 0;
    Side& server = ProxiedSide("server");
    ASSERT_EQ(server.manager->InitializeServer(4, 0, false), 0);
    ASSERT_TRUE(PumpWithProxy([&] { return !EventsOf("server").empty(); }));
    EXPECT_EQ(EventsOf("server"), (std::vector<std::string> {"OnServerInitialized -1"}));
    EXPECT_TRUE(
        Logged("server", "Failed to initialize relay service from proxy server. No available ports reported."));
}

TEST_F(ProxyTest, AnUnsetProxyAddressIsReported)
{
    Side& client = MakeSide("client");
    Use(client);
    client.manager->SetUseProxy(true);
    EXPECT_EQ(client.manager->Connect("127.0.0.1", 9, 0, ""), -2);
    EXPECT_TRUE(Logged("client", "Cannot resolve proxy address, make sure you are connected to the internet before "
                                 "connecting to a server."));
}
} // namespace
} // namespace networktest
