/*
 * Works out how many particles a step emits, from a rate over time or over distance travelled,
 * plus bursts in the time mode. Fractions of a particle carry over between steps in the caller's
 * ParticleEmissionState, so low rates still emit eventually. EmitCount wraps CalculateEmission and
 * returns the total, with the rate's share reported separately. Each call advances the state, so a
 * step must be counted only once.
 */
#include "Runtime/Particles/EmissionModule.h"

namespace
{
inline float NotBelowZero(float v)
{
    return v > 0.0f ? v : 0.0f;
}

// The whole particles of x plus the fraction owed; the fraction of x is
// owed next. A count that is not a number or out of range owes nothing.
uint32_t Accumulate(ParticleEmissionState& state, float x)
{
    state.emissionInterval = x >= 0.0001f ? 1.0f / x : 1.0f;
    // With x = 2.3 and 0.9 owed, y is 3.2: three particles now and about 0.2 owed. Reaching the
    // maximum count drops the remainder, so no backlog builds up.
    const float y = x + state.emissionAccumulator;
    const uint32_t n = EmissionCountFromFloat(y);
    state.emissionAccumulator = y >= 0.0f && n < kMaxEmissionCount ? y - float(n) : 0.0f;
    return n;
}
} // namespace

uint32_t EmissionCountFromFloat(float x)
{
    // Both range tests precede the cast, which is undefined for values that do not fit; NaN fails
    // the first and gives 0.
    if (!(x >= 1.0f))
        return 0;
    if (x >= float(kMaxEmissionCount))
        return kMaxEmissionCount;
    return uint32_t(x);
}

void EmissionModule::CheckConsistency()
{
    MinMaxCurve& rate = m_Data.rate;
    if (!(rate.scalar >= 0.0f))
        rate.SetScalar(0.0f);
    else
        rate.RebuildFastForms();
    // The count is capped before the loop below walks the bursts.
    if (m_Data.burstCount > EmissionData::kMaxBursts)
        m_Data.burstCount = EmissionData::kMaxBursts;
    for (int i = 0; i < m_Data.UsedBursts(); ++i)
    {
        if (!(m_Data.burstTime[i] >= 0.0f))
            m_Data.burstTime[i] = 0.0f;
    }
}

uint32_t EmissionModule::BurstsBetween(const EmissionData& data, float a, float b)
{
    uint32_t sum = 0;
    for (int i = 0; i < data.UsedBursts(); ++i)
    {
        // The half-open range makes a burst on the border of two adjoining steps fire once, in the
        // later one.
        if (a <= data.burstTime[i] && data.burstTime[i] < b)
            sum += data.burstParticleCount[i];
    }
    return sum;
}

void EmissionModule::CalculateEmission(ParticleEmissionState& state, uint32_t& total, uint32_t& rateCount,
                                       EmissionData& data, const Vector3f& emitterVelocity, float fromTime,
                                       float toTime, float dt, float length)
{
    if (data.type == kEmissionTypeDistance)
    {
        // Here the rate is per unit of distance: speed 3, rate 2 and dt 0.5 give 3 particles.
        // Bursts are not considered in this mode.
        const float r = NotBelowZero(data.rate.Evaluate(toTime / length, 1.0f));
        rateCount = Accumulate(state, Magnitude(emitterVelocity) * r * dt);
        total = rateCount;
        return;
    }

    const float a = NotBelowZero(fromTime);
    float b = NotBelowZero(toTime);
    float extra = 0.0f;
    if (a > b)
    {
        // The cycle wrapped during the step: the part from its start to b.
        extra = NotBelowZero(data.rate.Evaluate(b / length, 1.0f)) * b;
        // With length 5, a step from 4.9 to 0.1 and a constant rate of 10, extra is 1 and the part
        // up to the cycle's end adds 1 more.
        b = length;
    }
    const float r = NotBelowZero(data.rate.Evaluate(b / length, 1.0f));
    rateCount = Accumulate(state, (b - a) * r + extra);
    total = rateCount;

    // The times are taken afresh because b may have been replaced by length above.
    const float a2 = NotBelowZero(fromTime), b2 = NotBelowZero(toTime);
    // The small margin past length lets a burst set exactly at the cycle's end fall inside the
    // half-open range.
    if (a2 > b2)
        total += BurstsBetween(data, 0.0f, b2) + BurstsBetween(data, a2, length + 0.0001f);
    else
        total += BurstsBetween(data, a2, b2);
}

uint32_t EmissionModule::EmitCount(ParticleEmissionState& state, uint32_t& rateCount, EmissionData& data,
                                   const Vector3f& emitterVelocity, float fromTime, float toTime, float dt,
                                   float length)
{
    uint32_t total = 0;
    CalculateEmission(state, total, rateCount, data, emitterVelocity, fromTime, toTime, dt, length);
    return total;
}
