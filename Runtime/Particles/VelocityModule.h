#pragma once

// The velocity-over-lifetime module's settings ("VelocityModule"): a
// velocity per axis over the particle's normalized age, in the system's
// space or in world space. Stored after the module base: "x", "y", "z"
// (MinMaxCurve), "inWorldSpace" (bool), alignment to 4. Disabled by default.
//
// It never changes a particle's own velocity: every step it adds to the
// animated velocity, which the system clears at the start of each step, so
// disabling the module ends the drift at once. Each particle's three random
// factors come from its seed (kParticleRandomVelocity), one per axis.
// Values in the other space than the system's go through the rotation of
// the system's local-to-world matrix (or its inverse).

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

class VelocityModule : public ParticleModule
{
public:
    VelocityModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    // Adds each particle's velocity at its normalized age to its animated
    // velocity, for [first, end).
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t first, size_t end);
    // The closed form for every particle of the store: the offset its
    // velocity curves gave it since birth (start lifetime times their
    // integrals at its age) into its position, and their value now into its
    // animated velocity.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps);
    // The displacements the curves can cause over `time`, in the system's
    // local frame: each axis's value range times the time.
    void CalculateBounds(Vector3f& outMin, Vector3f& outMax, float time, const ParticleSystemState& state) const;

    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    const MinMaxCurve& GetX() const { return m_X; }
    const MinMaxCurve& GetY() const { return m_Y; }
    const MinMaxCurve& GetZ() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
};
