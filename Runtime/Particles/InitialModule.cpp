/*
 * Gives new particles their start values and applies gravity in each step. Start fills slots that
 * the caller has already added at the end of the arrays, while StartFromProceduralEmit grows the
 * arrays itself, one surviving particle at a time. Both take two words per particle from m_Random,
 * first for the start values and then for the seed, so the order of calls decides which values a
 * particle gets. Update clears animated velocity and rotational speed, so whatever adds to them in
 * a step has to run after it.
 */
#include "Runtime/Particles/InitialModule.h"

#include <cstring>

InitialModule::InitialModule() : ParticleModule(true) {}

void InitialModule::CheckConsistency()
{
    float lifetime = m_Lifetime.scalar;
    // Written as a negated comparison so that NaN also ends up at 0.05. The size test below
    // likewise turns NaN into 0.
    if (!(lifetime >= 0.05f))
        lifetime = 0.05f;
    else if (lifetime > 100000.0f)
        lifetime = 100000.0f;
    m_Lifetime.SetScalar(lifetime);
    m_Size.SetScalar(m_Size.scalar >= 0.0f ? m_Size.scalar : 0.0f);
    if (m_MaxNumParticles < 0)
        m_MaxNumParticles = 0;
}

PackedColorRGBA InitialModule::StartColor(float tn, uint32_t k) const
{
    return m_Color.Evaluate(tn, k);
}

void InitialModule::Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps, const Matrix4x4f& emissionMatrix, size_t first,
                          float emissionTime)
{
    // The position in the cycle, shared by all particles of this call: an emission time of 2.5 in
    // a cycle of 5 seconds reads the curves at 0.5.
    const float tn = emissionTime / roState.lengthInSec;
    const Vector3f origin = emissionMatrix.GetPosition();
    const Vector3f direction = emissionMatrix.GetAxisZ();
    const size_t end = ps.array_size();
    for (size_t i = first; i < end; ++i)
    {
        // One word serves all the start values. Size, lifetime and rotation share f, so they vary
        // together, while the colour uses the byte from bits 15 to 22: a word of 0x18000 gives k =
        // 3.
        const uint32_t w = m_Random.Next();
        const float f = XorshiftWordToFloat(w);
        const uint32_t k = (w >> 15) & 0xFFu;
        const float size = m_Size.Evaluate(tn, f);
        const float lifetime = m_Lifetime.Evaluate(tn, f);
        ps.position[i] = origin;
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = Vector3f::zero;
        // A negative or NaN lifetime becomes 0, and both fields start equal, so the particle
        // begins at age 0.
        ps.lifetime[i] = ps.startLifetime[i] = lifetime > 0.0f ? lifetime : 0.0f;
        ps.size[i] = size > 0.0f ? size : 0.0f;
        ps.rotation[i] = m_Rotation.Evaluate(tn, f);
        if (ps.usesRotationalSpeed)
            ps.rotationalSpeed[i] = 0.0f;
        ps.color[i] = StartColor(tn, k);
        ps.randomSeed[i] = m_Random.Next();
        if (ps.usesAxisOfRotation)
            ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
        for (int a = 0; a < ps.numEmitAccumulators; ++a)
            ps.emitAccumulator[a][i] = 0.0f;
    }
}

void InitialModule::StartFromProceduralEmit(const ParticleSystemReadOnlyState& roState,
                                            const ParticleSystemState& state, ParticleSystemParticles& ps,
                                            const ProceduralEmit& emit)
{
    const float tn = emit.emissionTime / roState.lengthInSec;
    // Particles that move with the transform are simulated in its space, where the emitter sits at
    // the origin.
    const Matrix4x4f matrix = roState.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;
    const Vector3f origin = matrix.GetPosition();
    const Vector3f direction = matrix.GetAxisZ();
    for (int j = 0; j < emit.count; ++j)
    {
        const uint32_t w = m_Random.Next();
        const float f = XorshiftWordToFloat(w);
        const uint32_t k = (w >> 15) & 0xFFu;
        // Burst particles have no offset within their step.
        const float offset = j < emit.rateCount ? (float(j) + emit.accumulator) * emit.spacing : 0.0f;
        const PackedColorRGBA color = StartColor(tn, k);
        const float size = m_Size.Evaluate(tn, f);
        float lifetime = m_Lifetime.Evaluate(tn, f);
        if (!(lifetime > 0.0f))
            lifetime = 0.0f;
        // With j = 2, accumulator 0.5 and spacing 0.1 the offset is 0.25, so a lifetime of 5 and
        // an age of 1 leave 3.75. The full lifetime is stored as startLifetime, which keeps the
        // normalized age right.
        const float remaining = lifetime - emit.age - offset;
        const float rotation = m_Rotation.Evaluate(tn, f);
        // Drawn before the check for dead particles, so that a skipped particle uses up the same
        // two words and those after it keep their values.
        const uint32_t seed = m_Random.Next();
        // Also drops a NaN remainder; a particle with exactly 0 left is still added.
        if (!(remaining >= 0.0f))
            continue;
        const size_t i = ps.array_size();
        ps.Resize(i + 1);
        ps.position[i] = origin;
        ps.velocity[i] = direction;
        ps.animatedVelocity[i] = Vector3f::zero;
        ps.lifetime[i] = remaining;
        ps.startLifetime[i] = lifetime;
        ps.size[i] = size > 0.0f ? size : 0.0f;
        ps.rotation[i] = rotation;
        if (ps.usesRotationalSpeed)
            ps.rotationalSpeed[i] = 0.0f;
        ps.color[i] = color;
        ps.randomSeed[i] = seed;
        if (ps.usesAxisOfRotation)
            ps.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
        for (int a = 0; a < ps.numEmitAccumulators; ++a)
            ps.emitAccumulator[a][i] = 0.0f;
    }
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    const Vector3f gravity = state.physicsGravity * m_GravityModifier;
    if (roState.moveWithTransform)
        return state.worldToLocal.MultiplyVector3(gravity);
    return gravity;
}

void InitialModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                           ParticleSystemParticles& ps, size_t first, size_t end, float dt) const
{
    // The lengths below are unsigned, so an end before first would wrap to a huge count.
    if (end <= first)
        return;
    const Vector3f g = GetGravity(roState, state) * dt;
    if (!(Magnitude(g) < 0.0001f))
    {
        // Four particles at a time as twelve floats (the velocities are
        // packed x, y, z), so that the additions go four to an operation.
        const float pattern[12] = {g.x, g.y, g.z, g.x, g.y, g.z, g.x, g.y, g.z, g.x, g.y, g.z};
        float* velocity = &ps.velocity[first].x;
        const size_t n = end - first;
        size_t i = 0;
        // For 10 particles this loop handles 8 in two rounds and the loop after it the last 2.
        for (; i + 4 <= n; i += 4)
        {
            float* v = velocity + 3 * i;
            for (int k = 0; k < 12; ++k)
                v[k] += pattern[k];
        }
        for (; i < n; ++i)
            ps.velocity[first + i] += g;
    }
    // All-zero bytes are 0.0f, so memset can clear the vectors. This stands outside the gravity
    // test because the reset is needed even when gravity is too small to apply.
    std::memset(static_cast<void*>(&ps.animatedVelocity[first]), 0, (end - first) * sizeof(Vector3f));
    if (ps.usesRotationalSpeed)
    {
        float* speed = ps.rotationalSpeed.data();
        for (size_t i = first; i < end; ++i)
            speed[i] = 0.0f;
    }
}
