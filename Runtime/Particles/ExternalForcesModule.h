#pragma once

// The external forces module's settings ("ExternalForcesModule"): how
// strongly the scene's wind zones push the particles. Stored after the
// module base: "multiplier" (float). Disabled by default.

#include "Runtime/Particles/ParticleModule.h"

class ExternalForcesModule : public ParticleModule
{
public:
    ExternalForcesModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Multiplier, "multiplier");
    }

    float GetMultiplier() const { return m_Multiplier; }

private:
    float m_Multiplier = 1.0f;
};
