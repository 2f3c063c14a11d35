/*
 * Keeps the linked list of message declarations and defines the system's own messages.
 * Constructing a MessageIdentifier appends it to the list and destroying it takes it out, while
 * GetFirstDeclaration gives the registry its way in. The registry walks the list, numbers the
 * messages by name and writes each id back into messageID, so the objects defined here are both
 * the declarations and the handles that senders and handlers pass around. The list has no lock, so
 * it must not change while it is being walked.
 */
#include "Runtime/Core/GameObjects/MessageIdentifier.h"

#include "Runtime/Core/Objects/BaseObject.h"

namespace
{
// Everything this file keeps for the process: the list of declared messages.
// Constant-initialised, so declarations made by static initialisers of any
// translation unit find the list ready. Not reset: a declaration enters the
// list when it is made and leaves it when it is destroyed, and most are static
// objects that live as long as the process (the message handler numbers them
// anew each time it is made).
struct MessageIdentifierState
{
    // Both pointers are null for an empty list and both set otherwise. The last element's next is
    // null, which ends each walk.
    MessageIdentifier* firstDeclaration = nullptr;
    MessageIdentifier* lastDeclaration = nullptr;
};
constinit MessageIdentifierState s_MessageIdentifierState;
} // namespace

// Appends at the tail, so the list keeps construction order and, of several declarations with one
// name, the registry keeps the earliest. Only the pointers to the texts are stored, so the strings
// must live as long as the declaration. messageID stays -1 until the registry numbers the
// messages.
MessageIdentifier::MessageIdentifier(const char* name, int optionBits, int kind, const char* scriptType)
    : messageName(name), scriptParameterType(scriptType), messageID(-1), parameterKind(kind), options(optionBits),
      next(nullptr)
{
    if (s_MessageIdentifierState.lastDeclaration)
        s_MessageIdentifierState.lastDeclaration->next = this;
    else
        s_MessageIdentifierState.firstDeclaration = this;
    s_MessageIdentifierState.lastDeclaration = this;
}

// The list is singly linked, so the walk from the head carries the previous element along to close
// the gap.
MessageIdentifier::~MessageIdentifier()
{
    MessageIdentifier* previous = nullptr;
    for (MessageIdentifier* walk = s_MessageIdentifierState.firstDeclaration; walk; previous = walk, walk = walk->next)
    {
        if (walk != this)
            continue;
        if (previous)
            previous->next = next;
        else
            s_MessageIdentifierState.firstDeclaration = next;
        // Moves the tail back so that the next declaration is not linked to a destroyed one. When
        // the only element goes, previous is null and the list is empty again.
        if (s_MessageIdentifierState.lastDeclaration == this)
            s_MessageIdentifierState.lastDeclaration = previous;
        break;
    }
}

MessageIdentifier* MessageIdentifier::GetFirstDeclaration()
{
    return s_MessageIdentifierState.firstDeclaration;
}

// Shortens the option names in the definitions below. Their order does not affect the ids, which
// follow the text of the names.
typedef MessageIdentifier M;
// kDontSendToScripts is 0, so it marks the mere absence of kSendToScripts. General handlers are
// passed over for such a message, and a class receives it only through a specific handler, its own
// or inherited.
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", M::kDontSendToScripts);
// The options are bits and combine: 1 | 4 = 5. The table build tests only kSendToScripts;
// kDontSendToDisabled is stored along with the message.
MessageIdentifier kAnimatorIK("OnAnimatorIK", M::kSendToScripts | M::kDontSendToDisabled, kMessageInt);
MessageIdentifier kAnimatorMove("OnAnimatorMove", M::kSendToScripts | M::kDontSendToDisabled);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", M::kDontSendToScripts, kMessageRootMotion);
MessageIdentifier kApplicationFocus("OnApplicationFocus", M::kSendToScripts, kMessageBool);
MessageIdentifier kApplicationPause("OnApplicationPause", M::kSendToScripts, kMessageBool);
MessageIdentifier kApplicationQuit("OnApplicationQuit", M::kSendToScripts);
MessageIdentifier kBecameInvisible("OnBecameInvisible", M::kSendToScripts);
MessageIdentifier kBecameVisible("OnBecameVisible", M::kSendToScripts);
// The registry knows a message by its text, not by its variable name, which can differ as it does
// here. Changing the text changes the message's place in the numbering.
MessageIdentifier kEnterContact("OnCollisionEnter", M::kSendToScripts, kMessageCollision);
MessageIdentifier kEnterContact2D("OnCollisionEnter2D", M::kSendToScripts, kMessageCollision2D);
MessageIdentifier kExitContact("OnCollisionExit", M::kSendToScripts, kMessageCollision);
MessageIdentifier kExitContact2D("OnCollisionExit2D", M::kSendToScripts, kMessageCollision2D);
MessageIdentifier kStayContact("OnCollisionStay", M::kSendToScripts, kMessageCollision);
MessageIdentifier kStayContact2D("OnCollisionStay2D", M::kSendToScripts, kMessageCollision2D);
MessageIdentifier kConnectedToServer("OnConnectedToServer", M::kSendToScripts);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", M::kSendToScripts, kMessageManagedObject);
// A kind below the MessageParameterKind values, which start at 100000, is a class id: the message
// carries a pointer to an object of that class, as MessageData::ObjectOfClass packs it.
MessageIdentifier kDidAddComponent("OnDidAddComponent", M::kDontSendToScripts, 2);
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", M::kDontSendToScripts);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", M::kDontSendToScripts);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", M::kDontSendToScripts);
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", M::kDontSendToScripts);
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", M::kDontSendToScripts, 43);
MessageIdentifier kDidModifyMeshValidity("OnDidModifyMeshValidity", M::kDontSendToScripts);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", M::kDontSendToScripts);
// Without kSendToScripts this message does not reach general handlers either; kDontSendToDisabled
// alone does not imply it.
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", M::kDontSendToDisabled, kMessageVelocityChange);
// The value travels as a plain int, and the last argument names its type on the script side.
// Another declaration of the same name must repeat both, or the registry reports a conflict.
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", M::kSendToScripts, kMessageInt,
                                                "NetworkDisconnection");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", M::kSendToScripts, kMessageInt,
                                          "NetworkDisconnection");
MessageIdentifier kFailedToConnect("OnFailedToConnect", M::kSendToScripts, kMessageInt, "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", M::kSendToScripts, kMessageInt,
                                                 "NetworkConnectionError");
MessageIdentifier kJointBreak("OnJointBreak", M::kSendToScripts, kMessageFloat);
MessageIdentifier kLayersChanged("OnLayersChanged", M::kDontSendToScripts);
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", M::kSendToScripts, kMessageInt);
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", M::kSendToScripts, kMessageInt, "MasterServerEvent");
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", M::kSendToScripts, 1);
MessageIdentifier kPlayerConnected("OnPlayerConnected", M::kSendToScripts, kMessageInt, "NetworkPlayer");
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", M::kSendToScripts, kMessageInt, "NetworkPlayer");
MessageIdentifier kPostRender("OnPostRender", M::kSendToScripts | M::kDontSendToDisabled);
MessageIdentifier kPreCull("OnPreCull", M::kSendToScripts | M::kDontSendToDisabled);
MessageIdentifier kPreRender("OnPreRender", M::kSendToScripts | M::kDontSendToDisabled);
MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange", M::kSendToScripts);
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", M::kSendToScripts);
MessageIdentifier kServerInitialized("OnServerInitialized", M::kSendToScripts, kMessageInt, "NetworkPlayer");
MessageIdentifier kTerrainChanged("OnTerrainChanged", M::kSendToScripts, kMessageInt, "TerrainChangedFlags");
// The int holds TransformChangeMask bits, so a change of position and rotation is 1 | 2 = 3.
MessageIdentifier kTransformChanged("OnTransformChanged", M::kDontSendToScripts, kMessageInt);
// The 3D and 2D trigger messages carry different class ids, so a handler registered with one kind
// is refused for the other.
MessageIdentifier kEnterTrigger("OnTriggerEnter", M::kSendToScripts, 56);
MessageIdentifier kEnterTrigger2D("OnTriggerEnter2D", M::kSendToScripts, 53);
MessageIdentifier kExitTrigger("OnTriggerExit", M::kSendToScripts, 56);
MessageIdentifier kExitTrigger2D("OnTriggerExit2D", M::kSendToScripts, 53);
MessageIdentifier kStayTrigger("OnTriggerStay", M::kSendToScripts, 56);
MessageIdentifier kStayTrigger2D("OnTriggerStay2D", M::kSendToScripts, 53);
MessageIdentifier kWillRenderObject("OnWillRenderObject", M::kSendToScripts | M::kDontSendToDisabled);
MessageIdentifier kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", M::kDontSendToScripts, 50);
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", M::kSendToScripts, kMessageInt);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", M::kSendToScripts, kMessageInt);
// Left out of the numbering, so its id stays -1 unless a numbered declaration shares the name.
// With -1, RegisterMessageHandler ignores it and SendMessageToObject delivers nothing.
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent", M::kUseNotificationManager);
