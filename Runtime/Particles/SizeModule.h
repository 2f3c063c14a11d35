#pragma once

// The size modules' settings, in the layouts of the rotation modules
// (RotationModule.h): SizeModule ("curve") and SizeBySpeedModule ("curve",
// "range"). Both are disabled by default.

#include "Runtime/Particles/RotationModule.h"

class SizeModule : public CurveModuleLayout
{
public:
    static const char* GetTypeString() { return "SizeModule"; }
    // Multiplies sizes[first, end) by the curve at each particle's
    // normalized age; a value not above 0 draws size 0. The particles'
    // stored sizes are not touched.
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end);
};

class SizeBySpeedModule : public CurveBySpeedModuleLayout
{
public:
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    // range.x at most range.y - 0.001.
    void CheckConsistency()
    {
        const float high = m_Range.y - 0.001f;
        if (!(m_Range.x <= high))
            m_Range.x = high;
    }
    // Multiplies sizes[first, end) by the curve at each particle's speed
    // mapped through the range; a value not above 0 draws size 0.
    void Update(const ParticleSystemParticles& ps, float* sizes, size_t first, size_t end);
};
