// Network managers in one process on 127.0.0.1 (kernel-chosen ports): the
// handshake (what each side takes from its peer, the client's init on the
// wire), batches and view ids, events, disconnections, refusals, the pump on
// an injected clock, groups and queries, rewritten timestamps, the stored
// form typed by hand in both byte orders, and hostile or broken packets.

#include "Runtime/Network/Tests/NetworkTestSupport.h"

#include "PlatformLayers/NetworkTransport/Tests/UdpRelay.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace networktest
{
namespace
{
using namespace NetworkTransport;
using NetworkTransportTests::UdpRelay;

// One handshake is checked from the wire upwards: the ids each peer took, the raw bytes sent, the
// events, then the managers' players, view ids and queries.
TEST_F(NetworkTest, TheHandshakeRunsSeventeenThen131AndFourteenThen129)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(ConnectClient(client, server, port));

    EXPECT_EQ(server.peer->receivedIDs, (std::vector<uint8_t> {kIdNewIncomingConnection, kNetworkClientInit}));
    EXPECT_EQ(client.peer->receivedIDs, (std::vector<uint8_t> {kIdConnectionRequestAccepted, kNetworkServerInitReply}));
    ASSERT_FALSE(client.peer->sent.empty());
    // 0x83 is 131, followed by a 32-bit 1 with its highest byte first.
    EXPECT_EQ(client.peer->sent[0], (std::vector<uint8_t> {0x83, 0x00, 0x00, 0x00, 0x01}));
    // The reply: 129, 1, server 0, player 1, batch size 50, two batches (1, 2).
    ASSERT_FALSE(server.peer->sent.empty());
    // 29 bytes: the id and seven 32-bit numbers, highest byte first. The batch count 2 stands
    // before the batch indices, so a reader knows how many follow.
    EXPECT_EQ(server.peer->sent[0],
              (std::vector<uint8_t> {0x81, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                                     0, 0, 2}));

    EXPECT_EQ(EventsOf("server"), (std::vector<std::string> {"OnServerInitialized 0", "OnPlayerConnected 1"}));
    EXPECT_EQ(EventsOf("client"), (std::vector<std::string> {"OnConnectedToServer 0"}));
    EXPECT_EQ(server.manager->GetPeerType(), kNetworkServer);
    EXPECT_EQ(client.manager->GetOwnPlayerID(), 1);
    EXPECT_EQ(server.manager->GetConnections(), (std::vector<int> {1}));
    EXPECT_EQ(client.manager->GetConnections(), (std::vector<int> {0}));
    EXPECT_EQ(client.manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<int32_t> {1, 2}));
    // The index is the batch and the value its player: batch 0 is the server's, batches 1 and 2
    // belong to player 1.
    EXPECT_EQ(server.manager->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t> {0, 1, 1}));

    // The server's first id is 1; the client's first is its first batch's.
    Use(server);
    EXPECT_EQ(server.manager->AllocateViewID(), NetworkViewID::Allocated(1));
    Use(client);
    // With batches of 50, batch n starts at id n * 50, so batch 1 covers 50 to 99. FindOwner goes
    // the other way: 50 / 50 is batch 1, whose owner is player 1, and both sides must agree on it.
    EXPECT_EQ(client.manager->AllocateViewID(), NetworkViewID::Allocated(50));
    EXPECT_EQ(client.manager->FindOwner(NetworkViewID::Allocated(50)), 1);
    EXPECT_EQ(server.manager->FindOwner(NetworkViewID::Allocated(50)), 1);

    // Player queries, known and unknown.
    EXPECT_EQ(server.manager->GetIPAddress(1), "127.0.0.1");
    EXPECT_EQ(server.manager->GetPort(1), client.manager->GetLocalPort());
    EXPECT_EQ(server.manager->GetGUID(1), client.manager->GetLocalGUID());
    EXPECT_EQ(client.manager->GetGUID(0), server.manager->GetLocalGUID());
    EXPECT_EQ(client.manager->GetPort(0), port);
    // Nothing translates addresses on the loopback, so the port seen from outside equals the local
    // one.
    EXPECT_EQ(client.manager->GetExternalPort(), client.manager->GetLocalPort());
    EXPECT_EQ(client.manager->GetExternalIP(), "127.0.0.1");
    EXPECT_EQ(server.manager->GetPort(7), 0);
    EXPECT_EQ(server.manager->GetGUID(7), "0");
    EXPECT_EQ(server.manager->GetIPAddress(7), "");
    // An unknown player gives -1 rather than 0, because 0 is a valid ping for a connected player
    // on a fast link, as the next check allows.
    EXPECT_EQ(server.manager->GetPing(7), -1);
    EXPECT_GE(server.manager->GetPing(1), 0);
}

TEST_F(NetworkTest, TheServersMinimumDecidesTheBatchesAClientGets)
{
    struct Case
    {
        int minimum;
        std::vector<int32_t> batches;
    };
    // The minimum is rounded up to whole batches of 50: 100 needs 2, 101 needs 3 and 1 still needs
    // 1. Indices start at 1 because batch 0 stays with the server.
    for (const Case& c : {Case {100, {1, 2}}, Case {101, {1, 2, 3}}, Case {1, {1}}})
    {
        SCOPED_TRACE(c.minimum);
        // The minimum is part of the name because the log is searched by side name; a line from an
        // earlier round cannot stand in for this one.
        Side& server = MakeSide("server" + std::to_string(c.minimum));
        Side& client = MakeSide("client" + std::to_string(c.minimum));
        // Set before the client connects, since the batches travel in the server's handshake
        // reply.
        server.manager->SetMinimumAllocatableViewIDs(c.minimum);
        server.manager->SetDebugLevel(2);
        const uint16_t port = StartServer(server);
        ASSERT_TRUE(ConnectClient(client, server, port));
        EXPECT_EQ(client.manager->GetViewIDAllocator().GetOwnBatches(), c.batches);
        EXPECT_TRUE(Logged(server.name,
                           "Allocated " + std::to_string(c.batches.size()) + " batches of size 50 for player 1"));
        Use(client);
        client.manager->Disconnect(0, true);
        Use(server);
        server.manager->Disconnect(0, true);
    }
}

TEST_F(NetworkTest, AClientRunningLowAsksTheServerForABatch)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    Use(client);
    // 100 ids arrived: the first allocation asks for nothing and leaves 99,
    // below the minimum, so the second asks for one batch.
    EXPECT_EQ(client.manager->AllocateViewID(), NetworkViewID::Allocated(50));
    EXPECT_EQ(client.manager->GetViewIDAllocator().GetRequestedBatches(), 0);
    EXPECT_EQ(client.manager->AllocateViewID(), NetworkViewID::Allocated(51));
    EXPECT_EQ(client.manager->GetViewIDAllocator().GetRequestedBatches(), 1);
    // The request has to reach the server and the answer has to come back, so the third batch
    // appears after some frames, not within AllocateViewID.
    ASSERT_TRUE(PumpUntil([&] { return client.manager->GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ(client.manager->GetViewIDAllocator().GetRequestedBatches(), 0);
    EXPECT_EQ(client.manager->GetViewIDAllocator().GetOwnBatches().back(), 3);
    // The new batch is appended to the owner list: it held {0, 1, 1}, so the next free index was
    // 3, the batch the client received.
    EXPECT_EQ(server.manager->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t> {0, 1, 1, 1}));
}

// Three ways for a link to end are run on the same two sides: the client leaves, the server
// leaves, and the traffic stops without a goodbye.
TEST_F(NetworkTest, DisconnectRaises19OnBothSidesAndADeadLinkGives20)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    // The client leaves: its own event, then the server's.
    Use(client);
    client.manager->Disconnect(200, true);
    // The side that leaves raises its event inside Disconnect, so no pumping is needed; the other
    // side learns of it from a packet and has to be waited for.
    EXPECT_EQ(EventsOf("client").back(), "OnDisconnectedFromServer 19");
    ASSERT_TRUE(PumpUntil([&] { return server.manager->GetPlayers().empty(); }));
    EXPECT_EQ(EventsOf("server").back(), "OnPlayerDisconnected 1");
    EXPECT_EQ(client.manager->GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(client.manager->GetOwnPlayerID(), -1);

    // The server leaves: both raise 19.
    ASSERT_TRUE(ConnectClient(client, server, port));
    // The client's list still holds events from the first half, and with them the wait for a
    // non-empty list would end before the server's goodbye arrived.
    Events().clear();
    Use(server);
    server.manager->Disconnect(200, true);
    EXPECT_EQ(EventsOf("server"), (std::vector<std::string> {"OnDisconnectedFromServer 19"}));
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf("client").empty(); }));
    EXPECT_EQ(EventsOf("client"), (std::vector<std::string> {"OnDisconnectedFromServer 19"}));
    EXPECT_TRUE(Logged("client", "The server has disconnected from the client. Most likely the server has shut down."));

    // A relay that drops everything: both sides lose the link (20).
    Events().clear();
    const uint16_t port2 = StartServer(server);
    // Both ends get a timeout of 600, a tenth of the 6000 allowed for the wait below, so the dead
    // link is noticed well before the wait gives up.
    server.peer->SetTimeoutTime(600, kUnassignedSystemAddress);
    UdpRelay relay(port2);
    Use(client);
    // The client connects to the relay's port, not the server's, so that all traffic between them
    // can be cut later without either side closing.
    ASSERT_EQ(client.manager->Connect("127.0.0.1", relay.Port(), 0, ""), 0);
    client.peer->SetTimeoutTime(600, kUnassignedSystemAddress);
    ASSERT_TRUE(PumpUntil([&] { return client.manager->IsClient() && !server.manager->GetPlayers().empty(); }));
    relay.SetMode(UdpRelay::kDropAll);
    // Events were cleared before the server restarted. The client then collects connected and
    // disconnected, which makes 2; the server collects initialized, player connected and player
    // disconnected, which makes 3.
    ASSERT_TRUE(PumpUntil([&] { return EventsOf("client").size() >= 2 && EventsOf("server").size() >= 3; }, 6000));
    EXPECT_EQ(EventsOf("client").back(), "OnDisconnectedFromServer 20");
    // The number in the server's event is the player, not the reason, so the 20 can be seen on the
    // client alone.
    EXPECT_EQ(EventsOf("server").back(), "OnPlayerDisconnected 1");
}

TEST_F(NetworkTest, AWrongPasswordAndAFullServerAreRefusedWithTheirMessages)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    // The password is set while the server is already running and still applies to the connection
    // attempt that follows.
    server.manager->SetIncomingPassword("open sesame");
    EXPECT_TRUE(server.manager->HasIncomingPassword());
    Use(client);
    // 0 says that the attempt began. The refusal comes from the server and reaches the client as
    // an event.
    ASSERT_EQ(client.manager->Connect("127.0.0.1", port, 0, "wrong"), 0);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf("client").empty(); }));
    EXPECT_EQ(EventsOf("client"), (std::vector<std::string> {"OnFailedToConnect 23"}));
    EXPECT_TRUE(Logged("client", "The remote system is using a password and has refused our connection because we "
                                 "did not set the correct password."));
    EXPECT_TRUE(server.manager->GetPlayers().empty());
    // The same two sides connect once the password is right, so a refusal leaves neither of them
    // stuck.
    ASSERT_TRUE(ConnectClient(client, server, port, "open sesame"));

    // No room: the incoming limit is the connections given (0 here).
    Side& full = MakeSide("full");
    Side& late = MakeSide("late");
    const uint16_t fullPort = StartServer(full, 0);
    Events().clear();
    Use(late);
    ASSERT_EQ(late.manager->Connect("127.0.0.1", fullPort, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf("late").empty(); }));
    EXPECT_EQ(EventsOf("late"), (std::vector<std::string> {"OnFailedToConnect 18"}));
    EXPECT_TRUE(Logged("late", "The system we attempted to connect to is not accepting new connections."));
}

TEST_F(NetworkTest, AListenPortInUseOrANegativeOneIsRefused)
{
    Side& first = MakeSide("first");
    Side& second = MakeSide("second");
    const uint16_t port = StartServer(first);
    Use(second);
    EXPECT_EQ(second.manager->InitializeServer(4, port, false), kNetworkCreateSocketOrThreadFailure);
    EXPECT_TRUE(Logged("second", "Failed to initialize network interface. Is the listen port already in use?"));
    // 70000 does not fit a 16-bit port. Cut to 16 bits it would be 4464 and might well be free, so
    // the error shows that the number is refused before it can wrap.
    EXPECT_EQ(second.manager->InitializeServer(4, 70000, false), kNetworkCreateSocketOrThreadFailure);
    EXPECT_EQ(second.manager->GetPeerType(), kNetworkDisconnected);
    // A failed start is told by the return value and the log; scripts get no event for it.
    EXPECT_TRUE(EventsOf("second").empty());
    // Connecting to port 0 is refused by the library.
    EXPECT_EQ(second.manager->Connect("127.0.0.1", 0, 0, ""), kNetworkIncorrectParameters);
    // An empty list has an error code of its own, distinct from the one for bad parameters above.
    EXPECT_EQ(second.manager->ConnectToIPs({}, port, 0, ""), kNetworkEmptyConnectTarget);
    EXPECT_TRUE(Logged("second", "Empty host IP list given in Connect"));
}

TEST_F(NetworkTest, ShortTimestampPacketsAndUnknownIdsAreLoggedAsUnhandled)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    const SystemAddress serverAddress = Loopback(port);
    // The timestamp id and its eight bytes of time, with nothing behind them. The real message id
    // would be the tenth byte, so the packet can be reported under no other id than 27.
    const uint8_t nine[] = {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0, 1};
    ASSERT_TRUE(client.peer->Send(nine, sizeof(nine), kHighPriority, kReliableOrdered, 0, serverAddress, false));
    const uint8_t unknown[] = {200, 1, 2};
    ASSERT_TRUE(client.peer->Send(unknown, sizeof(unknown), kHighPriority, kReliableOrdered, 0, serverAddress, false));
    const std::string from = "127.0.0.1:" + std::to_string(client.manager->GetLocalPort());
    // Both packets are reliable and ordered on channel 0, so once the second is logged the first
    // has been handled, and one wait serves for both.
    ASSERT_TRUE(PumpUntil([&] { return Logged("server", "Unhandled message 200 from " + from); }));
    EXPECT_TRUE(Logged("server", "Unhandled message 27 from " + from));
}

// The clock is moved by hand and each Pump is one frame, so the number of sends depends on the
// times set here and not on the speed of the machine.
TEST_F(NetworkTest, TheSendRateAndTheClockPaceTheStateAndAStoppedQueueStillSends)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    TestView view;
    // The view is given the server's own address as owner, so the server is the side that sends
    // its state.
    view.owner = server.manager->GetOwnAddress();
    server.manager->AddView(&view, true);
    server.manager->AddToAllViews(&view);
    // Frames every 10 ms from 0 at the default rate of 15: sends at frames
    // 0, 7 and 14 (strictly after the last send plus 1/15 s).
    // (The connection's frames ran at 0, so the frames here start at 10 s.)
    std::vector<int> frames;
    // 1/15 s is about 66.7 ms: after the send at frame 0, frame 6 (60 ms) is too early and frame 7
    // (70 ms) is due. From 7 the next is 14, and frame 20 is again just 60 ms later.
    for (int frame = 0; frame <= 20; ++frame)
    {
        clock.seconds = 10.0 + frame * 0.01;
        const int before = view.sends;
        Pump(server);
        if (view.sends > before)
            frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int> {0, 7, 14}));

    // A stopped queue takes nothing, yet the state still goes out.
    server.manager->SetMessageQueueRunning(false);
    const size_t taken = server.peer->receivedIDs.size();
    const uint8_t bytes[] = {200};
    ASSERT_TRUE(client.peer->Send(bytes, 1, kHighPriority, kReliableOrdered, 0, Loopback(port), false));
    // Real time, unlike the injected clock: the packet crosses a real socket and should be waiting
    // at the server before the pump, or taking nothing would prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int sends = view.sends;
    clock.seconds += 1.0;
    Pump(server);
    EXPECT_EQ(server.peer->receivedIDs.size(), taken);
    // A whole second has passed, which is fifteen intervals, yet one state goes out: missed sends
    // are not made up.
    EXPECT_EQ(view.sends, sends + 1);
    server.manager->SetMessageQueueRunning(true);
    Pump(server);
    // The packet sent while the queue was stopped was kept, not dropped, and is taken by the first
    // pump after it runs again.
    EXPECT_EQ(server.peer->receivedIDs.size(), taken + 1);

    // A disabled group sends nothing; group 33 is group 1.
    view.group = 1;
    // Groups wrap at 32: 33 - 32 is 1, and 65 further down is 2 * 32 + 1, so it names group 1 as
    // well.
    server.manager->SetSendingEnabled(33, false);
    EXPECT_FALSE(server.manager->IsSendingGroupEnabled(1));
    EXPECT_TRUE(server.manager->IsSendingGroupEnabled(0));
    clock.seconds += 1.0;
    Pump(server);
    // The count has not moved since the stopped-queue check, although a further second has passed
    // and a send was due.
    EXPECT_EQ(view.sends, sends + 1);
    server.manager->SetSendingEnabled(1, true);
    // Group 1 is switched on again for everyone first, so what is off afterwards is off because of
    // this call for player 1 alone. Group 2 checks that the neighbours are untouched.
    server.manager->SetSendingEnabled(1, 33, false);
    EXPECT_FALSE(server.manager->IsPlayerSendingEnabled(Loopback(client.manager->GetLocalPort()), 1));
    EXPECT_TRUE(server.manager->IsPlayerSendingEnabled(Loopback(client.manager->GetLocalPort()), 2));
    server.manager->SetReceivingEnabled(1, 65, false);
    EXPECT_FALSE(server.manager->IsPlayerReceivingEnabled(Loopback(client.manager->GetLocalPort()), 1));
    Use(server);
    server.manager->SetSendingEnabled(9, 1, false);
    EXPECT_TRUE(Logged("server", "SetSendingEnabled failed because the player is not connected."));
    server.manager->SetReceivingEnabled(9, 1, false);
    EXPECT_TRUE(Logged("server", "SetReceivingEnabled failed because the player is not connected."));
    // The view lives on the stack and the manager holds its address, so it has to leave both lists
    // before the test ends.
    server.manager->RemoveView(&view);
    server.manager->RemoveFromAllViews(&view);
}

TEST_F(NetworkTest, MaxConnectionsOfMinusOneStoresThePlayersThere)
{
    Side& server = MakeSide("server");
    const uint16_t port = StartServer(server, 8);
    for (int i = 0; i < 3; ++i)
    {
        Side& client = MakeSide("client" + std::to_string(i));
        ASSERT_TRUE(ConnectClient(client, server, port));
    }
    EXPECT_EQ(server.manager->GetConnections(), (std::vector<int> {1, 2, 3}));
    // -1 is not stored as a number: it stands for the players present, so the limit falls from 8
    // to 3. It is passed on to the peer too, which does the refusing.
    server.manager->SetMaxConnections(-1);
    EXPECT_EQ(server.manager->GetMaxConnections(), 3);
    EXPECT_EQ(server.peer->GetMaximumIncomingConnections(), 3u);
    // A fourth is refused now.
    Side& fourth = MakeSide("fourth");
    Use(fourth);
    ASSERT_EQ(fourth.manager->Connect("127.0.0.1", port, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf("fourth").empty(); }));
    EXPECT_EQ(EventsOf("fourth"), (std::vector<std::string> {"OnFailedToConnect 18"}));
    // Closing a player's connection forgets it on the server.
    Use(server);
    server.manager->CloseConnection(2, true);
    // Checked without a pump: the player is gone as soon as CloseConnection returns. The others
    // keep their numbers, so the list has a gap instead of being renumbered.
    EXPECT_EQ(server.manager->GetConnections(), (std::vector<int> {1, 3}));
    EXPECT_EQ(EventsOf("server").back(), "OnPlayerDisconnected 2");
    // Sides are named from 0 and players numbered from 1, so player 2 is "client1". The emptiness
    // check has to come before back().
    ASSERT_TRUE(PumpUntil([&] { return !EventsOf("client1").empty() && EventsOf("client1").back() ==
                                                                         "OnDisconnectedFromServer 19"; }));
    Use(server);
    // Closing the same player twice is harmless to the others: the number is no longer known and
    // the call ends with a log line.
    server.manager->CloseConnection(2, true);
    EXPECT_TRUE(Logged("server", "Couldn't close connection because the player is not connected."));
}

TEST_F(NetworkTest, StateTimestampsArriveInTheReceiversClock)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    // The client's clock runs 10 s ahead.
    SetPeerClockOffsetForTests(*client.peer->inner, 10000);
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The condition never holds, so this pumps for its full time and its false result is ignored.
    // The frames give the peers time for the traffic that the clock estimate needs.
    PumpUntil([] { return false; }, 50);
    TestView view;
    // Id 60 lies in batch 1 (50 to 99), which went to the client, so the update concerns a view
    // its sender owns.
    view.viewID = NetworkViewID::Allocated(60);
    server.manager->AddView(&view, true);
    // [27][client time][127][view id 60]
    const double serverBefore = server.manager->GetTime();
    BitStream packet;
    packet.Write(uint8_t(kIdTimestamp));
    // Written in the client's clock, which is 10 s ahead; the transport has to turn it into the
    // server's on arrival.
    packet.Write(client.peer->GetTime());
    packet.Write(uint8_t(kNetworkStateUpdate));
    WriteCompactViewID(packet, view.viewID);
    packet.Write(uint8_t(0));
    ASSERT_TRUE(client.peer->Send(packet, kHighPriority, kReliableOrdered, 0, Loopback(port), false));
    ASSERT_TRUE(PumpUntil([&] { return !view.received.empty(); }));
    const double serverNow = server.manager->GetTime();
    // The send time in the server's clock, within the estimate's 5 ms.
    EXPECT_GE(view.received[0].timestamp, serverBefore - 0.005);
    EXPECT_LE(view.received[0].timestamp, serverNow + 0.005);
    EXPECT_EQ(view.received[0].sender, 1);
    EXPECT_EQ(view.received[0].viewID, view.viewID);
    EXPECT_EQ(view.receivedIDs[0], int(kNetworkStateUpdate));
    // The offset between the two managers is still there, so it was the packet's stamp that was
    // converted and not a clock that was moved.
    EXPECT_GT(client.manager->GetTime() - serverNow, 9.9);
    server.manager->RemoveView(&view);
}

TEST_F(NetworkTest, BufferedCallsReachAPlayerThatJoinsLater)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    // The handler is passed as a plain function, so it cannot capture a local and needs static
    // storage. That outlives the test, hence the clear() for a repeated run in one process.
    static std::vector<std::vector<uint8_t>> s_Calls;
    s_Calls.clear();
    // Registered before connecting, because the buffered call arrives with the join. The length
    // comes in bits and is rounded up to bytes: (32 + 7) / 8 is 4.
    client.peer->RegisterRPC(
        "Later",
        [](const RPCParameters& parameters)
        { s_Calls.emplace_back(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8); },
        nullptr);
    const uint16_t port = StartServer(server);
    BitStream arguments;
    arguments.Write(uint32_t(0xdeadbeef));
    Use(server);
    // Nobody is connected yet, so the call has no receiver now; it waits in the buffer for the
    // player who joins below.
    server.manager->AddRPCToBuffer("Later", 0, NetworkViewID::Allocated(1), 0, arguments);
    ASSERT_TRUE(ConnectClient(client, server, port));
    ASSERT_TRUE(PumpUntil([&] { return !s_Calls.empty(); }));
    // The stream writes the number with its highest byte first, whatever the order of the machine.
    EXPECT_EQ(s_Calls[0], (std::vector<uint8_t> {0xde, 0xad, 0xbe, 0xef}));
}

TEST_F(NetworkTest, ConnectToIPsConnectsToTheFirstPongAndGivesUpAfterFiveSeconds)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    Use(client);
    // The empty entry and the repeated address do not make the call fail, and the repetition must
    // not lead to a second connection: the server ends up with player 1 alone.
    ASSERT_EQ(client.manager->ConnectToIPs({"127.0.0.1", "", "127.0.0.1"}, port, 0, ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return client.manager->IsClient(); }));
    EXPECT_EQ(server.manager->GetConnections(), (std::vector<int> {1}));
    EXPECT_TRUE(Logged("client", "Received pong from 127.0.0.1:" + std::to_string(port)));

    // Nobody answers: after more than 5 whole seconds, -5.
    Side& lonely = MakeSide("lonely");
    Use(lonely);
    clock.seconds = 100.0;
    ASSERT_EQ(lonely.manager->ConnectToIPs({"127.0.0.1", "127.0.0.1"}, 9, 0, ""), 0);
    // 5.9 s counts as 5 whole seconds, which is not more than 5, so the attempt goes on. At 106.0
    // it is 6 and the attempt is given up.
    clock.seconds = 105.9;
    Pump(lonely);
    EXPECT_TRUE(EventsOf("lonely").empty());
    clock.seconds = 106.0;
    Pump(lonely);
    EXPECT_EQ(EventsOf("lonely"), (std::vector<std::string> {"OnFailedToConnect -5"}));
    EXPECT_TRUE(Logged("lonely", "Unable to connect internally to NAT target(s), no response."));
}

TEST_F(NetworkTest, SecurityIsRefusedWhileRunningAndSealsTheConnectionOtherwise)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    Use(server);
    // Has to come before the server starts, since the call is refused once the manager is running.
    server.manager->InitializeSecurity();
    const uint16_t port = StartServer(server);
    EXPECT_TRUE(server.peer->IsSecurityInitialized());
    // InitializeServer keeps the security (its Disconnect keeps it); a
    // second call while running is refused.
    server.manager->InitializeSecurity();
    EXPECT_TRUE(Logged("server", "You may not be connected when initializing security layer."));
    ASSERT_TRUE(ConnectClient(client, server, port));
    // Connect resets the client's own security; Disconnect with reset too.
    Use(server);
    server.manager->Disconnect(0, true);
    EXPECT_FALSE(server.peer->IsSecurityInitialized());
}

TEST_F(NetworkTest, ResetOnQuitRunsOnlyWhileTheQuitIsRequested)
{
    Side& server = MakeSide("server");
    StartServer(server);
    // This and the facilitator port are moved off their defaults (100 and 50005), so that the
    // checks at the end can tell a reset from values that were never changed.
    server.manager->SetMinimumAllocatableViewIDs(500);
    server.manager->GetFacilitatorAddress().port = 1;
    Use(server);
    // input.quit is still unset, so this call must leave the running server alone.
    server.manager->NetworkOnApplicationQuit();
    EXPECT_TRUE(server.manager->IsServer());
    input.quit = true;
    server.manager->NetworkOnApplicationQuit();
    EXPECT_FALSE(server.manager->IsServer());
    // The quit closes the transport as well as clearing the manager's role; a peer left active
    // would keep the port.
    EXPECT_FALSE(server.peer->IsActive());
    EXPECT_EQ(server.manager->GetMinimumAllocatableViewIDs(), 100);
    EXPECT_EQ(server.manager->GetFacilitatorAddress().port, 50005);
    EXPECT_EQ(server.manager->GetConnectionTesterAddress().port, 10737);
    EXPECT_EQ(server.manager->GetProxyAddress().port, 10746);
    EXPECT_EQ(server.manager->GetMaxConnections(), 0);
}

// ---- the stored form --------------------------------------------------------------

bool ReadInOrder(NetworkManager& manager, const std::vector<UInt8>& bytes, bool big)
{
    MemoryStreamReader provider(bytes);
    if (!big)
        return ReadObjectFromBytes(manager, bytes);
    // The swapping reader is a different template instance, so big-endian data takes this path
    // while little-endian data goes through the common helper.
    StreamedBinaryRead<true> reader(0);
    reader.Init(provider, 0, bytes.size());
    manager.VirtualRedirectTransfer(reader);
    // The reader must neither run past the data nor stop before its end, so a field too many and a
    // field too few both fail.
    return !reader.GetCachedReader().IsOutOfBounds() && reader.End() == bytes.size();
}

// The same typed bytes serve both directions: they are read into the manager, checked field by
// field, and must come out of the writer unchanged.
TEST_F(NetworkTest, TheStoredFormReadsAndWritesInBothByteOrders)
{
    using namespace HandTypedBytes;
    Side& side = MakeSide("stored");
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // m_DebugLevel 2, m_Sendrate 30, one map element: GUID words 1-4, a
        // null prefab (file id 0, path id 0).
        const Bytes bytes = Join({I32(2, big), F32(30.0f, big), I32(1, big), U32(1, big), U32(2, big), U32(3, big),
                                  U32(4, big), I32(0, big), I32(0, big)});
        // Without the reset the second round could pass on values left by the first, as both
        // rounds expect the same ones.
        side.manager->Reset();
        ASSERT_TRUE(ReadInOrder(*side.manager, bytes, big));
        EXPECT_EQ(side.manager->GetDebugLevel(), 2);
        EXPECT_EQ(side.manager->GetSendRate(), 30.0f);
        ASSERT_EQ(side.manager->GetAssetToPrefab().size(), 1u);
        const KavioGUID& guid = side.manager->GetAssetToPrefab().begin()->first;
        EXPECT_EQ(guid.data[0], 1u);
        EXPECT_EQ(guid.data[3], 4u);
        // The byte order is a template argument, so the run-time flag has to choose between two
        // instances.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(*side.manager) : WriteToBytesInOrder<false>(*side.manager), bytes);
    }
    side.manager->Reset();
    EXPECT_EQ(side.manager->GetSendRate(), 15.0f);
    EXPECT_EQ(side.manager->GetDebugLevel(), 0);
    EXPECT_TRUE(side.manager->GetAssetToPrefab().empty());
}

// ---- hostile and broken packets ------------------------------------------------------

// A call packet as the transport hands it up: [11][1][name][bits][arguments].
std::vector<uint8_t> CallPacket(const char* name, const BitStream& arguments)
{
    BitStream packet;
    packet.Write(uint8_t(kIdTimestamp));
    packet.Write(uint64_t(5));
    packet.Write(uint8_t(kIdRemoteProcedureCall));
    packet.Write(uint8_t(1));
    EncodeString(name, 256, packet);
    // The length is sent in bits, not bytes: 32 for one uint32_t, 0 for an empty stream, where
    // nothing follows.
    packet.Write(uint32_t(arguments.GetNumberOfBitsUsed()));
    packet.WriteBitsOf(arguments, arguments.GetNumberOfBitsUsed());
    return std::vector<uint8_t>(packet.GetData(), packet.GetData() + packet.GetNumberOfBytesUsed());
}

TEST_F(NetworkTest, TruncatedGarbledAndOverlongPacketsAreLoggedAndChangeNothing)
{
    Side& side = MakeSide("client");
    Use(side);
    // Nobody answers on port 9, but the attempt makes this manager a client waiting for a server,
    // the state in which a 129 would be taken.
    ASSERT_EQ(side.manager->Connect("127.0.0.1", 9, 0, ""), 0);
    const SystemAddress sender = Loopback(4000);
    // 129 with a count beyond the bits left, a zero batch size, a batch
    // beyond the encodable ids, and every truncation of a good reply.
    const std::vector<uint8_t> good = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 1};
    // The first three are the good reply with one field spoilt: a count of 0xffffffff with four
    // bytes left, a batch size of 0, and batch 0x01000000, whose first id would be 16777216 * 50 =
    // 838860800. The rest are ids with their contents cut short or missing, and ids that do not
    // belong here.
    std::vector<std::vector<uint8_t>> bad = {
        {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1},
        {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
        {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0x01, 0, 0, 0},
        {128}, {127, 0x80}, {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0, 0, 127}, {131, 0, 0}, {11, 1}, {130}, {255}};
    // Cuts run from 1 to 24 bytes. Zero is left out, as the failure message below reads bytes[0].
    for (size_t cut = 1; cut < good.size(); ++cut)
        bad.emplace_back(good.begin(), good.begin() + long(cut));
    for (const std::vector<uint8_t>& bytes : bad)
    {
        // Taken anew for every packet, so each one has to leave a log line of its own and none can
        // hide behind another's.
        const size_t lines = LogCount();
        side.peer->Inject(bytes, sender);
        Pump(side);
        EXPECT_GT(LogCount(), lines) << int(bytes[0]) << " of " << bytes.size();
    }
    EXPECT_FALSE(side.manager->IsClient());
    EXPECT_TRUE(EventsOf("client").empty());
    EXPECT_TRUE(side.manager->GetPlayers().empty());
    EXPECT_TRUE(Logged("client", "Malformed message 129 from 127.0.0.1:4000"));

    // The good reply (after the accepted connection that names the server)
    // connects; a second good-looking reply from a server is
    // taken as a new one, but a batch answer from anyone but the server, or
    // one nobody asked for, is refused.
    side.peer->Inject({kIdConnectionRequestAccepted}, sender);
    side.peer->Inject(good, sender);
    Pump(side);
    ASSERT_TRUE(side.manager->IsClient());
    BitStream batch;
    batch.Write(uint32_t(7));
    // No batch has been requested at this point, so the answer is refused even though it comes
    // from the server and is well formed.
    side.peer->Inject(CallPacket("__RPCReceiveViewIDBatch", batch), sender);
    Pump(side);
    EXPECT_TRUE(Logged("client", "Failed receiving RPC batch index"));
    EXPECT_EQ(side.manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<int32_t> {1}));
    // Asked for, but from a stranger; then from the server but beyond the ids.
    side.manager->GetViewIDAllocator().AddRequestedBatches(1);
    side.peer->Inject(CallPacket("__RPCReceiveViewIDBatch", batch), Loopback(4001));
    BitStream far;
    far.Write(uint32_t(0xffffffff));
    side.peer->Inject(CallPacket("__RPCReceiveViewIDBatch", far), sender);
    BitStream empty;
    side.peer->Inject(CallPacket("__RPCReceiveViewIDBatch", empty), sender);
    Pump(side);
    // Three answers have been refused: one from a stranger, one with an index beyond the ids and
    // one without an index. The request must still be open after them, or the right answer that
    // follows would be turned away too.
    EXPECT_EQ(side.manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<int32_t> {1}));
    side.peer->Inject(CallPacket("__RPCReceiveViewIDBatch", batch), sender);
    Pump(side);
    EXPECT_EQ(side.manager->GetViewIDAllocator().GetOwnBatches(), (std::vector<int32_t> {1, 7}));
    // The accepted answer uses up the single request, so another one would again be an answer
    // nobody asked for.
    EXPECT_EQ(side.manager->GetViewIDAllocator().GetRequestedBatches(), 0);
    // A client asked for a batch is no server.
    side.peer->Inject(CallPacket("__RPCRequestViewIDBatch", empty), sender);
    // Counted after the injection but before the pump, because the packet is handled, and logged,
    // in the pump.
    const size_t lines = LogCount();
    Pump(side);
    EXPECT_GT(LogCount(), lines);
    // Handing out a batch would have added an owner; the list of a client is empty and has to stay
    // so.
    EXPECT_EQ(side.manager->GetViewIDAllocator().GetBatchOwners().size(), 0u);
}

TEST_F(NetworkTest, AServerRefusesRepliesAndRepeatedInitialisationsAndRequestsFromStrangers)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    const SystemAddress clientAddress = Loopback(uint16_t(client.manager->GetLocalPort()));
    // Well formed, with a batch count of 0, so it is refused for reaching a server and not for its
    // contents.
    const std::vector<uint8_t> reply = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 0};
    server.peer->Inject(reply, clientAddress);
    // This client was already initialised by the handshake, so a second 131 must not add a player;
    // the connections stay {1}.
    server.peer->Inject({131, 0, 0, 0, 1}, clientAddress);
    BitStream empty;
    // Port 4002 belongs to no player, so there is nobody to record as the batch's owner.
    server.peer->Inject(CallPacket("__RPCRequestViewIDBatch", empty), Loopback(4002));
    Pump(server);
    EXPECT_TRUE(server.manager->IsServer());
    EXPECT_EQ(server.manager->GetConnections(), (std::vector<int> {1}));
    EXPECT_TRUE(Logged("server", "Unhandled message 129 from " + clientAddress.ToString()));
    EXPECT_TRUE(Logged("server", "Failed to send RPC batch to because he is not in the player list!"));
    // Three entries are the server's own batch and the two given to the client when it joined; the
    // stranger's request added none.
    EXPECT_EQ(server.manager->GetViewIDAllocator().GetBatchOwners().size(), 3u);
}
} // namespace
} // namespace networktest
