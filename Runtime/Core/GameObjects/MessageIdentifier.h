#pragma once

// Message declarations and the data that travels with a message.
//
// A message is declared once as a static MessageIdentifier; construction
// appends it to the process-wide list of declarations, which the message
// registry (MessageHandler.h) numbers at start-up. Declarations live for the
// whole run; one constructed later (tests) unlinks itself when destroyed.
// The list is not locked: declarations are made by static initialisers and on
// the main thread before the registry numbers them.

#include <cstdint>

class Object;

enum MessageParameterKind
{
    kMessageNoParameter = 0,
    kMessageInt = 100000,
    kMessageBool = 100001,
    kMessageFloat = 100002,
    kMessageManagedObject = 100003,
    kMessageCollision = 100004,
    kMessageVelocityChange = 100005,
    kMessageRootMotion = 100006,
    kMessageCollision2D = 100007
};

struct MessageIdentifier
{
    enum Options
    {
        kDontSendToScripts = 0,
        kSendToScripts = 1,
        kUseNotificationManager = 2, // left out of the numbered table
        kDontSendToDisabled = 4
    };

    MessageIdentifier(const char* name, int options, int parameterKind = kMessageNoParameter,
                      const char* scriptParameterType = nullptr);
    ~MessageIdentifier();
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    const char* messageName;
    const char* scriptParameterType;
    int messageID;
    int parameterKind;
    int options;

    // The declaration list, in construction order.
    MessageIdentifier* next;
    static MessageIdentifier* GetFirstDeclaration();
};

// The five fields of a declaration, as the registry keeps them per id.
struct MessageIdentifierFields
{
    const char* messageName;
    const char* scriptParameterType;
    int messageID;
    int parameterKind;
    int options;
};

// Passed by reference with every delivery.
struct MessageData
{
    int kind;        // a MessageParameterKind, a class id, or 0
    intptr_t value;  // the int, the bool or the float bits, or a pointer
    int extra;       // 0 when sent

    MessageData() : kind(0), value(0), extra(0) {}
    static MessageData Int(int v)
    {
        MessageData data;
        data.kind = kMessageInt;
        data.value = v;
        return data;
    }
    static MessageData ObjectOfClass(int classID, Object* object)
    {
        MessageData data;
        data.kind = classID;
        data.value = reinterpret_cast<intptr_t>(object);
        return data;
    }
    int GetInt() const { return int(value); }
    Object* GetObject() const { return reinterpret_cast<Object*>(value); }
};
// Three 32-bit words with 4-byte pointers; the value word widens to hold a
// pointer here.
static_assert(sizeof(MessageData) == 24, "MessageData layout");

// The system's messages (numbered by name at start-up).
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kAnimatorIK;
extern MessageIdentifier kAnimatorMove;
extern MessageIdentifier kAnimatorMoveBuiltin;
extern MessageIdentifier kApplicationFocus;
extern MessageIdentifier kApplicationPause;
extern MessageIdentifier kApplicationQuit;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kEnterContact;
extern MessageIdentifier kEnterContact2D;
extern MessageIdentifier kExitContact;
extern MessageIdentifier kExitContact2D;
extern MessageIdentifier kStayContact;
extern MessageIdentifier kStayContact2D;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyAvatar;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidDeleteMesh;
extern MessageIdentifier kDidModifyMeshValidity;
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidVelocityChange;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kFailedToConnect;
extern MessageIdentifier kFailedToConnectToMasterServer;
extern MessageIdentifier kJointBreak;
extern MessageIdentifier kLayersChanged;
extern MessageIdentifier kLevelWasLoaded;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kParticleCollisionEvent;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kRectTransformDimensionsChange;
extern MessageIdentifier kRectTransformRemoved;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kEnterTrigger;
extern MessageIdentifier kEnterTrigger2D;
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kExitTrigger2D;
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kStayTrigger2D;
extern MessageIdentifier kWillRenderObject;
extern MessageIdentifier kRecreateRigidBodyDependencies2D;
extern MessageIdentifier kSetLightmapIndex;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kDestroyedComponentNotification;

// Change-mask bits of the "OnTransformChanged" message.
enum TransformChangeMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentingChanged = 32,
    kPositionRotationScaleChanged = kPositionChanged | kRotationChanged | kScaleChanged
};
