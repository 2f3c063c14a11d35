// Game-object creation for scripts, primitives and LOD forcing.

#include "Runtime/Core/GameObjects/GameObjectScripting.h"
#include "Runtime/Core/GameObjects/LODGroupForcing.h"
#include "Runtime/Core/GameObjects/PrimitiveObjects.h"
#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"

namespace gotest
{
namespace
{
// Managed types are the scripting classes themselves in this double.
class TypeHost : public FakeScriptingHost
{
public:
    ScriptingClass* GetClassFromSystemType(void* type) override { return static_cast<ScriptingClass*>(type); }
    ScriptingClass* GetScriptBehaviourBaseClass() override { return &behaviourBase; }
    // Keeps the produced object in the class, where later lookups find it, and counts the calls so
    // that a test can tell how many script assets were made.
    Object* CreateScriptForClass(ScriptingClass* klass) override
    {
        klass->script = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
        ++created;
        return klass->script;
    }
    // A test class derives from this by pointing its base at the member, so the host has to exist
    // before such a class is set up and must outlive its use.
    ScriptingClass behaviourBase;
    int created = 0;
};

// The typedef gives these tests a suite name of their own while they run on the UtilityTest
// fixture unchanged.
typedef UtilityTest ScriptingCreationTest;

TEST_F(ScriptingCreationTest, CreatingAndAddingByType)
{
    // A null name selects the default name, and the Transform is present without being asked for.
    GameObject* go = CreateGameObjectForScripting(nullptr);
    EXPECT_STREQ(go->GetName(), "New Game Object");
    EXPECT_EQ(ComponentNames(*go), (std::vector<std::string> {"Transform"}));

    TypeHost host;
    SetScriptingHostInterface(&host);
    ScriptingClass mover;
    mover.name = "Mover";
    mover.base = &host.behaviourBase;
    host.classes.push_back(&mover);
    void* wrapper = AddComponentByTypeForScripting(*go, &mover);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(host.created, 1) << "the script asset is made first";
    // In this double the wrapper is the native component itself, which is why a plain cast is
    // enough.
    Component* behaviour = static_cast<Component*>(wrapper);
    // The native class is the same for all scripts; which script it runs is known from the host,
    // checked next.
    EXPECT_EQ(behaviour->GetClassName(), "MonoBehaviour");
    EXPECT_EQ(host.GetScriptClassOfBehaviour(behaviour), &mover);

    ScriptingClass unknown;
    unknown.name = "NotAnEngineClass";
    unknown.nameSpace = "KavioEngine";
    // Being in the engine's namespace is not enough: the name matches no engine class, so the
    // result is null. The report quotes an empty name, not "NotAnEngineClass".
    EXPECT_EQ(AddComponentByTypeForScripting(*go, &unknown), nullptr);
    EXPECT_EQ(CapturedLog::Count("Can't add component because '' is not derived from Component."), 1u);
    EXPECT_EQ(AddComponentByNameForScripting(go, "Nothing"), nullptr);
    EXPECT_EQ(CapturedLog::Count("Can't add component because class 'Nothing' doesn't exist!"), 1u);
    // Transform and the one MonoBehaviour: the two failed calls have added nothing.
    EXPECT_EQ(go->GetComponentCount(), 2);
}

// Records what the primitive set-up asks of the other subsystems' owners.
struct PrimitiveRecord : BuiltinResourcesInterface, RenderersInterface, PhysicsInterface
{
    // One list for all three interfaces, so the order of calls across the subsystems is checked as
    // well as their arguments.
    std::vector<std::string> calls;
    Object* Find(int classID, const char* name) override
    {
        calls.push_back(Format("find %d %s", classID, name));
        // No resource is ever found, so the set-up has to carry on with a null mesh and still pass
        // it to SetSharedMesh.
        return nullptr;
    }
    void SetSharedMesh(Component& filter, Object* mesh) override
    {
        calls.push_back(Format("mesh %s %s", filter.GetClassName().c_str(), mesh ? "set" : "null"));
    }
    void SetCapsuleHeight(Component& capsule, float height) override
    {
        calls.push_back(Format("height %s %g", capsule.GetClassName().c_str(), height));
    }
    void SetMaterial(Component& renderer, int slot, Object* material) override
    {
        calls.push_back(Format("material %s %d %s", renderer.GetClassName().c_str(), slot, material ? "set" : "null"));
    }
};

TEST_F(ScriptingCreationTest, EachPrimitiveGetsItsComponentsMeshAndColliderSetUp)
{
    PrimitiveRecord record;
    SetBuiltinResourcesInterface(&record);
    SetRenderersInterface(&record);
    SetPhysicsInterface(&record);
    // Counted before and after the refused shapes, to show that a refusal does not leave a
    // half-made game object behind. Valid shapes are 0 to 5, so 6 and -1 are the nearest values
    // outside.
    const int before = Object::FindObjectsOfType(0, nullptr, false);
    EXPECT_EQ(CreatePrimitive(6), nullptr);
    EXPECT_EQ(CreatePrimitive(-1), nullptr);
    EXPECT_EQ(Object::FindObjectsOfType(0, nullptr, false), before);

    struct Expected
    {
        const char* name;
        const char* collider;
        const char* mesh;
        bool height;
    };
    // The position in this table is the shape number given to CreatePrimitive, for example 3 for
    // the cube. The cylinder has no collider type of its own: it uses the capsule's and so needs
    // the height as well.
    const Expected shapes[] = {
        {"Sphere", "SphereCollider", "New-Sphere.fbx", false},   {"Capsule", "CapsuleCollider", "New-Capsule.fbx", true},
        {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx", true}, {"Cube", "BoxCollider", "Cube.fbx", false},
        {"Plane", "MeshCollider", "New-Plane.fbx", false},        {"Quad", "MeshCollider", "Quad.fbx", false},
    };
    for (int shape = 0; shape < 6; ++shape)
    {
        SCOPED_TRACE(shapes[shape].name);
        record.calls.clear();
        GameObject* go = CreatePrimitive(shape);
        ASSERT_NE(go, nullptr);
        EXPECT_STREQ(go->GetName(), shapes[shape].name);
        EXPECT_TRUE(go->IsActive());
        EXPECT_EQ(go->GetTag(), 0);
        EXPECT_EQ(go->GetLayer(), 0u);
        // Compared in order: the collider has to be added between the mesh filter and the
        // renderer.
        EXPECT_EQ(ComponentNames(*go),
                  (std::vector<std::string> {"Transform", "MeshFilter", shapes[shape].collider, "MeshRenderer"}));
        // The mesh is looked up and assigned first, then the collider is sized, then the material
        // is set. Shape 3 gives "find 43 Cube.fbx", "mesh MeshFilter null", "material MeshRenderer
        // 0 null"; shape 1 has "height CapsuleCollider 2" before the material.
        std::vector<std::string> calls = {std::string("find 43 ") + shapes[shape].mesh, "mesh MeshFilter null"};
        if (shapes[shape].height)
            calls.push_back("height CapsuleCollider 2");
        calls.push_back("material MeshRenderer 0 null");
        EXPECT_EQ(record.calls, calls);
    }
    // The record is a local variable, so the three pointers to it are cleared before it goes out
    // of scope.
    SetBuiltinResourcesInterface(nullptr);
    SetRenderersInterface(nullptr);
    SetPhysicsInterface(nullptr);
}

// A LOD group held in plain fields. Tests fill lods with the input, and the setters leave their
// results in mask, reference and size.
class FakeLODGroup : public LODGroupAccess
{
public:
    explicit FakeLODGroup(Transform& transform) : m_Transform(transform) {}
    int GetLODCount() const override { return int(lods.size()); }
    int GetRendererCount(int lod) const override { return int(lods[size_t(lod)].size()); }
    bool GetRendererBounds(int lod, int index, AABB& bounds, Matrix4x4f& localToWorld) const override
    {
        const Renderer& renderer = lods[size_t(lod)][size_t(index)];
        // The two output arguments stay untouched in this case, so a caller must look at the
        // result before using them.
        if (!renderer.hasBounds)
            return false;
        bounds = renderer.bounds;
        localToWorld = renderer.transform->GetLocalToWorldMatrix();
        return true;
    }
    int GetRegistryIndex() const override { return registryIndex; }
    void SetForcedLODMask(uint32_t value) override { mask = value; }
    Transform& GetGroupTransform() const override { return m_Transform; }
    void SetLocalReferencePoint(const Vector3f& point) override { reference = point; }
    void SetSize(float value) override { size = value; }

    struct Renderer
    {
        bool hasBounds;
        AABB bounds;
        Transform* transform;
    };
    std::vector<std::vector<Renderer>> lods;
    int registryIndex = 0;
    // This and the two values below start with something the tests do not expect as a result, so a
    // setter that was not called shows up.
    uint32_t mask = 0xFFFFu;
    Vector3f reference = Vector3f(-1, -1, -1);
    float size = -1.0f;

private:
    Transform& m_Transform;
};

TEST_F(ScriptingCreationTest, ForcingALevel)
{
    const char* warning = "SetLODs: Attempting to force a LOD outside the number available LODs";
    GameObject* go = CreateGameObject("Tree", "Transform", nullptr);
    FakeLODGroup group(*go->QueryTransform());
    group.lods.resize(3);
    // The mask has one bit per level: forcing level 2 gives 1 << 2 = 4, and -1 clears the mask to
    // end the forcing.
    ForceLOD(group, 2);
    EXPECT_EQ(group.mask, 4u);
    ForceLOD(group, -1);
    EXPECT_EQ(group.mask, 0u);
    group.mask = 2;
    // With three levels the last valid one is 2. Level 3 is refused with a warning and the earlier
    // mask stays.
    ForceLOD(group, 3);
    EXPECT_EQ(group.mask, 2u);
    EXPECT_EQ(CapturedLog::Count(warning), 1u);
    group.registryIndex = -1;
    // Level 0 exists, but a group with a negative registry index is refused in the same way and
    // with the same warning.
    ForceLOD(group, 0);
    EXPECT_EQ(group.mask, 2u);
    EXPECT_EQ(CapturedLog::Count(warning), 2u);
}

TEST_F(ScriptingCreationTest, RecalculatedBoundsAreInTheGroupsUnscaledSpace)
{
    GameObject* go = CreateGameObject("Tree", "Transform", nullptr);
    Transform& transform = *go->QueryTransform();
    transform.SetLocalScale(Vector3f(2, 2, 2));
    transform.SetLocalPosition(Vector3f(10, 0, 0));
    FakeLODGroup group(transform);

    // No renderers with bounds: origin and size 1, divided by the scale.
    group.lods = {{{false, AABB(), &transform}}, {}};
    // Level 0 has a renderer that reports no bounds and level 1 has no renderers, so neither
    // contributes. The size is 1 / 2 = 0.5.
    RecalculateBounds(group);
    EXPECT_EQ(group.reference, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(group.size, 0.5f);

    // A renderer on the group's transform spanning 4 units along y (2 and 1
    // along the others), centred at (0, 1, 0) in its own space.
    group.lods = {{{true, AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 0.5f)), &transform}}, {{false, AABB(), &transform}}};
    // The expected centre is the box's own (0, 1, 0), free of the group's offset of 10 and its
    // scale of 2. The expected size is the longest side divided by the scale: 4 / 2 = 2.
    RecalculateBounds(group);
    const float tolerance = 1e-5f;
    EXPECT_NEAR(group.reference.x, 0.0f, tolerance);
    EXPECT_NEAR(group.reference.y, 1.0f, tolerance);
    EXPECT_NEAR(group.reference.z, 0.0f, tolerance);
    EXPECT_NEAR(group.size, 2.0f, tolerance);
}
} // namespace
} // namespace gotest
