// A three-level scene written with the project's serialized-file writer and
// loaded through the persistent object manager the way a scene load does it:
// read every object, register the ids, repair (CheckConsistency), awaken.

#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace gotest
{
namespace
{
// Turns live source objects into a file on disk and lets the persistent object manager read it
// back. Sources are registered first and receive consecutive path ids, then Write serializes them
// into "level1" inside a temporary folder that is also the manager's base folder. The source
// objects stay alive beside the loaded copies, so a test must go through ids to tell the two
// apart.
class SceneLoadTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        const char* tmp = getenv("TMPDIR");
        // mkdtemp replaces the six X characters in place, so the template has to sit in a writable
        // string; afterwards m_Folder holds the real folder name.
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/scene_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        GetPersistentObjectManager()->SetBaseFolder(m_Folder);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the manager goes before the base fixture it was created on top
        // of, and the folder is deleted last, once the manager is gone.
        DestroyPersistentObjectManager();
        GameObjectTest::TearDown();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Each source object gets the next path id; references between them are
    // written as (0, path id).
    template <class T>
    void Add(T& object)
    {
        // Ids start at 1 and follow insertion order: with two sources already stored, the next
        // gets 2 + 1 = 3. The id must be computed before the push_back below changes the size.
        const SInt32 pathID = SInt32(m_Sources.size()) + 1;
        m_Writer.MapReference(object.GetInstanceID(), 0, pathID);
        m_Sources.push_back({&object, pathID});
    }
    // Serialization waits until all sources are mapped, because references run both ways: a parent
    // names a child that is added after it, and the child names its parent.
    void Write()
    {
        for (const Source& source : m_Sources)
            source.write(*this, source);
        ASSERT_TRUE(m_Writer.WriteToFile(m_Folder + "/level1"));
    }
    struct Source
    {
        Object* object;
        SInt32 pathID;
        // Remains null after a plain Add. Write calls it without a check, so sources have to be
        // registered through AddTyped.
        void (*write)(SceneLoadTest&, const Source&) = nullptr;
    };
    template <class T>
    void AddTyped(T& object)
    {
        Add(object);
        // The lambda captures nothing, which lets it convert to the plain function pointer in
        // Source; the fixture is therefore passed in as self. The cast back to T is valid because
        // the same T was handed to Add just above.
        m_Sources.back().write = [](SceneLoadTest& self, const Source& source) {
            self.m_Writer.AddObject(source.pathID, *static_cast<T*>(source.object));
        };
    }
    // The game object takes its path id before its components, which follow in component order. A
    // first game object with a transform and a renderer occupies ids 1, 2 and 3.
    void AddGameObject(GameObject& go)
    {
        AddTyped(go);
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* component = go.GetComponentPtrAtIndex(i);
            // Any component that is not a Transform is cast to MeshRendererProbe, so a test that
            // adds another component type must extend this branch first.
            if (component->GetClassID() == Transform::kClassID)
                AddTyped(*static_cast<Transform*>(component));
            else
                AddTyped(*static_cast<MeshRendererProbe*>(component));
        }
    }

    std::string m_Folder;
    SerializedFileWriter m_Writer;
    std::vector<Source> m_Sources;
};

Object* LoadedObject(int id)
{
    return Object::FindByInstanceID(id);
}
} // namespace

TEST_F(SceneLoadTest, WrittenSceneLoadsRepairsAndActivates)
{
    // Root (inactive in the file) / Mid / Leaf with a renderer; Mid's child
    // list names Leaf twice; "Twice" carries two transforms; "Bare" has none;
    // CycA and CycB are each other's parent.
    GameObject* root = MakeGameObject("Root", false);
    GameObject* mid = MakeGameObject("Mid", false, &TransformOf(*root));
    GameObject* leaf = MakeGameObject("Leaf", false, &TransformOf(*mid));
    // Mid and Leaf get their own active flags set while Root stays inactive, so later a single
    // SetActive on the loaded root is enough to activate the whole branch.
    mid->SetActive(true);
    leaf->SetActive(true);
    AddProbe<MeshRendererProbe>(*leaf);
    TransformOf(*mid).SetLocalPosition(Vector3f(0, 2, 0));
    TransformOf(*leaf).SetLocalPosition(Vector3f(1, 0, 0));
    TransformOf(*mid).GetChildrenInternal().push_back(LazyPtr<Transform>(&TransformOf(*leaf)));

    GameObject* twice = MakeGameObject("Twice", false);
    Transform* second = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    second->Reset();
    twice->AddComponentInternal(second);
    GameObject* bare = MakeGameObject("Bare", false);
    // Index 0 is the transform that MakeGameObject attached, so Bare is left without components
    // and contributes one object to the file.
    bare->RemoveComponentAtIndex(0);

    GameObject* cycA = MakeGameObject("CycA", false);
    GameObject* cycB = MakeGameObject("CycB", false);
    // Both parent links and both child lists are filled in, so the two transforms agree with each
    // other and the loop itself is the defect to be repaired.
    TransformOf(*cycA).SetParentInstanceIDInternal(TransformOf(*cycB).GetInstanceID());
    TransformOf(*cycB).GetChildrenInternal().push_back(LazyPtr<Transform>(&TransformOf(*cycA)));
    TransformOf(*cycB).SetParentInstanceIDInternal(TransformOf(*cycA).GetInstanceID());
    TransformOf(*cycA).GetChildrenInternal().push_back(LazyPtr<Transform>(&TransformOf(*cycB)));

    for (GameObject* go : {root, mid, leaf, twice, bare, cycA, cycB})
        AddGameObject(*go);
    Write();

    // Load every object of the file, unregistered, then register the ids.
    PersistentObjectManager& manager = *GetPersistentObjectManager();
    std::vector<SInt32> localIDs;
    for (const Source& source : m_Sources)
        localIDs.push_back(source.pathID);
    // Filled by the load in the order of localIDs, which is the order of m_Sources. The loaded
    // lambda below depends on ids[i] belonging to m_Sources[i].
    std::vector<int> ids(localIDs.size());
    ASSERT_EQ(manager.LoadFileCompletelyThreaded("level1", localIDs.data(), ids.data(), int(ids.size()), false,
                                                 nullptr),
              0);
    AwakeAfterLoadQueue queue;
    manager.MoveQueuedObjectsToAwakeQueue(queue);
    // LoadedObject searches by instance id, so the lookups below need this registration to have
    // happened.
    queue.RegisterAllInstanceIDs();
    ASSERT_EQ(queue.GetItemCount(), m_Sources.size());
    auto loaded = [&](const Object* source) {
        for (size_t i = 0; i < m_Sources.size(); ++i)
            if (m_Sources[i].object == source)
                return LoadedObject(ids[i]);
        return static_cast<Object*>(nullptr);
    };
    GameObject* loadedRoot = static_cast<GameObject*>(loaded(root));
    GameObject* loadedLeaf = static_cast<GameObject*>(loaded(leaf));
    Transform* leafTransform = static_cast<Transform*>(loaded(&TransformOf(*leaf)));
    Transform* midTransform = static_cast<Transform*>(loaded(&TransformOf(*mid)));
    ASSERT_NE(loadedRoot, nullptr);
    ASSERT_NE(leafTransform, nullptr);
    EXPECT_TRUE(loadedRoot->IsPersistent());
    EXPECT_STREQ(loadedLeaf->GetName(), "Leaf");

    // Lazy references hold ids until first use.
    EXPECT_EQ(leafTransform->GetParentInstanceIDInternal(), midTransform->GetInstanceID());
    // Has to be checked before QueryTransform is called, since that call resolves the reference,
    // as the later check on the same pair shows.
    EXPECT_FALSE(loadedLeaf->GetComponentPairAtIndex(0).component.IsResolved());
    EXPECT_EQ(leafTransform->GetParent(), midTransform);
    EXPECT_EQ(loadedLeaf->QueryTransform(), leafTransform);
    EXPECT_TRUE(loadedLeaf->GetComponentPairAtIndex(0).component.IsResolved());

    // The scene loader's repair pass.
    CapturedLog::Messages().clear();
    // Objects are looked up again by id at each step instead of being held as pointers, so an item
    // whose object no longer exists is skipped.
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
        for (const AwakeAfterLoadQueue::Item& item : queue.GetBucket(bucket))
            if (Object* object = LoadedObject(item.instanceID))
                object->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("CheckConsistency: Transform child is linked multiple times to parent; removed "
                                 "extraneous links from parent"),
              1u);
    EXPECT_EQ(CapturedLog::Count("Object has multiple transform components. Created dummy GameObject and added "
                                 "transform to it!"),
              0u); // loaded game objects are persistent: reported only
    // This text ends in an exclamation mark where the longer one above continues after a full
    // stop, so neither message can be counted as the other.
    EXPECT_EQ(CapturedLog::Count("Object has multiple transform components!"), 1u);
    EXPECT_EQ(CapturedLog::Count("Transform component could not be found on game object. Adding one!"), 1u);
    EXPECT_EQ(CapturedLog::Count("CheckConsistency: Transform parent chain loops (CycA -> CycB -> CycA). Removed the "
                                 "parent of \"CycA\"."),
              1u);
    // Mid's list was written with two entries for Leaf; the repair dropped one and kept the other.
    EXPECT_EQ(midTransform->GetChildCount(), 1);
    EXPECT_NE(static_cast<GameObject*>(loaded(bare))->QueryTransform(), nullptr);

    // Awakening: objects of a file are persistent and therefore inactive;
    // made non-persistent (a scene's objects), activating the root awakens
    // the leaf's components with mode 8.
    queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
    // Comes after awakening, so the objects were awakened while still persistent and the leaf is
    // still inactive at the check below.
    for (size_t i = 0; i < ids.size(); ++i)
        if (Object* object = LoadedObject(ids[i]))
            object->SetPersistent(false);
    EXPECT_FALSE(loadedLeaf->IsActive());
    Events().clear();
    loadedRoot->SetActive(true);
    EXPECT_TRUE(loadedLeaf->IsActive());
    // Children's components are queued first; each transform's awakening
    // notifies the interested components below it with mask 11.
    EXPECT_EQ(Events(), (std::vector<std::string> {"Leaf.MeshRenderer:OnTransformChanged(11)", "Leaf.MeshRenderer:awake8",
                                                    "Leaf.MeshRenderer:OnTransformChanged(11)",
                                                    "Leaf.MeshRenderer:OnTransformChanged(11)"}));
    // Heights add up along the parents: Root 0, Mid 2, Leaf 0 gives 2.
    EXPECT_FLOAT_EQ(leafTransform->GetPosition().y, 2.0f);
    // The path is relative to the transform passed in, so it begins at Mid and does not name Root.
    EXPECT_EQ(Transform::Find(&loadedRoot->QueryTransform()->GetRoot(), "Mid/Leaf"), leafTransform);
}

TEST_F(SceneLoadTest, OrphanTransformsOfSceneObjectsMoveToANewGameObject)
{
    // The same repair on a game object that is not persistent.
    GameObject* twice = MakeGameObject("Twice", false);
    Transform* second = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    second->Reset();
    twice->AddComponentInternal(second);
    AddGameObject(*twice);
    Write();
    PersistentObjectManager& manager = *GetPersistentObjectManager();
    // The game object was added first and so has path id 1. No bulk load takes place here;
    // resolving the PPtr below brings the object in.
    const int id = manager.GetInstanceIDFromPathAndLocalID("level1", 1);
    GameObject* loaded = PPtr<GameObject>(id).Resolve();
    ASSERT_NE(loaded, nullptr);
    // Must precede CheckConsistency: persistence decides whether the surplus transform is merely
    // reported, as in the test above, or moved to a new game object.
    loaded->SetPersistent(false);
    CapturedLog::Messages().clear();
    loaded->CheckConsistency();
    EXPECT_EQ(CapturedLog::Count("Object has multiple transform components. Created dummy GameObject and added "
                                 "transform to it!"),
              1u);
    // Two transforms were loaded and one moved away, leaving one.
    EXPECT_EQ(loaded->GetComponentCount(), 1);
}
} // namespace gotest
