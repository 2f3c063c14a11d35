#pragma once

// The force module's settings ("ForceModule"): an acceleration per axis
// over the particle's normalized age, in local or world space, its random
// factor fixed per particle or drawn anew every update. Stored after the
// module base: "x", "y", "z" (MinMaxCurve), "inWorldSpace",
// "randomizePerFrame" (bool), alignment to 4. Disabled by default; its
// generator (for the per-update draws) is never reseeded.
//
// Per step it adds force x dt to the particles' own velocities; for the
// procedural mode it also gives the displacement bounds over a life and
// the closed-form effect since birth. Without per-update draws each
// particle's three factors come from its seed (kParticleRandomForce).

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

class ForceModule : public ParticleModule
{
public:
    ForceModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Transfer(m_RandomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    // velocity += force x dt for [first, end); one loop for the three axes,
    // chosen by their states.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t first, size_t end, float dt);
    // The box of displacements over a life of length `lifetime` (the double
    // integrals' ranges times its square); a world-space force's box is
    // turned into the frame of `matrix` (the system's local-to-world).
    void GetDisplacementBounds(Vector3f& outMin, Vector3f& outMax, const Matrix4x4f& matrix, float lifetime) const;
    // The force's effect from birth to the current age of every particle of
    // the store: velocity and position in closed form.
    void IntegrateElapsed(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps) const;

    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    const MinMaxCurve& GetX() const { return m_X; }
    const MinMaxCurve& GetY() const { return m_Y; }
    const MinMaxCurve& GetZ() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    bool GetRandomizePerFrame() const { return m_RandomizePerFrame; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }
    void SetRandomizePerFrame(bool value) { m_RandomizePerFrame = value; }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
    bool m_RandomizePerFrame = false;
    XorshiftRandom m_Random;
};
