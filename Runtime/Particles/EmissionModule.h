#pragma once

// EmissionModule: how many particles a system emits in a step: a rate per
// second of system time (type 0) or per unit of distance the emitter moves
// (type 1), plus up to four bursts at times of the cycle. The fraction of a
// particle owed is carried from step to step in the caller's emission state.
//
// Stored form after the module base: "m_Type" (int), "rate" (MinMaxCurve),
// "cnt0".."cnt3" (UInt16), "time0".."time3" (float), "m_BurstCount"
// (UInt8), alignment to 4: the counts come before the times in every stream.
// After a read a negative rate scalar becomes 0, a used burst time below 0
// becomes 0 and a burst count above 4 becomes 4, so no scan leaves the four
// entries.
//
// Counts are computed in float and turned into whole particles with
// EmissionCountFromFloat, so that NaN, infinite or huge rates give defined
// counts (the emitter then caps them at its particle limit).

#include <cstdint>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleModule.h"

// The fraction of a particle owed and the spacing of the last count.
struct ParticleEmissionState
{
    // 1 / particles of the window (1 when fewer than 0.0001 were due).
    float emissionInterval = 0.0f;
    float emissionAccumulator = 0.0f;
};

// The largest count any window yields; far above any particle limit.
enum : uint32_t
{
    kMaxEmissionCount = 0x7FFFFFFFu
};

// trunc(x) as a count: 0 for NaN and values below 1, kMaxEmissionCount for
// anything at or above it.
uint32_t EmissionCountFromFloat(float x);

// The module's settings, also copied into the sub-emitter snapshots.
struct EmissionData
{
    enum
    {
        kMaxBursts = 4
    };
    int type = 0; // 0 over time, 1 over distance
    MinMaxCurve rate;
    float burstTime[kMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
    UInt16 burstParticleCount[kMaxBursts] = {30, 30, 30, 30};
    UInt8 burstCount = 0;

    int UsedBursts() const { return burstCount < kMaxBursts ? int(burstCount) : int(kMaxBursts); }
};

class EmissionModule : public ParticleModule
{
public:
    enum
    {
        kEmissionTypeTime = 0,
        kEmissionTypeDistance = 1
    };

    EmissionModule() : ParticleModule(true) {}

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Data.type, "m_Type");
        transfer.Transfer(m_Data.rate, "rate");
        static const char* const kCounts[EmissionData::kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimes[EmissionData::kMaxBursts] = {"time0", "time1", "time2", "time3"};
        for (int i = 0; i < EmissionData::kMaxBursts; ++i)
            transfer.Transfer(m_Data.burstParticleCount[i], kCounts[i]);
        for (int i = 0; i < EmissionData::kMaxBursts; ++i)
            transfer.Transfer(m_Data.burstTime[i], kTimes[i]);
        transfer.Transfer(m_Data.burstCount, "m_BurstCount");
        transfer.Align();
    }

    void CheckConsistency();

    // The particles of one window of the cycle: from time and to time are the
    // cycle times before and after the step (to < from when a looping cycle
    // wrapped), dt the step's duration, length the cycle length. rateCount
    // gets the rate's whole particles, total those and the bursts'.
    static void CalculateEmission(ParticleEmissionState& state, uint32_t& total, uint32_t& rateCount,
                                  EmissionData& data, const Vector3f& emitterVelocity, float fromTime, float toTime,
                                  float dt, float length);
    // The same into a fresh total, which it returns.
    static uint32_t EmitCount(ParticleEmissionState& state, uint32_t& rateCount, EmissionData& data,
                              const Vector3f& emitterVelocity, float fromTime, float toTime, float dt, float length);
    // The counts of the used bursts whose time lies in [a, b).
    static uint32_t BurstsBetween(const EmissionData& data, float a, float b);

    EmissionData& GetData() { return m_Data; }
    const EmissionData& GetData() const { return m_Data; }
    int GetEmissionType() const { return m_Data.type; }

private:
    EmissionData m_Data;
};
