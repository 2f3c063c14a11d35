// Pings on the one worker with an injected pinger, the local address list
// from an injected table, the public-address rule with the ends of the
// private blocks, and DNS lookups fed hand-built reply messages (A, CNAME
// chains, a looping chain stopped at its bound).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <map>
#include <mutex>
#include <thread>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Network/NetworkAddresses.h"
#include "Runtime/Network/NetworkPing.h"

namespace
{
using namespace NetworkTransport;

// Most tests here replace the outside world: FakePinger answers echoes, TableProvider supplies the
// address list and ReplyTable answers name queries with hand-built messages. The ping tests give
// their worker its pinger directly, while the address and DNS tests install theirs through global
// setters that the fixture resets afterwards. Logged text passes through Record into the shared
// list returned here, which the fixture clears before a test. The system pinger and the loopback
// address tests use the machine's real network code.
std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}
bool Record(int, const char* format, va_list args)
{
    // The reporter ends each entry with its own newlines: compare without them.
    std::string text = VFormat(format, args);
    // The empty check comes first, so that text made only of newlines ends as an empty line
    // instead of reading back() of nothing.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    Lines().push_back(text);
    return true;
}

// Answers by address: a round trip, or -1 for silence. Records the order
// and the most echoes that ran at once.
class FakePinger : public Pinger
{
public:
    // Filled before the first ping starts, because Echo reads it without taking the lock. It must
    // not change while echoes run.
    std::map<uint32_t, int> answers;
    // Guards order, which Echo appends to while the test runs on its own thread.
    std::mutex lock;
    std::vector<uint32_t> order;
    std::atomic<int> active {0};
    std::atomic<int> mostActive {0};

    // While set, an echo waits: a test that counts what is queued behind a
    // running ping holds it, so that no load on the machine lets the echo
    // end first.
    std::atomic<bool> hold {false};

    int Echo(uint32_t address, int) override
    {
        const int now = ++active;
        if (now > mostActive)
            mostActive = now;
        // Whoever sets hold must clear it again, or the echo never returns and the worker stays
        // busy.
        while (hold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Keeps an echo active long enough that a second one started alongside would overlap it
        // and raise mostActive to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(address);
        }
        --active;
        auto found = answers.find(address);
        return found == answers.end() ? -1 : found->second;
    }
};

void RunUntilIdle(PingWorker& worker)
{
    // Needs both conditions: a ping may be running with nothing queued, or others may still wait
    // for the next Update to start them. The bound of 2000 rounds, each at least 1 ms, makes a
    // stuck worker fail the test's expectations instead of hanging it.
    for (int i = 0; i < 2000 && (worker.IsRunning() || worker.QueuedCount() > 0); ++i)
    {
        worker.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(NetworkPing, ThreePingsOfOneFrameRunInTurnAndSilenceStaysUnanswered)
{
    auto pinger = std::make_unique<FakePinger>();
    // Taken before the pointer moves into the worker. The object itself stays where it is, so the
    // reference holds for as long as the worker keeps its pinger.
    FakePinger& fake = *pinger;
    fake.answers[0x7f000001] = 3;
    fake.answers[0x0a000002] = 12;
    // Set before the first ping is made, otherwise that echo could finish before the queue is
    // counted.
    fake.hold = true;
    PingWorker worker(std::move(pinger));

    ScriptPing first("127.0.0.1", worker);
    ScriptPing second("10.0.0.2", worker);
    ScriptPing silent("10.0.0.3", worker);
    // The first started at once; the others wait for later frames.
    EXPECT_EQ(worker.QueuedCount(), 2u);
    fake.hold = false;
    RunUntilIdle(worker);

    EXPECT_EQ(fake.order, (std::vector<uint32_t> {0x7f000001, 0x0a000002, 0x0a000003}));
    EXPECT_EQ(fake.mostActive.load(), 1);
    EXPECT_TRUE(first.get_isDone());
    EXPECT_EQ(first.get_time(), 3);
    EXPECT_TRUE(second.get_isDone());
    EXPECT_EQ(second.get_time(), 12);
    // The silent ping did run, as the order shows, yet it is not done: done means answered, and
    // the time stays at -1.
    EXPECT_FALSE(silent.get_isDone());
    EXPECT_EQ(silent.get_time(), -1);
    EXPECT_EQ(silent.get_ip(), "10.0.0.3");

    first.DestroyPing();
    EXPECT_FALSE(first.get_isDone());
    EXPECT_EQ(first.get_time(), -1);
    // A second destroy must be harmless.
    first.DestroyPing();
}

TEST(NetworkPing, APingDestroyedWhileWaitingIsFreedByTheWorkerOrTheStop)
{
    auto pinger = std::make_unique<FakePinger>();
    PingWorker worker(std::move(pinger));
    {
        // The inner block ends both script objects before Stop, so the worker may still hold a
        // ping whose owner is gone, and has to release it itself.
        ScriptPing running("10.1.1.1", worker);
        ScriptPing waiting("10.1.1.2", worker);
        waiting.DestroyPing();
        EXPECT_FALSE(waiting.get_isDone());
    }
    // Under ASan a lost or doubled release shows here.
    worker.Stop();
    EXPECT_EQ(worker.QueuedCount(), 0u);
}

TEST(NetworkPing, TheSystemPingerAnswersLoopbackWhereASocketOpens)
{
    auto pinger = CreateSystemPinger();
    const int time = pinger->Echo(0x7f000001, 1000);
    // Whether an ICMP socket may be opened depends on the machine and its permissions, so a
    // missing answer skips the test instead of failing it.
    if (time < 0)
        GTEST_SKIP() << "no ICMP socket on this machine";
    EXPECT_GE(time, 0);
    EXPECT_LT(time, 1000);
}

class TableProvider : public AddressProvider
{
public:
    explicit TableProvider(std::vector<uint32_t> table, bool fail = false) : table(std::move(table)), fail(fail) {}
    std::vector<uint32_t> table;
    bool fail;
    // Gives either the whole table or an error text with false; on failure the caller's list is
    // left untouched.
    bool GetIPv4Addresses(std::vector<uint32_t>& addresses, std::string& error) override
    {
        if (fail)
        {
            error = "Permission denied";
            return false;
        }
        addresses = table;
        return true;
    }
};

class NetworkAddressesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lines().clear();
        AddLogListener(Record);
    }
    void TearDown() override
    {
        ReleaseLogListeners();
        // The provider and the query are global, so null takes the test's own out again before the
        // next test.
        SetAddressProvider(nullptr);
        SetDnsQuery(nullptr);
    }
};

TEST_F(NetworkAddressesTest, LoopbackIsLeftOutAndTheListStopsAtTen)
{
    std::vector<uint32_t> table {0x7f000001};
    for (uint32_t i = 1; i <= 12; ++i)
        table.push_back(0xc0a80100 + i);
    SetAddressProvider(std::make_unique<TableProvider>(table));
    const std::vector<std::string> list = GetLocalAddresses();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "192.168.1.1");
    EXPECT_EQ(list.back(), "192.168.1.10");

    // 16 characters hold the longest dotted address, 15 characters, and its terminator.
    char slots[kMaxLocalAddresses][16];
    EXPECT_EQ(GetLocalAddresses(slots), 10);
    EXPECT_STREQ(slots[2], "192.168.1.3");

    // A failing provider gives an empty list and at least one log line.
    SetAddressProvider(std::make_unique<TableProvider>(std::vector<uint32_t> {}, true));
    EXPECT_TRUE(GetLocalAddresses().empty());
    EXPECT_FALSE(Lines().empty());
}

TEST_F(NetworkAddressesTest, APublicAddressAnywhereInTheListCountsAndTheBlocksIncludeTheirEnds)
{
    // Any order: one public address is enough.
    EXPECT_TRUE(HavePublicAddress({"192.168.1.5", "80.1.2.3"}));
    EXPECT_TRUE(HavePublicAddress({"80.1.2.3", "192.168.1.5"}));
    EXPECT_FALSE(HavePublicAddress({}));
    const struct
    {
        const char* address;
        bool isPublic;
    } cases[] = {
        {"10.0.0.0", false},       {"10.255.255.255", false}, {"11.0.0.0", true},         {"9.255.255.255", true},
        {"169.254.0.0", false},    {"169.254.255.255", false}, {"169.255.0.0", true},     {"172.16.0.0", false},
        {"172.31.255.255", false}, {"172.32.0.0", true},       {"172.15.255.255", true},  {"192.168.0.0", false},
        {"192.168.255.255", false}, {"192.169.0.0", true},     {"127.0.0.1", false},      {"8.8.8.8", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HavePublicAddress({c.address}), c.isPublic) << c.address;

    SetAddressProvider(std::make_unique<TableProvider>(std::vector<uint32_t> {0x50010203, 0xc0a80105}));
    EXPECT_TRUE(HavePublicAddress());
}

TEST_F(NetworkAddressesTest, TheLocalAddressTowardsLoopbackIsLoopback)
{
    SetLocalAddressProbeTarget(0x7f000001);
    EXPECT_EQ(GetLocalIP(), "127.0.0.1");
    // The probe target is global and TearDown does not touch it, so the test must not leave it on
    // loopback.
    SetLocalAddressProbeTarget(0x08080808);
}

// A reply as a resolver sends it: header, the question, answers whose owner
// names point back at the question (0xc00c).
std::vector<uint8_t> Name(const std::string& dotted)
{
    // DNS form: a length byte before each label and a zero at the end. "a.loop" becomes 1 a 4 l o
    // o p 0.
    std::vector<uint8_t> out;
    size_t start = 0;
    // After the last label, start is size + 1, which ends the loop.
    while (start <= dotted.size())
    {
        size_t end = dotted.find('.', start);
        if (end == std::string::npos)
            end = dotted.size();
        out.push_back(uint8_t(end - start));
        out.insert(out.end(), dotted.begin() + long(start), dotted.begin() + long(end));
        start = end + 1;
    }
    out.push_back(0);
    return out;
}

std::vector<uint8_t> Reply(const std::string& question, const std::vector<std::vector<uint8_t>>& answers)
{
    // The header is 12 bytes long, so the question's name starts at offset 12, where 0xc00c
    // points. Its fields are an id, the flags of a reply without error, one question and the
    // answer count, which has a single byte here and so stays below 256.
    std::vector<uint8_t> out {0x12, 0x34, 0x81, 0x80, 0, 1, 0, uint8_t(answers.size()), 0, 0, 0, 0};
    const std::vector<uint8_t> name = Name(question);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), {0, 1, 0, 1});
    for (const auto& answer : answers)
        out.insert(out.end(), answer.begin(), answer.end());
    return out;
}

std::vector<uint8_t> ARecord(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // Pointer to the question's name, type 1 (A), class 1, a lifetime of 0x0e10 = 3600 seconds, 4
    // bytes of data, then the address.
    return {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0x0e, 0x10, 0, 4, a, b, c, d};
}

std::vector<uint8_t> CnameRecord(const std::string& target)
{
    const std::vector<uint8_t> name = Name(target);
    // Type 5 is CNAME. The data length is the encoded size of the target, which is written out in
    // full without a pointer.
    std::vector<uint8_t> out {0xc0, 0x0c, 0, 5, 0, 1, 0, 0, 0x0e, 0x10, 0, uint8_t(name.size())};
    out.insert(out.end(), name.begin(), name.end());
    return out;
}

class ReplyTable
{
public:
    std::map<std::string, std::vector<uint8_t>> replies;
    std::vector<std::string> asked;
    // The returned query keeps a pointer to this table, so the table must outlive every lookup
    // made through it.
    DnsQuery Query()
    {
        return [this](const std::string& name, std::vector<DnsRecord>& answers) {
            asked.push_back(name);
            auto found = replies.find(name);
            if (found == replies.end())
                return 3; // no such name
            // An unreadable message gives -1 and a missing name 3, and DNSLookup prints that
            // number in its log line.
            return ParseDnsReply(found->second.data(), found->second.size(), answers) ? 0 : -1;
        };
    }
};

TEST_F(NetworkAddressesTest, DnsFollowsACnameChainToItsAddressAndStopsALoopAtTheBound)
{
    ReplyTable table;
    table.replies["master.example"] = Reply("master.example", {CnameRecord("edge.example")});
    table.replies["edge.example"] = Reply("edge.example", {CnameRecord("host.example")});
    // Two addresses for one name: the lookup returns the first.
    table.replies["host.example"] = Reply("host.example", {ARecord(198, 51, 100, 7), ARecord(198, 51, 100, 8)});
    table.replies["a.loop"] = Reply("a.loop", {CnameRecord("b.loop")});
    table.replies["b.loop"] = Reply("b.loop", {CnameRecord("a.loop")});
    // Announces one question and one answer but ends inside the question's name: a label of length
    // 3 with one letter.
    table.replies["broken.example"] = {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 0, 3, 'a'};
    SetDnsQuery(table.Query());

    EXPECT_EQ(DNSLookup("master.example"), std::optional<std::string>("198.51.100.7"));
    EXPECT_EQ(table.asked, (std::vector<std::string> {"master.example", "edge.example", "host.example"}));
    EXPECT_TRUE(Lines().empty());

    table.asked.clear();
    EXPECT_EQ(DNSLookup("a.loop"), std::nullopt);
    // a.loop and b.loop name each other, so only the bound ends the lookup. The count shows that
    // it asks exactly that many times, and the single log line names the host first asked for, not
    // the link where it stopped.
    EXPECT_EQ(table.asked.size(), size_t(kMaxDnsChain));
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0], "DNSLookup: Error looking up a.loop (-1)");

    Lines().clear();
    EXPECT_EQ(DNSLookup("missing.example"), std::nullopt);
    EXPECT_EQ(DNSLookup("broken.example"), std::nullopt);
    EXPECT_EQ(Lines(), (std::vector<std::string> {"DNSLookup: Error looking up missing.example (3)",
                                                   "DNSLookup: Error looking up broken.example (-1)"}));
}

// With no question, the answer starts right after the 12-byte header, and its name is a pointer to
// offset 12, that is, to itself. A parser that followed it without a limit would never finish. The
// rest of the record is well formed, so the refusal comes from the name alone.
TEST(DnsReply, ACompressionLoopInANameIsRefused)
{
    // The answer's owner name points at itself.
    std::vector<uint8_t> reply {0x12, 0x34, 0x81, 0x80, 0, 0, 0, 1, 0, 0, 0, 0, 0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4};
    std::vector<DnsRecord> answers;
    EXPECT_FALSE(ParseDnsReply(reply.data(), reply.size(), answers));
}
} // namespace
