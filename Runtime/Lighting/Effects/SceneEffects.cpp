/*
 * Forwards halo and flare calls made through SceneEffectsInterface to their managers, and ties the
 * intermediate renderer pools to the same install and uninstall pair. The forwarding object holds
 * no state: handles come from the managers and go back to them unchanged. Class registration is a
 * separate step that installs nothing.
 */
#include "Runtime/Lighting/Effects/SceneEffects.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/SceneEffectsInterface.h"
#include "Runtime/Lighting/Effects/Flare.h"
#include "Runtime/Lighting/Effects/Halo.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Projector.h"

namespace
{
class SceneEffectsOwner final : public SceneEffectsInterface
{
public:
    int AddHalo() override
    {
        // The halo manager can be absent: adding then returns 0, and updates and deletes do
        // nothing.
        HaloManager* manager = GetHaloManager();
        return manager ? manager->AddHalo() : 0;
    }
    void UpdateHalo(int handle, const Vector3f& position, const PackedColorRGBA& color, float size,
                    int layers) override
    {
        if (HaloManager* manager = GetHaloManager())
            manager->UpdateHalo(handle, position, color, size, layers);
    }
    void DeleteHalo(int handle) override
    {
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(handle);
    }
    int AddFlare() override { return FlareManager::Get().AddFlare(); }
    void UpdateFlare(int handle, int flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, int layers, int ignoredLayers) override
    {
        // The flare arrives as an instance ID; an object of another type turns into null through
        // the cast, and the manager receives that null.
        FlareManager::Get().UpdateFlare(handle, dynamic_cast<Flare*>(Object::FindByInstanceID(flare)), position,
                                        directional, brightness, color, fadeSpeed, layers, ignoredLayers);
    }
    void DeleteFlare(int handle) override { FlareManager::Get().DeleteFlare(handle); }
    void RenderFlares(Object& camera) override
    {
        // Draws only for a camera whose game object carries an enabled FlareLayer; an object that
        // is not a camera is ignored.
        Camera* asCamera = dynamic_cast<Camera*>(&camera);
        GameObject* go = asCamera ? asCamera->GetGameObjectPtr() : nullptr;
        const FlareLayer* layer = go ? go->QueryComponent<FlareLayer>() : nullptr;
        if (layer && layer->GetEnabled())
            FlareManager::Get().RenderFlares();
    }
};
// Static, so the pointer handed out at install stays valid until uninstall clears it.
SceneEffectsOwner s_Owner;
} // namespace

void InstallSceneEffectsOwner()
{
    SetSceneEffectsInterface(&s_Owner);
    CreateIntermediateRendererPools();
}

void UninstallSceneEffectsOwner()
{
    // The interface is withdrawn before the pools are freed.
    SetSceneEffectsInterface(nullptr);
    DestroyIntermediateRendererPools();
}

void RegisterSceneEffectsClasses()
{
    RegisterFlareClasses();
    RegisterHaloClasses();
    RegisterProjectorClass();
    RegisterOcclusionPortalClasses();
}
