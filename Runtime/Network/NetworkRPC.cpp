// Remote procedure calls: the send paths (to the server, to everyone but
// one, to one player, relayed through the server), receiving (relay, buffer,
// run), the buffer and its removal (130).
//
// What a client may ask of the server is checked against the client: a
// relay bit only means something to a server, a client's removal (130) takes
// only its own buffered calls, and one client's share of the buffer is
// capped, so that no client can make the server keep calls without end.

#include <algorithm>

#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

using NetworkTransport::BitStream;
using NetworkTransport::Packet;
using NetworkTransport::RPCParameters;
using NetworkTransport::SystemAddress;

namespace
{
// Both hooks are static, so they can be installed before a manager exists. While this one is null,
// InvokeRPC reports an error and returns false.
NetworkManager::RPCInvoker s_RPCInvoker = nullptr;
// Borrowed, not copied: the list has to outlive its use here. InstallNetworkScriptHooks passes a
// function-local static, so names appended later are seen through the same pointer.
const std::vector<std::string>* s_KnownRPCNames = nullptr;

// The mode travels as three bits, 0 to 7, right after the view ID. On a short stream the function
// returns false and leaves mode as it was.
bool ReadMode(BitStream& stream, int& mode)
{
    uint64_t bits = 0;
    if (!stream.ReadBits64(bits, 3))
        return false;
    mode = int(bits);
    return true;
}
} // namespace

void NetworkManager::SetRPCInvoker(RPCInvoker invoker)
{
    s_RPCInvoker = invoker;
}

// Registers the names at once when a manager already exists; without one, the pointer is kept for
// a later RegisterKnownRPCs.
void NetworkManager::SetKnownRPCNames(const std::vector<std::string>* names)
{
    s_KnownRPCNames = names;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterKnownRPCs();
}

// Can be called repeatedly, and the list may hold duplicates, because RegisterRPC skips names that
// are already in its set.
void NetworkManager::RegisterKnownRPCs()
{
    if (s_KnownRPCNames)
        for (const std::string& name : *s_KnownRPCNames)
            RegisterRPC(name);
}

void NetworkManager::RegisterRPC(const std::string& name)
{
    // The insert fails for a name already present, so the peer is not given the same name twice.
    if (!m_RegisteredRPCs.insert(name).second)
        return;
    // The manager goes along as user data and ReceiveRPCCall casts it back, so it must stay alive
    // as long as the peer can deliver calls.
    m_Peer->RegisterRPC(name.c_str(), &NetworkManager::ReceiveRPCCall, this);
}

void NetworkManager::ReceiveRPCCall(const RPCParameters& parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters.userData);
    // The length is given in bits because a call need not end on a byte boundary: its header has a
    // three-bit mode and booleans are written as single bits.
    const BitStream stream = BitStream::FromBits(parameters.input, parameters.numberOfBitsOfData);
    self.ReceiveRPC(parameters.functionName, stream, parameters.sender, parameters.remoteTimestamp);
}

// A client hands the whole stream to the server and buffers nothing itself; the server's
// ReceiveRPC reads the mode back out of the stream and does the relaying and buffering. Any other
// caller sends to the players directly.
void NetworkManager::SendRPCMode(const std::string& name, int mode, const BitStream& stream,
                                 const NetworkViewID& viewID, int group)
{
    if (IsClient())
    {
        if (!SendGameRPC(name, &stream, m_ServerAddress, m_Peer->GetTime()))
            NetworkError("Couldn't send RPC function '%s' to server\n", name.c_str());
        return;
    }
    // The unassigned address stands for nobody, so no player is left out as the sender.
    SendRPCToAllExcept(name, stream, NetworkTransport::kUnassignedSystemAddress, m_Peer->GetTime(), group);
    NetworkInfo("Sent RPC call '%s' to all connected clients\n", name.c_str());
    // Buffered even when no player is connected at the moment. The stream still holds its view ID
    // and mode, so SendBufferedRPCs can replay it unchanged to players who join later.
    if (mode & kRPCBuffered)
        AddRPCToBuffer(name, m_PlayerID, viewID, group, stream);
}

void NetworkManager::SendRPCToAllExcept(const std::string& name, const BitStream& stream,
                                        const SystemAddress& excluded, uint64_t timestamp, int group)
{
    // A copy: a failed send never changes the list, but the entries are read
    // by value all the same.
    const std::vector<NetworkPlayerEntry> players = m_Players;
    for (const NetworkPlayerEntry& player : players)
    {
        // Masking the group keeps the shift within 0 to 31, so group 33 tests bit 1. A player
        // whose bit is clear is passed over without a message.
        if (player.address == excluded || player.disconnected || !((player.sendingGroups >> (group & 31)) & 1u))
            continue;
        // A failed send is logged and the loop goes on, so one bad connection does not keep the
        // call from the remaining players.
        if (!SendGameRPC(name, &stream, player.address, timestamp))
            NetworkError("Couldn't send RPC function '%s'\n", name.c_str());
    }
}

void NetworkManager::SendRPCToPlayer(const std::string& name, const NetworkPlayerEntry& player, const BitStream& stream,
                                     int group)
{
    // A disabled group drops the call silently; the caller gets no sign of it.
    if (!((player.sendingGroups >> (group & 31)) & 1u))
        return;
    if (!SendGameRPC(name, &stream, player.address, m_Peer->GetTime()))
        NetworkError("Couldn't send RPC function '%s'\n", name.c_str());
}

// Passes on the timestamp of the original call instead of taking the current time, so the target
// sees when the call was made, not when it was relayed.
void NetworkManager::RelayRPCToPlayer(const std::string& name, const BitStream& stream, int playerID,
                                      uint64_t timestamp)
{
    const NetworkPlayerEntry* player = FindPlayer(playerID);
    if (!player)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), playerID);
        return;
    }
    if (!SendGameRPC(name, &stream, player->address, timestamp))
        NetworkError("Couldn't relay RPC call '%s'", name.c_str());
}

// Reads the header in the order the senders write it: view ID, three mode bits, then for
// kRPCPlayer a relay bit and, if that is set, a 32-bit player number. What follows are the
// arguments. Depending on the header the call is relayed to one player, or sent on, buffered and
// run here.
void NetworkManager::ReceiveRPC(const std::string& name, const BitStream& received, const SystemAddress& sender,
                                uint64_t timestamp)
{
    // Reading moves the position of this copy only; the received stream stays whole, header
    // included, for sending on and for the buffer.
    BitStream in = received;
    in.ResetReadPointer();
    NetworkViewID viewID;
    int mode = 0;
    if (!ReadCompactViewID(in, viewID) || !ReadMode(in, mode))
    {
        NetworkError("Malformed RPC '%s' from %s", name.c_str(), sender.ToString().c_str());
        return;
    }
    // The low two bits choose the target and the third is a separate flag: mode 6 gives target 2.
    const int target = mode & 3;
    NetworkLog("Received RPC '%s'- mode %d - sender %s", name.c_str(), target, sender.ToString().c_str());
    if (target == kRPCPlayer)
    {
        // The relay bit exists only in kRPCPlayer calls. Reading it for another target would eat
        // the first bit of the arguments.
        bool relay = false;
        if (!in.Read(relay))
        {
            NetworkError("Malformed RPC '%s' from %s", name.c_str(), sender.ToString().c_str());
            return;
        }
        if (relay)
        {
            uint32_t targetPlayer = 0;
            // Only a server passes calls on; a relay request to anyone else
            // is no call for it.
            if (!IsServer() || !in.Read(targetPlayer))
            {
                NetworkError("RPC '%s' from %s asked for a relay this peer cannot make. It was ignored.",
                             name.c_str(), sender.ToString().c_str());
                return;
            }
            // The header is rebuilt with the relay bit cleared and without the player number, so
            // the target runs the call instead of trying to relay it again. The unread bits, which
            // are the arguments, are copied as they are.
            BitStream relayed;
            WriteCompactViewID(relayed, viewID);
            relayed.WriteBE(uint64_t(mode), 3);
            relayed.Write(false);
            relayed.WriteUnreadBitsOf(in);
            RelayRPCToPlayer(name, relayed, int(targetPlayer), timestamp);
            // A relayed call is neither run nor buffered here. The view is looked up only after
            // this point, so a server can relay for a view it does not have itself.
            return;
        }
    }
    NetworkStateView* view = FindView(viewID);
    if (!view)
    {
        NetworkError("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name.c_str(),
                     viewID.ToString().c_str());
        return;
    }
    // Checked before anything is sent on or stored: a group disabled for this sender stops relay,
    // buffering and the local run together.
    if (!IsPlayerReceivingEnabled(sender, view->GetGroup()))
    {
        NetworkInfo("RPC %s is ignored since the group of the network view is disabled.", name.c_str());
        return;
    }
    NetworkLog("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode, sender.ToString().c_str());
    if (IsServer())
    {
        // The sender is left out because with kRPCAll it has already run the call in
        // NetworkView::RPC, and with kRPCOthers it must not run it.
        if (target == kRPCOthers || target == kRPCAll)
            SendRPCToAllExcept(name, received, sender, timestamp, view->GetGroup());
        // The owner is derived from the sender's address, not from the message. The per-player cap
        // and the removal rules both count on this ID.
        if (mode & kRPCBuffered)
            AddRPCToBuffer(name, GetPlayerID(sender), viewID, view->GetGroup(), received);
    }
    NetworkMessageInfo info;
    // Milliseconds become seconds: a timestamp of 2500 gives 2.5.
    info.timestamp = double(timestamp) / 1000.0;
    info.sender = GetPlayerID(sender);
    info.viewID = viewID;
    // The read position now stands on the first argument, which is where the invoker expects it.
    InvokeRPC(*view, name, in, info);
}

bool NetworkManager::InvokeRPC(NetworkStateView& view, const std::string& name, BitStream& arguments,
                               const NetworkMessageInfo& info)
{
    Kavio::GameObject* gameObject = view.GetViewGameObject();
    if (gameObject && s_RPCInvoker)
        return s_RPCInvoker(*gameObject, name, arguments, info);
    NetworkError("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                 name.c_str(), gameObject ? gameObject->GetName() : "");
    return false;
}

// ---- the buffer ---------------------------------------------------------------------------

bool NetworkManager::AddRPCToBuffer(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                                    const BitStream& arguments)
{
    // The cap applies to other players; calls this peer buffers under its own ID are not counted.
    if (playerID != m_PlayerID)
    {
        const size_t held = size_t(std::count_if(m_RPCBuffer.begin(), m_RPCBuffer.end(),
                                                 [&](const auto& entry) { return entry->playerID == playerID; }));
        // Tested before the entry is added, so a player never holds more than the limit. A refusal
        // affects the buffer alone: ReceiveRPC has already sent the call on and still runs it.
        if (held >= kMaxBufferedCallsPerPlayer)
        {
            NetworkError("RPC '%s' of player %d was not buffered: the player already has %d buffered calls.",
                         name.c_str(), playerID, int(held));
            return false;
        }
    }
    auto entry = std::make_unique<BufferedRPC>();
    entry->name = name;
    entry->viewID = viewID;
    entry->playerID = playerID;
    entry->group = group;
    entry->arguments = arguments;
    // Appending keeps the entries in the order they were made, which is the order SendBufferedRPCs
    // replays them in.
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo("Added RPC '%s' to buffer.", name.c_str());
    return true;
}

// Sends every entry with the current time as its timestamp, not the time of the original call. A
// failure is reported and the remaining entries are still tried.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerEntry& player)
{
    for (const auto& entry : m_RPCBuffer)
        if (!SendGameRPC(entry->name, &entry->arguments, player.address, m_Peer->GetTime()))
            NetworkReport("Couldn't send buffered RPCs to client");
}

void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        BitStream request;
        request.Write(uint8_t(kNetworkRemoveRPCs));
        // A player ID of -1, meaning any player, crosses as 0xFFFFFFFF and turns back into -1 when
        // ReceiveRemoveRPCs casts it to int.
        request.Write(uint32_t(playerID));
        WriteCompactViewID(request, viewID);
        request.Write(groupMask);
        if (SendGamePacket(request, NetworkTransport::kReliableOrdered, m_ServerAddress))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    // The -2 means no limit by owner; requests that arrive from a client pass the sender's ID here
    // instead.
    RemoveBufferedRPCs(playerID, viewID, groupMask, -2);
}

// An entry goes only if all four conditions hold. An unassigned view ID matches any view, playerID
// -1 any player and onlyPlayer -2 any owner. With mask 0x6, playerID -1 and onlyPlayer 3, the
// calls of player 3 in groups 1 and 2 are removed.
void NetworkManager::RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask,
                                        int onlyPlayer)
{
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        BufferedRPC& entry = **it;
        const bool matches = ((groupMask >> (entry.group & 31)) & 1u) &&
                             (viewID.IsUnassigned() || entry.viewID == viewID) &&
                             (playerID == -1 || entry.playerID == playerID) &&
                             (onlyPlayer == -2 || entry.playerID == onlyPlayer);
        if (!matches)
        {
            ++it;
            continue;
        }
        NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(),
                    entry.viewID.ToString().c_str(), entry.playerID, entry.group);
        // Erasing yields the iterator of the next entry, so the loop advances by hand and only for
        // entries it keeps.
        it = m_RPCBuffer.erase(it);
        ++removed;
    }
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::ReceiveRemoveRPCs(Packet& packet)
{
    BitStream in(packet.data(), packet.length());
    uint8_t id = 0;
    uint32_t playerID = 0, groupMask = 0;
    NetworkViewID viewID;
    // The fields must be read in the order RemoveRPCs writes them: message ID, player, view ID,
    // group mask.
    if (!in.Read(id) || !in.Read(playerID) || !ReadCompactViewID(in, viewID) || !in.Read(groupMask))
    {
        NetworkError("Malformed message %d from %s", int(kNetworkRemoveRPCs), packet.systemAddress.ToString().c_str());
        return;
    }
    // A client removes its own calls only: another player's buffered calls
    // (the server's instantiates among them) are not its to take away.
    const int sender = GetPlayerID(packet.systemAddress);
    // A negative sender is an address without a player. Player 3 may ask for 3 or for -1, but
    // asking for 2 is refused.
    if (sender < 0 || (int(playerID) != -1 && int(playerID) != sender))
    {
        NetworkError("Player %d may remove only its own buffered RPCs, not those of player %d. The request was "
                     "ignored.",
                     sender, int(playerID));
        return;
    }
    // Passing the sender as the owner limit narrows a request for -1 to the sender's own calls.
    RemoveBufferedRPCs(int(playerID), viewID, groupMask, sender);
}

// ---- calls from a view -------------------------------------------------------------------------

void NetworkView::RPC(const std::string& name, int mode, const RPCArgumentWriter& writeArguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || manager->GetPeerType() == kNetworkDisconnected)
    {
        NetworkError("Can't send RPC function since no connection was started.");
        return;
    }
    if (!manager->IsSendingGroupEnabled(m_Group))
    {
        NetworkInfo("RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return;
    }
    // Keeps the three bits the stream carries, so the mode tested here is the mode the receiver
    // reads: 14 becomes 6.
    mode &= 7;
    // A receiver expects a relay bit after this mode, and this method writes none; RPCToPlayer
    // does.
    if ((mode & 3) == NetworkManager::kRPCPlayer)
    {
        NetworkError("Can't send RPC function '%s' to one player without naming the player.", name.c_str());
        return;
    }
    BitStream stream;
    if (!WriteCompactViewID(stream, m_ViewID))
        return;
    stream.WriteBE(uint64_t(mode), 3);
    // Counted in bits, since the header need not fill whole bytes. The local run starts reading
    // here.
    const size_t argumentsStart = stream.GetNumberOfBitsUsed();
    // If the writer fails, the half-filled stream is dropped before anything is run or sent.
    if (!writeArguments(stream))
        return;
    if ((mode & 3) == NetworkManager::kRPCAll)
    {
        // The local run reads from a copy and comes before the send. Its result is not looked at,
        // so the call goes out even when no local script could take it.
        BitStream local = stream;
        local.SetReadOffset(argumentsStart);
        NetworkMessageInfo info;
        info.timestamp = manager->GetTime();
        info.sender = manager->GetOwnPlayerID();
        info.viewID = m_ViewID;
        manager->InvokeRPC(*this, name, local, info);
    }
    manager->SendRPCMode(name, mode, stream, m_ViewID, m_Group);
}

void NetworkView::RPCToPlayer(const std::string& name, int target, const RPCArgumentWriter& writeArguments)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || manager->GetPeerType() == kNetworkDisconnected)
    {
        NetworkError("Can't send RPC function since no connection was started.");
        return;
    }
    if (!manager->IsSendingGroupEnabled(m_Group))
    {
        NetworkInfo("RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return;
    }
    BitStream stream;
    if (!WriteCompactViewID(stream, m_ViewID))
        return;
    stream.WriteBE(uint64_t(NetworkManager::kRPCPlayer), 3);
    const NetworkPlayerEntry* player = manager->FindPlayer(target);
    if (player)
        stream.Write(false);
    else if (manager->IsClient())
    {
        // The target is unknown to this client, so the call asks for a relay: a set bit, the
        // wanted player, and player 0 as the actual receiver. ReceiveRPC strips both fields again.
        stream.Write(true);
        stream.Write(uint32_t(target));
        player = manager->FindPlayer(0);
    }
    else
    {
        NetworkError("Can't send RPC function because the target is not connected to the server.");
        return;
    }
    // The arguments have to follow the relay fields, so they are written only now that the route
    // is known. The player is null here when a client has no entry for player 0.
    if (!player || !writeArguments(stream))
        return;
    const NetworkPlayerEntry entry = *player;
    manager->SendRPCToPlayer(name, entry, stream, m_Group);
}
