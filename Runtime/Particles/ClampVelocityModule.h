#pragma once

// The velocity limit's settings ("ClampVelocityModule"): a speed limit over
// the particle's normalized age, on the magnitude or per axis, with the
// share of the excess removed per update. Stored after the module base:
// "x", "y", "z", "magnitude" (MinMaxCurve), "separateAxis", "inWorldSpace"
// (bool), alignment to 4, "dampen" (float). Disabled by default.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"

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

    MinMaxCurve& GetMagnitude() { return m_Magnitude; }
    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    bool GetSeparateAxis() const { return m_SeparateAxis; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    float GetDampen() const { return m_Dampen; }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    MinMaxCurve m_Magnitude;
    bool m_InWorldSpace = false;
    bool m_SeparateAxis = false;
    float m_Dampen = 1.0f;
};
