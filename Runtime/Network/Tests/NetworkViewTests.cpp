// Network views of real game objects between managers in one process on
// 127.0.0.1: the state packets a transform view sends (typed bit by bit
// here), delta and unreliable modes, scope and late joiners, and the checks
// a receiver makes.

#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/Tests/NetworkTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace networktest
{
using namespace NetworkTransport;

namespace
{
// Bits typed most significant first, packed into bytes (the last padded
// with zeros): the state packets as the wire has them.
struct Bits
{
    std::vector<bool> bits;
    Bits& Put(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back((value >> i) & 1u);
        return *this;
    }
    Bits& Float(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return Put(1, 1).Put(word, 32);
    }
    Bits& Same() { return Put(0, 1); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                out[i / 8] |= uint8_t(0x80u >> (i % 8));
        return out;
    }
};

// The packet without its 8-byte timestamp: [27][128 or 127][the rest].
std::vector<uint8_t> WithoutTime(const std::vector<uint8_t>& packet)
{
    if (packet.size() < 10 || packet[0] != kIdTimestamp)
        return packet;
    std::vector<uint8_t> out {packet[0]};
    out.insert(out.end(), packet.begin() + 9, packet.end());
    return out;
}
} // namespace

class NetworkViewTest : public NetworkTest
{
protected:
    // A game object with a transform at `position` and a network view of
    // `viewID` (mode `mode`), made while `side`'s manager is current.
    NetworkView* MakeView(Side& side, const NetworkViewID& viewID, const Vector3f& position, int mode = 1)
    {
        Use(side);
        Kavio::GameObject* object = CreateGameObject("Moving", "Transform", nullptr);
        object->QueryTransform()->SetLocalPosition(position);
        auto* view = static_cast<NetworkView*>(AddComponent(*object, int(ClassID::NetworkView)));
        view->SetStateSynchronization(mode);
        view->SetEnabled(false);
        view->SetEnabled(true);
        view->SetViewID(viewID);
        return view;
    }
    // Pumps with the clock moving 0.1 s a pass (every pass sends state).
    void PumpFor(int passes)
    {
        for (int i = 0; i < passes; ++i)
        {
            clock.seconds += 0.1;
            for (Side* side : sides)
                Pump(*side);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The state packets (127, 128) a peer sent, without their timestamps.
    static std::vector<std::vector<uint8_t>> StatePackets(const RecordingPeer& peer)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& packet : peer.sent)
            if (packet.size() > 9 && packet[0] == kIdTimestamp && (packet[9] == 127 || packet[9] == 128))
                out.push_back(WithoutTime(packet));
        return out;
    }
};

// Transform at (1, 2, 3), identity rotation, unit scale, view AllocatedID 1
// (short form 01 + 14-bit id): an initial state against an all-zero state,
// then one moved x.
Bits TransformHeader(int messageID)
{
    Bits bits;
    bits.Put(kIdTimestamp, 8).Put(uint64_t(messageID), 8).Put(0b01, 2).Put(1, 14);
    return bits;
}

TEST_F(NetworkViewTest, ATransformViewSends128ThenDeltas127AndNothingWhileStill)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    NetworkView* remote = MakeView(client, NetworkViewID::Allocated(1), Vector3f(0, 0, 0));
    NetworkView* owned = MakeView(server, NetworkViewID::Allocated(1), Vector3f(1, 2, 3));
    EXPECT_EQ(owned->GetOwnerAddress(), server.manager->GetOwnAddress());
    EXPECT_TRUE(remote->GetOwnerAddress().IsUnassigned());

    PumpFor(10);
    std::vector<std::vector<uint8_t>> sent = StatePackets(*server.peer);
    ASSERT_EQ(sent.size(), 1u) << "a still view sends only its initial state";
    Bits initial = TransformHeader(128);
    initial.Float(1).Float(2).Float(3).Same().Same().Same().Float(1).Float(1).Float(1).Float(1);
    EXPECT_EQ(sent[0], initial.Bytes());
    Transform* copy = remote->GetGameObjectPtr()->QueryTransform();
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(1, 2, 3));

    Use(server);
    owned->GetGameObjectPtr()->QueryTransform()->SetLocalPosition(Vector3f(5, 2, 3));
    PumpFor(5);
    sent = StatePackets(*server.peer);
    ASSERT_EQ(sent.size(), 2u);
    Bits update = TransformHeader(127);
    update.Float(5);
    for (int i = 0; i < 9; ++i)
        update.Same();
    EXPECT_EQ(sent[1], update.Bytes());
    EXPECT_EQ(copy->GetLocalPosition(), Vector3f(5, 2, 3));
    // Moves below the position's maxDelta (0.00001) count as still.
    Use(server);
    owned->GetGameObjectPtr()->QueryTransform()->SetLocalPosition(Vector3f(5.000001f, 2, 3));
    PumpFor(3);
    EXPECT_EQ(StatePackets(*server.peer).size(), 2u);
}

TEST_F(NetworkViewTest, AnUnreliableViewSendsEveryIntervalPlainly)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    NetworkView* remote = MakeView(client, NetworkViewID::Allocated(1), Vector3f(0, 0, 0), kNetworkUnreliable);
    MakeView(server, NetworkViewID::Allocated(1), Vector3f(1, 2, 3), kNetworkUnreliable);
    PumpFor(6);
    const std::vector<std::vector<uint8_t>> sent = StatePackets(*server.peer);
    ASSERT_GE(sent.size(), 5u);
    // Plain: every value its 32 bits, no changed bits.
    Bits plain = TransformHeader(127);
    for (float value : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        plain.Put(word, 32);
    }
    std::vector<uint8_t> first = plain.Bytes();
    first[1] = 128;
    EXPECT_EQ(sent[0], first);
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], plain.Bytes()) << i;
    EXPECT_EQ(remote->GetGameObjectPtr()->QueryTransform()->GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(NetworkViewTest, ALateJoinerGets128WhileOthersKeep127AndScopeStopsSends)
{
    Side& server = MakeSide("server");
    Side& first = MakeSide("first");
    Side& late = MakeSide("late");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(first, server, port));
    MakeView(first, NetworkViewID::Allocated(1), Vector3f(0, 0, 0));
    NetworkView* owned = MakeView(server, NetworkViewID::Allocated(1), Vector3f(1, 0, 0));
    PumpFor(3);
    ASSERT_TRUE(ConnectClient(late, server, port));
    MakeView(late, NetworkViewID::Allocated(1), Vector3f(0, 0, 0));
    const size_t before = server.peer->sent.size();
    Use(server);
    owned->GetGameObjectPtr()->QueryTransform()->SetLocalPosition(Vector3f(2, 0, 0));
    PumpFor(3);
    std::vector<int> kinds;
    for (size_t i = before; i < server.peer->sent.size(); ++i)
    {
        const auto& packet = server.peer->sent[i];
        if (packet.size() > 9 && packet[0] == kIdTimestamp)
            kinds.push_back(packet[9]);
    }
    EXPECT_EQ(kinds, (std::vector<int> {127, 128})) << "the update to the first, the initial state to the late one";

    // Out of scope for player 1: nothing more goes to it.
    Use(server);
    EXPECT_TRUE(owned->SetScope(1, false));
    EXPECT_FALSE(owned->SetScope(7, false));
    EXPECT_TRUE(Logged("server", "Player index 7 not found when setting scope in network view AllocatedID: 1"));
    const size_t sentBefore = server.peer->sent.size();
    owned->GetGameObjectPtr()->QueryTransform()->SetLocalPosition(Vector3f(3, 0, 0));
    PumpFor(3);
    EXPECT_EQ(server.peer->sent.size(), sentBefore + 1) << "one update, to the late player only";
}

TEST_F(NetworkViewTest, ReceiversRefuseStateFromWhoeverDoesNotOwnTheView)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    // View 1 is the server's (batch 0); a hostile client sends state for it.
    NetworkView* serverView = MakeView(server, NetworkViewID::Allocated(1), Vector3f(1, 1, 1), kNetworkUnreliable);
    Bits hostile;
    hostile.Put(kIdTimestamp, 8).Put(0, 64).Put(127, 8).Put(0b01, 2).Put(1, 14);
    for (int i = 0; i < 10; ++i)
        hostile.Put(0x42c80000, 32); // 100.0
    Use(client);
    ASSERT_TRUE(client.peer->Send(hostile.Bytes().data(), hostile.Bytes().size(), kHighPriority, kReliableOrdered, 0,
                                  Loopback(port), false));
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return Logged("server", "State update for view ID AllocatedID: 1 was received from player 1, who does not "
                                    "own it. Packet was ignored.");
        }));
    EXPECT_EQ(serverView->GetGameObjectPtr()->QueryTransform()->GetLocalPosition(), Vector3f(1, 1, 1));

    // A client gets no state for a view it owns (view 50 is in its batch).
    NetworkView* clientView = MakeView(client, NetworkViewID::Allocated(50), Vector3f(4, 4, 4), kNetworkUnreliable);
    EXPECT_EQ(clientView->GetOwnerAddress(), client.manager->GetOwnAddress());
    Bits toClient;
    toClient.Put(kIdTimestamp, 8).Put(0, 64).Put(127, 8).Put(0b01, 2).Put(50, 14);
    for (int i = 0; i < 10; ++i)
        toClient.Put(0, 32);
    Use(client);
    client.peer->Inject(toClient.Bytes(), client.manager->GetServerAddress());
    Pump(client);
    EXPECT_TRUE(Logged("client", "State update for an object this players owns has been received. Packet was ignored."));
    EXPECT_EQ(clientView->GetGameObjectPtr()->QueryTransform()->GetLocalPosition(), Vector3f(4, 4, 4));
}

TEST_F(NetworkViewTest, ShortOrEarlyStatePacketsMoveNothing)
{
    Side& client = MakeSide("client");
    Use(client);
    NetworkView* view = MakeView(client, NetworkViewID::Allocated(1), Vector3f(7, 7, 7));
    NetworkMessageInfo info;
    // An update before any initial state (delta mode) is ignored.
    Bits update;
    update.Float(1);
    BitStream early(update.Bytes().data(), update.Bytes().size());
    view->UnpackState(early, info, kNetworkStateUpdate);
    EXPECT_TRUE(Logged("client", "Received state update for view ID AllocatedID: 1 but no initial state has ever been "
                                 "sent. Ignoring message."));
    // An initial state that stops after x.
    BitStream shortState(update.Bytes().data(), update.Bytes().size());
    view->UnpackState(shortState, info, kNetworkInitialState);
    EXPECT_EQ(view->GetGameObjectPtr()->QueryTransform()->GetLocalPosition(), Vector3f(7, 7, 7));
}

TEST_F(NetworkViewTest, TheStoredFormKeepsModeObservedAndViewID)
{
    Side& side = MakeSide("side");
    NetworkView* view = MakeView(side, NetworkViewID::Scene(12, 3), Vector3f(0, 0, 0), kNetworkUnreliable);
    EXPECT_EQ(view->GetObserved(), view->GetGameObjectPtr()->QueryTransform()) << "Reset observes the transform";
    view->SetGroup(40);
    EXPECT_TRUE(Logged("side", "Groups must be between 0 and 31."));
    EXPECT_EQ(view->GetGroup(), 0);

    std::vector<uint8_t> bytes;
    WriteObjectToBytes(static_cast<Object&>(*view), bytes);
    // The stored form ends with "m_ViewID": "m_ID" 12, "m_Type" 1.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()), (std::vector<uint8_t> {12, 0, 0, 0, 1, 0, 0, 0}));
    auto* copy = static_cast<NetworkView*>(
        Object::Produce(ClassID::NetworkView, 0, kMemDefault, kCreateObjectDefault));
    ASSERT_TRUE(ReadObjectFromBytes(static_cast<Object&>(*copy), bytes));
    EXPECT_EQ(copy->GetStateSynchronization(), kNetworkUnreliable);
    EXPECT_EQ(copy->GetObserved(), view->GetObserved());
    // The level prefix is not stored.
    EXPECT_EQ(copy->GetViewID(), NetworkViewID::Scene(12, 0));
    Object::Delete(copy);
}
} // namespace networktest
