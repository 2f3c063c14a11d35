#pragma once

// Owner: the terrain module. Its slot is the module registry's
// (GetTerrainInterface / SetTerrainInterface in ModuleRegistry.h), null
// while no terrain module is installed. What the 3D physics module's
// TerrainCollider asks of a TerrainData's heightmap and tree database; the
// bodies here are the absent behaviour (no height field, no trees). Main
// thread only.

#include <vector>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/List.h"

class Object;
namespace PhysicsKit
{
class HeightField;
}

// A terrain collider's place in a heightmap's list of colliders: after the
// heightmap rebuilds its height field (new heights, a new resolution) it
// tells every linked collider to rebuild its shape. The collider owns the
// node and unlinks it itself.
class TerrainColliderLink : public ListNode
{
public:
    virtual void RebuildCollider() = 0;

protected:
    ~TerrainColliderLink() = default;
};

// What a tree collider needs of a tree instance: the instance's normalized
// position, its width and height scales, and its prototype's prefab (the
// game object's instance id, 0 for none).
struct TerrainTreeColliderInstance
{
    Vector3f position;
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int prototypePrefab = 0;
};

class TerrainInterface
{
public:
    virtual ~TerrainInterface() = default;
    // The heightmap's physics height field, made on first request through
    // the physics interface.
    virtual PhysicsKit::HeightField* GetPhysicsHeightField(Object& /*terrainData*/) { return nullptr; }
    // The kit index of the heightmap's default physic material (0: none).
    virtual int GetDefaultPhysicMaterialIndex(Object& /*terrainData*/) { return 0; }
    // ((x resolution - 1) x scale.x, scale.y, (z resolution - 1) x scale.z).
    virtual Vector3f GetHeightmapSize(Object& /*terrainData*/) { return Vector3f::zero; }
    // The heightmap's scale: sample spacing along x and z, and the height.
    virtual Vector3f GetHeightmapScale(Object& /*terrainData*/) { return Vector3f::zero; }
    // The tree instances with their prototypes' prefabs (instances whose
    // prototype index leaves the prototype list have no prefab).
    virtual void GetTreeColliderInstances(Object& /*terrainData*/, std::vector<TerrainTreeColliderInstance>& out)
    {
        out.clear();
    }
    virtual void AddTerrainCollider(Object& /*terrainData*/, TerrainColliderLink& /*link*/) {}

    // The height at a world position over a terrain at `terrainPosition`
    // (its own height added); false for an object that is no TerrainData
    // and for positions outside the terrain. Only reads the heightmap: the
    // navigation's worker jobs may call it.
    virtual bool GetInterpolatedHeight(const Object* /*terrainData*/, const Vector3f& /*terrainPosition*/,
                                       const Vector3f& /*worldPosition*/, float& /*height*/)
    {
        return false;
    }
    // Once per culled camera (the camera being culled; null: the current
    // one), before its culling output is made: updates and queues every
    // active terrain the culling mask shows.
    virtual void CullAllTerrains(int /*cullingMask*/, Object* /*camera*/) {}
};
