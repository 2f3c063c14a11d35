#pragma once
// The connection tester's client: through a peer of its own it asks the
// remote tester what kind of NAT this machine is behind (NAT type detection,
// answered by 108 and the type byte) or, for a public address, whether the
// tester can reach this server's listen port (253 with the port; 254 when it
// cannot, an incoming connection from the tester when it can). Results are
// the status values of the scripting API; -2 is held for 60 seconds.
// Main thread.
#include <cstdint>
#include <memory>

#include "PlatformLayers/NetworkTransport/Peer.h"

enum ConnectionTesterStatus
{
    kTesterError = -2,
    kTesterUndetermined = -1,
    kTesterPublicIPIsConnectable = 2,
    kTesterPublicIPPortBlocked = 3,
    kTesterPublicIPNoServerStarted = 4,
    kTesterLimitedNATPunchthroughPortRestricted = 5,
    kTesterLimitedNATPunchthroughSymmetric = 6,
    kTesterNATPunchthroughFullCone = 7,
    kTesterNATPunchthroughAddressRestrictedCone = 8,
};

// The detection request and the tester's link messages.
const uint8_t kNatTypeDetectionRequest = 107;
const uint8_t kNatTypeDetectionResult = 108;
const uint8_t kTesterPublicAddressRequest = 253;
const uint8_t kTesterPublicAddressUnreachable = 254;

// 0 none, 1 full cone, 2 address restricted, 3 port restricted, 4
// symmetric; any other byte is no type (-2).
int StatusOfNatType(uint8_t type);

class ConnectionTester
{
public:
    typedef int64_t (*Clock)();

    ConnectionTester(const NetworkTransport::SystemAddress& address, Clock clock);
    ~ConnectionTester();

    void SetAddress(const NetworkTransport::SystemAddress& address);
    // `hasPublicAddress`, `isServer` and `gamePort` describe this machine
    // and the game's peer at the time of the call.
    int Test(bool natTest, bool hasPublicAddress, bool isServer, uint16_t gamePort);
    int Update();
    // The tester reached the game's listen port: true (status 2) when a
    // public-address test was running.
    bool ReachedGamePort();
    int GetStatus() const { return m_Status; }
    const NetworkTransport::SystemAddress& GetAddress() const { return m_Address; }

private:
    void Finish(int status);
    void ProcessPacket(const NetworkTransport::Packet& packet);
    bool Connect();

    std::unique_ptr<NetworkTransport::Peer> m_Peer;
    NetworkTransport::SystemAddress m_Address;
    Clock m_Clock;
    int m_Status = kTesterUndetermined;
    int m_Phase = 0;
    int64_t m_StartTime = 0;
    uint16_t m_GamePort = 0;
};
