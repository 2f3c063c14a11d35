/*
 * Turns the stored child references into packed lists and works out what the birth children owe
 * after a simulation step. The step walks the children in the system's state and, for each, the
 * given particles. It rebuilds each particle's place on the child's timeline from its lifetimes
 * and asks the emission module for a count, which goes to the system as an event. Fractions
 * persist between steps in the particles' accumulators, one array per child.
 */
#include "Runtime/Particles/SubModule.h"

#include <algorithm>

#include "Runtime/Particles/ParticleSystem.h"

int SubModule::GetSubEmitters(ParticleSystem* out[kSlotCount]) const
{
    int count = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (ParticleSystem* system = m_SubEmitters[slot].Resolve())
            out[count++] = system;
    }
    return count;
}

int SubModule::GetSubEmittersOfKind(int kind, ParticleSystem* out[kSlotsPerKind]) const
{
    // The kind is checked before it becomes an index: kind 1 reads slots 2 and 3, while -1 or a
    // kind past the last would read outside the array.
    if (kind < 0 || kind >= kSubEmitterKindCount)
        return 0;
    int count = 0;
    for (int i = 0; i < kSlotsPerKind; ++i)
    {
        if (ParticleSystem* system = m_SubEmitters[kind * kSlotsPerKind + i].Resolve())
            out[count++] = system;
    }
    return count;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* systems[kSlotsPerKind];
    return GetSubEmittersOfKind(kind, systems);
}

void SubModule::UpdateBirth(ParticleSystem& system, ParticleSystemParticles& ps, size_t first, size_t end, float dt)
{
    std::vector<SubEmitterEmitInfo>& births = system.GetState().subEmitters[kSubEmitterBirth];
    // Child k needs accumulator array k, so children beyond the arrays the store has are passed
    // over.
    const size_t count = std::min(births.size(), size_t(ps.numEmitAccumulators));
    for (size_t k = 0; k < count; ++k)
    {
        SubEmitterEmitInfo& info = births[k];
        dynamic_array<float>& accumulators = ps.emitAccumulator[k];
        for (size_t i = first; i < end && i < ps.array_size(); ++i)
        {
            // The particle's age at the start of the step.
            float age = ps.startLifetime[i] - ps.lifetime[i] - dt;
            // A particle born during this step has lived less than dt, which makes the difference
            // negative; its timeline then starts at 0.
            if (!(age > 0.0f))
                age = 0.0f;
            const float t = age - info.startDelay;
            if (!(t >= 0.0f && t < info.duration))
                continue;
            SubEmitterEvent event = {};
            ParticleEmissionState emission;
            emission.emissionAccumulator = accumulators[i];
            uint32_t rateCount = 0;
            system.GetParticleWorldState(ps, i, event.position, event.velocity);
            const uint32_t total = EmissionModule::EmitCount(emission, rateCount, info.emission, event.velocity, t,
                                                             std::min(t + dt, info.duration), dt, info.duration);
            // Stored before the test for 0, because a step that emits nothing still adds to the
            // fraction owed.
            accumulators[i] = emission.emissionAccumulator;
            if (total == 0)
                continue;
            event.emissionInterval = emission.emissionInterval;
            event.emissionAccumulator = emission.emissionAccumulator;
            event.kind = kSubEmitterBirth;
            event.subEmitterIndex = int(k);
            // Clamped while still unsigned, so a huge count cannot turn negative in the int.
            event.count = int(std::min<uint32_t>(total, uint32_t(kMaxEmissionCount)));
            event.rateCount = int(std::min<uint32_t>(rateCount, uint32_t(kMaxEmissionCount)));
            event.emissionTime = dt;
            event.startTime = t;
            system.HandOverSubEmitterEvent(info, event);
        }
    }
}
