#pragma once

// The force module's settings ("ForceModule"): an acceleration per axis
// over the particle's normalized age, in local or world space, its random
// factor fixed per particle or drawn anew every update. Stored after the
// module base: "x", "y", "z" (MinMaxCurve), "inWorldSpace",
// "randomizePerFrame" (bool), alignment to 4. Disabled by default; its
// generator (for the per-update draws) is never reseeded.

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"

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

    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    const MinMaxCurve& GetX() const { return m_X; }
    const MinMaxCurve& GetY() const { return m_Y; }
    const MinMaxCurve& GetZ() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }
    bool GetRandomizePerFrame() const { return m_RandomizePerFrame; }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
    bool m_RandomizePerFrame = false;
    XorshiftRandom m_Random;
};
