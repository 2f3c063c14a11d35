// The network manager: start, connect and disconnect, the initialisation
// handshake (131 from the client, 129 from the server), the per-frame pump
// and dispatcher, the state send at the send rate, players and their
// groups, view ids in batches, and the settings and queries scripts use.
//
// Events run scripts, and scripts may start, stop or change the connection
// from inside them: after every SendNetworkEvent the code looks its player
// entries up again instead of holding references across the call, and the
// pump stops taking packets as soon as a script stops the message queue.

#include "Runtime/Network/NetworkManager.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Interfaces/InputInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkAddresses.h"
#include "Runtime/Network/ProxyMessages.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkView.h"

using NetworkTransport::BitStream;
using NetworkTransport::Packet;
using NetworkTransport::RPCParameters;
using NetworkTransport::SystemAddress;

namespace
{
const char* const kRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const int kDefaultBatchSize = 50;

// Read only by the constructor, so SetPeerFactory must run before the manager is created to have
// an effect on it.
NetworkManager::PeerFactory s_PeerFactory = nullptr;

SystemAddress ServiceAddress(uint16_t port)
{
    // Only the port is filled in. The host stays unset, and IsAddressUnset is how ResolveAddress,
    // IsProxy and IsFacilitator tell that no service has been configured.
    SystemAddress address;
    address.port = port;
    return address;
}

// The packet's message id: its first byte, or the tenth after a leading
// timestamp (27) in a packet longer than 9 bytes.
int PacketID(const Packet& packet)
{
    // An empty packet gives -1, which no case in ProcessPacket handles, so it ends as an unhandled
    // message instead of an index past the end.
    if (packet.bytes.empty())
        return -1;
    // One id byte and an eight-byte time put the real id at index 9, so ten bytes are needed. A
    // timestamp packet of nine bytes or fewer is reported as 27 itself.
    if (packet.bytes[0] == NetworkTransport::kIdTimestamp && packet.bytes.size() > 9)
        return packet.bytes[9];
    return packet.bytes[0];
}
} // namespace

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_Peer(s_PeerFactory ? s_PeerFactory() : NetworkTransport::CreatePeer()),
      m_FacilitatorAddress(ServiceAddress(kFacilitatorPort)),
      m_ConnectionTesterAddress(ServiceAddress(kConnectionTesterPort)), m_ProxyAddress(ServiceAddress(kProxyPort))
{
    // The manager passes itself as user data because the batch handlers have no object of their
    // own and cast parameters.userData back to it. Registering in the constructor puts the
    // handlers in place before a packet can be pumped.
    m_Peer->RegisterRPC(kRequestViewIDBatch, &NetworkManager::RequestViewIDBatch, this);
    m_Peer->RegisterRPC(kReceiveViewIDBatch, &NetworkManager::ReceiveViewIDBatch, this);
    m_Peer->RegisterRPC(kInstantiateRPC, &NetworkManager::ReceiveInstantiateCall, this);
    m_Peer->RegisterRPC(kDestroyRPC, &NetworkManager::ReceiveDestroyCall, this);
    RegisterKnownRPCs();
}

NetworkManager::~NetworkManager()
{
    // A zero wait: destruction does not linger for the remote side, and unlike Disconnect it sends
    // no script event and resets no views.
    m_Peer->Shutdown(0);
}

namespace
{
int64_t SystemSeconds() { return int64_t(std::time(nullptr)); }
ConnectionTester::Clock s_ServiceClock = SystemSeconds;
} // namespace

void NetworkManager::SetServiceClock(ConnectionTester::Clock clock) { s_ServiceClock = clock ? clock : SystemSeconds; }

// Answers at once with what is known. -1 stands for no result yet: a call then starts or continues
// a test, and NetworkUpdate polls the tester for progress. Once the status is something else,
// calls return the stored value unless force is set.
int NetworkManager::TestConnection(bool natTest, bool force)
{
    if (m_ConnectionTesterStatus != -1 && !force)
        return m_ConnectionTesterStatus;
    if (!m_ConnectionTester)
        m_ConnectionTester = std::make_unique<ConnectionTester>(m_ConnectionTesterAddress, s_ServiceClock);
    m_ConnectionTesterStatus =
        m_ConnectionTester->Test(natTest, HavePublicAddress(), IsServer(), uint16_t(GetLocalPort()));
    return m_ConnectionTesterStatus;
}

void NetworkManager::SetConnectionTesterAddress(const NetworkTransport::SystemAddress& address)
{
    m_ConnectionTesterAddress = address;
    if (!m_ConnectionTester)
        m_ConnectionTester = std::make_unique<ConnectionTester>(address, s_ServiceClock);
    m_ConnectionTester->SetAddress(address);
    m_ConnectionTesterStatus = -1;
}

void NetworkManager::SwitchFacilitator(const NetworkTransport::SystemAddress& address)
{
    // The state must be read before CloseConnection, which would change it. It decides whether to
    // reconnect: an unconnected manager only records the new address for the next
    // ConnectToFacilitator.
    const bool wasConnected = m_Peer->GetConnectionState(m_FacilitatorAddress) == NetworkTransport::kStateConnected;
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, NetworkTransport::kLowPriority);
    m_PreviousFacilitator = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (!wasConnected)
        return;
    const std::string host = address.ToString(false);
    if (m_Peer->Connect(host.c_str(), address.port, nullptr, 0, 12, 500) != NetworkTransport::kConnectStarted)
        NetworkReport("Internal problem connecting to new facilitator address");
}

void NetworkManager::SetPeerFactory(PeerFactory factory)
{
    s_PeerFactory = factory;
}

void NetworkManager::Reset()
{
    GlobalGameManager::Reset();
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    // The reverse map is derived from m_AssetToPrefab and is not transferred, so it is rebuilt
    // after each load. If two guids name the same prefab, the one visited last is kept.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = guid;
}

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

KAVIO_INSTANTIATE_TRANSFER(NetworkManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NetworkManager)

double NetworkManager::RealTime() const
{
    return GetTimeInterface().GetRealtimeSinceStartup();
}

// ---- starting and stopping ----------------------------------------------------

void NetworkManager::SetUseNat(bool useNat)
{
    if (useNat == m_UseNat)
        return;
    m_UseNat = useNat;
    if (useNat)
        m_Punchthrough = std::make_unique<NetworkTransport::NatPunchthroughClient>(*m_Peer);
    else
        m_Punchthrough.reset();
}

bool NetworkManager::ResolveAddress(const SystemAddress& address, const char* error) const
{
    if (!address.IsAddressUnset())
        return true;
    // The services' host names are settings left empty: nothing leaves the
    // machine until a script gives an address.
    NetworkReport("%s", error);
    return false;
}

bool NetworkManager::IsFacilitator(const SystemAddress& address) const
{
    // The first test keeps an unconfigured service from matching a sender whose address is unset
    // as well; without it such packets could be handled as the facilitator's.
    return !m_FacilitatorAddress.IsAddressUnset() && address == m_FacilitatorAddress;
}

bool NetworkManager::IsProxy(const SystemAddress& address) const
{
    return !m_ProxyAddress.IsAddressUnset() && address == m_ProxyAddress;
}

// True means the attempt has started, not that the proxy is connected. The outcome arrives as a
// packet, and ProcessPacket passes an acceptance to ConnectedToProxy, which sends the init
// request.
bool NetworkManager::ConnectToProxy()
{
    if (!ResolveAddress(m_ProxyAddress, "Cannot resolve proxy address, make sure you are connected to the internet "
                                        "before connecting to a server."))
        return false;
    const std::string host = m_ProxyAddress.ToString(false);
    return m_Peer->Connect(host.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(), m_ProxyPassword.size(), 12,
                           500) == NetworkTransport::kConnectStarted;
}

// Decides whether a message travels through the proxy and writes the prefix for it. A server
// relays only to players marked proxied and names the client in the prefix; a client relays when
// the target is the proxy itself and needs no address. On false nothing has been written and the
// message goes straight to the target.
bool NetworkManager::RelayHeader(const SystemAddress& target, BitStream& header) const
{
    if (IsServer())
    {
        const NetworkPlayerEntry* player = FindPlayerByAddress(target);
        if (!player || !player->proxied)
            return false;
        header.Write(uint8_t(kProxyServerRelay));
        header.Write(target);
        return true;
    }
    // A proxied client's target matches because ReceiveServerInitReply replaces m_ServerAddress
    // with the proxy's address; before that reply the member holds the real server's.
    if (!m_UseProxy || !IsProxy(target))
        return false;
    header.Write(uint8_t(kProxyClientRelay));
    return true;
}

bool NetworkManager::SendGamePacket(const BitStream& stream, NetworkTransport::Reliability reliability,
                                    const SystemAddress& target)
{
    BitStream relayed;
    if (!RelayHeader(target, relayed))
        return m_Peer->Send(stream, NetworkTransport::kHighPriority, reliability, 0, target, false);
    // The copy counts bits, not bytes, because a stream can end inside a byte: a 13-bit message
    // must follow the prefix as 13 bits, without three bits of padding.
    relayed.WriteBitsOf(stream, stream.GetNumberOfBitsUsed());
    return m_Peer->Send(relayed, NetworkTransport::kHighPriority, reliability, 0, m_ProxyAddress, false);
}

bool NetworkManager::SendGameRPC(const std::string& name, const BitStream* arguments, const SystemAddress& target,
                                 uint64_t timestamp)
{
    BitStream header;
    if (!RelayHeader(target, header))
        return m_Peer->RPC(name.c_str(), arguments, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered,
                           0, target, false, timestamp);
    return m_Peer->RPC(name.c_str(), arguments, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered, 0,
                       m_ProxyAddress, false, timestamp, &header);
}

// Second step of a proxied start, run when the proxy accepts the connection. A server asks for a
// relay port and gets its answer in ReceiveProxyInitReply; a client names the server it wants and
// passes on that server's password, since its own connection leads only to the proxy.
void NetworkManager::ConnectedToProxy(const Packet& packet)
{
    const std::string proxy = packet.systemAddress.ToString();
    if (IsServer())
    {
        if (!m_UseProxy)
        {
            NetworkError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        BitStream init;
        WriteProxyServerInit(init);
        if (m_Peer->Send(init, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered, 0,
                         packet.systemAddress, false))
            NetworkInfo("Sending init req. to proxy server at %s", proxy.c_str());
        else
            NetworkError("Failed to send server init to proxy server.");
        return;
    }
    BitStream init;
    WriteProxyClientInit(m_ServerAddress, m_ServerPassword, m_UseNat, init);
    if (!m_Peer->Send(init, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered, 0,
                      packet.systemAddress, false))
        NetworkReport("Failed to send client init to server.");
    NetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
}

bool NetworkManager::ConnectToFacilitator()
{
    if (!ResolveAddress(m_FacilitatorAddress,
                        "Cannot resolve facilitator address, make sure you are connected to the internet before "
                        "connecting to a server with NAT punchthrough enabled"))
        return false;
    if (m_Punchthrough)
        m_Punchthrough->SetFacilitator(m_FacilitatorAddress);
    const std::string host = m_FacilitatorAddress.ToString(false);
    return m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, nullptr, 0, 12, 500) ==
           NetworkTransport::kConnectStarted;
}

// Starts a server in a fixed order: drop the old session, open the port, reset ids and batches,
// take the server role, then contact the services and tell the scripts. The event comes last so
// that a handler sees a server that is ready to use.
int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Passing false keeps the security layer and the incoming password. Scripts set them before
    // starting the server, as InitializeSecurity refuses an active peer, and true would wipe them
    // just when they are needed.
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    // Two slots beyond the players leave room for connections the server opens itself, such as
    // those to the facilitator and the proxy. With 32 connections the peer gets 34 slots but
    // admits 32 incoming; -2 gives no slot and fails before the cast to unsigned.
    const int slots = connections + 2;
    if (slots <= 0 || listenPort < 0 || listenPort > 65535 ||
        m_Peer->Startup(unsigned(slots), 1, uint16_t(listenPort)) != NetworkTransport::kStartupSucceeded)
    {
        NetworkReport("Failed to initialize network interface. Is the listen port already in use?");
        return kNetworkCreateSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections(unsigned(std::max(connections, 0)));
    m_PlayerID = 0;
    m_LastPlayerID = 0;
    // Disconnect has left the mask at 0, which would make SendStates skip each view; all 32 bits
    // on enables groups 0 to 31.
    m_SendingGroups = 0xffffffffu;
    // The server is player 0 and takes a batch for itself, so it can hand out view ids before a
    // client joins. Clear has to come first, because it sets the batch size and starts the
    // allocator afresh.
    m_Allocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    m_Allocator.FeedAvailableBatchOnServer(m_Allocator.AllocateBatch(0));
    m_PeerType = kNetworkServer;
    NetworkInfo("Running as server. Player ID is 0.");
    if (m_UseNat && m_Peer->GetConnectionState(m_FacilitatorAddress) != NetworkTransport::kStateConnected &&
        !ConnectToFacilitator())
        NetworkReport("Failed to connect to NAT facilitator\n");
    // Through the proxy, "OnServerInitialized" follows its answer.
    if (m_UseProxy)
    {
        if (!ConnectToProxy())
            NetworkReport("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str());
        return kNetworkNoError;
    }
    // Value 0 marks a direct server. ReceiveProxyInitReply sends the same event with -2 for a
    // working relay and -1 for a failed one.
    SendNetworkEvent(kServerInitialized, 0);
    return kNetworkNoError;
}

int NetworkManager::Connect(const std::string& ip, int remotePort, int localPort, const std::string& password)
{
    Disconnect(200, true);
    // The range is checked before the cast because uint16_t would turn 65536 into 0 and -1 into
    // 65535.
    if (localPort < 0 || localPort > 65535 ||
        m_Peer->Startup(2, 1, uint16_t(localPort)) != NetworkTransport::kStartupSucceeded)
    {
        NetworkReport("Failed to initialize network connection before connecting.");
        return kNetworkCreateSocketOrThreadFailure;
    }
    return ConnectCore(ip, remotePort, password);
}

// With several addresses it is not known which one answers, so each gets a ping and none a
// connection yet. The first pong makes ProcessPacket clear the wait and call ConnectCore with the
// sender's address and the password stored here; with no pong, NetworkUpdate reports failure after
// its timeout.
int NetworkManager::ConnectToIPs(const std::vector<std::string>& ips, int remotePort, int localPort,
                                 const std::string& password)
{
    if (ips.size() == 1)
        return Connect(ips[0], remotePort, localPort, password);
    if (ips.empty())
    {
        NetworkReport("Empty host IP list given in Connect\n");
        return kNetworkEmptyConnectTarget;
    }
    m_ServerPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        if (!m_Peer->IsActive() && (localPort < 0 || localPort > 65535 ||
                                    m_Peer->Startup(2, 1, uint16_t(localPort)) != NetworkTransport::kStartupSucceeded))
        {
            NetworkReport("Failed to initialize network connection before connecting.");
            return kNetworkCreateSocketOrThreadFailure;
        }
        if (remotePort >= 0 && remotePort <= 65535)
            m_Peer->Ping(ip.c_str(), uint16_t(remotePort));
        m_NATTargetWait = true;
        m_NATTargetWaitStart = std::floor(RealTime());
    }
    return kNetworkNoError;
}

// Reaches a server by GUID through the facilitator. This call only opens the connection to it;
// ConnectedToFacilitator then asks for the punch-through, and ReceivePunchthroughResult connects
// to the address that comes out, using the password stored here.
int NetworkManager::ConnectToGuid(const NetworkTransport::NetworkGUID& guid, int localPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    if (localPort < 0 || localPort > 65535 ||
        m_Peer->Startup(2, 1, uint16_t(localPort)) != NetworkTransport::kStartupSucceeded)
    {
        NetworkReport("Failed to initialize network connection before connecting.");
        return kNetworkCreateSocketOrThreadFailure;
    }
    if (!ConnectToFacilitator())
    {
        NetworkReport("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return kNetworkCreateSocketOrThreadFailure;
    }
    NetworkInfo("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
    // Stored after Disconnect, which clears the password. For this attempt both values are read
    // when the pump handles the replies, so setting them after the connect call is early enough.
    m_ServerPassword = password;
    m_TargetGUID = guid;
    return kNetworkNoError;
}

void NetworkManager::ConnectedToFacilitator(const Packet& packet)
{
    const std::string facilitator = packet.systemAddress.ToString();
    if (IsServer())
    {
        NetworkInfo("Connected to facilitator at %s\n", facilitator.c_str());
        return;
    }
    NetworkInfo("Connected to facilitator at %s\n", facilitator.c_str());
    NetworkInfo("Doing NAT punch through to %s using %s\n", m_TargetGUID.ToString().c_str(), facilitator.c_str());
    if (m_Punchthrough && !m_Punchthrough->OpenNAT(m_TargetGUID, packet.systemAddress))
        NetworkReport("Failed to send NAT punch through request to facilitator at %s", facilitator.c_str());
}

void NetworkManager::ReceivePunchthroughResult(Packet& packet, int id)
{
    using namespace NetworkTransport;
    BitStream in(packet.data(), packet.length());
    in.IgnoreBits(8);
    const std::string sender = packet.systemAddress.ToString();
    switch (id)
    {
    case kIdNatPunchthroughSucceeded:
        // A second byte of 0 marks the side that was asked. It opens no connection and waits for
        // the other side's, which shows up as a new incoming connection.
        if (packet.length() > 1 && packet.bytes[1] == 0)
        {
            NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", sender.c_str());
            return;
        }
        NetworkInfo("Successfully performed NAT punchthrough to %s\n", sender.c_str());
        m_ServerAddress = packet.systemAddress;
        if (m_Peer->Connect(packet.systemAddress.ToString(false).c_str(), packet.systemAddress.port,
                            m_ServerPassword.data(), m_ServerPassword.size(), 12, 500) != kConnectStarted)
            NetworkReport("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                          "existing connections.");
        return;
    case kIdNatTargetNotConnected:
    {
        NetworkGUID guid;
        in.Read(guid);
        NetworkReport("NAT target %s not connected to NAT facilitator %s\n", guid.ToString().c_str(), sender.c_str());
        FailedToConnect(kIdNatTargetNotConnected);
        return;
    }
    case kIdNatConnectionToTargetLost:
    {
        NetworkGUID guid;
        in.Read(guid);
        NetworkReport("Connection to target %s lost\n", guid.ToString().c_str());
        FailedToConnect(kIdNatConnectionToTargetLost);
        return;
    }
    case kIdNatPunchthroughFailed:
    {
        bool initiated = false;
        NetworkGUID other = m_TargetGUID;
        in.Read(initiated);
        in.Read(other);
        const std::string target = other.ToString();
        // The flag is false on the side that was only being contacted. That side asked for no
        // connection, so it reports the failure but its scripts get no failed-to-connect event.
        if (!initiated)
        {
            NetworkReport("Receiving NAT punchthrough attempt from target %s failed\n", target.c_str());
            return;
        }
        NetworkReport("Initiating NAT punchthrough attempt to target %s failed\n", target.c_str());
        FailedToConnect(kIdNatPunchthroughFailed);
        return;
    }
    default: return;
    }
}

// Shared by Connect and the pong case in ProcessPacket, and expects a started peer. Through the
// proxy it records the server and connects to the proxy; otherwise it connects directly. Both
// paths return before the server has answered.
int NetworkManager::ConnectCore(const std::string& ip, int port, const std::string& password)
{
    SetUseNat(false);
    if (m_UseProxy)
    {
        if (!ConnectToProxy())
        {
            NetworkReport("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return kNetworkCreateSocketOrThreadFailure;
        }
        NetworkInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        SystemAddress server;
        server.port = uint16_t(port);
        NetworkTransport::ParseAddressText(ip.c_str(), server);
        m_ServerAddress = server;
        if (!password.empty())
            m_ServerPassword = password;
        NetworkInfo("Running as client. No player ID set yet.");
        return kNetworkNoError;
    }
    // In the pong case password refers to m_ServerPassword itself, so this is a self-assignment,
    // and nothing earlier in this function may clear the member.
    m_ServerPassword = password;
    if (port <= 0 || port > 65535 ||
        m_Peer->Connect(ip.c_str(), uint16_t(port), password.data(), password.size(), 12, 500) !=
            NetworkTransport::kConnectStarted)
    {
        NetworkReport("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                      "existing connections.");
        return kNetworkIncorrectParameters;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return kNetworkNoError;
}

// Ends the session and returns the per-session state to its start, which is why InitializeServer,
// Connect and ConnectToGuid call it early. Settings such as the NAT and proxy switches, the
// service addresses and the connection limit are kept. The peer is shut down before the event, and
// the players and role are cleared after it.
void NetworkManager::Disconnect(int timeoutMs, bool resetSecurity)
{
    // The host row leaves the master server while the peer can still say so.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        master->UnregisterHost();
        master->StopQueryPeer();
    }
    m_Peer->Shutdown(unsigned(std::max(timeoutMs, 0)), 0, NetworkTransport::kLowPriority);
    // Sent while the role and the player list still stand, so a handler can ask which session has
    // ended. A peer that never got a role, such as one still connecting, sends nothing.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendNetworkEvent(kDisconnectedFromServer, NetworkTransport::kIdDisconnectionNotification);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    // A script that stopped the queue in the old session would otherwise keep the next one from
    // receiving packets, its handshake included.
    m_MessageQueueRunning = true;
    m_SendingGroups = 0;
    m_LevelPrefix = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = NetworkTransport::kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_NATTargetWait = false;
    // At 15 sends a second, -1 + 0.067 lies before the time since startup, so the first pass of
    // the next session goes out without waiting.
    m_LastSendTime = -1.0;
    m_LastPlayerID = 0;
    m_PlayerID = -1;
    m_UsedPlayerIndices.clear();
    // Works on a copy, because a view's reset may change m_AllViews and that would invalidate the
    // iteration.
    for (NetworkStateView* view : std::vector<NetworkStateView*>(m_AllViews))
        view->ResetAfterDisconnect();
}

void NetworkManager::CloseConnection(int playerID, bool notify)
{
    const SystemAddress address = GetPlayerAddress(playerID);
    if (address.IsUnassigned())
    {
        NetworkReport("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(address, notify, 0, NetworkTransport::kLowPriority);
    // The transport tells only the remote side; a server forgets the player
    // now instead of keeping an entry nobody answers for.
    if (IsServer())
        RemovePlayer(address);
}

void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        NetworkReport("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity();
}

void NetworkManager::ResetOnQuit()
{
    if (!GetInputInterface().IsQuitRequested())
        return;
    // Disconnect clears only the session. The lines after it also undo settings made by scripts,
    // so the service addresses lose their hosts and are not contacted until they are configured
    // again.
    Disconnect(100, true);
    SetMinimumAllocatableViewIDs(100);
    m_FacilitatorAddress = ServiceAddress(kFacilitatorPort);
    m_ConnectionTesterAddress = ServiceAddress(kConnectionTesterPort);
    m_MaxConnections = 0;
    m_ProxyAddress = ServiceAddress(kProxyPort);
    m_PingWorker.Stop();
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
}

// ---- the pump and the dispatcher ------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    // One frame's pump: poll the helpers, take packets until the queue is empty or a script stops
    // it, then send state. Received changes are therefore applied before this peer's own state is
    // packed.
    m_PingWorker.Update();
    if (m_ConnectionTester)
        m_ConnectionTesterStatus = m_ConnectionTester->Update();
    m_CurrentPacket = nullptr;
    std::unique_ptr<Packet> packet;
    if (m_MessageQueueRunning)
        packet = m_Peer->Receive();

    // Both times are floored, so more than 5 means at least 6 whole seconds apart. A wait begun at
    // 10.9 is stored as 10 and ends at 16.0, after 5.1 s; one begun at 10.0 ends after 6 s.
    if (m_NATTargetWait && std::floor(RealTime()) - m_NATTargetWaitStart > 5.0)
    {
        // Cleared before the event, since a handler may start a new attempt that sets it again.
        m_NATTargetWait = false;
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendNetworkEvent(kFailedToConnect, kNetworkInternalDirectConnectFailed);
    }

    while (packet)
    {
        // m_CurrentPacket is valid only during ProcessPacket. It is cleared before the packet is
        // freed, so no pointer to a deleted packet remains.
        m_CurrentPacket = packet.get();
        ProcessPacket(*packet);
        m_CurrentPacket = nullptr;
        packet.reset();
        // Tested again for each packet because the one just handled may have run a script that
        // stopped the queue; what is left stays in the peer for a later frame.
        if (m_MessageQueueRunning)
            packet = m_Peer->Receive();
    }

    if (m_Peer->IsActive())
    {
        // Not tied to m_MessageQueueRunning: a stopped queue holds back reception only, and state
        // still goes out.
        SendStates();
        Thread::Sleep(0.0);
    }
}

void NetworkManager::SendStates()
{
    const double now = RealTime();
    // At 15 sends a second a pass waits until more than 0.067 s have gone by. A rate of 0 makes
    // the interval infinite, so the comparison fails and nothing is sent.
    if (!(m_LastSendTime + 1.0 / double(m_Sendrate) < now) || m_Players.empty())
        return;
    // A view may leave the list while its state is packed (a script's
    // serialisation destroying it): RemoveView moves the cursor back.
    m_Sending = true;
    for (m_SendCursor = 0; m_SendCursor < m_SynchronisedViews.size(); ++m_SendCursor)
    {
        NetworkStateView* view = m_SynchronisedViews[m_SendCursor];
        if (!IsSendingGroupEnabled(view->GetGroup()))
            continue;
        // A server goes through views whoever owns them and passes the owner's address to
        // SendState. A client sends only views it owns, and only to the server.
        if (IsServer())
            view->SendState(view->GetOwnerAddress(), true);
        else if (IsClient() && view->GetOwnerAddress() == GetOwnAddress())
            view->SendState(m_ServerAddress, false);
    }
    m_Sending = false;
    m_LastSendTime = now;
}

void NetworkManager::FailedToConnect(int error)
{
    SendNetworkEvent(kFailedToConnect, error);
}

// Packets pass a series of filters before the general switch: master server, punch-through client,
// proxy, then facilitator. The order matters because those peers use the same transport ids as
// game peers: an accepted connection from the proxy must reach ConnectedToProxy, not
// SendClientInit. Ids that the proxy and facilitator stages do not handle go on to the general
// switch.
void NetworkManager::ProcessPacket(Packet& packet)
{
    using namespace NetworkTransport;
    // The master server talks to the game's peer for host registration.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr();
        master && !master->GetMasterServerAddress().IsAddressUnset() &&
        packet.systemAddress == master->GetMasterServerAddress())
    {
        master->ProcessPacket(packet);
        return;
    }
    // The punch-through client sees the facilitator's pairings first.
    if (m_Punchthrough && !m_Punchthrough->OnReceive(packet))
        return;
    const int id = PacketID(packet);
    const std::string sender = packet.systemAddress.ToString();
    if (IsProxy(packet.systemAddress) && (m_UseProxy || IsServer()))
    {
        switch (id)
        {
        case kIdConnectionRequestAccepted: ConnectedToProxy(packet); return;
        case kIdDisconnectionNotification:
        case kIdConnectionLost:
            NetworkLog("Lost connection to proxy server at %s", sender.c_str());
            // Losing the proxy ends the session for a client, whose path to the server it was. A
            // server keeps running, since players who connected directly are unaffected.
            if (!IsServer())
            {
                SendNetworkEvent(kDisconnectedFromServer, id);
                m_PeerType = kNetworkDisconnected;
                m_Players.clear();
            }
            return;
        case kIdInvalidPassword:
            NetworkReport("The proxy server is using a password and has refused our connection because we did not "
                          "set it correctly.");
            FailedToConnect(kNetworkInvalidPassword);
            return;
        default: break;
        }
    }
    if (m_UseNat && IsFacilitator(packet.systemAddress))
    {
        switch (id)
        {
        case kIdConnectionRequestAccepted: ConnectedToFacilitator(packet); return;
        case kIdDisconnectionNotification:
        case kIdConnectionLost:
            // A server reconnects so that new clients can still be paired with it. A client needs
            // the facilitator only for the introduction, so its loss calls for no action.
            if (IsServer())
            {
                NetworkLogLine("Connection lost to NAT facilitator, reconnecting.\n");
                if (!ConnectToFacilitator())
                    NetworkReport("Failed to reconnect to NAT facilitator at %s\n", sender.c_str());
            }
            return;
        default: break;
        }
    }
    switch (id)
    {
    case kIdNatPunchthroughSucceeded:
    case kIdNatTargetNotConnected:
    case kIdNatConnectionToTargetLost:
    case kIdNatPunchthroughFailed:
        // Results come from the facilitator, or from the punch-through client
        // itself (74, with the paired side as sender).
        if (m_UseNat && (id == kIdNatPunchthroughSucceeded || IsFacilitator(packet.systemAddress)))
            ReceivePunchthroughResult(packet, id);
        else
            NetworkError("Unhandled message %d from %s", id, sender.c_str());
        break;
    case kIdUnconnectedPing: break;
    case kIdRemoteProcedureCall:
    {
        const std::string error = m_Peer->HandleRPCPacket(packet.data(), packet.length(), packet.systemAddress);
        if (!error.empty())
            NetworkError("%s", error.c_str());
        break;
    }
    // While the proxy and facilitator are in use, their acceptances are taken out above, so this
    // one comes from a game server and starts the game handshake.
    case kIdConnectionRequestAccepted: SendClientInit(packet.systemAddress); break;
    case kIdConnectionAttemptFailed:
        NetworkReport("The connection request to %s failed. Are you sure the server can be connected to?",
                      sender.c_str());
        FailedToConnect(kNetworkConnectionFailed);
        break;
    case kIdAlreadyConnected:
        NetworkError("Failed to connect to %s because this system is already connected. This can occur when the "
                     "network connection is disconnected too quickly for the remote system to receive the disconnect "
                     "notification, for example when using Network.Disconnect(0).",
                     sender.c_str());
        FailedToConnect(kNetworkAlreadyConnectedToAnotherServer);
        break;
    case kIdNewIncomingConnection:
        // The tester reaching the listen port answers the public-address test.
        if (m_ConnectionTester && packet.systemAddress.address == m_ConnectionTester->GetAddress().address &&
            m_ConnectionTester->ReachedGamePort())
            m_ConnectionTesterStatus = m_ConnectionTester->GetStatus();
        if (IsServer())
            NetworkInfo("New connection established (%s)", sender.c_str());
        else
        {
            m_Peer->CloseConnection(packet.systemAddress, true, 0, NetworkTransport::kLowPriority);
            NetworkError("New incoming connection but not a server.");
        }
        break;
    case kIdNoFreeIncomingConnections:
        NetworkReport("The system we attempted to connect to is not accepting new connections.");
        FailedToConnect(kNetworkTooManyConnectedPlayers);
        break;
    case kIdDisconnectionNotification:
    case kIdConnectionLost: HandleDisconnection(packet, id); break;
    case kIdPublicKeyMismatch:
        NetworkReport("We preset an RSA public key which does not match what the system we connected to is using.");
        FailedToConnect(kNetworkRSAPublicKeyMismatch);
        break;
    case kIdConnectionBanned:
        NetworkReport("We are banned from the system we attempted to connect to.");
        FailedToConnect(kNetworkConnectionBanned);
        break;
    case kIdInvalidPassword:
        NetworkReport("The remote system is using a password and has refused our connection because we did not set "
                      "the correct password.");
        FailedToConnect(kNetworkInvalidPassword);
        break;
    case kIdModifiedPacket: NetworkReport("A packet has been tampered with in transit."); break;
    case kIdPong:
        NetworkLogLine("Received pong from %s", sender.c_str());
        // Only the first pong after ConnectToIPs counts. Clearing the flag makes later pongs mere
        // log lines, so a second address cannot start another connection.
        if (m_NATTargetWait)
        {
            m_NATTargetWait = false;
            ConnectCore(packet.systemAddress.ToString(false), packet.systemAddress.port, m_ServerPassword);
        }
        break;
    case kNetworkStateUpdate:
    case kNetworkInitialState: ReceiveStateUpdate(packet); break;
    case kNetworkServerInitReply:
        if (IsServer())
            NetworkError("Unhandled message %d from %s", id, sender.c_str());
        else
            ReceiveServerInitReply(packet);
        break;
    case kNetworkRemoveRPCs:
        if (IsServer())
            ReceiveRemoveRPCs(packet);
        else
            NetworkError("Unhandled message %d from %s", id, sender.c_str());
        break;
    case kNetworkClientInit:
        if (IsServer())
            ReceiveClientInit(packet);
        else
            NetworkError("Unhandled message %d from %s", id, sender.c_str());
        break;
    case kProxyServerInit:
    case kProxyRelayedToServer:
        // Relay traffic is taken only from the configured proxy: anyone else
        // could otherwise speak for any client address.
        if (m_ProxyAddress.IsAddressUnset() || packet.systemAddress != m_ProxyAddress)
            NetworkError("Unhandled message %d from %s", id, sender.c_str());
        else if (id == kProxyServerInit)
            ReceiveProxyInitReply(packet);
        else
            ReceiveRelayedPacket(packet);
        break;
    default: NetworkError("Unhandled message %d from %s", id, sender.c_str()); break;
    }
}

// This is the moment a proxied server counts as initialised, for InitializeServer returns before
// the proxy has answered. A relay port of 0 means failure and gives the event -1. On success the
// event carries -2, the player id with which scripts ask GetIPAddress and GetPort for the relay's
// address.
void NetworkManager::ReceiveProxyInitReply(Packet& packet)
{
    const std::optional<ProxyServerInitReply> reply = ReadProxyServerInitReply(packet.data(), packet.length());
    if (!reply)
        return;
    NetworkLog("Proxy version %d", int(reply->version));
    if (reply->relayPort == 0)
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendNetworkEvent(kServerInitialized, -1);
        return;
    }
    m_RelayPort = reply->relayPort;
    NetworkLog("Successfully initialized relay service from proxy server. Using port %u.", unsigned(m_RelayPort));
    SendNetworkEvent(kServerInitialized, -2);
}

// Unwraps a message the proxy forwards and handles it as if the client had sent it directly: the
// inner packet gets the client's address as sender, so player lookup and ownership checks work
// unchanged. A client's disconnection arrives this way too, because its connection is to the proxy
// and not to this server.
void NetworkManager::ReceiveRelayedPacket(Packet& packet)
{
    std::optional<RelayedPacket> relayed = ReadRelayedPacket(packet.data(), packet.length());
    if (!relayed || !IsServer())
        return;
    const std::string client = relayed->client.ToString();
    switch (relayed->id)
    {
    case NetworkTransport::kIdRemoteProcedureCall:
    {
        const std::string error =
            m_Peer->HandleRPCPacket(relayed->inner.data(), relayed->inner.size(), relayed->client);
        if (!error.empty())
            NetworkError("Error receiving proxy RPC: %s", error.c_str());
        break;
    }
    case kNetworkClientInit:
    {
        uint32_t version = 0;
        NetworkTransport::BitStream in(relayed->inner.data(), relayed->inner.size());
        in.IgnoreBits(8);
        in.Read(version);
        NetworkLog("Proxy version %d", int(version));
        Packet inner;
        inner.bytes = std::move(relayed->inner);
        inner.systemAddress = relayed->client;
        // The GUID is that of the proxy's packet, so proxied players share the GUID of the proxy
        // connection.
        inner.guid = packet.guid;
        ReceiveClientInit(inner, true);
        break;
    }
    case NetworkTransport::kIdDisconnectionNotification:
        NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s",
                    GetPlayerID(relayed->client), client.c_str());
        RemovePlayer(relayed->client);
        break;
    case kNetworkStateUpdate:
    case kNetworkInitialState:
    {
        NetworkLog("State update from client %s, through proxy", client.c_str());
        Packet inner;
        inner.bytes = std::move(relayed->inner);
        inner.systemAddress = relayed->client;
        inner.guid = packet.guid;
        ReceiveStateUpdate(inner);
        break;
    }
    default: NetworkError("Unhandled relayed message %d from %s", relayed->id, client.c_str()); break;
    }
}

void NetworkManager::SendClientInit(const SystemAddress& server)
{
    BitStream init;
    // The layout is the id byte, then a 32-bit version. ReceiveClientInit reads the same order and
    // widths, so both must change together.
    init.Write(uint8_t(kNetworkClientInit));
    init.Write(uint32_t(1));
    m_ServerAddress = server;
    if (!m_Peer->Send(init, NetworkTransport::kHighPriority, NetworkTransport::kReliableOrdered, 0, server, false))
        NetworkReport("Failed to send client init to server.");
    NetworkInfo("Connected to %s\n", server.ToString().c_str());
}

// Turns a connection into a player: checks the message, gives an id and an index, hands over view
// id batches, replies, sends the buffered RPCs and only then tells scripts. Until this has run, a
// connected peer has no entry in m_Players, so its state updates and batch requests are refused.
void NetworkManager::ReceiveClientInit(Packet& packet, bool proxied)
{
    const SystemAddress sender = packet.systemAddress;
    BitStream in(packet.data(), packet.length());
    uint8_t id = 0;
    uint32_t version = 0;
    if (!in.Read(id) || !in.Read(version))
    {
        NetworkError("Malformed message %d from %s", int(kNetworkClientInit), sender.ToString().c_str());
        return;
    }
    // A second initialisation from a connected client would add a phantom
    // player with batches of its own.
    if (FindPlayerByAddress(sender))
    {
        NetworkError("Client initialisation from %s, which is already a connected player, was ignored",
                     sender.ToString().c_str());
        return;
    }
    // Ids go up and are not reused within a session: the first client is 1, and if it leaves the
    // next is 2. The player index is different, a small slot number that TakePlayerIndex gives out
    // again.
    const int playerID = ++m_LastPlayerID;
    NetworkLog("Network protocol version %d connected", int(version));
    NetworkPlayerEntry entry;
    entry.playerID = playerID;
    entry.playerIndex = TakePlayerIndex();
    entry.address = sender;
    entry.guid = packet.guid.ToString();
    entry.proxied = proxied;
    m_Players.push_back(entry);
    if (proxied)
        NetworkInfo("Registering new proxied client %s", sender.ToString().c_str());

    const int batchSize = m_Allocator.GetBatchSize();
    // Rounds the minimum up to whole batches: with size 50, a minimum of 100 gives 99 / 50 + 1 = 2
    // batches, and 101 gives 3.
    const int wanted = std::max((m_MinimumAllocatableViewIDs - 1) / batchSize + 1, 0);
    std::vector<int> batches;
    for (int i = 0; i < wanted; ++i)
    {
        const int batch = m_Allocator.AllocateBatch(playerID);
        if (batch < 0)
            break;
        batches.push_back(batch);
    }
    BitStream reply;
    // ReceiveServerInitReply reads these fields in this order and width: version, server's player
    // id, new player's id, batch size, batch count, then the batch numbers.
    reply.Write(uint8_t(kNetworkServerInitReply));
    reply.Write(uint32_t(1));
    reply.Write(uint32_t(m_PlayerID));
    reply.Write(uint32_t(playerID));
    reply.Write(uint32_t(batchSize));
    reply.Write(uint32_t(batches.size()));
    for (int batch : batches)
        reply.Write(uint32_t(batch));
    NetworkLog("Allocated %d batches of size %d for player %d", int(batches.size()), batchSize, playerID);
    if (!SendGamePacket(reply, NetworkTransport::kReliableOrdered, sender))
        NetworkReport("Failed to send initialization message to new client");
    else
        NetworkInfo("Sent initalization to player %d", playerID);
    // The reply goes out before the buffered RPCs, because a client has no player id or view ids
    // until it has read it. The local entry is passed, as it stays valid whatever happens to
    // m_Players.
    SendBufferedRPCs(entry);
    SendNetworkEvent(kPlayerConnected, playerID);
}

// Completes the client's side of the handshake. The whole message is read and checked before a
// member changes, so a malformed reply leaves the present state as it was.
void NetworkManager::ReceiveServerInitReply(Packet& packet)
{
    BitStream in(packet.data(), packet.length());
    uint8_t id = 0;
    uint32_t version = 0, serverPlayer = 0, ownPlayer = 0, batchSize = 0, count = 0;
    bool ok = in.Read(id) && in.Read(version) && in.Read(serverPlayer) && in.Read(ownPlayer) && in.Read(batchSize) &&
              in.Read(count);
    // The count and every batch must fit what the packet holds and the ids
    // the compact form can carry.
    ok = ok && batchSize > 0 && batchSize <= NetworkViewIDAllocator::kEncodableIDs &&
         count <= in.GetNumberOfUnreadBits() / 32;
    // The count has been checked by now, so each Read below has its 32 bits and the vector cannot
    // outgrow the packet: 64 unread bits allow two batches.
    std::vector<uint32_t> batches;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        uint32_t batch = 0;
        in.Read(batch);
        // Batch 3 of size 50 needs (3 + 1) * 50 = 200 encodable ids. The arithmetic is done in 64
        // bits, since in 32 bits batch 4294967295 plus 1 would wrap to 0 and pass.
        ok = (uint64_t(batch) + 1) * batchSize <= NetworkViewIDAllocator::kEncodableIDs;
        batches.push_back(batch);
    }
    if (!ok)
    {
        NetworkError("Malformed message %d from %s", int(kNetworkServerInitReply),
                     packet.systemAddress.ToString().c_str());
        return;
    }
    m_Allocator.Clear(int(batchSize), m_MinimumAllocatableViewIDs, int(serverPlayer), int(ownPlayer));
    for (uint32_t batch : batches)
        m_Allocator.FeedAvailableBatchOnClient(int(batch));
    m_PlayerID = int(ownPlayer);
    // The server becomes the client's only player entry, at the address its packets come from,
    // which is the proxy's in a relayed session. The sender lookups in ReceiveStateUpdate depend
    // on it.
    m_Players.clear();
    NetworkPlayerEntry server;
    server.playerID = int(serverPlayer);
    server.playerIndex = 0;
    server.address = packet.systemAddress;
    server.guid = packet.guid.ToString();
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_SendingGroups = 0xffffffffu;
    // From here on the client addresses the proxy: RelayHeader recognises this target and adds the
    // relay prefix, and sender checks against m_ServerAddress accept packets from the proxy. The
    // real address was needed only for the request in ConnectedToProxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendNetworkEvent(kConnectedToServer);
    NetworkInfo("Set player ID to %d\n", int(ownPlayer));
}

// Finds the view and lets it unpack the rest of the stream, after checks on the group, the owner
// and, on a client, the sender. A refused packet is dropped before UnpackState, so its state is
// not applied in part.
void NetworkManager::ReceiveStateUpdate(Packet& packet)
{
    const SystemAddress sender = packet.systemAddress;
    BitStream in(packet.data(), packet.length());
    uint8_t id = 0;
    double timestamp = -1.0;
    NetworkViewID viewID;
    bool ok = in.Read(id);
    // The timestamp is optional and in milliseconds: 2500 becomes 2.5 s. Without it the time stays
    // -1, and id already holds the message id.
    if (ok && id == NetworkTransport::kIdTimestamp)
    {
        uint64_t milliseconds = 0;
        ok = in.Read(milliseconds) && in.Read(id);
        timestamp = double(milliseconds) / 1000.0;
    }
    if (!ok || !ReadCompactViewID(in, viewID))
    {
        NetworkError("Malformed message %d from %s", int(id), sender.ToString().c_str());
        return;
    }
    // An unknown sender gets -1 but does not get past the group check below, which needs a player
    // entry.
    const int senderID = GetPlayerID(sender);
    NetworkStateView* view = FindView(viewID);
    if (!view)
    {
        NetworkErrorSecond("Received state update for view id' %s' but the NetworkView doesn't exist",
                           viewID.ToString().c_str());
        return;
    }
    if (!IsPlayerReceivingEnabled(sender, view->GetGroup()))
    {
        NetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    // A server takes a view's state only from the player who owns it:
    // anyone else could move every object of the game.
    if (IsServer() && FindOwner(viewID) != senderID)
    {
        NetworkError("State update for view ID %s was received from player %d, who does not own it. Packet was "
                     "ignored.",
                     viewID.ToString().c_str(), senderID);
        return;
    }
    if (IsClient())
    {
        if (!view->GetOwnerAddress().IsUnassigned())
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = senderID;
    info.viewID = viewID;
    view->UnpackState(in, info, id);
}

// On a client a lost connection ends the session, though the peer is not shut down as it is in
// Disconnect; a server loses one player and goes on.
void NetworkManager::HandleDisconnection(Packet& packet, int id)
{
    if (!IsServer())
    {
        NetworkLogLine("The server has disconnected from the client. Most likely the server has shut down.");
        SendNetworkEvent(kDisconnectedFromServer, id);
        m_PeerType = kNetworkDisconnected;
        m_Players.clear();
        return;
    }
    NetworkInfo("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerID(packet.systemAddress),
                packet.systemAddress.ToString().c_str());
    RemovePlayer(packet.systemAddress);
}

// Removes a player in two steps around the script event. During the event the entry still exists,
// marked disconnected, so handlers can query its address or GUID; only afterwards are its index
// and entry released.
void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    auto find = [&]
    {
        return std::find_if(m_Players.begin(), m_Players.end(),
                            [&](const NetworkPlayerEntry& entry) { return entry.address == address; });
    };
    auto found = find();
    if (found == m_Players.end() || found->playerID == -1)
    {
        NetworkReport("A client which was not in the connected player list disconnected. ???");
        return;
    }
    found->disconnected = true;
    // Copied out because the event may change m_Players and leave found dangling.
    const int playerID = found->playerID;
    const int index = found->playerIndex;
    SendNetworkEvent(kPlayerDisconnected, playerID);
    // The bound matters because a handler that calls Disconnect empties m_UsedPlayerIndices.
    if (index >= 0 && size_t(index) < m_UsedPlayerIndices.size())
        m_UsedPlayerIndices[size_t(index)] = false;
    // A handler may have removed the entry, or cleared the list through Disconnect, so it is
    // searched for again. The id is compared too, in case the address now belongs to a new player.
    found = find();
    if (found != m_Players.end() && found->playerID == playerID)
        m_Players.erase(found);
}

int NetworkManager::TakePlayerIndex()
{
    // Picks the lowest free slot. With slots 0 and 2 in use the index is 1 and counts as reused;
    // with 0, 1 and 2 in use it is 3, a new slot. Views are told which case applies.
    size_t index = 0;
    while (index < m_UsedPlayerIndices.size() && m_UsedPlayerIndices[index])
        ++index;
    const bool reused = index < m_UsedPlayerIndices.size();
    if (!reused)
        m_UsedPlayerIndices.push_back(true);
    else
        m_UsedPlayerIndices[index] = true;
    for (NetworkStateView* view : std::vector<NetworkStateView*>(m_AllViews))
        view->OnPlayerIndexTaken(int(index), reused);
    return int(index);
}

// ---- players -------------------------------------------------------------------

const NetworkPlayerEntry* NetworkManager::FindPlayerByAddress(const SystemAddress& address) const
{
    // Returned pointers lead into m_Players and can become invalid once a player is added or
    // removed, so they must not be kept across SendNetworkEvent.
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.address == address)
            return &entry;
    return nullptr;
}

NetworkPlayerEntry* NetworkManager::FindPlayer(int playerID)
{
    for (NetworkPlayerEntry& entry : m_Players)
        if (entry.playerID == playerID)
            return &entry;
    return nullptr;
}

SystemAddress NetworkManager::GetPlayerAddress(int playerID) const
{
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.playerID == playerID)
            return entry.address;
    return NetworkTransport::kUnassignedSystemAddress;
}

int NetworkManager::GetPlayerID(const SystemAddress& address) const
{
    const NetworkPlayerEntry* entry = FindPlayerByAddress(address);
    return entry ? entry->playerID : -1;
}

bool NetworkManager::IsPlayerSendingEnabled(const SystemAddress& address, int group) const
{
    const NetworkPlayerEntry* entry = FindPlayerByAddress(address);
    if (!entry)
    {
        NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected",
                    address.ToString().c_str());
        return false;
    }
    // The & 31 keeps the shift within 32 bits, where a larger one would be undefined; group 33
    // therefore shares bit 1 with group 1.
    return (entry->sendingGroups >> (group & 31)) & 1u;
}

bool NetworkManager::IsPlayerReceivingEnabled(const SystemAddress& address, int group) const
{
    const NetworkPlayerEntry* entry = FindPlayerByAddress(address);
    return entry && ((entry->receivingGroups >> (group & 31)) & 1u);
}

bool NetworkManager::IsSendingGroupEnabled(int group) const
{
    return (m_SendingGroups >> (group & 31)) & 1u;
}

bool NetworkManager::HasIncomingPassword() const
{
    return !m_Peer->GetIncomingPassword().empty();
}

void NetworkManager::SendNetworkEvent(const MessageIdentifier& message, int value)
{
    MessageData data;
    // The value travels only with messages declared to take an int; for the others data stays as
    // constructed.
    if (message.parameterKind == kMessageInt)
        data = MessageData::Int(value);
    SendMessageToAllActiveGameObjects(message, data);
}

SystemAddress NetworkManager::GetOwnAddress() const
{
    return m_Peer->GetInternalID();
}

// ---- settings and queries -----------------------------------------------------------

void NetworkManager::SetMaxConnections(int connections)
{
    // -1 sets the limit to the present number of players: with 3 connected it becomes 3, so nobody
    // is dropped and no further player fits. Other negative values are stored as given, but the
    // peer is told 0.
    if (connections == -1)
        connections = int(m_Players.size());
    m_MaxConnections = connections;
    m_Peer->SetMaximumIncomingConnections(unsigned(std::max(connections, 0)));
}

std::string NetworkManager::GetIncomingPassword() const
{
    return m_Peer->GetIncomingPassword();
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    if (password.empty())
        m_Peer->SetIncomingPassword(nullptr, 0);
    else
        m_Peer->SetIncomingPassword(password.data(), password.size());
}

std::vector<int> NetworkManager::GetConnections() const
{
    std::vector<int> ids;
    for (const NetworkPlayerEntry& entry : m_Players)
        ids.push_back(entry.playerID);
    return ids;
}

double NetworkManager::GetTime() const
{
    return double(m_Peer->GetTime()) / 1000.0;
}

int NetworkManager::GetPing(int playerID) const
{
    return m_Peer->GetLastPing(GetPlayerAddress(playerID));
}

void NetworkManager::SetSendingEnabled(int group, bool enabled)
{
    const uint32_t bit = 1u << (group & 31);
    m_SendingGroups = enabled ? (m_SendingGroups | bit) : (m_SendingGroups & ~bit);
}

void NetworkManager::SetSendingEnabled(int playerID, int group, bool enabled)
{
    NetworkPlayerEntry* entry = FindPlayer(playerID);
    if (!entry)
    {
        NetworkReport("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    const uint32_t bit = 1u << (group & 31);
    entry->sendingGroups = enabled ? (entry->sendingGroups | bit) : (entry->sendingGroups & ~bit);
    NetworkInfo(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d", group,
                playerID);
}

void NetworkManager::SetReceivingEnabled(int playerID, int group, bool enabled)
{
    NetworkPlayerEntry* entry = FindPlayer(playerID);
    if (!entry)
    {
        NetworkReport("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    const uint32_t bit = 1u << (group & 31);
    // ReceiveStateUpdate reads this mask, so a cleared bit drops the player's state updates for
    // views in that group.
    entry->receivingGroups = enabled ? (entry->receivingGroups | bit) : (entry->receivingGroups & ~bit);
}

// Player -2 on a server behind the relay proxy is the proxy's side of it:
// its address, the relay port it gave, the GUID of the connection to it.
static const int kProxyPlayer = -2;

std::string NetworkManager::GetIPAddress(int playerID) const
{
    if (playerID == kProxyPlayer && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const SystemAddress address = GetPlayerAddress(playerID);
    return address.IsUnassigned() ? std::string() : address.ToString(false);
}

int NetworkManager::GetPort(int playerID) const
{
    if (playerID == kProxyPlayer && IsServer() && m_UseProxy)
        return m_RelayPort;
    return GetPlayerAddress(playerID).port;
}

std::string NetworkManager::GetGUID(int playerID) const
{
    if (playerID == kProxyPlayer && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const NetworkPlayerEntry& entry : m_Players)
        if (entry.playerID == playerID)
            return entry.guid;
    return "0";
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(NetworkTransport::kUnassignedSystemAddress).ToString(false);
}

int NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(NetworkTransport::kUnassignedSystemAddress).port;
}

int NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetMyGUID().ToString();
}

void NetworkManager::SetMinimumAllocatableViewIDs(int minimum)
{
    // Kept in two places: the allocator works with its own copy, and this one is passed back to it
    // when InitializeServer or ReceiveServerInitReply calls Clear.
    m_MinimumAllocatableViewIDs = minimum;
    m_Allocator.SetMinimumViewIDs(minimum);
}

// ---- view ids and views ------------------------------------------------------------------

NetworkViewID NetworkManager::AllocateViewID()
{
    // Tops up the stock before taking an id. A server gives itself batches on the spot. A client
    // only sends requests, whose answers come in a later pump, so the id returned now comes from
    // batches it already has; the configured minimum is the reserve that covers the delay.
    const int count = m_Allocator.BatchesToRequest();
    if (IsServer())
    {
        for (int i = 0; i < count; ++i)
        {
            const int batch = m_Allocator.AllocateBatch(m_PlayerID);
            if (batch >= 0)
                m_Allocator.FeedAvailableBatchOnServer(batch);
        }
    }
    else if (IsClient())
    {
        // ReceiveViewIDBatch accepts an answer only while this count is above 0 and lowers it by
        // one for each batch.
        m_Allocator.AddRequestedBatches(count);
        for (int i = 0; i < count; ++i)
            if (!SendGameRPC(kRequestViewIDBatch, nullptr, m_ServerAddress, m_Peer->GetTime()))
                NetworkReport("Failed to request view id batch");
    }
    const NetworkViewID viewID = m_Allocator.AllocateViewID();
    if (viewID.IsUnassigned())
        NetworkReport("Failed to allocate view id because no NetworkView's were available to allocate from. You "
                      "should increase the minimum client NetworkViewID count.");
    NetworkInfo("Allocating view ID %s.\n", viewID.ToString().c_str());
    return viewID;
}

// Server half of the exchange: finds the player behind the sender, allocates one batch and answers
// with its number alone. The client knows the batch size from the init reply. SendGameRPC carries
// the answer, so it reaches proxied clients too.
void NetworkManager::RequestViewIDBatch(const RPCParameters& parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters.userData);
    if (!self.IsServer())
    {
        NetworkError("A view id batch was requested by %s from a peer that is no server",
                     parameters.sender.ToString().c_str());
        return;
    }
    const NetworkPlayerEntry* entry = self.FindPlayerByAddress(parameters.sender);
    if (!entry || entry->playerID == -1)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int playerID = entry->playerID;
    // A client asks for what it needs; one that keeps asking would take the
    // whole id space.
    if (self.m_Allocator.CountBatchesOf(playerID) >= kMaxBatchesPerPlayer)
    {
        NetworkError("Player %d asked for more than %d view id batches. The request was refused.", playerID,
                     kMaxBatchesPerPlayer);
        return;
    }
    const int batch = self.m_Allocator.AllocateBatch(playerID);
    if (batch < 0)
    {
        NetworkError("No view id batch is left for player %d", playerID);
        return;
    }
    BitStream arguments;
    arguments.Write(uint32_t(batch));
    if (!self.SendGameRPC(kReceiveViewIDBatch, &arguments, parameters.sender, self.m_Peer->GetTime()))
    {
        NetworkError("Failed to send RPC batch to client!");
        return;
    }
    NetworkLog("Sent batch %d of size %d to %d\n", batch, self.m_Allocator.GetBatchSize(), playerID);
}

void NetworkManager::ReceiveViewIDBatch(const RPCParameters& parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters.userData);
    BitStream arguments = BitStream::FromBits(parameters.input, parameters.numberOfBitsOfData);
    uint32_t batch = 0;
    // Only an answer the server owes: from the server, to a request still
    // open, naming a batch this client does not have and whose ids fit.
    const bool ok = arguments.Read(batch) && parameters.sender == self.m_ServerAddress && self.IsClient() &&
                    self.m_Allocator.GetRequestedBatches() > 0 && self.m_Allocator.IsBatchInRange(int64_t(batch)) &&
                    !self.m_Allocator.HasOwnBatch(int(batch));
    // The range is tested in 64 bits before the cast to int: 4294967295 is judged as that number
    // and not as -1.
    if (!ok)
    {
        NetworkError("Failed receiving RPC batch index");
        return;
    }
    self.m_Allocator.FeedAvailableBatchOnClient(int(batch));
    self.m_Allocator.AddRequestedBatches(-1);
}

NetworkStateView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    // Searches both lists in turn, so the cost grows with the number of views. A miss is reported
    // here, and callers must handle null.
    for (const std::vector<NetworkStateView*>* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
        for (NetworkStateView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    NetworkReport("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
    return nullptr;
}

void NetworkManager::AddView(NetworkStateView* view, bool synchronised)
{
    // Removing first keeps a view in one list at most and once only, and makes this the way to
    // move it between the two. A view added to the synchronised list during a send pass goes to
    // the end, where the loop can still reach it.
    RemoveView(view);
    (synchronised ? m_SynchronisedViews : m_UnsynchronisedViews).push_back(view);
}

void NetworkManager::RemoveView(NetworkStateView* view)
{
    auto found = std::find(m_SynchronisedViews.begin(), m_SynchronisedViews.end(), view);
    if (found != m_SynchronisedViews.end())
    {
        // With views A, B, C, D and the cursor on C at 2, removing B sets the cursor to 1, and the
        // increment brings it to 2, now D. Without the step back D would be skipped.
        const size_t position = size_t(found - m_SynchronisedViews.begin());
        m_SynchronisedViews.erase(found);
        // The send loop's cursor stays on the view after the removed one
        // (unsigned wrap-around below 0 is undone by the loop's increment).
        if (m_Sending && position <= m_SendCursor)
            --m_SendCursor;
    }
    m_UnsynchronisedViews.erase(std::remove(m_UnsynchronisedViews.begin(), m_UnsynchronisedViews.end(), view),
                                m_UnsynchronisedViews.end());
}

void NetworkManager::AddToAllViews(NetworkStateView* view)
{
    // Each view is entered once, so resets and index notices reach it once. This list is separate
    // from the two that AddView manages.
    if (std::find(m_AllViews.begin(), m_AllViews.end(), view) == m_AllViews.end())
        m_AllViews.push_back(view);
}

void NetworkManager::RemoveFromAllViews(NetworkStateView* view)
{
    m_AllViews.erase(std::remove(m_AllViews.begin(), m_AllViews.end(), view), m_AllViews.end());
}

// ---- the class ------------------------------------------------------------------------------

NetworkManager* GetNetworkManagerPtr()
{
    // A placeholder of the class (a build without this owner) is no NetworkManager.
    return dynamic_cast<NetworkManager*>(GetGameManagerAt(kNetworkManagerSlot));
}

namespace
{
void RegisterClass_NetworkManager()
{
    // The base class must be in the registry before a class that names it as parent.
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(int(ClassID::NetworkManager), int(ClassID::GlobalGameManager), "NetworkManager",
                          sizeof(NetworkManager), ProduceObjectOfClass<NetworkManager>, false);
}
} // namespace

void RegisterNetworkManagerClass()
{
    // One call covers the network classes: the manager's registration is handed over as a
    // callback, and the view and master server classes follow, since the manager works with both.
    RegisterClassImplementation(int(ClassID::NetworkManager),
                                ClassCallbacks {RegisterClass_NetworkManager, nullptr, nullptr, nullptr});
    RegisterNetworkViewClass();
    RegisterMasterServerInterfaceClass();
}
