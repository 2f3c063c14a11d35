// Network.Instantiate and Network.Destroy: a prefab cloned on every peer
// with the same view ids, named on the wire by its asset GUID; a view's game
// object destroyed on every peer; all the objects of one player destroyed.
//
// Instantiate arguments (plain packing): [int32 group][4 x int32 GUID]
// [uint8 component index, 255 the game object][Vector3 position]
// [Quaternion rotation][int32 view id count][count x compact view id].
// Destroy arguments: [compact view id].
//
// What a client sends is checked against the client: the server clones only
// with view ids the sender owns, and destroys only views the sender owns, so
// that no client can take over or remove another player's objects.

#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/CloneObject.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

using NetworkTransport::BitStream;
using NetworkTransport::RPCParameters;
using NetworkTransport::SystemAddress;

namespace
{
// One hook for the whole process, not one per manager. Null means nobody is told.
NetworkManager::InstantiateNotifier s_InstantiateNotifier = nullptr;

// Goes depth first: the object's own views in component order, then each child's subtree in child
// order. A root with views A and B and a child with C gives A, B, C. View ids travel as a bare
// list matched by index, so changing this order on one peer would give views the wrong ids.
void CollectViews(Kavio::GameObject& gameObject, std::vector<NetworkView*>& views)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Kavio::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component && component->IsDerivedFrom(int(ClassID::NetworkView)))
            views.push_back(static_cast<NetworkView*>(component));
    }
    Transform* transform = gameObject.QueryTransform();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (Kavio::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectViews(*child, views);
}

void WriteVector(BitStream& stream, const Vector3f& value)
{
    stream.Write(value.x);
    stream.Write(value.y);
    stream.Write(value.z);
}

// Stops at the first failed read, leaving the remaining components as they were.
bool ReadVector(BitStream& stream, Vector3f& value)
{
    return stream.Read(value.x) && stream.Read(value.y) && stream.Read(value.z);
}
} // namespace

void NetworkManager::SetInstantiateNotifier(InstantiateNotifier notifier)
{
    s_InstantiateNotifier = notifier;
}

std::vector<NetworkView*> NetworkManager::GetNetworkViewsInOrder(Kavio::GameObject& gameObject)
{
    std::vector<NetworkView*> views;
    CollectViews(gameObject, views);
    return views;
}

// Reduces the prefab to a GUID and a component index, allocates the view ids, sends the call and
// then builds the local clone by reading back its own stream. Local and remote clones thus come
// from the same code. The result matches what was passed in: a component gives the clone's
// component, a game object gives the cloned game object.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kNetworkDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Kavio::GameObject* gameObject = nullptr;
    // 255 stands for the game object itself on the wire, which leaves 0 to 254 for components.
    int componentIndex = 255;
    if (prefab.IsDerivedFrom(int(ClassID::GameObject)))
        gameObject = static_cast<Kavio::GameObject*>(&prefab);
    else if (prefab.IsDerivedFrom(int(ClassID::Component)))
    {
        gameObject = static_cast<Kavio::Component&>(prefab).GetGameObjectPtr();
        if (gameObject)
            for (int i = 0; i < gameObject->GetComponentCount() && i < 255; ++i)
                if (gameObject->GetComponentPtrAtIndex(i) == &prefab)
                    componentIndex = i;
        // Still 255 means the component was not found within the first 255. Clearing the pointer
        // leads to the error below; otherwise the call would clone the whole game object instead.
        if (componentIndex == 255)
            gameObject = nullptr;
    }
    if (!gameObject)
    {
        NetworkError("The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    // Looked up by the game object even if a component was passed. An object missing from this map
    // has no GUID by which receivers could find it.
    const auto guid = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (guid == m_PrefabToAsset.end())
    {
        NetworkError("The object %s must be a prefab in the project view.", gameObject->GetName());
        return nullptr;
    }
    // One id for each view, allocated here once so that every clone gets the same ones.
    const size_t viewCount = GetNetworkViewsInOrder(*gameObject).size();
    std::vector<NetworkViewID> ids;
    for (size_t i = 0; i < viewCount; ++i)
        ids.push_back(AllocateViewID());

    BitStream stream;
    // The fields from here on must match the order in ReadInstantiate.
    stream.Write(int32_t(group));
    for (int i = 0; i < 4; ++i)
        stream.Write(int32_t(guid->second.data[i]));
    stream.Write(uint8_t(componentIndex));
    WriteVector(stream, position);
    stream.Write(rotation.x);
    stream.Write(rotation.y);
    stream.Write(rotation.z);
    stream.Write(rotation.w);
    stream.Write(int32_t(ids.size()));
    // An id that cannot be written ends the call before anything is sent or cloned.
    for (const NetworkViewID& id : ids)
        if (!WriteCompactViewID(stream, id))
            return nullptr;
    // The first id stands for the whole call; a prefab without views sends an unassigned one.
    SendRPCMode(kInstantiateRPC, kRPCAll | kRPCBuffered, stream, ids.empty() ? NetworkViewID() : ids[0], group);
    stream.ResetReadPointer();
    return InstantiateFromStream(stream, GetOwnAddress(), m_Peer->GetTime());
}

// On false the output may be partly filled, so callers use it only after a true result.
bool NetworkManager::ReadInstantiate(BitStream& stream, InstantiateArguments& out)
{
    uint8_t index = 0;
    // Checked against the unread bits before any id is read: with 47 bits left, 47 / 16 = 2 ids
    // are the most that pass.
    int32_t count = 0;
    // Once this turns false, the conditions below skip all further reads.
    bool ok = stream.Read(out.group);
    for (int i = 0; ok && i < 4; ++i)
    {
        int32_t word = 0;
        ok = stream.Read(word);
        // The sender wrote the word as a signed number; the cast restores the same 32 bits, so -1
        // becomes 0xffffffff again.
        out.guid.data[i] = uint32_t(word);
    }
    ok = ok && stream.Read(index) && ReadVector(stream, out.position) && stream.Read(out.rotation.x) &&
         stream.Read(out.rotation.y) && stream.Read(out.rotation.z) && stream.Read(out.rotation.w) &&
         stream.Read(count);
    // Every compact id takes at least 16 bits: a count beyond what is left
    // is a broken stream, refused before anything is read or reserved.
    ok = ok && count >= 0 && size_t(count) <= stream.GetNumberOfUnreadBits() / 16;
    out.componentIndex = index;
    out.viewIDs.clear();
    for (int32_t i = 0; ok && i < count; ++i)
    {
        NetworkViewID id;
        ok = ReadCompactViewID(stream, id);
        out.viewIDs.push_back(id);
    }
    return ok;
}

// Builds the clone for both local and received calls. The checks before cloning return null with
// nothing created; after that, a wrong number of ids is only reported.
Object* NetworkManager::InstantiateFromStream(BitStream& stream, const SystemAddress& sender, uint64_t timestamp)
{
    InstantiateArguments arguments;
    if (!ReadInstantiate(stream, arguments))
    {
        NetworkError("Network.Instantiate received a malformed instantiate call from %s", sender.ToString().c_str());
        return nullptr;
    }
    const auto prefabEntry = m_AssetToPrefab.find(arguments.guid);
    if (prefabEntry == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    Kavio::GameObject* prefab = prefabEntry->second;
    // The GUID can be known while its entry holds no game object.
    if (!prefab)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (arguments.componentIndex != 255)
    {
        // The index comes from the stream and is checked against this peer's prefab: with three
        // components, 0 to 2 pass.
        if (arguments.componentIndex >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(arguments.componentIndex);
        if (!source)
            return nullptr;
    }
    Object* clone = InstantiateObject(*source, arguments.position, arguments.rotation);
    if (!clone)
        return nullptr;
    // Cloning a component gives back a component, so its game object is fetched for the walk over
    // the views.
    Kavio::GameObject* cloneObject = clone->IsDerivedFrom(int(ClassID::GameObject))
                                         ? static_cast<Kavio::GameObject*>(clone)
                                         : static_cast<Kavio::Component*>(clone)->GetGameObjectPtr();
    if (!cloneObject)
        return clone;
    const std::vector<NetworkView*> views = GetNetworkViewsInOrder(*cloneObject);
    if (views.size() != arguments.viewIDs.size())
        NetworkReport("Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Pairs views and ids up to the shorter list: with three views and two ids, the third view is
    // given none here.
    for (size_t i = 0; i < views.size() && i < arguments.viewIDs.size(); ++i)
        views[i]->SetViewID(arguments.viewIDs[i]);
    NetworkMessageInfo info;
    // Milliseconds become seconds: 1500 gives 1.5.
    info.timestamp = double(timestamp) / 1000.0;
    // A local call passes this peer's own address, which is answered with m_PlayerID instead of a
    // lookup.
    info.sender = sender == GetOwnAddress() ? m_PlayerID : GetPlayerID(sender);
    // Runs after the ids are set, so the notifier sees the clone with its ids in place.
    if (s_InstantiateNotifier)
        s_InstantiateNotifier(*cloneObject, info);
    return clone;
}

// Checks the group, then on the server the ownership of the ids, and only then clones and passes
// the call on. A call stopped by either check is neither cloned, relayed nor buffered. The manager
// arrives through userData because the handler has no object of its own.
void NetworkManager::ReceiveInstantiateCall(const RPCParameters& parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters.userData);
    BitStream stream = BitStream::FromBits(parameters.input, parameters.numberOfBitsOfData);
    int32_t group = 0;
    // The group is the first field, so the receiving filter can be applied before the rest is
    // parsed. It is used again for the relay.
    if (!stream.Read(group))
    {
        NetworkError("Network.Instantiate received a malformed instantiate call from %s",
                     parameters.sender.ToString().c_str());
        return;
    }
    if (!self.IsPlayerReceivingEnabled(parameters.sender, group))
    {
        NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (self.IsServer())
    {
        // The clone's views will be the sender's: each id must be one of its
        // own batches, or a client could take over another player's views.
        InstantiateArguments arguments;
        // ReadInstantiate starts with the group, which has just been consumed.
        stream.ResetReadPointer();
        const int senderID = self.GetPlayerID(parameters.sender);
        if (self.ReadInstantiate(stream, arguments))
            for (const NetworkViewID& id : arguments.viewIDs)
                if (self.FindOwner(id) != senderID)
                {
                    NetworkError("Network.Instantiate from player %d names view ID %s, which it does not own. The "
                                 "call was ignored.",
                                 senderID, id.ToString().c_str());
                    return;
                }
    }
    // The ownership check may have read through to the last id, so the stream is rewound before it
    // is read again.
    stream.ResetReadPointer();
    self.InstantiateFromStream(stream, parameters.sender, parameters.remoteTimestamp);
    if (self.IsServer())
    {
        stream.ResetReadPointer();
        // Leaves out the sender, which builds its own clone in Instantiate, and hands on the
        // timestamp the call arrived with instead of the time of the relay.
        self.SendRPCToAllExcept(kInstantiateRPC, stream, parameters.sender, parameters.remoteTimestamp, group);
        // Buffered under the sender's player id, not the server's.
        self.AddRPCToBuffer(kInstantiateRPC, self.GetPlayerID(parameters.sender), NetworkViewID(), group, stream);
    }
}

// Destroys the local object first and then tells the others. An unknown id or a refused one
// returns before anything is destroyed or sent.
void NetworkManager::DestroyView(const NetworkViewID& viewID)
{
    NetworkInfo("Destroying object with view ID '%s'", viewID.ToString().c_str());
    NetworkStateView* view = FindView(viewID);
    if (!view)
    {
        NetworkError("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // A client destroys only what it owns; the server would refuse the rest.
    if (IsClient() && FindOwner(viewID) != m_PlayerID)
    {
        NetworkError("A client can only destroy its own network objects; view ID %s belongs to player %d",
                     viewID.ToString().c_str(), FindOwner(viewID));
        return;
    }
    // Read before the destruction, since the view may not be usable afterwards.
    const int group = view->GetGroup();
    Scripting::DestroyObjectFromScripting(view->GetViewGameObject(), 0.0f);
    BitStream stream;
    WriteCompactViewID(stream, viewID);
    if (!IsClient())
        SendRPCToAllExcept(kDestroyRPC, stream, NetworkTransport::kUnassignedSystemAddress, m_Peer->GetTime(), group);
    else if (const NetworkPlayerEntry* server = FindPlayer(0))
    {
        // A client sends to player 0, the server, and ReceiveDestroyCall there relays the call.
        // The copy keeps the send independent of the entry the pointer refers to.
        const NetworkPlayerEntry entry = *server;
        SendRPCToPlayer(kDestroyRPC, entry, stream, group);
    }
}

// On the server the sender must own the view before anything is destroyed or relayed; a client
// makes no ownership check here.
void NetworkManager::ReceiveDestroyCall(const RPCParameters& parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters.userData);
    BitStream stream = BitStream::FromBits(parameters.input, parameters.numberOfBitsOfData);
    NetworkViewID viewID;
    if (!ReadCompactViewID(stream, viewID))
    {
        NetworkError("Network.Destroy received a malformed call from %s", parameters.sender.ToString().c_str());
        return;
    }
    NetworkLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    if (self.IsServer() && self.FindOwner(viewID) != self.GetPlayerID(parameters.sender))
    {
        NetworkError("Player %d may not destroy view ID %s, which belongs to player %d. The call was ignored.",
                     self.GetPlayerID(parameters.sender), viewID.ToString().c_str(), self.FindOwner(viewID));
        return;
    }
    // Stays 0 if the view is not found. The server still relays the call in that case, using this
    // group.
    int group = 0;
    NetworkStateView* view = self.FindView(viewID);
    if (view)
    {
        group = view->GetGroup();
        Scripting::DestroyObjectFromScripting(view->GetViewGameObject(), 0.0f);
    }
    else
        NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     viewID.ToString().c_str());
    if (self.IsServer())
    {
        // Reading the id moved the stream's position, so it is rewound before being sent on.
        stream.ResetReadPointer();
        self.SendRPCToAllExcept(kDestroyRPC, stream, parameters.sender, parameters.remoteTimestamp, group);
    }
}

// A client may name only itself, while the server may name any player. Each object goes through
// DestroyView, which also informs the other peers.
void NetworkManager::DestroyPlayerObjects(int playerID)
{
    if (IsClient() && playerID != m_PlayerID)
    {
        NetworkError("A client can only destroy his own player objects, %d is a remote player", playerID);
        return;
    }
    NetworkInfo("Destroying objects belonging to player %d", playerID);
    // Destruction switches views off, which takes them out of the lists:
    // the walk goes over copies. A view without an id (a prefab's) is no
    // player's object.
    std::vector<NetworkViewID> doomed;
    for (const std::vector<NetworkStateView*>* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
        for (NetworkStateView* view : std::vector<NetworkStateView*>(*list))
            if (!view->GetViewID().IsUnassigned() && FindOwner(view->GetViewID()) == playerID)
                doomed.push_back(view->GetViewID());
    // Ids are kept instead of pointers because destroying one object can take several views with
    // it. If an object carries two views, the second may be gone when its turn comes; DestroyView
    // looks each id up anew and so follows no stale pointer.
    for (const NetworkViewID& id : doomed)
        DestroyView(id);
    if (doomed.empty())
        NetworkLogLine("No objects for the given player ID were deleted %d", playerID);
}
