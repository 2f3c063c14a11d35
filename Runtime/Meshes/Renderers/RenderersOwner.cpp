/*
 * Connects lower-level code to the renderers through one static RenderersInterface object, whose
 * pointer InstallRenderersOwner sets and RemoveRenderersOwner sets back to null. The object holds
 * no state: a call checks the class of the object it gets, then forwards to the renderer or mesh
 * filter. RegisterRendererClasses separately passes the renderer classes to the class table.
 */
#include "Runtime/Meshes/Renderers/RenderersOwner.h"

#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"

namespace
{

class RenderersOwner : public RenderersInterface
{
public:
    void UpdateAllRenderers() override { ::UpdateAllRenderers(); }
    void UpdateAllSkinnedMeshes(int mode) override { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(mode); }
    bool HasLightmap(Object* renderer) override
    {
        Renderer* r = AsRenderer(renderer);
        return r && r->IsLightmapped();
    }
    int GetLightmapIndex(Object* renderer) override
    {
        Renderer* r = AsRenderer(renderer);
        // An object that is no renderer reads as index 0, which a caller cannot tell from a real
        // index 0.
        return r ? r->GetLightmapIndexInt() : 0;
    }
    void SetLightmapIndex(Object* renderer, int index) override
    {
        if (Renderer* r = AsRenderer(renderer))
            r->SetLightmapIndex(index);
    }
    void SetSharedMesh(Kavio::Component& component, Object* mesh) override
    {
        // An object of another class counts as no mesh, so the component's mesh is cleared.
        const PPtr<Mesh> shared(mesh && mesh->IsDerivedFrom(ClassID::Mesh) ? mesh->GetInstanceID() : 0);
        if (component.IsDerivedFrom(ClassID::MeshFilter))
            static_cast<MeshFilter&>(component).SetSharedMesh(shared);
        else if (component.GetClassID() == int(ClassID::MeshRenderer))
            static_cast<MeshRenderer&>(component).SetSharedMesh(shared);
    }
    void SetMaterial(Kavio::Component& renderer, int slot, Object* material) override
    {
        Renderer* r = AsRenderer(&renderer);
        if (!r || slot < 0)
            return;
        // Grows the list to reach the slot: slot 3 on a renderer with one material makes the count
        // 4 before the material is set.
        if (slot >= r->GetMaterialCount())
            r->SetMaterialCount(slot + 1);
        r->SetMaterial(PPtr<Material>(material ? material->GetInstanceID() : 0), slot);
    }
};
RenderersOwner s_Owner;
} // namespace

void InstallRenderersOwner()
{
    SetRenderersInterface(&s_Owner);
}

void RemoveRenderersOwner()
{
    SetRenderersInterface(nullptr);
}

void RegisterRendererClasses()
{
    RegisterRendererClass();
    RegisterMeshRendererClass();
    RegisterMeshFilterClass();
    RegisterSkinnedMeshRendererClass();
    RegisterLineRendererClass();
    RegisterTrailRendererClass();
}
