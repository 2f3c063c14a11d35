// The connection tester's client against a tester double on 127.0.0.1
// (kernel-chosen port) that answers the NAT type detection with a byte it
// is given, or the public-address request with 254, on an injected clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <thread>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Network/ConnectionTester.h"

namespace
{
using namespace NetworkTransport;

// The clock handed to each tester, in seconds. Tests move it by hand to pass the 60-second limits
// without waiting for them.
int64_t s_Now = 5000;
int64_t Now() { return s_Now; }

std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}
bool Record(int, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    // Trailing newlines are dropped so that a recorded line can be compared with the bare message
    // text.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    Lines().push_back(text);
    return true;
}

// The remote end of the tests. It answers only inside Pump, so a test that expects a reply has to
// call Pump between the tester's updates.
class TesterDouble
{
public:
    TesterDouble() : peer(CreatePeer())
    {
        peer->SetMaximumIncomingConnections(4);
        peer->Startup(4, 0, 0, "127.0.0.1");
    }
    ~TesterDouble() { peer->Shutdown(0); }
    SystemAddress Address() const
    {
        SystemAddress address;
        address.address = 0x7f000001;
        // Startup was given port 0, so the real port is known only from the running peer.
        address.port = peer->GetInternalID().port;
        return address;
    }
    void Pump()
    {
        while (std::unique_ptr<Packet> packet = peer->Receive())
        {
            // A silent double still takes packets off the queue but neither answers nor counts
            // them, so requests holds the number of answers sent.
            if (packet->bytes.empty() || silent)
                continue;
            std::vector<uint8_t> reply;
            if (packet->bytes[0] == kNatTypeDetectionRequest)
                reply = {kNatTypeDetectionResult, natType};
            else if (packet->bytes[0] == kTesterPublicAddressRequest)
                reply = {kTesterPublicAddressUnreachable};
            else
                continue;
            ++requests;
            peer->Send(reply.data(), reply.size(), kHighPriority, kReliable, 0, packet->systemAddress, false);
        }
    }
    std::unique_ptr<Peer> peer;
    uint8_t natType = 0;
    bool silent = false;
    int requests = 0;
};

class ConnectionTesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 5000;
        Lines().clear();
        AddLogListener(Record);
    }
    void TearDown() override { ReleaseLogListeners(); }

    // Test every frame, as a script does through the network manager: the
    // frame update stores the tester's status, and a test asked while the
    // stored status is final returns it without starting another.
    std::vector<int> Frames(ConnectionTester& tester, TesterDouble& remote, bool nat, bool publicAddress, bool server)
    {
        // Holds changes of status, not one entry per frame: -1, -1, -1, 5 is kept as {-1, 5}.
        std::vector<int> seen;
        int stored = kTesterUndetermined;
        // Bounds the wait to 3000 rounds of at least a millisecond. A test that never finishes
        // returns {-1} and fails the caller's comparison instead of hanging.
        for (int i = 0; i < 3000; ++i)
        {
            remote.Pump();
            stored = tester.Update();
            // Update runs first so that a result which has just arrived ends the loop, rather than
            // being followed by another Test call.
            if (stored == kTesterUndetermined)
                stored = tester.Test(nat, publicAddress, server, 4000);
            if (seen.empty() || seen.back() != stored)
                seen.push_back(stored);
            if (stored != kTesterUndetermined)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
    }
};

TEST_F(ConnectionTesterTest, EachDetectedNatTypeGivesItsStatusAfterMinusOneFrames)
{
    const struct
    {
        uint8_t type;
        int status;
    } cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}};
    for (const auto& c : cases)
    {
        // Each case gets its own double and tester, so no held status or request count carries
        // over from the case before.
        TesterDouble remote;
        remote.natType = c.type;
        ConnectionTester tester(remote.Address(), Now);
        EXPECT_EQ(Frames(tester, remote, true, false, false), (std::vector<int> {-1, c.status})) << int(c.type);
        // Test is called on every undetermined frame, yet one request goes out: asking again while
        // a test is pending does not start another.
        EXPECT_EQ(remote.requests, 1);
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ConnectionTesterTest, AnInvalidTypeGivesMinusTwoHeldForSixtySecondsEvenWhenForced)
{
    TesterDouble remote;
    remote.natType = 9;
    ConnectionTester tester(remote.Address(), Now);
    EXPECT_EQ(Frames(tester, remote, true, false, false), (std::vector<int> {-1, -2}));
    EXPECT_EQ(Lines(), (std::vector<std::string> {"Connection Tester returned invalid NAT type."}));

    // The manager's force only reaches the tester: it still holds -2.
    s_Now += 60;
    // The clock is exactly 60 seconds past the failure here, and the hold still applies; one
    // second later it no longer does.
    EXPECT_EQ(tester.Test(true, false, false, 0), -2);
    EXPECT_EQ(remote.requests, 1);
    // Past the hold a forced test starts again.
    s_Now += 1;
    remote.natType = 3;
    EXPECT_EQ(tester.Test(true, false, false, 0), -1);
    EXPECT_EQ(Frames(tester, remote, true, false, false), (std::vector<int> {-1, 5}));
}

TEST_F(ConnectionTesterTest, APublicAddressTestWithoutAServerGivesFourAndAnUnreachablePortThree)
{
    TesterDouble remote;
    ConnectionTester tester(remote.Address(), Now);
    // The 4 comes straight from the Test call: no Update or Pump has run for this tester.
    EXPECT_EQ(tester.Test(false, true, false, 0), 4);
    EXPECT_EQ(remote.requests, 0);

    ConnectionTester serving(remote.Address(), Now);
    // With the server flag set the request does go out, and the double's 254 reply turns into
    // status 3.
    EXPECT_EQ(Frames(serving, remote, false, true, true), (std::vector<int> {-1, 3}));
}

TEST_F(ConnectionTesterTest, ASilentTesterTimesOutAfterSixtySeconds)
{
    TesterDouble remote;
    remote.silent = true;
    ConnectionTester tester(remote.Address(), Now);
    EXPECT_EQ(tester.Test(true, false, false, 0), -1);
    // The clock stands still during these 50 rounds, so however much real time they take, the
    // status has to stay at -1.
    for (int i = 0; i < 50; ++i)
    {
        remote.Pump();
        EXPECT_EQ(tester.Update(), -1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    s_Now += 61;
    // Update alone finds the timeout and logs it; no further Test call is needed.
    EXPECT_EQ(tester.Update(), -2);
    EXPECT_EQ(Lines(), (std::vector<std::string> {"Timeout during connection test"}));
}
} // namespace
