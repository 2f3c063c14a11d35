/*
 * Keeps a particle system's playback clock and its queue of sub-emitter events. The two meet in
 * the time step, which ages queued events by the same dt that moves the cycle time.
 */
#include "Runtime/Particles/ParticleSystemState.h"

void ParticleSystemReadOnlyState::CheckConsistency()
{
    // Written so that NaN takes the lower bound.
    if (!(lengthInSec >= 0.1f))
        lengthInSec = 0.1f;
    else if (lengthInSec > 100000.0f)
        lengthInSec = 100000.0f;
    if (!(startDelay >= 0.0f))
        startDelay = 0.0f;
    if (!(speed >= 0.0f))
        speed = 0.0f;
}

ParticleSystemState::ParticleSystemState()
{
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
}

void ParticleSystemState::AdvanceTime(const ParticleSystemReadOnlyState& roState, float dt)
{
    t += dt;
    for (SubEmitterEvent& event : subEmitterEvents)
        event.age += dt;
    if (roState.looping)
    {
        if (t > roState.lengthInSec)
        {
            // One subtraction is enough while dt is no longer than the cycle: with length 5, t 4.9
            // and dt 0.2 give 0.1.
            t -= roState.lengthInSec;
            numLoops += 1;
        }
    }
    else if (t > roState.lengthInSec)
        t = roState.lengthInSec;
}

void ParticleSystemState::ConsumeStartDelay(float& delayT, float& dt)
{
    if (!(delayT > 0.0f))
        return;
    delayT -= dt;
    // The overshoot must be read before delayT is zeroed below: delay 0.3 with dt 0.5 leaves dt
    // 0.2.
    dt = -delayT > 0.0f ? -delayT : 0.0f;
    if (!(delayT > 0.0f))
        delayT = 0.0f;
}

void ParticleSystemState::ReleaseSubEmitterData()
{
    // Swapping with a temporary releases the storage, which clear() would keep.
    for (std::vector<SubEmitterEmitInfo>& list : subEmitters)
        std::vector<SubEmitterEmitInfo>().swap(list);
    subEmitterEvents.free_and_clear();
    // With capacity 0, AppendSubEmitterEvent drops events until it is raised again.
    subEmitterEventCapacity = 0;
}

bool ParticleSystemState::AppendSubEmitterEvent(const SubEmitterEvent& event)
{
    if (int(subEmitterEvents.size()) >= subEmitterEventCapacity)
        return false;
    subEmitterEvents.push_back(event);
    subEmitterEvents.back().age = 0.0f;
    return true;
}
