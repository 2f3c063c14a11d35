// The network manager's dispatcher on arbitrary packets: the first byte
// picks the receiving manager (a running server, or a client waiting for
// its server's reply) and the sender (a fixed peer, or the address of the
// NAT facilitator and the relay proxy, both of which the managers use), the
// rest is the packet as the transport hands it up. Whatever arrives is logged or handled; nothing is
// read past the packet (the sanitizers watch), and the managers stay usable.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Network/NetworkManager.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// The transport's own peer with packets put in front of what it received.
class InjectingPeer : public NetworkTransport::Peer
{
public:
    // The real transport. The overrides below pass their arguments on to it unchanged, so
    // connections, sends and security behave as usual; Receive alone adds something of its own.
    std::unique_ptr<NetworkTransport::Peer> inner = NetworkTransport::CreatePeer();
    // Packets waiting to be handed out, oldest first. The queue owns them until Receive gives them
    // away.
    std::deque<std::unique_ptr<NetworkTransport::Packet>> injected;

    using NetworkTransport::Peer::Send;
    NetworkTransport::StartupResult Startup(unsigned a, unsigned b, uint16_t c, const char* d) override
    {
        return inner->Startup(a, b, c, d);
    }
    void Shutdown(unsigned a, uint8_t b, NetworkTransport::Priority c) override { inner->Shutdown(a, b, c); }
    bool IsActive() const override { return inner->IsActive(); }
    void SetMaximumIncomingConnections(unsigned a) override { inner->SetMaximumIncomingConnections(a); }
    unsigned GetMaximumIncomingConnections() const override { return inner->GetMaximumIncomingConnections(); }
    void SetIncomingPassword(const char* a, size_t b) override { inner->SetIncomingPassword(a, b); }
    std::string GetIncomingPassword() const override { return inner->GetIncomingPassword(); }
    NetworkTransport::ConnectResult Connect(const char* a, uint16_t b, const char* c, size_t d, unsigned e,
                                            unsigned f) override
    {
        return inner->Connect(a, b, c, d, e, f);
    }
    void CloseConnection(const NetworkTransport::SystemAddress& a, bool b, uint8_t c,
                         NetworkTransport::Priority d) override
    {
        inner->CloseConnection(a, b, c, d);
    }
    NetworkTransport::ConnectionState GetConnectionState(const NetworkTransport::SystemAddress& a) const override
    {
        return inner->GetConnectionState(a);
    }
    unsigned NumberOfConnections() const override { return inner->NumberOfConnections(); }
    std::vector<NetworkTransport::SystemAddress> GetConnectionList() const override { return inner->GetConnectionList(); }
    bool Send(const uint8_t* a, size_t b, NetworkTransport::Priority c, NetworkTransport::Reliability d, uint8_t e,
              const NetworkTransport::SystemAddress& f, bool g) override
    {
        return inner->Send(a, b, c, d, e, f, g);
    }
    // Injected packets go first, and the real peer is asked only once the queue is empty. To the
    // caller the two kinds look the same. Moving the packet out leaves a null at the front, which
    // the pop then removes.
    std::unique_ptr<NetworkTransport::Packet> Receive() override
    {
        if (injected.empty())
            return inner->Receive();
        auto packet = std::move(injected.front());
        injected.pop_front();
        return packet;
    }
    bool Ping(const char* a, uint16_t b) override { return inner->Ping(a, b); }
    int GetLastPing(const NetworkTransport::SystemAddress& a) const override { return inner->GetLastPing(a); }
    NetworkTransport::SystemAddress GetInternalID() const override { return inner->GetInternalID(); }
    NetworkTransport::SystemAddress GetExternalID(const NetworkTransport::SystemAddress& a) const override
    {
        return inner->GetExternalID(a);
    }
    NetworkTransport::NetworkGUID GetMyGUID() const override { return inner->GetMyGUID(); }
    NetworkTransport::NetworkGUID GetGuidFromSystemAddress(const NetworkTransport::SystemAddress& a) const override
    {
        return inner->GetGuidFromSystemAddress(a);
    }
    bool InitializeSecurity() override { return inner->InitializeSecurity(); }
    void DisableSecurity() override { inner->DisableSecurity(); }
    bool IsSecurityInitialized() const override { return inner->IsSecurityInitialized(); }
    void SetTimeoutTime(unsigned a, const NetworkTransport::SystemAddress& b) override { inner->SetTimeoutTime(a, b); }
    // Handlers are registered with the inner peer, so HandleRPCPacket has to go there too: an
    // injected call can only find its handler in the peer that holds it.
    void RegisterRPC(const char* a, NetworkTransport::RPCHandler b, void* c) override { inner->RegisterRPC(a, b, c); }
    void UnregisterRPC(const char* a) override { inner->UnregisterRPC(a); }
    bool RPC(const char* a, const NetworkTransport::BitStream* b, NetworkTransport::Priority c,
             NetworkTransport::Reliability d, uint8_t e, const NetworkTransport::SystemAddress& f, bool g, uint64_t h,
             const NetworkTransport::BitStream* i) override
    {
        return inner->RPC(a, b, c, d, e, f, g, h, i);
    }
    std::string HandleRPCPacket(const uint8_t* a, size_t b, const NetworkTransport::SystemAddress& c) override
    {
        return inner->HandleRPCPacket(a, b, c);
    }
    uint64_t GetTime() const override { return inner->GetTime(); }
};

// The peer made last, not owned here. The factory's result goes to its caller as a plain Peer, so
// this is how World gets at the injection queue.
InjectingPeer* s_LastPeer = nullptr;
std::unique_ptr<NetworkTransport::Peer> MakePeer()
{
    auto peer = std::make_unique<InjectingPeer>();
    // Noted before the return, which gives up ownership and turns the pointer into one to the base
    // class.
    s_LastPeer = peer.get();
    return peer;
}

// The number is 127.0.0.1. Address and port have to match the sender that the test writes into a
// packet when bit 1 is set, or those packets would no longer seem to come from the facilitator or
// proxy.
NetworkTransport::SystemAddress ServiceAddress()
{
    NetworkTransport::SystemAddress address;
    address.address = 0x7f000001;
    address.port = 4001;
    return address;
}

// Two managers that live as long as the process: 0 is the server, 1 the client. They are not reset
// between inputs, so what one packet changes is still there for the next.
struct World
{
    NetworkManager* managers[2] = {};
    InjectingPeer* peers[2] = {};

    // The order matters: the class is registered before a manager is produced, the peer factory is
    // set before that too, and the service addresses are filled in before either manager starts
    // up.
    World()
    {
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterNetworkManagerClass();
            }
        } networkStartup;
        RunClassStartup(networkStartup);
        // Without this the managers would get ordinary peers, and there would be no queue to
        // inject into.
        NetworkManager::SetPeerFactory(MakePeer);
        for (int i = 0; i < 2; ++i)
        {
            managers[i] = static_cast<NetworkManager*>(ProduceManagerFromCode(int(ClassID::NetworkManager)));
            // Read right after the manager is produced, since producing the next one overwrites
            // s_LastPeer. This keeps managers[i] and peers[i] a pair.
            peers[i] = s_LastPeer;
        }
        for (NetworkManager* manager : managers)
        {
            // The getters return references, so assigning through them sets the manager's own
            // addresses. Both services share one address here.
            manager->GetFacilitatorAddress() = ServiceAddress();
            manager->GetProxyAddress() = ServiceAddress();
        }
        // The slot is switched to each manager before it starts, so that code which looks the
        // manager up there finds the one at work.
        SetGameManagerAt(kNetworkManagerSlot, managers[0]);
        managers[0]->InitializeServer(4, 0, true);
        managers[0]->SetUseProxy(true);
        SetGameManagerAt(kNetworkManagerSlot, managers[1]);
        // A client whose server never answers (port 9 on loopback), with
        // punch-through on as after a connect by GUID.
        managers[1]->Connect("127.0.0.1", 9, 0, "");
        managers[1]->SetUseNat(true);
    }
};
} // namespace

// Wraps the input in one packet, queues it at the chosen manager's peer and runs a single update.
// Bit 0 of the first byte picks the manager and bit 1 the sender's port; the other bits have no
// effect. 0x03, for example, reaches the client from port 4001, and 0x00 the server from port
// 4000.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    // Built on the first call, after StartFuzzProcess, because its constructor already registers
    // classes and produces managers.
    static World s_World;
    if (size < 1)
        return 0;
    const int which = data[0] & 1;
    auto packet = std::make_unique<NetworkTransport::Packet>();
    // The packet holds its own copy of the bytes, without the selector. An input of one byte makes
    // an empty packet.
    packet->bytes.assign(data + 1, data + size);
    packet->systemAddress.address = 0x7f000001;
    packet->systemAddress.port = (data[0] & 2) ? 4001 : 4000;
    // The same GUID for both senders, so only the port tells them apart.
    packet->guid.g = 5;
    s_World.peers[which]->injected.push_back(std::move(packet));
    // The World constructor leaves the client in the slot and earlier inputs may have changed it,
    // so it is set again for each packet before the update.
    SetGameManagerAt(kNetworkManagerSlot, s_World.managers[which]);
    // The update takes the packet through the peer's Receive, so it must already be queued by now.
    s_World.managers[which]->NetworkUpdate();
    return 0;
}
