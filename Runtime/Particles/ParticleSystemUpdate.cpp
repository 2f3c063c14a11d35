// The frame pipeline of the particle systems.
//
// Once a frame the main thread prepares every listed system (PreUpdate:
// transform, emitter velocity, sub-emitter snapshots, the event queue) and
// submits one job per system; the job (Update) splits the scaled frame time
// into equal steps of at most 0.03 s, so that emission spacing and
// integration stay stable at low frame rates, and in each step runs the
// modules over the particles, integrates them and emits the step's new
// particles spread over the step. The main thread later waits for the jobs
// and finishes each system (FinishUpdate: queued sub-emitter events into
// their children, per-frame memory, bounds to the renderer).
//
// Systems that raycast for world collision form job group A, which the frame
// start waits for, so raycasting never overlaps the rest of the frame; group
// B runs on beside LateUpdate, audio and the legacy particles until the
// sync. Jobs write only their own system; everything a job would do to
// another system (sub-emitter spawns) is queued and done at the finish.
//
// What the job reads of the world (the transform, the gravity, the
// renderer's mode) is copied into the system at pre-update, so that no job
// touches another object.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRendererLink.h"

namespace
{
// The state one frame start leaves for the sync that ends it. While pending is set, listed systems
// still owe a FinishUpdate; groupB is the scheduler's group to wait for, or -1 when there is none.
struct FrameJobs
{
    bool pending = false;
    int groupB = -1;
};
FrameJobs s_Frame;

// Steps shorter than this are not simulated: Update and EstimateParticleEvents both turn back
// below it, which also keeps a zero step out of their divisions.
constexpr float kMinStep = 0.00001f;
// The least time that PreUpdate divides a movement by, and the least fixed step with which
// EmitFromEvent catches up.
constexpr float kMinMargin = 0.0001f;

// The job step for a scaled frame time: the time itself up to 0.03 s, else
// equal steps of at most 0.03 s (the step count from the quotient rounded to
// a float, so that 0.3 s gives ten steps).
float FrameStepLength(float dt)
{
    // A short frame is a single step of its own length. A longer one is cut evenly: 0.05 s gives a
    // quotient of 1.67, rounded up to 2, so two steps of 0.025 s.
    if (dt <= ParticleSystem::kMaxStep)
        return dt;
    const float q = float(double(dt) / 0.03);
    return dt / std::ceil(q);
}

inline Vector3f MinVector(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}
inline Vector3f MaxVector(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}
} // namespace

// The job's entry into the private update.
struct ParticleSystemFrame
{
    static int RunJob(void* userData)
    {
        ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
        // Runs on a worker thread, or directly on the main thread when there is no group to submit
        // to. The delta time and the ray budget were stored in the system beforehand, because a
        // job gets only one pointer.
        system.Update(system.m_JobDeltaTime, false, false, system.m_RaycastBudget);
        return 0;
    }
};

std::vector<ParticleSystem*>& ParticleSystem::GetList()
{
    // The list is created at the first call, so other static objects may use it whatever the order
    // of their construction. It holds plain pointers, and a system knows its own place through
    // m_ListIndex.
    static std::vector<ParticleSystem*> s_List;
    return s_List;
}

// True from StartFrameUpdate until SyncJobs, also when the jobs ran directly on the main thread,
// since the systems still have to be finished then.
bool ParticleSystem::AreJobsPending()
{
    return s_Frame.pending;
}

void ParticleSystem::ResetForTests()
{
    // The indices are reset while the list still names the systems; a stale index would make a
    // system look listed after the clear. Nothing is waited for here, so no job may be running.
    for (ParticleSystem* system : GetList())
        system->m_ListIndex = -1;
    GetList().clear();
    s_Frame = FrameJobs();
}

// --- Frame start, sync and finish ----------------------------------------------------------------

void ParticleSystem::StartFrameUpdate()
{
    KAVIO_ASSERT_MAIN_THREAD();
    const float dt = GetTimeInterface().GetDeltaTime();
    // Written as a negated comparison so that a NaN delta time is turned away too. Such a frame
    // returns before the sync, so jobs still pending stay pending.
    if (!(dt >= kMinFrameDeltaTime))
        return;
    // A frame start with jobs still pending (no sync since the last one)
    // finishes those first.
    SyncJobs();

    std::vector<ParticleSystem*>& list = GetList();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        if (!system.IsGameObjectActive())
        {
            // The system moved into this place is looked at next.
            system.RemoveFromList();
            continue;
        }
        // Has to be set before PreUpdate, which sizes the event queue only for systems that defer
        // their sub-emitter events to the finish.
        system.m_State.deferSubEmitters = true;
        system.PreUpdate(dt, false);
        ++i;
    }

    // Set before the first job starts, so that AreJobsPending holds for as long as a job may run.
    // The budgets come after the pre-updates because they depend on the particle counts, which
    // merging the staged particles changes.
    s_Frame.pending = true;
    DistributeRaycastBudget();

    // BeginGroup needs the number of jobs in advance, so the systems are counted by the same test
    // that later picks their group. A system with world collision but no rays this frame counts
    // among the others and goes to group B.
    int raycasting = 0;
    for (ParticleSystem* system : list)
        raycasting += system->m_RaycastBudget > 0 ? 1 : 0;
    const int others = int(list.size()) - raycasting;
    JobScheduler* scheduler = GetJobScheduler();
    const int groupA = scheduler && raycasting > 0 ? scheduler->BeginGroup(raycasting) : -1;
    s_Frame.groupB = scheduler && others > 0 ? scheduler->BeginGroup(others) : -1;
    for (ParticleSystem* system : list)
    {
        // The unscaled frame time is stored; the system's own speed is applied in Update.
        system->m_JobDeltaTime = dt;
        const int group = system->m_RaycastBudget > 0 ? groupA : s_Frame.groupB;
        // A negative group means there is no scheduler, and the job then runs to its end right
        // here.
        if (group >= 0)
            scheduler->SubmitJob(group, ParticleSystemFrame::RunJob, system, nullptr);
        else
            ParticleSystemFrame::RunJob(system);
    }
    // Only the raycasting group is waited for. Group B stays open, and its number is kept in
    // s_Frame for SyncJobs.
    if (groupA >= 0)
        scheduler->WaitForGroup(groupA);
}

// Waits for group B and finishes the listed systems. Repeated calls in a frame cost nothing, since
// the first one clears the pending flag.
void ParticleSystem::SyncJobs()
{
    if (!s_Frame.pending)
        return;
    KAVIO_ASSERT_MAIN_THREAD();
    if (s_Frame.groupB >= 0)
    {
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->WaitForGroup(s_Frame.groupB);
        s_Frame.groupB = -1;
    }
    // Every system is finished, whatever the delta time has become since the
    // frame start, so that no frame's data outlives its frame.
    s_Frame.pending = false;
    std::vector<ParticleSystem*>& list = GetList();
    // Goes by index because finishing a system can emit into a child that is then added to this
    // list. The growth could invalidate an iterator, while an index stays usable.
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->FinishUpdate();
}

void ParticleSystem::FinishFrameUpdate()
{
    // The jobs must be done before the particle arrays and collision events are read below.
    SyncJobs();
    std::vector<ParticleSystem*>& list = GetList();
    // The collision messages: the systems are named by id first, since a
    // script's handler may deactivate or destroy systems of the list.
    std::vector<int> messaging;
    for (ParticleSystem* system : list)
    {
        const CollisionModule& collision = *system->m_CollisionModule;
        if (system->IsGameObjectActive() && collision.GetEnabled() && collision.GetCollisionMessages())
            messaging.push_back(system->GetInstanceID());
    }
    for (int instanceID : messaging)
    {
        // The lookup is repeated for each id, as an earlier handler may have destroyed the object.
        // The type is checked before the cast, so an id that now names something else is passed
        // over.
        Object* object = Object::FindByInstanceID(instanceID);
        if (!object || !object->IsDerivedFrom(int(ClassID::ParticleSystem)))
            continue;
        ParticleSystem& system = *static_cast<ParticleSystem*>(object);
        // The flip comes first, so that the events the job has gathered are the ones being sent.
        system.m_Particles.collisionEvents.Flip();
        system.m_Particles.collisionEvents.SendMessages(system);
    }
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        // A system leaves the list once it has stopped emitting and its last particle is gone.
        // Sub-emitter children have stopEmitting set by their parent's snapshots, so they leave as
        // soon as they are empty, and EmitFromEvent lists them again with their next particles.
        // The index stays put after a removal, because another system may have taken the place.
        if (system.m_Particles.array_size() == 0 && system.m_State.playing && system.m_State.stopEmitting)
        {
            system.m_State.playing = false;
            system.RemoveFromList();
            continue;
        }
        ++i;
    }
}

// Decides how many rays each listed system may cast this frame. Quality 0 or less gets one ray per
// particle, outside the shared budget; the other systems divide the budget from the quality
// settings. A budget of 0 also sends the system's job to group B.
void ParticleSystem::DistributeRaycastBudget()
{
    std::vector<ParticleSystem*>& list = GetList();
    std::vector<ParticleSystem*> sharers;
    for (ParticleSystem* system : list)
    {
        const CollisionModule& collision = *system->m_CollisionModule;
        const int quality = collision.GetQuality();
        if (quality != system->m_CollisionQualitySeen)
        {
            // Quality 2 raycasts on every fifth frame: the countdown goes 4, 3, 2, 1, 0, and rays
            // are given out only at 0. Other qualities have an interval of 0 and can raycast every
            // frame. The countdown restarts only when the quality changes, or it would never run
            // out.
            system->m_RaycastInterval = quality == 2 ? 4 : 0;
            system->m_RaycastCountdown = system->m_RaycastInterval;
            system->m_CollisionQualitySeen = quality;
        }
        system->m_RaycastBudget = 0;
        if (system->IsGameObjectActive() && collision.GetEnabled() && collision.GetType() == CollisionModule::kTypeWorld &&
            system->m_RaycastCountdown == 0)
        {
            if (quality <= 0)
                system->m_RaycastBudget = int(system->m_Particles.array_size());
            else
                sharers.push_back(system);
        }
    }
    if (!sharers.empty())
    {
        int total = GetQualitySettingsInterface().GetParticleRaycastBudget();
        // First pass: equal shares, capped by the particle count. With 100 rays and three systems
        // of 10, 50 and 80 particles the share is 33, so they get 10, 33 and 33, and 24 rays are
        // left over.
        int share = total / int(sharers.size());
        // A negative budget setting counts as none: the share becomes 0, and the first pass lifts
        // the remaining total to 0 as well.
        if (share < 0)
            share = 0;
        for (ParticleSystem* system : sharers)
        {
            const int budget = std::min(share, int(system->m_Particles.array_size()));
            system->m_RaycastBudget = budget;
            total = std::max(total - budget, 0);
        }
        // Second pass: the rest goes out in list order to systems that still have particles
        // without a ray. In the example the second system gets 17 more and the third the last 7,
        // ending at 10, 50 and 40. When there are fewer rays than systems the share is 0 and this
        // pass hands out everything.
        for (ParticleSystem* system : sharers)
        {
            const int more = std::min(int(system->m_Particles.array_size()) - system->m_RaycastBudget, total);
            system->m_RaycastBudget += more;
            total -= more;
        }
    }
    // The countdowns move every frame, also without sharers: a low-quality
    // system whose countdown is running must reach 0 again to raycast.
    for (ParticleSystem* system : list)
    {
        if (system->m_RaycastCountdown != 0)
            --system->m_RaycastCountdown;
        else
            system->m_RaycastCountdown = system->m_RaycastInterval;
    }
}

// --- Pre-update and finish (main thread) ---------------------------------------------------------

void ParticleSystem::RefreshWorldCopies()
{
    Vector3f gravity = Vector3f::zero;
    if (PhysicsInterface* physics = GetPhysicsInterface())
        physics->GetGravity(gravity);
    m_State.physicsGravity = gravity;
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    m_RendererInfo = gameObject ? GetParticleSystemRendererLink().GetRendererInfo(*gameObject)
                                : ParticleSystemRendererInfo();
}

// Adds the axis array to this system and to child systems whose objects have no renderer of their
// own. The recursion ends at a child that has a renderer or no particle system. The live and the
// staging particles are both extended, so that the two keep the same arrays when they are merged.
void ParticleSystem::EnsureAxisOfRotationInHierarchy()
{
    if (!m_Particles.usesAxisOfRotation)
        m_Particles.EnsureAxisOfRotation();
    if (!m_ParticlesStaging.usesAxisOfRotation)
        m_ParticlesStaging.EnsureAxisOfRotation();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (!transform)
        return;
    for (int c = 0; c < transform->GetChildCount(); ++c)
    {
        Transform* child = transform->GetChildPtr(c);
        Kavio::GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
        ParticleSystem* system = childObject ? childObject->QueryComponent<ParticleSystem>() : nullptr;
        if (system && !GetParticleSystemRendererLink().GetRendererInfo(*childObject).present)
            system->EnsureAxisOfRotationInHierarchy();
    }
}

// Copies what the job needs to know about the child systems, so that it does not have to read them
// while their own jobs run. The entries keep the order of GetSubEmittersOfKind, and
// FlushSubEmitterEvents resolves an event's index against that same order.
void ParticleSystem::TakeSubEmitterSnapshots()
{
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        std::vector<SubEmitterEmitInfo>& infos = m_State.subEmitters[kind];
        infos.clear();
        ParticleSystem* children[SubModule::kSlotsPerKind];
        const int count = m_SubModule->GetSubEmittersOfKind(kind, children);
        for (int i = 0; i < count; ++i)
        {
            ParticleSystem& child = *children[i];
            SubEmitterEmitInfo info;
            info.emission = child.m_EmissionModule.GetData();
            info.startLifetime = child.m_InitialModule.GetLifeTimeCurve().scalar;
            info.startDelay = child.m_ReadOnlyState.startDelay;
            // A looping child has no end, which the largest float stands for.
            info.duration = child.m_ReadOnlyState.looping ? FLT_MAX : child.m_ReadOnlyState.lengthInSec;
            info.child = &child;
            infos.push_back(info);
            // From now on the child emits nothing by itself, since UpdateStepped skips emission
            // while stopEmitting is set; its particles come from the parent's events. Writing to
            // the child is possible here because its job has not been submitted yet.
            child.m_State.stopEmitting = true;
            child.m_State.invalidateProcedural = true;
            child.m_State.isSubEmitter = true;
        }
    }
}

// Estimates how many particle events one sub-emitter may cause this frame by a dry run of the
// emission. A particle counts once in each step it is there for, then once more at the end, plus a
// reserve of 5: 10 particles over two steps without new ones give 10 + 10 + 10 + 5 = 35.
size_t ParticleSystem::EstimateParticleEvents(float dt)
{
    const size_t kEnough = size_t(kMaxSubEmitterEvents);
    size_t running = m_Particles.array_size();
    const float step = FrameStepLength(dt);
    if (!(step >= kMinStep))
        return running + 5;
    // The half rounds to the nearest count, so that a quotient slightly below a whole number does
    // not lose a step.
    const uint32_t steps = EmissionCountFromFloat(dt / step + 0.5f);
    // A state of its own, so that the dry run does not advance the accumulator of the real
    // emission.
    ParticleEmissionState emission;
    const float length = m_ReadOnlyState.lengthInSec;
    float t = m_State.t;
    size_t sum = 0;
    // Counting stops at the cap, because the caller cuts the result to the same number anyway.
    for (uint32_t s = 0; s < steps && sum < kEnough; ++s)
    {
        // Follows the system's clock: a looping system wraps round at its length, any other stays
        // at the end.
        float end = t + step;
        if (m_ReadOnlyState.looping)
        {
            if (end > length)
                end -= length;
        }
        else if (end > length)
            end = length;
        if (m_EmissionModule.GetEnabled())
        {
            uint32_t total = 0, rateCount = 0;
            EmissionModule::CalculateEmission(emission, total, rateCount, m_EmissionModule.GetData(),
                                              m_State.emitterVelocity, t, end, step, length);
            running += total;
        }
        sum += running;
        t = end;
    }
    return sum + running + 5;
}

void ParticleSystem::PreUpdate(float dt, bool fixedStep)
{
    // Must be read before CacheTransform, as the difference to the refreshed matrix gives the
    // emitter's velocity: a move of 0.5 units in 0.02 s is 25 units per second.
    const Vector3f lastPosition = m_State.localToWorld.GetPosition();
    CacheTransform();
    RefreshWorldCopies();
    if (m_State.playing && dt > kMinMargin)
    {
        // Systems that move with their transform simulate in local space, where the emitter stands
        // still. When the system is not playing or the time is too short to divide by, the last
        // velocity is kept.
        m_State.emitterVelocity = m_ReadOnlyState.moveWithTransform
                                      ? Vector3f::zero
                                      : (m_State.localToWorld.GetPosition() - lastPosition) / dt;
    }
    // Brings staged particles into the live array before anything below counts particles or
    // extends arrays.
    MergeStagingParticles();

    // Relies on RefreshWorldCopies having just filled in the renderer info.
    if (m_RendererInfo.renderMode == 4)
        EnsureAxisOfRotationInHierarchy();
    // The array has to exist before the modules write to it and Integrate turns the particles by
    // it. Staging gets it too, as its particles are merged into the live ones.
    if (m_RotationModule->GetEnabled() || m_RotationBySpeedModule->GetEnabled())
    {
        if (!m_Particles.usesRotationalSpeed)
            m_Particles.EnsureRotationalSpeed();
        if (!m_ParticlesStaging.usesRotationalSpeed)
            m_ParticlesStaging.EnsureRotationalSpeed();
    }
    if (m_SubModule->GetEnabled())
    {
        const int births = m_SubModule->CountSubEmitters(kSubEmitterBirth);
        if (births > 0)
        {
            // One accumulator per birth sub-emitter is kept with the particles, so that each
            // particle carries on its own emission from step to step.
            m_Particles.SetEmitAccumulatorCount(births);
            m_ParticlesStaging.SetEmitAccumulatorCount(births);
        }
    }

    size_t snapshots = 0;
    if (m_SubModule->GetEnabled())
    {
        TakeSubEmitterSnapshots();
        for (const std::vector<SubEmitterEmitInfo>& infos : m_State.subEmitters)
            snapshots += infos.size();
    }
    if (m_State.deferSubEmitters)
    {
        // The space is reserved here on the main thread, and its size is recorded for the job. Two
        // sub-emitters with an estimate of 35 events get room for 70, capped at
        // kMaxSubEmitterEvents; without sub-emitters the capacity is 0.
        size_t capacity = 0;
        if (snapshots > 0)
        {
            const size_t events = EstimateParticleEvents(dt);
            capacity = std::min(snapshots * events, size_t(kMaxSubEmitterEvents));
        }
        m_State.subEmitterEventCapacity = int(capacity);
        m_State.subEmitterEvents.clear();
        m_State.subEmitterEvents.reserve(capacity);
    }
    // The job reads the gathered zones from the state; FinishUpdate releases them.
    if (m_ExternalForcesModule->GetEnabled())
        ExternalForcesModule::GatherWindZones(m_State);
    if (m_CollisionModule->GetEnabled())
        m_CollisionModule->PreparePlanes(m_ReadOnlyState.moveWithTransform, m_State.worldToLocal);
}

void ParticleSystem::FinishUpdate()
{
    // The queued events go out before the sub-emitter data is released. The merge and the bounds
    // for the renderer come last, when the particle arrays are final for this frame.
    if (!m_State.subEmitterEvents.empty())
        FlushSubEmitterEvents();
    m_State.ReleaseSubEmitterData();
    ExternalForcesModule::ReleaseWindZones(m_State);
    MergeStagingParticles();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetParticleSystemRendererLink().GetRendererInfo(*gameObject).present)
        GetParticleSystemRendererLink().UpdateRendererBounds(*this);
}

void ParticleSystem::FlushSubEmitterEvents()
{
    ParticleSystem* children[kSubEmitterKindCount][SubModule::kSlotsPerKind];
    int counts[kSubEmitterKindCount];
    // The children are looked up again instead of being taken from the snapshots, so an event's
    // kind, index and pointer are all checked before use: the slots may have changed since the
    // event was queued.
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
        counts[kind] = m_SubModule->GetSubEmittersOfKind(kind, children[kind]);
    // The queue is taken first: emitting may reach this system again.
    dynamic_array<SubEmitterEvent> events(kMemParticles);
    events.swap(m_State.subEmitterEvents);
    for (const SubEmitterEvent& event : events)
    {
        if (event.kind < 0 || event.kind >= kSubEmitterKindCount)
            continue;
        if (event.subEmitterIndex < 0 || event.subEmitterIndex >= counts[event.kind])
            continue;
        if (ParticleSystem* child = children[event.kind][event.subEmitterIndex])
            EmitFromEvent(*child, event, false);
    }
    // Anything queued on this system while the loop ran is dropped rather than carried into the
    // next frame.
    m_State.subEmitterEvents.clear();
}

// Emits one event's particles into the child, pointing along the parent particle's velocity, and
// then simulates them for the time that has passed since the event.
void ParticleSystem::EmitFromEvent(ParticleSystem& child, const SubEmitterEvent& event, bool intoStaging)
{
    if (event.count <= 0)
        return;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const float speed = Magnitude(event.velocity);
    // A particle at rest has no direction, so the z axis is used and a division by zero avoided.
    const Vector3f direction = speed > 0.0f ? event.velocity / speed : Vector3f(0.0f, 0.0f, 1.0f);
    Matrix3x3f rotation;
    rotation.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction);
    bool finite = true;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            finite = finite && std::isfinite(rotation.Get(r, c));
    // If the rotation came out with NaN or infinite entries the matrix keeps the identity, so that
    // they do not spread into the new particles.
    if (finite)
        matrix.SetFromMatrix3x3(rotation);
    matrix.SetPosition(event.position);
    Vector3f velocity = event.velocity;
    // The event is in world space, while a child that moves with its transform keeps its particles
    // in local space. The matrix and the velocity are both converted, the velocity as a direction
    // without the translation.
    if (child.m_ReadOnlyState.moveWithTransform)
    {
        Matrix4x4f local = child.m_State.worldToLocal;
        local *= matrix;
        matrix = local;
        velocity = child.m_State.worldToLocal.MultiplyVector3(velocity);
    }
    float startTime = event.startTime;
    // Wraps the time into the child's cycle: 12 s in a child of 5 s starts at 2 s.
    if (child.m_ReadOnlyState.looping)
        startTime = std::fmod(startTime, child.m_ReadOnlyState.lengthInSec);

    ParticleSystemParticles& target = intoStaging ? child.m_ParticlesStaging : child.m_Particles;
    // Taken before emitting, because it decides afterwards whether the child has to be woken up;
    // first marks where the new particles begin.
    const bool wasEmpty = target.array_size() == 0;
    const size_t first = target.array_size();
    ParticleEmissionState emission;
    // The event carries the emission state from the moment it was queued, so that rate particles
    // are spread over the step as they were due then.
    emission.emissionInterval = event.emissionInterval;
    emission.emissionAccumulator = event.emissionAccumulator;
    // The child may not be listed and so may have had no pre-update this frame, which would leave
    // its gravity copy out of date.
    child.RefreshWorldCopies();
    child.EmitParticlesInto(target, matrix, velocity, emission, startTime, event.emissionTime, uint32_t(event.rateCount),
                            uint32_t(event.count), 0);
    // An empty child may have been dropped from the list. It is started again here, or its new
    // particles would not be updated in later frames.
    if (wasEmpty)
    {
        child.m_State.playing = true;
        if (child.IsGameObjectActive())
            child.AddToList();
    }
    const float step = GetTimeInterface().GetFixedDeltaTime();
    // With a step of zero the loop below would never end.
    if (step > kMinMargin)
    {
        // Catches up in whole fixed steps, from the first new particle onwards, so that older ones
        // are not advanced twice. An age of 0.05 s with a step of 0.02 s gives two steps, and the
        // remaining 0.01 s is left out.
        for (float age = event.age; age >= step; age -= step)
        {
            // All the new particles may have died while catching up.
            if (first >= target.array_size())
                break;
            child.UpdateModules(target, first, target.array_size(), step);
            child.Integrate(target, first, step);
            if (child.m_SubModule->GetEnabled())
                SubModule::UpdateBirth(child, target, first, target.array_size(), step);
        }
    }
}

// --- The job -------------------------------------------------------------------------------------

void ParticleSystem::Update(float dt, bool fixedStep, bool procedural, int raycastBudget)
{
    m_State.rayBudget = raycastBudget;
    const float scaled = dt * std::max(m_ReadOnlyState.speed, 0.0f);
    // Fixed steps are only asked for on the main thread (Simulate).
    const float step = fixedStep ? GetTimeInterface().GetFixedDeltaTime() : FrameStepLength(scaled);
    if (!(step >= kMinStep))
        return;
    if (m_State.playing)
    {
        m_State.accumulatedDt += scaled;
        // Distance emission is done once for the whole frame time, before the steps, and
        // UpdateStepped leaves this type out. The end time wraps or stops at the system's length:
        // from 4.9 s, 0.2 s further in a loop of 5 s is 0.1 s.
        if (m_EmissionModule.GetEmissionType() == EmissionModule::kEmissionTypeDistance && m_EmissionModule.GetEnabled())
        {
            const float length = m_ReadOnlyState.lengthInSec;
            float end = m_State.t + m_State.accumulatedDt;
            end = m_ReadOnlyState.looping ? std::fmod(end, length) : std::min(end, length);
            uint32_t total = 0, rateCount = 0;
            EmissionModule::CalculateEmission(m_State.emissionState, total, rateCount, m_EmissionModule.GetData(),
                                              m_State.emitterVelocity, m_State.t, end, scaled, length);
            EmitIntoStep(m_Particles, end, scaled, rateCount, total, 0);
        }
        UpdateStepped(step, procedural);
        if (procedural)
            ProceduralUpdate();
    }
    // The bounds are refreshed for a system that is not playing too, as its particles may still be
    // drawn.
    UpdateBounds();
}

// Uses up the accumulated time in equal steps. A rest shorter than a step stays in accumulatedDt
// for the next update, so no time is lost between frames.
void ParticleSystem::UpdateStepped(float step, bool procedural)
{
    ParticleSystemState& state = m_State;
    ParticleSystemState::ConsumeStartDelay(state.delayT, state.accumulatedDt);
    // The steps still to come after the current one. EmitIntoStep needs them to place new
    // particles on the emitter's path. The quotient and the repeated subtraction can differ by a
    // step through rounding, so the unsigned count is held at 0 instead of wrapping round.
    uint32_t stepsLeft = EmissionCountFromFloat(state.accumulatedDt / step);
    while (state.accumulatedDt >= step)
    {
        if (stepsLeft > 0)
            --stepsLeft;
        // The start of the step is kept, since emission is worked out for the interval from t0 to
        // the advanced time.
        const float t0 = state.t;
        state.AdvanceTime(m_ReadOnlyState, step);
        // A system without looping stops at its end. The flag is set before the emission below, so
        // the step that reaches the end emits nothing more; living particles go on until they die.
        if (!m_ReadOnlyState.looping && m_ReadOnlyState.lengthInSec <= state.t)
        {
            state.stopped = true;
            state.stopEmitting = true;
        }
        if (!procedural)
        {
            // The particles already there are advanced before the step's new ones are added.
            // EmitParticlesInto simulates new ones for their own share of the step, so the other
            // order would move them twice.
            UpdateModules(m_Particles, 0, m_Particles.array_size(), step);
            Integrate(m_Particles, 0, step);
            if (m_CollisionModule->GetEnabled())
                UpdateCollision(m_Particles, 0, step);
            if (m_SubModule->GetEnabled())
                SubModule::UpdateBirth(*this, m_Particles, 0, m_Particles.array_size(), step);
        }
        else
        {
            // Procedural particles are not stepped one by one: the recorded emits only grow older,
            // and ProceduralUpdate builds the particles from them after the last step.
            for (ProceduralEmit& emit : state.emitReplay)
                emit.age += step;
        }
        if (m_EmissionModule.GetEmissionType() != EmissionModule::kEmissionTypeDistance && !state.stopEmitting)
        {
            uint32_t total = 0, rateCount = 0;
            if (m_EmissionModule.GetEnabled())
            {
                EmissionModule::CalculateEmission(state.emissionState, total, rateCount, m_EmissionModule.GetData(),
                                                  state.emitterVelocity, t0, state.t, step,
                                                  m_ReadOnlyState.lengthInSec);
            }
            if (procedural)
                QueueProceduralEmit(state.t, step, rateCount, total);
            else
                EmitIntoStep(m_Particles, state.t, step, rateCount, total, stepsLeft);
        }
        const float before = state.accumulatedDt;
        state.accumulatedDt -= step;
        // Far from zero the step no longer changes the float: what is left
        // cannot be stepped through.
        if (state.accumulatedDt == before)
            state.accumulatedDt = 0.0f;
        // Particles staged during this step take part from the next one.
        MergeStagingParticles();
        // The wind's sphere test of the next step reads the bounds.
        if (!procedural && state.accumulatedDt >= step && m_ExternalForcesModule->GetEnabled())
            UpdateBounds();
    }
}

// Runs the modules over the particles from 'from' up to but not including 'to'. The order matters:
// the velocity and force modules come before the clamp, and rotation by speed is last, so that
// both work on the velocities the others have left. The callers pass the whole array, the tail of
// an event's particles or a single new particle.
void ParticleSystem::UpdateModules(ParticleSystemParticles& ps, size_t from, size_t to, float step)
{
    m_InitialModule.Update(m_ReadOnlyState, m_State, ps, from, to, step);
    if (m_RotationModule->GetEnabled())
        m_RotationModule->Update(ps, from, to);
    if (m_VelocityModule->GetEnabled())
        m_VelocityModule->Update(m_ReadOnlyState, m_State, ps, from, to);
    if (m_ForceModule->GetEnabled())
        m_ForceModule->Update(m_ReadOnlyState, m_State, ps, from, to, step);
    if (m_ExternalForcesModule->GetEnabled())
        m_ExternalForcesModule->Update(m_ReadOnlyState, m_State, ps, from, to, step);
    if (m_ClampVelocityModule->GetEnabled())
        m_ClampVelocityModule->Update(m_ReadOnlyState, m_State, ps, from, to);
    if (m_RotationBySpeedModule->GetEnabled())
        m_RotationBySpeedModule->Update(ps, from, to);
}

// Ages, removes and moves the particles from 'from' to the end. Ageing comes first, so a particle
// that dies is handed to KillParticle where it was before this step's move. A lifetime of exactly
// 0 still survives the step.
void ParticleSystem::Integrate(ParticleSystemParticles& ps, size_t from, float step)
{
    for (size_t i = from; i < ps.array_size();)
    {
        ps.lifetime[i] -= step;
        if (ps.lifetime[i] < 0.0f)
        {
            KillParticle(ps, i);
            // The index stays, because KillParticle fills the gap with the last particle, which
            // still has to be aged.
            continue;
        }
        ++i;
    }
    const size_t end = ps.array_size();
    // Without this the addresses below would be taken beyond the end of the arrays when no
    // particle is left.
    if (end <= from)
        return;
    // Component by component over the packed x, y, z floats: the same sums
    // as per vector, four to an operation.
    float* __restrict position = &ps.position[from].x;
    const float* __restrict velocity = &ps.velocity[from].x;
    const float* __restrict animated = &ps.animatedVelocity[from].x;
    // Depends on Vector3f being three floats without padding: 4 particles are 12 floats. The
    // restrict pointers promise that the arrays do not overlap.
    const size_t floats = 3 * (end - from);
    for (size_t k = 0; k < floats; ++k)
        position[k] += (velocity[k] + animated[k]) * step;
    if (ps.usesRotationalSpeed)
    {
        float* rotation = ps.rotation.data();
        const float* speed = ps.rotationalSpeed.data();
        for (size_t i = from; i < end; ++i)
            rotation[i] += speed[i] * step;
    }
}

void ParticleSystem::EmitIntoStep(ParticleSystemParticles& ps, float t, float step, uint32_t rateCount, uint32_t n,
                                  uint32_t stepsLeft)
{
    // Local particles are emitted at the origin of their own space, world ones through the
    // emitter's matrix of this frame.
    const Matrix4x4f matrix = m_ReadOnlyState.moveWithTransform ? Matrix4x4f::identity : m_State.localToWorld;
    EmitParticlesInto(ps, matrix, m_State.emitterVelocity, m_State.emissionState, t, step, rateCount, n, stepsLeft);
}

// Adds up to n particles, gives them their start values and simulates each for its share of the
// step. The first rateCount of them are rate particles, the rest burst particles. It also serves
// sub-emitter events, where the matrix, velocity and emission state come from the event.
void ParticleSystem::EmitParticlesInto(ParticleSystemParticles& ps, const Matrix4x4f& matrix,
                                       const Vector3f& emitterVelocity, const ParticleEmissionState& emission,
                                       float t, float step, uint32_t rateCount, uint32_t n, uint32_t stepsLeft)
{
    if (n == 0)
        return;
    const size_t from = ps.array_size();
    const size_t limit = size_t(std::max(m_InitialModule.GetMaxNumParticles(), 0));
    // The limit cuts the number: 95 particles and 10 new ones with a limit of 100 give 5. When the
    // array already holds the limit or more, it ends at the limit and nothing is emitted.
    ps.Resize(std::min(from + size_t(n), limit));
    const size_t end = ps.array_size();
    if (end <= from)
        return;

    m_InitialModule.Start(m_ReadOnlyState, m_State, ps, matrix, from, t);
    if (m_ShapeModule.GetEnabled())
        m_ShapeModule.Start(m_State, ps, matrix, from);
    const float tn = t / m_ReadOnlyState.lengthInSec;
    MinMaxCurve& speed = m_InitialModule.GetSpeedCurve();
    const Vector3f inherited = emitterVelocity * m_InitialModule.GetInheritVelocity();
    for (size_t i = from; i < end; ++i)
    {
        const float r = ParticleRandom(ps.randomSeed[i], kParticleRandomStartSpeed);
        // Up to here the velocity holds the start direction, which the speed then scales. The
        // inherited part is added after that, so that the start speed does not multiply it. The
        // random value comes from the particle's seed and is therefore repeatable.
        ps.velocity[i] = ps.velocity[i] * speed.Evaluate(tn, r) + inherited;
    }

    // Rate particles are spread over the step (the k-th is simulated for
    // its share f of the step), bursts start at the step's end.
    size_t i = from;
    size_t last = end;
    // k counts the particles tried, not the slots, and also goes up after a kill. The particle
    // moved into the slot thus gets a share of its own rather than that of the dead one.
    for (uint32_t k = 0; i < last; ++k)
    {
        float f = 0.0f;
        if (k < rateCount)
        {
            // With an accumulator of 0.5 and an interval of 0.25 the shares are 0.125, 0.375 and
            // 0.625. The clamp keeps them between 0 and 1 and turns a NaN into 0.
            f = (emission.emissionAccumulator + float(k)) * emission.emissionInterval;
            f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
        }
        const float dt = f * step;
        UpdateModules(ps, i, i + 1, dt);
        // The matrix is the emitter's at the end of the frame, so the particle is moved back to
        // where the emitter was at its birth. At a speed of 10, a step of 0.02 s, f of 0.5 and one
        // step left, that is 10 * 0.02 * 1.5 = 0.3 units.
        ps.position[i] -= emitterVelocity * (step * (f + float(stepsLeft)));
        ps.lifetime[i] -= dt;
        if (ps.lifetime[i] < 0.0f)
        {
            // The last new particle moves into this slot and is looked at next.
            KillParticle(ps, i);
            --last;
            continue;
        }
        ps.position[i] += (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
        if (ps.usesRotationalSpeed)
            ps.rotation[i] += ps.rotationalSpeed[i] * dt;
        if (m_SubModule->GetEnabled())
            SubModule::UpdateBirth(*this, ps, i, i + 1, dt);
        ++i;
    }
}

// --- Bounds --------------------------------------------------------------------------------------

void ParticleSystem::UpdateBounds()
{
    ParticleSystemState& state = m_State;
    const ParticleSystemParticles& ps = m_Particles;
    const size_t count = ps.array_size();
    if (count == 0)
    {
        // Without particles the box shrinks to the origin, so that no old bounds remain.
        state.minBounds = state.maxBounds = Vector3f::zero;
        return;
    }
    Vector3f low, high;
    if (IsProceduralWith(m_RendererInfo))
    {
        // The longest lifetime is used throughout, so that the box covers the whole flight.
        const float lifetime = m_InitialModule.GetLifeTimeCurve().ValueRange().second;
        const std::pair<float, float> speeds = m_InitialModule.GetSpeedCurve().ValueRange();
        low = high = Vector3f::zero;
        const Vector3f a(0.0f, 0.0f, speeds.first * lifetime), b(0.0f, 0.0f, speeds.second * lifetime);
        low = MinVector(MinVector(low, a), b);
        high = MaxVector(MaxVector(high, a), b);
        if (m_ShapeModule.GetEnabled())
            m_ShapeModule.GetBounds(low, high, state.emitterScale, speeds.first * lifetime, speeds.second * lifetime);
        // The distance fallen is half the gravity times the squared lifetime: -9.81 over 2 s gives
        // -19.62. It widens the box on that side only, as particles pass through all positions
        // between 0 and the full fall.
        const Vector3f fall = m_InitialModule.GetGravity(m_ReadOnlyState, state) * (0.5f * lifetime * lifetime);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (fall[axis] > 0.0f)
                high[axis] += fall[axis];
            else
                low[axis] += fall[axis];
        }
        if (m_VelocityModule->GetEnabled())
        {
            // The displacements add to the flight, so lows add to lows and highs to highs.
            Vector3f moveLow, moveHigh;
            m_VelocityModule->CalculateBounds(moveLow, moveHigh, lifetime, state);
            low += moveLow;
            high += moveHigh;
        }
        if (m_ForceModule->GetEnabled())
        {
            Vector3f moveLow, moveHigh;
            m_ForceModule->GetDisplacementBounds(moveLow, moveHigh, state.localToWorld, lifetime);
            low += moveLow;
            high += moveHigh;
        }
    }
    else
    {
        low = high = ps.position[0];
        for (size_t i = 1; i < count; ++i)
        {
            low = MinVector(low, ps.position[i]);
            high = MaxVector(high, ps.position[i]);
        }
        if (m_RendererInfo.renderMode == 1)
        {
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
                const float speedSquared = SqrMagnitude(v);
                // Skips particles almost at rest: they have no tail worth counting, and the square
                // root below must not divide by zero.
                if (!(speedSquared > 0.00001f))
                    continue;
                // The tail has a part that grows with the speed and one that depends on the size
                // alone. At speed 4, velocity scale 0.1, length scale 2 and size 0.5 it is 4 *
                // (0.1 + 1 / 4) = 1.4 long.
                const Vector3f tail =
                    ps.position[i] - v * (m_RendererInfo.velocityScale +
                                          m_RendererInfo.lengthScale * ps.size[i] / std::sqrt(speedSquared));
                low = MinVector(low, tail);
                high = MaxVector(high, tail);
            }
        }
    }
    // Starts from the largest start size and multiplies in the maxima of the size modules: 2 *
    // 0.71 = 1.42, and with a size curve up to 1.5 it is 2.13. Sizes set by script are outside the
    // curves, so their maximum is a lower limit for the margin.
    float margin = m_InitialModule.GetSizeCurve().ValueRange().second * 0.71f;
    if (m_SizeModule->GetEnabled())
        margin *= m_SizeModule->GetCurve().ValueRange().second;
    if (m_SizeBySpeedModule->GetEnabled())
        margin *= m_SizeBySpeedModule->GetCurve().ValueRange().second;
    margin = std::max(margin, state.maxScriptedSize);
    const Vector3f m(margin, margin, margin);
    state.minBounds = low - m;
    state.maxBounds = high + m;
}
