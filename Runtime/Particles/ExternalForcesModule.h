#pragma once

// The external forces module's settings ("ExternalForcesModule"): how
// strongly the scene's wind zones push the particles. Stored after the
// module base: "multiplier" (float). Disabled by default.
//
// Wind zones are components the jobs must not touch: the system's
// main-thread pre-update copies every active zone into the state
// (GatherWindZones, with the pulsing strength evaluated for the frame) and
// the job applies the copies (Update); the copies are freed at the finish.
// A directional zone pushes along its z axis everywhere; a sphere zone
// pulls towards its centre (for a positive strength), fading to nothing at
// its radius, and is skipped for a system whose bounds it does not touch.

#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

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

    // Main thread: the global list of active wind zones into the state's
    // records, in list order, at the time since the level was loaded.
    static void GatherWindZones(ParticleSystemState& state);
    static void ReleaseWindZones(ParticleSystemState& state);
    // Job: the records' pushes into the velocities of [first, end) for dt.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t first, size_t end, float dt) const;

    float GetMultiplier() const { return m_Multiplier; }
    void SetMultiplier(float value) { m_Multiplier = value; }

private:
    float m_Multiplier = 1.0f;
};
