/*
 * Runs one connection test at a time as a small state machine. Test starts the peer, opens the
 * link and sets the phase; Update has to be called regularly to receive packets and to notice a
 * timeout. Once the link is up, ProcessPacket sends the request that fits the phase, and Finish
 * stores the result and returns to idle. An error blocks new tests for a while, so callers can
 * keep calling Test without flooding the tester.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/NetworkLog.h"

using namespace NetworkTransport;

namespace
{
const int kPhaseIdle = 0;
const int kPhaseNat = 1;
const int kPhasePublic = 2;
// Used twice: as the longest time a test may run and as the time an error is held.
const int64_t kTimeoutSeconds = 60;
} // namespace

int StatusOfNatType(uint8_t type)
{
    // The status values do not follow the order of the types (1 gives 7, 3 gives 5), so an offset
    // would not do.
    switch (type)
    {
    case 0: return kTesterPublicIPIsConnectable;
    case 1: return kTesterNATPunchthroughFullCone;
    case 2: return kTesterNATPunchthroughAddressRestrictedCone;
    case 3: return kTesterLimitedNATPunchthroughPortRestricted;
    case 4: return kTesterLimitedNATPunchthroughSymmetric;
    }
    return kTesterError;
}

ConnectionTester::ConnectionTester(const SystemAddress& address, Clock clock)
    : m_Peer(CreatePeer()), m_Address(address), m_Clock(clock)
{
}

ConnectionTester::~ConnectionTester() { m_Peer->Shutdown(0); }

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    // Drops a running test and also lifts the hold after an error, as the status is no longer
    // kTesterError.
    m_Address = address;
    m_Status = kTesterUndetermined;
    m_Phase = kPhaseIdle;
    m_Peer->Shutdown(200);
}

bool ConnectionTester::Connect()
{
    if (m_Peer->GetConnectionState(m_Address) == kStateConnected)
        return true;
    const std::string host = m_Address.ToString(false);
    // True means only that the attempt has started; its outcome arrives later as a packet in
    // Update.
    return m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, 12, 500) == kConnectStarted;
}

int ConnectionTester::Test(bool natTest, bool hasPublicAddress, bool isServer, uint16_t gamePort)
{
    // A running test is left alone, so repeated calls neither restart it nor extend its time
    // limit.
    if (m_Phase != kPhaseIdle && m_Status >= kTesterUndetermined)
        return kTesterUndetermined;
    if (m_Status == kTesterError)
    {
        // The hold counts from m_StartTime. A test started at 100 that fails at 130 is held
        // through 160; one that times out at 161 restarts the count there and is held through 221.
        if (m_Clock() - m_StartTime <= kTimeoutSeconds)
            return kTesterError;
        m_StartTime = m_Clock();
        m_Status = kTesterUndetermined;
    }
    // This failure is returned but not stored, so the next call tries again without a hold.
    if (!m_Peer->IsActive() && m_Peer->Startup(2, 1, 0, nullptr) != kStartupSucceeded)
    {
        NetworkReport("Failed to initialize network connection before NAT test.");
        return kTesterError;
    }
    m_StartTime = m_Clock();
    m_GamePort = gamePort;
    // natTest forces the NAT test even on a machine with a public address.
    if (!hasPublicAddress || natTest)
    {
        if (m_Peer->GetConnectionState(m_Address) != kStateConnected)
        {
            NetworkInfo("Connecting to connection tester at %s", m_Address.ToString().c_str());
            if (!Connect())
            {
                NetworkReport("Failed to connect to connection tester during NAT test.");
                return m_Status = kTesterError;
            }
        }
        m_Phase = kPhaseNat;
    }
    else
    {
        NetworkInfo("Starting public address connection test.");
        // Without a server there is no listen port to reach, so the test ends before any
        // connection is made.
        if (!isServer)
        {
            m_Status = kTesterPublicIPNoServerStarted;
            m_Phase = kPhaseIdle;
            m_Peer->Shutdown(200);
            return m_Status;
        }
        if (!Connect())
        {
            NetworkReport("Failed to connect the connection tester.");
            return m_Status = kTesterError;
        }
        m_Phase = kPhasePublic;
    }
    // Clears an earlier result, which a caller polling the status would otherwise take for the new
    // one.
    m_Status = kTesterUndetermined;
    return m_Status;
}

void ConnectionTester::Finish(int status)
{
    m_Status = status;
    // Going idle is also what ends the receive loop in Update.
    m_Phase = kPhaseIdle;
    m_Peer->Shutdown(200);
}

bool ConnectionTester::ReachedGamePort()
{
    // Success of a public-address test shows up as a connection to the game's own port, which
    // m_Peer never sees, so it has to be reported from outside.
    if (m_Phase != kPhasePublic)
        return false;
    Finish(kTesterPublicIPIsConnectable);
    return true;
}

int ConnectionTester::Update()
{
    if (m_Phase != kPhaseIdle && m_Clock() - m_StartTime > kTimeoutSeconds)
    {
        NetworkLogLine("Timeout during connection test");
        m_Phase = kPhaseIdle;
        // The timeout is an error like any other: held for 60 seconds.
        m_Status = kTesterError;
        // Starts the hold at the moment of the timeout; the old start time would already be more
        // than 60 seconds back.
        m_StartTime = m_Clock();
        return kTesterError;
    }
    if (!m_Peer->IsActive() || m_Phase == kPhaseIdle)
        return m_Status;
    // The phase is checked again after each packet because ProcessPacket may have finished the
    // test and shut the peer down.
    while (m_Phase != kPhaseIdle)
    {
        std::unique_ptr<Packet> packet = m_Peer->Receive();
        if (!packet)
            break;
        ProcessPacket(*packet);
    }
    return m_Status;
}

void ConnectionTester::ProcessPacket(const Packet& packet)
{
    if (packet.bytes.empty())
        return;
    const std::string sender = packet.systemAddress.ToString();
    switch (packet.bytes[0])
    {
    case kIdConnectionAttemptFailed:
        NetworkInfo("Failed to connect to connection tester at %s", sender.c_str());
        Finish(kTesterError);
        break;
    // An existing link serves as well as a new one, so the request goes out just the same.
    case kIdAlreadyConnected:
        NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
        [[fallthrough]];
    case kIdConnectionRequestAccepted:
    {
        BitStream request;
        if (m_Phase == kPhaseNat)
        {
            NetworkInfo("Starting NAT connection test.");
            request.Write(kNatTypeDetectionRequest);
        }
        else
        {
            request.Write(kTesterPublicAddressRequest);
            // The 16-bit port travels as a 32-bit number.
            request.Write(uint32_t(m_GamePort));
            NetworkInfo("Connection Tester requesting test on external IP and port %d", int(m_GamePort));
        }
        m_Peer->Send(request.GetData(), request.GetNumberOfBytesUsed(), kHighPriority, kReliable, 0, m_Address,
                     false);
        break;
    }
    case kIdNoFreeIncomingConnections:
        NetworkError("The connection tester is not accepting new connections, test finished.");
        Finish(kTesterError);
        break;
    case kIdDisconnectionNotification:
        NetworkInfo("Disconnected from connection tester.");
        Finish(kTesterError);
        break;
    case kIdConnectionLost:
        NetworkError("Lost connection to connection tester.");
        Finish(kTesterError);
        break;
    case kIdConnectionBanned:
        NetworkInfo("The connection tester has banned this connection.");
        Finish(kTesterError);
        break;
    case kNatTypeDetectionResult:
    {
        // Bytes 108, 3 give status 5; a lone 108 has no type byte and counts as an error, as does
        // an unknown type.
        const int status = packet.bytes.size() >= 2 ? StatusOfNatType(packet.bytes[1]) : kTesterError;
        if (status == kTesterError)
            NetworkError("Connection Tester returned invalid NAT type.");
        Finish(status);
        break;
    }
    case kTesterPublicAddressUnreachable: Finish(kTesterPublicIPPortBlocked); break;
    // An unknown message does not end the test; an answer or the timeout still will.
    default:
        NetworkInfo("Received invalid message type %d from connection tester at %s", int(packet.bytes[0]),
                    sender.c_str());
        break;
    }
}
