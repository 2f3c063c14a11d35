// The internal calls of OcclusionArea, OcclusionPortal, RenderSettings, QualitySettings, MeshFilter, CombineInstance, Mesh, SkinnedMeshRenderer, LensFlare, Renderer, Projector, Skybox, TextMesh, ParticleEmitter, ParticleAnimator, TrailRenderer, ParticleRenderer, LineRenderer, MaterialPropertyBlock, Graphics, LightProbes, LightmapSettings, GeometryUtility, Screen, GL, StaticBatchingUtility.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGraphicsBindings
{
const char* const kNames[] = {
    nullptr,
};

const void* const kFunctions[] = {
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGraphicsBindings

void RegisterBindingUnit_KavioEngineGraphics()
{
    RegisterBindingUnit(KavioEngineGraphicsBindings::kNames, KavioEngineGraphicsBindings::kFunctions);
}
