#pragma once

// ParticleSystemParticles: the particle store of a particle system, one
// array per attribute, all of the same length (the particle count), so that
// each module walks only the attributes it needs. The axis of rotation, the
// rotational speed and the birth sub-emitter accumulators are optional
// channels, present only while a module needs them.
//
// Arrays are resized to exact counts and never shrunk in capacity; Resize
// leaves new elements uninitialised for the caller to fill. Removing a
// particle moves the last one into its place (order is not kept). Owned by
// one system; touched by that system's job or by the main thread between
// jobs, never by both.
//
// ParticleSystemParticle is the 84-byte record (21 four-byte words) that
// scripts exchange with a system.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"

struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f axisOfRotation;
    float rotation;
    float rotationalSpeed;
    float size;
    PackedColorRGBA color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float emitAccumulator[2];
};
static_assert(sizeof(ParticleSystemParticle) == 84, "the scripts' particle record is 21 words");

class ParticleSystem;

// The collision event scripts receive: ten 4-byte words.
struct ParticleCollisionEventData
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int colliderInstanceID;
};
static_assert(sizeof(ParticleCollisionEventData) == 40, "the scripts' collision event is ten words");

// A recorded collision: the scripts' event and the instance id of the
// collider that was hit, which the list is sorted by.
struct ParticleCollisionEvent
{
    ParticleCollisionEventData data;
    int colliderInstanceID;
};

// The collision events of one system, double-buffered: the system's job
// writes one buffer (the collision code adds and sorts) while scripts and
// the frame's messages read the other, the previous frame's. The frame
// finish flips them (main thread, after the jobs).
class ParticleCollisionEvents
{
public:
    ParticleCollisionEvents() { Init(); }

    // Both buffers empty, writing buffer 0.
    void Init();
    // Frees both buffers.
    void Release();
    // The other buffer becomes the written one, emptied and freed.
    void Flip();
    void Add(const ParticleCollisionEvent& event);
    // The written buffer by collider instance id, ascending.
    void SortByCollider();
    // From the read buffer: the first run of events whose collider belongs
    // to the game object with that instance id (at most max); the count.
    int GetEvents(int gameObjectInstanceID, ParticleCollisionEventData* out, int max) const;
    // "OnParticleCollision" between the system's game object and the game
    // object of each run's collider, once a run, read buffer (main thread).
    void SendMessages(ParticleSystem& system) const;

    const dynamic_array<ParticleCollisionEvent>& GetReadBuffer() const { return m_Buffers[1 - m_WriteIndex]; }
    const dynamic_array<ParticleCollisionEvent>& GetWriteBuffer() const { return m_Buffers[m_WriteIndex]; }

private:
    dynamic_array<ParticleCollisionEvent> m_Buffers[2] = {dynamic_array<ParticleCollisionEvent>(kMemDynamicArray),
                                                          dynamic_array<ParticleCollisionEvent>(kMemDynamicArray)};
    int m_WriteIndex = 0;
};

class ParticleSystemParticles
{
public:
    enum
    {
        kMaxEmitAccumulators = 2
    };

    ParticleSystemParticles();

    size_t array_size() const { return position.size(); }
    // Every present array to n elements; new elements are not initialised.
    void Resize(size_t n);
    // Adds the channel (if absent) and sets every particle's axis to (0, 1, 0).
    void EnsureAxisOfRotation();
    // Adds the channel (if absent) and sets every rotational speed to 0.
    void EnsureRotationalSpeed();
    // Accumulator arrays from the current count up to n - 1 get the particle
    // count of zeros; the count becomes n (at most 2; a smaller n only
    // lowers the count).
    void SetEmitAccumulatorCount(int n);
    // Appends one particle: animated velocity and accumulators zero; the
    // optional channels only when present.
    void AddParticle(const ParticleSystemParticle& record);
    // Word for word between the records and particles 0 .. count - 1;
    // rotational speed only when present (the axis always in the record,
    // into the store when present). CopyFromRecords resizes to count.
    void CopyFromRecords(const ParticleSystemParticle* records, size_t count);
    void CopyToRecords(ParticleSystemParticle* records, size_t count) const;
    void CopyParticle(size_t to, size_t from);
    void SwapParticles(size_t a, size_t b);
    // Source particles into slots at, at + 1, ... (the caller has resized);
    // the axis only when asked, this store's accumulators only when asked.
    void AppendFrom(const ParticleSystemParticles& source, size_t at, bool withAxisOfRotation, bool withAccumulators);
    // Removes particle i: the last particle moves into its place.
    void RemoveBySwap(size_t i);
    void Clear() { Resize(0); }
    // Whether the collision code records events; off frees both buffers.
    void SetCollisionEventsEnabled(bool enabled);

    bool usesAxisOfRotation = false;
    bool usesRotationalSpeed = false;
    bool collisionEventsEnabled = false;
    int numEmitAccumulators = 0;

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> rotationalSpeed;
    dynamic_array<float> size;
    dynamic_array<PackedColorRGBA> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];
    ParticleCollisionEvents collisionEvents;
};

// Each channel (a x (b + 1)) >> 8. (The axis-angle quaternion the modules
// use is Quaternion.h's AxisAngleToQuaternion.)
PackedColorRGBA MultiplyPackedColors(PackedColorRGBA a, PackedColorRGBA b);
