#include "PlatformLayers/NetworkTransport/NatPunchthrough.h"

namespace NetworkTransport
{
void WriteNatPunchthroughRequest(const NetworkGUID& target, BitStream& stream)
{
    stream.Write(uint8_t(kIdNatPunchthroughRequest));
    stream.Write(target);
}

void WriteNatConnectAt(const NetworkGUID& other, const SystemAddress& otherAddress, bool asked, BitStream& stream)
{
    stream.Write(uint8_t(kIdNatConnectAtTime));
    stream.Write(other);
    stream.Write(otherAddress);
    stream.Write(asked);
}

bool NatPunchthroughClient::OpenNAT(const NetworkGUID& target, const SystemAddress& facilitator)
{
    m_Facilitator = facilitator;
    BitStream request;
    WriteNatPunchthroughRequest(target, request);
    return m_Peer.Send(request, kHighPriority, kReliableOrdered, 0, facilitator, false);
}

bool NatPunchthroughClient::OnReceive(Packet& packet)
{
    if (packet.bytes.empty())
        return true;
    // 74 is made here only: one from the wire would send the connection
    // wherever its sender wanted.
    if (packet.bytes[0] == kIdNatPunchthroughSucceeded)
        return false;
    if (packet.bytes[0] != kIdNatConnectAtTime)
        return true;
    if (m_Facilitator.IsUnassigned() || packet.systemAddress != m_Facilitator)
        return false;
    BitStream in(packet.data(), packet.length());
    in.IgnoreBits(8);
    NetworkGUID other;
    SystemAddress address;
    bool asked = false;
    if (!in.Read(other) || !in.Read(address) || !in.Read(asked) || address.IsAddressUnset())
        return false;
    const std::string host = address.ToString(false);
    for (int i = 0; i < kNatPunchPings; ++i)
        m_Peer.Ping(host.c_str(), address.port);
    packet.bytes = {uint8_t(kIdNatPunchthroughSucceeded), uint8_t(asked ? 1 : 0)};
    packet.systemAddress = address;
    packet.guid = other;
    return true;
}
} // namespace NetworkTransport
