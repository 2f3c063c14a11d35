/*
 * Talks to the master server in two roles: host list queries go through a peer owned by this
 * object, while registration of a running game goes through the network manager's peer. Both are
 * asynchronous. Without a connection, a call stores its arguments in members, starts connecting
 * and sets a pending flag; ProcessPacket clears that flag on acceptance and repeats the call from
 * the stored values. NetworkUpdate has to run regularly to send changed host data, close an idle
 * query peer and receive packets. The roles share the server address and the game type, so a
 * redirect or a new game type affects both.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <ctime>

#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Network/NetworkAddresses.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"

using namespace NetworkTransport;

namespace
{
int64_t SystemSeconds() { return int64_t(std::time(nullptr)); }
// All intervals in this class are measured with this clock, in whole seconds.
MasterServerInterface::Clock s_Clock = SystemSeconds;
int64_t Now() { return s_Clock(); }

// Connections to the remote services: 12 attempts 500 ms apart.
const unsigned kConnectAttempts = 12;
const unsigned kConnectIntervalMs = 500;

void RaiseEvent(const MessageIdentifier& message, int value)
{
    // Without a network manager the event is dropped.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SendNetworkEvent(message, value);
}
} // namespace

// Null brings the system clock back.
void MasterServerInterface::SetClock(Clock clock) { s_Clock = clock ? clock : SystemSeconds; }

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_Peer(CreatePeer()), m_LastQueryTime(Now())
{
    // Only the port has a default; the address stays unset until SetIPAddress or a redirect
    // supplies one.
    m_Address.port = kMasterServerPort;
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_Peer)
        m_Peer->Shutdown(0);
}

bool MasterServerInterface::ResolveAddress()
{
    // Looks nothing up: name lookup happens in SetIPAddress, and this only tells whether an
    // address is there.
    if (!m_Address.IsAddressUnset())
        return true;
    // The master server's host name is a setting left unset: nothing
    // leaves the machine until a script gives an address.
    NetworkReport("Cannot resolve master server address, you must be connected to the internet before using it or "
                  "set the address to something accessible to you.");
    return false;
}

void MasterServerInterface::SetIPAddress(const std::string& text)
{
    uint32_t address = 0;
    // A numeric address is taken as it is and causes no lookup. If the lookup fails as well, the
    // address is unset, so an earlier server is not kept by mistake. The port is never touched
    // here.
    if (ParseIPv4(text, address))
        m_Address.address = address;
    else if (std::optional<std::string> resolved = DNSLookup(text); resolved && ParseIPv4(*resolved, address))
        m_Address.address = address;
    else
        m_Address.address = 0;
}

bool MasterServerInterface::SendToMaster(Peer& peer, const BitStream& stream)
{
    // Clearing the game type therefore also stops sending, which is why UnregisterHost clears it
    // last.
    if (m_GameType.empty())
        return false;
    return peer.Send(stream.GetData(), stream.GetNumberOfBytesUsed(), kHighPriority, kReliableOrdered, 0, m_Address,
                     false);
}

// ---- queries ----------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set even for calls that are turned down below, so each call postpones the idle shutdown in
    // NetworkUpdate.
    m_LastQueryTime = Now();
    // While a connection is being made, further queries are ignored and the first game type stays
    // in force.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        NetworkReport("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Stored before connecting, because ProcessPacket repeats the query from this member.
    m_GameType = gameType;
    ResolveAddress();
    if (m_Peer->IsActive() && m_Peer->GetConnectionState(m_Address) == kStateConnected)
    {
        BitStream stream;
        WriteHostListQuery(m_GameType, stream);
        if (m_QueryClientAttached)
            SendToMaster(*m_Peer, stream);
        return;
    }
    ConnectQueryPeer();
    // From here the query waits for ProcessPacket, which calls QueryHostList again once the server
    // accepts.
    m_QueryPending = true;
}

void MasterServerInterface::ConnectQueryPeer()
{
    ResolveAddress();
    // The peer stays up between queries, so it is started only when it is not active.
    if (!m_Peer->IsActive() && m_Peer->Startup(1, 30, 0, nullptr) != kStartupSucceeded)
        RaiseEvent(kFailedToConnectToMasterServer, -2);
    m_QueryClientAttached = true;
    const std::string host = m_Address.ToString(false);
    if (m_Peer->Connect(host.c_str(), m_Address.port, nullptr, 0, kConnectAttempts, kConnectIntervalMs) !=
        kConnectStarted)
    {
        // If the peer already holds a connection, the failure is only logged; the event is raised
        // only when it has none.
        if (m_Peer->NumberOfConnections() >= 1)
            NetworkReport("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            NetworkReport("Internal error while attempting to connect to master server.");
            RaiseEvent(kFailedToConnectToMasterServer, -3);
        }
    }
}

void MasterServerInterface::StopQueryPeer()
{
    // After this QueryHostList finds no connection and has to make a new one, which a redirect
    // relies on.
    m_Peer->Shutdown(200);
    m_QueryClientAttached = false;
}

// ---- registration -----------------------------------------------------------------

bool MasterServerInterface::GamePeerConnectedToMaster() const
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Asks the game's peer, not m_Peer: a connection made for queries does not count for
    // registration.
    return manager && manager->GetPeer().IsActive() &&
           manager->GetPeer().GetConnectionState(m_Address) == kStateConnected;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Calls within 2 seconds of the last update are dropped without an event: after an update at
    // 100, a call at 101 does nothing and one at 102 goes through.
    if (m_RegistrationPending || Now() - m_LastUpdateTime < 2)
        return;
    if (gameType.empty())
    {
        NetworkReport("Empty game type given during host registration, aborting");
        RaiseEvent(kMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        NetworkReport("Empty game name given during host registration, aborting");
        RaiseEvent(kMasterServerEvent, 1);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    // A local port of 0 is taken to mean that no server is running.
    if (!manager || manager->GetLocalPort() == 0)
    {
        NetworkReport("It's not possible to register a host until it is running.");
        RaiseEvent(kMasterServerEvent, 2);
        return;
    }
    // The values are stored before the connection check because ProcessPacket repeats the
    // registration from them if the call has to stop there.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationClientAttached = true;
    if (!EnsureRegistrationConnection())
        return;
    // The result is ignored on purpose of this path: a registration sends the row even when
    // nothing in it has changed.
    UpdateHostRow();
    m_LastUpdateTime = Now();
    SendRowUpdate(std::nullopt);
    // Indexes into the row follow the column order in WantedHostRow: 0 NAT, 2 players, 3 limit, 4
    // password. Reordering the columns there means changing them here.
    const bool password = m_HostRow[4].cell.number != 0;
    NetworkLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
               "\"%s\"",
               m_HostRow[0].cell.number != 0 ? "" : "non-", m_GameName.c_str(), int(m_HostRow[2].cell.number),
               int(m_HostRow[3].cell.number), password ? "password protected" : "not password protected",
               m_Comment.c_str());
    m_Registered = true;
}

bool MasterServerInterface::EnsureRegistrationConnection()
{
    ResolveAddress();
    // True means the caller can send now. After false it has to stop; the row is sent later, when
    // ProcessPacket sees the connection accepted.
    if (GamePeerConnectedToMaster())
        return true;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return false;
    const std::string host = m_Address.ToString(false);
    if (manager->GetPeer().Connect(host.c_str(), m_Address.port, nullptr, 0, kConnectAttempts, kConnectIntervalMs) !=
        kConnectStarted)
    {
        NetworkReport("Internal error while attempting to connect to master server\n");
        RaiseEvent(kFailedToConnectToMasterServer, -5);
    }
    NetworkInfo("Attempting to connect to master server at %s:%d", host.c_str(), int(m_Address.port));
    // Holds back RegisterHost and the periodic update until ProcessPacket clears it.
    m_RegistrationPending = true;
    return false;
}

std::vector<ColumnUpdate> MasterServerInterface::WantedHostRow() const
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A server that is not dedicated counts its own player in both numbers: 3 connected with a
    // limit of 8 become 4 and 9, while a dedicated server reports 3 and 8.
    const int own = m_DedicatedServer ? 0 : 1;
    const int players = manager ? int(manager->GetPlayers().size()) : 0;
    const int limit = manager ? manager->GetMaxConnections() : 0;
    std::vector<std::string> addresses = GetLocalAddresses();
    // Only logged: the row is still built, with slots packed from an empty list.
    if (addresses.empty())
        NetworkReport("Could not retrieve internal IP address. Host registration failed.");
    // NAT punch-through is not part of this build's manager: the flag is 0.
    return {
        {"NAT", TableCell::Number(0)},
        {"Game name", TableCell::String(m_GameName)},
        {"Connected players", TableCell::Number(players + own)},
        {"Player limit", TableCell::Number(limit + own)},
        {"Password protected", TableCell::Number(manager && manager->HasIncomingPassword() ? 1 : 0)},
        {"IP address", TableCell::Bytes(PackAddressSlots(addresses))},
        {"Port", TableCell::Number(manager ? manager->GetLocalPort() : 0)},
        {"Comment", TableCell::String(m_Comment)},
    };
}

bool MasterServerInterface::UpdateHostRow()
{
    std::vector<ColumnUpdate> wanted = WantedHostRow();
    // Before the first update the stored row is empty, so the sizes differ and the row counts as
    // changed. The loop is then skipped, which keeps the index inside both rows.
    bool changed = m_HostRow.size() != wanted.size();
    // Comparing cells is enough, as the column names and their order are fixed.
    for (size_t i = 0; !changed && i < wanted.size(); ++i)
        changed = !(m_HostRow[i].cell == wanted[i].cell);
    if (changed)
        m_HostRow = std::move(wanted);
    return changed;
}

void MasterServerInterface::SendRowUpdate(std::optional<uint32_t> rowID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The attached flag is set by RegisterHost and cleared when a server unregisters, so nothing
    // goes out after that.
    if (!manager || !m_RegistrationClientAttached)
        return;
    BitStream stream;
    WriteHostRowUpdate(m_GameType, rowID, m_HostRow, stream);
    SendToMaster(manager->GetPeer(), stream);
}

void MasterServerInterface::SendHostUpdate()
{
    if (!EnsureRegistrationConnection())
        return;
    // An unchanged row leaves m_LastUpdateTime alone. Once the interval has passed, NetworkUpdate
    // therefore compares again on each call, and the next change goes out at once.
    if (!UpdateHostRow())
        return;
    m_LastUpdateTime = Now();
    // -1 means the server has not yet sent an identifier, so the update goes out without one.
    if (m_RowIdentifier == -1)
    {
        SendRowUpdate(std::nullopt);
        NetworkInfo("Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(uint32_t(m_RowIdentifier));
        NetworkInfo("Sent host update to master server with identifier %d", m_RowIdentifier);
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        // The removal has to be sent before the members are cleared: it names the game type and
        // the row, and SendToMaster refuses an empty game type.
        if (GamePeerConnectedToMaster() && m_RowIdentifier != -1)
        {
            BitStream stream;
            WriteHostRowRemoval(m_GameType, uint32_t(m_RowIdentifier), stream);
            SendToMaster(manager->GetPeer(), stream);
        }
        if (manager->IsServer())
            m_RegistrationClientAttached = false;
    }
    m_RowIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// ---- the frame ----------------------------------------------------------------------

void MasterServerInterface::NetworkUpdate()
{
    if (!m_Peer)
        return;
    // Stands before the check of m_Peer because updates use the game's peer and must go on while
    // the query peer is down. With a rate of 10 and the last update at 100, the first check falls
    // at 111; a rate of 0 or less turns updates off, and a name shorter than 2 characters is never
    // updated.
    if (m_UpdateRate > 0 && m_Registered && Now() - m_LastUpdateTime > m_UpdateRate && m_GameName.size() > 1 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    // The query peer is closed once more than 20 seconds have passed since the last query, unless
    // a registration exists or is pending.
    if (!m_Registered && !m_RegistrationPending && Now() - m_LastQueryTime > 20)
    {
        m_Peer->Shutdown(50);
        return;
    }
    while (std::unique_ptr<Packet> packet = m_Peer->Receive())
        ProcessPacket(*packet);
}

void MasterServerInterface::ProcessPacket(const Packet& packet)
{
    if (packet.bytes.empty())
        return;
    const std::string sender = packet.systemAddress.ToString();
    BitStream stream(packet.data(), packet.length());
    // Skips the message id, which the switch takes from the packet itself.
    stream.IgnoreBits(8);
    NetworkManager* manager = GetNetworkManagerPtr();
    switch (packet.bytes[0])
    {
    case kIdConnectionRequestAccepted:
        NetworkInfo("Connected to master server at %s", sender.c_str());
        if (m_RegistrationPending)
        {
            // Has to be cleared before the call, since RegisterHost returns at once while it is
            // set.
            m_RegistrationPending = false;
            // Passed as copies because the parameters are references and the call assigns these
            // same members.
            RegisterHost(std::string(m_GameType), std::string(m_GameName), std::string(m_Comment));
        }
        if (m_QueryPending)
        {
            // Cleared first for the same reason: QueryHostList ignores calls while a query is
            // pending.
            m_QueryPending = false;
            QueryHostList(std::string(m_GameType));
        }
        break;
    case kIdConnectionAttemptFailed:
        NetworkReport("Failed to connect to master server at %s", sender.c_str());
        RaiseEvent(kFailedToConnectToMasterServer, 15);
        m_RegistrationPending = false;
        // Stops the periodic updates until the host is registered again.
        m_Registered = false;
        break;
    case kIdAlreadyConnected:
        NetworkError("Already connected to the master server, the server probably hasn't cleaned up because of an "
                     "abrupt disconnection.");
        RaiseEvent(kFailedToConnectToMasterServer, 16);
        m_QueryPending = false;
        break;
    case kIdDisconnectionNotification:
        NetworkInfo("Disconnected from master server");
        RaiseEvent(kDisconnectedFromMasterServer, 19);
        m_QueryPending = false;
        break;
    case kIdConnectionLost:
        if (manager && manager->IsServer())
        {
            NetworkInfo("Lost connection to master server, reconnecting and resending host info");
            // With the link gone, SendHostUpdate starts a new connection and sets the pending flag
            // again; the row follows through RegisterHost once the server accepts.
            m_RegistrationPending = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            NetworkReport("Connection with master server lost");
            RaiseEvent(kDisconnectedFromMasterServer, 20);
            m_QueryPending = false;
        }
        break;
    case kIdConnectionBanned:
        NetworkReport("Temporarily banned from the master server");
        RaiseEvent(kFailedToConnectToMasterServer, 22);
        break;
    case kMasterHostList:
    {
        NetworkInfo("Incoming host list query response from master server.");
        DatabaseTable table;
        const bool decoded = ReadTable(table, stream);
        // Emptied even when decoding fails, so hosts from an earlier answer do not linger. The
        // event is raised in both cases, and listeners then find an empty list.
        m_HostList.clear();
        if (decoded)
            m_HostList = BuildHostList(table, m_GameType);
        RaiseEvent(kMasterServerEvent, 4);
        break;
    }
    case kMasterNoTable: NetworkReport("Unkown game type"); break;
    case kMasterWrongPassword: NetworkReport("Incorrect master server password"); break;
    case kMasterRowIdentifier:
    {
        uint32_t identifier = 0;
        // A message too short for the number leaves the known identifier in place.
        if (!stream.Read(identifier))
            break;
        NetworkInfo("Received identifier %u from master server", identifier);
        RaiseEvent(kMasterServerEvent, 3);
        // From now on updates name this row, and UnregisterHost is able to remove it.
        m_RowIdentifier = int32_t(identifier);
        break;
    }
    case kMasterRedirect:
    {
        SystemAddress master, facilitator;
        // Both addresses must be read before anything changes, so a cut-off message leaves the
        // current server in use.
        if (!stream.Read(master) || !stream.Read(facilitator))
            break;
        // Kept because the old connection is still to be closed by its address after m_Address has
        // moved on.
        const SystemAddress previous = m_Address;
        if (manager)
        {
            manager->SwitchFacilitator(facilitator);
            manager->SetMasterServerPreviousAddress(previous);
        }
        // Has to come before SendHostUpdate and QueryHostList, which connect to whatever address
        // is set here.
        m_Address = master;
        m_RegistrationPending = false;
        m_Registered = false;
        if (manager && manager->IsServer())
        {
            manager->GetPeer().CloseConnection(previous, true, 0, kLowPriority);
            NetworkInfo("Redirecting master server host updates to %s", master.ToString().c_str());
            NetworkInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
            SendHostUpdate();
        }
        else
        {
            NetworkInfo("Redirecting master server host list queries to %s", master.ToString().c_str());
            NetworkInfo("Changing facilitator location to %s", facilitator.ToString().c_str());
            // The old link goes first, so that the query below connects to the new server.
            StopQueryPeer();
            QueryHostList(std::string(m_GameType));
        }
        break;
    }
    case kMasterTextMessage:
    {
        std::string text;
        if (ReadTextMessage(stream, text) && !text.empty())
            NetworkLogLine("Message from master server: %s", text.c_str());
        break;
    }
    default:
        NetworkError("Unknown message from master server (%s) %d", sender.c_str(), int(packet.bytes[0]));
        break;
    }
}

void MasterServerInterface::ResetOnQuit()
{
    m_Peer->Shutdown(100);
    m_QueryClientAttached = false;
    m_HostList.clear();
    m_Address = SystemAddress();
    // The fresh address above has lost its port, so the default is set again as in the
    // constructor.
    m_Address.port = kMasterServerPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_Registered = false;
    m_DedicatedServer = false;
    // Without this, the next session's updates would name a row of the last one. m_HostRow can
    // stay, as RegisterHost sends its row whether it changed or not.
    m_RowIdentifier = -1;
    m_UpdateRate = 10;
}

// ---- the class ------------------------------------------------------------------------

MasterServerInterface* GetMasterServerInterfacePtr()
{
    // Null when the slot is empty or holds another type, so callers have to check.
    return dynamic_cast<MasterServerInterface*>(GetGameManagerAt(kMasterServerInterfaceSlot));
}

namespace
{
void RegisterClass_MasterServerInterface()
{
    // The base class must be known before a class that names it as its base is registered.
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(int(ClassID::MasterServerInterface), int(ClassID::GlobalGameManager),
                          "MasterServerInterface", sizeof(MasterServerInterface),
                          ProduceObjectOfClass<MasterServerInterface>, false);
}
} // namespace

void RegisterMasterServerInterfaceClass()
{
    // Hands over the registration function without calling it; the class is registered when that
    // callback runs.
    RegisterClassImplementation(int(ClassID::MasterServerInterface),
                                ClassCallbacks {RegisterClass_MasterServerInterface, nullptr, nullptr, nullptr});
}
