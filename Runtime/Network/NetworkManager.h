#pragma once

// NetworkManager (class 149, GlobalGameManager, manager slot 13, read from
// "mainData"): the game network layer's peer. It owns one transport peer
// (PlatformLayers/NetworkTransport), makes the program a server, a client or
// neither, keeps the list of connected players, pumps and dispatches the
// received packets once per frame (NetworkUpdate), sends the network views'
// state at the send rate, allocates view ids in batches and raises the
// network events ("OnServerInitialized", "OnPlayerConnected",
// "OnConnectedToServer", "OnPlayerDisconnected", "OnDisconnectedFromServer",
// "OnFailedToConnect") to every active game object.
//
// Engine messages on the wire (after the library's ids): 129 the server's
// initialisation reply [129][uint32 1][server player][client player][batch
// size][n][n batch numbers], 131 the client's initialisation [131][uint32 1];
// every uint32 most significant byte first. The two view-id batch calls
// "__RPCRequestViewIDBatch" (client to server, no arguments) and
// "__RPCReceiveViewIDBatch" ([uint32 batch]) go through the transport's
// calls by name.
//
// Received counts are bounded by what the packet holds and by the ids the
// compact view-id form can carry; a reply or batch answer that passes them,
// or a batch answer from anyone but the server (or unasked for), is refused
// with a log line. Player and event callbacks may change the player list:
// entries are looked up again after every event.
//
// Stored fields, in order: the GlobalGameManager base, "m_DebugLevel" (int),
// "m_Sendrate" (float), "m_AssetToPrefab" (map of asset GUID, "data[0]" to
// "data[3]", to PPtr<Kavio::GameObject>).
//
// Main thread only; the transport's network thread stays behind its peer.

#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "PlatformLayers/NetworkTransport/NatPunchthrough.h"
#include "PlatformLayers/NetworkTransport/Peer.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkStateView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct MessageIdentifier;
class NetworkView;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

// Asset GUIDs as the prefab map stores them ("GUID": four "unsigned int").
inline bool operator<(const KavioGUID& a, const KavioGUID& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.data[i] != b.data[i])
            return a.data[i] < b.data[i];
    return false;
}

template <>
struct SerializeTraits<KavioGUID>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    static void Transfer(KavioGUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// The "NetworkConnectionError" values; the positive ones are the library's
// message ids of the same events.
enum NetworkConnectionError
{
    kNetworkNoError = 0,
    kNetworkCreateSocketOrThreadFailure = -2,
    kNetworkIncorrectParameters = -3,
    kNetworkEmptyConnectTarget = -4,
    kNetworkInternalDirectConnectFailed = -5,
    kNetworkConnectionFailed = 15,
    kNetworkAlreadyConnectedToAnotherServer = 16,
    kNetworkTooManyConnectedPlayers = 18,
    kNetworkRSAPublicKeyMismatch = 21,
    kNetworkConnectionBanned = 22,
    kNetworkInvalidPassword = 23,
    kNetworkNATTargetNotConnected = 69,
    kNetworkNATTargetConnectionLost = 71,
    kNetworkNATPunchthroughFailed = 73,
};

// The engine's message ids (above the library's).
enum NetworkMessageID : uint8_t
{
    kNetworkStateUpdate = 127,
    kNetworkInitialState = 128,
    kNetworkServerInitReply = 129,
    kNetworkRemoveRPCs = 130,
    kNetworkClientInit = 131,
};

// One connected remote peer (on a client the only entry is the server).
struct NetworkPlayerEntry
{
    int playerID = -1;
    int playerIndex = -1;
    NetworkTransport::SystemAddress address;
    uint32_t receivingGroups = 0xffffffffu;
    uint32_t sendingGroups = 0xffffffffu;
    bool disconnected = false;
    bool proxied = false;
    std::string guid;
};

// A call the server keeps for players that join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int playerID = -1;
    int group = 0;
    NetworkTransport::BitStream arguments;
};

class NetworkManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::NetworkManager;
    static const char* GetClassStringStatic() { return "NetworkManager"; }
    static const char* GetTypeString() { return "NetworkManager"; }

    // The default ports of the remote services (their addresses are unset
    // until resolved; the host names are settings of the services' code).
    static const uint16_t kFacilitatorPort = 50005;
    static const uint16_t kConnectionTesterPort = 10737;
    static const uint16_t kProxyPort = 10746;

    NetworkManager(MemoryLabel label, ObjectCreationMode creationMode);
    ~NetworkManager() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    // Rebuilds the prefab-to-GUID map from the stored map.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;

    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The frame routine's network stage: takes and dispatches the packets,
    // then sends the views' state when due.
    void NetworkUpdate() override;
    // The quit procedure's reset (only while the quit is still requested).
    void NetworkOnApplicationQuit() override { ResetOnQuit(); }
    void ResetOnQuit();

    // ---- starting and stopping (connection error values) ------------------
    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& ip, int remotePort, int localPort, const std::string& password);
    int ConnectToIPs(const std::vector<std::string>& ips, int remotePort, int localPort, const std::string& password);
    // Connects to the server of `guid` through the NAT facilitator: both
    // are paired by it, punch their routers open and the connection follows
    // as a direct one (the facilitator's answers 69, 71, 73 raise
    // "OnFailedToConnect" with their ids).
    int ConnectToGuid(const NetworkTransport::NetworkGUID& guid, int localPort, const std::string& password);
    void Disconnect(int timeoutMs, bool resetSecurity);
    void CloseConnection(int playerID, bool notify);
    void InitializeSecurity();

    // ---- players ------------------------------------------------------------
    NetworkTransport::SystemAddress GetPlayerAddress(int playerID) const;
    int GetPlayerID(const NetworkTransport::SystemAddress& address) const;
    NetworkPlayerEntry* FindPlayer(int playerID);
    const std::vector<NetworkPlayerEntry>& GetPlayers() const { return m_Players; }
    bool IsPlayerSendingEnabled(const NetworkTransport::SystemAddress& address, int group) const;
    bool IsPlayerReceivingEnabled(const NetworkTransport::SystemAddress& address, int group) const;
    bool IsSendingGroupEnabled(int group) const;
    bool HasIncomingPassword() const;
    // Sends the event to every active game object, with an int parameter
    // unless the message takes none.
    void SendNetworkEvent(const MessageIdentifier& message, int value = 0);
    NetworkTransport::SystemAddress GetOwnAddress() const;
    const NetworkTransport::SystemAddress& GetServerAddress() const { return m_ServerAddress; }

    // ---- settings and queries ----------------------------------------------
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    int GetOwnPlayerID() const { return m_PlayerID; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    int GetMaxConnections() const { return m_MaxConnections; }
    // -1 stands for the number of players in the list; the value is stored
    // and given to the transport as its incoming limit.
    void SetMaxConnections(int connections);
    std::string GetIncomingPassword() const;
    void SetIncomingPassword(const std::string& password);
    std::vector<int> GetConnections() const;
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    // The transport's clock in seconds.
    double GetTime() const;
    // The last round trip to the player in ms; -1 without a connection.
    int GetPing(int playerID) const;
    void SetSendingEnabled(int group, bool enabled);
    void SetSendingEnabled(int playerID, int group, bool enabled);
    void SetReceivingEnabled(int playerID, int group, bool enabled);
    uint32_t GetGlobalSendingGroups() const { return m_SendingGroups; }
    std::string GetIPAddress(int playerID) const;
    int GetPort(int playerID) const;
    std::string GetGUID(int playerID) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    std::string GetLocalGUID() const;
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int minimum);

    // The remote services' addresses, unset (address 0) until resolved, with
    // their default ports; the services' code resolves and uses them.
    NetworkTransport::SystemAddress& GetFacilitatorAddress() { return m_FacilitatorAddress; }
    NetworkTransport::SystemAddress& GetConnectionTesterAddress() { return m_ConnectionTesterAddress; }
    NetworkTransport::SystemAddress& GetProxyAddress() { return m_ProxyAddress; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // The facilitator's address as text with its port ("a.b.c.d:port").
    std::string GetFacilitatorIPText() const { return m_FacilitatorAddress.ToString(true); }
    // A redirect of the master server moves the facilitator: the old one is
    // left, and the new one connected when the old one was.
    void SwitchFacilitator(const NetworkTransport::SystemAddress& address);
    // The master server's old address, whose disconnection a server ignores.
    void SetMasterServerPreviousAddress(const NetworkTransport::SystemAddress& address)
    {
        m_MasterServerPreviousAddress = address;
    }
    const NetworkTransport::SystemAddress& GetPreviousFacilitatorAddress() const { return m_PreviousFacilitator; }

    // NAT punch-through: on exactly while use NAT is set (a server keeps a
    // connection to the facilitator, a client reaches servers by GUID).
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool useNat);
    const NetworkTransport::NetworkGUID& GetTargetGUID() const { return m_TargetGUID; }
    // The relay proxy's settings.
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    // Sends a game packet or a call to a player (on a server) or to the
    // server (on a client), through the relay proxy when that is the way
    // there: a proxied player's go to the proxy behind 134 and the player's
    // address, a proxied client's behind 133. False when nothing was sent.
    bool SendGamePacket(const NetworkTransport::BitStream& stream, NetworkTransport::Reliability reliability,
                        const NetworkTransport::SystemAddress& target);
    bool SendGameRPC(const std::string& name, const NetworkTransport::BitStream* arguments,
                     const NetworkTransport::SystemAddress& target, uint64_t timestamp);
    // A remote service's address: true when it is set; an unset one (its
    // host name is a setting left empty here) reports `error`.
    bool ResolveAddress(const NetworkTransport::SystemAddress& address, const char* error) const;

    // The ping worker: pings queue here and start one per idle frame.
    void QueuePing(Ping* ping) { m_PingWorker.QueuePing(ping); }
    PingWorker& GetPingWorker() { return m_PingWorker; }

    // The connection tester (created on first use): a stored final status
    // is returned until a forced test; the frame update stores the tester's.
    int TestConnection(bool natTest, bool force);
    void SetConnectionTesterAddress(const NetworkTransport::SystemAddress& address);
    // The tester's seconds clock (tests move their own; null: the system's).
    static void SetServiceClock(ConnectionTester::Clock clock);

    // ---- view ids and views ---------------------------------------------------
    NetworkViewID AllocateViewID();
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    int FindOwner(const NetworkViewID& viewID) const { return m_Allocator.FindOwner(viewID); }
    // Searches the synchronised views, then the others; a miss is reported.
    NetworkStateView* FindView(const NetworkViewID& viewID);
    // A view joins (or leaves) the synchronised or the unsynchronised list,
    // and the list of all views.
    void AddView(NetworkStateView* view, bool synchronised);
    void RemoveView(NetworkStateView* view);
    void AddToAllViews(NetworkStateView* view);
    void RemoveFromAllViews(NetworkStateView* view);
    const std::vector<NetworkStateView*>& GetAllViews() const { return m_AllViews; }

    // ---- remote procedure calls ---------------------------------------------------
    // Mode: bits 0-1 the target (0 the server, 1 everyone else, 2 everyone, 3
    // one player), bit 2 buffered. The argument stream is [compact view id]
    // [3-bit mode][target 3: relay bit, with 1 the uint32 target player]
    // [arguments]. Every call goes high priority, reliable ordered, channel 0.
    enum
    {
        kRPCServer = 0,
        kRPCOthers = 1,
        kRPCAll = 2,
        kRPCPlayer = 3,
        kRPCBuffered = 4,
    };
    // The calls a server keeps for one player, and the view-id batches it
    // hands one client; more are refused with a log line.
    static const size_t kMaxBufferedCallsPerPlayer = 4096;
    static const int kMaxBatchesPerPlayer = 1024;

    // Registers a script method's name with the transport (once).
    void RegisterRPC(const std::string& name);
    void SendRPCMode(const std::string& name, int mode, const NetworkTransport::BitStream& stream,
                     const NetworkViewID& viewID, int group);
    void SendRPCToAllExcept(const std::string& name, const NetworkTransport::BitStream& stream,
                            const NetworkTransport::SystemAddress& excluded, uint64_t timestamp, int group);
    void SendRPCToPlayer(const std::string& name, const NetworkPlayerEntry& player,
                         const NetworkTransport::BitStream& stream, int group);
    void RelayRPCToPlayer(const std::string& name, const NetworkTransport::BitStream& stream, int playerID,
                          uint64_t timestamp);
    // A received call (the transport's handler): relays, buffers and runs it.
    void ReceiveRPC(const std::string& name, const NetworkTransport::BitStream& stream,
                    const NetworkTransport::SystemAddress& sender, uint64_t timestamp);
    // Runs a call on the scripts of the view's game object (the stream at the
    // first argument); false when no script ran it.
    bool InvokeRPC(NetworkStateView& view, const std::string& name, NetworkTransport::BitStream& arguments,
                   const NetworkMessageInfo& info);
    // Empties the buffer of the calls matching all three (player -1 and the
    // unassigned view id match all); a client asks the server (130).
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);

    // Who runs arriving calls on a game object's scripts (the scripting
    // layer's; null: nobody, every call is reported as not found).
    typedef bool (*RPCInvoker)(Kavio::GameObject& gameObject, const std::string& name,
                               NetworkTransport::BitStream& arguments, const NetworkMessageInfo& info);
    static void SetRPCInvoker(RPCInvoker invoker);
    // The script methods' call names known so far: a manager made later
    // registers them all.
    static void SetKnownRPCNames(const std::vector<std::string>* names);

    // ---- network instantiate and destroy ------------------------------------------
    static constexpr const char* kInstantiateRPC = "__RPCNetworkInstantiate";
    static constexpr const char* kDestroyRPC = "__RPCNetworkDestroy";
    struct InstantiateArguments
    {
        int32_t group = 0;
        KavioGUID guid {};
        int componentIndex = 255;
        Vector3f position;
        Quaternionf rotation;
        std::vector<NetworkViewID> viewIDs;
    };
    // Reads an instantiate call's arguments; false for a broken stream (a
    // view id count beyond the bits left among them).
    static bool ReadInstantiate(NetworkTransport::BitStream& stream, InstantiateArguments& out);
    // The network views of a hierarchy: depth first, a game object's own in
    // component order, then its children's.
    static std::vector<NetworkView*> GetNetworkViewsInOrder(Kavio::GameObject& gameObject);
    // Clones the prefab (a game object or one of its components) on every
    // peer with freshly allocated view ids; the clone here, or null.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* InstantiateFromStream(NetworkTransport::BitStream& stream, const NetworkTransport::SystemAddress& sender,
                                  uint64_t timestamp);
    void DestroyView(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int playerID);
    // Calls OnNetworkInstantiate on the clone's scripts (the scripting
    // layer's; null: nothing is called).
    typedef void (*InstantiateNotifier)(Kavio::GameObject& clone, const NetworkMessageInfo& info);
    static void SetInstantiateNotifier(InstantiateNotifier notifier);

    // ---- the RPC buffer ---------------------------------------------------------
    // False (refused, logged) when the player's share of the buffer is full.
    bool AddRPCToBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                        const NetworkTransport::BitStream& arguments);
    // Every buffered call to a new player, with the current time.
    void SendBufferedRPCs(const NetworkPlayerEntry& player);
    const std::vector<std::unique_ptr<BufferedRPC>>& GetRPCBuffer() const { return m_RPCBuffer; }

    // ---- the prefab map ---------------------------------------------------------
    std::map<KavioGUID, PPtr<Kavio::GameObject>>& GetAssetToPrefab() { return m_AssetToPrefab; }
    const std::map<int, KavioGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    NetworkTransport::Peer& GetPeer() { return *m_Peer; }
    // The packet being dispatched (null between packets).
    const NetworkTransport::Packet* GetCurrentPacket() const { return m_CurrentPacket; }

    // Where new managers get their peer (tests wrap the real one); null
    // restores the transport's own.
    typedef std::unique_ptr<NetworkTransport::Peer> (*PeerFactory)();
    static void SetPeerFactory(PeerFactory factory);

private:
    void ProcessPacket(NetworkTransport::Packet& packet);
    int ConnectCore(const std::string& ip, int port, const std::string& password);
    void SendClientInit(const NetworkTransport::SystemAddress& server);
    void ReceiveClientInit(NetworkTransport::Packet& packet, bool proxied = false);
    void ReceiveServerInitReply(NetworkTransport::Packet& packet);
    void ReceiveStateUpdate(NetworkTransport::Packet& packet);
    // The relay proxy's answer to the server's relay request, and a client's
    // packet relayed by the proxy (135), dispatched by its inner id.
    void ReceiveProxyInitReply(NetworkTransport::Packet& packet);
    void ReceiveRelayedPacket(NetworkTransport::Packet& packet);
    void HandleDisconnection(NetworkTransport::Packet& packet, int id);
    void ConnectedToFacilitator(const NetworkTransport::Packet& packet);
    void ConnectedToProxy(const NetworkTransport::Packet& packet);
    bool ConnectToProxy();
    bool IsProxy(const NetworkTransport::SystemAddress& address) const;
    bool RelayHeader(const NetworkTransport::SystemAddress& target, NetworkTransport::BitStream& header) const;
    void ReceivePunchthroughResult(NetworkTransport::Packet& packet, int id);
    bool ConnectToFacilitator();
    bool IsFacilitator(const NetworkTransport::SystemAddress& address) const;
    void RemovePlayer(const NetworkTransport::SystemAddress& address);
    void FailedToConnect(int error);
    int TakePlayerIndex();
    void SendStates();
    double RealTime() const;
    const NetworkPlayerEntry* FindPlayerByAddress(const NetworkTransport::SystemAddress& address) const;

    void ReceiveRemoveRPCs(NetworkTransport::Packet& packet);
    void RegisterKnownRPCs();
    void RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask, int onlyPlayer);
    static void ReceiveRPCCall(const NetworkTransport::RPCParameters& parameters);
    static void ReceiveInstantiateCall(const NetworkTransport::RPCParameters& parameters);
    static void ReceiveDestroyCall(const NetworkTransport::RPCParameters& parameters);
    static void RequestViewIDBatch(const NetworkTransport::RPCParameters& parameters);
    static void ReceiveViewIDBatch(const NetworkTransport::RPCParameters& parameters);

    // Stored.
    int m_DebugLevel = 0;
    float m_Sendrate = 15.0f;
    std::map<KavioGUID, PPtr<Kavio::GameObject>> m_AssetToPrefab;

    bool m_MessageQueueRunning = true;
    double m_LastSendTime = -1.0;
    int m_PeerType = kNetworkDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<NetworkTransport::Peer> m_Peer;
    NetworkTransport::Packet* m_CurrentPacket = nullptr;
    int m_LevelPrefix = 0;
    NetworkTransport::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<std::unique_ptr<BufferedRPC>> m_RPCBuffer;
    std::vector<NetworkStateView*> m_SynchronisedViews;
    std::vector<NetworkStateView*> m_UnsynchronisedViews;
    std::vector<NetworkStateView*> m_AllViews;
    bool m_Sending = false;
    size_t m_SendCursor = 0;
    std::vector<NetworkPlayerEntry> m_Players;
    uint32_t m_SendingGroups = 0;
    NetworkViewIDAllocator m_Allocator;
    bool m_NATTargetWait = false;
    double m_NATTargetWaitStart = 0.0;
    std::vector<bool> m_UsedPlayerIndices;
    int m_MaxConnections = 0;
    NetworkTransport::SystemAddress m_FacilitatorAddress;
    NetworkTransport::SystemAddress m_ConnectionTesterAddress;
    NetworkTransport::SystemAddress m_ProxyAddress;
    PingWorker m_PingWorker;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTesterStatus = -1;
    uint16_t m_RelayPort = 0;
    NetworkTransport::SystemAddress m_PreviousFacilitator;
    NetworkTransport::SystemAddress m_MasterServerPreviousAddress;
    std::map<int, KavioGUID> m_PrefabToAsset;
    std::set<std::string> m_RegisteredRPCs;
    bool m_UseNat = false;
    std::unique_ptr<NetworkTransport::NatPunchthroughClient> m_Punchthrough;
    NetworkTransport::NetworkGUID m_TargetGUID;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
};

// The manager in manager slot 13, or null (also while the slot holds a
// placeholder of the class).
NetworkManager* GetNetworkManagerPtr();

// Hands the class and NetworkView's to the class table (replacing their
// placeholders). Call before RegisterAllClasses, with the other class owners.
void RegisterNetworkManagerClass();
