#pragma once

// ParticleSystem (class 198, base Component): the modular particle emitter
// of a game object. It owns its stored settings (the read-only state and
// sixteen modules), its run-time playback state and two particle stores:
// the live particles and the staging store into which a parent's
// sub-emitter events write (merged into the live ones at the next
// pre-update and at every finish).
//
// The frame (ParticleSystemUpdate.cpp): every system of the global list of
// updating systems is prepared on the main thread (StartFrameUpdate), runs
// as one job on the worker threads, and is finished on the main thread
// (SyncJobs, FinishFrameUpdate). While jobs are pending a system's job is
// the only code that touches its particles and state: every main-thread
// reader or writer (the bindings, the renderer, deactivation) calls SyncJobs
// first. A job writes only its own system; sub-emitter events that a job
// raises are queued on the parent and flushed into the child at the finish.
// No locks: the group waits order everything.
//
// Emission, Simulate, prewarm and culling (ParticleSystemSimulate.cpp): a
// system whose settings allow it (local space, time emission, modules that
// integrate in closed form) rebuilds its particles in closed form from a
// list of emission records instead of stepping (the procedural mode), which
// lets a culled system catch up when it is seen again.
//
// Stored form under "Base" ("ParticleSystem"): the Component fields, the
// read-only state's eight fields, then sixteen module nodes named and typed
// by the module: "InitialModule", "ShapeModule", "EmissionModule",
// "SizeModule", "RotationModule", "ColorModule", "UVModule",
// "VelocityModule", "ForceModule", "ExternalForcesModule",
// "ClampVelocityModule", "SizeBySpeedModule", "RotationBySpeedModule",
// "ColorBySpeedModule", "CollisionModule", "SubModule". After every read the
// read-only state and the modules are validated and the procedural mode
// decided again.

#include <utility>
#include <vector>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Particles/ClampVelocityModule.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ExternalForcesModule.h"
#include "Runtime/Particles/ForceModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRendererLink.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/RotationModule.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SizeModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"

class ParticleSystem : public Component
{
public:
    static constexpr ClassID kClassID = ClassID::ParticleSystem;
    static const char* GetClassStringStatic() { return "ParticleSystem"; }
    static const char* GetTypeString() { return "ParticleSystem"; }

    // The longest step: a frame is split into equal steps no longer.
    static constexpr float kMaxStep = 0.03f;
    // Frames with a shorter delta time start no jobs.
    static constexpr float kMinFrameDeltaTime = 0.0001f;
    // Sub-emitter events one system keeps a frame.
    static constexpr int kMaxSubEmitterEvents = 1024;

    ParticleSystem(MemoryLabel label, ObjectCreationMode creationMode);
    ~ParticleSystem() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // Seeds the initial module and, when the game object is active and the
    // mode is not 0, caches the transform and plays (playOnAwake, while the
    // application plays and the mode is not 16).
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // Adds a ParticleSystemRenderer when the game object has none.
    void ResetWithContext() override;
    // Waits for the jobs, then leaves the list.
    void Deactivate(DeactivateMode deactivateMode) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Playback (main thread; callers from outside sync the jobs first) ---

    // Nothing without an active game object or for a sub-emitter. A stopped
    // system restarts its cycle (prewarming with the argument and prewarm,
    // else loading the start delay unless prewarm is set).
    void Play(bool restartWhenStopped = true);
    // Emits no more; stops playing once the particles are gone.
    void Stop();
    // Not playing, not stopped, off the list: Play continues the cycle.
    void Pause();
    // Empties both stores and the procedural emits; a stopped system stops
    // playing; with refresh the bounds go to the renderer.
    void Clear(bool refresh = true);
    bool IsAlive() const;
    // Fast-forwards by time in fixed steps, or (restart) rebuilds the system
    // as it is at that time from a stopped start; leaves it paused.
    void Simulate(float time, bool restart);
    // count particles at the emitter at once; the system plays them out
    // without emitting more.
    void Emit(int count);
    void EmitParticle(const ParticleSystemParticle& particle);
    // Replaces the live particles; those with negative lifetime die.
    void SetParticles(const ParticleSystemParticle* particles, int count);
    // The first count particles (at most the live count) into out; returns
    // how many were copied.
    int GetParticles(ParticleSystemParticle* out, int count);
    // (1, 1) unless the UV module is enabled.
    void GetUVTiles(int& x, int& y) const;
    // The draw values of particles [from, to) of `ps` (this system's live
    // store or a gathered copy of it): colours times the colour modules
    // (colour first, then by speed), sizes times the size modules (over
    // lifetime, then by speed), red and blue swapped for devices that take
    // BGRA, and sheet frames from the UV module (zeros without it; frames
    // may be null). The particles themselves are not changed.
    void EvaluateRenderData(const ParticleSystemParticles& ps, PackedColorRGBA* colors, float* sizes,
                            float* frames, size_t from, size_t to);
    // The longest time a particle of this system and its sub-emitter chain
    // can live after the parent's particle (lifetime parentLifetime) was
    // born; a system met again on the walk (a cycle) ends that branch.
    float GetMaxSubEmitterLifetime(float parentLifetime) const;

    // Visibility reported by the renderer: culling and catching up.
    void OnBecameInvisible();
    void OnBecameVisible();

    // --- Values the scripts read and write ---

    float GetLengthInSec() const { return m_ReadOnlyState.lengthInSec; }
    float GetStartDelay() const { return m_ReadOnlyState.startDelay; }
    void SetStartDelay(float value) { m_ReadOnlyState.startDelay = value; }
    float GetPlaybackSpeed() const { return m_ReadOnlyState.speed; }
    void SetPlaybackSpeed(float value) { m_ReadOnlyState.speed = value; }
    bool GetLoop() const { return m_ReadOnlyState.looping; }
    void SetLoop(bool value) { m_ReadOnlyState.looping = value; }
    bool GetPlayOnAwake() const { return m_ReadOnlyState.playOnAwake; }
    void SetPlayOnAwake(bool value) { m_ReadOnlyState.playOnAwake = value; }
    uint32_t GetRandomSeed() const { return m_ReadOnlyState.randomSeed; }
    void SetRandomSeed(uint32_t value) { m_ReadOnlyState.randomSeed = value; }
    // 0 local (moveWithTransform set), 1 world. Only local space allows the
    // procedural mode, so the setter decides it again.
    int GetSimulationSpace() const { return m_ReadOnlyState.moveWithTransform ? 0 : 1; }
    void SetSimulationSpace(int space)
    {
        m_ReadOnlyState.moveWithTransform = space == 0;
        ComputeSupportsProcedural();
    }
    float GetTime() const { return m_State.t; }
    void SetTime(float t) { m_State.t = t; }
    int GetMaxNumParticles() const { return m_InitialModule.GetMaxNumParticles(); }
    void SetMaxNumParticles(int value) { m_InitialModule.SetMaxNumParticles(value); }
    bool GetEnableEmission() const { return m_EmissionModule.GetEnabled(); }
    void SetEnableEmission(bool value);
    float GetEmissionRate() const { return m_EmissionModule.GetData().rate.scalar; }
    void SetEmissionRate(float value);
    float GetStartSpeed() const { return m_InitialModule.GetSpeedCurve().scalar; }
    void SetStartSpeed(float value);
    float GetStartLifetime() const { return m_InitialModule.GetLifeTimeCurve().scalar; }
    void SetStartLifetime(float value);
    float GetStartSize() const { return m_InitialModule.GetSizeCurve().scalar; }
    void SetStartSize(float value) { m_InitialModule.GetSizeCurve().SetScalar(value); }
    float GetStartRotation() const { return m_InitialModule.GetRotationCurve().scalar; }
    void SetStartRotation(float value) { m_InitialModule.GetRotationCurve().SetScalar(value); }
    float GetGravityModifier() const { return m_InitialModule.GetGravityModifier(); }
    void SetGravityModifier(float value);
    // The constant start colour's bytes as floats (byte / 255); set through
    // the normalized-float-to-byte rule.
    ColorRGBA GetStartColor();
    void SetStartColor(const ColorRGBA& color);
    int GetParticleCount() const { return int(m_Particles.array_size()); }
    bool IsPlaying() const { return m_State.playing; }
    bool IsStopped() const { return !m_State.playing && m_State.stopped; }
    bool IsPaused() const { return !m_State.playing && !m_State.stopped; }

    // --- The frame (main thread) ---

    // Prepares every listed system for the frame's delta time and submits
    // one job each: those with a raycast budget into group A (waited for
    // before returning), the others into group B.
    static void StartFrameUpdate();
    // Waits for the frame's jobs and finishes the updated systems.
    static void SyncJobs();
    // SyncJobs; then the collision messages, and systems that stopped and
    // have no particles leave the list.
    static void FinishFrameUpdate();

    static int GetListedSystemCount() { return int(GetList().size()); }
    static ParticleSystem* GetListedSystem(int i) { return GetList()[size_t(i)]; }
    static bool AreJobsPending();
    // Empties the list and forgets pending jobs (tests; the jobs must be done).
    static void ResetForTests();

    // --- Parts of the system for the modules, the renderer and tests ---

    ParticleSystemParticles& GetParticles() { return m_Particles; }
    const ParticleSystemParticles& GetParticles() const { return m_Particles; }
    ParticleSystemParticles& GetStagingParticles() { return m_ParticlesStaging; }
    ParticleSystemReadOnlyState& GetReadOnlyState() { return m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return m_ReadOnlyState; }
    ParticleSystemState& GetState() { return m_State; }
    const ParticleSystemState& GetState() const { return m_State; }
    InitialModule& GetInitialModule() { return m_InitialModule; }
    const InitialModule& GetInitialModule() const { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    const ShapeModule& GetShapeModule() const { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    const SubModule& GetSubModule() const { return *m_SubModule; }
    int GetRaycastBudget() const { return m_RaycastBudget; }
    int GetListIndex() const { return m_ListIndex; }

    // The settings allow the procedural mode; recomputed after every read
    // (and by code that changes the modules).
    void ComputeSupportsProcedural();
    // Not with a stretched renderer; else supported and not invalidated.
    bool IsProcedural() const;
    // Culls (while the application plays): no particles, off the list,
    // the cycle position and cull time kept.
    void Cull();
    // The death of particle i of one of this system's stores: its death
    // sub-emitters fire, then the last particle moves into its place.
    void KillParticle(ParticleSystemParticles& ps, size_t i);
    // Particle i's position and whole velocity (its own plus the animated),
    // in world space.
    void GetParticleWorldState(const ParticleSystemParticles& ps, size_t i, Vector3f& position,
                               Vector3f& velocity) const;
    // A collision sub-emitter for particle i: the child's count over
    // [collisionTime, min(collisionTime + step, cycleLength)) of its
    // timeline with the caller's emission state, handed over or queued.
    void TriggerCollisionSubEmitter(ParticleEmissionState& emission, SubEmitterEmitInfo& info,
                                    const ParticleSystemParticles& ps, size_t i, int kind, int subEmitterIndex,
                                    float collisionTime, float step, float cycleLength);
    // An event of this system's sub-emitter: into the child's staging store
    // at once on the main thread (deferSubEmitters clear), else onto the
    // queue while it has room (dropped when full).
    void HandOverSubEmitterEvent(const SubEmitterEmitInfo& info, const SubEmitterEvent& event);
    // The collision-event list's buffer that scripts may read now: its size,
    // and the first run of events of the game object's colliders.
    int GetSafeCollisionEventSize() const { return int(m_Particles.collisionEvents.GetReadBuffer().size()); }
    int GetCollisionEvents(int gameObjectInstanceID, ParticleCollisionEventData* out, int max) const
    {
        return m_Particles.collisionEvents.GetEvents(gameObjectInstanceID, out, max);
    }
    // The mesh's messages to its users: the shape module's cache follows.
    void OnDidModifyMesh();
    void OnDidModifyMeshDelete();
    // The staging particles join the live ones.
    void MergeStagingParticles();
    // The bounds in simulation space into the state (procedural or from the
    // particles, with the size margin).
    void UpdateBounds();

    // One step's new particles: count n (rateCount of them spread over the
    // step, the rest at its end) into `ps` ending at cycle time t.
    void EmitIntoStep(ParticleSystemParticles& ps, float t, float step, uint32_t rateCount, uint32_t n,
                      uint32_t stepsLeft);
    // The collision module's step after integration (ParticleSystemCollision.cpp).
    void UpdateCollision(ParticleSystemParticles& ps, size_t from, float step);

private:
    friend struct ParticleSystemFrame;

    static std::vector<ParticleSystem*>& GetList();
    void AddToList();
    void RemoveFromList();

    // The job's work: dt scaled by the speed, split into steps (the fixed
    // delta time with fixedStep), emitting and integrating.
    void Update(float dt, bool fixedStep, bool procedural, int raycastBudget);
    void UpdateStepped(float step, bool procedural);
    void UpdateModules(ParticleSystemParticles& ps, size_t from, size_t to, float step);
    void Integrate(ParticleSystemParticles& ps, size_t from, float step);
    // Main thread, before an update of dt.
    void PreUpdate(float dt, bool fixedStep);
    // Main thread, after an update.
    void FinishUpdate();
    // The estimate of particle events this frame, for the event queue.
    size_t EstimateParticleEvents(float dt);
    void TakeSubEmitterSnapshots();
    void FlushSubEmitterEvents();
    // The particles of one event into the child's live or staging store.
    static void EmitFromEvent(ParticleSystem& child, const SubEmitterEvent& event, bool intoStaging);
    static void DistributeRaycastBudget();
    // Caches the transform's matrices without scale and its lossy scale.
    void CacheTransform();
    void Prewarm();
    // The simulation window of Simulate with restart: false when nothing
    // can be alive or on the precision failure (logged).
    bool CalculateSimulationStart(float& length, float time);
    void QueueProceduralEmit(float t, float step, uint32_t rateCount, uint32_t total);
    void ProceduralUpdate();
    // The world values a job reads, copied on the main thread: the physics
    // gravity and the renderer's mode.
    void RefreshWorldCopies();
    // The axis-of-rotation channel for this system and the renderer-less
    // systems below it (a mesh renderer draws them all).
    void EnsureAxisOfRotationInHierarchy();
    // EmitIntoStep with the emission matrix, emitter velocity and emission
    // state given (a sub-emitter event's).
    void EmitParticlesInto(ParticleSystemParticles& ps, const Matrix4x4f& matrix, const Vector3f& emitterVelocity,
                           const ParticleEmissionState& emission, float t, float step, uint32_t rateCount, uint32_t n,
                           uint32_t stepsLeft);
    bool IsProceduralWith(const ParticleSystemRendererInfo& renderer) const;
    float GetMaxSubEmitterLifetime(float parentLifetime, const ParticleSystem** visited, int depth) const;
    // Whether the game object exists and is active.
    bool IsGameObjectActive() const;
    void ReleaseModules();

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_ParticlesStaging;
    ParticleSystemReadOnlyState m_ReadOnlyState;
    ParticleSystemState m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;

    float m_JobDeltaTime = 1.0f;
    int m_CollisionQualitySeen = 0;
    int m_RaycastInterval = 0;
    int m_RaycastCountdown = 0;
    int m_RaycastBudget = 0;
    int m_ListIndex = -1;
    // The renderer as the last pre-update (or main-thread step) saw it.
    ParticleSystemRendererInfo m_RendererInfo;
};

// Hands class 198 to the class table, with the particles' owner interface
// (the frame's start, sync and finish) installed while the class is.
void RegisterParticleSystemClass();
