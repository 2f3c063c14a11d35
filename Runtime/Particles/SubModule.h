#pragma once

// The sub-emitters module's settings ("SubModule"): up to two child
// systems each for the births, collisions and deaths of this system's
// particles. Stored after the module base: "subEmitterBirth",
// "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1",
// "subEmitterDeath", "subEmitterDeath1" (PPtr<ParticleSystem>). Disabled by
// default.
//
// The queries resolve the references (main thread): unresolvable ones are
// skipped and the rest packed from index 0 in slot order.
//
// The births: a birth child emits along each parent particle's life as it
// would emit on its own, its timeline starting at the particle's birth
// (shifted by the child's start delay) and ending after the child's
// duration unless it loops; the fraction of a particle owed is carried in
// the particle's accumulator for that child.

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Serialize/SerializePPtr.h"

class ParticleSystem;

class SubModule : public ParticleModule
{
public:
    enum
    {
        kSlotCount = 6,
        kSlotsPerKind = 2
    };

    SubModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "SubModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_SubEmitters[0], "subEmitterBirth");
        transfer.Transfer(m_SubEmitters[1], "subEmitterBirth1");
        transfer.Transfer(m_SubEmitters[2], "subEmitterCollision");
        transfer.Transfer(m_SubEmitters[3], "subEmitterCollision1");
        transfer.Transfer(m_SubEmitters[4], "subEmitterDeath");
        transfer.Transfer(m_SubEmitters[5], "subEmitterDeath1");
    }

    // All six slots in the order birth, birth 1, collision, collision 1,
    // death, death 1 (a system may appear more than once); the count.
    int GetSubEmitters(ParticleSystem* out[kSlotCount]) const;
    // The children of one kind (SubEmitterKind), first then second; the count.
    int GetSubEmittersOfKind(int kind, ParticleSystem* out[kSlotsPerKind]) const;
    int GetBirthSubEmitters(ParticleSystem* out[kSlotsPerKind]) const
    {
        return GetSubEmittersOfKind(kSubEmitterBirth, out);
    }
    int GetCollisionSubEmitters(ParticleSystem* out[kSlotsPerKind]) const
    {
        return GetSubEmittersOfKind(kSubEmitterCollision, out);
    }
    int GetDeathSubEmitters(ParticleSystem* out[kSlotsPerKind]) const
    {
        return GetSubEmittersOfKind(kSubEmitterDeath, out);
    }
    // How many children of that kind resolve (0 for another value).
    int CountSubEmitters(int kind) const;

    // The birth step of `system`'s particles [first, end) that were just
    // simulated for dt: each birth child's count over the window of the
    // particle's timeline, handed over or queued (ParticleSystem.h).
    static void UpdateBirth(ParticleSystem& system, ParticleSystemParticles& ps, size_t first, size_t end, float dt);

    void SetSubEmitter(int slot, const PPtr<ParticleSystem>& system) { m_SubEmitters[slot] = system; }
    const PPtr<ParticleSystem>& GetSubEmitterSlot(int slot) const { return m_SubEmitters[slot]; }

private:
    PPtr<ParticleSystem> m_SubEmitters[kSlotCount];
};
