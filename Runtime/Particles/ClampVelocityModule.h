#pragma once

// The velocity limit's settings ("ClampVelocityModule"): a speed limit over
// the particle's normalized age, on the magnitude or per axis, with the
// share of the excess removed per update. Stored after the module base:
// "x", "y", "z", "magnitude" (MinMaxCurve), "separateAxis", "inWorldSpace"
// (bool), alignment to 4, "dampen" (float). Disabled by default.
//
// The limit holds for a particle's whole velocity (its own plus what the
// velocity module animated this step); the animated part is taken out again
// afterwards, so only the stored velocity changes. Random factors come from
// the particle's seed (kParticleRandomClampVelocity).

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

// M1, the module-to-simulation matrix, and M2, its inverse: both identity
// and false when the two spaces agree.
bool ModuleSpaceMatrices(Matrix4x4f& m1, Matrix4x4f& m2, bool simulateInWorldSpace, bool moduleInWorldSpace,
                         const Matrix4x4f& localToWorld);

class ClampVelocityModule : public ParticleModule
{
public:
    ClampVelocityModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_X, "x");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_Magnitude, "magnitude");
        transfer.Transfer(m_SeparateAxis, "separateAxis");
        transfer.Transfer(m_InWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(m_Dampen, "dampen");
    }

    // dampen into [0, 1]; a negative limit scalar 0 (every curve's fast
    // forms rebuilt).
    void CheckConsistency();
    // Limits the speeds of [first, end).
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t first, size_t end);

    MinMaxCurve& GetMagnitude() { return m_Magnitude; }
    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    bool GetSeparateAxis() const { return m_SeparateAxis; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    float GetDampen() const { return m_Dampen; }
    void SetSeparateAxis(bool value) { m_SeparateAxis = value; }
    void SetInWorldSpace(bool value) { m_InWorldSpace = value; }
    void SetDampen(float value) { m_Dampen = value; }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    MinMaxCurve m_Magnitude;
    bool m_InWorldSpace = false;
    bool m_SeparateAxis = false;
    float m_Dampen = 1.0f;
};
