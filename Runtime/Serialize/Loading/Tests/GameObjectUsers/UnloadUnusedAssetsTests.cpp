// The unused-asset collection over a small world of game objects, renderers,
// materials and textures made in memory.

#include "Runtime/Serialize/Loading/UnloadUnusedAssets.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Interfaces/SceneIntegrationInterface.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"

using namespace gotest;

namespace
{
// An asset with one reference ("Material", class 21).
class MaterialAsset : public EditorExtension
{
public:
    // Make and Register read the class id from this constant, so a derived asset has to declare
    // its own.
    static constexpr ClassID kClassID = ClassID::Material;
    MaterialAsset(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int GetClassID() const override { return kClassID; }
    // This is how the collector learns of the reference: it passes in a transfer object and
    // receives the stored instance id.
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override { transfer.TransferPPtr(m_Reference); }
    static void Register()
    {
        // Class 18 is named as the parent in the call below, so it is registered first.
        EnsureClassRegistered(18);
        Object::RegisterClass(kClassID, 18, "Material", sizeof(MaterialAsset), ProduceObjectOfClass<MaterialAsset>,
                              false);
    }
    // An instance id, not a pointer, so a test can store an id that belongs to no object. Zero
    // means no reference.
    SInt32 m_Reference = 0;
};

// "Texture2D" (class 28): kept when reached, its references never followed.
class TextureAsset : public MaterialAsset
{
public:
    // Hides the constant inherited from MaterialAsset, so Make<TextureAsset> produces class 28 and
    // not class 21.
    static constexpr ClassID kClassID = ClassID::Texture2D;
    TextureAsset(MemoryLabel label, ObjectCreationMode mode) : MaterialAsset(label, mode) {}
    // The inherited override would return the Material id, because kClassID is bound at compile
    // time in the class that names it.
    int GetClassID() const override { return kClassID; }
    static void Register()
    {
        EnsureClassRegistered(18);
        // Registered directly under class 18. The C++ base MaterialAsset is used just to share the
        // reference field and is not a parent in the class table.
        Object::RegisterClass(kClassID, 18, "Texture2D", sizeof(TextureAsset), ProduceObjectOfClass<TextureAsset>,
                              false);
    }
};

// "MeshRenderer" (class 23): its game object and one material.
class RendererComponent : public Component
{
public:
    static constexpr ClassID kClassID = ClassID::MeshRenderer;
    RendererComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override
    {
        // The base call reports the component's own references, among them its game object;
        // without it the renderer would expose its material alone.
        Component::VirtualRedirectTransfer(transfer);
        transfer.TransferPPtr(m_Material);
    }
    static void Register()
    {
        EnsureClassRegistered(2);
        Object::RegisterClass(kClassID, 2, "MeshRenderer", sizeof(RendererComponent),
                              ProduceObjectOfClass<RendererComponent>, false);
    }
    SInt32 m_Material = 0;
};

// A managed runtime double: the statics reach the listed wrappers (objects
// themselves stand for their wrappers); it can also load an object mid-run.
class FakeLiveness : public ScriptingHostInterface
{
public:
    // Keeps the collector's callback for the next step and returns this object as the state token,
    // which LivenessFromStatics then checks. It has to run before LivenessFromStatics, because
    // m_Callback is null until then.
    void* BeginLiveness(int maxObjects, LivenessCallback callback, void* collector) override
    {
        m_Callback = callback;
        m_Collector = collector;
        m_MaxObjects = maxObjects;
        return this;
    }
    void LivenessFromStatics(void* state) override
    {
        EXPECT_EQ(state, this);
        // Hands over the whole list in one call, null entries included.
        m_Callback(statics.data(), int(statics.size()), m_Collector);
        // Creates an object while the collection is under way, which is the condition the
        // collector is expected to report.
        if (loadDuringRun)
            Object::Produce(TextureAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    }
    void EndLiveness(void*) override { ++ended; }
    // Casts the wrapper straight back to Object, so statics may hold nothing but object pointers
    // and nulls. A null wrapper yields id 0.
    int GetInstanceIDFromWrapper(void* managed) override
    {
        return managed ? static_cast<Object*>(managed)->GetInstanceID() : 0;
    }
    // Records the id because the component may be destroyed later in the same run, after which a
    // stored pointer would dangle.
    void RunDisableCallbacks(Component* behaviour) override { disabled.push_back(behaviour->GetInstanceID()); }

    std::vector<void*> statics;
    std::vector<int> disabled;
    bool loadDuringRun = false;
    int ended = 0;
    int m_MaxObjects = 0;

private:
    LivenessCallback m_Callback = nullptr;
    void* m_Collector = nullptr;
};

// Runs the collector against small replacement classes, a fake managed runtime and a log file of
// its own. Tests build objects with Make or the game object helpers, note their ids, run
// UnloadUnusedAssets, and then ask Alive about each id and Logged about the printed summary.
class UnloadUnusedAssetsTest : public UtilityTest
{
protected:
    // The replacements have to be in place before the class table is built, so they are installed
    // from this hook and not from SetUp. Each supplies its Register function and leaves the other
    // callbacks null.
    void BeforeRegisterAllClasses() override
    {
        RegisterClassImplementation(MaterialAsset::kClassID,
                                    ClassCallbacks{MaterialAsset::Register, nullptr, nullptr, nullptr});
        RegisterClassImplementation(TextureAsset::kClassID,
                                    ClassCallbacks{TextureAsset::Register, nullptr, nullptr, nullptr});
        RegisterClassImplementation(RendererComponent::kClassID,
                                    ClassCallbacks{RendererComponent::Register, nullptr, nullptr, nullptr});
    }
    void SetUp() override
    {
        UtilityTest::SetUp();
        // Entries in the manager table keep assets alive, so the table is reset here and again in
        // TearDown to stop one test from influencing the next.
        ResetManagerContext();
        SetScriptingHostInterface(&m_Liveness);
        const char* folder = getenv("TMPDIR");
        m_LogPath = std::string(folder && *folder ? folder : "/tmp") + "/unload_unused_assets_log.txt";
        // The path is the same for each test, and the summary is compared from the first
        // character, so output left by an earlier test has to go.
        std::remove(m_LogPath.c_str());
        SetLogFileName(m_LogPath);
        SetPlayerLogSetting(kPlayerLogOn);
    }
    // What the plain log output received so far.
    std::string Logged()
    {
        // Closing the log first gets buffered text onto the disk before the file is opened for
        // reading. If no file can be opened, the result is an empty string.
        CloseLogFile();
        std::string text;
        if (FILE* file = std::fopen(m_LogPath.c_str(), "rb"))
        {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                text.append(buffer, n);
            std::fclose(file);
        }
        return text;
    }
    void TearDown() override
    {
        // The host interface points at a member of this fixture, so it is unhooked before the
        // fixture is destroyed.
        SetScriptingHostInterface(nullptr);
        ResetManagerContext();
        UtilityTest::TearDown();
    }
    // Works for types that have an m_Reference field. RendererComponent stores m_Material instead
    // and is produced separately.
    template <class T> static T* Make(SInt32 reference = 0)
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->m_Reference = reference;
        return object;
    }
    // Takes an id so that it can be asked about an object that has already been destroyed.
    static bool Alive(int id) { return Object::FindByInstanceID(id) != nullptr; }

    FakeLiveness m_Liveness;
    std::string m_LogPath;
};

TEST_F(UnloadUnusedAssetsTest, ReachedAssetsSurviveAndTheRestIsCollected)
{
    // Reached through a renderer's material.
    TextureAsset* rendererTexture = Make<TextureAsset>();
    // First link of the longest chain in this test: holder, renderer, material, texture. Losing
    // any step would collect what lies behind it.
    MaterialAsset* rendererMaterial = Make<MaterialAsset>(rendererTexture->GetInstanceID());
    GameObject* holder = CreateGameObject("Holder", "Transform", "MeshRenderer", nullptr);
    RendererComponent* renderer = static_cast<RendererComponent*>(holder->QueryComponentByClassID(23));
    ASSERT_NE(renderer, nullptr);
    renderer->m_Material = rendererMaterial->GetInstanceID();
    // Reached through a manager of the manager table.
    TextureAsset* managerTexture = Make<TextureAsset>();
    MaterialAsset* manager = Make<MaterialAsset>(managerTexture->GetInstanceID());
    SetGameManagerAt(kResourceManagerSlot, manager);
    // Kept by hide flag value 4, and what it references.
    TextureAsset* flaggedTexture = Make<TextureAsset>();
    MaterialAsset* flagged = Make<MaterialAsset>(flaggedTexture->GetInstanceID());
    flagged->SetHideFlags(4);
    // Reached from managed statics.
    MaterialAsset* managed = Make<MaterialAsset>();
    // The null entry checks that the collector copes with empty slots in the list it receives.
    m_Liveness.statics = {managed, nullptr};
    // Unreached: a lone texture, a material and its texture, what a reached
    // texture references (textures are never traversed), an object only a
    // collected object references, a behaviour with no game object, and a
    // persistent component no one references.
    TextureAsset* lone = Make<TextureAsset>();
    TextureAsset* behindGarbage = Make<TextureAsset>();
    MaterialAsset* garbage = Make<MaterialAsset>(behindGarbage->GetInstanceID());
    MaterialAsset* behindTexture = Make<MaterialAsset>();
    // The texture itself is kept through the renderer, yet the material it names is collected,
    // because class 28 is marked without being traversed.
    rendererTexture->m_Reference = behindTexture->GetInstanceID();
    Object* strayBehaviour = Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(strayBehaviour, nullptr);
    RendererComponent* persistentRenderer = static_cast<RendererComponent*>(
        Object::Produce(RendererComponent::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Being persistent makes the component depend on a reference, and it has none. Its own
    // reference to garbage must not rescue that material either.
    persistentRenderer->SetPersistent(true);
    persistentRenderer->m_Material = garbage->GetInstanceID();
    // References to nothing registered are ignored, and nothing loads.
    flaggedTexture->m_Reference = 123456;
    // The managed material is reached and its class is traversed, so this unknown id really is
    // looked up during marking.
    managed->m_Reference = -99999;

    const std::vector<int> kept = {
        rendererTexture->GetInstanceID(), rendererMaterial->GetInstanceID(), holder->GetInstanceID(),
        renderer->GetInstanceID(),        managerTexture->GetInstanceID(),   manager->GetInstanceID(),
        flaggedTexture->GetInstanceID(),  flagged->GetInstanceID(),          managed->GetInstanceID()};
    // Ids are taken before the run, as these pointers are dangling afterwards. The order matters:
    // index 4, the stray behaviour, is used below.
    const std::vector<int> collected = {lone->GetInstanceID(),           behindGarbage->GetInstanceID(),
                                        garbage->GetInstanceID(),        behindTexture->GetInstanceID(),
                                        strayBehaviour->GetInstanceID(), persistentRenderer->GetInstanceID()};
    const int before = int(Object::GetInstanceIDMap()->size());

    UnloadUnusedAssets();

    for (int id : kept)
        EXPECT_TRUE(Alive(id)) << id;
    for (int id : collected)
        EXPECT_FALSE(Alive(id)) << id;
    // Of the six collected objects just the behaviour gets a disable callback; the persistent
    // renderer is a component but not a behaviour.
    EXPECT_EQ(m_Liveness.disabled, (std::vector<int>{collected[4]})) << "the stray behaviour is disabled first";
    EXPECT_EQ(m_Liveness.ended, 1);
    EXPECT_EQ(GetGameManagerSlot(kResourceManagerSlot), manager);

    const int after = int(Object::GetInstanceIDMap()->size());
    // Six matches the length of the collected list, so nothing outside the two lists disappeared
    // or was created.
    EXPECT_EQ(after, before - 6);
    const std::string logged = Logged();
    const std::string counts =
        Format("\nUnloading 6 unused Assets to reduce memory usage. Loaded Objects now: %d.\n", after);
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    ASSERT_EQ(logged.rfind(counts, 0), 0u) << logged;
    // Durations differ from run to run, so the checks below look at the labels between the
    // numbers.
    const std::string timing = logged.substr(counts.size());
    EXPECT_EQ(timing.rfind("Total: ", 0), 0u) << timing;
    EXPECT_NE(timing.find(" ms (FindLiveObjects: "), std::string::npos) << timing;
    EXPECT_NE(timing.find(" ms CreateObjectMapping: "), std::string::npos) << timing;
    EXPECT_NE(timing.find(" ms MarkObjects: "), std::string::npos) << timing;
    EXPECT_NE(timing.find(" ms  DeleteObjects: "), std::string::npos) << timing;
    // The tail is six characters long: a space, "ms", a closing parenthesis and two newlines.
    EXPECT_EQ(timing.substr(timing.size() - 6), " ms)\n\n") << timing;
    EXPECT_EQ(
        CapturedLog::Count(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."),
        0u);

    // A second run finds nothing more.
    UnloadUnusedAssets();
    // Survivors must be marked afresh, so marks left over from the first run would show up here.
    for (int id : kept)
        EXPECT_TRUE(Alive(id)) << id;
}

TEST_F(UnloadUnusedAssetsTest, LargeInstanceIDsGoThroughTheHashMapAndLoadingDuringTheRunIsReported)
{
    // An id past the direct table's bound.
    TextureAsset* far = static_cast<TextureAsset*>(
        Object::Produce(TextureAsset::kClassID, 70001, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(far, nullptr);
    MaterialAsset* farLone = static_cast<MaterialAsset*>(
        Object::Produce(MaterialAsset::kClassID, 64001, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(farLone, nullptr);
    // Reaches the object with id 70001 through its number alone. Nothing refers to 64001, so one
    // large id is expected to survive and the other to be collected.
    MaterialAsset* flagged = Make<MaterialAsset>(70001);
    flagged->SetHideFlags(4);
    m_Liveness.loadDuringRun = true;

    UnloadUnusedAssets();
    EXPECT_TRUE(Alive(70001));
    EXPECT_FALSE(Alive(64001));
    EXPECT_EQ(
        CapturedLog::Count(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."),
        1u);
}

// Objects of a serialized file (a prefab): the hierarchy stays while
// something reaches it, through its game object's component list, the
// transforms' children and the renderer's material; an unreached one goes.
TEST_F(UnloadUnusedAssetsTest, PersistentHierarchiesFollowTheirReferences)
{
    // Builds a root and a child with a renderer, and returns ids in the order root, root
    // transform, child, child transform, child renderer. Callers rely on the root's id being at
    // index 0.
    auto makePrefab = [](const char* name, MaterialAsset* material)
    {
        GameObject* root = CreateGameObject(name, "Transform", nullptr);
        GameObject* child = MakeChild("Child", *root);
        AddComponentByName(*child, "MeshRenderer");
        RendererComponent* renderer = static_cast<RendererComponent*>(child->QueryComponentByClassID(23));
        renderer->m_Material = material->GetInstanceID();
        std::vector<int> ids;
        for (GameObject* go : {root, child})
        {
            ids.push_back(go->GetInstanceID());
            for (int i = 0; i < go->GetComponentCount(); ++i)
                ids.push_back(go->GetComponentPtrAtIndex(i)->GetInstanceID());
        }
        // Persistence is set after the hierarchy is complete. From then on the game objects need a
        // reference to survive, unlike the non-persistent Holder in the first test.
        for (int id : ids)
            Object::FindByInstanceID(id)->SetPersistent(true);
        return ids;
    };
    MaterialAsset* usedMaterial = Make<MaterialAsset>();
    MaterialAsset* unusedMaterial = Make<MaterialAsset>();
    const std::vector<int> used = makePrefab("Used", usedMaterial);
    const std::vector<int> unused = makePrefab("Unused", unusedMaterial);
    // Two game objects, two transforms and one renderer.
    ASSERT_EQ(used.size(), 5u);
    const int unusedMaterialID = unusedMaterial->GetInstanceID();
    // From this one id, marking has to pass through the root's component list to its transform, on
    // to the child's transform and game object, then to the renderer and its material.
    MaterialAsset* holder = Make<MaterialAsset>(used[0]); // reaches the root game object only
    holder->SetHideFlags(4);

    UnloadUnusedAssets();
    for (int id : used)
        EXPECT_TRUE(Alive(id)) << id;
    EXPECT_TRUE(Alive(usedMaterial->GetInstanceID()));
    for (int id : unused)
        EXPECT_FALSE(Alive(id)) << id;
    EXPECT_FALSE(Alive(unusedMaterialID));
}

// The scripted operation runs the collection through the scene-load steps'
// interface and is done with progress 1 after its main-thread step.
TEST_F(UnloadUnusedAssetsTest, TheOperationRunsTheCollectionThroughTheSceneHooks)
{
    struct CollectingSteps : SceneIntegrationInterface
    {
        // The leading :: selects the free function; without it the method would call itself.
        void UnloadUnusedAssets() override { ::UnloadUnusedAssets(); }
    } steps;
    SetSceneIntegrationInterface(&steps);
    const int lone = Make<TextureAsset>()->GetInstanceID();
    UnloadUnusedAssetsOperation* operation = KAVIO_NEW(UnloadUnusedAssetsOperation, kMemSerialization);
    EXPECT_FALSE(operation->IsDone());
    // Called directly on the test's own thread. The texture must outlive this step and be
    // collected by IntegrateMainThread.
    operation->Perform();
    EXPECT_TRUE(Alive(lone)) << "nothing happens on the loading thread";
    ASSERT_TRUE(operation->NeedsMainThreadIntegration());
    operation->IntegrateMainThread();
    EXPECT_FALSE(Alive(lone));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    operation->Release();
    // The steps object is local to this test, so the global pointer is cleared before it goes out
    // of scope.
    SetSceneIntegrationInterface(nullptr);
}

// Would load any object it is asked for; counts what it is asked.
class CountingLoader : public PersistentObjectLoader
{
public:
    // Produces a real object under the requested id, so an unwanted load shows twice: in the
    // counter and as a live object.
    Object* LoadObject(int instanceID) override
    {
        ++loads;
        return Object::Produce(TextureAsset::kClassID, instanceID, kMemBaseObject, kCreateObjectDefault);
    }
    Object* LoadObjectFromOtherThread(int) override
    {
        ++loads;
        return nullptr;
    }
    // Claims that any id can be loaded, so a load count of zero cannot be explained by the loader
    // having refused.
    bool IsInstanceIDLoadable(int) override { return true; }
    void MakeObjectUnpersistent(int, UnpersistMode) override { ++unpersisted; }
    int loads = 0;
    int unpersisted = 0;
};

// Marking follows references by id only: an object not in memory is never
// loaded, and collected file objects are not forgotten by the persistent
// side (a later reference reloads them).
TEST_F(UnloadUnusedAssetsTest, MarkingLoadsNothingAndTheFileSideIsNotTold)
{
    CountingLoader loader;
    SetPersistentObjectLoader(&loader);
    MaterialAsset* flagged = Make<MaterialAsset>(5000); // 5000 is not in memory
    flagged->SetHideFlags(4);
    GameObject* holder = CreateGameObject("Holder", "Transform", "MeshRenderer", nullptr);
    // A second missing id, this time behind a component, so both an asset and a renderer lead
    // marking to an object that is not in memory.
    static_cast<RendererComponent*>(holder->QueryComponentByClassID(23))->m_Material = 5001;
    // Nothing refers to this asset and it is persistent, so it is collected, and its own missing
    // reference 5002 must not cause a load.
    MaterialAsset* fileAsset = Make<MaterialAsset>(5002);
    fileAsset->SetPersistent(true);
    const int fileAssetID = fileAsset->GetInstanceID();

    UnloadUnusedAssets();
    EXPECT_EQ(loader.loads, 0);
    EXPECT_FALSE(Alive(5000));
    EXPECT_FALSE(Alive(fileAssetID));
    // The file asset was destroyed without a call to MakeObjectUnpersistent.
    EXPECT_EQ(loader.unpersisted, 0);
    EXPECT_EQ(
        CapturedLog::Count(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."),
        0u);
    SetPersistentObjectLoader(nullptr);
}

TEST_F(UnloadUnusedAssetsTest, ClassesMarkedButNeverTraversed)
{
    // Includes 28, the class of TextureAsset, which is why the texture's reference is ignored in
    // the first test. The second list has 21 and 23, the material and renderer classes that are
    // followed.
    for (int id : {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158, 171})
        EXPECT_FALSE(ClassHoldsReferences(id)) << id;
    for (int id : {0, 1, 2, 4, 21, 23, 33, 114, 116, 141, 148, 235})
        EXPECT_TRUE(ClassHoldsReferences(id)) << id;
}
} // namespace
