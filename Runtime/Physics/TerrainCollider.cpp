/*
 * Gives a terrain its physics: a height field shape made from the terrain data, plus one upright
 * capsule actor for each tree whose prefab has a capsule collider. Create starts with Cleanup and
 * then asks the terrain interface for the field, so a rebuild replaces the old shapes. A message
 * that the terrain data is being destroyed also leads to Cleanup. Transform changes pose the
 * height field shape.
 */
#include "Runtime/Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitLink.h"

namespace
{
// Lower limit for a tree capsule's radius and height, so that a zero scale does not give a shape
// without size.
const float kMinimumTreeDimension = 0.00001f;
// A sample of 32766 stands for the terrain's full height.
const float kFullHeightSample = 32766.0f;
const int kTerrainDataDestroyed = 256;
// The kit material of the field's hole triangles.
const uint16_t kHoleMaterial = 1;

// The shape refers to the terrain data's height field, so it must go when the data does. Other
// change values are ignored here. The cast relies on the handler being registered for this class.
void OnTerrainChanged(Object* receiver, int, MessageData& data)
{
    if (data.GetInt() == kTerrainDataDestroyed)
        static_cast<TerrainCollider*>(receiver)->Cleanup();
}

void RegisterClass_TerrainCollider()
{
    EnsureClassRegistered(int(ClassID::Collider));
    Object::RegisterClass(int(ClassID::TerrainCollider), int(ClassID::Collider), "TerrainCollider",
                          int(sizeof(TerrainCollider)), ProduceObjectOfClass<TerrainCollider>, false);
}

void InitializeClass_TerrainCollider()
{
    RegisterMessageHandler(int(ClassID::TerrainCollider), kTerrainChanged, OnTerrainChanged, kMessageInt);
}
} // namespace

TerrainCollider::TerrainCollider(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode), m_HeightmapLink(*this)
{
}

TerrainCollider::~TerrainCollider()
{
    Cleanup();
}

template <class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Align();
    // The reference passes through a pointer of the stored type and returns by instance ID:
    // reading brings in the new ID, writing leaves it as it was.
    PPtr<TerrainDataReference> stored(m_TerrainData.GetInstanceID());
    transfer.Transfer(stored, "m_TerrainData");
    m_TerrainData = PPtr<Object>(stored.GetInstanceID());
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}

KAVIO_INSTANTIATE_TRANSFER(TerrainCollider)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TerrainCollider)

Object* TerrainCollider::GetTerrainData() const
{
    Object* data = m_TerrainData.Resolve();
    // m_TerrainData can hold an ID of any object, so one of another class counts as no terrain
    // data.
    return data && data->IsDerivedFrom(ClassID::TerrainData) ? data : nullptr;
}

void TerrainCollider::SetTerrainData(int instanceID)
{
    if (instanceID == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData = PPtr<Object>(instanceID);
    // An ID that gives no terrain data still removes the old shapes, because Create cleans up
    // before it looks for a field.
    Create(nullptr);
}

void TerrainCollider::Create(Rigidbody* ignore)
{
    Cleanup();
    Object* terrainData = GetTerrainData();
    TerrainInterface* terrain = GetTerrainInterface();
    PhysicsKit::HeightField* field = terrainData && terrain ? terrain->GetPhysicsHeightField(*terrainData) : nullptr;
    if (!field)
        return;
    const Vector3f scale = terrain->GetHeightmapScale(*terrainData);
    const int materialIndex = terrain->GetDefaultPhysicMaterialIndex(*terrainData);
    PhysicsKit::ShapeDesc desc;
    desc.type = PhysicsKit::kShapeHeightField;
    desc.heightField = field;
    // Height per sample unit: with scale.y at 600, a sample of 16383 lies at 16383 * 600 / 32766 =
    // 300.
    desc.heightScale = scale.y / kFullHeightSample;
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    // Rows run along x and columns along z.
    const float width = scale.x * float(field->GetRows() - 1), length = scale.z * float(field->GetColumns() - 1);
    // Factors that turn a distance along x or z into 0 to 1 across the terrain. With 513 rows 2
    // apart the width is 1024 and the factor 1/1024; a single row has no width and gets 0 instead
    // of a division by zero.
    m_TexCoordFactors = Vector2f(width > 0.0f ? 1.0f / width : 0.0f, length > 0.0f ? 1.0f / length : 0.0f);
    // Drops the lowest seven bits of the index: 300 gives 2, and the remaining 44 is not passed
    // here.
    desc.materialIndexHighBits = uint16_t(materialIndex >> 7);
    desc.holeMaterial = kHoleMaterial;
    desc.meshFlags = PhysicsKit::kMeshSmoothSphereCollisions;
    FinalizeCreate(desc, true, ignore);
    // Linked only when a shape was really made; Cleanup undoes the link.
    if (m_Shape)
        terrain->AddTerrainCollider(*terrainData, m_HeightmapLink);
    if (m_CreateTreeColliders)
        CreateTreeColliders();
}

void TerrainCollider::CreateTreeColliders()
{
    Object* terrainData = GetTerrainData();
    TerrainInterface* terrain = GetTerrainInterface();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (!terrainData || !terrain || !scene || !transform)
        return;
    std::vector<TerrainTreeColliderInstance> trees;
    terrain->GetTreeColliderInstances(*terrainData, trees);
    const uint32_t mask = gameObject->GetMessageMask();
    const Vector3f origin = transform->GetPosition();
    const Vector3f size = terrain->GetHeightmapSize(*terrainData);
    // Trees take this collider's material, not that of the prefab's capsule.
    const uint16_t material = KitMaterialIndexOf(m_Material.Resolve());
    for (const TerrainTreeColliderInstance& tree : trees)
    {
        Kavio::GameObject* prefab = PPtr<Kavio::GameObject>(tree.prototypePrefab).Resolve();
        CapsuleCollider* capsule = prefab ? prefab->QueryComponent<CapsuleCollider>() : nullptr;
        if (!capsule)
            continue;
        const float w = tree.widthScale, h = tree.heightScale;
        // The absolute value keeps the radius positive for a mirrored tree with a negative width
        // scale.
        const float r = capsule->GetRadius() * std::fabs(w);
        PhysicsKit::ShapeDesc shape;
        shape.type = PhysicsKit::kShapeCapsule;
        shape.userData = this;
        shape.materialIndex = material;
        shape.radius = std::max(r, kMinimumTreeDimension);
        // The collider's height includes both round ends, while the kit wants the part between
        // them. Radius 0.5 and height 4 at scale 2 give r = 1 and 8 - 2 = 6. A capsule no taller
        // than its diameter gets the minimum and is almost a sphere.
        shape.height = std::max(std::max(std::fabs(capsule->GetHeight() * h), kMinimumTreeDimension) - 2.0f * r,
                                kMinimumTreeDimension);
        shape.group = uint16_t(prefab->GetLayer() & 31u);
        const Vector3f& c = capsule->GetCenter();
        // Upright whatever the prefab capsule's direction and the tree's turn.
        const Vector3f at = origin + Vector3f(tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z) +
                            Vector3f(c.x * w, c.y * h, c.z * w);
        const PhysicsKit::ShapeDesc* shapes[] = {&shape};
        PhysicsKit::ActorDesc actor;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        // Bit 0 is tested first and wins, so a mask of 3 gives group 2, a mask of 2 gives 1, and
        // neither bit gives 0.
        actor.group = uint16_t((mask & 1u) ? 2 : (mask & 2u) ? 1 : 0);
        actor.globalPose.position = ToKit(at);
        PhysicsKit::Actor* made = scene->CreateActor(actor);
        if (!made)
        {
            // All or nothing: one failure releases the tree actors made so far, while the height
            // field shape stays.
            ErrorString("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?");
            for (PhysicsKit::Shape* treeShape : m_TreeShapes)
                treeShape->GetActor().GetScene().ReleaseActor(treeShape->GetActor());
            m_TreeShapes.clear();
            return;
        }
        // Each tree actor has exactly one shape, so keeping the shape is enough to find and
        // release its actor later.
        m_TreeShapes.push_back(made->GetShapes()[0]);
    }
}

// Can be repeated, since the list is emptied and no released shape stays in it. Trees are released
// as whole actors because each has its own, unlike the height field shape, which goes through
// ReleaseShape.
void TerrainCollider::Cleanup()
{
    ReleaseShape();
    for (PhysicsKit::Shape* tree : m_TreeShapes)
        tree->GetActor().GetScene().ReleaseActor(tree->GetActor());
    m_TreeShapes.clear();
    m_HeightmapLink.RemoveFromList();
}

void TerrainCollider::SetPoseFromTransform()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (!m_Shape || !transform)
        return;
    // Flat at the transform's position: the terrain ignores its rotation.
    m_Shape->SetGlobalPose(KitPose(transform->GetPosition(), Quaternionf()));
}

void TerrainCollider::TransformChanged(int changeMask)
{
    Collider::TransformChanged(changeMask);
    if (m_Shape)
        SetPoseFromTransform();
}

// The second callback installs the terrain message handler; without it the collider would not hear
// that its data is being destroyed.
void RegisterTerrainColliderClass()
{
    RegisterClassImplementation(int(ClassID::TerrainCollider),
                                ClassCallbacks {RegisterClass_TerrainCollider, InitializeClass_TerrainCollider, nullptr,
                                                nullptr});
}
