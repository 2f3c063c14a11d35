// The rendering unit's LightProbes calls.
//
// The receiver is the baked probe set (class LightProbes). The lookup and
// the coefficient setter check the array's length first, so a wrong length
// raises ArgumentException before the receiver is examined; a missing
// receiver raises NullReferenceException. Main thread.

#include <cstring>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"

namespace KavioEngineGraphicsBindings
{
namespace
{
// Nine coefficients for each of three colour channels: 9 * 3 = 27 floats.
constexpr int kCoefficientsPerProbe = 27;
constexpr int kSlotSingle = 34;
} // namespace

void LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe(MonoObject* self, const Vector3f* position,
                                                         MonoObject* renderer, MonoArray* coefficients)
{
    // A null array counts as length 0 and fails here too. The result is written into the script's
    // own array, so it must have room for all 27 floats before anything is written.
    if (Scripting::GetArrayLengthOrZero(coefficients) != kCoefficientsPerProbe)
    {
        Scripting::RaiseArgumentException("Coefficients array must have 9*3 elements");
        return;
    }
    Renderer* target = Scripting::GetObjectArgument<Renderer>(renderer);
    LightProbes* probes = Scripting::GetReceiver<LightProbes>(self);
    if (!probes)
        return;
    float* out = static_cast<float*>(Scripting::GetArrayElementAddress(coefficients, sizeof(float), 0));
    // The call also hands back a cell, weights and t. They are needed as arguments only; the
    // script gets just the coefficients.
    int cell = -1;
    Vector4f weights;
    float t = 0.0f;
    probes->GetInterpolatedLightProbe(*position, target, out, cell, weights, t);
}

MonoArray* LightProbes_get_positions(MonoObject* self)
{
    LightProbes* probes = Scripting::GetReceiver<LightProbes>(self);
    // A missing receiver gives null, while a set without positions gives an empty array.
    if (!probes)
        return nullptr;
    const dynamic_array<Vector3f>& positions = probes->GetBakedPositions();
    return Scripting::StridedToVector3Array(positions.empty() ? nullptr : positions.data(), int(positions.size()),
                                            int(sizeof(Vector3f)));
}

MonoArray* LightProbes_get_coefficients(MonoObject* self)
{
    LightProbes* probes = Scripting::GetReceiver<LightProbes>(self);
    if (!probes)
        return nullptr;
    const dynamic_array<LightProbeCoefficients>& sets = probes->GetBakedCoefficients();
    // One flat array, probe after probe: four probes give 108 floats, and those of probe 2 start
    // at index 54.
    const int count = int(sets.size()) * kCoefficientsPerProbe;
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotSingle), count);
    // The block copy relies on LightProbeCoefficients being exactly 27 floats without padding.
    if (array && count > 0)
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(float), 0), sets.data(),
                    size_t(count) * sizeof(float));
    return array;
}

void LightProbes_set_coefficients(MonoObject* self, MonoArray* coefficients)
{
    // The receiver has to come first here, since the expected length depends on its probe count.
    LightProbes* probes = Scripting::GetReceiver<LightProbes>(self);
    if (!probes)
        return;
    const int length = Scripting::GetArrayLengthOrZero(coefficients);
    // The length must match exactly, so the setter replaces the coefficients of the whole set and
    // can't change the number of probes.
    if (length != probes->GetProbeCount() * kCoefficientsPerProbe)
    {
        Scripting::RaiseArgumentException("Coefficients array must have probeCount*9*3 elements");
        return;
    }
    // A null array gets this far only when the probe count is 0; it is then passed on as null with
    // length 0.
    const float* data =
        coefficients ? static_cast<const float*>(Scripting::GetArrayElementAddress(coefficients, sizeof(float), 0))
                     : nullptr;
    probes->SetBakedCoefficients(data, length);
}

int LightProbes_get_count(MonoObject* self)
{
    LightProbes* probes = Scripting::GetReceiver<LightProbes>(self);
    // A missing receiver answers 0 once its exception is raised, as does the cell count below.
    return probes ? probes->GetProbeCount() : 0;
}

int LightProbes_get_cellCount(MonoObject* self)
{
    LightProbes* probes = Scripting::GetReceiver<LightProbes>(self);
    return probes ? probes->GetCellCount() : 0;
}
} // namespace KavioEngineGraphicsBindings
