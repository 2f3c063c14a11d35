/*
 * Checks the message registry and the handler tables that are built from it for each class. The
 * first two tests look at the registry itself: ids, names, parameter kinds, options, and what is
 * reported when two declarations of a message disagree. The table test uses a fixture whose
 * RegisterHandlers override supplies handlers for a few classes, then asks which classes support
 * which messages and sends some to a real object. The two handlers append a word to the shared
 * list s_Calls, so the order of the words shows which handler ran for which message.
 */
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"

namespace gotest
{
namespace
{
// The numbered messages in id order, typed from the message table.
const char* const kExpectedNames[] = {
    "ForceRecreateCollider", "OnAnimatorIK", "OnAnimatorMove", "OnAnimatorMoveBuiltin", "OnApplicationFocus",
    "OnApplicationPause", "OnApplicationQuit", "OnBecameInvisible", "OnBecameVisible", "OnCollisionEnter",
    "OnCollisionEnter2D", "OnCollisionExit", "OnCollisionExit2D", "OnCollisionStay", "OnCollisionStay2D",
    "OnConnectedToServer", "OnControllerColliderHit", "OnDidAddComponent", "OnDidModifyAnimatorController",
    "OnDidModifyAvatar", "OnDidModifyMesh", "OnDidModifyMeshBounds", "OnDidModifyMeshDelete",
    "OnDidModifyMeshValidity", "OnDidModifyMotion", "OnDidVelocityChange", "OnDisconnectedFromMasterServer",
    "OnDisconnectedFromServer", "OnFailedToConnect", "OnFailedToConnectToMasterServer", "OnJointBreak",
    "OnLayersChanged", "OnLevelWasLoaded", "OnMasterServerEvent", "OnParticleCollision", "OnPlayerConnected",
    "OnPlayerDisconnected", "OnPostRender", "OnPreCull", "OnPreRender", "OnRectTransformDimensionsChange",
    "OnRectTransformRemoved", "OnServerInitialized", "OnTerrainChanged", "OnTransformChanged", "OnTriggerEnter",
    "OnTriggerEnter2D", "OnTriggerExit", "OnTriggerExit2D", "OnTriggerStay", "OnTriggerStay2D",
    "OnWillRenderObject", "RecreateRigidBodyDependencies2D", "SetLightmapIndex", "ShiftLightmapIndex"};

// Lives for the whole program and nothing resets it between tests, so a test has to clear it
// before sending.
std::vector<std::string> s_Calls;
void Handler(Object*, int, MessageData&) { s_Calls.push_back("base"); }
void GeneralHandler(Object*, int, MessageData&) { s_Calls.push_back("own"); }
bool CanHandle(Object*, int messageID, MessageData&)
{
    // Accepts a single message, so a class can have a table entry for a message that this callback
    // still refuses.
    return messageID == kLevelWasLoaded.messageID;
}
} // namespace

TEST_F(GameObjectTest, MessagesAreNumberedByNameWithTheTableIds)
{
    const MessageHandler& registry = GetMessageHandler();
    // An assertion rather than an expectation: with another count the loop below could index past
    // kExpectedNames or the registry.
    ASSERT_EQ(registry.GetMessageCount(), 55);
    // The array position is the expected id. A message added in the middle of the order moves all
    // later ids, and the literal ids below (17, 31, 44, 54) have to move with it.
    for (int id = 0; id < 55; ++id)
        EXPECT_STREQ(registry.GetMessageName(id), kExpectedNames[id]) << id;
    EXPECT_EQ(kForceRecreateCollider.messageID, 0);
    EXPECT_EQ(kDidAddComponent.messageID, 17);
    EXPECT_EQ(kLayersChanged.messageID, 31);
    EXPECT_EQ(kTransformChanged.messageID, 44);
    EXPECT_EQ(kShiftLightmapIndex.messageID, 54);
    EXPECT_EQ(registry.GetMessageParameterKind(44), 100000);
    EXPECT_EQ(registry.GetMessageIdentifier(26).options, 1);
    EXPECT_STREQ(registry.GetMessageIdentifier(26).scriptParameterType, "NetworkDisconnection");
    // "OnDestroyedComponent" stays out of the table.
    EXPECT_EQ(kDestroyedComponentNotification.messageID, -1);
    EXPECT_EQ(registry.MessageNameToID("OnDestroyedComponent"), -1);
    // 55 messages x 236 classes.
    EXPECT_EQ(registry.GetClassCount(), 236);
}

TEST_F(GameObjectTest, ConflictingDeclarationsAreReportedAndTheFirstIsKept)
{
    // Constructing an identifier is what declares it; nothing hands these two to
    // CreateMessageHandler, so they must exist before it runs. This one disagrees with the first
    // declaration in its parameter kind, the next one in its options.
    MessageIdentifier second("OnJointBreak", MessageIdentifier::kSendToScripts, kMessageInt);
    MessageIdentifier third("OnLayersChanged", MessageIdentifier::kSendToScripts);
    CreateMessageHandler();
    EXPECT_EQ(CapturedLog::Count("There are conflicting definitions of the message: OnJointBreak. The parameter of "
                                 "one message has to be the same across all definitions of that message."),
              1u);
    EXPECT_EQ(CapturedLog::Count("There are conflicting options of the message: OnLayersChanged"), 1u);
    // Two reports in total: each declaration differs in one respect and is reported for that one
    // alone.
    EXPECT_EQ(CapturedLog::Messages().size(), 2u);
    // A rejected declaration still gets the id of the message it names, so it can be used like the
    // first.
    EXPECT_EQ(second.messageID, kJointBreak.messageID);
    EXPECT_EQ(GetMessageHandler().GetMessageParameterKind(kJointBreak.messageID), kMessageFloat);
    EXPECT_EQ(GetMessageHandler().GetMessageIdentifier(third.messageID).options, 0);
}

// Handler tables: built from a fresh registry with the registrations of
// each case.
class MessageTableTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override
    {
        // Renderer (25) handles "OnLayersChanged"; MeshRenderer (23) derives from it.
        RegisterMessageHandler(25, kLayersChanged, Handler, 0);
        RegisterMessageHandler(25, kBecameVisible, Handler, 0);
        // Class 23 would inherit the handler of class 25 for this message. The two log different
        // words, so a sent message shows which one was used.
        RegisterMessageHandler(23, kBecameVisible, GeneralHandler, 0);
        // MonoBehaviour (114): only a general handler.
        RegisterAllMessagesHandler(114, GeneralHandler, CanHandle);
        // A handler whose kind differs from the message's (none).
        RegisterMessageHandler(33, kDidModifyMesh, Handler, 43);
    }
};

TEST_F(MessageTableTest, HandlersPropagateToDerivedClassesAndBuildTheBitTable)
{
    const MessageHandler& registry = GetMessageHandler();
    EXPECT_TRUE(registry.HasMessageCallback(25, kLayersChanged.messageID));
    EXPECT_TRUE(registry.HasMessageCallback(23, kLayersChanged.messageID));   // inherited
    EXPECT_FALSE(registry.HasMessageCallback(2, kLayersChanged.messageID));   // not upward
    EXPECT_FALSE(registry.HasMessageCallback(65, kLayersChanged.messageID));  // unrelated
    // The derived class's own handler replaces the base's for it only.
    Object* renderer = Object::Produce(ClassID::MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault);
    s_Calls.clear();
    MessageData data;
    SendMessageToObject(renderer, kBecameVisible, data);
    SendMessageToObject(renderer, kLayersChanged, data);
    SendMessageToObject(renderer, kTransformChanged, data);
    // Three messages but two entries: class 23 runs its own handler for kBecameVisible, the
    // inherited one for kLayersChanged, and has none for kTransformChanged, which is dropped
    // without an effect.
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"own", "base"}));

    // General handler: every message with option bit 0 and nothing else.
    EXPECT_TRUE(registry.HasMessageCallback(114, kLevelWasLoaded.messageID));
    // The table entry does not depend on CanHandle, which would refuse this message.
    EXPECT_TRUE(registry.HasMessageCallback(114, kEnterContact.messageID));
    EXPECT_FALSE(registry.HasMessageCallback(114, kTransformChanged.messageID));
    EXPECT_FALSE(registry.HasMessageCallback(114, kLayersChanged.messageID));
    // Its can-handle callback decides WillHandleMessage.
    EXPECT_TRUE(registry.WillHandleMessage(nullptr, 114, kLevelWasLoaded.messageID));
    // The null object is enough here because CanHandle looks at the message id alone.
    EXPECT_FALSE(registry.WillHandleMessage(nullptr, 114, kApplicationQuit.messageID));

    // A wrong parameter kind: reported, and the class does not support it.
    EXPECT_FALSE(registry.HasMessageCallback(33, kDidModifyMesh.messageID));
    // 43 is the kind given when class 33 registered its handler, 0 the kind of the message itself.
    EXPECT_EQ(CapturedLog::Count("The message: OnDidModifyMesh in the class with classID: 33 uses a parameter type "
                                 "that is different from the message's parameter type: 43 != 0."),
              1u);
    // The table's bit layout: message id x class count + class id.
    EXPECT_EQ(registry.HasMessageCallback(236, 0), false);
}
} // namespace gotest
