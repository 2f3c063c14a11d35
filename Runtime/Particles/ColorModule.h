#pragma once

// The colour modules' settings: ColorModule tints particles by a colour at
// their normalized age, ColorBySpeedModule by one at their speed mapped into
// a range. Stored after the module base: "gradient" (MinMaxGradient), then
// for the by-speed module "range" (Vector2f). Both disabled by default.

#include <cstddef>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleModule.h"

class ParticleSystemParticles;

// The by-speed modules' mapping of a speed range onto [0, 1]:
// t = speed x scale + offset.
void SpeedRangeMapping(const Vector2f& range, float& scale, float& offset);

class ColorModule : public ParticleModule
{
public:
    ColorModule() : ParticleModule(false) {}

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Gradient, "gradient");
    }

    MinMaxGradient& GetGradient() { return m_Gradient; }

    // Multiplies colors[first, end) by the gradient at each particle's
    // normalized age; the particles' own colours are not touched.
    void Update(const ParticleSystemParticles& ps, PackedColorRGBA* colors, size_t first, size_t end) const;

private:
    MinMaxGradient m_Gradient;
};

class ColorBySpeedModule : public ParticleModule
{
public:
    ColorBySpeedModule() : ParticleModule(false), m_Range(0.0f, 1.0f) {}

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Gradient, "gradient");
        transfer.Transfer(m_Range, "range");
    }

    // range.x at most range.y - 0.001.
    void CheckConsistency()
    {
        const float high = m_Range.y - 0.001f;
        if (!(m_Range.x <= high))
            m_Range.x = high;
    }

    MinMaxGradient& GetGradient() { return m_Gradient; }
    const Vector2f& GetRange() const { return m_Range; }
    void SetRange(const Vector2f& range) { m_Range = range; }

    // Multiplies colors[first, end) by the gradient at each particle's
    // speed mapped through the range (clamped to [0, 1]).
    void Update(const ParticleSystemParticles& ps, PackedColorRGBA* colors, size_t first, size_t end) const;

private:
    MinMaxGradient m_Gradient;
    Vector2f m_Range;
};
