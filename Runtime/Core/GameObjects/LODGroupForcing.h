#pragma once

// Forcing a LOD group to one level and recalculating its bounds (the managed
// API's LODGroup.ForceLOD and LODGroup.RecalculateBounds; setting new LODs
// also ends with a bounds recalculation).
//
// The LOD group, its registry record and the renderers belong to the culling
// subsystem; these operations see them only through LODGroupAccess, which
// the LOD group implements. Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class Transform;

class LODGroupAccess
{
public:
    virtual ~LODGroupAccess() {}
    virtual int GetLODCount() const = 0;
    virtual int GetRendererCount(int lod) const = 0;
    // Resolves renderer `index` of the LOD; false for a null reference, a
    // renderer that cannot be loaded, or one whose game object has no local
    // bounds. Otherwise the renderer's local bounds and its rendering
    // transform's local-to-world matrix.
    virtual bool GetRendererBounds(int lod, int index, AABB& localBounds, Matrix4x4f& localToWorld) const = 0;
    // -1 when the group is not registered with the LOD-group registry.
    virtual int GetRegistryIndex() const = 0;
    // The registry record's forced-LOD mask (bit i = LOD i forced, 0 = none).
    virtual void SetForcedLODMask(uint32_t mask) = 0;
    virtual Transform& GetGroupTransform() const = 0;
    // Both re-register the group.
    virtual void SetLocalReferencePoint(const Vector3f& point) = 0;
    virtual void SetSize(float size) = 0;
};

void ForceLOD(LODGroupAccess& group, int index);
void RecalculateBounds(LODGroupAccess& group);
