// Two peers in one process on 127.0.0.1 with kernel-chosen ports: the
// handshake's events on both sides, passwords proven or refused, the
// incoming limit, a second connection from one address, unconnected pings,
// clock offsets and rewritten timestamps, calls by name, sealed connections
// (a tampered datagram gives 26), notified closes (19) and a relay that
// drops everything (20), and attempts that get no answer (15).

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "PlatformLayers/NetworkTransport/Tests/UdpRelay.h"

using namespace NetworkTransport;
using NetworkTransportTests::UdpRelay;

namespace
{
using Clock = std::chrono::steady_clock;

// Packets taken from a peer while waiting, in arrival order.
struct Inbox
{
    // Holds a reference only, so the peer must outlive the box. Receive takes a packet away from
    // its peer, so two boxes on one peer split its packets: what one has drained, the other does
    // not see.
    explicit Inbox(Peer& p) : peer(p) {}
    Peer& peer;
    std::vector<std::unique_ptr<Packet>> packets;

    // Waits until a packet led by `id` arrived (true) or the time is up.
    bool WaitFor(uint8_t id, int milliseconds = 3000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end)
        {
            // Looks at the packets already held first, so an id that came in during an earlier
            // wait counts at once. To wait for a second packet with the same id, clear `packets`,
            // use a new box or count packets instead.
            if (Has(id))
                return true;
            Drain();
            if (Has(id))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Drain()
    {
        // Takes whatever is pending and stops at the first null, so it does not block for more.
        while (auto packet = peer.Receive())
            packets.push_back(std::move(packet));
    }
    bool Has(uint8_t id) const { return Find(id) != nullptr; }
    // Gives the oldest match. The pointer stays good while `packets` grows, since the vector moves
    // only the unique_ptrs, but clearing the vector ends it. Packets without bytes never match.
    const Packet* Find(uint8_t id) const
    {
        for (const auto& packet : packets)
            if (!packet->bytes.empty() && packet->bytes[0] == id)
                return packet.get();
        return nullptr;
    }
    std::vector<uint8_t> Ids() const
    {
        // An empty packet is listed as 0, which keeps the positions here the same as in `packets`.
        // Comparing the whole list therefore also proves that nothing extra arrived.
        std::vector<uint8_t> ids;
        for (const auto& packet : packets)
            ids.push_back(packet->bytes.empty() ? 0 : packet->bytes[0]);
        return ids;
    }
};

SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    // Host byte order, highest byte first: 0x7f is 127 and the final 01 is 1, giving 127.0.0.1.
    address.address = 0x7f000001;
    address.port = port;
    return address;
}

class PeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = CreatePeer();
        client = CreatePeer();
        ASSERT_EQ(server->Startup(4, 1, 0), kStartupSucceeded);
        server->SetMaximumIncomingConnections(2);
        ASSERT_EQ(client->Startup(2, 1, 0), kStartupSucceeded);
        // The port is known only once Startup has succeeded. A test that starts the server again
        // must read it again, or its clients go to the old port.
        serverPort = server->GetInternalID().port;
        ASSERT_NE(serverPort, 0);
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a test that ends early still stops both peers.
        client->Shutdown(0);
        server->Shutdown(0);
    }

    // Connects the client to the server (or to `port`) and waits for both ends.
    void ConnectBoth(Inbox& serverBox, Inbox& clientBox, const std::string& password = "", uint16_t port = 0)
    {
        // Port 0 stands for the server's own port; the relay tests pass the relay's instead. Each
        // end is then waited for in its own box, because the two events arrive independently.
        ASSERT_EQ(client->Connect("127.0.0.1", port ? port : serverPort, password.data(), password.size()),
                  kConnectStarted);
        ASSERT_TRUE(clientBox.WaitFor(kIdConnectionRequestAccepted)) << "client saw nothing";
        ASSERT_TRUE(serverBox.WaitFor(kIdNewIncomingConnection));
    }

    // Members of the fixture, so they outlive the boxes and relays that are local to a test body.
    std::unique_ptr<Peer> server, client;
    uint16_t serverPort = 0;
};

TEST_F(PeerTest, TheHandshakeGivesBothSidesTheirEventsAndTheOthersGUID)
{
    Inbox serverBox(*server), clientBox(*client);
    ConnectBoth(serverBox, clientBox);
    EXPECT_EQ(clientBox.Ids(), (std::vector<uint8_t> {kIdConnectionRequestAccepted}));
    EXPECT_EQ(serverBox.Ids(), (std::vector<uint8_t> {kIdNewIncomingConnection}));
    EXPECT_EQ(clientBox.packets[0]->guid, server->GetMyGUID());
    EXPECT_EQ(serverBox.packets[0]->guid, client->GetMyGUID());
    EXPECT_NE(server->GetMyGUID(), client->GetMyGUID());
    const SystemAddress serverAddress = Loopback(serverPort);
    EXPECT_EQ(clientBox.packets[0]->systemAddress, serverAddress);
    EXPECT_EQ(client->GetGuidFromSystemAddress(serverAddress), server->GetMyGUID());
    // The client's address as the server sees it is the sender of its packets.
    EXPECT_EQ(client->GetExternalID(serverAddress), serverBox.packets[0]->systemAddress);
    EXPECT_EQ(client->GetConnectionState(serverAddress), kStateConnected);
    EXPECT_EQ(server->NumberOfConnections(), 1u);
    // Refused by the return value on the spot, so no event joins the boxes and the packet count
    // below stays predictable.
    EXPECT_EQ(client->Connect("127.0.0.1", serverPort, "", 0), kConnectAlreadyConnected);

    // Application packets both ways, in order on a reliable ordered channel.
    for (uint8_t i = 0; i < 20; ++i)
    {
        // The first byte is the id the box looks for, the second a sequence number that shows the
        // order.
        const uint8_t bytes[] = {200, i};
        ASSERT_TRUE(client->Send(bytes, sizeof(bytes), kHighPriority, kReliableOrdered, 3, serverAddress, false));
    }
    // Returns at the first of the twenty packets; the loop after it collects the rest, for up to
    // 300 rounds of at least 1 ms.
    ASSERT_TRUE(serverBox.WaitFor(200));
    for (int tries = 0; tries < 300 && serverBox.packets.size() < 21; ++tries)
    {
        serverBox.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 1 connection event + 20 packets = 21. This must be an ASSERT, because the loop below indexes
    // up to packets[20].
    ASSERT_EQ(serverBox.packets.size(), 21u);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(serverBox.packets[1 + i]->bytes, (std::vector<uint8_t> {200, i}));
    // A send to nobody connected reaches nobody.
    const uint8_t bytes[] = {201};
    EXPECT_FALSE(server->Send(bytes, 1, kHighPriority, kReliableOrdered, 0, Loopback(1), false));
}

TEST_F(PeerTest, PasswordsAreProvenAndAWrongOneGives23)
{
    server->SetIncomingPassword("secret", 6);
    EXPECT_EQ(server->GetIncomingPassword(), "secret");
    struct Case
    {
        std::string password;
        uint8_t expected;
    };
    // The accepted password comes last: after it the client is connected, and a further Connect to
    // the same server would not start an attempt.
    for (const Case& c : {Case {"wrong", kIdInvalidPassword}, Case {"", kIdInvalidPassword},
                          Case {"secret", kIdConnectionRequestAccepted}})
    {
        SCOPED_TRACE(c.password);
        // New boxes for each case, so the exact comparison of ids sees this attempt's answer
        // alone.
        Inbox serverBox(*server), clientBox(*client);
        ASSERT_EQ(client->Connect("127.0.0.1", serverPort, c.password.data(), c.password.size()), kConnectStarted);
        ASSERT_TRUE(clientBox.WaitFor(c.expected));
        EXPECT_EQ(clientBox.Ids(), (std::vector<uint8_t> {c.expected}));
        if (c.expected == kIdInvalidPassword)
        {
            // The absence of an event cannot be waited for, so a stray one gets 50 ms to show up
            // before the box is checked.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            serverBox.Drain();
            EXPECT_TRUE(serverBox.packets.empty());
            EXPECT_EQ(server->NumberOfConnections(), 0u);
        }
    }
    // A password given to a server that asks for none is refused too.
    server->SetIncomingPassword(nullptr, 0);
    // The client is still connected from the last case, hence another peer. The server's limit of
    // 2 leaves one place free, so the refusal can only be about the password.
    auto other = CreatePeer();
    ASSERT_EQ(other->Startup(1, 1, 0), kStartupSucceeded);
    Inbox otherBox(*other);
    ASSERT_EQ(other->Connect("127.0.0.1", serverPort, "x", 1), kConnectStarted);
    EXPECT_TRUE(otherBox.WaitFor(kIdInvalidPassword));
    other->Shutdown(0);
}

TEST_F(PeerTest, AFullServerRefusesWith18)
{
    // Lowered from the fixture's 2 before anyone connects; with 2 the second peer would be let in.
    server->SetMaximumIncomingConnections(1);
    Inbox serverBox(*server), clientBox(*client);
    ConnectBoth(serverBox, clientBox);
    auto second = CreatePeer();
    ASSERT_EQ(second->Startup(1, 1, 0), kStartupSucceeded);
    Inbox secondBox(*second);
    ASSERT_EQ(second->Connect("127.0.0.1", serverPort, "", 0), kConnectStarted);
    ASSERT_TRUE(secondBox.WaitFor(kIdNoFreeIncomingConnections));
    EXPECT_EQ(server->NumberOfConnections(), 1u);
    second->Shutdown(0);
}

TEST_F(PeerTest, ASecondConnectionFromOneAddressGives16)
{
    Inbox serverBox(*server), clientBox(*client);
    ConnectBoth(serverBox, clientBox);
    // The client forgets the connection silently (as a process that died)
    // and connects again from the same socket while the server still has it.
    client->CloseConnection(Loopback(serverPort), false);
    clientBox.packets.clear();
    // Starts instead of answering kConnectAlreadyConnected, since the client has dropped its side.
    // The refusal must therefore come from the server.
    ASSERT_EQ(client->Connect("127.0.0.1", serverPort, "", 0), kConnectStarted);
    EXPECT_TRUE(clientBox.WaitFor(kIdAlreadyConnected));
}

TEST_F(PeerTest, AnAttemptWithoutAnswerEndsWith15)
{
    // A port with a socket that never answers.
    const int silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0 from the zeroed struct, so the kernel picks a free port, and getsockname
    // reads it back. The socket stays open and is never read, so datagrams are taken in and no
    // reply follows.
    bind(silent, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    socklen_t length = sizeof(local);
    getsockname(silent, reinterpret_cast<sockaddr*>(&local), &length);
    Inbox clientBox(*client);
    const auto start = Clock::now();
    // 3 attempts 100 ms apart take about 300 ms; the check below asks for 290, leaving 10 ms of
    // slack. ntohs is needed because the kernel returned the port in network order.
    ASSERT_EQ(client->Connect("127.0.0.1", ntohs(local.sin_port), "", 0, 3, 100), kConnectStarted);
    ASSERT_TRUE(clientBox.WaitFor(kIdConnectionAttemptFailed, 2000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));
    close(silent);
}

TEST_F(PeerTest, UnconnectedPingsAreAnsweredWithPongs)
{
    Inbox serverBox(*server), clientBox(*client);
    // Read before the ping leaves, as the lower bound for the time the pong brings back.
    const uint64_t sent = client->GetTime();
    ASSERT_TRUE(client->Ping("127.0.0.1", serverPort));
    ASSERT_TRUE(clientBox.WaitFor(kIdPong));
    const Packet& pong = *clientBox.Find(kIdPong);
    EXPECT_EQ(pong.systemAddress, Loopback(serverPort));
    EXPECT_EQ(pong.guid, server->GetMyGUID());
    ASSERT_EQ(pong.length(), 9u);
    uint64_t time = 0;
    // The time follows the id as 8 bytes, highest first: final bytes 1 and 2 after zeros give 1 x
    // 256 + 2 = 258.
    for (int i = 1; i < 9; ++i)
        time = (time << 8) | pong.bytes[size_t(i)];
    // Both bounds are readings of the client's clock, so the pong returns the time of the ping's
    // sender.
    EXPECT_GE(time, sent);
    EXPECT_LE(time, client->GetTime());
    // The server's application sees the ping as well, although no connection exists.
    ASSERT_TRUE(serverBox.WaitFor(kIdUnconnectedPing));
    EXPECT_EQ(serverBox.Find(kIdUnconnectedPing)->systemAddress.port, client->GetInternalID().port);
}

TEST_F(PeerTest, TimestampsArriveInTheReceiversClock)
{
    // The client's clock runs 10 s ahead of the server's.
    SetPeerClockOffsetForTests(*client, 10000);
    Inbox serverBox(*server), clientBox(*client);
    ConnectBoth(serverBox, clientBox);
    // Let a few pings refine the estimate.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint8_t bytes[10] = {kIdTimestamp};
    const uint64_t serverBefore = server->GetTime();
    const uint64_t clientNow = client->GetTime();
    // Writes the time highest byte first into bytes 1 to 8: i = 0 shifts by 56, i = 7 by 0. Byte 0
    // is the timestamp id and byte 9 the first byte of the application's own data.
    for (int i = 0; i < 8; ++i)
        bytes[1 + i] = uint8_t(clientNow >> (56 - 8 * i));
    bytes[9] = 150;
    ASSERT_TRUE(client->Send(bytes, sizeof(bytes), kHighPriority, kReliableOrdered, 0, Loopback(serverPort), false));
    ASSERT_TRUE(serverBox.WaitFor(kIdTimestamp));
    const uint64_t serverAfter = server->GetTime();
    const Packet& packet = *serverBox.Find(kIdTimestamp);
    // A stamp left in the client's clock would be about 10000 ms too high and miss the upper
    // bound. The bounds are compared as signed numbers because a server time of 3 less 5 must be
    // -2, not a huge unsigned value.
    uint64_t stamped = 0;
    for (int i = 1; i < 9; ++i)
        stamped = (stamped << 8) | packet.bytes[size_t(i)];
    // The send time in the server's clock lies between the server's times
    // around the send, within the estimate's error (half a loopback round
    // trip, well under 5 ms).
    EXPECT_GE(int64_t(stamped), int64_t(serverBefore) - 5) << stamped << " " << serverBefore;
    EXPECT_LE(int64_t(stamped), int64_t(serverAfter) + 5) << stamped << " " << serverAfter;
    EXPECT_GE(client->GetLastPing(Loopback(serverPort)), 0);
    // An address without a connection gives -1, which keeps it apart from a measured ping of 0.
    EXPECT_EQ(client->GetLastPing(Loopback(1)), -1);
    // A 9-byte packet led by 27 is left as it is.
    uint8_t nine[9] = {kIdTimestamp, 1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(client->Send(nine, 9, kHighPriority, kReliableOrdered, 0, Loopback(serverPort), false));
    // Counts packets because WaitFor(kIdTimestamp) would be met by the earlier one still in the
    // box. The three are the connection event, the stamped packet and this one.
    for (int tries = 0; tries < 2000 && serverBox.packets.size() < 3; ++tries)
    {
        serverBox.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(serverBox.packets.size(), 3u);
    EXPECT_EQ(serverBox.packets[2]->bytes, std::vector<uint8_t>(nine, nine + 9));
}

struct CallLog
{
    // RecordCall adds one entry to each of the four vectors per call, so index i means the same
    // call in all of them.
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> arguments;
    std::vector<size_t> bits;
    std::vector<uint64_t> timestamps;
};

void RecordCall(const RPCParameters& parameters)
{
    // The pointer given to RegisterRPC comes back here, so the log must live as long as calls can
    // be handled.
    CallLog& log = *static_cast<CallLog*>(parameters.userData);
    log.names.push_back(parameters.functionName);
    // Rounds the bits up to whole bytes: 9 bits give (9 + 7) / 8 = 2 bytes. The log keeps its own
    // copy.
    log.arguments.emplace_back(parameters.input, parameters.input + (parameters.numberOfBitsOfData + 7) / 8);
    log.bits.push_back(parameters.numberOfBitsOfData);
    log.timestamps.push_back(parameters.remoteTimestamp);
}

TEST_F(PeerTest, CallsByNameArriveNamedWhateverTheChannelAndReliability)
{
    CallLog log;
    server->RegisterRPC("Alpha", RecordCall, &log);
    server->RegisterRPC("Beta", RecordCall, &log);
    Inbox serverBox(*server), clientBox(*client);
    ConnectBoth(serverBox, clientBox);
    // Drops the connection event, so that the six packets counted below are the calls alone.
    serverBox.packets.clear();
    const SystemAddress serverAddress = Loopback(serverPort);
    BitStream arguments;
    arguments.Write(true);
    arguments.Write(uint8_t(0x81)); // 9 bits: 1100 0000 1
    struct Send
    {
        const char* name;
        Reliability reliability;
        uint8_t channel;
    };
    // Repeats a name, changes it, changes the channel and goes back, and each call must still
    // arrive under its own name. Gamma is not registered and stands last, so its error is
    // errors.back().
    const Send sends[] = {{"Alpha", kReliableOrdered, 0}, {"Alpha", kReliableOrdered, 0}, {"Beta", kReliableOrdered, 0},
                          {"Alpha", kReliableOrdered, 5}, {"Alpha", kReliableOrdered, 0}, {"Gamma", kReliableOrdered, 0}};
    for (const Send& send : sends)
        ASSERT_TRUE(client->RPC(send.name, &arguments, kHighPriority, send.reliability, send.channel, serverAddress,
                                false, client->GetTime()));
    for (int tries = 0; tries < 3000 && serverBox.packets.size() < 6; ++tries)
    {
        serverBox.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(serverBox.packets.size(), 6u);
    std::vector<std::string> errors;
    for (const auto& packet : serverBox.packets)
    {
        // The calls were sent with a time, so a 9-byte prefix (id and 8 time bytes) comes first
        // and the call's id is at index 9.
        EXPECT_EQ(packet->bytes[0], kIdTimestamp);
        EXPECT_EQ(packet->bytes[9], kIdRemoteProcedureCall);
        errors.push_back(server->HandleRPCPacket(packet->data(), packet->length(), packet->systemAddress));
    }
    EXPECT_EQ(log.names, (std::vector<std::string> {"Alpha", "Alpha", "Beta", "Alpha", "Alpha"}));
    EXPECT_EQ(errors.back(), "Remote procedure call Gamma is not registered");
    for (size_t i = 0; i < log.bits.size(); ++i)
    {
        EXPECT_EQ(log.bits[i], 9u);
        // Bits fill each byte from the top: 1100 0000 is 0xc0, and the ninth bit alone is 1000
        // 0000, or 0x80.
        EXPECT_EQ(log.arguments[i], (std::vector<uint8_t> {0xc0, 0x80}));
        EXPECT_LE(log.timestamps[i], server->GetTime());
    }
    // Malformed call packets are reported, never run.
    const uint8_t truncated[] = {kIdRemoteProcedureCall, 1, 0, 0};
    EXPECT_NE(server->HandleRPCPacket(truncated, sizeof(truncated), serverAddress), "");
    // The 7 at index 3 is the number the error message quotes.
    const uint8_t byIndex[] = {kIdRemoteProcedureCall, 2, 0, 7, 0, 0, 0, 0};
    EXPECT_EQ(server->HandleRPCPacket(byIndex, sizeof(byIndex), serverAddress),
              "Remote procedure call 7 arrived without its name");
    EXPECT_EQ(log.names.size(), 5u);
}

TEST_F(PeerTest, SealedConnectionsCarryPacketsAndATamperedOneGives26)
{
    // The fixture has already started both peers, and security can be set up only on a stopped
    // one.
    client->Shutdown(0);
    server->Shutdown(0);
    ASSERT_TRUE(server->InitializeSecurity());
    ASSERT_EQ(server->Startup(4, 1, 0), kStartupSucceeded);
    EXPECT_FALSE(server->InitializeSecurity()); // refused while started
    server->SetMaximumIncomingConnections(2);
    server->SetIncomingPassword("pw", 2);
    ASSERT_EQ(client->Startup(2, 1, 0), kStartupSucceeded);
    // The restart may have changed the port, and the relay copies it when constructed, so it is
    // read first.
    serverPort = server->GetInternalID().port;
    UdpRelay relay(serverPort);
    Inbox serverBox(*server), clientBox(*client);
    ASSERT_EQ(client->Connect("127.0.0.1", relay.Port(), "pw", 2), kConnectStarted);
    ASSERT_TRUE(clientBox.WaitFor(kIdConnectionRequestAccepted));
    ASSERT_TRUE(serverBox.WaitFor(kIdNewIncomingConnection));
    // The client knows the server by the relay's address, so its sends must name that one.
    const SystemAddress relayAddress = Loopback(relay.Port());
    // 64 bytes already exceed the relay's 60-byte threshold, so the datagram carrying them is sure
    // to count as large.
    std::vector<uint8_t> message(64, 0x42);
    message[0] = 150;
    ASSERT_TRUE(client->Send(message.data(), message.size(), kHighPriority, kReliableOrdered, 0, relayAddress, false));
    ASSERT_TRUE(serverBox.WaitFor(150));
    EXPECT_EQ(serverBox.Find(150)->bytes, message);
    // Switched only after message 150 has arrived, so the handshake and one good message passed
    // unaltered.
    relay.SetMode(UdpRelay::kCorruptLarge);
    message[0] = 151;
    // Unreliable, so the refused message is not sent again and the check that 151 never arrived
    // holds.
    ASSERT_TRUE(client->Send(message.data(), message.size(), kHighPriority, kUnreliable, 0, relayAddress, false));
    ASSERT_TRUE(serverBox.WaitFor(kIdModifiedPacket));
    EXPECT_FALSE(serverBox.Has(151));
    // At least 1, not exactly 1, because the relay alters every large datagram in either
    // direction.
    EXPECT_GE(relay.Corrupted(), 1);
    relay.SetMode(UdpRelay::kForward);
}

TEST_F(PeerTest, ANotifiedCloseGives19AndADeadLinkGives20OnBothSides)
{
    {
        Inbox serverBox(*server), clientBox(*client);
        ConnectBoth(serverBox, clientBox);
        client->CloseConnection(Loopback(serverPort), true);
        ASSERT_TRUE(serverBox.WaitFor(kIdDisconnectionNotification));
        // Shutdown notifies as well.
        Inbox again(*client);
        // The new client box is empty, so its wait can be met only by the second connection's
        // acceptance.
        ConnectBoth(serverBox, again);
        server->Shutdown(200);
        ASSERT_TRUE(again.WaitFor(kIdDisconnectionNotification));
        ASSERT_EQ(server->Startup(4, 1, 0), kStartupSucceeded);
        server->SetMaximumIncomingConnections(2);
        serverPort = server->GetInternalID().port;
    }
    // Set after the server's restart and before the connection is made; 600 keeps the loss well
    // inside the 5000 ms waits below.
    server->SetTimeoutTime(600, kUnassignedSystemAddress);
    client->SetTimeoutTime(600, kUnassignedSystemAddress);
    UdpRelay relay(serverPort);
    Inbox serverBox(*server), clientBox(*client);
    ConnectBoth(serverBox, clientBox, "", relay.Port());
    // Cuts the link only once both ends are connected. Neither can hear the other any more, so
    // each must find the loss by its own timeout.
    relay.SetMode(UdpRelay::kDropAll);
    EXPECT_TRUE(clientBox.WaitFor(kIdConnectionLost, 5000));
    EXPECT_TRUE(serverBox.WaitFor(kIdConnectionLost, 5000));
    EXPECT_FALSE(clientBox.Has(kIdDisconnectionNotification));
}
} // namespace
