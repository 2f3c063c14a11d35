// Remote procedure calls, Network.Instantiate and Network.Destroy between
// managers in one process on 127.0.0.1. Arriving calls go to a recording
// invoker in place of the scripts; the streams are typed bit by bit here.

#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Network/NetworkScripts.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/Tests/NetworkTestSupport.h"

namespace networktest
{
using namespace NetworkTransport;

namespace
{
// Several managers share one process here, so what they deliver lands in two process-wide lists:
// RecordCall appends calls and RecordInstantiate appends clones, both tagged with the side that
// was current at that moment. A test makes its sides, starts the server, connects clients, picks a
// side with Use before acting for it, then pumps until the lists, a buffer or a side's log show
// the result. Expected streams are typed separately with Bits and compared byte for byte. The
// fixture empties both lists before a test, since they outlive it.
struct Call
{
    std::string side;
    std::string name;
    std::string object;
    int value;
    int sender;
};
// One list for all sides, returned by reference so that callers can append to it and clear it.
// Entries stand in order of delivery across the whole process, which is why Calls().back() is the
// latest call on whichever side ran it.
std::vector<Call>& Calls()
{
    static std::vector<Call> s_Calls;
    return s_Calls;
}
// The invoker the tests install: reads one int32 argument.
bool RecordCall(Kavio::GameObject& gameObject, const std::string& name, BitStream& arguments,
                const NetworkMessageInfo& info)
{
    int32_t value = -1;
    arguments.Read(value);
    // CurrentSide() is read at delivery, so it names the side that runs the call and not the one
    // that sent it. The sender is the player number as the receiver sees it.
    Calls().push_back({CurrentSide(), name, gameObject.GetName(), value, info.sender});
    return true;
}
std::vector<std::string>& Instantiated()
{
    static std::vector<std::string> s_Instantiated;
    return s_Instantiated;
}
void RecordInstantiate(Kavio::GameObject& clone, const NetworkMessageInfo& info)
{
    // Makes entries such as "client Ship(Clone) from 0". The instantiate test compares whole
    // strings in order, so a change of wording here breaks it.
    Instantiated().push_back(CurrentSide() + " " + clone.GetName() + " from " + std::to_string(info.sender));
}

// Copies whole bytes, so a stream that ends inside a byte brings its padding bits along. The
// comparison with Bits::Bytes() therefore expects those padding bits to be zero.
std::vector<uint8_t> BytesOf(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Bits typed most significant first.
struct Bits
{
    // One entry per bit in stream order, so the size is the exact bit length, before any rounding
    // to bytes.
    std::vector<bool> bits;
    // Appends the low count bits of value, highest first: Put(6, 3) adds 1, 1, 0. Higher bits are
    // dropped, and a count above 64 would shift too far. Returning itself lets a stream be typed
    // as one chain of fields.
    Bits& Put(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back((value >> i) & 1u);
        return *this;
    }
    std::vector<uint8_t> Bytes() const
    {
        // Rounds up to whole bytes and starts from zeros, so unused low bits of the last byte stay
        // clear: 51 bits give (51 + 7) / 8 = 7 bytes.
        std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
        // Bit 0 is the top bit of byte 0. Bit 9, for example, goes to byte 1 under the mask 0x80
        // >> 1 = 0x40.
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                out[i / 8] |= uint8_t(0x80u >> (i % 8));
        return out;
    }
};
} // namespace

class NetworkRPCTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The invoker and the notifier are then set on the class
        // and not on one manager, so they serve every side that a test makes later.
        NetworkTest::SetUp();
        Calls().clear();
        Instantiated().clear();
        NetworkManager::SetRPCInvoker(RecordCall);
        NetworkManager::SetInstantiateNotifier(RecordInstantiate);
    }
    void TearDown() override
    {
        // Both hooks come off before the base fixture is torn down, so nothing that teardown sets
        // off can still reach the recording functions.
        NetworkManager::SetRPCInvoker(nullptr);
        NetworkManager::SetInstantiateNotifier(nullptr);
        NetworkTest::TearDown();
    }
    // Gives a side a view that can take part in "Count" calls. Calls find their target by view ID,
    // so a test calls this on each side with the same ID to pair the views up.
    NetworkView* MakeView(Side& side, const NetworkViewID& viewID, const char* name = "Caller")
    {
        // Selected first, so that the object, its view and the enabling below all happen with this
        // side current. The side stays current after the return, so callers use Use again before
        // acting for another one.
        Use(side);
        side.manager->RegisterRPC("Count");
        Kavio::GameObject* object = CreateGameObject(name, "Transform", nullptr);
        auto* view = static_cast<NetworkView*>(AddComponent(*object, int(ClassID::NetworkView)));
        // State synchronization is off so that remote calls are the only traffic these views
        // cause.
        view->SetStateSynchronization(kNetworkStateOff);
        view->SetEnabled(false);
        view->SetEnabled(true);
        view->SetViewID(viewID);
        return view;
    }
    // Builds the writer that RPC runs to fill in the arguments. The value is captured by copy, so
    // a loop variable may change afterwards. It writes exactly the one int32 that RecordCall reads
    // back.
    static NetworkView::RPCArgumentWriter Int(int value)
    {
        return [value](BitStream& stream)
        {
            stream.Write(int32_t(value));
            return true;
        };
    }
    // Picks out one side's values and keeps their delivery order, so comparing the result with a
    // list checks order, loss and repetition together. A side that ran nothing gives an empty
    // list.
    std::vector<int> ValuesOn(const std::string& side) const
    {
        std::vector<int> values;
        for (const Call& call : Calls())
            if (call.side == side)
                values.push_back(call.value);
        return values;
    }
    // The condition is never true, so this pumps for the full time. It serves checks that
    // something does not arrive, where there is no event to wait for.
    void Settle(int milliseconds = 300) { PumpUntil([] { return false; }, milliseconds); }
};

TEST_F(NetworkRPCTest, CallsArriveInOrderAndTheServerBuffersWhatIsAskedTyped)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    NetworkView* serverView = MakeView(server, NetworkViewID::Allocated(1));
    MakeView(client, NetworkViewID::Allocated(1));
    Use(server);
    // Only call 1 goes to everyone and into the buffer; calls 2 to 100 go to the others. The
    // client must therefore see 100 values, the server just the 1, and the buffer must hold one
    // entry.
    for (int i = 1; i <= 100; ++i)
        serverView->RPC("Count", i == 1 ? NetworkManager::kRPCAll | NetworkManager::kRPCBuffered
                                        : NetworkManager::kRPCOthers,
                        Int(i));
    ASSERT_TRUE(PumpUntil([&] { return ValuesOn("client").size() == 100; }));
    std::vector<int> expected;
    for (int i = 1; i <= 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(ValuesOn("client"), expected);
    EXPECT_EQ(ValuesOn("server"), std::vector<int> {1}) << "mode 2 runs on the caller first";
    // Player number 0 is the server.
    EXPECT_EQ(Calls().back().sender, 0);

    // The buffered call: [view id 1, short allocated][mode 6][int32 1].
    ASSERT_EQ(server.manager->GetRPCBuffer().size(), 1u);
    const BufferedRPC& buffered = *server.manager->GetRPCBuffer()[0];
    EXPECT_EQ(buffered.name, "Count");
    EXPECT_EQ(buffered.playerID, 0);
    // Mode 6 is the "all" mode 2 plus the buffered bit 4. The fields take 2 + 14 + 3 + 32 = 51
    // bits with no alignment between them, so the int starts in the middle of a byte and the last
    // of the 7 bytes holds 5 padding bits.
    EXPECT_EQ(BytesOf(buffered.arguments), Bits().Put(0b01, 2).Put(1, 14).Put(6, 3).Put(1, 32).Bytes());

    // A late joiner gets the buffered call.
    Side& late = MakeSide("late");
    // This view is made before connecting, unlike those above, so that the buffered call finds its
    // target when it arrives with the connection.
    MakeView(late, NetworkViewID::Allocated(1));
    ASSERT_TRUE(ConnectClient(late, server, port));
    ASSERT_TRUE(PumpUntil([&] { return !ValuesOn("late").empty(); }));
    EXPECT_EQ(ValuesOn("late"), std::vector<int> {1});

    // Player -1, the unassigned view id and all groups empty the buffer.
    Use(server);
    server.manager->SetDebugLevel(1);
    server.manager->RemoveRPCs(-1, NetworkViewID(), 0xffffffffu);
    EXPECT_TRUE(server.manager->GetRPCBuffer().empty());
    EXPECT_TRUE(Logged("server", "1 RPC function were removed with RemoveRPC"));
}

TEST_F(NetworkRPCTest, ClientToClientGoesThroughTheServerWhichDoesNotRunIt)
{
    Side& server = MakeSide("server");
    Side& first = MakeSide("first");
    Side& second = MakeSide("second");
    const uint16_t port = StartServer(server);
    // Connection order fixes the player numbers: first becomes 1 and second becomes 2, the number
    // that RPCToPlayer names below. Swapping these two lines would send the calls to the wrong
    // side.
    ASSERT_TRUE(ConnectClient(first, server, port));
    ASSERT_TRUE(ConnectClient(second, server, port));
    // The server gets a matching view and a registered "Count" too, so it could run the calls.
    // That its list stays empty then shows that it only passes them on, and not that it lacked a
    // target.
    MakeView(server, NetworkViewID::Allocated(1));
    NetworkView* firstView = MakeView(first, NetworkViewID::Allocated(1));
    MakeView(second, NetworkViewID::Allocated(1));
    Use(first);
    for (int i = 1; i <= 100; ++i)
        firstView->RPCToPlayer("Count", 2, Int(i));
    ASSERT_TRUE(PumpUntil([&] { return ValuesOn("second").size() == 100; }));
    // Pumps on after the hundredth value, so that a repeated or stray call has time to show up
    // before the lists are compared.
    Settle(100);
    std::vector<int> expected;
    for (int i = 1; i <= 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(ValuesOn("second"), expected);
    EXPECT_TRUE(ValuesOn("server").empty());
    EXPECT_TRUE(ValuesOn("first").empty());
    EXPECT_EQ(Calls().back().sender, 0) << "relayed calls come from the server";
}

TEST_F(NetworkRPCTest, GroupsAndAStoppedQueueHoldCallsBack)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    NetworkView* serverView = MakeView(server, NetworkViewID::Allocated(1));
    MakeView(client, NetworkViewID::Allocated(1));
    // Only the server's view changes its group, because the block under test is applied by the
    // sender.
    serverView->SetGroup(3);
    Use(server);
    server.manager->SetDebugLevel(1);
    server.manager->SetSendingEnabled(3, false);
    // This call is dropped and not queued: enabling the group again does not bring it back, and
    // the final list is {2, 3} without the 1.
    serverView->RPC("Count", NetworkManager::kRPCOthers, Int(1));
    EXPECT_TRUE(Logged("server", "RPC Count is ignored since the group of its network view is disabled."));
    server.manager->SetSendingEnabled(3, true);

    Use(client);
    // Stopping the queue holds arriving calls on the client instead of dropping them. Calls 2 and
    // 3 are sent meanwhile and must both run, in order, once the queue runs again.
    client.manager->SetMessageQueueRunning(false);
    Use(server);
    serverView->RPC("Count", NetworkManager::kRPCOthers, Int(2));
    serverView->RPC("Count", NetworkManager::kRPCOthers, Int(3));
    // Gives both calls time to reach the client, so that the empty list below is due to the
    // stopped queue and not to a slow delivery.
    Settle();
    EXPECT_TRUE(ValuesOn("client").empty());
    client.manager->SetMessageQueueRunning(true);
    ASSERT_TRUE(PumpUntil([&] { return ValuesOn("client").size() == 2; }));
    EXPECT_EQ(ValuesOn("client"), (std::vector<int> {2, 3}));
}

TEST_F(NetworkRPCTest, AClientRemovesOnlyItsOwnBufferedCallsAndItsShareIsCapped)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    NetworkView* serverView = MakeView(server, NetworkViewID::Allocated(1));
    NetworkView* clientView = MakeView(client, NetworkViewID::Allocated(1));
    Use(server);
    serverView->RPC("Count", NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered, Int(10));
    Use(client);
    clientView->RPC("Count", NetworkManager::kRPCOthers | NetworkManager::kRPCBuffered, Int(20));
    // The server's own call is in its buffer before the client's can arrive, so index 0 belongs to
    // player 0 and index 1 to player 1.
    ASSERT_TRUE(PumpUntil([&] { return server.manager->GetRPCBuffer().size() == 2; }));
    EXPECT_EQ(server.manager->GetRPCBuffer()[1]->playerID, 1) << "buffered under the caller's id";

    // A hostile 130 naming the server's calls is refused.
    Use(client);
    // Typed by hand and sent through the peer, not through RemoveRPCs, so that the server's own
    // check is what answers. The fields are the message number, player 0, the unassigned view ID
    // and a mask with all 32 groups.
    BitStream hostile;
    hostile.Write(uint8_t(kNetworkRemoveRPCs));
    hostile.Write(uint32_t(0));
    WriteCompactViewID(hostile, NetworkViewID());
    hostile.Write(uint32_t(0xffffffffu));
    ASSERT_TRUE(client.peer->Send(hostile, kHighPriority, kReliableOrdered, 0, Loopback(port), false));
    ASSERT_TRUE(PumpUntil([&] {
        return Logged("server", "Player 1 may remove only its own buffered RPCs, not those of player 0. The request "
                                "was ignored.");
    }));
    EXPECT_EQ(server.manager->GetRPCBuffer().size(), 2u);
    // Its -1 takes its own call only.
    Use(client);
    client.manager->RemoveRPCs(-1, NetworkViewID(), 0xffffffffu);
    ASSERT_TRUE(PumpUntil([&] { return server.manager->GetRPCBuffer().size() == 1; }));
    EXPECT_EQ(server.manager->GetRPCBuffer()[0]->playerID, 0);

    // A client's share of the buffer is capped.
    Use(server);
    // Left empty on purpose: the cap counts calls, not the size of their arguments.
    BitStream arguments;
    // Player 1 starts from zero again because its one call was removed above. All 4096 calls of
    // its share must be accepted, and the next one refused and logged.
    for (size_t i = 0; i < NetworkManager::kMaxBufferedCallsPerPlayer; ++i)
        ASSERT_TRUE(server.manager->AddRPCToBuffer("Count", 1, NetworkViewID::Allocated(1), 0, arguments));
    EXPECT_FALSE(server.manager->AddRPCToBuffer("Count", 1, NetworkViewID::Allocated(1), 0, arguments));
    EXPECT_TRUE(Logged("server", "RPC 'Count' of player 1 was not buffered: the player already has 4096 buffered "
                                 "calls."));
    // The cap is counted for each player: player 0 has a single entry at this point, so its call
    // still goes in while player 1 is full.
    EXPECT_TRUE(server.manager->AddRPCToBuffer("Count", 0, NetworkViewID::Allocated(1), 0, arguments));
}

TEST_F(NetworkRPCTest, BrokenCallStreamsRunNothing)
{
    Side& side = MakeSide("side");
    const uint16_t port = StartServer(side);
    (void)port;
    // The view and the registered "Count" exist, so a stream that names ID 1 has a real target,
    // and a refusal comes from the stream itself.
    MakeView(side, NetworkViewID::Allocated(1));
    Use(side);
    // An address that never connected. It is also the one the refusal message must print.
    const SystemAddress stranger = Loopback(4000);
    // Shorter than the view id, without the mode, a relay asked of nobody
    // in particular: nothing runs.
    side.manager->ReceiveRPC("Count", BitStream(Bits().Put(0b01, 2).Bytes().data(), 1), stranger, 0);
    // Holds the complete 16-bit view ID and ends where the three mode bits should start. Passing
    // the length in bits keeps padding from being read as a mode.
    BitStream noMode = BitStream::FromBits(Bits().Put(0b01, 2).Put(1, 14).Bytes().data(), 16);
    side.manager->ReceiveRPC("Count", noMode, stranger, 0);
    // Mode 3 followed by a single set bit: 2 + 14 + 3 + 1 = 20 bits, with the padding of the third
    // byte left out of the count.
    BitStream relay = BitStream::FromBits(Bits().Put(0b01, 2).Put(1, 14).Put(3, 3).Put(1, 1).Bytes().data(), 20);
    side.manager->ReceiveRPC("Count", relay, stranger, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Logged("side", "RPC 'Count' from 127.0.0.1:4000 asked for a relay this peer cannot make. It was "
                               "ignored."));
}

// The argument encodings, typed from their rules: bool 1 bit, int and
// NetworkPlayer 32 bits, floats their IEEE bits, Vector3 and Quaternion
// their floats in order, a view id its compact form, and arrays an int32
// count then the elements' bytes as they lie in memory (host order: the
// int 0x01020304 of an int[] is 04 03 02 01 on this machine).
TEST(NetworkRPCArguments, EveryKindWritesItsEncoding)
{
    // All values go into one stream without alignment. The bool's single bit shifts everything
    // after it by one, so padding added between two values would show up in the comparison.
    BitStream out;
    const uint8_t yes = 1;
    const int32_t minusTwo = -2, player = 3;
    const float half = 0.5f;
    const float vector[3] = {1.0f, -2.0f, 0.25f};
    const float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const NetworkViewID viewID = NetworkViewID::Scene(5, 2);
    WriteRPCArgumentValue(kKindBool, &yes, out);
    WriteRPCArgumentValue(kKindInt, &minusTwo, out);
    WriteRPCArgumentValue(kKindFloat, &half, out);
    WriteRPCArgumentValue(kKindPlayer, &player, out);
    WriteRPCArgumentValue(kKindViewID, &viewID, out);
    WriteRPCArgumentValue(kKindVector3, vector, out);
    WriteRPCArgumentValue(kKindQuaternion, rotation, out);
    const int32_t ints[2] = {0x01020304, -1};
    // Takes the element size in bytes, the count and the data: here two elements of 4 bytes.
    WriteRPCArgumentArray(4, 2, ints, out);
    const float floats[1] = {2.0f};
    WriteRPCArgumentArray(4, 1, floats, out);
    // An empty array has no data to point at, so null goes with count 0, and only the 32-bit count
    // is written.
    WriteRPCArgumentArray(12, 0, nullptr, out);

    Bits expected;
    // -2 is 0xfffffffe in two's complement, and 0x3f000000 is 0.5f.
    expected.Put(1, 1).Put(0xfffffffe, 32).Put(0x3f000000, 32).Put(3, 32);
    // Short scene id: 0 0, prefix 4 bits, id 10 bits.
    expected.Put(0, 2).Put(2, 4).Put(5, 10);
    // The vector 1, -2, 0.25, then the rotation 0, 0, 0, 1, all as IEEE words.
    for (uint32_t word : {0x3f800000u, 0xc0000000u, 0x3e800000u, 0u, 0u, 0u, 0x3f800000u})
        expected.Put(word, 32);
    // The count is written most significant byte first, unlike the elements after it, which keep
    // their memory order.
    expected.Put(2, 32);
    for (uint8_t byte : {0x04, 0x03, 0x02, 0x01, 0xff, 0xff, 0xff, 0xff})
        expected.Put(byte, 8);
    expected.Put(1, 32);
    // 2.0f is 0x40000000, so on a little-endian machine its last byte in memory is the 0x40.
    for (uint8_t byte : {0x00, 0x00, 0x00, 0x40})
        expected.Put(byte, 8);
    expected.Put(0, 32);
    EXPECT_EQ(BytesOf(out), expected.Bytes());
    // The byte comparison alone would miss a few zero bits too many or too few, since both sides
    // are padded. The stream is 529 bits long in 67 bytes, which leaves 7 bits of padding.
    EXPECT_EQ(out.GetNumberOfBitsUsed(), expected.bits.size());
}

// Adds a prefab and its GUID to the call fixture. The recording hooks and the list clearing are
// inherited, so clones and calls are recorded the same way.
class NetworkInstantiateTest : public NetworkRPCTest
{
protected:
    // A prefab with two views (its own and a child's) known by GUID 1-2-3-4
    // on every side.
    Kavio::GameObject* MakePrefab()
    {
        Kavio::GameObject* prefab = CreateGameObject("Ship", "Transform", nullptr);
        auto* view = static_cast<NetworkView*>(AddComponent(*prefab, int(ClassID::NetworkView)));
        view->SetStateSynchronization(kNetworkStateOff);
        Kavio::GameObject* turret = CreateGameObject("Turret", "Transform", nullptr);
        // Parenting makes the turret part of the prefab, so a clone brings both views along: the
        // ship's first and the turret's second, the order in which view IDs are handed out.
        turret->QueryTransform()->SetParent(prefab->QueryTransform());
        auto* turretView = static_cast<NetworkView*>(AddComponent(*turret, int(ClassID::NetworkView)));
        turretView->SetStateSynchronization(kNetworkStateOff);
        return prefab;
    }
    void KnowPrefab(Side& side, Kavio::GameObject* prefab, const KavioGUID& guid)
    {
        // The table entry goes in before the load step, the order there would be if the table had
        // been read from disk.
        side.manager->GetAssetToPrefab()[guid] = PPtr<Kavio::GameObject>(prefab);
        side.manager->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    }
    static KavioGUID Guid()
    {
        // Four different words, so that a swapped or repeated word would show in the typed stream.
        KavioGUID guid;
        guid.data[0] = 1;
        guid.data[1] = 2;
        guid.data[2] = 3;
        guid.data[3] = 4;
        return guid;
    }
};

TEST_F(NetworkInstantiateTest, TheServersCloneAppearsOnTheClientWithTheSameViewIDs)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    Kavio::GameObject* prefab = MakePrefab();
    KnowPrefab(server, prefab, Guid());
    KnowPrefab(client, prefab, Guid());
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    Use(server);
    Object* clone = server.manager->Instantiate(*prefab, Vector3f(1, 2, 3), Quaternionf::identity(), 0);
    ASSERT_NE(clone, nullptr);
    const auto views = NetworkManager::GetNetworkViewsInOrder(*static_cast<Kavio::GameObject*>(clone));
    ASSERT_EQ(views.size(), 2u);
    // The server hands out IDs in view order, starting at 1: the root gets 1 and the child 2.
    EXPECT_EQ(views[0]->GetViewID(), NetworkViewID::Allocated(1));
    EXPECT_EQ(views[1]->GetViewID(), NetworkViewID::Allocated(2));

    // The buffered call's arguments, typed: group 0, GUID 1 2 3 4, index 255,
    // position 1 2 3, rotation 0 0 0 1, count 2, ids 1 and 2.
    ASSERT_EQ(server.manager->GetRPCBuffer().size(), 1u);
    Bits expected;
    // Five 32-bit words, the 8-bit index, seven floats, the count and two 16-bit IDs make 456
    // bits, exactly 57 bytes, so no padding takes part in this comparison.
    expected.Put(0, 32).Put(1, 32).Put(2, 32).Put(3, 32).Put(4, 32).Put(255, 8);
    for (uint32_t word : {0x3f800000u, 0x40000000u, 0x40400000u, 0u, 0u, 0u, 0x3f800000u})
        expected.Put(word, 32);
    expected.Put(2, 32).Put(0b01, 2).Put(1, 14).Put(0b01, 2).Put(2, 14);
    EXPECT_EQ(BytesOf(server.manager->GetRPCBuffer()[0]->arguments), expected.Bytes());
    EXPECT_EQ(server.manager->GetRPCBuffer()[0]->name, "__RPCNetworkInstantiate");

    // The server's own clone is reported as well. It comes first because Instantiate ran before
    // any pumping.
    ASSERT_TRUE(PumpUntil([&] { return Instantiated().size() == 2; }));
    EXPECT_EQ(Instantiated(), (std::vector<std::string> {"server Ship(Clone) from 0", "client Ship(Clone) from 0"}));
    Use(client);
    // Looks up ID 2 and not 1: finding the turret there proves that the client gave out the IDs in
    // the same order as the server.
    NetworkStateView* copy = client.manager->FindView(NetworkViewID::Allocated(2));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->GetViewGameObject()->GetName()), "Turret");
    // The position was given to the clone's root, so it is read from the turret's parent.
    EXPECT_EQ(copy->GetViewGameObject()->QueryTransform()->GetParent()->GetPosition(), Vector3f(1, 2, 3));

    // A hostile client cannot destroy the server's object: its own manager
    // refuses, and the server refuses the raw call too.
    client.manager->DestroyView(NetworkViewID::Allocated(1));
    EXPECT_TRUE(Logged("client", "A client can only destroy its own network objects; view ID AllocatedID: 1 belongs "
                                 "to player 0"));
    client.manager->DestroyPlayerObjects(0);
    EXPECT_TRUE(Logged("client", "A client can only destroy his own player objects, 0 is a remote player"));
    BitStream destroy;
    WriteCompactViewID(destroy, NetworkViewID::Allocated(1));
    ASSERT_TRUE(client.peer->RPC("__RPCNetworkDestroy", &destroy, kHighPriority, kReliableOrdered, 0, Loopback(port),
                                 false, client.peer->GetTime(), nullptr));
    ASSERT_TRUE(PumpUntil([&] {
        return Logged("server", "Player 1 may not destroy view ID AllocatedID: 1, which belongs to player 0. The call "
                                "was ignored.");
    }));
    Use(server);
    EXPECT_NE(server.manager->FindView(NetworkViewID::Allocated(1)), nullptr);

    // The server's destroy reaches the client.
    server.manager->DestroyPlayerObjects(0);
    // The server's copy is gone at once, without pumping; the client's takes a trip over the
    // connection.
    EXPECT_EQ(server.manager->FindView(NetworkViewID::Allocated(1)), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        // Pumping changes which side is current, so the client is selected again at each check
        // before its manager is asked.
        Use(client);
        return client.manager->FindView(NetworkViewID::Allocated(1)) == nullptr;
    }));
}

TEST_F(NetworkInstantiateTest, UnknownPrefabsCountsUnlikeThePrefabsAndForeignIDsAreRefused)
{
    Side& server = MakeSide("server");
    Kavio::GameObject* prefab = MakePrefab();
    KnowPrefab(server, prefab, Guid());
    StartServer(server);
    Use(server);
    // Types the same layout as the buffered call above. The count is given apart from the IDs, so
    // a stream can claim more or fewer IDs than it carries.
    auto stream = [&](uint32_t guid0, int32_t count, std::vector<int> ids)
    {
        BitStream out;
        out.Write(int32_t(0));
        out.Write(guid0);
        out.Write(uint32_t(2));
        out.Write(uint32_t(3));
        out.Write(uint32_t(4));
        out.Write(uint8_t(255));
        // Three floats of position and four of rotation.
        for (int i = 0; i < 7; ++i)
            out.Write(0.0f);
        out.Write(count);
        for (int id : ids)
            WriteCompactViewID(out, NetworkViewID::Allocated(uint32_t(id)));
        return out;
    };
    // GUID 9-2-3-4 differs from the known one in its first word only, and no clone may come of it.
    BitStream unknown = stream(9, 0, {});
    EXPECT_EQ(server.manager->InstantiateFromStream(unknown, Loopback(4000), 0), nullptr);
    EXPECT_TRUE(Logged("server", "Network.Instantiate on the receiving client failed because the asset couldn't be "
                                 "found in the project"));
    // Claims a million IDs but carries one. The call must end as malformed, with no clone
    // returned.
    BitStream beyond = stream(1, 1000000, {5});
    EXPECT_EQ(server.manager->InstantiateFromStream(beyond, Loopback(4000), 0), nullptr);
    EXPECT_TRUE(Logged("server", "Network.Instantiate received a malformed instantiate call from 127.0.0.1:4000"));
    // One ID for a prefab with two views. The mismatch is logged, the clone is kept, and its first
    // view still takes ID 7.
    BitStream fewer = stream(1, 1, {7});
    Object* clone = server.manager->InstantiateFromStream(fewer, Loopback(4000), 0);
    ASSERT_NE(clone, nullptr) << "the clone stays when the counts differ";
    EXPECT_TRUE(Logged("server", "Network.Instantiate received non-matching number of view id's as contained in "
                                 "prefab"));
    EXPECT_EQ(NetworkManager::GetNetworkViewsInOrder(*static_cast<Kavio::GameObject*>(clone))[0]->GetViewID(),
              NetworkViewID::Allocated(7));
}
} // namespace networktest
