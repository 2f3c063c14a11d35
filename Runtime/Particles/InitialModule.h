#pragma once

// InitialModule: a particle's start values (lifetime, speed, colour, size,
// rotation), the gravity modifier, the share of the emitter's velocity new
// particles inherit and the particle limit. Embedded in the particle system
// and always running (its `enabled` is forced on before every transfer).
//
// Stored form after the module base: "startLifetime", "startSpeed"
// (MinMaxCurve), "startColor" (MinMaxGradient), "startSize",
// "startRotation" (MinMaxCurve), "gravityModifier", "inheritVelocity"
// (float), "maxNumParticles" (int), no alignment after.
//
// Start, StartFromProceduralEmit and Update run on the job that updates the
// system and draw from the module's own generator, which only that job
// touches.

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

class InitialModule : public ParticleModule
{
public:
    InitialModule();

    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        m_Enabled = true;
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Lifetime, "startLifetime");
        transfer.Transfer(m_Speed, "startSpeed");
        transfer.Transfer(m_Color, "startColor");
        transfer.Transfer(m_Size, "startSize");
        transfer.Transfer(m_Rotation, "startRotation");
        transfer.Transfer(m_GravityModifier, "gravityModifier");
        transfer.Transfer(m_InheritVelocity, "inheritVelocity");
        transfer.Transfer(m_MaxNumParticles, "maxNumParticles");
    }

    // The start lifetime's scalar clamped to [0.05, 100000], a negative start
    // size scalar 0 (both curves' fast forms rebuilt), a negative particle
    // limit 0.
    void CheckConsistency();
    void SeedFromState(const ParticleSystemReadOnlyState& roState) { ::SeedFromState(m_Random, roState); }

    // Initialises the particles from `first` to the end of the arrays at the
    // emission matrix's origin, moving along its z axis (the system then
    // scales the velocity by the start speed); emissionTime is the cycle time
    // at the end of the emitting step.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
               ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t first, float emissionTime);
    // Appends the particles of one queued emission that are still alive, with
    // the age they have had taken from their remaining lifetime.
    void StartFromProceduralEmit(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& ps, const ProceduralEmit& emit);
    // The physics gravity (the state's copy) times the modifier, in the
    // system's local space when it simulates there.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const;
    // Gravity for dt into the velocities of [first, end) (unless below
    // 0.0001), then zero animated velocity and rotational speed.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t first, size_t end, float dt) const;

    MinMaxCurve& GetLifeTimeCurve() { return m_Lifetime; }
    const MinMaxCurve& GetLifeTimeCurve() const { return m_Lifetime; }
    MinMaxCurve& GetSpeedCurve() { return m_Speed; }
    const MinMaxCurve& GetSpeedCurve() const { return m_Speed; }
    MinMaxCurve& GetSizeCurve() { return m_Size; }
    const MinMaxCurve& GetSizeCurve() const { return m_Size; }
    MinMaxCurve& GetRotationCurve() { return m_Rotation; }
    const MinMaxCurve& GetRotationCurve() const { return m_Rotation; }
    MinMaxGradient& GetColor() { return m_Color; }
    float GetGravityModifier() const { return m_GravityModifier; }
    void SetGravityModifier(float value) { m_GravityModifier = value; }
    float GetInheritVelocity() const { return m_InheritVelocity; }
    void SetInheritVelocity(float value) { m_InheritVelocity = value; }
    int GetMaxNumParticles() const { return m_MaxNumParticles; }
    void SetMaxNumParticles(int value) { m_MaxNumParticles = value; }
    const XorshiftRandom& GetRandom() const { return m_Random; }

private:
    // The colour of a particle at normalized time tn with random byte k.
    PackedColorRGBA StartColor(float tn, uint32_t k) const;

    MinMaxCurve m_Lifetime;
    MinMaxCurve m_Speed;
    MinMaxGradient m_Color;
    MinMaxCurve m_Size;
    MinMaxCurve m_Rotation;
    float m_GravityModifier = 0.0f;
    float m_InheritVelocity = 0.0f;
    int m_MaxNumParticles = 1000;
    XorshiftRandom m_Random;
};
