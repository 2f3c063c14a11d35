// NAT punch-through between managers in one process through the
// facilitator double on 127.0.0.1: a server with NAT keeps a connection to
// the facilitator, a client reaches it by GUID; the facilitator's refusals
// 69, 71 and 73 reach scripts as "OnFailedToConnect"; pairings from anyone
// but the facilitator, and a 74 from the wire, change nothing.

#include "Runtime/Network/Tests/NetworkTestSupport.h"

#include "Runtime/Network/Tests/FacilitatorDouble.h"

namespace networktest
{
namespace
{
using namespace NetworkTransport;

// The double is driven by hand: a wait that needs an answer from it calls facilitator.Pump()
// inside its condition, or the double stays silent. StartNatServer returns with the facilitator
// link up on both ends, while ClientTowards returns as soon as the attempt is under way, so its
// outcome still has to be waited for.
class NatTest : public NetworkTest
{
protected:
    // A server with NAT on, connected to the facilitator.
    Side& StartNatServer()
    {
        Side& server = MakeSide("server");
        Use(server);
        server.manager->SetDebugLevel(1);
        server.manager->GetFacilitatorAddress() = Loopback(facilitator.port);
        EXPECT_EQ(server.manager->InitializeServer(4, 0, true), 0);
        EXPECT_TRUE(server.manager->GetUseNat());
        EXPECT_TRUE(PumpUntil([&] {
            facilitator.Pump();
            return facilitator.connected.size() == 1;
        }));
        // The double counting a connection does not mean the server has handled the acceptance
        // yet, so its own log line is awaited too. The double has done its part by now and needs
        // no pump here.
        EXPECT_TRUE(PumpUntil([&] {
            return Logged("server", "Connected to facilitator at 127.0.0.1:" + std::to_string(facilitator.port));
        }));
        return server;
    }
    Side& ClientTowards(const NetworkGUID& guid)
    {
        Side& client = MakeSide("client");
        Use(client);
        client.manager->SetDebugLevel(1);
        client.manager->GetFacilitatorAddress() = Loopback(facilitator.port);
        // A result of 0 means that the attempt started, not that it succeeded; refusals come later
        // as events.
        EXPECT_EQ(client.manager->ConnectToGuid(guid, 0, ""), 0);
        return client;
    }

    FacilitatorDouble facilitator;
};

TEST_F(NatTest, TwoPeersAreJoinedByGuidThroughTheFacilitator)
{
    Side& server = StartNatServer();
    // The server was started on port 0, so the real port has to be asked for.
    const uint16_t serverPort = uint16_t(server.manager->GetLocalPort());
    const NetworkGUID guid = NetworkGUID::FromString(server.manager->GetLocalGUID().c_str());
    Side& client = ClientTowards(guid);
    EXPECT_TRUE(Logged("client", "Sent connect request to facilitator at 127.0.0.1:" + std::to_string(facilitator.port)));
    // Both ends are awaited, since each finishes the handshake in its own frame. The server counts
    // one connection although it also holds a link to the facilitator: that link is not a player.
    ASSERT_TRUE(PumpUntil([&] {
        facilitator.Pump();
        return client.manager->IsClient() && server.manager->GetConnections().size() == 1;
    }));
    EXPECT_EQ(facilitator.requests, 1);
    EXPECT_EQ(client.manager->GetTargetGUID(), guid);
    EXPECT_TRUE(Logged("client", "Doing NAT punch through to " + guid.ToString() + " using 127.0.0.1:" +
                                     std::to_string(facilitator.port)));
    EXPECT_TRUE(Logged("client", "Successfully performed NAT punchthrough to 127.0.0.1:" + std::to_string(serverPort)));
    // The client's port is left out, so the line is matched by its beginning: rfind with position
    // 0 can match at the start and nowhere else.
    bool accepted = false;
    for (const auto& [side, line] : LogLines())
        accepted |= side == "server" && line.rfind("Successfully accepted NAT punchthrough connection from 127.0.0.1:", 0) == 0;
    EXPECT_TRUE(accepted);
    EXPECT_EQ(EventsOf("client").back(), "OnConnectedToServer 0");
}

TEST_F(NatTest, TheFacilitatorsRefusalsRaiseFailedToConnectWithTheirIds)
{
    struct Case
    {
        FacilitatorDouble::Answer answer;
        bool unknownTarget;
        int id;
        const char* report; // the client's, before the GUID
    };
    // 69 comes from asking for a GUID the double has not seen, with its answer left at kPair; 71
    // and 73 come from the answer it is told to give for a known target.
    const Case cases[] = {
        {FacilitatorDouble::kPair, true, 69, "NAT target "},
        {FacilitatorDouble::kTargetLost, false, 71, "Connection to target "},
        {FacilitatorDouble::kFail, false, 73, "Initiating NAT punchthrough attempt to target "},
    };
    Side& server = StartNatServer();
    const NetworkGUID serverGuid = NetworkGUID::FromString(server.manager->GetLocalGUID().c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        facilitator.answer = c.answer;
        // Every round calls its client "client" and events are looked up by that name, so an event
        // left from the round before would end the wait below at once.
        Events().clear();
        NetworkGUID target = serverGuid;
        // Flipping the lowest bit yields a GUID that differs from the server's whatever its value:
        // 6 becomes 7, 7 becomes 6.
        if (c.unknownTarget)
            target.g ^= 1;
        Side& client = ClientTowards(target);
        const std::string expected = "OnFailedToConnect " + std::to_string(c.id);
        // The wait ends on any event, so a wrong one fails at the comparison below rather than by
        // running out of time.
        ASSERT_TRUE(PumpUntil([&] {
            facilitator.Pump();
            const std::vector<std::string> events = EventsOf("client");
            return !events.empty();
        }));
        EXPECT_EQ(EventsOf("client"), (std::vector<std::string> {expected}));
        EXPECT_FALSE(client.manager->IsClient());
        // The log is not cleared between rounds, but the three reports begin differently, so a
        // line from an earlier round cannot count for this one.
        bool reported = false;
        for (const auto& [side, line] : LogLines())
            reported |= side == "client" && line.rfind(std::string(c.report) + target.ToString(), 0) == 0;
        EXPECT_TRUE(reported);
        Use(client);
        client.manager->Disconnect(0, true);
        // The next case's client is a new side: this one leaves the pumps.
        client.name = "done";
    }
    // The target of the failed attempt is told, without an event.
    bool told = false;
    for (const auto& [side, line] : LogLines())
        told |= side == "server" && line.rfind("Receiving NAT punchthrough attempt from target ", 0) == 0;
    EXPECT_TRUE(told);
    // back() on an empty vector is undefined, hence the emptiness check first. Events were last
    // cleared at the start of the 73 round, so that is the round this covers.
    EXPECT_TRUE(EventsOf("server").empty() || EventsOf("server").back() != "OnFailedToConnect 73");
}

TEST_F(NatTest, PairingsFromStrangersAndResultsFromTheWireAreDropped)
{
    Side& client = MakeSide("client");
    Use(client);
    client.manager->GetFacilitatorAddress() = Loopback(facilitator.port);
    client.manager->SetUseNat(true);
    // The peer is started directly, so it can take packets without the manager having begun any
    // attempt of its own.
    ASSERT_EQ(client.manager->GetPeer().Startup(2, 1, 0), kStartupSucceeded);
    BitStream pairing;
    WriteNatConnectAt(NetworkGUID {7}, Loopback(9), true, pairing);
    const std::vector<uint8_t> bytes(pairing.GetData(), pairing.GetData() + pairing.GetNumberOfBytesUsed());
    // The sender's port is 4444, not the facilitator's; the pairing itself is well formed, so its
    // origin is the reason to drop it.
    client.peer->Inject(bytes, Loopback(4444));
    client.peer->Inject({kIdNatPunchthroughSucceeded, 1}, Loopback(9));
    // Counted after both packets are queued and before they are handled, so any connect request or
    // reply they provoke would show.
    const size_t sentBefore = client.peer->sent.size();
    Pump(client);
    EXPECT_EQ(client.peer->sent.size(), sentBefore);
    EXPECT_EQ(client.manager->GetPeer().GetConnectionState(Loopback(9)), kStateNotConnected);
    for (const auto& [side, line] : LogLines())
        EXPECT_EQ(line.find("Successfully performed NAT punchthrough"), std::string::npos) << line;
}

TEST_F(NatTest, WithoutAFacilitatorAddressConnectingByGuidFails)
{
    Side& client = MakeSide("client");
    Use(client);
    // This failure is known at once and comes back as the return value, without any pumping.
    EXPECT_EQ(client.manager->ConnectToGuid(NetworkGUID {5}, 0, ""), -2);
    EXPECT_TRUE(Logged("client", "Cannot resolve facilitator address, make sure you are connected to the internet "
                                 "before connecting to a server with NAT punchthrough enabled"));
    EXPECT_TRUE(Logged("client", "Failed to connect to NAT facilitator at 0.0.0.0:50005"));
    // A direct connect turns NAT off again.
    EXPECT_TRUE(client.manager->GetUseNat());
    // The result is ignored: nobody has to answer on port 9, as the NAT flag is read straight
    // after the call.
    client.manager->Connect("127.0.0.1", 9, 0, "");
    EXPECT_FALSE(client.manager->GetUseNat());
}
} // namespace
} // namespace networktest
