#pragma once

// Three-component helpers the visibility sources share (private to the folder).

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

// The largest float, the runtime's "unbounded" in bounds and distances.
constexpr float kVisibilityFloatMax = 3.4028235e38f;

inline float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Sub3(const float a[3], const float b[3], float out[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
// out may alias a or b.
inline void Cross3(const float a[3], const float b[3], float out[3])
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
// Leaves a zero vector as it is.
inline void Normalise3(float v[3])
{
    float length = std::sqrt(Dot3(v, v));
    if (length != 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}
inline float DistanceSq3(const float a[3], const float b[3])
{
    float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The floating-point control's exception-mask bits.
constexpr uint32_t kFloatExceptionMasks = 0x1F80;

// Masks every floating-point exception for its scope and restores the
// caller's masks after.
struct ScopedExceptionMask
{
    uint32_t m_Saved;
    // MXCSR is written only when some exception was unmasked: a write
    // serialises the pipeline, and the bounds tests run thousands of times
    // a frame with every exception already masked.
    ScopedExceptionMask() : m_Saved(_mm_getcsr() & kFloatExceptionMasks)
    {
        if (m_Saved != kFloatExceptionMasks)
            _mm_setcsr(_mm_getcsr() | kFloatExceptionMasks);
    }
    ~ScopedExceptionMask()
    {
        if (m_Saved != kFloatExceptionMasks)
            _mm_setcsr((_mm_getcsr() & ~kFloatExceptionMasks) | m_Saved);
    }
    ScopedExceptionMask(const ScopedExceptionMask&) = delete;
    ScopedExceptionMask& operator=(const ScopedExceptionMask&) = delete;
};
