// The peer over ENet. ENet gives us a socket, connections that time out,
// and reliable, ordered or unsequenced delivery per channel; this file adds
// what the engine's network layer expects of its peer library.
//
// Channels: the 32 ordering channels of the callers are ENet channels 0-31;
// channel 32 is the transport's own control channel, which carries the
// handshake and the clock pings and never reaches a caller.
//
// Handshake (after ENet's connect, whose data word must be kConnectMagic):
//   client -> server  HELLO     version, client GUID, client nonce, client time
//   server -> client  CHALLENGE server GUID, server nonce, echoed client time,
//                     server time, security flag [, server X25519 key]
//   client -> server  RESPONSE  echoed server time, client time, security flag
//                     [, client X25519 key], proof
//   server -> client  ACCEPT    the client's address as the server sees it
// The proof is HMAC-SHA-256 keyed by SHA-256 of the password over both
// nonces, both GUIDs and (sealed connections) both keys; on a sealed
// connection the proof itself travels sealed. A refusal is ENet's disconnect
// with kRefusedBase plus the library id (16, 18, 23) as its data word; a
// notified close uses kDisconnectNotice, so the remote can tell 19 from a
// lost connection (20).
//
// Clocks: each HELLO/CHALLENGE/RESPONSE and each PING/PONG pair gives a
// sample (round trip, offset of the remote clock); the offset of the sample
// with the shortest round trip among the last eight is the connection's. A
// received timestamp T of the remote clock becomes T - offset here.
//
// Locking: m_Lock guards the host, the connections, the queue and the RPC
// table; the network thread takes it for each pass and releases it while it
// waits for the socket. The intercept callback (unconnected pings) runs
// inside enet_host_service, on whichever thread services, with the lock held.

#include <enet/enet.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "PlatformLayers/Linux/PlatformThreads.h"
#include "PlatformLayers/NetworkTransport/Handshake.h"
#include "PlatformLayers/NetworkTransport/Peer.h"
#include "PlatformLayers/NetworkTransport/StringCompressor.h"

namespace NetworkTransport
{
namespace
{
const uint32_t kConnectMagic = 0x4b564e31; // "KVN1"
const uint32_t kDisconnectNotice = 0x4b560019;
// The low byte is zero so that a library id can be ORed in and masked out again. kDisconnectNotice
// differs above that byte, so it can't be taken for a refusal.
const uint32_t kRefusedBase = 0x4b560100;
// One past the callers' channels. Send and RPC reject this number, which keeps callers off the
// control channel.
const uint8_t kControlChannel = kOrderingChannelCount;
const size_t kChannelCount = kOrderingChannelCount + 1;
const unsigned kDefaultTimeoutMs = 10000;
const unsigned kIncomingHandshakeMs = 10000;
// Bounds what one connection may hold back while its ACCEPT is outstanding;
// HandleApplicationPacket drops packets beyond it.
const size_t kMaxEarlyPackets = 256;
const size_t kMaxRPCNameBytes = 256;
// Names a connection learns per channel (a peer beyond it sends names in full).
const size_t kMaxNamesPerChannel = 1024;
const size_t kClockSamples = 8;
// An unconnected ping or pong: the magic, the kind, the ping's send time
// (and the answering peer's GUID in a pong).
const uint8_t kUnconnectedMagic[4] = {'K', 'V', 'N', 'P'};
const uint8_t kUnconnectedPing = 1;
// A ping datagram is 13 bytes (4 magic, 1 kind, 8 time). A pong adds the 8-byte GUID and is 21.
const uint8_t kUnconnectedPong = 2;

using namespace Handshake;

// A sealed message is nonce, ciphertext, tag. The nonce takes 24 bytes and the tag 16, so sealing
// adds 40 bytes, and the 32-byte proof travels as 72.
const size_t kSealOverhead = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(crypto_kx_PUBLICKEYBYTES == kKeyBytes && crypto_kx_SESSIONKEYBYTES == 32 &&
                  crypto_auth_hmacsha256_BYTES == kProofBytes && kSealOverhead + kProofBytes == kSealedProofBytes,
              "the sizes the handshake messages carry");

// Runs once per process, however many peers are made. sodium_init answers 1 when the library was
// already set up, so just a negative result counts as failure; the process stops then, because
// nonces, keys and GUIDs all depend on it.
void InitializeLibraries()
{
    static std::once_flag s_Once;
    std::call_once(s_Once,
                   []
                   {
                       enet_initialize();
                       if (sodium_init() < 0)
                           std::abort();
                   });
}

// Reading the host byte by byte gives the same number on any processor: bytes 1, 2, 3, 4 become
// 0x01020304. ENet holds the port in host order already, so it is copied as it is.
SystemAddress FromEnet(const ENetAddress& address)
{
    SystemAddress out;
    // ENet keeps the address in network byte order in memory.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.host);
    out.address = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out.port = address.port;
    return out;
}

// Flag 0 is ENet's sequenced unreliable delivery, where a packet older than the last one delivered
// on its channel is dropped. Every reliability not named here becomes ENet's reliable delivery,
// which is also ordered within its channel.
enet_uint32 PacketFlags(Reliability reliability)
{
    switch (reliability)
    {
    case kUnreliable: return ENET_PACKET_FLAG_UNSEQUENCED;
    case kUnreliableSequenced: return 0;
    default: return ENET_PACKET_FLAG_RELIABLE;
    }
}

// The same byte order as BitStream's 64-bit numbers, so a timestamp written by a stream can be
// read and replaced in place in a packet.
uint64_t ReadBE64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

void WriteBE64(uint8_t* p, uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        p[i] = uint8_t(v);
}

// Both values are in milliseconds. The offset is the remote clock minus ours, so it is subtracted
// from a remote time to get a local one.
struct ClockSample
{
    int64_t roundTrip;
    int64_t offset;
};

// What the peer knows of one remote, from ENet's connect until the disconnect.
// EnetPeer::m_Connections owns it, and the ENet peer's data field points back to it, so that field
// must be cleared before the object goes; RemoveConnection and Shutdown do so.
struct Connection
{
    // An outgoing connection passes through AwaitEnetConnect, AwaitChallenge, AwaitAccept and
    // Established; an incoming one through AwaitHello, AwaitResponse and Established.
    // HandleControl ignores a message that does not fit the phase, and RunTimers applies the
    // deadline to every phase but the last two.
    enum Phase
    {
        kAwaitEnetConnect, // outgoing: ENet's connect is on its way
        kAwaitHello,       // incoming: waiting for the client's HELLO
        kAwaitChallenge,   // outgoing: HELLO sent
        kAwaitResponse,    // incoming: CHALLENGE sent
        kAwaitAccept,      // outgoing: RESPONSE sent
        kEstablished,
        kClosing, // closed here; ENet's disconnect event is dropped
    };

    // Belongs to the ENet host, which reuses its peer slots. It is not freed here.
    ENetPeer* enet = nullptr;
    SystemAddress address;
    NetworkGUID guid;
    bool incoming = false;
    Phase phase = kAwaitEnetConnect;
    // In GetTime milliseconds; it limits the whole handshake and has no meaning once the
    // connection is established.
    uint64_t deadline = 0;
    // Set for outgoing connections and wiped as soon as the proof has been computed. The accepting
    // side uses m_IncomingPassword instead.
    std::string password;
    uint8_t localNonce[kNonceBytes] = {};
    uint8_t remoteNonce[kNonceBytes] = {};
    // Sealed connections: the remote's and our X25519 keys, the session keys.
    bool sealed = false;
    uint8_t remoteKey[kKeyBytes] = {};
    // The client makes this pair anew for each sealed connection. The accepting side leaves it
    // zero and uses the peer's m_ServerPublic and m_ServerSecret.
    uint8_t ownPublic[kKeyBytes] = {};
    uint8_t ownSecret[crypto_kx_SECRETKEYBYTES] = {};
    uint8_t receiveKey[crypto_kx_SESSIONKEYBYTES] = {};
    uint8_t sendKey[crypto_kx_SESSIONKEYBYTES] = {};
    // Our own address as the server saw it, taken from ACCEPT; an incoming connection gets no such
    // message and keeps the default.
    SystemAddress externalAddress;
    // Round trip of the newest sample in milliseconds, -1 before the first one.
    int lastPing = -1;
    ClockSample samples[kClockSamples] = {};
    size_t sampleCount = 0;
    size_t nextSample = 0;
    int64_t clockOffset = 0;
    uint64_t nextPing = 0;
    int pingsSent = 0;
    // Call names sent by index (sender side) and learnt (receiver side), per channel.
    std::map<std::string, uint16_t> sentNames[kOrderingChannelCount];
    // The position in the vector is the index on the wire. The lists are kept per channel because
    // the order of a naming call and the calls that rely on it holds only within one channel.
    std::vector<std::string> learntNames[kOrderingChannelCount];
    // App packets that overtook the ACCEPT on another channel.
    std::vector<std::unique_ptr<Packet>> early;

    // Stores the sample in a ring of eight and picks the offset anew. The shortest round trip
    // leaves the least room for uneven delays, so its offset is the closest estimate. With samples
    // (40, 1005) and then (12, 998) the offset is 998; a later (30, 1001) changes lastPing to 30
    // but leaves the offset.
    void AddClockSample(int64_t roundTrip, int64_t offset)
    {
        samples[nextSample] = {roundTrip < 0 ? 0 : roundTrip, offset};
        nextSample = (nextSample + 1) % kClockSamples;
        sampleCount = std::min(sampleCount + 1, kClockSamples);
        size_t best = 0;
        for (size_t i = 1; i < sampleCount; ++i)
            if (samples[i].roundTrip < samples[best].roundTrip)
                best = i;
        clockOffset = samples[best].offset;
        // nextSample has already moved on, so the newest sample is one slot back. Adding
        // kClockSamples first keeps the unsigned subtraction from wrapping: nextSample 0 gives
        // slot 7.
        lastPing = int(samples[(nextSample + kClockSamples - 1) % kClockSamples].roundTrip);
    }

    // sodium_memzero is used because a plain memset of memory about to be freed may be optimized
    // away.
    ~Connection()
    {
        sodium_memzero(ownSecret, sizeof(ownSecret));
        sodium_memzero(receiveKey, sizeof(receiveKey));
        sodium_memzero(sendKey, sizeof(sendKey));
    }
};

class EnetPeer;
// ENet hands the intercept callback just the host, so this tells the callback which peer is being
// serviced. It is per thread because different peers can be serviced on different threads at once;
// it is set around enet_host_service and null otherwise.
thread_local EnetPeer* t_ServicingPeer = nullptr;

// One ENet host with its connections and the queue of packets for the caller. Passes are run by
// the network thread and by Receive, and both go through Service. The public methods take m_Lock
// themselves where they touch shared state; the private helpers that work on the host, connections
// or queue expect it to be held already.
class EnetPeer : public Peer
{
public:
    EnetPeer()
    {
        InitializeLibraries();
        // The GUID is drawn once and never changes afterwards, which is why GetMyGUID reads it
        // without the lock. The value that means unassigned is replaced by 1.
        randombytes_buf(&m_GUID.g, sizeof(m_GUID.g));
        if (m_GUID.IsUnassigned())
            m_GUID.g = 1;
    }
    ~EnetPeer() override
    {
        // With a wait of 0 the disconnect notices are sent once and nobody's acknowledgement is
        // awaited.
        Shutdown(0, 0, kLowPriority);
        sodium_memzero(m_ServerSecret, sizeof(m_ServerSecret));
    }

    // Creates the host and then its thread. Any failure leaves m_Host null, so the call can be
    // repeated with other arguments.
    StartupResult Startup(unsigned maxConnections, unsigned threadSleepMs, uint16_t port, const char* bindAddress) override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        if (m_Host)
            return kStartupAlreadyStarted;
        // The limit is ENet's highest peer number. The count covers outgoing and incoming
        // connections together, since both take a slot of the same host.
        if (maxConnections == 0 || maxConnections > ENET_PROTOCOL_MAXIMUM_PEER_ID)
            return kStartupInvalidArguments;
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        if (bindAddress && *bindAddress && enet_address_set_host_ip(&address, bindAddress) != 0)
            return kStartupInvalidArguments;
        // The two zeros leave the incoming and outgoing bandwidth unlimited.
        m_Host = enet_host_create(&address, maxConnections, kChannelCount, 0, 0);
        if (!m_Host)
            return kStartupSocketFailed;
        // Must be set before the thread starts, or an early ping would be handed to ENet as a
        // datagram of its own protocol.
        m_Host->intercept = &EnetPeer::Intercept;
        // A sleep of 0 would make the network thread spin without pause.
        m_SleepMs = threadSleepMs ? threadSleepMs : 1;
        // An earlier Shutdown leaves the flag set; without this a restarted thread would end at
        // once.
        m_Stop = false;
        if (!PlatformCreateThread(m_Thread, 0, &EnetPeer::ThreadEntry, this))
        {
            enet_host_destroy(m_Host);
            m_Host = nullptr;
            return kStartupThreadFailed;
        }
        return kStartupSucceeded;
    }

    // Stops the thread, notifies the remotes, waits up to blockMs for their acknowledgements and
    // then drops whatever is left. Packets still queued for the caller are discarded. The incoming
    // password, the registered calls and the server key pair stay for a later Startup.
    void Shutdown(unsigned blockMs, uint8_t /*channel*/, Priority /*priority*/) override
    {
        {
            PlatformMutex::AutoLock lock(m_Lock);
            if (!m_Host)
                return;
            m_Stop = true;
        }
        // The lock must be free here: the thread takes it after each wait before it looks at
        // m_Stop again, so joining with the lock held could wait forever.
        PlatformJoinThread(m_Thread);
        PlatformMutex::AutoLock lock(m_Lock);
        for (auto& connection : m_Connections)
        {
            if (connection->phase == Connection::kClosing)
                continue;
            enet_peer_disconnect(connection->enet, kDisconnectNotice);
            connection->phase = Connection::kClosing;
        }
        // Sends the disconnects now; with blockMs 0 the loop below does not run and this is the
        // one chance for them to leave.
        enet_host_flush(m_Host);
        const uint64_t end = GetTime() + blockMs;
        ENetEvent event;
        // Keeps unconnected pings answered while the loop waits. What the callback queues is
        // cleared further down.
        t_ServicingPeer = this;
        while (!m_Connections.empty() && GetTime() < end)
        {
            const int result = enet_host_service(m_Host, &event, 1);
            if (result < 0)
                break;
            // Events are handled here rather than in HandleEvent, so no notifications are queued.
            // A received packet belongs to whoever took the event and has to be destroyed even
            // though nobody reads it.
            if (result > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
                RemoveConnection(event.peer);
            else if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        t_ServicingPeer = nullptr;
        for (auto& connection : m_Connections)
        {
            // Remotes that did not acknowledge in time. The back pointers are cleared before the
            // connections they point to are destroyed.
            connection->enet->data = nullptr;
            enet_peer_reset(connection->enet);
        }
        m_Connections.clear();
        enet_host_destroy(m_Host);
        m_Host = nullptr;
        m_Queue.clear();
        m_Queued.store(0, std::memory_order_release);
    }

    bool IsActive() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        return m_Host != nullptr;
    }

    void SetMaximumIncomingConnections(unsigned count) override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        // Checked when a HELLO and again when a RESPONSE arrives; connections already established
        // are not closed by a lower limit. The initial value 0 refuses every incoming connection.
        m_MaxIncoming = count;
    }
    unsigned GetMaximumIncomingConnections() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        return m_MaxIncoming;
    }
    void SetIncomingPassword(const char* data, size_t length) override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        // The length is explicit, so the password may contain zero bytes. It is read when a
        // RESPONSE is checked, so a change also applies to handshakes under way.
        m_IncomingPassword.assign(data && length ? data : "", data ? length : 0);
    }
    std::string GetIncomingPassword() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        return m_IncomingPassword;
    }

    ConnectResult Connect(const char* host, uint16_t port, const char* password, size_t passwordLength,
                          unsigned attempts, unsigned intervalMs) override
    {
        if (!host || !*host || port == 0)
            return kConnectInvalidParameter;
        ENetAddress enetAddress;
        // Resolving a name can block for long, so it is done before the lock is taken; otherwise
        // the network thread would stand still meanwhile.
        if (enet_address_set_host(&enetAddress, host) != 0)
            return kConnectCannotResolveHost;
        enetAddress.port = port;
        PlatformMutex::AutoLock lock(m_Lock);
        if (!m_Host)
            return kConnectNotStarted;
        const SystemAddress address = FromEnet(enetAddress);
        // A connection that is closing is not found here, so a new attempt to the same address may
        // start before the old one has finished.
        if (Connection* existing = FindConnection(address))
            return existing->phase == Connection::kEstablished ? kConnectAlreadyConnected : kConnectAlreadyInProgress;
        ENetPeer* enet = enet_host_connect(m_Host, &enetAddress, kChannelCount, kConnectMagic);
        // ENet answers null when all the host's peer slots are taken.
        if (!enet)
            return kConnectNoFreeSlot;
        auto connection = std::make_unique<Connection>();
        connection->enet = enet;
        connection->address = address;
        connection->password.assign(password && passwordLength ? password : "", password ? passwordLength : 0);
        // Attempts and interval just form one time limit, since ENet repeats its connect by
        // itself: 6 attempts of 500 ms give 3000 ms for connect and handshake together. Zero
        // counts as 1 in both.
        connection->deadline = GetTime() + uint64_t(std::max(attempts, 1u)) * std::max(intervalMs, 1u);
        // Minimum and maximum are equal, so a connection is given up once a reliable packet has
        // gone unacknowledged for that time, however many resends there were.
        enet_peer_timeout(enet, 32, m_TimeoutMs, m_TimeoutMs);
        // The pointer stays valid when the unique_ptr is moved into the vector and when the vector
        // grows, because the object itself does not move.
        enet->data = connection.get();
        m_Connections.push_back(std::move(connection));
        enet_host_flush(m_Host);
        return kConnectStarted;
    }

    // An established connection closed with notify stays in the list as closing until ENet reports
    // the disconnect. In the other cases it vanishes at once and the remote is told nothing, so it
    // notices by its own timeout. The caller gets no queued event either way.
    void CloseConnection(const SystemAddress& target, bool notify, uint8_t /*channel*/, Priority /*priority*/) override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        Connection* connection = FindConnection(target);
        if (!connection)
            return;
        if (notify && connection->phase == Connection::kEstablished)
        {
            enet_peer_disconnect(connection->enet, kDisconnectNotice);
            connection->phase = Connection::kClosing;
            enet_host_flush(m_Host);
            return;
        }
        // The ENet peer is remembered first because RemoveConnection destroys the connection that
        // names it.
        ENetPeer* enet = connection->enet;
        RemoveConnection(enet);
        enet_peer_reset(enet);
    }

    ConnectionState GetConnectionState(const SystemAddress& target) const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        // Closing connections are included here, or kStateDisconnecting could never be answered.
        const Connection* connection = FindConnection(target, true);
        if (!connection)
            return kStateNotConnected;
        switch (connection->phase)
        {
        case Connection::kEstablished: return kStateConnected;
        case Connection::kClosing: return kStateDisconnecting;
        case Connection::kAwaitEnetConnect: return kStatePending;
        default: return kStateConnecting;
        }
    }

    unsigned NumberOfConnections() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        unsigned count = 0;
        for (const auto& connection : m_Connections)
            count += connection->phase == Connection::kEstablished ? 1 : 0;
        return count;
    }

    std::vector<SystemAddress> GetConnectionList() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        std::vector<SystemAddress> out;
        for (const auto& connection : m_Connections)
            if (connection->phase == Connection::kEstablished)
                out.push_back(connection->address);
        return out;
    }

    // Answers true when at least one connection took the packet, which means handed to ENet, not
    // delivered. With broadcast the target is the one address left out; without it, the one
    // address served.
    bool Send(const uint8_t* data, size_t length, Priority priority, Reliability reliability, uint8_t channel,
              const SystemAddress& target, bool broadcast) override
    {
        if (!data || length == 0 || channel >= kOrderingChannelCount)
            return false;
        PlatformMutex::AutoLock lock(m_Lock);
        if (!m_Host)
            return false;
        bool sent = false;
        for (auto& connection : m_Connections)
        {
            if (connection->phase != Connection::kEstablished)
                continue;
            if (broadcast ? connection->address == target : connection->address != target)
                continue;
            // The send stands left of the || so that it runs for every connection, also after an
            // earlier one has succeeded.
            sent = SendToConnection(*connection, data, length, reliability, channel) || sent;
        }
        // Priorities up to kHighPriority leave before the call returns; others wait for the next
        // pass or flush.
        if (priority <= kHighPriority)
            enet_host_flush(m_Host);
        return sent;
    }

    // Hands ownership of the oldest queued packet to the caller, or null. m_Queued lets an idle
    // poll see the empty queue without taking the lock.
    std::unique_ptr<Packet> Receive() override
    {
        // An empty queue: the caller runs a pass itself when the network
        // thread is not in one, so that what has arrived is taken now rather
        // than at the thread's next wake-up (the caller is the one waiting).
        if (m_Queued.load(std::memory_order_acquire) == 0)
        {
            // A failed TryLock means another thread is using the peer, perhaps in a pass; the
            // caller gets null at once instead of waiting for it.
            if (!m_Lock.TryLock())
                return nullptr;
            if (m_Host)
                Service();
            m_Lock.Unlock();
            if (m_Queued.load(std::memory_order_acquire) == 0)
                return nullptr;
        }
        PlatformMutex::AutoLock lock(m_Lock);
        // Looked at again under the lock, since another caller may have taken the last packet
        // after the count was read.
        if (m_Queue.empty())
            return nullptr;
        std::unique_ptr<Packet> packet = std::move(m_Queue.front());
        m_Queue.pop_front();
        m_Queued.store(m_Queue.size(), std::memory_order_release);
        return packet;
    }

    // Sends a bare datagram from the host's socket, without a connection. The answer arrives
    // through Intercept and is queued as kIdPong with the send time written here, from which the
    // caller can work out the round trip.
    bool Ping(const char* host, uint16_t port) override
    {
        ENetAddress address;
        if (!host || enet_address_set_host(&address, host) != 0)
            return false;
        address.port = port;
        PlatformMutex::AutoLock lock(m_Lock);
        if (!m_Host)
            return false;
        uint8_t datagram[13];
        std::memcpy(datagram, kUnconnectedMagic, 4);
        datagram[4] = kUnconnectedPing;
        WriteBE64(datagram + 5, GetTime());
        ENetBuffer buffer = {datagram, sizeof(datagram)};
        // ENet answers the number of bytes sent, 0 when the socket would block and a negative
        // number on error.
        return enet_socket_send(m_Host->socket, &address, &buffer, 1) > 0;
    }

    int GetLastPing(const SystemAddress& target) const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        const Connection* connection = FindConnection(target);
        return connection && connection->phase == Connection::kEstablished ? connection->lastPing : -1;
    }

    SystemAddress GetInternalID() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        return m_Host ? FromEnet(m_Host->address) : kUnassignedSystemAddress;
    }

    SystemAddress GetExternalID(const SystemAddress& target) const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        for (const auto& connection : m_Connections)
        {
            if (connection->phase != Connection::kEstablished)
                continue;
            // An unassigned target takes the first established connection in the list.
            if (target.IsUnassigned() || connection->address == target)
                return connection->externalAddress;
        }
        return kUnassignedSystemAddress;
    }

    NetworkGUID GetMyGUID() const override { return m_GUID; }

    NetworkGUID GetGuidFromSystemAddress(const SystemAddress& address) const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        const Connection* connection = FindConnection(address);
        // Before HELLO or CHALLENGE has arrived the connection is found but its guid still has its
        // default value.
        return connection ? connection->guid : kUnassignedNetworkGUID;
    }

    // Refused while the host runs, so the key pair sent in a CHALLENGE is not replaced before the
    // RESPONSE to it is checked. Each call makes a new pair.
    bool InitializeSecurity() override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        if (m_Host)
            return false;
        crypto_kx_keypair(m_ServerPublic, m_ServerSecret);
        m_Secure = true;
        return true;
    }
    void DisableSecurity() override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        // Established connections stay sealed: each keeps its own flag and session keys, and
        // m_Secure is read just when a HELLO arrives.
        m_Secure = false;
        sodium_memzero(m_ServerSecret, sizeof(m_ServerSecret));
    }
    bool IsSecurityInitialized() const override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        return m_Secure;
    }

    void SetTimeoutTime(unsigned ms, const SystemAddress& target) override
    {
        PlatformMutex::AutoLock lock(m_Lock);
        // 0 restores the default. An unassigned target changes the value for later connections as
        // well as all present ones; a given address changes that connection alone.
        if (ms == 0)
            ms = kDefaultTimeoutMs;
        if (target.IsUnassigned())
            m_TimeoutMs = ms;
        for (auto& connection : m_Connections)
            if (target.IsUnassigned() || connection->address == target)
                enet_peer_timeout(connection->enet, 32, ms, ms);
    }

    void RegisterRPC(const char* name, RPCHandler handler, void* userData) override
    {
        if (!name || !handler)
            return;
        PlatformMutex::AutoLock lock(m_Lock);
        // Registering a name again replaces its handler and user data.
        m_Handlers[name] = {handler, userData};
    }
    void UnregisterRPC(const char* name) override
    {
        if (!name)
            return;
        PlatformMutex::AutoLock lock(m_Lock);
        m_Handlers.erase(name);
    }

    // Builds an optional relay header, then a timestamp, the call id, flags, index and/or name,
    // the argument bit count and the arguments. Flag 1 means a name follows, flag 2 an index. The
    // first reliable ordered call on a channel goes with flags 3 and index 0, the next one of that
    // name with flags 2 and index 0. The packet is built per connection because each has its own
    // name table.
    bool RPC(const char* name, const BitStream* arguments, Priority priority, Reliability reliability, uint8_t channel,
             const SystemAddress& target, bool broadcast, uint64_t timestamp, const BitStream* relayHeader) override
    {
        if (!name || !*name || std::strlen(name) > kMaxRPCNameBytes || channel >= kOrderingChannelCount)
            return false;
        PlatformMutex::AutoLock lock(m_Lock);
        if (!m_Host)
            return false;
        bool sent = false;
        for (auto& connection : m_Connections)
        {
            if (connection->phase != Connection::kEstablished)
                continue;
            if (broadcast ? connection->address == target : connection->address != target)
                continue;
            BitStream stream;
            if (relayHeader)
                stream.WriteBitsOf(*relayHeader, relayHeader->GetNumberOfBitsUsed());
            stream.Write(uint8_t(kIdTimestamp));
            stream.Write(timestamp);
            stream.Write(uint8_t(kIdRemoteProcedureCall));
            // By index only on the connection's reliable ordered stream of
            // the channel, where the naming call is sure to come first.
            uint8_t flags = 1;
            uint16_t index = 0;
            // A relayed call starts with the header, so the receiver's ResolveCallName does not
            // see it as a call and could not learn or look up an index; it carries the full name
            // instead.
            if (!relayHeader && reliability == kReliableOrdered)
            {
                std::map<std::string, uint16_t>& names = connection->sentNames[channel];
                auto found = names.find(name);
                if (found != names.end())
                {
                    flags = 2;
                    index = found->second;
                }
                else if (names.size() < kMaxNamesPerChannel)
                {
                    // Indexes are given out densely from 0, which the receiver relies on when it
                    // appends a new name at the end of its list. Once the table is full, flags
                    // stay 1 and further names travel in full.
                    index = uint16_t(names.size());
                    names[name] = index;
                    flags = 3;
                }
            }
            stream.Write(flags);
            if (flags & 2)
                stream.Write(index);
            if (flags & 1)
                EncodeString(name, kMaxRPCNameBytes, stream);
            // The exact bit count is sent because the packet is padded to whole bytes, and the
            // receiver could not tell padding from arguments.
            const uint32_t bits = arguments ? uint32_t(arguments->GetNumberOfBitsUsed()) : 0;
            stream.Write(bits);
            if (arguments)
                stream.WriteBitsOf(*arguments, bits);
            sent = SendToConnection(*connection, stream.GetData(), stream.GetNumberOfBytesUsed(), reliability, channel) ||
                   sent;
        }
        if (priority <= kHighPriority)
            enet_host_flush(m_Host);
        return sent;
    }

    // Parses a call packet as Receive delivers it and runs its handler on the calling thread. An
    // empty result means the handler ran; otherwise the text says why it did not.
    std::string HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender) override
    {
        BitStream stream(data, length);
        uint8_t id = 0;
        uint64_t timestamp = 0;
        if (!stream.Read(id))
            return "Empty remote procedure call packet";
        if (id == kIdTimestamp && (!stream.Read(timestamp) || !stream.Read(id)))
            return "Truncated remote procedure call packet";
        uint8_t flags = 0;
        if (id != kIdRemoteProcedureCall || !stream.Read(flags))
            return "Not a remote procedure call packet";
        uint16_t index = 0;
        if ((flags & 2) && !stream.Read(index))
            return "Truncated remote procedure call packet";
        std::string name;
        // Index-only calls were given their name by ResolveCallName on arrival. One that still
        // lacks it had an index its channel never learnt.
        if (!(flags & 1))
            return "Remote procedure call " + std::to_string(index) + " arrived without its name";
        if (!DecodeString(name, kMaxRPCNameBytes, stream))
            return "Malformed remote procedure call name";
        uint32_t bits = 0;
        // The count comes from the packet, so it is compared with the bits really left before it
        // sizes the buffer.
        if (!stream.Read(bits) || bits > stream.GetNumberOfUnreadBits())
            return "Malformed remote procedure call " + name;
        // The extra byte keeps the handler's data pointer non-null for a call without arguments: 0
        // bits give 1 byte, 12 bits give 3.
        std::vector<uint8_t> arguments((bits + 7) / 8 + 1);
        stream.ReadBits(arguments.data(), bits);
        // The entry and the GUID are copied under the lock and the handler runs after its release.
        // The handler gets this peer in its parameters and may call methods that take the lock,
        // and the network thread is not held up by it.
        Registered registered;
        NetworkGUID guid;
        {
            PlatformMutex::AutoLock lock(m_Lock);
            auto found = m_Handlers.find(name);
            if (found == m_Handlers.end())
                return "Remote procedure call " + name + " is not registered";
            registered = found->second;
            if (const Connection* connection = FindConnection(sender))
                guid = connection->guid;
        }
        // The name and argument pointers refer to locals, so they are valid just during the
        // handler. The guid keeps its default when the sender is no longer connected.
        RPCParameters parameters = {name.c_str(), arguments.data(), bits, sender, guid, timestamp, this,
                                    registered.userData};
        registered.handler(parameters);
        return std::string();
    }

    // Signed arithmetic lets the offset be negative. The peer's timestamps, deadlines and ping
    // times all use this clock, so an offset shifts them together.
    uint64_t GetTime() const override { return uint64_t(int64_t(GetTransportTime()) + m_ClockOffset.load()); }

    void SetClockOffset(int64_t ms) { m_ClockOffset = ms; }

private:
    struct Registered
    {
        RPCHandler handler = nullptr;
        void* userData = nullptr;
    };

    static void* ThreadEntry(void* argument)
    {
        PlatformSetCurrentThreadName("Network peer");
        static_cast<EnetPeer*>(argument)->Run();
        return nullptr;
    }

    // Waits for the socket without the lock, then runs one pass with it. The wait ends when a
    // datagram arrives or after m_SleepMs, so timers run on a silent network too.
    void Run()
    {
        // The host and its socket outlive the thread (Shutdown joins first).
        const ENetSocket socket = m_Host->socket;
        while (!m_Stop)
        {
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            enet_socket_wait(socket, &condition, m_SleepMs);
            PlatformMutex::AutoLock lock(m_Lock);
            // Shutdown may have set the flag while this thread was waiting for the socket or the
            // lock.
            if (m_Stop)
                break;
            Service();
        }
    }

    // One pass, with m_Lock held and m_Host not null: take all waiting events, run the timers,
    // send what both produced, then publish the queue length. Publishing last means the unlocked
    // check in Receive sees the pass's packets together.
    void Service()
    {
        t_ServicingPeer = this;
        ENetEvent event;
        int result;
        // With a timeout of 0 each call gives at most one event and does not wait; 0 or an error
        // ends the loop.
        while ((result = enet_host_service(m_Host, &event, 0)) > 0)
            HandleEvent(event);
        t_ServicingPeer = nullptr;
        RunTimers();
        enet_host_flush(m_Host);
        m_Queued.store(m_Queue.size(), std::memory_order_release);
    }

    // Called by ENet for each datagram before its own parsing. Answering 1 consumes the datagram,
    // 0 leaves it to ENet. The fixed fields are read only after the length check of 13 bytes.
    static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* /*event*/)
    {
        EnetPeer* self = t_ServicingPeer;
        if (!self || self->m_Host != host || host->receivedDataLength < 13 ||
            std::memcmp(host->receivedData, kUnconnectedMagic, 4) != 0)
            return 0;
        const uint8_t kind = host->receivedData[4];
        const uint64_t time = ReadBE64(host->receivedData + 5);
        const SystemAddress sender = FromEnet(host->receivedAddress);
        if (kind == kUnconnectedPing)
        {
            uint8_t pong[21];
            std::memcpy(pong, kUnconnectedMagic, 4);
            pong[4] = kUnconnectedPong;
            // The sender's time goes back unchanged, so the round trip is measured on the pinger's
            // clock alone and the two clocks need not agree.
            WriteBE64(pong + 5, time);
            WriteBE64(pong + 13, self->m_GUID.g);
            ENetBuffer buffer = {pong, sizeof(pong)};
            enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
            self->QueueBytes({kIdUnconnectedPing, 0, 0, 0, 0, 0, 0, 0, 0}, sender, kUnassignedNetworkGUID, time);
        }
        else if (kind == kUnconnectedPong)
        {
            NetworkGUID guid;
            // A pong without the GUID bytes is still reported, with the default guid.
            if (host->receivedDataLength >= 21)
                guid.g = ReadBE64(host->receivedData + 13);
            self->QueueBytes({kIdPong, 0, 0, 0, 0, 0, 0, 0, 0}, sender, guid, time);
        }
        return 1;
    }

    // Queues [id][8-byte time] (the time written into bytes 1-8).
    void QueueBytes(std::vector<uint8_t> bytes, const SystemAddress& sender, const NetworkGUID& guid, uint64_t time)
    {
        // The vector must have at least 9 bytes; both callers pass exactly that.
        WriteBE64(bytes.data() + 1, time);
        auto packet = std::make_unique<Packet>();
        packet->bytes = std::move(bytes);
        packet->systemAddress = sender;
        packet->guid = guid;
        m_Queue.push_back(std::move(packet));
    }

    // Copies address and GUID into the packet, so the connection may be removed straight after.
    void QueueEvent(uint8_t id, const Connection& connection)
    {
        auto packet = std::make_unique<Packet>();
        packet->bytes = {id};
        packet->systemAddress = connection.address;
        packet->guid = connection.guid;
        m_Queue.push_back(std::move(packet));
    }

    // Leaving out closing connections makes their address count as free. The pointer is good while
    // the lock is held and until the connection is removed.
    Connection* FindConnection(const SystemAddress& address, bool includeClosing = false) const
    {
        for (const auto& connection : m_Connections)
            if (connection->address == address && (includeClosing || connection->phase != Connection::kClosing))
                return connection.get();
        return nullptr;
    }

    // Destroys the connection, so pointers and references to it are dead afterwards. With data
    // cleared, a later event of this ENet peer finds no connection. The ENet peer itself is not
    // reset; callers that need that do it after this.
    void RemoveConnection(ENetPeer* enet)
    {
        for (size_t i = 0; i < m_Connections.size(); ++i)
        {
            if (m_Connections[i]->enet == enet)
            {
                enet->data = nullptr;
                m_Connections.erase(m_Connections.begin() + long(i));
                return;
            }
        }
    }

    void Refuse(Connection& connection, uint8_t id)
    {
        // Id 23 (0x17) gives 0x4b560117. The remote masks off the low byte to recognize the
        // refusal and reads the id back from it.
        enet_peer_disconnect(connection.enet, kRefusedBase | id);
        // The entry stays until ENet's disconnect event arrives and is then removed without
        // telling the caller.
        connection.phase = Connection::kClosing;
    }

    // Counts established connections, so several clients may be in the handshake for one last
    // place. That is why the limit is checked a second time at RESPONSE.
    unsigned IncomingCount(const Connection* except) const
    {
        unsigned count = 0;
        for (const auto& connection : m_Connections)
            if (connection.get() != except && connection->incoming && connection->phase == Connection::kEstablished)
                ++count;
        return count;
    }

    void SendControl(Connection& connection, const BitStream& stream, bool reliable = true)
    {
        ENetPacket* packet = enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(),
                                                reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        // ENet owns the packet once enet_peer_send succeeds; after a failure it is still ours to
        // destroy.
        if (packet && enet_peer_send(connection.enet, kControlChannel, packet) != 0)
            enet_packet_destroy(packet);
    }

    // Sends one application message, sealed with this connection's key if it has one. A broadcast
    // therefore encrypts anew for each connection. A payload of 100 bytes becomes 140: 24 of
    // nonce, 100 of ciphertext, 16 of tag.
    bool SendToConnection(Connection& connection, const uint8_t* data, size_t length, Reliability reliability,
                          uint8_t channel)
    {
        ENetPacket* packet = nullptr;
        if (connection.sealed)
        {
            // Null data makes ENet allocate the packet without filling it, so the message is
            // encrypted straight into its final place.
            packet = enet_packet_create(nullptr, length + kSealOverhead, PacketFlags(reliability));
            if (!packet)
                return false;
            uint8_t* nonce = packet->data;
            // A nonce must not repeat under one key. XChaCha20's 24 bytes are long enough to be
            // drawn at random, so no counter has to be kept.
            randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
            unsigned long long sealedLength = 0;
            crypto_aead_xchacha20poly1305_ietf_encrypt(packet->data + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                       &sealedLength, data, length, nullptr, 0, nullptr, nonce,
                                                       connection.sendKey);
        }
        else
            packet = enet_packet_create(data, length, PacketFlags(reliability));
        if (!packet)
            return false;
        if (enet_peer_send(connection.enet, channel, packet) != 0)
        {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    // HMAC-SHA-256 over the handshake's transcript, keyed by SHA-256 of the
    // password.
    static void Proof(const std::string& password, const Connection& connection, const NetworkGUID& client,
                      const NetworkGUID& server, const uint8_t* clientNonce, const uint8_t* serverNonce,
                      const uint8_t* clientKey, const uint8_t* serverKey, uint8_t out[kProofBytes])
    {
        // Arguments are named by role, client and server, not by local and remote, so both ends
        // feed the same bytes in the same order. Any change to that order has to be made for both
        // roles at once, or every proof fails.
        uint8_t key[crypto_hash_sha256_BYTES];
        // Hashing turns a password of any length, the empty one included, into a key of fixed
        // size.
        crypto_hash_sha256(key, reinterpret_cast<const uint8_t*>(password.data()), password.size());
        crypto_auth_hmacsha256_state state;
        crypto_auth_hmacsha256_init(&state, key, sizeof(key));
        static const uint8_t kLabel[] = {'K', 'V', 'N', 'H'};
        crypto_auth_hmacsha256_update(&state, kLabel, sizeof(kLabel));
        crypto_auth_hmacsha256_update(&state, serverNonce, kNonceBytes);
        crypto_auth_hmacsha256_update(&state, clientNonce, kNonceBytes);
        uint8_t guids[16];
        WriteBE64(guids, client.g);
        WriteBE64(guids + 8, server.g);
        crypto_auth_hmacsha256_update(&state, guids, sizeof(guids));
        // Covering both public keys ties the password to this key exchange: if either end saw a
        // different key, the proofs do not match.
        if (connection.sealed)
        {
            crypto_auth_hmacsha256_update(&state, clientKey, kKeyBytes);
            crypto_auth_hmacsha256_update(&state, serverKey, kKeyBytes);
        }
        crypto_auth_hmacsha256_final(&state, out);
        sodium_memzero(key, sizeof(key));
    }

    // Turns ENet events into handshake steps, queued packets and notifications. A peer whose data
    // is null has no connection here: on a connect event that means a remote is calling us, on
    // other events that the connection was already removed.
    void HandleEvent(ENetEvent& event)
    {
        Connection* connection = static_cast<Connection*>(event.peer->data);
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            if (connection)
            {
                // A connection that has left this phase, for instance one being closed, must not
                // start a handshake.
                if (connection->phase != Connection::kAwaitEnetConnect)
                    break;
                randombytes_buf(connection->localNonce, kNonceBytes);
                Hello hello;
                hello.guid = m_GUID;
                std::memcpy(hello.nonce, connection->localNonce, kNonceBytes);
                hello.time = GetTime();
                BitStream out;
                hello.Write(out);
                SendControl(*connection, out);
                connection->phase = Connection::kAwaitChallenge;
                break;
            }
            if (event.data != kConnectMagic)
            {
                // A reset frees the slot without notifying the remote, and no connection entry is
                // made.
                enet_peer_reset(event.peer);
                break;
            }
            {
                auto incoming = std::make_unique<Connection>();
                incoming->enet = event.peer;
                incoming->address = FromEnet(event.peer->address);
                incoming->incoming = true;
                incoming->phase = Connection::kAwaitHello;
                incoming->deadline = GetTime() + kIncomingHandshakeMs;
                enet_peer_timeout(event.peer, 32, m_TimeoutMs, m_TimeoutMs);
                event.peer->data = incoming.get();
                m_Connections.push_back(std::move(incoming));
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (connection)
            {
                if (event.channelID == kControlChannel)
                    HandleControl(*connection, event.packet->data, event.packet->dataLength);
                else
                    HandleApplicationPacket(*connection, event.packet->data, event.packet->dataLength,
                                            event.channelID);
            }
            // The handlers copy what they keep, so the packet is freed here for every receive,
            // also when no connection was found.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (!connection)
                break;
            // An established connection reports a notified close or a loss; a timeout carries data
            // 0 and so counts as a loss. An outgoing attempt reports the refusal's id or a plain
            // failure. Incoming handshakes and connections closed here end without an event.
            if (connection->phase == Connection::kEstablished)
                QueueEvent(event.data == kDisconnectNotice ? kIdDisconnectionNotification : kIdConnectionLost,
                           *connection);
            else if (!connection->incoming && connection->phase != Connection::kClosing)
            {
                const bool refused = (event.data & 0xffffff00u) == kRefusedBase;
                QueueEvent(refused ? uint8_t(event.data & 0xff) : uint8_t(kIdConnectionAttemptFailed), *connection);
            }
            // Comes after the event is queued, which still needs the connection. ENet has reset
            // the peer itself by this time, so no reset follows.
            RemoveConnection(event.peer);
            break;
        default: break;
        }
    }

    // Handles one message of the control channel. A message that is malformed, of unknown type or
    // wrong for the phase is ignored; a handshake that gets no further ends at its deadline.
    void HandleControl(Connection& connection, const uint8_t* data, size_t length)
    {
        BitStream in(data, length);
        uint8_t type = 0;
        if (!in.Read(type))
            return;
        // Taken once, so the time sent in an answer and the time used for the sample are the same.
        const uint64_t now = GetTime();
        switch (type)
        {
        case kHello:
        {
            Hello hello;
            if (connection.phase != Connection::kAwaitHello || !hello.Read(in))
                return;
            connection.guid = hello.guid;
            std::memcpy(connection.remoteNonce, hello.nonce, kNonceBytes);
            if (IncomingCount(&connection) >= m_MaxIncoming)
            {
                Refuse(connection, kIdNoFreeIncomingConnections);
                return;
            }
            // Addresses include the port, so two clients behind one host address do not collide
            // here.
            for (const auto& other : m_Connections)
                if (other.get() != &connection && other->address == connection.address &&
                    other->phase == Connection::kEstablished)
                {
                    Refuse(connection, kIdAlreadyConnected);
                    return;
                }
            randombytes_buf(connection.localNonce, kNonceBytes);
            // Decided once per connection. Later steps use this copy, so switching security on or
            // off does not change a handshake halfway.
            connection.sealed = m_Secure;
            Challenge challenge;
            challenge.guid = m_GUID;
            std::memcpy(challenge.nonce, connection.localNonce, kNonceBytes);
            challenge.echo = hello.time;
            challenge.time = now;
            challenge.sealed = connection.sealed;
            if (connection.sealed)
                std::memcpy(challenge.key, m_ServerPublic, kKeyBytes);
            BitStream out;
            challenge.Write(out);
            SendControl(connection, out);
            connection.phase = Connection::kAwaitResponse;
            break;
        }
        case kChallenge:
        {
            Challenge challenge;
            if (connection.phase != Connection::kAwaitChallenge || !challenge.Read(in))
                return;
            connection.guid = challenge.guid;
            std::memcpy(connection.remoteNonce, challenge.nonce, kNonceBytes);
            const int64_t roundTrip = int64_t(now - challenge.echo);
            // Assumes both directions took equally long. HELLO sent at 1000, server time 5020,
            // answer here at 1040: the round trip is 40 and the offset 5020 - 1000 - 20 = 4000.
            connection.AddClockSample(roundTrip, int64_t(challenge.time) - int64_t(challenge.echo) - roundTrip / 2);
            // The server decides whether the connection is sealed and the client follows.
            connection.sealed = challenge.sealed;
            Response response;
            response.echo = challenge.time;
            response.time = now;
            response.sealed = challenge.sealed;
            if (challenge.sealed)
            {
                std::memcpy(connection.remoteKey, challenge.key, kKeyBytes);
                crypto_kx_keypair(connection.ownPublic, connection.ownSecret);
                if (crypto_kx_client_session_keys(connection.receiveKey, connection.sendKey, connection.ownPublic,
                                                  connection.ownSecret, connection.remoteKey) != 0)
                {
                    // The event is queued here and the phase set to closing, so ENet's later
                    // disconnect event adds no second failure report.
                    QueueEvent(kIdPublicKeyMismatch, connection);
                    enet_peer_disconnect(connection.enet, kDisconnectNotice);
                    connection.phase = Connection::kClosing;
                    return;
                }
                std::memcpy(response.key, connection.ownPublic, kKeyBytes);
            }
            uint8_t proof[kProofBytes];
            // On this side the client is us: our GUID, nonce and key go into the client places.
            Proof(connection.password, connection, m_GUID, connection.guid, connection.localNonce,
                  connection.remoteNonce, connection.ownPublic, connection.remoteKey, proof);
            if (challenge.sealed)
            {
                uint8_t* box = response.proof;
                // The box is nonce, ciphertext and tag, the layout of every sealed message. The
                // server opens it with its receive key, which equals our send key.
                randombytes_buf(box, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
                unsigned long long boxLength = 0;
                crypto_aead_xchacha20poly1305_ietf_encrypt(box + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                           &boxLength, proof, sizeof(proof), nullptr, 0, nullptr, box,
                                                           connection.sendKey);
            }
            else
                std::memcpy(response.proof, proof, kProofBytes);
            sodium_memzero(proof, sizeof(proof));
            // The proof is sent once per connection, so the password is not needed again.
            sodium_memzero(connection.password.data(), connection.password.size());
            connection.password.clear();
            BitStream out;
            response.Write(out);
            SendControl(connection, out);
            // From here on application packets are accepted as early ones, because the server
            // counts itself connected as soon as it has sent ACCEPT.
            connection.phase = Connection::kAwaitAccept;
            break;
        }
        case kResponse:
        {
            Response response;
            // The flag must be what the CHALLENGE announced; a plain answer to a sealed offer is
            // ignored.
            if (connection.phase != Connection::kAwaitResponse || !response.Read(in) ||
                response.sealed != connection.sealed)
                return;
            uint8_t proof[kProofBytes];
            if (response.sealed)
            {
                std::memcpy(connection.remoteKey, response.key, kKeyBytes);
                const uint8_t* box = response.proof;
                // An unusable key and a box that does not open are both refused with the id used
                // for a wrong password.
                if (crypto_kx_server_session_keys(connection.receiveKey, connection.sendKey, m_ServerPublic,
                                                  m_ServerSecret, connection.remoteKey) != 0 ||
                    crypto_aead_xchacha20poly1305_ietf_decrypt(
                        proof, nullptr, nullptr, box + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                        kSealedProofBytes - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, nullptr, 0, box,
                        connection.receiveKey) != 0)
                {
                    Refuse(connection, kIdInvalidPassword);
                    return;
                }
            }
            else
                std::memcpy(proof, response.proof, kProofBytes);
            uint8_t expected[kProofBytes];
            // The roles are swapped against the client's call: here the remote is the client, so
            // its GUID, nonce and key go first. It uses the nonce this side drew for this
            // connection, so a proof from an earlier handshake does not match.
            Proof(m_IncomingPassword, connection, connection.guid, m_GUID, connection.remoteNonce,
                  connection.localNonce, connection.remoteKey, m_ServerPublic, expected);
            // Compares in constant time, so the time taken does not tell how many bytes agreed.
            if (sodium_memcmp(proof, expected, sizeof(proof)) != 0)
            {
                Refuse(connection, kIdInvalidPassword);
                return;
            }
            // Others may have been established since this client's HELLO passed the same check.
            if (IncomingCount(&connection) >= m_MaxIncoming)
            {
                Refuse(connection, kIdNoFreeIncomingConnections);
                return;
            }
            const int64_t roundTrip = int64_t(now - response.echo);
            // The same sum seen from the server: CHALLENGE sent at 5020, client time 1040, answer
            // here at 5060. The round trip is 40 and the offset 1040 - 5020 - 20 = -4000.
            connection.AddClockSample(roundTrip, int64_t(response.time) - int64_t(response.echo) - roundTrip / 2);
            Accept accept;
            accept.address = connection.address;
            BitStream out;
            accept.Write(out);
            SendControl(connection, out);
            connection.phase = Connection::kEstablished;
            // Due at once, so the timers send the first ping in the same pass.
            connection.nextPing = now;
            QueueEvent(kIdNewIncomingConnection, connection);
            break;
        }
        case kAccept:
        {
            Accept accept;
            if (connection.phase != Connection::kAwaitAccept || !accept.Read(in))
                return;
            connection.externalAddress = accept.address;
            connection.phase = Connection::kEstablished;
            connection.nextPing = now;
            // The acceptance is queued before the packets held back, so the caller learns of the
            // connection before it sees data from it. Those packets were already decrypted,
            // time-shifted and given their call names on arrival.
            QueueEvent(kIdConnectionRequestAccepted, connection);
            for (auto& packet : connection.early)
                m_Queue.push_back(std::move(packet));
            connection.early.clear();
            break;
        }
        case kPing:
        {
            // The namespace is needed because inside this class the plain name means the Ping
            // method.
            Handshake::Ping ping;
            if (connection.phase != Connection::kEstablished || !ping.Read(in))
                return;
            Pong pong;
            pong.echo = ping.time;
            pong.time = now;
            BitStream out;
            pong.Write(out);
            // Sent without resending: a pong delivered by a later resend would show the resend
            // delay as round trip.
            SendControl(connection, out, false);
            break;
        }
        case kPong:
        {
            Pong pong;
            // An echo later than now cannot be a time we sent, and the unsigned difference would
            // wrap.
            if (connection.phase != Connection::kEstablished || !pong.Read(in) || pong.echo > now)
                return;
            const int64_t roundTrip = int64_t(now - pong.echo);
            connection.AddClockSample(roundTrip, int64_t(pong.time) - int64_t(pong.echo) - roundTrip / 2);
            break;
        }
        default: break;
        }
    }

    // Decrypts the message, shifts its timestamp to our clock, restores the call name, then queues
    // it or holds it back until ACCEPT. The order matters, as each step reads the plain bytes the
    // one before has left.
    void HandleApplicationPacket(Connection& connection, const uint8_t* data, size_t length, uint8_t channel)
    {
        // Only an outgoing connection waiting for ACCEPT can receive early. Its session keys exist
        // already, since they were derived when the CHALLENGE was answered.
        const bool early = !connection.incoming && connection.phase == Connection::kAwaitAccept;
        if ((connection.phase != Connection::kEstablished && !early) || length == 0)
            return;
        auto packet = std::make_unique<Packet>();
        packet->systemAddress = connection.address;
        packet->guid = connection.guid;
        if (connection.sealed)
        {
            // A sealed message of 40 bytes or fewer has no room for content; 41 is the shortest
            // accepted. The packet is reported and dropped, and the connection goes on.
            if (length <= kSealOverhead)
            {
                QueueEvent(kIdModifiedPacket, connection);
                return;
            }
            packet->bytes.resize(length - kSealOverhead);
            // The first 24 bytes are the nonce and the rest is ciphertext with its tag. The output
            // has exactly the plain length, 40 bytes less than was received.
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    packet->bytes.data(), nullptr, nullptr, data + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                    length - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, nullptr, 0, data,
                    connection.receiveKey) != 0)
            {
                QueueEvent(kIdModifiedPacket, connection);
                return;
            }
        }
        else
            packet->bytes.assign(data, data + length);
        if (packet->bytes.empty())
            return;
        // A timestamp of the sender's clock into ours.
        if (packet->bytes[0] == kIdTimestamp && packet->bytes.size() > 9)
        {
            const uint64_t remote = ReadBE64(packet->bytes.data() + 1);
            // With an offset of 4000, the remote time 5100 becomes 1100 here.
            WriteBE64(packet->bytes.data() + 1, uint64_t(int64_t(remote) - connection.clockOffset));
        }
        // Done on arrival, also for early packets, so that naming calls are learnt in the order of
        // their channel.
        ResolveCallName(connection, *packet, channel);
        if (early)
        {
            if (connection.early.size() < kMaxEarlyPackets)
                connection.early.push_back(std::move(packet));
            return;
        }
        m_Queue.push_back(std::move(packet));
    }

    // Turns a call sent by index into the form that names it in full; a
    // naming call teaches the connection its index. A packet that does not
    // parse is left as it came (HandleRPCPacket reports it).
    void ResolveCallName(Connection& connection, Packet& packet, uint8_t channel)
    {
        // Works on the decrypted bytes after the timestamp was converted, so the time written back
        // below is already ours.
        BitStream in(packet.bytes.data(), packet.bytes.size());
        uint8_t id = 0, flags = 0;
        uint64_t timestamp = 0;
        bool stamped = false;
        if (!in.Read(id))
            return;
        if (id == kIdTimestamp)
        {
            stamped = true;
            if (!in.Read(timestamp) || !in.Read(id))
                return;
        }
        // Without flag 2 the call names itself in full and needs no change.
        if (id != kIdRemoteProcedureCall || !in.Read(flags) || !(flags & 2))
            return;
        uint16_t index = 0;
        if (!in.Read(index))
            return;
        std::vector<std::string>& names = connection.learntNames[channel];
        std::string name;
        if (flags & 1)
        {
            // An index may be known or the very next one; a larger one would leave a gap in the
            // list. The upper bound limits what a remote can make this connection store.
            if (!DecodeString(name, kMaxRPCNameBytes, in) || index > names.size() || index >= kMaxNamesPerChannel)
                return;
            if (index == names.size())
                names.push_back(name);
            else
                names[index] = name;
        }
        else
        {
            if (index >= names.size())
                return;
            name = names[index];
        }
        BitStream out;
        if (stamped)
        {
            out.Write(uint8_t(kIdTimestamp));
            out.Write(timestamp);
        }
        out.Write(uint8_t(kIdRemoteProcedureCall));
        out.Write(uint8_t(1));
        EncodeString(name, kMaxRPCNameBytes, out);
        // The reader stands behind the name or index, so the argument count and arguments follow
        // bit for bit. They need not start on a byte boundary, which rules out copying bytes.
        out.WriteUnreadBitsOf(in);
        packet.bytes.assign(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    }

    // Sends due clock pings and ends handshakes that have passed their deadline. An established
    // connection is not timed out here; ENet does that.
    void RunTimers()
    {
        const uint64_t now = GetTime();
        // Collected first and removed afterwards, because RemoveConnection erases from the vector
        // this loop walks.
        std::vector<ENetPeer*> dropped;
        for (auto& connection : m_Connections)
        {
            switch (connection->phase)
            {
            case Connection::kEstablished:
                if (now >= connection->nextPing)
                {
                    Handshake::Ping ping;
                    ping.time = now;
                    BitStream out;
                    ping.Write(out);
                    SendControl(*connection, out, false);
                    // A few quick samples first, then one a second.
                    connection->nextPing = now + (connection->pingsSent < 4 ? 50 : 1000);
                    // The count is raised after the choice above, so the first four pings are each
                    // followed by 50 ms: pings go out at about 0, 50, 100, 150 and 200 ms, then
                    // every second.
                    ++connection->pingsSent;
                }
                break;
            case Connection::kClosing: break;
            default:
                if (now >= connection->deadline)
                {
                    // An incoming attempt was never announced to the caller, so its end is not
                    // either.
                    if (!connection->incoming)
                        QueueEvent(kIdConnectionAttemptFailed, *connection);
                    dropped.push_back(connection->enet);
                }
                break;
            }
        }
        for (ENetPeer* enet : dropped)
        {
            RemoveConnection(enet);
            // Frees the slot without a message to the remote.
            enet_peer_reset(enet);
        }
    }

    // Mutable because the const getters lock too.
    mutable PlatformMutex m_Lock;
    // Null means not started; the public methods test this under the lock.
    ENetHost* m_Host = nullptr;
    PlatformThreadHandle m_Thread {};
    // Atomic because the network thread's loop reads it without the lock.
    std::atomic<bool> m_Stop {false};
    unsigned m_SleepMs = 1;
    unsigned m_MaxIncoming = 0;
    // Given to ENet when a connection is made; SetTimeoutTime also passes a new value to the
    // present ones.
    unsigned m_TimeoutMs = kDefaultTimeoutMs;
    std::string m_IncomingPassword;
    NetworkGUID m_GUID;
    bool m_Secure = false;
    uint8_t m_ServerPublic[kKeyBytes] = {};
    uint8_t m_ServerSecret[crypto_kx_SECRETKEYBYTES] = {};
    // Held by pointer so that the addresses stored in ENet's peers stay valid as the vector
    // changes.
    std::vector<std::unique_ptr<Connection>> m_Connections;
    std::deque<std::unique_ptr<Packet>> m_Queue;
    // The queue's length as the last pass or Receive left it.
    std::atomic<size_t> m_Queued {0};
    std::map<std::string, Registered> m_Handlers;
    std::atomic<int64_t> m_ClockOffset {0};
};
} // namespace

std::unique_ptr<Peer> CreatePeer()
{
    return std::make_unique<EnetPeer>();
}

// Does nothing for a Peer of another class.
void SetPeerClockOffsetForTests(Peer& peer, int64_t offsetMs)
{
    if (EnetPeer* enet = dynamic_cast<EnetPeer*>(&peer))
        enet->SetClockOffset(offsetMs);
}

// Milliseconds on a monotonic clock, 0 at the first call in the process and shared by all its
// peers. Changes of the system time do not affect it, and the static is initialized once even if
// several threads call first.
uint64_t GetTransportTime()
{
    // Started with the first read so that times stay small.
    static const std::chrono::steady_clock::time_point s_Start = std::chrono::steady_clock::now();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s_Start)
                        .count());
}
} // namespace NetworkTransport
