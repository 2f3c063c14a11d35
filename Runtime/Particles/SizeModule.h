#pragma once

// The size modules' settings, in the layouts of the rotation modules
// (RotationModule.h): SizeModule ("curve") and SizeBySpeedModule ("curve",
// "range"). Both are disabled by default.

#include "Runtime/Particles/RotationModule.h"

class SizeModule : public CurveModuleLayout
{
public:
    static const char* GetTypeString() { return "SizeModule"; }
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
};
