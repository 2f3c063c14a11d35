#pragma once

// TerrainCollider (class 154): makes a terrain solid. It places the kit
// height field the terrain module builds from a TerrainData's heightmap
// (through the terrain interface, TerrainInterface.h) as a height-field
// shape at the game object's position (the transform's rotation and scale do
// not enter), and with m_CreateTreeColliders gives every tree whose
// prototype's prefab carries a CapsuleCollider an upright static capsule
// actor of its own. The heightmap tells it to rebuild after its heights
// change; the terrain data's destruction ("OnTerrainChanged" 256) releases
// it. It takes no material of its own (the heightmap's material is the
// surface's). Main thread only.

#include <vector>

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Interfaces/TerrainInterface.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PrimitiveColliders.h"

// The terrain module's TerrainData (class 156) as the collider's stored
// reference names it; the reference is only read and written by it, never
// resolved to this class.
class TerrainDataReference : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::TerrainData;
    static const char* GetClassStringStatic() { return "TerrainData"; }
    TerrainDataReference() = delete;
};

class TerrainCollider : public Collider
{
public:
    static constexpr ClassID kClassID = ClassID::TerrainCollider;
    static const char* GetClassStringStatic() { return "TerrainCollider"; }
    static const char* GetTypeString() { return "TerrainCollider"; }
    TerrainCollider(MemoryLabel label, ObjectCreationMode creationMode);
    ~TerrainCollider() override;
    int GetClassID() const override { return kClassID; }
    KAVIO_COLLIDER_OBJECT_SLOTS()

    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(int changeMask) override;
    void SetPoseFromTransform() override;

    // Stored and built at once when it changes.
    void SetTerrainData(int instanceID);
    Object* GetTerrainData() const;
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    void CreateTreeColliders();
    const std::vector<PhysicsKit::Shape*>& GetTreeShapes() const { return m_TreeShapes; }
    // What turns a hit's x and z offsets from the terrain's position into
    // its texture coordinate over the terrain: one over the terrain's
    // width and length, cached when the shape is built ((0, 0) before).
    Vector2f GetTexCoordFactors() const { return m_TexCoordFactors; }

private:
    struct HeightmapLink : TerrainColliderLink
    {
        explicit HeightmapLink(TerrainCollider& owner) : collider(&owner) {}
        void RebuildCollider() override { collider->Create(nullptr); }
        TerrainCollider* collider;
    };

    PPtr<Object> m_TerrainData;
    bool m_CreateTreeColliders = true;
    HeightmapLink m_HeightmapLink;
    std::vector<PhysicsKit::Shape*> m_TreeShapes;
    Vector2f m_TexCoordFactors = Vector2f(0.0f, 0.0f);
};

void RegisterTerrainColliderClass();
