// Reads arbitrary bytes as a stored ParticleSystem and uses what was read.
// The first byte chooses: bit 0 the byte order, bit 1 the tolerant reader
// against the class's type tree instead of the streamed one. Key times that
// are not numbers, key counts past the bytes, a burst count above four, any
// state or enum value: the read must leave every value defined (the checks
// below), every curve evaluable without reading outside its keys, and a few
// simulated steps must stay inside the particle arrays; the engine's heaps
// stay whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct ParticleStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterParticleSystemClass();
    }
};

void UseCurve(MinMaxCurve& curve)
{
    for (float t : {0.0f, 0.37f, 1.0f, 1.5f})
    {
        curve.Evaluate(t, 0.5f);
        curve.EvaluateInLoop(t, 0.25f);
    }
    curve.ValueRange();
    curve.IntegratedRange();
    curve.DoubleIntegratedRange();
    if (curve.FitsPiecewise())
    {
        PiecewisePolynomial max, min;
        curve.BuildPiecewise(max, min);
        FUZZ_CHECK(max.segmentCount >= 1 && max.segmentCount <= PiecewisePolynomial::kMaxSegments);
        max.DoubleIntegrate();
        max.EvaluateDoubleIntegrated(0.5f);
    }
}

void UseGradient(const MinMaxGradient& gradient)
{
    GradientTable tables[2];
    gradient.PrepareTables(tables);
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        gradient.Evaluate(t, 128);
        MinMaxGradient::EvaluateTwoTables(tables, t, 200);
    }
}

void Use(ParticleSystem& system)
{
    const ParticleSystemReadOnlyState& ro = system.GetReadOnlyState();
    FUZZ_CHECK(ro.lengthInSec >= 0.1f && ro.lengthInSec <= 100000.0f);
    FUZZ_CHECK(ro.startDelay >= 0.0f && ro.speed >= 0.0f);
    InitialModule& initial = system.GetInitialModule();
    FUZZ_CHECK(initial.GetLifeTimeCurve().scalar >= 0.05f && initial.GetLifeTimeCurve().scalar <= 100000.0f);
    FUZZ_CHECK(initial.GetSizeCurve().scalar >= 0.0f && initial.GetMaxNumParticles() >= 0);
    const EmissionData& emission = system.GetEmissionModule().GetData();
    FUZZ_CHECK(emission.burstCount <= EmissionData::kMaxBursts && emission.rate.scalar >= 0.0f);
    for (int i = 0; i < emission.burstCount; ++i)
        FUZZ_CHECK(emission.burstTime[i] >= 0.0f);
    const ShapeModule& shape = system.GetShapeModule();
    FUZZ_CHECK(shape.GetType() >= 0 && shape.GetType() <= 9 && shape.GetRadius() >= 0.01f);
    FUZZ_CHECK(shape.GetAngle() >= 0.0f && shape.GetAngle() <= 90.0f && shape.GetPlacementMode() <= 2);
    int tilesX = 0, tilesY = 0;
    system.GetUVModule().GetNumTiles(tilesX, tilesY);
    FUZZ_CHECK(tilesX >= 1 && tilesY >= 1 && system.GetUVModule().GetCycles() >= 1.0f);
    FUZZ_CHECK(system.GetUVModule().GetRowIndex() >= 0 && system.GetUVModule().GetRowIndex() < tilesY);
    const float dampen = system.GetClampVelocityModule().GetDampen();
    FUZZ_CHECK(dampen >= 0.0f && dampen <= 1.0f);
    const Vector2f sizeRange = system.GetSizeBySpeedModule().GetRange();
    FUZZ_CHECK(!(sizeRange.x > sizeRange.y - 0.001f) || std::isnan(sizeRange.y));
    const CollisionModule& collision = system.GetCollisionModule();
    FUZZ_CHECK(collision.GetBounce() >= 0.0f && collision.GetBounce() <= 2.0f && collision.GetParticleRadius() >= 0.01f);

    UseCurve(initial.GetLifeTimeCurve());
    UseCurve(initial.GetSpeedCurve());
    UseCurve(initial.GetSizeCurve());
    UseCurve(initial.GetRotationCurve());
    UseCurve(system.GetEmissionModule().GetData().rate);
    UseCurve(system.GetSizeModule().GetCurve());
    UseCurve(system.GetRotationModule().GetCurve());
    UseCurve(system.GetUVModule().GetCurve());
    UseCurve(system.GetVelocityModule().GetX());
    UseCurve(system.GetForceModule().GetZ());
    UseCurve(system.GetClampVelocityModule().GetMagnitude());
    UseCurve(system.GetSizeBySpeedModule().GetCurve());
    UseGradient(initial.GetColor());
    UseGradient(system.GetColorModule().GetGradient());
    UseGradient(system.GetColorBySpeedModule().GetGradient());

    // A few steps of what was read, with a bounded particle limit and
    // playback speed (a stored speed of a million is a million steps).
    if (initial.GetMaxNumParticles() > 2000)
        initial.SetMaxNumParticles(2000);
    if (system.GetPlaybackSpeed() > 10.0f)
        system.SetPlaybackSpeed(10.0f);
    system.Emit(50);
    system.Simulate(0.1f, false);
    const ParticleSystemParticles& ps = system.GetParticles();
    FUZZ_CHECK(ps.array_size() <= 2000);
    FUZZ_CHECK(ps.velocity.size() == ps.array_size() && ps.lifetime.size() == ps.array_size());
    system.ComputeSupportsProcedural();
    system.GetMaxSubEmitterLifetime(1.0f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    ParticleStartup startup;
    RunClassStartup(startup);
    SafeBinaryRead::RegisterBuiltinConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<UInt8> bytes(data + 1, data + size);
    const bool swap = (mode & 1) != 0;
    ParticleSystem* system = static_cast<ParticleSystem*>(
        Object::Produce(ClassID::ParticleSystem, 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    if (mode & 2)
    {
        // The layout stored data declares: a fresh system's, the same for
        // every input, so it is built once.
        static const TypeTree s_Stored = [system]
        {
            TypeTree tree;
            BuildTypeTree(*system, tree);
            return tree;
        }();
        SafeReadFromBytes(bytes, s_Stored, *system, swap ? UInt32(kTransferSwapEndian) : 0u);
    }
    else if (swap)
        ReadFromBytes<true>(bytes, *system);
    else
        ReadFromBytes<false>(bytes, *system);
    Use(*system);
    Object::DestroyByInstanceID(system->GetInstanceID());
    // The heaps' own walk costs about a tenth of an input: every 16th input
    // is enough to catch a write that corrupts them.
    static unsigned s_Inputs = 0;
    if (++s_Inputs % 16 == 0)
        for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
            FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
