#pragma once

// Owner: meshes and renderers (mesh filters, renderers and their lightmap
// indices). Null: no renderer or mesh filter does anything: updates are
// empty, no renderer names a lightmap (index 0), setting a mesh or a material
// is dropped. Main thread only. Renderers are objects of class Renderer (25)
// or derived; mesh filters of class MeshFilter (33).

class Object;
namespace Kavio
{
class Component;
}

class RenderersInterface
{
public:
    virtual ~RenderersInterface() = default;
    // Every renderer updated once.
    virtual void UpdateAllRenderers() {}
    // Every skinned mesh updated once (mode 1: the frame's update).
    virtual void UpdateAllSkinnedMeshes(int /*mode*/) {}

    // A renderer's lightmap index: whether it names a lightmap, its value,
    // setting it.
    virtual bool HasLightmap(Object* /*renderer*/) { return false; }
    virtual int GetLightmapIndex(Object* /*renderer*/) { return 0; }
    virtual void SetLightmapIndex(Object* /*renderer*/, int /*index*/) {}

    // The shared mesh of a mesh filter, or of a mesh renderer (a TextMesh
    // hands its own mesh to the renderer directly).
    virtual void SetSharedMesh(Kavio::Component& /*meshFilterOrRenderer*/, Object* /*mesh*/) {}
    // A renderer's material in a slot (null clears the slot).
    virtual void SetMaterial(Kavio::Component& /*renderer*/, int /*slot*/, Object* /*material*/) {}
};

RenderersInterface& GetRenderersInterface();
void SetRenderersInterface(RenderersInterface* owner);
