#pragma once
// The relay proxy's messages: a client's request to be relayed to a server
// (132), the relay headers (133 client to proxy, 134 server to proxy with
// the client's address, 135 proxy to server with the client's address), and
// the server's relay request and the proxy's answer (136 both ways).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "PlatformLayers/NetworkTransport/NetworkTypes.h"

const uint8_t kProxyClientInit = 132;
const uint8_t kProxyClientRelay = 133;
const uint8_t kProxyServerRelay = 134;
const uint8_t kProxyRelayedToServer = 135;
const uint8_t kProxyServerInit = 136;

// 132: an empty password sends the bit 0 and no length.
void WriteProxyClientInit(const NetworkTransport::SystemAddress& server, const std::string& password, bool useNat,
                          NetworkTransport::BitStream& out);
// 136 from the server: [136][uint32 1].
void WriteProxyServerInit(NetworkTransport::BitStream& out);

struct ProxyServerInitReply
{
    uint32_t version = 0;
    uint16_t relayPort = 0; // 0: no relay port free
};
// 136 from the proxy: [136][uint32 version][uint16 port].
std::optional<ProxyServerInitReply> ReadProxyServerInitReply(const uint8_t* data, size_t length);

// 134 around a packet for one client.
std::vector<uint8_t> WrapForClient(const NetworkTransport::SystemAddress& client, const uint8_t* data, size_t length);

struct RelayedPacket
{
    NetworkTransport::SystemAddress client;
    std::vector<uint8_t> inner; // the client's packet
    // The packet's message id: its first byte, or the byte 9 further on
    // when the first is the timestamp id 27.
    int id = -1;
};
// 135 from the proxy; none when shorter than its header and one byte.
std::optional<RelayedPacket> ReadRelayedPacket(const uint8_t* data, size_t length);
