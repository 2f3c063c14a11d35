// The sub-emitter triggers of a parent system: a particle's death (every
// death sub-emitter fires before the particle goes), a collision (called by
// the collision code) and, in SubModule.cpp, the births along a particle's
// life. Each asks the child's emission settings, through the snapshot the
// pre-update took, how many particles the event is worth, then hands the
// event to the child at once (the parent updating on the main thread: into
// the child's staging store) or queues it on the parent for the frame's
// finish (the parent on a job, which never touches the child).

#include <algorithm>

#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Immediate hand-overs in progress (main thread only): a chain of systems
// that emit into each other at once ends at this depth instead of
// exhausting the stack.
int s_ImmediateHandOverDepth = 0;
constexpr int kMaxImmediateHandOverDepth = 16;

// The death window: the child's first 0.0001 s of a cycle of 1 s, so its
// bursts at time 0 fire and its rate adds its share of 0.0001 s.
constexpr float kDeathWindow = 0.0001f;
} // namespace

void ParticleSystem::GetParticleWorldState(const ParticleSystemParticles& ps, size_t i, Vector3f& position,
                                           Vector3f& velocity) const
{
    position = ps.position[i];
    velocity = ps.velocity[i] + ps.animatedVelocity[i];
    if (m_ReadOnlyState.moveWithTransform)
    {
        position = m_State.localToWorld.MultiplyPoint3(position);
        velocity = m_State.localToWorld.MultiplyVector3(velocity);
    }
}

void ParticleSystem::HandOverSubEmitterEvent(const SubEmitterEmitInfo& info, const SubEmitterEvent& event)
{
    if (m_State.deferSubEmitters)
    {
        m_State.AppendSubEmitterEvent(event);
        return;
    }
    if (!info.child || s_ImmediateHandOverDepth >= kMaxImmediateHandOverDepth)
        return;
    ++s_ImmediateHandOverDepth;
    EmitFromEvent(*info.child, event, true);
    --s_ImmediateHandOverDepth;
}

void ParticleSystem::KillParticle(ParticleSystemParticles& ps, size_t i)
{
    std::vector<SubEmitterEmitInfo>& deaths = m_State.subEmitters[kSubEmitterDeath];
    for (size_t k = 0; k < deaths.size(); ++k)
    {
        SubEmitterEvent event = {};
        ParticleEmissionState emission;
        uint32_t rateCount = 0;
        GetParticleWorldState(ps, i, event.position, event.velocity);
        const uint32_t total = EmissionModule::EmitCount(emission, rateCount, deaths[k].emission, event.velocity, 0.0f,
                                                         std::min(kDeathWindow, 1.0f), kDeathWindow, 1.0f);
        if (total == 0)
            continue;
        event.emissionInterval = emission.emissionInterval;
        event.emissionAccumulator = emission.emissionAccumulator;
        event.kind = kSubEmitterDeath;
        event.subEmitterIndex = int(k);
        event.count = int(std::min<uint32_t>(total, uint32_t(kMaxEmissionCount)));
        event.rateCount = int(std::min<uint32_t>(rateCount, uint32_t(kMaxEmissionCount)));
        event.emissionTime = kDeathWindow;
        event.startTime = 0.0f;
        // An immediate hand-over into this system itself changes only its
        // staging store; the snapshot list stays as it is.
        HandOverSubEmitterEvent(deaths[k], event);
    }
    ps.RemoveBySwap(i);
}

void ParticleSystem::TriggerCollisionSubEmitter(ParticleEmissionState& emission, SubEmitterEmitInfo& info,
                                                const ParticleSystemParticles& ps, size_t i, int kind,
                                                int subEmitterIndex, float collisionTime, float step,
                                                float cycleLength)
{
    SubEmitterEvent event = {};
    uint32_t rateCount = 0;
    GetParticleWorldState(ps, i, event.position, event.velocity);
    const uint32_t total =
        EmissionModule::EmitCount(emission, rateCount, info.emission, event.velocity, collisionTime,
                                  std::min(collisionTime + step, cycleLength), step, cycleLength);
    if (total == 0)
        return;
    event.emissionInterval = emission.emissionInterval;
    event.emissionAccumulator = emission.emissionAccumulator;
    event.kind = kind;
    event.subEmitterIndex = subEmitterIndex;
    event.count = int(std::min<uint32_t>(total, uint32_t(kMaxEmissionCount)));
    event.rateCount = int(std::min<uint32_t>(rateCount, uint32_t(kMaxEmissionCount)));
    event.emissionTime = step;
    event.startTime = collisionTime;
    HandOverSubEmitterEvent(info, event);
}
