/*
 * Keeps the per-attribute arrays of a particle store in step: growing, filling, copying, swapping
 * and removing particles touch the same index in each array in use. Optional channels are governed
 * by their flags and the accumulator count, and an array that is switched off is skipped, so its
 * length may be out of date. Resize exposes raw elements, which is why the methods that add
 * particles write each channel in use straight afterwards. A new attribute has to be added to
 * Resize and to every copying method here, or particles would mix values when they move.
 */
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <utility>

ParticleSystemParticles::ParticleSystemParticles() = default;

void ParticleSystemParticles::Resize(size_t n)
{
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    animatedVelocity.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    lifetime.resize_uninitialized(n);
    startLifetime.resize_uninitialized(n);
    // Channels not in use keep whatever length they had, so they must not be indexed until their
    // Ensure method has run.
    if (usesRotationalSpeed)
        rotationalSpeed.resize_uninitialized(n);
    if (usesAxisOfRotation)
        axisOfRotation.resize_uninitialized(n);
    for (int i = 0; i < numEmitAccumulators; ++i)
        emitAccumulator[i].resize_uninitialized(n);
}

void ParticleSystemParticles::EnsureAxisOfRotation()
{
    usesAxisOfRotation = true;
    // The array may be empty or of an old length up to now, so it is brought to the particle count
    // before it is filled. Calling this with the channel already present discards the axes it
    // held.
    axisOfRotation.resize_uninitialized(array_size());
    for (Vector3f& axis : axisOfRotation)
        axis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ParticleSystemParticles::EnsureRotationalSpeed()
{
    usesRotationalSpeed = true;
    rotationalSpeed.resize_uninitialized(array_size());
    for (float& speed : rotationalSpeed)
        speed = 0.0f;
}

void ParticleSystemParticles::SetEmitAccumulatorCount(int n)
{
    // The clamp keeps the loops over numEmitAccumulators inside the fixed set of arrays, here and
    // in the script records.
    if (n > kMaxEmitAccumulators)
        n = kMaxEmitAccumulators;
    if (n < 0)
        n = 0;
    // Accumulators already in use keep their values. Going from 2 to 1 and back to 2 zeroes the
    // second array again, because its contents were not maintained in between.
    for (int i = numEmitAccumulators; i < n; ++i)
    {
        emitAccumulator[i].resize_uninitialized(array_size());
        for (float& value : emitAccumulator[i])
            value = 0.0f;
    }
    numEmitAccumulators = n;
}

void ParticleSystemParticles::AddParticle(const ParticleSystemParticle& record)
{
    // Read before the resize: the old count is the index of the new particle.
    const size_t i = array_size();
    Resize(i + 1);
    position[i] = record.position;
    velocity[i] = record.velocity;
    // The record's own animated velocity and accumulators are ignored here, unlike in
    // CopyFromRecords: an added particle starts with none.
    animatedVelocity[i] = Vector3f::zero;
    rotation[i] = record.rotation;
    size[i] = record.size;
    color[i] = record.color;
    randomSeed[i] = record.randomSeed;
    lifetime[i] = record.lifetime;
    startLifetime[i] = record.startLifetime;
    if (usesRotationalSpeed)
        rotationalSpeed[i] = record.rotationalSpeed;
    if (usesAxisOfRotation)
        axisOfRotation[i] = record.axisOfRotation;
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][i] = 0.0f;
}

void ParticleSystemParticles::CopyFromRecords(const ParticleSystemParticle* records, size_t count)
{
    // Replaces the whole content; a count of 0 empties the store. Which optional fields are taken
    // depends on the channels already present, as the records never switch one on.
    Resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& r = records[i];
        position[i] = r.position;
        velocity[i] = r.velocity;
        animatedVelocity[i] = r.animatedVelocity;
        rotation[i] = r.rotation;
        size[i] = r.size;
        color[i] = r.color;
        randomSeed[i] = r.randomSeed;
        lifetime[i] = r.lifetime;
        startLifetime[i] = r.startLifetime;
        if (usesAxisOfRotation)
            axisOfRotation[i] = r.axisOfRotation;
        if (usesRotationalSpeed)
            rotationalSpeed[i] = r.rotationalSpeed;
        for (int k = 0; k < numEmitAccumulators; ++k)
            emitAccumulator[k][i] = r.emitAccumulator[k];
    }
}

void ParticleSystemParticles::CopyToRecords(ParticleSystemParticle* records, size_t count) const
{
    // Records beyond the particle count are left as the caller had them.
    if (count > array_size())
        count = array_size();
    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystemParticle& r = records[i];
        r.position = position[i];
        r.velocity = velocity[i];
        r.animatedVelocity = animatedVelocity[i];
        r.axisOfRotation = usesAxisOfRotation ? axisOfRotation[i] : Vector3f::zero;
        r.rotation = rotation[i];
        // Without the channel the record's field is not written, so it keeps the caller's value,
        // whereas a missing axis is written as zero.
        if (usesRotationalSpeed)
            r.rotationalSpeed = rotationalSpeed[i];
        r.size = size[i];
        r.color = color[i];
        r.randomSeed = randomSeed[i];
        r.lifetime = lifetime[i];
        r.startLifetime = startLifetime[i];
        // Runs over both record slots, not just those in use, so that an unused one reads 0.
        for (int k = 0; k < kMaxEmitAccumulators; ++k)
            r.emitAccumulator[k] = k < numEmitAccumulators ? emitAccumulator[k][i] : 0.0f;
    }
}

// Overwrites particle `to` and leaves `from` as it was; both must be below the particle count.
void ParticleSystemParticles::CopyParticle(size_t to, size_t from)
{
    position[to] = position[from];
    velocity[to] = velocity[from];
    animatedVelocity[to] = animatedVelocity[from];
    rotation[to] = rotation[from];
    size[to] = size[from];
    color[to] = color[from];
    randomSeed[to] = randomSeed[from];
    lifetime[to] = lifetime[from];
    startLifetime[to] = startLifetime[from];
    if (usesRotationalSpeed)
        rotationalSpeed[to] = rotationalSpeed[from];
    if (usesAxisOfRotation)
        axisOfRotation[to] = axisOfRotation[from];
    for (int k = 0; k < numEmitAccumulators; ++k)
        emitAccumulator[k][to] = emitAccumulator[k][from];
}

void ParticleSystemParticles::SwapParticles(size_t a, size_t b)
{
    std::swap(position[a], position[b]);
    std::swap(velocity[a], velocity[b]);
    std::swap(animatedVelocity[a], animatedVelocity[b]);
    std::swap(rotation[a], rotation[b]);
    std::swap(size[a], size[b]);
    std::swap(color[a], color[b]);
    std::swap(randomSeed[a], randomSeed[b]);
    std::swap(lifetime[a], lifetime[b]);
    std::swap(startLifetime[a], startLifetime[b]);
    if (usesRotationalSpeed)
        std::swap(rotationalSpeed[a], rotationalSpeed[b]);
    if (usesAxisOfRotation)
        std::swap(axisOfRotation[a], axisOfRotation[b]);
    for (int k = 0; k < numEmitAccumulators; ++k)
        std::swap(emitAccumulator[k][a], emitAccumulator[k][b]);
}

void ParticleSystemParticles::AppendFrom(const ParticleSystemParticles& source, size_t at, bool withAxisOfRotation,
                                         bool withAccumulators)
{
    const size_t n = source.array_size();
    for (size_t i = 0; i < n; ++i)
    {
        // Nothing grows here: the slots up to at + n - 1 must exist, and Resize leaves them raw,
        // so each channel of this store gets a value even where the source lacks it.
        const size_t to = at + i;
        position[to] = source.position[i];
        velocity[to] = source.velocity[i];
        animatedVelocity[to] = source.animatedVelocity[i];
        rotation[to] = source.rotation[i];
        size[to] = source.size[i];
        color[to] = source.color[i];
        randomSeed[to] = source.randomSeed[i];
        lifetime[to] = source.lifetime[i];
        startLifetime[to] = source.startLifetime[i];
        if (usesRotationalSpeed)
            rotationalSpeed[to] = source.usesRotationalSpeed ? source.rotationalSpeed[i] : 0.0f;
        if (usesAxisOfRotation)
        {
            axisOfRotation[to] = withAxisOfRotation && source.usesAxisOfRotation ? source.axisOfRotation[i]
                                                                                 : Vector3f(0.0f, 0.0f, 1.0f);
        }
        for (int k = 0; k < numEmitAccumulators; ++k)
            emitAccumulator[k][to] = withAccumulators && k < source.numEmitAccumulators ? source.emitAccumulator[k][i] : 0.0f;
    }
}

void ParticleSystemParticles::RemoveBySwap(size_t i)
{
    // Needs at least one particle, since 0 - 1 wraps round in size_t. Slot i holds a different
    // particle afterwards, so a loop that removes while walking forward has to look at i again.
    const size_t last = array_size() - 1;
    if (i != last)
        CopyParticle(i, last);
    Resize(last);
}

PackedColorRGBA MultiplyPackedColors(PackedColorRGBA a, PackedColorRGBA b)
{
    // The + 1 makes 255 a true identity for b: a x 256 >> 8 is a. 128 by 128 gives 16512 >> 8 =
    // 64. The order of arguments can matter by one step: 254 by 1 gives 1, but 1 by 254 gives 0.
    // The largest product, 65280, is well within 32 bits.
    return PackedColorRGBA(uint8_t((uint32_t(a.r) * (uint32_t(b.r) + 1)) >> 8),
                           uint8_t((uint32_t(a.g) * (uint32_t(b.g) + 1)) >> 8),
                           uint8_t((uint32_t(a.b) * (uint32_t(b.b) + 1)) >> 8),
                           uint8_t((uint32_t(a.a) * (uint32_t(b.a) + 1)) >> 8));
}

void ParticleSystemParticles::SetCollisionEventsEnabled(bool enabled)
{
    collisionEventsEnabled = enabled;
    // Switching off drops events not yet read as well; switching on leaves the buffers as they
    // are.
    if (!enabled)
        collisionEvents.Release();
}
