// The network layer's costs beside their floors, side by side in one run:
// - a 64-byte reliable ordered message's round trip on 127.0.0.1 through the
//   transport (two peers, each with its network thread, an echo thread that
//   polls its peer) against the same round trip over bare ENet (two hosts,
//   the echo host serviced by a thread of its own);
// - the process CPU time per packet of a one-way stream of 64-byte reliable
//   messages through each, both ends polling with 1 ms sleeps as a game's
//   frame loop would;
// - delta packing of 1,000 transforms (position, rotation, scale: ten floats
//   each) against their previous state, every value changed and none
//   changed, against a memcpy of the 40,000 bytes of floats.

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "Runtime/Network/BitstreamPacker.h"

using namespace NetworkTransport;

namespace
{
// TransportPair and EnetPair each connect a client to a server on the loopback address and then
// hand the server to a thread, while the benchmark's thread keeps the client. The echo flag picks
// the job: sending messages back for the round trips, or just counting them for the streams, whose
// senders wait on that count. The delta benchmarks are separate: StateOf makes the previous state
// that DeltaPack compares against in each pass.
const size_t kMessageBytes = 64;

// The first part of the address sits in the highest byte: 0x7f is 127, which gives 127.0.0.1.
SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.address = 0x7f000001;
    address.port = port;
    return address;
}

// Two connected transport peers; the echo thread sends back whatever id-200
// packet the server takes.
struct TransportPair
{
    std::unique_ptr<Peer> server = CreatePeer(), client = CreatePeer();
    std::atomic<bool> stop {false};
    // When false, the thread counts messages without answering. It is atomic because the benchmark
    // changes it while the thread is running.
    std::atomic<bool> echo {true};
    std::atomic<long> received {0};
    std::thread thread;
    SystemAddress serverAddress;

    TransportPair()
    {
        server->Startup(2, 1, 0, "127.0.0.1");
        server->SetMaximumIncomingConnections(1);
        client->Startup(1, 1, 0, "127.0.0.1");
        // The port is read back from the started server, so Startup has to come before this and
        // before the client connects.
        serverAddress = Loopback(server->GetInternalID().port);
        client->Connect("127.0.0.1", serverAddress.port, "", 0);
        bool up = false;
        // Polls until the acceptance arrives; packets of another kind are taken and dropped. The
        // thread starts after this, when the client is known to be connected.
        while (!up)
            if (auto packet = client->Receive())
                up = packet->bytes[0] == kIdConnectionRequestAccepted;
        thread = std::thread(
            [this]
            {
                while (!stop)
                {
                    auto packet = server->Receive();
                    if (!packet)
                    {
                        // While echoing, the thread polls without a pause so that a sleep does not
                        // add to the round trip. In the stream benchmark it sleeps, or the empty
                        // polling would dominate the CPU time.
                        if (!echo)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        continue;
                    }
                    // The transport delivers its own notices through Receive as well; they are
                    // neither counted nor echoed.
                    if (packet->bytes[0] != 200)
                        continue;
                    ++received;
                    if (echo)
                        server->Send(packet->data(), packet->length(), kHighPriority, kReliableOrdered, 0,
                                     packet->systemAddress, false);
                }
            });
    }
    ~TransportPair()
    {
        // The thread uses the server peer, so it has to be stopped and joined before the peers
        // shut down.
        stop = true;
        thread.join();
        client->Shutdown(0);
        server->Shutdown(0);
    }
};

// Two connected ENet hosts; the echo thread services the server host.
struct EnetPair
{
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* toServer = nullptr;
    std::atomic<bool> stop {false};
    std::atomic<bool> echo {true};
    std::atomic<long> received {0};
    std::thread thread;

    EnetPair()
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        // Port 0 lets the system choose a free one; ENet stores the chosen port in the host's
        // address, from which the client's target is copied below.
        address.port = 0;
        server = enet_host_create(&address, 2, 1, 0, 0);
        ENetAddress any;
        enet_address_set_host_ip(&any, "127.0.0.1");
        any.port = 0;
        client = enet_host_create(&any, 1, 1, 0, 0);
        ENetAddress target = server->address;
        enet_address_set_host_ip(&target, "127.0.0.1");
        toServer = enet_host_connect(client, &target, 1, 0);
        ENetEvent event;
        bool up = false;
        // ENet has no thread of its own, so the handshake advances only while both hosts are
        // serviced, here in turn from one thread. Afterwards the server host belongs to the echo
        // thread, as a host must not be used from two threads at once.
        while (!up)
        {
            enet_host_service(server, &event, 1);
            if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
                up = true;
        }
        thread = std::thread(
            [this]
            {
                ENetEvent event;
                while (!stop)
                {
                    // The wait of at most 1 ms also bounds how long the thread takes to notice the
                    // stop flag. Connect and disconnect events carry no packet and are skipped.
                    if (enet_host_service(server, &event, 1) <= 0 || event.type != ENET_EVENT_TYPE_RECEIVE)
                        continue;
                    ++received;
                    if (echo)
                    {
                        // The data is copied into a new packet because a queued packet belongs to
                        // ENet, while the received one has to be destroyed here whether or not it
                        // was echoed.
                        ENetPacket* back = enet_packet_create(event.packet->data, event.packet->dataLength,
                                                              ENET_PACKET_FLAG_RELIABLE);
                        enet_peer_send(event.peer, 0, back);
                        // enet_peer_send just queues the packet; the flush sends it now instead of
                        // at the next service call.
                        enet_host_flush(server);
                    }
                    enet_packet_destroy(event.packet);
                }
            });
    }
    ~EnetPair()
    {
        stop = true;
        thread.join();
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
};

void BM_RoundTripTransport(benchmark::State& state)
{
    TransportPair pair;
    std::vector<uint8_t> message(kMessageBytes, 0x5a);
    // The first byte is the message id, and both the echo thread and the loop below look for 200.
    // ENet needs no such mark, as its events tell a message from a notice.
    message[0] = 200;
    for (auto _ : state)
    {
        pair.client->Send(message.data(), message.size(), kHighPriority, kReliableOrdered, 0, pair.serverAddress,
                          false);
        // Polls without sleeping until the reply is there, so one message is under way at a time
        // and an iteration is one full round trip.
        for (;;)
            if (auto packet = pair.client->Receive())
                if (packet->bytes[0] == 200)
                    break;
    }
}
BENCHMARK(BM_RoundTripTransport)->UseRealTime();

void BM_RoundTripEnet(benchmark::State& state)
{
    EnetPair pair;
    std::vector<uint8_t> message(kMessageBytes, 0x5a);
    ENetEvent event;
    for (auto _ : state)
    {
        ENetPacket* packet = enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(pair.toServer, 0, packet);
        enet_host_flush(pair.client);
        for (;;)
        {
            if (enet_host_service(pair.client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                enet_packet_destroy(event.packet);
                break;
            }
        }
    }
}
BENCHMARK(BM_RoundTripEnet)->UseRealTime();

const long kStreamPackets = 2000;

void BM_StreamCPUTransport(benchmark::State& state)
{
    TransportPair pair;
    pair.echo = false;
    std::vector<uint8_t> message(kMessageBytes, 0x5a);
    message[0] = 200;
    for (auto _ : state)
    {
        // The count runs on across iterations, and the previous one ended when its messages had
        // arrived. A second iteration therefore starts from 2,000 and waits for 4,000.
        const long target = pair.received + kStreamPackets;
        for (long i = 0; i < kStreamPackets; ++i)
            pair.client->Send(message.data(), message.size(), kMediumPriority, kReliableOrdered, 0,
                              pair.serverAddress, false);
        while (pair.received < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.SetItemsProcessed(state.iterations() * kStreamPackets);
}
// Process CPU time includes the network and echo threads, which the CPU time of the calling thread
// would miss.
BENCHMARK(BM_StreamCPUTransport)->MeasureProcessCPUTime()->UseRealTime();

void BM_StreamCPUEnet(benchmark::State& state)
{
    EnetPair pair;
    pair.echo = false;
    std::vector<uint8_t> message(kMessageBytes, 0x5a);
    ENetEvent event;
    for (auto _ : state)
    {
        const long target = pair.received + kStreamPackets;
        for (long i = 0; i < kStreamPackets; ++i)
            enet_peer_send(pair.toServer, 0, enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
        // Servicing the client is what sends the queued packets and handles acknowledgements, so
        // this loop cannot merely sleep as the transport's does. The 1 ms wait inside the call
        // takes the place of that sleep.
        while (pair.received < target)
            enet_host_service(pair.client, &event, 1);
    }
    state.SetItemsProcessed(state.iterations() * kStreamPackets);
}
BENCHMARK(BM_StreamCPUEnet)->MeasureProcessCPUTime()->UseRealTime();

const int kTransforms = 1000;

// Three, four and three floats make 40 bytes, so 1,000 of these are the 40,000 bytes that the
// memcpy benchmark copies.
struct TransformValues
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// An offset of 1 moves each component of each position: the first goes from (0, 0, 0) to (1, 0.5,
// -1), far beyond the tolerance used when packing. Rotation and scale do not depend on the offset.
std::vector<TransformValues> Transforms(float offset)
{
    std::vector<TransformValues> transforms(kTransforms);
    for (int i = 0; i < kTransforms; ++i)
    {
        const float f = float(i) + offset;
        transforms[size_t(i)] = {Vector3f(f, f * 0.5f, -f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1, 1, 1)};
    }
    return transforms;
}

// Packs with no previous state and keeps the state bytes, not the stream. The fields go in the
// same order and with the same tolerances as in DeltaPack, so the two states line up.
std::vector<uint8_t> StateOf(const std::vector<TransformValues>& transforms)
{
    NetworkTransport::BitStream stream;
    std::vector<uint8_t> state;
    BitstreamPacker packer(stream, &state, nullptr, 0, false);
    for (TransformValues t : transforms)
    {
        packer.Serialize(t.position, 0.00001f);
        packer.Serialize(t.rotation, 0.0001f);
        packer.Serialize(t.scale, 0.00001f);
    }
    return state;
}

void DeltaPack(benchmark::State& state, float moved)
{
    const std::vector<uint8_t> previous = StateOf(Transforms(0.0f));
    std::vector<TransformValues> transforms = Transforms(moved);
    // Rotations and scales change too when moving.
    if (moved != 0.0f)
        for (TransformValues& t : transforms)
        {
            t.rotation.x = 0.5f;
            t.scale.y = 2.0f;
        }
    NetworkTransport::BitStream stream;
    std::vector<uint8_t> next;
    // The buffer is sized before timing and clear keeps its capacity, so the passes do not measure
    // it growing.
    next.reserve(previous.size());
    for (auto _ : state)
    {
        stream.Reset();
        next.clear();
        // A new packer in each pass starts comparing at the beginning of the previous state again.
        BitstreamPacker packer(stream, &next, previous.data(), previous.size(), false);
        for (TransformValues& t : transforms)
        {
            packer.Serialize(t.position, 0.00001f);
            packer.Serialize(t.rotation, 0.0001f);
            packer.Serialize(t.scale, 0.00001f);
        }
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::DoNotOptimize(next.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kTransforms * sizeof(TransformValues)));
}

void BM_DeltaPackThousandTransformsAllChanged(benchmark::State& state)
{
    DeltaPack(state, 1.0f);
}
BENCHMARK(BM_DeltaPackThousandTransformsAllChanged);

void BM_DeltaPackThousandTransformsUnchanged(benchmark::State& state)
{
    DeltaPack(state, 0.0f);
}
BENCHMARK(BM_DeltaPackThousandTransformsUnchanged);

void BM_MemcpyThousandTransforms(benchmark::State& state)
{
    const std::vector<TransformValues> transforms = Transforms(1.0f);
    std::vector<uint8_t> out(transforms.size() * sizeof(TransformValues));
    for (auto _ : state)
    {
        std::memcpy(out.data(), transforms.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler assume the copied bytes are read, so it cannot drop the copy or move
        // it out of the loop.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(out.size()));
}
BENCHMARK(BM_MemcpyThousandTransforms);
} // namespace

BENCHMARK_MAIN();
