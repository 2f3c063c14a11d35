// The network view: its lists in the manager, ids, scope and initial-state
// bits, and the packing of its observed component's state.

#include "Runtime/Network/NetworkView.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"

using NetworkTransport::BitStream;
using NetworkTransport::SystemAddress;

namespace
{
// One serializer shared by all views. While it is null, observed scripts pack and unpack nothing.
NetworkView::ScriptSerializer s_ScriptSerializer = nullptr;

enum ObservedResult
{
    kObservedDone,
    kObservedUnsupported,
    kObservedMissing,
};

// Grows the vector on demand, filling any gap with false; a negative index is ignored.
void SetBit(std::vector<bool>& bits, int index, bool value)
{
    if (index < 0)
        return;
    if (size_t(index) >= bits.size())
        bits.resize(size_t(index) + 1, false);
    bits[size_t(index)] = value;
}

// An index past the end reads as false, so a vector that was cleared or has not grown yet means
// "not set" for that player.
bool GetBit(const std::vector<bool>& bits, int index)
{
    return index >= 0 && size_t(index) < bits.size() && bits[size_t(index)];
}
} // namespace

NetworkView::NetworkView(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

NetworkView::~NetworkView()
{
    // The manager's lists hold plain pointers and do not own the view, so both kinds of list must
    // drop it before its memory goes.
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->RemoveView(this);
        manager->RemoveFromAllViews(this);
    }
}

void NetworkView::SetScriptSerializer(ScriptSerializer serializer)
{
    s_ScriptSerializer = serializer;
}

void NetworkView::Reset()
{
    Behaviour::Reset();
    m_StateSynchronization = kNetworkReliableDeltaCompressed;
    // A component that was already chosen survives the reset; only an empty slot falls back to the
    // object's transform.
    if (m_Observed.IsNull())
        if (Kavio::GameObject* gameObject = GetGameObjectPtr())
            m_Observed = gameObject->QueryTransform();
}

// Reading, writing and reference remapping share this one body, so the order of the calls is the
// stored order, base fields first.
template <class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}

KAVIO_INSTANTIATE_TRANSFER(NetworkView)
KAVIO_DEFINE_TRANSFER_REDIRECTS(NetworkView)

void NetworkView::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager)
    {
        manager->AddToAllViews(this);
        // The level prefix is not among the stored fields, so a scene id takes the manager's
        // current one at load. An allocated id is left alone.
        if (m_ViewID.IsScene())
            m_ViewID.levelPrefix = uint32_t(manager->GetLevelPrefix());
    }
    Behaviour::AwakeAfterLoad(awakeMode);
}

void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        manager->AddToAllViews(this);
        manager->AddView(this, m_StateSynchronization != kNetworkStateOff);
    }
}

// Undoes only AddView. The view stays in the list of all views until the destructor takes it out.
void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveView(this);
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkLog("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
               viewID.ToString().c_str());
    // Starts from the empty address, which is what remains on a client when another peer owns the
    // id: only a server looks up other players' addresses here.
    m_OwnerAddress = SystemAddress();
    if (manager)
    {
        const int owner = manager->FindOwner(viewID);
        if (owner == manager->GetOwnPlayerID())
            m_OwnerAddress = manager->GetOwnAddress();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetPlayerAddress(owner);
        // Only indices past the end are set, so a player whom SetScope put out of scope stays out
        // when the id changes.
        for (const NetworkPlayerEntry& player : manager->GetPlayers())
            if (player.playerIndex >= 0 && size_t(player.playerIndex) >= m_Scope.size())
                SetBit(m_Scope, player.playerIndex, true);
    }
    m_ViewID = viewID;
}

bool NetworkView::SetScope(int playerID, bool relevant)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const NetworkPlayerEntry* player = manager ? manager->FindPlayer(playerID) : nullptr;
    const int index = player ? player->playerIndex : -1;
    if (index < 0)
    {
        NetworkError("Player index %d not found when setting scope in network view %s", playerID,
                     m_ViewID.ToString().c_str());
        return false;
    }
    const bool grew = size_t(index) >= m_Scope.size();
    // The gap is filled with true because SendState brings in only indices past the end. With one
    // entry and index 3, entries 1 to 3 become true and then entry 3 takes `relevant`; filling
    // with false would silently put players 1 and 2 out of scope.
    if (grew)
        m_Scope.resize(size_t(index) + 1, true);
    m_Scope[size_t(index)] = relevant;
    NetworkInfo(grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s", index,
                relevant ? "in" : "out of", m_ViewID.ToString().c_str());
    return true;
}

// Clearing a bit past the end does nothing, since a missing bit already reads as not sent; only
// setting one grows the vector.
void NetworkView::SetInitialState(int index, bool sent)
{
    if (index < 0)
        return;
    if (size_t(index) < m_InitialStateSent.size())
    {
        m_InitialStateSent[size_t(index)] = sent;
        NetworkInfo("Initial state being sent to index %d", index);
    }
    else if (sent)
        SetBit(m_InitialStateSent, index, true);
}

bool NetworkView::IsInScope(int index) const
{
    return GetBit(m_Scope, index);
}

bool NetworkView::HasSentInitialState(int index) const
{
    return GetBit(m_InitialStateSent, index);
}

void NetworkView::SetGroup(int group)
{
    // SendState uses the group as a shift into a player's group mask, hence the 32 values. A
    // refused group leaves the old one in place.
    if (group < 0 || group >= 32)
    {
        NetworkReport("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::OnPlayerIndexTaken(int index, bool reused)
{
    // A newcomer on a used index has none of the state its predecessor was sent. With the bit
    // cleared, the next SendState gives it a full initial state instead of an update.
    if (reused && size_t(index) < m_InitialStateSent.size())
        m_InitialStateSent[size_t(index)] = false;
    SetBit(m_Scope, index, true);
}

// With no initial-state bits left, the next SendState starts each recipient with a full state
// again. The scope bits are kept.
void NetworkView::ResetAfterDisconnect()
{
    m_InitialStateSent.clear();
    m_OwnerAddress = SystemAddress();
}

// ---- packing ------------------------------------------------------------------------

bool NetworkView::SerializeObserved(BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    // The same Serialize calls write and read, so their order in each branch is the wire layout
    // and both peers must share it. The result is false both when nothing is observed and when the
    // kind is unsupported.
    Kavio::Component* observed = m_Observed;
    if (!observed)
        return false;
    if (observed->IsDerivedFrom(int(ClassID::Rigidbody)))
    {
        RigidbodyState state;
        PhysicsInterface* physics = GetPhysicsInterface();
        // Only a writer fetches the body's state. Without a physics module the values of a fresh
        // RigidbodyState still go through the packer, so the packet keeps its layout.
        if (physics && packer.IsWriting())
            physics->GetRigidbodyState(*observed, state);
        packer.Serialize(state.position, 0.00001f);
        packer.Serialize(state.rotation, 0.0001f);
        packer.Serialize(state.velocity, 0.00001f);
        packer.Serialize(state.angularVelocity, 0.00001f);
        // The body is set only after all four values were read, so a packet that ends early does
        // not move it.
        if (physics && packer.IsReading() && packer.IsOk())
            physics->SetRigidbodyState(*observed, state);
        return true;
    }
    if (observed->IsDerivedFrom(int(ClassID::Transform)))
    {
        Transform& transform = static_cast<Transform&>(*observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
        // A short packet moves nothing: all three are set together or not.
        if (packer.IsReading() && packer.IsOk())
            transform.SetLocalPositionRotationScale(position, rotation, scale);
        return true;
    }
    if (observed->IsDerivedFrom(int(ClassID::MonoBehaviour)))
    {
        MonoBehaviour& script = static_cast<MonoBehaviour&>(*observed);
        Kavio::GameObject* gameObject = script.GetGameObjectPtr();
        // An inactive object or a script without an instance packs nothing, yet the result is
        // true: the kind is supported, and the callers log no error.
        if (gameObject && gameObject->IsActive() && script.GetInstance() && s_ScriptSerializer)
            s_ScriptSerializer(script, packer, info);
        return true;
    }
    return false;
}

bool NetworkView::PackState(BitStream& stream, int messageID, bool delta, const std::vector<uint8_t>& previous,
                            std::vector<uint8_t>& snapshot, bool& changed)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    changed = false;
    snapshot.clear();
    // SendState passes the same stream for the update and the initial packet, so the first must be
    // wiped before the second is built.
    stream.Reset();
    stream.Write(uint8_t(NetworkTransport::kIdTimestamp));
    stream.Write(uint64_t(manager ? manager->GetPeer().GetTime() : 0));
    stream.Write(uint8_t(messageID));
    if (!WriteCompactViewID(stream, m_ViewID))
        return false;
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    bool supported = false;
    // Delta packing compares with `previous` and collects the new baseline in `snapshot`; plain
    // packing leaves the snapshot empty.
    if (delta)
    {
        BitstreamPacker packer(stream, &snapshot, previous.data(), previous.size(), false);
        supported = SerializeObserved(packer, info);
        changed = packer.HasChanged();
    }
    else
    {
        BitstreamPacker packer(stream, false);
        supported = SerializeObserved(packer, info);
        changed = packer.HasChanged();
    }
    if (!supported)
    {
        NetworkError("The observed component of network view %s cannot be synchronized automatically. Its state "
                     "must be packed by a script (OnSerializeNetworkView).",
                     m_ViewID.ToString().c_str());
        return false;
    }
    return true;
}

// Sorts the recipients into those who already had an initial state and those who had not, then
// packs each kind of packet once and sends the same stream to everyone in that list.
void NetworkView::SendState(const SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A view without an id (a prefab's, one not numbered yet) is known to
    // nobody else.
    if (!manager || m_ViewID.IsUnassigned())
        return;
    const bool onClient = manager->IsClient();
    const std::vector<NetworkPlayerEntry> players = manager->GetPlayers();
    std::vector<NetworkPlayerEntry> updates, initials;
    for (const NetworkPlayerEntry& player : players)
    {
        bool recipient;
        // The view's group selects one bit of the player's mask: for group 3, a mask of binary
        // 1000 shifts down to 1 and the player receives, while binary 0100 shifts to 0 and the
        // player is passed over.
        if (broadcast)
            recipient = player.address != target && ((player.sendingGroups >> (m_Group & 31)) & 1u);
        else
            recipient = player.address == target;
        if (!recipient || player.disconnected)
            continue;
        const int index = player.playerIndex;
        if (!onClient)
        {
            // An index past the end belongs to a player this view has no scope bit for yet, who
            // starts in scope. A client skips the scope test, as its only recipient is the server.
            if (index >= 0 && size_t(index) >= m_Scope.size())
            {
                SetBit(m_Scope, index, true);
                NetworkInfo("New scope index %d is now %s scope for %s", index, "in", m_ViewID.ToString().c_str());
            }
            if (!IsInScope(index))
                continue;
        }
        if (HasSentInitialState(index))
            updates.push_back(player);
        else
        {
            initials.push_back(player);
            SetBit(m_InitialStateSent, index, true);
            NetworkInfo("Initial state being sent to index %d", index);
        }
    }

    const bool delta = m_StateSynchronization == kNetworkReliableDeltaCompressed;
    BitStream stream;
    std::vector<uint8_t> snapshot;
    // Updates go before initials because both use m_LastSentState. If the initial packet went
    // first, it would store the current state there, the delta would then find nothing changed,
    // and players waiting for an update would miss the movement.
    if (!updates.empty())
    {
        bool changed = false;
        if (!PackState(stream, kNetworkStateUpdate, delta, m_LastSentState, snapshot, changed))
            return;
        if (changed)
        {
            // A delta makes sense only on top of the one before it, so it may be neither lost nor
            // reordered. A plain packet holds complete values, and the next one makes up for a
            // loss.
            const NetworkTransport::Reliability reliability =
                delta ? NetworkTransport::kReliableOrdered : NetworkTransport::kUnreliableSequenced;
            for (const NetworkPlayerEntry& player : updates)
                if (!manager->SendGamePacket(stream, reliability, player.address))
                    NetworkError("Failed to send state update");
            NetworkLog("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                       m_ViewID.ToString().c_str());
            // Replaced only after a change was sent, so it keeps matching what the receivers were
            // last given.
            m_LastSentState = snapshot;
        }
    }
    if (!initials.empty())
    {
        bool changed = false;
        // Packed against an empty previous state, because a new receiver has no baseline;
        // UnpackState empties its own when this message arrives.
        if (!PackState(stream, kNetworkInitialState, delta, std::vector<uint8_t>(), snapshot, changed))
            return;
        for (const NetworkPlayerEntry& player : initials)
            if (!manager->SendGamePacket(stream, NetworkTransport::kReliableOrdered, player.address))
                NetworkError("Failed to send initial update");
        NetworkLog("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                   m_ViewID.ToString().c_str());
        m_LastSentState = snapshot;
    }
}

void NetworkView::UnpackState(BitStream& stream, const NetworkMessageInfo& info, int messageID)
{
    // The packet does not say how it was packed, so the view needs the same mode on both peers.
    const bool delta = m_StateSynchronization == kNetworkReliableDeltaCompressed;
    if (messageID == kNetworkInitialState)
    {
        m_InitialStateReceived = true;
        m_LastReceivedState.clear();
    }
    else if (!m_InitialStateReceived && delta)
    {
        // Without a baseline a delta cannot be resolved. A plain update is let through, since it
        // needs none.
        NetworkError("Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                     "message.\n",
                     m_ViewID.ToString().c_str());
        return;
    }
    // Tested before unpacking because SerializeObserved returns false here too, which would be
    // reported as an unsupported kind.
    if (!static_cast<Kavio::Component*>(m_Observed))
    {
        NetworkLogLine("Receiving state for an object whose network view exists but the observed object no longer "
                       "exists");
        return;
    }
    std::vector<uint8_t> snapshot;
    bool supported, ok;
    if (delta)
    {
        BitstreamPacker packer(stream, &snapshot, m_LastReceivedState.data(), m_LastReceivedState.size(), true);
        supported = SerializeObserved(packer, info);
        ok = packer.IsOk();
    }
    else
    {
        BitstreamPacker packer(stream, true);
        supported = SerializeObserved(packer, info);
        ok = packer.IsOk();
    }
    if (!supported)
    {
        NetworkError("Network View synchronization error. Received packet but the observed class is not supported "
                     "as a synchronization type");
        return;
    }
    // A packet shorter than its values leaves the view as it was, and the
    // next delta is read against the last whole state.
    if (!ok)
    {
        NetworkError("Received a state update for view ID %s that is shorter than its values. Packet was ignored.",
                     m_ViewID.ToString().c_str());
        return;
    }
    NetworkLog("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // The counterpart of the sender's m_LastSentState: the next delta is read against it.
    if (delta)
        m_LastReceivedState = snapshot;
}

namespace
{
void RegisterClass_NetworkView()
{
    // The base class has to be in the table before this class names it as its parent.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::NetworkView), int(ClassID::Behaviour), "NetworkView", int(sizeof(NetworkView)),
                          ProduceObjectOfClass<NetworkView>, false);
}
} // namespace

void RegisterNetworkViewClass()
{
    RegisterClassImplementation(int(ClassID::NetworkView),
                                ClassCallbacks {RegisterClass_NetworkView, nullptr, nullptr, nullptr});
}
