/*
 * Checks the class registry against a hand-written table of classes and a list of modules. A
 * fixture test either stores the full set of callback records and lets the registry run them, or
 * stores a few probe records of its own; it then queries the result by id, name, base or
 * derivation bit. Log errors and callback runs are recorded in file-wide variables, which a test
 * clears before it counts. One test without the fixture reads the start-up callback table, and
 * compile-time checks at the end pin enum values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// The registered classes: id, name, base id, abstract.
struct ExpectedClass
{
    int id;
    const char* name;
    // Base id, not a row index; -1 marks the root, whose base pointer has to be null.
    int base;
    bool isAbstract;
};
// Rows stay in ascending id order: tests build their expected id lists by walking this table and
// compare them element by element with lists that come back in ascending order. Ids are sparse; 7
// and 10, for example, have no row.
const ExpectedClass kExpectedClasses[] = {
    {0, "Object", -1, true},
    {1, "GameObject", 18, false},
    {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true},
    {4, "Transform", 2, false},
    {5, "TimeManager", 6, false},
    {6, "GlobalGameManager", 9, true},
    {8, "Behaviour", 2, true},
    {9, "GameManager", 0, true},
    {11, "AudioManager", 6, false},
    {12, "ParticleAnimator", 2, false},
    {13, "InputManager", 6, false},
    {15, "EllipsoidParticleEmitter", 88, false},
    {17, "Pipeline", 2, false},
    {18, "EditorExtension", 0, false},
    {19, "Physics2DSettings", 6, false},
    {20, "Camera", 8, false},
    {21, "Material", 130, false},
    {23, "MeshRenderer", 25, false},
    {25, "Renderer", 2, true},
    {26, "ParticleRenderer", 25, false},
    {27, "Texture", 130, true},
    {28, "Texture2D", 27, false},
    {29, "SceneSettings", 3, false},
    {30, "GraphicsSettings", 6, false},
    {33, "MeshFilter", 2, false},
    {41, "OcclusionPortal", 2, false},
    {43, "Mesh", 130, false},
    {45, "Skybox", 8, false},
    {47, "QualitySettings", 6, false},
    {48, "Shader", 49, false},
    {49, "TextAsset", 130, false},
    {50, "Rigidbody2D", 2, false},
    {53, "Collider2D", 8, true},
    {54, "Rigidbody", 2, false},
    {55, "PhysicsManager", 6, false},
    {56, "Collider", 2, true},
    {57, "Joint", 2, true},
    {58, "CircleCollider2D", 53, false},
    {59, "HingeJoint", 57, false},
    {60, "PolygonCollider2D", 69, false},
    {61, "BoxCollider2D", 53, false},
    {62, "PhysicsMaterial2D", 130, false},
    {64, "MeshCollider", 56, false},
    {65, "BoxCollider", 56, false},
    {68, "EdgeCollider2D", 53, false},
    {69, "PolygonColliderBase2D", 53, true},
    {72, "ComputeShader", 130, false},
    {74, "AnimationClip", 207, false},
    {75, "ConstantForce", 8, false},
    {76, "WorldParticleCollider", 2, false},
    {78, "TagManager", 6, false},
    {81, "AudioListener", 180, false},
    {82, "AudioSource", 180, false},
    {83, "AudioClip", 130, false},
    {84, "RenderTexture", 27, false},
    {87, "MeshParticleEmitter", 88, false},
    {88, "ParticleEmitter", 2, true},
    {89, "Cubemap", 28, false},
    {90, "Avatar", 130, false},
    {91, "AnimatorController", 93, false},
    {92, "GUILayer", 8, false},
    {93, "RuntimeAnimatorController", 130, true},
    {94, "ScriptMapper", 6, false},
    {95, "Animator", 8, false},
    {96, "TrailRenderer", 25, false},
    {98, "DelayedCallManager", 6, false},
    {102, "TextMesh", 2, false},
    {104, "RenderSettings", 3, false},
    {108, "Light", 8, false},
    {109, "CGProgram", 49, false},
    {111, "Animation", 8, false},
    {114, "MonoBehaviour", 8, false},
    {115, "MonoScript", 49, false},
    {116, "MonoManager", 6, false},
    {117, "Texture3D", 27, false},
    {119, "Projector", 8, false},
    {120, "LineRenderer", 25, false},
    {121, "Flare", 130, false},
    {122, "Halo", 8, false},
    {123, "LensFlare", 8, false},
    {124, "FlareLayer", 8, false},
    {125, "HaloLayer", 8, false},
    {126, "NavMeshLayers", 6, false},
    {127, "HaloManager", 3, false},
    {128, "Font", 130, false},
    {129, "PlayerSettings", 6, false},
    {130, "NamedObject", 18, true},
    {131, "GUITexture", 133, false},
    {132, "GUIText", 133, false},
    {133, "GUIElement", 8, true},
    {134, "PhysicMaterial", 130, false},
    {135, "SphereCollider", 56, false},
    {136, "CapsuleCollider", 56, false},
    {137, "SkinnedMeshRenderer", 25, false},
    {138, "FixedJoint", 57, false},
    {140, "RaycastCollider", 56, false},
    {141, "BuildSettings", 6, false},
    {142, "AssetBundle", 130, false},
    {143, "CharacterController", 56, false},
    {144, "CharacterJoint", 57, false},
    {145, "SpringJoint", 57, false},
    {146, "WheelCollider", 56, false},
    {147, "ResourceManager", 6, false},
    {148, "NetworkView", 8, false},
    {149, "NetworkManager", 6, false},
    {150, "PreloadData", 130, false},
    {152, "MovieTexture", 27, false},
    {153, "ConfigurableJoint", 57, false},
    {154, "TerrainCollider", 56, false},
    {155, "MasterServerInterface", 6, false},
    {156, "TerrainData", 130, false},
    {157, "LightmapSettings", 3, false},
    {158, "WebCamTexture", 27, false},
    {160, "InteractiveCloth", 183, false},
    {161, "ClothRenderer", 25, false},
    {163, "SkinnedCloth", 183, false},
    {164, "AudioReverbFilter", 181, false},
    {165, "AudioHighPassFilter", 181, false},
    {166, "AudioChorusFilter", 181, false},
    {167, "AudioReverbZone", 8, false},
    {168, "AudioEchoFilter", 181, false},
    {169, "AudioLowPassFilter", 181, false},
    {170, "AudioDistortionFilter", 181, false},
    {171, "SparseTexture", 27, false},
    {180, "AudioBehaviour", 8, true},
    {181, "AudioFilter", 8, true},
    {182, "WindZone", 8, false},
    {183, "Cloth", 8, true},
    {184, "SubstanceArchive", 130, false},
    {185, "ProceduralMaterial", 21, false},
    {186, "ProceduralTexture", 27, false},
    {191, "OffMeshLink", 8, false},
    {192, "OcclusionArea", 2, false},
    {193, "Tree", 2, false},
    {194, "NavMesh", 130, false},
    {195, "NavMeshAgent", 8, false},
    {196, "NavMeshSettings", 3, false},
    {197, "LightProbes", 130, false},
    {198, "ParticleSystem", 2, false},
    {199, "ParticleSystemRenderer", 25, false},
    {205, "LODGroup", 2, false},
    {207, "Motion", 130, true},
    {208, "NavMeshObstacle", 8, false},
    {212, "SpriteRenderer", 25, false},
    {213, "Sprite", 130, false},
    {220, "LightProbeGroup", 8, false},
    {221, "AnimatorOverrideController", 93, false},
    {222, "UIRenderer", 2, false},
    {223, "Canvas", 8, false},
    {224, "RectTransform", 2, false},
    {229, "AnchoredJoint2D", 230, true},
    {230, "Joint2D", 8, true},
    {231, "SpringJoint2D", 229, false},
    {232, "DistanceJoint2D", 229, false},
    {233, "HingeJoint2D", 229, false},
    {234, "SliderJoint2D", 229, false},
    {235, "WheelJoint2D", 229, false},
};

// Classes each built-in module stores, in module registration order.
struct ExpectedModule
{
    const char* name;
    std::vector<int> classes;
};
// A row's position is the module's index in the registry, and its ids ascend because
// StoredCallbackIDs collects them from 0 upwards. The lists hold 6 + 8 + 23 + 2 + 16 + 15 + 3 = 73
// ids; with Object and the 84 core classes that makes the 158 of kExpectedClasses.
const std::vector<ExpectedModule> kExpectedModules = {
    {"navigation", {126, 191, 194, 195, 196, 208}},
    {"animation", {74, 90, 91, 93, 95, 111, 207, 221}},
    {"3D physics", {54, 55, 56, 57, 59, 64, 65, 75, 134, 135, 136, 138, 140, 143, 144, 145, 146, 153, 154, 160, 161, 163, 183}},
    {"terrain", {156, 193}},
    {"2D physics", {19, 50, 53, 58, 60, 61, 62, 68, 69, 229, 230, 231, 232, 233, 234, 235}},
    {"audio", {11, 81, 82, 83, 152, 158, 164, 165, 166, 167, 168, 169, 170, 180, 181}},
    {"UI canvas", {222, 223, 224}},
};

// Lists in ascending order the ids whose callback record has a register function. A record without
// one is left out, so this shows what would be registered, not every record that exists.
std::vector<int> StoredCallbackIDs()
{
    std::vector<int> ids;
    for (int id = 0; id <= kMaxClassID; ++id)
    {
        const ClassCallbacks* callbacks = GetClassCallbacks(id);
        if (callbacks && callbacks->registerClass)
            ids.push_back(id);
    }
    return ids;
}

// Starts and ends each test with the engine state reset, so that records, factories and log
// listeners added by one test do not reach the next.
class ClassRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
    // The order is fixed: RegisterAllClasses stores callback records, and InitializeClassRegistry
    // then runs the register functions from them. On a freshly reset registry the second step
    // alone would find no records to run.
    static void RegisterEverything()
    {
        RegisterAllClasses();
        Object::InitializeClassRegistry();
    }
};

TEST_F(ClassRegistryTest, AllClassesRegisterWithTheirIdsNamesBasesAndAbstractFlags)
{
    RegisterEverything();
    std::vector<int> registered;
    Object::GetAllRegisteredClassIDs(registered);
    ASSERT_EQ(registered.size(), 158u);
    std::vector<int> expectedIDs;
    for (const ExpectedClass& expected : kExpectedClasses)
    {
        expectedIDs.push_back(expected.id);
        const ClassInfo* info = Object::ClassIDToClassInfo(expected.id);
        ASSERT_NE(info, nullptr) << expected.id;
        EXPECT_EQ(info->className, expected.name);
        EXPECT_EQ(info->isAbstract, expected.isAbstract) << expected.name;
        if (expected.base < 0)
            EXPECT_EQ(info->base, nullptr);
        else
            EXPECT_EQ(info->base ? info->base->classID : -1, expected.base) << expected.name;
        EXPECT_EQ(Object::StringToClassID(expected.name), expected.id);
        // Concrete classes produce an object of their own id; abstract ones nothing.
        Object* made = Object::Produce(ClassID(expected.id), 0, kMemBaseObject, kCreateObjectDefault);
        if (expected.isAbstract)
            EXPECT_EQ(made, nullptr) << expected.name;
        else
        {
            ASSERT_NE(made, nullptr) << expected.name;
            EXPECT_EQ(made->GetClassID(), expected.id);
            EXPECT_EQ(made->GetCachedClassID(), expected.id);
            Object::Delete(made);
        }
    }
    // Compares order as well as content: the registry has to list its ids in ascending order, as
    // the table does.
    EXPECT_EQ(registered, expectedIDs);
}

// Each module's register function is run alone against an emptied callback table, so what is
// stored afterwards is exactly that module's share. The core is then measured the same way and
// compared with what the modules leave over.
TEST_F(ClassRegistryTest, ModulesStoreTheirOwnClassesInModuleOrder)
{
    RegisterAllClasses();
    ASSERT_EQ(GetModuleCount(), 7);
    std::set<int> moduleClasses;
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_STREQ(GetModuleEntry(i).name, kExpectedModules[i].name);
        // What this module's register-classes function alone stores.
        CallCleanupClassCallbacks();
        GetModuleEntry(i).registerClasses(nullptr);
        EXPECT_EQ(StoredCallbackIDs(), kExpectedModules[i].classes) << kExpectedModules[i].name;
        moduleClasses.insert(kExpectedModules[i].classes.begin(), kExpectedModules[i].classes.end());
    }
    // The core stores the other 84, Object excepted.
    CallCleanupClassCallbacks();
    StoreClassCallbacksOfModule(kModuleCore);
    std::vector<int> core;
    for (const ExpectedClass& expected : kExpectedClasses)
    {
        // 158 classes less 73 in modules less Object gives 84. Object is left out because the core
        // stores no register function for id 0; it is registered through the base chain of the
        // other classes.
        if (expected.id != 0 && !moduleClasses.count(expected.id))
            core.push_back(expected.id);
    }
    EXPECT_EQ(core.size(), 84u);
    EXPECT_EQ(StoredCallbackIDs(), core);
}

TEST_F(ClassRegistryTest, DerivationAnswersFromTheBitTable)
{
    RegisterEverything();
    for (const ExpectedClass& expected : kExpectedClasses)
    {
        EXPECT_TRUE(Object::IsClassDerivedFrom(expected.id, expected.id)) << expected.name;
        EXPECT_TRUE(Object::IsClassDerivedFrom(expected.id, 0)) << expected.name;
    }
    // Bit (row d, column b) at index d * 236 + b, 32 bits a word.
    const unsigned bit = 64u * 236u + 56u; // MeshCollider derives from Collider
    // 64 * 236 + 56 = 15160, which is bit 24 of word 473.
    EXPECT_TRUE((Object::ms_DerivationTable[bit / 32] >> (bit % 32)) & 1u);
    // The same pair reversed: 56 * 236 + 64 = 13280, bit 0 of word 415. It has to be clear, as
    // Collider does not derive from MeshCollider; swapping row and column would be caught here.
    const unsigned notBit = 56u * 236u + 64u;
    EXPECT_FALSE((Object::ms_DerivationTable[notBit / 32] >> (notBit % 32)) & 1u);
    // RectTransform's base is Component, not Transform.
    EXPECT_TRUE(Object::IsClassDerivedFrom(224, 2));
    EXPECT_FALSE(Object::IsClassDerivedFrom(224, 4));
    EXPECT_TRUE(Object::IsClassDerivedFrom(60, 53)); // through PolygonColliderBase2D
    EXPECT_TRUE(Object::IsClassDerivedFrom(185, 130)); // ProceduralMaterial - Material - NamedObject
    // Id 7 lies inside the table but has no class, so even the Object bit of its row stays clear.
    // 236 and -1 lie outside and have to give false as well.
    EXPECT_FALSE(Object::IsClassDerivedFrom(7, 0));   // no class
    EXPECT_FALSE(Object::IsClassDerivedFrom(236, 0)); // outside the table
    EXPECT_FALSE(Object::IsClassDerivedFrom(-1, 0));
}

// The search covers indirect descendants and counts the base itself as a result. The abstract
// filter drops single classes, not their branches: for Collider2D (53) it removes 53 and 69, yet
// PolygonCollider2D (60), whose base is 69, stays.
TEST_F(ClassRegistryTest, FindAllDerivedClasses)
{
    RegisterEverything();
    struct Case
    {
        int base;
        bool onlyNonAbstract;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {56, true, {64, 65, 135, 136, 140, 143, 146, 154}},
        {56, false, {56, 64, 65, 135, 136, 140, 143, 146, 154}},
        {53, true, {58, 60, 61, 68}},
        {53, false, {53, 58, 60, 61, 68, 69}},
        {27, true, {28, 84, 89, 117, 152, 158, 171, 186}},
        {229, true, {231, 232, 233, 234, 235}},
        {3, false, {3, 29, 104, 127, 157, 196}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> found;
        Object::FindAllDerivedClasses(c.base, found, c.onlyNonAbstract);
        EXPECT_EQ(found, c.expected) << c.base << " " << c.onlyNonAbstract;
    }
}

TEST_F(ClassRegistryTest, NameAndSuperClassQueries)
{
    RegisterEverything();
    EXPECT_EQ(Object::StringToClassID("Transform"), 4);
    EXPECT_EQ(Object::StringToClassID("transform"), -1);
    EXPECT_EQ(Object::StringToClassID(std::string("MonoBehaviour")), 114);
    EXPECT_EQ(Object::ClassIDToString(7), "");
    // Compares addresses: an unused id and one far outside the table return a reference to the
    // same string object, so a caller gets a valid reference for either.
    EXPECT_EQ(&Object::ClassIDToString(7), &Object::ClassIDToString(9999));
    EXPECT_EQ(Object::ClassIDToClassInfo(7), nullptr);
    // The root answers with its own id, so a loop that climbs the bases has to stop at 0 and
    // cannot wait for a negative id.
    EXPECT_EQ(Object::GetSuperClassID(0), 0);
    EXPECT_EQ(Object::GetSuperClassID(224), 2);
    EXPECT_EQ(Object::GetSuperClassID(89), 28);
}

int s_RegisterCalls = 0;
// Probe for id 200, which kExpectedClasses leaves free. Like RegisterClass_NamedObject, it ensures
// the base first and then registers the class itself.
void RegisterProbe()
{
    ++s_RegisterCalls;
    EnsureClassRegistered(130);
    Object::RegisterClass(200, 130, "ProbeAsset", sizeof(NamedObject), ProduceAbstractClass, true);
}

// The chain is checked by pointer, not by id: each info's base has to be the very object the
// registry returns for that class.
TEST_F(ClassRegistryTest, RegisteringAClassRegistersItsBaseChainFirstAndOnlyOnce)
{
    // Only the probe's record: its register function pulls in 130, 18 and 0.
    RegisterClassCallbacks(200, RegisterProbe, nullptr, nullptr, nullptr);
    Object::InitializeClassRegistry();
    ASSERT_NE(Object::ClassIDToClassInfo(200), nullptr);
    ASSERT_NE(Object::ClassIDToClassInfo(130), nullptr);
    EXPECT_EQ(Object::ClassIDToClassInfo(200)->base, Object::ClassIDToClassInfo(130));
    EXPECT_EQ(Object::ClassIDToClassInfo(130)->base, Object::ClassIDToClassInfo(18));
    EXPECT_EQ(Object::ClassIDToClassInfo(18)->base, Object::ClassIDToClassInfo(0));
    EXPECT_TRUE(Object::IsClassDerivedFrom(200, 0));

    // A second registration of the id changes nothing.
    const ClassInfo* first = Object::ClassIDToClassInfo(200);
    // Every argument but the id differs from the first registration; the info object, its name and
    // the name lookup are then checked to be untouched.
    Object::RegisterClass(200, 0, "Other", 4, nullptr, false);
    EXPECT_EQ(Object::ClassIDToClassInfo(200), first);
    EXPECT_EQ(first->className, "ProbeAsset");
    EXPECT_EQ(Object::StringToClassID("Other"), -1);
}

int s_Severe = 0;
std::string s_LastMessage;
// Log listener that keeps the latest message of any type but counts errors alone. Text longer than
// 511 characters is cut off by vsnprintf, which still ends it with a null, so the copy into the
// string stays within the buffer.
bool CaptureMessages(int logType, const char* format, va_list args)
{
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    s_LastMessage = buffer;
    if (logType == kLogTypeError)
        ++s_Severe;
    return true;
}

// Does nothing; its address tells the second record from the first, which has a null in that
// place.
void InitProbe() {}

TEST_F(ClassRegistryTest, SecondCallbackRecordIsReportedAndReplacesTheFirst)
{
    s_Severe = 0;
    AddLogListener(CaptureMessages);
    RegisterClassCallbacks(200, RegisterProbe, nullptr, nullptr, nullptr);
    EXPECT_EQ(s_Severe, 0);
    RegisterClassCallbacks(200, RegisterProbe, InitProbe, nullptr, nullptr);
    EXPECT_EQ(s_Severe, 1);
    EXPECT_EQ(s_LastMessage, "ClassID: 200 is already registered. ClassID's have to be unique\n\n");
    EXPECT_EQ(GetClassCallbacks(200)->initializeClass, InitProbe);
}

TEST_F(ClassRegistryTest, IdsOutsideTheTableAreRefused)
{
    s_Severe = 0;
    AddLogListener(CaptureMessages);
    // 236 is the first id past the table, whose last is 235. Each call has to produce one error
    // and leave neither an info nor a name behind.
    Object::RegisterClass(236, -1, "TooHigh", 8, nullptr, true);
    Object::RegisterClass(-3, -1, "Negative", 8, nullptr, true);
    EXPECT_EQ(Object::ClassIDToClassInfo(236), nullptr);
    EXPECT_EQ(Object::StringToClassID("TooHigh"), -1);
    EXPECT_EQ(Object::StringToClassID("Negative"), -1);
    EXPECT_EQ(s_Severe, 2);
}

std::vector<std::string> s_Runs;
// Has to do the real registration besides logging, since classes below EditorExtension need its
// info as their base.
void RunRegister() { s_Runs.push_back("register"); RegisterClass_EditorExtension(); }
void RunInit() { s_Runs.push_back("init"); }
void RunPost() { s_Runs.push_back("post"); }
void RunCleanup() { s_Runs.push_back("cleanup"); }
void RunInit4() { s_Runs.push_back("init 4"); }

TEST_F(ClassRegistryTest, OwnerCallbacksReplaceThePlaceholderAndRunAtTheirPoints)
{
    EXPECT_TRUE(IsPlaceholderClass(4));
    EXPECT_FALSE(IsPlaceholderClass(130));
    // With no register function, Transform stays out of the registry although its initialize
    // callback still runs. No row of kExpectedClasses has it as a base, so no derived class pulls
    // it in either.
    RegisterClassImplementation(4, ClassCallbacks {nullptr, RunInit4, nullptr, nullptr});
    RegisterClassImplementation(18, ClassCallbacks {RunRegister, RunInit, RunPost, RunCleanup});
    EXPECT_FALSE(IsPlaceholderClass(18));
    s_Runs.clear();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    CallInitializeClassCallbacks();
    CallPostInitializeClassCallbacks();
    CallCleanupClassCallbacks();
    // Register functions may run more than once (classes below 18 pull their
    // base chain in first); the other kinds run once each, in ascending id.
    ASSERT_FALSE(s_Runs.empty());
    EXPECT_EQ(s_Runs.front(), "register");
    s_Runs.erase(std::remove(s_Runs.begin(), s_Runs.end(), "register"), s_Runs.end());
    // "init 4" comes before "init" because id 4 is handled before id 18. Transform gave no
    // post-initialize or clean-up function, so those entries appear only for EditorExtension.
    EXPECT_EQ(s_Runs, (std::vector<std::string> {"init 4", "init", "post", "cleanup"}));
    // Transform's owner supplied no register function: it is not registered.
    EXPECT_EQ(Object::ClassIDToClassInfo(4), nullptr);
    EXPECT_EQ(GetClassCallbacks(18), nullptr); // the table was freed
}

// What an owner of Collider would make for the collider classes it has not built.
class ColliderStandIn : public EditorExtension
{
public:
    // The id is stored per object, because one type stands for several classes.
    ColliderStandIn(MemoryLabel label, ObjectCreationMode mode, int classID) : EditorExtension(label, mode), m_ClassID(classID) {}
    int GetClassID() const override { return m_ClassID; }
    int m_ClassID;
    int m_Marker = 0x5EED;
};
Object* MakeColliderStandIn(MemoryLabel label, ObjectCreationMode mode, int classID)
{
    // Memory is taken under the given label and the object is then built in place. The same label
    // goes to the constructor, so the object's own label matches its memory.
    return new (AllocateWithLabel(sizeof(ColliderStandIn), 16, label, 0, "", __LINE__))
        ColliderStandIn(label, mode, classID);
}

// A factory registered for Collider covers the classes derived from it, here ids 65 and 146, while
// Rigidbody, whose base is Component, is made elsewhere. It is registered before the classes are,
// and its size shows up as their instanceSize.
TEST_F(ClassRegistryTest, PlaceholdersBelowAClassComeFromItsOwnersFactory)
{
    RegisterPlaceholderFactory(56, MakeColliderStandIn, int(sizeof(ColliderStandIn)));
    RegisterEverything();
    Object* box = Object::Produce(ClassID::BoxCollider, 0, kMemPhysics, kCreateObjectDefault);
    Object* wheel = Object::Produce(ClassID::WheelCollider, 0, kMemPhysics, kCreateObjectDefault);
    Object* body = Object::Produce(ClassID::Rigidbody, 0, kMemPhysics, kCreateObjectDefault); // not below Collider
    ASSERT_TRUE(box && wheel && body);
    EXPECT_NE(dynamic_cast<ColliderStandIn*>(box), nullptr);
    EXPECT_EQ(static_cast<ColliderStandIn*>(wheel)->m_Marker, 0x5EED);
    EXPECT_EQ(dynamic_cast<ColliderStandIn*>(body), nullptr);
    EXPECT_EQ(box->GetCachedClassID(), 65);
    EXPECT_EQ(Object::ClassIDToClassInfo(65)->instanceSize, int(sizeof(ColliderStandIn)));
    Object::Delete(box);
    Object::Delete(wheel);
    Object::Delete(body);
}

// No fixture is needed: the test only reads the start-up table, which the engine reset leaves as
// it is. The order of the three pairs matters at the end too, since clean-up runs from last to
// first: strings go before the pool, and the pool before the registry.
TEST(ObjectStartupTest, RegistryPoolAndConstantStringsRegisterTheirCallbacksInOrder)
{
    // Registered by a static initialiser of the registry's own translation unit.
    const StartupCallbackRegistry& registry = GetStartupCallbackRegistry();
    int first = -1;
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        if (registry.GetEntry(i).startup == Object::StaticInitialize)
            first = i;
    }
    ASSERT_GE(first, 0);
    // first + 2 is the last entry read below, so it has to be within the count; GetEntry does not
    // check its index.
    ASSERT_LE(first + 2, registry.GetCount() - 1);
    EXPECT_EQ(registry.GetEntry(first).cleanup, Object::StaticDestroy);
    EXPECT_EQ(registry.GetEntry(first + 1).startup, EventManager::StaticInitialize);
    EXPECT_EQ(registry.GetEntry(first + 1).cleanup, EventManager::StaticDestroy);
    EXPECT_EQ(registry.GetEntry(first + 2).startup, InitializeConstantStringTable);
    EXPECT_EQ(registry.GetEntry(first + 2).cleanup, CleanupConstantStringTable);
    // With equal priorities the sort falls back on the row (1, 2 and 8 in StartupTableRow), then
    // on registration order; a different priority would override both.
    for (int i = first; i < first + 3; ++i)
        EXPECT_EQ(registry.GetEntry(i).priority, 0);
}

TEST_F(ClassRegistryTest, NamedPlaceholdersCarryAName)
{
    RegisterEverything();
    Object* material = Object::Produce(ClassID::Material, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->IsDerivedFrom(130));
    material->SetName("Brick");
    EXPECT_STREQ(material->GetName(), "Brick");
    // The class name belongs to id 21, whatever C++ type was built for it.
    EXPECT_EQ(material->GetClassName(), "Material");
    Object::Delete(material);
}
} // namespace

namespace
{
// The named engine numbers, typed by hand: class ids are stored in files,
// awake and load modes are passed to scripts and across the loader.
static_assert(ClassID::Object == 0 && ClassID::GameObject == 1 && ClassID::Component == 2 && ClassID::Transform == 4 &&
              ClassID::Behaviour == 8 && ClassID::EditorExtension == 18 && ClassID::Material == 21 &&
              ClassID::Texture2D == 28 && ClassID::MonoBehaviour == 114 && ClassID::MonoScript == 115 &&
              ClassID::NamedObject == 130 && ClassID::AssetBundle == 142 && ClassID::PreloadData == 150 &&
              ClassID::WheelJoint2D == 235 && ClassID::Undefined == -1);
// Modes are bit sets: kFromLoadOperation is 1 + 2 = 3, which combines kDidLoadFromDisk and
// kDidLoadThreaded, while 4 and 8 are bits of their own.
static_assert(int(AwakeFromLoadMode::kDefault) == 0 && int(AwakeFromLoadMode::kDidLoadFromDisk) == 1 &&
              int(AwakeFromLoadMode::kDidLoadThreaded) == 2 && int(AwakeFromLoadMode::kFromLoadOperation) == 3 &&
              int(AwakeFromLoadMode::kInstantiateOrCreate) == 4 && int(AwakeFromLoadMode::kActivateFromHierarchy) == 8);
// 3 contains bit 1, so the first test holds; 2 does not, so the second has to be false.
static_assert(HasAwakeBits(AwakeFromLoadMode::kFromLoadOperation, AwakeFromLoadMode::kDidLoadFromDisk) &&
              !HasAwakeBits(AwakeFromLoadMode::kDidLoadThreaded, AwakeFromLoadMode::kDidLoadFromDisk));
// The values are not contiguous: 5 follows 3, and 4 has no name in this check.
static_assert(int(SceneLoadMode::kSingle) == 0 && int(SceneLoadMode::kAdditive) == 1 && int(SceneLoadMode::kFirst) == 2 &&
              int(SceneLoadMode::kAssets) == 3 && int(SceneLoadMode::kAdditiveSecondForm) == 5);

// A ClassID parameter takes names and explicit conversions, never a bare int.
static_assert(!std::is_convertible_v<int, ClassID> && std::is_convertible_v<ClassID, int>);

} // namespace
