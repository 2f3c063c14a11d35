// Simulate, prewarm, the procedural mode and culling.
//
// Simulate with restart does not step a system through all of the given
// time: only the last stretch can hold live particles, one start lifetime
// (plus the longest sub-emitter lifetime) before the time, so the system is
// simulated over that window alone. The window's start is wrapped into the
// cycle, and the emission accumulator is walked over the skipped part so that
// the window emits in phase. When the start is so large that a fixed step no
// longer changes it in single precision, nothing sensible can be simulated:
// that is reported and the system is cleared.
//
// In the procedural mode the update steps only the cycle time and records
// each step's emission (ProceduralEmit); the live particles are then rebuilt
// from the records in closed form, every particle at its exact age:
// p = v a + g a^2 / 2 under gravity, plus what the modules that integrate in
// closed form add. Its cost depends on the particles alive, not on the time
// skipped, which is what lets a culled system catch up when it is seen again.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Systems on one sub-emitter path at most (a longer path repeats one).
constexpr int kMaxSubEmitterDepth = 64;
} // namespace

void ParticleSystem::Simulate(float time, bool restart)
{
    if (!restart)
    {
        m_State.playing = true;
        m_State.deferSubEmitters = false;
        PreUpdate(time, true);
        Update(time, true, false, 0);
        FinishUpdate();
        m_State.playing = false;
        m_State.stopped = false;
        RemoveFromList();
        return;
    }

    m_InitialModule.SeedFromState(m_ReadOnlyState);
    m_ShapeModule.SeedFromState(m_ReadOnlyState);
    m_State.stopped = true;
    m_State.stopEmitting = true;
    m_Particles.Clear();
    m_ParticlesStaging.Clear();
    m_State.emitReplay.clear();
    m_State.playing = false;
    RemoveFromList();
    UpdateBounds();
    FinishUpdate();

    Play(false);
    ParticleSystemState::ConsumeStartDelay(m_State.delayT, time);
    float length = 0.0f;
    if (!CalculateSimulationStart(length, time))
    {
        m_State.stopped = true;
        m_State.stopEmitting = true;
        Clear(true);
        return;
    }
    m_State.deferSubEmitters = false;
    PreUpdate(length, true);
    Update(length, true, IsProcedural(), 0);
    FinishUpdate();
    m_State.playing = false;
    m_State.stopped = false;
    RemoveFromList();
}

bool ParticleSystem::CalculateSimulationStart(float& length, float time)
{
    const float step = GetTimeInterface().GetFixedDeltaTime();
    const float duration = m_ReadOnlyState.lengthInSec;
    const float lifetime = m_InitialModule.GetLifeTimeCurve().ValueRange().second;
    if (!m_ReadOnlyState.looping && time > duration + lifetime)
        return false;
    const float subLifetime = m_SubModule->GetEnabled() ? GetMaxSubEmitterLifetime(lifetime) : 0.0f;
    const float life = std::max(lifetime, subLifetime);

    const float m = std::fmod(time, step);
    float start = time - life - m;
    length = life + m;
    if (!m_ReadOnlyState.prewarm)
    {
        start = std::max(start, 0.0f);
        length = std::min(length, time);
    }
    const float sign = start >= 0.0f ? 1.0f : -1.0f;
    const float span = std::fabs(start);
    // Raised by whole cycles; where an addition no longer moves the start the
    // remainder is taken at once.
    for (int i = 0; start < 0.0f; ++i)
    {
        const float raised = start + duration;
        if (raised == start || i >= 1000000)
        {
            start = std::fmod(start, duration) + duration;
            break;
        }
        start = raised;
    }
    const float end = start + span;
    m_State.t = std::fmod(start, duration);

    if (start + step > start && end + step > end)
    {
        ParticleEmissionState emission;
        if (m_EmissionModule.GetEnabled())
        {
            for (float c = start; c + 0.0001f < end; c += step)
            {
                uint32_t total = 0, rateCount = 0;
                EmissionModule::CalculateEmission(emission, total, rateCount, m_EmissionModule.GetData(),
                                                  Vector3f::zero, std::fmod(c, duration), std::fmod(c + step, duration),
                                                  step, duration);
            }
        }
        if (sign < 0.0f)
            emission.emissionAccumulator = 1.0f - emission.emissionAccumulator;
        m_State.emissionState.emissionAccumulator = emission.emissionAccumulator + 0.0001f;
        return true;
    }
    ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a "
                      "too large value.",
                      GetInstanceID());
    return false;
}

float ParticleSystem::GetMaxSubEmitterLifetime(float parentLifetime) const
{
    const ParticleSystem* path[kMaxSubEmitterDepth];
    path[0] = this;
    return GetMaxSubEmitterLifetime(parentLifetime, path, 1);
}

float ParticleSystem::GetMaxSubEmitterLifetime(float parentLifetime, const ParticleSystem** path, int depth) const
{
    ParticleSystem* children[SubModule::kSlotCount];
    const int count = m_SubModule->GetSubEmitters(children);
    float result = 0.0f;
    for (int c = 0; c < count; ++c)
    {
        const ParticleSystem* child = children[c];
        // A system already on the path (itself, or a cycle through others)
        // ends this branch of the walk.
        if (std::find(path, path + depth, child) != path + depth)
            continue;
        const float a = child->m_InitialModule.GetLifeTimeCurve().ValueRange().second + parentLifetime;
        result = std::max(result, a);
        if (depth < kMaxSubEmitterDepth)
        {
            path[depth] = child;
            result = std::max(result, child->GetMaxSubEmitterLifetime(a, path, depth + 1));
        }
    }
    return result;
}

void ParticleSystem::Prewarm()
{
    if (m_ReadOnlyState.prewarm && m_ReadOnlyState.looping)
        Simulate(0.0f, true);
}

// --- The procedural mode -------------------------------------------------------------------------

void ParticleSystem::ComputeSupportsProcedural()
{
    const int lifetimeState = m_InitialModule.GetLifeTimeCurve().minMaxState;
    bool supported = m_ReadOnlyState.moveWithTransform && (lifetimeState == kMMCScalar || lifetimeState == kMMCCurve) &&
                     m_EmissionModule.GetEmissionType() == EmissionModule::kEmissionTypeTime;
    supported = supported && !m_ExternalForcesModule->GetEnabled() && !m_ClampVelocityModule->GetEnabled() &&
                !m_RotationBySpeedModule->GetEnabled() && !m_CollisionModule->GetEnabled() && !m_SubModule->GetEnabled();
    if (m_RotationModule->GetEnabled())
        supported = supported && m_RotationModule->GetCurve().FitsPiecewise();
    const VelocityModule& velocity = *m_VelocityModule;
    if (velocity.GetEnabled())
    {
        supported = supported && velocity.GetX().FitsPiecewise() && velocity.GetY().FitsPiecewise() &&
                    velocity.GetZ().FitsPiecewise();
    }
    const ForceModule& force = *m_ForceModule;
    if (force.GetEnabled())
    {
        supported = supported && force.GetX().FitsPiecewise() && force.GetY().FitsPiecewise() &&
                    force.GetZ().FitsPiecewise() && !force.GetRandomizePerFrame();
    }
    m_State.supportsProcedural = supported;
}

bool ParticleSystem::IsProceduralWith(const ParticleSystemRendererInfo& renderer) const
{
    if (renderer.present && renderer.renderMode == 1)
        return false;
    return m_State.supportsProcedural && !m_State.invalidateProcedural;
}

bool ParticleSystem::IsProcedural() const
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    const ParticleSystemRendererInfo renderer =
        gameObject ? GetParticleSystemRendererLink().GetRendererInfo(*gameObject) : ParticleSystemRendererInfo();
    return IsProceduralWith(renderer);
}

void ParticleSystem::QueueProceduralEmit(float t, float step, uint32_t rateCount, uint32_t total)
{
    int64_t queued = 0;
    for (const ProceduralEmit& emit : m_State.emitReplay)
        queued += emit.count;
    const int64_t limit = m_InitialModule.GetMaxNumParticles();
    const int64_t count = std::min(limit, queued + int64_t(total)) - queued;
    if (count <= 0)
        return;
    ProceduralEmit emit;
    emit.emissionTime = t;
    emit.age = 0.0f;
    emit.accumulator = m_State.emissionState.emissionAccumulator;
    emit.spacing = m_State.emissionState.emissionInterval * step;
    emit.count = int(count);
    emit.rateCount = int(std::min<uint32_t>(rateCount, uint32_t(count)));
    emit.reserved = 0;
    m_State.emitReplay.push_back(emit);
}

void ParticleSystem::ProceduralUpdate()
{
    ParticleSystemParticles& ps = m_Particles;
    ps.Clear();
    const Matrix4x4f matrix = m_ReadOnlyState.moveWithTransform ? Matrix4x4f::identity : m_State.localToWorld;
    const Vector3f g = m_InitialModule.GetGravity(m_ReadOnlyState, m_State);
    MinMaxCurve& speed = m_InitialModule.GetSpeedCurve();
    dynamic_array<ProceduralEmit>& records = m_State.emitReplay;
    for (size_t r = 0; r < records.size();)
    {
        const ProceduralEmit record = records[r];
        const size_t from = ps.array_size();
        m_InitialModule.StartFromProceduralEmit(m_ReadOnlyState, m_State, ps, record);
        const size_t appended = ps.array_size() - from;
        if (appended == 0)
        {
            records[r] = records.back();
            records.pop_back();
            continue;
        }
        if (m_ShapeModule.GetEnabled())
            m_ShapeModule.Start(m_State, ps, matrix, from);
        const float tn = record.emissionTime / m_ReadOnlyState.lengthInSec;
        for (size_t k = 0; k < appended; ++k)
        {
            const size_t i = from + k;
            const float random = ParticleRandom(ps.randomSeed[i], kParticleRandomStartSpeed);
            const Vector3f v = ps.velocity[i] * speed.Evaluate(tn, random);
            const float a = int(k) < record.rateCount ? record.age + (float(k) + record.accumulator) * record.spacing
                                                      : record.age;
            ps.position[i] += v * a + g * (a * a * 0.5f);
            ps.velocity[i] = v + g * a;
        }
        ++r;
    }
    if (m_RotationModule->GetEnabled())
        m_RotationModule->IntegrateElapsed(ps);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->UpdateProcedural(m_ReadOnlyState, m_State, ps);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->IntegrateElapsed(m_ReadOnlyState, m_State, ps);
}

// --- Culling -------------------------------------------------------------------------------------

void ParticleSystem::Cull()
{
    if (!IsApplicationPlaying())
        return;
    m_State.culled = true;
    m_Particles.Clear();
    m_ParticlesStaging.Clear();
    m_State.emitReplay.clear();
    if (m_State.stopEmitting)
        m_State.playing = false;
    m_State.cullTime = GetTimeInterface().GetActiveTime();
    RemoveFromList();
}

void ParticleSystem::OnBecameInvisible()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    const ParticleSystemRendererInfo renderer = GetParticleSystemRendererLink().GetRendererInfo(*gameObject);
    if (renderer.present && renderer.registeredInScene && !m_State.culled && IsProceduralWith(renderer))
        Cull();
}

void ParticleSystem::OnBecameVisible()
{
    if (!m_State.culled)
        return;
    m_State.culled = false;
    if (m_State.playing && !m_State.stopEmitting && IsApplicationPlaying() && IsProcedural())
    {
        const double elapsed = GetTimeInterface().GetActiveTime() - m_State.cullTime;
        Simulate(float(double(m_State.numLoops) * double(m_ReadOnlyState.lengthInSec) + double(m_State.t) + elapsed),
                 true);
        Play(true);
    }
}
