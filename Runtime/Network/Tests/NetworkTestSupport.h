/*
 * Sets up and drives the network managers of one test. SetUp installs the hooks (log listener,
 * peer factory, clock, input, message handlers) before any manager exists; MakeSide then creates a
 * manager and pairs it with the peer the factory made for it. Pumping a side first makes it
 * current, so whatever its update logs or raises is filed under its name in lists shared by the
 * whole process. Tests read those lists through EventsOf, Logged and LogCount, or look at the
 * peer's own records. TearDown deletes the managers first and removes the hooks afterwards.
 */
#pragma once

// The network manager tests' world: the engine's classes with the network
// manager's, managers whose transport peers are wrapped in a recording
// decorator (what each manager took from its peer, what it sent, packets a
// test injects), a probe component that records the network events, the log
// recorded line by line, and a clock the test moves. Several managers live in
// one process; Pump puts a manager in slot 13 (where the events' and log
// lines' side is read from) and runs its frame update.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PlatformLayers/NetworkTransport/Peer.h"
#include "PlatformLayers/NetworkTransport/StringCompressor.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Network/NetworkManager.h"

namespace networktest
{
using NetworkTransport::BitStream;
using NetworkTransport::Packet;
using NetworkTransport::SystemAddress;

// The side whose update runs (events and log lines are tagged with it).
inline std::string& CurrentSide()
{
    // A static local of an inline function is one object for the whole program, so every source
    // file that includes this header sees the same side, events, log lines and peers.
    static std::string s_Side;
    return s_Side;
}

struct Event
{
    std::string side;
    std::string message;
    int value;
};
inline std::vector<Event>& Events()
{
    static std::vector<Event> s_Events;
    return s_Events;
}

// Guards LogLines. It is not recursive, so nothing that logs may run while it is held: RecordLog
// would try to take it again on the same thread.
inline std::mutex& LogMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}
inline std::vector<std::pair<std::string, std::string>>& LogLines()
{
    static std::vector<std::pair<std::string, std::string>> s_Lines;
    return s_Lines;
}
inline bool RecordLog(int, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    // Trailing newlines go, so that Logged can compare whole lines: "text\n" is stored as "text".
    // Newlines inside the text stay.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::lock_guard<std::mutex> lock(LogMutex());
    LogLines().push_back({CurrentSide(), text});
    return true;
}

// A peer that forwards to the transport's own and records.
class RecordingPeer : public NetworkTransport::Peer
{
public:
    // The inner peer comes straight from CreatePeer and not through the manager's factory, so a
    // recorder wraps a transport peer and never another recorder.
    RecordingPeer() : inner(NetworkTransport::CreatePeer()) {}
    using NetworkTransport::Peer::Send;

    std::unique_ptr<NetworkTransport::Peer> inner;
    std::vector<uint8_t> receivedIDs; // first byte of each packet handed to the manager
    // One entry for each call to Send, with a broadcast counted once however many peers it
    // reaches. RPC calls are not in here, because the inner peer sends those itself.
    std::vector<std::vector<uint8_t>> sent;
    std::deque<std::unique_ptr<Packet>> injected;

    // Queues a packet as if it had arrived from the given sender. Nothing crosses the network, so
    // the sender may be an address with no connection. The manager gets it at a later Receive.
    void Inject(const std::vector<uint8_t>& bytes, const SystemAddress& sender)
    {
        auto packet = std::make_unique<Packet>();
        packet->bytes = bytes;
        packet->systemAddress = sender;
        // The same guid for every injected packet, so only the system address tells injected
        // senders apart.
        packet->guid.g = 99;
        injected.push_back(std::move(packet));
    }

    NetworkTransport::StartupResult Startup(unsigned maxConnections, unsigned threadSleepMs, uint16_t port,
                                            const char* bindAddress) override
    {
        return inner->Startup(maxConnections, threadSleepMs, port, bindAddress);
    }
    void Shutdown(unsigned blockMs, uint8_t channel, NetworkTransport::Priority priority) override
    {
        inner->Shutdown(blockMs, channel, priority);
    }
    bool IsActive() const override { return inner->IsActive(); }
    void SetMaximumIncomingConnections(unsigned count) override { inner->SetMaximumIncomingConnections(count); }
    unsigned GetMaximumIncomingConnections() const override { return inner->GetMaximumIncomingConnections(); }
    void SetIncomingPassword(const char* data, size_t length) override { inner->SetIncomingPassword(data, length); }
    std::string GetIncomingPassword() const override { return inner->GetIncomingPassword(); }
    NetworkTransport::ConnectResult Connect(const char* host, uint16_t port, const char* password,
                                            size_t passwordLength, unsigned attempts, unsigned intervalMs) override
    {
        return inner->Connect(host, port, password, passwordLength, attempts, intervalMs);
    }
    void CloseConnection(const SystemAddress& target, bool notify, uint8_t channel,
                         NetworkTransport::Priority priority) override
    {
        inner->CloseConnection(target, notify, channel, priority);
    }
    NetworkTransport::ConnectionState GetConnectionState(const SystemAddress& target) const override
    {
        return inner->GetConnectionState(target);
    }
    unsigned NumberOfConnections() const override { return inner->NumberOfConnections(); }
    std::vector<SystemAddress> GetConnectionList() const override { return inner->GetConnectionList(); }
    bool Send(const uint8_t* data, size_t length, NetworkTransport::Priority priority,
              NetworkTransport::Reliability reliability, uint8_t channel, const SystemAddress& target,
              bool broadcast) override
    {
        // The bytes are copied before forwarding and whatever the inner peer returns, so a send
        // that fails is recorded too.
        sent.emplace_back(data, data + length);
        return inner->Send(data, length, priority, reliability, channel, target, broadcast);
    }
    std::unique_ptr<Packet> Receive() override
    {
        std::unique_ptr<Packet> packet;
        // Injected packets go ahead of real ones. With two queued, the first two calls return them
        // in the order of injection, and the third asks the inner peer.
        if (!injected.empty())
        {
            packet = std::move(injected.front());
            injected.pop_front();
        }
        else
            packet = inner->Receive();
        // Receive may return null or a packet without bytes. Neither has a first byte to read, so
        // neither adds an ID.
        if (packet && !packet->bytes.empty())
            receivedIDs.push_back(packet->bytes[0]);
        return packet;
    }
    bool Ping(const char* host, uint16_t port) override { return inner->Ping(host, port); }
    int GetLastPing(const SystemAddress& target) const override { return inner->GetLastPing(target); }
    SystemAddress GetInternalID() const override { return inner->GetInternalID(); }
    SystemAddress GetExternalID(const SystemAddress& target) const override { return inner->GetExternalID(target); }
    NetworkTransport::NetworkGUID GetMyGUID() const override { return inner->GetMyGUID(); }
    NetworkTransport::NetworkGUID GetGuidFromSystemAddress(const SystemAddress& address) const override
    {
        return inner->GetGuidFromSystemAddress(address);
    }
    bool InitializeSecurity() override { return inner->InitializeSecurity(); }
    void DisableSecurity() override { inner->DisableSecurity(); }
    bool IsSecurityInitialized() const override { return inner->IsSecurityInitialized(); }
    void SetTimeoutTime(unsigned ms, const SystemAddress& target) override { inner->SetTimeoutTime(ms, target); }
    void RegisterRPC(const char* name, NetworkTransport::RPCHandler handler, void* userData) override
    {
        inner->RegisterRPC(name, handler, userData);
    }
    void UnregisterRPC(const char* name) override { inner->UnregisterRPC(name); }
    bool RPC(const char* name, const BitStream* arguments, NetworkTransport::Priority priority,
             NetworkTransport::Reliability reliability, uint8_t channel, const SystemAddress& target, bool broadcast,
             uint64_t timestamp, const BitStream* relayHeader) override
    {
        return inner->RPC(name, arguments, priority, reliability, channel, target, broadcast, timestamp, relayHeader);
    }
    std::string HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender) override
    {
        return inner->HandleRPCPacket(data, length, sender);
    }
    uint64_t GetTime() const override { return inner->GetTime(); }
};

inline std::vector<RecordingPeer*>& MadePeers()
{
    static std::vector<RecordingPeer*> s_Peers;
    return s_Peers;
}
// The raw pointer is noted before ownership passes to the caller. The newest peer is therefore the
// last in MadePeers, which MakeSide relies on; the list owns nothing.
inline std::unique_ptr<NetworkTransport::Peer> MakeRecordingPeer()
{
    auto peer = std::make_unique<RecordingPeer>();
    MadePeers().push_back(peer.get());
    return peer;
}

// Engine time stands still until a test raises seconds. PumpUntil measures its limit on the real
// steady clock instead, so it ends even when this one never moves.
class TestClock : public TimeInterface
{
public:
    double GetRealtimeSinceStartup() override { return seconds; }
    double seconds = 0.0;
};

class QuitInput : public InputInterface
{
public:
    bool IsQuitRequested() const override { return quit; }
    bool quit = false;
};

// The probe component: class 17 (a placeholder Component) receiving the six
// network events.
constexpr int kProbeClassID = 17;
// One probe receives the events of all managers and the receiving object is ignored, so the side
// comes from CurrentSide alone: an event raised while the wrong side is current is filed under
// that side.
inline void RecordEvent(Object*, int messageID, MessageData& data)
{
    Events().push_back({CurrentSide(), GetMessageHandler().GetMessageName(messageID), int(data.value)});
}

// A network view of the tests: counts its sends, records its receptions.
class TestView : public NetworkStateView
{
public:
    NetworkViewID viewID;
    int group = 0;
    SystemAddress owner;
    int sends = 0;
    std::vector<NetworkMessageInfo> received;
    std::vector<int> receivedIDs;
    std::vector<std::pair<int, bool>> indices;
    int resets = 0;

    NetworkViewID GetViewID() const override { return viewID; }
    int GetGroup() const override { return group; }
    SystemAddress GetOwnerAddress() const override { return owner; }
    void SendState(const SystemAddress&, bool) override { ++sends; }
    // The stream is left unread. Both lists grow together, so received[i] and receivedIDs[i]
    // describe the same packet.
    void UnpackState(BitStream&, const NetworkMessageInfo& info, int messageID) override
    {
        received.push_back(info);
        receivedIDs.push_back(messageID);
    }
    void OnPlayerIndexTaken(int index, bool reused) override { indices.push_back({index, reused}); }
    void ResetAfterDisconnect() override { ++resets; }
};

struct Side
{
    std::string name;
    NetworkManager* manager = nullptr;
    RecordingPeer* peer = nullptr;
};

class NetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        {
            std::lock_guard<std::mutex> lock(LogMutex());
            LogLines().clear();
        }
        Events().clear();
        MadePeers().clear();
        // Added after the lists are cleared and before class startup, so lines logged during
        // startup count in LogCount. They carry an empty side, since no side is current yet.
        AddLogListener(RecordLog);
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterNetworkManagerClass();
            }
            void AfterInitializeClasses() override
            {
                // RecordEvent serves all of these and tells them apart by messageID. A message
                // missing from this list leaves nothing in Events.
                for (const MessageIdentifier* message : {&kServerInitialized, &kPlayerConnected, &kConnectedToServer,
                                                         &kPlayerDisconnected, &kDisconnectedFromServer,
                                                         &kFailedToConnect, &kMasterServerEvent,
                                                         &kFailedToConnectToMasterServer,
                                                         &kDisconnectedFromMasterServer})
                    RegisterMessageHandler(kProbeClassID, *message, RecordEvent, message->parameterKind);
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup;
        RunClassStartup(startup);
        SetTimeInterface(&clock);
        SetInputInterface(&input);
        // Must be set before the first MakeSide, which takes the last entry of MadePeers and would
        // otherwise find the list empty.
        NetworkManager::SetPeerFactory(MakeRecordingPeer);
        Kavio::GameObject* probe = CreateGameObject("Probe", "Transform", nullptr);
        AddComponent(*probe, kProbeClassID);
    }
    void TearDown() override
    {
        for (Side* side : sides)
        {
            // The slot may still hold the manager about to be deleted, so it is emptied first. The
            // factory, clock, input and log listener stay in place until all managers are gone.
            SetGameManagerAt(kNetworkManagerSlot, nullptr);
            Object::Delete(side->manager);
        }
        sides.clear();
        NetworkManager::SetPeerFactory(nullptr);
        // The clock and input are members of this fixture and die with it, so the engine must not
        // keep pointers to them.
        SetTimeInterface(nullptr);
        SetInputInterface(nullptr);
        ReleaseLogListeners();
        ResetEngineStateForTests();
        CurrentSide().clear();
    }

    // Does not make the new side current; call Use, or a helper that does, before acting on it.
    // Each Side has its own allocation, so the returned reference stays valid when later sides are
    // added.
    Side& MakeSide(const std::string& name)
    {
        auto side = std::make_unique<Side>();
        side->name = name;
        side->manager = static_cast<NetworkManager*>(ProduceManagerFromCode(int(ClassID::NetworkManager)));
        side->peer = MadePeers().back();
        owned.push_back(std::move(side));
        sides.push_back(owned.back().get());
        return *owned.back();
    }
    // Call this before acting on a manager directly. Pumping all sides leaves the last one
    // current: after a pass over server and client, the client is in the slot.
    void Use(Side& side)
    {
        SetGameManagerAt(kNetworkManagerSlot, side.manager);
        CurrentSide() = side.name;
    }
    void Pump(Side& side)
    {
        Use(side);
        side.manager->NetworkUpdate();
    }
    // Pumps every side until the condition holds (true) or the time is up.
    template <class Condition>
    bool PumpUntil(Condition condition, int milliseconds = 3000)
    {
        // A limit of 0 returns false without pumping or testing the condition.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            // Sides update in the order they were made, and the condition is tested after the
            // whole pass, so it sees them all updated.
            for (Side* side : sides)
                Pump(*side);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A server on a kernel-chosen port and a client connected to it.
    uint16_t StartServer(Side& server, int connections = 4)
    {
        Use(server);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // failure the port is still read and returned.
        EXPECT_EQ(server.manager->InitializeServer(connections, 0, false), 0);
        return uint16_t(server.manager->GetLocalPort());
    }
    bool ConnectClient(Side& client, Side& server, uint16_t port, const std::string& password = "")
    {
        Use(client);
        // The count taken beforehand makes a second client wait for its own arrival: with one
        // player already there, the server must reach two. Both ends have to agree before this
        // returns true.
        const size_t before = server.manager->GetPlayers().size();
        if (client.manager->Connect("127.0.0.1", port, 0, password) != 0)
            return false;
        return PumpUntil([&] { return client.manager->IsClient() && server.manager->GetPlayers().size() > before; });
    }

    std::vector<std::string> EventsOf(const std::string& side) const
    {
        std::vector<std::string> out;
        for (const Event& event : Events())
            if (event.side == side)
                out.push_back(event.message + " " + std::to_string(event.value));
        return out;
    }
    // The whole line must match, not a part of it, and the side must be the one that was current
    // when it was logged.
    bool Logged(const std::string& side, const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        for (const auto& [lineSide, line] : LogLines())
            if (lineSide == side && line == text)
                return true;
        return false;
    }
    size_t LogCount() const
    {
        std::lock_guard<std::mutex> lock(LogMutex());
        return LogLines().size();
    }
    static SystemAddress Loopback(uint16_t port)
    {
        SystemAddress address;
        address.address = 0x7f000001;
        address.port = port;
        return address;
    }

    TestClock clock;
    QuitInput input;
    std::vector<std::unique_ptr<Side>> owned;
    // The order here is the pumping order. TearDown also deletes managers through this list, so a
    // side taken out of it is neither pumped nor has its manager deleted.
    std::vector<Side*> sides;
};
} // namespace networktest
