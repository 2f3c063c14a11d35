// Checked destruction of components and hierarchies, game-object queries and
// broadcasts.

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"

namespace gotest
{
namespace
{
// Destroys components, game objects and hierarchies through the checked calls, then queries what
// is left by tag, class, parent chain and path. Callbacks and recorder components write to one
// shared event list, which is cleared after set-up so that it holds only the operation under test.
// Some tests hook the recorder's static handlers to destroy or deactivate objects in the middle of
// an operation. Instance ids are saved before destruction, because the pointers cannot be used
// afterwards.
typedef UtilityTest DestructionTest;

// Notes the moment an object is freed and ignores other events. A component's name is that of its
// game object, so the class is appended: "free:A" is the game object, "free:A.Transform" its
// component.
void RecordDestruction(void*, Object* sender, int code)
{
    if (code != kWillDestroyEvent)
        return;
    if (sender->IsDerivedFrom(GameObject::kClassID))
        Events().push_back(std::string("free:") + sender->GetName());
    else
        Events().push_back(Format("free:%s.%s", sender->GetName(), sender->GetClassName().c_str()));
}

// Registers on the game object and on the components it has now. It does not go down to children,
// and components added later are missed, so call it for each object once it is complete.
void Watch(GameObject& go)
{
    go.AddEvent(RecordDestruction, nullptr);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        go.GetComponentPtrAtIndex(i)->AddEvent(RecordDestruction, nullptr);
}

TEST_F(DestructionTest, HierarchyIsAnnouncedFirstThenFreedChildrenFirst)
{
    GameObject* root = CreateGameObject("Root", "MeshFilter", nullptr);
    GameObject* a = MakeChild("A", *root);
    GameObject* b = MakeChild("B", *root);
    AddComponentByName(*a, "MeshFilter");
    AddComponentByName(*b, "MeshFilter");
    for (GameObject* go : {root, a, b})
        Watch(*go);
    Events().clear();
    // Read while the objects still exist; after the call only the ids may be used to ask for them.
    const int ids[] = {root->GetInstanceID(), a->GetInstanceID(), b->GetInstanceID()};

    DestroyObjectChecked(root);

    // Three deactivations, three announcements and nine frees. Each game object is freed after its
    // own components, and Root last of all.
    const std::vector<std::string> expected = {
        // Deactivate (3) through the activation pass (children first), then
        // the announcement pre-order, before anything is freed.
        "A:deactivate3", "B:deactivate3", "Root:deactivate3", "Root:willDestroy", "A:willDestroy", "B:willDestroy",
        "free:A.Transform", "free:A.MeshFilter", "free:A", "free:B.Transform", "free:B.MeshFilter", "free:B",
        "free:Root.Transform", "free:Root.MeshFilter", "free:Root"};
    EXPECT_EQ(Events(), expected);
    for (int id : ids)
        EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
}

TEST_F(DestructionTest, AChildLeavesItsParentAndBatchesFreeEachObjectOnce)
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    GameObject* child = MakeChild("Child", *root);
    MakeChild("Grandchild", *child);
    DestroyObjectChecked(child);
    // The parent must drop its link to the destroyed child and otherwise stay as it was.
    EXPECT_EQ(root->QueryTransform()->GetChildCount(), 0);
    EXPECT_TRUE(root->IsActive());

    // Ids listed twice, and ids of no object, in one batch.
    Object* a = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    // The first and last entries are the same id, and 12345 belongs to no object. Both must be
    // passed over without stopping the batch.
    const int ids[] = {a->GetInstanceID(), 12345, b->GetInstanceID(), a->GetInstanceID()};
    const int aID = ids[0], bID = ids[2];
    DestroyObjectsByInstanceID(ids, 4);
    EXPECT_EQ(Object::FindByInstanceID(aID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(bID), nullptr);
}

TEST_F(DestructionTest, DependenciesTransformsAndForbiddenStates)
{
    // Only HingeJoint is named; the Transform and the Rigidbody come in as its requirements.
    GameObject* go = CreateGameObject("Door", "HingeJoint", nullptr);
    Component* body = go->QueryComponentByClassID(ID("Rigidbody"));
    const int bodyID = body->GetInstanceID();

    DestroyObjectChecked(body);
    EXPECT_EQ(CapturedLog::Count("Can't remove Rigidbody because HingeJoint depends on it"), 1u);
    EXPECT_EQ(Object::FindByInstanceID(bodyID), body);

    // Passing true does not lift the ban on destroying a Transform, though it does lift the
    // dependency rule further down.
    DestroyObjectChecked(go->QueryTransform(), true);
    EXPECT_EQ(CapturedLog::Count("Can't destroy Transform component of 'Door'. If you want to destroy the game object, "
                                 "please call 'Destroy' on the game object instead. Destroying the transform component "
                                 "is not allowed."),
              1u);

    // While this is set even a call with true is refused. Components and game objects have
    // different messages, so both are tried.
    SetImmediateDestroyForbidden(true);
    DestroyObjectChecked(body, true);
    DestroyObjectChecked(go);
    EXPECT_EQ(CapturedLog::Count("Destroying components immediately is not permitted during physics trigger/contact, "
                                 "animation event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    EXPECT_EQ(CapturedLog::Count("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                                 "animation event callbacks or OnValidate. You must use Destroy instead."),
              1u);
    // The switch stays on until it is turned off, and the destruction below would be refused too.
    SetImmediateDestroyForbidden(false);
    EXPECT_EQ(ComponentNames(*go), (std::vector<std::string> {"Transform", "Rigidbody", "HingeJoint"}));

    // The same body was refused at first because of the joint. With true it goes, and the
    // HingeJoint stays behind without it.
    DestroyObjectChecked(body, true);
    EXPECT_EQ(Object::FindByInstanceID(bodyID), nullptr);
    EXPECT_EQ(ComponentNames(*go), (std::vector<std::string> {"Transform", "HingeJoint"}));

    Object* bundle = Object::Produce(ClassID::AssetBundle, 0, kMemBaseObject, kCreateObjectDefault);
    DestroyObjectChecked(bundle);
    EXPECT_EQ(CapturedLog::Count("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                                 "destroy an asset bundle."),
              1u);
    EXPECT_EQ(Object::FindByInstanceID(bundle->GetInstanceID()), bundle);
}

TEST_F(DestructionTest, DestroyingAgainFromTheAnnouncementIsRefused)
{
    GameObject* go = CreateGameObject("Once", "MeshFilter", nullptr);
    const int id = go->GetInstanceID();
    int calls = 0;
    // Runs in the middle of the outer destruction, when the game object is announced but not yet
    // freed. The handler captures locals by reference, so it must not be called after the test
    // returns.
    RecorderComponent::s_OnWillBeDestroyed = [&](RecorderComponent& self) {
        ++calls;
        DestroyObjectChecked(self.GetGameObjectPtr());
        DestroyObjectChecked(&self);
    };
    DestroyObjectChecked(go);
    // The nested calls must not announce the object again, or this handler would call itself
    // without end.
    EXPECT_EQ(calls, 1);
    // Two refusals, one for the game object and one for the component; the outer call still
    // finishes the job.
    EXPECT_EQ(CapturedLog::Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                                 "OnDisable or OnDestroy."),
              2u);
    EXPECT_EQ(Object::FindByInstanceID(id), nullptr);
}

TEST_F(DestructionTest, BroadcastSurvivesHandlersThatDestroyAndDeactivate)
{
    std::vector<GameObject*> gos;
    for (const char* name : {"G0", "G1", "G2", "G3"})
        gos.push_back(CreateGameObject(name, "MeshFilter", nullptr));
    GameObject* inactive = CreateGameObject("Off", "MeshFilter", nullptr);
    inactive->SetActive(false);
    // G0's handler destroys G1 and deactivates G2; ids ascend in creation order
    // (run-time ids count downwards, so the last made comes first).
    GameObject* first = gos[3];
    // G3 is reached first. It destroys G2 and deactivates G1 before their turns come, so of the
    // four only G3 and G0 receive the message.
    RecorderComponent::s_OnMessage = [&](RecorderComponent& self) {
        if (self.GetGameObjectPtr() == first)
        {
            DestroyObjectChecked(gos[2]);
            gos[1]->SetActive(false);
            // An object made during the broadcast gets no message either.
            CreateGameObject("Late", "MeshFilter", nullptr);
        }
    };
    Events().clear();
    MessageData data;
    SendMessageToAllActiveGameObjects(kApplicationQuit, data);
    std::vector<std::string> received;
    // The handler's own destruction and deactivation may write to the same list, so only the quit
    // messages are picked out.
    for (const std::string& event : Events())
        if (event.find(":OnApplicationQuit") != std::string::npos)
            received.push_back(event);
    EXPECT_EQ(received, (std::vector<std::string> {"G3:OnApplicationQuit", "G0:OnApplicationQuit"}));
}

typedef UtilityTest QueryTest;

TEST_F(QueryTest, TagsAndTheMainCamera)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    GameObject* off = CreateGameObject("Off", "Camera", nullptr);
    off->SetTag(5);
    GameObject* disabled = CreateGameObject("Disabled", "Camera", nullptr);
    disabled->SetTag(5);
    GameObject* main = CreateGameObject("Main", "Camera", nullptr);
    main->SetTag(5);
    off->SetActive(false);
    // Switches off the camera component only; its game object stays active, which separates the
    // two lookups below.
    static_cast<Behaviour*>(disabled->QueryComponentByClassID(20))->SetEnabled(false);

    // Off fails because its game object is inactive and Disabled because its camera is, which
    // leaves Main.
    EXPECT_EQ(FindMainCamera(), main->QueryComponentByClassID(20));
    // The tag lookup looks at the game object and not at its components, so Disabled counts here
    // and, made before Main, is the first match.
    EXPECT_EQ(FindGameObjectWithTag(5), disabled);
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(5, tagged);
    EXPECT_EQ(tagged, (std::vector<GameObject*> {disabled, main}));
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
}

TEST_F(QueryTest, GatheringOverHierarchiesAndLookupsByName)
{
    // The tree is Root with the children Off and Second, and Below under Off.
    GameObject* root = CreateGameObject("Root", "MeshFilter", nullptr);
    GameObject* off = MakeChild("Off", *root);
    GameObject* below = MakeChild("Below", *off);
    GameObject* second = MakeChild("Second", *root);
    for (GameObject* go : {off, below, second})
        AddComponentByName(*go, "MeshFilter");
    off->SetActive(false);

    auto owners = [](const std::vector<Component*>& components) {
        std::vector<std::string> names;
        for (Component* c : components)
            names.push_back(c->GetGameObject().GetName());
        return names;
    };
    std::vector<Component*> found;
    // Inactive objects are included, and a child's subtree comes before the next sibling.
    GetComponentsInChildren(*root, 33, found);
    EXPECT_EQ(owners(found), (std::vector<std::string> {"Root", "Off", "Below", "Second"}));
    found.clear();
    // With false, Below is left out too: it was never switched off itself, but its parent is
    // inactive.
    GetComponentsInChildrenFiltered(*root, false, 33, found);
    EXPECT_EQ(owners(found), (std::vector<std::string> {"Root", "Second"}));
    found.clear();
    // Root holds just a Transform and a MeshFilter at this point, and id 2 matches both, so
    // derived classes count.
    GetComponents(found, *root, 2);
    EXPECT_EQ(found.size(), 2u);

    // The search starts at the object itself and does not mind that it is inactive.
    EXPECT_EQ(GetComponentInParents(*below, 33), below->QueryComponentByClassID(33));
    EXPECT_EQ(GetComponentInParentsExact(*below, 4), below->QueryTransform());
    AddComponentByName(*root, "Light");
    // Neither Below nor Off has a Behaviour, so the search climbs to Root and accepts Light as a
    // derived class. The exact form finds nothing there.
    EXPECT_EQ(GetComponentInParents(*below, ID("Behaviour")), root->QueryComponentByClassID(ID("Light")));
    EXPECT_EQ(GetComponentInParentsExact(*below, ID("Behaviour")), nullptr);

    // A path lookup answers with the Transform, not the game object.
    EXPECT_EQ(FindGameObjectByPath("Root"), root->QueryTransform());
    EXPECT_EQ(FindGameObjectByPath("Root/Second"), second->QueryTransform());
    EXPECT_EQ(GetObjectDisplayName(root->QueryComponentByClassID(ID("Light"))), "Root (KavioEngine.Light)");
    EXPECT_EQ(GetObjectDisplayName(nullptr), "null");
}
} // namespace
} // namespace gotest
