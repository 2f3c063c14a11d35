#pragma once
// NAT punch-through over the transport, with a facilitator both ends are
// connected to:
//
// 1. The connecting side asks the facilitator for a path to a GUID (70:
//    [70][uint64 target GUID]).
// 2. The facilitator answers 69 [69][uint64 GUID] when the target is not
//    connected to it; otherwise it sends both sides the other's address as
//    it sees it (72: [72][uint64 other GUID][other address][bit: this side
//    asked]). It may also answer 71 [71][uint64 GUID] (the target left while
//    the pairing ran) or 73 [73][bit: this side asked][uint64 other GUID]
//    (the attempt failed).
// 3. On 72 each side sends unconnected pings to the other's address: its
//    router then lets the other's datagrams in. The pairing is handed up as
//    74 [74][byte: 1 this side asked, 0 it was the target] with the other
//    side as sender, and the asking side connects as to any server.
//
// Pairings are taken only from the facilitator this client was given:
// anyone else could otherwise send a game's connection anywhere.
#include <cstdint>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "PlatformLayers/NetworkTransport/NetworkTypes.h"
#include "PlatformLayers/NetworkTransport/Peer.h"

namespace NetworkTransport
{
enum NatPunchthroughMessageID : uint8_t
{
    kIdNatPunchthroughRequest = 70,
    kIdNatConnectAtTime = 72,
};

// The pings each side sends towards the other when a pairing arrives.
const int kNatPunchPings = 2;

void WriteNatPunchthroughRequest(const NetworkGUID& target, BitStream& stream);
void WriteNatConnectAt(const NetworkGUID& other, const SystemAddress& otherAddress, bool asked, BitStream& stream);

class NatPunchthroughClient
{
public:
    explicit NatPunchthroughClient(Peer& peer) : m_Peer(peer) {}

    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    const SystemAddress& GetFacilitator() const { return m_Facilitator; }

    // Asks the facilitator (connected) for a path to `target`; false when
    // the request could not be sent.
    bool OpenNAT(const NetworkGUID& target, const SystemAddress& facilitator);

    // Looks at a packet before its user does: a pairing from the
    // facilitator is punched and rewritten into 74 in place (true: hand it
    // on); a pairing from anyone else, and any 74 from the wire, is dropped
    // (false). Every other packet passes unchanged.
    bool OnReceive(Packet& packet);

private:
    Peer& m_Peer;
    SystemAddress m_Facilitator;
};
} // namespace NetworkTransport
