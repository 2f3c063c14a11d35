#include "Runtime/Particles/SubModule.h"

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
