#pragma once

// Owner: procedural materials (their generation thread and its queue). Null:
// no procedural material exists: no pending work, nothing to update, and a
// loading generation with nothing to wait for. The loading generation is
// raised and waited for on the loading thread; the rest is main thread.

struct LoadProgress;

class ProceduralMaterialInterface
{
public:
    virtual ~ProceduralMaterialInterface() = default;
    // Pending main-thread work, and its step.
    virtual bool HasPendingWork() { return false; }
    virtual void Update(bool /*force*/) {}
    // The loading generation raised at the start of a scene load and waited
    // for at its end (the wait adds its pending count to the progress total).
    virtual void BeginLoadingGeneration() {}
    virtual void WaitForLoadingGeneration(LoadProgress& /*progress*/) {}
    // After the textures were reloaded (a device reset, a texture-quality
    // change): every procedural material shows its textures again.
    virtual void ReloadAllProceduralMaterials(bool /*unload*/, bool /*upload*/) {}
};

ProceduralMaterialInterface& GetProceduralMaterialInterface();
void SetProceduralMaterialInterface(ProceduralMaterialInterface* owner);
