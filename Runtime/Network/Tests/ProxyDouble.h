#pragma once
// A relay proxy for tests, on 127.0.0.1 with a kernel-chosen port: a server
// that sends 136 gets [136][uint32 version][uint16 relay port] (the port the
// test chose, 0 for none); a client's 132 is turned into the client's
// initialisation (131) relayed to the server it names; 133 from a client is
// relayed to its server behind 135 and the client's address, 134 from a
// server is unwrapped and sent on to the client it names; a client that
// leaves is relayed to its server as 19.
#include <map>
#include <memory>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "Runtime/Network/ProxyMessages.h"

namespace networktest
{
class ProxyDouble
{
public:
    ProxyDouble() : peer(NetworkTransport::CreatePeer())
    {
        peer->SetMaximumIncomingConnections(8);
        peer->Startup(8, 0, 0, "127.0.0.1");
        port = peer->GetInternalID().port;
    }
    ~ProxyDouble() { peer->Shutdown(0); }

    std::unique_ptr<NetworkTransport::Peer> peer;
    uint16_t port = 0;
    uint16_t relayPort = 7000;
    uint32_t version = 3;
    std::vector<std::vector<uint8_t>> clientInits; // every 132 as it came
    std::map<NetworkTransport::SystemAddress, NetworkTransport::SystemAddress> serverOf; // client -> server
    int relayedToServer = 0;
    int relayedToClient = 0;

    void Pump()
    {
        using namespace NetworkTransport;
        while (std::unique_ptr<Packet> packet = peer->Receive())
        {
            if (packet->bytes.empty())
                continue;
            const uint8_t id = packet->bytes[0];
            const SystemAddress from = packet->systemAddress;
            if (id == kProxyServerInit)
            {
                BitStream reply;
                reply.Write(kProxyServerInit);
                reply.Write(version);
                reply.Write(relayPort);
                Send(reply.GetData(), reply.GetNumberOfBytesUsed(), from);
            }
            else if (id == kProxyClientInit)
            {
                clientInits.push_back(packet->bytes);
                BitStream in(packet->data(), packet->length());
                in.IgnoreBits(8 + 32);
                SystemAddress server;
                if (!in.Read(server))
                    continue;
                serverOf[from] = server;
                const uint8_t init[] = {131, 0, 0, 0, 1};
                RelayToServer(from, init, sizeof(init));
            }
            else if (id == kProxyClientRelay && serverOf.count(from))
                RelayToServer(from, packet->data() + 1, packet->length() - 1);
            else if (id == kProxyServerRelay && packet->length() > 7)
            {
                BitStream in(packet->data(), packet->length());
                in.IgnoreBits(8);
                SystemAddress client;
                in.Read(client);
                ++relayedToClient;
                Send(packet->data() + 7, packet->length() - 7, client);
            }
            else if ((id == kIdDisconnectionNotification || id == kIdConnectionLost) && serverOf.count(from))
            {
                const uint8_t left[] = {uint8_t(id)};
                RelayToServer(from, left, 1);
                serverOf.erase(from);
            }
        }
    }

private:
    void Send(const uint8_t* data, size_t length, const NetworkTransport::SystemAddress& to)
    {
        peer->Send(data, length, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered, 0, to, false);
    }
    void RelayToServer(const NetworkTransport::SystemAddress& client, const uint8_t* data, size_t length)
    {
        NetworkTransport::BitStream out;
        out.Write(kProxyRelayedToServer);
        out.Write(client);
        out.WriteBytes(data, length);
        ++relayedToServer;
        Send(out.GetData(), out.GetNumberOfBytesUsed(), serverOf[client]);
    }
};
} // namespace networktest
