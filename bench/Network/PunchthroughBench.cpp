// Joining a server by NAT punch-through on 127.0.0.1 against connecting to
// it directly, side by side in one run. A join: a fresh client peer starts,
// connects to the facilitator, asks it for the server's GUID, takes the
// pairing (its punch pings sent) and connects to the server's address until
// the server accepts. A direct connect: a fresh client peer starts and
// connects to the server until it accepts. The server and the facilitator
// are served by threads of their own that poll their peers as a game's frame
// loop would.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "PlatformLayers/NetworkTransport/NatPunchthrough.h"
#include "PlatformLayers/NetworkTransport/Peer.h"
#include "Runtime/Network/Tests/FacilitatorDouble.h"

using namespace NetworkTransport;

namespace
{
SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.address = 0x7f000001;
    address.port = port;
    return address;
}

// The next packet of `peer`, waiting for it.
std::unique_ptr<Packet> Next(Peer& peer)
{
    for (;;)
    {
        if (std::unique_ptr<Packet> packet = peer.Receive())
            return packet;
        std::this_thread::yield();
    }
}

struct World
{
    networktest::FacilitatorDouble facilitator;
    std::unique_ptr<Peer> server = CreatePeer();
    NatPunchthroughClient serverPunch {*server};
    NetworkGUID serverGuid;
    std::atomic<bool> stop {false};
    std::thread serverThread, facilitatorThread;

    World()
    {
        server->SetMaximumIncomingConnections(8);
        server->Startup(10, 1, 0, "127.0.0.1");
        serverGuid = server->GetMyGUID();
        serverPunch.SetFacilitator(Loopback(facilitator.port));
        server->Connect("127.0.0.1", facilitator.port, nullptr, 0);
        while (facilitator.connected.size() != 1)
        {
            facilitator.Pump();
            std::this_thread::yield();
        }
        serverThread = std::thread([this] {
            while (!stop)
            {
                // The server answers pairings with its own punch pings and
                // keeps accepting clients.
                while (std::unique_ptr<Packet> packet = server->Receive())
                    serverPunch.OnReceive(*packet);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        facilitatorThread = std::thread([this] {
            while (!stop)
            {
                facilitator.Pump();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~World()
    {
        stop = true;
        serverThread.join();
        facilitatorThread.join();
        server->Shutdown(0);
    }
    uint16_t ServerPort() const { return server->GetInternalID().port; }
};

World& TheWorld()
{
    static World s_World;
    return s_World;
}

bool WaitAccepted(Peer& client, const SystemAddress& from)
{
    for (;;)
    {
        std::unique_ptr<Packet> packet = Next(client);
        if (packet->bytes[0] == kIdConnectionRequestAccepted && packet->systemAddress == from)
            return true;
        if (packet->bytes[0] == kIdConnectionAttemptFailed)
            return false;
    }
}

void BM_DirectConnect(benchmark::State& state)
{
    World& world = TheWorld();
    const SystemAddress server = Loopback(world.ServerPort());
    for (auto _ : state)
    {
        std::unique_ptr<Peer> client = CreatePeer();
        client->Startup(2, 1, 0, "127.0.0.1");
        client->Connect("127.0.0.1", server.port, nullptr, 0);
        if (!WaitAccepted(*client, server))
            state.SkipWithError("the server did not accept");
        // Leaving is not part of joining; it waits for the notices to go so
        // that the server's slots come free.
        state.PauseTiming();
        client->Shutdown(100);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectConnect)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PunchthroughJoin(benchmark::State& state)
{
    World& world = TheWorld();
    const SystemAddress facilitator = Loopback(world.facilitator.port);
    for (auto _ : state)
    {
        std::unique_ptr<Peer> client = CreatePeer();
        NatPunchthroughClient punch(*client);
        client->Startup(2, 1, 0, "127.0.0.1");
        client->Connect("127.0.0.1", facilitator.port, nullptr, 0);
        if (!WaitAccepted(*client, facilitator))
            state.SkipWithError("the facilitator did not accept");
        punch.OpenNAT(world.serverGuid, facilitator);
        SystemAddress server;
        while (server.IsUnassigned())
        {
            std::unique_ptr<Packet> packet = Next(*client);
            if (punch.OnReceive(*packet) && packet->bytes[0] == kIdNatPunchthroughSucceeded)
                server = packet->systemAddress;
        }
        client->Connect(server.ToString(false).c_str(), server.port, nullptr, 0);
        if (!WaitAccepted(*client, server))
            state.SkipWithError("the server did not accept");
        state.PauseTiming();
        client->Shutdown(100);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PunchthroughJoin)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
