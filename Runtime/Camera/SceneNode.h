#pragma once

// A registered renderer as culling sees it: one SceneNode in the scene-node
// registry, addressed by its SceneHandle (an index into the node list), with
// its world bounds in a parallel array (SceneNodeRegistry.h).

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class BaseRenderer;
class LODGroup;
class Object;

// An index into the registry's node list; -1: not registered.
typedef int32_t SceneHandle;
enum
{
    kInvalidSceneHandle = -1
};

// The component side of a renderer in the scene (Renderer implements it, in
// the layer above): the registry tells it when its node moves to another
// slot, and the LOD groups that list it keep their link through it.
class SceneRendererLink
{
public:
    virtual BaseRenderer& GetBaseRenderer() = 0;
    // The component, for names and the instance id of messages.
    virtual Object& GetRendererObject() = 0;
    virtual SceneHandle GetSceneHandle() const = 0;
    virtual void SetSceneHandle(SceneHandle handle) = 0;
    // The LOD group that lists this renderer (not owned), or null.
    virtual LODGroup* GetLODGroup() const = 0;
    virtual void SetLODGroup(LODGroup* group) = 0;
    // The renderer's local bounds and its rendering transform's
    // local-to-world matrix; false when its game object has no local bounds.
    virtual bool GetBoundsForLODGroup(AABB& localBounds, Matrix4x4f& localToWorld) = 0;

protected:
    ~SceneRendererLink() = default;
};

struct SceneNode
{
    BaseRenderer* renderer = nullptr;    // null for a placeholder of an occlusion object
    SceneRendererLink* link = nullptr;   // the component side (null for placeholders)
    int32_t layer = 0;                   // only the low 5 bits are used
    int32_t occlusionObjectIndex = -1;   // the baked object this node stands for
    uint32_t lodGroupIndex = 0;          // 0 without a group
    uint32_t lodMask = 0;                // bit i: the renderer belongs to level i; 0: not in a group
    uint8_t willRender = 0;              // a component of the game object handles "OnWillRenderObject"
    uint8_t boundsQueued = 0;            // a bounds refresh is pending
    uint8_t removalPending = 0;          // removal requested while callbacks ran
};
