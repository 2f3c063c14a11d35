/*
 * Writes and reads the relay proxy's messages through BitStream, each led by its id byte. The
 * readers check the id and every field and return nullopt on a mismatch, so a caller gets a
 * complete result or none. ReadRelayedPacket also works out the inner packet's message id, looking
 * past a timestamp.
 */
#include "Runtime/Network/ProxyMessages.h"

using namespace NetworkTransport;

namespace
{
// The id byte and the 6 bytes of a system address.
const size_t kRelayHeaderBytes = 7;
// A timestamped packet: its 27, the 8-byte time, then its own id.
const size_t kTimestampedIdOffset = 9;
} // namespace

void WriteProxyClientInit(const SystemAddress& server, const std::string& password, bool useNat, BitStream& out)
{
    out.Write(kProxyClientInit);
    out.Write(uint32_t(1));
    out.Write(server);
    out.Write(!password.empty());
    if (!password.empty())
    {
        out.Write(uint32_t(password.size()));
        out.WriteBytes(password.data(), password.size());
    }
    out.Write(useNat);
    out.Write(uint32_t(1));
}

void WriteProxyServerInit(BitStream& out)
{
    out.Write(kProxyServerInit);
    out.Write(uint32_t(1));
}

std::optional<ProxyServerInitReply> ReadProxyServerInitReply(const uint8_t* data, size_t length)
{
    BitStream in(data, length);
    uint8_t id = 0;
    ProxyServerInitReply reply;
    if (!in.Read(id) || id != kProxyServerInit || !in.Read(reply.version) || !in.Read(reply.relayPort))
        return std::nullopt;
    return reply;
}

std::vector<uint8_t> WrapForClient(const SystemAddress& client, const uint8_t* data, size_t length)
{
    BitStream out;
    out.Write(kProxyServerRelay);
    out.Write(client);
    // The header is whole bytes (the id and a 6-byte address), so the packet can follow as it is,
    // without bit shifting.
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
    bytes.insert(bytes.end(), data, data + length);
    return bytes;
}

std::optional<RelayedPacket> ReadRelayedPacket(const uint8_t* data, size_t length)
{
    // The length test runs first, so data[0] exists, and at least one byte is left for inner[0]
    // below.
    if (length <= kRelayHeaderBytes || data[0] != kProxyRelayedToServer)
        return std::nullopt;
    BitStream in(data, length);
    in.IgnoreBits(8);
    RelayedPacket packet;
    if (!in.Read(packet.client))
        return std::nullopt;
    packet.inner.assign(data + kRelayHeaderBytes, data + length);
    // A timestamped packet needs 10 bytes to hold an id: with 9 or fewer, index 9 is past its end
    // and the id is -1.
    if (packet.inner[0] == kIdTimestamp)
        packet.id = packet.inner.size() > kTimestampedIdOffset ? packet.inner[kTimestampedIdOffset] : -1;
    else
        packet.id = packet.inner[0];
    return packet;
}
