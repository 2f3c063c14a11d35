// The master server client: its messages typed by hand, the host list built
// from a table (malformed rows and address data), and the client against
// the master server double on 127.0.0.1: registration through the game's
// peer, a second process-side client's query, the 2-second rule, the
// dedicated server's counts, 202 and a redirect.

#include "Runtime/Network/Tests/NetworkTestSupport.h"

#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkAddresses.h"
#include "Runtime/Network/Tests/MasterServerDouble.h"

namespace networktest
{
namespace
{
using namespace NetworkTransport;

// The clock the master client reads in these tests, in seconds. It moves only when a test changes
// it, so the limits on sending do not depend on how long the frames take.
int64_t s_Seconds = 1000;
int64_t TestSeconds() { return s_Seconds; }

std::vector<uint8_t> Bytes(const BitStream& stream)
{
    // A partly filled last byte counts as a whole one: 25 trailing bits come out as 4 bytes.
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(MasterServerMessages, QueryAndRemovalAreTheBytesOfTheirFields)
{
    // An empty name is the compressed form's 32-bit count of 0 bits.
    BitStream query;
    WriteHostListQuery("", query);
    // 75, tag 2 0 0, name count 0, then bit 0 and three zero bytes (25 bits).
    EXPECT_EQ(Bytes(query), (std::vector<uint8_t> {75, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    BitStream removal;
    // Four different bytes show the order on the wire, high byte first. Behind the single password
    // bit the value appears as 0x00810182, and its last bit opens a tenth byte.
    WriteHostRowRemoval("", 0x01020304, removal);
    // 77 (no tag), name count 0, bit 0, then 01 02 03 04 shifted by one bit.
    EXPECT_EQ(Bytes(removal), (std::vector<uint8_t> {77, 0, 0, 0, 0, 0x00, 0x81, 0x01, 0x82, 0x00}));
}

TEST(MasterServerMessages, TheRowUpdateCarriesTagModeRowIdAndTheCellsWithAlignedBytes)
{
    const std::vector<ColumnUpdate> row {
        {"NAT", TableCell::Number(1)},
        {"IP address", TableCell::Bytes(PackAddressSlots({"10.0.0.7", "192.168.1.5"}))},
    };
    BitStream stream;
    WriteHostRowUpdate("", 7u, row, stream);
    const std::vector<uint8_t> bytes = Bytes(stream);
    ASSERT_GE(bytes.size(), 12u);
    // 76, the tag, the empty name, then: bit 0 (password), mode 1, bit 1,
    // row id 7 and the count 2 from bit 64 on.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)),
              (std::vector<uint8_t> {76, 2, 0, 0, 0, 0, 0, 0}));
    // bits from 64: 0 | 00000001 | 1 | 7 as 32 bits | 00000010
    EXPECT_EQ(bytes[8], 0x00);
    // The mode's last bit and the row bit are both 1, followed by the row id's first six bits, all
    // zero: 11000000.
    EXPECT_EQ(bytes[9], 0xc0);
    EXPECT_EQ(bytes[10], 0x00);
    EXPECT_EQ(bytes[11], 0x00);
    // Row id 7 ends in three set bits. One is the last bit of this byte; the other two lead the
    // next, ahead of the count's first six bits.
    EXPECT_EQ(bytes[12], 0x01);
    EXPECT_EQ(bytes[13], 0xc0);
    EXPECT_EQ(bytes[14] & 0xc0, 0x80); // the count's last two bits, then the first name

    BitStream in(bytes.data(), bytes.size());
    // Skips 8 whole bytes, the password bit, the mode, the row bit, the row id and the count, 114
    // bits in all, to land on the first cell's name.
    in.SetReadOffset(8 * 8 + 1 + 8 + 1 + 32 + 8);
    std::string name;
    uint8_t type = 0;
    bool empty = true;
    uint64_t bits = 0;
    ASSERT_TRUE(DecodeString(name, 64, in));
    EXPECT_EQ(name, "NAT");
    // After its name a cell holds a type byte, a bit that says whether it is empty, and the value;
    // a number travels as the 64 bits of a double.
    ASSERT_TRUE(in.Read(type) && in.Read(empty) && in.Read(bits));
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(empty);
    EXPECT_EQ(bits, 0x3ff0000000000000ull); // 1.0
    ASSERT_TRUE(DecodeString(name, 64, in));
    EXPECT_EQ(name, "IP address");
    uint32_t length = 0;
    ASSERT_TRUE(in.Read(type) && in.Read(empty) && in.Read(length));
    EXPECT_EQ(type, 2);
    // Two addresses at 16 bytes a slot.
    EXPECT_EQ(length, 32u);
    // Byte data starts on a byte boundary, which is why the slots can be compared straight from
    // the message buffer.
    in.AlignReadToByteBoundary();
    const size_t at = in.GetReadOffset() / 8;
    // The slots are also the end of the message: nothing follows the last cell.
    ASSERT_EQ(bytes.size(), at + 32);
    const std::vector<uint8_t> slots(bytes.begin() + long(at), bytes.end());
    std::vector<uint8_t> expected(32, 0);
    std::memcpy(&expected[0], "10.0.0.7", 8);
    std::memcpy(&expected[16], "192.168.1.5", 11);
    EXPECT_EQ(slots, expected);
}

// Runs master clients on a test clock and a fixed list of local addresses. Clients made by
// MakeMaster are kept in masters and deleted in TearDown.
class MasterServerTest : public NetworkTest
{
protected:
    class Table : public AddressProvider
    {
    public:
        bool GetIPv4Addresses(std::vector<uint32_t>& addresses, std::string&) override
        {
            addresses = {0x7f000001, 0xc0a80105, 0x0a000007};
            return true;
        }
    };
    void SetUp() override
    {
        NetworkTest::SetUp();
        s_Seconds = 1000;
        MasterServerInterface::SetClock(TestSeconds);
        SetAddressProvider(std::make_unique<Table>());
    }
    void TearDown() override
    {
        // The slot is emptied before the clients are deleted, so it does not point at a deleted
        // object.
        SetGameManagerAt(kMasterServerInterfaceSlot, nullptr);
        for (MasterServerInterface* master : masters)
            Object::Delete(master);
        masters.clear();
        // The address provider and the clock are shared by the whole process; left in place, they
        // would reach into later tests.
        SetAddressProvider(nullptr);
        MasterServerInterface::SetClock(nullptr);
        NetworkTest::TearDown();
    }
    MasterServerInterface& MakeMaster(uint16_t port)
    {
        auto* master =
            static_cast<MasterServerInterface*>(ProduceManagerFromCode(int(ClassID::MasterServerInterface)));
        master->SetIPAddress("127.0.0.1");
        master->SetPort(port);
        // Anything added here is deleted in TearDown, so tests must not delete the returned client
        // themselves.
        masters.push_back(master);
        return *master;
    }
    // One frame of a side: its manager with its master client in slot 14.
    void Frame(Side& side, MasterServerInterface& master)
    {
        // The sides share one process and one set of manager slots. Each frame therefore makes its
        // own side and master client current before either update runs.
        Use(side);
        SetGameManagerAt(kMasterServerInterfaceSlot, &master);
        side.manager->NetworkUpdate();
        master.NetworkUpdate();
    }
    // Pumps the server and then runs a frame of each side until the condition holds, which is
    // tested after every round. Returns false after 3000 rounds, at least 3 seconds of real time.
    // Only the given server is pumped; any other has to be pumped by the condition.
    template <class Condition>
    bool Run(MasterServerDouble& server, std::vector<std::pair<Side*, MasterServerInterface*>> frames,
             Condition condition)
    {
        for (int i = 0; i < 3000; ++i)
        {
            server.Pump();
            for (auto& [side, master] : frames)
                Frame(*side, *master);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::vector<MasterServerInterface*> masters;
};

TEST_F(MasterServerTest, ARegisteredHostReachesAnotherClientsHostListWithEveryField)
{
    MasterServerDouble server;
    ASSERT_NE(server.port, 0);
    Side& host = MakeSide("host");
    Side& player = MakeSide("player");
    const uint16_t gamePort = StartServer(host, 4);
    MasterServerInterface& hostMaster = MakeMaster(server.port);
    MasterServerInterface& playerMaster = MakeMaster(server.port);

    // RegisterHost acts for whichever side and slot are current, so both are set before the call.
    Use(host);
    SetGameManagerAt(kMasterServerInterfaceSlot, &hostMaster);
    hostMaster.RegisterHost("kavio-test", "Game One", "first comment");
    EXPECT_EQ(server.Count(76), 0); // it waits for the connection
    // The row identifier is -1 until the server's 200 arrives, which makes it the sign that the
    // registration went through.
    ASSERT_TRUE(Run(server, {{&host, &hostMaster}}, [&] { return hostMaster.GetRowIdentifier() != -1; }));
    EXPECT_EQ(hostMaster.GetRowIdentifier(), 1);
    EXPECT_TRUE(hostMaster.IsRegistered());
    EXPECT_EQ(server.Count(76), 1);
    EXPECT_EQ(EventsOf("host"), (std::vector<std::string> {"OnServerInitialized 0", "OnMasterServerEvent 3"}));

    // A second registration within 2 s sends nothing and says nothing.
    const size_t lines = LogCount();
    s_Seconds += 1;
    hostMaster.RegisterHost("kavio-test", "Game One", "first comment");
    // The condition never holds, so all 3000 rounds run. The test clock stays one second past the
    // registration, so the 2-second limit does not run out meanwhile.
    Run(server, {{&host, &hostMaster}}, [] { return false; } /* a few frames */);
    EXPECT_EQ(server.Count(76), 1);
    EXPECT_EQ(LogCount(), lines);

    Use(player);
    SetGameManagerAt(kMasterServerInterfaceSlot, &playerMaster);
    playerMaster.QueryHostList("kavio-test");
    ASSERT_TRUE(Run(server, {{&player, &playerMaster}}, [&] { return !playerMaster.PollHostList().empty(); }));
    const std::vector<HostData> list = playerMaster.PollHostList();
    ASSERT_EQ(list.size(), 1u);
    const HostData& entry = list[0];
    EXPECT_EQ(entry.useNat, 0);
    EXPECT_EQ(entry.gameType, "kavio-test");
    EXPECT_EQ(entry.gameName, "Game One");
    EXPECT_EQ(entry.connectedPlayers, 1); // no players, plus the host
    // The limit counts the host just as the player count does: 4 connections plus 1.
    EXPECT_EQ(entry.playerLimit, 5);
    // The provider's loopback address is left out, since it would be of no use to another machine.
    EXPECT_EQ(entry.IP, (std::vector<std::string> {"192.168.1.5", "10.0.0.7"}));
    EXPECT_EQ(entry.port, gamePort);
    EXPECT_FALSE(entry.passwordProtected);
    EXPECT_EQ(entry.comment, "first comment");
    EXPECT_EQ(entry.guid, std::to_string(host.manager->GetPeer().GetMyGUID().g));
    EXPECT_EQ(EventsOf("player"), (std::vector<std::string> {"OnMasterServerEvent 4"}));

    // The network disconnect unregisters: the row leaves the master server.
    Use(host);
    SetGameManagerAt(kMasterServerInterfaceSlot, &hostMaster);
    host.manager->Disconnect(200, true);
    // The client forgets its row at once, before the master server has seen the removal.
    EXPECT_EQ(hostMaster.GetRowIdentifier(), -1);
    EXPECT_FALSE(hostMaster.IsRegistered());
    // Only the server is pumped here and no frame of the host runs, so the removal has to have
    // been sent by Disconnect itself.
    for (int i = 0; i < 3000 && server.Count(77) == 0; ++i)
    {
        server.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(server.Count(77), 1);
    EXPECT_TRUE(server.tables["kavio-test"].rows.empty());
}

TEST_F(MasterServerTest, ADedicatedServerRegistersWithoutCountingItself)
{
    MasterServerDouble server;
    Side& host = MakeSide("host");
    StartServer(host, 8);
    MasterServerInterface& master = MakeMaster(server.port);
    // Set before RegisterHost so that the first row sent already has the dedicated server's
    // counts.
    master.SetDedicatedServer(true);
    Use(host);
    SetGameManagerAt(kMasterServerInterfaceSlot, &master);
    master.RegisterHost("kavio-test", "Dedicated", "");
    ASSERT_TRUE(Run(server, {{&host, &master}}, [&] { return master.GetRowIdentifier() != -1; }));
    const DatabaseTable::Row& row = server.tables["kavio-test"].rows.at(0);
    // Cells 6 and 7 are the connected players and the player limit: 0 and 8, where a host that
    // counts itself would give 1 and 9.
    EXPECT_EQ(row.cells[6].number, 0.0);
    EXPECT_EQ(row.cells[7].number, 8.0);
}

TEST_F(MasterServerTest, PeriodicUpdatesSendOnlyAChangedRowWithItsIdentifier)
{
    MasterServerDouble server;
    Side& host = MakeSide("host");
    StartServer(host, 4);
    MasterServerInterface& master = MakeMaster(server.port);
    Use(host);
    SetGameManagerAt(kMasterServerInterfaceSlot, &master);
    master.RegisterHost("kavio-test", "Periodic", "");
    ASSERT_TRUE(Run(server, {{&host, &master}}, [&] { return master.GetRowIdentifier() != -1; }));
    ASSERT_EQ(server.Count(76), 1);

    // Past the update rate with nothing changed: nothing is sent.
    s_Seconds += 11;
    // This wait is meant to run out: a second 76 would end it early and fail the count below.
    Run(server, {{&host, &master}}, [&] { return server.Count(76) > 1; });
    EXPECT_EQ(server.Count(76), 1);

    // A password on the game's peer changes the row: sent at the next frame,
    // with the row's identifier, to the same row.
    host.manager->GetPeer().SetIncomingPassword("secret", 6);
    // The clock has not moved since the jump of 11 seconds, so the changed row has to go out
    // without a further wait.
    ASSERT_TRUE(Run(server, {{&host, &master}}, [&] { return server.Count(76) == 2; }));
    const DatabaseTable& table = server.tables["kavio-test"];
    ASSERT_EQ(table.rows.size(), 1u);
    // Cell 8 is the "Password protected" column.
    EXPECT_EQ(table.rows[0].cells[8].number, 1.0);
    // Still 2 after both messages: one row id was given out, and the second 76 named it instead of
    // asking for a new row.
    EXPECT_EQ(server.nextRow, 2u);
}

TEST_F(MasterServerTest, AnUnsetAddressIsReportedAndStaysOnThisMachine)
{
    Side& player = MakeSide("player");
    // Built without MakeMaster, which would set an address and a port; the checks below are about
    // the defaults. It still goes into masters so that TearDown deletes it.
    auto* master = static_cast<MasterServerInterface*>(ProduceManagerFromCode(int(ClassID::MasterServerInterface)));
    masters.push_back(master);
    Use(player);
    SetGameManagerAt(kMasterServerInterfaceSlot, master);
    EXPECT_EQ(master->GetIPAddress(), "0.0.0.0");
    EXPECT_EQ(master->GetPort(), 23466);
    master->QueryHostList("kavio-test");
    EXPECT_TRUE(Logged("player", "Cannot resolve master server address, you must be connected to the internet before "
                                 "using it or set the address to something accessible to you."));
    master->QueryHostList("");
    EXPECT_FALSE(Logged("player", "Empty game type given in QueryHostList(), aborting query.")); // still pending
}

TEST_F(MasterServerTest, RegistrationIsRefusedWithItsEventsBeforeTheGameRuns)
{
    Side& host = MakeSide("host");
    MasterServerInterface& master = MakeMaster(1);
    Use(host);
    SetGameManagerAt(kMasterServerInterfaceSlot, &master);
    // Each call gets one check further: an empty game type gives event 0, an empty name event 1,
    // and with both texts present only the missing server is left, event 2.
    master.RegisterHost("", "x", "");
    master.RegisterHost("t", "", "");
    master.RegisterHost("t", "x", "");
    EXPECT_EQ(EventsOf("host"), (std::vector<std::string> {"OnMasterServerEvent 0", "OnMasterServerEvent 1",
                                                            "OnMasterServerEvent 2"}));
    EXPECT_TRUE(Logged("host", "It's not possible to register a host until it is running."));
}

TEST_F(MasterServerTest, ARedirectSendsTheQueryToTheNewAddress)
{
    MasterServerDouble first;
    MasterServerDouble second;
    // The table is seeded empty so that the second server answers with a list (78) and not with
    // "no table" (79).
    second.tables["kavio-test"] = MasterServerDouble::NewTable();
    SystemAddress moved = Loopback(second.port);
    // The first address is where the query should go next; the second becomes the player's
    // facilitator.
    first.redirect = {{moved, Loopback(50005)}};
    Side& player = MakeSide("player");
    MasterServerInterface& master = MakeMaster(first.port);
    Use(player);
    SetGameManagerAt(kMasterServerInterfaceSlot, &master);
    master.QueryHostList("kavio-test");
    ASSERT_TRUE(Run(first, {{&player, &master}}, [&] {
        // Run pumps only the first server, so the second is pumped here; otherwise the repeated
        // query would never be read.
        second.Pump();
        return second.Count(75) == 1;
    }));
    EXPECT_EQ(master.GetMasterServerAddress(), moved);
    EXPECT_EQ(player.manager->GetFacilitatorAddress(), Loopback(50005));
    EXPECT_EQ(player.manager->GetFacilitatorIPText(), "127.0.0.1:50005");
    // The previous facilitator address takes over the new port while its address part stays unset.
    EXPECT_EQ(player.manager->GetPreviousFacilitatorAddress().port, 50005);
    EXPECT_TRUE(player.manager->GetPreviousFacilitatorAddress().IsAddressUnset());
    // The second server is now the one Run pumps, and the event shows that its answer reached the
    // player.
    ASSERT_TRUE(Run(second, {{&player, &master}}, [&] { return !EventsOf("player").empty(); }));
    EXPECT_EQ(EventsOf("player"), (std::vector<std::string> {"OnMasterServerEvent 4"}));
}

TEST_F(MasterServerTest, MalformedRowsAndAddressDataAreReportedAndBoundedTextsRead)
{
    Side& player = MakeSide("player");
    MasterServerInterface& master = MakeMaster(23466);
    Use(player);
    SetGameManagerAt(kMasterServerInterfaceSlot, &master);

    DatabaseTable table = MasterServerDouble::NewTable();
    // Appends a row with only the cells the host list is tested on; the rest stay empty. The row
    // id is the position counted from 1, and a null guid leaves cell 12 empty.
    auto row = [&](std::vector<uint8_t> addresses, double port, const char* guid) {
        DatabaseTable::Row r {uint32_t(table.rows.size() + 1), std::vector<TableCell>(13)};
        r.cells[5] = TableCell::String("Name");
        r.cells[9] = TableCell::Bytes(std::move(addresses));
        r.cells[10] = TableCell::Number(port);
        if (guid)
            r.cells[12] = TableCell::String(guid);
        table.rows.push_back(r);
    };
    // 20 bytes are not a multiple of the 16-byte slot, so the address data is dropped while the
    // row itself stays.
    row(std::vector<uint8_t>(20, '1'), 4000, "7"); // kept, no addresses
    row(PackAddressSlots({"10.0.0.1"}), 0, "8");   // port 0: skipped
    // This row has no GUID and the next no address bytes at all. Both are skipped, which with the
    // port 0 row makes the three malformed lines counted below.
    row(PackAddressSlots({"10.0.0.1"}), 4001, nullptr);
    row({}, 4002, "9");
    BitStream stream;
    stream.Write(uint8_t(kMasterHostList));
    WriteTable(table, stream);
    Packet packet;
    packet.bytes = Bytes(stream);
    // The packet goes straight to the client, so no server or frame is involved.
    master.ProcessPacket(packet);
    const std::vector<HostData> list = master.PollHostList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].IP.empty());
    EXPECT_EQ(list[0].port, 4000);
    // The row's comment cell was never filled, and an empty cell reads as an empty text.
    EXPECT_EQ(list[0].comment, "");
    EXPECT_TRUE(Logged("player", "Malformed data inside IP information packet. Size was 20.000000"));
    size_t malformed = 0;
    {
        // The log lines are guarded by this mutex; the braces release it before the checks go on.
        std::lock_guard<std::mutex> lock(LogMutex());
        for (const auto& [side, line] : LogLines())
            malformed += line == "Received malformed data in the host list from the master server";
    }
    EXPECT_EQ(malformed, 3u);

    // A table whose counts pass the message is no table: the list empties.
    Packet huge;
    huge.bytes = {kMasterHostList, 0xff, 0xff, 0xff, 0xff};
    master.ProcessPacket(huge);
    // The list held one entry until now, so an empty result shows that it was replaced and not
    // merely left alone.
    EXPECT_TRUE(master.PollHostList().empty());

    // 202: n = 0 logs nothing, a length past the message logs nothing, a
    // text is logged.
    const size_t before = LogCount();
    Packet empty;
    empty.bytes = {kMasterTextMessage, 0, 0, 0, 0};
    master.ProcessPacket(empty);
    Packet past;
    // The length comes high byte first and says 9, but only two characters follow.
    past.bytes = {kMasterTextMessage, 0, 0, 0, 9, 'h', 'i'};
    master.ProcessPacket(past);
    EXPECT_EQ(LogCount(), before);
    Packet text;
    text.bytes = {kMasterTextMessage, 0, 0, 0, 2, 'h', 'i'};
    master.ProcessPacket(text);
    EXPECT_TRUE(Logged("player", "Message from master server: hi"));

    Packet id;
    id.bytes = {kMasterRowIdentifier, 0, 0, 1, 2};
    master.ProcessPacket(id);
    // The identifier is four bytes, high byte first: 0 0 1 2 is 1 x 256 + 2.
    EXPECT_EQ(master.GetRowIdentifier(), 258);
}
} // namespace
} // namespace networktest

namespace networktest
{
namespace
{
// The manager's side of the connection tester: a final status is returned
// without new tests until forced; a public-address test without a running
// server gives 4 at once.
TEST_F(MasterServerTest, TheManagerHoldsTheTestersResultUntilForced)
{
    class PublicTable : public AddressProvider
    {
    public:
        bool GetIPv4Addresses(std::vector<uint32_t>& addresses, std::string&) override
        {
            addresses = {0x50010203};
            return true;
        }
    };
    SetAddressProvider(std::make_unique<PublicTable>());
    Side& side = MakeSide("side");
    Use(side);
    // No tester is started in this test; the expected 4 does not depend on an answer.
    side.manager->SetConnectionTesterAddress(Loopback(1));
    EXPECT_EQ(side.manager->TestConnection(false, false), 4);
    EXPECT_EQ(side.manager->TestConnection(false, false), 4);
    Pump(side);
    // The frame run by Pump must not reset the stored result either.
    EXPECT_EQ(side.manager->TestConnection(false, false), 4);
}
} // namespace
} // namespace networktest

namespace networktest
{
namespace
{
// The proxy's messages reach the server's dispatcher only from the
// configured proxy address.
TEST_F(NetworkTest, TheProxysRepliesAndRelayedPacketsAreTakenOnlyFromTheProxy)
{
    Side& server = MakeSide("server");
    Side& client = MakeSide("client");
    const uint16_t port = StartServer(server);
    ASSERT_TRUE(ConnectClient(client, server, port));
    const SystemAddress proxy = Loopback(10746);
    const SystemAddress stranger = Loopback(10747);
    // GetProxyAddress returns a reference, and assigning through it configures the proxy that
    // senders are compared with.
    server.manager->GetProxyAddress() = proxy;
    // Drops the events of the start and the connection so that the comparisons below see only what
    // the injected packets cause.
    Events().clear();

    server.peer->Inject({136, 0, 0, 0, 1, 0, 0}, stranger);
    Pump(server);
    EXPECT_TRUE(EventsOf("server").empty());
    // The same bytes the stranger sent: version 1 and port 0. From the proxy, port 0 is reported
    // as -1.
    server.peer->Inject({136, 0, 0, 0, 1, 0, 0}, proxy);
    Pump(server);
    // The port bytes 0x27 0x1a are 39 x 256 + 26 = 10010, and a port that is not 0 is reported as
    // -2.
    server.peer->Inject({136, 0, 0, 0, 1, 0x27, 0x1a}, proxy);
    Pump(server);
    EXPECT_EQ(EventsOf("server"), (std::vector<std::string> {"OnServerInitialized -1", "OnServerInitialized -2"}));
    EXPECT_EQ(server.manager->GetRelayPort(), 10010);

    // A relayed, timestamped disconnection of the connected client's
    // address: from a stranger nothing, from the proxy the player leaves.
    const SystemAddress player = server.manager->GetPlayerAddress(1);
    BitStream header;
    header.Write(uint8_t(135));
    header.Write(player);
    std::vector<uint8_t> relayed(header.GetData(), header.GetData() + header.GetNumberOfBytesUsed());
    // The inner packet is the timestamp id 27, eight bytes of time and, at index 9, the message id
    // 19 that the server should act on.
    relayed.insert(relayed.end(), {27, 0, 0, 0, 0, 0, 0, 0, 1, 19});
    server.peer->Inject(relayed, stranger);
    Pump(server);
    EXPECT_EQ(server.manager->GetPlayers().size(), 1u);
    // The same bytes as before; only the sender differs, so the player's leaving can be due to
    // nothing else.
    server.peer->Inject(relayed, proxy);
    Pump(server);
    EXPECT_TRUE(server.manager->GetPlayers().empty());
}
} // namespace
} // namespace networktest
