/*
 * Matches a punch-through request's target GUID against the peers connected to it and replies to
 * one side or both. Pump has to be called for anything to happen: it takes in waiting packets,
 * keeps the map of connections up to date and passes requests to Reply. A test picks the answer
 * beforehand and can read the request count afterwards. Both sides must have connected, and Pump
 * must have seen it, before a pairing can succeed.
 */
#pragma once
// A NAT facilitator for tests, on 127.0.0.1 with a kernel-chosen port. It
// knows every peer connected to it by GUID and answers a punch-through
// request (70) as told: pair the two sides (72 to both), say the target is
// not connected (69), say the target was lost (71), fail the attempt (73 to
// both, the asking side's bit set), or stay silent.
#include <map>
#include <memory>
#include <vector>

#include "PlatformLayers/NetworkTransport/NatPunchthrough.h"
#include "PlatformLayers/NetworkTransport/Peer.h"

namespace networktest
{
class FacilitatorDouble
{
public:
    // There is no value for "not connected" (69): that reply follows from the target's absence in
    // the connected map.
    enum Answer
    {
        kPair,
        kTargetLost,
        kFail,
        kSilent,
    };

    FacilitatorDouble() : peer(NetworkTransport::CreatePeer())
    {
        peer->SetMaximumIncomingConnections(8);
        peer->Startup(8, 0, 0, "127.0.0.1");
        // Read after Startup, because the kernel picks the port there.
        port = peer->GetInternalID().port;
    }
    ~FacilitatorDouble() { peer->Shutdown(0); }

    std::unique_ptr<NetworkTransport::Peer> peer;
    uint16_t port = 0;
    Answer answer = kPair;
    int requests = 0;
    std::map<uint64_t, NetworkTransport::SystemAddress> connected;

    void Pump()
    {
        using namespace NetworkTransport;
        while (std::unique_ptr<Packet> packet = peer->Receive())
        {
            if (packet->bytes.empty())
                continue;
            const uint8_t id = packet->bytes[0];
            if (id == kIdNewIncomingConnection)
                connected[packet->guid.g] = packet->systemAddress;
            else if (id == kIdDisconnectionNotification || id == kIdConnectionLost)
                connected.erase(packet->guid.g);
            else if (id == kIdNatPunchthroughRequest)
                Reply(*packet);
        }
    }

private:
    void Send(const NetworkTransport::BitStream& stream, const NetworkTransport::SystemAddress& to)
    {
        peer->Send(stream, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered, 0, to, false);
    }

    void Reply(const NetworkTransport::Packet& request)
    {
        using namespace NetworkTransport;
        // Counted before anything is checked, so requests that get no answer are included.
        ++requests;
        BitStream in(request.data(), request.length());
        in.IgnoreBits(8);
        NetworkGUID target;
        if (!in.Read(target) || answer == kSilent)
            return;
        auto found = connected.find(target.g);
        // Tested ahead of kTargetLost and kFail, which therefore show only when the target is
        // connected; an absent target gets 69 under either setting.
        if (found == connected.end())
        {
            BitStream out;
            out.Write(uint8_t(kIdNatTargetNotConnected));
            out.Write(target);
            Send(out, request.systemAddress);
            return;
        }
        if (answer == kTargetLost)
        {
            BitStream out;
            out.Write(uint8_t(kIdNatConnectionToTargetLost));
            out.Write(target);
            Send(out, request.systemAddress);
            return;
        }
        if (answer == kFail)
        {
            // Each side is told the other's GUID: the asker gets bit 1 with the target's, the
            // target gets bit 0 with the asker's.
            for (bool asked : {true, false})
            {
                BitStream out;
                out.Write(uint8_t(kIdNatPunchthroughFailed));
                out.Write(asked);
                out.Write(asked ? target : request.guid);
                Send(out, asked ? request.systemAddress : found->second);
            }
            return;
        }
        // The two messages mirror each other. Each carries the GUID and address of the opposite
        // side, and the flag is true only in the one for the asker.
        BitStream toTarget, toAsker;
        WriteNatConnectAt(request.guid, request.systemAddress, false, toTarget);
        WriteNatConnectAt(target, found->second, true, toAsker);
        Send(toTarget, found->second);
        Send(toAsker, request.systemAddress);
    }
};
} // namespace networktest
