#pragma once

// NetworkView (class 148, base Behaviour): makes its game object networked.
// It carries the view id every peer knows it by, its network group, the
// observed component and the state-synchronisation mode, and packs and
// unpacks the observed component's state for the manager's send pump and
// dispatcher.
//
// State packet: [133 from a client through the proxy][27][uint64 ms][128
// initial or 127 update][compact view id][values]. Values by observed kind:
// a Rigidbody (position, rotation, velocity, angular velocity, through the
// physics module's network state), a Transform (local position, rotation,
// scale; reading sets all three at once), a MonoBehaviour (whatever its
// OnSerializeNetworkView packs). Mode 1 packs against the last sent state
// (a value that did not move costs one bit, an update that changed nothing
// is not sent), mode 2 packs plainly and sends every interval.
//
// Per player index the view keeps a scope bit (set for every new player)
// and an initial-state bit (set once the 128 went to that player).
//
// Stored fields, in order: the Behaviour base, "m_StateSynchronization"
// (int), "m_Observed" (PPtr<Component>), "m_ViewID" ("NetworkViewID": "m_ID",
// "m_Type").
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkStateView.h"

class MonoBehaviour;

enum NetworkStateSynchronization
{
    kNetworkStateOff = 0,
    kNetworkReliableDeltaCompressed = 1,
    kNetworkUnreliable = 2,
};

class NetworkView : public Behaviour, public NetworkStateView
{
public:
    static constexpr ClassID kClassID = ClassID::NetworkView;
    static const char* GetClassStringStatic() { return "NetworkView"; }
    static const char* GetTypeString() { return "NetworkView"; }

    NetworkView(MemoryLabel label, ObjectCreationMode creationMode);
    ~NetworkView() override;
    int GetClassID() const override { return kClassID; }

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- NetworkStateView ------------------------------------------------------
    NetworkViewID GetViewID() const override { return m_ViewID; }
    int GetGroup() const override { return m_Group; }
    NetworkTransport::SystemAddress GetOwnerAddress() const override { return m_OwnerAddress; }
    Kavio::GameObject* GetViewGameObject() const override { return GetGameObjectPtr(); }
    void SendState(const NetworkTransport::SystemAddress& target, bool broadcast) override;
    void UnpackState(NetworkTransport::BitStream& stream, const NetworkMessageInfo& info, int messageID) override;
    void OnPlayerIndexTaken(int index, bool reused) override;
    void ResetAfterDisconnect() override;

    // The stored id alone (tools that write views).
    void SetViewIDForWriting(const NetworkViewID& viewID) { m_ViewID = viewID; }
    // Gives the view its id; the owner address follows the id's owner.
    void SetViewID(const NetworkViewID& viewID);
    // Puts the player in or out of this view's scope (false with an error for
    // a player that is not connected).
    bool SetScope(int playerID, bool relevant);
    void SetInitialState(int index, bool sent);
    bool IsInScope(int index) const;
    bool HasSentInitialState(int index) const;
    // Groups 0 to 31; others are refused with a log line.
    void SetGroup(int group);

    // Calls a script method on this view's game object on other peers: the
    // writer appends the arguments to the stream (false: nothing is sent).
    typedef std::function<bool(NetworkTransport::BitStream&)> RPCArgumentWriter;
    void RPC(const std::string& name, int mode, const RPCArgumentWriter& writeArguments);
    void RPCToPlayer(const std::string& name, int target, const RPCArgumentWriter& writeArguments);

    Kavio::Component* GetObserved() const { return m_Observed; }
    void SetObserved(Kavio::Component* observed) { m_Observed = observed; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Stores the mode; the view moves lists at its next enable.
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }

    // Packs the state of the observed component into `stream` ([27][time][id]
    // [view id][values]); false when its kind cannot be synchronised (nothing
    // to send). `changed` tells whether a value moved (plain packing always
    // changes).
    bool PackState(NetworkTransport::BitStream& stream, int messageID, bool delta,
                   const std::vector<uint8_t>& previous, std::vector<uint8_t>& snapshot, bool& changed);

    // A script's OnSerializeNetworkView, run by the scripting bindings (which
    // wrap the packer in a managed BitStream): true when the script ran. The
    // default runs nothing.
    typedef bool (*ScriptSerializer)(MonoBehaviour& script, BitstreamPacker& packer, const NetworkMessageInfo& info);
    static void SetScriptSerializer(ScriptSerializer serializer);

private:
    // Packs or unpacks the observed values; false for an unsupported kind
    // (error logged), true with `missing` when nothing is observed.
    bool SerializeObserved(BitstreamPacker& packer, const NetworkMessageInfo& info);

    int m_StateSynchronization = kNetworkReliableDeltaCompressed;
    PPtr<Kavio::Component> m_Observed;
    NetworkViewID m_ViewID;
    NetworkTransport::SystemAddress m_OwnerAddress;
    int m_Group = 0;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    bool m_InitialStateReceived = false;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
};

// Hands the class to the class table (replacing its placeholder). Call
// before RegisterAllClasses, with the other class owners.
void RegisterNetworkViewClass();
