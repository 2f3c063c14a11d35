#pragma once

// The peer of the network transport: one UDP socket, connections to other
// peers, and a network thread of its own that moves datagrams, keeps the
// connections alive and queues what arrives. Built on ENet's reliability
// layer with our own message layer on top:
//
// - Every packet handed up starts with a message id byte (NetworkTypes.h).
//   The transport makes 14-23 (connection events), 26 (a packet whose
//   authentication failed), 1 and 28 (unconnected ping and pong); a packet
//   led by 27 carries an 8-byte timestamp, which the receiving peer rewrites
//   from the sender's clock into its own before the packet is queued.
// - Connecting runs a handshake on a control channel of the transport's own:
//   both sides exchange 64-bit GUIDs, clock samples and nonces; a password is
//   proven by an HMAC over the nonces, never sent. A wrong password gives the
//   connecting side 23, a full server 18, a second connection from one
//   address 16; an attempt that gets no answer ends with 15.
// - With security initialised on the accepting peer, the connecting peer and
//   it agree keys (X25519) during the handshake and every later packet of the
//   connection is sealed (XChaCha20-Poly1305); a packet that fails to open is
//   handed up as 26 from its sender.
// - Remote procedure calls by name (id 11): names are sent once per
//   connection and channel, then by index; what the receiver hands up always
//   names the call in full, so HandleRPCPacket needs no table.
// - Clocks: periodic pings on the control channel give each connection its
//   round-trip time and the offset of the remote clock from the local one.
//
// Threads: every member may be called from any one thread at a time (the
// engine's main thread); the network thread runs behind the peer's lock.
// Nothing calls back into the caller but HandleRPCPacket, which runs the
// registered handler on the calling thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "PlatformLayers/NetworkTransport/NetworkTypes.h"

namespace NetworkTransport
{
// A received packet: its bytes (the first is the message id), the sender's
// address and GUID.
struct Packet
{
    std::vector<uint8_t> bytes;
    SystemAddress systemAddress;
    NetworkGUID guid;

    const uint8_t* data() const { return bytes.data(); }
    size_t length() const { return bytes.size(); }
};

class Peer;

// What a remote procedure call's handler receives. `input` holds
// `numberOfBitsOfData` bits of arguments (most significant bit first).
struct RPCParameters
{
    const char* functionName;
    const uint8_t* input;
    size_t numberOfBitsOfData;
    SystemAddress sender;
    NetworkGUID senderGUID;
    // The caller's timestamp, in this peer's clock (ms).
    uint64_t remoteTimestamp;
    Peer* recipient;
    void* userData;
};
typedef void (*RPCHandler)(const RPCParameters& parameters);

enum StartupResult
{
    kStartupSucceeded,
    kStartupAlreadyStarted,
    kStartupInvalidArguments,
    kStartupSocketFailed,
    kStartupThreadFailed,
};

enum ConnectResult
{
    kConnectStarted,
    kConnectInvalidParameter,
    kConnectNotStarted,
    kConnectCannotResolveHost,
    kConnectAlreadyConnected,
    kConnectAlreadyInProgress,
    kConnectNoFreeSlot,
};

enum ConnectionState
{
    kStateNotConnected,
    kStatePending,      // the connect call was made, no answer yet
    kStateConnecting,   // the handshake runs
    kStateConnected,
    kStateDisconnecting,
};

class Peer
{
public:
    virtual ~Peer() = default;

    // Opens the socket on `port` (0: the kernel chooses) of any local
    // address, or of `bindAddress` when given, with room for
    // `maxConnections` connections, and starts the network thread, which
    // waits at most `threadSleepMs` for traffic between its passes.
    virtual StartupResult Startup(unsigned maxConnections, unsigned threadSleepMs, uint16_t port,
                                  const char* bindAddress = nullptr) = 0;
    // Sends every connection a disconnection notice (on `channel`), waits at
    // most `blockMs` for them to be taken, then closes everything; queued
    // packets are dropped. Nothing when not started.
    virtual void Shutdown(unsigned blockMs, uint8_t channel = 0, Priority priority = kLowPriority) = 0;
    virtual bool IsActive() const = 0;

    // Connections this peer accepts (not counting its own outgoing ones).
    virtual void SetMaximumIncomingConnections(unsigned count) = 0;
    virtual unsigned GetMaximumIncomingConnections() const = 0;
    // The password connecting peers must prove; empty: none.
    virtual void SetIncomingPassword(const char* data, size_t length) = 0;
    virtual std::string GetIncomingPassword() const = 0;

    // Starts a connection to host:port. The handshake follows on the network
    // thread; its end comes as a packet (14, or 15, 16, 18, 21, 23). An
    // unanswered attempt ends after `attempts` x `intervalMs`.
    virtual ConnectResult Connect(const char* host, uint16_t port, const char* password, size_t passwordLength,
                                  unsigned attempts = 12, unsigned intervalMs = 500) = 0;
    // Ends a connection: with a notice (the remote gets 19) or silently (it
    // times out: 20).
    virtual void CloseConnection(const SystemAddress& target, bool notify, uint8_t channel = 0,
                                 Priority priority = kLowPriority) = 0;
    virtual ConnectionState GetConnectionState(const SystemAddress& target) const = 0;
    virtual unsigned NumberOfConnections() const = 0;
    virtual std::vector<SystemAddress> GetConnectionList() const = 0;

    // Sends to one connected peer, or with `broadcast` to every connected
    // peer but `target`. False when nothing could be sent.
    virtual bool Send(const uint8_t* data, size_t length, Priority priority, Reliability reliability, uint8_t channel,
                      const SystemAddress& target, bool broadcast) = 0;
    bool Send(const BitStream& stream, Priority priority, Reliability reliability, uint8_t channel,
              const SystemAddress& target, bool broadcast)
    {
        return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, target, broadcast);
    }
    // The next packet that arrived, or null.
    virtual std::unique_ptr<Packet> Receive() = 0;

    // Sends an unconnected ping to host:port (the started peer's socket);
    // any started peer there answers with a pong (28) that carries the
    // ping's send time. False when not started or the host is unknown.
    virtual bool Ping(const char* host, uint16_t port) = 0;
    // The last measured round trip to a connected peer in ms, -1 when there
    // is no connection.
    virtual int GetLastPing(const SystemAddress& target) const = 0;

    // This peer's socket address (the bound address, 0.0.0.0 for any);
    // unassigned when not started.
    virtual SystemAddress GetInternalID() const = 0;
    // This peer's address as `target` sees it (from the handshake);
    // unassigned when not connected to it. With the unassigned target: the
    // first connection's answer.
    virtual SystemAddress GetExternalID(const SystemAddress& target) const = 0;
    virtual NetworkGUID GetMyGUID() const = 0;
    virtual NetworkGUID GetGuidFromSystemAddress(const SystemAddress& address) const = 0;

    // Keys for sealed connections to this peer (made here); refused while
    // started.
    virtual bool InitializeSecurity() = 0;
    virtual void DisableSecurity() = 0;
    virtual bool IsSecurityInitialized() const = 0;

    // A connection that has not heard from its remote for `ms` is lost (20).
    // Applies to the connections made after the call and to `target` (all
    // connections with the unassigned address).
    virtual void SetTimeoutTime(unsigned ms, const SystemAddress& target) = 0;

    // Remote procedure calls. A name is registered once per peer.
    virtual void RegisterRPC(const char* name, RPCHandler handler, void* userData) = 0;
    virtual void UnregisterRPC(const char* name) = 0;
    // Sends a call: [27][timestamp][11][name][bit count][arguments], led by
    // the bytes of `relayHeader` when given (a relaying peer in between
    // reads the header; the name then travels in full).
    virtual bool RPC(const char* name, const BitStream* arguments, Priority priority, Reliability reliability,
                     uint8_t channel, const SystemAddress& target, bool broadcast, uint64_t timestamp,
                     const BitStream* relayHeader = nullptr) = 0;
    // Runs the handler of a received call packet (as Receive handed it up,
    // or the inner packet of a relayed one) with `sender` as its sender.
    // Empty on success, else what went wrong.
    virtual std::string HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender) = 0;

    // The transport's clock in ms, as this peer keeps it.
    virtual uint64_t GetTime() const = 0;
};

// A peer over ENet.
std::unique_ptr<Peer> CreatePeer();

// Test-only: moves one peer's clock by `offsetMs` against the process's, so
// that two peers in one process keep different times (any created peer).
void SetPeerClockOffsetForTests(Peer& peer, int64_t offsetMs);
} // namespace NetworkTransport
