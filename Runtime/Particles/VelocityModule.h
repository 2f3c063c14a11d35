#pragma once

// The velocity-over-lifetime module's settings ("VelocityModule"): a
// velocity per axis over the particle's normalized age, in the system's
// space or in world space. Stored after the module base: "x", "y", "z"
// (MinMaxCurve), "inWorldSpace" (bool), alignment to 4. Disabled by default.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"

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

    MinMaxCurve& GetX() { return m_X; }
    MinMaxCurve& GetY() { return m_Y; }
    MinMaxCurve& GetZ() { return m_Z; }
    const MinMaxCurve& GetX() const { return m_X; }
    const MinMaxCurve& GetY() const { return m_Y; }
    const MinMaxCurve& GetZ() const { return m_Z; }
    bool GetInWorldSpace() const { return m_InWorldSpace; }

private:
    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_InWorldSpace = false;
};
