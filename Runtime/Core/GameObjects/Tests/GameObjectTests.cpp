#include <cstdlib>
#include <memory>

#include "PlatformLayers/Linux/SystemInfo.h"
#include "PlatformLayers/Linux/TerminationSignals.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Core/GameObjects/ComponentRequirements.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace gotest
{
TEST_F(GameObjectTest, MessagesReachOnlyComponentsWhoseClassHandlesThem)
{
    GameObject* go = MakeGameObject("A");
    MeshFilterProbe* filter = AddProbe<MeshFilterProbe>(*go);
    AddProbe<MeshRendererProbe>(*go);
    AddProbe<BoxColliderProbe>(*go);
    // An entry of a class without a handler for the message, stored lazily:
    // delivery must neither resolve it nor call it.
    go->AddComponentInternal(AddProbe<MeshFilterProbe>(*MakeGameObject("Other")));
    Events().clear();

    MessageData data;
    go->SendMessageToComponents(kLayersChanged, data);
    EXPECT_EQ(Events(), (std::vector<std::string> {"A.MeshRenderer:OnLayersChanged(0)", "A.BoxCollider:OnLayersChanged(0)"}));
    EXPECT_TRUE(go->WillHandleMessage(kLayersChanged));
    EXPECT_FALSE(go->WillHandleMessage(kBecameVisible));
    (void)filter;
}

TEST_F(GameObjectTest, UnsupportedEntriesAreNotResolvedDuringDelivery)
{
    GameObject* go = MakeGameObject("A");
    AddProbe<MeshRendererProbe>(*go);
    AddProbe<MeshFilterProbe>(*go);
    MakeEntriesLazy(*go);
    Events().clear();
    MessageData data;
    go->SendMessageToComponents(kLayersChanged, data);
    EXPECT_EQ(Events(), (std::vector<std::string> {"A.MeshRenderer:OnLayersChanged(0)"}));
    EXPECT_FALSE(go->GetComponentPairAtIndex(0).component.IsResolved()); // the transform
    EXPECT_TRUE(go->GetComponentPairAtIndex(1).component.IsResolved());  // the renderer
    EXPECT_FALSE(go->GetComponentPairAtIndex(2).component.IsResolved()); // the filter
    EXPECT_EQ(go->CountDerivedComponents(25), 1);
    EXPECT_FALSE(go->GetComponentPairAtIndex(2).component.IsResolved());
}

TEST_F(GameObjectTest, ComponentAddedByAHandlerReceivesTheSameMessage)
{
    GameObject* go = MakeGameObject("A");
    AddProbe<MeshRendererProbe>(*go);
    int added = 0;
    MeshRendererProbe::s_OnMessage = [&](MeshRendererProbe& self, int messageID) {
        if (messageID == kLayersChanged.messageID && added++ == 0)
            AddProbe<BoxColliderProbe>(self.GetGameObject());
    };
    Events().clear();
    MessageData data;
    go->SendMessageToComponents(kLayersChanged, data);
    EXPECT_EQ(Events(), (std::vector<std::string> {"A.MeshRenderer:OnLayersChanged(0)", "A.BoxCollider:awake8",
                                                    "A.BoxCollider:OnLayersChanged(0)"}));
}

// A handler that destroys a component or the whole game object while the
// message is being delivered: later entries shift down, and nothing freed is
// touched again (ASan shows the difference).
TEST_F(GameObjectTest, DeliveryOutlivesAHandlerThatDestroysComponentsOrItsGameObject)
{
    enum Victim { kItself, kTheNext, kTheGameObject };
    struct Case
    {
        const char* what;
        Victim victim;
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        // The renderer's own entry goes: the collider moves to its index and is skipped.
        {"itself", kItself, {"A.MeshRenderer:OnLayersChanged(0)", "A.MeshRenderer:OnLayersChanged(0)"}},
        {"the next", kTheNext, {"A.MeshRenderer:OnLayersChanged(0)", "A.MeshRenderer:OnLayersChanged(0)"}},
        {"the game object", kTheGameObject, {"A.MeshRenderer:OnLayersChanged(0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = MakeGameObject("A");
        MeshRendererProbe* first = AddProbe<MeshRendererProbe>(*go);
        BoxColliderProbe* next = AddProbe<BoxColliderProbe>(*go);
        AddProbe<MeshRendererProbe>(*go);
        const int goID = go->GetInstanceID();
        GameObject* replacement = nullptr;
        bool done = false;
        MeshRendererProbe::s_OnMessage = [&](MeshRendererProbe& self, int) {
            if (done || &self != first)
                return;
            done = true;
            if (c.victim == kItself)
                DestroyObjectChecked(first);
            else if (c.victim == kTheNext)
                DestroyObjectChecked(next);
            else
            {
                DestroyObjectChecked(go);
                // A new game object of the same shape, likely in the freed
                // block: a walk that read the freed list would reach it.
                replacement = MakeGameObject("B");
                for (int i = 0; i < 3; ++i)
                    AddProbe<MeshRendererProbe>(*replacement);
            }
        };
        Events().clear();
        MessageData data;
        go->SendMessageToComponents(kLayersChanged, data);
        std::vector<std::string> delivered;
        for (const std::string& event : Events())
            if (event.find(":OnLayersChanged") != std::string::npos)
                delivered.push_back(event);
        EXPECT_EQ(delivered, c.delivered);
        if (c.victim == kTheGameObject)
        {
            EXPECT_EQ(Object::FindByInstanceID(goID), nullptr);
            DestroyObjectChecked(replacement);
        }
        else
            DestroyObjectChecked(go);
        MeshRendererProbe::s_OnMessage = nullptr;
    }
}

TEST_F(GameObjectTest, AddComponentSendsDidAddAndAwakensByActivity)
{
    GameObject* active = MakeGameObject("On");
    GameObject* inactive = MakeGameObject("Off", false);
    AddProbe<MeshFilterProbe>(*active);
    Events().clear();
    MeshRendererProbe* renderer = AddProbe<MeshRendererProbe>(*active);
    AddProbe<MeshRendererProbe>(*inactive);
    EXPECT_EQ(Events(), (std::vector<std::string> {"On.MeshRenderer:awake8",
                                                    Format("On.MeshFilter:OnDidAddComponent(%d)", int(intptr_t(renderer))),
                                                    "Off.MeshRenderer:awake0"}));
    // The renderer handles "OnTransformChanged": the transform now notifies.
    EXPECT_TRUE(TransformOf(*active).GetNotifyFlag());
    EXPECT_EQ(active->GetMessageMask(), 8u);
    active->RemoveComponentAtIndex(active->GetComponentIndex(renderer));
    EXPECT_EQ(renderer->GetGameObjectPtr(), nullptr);
    EXPECT_FALSE(TransformOf(*active).GetNotifyFlag());
}

TEST_F(GameObjectTest, SetLayerRefusesLayersAbove31)
{
    GameObject* go = MakeGameObject("A");
    AddProbe<BoxColliderProbe>(*go);
    Events().clear();
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(Events(), (std::vector<std::string> {"A.BoxCollider:OnLayersChanged(0)"}));
    go->SetLayer(32);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(CapturedLog::Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"),
              1u);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(GameObjectTest, ActivatingTheParentAwakensTheChildsComponents)
{
    GameObject* parent = MakeGameObject("P", false);
    GameObject* child = MakeGameObject("C", true, &TransformOf(*parent));
    AddProbe<MeshFilterProbe>(*child);
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());

    Events().clear();
    parent->SetActive(true);
    EXPECT_TRUE(child->IsActive());
    // Awake mode 8, child components queued before the parent's.
    EXPECT_EQ(Events(), (std::vector<std::string> {"C.MeshFilter:awake8"}));
    EXPECT_TRUE(child->GetActiveGONode().IsInList());

    // Already active: nothing happens.
    Events().clear();
    parent->SetActive(true);
    EXPECT_TRUE(Events().empty());

    // Deactivating the parent deactivates the child's components with mode 0.
    parent->SetActive(false);
    EXPECT_EQ(Events(), (std::vector<std::string> {"C.MeshFilter:deactivate0"}));
    EXPECT_FALSE(child->GetActiveGONode().IsInList());

    // Inactive only through its parent: the own flag is cleared, no Deactivate.
    Events().clear();
    child->SetActive(false);
    EXPECT_FALSE(child->IsSelfActive());
    EXPECT_TRUE(Events().empty());
}

TEST_F(GameObjectTest, ReentrantActivationIsReportedAndThePassCompletes)
{
    GameObject* go = MakeGameObject("A");
    AddProbe<MeshFilterProbe>(*go);
    AddProbe<BoxColliderProbe>(*go);
    MeshFilterProbe::s_OnDeactivate = [](MeshFilterProbe& self) { self.GetGameObject().SetActive(true); };
    Events().clear();
    go->SetActive(false);
    EXPECT_EQ(CapturedLog::Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_EQ(Events(), (std::vector<std::string> {"A.MeshFilter:deactivate0", "A.BoxCollider:deactivate0"}));
    EXPECT_FALSE(go->IsActivating());
}

TEST_F(GameObjectTest, PersistentGameObjectsAreNeverActive)
{
    GameObject* go = MakeGameObject("Asset", false);
    go->SetPersistent(true);
    go->SetActive(true);
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectTest, TagChangesMoveBetweenTheActiveLists)
{
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    b->SetTag(5);
    Kavio::GameObjectManager& manager = GetGameObjectManager();
    a->SetTag(6);
    ASSERT_FALSE(manager.m_TaggedNodes.empty());
    EXPECT_EQ(manager.m_TaggedNodes.front().owner, b);
    EXPECT_EQ(manager.m_TaggedNodes.back().owner, a);
    EXPECT_TRUE(manager.m_ActiveNodes.empty());
}

// Deep hierarchies are walked without recursion: a 100,000-level chain is
// activated, queried, moved and notified.
TEST_F(GameObjectTest, DeepHierarchyIsWalkedWithoutRecursion)
{
    const int depth = 100000;
    GameObject* root = MakeGameObject("Root", false);
    Transform* parent = &TransformOf(*root);
    std::vector<GameObject*> chain;
    for (int i = 0; i < depth; ++i)
    {
        GameObject* go = MakeGameObject("N");
        Transform& t = TransformOf(*go);
        t.SetLocalPosition(Vector3f(1, 0, 0));
        // Linked directly (SetParent would walk the chain for every link).
        t.SetParentInstanceIDInternal(parent->GetInstanceID());
        parent->GetChildrenInternal().push_back(LazyPtr<Transform>(&t));
        chain.push_back(go);
        parent = &t;
    }
    AddProbe<RigidbodyProbe>(*chain.back());
    root->SetActive(true);
    EXPECT_TRUE(chain.back()->IsActive());
    Matrix4x4f world;
    TransformOf(*chain.back()).GetWorldMatrix(world);
    EXPECT_FLOAT_EQ(world[12], float(depth));
    EXPECT_FLOAT_EQ(TransformOf(*chain.back()).GetPosition().x, float(depth));
    Events().clear();
    TransformOf(*root).SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(Events(), (std::vector<std::string> {"N.Rigidbody:OnTransformChanged(1)"}));
    const Vector3f local = TransformOf(*chain.back()).InverseTransformPoint(Vector3f(float(depth) + 1.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(local.x, 1.0f);
    EXPECT_FLOAT_EQ(local.y, 0.0f);
    root->SetActive(false);
    EXPECT_FALSE(chain.back()->IsActive());
}

TEST_F(GameObjectTest, CheckConsistencyRepairsTheComponentList)
{
    // An entry that can neither be found nor loaded, a second transform and
    // a component owned by another game object.
    GameObject* go = MakeGameObject("A", false);
    GameObject* other = MakeGameObject("B", false);
    MeshFilterProbe* foreign = AddProbe<MeshFilterProbe>(*other);
    Transform* extra = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    extra->Reset();
    go->AddComponentInternal(extra);
    go->AddComponentInternal(foreign);
    foreign->SetGameObjectInternal(other);
    // An entry read from a file whose object does not exist.
    MeshRendererProbe* gone = AddProbe<MeshRendererProbe>(*go);
    MakeEntriesLazy(*go);
    Object::DestroyByInstanceID(gone->GetInstanceID());
    CapturedLog::Messages().clear();
    go->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("Component MeshRenderer could not be loaded when loading game object. Cleaning up!"),
              1u);
    EXPECT_EQ(CapturedLog::Count("Failed to load component (MeshFilter)! Removing it!"), 1u);
    EXPECT_EQ(CapturedLog::Count("Object has multiple transform components. Created dummy GameObject and added "
                                 "transform to it!"),
              1u);
    EXPECT_EQ(go->GetComponentCount(), 1);
    ASSERT_NE(extra->GetGameObjectPtr(), nullptr);
    EXPECT_STREQ(extra->GetGameObjectPtr()->GetName(), "!! ORPHAN TRANSFORM !!");
    EXPECT_EQ(foreign->GetHideFlags(), 13);

    // Without a transform: one is added.
    go->RemoveComponentAtIndex(0);
    go->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("Transform component could not be found on game object. Adding one!"), 1u);
    EXPECT_NE(go->QueryTransform(), nullptr);
}

// Damaged data: an entry stored under the transform's class id whose object is
// of another class is not a transform (neither the one kept nor a second one
// to re-parent). A missing transform is added as AddComponentUnchecked adds
// one: label "BaseObject", reset after attaching, awakened with mode 4.
TEST_F(GameObjectTest, CheckConsistencyTakesOnlyRealTransformsForTransforms)
{
    auto mislabel = [](GameObject& go, int index) {
        const_cast<Kavio::ComponentPair&>(go.GetComponentPairAtIndex(index)).classID = Transform::kClassID;
    };
    GameObject* go = MakeGameObject("A", false);
    MeshFilterProbe* filter = AddProbe<MeshFilterProbe>(*go);
    mislabel(*go, 1);
    go->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("Object has multiple transform components. Created dummy GameObject and added "
                                 "transform to it!"),
              0u);
    EXPECT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(filter->GetGameObjectPtr(), go);

    // Only the mislabelled entry: the game object has no transform.
    GameObject* bare = static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemDefault, kCreateObjectDefault));
    bare->Reset();
    bare->SetName("B");
    AddProbe<MeshFilterProbe>(*bare);
    AddProbe<RigidbodyProbe>(*bare); // handles "OnTransformChanged"
    mislabel(*bare, 0);
    CapturedLog::Messages().clear();
    Events().clear();
    bare->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("Transform component could not be found on game object. Adding one!"), 1u);
    Transform* added = bare->QueryTransform();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetMemoryLabel(), kMemBaseObject);
    std::vector<std::string> told;
    for (const std::string& e : Events())
        if (e.find("OnTransformChanged") != std::string::npos)
            told.push_back(e);
    // The reset after attaching (43), then the awakening with mode 4 (11).
    EXPECT_EQ(told, (std::vector<std::string> {"B.Rigidbody:OnTransformChanged(43)",
                                                "B.Rigidbody:OnTransformChanged(11)"}));
}

TEST_F(GameObjectTest, HierarchyChangesAreRefusedWhileTheParentActivates)
{
    GameObject* parent = MakeGameObject("P");
    GameObject* child = MakeGameObject("C", true, &TransformOf(*parent));
    AddProbe<MeshFilterProbe>(*child);
    bool refused = false;
    MeshFilterProbe::s_OnDeactivate = [&](MeshFilterProbe& self) {
        refused = !TransformOf(self.GetGameObject()).SetParent(nullptr);
    };
    parent->SetActive(false);
    EXPECT_TRUE(refused);
    EXPECT_EQ(CapturedLog::Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u);
    EXPECT_EQ(TransformOf(*child).GetParent(), &TransformOf(*parent));
}

TEST_F(GameObjectTest, ComponentCheckConsistencyRejoinsItsGameObject)
{
    GameObject* go = MakeGameObject("A");
    MeshFilterProbe* filter = static_cast<MeshFilterProbe*>(Object::Produce(ClassID::MeshFilter, 0, kMemBaseObject, kCreateObjectDefault));
    filter->SetGameObjectInternal(go);
    filter->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("CheckConsistency: GameObject does not reference component MeshFilter. Fixing."), 1u);
    EXPECT_EQ(go->GetComponentIndex(filter), 1);
    EXPECT_STREQ(filter->GetName(), "A");
}

TEST_F(GameObjectTest, TableComponentClassesWithoutOwnersAreComponentShaped)
{
    // Camera (20) is a Behaviour in the table, BoxCollider's sibling
    // MeshCollider (64) a plain component.
    Object* camera = Object::Produce(ClassID::Camera, 0, kMemBaseObject, kCreateObjectDefault);
    Object* collider = Object::Produce(ClassID::MeshCollider, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(collider, nullptr);
    EXPECT_NE(dynamic_cast<Behaviour*>(camera), nullptr);
    EXPECT_NE(dynamic_cast<Kavio::Component*>(collider), nullptr);
    EXPECT_EQ(collider->GetClassID(), 64);
    GameObject* go = MakeGameObject("A");
    go->AddComponentInternal(static_cast<Kavio::Component*>(camera));
    EXPECT_TRUE(static_cast<Behaviour*>(camera)->IsAddedToManager());
    EXPECT_EQ(go->QueryComponentByClassID(8), camera);
    EXPECT_EQ(Object::ClassIDToClassInfo(8)->isAbstract, true);
}
// A stored class id that does not match the component (a damaged file) must
// not hand the component to code of another class.
TEST_F(GameObjectTest, StoredClassIDsThatLieAreNotTrusted)
{
    GameObject* holder = MakeGameObject("Holder", false);
    MeshFilterProbe* filter = AddProbe<MeshFilterProbe>(*holder);
    // count 2, (class 4, filter), (class 23, filter), layer 0, empty name,
    // tag 0, active 0.
    std::vector<UInt8> bytes;
    auto word = [&bytes](int32_t v) {
        const UInt8* p = reinterpret_cast<const UInt8*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    };
    word(2);
    word(4);
    word(filter->GetInstanceID());
    word(0);
    word(23);
    word(filter->GetInstanceID());
    word(0);
    word(0);
    word(0);
    word(0);
    GameObject* go = static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    ReadFromBytes<false>(bytes, *go);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), 4);
    EXPECT_EQ(go->QueryTransform(), nullptr);
    EXPECT_EQ(go->QueryComponentByClassID(4), nullptr);
    EXPECT_EQ(go->QueryComponentByClassID(25), nullptr);
    EXPECT_FALSE(go->IsActive());
    // The renderer's handler never sees the filter.
    Events().clear();
    MessageData data;
    go->SendMessageToComponents(kLayersChanged, data);
    go->SendMessageToComponents(kTransformChanged, data);
    EXPECT_TRUE(Events().empty());
}

// State that only a class's clean-up callback or nobody used to free: the one
// reset forgets it, as it was at process start.
TEST_F(GameObjectTest, EngineStateResetForgetsStateTheResetsUsedToKeep)
{
    const char* const savedTemporary = std::getenv("TMPDIR");
    const std::string restoreTemporary = savedTemporary ? savedTemporary : "";
    struct Case
    {
        const char* what;
        std::function<void()> set;
        std::function<bool()> isBack;
    };
    const Case cases[] = {
        {"tag names", [] { AddTagName("Reset Probe", 20001); },
         [] { return TagNameToID("Reset Probe") == -1 && TagIDToName(20001).empty(); }},
        {"layer names", [] { AddLayerName(31, "Reset Layer"); },
         [] { return LayerNameToNumber("Reset Layer") == -1 && LayerNumberToName(31).empty(); }},
        // Built from the registry as it was: MeshFilter needs a Transform.
        {"component requirements", [] { ASSERT_FALSE(FindRequiredComponents(33).empty()); },
         [] { return FindRequiredComponents(33).empty(); }},
        {"behaviour managers", [] { ASSERT_TRUE(HasBehaviourManagers()); }, [] { return !HasBehaviourManagers(); }},
        {"error details", [] { PrintfAndCollectErrorDetails("reset probe"); },
         [] { return GetCollectedErrorDetails().empty(); }},
        {"termination request", [] { RequestTermination(); }, [] { return !TakeTerminationRequest(); }},
        {"temporary folder", [] {
             setenv("TMPDIR", "/reset-before", 1);
             ASSERT_EQ(GetTemporaryFolder(), "/reset-before");
             setenv("TMPDIR", "/reset-after", 1);
         },
         [] { return GetTemporaryFolder() == "/reset-after"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
    }
    ResetEngineStateForTests();
    for (const Case& c : cases)
        EXPECT_TRUE(c.isBack()) << c.what;

    if (savedTemporary)
        setenv("TMPDIR", restoreTemporary.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
} // namespace gotest

namespace gotest
{
// A behaviour known only to the update list under test: its Update records
// its name and runs its hook.
struct UpdateProbe : Behaviour
{
    explicit UpdateProbe(std::string label) : Behaviour(kMemBaseObject, kCreateObjectDefault), name(std::move(label)), node(this) {}
    void Update() override
    {
        Events().push_back(name);
        if (onUpdate)
            onUpdate();
    }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    std::string name;
    BehaviourUpdateNode node;
    std::function<void()> onUpdate;
};

std::vector<std::string> Walk(BehaviourManager& manager)
{
    Events().clear();
    manager.Update();
    return Events();
}

TEST(BehaviourManagerTest, AWalkGoesByOrderThenJoiningAndSeesChangesMadeDuringItOnlyAsRemovals)
{
    BehaviourManager manager(&Behaviour::Update);
    std::vector<std::unique_ptr<UpdateProbe>> probes;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        probes.push_back(std::make_unique<UpdateProbe>(name));
    UpdateProbe &a = *probes[0], &b = *probes[1], &c = *probes[2], &d = *probes[3], &e = *probes[4], &f = *probes[5],
                &g = *probes[6];
    for (UpdateProbe* probe : {&a, &b, &d, &e})
        manager.AddBehaviour(probe->node, 0);
    manager.AddBehaviour(c.node, -1);
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"c", "a", "b", "d", "e"}));

    // During the walk: a later behaviour leaves, one yet to run and the
    // running one rejoin, a new one joins, one of an earlier order leaves.
    a.onUpdate = [&] {
        manager.RemoveBehaviour(d.node);
        manager.AddBehaviour(b.node, 0);
        manager.AddBehaviour(f.node, 0);
        manager.AddBehaviour(a.node, 0);
        manager.RemoveBehaviour(c.node);
    };
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"c", "a", "e"}));
    a.onUpdate = nullptr;
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"e", "b", "f", "a"}));
    EXPECT_EQ(manager.CountListed(), 4);

    // A behaviour that goes away leaves its list; a walk started by a call
    // runs what is listed and the outer walk goes on where it was.
    probes[4].reset();
    manager.AddBehaviour(g.node, 1);
    bool nested = false;
    b.onUpdate = [&] {
        if (!nested)
        {
            nested = true;
            manager.Update();
        }
    };
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"b", "b", "f", "a", "g", "f", "a", "g"}));
    EXPECT_EQ(manager.CountListed(), 4);
}

// The direct call's stand-in: counts its calls and throws (leaves an
// exception) on every second one.
int s_DirectCalls = 0;
void CountingDirectCall(const void* instance, void** exception)
{
    EXPECT_EQ(instance, &s_DirectCalls);
    if (++s_DirectCalls % 2 == 0)
        *exception = &s_DirectCalls;
}
int s_ReportedExceptions = 0;
void CountReport(void* exception, int)
{
    EXPECT_EQ(exception, &s_DirectCalls);
    ++s_ReportedExceptions;
}

TEST(BehaviourManagerTest, ADirectCallReplacesTheVirtualOnlyWhileAReportIsInstalledAndUntilCleared)
{
    BehaviourManager manager(&Behaviour::Update);
    UpdateProbe a("a"), b("b");
    manager.AddBehaviour(a.node, 0);
    manager.AddBehaviour(b.node, 0);
    a.node.SetDirectCall(&s_DirectCalls, reinterpret_cast<void*>(&CountingDirectCall));
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s_DirectCalls, 0);

    BehaviourManager::SetDirectCallReport(CountReport);
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"b"}));
    EXPECT_EQ(s_DirectCalls, 2);
    EXPECT_EQ(s_ReportedExceptions, 1);
    a.node.ClearDirectCall();
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"a", "b"}));
    // Rejoining starts without a direct call.
    a.node.SetDirectCall(&s_DirectCalls, reinterpret_cast<void*>(&CountingDirectCall));
    manager.AddBehaviour(a.node, 0);
    EXPECT_EQ(Walk(manager), (std::vector<std::string>{"b", "a"}));
    BehaviourManager::SetDirectCallReport(nullptr);
    EXPECT_EQ(s_DirectCalls, 2);
}
} // namespace gotest
