#pragma once

// The two state records of a particle system: the stored playback settings
// (ParticleSystemReadOnlyState) and the run-time playback state
// (ParticleSystemState), with the records the frame pipeline keeps in the
// state: sub-emitter snapshots and events, and queued procedural emits.
//
// The state belongs to its system: the main thread writes it between frames,
// the system's job while a frame's jobs run (ParticleSystem.h).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Particles/EmissionModule.h"

class ParticleSystem;

// Stored with no gap between the fields: three floats, an unsigned int and
// four one-byte bools, and no alignment after them.
struct ParticleSystemReadOnlyState
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    // Set: the particles live in the system's local space; clear: world space.
    bool moveWithTransform = true;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(randomSeed, "randomSeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
    }

    // lengthInSec clamped to [0.1, 100000]; a negative (or NaN) start delay
    // or speed becomes 0.
    void CheckConsistency();
};

// One emission whose particles the procedural mode rebuilds in closed form.
struct ProceduralEmit
{
    float emissionTime; // the cycle time at the end of the step that emitted
    float age;          // grows by every later step
    float accumulator;
    float spacing; // the emission interval times the step
    int count;
    int rateCount;
    int reserved;
};
static_assert(sizeof(ProceduralEmit) == 28, "procedural emit record");

enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3
};

// A sub-emitter spawn request made while the parent ran on a job: flushed
// into the child on the main thread at the parent's finish.
struct SubEmitterEvent
{
    float emissionInterval;
    float emissionAccumulator;
    Vector3f position; // world space
    Vector3f velocity; // world space
    int kind;
    int subEmitterIndex;
    int count;
    int rateCount;
    float emissionTime;
    float startTime; // in the child's cycle
    float age;       // grows by every later step until flushed
};
static_assert(sizeof(SubEmitterEvent) == 60, "sub-emitter event record");

// What the parent's triggers read of one child during a frame: a copy taken
// at the parent's pre-update, so the parent's job never touches the child.
struct SubEmitterEmitInfo
{
    EmissionData emission;
    float startLifetime = 0.0f; // the child's start-lifetime scalar
    float startDelay = 0.0f;
    float duration = 0.0f; // 3.4028235e38 when the child loops
    ParticleSystem* child = nullptr;
};

// One wind zone as the external forces module's job reads it: copied from
// the zone on the main thread at the system's pre-update, with the pulsing
// strength already evaluated for the frame.
struct WindZoneRecord
{
    Vector3f position;  // world position of the zone's transform
    Vector3f direction; // its local z axis in world space
    int mode;           // 0 directional, 1 sphere
    float radius;
    float strength;
};

struct ParticleSystemState
{
    ParticleSystemState();

    // Adds dt to the cycle time t and to the age of every queued sub-emitter
    // event; then a looping system past its length wraps once (and counts
    // the loop), a non-looping one stops at its length.
    void AdvanceTime(const ParticleSystemReadOnlyState& roState, float dt);
    // Pays a pending delay from dt: dt keeps what is left after the delay
    // ended (0 while it lasts).
    static void ConsumeStartDelay(float& delayT, float& dt);
    // Frees the snapshots and the event queue (capacity 0).
    void ReleaseSubEmitterData();
    // Appends the event with age 0 while the queue has room (its capacity is
    // set at pre-update, at most 1024); false when it was dropped.
    bool AppendSubEmitterEvent(const SubEmitterEvent& event);

    float accumulatedDt = 0.0f; // scaled time not yet simulated
    float delayT = 0.0f;        // start delay still to wait
    bool playing = false;
    bool stopped = true; // the next Play restarts the cycle
    bool stopEmitting = false;
    int rayBudget = 0;
    int rayStart = 0; // the first particle of the next frame's traced range (world collision)
    bool isSubEmitter = false;     // some parent uses the system as its sub-emitter
    bool deferSubEmitters = false; // on a job: sub-emitter events are queued
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool culled = false;
    double cullTime = 0.0;
    int numLoops = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f::zero;
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    // Bounds of the particles in simulation space.
    Vector3f minBounds = Vector3f::zero;
    Vector3f maxBounds = Vector3f::zero;
    float maxScriptedSize = 0.0f;
    float t = 0.0f; // time within the current cycle

    std::vector<SubEmitterEmitInfo> subEmitters[kSubEmitterKindCount];
    dynamic_array<SubEmitterEvent> subEmitterEvents = dynamic_array<SubEmitterEvent>(kMemParticles);
    int subEmitterEventCapacity = 0;

    // The scene's wind zones for this frame (external forces module).
    dynamic_array<WindZoneRecord> windZones = dynamic_array<WindZoneRecord>(kMemParticles);

    dynamic_array<ProceduralEmit> emitReplay = dynamic_array<ProceduralEmit>(kMemParticles);
    ParticleEmissionState emissionState;

    // The physics gravity, taken on the main thread at each pre-update (and
    // wherever the system is stepped there), so that the jobs read no
    // physics state.
    Vector3f physicsGravity = Vector3f::zero;
};
