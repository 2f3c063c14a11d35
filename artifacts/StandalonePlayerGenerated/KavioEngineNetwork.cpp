// The internal calls of NetworkPlayer, NetworkViewID, Ping, NetworkView, Network, BitStream, MasterServer, NetworkMessageInfo.
// The services' calls (NAT, the tester, the proxy, the master server, pings)
// reach the manager of slot 13 and the master server client of slot 14; a
// Ping's first field holds its native record, one reference of it the
// script's.
//
// Everything static reaches the network manager of manager slot 13; without
// one every read answers zero (an empty text, player -1) and every write is
// dropped. A NetworkPlayer crosses as its int index, a NetworkViewID as its
// three 32-bit fields. A managed BitStream holds the packer of the state
// being packed or read in its first field; with none every call raises
// NullReferenceException "CHECK_PTR".

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkAddresses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkScripts.h"
#include "Runtime/Network/NetworkView.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineNetworkBindings
{
namespace
{
// Runs a read on the manager, or returns the fallback. Result must be spelled out at each use
// because it cannot be deduced from the lambda or from a default argument. Ask<int>(f) falls back
// to 0, Ask<int>(f, -1) to -1. The lambda runs before Ask returns, so it may capture the caller's
// locals by reference.
template <class Result, class Read>
Result Ask(Read read, Result none = Result())
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? read(*manager) : none;
}

// Write counterpart of Ask. Nothing is reported back when the manager is absent, so a script's
// setter then passes silently and a following read gives the fallback.
template <class Write>
void Tell(Write write)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        write(*manager);
}

// Makes a managed string from native text. Getters pass the fallback of Ask through it as well, so
// a script receives an empty string and not null when there is no manager.
MonoString* Text(const std::string& text)
{
    return Scripting::StringToManaged(text);
}
} // namespace

// ---- Network ---------------------------------------------------------------------

int Network_InitializeServer(int connections, int listenPort, bool useNat)
{
    // The result code comes straight from the manager. With no manager it is 0, the same as a
    // manager's own 0, so the code alone does not show whether a manager was there.
    return Ask<int>([&](NetworkManager& m) { return m.InitializeServer(connections, listenPort, useNat); });
}
int Network_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    // The older form without a NAT argument, served by the same manager call with NAT switched
    // off.
    return Ask<int>([&](NetworkManager& m) { return m.InitializeServer(connections, listenPort, false); });
}
void Network_InitializeSecurity()
{
    Tell([](NetworkManager& m) { m.InitializeSecurity(); });
}
int Network_Internal_ConnectToSingleIP(MonoString* ip, int remotePort, int localPort, MonoString* password)
{
    // Both strings are converted before the manager is asked for, so the lambda deals in native
    // text alone and the managed objects are not needed afterwards.
    const std::string address = Scripting::ToStdString(ip), secret = Scripting::ToStdString(password);
    return Ask<int>([&](NetworkManager& m) { return m.Connect(address, remotePort, localPort, secret); });
}
// Takes several candidate addresses for one host and hands them over as a list in the script's
// order, with one port pair and one password for them all.
int Network_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int localPort, MonoString* password)
{
    std::vector<std::string> addresses;
    // A length of 0 skips the loop, and the manager is then called with an empty list and not
    // bypassed.
    const int count = Scripting::GetArrayLengthOrZero(ips);
    // The elements are string references, so each one is read as an object reference and converted
    // on its own; a block copy as used for plain values would not do here.
    for (int i = 0; i < count; ++i)
        addresses.push_back(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(ips, i))));
    const std::string secret = Scripting::ToStdString(password);
    return Ask<int>([&](NetworkManager& m) { return m.ConnectToIPs(addresses, remotePort, localPort, secret); });
}
void Network_Disconnect(int timeout)
{
    Tell([&](NetworkManager& m) { m.Disconnect(timeout, true); });
}
void Network_CloseConnection(int player, bool notify)
{
    Tell([&](NetworkManager& m) { m.CloseConnection(player, notify); });
}
MonoString* Network_get_incomingPassword()
{
    return Text(Ask<std::string>([](NetworkManager& m) { return m.GetIncomingPassword(); }));
}
void Network_set_incomingPassword(MonoString* password)
{
    const std::string text = Scripting::ToStdString(password);
    Tell([&](NetworkManager& m) { m.SetIncomingPassword(text); });
}
int Network_get_logLevel()
{
    return Ask<int>([](NetworkManager& m) { return m.GetDebugLevel(); });
}
void Network_set_logLevel(int level)
{
    Tell([&](NetworkManager& m) { m.SetDebugLevel(level); });
}
// Copies the connected players' indices into a managed NetworkPlayer array. With no manager the
// vector is empty and the script gets an array of length 0.
MonoArray* Network_get_connections()
{
    const std::vector<int> players = Ask<std::vector<int>>([](NetworkManager& m) { return m.GetConnections(); });
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kCommonNetworkPlayer), int(players.size()));
    // Each index is stored straight into the array's memory, with int as the stride, which holds
    // as long as the managed NetworkPlayer is exactly one int. For players 1 and 3 the values land
    // at byte offsets 0 and 4.
    for (size_t i = 0; i < players.size(); ++i)
        *static_cast<int*>(Scripting::GetArrayElementAddress(array, sizeof(int), int(i))) = players[i];
    return array;
}
// Falls back to -1 because 0 is itself a player index. The tables list this function twice, for
// Network.Internal_GetPlayer and for NetworkPlayer.Internal_GetPlayerIndex.
int Network_Internal_GetPlayer()
{
    return Ask<int>([](NetworkManager& m) { return m.GetOwnPlayerID(); }, -1);
}
bool Network_get_isClient()
{
    return Ask<bool>([](NetworkManager& m) { return m.IsClient(); });
}
bool Network_get_isServer()
{
    return Ask<bool>([](NetworkManager& m) { return m.IsServer(); });
}
int Network_get_peerType()
{
    return Ask<int>([](NetworkManager& m) { return m.GetPeerType(); });
}
float Network_get_sendRate()
{
    return Ask<float>([](NetworkManager& m) { return m.GetSendRate(); });
}
void Network_set_sendRate(float rate)
{
    Tell([&](NetworkManager& m) { m.SetSendRate(rate); });
}
bool Network_get_isMessageQueueRunning()
{
    return Ask<bool>([](NetworkManager& m) { return m.GetMessageQueueRunning(); });
}
void Network_set_isMessageQueueRunning(bool running)
{
    Tell([&](NetworkManager& m) { m.SetMessageQueueRunning(running); });
}
// The time goes back through a pointer and not as a return value. It is written in either case, as
// 0.0 when there is no manager.
void Network_Internal_GetTime(double* time)
{
    *time = Ask<double>([](NetworkManager& m) { return m.GetTime(); });
}
int Network_get_minimumAllocatableViewIDs()
{
    return Ask<int>([](NetworkManager& m) { return m.GetMinimumAllocatableViewIDs(); });
}
void Network_set_minimumAllocatableViewIDs(int minimum)
{
    Tell([&](NetworkManager& m) { m.SetMinimumAllocatableViewIDs(minimum); });
}
int Network_get_maxConnections()
{
    return Ask<int>([](NetworkManager& m) { return m.GetMaxConnections(); });
}
void Network_set_maxConnections(int connections)
{
    Tell([&](NetworkManager& m) { m.SetMaxConnections(connections); });
}
void Network_SetLevelPrefix(int prefix)
{
    Tell([&](NetworkManager& m) { m.SetLevelPrefix(prefix); });
}
// GetLastPing and GetAveragePing: one function.
int Network_GetPing(int player)
{
    // The fallback is -1, as a ping of 0 would read like a perfect connection. Since both script
    // calls end here, the last ping and the average ping give the same number.
    return Ask<int>([&](NetworkManager& m) { return m.GetPing(player); }, -1);
}
void Network_SetReceivingEnabled(int player, int group, bool enabled)
{
    Tell([&](NetworkManager& m) { m.SetReceivingEnabled(player, group, enabled); });
}
// Switches a group for everyone, through the manager's two-argument SetSendingEnabled. The
// specific variant below picks the overload that also takes a player; the argument count decides
// between them.
void Network_Internal_SetSendingGlobal(int group, bool enabled)
{
    Tell([&](NetworkManager& m) { m.SetSendingEnabled(group, enabled); });
}
void Network_Internal_SetSendingSpecific(int player, int group, bool enabled)
{
    Tell([&](NetworkManager& m) { m.SetSendingEnabled(player, group, enabled); });
}
// Writes the new ID through the out argument. Without a manager the script gets a
// default-constructed NetworkViewID, so the argument is never left as it was.
void Network_Internal_AllocateViewID(NetworkViewID* viewID)
{
    *viewID = Ask<NetworkViewID>([](NetworkManager& m) { return m.AllocateViewID(); });
}

// ---- NetworkPlayer -------------------------------------------------------------------

MonoString* NetworkPlayer_Internal_GetIPAddress(int player)
{
    return Text(Ask<std::string>([&](NetworkManager& m) { return m.GetIPAddress(player); }));
}
int NetworkPlayer_Internal_GetPort(int player)
{
    return Ask<int>([&](NetworkManager& m) { return m.GetPort(player); });
}
MonoString* NetworkPlayer_Internal_GetGUID(int player)
{
    // This is the one text here whose fallback is "0" and not empty; the local GUID further down
    // falls back to an empty string. Scripts that compare against either form rely on the
    // difference.
    return Text(Ask<std::string>([&](NetworkManager& m) { return m.GetGUID(player); }, "0"));
}
// Takes no player: external address, external port, local port and local GUID describe this
// machine's own peer, while the three calls above look a given player up.
MonoString* NetworkPlayer_Internal_GetExternalIP()
{
    return Text(Ask<std::string>([](NetworkManager& m) { return m.GetExternalIP(); }));
}
int NetworkPlayer_Internal_GetExternalPort()
{
    return Ask<int>([](NetworkManager& m) { return m.GetExternalPort(); });
}
int NetworkPlayer_Internal_GetLocalPort()
{
    return Ask<int>([](NetworkManager& m) { return m.GetLocalPort(); });
}
MonoString* NetworkPlayer_Internal_GetLocalGUID()
{
    return Text(Ask<std::string>([](NetworkManager& m) { return m.GetLocalGUID(); }));
}

// ---- NetworkViewID -----------------------------------------------------------------------

static_assert(sizeof(NetworkViewID) == 12, "a view id crosses as three 32-bit fields");

// Returned by value as a 12-byte struct, which is why the assertion above guards the size. No
// manager is involved, so this works before networking is set up.
NetworkViewID NetworkViewID_get_unassigned()
{
    return NetworkViewID::Unassigned();
}
bool NetworkViewID_INTERNAL_CALL_Internal_IsMine(const NetworkViewID* viewID)
{
    // Ownership is worked out at each call by comparing the view's owner with this peer's own
    // index; no flag is stored. Without a manager the answer is false, even though the owner query
    // and the own-player query would both give -1.
    return Ask<bool>([&](NetworkManager& m) { return m.FindOwner(*viewID) == m.GetOwnPlayerID(); });
}
// Gives the index of the player who owns the view, or -1 when there is no manager. The out
// argument is written either way.
void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(const NetworkViewID* viewID, int* player)
{
    *player = Ask<int>([&](NetworkManager& m) { return m.FindOwner(*viewID); }, -1);
}
bool NetworkViewID_INTERNAL_CALL_Internal_Compare(const NetworkViewID* a, const NetworkViewID* b)
{
    // Uses the type's own comparison, so script and native code agree on when two IDs are equal.
    return *a == *b;
}
MonoString* NetworkViewID_INTERNAL_CALL_Internal_GetString(const NetworkViewID* viewID)
{
    return Text(viewID->ToString());
}


// ---- Network: instantiate, destroy, the buffer ------------------------------------------

MonoObject* Network_INTERNAL_CALL_Instantiate(MonoObject* prefab, const Vector3f* position,
                                              const Quaternionf* rotation, int group)
{
    // The prefab is treated like a receiver although the script method is static: a missing one
    // raises NullReferenceException and no copy is made.
    Object* object = Scripting::GetReceiver<Object>(prefab);
    if (!object)
        return nullptr;
    // The manager makes the copy, so with no manager there is none and the script gets null; it
    // does not fall back to a local copy. Position and rotation are dereferenced inside the
    // lambda, and thus not at all in that case.
    Object* clone = Ask<Object*>([&](NetworkManager& m) { return m.Instantiate(*object, *position, *rotation, group); });
    return clone ? Scripting::ScriptingWrapperFor(clone) : nullptr;
}
void Network_INTERNAL_CALL_Destroy(const NetworkViewID* viewID)
{
    Tell([&](NetworkManager& m) { m.DestroyView(*viewID); });
}
void Network_DestroyPlayerObjects(int player)
{
    Tell([&](NetworkManager& m) { m.DestroyPlayerObjects(player); });
}
// Narrows the removal by three things at once: player, view and a bit mask of groups. The mask is
// already unsigned here, so no cast is needed.
void Network_INTERNAL_CALL_Internal_RemoveRPCs(int player, const NetworkViewID* viewID, uint32_t groupMask)
{
    Tell([&](NetworkManager& m) { m.RemoveRPCs(player, *viewID, groupMask); });
}

// ---- NetworkView -------------------------------------------------------------------------

void NetworkView_Internal_RPC(MonoObject* self, MonoString* name, int mode, MonoArray* arguments)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    if (!view)
        return;
    // The name is converted once and serves twice, as the method to call and as the key by which
    // the arguments are packed.
    const std::string method = Scripting::ToStdString(name);
    // The view gets a packing callback and not ready-made bytes: it supplies the stream and the
    // callback writes the arguments. The callback answers false when the view has no game object
    // or packing fails. It captures locals by reference, so it must not be kept beyond this call.
    view->RPC(method, mode, [&](NetworkTransport::BitStream& stream)
              { return view->GetGameObjectPtr() && PackRPCArguments(*view->GetGameObjectPtr(), method, arguments, stream); });
}
// Same as Internal_RPC except that the message goes to one player, given by index, instead of a
// mode. The argument packing is identical, and a change to one of the two belongs in the other.
void NetworkView_Internal_RPC_Target(MonoObject* self, MonoString* name, int target, MonoArray* arguments)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    if (!view)
        return;
    const std::string method = Scripting::ToStdString(name);
    view->RPCToPlayer(method, target, [&](NetworkTransport::BitStream& stream)
                      { return view->GetGameObjectPtr() && PackRPCArguments(*view->GetGameObjectPtr(), method, arguments, stream); });
}
MonoObject* NetworkView_get_observed(MonoObject* self)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    // A missing receiver and a view that observes nothing both lead to null, and only the first of
    // them comes with an exception.
    Kavio::Component* observed = view ? view->GetObserved() : nullptr;
    return observed ? Scripting::ScriptingWrapperFor(observed) : nullptr;
}
void NetworkView_set_observed(MonoObject* self, MonoObject* value)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    if (!view)
        return;
    // Anything but a live component (a material, a destroyed object, null)
    // leaves the view observing nothing.
    // The class is checked here: a wrapper's cached pointer alone says
    // nothing of it.
    Object* object = Scripting::GetObjectArgument<Object>(value);
    // The downcast happens behind the class test, and IsDerivedFrom accepts subclasses, so
    // scripts, transforms and other components pass alike. A rejected value still reaches
    // SetObserved as null and thereby clears the earlier choice.
    view->SetObserved(object && object->IsDerivedFrom(int(ClassID::Component)) ? static_cast<Kavio::Component*>(object)
                                                                                : nullptr);
}
int NetworkView_get_stateSynchronization(MonoObject* self)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    return view ? view->GetStateSynchronization() : 0;
}
void NetworkView_set_stateSynchronization(MonoObject* self, int mode)
{
    if (NetworkView* view = Scripting::GetReceiver<NetworkView>(self))
        view->SetStateSynchronization(mode);
}
// Stores a default-constructed ID when the receiver is missing, so the out argument is written on
// both routes.
void NetworkView_Internal_GetViewID(MonoObject* self, NetworkViewID* viewID)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    *viewID = view ? view->GetViewID() : NetworkViewID();
}
void NetworkView_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, const NetworkViewID* viewID)
{
    if (NetworkView* view = Scripting::GetReceiver<NetworkView>(self))
        view->SetViewID(*viewID);
}
int NetworkView_get_group(MonoObject* self)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    return view ? view->GetGroup() : 0;
}
void NetworkView_set_group(MonoObject* self, int group)
{
    if (NetworkView* view = Scripting::GetReceiver<NetworkView>(self))
        view->SetGroup(group);
}
// Answers false for a missing view as well as for a request the view itself turns down.
bool NetworkView_SetScope(MonoObject* self, int player, bool relevant)
{
    NetworkView* view = Scripting::GetReceiver<NetworkView>(self);
    return view && view->SetScope(player, relevant);
}
MonoObject* NetworkView_INTERNAL_CALL_Find(const NetworkViewID* viewID)
{
    // The manager knows views by their base type, NetworkStateView, so the search result still has
    // to be narrowed before it can be wrapped.
    NetworkStateView* found = Ask<NetworkStateView*>([&](NetworkManager& m) { return m.FindView(*viewID); });
    // dynamic_cast gives null both for a null pointer and for a state view of another kind, so the
    // single test below covers an unknown ID and a view that has no script object.
    NetworkView* view = dynamic_cast<NetworkView*>(found);
    return view ? Scripting::ScriptingWrapperFor(view) : nullptr;
}
// Stands for no view, and is the same null whatever the state of the network.
MonoObject* NetworkMessageInfo_NullNetworkView()
{
    return nullptr;
}

// ---- BitStream ---------------------------------------------------------------------------

BitstreamPacker* Packer(MonoObject* self)
{
    // Fetches the packer through the managed stream and raises when there is none. Each BitStream
    // call goes through here first and does nothing further on null, so a script that keeps a
    // stream after its packer is gone gets an exception and not a stale pointer.
    auto* packer = static_cast<BitstreamPacker*>(GetManagedBitStreamPacker(self));
    if (!packer)
        Scripting::RaiseNullExceptionFormatted("CHECK_PTR");
    return packer;
}
// Bools cross as an int. Serialize takes its argument by reference and works in both directions:
// when writing, the value is sent, when reading, it is replaced.
void BitStream_Serializeb(MonoObject* self, int* value)
{
    if (BitstreamPacker* packer = Packer(self))
    {
        // Any value other than 0 counts as true, and the write-back leaves 0 or 1. A script int of
        // 5 is therefore sent as true and comes back as 1, even when writing.
        bool flag = *value != 0;
        packer->Serialize(flag);
        *value = flag ? 1 : 0;
    }
}
// Sends a 16-bit script character as one byte, so two characters that differ in the upper byte
// alone look the same on the wire.
void BitStream_Serializec(MonoObject* self, uint16_t* value)
{
    if (BitstreamPacker* packer = Packer(self))
    {
        uint8_t byte = uint8_t(*value & 0xff);
        // Only the low byte goes through the packer and the upper byte of the script's value is
        // kept. If the value is 0x0141 and 0x7A is read, the result is 0x017A; when writing, 0x41
        // is sent and the value stays as it was.
        packer->Serialize(byte);
        *value = uint16_t((*value & 0xff00) | byte);
    }
}
// Short and int need no conversion, so the packer works directly on the script's variable. The
// overload is chosen by the pointer's type, so changing a parameter type here would change the
// format on the wire.
void BitStream_Serializes(MonoObject* self, int16_t* value)
{
    if (BitstreamPacker* packer = Packer(self))
        packer->Serialize(*value);
}
void BitStream_Serializei(MonoObject* self, int32_t* value)
{
    if (BitstreamPacker* packer = Packer(self))
        packer->Serialize(*value);
}
// The script's maxDelta is handed to the packer unchanged, as it is for quaternions and vectors
// below. The value is passed by reference and may be replaced when reading.
void BitStream_Serializef(MonoObject* self, float* value, float maxDelta)
{
    if (BitstreamPacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
{
    if (BitstreamPacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
{
    if (BitstreamPacker* packer = Packer(self))
        packer->Serialize(*value, maxDelta);
}
void BitStream_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* value)
{
    if (BitstreamPacker* packer = Packer(self))
        packer->Serialize(*value);
}
// Strings need two routes, because a managed string cannot be changed in place: writing converts
// it to native text, reading has to create a new object.
void BitStream_Serialize(MonoObject* self, MonoString** value)
{
    BitstreamPacker* packer = Packer(self);
    if (!packer)
        return;
    if (packer->IsWriting())
    {
        // A copy is packed, and the script's reference is not assigned on this route, so the
        // variable still holds the same string object afterwards.
        std::string text = Scripting::ToStdString(*value);
        packer->Serialize(text);
        return;
    }
    // Reading starts from an empty text and ignores what the script passed in. The variable is
    // then pointed at a new managed string.
    std::string text;
    packer->Serialize(text);
    *value = Text(text);
}
// Raises when there is no packer, as the serialize calls do; the false that follows does not mean
// that the stream is writing.
bool BitStream_get_isReading(MonoObject* self)
{
    BitstreamPacker* packer = Packer(self);
    return packer && packer->IsReading();
}
bool BitStream_get_isWriting(MonoObject* self)
{
    BitstreamPacker* packer = Packer(self);
    return packer && packer->IsWriting();
}

// ---- services: NAT, the connection tester, the proxy -------------------------------

int Network_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    const std::string text = Scripting::ToStdString(guid), secret = Scripting::ToStdString(password);
    // The GUID text is parsed before the manager is asked for, so the parse happens even when
    // there is nothing to connect with.
    const NetworkTransport::NetworkGUID target = NetworkTransport::NetworkGUID::FromString(text.c_str());
    return Ask<int>([&](NetworkManager& m) { return m.ConnectToGuid(target, 0, secret); });
}
bool Network_get_useNat()
{
    return Ask<bool>([](NetworkManager& m) { return m.GetUseNat(); });
}
void Network_set_useNat(bool useNat)
{
    Tell([&](NetworkManager& m) { m.SetUseNat(useNat); });
}
// Handed to ResolveAddress by both facilitator getters, so that the IP and the port report a
// failed lookup in the same words.
const char kFacilitatorUnresolved[] = "Cannot resolve facilitator address, make sure you are connected to the internet "
                                      "before connecting to a server with NAT punchthrough enabled";
// The facilitator's text carries its port ("a.b.c.d:port").
MonoString* Network_get_natFacilitatorIP()
{
    return Text(Ask<std::string>([](NetworkManager& m) {
        // Resolving comes first because the address is printed right after it.
        // GetFacilitatorAddress returns a reference, so the resolved address stays with the
        // manager and the line below sees it.
        m.ResolveAddress(m.GetFacilitatorAddress(), kFacilitatorUnresolved);
        return m.GetFacilitatorAddress().ToString(true);
    }));
}
void Network_set_natFacilitatorIP(MonoString* text)
{
    const std::string address = Scripting::ToStdString(text);
    // Parses straight into the manager's own address, without a copy and without a setter call.
    Tell([&](NetworkManager& m) { NetworkTransport::ParseAddressText(address.c_str(), m.GetFacilitatorAddress()); });
}
int Network_get_natFacilitatorPort()
{
    return Ask<int>([](NetworkManager& m) {
        // Reading the port resolves the address too, just like reading the IP, so this getter is
        // more than a plain field read.
        m.ResolveAddress(m.GetFacilitatorAddress(), kFacilitatorUnresolved);
        return int(m.GetFacilitatorAddress().port);
    });
}
void Network_set_natFacilitatorPort(int port)
{
    // The cast keeps the lowest 16 bits: 70000 is stored as 4464 and -1 as 65535. The other port
    // setters here convert in the same way, so out-of-range numbers are wrapped and not refused.
    Tell([&](NetworkManager& m) { m.GetFacilitatorAddress().port = uint16_t(port); });
}
// Shares one manager call with TestConnectionNAT; the first argument is what separates the plain
// test from the NAT one. The fallback is -1 and not 0, so a missing manager does not look like a
// result of 0.
int Network_TestConnection(bool force)
{
    return Ask<int>([&](NetworkManager& m) { return m.TestConnection(false, force); }, -1);
}
int Network_TestConnectionNAT(bool force)
{
    return Ask<int>([&](NetworkManager& m) { return m.TestConnection(true, force); }, -1);
}
MonoString* Network_get_connectionTesterIP()
{
    // Printed without the port, unlike the facilitator's text; the port has its own property. The
    // proxy address is printed the same way.
    return Text(Ask<std::string>([](NetworkManager& m) { return m.GetConnectionTesterAddress().ToString(false); }));
}
void Network_set_connectionTesterIP(MonoString* text)
{
    const std::string address = Scripting::ToStdString(text);
    Tell([&](NetworkManager& m) {
        // Works on a copy that starts from the current address, then hands it back through
        // SetConnectionTesterAddress, so the manager sees the change as one call. Facilitator and
        // proxy are edited in place instead.
        NetworkTransport::SystemAddress copy = m.GetConnectionTesterAddress();
        NetworkTransport::ParseAddressText(address.c_str(), copy);
        m.SetConnectionTesterAddress(copy);
    });
}
int Network_get_connectionTesterPort()
{
    return Ask<int>([](NetworkManager& m) { return int(m.GetConnectionTesterAddress().port); });
}
void Network_set_connectionTesterPort(int port)
{
    Tell([&](NetworkManager& m) {
        NetworkTransport::SystemAddress copy = m.GetConnectionTesterAddress();
        // Changing the port on a copy of the whole address keeps the host part as it was.
        copy.port = uint16_t(port);
        m.SetConnectionTesterAddress(copy);
    });
}
bool Network_HavePublicAddress()
{
    // Calls a free function and not the manager, so it also gives an answer when no manager
    // exists. The local IP below is obtained in the same way.
    return HavePublicAddress();
}
MonoString* Network_get_proxyIP()
{
    return Text(Ask<std::string>([](NetworkManager& m) { return m.GetProxyAddress().ToString(false); }));
}
void Network_set_proxyIP(MonoString* text)
{
    const std::string address = Scripting::ToStdString(text);
    // Like the facilitator, the proxy address is parsed directly into the manager's own record, so
    // the new value is in place as soon as this returns.
    Tell([&](NetworkManager& m) { NetworkTransport::ParseAddressText(address.c_str(), m.GetProxyAddress()); });
}
int Network_get_proxyPort()
{
    return Ask<int>([](NetworkManager& m) { return int(m.GetProxyAddress().port); });
}
void Network_set_proxyPort(int port)
{
    Tell([&](NetworkManager& m) { m.GetProxyAddress().port = uint16_t(port); });
}
bool Network_get_useProxy()
{
    return Ask<bool>([](NetworkManager& m) { return m.GetUseProxy(); });
}
void Network_set_useProxy(bool useProxy)
{
    Tell([&](NetworkManager& m) { m.SetUseProxy(useProxy); });
}
MonoString* Network_get_proxyPassword()
{
    return Text(Ask<std::string>([](NetworkManager& m) { return m.GetProxyPassword(); }));
}
void Network_set_proxyPassword(MonoString* password)
{
    const std::string text = Scripting::ToStdString(password);
    Tell([&](NetworkManager& m) { m.SetProxyPassword(text); });
}
MonoString* NetworkPlayer_Internal_GetLocalIP()
{
    // Takes no player, in contrast to Internal_GetIPAddress: it asks about this machine and needs
    // no connection record.
    return Text(GetLocalIP());
}

// ---- MasterServer ----------------------------------------------------------------------

template <class Result, class Read>
Result AskMaster(Read read, Result none = Result())
{
    // Same scheme as Ask, but on the master server client, which is a separate object. It can be
    // absent while the network manager is present, and the other way round, so the two helpers
    // must not be exchanged.
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master ? read(*master) : none;
}
// Write counterpart of AskMaster; without a master server client the request is dropped and the
// script is not told.
template <class Write>
void TellMaster(Write write)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        write(*master);
}

MonoString* MasterServer_get_ipAddress()
{
    return Text(AskMaster<std::string>([](MasterServerInterface& m) { return m.GetIPAddress(); }));
}
void MasterServer_set_ipAddress(MonoString* text)
{
    const std::string address = Scripting::ToStdString(text);
    TellMaster([&](MasterServerInterface& m) { m.SetIPAddress(address); });
}
int MasterServer_get_port()
{
    return AskMaster<int>([](MasterServerInterface& m) { return int(m.GetPort()); });
}
void MasterServer_set_port(int port)
{
    // The script's int is cut to 16 bits, whereas the getter widens it again, so a port between 0
    // and 65535 comes back unchanged.
    TellMaster([&](MasterServerInterface& m) { m.SetPort(uint16_t(port)); });
}
int MasterServer_get_updateRate()
{
    return AskMaster<int>([](MasterServerInterface& m) { return m.GetUpdateRate(); });
}
void MasterServer_set_updateRate(int seconds)
{
    TellMaster([&](MasterServerInterface& m) { m.SetUpdateRate(seconds); });
}
bool MasterServer_get_dedicatedServer()
{
    return AskMaster<bool>([](MasterServerInterface& m) { return m.GetDedicatedServer(); });
}
void MasterServer_set_dedicatedServer(bool dedicated)
{
    TellMaster([&](MasterServerInterface& m) { m.SetDedicatedServer(dedicated); });
}
// Starts a query and returns nothing. The hosts are fetched separately through PollHostList, so a
// script has to ask first and then poll.
void MasterServer_RequestHostList(MonoString* gameType)
{
    const std::string type = Scripting::ToStdString(gameType);
    TellMaster([&](MasterServerInterface& m) { m.QueryHostList(type); });
}
void MasterServer_RegisterHost(MonoString* gameType, MonoString* gameName, MonoString* comment)
{
    // The three texts are converted up front and passed on in the order type, name, comment. They
    // share one type, so a swapped pair would compile and register the host under the wrong
    // labels.
    const std::string type = Scripting::ToStdString(gameType), name = Scripting::ToStdString(gameName),
                      text = Scripting::ToStdString(comment);
    TellMaster([&](MasterServerInterface& m) { m.RegisterHost(type, name, text); });
}
void MasterServer_UnregisterHost()
{
    TellMaster([](MasterServerInterface& m) { m.UnregisterHost(); });
}
void MasterServer_ClearHostList()
{
    TellMaster([](MasterServerInterface& m) { m.ClearHostList(); });
}

// HostData's ten fields in their declared order.
void ToManagedHostData(const HostData& host, MonoObject* instance)
{
    // The position in this list is the link between a name and its value below: m_Port is entry 6
    // and is written through fields[6]. A new entry must also change the array size, the loop
    // bound and the writes.
    static const char* const kFields[] = {"m_Nat",  "m_GameType", "m_GameName",          "m_ConnectedPlayers",
                                          "m_PlayerLimit", "m_IP", "m_Port", "m_PasswordProtected",
                                          "m_Comment", "m_GUID"};
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(instance);
    MonoClassField* fields[10] = {};
    // The fields are all looked up before the first write. If one is missing the function leaves
    // at once, and the instance keeps its initial values instead of being half filled.
    for (int i = 0; i < 10; ++i)
        if (!(fields[i] = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, kFields[i])))
            return;
    // The runtime copies a value field from the address it is given, as many bytes as the field is
    // wide. The numbers and flags are therefore put into int locals first, with the password flag
    // as 0 or 1.
    int nat = host.useNat, connected = host.connectedPlayers, limit = host.playerLimit, port = host.port,
        password = host.passwordProtected ? 1 : 0;
    // Value fields are passed by address, as here, while the strings and the IP array are passed
    // as the object reference itself. Mixing the two up compiles, because the parameter is an
    // untyped pointer.
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[0], &nat);
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[1], Text(host.gameType));
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[2], Text(host.gameName));
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[3], &connected);
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[4], &limit);
    // A host can list several addresses, so this field gets a managed string array and not a
    // single text.
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[5], Scripting::StringVectorToArray(host.IP));
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[6], &port);
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[7], &password);
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[8], Text(host.comment));
    KAVIO_RUNTIME.mono_field_set_value(instance, fields[9], Text(host.guid));
}
// Hands over the list as it stands at this moment. Each native record is turned into a managed
// HostData by ToManagedHostData, and without a master server client the array has length 0.
MonoArray* MasterServer_PollHostList()
{
    const std::vector<HostData> hosts =
        AskMaster<std::vector<HostData>>([](MasterServerInterface& m) { return m.PollHostList(); });
    return Scripting::ClassArrayFromVector(hosts, Scripting::GetEngineClass("HostData"), &ToManagedHostData);
}

// ---- Ping --------------------------------------------------------------------------------

Ping* PingOf(MonoObject* self)
{
    // Reads the record without raising anything, so the callers each choose their own answer for
    // null: false, -1 or an empty text.
    return static_cast<Ping*>(Scripting::GetWrapperPointer(self));
}
void Ping_ctor(MonoObject* self, MonoString* address)
{
    // The new record belongs to the wrapper, which holds the script's reference until
    // Ping_DestroyPing gives it up.
    Ping* ping = new Ping(Scripting::ToStdString(address));
    Scripting::SetWrapperPointer(self, ping);
    // Without a manager the ping is created but not queued, so the object stays usable for queries
    // and can still be destroyed in the normal way.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->QueuePing(ping);
}
void Ping_DestroyPing(MonoObject* self)
{
    if (Ping* ping = PingOf(self))
    {
        // The pointer is cleared before the release, so a second destroy finds null and does not
        // give up a reference it no longer has. Release is used and not delete, because the
        // script's reference need not be the last one.
        Scripting::SetWrapperPointer(self, nullptr);
        ping->Release();
    }
}
bool Ping_get_isDone(MonoObject* self)
{
    Ping* ping = PingOf(self);
    return ping && ping->GetIsDone();
}
int Ping_get_time(MonoObject* self)
{
    Ping* ping = PingOf(self);
    // Answers -1 once the ping has been destroyed, so that this case is not taken for a measured
    // time of 0.
    return ping ? ping->GetTime() : -1;
}
MonoString* Ping_get_ip(MonoObject* self)
{
    Ping* ping = PingOf(self);
    // Both branches must have the same type, hence the explicit empty std::string; a destroyed
    // ping reads as an empty text.
    return Text(ping ? ping->GetIP() : std::string());
}

// Managed names of the calls, paired with kFunctions by position alone. Inserting a name means
// inserting its function at the same place; the closing null marks the end for the registration.
const char* const kNames[] = {
    "KavioEngine.Network::InitializeServer",
    "KavioEngine.Network::Internal_InitializeServerDeprecated",
    "KavioEngine.Network::InitializeSecurity",
    "KavioEngine.Network::Internal_ConnectToSingleIP",
    "KavioEngine.Network::Internal_ConnectToIPs",
    "KavioEngine.Network::Disconnect",
    "KavioEngine.Network::CloseConnection",
    "KavioEngine.Network::get_incomingPassword",
    "KavioEngine.Network::set_incomingPassword",
    "KavioEngine.Network::get_logLevel",
    "KavioEngine.Network::set_logLevel",
    "KavioEngine.Network::get_connections",
    "KavioEngine.Network::Internal_GetPlayer",
    "KavioEngine.NetworkPlayer::Internal_GetPlayerIndex",
    "KavioEngine.Network::get_isClient",
    "KavioEngine.Network::get_isServer",
    "KavioEngine.Network::get_peerType",
    "KavioEngine.Network::get_sendRate",
    "KavioEngine.Network::set_sendRate",
    "KavioEngine.Network::get_isMessageQueueRunning",
    "KavioEngine.Network::set_isMessageQueueRunning",
    "KavioEngine.Network::Internal_GetTime",
    "KavioEngine.Network::get_minimumAllocatableViewIDs",
    "KavioEngine.Network::set_minimumAllocatableViewIDs",
    "KavioEngine.Network::get_maxConnections",
    "KavioEngine.Network::set_maxConnections",
    "KavioEngine.Network::SetLevelPrefix",
    "KavioEngine.Network::GetLastPing",
    "KavioEngine.Network::GetAveragePing",
    "KavioEngine.Network::SetReceivingEnabled",
    "KavioEngine.Network::Internal_SetSendingGlobal",
    "KavioEngine.Network::Internal_SetSendingSpecific",
    "KavioEngine.Network::Internal_AllocateViewID",
    "KavioEngine.NetworkPlayer::Internal_GetIPAddress",
    "KavioEngine.NetworkPlayer::Internal_GetPort",
    "KavioEngine.NetworkPlayer::Internal_GetGUID",
    "KavioEngine.NetworkPlayer::Internal_GetExternalIP",
    "KavioEngine.NetworkPlayer::Internal_GetExternalPort",
    "KavioEngine.NetworkPlayer::Internal_GetLocalPort",
    "KavioEngine.NetworkPlayer::Internal_GetLocalGUID",
    "KavioEngine.NetworkViewID::get_unassigned",
    "KavioEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine",
    "KavioEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
    "KavioEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare",
    "KavioEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString",
    "KavioEngine.Network::INTERNAL_CALL_Instantiate",
    "KavioEngine.Network::INTERNAL_CALL_Destroy",
    "KavioEngine.Network::DestroyPlayerObjects",
    "KavioEngine.Network::INTERNAL_CALL_Internal_RemoveRPCs",
    "KavioEngine.NetworkView::Internal_RPC",
    "KavioEngine.NetworkView::Internal_RPC_Target",
    "KavioEngine.NetworkView::get_observed",
    "KavioEngine.NetworkView::set_observed",
    "KavioEngine.NetworkView::get_stateSynchronization",
    "KavioEngine.NetworkView::set_stateSynchronization",
    "KavioEngine.NetworkView::Internal_GetViewID",
    "KavioEngine.NetworkView::INTERNAL_CALL_Internal_SetViewID",
    "KavioEngine.NetworkView::get_group",
    "KavioEngine.NetworkView::set_group",
    "KavioEngine.NetworkView::SetScope",
    "KavioEngine.NetworkView::INTERNAL_CALL_Find",
    "KavioEngine.NetworkMessageInfo::NullNetworkView",
    "KavioEngine.BitStream::Serializeb",
    "KavioEngine.BitStream::Serializec",
    "KavioEngine.BitStream::Serializes",
    "KavioEngine.BitStream::Serializei",
    "KavioEngine.BitStream::Serializef",
    "KavioEngine.BitStream::INTERNAL_CALL_Serializeq",
    "KavioEngine.BitStream::INTERNAL_CALL_Serializev",
    "KavioEngine.BitStream::INTERNAL_CALL_Serializen",
    "KavioEngine.BitStream::Serialize",
    "KavioEngine.BitStream::get_isReading",
    "KavioEngine.BitStream::get_isWriting",
    "KavioEngine.Network::Internal_ConnectToGuid",
    "KavioEngine.Network::get_useNat",
    "KavioEngine.Network::set_useNat",
    "KavioEngine.Network::get_natFacilitatorIP",
    "KavioEngine.Network::set_natFacilitatorIP",
    "KavioEngine.Network::get_natFacilitatorPort",
    "KavioEngine.Network::set_natFacilitatorPort",
    "KavioEngine.Network::TestConnection",
    "KavioEngine.Network::TestConnectionNAT",
    "KavioEngine.Network::get_connectionTesterIP",
    "KavioEngine.Network::set_connectionTesterIP",
    "KavioEngine.Network::get_connectionTesterPort",
    "KavioEngine.Network::set_connectionTesterPort",
    "KavioEngine.Network::HavePublicAddress",
    "KavioEngine.Network::get_proxyIP",
    "KavioEngine.Network::set_proxyIP",
    "KavioEngine.Network::get_proxyPort",
    "KavioEngine.Network::set_proxyPort",
    "KavioEngine.Network::get_useProxy",
    "KavioEngine.Network::set_useProxy",
    "KavioEngine.Network::get_proxyPassword",
    "KavioEngine.Network::set_proxyPassword",
    "KavioEngine.NetworkPlayer::Internal_GetLocalIP",
    "KavioEngine.MasterServer::get_ipAddress",
    "KavioEngine.MasterServer::set_ipAddress",
    "KavioEngine.MasterServer::get_port",
    "KavioEngine.MasterServer::set_port",
    "KavioEngine.MasterServer::get_updateRate",
    "KavioEngine.MasterServer::set_updateRate",
    "KavioEngine.MasterServer::get_dedicatedServer",
    "KavioEngine.MasterServer::set_dedicatedServer",
    "KavioEngine.MasterServer::RequestHostList",
    "KavioEngine.MasterServer::PollHostList",
    "KavioEngine.MasterServer::RegisterHost",
    "KavioEngine.MasterServer::UnregisterHost",
    "KavioEngine.MasterServer::ClearHostList",
    "KavioEngine.Ping::.ctor",
    "KavioEngine.Ping::DestroyPing",
    "KavioEngine.Ping::get_isDone",
    "KavioEngine.Ping::get_time",
    "KavioEngine.Ping::get_ip",
    nullptr,
};

// Follows the order of kNames entry for entry. Two functions appear twice in a row,
// Network_Internal_GetPlayer and Network_GetPing, because two names lead to each of them; removing
// the apparent duplicate would shift every later call onto the wrong name.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Network_InitializeServer),
    reinterpret_cast<const void*>(&Network_Internal_InitializeServerDeprecated),
    reinterpret_cast<const void*>(&Network_InitializeSecurity),
    reinterpret_cast<const void*>(&Network_Internal_ConnectToSingleIP),
    reinterpret_cast<const void*>(&Network_Internal_ConnectToIPs),
    reinterpret_cast<const void*>(&Network_Disconnect),
    reinterpret_cast<const void*>(&Network_CloseConnection),
    reinterpret_cast<const void*>(&Network_get_incomingPassword),
    reinterpret_cast<const void*>(&Network_set_incomingPassword),
    reinterpret_cast<const void*>(&Network_get_logLevel),
    reinterpret_cast<const void*>(&Network_set_logLevel),
    reinterpret_cast<const void*>(&Network_get_connections),
    reinterpret_cast<const void*>(&Network_Internal_GetPlayer),
    reinterpret_cast<const void*>(&Network_Internal_GetPlayer),
    reinterpret_cast<const void*>(&Network_get_isClient),
    reinterpret_cast<const void*>(&Network_get_isServer),
    reinterpret_cast<const void*>(&Network_get_peerType),
    reinterpret_cast<const void*>(&Network_get_sendRate),
    reinterpret_cast<const void*>(&Network_set_sendRate),
    reinterpret_cast<const void*>(&Network_get_isMessageQueueRunning),
    reinterpret_cast<const void*>(&Network_set_isMessageQueueRunning),
    reinterpret_cast<const void*>(&Network_Internal_GetTime),
    reinterpret_cast<const void*>(&Network_get_minimumAllocatableViewIDs),
    reinterpret_cast<const void*>(&Network_set_minimumAllocatableViewIDs),
    reinterpret_cast<const void*>(&Network_get_maxConnections),
    reinterpret_cast<const void*>(&Network_set_maxConnections),
    reinterpret_cast<const void*>(&Network_SetLevelPrefix),
    reinterpret_cast<const void*>(&Network_GetPing),
    reinterpret_cast<const void*>(&Network_GetPing),
    reinterpret_cast<const void*>(&Network_SetReceivingEnabled),
    reinterpret_cast<const void*>(&Network_Internal_SetSendingGlobal),
    reinterpret_cast<const void*>(&Network_Internal_SetSendingSpecific),
    reinterpret_cast<const void*>(&Network_Internal_AllocateViewID),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetIPAddress),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetPort),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetGUID),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetExternalIP),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetExternalPort),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetLocalPort),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetLocalGUID),
    reinterpret_cast<const void*>(&NetworkViewID_get_unassigned),
    reinterpret_cast<const void*>(&NetworkViewID_INTERNAL_CALL_Internal_IsMine),
    reinterpret_cast<const void*>(&NetworkViewID_INTERNAL_CALL_Internal_GetOwner),
    reinterpret_cast<const void*>(&NetworkViewID_INTERNAL_CALL_Internal_Compare),
    reinterpret_cast<const void*>(&NetworkViewID_INTERNAL_CALL_Internal_GetString),
    reinterpret_cast<const void*>(&Network_INTERNAL_CALL_Instantiate),
    reinterpret_cast<const void*>(&Network_INTERNAL_CALL_Destroy),
    reinterpret_cast<const void*>(&Network_DestroyPlayerObjects),
    reinterpret_cast<const void*>(&Network_INTERNAL_CALL_Internal_RemoveRPCs),
    reinterpret_cast<const void*>(&NetworkView_Internal_RPC),
    reinterpret_cast<const void*>(&NetworkView_Internal_RPC_Target),
    reinterpret_cast<const void*>(&NetworkView_get_observed),
    reinterpret_cast<const void*>(&NetworkView_set_observed),
    reinterpret_cast<const void*>(&NetworkView_get_stateSynchronization),
    reinterpret_cast<const void*>(&NetworkView_set_stateSynchronization),
    reinterpret_cast<const void*>(&NetworkView_Internal_GetViewID),
    reinterpret_cast<const void*>(&NetworkView_INTERNAL_CALL_Internal_SetViewID),
    reinterpret_cast<const void*>(&NetworkView_get_group),
    reinterpret_cast<const void*>(&NetworkView_set_group),
    reinterpret_cast<const void*>(&NetworkView_SetScope),
    reinterpret_cast<const void*>(&NetworkView_INTERNAL_CALL_Find),
    reinterpret_cast<const void*>(&NetworkMessageInfo_NullNetworkView),
    reinterpret_cast<const void*>(&BitStream_Serializeb),
    reinterpret_cast<const void*>(&BitStream_Serializec),
    reinterpret_cast<const void*>(&BitStream_Serializes),
    reinterpret_cast<const void*>(&BitStream_Serializei),
    reinterpret_cast<const void*>(&BitStream_Serializef),
    reinterpret_cast<const void*>(&BitStream_INTERNAL_CALL_Serializeq),
    reinterpret_cast<const void*>(&BitStream_INTERNAL_CALL_Serializev),
    reinterpret_cast<const void*>(&BitStream_INTERNAL_CALL_Serializen),
    reinterpret_cast<const void*>(&BitStream_Serialize),
    reinterpret_cast<const void*>(&BitStream_get_isReading),
    reinterpret_cast<const void*>(&BitStream_get_isWriting),
    reinterpret_cast<const void*>(&Network_Internal_ConnectToGuid),
    reinterpret_cast<const void*>(&Network_get_useNat),
    reinterpret_cast<const void*>(&Network_set_useNat),
    reinterpret_cast<const void*>(&Network_get_natFacilitatorIP),
    reinterpret_cast<const void*>(&Network_set_natFacilitatorIP),
    reinterpret_cast<const void*>(&Network_get_natFacilitatorPort),
    reinterpret_cast<const void*>(&Network_set_natFacilitatorPort),
    reinterpret_cast<const void*>(&Network_TestConnection),
    reinterpret_cast<const void*>(&Network_TestConnectionNAT),
    reinterpret_cast<const void*>(&Network_get_connectionTesterIP),
    reinterpret_cast<const void*>(&Network_set_connectionTesterIP),
    reinterpret_cast<const void*>(&Network_get_connectionTesterPort),
    reinterpret_cast<const void*>(&Network_set_connectionTesterPort),
    reinterpret_cast<const void*>(&Network_HavePublicAddress),
    reinterpret_cast<const void*>(&Network_get_proxyIP),
    reinterpret_cast<const void*>(&Network_set_proxyIP),
    reinterpret_cast<const void*>(&Network_get_proxyPort),
    reinterpret_cast<const void*>(&Network_set_proxyPort),
    reinterpret_cast<const void*>(&Network_get_useProxy),
    reinterpret_cast<const void*>(&Network_set_useProxy),
    reinterpret_cast<const void*>(&Network_get_proxyPassword),
    reinterpret_cast<const void*>(&Network_set_proxyPassword),
    reinterpret_cast<const void*>(&NetworkPlayer_Internal_GetLocalIP),
    reinterpret_cast<const void*>(&MasterServer_get_ipAddress),
    reinterpret_cast<const void*>(&MasterServer_set_ipAddress),
    reinterpret_cast<const void*>(&MasterServer_get_port),
    reinterpret_cast<const void*>(&MasterServer_set_port),
    reinterpret_cast<const void*>(&MasterServer_get_updateRate),
    reinterpret_cast<const void*>(&MasterServer_set_updateRate),
    reinterpret_cast<const void*>(&MasterServer_get_dedicatedServer),
    reinterpret_cast<const void*>(&MasterServer_set_dedicatedServer),
    reinterpret_cast<const void*>(&MasterServer_RequestHostList),
    reinterpret_cast<const void*>(&MasterServer_PollHostList),
    reinterpret_cast<const void*>(&MasterServer_RegisterHost),
    reinterpret_cast<const void*>(&MasterServer_UnregisterHost),
    reinterpret_cast<const void*>(&MasterServer_ClearHostList),
    reinterpret_cast<const void*>(&Ping_ctor),
    reinterpret_cast<const void*>(&Ping_DestroyPing),
    reinterpret_cast<const void*>(&Ping_get_isDone),
    reinterpret_cast<const void*>(&Ping_get_time),
    reinterpret_cast<const void*>(&Ping_get_ip),
    nullptr,
};

// Catches an entry added to one table and forgotten in the other. It compares lengths alone, so
// two entries swapped within a table still compile and have to be checked by eye.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineNetworkBindings

void RegisterBindingUnit_KavioEngineNetwork()
{
    // The hooks are installed before the calls are registered, so they are in place by the time a
    // script can reach anything in these tables.
    InstallNetworkScriptHooks();
    RegisterBindingUnit(KavioEngineNetworkBindings::kNames, KavioEngineNetworkBindings::kFunctions);
}
