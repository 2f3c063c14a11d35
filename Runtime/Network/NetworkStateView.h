#pragma once

// What the network manager asks of a network view: its id, group, owner and
// synchronisation mode, and the two state operations the manager's pump and
// dispatcher call. The network view component implements it; the manager
// keeps three lists of these (views whose state synchronisation is on, views
// whose state synchronisation is off, and all views), never owning them: a
// view leaves the lists before it is destroyed.
//
// Main thread.

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "PlatformLayers/NetworkTransport/NetworkTypes.h"
#include "Runtime/Network/NetworkViewID.h"

namespace Kavio
{
class GameObject;
}

// What a receiver learns of a message: the sender's timestamp in this peer's
// clock (seconds), the sender's player id (-1 when not in the player list)
// and the view it was for.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

class NetworkStateView
{
public:
    virtual ~NetworkStateView() = default;

    virtual NetworkViewID GetViewID() const = 0;
    virtual int GetGroup() const = 0;
    // This peer's own address when the view is owned here; on a server the
    // owner's address; address 0 when a remote peer owns it on a client.
    virtual NetworkTransport::SystemAddress GetOwnerAddress() const = 0;
    // The game object whose scripts take the view's calls (none: calls to
    // the view run nothing).
    virtual Kavio::GameObject* GetViewGameObject() const { return nullptr; }

    // Sends the view's state: with `broadcast` (a server) to every player but
    // `target` (the owner), else (a client) to `target` (the server).
    virtual void SendState(const NetworkTransport::SystemAddress& target, bool broadcast) = 0;
    // Reads a state packet's values (the stream is past the view id);
    // `messageID` is 128 for an initial state, 127 for an update.
    virtual void UnpackState(NetworkTransport::BitStream& stream, const NetworkMessageInfo& info, int messageID) = 0;

    // A player index was taken on a server: the view clears its
    // initial-state bit for it when `reused` (the index was in use before)
    // and sets its scope bit.
    virtual void OnPlayerIndexTaken(int index, bool reused) = 0;
    // The connection ended: initial-state bits and the owner address cleared.
    virtual void ResetAfterDisconnect() = 0;
};
